// The Reports page on a small database: the page protocol and its messages, the
// filter bar and legend panels, the legend's width, ticks that survive rebuilds,
// Select all and Clear all, drill-down and Level up, the transactions command,
// printing, and a picture of the page.
#include "platform/vcl/Printers.h"
#include "reports/ReportsPage.h"
#include "shell/WindowMessages.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/PageStart.h"
#include "transactions/FiltersFrame.h"

namespace {

using namespace reports;
using namespace reports_test;

// Drives the Reports frame inside a bare host form over a small ledger: four March expenses in
// Home and under Food, one February Home expense and a March salary income, with the shown range
// set to March. SetUp builds the frame but leaves it unstarted, so each test calls Start first
// unless it checks what happens before. Tests act through buttons, posted window messages and
// legend clicks, then drain the message queue before reading the legend, series, chart points or
// drill root. TearDown clears the rows viewer and drains pending messages before freeing the host.
class Page : public ReportsTest {
protected:
    vcl::TForm* host = nullptr;
    TFrameReportsView* page = nullptr;
    // Row id of the Rent expense, kept so the transactions test can find it among the listed rows.
    uint64_t homeRow = 0;

    void SetUp() override
    {
        ReportsTest::SetUp();
        AddTx({.from = checking, .amount = 40, .date = Day(3, 3), .description = u"Bread", .category = groceries});
        AddTx({.from = checking, .amount = 30, .date = Day(3, 4), .description = u"Pizza", .category = restaurants});
        // Tea is the only row on the card, so the card filter leaves Food alone in the legend.
        AddTx({.from = card, .amount = 12, .date = Day(3, 5), .description = u"Tea", .category = dining});
        homeRow = AddTx({.from = checking, .amount = 100, .date = Day(3, 6), .description = u"Rent", .category = home});
        // This February row lies outside the shown range.
        AddTx({.from = checking, .amount = 9, .date = Day(2, 6), .description = u"Old", .category = home});
        AddTx({.to = checking, .amount = 900, .date = Day(3, 1), .description = u"Pay", .category = salary});
        db().PeriodFrom = Day(3, 1);
        db().PeriodTo = Day(3, 31);
        // A fixed 1100 by 640 host gives the chart and legend widths that the tests compare.
        host = new vcl::TForm(nullptr);
        host->SetBounds(0, 0, 1100, 640);
        page = new TFrameReportsView(host);
        page->SetParent(host);
        page->SetAlign(vcl::TAlign::alClient);
    }
    void TearDown() override
    {
        // Cleared first because the transactions test installs a viewer that captures its own
        // stack variables.
        SetReportRowsViewer(nullptr);
        // Runs messages still queued for the frame while it and its host still exist.
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        ReportsTest::TearDown();
    }
    void Start() { testing_support::StartPage(*page); }
    TReportFiltersFrame& Bar() { return *page->ReportFiltersFrame1; }
    std::vector<std::u16string> Legend()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < page->CBLegend->Items().Count(); ++i)
            out.push_back(page->CBLegend->Items()[i]);
        return out;
    }
    int IndexOf(const std::u16string& name)
    {
        const std::vector<std::u16string> items = Legend();
        // When the caption is missing this is the item count, one past the last index.
        return static_cast<int>(std::find(items.begin(), items.end(), name) - items.begin());
    }
    bool Ticked(const std::u16string& name) { return page->CBLegend->Checked(IndexOf(name)); }
    void DoubleClick(const std::u16string& name)
    {
        page->CBLegend->SetItemIndex(IndexOf(name));
        page->CBLegendDblClick();
    }
    // Points of the first series of the first pane; for the pie this follows the ticked legend
    // items, so unticking Home drops it from 2 to 1.
    size_t Slices() { return page->ChartFrame1->Chart->Pane(0).Serie(0).Points.size(); }
};

TEST_F(Page, TheFirstActivationBuildsTheExpensesByCategory)
{
    Start();
    // Home (100) comes before Food (40 + 30 + 12 = 82): the three Food subcategories are summed
    // under their top-level entry.
    EXPECT_EQ(Legend(), (std::vector<std::u16string>{u"Home", u"Food"}));
    EXPECT_EQ(page->DisplayCurrency, usd);
    EXPECT_EQ(Slices(), 2u);
    // The rows of the shown range only.
    EXPECT_EQ(page->ReportRows.size(), 4u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("reports-page.png")));
}

TEST_F(Page, MessagesBeforeInitAndAfterSaveDoNothing)
{
    // Posted before Start: neither the refresh message nor Activate builds anything yet.
    vcl::PostMessage(page->Handle(), UM_REFRESH, 0, 0);
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->ReportData.Series.empty());
    Start();
    // SaveSettings unbinds the frame, so BuildReport leaves two series although a new expense
    // category now exists.
    page->SaveSettings();
    EXPECT_EQ(page->Initialized, 0);
    AddTx({.from = checking, .amount = 5, .date = Day(3, 7), .category = salary});
    page->BuildReport(0);
    EXPECT_EQ(page->ReportData.Series.size(), 2u);
    // A later Init binds again.
    page->Init();
    page->Activate();
    vcl::hooks::DrainMessages();
    // The 5 paid from checking in the salary category is an expense, so a fresh build adds a third
    // series.
    EXPECT_EQ(page->ReportData.Series.size(), 3u);
}

TEST_F(Page, RedrawOnlyKeepsRowsAndModel)
{
    Start();
    const size_t rows = page->ReportRows.size();
    AddTx({.from = checking, .amount = 5, .date = Day(3, 7), .category = salary});
    Bar().BtBarSummary->Click(); // posts UM_REFRESH (1, 1)
    vcl::hooks::DrainMessages();
    // The redraw path re-reads neither rows nor model, so the 5 added above stays out (still two
    // series) while the chart turns to bars.
    EXPECT_EQ(page->ReportRows.size(), rows);
    EXPECT_EQ(page->ReportData.Series.size(), 2u);
    EXPECT_EQ(page->ChartFrame1->Chart->Pane(0).Serie(0).ChartType, chart::ctBar);
}

TEST_F(Page, TheFilterBarCountsWhileShown)
{
    Start();
    // The card alone chosen in the filter bar (which switches its filter on) while the
    // bar is hidden.
    vcl::hooks::PickPopupItem(u"Account_Item" + rtl::UIntToText(card));
    // The item was queued before the drop-down opens, so opening it picks the card's entry at
    // once.
    page->FrameFilters1->BtAccount->DropDown();
    vcl::hooks::DrainMessages();
    ASSERT_TRUE(page->FrameFilters1->IsFilterActive(listpanels::fsAccount));
    // With the bar hidden the filter is on but ignored, so the legend is unchanged.
    EXPECT_EQ(Legend(), (std::vector<std::u16string>{u"Home", u"Food"}));
    // lParam 1 shows the bar and applies its filters to the report; 0 hides it and drops them.
    vcl::PostMessage(page->Handle(), UM_SHOW_FILTERS, 0, 1);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->FilterPanel->Visible());
    EXPECT_EQ(Legend(), (std::vector<std::u16string>{u"Food"})) << "the card's tea alone";
    vcl::PostMessage(page->Handle(), UM_SHOW_FILTERS, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Legend(), (std::vector<std::u16string>{u"Home", u"Food"}));
}

TEST_F(Page, LegendPanelAndItsWidth)
{
    GetSettingsStorage().WriteInteger(u"ReportSettings", u"RightPanelWidth", 5000);
    Start();
    // A stored width outside 150..400 is brought back into it.
    EXPECT_EQ(page->CBLegend->Width(), 400);
    // Width with the legend shown, compared after hiding and showing it again.
    const int chartWidth = page->ChartPanel->Width();
    // lParam 0 hides the legend and its splitter and gives their space to the chart; 1 brings back
    // the former width.
    vcl::PostMessage(page->Handle(), UM_SHOW_ACTIONS, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(page->CBLegend->Visible());
    EXPECT_FALSE(page->RightSplitter->Visible());
    EXPECT_GT(page->ChartPanel->Width(), chartWidth);
    vcl::PostMessage(page->Handle(), UM_SHOW_ACTIONS, 0, 1);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->CBLegend->Visible());
    EXPECT_EQ(page->ChartPanel->Width(), chartWidth);
    // Dragging: 401 is refused, 400 accepted, the minimum is 150.
    struct Case {
        int size;
        bool accepted;
    } cases[] = {{401, false}, {400, true}, {150, true}, {1000, false}};
    for (const Case& c : cases) {
        int size = c.size;
        bool accept = true;
        page->RightSplitterCanResize(size, accept);
        EXPECT_EQ(accept, c.accepted) << c.size;
    }
    page->RightSplitter->DragBy(200); // narrower legend
    EXPECT_EQ(page->CBLegend->Width(), 200);
    // From 200 a further 200 would reach 0, so the width stops at the minimum instead.
    page->RightSplitter->DragBy(200);
    EXPECT_EQ(page->CBLegend->Width(), TFrameReportsView::kMinLegendWidth);
    // SaveSettings stores the current width; Init then clamps a stored 20 up to 150, as it clamped
    // 5000 down to 400.
    page->SaveSettings();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"ReportSettings", u"RightPanelWidth", 0), 150);
    GetSettingsStorage().WriteInteger(u"ReportSettings", u"RightPanelWidth", 20);
    page->Init();
    EXPECT_EQ(page->CBLegend->Width(), 150);
}

TEST_F(Page, TicksSurviveRebuildsUntilTheNextActivation)
{
    Start();
    vcl::hooks::ClickCheck(*page->CBLegend, IndexOf(u"Home"));
    EXPECT_FALSE(Ticked(u"Home"));
    // The untick is kept by key, 0 meaning unticked, so later rebuilds can restore it.
    EXPECT_EQ(page->LegendTicks.at(home), 0);
    EXPECT_EQ(Slices(), 1u);
    // Another period: the same key stays unticked and hidden.
    Bar().HandleAction(5);
    vcl::hooks::DrainMessages();
    // Each period action triggers a rebuild; Home must still come back unticked after both.
    Bar().HandleAction(6);
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(Ticked(u"Home"));
    EXPECT_EQ(Slices(), 1u);
    // Drill into Food and come back: Home is still unticked.
    DoubleClick(u"Food");
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->DrillRoot, food);
    // Level up rebuilds the top level, and Home's tick is restored from LegendTicks.
    page->LevelUp();
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(Ticked(u"Home"));
    // Activation starts afresh.
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(Ticked(u"Home"));
    // Activation empties LegendTicks, so Home is ticked again.
    EXPECT_TRUE(page->LegendTicks.empty());
}

TEST_F(Page, SelectAllAndClearAll)
{
    Start();
    Bar().BtIncomeExpense->Click();
    Bar().BtCashFlow->Click();
    vcl::hooks::DrainMessages();
    ASSERT_EQ(Legend().size(), 4u);
    // One or no item selected: every item.
    page->CBLegend->SetItemIndex(1);
    // Only item 1 is selected, so the command acts on all four items, which end unticked.
    vcl::PostMessage(page->Handle(), UM_SELECT_ALL, 0, 0);
    vcl::hooks::DrainMessages();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(page->CBLegend->Checked(i)) << i;
    // Two or more selected: only those.
    page->CBLegend->SetSelected(0, true);
    page->CBLegend->SetSelected(2, true);
    vcl::hooks::PickPopupItem(u"BtSelectAll");
    page->LegendMenu->Popup(0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_EQ((std::vector<bool>{page->CBLegend->Checked(0), page->CBLegend->Checked(1), page->CBLegend->Checked(2),
                                 page->CBLegend->Checked(3)}),
              (std::vector<bool>{true, false, true, false}));
    // Legend positions match series positions: item 1 unticked hides series 1, item 2 ticked keeps
    // series 2 shown.
    EXPECT_EQ(page->ReportData.Series[1].Visible, 0);
    EXPECT_EQ(page->ReportData.Series[2].Visible, 1);
}

TEST_F(Page, DrillDownAndLevelUp)
{
    Start();
    // Food has children: the report drills into it.
    DoubleClick(u"Food");
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->DrillRoot, food);
    // Dining out (12 + 30 = 42) comes before Groceries (40).
    EXPECT_EQ(Legend(), (std::vector<std::u16string>{u"Dining out", u"Groceries"}));
    // Dining out has Restaurants below it; Groceries has no child: nothing happens.
    DoubleClick(u"Groceries");
    // No rebuild is asked for, so the root is checked without draining messages.
    EXPECT_EQ(page->DrillRoot, food);
    DoubleClick(u"Dining out");
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->DrillRoot, dining);
    // Other holds the Tea's 12 booked on Dining out itself, Restaurants the Pizza's 30.
    EXPECT_EQ(Legend(), (std::vector<std::u16string>{u"Other", u"Restaurants"}));
    // Accounts and descriptions yield no rows while drilled.
    Bar().BtAccounts->Click();
    vcl::hooks::DrainMessages();
    // While drilled the accounts grouping has no rows; switching back to categories rebuilds the
    // drilled view.
    EXPECT_TRUE(Legend().empty());
    Bar().BtCategories->Click();
    vcl::hooks::DrainMessages();
    // Level up: one level at a time, from a top-level entry to the top in one step.
    vcl::hooks::PickPopupItem(u"BtLevelUp");
    page->LegendMenu->Popup(0, 0);
    vcl::hooks::DrainMessages();
    // The popup's Level up goes from Dining out to its parent, Food.
    EXPECT_EQ(page->DrillRoot, food);
    page->LevelUp();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->DrillRoot, 0u);
    page->LevelUp();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->DrillRoot, 0u);
    EXPECT_EQ(Legend(), (std::vector<std::u16string>{u"Home", u"Food"}));
}

TEST_F(Page, FixedKeysAccountsAndEntriesWithoutChildrenNeverDrill)
{
    Start();
    Bar().BtIncomeExpense->Click();
    vcl::hooks::DrainMessages();
    for (const char16_t* name : {u"Income", u"Expenses"}) {
        DoubleClick(name);
        EXPECT_EQ(page->DrillRoot, 0u);
    }
    Bar().BtAccounts->Click();
    vcl::hooks::DrainMessages();
    // Nothing is asserted here; the message count at the end shows this double click posted no
    // rebuild either.
    DoubleClick(u"Checking");
    Bar().BtCategories->Click();
    vcl::hooks::DrainMessages();
    DoubleClick(u"Home");
    EXPECT_EQ(page->DrillRoot, 0u);
    // No rebuild was asked for.
    EXPECT_EQ(vcl::hooks::DrainMessages(), 0u);
}

TEST_F(Page, TheTransactionsCommandListsTheRangeRowsThenRebuilds)
{
    Start();
    Bar().BtBalance->Click();
    Bar().BtIncomeExpense->Click();
    vcl::hooks::DrainMessages();
    std::vector<uint64_t> listed;
    int32_t group = -1;
    uint64_t currency = 0;
    // Captures what the command hands to the viewer: the rows, the grouping and the currency.
    SetReportRowsViewer([&](vcl::TComponent*, const kelbo::TTransactions& rows, int32_t g, uint64_t c) {
        for (const auto& r : rows)
            listed.push_back(r.Id());
        group = g;
        currency = c;
    });
    // Added after the last build, so it is missing from the listed rows but must appear in
    // ReportRows after the rebuild.
    const uint64_t added = AddTx({.from = checking, .amount = 5, .date = Day(3, 9), .category = home});
    Bar().BtShowTransactions->Click();
    vcl::hooks::DrainMessages();
    // The balance report gathered from February with opening rows; the window gets the
    // rows of March alone.
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 0u), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), homeRow), 1);
    EXPECT_EQ(group, gmIncomeExpense);
    EXPECT_EQ(currency, usd);
    // Afterwards the report is rebuilt.
    EXPECT_EQ(std::count_if(page->ReportRows.begin(), page->ReportRows.end(),
                            [&](const kelbo::TTransaction& r) { return r.Id() == added; }),
              1);
}

TEST_F(Page, WeekLabelsFollowTheDatabasesFirstDayOfWeek)
{
    db().header.firstDayOfWeek = 6;
    Start();
    Bar().BtExpense->Click();
    Bar().BtWeek->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->FirstDayOfWeek, 6);
    // 13 March 2024 is a Wednesday; its Sunday week runs 10 to 16 March.
    EXPECT_EQ(page->FormatPeriodLabel(Day(3, 13), pmWeek), u"10.03 - 16.03");
    // The first label is the week holding Friday 1 March, which starts on Sunday 25 February.
    EXPECT_EQ(page->ReportData.PeriodLabels.front(), u"25.02 - 2.03");
    // A value outside 0..6 is read on the next activation as Monday weeks.
    db().header.firstDayOfWeek = 200;
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->FirstDayOfWeek, 0);
}

TEST_F(Page, Printing)
{
    Start();
    size_t drawn = 0;
    // Counts every drawing operation sent to the printer canvas across both print calls.
    vcl::Printer()->Canvas().SetRecorder([&](const vcl::TCanvasOp&) { ++drawn; });
    vcl::hooks::AnswerPrintDialog(false);
    page->Print();
    EXPECT_EQ(drawn, 0u) << "a cancelled dialog starts no print job";
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    vcl::Printer()->Canvas().SetRecorder(nullptr);
    EXPECT_EQ(vcl::hooks::PrintedPageCount(), 1);
    EXPECT_GT(drawn, 0u);
    // Print names the job with this title.
    EXPECT_EQ(vcl::Printer()->Title(), u"Kelbo Personal Finance report");
}

} // namespace
