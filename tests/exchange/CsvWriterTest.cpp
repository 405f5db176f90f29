// The CSV and text writer: the worked example byte for byte, quoting, the guard
// against formulas, number formats, every column and files that cannot be written.
#include "exchange/formats/CsvWriter.h"
#include "exchange/formats/CsvReader.h"
#include "platform/rtl/Text.h"
#include "tests/exchange/ExchangeFixture.h"

#include <filesystem>

using namespace ExportUtils;
using namespace kelbo;

namespace {

class CsvWriterTest : public exchange_test::ExchangeTest {
protected:
    // Months count from zero here, so 2 is March: March(5) is written as 05.03.2024 in
    // kCsvExample.
    ADate March(int day) { return ADate::FromYmd(2024, 2, static_cast<uint16_t>(day)); }

    // Gathers each line WriteCsv hands over as UTF-8 and ends it with "\r\n", so every expected
    // text below uses CRLF between rows while line breaks inside a quoted cell stay a bare "\n".
    std::string Text(const CsvExportRequest& request)
    {
        std::string text;
        WriteCsv(db, request, [&](std::u16string_view line) { text += rtl::ToUtf8(line) + "\r\n"; });
        return text;
    }

    void Query(TTransactions& rows, std::set<uint64_t> accounts = {})
    {
        // With exactly one account the amounts are shown in that account's currency, otherwise in
        // the database default; the query then covers all of March with every other filter left
        // empty.
        const uint64_t display = accounts.size() == 1 ? db.GetAccountCurrency(*accounts.begin()) : db.DefaultCurrencyId;
        db.QueryTransactions(rows, display, March(1), March(31), accounts, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    }

    // The two rows of the worked example.
    void Example()
    {
        // Groceries leaves Cash and is written as -42,50; the bonus enters Bank and is written as
        // 1200,00. Its two tags share one cell joined by a line break, which forces that cell into
        // quotes.
        const uint64_t food = AddCategory(u"Food", dkExpense);
        const uint64_t supermarket = AddCategory(u"Supermarket", food);
        const uint64_t salary = AddCategory(u"Salary", dkIncome);
        const uint64_t weekly = AddCategory(u"weekly", dkTags);
        const uint64_t family = AddCategory(u"family", dkTags);
        TTransaction groceries;
        groceries.sourceAccountId = cash;
        groceries.sourceAmount = 42.5;
        groceries.date = March(5);
        groceries.description = u"Groceries";
        groceries.tags.categoryId = supermarket;
        groceries.tags.AddTag(weekly);
        groceries.tags.AddTag(family);
        Store(groceries);
        TTransaction bonus;
        bonus.targetAccountId = bank;
        bonus.targetAmount = 1200;
        bonus.date = March(7);
        bonus.status = tsReconciled;
        bonus.description = u"Bonus Q1";
        bonus.tags.categoryId = salary;
        Store(bonus);
    }
};

// The bonus has no tags, so its row has an empty cell between two delimiters. Without a status
// set, the groceries row shows C; the reconciled bonus shows R.
const char kCsvExample[] = "Date;Name;Amount;Category;Tags;Status\r\n"
                        "05.03.2024;Groceries;-42,50;Food:Supermarket;\"weekly\nfamily\";C\r\n"
                        "07.03.2024;Bonus Q1;1200,00;Salary;;R\r\n";

} // namespace

TEST_F(CsvWriterTest, WorkedExampleInEveryEncoding)
{
    Example();
    TTransactions rows;
    Query(rows);
    // The header captions and the cells follow the order of these ids.
    const auto columns = Columns({ccDate, ccName, ccAmount, ccCategory, ccTags, ccStatus});
    CsvExportRequest request;
    request.DateFormat = u"dd.MM.yyyy";
    request.DecimalSeparator = u',';
    request.Delimiter = u';';
    request.Transactions = &rows;
    request.Columns = &columns;
    // First the lines themselves are compared, then each encoding below must give these characters
    // as file bytes.
    EXPECT_EQ(Text(request), kCsvExample);
    const std::u16string text = rtl::FromUtf8(kCsvExample);
    // Only the ANSI case expects no byte-order mark; the UTF-16 and UTF-8 files must begin with
    // theirs.
    const std::pair<int, std::vector<uint8_t>> cases[] = {
        {eeAnsi, exchange_test::Encode(text, ieAnsi, false)},
        {eeUtf16Le, exchange_test::Encode(text, ieUtf16Le, true)},
        {eeUtf16Be, exchange_test::Encode(text, ieUtf16Be, true)},
        {eeUtf8, exchange_test::Encode(text, ieUtf8, true)},
    };
    for (const auto& [encoding, bytes] : cases) {
        // Each pass overwrites the same out.csv, so the trace is what tells a failing encoding
        // apart.
        SCOPED_TRACE(encoding);
        request.FileName = (dir / "out.csv").u16string();
        request.Encoding = encoding;
        ASSERT_TRUE(WriteCsvFile(db, request));
        const std::string written = dir.Read("out.csv");
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), bytes);
    }
}

TEST(CsvQuote, Table)
{
    struct Case {
        const char16_t* text;
        char16_t delimiter;
        const char16_t* quoted;
    };
    // A field is quoted only when it holds the delimiter, a quote, "\n" or "\r", and inner quotes
    // are doubled. A tab or blanks do not force quotes under ';', and an empty text stays empty.
    // "1,5" needs quotes only because ',' is the delimiter.
    const Case cases[] = {
        {u"plain", u';', u"plain"},       {u"a;b", u';', u"\"a;b\""},           {u"say \"hi\"", u';', u"\"say \"\"hi\"\"\""},
        {u"two\nlines", u';', u"\"two\nlines\""}, {u"cr\ronly", u';', u"\"cr\ronly\""}, {u"tab\there", u';', u"tab\there"},
        {u" spaced ", u';', u" spaced "}, {u"1,5", u',', u"\"1,5\""},            {u"", u';', u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteCsvField(c.text, c.delimiter), c.quoted) << rtl::ToUtf8(c.text);
}

// Texts starting with '=', '@' or '+' get a leading apostrophe before any quoting, so the name
// becomes "'=HYPERLINK(...)" and is then quoted for its inner quotes. The texts starting with '-'
// shown here, "-5" and "-2.5", stay bare, and so do the number columns Amount, Debit and Balance.
TEST_F(CsvWriterTest, FormulasAreGuardedInTextCellsOnly)
{
    const uint64_t payee = AddCategory(u"@evil", dkPayees);
    TTransaction t;
    t.sourceAccountId = cash;
    t.sourceAmount = 5;
    t.date = March(2);
    t.description = u"=HYPERLINK(\"http://x\")";
    t.comment = u"-5";
    t.customText1 = u"+1 555 0100";
    t.customText3 = u"-2.5";
    t.tags.payeeId = payee;
    Store(t);
    TTransactions rows;
    Query(rows);
    const auto columns = Columns({ccName, ccComment, ccPayee, ccCustom1, ccCustom2, ccAmount, ccDebit, ccBalance});
    CsvExportRequest request;
    // No date format or decimal separator is set, so the numbers come out with '.' and two
    // decimals, as -5.00 shows.
    request.Delimiter = u'\t';
    request.Transactions = &rows;
    request.Columns = &columns;
    const std::string text = Text(request);
    // Skips the header line so that only the single data row is compared.
    const std::string row = text.substr(text.find("\r\n") + 2);
    EXPECT_EQ(row, "\"'=HYPERLINK(\"\"http://x\"\")\"\t-5\t'@evil\t'+1 555 0100\t-2.5\t-5.00\t5.00\t-5.00\r\n");
}

TEST_F(CsvWriterTest, EveryColumn)
{
    // Amounts in an account of this currency come out with three decimals, as 10.000 and 12.000
    // below show.
    const uint64_t euro = AddCurrency(u"EUR", u"\u20ac", 3);
    const uint64_t savings = AddAccount(u"Savings", euro);
    const uint64_t owner = AddUser(u"Ann", u"");
    TLoan loan;
    loan.name = u"Car loan";
    const uint64_t loanId = Add(loan);
    TTransaction t;
    t.sourceAccountId = savings;
    t.targetAccountId = bank;
    t.sourceAmount = 10;
    t.targetAmount = 12;
    // A quantity of 1234 is written as 1.23E3. The Price cell 0.008 matches the 10 drawn divided
    // by 1234 ≈ 0.0081, at three decimals.
    t.quantity = 1234;
    t.tax = 0.5;
    t.date = March(3);
    // Milliseconds since midnight: (14·60+30)·60000 = 52 200 000, which is 14:30 and is written as
    // "02:30 PM" under the format "HH:mm ampm".
    t.timeOfDay = (14 * 60 + 30) * 60000;
    t.status = tsUncleared;
    t.customCheck = 1;
    t.files = u"a.pdf;b.png";
    t.loanId = loanId;
    // With this access the row shows X under Read only and Ann as Owner.
    t.SetAccess(1, 0, owner);
    const uint64_t id = Store(t);
    ASSERT_NE(id, 0u);
    TTransactions rows;
    Query(rows, {savings});
    ASSERT_EQ(rows.size(), 1u);
    // Ids 30 and 99 and the percentage column get "Column #N" captions and empty cells. A
    // transfer's Account cell joins both accounts as "Savings:Bank".
    const auto columns = Columns({ccAccount, ccWithdrawAccount, ccTargetAccount, ccDebit, ccCredit, ccPrice,
                                  ccQuantity, ccTax, ccAmountWoTax, ccCustomFlag, ccStatus, ccPercentage, ccTime,
                                  ccLoan, ccFiles, ccReadOnly, ccHidden, ccOwner, 30, ccUniqueId, ccTimestamp, 99});
    CsvExportRequest request;
    request.Delimiter = u'|';
    request.TimeFormat = u"HH:mm ampm";
    // The columns are read from the side of Savings, so the 10 drawn from it is a Debit of 10.000.
    request.AccountIds = {savings};
    request.Transactions = &rows;
    request.Columns = &columns;
    const std::string text = Text(request);
    // The stamp is read from the queried row because it is only set once the transaction is
    // stored.
    const std::string stamp = std::to_string(rows[0].Stamp());
    EXPECT_EQ(text, "Account|Withdraw account|Target account|Debit|Credit|Price|Quantity|Tax/Discount|"
                    "Amount (wo tax/discount)|Custom field #2|Status|Column #23|Time|Loan|Files|Read only|Hidden|"
                    "Owner|Column #30|Unique ID|Timestamp|Column #99\r\n"
                    "Savings:Bank|Savings|Bank|10.000|12.000|0.008|1.23E3|0.000|-10.000|+||"
                    "|02:30 PM|Car loan|a.pdf;b.png|X||Ann||" +
                        std::to_string(id) + "|" + stamp + "|\r\n");
}

TEST_F(CsvWriterTest, QuantitiesAndNumbersWithACommaDelimiter)
{
    // 1 is written as "1", 2.5 as "2,5" and 1234 as "1,23E3"; every value that contains the
    // decimal comma has to be quoted, because ',' is also the delimiter.
    for (double quantity : {1.0, 2.5, 0.125, 1234.0}) {
        TTransaction t;
        t.targetAccountId = cash;
        t.targetAmount = 1.5;
        t.quantity = quantity;
        t.date = March(4);
        Store(t);
    }
    TTransactions rows;
    Query(rows, {cash});
    const auto columns = Columns({ccQuantity, ccCredit});
    CsvExportRequest request;
    request.Delimiter = u',';
    request.DecimalSeparator = u',';
    request.AccountIds = {cash};
    request.Transactions = &rows;
    request.Columns = &columns;
    EXPECT_EQ(Text(request), "Quantity,Credit\r\n1,\"1,50\"\r\n\"2,5\",\"1,50\"\r\n\"0,125\",\"1,50\"\r\n"
                             "\"1,23E3\",\"1,50\"\r\n");
    // Without rows only the header is written.
    TTransactions none;
    request.Transactions = &none;
    EXPECT_EQ(Text(request), "Quantity,Credit\r\n");
    // Without columns, the header and each of the four rows are still written, each as an empty
    // line: five CRLFs.
    const std::vector<Settings::TColumn> noColumns;
    request.Transactions = &rows;
    request.Columns = &noColumns;
    EXPECT_EQ(Text(request), "\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(CsvWriterTest, FailedWritesLeaveTheEarlierFile)
{
    dir.Write("keep.csv", "earlier");
    const auto columns = Columns({ccName});
    TTransactions rows;
    CsvExportRequest request;
    request.FileName = (dir / "keep.csv").u16string();
    request.Transactions = &rows;
    request.Columns = &columns;
    // Every write to a path ending in ".tmp" fails, which covers the "keep.csv.tmp" that the check
    // below expects to be gone.
    rtl::TFileStream::SetWriteFaultForTesting([](const std::filesystem::path& p) { return p.extension() == ".tmp"; });
    std::u16string error;
    EXPECT_FALSE(WriteCsvFile(db, request, &error));
    // The fault hook is cleared before the checks so that a failed expectation cannot leave it on
    // for later tests.
    rtl::TFileStream::SetWriteFaultForTesting({});
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Read("keep.csv"), "earlier");
    EXPECT_FALSE(std::filesystem::exists(dir / "keep.csv.tmp"));
}

TEST_F(CsvWriterTest, NamesHiddenFromTheUserAreNeverWritten)
{
    // User 0 sees everything that HiddenFromOthers makes; user 2 is one of the others, whose
    // export must contain none of the returned names, amount "5.00" included.
    const std::vector<std::u16string> secrets = HiddenFromOthers(March(4));
    const auto columns = Columns({ccName, ccAccount, ccWithdrawAccount, ccTargetAccount, ccCategory, ccTags, ccLoan,
                                  ccAmount});
    for (uint64_t user : {0u, 2u}) {
        SCOPED_TRACE(user);
        db.SetCurrentUser(user);
        TTransactions rows;
        Query(rows);
        CsvExportRequest request;
        request.Transactions = &rows;
        request.Columns = &columns;
        const std::u16string text = rtl::FromUtf8(Text(request));
        // For user 0 each secret must appear; for user 2 each must be absent.
        for (const std::u16string& secret : secrets)
            EXPECT_EQ(text.find(secret) == std::u16string::npos, user != 0) << rtl::ToUtf8(secret) << "\n"
                                                                           << rtl::ToUtf8(text);
        // The rows the user sees are all there, with the names he may see.
        const std::vector<std::u16string> shown =
            user == 0 ? std::vector<std::u16string>{u"To savings;Cash:Secret savings;Cash;Secret savings;",
                                                    u"From the group;Grouped secret:Cash;Grouped secret;Cash;",
                                                    u"Tagged;Cash;Cash;;;\"surprise\nweekly\";Loan from Mum;",
                                                    u"Repaid;Cash;Cash;;;;Loan for presents;", u"Gift;Cash;Cash;;Presents;"}
                      : std::vector<std::u16string>{u"To savings;Cash;Cash;;", u"From the group;Cash;;Cash;",
                                                    u"Tagged;Cash;Cash;;;weekly;;", u"Repaid;Cash;Cash;;;;;",
                                                    u"Bread;Cash;Cash;;;;;"};
        for (const std::u16string& row : shown)
            EXPECT_NE(text.find(row), std::u16string::npos) << rtl::ToUtf8(row) << "\n" << rtl::ToUtf8(text);
    }
}

// Every text the export writes reads back unchanged, with each delimiter: a
// delimiter at its start or end, quotes, line breaks of every kind.
TEST_F(CsvWriterTest, EveryTextItWritesReadsBackUnchanged)
{
    // Texts with the delimiter at the start or end, quotes, CR, LF and CRLF, an empty text and
    // non-ASCII letters, each tried under all three delimiters.
    const std::vector<std::u16string> texts = {
        u";lead", u"trail;", u";", u",lead", u"trail,", u",", u"\tlead", u"trail\t", u"\t",
        u"\"", u"\"quoted\"", u"a\"b", u"\"\";", u"x;\"y\";z", u"x,\",y", u"\",\"",
        u"two\nlines", u"two\r\nlines", u"cr\ronly", u"\n", u"\r\n", u";\"\n", u"end\n", u"\n;start",
        u"", u" spaced ", u"plain", u"Caf\u00e9 \u20ac",
    };
    const std::vector<Settings::TColumn> columns = Columns({ccName, ccComment});
    for (const char16_t delimiter : {u';', u',', u'\t'}) {
        SCOPED_TRACE(rtl::ToUtf8(std::u16string(1, delimiter)));
        TTransactions rows;
        for (size_t i = 0; i < texts.size(); ++i) {
            TTransaction t;
            t.sourceAccountId = cash;
            t.sourceAmount = 1;
            t.date = March(1);
            t.description = texts[i];
            // The second column names each row, so a text that swallowed a delimiter or a line
            // break shows up as a shifted or merged row.
            t.comment = u"row " + rtl::UIntToText(i);
            // The rows are built in memory and never stored; the writer only needs the transaction
            // values.
            rows.push_back(t);
        }
        CsvExportRequest request;
        request.Delimiter = delimiter;
        request.Transactions = &rows;
        request.Columns = &columns;
        const std::string text = Text(request);
        CsvRows read;
        uint32_t count = 0;
        TImportReport report;
        // The writer's UTF-8 text is read back with the same delimiter, and the read must report
        // no problems.
        ASSERT_TRUE(ReadCsvBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), delimiter, ieUtf8, read,
                                 count, report));
        EXPECT_TRUE(report.problems.empty());
        // The first row read back is the header.
        ASSERT_EQ(read.size(), texts.size() + 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(rtl::ToUtf8(texts[i]));
            EXPECT_EQ(read[i + 1], (CsvRow{texts[i], u"row " + rtl::UIntToText(i)}));
        }
    }
}
