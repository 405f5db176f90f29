// The Loans page: the page protocol, the rebuild of the loan tree under every choice
// of the tool bar and the filter bar, rows that survive a rebuild, the fixed rows and
// the Total row, the cells of a loan, printing, and delete with its undo.
#include "tests/loans/LoansFixture.h"

#include "listview/ColumnsForm.h"
#include "listview/VTHeader.h"
#include "platform/vcl/Printers.h"

#include <algorithm>

namespace {

using namespace loans_test;
using vcl::hooks::DrainMessages;

// Page tests over the fixture; most of them start from AddThreeLoans.
class LoansPage : public LoansTest {
protected:
    uint64_t car = 0, toBob = 0, laptop = 0;

    // Three loans: a car loan taken (a quarter repaid), a loan to Bob given and repaid,
    // a laptop loan given and running.
    void AddThreeLoans()
    {
        // Car: taken, 1000, from Checking under Cars; To Bob: given 500 from Wallet under Family
        // loans; Laptop: given 300, no account and no category.
        car = AddLoan({.name = u"Car", .borrow = 1, .total = 1000, .account = checking, .category = cars});
        toBob = AddLoan({.name = u"To Bob", .amount = 500, .total = 500, .account = wallet, .category = family});
        laptop = AddLoan({.name = u"Laptop", .amount = 300, .total = 300});
        // Car is a quarter repaid (250 of 1000) and still running; To Bob is fully repaid (500 of
        // 500), so it counts as completed; Laptop has no repayment.
        Repay(car, 250, checking);
        Repay(toBob, 500, wallet);
        // From here on, only page actions make undo steps.
        db->ClearUndoHistory();
    }
    // The tool bar's choices as the user makes them.
    void Choose(bool fixedRows, bool byCategory, int state, bool total = true)
    {
        TFrameLoansFilters& bar = Bar();
        // The check items are set first, so the clicks below rebuild with them in place; state 0
        // is all, 1 in progress, 2 completed.
        bar.BtLoansCredits->SetChecked(fixedRows);
        bar.BtTotal->SetChecked(total);
        (byCategory ? bar.BtCategories : bar.BtFlat)->Click();
        (state == 0 ? bar.BtFilterNone : state == 1 ? bar.BtInProgress : bar.BtCompleted)->Click();
        DrainMessages();
    }
    std::vector<std::u16string> PrintedTexts(bool selection)
    {
        std::vector<std::u16string> texts;
        // Records every text the printer canvas draws, in drawing order.
        vcl::Printer()->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) {
            if (op.kind == vcl::TCanvasOp::Kind::Text)
                texts.push_back(op.text);
        });
        // OK on the print dialog; the flag asks for the selection, i.e. the focused loan, instead
        // of the whole tree.
        vcl::hooks::AnswerPrintDialog(true, selection);
        page->Print();
        // Cleared so later drawing is not recorded into the local vector after it is gone.
        vcl::Printer()->Canvas().SetRecorder(nullptr);
        return texts;
    }
    static bool Has(const std::vector<std::u16string>& texts, const std::u16string& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(LoansPage, NothingHappensBeforeInitAndInitEndsLocalised)
{
    // Every call before Init is ignored: the tree stays empty and nothing is bound.
    AddThreeLoans();
    page->Localize();
    page->Activate();
    page->RefreshTree();
    page->HandleAction(vcAdd);
    page->SaveSettings();
    page->Print();
    DrainMessages();
    EXPECT_EQ(Tree().TotalCount(), 0u);
    EXPECT_FALSE(page->Initialized());
    // Init binds the bars and sets the localised captions; the filter bar starts closed.
    page->Init();
    EXPECT_TRUE(page->Initialized());
    EXPECT_EQ(page->BtAdd->Caption(), u"Add");
    EXPECT_EQ(page->LbRepayments->Caption(), u"Repayments");
    EXPECT_TRUE(page->FrameLoansFilters1->Bound());
    EXPECT_FALSE(page->FilterPanel->Visible());
    // SaveSettings unbinds everything and stores the repayments panel's height.
    page->BottomPanel->SetHeight(230);
    page->SaveSettings();
    EXPECT_FALSE(page->Initialized());
    EXPECT_FALSE(page->FrameLoansFilters1->Bound());
    EXPECT_FALSE(page->FTransactionsFrame->Bound());
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"LoansView", u"BottomPanelHeight", 0), 230);
}

TEST_F(LoansPage, RefreshMatrix)
{
    AddThreeLoans();
    Start();
    struct Case {
        bool fixedRows, byCategory;
        const char16_t* search; // null: the filter bar is closed
        int state;              // 0 all, 1 in progress, 2 completed
        const char* outline;
    };
    // Groups come before ungrouped loans (Family loans, Vehicles, then Laptop), and an empty fixed
    // row stays. With the bar open, an empty search lists all three loans whatever the state, and
    // "1,000" matches Car alone, the one loan whose figures reach 1000.
    const Case cases[] = {
        {true, true, nullptr, 0,
         "Debtors\n  Family loans\n    To Bob\n  Laptop\nCredits taken\n  Vehicles\n    Cars\n      Car\nTotal\n"},
        {true, false, nullptr, 0, "Debtors\n  Laptop\n  To Bob\nCredits taken\n  Car\nTotal\n"},
        {false, false, nullptr, 0, "Car\nLaptop\nTo Bob\nTotal\n"},
        {false, true, nullptr, 0, "Family loans\n  To Bob\nVehicles\n  Cars\n    Car\nLaptop\nTotal\n"},
        {true, false, nullptr, 1, "Debtors\n  Laptop\nCredits taken\n  Car\nTotal\n"},
        {true, true, nullptr, 2, "Debtors\n  Family loans\n    To Bob\nCredits taken\nTotal\n"},
        {false, false, nullptr, 2, "To Bob\nTotal\n"},
        // The filter bar open: its search decides, the tool bar's state does not.
        {true, true, u"lap", 2, "Debtors\n  Laptop\nCredits taken\nTotal\n"},
        {false, true, u"CAR", 0, "Vehicles\n  Cars\n    Car\nTotal\n"},
        {false, false, u"", 1, "Car\nLaptop\nTo Bob\nTotal\n"},
        {false, false, u"1,000", 0, "Car\nTotal\n"},
        {true, false, nullptr, 0, "Debtors\n  Laptop\n  To Bob\nCredits taken\n  Car\nTotal\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline);
        // vcSearch toggles the filter bar, so it is sent only when the bar must change state.
        if (c.search) {
            page->FrameFilters1->EdSearch->SetText(c.search);
            if (!page->FilterPanel->Visible()) {
                page->HandleAction(vcSearch);
                DrainMessages();
            }
        } else if (page->FilterPanel->Visible()) {
            page->HandleAction(vcSearch);
            DrainMessages();
        }
        Choose(c.fixedRows, c.byCategory, c.state);
        EXPECT_EQ(Outline(), c.outline);
        // The page keeps the search in upper case; a closed bar means no search.
        EXPECT_EQ(page->SearchText(), c.search ? rtl::ToUpper(c.search) : u"");
    }
    // Without the Total item there is no Total row.
    Choose(false, false, 0, false);
    EXPECT_EQ(Outline(), "Car\nLaptop\nTo Bob\n");
    EXPECT_EQ(page->TotalNode(), nullptr);
}

TEST_F(LoansPage, SelectionAndExpansionSurviveARefresh)
{
    AddThreeLoans();
    Start();
    // The node pointers are kept to show that the rebuild reuses the same nodes.
    vt::PVirtualNode laptopNode = LoanNode(laptop);
    vt::PVirtualNode vehiclesNode = Find(u"Vehicles");
    ASSERT_NE(vehiclesNode, nullptr);
    // A group row is created expanded; folding it and Debtors below then tests what a rebuild
    // keeps.
    EXPECT_TRUE(Tree().Expanded(vehiclesNode)) << "a new group row opens expanded";
    Select({laptopNode});
    Tree().SetExpanded(vehiclesNode, false);
    Tree().SetExpanded(page->DebtorsNode(), false);
    Refresh();
    EXPECT_EQ(LoanNode(laptop), laptopNode);
    EXPECT_TRUE(Tree().Selected(laptopNode));
    EXPECT_EQ(Tree().FocusedNode(), laptopNode);
    EXPECT_FALSE(Tree().Expanded(Find(u"Vehicles"))) << "the user's folding stays";
    EXPECT_TRUE(Tree().Expanded(page->DebtorsNode())) << "the fixed rows open again at every rebuild";
    EXPECT_EQ(Find(u"Vehicles"), vehiclesNode);
}

TEST_F(LoansPage, FixedRowsKeepTheirPlaceInBothDirectionsAndTheTotalAddsUp)
{
    AddThreeLoans();
    Start();
    Choose(true, false, 0);
    const std::string ascending = "Debtors\n  Laptop\n  To Bob\nCredits taken\n  Car\nTotal\n";
    EXPECT_EQ(Outline(), ascending);
    // A click on the sort column flips the direction and stores it.
    VTSortByHeaderClick(Tree(), 0, ColumnSection());
    EXPECT_EQ(Tree().Header().SortDirection(), vt::TSortDirection::sdDescending);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(ColumnSection(), u"SortOrder", -1), 0);
    EXPECT_EQ(Outline(), "Debtors\n  To Bob\n  Laptop\nCredits taken\n  Car\nTotal\n");
    Refresh();
    EXPECT_EQ(Outline(), "Debtors\n  To Bob\n  Laptop\nCredits taken\n  Car\nTotal\n");

    // The fixed rows sum their loans; the Total row gives the balance of both.
    const VTRow& debtors = *RowOf(page->DebtorsNode());
    const VTRow& creditors = *RowOf(page->CreditorsNode());
    const VTRow& total = *RowOf(page->TotalNode());
    EXPECT_DOUBLE_EQ(debtors.absAmount, 800);
    EXPECT_DOUBLE_EQ(debtors.amount, 500);
    EXPECT_DOUBLE_EQ(debtors.remainder, 300);
    EXPECT_DOUBLE_EQ(creditors.absAmount, -1000);
    EXPECT_DOUBLE_EQ(creditors.remainder, -750);
    // Total row: repayment 800 - 1000 = -200, paid 500 - 250 = 250, remainder 300 - 750 = -450.
    EXPECT_EQ(Text(page->TotalNode(), C::Repayment), Money(-200, eur));
    EXPECT_EQ(Text(page->TotalNode(), C::Paid), Money(250, eur));
    EXPECT_EQ(Text(page->TotalNode(), C::Remainder), Money(-450, eur));
    EXPECT_DOUBLE_EQ(total.remainder, -450);
    EXPECT_EQ(Text(page->DebtorsNode(), C::Remainder), Money(300, eur));
    EXPECT_EQ(Text(page->CreditorsNode(), C::Remainder), Money(-750, eur));
    EXPECT_EQ(RowOf(page->DebtorsNode())->styleCode, 4);
    EXPECT_EQ(RowOf(page->CreditorsNode())->styleCode, 3);
    EXPECT_EQ(RowOf(page->TotalNode())->styleCode, 6);
    // A fixed row without loans stays, empty.
    db->BeginUndoStep(kelbo::ukDelete);
    db->RemoveEntry(kelbo::kPartDirectories, car);
    Refresh();
    EXPECT_EQ(Outline(), "Debtors\n  To Bob\n  Laptop\nCredits taken\nTotal\n");
    EXPECT_DOUBLE_EQ(RowOf(page->CreditorsNode())->remainder, 0);
    EXPECT_EQ(Text(page->TotalNode(), C::Remainder), Money(300, eur));
}

TEST_F(LoansPage, CellsOfAGivenAndATakenLoan)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    // Given: 900 lent against 1000 to repay, with every classification set, one tag and a comment.
    const uint64_t given = AddLoan({.name = u"Given", .amount = 900, .total = 1000, .account = wallet,
                                    .category = family, .member = bob, .payee = bank, .project = house,
                                    .tags = {tagA}, .comment = u"For Bob"});
    const uint64_t taken = AddLoan({.name = u"Taken", .borrow = 1, .amount = 900, .total = 1000,
                                    .account = checking, .tags = {tagA, tagB}});
    Repay(given, 250, wallet);
    Repay(taken, 250, checking);
    // The taken loan is made hidden and read-only and given to Anna, which the Owner and Access
    // cells must show.
    kelbo::TLoan owned = StoredLoan(taken);
    owned.SetAccess(1, 1, anna);
    db->BeginUndoStep(kelbo::ukEdit);
    ASSERT_TRUE(db->UpdateLoan(owned));
    // All columns shown, so the Comment, Tags, Owner and Access cells exist.
    ShowAllColumns();
    Start();
    vt::PVirtualNode g = LoanNode(given), t = LoanNode(taken);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(t, nullptr);

    struct Case {
        vt::PVirtualNode node;
        double repayment, paid, remainder;
    };
    // Both loans have 250 paid of 1000, so progress is 250 / 1000 = 0.25; the taken loan's figures
    // come out negative.
    for (const Case& c : {Case{g, 1000, 250, 750}, Case{t, -1000, -250, -750}}) {
        EXPECT_EQ(Text(c.node, C::Repayment), Money(c.repayment, eur));
        EXPECT_EQ(Text(c.node, C::Paid), Money(c.paid, eur));
        EXPECT_EQ(Text(c.node, C::Remainder), Money(c.remainder, eur));
        EXPECT_DOUBLE_EQ(Cell(c.node, C::Repayment)->value, c.repayment);
        EXPECT_EQ(Cell(c.node, C::Repayment)->negative, c.repayment < 0) << "taken: painted red";
        EXPECT_EQ(Cell(c.node, C::Remainder)->negative, c.remainder < 0);
        EXPECT_EQ(Cell(c.node, C::Progress)->kind, ckProgress);
        EXPECT_DOUBLE_EQ(Cell(c.node, C::Progress)->value, 0.25);
        EXPECT_EQ(Cell(c.node, C::Progress)->negative, c.node == t) << "the taken flag";
        EXPECT_EQ(Text(c.node, C::DueDate), u"10.01.2025");
        EXPECT_EQ(Cell(c.node, C::DueDate)->intValue, ADate::FromYmd(2025, 0, 10).value);
        EXPECT_EQ(Text(c.node, C::Date), u"10.01.2024");
        EXPECT_EQ(Text(c.node, C::Amount), Money(900, eur));
        // Rate 0 gives no interest text.
        EXPECT_EQ(Text(c.node, C::Interest), u"");
    }
    EXPECT_EQ(Text(g, C::Name), u"Given");
    EXPECT_EQ(Text(g, C::Comment), u"For Bob");
    EXPECT_EQ(Text(g, C::Category), u"Family loans");
    EXPECT_EQ(Text(g, C::FamilyMember), u"Bob");
    EXPECT_EQ(Text(g, C::Payee), u"Bank");
    EXPECT_EQ(Text(g, C::Project), u"House");
    // One tag gives its name and a chip; two give the chips alone.
    EXPECT_EQ(Text(g, C::Tags), u"Alpha") << "one tag: its name and chip";
    EXPECT_EQ(Cell(g, C::Tags)->chips.size(), 1u);
    EXPECT_EQ(Text(t, C::Tags), u"") << "two tags: the chips alone";
    EXPECT_EQ(Cell(t, C::Tags)->chips.size(), 2u);
    EXPECT_EQ(Text(g, C::Owner), u"Administrator");
    EXPECT_EQ(Text(t, C::Owner), u"Anna");
    EXPECT_TRUE(Cell(g, C::Access)->imageIndexes.empty());
    // Both flags shown, Hidden before ReadOnly; a loan with neither flag shows no icons.
    EXPECT_EQ(Cell(t, C::Access)->imageIndexes, (std::vector<int32_t>{LoanIcon::Hidden, LoanIcon::ReadOnly}));

    // Without the fixed rows the loan rows carry their lent or taken picture.
    Choose(false, false, 0);
    EXPECT_EQ(Cell(LoanNode(given), C::Name)->imageIndexes, std::vector<int32_t>{LoanIcon::Lent});
    EXPECT_EQ(Cell(LoanNode(taken), C::Name)->imageIndexes, std::vector<int32_t>{LoanIcon::Borrowed});
    EXPECT_EQ(Text(LoanNode(given), C::Name), u"Given");
}

TEST_F(LoansPage, ALoanInAnotherCurrency)
{
    // 1000 USD given from the dollar account, 250 repaid; also 100 EUR given from Wallet.
    const uint64_t inDollars = AddLoan({.name = u"Dollars", .total = 1000, .account = dollars, .currency = usd});
    AddLoan({.name = u"Euros", .total = 100, .account = wallet});
    Repay(inDollars, 250, dollars);
    Start();
    Choose(true, false, 0);
    vt::PVirtualNode n = LoanNode(inDollars);
    // The loan's own cells stay in dollars.
    EXPECT_EQ(Text(n, C::Repayment), Money(1000, usd));
    EXPECT_EQ(Text(n, C::Paid), Money(250, usd));
    EXPECT_EQ(Text(n, C::Remainder), Money(750, usd));
    // Its row's sums, the fixed row and the Total row: in the default currency.
    EXPECT_DOUBLE_EQ(RowOf(n)->remainder, 375);
    EXPECT_EQ(Text(page->DebtorsNode(), C::Remainder), Money(475, eur));
    EXPECT_EQ(Text(page->DebtorsNode(), C::Repayment), Money(600, eur));
    EXPECT_EQ(Text(page->TotalNode(), C::Paid), Money(125, eur));
    EXPECT_EQ(page->ViewCurrency(), eur);
}

TEST_F(LoansPage, InterestTexts)
{
    struct Case {
        double rate;
        uint8_t once;
        int32_t period;
        const char16_t* text;
        const char16_t* withComma;
    };
    // Zero or negative rate: no text; once: rate and Once; annual: rate, Annual and the period in
    // months.
    const Case cases[] = {
        {0, 1, 12, u"", u""},
        {0, 0, 12, u"", u""},
        {-3, 0, 12, u"", u""},
        {7.5, 1, 24, u"7.5% Once", u"7,5% Once"},
        {7.5, 0, 24, u"7.5% Annual, 24 Months", u"7,5% Annual, 24 Months"},
        {5, 0, 12, u"5% Annual, 12 Months", u"5% Annual, 12 Months"},
    };
    std::vector<uint64_t> ids;
    for (const Case& c : cases)
        ids.push_back(AddLoan({.name = u"L" + rtl::IntToText(static_cast<int64_t>(ids.size())), .rate = c.rate,
                               .period = c.period, .once = c.once}));
    ShowAllColumns();
    Start();
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Text(LoanNode(ids[i]), C::Interest), cases[i].text);
        // The cell keeps the raw rate even where the text is empty.
        EXPECT_DOUBLE_EQ(Cell(LoanNode(ids[i]), C::Interest)->value, cases[i].rate) << "the value still sorts";
    }
    // A comma becomes the decimal separator; Refresh rebuilds the texts, so 7.5 turns into 7,5.
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u',', u'.');
    Refresh();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Text(LoanNode(ids[i]), C::Interest), cases[i].withComma);
}

TEST_F(LoansPage, PrintsAllOrTheFocusedLoanWithItsRepayments)
{
    AddThreeLoans();
    Start();
    // Focusing Car fills the repayments list the selection print uses.
    Select({LoanNode(car)});
    // The opening transaction and the repayment.
    ASSERT_EQ(Repayments().size(), 2u);

    // The whole tree: headers, every loan, the fixed rows and Total, and no transactions section.
    const std::vector<std::u16string> all = PrintedTexts(false);
    EXPECT_EQ(vcl::Printer()->Title(), u"Kelbo Personal Finance report");
    for (const char16_t* text : {u"Name", u"Remainder", u"Car", u"Laptop", u"To Bob", u"Debtors", u"Total"})
        EXPECT_TRUE(Has(all, text)) << rtl::ToUtf8(text);
    EXPECT_FALSE(Has(all, u"Transactions"));

    // Selection: only the focused loan and its transactions.
    const std::vector<std::u16string> one = PrintedTexts(true);
    for (const char16_t* text : {u"Loan", u"Car", u"Transactions", u"Repayment"})
        EXPECT_TRUE(Has(one, text)) << rtl::ToUtf8(text);
    EXPECT_FALSE(Has(one, u"Laptop"));
    EXPECT_FALSE(Has(one, u"Debtors"));

    // A group row focused: the dialog offers no selection.
    Select({page->DebtorsNode()});
    EXPECT_NE(ExpectHookFailure([&] { PrintedTexts(true); }), "");
    // Cleared here as well, since PrintedTexts may stop before its own reset.
    vcl::Printer()->Canvas().SetRecorder(nullptr);
    // Cancelled: nothing is printed.
    vcl::hooks::AnswerPrintDialog(false);
    page->Print();
}

TEST_F(LoansPage, DeletesTheSelectedLoansInOneStep)
{
    AddThreeLoans();
    Start();
    const auto before = Snapshot();
    const size_t transactions = db->PartitionEntries(kelbo::kPartTransactions).size();
    // The Debtors group row sits among the loans so the test can check that it is skipped.
    Select({page->DebtorsNode(), LoanNode(car), LoanNode(laptop)});
    // Called directly so the buttons follow the three-row selection: Delete on, Edit off for more
    // than one row.
    page->UpdateCommandButtons();
    EXPECT_TRUE(page->BtDelete->Enabled());
    EXPECT_FALSE(page->BtEdit->Enabled());
    page->BtDeleteClick();
    EXPECT_FALSE(LoanExists(car));
    EXPECT_FALSE(LoanExists(laptop));
    EXPECT_TRUE(LoanExists(toBob));
    // Deleting loans leaves their opening and repayment transactions in place.
    EXPECT_EQ(db->PartitionEntries(kelbo::kPartTransactions).size(), transactions) << "their transactions stay";
    EXPECT_EQ(Outline(), "Debtors\n  Family loans\n    To Bob\nCredits taken\nTotal\n");
    // Both loans go in a single ukDelete step, and undoing it restores the store byte for byte and
    // leaves nothing to undo.
    EXPECT_EQ(db->CanUndo(), kelbo::ukDelete);
    db->Undo();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
    // Only group rows: no step, a rebuild all the same.
    Refresh();
    Select({page->DebtorsNode()});
    page->BtDeleteClick();
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
}

TEST_F(LoansPage, DeleteSkipsALoanInAReadOnlyClassification)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    const uint64_t ben = testing_support::AddUserEntry(*db, u"Ben");
    // Read-only and owned by Anna.
    const uint64_t locked = Category(u"Anna's", kelbo::dkLoanCategories, anna, 1);
    const uint64_t inLocked = AddLoan({.name = u"Locked", .category = locked});
    const uint64_t free = AddLoan({.name = u"Free", .category = family});
    // With Ben logged in, the loan in Anna's read-only category is skipped while the other is
    // deleted.
    ASSERT_TRUE(db->Login(ben));
    db->ClearUndoHistory();
    Start();
    Select({LoanNode(inLocked), LoanNode(free)});
    page->BtDeleteClick();
    EXPECT_TRUE(LoanExists(inLocked));
    EXPECT_FALSE(LoanExists(free));
    ASSERT_NE(LoanNode(inLocked), nullptr);
    // Only the locked one selected: nothing changes, no step.
    db->ClearUndoHistory();
    Select({LoanNode(inLocked)});
    page->BtDeleteClick();
    EXPECT_TRUE(LoanExists(inLocked));
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
}

TEST_F(LoansPage, TheSplitterLeavesTheTreeItsRoom)
{
    Start();
    // A proposed size of the page's height less 200 is refused; 150 is accepted.
    int size = page->Height() - 200;
    bool accept = true;
    page->TopSplitterCanResize(size, accept);
    EXPECT_FALSE(accept);
    size = 150;
    accept = true;
    page->TopSplitterCanResize(size, accept);
    EXPECT_TRUE(accept);
    // A window too low for the tree shrinks the repayments list.
    owner->SetBounds(0, 0, 1200, 500);
    DrainMessages();
    EXPECT_LE(page->BottomPanel->Height(), page->ClientHeight() - TFrameLoansView::kMinTreeHeight);
}

TEST_F(LoansPage, TheColumnChooserAndADraggedColumnRebuildTheTree)
{
    AddThreeLoans();
    Start();
    vt::TVirtualDrawTree& tree = Tree();
    // Column ids (tags) of the visible columns, in display order.
    auto shownIds = [&] {
        std::vector<int32_t> ids;
        for (int i : tree.Header().Columns().VisibleColumnsInOrder())
            ids.push_back(static_cast<int32_t>(tree.Header().Columns()[i]->Tag()));
        return ids;
    };
    // The columns a new database shows.
    EXPECT_EQ(shownIds(), (std::vector<int32_t>{C::Name, C::Repayment, C::Paid, C::Remainder, C::Progress, C::DueDate,
                                                C::Date, C::Amount}));
    // The tool bar's item asks for the chooser: the Comment column ticked, OK.
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& dialog = dynamic_cast<TFormColumns&>(f);
        EXPECT_EQ(dialog.ColumnsFrame1->ColumnsList->Items().Count(), C::Count);
        EXPECT_EQ(dialog.ColumnsFrame1->ColumnsList->Items().Get(1), u"Comment");
        vcl::hooks::ClickCheck(*dialog.ColumnsFrame1->ColumnsList, 1);
        dialog.BtOk->Click();
    });
    Bar().BtCustomizeColumns->Click();
    DrainMessages();
    EXPECT_EQ(shownIds(), (std::vector<int32_t>{C::Name, C::Comment, C::Repayment, C::Paid, C::Remainder, C::Progress,
                                                C::DueDate, C::Date, C::Amount}));
    // The choice is stored in the per-database section, and the loan rows are rebuilt with a
    // Comment cell.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(ColumnSection(), u"ShowColumns_1", 0), 1);
    EXPECT_NE(Cell(LoanNode(car), C::Comment), nullptr) << "the rows take the new cells";

    // A column dragged to another place: stored, and the tree built anew.
    vt::TVirtualTreeColumn* amount = nullptr;
    // Finds the Amount column by its tag, since its index is not fixed.
    for (int i = 0; i < tree.Header().Columns().Count(); ++i)
        if (tree.Header().Columns()[i]->Tag() == C::Amount)
            amount = tree.Header().Columns()[i];
    ASSERT_NE(amount, nullptr);
    // The column is moved and the drag event fired directly, as the header fires it after a drag.
    amount->SetPosition(1);
    tree.OnHeaderDragged(&tree.Header(), amount->Index(), 8);
    DrainMessages();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(ColumnSection(), u"ColumnsOrder_8", -1), 1);
    EXPECT_EQ(shownIds()[1], C::Amount);
    ASSERT_NE(LoanNode(car), nullptr);
    EXPECT_EQ(Text(LoanNode(car), C::Amount), Money(1000, eur));
    // The rebuild keeps the grouping: fixed rows, categories, and the loans under them.
    EXPECT_EQ(Outline(),
              "Debtors\n  Family loans\n    To Bob\n  Laptop\nCredits taken\n  Vehicles\n    Cars\n      Car\nTotal\n");
}

} // namespace
