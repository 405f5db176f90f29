/*
 * A local test server on loopback, over TLS or plain HTTP, built on cpp-httplib. A single
 * catch-all handler for GET, POST, PUT and DELETE sends every request to Impl::Dispatch. Dispatch
 * records the request, picks the registered handler by exact path and the first matching fault
 * rule, then answers normally or spoils the answer. All of the shared state sits behind one mutex
 * and one condition variable: routes, fault rules, recorded requests, the hang generation and the
 * waiting count. Every wait inside the server wakes on that variable, so Stop ends each of them at
 * once. The fakejson helpers read and write JSON string literals with their escapes for the fakes.
 */
#include "tests/support/FakeHttpsServer.h"

#include "platform/rtl/Utf.h"
#include "sync/Json.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first so that std::equal never reads past b. Each byte is cast to
    // unsigned char before tolower, because tolower is undefined for negative char values other
    // than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// cpp-httplib adds the peer's and its own address as pseudo headers.
bool IsPseudoHeader(const std::string& name)
{
    // Dispatch skips these names, so a recorded request holds only the headers the client actually
    // sent.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Bytes that are neither JSON nor a record stream nor HTTP.
std::string Noise(size_t size)
{
    // The pattern is repeated until size bytes exist, and the last copy is cut short. sizeof minus
    // one counts every byte of the literal, including embedded zero bytes that strlen would stop
    // at.
    static const char kPattern[] = "\x7f\x00garbage{\"[\x80\xfe\x01\r\n<html>]}\xff";
    std::string noise;
    while (noise.size() < size)
        noise.append(kPattern, std::min(sizeof kPattern - 1, size - noise.size()));
    return noise;
}

// WaitForRelease uses this as its time-out, so a Hang or Hold that is never released still ends
// and drops its connection.
constexpr int kHangCapMs = kGuardMs; // a hang ends by itself after this, whatever happens

} // namespace

const std::string* FakeRequest::Header(std::string_view name) const
{
    // This is a linear scan in stored order. The returned pointer aims into headers and stays
    // valid only while this request is alive and unchanged.
    for (const auto& [key, value] : headers)
        if (EqualsNoCase(key, name))
            return &value;
    return nullptr;
}

std::string FakeRequest::HeaderOr(std::string_view name, std::string fallback) const
{
    const std::string* value = Header(name);
    // A copy of the header value is returned when the header exists; otherwise the fallback is
    // moved out.
    return value ? *value : std::move(fallback);
}

namespace {

Fault Make(Fault::Kind kind, int delayMs = 0, size_t bytes = 0)
{
    // Fields that are not passed in keep their defaults from the header: status 200, an empty body
    // and text/plain.
    Fault f;
    f.kind = kind;
    f.delayMs = delayMs;
    f.bytes = bytes;
    return f;
}

} // namespace

Fault Fault::Status(int status, std::string body, std::string contentType)
{
    Fault f = Make(Kind::Status);
    f.status = status;
    f.body = std::move(body);
    f.contentType = std::move(contentType);
    return f;
}

Fault Fault::Delay(int delayMs) { return Make(Kind::Delay, delayMs); }
// The chunk is clamped to at least 1, because a chunk of 0 would write nothing on each provider
// call and the offset would never move.
Fault Fault::SlowBody(size_t chunkBytes, int delayMs) { return Make(Kind::SlowBody, delayMs, std::max<size_t>(chunkBytes, 1)); }
Fault Fault::Hang() { return Make(Kind::Hang); }
Fault Fault::Hold() { return Make(Kind::Hold); }
Fault Fault::DropBeforeReply() { return Make(Kind::DropBeforeReply); }
Fault Fault::DropMidBody(size_t bytes) { return Make(Kind::DropMidBody, 0, bytes); }
Fault Fault::GarbageReply() { return Make(Kind::GarbageReply); }

Fault Fault::LoseAnswer(int status, std::string body)
{
    // Status fills in status, body and text/plain, and then the kind is switched. The default
    // status of 0 makes Dispatch drop the connection after the handler has run.
    Fault f = Status(status, std::move(body));
    f.kind = Kind::LoseAnswer;
    return f;
}

Fault Fault::GarbageBody(std::string body)
{
    // When the body is left empty, Dispatch sends 300 bytes of Noise instead.
    Fault f = Make(Kind::GarbageBody);
    f.body = std::move(body);
    return f;
}

struct FakeHttpsServer::Impl {
    // Rules are checked in insertion order, and only the first rule whose path matches is
    // consulted for a given request.
    struct FaultRule {
        std::string path;
        Fault fault;
        int remaining; // < 0: for ever
        int skip;      // requests that pass before the fault applies
    };

    Options options;
    std::string caPath;
    std::shared_ptr<ServerIdentity> identity;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    // This mutex guards every field below it except stopping, which is atomic so that Stopping()
    // can read it without the lock.
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::atomic<bool> stopping{false};
    bool stopped = false;
    // ReleaseHangs bumps this counter, and a waiting Hang or Hold compares it against the value it
    // saw when its wait began.
    uint64_t hangGeneration = 0;
    size_t waiting = 0;
    std::map<std::string, Handler> routes;
    std::vector<FaultRule> faults;
    std::vector<FakeRequest> requests;

    // waiting is counted up, and the change is notified, before the wait begins, so WaitForWaiting
    // sees a parked request. A negative time-out is clamped to 0, which checks once and does not
    // block. A stop wakes the wait and makes it return false even when pred already holds.
    bool WaitLocked(std::unique_lock<std::mutex>& held, int timeoutMs, const std::function<bool()>& pred)
    {
        ++waiting;
        changed.notify_all();
        changed.wait_for(held, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return stopping || pred(); });
        --waiting;
        changed.notify_all();
        return !stopping && pred();
    }

    // Waits ms unless the server stops first; false when it stops.
    bool Pause(int ms)
    {
        std::unique_lock<std::mutex> held(lock);
        // The predicate is never true, so only the time passing or a stop can end this wait.
        WaitLocked(held, ms, [] { return false; });
        return !stopping;
    }

    // Waits until ReleaseHangs(): true; false when the server stops or the cap passes.
    bool WaitForRelease()
    {
        std::unique_lock<std::mutex> held(lock);
        // Taking a snapshot of the generation means ReleaseHangs frees only the waits that are
        // already parked. A Hang that starts afterwards waits for the next release.
        const uint64_t generation = hangGeneration;
        return WaitLocked(held, kHangCapMs, [&] { return hangGeneration != generation; });
    }

    // Status and extra headers only (for replies whose body a content provider writes).
    static void ApplyHead(const FakeReply& reply, httplib::Response& rs)
    {
        rs.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            rs.set_header(name, value);
    }

    static void Apply(const FakeReply& reply, httplib::Response& rs)
    {
        ApplyHead(reply, rs);
        // set_content sets the body and the Content-Type together, and the reply's contentType
        // overrides any Content-Type header that ApplyHead set.
        rs.set_content(reply.body, reply.contentType);
    }

    // Closes the connection under the request without an answer.
    static void Drop(const httplib::Request& rq, httplib::Response& rs)
    {
        if (rq.ssl) {
            // Shutting down the raw socket in both directions under the TLS session ends the
            // connection without a response, whatever httplib would write afterwards.
            const int fd = SSL_get_fd(rq.ssl);
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
            return;
        }
        // Plain HTTP gives no access to the socket: close right after the headers.
        rs.status = 200;
        rs.set_content_provider(1, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
    }

    // The request is recorded before any fault is applied, so faulted requests appear in
    // Requests() as well.
    void Dispatch(const httplib::Request& rq, httplib::Response& rs)
    {
        FakeRequest request;
        request.method = rq.method;
        request.path = rq.path;
        request.target = rq.target;
        request.body = rq.body;
        for (const auto& [name, value] : rq.headers)
            if (!IsPseudoHeader(name))
                request.headers.emplace_back(name, value);

        Handler handler;
        std::optional<Fault> fault;
        {
            std::lock_guard<std::mutex> held(lock);
            requests.push_back(request);
            if (auto it = routes.find(request.path); it != routes.end())
                handler = it->second;
            // Example: AddFault("/a", f, 2, 1). The first /a request decrements skip to 0 and is
            // answered normally, the second and third get f, and the rule is erased after the
            // third. A request that consumes a skip does not go on to later rules.
            for (auto it = faults.begin(); it != faults.end(); ++it) {
                if (!it->path.empty() && it->path != request.path)
                    continue;
                if (it->skip > 0) {
                    --it->skip;
                    break;
                }
                fault = it->fault;
                // A negative remaining is never decremented, so that rule applies for ever. erase
                // invalidates it, which is why the loop breaks straight after.
                if (it->remaining > 0 && --it->remaining == 0)
                    faults.erase(it);
                break;
            }
        }
        // This notify wakes WaitForRequests. Handlers run after the lock is released, so a handler
        // may take Lock() itself without deadlocking on the non-recursive mutex.
        changed.notify_all();

        FakeReply reply;
        // A path with no route answers 404 with a plain-text "Not Found".
        auto answer = [&] {
            if (handler) {
                handler(request, reply);
            } else {
                reply.status = 404;
                reply.contentType = "text/plain";
                reply.body = "Not Found";
            }
        };
        if (!fault) {
            answer();
            Apply(reply, rs);
            return;
        }
        const Fault& f = *fault;
        switch (f.kind) {
        // The handler never runs here, so its side effects do not happen.
        case Fault::Kind::Status:
            reply.status = f.status;
            reply.body = f.body;
            reply.contentType = f.contentType;
            Apply(reply, rs);
            return;
        case Fault::Kind::Delay:
            // A stop during the delay drops the connection instead of answering.
            if (!Pause(f.delayMs))
                return Drop(rq, rs);
            answer();
            Apply(reply, rs);
            return;
        case Fault::Kind::SlowBody: {
            answer();
            ApplyHead(reply, rs);
            // The body lives in a shared_ptr because the provider lambda is called after Dispatch
            // returns. Example: a 10-byte body with a chunk of 4 is written as 4, 4 and 2 bytes,
            // with a pause before each write.
            auto body = std::make_shared<std::string>(reply.body);
            rs.set_content_provider(body->size(), reply.contentType,
                                    [this, body, chunk = f.bytes, ms = f.delayMs](size_t offset, size_t,
                                                                                   httplib::DataSink& sink) {
                                        if (!Pause(ms))
                                            return false;
                                        const size_t n = std::min(chunk, body->size() - offset);
                                        return sink.write(body->data() + offset, n);
                                    });
            return;
        }
        case Fault::Kind::Hang:
            // The request is dropped whether it was released, capped or stopped.
            WaitForRelease();
            return Drop(rq, rs);
        case Fault::Kind::Hold:
            if (!WaitForRelease())
                return Drop(rq, rs);
            answer();
            Apply(reply, rs);
            return;
        case Fault::Kind::DropBeforeReply:
            return Drop(rq, rs);
        case Fault::Kind::DropMidBody: {
            answer();
            ApplyHead(reply, rs);
            auto body = std::make_shared<std::string>(reply.body);
            // Example: a body of 5 bytes with a cut of 10 is padded to 26 bytes. Content-Length
            // then announces 26 bytes, 10 are sent, and the provider returns false. A body larger
            // than the cut is sent up to the cut and is not padded.
            if (body->size() <= f.bytes)
                body->append(f.bytes + 16 - body->size(), 'x'); // promise more than is sent
            rs.set_content_provider(body->size(), reply.contentType,
                                    [body, cut = f.bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                        if (offset >= cut)
                                            return false;
                                        return sink.write(body->data() + offset, cut - offset);
                                    });
            return;
        }
        case Fault::Kind::GarbageBody:
            // The handler runs for its side effects, and its headers and content type are kept.
            // Only the status is forced to 200 and the body is replaced.
            answer();
            reply.status = 200;
            reply.body = f.body.empty() ? Noise(300) : f.body;
            Apply(reply, rs);
            return;
        case Fault::Kind::LoseAnswer:
            // The handler's reply is discarded as a whole, including its headers. Only the fault's
            // status, body and content type go out.
            answer();
            if (f.status == 0)
                return Drop(rq, rs);
            reply = FakeReply{};
            reply.status = f.status;
            reply.body = f.body;
            reply.contentType = f.contentType;
            Apply(reply, rs);
            return;
        case Fault::Kind::GarbageReply:
            // Over TLS the bytes travel inside the TLS session, and the connection is then shut
            // down. Over plain HTTP only Drop's behaviour is left.
            if (rq.ssl) {
                const std::string noise = "SSH-2.0-not-http\r\n" + Noise(64);
                SSL_write(const_cast<SSL*>(rq.ssl), noise.data(), static_cast<int>(noise.size()));
            }
            return Drop(rq, rs);
        }
    }
};

FakeHttpsServer::FakeHttpsServer() : FakeHttpsServer(Options{}) {}

FakeHttpsServer::FakeHttpsServer(Options options) : impl_(std::make_unique<Impl>())
{
    // A peer that hangs up while the server writes must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    Impl& d = *impl_;
    d.options = std::move(options);
    // A caller-supplied authority must outlive the server, because only a reference to it is taken
    // here.
    const TestAuthority& authority = d.options.authority ? *d.options.authority : TestAuthority::Shared();
    d.caPath = authority.BundlePath();
    if (d.options.tls) {
        d.identity = authority.Issue(d.options.names);
        d.server = std::make_unique<httplib::SSLServer>(d.identity->certificate, d.identity->key);
    } else {
        d.server = std::make_unique<httplib::Server>();
    }
    if (!d.server->is_valid())
        throw std::runtime_error("fake server: invalid TLS setup");
    // Up to 16 connections are served at once, so a few hung requests do not block the others.
    d.server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // Each connection serves only one request and then closes.
    d.server->set_keep_alive_max_count(1);
    // A busy machine may leave a client silent for seconds between its handshake, its
    // headers and its body: the server waits for it as long as a test would. (Clients
    // that give up close their connections, which ends these waits at once.)
    constexpr time_t kPeerSeconds = kGuardMs / 1000;
    // kGuardMs is turned into whole seconds by integer division, which rounds down.
    d.server->set_keep_alive_timeout(kPeerSeconds);
    d.server->set_read_timeout(kPeerSeconds, 0);
    d.server->set_write_timeout(kPeerSeconds, 0);
    // The handler captures the heap-allocated Impl by reference. Stop joins the thread before the
    // Impl is destroyed, so Dispatch never outlives it.
    const httplib::Server::Handler handler = [&d](const httplib::Request& rq, httplib::Response& rs) {
        d.Dispatch(rq, rs);
    };
    // The regex ".*" accepts every path, and routing by exact path happens in Dispatch.
    d.server->Get(".*", handler);
    d.server->Post(".*", handler);
    d.server->Put(".*", handler);
    d.server->Delete(".*", handler);
    d.port = d.server->bind_to_any_port("127.0.0.1");
    if (d.port <= 0)
        throw std::runtime_error("fake server: cannot bind to loopback");
    d.thread = std::thread([&d] { d.server->listen_after_bind(); });
    // stop() only works once the accept loop runs; wait for it (a few ms, however
    // late the thread starts; the guard only ends a server that never runs).
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    // If the server never starts running, the constructor still returns once the guard passes.
    while (!d.server->is_running() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpsServer::~FakeHttpsServer() { Stop(); }

void FakeHttpsServer::Stop()
{
    {
        // Both flags are set under the lock so that waiters checking their predicate see them.
        // stopped makes any later call return at once.
        std::lock_guard<std::mutex> held(impl_->lock);
        if (impl_->stopped)
            return;
        impl_->stopped = true;
        impl_->stopping = true;
    }
    // Parked requests are woken before the accept loop stops, so handler threads blocked in Pause
    // or WaitForRelease finish quickly and the join does not wait on them.
    impl_->changed.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

int FakeHttpsServer::Port() const { return impl_->port; }

std::string FakeHttpsServer::BaseUrl() const
{
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

// Example: Url("a") and Url("/a") both give BaseUrl() followed by "/a", and Url("") gives
// BaseUrl() followed by "/".
std::string FakeHttpsServer::Url(std::string_view path) const
{
    std::string url = BaseUrl();
    if (path.empty() || path.front() != '/')
        url += '/';
    url += path;
    return url;
}

const std::string& FakeHttpsServer::CaBundlePath() const { return impl_->caPath; }

net::Request FakeHttpsServer::NewRequest(std::string_view path) const
{
    net::Request request;
    request.url = Url(path);
    // The CA bundle path is set even on a plain HTTP server.
    request.caBundle = impl_->caPath;
    request.connectTimeoutMs = kGuardMs;
    request.idleTimeoutMs = kGuardMs;
    return request;
}

void FakeHttpsServer::Route(std::string path, Handler handler)
{
    std::lock_guard<std::mutex> held(impl_->lock);
    impl_->routes[std::move(path)] = std::move(handler);
}

void FakeHttpsServer::AddFault(std::string path, Fault fault, int times, int after)
{
    // times = 0 adds no rule at all, and a negative after is treated as 0.
    if (times == 0)
        return;
    std::lock_guard<std::mutex> held(impl_->lock);
    impl_->faults.push_back(Impl::FaultRule{std::move(path), std::move(fault), times, std::max(after, 0)});
}

void FakeHttpsServer::ClearFaults()
{
    std::lock_guard<std::mutex> held(impl_->lock);
    impl_->faults.clear();
}

void FakeHttpsServer::ReleaseHangs()
{
    {
        std::lock_guard<std::mutex> held(impl_->lock);
        // Each release bumps the generation once, which ends every wait parked at that moment.
        ++impl_->hangGeneration;
    }
    impl_->changed.notify_all();
}

std::vector<FakeRequest> FakeHttpsServer::Requests() const
{
    std::lock_guard<std::mutex> held(impl_->lock);
    return impl_->requests;
}

std::vector<FakeRequest> FakeHttpsServer::Requests(std::string_view path) const
{
    std::lock_guard<std::mutex> held(impl_->lock);
    std::vector<FakeRequest> result;
    for (const FakeRequest& r : impl_->requests)
        if (r.path == path)
            result.push_back(r);
    return result;
}

size_t FakeHttpsServer::RequestCount(std::string_view path) const
{
    std::lock_guard<std::mutex> held(impl_->lock);
    return static_cast<size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                             [&](const FakeRequest& r) { return path.empty() || r.path == path; }));
}

// The wait is woken by Dispatch's notify on each new request. An empty path counts every request.
// The result is the predicate's value when the wait ends, and a stop does not end this wait.
bool FakeHttpsServer::WaitForRequests(std::string_view path, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> held(impl_->lock);
    return impl_->changed.wait_for(held, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(), [&](const FakeRequest& r) {
                   return path.empty() || r.path == path;
               })) >= count;
    });
}

void FakeHttpsServer::ClearRequests()
{
    std::lock_guard<std::mutex> held(impl_->lock);
    impl_->requests.clear();
}

size_t FakeHttpsServer::Waiting() const
{
    std::lock_guard<std::mutex> held(impl_->lock);
    return impl_->waiting;
}

bool FakeHttpsServer::WaitForWaiting(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> held(impl_->lock);
    return impl_->changed.wait_for(held, std::chrono::milliseconds(timeoutMs), [&] { return impl_->waiting >= count; });
}

// This returns a lock on the same mutex that Dispatch, routes and fault rules use.
std::unique_lock<std::mutex> FakeHttpsServer::Lock() const { return std::unique_lock<std::mutex>(impl_->lock); }

void FakeHttpsServer::NotifyAll() const { impl_->changed.notify_all(); }

bool FakeHttpsServer::WaitLocked(std::unique_lock<std::mutex>& lock, int timeoutMs,
                                 const std::function<bool()>& pred) const
{
    return impl_->WaitLocked(lock, timeoutMs, pred);
}

bool FakeHttpsServer::Stopping() const { return impl_->stopping.load(); }

namespace fakejson {

bool StringAt(std::string_view json, std::string_view path, std::string& out)
{
    int start = 0;
    int length = 0;
    if (kelbo::JsonFind(json, path, &start, &length) != kelbo::kJsonString)
        return false;
    // JsonFind's start and length cover the quotes, so one byte is cut from each end.
    const std::string_view body = json.substr(static_cast<size_t>(start) + 1, static_cast<size_t>(length) - 2);
    std::u16string text;
    size_t run = 0;
    size_t i = 0;
    // Runs of bytes without escapes are converted from UTF-8 to UTF-16 in one piece, and each
    // escape appends its decoded unit between runs.
    auto flush = [&](size_t end) { text += rtl::FromUtf8(body.substr(run, end - run)); };
    while (i < body.size()) {
        if (body[i] != '\\') {
            ++i;
            continue;
        }
        flush(i);
        // A trailing backslash, fewer than four hex digits or an unknown escape letter makes the
        // call return false and leaves out unchanged.
        if (i + 1 >= body.size())
            return false;
        const char letter = body[i + 1];
        if (letter == 'u') {
            if (i + 6 > body.size())
                return false;
            unsigned value = 0;
            for (size_t j = i + 2; j < i + 6; ++j) {
                const char c = body[j];
                // OR-ing with 0x20 maps uppercase hex letters to lowercase, so 'B' gives 11, the
                // same as 'b'.
                const int digit = c >= '0' && c <= '9' ? c - '0'
                                  : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                          : -1;
                if (digit < 0)
                    return false;
                value = value * 16 + static_cast<unsigned>(digit);
            }
            text += static_cast<char16_t>(value);
            i += 6;
        } else {
            const char raw = kelbo::JsonEscapeChar(letter, true);
            if (raw == 0)
                return false;
            text += static_cast<char16_t>(raw);
            i += 2;
        }
        run = i;
    }
    flush(body.size());
    out = rtl::ToUtf8(text);
    return true;
}

std::string Quote(std::string_view utf8, bool ascii)
{
    std::string result = "\"";
    std::u16string plain;
    auto flush = [&] {
        result += rtl::ToUtf8(plain);
        plain.clear();
    };
    // Quote and backslash get a backslash. Units below 0x20, and with ascii every unit from 0x80
    // up, go through JsonEscapeUnit. All other units gather in plain and are written back out as
    // UTF-8. Example: a"b becomes "a\"b" with the surrounding quotes.
    for (char16_t unit : rtl::FromUtf8(utf8)) {
        if (unit == u'"' || unit == u'\\') {
            flush();
            result += '\\';
            result += static_cast<char>(unit);
        } else if (unit < 0x20 || (ascii && unit >= 0x80)) {
            flush();
            result += kelbo::JsonEscapeUnit(unit);
        } else {
            plain += unit;
        }
    }
    flush();
    return result + "\"";
}

} // namespace fakejson

} // namespace testing_support
