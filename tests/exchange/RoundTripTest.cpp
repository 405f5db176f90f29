// Files written by the writers read back into the same transactions: a QIF export
// imported into an empty account, a CSV export imported after its rows were
// deleted, and both exports of a rich database imported into a new database, with
// what each format cannot carry stated.
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/CsvWriter.h"
#include "exchange/formats/ImportConvert.h"
#include "exchange/formats/QifReader.h"
#include "exchange/formats/QifWriter.h"
#include "tests/exchange/ExchangeFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace ExportUtils;
using namespace kelbo;

namespace {

class RoundTripTest : public exchange_test::ExchangeTest {
protected:
    // Ids of the categories SetUp creates. The tests compare these ids with the tags of the rows
    // read back.
    uint64_t groceries = 0, salary = 0, shop = 0, employer = 0, ann = 0, trip = 0, work = 0, home = 0;

    ADate March(int day) { return ADate::FromYmd(2024, 2, static_cast<uint16_t>(day)); }

    void SetUp() override
    {
        ExchangeTest::SetUp();
        // Each category is made through the fixture's Category helper, from its kind and a
        // ':'-separated path.
        groceries = Category(dkExpense, u"Food:Groceries");
        salary = Category(dkIncome, u"Salary");
        shop = Category(dkPayees, u"Shops:Corner shop");
        employer = Category(dkPayees, u"Employer");
        ann = Category(dkFamilyMembers, u"Ann");
        trip = Category(dkProjects, u"Trip");
        work = Category(dkTags, u"Work");
        home = Category(dkTags, u"Home:Garden");
    }

    TTransaction Row(uint64_t source, uint64_t target, double amount, int day, uint8_t status)
    {
        TTransaction t = Line(source, target, amount);
        t.date = March(day);
        // The time is in milliseconds and differs from day to day. For example, day 1 gives 9 *
        // 3600000 + 1000, which is 09:00:01.
        t.timeOfDay = static_cast<uint32_t>((8 + day % 10) * 3600000 + day * 1000);
        t.status = status;
        return t;
    }
    // The account's rows in a fixed order, by date and then by id, so that two lists can be
    // compared.
    TTransactions Stored(uint64_t account)
    {
        TTransactions all, out;
        db.GetTransactions(all, true);
        for (const TTransaction& t : all)
            if (t.sourceAccountId == account || t.targetAccountId == account)
                out.push_back(t);
        std::stable_sort(out.begin(), out.end(), [](const TTransaction& a, const TTransaction& b) {
            return a.date != b.date ? a.date < b.date : a.Id() < b.Id();
        });
        return out;
    }
};

} // namespace

TEST_F(RoundTripTest, QifExportImportsIntoAnEmptyAccount)
{
    TTransaction milk = Row(cash, 0, 12.5, 1, tsCleared);
    // The non-ASCII characters must survive the UTF-16 file and its reading.
    milk.description = u"Milk \u00e9\u20ac";
    milk.customText1 = u"1001";
    milk.tags.categoryId = groceries;
    milk.tags.payeeId = shop;
    Store(milk);
    TTransaction pay = Row(0, cash, 2500, 2, tsReconciled);
    pay.tags.categoryId = salary;
    pay.tags.payeeId = employer;
    Store(pay);
    Store(Row(bank, cash, 50, 5, tsReconciled));
    Store(Row(cash, bank, 20.25, 6, tsCleared));
    TSplit split;
    split.date = March(10);
    split.status = tsCleared;
    split.description = u"Weekly shopping";
    // The split has an expense with a category, a transfer to the bank without a category, and an
    // income into cash.
    split.lines = {Line(cash, 0, 20, u"Bread", groceries), Line(cash, bank, 30, u"", 0), Line(0, cash, 4, u"Refund", salary)};
    db.BeginUndoStep(ukAdd);
    ASSERT_TRUE(db.SaveSplit(split));

    TQifExport options;
    options.accountId = cash;
    options.firstDay = March(1);
    options.lastDay = March(31);
    options.checkNumberSource = 1;
    options.exportCategories = true;
    options.openingBalance = QifOpeningBalance(db, cash, options.firstDay);
    // The same date format is passed to the reader below, so the four-digit year is read back as
    // written.
    options.dateFormat = u"dd.MM.yyyy";
    TTransactions rows;
    QueryQifExportRows(db, cash, options.firstDay, options.lastDay, rows);
    const std::u16string path = (dir / "cash.qif").u16string();
    ASSERT_TRUE(WriteQifFile(db, path, eeUtf16Le, rows, options));

    // A new, empty account receives the import, which keeps its rows apart from those of cash.
    const uint64_t imported = AddAccount(u"Imported", currency);
    ImportRecords records;
    QifCategories categories;
    TImportReport report;
    ASSERT_TRUE(ReadQifFile(path, options.dateFormat, u'.', ieAuto, records, categories, report));
    EXPECT_TRUE(report.problems.empty());
    db.BeginUndoStep(ukImport);
    TQifImportOptions importOptions;
    importOptions.accountId = imported;
    // itCustom1 puts each record's number back into customText1, where the export took it from.
    importOptions.checkNumber = itCustom1;
    TTransactions candidates;
    QifRecordsToCandidates(db, records, categories, importOptions, candidates, report);
    EXPECT_TRUE(report.problems.empty());
    const TImportCounts counts = CommitQifCandidates(db, candidates, importOptions.payee);
    // Seven: the four plain rows of cash and the split's three lines.
    EXPECT_EQ(counts.imported, 7u);

    const TTransactions before = Stored(cash);
    const TTransactions after = Stored(imported);
    ASSERT_EQ(after.size(), before.size());
    // other gives the account on the far side of the row. signedAmount is negative when money
    // leaves the given account.
    auto other = [](const TTransaction& t, uint64_t account) {
        return t.sourceAccountId == account ? t.targetAccountId : t.sourceAccountId;
    };
    auto signedAmount = [](const TTransaction& t, uint64_t account) {
        return t.sourceAccountId == account ? -t.sourceAmount : t.targetAmount;
    };
    // Plain rows first in the import, then the split lines: match them by content.
    for (const TTransaction& b : before) {
        SCOPED_TRACE(rtl::ToUtf8(b.description));
        auto it = std::find_if(after.begin(), after.end(), [&](const TTransaction& a) {
            // Rows are matched by date, signed amount, other account and whether they are split
            // lines. Their order after the import differs from the original.
            return a.date == b.date && signedAmount(a, imported) == signedAmount(b, cash) &&
                   other(a, imported) == other(b, cash) && (a.parentId != 0) == (b.parentId != 0);
        });
        ASSERT_NE(it, after.end());
        EXPECT_EQ(it->tags.categoryId, b.tags.categoryId);
        EXPECT_EQ(it->description, b.description);
        EXPECT_EQ(it->status, b.status);
        // Payee and number are compared only for plain rows. A split's lines get theirs from the
        // record as a whole.
        if (b.parentId == 0) {
            EXPECT_EQ(it->tags.payeeId, b.tags.payeeId);
            EXPECT_EQ(it->customText1, b.customText1);
        }
    }
}

TEST_F(RoundTripTest, CsvExportReadsBackIntoTheSameTransactions)
{
    TTransaction lunch = Row(cash, 0, 12.5, 1, tsCleared);
    // The description holds the delimiter, quotes and a CRLF, so the writer must quote the field
    // and the reader must undo that.
    lunch.description = u"Lunch; \"special\"\r\nwith dessert";
    lunch.comment = u"Caf\u00e9 \u20ac";
    lunch.tags.categoryId = groceries;
    lunch.tags.payeeId = shop;
    lunch.tags.familyMemberId = ann;
    lunch.tags.projectId = trip;
    lunch.tags.AddTag(work);
    lunch.tags.AddTag(home);
    lunch.customText1 = u"A-1";
    lunch.customText3 = u"x";
    lunch.customCheck = 1;
    lunch.tax = 1.25;
    Store(lunch);
    TTransaction pay = Row(0, bank, 2500, 2, tsReconciled);
    pay.tags.categoryId = salary;
    Store(pay);
    Store(Row(bank, cash, 50, 5, tsUncleared));

    TTransactions rows;
    // The query takes the March rows in the default currency, with every other filter left empty.
    db.QueryTransactions(rows, db.DefaultCurrencyId, March(1), March(31), {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(rows.size(), 3u);
    // The same list of ids gives the export's columns and the import mapping, so each column is
    // read back as the field it was written from.
    const std::vector<int32_t> ids = {ccDate, ccTime, ccName, ccComment, ccWithdrawAccount, ccTargetAccount,
                                      ccDebit, ccCredit, ccCategory, ccFamilyMember, ccPayee, ccProject, ccTags,
                                      ccStatus, ccCustom1, ccCustomFlag, ccCustom2, ccTax};
    const std::vector<Settings::TColumn> columns = Columns(ids);
    CsvExportRequest request;
    request.FileName = (dir / "all.csv").u16string();
    request.Encoding = eeUtf16Be;
    request.DateFormat = u"dd/MM/yyyy";
    request.TimeFormat = u"HH:mm:ss";
    // A decimal comma sits beside a ';' delimiter, and the mapping below reads it with the same
    // comma.
    request.DecimalSeparator = u',';
    request.Delimiter = u';';
    request.Transactions = &rows;
    request.Columns = &columns;
    ASSERT_TRUE(WriteCsvFile(db, request));

    // The original rows are kept before every transaction is deleted, so that the import has to
    // recreate all three.
    TTransactions before;
    db.GetTransactions(before, true);
    db.BeginUndoStep(ukDelete);
    for (const TTransaction& t : before)
        ASSERT_TRUE(db.RemoveTransaction(t.Id()));

    TCsvMapping mapping;
    mapping.columnTypes = ids;
    mapping.firstRow = 2;
    mapping.dateFormat = request.DateFormat;
    mapping.timeFormat = request.TimeFormat;
    mapping.decimalSeparator = u',';
    ImportRecords records;
    TImportReport report;
    ASSERT_TRUE(ImportCsvFile(request.FileName, u';', ieAuto, mapping, records, report));
    EXPECT_TRUE(report.problems.empty());
    db.BeginUndoStep(ukImport);
    TTransactions candidates;
    TCsvImportOptions options;
    options.defaultAccountId = cash;
    CsvRecordsToCandidates(db, records, options, candidates);
    EXPECT_EQ(CommitCandidates(db, candidates).imported, 3u);

    TTransactions after;
    db.GetTransactions(after, true);
    ASSERT_EQ(after.size(), before.size());
    // Rows are compared by position, so the import must store them in the same order they had
    // before.
    for (size_t i = 0; i < before.size(); ++i) {
        const TTransaction& b = before[i];
        const TTransaction& a = after[i];
        SCOPED_TRACE(rtl::ToUtf8(b.description));
        EXPECT_EQ(a.date, b.date);
        EXPECT_EQ(a.timeOfDay, b.timeOfDay);
        EXPECT_EQ(a.sourceAccountId, b.sourceAccountId);
        EXPECT_EQ(a.targetAccountId, b.targetAccountId);
        // Amounts are compared only on a side that has an account.
        EXPECT_EQ(a.sourceAccountId ? a.sourceAmount : 0, b.sourceAccountId ? b.sourceAmount : 0);
        EXPECT_EQ(a.targetAccountId ? a.targetAmount : 0, b.targetAccountId ? b.targetAmount : 0);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.tags.categoryId, b.tags.categoryId);
        EXPECT_EQ(a.tags.payeeId, b.tags.payeeId);
        EXPECT_EQ(a.tags.familyMemberId, b.tags.familyMemberId);
        EXPECT_EQ(a.tags.projectId, b.tags.projectId);
        EXPECT_EQ(a.tags.tagIds, b.tags.tagIds);
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.comment, b.comment);
        EXPECT_EQ(a.customText1, b.customText1);
        EXPECT_EQ(a.customText3, b.customText3);
        EXPECT_EQ(a.customCheck, b.customCheck);
        EXPECT_EQ(a.tax, b.tax);
    }
}

namespace {

// A transaction of one account as the user reads it, by names rather than ids, so
// that two databases can be compared: the signed amount in cents for the account,
// the account on the other side, the category with its kind (the root it lies
// under), the payee, the texts, and for a split line its split's texts.
struct TSeen {
    ADate date;
    // Amounts are kept in whole cents so that two databases compare exactly, with no
    // floating-point error.
    int64_t cents = 0;
    std::u16string other;
    std::u16string category;
    // The id RootOf gives for the category, which the fixture returns for rows without one as
    // well.
    uint64_t kind = 0;
    std::u16string payee;
    std::u16string description, comment, number;
    uint8_t status = 0;
    uint32_t timeOfDay = 0;
    bool line = false; // of a split
    // Set only for split lines, from the split the line belongs to.
    std::u16string splitDescription, splitNumber;
    bool operator==(const TSeen&) const = default;
};

// Googletest uses this to print a TSeen in a failed comparison. The month is printed plus one,
// since months count from zero.
void PrintTo(const TSeen& s, std::ostream* os)
{
    *os << s.date.Year() << "-" << s.date.Month() + 1 << "-" << s.date.Day() << " " << s.cents << " ["
        << rtl::ToUtf8(s.other) << "] " << rtl::ToUtf8(s.category) << " (" << s.kind << ") payee "
        << rtl::ToUtf8(s.payee) << " \"" << rtl::ToUtf8(s.description) << "\" notes \"" << rtl::ToUtf8(s.comment)
        << "\" no. " << rtl::ToUtf8(s.number) << " status " << int(s.status) << " at " << s.timeOfDay
        << (s.line ? " line of \"" + rtl::ToUtf8(s.splitDescription) + "\" no. " + rtl::ToUtf8(s.splitNumber) : "");
}

// The account's transactions by day; on one day plain ones first, the lines of a
// split in their order.
std::vector<TSeen> SeenIn(TDataBase& d, uint64_t account)
{
    TTransactions all;
    d.GetTransactions(all, true);
    std::vector<const TTransaction*> rows;
    for (const TTransaction& t : all)
        if (t.sourceAccountId == account || t.targetAccountId == account)
            rows.push_back(&t);
    // Sorted by date, then plain rows before split lines, then by id.
    std::stable_sort(rows.begin(), rows.end(), [](const TTransaction* a, const TTransaction* b) {
        if (a->date != b->date)
            return a->date < b->date;
        if ((a->parentId != 0) != (b->parentId != 0))
            return a->parentId == 0;
        return a->Id() < b->Id();
    });
    std::vector<TSeen> seen;
    for (const TTransaction* t : rows) {
        TSeen s;
        s.date = t->date;
        const bool out = t->sourceAccountId == account;
        // The amount is rounded to cents with its sign for the account. For example, an outgoing
        // 12.34 gives -1234.
        s.cents = std::llround((out ? -t->sourceAmount : t->targetAmount) * 100);
        const uint64_t other = out ? t->targetAccountId : t->sourceAccountId;
        // The other side is empty when the row has a category instead of an account.
        s.other = other ? d.GetAccountName(other) : u"";
        s.category = t->tags.categoryId ? d.GetCategoryPath(t->tags.categoryId, u":") : u"";
        s.kind = exchange_test::RootOf(d, t->tags.categoryId);
        s.payee = t->tags.payeeId ? d.GetCategoryPath(t->tags.payeeId, u":") : u"";
        s.description = t->description;
        s.comment = t->comment;
        s.number = t->customText1;
        s.status = t->status;
        s.timeOfDay = t->timeOfDay;
        if (t->parentId != 0) {
            s.line = true;
            // dynamic_cast gives null when the entry is not a split, in which case the split's
            // texts stay empty. The texts are loaded on a copy.
            const auto* split = dynamic_cast<const TSplit*>(d.FindEntry(t->parentId, kPartDirectories));
            if (split) {
                TSplit copy = *split;
                copy.LoadTexts(d);
                s.splitDescription = copy.description;
                s.splitNumber = copy.customText1;
                // A split line must carry the date and status of its split.
                EXPECT_EQ(copy.date, t->date);
                EXPECT_EQ(copy.status, t->status);
            }
        }
        seen.push_back(s);
    }
    return seen;
}

int64_t SumOf(const std::vector<TSeen>& seen)
{
    int64_t sum = 0;
    for (const TSeen& s : seen)
        sum += s.cents;
    return sum;
}

// A database rich in what the user writes: two accounts, categories of both kinds
// and of both together with levels below, payees with non-ASCII names, and over
// four years incomes, expenses, transfers both ways and a split whose lines are an
// expense with a category, a transfer, an expense without category and an income.
// The files are read into a new database holding empty accounts of the same names.
class RichRoundTrip : public exchange_test::ExchangeTest {
protected:
    uint64_t giro = 0, savings = 0;
    std::unique_ptr<TDataBase> fresh;
    uint64_t freshGiro = 0;

    void SetUp() override
    {
        ExchangeTest::SetUp();
        giro = AddAccount(u"Girokonto Z\u00fcrich", currency);
        savings = AddAccount(u"Sparkonto", currency);
        const uint64_t bakery = Category(dkExpense, u"Lebensmittel:B\u00e4ckerei");
        const uint64_t household = Category(dkExpense, u"Haushalt");
        const uint64_t salary = Category(dkIncome, u"Gehalt");
        const uint64_t interest = Category(dkIncome, u"Zinsen:Pfand");
        const uint64_t misc = Category(dkTransaction, u"Sonstiges");
        const uint64_t mueller = Category(dkPayees, u"M\u00fcller & S\u00f6hne");
        const uint64_t employer = Category(dkPayees, u"Arbeitgeber AG");
        const uint64_t shop = Category(dkPayees, u"L\u00e4den:B\u00e4ckerei Z\u00fcrich");

        auto row = [&](uint64_t source, uint64_t target, double amount, ADate date, uint8_t status,
                       std::u16string description, uint64_t category, uint64_t payee) {
            TTransaction t = Line(source, target, amount, std::move(description), category);
            t.date = date;
            // Every row gets 09:00 plus one minute per day of the month. For example, the 15th
            // gives 09:15:00.
            t.timeOfDay = 9 * 3600000 + date.Day() * 60000;
            t.status = status;
            t.tags.payeeId = payee;
            return t;
        };
        // Months count from zero, so this is 30 December 2022.
        TTransaction pay = row(0, giro, 2500.55, ADate::FromYmd(2022, 11, 30), tsReconciled, u"Lohn Dezember",
                               salary, employer);
        pay.customText1 = u"A-17";
        Store(pay);
        TTransaction rolls = row(giro, 0, 12.34, ADate::FromYmd(2023, 0, 15), tsCleared,
                                 u"Br\u00f6tchen aus Z\u00fcrich", bakery, mueller);
        rolls.comment = u"nur sonntags";
        Store(rolls);
        Store(row(giro, savings, 100.01, ADate::FromYmd(2023, 5, 1), tsUncleared, u"Sparen", 0, 0));
        Store(row(giro, 0, 45.67, ADate::FromYmd(2023, 6, 7), tsCleared, u"Eimer", household, shop));
        // This row touches only the savings account, so the giro's lists never include it.
        Store(row(0, savings, 1.23, ADate::FromYmd(2023, 7, 8), tsCleared, u"Not in the account", interest, 0));
        Store(row(savings, giro, 50.5, ADate::FromYmd(2024, 1, 29), tsCleared, u"Zur\u00fcck", 0, 0));
        Store(row(giro, 0, 0.99, ADate::FromYmd(2025, 0, 2), tsUncleared, u"", misc, 0));

        TSplit split;
        split.date = ADate::FromYmd(2024, 2, 10);
        split.timeOfDay = 18 * 3600000;
        split.status = tsCleared;
        split.description = u"Wocheneinkauf Z\u00fcrich";
        split.customText1 = u"991";
        split.lines = {Line(giro, 0, 20.10, u"Brot", bakery), Line(giro, savings, 30, u"R\u00fccklage"),
                       Line(giro, 0, 5.55, u"Trinkgeld"), Line(0, giro, 4.44, u"Pfand zur\u00fcck", interest)};
        // Every line names the same payee.
        for (TTransaction& l : split.lines)
            l.tags.payeeId = mueller;
        db.BeginUndoStep(ukAdd);
        ASSERT_TRUE(db.SaveSplit(split));

        // The second database is created, opened and logged into as user 0, with no rows, and the
        // files are read into it.
        fresh = std::make_unique<TDataBase>();
        const std::u16string freshPath = (dir / "new.kbf").u16string();
        ASSERT_EQ(fresh->CreateNew(freshPath), drDone);
        ASSERT_EQ(fresh->Open(freshPath), drDone);
        ASSERT_TRUE(fresh->Login(0));
        // Accounts of the same names are made so that SeenIn's account names match between the two
        // databases. Only the giro's id is kept.
        for (const std::u16string& name : {db.GetAccountName(giro), db.GetAccountName(savings)}) {
            TAccount a;
            a.name = name;
            a.currencyId = fresh->DefaultCurrencyId;
            fresh->BeginUndoStep(ukAdd);
            std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
            const uint64_t id = fresh->AddEntry(e, 0, CurrentStamp());
            if (name == db.GetAccountName(giro))
                freshGiro = id;
        }
        ASSERT_NE(freshGiro, 0u);
    }

    // The preview's path without its window: likely copies marked, then the commit.
    template <class Commit>
    TImportCounts Accept(TTransactions& candidates, Commit commit)
    {
        // Both tests expect every candidate imported, so nothing in the fresh database may be
        // taken for a copy.
        MarkDuplicates(*fresh, candidates);
        return commit(candidates);
    }
};

} // namespace

TEST_F(RichRoundTrip, QifCarriesWhatTheUserWrote)
{
    const std::vector<TSeen> before = SeenIn(db, giro);
    // Ten: the six plain rows of the giro and the split's four lines.
    ASSERT_EQ(before.size(), 10u);

    TQifExport options;
    options.accountId = giro;
    // The range covers every row, so the opening balance counts nothing before it.
    options.firstDay = ADate::FromYmd(2022, 0, 1);
    options.lastDay = ADate::FromYmd(2025, 11, 31);
    options.dateFormat = u"dd.MM.yyyy";
    options.checkNumberSource = 1;
    options.exportCategories = true;
    options.openingBalance = QifOpeningBalance(db, giro, options.firstDay);
    TTransactions rows;
    QueryQifExportRows(db, giro, options.firstDay, options.lastDay, rows);
    const std::u16string path = (dir / "giro.qif").u16string();
    ASSERT_TRUE(WriteQifFile(db, path, eeUtf8, rows, options));

    ImportRecords records;
    QifCategories categories;
    TImportReport report;
    ASSERT_TRUE(ReadQifFile(path, options.dateFormat, u'.', ieAuto, records, categories, report));
    fresh->BeginUndoStep(ukImport);
    TQifImportOptions importOptions;
    importOptions.accountId = freshGiro;
    importOptions.checkNumber = itCustom1;
    TTransactions candidates;
    QifRecordsToCandidates(*fresh, records, categories, importOptions, candidates, report);
    // Each problem of the import becomes a failure naming its line.
    for (const ImportProblem& p : report.problems)
        ADD_FAILURE() << "line " << p.line << ": " << rtl::ToUtf8(p.text);
    const TImportCounts counts =
        Accept(candidates, [&](const TTransactions& c) { return CommitQifCandidates(*fresh, c, importOptions.payee); });
    EXPECT_EQ(counts.candidates, 10u);
    EXPECT_EQ(counts.imported, 10u);

    // What QIF cannot carry: notes (a record has one memo, the description), the
    // time of day, and per line what belongs to the record as a whole: each line
    // of a split takes the record's memo as its notes and its number.
    std::vector<TSeen> expected = before;
    for (TSeen& s : expected) {
        s.comment = s.line ? s.splitDescription : u"";
        if (s.line)
            s.number = s.splitNumber;
        s.timeOfDay = 0;
    }
    std::vector<TSeen> after = SeenIn(*fresh, freshGiro);
    for (TSeen& s : after)
        s.timeOfDay = 0;
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_EQ(SumOf(after), SumOf(before));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(after[i], expected[i]) << i;
    // 2500.55 - 12.34 - 100.01 - 45.67 + 50.50 - 20.10 - 30 - 5.55 + 4.44 - 0.99 = 2340.83, that
    // is 234083 cents.
    EXPECT_EQ(SumOf(before), 250055 - 1234 - 10001 - 4567 + 5050 - 2010 - 3000 - 555 + 444 - 99);
}

TEST_F(RichRoundTrip, CsvCarriesWhatTheUserWrote)
{
    const std::vector<TSeen> before = SeenIn(db, giro);
    TTransactions rows;
    // The query takes the giro's rows over the same four years the QIF test exports.
    db.QueryTransactions(rows, currency, ADate::FromYmd(2022, 0, 1), ADate::FromYmd(2025, 11, 31), {giro}, {}, {},
                         {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    const std::vector<int32_t> ids = {ccDate,  ccTime,     ccName,  ccComment, ccWithdrawAccount, ccTargetAccount,
                                      ccDebit, ccCredit,   ccCategory, ccPayee, ccStatus, ccCustom1};
    const std::vector<Settings::TColumn> columns = Columns(ids);
    CsvExportRequest request;
    request.FileName = (dir / "giro.csv").u16string();
    request.Encoding = eeUtf16Le;
    request.DateFormat = u"dd.MM.yyyy";
    request.TimeFormat = u"HH:mm:ss";
    request.AccountIds = {giro};
    request.Transactions = &rows;
    request.Columns = &columns;
    ASSERT_TRUE(WriteCsvFile(db, request));

    TCsvMapping mapping;
    mapping.columnTypes = ids;
    mapping.firstRow = 2;
    mapping.dateFormat = request.DateFormat;
    mapping.timeFormat = request.TimeFormat;
    ImportRecords records;
    TImportReport report;
    // The reader is given ';' although the request sets no delimiter, so this relies on the
    // writer's default.
    ASSERT_TRUE(ImportCsvFile(request.FileName, u';', ieAuto, mapping, records, report));
    for (const ImportProblem& p : report.problems)
        ADD_FAILURE() << "line " << p.line << ": " << rtl::ToUtf8(p.text);
    fresh->BeginUndoStep(ukImport);
    TTransactions candidates;
    TCsvImportOptions options;
    options.defaultAccountId = freshGiro;
    CsvRecordsToCandidates(*fresh, records, options, candidates);
    const TImportCounts counts =
        Accept(candidates, [&](const TTransactions& c) { return CommitCandidates(*fresh, c); });
    // The split's four lines come back as four plain rows, so ten rows in all.
    EXPECT_EQ(counts.imported, 10u);

    // What CSV cannot carry: a row names its category's path, not its kind (the
    // import makes categories of income and expenses alike), and the lines of a
    // split come as rows of their own, without the split's texts.
    std::vector<TSeen> expected = before;
    for (TSeen& s : expected) {
        // Every category, income or expense, comes back as dkTransaction. Rows without a category
        // keep kind 0.
        if (s.kind != 0)
            s.kind = dkTransaction;
        s.line = false;
        s.splitDescription.clear();
        s.splitNumber.clear();
    }
    const std::vector<TSeen> after = SeenIn(*fresh, freshGiro);
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_EQ(SumOf(after), SumOf(before));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(after[i], expected[i]) << i;
}
