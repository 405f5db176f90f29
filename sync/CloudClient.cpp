/*
 * Talks to the cloud synchronisation service over HTTPS. Each thread class's Execute posts to one
 * endpoint with account or database headers, keeps Result and Status, and parses the reply only on
 * result 0 and status 200. Synchronising sends the stored timestamp and the folder's file
 * extensions, then writes each returned record to the main or a change file. Uploading packs those
 * files into one body and deletes the ones unchanged since they were read. The login functions
 * move a token kept in the settings into the credential store.
 */
#include "sync/CloudClient.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Utf.h"
#include "services/Localization.h"
#include "services/Logger.h"
#include "services/SettingsStorage.h"
#include "services/SharedHeaderConstants.h"
#include "services/Version.h"
#include "storage/DataBase.h"
#include "sync/Json.h"
#include "sync/SyncFiles.h"

#include <cmath>
#include <set>

namespace KelboSync {

namespace {

// TakeReply sets Archive when the server timestamp lies more than this before NowMs; the next
// synchronisation then asks for the archive.
constexpr int64_t kArchiveAgeMs = 2LL * 86400000; // a full copy older than two days is sent again
// A longer timestamp is never stored as NewTimestamp.
constexpr size_t kMaxTimestampLength = 256;
// Extensions longer than this are cut to this length in the request body.
constexpr size_t kMaxExtensionLength = 100;

std::vector<net::Header> AccountHeaders(const std::string& account, const std::string& token)
{
    return {{"account", account}, {"token", token}};
}

std::vector<net::Header> DatabaseHeaders(const TDatabaseRef& db)
{
    auto headers = AccountHeaders(db.account, db.token);
    headers.push_back({"database", db.name});
    headers.push_back({"database_id", db.databaseId});
    return headers;
}

const net::Header kJsonType{"Content-Type", "application/json"};

// Copies the characters as bytes, without a terminator.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A timestamp read as decimal milliseconds; nullopt when it is not a number.
std::optional<int64_t> TimestampMs(const std::string& text)
{
    // At most 18 digits keep value * 10 + digit below INT64_MAX (18 nines is about 1e18, under
    // 9.22e18). Signs, spaces and empty text give nullopt, so "1700000000000" parses but "-5" does
    // not.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string Quoted(const std::string& text)
{
    std::string out;
    kelbo::JsonPrintQuoted(kelbo::JsonAppendToString, &out, text.data(), static_cast<int>(text.size()));
    return out;
}

void LogRequestFailure(const char* what, int32_t result, int32_t status)
{
    LogDebug(rtl::FromUtf8(std::string("Cloud ") + what + ": result " + std::to_string(result) + ", status " +
                           std::to_string(status)));
}

} // namespace

std::string UserAgent()
{
    return "Kelbo Finance Home/" + rtl::ToUtf8(GetVersionString(false)) + " (Linux)";
}

// Returns empty unless the path names a string. Bytes up to space are trimmed from both ends, then
// the outer quotes are dropped: `  "abc" ` gives abc. Escapes inside are returned as they stand.
std::string JsonGetString(std::string_view json, std::string_view path)
{
    int start = 0, length = 0;
    if (kelbo::JsonFind(json, path, &start, &length) != kelbo::kJsonString)
        return {};
    std::string_view token = json.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    while (!token.empty() && static_cast<unsigned char>(token.front()) <= ' ')
        token.remove_prefix(1);
    while (!token.empty() && static_cast<unsigned char>(token.back()) <= ' ')
        token.remove_suffix(1);
    if (!token.empty() && token.front() == '"')
        token = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
    return std::string(token);
}

int64_t JsonGetInt64(std::string_view json, std::string_view path)
{
    // A missing or non-finite number gives 0. Values past the int64 range clamp to INT64_MAX or
    // INT64_MIN, because casting such a double is undefined. Fractions truncate toward zero, so
    // 12.9 gives 12.
    double value = 0;
    if (!kelbo::JsonGetNumber(json, path, &value) || !std::isfinite(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return INT64_MAX;
    if (value <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

std::string SignInPageUrl(const kelbo::TSyncEndpoints& endpoints)
{
    const std::string url = endpoints.cloudAccount.Url("auth/start");
    // An endpoint without a URL yields empty text rather than a bare query string.
    return url.empty() ? url : url + "?from=win&product=home";
}

std::u16string SyncErrorText(int32_t status)
{
    std::u16string text = Translate(9018, u"Error") + u" " + rtl::FromUtf8(std::to_string(status)) + u"\n\n";
    switch (status) {
    case 401: return text + Translate(1058, u"Invalid password!");
    case 404: return text + Translate(1204, u"Connection failed");
    default: return text + Translate(9023, u"Unknown server response, please try again later");
    }
}

// The last dot and everything after it are dropped before escaping: "home.kelbo" gives "home",
// "a.b.c" gives "a.b", and a name without a dot stays whole.
std::string EscapedDatabaseName(const std::u16string& databasePath)
{
    std::u16string name = rtl::FileNameOf(databasePath);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.resize(dot);
    return kelbo::JsonEscapeString(name);
}

// ---- Sign-in ----

void TGetAccountThread::Execute(net::CancelToken& cancel)
{
    auto reply = kelbo::HttpsPost(Host, "auth/account", {kJsonType, {"token", Code}}, Bytes("{}"), &cancel, UserAgent());
    Result = reply.result;
    Status = reply.status;
    // Account changes only on a good reply; otherwise it keeps its previous value.
    if (Result == 0 && Status == 200)
        Account = rtl::FromUtf8(JsonGetString(kelbo::ReplyToText(reply.reply), "$|account"));
}

// ---- Synchronisation ----

std::string TSyncThread::BuildBody() const
{
    std::string files = "[";
    // Each visible regular file adds its extension followed by a comma, duplicates included, and
    // the closing "" keeps the array valid. Files x.kelbo and y give ["kelbo","",""], and an empty
    // folder gives [""].
    for (const rtl::TDirEntry& e : rtl::ListDirectory(rtl::ToPath(Folder))) {
        if (!e.isRegular || e.isHidden)
            continue;
        const size_t dot = e.name.rfind(u'.');
        std::string extension = dot == std::u16string::npos ? std::string() : rtl::ToUtf8(e.name.substr(dot + 1));
        if (extension.size() > kMaxExtensionLength)
            extension.resize(kMaxExtensionLength);
        files += Quoted(extension) + ",";
    }
    files += "\"\"]";
    return "{ \"timestamp\": " + Quoted(StoredTimestamp) + ", \"files\": " + files + " }";
}

void TSyncThread::TakeReply(const std::vector<uint8_t>& reply, bool hasTimestamp, const std::string& timestamp)
{
    std::vector<kelbo::TSyncRecord> records;
    // A reply cut inside a record still has its whole records written; Complete is only ever
    // cleared here.
    if (!kelbo::SplitSyncRecords(reply, records)) {
        Complete = false;
        LogError(u"The cloud service sent a synchronisation reply that ends inside a file; the rest is ignored.");
    }
    const std::string replyStamp = hasTimestamp ? timestamp : std::string();
    for (const kelbo::TSyncRecord& r : records) {
        if (r.size == 0)
            continue;
        // Record id 0 is the main file; any other id names a change file of this database.
        const std::u16string name =
            r.id == 0 ? kelbo::kMainFileName : kelbo::ChangeFileName(Database.id, r.id);
        const std::u16string path = Folder + name;
        const bool existed = rtl::FileExists(rtl::ToPath(path));
        std::vector<uint8_t> bytes(reply.begin() + static_cast<std::ptrdiff_t>(r.offset),
                                   reply.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size));
        // A failed write skips only this record, but Complete then stays false.
        if (!rtl::WritePrivateFileAtomic(rtl::ToPath(path), bytes)) {
            Complete = false;
            LogError(u"A file received from the cloud service cannot be written: " + path);
            continue;
        }
        // The main file counts as received only when the reply's timestamp differs from the stored
        // one. A change file counts only when it did not exist before. Records of size 0 were
        // skipped entirely.
        if (r.id == 0 ? replyStamp != StoredTimestamp : !existed)
            ReceivedFiles.push_back(path);
    }
    // After any failure neither NewTimestamp nor Archive changes, so the next synchronisation asks
    // again from the old timestamp.
    if (!Complete)
        return;
    if (!hasTimestamp) {
        Archive = true;
        return;
    }
    // A timestamp too long to store still takes part in the age check below.
    if (timestamp.size() <= kMaxTimestampLength)
        NewTimestamp = timestamp;
    // Text that is not a number reads as 0, which lies more than two days in the past for any
    // later NowMs, so Archive is set.
    const int64_t stampMs = TimestampMs(timestamp).value_or(0);
    if (stampMs + kArchiveAgeMs < NowMs)
        Archive = true;
}

void TSyncThread::Execute(net::CancelToken& cancel)
{
    // Cleared first so that ReceivedFiles lists only the files of this request.
    ReceivedFiles.clear();
    auto headers = DatabaseHeaders(Database);
    headers.push_back(kJsonType);
    if (LongPoll)
        headers.push_back({"longpoll", "1"});
    // The archive is asked for only when due and the database is not a cloud backup.
    if (Archive && !CloudBackup)
        headers.push_back({"include_archive", "1"});
    auto reply = kelbo::HttpsPost(Host, "sync", std::move(headers), Bytes(BuildBody()), &cancel, UserAgent());
    Result = reply.result;
    Status = reply.status;
    if (Result == 0 && Status == 200)
        TakeReply(reply.reply, reply.hasTimestamp, reply.timestamp);
    else
        LogRequestFailure("synchronisation", Result, Status);
}

// ---- Upload ----

void TUploadThread::Execute(net::CancelToken& cancel)
{
    // Name, size and modification time as read, so that deletion after the upload can tell whether
    // the file changed since.
    struct Sent {
        std::u16string name;
        uint64_t size;
        int64_t stamp;
    };
    std::vector<Sent> sent;
    std::vector<uint8_t> body;
    for (const rtl::TDirEntry& e : rtl::ListDirectory(rtl::ToPath(Folder))) {
        if (!e.isRegular || e.isHidden)
            continue;
        const bool main = kelbo::IsMainName(e.name, false);
        // Files that are neither the main file nor a change file with a nonzero number for this
        // database are not sent.
        const uint64_t id = main ? 0 : kelbo::ChangeNumberOf(e.name, Database.id);
        if (!main && id == 0)
            continue;
        const auto path = rtl::ToPath(Folder + e.name);
        // The time is taken before reading. A file that cannot be read is left out of both the
        // body and the list of sent files.
        const int64_t stamp = rtl::FileModificationTimeNs(path).value_or(0);
        std::vector<uint8_t> bytes;
        if (!rtl::ReadFileBytes(path, bytes))
            continue;
        kelbo::AppendSyncRecord(body, id, bytes.data(), bytes.size());
        sent.push_back({e.name, bytes.size(), stamp});
    }
    auto headers = DatabaseHeaders(Database);
    headers.push_back({"Content-Type", "application/octet-stream"});
    auto reply = kelbo::HttpsPost(Host, "upload", std::move(headers), std::move(body), &cancel, UserAgent());
    Result = reply.result;
    Status = reply.status;
    // Status 415 counts as accepted like 200, so those files are deleted too. On any other outcome
    // every file stays for the next upload.
    if (Result != 0 || (Status != 200 && Status != 415)) {
        LogRequestFailure("upload", Result, Status);
        return;
    }
    for (const Sent& s : sent) {
        // A file written anew since it was read (a fresher full copy) stays for the next upload.
        const auto path = rtl::ToPath(Folder + s.name);
        // A file gone since it was read yields -1, which differs from any time read, so only files
        // with an unchanged time are deleted and reported.
        if (rtl::FileModificationTimeNs(path).value_or(-1) == s.stamp) {
            rtl::DeleteFileAt(path);
            SentFiles.push_back(s.name);
        }
    }
    if (reply.hasTimestamp && reply.timestamp.size() <= kMaxTimestampLength)
        NewTimestamp = reply.timestamp;
}

// ---- Download, list, delete ----

void TDownloadFileThread::Execute(net::CancelToken& cancel)
{
    Result = 0;
    Status = 0;
    auto headers = DatabaseHeaders(Database);
    headers.push_back({"history_id", HistoryId});
    headers.push_back(kJsonType);
    auto reply = kelbo::HttpsPost(Host, "download", std::move(headers), {}, &cancel, UserAgent(), rtl::ToPath(TargetPath));
    Result = reply.result;
    Status = reply.status;
}

void TListFilesThread::ParseReply()
{
    Files.clear();
    // Walks the array until element i has no string name, and each history until entry j has no
    // string id. An element after the first gap is never read.
    for (int i = 0;; ++i) {
        const std::string at = "$[" + std::to_string(i) + "]|";
        if (kelbo::JsonFind(ReplyText, at + "name", nullptr, nullptr) != kelbo::kJsonString)
            break;
        FileInfo file;
        file.name = rtl::FromUtf8(JsonGetString(ReplyText, at + "name"));
        file.database_id = rtl::FromUtf8(JsonGetString(ReplyText, at + "database_id"));
        // The size wraps into 32 bits: 3,000,000,000 becomes -1,294,967,296.
        file.size = static_cast<int32_t>(static_cast<uint32_t>(JsonGetInt64(ReplyText, at + "size")));
        for (int j = 0;; ++j) {
            const std::string version = at + "history[" + std::to_string(j) + "]|";
            if (kelbo::JsonFind(ReplyText, version + "id", nullptr, nullptr) != kelbo::kJsonString)
                break;
            HistoryInfo h;
            h.id = rtl::FromUtf8(JsonGetString(ReplyText, version + "id"));
            h.date_ms = JsonGetInt64(ReplyText, version + "date_ms");
            h.size = JsonGetInt64(ReplyText, version + "size");
            file.history.push_back(std::move(h));
        }
        Files.push_back(std::move(file));
    }
}

void TListFilesThread::Execute(net::CancelToken& cancel)
{
    Files.clear();
    auto headers = AccountHeaders(Account, Token);
    headers.push_back(kJsonType);
    auto reply = kelbo::HttpsPost(Host, "list-files", std::move(headers), {}, &cancel, UserAgent());
    Result = reply.result;
    Status = reply.status;
    // ReplyText is kept even when the request failed, while Files stays empty.
    ReplyText = kelbo::ReplyToText(reply.reply);
    if (Result == 0 && Status == 200)
        ParseReply();
}

void TDeleteFileThread::Execute(net::CancelToken& cancel)
{
    Result = 0;
    Status = 0;
    auto headers = DatabaseHeaders(Database);
    headers.push_back(kJsonType);
    auto reply = kelbo::HttpsPost(Host, "delete", std::move(headers), {}, &cancel, UserAgent());
    Result = reply.result;
    Status = reply.status;
}

// ---- Stored credentials ----

std::u16string GetSyncAccount() { return kelbo::ProgramCredentials(kelbo::TSyncChannel::Cloud).account; }

std::u16string GetSyncToken() { return kelbo::ProgramCredentials(kelbo::TSyncChannel::Cloud).token; }

bool SetSyncCredentials(const std::u16string& account, const std::u16string& token)
{
    // Stored with the currently open database's credentials.
    return kelbo::StoreDatabaseCredentials(GetDatabase(), kelbo::DefaultCredentialStore(),
                                           {kelbo::TSyncChannel::Cloud, account, token, {}});
}

kelbo::TStoredCredentials GetCloudLogin()
{
    auto& store = kelbo::DefaultCredentialStore();
    auto& settings = GetSettingsStorage();
    // A token left in the settings moves into the store only when the store has none. The setting
    // is cleared only once the store holds a token, so a failed store keeps the old one readable.
    // The account setting stays.
    const std::u16string oldToken = settings.ReadMainString(kKeySyncToken, u"");
    if (!oldToken.empty()) {
        const std::u16string account = settings.ReadMainString(kKeySyncAccount, u"");
        if (store.Get(kelbo::kCloudLoginKey).token.empty())
            store.Set(kelbo::kCloudLoginKey, {kelbo::TSyncChannel::Cloud, account, oldToken, {}});
        if (!store.Get(kelbo::kCloudLoginKey).token.empty())
            settings.WriteString(u"Main", kKeySyncToken, u"");
    }
    return store.Get(kelbo::kCloudLoginKey);
}

bool SetCloudLogin(const std::u16string& account, const std::u16string& token)
{
    auto& settings = GetSettingsStorage();
    // The old settings token is cleared before storing, so GetCloudLogin cannot copy it back over
    // the new login.
    if (!settings.ReadMainString(kKeySyncToken, u"").empty())
        settings.WriteString(u"Main", kKeySyncToken, u"");
    return kelbo::DefaultCredentialStore().Set(kelbo::kCloudLoginKey, {kelbo::TSyncChannel::Cloud, account, token, {}});
}

bool ClearCloudLogin()
{
    // Both settings are emptied whatever happens; the result reports only the erase from the
    // store.
    GetSettingsStorage().WriteString(u"Main", kKeySyncAccount, u"");
    GetSettingsStorage().WriteString(u"Main", kKeySyncToken, u"");
    return kelbo::DefaultCredentialStore().Erase(kelbo::kCloudLoginKey);
}

} // namespace KelboSync
