/*
 * Sends one HTTP request through libcurl and returns a filled Response. Perform wraps
 * PerformChecked, which checks the method, address, scheme and headers, opens an optional upload
 * file, configures an easy handle, then drives it through a multi handle in a poll loop that
 * watches a CancelToken and an idle timeout. OnHeader, OnBody and OnUploadRead share one Transfer
 * record, and a failure a callback records takes precedence over libcurl's own result code.
 * Downloads are written to a ".part" file that is renamed into place only when the reply completes
 * with the wanted status. Process-wide state is a one-time libcurl initialisation and a default CA
 * bundle guarded by a mutex.
 */
#include "platform/net/Http.h"

#include "platform/rtl/Stream.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <new>
#include <system_error>

namespace net {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Limit on the summed size of all header lines of one transfer, interim replies included, because
// headerBytes is never reset; passing 262144 bytes aborts with TooLarge.
constexpr size_t kMaxReplyHeaderBytes = 256 * 1024;

// Written once inside call_once; if curl_global_init failed, every later Perform reports an Init
// failure, since the once flag is spent and initialisation is never retried.
bool g_initOk = false;
std::once_flag g_initOnce;

// Guards g_defaultCaBundle, which is read on every request and may be set from another thread.
std::mutex g_caLock;
std::string g_defaultCaBundle;

void GlobalInit()
{
    // Concurrent first callers run the body once; the others wait until it has finished.
    std::call_once(g_initOnce, [] {
        // Transfers run with CURLOPT_NOSIGNAL, so a write to a connection the peer
        // closed must not raise SIGPIPE (which would end the process). An application
        // that installed its own handler keeps it.
        struct sigaction current {};
        // The disposition is replaced only when it is still the default, so a handler the
        // application installed is left in place.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        }
        g_initOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
}

bool IsTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    // OR-ing 0x20 maps 'A'..'Z' onto 'a'..'z' (for example 'Q' 0x51 becomes 'q' 0x71); no other
    // byte lands in that range, so this accepts exactly the ASCII letters.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

// Compares ASCII case-insensitively; bytes outside 'A'..'Z', including non-ASCII ones, must match
// exactly. Strings of different lengths are never equal.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Leading space and tab are removed, and also trailing CR and LF, so a raw header line "Name:
// v\r\n" loses its line end.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Maps a Failure to the public result code. Resolve, Connect, Certificate, Tls, Timeout,
// Cancelled, Dropped, BadReply and TooLarge all fall through to kRequestSendFailed.
int32_t ResultOf(Failure failure)
{
    switch (failure) {
    case Failure::None: return kRequestOk;
    case Failure::Exception: return kRequestException;
    case Failure::Init: return kRequestInitFailed;
    case Failure::BadUrl: return kRequestBadAddress;
    case Failure::BadHeader:
    case Failure::Insecure: return kRequestRefused;
    case Failure::SourceFile: return kRequestSourceFile;
    case Failure::TargetFile: return kRequestTargetFile;
    default: return kRequestSendFailed;
    }
}

// Codes without their own case become Dropped.
Failure FailureOfCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return Failure::None;
    case CURLE_URL_MALFORMAT: return Failure::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return Failure::Resolve;
    case CURLE_COULDNT_CONNECT: return Failure::Connect;
    case CURLE_PEER_FAILED_VERIFICATION: return Failure::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED: return Failure::Tls;
    case CURLE_OPERATION_TIMEDOUT: return Failure::Timeout;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return Failure::BadReply;
    case CURLE_OUT_OF_MEMORY: return Failure::Exception;
    case CURLE_FILESIZE_EXCEEDED: return Failure::TooLarge;
    default: return Failure::Dropped; // got nothing, send/receive error, partial reply ...
    }
}

// These deleters let unique_ptr free each libcurl object on every early return.
struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Splits the URL into scheme and host; false when curl cannot parse it.
bool ParseUrl(const std::string& url, std::string& scheme, std::string& host)
{
    std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* part = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return false;
    // Wrapped right away so the scheme string is freed even when the host lookup below fails.
    std::unique_ptr<char, CurlStringDeleter> schemePart(part);
    part = nullptr;
    if (curl_url_get(u.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlStringDeleter> hostPart(part);
    scheme = schemePart.get();
    host = hostPart.get();
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return !host.empty();
}

// Everything one transfer needs inside libcurl's callbacks.
struct Transfer {
    Transfer(const Request& r, Response& s) : request(r), response(s) {}

    const Request& request;
    Response& response;
    CURL* easy = nullptr;
    // Refreshed by every callback; the loop measures idleTimeoutMs against it.
    SteadyClock::time_point lastActivity = SteadyClock::now();
    Failure failure = Failure::None;  // set by a callback that stopped the transfer
    std::string failureText;
    size_t headerBytes = 0;

    rtl::TFileStream upload;
    // uploadSize is the file size taken when it was opened; uploadSent counts the bytes given to
    // libcurl so far.
    uint64_t uploadSize = 0;
    uint64_t uploadSent = 0;

    // Whether the body goes to a file is decided once, on the first body chunk, when the final
    // status is known.
    bool bodyStarted = false;
    bool toFile = false;
    std::filesystem::path partPath;
    rtl::TFileStream download;

    void Touch() { lastActivity = SteadyClock::now(); }
    // Only the first failure is kept, so the cause that stopped the transfer is not replaced by
    // later consequences of the abort.
    void Fail(Failure f, std::string text)
    {
        if (failure == Failure::None) {
            failure = f;
            failureText = std::move(text);
        }
    }
    // Status of the reply being received, or 0 before any status line has arrived.
    long CurrentStatus() const
    {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    // The target is written under a sibling name first, for example "a.zip" becomes "a.zip.part".
    bool OpenPart()
    {
        partPath = request.downloadPath;
        partPath += ".part";
        return download.Open(partPath, rtl::TFileStream::Mode::Create);
    }
};

// Returning anything other than n makes libcurl abort the transfer; the reason recorded through
// Fail is then reported instead of libcurl's write error.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.Touch();
    try {
        t.headerBytes += n;
        if (t.headerBytes > kMaxReplyHeaderBytes) {
            t.Fail(Failure::TooLarge, "reply headers too large");
            return 0;
        }
        std::string_view line = Trim(std::string_view(data, n));
        // Interim replies such as "100 Continue" bring their own status line, so the list is
        // emptied and only the last reply's headers remain.
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            // A new status line (after "100 Continue"): only the final reply's headers count.
            t.response.headers.clear();
            return n;
        }
        const size_t colon = line.find(':');
        // The blank line that ends the header block, and lines without a colon, are skipped
        // without being stored.
        if (line.empty() || colon == std::string_view::npos)
            return n;
        // Name and value are trimmed on both sides; repeated names are kept in arrival order.
        t.response.headers.push_back(
            Header{std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
        return n;
    } catch (const std::bad_alloc&) {
        t.Fail(Failure::Exception, "out of memory");
        return 0;
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.Touch();
    try {
        if (!t.bodyStarted) {
            t.bodyStarted = true;
            // Only when a download path is set and the status equals downloadStatus; any other
            // reply, such as an error page, goes to memory under the maxReplyBytes limit.
            if (!t.request.downloadPath.empty() && t.CurrentStatus() == t.request.downloadStatus) {
                if (!t.OpenPart()) {
                    t.Fail(Failure::TargetFile, "cannot create the download file");
                    return 0;
                }
                t.toFile = true;
            }
        }
        if (t.toFile) {
            if (t.download.Write(data, n) != n) {
                t.Fail(Failure::TargetFile, "cannot write the download file");
                return 0;
            }
        } else {
            // Example: maxReplyBytes 1000, 900 bytes held, a 200-byte chunk gives 1100 > 1000, so
            // the transfer stops and the 900 bytes stay in body.
            if (t.response.body.size() + n > t.request.maxReplyBytes) {
                t.Fail(Failure::TooLarge, "reply larger than allowed");
                return 0;
            }
            t.response.body.insert(t.response.body.end(), data, data + n);
        }
        // Counts bytes of both destinations, file and memory.
        t.response.bytesReceived += n;
        return n;
    } catch (const std::bad_alloc&) {
        t.Fail(Failure::Exception, "out of memory");
        return 0;
    }
}

size_t OnUploadRead(char* buffer, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    t.Touch();
    // Returning 0 tells libcurl the upload is complete; the amount left comes from the size
    // recorded at open time.
    const uint64_t left = t.uploadSize - t.uploadSent;
    if (left == 0)
        return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, size * count));
    const size_t got = t.upload.Read(buffer, want);
    // A read of 0 bytes while data is still expected means the file shrank or could not be read,
    // so the request is aborted rather than sent short.
    if (got == 0) {
        t.Fail(Failure::SourceFile, "cannot read the upload file");
        return CURL_READFUNC_ABORT;
    }
    t.uploadSent += got;
    return got;
}

// Unlike Transfer::Fail, this overwrites any earlier failure, result code and text.
void Fail(Response& r, Failure failure, std::string text)
{
    r.failure = failure;
    r.result = ResultOf(failure);
    r.errorText = std::move(text);
}

bool HasHeader(const std::vector<Header>& headers, std::string_view name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const Header& h) { return EqualsNoCase(h.name, name); });
}

// Ends a download: a complete reply with the wanted status becomes the target file.
void FinishDownload(Transfer& t, bool complete)
{
    Response& r = t.response;
    // Without a download path there is no file to finish.
    if (t.request.downloadPath.empty())
        return;
    // A failed or wrong-status reply deletes the partial file; the target path is never touched in
    // that case.
    if (!complete || r.status != t.request.downloadStatus) {
        if (t.toFile) {
            t.download.Close();
            std::error_code ec;
            std::filesystem::remove(t.partPath, ec);
        }
        return;
    }
    if (!t.toFile && !t.OpenPart()) { // an empty reply still makes an (empty) file
        Fail(r, Failure::TargetFile, "cannot create the download file");
        return;
    }
    // Buffered data is flushed and the stream's error state checked before the rename, so a short
    // write never appears under the target name.
    const bool flushed = t.download.Flush() && !t.download.Failed();
    t.download.Close();
    std::error_code ec;
    if (flushed)
        std::filesystem::rename(t.partPath, t.request.downloadPath, ec);
    // ec may come from the rename; the cleanup remove reuses it and its result is ignored.
    if (!flushed || ec) {
        std::filesystem::remove(t.partPath, ec);
        Fail(r, Failure::TargetFile, "cannot write the download file");
        return;
    }
    r.savedToFile = true;
}

// All checks run before any file or libcurl handle is opened, and each early return leaves the
// failure, result and text set in r.
void PerformChecked(const Request& request, CancelToken* cancel, Response& r)
{
    GlobalInit();
    if (!g_initOk)
        return Fail(r, Failure::Init, "libcurl could not be initialised");

    // The method must be a non-empty token, so for example "GET X" with a space is refused.
    if (request.method.empty() || !std::all_of(request.method.begin(), request.method.end(),
                                               [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
        return Fail(r, Failure::BadHeader, "invalid method");
    // Bytes up to 0x20 and 0x7f are refused; bytes from 0x80 upward pass this check.
    for (unsigned char c : request.url)
        if (c <= 0x20 || c == 0x7f)
            return Fail(r, Failure::BadUrl, "the address holds a space or control character");
    std::string scheme, host;
    if (!ParseUrl(request.url, scheme, host))
        return Fail(r, Failure::BadUrl, "malformed address");
    const bool loopback = IsLoopbackHost(host);
    if (scheme != "https" && !(scheme == "http" && loopback))
        return Fail(r, Failure::Insecure, "only https (or http to this machine) is allowed");
    for (const Header& h : request.headers) {
        if (!IsValidHeaderName(h.name) || !IsValidHeaderValue(h.value))
            return Fail(r, Failure::BadHeader, "refused header: " + (IsValidHeaderName(h.name) ? h.name : "(name)"));
        // Framing belongs to this layer.
        if (EqualsNoCase(h.name, "Content-Length") || EqualsNoCase(h.name, "Transfer-Encoding"))
            return Fail(r, Failure::BadHeader, "refused header: " + h.name);
    }
    // An already cancelled token stops the request before any connection work.
    if (cancel && cancel->Cancelled())
        return Fail(r, Failure::Cancelled, "cancelled");

    Transfer t(request, r);
    // GET and HEAD send no body, so uploadPath is ignored for them.
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (!get && !request.uploadPath.empty()) {
        if (!t.upload.Open(request.uploadPath, rtl::TFileStream::Mode::Read))
            return Fail(r, Failure::SourceFile, "cannot open the upload file");
        t.uploadSize = t.upload.Size();
    }

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return Fail(r, Failure::Init, "cannot create the transfer");
    t.easy = easy.get();
    CURL* e = easy.get();

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    // On failure curl_slist_append returns null and leaves the old list intact, which the
    // unique_ptr still frees. release comes before reset because the returned head is the same
    // pointer when the list was not empty, and reset would then free it.
    auto addHeader = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next)
            throw std::bad_alloc();
        headers.release();
        headers.reset(next);
    };
    for (const Header& h : request.headers)
        addHeader(h.value.empty() ? h.name + ";" : h.name + ": " + h.value); // "Name;" sends an empty value
    if (!HasHeader(request.headers, "Expect"))
        addHeader("Expect:"); // no "100-continue" round trip
    if (!get && !HasHeader(request.headers, "Content-Type"))
        addHeader("Content-Type:"); // libcurl would otherwise add a form type

    // libcurl writes a detailed message here; it is preferred over the generic text for the code
    // when it is not empty.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // Only the scheme already checked may be used by this transfer.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    // Redirects are not followed; the caller sees the 3xx status and headers.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    // Both the certificate chain and the host name are verified.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string ca = request.caBundle.empty() ? DefaultCaBundle() : request.caBundle;
    if (!ca.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr); // trust only the given bundle
    }
    if (loopback)
        curl_easy_setopt(e, CURLOPT_PROXY, ""); // never send local traffic through a proxy
    // Zero or negative values leave libcurl's defaults in place.
    if (request.connectTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // POST is selected for every other method so a body is sent; CUSTOMREQUEST then replaces
        // the verb, for example with "PUT".
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        if (request.method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.uploadPath.empty()) {
            // The length is given up front from the size measured when the file was opened.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.uploadSize));
            curl_easy_setopt(e, CURLOPT_READFUNCTION, OnUploadRead);
            curl_easy_setopt(e, CURLOPT_READDATA, &t);
        } else {
            // An empty body still gets a valid pointer, since data() of an empty container may be
            // null. POSTFIELDS points into request.body, which outlives the transfer.
            static const char kEmpty[] = "";
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                             request.body.empty() ? kEmpty : reinterpret_cast<const char*>(request.body.data()));
        }
    }

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        return Fail(r, Failure::Init, "cannot start the transfer");
    // Declared after easy and multi, so on every return it runs first, detaching from the token
    // and removing the easy handle before either handle is cleaned up.
    struct Attachment {
        CancelToken* token;
        CURLM* multi;
        CURL* easy;
        bool attached;
        ~Attachment()
        {
            // Detaching first means Cancel can no longer wake a multi handle that is about to be
            // freed.
            if (attached)
                token->Detach(multi);
            curl_multi_remove_handle(multi, easy);
        }
    } attachment{cancel, multi.get(), e, false};
    if (cancel) {
        // Attach refuses once the token is cancelled.
        attachment.attached = cancel->Attach(multi.get());
        if (!attachment.attached)
            return Fail(r, Failure::Cancelled, "cancelled");
    }

    const auto idle = std::chrono::milliseconds(request.idleTimeoutMs);
    CURLcode code = CURLE_OK;
    bool finished = false;
    for (;;) {
        int running = 0;
        // Runs pending work; the callbacks are called from inside this call.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            t.Fail(Failure::Init, "transfer loop failed");
            break;
        }
        int queued = 0;
        // All queued messages are drained; only the DONE message carries the transfer's result.
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                finished = true;
            }
        }
        // A failure recorded by a callback ends the loop even before libcurl reports the transfer
        // done.
        if (finished || t.failure != Failure::None)
            break;
        if (cancel && cancel->Cancelled()) {
            t.Fail(Failure::Cancelled, "cancelled");
            break;
        }
        // The wait is capped at one second so the cancel flag and idle time are checked at least
        // that often even without a wakeup.
        int waitMs = 1000;
        if (request.idleTimeoutMs > 0) {
            const auto quiet = SteadyClock::now() - t.lastActivity;
            if (quiet >= idle) {
                t.Fail(Failure::Timeout, "no data for " + std::to_string(request.idleTimeoutMs) + " ms");
                break;
            }
            // Example: idle 5000 ms and 4300 ms quiet leave 700 ms to wait; 1000 ms quiet leaves
            // 4000, capped to 1000; a remainder under 1 ms rounds to 0 and is raised to 1.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle - quiet).count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 1, 1000));
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            t.Fail(Failure::Init, "transfer wait failed");
            break;
        }
    }

    // Read even on failure, so a reply cut off after its status line keeps that status.
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int32_t>(status);
    // A callback's reason wins, since libcurl only reports a generic write or abort error after a
    // callback stops the transfer.
    if (t.failure != Failure::None) {
        Fail(r, t.failure, t.failureText);
    } else if (code != CURLE_OK) {
        std::string text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        Fail(r, FailureOfCurl(code), std::move(text));
    } else {
        r.failure = Failure::None;
        r.result = kRequestOk;
    }
    // Only a fully successful transfer may produce the target file.
    FinishDownload(t, r.result == kRequestOk);
}

} // namespace

const char* FailureName(Failure failure)
{
    switch (failure) {
    case Failure::None: return "none";
    case Failure::Init: return "init";
    case Failure::BadUrl: return "bad url";
    case Failure::BadHeader: return "bad header";
    case Failure::Insecure: return "insecure";
    case Failure::Resolve: return "resolve";
    case Failure::Connect: return "connect";
    case Failure::Certificate: return "certificate";
    case Failure::Tls: return "tls";
    case Failure::Timeout: return "timeout";
    case Failure::Cancelled: return "cancelled";
    case Failure::Dropped: return "dropped";
    case Failure::BadReply: return "bad reply";
    case Failure::TooLarge: return "too large";
    case Failure::SourceFile: return "source file";
    case Failure::TargetFile: return "target file";
    case Failure::Exception: return "exception";
    }
    // Reached only for a value outside the named enumerators.
    return "?";
}

void CancelToken::Cancel()
{
    // Setting the flag before taking the lock means each multi handle is either refused by Attach
    // or already listed and woken here.
    cancelled_.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> guard(lock_);
    // The wakeup makes a blocked curl_multi_poll return so the loop sees the flag.
    for (void* transfer : transfers_)
        curl_multi_wakeup(static_cast<CURLM*>(transfer));
}

bool CancelToken::Attach(void* transfer)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (Cancelled())
        return false;
    transfers_.push_back(transfer);
    return true;
}

void CancelToken::Detach(void* transfer)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Removes every occurrence of the handle; an unknown handle is ignored.
    transfers_.erase(std::remove(transfers_.begin(), transfers_.end(), transfer), transfers_.end());
}

// Returns the first match, ignoring ASCII case; the pointer refers into headers and becomes
// invalid when that vector changes.
const std::string* Response::FindHeader(std::string_view name) const
{
    for (const Header& h : headers)
        if (EqualsNoCase(h.name, name))
            return &h.value;
    return nullptr;
}

Response Perform(const Request& request, CancelToken* cancel)
{
    Response r;
    try {
        PerformChecked(request, cancel, r);
    } catch (const std::bad_alloc&) {
        // After running out of memory the response is reset so partial data such as a large body
        // is released before the error is set; other exceptions keep whatever was already filled
        // in.
        r = Response{};
        Fail(r, Failure::Exception, "out of memory");
    } catch (const std::exception& ex) {
        Fail(r, Failure::Exception, ex.what());
    }
    return r;
}

void SetDefaultCaBundle(std::string path)
{
    std::lock_guard<std::mutex> guard(g_caLock);
    g_defaultCaBundle = std::move(path);
}

// Returns a copy made under the lock, so the caller's string is unaffected by later
// SetDefaultCaBundle calls.
std::string DefaultCaBundle()
{
    std::lock_guard<std::mutex> guard(g_caLock);
    return g_defaultCaBundle;
}

bool IsValidHeaderName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

bool IsValidHeaderValue(std::string_view value)
{
    // Tab, CR and LF are below 0x20, so a value can never end the header line or start a new one;
    // bytes from 0x80 upward are accepted.
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

bool IsLoopbackHost(std::string_view host)
{
    // Accepts an IPv6 address both with and without brackets, for example "[::1]" and "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (EqualsNoCase(host, "localhost") || host == "::1")
        return true;
    // 127.0.0.0/8 in dotted form: four numbers, the first 127.
    if (host.substr(0, 4) != "127.")
        return false;
    int parts = 2; // "127" and the number being read
    int digits = 0;
    for (char c : host.substr(4)) {
        if (c == '.') {
            if (digits == 0)
                return false;
            ++parts;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 4 && digits > 0;
}

} // namespace net
