/*
 * Builds two modal cloud dialogs in code, plus the helpers they share. A sign-in form exchanges an
 * activation key for an account; a download dialog lists the account's databases, saves a chosen
 * version to a file, deletes a database or signs out. Each dialog reads the endpoints in Execute
 * and refuses to open when the service is not configured. Every request goes through the form's
 * own TRequestRunner: busy_ is set before Start and cleared in the completion callback, and the
 * handlers that start requests return while it is set. After ShowModal returns, Execute stops the
 * runner, and when the browser cannot be started the page address is shown in a read-only edit for
 * copying.
 */
#include "sync/dialogs/SyncDialogs.h"

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/DatabaseFiles.h"
#include "services/Folders.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "sync/Requests.h"

#include <algorithm>

using namespace vcl;

namespace {

constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
// The room the sign-in page's address takes when it is shown for copying.
constexpr int kAddressRoom = 64;
// Days from 1899-12-30 (the date-time values' origin) to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;

std::u16string CloudNotSetUpText()
{
    return Translate(9170, u"The cloud service is not set up: enter its hosts as \"CloudAccountHost\" and "
                           u"\"CloudSyncHost\" in the section \"Sync\" of the settings.");
}

// Puts the numeric code after the title, as "Error 12" or as "Downloading failed (12)", then a
// blank line and the connection hint.
std::u16string ConnectionFailure(const std::u16string& title, int32_t result, bool parenthesised)
{
    const std::u16string code = rtl::IntToText(result);
    return title + (parenthesised ? u" (" + code + u")" : u" " + code) + u"\n\n" +
           Translate(27003, u"Can't establish connection.");
}

void ShowError(const std::u16string& text) { MessageDlg(text, TMsgDlgType::mtError, mbOK); }

// Says why a request of the download dialog failed: a transport failure with its code
// after the title, or the service's status. False when it went through.
bool ShowRequestFailure(const std::u16string& title, bool parenthesised, int32_t result, int32_t status)
{
    // A nonzero transport result is reported even when a status is set. Only result 0 together
    // with status 200 counts as success and returns false.
    if (result != 0)
        ShowError(ConnectionFailure(title, result, parenthesised));
    else if (status != 200)
        ShowError(KelboSync::SyncErrorText(status));
    return result != 0 || status != 200;
}

TButton* AddButton(TForm& form, TWinControl* parent, const std::u16string& name, int left, int top, int width)
{
    // The form is the owner, so the button is destroyed with it, while the parent may be a panel.
    auto* button = new TButton(&form);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, top, width, kButtonHeight);
    return button;
}

// The extension's dot of a file name, npos when it has none (a leading dot starts no
// extension).
size_t ExtensionDot(const std::u16string& name)
{
    // rfind takes the last dot, so "a.b.kbf" splits before "kbf". A dot at index 0, as in
    // ".hidden", counts as no extension.
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? std::u16string::npos : dot;
}

} // namespace

// ---- Shared parts ------------------------------------------------------------------------

void OpenPage(const std::string& url, const rtl::TCallToken& token, std::function<void()> cannotOpen)
{
    const std::u16string address = rtl::FromUtf8(url);
    // An empty address, from an unset service, and a failed start both end in cannotOpen; the
    // callback is also handed to OpenDocument.
    if (address.empty() || !OpenDocument(address, token, cannotOpen))
        cannotOpen();
}

// Creates the hidden label and read-only edit that ShowAddressForCopying fills; they are returned
// through the reference parameters, and the edit sits labelHeight+2 pixels below the label's top.
void AddAddressRow(TForm& form, TLabel*& label, TEdit*& edit, int left, int top, int width, int labelHeight)
{
    label = new TLabel(&form);
    label->SetName(u"LbAddress");
    label->SetParent(&form);
    label->SetAutoSize(false);
    label->SetBounds(left, top, width, labelHeight);
    label->SetAnchors(akLeft | akTop | akRight);
    label->SetVisible(false);
    edit = new TEdit(&form);
    edit->SetName(u"EdAddress");
    edit->SetParent(&form);
    edit->SetReadOnly(true);
    edit->SetBounds(left, top + labelHeight + 2, width, 25);
    edit->SetAnchors(akLeft | akTop | akRight);
    edit->SetVisible(false);
}

void ShowAddressForCopying(TForm& form, const std::string& url, TLabel& label, TEdit& edit, TControl& below,
                           int room)
{
    // Already shown: returning here keeps repeated failures from growing the form again.
    if (edit.Visible())
        return;
    label.SetCaption(Translate(9172, u"The web browser could not be started. Open this address in it:"));
    edit.SetText(rtl::FromUtf8(url));
    edit.SetSelStart(0); // the address from its beginning
    label.SetVisible(true);
    edit.SetVisible(true);
    // The form grows by room and the control below moves down by the same amount, so the address
    // row does not cover it; controls anchored to the bottom follow the growth.
    form.SetClientHeight(form.ClientHeight() + room);
    below.SetBounds(below.Left(), below.Top() + room, below.Width(), below.Height());
}

// Hides the extension for display: "Budget.kbf" shows as "Budget", while ".kbf" stays as it is.
std::u16string ShownDatabaseName(const std::u16string& name)
{
    const size_t dot = ExtensionDot(name);
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string ProposedDownloadName(const std::u16string& name)
{
    // Only the last component of what the service calls the database, so that its
    // name never leads the file elsewhere.
    std::u16string base = name;
    // Splits at either kind of slash, so both "a/b" and "a\b" keep "b".
    const size_t slash = base.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        base.erase(0, slash + 1);
    std::u16string clean;
    // Control characters, those below 0x20 and DEL, are dropped.
    for (char16_t c : base)
        if (c >= 0x20 && c != 0x7f)
            clean += c;
    // No hidden file, no name of dots alone.
    std::u16string stem = ShownDatabaseName(clean);
    // find_first_not_of returns npos when the stem has only dots and spaces; the min with size
    // then erases all of it. Example: "..x.kbf" gives stem "..x", then "x", then "x.kbf", while
    // "..kbf" ends as "Database.kbf".
    stem.erase(0, std::min(stem.size(), stem.find_first_not_of(u". ")));
    if (stem.empty())
        stem = u"Database";
    // The extension is always .kbf, whatever the service's name carried.
    return stem + u".kbf";
}

std::u16string VersionDateText(int64_t dateMs)
{
    const rtl::TFormatSettings& format = rtl::UserFormatSettings();
    // dateMs counts milliseconds since 1970. Dividing by 86400000 gives days, and adding the day
    // offset gives the date-time value the formatter takes, so 0 ms becomes 25569.0.
    return rtl::FormatDateTime(format.shortDateFormat + u" " + format.longTimeFormat,
                               kUnixEpochDays + static_cast<double>(dateMs) / 86400000.0, format);
}

// ---- The cloud sign-in -------------------------------------------------------------------

TFormLoginToCloud::TFormLoginToCloud(TComponent* owner)
    : TForm(owner), runner_(std::make_unique<kelbo::TRequestRunner>())
{
    SetName(u"FormLoginToCloud");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(329);
    SetClientHeight(289);
    // Width of the full-width controls, with a 16-pixel margin on each side.
    const int inner = ClientWidth() - 32;

    LbTitle = new TLabel(this);
    LbTitle->SetName(u"LbTitle");
    LbTitle->SetParent(this);
    LbTitle->SetAutoSize(false);
    LbTitle->SetAlignment(TAlignment::taCenter);
    LbTitle->SetLayout(TTextLayout::tlCenter);
    LbTitle->SetBounds(16, 20, inner, 40);
    LbTitle->Font().SetHeight(21);
    LbTitle->Font().SetColor(clNavy);

    BtLogin = AddButton(*this, this, u"BtLogin", 16, 80, inner);
    BtLogin->SetHeight(36);
    BtLogin->OnClick = [this](TObject*) { BtLoginClick(); };

    // The address row sits between the login button and the key edit and stays hidden until the
    // browser fails.
    AddAddressRow(*this, LbAddress, EdAddress, 16, 132, inner, 34);
    LbAddress->SetWordWrap(true);

    EdToken = new TLabeledEdit(this);
    EdToken->SetName(u"EdToken");
    EdToken->SetParent(this);
    EdToken->SetBounds(16, 180, inner, 25);
    EdToken->EditLabel()->SetName(u"LbToken");
    // Every edit rechecks the key length to enable OK.
    EdToken->OnChange = [this](TObject*) { EdAccountChange(); };

    const int top = ClientHeight() - 44;
    const int right = ClientWidth() - 16;
    BtOk = AddButton(*this, this, u"BtOk", right - 2 * kButtonWidth - 8, top, kButtonWidth);
    BtOk->SetAnchors(akRight | akBottom);
    BtOk->SetDefault(true);
    // OK stays disabled until the key has exactly kCodeLength characters.
    BtOk->SetEnabled(false);
    BtOk->OnClick = [this](TObject*) { BtOkClick(); };
    BtCancel = AddButton(*this, this, u"BtCancel", right - kButtonWidth, top, kButtonWidth);
    BtCancel->SetAnchors(akRight | akBottom);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);

    OnActivate = [this](TObject*) {
        if (EdToken->CanFocus())
            EdToken->SetFocus();
    };
}

TFormLoginToCloud::~TFormLoginToCloud()
{
    // An answer still on its way is dropped with the runner.
    runner_.reset();
}

bool TFormLoginToCloud::Execute()
{
    // Endpoints are read again on each Execute, so a settings change applies from the next
    // opening.
    endpoints_ = kelbo::ReadSyncEndpoints();
    // An empty sign-in address means the cloud hosts are unset; the user is told and the form is
    // never shown.
    if (KelboSync::SignInPageUrl(endpoints_).empty()) {
        MessageDlg(CloudNotSetUpText(), TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    Font().SetSize(GetSettingsStorage().GetFontSize());
    SetCaption(u"Kelbo Finance Cloud");
    LbTitle->SetCaption(u"Kelbo Finance Cloud");
    BtLogin->SetCaption(Translate(613, u"Login using Google or Apple account"));
    EdToken->EditLabel()->SetCaption(Translate(9005, u"Activation key"));
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    // Sets OK's initial state from whatever the key edit already holds.
    EdAccountChange();
    const bool ok = ShowModal() == mrOk;
    // A request still running is cancelled; its answer never arrives here.
    runner_->Stop();
    // Clears busy_ so that a later Execute of the same form can send requests again.
    busy_.Clear();
    return ok;
}

void TFormLoginToCloud::BtLoginClick()
{
    OpenPage(KelboSync::SignInPageUrl(endpoints_), CallToken(), [this] { ShowPageAddress(); });
}

void TFormLoginToCloud::ShowPageAddress()
{
    // Room for the address between the button and the code.
    ShowAddressForCopying(*this, KelboSync::SignInPageUrl(endpoints_), *LbAddress, *EdAddress, *EdToken, kAddressRoom);
}

void TFormLoginToCloud::EdAccountChange() { BtOk->SetEnabled(EdToken->Text().size() == kCodeLength); }

void TFormLoginToCloud::BtOkClick()
{
    // A second click while the key is being checked is ignored.
    if (busy_.Busy())
        return;
    const std::u16string code = EdToken->Text();
    // The length is checked here too, so the request never carries a key of the wrong length.
    if (code.size() != kCodeLength) {
        MessageDlg(Translate(9022, u"Invalid key"), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // The request object is shared with the runner: its fields are filled before Start and read
    // back in OnGetAccountDone.
    auto request = std::make_shared<KelboSync::TGetAccountThread>();
    request->Host = kelbo::TServiceHost::Of(endpoints_.cloudAccount, endpoints_);
    request->Code = rtl::ToUtf8(code);
    busy_.Set();
    runner_->Start<KelboSync::TGetAccountThread>(request, [this](auto& r) { OnGetAccountDone(r); });
}

void TFormLoginToCloud::OnGetAccountDone(KelboSync::TGetAccountThread& request)
{
    // busy_ is cleared first, so every path below leaves the form ready for another attempt.
    busy_.Clear();
    // Success needs transport result 0, status 200 and a non-empty account; anything else falls
    // through to an error message.
    if (request.Result == 0 && request.Status == 200 && !request.Account.empty()) {
        // The code that was checked, whatever the edit holds now.
        if (!KelboSync::SetCloudLogin(request.Account, rtl::FromUtf8(request.Code))) {
            ShowError(Translate(9175, u"The sign-in could not be stored: the credentials file cannot be written."));
            return;
        }
        // Closing with mrOk makes Execute return true.
        SetModalResult(mrOk);
        return;
    }
    // A transport failure shows its code; a 404 is reported as an invalid key, and any other
    // status as an unknown response.
    if (request.Result != 0)
        ShowError(ConnectionFailure(Translate(9018, u"Error"), request.Result, false));
    else if (request.Status == 404)
        ShowError(Translate(9022, u"Invalid key"));
    else
        ShowError(Translate(9023, u"Unknown server response, please try again later"));
}

// ---- The cloud download ------------------------------------------------------------------

TDownloadFromCloud::TDownloadFromCloud(TComponent* owner)
    : TForm(owner), runner_(std::make_unique<kelbo::TRequestRunner>())
{
    SetName(u"DownloadFromCloud");
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetPosition(TPosition::poDesktopCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(313);
    SetClientHeight(337);
    // The dialog is sizeable, but never smaller than 300 by 300.
    SetConstraints(300, 300);

    // Image 0 is the sign-out icon, 1 the refresh icon and 2 the icon drawn on each list row.
    Icons = TImageList::FromIconSet(this, u"Icons", u"CloudDownloadIcons");

    BottomPanel = new TPanel(this);
    BottomPanel->SetName(u"BottomPanel");
    BottomPanel->SetParent(this);
    BottomPanel->SetBevelOuter(TBevelCut::bvNone);
    BottomPanel->SetCaption(u"");
    BottomPanel->SetHeight(40);
    BottomPanel->SetAlign(TAlign::alBottom);
    const int side = 32;
    BtRefresh = AddButton(*this, BottomPanel, u"BtRefresh", 8, 4, side);
    BtRefresh->SetHeight(side);
    BtRefresh->SetImages(Icons);
    BtRefresh->SetImageIndex(1);
    BtRefresh->SetShowHint(true);
    BtRefresh->OnClick = [this](TObject*) { BtRefreshClick(); };
    // Placed at the panel's right edge and anchored right, so it follows resizing.
    BtLogout = AddButton(*this, BottomPanel, u"BtLogout", BottomPanel->Width() - 8 - side, 4, side);
    BtLogout->SetHeight(side);
    BtLogout->SetAnchors(akTop | akRight);
    BtLogout->SetImages(Icons);
    BtLogout->SetImageIndex(0);
    BtLogout->SetShowHint(true);
    // Stays disabled until ShowAccount finds a stored account.
    BtLogout->SetEnabled(false);
    BtLogout->OnClick = [this](TObject*) { BtLogoutClick(); };
    LbAccount = new TLabel(this);
    LbAccount->SetName(u"LbAccount");
    LbAccount->SetParent(BottomPanel);
    LbAccount->SetAutoSize(false);
    LbAccount->SetAlignment(TAlignment::taCenter);
    LbAccount->SetLayout(TTextLayout::tlCenter);
    // Fills the space between the two buttons, with 16 pixels of room beside each.
    LbAccount->SetBounds(16 + side, 4, BottomPanel->Width() - 2 * (16 + side), side);
    LbAccount->SetAnchors(akLeft | akTop | akRight);

    LBFiles = new TListBox(this);
    LBFiles->SetName(u"LBFiles");
    LBFiles->SetParent(this);
    LBFiles->SetAlignWithMargins(true);
    LBFiles->SetMargins(8, 8, 8, 0);
    LBFiles->SetAlign(TAlign::alClient);
    // Owner-drawn rows, painted by LBFilesDrawItem.
    LBFiles->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    LBFiles->SetItemHeight(20);
    LBFiles->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        LBFilesDrawItem(index, rect, state);
    };
    LBFiles->OnDblClick = [this](TObject*) { LBFilesDblClick(); };
    // A right click selects the row under the pointer first: the menu is always about
    // the database the user pointed at.
    LBFiles->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button != TMouseButton::mbRight)
            return;
        // ItemAtPos gives -1 away from the rows; the selection is then kept, and the popup returns
        // when nothing is selected.
        const int index = LBFiles->ItemAtPos({x, y});
        if (index >= 0)
            LBFiles->SetItemIndex(index);
        LBFilesContextPopup(LBFiles->ClientToScreen({x, y}));
    };
    LBFiles->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        // The menu key or Shift+F10 opens the same menu under the selected row, 24 pixels in where
        // the text starts; zeroing the key stops further handling.
        if (key == VK_APPS || (key == VK_F10 && (shift & ssShift))) {
            const TRect r = LBFiles->ItemRect(LBFiles->ItemIndex());
            LBFilesContextPopup(LBFiles->ClientToScreen({r.Left + 24, r.Bottom}));
            key = 0;
        }
    };

    HistoryMenu = new TPopupMenu(this);
    HistoryMenu->SetName(u"HistoryMenu");

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName(u"SaveDialog1");
    SaveDialog1->Filter = u"Kelbo Finance database (*.kbf)|*.kbf";
    SaveDialog1->DefaultExt = u"kbf";
    // Asks before overwriting, hides the read-only option and requires an existing folder.
    SaveDialog1->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist;

    // No Cancel button: Esc closes the dialog as its title bar does.
    SetKeyPreview(true);
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_ESCAPE) {
            key = 0;
            // Zeroing the key keeps it from reaching the focused control.
            SetModalResult(mrCancel);
        }
    };
    OnActivate = [this](TObject*) { FormActivate(); };
}

TDownloadFromCloud::~TDownloadFromCloud() { runner_.reset(); }

bool TDownloadFromCloud::Execute()
{
    endpoints_ = kelbo::ReadSyncEndpoints();
    // The list address also serves as the check that the sync host is configured.
    if (endpoints_.cloudSync.Url("list-files").empty()) {
        MessageDlg(CloudNotSetUpText(), TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    Font().SetSize(GetSettingsStorage().GetFontSize());
    SetCaption(Translate(1201, u"Download from cloud"));
    SaveDialog1->Title = Caption();
    BtRefresh->SetHint(Translate(9177, u"List the databases again"));
    BtLogout->SetHint(Translate(9178, u"Sign out"));
    ShowAccount();
    // Cleared so that a reused dialog reports only this session's download.
    downloaded_.clear();
    const bool ok = ShowModal() == mrOk;
    runner_->Stop();
    busy_.Clear();
    // True only when the dialog closed with mrOk after a download was stored; downloaded_ then
    // holds its path.
    return ok && !downloaded_.empty();
}

void TDownloadFromCloud::ShowAccount()
{
    const std::u16string account = KelboSync::GetCloudLogin().account;
    LbAccount->SetCaption(account);
    // Sign-out is offered only when an account name is stored.
    BtLogout->SetEnabled(!account.empty());
}

void TDownloadFromCloud::FormActivate()
{
    // OnActivate fires on every activation; the flag limits the automatic listing to the first
    // activation of this form object.
    if (activated_)
        return;
    activated_ = true;
    // The first listing once the dialog is up (it may ask for a sign-in first).
    rtl::QueueMainCall(CallToken(), [this] {
        if (Modal())
            BtRefreshClick();
    });
}

void TDownloadFromCloud::BtRefreshClick()
{
    if (busy_.Busy())
        return;
    const kelbo::TStoredCredentials login = KelboSync::GetCloudLogin();
    // Both an account and a token must be stored; otherwise the sign-in form comes first, and a
    // cancelled sign-in leaves the list as it was.
    if (!login.account.empty() && !login.token.empty()) {
        RequestFileList();
        return;
    }
    TObjectPtr<TFormLoginToCloud> signIn(new TFormLoginToCloud(this));
    if (!signIn->Execute())
        return;
    // Shows the account the sign-in just stored before listing with it.
    ShowAccount();
    RequestFileList();
}

void TDownloadFromCloud::RequestFileList()
{
    if (busy_.Busy())
        return;
    const kelbo::TStoredCredentials login = KelboSync::GetCloudLogin();
    // List and files_ are emptied before the request, so no stale row maps to a file index until
    // the reply arrives.
    LBFiles->Clear();
    files_.clear();
    auto request = std::make_shared<KelboSync::TListFilesThread>();
    request->Host = kelbo::TServiceHost::Of(endpoints_.cloudSync, endpoints_);
    request->Account = rtl::ToUtf8(login.account);
    request->Token = rtl::ToUtf8(login.token);
    busy_.Set();
    runner_->Start<KelboSync::TListFilesThread>(request, [this](auto& r) { OnListFilesDone(r); });
}

void TDownloadFromCloud::OnListFilesDone(KelboSync::TListFilesThread& request)
{
    busy_.Clear();
    if (ShowRequestFailure(Translate(9018, u"Error"), false, request.Result, request.Status))
        return;
    // files_ and the list rows are filled in the same order, so a row index is also an index into
    // files_.
    files_ = request.Files;
    for (const KelboSync::FileInfo& file : files_)
        LBFiles->Items().Add(file.name);
}

int TDownloadFromCloud::SelectedFile() const
{
    const int index = LBFiles->ItemIndex();
    // -1 when nothing is selected or the row has no entry in files_.
    return index >= 0 && index < static_cast<int>(files_.size()) ? index : -1;
}

void TDownloadFromCloud::LBFilesDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    TCanvas& canvas = *LBFiles->Canvas();
    const bool selected = (state & odSelected) != 0;
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // The selected row is blue with white text; other rows alternate between white and light grey.
    canvas.Brush().SetColor(selected ? RGB(102, 167, 232) : index % 2 ? RGB(244, 245, 245) : clWhite);
    canvas.FillRect(rect);
    Icons->Draw(canvas, rect.Left + 4, rect.Top + (rect.Height() - Icons->Height()) / 2, 2);
    // Rows outside Items draw with empty text; the others show the name without its extension.
    const std::u16string text =
        index >= 0 && index < LBFiles->Items().Count() ? ShownDatabaseName(LBFiles->Items().Get(index)) : std::u16string();
    canvas.Font().SetColor(selected ? clWhite : clBlack);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.TextOut(rect.Left + 24, rect.Top + (rect.Height() - canvas.TextHeight(text)) / 2, text);
}

void TDownloadFromCloud::LBFilesDblClick()
{
    const int index = SelectedFile();
    // A double-click downloads version index 0, and only when the database has at least one
    // version.
    if (index >= 0 && !files_[static_cast<size_t>(index)].history.empty())
        DownloadFile(index, 0);
}

void TDownloadFromCloud::LBFilesContextPopup(TPoint screenPoint)
{
    const int index = SelectedFile();
    if (index < 0)
        return;
    const KelboSync::FileInfo& file = files_[static_cast<size_t>(index)];
    // Every item is about this database, also should the list change meanwhile.
    const std::u16string databaseId = file.database_id;
    // Compares by database_id at the remembered index, so a menu item does nothing if a refresh
    // moved or removed that database.
    auto stillListed = [this, index, databaseId] {
        return index < static_cast<int>(files_.size()) && files_[static_cast<size_t>(index)].database_id == databaseId;
    };
    TMenuItem* root = HistoryMenu->Items();
    // The menu is rebuilt on each popup, so its items always match this database's history.
    root->Clear();
    auto add = [this, root](const std::u16string& name, const std::u16string& caption) {
        auto* item = new TMenuItem(HistoryMenu);
        item->SetName(name);
        item->SetCaption(caption);
        root->Add(item);
        return item;
    };
    add(u"HistoryTitle", Translate(47, u"History"))->SetEnabled(false);
    for (size_t v = 0; v < file.history.size(); ++v) {
        TMenuItem* item = add(u"HistoryMenuItem_" + rtl::UIntToText(v), VersionDateText(file.history[v].date_ms));
        // The tag carries the version index; the click handler reads it back from the sender and
        // checks it against the current history length.
        item->SetTag(static_cast<intptr_t>(v));
        item->OnClick = [this, index, stillListed](TObject* sender) {
            const auto version = static_cast<size_t>(static_cast<TMenuItem*>(sender)->Tag());
            if (stillListed() && version < files_[static_cast<size_t>(index)].history.size())
                DownloadFile(index, static_cast<int>(version));
        };
    }
    // A caption of "-" makes the item a separator line.
    add(u"Separator", u"-");
    add(u"HistoryDelete", Translate(6, u"Delete"))->OnClick = [this, stillListed](TObject*) {
        if (stillListed())
            DeleteFileClick();
    };
    HistoryMenu->SetPopupComponent(LBFiles);
    HistoryMenu->Popup(screenPoint.X, screenPoint.Y);
}

KelboSync::TDatabaseRef TDownloadFromCloud::DatabaseRef(const kelbo::TStoredCredentials& login,
                                                        const KelboSync::FileInfo& file) const
{
    KelboSync::TDatabaseRef ref;
    ref.account = rtl::ToUtf8(login.account);
    ref.token = rtl::ToUtf8(login.token);
    // The name goes through EscapedDatabaseName, while the id is only converted to UTF-8.
    ref.name = KelboSync::EscapedDatabaseName(file.name);
    ref.databaseId = rtl::ToUtf8(file.database_id);
    return ref;
}

void TDownloadFromCloud::DownloadFile(int fileIndex, int versionIndex)
{
    // Ignored while another request runs, or for an index outside files_.
    if (busy_.Busy() || fileIndex < 0 || fileIndex >= static_cast<int>(files_.size()))
        return;
    // A copy, so it stays valid should files_ be replaced later.
    const KelboSync::FileInfo file = files_[static_cast<size_t>(fileIndex)];
    if (versionIndex < 0 || versionIndex >= static_cast<int>(file.history.size()))
        return;
    SaveDialog1->InitialDir = GetDataFolder();
    // Proposes the data folder and a name cleaned by ProposedDownloadName.
    SaveDialog1->FileName = ProposedDownloadName(file.name);
    if (!SaveDialog1->Execute())
        return;
    const std::u16string target = SaveDialog1->FileName;
    // The open database's own file is never replaced by a download.
    const TDataBase& db = GetDatabase();
    // SameFile compares the chosen path with the open database's file; if they match, nothing is
    // downloaded and the user must choose again.
    if (db.IsOpen() && rtl::SameFile(target, db.FileName())) {
        ShowError(Translate(9174, u"This file is the open database. Choose another name for the download.") + u"\n" +
                  target);
        return;
    }
    const kelbo::TStoredCredentials login = KelboSync::GetCloudLogin();
    auto request = std::make_shared<KelboSync::TDownloadFileThread>();
    request->Host = kelbo::TServiceHost::Of(endpoints_.cloudSync, endpoints_);
    request->Database = DatabaseRef(login, file);
    // The chosen version is sent by its history id.
    request->HistoryId = rtl::ToUtf8(file.history[static_cast<size_t>(versionIndex)].id);
    request->TargetPath = target;
    busy_.Set();
    runner_->Start<KelboSync::TDownloadFileThread>(request, [this](auto& r) { OnDownloadDone(r); });
}

void TDownloadFromCloud::OnDownloadDone(KelboSync::TDownloadFileThread& request)
{
    busy_.Clear();
    // The title is parenthesised: "Downloading failed (code)".
    if (ShowRequestFailure(Translate(1203, u"Downloading failed"), true, request.Result, request.Status))
        return;
    // Set only on success, so Execute reports a download only when one was stored.
    downloaded_ = request.TargetPath;
    SetModalResult(mrOk);
}

void TDownloadFromCloud::DeleteFileClick()
{
    const int index = SelectedFile();
    // Ignored while a request runs or when nothing is selected.
    if (busy_.Busy() || index < 0)
        return;
    const KelboSync::FileInfo file = files_[static_cast<size_t>(index)];
    // The confirmation defaults to No, and anything but Yes cancels.
    if (MessageDlg(Translate(9173, u"Delete this database and all its versions from the cloud?") + u"\n" +
                       ShownDatabaseName(file.name),
                   TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
        return;
    auto request = std::make_shared<KelboSync::TDeleteFileThread>();
    request->Host = kelbo::TServiceHost::Of(endpoints_.cloudSync, endpoints_);
    request->Database = DatabaseRef(KelboSync::GetCloudLogin(), file);
    busy_.Set();
    runner_->Start<KelboSync::TDeleteFileThread>(request, [this](auto& r) { OnDeleteDone(r); });
}

void TDownloadFromCloud::OnDeleteDone(KelboSync::TDeleteFileThread& request)
{
    busy_.Clear();
    // A failed delete says so as a failed download does; the list is asked again anyway.
    ShowRequestFailure(Translate(1203, u"Downloading failed"), true, request.Result, request.Status);
    // The list is asked for after success or failure alike; busy_ was cleared above, so
    // RequestFileList does not refuse.
    RequestFileList();
}

void TDownloadFromCloud::BtLogoutClick()
{
    // The account label and the sign-out button are updated whether or not clearing succeeded.
    if (!KelboSync::ClearCloudLogin())
        ShowError(Translate(9176, u"The sign-in could not be removed: the credentials file cannot be written."));
    ShowAccount();
}
