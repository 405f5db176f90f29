// The Reports page in the main window on the demo database, as a user meets it: the
// demo's expenses by category, then other types, groupings, the filter bar, legend
// ticks, a drill-down, zoom and printing; each step rendered for a look.
#include "platform/vcl/Printers.h"
#include "reports/ReportsPage.h"
#include "tests/shell/ShellTest.h"
#include "transactions/FiltersFrame.h"

namespace {

class DemoReports : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
            return page == pgReports ? new TFrameReportsView(owner) : nullptr;
        };
    }
    TFrameReportsView* Open()
    {
        PlaceDemoDatabaseOnItsDay();
        Create();
        form->SetBounds(0, 0, 1280, 760);
        Start();
        EXPECT_TRUE(GetDatabase().IsOpen());
        form->BtReports->Click();
        vcl::hooks::DrainMessages();
        return dynamic_cast<TFrameReportsView*>(form->Page(pgReports));
    }
    void Render(const std::string& name) { ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath(name))); }
};

TEST_F(DemoReports, ThePageShowsTheDemoExpensesByCategory)
{
    TFrameReportsView* page = Open();
    ASSERT_NE(page, nullptr);
    TReportFiltersFrame& bar = *page->ReportFiltersFrame1;
    EXPECT_EQ(bar.GetReportType(), reports::rtSummaryExpense);
    EXPECT_EQ(bar.GetGroupMode(), reports::gmCategories);
    // The demo's month: expenses in several categories, each a legend item and a slice.
    EXPECT_GT(page->ReportData.Series.size(), 2u);
    EXPECT_EQ(page->CBLegend->Items().Count(), static_cast<int>(page->ReportData.Series.size()));
    ASSERT_EQ(page->ChartFrame1->Chart->PaneCount(), 1);
    EXPECT_EQ(page->ChartFrame1->Chart->Pane(0).Serie(0).ChartType, chart::ctPie);
    Render("reports-demo-expenses-pie.png");

    // Bars with value labels.
    bar.BtBarSummary->Click();
    bar.BtShowValues->Click();
    vcl::hooks::DrainMessages();
    Render("reports-demo-expenses-bars.png");

    // The year as a cash-flow trend by month, drawn as bars.
    bar.DateFrame1->BtYearClick();
    bar.BtCashFlow->Click();
    bar.BtIncomeExpense->Click();
    bar.BtMonth->Click();
    bar.BtBar->Click();
    bar.BtShowValues->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->ReportData.PeriodLabels.size(), 12u);
    Render("reports-demo-cashflow-year.png");

    // Expenses of the year by category as stacked areas with the quantity pane.
    bar.BtExpense->Click();
    bar.BtCategories->Click();
    bar.BtArea->Click();
    bar.BtStacked->Click();
    bar.BtQuantity->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->ChartFrame1->Chart->PaneCount(), 3);
    Render("reports-demo-expense-trend-areas.png");

    // The balance of every account by day, as lines, with the filter bar shown.
    bar.BtBalance->Click();
    bar.BtAccounts->Click();
    bar.BtDay->Click();
    bar.BtLine->Click();
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->FilterPanel->Visible());
    Render("reports-demo-balance-lines.png");

    // Print: one page with the chart and the footer.
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    ASSERT_EQ(vcl::hooks::PrintedPageCount(), 1);
    ASSERT_TRUE(vcl::hooks::SavePrintedPage(0, PicturePath("reports-demo-printed.png")));
}

} // namespace
