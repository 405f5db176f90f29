/*
 * Tests net::TaskGroup, which runs each task's work on a worker thread with its own CancelToken
 * and passes the optional completion to a poster callback. Here the poster is MainQueue, which
 * holds completions until the test thread drains them. JoinAll waits for the work to finish,
 * Cancel on a task ends only that task's request, and Shutdown cancels requests in flight and
 * waits for them. After Shutdown, Start returns null. Detach drops a completion even after it was
 * queued.
 */
#include "platform/net/Tasks.h"

#include "tests/support/FakeHttpsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <deque>

using namespace testing_support;

namespace {

// Stands in for the main thread's call queue: completions wait here until drained.
struct MainQueue {
    std::mutex lock;
    std::deque<net::TaskGroup::Completion> calls;
    void Post(net::TaskGroup::Completion call)
    {
        std::lock_guard<std::mutex> held(lock);
        calls.push_back(std::move(call));
    }
    // Pops one call at a time under the lock and runs it outside, so a completion may Post again;
    // returns the number run.
    int Drain()
    {
        int ran = 0;
        for (;;) {
            net::TaskGroup::Completion call;
            {
                std::lock_guard<std::mutex> held(lock);
                if (calls.empty())
                    return ran;
                call = std::move(calls.front());
                calls.pop_front();
            }
            call();
            ++ran;
        }
    }
};

net::Request HangingRequest(const FakeHttpsServer& server)
{
    net::Request r = server.NewRequest("/wait");
    r.idleTimeoutMs = 0; // only a cancel ends it
    return r;
}

} // namespace

TEST(Tasks, CompletionRunsThroughThePosterWithTheResults)
{
    FakeHttpsServer server;
    server.Route("/ok", [](const FakeRequest&, FakeReply& rp) { rp.body = "done"; });
    MainQueue queue;
    net::TaskGroup group([&](net::TaskGroup::Completion c) { queue.Post(std::move(c)); });
    // Shared by value between work and completion so the result outlives the work closure.
    auto reply = std::make_shared<net::Response>();
    std::string seen;
    auto task = group.Start(
        [&, reply](net::CancelToken& token) {
            *reply = net::Perform(server.NewRequest("/ok"), &token);
        },
        [&, reply] { seen = reply->BodyText(); });
    ASSERT_TRUE(task);
    group.JoinAll();
    EXPECT_TRUE(task->WorkDone());
    // The work is done, but the completion waits in the queue until Drain.
    EXPECT_EQ(seen, ""); // nothing runs before the queue is drained
    EXPECT_EQ(queue.Drain(), 1);
    EXPECT_EQ(seen, "done");
}

TEST(Tasks, DetachedCompletionNeverRuns)
{
    MainQueue queue;
    net::TaskGroup group([&](net::TaskGroup::Completion c) { queue.Post(std::move(c)); });
    bool ran = false;
    auto task = group.Start([](net::CancelToken&) {}, [&] { ran = true; });
    group.JoinAll();
    // The wrapper is already queued, so Drain still counts 1, but the detached task skips its
    // callback.
    task->Detach(); // the window that asked is gone before the queue runs
    EXPECT_EQ(queue.Drain(), 1);
    EXPECT_FALSE(ran);
}

TEST(Tasks, ShutdownCancelsRequestsInFlightPromptly)
{
    FakeHttpsServer server;
    server.AddFault("/wait", Fault::Hang(), -1);
    std::atomic<int> cancelled{0};
    // With no poster, completions run on the worker thread.
    net::TaskGroup group;
    for (int i = 0; i < 3; ++i) {
        group.Start([&](net::CancelToken& token) {
            if (net::Perform(HangingRequest(server), &token).failure == net::Failure::Cancelled)
                ++cancelled;
        });
    }
    ASSERT_TRUE(server.WaitForWaiting(3));
    EXPECT_EQ(group.Running(), 3u);
    group.Shutdown();
    // The server still holds all three: the cancels ended them, not the server.
    EXPECT_EQ(server.Waiting(), 3u);
    EXPECT_EQ(cancelled.load(), 3);
    EXPECT_EQ(group.Running(), 0u);
    EXPECT_EQ(group.Start([](net::CancelToken&) {}), nullptr); // nothing starts after shutdown
    server.ReleaseHangs();
}

TEST(Tasks, CancelOneTaskLeavesTheOthers)
{
    FakeHttpsServer server;
    // The count of 1 limits the hang to the first request, so the second reaches the route and
    // gets "second".
    server.AddFault("/wait", Fault::Hang(), 1);
    server.Route("/wait", [](const FakeRequest&, FakeReply& rp) { rp.body = "second"; });
    net::TaskGroup group;
    net::Response first;
    auto hanging = group.Start([&](net::CancelToken& token) { first = net::Perform(HangingRequest(server), &token); });
    ASSERT_TRUE(server.WaitForWaiting(1));
    net::Response second;
    auto other = group.Start([&](net::CancelToken& token) { second = net::Perform(HangingRequest(server), &token); });
    ASSERT_TRUE(other->WaitWorkDone(kGuardMs));
    hanging->Cancel();
    ASSERT_TRUE(hanging->WaitWorkDone(kGuardMs));
    EXPECT_EQ(server.Waiting(), 1u) << "the server still holds it: the cancel ended it";
    group.JoinAll();
    EXPECT_EQ(first.failure, net::Failure::Cancelled);
    EXPECT_EQ(second.BodyText(), "second");
    server.ReleaseHangs();
}

TEST(Tasks, CompletionMayStartTheNextTask)
{
    // A long poll's completion starts the next one (here on the worker thread itself).
    net::TaskGroup group;
    std::mutex lock;
    std::condition_variable done;
    int rounds = 0;
    std::function<void()> next = [&] {
        bool again = false;
        {
            std::lock_guard<std::mutex> held(lock);
            again = ++rounds < 5;
            done.notify_all();
        }
        // Start is called outside the lock; each completion starts the next round until rounds
        // reaches 5.
        if (again)
            group.Start([](net::CancelToken&) {}, next);
    };
    group.Start([](net::CancelToken&) {}, next);
    {
        std::unique_lock<std::mutex> held(lock);
        EXPECT_TRUE(done.wait_for(held, std::chrono::milliseconds(kGuardMs), [&] { return rounds >= 5; }));
    }
    // The fifth round starts nothing, so rounds stays 5 after Shutdown.
    group.Shutdown();
    EXPECT_EQ(rounds, 5);
}
