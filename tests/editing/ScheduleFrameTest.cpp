// The recurrence editor: rules loaded and read back unchanged, values out of range,
// the typed interval, the heights it asks for, when it tells its host, the parity
// label against the recurrence generator, and pictures of every type.
#include "domain/KelboDB.h"
#include "editing/ScheduleFrame.h"
#include "platform/rtl/Utf.h"
#include "shell/WindowMessages.h"
#include "tests/editing/EditingFixture.h"

#include <string>
#include <vector>

using namespace vcl;
using kelbo::TScheduleRule;

namespace {

// Each test gets a fresh panel and schedule frame on the host window that EditingTest provides;
// the host collects the messages the frame sends, and Take hands them over.
class ScheduleFrameTest : public editing_test::EditingTest {
protected:
    TPanel* panel = nullptr;
    // Created with the panel as owner and parent, so it goes away with the panel and the host.
    TFrameSchedule* frame = nullptr;

    void SetUp() override
    {
        EditingTest::SetUp();
        // ParityLabelAgreesWithTheGenerator calls MakeFrame again after moving the clock, so each
        // date gets a frame built under that date.
        MakeFrame();
    }
    void MakeFrame()
    {
        panel = new TPanel(host);
        panel->SetParent(host);
        panel->SetBounds(0, 0, 360, 300);
        frame = new TFrameSchedule(panel);
        frame->SetParent(panel);
        // Client alignment lets the tests size the frame only through the panel, as a host would.
        frame->SetAlign(TAlign::alClient);
        // The frame gets the host's window handle, which is where the refreshes counted by
        // CountRefreshes end up.
        frame->Init(host->Handle());
    }
    // Loads the rule, drops the message it posts, and reads it back into a record that
    // holds other values everywhere.
    TScheduleRule RoundTrip(const TScheduleRule& rule)
    {
        frame->SetSchedule(rule);
        host->Take();
        TScheduleRule back;
        // None of these values is produced by Rule, so any field GetSchedule fails to write keeps
        // 99, 4321, 9 or 7 and the equality check in the caller fails.
        back.kind = 99;
        back.intervalOrDay = 4321;
        back.weekSelector = 9;
        back.weekdays.fill(7);
        back.months.fill(7);
        frame->GetSchedule(back);
        return back;
    }
    // Every field is filled, including those the chosen kind does not use, so a round trip also
    // shows that the frame keeps fields it does not display.
    static TScheduleRule Rule(uint8_t kind, uint16_t interval, uint8_t selector = 0)
    {
        TScheduleRule r;
        r.kind = kind;
        r.intervalOrDay = interval;
        r.weekSelector = selector;
        r.startDay = kelbo::ADate::FromYmd(2024, 0, 10);
        r.endDay = kelbo::ADate::FromYmd(2025, 5, 30);
        r.hasEnd = 1;
        r.virtualFlag = 1;
        r.weekdays = {1, 0, 1, 0, 0, 1, 0};
        r.months = {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0};
        return r;
    }
    int CountRefreshes()
    {
        // Take hands over everything that has arrived since the previous call, so each count
        // covers only the steps since the last Take.
        int n = 0;
        for (const auto& m : host->Take())
            n += m.msg == UM_REFRESH;
        return n;
    }
};

// The whole record must compare equal after a load and a read, and the frame's Kind must agree
// with the loaded rule.
TEST_F(ScheduleFrameTest, EveryRuleReadsBackAsItWasLoaded)
{
    struct Case {
        const char* what;
        TScheduleRule rule;
    };
    std::vector<Case> cases = {
        {"not set, with the other types' fields", Rule(kelbo::srNotSet, 17, 2)},
        {"every day", Rule(kelbo::srRegular, 1)},
        {"every 10000 days", Rule(kelbo::srRegular, 10000)},
        {"every 45 days, weekday and month flags kept", Rule(kelbo::srRegular, 45, 1)},
        {"every week", Rule(kelbo::srWeekly, 77, 0)},
        {"odd weeks, the stored interval kept", Rule(kelbo::srWeekly, 77, 1)},
        {"even weeks", Rule(kelbo::srWeekly, 0, 2)},
        {"monthly on the 1st", Rule(kelbo::srMonthly, 1, 2)},
        {"monthly on the 31st", Rule(kelbo::srMonthly, 31)},
        {"monthly on the last day", Rule(kelbo::srMonthly, kelbo::kRuleLastDay)},
        {"monthly on the day before the last", Rule(kelbo::srMonthly, kelbo::kRulePenultimateDay)},
    };
    // Built outside the list because Rule always sets hasEnd and virtualFlag to 1, and both have
    // to be cleared afterwards.
    Case open = {"without an end, not virtual", Rule(kelbo::srWeekly, 3, 1)};
    open.rule.hasEnd = 0;
    open.rule.virtualFlag = 0;
    cases.push_back(open);
    Case defaults = {"a new entry's rule", TScheduleRule()};
    cases.push_back(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(RoundTrip(c.rule) == c.rule);
        EXPECT_EQ(frame->Kind(), c.rule.kind);
    }
    // Every interval from 1 to 10000 survives, though typing stops at four digits.
    for (uint16_t n = 1; n <= 10000; n += (n < 20 ? 1 : 997))
        EXPECT_EQ(RoundTrip(Rule(kelbo::srRegular, n)).intervalOrDay, n);
    // The loop steps 1 to 19 and then 20, 1017, 2014 and on to 9990, so it never reaches 10000;
    // that value, the top of the range, is checked here on its own.
    EXPECT_EQ(RoundTrip(Rule(kelbo::srRegular, 10000)).intervalOrDay, 10000);
    // A loaded value may show five digits, even though typing stops at four, as
    // TypedIntervalStaysInRange shows.
    EXPECT_EQ(frame->EdEveryDay->Text(), u"10000");
}

// A day or selector outside its list is shown at the nearest entry, and the read-back follows what
// is shown. A monthly day of 40 shows as "Penultimate" and reads back as 33, and selector 7 shows
// "Every even week" and reads back as 2. An interval of 0 becomes 1 and an interval of 20000
// becomes 10000.
TEST_F(ScheduleFrameTest, ValuesOutOfRangeShowAtTheNearerEnd)
{
    struct Case {
        const char* what;
        TScheduleRule rule;
        std::u16string shown;
        uint16_t interval;
        uint8_t selector;
    };
    const Case cases[] = {
        {"day 0", Rule(kelbo::srMonthly, 0), u"1", 1, 0},
        {"day 32", Rule(kelbo::srMonthly, 32), u"Last", 32, 0},
        {"day 40", Rule(kelbo::srMonthly, 40), u"Penultimate", 33, 0},
        {"selector 7", Rule(kelbo::srWeekly, 5, 7), u"Every even week", 5, 2},
        {"interval 0", Rule(kelbo::srRegular, 0), u"1", 1, 0},
        {"interval 20000", Rule(kelbo::srRegular, 20000), u"10000", 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TScheduleRule back = RoundTrip(c.rule);
        // Each kind shows its value in a different control: the day list for monthly rules, the
        // week selector for weekly rules and the interval edit otherwise.
        const std::u16string shown = c.rule.kind == kelbo::srMonthly  ? frame->CBDayOfMonth->Text()
                                     : c.rule.kind == kelbo::srWeekly ? frame->CBEveryWeek->Text()
                                                                      : frame->EdEveryDay->Text();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(back.intervalOrDay, c.interval);
        EXPECT_EQ(back.weekSelector, c.selector);
    }
}

// What was typed stays on screen, but the stored interval never drops below 1. "0", "-5", "abc"
// and an empty edit all read back as 1. " 7 " reads back as 7, and "12345" is cut to "1234" while
// it is typed.
TEST_F(ScheduleFrameTest, TypedIntervalStaysInRange)
{
    const struct {
        std::u16string typed;
        std::u16string shown;
        uint16_t interval;
    } cases[] = {
        {u"0", u"0", 1},      {u"-5", u"-5", 1},       {u"abc", u"abc", 1}, {u"", u"", 1},
        {u"12", u"12", 12},   {u"12345", u"1234", 1234}, {u" 7 ", u" 7 ", 7}, {u"9999", u"9999", 9999},
    };
    frame->SetSchedule(Rule(kelbo::srRegular, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.typed));
        // The edit is emptied first so that each case's text is exactly what was typed.
        frame->EdEveryDay->SetText(u"");
        hooks::TypeText(*frame->EdEveryDay, c.typed);
        EXPECT_EQ(frame->EdEveryDay->Text(), c.shown);
        TScheduleRule back;
        frame->GetSchedule(back);
        EXPECT_EQ(back.intervalOrDay, c.interval);
    }
    // The arrows step within the range too.
    frame->EdEveryDay->SetText(u"10000");
    // At 10000 the up arrow leaves the text as it is, and at 1 the down arrow does the same.
    frame->EveryDayUpDown->ClickButton(TUDBtnType::btNext);
    EXPECT_EQ(frame->EdEveryDay->Text(), u"10000");
    frame->EdEveryDay->SetText(u"1");
    frame->EveryDayUpDown->ClickButton(TUDBtnType::btPrev);
    EXPECT_EQ(frame->EdEveryDay->Text(), u"1");
}

// On the desktop the Delete key erases in an interval of four digits, as Backspace does:
// it types no character, so the limit of four typed characters does not stop it.
TEST_F(ScheduleFrameTest, OnTheDesktopDeleteErasesInAFullInterval)
{
    // 1234 fills all four typed digits, so only keys that type no character can change it.
    frame->SetSchedule(Rule(kelbo::srRegular, 1234));
    host->SetBounds(0, 0, 360, 300);
    hooks::TDesktopSession desktop;
    // The test stops here if the window cannot be shown, because the desktop keys would otherwise
    // go elsewhere.
    ASSERT_TRUE(hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    TEdit& interval = *frame->EdEveryDay;
    ASSERT_TRUE(DesktopClickInto(interval));
    hooks::DesktopKey(VK_HOME);
    hooks::DesktopKey(VK_DELETE);
    // The keys are processed only when the messages are pumped, so the text is read after that.
    DesktopPump();
    EXPECT_EQ(interval.Text(), u"234");
    hooks::DesktopKey(VK_END);
    hooks::DesktopKey(VK_BACK);
    DesktopPump();
    EXPECT_EQ(interval.Text(), u"23");
    TScheduleRule back;
    frame->GetSchedule(back);
    EXPECT_EQ(back.intervalOrDay, 23);
}

// m, g and a are the margin, the ghost panel and the activity panel. r2 is the bottom of the week
// selector's row, and h is the height of one list item. With an item height of 16, for example, a
// weekly rule asks for 112 + r2 + 16 + 32 + 64 + 32, and its list is 120 high.
TEST_F(ScheduleFrameTest, PreferredHeightsFitTheControlsOfEachType)
{
    const int m = 16;
    const int r2 = frame->CBEveryWeek->Top() + frame->CBEveryWeek->Height();
    const int g = frame->GhostPanel->Height();
    const int a = frame->ActivityPanel->Height();
    const int h = frame->CheckBoxList->ItemHeight();
    EXPECT_EQ(g, 32);
    EXPECT_EQ(a, 64);
    const struct {
        uint8_t kind;
        int height;
        int list;
    } cases[] = {
        {kelbo::srNotSet, frame->CBType->Height() + m + 4, -1},
        {kelbo::srRegular, r2 + m + g + a + 16, -1},
        {kelbo::srWeekly, 7 * h + r2 + m + g + a + 32, 7 * h + 8},
        {kelbo::srMonthly, 12 * h + r2 + m + g + a + 32, 12 * h + 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        frame->SetSchedule(Rule(c.kind, 3, 1));
        EXPECT_EQ(frame->GetPreferredHeight(), c.height);
        // The host gives its panel that height: nothing overlaps or is cut off.
        panel->SetClientHeight(c.height);
        frame->AdjustListHeight();
        if (c.list > 0) {
            EXPECT_EQ(frame->CheckBoxList->Height(), c.list);
            EXPECT_LE(frame->CheckBoxList->Top() + frame->CheckBoxList->Height(), frame->Panel1->Height());
            // The list's top must be at or below the bottom of the parity label, so the two never
            // overlap.
            EXPECT_GT(frame->CheckBoxList->Top(), frame->LbCurrentWeek->Top() + frame->LbCurrentWeek->Height() - 1);
        }
        if (c.kind == kelbo::srNotSet) {
            EXPECT_FALSE(frame->GhostPanel->Visible());
            EXPECT_LE(frame->CBType->Height(), frame->Panel1->Height());
        } else {
            EXPECT_LE(r2, frame->Panel1->Height());
            // For every kind except "not set", the activity panel ends flush with the frame's
            // bottom edge.
            EXPECT_EQ(frame->ActivityPanel->Top() + a, frame->ClientHeight());
            EXPECT_TRUE(frame->EdEndDate->Showing());
        }
    }
}

// Only SetSchedule and a change of type send UM_REFRESH. Changing the selector, ticking days, the
// end-date box, the ghost box and typing an interval send none.
TEST_F(ScheduleFrameTest, HostIsToldOnlyOfLoadsAndTypeChanges)
{
    host->Take();
    frame->SetSchedule(Rule(kelbo::srWeekly, 3, 0));
    EXPECT_EQ(CountRefreshes(), 1);
    hooks::ChooseItem(*frame->CBEveryWeek, 1);
    hooks::ClickCheck(*frame->CheckBoxList, 2);
    frame->EdEndDate->ClickCheckbox();
    frame->CBGhost->Toggle();
    EXPECT_EQ(CountRefreshes(), 0);
    hooks::ChooseItem(*frame->CBType, 3); // regular
    EXPECT_EQ(CountRefreshes(), 1);
    hooks::TypeText(*frame->EdEveryDay, u"5");
    EXPECT_EQ(CountRefreshes(), 0);
}

TEST_F(ScheduleFrameTest, TypeChangesShowTheirControlsAndKeepTheFlags)
{
    // The record is default apart from hasEnd, which the test later switches off in the frame.
    TScheduleRule start;
    start.hasEnd = 1;
    frame->SetSchedule(start);
    EXPECT_EQ(frame->CBType->Text(), u"Not set");
    EXPECT_FALSE(frame->CheckBoxList->Visible());
    EXPECT_FALSE(frame->ActivityPanel->Visible());

    hooks::ChooseItem(*frame->CBType, 1);
    EXPECT_EQ(frame->Kind(), kelbo::srWeekly);
    // After a default rule changes to weekly, the list holds the seven days, all ticked.
    ASSERT_EQ(frame->CheckBoxList->Items().Count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(frame->CheckBoxList->Checked(i));
    EXPECT_EQ(frame->CheckBoxList->Items()[0], u"Monday");
    EXPECT_EQ(frame->CBEveryWeek->Text(), u"Every week");
    // The parity label is hidden while "Every week" is chosen and is shown once selector item 2 is
    // chosen.
    EXPECT_FALSE(frame->LbCurrentWeek->Visible());
    hooks::ChooseItem(*frame->CBEveryWeek, 2);
    EXPECT_TRUE(frame->LbCurrentWeek->Visible());
    hooks::ClickCheck(*frame->CheckBoxList, 0); // Monday off

    // Monthly and back: the weekdays are as they were; the months have their own.
    hooks::ChooseItem(*frame->CBType, 2);
    ASSERT_EQ(frame->CheckBoxList->Items().Count(), 12);
    EXPECT_EQ(frame->CheckBoxList->Items()[2], u"March");
    EXPECT_TRUE(frame->CBDayOfMonth->Visible());
    for (int i = 0; i < 12; ++i)
        if (i != 2)
            hooks::ClickCheck(*frame->CheckBoxList, i); // only March stays: once a year
    hooks::ChooseItem(*frame->CBType, 1);
    EXPECT_FALSE(frame->CheckBoxList->Checked(0));
    EXPECT_TRUE(frame->CheckBoxList->Checked(1));
    EXPECT_TRUE(frame->LbCurrentWeek->Visible());

    TScheduleRule back;
    hooks::ChooseItem(*frame->CBType, 2);
    frame->EdEndDate->ClickCheckbox(); // off: the end day is still read
    frame->GetSchedule(back);
    EXPECT_EQ(back.kind, kelbo::srMonthly);
    EXPECT_EQ(back.months, (std::array<uint8_t, 12>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(back.weekdays, (std::array<uint8_t, 7>{0, 1, 1, 1, 1, 1, 1}));
    // The selector is written only for weekly rules; this record is monthly, so it stays 0.
    EXPECT_EQ(back.weekSelector, 0); // read only while the rule is weekly
    EXPECT_EQ(back.hasEnd, 0);
    // Even with its box switched off, the end day is still read back; here it is today plus 30
    // days.
    EXPECT_EQ(back.endDay, kelbo::ADate(kelbo::ADate::Today() + 30));
}

// Each date is checked twice: once for the label of a frame built on that date, and once for
// whether an odd-week rule starting that day fires on it. The two must agree, so the label and the
// generator count weeks the same way.
TEST_F(ScheduleFrameTest, ParityLabelAgreesWithTheGenerator)
{
    struct Case {
        int year, month, day;
        const char16_t* label;
    };
    const Case cases[] = {
        {2025, 1, 1, u"Current week is odd"},   // Wednesday of week 0
        {2025, 1, 5, u"Current week is odd"},   // its Sunday
        {2025, 1, 6, u"Current week is even"},  // Monday of week 1
        {2024, 12, 31, u"Current week is odd"},  // Tuesday of 2024's week 52
        {2024, 12, 29, u"Current week is even"}, // Sunday of week 51
        {2023, 1, 1, u"Current week is odd"},   // a Sunday alone in week 0
        {2023, 1, 2, u"Current week is even"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        time.Clock().Set(c.year, c.month, c.day, 12);
        MakeFrame();
        EXPECT_EQ(frame->LbCurrentWeek->Caption(), c.label);
        // A rule of odd weeks fires today exactly when the label calls the week odd.
        TScheduleRule odd;
        odd.kind = kelbo::srWeekly;
        odd.weekSelector = kelbo::wsOddWeeks;
        odd.startDay = kelbo::ADate::Today();
        kelbo::ADate first;
        // FirstOccurrence has to find a date, and that date must be today, for the rule to count
        // as firing today.
        const bool fires = kelbo::TKelboDB::FirstOccurrence(odd, kelbo::ADate::Today(), first) &&
                           first == kelbo::ADate::Today();
        EXPECT_EQ(fires, std::u16string(c.label) == u"Current week is odd");
    }
}

// At every width the label for a monthly rule sits to the right of the day list, inside Panel1's
// client area and between the type list and the month list.
TEST_F(ScheduleFrameTest, TheDayLabelStaysWholeInANarrowPanel)
{
    frame->SetSchedule(Rule(kelbo::srMonthly, 14));
    // From a wide panel down to the transaction editor's narrowest side panel.
    for (int width : {375, 300, 250, 226}) {
        SCOPED_TRACE(width);
        panel->SetWidth(width);
        const TLabel& label = *frame->LbMonthly;
        EXPECT_GE(label.Left(), frame->CBDayOfMonth->Left() + frame->CBDayOfMonth->Width());
        EXPECT_LE(label.Left() + label.Width(), frame->Panel1->ClientWidth()) << "no part of it cut off";
        EXPECT_LT(label.Top() + label.Height(), frame->CheckBoxList->Top()) << "clear of the month list";
        EXPECT_GT(label.Top(), frame->CBType->Top() + frame->CBType->Height()) << "clear of the type list";
    }
    panel->SetWidth(226);
    // The picture is taken at 226, the narrowest width, after the same height and list fitting a
    // host performs.
    panel->SetClientHeight(frame->GetPreferredHeight());
    frame->AdjustListHeight();
    EXPECT_TRUE(hooks::RenderToPng(*panel, PicturePath("schedule-monthly-narrow.png")));
}

// Each kind is loaded with the same interval and selector, then sized to its preferred height and
// fitted before it is drawn, so the pictures show the heights tested in
// PreferredHeightsFitTheControlsOfEachType.
TEST_F(ScheduleFrameTest, PicturesOfEveryType)
{
    panel->SetWidth(375);
    const struct {
        uint8_t kind;
        const char* file;
    } cases[] = {{kelbo::srNotSet, "schedule-not-set.png"},
                 {kelbo::srRegular, "schedule-regular.png"},
                 {kelbo::srWeekly, "schedule-weekly.png"},
                 {kelbo::srMonthly, "schedule-monthly.png"}};
    for (const auto& c : cases) {
        frame->SetSchedule(Rule(c.kind, 14, 1));
        panel->SetClientHeight(frame->GetPreferredHeight());
        frame->AdjustListHeight();
        EXPECT_TRUE(hooks::RenderToPng(*panel, PicturePath(c.file)));
    }
}

} // namespace
