// The scheduler tool bar and the Scheduler page: settings, the switch between the
// scheduled transactions and the scheduled events, the active/stopped filter and the
// lists' own filter bars, the selection's sum, the Actions button, commands, printing.
#include "calendar/SchedulerPage.h"
#include "events/EventsFrame.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/TestHooks.h"
#include "tests/calendar/CalendarFixture.h"
#include "tests/support/PageStart.h"

using namespace calendar_test;
using namespace VTUtils;

namespace {

// Test fixture for the Scheduler page, built on CalendarTest with the month grid hidden. It adds
// two active schedules, one stopped schedule and one scheduled event. It registers a maker so the
// page builds a real TEventsFrame, then creates the page. Each test calls Start() before it
// inspects the bar or the lists.
class Scheduler : public CalendarTest {
protected:
    // Created at the end of SetUp with host as its owner. events stays null until the page calls
    // the maker to build its events panel.
    TSchedulerViewFrame* page = nullptr;
    TEventsFrame* events = nullptr;
    // Ids from the database's add calls. ended is the schedule whose end comes before its start.
    uint64_t gym = 0, ended = 0, rent = 0;
    // The settings section the filter bar reads and writes. Tests write to it before Start to
    // check clamping, and Read reads it back afterwards.
    const std::u16string barSection = u"SchedulerView_Filters";

    void SetUp() override
    {
        CalendarTest::SetUp();
        grid->SetVisible(false);
        // Two active schedules and one whose end came before its start (stopped).
        gym = AddSchedule({.from = checking, .amount = 15, .description = u"Gym", .category = home}, March(20));
        rent = AddSchedule({.from = checking, .amount = 700, .description = u"Rent", .category = home}, March(25));
        kelbo::TScheduledTransaction st;
        kelbo::TScheduledTransaction::AssignTransaction(st, Make({.from = card, .amount = 9, .description = u"Ended"}));
        st.rule.kind = kelbo::srRegular;
        st.rule.intervalOrDay = 7;
        st.rule.startDay = March(20);
        st.rule.hasEnd = 1;
        // Weekly from 20 March but ending on 10 March, so it counts as stopped. The Active filter
        // drops it, and the Stopped filter shows only it.
        st.rule.endDay = March(10);
        // Each add opens its own undo step. The history is cleared at the end, so the page starts
        // with no undo entries.
        db().BeginUndoStep(kelbo::ukAdd);
        ended = db().AddScheduledTransaction(st);
        kelbo::TScheduledEvent se;
        // The only scheduled event, weekly from 18 March with task 0. It is the single entry the
        // events view lists.
        se.name = u"Team meeting";
        se.task = 0;
        se.rule.kind = kelbo::srRegular;
        se.rule.intervalOrDay = 7;
        se.rule.startDay = March(18);
        db().BeginUndoStep(kelbo::ukAdd);
        db().AddScheduledEvent(se);
        db().ClearUndoHistory();
        // The events list of the page is the real one.
        calendarpanels::SetCalendarPanelMakers({nullptr,
                                                [this](vcl::TWinControl* parent) {
                                                    events = new TEventsFrame(parent);
                                                    events->SetParent(parent);
                                                    return events;
                                                },
                                                nullptr});
        // The page must come after the makers are registered. The last test shows that a page
        // built without them has no events frame.
        page = new TSchedulerViewFrame(host);
        page->SetParent(host);
        page->SetAlign(vcl::TAlign::alClient);
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so the maker capturing this fixture cannot be called
        // after the fixture is gone.
        calendarpanels::SetCalendarPanelMakers({});
        CalendarTest::TearDown();
    }
    void Start() { testing_support::StartPage(*page); }
    TSchedulerFiltersFrame& Bar() { return *page->SchedulerFiltersFrame1; }
    TTransactionsFrame& Transactions() { return *page->TransactionsFrame1; }
    // The item to pick is queued before DropDown shows the popup. Draining messages afterwards
    // lets the chosen item's handlers run before the test checks anything.
    void Pick(vcl::TToolButton* button, const std::u16string& item)
    {
        vcl::hooks::PickPopupItem(item);
        button->DropDown();
        vcl::hooks::DrainMessages();
    }
    // A missing key reads as -99. This tells "never written" apart from the stored modes, which
    // are 0 and up.
    int32_t Read(const std::u16string& key) { return GetSettingsStorage().ReadInteger(barSection, key, -99); }
    // The entry rows of a list's tree: their first visible texts.
    static std::set<std::u16string> Entries(vt::TVirtualDrawTree& tree, int32_t nameColumn)
    {
        std::set<std::u16string> out;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
                if (const VTColumn* c = VTCellOf(*r, nameColumn))
                    out.insert(c->text);
        return out;
    }
    std::set<std::u16string> ShownTransactions()
    {
        return Entries(*Transactions().TransactionsTreeView, TransactionColumn::Name);
    }
    std::set<std::u16string> ShownEvents() { return Entries(*events->EventsTree, EventColumn::Name); }
    // Only top-level nodes are visited (the first child of the root, then its siblings). Group
    // rows are kept in tree order, each named by the text of its first visible cell.
    std::vector<std::u16string> FixedRows(vt::TVirtualDrawTree& tree)
    {
        std::vector<std::u16string> out;
        for (vt::PVirtualNode n = tree.GetFirstChild(nullptr); n; n = n->NextSibling)
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkFixedGroup)
                for (const VTColumn& c : r->cells)
                    if (c.visible) {
                        out.push_back(c.text);
                        break;
                    }
        return out;
    }
};

TEST_F(Scheduler, FreshSettingsListTheScheduledTransactions)
{
    Start();
    EXPECT_TRUE(Bar().BtTransactions->Checked());
    EXPECT_TRUE(Bar().BtFlat->Checked());
    EXPECT_TRUE(Bar().BtIncomeExpense->Checked());
    EXPECT_FALSE(Bar().BtTransfers->Checked());
    EXPECT_FALSE(Bar().BtLoans->Checked());
    EXPECT_FALSE(Bar().IsFilterOn());
    EXPECT_TRUE(Bar().BtActions->Down());
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), u"");
    // Start writes the three modes as 0 on fresh settings. The ShowX keys appear only after
    // SaveSettings.
    EXPECT_EQ(Read(u"ViewMode"), 0);
    EXPECT_EQ(Read(u"GroupMode"), 0);
    EXPECT_EQ(Read(u"FilterMode"), 0);

    EXPECT_TRUE(Transactions().Visible());
    EXPECT_FALSE(events->Visible());
    EXPECT_TRUE(Transactions().ScheduledList());
    EXPECT_EQ(Transactions().Section(), u"SchedulerView_Transactions");
    EXPECT_EQ(ShownTransactions(), (std::set<std::u16string>{u"Gym", u"Rent", u"Ended"}));
    EXPECT_TRUE(Transactions().ButtonsPanel->Visible());

    Bar().SaveSettings();
    EXPECT_EQ(Read(u"ShowIncomeExpense"), 1);
    EXPECT_EQ(Read(u"ShowTransfers"), 0);
    EXPECT_EQ(Read(u"ShowLoans"), 0);
}

TEST_F(Scheduler, SettingsAreClamped)
{
    // Out-of-range stored values are clamped to the highest choice on Start. FilterMode 3 becomes
    // 2 (Stopped) and GroupMode 5 becomes 4 (Projects), and the clamped values are written back.
    GetSettingsStorage().WriteInteger(barSection, u"FilterMode", 3);
    GetSettingsStorage().WriteInteger(barSection, u"GroupMode", 5);
    GetSettingsStorage().WriteInteger(barSection, u"ShowTransfers", 1);
    Start();
    EXPECT_TRUE(Bar().BtStopped->Checked());
    EXPECT_FALSE(Bar().GetStatus());
    EXPECT_TRUE(Bar().BtProjects->Checked());
    EXPECT_TRUE(Bar().BtTransfers->Checked());
    EXPECT_EQ(Read(u"FilterMode"), 2);
    EXPECT_EQ(Read(u"GroupMode"), 4);
    // Only the stopped schedule.
    EXPECT_EQ(ShownTransactions(), (std::set<std::u16string>{u"Ended"}));
}

TEST_F(Scheduler, ViewSwitchGreysTheGroupRowChoicesAndShowsTheEvents)
{
    Start();
    // Transfers is checked before the switch, to show that disabling the row-type items keeps
    // their checks.
    Pick(Bar().BtView, u"BtTransfers");
    Pick(Bar().BtView, u"BtEvents");
    EXPECT_EQ(Read(u"ViewMode"), 1);
    for (vcl::TMenuItem* item : {Bar().BtIncomeExpense, Bar().BtTransfers, Bar().BtLoans})
        EXPECT_FALSE(item->Enabled());
    EXPECT_TRUE(Bar().BtIncomeExpense->Checked());
    EXPECT_TRUE(Bar().BtTransfers->Checked());
    EXPECT_FALSE(Transactions().Visible());
    EXPECT_TRUE(events->Visible());
    EXPECT_EQ(ShownEvents(), (std::set<std::u16string>{u"Team meeting"}));
    EXPECT_EQ(FixedRows(*events->EventsTree), (std::vector<std::u16string>{u"Tasks", u"Events"}));

    Pick(Bar().BtView, u"BtTransactions");
    for (vcl::TMenuItem* item : {Bar().BtIncomeExpense, Bar().BtTransfers, Bar().BtLoans})
        EXPECT_TRUE(item->Enabled());
    EXPECT_TRUE(Transactions().Visible());
    EXPECT_FALSE(events->Visible());
    EXPECT_EQ(FixedRows(*Transactions().TransactionsTreeView),
              (std::vector<std::u16string>{u"Income", u"Expenses", u"Transfers"}));
}

TEST_F(Scheduler, ActiveFilterGivesWayToTheListsFilterBar)
{
    Start();
    // Mode 1 is Active, so the stopped Ended schedule drops out of the list.
    Pick(Bar().BtFilters, u"BtActive");
    EXPECT_EQ(Read(u"FilterMode"), 1);
    EXPECT_EQ(ShownTransactions(), (std::set<std::u16string>{u"Gym", u"Rent"}));
    // The list's filter bar (the button, or the search command) drops the status filter.
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(Bar().BtFilters->Down());
    EXPECT_TRUE(Transactions().FilterPanel->Visible());
    EXPECT_EQ(ShownTransactions(), (std::set<std::u16string>{u"Gym", u"Rent", u"Ended"}));
    // While the list's filter bar is shown, the choice only updates the bar. It is saved and
    // applied once the Filters button closes the filter bar again.
    Pick(Bar().BtFilters, u"BtStopped");
    EXPECT_EQ(Read(u"FilterMode"), 1) << "not written while the filter bar is shown";
    Bar().BtFilters->Click();
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(Transactions().FilterPanel->Visible());
    EXPECT_EQ(Read(u"FilterMode"), 2);
    EXPECT_EQ(ShownTransactions(), (std::set<std::u16string>{u"Ended"}));
}

TEST_F(Scheduler, SumOfTheSelectionAndTheActionsButton)
{
    Start();
    vt::TVirtualDrawTree& tree = *Transactions().TransactionsTreeView;
    std::vector<vt::PVirtualNode> rows;
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
            if (const VTColumn* c = VTCellOf(*r, TransactionColumn::Name); c && c->text != u"Ended")
                rows.push_back(n);
    // Gym and Rent, the two active schedules.
    ASSERT_EQ(rows.size(), 2u);
    for (vt::PVirtualNode n : rows)
        tree.SetSelected(n, true);
    // The sum label is refreshed through EnableButtons. The drain lets any posted update run
    // before the caption is read.
    Transactions().EnableButtons();
    vcl::hooks::DrainMessages();
    // Both are outflows from checking: -15 + -700 = -715. A single selected row leaves the caption
    // empty, as checked next.
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), Money(-715));
    tree.SetSelected(rows[1], false);
    Transactions().EnableButtons();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), u"");

    // Actions up hides both lists' buttons panels; every activation repeats the state.
    Bar().BtActions->Click();
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(Bar().BtActions->Down());
    EXPECT_FALSE(Transactions().ButtonsPanel->Visible());
    EXPECT_FALSE(events->ButtonsPanel->Visible());
    // Activation applies the Actions state again, so the panel stays hidden.
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(Transactions().ButtonsPanel->Visible());
}

TEST_F(Scheduler, CommandsColumnsAndPrinting)
{
    Start();
    // No period here: 5 and 6 change nothing.
    page->HandleAction(vcNextPeriod);
    page->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(ShownTransactions().size(), 3u);

    // The column chooser of the visible list.
    bool asked = false;
    // Cancels whatever modal form opens. asked records that the column chooser did open a dialog.
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        asked = true;
        f.SetModalResult(vcl::mrCancel);
    });
    Bar().BtCustomizeColumns->Click();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(asked);

    // Printing: the title line, then the list.
    std::vector<vcl::TCanvasOp> ops;
    // The recorder is attached before Print and removed after it. AnswerPrintDialog(true) accepts
    // the print dialog so printing goes ahead.
    vcl::Printer()->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) { ops.push_back(op); });
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    vcl::Printer()->Canvas().SetRecorder(nullptr);
    std::vector<std::u16string> texts;
    for (const vcl::TCanvasOp& op : ops)
        if (!op.text.empty())
            texts.push_back(op.text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), u"Kelbo Personal Finance report");
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Rent"), texts.end());

    // The events view prints its list.
    Pick(Bar().BtView, u"BtEvents");
    ops.clear();
    vcl::Printer()->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) { ops.push_back(op); });
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    vcl::Printer()->Canvas().SetRecorder(nullptr);
    bool meeting = false;
    for (const vcl::TCanvasOp& op : ops)
        meeting = meeting || op.text == u"Team meeting";
    EXPECT_TRUE(meeting);

    // Saving settings also unbinds the page and its transactions list.
    page->SaveSettings();
    EXPECT_FALSE(page->Bound());
    EXPECT_FALSE(Transactions().Bound());
}

TEST_F(Scheduler, WithoutTheEventsMakerTheEventsViewIsEmpty)
{
    // With no makers registered, the page gets no events frame. The steps below switch to the
    // events view, run the add command and save settings with that frame absent.
    calendarpanels::SetCalendarPanelMakers({});
    auto* bare = new TSchedulerViewFrame(host);
    bare->SetParent(host);
    EXPECT_EQ(bare->EventsFrame1, nullptr);
    bare->Init();
    bare->Activate();
    vcl::hooks::DrainMessages();
    Pick(bare->SchedulerFiltersFrame1->BtView, u"BtEvents");
    EXPECT_FALSE(bare->TransactionsFrame1->Visible());
    bare->HandleAction(vcAdd);
    bare->SaveSettings();
}

} // namespace
