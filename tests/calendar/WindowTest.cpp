// The Calendar and Scheduler pages and the Today page's small month grid in the main
// window on the demo database, with pictures of each view.
#include "app/Parts.h"
#include "calendar/CalendarPage.h"
#include "calendar/SchedulerPage.h"
#include "listview/CalendarPanels.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "platform/vcl/TestHooks.h"
#include "shell/TransactionsWindow.h"
#include "storage/DataBase.h"
#include "tests/shell/ShellTest.h"
#include "today/TodayPage.h"

namespace {

// Fixture on ShellTest for the main window; tests call Open themselves, and TearDown clears the
// list and calendar panel makers, the transactions window and the shared entry icons so each test
// starts from empty ones.
class CalendarInMainWindow : public shell_test::ShellTest {
protected:
    void TearDown() override
    {
        ShellTest::TearDown();
        listpanels::SetListPanelMakers({});
        calendarpanels::SetCalendarPanelMakers({});
        TransactionsWindow() = {};
        SetSharedEntryIcons(nullptr, nullptr);
    }
    // Program parts and the demo database's day are set before Create builds the form, the shared
    // icons are taken from the form so they must follow Create, and the window is fixed at 1280 by
    // 760 before Start so every picture has that size.
    void Open()
    {
        parts = ProgramParts();
        PlaceDemoDatabaseOnItsDay();
        Create();
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        form->SetBounds(0, 0, 1280, 760);
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
    }
    // The item is queued before DropDown shows the button's popup, so the hook picks it as the
    // menu opens; draining messages lets the page act on the choice before the test reads the
    // grid.
    void Pick(vcl::TToolButton* button, const std::u16string& item)
    {
        vcl::hooks::PickPopupItem(item);
        button->DropDown();
        vcl::hooks::DrainMessages();
    }
};

TEST_F(CalendarInMainWindow, TheCalendarPageShowsTheDemoMonth)
{
    Open();
    form->BtCalendar->Click();
    vcl::hooks::DrainMessages();
    // The cast yields null when the calendar slot holds another frame type, and the assertion
    // turns that into a failure instead of a crash.
    auto* page = dynamic_cast<TCalendarViewFrame*>(form->Page(pgCalendar));
    ASSERT_NE(page, nullptr);
    TCalendarFrame& grid = *page->CalendarFrame1;
    ASSERT_FALSE(grid.Cells().empty());
    size_t rows = 0, touched = 0;
    // Each cell adds its transactions and its touched flag; every cell, empty or not, must carry a
    // balance text.
    for (const auto& cell : grid.Cells()) {
        rows += cell.transactions.size();
        touched += cell.touched;
        EXPECT_FALSE(cell.balanceText.empty());
    }
    EXPECT_GT(rows, 3u);
    EXPECT_GT(touched, 2u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("calendar-page-transactions.png")));

    // Grouping by categories, the BtCell200 view and the accounts panel are all set before the
    // second picture.
    Pick(page->CalendarFiltersFrame1->BtGroup, u"BtCategories");
    Pick(page->CalendarFiltersFrame1->BtView, u"BtCell200");
    page->BtAccountsClick();
    vcl::hooks::DrainMessages();
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("calendar-page-grouped.png")));

    // One month on: the grid steps with the period.
    const kelbo::ADate before = grid.FirstDay();
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_GT(grid.FirstDay(), before);
    // Stepping back restores the demo month, so the events counted below come from the month of
    // the first pictures.
    page->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();

    // The events view with flat grouping fills the cells' event lists, which must hold at least
    // one event in the demo month.
    Pick(page->CalendarFiltersFrame1->BtView, u"BtEvents");
    Pick(page->CalendarFiltersFrame1->BtGroup, u"BtFlat");
    size_t events = 0;
    for (const auto& cell : grid.Cells())
        events += cell.events.size();
    EXPECT_GT(events, 0u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("calendar-page-events.png")));
}

TEST_F(CalendarInMainWindow, TheSchedulerPageListsTheDemoSchedules)
{
    Open();
    form->BtScheduler->Click();
    vcl::hooks::DrainMessages();
    auto* page = dynamic_cast<TSchedulerViewFrame*>(form->Page(pgScheduler));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->EventsFrame1, nullptr);
    // The scheduler opens on its transactions list, and the demo schedules give it more than one
    // row.
    EXPECT_TRUE(page->TransactionsFrame1->Visible());
    EXPECT_GT(page->TransactionsFrame1->TransactionsTreeView->TotalCount(), 1u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("scheduler-page-transactions.png")));
    // Choosing the events view swaps the two: the transactions frame hides and the events control
    // shows.
    Pick(page->SchedulerFiltersFrame1->BtView, u"BtEvents");
    EXPECT_FALSE(page->TransactionsFrame1->Visible());
    EXPECT_TRUE(page->EventsFrame1->Control()->Visible());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("scheduler-page-events.png")));
}

TEST_F(CalendarInMainWindow, TheTodayPageShowsTheCompactGrid)
{
    Open();
    form->BtToday->Click();
    vcl::hooks::DrainMessages();
    auto* page = dynamic_cast<TTodayViewFrame*>(form->Page(pgToday));
    ASSERT_NE(page, nullptr);
    // The Today page's grid must be a TCalendarFrame, in compact mode and under its own section
    // name.
    auto* grid = dynamic_cast<TCalendarFrame*>(page->CalendarFrame1);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->Compact());
    EXPECT_EQ(grid->Section(), u"TodayView_Calendar");
    ASSERT_FALSE(grid->Cells().empty());
    size_t events = 0, touched = 0;
    for (const auto& cell : grid->Cells()) {
        events += cell.events.size();
        touched += cell.touched;
    }
    EXPECT_GT(touched, 0u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("today-page-compact-grid.png")));
    // The compact grid is pictured both inside the whole window and on its own.
    ASSERT_TRUE(vcl::hooks::RenderToPng(*grid, PicturePath("compact-grid.png")));
}

} // namespace
