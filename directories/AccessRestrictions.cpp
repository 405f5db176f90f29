/*
 * Builds the OK/Cancel bar of an entry editor and its access menu, and decides what the current
 * user may change in the entry's read-only, hidden and owner fields. User id 0 is the
 * administrator throughout. SetAccess keeps a snapshot of the loaded values (loaded_ and the
 * loaded* fields), rebuilds the Owner submenu from the user list, and enables items by user.
 * GetAccess then goes back to that snapshot for anything the user may not change, whatever the
 * menu shows. Lock sets locked_, which nothing in the bar clears, so EnableOk can no longer turn
 * OK on.
 */
#include "directories/AccessRestrictions.h"
#include "model/Entry.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "storage/DataBase.h"

using namespace vcl;

namespace {
constexpr int kBarHeight = 42;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 26;
} // namespace

TFrameAccessRestrictions::TFrameAccessRestrictions(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameAccessRestrictions1");
    // Cancel and OK are anchored right and bottom, so they follow the bar when the editor widens
    // it.
    SetBounds(0, 0, 451, kBarHeight);

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ButtonIcons");

    AccessMenu = new TPopupMenu(this);
    AccessMenu->SetName(u"AccessMenu");
    auto item = [this](const std::u16string& name, const std::u16string& caption) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        AccessMenu->Items()->Add(i);
        return i;
    };
    BtReadOnly = item(u"BtReadOnly", u"Read only");
    BtReadOnly->SetAutoCheck(true);
    BtHidden = item(u"BtHidden", u"Hidden");
    BtHidden->SetAutoCheck(true);
    // Its submenu stays empty until SetAccess fills it with users.
    BtOwner = item(u"BtOwner", u"Owner");

    BtAccess = new TBitBtn(this);
    BtAccess->SetName(u"BtAccess");
    BtAccess->SetParent(this);
    BtAccess->SetBounds(9, 8, 26, kButtonHeight);
    BtAccess->SetAnchors(akLeft | akBottom);
    BtAccess->SetTabStop(false);
    BtAccess->SetImages(ButtonIcons);
    BtAccess->SetImageIndex(4);
    // Hidden until Init binds the bar to an editor.
    BtAccess->SetVisible(false);
    BtAccess->OnClick = [this](TObject*) { BtAccessClick(); };

    BtCancel = new TBitBtn(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    // Laid out from the right edge: at width 451 Cancel's left is 451 - 7 - 100 = 344 and OK's is
    // 344 - 6 - 100 = 238.
    BtCancel->SetBounds(Width() - 7 - kButtonWidth, 8, kButtonWidth, kButtonHeight);
    BtCancel->SetAnchors(akRight | akBottom);
    BtCancel->SetCaption(u"Cancel");
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);
    BtCancel->SetImages(ButtonIcons);
    BtCancel->SetImageIndex(2);

    BtOk = new TBitBtn(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    BtOk->SetBounds(BtCancel->Left() - 6 - kButtonWidth, 8, kButtonWidth, kButtonHeight);
    BtOk->SetAnchors(akRight | akBottom);
    BtOk->SetCaption(u"OK");
    BtOk->SetDefault(true);
    BtOk->SetModalResult(mrOk);
    BtOk->SetImages(ButtonIcons);
    BtOk->SetImageIndex(0);
}

TFrameAccessRestrictions::~TFrameAccessRestrictions() = default;

void TFrameAccessRestrictions::Init(HWND host)
{
    host_ = host;
    // Cached; CurrentUser falls back to GetDatabase when called before Init.
    db_ = &GetDatabase();
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    BtReadOnly->SetCaption(Translate(28, u"Read only"));
    BtHidden->SetCaption(Translate(31, u"Hidden"));
    BtOwner->SetCaption(Translate(33, u"Owner"));
    // Kept for the administrator's item, which SetAccess builds later.
    administratorCaption_ = Translate(26, u"Administrator");
    BtAccess->SetVisible(true);
}

uint64_t TFrameAccessRestrictions::CurrentUser() const
{
    return (db_ ? *db_ : GetDatabase()).CurrentUser();
}

bool TFrameAccessRestrictions::MayChangeFlags() const
{
    const uint64_t user = CurrentUser();
    // Compares with the owner as loaded, not with OwnerId as chosen in the menu.
    return user == 0 || user == loadedOwner_;
}

void TFrameAccessRestrictions::SetAccess(bool readOnly, bool hidden, uint64_t ownerId)
{
    TDataBase& db = db_ ? *db_ : GetDatabase();
    BtReadOnly->SetChecked(readOnly);
    BtHidden->SetChecked(hidden);
    OwnerId = ownerId;
    loaded_ = true;
    loadedReadOnly_ = readOnly;
    loadedHidden_ = hidden;
    loadedOwner_ = ownerId;

    // The old items go before users_ is read again, because each item's Tag indexes the new list.
    BtOwner->Clear();
    users_.clear();
    db.ListUsers(users_, true);
    const uint64_t user = db.CurrentUser();
    for (size_t i = 0; i < users_.size(); ++i) {
        auto* item = new TMenuItem(BtOwner);
        item->SetName(u"UsersMenuItem_" + rtl::IntToText(static_cast<int64_t>(i)));
        item->SetTag(static_cast<int>(i));
        item->SetCaption(users_[i].Id() == 0 ? administratorCaption_ : users_[i].name);
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        item->SetAutoCheck(true);
        // When no listed user has the owner's id, no item is checked.
        item->SetChecked(users_[i].Id() == OwnerId);
        // Only the administrator may pick another owner.
        item->SetEnabled(user == 0);
        item->OnClick = [this](TObject* sender) { OwnerMenuItemClick(sender); };
        BtOwner->Add(item);
    }
    const bool flags = user == 0 || user == OwnerId;
    BtReadOnly->SetEnabled(flags);
    BtHidden->SetEnabled(flags);
    // Example: user 5 opens a read-only entry owned by user 3, so OK and both flags are disabled.
    if (readOnly && user != OwnerId && user != 0)
        Lock();
}

void TFrameAccessRestrictions::Lock()
{
    locked_ = true;
    BtOk->SetEnabled(false);
    BtReadOnly->SetEnabled(false);
    BtHidden->SetEnabled(false);
}

void TFrameAccessRestrictions::EnableOk(bool enabled)
{
    // A locked bar keeps OK off whatever the editor decides.
    if (!locked_)
        BtOk->SetEnabled(enabled);
}

void TFrameAccessRestrictions::BtAccessClick()
{
    // The menu opens at the mouse pointer, not under the button.
    const TPoint p = Screen->CursorPos();
    AccessMenu->SetPopupComponent(BtAccess);
    AccessMenu->Popup(p.X, p.Y);
}

void TFrameAccessRestrictions::OwnerMenuItemClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // Only items built by SetAccess carry a Tag inside users_.
    if (!item || item->Tag() < 0 || item->Tag() >= static_cast<int>(users_.size()))
        return;
    // Only the administrator gives entries to other users.
    if (CurrentUser() == 0)
        OwnerId = users_[static_cast<size_t>(item->Tag())].Id();
    // Sets the checks from OwnerId, so for a non-administrator the item that AutoCheck moved goes
    // back to the owner.
    CheckOwnerItem();
}

void TFrameAccessRestrictions::CheckOwnerItem()
{
    for (int i = 0; i < BtOwner->Count(); ++i) {
        TMenuItem* item = BtOwner->Items(i);
        const int tag = item->Tag();
        item->SetChecked(tag >= 0 && tag < static_cast<int>(users_.size()) &&
                         users_[static_cast<size_t>(tag)].Id() == OwnerId);
    }
}

void TFrameAccessRestrictions::GetAccess(uint8_t& readOnly, uint8_t& hidden, uint64_t& ownerId) const
{
    readOnly = BtReadOnly->Checked() ? 1 : 0;
    hidden = BtHidden->Checked() ? 1 : 0;
    ownerId = OwnerId;
    // Before SetAccess there is no snapshot, so the menu state is returned unchanged.
    if (!loaded_)
        return;
    // A user other than the administrator keeps the owner as loaded, and only the
    // owner changes the flags: a forged menu state never gives an entry away or hides
    // or locks another user's entry.
    if (CurrentUser() != 0)
        ownerId = loadedOwner_;
    // A locked bar also returns the loaded flags, even for the administrator.
    if (!MayChangeFlags() || locked_) {
        readOnly = loadedReadOnly_ ? 1 : 0;
        hidden = loadedHidden_ ? 1 : 0;
    }
}

void TFrameAccessRestrictions::ApplyTo(kelbo::TBaseEntry& entry) const
{
    uint8_t readOnly = 0, hidden = 0;
    uint64_t owner = 0;
    GetAccess(readOnly, hidden, owner);
    entry.SetAccess(readOnly, hidden, owner);
}
