/*
 * Runs the Dropbox authorisation as a modal form. Execute begins an authorisation, opens its page
 * in the browser and waits for the user to paste the code shown there. OK sends that code, with
 * the app key, the secret when one is set, and the verifier, to get a token. On success a second
 * request fetches the account, and only then does the form close with the token, refresh token and
 * account in its public fields. Each request runs on the form's TRequestRunner, guarded by busy_,
 * and failures show the service's own message when one can be found.
 */
#include "sync/dialogs/SyncDialogs.h"

#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "sync/Requests.h"

using namespace vcl;

namespace {

// The longest part of a reply an error box shows.
constexpr size_t kMaxShownReply = 400;
// The room the page's address takes above the code.
constexpr int kDropboxAddressRoom = 60;

// What the service said about a failure: the "error_description" of a JSON error,
// else the reply itself, shortened.
std::u16string ReplyDetail(const std::string& text)
{
    // error_description is tried first, then error_summary, then the raw reply; each later source
    // is used only when the earlier one gave an empty string.
    std::u16string detail = Dropbox::JsonGetString(text, "$|error_description");
    if (detail.empty())
        detail = Dropbox::JsonGetString(text, "$|error_summary");
    if (detail.empty())
        detail = rtl::FromUtf8(text);
    // Control characters are trimmed before the length check; text over 400 characters is cut to
    // 400 and "..." is added.
    detail = std::u16string(rtl::TrimControl(detail));
    if (detail.size() > kMaxShownReply)
        detail = detail.substr(0, kMaxShownReply) + u"...";
    return detail;
}

} // namespace

TFormAutoSynchronize::TFormAutoSynchronize(TComponent* owner)
    : TForm(owner), runner_(std::make_unique<kelbo::TRequestRunner>())
{
    SetName(u"FormAutoSynchronize");
    SetCaption(u"Synchronization");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(415);
    SetClientHeight(109);

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ButtonIcons");

    // The address row takes the top of the form above the code edit; the buttons are anchored to
    // the bottom, so they follow when the form grows.
    AddAddressRow(*this, LbAddress, EdAddress, 9, 10, 397, 20);

    EdToken = new TLabeledEdit(this);
    EdToken->SetName(u"EdToken");
    EdToken->SetParent(this);
    EdToken->SetBounds(9, 32, 397, 25);
    EdToken->SetAnchors(akLeft | akTop | akRight);
    EdToken->EditLabel()->SetName(u"LbToken");
    EdToken->OnChange = [this](TObject*) { EdTokenChange(); };

    // Builds a bitmap button on the bottom row, anchored right and bottom.
    auto button = [this](const std::u16string& name, int left, int image) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(left, 73, 108, 28);
        b->SetAnchors(akRight | akBottom);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        return b;
    };
    BtOk = button(u"BtOk", 181, 0);
    BtOk->SetDefault(true);
    BtOk->SetEnabled(false);
    BtOk->OnClick = [this](TObject*) { BtOkClick(); };
    BtCancel = button(u"BtCancel", 298, 2);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);

    OnActivate = [this](TObject*) {
        if (EdToken->CanFocus())
            EdToken->SetFocus();
    };
}

TFormAutoSynchronize::~TFormAutoSynchronize() { runner_.reset(); }

bool TFormAutoSynchronize::Execute()
{
    endpoints_ = kelbo::ReadSyncEndpoints();
    if (!endpoints_.dropboxAppKey.empty())
        authorization_ = Dropbox::BeginAuthorization(endpoints_);
    // Without an app key BeginAuthorization is never called, so an empty url there means Dropbox
    // is not set up.
    if (authorization_.url.empty()) {
        MessageDlg(Translate(9171, u"Dropbox is not set up: enter the application key as \"DropboxAppKey\" in the "
                                   u"section \"Sync\" of the settings."),
                   TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    // Kept for ShowFailure, which builds every error message from it.
    errorTitle_ = Translate(27003, u"Can't establish connection.");
    connectionHint_ = Translate(9017, u"Check your Internet connection and try again.");
    Font().SetSize(GetSettingsStorage().GetFontSize());
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    SetCaption(Translate(48, u"Automatic synchronization"));
    EdToken->EditLabel()->SetCaption(Translate(92, u"Dropbox access code"));
    EdTokenChange();
    // The page opens in the user's browser, which shows the code to paste here.
    OpenPage(authorization_.url, CallToken(), [this] { ShowPageAddress(); });
    const bool ok = ShowModal() == mrOk;
    runner_->Stop();
    busy_.Clear();
    return ok;
}

void TFormAutoSynchronize::ShowPageAddress()
{
    ShowAddressForCopying(*this, authorization_.url, *LbAddress, *EdAddress, *EdToken, kDropboxAddressRoom);
}

void TFormAutoSynchronize::EdTokenChange() { BtOk->SetEnabled(!EdToken->Text().empty()); }

void TFormAutoSynchronize::BtOkClick()
{
    // Nothing is sent for an empty code or while a request runs.
    if (EdToken->Text().empty() || busy_.Busy())
        return;
    auto request = std::make_shared<Dropbox::TGetTokenThread>();
    request->Host = kelbo::TServiceHost::Of(endpoints_.dropboxApi, endpoints_);
    request->Code = rtl::ToUtf8(EdToken->Text());
    request->AppKey = endpoints_.dropboxAppKey;
    request->AppSecret = endpoints_.dropboxAppSecret;
    // The verifier from BeginAuthorization ties the code to this authorisation.
    request->Verifier = authorization_.verifier;
    busy_.Set();
    runner_->Start<Dropbox::TGetTokenThread>(request, [this](auto& r) { OnTokenRequestDone(r); });
}

void TFormAutoSynchronize::OnTokenRequestDone(Dropbox::TGetTokenThread& request)
{
    busy_.Clear();
    if (request.Result != 0) {
        ShowFailure(request.Result, request.Text);
        return;
    }
    auto account = std::make_shared<Dropbox::TGetAccountThread>();
    // The token reply's text is used as the access token and passed, with the refresh token, to
    // the account request.
    account->Assign({kelbo::TSyncChannel::Dropbox, {}, rtl::FromUtf8(request.Text), rtl::FromUtf8(request.RefreshToken)},
                    endpoints_);
    account->Host = kelbo::TServiceHost::Of(endpoints_.dropboxApi, endpoints_);
    busy_.Set();
    runner_->Start<Dropbox::TGetAccountThread>(account, [this](auto& r) { OnAccountRequestDone(r); });
}

void TFormAutoSynchronize::OnAccountRequestDone(Dropbox::TGetAccountThread& request)
{
    busy_.Clear();
    if (request.Result != 0) {
        ShowFailure(request.Result, request.Text);
        return;
    }
    Token = rtl::FromUtf8(request.Token); // renewed on the way when it had expired
    RefreshToken = rtl::FromUtf8(request.RefreshToken);
    // The account request's text becomes the Account field handed back to the caller.
    Account = rtl::FromUtf8(request.Text);
    SetModalResult(mrOk);
}

void TFormAutoSynchronize::ShowFailure(int32_t result, const std::string& text)
{
    std::u16string detail = ReplyDetail(text);
    // With no detail in the reply, the connection hint is shown; the message reads title, code in
    // parentheses, a blank line, then the detail.
    if (detail.empty())
        detail = connectionHint_;
    MessageDlg(errorTitle_ + u" (" + rtl::IntToText(result) + u")\n\n" + detail, TMsgDlgType::mtError, mbOK);
}
