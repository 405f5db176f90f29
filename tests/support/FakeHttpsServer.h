#pragma once
// A local HTTPS server for tests (cpp-httplib, loopback only, TLS with the test
// authority). It answers from handlers registered per path, records every request,
// and injects faults per path: error statuses, empty answers, slow answers, hung
// connections, dropped connections and garbage. The protocol fakes (FakeCloudService,
// FakeDropbox) build on it; a test may also use it directly with its own handlers.
//
//   FakeHttpsServer server;
//   server.Route("/echo", [](const FakeRequest& rq, FakeReply& rp) { rp.body = rq.body; });
//   server.AddFault("/echo", Fault::DropBeforeReply());   // the next request only
//   net::Response reply = net::Perform(server.NewRequest("/echo"));   // url and CA bundle set
//
// Waits inside the server (delays, long polls, hangs) end at once when the server
// stops, so destroying it never waits for them.
#include "platform/net/Http.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/Waits.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// The text begins with the prefix.
inline bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

struct FakeRequest {
    std::string method;
    std::string path;
    std::string target; // the path with the query, as sent
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // by name, case-insensitively sorted

    // The first header of this name (case-insensitive), or nullptr.
    const std::string* Header(std::string_view name) const;
    std::string HeaderOr(std::string_view name, std::string fallback = {}) const;
};

struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

// A fault replaces or spoils the normal answer of one request.
struct Fault {
    enum class Kind {
        Status,          // answer status with body (the handler does not run)
        Delay,           // wait delayMs, then answer normally
        SlowBody,        // the normal answer, its body in chunks of `bytes` every delayMs
        Hang,            // never answer until the server stops or ReleaseHangs(); then drop
        Hold,            // wait until ReleaseHangs(), then answer normally (a stop drops it)
        DropBeforeReply, // read the request, close the connection without any answer
        DropMidBody,     // the normal status and headers, `bytes` of the body, then close
        GarbageBody,     // status 200 with the normal headers and `body` (or noise) as body
        GarbageReply,    // bytes that are not HTTP at all, then close
        LoseAnswer,      // the handler runs (what it did stays), then its answer is lost:
                         // status with body instead (status 0: the connection closes unanswered)
    };
    Kind kind = Kind::Status;
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    int delayMs = 0;
    size_t bytes = 0;

    static Fault Status(int status, std::string body = {}, std::string contentType = "text/plain");
    static Fault Empty(int status = 200) { return Status(status); }
    static Fault Delay(int delayMs);
    static Fault SlowBody(size_t chunkBytes, int delayMs);
    static Fault Hang();
    static Fault Hold();
    static Fault DropBeforeReply();
    static Fault DropMidBody(size_t bytes);
    static Fault GarbageBody(std::string body = {});
    static Fault GarbageReply();
    static Fault LoseAnswer(int status = 0, std::string body = {});
};

class FakeHttpsServer {
public:
    struct Options {
        bool tls = true;                         // false: plain HTTP (connection faults then unavailable)
        const TestAuthority* authority = nullptr; // nullptr: TestAuthority::Shared()
        std::vector<std::string> names = {"127.0.0.1", "localhost"}; // names in the certificate
    };
    using Handler = std::function<void(const FakeRequest&, FakeReply&)>;

    FakeHttpsServer();
    explicit FakeHttpsServer(Options options);
    virtual ~FakeHttpsServer();
    FakeHttpsServer(const FakeHttpsServer&) = delete;
    FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

    int Port() const;
    std::string BaseUrl() const;                  // https://127.0.0.1:<port>
    std::string Url(std::string_view path) const; // BaseUrl() + path ("/" added when missing)
    const std::string& CaBundlePath() const;      // PEM bundle of the authority that signed the server
    // A POST to the path, trusting this server's authority. Its connect and idle
    // time-outs are only a last guard (kGuardMs): a test that wants a time-out to fire
    // sets one on a request that the server is certain not to answer (a hang).
    net::Request NewRequest(std::string_view path) const;

    // Handler for an exact path (any method); unknown paths answer 404.
    void Route(std::string path, Handler handler);

    // The next `times` requests to path ("" = any path) get the fault; times < 0 = all.
    // With `after`, that many requests to the path pass unharmed first.
    void AddFault(std::string path, Fault fault, int times = 1, int after = 0);
    void ClearFaults();
    // Ends the current hangs (they drop their connections) and holds (they answer).
    void ReleaseHangs();

    std::vector<FakeRequest> Requests() const;
    std::vector<FakeRequest> Requests(std::string_view path) const;
    size_t RequestCount(std::string_view path) const;
    // Waits until at least count requests to path ("" = any) arrived; false when the
    // guard passed first.
    bool WaitForRequests(std::string_view path, size_t count, int timeoutMs = kGuardMs) const;
    void ClearRequests();

    // Requests parked in a wait of the server (long polls, hangs, delays) right now.
    size_t Waiting() const;
    bool WaitForWaiting(size_t count, int timeoutMs = kGuardMs) const;

    // Stops listening and ends every wait; idempotent. Derived fakes call it first
    // in their destructors so that no handler runs on a half-destroyed object.
    void Stop();

protected:
    // The one lock of the server's state; derived fakes guard their data with it.
    std::unique_lock<std::mutex> Lock() const;
    // Wakes every wait (call after a change that a long poll may wait for).
    void NotifyAll() const;
    // Waits with the lock held until pred() holds (true), the time-out passes or the
    // server stops (false). Counts as Waiting() meanwhile.
    bool WaitLocked(std::unique_lock<std::mutex>& lock, int timeoutMs, const std::function<bool()>& pred) const;
    bool Stopping() const; // safe with or without the lock

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Small JSON helpers for the fakes (full standard escapes, unlike the client's routines).
namespace fakejson {
// The string at the path, decoded to UTF-8; false when the path holds no string.
bool StringAt(std::string_view json, std::string_view path, std::string& out);
// A JSON string literal of UTF-8 text; ascii = true writes every non-ASCII unit as \uXXXX.
std::string Quote(std::string_view utf8, bool ascii = false);
} // namespace fakejson

} // namespace testing_support
