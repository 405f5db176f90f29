#pragma once
// HTTPS requests over libcurl. One call sends one request on its own connection and
// waits for the whole reply; it is meant to run on a worker thread (see Tasks.h).
//
// Peer and host verification are always on. Plain http:// is accepted only for the
// loopback addresses (local test servers); a token never travels in clear. Header
// names and values are checked before anything is sent: a value holding CR, LF or
// another control character refuses the request (no header injection).
//
// Reply bodies go to memory, or, for a download, straight into a file that appears
// under its final name only when the whole reply arrived (written beside it as
// "<name>.part", flushed and renamed).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Result of a request. The values are shown to users as numbers, so they are fixed.
enum RequestResult : int32_t {
    kRequestOk = 0,             // sent and the whole reply read: the status tells the answer
    kRequestException = -1,     // an exception (out of memory) interrupted the exchange
    kRequestInitFailed = -2,    // the transfer handle could not be made
    kRequestBadAddress = -3,    // the address cannot be used (malformed URL, no host)
    kRequestRefused = -4,       // the request could not be built (bad header, insecure scheme)
    kRequestSendFailed = -5,    // no complete reply: resolve, connect, TLS, time-out, drop, cancel
    kRequestSourceFile = -6,    // the file to upload cannot be opened or read
    kRequestTargetFile = -7,    // the file to download into cannot be created or written
};

// What went wrong, in more detail than the result code (for tests and logs).
enum class Failure {
    None,
    Init,         // -2
    BadUrl,       // -3
    BadHeader,    // -4: a header name or value that may not be sent
    Insecure,     // -4: http:// to a host that is not loopback, or another scheme
    Resolve,      // -5: the host name does not resolve
    Connect,      // -5: no connection (refused, unreachable)
    Certificate,  // -5: the peer's certificate or host name failed verification
    Tls,          // -5: the secure channel failed otherwise
    Timeout,      // -5: connect, idle or total time-out
    Cancelled,    // -5: cancelled through the request's token
    Dropped,      // -5: the connection closed before the reply was complete
    BadReply,     // -5: the reply is not HTTP
    TooLarge,     // -5: the reply is larger than the request allows
    SourceFile,   // -6
    TargetFile,   // -7
    Exception,    // -1
};

const char* FailureName(Failure failure);

struct Header {
    std::string name;
    std::string value;
};

// Cancels the requests that run with it, from any thread. A cancelled token stays
// cancelled: a request started with it afterwards ends at once with Cancelled.
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void Cancel();
    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Used by the request loop: a waker is called by Cancel() to interrupt a wait.
    // Attach returns false when the token is already cancelled.
    bool Attach(void* transfer);
    void Detach(void* transfer);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    std::vector<void*> transfers_;
};

struct Request {
    std::string method = "POST";
    std::string url;               // https://host[:port]/path (http:// only for loopback)
    std::vector<Header> headers;   // sent in this order; no "Content-Type" means none is sent
    std::vector<uint8_t> body;     // request body (ignored when uploadPath is set)
    // When set, the body is streamed from this file (opened for reading; writers kept out).
    std::filesystem::path uploadPath;
    // When set, a reply whose status is downloadStatus is written into this file
    // (replacing it only when complete); a reply with another status stays in memory.
    std::filesystem::path downloadPath;
    int downloadStatus = 200;

    int connectTimeoutMs = 30000;  // connection and TLS handshake; 0 = libcurl's default
    // Longest time without any byte sent or received, counted from the start of the
    // request; 0 = none. Long polls set it above the server's hold time.
    int idleTimeoutMs = 120000;
    int totalTimeoutMs = 0;        // whole request; 0 = none
    uint64_t maxReplyBytes = uint64_t(512) << 20;  // reply held in memory (not file downloads)

    // CA bundle (PEM file) to verify the peer with; empty = the process default
    // (SetDefaultCaBundle) or the system's store. Verification is never switched off.
    std::string caBundle;
};

struct Response {
    int32_t result = kRequestSendFailed;
    int32_t status = 0;            // HTTP status when a status line arrived, else 0
    Failure failure = Failure::None;
    uint64_t bytesReceived = 0;    // reply body bytes (in memory or in the file)
    bool savedToFile = false;      // the body went into Request::downloadPath
    std::vector<uint8_t> body;     // the reply body unless it went into the file
    std::vector<Header> headers;   // reply header lines of the final reply, in order
    std::string errorText;         // what failed (no header values, no body)

    bool Ok() const { return result == kRequestOk; }
    // The first reply header of this name (case-insensitive), or nullptr.
    const std::string* FindHeader(std::string_view name) const;
    std::string BodyText() const { return std::string(body.begin(), body.end()); }
};

// Sends the request and waits for the reply (or the failure). Never throws.
Response Perform(const Request& request, CancelToken* cancel = nullptr);

// CA bundle used when a request names none (tests point it at their own authority).
void SetDefaultCaBundle(std::string path);
std::string DefaultCaBundle();

// Header checks: a name is an HTTP token; a value holds no control character
// (CR, LF, NUL, tab, DEL ...). Bytes from 0x80 up are allowed (8-bit header texts).
bool IsValidHeaderName(std::string_view name);
bool IsValidHeaderValue(std::string_view value);

// True when the host of the URL is a loopback address (127.x.x.x, ::1, localhost).
bool IsLoopbackHost(std::string_view host);

} // namespace net
