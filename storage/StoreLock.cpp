#include "storage/StoreLock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kelbo {

namespace {

// The shared holds of the calling thread: lock, depth, and whether the first hold
// really took the mutex (false when the thread was the writer at that moment).
struct TReadHold {
    const TStoreLock* lock;
    uint32_t depth;
    bool locked;
};

thread_local std::vector<TReadHold> t_reads;

TReadHold* FindHold(const TStoreLock* lock)
{
    auto it = std::find_if(t_reads.begin(), t_reads.end(), [lock](const TReadHold& h) { return h.lock == lock; });
    return it == t_reads.end() ? nullptr : &*it;
}

} // namespace

void TStoreLock::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    if (writer_.load(std::memory_order_relaxed) == self) {
        ++writeDepth_;
        return;
    }
    if (FindHold(this)) {
        std::fputs("kelbo: a change of the database was asked for inside a read of it\n", stderr);
        std::abort();
    }
    mutex_.lock();
    writer_.store(self, std::memory_order_relaxed);
    writeDepth_ = 1;
}

void TStoreLock::unlock()
{
    if (--writeDepth_ > 0)
        return;
    writer_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
}

void TStoreLock::lock_shared()
{
    if (TReadHold* hold = FindHold(this)) {
        ++hold->depth;
        return;
    }
    // Only this thread can have stored its own id, so a relaxed load tells the
    // truth about whether this thread is the writer.
    const bool writer = writer_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    if (!writer)
        mutex_.lock_shared();
    t_reads.push_back({this, 1, !writer});
}

void TStoreLock::unlock_shared()
{
    TReadHold* hold = FindHold(this);
    if (!hold || --hold->depth > 0)
        return;
    const bool locked = hold->locked;
    t_reads.erase(t_reads.begin() + (hold - t_reads.data()));
    if (locked)
        mutex_.unlock_shared();
}

bool TStoreLock::HeldByThisThread() const
{
    return writer_.load(std::memory_order_relaxed) == std::this_thread::get_id() || FindHold(this) != nullptr;
}

} // namespace kelbo
