// The loan query and the saving of loans with their opening transaction.
#include "tests/domain/PlanningFixture.h"

#include <cmath>

using namespace planning_test;

namespace {

// Loans in EUR on one EUR account, with USD present for the conversion cases; each test adds its
// own loans and money.
class Loans : public PlanningTest {
protected:
    uint64_t eur = 0;
    uint64_t usd = 0;
    uint64_t account = 0;

    void SetUp() override
    {
        PlanningTest::SetUp();
        eur = AddCurrency("EUR");
        usd = AddCurrency("USD");
        account = AddAccount(eur);
    }

    // A loan of the given kind (1 borrowed, 0 lent) starting 1 January, whose amount equals what
    // is to be repaid, in EUR.
    TLoan MakeLoan(uint8_t borrow, double totalToRepay, ADate repayment = Day(2024, 12, 31))
    {
        TLoan l;
        l.borrow = borrow;
        l.totalToRepay = totalToRepay;
        l.amount = totalToRepay;
        l.currencyId = eur;
        l.repaymentDate = repayment;
        l.date = Day(2024, 1, 1);
        return l;
    }
    // Stores the loan without an opening transaction; the access defaults to an empty Access.
    uint64_t AddLoan(const TLoan& l, Access a = {}) { return StoreWithAccess(l, a); }

    // A transaction of the loan in its currency: money out of the account
    // (outgoing) or into it.
    uint64_t AddLoanMoney(uint64_t loan, int dayOffset, bool outgoing, double amount, uint8_t status = tsCleared)
    {
        // Outgoing money leaves the account as the source; incoming money arrives with the account
        // as the target and no source.
        TTransaction t = outgoing ? Money(ADate(kToday.value + dayOffset), account, amount)
                                  : Money(ADate(kToday.value + dayOffset), 0, 0, account, amount);
        t.loanId = loan;
        t.status = status;
        // The loan currency and amount are set too, so the amount needs no conversion.
        t.currencyId = eur;
        t.currencyAmount = amount;
        return AddTransaction(t);
    }

    std::vector<TLoan> Query(TLoanFilter f = {})
    {
        std::vector<TLoan> out;
        // A single stale row is left in the vector so the size checks show QueryLoans replaced it.
        out.push_back(TLoan()); // the previous content is discarded
        f.Loans = &out;
        EXPECT_TRUE(db.QueryLoans(f));
        return out;
    }
    TLoan QueryOne(uint64_t id)
    {
        TLoanFilter f;
        f.LoanId = id;
        std::vector<TLoan> out = Query(f);
        EXPECT_EQ(out.size(), 1u);
        // Falls back to an empty loan so a failed size check does not also read past the end.
        return out.empty() ? TLoan() : out[0];
    }
};

// Expected running figures of one listed transaction: the share repaid so far and what remains
// after it.
struct Running {
    double ratio;
    double remainder;
};

void ExpectRunning(const TLoan& loan, const std::vector<Running>& expected)
{
    // Stops the comparison when the listed rows differ in count, since the loop indexes both
    // vectors.
    ASSERT_EQ(loan.transactions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(loan.transactions[i].progressRatio, expected[i].ratio, 1e-9);
        EXPECT_NEAR(loan.transactions[i].progressRemainder, expected[i].remainder, 1e-9);
    }
}

// Asks for completed loans of one kind and reports whether the id is among them; the result of
// QueryLoans itself is not checked.
bool Completed(TKelboDB& db, uint64_t id, uint8_t borrow)
{
    TLoanFilter f;
    std::vector<TLoan> out;
    f.Loans = &out;
    f.StateTest = 1;
    f.Completed = 1;
    f.KindTest = 1;
    f.Borrow = borrow;
    db.QueryLoans(f);
    for (const TLoan& l : out)
        if (l.Id() == id)
            return true;
    return false;
}

// Worked cases: borrowing 1000 gives a total of -1000; two outgoing 150 repayments give paid -300
// and remainder -700, with running rows 150/1000 = 0.15 at -850 and 0.3 at -700.
TEST_F(Loans, AmountsTable)
{
    struct Money {
        int day;
        bool outgoing;
        double amount;
        uint8_t status;
    };
    // In the rows, money received on a borrowed loan raises the total (200 more makes -1200, ratio
    // 0), uncleared money before today repeats the previous running row, money after today counts
    // in the running rows but not in paid, and a remainder of 1e-12 keeps a loan incomplete.
    struct Case {
        const char* name;
        uint8_t borrow;
        double toRepay;
        std::vector<Money> money;
        double total, paid, remainder;
        bool completed;
        std::vector<Running> running;
    } cases[] = {
        {"borrowed, cleared repayments before today", 1, 1000, {{-10, true, 150, 1}, {-5, true, 150, 2}},
         -1000, -300, -700, false, {{0.15, -850}, {0.3, -700}}},
        {"lent, repaid exactly", 0, 1000, {{-20, false, 600, 1}, {-3, false, 400, 1}}, 1000, 1000, 0, true,
         {{0.6, 400}, {1.0, 0}}},
        {"lent, a trace left", 0, 1.0, {{-1, false, 1.0 - 1e-12, 1}}, 1.0, 1.0 - 1e-12, 1e-12, false,
         {{1.0 - 1e-12, 1e-12}}},
        {"nothing to repay", 1, 0, {}, 0, 0, 0, true, {}},
        {"uncleared repayment yesterday", 1, 100, {{-5, true, 30, 1}, {-1, true, 20, 0}}, -100, -30, -70, false,
         {{0.3, -70}, {0.3, -70}}},
        {"cleared repayment tomorrow", 1, 100, {{1, true, 40, 1}}, -100, 0, -100, false, {{0.4, -60}}},
        {"uncleared repayment tomorrow counts ahead", 1, 100, {{2, true, 40, 0}}, -100, 0, -100, false,
         {{0.4, -60}}},
        {"borrowed, further money received", 1, 1000, {{-7, false, 200, 1}, {-2, true, 600, 1}}, -1200, -600,
         -600, false, {{0, -1200}, {0.5, -600}}},
        {"lent, further money lent", 0, 500, {{-7, true, 100, 1}, {-2, false, 300, 1}}, 600, 300, 300, false,
         {{0, 600}, {0.5, 300}}},
        {"running total exactly 0", 1, 0, {{-2, true, 10, 1}}, 0, -10, 10, true, {{0, 10}}},
    };
    // Each case adds a fresh loan to the same database, so the query by id keeps earlier cases
    // out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t id = AddLoan(MakeLoan(c.borrow, c.toRepay));
        for (const Money& m : c.money)
            AddLoanMoney(id, m.day, m.outgoing, m.amount, m.status);
        const TLoan loan = QueryOne(id);
        EXPECT_NEAR(loan.loanTotal, c.total, 1e-9);
        EXPECT_NEAR(loan.paid, c.paid, 1e-9);
        // The tolerance of 1e-15 is tighter than the 1e-12 trace, so a remainder rounded to zero
        // would fail.
        EXPECT_NEAR(loan.remainder, c.remainder, 1e-15);
        EXPECT_EQ(Completed(db, id, c.borrow), c.completed);
        ExpectRunning(loan, c.running);
        for (size_t i = 0; i < loan.transactions.size(); ++i) {
            const TTransaction& t = loan.transactions[i];
            // Money leaving the account shows negative, money arriving shows positive.
            EXPECT_EQ(t.displayAmount, t.sourceAccountId ? -t.currencyAmount : t.currencyAmount);
        }
    }
}

// SaveLoan with an account creates the opening transaction: it is listed first with the loan name
// as its text, yet the total stays -1000 and only the 100 repayment is paid.
TEST_F(Loans, OpeningTransactionIsListedAndCountsNowhere)
{
    TLoan l = MakeLoan(1, 1000);
    l.accountId = account;
    l.name = u"Car";
    const uint64_t id = db.SaveLoan(l);
    ASSERT_NE(id, 0u);
    AddLoanMoney(id, -10, true, 100);
    const TLoan loan = QueryOne(id);
    ASSERT_EQ(loan.transactions.size(), 2u);
    EXPECT_EQ(loan.transactions[0].Id(), loan.openingTransactionId);
    EXPECT_EQ(loan.transactions[0].description, u"Car") << "texts loaded";
    EXPECT_NEAR(loan.loanTotal, -1000, 1e-9);
    EXPECT_NEAR(loan.paid, -100, 1e-9);
    ExpectRunning(loan, {{0, -1000}, {0.1, -900}});
}

// A transfer with both accounts set and a day in 1969 are tied to the loan but neither is listed.
TEST_F(Loans, TransfersAndDaysBefore1970AreNotListed)
{
    const uint64_t id = AddLoan(MakeLoan(1, 100));
    const uint64_t other = AddAccount(eur);
    TTransaction transfer = Money(Day(2024, 3, 1), account, 50, other, 50);
    transfer.loanId = id;
    AddTransaction(transfer);
    TTransaction old = Money(Day(1969, 6, 1), account, 50);
    old.loanId = id;
    AddTransaction(old);
    EXPECT_TRUE(QueryOne(id).transactions.empty());
}

// Occurrences every 10 days are listed through the repayment date of 4 April inclusive; the 14
// April one is not.
TEST_F(Loans, ScheduledRepaymentsUpToTheRepaymentDate)
{
    const uint64_t a = AddLoan(MakeLoan(1, 1000, Day(2024, 4, 4)));
    AddLoan(MakeLoan(1, 1000, Day(2024, 5, 31))); // widens the horizon
    TTransaction pay = Money(kToday, account, 100);
    pay.loanId = a;
    pay.currencyId = eur;
    pay.currencyAmount = 100;
    AddSchedule(Regular(Day(2024, 3, 5), 10), pay); // 5, 15, 25 March, 4, 14 April...

    const TLoan loan = QueryOne(a);
    std::vector<ADate> days;
    for (const TTransaction& t : loan.transactions)
        days.push_back(t.date);
    EXPECT_EQ(days, (std::vector<ADate>{Day(2024, 3, 5), Day(2024, 3, 15), Day(2024, 3, 25), Day(2024, 4, 4)}));
    // The 25 March row is a projected occurrence, not a posted transaction.
    EXPECT_EQ(loan.transactions[2].occurrence, 1);
    EXPECT_NEAR(loan.paid, -200, 1e-9) << "the posted ones up to today";
    EXPECT_NEAR(loan.remainder, -800, 1e-9);
    // From -800 after the two posted repayments, the coming 25 March and 4 April rows run on to
    // -600.
    EXPECT_NEAR(loan.transactions[3].progressRemainder, -600, 1e-9) << "coming ones run on";
}

// With 1 USD at 0.9 EUR, 110 USD shows as -99 and a plain 50 from the USD account as -45; GBP has
// no rate, so paid is -99 - 45 = -144 and one row counts as unconverted.
TEST_F(Loans, RepaymentsInAnotherCurrencyAreConvertedOrLeftOut)
{
    const uint64_t gbp = AddCurrency("GBP");
    AddRate(usd, eur, 0.8, Day(2024, 1, 1));
    AddRate(usd, eur, 0.9, Day(2024, 3, 1)); // the latest rate counts
    const uint64_t usdAccount = AddAccount(usd);
    const uint64_t id = AddLoan(MakeLoan(1, 1000));

    TTransaction second = Money(Day(2024, 3, 2), account, 120);
    second.loanId = id;
    second.currencyId = usd;
    second.currencyAmount = 110; // in USD
    AddTransaction(second);
    TTransaction plain = Money(Day(2024, 3, 3), usdAccount, 50); // no second currency, USD account
    plain.loanId = id;
    AddTransaction(plain);
    TTransaction unknown = Money(Day(2024, 3, 4), account, 70);
    unknown.loanId = id;
    unknown.currencyId = gbp;
    unknown.currencyAmount = 60;
    AddTransaction(unknown);

    const TLoan loan = QueryOne(id);
    ASSERT_EQ(loan.transactions.size(), 3u);
    EXPECT_NEAR(loan.transactions[0].displayAmount, -99, 1e-9);
    EXPECT_NEAR(loan.transactions[1].displayAmount, -45, 1e-9);
    EXPECT_NEAR(loan.paid, -144, 1e-9) << "the GBP repayment is not summed as euros";
    EXPECT_EQ(loan.unconverted, 1u);
    // The unconverted row leaves the running remainder where the previous row left it.
    EXPECT_NEAR(loan.transactions[2].progressRemainder, loan.transactions[1].progressRemainder, 1e-9);
}

TEST_F(Loans, Selection)
{
    const uint64_t parent = AddCategory(dkLoanCategories);
    const uint64_t child = AddCategory(parent);
    const uint64_t tag = AddCategory(dkTags);
    // Its access keeps it from user 1, and so the loan filed under it too.
    const uint64_t hiddenCategory = AddCategory(dkLoanCategories, {2, 1, 0});

    TLoan borrowed = MakeLoan(1, 100);
    borrowed.tags.categoryId = child;
    borrowed.tags.tagIds = {tag};
    const uint64_t b = AddLoan(borrowed);
    // Nothing to repay makes this loan completed, which the state filter relies on.
    const uint64_t lent = AddLoan(MakeLoan(0, 0)); // completed
    TLoan secret = MakeLoan(1, 100);
    secret.tags.categoryId = hiddenCategory;
    const uint64_t s = AddLoan(secret);
    const uint64_t other = AddLoan(MakeLoan(1, 100), {2, 1, 0});

    auto ids = [&](TLoanFilter f) {
        std::vector<uint64_t> out;
        for (const TLoan& l : Query(f))
            out.push_back(l.Id());
        return out;
    };
    // With no filter, every loan comes back in ascending id.
    EXPECT_EQ(ids({}), (std::vector<uint64_t>{b, lent, s, other}));
    TLoanFilter f;
    f.KindTest = 1;
    f.Borrow = 0;
    EXPECT_EQ(ids(f), std::vector<uint64_t>{lent});
    f = {};
    // A parent category admits a loan filed under its child.
    f.CategoryIds = {parent};
    EXPECT_EQ(ids(f), std::vector<uint64_t>{b});
    f = {};
    f.TagIds = {tag};
    EXPECT_EQ(ids(f), std::vector<uint64_t>{b}) << "loans without tags fail a tag list";
    f = {};
    f.StateTest = 1;
    f.Completed = 0;
    // Not completed leaves out only the loan with nothing to repay.
    EXPECT_EQ(ids(f), (std::vector<uint64_t>{b, s, other}));
    f.LoanId = lent;
    // A named loan bypasses the state filter, and an unknown id gives an empty list.
    EXPECT_EQ(ids(f), std::vector<uint64_t>{lent}) << "the named loan stays whatever its state";
    f.LoanId = 12345;
    EXPECT_TRUE(ids(f).empty());

    db.SetCurrentUser(1);
    // User 1 sees neither the loan with restricted access nor the one in the restricted category.
    EXPECT_EQ(ids({}), (std::vector<uint64_t>{b, lent})) << "hidden loan and hidden category left out";
    const std::vector<TLoan> loaded = Query({});
    EXPECT_EQ(loaded[0].tags.tagIds, std::vector<uint64_t>{tag}) << "texts and tags loaded";
}

// ---- Saving ----

class SaveLoan : public Loans {
protected:
    // Stored transactions tied to one loan, used to check that a save leaves exactly one opening
    // transaction.
    std::vector<TTransaction> LoanTransactions(uint64_t loanId)
    {
        std::vector<TTransaction> out;
        for (const TTransaction& t : Transactions())
            if (t.loanId == loanId)
                out.push_back(t);
        return out;
    }
    // Opens an undo step of the given kind before saving, as the undo checks need.
    uint64_t Save(const TLoan& l, uint32_t kind)
    {
        db.BeginUndoStep(kind);
        return db.SaveLoan(l);
    }
};

// Without an account no opening transaction is made and the loan keeps 0 as its id.
TEST_F(SaveLoan, WithoutAccountStoresTheLoanAlone)
{
    TLoan l = MakeLoan(0, 1000);
    l.name = u"Friend";
    const uint64_t id = Save(l, ukAdd);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(GetLoan(id)->openingTransactionId, 0u);
    EXPECT_EQ(GetLoan(id)->name, u"Friend");
    EXPECT_TRUE(Transactions().empty());
}

// For both kinds: lent money leaves the account, borrowed money arrives, each of 1000 EUR on the
// loan date with the loan name as text.
TEST_F(SaveLoan, OpeningTransactionByKind)
{
    const uint64_t family = AddCategory(dkFamilyMembers);
    const uint64_t payee = AddCategory(dkPayees);
    const uint64_t project = AddCategory(dkProjects);
    const uint64_t loanCategory = AddCategory(dkLoanCategories);
    const uint64_t tag = AddCategory(dkTags);
    for (uint8_t borrow : {0, 1}) {
        SCOPED_TRACE(borrow);
        TLoan l = MakeLoan(borrow, 1000);
        l.amount = 1000;
        l.accountId = account;
        l.name = u"Loan";
        l.comment = u"terms";
        l.date = Day(2024, 2, 1);
        l.tags.categoryId = loanCategory;
        l.tags.familyMemberId = family;
        l.tags.payeeId = payee;
        l.tags.projectId = project;
        l.tags.tagIds = {tag};
        const uint64_t id = Save(l, ukAdd);
        ASSERT_NE(id, 0u);
        const auto stored = GetLoan(id);
        const auto t = GetTransaction(stored->openingTransactionId);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->loanId, id);
        EXPECT_EQ(t->sourceAccountId, borrow ? 0 : account);
        EXPECT_EQ(t->sourceAmount, borrow ? 0.0 : 1000.0);
        EXPECT_EQ(t->targetAccountId, borrow ? account : 0);
        EXPECT_EQ(t->targetAmount, borrow ? 1000.0 : 0.0);
        EXPECT_EQ(t->currencyId, eur);
        EXPECT_EQ(t->currencyAmount, 1000.0);
        EXPECT_EQ(t->date, Day(2024, 2, 1));
        EXPECT_EQ(t->description, u"Loan");
        // The comment, category and tag list stay on the loan; family member, payee and project
        // are copied.
        EXPECT_EQ(t->comment, u"");
        EXPECT_EQ(t->tags.categoryId, 0u);
        EXPECT_EQ(t->tags.familyMemberId, family);
        EXPECT_EQ(t->tags.payeeId, payee);
        EXPECT_EQ(t->tags.projectId, project);
        EXPECT_TRUE(t->tags.tagIds.empty());
        EXPECT_EQ(stored->tags.tagIds, std::vector<uint64_t>{tag});
        EXPECT_EQ(stored->comment, u"terms");
        EXPECT_EQ(LoanTransactions(id).size(), 1u);
    }
}

// Resaving keeps the opening transaction's id, text, date, comment and category, but its direction
// follows the new kind: borrowed now, so 500 arrives in the account.
TEST_F(SaveLoan, LaterSavesKeepWhatTheUserGaveTheOpeningTransaction)
{
    TLoan l = MakeLoan(0, 500);
    l.accountId = account;
    l.name = u"Old name";
    const uint64_t id = Save(l, ukAdd);
    const uint64_t opening = GetLoan(id)->openingTransactionId;

    // The user edits the opening transaction in the register.
    const uint64_t category = AddCategory(dkExpense);
    auto t = GetTransaction(opening);
    t->comment = u"signed";
    t->tags.categoryId = category;
    std::unique_ptr<TBaseEntry> e = std::move(t);
    db.StoreEntry(e, CurrentStamp());

    TLoan edited = *GetLoan(id);
    edited.name = u"New name";
    edited.date = Day(2024, 2, 15);
    edited.borrow = 1;
    ASSERT_EQ(Save(edited, ukEdit), id);
    const auto after = GetTransaction(opening);
    ASSERT_TRUE(after) << "same id";
    EXPECT_EQ(after->description, u"Old name");
    EXPECT_EQ(after->date, Day(2024, 1, 1));
    EXPECT_EQ(after->comment, u"signed");
    EXPECT_EQ(after->tags.categoryId, category);
    EXPECT_EQ(after->sourceAccountId, 0u);
    EXPECT_EQ(after->sourceAmount, 0.0);
    EXPECT_EQ(after->targetAccountId, account);
    EXPECT_EQ(after->targetAmount, 500.0);
    EXPECT_EQ(LoanTransactions(id).size(), 1u);
}

// Clearing the account removes the opening transaction and its link; the first undo brings back
// both and the account.
TEST_F(SaveLoan, RemovingTheAccountRemovesTheOpeningTransactionUndoBringsItBack)
{
    TLoan l = MakeLoan(1, 500);
    l.accountId = account;
    const uint64_t id = Save(l, ukAdd);
    const uint64_t opening = GetLoan(id)->openingTransactionId;

    TLoan edited = *GetLoan(id);
    edited.accountId = 0;
    ASSERT_EQ(Save(edited, ukEdit), id);
    EXPECT_FALSE(db.EntryExists(opening, kPartTransactions));
    EXPECT_EQ(GetLoan(id)->openingTransactionId, 0u);

    db.Undo();
    EXPECT_TRUE(db.EntryExists(opening, kPartTransactions));
    EXPECT_EQ(GetLoan(id)->openingTransactionId, opening);
    EXPECT_EQ(GetLoan(id)->accountId, account);

    // Undo of the first save takes back the loan and its opening transaction.
    db.Undo();
    EXPECT_FALSE(db.EntryExists(id, kPartDirectories));
    EXPECT_FALSE(db.EntryExists(opening, kPartTransactions));
}

// A removed opening transaction is created again on the next save with a new id tied to the loan.
TEST_F(SaveLoan, DeletedOpeningTransactionIsReplaced)
{
    TLoan l = MakeLoan(1, 500);
    l.accountId = account;
    const uint64_t id = Save(l, ukAdd);
    const uint64_t opening = GetLoan(id)->openingTransactionId;
    db.RemoveEntry(kPartTransactions, opening);
    ASSERT_EQ(Save(*GetLoan(id), ukEdit), id);
    const uint64_t renewed = GetLoan(id)->openingTransactionId;
    EXPECT_NE(renewed, opening);
    ASSERT_TRUE(GetTransaction(renewed));
    EXPECT_EQ(GetTransaction(renewed)->loanId, id);
}

// Owner 2, hidden and read-only pass from the loan to its opening transaction, so user 1 is shown
// no transaction at all.
TEST_F(SaveLoan, OpeningTransactionTakesTheLoansAccess)
{
    db.SetCurrentUser(2);
    TLoan l = MakeLoan(1, 500);
    l.accountId = account;
    l.SetAccess(1, 1, 2);
    const uint64_t id = Save(l, ukAdd);
    const auto t = GetTransaction(GetLoan(id)->openingTransactionId);
    EXPECT_EQ(t->Owner(), 2u);
    EXPECT_EQ(t->Hidden(), 1);
    EXPECT_EQ(t->ReadOnly(), 1);

    db.SetCurrentUser(1);
    TCoreDB::TEntryList seen;
    db.GetEntries(kTransactionCode, kPartTransactions, seen);
    EXPECT_TRUE(seen.empty()) << "a hidden loan does not leak through its transaction";
}

// Where user 1 may not change the loan, the save returns 0 and nothing moves: the opening
// transaction stays although the account was cleared, the amount stays 500 and the journal stays
// empty.
TEST_F(SaveLoan, RefusedStoreStopsBeforeAnyChange)
{
    TLoan l = MakeLoan(1, 500);
    l.accountId = account;
    l.SetAccess(1, 0, 2); // read-only, owned by user 2
    const uint64_t id = Save(l, ukAdd);
    ASSERT_NE(id, 0u);
    const uint64_t opening = GetLoan(id)->openingTransactionId;

    db.SetCurrentUser(1);
    db.journal.clear();
    TLoan edited = *GetLoan(id);
    edited.amount = 900;
    edited.accountId = 0;
    EXPECT_EQ(Save(edited, ukEdit), 0u);
    EXPECT_TRUE(db.EntryExists(opening, kPartTransactions));
    EXPECT_EQ(GetLoan(id)->amount, 500.0);
    EXPECT_TRUE(db.journal.empty());

    // A loan of user 1 whose opening transaction another user made read-only.
    db.SetCurrentUser(0);
    // Here the loan is user 1's, but its opening transaction is read-only for user 2, and that
    // alone makes the save fail with the amount left at 300.
    TLoan mine = MakeLoan(1, 300);
    mine.accountId = account;
    mine.SetAccess(0, 0, 1);
    const uint64_t mineId = Save(mine, ukAdd);
    auto t = GetTransaction(GetLoan(mineId)->openingTransactionId);
    t->SetAccess(1, 0, 2);
    std::unique_ptr<TBaseEntry> e = std::move(t);
    db.StoreEntry(e, CurrentStamp());
    db.SetCurrentUser(1);
    TLoan changed = *GetLoan(mineId);
    changed.amount = 400;
    EXPECT_EQ(Save(changed, ukEdit), 0u);
    EXPECT_EQ(GetLoan(mineId)->amount, 300.0);
}

} // namespace
