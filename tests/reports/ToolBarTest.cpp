// The report tool bar: defaults of a fresh settings file, values clamped or left
// unticked, what each menu choice shows, stores and posts, the toggles of Filters and
// Legend, the period, caption fitting and its picture.
#include "reports/ReportFiltersFrame.h"
#include "shell/WindowMessages.h"
#include "tests/reports/ReportsFixture.h"

namespace {

using namespace reports;
using namespace reports_test;
using Msg = testing_support::TRecordingHost::Msg;

// Each test gets a 1100 by 120 recording host with the tool bar aligned to its top. The host
// records the messages the bar posts, and Take hands them over and empties the record.
class ToolBar : public ReportsTest {
protected:
    testing_support::TRecordingHost* host = nullptr;
    TReportFiltersFrame* bar = nullptr;
    // Settings section that Init reads and writes back; Stored reads its keys.
    const std::u16string section = u"ReportSettings_Settings";

    void SetUp() override
    {
        ReportsTest::SetUp();
        host = new testing_support::TRecordingHost(nullptr);
        host->SetBounds(0, 0, 1100, 120);
        bar = new TReportFiltersFrame(host);
        bar->SetParent(host);
        bar->SetAlign(vcl::TAlign::alTop);
    }
    void TearDown() override
    {
        // Freed before the base TearDown closes the database.
        vcl::FreeAndNil(host);
        ReportsTest::TearDown();
    }
    // Init reads the stored choices and writes their codes back, then Activate binds the bar. The
    // Take discards what binding posted, so each test sees only messages of its own steps.
    void Bind()
    {
        bar->Init(host->Handle(), section);
        bar->Activate();
        host->Take();
    }
    // Returns -99 for an absent key, telling a missing key apart from any stored code.
    int32_t Stored(const std::u16string& key) { return GetSettingsStorage().ReadInteger(section, key, -99); }
};

TEST_F(ToolBar, AFreshSettingsFileGivesTheDefaults)
{
    Bind();
    EXPECT_EQ(bar->GetReportType(), rtSummaryExpense);
    EXPECT_EQ(bar->GetGroupMode(), gmCategories);
    EXPECT_FALSE(bar->GetSummaryAsBars());
    EXPECT_EQ(bar->GetTrendStyle(), tsLine);
    EXPECT_EQ(bar->GetStacking(), stNone);
    EXPECT_TRUE(bar->BtNoStacked->Checked());
    EXPECT_EQ(bar->GetPeriodMode(), pmDay);
    EXPECT_TRUE(bar->BtTransfers->Checked());
    EXPECT_TRUE(bar->BtLoans->Checked());
    EXPECT_FALSE(bar->BtHiddenAccounts->Checked());
    EXPECT_TRUE(bar->BtShowLegend->Checked());
    EXPECT_TRUE(bar->BtAmount->Checked());
    EXPECT_TRUE(bar->BtPrice->Checked());
    EXPECT_FALSE(bar->BtShowValues->Checked());
    EXPECT_FALSE(bar->BtQuantity->Checked());
    // The period button shows only for trends; the cash flow case below makes it visible.
    EXPECT_FALSE(bar->BtGraphBy->Visible());
    EXPECT_TRUE(bar->BtLegend->Down());
    // Init writes the codes back.
    EXPECT_EQ(Stored(u"ReportType"), 1);
    EXPECT_EQ(Stored(u"Group"), 1);
    EXPECT_EQ(Stored(u"GraphBy"), 0);
    EXPECT_EQ(Stored(u"ChartSummary"), 0);
    // The period shown by the pages.
    EXPECT_EQ(bar->FromDay(), db().PeriodFrom);
}

// Every stored value is out of range. ReportType 9 becomes balance and is written back as 5, Group
// -4 becomes income and expense, ChartSummary 3 means bars, ChartTrend 8 areas, GraphBy 77 year.
// StackedChart 7 ticks no stacking item.
TEST_F(ToolBar, StoredValuesAreClampedOrLeftUnticked)
{
    Settings::CSettingsStorage& s = GetSettingsStorage();
    struct Case {
        const char16_t* key;
        int32_t stored;
    } cases[] = {{u"ReportType", 9}, {u"Group", -4}, {u"ChartSummary", 3}, {u"ChartTrend", 8},
                 {u"GraphBy", 77},   {u"StackedChart", 7}, {u"IncludeTransfers", 2}, {u"ShowValues", 1}};
    for (const Case& c : cases)
        s.WriteInteger(section, c.key, c.stored);
    // Hidden accounts are read from the shared Accounts section, not from the bar's own section.
    s.WriteInteger(u"Accounts", u"ShowHiddenAccounts", 1);
    Bind();
    EXPECT_EQ(bar->GetReportType(), rtBalance);
    EXPECT_EQ(bar->GetGroupMode(), gmIncomeExpense);
    EXPECT_TRUE(bar->GetSummaryAsBars());
    EXPECT_EQ(bar->GetTrendStyle(), tsArea);
    EXPECT_EQ(bar->GetPeriodMode(), pmYear);
    EXPECT_FALSE(bar->BtNoStacked->Checked());
    EXPECT_FALSE(bar->BtStacked->Checked());
    EXPECT_FALSE(bar->BtStackedPercentage->Checked());
    EXPECT_FALSE(bar->BtTransfers->Checked()) << "a flag ticks only when it is 1";
    EXPECT_TRUE(bar->BtShowValues->Checked());
    EXPECT_TRUE(bar->BtHiddenAccounts->Checked());
    EXPECT_EQ(Stored(u"ReportType"), 5);
    // Saving writes the unticked stacking as 0 and IncludeTransfers 2 as 0, and leaves the bar
    // unbound.
    bar->SaveSettings();
    EXPECT_EQ(Stored(u"StackedChart"), 0);
    EXPECT_EQ(Stored(u"IncludeTransfers"), 0);
    EXPECT_FALSE(bar->Bound());
}

TEST_F(ToolBar, ChoicesShowStoreAndPost)
{
    Bind();
    // Trend > Cash flow.
    vcl::hooks::PickPopupItem(u"BtCashFlow");
    bar->BtView->Click();
    EXPECT_FALSE(bar->BtSummaryIncome->Checked());
    EXPECT_FALSE(bar->BtSummaryExpense->Checked());
    EXPECT_EQ(bar->GetReportType(), rtCashFlow);
    EXPECT_FALSE(bar->BtPie->Visible());
    EXPECT_FALSE(bar->BtBarSummary->Visible());
    EXPECT_TRUE(bar->BtLine->Visible());
    EXPECT_TRUE(bar->BtArea->Visible());
    EXPECT_TRUE(bar->BtGraphBy->Visible());
    EXPECT_FALSE(bar->BtAmount->Visible());
    EXPECT_FALSE(bar->BtStacked->Visible());
    // Cash flow is stored as code 4, and the change posts a single refresh whose parameters are
    // both 0.
    EXPECT_EQ(Stored(u"ReportType"), 4);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}}));
    // Stacking counts only for trends of income or expenses.
    bar->BtStacked->SetChecked(true);
    // BtStacked is ticked, yet cash flow is no income or expense trend, so GetStacking stays
    // stNone.
    EXPECT_EQ(bar->GetStacking(), stNone);

    // Trend income drawn as lines: the stacking items visible but disabled; areas
    // enable them and only redraw.
    bar->BtIncome->Click();
    // Discards the refresh that switching to income posted.
    host->Take();
    EXPECT_TRUE(bar->BtStacked->Visible());
    EXPECT_FALSE(bar->BtStacked->Enabled());
    EXPECT_EQ(bar->GetStacking(), stStacked);
    bar->BtArea->Click();
    EXPECT_TRUE(bar->BtStacked->Enabled());
    EXPECT_EQ(Stored(u"ChartTrend"), 2);
    // Image 5 is the area picture; the bar summary below shows image 4.
    EXPECT_EQ(bar->BtChart->ImageIndex(), 5);
    // Line to area posts refresh 1, 1, unlike the 0, 0 that a report change posts.
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 1, 1}}));

    // Back to a summary: the trend items are unticked.
    bar->BtSummaryIncome->Click();
    EXPECT_EQ(bar->GetReportType(), rtSummaryIncome);
    EXPECT_FALSE(bar->BtIncome->Checked());
    bar->BtBarSummary->Click();
    EXPECT_EQ(Stored(u"ChartSummary"), 1);
    EXPECT_EQ(bar->BtChart->ImageIndex(), 4);

    // Grouping and period mode: stored with their pictures.
    struct Case {
        vcl::TMenuItem* item;
        const char16_t* key;
        int32_t code;
        vcl::TToolButton* button;
        int image;
    } cases[] = {
        {bar->BtAccounts, u"Group", gmAccounts, bar->BtGroup, 15},
        {bar->BtProjects, u"Group", gmProjects, bar->BtGroup, 18},
        {bar->BtDescription, u"Group", gmDescription, bar->BtGroup, 26},
        {bar->BtIncomeExpense, u"Group", gmIncomeExpense, bar->BtGroup, 6},
        {bar->BtQuarter, u"GraphBy", pmQuarter, bar->BtGraphBy, 13},
        {bar->BtWeek, u"GraphBy", pmWeek, bar->BtGraphBy, 11},
    };
    // Drops the summary steps' messages, so each case's Take holds only its own refresh.
    host->Take();
    for (const Case& c : cases) {
        c.item->Click();
        EXPECT_EQ(Stored(c.key), c.code);
        EXPECT_EQ(c.button->ImageIndex(), c.image);
        EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}}));
    }
    // Hidden accounts is the shared setting of the pages.
    bar->BtHiddenAccounts->Click();
    // Read from the Accounts section with default 0, so reading 1 proves the click stored it.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Accounts", u"ShowHiddenAccounts", 0), 1);
}

TEST_F(ToolBar, TogglesAndCommands)
{
    Bind();
    // Legend clicked twice posts actions 0, then 1. Filters once posts filters 1, and action 7
    // posts filters 0, leaving Filters up and Legend down.
    bar->BtLegend->Click();
    bar->BtLegend->Click();
    bar->BtFilters->Click();
    bar->HandleAction(7);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_ACTIONS, 0, 0},
                                             {UM_SHOW_ACTIONS, 0, 1},
                                             {UM_SHOW_FILTERS, 0, 1},
                                             {UM_SHOW_FILTERS, 0, 0}}));
    EXPECT_TRUE(bar->BtLegend->Down());
    EXPECT_FALSE(bar->BtFilters->Down());
    // Select all posts 1 and clear all posts 0 under one message; level up and show transactions
    // post 0, 0.
    bar->BtLevelUp->Click();
    bar->BtSelectAll->Click();
    bar->BtClearAll->Click();
    bar->BtShowTransactions->Click();
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_LEVEL_UP, 0, 0},
                                             {UM_SELECT_ALL, 0, 1},
                                             {UM_SELECT_ALL, 0, 0},
                                             {UM_SHOW_REPORT_TRANSACTIONS, 0, 0}}));
    // A new period is the pages' period and rebuilds the report.
    bar->HandleAction(5);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}}));
    EXPECT_EQ(db().PeriodFrom, bar->FromDay());
    // Unbound: no refresh and no transactions command.
    bar->SaveSettings();
    bar->BtMonth->Click();
    bar->BtShowValues->Click();
    bar->BtShowTransactions->Click();
    // Nothing is posted once SaveSettings has unbound the bar.
    EXPECT_TRUE(host->Take().empty());
}

TEST_F(ToolBar, CaptionsGoWhenTheActionsDoNotFit)
{
    Bind();
    ASSERT_TRUE(bar->ActionsToolBar->ShowCaptions());
    const int captioned = bar->ActionsToolBar->Width();
    // Width left for the panel is half the captioned tool bar plus 16, too narrow for captions;
    // back at 1100 they fit again.
    host->SetWidth(bar->ActionsPanel->Left() + captioned / 2 + 16);
    bar->ActionsPanelResize();
    EXPECT_FALSE(bar->ActionsToolBar->ShowCaptions());
    host->SetWidth(1100);
    bar->ActionsPanelResize();
    EXPECT_TRUE(bar->ActionsToolBar->ShowCaptions());
}

TEST_F(ToolBar, Picture)
{
    Bind();
    // Renders the bound bar and both menus to picture files for inspection.
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("report-toolbar.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar->ChartMenu, PicturePath("report-toolbar-chart-menu.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar->ViewMenu, PicturePath("report-toolbar-view-menu.png")));
}

} // namespace
