// The users window and the user editor.
#include "directories/UsersForm.h"
#include "directories/ImagePicker.h"
#include "directories/WindowSettings.h"
#include "platform/rtl/MainQueue.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "storage/EditedEntry.h"

#include <algorithm>

using namespace vcl;
using kelbo::TUser;

namespace {
// Settings section for the users window's size and state.
const std::u16string kUsersSection = u"UsersWindow";
// Pixel layout: the list row height, the button size and the margin. The constructor's button tops
// 9, 43 and 77 step by the height 27 plus a gap of 7.
constexpr int kUsersRowHeight = 36;
constexpr int kUsersButtonWidth = 113;
constexpr int kUsersButtonHeight = 27;
constexpr int kUsersMargin = 9;
constexpr TColor kUsersSelected = 0xE8A766;
constexpr TColor kSelectedLine = 0xE59060;
constexpr TColor kUsersLine = 0xE0E0E0;
constexpr TColor kComment = 0x444444;
} // namespace

// ---- the users window --------------------------------------------------------------------

TFormUsers::TFormUsers(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormUsers", 384, 355, 323, 323);
    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"AccountsButtons");

    ButtonsPanel = new TPanel(this);
    ButtonsPanel->SetName(u"ButtonsPanel");
    ButtonsPanel->SetParent(this);
    ButtonsPanel->SetBevelOuter(TBevelCut::bvNone);
    // Bounds come first and the right alignment second, so the panel starts at the window's right
    // edge with its own width.
    ButtonsPanel->SetBounds(ClientWidth() - 131, 0, 131, ClientHeight());
    ButtonsPanel->SetAlign(TAlign::alRight);
    // Makes one button on the panel. click may be null: BtExit closes the dialog through its modal
    // result instead.
    auto button = [this](const std::u16string& name, int image, int top, void (TFormUsers::*click)()) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(ButtonsPanel);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        b->SetBounds(kUsersMargin, top, kUsersButtonWidth, kUsersButtonHeight);
        b->SetAnchors(akLeft | akTop | akRight);
        if (click)
            b->OnClick = [this, click](TObject*) { (this->*click)(); };
        return b;
    };
    BtAdd = button(u"BtAdd", 0, 9, &TFormUsers::BtAddClick);
    BtEdit = button(u"BtEdit", 3, 43, &TFormUsers::BtEditClick);
    BtDel = button(u"BtDel", 4, 77, &TFormUsers::BtDelClick);
    // BtExit sits one margin above the panel's bottom and keeps that place on resize through its
    // bottom anchor.
    BtExit = button(u"BtExit", 5, ButtonsPanel->Height() - kUsersMargin - kUsersButtonHeight, nullptr);
    BtExit->SetAnchors(akLeft | akRight | akBottom);
    BtExit->SetCancel(true);
    BtExit->SetModalResult(mrCancel);

    UsersList = new TListBox(this);
    UsersList->SetName(u"UsersList");
    UsersList->SetParent(this);
    UsersList->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    UsersList->SetItemHeight(kUsersRowHeight);
    UsersList->SetAlignWithMargins(true);
    UsersList->SetMargins(kUsersMargin, kUsersMargin, 0, kUsersMargin);
    UsersList->SetAlign(TAlign::alClient);
    UsersList->OnClick = [this](TObject*) { UsersListClick(); };
    UsersList->OnDblClick = [this](TObject*) { BtEditClick(); };
    UsersList->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        UsersListDrawItem(index, rect, state);
    };
}

void TFormUsers::Execute()
{
    // db_ is set before the check; an early return leaves the window unshown and writes no
    // settings.
    db_ = &GetDatabase();
    // Only the administrator manages users; for anyone else nothing opens.
    if (db_->CurrentUser() != 0)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    UsersList->Font().SetName(GetUiFontName());
    UsersList->Font().SetSize(settings.FontSize);
    ReadWindowSettings(*this, kUsersSection, 400, 300);

    SetCaption(Translate(1117, u"Users"));
    BtAdd->SetCaption(Translate(4, u"Add"));
    BtEdit->SetCaption(Translate(5, u"Edit"));
    BtDel->SetCaption(Translate(6, u"Delete"));
    BtExit->SetCaption(Translate(8, u"Close"));
    // Kept for BtDelClick's confirmation, where a question mark is appended.
    deleteText_ = Translate(1100, u"Delete selected entries");
    // Runs after the captions are translated, because the button widths are measured from them.
    LayoutButtons();
    FillList();
    ShowModal();
    WriteWindowSettings(*this, kUsersSection);
}

void TFormUsers::LayoutButtons()
{
    TCanvas& c = *Canvas();
    c.Font().Assign(Font());
    // The panel width comes from the widest caption. For example, a widest caption of 80 pixels
    // gives a panel of clamp(80 + 52, 100, 250) = 132 and buttons of 132 - 18 = 114. A caption of
    // 30 still gives at least 50 + 52 = 102.
    int w = 50;
    for (TButton* b : {static_cast<TButton*>(BtAdd), static_cast<TButton*>(BtEdit), static_cast<TButton*>(BtDel),
                       static_cast<TButton*>(BtExit)})
        w = std::max(w, c.TextWidth(b->Caption()));
    const int panel = std::clamp(w + 52, 100, 250);
    ButtonsPanel->SetWidth(panel);
    const int width = panel - 2 * kUsersMargin;
    int top = kUsersMargin;
    for (TBitBtn* b : {BtAdd, BtEdit, BtDel}) {
        b->SetBounds(kUsersMargin, top, width, kUsersButtonHeight);
        // Each button is 34 pixels below the last: 9, 43, 77.
        top += kUsersButtonHeight + 7;
    }
    // BtExit keeps the panel's bottom margin, as it did in the constructor.
    BtExit->SetBounds(kUsersMargin, ButtonsPanel->Height() - kUsersMargin - kUsersButtonHeight, width, kUsersButtonHeight);
}

void TFormUsers::FillList()
{
    // Both the list and users_ are cleared and refilled together, so row i is always users_[i];
    // the draw and select code indexes users_ by row.
    UsersList->Clear();
    users_.clear();
    // With no database the list stays empty.
    if (db_)
        db_->ListUsers(users_, false);
    // Sorting by id gives a fixed row order whatever order ListUsers returns.
    std::sort(users_.begin(), users_.end(), [](const TUser& a, const TUser& b) { return a.Id() < b.Id(); });
    UsersList->Items().BeginUpdate();
    for (const TUser& u : users_)
        UsersList->Items().Add(u.name);
    UsersList->Items().EndUpdate();
    // Refreshes the buttons for the new, unselected list, which disables Edit and Delete.
    UsersListClick();
}

const TUser* TFormUsers::Selected() const
{
    const int i = UsersList->ItemIndex();
    // Null when no row is selected (ItemIndex -1) or the index is past users_.
    return i >= 0 && i < static_cast<int>(users_.size()) ? &users_[static_cast<size_t>(i)] : nullptr;
}

void TFormUsers::UsersListClick()
{
    const bool selected = Selected() != nullptr;
    BtEdit->SetEnabled(selected);
    BtDel->SetEnabled(selected);
}

void TFormUsers::UsersListDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    // A row without a matching user draws nothing.
    if (index < 0 || index >= static_cast<int>(users_.size()))
        return;
    const TUser& user = users_[static_cast<size_t>(index)];
    TCanvas& c = *UsersList->Canvas();
    const bool selected = (state & odSelected) != 0;
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(selected ? kUsersSelected : clWhite);
    c.Pen().SetColor(selected ? kSelectedLine : kUsersLine);
    c.Font().SetColor(selected ? clWhite : clBlack);
    c.FillRect(rect);
    // Without the large icon list, 24 pixels is assumed for the icon width.
    const int iconWidth = LargeEntryIcons() ? LargeEntryIcons()->Width() : 24;
    // The separator line under each row starts right of the icon and runs to the right edge.
    c.MoveTo(rect.Left + iconWidth + 10, rect.Bottom - 1);
    c.LineTo(rect.Right, rect.Bottom - 1);
    DrawEntryIconText(c, rect.Left + 4, rect.Top, rect.Right, rect.Bottom, user.icon, user.name, user.Id(), false);

    // A clear brush, so the texts below do not paint over the row's background.
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const int x = rect.Left + iconWidth + 10;
    const int height = rect.Height();
    const int textHeight = c.TextHeight(u"Wg");
    // With no comment, the name is centred in the row. For example, a 36-pixel row with text 16
    // pixels high puts the name at top + 10.
    if (user.comment.empty()) {
        c.TextRect(rect, x, rect.Top + (height - textHeight) / 2, user.name);
    } else {
        // With a comment, each text is centred in one half of the row. For a 36-pixel row and
        // 16-pixel text, the name goes at top + (18 - 16) / 2 + 1 = top + 2 and the comment at top
        // + 18 + 1 - 1 = top + 18.
        c.TextRect(rect, x, rect.Top + (height / 2 - textHeight) / 2 + 1, user.name);
        c.Font().SetColor(selected ? clWhite : kComment);
        c.TextRect(rect, x, rect.Top + height / 2 + (height / 2 - textHeight) / 2 - 1, user.comment);
    }
}

void TFormUsers::BtAddClick()
{
    TObjectPtr<TFormEditUser> editor(new TFormEditUser(this));
    // The editor returns a nonzero id only when it stored the user; only then is the list
    // reloaded.
    if (editor->Execute(0) != 0)
        FillList();
}

void TFormUsers::BtEditClick()
{
    const TUser* user = Selected();
    if (!user)
        return;
    TObjectPtr<TFormEditUser> editor(new TFormEditUser(this));
    // A double click with no row selected ends here without opening the editor.
    if (editor->Execute(user->Id()) != 0)
        FillList();
}

void TFormUsers::BtDelClick()
{
    const TUser* user = Selected();
    if (!user || !db_)
        return;
    if (MessageDlg(deleteText_ + u"?", TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
        return;
    // The removal runs inside an undo step of its own. When the database refuses it, the step is
    // reverted and an error is shown.
    const uint64_t step = db_->BeginUndoStep(kelbo::ukDelete);
    if (!db_->RemoveUser(user->Id())) {
        db_->UndoStepOf(step);
        MessageDlg(Translate(1118, u"The user could not be deleted."), TMsgDlgType::mtError, mbOK);
    }
    // Reloaded in both cases, which also clears the selection and disables Edit and Delete.
    FillList();
}

// ---- the user editor ---------------------------------------------------------------------

const std::u16string& TFormEditUser::PasswordPlaceholder()
{
    // Eight characters whatever the stored password is: its length is not told either.
    static const std::u16string placeholder = u"\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF";
    // A function-local static, built on first use and shared by every editor.
    return placeholder;
}

TFormEditUser::TFormEditUser(TComponent* owner) : TForm(owner)
{
    SetName(u"FormEditUser");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(346);
    SetClientHeight(312);

    BtIcon = new TBitBtn(this);
    BtIcon->SetName(u"BtIcon");
    BtIcon->SetParent(this);
    BtIcon->SetBounds(9, 9, 61, 53);
    BtIcon->SetTabStop(false);
    BtIcon->OnClick = [this](TObject*) { BtIconClick(); };
    auto label = [this](const std::u16string& name, int left, int top, int width) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetAutoSize(false);
        l->SetBounds(left, top, width, 17);
        return l;
    };
    auto edit = [this](const std::u16string& name, int left, int top, int width) {
        auto* e = new TEdit(this);
        e->SetName(name);
        e->SetParent(this);
        e->SetBounds(left, top, width, 25);
        // 65535 is the default limit; the password field lowers its own to 63 below.
        e->SetMaxLength(65535);
        return e;
    };
    LbName = label(u"LbName", 80, 12, 257);
    EdName = edit(u"EdName", 80, 31, 257);
    LbComment = label(u"LbComment", 9, 70, 328);
    EdComment = new TMemo(this);
    EdComment->SetName(u"EdComment");
    EdComment->SetParent(this);
    EdComment->SetBounds(9, 89, 328, 68);
    EdComment->SetMaxLength(65535);
    EdComment->SetScrollBars(TScrollStyle::ssVertical);
    LbPassword = label(u"LbPassword", 9, 165, 328);
    EdPassword = edit(u"EdPassword", 9, 184, 328);
    EdPassword->SetMaxLength(63);
    EdPassword->SetPasswordChar(u'*');
    // Any change marks the password as touched; Execute resets the flag after filling the fields.
    EdPassword->OnChange = [this](TObject*) { passwordTouched_ = true; };
    // Typing over the placeholder replaces it.
    EdPassword->OnEnter = [this](TObject*) { rtl::QueueMainCall(CallToken(), [this] { EdPassword->SelectAll(); }); };
    LbHint = label(u"LbHint", 9, 217, 328);
    EdHint = edit(u"EdHint", 9, 236, 328);

    BtOk = new TBitBtn(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    BtOk->SetBounds(114, 276, 108, 27);
    BtOk->SetDefault(true);
    BtOk->SetModalResult(mrOk);
    BtCancel = new TBitBtn(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    BtCancel->SetBounds(229, 276, 108, 27);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);

    SetCaption(Translate(45, u"User"));
    LbName->SetCaption(Translate(46, u"Name"));
    LbComment->SetCaption(Translate(405, u"Notes"));
    LbPassword->SetCaption(Translate(15001, u"Password"));
    LbHint->SetCaption(Translate(15002, u"Password hint"));
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    BtIcon->SetCaption(Translate(6007, u"Icon"));
    OnActivate = [this](TObject*) { FormActivate(); };
}

void TFormEditUser::FormActivate()
{
    // Focus goes to the name only when the field can accept it.
    if (EdName->CanFocus())
        EdName->SetFocus();
}

uint64_t TFormEditUser::Execute(uint64_t userId)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    TDataBase& db = GetDatabase();
    // Users are stored and changed by the administrator alone.
    if (db.CurrentUser() != 0)
        return 0;
    // Made before the entry is read, so that later changes by other windows can be told apart from
    // the user's own.
    kelbo::TEditedEntry edited(db);
    TUser user;
    if (userId != 0) {
        // An id that names no user (removed meanwhile) is refused rather than stored again.
        const kelbo::TBaseEntry* stored = db.FindEntry(userId, kelbo::kPartUsers);
        // The id must name a stored user, not just any entry, before it is copied as a TUser.
        if (!stored || stored->ClassCode() != kelbo::kUserCode)
            return 0;
        user = *static_cast<const TUser*>(stored);
        user.LoadTexts(db);
    }
    // The dialog never holds the stored password (or its hash), only whether there is
    // one: in its place a mark that no typed password can equal, so that an OK that
    // leaves the password takes the one stored then.
    const bool hasPassword = !user.password.empty();
    const std::u16string kept = hasPassword ? std::u16string(u"\0kept", 5) : std::u16string();
    user.password = kept;
    // A new user has nothing loaded, so only an existing user is recorded as loaded.
    if (userId != 0)
        edited.KeepLoaded(user);
    EdName->SetText(user.name);
    EdComment->SetText(user.comment);
    EdHint->SetText(user.passwordHint);
    EdPassword->SetText(hasPassword ? PasswordPlaceholder() : std::u16string());
    // Reset after the fields are filled, so that setting EdPassword's text does not count as a
    // change by the user.
    passwordTouched_ = false;
    // The icon is kept apart from the user until OK, so an icon picked before Cancel is dropped.
    icon_ = user.icon;
    SetButtonImage(BtIcon, LargeEntryIcons(), icon_);

    if (ShowModal() != mrOk)
        return 0;

    edited.Follow(user); // its password's text entry too
    user.name = EdName->Text();
    user.comment = EdComment->Text();
    user.passwordHint = EdHint->Text();
    user.icon = icon_;
    if (passwordTouched_) {
        const std::u16string typed = EdPassword->Text();
        // An emptied field removes the password; any typed text is stored only as its hash.
        user.password = typed.empty() ? std::u16string() : kelbo::HashPassword(typed);
    }
    // What the user left takes the stored values now, the password included; a user
    // removed meanwhile keeps the password its text entry still holds.
    edited.TakeStoredChanges(user);
    // The marker still standing means the password was left as it was: the stored text of its
    // entry is read in its place.
    if (hasPassword && user.password == kept)
        db.GetString(user.passwordId, user.password);
    // sayRefused is true, so a refused store shows the error message here and Execute returns 0.
    return StoreEditedEntry(db, std::make_unique<TUser>(user), userId, &edited, true);
}

void TFormEditUser::BtIconClick()
{
    // Execute copies icon_ into the user only on OK.
    PickEntryIcon(this, icon_, BtIcon);
}
