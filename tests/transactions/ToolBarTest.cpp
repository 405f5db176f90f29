// The transactions tool bar: its settings (defaults, clamping, when each is written),
// the quick status filter and the list's filter bar, the period and the database's
// view period, and what it tells its host.
#include "platform/rtl/Utf.h"
#include "shell/WindowMessages.h"
#include "tests/support/FixedTime.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"
#include "transactions/TransactionsToolBar.h"

#include <gtest/gtest.h>

#include <vector>

using kelbo::ADate;

namespace {

// Takes a 1-based month and passes m - 1, since FromYmd counts months from zero: D(2024, 3, 1)
// passes 2 for March.
ADate D(int y, int m, int d)
{
    return ADate::FromYmd(static_cast<uint16_t>(y), static_cast<uint16_t>(m - 1), static_cast<uint16_t>(d));
}

using THost = testing_support::TRecordingHost;
using Msg = THost::Msg;

// Settings section that Bind hands the bar and that Stored reads back.
const std::u16string kSection = u"TransactionsFrame";

class ToolBar : public testing_support::UiTest {
protected:
    // The clock is fixed at 2024-03-15 10:00, so dates the bar derives do not depend on the day of
    // the run.
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    THost* host = nullptr;
    TFrameTransactionsFilters* bar = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        TDataBase& db = testing_support::OpenUiDatabase(dir);
        // The view period is set to March 2024 before the bar exists, so Reload shows it and
        // action 5 has a known month to move from.
        db.PeriodFrom = D(2024, 3, 1);
        db.PeriodTo = D(2024, 3, 31);
        host = new THost(nullptr);
        host->SetBounds(0, 0, 1000, 100);
        // The bar has the host as owner and parent; TearDown frees only the host.
        bar = new TFrameTransactionsFilters(host);
        bar->SetParent(host);
        bar->SetAlign(vcl::TAlign::alTop);
    }
    void TearDown() override
    {
        // Posted messages are handled while the host still exists, before it is freed.
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }
    Settings::CSettingsStorage& Settings() { return GetSettingsStorage(); }
    // A stored value; -99 when the key is missing.
    int32_t Stored(const std::u16string& key) { return Settings().ReadInteger(kSection, key, -99); }
    // Init ties the bar to the host's window handle and the settings section; with future false
    // the future-transactions item is hidden, as ColumnsActionsAndTheFutureItem shows.
    void Bind(bool future = true) { bar->Init(host->Handle(), kSection, future); }
    // The user picks an item of a drop-down menu through its button's arrow.
    void Pick(vcl::TToolButton* button, vcl::TMenuItem* item)
    {
        // The hook is given the item before the menu drops, because DropDown shows the menu and
        // takes the queued choice.
        vcl::hooks::PickPopupItem(item->Name());
        button->DropDown();
    }
    std::vector<vcl::TMenuItem*> Checked(vcl::TPopupMenu* menu)
    {
        // Items are collected in menu order, so expected vectors list them in that order, such as
        // BtPayee before BtGroupByName.
        std::vector<vcl::TMenuItem*> out;
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (menu->Items()->Items(i)->Checked())
                out.push_back(menu->Items()->Items(i));
        return out;
    }
};

TEST_F(ToolBar, FirstStartShowsTheDefaultsAndWritesGroupingAndStatusAtOnce)
{
    Bind();
    EXPECT_EQ(Checked(bar->GroupMenu), (std::vector<vcl::TMenuItem*>{bar->BtCategories}));
    EXPECT_EQ(Checked(bar->FiltersMenu), (std::vector<vcl::TMenuItem*>{bar->BtFilterNone}));
    EXPECT_EQ(Checked(bar->ViewMenu),
              (std::vector<vcl::TMenuItem*>{bar->BtIncomeExpense, bar->BtTotal, bar->BtFutureTransactions}));
    // Binding writes ViewMode and FilterMode at once with their defaults: 1 with BtCategories
    // checked, and 0 for no status filter.
    EXPECT_EQ(Stored(u"ViewMode"), 1);
    EXPECT_EQ(Stored(u"FilterMode"), 0);
    for (const char16_t* key : {u"ShowIncomeExpense", u"ShowTransfers", u"ShowLoans", u"ShowTotal",
                                u"ShowFutureTransactions", u"GroupNames"})
        EXPECT_EQ(Stored(key), -99) << rtl::ToUtf8(key) << " is written only at release";
    EXPECT_FALSE(bar->IsStatusFilterActive());
    EXPECT_EQ(bar->BtGroup->ImageIndex(), 3);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), 7);
    EXPECT_TRUE(bar->BtActions->Down());
    EXPECT_FALSE(bar->BtFilters->Down());
    EXPECT_EQ(bar->BtView->Caption(), u"View");
    EXPECT_EQ(bar->BtFlat->Caption(), u"<none>");
    // Take returns and clears the recorded messages, so each later check sees only what followed.
    EXPECT_TRUE(host->Take().empty()) << "binding announces nothing";
}

TEST_F(ToolBar, StoredValuesAreClampedAndWrittenBack)
{
    struct Case {
        int32_t viewMode, filterMode;
        vcl::TMenuItem* TFrameTransactionsFilters::*group;
        vcl::TMenuItem* TFrameTransactionsFilters::*status;
        int32_t wantView, wantFilter, groupIcon, filterIcon;
    } cases[] = {
        {9, 7, &TFrameTransactionsFilters::BtSplit, &TFrameTransactionsFilters::BtReconciled, 5, 3, 6, 12},
        {-3, -1, &TFrameTransactionsFilters::BtFlat, &TFrameTransactionsFilters::BtFilterNone, 0, 0, 2, 7},
        {4, 1, &TFrameTransactionsFilters::BtProjects, &TFrameTransactionsFilters::BtUncleared, 4, 1, 9, 10},
        {2, 2, &TFrameTransactionsFilters::BtFamily, &TFrameTransactionsFilters::BtCleared, 2, 2, 4, 11},
        {3, 0, &TFrameTransactionsFilters::BtPayee, &TFrameTransactionsFilters::BtFilterNone, 3, 0, 5, 7},
    };
    // View modes are clamped (9 to 5, -3 to 0), as are filter modes (7 to 3, -1 to 0), and the
    // clamped values are written back on binding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewMode);
        Settings().WriteInteger(kSection, u"ViewMode", c.viewMode);
        Settings().WriteInteger(kSection, u"FilterMode", c.filterMode);
        // Flags count only when exactly 1.
        Settings().WriteInteger(kSection, u"ShowIncomeExpense", 2);
        // ShowIncomeExpense of 2 and GroupNames of -1 are read as off, and ShowTransfers of 1 as
        // on.
        Settings().WriteInteger(kSection, u"ShowTransfers", 1);
        Settings().WriteInteger(kSection, u"GroupNames", -1);
        Bind();
        EXPECT_EQ(Checked(bar->GroupMenu), (std::vector<vcl::TMenuItem*>{bar->*c.group}));
        EXPECT_EQ(Checked(bar->FiltersMenu), (std::vector<vcl::TMenuItem*>{bar->*c.status}));
        EXPECT_EQ(Stored(u"ViewMode"), c.wantView);
        EXPECT_EQ(Stored(u"FilterMode"), c.wantFilter);
        EXPECT_EQ(bar->BtGroup->ImageIndex(), c.groupIcon);
        EXPECT_EQ(bar->BtFilters->ImageIndex(), c.filterIcon);
        EXPECT_FALSE(bar->BtIncomeExpense->Checked());
        EXPECT_TRUE(bar->BtTransfers->Checked());
        EXPECT_FALSE(bar->BtGroupByName->Checked());
        // The quick status filter is active exactly when the filter mode is not 0.
        EXPECT_EQ(bar->IsStatusFilterActive(), c.wantFilter != 0);
        // Release writes the flags as 0 or 1, so the earlier 2 and -1 both come back as 0.
        bar->Release();
        EXPECT_EQ(Stored(u"ShowIncomeExpense"), 0) << "written back as 0 or 1";
        EXPECT_EQ(Stored(u"GroupNames"), 0);
    }
}

TEST_F(ToolBar, ViewChoicesReachTheFileAtReleaseGroupingAndStatusAtOnce)
{
    Bind();
    Pick(bar->BtView, bar->BtTransfers);
    Pick(bar->BtView, bar->BtTotal);
    Pick(bar->BtGroup, bar->BtGroupByName);
    EXPECT_TRUE(bar->BtTransfers->Checked());
    EXPECT_FALSE(bar->BtTotal->Checked());
    EXPECT_EQ(Stored(u"ShowTransfers"), -99);
    EXPECT_EQ(Stored(u"ShowTotal"), -99);
    EXPECT_EQ(Stored(u"GroupNames"), -99);
    // Each toggle sends a UM_REFRESH to the host while nothing is written yet: three picks, three
    // messages.
    EXPECT_EQ(host->Take(), (std::vector<Msg>(3, {UM_REFRESH, 0, 0})));

    Pick(bar->BtGroup, bar->BtPayee);
    // A grouping pick is written at once: BtPayee is view mode 3, and BtGroupByName stays checked
    // beside it as its own toggle.
    EXPECT_EQ(Stored(u"ViewMode"), 3);
    EXPECT_EQ(Checked(bar->GroupMenu), (std::vector<vcl::TMenuItem*>{bar->BtPayee, bar->BtGroupByName}));
    EXPECT_EQ(bar->BtGroup->ImageIndex(), 5);
    Pick(bar->BtFilters, bar->BtCleared);
    EXPECT_EQ(Stored(u"FilterMode"), 2);
    EXPECT_TRUE(bar->IsStatusFilterActive());
    // GetStatusFilter is the filter mode less one: Cleared is mode 2 and gives 1, while in the
    // next test Uncleared (1) gives 0 and Reconciled (3) gives 2.
    EXPECT_EQ(bar->GetStatusFilter(), 1);
    EXPECT_EQ(host->Take(), (std::vector<Msg>(2, {UM_REFRESH, 0, 0})));

    bar->Release();
    // Release writes all six flags: the defaults for income and expense and future entries,
    // Transfers turned on and Total turned off.
    EXPECT_EQ(Stored(u"ShowIncomeExpense"), 1);
    EXPECT_EQ(Stored(u"ShowTransfers"), 1);
    EXPECT_EQ(Stored(u"ShowLoans"), 0);
    EXPECT_EQ(Stored(u"ShowTotal"), 0);
    EXPECT_EQ(Stored(u"ShowFutureTransactions"), 1);
    EXPECT_EQ(Stored(u"GroupNames"), 1);

    // Unbound: choices change the items and tell nobody; a second release writes nothing.
    Pick(bar->BtView, bar->BtLoans);
    // After Release the bar is unbound: the pick still checks the item, but it sends nothing and
    // is not written.
    EXPECT_TRUE(bar->BtLoans->Checked());
    bar->Release();
    EXPECT_EQ(Stored(u"ShowLoans"), 0);
    EXPECT_TRUE(host->Take().empty());

    // Bound again, the stored choices come back.
    bar->BtLoans->SetChecked(false);
    // These hand changes are overwritten by the stored values when Bind reads the settings again.
    bar->BtTotal->SetChecked(true);
    Bind();
    EXPECT_TRUE(bar->BtTransfers->Checked());
    EXPECT_FALSE(bar->BtTotal->Checked());
    EXPECT_TRUE(bar->BtGroupByName->Checked());
    EXPECT_TRUE(bar->BtPayee->Checked());
    EXPECT_TRUE(bar->BtCleared->Checked());
}

TEST_F(ToolBar, TheFilterBarSuspendsTheQuickStatusFilter)
{
    Bind();
    Pick(bar->BtFilters, bar->BtUncleared);
    EXPECT_TRUE(bar->IsStatusFilterActive());
    EXPECT_EQ(bar->GetStatusFilter(), 0);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), 10);
    host->Take();

    // Command 7 shows the list's filter bar.
    bar->HandleAction(7);
    // Action 7 sends UM_SHOW_FILTERS with 1 to show the filter bar; the status filter is suspended
    // and the icon goes back to the one for no filter, yet FilterMode keeps its 1.
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 1}}));
    EXPECT_TRUE(bar->FilterPanelShown());
    EXPECT_TRUE(bar->BtFilters->Down());
    EXPECT_EQ(bar->BtFilters->ImageIndex(), 7);
    EXPECT_FALSE(bar->IsStatusFilterActive());
    EXPECT_EQ(Stored(u"FilterMode"), 1);

    // A status chosen meanwhile is kept but not written while the bar is shown.
    Pick(bar->BtFilters, bar->BtReconciled);
    // The pick still sends UM_REFRESH, but FilterMode and the icon wait until the filter bar is
    // hidden.
    EXPECT_EQ(Stored(u"FilterMode"), 1);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), 7);
    EXPECT_FALSE(bar->IsStatusFilterActive());
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}}));

    // The Filters button hides it again: the status filter returns and is written.
    bar->BtFilters->Click();
    // Hiding writes the choice kept meanwhile: Reconciled gives FilterMode 3, status 2 and icon
    // 12.
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 0}}));
    EXPECT_FALSE(bar->BtFilters->Down());
    EXPECT_TRUE(bar->IsStatusFilterActive());
    EXPECT_EQ(bar->GetStatusFilter(), 2);
    EXPECT_EQ(Stored(u"FilterMode"), 3);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), 12);

    // A new binding starts with the filter bar hidden.
    bar->HandleAction(7);
    // The filter bar is shown again here so that the next Bind can be seen to hide it.
    host->Take();
    bar->Release();
    Bind();
    EXPECT_FALSE(bar->FilterPanelShown());
    EXPECT_FALSE(bar->BtFilters->Down());
}

TEST_F(ToolBar, PeriodFollowsTheDatabaseUnlessFixed)
{
    TDataBase& db = GetDatabase();
    Bind();
    bar->Reload();
    EXPECT_TRUE(bar->FollowsViewPeriod());
    EXPECT_EQ(bar->FromDay().value, D(2024, 3, 1).value);
    EXPECT_EQ(bar->ToDay().value, D(2024, 3, 31).value);
    // Reload reports to the host with UM_SIDE_PANEL and, following the database, shows March 2024.
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SIDE_PANEL, 0, 0}}));

    // Action 5 moves the database's period back one month: March 2024 becomes February 1 to 29, as
    // 2024 is a leap year.
    bar->HandleAction(5);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}}));
    EXPECT_EQ(db.PeriodFrom.value, D(2024, 2, 1).value);
    EXPECT_EQ(db.PeriodTo.value, D(2024, 2, 29).value);
    // None of these action codes sends anything to the host.
    for (int code : {1, 2, 3, 4, 8})
        bar->HandleAction(code);
    EXPECT_TRUE(host->Take().empty());

    // A window with its own period leaves the database's alone.
    bar->SetFixedPeriod(D(2023, 5, 31), D(2023, 5, 1));
    // The fixed period was given end first and is stored in order, so FromDay is May 1.
    EXPECT_FALSE(bar->FollowsViewPeriod());
    EXPECT_EQ(bar->FromDay().value, D(2023, 5, 1).value);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SIDE_PANEL, 0, 0}}));
    // Action 6 moves the bar's own period forward a month to June while the database keeps
    // February.
    bar->HandleAction(6);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}}));
    EXPECT_EQ(bar->FromDay().value, D(2023, 6, 1).value);
    EXPECT_EQ(db.PeriodFrom.value, D(2024, 2, 1).value);
    EXPECT_EQ(db.PeriodTo.value, D(2024, 2, 29).value);

    // After release the period selector tells nobody.
    bar->Release();
    // Once released, the period action sends nothing.
    bar->HandleAction(6);
    EXPECT_TRUE(host->Take().empty());
}

TEST_F(ToolBar, ColumnsActionsAndTheFutureItem)
{
    bar->BtCustomizeColumns->Click();
    bar->BtActions->Click();
    // While unbound, neither button reaches the host.
    EXPECT_TRUE(host->Take().empty()) << "unbound";
    // Down is set so the first click after Bind raises the button; the message's last field
    // follows the new Down state, 0 and then 1.
    bar->BtActions->SetDown(true);

    Bind(false);
    EXPECT_FALSE(bar->BtFutureTransactions->Visible());
    Pick(bar->BtView, bar->BtCustomizeColumns);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_CUSTOMIZE_COLUMNS, 0, 0}}));
    bar->BtActions->Click();
    bar->BtActions->Click();
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_ACTIONS, 0, 0}, {UM_SHOW_ACTIONS, 0, 1}}));
    bar->SetTotalText(u"$ 12.50");
    EXPECT_EQ(bar->LbTotalAmount->Caption(), u"$ 12.50");

    // The button parts of View and Group by drop their menus too.
    vcl::hooks::PickPopupItem(u"BtSplit");
    // Clicking the button part drops the menu just as the arrow does, so the queued item is
    // picked.
    bar->BtGroup->Click();
    EXPECT_TRUE(bar->BtSplit->Checked());
    vcl::hooks::PickPopupItem(u"BtLoans");
    bar->BtView->Click();
    EXPECT_TRUE(bar->BtLoans->Checked());
    EXPECT_EQ(host->Take(), (std::vector<Msg>(2, {UM_REFRESH, 0, 0})));
}

TEST_F(ToolBar, NarrowPanelHidesTheFilterCaption)
{
    Bind();
    bar->Reload();
    host->Take();
    ASSERT_TRUE(bar->ActionsToolBar->ShowCaptions());
    const int wide = bar->ActionsToolBar->Width();
    ASSERT_GT(wide, 60);
    // fixed is the width the bar uses apart from the filters panel, so fixed + wide is just enough
    // for the actions tool bar with captions.
    const int fixed = bar->Width() - bar->FiltersPanel->Width();

    // Five pixels short of that, the captions go and the tool bar shrinks.
    host->SetWidth(fixed + wide - 5);
    EXPECT_FALSE(bar->ActionsToolBar->ShowCaptions());
    EXPECT_LT(bar->ActionsToolBar->Width(), wide);
    host->SetWidth(fixed + wide + 10);
    // Captions come back only once the room is more than 10 pixels beyond what they need, so a
    // width near the edge does not flip them back and forth.
    EXPECT_FALSE(bar->ActionsToolBar->ShowCaptions()) << "not yet more than 10 pixels wider";
    host->SetWidth(fixed + wide + 11);
    EXPECT_TRUE(bar->ActionsToolBar->ShowCaptions());
    EXPECT_EQ(bar->ActionsToolBar->Width(), wide);
}

TEST_F(ToolBar, Picture)
{
    Bind();
    bar->Reload();
    bar->SetTotalText(u"$ 1,234.56");
    // A status is picked so the filter button shows a status icon rather than the default one in
    // the picture.
    Pick(bar->BtFilters, bar->BtUncleared);
    host->SetBounds(0, 0, 1000, 40);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("transactions-tool-bar.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar->GroupMenu, PicturePath("transactions-tool-bar-group.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar->ViewMenu, PicturePath("transactions-tool-bar-view.png")));
}

} // namespace
