#pragma once
// What the requests of both synchronisation clients share: the host a request goes
// to with its time-outs, one HTTPS POST, and the runner that starts request objects
// on worker threads and hands each finished one to its end handler on the main
// thread.
//
// A request object holds copies of everything it needs (taken on the main thread
// when it is made), fills its output fields in Execute on the worker thread and
// touches nothing else of the program: no database, no settings store. Its end
// handler runs on the main thread, through the main call queue, and only while the
// runner that started it has not been stopped or destroyed.
#include "platform/net/Http.h"
#include "platform/net/Tasks.h"
#include "platform/rtl/MainQueue.h"
#include "sync/SyncSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelbo {

// A host of a service with the time-outs of its requests.
struct TServiceHost {
    TEndpoint endpoint;
    int connectTimeoutMs = 30000;
    int idleTimeoutMs = 120000; // longest silence; long polls pass their longer wait

    static TServiceHost Of(const TEndpoint& endpoint, const TSyncEndpoints& settings, bool longPoll = false)
    {
        return {endpoint, settings.connectTimeoutMs, longPoll ? settings.longPollTimeoutMs : settings.idleTimeoutMs};
    }
};

// One POST. Every header value passes the checks of the network layer, so a value
// from a server or a setting that holds CR, LF or another control character stops
// the request before anything is sent (result -4).
struct TPostResult {
    int32_t result = net::kRequestSendFailed; // 0, or the negative code of the failure
    int32_t status = 0;                        // HTTP status when a reply arrived
    std::vector<uint8_t> reply;
    std::string timestamp; // the "timestamp" reply header
    bool hasTimestamp = false;
    int64_t retryAfterMs = -1; // the "Retry-After" reply header (seconds) in ms; -1 when none
    net::Failure failure = net::Failure::None;
};
TPostResult HttpsPost(const TServiceHost& host, const std::string& path, std::vector<net::Header> headers,
                      std::vector<uint8_t> body, net::CancelToken* cancel, const std::string& userAgent,
                      const std::filesystem::path& downloadPath = {});

// The bytes of a reply as text, each 1024-byte piece cut at its first zero byte.
std::string ReplyToText(const std::vector<uint8_t>& reply);

// How a request waits on its own thread (before a retry, between long polls): given
// the wait in milliseconds and the request's cancel token, it returns false when the
// request was cancelled meanwhile. Empty: Pause sleeps, waking within a few
// milliseconds of a cancel. Tests pass a shorter one so that they never sleep for real
// seconds.
using TPauseFn = std::function<bool(int64_t ms, net::CancelToken& cancel)>;
bool Pause(const TPauseFn& pause, int64_t ms, net::CancelToken& cancel);

// Starts request objects (classes with `void Execute(net::CancelToken&)`) on worker
// threads.
class TRequestRunner {
public:
    TRequestRunner();
    ~TRequestRunner();
    TRequestRunner(const TRequestRunner&) = delete;
    TRequestRunner& operator=(const TRequestRunner&) = delete;

    // Runs request->Execute on a new thread; then done(*request) on the main thread
    // (when it is drained), unless the runner was stopped meanwhile.
    template <class R>
    std::shared_ptr<net::Task> Start(std::shared_ptr<R> request, std::function<void(R&)> done = {})
    {
        net::TaskGroup::Completion completion;
        if (done) {
            completion = [request, done = std::move(done), token = target_->Token()] {
                if (token.Attached())
                    done(*request);
            };
        }
        return group_.Start([request](net::CancelToken& cancel) { request->Execute(cancel); }, std::move(completion));
    }

    // Drops every end handler that has not run, cancels the requests in flight and
    // waits for their threads. Requests can be started again afterwards.
    void Stop();
    // Threads that have not ended.
    size_t Running() { return group_.Running(); }

private:
    std::unique_ptr<rtl::TCallTarget> target_;
    net::TaskGroup group_;
};

} // namespace kelbo
