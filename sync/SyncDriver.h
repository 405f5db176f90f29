#pragma once
// The synchronisation driver: keeps the open database in step with other
// installations of the same database through the maker's cloud service or a Dropbox
// app folder. The main window owns one and calls it:
//
//   DatabaseOpened()   after a database was opened (merges the sync folder's full copy
//                      and change files, starts the cloud long poll, the Dropbox long
//                      poll and a first Dropbox exchange)
//   Tick()             every 5 seconds while the window is active (the cycle: pending
//                      changes become a change file that is uploaded; a database file
//                      changed on disk by another writer is merged). False: keep the
//                      timer off (no database open).
//   SyncNow()          the "Sync now" command
//   SettingsChanged()  after the application settings dialog closed
//   FileWritten()      after the window saved the database file
//   BeforeClose()      one last cycle before the last save
//   TakeInSavedFile()  before a change of the user's: the file, when another writer
//                      saved it, is merged (no page refresh of its own)
//   Stop()             before the database is closed or the window destroyed: every
//                      request is cancelled and no end handler runs afterwards
//
// All of it runs on the main thread. Requests run on worker threads with copies of
// what they need; their end handlers come back through the main call queue and are
// the only place where received files are merged and settings written. Received
// changes are merged without an undo step, so they cannot be undone. While an import
// preview holds its undo step open (ImportStepOpened .. ImportStepClosed) nothing is
// merged: the cycle waits and the end handlers are kept until the step is closed.
//
// A cloud long poll that fails (or whose answer could not be merged) is started
// again by the cycle after a growing delay (TBackoff); one that comes back at once
// every time is renewed at most a few times between two cycles.
//
// The Dropbox channel keeps itself going without the cycle, so changes arrive also
// while the window is inactive: the long poll waits on the cursor of the last
// exchange that ended without error, and lists the folder only when the service
// says something changed; the next wait starts after the back-off the service asked
// for (and never sooner than the first back-off step after the one before). A failed
// long poll or exchange waits a growing delay and resumes from that last good cursor,
// so the change that woke it is seen again; without a cursor (no folder yet, or a
// cursor the service reset) the folder is listed again after the delay. Uploads go
// one at a time and are sent again after rate limits, server errors and lost
// connections without waiting for another edit: a few times at once, then, while the
// service still refuses, after a growing delay, with the uploads behind it sent
// meanwhile. A file is removed from the upload folder only once it is uploaded.
#include "sync/CloudClient.h"
#include "sync/Credentials.h"
#include "sync/DropboxClient.h"
#include "sync/Requests.h"
#include "sync/SyncSettings.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TDataBase;

namespace Settings {
class CSettingsStorage;
}

namespace kelbo {

// Where the driver keeps its state; every field has a default of the process.
struct TSyncEnvironment {
    Settings::CSettingsStorage* settings = nullptr; // null: GetSettingsStorage()
    TCredentialStore* credentials = nullptr;        // null: DefaultCredentialStore()
    std::u16string cacheFolder;                     // empty: GetCacheFolder()
    std::optional<bool> portable;                   // unset: GetInstallMode() != 0
    std::optional<TSyncEndpoints> endpoints;        // unset: the settings, read at each use
    TPauseFn pause;                                 // how requests wait (empty: they sleep)
};

// What the driver asks of its window.
struct TSyncCallbacks {
    std::function<void()> refreshView;     // show the current page again
    std::function<void()> updateStatusBar; // the time of the last synchronisation changed
    std::function<void()> openSettings;    // "Sync now" with no service linked
    std::function<void(const std::u16string&)> showError; // failures of "Sync now" only
};

class TSyncDriver {
public:
    explicit TSyncDriver(TDataBase& db, TSyncEnvironment environment = {}, TSyncCallbacks callbacks = {});
    // On the program's database (GetDatabase()).
    TSyncDriver();
    ~TSyncDriver();
    TSyncDriver(const TSyncDriver&) = delete;
    TSyncDriver& operator=(const TSyncDriver&) = delete;

    // ---- The main window's calls (see above) ----
    void DatabaseOpened();
    bool Tick();
    void SyncNow();
    void SettingsChanged();
    void FileWritten();
    void BeforeClose();
    void Stop();
    // Merges the database file when another writer saved it since the driver last
    // read or wrote it (not while an import step is open), told by its version stamp
    // (GetFileStamp), which every save changes. Answers that stamp when the file was
    // merged whole, else 0. The window calls it before every change of the user's,
    // and shows the page again.
    int64_t TakeInSavedFile();

    // ---- Import preview ----
    void ImportStepOpened();
    void ImportStepClosed();
    int ImportStepsOpen() const { return importSteps_; }

    // ---- Linking (the settings dialog) ----
    // Each link replaces the other channel's; false when the credentials file cannot
    // be written. Linking does not switch synchronisation on: that is the header's
    // synchronisation flag, which the settings dialog sets.
    bool LinkCloud(const std::u16string& account, const std::u16string& token);
    bool LinkDropbox(const std::u16string& account, const std::u16string& token, const std::u16string& refreshToken);
    // Removes the stored credentials (either channel) and clears the synchronisation flag.
    bool Unlink();
    TStoredCredentials Credentials() const;
    bool HasCloudToken() const;
    bool HasDropboxToken() const;

    // ---- State ----
    // The time of the last complete synchronisation (days since 1899-12-30), 0 when none.
    double LastSyncDate() const;
    std::u16string SyncFolder() const;
    std::u16string UploadFolder() const;
    std::u16string FullCopyPath() const;
    std::u16string DropboxFolderPath() const;
    bool CloudSyncRunning() const { return cloudSyncRunning_; }
    bool LongPollRunning() const { return longPollTask_ != nullptr; }
    bool DropboxExchangeRunning() const { return dropboxListing_; }
    int CloudFailures() const { return cloudFailures_; }
    // Requests whose threads have not ended (long polls included).
    size_t RequestsRunning() { return runner_.Running(); }
    int LongPollFailures() const { return longPollFailures_; }
    // The settings and credential store in use.
    Settings::CSettingsStorage& SettingsStore() const;
    TCredentialStore& CredentialStore() const;
    TSyncEndpoints Endpoints() const;

    // Merges the sync folder's full copy and applies its change files (done by
    // DatabaseOpened). Returns the number of files that could not be merged.
    int ApplySyncFolder();

private:
    // Runs the handler now, or keeps it while an import step is open; drops it when
    // another database was opened or the driver was stopped since the request began.
    void Deliver(uint64_t generation, std::function<void()> handler);
    template <class R>
    void Run(std::shared_ptr<R> request, std::function<void(R&)> handler);

    std::u16string Section() const;
    bool SyncOn() const;
    TStoredCredentials CloudCredentials() const;   // empty unless linked to the cloud
    TStoredCredentials DropboxCredentials() const; // empty unless linked to Dropbox
    KelboSync::TDatabaseRef DatabaseRef(const TStoredCredentials& credentials) const;
    uint64_t NowMs() const;
    void Refresh();
    void StatusChanged();
    void ShowError(const std::u16string& text);
    void StoreLastSyncDate();
    int MergeQuietly(const std::u16string& path, bool fullCopy);
    void TakeRenewedToken(const Dropbox::TDropboxAuth& auth);
    void AssignDropbox(Dropbox::TDropboxAuth& auth) const;

    // The cycle.
    void WriteChanges();
    void Compact(const std::vector<std::u16string>& names, const std::u16string& fullCopy);
    void MergeFileChangedOnDisk();

    // Cloud channel.
    void StartCloudSync();
    void StartSyncRequest(bool archive, bool longPoll, bool userStarted);
    void OnSyncDone(KelboSync::TSyncThread& request);
    void StartCloudUpload(bool userStarted);
    void OnUploadDone(KelboSync::TUploadThread& request);
    void ReportCloudFailure(int32_t result, int32_t status, bool acceptNoContent);

    // Dropbox channel.
    Dropbox::TRetryPolicy RetryPolicy(int attempts, bool transportFailures) const;
    std::u16string DropboxRemotePath(const std::u16string& name) const;
    void RestartLongPoll();
    void StopLongPoll();
    // Waits on the last good cursor after the delay; without one, lists the folder
    // again after the delay instead.
    void StartLongPoll(int64_t delayMs = 0);
    void OnLongPollDone(Dropbox::TLongPollThread& request);
    // What follows an exchange: the next long poll, or a listing after a delay.
    void ContinueWatching(bool exchangeFailed);
    void ScheduleRelist(int64_t delayMs);
    void StartAutomaticListing();
    void StartDropboxListFiles();
    void OnListFilesDone(Dropbox::TListFilesThread& request);
    void StartDropboxDownload(const std::u16string& name, bool fullCopy);
    void OnDownloadDone(Dropbox::TDownloadFileThread& request, bool fullCopy);
    void FinishDropboxSync();
    void UploadToDropbox();
    void StartNextDropboxUpload();
    void OnDropboxUploadDone(Dropbox::TUploadFileThread& request, int64_t stamp,
                             std::vector<std::u16string> remoteDeletes);
    // Queues the files left in the upload folder again after the delay.
    void ScheduleDropboxUploadRetry(int64_t delayMs);
    // Runs `then` after the delay unless `pending`, set here to the wait's serial, was
    // cleared (Stop) or replaced meanwhile; `pending` is 0 again when `then` runs.
    void RunOnceAfter(uint64_t& pending, int64_t delayMs, std::function<void()> then);
    void DeleteRemoteFiles(std::vector<std::u16string> paths);

    TDataBase& db_;
    TSyncEnvironment env_;
    TSyncCallbacks callbacks_;
    TRequestRunner runner_;
    uint64_t generation_ = 1;
    int importSteps_ = 0;
    std::vector<std::function<void()>> deferred_;

    // The database file's version stamp (GetFileStamp) as the driver last merged it,
    // or as the window opened or saved it.
    int64_t fileStamp_ = 0;
    // Cloud long polls that come back at once every time (a service that misbehaves)
    // are renewed at most this often between two cycles; the rest wait for the cycle.
    static constexpr int kLongPollsPerCycle = 20;
    int cloudPollBudget_ = kLongPollsPerCycle;
    bool cloudPollDeferred_ = false;
    bool cloudSyncRunning_ = false;
    int cloudFailures_ = 0;
    uint64_t cloudRetryAtMs_ = 0;

    std::shared_ptr<net::Task> longPollTask_;
    int longPollFailures_ = 0;
    uint64_t longPollStartedMs_ = 0;
    int64_t nextPollDelayMs_ = 0;  // the back-off the service asked for, for the next long poll
    std::string dropboxCursor_;    // cursor of the last exchange that ended without error
    std::string exchangeCursor_;   // cursor of the running exchange's listing
    int exchangeFailures_ = 0;     // exchanges in a row that failed or found no folder
    uint64_t relistSerial_ = 0;    // the pending delayed listing (0: none)
    uint64_t waitCounter_ = 0;     // serials of the delayed calls (RunOnceAfter)
    bool dropboxListing_ = false;
    bool dropboxRelist_ = false; // the long poll woke while an exchange ran: list again after it
    bool dropboxUserSyncPending_ = false; // "Sync now" came while an exchange ran: it follows
    bool exchangeUserStarted_ = false;    // the running exchange shows its failures
    bool exchangeRequestFailed_ = false;  // its listing or a download failed as a request
    bool dropboxReportErrors_ = false;
    bool dropboxForceMain_ = false;
    int32_t dropboxError_ = 0;
    std::string dropboxErrorText_;
    std::u16string dropboxFileRev_;
    std::set<std::u16string> dropboxDownloads_;
    std::set<std::u16string> dropboxUploads_;       // local paths waiting or being uploaded
    std::deque<std::u16string> dropboxUploadQueue_; // waiting, in sending order
    bool dropboxUploadRunning_ = false;
    std::map<std::u16string, int> dropboxUploadFailures_; // refused uploads in a row, by local path
    uint64_t uploadRetrySerial_ = 0;                       // the pending delayed upload (0: none)
    std::vector<std::u16string> pendingRemoteDeletes_; // waiting for the next full copy upload
};

} // namespace kelbo
