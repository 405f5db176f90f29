/*
 * Serves the six routes of the fake synchronisation service from in-memory state guarded by the
 * server's lock. Each database is keyed by account and database id, and holds numbered change
 * files plus a history of full copies. Every stored copy or change bumps the database's serial;
 * NotifyAll, called after the lock is released, wakes long polls in OnSync that wait for that
 * serial to move. Sync and upload speak the record stream of 16-byte little-endian headers, and
 * the other replies are JSON or plain text. PutChange and PutMain change the same state an upload
 * does, so tests can act as another installation.
 */
#include "tests/support/FakeCloudService.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Utf.h"
#include "sync/Json.h"

#include <set>

namespace testing_support {

namespace {

// Reads eight bytes as little-endian by folding from the last byte down. For example, bytes 05 01
// 00 00 00 00 00 00 give 0x0105 = 261. The caller must guarantee that eight bytes are readable.
uint64_t ReadLe64(const char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Writes the low byte first, the inverse of ReadLe64. For example, 261 becomes 05 01 followed by
// six zero bytes.
void AppendLe64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Sets a plain-text reply; every error path of the service goes through here.
void Text(FakeReply& rp, int status, std::string body)
{
    rp.status = status;
    rp.contentType = "text/plain";
    rp.body = std::move(body);
}

// The body type every request but the upload declares.
bool DeclaresJson(const FakeRequest& rq, FakeReply& rp)
{
    // A prefix match, so a charset parameter after the type still passes; any other type is
    // answered 415.
    if (StartsWith(rq.HeaderOr("Content-Type"), "application/json"))
        return true;
    Text(rp, 415, "expected application/json");
    return false;
}

// The database named by the request's "database" (escaped) and "database_id" headers.
bool DatabaseHeaders(const FakeRequest& rq, FakeReply& rp, std::string& name, std::string& id)
{
    // Both headers must be present and the id must be non-empty, but an empty name passes. The
    // name arrives JSON-escaped and is stored as UTF-8 after unescaping to UTF-16.
    const std::string* escaped = rq.Header("database");
    const std::string* databaseId = rq.Header("database_id");
    if (!escaped || !databaseId || databaseId->empty()) {
        Text(rp, 400, "database and database_id expected");
        return false;
    }
    name = rtl::ToUtf8(kelbo::JsonUnescapeString(*escaped));
    id = *databaseId;
    return true;
}

} // namespace

FakeCloudService::FakeCloudService() : FakeCloudService(Options{}) {}

// Stamps of full copies start from the clock's time when the fake is built, unless a test calls
// SetNowMs.
FakeCloudService::FakeCloudService(Options options) : FakeHttpsServer(std::move(options))
{
    nowMs_ = rtl::Clock().LocalMs();
    Install();
}

// Stopping here, in the derived destructor, keeps handlers that capture this from running while
// this class's members are being destroyed, because base destructors run after them.
FakeCloudService::~FakeCloudService() { Stop(); }

// Each handler captures this, so the fake must outlive the server's request threads; the
// destructor's Stop guarantees that.
void FakeCloudService::Install()
{
    Route("/auth/account", [this](const FakeRequest& rq, FakeReply& rp) { OnAccount(rq, rp); });
    Route("/sync", [this](const FakeRequest& rq, FakeReply& rp) { OnSync(rq, rp); });
    Route("/upload", [this](const FakeRequest& rq, FakeReply& rp) { OnUpload(rq, rp); });
    Route("/download", [this](const FakeRequest& rq, FakeReply& rp) { OnDownload(rq, rp); });
    Route("/list-files", [this](const FakeRequest& rq, FakeReply& rp) { OnListFiles(rq, rp); });
    Route("/delete", [this](const FakeRequest& rq, FakeReply& rp) { OnDelete(rq, rp); });
}

// The token is the map key: adding a second account with the same token replaces the first.
void FakeCloudService::AddAccount(const std::string& account, const std::string& token)
{
    auto lock = Lock();
    accounts_[token] = account;
}

void FakeCloudService::SetLongPollMs(int ms)
{
    auto lock = Lock();
    longPollMs_ = ms;
}

void FakeCloudService::SetNowMs(int64_t ms)
{
    auto lock = Lock();
    nowMs_ = ms;
}

// Builds one record of the stream: id, then size, then the bytes. For example, Record(5, "abc") is
// 8 bytes of 5, 8 bytes of 3 and "abc", 19 bytes in all.
std::string FakeCloudService::Record(uint64_t id, const std::string& bytes)
{
    std::string record;
    AppendLe64(record, id);
    AppendLe64(record, bytes.size());
    return record + bytes;
}

// Caller holds the lock. The stamp is forced to rise even when the clock stands still: with nowMs_
// fixed at 1000, three stores stamp 1000, 1001 and 1002. Version ids come from one counter shared
// by every database ("v1", "v2", ...), so ids are unique across accounts.
std::string FakeCloudService::StoreMainLocked(Stored& stored, std::string bytes)
{
    const int64_t stamp = std::max(nowMs_, lastStampMs_ + 1);
    lastStampMs_ = stamp;
    Version version;
    version.id = "v" + std::to_string(++versionCounter_);
    version.dateMs = stamp;
    version.bytes = std::move(bytes);
    stored.db.history.push_back(std::move(version));
    ++stored.serial;
    return stored.db.history.back().id;
}

// The stamp of the newest full copy as decimal text; empty while the database has none. OnSync
// compares the client's stamp against exactly this text.
std::string FakeCloudService::TimestampLocked(const Stored& stored) const
{
    return stored.db.history.empty() ? std::string() : std::to_string(stored.db.history.back().dateMs);
}

// A change with a number already stored replaces its bytes. Unlike an upload, the name is
// overwritten on every call.
void FakeCloudService::PutChange(const std::string& account, const std::string& databaseId, const std::string& name,
                                 uint64_t number, std::string bytes)
{
    {
        auto lock = Lock();
        // operator[] creates the database on first use, so a change can arrive before any full
        // copy.
        Stored& stored = databases_[{account, databaseId}];
        stored.db.name = name;
        stored.db.changes[number] = std::move(bytes);
        ++stored.serial;
    }
    // Notifies outside the lock so woken long polls can take it at once.
    NotifyAll();
}

// Returns the new version's id, usable as the history_id of a download.
std::string FakeCloudService::PutMain(const std::string& account, const std::string& databaseId,
                                      const std::string& name, std::string bytes)
{
    std::string id;
    {
        auto lock = Lock();
        Stored& stored = databases_[{account, databaseId}];
        stored.db.name = name;
        id = StoreMainLocked(stored, std::move(bytes));
    }
    NotifyAll();
    return id;
}

// Returns a copy taken under the lock, so the caller can inspect it while requests keep running.
std::optional<FakeCloudService::Database> FakeCloudService::GetDatabase(const std::string& account,
                                                                        const std::string& databaseId) const
{
    auto lock = Lock();
    auto it = databases_.find({account, databaseId});
    if (it == databases_.end())
        return std::nullopt;
    return it->second.db;
}

std::string FakeCloudService::Timestamp(const std::string& account, const std::string& databaseId) const
{
    auto lock = Lock();
    auto it = databases_.find({account, databaseId});
    return it == databases_.end() ? std::string() : TimestampLocked(it->second);
}

// Caller holds the lock. Both the account and token headers are needed, and the token must map to
// exactly that account name; anything else gets 401.
bool FakeCloudService::Authorise(const FakeRequest& rq, FakeReply& rp, std::string& account) const
{
    const std::string* name = rq.Header("account");
    const std::string* token = rq.Header("token");
    if (name && token) {
        auto it = accounts_.find(*token);
        if (it != accounts_.end() && it->second == *name) {
            account = *name;
            return true;
        }
    }
    Text(rp, 401, "invalid account or token");
    return false;
}

// Exchanges an access code for its account name without an account header. An unknown or missing
// token gets 404 with a JSON error; a success leaves the reply's status as it is.
void FakeCloudService::OnAccount(const FakeRequest& rq, FakeReply& rp)
{
    if (!DeclaresJson(rq, rp))
        return;
    auto lock = Lock();
    auto it = accounts_.find(rq.HeaderOr("token"));
    if (it == accounts_.end()) {
        rp.status = 404;
        rp.body = "{\"error\": \"unknown access code\"}";
        return;
    }
    rp.body = "{\"account\": " + fakejson::Quote(it->second) + "}";
}

// Header and body checks run before the lock; authorisation and every access to databases_ run
// under it.
void FakeCloudService::OnSync(const FakeRequest& rq, FakeReply& rp)
{
    std::string name, id, account, clientStamp;
    if (!DeclaresJson(rq, rp) || !DatabaseHeaders(rq, rp, name, id))
        return;
    auto lock = Lock();
    if (!Authorise(rq, rp, account))
        return;
    // The body must be valid JSON and must carry a string timestamp; the client sends an empty one
    // when it holds no copy.
    if (kelbo::JsonWalk(rq.body, nullptr, nullptr) < 0 || !fakejson::StringAt(rq.body, "$|timestamp", clientStamp))
        return Text(rp, 400, "malformed synchronisation body");
    std::set<std::string> known;
    // Reads files[0], files[1], ... until the first index that is missing or not a string. These
    // are the change numbers the client already has, as decimal text.
    for (int i = 0;; ++i) {
        std::string file;
        if (!fakejson::StringAt(rq.body, "$|files[" + std::to_string(i) + "]", file))
            break;
        known.insert(file);
    }
    const bool longPoll = rq.HeaderOr("longpoll") == "1";
    const bool archive = rq.HeaderOr("include_archive") == "1";
    const Key key{account, id};
    // A sync creates the database entry when absent, so it later appears in list-files even with
    // no copy stored.
    Stored& created = databases_[key];
    if (created.db.name.empty())
        created.db.name = name;

    // Records of what the client lacks; empty when nothing is new.
    auto collect = [&](const Stored& stored) {
        std::string records;
        // The full copy goes out as record 0 when the client's stamp differs from the stored one
        // or the archive is asked for. For example, client stamp "1001" equal to the stored stamp,
        // changes 1 and 2 stored and files ["1"]: only record 2 is sent.
        if (!stored.db.history.empty() && (clientStamp != TimestampLocked(stored) || archive))
            records += Record(0, stored.db.history.back().bytes);
        for (const auto& [number, bytes] : stored.db.changes)
            if (!known.count(std::to_string(number)))
                records += Record(number, bytes);
        return records;
    };
    std::string records = collect(created);
    // A long poll only waits when nothing is new; otherwise the records go out at once.
    if (records.empty() && longPoll) {
        const uint64_t serial = created.serial;
        // Wakes when the serial moves or the database is deleted; WaitLocked is handed the held
        // lock and the predicate is checked against shared state.
        const bool news = WaitLocked(lock, longPollMs_, [&] {
            auto it = databases_.find(key);
            return it == databases_.end() || it->second.serial != serial;
        });
        auto it = databases_.find(key);
        if (!news || it == databases_.end()) {
            // No news within longPollMs_, or a deleted database, gives 204; a server shutting down
            // gives 503 instead.
            rp.status = Stopping() ? 503 : 204;
            rp.body.clear();
            return;
        }
        records = collect(it->second);
    }
    // The entry is known to exist here: either no wait happened, or the check above returned when
    // it was gone.
    const Stored& stored = databases_[key];
    rp.contentType = "application/octet-stream";
    rp.body = std::move(records);
    if (!stored.db.history.empty())
        rp.headers.emplace_back("timestamp", TimestampLocked(stored));
}

void FakeCloudService::OnUpload(const FakeRequest& rq, FakeReply& rp)
{
    std::string name, id, account;
    if (!DatabaseHeaders(rq, rp, name, id))
        return;
    {
        // The lock is taken only for authorisation and then released, so parsing a large body does
        // not hold up other requests.
        auto lock = Lock();
        if (!Authorise(rq, rp, account))
            return;
    }
    // The content type is checked after authorisation, so a bad token still gets 401 before 415.
    if (!StartsWith(rq.HeaderOr("Content-Type"), "application/octet-stream"))
        return Text(rp, 415, "expected application/octet-stream");
    // Read every record before storing any: a malformed stream stores nothing.
    std::vector<std::pair<uint64_t, std::string>> records;
    const std::string& body = rq.body;
    size_t pos = 0;
    while (pos < body.size()) {
        // Each record needs a full 16-byte header; fewer bytes left means a truncated stream.
        if (body.size() - pos < 16)
            return Text(rp, 400, "truncated record header");
        const uint64_t number = ReadLe64(body.data() + pos);
        const uint64_t size = ReadLe64(body.data() + pos + 8);
        pos += 16;
        // Compares against the bytes left rather than adding to pos, so a huge size cannot
        // overflow the check.
        if (size > body.size() - pos)
            return Text(rp, 400, "record longer than the body");
        records.emplace_back(number, body.substr(pos, static_cast<size_t>(size)));
        pos += static_cast<size_t>(size);
    }
    {
        auto lock = Lock();
        Stored& stored = databases_[{account, id}];
        if (stored.db.name.empty())
            stored.db.name = name;
        // Records are applied in stream order. Every record 0 stores a new full copy with its own
        // stamp, and a change number seen twice keeps the later bytes.
        for (auto& [number, bytes] : records) {
            if (number == 0) {
                StoreMainLocked(stored, std::move(bytes));
            } else {
                stored.db.changes[number] = std::move(bytes);
                ++stored.serial;
            }
        }
        rp.contentType = "text/plain";
        if (!stored.db.history.empty())
            rp.headers.emplace_back("timestamp", TimestampLocked(stored));
    }
    // Wakes long polls of this and every other database; each poller re-checks its own serial.
    NotifyAll();
}

// Looks up a stored full copy by the id that PutMain or list-files reported. An unknown database
// and an unknown version both get 404.
void FakeCloudService::OnDownload(const FakeRequest& rq, FakeReply& rp)
{
    std::string name, id, account;
    if (!DeclaresJson(rq, rp) || !DatabaseHeaders(rq, rp, name, id))
        return;
    const std::string version = rq.HeaderOr("history_id");
    auto lock = Lock();
    if (!Authorise(rq, rp, account))
        return;
    auto it = databases_.find({account, id});
    if (it != databases_.end()) {
        for (const Version& v : it->second.db.history) {
            if (v.id == version) {
                rp.contentType = "application/octet-stream";
                rp.body = v.bytes;
                return;
            }
        }
    }
    Text(rp, 404, "no such version");
}

// Lists the account's databases as a JSON array; an account with none gets "[]".
void FakeCloudService::OnListFiles(const FakeRequest& rq, FakeReply& rp)
{
    std::string account;
    if (!DeclaresJson(rq, rp))
        return;
    auto lock = Lock();
    if (!Authorise(rq, rp, account))
        return;
    std::string json = "[";
    bool first = true;
    // databases_ is ordered by (account, id), so the databases come out sorted by database id.
    for (const auto& [key, stored] : databases_) {
        if (key.first != account)
            continue;
        const Database& db = stored.db;
        json += first ? "" : ", ";
        first = false;
        // The size is that of the newest full copy, or 0 when only change files or nothing are
        // stored.
        const size_t size = db.history.empty() ? 0 : db.history.back().bytes.size();
        json += "{\"database_id\": " + fakejson::Quote(key.second) + ", \"name\": " + fakejson::Quote(db.name + ".kbf") +
                ", \"size\": " + std::to_string(size) + ", \"history\": [";
        // The history is written newest first.
        for (auto v = db.history.rbegin(); v != db.history.rend(); ++v) {
            json += v == db.history.rbegin() ? "" : ", ";
            json += "{\"id\": " + fakejson::Quote(v->id) + ", \"date_ms\": " + std::to_string(v->dateMs) +
                    ", \"size\": " + std::to_string(v->bytes.size()) + "}";
        }
        json += "]}";
    }
    rp.body = json + "]";
}

// Removes the database with all its changes and copies; a second delete of the same id gets 404.
void FakeCloudService::OnDelete(const FakeRequest& rq, FakeReply& rp)
{
    std::string name, id, account;
    if (!DeclaresJson(rq, rp) || !DatabaseHeaders(rq, rp, name, id))
        return;
    {
        auto lock = Lock();
        if (!Authorise(rq, rp, account))
            return;
        if (databases_.erase({account, id}) == 0)
            return Text(rp, 404, "no such database");
        rp.body.clear();
    }
    // Wakes long polls on the deleted database so they answer 204 instead of waiting out their
    // time.
    NotifyAll();
}

} // namespace testing_support
