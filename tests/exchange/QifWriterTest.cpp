// The QIF writer: the file of the worked example byte for byte in every encoding,
// its edge cases, the opening balance and files that cannot be written.
#include "exchange/formats/QifReader.h"
#include "exchange/formats/QifWriter.h"
#include "tests/exchange/ExchangeFixture.h"

#include <filesystem>

using namespace ExportUtils;
using namespace kelbo;

namespace {

// Each line gets a CRLF after it, the last line included, which matches what Text appends after
// every line the writer emits. For example, {"^"} gives "^\r\n".
std::string Join(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

class QifWriterTest : public exchange_test::ExchangeTest {
protected:
    // Months count from zero here: FromYmd(2024, 2, d) is day d of March, which the expected text
    // writes as "Dd/03/24".
    ADate March(int day) { return ADate::FromYmd(2024, 2, static_cast<uint16_t>(day)); }

    // Line takes only the accounts, amount, description and category, so the date, status, payee
    // and first custom text are set on its result before the row is stored.
    uint64_t Transaction(uint64_t source, uint64_t target, double amount, ADate date, uint8_t status,
                         std::u16string description = u"", uint64_t category = 0, uint64_t payee = 0,
                         std::u16string custom1 = u"")
    {
        TTransaction t = Line(source, target, amount, std::move(description), category);
        t.date = date;
        t.status = status;
        t.tags.payeeId = payee;
        t.customText1 = std::move(custom1);
        return Store(t);
    }

    // Saves the split in an undo step of its own. It then returns the parent id of the last stored
    // transaction, so it relies on the split's lines being the last rows added.
    uint64_t Split(ADate date, uint8_t status, std::u16string description, TTransactions lines)
    {
        TSplit split;
        split.date = date;
        split.status = status;
        split.description = std::move(description);
        split.lines = std::move(lines);
        db.BeginUndoStep(ukAdd);
        EXPECT_TRUE(db.SaveSplit(split));
        TTransactions stored;
        db.GetTransactions(stored, false);
        return stored.back().parentId;
    }

    // Collects what WriteQif emits as UTF-8 with a CRLF after each line. This lets expectations be
    // built with Join, without a file or an encoding in between.
    std::string Text(const TTransactions& rows, const TQifExport& options)
    {
        std::string text;
        WriteQif(db, rows, options, [&](std::u16string_view line) { text += rtl::ToUtf8(line) + "\r\n"; });
        return text;
    }

    // The account's picture, the only thing that tells its kind.
    void SetIcon(uint64_t account, int32_t icon)
    {
        // The stored account is copied and its texts are loaded before the icon changes, because
        // StoreEntry replaces the whole entry.
        TAccount a = *static_cast<const TAccount*>(db.FindEntry(account, kPartDirectories));
        a.LoadTexts(db);
        a.icon = icon;
        db.BeginUndoStep(ukEdit);
        std::unique_ptr<TBaseEntry> changed = std::make_unique<TAccount>(a);
        db.StoreEntry(changed, CurrentStamp());
    }

    // The default export: the cash account over the whole of March 2024, with every other
    // TQifExport field at its default.
    TQifExport Options()
    {
        TQifExport o;
        o.accountId = cash;
        o.firstDay = March(1);
        o.lastDay = March(31);
        return o;
    }

    // The worked example: categories, a payee, a plain expense, a transfer and a split.
    TQifExport Example(TTransactions& rows)
    {
        // Groceries lies below Food, so its record is named "Food:Groceries". Shop is a payee, so
        // it appears only as the record's "P" field and never in the category list.
        const uint64_t food = AddCategory(u"Food", dkExpense);
        const uint64_t groceries = AddCategory(u"Groceries", food);
        AddCategory(u"Salary", dkIncome);
        const uint64_t shop = AddCategory(u"Shop", dkPayees);
        SetIcon(cash, 176); // a banknote
        // This income lies before firstDay, so it reaches the file only as the opening balance of
        // 112.50.
        Transaction(0, cash, 112.50, ADate::FromYmd(2024, 1, 10), tsCleared);
        // With checkNumberSource 1, the custom text "1001" is written as the record's number
        // "N1001".
        Transaction(cash, 0, 12.50, March(1), tsCleared, u"Milk", groceries, shop, u"1001");
        Transaction(bank, cash, 50, March(5), tsReconciled);
        // For cash, the split's record totals -(20 + 30) = -50.00. The line without a category
        // becomes "S" plus "E", and the transfer becomes "S[Bank]".
        Split(March(10), tsUncleared, u"Weekly shopping",
              {Line(cash, 0, 20, u"Bread", groceries), Line(cash, bank, 30)});
        TQifExport o = Options();
        o.checkNumberSource = 1;
        o.exportCategories = true;
        // The rows and the opening balance use the same first day, so the January row is counted
        // once, in the balance only.
        QueryQifExportRows(db, cash, o.firstDay, o.lastDay, rows);
        o.openingBalance = QifOpeningBalance(db, cash, o.firstDay);
        return o;
    }
};

// Categories come first, then one section whose type follows the account's icon. The section opens
// with the opening balance record, dated on firstDay and marked reconciled. Cleared rows are
// written "C*", reconciled ones "CX" and uncleared ones an empty "C".
const std::string kExample = Join({"!Type:Cat", "NFood", "E", "^", "NFood:Groceries", "E", "^", "NSalary", "I", "^",
                                   "!Type:Cash", "D01/03/24", "T112.50", "POpening balance", "CX", "L[Cash]", "^",
                                   "D01/03/24", "T-12.50", "C*", "PShop", "N1001", "LFood:Groceries", "MMilk", "^",
                                   "D05/03/24", "T50.00", "CX", "L[Bank]", "^",
                                   "D10/03/24", "T-50.00", "C", "SFood:Groceries", "EBread", "$-20.00", "S[Bank]",
                                   "$-30.00", "MWeekly shopping", "^"});

} // namespace

TEST_F(QifWriterTest, WorkedExampleInEveryEncoding)
{
    TTransactions rows;
    const TQifExport o = Example(rows);
    // Four rows: the expense, the transfer and the split's two lines, which the writer joins into
    // one record.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(Text(rows, o), kExample);
    const std::u16string text = rtl::FromUtf8(kExample);
    struct Case {
        int encoding;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {eeAnsi, exchange_test::Encode(text, ieAnsi, false)},
        {eeUtf16Le, exchange_test::Encode(text, ieUtf16Le, true)},
        {eeUtf16Be, exchange_test::Encode(text, ieUtf16Be, true)},
        {eeUtf8, exchange_test::Encode(text, ieUtf8, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // Every case writes to the same path, so the later cases also show that an existing file
        // is replaced.
        const std::u16string path = (dir / "out.qif").u16string();
        std::u16string error;
        ASSERT_TRUE(WriteQifFile(db, path, c.encoding, rows, o, &error));
        const std::string written = dir.Read("out.qif");
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), c.bytes);
        // The writer passes through a ".tmp" file beside the target, and a successful write must
        // leave none behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.qif.tmp"));
    }
}

TEST_F(QifWriterTest, OpeningBalanceLeavesOutTheFirstDay)
{
    // March(1) - 1 is 29 February, so this income lies before the first day.
    Transaction(0, cash, 100, March(1) - 1, tsCleared);
    Transaction(cash, 0, 30, March(1), tsCleared);
    Transaction(cash, 0, 99, March(1) - 2, tsUncleared); // uncleared rows of the past do not count
    // Only cleared and reconciled rows before the day count: the 100 counts, while the uncleared
    // 99 and the 30 of the day itself do not.
    EXPECT_DOUBLE_EQ(QifOpeningBalance(db, cash, March(1)), 100);
    // One day later, the March 1 payment counts as well: 100 - 30 = 70.
    EXPECT_DOUBLE_EQ(QifOpeningBalance(db, cash, March(2)), 70);
    EXPECT_DOUBLE_EQ(QifOpeningBalance(db, bank, March(1)), 0);
    // The opening balance and the records add up to the balance at the end.
    TTransactions rows;
    QueryQifExportRows(db, cash, March(1), March(31), rows);
    // The records are summed like the balance itself, skipping uncleared rows: 100 - 30 = 70, the
    // balance as of 1 April.
    double total = QifOpeningBalance(db, cash, March(1));
    for (const TTransaction& r : rows)
        if (r.status != tsUncleared)
            total += r.targetAccountId == cash ? r.targetAmount : -r.sourceAmount;
    EXPECT_DOUBLE_EQ(total, QifOpeningBalance(db, cash, March(31) + 1));
}

TEST_F(QifWriterTest, PartsAndEdgeCases)
{
    // A category with an empty name writes no record of its own, but its child's path still starts
    // with the separator, giving ":Sub".
    const uint64_t unnamed = AddCategory(u"", dkExpense);
    AddCategory(u"Sub", unnamed);
    TTransactions none;
    TQifExport o = Options();
    o.exportCategories = true;
    o.exportTransactions = false;
    EXPECT_EQ(Text(none, o), Join({"!Type:Cat", "N:Sub", "E", "^"}));
    o.exportCategories = false;
    o.exportTransactions = true;
    // A balance this small rounds to "T0.00" rather than "-0.00". With no rows, the transactions
    // part still writes the opening balance record.
    o.openingBalance = -0.001;
    EXPECT_EQ(Text(none, o), Join({"!Type:Bank", "D01/03/24", "T0.00", "POpening balance", "CX", "L[Cash]", "^"}));

    const uint64_t gone = AddAccount(u"Gone", currency);
    const uint64_t fuel = AddCategory(u"Fuel", dkExpense);
    // The account on the other side is removed below, so the record carries the category "Fuel"
    // and no "[...]" transfer. The CRLF in the description becomes two spaces in the memo.
    TTransaction t = Line(cash, gone, 5, u"two\r\nlines", fuel);
    t.date = March(2);
    t.status = tsUncleared;
    t.customText1 = u"c1";
    t.customText3 = u"c3";
    db.BeginUndoStep(ukAdd);
    db.AddTransaction(t);
    // For cash, the split totals -1 + 4 = 3.00. The bank's line touches cash nowhere, so it is
    // written as "$0.00". An empty description writes no "M" line.
    const uint64_t split = Split(March(3), tsCleared, u"", {Line(cash, 0, 1), Line(bank, 0, 2), Line(0, cash, 4)});
    db.BeginUndoStep(ukDelete);
    ASSERT_TRUE(db.RemoveAccount(gone));
    TTransactions rows;
    QueryQifExportRows(db, cash, March(1), March(31), rows);
    // The split's line that touches the account once more, and a row of another
    // split that is no longer stored, as a caller might hand them over.
    rows.push_back(rows.back());
    TTransaction orphan = rows.back();
    // Adding 12345 to the split's id is meant to give an id no stored split has.
    orphan.parentId = split + 12345;
    rows.push_back(orphan);
    o.checkNumberSource = 2;
    o.openingBalance = 0;
    // With checkNumberSource 2, the number comes from customText3 ("Nc3"), not customText1.
    // Neither the repeated split line nor the orphan adds anything to the text.
    EXPECT_EQ(Text(rows, o), Join({"!Type:Bank", "D01/03/24", "T0.00", "POpening balance", "CX", "L[Cash]", "^",
                                   "D02/03/24", "T-5.00", "C", "Nc3", "LFuel", "Mtwo  lines", "^",
                                   "D03/03/24", "T3.00", "C*", "S", "$-1.00", "S", "$0.00", "S", "$4.00", "^"}));
}

TEST_F(QifWriterTest, FailedWritesLeaveTheEarlierFile)
{
    TTransactions rows;
    const TQifExport o = Example(rows);
    dir.Write("keep.qif", "earlier export");
    const std::filesystem::path target = dir / "keep.qif";
    // Every write to a path ending in ".tmp" fails, so the export fails before the target file is
    // replaced.
    rtl::TFileStream::SetWriteFaultForTesting([](const std::filesystem::path& p) { return p.extension() == ".tmp"; });
    std::u16string error;
    EXPECT_FALSE(WriteQifFile(db, target.u16string(), eeUtf8, rows, o, &error));
    // The fault is cleared before any further check, so later writes in the test process work
    // normally.
    rtl::TFileStream::SetWriteFaultForTesting({});
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Read("keep.qif"), "earlier export");
    EXPECT_FALSE(std::filesystem::exists(dir / "keep.qif.tmp"));
    // A target in a folder that does not exist also fails, and the error text names the file.
    EXPECT_FALSE(WriteQifFile(db, (dir / "no-such-folder" / "x.qif").u16string(), eeAnsi, rows, o, &error));
    EXPECT_NE(error.find(u"x.qif"), std::u16string::npos);
}

TEST_F(QifWriterTest, NamesAndLinesHiddenFromTheUserAreNeverWritten)
{
    const std::vector<std::u16string> secrets = HiddenFromOthers(March(4));
    // User 0 must see each hidden name in the text, while user 2 must see none of them.
    for (uint64_t user : {0u, 2u}) {
        SCOPED_TRACE(user);
        db.SetCurrentUser(user);
        TTransactions rows;
        TQifExport o = Options();
        o.exportCategories = true;
        QueryQifExportRows(db, cash, o.firstDay, o.lastDay, rows);
        const std::u16string text = rtl::FromUtf8(Text(rows, o));
        for (const std::u16string_view secret : {u"Secret savings", u"Grouped secret", u"Presents", u"Gift"})
            EXPECT_EQ(text.find(secret) == std::u16string::npos, user != 0) << rtl::ToUtf8(std::u16string(secret))
                                                                           << "\n" << rtl::ToUtf8(text);
        // The split keeps only the lines the user sees, and its total is theirs.
        const std::u16string split = user == 0
                                         ? u"T-8.00\r\nC*\r\nS\r\nEBread\r\n$-3.00\r\nSPresents\r\nEGift\r\n$-5.00"
                                         : u"T-3.00\r\nC*\r\nS\r\nEBread\r\n$-3.00\r\nMShopping";
        EXPECT_NE(text.find(split), std::u16string::npos) << rtl::ToUtf8(text);
        EXPECT_NE(text.find(u"MTo savings"), std::u16string::npos) << "the transfer itself stays";
    }
}

TEST_F(QifWriterTest, CategoriesAreMarkedByTheirKind)
{
    // Subcategories take the mark of their root: "E" for expenses and "I" for incomes. A root of
    // dkTransaction gets neither line.
    const uint64_t food = AddCategory(u"Food", dkExpense);
    AddCategory(u"Bakery", food);
    const uint64_t salary = AddCategory(u"Salary", dkIncome);
    AddCategory(u"Bonus", salary);
    AddCategory(u"Misc", dkTransaction);
    TQifExport o = Options();
    o.exportCategories = true;
    o.exportTransactions = false;
    EXPECT_EQ(Text({}, o), Join({"!Type:Cat", "NFood", "E", "^", "NFood:Bakery", "E", "^", "NSalary", "I", "^",
                                 "NSalary:Bonus", "I", "^", "NMisc", "^"}));
}

TEST_F(QifWriterTest, TheSectionHasTheAccountsType)
{
    struct Case {
        int32_t icon;
        const char* type;
    };
    // An account with icon 0 gets a Bank section. The other icons are compared only with the
    // section type the writer picks for them.
    const Case cases[] = {
        {0, "Bank"},    {1591, "Bank"}, {611, "Bank"}, {175, "CCard"}, {176, "Cash"},
        {177, "Cash"}, {178, "Cash"},  {644, "Cash"}, {857, "Cash"},  {1459, "Cash"},
    };
    TQifExport o = Options();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        SetIcon(cash, c.icon);
        const std::string text = Text({}, o);
        // Only the first line, the section header, is compared, so the opening balance record
        // below it does not matter.
        EXPECT_EQ(text.substr(0, text.find("\r\n")), "!Type:" + std::string(c.type));
    }
}

TEST_F(QifWriterTest, SplitRecordsCarryThePayeeAndEveryLine)
{
    const uint64_t groceries = AddCategory(u"Groceries", dkExpense);
    const uint64_t shop = AddCategory(u"Shop", dkPayees);
    const uint64_t kiosk = AddCategory(u"Kiosk", dkPayees);
    TTransaction tip = Line(cash, 0, 5.55, u"Tip");
    TTransaction bread = Line(cash, 0, 20, u"Bread", groceries);
    bread.tags.payeeId = shop;
    TTransaction paper = Line(cash, 0, 3);
    paper.tags.payeeId = kiosk;
    // For cash, the record totals -(5.55 + 20 + 3 + 7) = -35.55.
    Split(March(10), tsCleared, u"Weekly", {tip, bread, paper, Line(cash, bank, 7, u"Saved")});
    TTransactions rows;
    QueryQifExportRows(db, cash, March(1), March(31), rows);
    const std::string text = Text(rows, Options());
    // The first line naming a payee gives the record's; a line without category
    // has an empty "S", so that nothing of it joins a line beside it.
    const std::string record = Join({"D10/03/24", "T-35.55", "C*", "PShop", "S", "ETip", "$-5.55", "SGroceries",
                                     "EBread", "$-20.00", "S", "$-3.00", "S[Bank]", "ESaved", "$-7.00", "MWeekly", "^"});
    ASSERT_NE(text.find(record), std::string::npos) << text;

    ImportRecords records;
    QifCategories categories;
    TImportReport report;
    const std::vector<uint8_t> bytes = exchange_test::Bytes(text);
    // The text is read back with the writer's default layout of day, month and two-digit year, and
    // with '.' decimals.
    ReadQifBytes(bytes.data(), bytes.size(), u"dd/MM/yy", u'.', ieAuto, records, categories, report);
    EXPECT_TRUE(report.problems.empty());
    ASSERT_EQ(records.size(), 5u); // the opening balance and the four lines
    struct Read {
        std::u16string category, memo, account;
        double amount;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> lines;
    // Index 0 is the opening balance record, so the split's lines start at 1. Each line's memo
    // comes from its "E" field and its category from its "S" field.
    for (size_t i = 1; i < records.size(); ++i) {
        lines.push_back({records[i].Category, records[i].Name, records[i].Account, records[i].Amount});
        // QIF has one payee for a record: the kiosk of the third line is not carried.
        EXPECT_EQ(records[i].Payee, u"Shop");
        EXPECT_EQ(records[i].Comment, u"Weekly");
    }
    // The transfer line's "[Bank]" is read as the account, not as a category.
    EXPECT_EQ(lines, (std::vector<Read>{{u"", u"Tip", u"", -5.55},
                                        {u"Groceries", u"Bread", u"", -20},
                                        {u"", u"", u"", -3},
                                        {u"", u"Saved", u"Bank", -7}}));
}
