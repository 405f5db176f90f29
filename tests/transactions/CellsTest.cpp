// The cells of an entry row, column by column; the running balance, group sums and
// the Total row; and the list search, which reaches the lines of a split through the
// split's description.
#include "tests/transactions/TransactionsFixture.h"

using namespace transactions_test;

namespace {

// Every test in this fixture starts with an edit undo step already open and a EUR to USD rate of
// 1.1. All columns are shown, and only the last group-rows flag is on, so entry rows are compared
// directly.
class Cells : public TransactionsTest {
protected:
    void SetUp() override
    {
        TransactionsTest::SetUp();
        db().BeginUndoStep(kelbo::ukEdit);
        // The rate turns each euro figure into list dollars below: 100 EUR counts as 110 and a 5
        // EUR tax counts as 5.5.
        ASSERT_TRUE(db().SetExRate(eur, usd, 1.1));
        Bind();
        ShowAllColumns(30);
        list->SetGroupRows(false, false, false, false, false, true);
    }
    // Expected texts come from the database's own formatter, so they follow its number format
    // instead of hard-coded strings.
    std::u16string Money(double v, uint64_t currency, bool symbol) { return db().FormatAmount(v, currency, symbol); }
};

TEST_F(Cells, TransferBetweenCurrenciesSeenFromBothSidesAndFromOne)
{
    const uint64_t id = AddTx({.from = checking, .to = euroAccount, .amount = 110, .toAmount = 100, .date = March(4),
                               .description = u"To euros"});
    // This fill is not limited to one account, so both legs of the transfer are inside the list.
    // The later fill narrows it to Checking alone.
    Fill();
    vt::PVirtualNode n = EntryNode(id);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Text(n, C::Amount), db().FormatAccountAmount(110, checking, true) + u" \u2192 " +
                                      db().FormatAccountAmount(100, euroAccount, true));
    EXPECT_NEAR(Value(n, C::Amount), 0.0, 1e-9); // -110 + 1.1 x 100
    EXPECT_DOUBLE_EQ(Value(n, C::Debit), 110);
    // Both legs are valued in the list's currency, so 100 EUR × 1.1 = 110 on the credit side too.
    // The Credit text below still shows the euro amount itself.
    EXPECT_DOUBLE_EQ(Value(n, C::Credit), 110);
    EXPECT_EQ(Text(n, C::Credit), db().FormatAccountAmount(100, euroAccount, true));
    EXPECT_EQ(Text(n, C::Account), u"Checking \u2192 Euro wallet");
    EXPECT_EQ(Text(n, C::WithdrawAccount), u"Checking");
    EXPECT_EQ(Text(n, C::TargetAccount), u"Euro wallet");
    EXPECT_EQ(Text(n, C::Price), u""); // no price or quantity for transfers
    EXPECT_EQ(Text(n, C::Quantity), u"");

    // With only Checking listed, just the withdrawing leg counts. The row becomes a plain -110
    // outflow, with no credit and no tax.
    Fill(March(1), March(31), {checking});
    n = EntryNode(id);
    EXPECT_DOUBLE_EQ(Value(n, C::Amount), -110);
    EXPECT_EQ(Text(n, C::Amount), Money(-110, usd, false));
    // RowOf exposes the row data behind the node, where debit and credit are kept apart from the
    // cell texts.
    EXPECT_DOUBLE_EQ(RowOf(n)->debit, 110);
    EXPECT_DOUBLE_EQ(RowOf(n)->credit, 0);
    EXPECT_EQ(Text(n, C::Credit), u"");
    EXPECT_DOUBLE_EQ(RowOf(n)->tax, 0);
}

TEST_F(Cells, TaxPriceQuantityAndSecondCurrency)
{
    // This is an expense of 50 EUR from the euro account. Its quantity of 2 and tax of 5 feed the
    // Price, Tax and NetAmount cells checked below.
    const uint64_t expense = AddTx({.from = euroAccount, .amount = 50, .date = March(5), .description = u"Books",
                                    .quantity = 2, .tax = 5});
    const uint64_t income = AddTx({.to = checking, .amount = 200, .date = March(6), .description = u"Refund", .tax = 20});
    // Checking pays 30 USD here, recorded as 27 in the second currency EUR.
    const uint64_t abroad = AddTx({.from = checking, .amount = 30, .date = March(7), .description = u"Abroad",
                                   .currency = eur, .currencyAmount = 27});
    Fill();
    vt::PVirtualNode e = EntryNode(expense);
    // The amount is converted into the list's currency: -50 × 1.1 = -55.
    EXPECT_NEAR(Value(e, C::Amount), -55, 1e-9);
    // The price is the amount spread over the quantity: 50 / 2 = 25.
    EXPECT_DOUBLE_EQ(Value(e, C::Price), 25);
    EXPECT_EQ(Text(e, C::Price), Money(25, usd, false));
    EXPECT_EQ(Text(e, C::Quantity), u"2");
    EXPECT_NEAR(Value(e, C::Tax), 5.5, 1e-9);       // in the list's currency
    // Net amount for the expense: -55 + 5.5 = -49.5.
    EXPECT_NEAR(Value(e, C::NetAmount), -49.5, 1e-9); // an expense adds the tax back
    vt::PVirtualNode i = EntryNode(income);
    EXPECT_DOUBLE_EQ(Value(i, C::Tax), 20);
    // Net amount for the income: 200 − 20 = 180.
    EXPECT_DOUBLE_EQ(Value(i, C::NetAmount), 180); // an income takes it off
    vt::PVirtualNode a = EntryNode(abroad);
    EXPECT_DOUBLE_EQ(Value(a, C::Debit), 30);
    // The Debit value stays at the 30 USD of the account, while its text shows what was paid in
    // euros, with the symbol.
    EXPECT_EQ(Text(a, C::Debit), Money(27, eur, true)); // the amount paid in the second currency
}

TEST_F(Cells, MarksChipsOwnerAndDates)
{
    const uint64_t ann = AddUser(u"Ann");
    // Make builds the entry without storing it. That lets the custom check, files, custom texts
    // and access be set first; it is then stored under its own add step.
    kelbo::TTransaction t = Make({.from = checking, .amount = 12, .date = March(8), .description = u"Marked",
                                  .status = kelbo::tsReconciled, .category = groceries, .payee = shop, .member = bob,
                                  .project = trip, .tags = {tagA, tagB, tagC}, .time = 13 * 3600000u,
                                  .comment = u"note"});
    t.customCheck = 1;
    t.files = u"receipt.pdf;";
    t.customText1 = u"first";
    t.customText3 = u"second";
    // The entry is marked both read-only and hidden, and Ann shows as its owner in the Owner cell
    // below.
    t.SetAccess(1, 1, ann);
    db().BeginUndoStep(kelbo::ukAdd);
    const uint64_t marked = db().AddTransaction(t);
    const uint64_t plain = AddTx({.from = checking, .amount = 3, .date = March(9), .description = u"Plain",
                                  .tags = {tagB}});
    Fill();
    vt::PVirtualNode m = EntryNode(marked);
    ASSERT_NE(m, nullptr);
    namespace I = TransactionIcon;
    // A custom check of 1 is drawn as the set favourite icon. The plain entry further down, which
    // has none, gets the clear one.
    EXPECT_EQ(Cell(m, C::Favourite)->imageIndexes, std::vector<int32_t>{I::FavouriteSet});
    EXPECT_EQ(Cell(m, C::Status)->imageIndexes, std::vector<int32_t>{I::Reconciled});
    EXPECT_EQ(Cell(m, C::Files)->imageIndexes, std::vector<int32_t>{I::Files});
    EXPECT_EQ(Cell(m, C::ReadOnly)->imageIndexes, std::vector<int32_t>{I::Access});
    EXPECT_EQ(Cell(m, C::Hidden)->imageIndexes, std::vector<int32_t>{I::Access});
    EXPECT_EQ(Text(m, C::Owner), u"Ann");
    EXPECT_EQ(Text(m, C::Category), u"Groceries");
    EXPECT_EQ(Text(m, C::Payee), u"Corner shop");
    EXPECT_EQ(Text(m, C::FamilyMember), u"Bob");
    EXPECT_EQ(Text(m, C::Project), u"Trip");
    // With three tags the cell draws only chips. A single tag, as on the plain entry, is written
    // out as text ("Beta").
    EXPECT_EQ(Cell(m, C::Tags)->chips.size(), 3u);
    EXPECT_EQ(Text(m, C::Tags), u""); // several tags: chips only
    EXPECT_EQ(Text(m, C::Comment), u"note");
    EXPECT_EQ(Text(m, C::Custom1), u"first");
    EXPECT_EQ(Text(m, C::Custom2), u"second");
    EXPECT_EQ(Text(m, C::Date), u"08.03.2024");
    // The time of 13 × 3,600,000 ms is shown as 13:00.
    EXPECT_EQ(Text(m, C::Time), u"13:00");
    EXPECT_DOUBLE_EQ(Value(m, C::Date), Value(m, C::Time));
    // Date and Time hold one value: the day plus the share of the day, so 13:00 adds 13/24.
    EXPECT_DOUBLE_EQ(Value(m, C::Date), March(8).value + 13.0 / 24);
    // The caption of a reconciled entry.
    EXPECT_EQ(Cell(m, C::Name)->imageIndexes, std::vector<int32_t>{I::EntryUncleared + 2});

    vt::PVirtualNode p = EntryNode(plain);
    EXPECT_EQ(Text(p, C::Tags), u"Beta");
    // The plain entry never had SetAccess called on it, and its Owner cell reads Administrator.
    EXPECT_EQ(Text(p, C::Owner), u"Administrator");
    EXPECT_EQ(Cell(p, C::Favourite)->imageIndexes, std::vector<int32_t>{I::FavouriteClear});
    EXPECT_TRUE(Cell(p, C::Files)->imageIndexes.empty());
}

TEST_F(Cells, LoanColumnsAndProgress)
{
    kelbo::TLoan loan;
    loan.name = u"Car loan";
    const uint64_t loanId = Add(loan);
    kelbo::TTransaction t = Make({.from = checking, .amount = 100, .date = March(3), .description = u"Repayment",
                                  .loan = loanId});
    t.progressRatio = 0.25;
    t.progressRemainder = 900;
    list->SetListOptions(false, true, true, false, true, true);
    // The entry is handed straight to the list with USD as the list currency and is never stored.
    // The progress fields set on the copy therefore reach the cells unchanged.
    list->ShowEntries({t}, usd);
    // An unstored entry has no id to look up, so the row is found by its description.
    vt::PVirtualNode n = Find(u"Repayment");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Text(n, C::Loan), u"Car loan");
    EXPECT_EQ(Cell(n, C::Progress)->kind, ckProgress);
    EXPECT_DOUBLE_EQ(Value(n, C::Progress), 0.25);
    EXPECT_TRUE(Cell(n, C::Progress)->negative); // the list's progress flag
    // The remainder of 900 is formatted in the list currency, without a symbol.
    EXPECT_EQ(Text(n, C::Remainder), Money(900, usd, false));
    EXPECT_EQ(Cell(n, C::Tax), nullptr); // no tax columns on this list
}

// Names of entries another user keeps hidden show in no cell, also on a row the
// user does see: a transfer to a hidden account, a hidden tag beside a visible
// one, a hidden loan, a split in an account of a hidden group.
TEST_F(Cells, NamesHiddenFromTheUserShowNone)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t eve = AddUser(u"Eve");
    // Returns a copy flagged hidden, with Ann as owner. The administrator (user 0) still sees such
    // entries, while Eve does not.
    auto hidden = [ann](auto entry) {
        entry.SetAccess(0, 1, ann);
        return entry;
    };
    kelbo::TAccount secret;
    secret.name = u"Secret";
    secret.currencyId = usd;
    const uint64_t secretId = Add(hidden(secret));
    kelbo::TAccGroup group;
    group.name = u"Private";
    // Only the group is hidden. The Grouped account placed in it carries no flag of its own, yet
    // it disappears for Eve along with its group.
    const uint64_t groupId = Add(hidden(group));
    kelbo::TAccount grouped;
    grouped.name = u"Grouped";
    grouped.currencyId = usd;
    grouped.groupId = groupId;
    const uint64_t groupedId = Add(grouped);
    kelbo::TCategory surprise;
    surprise.name = u"Surprise";
    surprise.parentId = kelbo::dkTags;
    const uint64_t tagId = Add(hidden(surprise));
    kelbo::TLoan loan;
    loan.name = u"Loan from Mum";
    const uint64_t loanId = Add(hidden(loan));
    const uint64_t transfer = AddTx({.from = checking, .to = secretId, .amount = 5, .date = March(3),
                                     .description = u"To the secret"});
    const uint64_t tagged = AddTx({.from = checking, .amount = 6, .date = March(3), .description = u"Tagged",
                                   .tags = {tagA, tagId}, .loan = loanId});
    const uint64_t inbound = AddTx({.from = groupedId, .to = checking, .amount = 7, .date = March(3),
                                    .description = u"From the group"});

    for (uint64_t user : {uint64_t(0), eve}) {
        SCOPED_TRACE(user);
        // The current user is set before each fill, because the cells are built for whoever is
        // current at that moment.
        db().SetCurrentUser(user);
        Fill();
        const bool admin = user == 0;
        vt::PVirtualNode t = EntryNode(transfer);
        ASSERT_NE(t, nullptr) << "a transfer with one visible side stays";
        // For Eve the hidden leg and the arrow are dropped, leaving only the visible side.
        EXPECT_EQ(Text(t, C::Account), admin ? u"Checking \u2192 Secret" : u"Checking");
        EXPECT_EQ(Text(t, C::TargetAccount), admin ? u"Secret" : u"");
        EXPECT_EQ(Cell(t, C::TargetAccount)->chips.empty(), !admin);
        vt::PVirtualNode g = EntryNode(inbound);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(Text(g, C::Account), admin ? u"Grouped \u2192 Checking" : u"Checking");
        EXPECT_EQ(Text(g, C::WithdrawAccount), admin ? u"Grouped" : u"");
        vt::PVirtualNode m = EntryNode(tagged);
        ASSERT_NE(m, nullptr);
        // Eve loses the hidden tag's chip. Her one remaining tag is then written out as text
        // ("Alpha").
        EXPECT_EQ(Cell(m, C::Tags)->chips.size(), admin ? 2u : 1u);
        EXPECT_EQ(Text(m, C::Tags), admin ? u"" : u"Alpha");
        EXPECT_EQ(Text(m, C::Loan), admin ? u"Loan from Mum" : u"");
    }
}

// ---- balances and totals

class Balances : public TransactionsTest {
protected:
    uint64_t salaryId = 0, rentId = 0, pendingId = 0, futureId = 0;
    void SetUp() override
    {
        TransactionsTest::SetUp();
        // All four entries are in Checking: +3000 salary, −1200 rent, −20 uncleared on the 15th,
        // and −80 on the 20th.
        salaryId = AddTx({.to = checking, .amount = 3000, .date = March(1), .description = u"Salary", .category = salary});
        rentId = AddTx({.from = checking, .amount = 1200, .date = March(5), .description = u"Rent", .category = home});
        pendingId = AddTx({.from = checking, .amount = 20, .date = March(15), .description = u"Pending",
                           .status = kelbo::tsUncleared, .category = food});
        futureId = AddTx({.from = checking, .amount = 80, .date = March(20), .description = u"Future",
                          .category = home});
        Bind();
        GetSettingsStorage().WriteInteger(Section(), u"ShowColumns_16", 1);
        GetSettingsStorage().WriteInteger(Section(), u"ShowColumns_23", 1);
    }
    // Reads the running balance of the row for an entry id; it needs the entry to have a row in
    // the current fill.
    double Balance(uint64_t id) { return Value(EntryNode(id), C::Balance); }
};

TEST_F(Balances, RunningBalanceLeavesOutDueUnclearedEntries)
{
    list->SetGroupRows(false, true, false, false, true, true);
    Fill(March(1), March(31), {checking});
    EXPECT_DOUBLE_EQ(Balance(salaryId), 4000); // opening 1000
    // 4000 − 1200 = 2800.
    EXPECT_DOUBLE_EQ(Balance(rentId), 2800);
    EXPECT_EQ(Text(EntryNode(pendingId), C::Balance), u""); // due and uncleared: no balance
    // The pending −20 is skipped, so 2800 − 80 = 2720.
    EXPECT_DOUBLE_EQ(Balance(futureId), 2720);               // future entries count
    EXPECT_EQ(Text(EntryNode(futureId), C::Balance), db().FormatAmount(2720, usd, false));

    // Group sums and the Total row leave the due uncleared entry out.
    EXPECT_DOUBLE_EQ(RowOf(list->IncomeNode())->amount, 3000);
    // −1200 − 80 = −1280; the uncleared −20 stays out.
    EXPECT_DOUBLE_EQ(RowOf(list->ExpensesNode())->amount, -1280);
    // Total is 3000 − 1280 = 1720.
    EXPECT_DOUBLE_EQ(Value(list->TotalNode(), C::Amount), 1720);
    EXPECT_EQ(Text(list->TotalNode(), C::Amount), db().FormatAmount(1720, usd, true));
    // Four entries, with the pending one left out, give 3.
    EXPECT_DOUBLE_EQ(RowOf(list->TotalNode())->quantity, 3); // excluded quantity left out too
    // Each child's share of its group.
    EXPECT_EQ(Cell(EntryNode(rentId), C::Share)->intValue, 94); // 1200 of 1280
}

TEST_F(Balances, DayRowsCarryTheirLastBalanceAndEmptyGroupsShowZero)
{
    list->SetGroupRows(true, false, false, false, true, true);
    // A second outflow on the 5th, so the day row of the 5th holds two entries.
    AddTx({.from = checking, .amount = 100, .date = March(5), .description = u"Second on the 5th"});
    Fill(March(1), March(31), {checking});
    vt::PVirtualNode fifth = Find(u"March, 5");
    ASSERT_NE(fifth, nullptr);
    // The day row carries the balance after its last entry: 4000 − 1200 − 100 = 2700.
    EXPECT_DOUBLE_EQ(Value(fifth, C::Balance), 2700);
    EXPECT_EQ(Text(fifth, C::Balance), db().FormatAmount(2700, usd, true));
    // The day row's amount sums both entries of the day: −1200 − 100 = −1300.
    EXPECT_DOUBLE_EQ(RowOf(fifth)->amount, -1300);

    // A period without entries keeps the fixed rows with zero sums.
    list->SetGroupRows(false, true, false, false, true, true);
    // This period in 2023 holds none of the fixture's entries.
    Fill(ADate::FromYmd(2023, 0, 1), ADate::FromYmd(2023, 0, 31), {checking});
    EXPECT_EQ(Outline(), "Income\nExpenses\nTotal\n");
    EXPECT_EQ(Text(list->IncomeNode(), C::Amount), db().FormatAmount(0, usd, false));
    EXPECT_DOUBLE_EQ(Value(list->TotalNode(), C::Amount), 0);
}

TEST_F(Balances, SelectionSumAndPeriodGivenBackwards)
{
    list->SetGroupRows(false, true, false, false, true, true);
    // The list puts the bounds back in order, as the next two checks show.
    Fill(March(31), March(1), {checking}); // swapped
    EXPECT_EQ(list->FromDay(), March(1));
    EXPECT_EQ(list->ToDay(), March(31));
    EXPECT_EQ(list->ListAccountId(), checking);
    Select({EntryNode(rentId)});
    // A single selected row gives no sum text.
    EXPECT_EQ(list->SelectionSumText(), u"");
    Select({EntryNode(rentId), EntryNode(futureId), list->ExpensesNode()}); // fixed rows do not add
    // −1200 − 80 = −1280; the Expenses group row adds nothing.
    EXPECT_EQ(list->SelectionSumText(), db().FormatAmount(-1280, usd, false));
}

// ---- search

TEST_F(Balances, SearchReachesSplitLinesThroughTheSplitsDescription)
{
    AddSplit(checking, March(7), u"Farmers market",
             {{.from = checking, .amount = 4, .description = u"Apples", .category = groceries},
              {.from = checking, .amount = 6, .description = u"Cheese", .category = groceries}});
    list->SetGroupRows(false, false, false, false, false, true);
    list->SetGrouping(false, false, false, false, true, false);
    list->ShowFilterPanel(true);
    // Opening the filter bar moves the search focus to 1.
    EXPECT_EQ(filterBar->searchFocus, 1);
    filterBar->values.searchText = u"market";
    Fill();
    // The list keeps the search text upper-cased.
    EXPECT_EQ(list->SearchText(), u"MARKET");
    // A match on the split header brings in all of its lines.
    EXPECT_EQ(Outline(), "Farmers market\n  Apples\n  Cheese\n");
    filterBar->values.searchText = u"chee";
    Fill();
    // A match on one line alone keeps that line under its header and drops the other.
    EXPECT_EQ(Outline(), "Farmers market\n  Cheese\n");
    // A payee's name in its chip matches as any cell text.
    filterBar->values.searchText = u"salary";
    Fill();
    EXPECT_EQ(Outline(), "Salary\n");
    // The hidden bar's search does not apply.
    list->ShowFilterPanel(false);
    Fill();
    // With the bar hidden, its search text is cleared from the list and every entry comes back.
    EXPECT_EQ(list->SearchText(), u"");
    EXPECT_NE(Outline().find("Rent"), std::string::npos);
}

TEST_F(Balances, TheVisibleFilterBarReplacesTheHostsStatusAndFeedsTheQuery)
{
    list->SetGroupRows(false, false, false, false, false, true);
    // With the host's status filter alone, only the uncleared Pending entry is listed.
    list->ReloadFromFilters({checking}, true, March(1), March(31), usd, 0); // the host: uncleared only
    EXPECT_EQ(Outline(), "Pending (grey) (excluded)\n");
    list->ShowFilterPanel(true);
    filterBar->values.transactionStatusActive = false;
    filterBar->values.categories = {home};
    // Once the bar is visible, its inactive status filter takes the place of the host's. Its
    // category Home then lets Rent and Future through.
    list->ReloadFromFilters({checking}, true, March(1), March(31), usd, 0);
    EXPECT_EQ(Outline(), "Future (grey)\nRent\n");
    EXPECT_EQ(filterBar->reloads, 2);
}

} // namespace
