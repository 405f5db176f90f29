// The period selector: stepping whole months, quarters, years and day counts, the
// standard periods of its menu (weeks from the database's first weekday), the range
// text, who hears of a change and when, and the custom-interval dialog.
#include "platform/rtl/Utf.h"
#include "shell/DateFrame.h"
#include "shell/WindowMessages.h"
#include "tests/support/FixedTime.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <vector>

using kelbo::ADate;

namespace {

// Months count from 1 here.
ADate D(int y, int m, int d) { return ADate::FromYmd(static_cast<uint16_t>(y), static_cast<uint16_t>(m - 1), static_cast<uint16_t>(d)); }

using THost = testing_support::TRecordingHost;

// The clock is fixed to a Friday, and the host records the messages posted to its handle. The
// frame is a child of the host and is freed with it in TearDown.
class PeriodSelector : public testing_support::UiTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10}; // a Friday
    testing_support::TempDir dir;
    THost* host = nullptr;
    TDateFrame* frame = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        testing_support::OpenUiDatabase(dir);
        host = new THost(nullptr);
        host->SetBounds(0, 0, 700, 120);
        frame = new TDateFrame(host);
        frame->SetParent(host);
        frame->SetBounds(10, 10, 600, 30);
    }
    void TearDown() override
    {
        // Pending messages are drained before the host they are posted to is freed.
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }
    void Bind()
    {
        // Until Init, SetPeriod is ignored and nothing is announced, so tests that need a period
        // call Bind first.
        frame->Init(host->Handle(), true);
        frame->Localize();
    }
    std::pair<ADate, ADate> Shown() const { return {frame->FromDay(), frame->ToDay()}; }
    // Every message taken must be a UM_REFRESH with both parameters 0. Take empties the host's
    // queue, so each count covers only what happened since the previous call.
    int Refreshes()
    {
        int n = 0;
        for (const THost::Msg& m : host->Take()) {
            EXPECT_EQ(m.msg, UM_REFRESH);
            EXPECT_EQ(m.w, 0u);
            EXPECT_EQ(m.l, 0);
            ++n;
        }
        return n;
    }
};

TEST(PeriodStep, WholeMonthsStepByTheirCountOtherPeriodsByTheirDays)
{
    struct Case {
        const char* what;
        ADate from, to;
        int direction;
        ADate wantFrom, wantTo;
    } cases[] = {
        {"a month", D(2024, 3, 1), D(2024, 3, 31), 1, D(2024, 4, 1), D(2024, 4, 30)},
        {"February of a leap year", D(2024, 3, 1), D(2024, 3, 31), -1, D(2024, 2, 1), D(2024, 2, 29)},
        {"a quarter into the next year", D(2023, 10, 1), D(2023, 12, 31), 1, D(2024, 1, 1), D(2024, 3, 31)},
        {"a year back", D(2024, 1, 1), D(2024, 12, 31), -1, D(2023, 1, 1), D(2023, 12, 31)},
        {"seven whole months", D(2024, 1, 1), D(2024, 7, 31), 1, D(2024, 8, 1), D(2025, 2, 28)},
        {"months back over a year", D(2024, 1, 1), D(2024, 2, 29), -1, D(2023, 11, 1), D(2023, 12, 31)},
        {"a week", D(2024, 3, 5), D(2024, 3, 11), 1, D(2024, 3, 12), D(2024, 3, 18)},
        {"half a month", D(2024, 3, 1), D(2024, 3, 15), 1, D(2024, 3, 16), D(2024, 3, 30)},
        {"one day", D(2024, 2, 29), D(2024, 2, 29), 1, D(2024, 3, 1), D(2024, 3, 1)},
        {"one day back", D(2024, 1, 1), D(2024, 1, 1), -1, D(2023, 12, 31), D(2023, 12, 31)},
        {"month end to month end", D(2024, 1, 31), D(2024, 2, 29), 1, D(2024, 3, 1), D(2024, 3, 30)},
        {"reversed ends", D(2024, 3, 31), D(2024, 3, 1), 1, D(2024, 4, 1), D(2024, 4, 30)},
        {"before 1970", D(1969, 12, 1), D(1969, 12, 31), 1, D(1970, 1, 1), D(1970, 1, 31)},
    };
    for (const Case& c : cases) {
        const auto [from, to] = period::Step(c.from, c.to, c.direction);
        EXPECT_EQ(from.value, c.wantFrom.value) << c.what;
        EXPECT_EQ(to.value, c.wantTo.value) << c.what;
    }
}

TEST(PeriodStep, StandardPeriodsOfADay)
{
    const ADate friday = D(2024, 3, 15);
    const ADate sunday = D(2024, 3, 17);
    struct Case {
        const char* what;
        std::pair<ADate, ADate> got, want;
    } cases[] = {
        {"week from Monday", period::WeekOf(friday, 0), {D(2024, 3, 11), D(2024, 3, 17)}},
        {"week from Sunday", period::WeekOf(friday, 6), {D(2024, 3, 10), D(2024, 3, 16)}},
        {"Sunday week on a Sunday", period::WeekOf(sunday, 6), {sunday, D(2024, 3, 23)}},
        {"Monday week on a Sunday", period::WeekOf(sunday, 0), {D(2024, 3, 11), sunday}},
        {"week from Wednesday", period::WeekOf(friday, 2), {D(2024, 3, 13), D(2024, 3, 19)}},
        {"a weekday out of range counts as Monday", period::WeekOf(friday, 9), {D(2024, 3, 11), D(2024, 3, 17)}},
        {"month", period::MonthOf(friday), {D(2024, 3, 1), D(2024, 3, 31)}},
        {"leap February", period::MonthOf(D(2024, 2, 10)), {D(2024, 2, 1), D(2024, 2, 29)}},
        {"quarter", period::QuarterOf(friday), {D(2024, 1, 1), D(2024, 3, 31)}},
        {"last quarter", period::QuarterOf(D(2024, 11, 30)), {D(2024, 10, 1), D(2024, 12, 31)}},
        {"year", period::YearOf(friday), {D(2024, 1, 1), D(2024, 12, 31)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.first.value, c.want.first.value) << c.what;
        EXPECT_EQ(c.got.second.value, c.want.second.value) << c.what;
    }
}

TEST_F(PeriodSelector, MenuCommandsChooseTheStandardPeriodsOfToday)
{
    Bind();
    GetDatabase().header.firstDayOfWeek = 0; // Monday
    // A period far from today makes every menu choice below a change, so each one sends exactly
    // one refresh.
    frame->SetPeriod(D(2020, 1, 1), D(2020, 1, 1));
    // The earliest transaction starts the All period.
    TDataBase& db = GetDatabase();
    db.BeginUndoStep(kelbo::ukAdd);
    kelbo::TTransaction t;
    t.date = D(2022, 6, 5);
    t.sourceAmount = t.targetAmount = 5;
    // The All period runs from the earliest transaction date, June 5 2022, to today.
    db.AddTransaction(t);

    struct Case {
        vcl::TMenuItem* item;
        ADate from, to;
    } cases[] = {
        {frame->BtDay, D(2024, 3, 15), D(2024, 3, 15)},
        {frame->BtWeek, D(2024, 3, 11), D(2024, 3, 17)},
        {frame->BtMonth, D(2024, 3, 1), D(2024, 3, 31)},
        {frame->BtQuarter, D(2024, 1, 1), D(2024, 3, 31)},
        {frame->BtYear, D(2024, 1, 1), D(2024, 12, 31)},
        {frame->BtAll, D(2022, 6, 5), D(2024, 3, 15)},
    };
    for (const Case& c : cases) {
        // The queued pick is taken when BtRange drops the menu down.
        vcl::hooks::PickPopupItem(c.item->Name());
        frame->BtRange->Click();
        EXPECT_EQ(Shown(), std::make_pair(c.from, c.to)) << rtl::ToUtf8(c.item->Name());
        EXPECT_EQ(Refreshes(), 1) << rtl::ToUtf8(c.item->Name());
    }
    // The All period keeps its length when stepped.
    frame->HandleAction(6);
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 3, 16), D(2025, 12, 25)));
}

TEST_F(PeriodSelector, WeeksStartOnTheDatabasesFirstWeekday)
{
    time.Clock().Set(2024, 3, 17, 9); // a Sunday
    GetDatabase().header.firstDayOfWeek = 6;
    Bind();
    frame->SetPeriod(D(2024, 3, 1), D(2024, 3, 31));
    EXPECT_EQ(frame->FirstDayOfWeek(), 6);
    frame->BtWeekClick();
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 3, 17), D(2024, 3, 23)));
    // Code 5 steps back by the week's 7 days.
    frame->HandleAction(5);
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 3, 10), D(2024, 3, 16)));

    // A stored weekday out of range counts as Monday.
    GetDatabase().header.firstDayOfWeek = 7;
    frame->SetPeriod(D(2024, 3, 1), D(2024, 3, 31));
    EXPECT_EQ(frame->FirstDayOfWeek(), 0);
    frame->BtWeekClick();
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 3, 11), D(2024, 3, 17)));
}

TEST_F(PeriodSelector, OnlyTheUsersChangesAreAnnounced)
{
    // Unbound: SetPeriod is ignored.
    frame->SetPeriod(D(2024, 3, 1), D(2024, 3, 31));
    EXPECT_EQ(frame->Begin(), 0);
    Bind();
    THost other(nullptr);
    // A second Init while the frame is bound is ignored, so refreshes still go to the first host
    // and `other` stays empty.
    frame->Init(other.Handle(), false); // ignored while bound

    // Reversed ends are put in order. A period set by the host is not announced back to it.
    frame->SetPeriod(D(2024, 3, 31), D(2024, 3, 1)); // reversed
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 3, 1), D(2024, 3, 31)));
    EXPECT_EQ(Refreshes(), 0) << "the host set it";

    frame->HandleAction(6);
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 4, 1), D(2024, 4, 30)));
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_TRUE(other.Take().empty());

    frame->HandleAction(5);
    frame->HandleAction(5);
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 2, 1), D(2024, 2, 29)));
    EXPECT_EQ(Refreshes(), 2);

    // Codes other than 5 and 6 leave the period alone and send nothing.
    for (int code : {0, 1, 4, 7, 99})
        frame->HandleAction(code);
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 2, 1), D(2024, 2, 29)));
    EXPECT_EQ(Refreshes(), 0);

    // Choosing the period that is shown changes nothing and tells nobody.
    time.Clock().Set(2024, 2, 10, 9);
    // Today's month is already shown, so choosing it is no change and sends no refresh.
    frame->BtMonthClick();
    EXPECT_EQ(Refreshes(), 0);

    // Detached: the buttons still move the period, but nobody hears of it.
    frame->Detach();
    EXPECT_FALSE(frame->Bound());
    // While detached, stepping still moves the period from February to March, but SetPeriod is
    // ignored.
    frame->BtNextClick();
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 3, 1), D(2024, 3, 31)));
    EXPECT_EQ(Refreshes(), 0);
    frame->SetPeriod(D(2020, 1, 1), D(2020, 1, 2));
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 3, 1), D(2024, 3, 31))) << "ignored while unbound";

    // Bound again to another window.
    frame->Init(other.Handle(), false);
    frame->BtNextClick();
    EXPECT_EQ(other.Take().size(), 1u);
    EXPECT_EQ(Refreshes(), 0);
}

TEST_F(PeriodSelector, RangeText)
{
    Bind();
    struct Case {
        ADate from, to;
        std::u16string text;
    } cases[] = {
        {D(2024, 4, 1), D(2024, 6, 30), u"Q2 2024"},
        {D(2024, 1, 1), D(2024, 12, 31), u"2024"},
        {D(2024, 3, 1), D(2024, 3, 31), u"March 2024"},
        {D(2024, 3, 5), D(2024, 3, 5), u"March 5, 2024"},
        {D(2024, 3, 5), D(2024, 3, 11), u"05.03.2024 - 11.03.2024"},
        {D(2024, 2, 1), D(2024, 3, 31), u"01.02.2024 - 31.03.2024"},
    };
    for (const Case& c : cases) {
        frame->SetPeriod(c.from, c.to);
        EXPECT_EQ(rtl::ToUtf8(frame->BtRange->Caption()), rtl::ToUtf8(c.text));
    }
    EXPECT_EQ(frame->BtDay->Caption(), u"Day");
    EXPECT_EQ(frame->BtCustom->Caption(), u"Custom");
}

TEST_F(PeriodSelector, NarrowOptionKeepsTheControlsAtTheLeft)
{
    Bind();
    frame->SetWidth(700);
    // At a width of 700 the range button and the Next button end at 300. At 200 the date panel
    // fills the whole frame.
    EXPECT_EQ(frame->BtRange->Left() + frame->BtRange->Width() + frame->BtNext->Width(), 300);
    frame->SetWidth(200);
    EXPECT_EQ(frame->DatePanel->Width(), 200);
}

TEST_F(PeriodSelector, CustomIntervalDialog)
{
    Bind();
    frame->SetPeriod(D(2024, 3, 1), D(2024, 3, 31));

    // OK with two days chosen: the period becomes them.
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& dialog = dynamic_cast<TFormCalendar&>(f);
        // The dialog opens on the period that is shown, with the end calendar placed to the right
        // of the begin calendar.
        EXPECT_EQ(ADate::FromDateTime(dialog.CalendarBegin->Date()).value, D(2024, 3, 1).value);
        EXPECT_EQ(ADate::FromDateTime(dialog.CalendarEnd->Date()).value, D(2024, 3, 31).value);
        EXPECT_GE(dialog.CalendarEnd->Left(), dialog.CalendarBegin->Left() + dialog.CalendarBegin->Width());
        dialog.CalendarBegin->SetDate(D(2024, 1, 10).ToDateTime());
        dialog.CalendarEnd->SetDate(D(2024, 2, 20).ToDateTime());
        dialog.BtOk->Click();
    });
    vcl::hooks::PickPopupItem(u"BtCustom");
    frame->BtRange->Click();
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 1, 10), D(2024, 2, 20)));
    EXPECT_EQ(Refreshes(), 1);

    // OK with the end before the begin, and closing the window: nothing changes.
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& dialog = dynamic_cast<TFormCalendar&>(f);
        dialog.CalendarBegin->SetDate(D(2024, 5, 10).ToDateTime());
        // An end before the begin is refused even with OK, and closing the window counts as a
        // refusal too. Neither sends a refresh.
        dialog.CalendarEnd->SetDate(D(2024, 5, 9).ToDateTime());
        dialog.BtOk->Click();
    });
    frame->BtCustomClick();
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& dialog = dynamic_cast<TFormCalendar&>(f);
        dialog.CalendarEnd->SetDate(D(2024, 9, 9).ToDateTime());
        dialog.Close();
    });
    frame->BtCustomClick();
    EXPECT_EQ(Shown(), std::make_pair(D(2024, 1, 10), D(2024, 2, 20)));
    EXPECT_EQ(Refreshes(), 0);

    // The dialog on its own keeps the caller's values when refused.
    double from = 45000.5, to = 45010.25;
    vcl::TObjectPtr<TFormCalendar> dialog(new TFormCalendar(host));
    vcl::hooks::AnswerModal([](vcl::TForm& f) { f.SetModalResult(vcl::mrCancel); });
    EXPECT_FALSE(dialog->Execute(from, to));
    EXPECT_EQ(from, 45000.5);
    EXPECT_EQ(to, 45010.25);
    vcl::hooks::AnswerModal([](vcl::TForm& f) { dynamic_cast<TFormCalendar&>(f).BtOk->Click(); });
    EXPECT_TRUE(dialog->Execute(from, to));
    EXPECT_EQ(from, 45000);
    EXPECT_EQ(to, 45010);
}

TEST_F(PeriodSelector, Pictures)
{
    Bind();
    // The pictures show a whole quarter so that the range button carries a named period.
    frame->SetPeriod(D(2024, 4, 1), D(2024, 6, 30));
    host->SetBounds(0, 0, 340, 52);
    frame->SetBounds(10, 10, 320, 30);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("period-selector.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*frame->DefIntervalMenu, PicturePath("period-selector-menu.png")));
    vcl::TObjectPtr<TFormCalendar> dialog(new TFormCalendar(host));
    dialog->CalendarBegin->SetDate(D(2024, 4, 1).ToDateTime());
    dialog->CalendarEnd->SetDate(D(2024, 6, 30).ToDateTime());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*dialog, PicturePath("custom-interval.png")));
}

} // namespace
