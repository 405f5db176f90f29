// The Budget page's tool bar: its settings read, clamped and written back, the messages
// it posts to its host, the period offset and the filter panel's state.
#include "budgets/BudgetToolBar.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using testing_support::TRecordingHost;
using Msg = TRecordingHost::Msg;
namespace Icon = BudgetToolBarIcon;

// This section is shared by Read, Write and Bind, so the tests read exactly what the bar stores.
const std::u16string kSection = u"BudgetView_Settings";

class BudgetToolBar : public testing_support::UiTest {
protected:
    testing_support::TempDir dir;
    TRecordingHost* host = nullptr;
    TFrameBudgetFilters* bar = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        Reset();
    }
    // A fresh settings file and bar.
    void Reset()
    {
        // The bar is owned by the host, so freeing the host frees the old bar too. The settings
        // file is removed before storage is recreated, so no value from an earlier case remains.
        vcl::FreeAndNil(host);
        std::filesystem::remove(dir / "settings.ini");
        CreateSettingsStorage((dir / "settings.ini").u16string());
        host = new TRecordingHost(nullptr);
        host->SetBounds(0, 0, 1000, 100);
        bar = new TFrameBudgetFilters(host);
        bar->SetParent(host);
        bar->SetAlign(vcl::TAlign::alTop);
    }
    void TearDown() override
    {
        // Posted messages are drained while the host is still alive.
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        DestroySettingsStorage();
        UiTest::TearDown();
    }
    // -100 marks a key that was never written.
    static int Read(const std::u16string& key) { return GetSettingsStorage().ReadInteger(kSection, key, -100); }
    static void Write(const std::u16string& key, int value) { GetSettingsStorage().WriteInteger(kSection, key, value); }
    // Until this call the bar has no host handle, and it posts nothing.
    void Bind() { bar->Init(host->Handle(), kSection); }
    // Builds an expected message with wParam 0 and the given lParam.
    static Msg M(uint32_t message, int64_t l = 0) { return {message, 0, l}; }
};

TEST_F(BudgetToolBar, SettingsAreReadClampedAndWrittenBack)
{
    struct Case {
        const char* what;
        std::optional<int> view, group, filter, showAll;
        vcl::TMenuItem* TFrameBudgetFilters::*viewItem;
        vcl::TMenuItem* TFrameBudgetFilters::*groupItem;
        vcl::TMenuItem* TFrameBudgetFilters::*filterItem;
        bool showAllChecked;
        int viewAfterInit, groupAfterInit, filterAfterInit, showAllAfterInit, viewAfterReload;
    };
    using F = TFrameBudgetFilters;
    // Init writes GroupMode and FilterMode clamped but leaves ViewMode and ShowAllBudgets as it
    // found them. Group 9 becomes Projects (4), group -1 becomes Flat (0), and filter 5 becomes
    // Completed (2). View 7 checks Savings and Reload writes 1, while view -3 checks Budget and
    // Reload writes 0. Show all checks only for 1, and a stored 2 is kept.
    const Case cases[] = {
        {"defaults", {}, {}, {}, {}, &F::BtBudget, &F::BtCategories, &F::BtFilterNone, false, -100, 1, 0, -100, 0},
        {"view 7", 7, {}, {}, {}, &F::BtSavings, &F::BtCategories, &F::BtFilterNone, false, 7, 1, 0, -100, 1},
        {"view -3", -3, {}, {}, {}, &F::BtBudget, &F::BtCategories, &F::BtFilterNone, false, -3, 1, 0, -100, 0},
        {"group 9", {}, 9, {}, {}, &F::BtBudget, &F::BtProjects, &F::BtFilterNone, false, -100, 4, 0, -100, 0},
        {"group -1", {}, -1, {}, {}, &F::BtBudget, &F::BtFlat, &F::BtFilterNone, false, -100, 0, 0, -100, 0},
        {"filter 5", {}, {}, 5, {}, &F::BtBudget, &F::BtCategories, &F::BtCompleted, false, -100, 1, 2, -100, 0},
        {"filter 1", {}, {}, 1, {}, &F::BtBudget, &F::BtCategories, &F::BtInProgress, false, -100, 1, 1, -100, 0},
        {"show all 1", {}, {}, {}, 1, &F::BtBudget, &F::BtCategories, &F::BtFilterNone, true, -100, 1, 0, 1, 0},
        {"show all 2", {}, {}, {}, 2, &F::BtBudget, &F::BtCategories, &F::BtFilterNone, false, -100, 1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty file, so earlier writes cannot leak in.
        Reset();
        if (c.view)
            Write(u"ViewMode", *c.view);
        if (c.group)
            Write(u"GroupMode", *c.group);
        if (c.filter)
            Write(u"FilterMode", *c.filter);
        if (c.showAll)
            Write(u"ShowAllBudgets", *c.showAll);
        Bind();
        // The pointer to member picks which menu item the case expects to be checked.
        EXPECT_TRUE((bar->*c.viewItem)->Checked());
        EXPECT_TRUE((bar->*c.groupItem)->Checked());
        EXPECT_TRUE((bar->*c.filterItem)->Checked());
        EXPECT_EQ(bar->BtShowAll->Checked(), c.showAllChecked);
        EXPECT_EQ(Read(u"ViewMode"), c.viewAfterInit) << "the view mode is written at Reload, not at Init";
        EXPECT_EQ(Read(u"GroupMode"), c.groupAfterInit);
        EXPECT_EQ(Read(u"FilterMode"), c.filterAfterInit);
        EXPECT_EQ(Read(u"ShowAllBudgets"), c.showAllAfterInit) << "only a click writes it";
        bar->Reload();
        EXPECT_EQ(Read(u"ViewMode"), c.viewAfterReload);
        EXPECT_EQ(bar->BtView->ImageIndex(), c.viewAfterReload == 0 ? Icon::Budget : Icon::Savings);
        EXPECT_EQ(bar->BtView->Caption(), c.viewAfterReload == 0 ? u"Budget" : u"Savings");
    }
}

TEST_F(BudgetToolBar, ChoicesAreStoredAndShownOnTheButtons)
{
    Bind();
    // Discards whatever Bind posted, so only the clicks' messages are compared.
    host->Take();
    bar->BtProjects->Click();
    EXPECT_EQ(Read(u"GroupMode"), 4);
    EXPECT_EQ(bar->BtGroup->ImageIndex(), Icon::Projects);
    bar->BtInProgress->Click();
    EXPECT_EQ(Read(u"FilterMode"), 1);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), Icon::InProgress);
    EXPECT_TRUE(bar->IsStateFilterActive());
    EXPECT_FALSE(bar->ShowCompleted());
    bar->BtSavings->Click();
    EXPECT_EQ(Read(u"ViewMode"), 1);
    bar->BtShowAll->Click();
    EXPECT_EQ(Read(u"ShowAllBudgets"), 1);
    bar->BtShowAll->Click();
    EXPECT_EQ(Read(u"ShowAllBudgets"), 0);
    // Five choices are made: projects, in progress, savings and show all twice.
    EXPECT_EQ(host->Take(), (std::vector<Msg>(5, M(UM_REFRESH)))) << "every choice refreshes the page once";
    bar->BtCustomizeColumns->Click();
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_CUSTOMIZE_COLUMNS)});
}

TEST_F(BudgetToolBar, PeriodButtonsMoveTheOffsetAndTellTheHost)
{
    Bind();
    host->Take();
    // Three Prev clicks and one Next give -2, and each click posts one period-moved message.
    for (int i = 0; i < 3; ++i)
        bar->BtPrev->Click();
    bar->BtNext->Click();
    EXPECT_EQ(bar->PeriodOffset(), -2);
    EXPECT_EQ(host->Take(), (std::vector<Msg>(4, M(UM_PERIOD_MOVED))));
    bar->BtToday->Click();
    EXPECT_EQ(bar->PeriodOffset(), 0);
    // The Edit menu's period commands; the offset has no bounds.
    for (int i = 0; i < 40; ++i)
        bar->HandleAction(6);
    bar->HandleAction(5);
    EXPECT_EQ(bar->PeriodOffset(), 39);
    EXPECT_EQ(host->Take().size(), 42u);
}

TEST_F(BudgetToolBar, SearchCommandOpensAndClosesTheFilterPanel)
{
    Bind();
    host->Take();
    // lParam 1 asks the host to open the panel and 0 to close it. The button's Down state flips at
    // once, while the panel stays hidden until the host acts.
    bar->HandleAction(7);
    EXPECT_FALSE(bar->FilterPanelShown()) << "the toggle is posted, not run at once";
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_SHOW_FILTERS, 1)});
    EXPECT_TRUE(bar->BtFilters->Down());
    bar->HandleAction(7);
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_SHOW_FILTERS, 0)});
    EXPECT_FALSE(bar->BtFilters->Down());
    bar->BtFilters->Click();
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_SHOW_FILTERS, 1)});
}

TEST_F(BudgetToolBar, StateChosenWhileThePanelIsOpenIsWrittenWhenItCloses)
{
    Bind();
    bar->HandleAction(7);
    host->Take();
    // The choice still refreshes the page at once, but storing it waits until the panel closes.
    bar->BtCompleted->Click();
    EXPECT_TRUE(bar->BtCompleted->Checked());
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_REFRESH)});
    EXPECT_EQ(Read(u"FilterMode"), 0) << "not written while the panel is open";
    EXPECT_FALSE(bar->IsStateFilterActive()) << "the panel's own filter decides";
    EXPECT_EQ(bar->BtFilters->ImageIndex(), Icon::Filters);
    // Closing the panel writes the pending state, 2, and shows its icon on the Filters button.
    bar->HandleAction(7);
    host->Take();
    EXPECT_EQ(Read(u"FilterMode"), 2);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), Icon::Completed);
    EXPECT_TRUE(bar->IsStateFilterActive());
    EXPECT_TRUE(bar->ShowCompleted());
}

TEST_F(BudgetToolBar, NothingReachesTheHostBeforeInitOrAfterDetach)
{
    // Before Init, clicks change the bar's own state but post nothing.
    bar->BtCategories->Click();
    bar->BtPrev->Click();
    bar->HandleAction(7);
    EXPECT_TRUE(host->Take().empty());
    EXPECT_EQ(bar->PeriodOffset(), -1) << "the bar keeps its state unbound";
    Bind();
    bar->Reload();
    // After Bind, Reload posts UM_SHOW_ACTIONS with 1, and the Actions button then posts it with
    // 0.
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_SHOW_ACTIONS, 1)});
    bar->BtActions->Click();
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_SHOW_ACTIONS, 0)});
    // After Detach nothing is posted, yet the Family click still stores group mode 2.
    bar->Detach();
    bar->BtFamily->Click();
    bar->BtNext->Click();
    bar->Reload();
    EXPECT_TRUE(host->Take().empty());
    EXPECT_EQ(Read(u"GroupMode"), 2) << "choices are still stored";
}

TEST_F(BudgetToolBar, SecondInitChangesNothing)
{
    Bind();
    // The second host is owned by the first, so it is freed along with it.
    auto* other = new TRecordingHost(host);
    bar->Init(other->Handle(), u"Elsewhere");
    // The second Init is ignored: section and host keep their first values, and refreshes go only
    // to the first host.
    EXPECT_EQ(bar->Section(), kSection);
    EXPECT_EQ(bar->Host(), host->Handle());
    host->Take();
    bar->BtFlat->Click();
    EXPECT_EQ(host->Take(), std::vector<Msg>{M(UM_REFRESH)});
    EXPECT_TRUE(other->Take().empty());
}

} // namespace
