#include "tests/support/UiTest.h"

#include "platform/rtl/Utf.h"

#include <filesystem>
#include <optional>

namespace testing_support {
namespace {

// A wait of a desktop test ends, failed, once the desktop has been at rest for
// kDesktopRestMs since the wait began: what it waits for is not on its way, and the
// test ends within seconds instead of spending the guard on each failing wait. Once
// the test has failed, a second of rest is enough (longer than any timer a test
// relies on): the rest of its outcomes only matter on failure.
class TDesktopWaitEnd : public TWaitEnd {
public:
    void Begin() override { rest_.emplace(); }
    bool NothingMoreComes() override
    {
        return rest_ && rest_->For(::testing::Test::HasFailure() ? kRestAfterFailureMs : vcl::hooks::kDesktopRestMs);
    }

private:
    static constexpr int kRestAfterFailureMs = 1000;
    std::optional<vcl::hooks::TDesktopRest> rest_;
};

TDesktopWaitEnd g_desktopWaitEnd;

} // namespace

void UiTest::SetUpTestSuite() { vcl::hooks::InitTestMode(); }

void UiTest::SetUp()
{
    vcl::hooks::ResetHooks();
    vcl::hooks::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << "UI hook: " << what; });
    WaitEnd() = &g_desktopWaitEnd;
}

void UiTest::TearDown()
{
    try {
        vcl::hooks::DrainMessages();
    } catch (const vcl::hooks::ETestHook&) {
    }
    for (const std::string& unused : vcl::hooks::UnusedAnswers())
        ADD_FAILURE() << "queued but never used: " << unused;
    vcl::hooks::ResetHooks();
    vcl::hooks::SetFailureHandler(nullptr);
    WaitEnd() = nullptr;
}

void FormTest::SetUp()
{
    UiTest::SetUp();
    form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
}

void FormTest::TearDown()
{
    vcl::FreeAndNil(form);
    UiTest::TearDown();
}

std::string UiTest::ExpectHookFailure(const std::function<void()>& step)
{
    std::string reported;
    vcl::hooks::SetFailureHandler([&](const std::string& what) { reported = what; });
    bool thrown = false;
    try {
        step();
    } catch (const vcl::hooks::ETestHook&) {
        thrown = true;
    }
    vcl::hooks::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << "UI hook: " << what; });
    EXPECT_TRUE(thrown || !reported.empty()) << "expected a hook failure";
    return reported;
}

void UiTest::TypeOver(vcl::TWinControl& control, const std::u16string& text)
{
    vcl::hooks::PressKey(control, 'A', vcl::ssCtrl);
    vcl::hooks::TypeText(control, text);
}

std::u16string UiTest::PicturePath(const std::string& name)
{
    std::filesystem::create_directories("ui-render");
    return rtl::FromUtf8((std::filesystem::current_path() / "ui-render" / name).string());
}

} // namespace testing_support
