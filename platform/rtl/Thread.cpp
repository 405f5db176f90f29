#include "platform/rtl/Thread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace rtl {
namespace {
std::atomic<int> g_running{0};
std::mutex g_runningMutex;
std::condition_variable g_runningDone;

void ThreadEnded()
{
    {
        std::lock_guard<std::mutex> lock(g_runningMutex);
        g_running.fetch_sub(1);
    }
    g_runningDone.notify_all();
}
} // namespace

// State shared between the thread object and the call that ends it on the main
// thread; the object pointer is cleared when the object is destroyed first.
struct TThread::Shared {
    TThread* object = nullptr;
    TCallToken token;
    TEndHandler handler;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

TThread::TThread() : shared_(std::make_shared<Shared>())
{
    shared_->object = this;
    shared_->token.Detach(); // no handler until SetOnTerminate
}

TThread::~TThread()
{
    Terminate();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    shared_->object = nullptr;
}

void TThread::Start()
{
    if (thread_.joinable())
        return;
    g_running.fetch_add(1);
    thread_ = std::thread([this] { Run(); });
}

void TThread::Terminate()
{
    {
        // Under the shared mutex, so a Pause that just tested the flag cannot miss
        // the wake-up.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        terminated_.store(true, std::memory_order_release);
    }
    shared_->done.notify_all();
}

bool TThread::Pause(int milliseconds)
{
    std::unique_lock<std::mutex> lock(shared_->mutex);
    return !shared_->done.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                                   [this] { return Terminated(); });
}

void TThread::WaitFor()
{
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->done.wait(lock, [this] { return shared_->finished || !thread_.joinable(); });
}

bool TThread::Finished() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->finished;
}

void TThread::SetOnTerminate(const TCallToken& token, TEndHandler handler)
{
    shared_->token = token;
    shared_->handler = std::move(handler);
}

void TThread::DetachOnTerminate()
{
    shared_->handler = nullptr;
}

void TThread::Queue(std::function<void()> call)
{
    QueueMainCall(shared_->token, std::move(call));
}

int TThread::RunningCount() { return g_running.load(); }

bool TThread::WaitForAllThreads(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_runningMutex);
    return g_runningDone.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                  [] { return g_running.load() == 0; });
}

void TThread::Run()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        fatal_ = e.what();
        if (fatal_.empty())
            fatal_ = "exception";
    } catch (...) {
        fatal_ = "unknown exception";
    }
    std::shared_ptr<Shared> shared = shared_;
    // The end call is queued before the thread counts as finished, so a main thread
    // that waited for it finds the call already in the queue.
    QueueMainCall([shared] {
        TThread* self = shared->object;
        if (!self)
            return;
        if (shared->handler && shared->token.Attached())
            shared->handler(*self);
        if (self->FreeOnTerminate && shared->object == self)
            delete self;
    });
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
    }
    shared->done.notify_all();
    ThreadEnded();
}

} // namespace rtl
