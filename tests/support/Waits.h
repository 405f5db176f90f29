#pragma once
// How long a test waits. A test waits for the event it expects (a condition, a
// request arriving at a fake server, a queue running dry), never for a stretch of
// time; the only time in a wait is its last guard, so that a fault that loses the
// event fails the test instead of hanging it. The guard is minutes long: no busy or
// slow machine (two cores, ThreadSanitizer) comes near it, so a test never fails
// because its threads started late.
#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

inline constexpr int kGuardMs = 120000;

// Runs `pump` (the main thread's queue, the window messages) until `done` holds;
// false when the guard passed first.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done,
                      int timeoutMs = kGuardMs)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace testing_support
