/*
 * Sends one HTTPS POST to a service host and turns the network layer's response into a TPostResult
 * with the reply bytes, the "timestamp" header and a capped Retry-After delay. It also provides a
 * cancellable wait, reply bytes as text, and the lifecycle of TRequestRunner, whose call target
 * decides whether finished requests still reach their end handlers.
 */
#include "sync/Requests.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace kelbo {

TPostResult HttpsPost(const TServiceHost& host, const std::string& path, std::vector<net::Header> headers,
                      std::vector<uint8_t> body, net::CancelToken* cancel, const std::string& userAgent,
                      const std::filesystem::path& downloadPath)
{
    net::Request request;
    request.url = host.endpoint.Url(path);
    request.headers.push_back({"User-Agent", userAgent});
    request.headers.push_back({"Accept", "*/*"});
    for (net::Header& h : headers)
        request.headers.push_back(std::move(h));
    request.body = std::move(body);
    request.connectTimeoutMs = host.connectTimeoutMs;
    request.idleTimeoutMs = host.idleTimeoutMs;
    request.downloadPath = downloadPath;

    TPostResult out;
    // An empty URL fails before anything is sent, with the bad-address code.
    if (request.url.empty()) {
        out.result = net::kRequestBadAddress;
        out.failure = net::Failure::BadUrl;
        return out;
    }
    net::Response response = net::Perform(request, cancel);
    out.result = response.result;
    out.status = response.status;
    out.failure = response.failure;
    if (response.Ok()) {
        out.reply = std::move(response.body);
        if (const std::string* stamp = response.FindHeader("timestamp")) {
            out.timestamp = *stamp;
            out.hasTimestamp = true;
        }
        // Only the delay-seconds form; an HTTP date is left to the caller's back-off.
        if (const std::string* after = response.FindHeader("Retry-After")) {
            int64_t seconds = 0;
            size_t i = 0;
            while (i < after->size() && (*after)[i] == ' ')
                ++i;
            const size_t first = i;
            // Digits stop once seconds reaches 86400, so no digit string can overflow: "99999999"
            // stops at 99999, which is capped to 86400000 ms.
            while (i < after->size() && (*after)[i] >= '0' && (*after)[i] <= '9' && seconds < 86400)
                seconds = seconds * 10 + ((*after)[i++] - '0');
            // When no digit follows the spaces, as with an HTTP date, retryAfterMs stays -1.
            if (i > first)
                out.retryAfterMs = std::min<int64_t>(seconds, 86400) * 1000;
        }
    }
    return out;
}

bool Pause(const TPauseFn& pause, int64_t ms, net::CancelToken& cancel)
{
    if (cancel.Cancelled())
        return false;
    if (ms <= 0)
        return true;
    // The supplied pause's true counts only while the token is still not cancelled.
    if (pause)
        return pause(ms, cancel) && !cancel.Cancelled();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (cancel.Cancelled())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        // Each sleep lasts at most 20 ms, so a cancel is noticed within that step.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(20)));
    }
}

std::string ReplyToText(const std::vector<uint8_t>& reply)
{
    std::string text;
    text.reserve(reply.size());
    // A 3000-byte reply is read as 0–1023, 1024–2047 and 2048–2999; a zero byte drops only the
    // rest of its own piece.
    for (size_t pos = 0; pos < reply.size(); pos += 1024) {
        const size_t end = std::min(reply.size(), pos + 1024);
        const auto zero = std::find(reply.begin() + static_cast<std::ptrdiff_t>(pos),
                                    reply.begin() + static_cast<std::ptrdiff_t>(end), uint8_t{0});
        text.append(reply.begin() + static_cast<std::ptrdiff_t>(pos), zero);
    }
    return text;
}

TRequestRunner::TRequestRunner()
    : target_(std::make_unique<rtl::TCallTarget>()),
      group_([](net::TaskGroup::Completion call) { rtl::QueueMainCall(std::move(call)); })
{
}

TRequestRunner::~TRequestRunner()
{
    // Detaching first makes every pending completion's token report unattached, so no end handler
    // runs after destruction.
    target_->Detach();
    group_.Shutdown();
}

void TRequestRunner::Stop()
{
    target_->Detach();
    // A fresh target gives requests started after Stop attached tokens again.
    target_ = std::make_unique<rtl::TCallTarget>();
    group_.CancelAll();
    group_.JoinAll();
}

} // namespace kelbo
