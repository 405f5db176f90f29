// Opening, recovering, saving and merging database files in the main window.
#include "shell/MainForm.h"
#include "sync/SyncFiles.h"

#include "exchange/formats/ImportFileKind.h"
#include "model/Transactions.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/DatabaseFiles.h"
#include "services/Folders.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/DialogParts.h"
#include "shell/LoginForms.h"
#include "storage/DataBase.h"
#include "storage/Streams.h"

#include <algorithm>

using namespace vcl;

namespace {

// A name beside the file that nothing uses yet: "<path>.broken", "<path>.2.broken", ...
std::u16string UnusedBrokenName(const std::u16string& path)
{
    std::u16string name = path + u".broken";
    for (int n = 2; rtl::FileExists(rtl::ToPath(name)) && n < 10000; ++n)
        name = path + u"." + rtl::IntToText(n) + u".broken";
    return name;
}

// The import dialog's filters: 1 database, 2 QIF, 3 OFX, 4 CSV, 5 text, 6 all files.
constexpr int kDatabaseFilter = 1;
constexpr int kQifFilter = 2;
constexpr int kOfxFilter = 3;
constexpr int kCsvFilter = 4;
constexpr int kTextFilter = 5;

// The filter whose import the file's content calls for: a database file is merged,
// and an OFX or a QIF file opens its own dialog, whatever filter it was picked
// under; delimited text picked as a database, OFX or QIF opens the CSV dialog, and
// other text picked as a database or QIF (a bank's table after a few lines of its
// own, which no delimiter splits evenly, holds no QIF record either) the text
// import. Where the content tells nothing for certain (other text picked as OFX,
// CSV or text, a file that cannot be read) the import of the filter runs, which
// reads what it can or says why it cannot. 0, after saying so, for bytes that are
// no text picked as anything but a database (whose merge says that the file is
// none).
int ImportFilterForContent(int index, const std::u16string& path)
{
    using ExportUtils::TImportFileKind;
    switch (ExportUtils::DetectImportFileKind(path)) {
    case TImportFileKind::Database: return kDatabaseFilter;
    case TImportFileKind::Ofx: return kOfxFilter;
    case TImportFileKind::Qif: return kQifFilter;
    case TImportFileKind::Delimited:
        return index == kDatabaseFilter || index == kQifFilter || index == kOfxFilter ? kCsvFilter : index;
    case TImportFileKind::Text: return index == kDatabaseFilter || index == kQifFilter ? kTextFilter : index;
    case TImportFileKind::Unreadable: return index;
    case TImportFileKind::Binary: break;
    }
    if (index == kDatabaseFilter)
        return index;
    MessageDlg(Translate(19050, u"The file holds no text: it is not an OFX, QIF, CSV or text file, and nothing "
                                u"was imported.") +
                   u"\n" + path,
               TMsgDlgType::mtError, mbOK);
    return 0;
}

} // namespace

std::u16string SyncFolderOfDatabase(const std::u16string& path)
{
    return kelbo::SyncFolderOf(GetCacheFolder(), path, GetInstallMode() != 0);
}

int MergeSyncFolder(TDataBase& db, const std::u16string& syncFolder)
{
    int merged = 0;
    const std::u16string fullCopy = syncFolder + rtl::FileNameOf(db.FileName());
    if (rtl::FileExists(rtl::ToPath(fullCopy)) && db.MergeFile(fullCopy) == drDone)
        ++merged;
    std::vector<std::u16string> names;
    ListDatabaseFiles(syncFolder, db.header.databaseId, names);
    for (const std::u16string& name : names)
        if (db.ReadPartialFile(syncFolder + name) == drDone)
            ++merged;
    return merged;
}

int TrimDemoTransactions(TDataBase& db)
{
    constexpr size_t kKept = 149;
    const kelbo::ADate today = kelbo::ADate::Today();
    const kelbo::ADate first = db.GetFirstTransactionDate();
    kelbo::TCoreDB::TEntryList entries;
    db.GetEntries(kelbo::kTransactionCode, kelbo::kPartTransactions, entries);
    std::vector<const kelbo::TTransaction*> rows;
    for (const kelbo::TBaseEntry* e : entries) {
        const auto* t = static_cast<const kelbo::TTransaction*>(e);
        if (t->date >= first && t->date <= today)
            rows.push_back(t);
    }
    // The register's order: by day, time of day, then entry.
    std::sort(rows.begin(), rows.end(), [](const kelbo::TTransaction* a, const kelbo::TTransaction* b) {
        if (a->date != b->date)
            return a->date < b->date;
        if (a->timeOfDay != b->timeOfDay)
            return a->timeOfDay < b->timeOfDay;
        return a->Id() < b->Id();
    });
    std::vector<uint64_t> removed;
    for (size_t i = kKept; i < rows.size(); ++i)
        removed.push_back(rows[i]->Id());
    db.BeginUndoStep(kelbo::ukDelete);
    for (uint64_t id : removed)
        db.RemoveEntry(kelbo::kPartTransactions, id);
    db.DropUndoStep();
    db.journal.clear();
    return static_cast<int>(removed.size());
}

std::u16string ProvideDemoDatabase()
{
    bool created = false;
    const std::u16string path = CreateDemoDatabase(&created);
    if (!created)
        return path; // a copy the user may have worked in: left as it is
    TDataBase demo;
    if (demo.Open(path) == drDone && demo.Login(0) &&
        (demo.header.databaseId == kDemoDatabaseIds[0] || demo.header.databaseId == kDemoDatabaseIds[1])) {
        TrimDemoTransactions(demo);
        demo.Save(); // a failed save leaves the whole sample, which is no loss
    }
    return path;
}

// ---- Saving --------------------------------------------------------------------------

TSaveResult TFormMain::SaveDatabase(bool mergeFirst, bool askDamaged)
{
    TDataBase& db = GetDatabase();
    if (!db.IsOpen())
        return {};
    TSaveResult result{drDone, db.FileName()};
    if (db.IsDamaged()) {
        if (!askDamaged ||
            MessageDlg(Translate(9126, u"The database was opened from a damaged file. Replace that file with what "
                                       u"could be read?") +
                           u"\n" + result.path,
                       TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            return {drDamaged, result.path};
        db.AcceptDamage();
    }
    result.code = db.SaveMerging(DatabaseFileStamp, mergeFirst, &result.merged);
    if (result.Ok() && sync_)
        sync_->FileWritten();
    return result;
}

std::u16string TFormMain::SaveErrorText(const TSaveResult& result) const
{
    std::u16string reason;
    switch (result.code) {
    case drOtherDatabase:
        reason = Translate(9102, u"The file now holds another database; it was not overwritten.");
        break;
    case drCannotOpen: reason = Translate(9101, u"The database file could not be written."); break;
    case drDamaged: reason = Translate(9127, u"The file is damaged; it was not overwritten."); break;
    case drIdsExhausted:
    case drRenamesPutOff: reason = GetDatabaseErrorText(result.code); break;
    case drTooLarge:
        reason = Translate(9128, u"The file on disk, or the database to be written to it, holds more data than a "
                                 u"database file can; it was not overwritten.");
        break;
    default:
        reason = Translate(9103, u"The file on disk is not a database this program can read; it was not "
                                 u"overwritten.");
        break;
    }
    return reason + u"\n" + result.path;
}

void TFormMain::ShowSaveError(const TSaveResult& result)
{
    MessageDlg(Translate(9104, u"Failed to save file.") + u"\n" + SaveErrorText(result), TMsgDlgType::mtError, mbOK);
}

bool TFormMain::AskLeaveAfterFailedSave(const TSaveResult& result)
{
    return MessageDlg(textFailedToSave_ + u"\n\n" + SaveErrorText(result), TMsgDlgType::mtConfirmation, mbYesNo) ==
           mrYes;
}

void TFormMain::BtSaveClick()
{
    if (saving_)
        return;
    saving_ = true;
    SetCursorBusy(true);
    const std::u16string caption = Caption();
    SetCaption(caption + u" - " + textSaving_);
    Application->ProcessMessages();
    const TSaveResult result = SaveDatabase(true);
    SetCursorBusy(false);
    SetCaption(caption);
    saving_ = false;
    RefreshCurrentView();
    if (!result.Ok())
        ShowSaveError(result);
}

void TFormMain::AutoSaveTimerTimer()
{
    // A database opened from a damaged file waits for the user's word on it.
    if (!GetDatabase().IsOpen() || GetDatabase().IsDamaged() || saving_)
        return;
    if (importSteps_ > 0) {
        autoSaveWaiting_ = true; // runs when the import step is closed
        return;
    }
    saving_ = true;
    SetCursorBusy(true);
    Application->ProcessMessages();
    const TSaveResult result = SaveDatabase(true);
    SetCursorBusy(false);
    saving_ = false;
    // What another writer saved and the merge took in (its changes, its removals) is
    // shown at once, as the Save command shows it; the page is left alone otherwise.
    if (result.merged)
        RefreshCurrentView();
    if (result.Ok()) {
        autoSaveFailureShown_ = false;
    } else if (result.code == drRenamesPutOff) {
        // A window open over this one may hold ids the merge would have changed: the
        // save runs again once it is closed.
        autoSavePutOff_ = true;
    } else if (!autoSaveFailureShown_) {
        // Said once; the timer keeps trying, and closing asks before anything is lost.
        autoSaveFailureShown_ = true;
        ShowSaveError(result);
    }
}

void TFormMain::BtSaveAsClick()
{
    TDataBase& db = GetDatabase();
    if (!db.IsOpen())
        return;
    if (SaveDialog1->FileName.empty())
        SaveDialog1->FileName = db.FileName();
    if (!SaveDialog1->Execute())
        return;
    const std::u16string name = WithDatabaseExtension(SaveDialog1->FileName);
    const bool extensionAdded = name != SaveDialog1->FileName;
    // The open file itself (the name the dialog proposes, or another that reaches
    // it) is saved as the Save command saves it: what other writers saved there is
    // merged first, and the window and synchronisation know the file as written.
    if (rtl::SameFile(name, db.FileName())) {
        BtSaveClick();
        return;
    }
    // The dialog asked about the name it was given; the one with the extension is
    // asked about here, and No writes nothing.
    if (extensionAdded && !MayReplaceFile(name))
        return;
    const int code = db.SaveCopyTo(name);
    if (code != drDone)
        ShowSaveError({code, name});
}

// ---- Opening -------------------------------------------------------------------------

std::u16string TFormMain::RememberedPath(const std::u16string& path) const
{
    const std::u16string data = GetDataFolder();
    if (!data.empty() && path.compare(0, data.size(), data) == 0)
        return u"..\\" + path.substr(data.size());
    return path;
}

int TFormMain::RecoverFromSyncCopy(const std::u16string& path, const std::u16string& syncFolder)
{
    const std::u16string copy = syncFolder + rtl::FileNameOf(path);
    if (path.empty() || !rtl::FileExists(rtl::ToPath(copy)))
        return drNotDatabase; // no copy to fall back on: the file's own error stands
    TDataBase& db = GetDatabase();
    const int result = db.Open(copy);
    if (result != drDone && result != drUpgraded && result != drDamaged) {
        db.fileName = path;
        return result;
    }
    // The data read from the copy is saved into the file that was asked for; the
    // unreadable file is kept aside, never overwritten.
    const std::u16string broken = UnusedBrokenName(path);
    const bool moved = rtl::RenameFile(rtl::ToPath(path), rtl::ToPath(broken));
    db.fileName = path;
    std::u16string note = Translate(9105, u"The file could not be read; it was opened from its synchronisation "
                                          u"copy.") +
                          u"\n" + path + u"\n\n";
    if (moved)
        note += Translate(9106, u"The damaged file was kept as:") + u"\n" + broken;
    else
        note += Translate(9107, u"The damaged file could not be moved aside; it will not be overwritten.");
    MessageDlg(note, TMsgDlgType::mtWarning, mbOK);
    return result;
}

void TFormMain::ReportDamagedFile(const std::u16string& path, bool recovered)
{
    TDataBase& db = GetDatabase();
    // Where the damage is not accounted for record by record (the data ends inside
    // a record, damaged spots meet), the count is only the least that is missing.
    const bool atLeast = db.LastLoadReport().moreMayBeLost;
    std::u16string note = rtl::FillMarks(atLeast ? Translate(9129, u"The file is damaged: at least %1 of its records "
                                                                u"could not be read and are missing from what was "
                                                                u"opened.")
                                              : Translate(9122, u"The file is damaged: %1 of its records could not "
                                                                u"be read and are missing from what was opened."),
                                         {rtl::UIntToText(db.DamagedRecords())});
    if (db.LastLoadReport().endedEarly)
        note += u"\n" + Translate(9123, u"The data ends early; whatever followed the damage is missing too.");
    note += u"\n" + path + u"\n\n";
    if (!recovered) {
        // The file itself stays in place, untouched, until the user agrees.
        const std::u16string broken = UnusedBrokenName(path);
        if (rtl::CopyFileSafe(rtl::ToPath(path), rtl::ToPath(broken), true))
            note += Translate(9106, u"The damaged file was kept as:") + u"\n" + broken + u"\n\n";
        else
            note += Translate(9124, u"No copy of the damaged file could be made.") + u"\n\n";
    }
    note += Translate(9125, u"Replace the file with what could be read when the database is next saved? With No, "
                            u"nothing is saved over the file until you agree.");
    if (MessageDlg(note, TMsgDlgType::mtWarning, mbYesNo) == mrYes)
        db.AcceptDamage();
}

void TFormMain::OpenDatabase(const std::u16string& given, bool demo)
{
    // One name for one file: "Data/home.kbf" and its full path are not two files.
    const std::u16string path = rtl::AbsolutePath(given);
    StopTimers();
    TDataBase& db = GetDatabase();
    if (db.IsOpen()) {
        SetCursorBusy(true);
        const TSaveResult saved = SaveDatabase(true);
        SetCursorBusy(false);
        if (!saved.Ok() && !AskLeaveAfterFailedSave(saved)) {
            StartTimers(); // the old database stays open and keeps being saved
            return;
        }
        // Said of the database it is about, before another takes its place.
        SayWriterNoticesBeforeClosing();
    }
    if (sync_)
        sync_->Stop();

    const std::u16string syncFolder = SyncFolderOfDatabase(path);
    int result = db.Open(path);
    bool recovered = false;
    if (result == drNotDatabase) {
        result = RecoverFromSyncCopy(path, syncFolder);
        recovered = true;
    }
    if (result == drUpgraded) {
        MessageDlg(textUpgraded_ + u"\n" + db.FileName() + u".backup", TMsgDlgType::mtInformation, mbOK);
        result = drDone;
    }
    if (result == drDamaged) {
        ReportDamagedFile(path, recovered);
        result = drDone;
    }
    if (result != drDone && !path.empty())
        MessageDlg(GetDatabaseErrorText(result) + u"\n" + path, TMsgDlgType::mtError, mbOK);
    if (result == drDone) {
        // The version stamp of the bytes that were read, not of the file now at the
        // path: a save by another copy while the file was read or a message above was
        // shown is merged by the next save instead of overwritten. After a recovery no
        // file on disk is this window's own: whatever lies at the path is checked
        // before the first save replaces it.
        DatabaseFileStamp = recovered ? 0 : db.OpenedFileStamp();
        Settings::CSettingsStorage& settings = GetSettingsStorage();
        settings.AddRecentFile(path);
        RebuildReopenMenu();
        settings.SetLastOpened(RememberedPath(path));
        if (demo && !db.HasPassword(0)) {
            db.Login(0);
        } else {
            TObjectPtr<TFormLogin> login(new TFormLogin(this));
            if (!login->Execute())
                db.Close();
        }
    }
    if (db.IsOpen())
        AfterOpen(path, demo, syncFolder);
    else
        ShowView(pgNone);
    UpdateStatusBar();
    EnableCommands(db.IsOpen());
}

void TFormMain::AfterOpen(const std::u16string& path, bool demo, const std::u16string& syncFolder)
{
    TDataBase& db = GetDatabase();
    if (demo) {
        const rtl::CivilDate today = rtl::CivilFromDays(rtl::TodayDays());
        db.PeriodFrom = kelbo::ADate(static_cast<int32_t>(rtl::DaysFromCivil(today.year, today.month, 1)));
        db.PeriodTo = kelbo::ADate(
            static_cast<int32_t>(rtl::DaysFromCivil(today.year, today.month, rtl::DaysInMonth(today.year, today.month))));
        // The sample was trimmed when its copy was made (ProvideDemoDatabase).
    }
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    if (settings.ReadInteger(u"Settings", u"SummaryStartPage", 0) == 0)
        ShowView(Clamp(settings.ReadInteger(section_, u"ActivePanel", 0), 0, kPageCount - 1));
    else
        ShowView(pgToday);
    if (sync_)
        sync_->DatabaseOpened();
    else
        MergeSyncFolder(db, syncFolder);
    StartTimers();
    // After a recovery the file is written by the first save; until then there is
    // nothing on disk to copy.
    if (rtl::FileExists(rtl::ToPath(path))) {
        const TBackupResult backup = BackupDatabaseIfDue(path);
        if (backup.status == TBackupResult::Failed && !backup.message.empty())
            MessageDlg(backup.message, TMsgDlgType::mtWarning, mbOK);
    }
    const std::u16string section = rtl::UIntToText(db.header.databaseId);
    if (parts_.downloadExchangeRates && (demo || settings.ReadInteger(section, u"AutomaticExRateUpdate", 1) == 1))
        parts_.downloadExchangeRates(*this);
}

void TFormMain::RebuildReopenMenu()
{
    BtReopenMenu->Clear();
    const std::vector<std::u16string> files = GetSettingsStorage().GetRecentFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        auto* item = new TMenuItem(this);
        item->SetName(u"OpenLast_" + rtl::UIntToText(i));
        item->SetCaption(files[i]);
        item->SetHint(files[i]);
        item->SetImageIndex(31);
        item->OnClick = [this](TObject* sender) { ReopenClick(sender); };
        BtReopenMenu->Add(item);
    }
    auto* last = new TMenuItem(this);
    if (files.empty()) {
        last->SetName(u"OpenNone");
        last->SetCaption(u"<none>");
        last->SetEnabled(false);
    } else {
        last->SetName(u"ClearLastOpened");
        last->SetCaption(Translate(17, u"Clear"));
        last->SetImageIndex(30);
        last->OnClick = [this](TObject*) { ClearLastOpenedClick(); };
    }
    BtReopenMenu->Add(last);
}

void TFormMain::ReopenClick(TObject* sender)
{
    if (auto* item = dynamic_cast<TMenuItem*>(sender))
        OpenDatabase(std::u16string(item->Hint()), false);
}

void TFormMain::ClearLastOpenedClick()
{
    GetSettingsStorage().ClearRecentFiles();
    RebuildReopenMenu();
}

void TFormMain::BtOpenBaseClick()
{
    if (OpenDialog1->Execute())
        OpenDatabase(OpenDialog1->FileName, false);
}

void TFormMain::BtNewBaseClick()
{
    // Saved as every save of the window: what other writers saved is merged first.
    const TSaveResult saved = SaveDatabase(true);
    if (saved.merged)
        RefreshCurrentView();
    if (!saved.Ok() && !AskLeaveAfterFailedSave(saved))
        return;
    std::u16string path;
    if (parts_.newDatabaseWizard && parts_.newDatabaseWizard(this, path))
        OpenDatabase(path, false);
}

void TFormMain::BtDownloadFromCloudClick()
{
    std::u16string path;
    if (parts_.downloadFromCloud && parts_.downloadFromCloud(this, path))
        OpenDatabase(path, false);
}

// ---- Import and export ---------------------------------------------------------------

void TFormMain::ImportStepOpened()
{
    ++importSteps_;
    if (sync_)
        sync_->ImportStepOpened();
}

void TFormMain::ImportStepClosed()
{
    if (importSteps_ == 0)
        return;
    --importSteps_;
    if (sync_)
        sync_->ImportStepClosed();
    if (importSteps_ == 0) {
        for (std::function<void()>& change : waitingForImport_)
            rtl::QueueMainCall(CallToken(), std::move(change));
        waitingForImport_.clear();
    }
    if (importSteps_ == 0 && autoSaveWaiting_) {
        autoSaveWaiting_ = false;
        rtl::QueueMainCall(CallToken(), [this] { AutoSaveTimerTimer(); });
    }
}

void TFormMain::RunOutsideImportSteps(std::function<void()> change)
{
    if (importSteps_ > 0)
        waitingForImport_.push_back(std::move(change));
    else
        change();
}

TImportStepHold::TImportStepHold(vcl::TComponent* owner)
{
    for (vcl::TComponent* c = owner; c && !window_; c = c->Owner())
        window_ = dynamic_cast<TFormMain*>(c);
    if (!window_)
        window_ = dynamic_cast<TFormMain*>(Application->MainForm());
    if (window_)
        window_->ImportStepOpened();
}

TImportStepHold::~TImportStepHold()
{
    if (window_)
        window_->ImportStepClosed();
}

void TFormMain::BtExportClick()
{
    if (!GetDatabase().IsOpen() || !ExportFileDialog->Execute())
        return;
    const int index = ExportFileDialog->FilterIndex;
    const std::u16string extension = index == 1 ? u".qif" : index == 2 ? u".csv" : u".txt";
    std::u16string name = ExportFileDialog->FileName;
    if (name.size() < 4 || rtl::ToUpper(name.substr(name.size() - 4)) != rtl::ToUpper(extension)) {
        name += extension;
        // The dialog asked about the name it was given; the one with the extension
        // is asked about here, and No writes nothing.
        if (!MayReplaceFile(name))
            return;
    }
    ExportFileDialog->FileName = name;
    if (parts_.exportFile)
        parts_.exportFile(this, index == 1 || index == 2 ? index : 3, name, ExportFileDialog->EncodingIndex);
}

void TFormMain::BtImportClick()
{
    if (!GetDatabase().IsOpen() || !ImportFileDialog->Execute())
        return;
    const std::u16string path = ImportFileDialog->FileName;
    const int filter = ImportFilterForContent(ImportFileDialog->FilterIndex, path);
    if (filter == kDatabaseFilter)
        MergeDatabaseFile(path);
    else if (filter != 0 && parts_.importFile)
        parts_.importFile(this, filter, path);
    RefreshCurrentView();
}

void TFormMain::MergeDatabaseFile(const std::u16string& path)
{
    TDataBase& db = GetDatabase();
    int result = drDone;
    bool merged = false;
    TEntryImportCounts counts;
    if (db.CurrentUser() != 0) {
        result = drNotAdministrator;
    } else {
        TDataBase other;
        result = other.Open(path);
        if (result == drDone || result == drUpgraded) {
            result = drDone;
            TObjectPtr<TFormPasswordCheck> check(new TFormPasswordCheck(this));
            if (check->Execute(other, 0)) {
                result = db.MergeRecordsFrom(path, &counts); // one undoable import step
                merged = result == drDone;
            }
        }
    }
    if (result == drNotAdministrator)
        MessageDlg(Translate(9100, u"Only the administrator can merge another database file.") + u"\n" + path,
                   TMsgDlgType::mtError, mbOK);
    else if (result != drDone)
        MessageDlg(GetDatabaseErrorText(result) + u"\n" + path, TMsgDlgType::mtError, mbOK);
    else if (merged)
        MessageDlg(rtl::FillMarks(Translate(9109, u"Entries added: %1; updated: %2; removed: %3."),
                                  {rtl::UIntToText(counts.added), rtl::UIntToText(counts.updated),
                                   rtl::UIntToText(counts.removed)}) +
                       u"\n" + path,
                   TMsgDlgType::mtInformation, mbOK);
}
