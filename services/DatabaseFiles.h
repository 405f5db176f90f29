#pragma once
// Utilities around database files and the program's documents: result texts,
// demo and template databases, automatic backups, the numbered synchronisation
// files of a database, modification stamps, and the help file and web pages.
#include "platform/rtl/MainQueue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The message of a result code of the database file operations; an 8-bit code
// passed as 128..255 counts as the negative code it stands for (254 is -2).
std::u16string GetDatabaseErrorText(int32_t code);
// The message for an entry the database refused to store: that it has used up its
// range of entry ids where that is the reason (TCoreDB::IdsUsedUp), else `otherwise`.
std::u16string EntryRefusedText(bool idsUsedUp, const std::u16string& otherwise);

// A private copy of the demo database in the data folder (copied only when no
// file of that name exists there); its path. `created` (when given) tells whether
// the copy was made by this call.
std::u16string CreateDemoDatabase(bool* created = nullptr);
// The template database for new databases (not tested for existence).
std::u16string GetTemplateDatabasePath();
// The name a database file chosen as `name` is written under: ".kbf" is added
// unless the name already ends in exactly that (letter case included: file names
// here tell the cases apart, so "a.KBF" becomes "a.KBF.kbf", asked about before it
// replaces a file of that name).
std::u16string WithDatabaseExtension(const std::u16string& name);

struct TBackupResult {
    enum Status {
        Off,     // automatic backups are off
        NotDue,  // the period has not passed since the last backup
        Done,    // copied
        Failed,  // the copy could not be made; the day is not recorded
    };
    Status status = Off;
    std::u16string backupPath; // the copy made or attempted
    std::u16string message;    // for Failed: the translated text to show
};

// Copies the database file to the backup folder when the period of "BackupTime"
// has passed since its last backup. A database is known by its full path, so two
// files of one name in different folders keep separate days and backup names.
TBackupResult BackupDatabaseIfDue(const std::u16string& path);
// The settings key that keeps the day of the last backup of the file, and the name
// of a backup of it made on the day (days since 1899-12-30).
std::u16string BackupKeyOf(const std::u16string& path);
std::u16string BackupFileNameOf(const std::u16string& path, int32_t day);

// The plain files "<databaseId>.<n>" of the folder, by their number n, largest
// first (a name whose part after the first "." is no number counts as 0).
void ListDatabaseFiles(const std::u16string& folder, uint64_t databaseId, std::vector<std::u16string>& names);

// The version stamp of a file its writers replace whole (rtl::FileVersionStamp: its
// inode, size, last-write time to the nanosecond and its first and last bytes), 0 for
// a missing file or a folder: every save of a database file changes it, also one that
// leaves the file's time as it was (a file system that keeps times in whole seconds).
int64_t GetFileStamp(const std::u16string& path);

// Opening a document or an address in the user's default program goes through a
// replaceable opener; the default one starts the desktop's handler (xdg-open) and
// refuses a local file that does not exist.
using TDocumentOpener = std::function<bool(const std::u16string& target)>;
void SetDocumentOpener(TDocumentOpener opener); // an empty one restores the default
// Opens the target; false when the opener refused it. A failure is never silent: the
// failure handler hears of it at once, or, when the desktop's handler ends with an
// error within kLateOpenFailureMs of its start (no program for the target), through
// the main thread's call queue. A handler that ends later (a browser closed hours
// after) is not taken for a failure.
bool OpenDocument(const std::u16string& target);
// The same for a window that shows the target itself when it cannot be opened: a late
// failure also runs `failedLater` on the main thread, while the token is attached.
bool OpenDocument(const std::u16string& target, const rtl::TCallToken& token, std::function<void()> failedLater);
constexpr uint64_t kLateOpenFailureMs = 15000;
// Receives the target that could not be opened, on the main thread (the main window
// shows it in a message); none by default.
using TDocumentOpenFailed = std::function<void(const std::u16string& target)>;
void SetDocumentOpenFailed(TDocumentOpenFailed handler);
// The message of a target that could not be opened: a local file or folder that is not
// there is said to be missing (the help file by its name and the program's folder);
// otherwise the desktop could not open it.
std::u16string DocumentOpenFailedText(const std::u16string& target);

bool OpenHelp();
bool OpenHomePage();
bool OpenSupportPage();
bool OpenUpdatePage();

// The help file, home page, support page and update page of the language in use.
std::u16string GetHelpFilePath();
std::u16string GetHomePageAddress();
std::u16string GetSupportPageAddress();
std::u16string GetUpdatePageAddress();
