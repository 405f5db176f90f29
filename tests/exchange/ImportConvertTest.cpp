// Candidates of an import: OFX routings, QIF transfers and splits, the CSV
// account and amount rules, the duplicate test and the commit.
#include "exchange/formats/ImportConvert.h"
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/OfxReader.h"
#include "exchange/formats/QifReader.h"
#include "tests/exchange/ExchangeFixture.h"

using namespace ExportUtils;
using namespace kelbo;
using exchange_test::Day;

namespace {

// Fixture for the conversion tests: each test starts with an open import undo step and gets
// helpers that build dated records and read back directory paths and roots.
class ImportConvertTest : public exchange_test::ExchangeTest {
protected:
    // The base SetUp prepares the fixture's db, so it must run before an undo step is begun on
    // that db.
    void SetUp() override
    {
        ExchangeTest::SetUp();
        // Every test then converts and commits inside one step of kind ukImport.
        db.BeginUndoStep(ukImport);
    }

    // Every record made here is dated 5 March 2024, and the converters carry that day into the
    // candidate's date. The sign of amount together with kind decides the side: with ikExpense,
    // -42.10 becomes 42.10 leaving the account.
    ImportTransactionInfo Record(double amount, int8_t kind)
    {
        ImportTransactionInfo r = ImportTransactionInfo::Start();
        r.Date = Day(2024, 3, 5);
        r.Amount = amount;
        r.Kind = kind;
        return r;
    }
    // Joins the entry's levels with ":", so a payee made from "Shop:Branch" reads back as
    // u"Shop:Branch".
    std::u16string Path(uint64_t id) { return db.GetCategoryPath(id, u":"); }
    // The directory root an entry lies under.
    uint64_t RootOf(uint64_t id) { return exchange_test::RootOf(db, id); }
};

} // namespace

// One OFX record of each kind: an expense of -42.10, an income of 15 and an income of 0. Each is
// checked for the side it lands on and for where its text fields go under the default routings.
TEST_F(ImportConvertTest, OfxCandidates)
{
    ImportTransactionInfo expense = Record(-42.10, ikExpense);
    expense.Name = u"memo";
    expense.TransactionId = u"FIT1";
    expense.Number = u"1001";
    expense.Payee = u"Shop:Branch";
    ImportTransactionInfo income = Record(15, ikIncome);
    ImportTransactionInfo zero = Record(0, ikIncome);
    TTransactions out;
    TOfxImportOptions options;
    options.accountId = cash;
    // One candidate per record, in record order, all booked against options.accountId.
    OfxRecordsToCandidates(db, {expense, income, zero}, options, out);
    ASSERT_EQ(out.size(), 3u);
    const TTransaction& e = out[0];
    // A record with a readable date and amount comes ticked for import.
    EXPECT_EQ(e.importKeep, 1);
    EXPECT_EQ(e.date, ADate::FromDateTime(Day(2024, 3, 5)));
    EXPECT_EQ(e.timeOfDay, 10u * 3600000); // the moment the candidate was made
    EXPECT_EQ(e.status, tsCleared);
    EXPECT_EQ(e.sourceAccountId, cash);
    EXPECT_EQ(e.targetAccountId, 0u);
    // The sign is dropped: -42.10 out of cash is stored as 42.10 on the source side, with no
    // target account.
    EXPECT_DOUBLE_EQ(e.sourceAmount, 42.10);
    EXPECT_EQ(e.description, u"memo");
    // Under the default routings the transaction id goes to customText1 and the check number to
    // customText3.
    EXPECT_EQ(e.customText1, u"FIT1");
    EXPECT_EQ(e.customText3, u"1001");
    // A payee with ":" makes a two-level entry, and that entry lies under the payees root rather
    // than the categories.
    EXPECT_EQ(Path(e.tags.payeeId), u"Shop:Branch");
    EXPECT_EQ(RootOf(e.tags.payeeId), uint64_t(dkPayees));
    // OFX gives no category, so the candidate has none.
    EXPECT_EQ(e.tags.categoryId, 0u);
    EXPECT_EQ(out[1].targetAccountId, cash);
    EXPECT_EQ(out[1].targetAmount, 15);
    // A zero amount of kind ikIncome still books to the target side of the chosen account.
    EXPECT_EQ(out[2].targetAccountId, cash);

    // Both routed to the description: the later routing (the payee name) wins.
    options.memo = itDescription;
    options.payee = itDescription;
    expense.Payee = u"";
    // An empty payee routed to the description still overwrites the memo that was routed there
    // first.
    OfxRecordsToCandidates(db, {expense}, options, out);
    EXPECT_EQ(out[0].description, u"");
}

// A currency-crossing transfer in each direction, a transfer to an unknown account, an opening
// balance record and a categorised expense. The category list of the file is also checked for
// where its entries land.
TEST_F(ImportConvertTest, QifCandidatesTransfersAndOpeningBalance)
{
    const uint64_t euro = AddCurrency(u"EUR", u"\u20ac");
    const uint64_t savings = AddAccount(u"Savings", euro);
    // The expectations show the rate applied as a multiplier from cash's currency into euro: 100
    // becomes 90.
    ASSERT_TRUE(db.SetExRate(currency, euro, 0.9));
    ImportTransactionInfo out1 = Record(-100, ikTransfer);
    // The account name is matched without regard to case: "SAVINGS" here and "savings" below both
    // find the Savings account.
    out1.Account = u"SAVINGS";
    ImportTransactionInfo in1 = Record(90, ikTransfer);
    in1.Account = u"savings";
    ImportTransactionInfo lost = Record(-5, ikTransfer);
    lost.Account = u"Closed account";
    // The source line is set so the report's problem can be checked against it.
    lost.Line = 17;
    ImportTransactionInfo opening = Record(250, ikIncome);
    // The marker name makes this an opening balance, which the default options skip.
    opening.Name = kOpeningBalanceMarker;
    ImportTransactionInfo food = Record(-12.5, ikExpense);
    food.Category = u"Food:Groceries";
    food.Payee = u"Market";
    food.Number = u"77";
    food.Status = 2;
    const ImportRecords records = {out1, in1, lost, opening, food};

    TQifImportOptions options;
    options.accountId = cash;
    TTransactions c;
    TImportReport report;
    // The category list's entries are passed as paths. An entry with a kind goes under that kind's
    // root, and the entry without one goes under dkTransaction, as the loop below checks.
    QifRecordsToCandidates(db, records, {{u"Auto:Fuel"}, {u"Salary:Bonus", dkIncome}, {u"Rent", dkExpense}}, options,
                           c, report);
    ASSERT_EQ(c.size(), 4u); // the opening balance is skipped
    EXPECT_EQ(c[0].sourceAccountId, cash);
    EXPECT_EQ(c[0].sourceAmount, 100);
    EXPECT_EQ(c[0].targetAccountId, savings);
    // Worked: 100 leaving cash is 100 × 0.9 = 90 on arrival in the euro account.
    EXPECT_NEAR(c[0].targetAmount, 90, 1e-9);
    EXPECT_EQ(c[1].sourceAccountId, savings);
    // Worked the other way: 90 arriving in cash is charged to savings as 90 × 0.9 = 81.
    EXPECT_NEAR(c[1].sourceAmount, 81, 1e-9);
    EXPECT_EQ(c[1].targetAccountId, cash);
    EXPECT_EQ(c[1].targetAmount, 90);
    // A transfer to an account that is not there: an expense of the chosen account,
    // never half a transfer, and a problem says so.
    EXPECT_EQ(c[2].sourceAccountId, cash);
    EXPECT_EQ(c[2].targetAccountId, 0u);
    EXPECT_EQ(c[2].sourceAmount, 5);
    EXPECT_FALSE(c[2].IsTransfer());
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{17}));
    EXPECT_EQ(Path(c[3].tags.categoryId), u"Food:Groceries");
    // The category of an expense record is made under the dkExpense root.
    EXPECT_EQ(RootOf(c[3].tags.categoryId), uint64_t(dkExpense));
    EXPECT_EQ(Path(c[3].tags.payeeId), u"Market");
    EXPECT_EQ(c[3].customText3, u"77");
    // The QIF status value is copied into the candidate unchanged.
    EXPECT_EQ(c[3].status, 2);
    // The category list's entries, each under the root of its kind.
    for (const auto& [path, root] : {std::pair(u"Auto:Fuel", dkTransaction), std::pair(u"Salary:Bonus", dkIncome),
                                     std::pair(u"Rent", dkExpense)}) {
        SCOPED_TRACE(rtl::ToUtf8(path));
        // With the last argument false this only looks entries up, as the final test shows by
        // getting 0 for names never made. So each id found here was made by the conversion above.
        const uint64_t id = FindOrCreateCategory(dkTransaction, path, u":", false, db);
        EXPECT_EQ(Path(id), path);
        EXPECT_EQ(RootOf(id), uint64_t(root));
    }

    // With skipping off, the marker record becomes an income of 250 into cash with a fixed
    // description and no category.
    options.skipOpeningBalance = false;
    // The candidate list is refilled, not appended to, as the size check shows.
    QifRecordsToCandidates(db, {opening}, {}, options, c, report);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].description, u"Opening balance");
    EXPECT_EQ(c[0].targetAccountId, cash);
    EXPECT_EQ(c[0].targetAmount, 250);
    EXPECT_EQ(c[0].tags.categoryId, 0u);
    // Check number and payee both to the description: the payee routing comes last.
    options.payee = itDescription;
    options.checkNumber = itDescription;
    QifRecordsToCandidates(db, {food}, {}, options, c, report);
    // The number is routed first and the payee last, so "Market" overwrites "77".
    EXPECT_EQ(c[0].description, u"Market");
    options.payee = itComment;
    QifRecordsToCandidates(db, {food}, {}, options, c, report);
    // With the payee sent to the comment, the number keeps the description.
    EXPECT_EQ(c[0].description, u"77");
    EXPECT_EQ(c[0].comment, u"Market");
}

// Table of CSV value combinations. Each case checks the accounts chosen, the amounts derived from
// the given columns, quantity and tax, with a rate of 0.5 from cash's currency to euro.
TEST_F(ImportConvertTest, CsvAccountsAndAmounts)
{
    const uint64_t euro = AddCurrency(u"EUR", u"\u20ac");
    const uint64_t savings = AddAccount(u"Savings", euro);
    ASSERT_TRUE(db.SetExRate(currency, euro, 0.5));
    // Sets each named value together with its Has flag. A value whose flag is not set counts as
    // not given, so names missing from the list leave the record without that value.
    auto rec = [&](std::initializer_list<std::pair<const char*, double>> numbers) {
        ImportTransactionInfo r = ImportTransactionInfo::Start();
        for (const auto& [name, value] : numbers) {
            const std::string n = name;
            if (n == "amount") { r.HasAmount = 1; r.Amount = value; }
            if (n == "debit") { r.HasDebit = 1; r.Debit = value; }
            if (n == "credit") { r.HasCredit = 1; r.Credit = value; }
            if (n == "price") { r.HasPrice = 1; r.Price = value; }
            if (n == "quantity") { r.HasQuantity = 1; r.Quantity = value; }
            if (n == "tax") { r.HasTax = 1; r.Tax = value; }
            if (n == "wo") { r.HasAmountWoTax = 1; r.AmountWoTax = value; }
        }
        return r;
    };
    // Expected result of one case. An account of 0 means that side has none.
    struct Case {
        const char* name;
        ImportTransactionInfo record;
        uint64_t source, target;
        double sourceAmount, targetAmount, quantity, tax;
    };
    // Both accounts named in one cell: -100 leaves cash as 100 and reaches savings as 100 × 0.5 =
    // 50.
    ImportTransactionInfo cashBank = rec({{"amount", -100}});
    cashBank.Account = u"Cash:Savings";
    // When the name after the colon finds no account, the row stays within cash, with 10 on both
    // sides.
    ImportTransactionInfo cashMissing = rec({{"amount", 10}});
    cashMissing.Account = u"Cash:Nowhere";
    // With separate withdraw and target columns, a positive amount of 100 is the target's amount,
    // and the source is derived as 100 / 0.5 = 200.
    ImportTransactionInfo twoColumns = rec({{"amount", 100}});
    twoColumns.WithdrawAccount = u"Cash";
    twoColumns.TargetAccount = u"Savings";
    // A credit alone is likewise the target's amount: 50 into savings costs cash 50 / 0.5 = 100.
    ImportTransactionInfo creditOnly = rec({{"credit", 50}});
    creditOnly.WithdrawAccount = u"Cash";
    creditOnly.TargetAccount = u"Savings";
    // With both columns given, each side takes its own magnitude, 7 and 3, and no rate is applied.
    ImportTransactionInfo both = rec({{"debit", -7}, {"credit", 3}});
    both.WithdrawAccount = u"Cash";
    both.TargetAccount = u"Savings";
    // Naming only the withdraw account makes an outflow of 4 from savings. The default account is
    // not used on either side.
    ImportTransactionInfo sourceOnly = rec({{"debit", 4}});
    sourceOnly.WithdrawAccount = u"Savings";
    // Worked cases: price 2.5 × quantity 4 = 10, and amount 10 ÷ price 2.5 = quantity 4. 90
    // without tax + tax 10 = 100, and 100 − 90 gives tax 10. Quantity -2 turns amount 10 into -10
    // with quantity 2. A row with no number at all is an income of 0 into the default account.
    // Quantity is 1 unless given or derived.
    const Case cases[] = {
        {"expense", rec({{"amount", -25}}), cash, 0, 25, 0, 1, 0},
        {"income", rec({{"amount", 25}}), 0, cash, 0, 25, 1, 0},
        {"debit", rec({{"debit", 10}}), cash, 0, 10, 0, 1, 0},
        {"credit", rec({{"credit", 10}}), 0, cash, 0, 10, 1, 0},
        {"nothing", rec({}), 0, cash, 0, 0, 1, 0},
        {"price and quantity", rec({{"price", 2.5}, {"quantity", 4}}), 0, cash, 0, 10, 4, 0},
        {"amount and price", rec({{"amount", 10}, {"price", 2.5}}), 0, cash, 0, 10, 4, 0},
        {"without tax", rec({{"wo", 90}, {"tax", 10}}), 0, cash, 0, 100, 1, 10},
        {"tax from the difference", rec({{"amount", 100}, {"wo", 90}}), 0, cash, 0, 100, 1, 10},
        {"negative quantity", rec({{"amount", 10}, {"quantity", -2}}), 0, cash, 0, -10, 2, 0},
        {"Cash:Savings", cashBank, cash, savings, 100, 50, 1, 0},
        {"Cash:unknown", cashMissing, cash, cash, 10, 10, 1, 0},
        {"two columns", twoColumns, cash, savings, 200, 100, 1, 0},
        {"credit alone", creditOnly, cash, savings, 100, 50, 1, 0},
        {"debit and credit", both, cash, savings, 7, 3, 1, 0},
        {"source alone", sourceOnly, savings, 0, 4, 0, 1, 0},
    };
    // Each case converts alone, with fresh options whose default account is cash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTransactions out;
        TCsvImportOptions options;
        options.defaultAccountId = cash;
        CsvRecordsToCandidates(db, {c.record}, options, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].sourceAccountId, c.source);
        EXPECT_EQ(out[0].targetAccountId, c.target);
        EXPECT_NEAR(out[0].sourceAmount, c.sourceAmount, 1e-9);
        EXPECT_NEAR(out[0].targetAmount, c.targetAmount, 1e-9);
        EXPECT_NEAR(out[0].quantity, c.quantity, 1e-9);
        EXPECT_NEAR(out[0].tax, c.tax, 1e-9);
    }
}

// An account named on a row replaces the default for the rows after it. Also checks the time of
// day, the directory entries made from a row and how tag names are merged.
TEST_F(ImportConvertTest, CsvNamedAccountBecomesTheDefaultAndDirectories)
{
    ImportTransactionInfo first = ImportTransactionInfo::Start();
    first.HasAmount = 1;
    first.Amount = -1;
    // The lowercase name still finds the bank account.
    first.Account = u"bank";
    first.Category = u"Food:Groceries";
    first.Member = u"Ann";
    first.Payee = u"Shop";
    first.Project = u"Trip";
    first.Tags = {u"Work", u"", u"work", u"Home:Garden"};
    // The half day past midnight becomes a time of day of 12 × 3600000 ms.
    first.Date = Day(2024, 3, 5) + 0.5;
    // The copy differs only in account and time, so the second candidate shows what carries over
    // from the first row.
    ImportTransactionInfo second = first;
    second.Account.clear();
    // An explicit time in milliseconds takes precedence over the date's fraction.
    second.TimeMs = 60000;
    TTransactions out;
    TCsvImportOptions options;
    options.defaultAccountId = cash;
    CsvRecordsToCandidates(db, {first, second}, options, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sourceAccountId, bank);
    EXPECT_EQ(out[1].sourceAccountId, bank); // later rows keep the named account
    EXPECT_EQ(out[0].timeOfDay, 12u * 3600000);
    EXPECT_EQ(out[1].timeOfDay, 60000u);
    EXPECT_EQ(Path(out[0].tags.categoryId), u"Food:Groceries");
    EXPECT_EQ(Path(out[0].tags.familyMemberId), u"Ann");
    EXPECT_EQ(Path(out[0].tags.payeeId), u"Shop");
    EXPECT_EQ(Path(out[0].tags.projectId), u"Trip");
    // An empty tag name names no tag: no link to id 0; "work" is the same tag.
    ASSERT_EQ(out[0].tags.tagIds.size(), 2u);
    for (uint64_t id : out[0].tags.tagIds)
        EXPECT_NE(id, 0u);
    // The surviving tags keep their first-seen order: Work, then Home:Garden.
    EXPECT_EQ(Path(out[0].tags.tagIds[1]), u"Home:Garden");
}

// Table of what IsDuplicate compares between one candidate and one stored row. From the cases: the
// day, accounts, amount within a small tolerance, comment and custom fields must agree; a
// candidate's blank description or category fits any; time of day and status are ignored.
TEST_F(ImportConvertTest, DuplicateTable)
{
    const uint64_t food = AddCategory(u"Food", dkExpense);
    TTransaction stored;
    stored.sourceAccountId = cash;
    stored.sourceAmount = 100;
    stored.date = ADate::FromYmd(2024, 2, 5);
    stored.timeOfDay = 1000;
    stored.description = u"Milk";
    stored.tags.categoryId = food;
    // Each candidate starts as the stored row with its description and category cleared and
    // another time of day. So the base case shows that blank text, no category and a different
    // time do not prevent a match.
    auto candidate = [&](auto change) {
        TTransaction c = stored;
        c.description.clear();
        c.tags.categoryId = 0;
        c.timeOfDay = 5555;
        change(c);
        return c;
    };
    struct Case {
        const char* name;
        TTransaction c;
        bool duplicate;
    };
    // The amount cases bound the tolerance: a difference of 0.00005 still matches and one of
    // 0.0002 does not. Text is compared with case: "milk" does not match "Milk".
    const Case cases[] = {
        {"same day, accounts and amount", candidate([](TTransaction&) {}), true},
        {"a tiny difference", candidate([](TTransaction& c) { c.sourceAmount = 100.00005; }), true},
        {"a larger difference", candidate([](TTransaction& c) { c.sourceAmount = 100.0002; }), false},
        {"same text", candidate([&](TTransaction& c) { c.description = u"Milk"; }), true},
        {"other text", candidate([&](TTransaction& c) { c.description = u"milk"; }), false},
        {"same category", candidate([&](TTransaction& c) { c.tags.categoryId = food; }), true},
        {"other category", candidate([&](TTransaction& c) { c.tags.categoryId = food + 1000; }), false},
        {"another day with the same time", candidate([](TTransaction& c) { c.date = c.date + 1; c.timeOfDay = 1000; }), false},
        {"a transfer", candidate([&](TTransaction& c) { c.targetAccountId = bank; }), false},
        {"another account", candidate([&](TTransaction& c) { c.sourceAccountId = bank; }), false},
        {"other comment", candidate([](TTransaction& c) { c.comment = u"x"; }), false},
        {"other custom field", candidate([](TTransaction& c) { c.customText3 = u"x"; }), false},
        {"status is not compared", candidate([](TTransaction& c) { c.status = 0; }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDuplicate(c.c, stored), c.duplicate);
    }
}

TEST_F(ImportConvertTest, MarkDuplicatesAgainstTheStore)
{
    // Two stored rows of 20 from cash, on the 5th and 9th of February.
    AddTransaction(cash, 0, 20, ADate::FromYmd(2024, 2, 5), u"Coffee");
    AddTransaction(cash, 0, 20, ADate::FromYmd(2024, 2, 9), u"Coffee");
    auto make = [&](int day, double amount) {
        TTransaction t;
        t.sourceAccountId = cash;
        t.sourceAmount = amount;
        t.date = ADate::FromYmd(2024, 2, day);
        t.importKeep = 1;
        return t;
    };
    // Worked: the first candidate of the 5th pairs with the stored row and the second finds it
    // taken. The 6th has nothing stored, 21 on the 9th differs in amount, and 20 on the 9th pairs.
    TTransactions candidates = {make(5, 20), make(5, 20), make(6, 20), make(9, 21), make(9, 20)};
    MarkDuplicates(db, candidates);
    std::vector<int> kept;
    for (const TTransaction& t : candidates)
        kept.push_back(t.importKeep);
    // One stored row stands for one candidate: of the two on the 5th one is kept.
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 1, 1, 0}));
    TTransactions none;
    MarkDuplicates(db, none); // an empty list is fine
}

// Committing candidates of which some are unticked. Rows sharing a nonzero parentId form a QIF
// split, and the commit gives that split a header entry.
TEST_F(ImportConvertTest, CommitsKeptCandidatesAndQifSplits)
{
    TTransactions candidates;
    auto make = [&](uint64_t group, double amount, const char16_t* text, uint8_t keep) {
        TTransaction t;
        t.parentId = group;
        t.sourceAccountId = cash;
        t.sourceAmount = amount;
        t.description = text;
        // Each amount gives its own date and status: amount 4 is dated 9 February with status 4 %
        // 3 = 1.
        t.date = ADate::FromYmd(2024, 2, 5 + static_cast<int>(amount));
        t.status = static_cast<uint8_t>(amount) % 3;
        t.importKeep = keep;
        return t;
    };
    // Group 1 keeps "line a" and "line c" but drops "line b". Group 2's only line is dropped, and
    // "unticked" is a plain row that is dropped.
    candidates = {make(1, 1, u"line a", 1), make(0, 2, u"plain", 1), make(1, 3, u"line b", 0),
                  make(1, 4, u"line c", 1), make(2, 5, u"dropped", 0), make(0, 6, u"unticked", 0)};
    const TImportCounts counts = CommitQifCandidates(db, candidates, itCustom1);
    EXPECT_EQ(counts.candidates, 6u);
    // candidates counts every row passed in, imported only the ticked ones.
    EXPECT_EQ(counts.imported, 3u);
    TTransactions stored;
    db.GetTransactions(stored, true);
    ASSERT_EQ(stored.size(), 3u);
    // Rows without a group are stored before the split's lines.
    EXPECT_EQ(stored[0].description, u"plain"); // plain rows first
    EXPECT_EQ(stored[0].parentId, 0u);
    // The group number 1 is not kept. The stored lines carry the id of a split header, which is
    // nonzero and shared by both kept lines.
    const uint64_t split = stored[1].parentId;
    ASSERT_NE(split, 0u);
    EXPECT_EQ(stored[2].parentId, split);
    // The split header is a directory-partition entry, read back as a TSplit.
    const auto* header = static_cast<const TSplit*>(db.FindEntry(split, kPartDirectories));
    ASSERT_NE(header, nullptr);
    // The texts are loaded into a copy because the found entry is reached through a const pointer.
    TSplit copy = *header;
    copy.LoadTexts(db);
    EXPECT_EQ(copy.description, u"line c"); // the texts and date of its last kept line
    EXPECT_EQ(copy.date, ADate::FromYmd(2024, 2, 9));
    // The header takes its date and status from line c: 5 + 4 = 9 February, and 4 % 3 = 1.
    EXPECT_EQ(copy.status, 1);

    // With the payee going to the payee entry, the lines' descriptions are their
    // own memos: the split takes the record's memo, which every line has as its
    // comment, and the record's number.
    TTransactions lines = {make(3, 1, u"Bread", 1), make(3, 2, u"Soap", 1)};
    for (TTransaction& l : lines) {
        l.comment = u"Weekly";
        l.customText3 = u"77";
    }
    // Group 3 is separate from group 1 above, so a second split header is made.
    ASSERT_EQ(CommitQifCandidates(db, lines, itPayee).imported, 2u);
    TTransactions all;
    db.GetTransactions(all, true);
    // The last stored transaction is one of these two lines, so its parentId leads to the new
    // header.
    const auto* weekly = static_cast<const TSplit*>(db.FindEntry(all.back().parentId, kPartDirectories));
    ASSERT_NE(weekly, nullptr);
    copy = *weekly;
    copy.LoadTexts(db);
    EXPECT_EQ(copy.description, u"Weekly");
    EXPECT_EQ(copy.comment, u"");
    EXPECT_EQ(copy.customText3, u"77");

    // The plain commit counts and stores the same way, here for two rows of which one is ticked.
    const TImportCounts plain = CommitCandidates(db, {make(0, 7, u"one", 1), make(0, 8, u"two", 0)});
    EXPECT_EQ(plain.candidates, 2u);
    EXPECT_EQ(plain.imported, 1u);
}

// Each format is read twice: once into a record list that is converted in one call, and once
// through a builder fed record by record. Both paths must give the same candidates.
TEST_F(ImportConvertTest, StreamingGivesTheSameCandidatesAsRecords)
{
    // An ASSERT inside the lambda returns only from the lambda, so a size mismatch skips the field
    // loop, not the rest of the test.
    auto same = [](const TTransactions& a, const TTransactions& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].date, b[i].date);
            EXPECT_EQ(a[i].sourceAccountId, b[i].sourceAccountId);
            EXPECT_EQ(a[i].targetAccountId, b[i].targetAccountId);
            EXPECT_EQ(a[i].sourceAmount, b[i].sourceAmount);
            EXPECT_EQ(a[i].targetAmount, b[i].targetAmount);
            EXPECT_EQ(a[i].tags.categoryId, b[i].tags.categoryId);
            EXPECT_EQ(a[i].tags.payeeId, b[i].tags.payeeId);
            EXPECT_EQ(a[i].tags.tagIds, b[i].tags.tagIds);
            EXPECT_EQ(a[i].description, b[i].description);
            EXPECT_EQ(a[i].parentId, b[i].parentId);
        }
    };
    // The QIF text holds a category list, a categorised expense with a payee, a split of two lines
    // of which one is a transfer, and a transfer to an account that does not exist.
    const std::string qif = "!Type:Cat\nNAuto:Fuel\n^\n!Type:Bank\nD01/03/24\nT-5\nLFuel\nPShell\n^\n"
                            "D02/03/24\nT-9\nSFuel\n$-4\nS[Bank]\n$-5\n^\nD03/03/24\nT7\nL[Nowhere]\n^\n";
    const auto* bytes = reinterpret_cast<const uint8_t*>(qif.data());
    TQifImportOptions qifOptions;
    qifOptions.accountId = cash;
    ImportRecords records;
    QifCategories paths;
    TImportReport report;
    ReadQifBytes(bytes, qif.size(), u"dd/MM/yy", u'.', ieAuto, records, paths, report);
    TTransactions batch, streamed;
    QifRecordsToCandidates(db, records, paths, qifOptions, batch, report);
    // The builder learns the category list through AddCategory as the reader meets it. The list
    // comes before the transactions, so Build sees the same categories that the batch call gets as
    // paths.
    TQifCandidateBuilder qifBuilder(db, qifOptions, report);
    TTransaction t;
    ReadQifBytes(
        bytes, qif.size(), u"dd/MM/yy", u'.', ieAuto,
        [&](ImportTransactionInfo&& r) {
            // Build returns false for a record that yields no candidate. Only filled candidates
            // are moved into the list, and t is reused for the next record.
            if (qifBuilder.Build(r, t))
                streamed.push_back(std::move(t));
        },
        [&](const QifCategory& entry) { qifBuilder.AddCategory(entry); }, report);
    same(batch, streamed);
    // The first expense's category resolves to the entry from the file's category list.
    EXPECT_EQ(Path(batch[0].tags.categoryId), u"Auto:Fuel");

    const std::string ofx = "<BANKTRANLIST><STMTTRN><TRNAMT>-3<NAME>Kiosk</STMTTRN><STMTTRN><TRNAMT>4</STMTTRN>";
    TOfxImportOptions ofxOptions;
    ofxOptions.accountId = bank;
    // The same records and batch are reused. Because same compares sizes, the reader and the
    // converter must replace their earlier contents rather than append to them.
    ReadOfxBytes(reinterpret_cast<const uint8_t*>(ofx.data()), ofx.size(), u'.', ieAuto, records, report);
    OfxRecordsToCandidates(db, records, ofxOptions, batch);
    streamed.clear();
    TOfxCandidateBuilder ofxBuilder(db, ofxOptions);
    ReadOfxBytes(reinterpret_cast<const uint8_t*>(ofx.data()), ofx.size(), u'.', ieAuto,
                 [&](ImportTransactionInfo&& r) { streamed.push_back(ofxBuilder.Build(r)); }, report);
    same(batch, streamed);

    // Row 1 names Cash with amount -2, so it leaves cash although the default is bank. Row 2 names
    // bank with amount 3, so it reaches bank.
    const std::string csv = "01/03/24;-2;Cash;Food;a\n02/03/24;3;bank;;\n";
    TCsvMapping mapping;
    mapping.columnTypes = {ccDate, ccAmount, ccAccount, ccCategory, ccTags};
    ASSERT_TRUE(ImportCsvBytes(reinterpret_cast<const uint8_t*>(csv.data()), csv.size(), u';', ieAuto, mapping,
                               records, report));
    TCsvImportOptions csvOptions;
    csvOptions.defaultAccountId = bank;
    CsvRecordsToCandidates(db, records, csvOptions, batch);
    streamed.clear();
    TCsvCandidateBuilder csvBuilder(db, csvOptions);
    ImportCsvBytes(reinterpret_cast<const uint8_t*>(csv.data()), csv.size(), u';', ieAuto, mapping,
                   [&](ImportTransactionInfo&& r) { streamed.push_back(csvBuilder.Build(r)); }, report);
    same(batch, streamed);
    EXPECT_EQ(batch[0].sourceAccountId, cash);
    EXPECT_EQ(batch[1].targetAccountId, bank);
}

TEST_F(ImportConvertTest, CsvDebitAndCreditColumnsTakeTheirMagnitude)
{
    // A Debit column is money going out and a Credit column money coming in,
    // however the bank signs them; an Amount column keeps its sign.
    struct Row {
        // Each row is read as a real CSV line, so signs in brackets or trailing minus signs go
        // through the number reader before conversion.
        const char* name;
        std::vector<int32_t> types;
        const char* row;
        char direction; // 'o' money out of the default account, 'i' into it, 't' from Cash to Bank
        uint64_t account; // the account money leaves or reaches; 0 for the default
    };
    // Column-type lists shared by the rows below, each placed after the date column.
    const std::vector<int32_t> debit = {ccDebit}, credit = {ccCredit}, both = {ccDebit, ccCredit},
                               amount = {ccAmount};
    const Row rows[] = {
        {"debit in brackets", debit, "(29.99)", 'o', 0},
        {"debit with a trailing minus", debit, "29.99-", 'o', 0},
        {"debit with a leading minus", debit, "-29.99", 'o', 0},
        {"debit unsigned", debit, "29.99", 'o', 0},
        {"credit in brackets", credit, "(29.99)", 'i', 0},
        {"credit with a trailing minus", credit, "29.99-", 'i', 0},
        {"credit with a leading minus", credit, "-29.99", 'i', 0},
        {"credit unsigned", credit, "29.99", 'i', 0},
        {"both columns, no debit", both, "0.00;29.99", 'i', 0},
        {"both columns, no credit", both, "(29.99);0.00", 'o', 0},
        {"both columns, credit empty", both, "-29.99;", 'o', 0},
        {"amount in brackets", amount, "(29.99)", 'o', 0},
        {"amount with a trailing minus", amount, "29.99-", 'o', 0},
        {"amount unsigned", amount, "29.99", 'i', 0},
        {"debit of a named withdraw account", {ccWithdrawAccount, ccDebit}, "Bank;-29.99", 'o', 1},
        {"credit of a named target account", {ccTargetAccount, ccCredit}, "Bank;(29.99)", 'i', 1},
        {"debit of a transfer", {ccWithdrawAccount, ccTargetAccount, ccDebit}, "Cash;Bank;(29.99)", 't', 0},
        {"credit of a transfer", {ccWithdrawAccount, ccTargetAccount, ccCredit}, "Cash;Bank;29.99-", 't', 0},
    };
    for (const Row& c : rows) {
        SCOPED_TRACE(c.name);
        // Each row dated, in a first column.
        TCsvMapping mapping;
        // The date is always the first column, so the row text below starts with a date cell.
        mapping.columnTypes = {ccDate};
        mapping.columnTypes.insert(mapping.columnTypes.end(), c.types.begin(), c.types.end());
        ImportRecords records;
        TImportReport report;
        const std::string text = "05/03/24;" + std::string(c.row) + "\n";
        ASSERT_TRUE(ImportCsvBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u';', ieAuto,
                                   mapping, records, report));
        // None of the signed forms is reported as a problem.
        EXPECT_TRUE(report.problems.empty());
        TCsvImportOptions options;
        options.defaultAccountId = cash;
        TTransactions out;
        CsvRecordsToCandidates(db, records, options, out);
        ASSERT_EQ(out.size(), 1u);
        const TTransaction& t = out[0];
        // A nonzero account field means the row names Bank, so the money leaves or reaches bank
        // instead of the default cash.
        const uint64_t account = c.account ? bank : cash;
        switch (c.direction) {
        case 'o':
            EXPECT_EQ(t.sourceAccountId, account);
            EXPECT_EQ(t.targetAccountId, 0u);
            EXPECT_NEAR(t.sourceAmount, 29.99, 1e-9);
            break;
        case 'i':
            EXPECT_EQ(t.sourceAccountId, 0u);
            EXPECT_EQ(t.targetAccountId, account);
            EXPECT_NEAR(t.targetAmount, 29.99, 1e-9);
            break;
        // A transfer row keeps the magnitude on both sides: 29.99 from Cash and 29.99 to Bank.
        default:
            EXPECT_EQ(t.sourceAccountId, cash);
            EXPECT_EQ(t.targetAccountId, bank);
            EXPECT_NEAR(t.sourceAmount, 29.99, 1e-9);
            EXPECT_NEAR(t.targetAmount, 29.99, 1e-9);
            break;
        }
    }
}

// Duplicate pairing is one to one: each stored row can stand for at most one candidate, and as
// many candidates are paired as the stored rows allow.
TEST_F(ImportConvertTest, DuplicatesPairOneToOne)
{
    // A statement of two equal rows, imported after a download that held one of
    // them: one of the two is new.
    const std::string download = "<BANKTRANLIST><STMTTRN><DTPOSTED>20240305<TRNAMT>-4.50<NAME>Kiosk</STMTTRN>"
                                 "</BANKTRANLIST>";
    const std::string statement = "<BANKTRANLIST><STMTTRN><DTPOSTED>20240305<TRNAMT>-4.50<NAME>Kiosk</STMTTRN>"
                                  "<STMTTRN><DTPOSTED>20240305<TRNAMT>-4.50<NAME>Kiosk</STMTTRN>"
                                  "<STMTTRN><DTPOSTED>20240306<TRNAMT>-4.50<NAME>Kiosk</STMTTRN>"
                                  "</BANKTRANLIST>";
    TOfxImportOptions options;
    options.accountId = cash;
    // Reads the OFX, converts it against cash and marks duplicates against what is stored at that
    // moment.
    auto candidatesOf = [&](const std::string& ofx) {
        ImportRecords records;
        TImportReport report;
        EXPECT_TRUE(ReadOfxBytes(reinterpret_cast<const uint8_t*>(ofx.data()), ofx.size(), u'.', ieAuto, records,
                                 report));
        TTransactions candidates;
        OfxRecordsToCandidates(db, records, options, candidates);
        MarkDuplicates(db, candidates);
        return candidates;
    };
    auto kept = [](const TTransactions& candidates) {
        std::vector<int> flags;
        for (const TTransaction& t : candidates)
            flags.push_back(t.importKeep);
        return flags;
    };
    TTransactions first = candidatesOf(download);
    EXPECT_EQ(kept(first), (std::vector<int>{1}));
    EXPECT_EQ(CommitCandidates(db, first).imported, 1u);
    // Worked: of the two equal rows on the 5th, one pairs with the row from the download and the
    // other is new. The 6th is new too, so two are committed.
    TTransactions second = candidatesOf(statement);
    EXPECT_EQ(kept(second), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(CommitCandidates(db, second).imported, 2u);
    // Imported again, the statement is all copies.
    EXPECT_EQ(kept(candidatesOf(statement)), (std::vector<int>{0, 0, 0}));

    // Pairs by table: stored rows of one day, candidates of that day.
    const uint64_t food = AddCategory(u"Food", dkExpense);
    auto row = [&](const char16_t* text, uint64_t category) {
        TTransaction t;
        t.sourceAccountId = bank;
        t.sourceAmount = 3;
        t.description = text;
        t.tags.categoryId = category;
        t.importKeep = 1;
        return t;
    };
    struct Case {
        const char* name;
        std::vector<TTransaction> stored;
        TTransactions candidates;
        std::vector<int> kept;
    };
    // The chain case traced: Tea/0 fits both stored Teas, and the blank candidate fits all three
    // stored rows. Tea/food leaves only Tea/food. Taking first fits in order would leave Tea/food
    // without a partner. The only full pairing is Tea/0 with Tea/0, blank with Cake and Tea/food
    // with Tea/food, hence {0, 0, 0}.
    const Case cases[] = {
        {"one stored, two equal candidates", {row(u"Tea", 0)}, {row(u"Tea", 0), row(u"Tea", 0)}, {0, 1}},
        {"two stored, one candidate", {row(u"Tea", 0), row(u"Tea", 0)}, {row(u"Tea", 0)}, {0}},
        {"two stored, three candidates", {row(u"Tea", 0), row(u"Tea", 0)},
         {row(u"Tea", 0), row(u"Tea", 0), row(u"Tea", 0)}, {0, 0, 1}},
        // A candidate without text fits either stored row; it must not take the
        // only one the candidate after it fits.
        {"a loose candidate gives way", {row(u"Tea", 0), row(u"Coffee", 0)}, {row(u"", 0), row(u"Tea", 0)}, {0, 0}},
        {"a loose candidate gives way along a chain",
         {row(u"Tea", food), row(u"Tea", 0), row(u"Cake", 0)},
         {row(u"Tea", 0), row(u"", 0), row(u"Tea", food)}, {0, 0, 0}},
        {"no pair at all", {row(u"Tea", 0)}, {row(u"Coffee", 0)}, {1}},
    };
    // Rows are stored cumulatively, so each case gets a new day. This keeps its stored rows out of
    // the other cases' pairing.
    int day = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a day of its own.
        const ADate date = ADate::FromYmd(2024, 4, static_cast<uint16_t>(++day));
        for (TTransaction t : c.stored) {
            t.date = date;
            Store(t);
        }
        TTransactions candidates = c.candidates;
        for (TTransaction& t : candidates)
            t.date = date;
        MarkDuplicates(db, candidates);
        EXPECT_EQ(kept(candidates), c.kept);
    }
}

// Checks that pairing in steps through TDuplicateMarker matches one MarkDuplicates call, and that
// a step never splits one day's candidates.
TEST_F(ImportConvertTest, SteppedDuplicateMarkingEqualsOneQuery)
{
    // Stored copies on some days, candidates over a span with gaps; each step size
    // must pair exactly as the one query over the whole span does.
    auto row = [&](int day, double amount, const char16_t* text) {
        TTransaction t;
        t.sourceAccountId = cash;
        t.sourceAmount = amount;
        t.date = ADate::FromYmd(2024, 5, static_cast<uint16_t>(day));
        t.description = text;
        t.importKeep = 1;
        return t;
    };
    for (const TTransaction& t : {row(1, 5, u"A"), row(1, 5, u"A"), row(3, 7, u"B"), row(8, 2, u"C"),
                                  row(9, 2, u"C"), row(20, 4, u"D")})
        Store(t);
    // Worked: 9th C pairs, and of the three A's on the 1st the first two pair and the third is
    // new. 3rd B pairs, 4th B has nothing stored, and the blank 2 on the 8th pairs with C. Of the
    // two D's on the 20th the second is new, and the 21st is new.
    const TTransactions candidates = {row(9, 2, u"C"), row(1, 5, u"A"), row(3, 7, u"B"), row(1, 5, u"A"),
                                      row(1, 5, u"A"), row(4, 7, u"B"), row(8, 2, u""),  row(20, 4, u"D"),
                                      row(20, 4, u"D"), row(21, 4, u"D")};
    TTransactions once = candidates;
    MarkDuplicates(db, once);
    std::vector<int> expected;
    for (const TTransaction& t : once)
        expected.push_back(t.importKeep);
    EXPECT_EQ(expected, (std::vector<int>{0, 0, 0, 0, 1, 1, 0, 0, 1, 1}));
    for (size_t step : {size_t(1), size_t(2), size_t(3), size_t(100)}) {
        SCOPED_TRACE(step);
        TTransactions stepped = candidates;
        // The marker works on stepped in place, and each Step call handles up to step candidates,
        // rounded out to whole days.
        TDuplicateMarker marker(db, stepped);
        // steps counts every Step call, the final one that returns false included.
        size_t steps = 1;
        while (marker.Step(step))
            ++steps;
        // When stepping ends, every candidate has been handled.
        EXPECT_EQ(marker.Marked(), marker.Total());
        std::vector<int> kept;
        for (const TTransaction& t : stepped)
            kept.push_back(t.importKeep);
        EXPECT_EQ(kept, expected);
        // A step takes whole days: a step of one candidate still takes the three of the 1st.
        if (step == 1) {
            // The candidates fall on seven distinct days (9, 1, 3, 4, 8, 20, 21), so with a step
            // of one each call takes a whole day and seven calls are made.
            EXPECT_EQ(steps, 7u);
        }
    }
}

// A record of which neither a date nor an amount could be read makes no
// transaction, nor does one whose amount does not read or is not given, nor one
// that gives no date: its candidate comes unticked, the duplicate
// test leaves it so and does not pair it with a stored row.
TEST_F(ImportConvertTest, RecordsWithNothingReadComeUnticked)
{
    // Turns the text into bytes for the readers' pointer-and-size interface.
    auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    auto kept = [](const TTransactions& candidates) {
        std::vector<int> flags;
        for (const TTransaction& t : candidates)
            flags.push_back(t.importKeep);
        return flags;
    };
    TImportReport report;
    struct Case {
        const char* name;
        // The candidates are built inside the loop, with all cases adding to the shared report.
        std::function<TTransactions()> candidates;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"OFX",
         [&] {
             // After the two records without a date or an amount, the fourth has neither readable.
             // The fifth has a good posted date but an unreadable user date, and only the last has
             // both a readable date and amount.
             const auto b = bytes("<BANKTRANLIST><STMTTRN><NAME>Note</STMTTRN>"
                                  "<STMTTRN><DTPOSTED>20240305</STMTTRN><STMTTRN><TRNAMT>-1</STMTTRN>"
                                  "<STMTTRN><DTPOSTED>junk<TRNAMT>ten</STMTTRN>"
                                  "<STMTTRN><DTPOSTED>20240305<DTUSER>bad</STMTTRN>"
                                  "<STMTTRN><DTPOSTED>20240305<TRNAMT>-2</STMTTRN></BANKTRANLIST>");
             ImportRecords records;
             EXPECT_TRUE(ReadOfxBytes(b.data(), b.size(), u'.', ieAuto, records, report));
             TOfxImportOptions options;
             options.accountId = cash;
             TTransactions c;
             OfxRecordsToCandidates(db, records, options, c);
             return c;
         },
         {0, 0, 0, 0, 0, 1}}, // the second gives no amount, the third no date
        {"QIF",
         [&] {
             const auto b = bytes("!Type:Bank\nPNote\n^\nD05/03/24\n^\nT-1\n^\nDjunk\nTten\n^\n"
                                  "SFood\nEline\n^\nD05/03/24\nSFood\n$-1\nSRent\n^\nSFood\n$-2\nSRent\n^\n");
             ImportRecords records;
             QifCategories categories;
             EXPECT_TRUE(ReadQifBytes(b.data(), b.size(), u"dd/MM/yy", u'.', ieAuto, records, categories, report));
             TQifImportOptions options;
             options.accountId = cash;
             TTransactions c;
             QifRecordsToCandidates(db, records, categories, options, c, report);
             return c;
         },
         // the second and the second line of the first dated split give no amount,
         // the third and the last split no date
         {0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"CSV",
         [&] {
             // With the columns date, name, amount and quantity, only the third row, which has an
             // empty date cell and amount 4.50, comes ticked.
             const auto b = bytes("Milk\n05/03/24;Bakery\n;Refund;4.50\njunk;Odd;x\n;Pieces;;3\n");
             TCsvMapping mapping;
             mapping.columnTypes = {ccDate, ccName, ccAmount, ccQuantity};
             ImportRecords records;
             EXPECT_TRUE(ImportCsvBytes(b.data(), b.size(), u';', ieAuto, mapping, records, report));
             TCsvImportOptions options;
             options.defaultAccountId = cash;
             TTransactions c;
             CsvRecordsToCandidates(db, records, options, c);
             return c;
         },
         {0, 0, 1, 0, 0}}, // the second row's amount cell is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTransactions candidates = c.candidates();
        EXPECT_EQ(kept(candidates), c.kept);
        MarkDuplicates(db, candidates); // nothing stored: every candidate stays as it came
        EXPECT_EQ(kept(candidates), c.kept);
    }

    // A stored row that an unticked row and a ticked candidate both fit pairs with
    // the candidate.
    TTransaction stored = Line(cash, 0, 5, u"Tea");
    stored.date = ADate::FromYmd(2024, 3, 5);
    Store(stored);
    TTransaction loose = Line(cash, 0, 5);
    loose.date = stored.date;
    loose.importKeep = 0;
    TTransaction tea = stored;
    tea.importKeep = 1;
    TTransactions candidates = {loose, tea};
    MarkDuplicates(db, candidates);
    // The ticked copy takes the stored row and is unticked as a duplicate. The loose one stays
    // unticked.
    EXPECT_EQ(kept(candidates), (std::vector<int>{0, 0}));
}

// A record whose date does not read, or that gives none (dated today by the
// reader), comes unticked in every format, and the duplicate test neither ticks it
// nor pairs it with a row stored today: that row is the copy of a record that the
// file dates today.
TEST_F(ImportConvertTest, RecordsWithoutADateAsWrittenComeUnticked)
{
    // A row stored with today's date, which only the record genuinely dated today in the file
    // should pair with.
    TTransaction stored = Line(cash, 0, 5);
    stored.date = ADate::Today();
    Store(stored);
    // A new import undo step is opened after the row is stored, so the conversions below run
    // inside one.
    db.BeginUndoStep(ukImport);
    auto kept = [](const TTransactions& candidates) {
        std::vector<int> flags;
        for (const TTransaction& t : candidates)
            flags.push_back(t.importKeep);
        return flags;
    };
    std::vector<ImportTransactionInfo> records = {Record(-5, ikExpense), Record(-5, ikExpense),
                                                  Record(-5, ikExpense), Record(-5, ikExpense)};
    // Records 1 to 3 carry today's date. Record 0 keeps 5 March, where nothing is stored.
    for (size_t i = 1; i < records.size(); ++i)
        records[i].Date = TodayDateTime();
    // Record 1's date did not read and record 2 gave none. Both carry today only as a shown date.
    records[1].DateUnread = 1;
    records[2].DateMissing = 1;
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        TTransactions c;
        if (format == 0) {
            TOfxImportOptions options;
            options.accountId = cash;
            OfxRecordsToCandidates(db, records, options, c);
        } else if (format == 1) {
            TQifImportOptions options;
            options.accountId = cash;
            TImportReport notes;
            QifRecordsToCandidates(db, records, {}, options, c, notes);
        } else {
            // The CSV converter takes the amount only when HasAmount is set, so the shared records
            // get the flag in a copy.
            std::vector<ImportTransactionInfo> rows = records;
            for (ImportTransactionInfo& r : rows)
                r.HasAmount = 1;
            TCsvImportOptions options;
            options.defaultAccountId = cash;
            CsvRecordsToCandidates(db, rows, options, c);
        }
        ASSERT_EQ(c.size(), 4u);
        EXPECT_EQ(c[1].date, ADate::Today()); // the date shown: today
        EXPECT_EQ(c[2].date, ADate::Today());
        EXPECT_EQ(kept(c), (std::vector<int>{1, 0, 0, 1}));
        MarkDuplicates(db, c);
        // Only record 3, dated today as written, pairs with the stored row. Records 1 and 2 stay
        // unticked and leave it free.
        EXPECT_EQ(kept(c), (std::vector<int>{1, 0, 0, 0}));
    }
}

// With new entries held for the commit, building candidates makes no directory
// entry; the commit makes those of the kept rows, in list order, as reading the
// rows one by one would have (a name alone finds the level a path before it made),
// and none of the rows left out.
TEST_F(ImportConvertTest, NewEntriesAreMadeByTheCommitForTheKeptRowsOnly)
{
    // Food is an existing entry, so a row naming it gets its stored id while new names are held as
    // pending.
    const uint64_t food = AddCategory(u"Food", dkTransaction);
    auto csvRecord = [&](const std::u16string& category, const std::u16string& payee,
                         std::vector<std::u16string> tags) {
        ImportTransactionInfo r = Record(-5, ikExpense);
        r.HasAmount = 1;
        r.Category = category;
        r.Payee = payee;
        r.Tags = std::move(tags);
        return r;
    };
    const ImportRecords records = {
        csvRecord(u"Food:Groceries", u"Baker", {u"Work", u"WORK"}), // a level below one that is stored
        csvRecord(u"Groceries", u"Baker", {u"work"}),               // the level the row above makes
        csvRecord(u"Fuel", u"Station", {u"car"}),                   // left out
        csvRecord(u"Food", u"", {}),                                // stored already
    };
    const size_t entries = db.PartitionEntries(kPartDirectories).size();
    // Entries that do not exist yet are held here, and candidates refer to them by ids known only
    // to pending until the commit.
    TNewEntries pending(db);
    TCsvImportOptions options;
    options.defaultAccountId = cash;
    options.newEntries = &pending;
    TTransactions candidates;
    CsvRecordsToCandidates(db, records, options, candidates);
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(db.PartitionEntries(kPartDirectories).size(), entries) << "nothing made while building";
    EXPECT_EQ(candidates[3].tags.categoryId, food);
    // A pending id knows its own name and full path but is not yet in the db, while a stored id
    // such as food is not held as pending.
    ASSERT_NE(pending.NameOf(candidates[0].tags.categoryId), nullptr);
    EXPECT_EQ(*pending.NameOf(candidates[0].tags.categoryId), u"Groceries");
    EXPECT_EQ(*pending.PathOf(candidates[0].tags.categoryId), u"Food:Groceries");
    EXPECT_EQ(db.FindEntry(candidates[0].tags.categoryId, kPartDirectories), nullptr);
    EXPECT_EQ(pending.NameOf(food), nullptr);

    // Dropping row 2 must also drop the new entries only it names.
    candidates[2].importKeep = 0;
    EXPECT_EQ(CommitCandidates(db, candidates, &pending).imported, 3u);
    TTransactions stored;
    db.GetTransactions(stored, true);
    ASSERT_EQ(stored.size(), 3u);
    // Stored rows keep candidate order without the dropped one, so stored[0], stored[1] and
    // stored[2] come from candidates 0, 1 and 3.
    const uint64_t groceries = stored[0].tags.categoryId;
    EXPECT_EQ(Path(groceries), u"Food:Groceries");
    // Row 1's bare "Groceries" resolved to the entry row 0 made, not to a new level under the
    // root.
    EXPECT_EQ(stored[1].tags.categoryId, groceries);
    EXPECT_EQ(stored[2].tags.categoryId, food);
    EXPECT_EQ(Path(stored[0].tags.payeeId), u"Baker");
    EXPECT_EQ(stored[1].tags.payeeId, stored[0].tags.payeeId);
    ASSERT_EQ(stored[0].tags.tagIds.size(), 1u) << "two names of one tag make one tag";
    // "Work", "WORK" and "work" are one tag, shared by both rows.
    EXPECT_EQ(stored[1].tags.tagIds, stored[0].tags.tagIds);
    // Groceries, Baker and Work: Fuel, Station and car were never made.
    EXPECT_EQ(db.PartitionEntries(kPartDirectories).size(), entries + 3);
    // Each name used only by the dropped row is looked up under the categories, payees and tags
    // roots, and none exists.
    for (const std::u16string name : {u"Fuel", u"Station", u"car"})
        for (uint64_t root : {dkTransaction, dkPayees, dkTags})
            EXPECT_EQ(FindOrCreateCategory(root, name, u":", false, db), 0u) << rtl::ToUtf8(name);
}
