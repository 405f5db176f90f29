// The program's parts: the pages it makes and the lists and windows it hands to pages
// of other folders.
#include "app/Parts.h"
#include "events/EventsFrame.h"
#include "events/EventsPage.h"
#include "listview/EventsList.h"
#include "listview/SharedImages.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsPage.h"

#include "tests/support/UiTest.h"

namespace {

class Parts : public testing_support::FormTest {
protected:
    void TearDown() override
    {
        listpanels::SetListPanelMakers({});
        eventslist::SetEventsMakers({});
        FormTest::TearDown();
    }
};

TEST_F(Parts, PagesAndTheEventsListForOtherPages)
{
    TMainFormParts parts = ProgramParts();
    ASSERT_TRUE(parts.createPage);
    TPageFrame* transactions = parts.createPage(pgTransactions, form);
    TPageFrame* events = parts.createPage(pgEvents, form);
    EXPECT_NE(dynamic_cast<TTransactionsViewFrame*>(transactions), nullptr);
    EXPECT_NE(dynamic_cast<TEventsViewFrame*>(events), nullptr);
    EXPECT_EQ(parts.createPage(pgBudget, form), nullptr) << "still empty";

    // The Today and Scheduler pages make the list through the slot: the events list,
    // with the program's filter bar, placed in the panel given.
    auto* panel = new vcl::TPanel(form);
    panel->SetParent(form);
    eventslist::IEventsList* list = eventslist::MakeEventsList(panel);
    auto* frame = dynamic_cast<TEventsFrame*>(list);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Parent(), panel);
    EXPECT_NE(dynamic_cast<TFrameFilters*>(frame->FFilters), nullptr);
    EXPECT_TRUE(eventslist::EventsMakers().window);
}

} // namespace
