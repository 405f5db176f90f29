// The Today page: the summary and the currency rates, the calendar's period and
// content, what reaches the transactions list and the events list on each refresh,
// the Edit commands, the calendar panel and its splitter, printing, and the page in
// the main window on the demo database.
#include "app/Parts.h"
#include "listview/SharedImages.h"
#include "platform/rtl/Calendar.h"
#include "platform/vcl/Printers.h"
#include "reports/ReportsPage.h"
#include "shell/TransactionsWindow.h"
#include "transactions/TransactionsForm.h"
#include "tests/shell/ShellTest.h"
#include "tests/today/TodayFixture.h"

#include <algorithm>

using namespace today_test;
using namespace VTUtils;

namespace {

class TodayPage : public TodayTest {
protected:
    uint64_t hiddenAccount = 0;

    void SetUp() override
    {
        TodayTest::SetUp();
        hiddenAccount = AddAccount(u"Old savings", usd, 300);
        kelbo::TAccount a = Load<kelbo::TAccount>(hiddenAccount, kelbo::kPartDirectories);
        a.shown = 0;
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
        db().ClearUndoHistory();
    }
    // Rows of a kind (and sub-kind, -1 any) in the page's list.
    int CountRows(int32_t kind, int32_t subKind = -1)
    {
        int n = 0;
        vt::TVirtualDrawTree& tree = *PageList().TransactionsTreeView;
        for (vt::PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
            if (const VTRow* r = VTGetRow(tree, node); r && r->kind == kind && (subKind < 0 || r->subKind == subKind))
                ++n;
        return n;
    }
    std::u16string Money(double amount) { return db().FormatAmount(amount, usd, true); }
};

TEST_F(TodayPage, SummaryOfBalancesLoansAndRates)
{
    // Cleared balances 100 in the default currency and 50 in a currency at rate 2; a
    // loan borrowed with 30 still to pay.
    SetInitialBalance(checking, 100);
    SetInitialBalance(savings, 0);
    SetInitialBalance(euroAccount, 50);
    ASSERT_TRUE(db().SetExRate(eur, usd, 2));
    AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Uncleared",
           .status = kelbo::tsUncleared});
    AddTx({.from = checking, .amount = 25, .date = March(20), .description = u"Later"});
    kelbo::TLoan loan;
    loan.borrow = 1;
    loan.amount = loan.totalToRepay = 30;
    loan.currencyId = usd;
    loan.date = March(1);
    loan.repaymentDate = ADate::FromYmd(2025, 0, 1);
    Add(loan);
    // A currency without any rate, one that is not shown.
    const uint64_t gbp = AddCurrency(u"GBP", u"\u00A3");
    kelbo::TCurrency yen;
    yen.SetCode(u"JPY");
    yen.name = u"JPY";
    yen.shown = 0;
    Add(yen);
    Start();

    EXPECT_DOUBLE_EQ(page->OverallBalance(), 200);
    EXPECT_DOUBLE_EQ(page->LoansAmount(), -30);

    // The three rows as painted.
    std::vector<std::u16string> texts;
    page->SummaryPB->Canvas()->SetRecorder([&](const vcl::TCanvasOp& op) {
        if (op.kind == vcl::TCanvasOp::Kind::Text)
            texts.push_back(op.text);
    });
    page->SummaryPBPaint();
    page->SummaryPB->Canvas()->SetRecorder(nullptr);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Overall balance", Money(200), u"Loans (summary)", Money(-30),
                                                  u"Total", Money(170)}));

    // The shown currencies with their rates to the default currency (the new file
    // brings a currency of its own, which is shown as well).
    const uint64_t yenId = [&] {
        for (const auto& [id, e] : db().PartitionEntries(kelbo::kPartDirectories))
            if (e->ClassCode() == kelbo::kCurrencyCode && !static_cast<const kelbo::TCurrency&>(*e).shown)
                return id;
        return uint64_t(0);
    }();
    ASSERT_NE(yenId, 0u);
    std::map<uint64_t, std::u16string> rates;
    for (const kelbo::TCurrency& c : page->Currencies())
        rates[c.Id()] = page->RateText(c);
    EXPECT_EQ(page->LBCurrencies->Items().Count(), static_cast<int>(page->Currencies().size()));
    const struct {
        const char* name;
        uint64_t id;
        std::u16string rate;
    } rows[] = {{"the default currency shows no rate", usd, u""},
                {"a currency with a rate", eur, Money(2)},
                {"a currency without a rate counts at 1", gbp, Money(1)}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(rates.count(r.id));
        EXPECT_EQ(rates[r.id], r.rate);
    }
    EXPECT_FALSE(rates.count(yenId)) << "a currency that is not shown is left out";

    // An account in the currency without a rate counts at 1; a hidden account only
    // while hidden accounts are shown.
    AddAccount(u"Pounds", gbp, 10);
    vcl::PostMessage(page->Handle(), UM_REFRESH, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_DOUBLE_EQ(page->OverallBalance(), 210);
    GetSettingsStorage().WriteInteger(u"Accounts", u"ShowHiddenAccounts", 1);
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_DOUBLE_EQ(page->OverallBalance(), 510);
    EXPECT_TRUE(PageList().Accounts().count(hiddenAccount));
}

TEST_F(TodayPage, CalendarPeriodAndContent)
{
    struct Case {
        const char* name;
        int year, month, day; // today (month 1..12)
        bool currentMonth;
        ADate barFrom, barTo;
        ADate calendarFrom, calendarTo;
    } cases[] = {
        {"current month, a month on the tool bar", 2024, 3, 15, true, ADate::FromYmd(2024, 1, 1),
         ADate::FromYmd(2024, 1, 29), March(1), March(31)},
        {"current month, a year on the tool bar", 2024, 3, 15, true, ADate::FromYmd(2024, 0, 1),
         ADate::FromYmd(2024, 11, 31), March(1), March(31)},
        {"the tool bar's year", 2024, 3, 15, false, ADate::FromYmd(2024, 0, 1), ADate::FromYmd(2024, 11, 31),
         ADate::FromYmd(2024, 0, 1), ADate::FromYmd(2024, 11, 31)},
        {"the tool bar's month", 2024, 3, 15, false, ADate::FromYmd(2024, 1, 1), ADate::FromYmd(2024, 1, 29),
         ADate::FromYmd(2024, 1, 1), ADate::FromYmd(2024, 1, 29)},
        {"February of a leap year", 2028, 2, 10, true, March(1), March(31), ADate::FromYmd(2028, 1, 1),
         ADate::FromYmd(2028, 1, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (page)
            page->SaveSettings();
        time.Clock().Set(c.year, c.month, c.day, 10);
        GetSettingsStorage().WriteInteger(u"TodayView", u"CalendarCurrentMonth", c.currentMonth ? 1 : 0);
        db().PeriodFrom = c.barFrom;
        db().PeriodTo = c.barTo;
        Start();
        ASSERT_FALSE(calendar->refreshes.empty());
        const TFakeMonthCalendar::RefreshCall& call = calendar->refreshes.back();
        EXPECT_EQ(call.from.value, c.calendarFrom.value);
        EXPECT_EQ(call.to.value, c.calendarTo.value);
        EXPECT_TRUE(call.accounts.empty());
        EXPECT_FALSE(call.statusOn);
        EXPECT_FALSE(call.eventStatusOn);
        EXPECT_EQ(call.currency, usd);
        // The list always shows the tool bar's period.
        EXPECT_EQ(PageList().FromDay().value, c.barFrom.value);
        EXPECT_EQ(PageList().ToDay().value, c.barTo.value);
    }
    // Bound in compact form, transactions without balance or cash flow, 40-pixel cells,
    // grouped by categories.
    EXPECT_EQ(calendar->section, u"TodayView_Calendar");
    EXPECT_TRUE(calendar->compact);
    EXPECT_EQ(calendar->content, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(calendar->cellHeight, 40);
    EXPECT_EQ(calendar->grouping, (std::vector<bool>{true, false, false, false}));

    // Unticking "Current month" makes the calendar follow the tool bar at once.
    const size_t before = calendar->refreshes.size();
    Pick(page->BtCalendar, u"BtCurrentMonth");
    EXPECT_FALSE(page->BtCurrentMonth->Checked());
    ASSERT_GT(calendar->refreshes.size(), before);
    EXPECT_EQ(calendar->refreshes.back().from.value, db().PeriodFrom.value);
    page->SaveSettings();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TodayView", u"CalendarCurrentMonth", -1), 0);
    EXPECT_FALSE(calendar->bound);
    EXPECT_FALSE(events->bound);
}

TEST_F(TodayPage, WhatReachesTheListsOnEachRefresh)
{
    AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Groceries", .category = groceries});
    AddTx({.from = card, .amount = 25, .date = March(9), .description = u"Dinner", .status = kelbo::tsUncleared,
           .category = dining});
    AddTx({.to = checking, .amount = 900, .date = March(1), .description = u"Pay", .category = salary});
    AddTx({.from = hiddenAccount, .amount = 5, .date = March(2), .description = u"Hidden"});
    AddTx({.from = checking, .amount = 8, .date = ADate::FromYmd(2024, 1, 2), .description = u"February"});
    Start();

    // Transactions view: the shown accounts, the tool bar's period, by day, split lines.
    EXPECT_TRUE(PageList().Visible());
    EXPECT_FALSE(events->Visible());
    EXPECT_EQ(PageList().Section(), u"TodayView_Transactions");
    EXPECT_EQ(PageList().CurrencyId(), usd);
    EXPECT_FALSE(PageList().Accounts().count(hiddenAccount));
    EXPECT_TRUE(PageList().Accounts().count(euroAccount));
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Groceries", u"Dinner", u"Pay"}));
    EXPECT_GT(CountRows(rkFixedGroup, skDay), 0);
    EXPECT_EQ(CountRows(rkDirectoryGroup), 0);

    // Grouping and the quick status filter.
    Pick(Bar().BtGroup, u"BtCategories");
    EXPECT_GT(CountRows(rkDirectoryGroup, skCategory), 0);
    Pick(Bar().BtFilters, u"BtUncleared");
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dinner"}));
    Pick(Bar().BtFilters, u"BtFilterNone");

    // Events view: the events list with day groups and the same grouping.
    Pick(Bar().BtEventFilters, u"BtCompleted");
    Pick(Bar().BtView, u"BtEvents");
    EXPECT_FALSE(PageList().Visible());
    EXPECT_TRUE(events->Visible());
    EXPECT_EQ(events->section, u"TodayView_Events");
    EXPECT_EQ(events->flags, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(events->content, (std::vector<bool>{false, true}));
    EXPECT_EQ(events->grouping, (std::vector<bool>{true, false, false, false}));
    ASSERT_FALSE(events->shows.empty());
    const TFakeEventsList::ShowCall show = events->shows.back();
    EXPECT_TRUE(show.statusOn);
    EXPECT_EQ(show.status, 2);
    EXPECT_EQ(show.from.value, March(1).value);
    EXPECT_EQ(show.to.value, March(31).value);
    EXPECT_EQ(calendar->content, (std::vector<bool>{false, true, false, false}));

    // "ViewMode" 2 from the file: neither view is checked, the page shows the events.
    page->SaveSettings();
    GetSettingsStorage().WriteInteger(u"TodayView_Filters", u"ViewMode", 2);
    Start();
    EXPECT_FALSE(Bar().BtTransactions->Checked());
    EXPECT_FALSE(Bar().BtEvents->Checked());
    EXPECT_TRUE(events->Visible());
    EXPECT_EQ(calendar->content, (std::vector<bool>{false, false, false, false}));
}

TEST_F(TodayPage, DaysAddedLaterTakeTheirPlacesAmongTheDaysShown)
{
    // The list is sorted by its Name column; its day rows stay in the order of their
    // days, also when days come in between those of the last fill.
    auto days = [&] {
        std::vector<int> out;
        vt::TVirtualDrawTree& tree = *PageList().TransactionsTreeView;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling)
            if (const VTRow* r = VTGetRow(tree, n); r && r->kind == rkFixedGroup && r->subKind == skDay)
                out.push_back(r->day.Day());
        return out;
    };
    for (int day : {10, 13})
        AddTx({.from = checking, .amount = 1, .date = March(day), .description = u"Before"});
    Start();
    ASSERT_NE(PageList().TransactionsTreeView->Header().SortColumn(), vt::NoColumn);
    EXPECT_EQ(days(), (std::vector<int>{10, 13}));
    // Many at once, as an import adds them: one undo step.
    db().BeginUndoStep(kelbo::ukImport);
    for (int day : {11, 1, 8, 3, 5})
        db().AddTransaction(Make({.from = checking, .amount = 2, .date = March(day), .description = u"Imported"}));
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(days(), (std::vector<int>{1, 3, 5, 8, 10, 11, 13}));
    // Sorted by date the days follow the direction.
    vt::TVTHeader& header = PageList().TransactionsTreeView->Header();
    for (int i = 0; i < header.Columns().Count(); ++i)
        if (header.Columns().Items(i)->Tag() == TransactionColumn::Date)
            header.SetSortColumn(i);
    header.SetSortDirection(vt::TSortDirection::sdDescending);
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(days(), (std::vector<int>{13, 11, 10, 8, 5, 3, 1}));
}

TEST_F(TodayPage, EditCommandsInBothViews)
{
    AddTx({.from = card, .amount = 25, .date = March(9), .description = u"Dinner", .status = kelbo::tsUncleared});
    AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Groceries"});
    Start();

    // Transactions view: command 7 shows the list's filter bar, which suspends the
    // quick status filter; again hides it.
    Pick(Bar().BtFilters, u"BtUncleared");
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dinner"}));
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(PageList().FilterPanel->Visible());
    EXPECT_TRUE(Bar().BtFilters->Down());
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dinner", u"Groceries"}));
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(PageList().FilterPanel->Visible());
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dinner"}));

    // Events view: the events list's filter bar, and its status filter stops applying.
    Pick(Bar().BtView, u"BtEvents");
    Pick(Bar().BtEventFilters, u"BtFailed");
    ASSERT_TRUE(events->shows.back().statusOn);
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(events->filterPanel);
    EXPECT_TRUE(Bar().BtEventFilters->Down());
    EXPECT_FALSE(events->shows.back().statusOn);
    EXPECT_FALSE(PageList().FilterPanel->Visible()) << "the hidden list keeps its bar";
    // Commands 1..4 reach the events list; 5 and 6 move the period.
    page->HandleAction(vcEdit);
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(events->commands, (std::vector<int>{vcSearch, vcEdit, vcNextPeriod}));
    EXPECT_EQ(db().PeriodFrom.value, ADate::FromYmd(2024, 3, 1).value);
    EXPECT_EQ(events->shows.back().from.value, ADate::FromYmd(2024, 3, 1).value);

    // Actions shows both lists' panels; Customize columns reaches the current list.
    Bar().BtActions->Click();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(events->actionsPanel);
    EXPECT_TRUE(PageList().ButtonsPanel->Visible());
    Pick(Bar().BtView, u"BtCustomizeColumns");
    EXPECT_EQ(events->columnChoosers, 1);
}

TEST_F(TodayPage, CalendarPanelAndSplitter)
{
    GetSettingsStorage().WriteInteger(u"TodayView", u"CalendarPanelVisible", 0);
    Start();
    EXPECT_FALSE(page->CalendarPanelVisible());
    EXPECT_FALSE(page->BtCalendar->Down());
    EXPECT_FALSE(page->LeftPanel->Visible());
    EXPECT_EQ(page->TransactionsPanel->Left(), 8);
    EXPECT_EQ(page->Panel2->Width(), 16);

    page->BtCalendar->Click();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->BtCalendar->Down());
    EXPECT_TRUE(page->LeftPanel->Visible());
    EXPECT_EQ(page->LeftPanel->Width(), 300);
    EXPECT_EQ(page->TransactionsPanel->Left(), 8 + 300 + 8);
    EXPECT_EQ(page->Panel2->Width(), 300 + 8 - page->BtCalendar->Width() - 8);
    EXPECT_EQ(page->TodayFiltersFrame1->Left(), page->TransactionsPanel->Left());

    // Dragging beyond 400 stops at 400, which is stored at once.
    page->LeftSplitter->DragBy(250);
    EXPECT_EQ(page->LeftPanel->Width(), 400);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TodayView", u"LeftPanelWidth", -1), 400);
    page->LeftSplitter->DragBy(-120);
    EXPECT_EQ(page->LeftPanel->Width(), 280);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TodayView", u"LeftPanelWidth", -1), 280);
    EXPECT_EQ(page->TodayFiltersFrame1->Left(), page->TransactionsPanel->Left());

    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TodayView", u"CalendarPanelVisible", -1), 0)
        << "stored only when the page saves its settings";
    page->SaveSettings();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TodayView", u"CalendarPanelVisible", -1), 1);
    EXPECT_FALSE(page->Bound());
    EXPECT_FALSE(PageList().Bound());
    EXPECT_FALSE(Bar().Bound());
    // Unbound, the protocol does nothing; bound again it reads the stored width.
    const size_t refreshes = calendar->refreshes.size();
    page->Activate();
    page->Refresh();
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(calendar->refreshes.size(), refreshes);
    EXPECT_EQ(db().PeriodFrom.value, March(1).value);
    Start();
    EXPECT_EQ(page->LeftPanel->Width(), 280);
}

TEST_F(TodayPage, PrintoutStartsWithItsTitleLine)
{
    AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Groceries"});
    Start();
    vcl::TPrinter* printer = vcl::Printer();
    std::vector<vcl::TCanvasOp> ops;
    printer->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) {
        if (op.kind == vcl::TCanvasOp::Kind::Text)
            ops.push_back(op);
    });
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    printer->Canvas().SetRecorder(nullptr);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front().text, u"Kelbo Personal Finance report");
    EXPECT_EQ(printer->Title(), u"Kelbo Personal Finance report");
    bool listed = false;
    for (const vcl::TCanvasOp& op : ops)
        listed = listed || op.text == u"Groceries";
    EXPECT_TRUE(listed);

    // In the events view the events list prints below the title.
    Pick(Bar().BtView, u"BtEvents");
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    EXPECT_GT(events->printedAt, 0);
    vcl::hooks::AnswerPrintDialog(false);
    page->Print();
}

TEST_F(TodayPage, WithoutMakersTheCalendarAndEventsStayEmpty)
{
    calendarpanels::SetCalendarPanelMakers({});
    AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Groceries"});
    Start();
    EXPECT_EQ(page->CalendarFrame1, nullptr);
    EXPECT_EQ(page->EventsFrame1, nullptr);
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Groceries"}));
    Pick(Bar().BtView, u"BtEvents");
    EXPECT_FALSE(PageList().Visible());
    page->HandleAction(vcEdit);
    page->HandleAction(vcSearch);
    vcl::PostMessage(page->Handle(), UM_CUSTOMIZE_COLUMNS, 0, 0);
    vcl::hooks::DrainMessages();
    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    page->SaveSettings();
}

// ---- in the main window, on the demo database ---------------------------------------

class TodayInMainWindow : public shell_test::ShellTest {
protected:
    void TearDown() override
    {
        ShellTest::TearDown();
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
    }
};

TEST_F(TodayInMainWindow, TheTodayButtonShowsTheDemoSummary)
{
    const auto demo = PlaceDemoDatabase();
    {
        // The demo is dated relative to the day it was made.
        TDataBase made;
        ASSERT_EQ(made.Open(demo.u16string()), drDone);
        const rtl::CivilDate day = rtl::CivilFromDays(static_cast<int64_t>(made.header.headerStamp / 10000 / 86400));
        time.Clock().Set(day.year, day.month, day.day, 12);
    }
    parts = ProgramParts();
    // The program's parts: reconciliation and the transactions window's three openings.
    EXPECT_TRUE(parts.reconciliation);
    EXPECT_TRUE(TransactionsWindow().withFilter && TransactionsWindow().withList &&
                TransactionsWindow().withReportList);
    parts.arguments = {u"--demo"};
    Create();
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    form->SetBounds(0, 0, 1280, 760);
    Start();
    ASSERT_TRUE(GetDatabase().IsOpen());
    form->BtToday->Click();
    vcl::hooks::DrainMessages();
    auto* page = dynamic_cast<TTodayViewFrame*>(form->Page(pgToday));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->OverallBalance(), 0);
    EXPECT_GT(page->Currencies().size(), 1u);
    EXPECT_GT(page->TransactionsFrame1->TransactionsTreeView->TotalCount(), 3u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-today.png")));

    // The Reports page's drill-down opens the transactions window in report mode.
    form->BtReports->Click();
    vcl::hooks::DrainMessages();
    auto* reports = dynamic_cast<TFrameReportsView*>(form->Page(pgReports));
    ASSERT_NE(reports, nullptr);
    size_t shown = 0;
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        auto& window = dynamic_cast<TFormTransactions&>(f);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(window.Mode(), twmReport);
        shown = window.Transactions().size();
        ASSERT_TRUE(vcl::hooks::RenderToPng(window, PicturePath("report-transactions-window.png")));
        window.SetModalResult(vcl::mrCancel);
    });
    reports->ShowReportTransactions();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(shown, reports->ReportRows.size());
}

TEST_F(TodayInMainWindow, AtTheSmallestSizeTheToolBarOffersWhatItLeavesOut)
{
    PlaceDemoDatabaseOnItsDay();
    parts = ProgramParts();
    parts.arguments = {u"--demo"};
    Create();
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    form->SetBounds(0, 0, 836, 500);
    Start();
    form->BtToday->Click();
    vcl::hooks::DrainMessages();
    auto* page = dynamic_cast<TTodayViewFrame*>(form->Page(pgToday));
    ASSERT_NE(page, nullptr);
    TTodayFiltersFrame& bar = *page->TodayFiltersFrame1;
    vcl::TToolBar& actions = *bar.ActionsToolBar;
    // The Filters and Actions buttons are shown whole, or offered by a chevron that
    // has its room inside the tool bar.
    const auto left = actions.OverflowButtons();
    for (vcl::TToolButton* b : {bar.BtFilters, bar.BtActions}) {
        const bool offered = std::find(left.begin(), left.end(), b) != left.end();
        EXPECT_TRUE(offered || (b->Left() >= 0 && b->BoundsRect().Right <= actions.ClientWidth()))
            << rtl::ToUtf8(b->Name());
    }
    if (!left.empty()) {
        EXPECT_GE(actions.Width(), 16) << "room for the chevron";
    }
    EXPECT_LE(bar.FiltersPanel->BoundsRect().Right, bar.ClientWidth());
    EXPECT_LE(bar.DateFrame1->BoundsRect().Right, bar.FiltersPanel->Left()) << "the period is shown whole";
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-today-836x500.png")));
    // Large: nothing is left out and the period has its full width.
    form->SetBounds(0, 0, 1920, 1080);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(actions.OverflowButtons().empty());
    EXPECT_EQ(bar.DateFrame1->Width(), 300);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-today-1920x1080.png")));
}

} // namespace
