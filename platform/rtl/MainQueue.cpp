/*
 * Keeps one process-wide queue of calls that any thread may add and that DrainMainCalls runs in
 * the order they were added. A call queued with a TCallToken shares the token's flag and is
 * skipped, not run, once Detach has cleared it. After each append the installed waker is called to
 * prompt the draining thread.
 */
#include "platform/rtl/MainQueue.h"

#include <deque>
#include <mutex>
#include <thread>

namespace rtl {
namespace {

struct Entry {
    std::shared_ptr<std::atomic<bool>> token; // null: unbound
    std::function<void()> call;
};

struct Queue {
    std::mutex mutex;
    std::deque<Entry> entries;
    std::function<void()> waker;
};

Queue& TheQueue()
{
    static Queue q;
    return q;
}

std::mutex g_threadMutex;
bool g_threadKnown = false;
std::thread::id g_mainThread;

// The waker is copied under the lock and called after it is released, so a waker may queue calls
// or query the queue without deadlocking on the non-recursive mutex.
void Append(Entry entry)
{
    Queue& q = TheQueue();
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.entries.push_back(std::move(entry));
        waker = q.waker;
    }
    if (waker)
        waker();
}

} // namespace

TCallToken::TCallToken() : state_(std::make_shared<std::atomic<bool>>(true)) {}

bool TCallToken::Attached() const { return state_->load(std::memory_order_acquire); }

void TCallToken::Detach() const { state_->store(false, std::memory_order_release); }

void QueueMainCall(std::function<void()> call)
{
    Append(Entry{nullptr, std::move(call)});
}

void QueueMainCall(const TCallToken& token, std::function<void()> call)
{
    Append(Entry{token.state_, std::move(call)});
}

size_t DrainMainCalls(size_t limit)
{
    Queue& q = TheQueue();
    size_t taken = 0;
    // Each entry is taken under the lock and run after releasing it, so calls may queue further
    // calls, which count toward limit too. Entries skipped for a detached token also count as
    // taken.
    while (taken < limit) {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.entries.empty())
                break;
            entry = std::move(q.entries.front());
            q.entries.pop_front();
        }
        ++taken;
        if (entry.token && !entry.token->load(std::memory_order_acquire))
            continue;
        if (entry.call)
            entry.call();
    }
    return taken;
}

size_t PendingMainCalls()
{
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.entries.size();
}

void SetMainCallWaker(std::function<void()> waker)
{
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.waker = std::move(waker);
}

void MarkMainThread()
{
    std::lock_guard<std::mutex> lock(g_threadMutex);
    g_mainThread = std::this_thread::get_id();
    g_threadKnown = true;
}

// With no earlier MarkMainThread, the first thread to ask becomes the main thread.
bool IsMainThread()
{
    std::lock_guard<std::mutex> lock(g_threadMutex);
    if (!g_threadKnown) {
        g_mainThread = std::this_thread::get_id();
        g_threadKnown = true;
    }
    return g_mainThread == std::this_thread::get_id();
}

} // namespace rtl
