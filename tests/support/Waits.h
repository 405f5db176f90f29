#pragma once
// How long a test waits. A test waits for the event it expects (a condition, a
// request arriving at a fake server, a queue running dry), never for a stretch of
// time; the only time in a wait is its last guard, so that a fault that loses the
// event fails the test instead of hanging it. The guard is minutes long: no busy or
// slow machine (two cores, ThreadSanitizer) comes near it, so a test never fails
// because its threads started late.
//
// A wait whose events come from its own process alone may also end, failed, once
// that process can tell that nothing it waits for is on its way: the UI tests'
// fixture tells so for a desktop session at rest (tests/support/UiTest.cpp), so that
// a desktop test that fails ends within seconds instead of spending the guard on
// each of its waits.
#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

inline constexpr int kGuardMs = 120000;

// What ends a wait before its guard: told when a wait begins, then asked after each
// of its rounds whether what the wait waits for can still come. None is set outside
// the UI tests.
class TWaitEnd {
public:
    virtual ~TWaitEnd() = default;
    virtual void Begin() = 0;
    virtual bool NothingMoreComes() = 0;
};

inline TWaitEnd*& WaitEnd()
{
    static TWaitEnd* end = nullptr;
    return end;
}

// Runs `pump` (the main thread's queue, the window messages) until `done` holds;
// false when the guard passed first, or when WaitEnd() says that nothing more comes.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done,
                      int timeoutMs = kGuardMs)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    TWaitEnd* const end = WaitEnd();
    if (end)
        end->Begin();
    for (;;) {
        pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > guard || (end && end->NothingMoreComes()))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace testing_support
