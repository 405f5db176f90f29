#pragma once
// A fake of the maker's cloud synchronisation service, in memory, on one local HTTPS
// server that plays both the account host and the synchronisation host.
//
// Requests (all POST):
//   /auth/account  header "token" = an access code      -> 200 {"account": "..."} | 404
//   /sync          account, token, database (escaped), database_id; JSON body
//                  { "timestamp": "...", "files": ["n", ..., ""] }; optional
//                  "longpoll: 1" and "include_archive: 1"
//                  -> 200 record stream of what the client lacks (the full copy "main"
//                     as id 0 when its timestamp differs or the archive was asked for,
//                     every change file not in "files"), with the "timestamp" header
//                     when a full copy is stored;
//                     a long poll with nothing new waits for an upload, then 204
//   /upload        same headers, Content-Type application/octet-stream, record stream
//                  -> 200 (+ "timestamp"); 415 for another content type; 400 for a
//                     malformed record stream (nothing of it is stored)
//   /download      + history_id                          -> 200 the version's bytes | 404
//   /list-files    account, token                        -> 200 JSON array of databases
//   /delete        account, token, database_id           -> 200 | 404
// Wrong account or token: 401. Missing headers: 400. Records: 8-byte id, 8-byte size
// (little-endian), the bytes; id 0 is "main", any other id a change file's number.
#include "tests/support/FakeHttpsServer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class FakeCloudService : public FakeHttpsServer {
public:
    struct Version {
        std::string id;
        int64_t dateMs = 0;
        std::string bytes;
    };
    struct Database {
        std::string name;                          // file name without extension, UTF-8
        std::map<uint64_t, std::string> changes;   // change number -> bytes
        std::vector<Version> history;              // stored full copies, oldest first
    };

    FakeCloudService();
    explicit FakeCloudService(Options options);
    ~FakeCloudService() override;

    // An account; its access code is also the token of the synchronisation requests.
    void AddAccount(const std::string& account, const std::string& token);
    // How long a long poll waits for news before it answers 204 (default 20 s).
    void SetLongPollMs(int ms);
    // The time stamps of stored full copies: max(this, previous + 1) milliseconds
    // (default: the test clock's time when the fake was made).
    void SetNowMs(int64_t ms);

    // As if another installation uploaded: a change file or a full copy.
    void PutChange(const std::string& account, const std::string& databaseId, const std::string& name,
                   uint64_t number, std::string bytes);
    // Returns the version id.
    std::string PutMain(const std::string& account, const std::string& databaseId, const std::string& name,
                        std::string bytes);
    std::optional<Database> GetDatabase(const std::string& account, const std::string& databaseId) const;
    // The "timestamp" header the service sends for the database ("" without a full copy).
    std::string Timestamp(const std::string& account, const std::string& databaseId) const;

    // Builds a record stream (for tests that play the client by hand).
    static std::string Record(uint64_t id, const std::string& bytes);

private:
    struct Stored {
        Database db;
        uint64_t serial = 0; // grows with every stored change or copy; wakes long polls
    };
    using Key = std::pair<std::string, std::string>; // account, database id

    void Install();
    // The account named by the request when its token is right, else a 401 reply.
    bool Authorise(const FakeRequest& rq, FakeReply& rp, std::string& account) const;
    std::string StoreMainLocked(Stored& stored, std::string bytes);
    std::string TimestampLocked(const Stored& stored) const;

    void OnAccount(const FakeRequest& rq, FakeReply& rp);
    void OnSync(const FakeRequest& rq, FakeReply& rp);
    void OnUpload(const FakeRequest& rq, FakeReply& rp);
    void OnDownload(const FakeRequest& rq, FakeReply& rp);
    void OnListFiles(const FakeRequest& rq, FakeReply& rp);
    void OnDelete(const FakeRequest& rq, FakeReply& rp);

    std::map<std::string, std::string> accounts_; // token -> account
    std::map<Key, Stored> databases_;
    int longPollMs_ = 20000;
    int64_t nowMs_ = 0;
    int64_t lastStampMs_ = 0;
    uint64_t versionCounter_ = 0;
};

} // namespace testing_support
