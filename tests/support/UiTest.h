#pragma once
// Fixture of every user-interface test: the application in test mode (offscreen, no
// event loop), hook failures reported to GoogleTest, and a check after each test that
// every queued answer was used and the message queue is idle.
#include "platform/vcl/Forms.h"
#include "platform/vcl/TestHooks.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testing_support {

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs `step`, which must fail a hook (a window waited for an answer that was not
    // queued); returns the failure text ("" when none happened).
    static std::string ExpectHookFailure(const std::function<void()>& step);
    // A path for a rendered picture: "<working folder>/ui-render/<name>".
    static std::u16string PicturePath(const std::string& name);
    // Selects the whole text of a control (Ctrl+A) and types the text over it.
    static void TypeOver(vcl::TWinControl& control, const std::u16string& text);
};

// Runs the window messages (and the main thread's queue) until `done` holds; false
// when the guard passed first.
inline bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs = kGuardMs)
{
    return PumpUntil([] { vcl::hooks::DrainMessages(); }, done, timeoutMs);
}

// A UiTest with a 400 x 300 form to put controls on, freed after each test.
class FormTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    vcl::TForm* form = nullptr;
};

} // namespace testing_support
