/*
 * Talks to Dropbox's HTTP API to link an account, list, upload, download, wait for changes and
 * delete. TDropboxAuth holds the token and retry settings. Its Post adds the bearer token and, on
 * a 401, renews the token once with the refresh token and repeats the request. Its Send wraps Post
 * in a retry loop for replies TransientReply counts as passing. Each Execute resets its outputs
 * and reports through Result (0, a transport code, kUnexpectedStatus or kMissingValue) and
 * ReplyText. Large uploads go through an upload session, and delete batches may poll a job at the
 * service. The stored Dropbox credentials live in the credentials store under the Dropbox channel.
 */
#include "sync/DropboxClient.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Utf.h"
#include "services/Logger.h"
#include "storage/DataBase.h"
#include "sync/CloudClient.h"
#include "sync/Json.h"

#include <algorithm>
#include <cstddef>

#include <openssl/rand.h>
#include <openssl/sha.h>

namespace Dropbox {

namespace {

const net::Header kJsonType{"Content-Type", "application/json"};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Base64 with the URL alphabet and no padding. Every 3 bytes give 4 characters, and a trailing 1
// or 2 bytes give 2 or 3. For example, 32 bytes are ten groups of 3 plus 2, which gives 40 + 3 =
// 43 characters; that is the length of both the verifier and the SHA-256 challenge.
std::string Base64Url(const uint8_t* bytes, size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        // Missing bytes of the last group count as zero. The checks below leave out the characters
        // those bytes would make.
        const uint32_t n = (uint32_t(bytes[i]) << 16) | (i + 1 < size ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < size ? uint32_t(bytes[i + 2]) : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        if (i + 1 < size)
            out += kAlphabet[(n >> 6) & 63];
        if (i + 2 < size)
            out += kAlphabet[n & 63];
    }
    return out;
}

// The raw text of the string at the path, without its quotes and undecoded.
bool RawStringAt(const std::string& json, const std::string& path, std::string& out)
{
    // Unlike JsonGetString, this keeps escape sequences as written. That is what must go back to
    // the service unchanged, such as cursors and session ids, or be compared with plain tags. out
    // is left untouched when this returns false.
    int start = 0, length = 0;
    if (kelbo::JsonFind(json, path, &start, &length) != kelbo::kJsonString || length < 2)
        return false;
    out = json.substr(static_cast<size_t>(start) + 1, static_cast<size_t>(length) - 2);
    return true;
}

// The token reply of a 200: the access token (and refresh token), or -7 with the
// service's description.
void TakeTokenReply(std::string reply, int32_t& result, std::string& text, std::string* refresh)
{
    // reply is taken by value because the caller passes Text both as reply and as text; writing
    // text then cannot change what is read. Without an access token, result becomes kMissingValue
    // and text becomes error_description, or the whole reply when there is none. refresh may be
    // null.
    const std::string token = rtl::ToUtf8(JsonGetString(reply, "$|access_token"));
    if (!token.empty()) {
        text = token;
        if (refresh)
            *refresh = rtl::ToUtf8(JsonGetString(reply, "$|refresh_token"));
        return;
    }
    result = kMissingValue;
    const std::string description = rtl::ToUtf8(JsonGetString(reply, "$|error_description"));
    text = description.empty() ? reply : description;
}

// grant must already be form-encoded. The key and secret are encoded here, and the secret is left
// out when empty, which is the PKCE case.
std::string TokenBody(const std::string& grant, const std::string& key, const std::string& secret)
{
    std::string body = grant + "&client_id=" + FormEncode(key);
    if (!secret.empty())
        body += "&client_secret=" + FormEncode(secret);
    return body;
}

const net::Header kFormType{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"};

} // namespace

// The quotes are stripped only when the token starts with one, and escapes are then decoded. A
// value that is not a string gives empty.
std::u16string JsonGetString(std::string_view json, std::string_view path)
{
    int start = 0, length = 0;
    if (kelbo::JsonFind(json, path, &start, &length) != kelbo::kJsonString)
        return {};
    std::string_view token = json.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    if (!token.empty() && token.front() == '"')
        token = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
    return kelbo::JsonUnescapeString(token);
}

// Percent-encodes every byte outside A-Z, a-z, 0-9, '-', '.', '_' and '~', with upper-case hex.
// For example, "a b/" gives "a%20b%2F". Multibyte UTF-8 characters are encoded byte by byte.
std::string FormEncode(std::string_view value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The PKCE S256 challenge: the SHA-256 of the verifier's text, in base64url without padding.
std::string PkceChallenge(const std::string& verifier)
{
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(verifier.data()), verifier.size(), digest);
    return Base64Url(digest, sizeof digest);
}

// With an app secret, the secret is sent at the token exchange. Without one, a random 32-byte
// verifier is made and its challenge is sent instead, and a.verifier must reach TGetTokenThread.
// token_access_type=offline asks for a refresh token as well.
TAuthorization BeginAuthorization(const kelbo::TSyncEndpoints& endpoints)
{
    TAuthorization a;
    std::string query = "client_id=" + FormEncode(endpoints.dropboxAppKey) +
                        "&response_type=code&token_access_type=offline";
    if (endpoints.dropboxAppSecret.empty()) {
        uint8_t random[32];
        if (RAND_bytes(random, sizeof random) != 1)
            return a; // no secure random source: no address, nothing can be linked
        a.verifier = Base64Url(random, sizeof random);
        query += "&code_challenge=" + PkceChallenge(a.verifier) + "&code_challenge_method=S256";
    }
    // An empty url stays empty, without the query, so a missing web host or random source shows as
    // an empty address.
    a.url = endpoints.dropboxWeb.Url("oauth2/authorize");
    if (!a.url.empty())
        a.url += "?" + query;
    return a;
}

// JSON-escaped text, for putting a path inside the hand-built bodies and Dropbox-API-Arg headers
// below.
std::string EscapedPath(const std::u16string& path) { return kelbo::JsonEscapeString(path); }

std::string PathBody(const std::string& escapedPath)
{
    return "{\"path\": \"" + escapedPath + "\", \"include_non_downloadable_files\": false }";
}

// The cursor goes in as it stands, because RawStringAt keeps it in its escaped form.
std::string CursorBody(const std::string& cursor) { return "{\"cursor\": \"" + cursor + "\" }"; }

// overwrite makes a repeated upload to the same path replace the earlier file.
std::string UploadArg(const std::string& escapedPath)
{
    return "{\"path\": \"" + escapedPath + "\", \"mode\": \"overwrite\", \"mute\": true}";
}

std::string DownloadArg(const std::string& escapedPath) { return "{\"path\": \"" + escapedPath + "\" }"; }

// One entry object for each path, comma-separated. An empty list gives an empty entries array.
std::string DeleteBody(const std::vector<std::u16string>& paths)
{
    std::string entries;
    for (const std::u16string& path : paths) {
        if (!entries.empty())
            entries += ",";
        entries += "{ \"path\": \"" + EscapedPath(path) + "\" }";
    }
    return "{ \"entries\": [ " + entries + " ] }";
}

// ---- Token handling ----

void TDropboxAuth::Assign(const kelbo::TStoredCredentials& credentials, const kelbo::TSyncEndpoints& endpoints)
{
    // ApiHost is where Post sends a token renewal, whatever host the request itself goes to.
    Token = rtl::ToUtf8(credentials.token);
    RefreshToken = rtl::ToUtf8(credentials.refreshToken);
    ApiHost = TServiceHost::Of(endpoints.dropboxApi, endpoints);
    AppKey = endpoints.dropboxAppKey;
    AppSecret = endpoints.dropboxAppSecret;
}

// Sends once with the current token. Only a completed 401 with a refresh token at hand leads to
// renewal. If the renewal fails in any way, the first 401 reply is returned unchanged. After a
// renewal, the new token replaces Token for later requests and is also set in NewToken, and the
// request is sent once more. A second 401 is returned as it is.
kelbo::TPostResult TDropboxAuth::Post(const TServiceHost& host, const std::string& path,
                                      const std::vector<net::Header>& headers, const std::vector<uint8_t>& body,
                                      net::CancelToken& cancel)
{
    auto send = [&] {
        // Built anew for each send, so the repeat after a renewal carries the renewed Token.
        std::vector<net::Header> all{{"Authorization", "Bearer " + Token}};
        all.insert(all.end(), headers.begin(), headers.end());
        return kelbo::HttpsPost(host, path, std::move(all), body, &cancel, KelboSync::UserAgent());
    };
    kelbo::TPostResult reply = send();
    if (reply.result != 0 || reply.status != 401 || RefreshToken.empty())
        return reply;
    // The refresh grant uses the same app key and secret as the first code exchange.
    auto renewal = kelbo::HttpsPost(
        ApiHost, "oauth2/token", {kFormType},
        Bytes(TokenBody("grant_type=refresh_token&refresh_token=" + FormEncode(RefreshToken), AppKey, AppSecret)),
        &cancel, KelboSync::UserAgent());
    if (renewal.result != 0 || renewal.status != 200)
        return reply;
    const std::string token = rtl::ToUtf8(JsonGetString(kelbo::ReplyToText(renewal.reply), "$|access_token"));
    if (token.empty())
        return reply;
    Token = NewToken = token;
    return send();
}

bool TransientReply(const kelbo::TPostResult& reply, bool transportFailures, int64_t* namedWaitMs)
{
    if (namedWaitMs)
        *namedWaitMs = -1;
    if (reply.result != 0)
        return transportFailures && reply.result == net::kRequestSendFailed && reply.failure != net::Failure::Cancelled;
    const bool rateLimited = reply.status == 429;
    const bool serverError = reply.status >= 500 && reply.status <= 599;
    if (reply.status != 409 && !rateLimited && !serverError)
        return false;
    const std::string text = kelbo::ReplyToText(reply.reply);
    // A write that met others in the user's Dropbox: "too_many_write_operations/..",
    // "path/too_many_write_operations/.." and the like.
    const bool busy =
        rtl::ToUtf8(JsonGetString(text, "$|error_summary")).find("too_many_write_operations") != std::string::npos;
    if (!rateLimited && !serverError && !busy)
        return false;
    double seconds = 0;
    if (namedWaitMs && reply.retryAfterMs >= 0)
        *namedWaitMs = reply.retryAfterMs;
    else if (namedWaitMs && kelbo::JsonGetNumber(text, "$|error|retry_after", &seconds) && seconds >= 0)
        *namedWaitMs = static_cast<int64_t>(std::min(seconds, 86400.0) * 1000);
    return true;
}

// attempts 0 means no limit. Otherwise the reply of the last allowed attempt is returned as it is,
// whether passing or not. A cancelled pause also returns the last reply. Retries counts the
// repeats over the object's life; UploadInSession compares it to learn whether its finish was
// repeated.
kelbo::TPostResult TDropboxAuth::Send(const TServiceHost& host, const std::string& path,
                                      const std::vector<net::Header>& headers, const std::vector<uint8_t>& body,
                                      net::CancelToken& cancel)
{
    for (int attempt = 1;; ++attempt) {
        kelbo::TPostResult reply = Post(host, path, headers, body, cancel);
        // After attempt n, a named wait is raised to at least DelayMs(n-1), and an unnamed one is
        // DelayMs(n). For example, after attempt 3 with 2000 ms named, the pause is max(2000,
        // DelayMs(2)).
        int64_t named = -1;
        if (!TransientReply(reply, Retry.transportFailures, &named) || (Retry.attempts > 0 && attempt >= Retry.attempts))
            return reply;
        // The wait the service names comes first; when it keeps refusing, the wait grows.
        const int64_t wait = named >= 0 ? std::max(named, Retry.backoff.DelayMs(attempt - 1))
                                        : Retry.backoff.DelayMs(attempt);
        if (!kelbo::Pause(Retry.pause, wait, cancel))
            return reply;
        ++Retries;
    }
}

// ---- Calls ----

void TGetTokenThread::Execute(net::CancelToken& cancel)
{
    // The code exchange carries no bearer header, so HttpsPost is called directly rather than Post
    // or Send, and nothing is retried. The verifier goes along only without an app secret,
    // matching BeginAuthorization. On a non-200, Text keeps the raw reply for the message.
    std::string grant = "code=" + FormEncode(Code) + "&grant_type=authorization_code";
    std::string body = TokenBody(grant, AppKey, AppSecret);
    if (AppSecret.empty())
        body += "&code_verifier=" + FormEncode(Verifier);
    auto reply = kelbo::HttpsPost(Host, "oauth2/token", {kFormType}, Bytes(body), &cancel, KelboSync::UserAgent());
    Result = reply.result;
    Text = kelbo::ReplyToText(reply.reply);
    if (Result != 0)
        return;
    if (reply.status == 200)
        TakeTokenReply(Text, Result, Text, &RefreshToken);
    else
        Result = kUnexpectedStatus;
}

// The account's email becomes Text. A 200 without an email gives kMissingValue, and Text then
// keeps the reply text.
void TGetAccountThread::Execute(net::CancelToken& cancel)
{
    auto reply = Post(Host, "2/users/get_current_account", {}, {}, cancel);
    Result = reply.result;
    Text = kelbo::ReplyToText(reply.reply);
    if (Result != 0)
        return;
    if (reply.status != 200) {
        Result = kUnexpectedStatus;
        return;
    }
    const std::string email = rtl::ToUtf8(JsonGetString(Text, "$|email"));
    if (email.empty())
        Result = kMissingValue;
    else
        Text = email;
}

// Outputs and Requests are reset at each run. A file of at most MaxRequestBytes (0 counts as 1)
// goes in one upload request, a larger one in a session. An empty file always takes the single
// request. A file that cannot be opened reports kUnexpectedStatus, not a transport code.
void TUploadFileThread::Execute(net::CancelToken& cancel)
{
    Result = 0;
    ReplyText.clear();
    Requests = 0;
    rtl::TFileStream file;
    if (!file.Open(rtl::ToPath(LocalPath), rtl::TFileStream::Mode::Read)) {
        Result = kUnexpectedStatus;
        return;
    }
    const uint64_t size = file.Size();
    if (size <= std::max<uint64_t>(MaxRequestBytes, 1))
        Upload(file, size, cancel);
    else
        UploadInSession(file, size, cancel);
}

// A transport failure keeps its code and leaves ReplyText as it was. A completed reply stores its
// text, and any status but 200 becomes kMissingValue.
void TUploadFileThread::TakeReply(const kelbo::TPostResult& reply)
{
    if (reply.result != 0) {
        Result = reply.result;
        return;
    }
    ReplyText = kelbo::ReplyToText(reply.reply);
    if (reply.status != 200)
        Result = kMissingValue;
}

namespace {

const net::Header kOctetType{"Content-Type", "application/octet-stream"};

// Reads exactly count bytes from the current position into piece, resized to fit, and fails on a
// short read. A count of zero succeeds without reading, which the single upload of an empty file
// relies on.
bool ReadPiece(rtl::TFileStream& file, uint64_t count, std::vector<uint8_t>& piece)
{
    piece.resize(static_cast<size_t>(count));
    return count == 0 || file.Read(piece.data(), piece.size()) == piece.size();
}

// offset is the number of bytes the session holds before this request's piece. session is inserted
// as the raw text that RawStringAt read.
std::string SessionCursor(const std::string& session, uint64_t offset)
{
    return "{\"session_id\": \"" + session + "\", \"offset\": " + std::to_string(offset) + "}";
}

// The elements of the array at the path, each as the text from its first byte up to
// the comma or bracket after it: one walk of the array, so that reading every element
// of a long answer does not walk it again for each one.
std::vector<std::string_view> ArrayElements(std::string_view json, std::string_view path)
{
    std::vector<std::string_view> elements;
    int start = 0;
    int length = 0;
    if (kelbo::JsonFind(json, path, &start, &length) != kelbo::kJsonArray)
        return elements;
    const std::string_view array = json.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    // The walk sees only the array's text, so its '[' takes the depth to 1 and the elements sit at
    // depth 1. begin marks an element's first token, and a ',' at depth 1 or the closing ']' ends
    // it. Each span runs up to the delimiter, so whitespace before it is included. An empty array
    // gives no spans.
    struct Walk {
        int depth = 0;
        int begin = -1; // first byte of the element being read
        std::vector<std::pair<int, int>> spans;
    } walk;
    kelbo::JsonWalk(
        array,
        [](int token, const char*, int offset, int, void* data) {
            Walk& w = *static_cast<Walk*>(data);
            if (w.depth == 1 && w.begin < 0 && token != ',' && token != ']')
                w.begin = offset;
            if (token == '[' || token == '{')
                ++w.depth;
            else if (token == ']' || token == '}')
                --w.depth;
            if ((token == ',' && w.depth == 1) || (token == ']' && w.depth == 0)) {
                if (w.begin >= 0)
                    w.spans.emplace_back(w.begin, offset - w.begin);
                w.begin = -1;
            }
        },
        &walk);
    for (const auto& [first, size] : walk.spans)
        elements.push_back(array.substr(static_cast<size_t>(first), static_cast<size_t>(size)));
    return elements;
}

// A session's finish refused because the service holds no such session (any more).
bool SessionGone(const kelbo::TPostResult& reply)
{
    // Only a completed 409 whose raw error_summary starts with lookup_failed/ counts.
    if (reply.result != 0 || reply.status != 409)
        return false;
    std::string summary;
    RawStringAt(kelbo::ReplyToText(reply.reply), "$|error_summary", summary);
    return summary.rfind("lookup_failed/", 0) == 0;
}

} // namespace

// Dropbox's content hash: the SHA-256 of each kContentHashBlockBytes block, then the SHA-256 of
// the joined digests, in lower-case hex. For example, a file of two and a half blocks gives three
// 32-byte digests, 96 bytes, hashed once more into 64 hex characters. It reads from the start and
// leaves the stream at the end.
bool ContentHash(rtl::TFileStream& file, std::string& hash)
{
    if (!file.Seek(0))
        return false;
    const uint64_t size = file.Size();
    std::vector<uint8_t> block;
    std::string digests;
    uint8_t digest[SHA256_DIGEST_LENGTH];
    for (uint64_t at = 0; at < size; at += kContentHashBlockBytes) {
        if (!ReadPiece(file, std::min(kContentHashBlockBytes, size - at), block))
            return false;
        SHA256(block.data(), block.size(), digest);
        digests.append(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    SHA256(reinterpret_cast<const uint8_t*>(digests.data()), digests.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    hash.clear();
    for (const uint8_t b : digest) {
        hash += kHex[b >> 4];
        hash += kHex[b & 15];
    }
    return true;
}

// Asks ApiHost, not Host, for RemotePath's metadata. The upload counts as done only when the path
// is a file of the same size whose content_hash equals the local one. Any other outcome, including
// a failed request, returns false and leaves Result and ReplyText to the caller. On true,
// ReplyText holds the metadata reply and Result is 0.
bool TUploadFileThread::ArrivedBefore(rtl::TFileStream& file, uint64_t size, net::CancelToken& cancel)
{
    const kelbo::TPostResult reply =
        Send(ApiHost, "2/files/get_metadata", {kJsonType}, Bytes("{\"path\": \"" + RemotePath + "\"}"), cancel);
    if (reply.result != 0 || reply.status != 200)
        return false;
    const std::string text = kelbo::ReplyToText(reply.reply);
    std::string tag, remoteHash, localHash;
    double remoteSize = -1;
    if (!RawStringAt(text, "$|.tag", tag) || tag != "file" || !kelbo::JsonGetNumber(text, "$|size", &remoteSize) ||
        remoteSize != static_cast<double>(size) || !RawStringAt(text, "$|content_hash", remoteHash) ||
        !ContentHash(file, localHash) || remoteHash != localHash)
        return false;
    ReplyText = text;
    Result = 0;
    return true;
}

// Reads the whole file into memory and sends it in one request. The path rides in Dropbox-API-Arg
// and the bytes form the body.
void TUploadFileThread::Upload(rtl::TFileStream& file, uint64_t size, net::CancelToken& cancel)
{
    std::vector<uint8_t> bytes;
    if (!ReadPiece(file, size, bytes)) {
        Result = kUnexpectedStatus;
        return;
    }
    ++Requests;
    TakeReply(Send(Host, "2/files/upload", {{"Dropbox-API-Arg", UploadArg(RemotePath)}, kOctetType}, bytes, cancel));
}

// The piece size is PieceBytes, held within 1 and max(MaxRequestBytes, 1). The first piece opens
// the session, middle pieces are appended at their starting offset, and the remaining 1 to piece
// bytes go with the finish. For example, size 25 with piece 10: start sends bytes 0-9, and 15 > 10
// appends 10-19 at offset 10. Then 5 > 10 fails, the finish sends 20-24 at offset 20, and Requests
// ends at 3.
void TUploadFileThread::UploadInSession(rtl::TFileStream& file, uint64_t size, net::CancelToken& cancel)
{
    const uint64_t piece = std::max<uint64_t>(1, std::min(PieceBytes, std::max<uint64_t>(MaxRequestBytes, 1)));
    std::vector<uint8_t> bytes;
    if (!ReadPiece(file, piece, bytes)) {
        Result = kUnexpectedStatus;
        return;
    }
    ++Requests;
    kelbo::TPostResult reply = Send(Host, "2/files/upload_session/start",
                                    {{"Dropbox-API-Arg", "{\"close\": false}"}, kOctetType}, bytes, cancel);
    TakeReply(reply);
    if (Result != 0)
        return;
    std::string session;
    // A 200 without a session_id gives kMissingValue.
    if (!RawStringAt(ReplyText, "$|session_id", session) || session.empty()) {
        Result = kMissingValue;
        return;
    }
    uint64_t offset = piece;
    while (size - offset > piece) {
        if (!ReadPiece(file, piece, bytes)) {
            Result = kUnexpectedStatus;
            return;
        }
        ++Requests;
        reply = Send(Host, "2/files/upload_session/append_v2",
                     {{"Dropbox-API-Arg", "{\"cursor\": " + SessionCursor(session, offset) + ", \"close\": false}"},
                      kOctetType},
                     bytes, cancel);
        // A piece sent again after its answer was lost is already there: the service
        // names the offset it holds.
        double held = -1;
        const bool arrived = reply.result == 0 && reply.status == 409 &&
                             kelbo::JsonGetNumber(kelbo::ReplyToText(reply.reply), "$|error|correct_offset", &held) &&
                             held == static_cast<double>(offset + piece);
        // Only a 409 naming exactly the end of this piece counts as delivered. Any other error
        // stops the upload before the finish.
        if (!arrived) {
            TakeReply(reply);
            if (Result != 0)
                return;
        }
        offset += piece;
    }
    if (!ReadPiece(file, size - offset, bytes)) {
        Result = kUnexpectedStatus;
        return;
    }
    ++Requests;
    const std::string commit =
        "{\"path\": \"" + RemotePath + "\", \"mode\": \"overwrite\", \"mute\": true}";
    // Retries also counts repeats from earlier requests of this upload. Comparing it with its
    // value before the finish tells whether the finish itself was sent more than once.
    const int sentBefore = Retries;
    reply = Send(Host, "2/files/upload_session/finish",
                 {{"Dropbox-API-Arg", "{\"cursor\": " + SessionCursor(session, offset) + ", \"commit\": " + commit + "}"},
                  kOctetType},
                 bytes, cancel);
    // A finish sent again after its answer was lost finds the session gone: the first
    // one may have committed the file. That counts only for these very bytes.
    if (Retries > sentBefore && SessionGone(reply) && ArrivedBefore(file, size, cancel))
        return;
    TakeReply(reply);
}

// The body is empty and the path rides in Dropbox-API-Arg. The 200 body is the file itself,
// written through WritePrivateFileAtomic; a failed write reports kMissingValue. A non-200 keeps
// its reply text and writes nothing.
void TDownloadFileThread::Execute(net::CancelToken& cancel)
{
    Result = 0;
    ReplyText.clear();
    auto reply = Send(Host, "2/files/download", {{"Dropbox-API-Arg", DownloadArg(RemotePath)}}, {}, cancel);
    if (reply.result != 0) {
        Result = reply.result;
        return;
    }
    if (reply.status != 200) {
        ReplyText = kelbo::ReplyToText(reply.reply);
        Result = kUnexpectedStatus;
        return;
    }
    if (!rtl::WritePrivateFileAtomic(rtl::ToPath(LocalPath), reply.reply))
        Result = kMissingValue;
}

// Reads entries by index until one has no .tag, so entries keep reply order. Tags other than file
// and folder are skipped. Names and revs are decoded. Returns the cursor to continue with when
// has_more is true, else empty; LastCursor keeps the reply's cursor either way.
std::string TListFilesThread::ParseListFolderReply(const std::vector<uint8_t>& reply)
{
    const std::string text = kelbo::ReplyToText(reply);
    for (int i = 0;; ++i) {
        const std::string at = "$|entries[" + std::to_string(i) + "]|";
        std::string tag;
        if (!RawStringAt(text, at + ".tag", tag))
            break;
        FileInfo info{JsonGetString(text, at + "name"), JsonGetString(text, at + "rev")};
        if (tag == "file")
            Files.push_back(std::move(info));
        else if (tag == "folder")
            Folders.push_back(std::move(info));
    }
    // The cursor goes back as it came: its raw JSON text between the quotes.
    LastCursor.clear();
    RawStringAt(text, "$|cursor", LastCursor);
    return kelbo::JsonFind(text, "$|has_more", nullptr, nullptr) == kelbo::kJsonTrue ? LastCursor : std::string();
}

// A 409 whose summary starts with path/not_found counts as success with empty lists. Pages follow
// the cursor until has_more ends or a continue fails. After a failed page, the earlier pages stay
// in Files and Folders, but LastCursor is cleared and ReplyText and Result are set.
void TListFilesThread::Execute(net::CancelToken& cancel)
{
    Result = 0;
    ReplyText.clear();
    Files.clear();
    Folders.clear();
    auto reply = Send(Host, "2/files/list_folder", {kJsonType}, Bytes(PathBody(FolderPath)), cancel);
    if (reply.result == 0 && reply.status == 409 &&
        rtl::ToUtf8(JsonGetString(kelbo::ReplyToText(reply.reply), "$|error_summary")).rfind("path/not_found", 0) == 0) {
        return; // the folder is not there yet: nothing has been written to it
    }
    if (reply.result == 0 && reply.status == 200) {
        std::string cursor = ParseListFolderReply(reply.reply);
        while (!cursor.empty()) {
            reply = Send(Host, "2/files/list_folder/continue", {kJsonType}, Bytes(CursorBody(cursor)), cancel);
            if (reply.result != 0 || reply.status != 200)
                break;
            cursor = ParseListFolderReply(reply.reply);
        }
    }
    if (reply.result != 0 || reply.status != 200) {
        ReplyText = kelbo::ReplyToText(reply.reply);
        LastCursor.clear();
    }
    // A completed non-200, such as a 500 left after Send's retries, gives kUnexpectedStatus. A
    // transport failure keeps its own code.
    Result = reply.result == 0 && reply.status != 200 ? kUnexpectedStatus : reply.result;
}

// Fails unless changes is a JSON boolean. backoff is in seconds, capped at one day, and is 0 when
// missing or not positive. For example, backoff 30 gives 30000 ms.
bool ParseLongPollReply(std::string_view reply, bool& changes, int64_t& backoffMs)
{
    const int type = kelbo::JsonFind(reply, "$|changes", nullptr, nullptr);
    if (type != kelbo::kJsonTrue && type != kelbo::kJsonFalse)
        return false;
    changes = type == kelbo::kJsonTrue;
    double seconds = 0;
    backoffMs = kelbo::JsonGetNumber(reply, "$|backoff", &seconds) && seconds > 0
                    ? static_cast<int64_t>(std::min(seconds, 86400.0) * 1000)
                    : 0;
    return true;
}

// First waits DelayMs; a cancelled wait reports kRequestSendFailed. Without a cursor, it fetches
// the folder's latest cursor, which stays in Cursor for later runs. The poll itself goes to
// NotifyHost through plain HttpsPost, so neither token renewal nor Send's retries apply to it. A
// non-200 sets RetryAfterMs when TransientReply counts it as passing (transport failures
// excluded), and sets Reset for a 409 whose summary starts with reset.
void TLongPollThread::Execute(net::CancelToken& cancel)
{
    Result = 0;
    ReplyText.clear();
    Changes = false;
    BackoffMs = 0;
    RetryAfterMs = -1;
    Reset = false;
    if (!kelbo::Pause(Retry.pause, DelayMs, cancel)) {
        Result = net::kRequestSendFailed;
        return;
    }
    if (Cursor.empty()) {
        auto reply =
            Send(Host, "2/files/list_folder/get_latest_cursor", {kJsonType}, Bytes(PathBody(FolderPath)), cancel);
        Result = reply.result;
        if (reply.result != 0 || reply.status != 200) {
            ReplyText = kelbo::ReplyToText(reply.reply);
            if (Result == 0)
                Result = kUnexpectedStatus;
            return;
        }
        if (!RawStringAt(kelbo::ReplyToText(reply.reply), "$|cursor", Cursor)) {
            Result = kMissingValue;
            return;
        }
    }
    // The wait carries no token.
    auto wait = kelbo::HttpsPost(NotifyHost, "2/files/list_folder/longpoll", {kJsonType}, Bytes(CursorBody(Cursor)),
                                 &cancel, KelboSync::UserAgent());
    Result = wait.result;
    if (Result != 0)
        return;
    ReplyText = kelbo::ReplyToText(wait.reply);
    if (wait.status != 200) {
        Result = kUnexpectedStatus;
        int64_t named = -1;
        if (TransientReply(wait, false, &named))
            RetryAfterMs = named;
        Reset = wait.status == 409 &&
                rtl::ToUtf8(JsonGetString(ReplyText, "$|error_summary")).rfind("reset", 0) == 0;
        return;
    }
    if (!ParseLongPollReply(ReplyText, Changes, BackoffMs))
        Result = kMissingValue;
}

// Runs rounds until every path is confirmed or the rounds run out: Retry.attempts of them, or 5
// when that is 0. Paths the service asks to retry go into the next round after a growing pause. A
// failed request or a cancelled pause ends the loop. What is left joins NotDeleted, and any
// NotDeleted path turns a Result of 0 into kUnexpectedStatus.
void TDeleteFilesThread::Execute(net::CancelToken& cancel)
{
    Result = 0;
    ReplyText.clear();
    Deleted.clear();
    NotDeleted.clear();
    const int rounds = Retry.attempts > 0 ? Retry.attempts : 5;
    std::vector<std::u16string> todo = Paths;
    for (int round = 1; !todo.empty(); ++round) {
        std::vector<std::u16string> again;
        const bool sent = Round(todo, again, cancel);
        todo = std::move(again);
        if (!sent)
            break; // a request failed: what was not confirmed stays
        if (todo.empty() || round >= rounds || !kelbo::Pause(Retry.pause, Retry.backoff.DelayMs(round), cancel))
            break;
    }
    NotDeleted.insert(NotDeleted.end(), todo.begin(), todo.end());
    if (!NotDeleted.empty() && Result == 0)
        Result = kUnexpectedStatus;
}

// Splits paths into batches of kMaxDeleteBatch; with a limit of 1000, for example, 2500 paths make
// batches of 1000, 1000 and 500. When a batch fails, it and every later path go to again. A
// failing batch has added nothing to the lists before that.
bool TDeleteFilesThread::Round(const std::vector<std::u16string>& paths, std::vector<std::u16string>& again,
                               net::CancelToken& cancel)
{
    // The service refuses a batch of more than kMaxDeleteBatch entries whole.
    for (size_t start = 0; start < paths.size(); start += kMaxDeleteBatch) {
        const auto first = paths.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), start + kMaxDeleteBatch));
        if (!Batch({first, last}, again, cancel)) {
            again.insert(again.end(), first, paths.end());
            return false;
        }
    }
    return true;
}

// Sends one delete_batch. A complete reply is read at once, and an async_job_id reply is followed
// with delete_batch/check, at most 30 times. failed sends the whole batch to again. complete
// matches entries to paths by position: success or not_found count as deleted,
// too_many_write_operations as retry, and anything else as not deleted.
bool TDeleteFilesThread::Batch(const std::vector<std::u16string>& paths, std::vector<std::u16string>& again,
                               net::CancelToken& cancel)
{
    auto accept = [&](const kelbo::TPostResult& reply) {
        Result = reply.result;
        if (Result != 0)
            return false;
        ReplyText = kelbo::ReplyToText(reply.reply);
        if (reply.status != 200) {
            Result = kUnexpectedStatus;
            return false;
        }
        return true;
    };
    if (!accept(Send(Host, "2/files/delete_batch", {kJsonType}, Bytes(DeleteBody(paths)), cancel)))
        return false;
    std::string tag;
    RawStringAt(ReplyText, "$|.tag", tag);
    // The job runs on at the service: check it, more slowly each time, until it ends.
    constexpr int kMaxChecks = 30;
    std::string job;
    // An in_progress reply to the first request, or a job reply without its id, cannot be followed
    // up and gives kMissingValue.
    if (tag == "in_progress" || (tag == "async_job_id" && (!RawStringAt(ReplyText, "$|async_job_id", job) || job.empty()))) {
        Result = kMissingValue;
        return false;
    }
    for (int checks = 0; tag == "async_job_id" || tag == "in_progress"; ++checks) {
        if (checks >= kMaxChecks) {
            Result = kMissingValue;
            return false;
        }
        // The pauses are 500, 1000, 2000, 4000 and 8000 ms, then 10000 ms for each later check. A
        // cancelled pause reports kRequestSendFailed.
        if (!kelbo::Pause(Retry.pause, std::min<int64_t>(int64_t(500) << std::min(checks, 5), 10000), cancel)) {
            Result = net::kRequestSendFailed;
            return false;
        }
        if (!accept(Send(Host, "2/files/delete_batch/check", {kJsonType},
                         Bytes("{\"async_job_id\": \"" + job + "\"}"), cancel)))
            return false;
        tag.clear();
        RawStringAt(ReplyText, "$|.tag", tag);
    }
    if (tag == "failed") { // the whole job met too many write operations
        again.insert(again.end(), paths.begin(), paths.end());
        return true;
    }
    if (tag != "complete") {
        Result = kMissingValue;
        return false;
    }
    const std::vector<std::string_view> entries = ArrayElements(ReplyText, "$|entries");
    for (size_t i = 0; i < paths.size(); ++i) {
        // A missing element reads as empty, so when the reply has fewer entries than paths, the
        // rest go to NotDeleted.
        const std::string element(i < entries.size() ? entries[i] : std::string_view());
        std::string entry, failure, lookup;
        RawStringAt(element, "$|.tag", entry);
        RawStringAt(element, "$|failure|.tag", failure);
        RawStringAt(element, "$|failure|path_lookup|.tag", lookup);
        if (entry == "success" || (failure == "path_lookup" && lookup == "not_found"))
            Deleted.push_back(paths[i]); // gone (or never there)
        else if (entry == "failure" && failure == "too_many_write_operations")
            again.push_back(paths[i]);
        else
            NotDeleted.push_back(paths[i]);
    }
    return true;
}

// ---- Stored credentials ----

std::u16string GetDropboxToken() { return kelbo::ProgramCredentials(kelbo::TSyncChannel::Dropbox).token; }

// Like GetDropboxToken, this gives empty when the open database is linked to the cloud channel or
// has no token.
std::u16string GetDropboxAccount() { return kelbo::ProgramCredentials(kelbo::TSyncChannel::Dropbox).account; }

// The store keeps one record per database id, so this replaces any cloud link of the database. It
// returns false when the credentials file cannot be written, and property 3 then keeps its old
// text.
bool SetDropboxCredentials(const std::u16string& account, const std::u16string& token,
                           const std::u16string& refreshToken)
{
    return kelbo::StoreDatabaseCredentials(GetDatabase(), kelbo::DefaultCredentialStore(),
                                           {kelbo::TSyncChannel::Dropbox, account, token, refreshToken});
}

} // namespace Dropbox
