#pragma once
// Worker threads. A subclass overrides Execute, which runs on its own thread and never
// touches a window or writes the database. When Execute returns, the end handler runs
// on the main thread through the main call queue (MainQueue.h), bound to the token of
// the window that asked, so a window that is destroyed first never sees it.
//
//   auto* t = new TMyThread(inputs);
//   t->FreeOnTerminate = true;
//   t->SetOnTerminate(form->CallToken(), [this](rtl::TThread& t) { ...read results... });
//   t->Start();
//
// A thread object must outlive its Execute: a subclass whose Execute may still run
// when the object is destroyed calls StopAndWait() first thing in its destructor
// (the base destructor runs after the subclass's members are gone).
#include "platform/rtl/MainQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace rtl {

class TThread {
public:
    using TEndHandler = std::function<void(TThread&)>;

    TThread();
    // Asks a running thread to terminate and waits for it.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute on a new thread (once).
    void Start();
    // Sets the termination flag that Execute polls, and ends a Pause at once.
    void Terminate();
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    // Waits until Execute has returned.
    void WaitFor();
    // Terminate, then WaitFor.
    void StopAndWait()
    {
        Terminate();
        WaitFor();
    }
    // Execute has returned.
    bool Finished() const;

    // The thread deletes itself on the main thread after its end handler ran (or was
    // dropped). Set before Start.
    bool FreeOnTerminate = false;

    // Main thread, before Start: the handler to run on the main thread after Execute,
    // only while the token is attached.
    void SetOnTerminate(const TCallToken& token, TEndHandler handler);
    // Main thread: drops the end handler (the thread still finishes and frees itself).
    void DetachOnTerminate();

    // Text of an exception that escaped Execute; empty when none did.
    const std::string& FatalException() const { return fatal_; }

    // Expires when the object is destroyed (see TThreadRef).
    std::weak_ptr<void> Life() const { return life_; }

    // Threads started and not yet finished, in the whole process.
    static int RunningCount();
    // Shutdown: waits until no thread runs Execute any more (ask them to Terminate
    // first), at most `timeoutMs`; true when none runs. End calls still wait in the main
    // call queue; draining it frees the threads that free themselves.
    static bool WaitForAllThreads(int timeoutMs);

protected:
    virtual void Execute() = 0;
    // From Execute: runs a call on the main thread under the end handler's token.
    void Queue(std::function<void()> call);
    // From Execute: waits the given time, or less when Terminate is called meanwhile;
    // true when the whole time passed without Terminate.
    bool Pause(int milliseconds);

private:
    struct Shared;
    void Run();

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<void> life_ = std::make_shared<char>(0);
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::string fatal_;
};

// What a window remembers of a worker that frees itself (or that something else may
// stop and free, such as the shutdown of every reader of a database): the object,
// or null once it has been destroyed. Main thread.
template <class T>
class TThreadRef {
public:
    TThreadRef() = default;
    TThreadRef(T* thread) : thread_(thread), life_(thread ? thread->Life() : std::weak_ptr<void>()) {}
    T* Get() const { return life_.expired() ? nullptr : thread_; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset()
    {
        thread_ = nullptr;
        life_.reset();
    }

private:
    T* thread_ = nullptr;
    std::weak_ptr<void> life_;
};

} // namespace rtl
