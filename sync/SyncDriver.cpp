#include "sync/SyncDriver.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/DatabaseFiles.h"
#include "services/Folders.h"
#include "services/Localization.h"
#include "services/Logger.h"
#include "services/SettingsStorage.h"
#include "services/SharedHeaderConstants.h"
#include "storage/DataBase.h"
#include "sync/SyncFiles.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace kelbo {

namespace {

// Compaction: a cycle that finds at least 110 + (r mod 55) change files writes a new
// full copy and keeps the 55 newest.
constexpr size_t kCompactionBase = 110;
constexpr int kCompactionSpread = 55;
constexpr size_t kChangeFilesKept = 55;

// Sends of one Dropbox listing, download or batch delete when the service answers
// with a rate limit or a server error.
constexpr int kDropboxAttempts = 4;

// Sends of one Dropbox upload (rate limits, server errors, lost connections). An upload
// that is still refused then steps aside for the uploads behind it and is sent again
// after a growing delay; a file's refused uploads are logged once they reach this many
// in a row.
constexpr int kDropboxUploadAttempts = 4;
constexpr int kDropboxUploadRoundsLogged = 3;

std::u16string Number(int64_t value) { return rtl::IntToText(value); }

} // namespace

TSyncDriver::TSyncDriver(TDataBase& db, TSyncEnvironment environment, TSyncCallbacks callbacks)
    : db_(db), env_(std::move(environment)), callbacks_(std::move(callbacks))
{
}

TSyncDriver::TSyncDriver() : TSyncDriver(GetDatabase()) {}

TSyncDriver::~TSyncDriver() { Stop(); }

// ---- Plumbing ----

template <class R>
void TSyncDriver::Run(std::shared_ptr<R> request, std::function<void(R&)> handler)
{
    const uint64_t generation = generation_;
    runner_.Start<R>(request, [this, generation, request, handler = std::move(handler)](R&) {
        Deliver(generation, [request, handler] { handler(*request); });
    });
}

void TSyncDriver::Deliver(uint64_t generation, std::function<void()> handler)
{
    if (generation != generation_ || !db_.IsOpen())
        return;
    if (importSteps_ > 0) {
        deferred_.push_back([this, generation, handler = std::move(handler)] { Deliver(generation, handler); });
        return;
    }
    handler();
}

void TSyncDriver::ImportStepOpened() { ++importSteps_; }

void TSyncDriver::ImportStepClosed()
{
    if (importSteps_ > 0)
        --importSteps_;
    while (importSteps_ == 0 && !deferred_.empty()) {
        auto waiting = std::move(deferred_);
        deferred_.clear();
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (importSteps_ > 0) { // a handler opened a step again: keep the rest
                deferred_.insert(deferred_.end(), waiting.begin() + static_cast<std::ptrdiff_t>(i), waiting.end());
                break;
            }
            waiting[i]();
        }
    }
}

Settings::CSettingsStorage& TSyncDriver::SettingsStore() const
{
    return env_.settings ? *env_.settings : GetSettingsStorage();
}

TCredentialStore& TSyncDriver::CredentialStore() const
{
    return env_.credentials ? *env_.credentials : DefaultCredentialStore();
}

TSyncEndpoints TSyncDriver::Endpoints() const
{
    return env_.endpoints ? *env_.endpoints : ReadSyncEndpoints(SettingsStore());
}

std::u16string TSyncDriver::Section() const { return DatabaseIdText(db_.header.databaseId); }

bool TSyncDriver::SyncOn() const { return db_.header.autoSync != 0; }

uint64_t TSyncDriver::NowMs() const { return rtl::Clock().ProcessMs(); }

TStoredCredentials TSyncDriver::Credentials() const { return LoadDatabaseCredentials(db_, CredentialStore()); }

TStoredCredentials TSyncDriver::CloudCredentials() const
{
    return LoadChannelCredentials(db_, CredentialStore(), TSyncChannel::Cloud);
}

TStoredCredentials TSyncDriver::DropboxCredentials() const
{
    return LoadChannelCredentials(db_, CredentialStore(), TSyncChannel::Dropbox);
}

bool TSyncDriver::HasCloudToken() const { return !CloudCredentials().token.empty(); }
bool TSyncDriver::HasDropboxToken() const { return !DropboxCredentials().token.empty(); }

KelboSync::TDatabaseRef TSyncDriver::DatabaseRef(const TStoredCredentials& c) const
{
    return {rtl::ToUtf8(c.account), rtl::ToUtf8(c.token), KelboSync::EscapedDatabaseName(db_.fileName),
            rtl::ToUtf8(Section()), db_.header.databaseId};
}

std::u16string TSyncDriver::SyncFolder() const
{
    const std::u16string cache = env_.cacheFolder.empty() ? GetCacheFolder() : env_.cacheFolder;
    return SyncFolderOf(cache, db_.fileName, env_.portable.value_or(GetInstallMode() != 0));
}

std::u16string TSyncDriver::UploadFolder() const { return UploadFolderOf(SyncFolder()); }

std::u16string TSyncDriver::FullCopyPath() const { return SyncFolder() + rtl::FileNameOf(db_.fileName); }

std::u16string TSyncDriver::DropboxFolderPath() const { return DropboxFolderPathOf(db_.fileName); }

void TSyncDriver::Refresh()
{
    if (callbacks_.refreshView)
        callbacks_.refreshView();
}

void TSyncDriver::StatusChanged()
{
    if (callbacks_.updateStatusBar)
        callbacks_.updateStatusBar();
}

void TSyncDriver::ShowError(const std::u16string& text)
{
    if (callbacks_.showError)
        callbacks_.showError(text);
    else
        LogError(text);
}

void TSyncDriver::StoreLastSyncDate()
{
    SettingsStore().WriteInteger(Section(), kKeyLastSyncDate, static_cast<int32_t>(rtl::NowDateTime() * 10000));
    StatusChanged();
}

double TSyncDriver::LastSyncDate() const
{
    return SettingsStore().ReadInteger(Section(), kKeyLastSyncDate, 0) / 10000.0;
}

int TSyncDriver::MergeQuietly(const std::u16string& path, bool fullCopy)
{
    std::unique_lock lock(db_.DatabaseLock());
    const uint32_t before = db_.UndoStepNumber();
    const int result = fullCopy ? db_.MergeFile(path) : db_.ReadPartialFile(path);
    // Received changes are never offered for undo: drop the steps the merge opened.
    while (db_.UndoStepNumber() > before) {
        const uint32_t step = db_.UndoStepNumber();
        db_.DropUndoStep();
        if (db_.UndoStepNumber() == step)
            break;
    }
    // A merge put off while ids may be held is done again later: no failure.
    if (result != drDone && result != drRenamesPutOff)
        LogError(u"Synchronisation: " + rtl::FileNameOf(path) + u" could not be merged (" + Number(result) + u").");
    return result;
}

int TSyncDriver::ApplySyncFolder()
{
    if (!db_.IsOpen())
        return 0;
    int failed = 0;
    const std::u16string full = FullCopyPath();
    if (rtl::FileExists(rtl::ToPath(full)) && MergeQuietly(full, true) != drDone)
        ++failed;
    std::vector<std::u16string> names;
    ListDatabaseFiles(SyncFolder(), db_.header.databaseId, names);
    for (auto it = names.rbegin(); it != names.rend(); ++it) // oldest first
        if (ChangeNumberOf(*it, db_.header.databaseId) != 0 && MergeQuietly(SyncFolder() + *it, false) != drDone)
            ++failed;
    return failed;
}

// ---- The main window's calls ----

void TSyncDriver::DatabaseOpened()
{
    Stop();
    if (!db_.IsOpen())
        return;
    MigrateLegacyCredentials(db_, CredentialStore());
    ApplySyncFolder();
    // The file as it was read: whatever another copy saved since the open (while
    // its messages or the login were shown) is merged by the next cycle.
    fileStamp_ = db_.OpenedFileStamp();
    cloudFailures_ = 0;
    longPollFailures_ = 0;
    if (SyncOn()) {
        dropboxReportErrors_ = false;
        dropboxForceMain_ = false;
        StartDropboxListFiles();
    }
    StartCloudSync();
    StatusChanged();
    RestartLongPoll();
}

void TSyncDriver::SettingsChanged()
{
    RestartLongPoll();
    StatusChanged();
    StartCloudSync();
}

// The file as this window's save wrote it, not as it is now: another copy that saved
// right after it (it waited for the file's lock) is merged by the next take-in.
void TSyncDriver::FileWritten() { fileStamp_ = db_.SavedFileStamp(); }

void TSyncDriver::BeforeClose() { Tick(); }

void TSyncDriver::Stop()
{
    ++generation_;
    runner_.Stop();
    deferred_.clear();
    cloudSyncRunning_ = false;
    longPollTask_.reset();
    dropboxListing_ = false;
    dropboxRelist_ = false;
    dropboxUserSyncPending_ = false;
    dropboxDownloads_.clear();
    dropboxUploads_.clear();
    dropboxUploadQueue_.clear();
    dropboxUploadRunning_ = false;
    dropboxUploadFailures_.clear();
    uploadRetrySerial_ = 0;
    dropboxCursor_.clear();
    exchangeCursor_.clear();
    exchangeFailures_ = 0;
    nextPollDelayMs_ = 0;
    relistSerial_ = 0;
    cloudPollBudget_ = kLongPollsPerCycle;
    cloudPollDeferred_ = false;
}

bool TSyncDriver::Tick()
{
    if (!db_.IsOpen())
        return false;
    if (importSteps_ > 0)
        return true; // nothing is written or merged while an import step is open
    cloudPollBudget_ = kLongPollsPerCycle;
    if (cloudFailures_ > 0 || cloudPollDeferred_)
        StartCloudSync();
    // The Dropbox channel keeps itself going (long poll, delayed listings, retried
    // uploads): the cycle only writes and sends change files.
    if (!db_.journal.empty())
        WriteChanges();
    MergeFileChangedOnDisk();
    return true;
}

void TSyncDriver::WriteChanges()
{
    const uint64_t id = db_.header.databaseId;
    const std::u16string sync = SyncFolder();
    const std::u16string upload = UploadFolderOf(sync);
    const std::u16string fullCopy = sync + rtl::FileNameOf(db_.fileName);
    if (!rtl::FileExists(rtl::ToPath(fullCopy)) && db_.SaveCopyTo(fullCopy) != drDone)
        LogError(u"Synchronisation: the full copy cannot be written to " + fullCopy);

    std::vector<std::u16string> names;
    ListDatabaseFiles(sync, id, names);
    const size_t threshold = kCompactionBase + static_cast<size_t>(rtl::Rand() % kCompactionSpread);
    if (names.size() >= threshold)
        Compact(names, fullCopy);

    // A change number above every known one, so a clock that stands still or goes
    // back never overwrites an earlier change file.
    uint64_t number = CurrentStamp();
    for (const std::u16string& name : names)
        number = std::max(number, ChangeNumberOf(name, id) + 1);
    const std::u16string name = ChangeFileName(id, number);
    const int written = db_.WritePartialFile(sync + name);
    if (written != drDone) {
        LogError(u"Synchronisation: the change file " + name + u" cannot be written (" + Number(written) +
                 u"); the changes wait for the next cycle.");
        return;
    }
    const bool cloud = HasCloudToken();
    if (!SyncOn() && !cloud)
        return;
    if (!rtl::CopyFileSafe(rtl::ToPath(sync + name), rtl::ToPath(upload + name), false)) {
        LogError(u"Synchronisation: the change file " + name + u" cannot be copied to the upload folder.");
        return;
    }
    if (SyncOn() && cloud)
        StartCloudUpload(false);
    if (HasDropboxToken())
        UploadToDropbox();
}

void TSyncDriver::Compact(const std::vector<std::u16string>& names, const std::u16string& fullCopy)
{
    if (db_.SaveCopyTo(fullCopy) != drDone) {
        LogError(u"Synchronisation: the full copy cannot be written; no change file is removed.");
        return;
    }
    const std::u16string sync = SyncFolder();
    std::vector<std::u16string> remote;
    for (size_t i = kChangeFilesKept; i < names.size(); ++i) {
        rtl::DeleteFileAt(rtl::ToPath(sync + names[i]));
        remote.push_back(DropboxRemotePath(names[i]));
    }
    if (!SyncOn() || !HasDropboxToken())
        return;
    if (!rtl::CopyFileSafe(rtl::ToPath(fullCopy), rtl::ToPath(UploadFolderOf(sync) + kMainFileName), false)) {
        LogError(u"Synchronisation: the full copy cannot be copied to the upload folder.");
        return;
    }
    // The remote change files go only once the full copy that holds them is uploaded.
    pendingRemoteDeletes_.insert(pendingRemoteDeletes_.end(), remote.begin(), remote.end());
}

int64_t TSyncDriver::TakeInSavedFile()
{
    if (!db_.IsOpen() || importSteps_ > 0)
        return 0;
    // The file's version stamp, which every save changes, also one within the step of
    // a file system that keeps times coarsely.
    const int64_t stamp = GetFileStamp(db_.fileName);
    if (stamp == fileStamp_)
        return 0;
    const int64_t before = fileStamp_;
    fileStamp_ = stamp;
    // The stamp was read before the file: a save after it leaves another one.
    const int merged = MergeQuietly(db_.fileName, true);
    // Put off while a change or a window may hold ids: the file is taken in again.
    if (merged == drRenamesPutOff)
        fileStamp_ = before;
    return merged == drDone ? stamp : 0;
}

void TSyncDriver::MergeFileChangedOnDisk()
{
    const int64_t before = fileStamp_;
    TakeInSavedFile();
    if (fileStamp_ != before)
        Refresh();
}

void TSyncDriver::SyncNow()
{
    if (!db_.IsOpen())
        return;
    if (HasCloudToken()) {
        StartSyncRequest(true, false, true);
    } else if (HasDropboxToken()) {
        dropboxReportErrors_ = true;
        dropboxForceMain_ = true;
        // An automatic exchange that runs now (perhaps with credentials replaced since)
        // ends first; then this one runs, and only its failures are shown.
        if (dropboxListing_)
            dropboxUserSyncPending_ = true;
        else
            StartDropboxListFiles();
    } else if (callbacks_.openSettings) {
        callbacks_.openSettings();
    }
}

// ---- Linking ----

bool TSyncDriver::LinkCloud(const std::u16string& account, const std::u16string& token)
{
    return StoreDatabaseCredentials(db_, CredentialStore(), {TSyncChannel::Cloud, account, token, {}});
}

bool TSyncDriver::LinkDropbox(const std::u16string& account, const std::u16string& token,
                              const std::u16string& refreshToken)
{
    return StoreDatabaseCredentials(db_, CredentialStore(), {TSyncChannel::Dropbox, account, token, refreshToken});
}

bool TSyncDriver::Unlink()
{
    db_.header.autoSync = 0;
    StopLongPoll();
    return ClearDatabaseCredentials(db_, CredentialStore());
}

// ---- Cloud channel ----

void TSyncDriver::StartCloudSync()
{
    if (cloudSyncRunning_ || !db_.IsOpen() || !SyncOn() || !HasCloudToken())
        return;
    if (cloudFailures_ > 0 && NowMs() < cloudRetryAtMs_)
        return;
    if (cloudPollBudget_ <= 0) {
        cloudPollDeferred_ = true;
        return;
    }
    --cloudPollBudget_;
    cloudPollDeferred_ = false;
    cloudSyncRunning_ = true;
    StartSyncRequest(false, true, false);
}

void TSyncDriver::StartSyncRequest(bool archive, bool longPoll, bool userStarted)
{
    const TSyncEndpoints endpoints = Endpoints();
    auto r = std::make_shared<KelboSync::TSyncThread>();
    r->Host = TServiceHost::Of(endpoints.cloudSync, endpoints, longPoll);
    r->Database = DatabaseRef(CloudCredentials());
    r->Folder = SyncFolder();
    r->StoredTimestamp = rtl::ToUtf8(SettingsStore().ReadString(Section(), kKeySyncTimestamp, u""));
    r->CloudBackup = db_.header.cloudBackup != 0;
    r->NowMs = rtl::Clock().LocalMs();
    r->Archive = archive;
    r->LongPoll = longPoll;
    r->UserStarted = userStarted;
    Run<KelboSync::TSyncThread>(r, [this](KelboSync::TSyncThread& done) { OnSyncDone(done); });
}

void TSyncDriver::OnSyncDone(KelboSync::TSyncThread& r)
{
    const bool ok = r.Result == 0 && r.Status == 200;
    bool clean = r.Result == 0 && r.Status == 204; // a complete answer whose files all merged
    if (ok) {
        bool merged = true;
        for (const std::u16string& path : r.ReceivedFiles) {
            const bool fullCopy = rtl::FileNameOf(path) == kMainFileName;
            if (MergeQuietly(path, fullCopy) != drDone) {
                merged = false;
                if (!fullCopy)
                    rtl::DeleteFileAt(rtl::ToPath(path)); // asked for again by the next request
            }
        }
        if (!r.ReceivedFiles.empty())
            Refresh();
        // The service's timestamp says which full copy this installation holds: kept
        // only when everything received was merged, so a failed one comes again.
        if (merged && r.NewTimestamp)
            SettingsStore().WriteString(Section(), kKeySyncTimestamp, rtl::FromUtf8(*r.NewTimestamp));
        clean = merged && r.Complete;
        if (clean)
            StoreLastSyncDate();
        if (r.Archive && db_.header.cloudBackup != 0 &&
            db_.SaveCopyTo(UploadFolder() + kMainFileName) != drDone)
            LogError(u"Synchronisation: the full copy for the cloud backup cannot be written.");
        StartCloudUpload(r.UserStarted);
    }
    if (r.LongPoll) {
        cloudSyncRunning_ = false;
        // A failed request, and an answer that could not be taken in (it would come
        // again at once), wait a growing delay before the next long poll.
        if (clean) {
            cloudFailures_ = 0;
        } else {
            ++cloudFailures_;
            cloudRetryAtMs_ = NowMs() + static_cast<uint64_t>(Endpoints().backoff.DelayMs(cloudFailures_));
        }
    }
    if (r.Result == 0 && (r.Status == 200 || r.Status == 204))
        StartCloudSync();
    if (r.UserStarted)
        ReportCloudFailure(r.Result, r.Status, true);
}

void TSyncDriver::ReportCloudFailure(int32_t result, int32_t status, bool acceptNoContent)
{
    if (result != 0)
        ShowError(Translate(9018, u"Error") + u" " + Number(result) + u"\n\n" +
                  Translate(27003, u"Can't establish connection."));
    else if (status != 200 && !(acceptNoContent && status == 204))
        ShowError(KelboSync::SyncErrorText(status));
}

void TSyncDriver::StartCloudUpload(bool userStarted)
{
    const TSyncEndpoints endpoints = Endpoints();
    auto r = std::make_shared<KelboSync::TUploadThread>();
    r->Host = TServiceHost::Of(endpoints.cloudSync, endpoints);
    r->Database = DatabaseRef(CloudCredentials());
    r->Folder = UploadFolder();
    r->UserStarted = userStarted;
    Run<KelboSync::TUploadThread>(r, [this](KelboSync::TUploadThread& done) { OnUploadDone(done); });
}

void TSyncDriver::OnUploadDone(KelboSync::TUploadThread& r)
{
    if (r.NewTimestamp)
        SettingsStore().WriteString(Section(), kKeySyncTimestamp, rtl::FromUtf8(*r.NewTimestamp));
    if (r.UserStarted)
        ReportCloudFailure(r.Result, r.Status, false);
}

// ---- Dropbox channel ----

void TSyncDriver::AssignDropbox(Dropbox::TDropboxAuth& auth) const
{
    auth.Assign(DropboxCredentials(), Endpoints());
}

void TSyncDriver::TakeRenewedToken(const Dropbox::TDropboxAuth& auth)
{
    if (auth.NewToken.empty())
        return;
    TStoredCredentials c = DropboxCredentials();
    if (c.channel != TSyncChannel::Dropbox || c.refreshToken != rtl::FromUtf8(auth.RefreshToken))
        return; // linked anew meanwhile
    c.token = rtl::FromUtf8(auth.NewToken);
    CredentialStore().Set(DatabaseCredentialsKey(db_.header.databaseId), c);
}

namespace {

// A request that only waits; its end handler is a delayed call on the main thread.
struct TWaitRequest {
    int64_t Ms = 0;
    TPauseFn PauseFn;
    void Execute(net::CancelToken& cancel) { Pause(PauseFn, Ms, cancel); }
};

// Upload order: change files by number, then the full copy.
bool UploadsBefore(const std::u16string& a, const std::u16string& b, uint64_t id)
{
    const uint64_t na = ChangeNumberOf(a, id), nb = ChangeNumberOf(b, id);
    if ((na == 0) != (nb == 0))
        return na != 0;
    return na != nb ? na < nb : a < b;
}

} // namespace

Dropbox::TRetryPolicy TSyncDriver::RetryPolicy(int attempts, bool transportFailures) const
{
    Dropbox::TRetryPolicy policy;
    policy.backoff = Endpoints().backoff;
    policy.attempts = attempts;
    policy.transportFailures = transportFailures;
    policy.pause = env_.pause;
    return policy;
}

std::u16string TSyncDriver::DropboxRemotePath(const std::u16string& name) const
{
    return DropboxFilePathOf(DropboxFolderPath(), name);
}

void TSyncDriver::StopLongPoll()
{
    relistSerial_ = 0;
    if (!longPollTask_)
        return;
    longPollTask_->Detach();
    longPollTask_->Cancel();
    longPollTask_.reset();
}

void TSyncDriver::RestartLongPoll()
{
    StopLongPoll();
    longPollFailures_ = 0;
    // A running exchange starts it when it ends, from the state it saw.
    if (!dropboxListing_)
        StartLongPoll();
}

void TSyncDriver::StartLongPoll(int64_t delayMs)
{
    if (longPollTask_ || !db_.IsOpen() || !SyncOn() || !HasDropboxToken())
        return;
    // Without a cursor a wait could only start from the folder's present state and
    // would miss what changed since the last listing: list the folder instead.
    if (dropboxCursor_.empty()) {
        ScheduleRelist(delayMs);
        return;
    }
    relistSerial_ = 0;
    const TSyncEndpoints endpoints = Endpoints();
    auto r = std::make_shared<Dropbox::TLongPollThread>();
    AssignDropbox(*r);
    r->Host = TServiceHost::Of(endpoints.dropboxApi, endpoints);
    r->NotifyHost = TServiceHost::Of(endpoints.dropboxNotify, endpoints, true);
    r->FolderPath = Dropbox::EscapedPath(DropboxFolderPath());
    r->Cursor = dropboxCursor_;
    r->DelayMs = delayMs;
    r->Retry = RetryPolicy(1, false);
    longPollStartedMs_ = NowMs() + static_cast<uint64_t>(std::max<int64_t>(delayMs, 0));
    const uint64_t generation = generation_;
    // The handler knows its own task, so a stopped long poll that still reports is ignored.
    auto self = std::make_shared<std::weak_ptr<net::Task>>();
    std::shared_ptr<net::Task> task =
        runner_.Start<Dropbox::TLongPollThread>(r, [this, generation, r, self](Dropbox::TLongPollThread&) {
            Deliver(generation, [this, r, self] {
                if (longPollTask_ && longPollTask_ == self->lock())
                    OnLongPollDone(*r);
            });
        });
    *self = task;
    longPollTask_ = task;
}

void TSyncDriver::OnLongPollDone(Dropbox::TLongPollThread& r)
{
    longPollTask_.reset();
    TakeRenewedToken(r);
    if (!db_.IsOpen() || !SyncOn())
        return;
    const TBackoff backoff = Endpoints().backoff;
    if (r.Result != 0) {
        ++longPollFailures_;
        if (r.Reset)
            dropboxCursor_.clear(); // the service forgot the cursor: the next listing makes a new one
        StartLongPoll(std::max(backoff.DelayMs(longPollFailures_), r.RetryAfterMs));
        return;
    }
    longPollFailures_ = 0;
    // The next wait comes after the back-off the service asked for, and never sooner
    // than the first back-off step after the start of this one, so a service that
    // answers at once is not asked again and again.
    const int64_t elapsed = static_cast<int64_t>(NowMs() - std::min(NowMs(), longPollStartedMs_));
    nextPollDelayMs_ = std::max<int64_t>(r.BackoffMs, backoff.firstMs - elapsed);
    if (!r.Changes) {
        StartLongPoll(nextPollDelayMs_);
        return;
    }
    if (dropboxListing_) {
        dropboxRelist_ = true; // the running exchange lists again when it ends
        return;
    }
    StartAutomaticListing();
}

void TSyncDriver::ContinueWatching(bool exchangeFailed)
{
    if (longPollTask_ || !db_.IsOpen() || !SyncOn() || !HasDropboxToken())
        return;
    const TBackoff backoff = Endpoints().backoff;
    if (exchangeFailed) {
        // From the last good cursor: the service reports the change that woke the failed
        // exchange again, and the folder is listed anew.
        StartLongPoll(backoff.DelayMs(exchangeFailures_));
    } else if (dropboxCursor_.empty()) {
        // No folder yet (the full copy this exchange sends makes it): look again soon.
        ScheduleRelist(backoff.DelayMs(exchangeFailures_));
    } else {
        StartLongPoll(nextPollDelayMs_);
    }
}

void TSyncDriver::ScheduleRelist(int64_t delayMs)
{
    if (relistSerial_ != 0 || dropboxListing_)
        return;
    RunOnceAfter(relistSerial_, delayMs, [this] {
        if (!longPollTask_ && SyncOn())
            StartAutomaticListing();
    });
}

void TSyncDriver::RunOnceAfter(uint64_t& pending, int64_t delayMs, std::function<void()> then)
{
    const uint64_t serial = ++waitCounter_;
    pending = serial;
    auto wait = std::make_shared<TWaitRequest>();
    wait->Ms = delayMs;
    wait->PauseFn = env_.pause;
    Run<TWaitRequest>(wait, [&pending, serial, then = std::move(then)](TWaitRequest&) {
        if (pending != serial)
            return; // stopped or replaced meanwhile
        pending = 0;
        then();
    });
}

void TSyncDriver::StartAutomaticListing()
{
    dropboxReportErrors_ = false;
    dropboxForceMain_ = false;
    StartDropboxListFiles();
}

void TSyncDriver::StartDropboxListFiles()
{
    if (dropboxListing_ || !HasDropboxToken())
        return;
    relistSerial_ = 0;
    dropboxError_ = 0;
    dropboxErrorText_.clear();
    dropboxListing_ = true;
    exchangeUserStarted_ = dropboxReportErrors_;
    exchangeRequestFailed_ = false;
    exchangeCursor_.clear();
    const TSyncEndpoints endpoints = Endpoints();
    auto r = std::make_shared<Dropbox::TListFilesThread>();
    AssignDropbox(*r);
    r->Host = TServiceHost::Of(endpoints.dropboxApi, endpoints);
    r->FolderPath = Dropbox::EscapedPath(DropboxFolderPath());
    r->Retry = RetryPolicy(kDropboxAttempts, false);
    Run<Dropbox::TListFilesThread>(r, [this](Dropbox::TListFilesThread& done) { OnListFilesDone(done); });
}

void TSyncDriver::OnListFilesDone(Dropbox::TListFilesThread& r)
{
    TakeRenewedToken(r);
    if (r.Result != 0) {
        dropboxError_ = r.Result;
        dropboxErrorText_ = r.ReplyText;
        exchangeRequestFailed_ = true;
    } else {
        exchangeCursor_ = r.LastCursor;
        dropboxFileRev_ = SettingsStore().ReadString(Section(), kKeyDropboxFileRev, u"");
        const std::u16string sync = SyncFolder();
        bool mainSeen = false;
        for (const Dropbox::FileInfo& f : r.Files) {
            if (IsMainName(f.name, true)) {
                mainSeen = true;
                if (dropboxForceMain_ || f.rev != dropboxFileRev_) {
                    dropboxFileRev_ = f.rev;
                    StartDropboxDownload(f.name, true);
                }
            } else if (ChangeNumberOf(f.name, db_.header.databaseId) != 0 &&
                       !rtl::FileExists(rtl::ToPath(sync + f.name))) {
                StartDropboxDownload(f.name, false);
            }
            // Anything else in the folder is no file of this database: left alone.
        }
        if (!mainSeen)
            dropboxForceMain_ = true;
    }
    FinishDropboxSync();
}

void TSyncDriver::StartDropboxDownload(const std::u16string& name, bool fullCopy)
{
    const std::u16string local = SyncFolder() + (fullCopy ? kMainFileName : name);
    if (!dropboxDownloads_.insert(local).second)
        return;
    const TSyncEndpoints endpoints = Endpoints();
    auto r = std::make_shared<Dropbox::TDownloadFileThread>();
    AssignDropbox(*r);
    r->Host = TServiceHost::Of(endpoints.dropboxContent, endpoints);
    r->RemotePath = Dropbox::EscapedPath(DropboxRemotePath(name));
    r->LocalPath = local;
    r->Retry = RetryPolicy(kDropboxAttempts, false);
    Run<Dropbox::TDownloadFileThread>(
        r, [this, fullCopy](Dropbox::TDownloadFileThread& done) { OnDownloadDone(done, fullCopy); });
}

void TSyncDriver::OnDownloadDone(Dropbox::TDownloadFileThread& r, bool fullCopy)
{
    dropboxDownloads_.erase(r.LocalPath);
    TakeRenewedToken(r);
    if (r.Result != 0) {
        dropboxError_ = r.Result;
        dropboxErrorText_ = r.ReplyText;
        exchangeRequestFailed_ = true;
    } else {
        const int merged = MergeQuietly(r.LocalPath, fullCopy);
        // Put off while a window may hold ids: downloaded again by the next exchange.
        if (merged != drDone && merged != drRenamesPutOff) {
            dropboxError_ = merged;
            dropboxErrorText_ = rtl::ToUtf8(GetDatabaseErrorText(merged));
        }
        if (fullCopy && merged == drDone)
            SettingsStore().WriteString(Section(), kKeyDropboxFileRev, dropboxFileRev_);
        // A received full copy is not kept; a change file that could not be merged
        // goes too, so that the next exchange downloads it again.
        if (fullCopy || merged != drDone)
            rtl::DeleteFileAt(rtl::ToPath(r.LocalPath));
    }
    FinishDropboxSync();
}

void TSyncDriver::FinishDropboxSync()
{
    if (!dropboxDownloads_.empty())
        return;
    dropboxListing_ = false;
    Refresh();
    const bool failed = dropboxError_ != 0;
    // Everything up to this listing's cursor was fetched: the next wait starts there.
    // A request that failed leaves the last good cursor, so that what it missed is
    // listed again; a file that arrived but could not be merged does not (it is
    // fetched again with the next change, as a file that will never merge would
    // otherwise be fetched again and again).
    if (!exchangeRequestFailed_) {
        dropboxCursor_ = exchangeCursor_;
        exchangeFailures_ = dropboxCursor_.empty() ? exchangeFailures_ + 1 : 0;
    } else {
        ++exchangeFailures_;
    }
    if (!failed) {
        StoreLastSyncDate();
        if (dropboxForceMain_) {
            if (db_.SaveCopyTo(UploadFolder() + kMainFileName) == drDone)
                UploadToDropbox();
            else
                LogError(u"Synchronisation: the full copy for Dropbox cannot be written.");
        }
    } else if (exchangeUserStarted_) {
        const std::u16string detail = dropboxErrorText_.empty() ? Translate(27003, u"Can't establish connection.")
                                                                : rtl::FromUtf8(dropboxErrorText_);
        ShowError(Translate(1116, u"Synchronization failed") + u" (" + Number(dropboxError_) + u")\n\n" + detail);
    }
    exchangeCursor_.clear();
    if (dropboxUserSyncPending_) {
        dropboxUserSyncPending_ = false;
        dropboxRelist_ = false; // the user's listing sees the change that asked for one
        dropboxReportErrors_ = true;
        dropboxForceMain_ = true;
        StartDropboxListFiles();
        return;
    }
    if (dropboxRelist_) {
        dropboxRelist_ = false;
        StartAutomaticListing();
        return;
    }
    ContinueWatching(exchangeRequestFailed_);
}

void TSyncDriver::UploadToDropbox()
{
    if (!HasDropboxToken())
        return;
    const uint64_t id = db_.header.databaseId;
    const std::u16string upload = UploadFolder();
    std::vector<std::u16string> names;
    for (const rtl::TDirEntry& e : rtl::ListDirectory(rtl::ToPath(upload)))
        if (e.isRegular && !e.isHidden && IsSyncFileName(e.name, id, false))
            names.push_back(e.name);
    std::sort(names.begin(), names.end(),
              [id](const std::u16string& a, const std::u16string& b) { return UploadsBefore(a, b, id); });
    for (const std::u16string& name : names)
        if (dropboxUploads_.insert(upload + name).second) // not already waiting or on its way
            dropboxUploadQueue_.push_back(upload + name);
    StartNextDropboxUpload();
}

void TSyncDriver::StartNextDropboxUpload()
{
    // One upload at a time: writes to one Dropbox that overlap are refused
    // (too_many_write_operations), so they are sent in turn.
    while (!dropboxUploadRunning_ && !dropboxUploadQueue_.empty()) {
        const std::u16string local = dropboxUploadQueue_.front();
        dropboxUploadQueue_.pop_front();
        const auto path = rtl::ToPath(local);
        if (!rtl::FileExists(path) || !HasDropboxToken()) {
            dropboxUploads_.erase(local); // sent meanwhile by the other channel
            dropboxUploadFailures_.erase(local);
            continue;
        }
        const TSyncEndpoints endpoints = Endpoints();
        const std::u16string name = rtl::FileNameOf(local);
        auto r = std::make_shared<Dropbox::TUploadFileThread>();
        AssignDropbox(*r);
        r->Host = TServiceHost::Of(endpoints.dropboxContent, endpoints);
        r->LocalPath = local;
        r->RemotePath = Dropbox::EscapedPath(DropboxRemotePath(name));
        r->MaxRequestBytes = endpoints.dropboxUploadLimitBytes;
        r->PieceBytes = std::min<uint64_t>(Dropbox::kSessionPieceBytes, endpoints.dropboxUploadLimitBytes);
        // Sent again a few times while the service answers that it may take it later;
        // a file still refused then waits for a later round (OnDropboxUploadDone), so
        // that it does not hold up the uploads behind it.
        r->Retry = RetryPolicy(kDropboxUploadAttempts, true);
        const int64_t stamp = rtl::FileModificationTimeNs(path).value_or(0);
        std::vector<std::u16string> deletes;
        if (IsMainName(name, false))
            deletes.swap(pendingRemoteDeletes_);
        dropboxUploadRunning_ = true;
        Run<Dropbox::TUploadFileThread>(r, [this, stamp, deletes](Dropbox::TUploadFileThread& done) {
            OnDropboxUploadDone(done, stamp, deletes);
        });
    }
}

void TSyncDriver::OnDropboxUploadDone(Dropbox::TUploadFileThread& r, int64_t stamp,
                                      std::vector<std::u16string> remoteDeletes)
{
    dropboxUploadRunning_ = false;
    dropboxUploads_.erase(r.LocalPath);
    TakeRenewedToken(r);
    if (r.Result != 0) {
        // The file stays for the next upload, and so do the remote deletions that wait
        // for it. The uploads behind it go first; it is sent again after a delay that
        // grows with its refusals in a row, or sooner with the uploads of a later cycle.
        pendingRemoteDeletes_.insert(pendingRemoteDeletes_.end(), remoteDeletes.begin(), remoteDeletes.end());
        const int failures = ++dropboxUploadFailures_[r.LocalPath];
        if (failures == kDropboxUploadRoundsLogged)
            LogError(u"Synchronisation: " + rtl::FileNameOf(r.LocalPath) + u" could not be uploaded to Dropbox (" +
                     Number(r.Result) + u"); it is kept and sent again later.");
        ScheduleDropboxUploadRetry(Endpoints().backoff.DelayMs(failures));
        StartNextDropboxUpload();
        return;
    }
    dropboxUploadFailures_.erase(r.LocalPath);
    const auto path = rtl::ToPath(r.LocalPath);
    if (rtl::FileModificationTimeNs(path).value_or(-1) == stamp) {
        rtl::DeleteFileAt(path);
    } else if (rtl::FileExists(path) && dropboxUploads_.insert(r.LocalPath).second) {
        dropboxUploadQueue_.push_back(r.LocalPath); // written anew since the upload began
    }
    if (IsMainName(rtl::FileNameOf(r.LocalPath), true)) {
        dropboxFileRev_ = Dropbox::JsonGetString(r.ReplyText, "$|rev");
        if (!dropboxFileRev_.empty())
            SettingsStore().WriteString(Section(), kKeyDropboxFileRev, dropboxFileRev_);
        if (!remoteDeletes.empty())
            DeleteRemoteFiles(std::move(remoteDeletes));
        // The first full copy makes the folder: from now on it can be watched.
        if (dropboxCursor_.empty() && relistSerial_ != 0 && !dropboxListing_) {
            relistSerial_ = 0;
            if (SyncOn())
                StartAutomaticListing();
        }
    }
    StartNextDropboxUpload();
}

void TSyncDriver::ScheduleDropboxUploadRetry(int64_t delayMs)
{
    // One wait at a time: when it ends, every file left in the upload folder is queued.
    if (uploadRetrySerial_ != 0)
        return;
    RunOnceAfter(uploadRetrySerial_, delayMs, [this] { UploadToDropbox(); });
}

void TSyncDriver::DeleteRemoteFiles(std::vector<std::u16string> paths)
{
    const TSyncEndpoints endpoints = Endpoints();
    auto r = std::make_shared<Dropbox::TDeleteFilesThread>();
    AssignDropbox(*r);
    r->Host = TServiceHost::Of(endpoints.dropboxApi, endpoints);
    r->Paths = std::move(paths);
    r->Retry = RetryPolicy(kDropboxAttempts, false);
    Run<Dropbox::TDeleteFilesThread>(r, [this](Dropbox::TDeleteFilesThread& done) {
        TakeRenewedToken(done);
        if (done.NotDeleted.empty())
            return;
        // Only what the service confirmed is gone; the rest goes with the next full copy.
        pendingRemoteDeletes_.insert(pendingRemoteDeletes_.end(), done.NotDeleted.begin(), done.NotDeleted.end());
        LogError(u"Synchronisation: " + Number(static_cast<int64_t>(done.NotDeleted.size())) +
                 u" old change files could not be removed from Dropbox (" + Number(done.Result) + u").");
    });
}

} // namespace kelbo
