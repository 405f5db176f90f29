// The main window's make-up, construction, translation, start-up and shutdown.
#include "shell/MainForm.h"

#include "listview/VTUtils.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainQueue.h"
#include "services/Clamp.h"
#include "services/DatabaseFiles.h"
#include "services/Folders.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "services/Version.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

#include <map>
#include <set>

using namespace vcl;

namespace {

// Settings section that holds the start-up flags "FirstLaunch" and "OpenBaseWizard", read and
// written in FormActivate.
const std::u16string kMain = u"Main";
// Lower bounds on the window size. They are set as the form's constraints and used again when the
// stored size is clamped in the constructor.
constexpr int kMinWidth = 836;
constexpr int kMinHeight = 500;

// The day this version was released (days since 1899-12-30): the update reminder
// waits 90 days after it.
constexpr double kReleaseDate = 45200; // 2023-10-01

// Builds the settings file name from the executable's file name: the last extension is dropped and
// ".ini" is added. For example "finance.exe" gives "finance.ini" and "my.app.exe" gives
// "my.app.ini". An empty name falls back to a fixed default.
std::u16string SettingsFileName()
{
    std::u16string name = rtl::FileNameOf(Application->ExeName());
    const size_t dot = name.rfind(u'.');
    // Only a dot after the first character counts as an extension. A name such as ".cfg" is kept
    // whole, so the name never becomes empty here.
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    if (name.empty())
        name = u"kelbo-finance";
    return name + u".ini";
}

} // namespace

// Builds the whole window in a fixed order. Icon lists come first, because BuildMenu and
// BuildToolBar hand them to the menu and the toolbar. Settings storage is created before the
// database, and the database callbacks are installed before the first activation opens a file. The
// sync channel is made last, so its factory sees a finished form.
TFormMain::TFormMain(TComponent* owner, TMainFormParts parts) : TForm(owner), parts_(std::move(parts))
{
    // 1. The designed form.
    SetName(u"FormMain");
    SetShowHint(true);
    SetPosition(TPosition::poScreenCenter);
    SetConstraints(kMinWidth, kMinHeight);

    // Each image list is owned by the form. The same name serves as its component name and as the
    // icon set it loads; the size gives both width and height.
    auto iconSet = [this](const std::u16string& name, int size) {
        auto* list = new TImageList(this, size, size);
        list->SetName(name);
        list->LoadIconSet(name);
        return list;
    };
    ToolImages = iconSet(u"ToolImages", 32);
    MainMenuIcons = iconSet(u"MainMenuIcons", 16);
    CategoriesIcons16 = iconSet(u"CategoriesIcons16", 18);
    CategoriesIcons24 = iconSet(u"CategoriesIcons24", 24);

    BuildMenu();
    SetMenu(MainMenu1);
    SetClientWidth(821);
    SetClientHeight(564);
    BuildToolBar();

    // Panels 0 and 1 are owner-drawn through StatusBar1DrawPanel, and panel 2 shows plain text.
    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName(u"StatusBar1");
    StatusBar1->SetParent(this);
    StatusBar1->SetSizeGrip(false);
    StatusBar1->AddPanel({150, u"", TStatusPanelStyle::psOwnerDraw});
    StatusBar1->AddPanel({200, u"", TStatusPanelStyle::psOwnerDraw});
    StatusBar1->AddPanel({50, u"", TStatusPanelStyle::psText});
    StatusBar1->Font().SetHeight(-12);
    StatusBar1->OnDrawPanel = [this](TStatusBar* bar, int panel, const TRect& rect) {
        StatusBar1DrawPanel(bar, panel, rect);
    };

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Filter = u"Kelbo Finance database (*.kbf)|*.kbf";
    SaveDialog1 = new TSaveDialog(this);
    // The save dialog shares the open dialog's filter, so Save As offers only database files.
    SaveDialog1->Filter = OpenDialog1->Filter;
    SaveDialog1->Options = ofOverwritePrompt | ofPathMustExist | ofHideReadOnly;
    ExportFileDialog = new TSaveTextFileDialog(this);
    ExportFileDialog->Encodings = {u"ANSI", u"Unicode", u"Big Endian Unicode", u"UTF-8"};
    ExportFileDialog->Filter =
        u"Quicken Interchange Format (*.qif)|*.qif|CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt";
    ExportFileDialog->Options = ofOverwritePrompt | ofHideReadOnly;
    ImportFileDialog = new TOpenDialog(this);
    ImportFileDialog->Filter = u"Kelbo Finance database (*.kbf)|*.kbf|Quicken Interchange Format (*.qif)|*.qif|"
                               u"Open Financial Exchange (*.ofx)|*.ofx|CSV files (*.csv)|*.csv|"
                               u"Text files (*.txt)|*.txt|All files (*.*)|*.*";

    QExpenseMenu = new TPopupMenu(this);
    QExpenseMenu->SetName(u"QExpenseMenu");
    AutoSaveTimer = new TTimer(this);
    AutoSaveTimer->SetName(u"AutoSaveTimer");
    // Both timers start disabled. StartTimers switches them on only once a database is open, and
    // StopTimers switches them off around the closing save.
    AutoSaveTimer->SetEnabled(false);
    AutoSaveTimer->SetInterval(120000);
    AutoSaveTimer->OnTimer = [this](TObject*) { AutoSaveTimerTimer(); };
    AutoSyncTimer = new TTimer(this);
    AutoSyncTimer->SetName(u"AutoSyncTimer");
    AutoSyncTimer->SetEnabled(false);
    AutoSyncTimer->SetInterval(5000);
    AutoSyncTimer->OnTimer = [this](TObject*) {
        // Only while the window is the active one; a channel with nothing to do
        // stops the timer until the next open.
        if (sync_ && Active())
            SyncTick();
    };

    // 2. The pages, in the designed order.
    for (int page : {pgTransactions, pgBudget, pgLoans, pgToday, pgCalendar, pgReports, pgEvents, pgScheduler}) {
        // A missing factory, or one that returns null for a page, gets an empty placeholder page
        // instead. Every slot of pages_ is therefore filled, which Localize, FormActivate and
        // FormCloseQuery rely on when they call Page(page) without a null check. Frames stay
        // hidden until ShowView picks one.
        TPageFrame* frame = parts_.createPage ? parts_.createPage(page, this) : nullptr;
        if (!frame)
            frame = new TEmptyPage(this, page);
        frame->SetParent(this);
        frame->SetAlign(TAlign::alClient);
        frame->SetVisible(false);
        pages_[static_cast<size_t>(page)] = frame;
    }

    // 3..9. Process-wide state: install mode, settings, database. The random
    // generator seeds itself from the system's entropy at its first draw, in this
    // program as in its tools, so copies started in the same second draw their own
    // ids.
    ReadInstallMode();
    // The settings file lives in the settings folder under the executable's name (see
    // SettingsFileName).
    CreateSettingsStorage(GetSettingsFolder() + SettingsFileName());
    CreateDatabase();
    // Entries that a merge renamed (another writer of the file had saved entries under
    // the ids of entries made here): the accounts selection the pages share follows,
    // and the page shown is built again, so that no view shows or acts on the other
    // writer's entry in place of this one's. Queued: the rename comes in the middle of
    // a save or a merge.
    GetDatabase().SetRenameListener(this, [this](const std::map<uint64_t, uint64_t>& renamed) {
        // Remaps the shared accounts selection through the rename map and keeps ids that were not
        // renamed. For example, selection {5, 9} with renamed {9→12} becomes {5, 12}; the set
        // merges ids that end up equal.
        std::set<uint64_t> selection;
        for (uint64_t id : GetSettingsStorage().AccountsTreeSelection) {
            const auto it = renamed.find(id);
            selection.insert(it == renamed.end() ? id : it->second);
        }
        GetSettingsStorage().AccountsTreeSelection = std::move(selection);
        // The rows of the lists, the selected ones among them, show the same entries.
        VTUtils::VTFollowRenames(renamed);
        // Runs after the save or merge that reported the renames has returned. It is skipped if
        // the database was closed in the meantime.
        rtl::QueueMainCall(CallToken(), [this] {
            if (GetDatabase().IsOpen())
                RefreshCurrentView();
        });
    });
    // Every change of the user's first takes in what other windows on the file saved,
    // and what the store has to say of their versions is said.
    GetDatabase().SetTakeIn([this] { TakeInOtherWriters(); });
    // A merge that would have renamed entries while a command held their ids took
    // nothing in: it is done again once the command is over.
    // A window open over this one belongs to a command that may hold ids (an editor,
    // a dialog listing entries, a question before a change): a merge then gives no
    // entry a new id.
    GetDatabase().SetWindowsHoldIds([] { return Screen->ModalWindowOpen(); });
    // Marks a take-in as due and queues at most one call to TakeInPutOff. takeInPutOffQueued_
    // stops several put-off merges from queuing several calls. The flag is cleared before the
    // call, so a put-off that happens during TakeInPutOff queues a fresh one.
    GetDatabase().SetRenamesPutOffListener([this] {
        takeInPutOff_ = true;
        if (takeInPutOffQueued_)
            return;
        takeInPutOffQueued_ = true;
        rtl::QueueMainCall(CallToken(), [this] {
            takeInPutOffQueued_ = false;
            TakeInPutOff();
        });
    });
    GetDatabase().SetNoticeListener(
        this, [this](const std::vector<kelbo::TCoreDB::TWriterNotice>& notices) { ShowWriterNotices(notices); });
    // All four file dialogs start in the data folder.
    OpenDialog1->InitialDir = GetDataFolder();
    SaveDialog1->InitialDir = OpenDialog1->InitialDir;
    ExportFileDialog->InitialDir = OpenDialog1->InitialDir;
    ImportFileDialog->InitialDir = OpenDialog1->InitialDir;
    // Hands the category icon lists to the entry drawing code; the destructor withdraws them with
    // nulls.
    SetEntryIcons(CategoriesIcons16, CategoriesIcons24);

    // 10. Tags of the directory and Edit items.
    BtCategories->SetTag(4);
    // The five directory items share one click handler (see BuildMenu), and so does the categories
    // toolbar button. These tags are the only thing that tells them apart in BtCategoriesClick.
    BtMenuCategories->SetTag(4);
    BtMenuFamily->SetTag(6);
    BtMenuTags->SetTag(5);
    BtMenuPayee->SetTag(7);
    BtMenuProjects->SetTag(11);
    // The seven Edit items also share one handler, ActionButtonClick, and the tag passes on which
    // command was chosen.
    BtAddEntry->SetTag(vcAdd);
    BtCopyEntry->SetTag(vcCopy);
    BtEditEntry->SetTag(vcEdit);
    BtDeleteEntry->SetTag(vcDelete);
    BtPreviousInterval->SetTag(vcPreviousPeriod);
    BtNextInterval->SetTag(vcNextPeriod);
    BtSearch->SetTag(vcSearch);

    // 12, 13. Title, caption and size.
    Application->SetTitle(kApplicationTitle);
    // Caption is the application title followed by the version string.
    SetCaption(kApplicationTitle + u" " + GetVersionString(false));
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // The stored size is kept between the minimum and the screen size. max() stops the upper bound
    // from falling below the lower one: on a screen 800 wide the range becomes 836..836, so the
    // width is 836.
    SetWidth(Clamp(settings.GetWindowWidth(1000), kMinWidth, std::max(kMinWidth, Screen->Width())));
    SetHeight(Clamp(settings.GetWindowHeight(700), kMinHeight, std::max(kMinHeight, Screen->Height())));

    // 14. No page, no commands until a database is open.
    ShowView(pgNone);
    // Commands stay off until a database is open; opening a database is expected to switch them
    // back on.
    EnableCommands(false);

    // 16. Fonts.
    Font().SetName(GetUiFontName());
    StatusBar1->Font().SetName(GetUiFontName());
    // The quick-expense popup shows the 16-pixel category icons.
    QExpenseMenu->SetImages(CategoriesIcons16);

    // A language file that exists but cannot be read is said, not passed over.
    Localization::SetErrorReporter([](const std::u16string& text) { MessageDlg(text, TMsgDlgType::mtError, mbOK); });
    // So is a help file or web page that the desktop cannot open.
    SetDocumentOpenFailed([](const std::u16string& target) {
        // Errors from opening a document are shown as a modal error message that names the target.
        MessageDlg(DocumentOpenFailedText(target), TMsgDlgType::mtError, mbOK);
    });

    OnActivate = [this](TObject*) {
        // StartupDone is read before FormActivate, because the first activation sets it. So on the
        // first activation no take-in is queued; only later activations queue one.
        const bool started = StartupDone;
        FormActivate();
        // The window the user turns to takes in what other windows on the file saved
        // while it was not active (its cycle runs only while it is), so that what the
        // user does next works on their saves, not on an older copy; and a take-in put
        // off while a window over this one held ids. Once the command at hand is over:
        // a modal window that closes activates this one while the command that opened
        // it goes on with the ids it read. (The first activation opens the database,
        // which takes in the sync folder.)
        if (started)
            rtl::QueueMainCall(CallToken(), [this] {
                // Checked again when the queued call runs: by then the window may have lost focus
                // or the database may be closed.
                if (!Active() || !GetDatabase().IsOpen())
                    return;
                // A sync tick runs only if the timer is still on. SyncTick turns the timer off
                // once the channel's Tick returns false.
                if (sync_ && AutoSyncTimer->Enabled())
                    SyncTick();
                TakeInPutOff();
            });
        // What was kept to be said while the user worked elsewhere.
        QueueWriterNotices();
    };
    // Closing goes through FormCloseQuery, which may refuse by clearing canClose when the final
    // save fails.
    OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
    // The application's end-of-session query is routed to this form; the destructor clears it
    // again.
    Application->OnQueryEndSession = [this](bool interactive, bool& canEnd) { QueryEndSession(interactive, canEnd); };

    // The sync channel is optional. Every use of sync_ in this file checks it first.
    if (parts_.createSyncChannel)
        sync_ = parts_.createSyncChannel(*this);
}

// Tears down in reverse order. The sync channel stops first, then the pages go, then every
// callback the constructor gave to the database, Application, Localization and the document opener
// is cleared. Only after that are the database, the settings storage and the localization kit
// freed.
TFormMain::~TFormMain()
{
    SetDestroying();
    if (sync_) {
        sync_->Stop();
        sync_.reset();
    }
    // The pages go before the database and the settings they may use.
    for (TPageFrame*& page : pages_) {
        // The slot is emptied before the frame is freed, so Page() returns null for that page
        // while it is being freed and afterwards.
        TPageFrame* frame = page;
        page = nullptr;
        if (frame)
            frame->Free();
    }
    SetEntryIcons(nullptr, nullptr);
    Application->OnQueryEndSession = nullptr;
    Localization::SetErrorReporter(nullptr);
    SetDocumentOpenFailed(nullptr);
    GetDatabase().SetRenameListener(this, nullptr);
    GetDatabase().SetTakeIn(nullptr);
    GetDatabase().SetRenamesPutOffListener(nullptr);
    GetDatabase().SetWindowsHoldIds(nullptr);
    GetDatabase().SetNoticeListener(this, nullptr);
    // Database, settings and localization are released after all hooks into this form have been
    // cleared.
    FreeDatabase();
    DestroySettingsStorage();
    DestroyLocalizationKit(u"");
}

// Returns null for any number outside 0..kPageCount-1; otherwise it returns the frame stored by
// the constructor.
TPageFrame* TFormMain::Page(int pageNumber) const
{
    if (pageNumber < 0 || pageNumber >= kPageCount)
        return nullptr;
    return pages_[static_cast<size_t>(pageNumber)];
}

// Creates a toolbar button owned by the form and placed on ToolBar1, so ToolBar1 must already
// exist. Page buttons are grouped check buttons, so only one stays down. Their tag carries the
// page number that BtActivatePanelClick reads from the sender. Other buttons get their click
// handler from the caller.
TToolButton* TFormMain::ToolButton(const std::u16string& name, int image, int tag, bool page)
{
    auto* b = new TToolButton(this);
    b->SetName(name);
    b->SetParent(ToolBar1);
    b->SetImageIndex(image);
    b->SetTag(tag);
    b->SetAutoSize(true);
    if (page) {
        b->SetStyle(TToolButtonStyle::tbsCheck);
        b->SetGrouped(true);
        b->OnClick = [this](TObject* sender) { BtActivatePanelClick(sender); };
    }
    return b;
}

// Buttons appear in creation order. The heights set here are reset by Localize: 56 with captions
// shown, 40 without.
void TFormMain::BuildToolBar()
{
    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName(u"ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetImages(ToolImages);
    ToolBar1->SetButtonWidth(64);
    ToolBar1->SetButtonHeight(56);
    ToolBar1->Font().SetSize(9);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetAutoSize(true);

    BtToday = ToolButton(u"BtToday", 0, pgToday, true);
    BtTransactions = ToolButton(u"BtTransactions", 1, pgTransactions, true);
    BtCalendar = ToolButton(u"BtCalendar", 2, pgCalendar, true);
    BtScheduler = ToolButton(u"BtScheduler", 3, pgScheduler, true);
    BtEvents = ToolButton(u"BtEvents", 4, pgEvents, true);
    BtBudget = ToolButton(u"BtBudget", 5, pgBudget, true);
    BtLoans = ToolButton(u"BtLoans", 6, pgLoans, true);
    BtReports = ToolButton(u"BtReports", 7, pgReports, true);
    // An image index of -1 and the separator style give a plain divider between the page buttons
    // and the directory buttons.
    ToolButton(u"ToolSeparator1", -1, 0, false)->SetStyle(TToolButtonStyle::tbsSeparator);
    BtCurrencies = ToolButton(u"BtCurrencies", 8, 0, false);
    BtCurrencies->OnClick = [this](TObject*) { RunDialog(parts_.currencies, true); };
    BtAccounts = ToolButton(u"BtAccounts", 9, 0, false);
    BtAccounts->OnClick = [this](TObject*) { RunDialog(parts_.accounts, true); };
    BtCategories = ToolButton(u"BtCategories", 10, 4, false);
    BtCategories->OnClick = [this](TObject* sender) { BtCategoriesClick(sender); };
    BtUsers = ToolButton(u"BtUsers", 11, 0, false);
    BtUsers->OnClick = [this](TObject*) { RunDialog(parts_.users, true); };
    ToolButton(u"ToolSeparator2", -1, 0, false)->SetStyle(TToolButtonStyle::tbsSeparator);
    BtSettings = ToolButton(u"BtSettings", 12, 0, false);
    BtSettings->OnClick = [this](TObject*) { BtSettingsClick(); };
}

// Each item starts with its component name as caption. Localize replaces the captions of the named
// items later.
TMenuItem* TFormMain::Item(TMenuItem* parent, const std::u16string& name, int image, TShortCut shortcut)
{
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(name == u"-" ? u"-" : name);
    item->SetImageIndex(image);
    item->SetShortCut(shortcut);
    parent->Add(item);
    return item;
}

void TFormMain::BuildMenu()
{
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName(u"MainMenu1");
    MainMenu1->SetImages(MainMenuIcons);
    TMenuItem* root = MainMenu1->Items();
    // A separator is an ordinary item whose caption is "-".
    auto line = [this](TMenuItem* parent, const std::u16string& name) { Item(parent, name)->SetCaption(u"-"); };

    BtFile = Item(root, u"BtFile");
    BtNewBase = Item(BtFile, u"BtNewBase", 0, ShortCut('N', ssCtrl));
    BtNewBase->OnClick = [this](TObject*) { BtNewBaseClick(); };
    BtOpenBase = Item(BtFile, u"BtOpenBase", 1, ShortCut('O', ssCtrl));
    BtOpenBase->OnClick = [this](TObject*) { BtOpenBaseClick(); };
    BtDownloadFromCloud = Item(BtFile, u"BtDownloadFromCloud", 34);
    BtDownloadFromCloud->OnClick = [this](TObject*) { BtDownloadFromCloudClick(); };
    BtSave = Item(BtFile, u"BtSave", 2, ShortCut('S', ssCtrl));
    BtSave->OnClick = [this](TObject*) { BtSaveClick(); };
    BtSaveAs = Item(BtFile, u"BtSaveAs", 3);
    BtSaveAs->OnClick = [this](TObject*) { BtSaveAsClick(); };
    BtReopenMenu = Item(BtFile, u"BtReopenMenu", 31);
    // A disabled "none" entry is the only item under Reopen at this point.
    TMenuItem* none = Item(BtReopenMenu, u"OpenNone");
    none->SetCaption(u"none");
    none->SetEnabled(false);
    line(BtFile, u"FileLine1");
    BtSynchronize = Item(BtFile, u"BtSynchronize", 17, ShortCut('S', ssCtrl | ssAlt));
    BtSynchronize->OnClick = [this](TObject*) { BtSynchronizeClick(); };
    BtSetPassword = Item(BtFile, u"BtSetPassword", 18);
    BtSetPassword->OnClick = [this](TObject*) { BtSetPasswordClick(); };
    BtPrint = Item(BtFile, u"BtPrint", 4, ShortCut('P', ssCtrl));
    BtPrint->OnClick = [this](TObject*) { BtPrintClick(); };
    line(BtFile, u"FileLine2");
    BtExit = Item(BtFile, u"BtExit", 5, ShortCut(VK_F4, ssAlt));
    BtExit->OnClick = [this](TObject*) { Close(); };

    BtEdit = Item(root, u"BtEdit");
    BtEdit->OnClick = [this](TObject*) { BtEditClick(); };
    BtUndo = Item(BtEdit, u"BtUndo", 6, ShortCut('Z', ssCtrl));
    BtUndo->OnClick = [this](TObject*) { BtUndoClick(); };
    BtRedo = Item(BtEdit, u"BtRedo", 7, ShortCut('Y', ssCtrl));
    BtRedo->OnClick = [this](TObject*) { BtRedoClick(); };
    line(BtEdit, u"EditLine1");
    // One handler serves all seven Edit commands. The tags set in the constructor (vcAdd, vcCopy
    // and the rest) tell them apart.
    auto action = [this](TObject* sender) { ActionButtonClick(sender); };
    BtAddEntry = Item(BtEdit, u"BtAddEntry", 8, ShortCut(VK_INSERT, 0));
    BtCopyEntry = Item(BtEdit, u"BtCopyEntry", 9, ShortCut('C', ssCtrl));
    BtEditEntry = Item(BtEdit, u"BtEditEntry", 10, ShortCut(VK_RETURN, 0));
    BtDeleteEntry = Item(BtEdit, u"BtDeleteEntry", 11, ShortCut(VK_DELETE, ssAlt));
    line(BtEdit, u"EditLine2");
    BtSearch = Item(BtEdit, u"BtSearch", 12, ShortCut('F', ssCtrl));
    BtNextInterval = Item(BtEdit, u"BtNextInterval", 13, ShortCut(VK_RIGHT, ssAlt));
    BtPreviousInterval = Item(BtEdit, u"BtPreviousInterval", 14, ShortCut(VK_LEFT, ssAlt));
    for (TMenuItem* item : {BtAddEntry, BtCopyEntry, BtEditEntry, BtDeleteEntry, BtSearch, BtNextInterval,
                            BtPreviousInterval})
        item->OnClick = action;

    BtViewMode = Item(root, u"BtViewMode");
    // One table row per view item: component name, page number and the digit for its Alt shortcut.
    // For example, Alt+3 opens the transactions page.
    struct ViewItem {
        const char16_t* name;
        int page;
        WORD key;
    };
    const ViewItem views[] = {{u"BtTodayView", pgToday, '2'},         {u"BtTransactionsView", pgTransactions, '3'},
                              {u"BtCalendarView", pgCalendar, '4'},   {u"BtSchedulerView", pgScheduler, '5'},
                              {u"BtEventsView", pgEvents, '6'},       {u"BtBudgetView", pgBudget, '7'},
                              {u"BtLoansView", pgLoans, '8'},         {u"BtReportsView", pgReports, '9'}};
    for (const ViewItem& v : views) {
        TMenuItem* item = Item(BtViewMode, v.name, -1, ShortCut(v.key, ssAlt));
        item->SetTag(v.page);
        // The radio items share group 1, so checking one view unchecks the others.
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        item->OnClick = [this](TObject* sender) { BtActivatePanelClick(sender); };
        // ViewItems is indexed by page number. Localize looks each page up there, so each page it
        // loops over needs an item here.
        ViewItems[static_cast<size_t>(v.page)] = item;
    }

    BtDirectories = Item(root, u"BtDirectories");
    BtMenuCurrencies = Item(BtDirectories, u"BtMenuCurrencies", 19);
    BtMenuCurrencies->OnClick = [this](TObject*) { RunDialog(parts_.currencies, true); };
    BtMenuAccounts = Item(BtDirectories, u"BtMenuAccounts", 20);
    BtMenuAccounts->OnClick = [this](TObject*) { RunDialog(parts_.accounts, true); };
    // The five directory items share this handler. The constructor's tags (4, 6, 7, 11, 5) tell
    // BtCategoriesClick which one was chosen.
    auto categories = [this](TObject* sender) { BtCategoriesClick(sender); };
    BtMenuCategories = Item(BtDirectories, u"BtMenuCategories", 21);
    BtMenuFamily = Item(BtDirectories, u"BtMenuFamily", 23);
    BtMenuPayee = Item(BtDirectories, u"BtMenuPayee", 24);
    BtMenuProjects = Item(BtDirectories, u"BtMenuProjects", 25);
    BtMenuTags = Item(BtDirectories, u"BtMenuTags", 26);
    for (TMenuItem* item : {BtMenuCategories, BtMenuFamily, BtMenuPayee, BtMenuProjects, BtMenuTags})
        item->OnClick = categories;
    BtMenuUsers = Item(BtDirectories, u"BtMenuUsers", 22);
    BtMenuUsers->OnClick = [this](TObject*) { RunDialog(parts_.users, true); };

    BtTools = Item(root, u"BtTools");
    BtExport = Item(BtTools, u"BtExport", 29);
    BtExport->OnClick = [this](TObject*) { BtExportClick(); };
    BtImport = Item(BtTools, u"BtImport", 28);
    BtImport->OnClick = [this](TObject*) { BtImportClick(); };
    line(BtTools, u"ToolsLine1");
    BtMenuReconciliation = Item(BtTools, u"BtMenuReconciliation", 32, ShortCut('R', ssCtrl));
    BtMenuReconciliation->OnClick = [this](TObject*) { RunDialog(parts_.reconciliation, true); };
    BtMenuCalculator = Item(BtTools, u"BtMenuCalculator", 33, ShortCut('C', ssAlt));
    BtMenuCalculator->OnClick = [this](TObject*) { RunDialog(parts_.calculator, false); };
    BtExtraFields = Item(BtTools, u"BtExtraFields", 37);
    BtExtraFields->OnClick = [this](TObject*) { RunDialog(parts_.extraFields, true); };
    BtMenuSettings = Item(BtTools, u"BtMenuSettings", 27);
    BtMenuSettings->OnClick = [this](TObject*) { BtSettingsClick(); };

    BtHelpMenu = Item(root, u"BtHelpMenu");
    BtHelp = Item(BtHelpMenu, u"BtHelp", 15, ShortCut(VK_F1, 0));
    // The help items call free functions and need no form state.
    BtHelp->OnClick = [](TObject*) { OpenHelp(); };
    BtOpenHelpPage = Item(BtHelpMenu, u"BtOpenHelpPage", 35);
    BtOpenHelpPage->OnClick = [](TObject*) { OpenSupportPage(); };
    BtOpenHomePage = Item(BtHelpMenu, u"BtOpenHomePage", -1);
    BtOpenHomePage->OnClick = [](TObject*) { OpenHomePage(); };
    BtOpenUpdatesPage = Item(BtHelpMenu, u"BtOpenUpdatesPage", 36);
    BtOpenUpdatesPage->OnClick = [this](TObject*) { BtOpenUpdatesPageClick(); };
    line(BtHelpMenu, u"HelpLine1");
    BtAbout = Item(BtHelpMenu, u"BtAbout", 16);
    BtAbout->OnClick = [this](TObject*) { RunDialog(parts_.about, false); };
}

// Applies the user's font size and language file, then recaptions everything. Each Translate call
// takes a text id and an English fallback. The text_ members keep translated strings for later
// messages, and page frames and the status bar are refreshed last. The language file must be
// loaded before any Translate call below.
void TFormMain::Localize()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    CreateLocalizationKit(settings.GetLocaleFilePath());
    // Captions are shown unless the setting holds a value other than 1; with the setting missing,
    // the default of 1 shows them.
    ToolBar1->SetShowCaptions(settings.ReadInteger(u"Settings", u"ToolbarMenuCaptions", 1) == 1);
    ToolBar1->SetButtonHeight(ToolBar1->ShowCaptions() ? 56 : 40);

    textUpdates_ = Translate(1061, u"Check for updates? (Internet connection required)");
    textUpgraded_ = Translate(
        1096, u"The database is updated to newest version. Your previous version database backup stored in file:");
    textFailedToSave_ = Translate(1105, u"Failed to save file. Close anyway (unsaved data will be lost)?");
    textSaving_ = Translate(54, u"Saving...");
    textAdministrator_ = Translate(26, u"Administrator");
    textUndo_ = Translate(35, u"Undo");
    textRedo_ = Translate(36, u"Redo");
    textAdd_ = Translate(37, u"add");
    textEdit_ = Translate(38, u"edit");
    textDelete_ = Translate(39, u"delete");
    textImport_ = Translate(40, u"import");
    textReconciliation_ = Translate(41, u"reconciliation");

    // Each page's caption goes to the toolbar button whose tag equals the page number and to that
    // page's view item.
    for (int page = 0; page < kPageCount; ++page) {
        const std::u16string caption = PageCaption(page);
        for (TToolButton* b : {BtToday, BtTransactions, BtCalendar, BtScheduler, BtEvents, BtBudget, BtLoans, BtReports})
            if (b->Tag() == page) {
                b->SetCaption(caption);
                b->SetHint(caption);
            }
        ViewItems[static_cast<size_t>(page)]->SetCaption(caption);
    }
    // The events view item gets a longer caption than the shared page caption, so it overrides
    // what the loop set.
    ViewItems[pgEvents]->SetCaption(Translate(1110, u"Events and tasks"));
    auto button = [](TToolButton* b, const std::u16string& caption) {
        b->SetCaption(caption);
        b->SetHint(caption);
    };
    button(BtCurrencies, Translate(1003, u"Currencies"));
    button(BtAccounts, Translate(1005, u"Accounts"));
    button(BtCategories, Translate(1007, u"Categories"));
    button(BtUsers, Translate(1117, u"Users"));
    button(BtSettings, Translate(1068, u"Settings"));

    BtFile->SetCaption(Translate(1030, u"File"));
    BtNewBase->SetCaption(Translate(3, u"New..."));
    BtOpenBase->SetCaption(Translate(11, u"Open..."));
    BtDownloadFromCloud->SetCaption(Translate(1201, u"Download from cloud"));
    BtSave->SetCaption(Translate(24, u"Save"));
    BtSaveAs->SetCaption(Translate(21, u"Save as..."));
    BtReopenMenu->SetCaption(Translate(1031, u"Reopen"));
    BtSynchronize->SetCaption(Translate(1220, u"Sync now"));
    BtSetPassword->SetCaption(Translate(1094, u"Set password"));
    BtPrint->SetCaption(Translate(1032, u"Print..."));
    BtExit->SetCaption(Translate(7, u"Exit"));
    BtEdit->SetCaption(Translate(34, u"Edit"));
    BtUndo->SetCaption(textUndo_);
    BtRedo->SetCaption(textRedo_);
    BtAddEntry->SetCaption(Translate(4, u"Add"));
    BtCopyEntry->SetCaption(Translate(10, u"Copy"));
    BtEditEntry->SetCaption(Translate(5, u"Edit"));
    BtDeleteEntry->SetCaption(Translate(6, u"Delete"));
    BtSearch->SetCaption(Translate(23013, u"Search"));
    BtNextInterval->SetCaption(Translate(1024, u"Next month"));
    BtPreviousInterval->SetCaption(Translate(1023, u"Previous month"));
    BtViewMode->SetCaption(Translate(12010, u"View"));
    BtDirectories->SetCaption(Translate(1119, u"Directories"));
    // These menu captions copy the toolbar captions, so they must come after the button() calls
    // above.
    BtMenuCurrencies->SetCaption(BtCurrencies->Caption());
    BtMenuAccounts->SetCaption(BtAccounts->Caption());
    BtMenuCategories->SetCaption(BtCategories->Caption());
    BtMenuFamily->SetCaption(Translate(7005, u"Family members"));
    BtMenuPayee->SetCaption(Translate(33004, u"Payee"));
    BtMenuProjects->SetCaption(Translate(57, u"Projects"));
    BtMenuTags->SetCaption(Translate(1072, u"Tags"));
    BtMenuUsers->SetCaption(Translate(1117, u"Users"));
    BtTools->SetCaption(Translate(1063, u"Tools"));
    BtExport->SetCaption(Translate(1062, u"Export"));
    BtImport->SetCaption(Translate(1064, u"Import"));
    BtMenuReconciliation->SetCaption(Translate(1099, u"Reconciliation"));
    BtMenuCalculator->SetCaption(Translate(23, u"Calculator"));
    BtExtraFields->SetCaption(Translate(16010, u"Extra fields"));
    BtMenuSettings->SetCaption(Translate(12000, u"Application settings"));
    BtHelpMenu->SetCaption(Translate(12, u"Help"));
    BtHelp->SetCaption(Translate(12, u"Help"));
    BtOpenHelpPage->SetCaption(Translate(1053, u"On-line User guide"));
    BtOpenHomePage->SetCaption(Translate(1034, u"Kelbo Personal Finance Home Page"));
    BtOpenUpdatesPage->SetCaption(Translate(1056, u"Check for updates"));
    BtAbout->SetCaption(Translate(1036, u"About..."));

    for (int page : {pgTransactions, pgScheduler, pgToday, pgCalendar, pgBudget, pgLoans, pgReports, pgEvents})
        Page(page)->Localize();
    UpdateStatusBar();
}

// A path starting with "..\" is taken as relative to the data folder. Paths from the settings file
// may also use "../". For example, "..\Home.kbf" becomes the data folder plus "Home.kbf", while
// "../x.kbf" given on the command line is returned unchanged.
std::u16string TFormMain::ResolveStartPath(const std::u16string& path, bool fromSettings) const
{
    const bool inDataFolder = path.size() >= 3 && path[0] == u'.' && path[1] == u'.' &&
                              (path[2] == u'\\' || (fromSettings && path[2] == u'/'));
    if (inDataFolder)
        return GetDataFolder() + rtl::NormalizeSeparators(path.substr(3));
    return path;
}

// When the channel reports nothing more to do, auto-sync stops. StartTimers turns it on again the
// next time timers restart.
void TFormMain::SyncTick()
{
    if (!sync_->Tick())
        AutoSyncTimer->SetEnabled(false);
}

// Runs on every activation. Only the first does the start-up work: page Init, Localize, the
// first-launch settings or update check, and opening a database. Pages are initialised before
// Localize because Localize calls each page's Localize.
void TFormMain::FormActivate()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    if (settings.GetWindowMaximized(true))
        SetWindowState(TWindowState::wsMaximized);
    if (StartupDone)
        return;
    StartupDone = true;

    for (int page : {pgTransactions, pgScheduler, pgToday, pgCalendar, pgLoans, pgReports, pgEvents, pgBudget})
        Page(page)->Init();
    Localize();
    ShowView(pgNone);

    if (settings.ReadInteger(kMain, u"FirstLaunch", 1) == 1) {
        // The flag is cleared before the settings dialog opens, so the dialog appears on the first
        // launch only. If the dialog returns true, language and view are applied again.
        settings.WriteInteger(kMain, u"FirstLaunch", 0);
        if (parts_.applicationSettings && parts_.applicationSettings(this)) {
            Localize();
            RefreshCurrentView();
        }
    } else {
        const double now = rtl::NowDateTime();
        // Offers the update check once 90 days have passed since the release day, and only if more
        // than 30 whole days have passed since the last check. A last check 31.5 days ago
        // truncates to 31 and triggers it; one 30.9 days ago truncates to 30 and does not.
        if (now > kReleaseDate + 90 && static_cast<int64_t>(now - settings.GetLastUpdatesCheck()) > 30)
            BtOpenUpdatesPageClick();
    }

    const std::vector<std::u16string>& args = parts_.arguments;
    // "--demo" counts only as the first argument.
    if (!args.empty() && args[0] == u"--demo") {
        // The sample database, opened as the first-run chooser's "Open demo database" does.
        OpenDatabase(ProvideDemoDatabase(), true);
    } else if (settings.ReadInteger(kMain, u"OpenBaseWizard", 1) == 1 && args.empty() && parts_.firstRunChooser) {
        std::u16string chosen;
        const int result = parts_.firstRunChooser(this, chosen);
        // An empty choice, or a file that does not exist, falls through to creating a new
        // database.
        if (!chosen.empty() && rtl::FileExists(rtl::ToPath(chosen)))
            OpenDatabase(chosen, result == 2);
        else
            BtNewBaseClick();
    } else {
        // With no arguments the last opened file is reopened; otherwise the first argument is
        // used.
        const std::u16string path =
            args.empty() ? ResolveStartPath(settings.GetLastOpened(u""), true) : ResolveStartPath(args[0], false);
        OpenDatabase(path, false);
    }
    // If nothing could be opened, the open dialog follows.
    if (!GetDatabase().IsOpen())
        BtOpenBaseClick();
}

// closed_ makes the closing work run once, even if the close is queried again, and makes
// QueryEndSession skip it too. Timers stop before the final save so no autosave or sync tick runs
// during it. If the save fails and the user chooses to stay, the timers restart and nothing else
// changes. After that point, pages save their settings, sync stops, the file is remembered and
// closed, and the window state is stored.
void TFormMain::FormCloseQuery(bool& canClose)
{
    if (closed_)
        return;
    if (sync_)
        sync_->BeforeClose();
    StopTimers();
    SetCursorBusy(true);
    const TSaveResult saved = SaveDatabase(true);
    SetCursorBusy(false);
    if (!saved.Ok() && !AskLeaveAfterFailedSave(saved)) {
        // The database stays open and keeps being saved.
        canClose = false;
        StartTimers();
        return;
    }
    closed_ = true;
    // A change of the user's that gave way to another window's version at this save,
    // or one kept to be said while the window was in the background, is said before
    // the window goes.
    SayWriterNoticesBeforeClosing();
    for (int page : {pgTransactions, pgScheduler, pgToday, pgCalendar, pgBudget, pgLoans, pgReports, pgEvents})
        Page(page)->SaveSettings();
    if (sync_)
        sync_->Stop();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // The next start without arguments opens the file of the window closed last:
    // another copy of the program may have opened a file of its own since this one
    // opened its file, and both write one settings file.
    if (GetDatabase().IsOpen())
        settings.SetLastOpened(RememberedPath(GetDatabase().FileName()));
    GetDatabase().Close();
    // The size is stored only for a normal window, so a maximized or minimized size never
    // overwrites the remembered one.
    const TWindowState state = WindowState();
    settings.SetWindowMaximized(state == TWindowState::wsMaximized);
    if (state == TWindowState::wsNormal) {
        settings.SetWindowHeight(Height());
        settings.SetWindowWidth(Width());
    }
}

// Saves even when the session end is not interactive. In that case canEnd is never cleared and no
// notices are shown. When interactive, a failed save that the user declines to leave blocks the
// session end.
void TFormMain::QueryEndSession(bool interactive, bool& canEnd)
{
    if (closed_ || !GetDatabase().IsOpen())
        return;
    SetCursorBusy(true);
    const TSaveResult saved = SaveDatabase(true, interactive);
    SetCursorBusy(false);
    if (!interactive)
        return;
    if (!saved.Ok() && !AskLeaveAfterFailedSave(saved)) {
        canEnd = false;
        return;
    }
    SayWriterNoticesBeforeClosing();
}

// Does nothing while no database is open, so auto-save and auto-sync never run without a file.
void TFormMain::StartTimers()
{
    if (!GetDatabase().IsOpen())
        return;
    AutoSyncTimer->SetEnabled(true);
    AutoSaveTimer->SetEnabled(true);
}

void TFormMain::StopTimers()
{
    AutoSaveTimer->SetEnabled(false);
    AutoSyncTimer->SetEnabled(false);
}

// Switches the screen cursor between the hourglass and the default; callers pair true and false
// around a save.
void TFormMain::SetCursorBusy(bool busy) { Screen->SetCursor(busy ? crHourGlass : crDefault); }
