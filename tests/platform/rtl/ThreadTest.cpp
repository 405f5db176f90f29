// The main thread's call queue and worker threads, without any user interface: the
// queue keeps order across threads, detached tokens drop their calls, and a worker's
// end handler runs on the draining thread only while its token is attached.
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Thread.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace rtl;

namespace {

class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarkMainThread();
        DrainMainCalls();
    }
    void TearDown() override { DrainMainCalls(); }
};

TEST_F(MainQueueTest, CallsRunInOrderIncludingOnesQueuedWhileDraining)
{
    std::vector<int> order;
    QueueMainCall([&] {
        order.push_back(1);
        QueueMainCall([&] { order.push_back(4); });
    });
    QueueMainCall([&] { order.push_back(2); });
    QueueMainCall([&] { order.push_back(3); });
    EXPECT_EQ(PendingMainCalls(), 3u);
    EXPECT_EQ(DrainMainCalls(2), 2u); // a limit leaves the rest waiting
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(DrainMainCalls(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(PendingMainCalls(), 0u);
}

TEST_F(MainQueueTest, DetachedTokensDropTheirCalls)
{
    std::vector<int> ran;
    TCallToken kept;
    auto target = std::make_unique<TCallTarget>();
    const TCallToken copy = target->Token(); // a worker's copy
    QueueMainCall(kept, [&] { ran.push_back(1); });
    QueueMainCall(copy, [&] { ran.push_back(2); });
    QueueMainCall([&] { ran.push_back(3); });
    target.reset(); // the window goes away
    EXPECT_FALSE(copy.Attached());
    EXPECT_EQ(DrainMainCalls(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(MainQueueTest, AnExceptionLeavesTheLaterCallsQueued)
{
    int ran = 0;
    QueueMainCall([] { throw std::runtime_error("handler failed"); });
    QueueMainCall([&] { ++ran; });
    EXPECT_THROW(DrainMainCalls(), std::runtime_error);
    EXPECT_EQ(PendingMainCalls(), 1u);
    DrainMainCalls();
    EXPECT_EQ(ran, 1);
}

TEST_F(MainQueueTest, ManyThreadsAppendAndTheWakerIsCalled)
{
    std::atomic<int> wakes{0};
    SetMainCallWaker([&] { wakes.fetch_add(1); });
    constexpr int kThreads = 4, kCalls = 250;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i)
                QueueMainCall([&seen, t, i] { seen[t].push_back(i); });
        });
    for (auto& th : threads)
        th.join();
    SetMainCallWaker(nullptr);
    EXPECT_EQ(wakes.load(), kThreads * kCalls);
    EXPECT_EQ(DrainMainCalls(), size_t(kThreads * kCalls));
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kCalls));
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(s[i], i); // each thread's calls keep their order
    }
}

class TCountThread : public TThread {
public:
    explicit TCountThread(int n, bool fail = false) : n_(n), fail_(fail) {}
    ~TCountThread() override
    {
        StopAndWait();
        ++destroyed;
    }
    long long Sum = 0;
    std::vector<int> progress; // filled on the main thread
    static inline int destroyed = 0;

protected:
    void Execute() override
    {
        for (int i = 1; i <= n_ && !Terminated(); ++i) {
            Sum += i;
            if (i % 10 == 0)
                Queue([this, i] { progress.push_back(i); });
        }
        if (fail_)
            throw std::runtime_error("download failed");
    }

private:
    int n_;
    bool fail_;
};

class ThreadTest : public MainQueueTest {};

TEST_F(ThreadTest, EndHandlerRunsOnTheDrainingThreadAndTheThreadFreesItself)
{
    TCallTarget window;
    TCountThread::destroyed = 0;
    long long result = -1;
    std::vector<int> progress;
    std::thread::id handlerThread;
    auto* t = new TCountThread(30);
    t->FreeOnTerminate = true;
    t->SetOnTerminate(window.Token(), [&](TThread& th) {
        handlerThread = std::this_thread::get_id();
        result = static_cast<TCountThread&>(th).Sum;
        progress = static_cast<TCountThread&>(th).progress;
    });
    t->Start();
    t->WaitFor();
    EXPECT_EQ(result, -1); // nothing ran yet: the queue is not drained
    DrainMainCalls();
    EXPECT_EQ(result, 465);
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(TCountThread::destroyed, 1);
    EXPECT_EQ(TThread::RunningCount(), 0);
}

TEST_F(ThreadTest, DetachedHandlerIsDroppedButTheThreadStillEnds)
{
    TCountThread::destroyed = 0;
    int handled = 0;
    {
        TCallTarget window;
        auto* t = new TCountThread(20);
        t->FreeOnTerminate = true;
        t->SetOnTerminate(window.Token(), [&](TThread&) { ++handled; });
        t->Start();
        t->WaitFor();
    } // the window is destroyed with the result still queued
    DrainMainCalls();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(TCountThread::destroyed, 1);

    TCallTarget other;
    auto* t = new TCountThread(20);
    t->FreeOnTerminate = true;
    t->SetOnTerminate(other.Token(), [&](TThread&) { ++handled; });
    t->DetachOnTerminate();
    t->Start();
    t->WaitFor();
    DrainMainCalls();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(TCountThread::destroyed, 2);
}

TEST_F(ThreadTest, ExceptionInExecuteIsReportedToTheHandler)
{
    TCallTarget window;
    std::string error;
    auto* t = new TCountThread(5, true);
    t->FreeOnTerminate = true;
    t->SetOnTerminate(window.Token(), [&](TThread& th) { error = th.FatalException(); });
    t->Start();
    t->WaitFor();
    DrainMainCalls();
    EXPECT_EQ(error, "download failed");
}

TEST_F(ThreadTest, OwnedThreadIsStoppedByItsDestructor)
{
    TCallTarget window;
    int handled = 0;
    {
        TCountThread t(1 << 30);
        t.SetOnTerminate(window.Token(), [&](TThread&) { ++handled; });
        t.Start();
    } // stops and joins; the queued end call must not reach the destroyed object
    DrainMainCalls();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(TThread::RunningCount(), 0);
}

// Blocks until released, then ends.
class TGateThread : public TThread {
public:
    explicit TGateThread(std::atomic<bool>& open) : open_(open) {}
    ~TGateThread() override { StopAndWait(); }

protected:
    void Execute() override
    {
        while (!open_.load() && !Terminated())
            std::this_thread::yield();
    }

private:
    std::atomic<bool>& open_;
};

TEST_F(ThreadTest, ShutdownWaitsForEveryWorker)
{
    std::atomic<bool> open{false};
    std::vector<TGateThread*> threads;
    for (int i = 0; i < 3; ++i) {
        auto* t = new TGateThread(open);
        t->FreeOnTerminate = true;
        t->Start();
        threads.push_back(t);
    }
    EXPECT_FALSE(TThread::WaitForAllThreads(1)); // all three still run
    open.store(true);
    EXPECT_TRUE(TThread::WaitForAllThreads(testing_support::kGuardMs));
    EXPECT_EQ(TThread::RunningCount(), 0);
    EXPECT_EQ(DrainMainCalls(), 3u); // the end calls free the threads
}

// Pauses once for a long time and records how the pause ended.
class TPauseThread : public TThread {
public:
    explicit TPauseThread(int ms) : ms_(ms) {}
    ~TPauseThread() override { StopAndWait(); }
    std::atomic<int> outcome{-1}; // 1 the whole time passed, 0 ended by Terminate

protected:
    void Execute() override { outcome.store(Pause(ms_) ? 1 : 0); }

private:
    int ms_;
};

TEST_F(ThreadTest, PauseEndsEarlyOnTerminate)
{
    // A short pause runs out by itself.
    TPauseThread shortPause(1);
    shortPause.Start();
    shortPause.WaitFor();
    EXPECT_EQ(shortPause.outcome.load(), 1);

    // A pause of an hour ends as soon as the thread is asked to stop.
    TPauseThread longPause(3600 * 1000);
    longPause.Start();
    longPause.Terminate();
    longPause.WaitFor();
    EXPECT_EQ(longPause.outcome.load(), 0);

    // Terminated before it pauses: the pause does not wait at all.
    TPauseThread late(3600 * 1000);
    late.Terminate();
    late.Start();
    late.WaitFor();
    EXPECT_EQ(late.outcome.load(), 0);
    DrainMainCalls();
}

TEST_F(ThreadTest, ARememberedThreadReadsNullOnceItFreedItself)
{
    auto* t = new TCountThread(10);
    t->FreeOnTerminate = true;
    TThreadRef<TCountThread> ref(t);
    const TThreadRef<TCountThread> copy = ref;
    EXPECT_EQ(ref.Get(), t);
    t->Start();
    t->WaitFor();
    EXPECT_TRUE(copy); // the end call that frees it has not run yet
    DrainMainCalls();
    EXPECT_FALSE(copy);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(TThreadRef<TCountThread>().Get(), nullptr);
}

} // namespace
