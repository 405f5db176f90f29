#pragma once
// A small client of the Dropbox API version 2 for an app that keeps its files in
// its own app folder: authorisation (OAuth code flow; with PKCE when no app secret
// is configured), the account's e-mail address, folder listing with continuation,
// long poll for changes, upload, download and batch delete. Each call is a request
// object run on a worker thread (Requests.h).
//
// Remote paths and folder paths are written into the JSON texts with every
// character escaped ("\uXXXX"), so request texts are pure ASCII whatever the names.
// Access tokens of the PKCE flow are short-lived: a request answered 401 renews
// the token once with the stored refresh token and is sent again; the new token is
// handed back (NewToken) for the main thread to store.
//
// Paths follow the service's rules: they start with "/" and never end in "/" (the
// app folder's root is ""). Answers that may succeed later (429 rate limits, 5xx,
// too_many_write_operations) are sent again after the wait the service names
// ("Retry-After", or "retry_after" in the JSON error) or a growing, capped delay, as
// often as the call's TRetryPolicy allows; every other failure ends the call at once.
#include "platform/rtl/Stream.h"
#include "sync/Credentials.h"
#include "sync/Requests.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dropbox {

using kelbo::TServiceHost;

// Dropbox's own codes beside those of the request: -6 the reply's status was not
// 200 (upload: the local file cannot be read), -7 the reply lacked the expected
// value (upload: status not 200; download: the local file cannot be written).
constexpr int32_t kUnexpectedStatus = -6;
constexpr int32_t kMissingValue = -7;

struct FileInfo {
    std::u16string name;
    std::u16string rev;
};

// The largest body the service takes in one request (150 MiB); larger files go
// through an upload session in pieces.
constexpr uint64_t kMaxRequestBytes = uint64_t(150) << 20;
constexpr uint64_t kSessionPieceBytes = uint64_t(8) << 20;
// The most entries the service takes in one batch delete; more fail the whole call.
constexpr size_t kMaxDeleteBatch = 1000;
// The block of the service's content hash (4 MiB).
constexpr uint64_t kContentHashBlockBytes = uint64_t(4) << 20;

// When a call sends a request again.
struct TRetryPolicy {
    kelbo::TBackoff backoff;          // the delay when the service names none
    int attempts = 1;                 // sends in all (1: none again); 0: until it succeeds or is cancelled
    bool transportFailures = false;   // also when no reply arrived (connection lost, time-out)
    kelbo::TPauseFn pause;            // how the thread waits (empty: it sleeps)
};

// True when a reply may succeed if the request is sent again later: 429, 5xx and
// too_many_write_operations (and, when asked, a request that got no reply at all).
// The wait the service names ("Retry-After", else "retry_after" of the JSON error)
// goes to namedWaitMs, -1 when it names none.
bool TransientReply(const kelbo::TPostResult& reply, bool transportFailures, int64_t* namedWaitMs);

// The string at the path with its quotes removed and "\u" escapes decoded (other
// escapes stay as written); empty when the path holds no string.
std::u16string JsonGetString(std::string_view json, std::string_view path);

// The authorisation page and, for PKCE, the verifier its code must be exchanged
// with. The verifier comes from the system's cryptographic random source.
struct TAuthorization {
    std::string url;
    std::string verifier; // empty when the app secret is used instead
};
TAuthorization BeginAuthorization(const kelbo::TSyncEndpoints& endpoints);
// The PKCE challenge of a verifier: base64url of its SHA-256, without padding.
std::string PkceChallenge(const std::string& verifier);
// The service's content hash of a file's bytes (read from its start): SHA-256 of each
// 4 MiB block, the digests joined and hashed again, in lower-case hex. False when the
// file cannot be read whole.
bool ContentHash(rtl::TFileStream& file, std::string& hash);
// Percent-encoding of a form or query value (RFC 3986 unreserved characters kept).
std::string FormEncode(std::string_view value);

// What every call that carries the access token needs, and the token renewal.
struct TDropboxAuth {
    std::string Token;
    std::string RefreshToken;
    TServiceHost ApiHost;      // where tokens are renewed
    std::string AppKey;
    std::string AppSecret;
    std::string NewToken;      // out: the renewed access token, empty when none was needed
    TRetryPolicy Retry;
    int Retries = 0;           // out: requests sent again after a transient answer

    // Fills the fields from the endpoints and stored credentials.
    void Assign(const kelbo::TStoredCredentials& credentials, const kelbo::TSyncEndpoints& endpoints);
    // POST with "Authorization: Bearer <token>" before the given headers; a 401 with a
    // refresh token renews the token once and sends the request again.
    kelbo::TPostResult Post(const TServiceHost& host, const std::string& path, const std::vector<net::Header>& headers,
                            const std::vector<uint8_t>& body, net::CancelToken& cancel);
    // Post, sent again after transient answers as Retry allows.
    kelbo::TPostResult Send(const TServiceHost& host, const std::string& path, const std::vector<net::Header>& headers,
                            const std::vector<uint8_t>& body, net::CancelToken& cancel);
};

// Exchanges an authorisation code for an access token.
struct TGetTokenThread {
    TServiceHost Host;       // API host
    std::string Code;
    std::string AppKey;
    std::string AppSecret;   // empty: the PKCE verifier is sent instead
    std::string Verifier;
    int32_t Result = 0;
    std::string Text;        // the access token on success, else the error text or reply
    std::string RefreshToken;

    void Execute(net::CancelToken& cancel);
};

// The e-mail address of the token's account.
struct TGetAccountThread : TDropboxAuth {
    TServiceHost Host;
    int32_t Result = 0;
    std::string Text; // the address on success, else the reply

    void Execute(net::CancelToken& cancel);
};

// Uploads a file (replacing the remote one). A file larger than MaxRequestBytes goes
// through an upload session (start, append_v2, finish) in pieces of at most
// PieceBytes; every request stays within MaxRequestBytes.
struct TUploadFileThread : TDropboxAuth {
    TServiceHost Host;          // content host
    int32_t Result = 0;
    std::string ReplyText;
    std::u16string LocalPath;
    std::string RemotePath;     // escaped
    uint64_t MaxRequestBytes = kMaxRequestBytes;
    uint64_t PieceBytes = kSessionPieceBytes;
    int Requests = 0;           // out: requests that carried the file's bytes

    void Execute(net::CancelToken& cancel);

private:
    void Upload(rtl::TFileStream& file, uint64_t size, net::CancelToken& cancel);
    void UploadInSession(rtl::TFileStream& file, uint64_t size, net::CancelToken& cancel);
    void TakeReply(const kelbo::TPostResult& reply);
    // After a session's finish was sent again and the session is gone: true (and the
    // file's metadata in ReplyText) when the file at RemotePath holds these very bytes,
    // so the first finish arrived and only its answer was lost.
    bool ArrivedBefore(rtl::TFileStream& file, uint64_t size, net::CancelToken& cancel);
};

struct TDownloadFileThread : TDropboxAuth {
    TServiceHost Host;          // content host
    std::string RemotePath;     // escaped
    int32_t Result = 0;
    std::string ReplyText;
    std::u16string LocalPath;

    void Execute(net::CancelToken& cancel);
};

// Lists the folder, following "has_more" with continue. A folder that does not
// exist yet lists as empty.
struct TListFilesThread : TDropboxAuth {
    TServiceHost Host;          // API host
    std::string FolderPath;     // escaped
    std::vector<FileInfo> Files;
    std::vector<FileInfo> Folders;
    int32_t Result = 0;
    std::string ReplyText;
    // The cursor of the last page: a long poll on it wakes on any change after the
    // state this listing saw (empty when the listing failed or the folder is missing).
    std::string LastCursor;

    void Execute(net::CancelToken& cancel);
    // Appends the entries of one listing reply; returns the cursor to continue
    // with, or an empty text when there is no more.
    std::string ParseListFolderReply(const std::vector<uint8_t>& reply);
};

// Waits for a change of the folder after the cursor: first DelayMs (the back-off the
// service asked for, or the caller's delay after a failure), then one wait at the
// notification host. Result 0 means the service answered the wait: Changes tells
// whether something changed, BackoffMs how long to wait before the next wait. A
// failed request ends it with the failure; Reset says the cursor is no longer valid
// (the folder must be listed anew). Cancelling stops it at once.
struct TLongPollThread : TDropboxAuth {
    TServiceHost Host;          // API host (cursor)
    TServiceHost NotifyHost;    // notification host (wait)
    std::string FolderPath;     // escaped
    std::string Cursor;         // in: a listing's cursor; empty: ask for the latest one (out: the one waited on)
    int64_t DelayMs = 0;
    int32_t Result = 0;
    std::string ReplyText;
    bool Changes = false;
    int64_t BackoffMs = 0;
    int64_t RetryAfterMs = -1;  // a refused wait's "Retry-After" (or "retry_after"), -1 when none
    bool Reset = false;

    void Execute(net::CancelToken& cancel);
};

// A long poll's answer: false when it holds no "changes" boolean.
bool ParseLongPollReply(std::string_view reply, bool& changes, int64_t& backoffMs);

// Deletes files with files/delete_batch, which usually starts a job that is then
// checked with files/delete_batch/check until it completes. Entries refused with
// too_many_write_operations (or a job that failed so) are sent again after a delay, as
// often as Retry.attempts allows (a few rounds when it is 0). A path counts as deleted
// only when the service says so (or says it is not there). Result 0: every path is
// gone; otherwise the code of the failed request or -6, with NotDeleted listing what
// stays.
struct TDeleteFilesThread : TDropboxAuth {
    TServiceHost Host;          // API host
    std::vector<std::u16string> Paths;
    int32_t Result = 0;
    std::string ReplyText;
    std::vector<std::u16string> Deleted;
    std::vector<std::u16string> NotDeleted;

    void Execute(net::CancelToken& cancel);

private:
    // Every path once, in batches of at most kMaxDeleteBatch; the paths to send again go
    // to `again`, refused ones to NotDeleted. False when a request failed: that batch's
    // paths and those of the batches after it go to `again` too.
    bool Round(const std::vector<std::u16string>& paths, std::vector<std::u16string>& again, net::CancelToken& cancel);
    bool Batch(const std::vector<std::u16string>& paths, std::vector<std::u16string>& again, net::CancelToken& cancel);
};

// Request texts.
std::string PathBody(const std::string& escapedPath);
std::string CursorBody(const std::string& cursor);
std::string UploadArg(const std::string& escapedPath);
std::string DownloadArg(const std::string& escapedPath);
std::string DeleteBody(const std::vector<std::u16string>& paths);
std::string EscapedPath(const std::u16string& path);

// The Dropbox credentials of the open database (GetDatabase) from the credentials
// file; empty when it is not linked to Dropbox.
std::u16string GetDropboxToken();
std::u16string GetDropboxAccount();
// Links the open database to the Dropbox account (replacing a cloud link).
bool SetDropboxCredentials(const std::u16string& account, const std::u16string& token,
                           const std::u16string& refreshToken);

} // namespace Dropbox
