#include "storage/Zlib.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace kelbo {

namespace {

constexpr size_t kChunk = 256 * 1024;
// Inflating reads and hands out smaller pieces: the buffers in flight at once are
// memory an open holds (and touches for the first time) besides the store.
constexpr size_t kInflateChunk = 64 * 1024;
// Chunks that may wait between the producer and the consumer of a worker.
constexpr size_t kQueueDepth = 4;

// A bounded hand-over of byte chunks between two threads.
class ChunkQueue {
public:
    // False when the queue was closed by the consumer meanwhile.
    bool Push(std::vector<uint8_t> chunk)
    {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return queue_.size() < kQueueDepth || abandoned_; });
        if (abandoned_)
            return false;
        queue_.push_back(std::move(chunk));
        ready_.notify_one();
        return true;
    }
    // False at the end (after Close and every chunk taken).
    bool Pop(std::vector<uint8_t>& chunk)
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty())
            return false;
        chunk = std::move(queue_.front());
        queue_.pop_front();
        space_.notify_one();
        return true;
    }
    // The producer has no more chunks.
    void Close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }
    // The consumer stops taking chunks; a waiting producer gives up.
    void Abandon()
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        space_.notify_all();
    }
    // A chunk the consumer is done with, kept for the producer to fill again (its
    // memory is then neither allocated nor cleared anew).
    void Recycle(std::vector<uint8_t> chunk)
    {
        if (chunk.capacity() == 0)
            return;
        std::lock_guard lock(mutex_);
        if (spare_.size() <= kQueueDepth)
            spare_.push_back(std::move(chunk));
    }
    // A recycled chunk, or an empty one.
    std::vector<uint8_t> TakeSpare()
    {
        std::lock_guard lock(mutex_);
        if (spare_.empty())
            return {};
        std::vector<uint8_t> chunk = std::move(spare_.back());
        spare_.pop_back();
        return chunk;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_, space_;
    std::deque<std::vector<uint8_t>> queue_;
    std::vector<std::vector<uint8_t>> spare_;
    bool closed_ = false;
    bool abandoned_ = false;
};

// Runs deflate over input, writing every produced byte to the target.
bool DeflateInto(z_stream& z, std::vector<uint8_t>& out, rtl::TStream& target, const uint8_t* data, size_t size, int flush)
{
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        const size_t produced = out.size() - z.avail_out;
        if (produced > 0 && target.Write(out.data(), produced) != produced)
            return false;
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
            return true;
    }
}

std::atomic<uint64_t> g_maxInflated{kMaxInflatedSize};
std::atomic<bool> g_workersAllowed{true};
std::atomic<uint64_t> g_workersStarted{0};

} // namespace

uint64_t MaxInflatedSize() { return g_maxInflated.load(); }

void SetMaxInflatedSizeForTesting(uint64_t limit) { g_maxInflated = limit == 0 ? kMaxInflatedSize : limit; }

void SetZlibWorkersForTesting(bool allowed) { g_workersAllowed = allowed; }

uint64_t ZlibWorkersStarted() { return g_workersStarted.load(); }

uint64_t InflateLimitFor(uint64_t compressed)
{
    const uint64_t fixed = MaxInflatedSize();
    if (compressed > UINT64_MAX / kMaxInflateRatio)
        return UINT64_MAX;
    return std::max(fixed, compressed * kMaxInflateRatio);
}

// ---- Deflate ----

struct DeflateOutput::State {
    z_stream z{};
    rtl::TStream& target;
    std::vector<uint8_t> out = std::vector<uint8_t>(kChunk);
    std::vector<uint8_t> pending; // small writes gathered before deflating
    bool initialised = false;
    bool failed = false;
    bool finished = false;
    // Worker mode: full chunks go to the worker, which deflates and writes them.
    bool useWorker = false;
    ChunkQueue queue;
    std::thread worker;
    bool workerFailed = false; // read only after the worker was joined

    explicit State(rtl::TStream& t) : target(t) {}

    bool Compress(const uint8_t* data, size_t size)
    {
        // deflate takes at most 4 GiB per call.
        while (size > 0) {
            const size_t part = std::min<size_t>(size, 1u << 30);
            if (!DeflateInto(z, out, target, data, part, Z_NO_FLUSH))
                return false;
            data += part;
            size -= part;
        }
        return true;
    }
    void Work()
    {
        std::vector<uint8_t> chunk;
        while (queue.Pop(chunk)) {
            if (!workerFailed && !Compress(chunk.data(), chunk.size())) {
                workerFailed = true;
                queue.Abandon();
            }
        }
    }
    bool Hand(std::vector<uint8_t> chunk)
    {
        if (useWorker)
            return queue.Push(std::move(chunk));
        return Compress(chunk.data(), chunk.size());
    }
    void StopWorker()
    {
        if (worker.joinable()) {
            queue.Close();
            worker.join();
        }
    }
};

DeflateOutput::DeflateOutput(rtl::TStream& target, int level, bool worker) : state_(std::make_unique<State>(target))
{
    state_->initialised = deflateInit(&state_->z, level) == Z_OK;
    state_->failed = !state_->initialised;
    state_->pending.reserve(kChunk);
    if (worker && state_->initialised && g_workersAllowed) {
        state_->useWorker = true;
        state_->worker = std::thread([s = state_.get()] { s->Work(); });
        ++g_workersStarted;
    }
}

DeflateOutput::~DeflateOutput()
{
    state_->StopWorker();
    if (state_->initialised)
        deflateEnd(&state_->z);
}

size_t DeflateOutput::Write(const void* buffer, size_t count)
{
    State& s = *state_;
    if (s.failed || s.finished || count == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t left = count;
    while (left > 0) {
        const size_t take = std::min(left, kChunk - s.pending.size());
        s.pending.insert(s.pending.end(), bytes, bytes + take);
        bytes += take;
        left -= take;
        if (s.pending.size() == kChunk) {
            std::vector<uint8_t> full;
            full.reserve(kChunk);
            full.swap(s.pending);
            if (!s.Hand(std::move(full))) {
                s.failed = true;
                return 0;
            }
        }
    }
    written_ += count;
    return count;
}

bool DeflateOutput::Finish()
{
    State& s = *state_;
    if (s.finished)
        return !s.failed;
    s.finished = true;
    if (!s.failed && !s.pending.empty() && !s.Hand(std::move(s.pending)))
        s.failed = true;
    s.StopWorker();
    if (s.workerFailed)
        s.failed = true;
    if (!s.failed && !DeflateInto(s.z, s.out, s.target, nullptr, 0, Z_FINISH))
        s.failed = true;
    return !s.failed;
}

// ---- Inflate ----

struct InflateInput::State {
    z_stream z{};
    rtl::TStream& source;
    std::vector<uint8_t> in = std::vector<uint8_t>(kInflateChunk);
    bool initialised = false;
    bool sourceEnded = false;
    uint64_t limit;
    uint64_t produced = 0; // by the producer
    // Written by the producer; read by the consumer only after the end.
    bool complete = false;
    bool failed = false;
    bool tooLarge = false;
    bool useWorker = false;
    ChunkQueue queue;
    std::thread worker;
    bool ended = false; // the consumer saw the end

    State(rtl::TStream& s, uint64_t l) : source(s), limit(l) {}

    // Inflates the next piece of output into the buffer `out` (a recycled one keeps
    // its memory); an empty chunk at the end, on damage or beyond the limit.
    std::vector<uint8_t> Produce(std::vector<uint8_t> out)
    {
        if (failed || complete) {
            out.clear();
            return out;
        }
        // At the limit one more byte is asked for: a stream that ends exactly there
        // is whole, one that goes on is refused.
        const bool probing = produced >= limit;
        out.resize(probing ? 1 : static_cast<size_t>(std::min<uint64_t>(kInflateChunk, limit - produced)));
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        while (z.avail_out == out.size()) {
            if (z.avail_in == 0) {
                if (sourceEnded) {
                    failed = true; // cut short
                    break;
                }
                const size_t got = source.Read(in.data(), in.size());
                if (got == 0) {
                    sourceEnded = true;
                    continue;
                }
                z.next_in = in.data();
                z.avail_in = static_cast<uInt>(got);
            }
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                complete = true;
                break;
            }
            if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && z.avail_in != 0)) {
                failed = true;
                break;
            }
        }
        out.resize(out.size() - z.avail_out);
        if (probing && !out.empty()) {
            failed = tooLarge = true;
            out.clear();
        }
        produced += out.size();
        return out;
    }
    void Work()
    {
        for (;;) {
            std::vector<uint8_t> chunk = Produce(queue.TakeSpare());
            if (chunk.empty() || !queue.Push(std::move(chunk)))
                break;
        }
        queue.Close();
    }
    void StopWorker()
    {
        if (worker.joinable()) {
            queue.Abandon();
            worker.join();
        }
    }
};

InflateInput::InflateInput(rtl::TStream& source, bool worker, uint64_t limit)
    : state_(std::make_unique<State>(source, limit))
{
    state_->initialised = inflateInit(&state_->z) == Z_OK;
    state_->failed = !state_->initialised;
    if (worker && state_->initialised && g_workersAllowed) {
        state_->useWorker = true;
        state_->worker = std::thread([s = state_.get()] { s->Work(); });
        ++g_workersStarted;
    }
}

InflateInput::~InflateInput()
{
    state_->StopWorker();
    if (state_->initialised)
        inflateEnd(&state_->z);
}

bool InflateInput::NextChunk()
{
    State& s = *state_;
    if (s.ended)
        return false;
    pos_ = 0;
    bool got;
    if (s.useWorker) {
        s.queue.Recycle(std::move(current_));
        current_.clear();
        got = s.queue.Pop(current_);
        if (!got)
            s.worker.join(); // the producer has ended; its flags are final now
    } else {
        current_ = s.Produce(std::move(current_));
        got = !current_.empty();
    }
    if (!got)
        s.ended = true;
    return got;
}

size_t InflateInput::Read(void* buffer, size_t count)
{
    auto* dest = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (pos_ >= current_.size() && !NextChunk())
            break;
        const size_t n = std::min(count - done, current_.size() - pos_);
        std::memcpy(dest + done, current_.data() + pos_, n);
        pos_ += n;
        done += n;
    }
    produced_ += done;
    return done;
}

bool InflateInput::Eof()
{
    return pos_ >= current_.size() && !NextChunk();
}

bool InflateInput::Complete() const { return state_->ended && state_->complete && !state_->failed; }
bool InflateInput::Failed() const { return state_->ended && state_->failed; }
bool InflateInput::TooLarge() const { return state_->ended && state_->tooLarge; }

bool DeflateBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out, int level)
{
    rtl::TMemoryStream target;
    DeflateOutput deflater(target, level);
    if (size > 0 && deflater.Write(data, size) != size)
        return false;
    if (!deflater.Finish())
        return false;
    out = target.Take();
    return true;
}

bool InflateBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out, uint64_t limit, bool* tooLarge)
{
    rtl::TByteView source(data, size);
    InflateInput inflater(source, false, limit);
    out.clear();
    uint8_t chunk[64 * 1024];
    while (const size_t got = inflater.Read(chunk, sizeof chunk))
        out.insert(out.end(), chunk, chunk + got);
    if (tooLarge)
        *tooLarge = inflater.TooLarge();
    if (inflater.TooLarge())
        out = std::vector<uint8_t>(); // the memory goes back at once
    return inflater.Complete();
}

} // namespace kelbo

namespace kelbo {

bool InflateWithin(const uint8_t* data, size_t size, std::vector<uint8_t>& out, bool* tooLarge, uint64_t limit,
                   uint64_t keptAtOnce)
{
    // Most streams are small: one pass keeps their output.
    const uint64_t first = std::min(limit, keptAtOnce);
    bool large = false;
    const bool whole = InflateBytes(data, size, out, first, &large);
    if (tooLarge)
        *tooLarge = large && first == limit;
    if (whole || !large || first == limit)
        return whole;
    // A long one is measured without keeping anything, then inflated at its size.
    rtl::TByteView source(data, size);
    InflateInput measure(source, false, limit);
    uint64_t total = 0;
    uint8_t chunk[64 * 1024];
    while (const size_t got = measure.Read(chunk, sizeof chunk))
        total += got;
    if (!measure.Complete()) {
        if (tooLarge)
            *tooLarge = measure.TooLarge();
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(total));
    return InflateBytes(data, size, out, total);
}

} // namespace kelbo
