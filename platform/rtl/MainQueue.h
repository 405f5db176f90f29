#pragma once
// The main thread's call queue. Worker threads (and the window message poster) append
// calls from any thread; the main thread runs them in order, one FIFO for everything.
// The user-interface layer drains it from its event loop (also inside modal loops);
// code without a user interface (sync engine, tests) drains it by hand.
//
// A call may be bound to a token. The window that asked for the work owns the token
// (through TCallTarget) and detaches it when it goes away, so a bound call never runs
// after its window is gone.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace rtl {

class TCallToken {
public:
    // A fresh, attached token.
    TCallToken();
    bool Attached() const;
    // Detaches every copy; calls queued under it are dropped when their turn comes.
    void Detach() const;

private:
    friend void QueueMainCall(const TCallToken&, std::function<void()>);
    std::shared_ptr<std::atomic<bool>> state_;
};

// Owns a token and detaches it when destroyed; a member of every window.
class TCallTarget {
public:
    TCallTarget() = default;
    ~TCallTarget() { token_.Detach(); }
    TCallTarget(const TCallTarget&) = delete;
    TCallTarget& operator=(const TCallTarget&) = delete;
    const TCallToken& Token() const { return token_; }
    void Detach() { token_.Detach(); }

private:
    TCallToken token_;
};

// Appends a call (any thread).
void QueueMainCall(std::function<void()> call);
// Appends a call that runs only while the token is still attached (any thread).
void QueueMainCall(const TCallToken& token, std::function<void()> call);

// Main thread: runs queued calls in order, including calls appended while draining,
// until the queue is empty or `limit` calls ran. Returns the number of calls taken
// (dropped calls of detached tokens count as taken). An exception thrown by a call
// leaves the calls behind it queued.
size_t DrainMainCalls(size_t limit = static_cast<size_t>(-1));
// Number of calls waiting (any thread).
size_t PendingMainCalls();

// Called from the appending thread after every append (the event loop wakes itself
// with it). Empty function: no waker.
void SetMainCallWaker(std::function<void()> waker);

// The main thread is the one that called MarkMainThread (the application object does
// so at start-up); before that, the thread that first asked.
void MarkMainThread();
bool IsMainThread();

} // namespace rtl
