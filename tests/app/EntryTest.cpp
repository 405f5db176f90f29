// The program entry: its exit codes.
#include "app/Entry.h"

#include "tests/support/UiTest.h"

#include <cstdlib>
#include <stdexcept>

using namespace vcl;

namespace {

// Adds nothing to UiTest; the tests use its hook helpers and its record of shown messages.
class Entry : public testing_support::UiTest {};

TEST_F(Entry, StartUpThatFailsEndsWithANonZeroCodeAfterShowingWhy)
{
    int result = 0;
    // The factory throws instead of building a form: the run must return 1, report the exception's
    // text and show it, and leave no main form.
    const std::string reported = ExpectHookFailure([&] {
        result = RunApplication([]() -> TForm* { throw std::runtime_error("settings folder is read-only"); });
    });
    EXPECT_EQ(result, 1);
    EXPECT_NE(reported.find("settings folder is read-only"), std::string::npos) << reported;
    ASSERT_FALSE(hooks::ShownMessages().empty());
    EXPECT_EQ(hooks::ShownMessages().back().Text, u"settings folder is read-only");
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(Entry, WithoutADisplayItSaysSoAndEnds)
{
    // The environment of this test process names the offscreen platform.
    ASSERT_TRUE(DisplayAvailable());
    // Each of these that is set is saved and unset so the run sees no display; it must then return
    // 2 without calling the factory.
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : names)
        if (const char* value = std::getenv(name)) {
            saved.emplace_back(name, value);
            ::unsetenv(name);
        }
    bool created = false;
    const int result = RunApplication([&]() -> TForm* {
        created = true;
        return nullptr;
    });
    for (const auto& [name, value] : saved)
        ::setenv(name, value.c_str(), 1);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(created);
}

TEST_F(Entry, ArgumentsAreTexts)
{
    // argv[0] is left out; the path, with a space and a non-ASCII letter, comes back whole as one
    // UTF-16 text.
    char program[] = "kelbo-finance";
    char file[] = "/home/anna/Familie Müller.kbf";
    char* argv[] = {program, file, nullptr};
    EXPECT_EQ(ProgramArguments(2, argv), std::vector<std::u16string>{u"/home/anna/Familie Müller.kbf"});
}

} // namespace
