#pragma once
// A fake of the Dropbox API version 2, in memory, on one local HTTPS server that
// plays the API, content and notification hosts. Each account has its own app folder.
// It refuses what the service refuses, so that a client that passes against it
// speaks the real protocol.
//
// Requests (all POST):
//   /oauth2/token                        form body; grant_type authorization_code (with
//                                        client_secret, or code_verifier for a PKCE code)
//                                        or refresh_token -> 200 {"access_token", ...} |
//                                        400 {"error", "error_description"}
//   /2/users/get_current_account         bearer, no body -> {"account_id", "name", "email", ...}
//   /2/files/list_folder                 ListFolderArg -> {"entries", "cursor", "has_more"}
//   /2/files/list_folder/continue        {"cursor"} -> next page; at the end, the changes since
//   /2/files/list_folder/get_latest_cursor ListFolderArg -> {"cursor"}
//   /2/files/list_folder/longpoll        {"cursor", "timeout"?}, no bearer -> {"changes": bool,
//                                        "backoff"?} once the folder changes or the wait ends
//   /2/files/upload                      Dropbox-API-Arg CommitInfo, octet-stream body
//                                        -> file metadata with "rev"
//   /2/files/upload_session/start        Dropbox-API-Arg {"close"?}, body -> {"session_id"}
//   /2/files/upload_session/append_v2    Dropbox-API-Arg {"cursor": {"session_id", "offset"}, "close"?}
//   /2/files/upload_session/finish       Dropbox-API-Arg {"cursor", "commit": CommitInfo} -> metadata
//   /2/files/download                    Dropbox-API-Arg {"path"}, no body -> the bytes, metadata
//                                        in the Dropbox-API-Result header
//   /2/files/get_metadata                {"path", ...} -> the file's (or folder's) metadata; a
//                                        file's holds "size" and "content_hash"
//   /2/files/delete_batch                {"entries": [{"path"}, ...]} (at most 1,000; more: 400)
//                                        -> {".tag": "async_job_id", ...}
//   /2/files/delete_batch/check          {"async_job_id"} -> in_progress | complete with one
//                                        success or failure per entry
//
// Strictness, as the service: request JSON is read by a strict parser of the fake's
// own (not the client's) and refused (400) when it is not valid JSON, has a field the
// call does not know, lacks a required one or has one of the wrong type; the
// Content-Type must fit the call (RPC calls JSON; uploads octet-stream; download none
// or text/plain; get_current_account no body at all). Paths start with "/"; "/" as
// the root is refused with 400 (the root is ""); a path ending in "/" or whitespace is
// refused with 409 path/malformed_path. Other errors as Dropbox answers them: 401 JSON
// for a bad or expired token, 409 JSON with "error_summary" and "error" for path
// errors, 429 with "Retry-After" and "retry_after" for rate limits, 413 for a body
// above the upload limit. Paths compare case-insensitively (ASCII).
#include "tests/support/FakeHttpsServer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

class FakeDropbox : public FakeHttpsServer {
public:
    FakeDropbox();
    explicit FakeDropbox(Options options);
    ~FakeDropbox() override;

    // The registered app: its key (client id) and, when it has one, its secret.
    // Default key "kelbotestappkey", no secret (PKCE only).
    void SetApp(std::string key, std::string secret = {});
    // A ready access token of the account (created when new).
    void AddToken(const std::string& token, const std::string& email);
    // The token is refused from now on as expired.
    void ExpireToken(const std::string& token);
    // An authorisation code as the authorise page would show it after the user agreed.
    // With a challenge (base64url SHA-256 of the verifier) the code needs the verifier;
    // without one it needs the app secret.
    std::string IssueCode(const std::string& email, const std::string& codeChallenge = {});
    static std::string PkceChallenge(const std::string& verifier);
    // The service's content hash: SHA-256 of each 4 MiB block, the digests joined and
    // hashed again, in lower-case hex.
    static std::string ContentHash(const std::string& bytes);
    static constexpr size_t kDeleteBatchLimit = 1000; // entries of one batch delete

    void SetPageSize(int entries);   // entries per listing page (default 100)
    void SetLongPollMs(int ms);      // longest wait of a long poll (default 30 s)
    void SetNowMs(int64_t ms);       // modification times (default: the test clock at creation)

    // How many milliseconds one second of the service's own waits ("Retry-After",
    // "backoff") lasts here (default 1000); tests whose client waits shortened
    // seconds shorten them here too.
    void SetSecondMs(int ms);
    // Every long poll answer asks for this back-off in seconds (0: none). A long poll
    // on the same cursor that comes before the back-off ended is refused with 429 and
    // counted (BackoffViolations).
    void SetLongPollBackoff(int seconds);
    // The service's clock moves on by ms: the back-offs it asked for end that much
    // sooner (a test ends a long back-off without waiting for it).
    void PassTime(int64_t ms);
    // The next `times` requests to the path are refused with 429: the JSON error names
    // the reason and "retry_after"; with `header` the "Retry-After" header too.
    void RateLimit(const std::string& path, int times, int retryAfterSeconds, bool header = true,
                   const std::string& reason = "too_many_requests");
    // With `on`: a write (upload, session finish, batch delete) that meets another
    // write of the same account is refused with 429 too_many_write_operations, and a
    // listing that meets an identical one still running with 429 too_many_requests
    // (both with "Retry-After: 1"). Writes and listings last holdMs, so they can meet;
    // with releaseAfterRefusals > 0 they end early once that many requests were refused
    // since this call, so a test need not guess how soon its threads start.
    void SetConcurrencyLimits(bool on, int holdMs = 0, unsigned releaseAfterRefusals = 0);
    // Largest body of one upload request (default 150 MiB); a larger one gets 413.
    void SetUploadLimit(uint64_t bytes);
    // A batch delete job answers "in_progress" this many times before it completes (default 1).
    void SetDeleteJobChecks(int checks);
    // The next `count` entries batch deletes process fail with the tag and stay.
    void FailDeleteEntries(int count, const std::string& tag = "too_many_write_operations");
    // Every upload to the path (one request or a session's finish) is refused with the
    // status and a text body, as a service whose storage fails there; 0 lifts it.
    void RefuseUploads(const std::string& path, int status);

    size_t RateLimited() const;       // 429 answers given so far
    size_t BackoffViolations() const; // long polls that came before their back-off ended
    size_t LongPolls() const;         // long polls answered (with changes or not)
    size_t RefusedUploads() const;    // uploads refused by RefuseUploads

    // Files of an account's app folder; PutFile returns the new revision.
    std::string PutFile(const std::string& email, const std::string& path, std::string bytes);
    bool DeleteFile(const std::string& email, const std::string& path);
    std::optional<std::string> FileBytes(const std::string& email, const std::string& path) const;
    std::string FileRev(const std::string& email, const std::string& path) const; // "" when missing
    std::vector<std::string> Paths(const std::string& email) const;               // display paths, sorted

    struct Value; // a parsed request argument (strict JSON)

private:
    struct File {
        std::string display;
        std::string bytes;
        std::string rev;
        std::string id;
        uint64_t serial = 0;
        int64_t modifiedMs = 0;
    };
    struct Deletion {
        std::string lower;
        std::string display;
        uint64_t serial = 0;
    };
    struct Account {
        std::string accountId;
        std::map<std::string, File> files; // by lower-case path
        std::vector<Deletion> deletions;
        int writing = 0;                   // writes in progress
    };
    struct Cursor {
        std::string email;
        std::string folder;               // lower-case, "" for the root
        std::vector<std::string> pending; // entries not returned yet
        uint64_t serial = 0;              // changes after this are news
        int64_t quietUntilMs = 0;         // the back-off its last long poll asked for (steady ms)
    };
    struct Code {
        std::string email;
        std::string challenge;
    };
    struct Session {
        std::string email;
        std::string bytes;
        bool closed = false;
    };
    struct Job {
        std::string email;
        std::vector<std::string> paths; // as sent
        int checksLeft = 0;
        bool done = false;
        std::string result;
    };
    struct Limit {
        int times = 0;
        int seconds = 1;
        bool header = true;
        std::string reason;
    };

    void Install();
    // The account of the bearer token, or a 401 reply.
    Account* AuthoriseLocked(const FakeRequest& rq, FakeReply& rp, std::string& email);
    Account& AccountLocked(const std::string& email);
    std::string PutLocked(Account& account, const std::string& path, std::string bytes);
    bool DeleteLocked(Account& account, const std::string& lower, std::string* metadata);
    std::string MetadataLocked(const File& file) const;
    std::string TimeText(int64_t ms) const;
    bool FolderExistsLocked(const Account& account, const std::string& folder) const;
    std::vector<std::string> ListLocked(const Account& account, const std::string& folder) const;
    std::vector<std::string> ChangesLocked(const Account& account, const std::string& folder, uint64_t since) const;
    std::string NewCursorLocked(Cursor cursor, bool& hasMore, std::string& page);
    std::string NewAccessTokenLocked(const std::string& email);
    // The account of a request that no rate limit refuses and whose token is good, or
    // nullptr with the 429 or 401 reply set.
    Account* AdmitLocked(const FakeRequest& rq, FakeReply& rp, std::string& email);
    // A rate limit on demand for this request: true when it answered 429.
    bool RateLimitedLocked(const FakeRequest& rq, FakeReply& rp);
    void TooManyLocked(FakeReply& rp, const std::string& reason, int seconds, bool header);
    // An upload body of the wrong type or above the limit: true when it answered 400 or 413.
    bool ContentRefusedLocked(const FakeRequest& rq, FakeReply& rp, const std::string& call);
    // The steady clock of back-offs (ms), moved on by PassTime.
    int64_t ClockMsLocked() const;
    // Holds a write or listing of the account for holdMs, the lock released meanwhile.
    void HoldLocked(std::unique_lock<std::mutex>& lock);
    // The upload session a cursor names, or a 409 reply (finish: as lookup_failed).
    Session* FindSessionLocked(const Value& cursor, const std::string& email, FakeReply& rp, bool finish);
    // Stores an upload's bytes at the path as CommitInfo asks; the metadata or an error reply.
    bool CommitLocked(Account& account, const Value& commit, std::string bytes, FakeReply& rp, std::string& metadata);

    void OnToken(const FakeRequest& rq, FakeReply& rp);
    void OnAccount(const FakeRequest& rq, FakeReply& rp);
    void OnListFolder(const FakeRequest& rq, FakeReply& rp);
    void OnContinue(const FakeRequest& rq, FakeReply& rp);
    void OnLatestCursor(const FakeRequest& rq, FakeReply& rp);
    void OnLongPoll(const FakeRequest& rq, FakeReply& rp);
    void OnUpload(const FakeRequest& rq, FakeReply& rp);
    void OnSessionStart(const FakeRequest& rq, FakeReply& rp);
    void OnSessionAppend(const FakeRequest& rq, FakeReply& rp);
    void OnSessionFinish(const FakeRequest& rq, FakeReply& rp);
    void OnDownload(const FakeRequest& rq, FakeReply& rp);
    void OnGetMetadata(const FakeRequest& rq, FakeReply& rp);
    void OnDeleteBatch(const FakeRequest& rq, FakeReply& rp);
    void OnDeleteCheck(const FakeRequest& rq, FakeReply& rp);

    std::string appKey_ = "kelbotestappkey";
    std::string appSecret_;
    std::map<std::string, Account> accounts_;     // by e-mail address
    std::map<std::string, std::string> tokens_;   // access token -> e-mail
    std::set<std::string> expired_;
    std::map<std::string, std::string> refreshTokens_;
    std::map<std::string, Code> codes_;
    std::map<std::string, Cursor> cursors_;
    std::map<std::string, Session> sessions_;
    std::map<std::string, Job> jobs_;
    std::map<std::string, Limit> limits_;         // by request path
    std::multiset<std::string> listingsRunning_;  // account + call + body
    uint64_t serial_ = 0;
    uint64_t counter_ = 0;
    int pageSize_ = 100;
    int longPollMs_ = 30000;
    int64_t nowMs_ = 0;
    int64_t passedMs_ = 0; // PassTime: added to the steady clock
    int secondMs_ = 1000;
    int longPollBackoff_ = 0;
    bool concurrencyLimits_ = false;
    int holdMs_ = 0;
    size_t releaseAtRefusals_ = 0; // 0: a hold always lasts holdMs_
    uint64_t uploadLimit_ = uint64_t(150) << 20;
    int deleteJobChecks_ = 1;
    int failDeleteEntries_ = 0;
    std::string failDeleteTag_;
    size_t rateLimited_ = 0;
    size_t backoffViolations_ = 0;
    size_t longPolls_ = 0;
    std::map<std::string, int> refusedUploads_; // lower-case path -> status
    size_t refusedUploadCount_ = 0;
};

} // namespace testing_support
