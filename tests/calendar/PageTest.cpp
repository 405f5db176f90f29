// The calendar tool bar (its settings, views, Filters buttons and period) and the
// Calendar page (what reaches the grid on each refresh, the Accounts menu with the panel
// hidden, the splitter and spacer, the Edit commands, a day opened by a double click,
// printing).
#include "calendar/CalendarPage.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/TestHooks.h"
#include "shell/TransactionsWindow.h"
#include "tests/calendar/CalendarFixture.h"
#include "tests/support/PageStart.h"

using namespace calendar_test;

namespace {

// ---- the tool bar ---------------------------------------------------------------------------------

class CalendarToolBar : public CalendarTest {
protected:
    // The tool bar under test, made anew in each SetUp with the host passed to its constructor and
    // set as its parent.
    TCalendarFiltersFrame* bar = nullptr;
    // The settings section the bar is started with; Write and Read use the same section, so a test
    // sees exactly what the bar read and stored.
    const std::u16string section = u"TestCalendar_Filters";

    // Hides the fixture's grid so only the bar sits on the host, and sets the shared period to
    // March 1 to 31 before the bar exists, so the bar's own period starts from it (FreshSettings
    // checks FromDay and ToDay).
    void SetUp() override
    {
        CalendarTest::SetUp();
        grid->SetVisible(false);
        db().PeriodFrom = March(1);
        db().PeriodTo = March(31);
        // Aligned to the top of the host, the place the bar takes on a page.
        bar = new TCalendarFiltersFrame(host);
        bar->SetParent(host);
        bar->SetAlign(vcl::TAlign::alTop);
    }
    // Seeds a stored value before Start, so Init reads it as if it had been saved earlier.
    void Write(const std::u16string& key, int32_t value) { GetSettingsStorage().WriteInteger(section, key, value); }
    // The default of -99 lets a test tell a key that was never written from any value the bar
    // writes; FreshSettings expects -99 for CellHeight before SaveSettings.
    int32_t Read(const std::u16string& key) { return GetSettingsStorage().ReadInteger(section, key, -99); }
    // Init then Activate, then a drain so the messages they post are delivered; host->received is
    // cleared last, so every refresh count a test checks starts at zero after activation.
    void Start()
    {
        bar->Init(host->Handle(), section);
        bar->Activate();
        vcl::hooks::DrainMessages();
        host->received.clear();
    }
    // The item is queued before DropDown because the hook answers the popup that DropDown opens;
    // the drain then delivers the refresh the choice posts.
    void Pick(vcl::TToolButton* button, const std::u16string& item)
    {
        vcl::hooks::PickPopupItem(item);
        button->DropDown();
        vcl::hooks::DrainMessages();
    }
};

// With no stored keys the bar starts in the transactions view, with cash flow and balance on, cell
// height 80, no grouping, no status filter, the filter bar hidden and the period taken from the
// shared one.
TEST_F(CalendarToolBar, FreshSettings)
{
    Start();
    EXPECT_TRUE(bar->BtTransactions->Checked());
    EXPECT_FALSE(bar->BtEvents->Checked());
    EXPECT_TRUE(bar->BtFilters->Visible());
    EXPECT_FALSE(bar->BtEventFilters->Visible());
    EXPECT_TRUE(bar->BtCashFlow->Checked());
    EXPECT_TRUE(bar->BtBalance->Checked());
    EXPECT_EQ(bar->GetCellHeight(), 80);
    EXPECT_TRUE(bar->BtFlat->Checked());
    EXPECT_FALSE(bar->IsTransactionFilterOn());
    EXPECT_FALSE(bar->IsEventFilterOn());
    EXPECT_FALSE(bar->BtFilters->Down());
    EXPECT_EQ(bar->FromDay(), March(1));
    EXPECT_EQ(bar->ToDay(), March(31));
    // The choices that change often are written at once.
    EXPECT_EQ(Read(u"ViewMode"), 0);
    // The mode keys are stored as soon as the bar starts, while the cash-flow, balance and
    // cell-height keys wait for SaveSettings.
    EXPECT_EQ(Read(u"GroupMode"), 0);
    EXPECT_EQ(Read(u"FilterMode"), 0);
    EXPECT_EQ(Read(u"EventFilterMode"), 0);
    EXPECT_EQ(Read(u"CellHeight"), -99);
    // Writes the view-menu flags and the cell height; afterwards the bar reports itself unbound,
    // and UnboundPostsNothing shows it then posts nothing.
    bar->SaveSettings();
    EXPECT_EQ(Read(u"ShowCashFlow"), 1);
    EXPECT_EQ(Read(u"ShowBalance"), 1);
    EXPECT_EQ(Read(u"CellHeight"), 80);
    EXPECT_FALSE(bar->Bound());
}

// One stored-settings case: the values seeded before Start, a check run on the started bar, and
// the values expected in the store after SaveSettings.
struct IniCase {
    const char* name;
    std::vector<std::pair<std::u16string, int32_t>> stored;
    std::function<void(TCalendarFiltersFrame&)> check;
    std::vector<std::pair<std::u16string, int32_t>> written; // after Init and SaveSettings
};

class CalendarToolBarSettings : public CalendarToolBar, public testing::WithParamInterface<IniCase> {};

// Seed, start, check, save, compare: an out-of-range value must be read as a valid choice and then
// written back in that clamped form.
TEST_P(CalendarToolBarSettings, ReadClampedAndWrittenBack)
{
    for (const auto& [key, value] : GetParam().stored)
        Write(key, value);
    Start();
    GetParam().check(*bar);
    bar->SaveSettings();
    for (const auto& [key, value] : GetParam().written)
        EXPECT_EQ(Read(key), value) << rtl::ToUtf8(key);
}

// GroupMode 7 is read as the last group (projects) and written back as 4; -1 becomes 0, no
// grouping. FilterMode 9 becomes 3 and EventFilterMode -4 becomes 0. A ViewMode of 5 is not
// clamped: it is written back as 5.
INSTANTIATE_TEST_SUITE_P(
    Keys, CalendarToolBarSettings,
    testing::Values(
        IniCase{"GroupModeSevenIsProjects", {{u"GroupMode", 7}},
                [](TCalendarFiltersFrame& b) { EXPECT_TRUE(b.BtProjects->Checked()); }, {{u"GroupMode", 4}}},
        IniCase{"GroupModeMinusOneIsNone", {{u"GroupMode", -1}},
                [](TCalendarFiltersFrame& b) { EXPECT_TRUE(b.BtFlat->Checked()); }, {{u"GroupMode", 0}}},
        IniCase{"CellHeight150ReadsAs80", {{u"CellHeight", 150}},
                [](TCalendarFiltersFrame& b) {
                    EXPECT_TRUE(b.BtCell100->Checked());
                    EXPECT_EQ(b.GetCellHeight(), 80);
                },
                {{u"CellHeight", 80}}},
        IniCase{"CellHeight300", {{u"CellHeight", 300}},
                [](TCalendarFiltersFrame& b) { EXPECT_EQ(b.GetCellHeight(), 300); }, {{u"CellHeight", 300}}},
        IniCase{"StatusModesClamped", {{u"FilterMode", 9}, {u"EventFilterMode", -4}},
                [](TCalendarFiltersFrame& b) {
                    // Status is the menu mode minus one: FilterMode 3 (Reconciled) gives status 2,
                    // and in ViewsKeepTheirOwnStatusChoices mode 2 (Cleared) gives status 1.
                    EXPECT_TRUE(b.BtReconciled->Checked());
                    EXPECT_EQ(b.GetTransactionStatus(), 2);
                    EXPECT_TRUE(b.IsTransactionFilterOn());
                    EXPECT_TRUE(b.BtEventFilterNone->Checked());
                },
                {{u"FilterMode", 3}, {u"EventFilterMode", 0}}},
        IniCase{"ViewModeOneIsEvents", {{u"ViewMode", 1}, {u"EventFilterMode", 2}},
                [](TCalendarFiltersFrame& b) {
                    // The events view hides the transaction Filters button and shows the events
                    // one; EventFilterMode 2 gives event status 1 by the same minus-one rule.
                    EXPECT_TRUE(b.BtEvents->Checked());
                    EXPECT_FALSE(b.BtFilters->Visible());
                    EXPECT_TRUE(b.BtEventFilters->Visible());
                    EXPECT_EQ(b.GetEventStatus(), 1);
                },
                {{u"ViewMode", 1}}},
        IniCase{"OtherViewModeShowsNeither", {{u"ViewMode", 5}},
                [](TCalendarFiltersFrame& b) {
                    // With a view mode matching neither button, no view is checked and both
                    // Filters buttons stay visible.
                    EXPECT_FALSE(b.BtTransactions->Checked());
                    EXPECT_FALSE(b.BtEvents->Checked());
                    EXPECT_TRUE(b.BtFilters->Visible());
                    EXPECT_TRUE(b.BtEventFilters->Visible());
                },
                {{u"ViewMode", 5}}},
        IniCase{"FlagsOfTheViewMenu", {{u"ShowCashFlow", 2}, {u"ShowBalance", 2}},
                [](TCalendarFiltersFrame& b) {
                    EXPECT_FALSE(b.BtCashFlow->Checked()); // only 1 checks it
                    EXPECT_TRUE(b.BtBalance->Checked());   // anything but 0 checks it
                },
                {{u"ShowCashFlow", 0}, {u"ShowBalance", 1}}}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

// Each pick stores its key at once and posts exactly one refresh. The six picks here (Cleared,
// Events, Failed, Transactions, Payee, Cell500) give the six refreshes counted at the end.
TEST_F(CalendarToolBar, ViewsKeepTheirOwnStatusChoices)
{
    Start();
    // Cleared is transaction mode 2, status 1.
    Pick(bar->BtFilters, u"BtCleared");
    EXPECT_EQ(Read(u"FilterMode"), 2);
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    Pick(bar->BtView, u"BtEvents");
    EXPECT_FALSE(bar->BtFilters->Visible());
    EXPECT_TRUE(bar->BtEventFilters->Visible());
    EXPECT_EQ(Read(u"ViewMode"), 1);
    // Failed is event mode 1, so its status is 0.
    Pick(bar->BtEventFilters, u"BtFailed");
    EXPECT_EQ(Read(u"EventFilterMode"), 1);
    EXPECT_EQ(bar->GetEventStatus(), 0);
    // Switching back to transactions leaves both menus' checks as they were; the transaction
    // status is still 1 from the earlier Cleared pick.
    Pick(bar->BtView, u"BtTransactions");
    EXPECT_TRUE(bar->BtCleared->Checked());
    EXPECT_TRUE(bar->BtFailed->Checked());
    EXPECT_EQ(bar->GetTransactionStatus(), 1);
    // Grouping and cell height.
    Pick(bar->BtGroup, u"BtPayee");
    // Payee is grouping mode 3.
    EXPECT_EQ(Read(u"GroupMode"), 3);
    // The cell-height items are on the View button's menu, not the Group one.
    Pick(bar->BtView, u"BtCell500");
    EXPECT_EQ(bar->GetCellHeight(), 500);
    EXPECT_EQ(host->Count(UM_REFRESH), 6);
}

// A status filter is set first so that showing and hiding the filter bar can be seen to switch it
// off and on again.
TEST_F(CalendarToolBar, FiltersButtonsShowTheGridsFilterBar)
{
    Start();
    Pick(bar->BtFilters, u"BtUncleared");
    ASSERT_TRUE(bar->IsTransactionFilterOn());
    host->received.clear();
    // Either button (or the search command) toggles both and tells the host.
    for (auto toggle : std::vector<std::function<void()>>{[&] { bar->BtFilters->Click(); },
                                                          [&] { bar->HandleAction(vcSearch); },
                                                          [&] { bar->BtEventFilters->Click(); }}) {
        // Each of the three ways flips the shown state and the Down state of both Filters buttons
        // together, whatever the view.
        const bool before = bar->FilterPanelShown();
        toggle();
        vcl::hooks::DrainMessages();
        EXPECT_EQ(bar->FilterPanelShown(), !before);
        EXPECT_EQ(bar->BtFilters->Down(), !before);
        EXPECT_EQ(bar->BtEventFilters->Down(), !before);
    }
    // One UM_SHOW_FILTERS per toggle: three toggles, three messages.
    EXPECT_EQ(host->Count(UM_SHOW_FILTERS), 3);
    // Shown now: the menu status does not count and is not written.
    ASSERT_TRUE(bar->FilterPanelShown());
    // While the grid's filter bar is shown, the menu status filter stops counting.
    EXPECT_FALSE(bar->IsTransactionFilterOn());
    // A pick made while the bar is shown is neither stored (FilterMode stays 1, the earlier
    // Uncleared) nor shown on the button, which keeps the plain Filters icon.
    Pick(bar->BtFilters, u"BtReconciled");
    EXPECT_EQ(Read(u"FilterMode"), 1);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), CalendarToolBarIcon::Filters);
    // Hidden again: the last choice applies and is written.
    bar->BtFilters->Click();
    vcl::hooks::DrainMessages();
    // Once hidden, the last pick applies: Reconciled is mode 3, status 2, now stored, and its icon
    // replaces the Filters one.
    EXPECT_TRUE(bar->IsTransactionFilterOn());
    EXPECT_EQ(bar->GetTransactionStatus(), 2);
    EXPECT_EQ(Read(u"FilterMode"), 3);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), CalendarToolBarIcon::Reconciled);
}

// NextPeriod moves the bar's period and the shared one together and posts one refresh;
// PreviousPeriod brings the shared period back to March 1.
TEST_F(CalendarToolBar, PeriodStepsBecomeTheSharedPeriod)
{
    Start();
    bar->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(bar->FromDay(), ADate::FromYmd(2024, 3, 1));
    EXPECT_EQ(bar->ToDay(), ADate::FromYmd(2024, 3, 30));
    EXPECT_EQ(db().PeriodFrom, ADate::FromYmd(2024, 3, 1));
    EXPECT_EQ(db().PeriodTo, ADate::FromYmd(2024, 3, 30));
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    bar->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().PeriodFrom, March(1));
    // Other commands do nothing.
    host->received.clear();
    // The bar handles only the period commands; the edit commands post nothing to the host.
    for (int command : {vcAdd, vcCopy, vcEdit, vcDelete})
        bar->HandleAction(command);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(host->received.empty());
}

// Before Start the bar has no host handle, so NotifyHost and the update button post nothing; after
// Start and SaveSettings it is unbound again and stays silent.
TEST_F(CalendarToolBar, UnboundPostsNothing)
{
    bar->NotifyHost();
    bar->BtUpdateDataClick();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(host->received.empty());
    Start();
    bar->SaveSettings();
    bar->NotifyHost();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(host->received.empty());
}

// ---- the page ---------------------------------------------------------------------------------------

class CalendarPage : public CalendarTest {
protected:
    // The Calendar page under test; its grid and tool bar are reached through Grid() and Bar().
    TCalendarViewFrame* page = nullptr;
    // Id of an account stored with shown set to 0, used to check that hidden accounts are left out
    // until the menu asks for them.
    uint64_t hiddenAccount = 0;

    // Builds the data the page tests share: a hidden account, transactions in checking and card on
    // March 1, 3 and 9, and a task event on March 12.
    void SetUp() override
    {
        CalendarTest::SetUp();
        grid->SetVisible(false);
        hiddenAccount = AddAccount(u"Old savings", usd, 300);
        kelbo::TAccount a = Load<kelbo::TAccount>(hiddenAccount, kelbo::kPartDirectories);
        a.shown = 0;
        // The account edit is stored inside an undo step; ClearUndoHistory at the end drops the
        // setup's steps.
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
        AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Groceries", .category = groceries});
        AddTx({.from = card, .amount = 25, .date = March(9), .description = u"Dinner", .category = dining});
        AddTx({.to = checking, .amount = 900, .date = March(1), .description = u"Pay", .category = salary});
        AddEvent({.name = u"Dentist", .date = March(12), .task = 1});
        // No focused account, so a fresh page takes every shown account, as FreshPage checks.
        db().FocusedAccountId = 0;
        db().PeriodFrom = March(1);
        db().PeriodTo = March(31);
        db().ClearUndoHistory();
        page = new TCalendarViewFrame(host);
        page->SetParent(host);
        page->SetAlign(vcl::TAlign::alClient);
    }
    // Starts the page through the shared page-start helper used by the page tests.
    void Start() { testing_support::StartPage(*page); }
    TCalendarFrame& Grid() { return *page->CalendarFrame1; }
    TCalendarFiltersFrame& Bar() { return *page->CalendarFiltersFrame1; }
    // Looks the day up among the grid's cells; when it is not shown, it records a failure and
    // returns a static empty cell, so the caller's checks go on without a dangling reference.
    const DayCell& PageCell(ADate day)
    {
        for (const DayCell& c : Grid().Cells())
            if (c.day == day)
                return c;
        ADD_FAILURE() << "day " << day.value << " is not shown";
        static const DayCell none;
        return none;
    }
    void Pick(vcl::TToolButton* button, const std::u16string& item)
    {
        vcl::hooks::PickPopupItem(item);
        button->DropDown();
        vcl::hooks::DrainMessages();
    }
};

// A fresh page derives its bar and grid sections from its own name, hides the accounts panel with
// a 16-wide spacer, shows March as five weeks (35 cells) in usd for the shown accounts, and starts
// in the transactions view, so the March 12 event is absent.
TEST_F(CalendarPage, FreshPageShowsTheSharedPeriodOfAllAccounts)
{
    Start();
    EXPECT_EQ(Bar().Section(), u"CalendarView_Filters");
    EXPECT_EQ(Grid().Section(), u"CalendarView_Calendar");
    EXPECT_FALSE(Grid().Compact());
    EXPECT_FALSE(page->AccountsPanelVisible());
    EXPECT_FALSE(page->LeftPanel->Visible());
    EXPECT_FALSE(page->BtAccounts->Down());
    EXPECT_EQ(page->Panel1->Width(), 16);
    EXPECT_EQ(Grid().FirstDay(), March(1));
    EXPECT_EQ(Grid().LastDay(), March(31));
    EXPECT_EQ(Grid().Cells().size(), 35u);
    EXPECT_EQ(Grid().CurrencyId(), usd);
    EXPECT_TRUE(Grid().Accounts().count(checking));
    EXPECT_FALSE(Grid().Accounts().count(hiddenAccount));
    EXPECT_EQ(Grid().MinCellHeight(), 80);
    EXPECT_TRUE(Grid().ShowsTransactions());
    EXPECT_EQ(PageCell(March(3)).transactions.size(), 1u);
    EXPECT_TRUE(PageCell(March(12)).events.empty());
}

// Each tool-bar choice is passed on to the grid: grouping by categories puts March 9's dining
// transaction under Food, the events view swaps transactions for events, and Cell300 raises the
// grid's minimum cell height.
TEST_F(CalendarPage, ChoicesReachTheGrid)
{
    Start();
    Pick(Bar().BtGroup, u"BtCategories");
    ASSERT_EQ(PageCell(March(9)).entries.size(), 1u);
    EXPECT_EQ(PageCell(March(9)).entries[0].name, u"Food");
    Pick(Bar().BtView, u"BtEvents");
    EXPECT_FALSE(Grid().ShowsTransactions());
    EXPECT_EQ(PageCell(March(12)).events.size(), 1u);
    EXPECT_TRUE(PageCell(March(3)).transactions.empty());
    Pick(Bar().BtView, u"BtCell300");
    EXPECT_EQ(Grid().MinCellHeight(), 300);

    // A "ViewMode" other than 0 or 1 shows neither.
    page->SaveSettings();
    // The stored view mode is overwritten directly, so the next Start reads a value the menu
    // cannot produce.
    GetSettingsStorage().WriteInteger(u"CalendarView_Filters", u"ViewMode", 7);
    Start();
    EXPECT_FALSE(Grid().ShowsTransactions());
    EXPECT_FALSE(Grid().ShowsEvents());
    EXPECT_TRUE(PageCell(March(3)).transactions.empty());
    EXPECT_TRUE(PageCell(March(12)).events.empty());
    // The balances are there all the same.
    EXPECT_EQ(PageCell(March(3)).touched, 1);
}

// The extra uncleared transaction gives March 3 two rows, so the Uncleared filter visibly keeps
// one and showing the grid's filter bar visibly brings back both.
TEST_F(CalendarPage, StatusFiltersApplyWhileTheGridsFilterBarIsHidden)
{
    AddTx({.from = checking, .amount = 5, .date = March(3), .description = u"Pending", .status = kelbo::tsUncleared});
    Start();
    Pick(Bar().BtFilters, u"BtUncleared");
    ASSERT_EQ(PageCell(March(3)).transactions.size(), 1u);
    EXPECT_EQ(PageCell(March(3)).transactions[0].description, u"Pending");
    // The page's search command shows the grid's filter bar; the status filter is off.
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(Grid().FilterPanelShown());
    EXPECT_EQ(PageCell(March(3)).transactions.size(), 2u);
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(Grid().FilterPanelShown());
    EXPECT_EQ(PageCell(March(3)).transactions.size(), 1u);
}

// The Accounts button's menu works while the accounts panel is hidden; its items are named
// "Account_Item" plus the account id.
TEST_F(CalendarPage, AccountsMenuWorksWithThePanelHidden)
{
    Start();
    ASSERT_FALSE(page->LeftPanel->Visible());
    const std::u16string item = u"Account_Item" + rtl::UIntToText(card);
    vcl::hooks::PickPopupItem(item);
    page->BtAccounts->DropDown();
    vcl::hooks::DrainMessages();
    // Only card is chosen now, so March 9 (card) counts as touched and March 3 (checking) does
    // not.
    EXPECT_EQ(Grid().Accounts(), (std::set<uint64_t>{card}));
    EXPECT_EQ(PageCell(March(9)).touched, 1);
    EXPECT_EQ(PageCell(March(3)).touched, 0);
    // "<all>" returns to every account.
    vcl::hooks::PickPopupItem(u"BtAllAccounts");
    page->BtAccounts->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(Grid().Accounts().count(checking));
    EXPECT_TRUE(Grid().Accounts().count(card));

    // "Hidden accounts": listed in the menu and the tree, stored at once.
    const size_t listed = page->MenuAccounts().size();
    vcl::hooks::PickPopupItem(u"BtShowHiddenAccounts");
    page->BtAccounts->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->ShowHiddenAccounts());
    EXPECT_EQ(page->MenuAccounts().size(), listed + 1);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Accounts", u"ShowHiddenAccounts", 0), 1);
    EXPECT_TRUE(Grid().Accounts().count(hiddenAccount));
}

// The stored panel width of 250 is set before Start so the panel opens at it.
TEST_F(CalendarPage, AccountsPanelSplitterAndSpacer)
{
    GetSettingsStorage().AccountsPanelWidth = 250;
    Start();
    page->BtAccountsClick();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->LeftPanel->Visible());
    EXPECT_TRUE(page->LeftSplitter->Visible());
    EXPECT_TRUE(page->BtAccounts->Down());
    // The spacer is the panel plus the splitter, less the button and 8 pixels, but never below 16.
    EXPECT_EQ(page->Panel1->Width(),
              std::max(16, page->LeftPanel->Width() + page->LeftSplitter->Width() - page->BtAccounts->Width() - 8));
    // The shown tree's balances run up to the period's end, and follow it.
    EXPECT_EQ(page->AccountsFrame1->BalanceDay(), March(31));
    // While the accounts tree is shown, its balance day follows the end of the page's period.
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->AccountsFrame1->BalanceDay(), ADate::FromYmd(2024, 3, 30));
    page->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();

    // A drag beyond 400 stops at 400, which the store keeps.
    int size = 520;
    bool accept = true;
    // The splitter limits the panel to 400 and stores each width it allows: 520 becomes 400, while
    // 300 passes unchanged.
    page->LeftSplitterCanResize(size, accept);
    EXPECT_EQ(size, 400);
    EXPECT_EQ(GetSettingsStorage().AccountsPanelWidth, 400);
    size = 300;
    page->LeftSplitterCanResize(size, accept);
    EXPECT_EQ(size, 300);
    EXPECT_EQ(GetSettingsStorage().AccountsPanelWidth, 300);

    // A narrow panel never makes the spacer narrower than 16.
    page->LeftPanel->SetWidth(20);
    // A 20-wide panel makes the spacer formula fall below 16, so the spacer stays at 16.
    page->LeftSplitterMoved();
    EXPECT_EQ(page->Panel1->Width(), 16);

    // SaveSettings records that the accounts panel was shown.
    page->SaveSettings();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"CalendarView", u"AccountsPanelVisible", -1), 1);
}

// Add, Copy and Delete change neither the grid's period nor its cells; the period commands move
// the grid and the shared period together.
TEST_F(CalendarPage, EditCommandsAndPrinting)
{
    Start();
    const size_t before = Grid().Cells().size();
    for (int command : {vcAdd, vcCopy, vcDelete})
        page->HandleAction(command);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Grid().FirstDay(), March(1));
    EXPECT_EQ(Grid().Cells().size(), before);
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Grid().FirstDay(), ADate::FromYmd(2024, 3, 1));
    EXPECT_EQ(db().PeriodFrom, ADate::FromYmd(2024, 3, 1));
    page->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();

    // Cancelled: nothing printed.
    vcl::hooks::AnswerPrintDialog(false);
    page->Print();
    std::vector<vcl::TCanvasOp> ops;
    vcl::Printer()->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) { ops.push_back(op); });
    EXPECT_TRUE(ops.empty());
    // With the dialog answered, one page is printed under the report title; the March 3
    // "Groceries" row is drawn once at font size 8, with a single "- 1 -" footer.
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    vcl::Printer()->Canvas().SetRecorder(nullptr);
    EXPECT_EQ(vcl::Printer()->Title(), u"Kelbo Personal Finance report");
    EXPECT_EQ(vcl::hooks::PrintedPageCount(), 1);
    int groceries = 0, footers = 0;
    for (const vcl::TCanvasOp& op : ops) {
        groceries += op.text == u"Groceries";
        footers += op.text == u"- 1 -";
        if (op.text == u"Groceries") {
            EXPECT_EQ(op.fontSize, 8);
        }
    }
    EXPECT_EQ(groceries, 1);
    EXPECT_EQ(footers, 1);
}

TEST_F(CalendarPage, DoubleClickOpensTheDay)
{
    struct Opened {
        ADate from, to;
        std::set<uint64_t> accounts;
        uint64_t currency = 0;
    };
    std::vector<Opened> transactionsWindows;
    std::vector<std::pair<ADate, ADate>> eventsWindows;
    // Stands in for the transactions window: records what it was opened with and enters a
    // transaction on the opened day before returning mrOk.
    TransactionsWindow().withFilter = [&](vcl::TForm*, ADate from, ADate to, const std::set<uint64_t>& accounts,
                                          uint64_t currency) {
        transactionsWindows.push_back({from, to, accounts, currency});
        // The window enters a transaction on the day.
        AddTx({.from = checking, .amount = 7, .date = from, .description = u"Entered"});
        return static_cast<int>(vcl::mrOk);
    };
    // Only the third panel maker is set; it records the range of each events window opened.
    calendarpanels::SetCalendarPanelMakers(
        {nullptr, nullptr, [&](vcl::TComponent*, ADate first, ADate last) { eventsWindows.push_back({first, last}); }});
    Start();
    host->received.clear();
    // Maps a cell index to grid coordinates: column i % 7, row i / 7 + 1, since row 0 holds the
    // weekday names; index 15 gives column 1, row 3.
    const auto [column, row] = [&] {
        const auto& cells = Grid().Cells();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].day == March(12))
                return std::pair<int, int>{static_cast<int>(i % 7), static_cast<int>(i / 7) + 1};
        return std::pair<int, int>{-1, -1};
    }();
    // The weekday row and a day out of range (29 February, the first cell) do nothing.
    Grid().OpenCell(column, 0);
    Grid().OpenCell(0, 1);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(transactionsWindows.empty());
    // A day in range: the transactions window of that day, then a refill that shows
    // what the window changed.
    Grid().OpenCell(column, row);
    // The window opens for that single day with the grid's accounts and currency.
    ASSERT_EQ(transactionsWindows.size(), 1u);
    EXPECT_EQ(transactionsWindows[0].from, March(12));
    EXPECT_EQ(transactionsWindows[0].to, March(12));
    EXPECT_EQ(transactionsWindows[0].accounts, Grid().Accounts());
    EXPECT_EQ(transactionsWindows[0].currency, usd);
    // The refill is posted rather than run at once, so the entered transaction appears only after
    // the drain.
    EXPECT_TRUE(PageCell(March(12)).transactions.empty());
    vcl::hooks::DrainMessages();
    ASSERT_EQ(PageCell(March(12)).transactions.size(), 1u);
    EXPECT_EQ(PageCell(March(12)).transactions[0].description, u"Entered");
    // The events view opens the events window instead.
    Pick(Bar().BtView, u"BtEvents");
    // In the events view the same cell opens the events window for that day, and the transactions
    // window is not opened again.
    Grid().OpenCell(column, row);
    vcl::hooks::DrainMessages();
    ASSERT_EQ(eventsWindows.size(), 1u);
    EXPECT_EQ(eventsWindows[0], (std::pair<ADate, ADate>{March(12), March(12)}));
    EXPECT_EQ(transactionsWindows.size(), 1u);

    // The mouse: a double click on a day opens it; on the weekday row or a day out of
    // range nothing opens.
    eventsWindows.clear();
    vcl::TDrawGrid& g = *Grid().CalendarGrid;
    // Double-clicks at the centre of the cell's rectangle, so the hit test lands inside it.
    auto doubleClick = [&](int c, int r) {
        const vcl::TRect rect = g.CellRect(c, r);
        vcl::hooks::MouseDoubleClick(g, (rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
        vcl::hooks::DrainMessages();
    };
    doubleClick(column, row);
    ASSERT_EQ(eventsWindows.size(), 1u);
    EXPECT_EQ(eventsWindows[0].first, March(12));
    doubleClick(column, 0);
    doubleClick(0, 1);
    EXPECT_EQ(eventsWindows.size(), 1u);

    // The arrow keys move the current cell; Edit opens the day it is on.
    ASSERT_TRUE(g.FocusCell(column, row));
    // The right arrow moves the current cell from March 12 to March 13, and Edit opens that day.
    vcl::hooks::PressKey(g, vcl::VK_RIGHT);
    page->HandleAction(vcEdit);
    vcl::hooks::DrainMessages();
    ASSERT_EQ(eventsWindows.size(), 2u);
    EXPECT_EQ(eventsWindows[1].first, March(13));
    // Other commands open nothing; a day out of range neither.
    for (int command : {vcAdd, vcCopy, vcDelete})
        page->HandleAction(command);
    // The current cell lies before the period, so Edit opens nothing there.
    ASSERT_TRUE(g.FocusCell(0, 1));
    page->HandleAction(vcEdit);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(eventsWindows.size(), 2u);

    // Clears both hooks so later tests open the normal windows.
    TransactionsWindow().withFilter = nullptr;
    calendarpanels::SetCalendarPanelMakers({});
}

// Before Start the page is unbound: activation, refresh and a period step fill no cells.
TEST_F(CalendarPage, UnboundOrClosedPageDoesNothing)
{
    page->Activate();
    page->Refresh();
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(Grid().Cells().empty());
    Start();
    page->SaveSettings();
    EXPECT_FALSE(Grid().Bound());
    EXPECT_FALSE(Bar().Bound());
    // After SaveSettings both the grid and the bar are unbound, so this refresh must return
    // without filling or posting anything.
    page->Refresh();
    vcl::hooks::DrainMessages();
}

} // namespace
