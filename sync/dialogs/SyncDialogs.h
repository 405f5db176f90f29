#pragma once
// The synchronisation engine's dialogs:
//
//   TFormLoginToCloud     signs the installation in to the cloud service with the
//                         access code its web page shows (KelboSync::SetCloudLogin)
//   TDownloadFromCloud    lists the databases kept for the signed-in account with
//                         their versions, downloads one into a ".kbf" file, deletes
//                         one, signs out
//   TFormAutoSynchronize  authorises the program for a Dropbox account: the page opens
//                         in the user's browser, the user pastes the code it shows;
//                         the dialog hands back the account and the tokens
//
// Each dialog runs its requests through a request runner of its own, one at a time
// (a busy flag ignores a second OK, refresh or download meanwhile), and stops the
// runner when it closes: no answer reaches a closed dialog, and a dialog closed
// while a request runs stores nothing. Without the service's settings (section
// "Sync": the cloud hosts, the Dropbox application key) a dialog says so and sends
// nothing.
#include "platform/vcl/Vcl.h"
#include "sync/CloudClient.h"
#include "sync/Credentials.h"
#include "sync/DropboxClient.h"
#include "sync/SyncSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelbo {
class TRequestRunner;
}

// What a request in flight holds: the flag that keeps a second request back and the
// hourglass.
class TDialogBusy {
public:
    bool Busy() const { return cursor_ != nullptr; }
    void Set() { cursor_ = std::make_unique<vcl::TBusyCursor>(); }
    void Clear() { cursor_.reset(); }

private:
    std::unique_ptr<vcl::TBusyCursor> cursor_;
};

// ---- The cloud sign-in ----------------------------------------------------------------

class TFormLoginToCloud : public vcl::TForm {
public:
    // The length of an access code.
    static constexpr size_t kCodeLength = 29;

    explicit TFormLoginToCloud(vcl::TComponent* owner);
    ~TFormLoginToCloud() override;
    // True after the account the service named for the code was stored as the
    // installation's cloud login. Without a configured account host it says so and
    // returns false.
    bool Execute();

    void BtLoginClick();
    // The desktop could not open the sign-in page: its address is shown for copying.
    void ShowPageAddress();
    void EdAccountChange();
    void BtOkClick();
    bool Busy() const { return busy_.Busy(); }

    vcl::TLabel* LbTitle;
    vcl::TButton* BtLogin;
    vcl::TLabel* LbAddress;  // shown when the desktop cannot open the page
    vcl::TEdit* EdAddress;   // the page's address, for copying
    vcl::TLabeledEdit* EdToken;
    vcl::TButton* BtOk;
    vcl::TButton* BtCancel;

private:
    void OnGetAccountDone(KelboSync::TGetAccountThread& request);

    kelbo::TSyncEndpoints endpoints_;
    std::unique_ptr<kelbo::TRequestRunner> runner_;
    TDialogBusy busy_;
};

// ---- The cloud download ----------------------------------------------------------------

class TDownloadFromCloud : public vcl::TForm {
public:
    explicit TDownloadFromCloud(vcl::TComponent* owner);
    ~TDownloadFromCloud() override;
    // True when a version was downloaded; its file is DownloadedFile(). Without the
    // cloud service's hosts it says so and returns false.
    bool Execute();
    const std::u16string& DownloadedFile() const { return downloaded_; }
    const std::vector<KelboSync::FileInfo>& Files() const { return files_; }

    void RequestFileList();
    // Asks for the target file and downloads that version of the listed database.
    void DownloadFile(int fileIndex, int versionIndex);
    void FormActivate();
    void BtRefreshClick();
    void BtLogoutClick();
    void LBFilesDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void LBFilesDblClick();
    // The history menu of the selected database (nothing without one), at a point of
    // the screen.
    void LBFilesContextPopup(vcl::TPoint screenPoint);
    void DeleteFileClick();
    bool Busy() const { return busy_.Busy(); }

    vcl::TListBox* LBFiles;
    vcl::TPanel* BottomPanel;
    vcl::TButton* BtRefresh;
    vcl::TLabel* LbAccount;
    vcl::TButton* BtLogout;
    vcl::TPopupMenu* HistoryMenu;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TImageList* Icons;

private:
    void ShowAccount();
    // The selected database's index in the list, or -1.
    int SelectedFile() const;
    KelboSync::TDatabaseRef DatabaseRef(const kelbo::TStoredCredentials& login, const KelboSync::FileInfo& file) const;
    void OnListFilesDone(KelboSync::TListFilesThread& request);
    void OnDownloadDone(KelboSync::TDownloadFileThread& request);
    void OnDeleteDone(KelboSync::TDeleteFileThread& request);

    kelbo::TSyncEndpoints endpoints_;
    std::unique_ptr<kelbo::TRequestRunner> runner_;
    TDialogBusy busy_;
    std::vector<KelboSync::FileInfo> files_;
    std::u16string downloaded_;
    bool activated_ = false;
};

// The text a listed database is shown with: its name without the extension.
std::u16string ShownDatabaseName(const std::u16string& name);
// The file name a download is proposed under: the listed name's last component with
// its extension replaced by ".kbf", control characters left out.
std::u16string ProposedDownloadName(const std::u16string& name);
// A stored version's date (milliseconds since 1970-01-01) as the history menu shows it.
std::u16string VersionDateText(int64_t dateMs);

// ---- The Dropbox authorisation -------------------------------------------------------

class TFormAutoSynchronize : public vcl::TForm {
public:
    explicit TFormAutoSynchronize(vcl::TComponent* owner);
    ~TFormAutoSynchronize() override;
    // Opens the authorisation page and shows the dialog: true when the account and
    // its tokens were obtained (Account, Token, RefreshToken). Without an application
    // key it says Dropbox is not set up and returns false.
    bool Execute();

    void EdTokenChange();
    void BtOkClick();
    // The desktop could not open the authorisation page: room is made above the code
    // and its address is shown for copying.
    void ShowPageAddress();
    bool Busy() const { return busy_.Busy(); }
    // The authorisation page the dialog opened (empty before Execute).
    const std::string& PageAddress() const { return authorization_.url; }

    std::u16string Token;
    std::u16string RefreshToken;
    std::u16string Account;

    vcl::TLabel* LbAddress;
    vcl::TEdit* EdAddress;
    vcl::TLabeledEdit* EdToken;
    vcl::TButton* BtOk;
    vcl::TButton* BtCancel;
    vcl::TImageList* ButtonIcons;

private:
    void OnTokenRequestDone(Dropbox::TGetTokenThread& request);
    void OnAccountRequestDone(Dropbox::TGetAccountThread& request);
    void ShowFailure(int32_t result, const std::string& text);

    kelbo::TSyncEndpoints endpoints_;
    Dropbox::TAuthorization authorization_;
    std::unique_ptr<kelbo::TRequestRunner> runner_;
    TDialogBusy busy_;
    std::u16string errorTitle_;
    std::u16string connectionHint_;
};

// Opens a web page in the user's browser through the desktop's handler; `cannotOpen`
// runs when the desktop cannot open it: at once, or (queued under the token) when the
// handler reports it later.
void OpenPage(const std::string& url, const rtl::TCallToken& token, std::function<void()> cannotOpen);
// The hidden label and, below it, the read-only edit in which a page's address is
// shown for copying.
void AddAddressRow(vcl::TForm& form, vcl::TLabel*& label, vcl::TEdit*& edit, int left, int top, int width,
                   int labelHeight);
// Shows a page's address in the read-only edit, with the label above it, for copying
// (once): the form grows by `room` and the control `below` the address moves down by it.
void ShowAddressForCopying(vcl::TForm& form, const std::string& url, vcl::TLabel& label, vcl::TEdit& edit,
                           vcl::TControl& below, int room);
