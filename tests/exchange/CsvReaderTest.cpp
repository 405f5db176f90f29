// The CSV reader (fields, quotes, multi-line fields) and the mapping of rows to
// import records by column types.
#include "exchange/formats/CsvReader.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"

using namespace ExportUtils;
using exchange_test::Bytes;
using exchange_test::Day;

namespace {

CsvRows Rows(const std::string& text, char16_t delimiter = u';', TImportReport* out = nullptr,
             std::vector<uint32_t>* lines = nullptr)
{
    const std::vector<uint8_t> bytes = Bytes(text);
    CsvRows rows;
    uint32_t columns = 0;
    TImportReport report;
    EXPECT_TRUE(ReadCsvBytes(bytes.data(), bytes.size(), delimiter, ieAnsi, rows, columns, report, lines));
    uint32_t widest = 0;
    for (const CsvRow& row : rows)
        widest = std::max(widest, static_cast<uint32_t>(row.size()));
    EXPECT_EQ(columns, widest);
    if (out)
        *out = report;
    return rows;
}

using Row = CsvRow;

} // namespace

TEST(CsvReader, Unquote)
{
    EXPECT_EQ(UnquoteCsvField(u"\"\""), u"");
    EXPECT_EQ(UnquoteCsvField(u"\"a;b\""), u"a;b");
    EXPECT_EQ(UnquoteCsvField(u"\"say \"\"hi\"\"\""), u"say \"hi\"");
    // A quote that does not begin the field is text.
    EXPECT_EQ(UnquoteCsvField(u"ab\"c"), u"ab\"c");
    EXPECT_EQ(UnquoteCsvField(u" \"x\" "), u"x ");
    EXPECT_EQ(UnquoteCsvField(u" x\" "), u" x\" ");
    EXPECT_EQ(UnquoteCsvField(u"x\""), u"x\"");
    EXPECT_EQ(UnquoteCsvField(u"\"ab\"c\"d\""), u"abc\"d\"");
    // A quoted text that begins or ends with a quote, as the export writes it.
    EXPECT_EQ(UnquoteCsvField(u"\"\"\"\""), u"\"");
    EXPECT_EQ(UnquoteCsvField(u"\"\"\"a\""), u"\"a");
    EXPECT_EQ(UnquoteCsvField(u"\"a\"\"\""), u"a\"");
    EXPECT_EQ(UnquoteCsvField(u"\"b\"c"), u"bc");
}

TEST(CsvReader, FieldsQuotesAndLines)
{
    struct Case {
        const char* name;
        const char* text;
        CsvRows rows;
    };
    const Case cases[] = {
        {"a quoted delimiter", "a;\"b;c\";d", {Row{u"a", u"b;c", u"d"}}},
        {"a field over three lines, its breaks as written", "a;\"b\nc\r\nd\";e", {Row{u"a", u"b\nc\r\nd", u"e"}}},
        {"an empty line inside a field", "\"x\r\n\r\ny\"", {Row{u"x\r\n\r\ny"}}},
        {"a lone quote does not pull the next line", "a;\"\nb", {Row{u"a", u""}, Row{u"b"}}},
        {"a quote written twice keeps the field open", "\"a\"\";b", {Row{u"a\";b"}}},
        {"an open quote at the end of the file", "x\n\"ab;c", {Row{u"x"}, Row{u"ab;c"}}},
        {"empty lines give no row, blanks do", "a\n\n\nb\n \n", {Row{u"a"}, Row{u"b"}, Row{u" "}}},
        {"a trailing delimiter gives an empty field", "a;b;\r\n", {Row{u"a", u"b", u""}}},
        {"ragged rows", "1\n1;2;3\n1;2", {Row{u"1"}, Row{u"1", u"2", u"3"}, Row{u"1", u"2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows(c.text), c.rows);
    }
    EXPECT_EQ(Rows("a\tb,c\td", u'\t'), (CsvRows{Row{u"a", u"b,c", u"d"}}));
}

// A quote right after a field's start opens the quoting, and a delimiter ends a
// quoted field only after its closing quote: a quoted field may begin or end with
// the delimiter, and no later column of its row shifts.
TEST(CsvReader, QuotedFieldsThatBeginOrEndWithTheDelimiter)
{
    struct Case {
        const char* text;
        char16_t delimiter;
        CsvRows rows;
    };
    const Case cases[] = {
        {"a,\",c\",b", u',', {Row{u"a", u",c", u"b"}}},
        {"a,\"c,\",b", u',', {Row{u"a", u"c,", u"b"}}},
        {"a,\",\",b", u',', {Row{u"a", u",", u"b"}}},
        {"\",\",x", u',', {Row{u",", u"x"}}},
        {"a,\",,\",b", u',', {Row{u"a", u",,", u"b"}}},
        {"a,\"\",b", u',', {Row{u"a", u"", u"b"}}},
        {"a,\"\"\",c\",b", u',', {Row{u"a", u"\",c", u"b"}}},
        {"a,\",\"\"\",b", u',', {Row{u"a", u",\"", u"b"}}},
        {"a,\"x\"\",\",b", u',', {Row{u"a", u"x\",", u"b"}}},
        {"a;\";c\";b", u';', {Row{u"a", u";c", u"b"}}},
        {"a\t\"\tc\"\tb", u'\t', {Row{u"a", u"\tc", u"b"}}},
        {"a,\",\nc\",b", u',', {Row{u"a", u",\nc", u"b"}}},
        {"05/03/24,\",Fee\",-7.80\n06/03/24,Rent,-1.00", u',',
         {Row{u"05/03/24", u",Fee", u"-7.80"}, Row{u"06/03/24", u"Rent", u"-1.00"}}},
        // What stays of unbalanced quotes: a lone open quote as the last field, and
        // a last line that leaves a quote open.
        {"a,\"\nb", u',', {Row{u"a", u""}, Row{u"b"}}},
        {"x\n\",ab,c", u',', {Row{u"x"}, Row{u",ab,c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Rows(c.text, c.delimiter), c.rows);
    }
}

// Lines read as Python's csv module reads them with its default dialect (the
// expected rows are what csv.reader(io.StringIO(text, newline="")) gives): a quote
// opens the quoting only as the first character of a field (after blanks, see below);
// anywhere else it is text and the delimiter ends the field.
TEST(CsvReader, ReadsAsPythonsCsvModule)
{
    struct Case {
        const char* text;
        CsvRows rows;
    };
    const Case cases[] = {
        // Quotes inside a field that does not begin with one.
        {"02.01.2020,SIGN 2\",3\" WIDE,-1.00,90.00",
         {Row{u"02.01.2020", u"SIGN 2\"", u"3\" WIDE", u"-1.00", u"90.00"}}},
        {"TV 55\" SAMSUNG,-5.00\n02.01.2020,Rent", {Row{u"TV 55\" SAMSUNG", u"-5.00"}, Row{u"02.01.2020", u"Rent"}}},
        {"John \"JJ\" Smith,1", {Row{u"John \"JJ\" Smith", u"1"}}},
        {"12\" PIZZA,\"-5\"", {Row{u"12\" PIZZA", u"-5"}}},
        {"a,b\"", {Row{u"a", u"b\""}}},
        {"a,b\"\nc,d", {Row{u"a", u"b\""}, Row{u"c", u"d"}}},
        // Text after the closing quote, before the delimiter.
        {"\"ab\"c,d", {Row{u"abc", u"d"}}},
        {"\"ab\"c\"d\",e", {Row{u"abc\"d\"", u"e"}}},
        {"\"a\"b\"c\",d", {Row{u"ab\"c\"", u"d"}}},
        {"\"ab\" ,d", {Row{u"ab ", u"d"}}},
        {"a,\"b,c\" ,d", {Row{u"a", u"b,c ", u"d"}}},
        // Doubled quotes, empty quoted fields, the delimiter at a quoted field's edges.
        {"a,\"b\"\"c\",d", {Row{u"a", u"b\"c", u"d"}}},
        {"a,\"\"\"\"", {Row{u"a", u"\""}}},
        {"a,\"\"", {Row{u"a", u""}}},
        {"a,\",c\",b", {Row{u"a", u",c", u"b"}}},
        {"a,\"x\"\",\",b", {Row{u"a", u"x\",", u"b"}}},
        {"a,b,\r\n", {Row{u"a", u"b", u""}}},
        // Quoted fields over several lines, their breaks as written.
        {"a,\"b\nc\",d", {Row{u"a", u"b\nc", u"d"}}},
        {"a,\"b\r\nc\"\r\nd,e", {Row{u"a", u"b\r\nc"}, Row{u"d", u"e"}}},
        {"a,\"b\rc\",d", {Row{u"a", u"b\rc", u"d"}}},
        {"\"x\r\n\r\ny\"", {Row{u"x\r\n\r\ny"}}},
        {"a,\"\"\"b\n\",c", {Row{u"a", u"\"b\n", u"c"}}},
        {"a,\"\nb\"\nc", {Row{u"a", u"\nb"}, Row{u"c"}}},
        {"a,\"open,x\nb,\"c\"\nd,e", {Row{u"a", u"open,x\nb,c\""}, Row{u"d", u"e"}}},
        // Quotes left open by the last line: the field runs to its end.
        {"a,\"", {Row{u"a", u""}}},
        {"x\n\"ab,c", {Row{u"x"}, Row{u"ab,c"}}},
        {"\"", {Row{u""}}},
        {"\"\"\"", {Row{u"\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Rows(c.text, u','), c.rows);
    }
    EXPECT_EQ(Rows("a\t\"b\tc\"\td\t\"e\"f", u'\t'), (CsvRows{Row{u"a", u"b\tc", u"d", u"ef"}}));
    EXPECT_EQ(Rows("a;\"b;c\";5\" x;d", u';'), (CsvRows{Row{u"a", u"b;c", u"5\" x", u"d"}}));
}

// Where the reader departs from Python's csv module: an empty line gives no row
// (Python: an empty one); quotes that no later line closes take in no line (Python
// takes in every line to the end of the file), the field runs to the end of its
// line, named; and a quote after blanks at a field's start opens the quoting, the
// blanks dropped, as files that write ", " between fields mean it (Python reads them
// so only with skipinitialspace).
TEST(CsvReader, DiffersFromPythonsCsvModule)
{
    struct Case {
        const char* text;
        CsvRows rows;
        CsvRows python;
        std::vector<uint32_t> problems;
    };
    const Case cases[] = {
        {"a\n\nb", {Row{u"a"}, Row{u"b"}}, {Row{u"a"}, Row{}, Row{u"b"}}, {}},
        {"a,\"open,x\nb,c\nd,e", {Row{u"a", u"open,x"}, Row{u"b", u"c"}, Row{u"d", u"e"}},
         {Row{u"a", u"open,x\nb,c\nd,e"}}, {1}},
        {"a,\"\nb", {Row{u"a", u""}, Row{u"b"}}, {Row{u"a", u"\nb"}}, {1}},
        {"a, \"b\"", {Row{u"a", u"b"}}, {Row{u"a", u" \"b\""}}, {}},
        {"a, \"b,c\",d", {Row{u"a", u"b,c", u"d"}}, {Row{u"a", u" \"b", u"c\"", u"d"}}, {}},
        {"01/02/2020,  \"ACME, INC\" , -10.00", {Row{u"01/02/2020", u"ACME, INC ", u" -10.00"}},
         {Row{u"01/02/2020", u"  \"ACME", u" INC\" ", u" -10.00"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TImportReport report;
        const CsvRows rows = Rows(c.text, u',', &report);
        EXPECT_EQ(rows, c.rows);
        EXPECT_NE(rows, c.python);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.problems);
    }
}

TEST(CsvReader, RowLinesAndProblems)
{
    TImportReport report;
    std::vector<uint32_t> lines;
    const CsvRows rows = Rows("h1;h2\n\na;\"multi\nline\"\nb;c\n\"open;x\n", u';', &report, &lines);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 3, 5, 6}));
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{6}));
    // A preview reads only the first rows.
    const std::vector<uint8_t> bytes = Bytes("1\n2\n3\n4\n");
    CsvRows first;
    uint32_t columns = 0;
    ASSERT_TRUE(ReadCsvBytes(bytes.data(), bytes.size(), u';', ieAnsi, first, columns, report, nullptr, 2));
    EXPECT_EQ(first, (CsvRows{Row{u"1"}, Row{u"2"}}));
}

// A NUL is a character of its field: the rows after it are read, and the file is
// named once, at the line of the first. A field longer than 128 KiB (the most
// Python's csv module takes) is read whole and named at its row.
TEST(CsvReader, NulCharactersAndLongFieldsAreReadAndNamed)
{
    const std::u16string nul(1, u'\0');
    const std::string x(size_t(128) * 1024, 'x');
    struct Case {
        const char* name;
        std::string text;
        CsvRows rows;
        std::vector<uint32_t> problems;
    };
    const Case cases[] = {
        {"a NUL in a field", std::string("a;b\0c;d\ne;f\ng;h\n", 16),
         {Row{u"a", u"b" + nul + u"c", u"d"}, Row{u"e", u"f"}, Row{u"g", u"h"}}, {1}},
        {"NULs in two rows", std::string("a;\0\nb;c\n\0d;e\n", 13), {Row{u"a", nul}, Row{u"b", u"c"}, Row{nul + u"d", u"e"}},
         {1}},
        {"a NUL in a quoted field over lines", std::string("a;\"b\0\nc\";d\ne;f\n", 15),
         {Row{u"a", u"b" + nul + u"\nc", u"d"}, Row{u"e", u"f"}}, {1}},
        {"zero bytes after the last row", std::string("a;b\nc;d\n\0\0\0", 11), {Row{u"a", u"b"}, Row{u"c", u"d"}}, {}},
        {"a field of 128 KiB", "a;" + x + ";b\nc;d\n", {Row{u"a", std::u16string(x.size(), u'x'), u"b"}, Row{u"c", u"d"}},
         {}},
        {"a field longer", "a;b\nc;" + x + "y;d\ne;f\n",
         {Row{u"a", u"b"}, Row{u"c", std::u16string(x.size(), u'x') + u"y", u"d"}, Row{u"e", u"f"}}, {2}},
        {"a quoted field longer, over lines", "a;\"" + x + "\ny\";b\nc;d\n",
         {Row{u"a", std::u16string(x.size(), u'x') + u"\ny", u"b"}, Row{u"c", u"d"}}, {1}},
        {"two rows with fields longer", x + "y\n" + x + "z;" + x + "w\n",
         {Row{std::u16string(x.size(), u'x') + u"y"},
          Row{std::u16string(x.size(), u'x') + u"z", std::u16string(x.size(), u'x') + u"w"}},
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportReport report;
        EXPECT_EQ(Rows(c.text, u';', &report), c.rows);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.problems);
    }
    TImportReport report;
    Rows("a;" + x + "yz\n", u';', &report);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].text, u"A field of the row that begins here is 131074 characters long, longer than "
                                       u"128 KiB; it is read as it stands.");
    // Mapped, the rows after a NUL are records, and the NUL stays a character.
    const std::vector<uint8_t> bytes = Bytes(std::string("05.03.2024;Sh\0op;-1.00\n06.03.2024;Rent;-2.00\n", 45));
    ImportRecords records;
    report = {};
    ASSERT_TRUE(ImportCsvBytes(bytes.data(), bytes.size(), u';', ieAuto,
                               {{ccDate, ccPayee, ccAmount}, 1, u"dd.MM.yyyy", u"HH:mm", u'.'}, records, report));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Payee, u"Sh" + nul + u"op");
    EXPECT_EQ(records[1].Payee, u"Rent");
    EXPECT_EQ(records[1].Amount, -2);
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{1}));
}

TEST(CsvReader, MissingFile)
{
    testing_support::TempDir dir;
    CsvRows rows{Row{u"kept"}};
    uint32_t columns = 7;
    TImportReport report;
    EXPECT_FALSE(ReadCsvFile((dir / "none.csv").u16string(), u';', ieAuto, rows, columns, report));
    EXPECT_TRUE(report.missing);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(columns, 0u);
}

namespace {

class CsvMappingTest : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    TImportReport report;

    ImportRecords Map(const CsvRows& rows, const std::vector<int32_t>& types, uint32_t firstRow = 1,
                      char16_t separator = u'.', const std::u16string& dateFormat = u"dd/MM/yy")
    {
        ImportRecords records;
        report = {};
        EXPECT_TRUE(CsvRowsToImportInfo(rows, types, firstRow, dateFormat, u"HH:mm", separator, records, report));
        return records;
    }
};

} // namespace

TEST_F(CsvMappingTest, ColumnTypesFillTheirFields)
{
    const CsvRows rows = {Row{u"Lunch", u"with Ann", u"05/03/24", u"-12.50", u"Food", u"Restaurants", u"Ann",
                              u"Bistro", u"Trip", u"work\r\nlunch", u"Cash", u"Bank", u"Wallet", u"3.5", u"7",
                              u"-2.5", u"-3", u"99", u"1.5", u"10", u"c1", u"x", u"c2", u"r", u"", u"13:45"}};
    const std::vector<int32_t> types = {ccName, ccComment, ccDate, ccAmount, ccCategory, ccCategory, ccFamilyMember,
                                        ccPayee, ccProject, ccTags, ccAccount, ccAccount, ccWithdrawAccount,
                                        ccDebit, ccCredit, ccPrice, ccQuantity, ccBalance, ccTax, ccAmountWoTax,
                                        ccCustom1, ccCustomFlag, ccCustom2, ccStatus, ccPercentage, ccTime};
    const ImportRecords r = Map(rows, types);
    ASSERT_EQ(r.size(), 1u);
    const ImportTransactionInfo& x = r[0];
    EXPECT_EQ(x.Name, u"Lunch");
    EXPECT_EQ(x.Comment, u"with Ann");
    EXPECT_EQ(x.Date, Day(2024, 3, 5));
    EXPECT_TRUE(x.HasAmount);
    EXPECT_EQ(x.Amount, -12.5);
    EXPECT_EQ(x.Category, u"Food:Restaurants");
    EXPECT_EQ(x.Member, u"Ann");
    EXPECT_EQ(x.Payee, u"Bistro");
    EXPECT_EQ(x.Project, u"Trip");
    EXPECT_EQ(x.Tags, (std::vector<std::u16string>{u"work", u"lunch"}));
    EXPECT_EQ(x.Account, u"");
    EXPECT_EQ(x.WithdrawAccount, u"Wallet"); // the later withdraw column overwrites "Cash"
    EXPECT_EQ(x.TargetAccount, u"Bank");
    EXPECT_TRUE(x.HasDebit);
    EXPECT_EQ(x.Debit, 3.5);
    EXPECT_EQ(x.Credit, 7);
    EXPECT_EQ(x.Price, 2.5);
    EXPECT_EQ(x.Quantity, -3);
    EXPECT_EQ(x.Tax, 1.5);
    EXPECT_EQ(x.AmountWoTax, 10);
    EXPECT_TRUE(x.HasPrice && x.HasQuantity && x.HasTax && x.HasAmountWoTax && x.HasCredit);
    EXPECT_EQ(x.Custom1, u"c1");
    EXPECT_EQ(x.CustomFlag, 1);
    EXPECT_EQ(x.Custom2, u"c2");
    EXPECT_EQ(x.Status, 2);
    EXPECT_EQ(x.TimeMs, (13 * 60 + 45) * 60000);
    EXPECT_TRUE(report.problems.empty());
}

// A quote inside a field is no quoting: a row with inch marks keeps its columns,
// and one inch mark takes in no later line.
TEST_F(CsvMappingTest, InchMarksKeepTheColumnsOfTheirRow)
{
    TImportReport read;
    const CsvRows rows = Rows("01.01.2020,TV 55\" SAMSUNG,R1,-5.00,95.00\n02.01.2020,SIGN 2\",3\" WIDE,-1.00,94.00\n"
                              "03.01.2020,John \"JJ\" Smith,R3,-2.00,92.00\n04.01.2020,Rent,R4,-3.00,89.00\n"
                              "05.01.2020,Pay,R5,10.00,99.00\n",
                              u',', &read);
    EXPECT_TRUE(read.problems.empty());
    ASSERT_EQ(rows.size(), 5u);
    const ImportRecords r = Map(rows, {ccDate, ccPayee, ccNone, ccAmount, ccBalance}, 1, u'.', u"dd.MM.yyyy");
    EXPECT_TRUE(report.problems.empty());
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].Payee, u"TV 55\" SAMSUNG");
    EXPECT_EQ(r[1].Payee, u"SIGN 2\"");
    EXPECT_EQ(r[2].Payee, u"John \"JJ\" Smith");
    const std::vector<double> amounts = {-5, -1, -2, -3, 10};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].Amount, amounts[i]) << i;
        EXPECT_EQ(r[i].Date, Day(2020, 1, static_cast<int>(i) + 1)) << i;
    }
}

// Amounts read by the rule of typed amounts at the decimal mark chosen: a text
// that does not read under it is a problem of its row, named with the text and
// the mark, 0, and the row comes unticked; never another number.
TEST_F(CsvMappingTest, AmountsAtEitherDecimalMark)
{
    for (const exchange_test::TWrittenAmount& c : exchange_test::WrittenAmounts()) {
        SCOPED_TRACE(rtl::ToUtf8(c.text) + " at " + rtl::ToUtf8(std::u16string(1, c.mark)));
        const ImportRecords r = Map({Row{u"05/03/24", c.text}}, {ccDate, ccAmount}, 1, c.mark);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(r[0].Amount, c.amount.value_or(0), 1e-9);
        EXPECT_EQ(r[0].AmountUnread, c.amount ? 0 : 1);
        if (c.amount) {
            EXPECT_EQ(exchange_test::ProblemLines(report), exchange_test::UndecidedMarkLines(c.text, c.mark));
        } else {
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].text, exchange_test::BadAmountText(c.text, c.mark));
        }
    }
}

// An amount that reads at both marks as different numbers ("-1.500", "2.000") is
// taken as it reads at the mark chosen, unless an amount of the file reads only at
// the other mark: the file writes that mark, and the amount is a problem of its
// row too, wherever it stands in the file. Through the rows held and through the
// file read in one pass.
TEST_F(CsvMappingTest, AmountsThatReadAtBothMarksInAFileOfTheOtherMark)
{
    struct Case {
        const char* name;
        const char* text;
        char16_t mark;
        std::vector<double> amounts;
        std::vector<int> unread;
        uint32_t firstRow = 1;
        bool undecided = false; // no amount shows the mark: the file is named once
    };
    const Case cases[] = {
        {"comma-decimal at \".\"", "05.03.2024;-10,7\n06.03.2024;-1.500\n07.03.2024;2.000\n08.03.2024;12\n",
         u'.', {0, 0, 0, 12}, {1, 1, 1, 0}},
        {"comma-decimal at \",\"", "05.03.2024;-10,7\n06.03.2024;-1.500\n07.03.2024;2.000\n08.03.2024;12\n",
         u',', {-10.7, -1500, 2000, 12}, {0, 0, 0, 0}},
        {"the other mark shown last", "05.03.2024;-1.500\n06.03.2024;2.000\n07.03.2024;-3,25\n", u'.', {0, 0, 0},
         {1, 1, 1}},
        {"three decimals at \",\"", "05.03.2024;-12.500\n06.03.2024;-3.25\n07.03.2024;-1,5\n", u',', {0, 0, -1.5},
         {1, 1, 0}},
        {"three decimals at \".\"", "05.03.2024;-12.500\n06.03.2024;-3.25\n", u'.', {-12.5, -3.25}, {0, 0}},
        {"nothing shows the other mark", "05.03.2024;-1.500\n06.03.2024;2.000\n", u'.', {-1.5, 2}, {0, 0}, 1, true},
        {"nothing shows the other mark, at \",\"", "05.03.2024;-1.500\n06.03.2024;2.000\n", u',', {-1500, 2000},
         {0, 0}, 1, true},
        {"a mark of both kinds, read at \".\"", "05.03.2024;1,234.56\n06.03.2024;2.000\n", u'.', {1234.56, 2},
         {0, 0}},
        {"rows before the first row show nothing", "Amount;-10,7\n05.03.2024;-1.500\n", u'.', {-1.5}, {0}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> types = {ccDate, ccAmount};
        const ImportRecords held = Map(Rows(c.text), types, c.firstRow, c.mark, u"dd.MM.yyyy");
        const ImportProblems heldProblems = report.problems;
        TCsvMapping mapping{types, c.firstRow, u"dd.MM.yyyy", u"HH:mm", c.mark};
        const std::vector<uint8_t> bytes = Bytes(c.text);
        ImportRecords streamed;
        TImportReport streamReport;
        ASSERT_TRUE(ImportCsvBytes(bytes.data(), bytes.size(), u';', ieAnsi, mapping, streamed, streamReport));
        const ImportRecords* both[] = {&held, &streamed};
        for (const ImportRecords* r : both) {
            ASSERT_EQ(r->size(), c.amounts.size());
            for (size_t i = 0; i < r->size(); ++i) {
                EXPECT_NEAR((*r)[i].Amount, c.amounts[i], 1e-9) << i;
                EXPECT_EQ((*r)[i].AmountUnread, c.unread[i]) << i;
            }
        }
        const size_t named = static_cast<size_t>(std::count(c.unread.begin(), c.unread.end(), 1)) + c.undecided;
        EXPECT_EQ(heldProblems.size(), named);
        EXPECT_EQ(streamReport.problems.size(), named);
    }
    // The problem names both readings and the mark the file shows.
    Map(Rows("05.03.2024;-10,7\n06.03.2024;-1.500\n"), {ccDate, ccAmount}, 1, u'.', u"dd.MM.yyyy");
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[1].line, 2u);
    EXPECT_EQ(report.problems[1].text, u"The amount \"-1.500\" is -1.50 with \".\" as the decimal mark, but -1500.00 "
                                       u"with \",\", the mark other amounts of the file are written with; 0 is used "
                                       u"and the row is not ticked.");
    // Debit and credit columns are amounts of the file as well.
    const ImportRecords r = Map(Rows("05.03.2024;1.500;\n06.03.2024;;10,5\n"), {ccDate, ccDebit, ccCredit}, 1, u'.',
                                u"dd.MM.yyyy");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].AmountUnread, 1);
    EXPECT_EQ(r[0].Debit, 0);
    EXPECT_EQ(r[1].AmountUnread, 1);
}

// A file in which no amount shows its decimal mark, while some read at both marks
// as different numbers, is read at the mark chosen with its rows as read, and named
// once for the file (line 0): the mark used and both readings of its first such
// amount. An amount that reads at one mark only decides, as before. Through the
// rows held and through the file read in one pass.
TEST_F(CsvMappingTest, AFileWhoseAmountsReadAtBothMarksIsNamedOnce)
{
    for (const exchange_test::TMarkFileCase& c : exchange_test::MarkFileCases()) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const std::u16string& amount : c.texts)
            text += "05.03.2024;P;" + rtl::ToUtf8(amount) + "\n";
        const std::vector<int32_t> types = {ccDate, ccPayee, ccAmount};
        const ImportRecords held = Map(Rows(text), types, 1, c.mark, u"dd.MM.yyyy");
        const TImportReport heldReport = report;
        TCsvMapping mapping{types, 1, u"dd.MM.yyyy", u"HH:mm", c.mark};
        const std::vector<uint8_t> bytes = Bytes(text);
        ImportRecords streamed;
        TImportReport streamReport;
        ASSERT_TRUE(ImportCsvBytes(bytes.data(), bytes.size(), u';', ieAnsi, mapping, streamed, streamReport));
        using TRead = std::pair<const ImportRecords*, const TImportReport*>;
        for (const auto& [r, read] : {TRead{&held, &heldReport}, TRead{&streamed, &streamReport}}) {
            ASSERT_EQ(r->size(), c.amounts.size());
            std::vector<int> unread;
            for (size_t i = 0; i < r->size(); ++i) {
                EXPECT_NEAR((*r)[i].Amount, c.amounts[i], 1e-9) << i;
                unread.push_back((*r)[i].AmountUnread);
            }
            EXPECT_EQ(unread, c.unread);
            const std::vector<uint32_t> lines = exchange_test::ProblemLines(*read);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), 0u), c.named ? 1 : 0);
            EXPECT_EQ(lines.size(),
                      (c.named ? 1u : 0u) + static_cast<size_t>(std::count(unread.begin(), unread.end(), 1)));
        }
    }
    Map(Rows("05.03.2024;-12.500\n06.03.2024;0.125\n"), {ccDate, ccAmount}, 1, u',', u"dd.MM.yyyy");
    ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{0}));
    EXPECT_EQ(report.problems[0].text, exchange_test::UndecidedMarkText(u"-12.500", u',', u"-12500.00", u"-12.50"));
}

// A row whose amount columns are all empty gives no amount: a problem of its row,
// which comes unticked; where debit and credit have a column each, one of them is
// empty by design.
TEST_F(CsvMappingTest, ARowWithoutAnAmountIsAProblem)
{
    const std::u16string none = u"The row gives no amount; 0 is used and the row is not ticked.";
    struct Case {
        const char* name;
        Row row;
        std::vector<int32_t> types;
        bool problem;
        bool noColumn = false; // no column gives the row an amount: named once for the file
    };
    const Case cases[] = {
        {"an empty amount", Row{u"05/03/24", u"Shop", u""}, {ccDate, ccName, ccAmount}, true},
        {"blanks in the amount", Row{u"05/03/24", u"Shop", u"  "}, {ccDate, ccName, ccAmount}, true},
        {"a row that ends before its amount", Row{u"05/03/24", u"Shop"}, {ccDate, ccName, ccAmount}, true},
        {"debit and credit both empty", Row{u"05/03/24", u"", u""}, {ccDate, ccDebit, ccCredit}, true},
        {"a debit, the credit empty", Row{u"05/03/24", u"4.50", u""}, {ccDate, ccDebit, ccCredit}, false},
        {"a credit, the debit empty", Row{u"05/03/24", u"", u"4.50"}, {ccDate, ccDebit, ccCredit}, false},
        {"an amount without tax", Row{u"05/03/24", u"", u"9"}, {ccDate, ccAmount, ccAmountWoTax}, false},
        {"a price where no amount is read", Row{u"05/03/24", u"2.5", u"4"}, {ccDate, ccPrice, ccQuantity}, false},
        {"no price either", Row{u"05/03/24", u"", u"4"}, {ccDate, ccPrice, ccQuantity}, true},
        {"no amount column at all", Row{u"05/03/24", u"Shop"}, {ccDate, ccName}, false, true},
        {"a quantity is no amount", Row{u"05/03/24", u"4"}, {ccDate, ccQuantity}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Map({c.row}, c.types);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].AmountUnread, c.problem ? 1 : 0);
        EXPECT_EQ(r[0].AmountMissing, c.noColumn ? 1 : 0);
        EXPECT_EQ(r[0].Amount, 0);
        if (c.problem || c.noColumn) {
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].text, c.problem ? none : exchange_test::kNoAmountColumnText);
            EXPECT_EQ(report.problems[0].line, c.problem ? 1u : 0u);
        } else {
            EXPECT_TRUE(report.problems.empty());
        }
    }
}

TEST_F(CsvMappingTest, RowsAccountsStatusAndCarriedDates)
{
    const CsvRows rows = {Row{u"Date", u"Account", u"Account", u"Status"},
                          Row{u"01/03/24", u"Cash", u"Bank", u"c"},
                          Row{u"", u"Cash", u"", u""},
                          Row{u" ", u"", u"", u"R"},
                          Row{u"junk", u"", u"", u"x"}};
    ImportRecords r = Map(rows, {ccDate, ccAccount, ccAccount, ccStatus}, 2);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].WithdrawAccount, u"Cash");
    EXPECT_EQ(r[0].TargetAccount, u"Bank");
    EXPECT_EQ(r[0].Account, u"");
    EXPECT_EQ(r[0].Status, 1);
    EXPECT_EQ(r[1].Account, u"Cash");
    EXPECT_EQ(r[1].Date, Day(2024, 3, 1)); // carried from the row above
    EXPECT_EQ(r[1].Status, 0);             // an empty status cell reads as uncleared
    EXPECT_EQ(r[2].Status, 2);
    EXPECT_EQ(r[3].Date, Day(2024, 3, 15)); // unreadable: today, noted
    // No column gives an amount (named once for the file), the date of line 5 does not read.
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{0, 5}));

    // A row whose only field lies in a column that is not read still counts; a row
    // of empty fields does not, unless a status column reads it.
    r = Map({Row{u"", u"x"}, Row{u"", u""}}, {ccName, ccNone});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Status, 1);
    r = Map({Row{u"", u""}}, {ccName, ccStatus});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Status, 0);
    // A status column beyond a short row does not read as empty.
    EXPECT_TRUE(Map({Row{u""}}, {ccName, ccStatus}).empty());
    // Extra fields are ignored; a first row beyond the rows gives nothing.
    r = Map({Row{u"a", u"b", u"c"}}, {ccName});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Name, u"a");
    EXPECT_TRUE(Map({Row{u"a"}}, {ccName}, 5).empty());

    ImportRecords untouched(2);
    EXPECT_FALSE(CsvRowsToImportInfo({}, {ccName}, 1, u"dd/MM/yy", u"HH:mm", u'.', untouched, report));
    EXPECT_FALSE(CsvRowsToImportInfo({Row{u"a"}}, {}, 1, u"dd/MM/yy", u"HH:mm", u'.', untouched, report));
    EXPECT_EQ(untouched.size(), 2u);
}

TEST_F(CsvMappingTest, DatesTimesAndNumbersThatDoNotRead)
{
    const ImportRecords r =
        Map({Row{u"2024-03-05 08:30", u"12:00", u"1.5"}, Row{u"not a date", u"noon", u"lots"}},
            {ccDate, ccTime, ccPrice}, 1, u'.', u"yyyy-mm-dd");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].Date, Day(2024, 3, 5) + 8.5 / 24, 1e-9); // the date carries its time
    EXPECT_EQ(r[0].TimeMs, 12 * 3600000);
    EXPECT_EQ(r[1].TimeMs, 0);
    EXPECT_EQ(r[1].Price, 0);
    EXPECT_EQ(report.problems.size(), 3u);
}

// A date that does not read (another layout, an impossible day, the balance line
// of a card statement) is today's date, named, and its row comes unticked; so does
// a row that takes such a date from the row above it. At either decimal mark.
TEST_F(CsvMappingTest, DatesThatDoNotReadLeaveTheirRowsUnticked)
{
    const double today = Day(2024, 3, 15);
    for (const char* mark : {".", ","}) {
        SCOPED_TRACE(mark);
        auto amount = [&](const char* whole) { return std::string(whole) + mark + "00"; };
        const std::string text = "05.03.2024;Shop;" + amount("-1") + "\n2024-03-06;Other layout;" + amount("-2") +
                                 "\n;Carried;" + amount("-3") + "\n31.02.2024;Impossible;" + amount("-4") +
                                 "\nBalance;;" + amount("100") + "\n07.03.2024;Good;" + amount("-5") +
                                 "\n;Carried good;" + amount("-6") + "\n";
        const ImportRecords r = Map(Rows(text), {ccDate, ccName, ccAmount}, 1, mark[0], u"dd.MM.yyyy");
        exchange_test::ExpectDays(r, {Day(2024, 3, 5), today, today, today, today, Day(2024, 3, 7), Day(2024, 3, 7)},
                                  {0, 1, 1, 1, 1, 0, 0});
        ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{2, 3, 4, 5}));
        EXPECT_EQ(report.problems[0].text, exchange_test::BadDateText(u"2024-03-06"));
        EXPECT_EQ(report.problems[1].text, u"The row takes the date of a row above it, which cannot be read; "
                                           u"today's date is used and the row is not ticked.");
    }
}

// A row with an empty date cell takes the date of the row above it, read or not;
// below no dated row (the first rows of a file, after its header) it is dated
// today, which the file never gave: named and unticked, as a row whose date does
// not read. So is every row of a mapping without a date column, named once for the
// file. A row of which nothing was read stays as it was (not ticked, named for its
// amount only). At either decimal mark, through the rows held and in one pass.
TEST_F(CsvMappingTest, RowsWithoutADateComeUntickedAndNamed)
{
    const double today = Day(2024, 3, 15), d5 = Day(2024, 3, 5), d7 = Day(2024, 3, 7);
    struct Case {
        const char* name;
        std::vector<int32_t> types;
        uint32_t firstRow;
        std::string text; // "#" stands for the decimal mark
        std::vector<exchange_test::TRecordRead> rows;
        std::vector<uint32_t> problemLines;
        std::vector<std::u16string> texts; // of the problems that name a missing date, in order
    };
    const Case cases[] = {
        {"a date column",
         {ccDate, ccName, ccAmount},
         2,
         "Date;Text;Amount\n"              // 1: the header, not mapped
         ";First undated;-1#00\n"           // 2
         ";Second undated;-2#00\n"          // 3
         ";Milk;\n"                         // 4: nothing read
         "05.03.2024;Dated;-3#00\n"         // 5
         ";Carried;-4#00\n"                 // 6
         "2024-03-06;Unreadable;-5#00\n"    // 7
         ";Carried unreadable;-6#00\n"      // 8
         "07.03.2024;Dated again;-7#00\n"   // 9
         ";Carried again;-8#00\n",          // 10
         {{-1, today, 0, 1}, {-2, today, 0, 1}, {0, today, 0, 0, 1}, {-3, d5}, {-4, d5}, {-5, today, 1},
          {-6, today, 1}, {-7, d7}, {-8, d7}},
         {2, 3, 4, 7, 8},
         {exchange_test::kNoRowDateText, exchange_test::kNoRowDateText}},
        {"a date column beyond a short row",
         {ccName, ccAmount, ccDate},
         1,
         "Undated;-1#00\nDated;-2#00;05.03.2024\nCarried;-3#00\n",
         {{-1, today, 0, 1}, {-2, d5}, {-3, d5}},
         {1},
         {exchange_test::kNoRowDateText}},
        {"no date column",
         {ccName, ccAmount},
         1,
         "First;-1#00\nSecond;-2#00\nMilk;\nThird;-3#00\n",
         {{-1, today, 0, 1}, {-2, today, 0, 1}, {0, today, 0, 0, 1}, {-3, today, 0, 1}},
         {0, 3},
         {exchange_test::kNoDateColumnText}},
        {"no date column, nothing read", {ccName, ccNone}, 1, "Milk;x\nBread\n",
         {{0, today, 0, 0, 1}, {0, today, 0, 0, 1}}, {}, {}},
    };
    for (const char mark : {'.', ','}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + mark);
            std::string text = c.text;
            std::replace(text.begin(), text.end(), '#', mark);
            const ImportRecords held = Map(Rows(text), c.types, c.firstRow, mark, u"dd.MM.yyyy");
            const TImportReport heldReport = report;
            const TCsvMapping mapping{c.types, c.firstRow, u"dd.MM.yyyy", u"HH:mm", static_cast<char16_t>(mark)};
            const std::vector<uint8_t> bytes = Bytes(text);
            ImportRecords streamed;
            TImportReport streamReport;
            ASSERT_TRUE(ImportCsvBytes(bytes.data(), bytes.size(), u';', ieAnsi, mapping, streamed, streamReport));
            using TRead = std::pair<const ImportRecords*, const TImportReport*>;
            for (const auto& [r, problems] : {TRead{&held, &heldReport}, TRead{&streamed, &streamReport}}) {
                exchange_test::ExpectRecordsRead(*r, c.rows);
                EXPECT_EQ(exchange_test::ProblemLines(*problems), c.problemLines);
                std::vector<std::u16string> named;
                for (const ImportProblem& p : problems->problems)
                    if (p.text.find(u"gives no date") != std::u16string::npos ||
                        p.text.find(u"read as the date") != std::u16string::npos)
                        named.push_back(p.text);
                EXPECT_EQ(named, c.texts);
            }
        }
    }
}

TEST(CsvImport, StreamsAFileIntoRecords)
{
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    dir.Write("bank.csv", "\xEF\xBB\xBF" "Date;Text;Amount\r\n05/03/24;\"Caf\xC3\xA9;bar\";-4,20\r\n06/03/24;Rent;x\r\n");
    TCsvMapping mapping;
    mapping.columnTypes = {ccDate, ccName, ccAmount};
    mapping.firstRow = 2;
    mapping.decimalSeparator = u',';
    ImportRecords records;
    TImportReport report;
    ASSERT_TRUE(ImportCsvFile((dir / "bank.csv").u16string(), u';', ieAuto, mapping, records, report));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Name, u"Caf\u00e9;bar");
    EXPECT_NEAR(records[0].Amount, -4.2, 1e-9);
    EXPECT_EQ(records[0].Line, 2u);
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{3}));
    EXPECT_FALSE(ImportCsvFile((dir / "none.csv").u16string(), u';', ieAuto, mapping, records, report));
}
