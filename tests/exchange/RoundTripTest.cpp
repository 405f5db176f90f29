// Files written by the writers read back into the same transactions: a QIF export
// imported into an empty account, and a CSV export imported after its rows were
// deleted.
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/CsvWriter.h"
#include "exchange/formats/ImportConvert.h"
#include "exchange/formats/QifReader.h"
#include "exchange/formats/QifWriter.h"
#include "tests/exchange/ExchangeFixture.h"

#include <algorithm>

using namespace ExportUtils;
using namespace kelbo;

namespace {

class RoundTripTest : public exchange_test::ExchangeTest {
protected:
    uint64_t groceries = 0, salary = 0, shop = 0, employer = 0, ann = 0, trip = 0, work = 0, home = 0;

    ADate March(int day) { return ADate::FromYmd(2024, 2, static_cast<uint16_t>(day)); }

    void SetUp() override
    {
        ExchangeTest::SetUp();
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
        t.timeOfDay = static_cast<uint32_t>((8 + day % 10) * 3600000 + day * 1000);
        t.status = status;
        return t;
    }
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
    options.dateFormat = u"dd.MM.yyyy";
    TTransactions rows;
    QueryQifExportRows(db, cash, options.firstDay, options.lastDay, rows);
    const std::u16string path = (dir / "cash.qif").u16string();
    ASSERT_TRUE(WriteQifFile(db, path, eeUtf16Le, rows, options));

    const uint64_t imported = AddAccount(u"Imported", currency);
    ImportRecords records;
    QifCategories categoryPaths;
    TImportReport report;
    ASSERT_TRUE(ReadQifFile(path, options.dateFormat, u'.', ieAuto, records, categoryPaths, report));
    EXPECT_TRUE(report.problems.empty());
    db.BeginUndoStep(ukImport);
    TQifImportOptions importOptions;
    importOptions.accountId = imported;
    importOptions.checkNumber = itCustom1;
    TTransactions candidates;
    QifRecordsToCandidates(db, records, categoryPaths, importOptions, candidates, report);
    EXPECT_TRUE(report.problems.empty());
    const TImportCounts counts = CommitQifCandidates(db, candidates, importOptions.payee);
    EXPECT_EQ(counts.imported, 7u);

    const TTransactions before = Stored(cash);
    const TTransactions after = Stored(imported);
    ASSERT_EQ(after.size(), before.size());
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
            return a.date == b.date && signedAmount(a, imported) == signedAmount(b, cash) &&
                   other(a, imported) == other(b, cash) && (a.parentId != 0) == (b.parentId != 0);
        });
        ASSERT_NE(it, after.end());
        EXPECT_EQ(it->tags.categoryId, b.tags.categoryId);
        EXPECT_EQ(it->description, b.description);
        EXPECT_EQ(it->status, b.status);
        if (b.parentId == 0) {
            EXPECT_EQ(it->tags.payeeId, b.tags.payeeId);
            EXPECT_EQ(it->customText1, b.customText1);
        }
    }
}

TEST_F(RoundTripTest, CsvExportReadsBackIntoTheSameTransactions)
{
    TTransaction lunch = Row(cash, 0, 12.5, 1, tsCleared);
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
    db.QueryTransactions(rows, db.DefaultCurrencyId, March(1), March(31), {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<int32_t> ids = {ccDate, ccTime, ccName, ccComment, ccWithdrawAccount, ccTargetAccount,
                                      ccDebit, ccCredit, ccCategory, ccFamilyMember, ccPayee, ccProject, ccTags,
                                      ccStatus, ccCustom1, ccCustomFlag, ccCustom2, ccTax};
    const std::vector<Settings::TColumn> columns = Columns(ids);
    CsvExportRequest request;
    request.FileName = (dir / "all.csv").u16string();
    request.Encoding = eeUtf16Be;
    request.DateFormat = u"dd/MM/yyyy";
    request.TimeFormat = u"HH:mm:ss";
    request.DecimalSeparator = u',';
    request.Delimiter = u';';
    request.Transactions = &rows;
    request.Columns = &columns;
    ASSERT_TRUE(WriteCsvFile(db, request));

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
    for (size_t i = 0; i < before.size(); ++i) {
        const TTransaction& b = before[i];
        const TTransaction& a = after[i];
        SCOPED_TRACE(rtl::ToUtf8(b.description));
        EXPECT_EQ(a.date, b.date);
        EXPECT_EQ(a.timeOfDay, b.timeOfDay);
        EXPECT_EQ(a.sourceAccountId, b.sourceAccountId);
        EXPECT_EQ(a.targetAccountId, b.targetAccountId);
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
