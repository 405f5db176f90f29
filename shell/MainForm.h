#pragma once
// The program's main window: it owns the eight pages, the process-wide settings
// store, texts and database, the automatic save and synchronisation timers; it
// starts up (opening a database and logging the user in), saves, switches pages,
// forwards the Edit commands, and closes.
//
// What other parts of the program contribute (the real pages, the dialogs of the
// directories, settings, import and export, the synchronisation channel) comes in
// through TMainFormParts; a part left empty makes its command do nothing.
#include "platform/vcl/Vcl.h"
#include "shell/PageFrame.h"
#include "shell/SyncChannel.h"
#include "storage/CoreDB.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFormMain;

struct TMainFormParts {
    // The command-line arguments after the program's name.
    std::vector<std::u16string> arguments;
    // The frame of a page (owner: the window); null or unset: an empty page.
    std::function<TPageFrame*(int pageNumber, vcl::TComponent* owner)> createPage;
    // The synchronisation engine's channel for this window.
    std::function<std::unique_ptr<ISyncChannel>(TFormMain& window)> createSyncChannel;

    // Dialogs of other parts of the program, each run with the window as owner.
    std::function<bool(vcl::TForm* owner)> applicationSettings; // true on OK
    // The first-run chooser: its modal result (2: "Open demo database") and a path.
    std::function<int(vcl::TForm* owner, std::u16string& path)> firstRunChooser;
    // The new-database wizard: true with the path of the file it wrote.
    std::function<bool(vcl::TForm* owner, std::u16string& path)> newDatabaseWizard;
    // The cloud download: true with the path of the downloaded file.
    std::function<bool(vcl::TForm* owner, std::u16string& path)> downloadFromCloud;
    // The cloud sign-in (run by the settings dialog): true after a successful
    // sign-in, which has stored the account and its access code as the
    // installation's cloud login (KelboSync::SetCloudLogin, read by GetCloudLogin).
    std::function<bool(vcl::TForm* owner)> cloudLogin;
    // The Dropbox authorisation (run by the settings dialog): true with the account,
    // the access token and the refresh token it obtained (channel Dropbox); it stores
    // nothing itself, the dialog links them through the sync channel.
    std::function<bool(vcl::TForm* owner, kelbo::TStoredCredentials& credentials)> dropboxAuthorisation;
    std::function<void(vcl::TForm* owner)> currencies;
    std::function<void(vcl::TForm* owner)> accounts;
    std::function<void(vcl::TForm* owner, uint64_t directoryKind)> directories;
    std::function<void(vcl::TForm* owner)> users;
    std::function<void(vcl::TForm* owner)> extraFields;
    std::function<void(vcl::TForm* owner)> reconciliation;
    std::function<void(vcl::TForm* owner)> calculator;
    std::function<void(vcl::TForm* owner)> about;
    // Import of a QIF, OFX, CSV or text file (filter index 2..6 of the import dialog).
    std::function<void(vcl::TForm* owner, int filterIndex, const std::u16string& path)> importFile;
    // Export to QIF (1), CSV (2) or text (3) with the dialog's encoding index.
    std::function<void(vcl::TForm* owner, int filterIndex, const std::u16string& path, int encoding)> exportFile;
    // Starts the exchange-rate download of the open database; its end handler runs
    // in the main thread, applies the rates and calls RefreshCurrentView.
    std::function<void(TFormMain& window)> downloadExchangeRates;
};

// The outcome of writing the open database to its file.
struct TSaveResult {
    int code = 0;      // a DatabaseResult: 0 written
    std::u16string path;
    bool merged = false; // the file held saves of another writer, merged into memory first
    bool Ok() const { return code == 0; }
};

class TFormMain : public vcl::TForm {
public:
    explicit TFormMain(vcl::TComponent* owner, TMainFormParts parts = {});
    ~TFormMain() override;

    // ---- start-up, texts, shutdown
    void Localize();
    void FormActivate();
    // One cycle of the synchronisation channel; a channel with nothing to do stops
    // the timer until the next open.
    void SyncTick();
    void FormCloseQuery(bool& canClose);

    // ---- files
    // Opens the file under its full path (rtl::AbsolutePath): the name the window,
    // the recent files and the start-up setting know it by, whatever the working
    // folder is later.
    void OpenDatabase(const std::u16string& path, bool demo);
    void RebuildReopenMenu();
    // Writes the open database to its file: first the file on disk is merged in when
    // another writer changed it since this window's last open or save (mergeFirst), or
    // only its database id is checked; a file that holds another database, or that
    // does not read as one, is never overwritten. A database opened from a damaged
    // file replaces it only when the user agrees (asked with askDamaged, else not
    // saved).
    TSaveResult SaveDatabase(bool mergeFirst, bool askDamaged = true);
    void BtSaveClick();
    void AutoSaveTimerTimer();
    void BtSaveAsClick();
    void BtOpenBaseClick();
    void BtNewBaseClick();
    void BtDownloadFromCloudClick();
    void BtImportClick();
    void BtExportClick();
    // Merges the records of another database file (administrator only), as one
    // undoable import; the file's password is asked first.
    void MergeDatabaseFile(const std::u16string& path);

    // ---- import attempts
    // An import attempt holds its undo step open from its OK to the commit: while
    // any is open the automatic save waits (its merge would open a step of its own,
    // and the attempt's revert or commit would meet the wrong one) and so do the
    // synchronisation channel's merges. A save that fell due meanwhile runs at the
    // next turn of the event loop after the last one closed. Use TImportStepHold.
    void ImportStepOpened();
    void ImportStepClosed();
    int ImportStepsOpen() const { return importSteps_; }
    // Runs a change that opens an undo step of its own (a downloaded rate, say) at once,
    // or, while an import attempt's step is open, after the last such step closed: it
    // would otherwise take the attempt's place, and the attempt's revert or commit would
    // hit the wrong step.
    void RunOutsideImportSteps(std::function<void()> change);
    size_t ChangesWaitingForImportSteps() const { return waitingForImport_.size(); }

    // ---- pages and commands
    void ShowView(int page);
    void RefreshCurrentView();
    // What other writers of the file saved, taken in before a change of the user's
    // (the database's take-in); the page is shown again after the change.
    void TakeInOtherWriters();
    // A take-in put off because it would have given entries of this window new ids
    // while a change or a window held them (TCoreDB::RenamesPutOff): done once the
    // command is over and no window is open over this one, else when this window is
    // turned to again (or by its next save or cycle).
    void TakeInPutOff();
    // Says, once the command at hand is over, what the store noticed of other
    // writers' versions (one message for what gathered meanwhile).
    void ShowWriterNotices(const std::vector<kelbo::TCoreDB::TWriterNotice>& notices);
    void QueueWriterNotices();
    // Says at once what is waiting to be said (gathered while the window was in the
    // background, or by the save just made): the database is about to close (the
    // window closes, another file is opened, the desktop session ends), and a message
    // queued for later would come after it, or never. The window being closed is the
    // one the user works in: it comes to the front, and the message over it. Nothing
    // is said where nobody would answer (the desktop session quits the program).
    void SayWriterNoticesBeforeClosing();
    // The desktop session is about to end: the database is saved as closing saves it,
    // and where the user can be talked to, what the window has to say is said and a
    // failed save is asked about (No keeps the session: canEnd false).
    void QueryEndSession(bool interactive, bool& canEnd);
    void EnableCommands(bool open);
    void BtEditClick();
    std::u16string UndoKindText(uint32_t kind) const;
    void BtUndoClick();
    void BtRedoClick();
    void ActionButtonClick(vcl::TObject* sender);
    void BtActivatePanelClick(vcl::TObject* sender);
    void BtCategoriesClick(vcl::TObject* sender);
    void BtSettingsClick();
    void BtSetPasswordClick();
    void BtPrintClick();
    void BtOpenUpdatesPageClick();
    void BtSynchronizeClick();
    // "Sync now" with no service linked: the application settings dialog, where a
    // database is linked; without that dialog, a message that says so.
    void SyncNotLinked();

    // ---- status bar
    void UpdateStatusBar();
    void StatusBar1DrawPanel(vcl::TStatusBar* bar, int panel, const vcl::TRect& rect);

    TPageFrame* Page(int pageNumber) const;
    int CurrentPage = pgNone;
    bool StartupDone = false;
    // The version stamp (GetFileStamp) of the database file as this window last read
    // it (that of the bytes its open read, TDataBase::OpenedFileStamp), took it in or
    // saved it (TDataBase::SavedFileStamp).
    int64_t DatabaseFileStamp = 0;
    // Notices of the store waiting to be said.
    std::vector<kelbo::TCoreDB::TWriterNotice> writerNotices_;
    bool writerNoticesQueued_ = false;
    // A take-in waits until no change or window holds ids (TakeInPutOff).
    bool takeInPutOff_ = false;
    bool takeInPutOffQueued_ = false;
    bool autoSavePutOff_ = false;
    ISyncChannel* SyncChannel() const { return sync_.get(); }
    const TMainFormParts& Parts() const { return parts_; }

    // ---- controls
    vcl::TToolBar* ToolBar1;
    vcl::TStatusBar* StatusBar1;
    vcl::TMainMenu* MainMenu1;
    vcl::TOpenDialog* OpenDialog1;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TSaveTextFileDialog* ExportFileDialog;
    vcl::TOpenDialog* ImportFileDialog;
    vcl::TImageList* ToolImages;
    vcl::TImageList* MainMenuIcons;
    vcl::TImageList* CategoriesIcons16;
    vcl::TImageList* CategoriesIcons24;
    vcl::TPopupMenu* QExpenseMenu;
    vcl::TTimer* AutoSaveTimer;
    vcl::TTimer* AutoSyncTimer;

    vcl::TToolButton* BtToday;
    vcl::TToolButton* BtTransactions;
    vcl::TToolButton* BtCalendar;
    vcl::TToolButton* BtScheduler;
    vcl::TToolButton* BtEvents;
    vcl::TToolButton* BtBudget;
    vcl::TToolButton* BtLoans;
    vcl::TToolButton* BtReports;
    vcl::TToolButton* BtCurrencies;
    vcl::TToolButton* BtAccounts;
    vcl::TToolButton* BtCategories;
    vcl::TToolButton* BtUsers;
    vcl::TToolButton* BtSettings;

    vcl::TMenuItem* BtFile;
    vcl::TMenuItem* BtNewBase;
    vcl::TMenuItem* BtOpenBase;
    vcl::TMenuItem* BtDownloadFromCloud;
    vcl::TMenuItem* BtSave;
    vcl::TMenuItem* BtSaveAs;
    vcl::TMenuItem* BtReopenMenu;
    vcl::TMenuItem* BtSynchronize;
    vcl::TMenuItem* BtSetPassword;
    vcl::TMenuItem* BtPrint;
    vcl::TMenuItem* BtExit;
    vcl::TMenuItem* BtEdit;
    vcl::TMenuItem* BtUndo;
    vcl::TMenuItem* BtRedo;
    vcl::TMenuItem* BtAddEntry;
    vcl::TMenuItem* BtCopyEntry;
    vcl::TMenuItem* BtEditEntry;
    vcl::TMenuItem* BtDeleteEntry;
    vcl::TMenuItem* BtSearch;
    vcl::TMenuItem* BtNextInterval;
    vcl::TMenuItem* BtPreviousInterval;
    vcl::TMenuItem* BtViewMode;
    std::array<vcl::TMenuItem*, kPageCount> ViewItems{}; // by page number
    vcl::TMenuItem* BtDirectories;
    vcl::TMenuItem* BtMenuCurrencies;
    vcl::TMenuItem* BtMenuAccounts;
    vcl::TMenuItem* BtMenuCategories;
    vcl::TMenuItem* BtMenuFamily;
    vcl::TMenuItem* BtMenuPayee;
    vcl::TMenuItem* BtMenuProjects;
    vcl::TMenuItem* BtMenuTags;
    vcl::TMenuItem* BtMenuUsers;
    vcl::TMenuItem* BtTools;
    vcl::TMenuItem* BtExport;
    vcl::TMenuItem* BtImport;
    vcl::TMenuItem* BtMenuReconciliation;
    vcl::TMenuItem* BtMenuCalculator;
    vcl::TMenuItem* BtExtraFields;
    vcl::TMenuItem* BtMenuSettings;
    vcl::TMenuItem* BtHelpMenu;
    vcl::TMenuItem* BtHelp;
    vcl::TMenuItem* BtOpenHelpPage;
    vcl::TMenuItem* BtOpenHomePage;
    vcl::TMenuItem* BtOpenUpdatesPage;
    vcl::TMenuItem* BtAbout;

private:
    void BuildToolBar();
    void BuildMenu();
    vcl::TToolButton* ToolButton(const std::u16string& name, int image, int tag, bool page);
    vcl::TMenuItem* Item(vcl::TMenuItem* parent, const std::u16string& name, int image = -1,
                         vcl::TShortCut shortcut = vcl::scNone);
    void RunDialog(const std::function<void(vcl::TForm*)>& dialog, bool refresh);
    void StartTimers();
    void StopTimers();
    // The question asked before a database is left after a failed save; true: go on.
    bool AskLeaveAfterFailedSave(const TSaveResult& result);
    void ShowSaveError(const TSaveResult& result);
    std::u16string SaveErrorText(const TSaveResult& result) const;
    // Opens the full copy of the sync folder in place of an unreadable file.
    int RecoverFromSyncCopy(const std::u16string& path, const std::u16string& syncFolder);
    // Tells what a damaged file lost, keeps a copy of it aside (unless recovered,
    // when it was moved aside already) and asks whether what could be read may
    // replace it.
    void ReportDamagedFile(const std::u16string& path, bool recovered);
    void AfterOpen(const std::u16string& path, bool demo, const std::u16string& syncFolder);
    std::u16string RememberedPath(const std::u16string& path) const;
    // The file a start-up opens: a path that begins with "..\" is in the data
    // folder. A stored setting may also write it "../" (settings texts take either
    // separator); on the command line "../" is the working folder's parent, as the
    // shell means it.
    std::u16string ResolveStartPath(const std::u16string& path, bool fromSettings) const;
    void ReopenClick(vcl::TObject* sender);
    void ClearLastOpenedClick();
    void SetCursorBusy(bool busy);

    TMainFormParts parts_;
    std::array<TPageFrame*, kPageCount> pages_{};
    std::unique_ptr<ISyncChannel> sync_;
    std::u16string section_ = u"MainSettings";
    bool saving_ = false;
    int importSteps_ = 0;
    bool autoSaveWaiting_ = false;
    std::vector<std::function<void()>> waitingForImport_;
    bool autoSaveFailureShown_ = false;
    bool closed_ = false;

    // Texts translated by Localize.
    std::u16string textUpdates_, textUpgraded_, textFailedToSave_, textSaving_, textAdministrator_, textUndo_,
        textRedo_, textAdd_, textEdit_, textDelete_, textImport_, textReconciliation_;
};

// Holds the import step of the main window for its life: the window among the
// owners of the component (the import dialogs are owned by it), else the
// application's main form when that is the main window; nothing without one.
class TImportStepHold {
public:
    explicit TImportStepHold(vcl::TComponent* owner);
    ~TImportStepHold();
    TImportStepHold(const TImportStepHold&) = delete;
    TImportStepHold& operator=(const TImportStepHold&) = delete;
    TFormMain* Window() const { return window_; }

private:
    TFormMain* window_ = nullptr;
};

// Removes every transaction of the demo database after the first 149 (up to today,
// in the register's order), so that the sample stays small; nothing can be undone
// and nothing travels to other copies. Returns how many were removed.
int TrimDemoTransactions(TDataBase& db);

// The demo database of the data folder (CreateDemoDatabase): a copy made just now
// is trimmed in its file (TrimDemoTransactions); a copy that was there already, which
// the user may have worked in, is left whole. Returns its path.
std::u16string ProvideDemoDatabase();

// The demo databases that come with the program carry one of these ids.
constexpr uint64_t kDemoDatabaseIds[2] = {14267767157316ULL, 14268674716414ULL};
