// Window messages, worker results on the main thread, timers fired by hand.
#include "platform/rtl/Thread.h"
#include "platform/vcl/Vcl.h"
#include "tests/support/UiTest.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <memory>
#include <vector>

using namespace vcl;

namespace {

// Both ids lie above WM_USER, the range Windows leaves to applications; the frame logs each one by
// its offset, 1 or 2.
constexpr uint32_t UM_REFRESH = WM_USER + 1;
constexpr uint32_t UM_TOGGLE = WM_USER + 2;

// A frame that records the messages it handles and passes the rest on.
class TRecordingFrame : public TFrame {
public:
    // log_ is not owned: the vector passed in must outlive the frame, as each test's local vector
    // does.
    explicit TRecordingFrame(TComponent* owner, std::vector<std::string>* log) : TFrame(owner), log_(log) {}
    // Logs a handled message as name:offset:LParam and answers 1; any other message goes on to
    // TFrame::Dispatch.
    void Dispatch(TMessage& m) override
    {
        if (m.Msg == UM_REFRESH || m.Msg == UM_TOGGLE) {
            // Name() holds UTF-16, and copying it unit by unit into a std::string fits the
            // single-letter ASCII names these tests use.
            log_->push_back(std::string(Name().begin(), Name().end()) + ":" + std::to_string(m.Msg - WM_USER) +
                            ":" + std::to_string(m.LParam));
            m.Result = 1;
            // A toggle posts itself again with LParam one higher until LParam reaches 3, so one
            // posted with 1 logs entries for 1, 2 and 3.
            if (m.Msg == UM_TOGGLE && m.LParam < 3)
                PostMessage(Handle(), UM_TOGGLE, 0, m.LParam + 1); // posted while handling: runs later
            return;
        }
        TFrame::Dispatch(m);
    }

private:
    std::vector<std::string>* log_;
};

class Messages : public testing_support::UiTest {};

TEST_F(Messages, PostedMessagesArriveInOrderAndOnlyWhileTheWindowLives)
{
    std::vector<std::string> log;
    auto* a = new TRecordingFrame(nullptr, &log);
    a->SetName(u"a");
    auto* b = new TRecordingFrame(nullptr, &log);
    b->SetName(u"b");
    const HWND ha = a->Handle();
    const HWND hb = b->Handle();
    EXPECT_NE(ha, hb);

    EXPECT_TRUE(PostMessage(ha, UM_REFRESH, 0, 1));
    EXPECT_TRUE(PostMessage(hb, UM_REFRESH, 0, 2));
    EXPECT_TRUE(PostMessage(ha, UM_TOGGLE, 0, 1));
    EXPECT_TRUE(PostMessage(hb, UM_REFRESH, 0, 3));
    EXPECT_TRUE(log.empty()); // nothing runs until the queue is drained
    hooks::DrainMessages();
    // Trace: the four posted messages run in order; handling a:2:1 queues a:2:2 behind b:1:3, and
    // a:2:2 queues a:2:3, which ends the chain.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1:1", "b:1:2", "a:2:1", "b:1:3", "a:2:2", "a:2:3"}));

    // Messages to a window destroyed before their turn are dropped.
    log.clear();
    PostMessage(ha, UM_REFRESH, 0, 7);
    PostMessage(hb, UM_REFRESH, 0, 8);
    // Freeing a destroys its window while a:1:7 still waits in the queue, so the drain skips it,
    // and posting to the dead handle fails at once.
    a->Free();
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_FALSE(PostMessage(ha, UM_REFRESH, 0, 9));
    hooks::DrainMessages();
    EXPECT_EQ(log, std::vector<std::string>{"b:1:8"});

    // Sent messages are handled at once and return their result.
    EXPECT_EQ(SendMessage(hb, UM_REFRESH, 0, 5), 1);
    // Sending to the destroyed window returns 0 and logs nothing, so the last entry is still b's.
    EXPECT_EQ(SendMessage(ha, UM_REFRESH, 0, 5), 0);
    EXPECT_EQ(log.back(), "b:1:5");
    // Both frames have no owner, so the test frees them itself.
    b->Free();
}

TEST_F(Messages, EndlessPostingFailsInsteadOfHanging)
{
    bool keepPosting = true;
    // The lambda captures post by reference so it can queue a copy of itself each time it runs,
    // which keeps the queue from ever emptying while keepPosting holds.
    std::function<void()> post = [&] {
        if (keepPosting)
            rtl::QueueMainCall(post);
    };
    post();
    // The bounded drain stops at its limit and reports a hook failure whose text mentions idle.
    const std::string failure = ExpectHookFailure([] { hooks::DrainMessages(1000); });
    EXPECT_NE(failure.find("idle"), std::string::npos) << failure;
    keepPosting = false;
    // With posting stopped, the one call still queued runs without queuing another, and the drain
    // reports that single item.
    EXPECT_EQ(hooks::DrainMessages(), 1u);
}

// A worker that sums numbers and reports on the main thread.
class TSumThread : public rtl::TThread {
public:
    // Execute on the worker is the only writer of Result, and the end handler reads it after the
    // thread has finished; ran is optional and is set when Execute ends.
    explicit TSumThread(int n) : n_(n) {}
    long long Result = 0;
    std::atomic<bool>* ran = nullptr;

protected:
    void Execute() override
    {
        // For n = 1000 this gives 1000 * 1001 / 2 = 500500.
        for (int i = 1; i <= n_; ++i)
            Result += i;
        if (ran)
            ran->store(true);
    }

private:
    int n_;
};

TEST_F(Messages, WorkerResultsArriveOnTheMainThread)
{
    auto form = std::make_unique<TForm>(nullptr);
    std::vector<long long> results;
    auto* worker = new TSumThread(1000);
    // FreeOnTerminate makes the thread delete itself, so the test never deletes worker.
    worker->FreeOnTerminate = true;
    // The end handler is bound to the form's call token; the next test shows the queued call is
    // skipped once that form is gone.
    worker->SetOnTerminate(form->CallToken(), [&](rtl::TThread& t) {
        EXPECT_TRUE(rtl::IsMainThread());
        results.push_back(static_cast<TSumThread&>(t).Result);
    });
    worker->Start();
    worker->WaitFor(); // the end call is queued before the thread counts as finished
    EXPECT_TRUE(results.empty());
    hooks::DrainMessages();
    EXPECT_EQ(results, std::vector<long long>{500500});
}

TEST_F(Messages, WorkerResultIsDroppedWhenItsWindowIsGone)
{
    auto form = std::make_unique<TForm>(nullptr);
    int handled = 0;
    std::atomic<bool> ran{false};
    auto* worker = new TSumThread(10);
    worker->ran = &ran;
    worker->FreeOnTerminate = true;
    worker->SetOnTerminate(form->CallToken(), [&](rtl::TThread&) { ++handled; });
    worker->Start();
    worker->WaitFor();
    // Destroying the form between WaitFor and the drain leaves the end call queued without its
    // window: ran proves Execute ran, handled stays 0, and no thread is left running.
    form.reset(); // the window goes before the result is delivered
    hooks::DrainMessages();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(rtl::TThread::RunningCount(), 0);
}

TEST_F(Messages, TimersFireOnlyByHandAndOnlyWhenEnabled)
{
    TForm form(nullptr);
    auto* timer = new TTimer(&form);
    // The interval is long enough never to elapse during the test, so only hooks::FireTimer makes
    // it tick.
    timer->SetInterval(120000);
    timer->SetEnabled(false);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    // FireTimer reports false and calls nothing while the timer is disabled; once the timer is
    // enabled, each call ticks once.
    EXPECT_FALSE(hooks::FireTimer(*timer));
    timer->SetEnabled(true);
    EXPECT_TRUE(hooks::FireTimer(*timer));
    EXPECT_TRUE(hooks::FireTimer(*timer));
    EXPECT_EQ(ticks, 2);
    Application->ProcessMessages(); // a real interval never elapses in a test
    EXPECT_EQ(ticks, 2);
}

TEST_F(Messages, ReleaseFreesTheFormAfterTheCurrentEvent)
{
    auto* form = new TForm(nullptr);
    const HWND h = form->Handle();
    int destroyed = 0;
    form->OnDestroy = [&](TObject*) { ++destroyed; };
    // Release only schedules the destruction: the handle stays valid until the queue is drained,
    // and OnDestroy runs exactly once at that point.
    form->Release();
    EXPECT_TRUE(IsWindow(h));
    hooks::DrainMessages();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(destroyed, 1);
}

} // namespace

namespace {

TEST_F(Messages, WorkersMayPostToWindows)
{
    std::vector<std::string> log;
    TRecordingFrame frame(nullptr, &log);
    frame.SetName(u"w");
    const HWND h = frame.Handle();
    std::thread worker([h] {
        for (int i = 1; i <= 3; ++i)
            PostMessage(h, UM_REFRESH, 0, 10 * i);
    });
    // The worker is joined before the drain, so all three posts are already queued and arrive on
    // the main thread in the order they were posted.
    worker.join();
    hooks::DrainMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"w:1:10", "w:1:20", "w:1:30"}));
}

TEST_F(Messages, EscapedExceptionsGoToTheExceptionBox)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->OnChange = [](TObject*) { throw std::runtime_error("cannot parse the amount"); };
    // In test mode the exception box is a test failure that names the exception.
    const std::string failure = ExpectHookFailure([&] { hooks::TypeText(*edit, u"12,5"); });
    EXPECT_NE(failure.find("cannot parse the amount"), std::string::npos) << failure;
    // The text change stays in place even though the OnChange handler threw.
    EXPECT_EQ(edit->Text(), u"12,5");

    // An application's own handler replaces the box.
    std::string handled;
    Application->OnException = [&](TObject*, const std::exception& e) { handled = e.what(); };
    hooks::TypeText(*edit, u"0");
    // Cleared so that later exceptions reach the exception box again.
    Application->OnException = nullptr;
    EXPECT_EQ(handled, "cannot parse the amount");
}

} // namespace
