#pragma once
// Worker threads for network requests.
//
// A TaskGroup starts each piece of work on its own thread with a cancel token that the
// requests of that work use (net::Perform(request, &token)). When the work returns,
// its completion runs through the group's poster: by default right there on the
// worker thread; the application passes a poster that queues the completion to the
// main thread, so handlers read the task's results there. A completion whose task
// was detached before it ran is dropped (its window is gone).
//
// At shutdown CancelAll() interrupts every request in flight (within milliseconds:
// a cancelled transfer wakes from its wait at once) and JoinAll() waits for the
// threads; the destructor does both.
#include "platform/net/Http.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace net {

class TaskGroup;

// One piece of work on its own thread.
class Task {
public:
    // Stops the requests of this task (they end with Failure::Cancelled).
    void Cancel() { token_.Cancel(); }
    // Drops the completion if it has not run yet; it will never run after this
    // returns, except when it is running at this moment on another thread.
    void Detach() { detached_.store(true, std::memory_order_release); }
    bool Detached() const { return detached_.load(std::memory_order_acquire); }
    // True once the work has returned (the completion may still be queued).
    bool WorkDone() const { return workDone_.load(std::memory_order_acquire); }
    // Waits until the work has returned; false on time-out. Never call it from the task's own thread.
    bool WaitWorkDone(int timeoutMs);
    CancelToken& Token() { return token_; }

private:
    friend class TaskGroup;
    CancelToken token_;
    std::atomic<bool> detached_{false};
    std::atomic<bool> workDone_{false};
    std::atomic<bool> threadDone_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    std::thread thread_;
};

class TaskGroup {
public:
    using Completion = std::function<void()>;
    // Hands a completion to the thread that should run it.
    using Poster = std::function<void(Completion)>;

    explicit TaskGroup(Poster poster = {});
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Runs work(token) on a new thread, then hands done() to the poster. After
    // Shutdown() nothing new starts: the result is nullptr. The work must not throw
    // (an escaping exception is swallowed so the thread still ends cleanly).
    std::shared_ptr<Task> Start(std::function<void(CancelToken&)> work, Completion done = {});

    // Cancels every running task; new tasks still start (unlike Shutdown).
    void CancelAll();
    // Refuses new tasks, cancels the running ones and joins every thread.
    void Shutdown();
    // Waits for every thread started so far (do not call it from a task's thread).
    void JoinAll();
    // Number of tasks whose thread has not ended.
    size_t Running();

private:
    void Reap(bool all);

    Poster poster_;
    std::mutex lock_;
    bool closed_ = false;
    std::list<std::shared_ptr<Task>> tasks_;
};

} // namespace net
