#pragma once
// The client of the maker's cloud synchronisation service: six POST requests, each
// a request object run on a worker thread (Requests.h), and the text of an
// unexpected status.
//
// Hosts: the account host answers the sign-in ("auth/account"), the synchronisation
// host everything else. Every request but the sign-in carries the header lines
// "account", "token", and for a database "database" (the file name without folder
// and extension, every character escaped as "\uXXXX") and "database_id".
//
// Synchronisation ("sync"): the body lists what the sync folder holds,
//   { "timestamp": "<last timestamp>", "files": ["<number>", ..., ""] }
// and the reply is a record stream (SyncFiles.h) of what is missing here: change
// files by number and the full copy "main" as id 0. A long poll ("longpoll: 1")
// waits at the service until there is news (200) or not (204). Upload ("upload")
// sends the upload folder as a record stream. Both replies may carry a "timestamp"
// header: the version of the full copy the service keeps.
#include "sync/Credentials.h"
#include "sync/Requests.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TDataBase;

namespace KelboSync {

using kelbo::TServiceHost;

// The "User-Agent" of every request: "Kelbo Finance Home/<major.minor> (Linux)".
std::string UserAgent();

// The string at the path of a JSON reply, its quotes removed and escapes left as
// they are; empty when the path holds no string.
std::string JsonGetString(std::string_view json, std::string_view path);
// The number at the path truncated to 64 bits; 0 when there is none.
int64_t JsonGetInt64(std::string_view json, std::string_view path);

// The service's sign-in page (on the account host), which shows the access code;
// empty when no account host is configured.
std::string SignInPageUrl(const kelbo::TSyncEndpoints& endpoints);

// The message for a reply whose status is not the expected one.
std::u16string SyncErrorText(int32_t status);

// The header value of a database name: every character of the file's name
// (without folder and extension) as a six-character escape.
std::string EscapedDatabaseName(const std::u16string& databasePath);

// What the requests about one database carry (copied on the main thread).
struct TDatabaseRef {
    std::string account;
    std::string token;
    std::string name;       // escaped (EscapedDatabaseName)
    std::string databaseId; // decimal
    uint64_t id = 0;
};

// Sign-in: which account an access code belongs to.
struct TGetAccountThread {
    TServiceHost Host;        // the account host
    std::string Code;
    std::u16string Account;   // out: empty unless the service named one
    int32_t Result = 0;
    int32_t Status = 0;

    void Execute(net::CancelToken& cancel);
};

// One synchronisation request (with or without long poll).
struct TSyncThread {
    TServiceHost Host;
    TDatabaseRef Database;
    std::u16string Folder;        // the sync folder, ending with "/"
    std::string StoredTimestamp;  // the "Sync_Timestamp" setting when the request was made
    bool CloudBackup = false;     // the database's "Keep a backup copy in the cloud"
    int64_t NowMs = 0;            // local time when the request was made
    bool Archive = false;         // in and out
    bool LongPoll = false;
    bool UserStarted = false;

    int32_t Result = 0;
    int32_t Status = 0;
    std::vector<std::u16string> ReceivedFiles; // full paths of new files, in reply order
    // The timestamp to store (only after a complete reply that carried one).
    std::optional<std::string> NewTimestamp;
    // False when the reply was cut short or a received file could not be written:
    // the files written are kept, but the exchange does not count as complete.
    bool Complete = true;

    void Execute(net::CancelToken& cancel);
    // The request body for the files of Folder and the stored timestamp.
    std::string BuildBody() const;
    // Handles a reply (status 200): writes its records into Folder.
    void TakeReply(const std::vector<uint8_t>& reply, bool hasTimestamp, const std::string& timestamp);
};

// Sends every file of the upload folder.
struct TUploadThread {
    TServiceHost Host;
    TDatabaseRef Database;
    std::u16string Folder; // the upload folder, ending with "/"
    bool UserStarted = false;

    int32_t Result = 0;
    int32_t Status = 0;
    std::optional<std::string> NewTimestamp;
    std::vector<std::u16string> SentFiles; // names of the files sent (and deleted when accepted)

    void Execute(net::CancelToken& cancel);
};

struct HistoryInfo {
    std::u16string id;
    int64_t date_ms = 0;
    int64_t size = 0;
};

struct FileInfo {
    std::u16string name;
    std::u16string database_id;
    int32_t size = 0;
    std::vector<HistoryInfo> history;
};

// One stored version of a database into a file.
struct TDownloadFileThread {
    TServiceHost Host;
    TDatabaseRef Database;
    std::string HistoryId;
    std::u16string TargetPath;
    int32_t Result = 0;
    int32_t Status = 0;

    void Execute(net::CancelToken& cancel);
};

// The databases of the account with their stored versions.
struct TListFilesThread {
    TServiceHost Host;
    std::string Account;
    std::string Token;
    std::vector<FileInfo> Files;
    int32_t Result = 0;
    int32_t Status = 0;
    std::string ReplyText;

    void Execute(net::CancelToken& cancel);
    // Parses a list reply into Files.
    void ParseReply();
};

// Deletes a database from the service.
struct TDeleteFileThread {
    TServiceHost Host;
    TDatabaseRef Database;
    int32_t Result = 0;
    int32_t Status = 0;

    void Execute(net::CancelToken& cancel);
};

// The account and token of the open database (GetDatabase) from the credentials
// file; empty when it is linked to no cloud account.
std::u16string GetSyncAccount();
std::u16string GetSyncToken();
// Links the open database to the cloud account (replacing a Dropbox link). False
// when the credentials file cannot be written.
bool SetSyncCredentials(const std::u16string& account, const std::u16string& token);

// The installation's own sign-in, used by the download dialog: the account and access
// code the login dialog stored. An older settings file kept the code in "Main" under
// "Sync_Token": it is moved into the credentials file at the first read.
kelbo::TStoredCredentials GetCloudLogin();
bool SetCloudLogin(const std::u16string& account, const std::u16string& token);
bool ClearCloudLogin();

} // namespace KelboSync
