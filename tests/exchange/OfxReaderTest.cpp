// The OFX reader: SGML and XML forms, the tags it reads, dates, amounts and what
// a damaged statement gives.
#include "exchange/formats/OfxReader.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"

#include <optional>

using namespace ExportUtils;
using exchange_test::Bytes;
using exchange_test::Day;
using exchange_test::Encode;
using exchange_test::U;

namespace {

class OfxReaderTest : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};

    ImportRecords Read(const std::string& text, char16_t separator = u'.', TImportReport* out = nullptr)
    {
        const std::vector<uint8_t> bytes = Bytes(text);
        ImportRecords records;
        TImportReport report;
        EXPECT_TRUE(ReadOfxBytes(bytes.data(), bytes.size(), separator, ieAuto, records, report));
        if (out)
            *out = report;
        return records;
    }
};

const char* const kSgml = "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<STMTRS>\r\n"
                          "<BANKTRANLIST>\r\n<DTSTART>20240101\r\n<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n"
                          "<DTPOSTED>20240105\r\n<TRNAMT>-42.10\r\n<FITID>123\r\n<NAME>SHOP\r\n</STMTTRN>\r\n"
                          "</BANKTRANLIST>\r\n</STMTRS>\r\n";

void ExpectShopRecord(const ImportRecords& records)
{
    ASSERT_EQ(records.size(), 1u);
    const ImportTransactionInfo& r = records[0];
    EXPECT_EQ(r.Date, Day(2024, 1, 5));
    EXPECT_DOUBLE_EQ(r.Amount, -42.10);
    EXPECT_EQ(r.Kind, ikExpense);
    EXPECT_EQ(r.Payee, u"SHOP");
    EXPECT_EQ(r.TransactionId, u"123");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.SplitGroup, 0u);
    EXPECT_EQ(r.Quantity, 1.0);
}

} // namespace

TEST_F(OfxReaderTest, SgmlXmlAndOneLineFormsReadAlike)
{
    ExpectShopRecord(Read(kSgml));
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n<BANKTRANLIST>\n"
        "  <STMTTRN>\n    <TRNTYPE>DEBIT</TRNTYPE>\n    <DTPOSTED>20240105120000.000[-5:EST]</DTPOSTED>\n"
        "    <TRNAMT>-42.10</TRNAMT>\n    <FITID>123</FITID>\n    <NAME>SHOP</NAME>\n  </STMTTRN>\n"
        "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    ExpectShopRecord(Read(xml));
    std::string oneLine = xml;
    for (char& c : oneLine)
        if (c == '\n')
            c = ' ';
    ExpectShopRecord(Read(oneLine));
}

TEST_F(OfxReaderTest, FieldsAndTheirSources)
{
    const ImportRecords records = Read(
        "<BANKTRANLIST>\n<STMTTRN>\n<DTPOSTED>20240105\n<DTUSER>20240103\n<TRNAMT>15\n<NAME>Employer\n"
        "<MEMO>March salary\n<CHECKNUM>1001\n<FITID>A1\n</STMTTRN>\n"
        "<STMTTRN>\n<TRNAMT>0.00\n<PAYEE><NAME>Nested</NAME></PAYEE>\n</STMTTRN>\n</BANKTRANLIST>\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Date, Day(2024, 1, 3)); // DTUSER after DTPOSTED wins
    EXPECT_EQ(records[0].Kind, ikIncome);
    EXPECT_EQ(records[0].Name, u"March salary");
    EXPECT_EQ(records[0].Number, u"1001");
    EXPECT_EQ(records[0].Line, 2u);
    // The second record starts afresh: no FITID, today's date; 0 counts as income.
    EXPECT_EQ(records[1].TransactionId, u"");
    EXPECT_EQ(records[1].Date, Day(2024, 3, 15));
    EXPECT_EQ(records[1].Kind, ikIncome);
    EXPECT_EQ(records[1].Payee, u"Nested");
    EXPECT_EQ(records[1].Line, 11u);
}

// OFX lets "." or "," be the decimal mark and writes no group mark: a single mark
// of either kind is the decimal mark whatever the separator chosen; of both marks
// the last is the decimal mark; one mark several times is read with the separator.
// Group marks stand in front of exactly three digits, and a text that does not
// read (the decimal mark twice, letters) is a problem of its row, named with the
// text and the separator: 0, the row unticked, never another number.
TEST_F(OfxReaderTest, AmountsAtEitherMark)
{
    struct Case {
        const char* text;
        char16_t separator;
        std::optional<double> amount;
    };
    const Case cases[] = {
        {"(12.50)", u'.', -12.5}, {"(12.50)", u',', -12.5}, {"12.50-", u'.', -12.5}, {"+7", u'.', 7},
        {"200", u',', 200},
        // A lone comma or point is the decimal mark, whatever the separator.
        {"-200,00", u'.', -200}, {"-200,00", u',', -200}, {"1234,5", u'.', 1234.5}, {"1234,56", u',', 1234.56},
        {"-200.00", u',', -200}, {"0,01", u'.', 0.01}, {"(7,25)", u'.', -7.25}, {"7,25-", u'.', -7.25},
        {"$12.00", u'.', 12}, {"$12.00", u',', 12}, {"EUR 12.50", u'.', 12.5}, {"EUR 12.50", u',', 12.5},
        // Both marks: the last one is the decimal mark, whatever the separator.
        {"1,234.56", u'.', 1234.56}, {"1,234.56", u',', 1234.56}, {"-1.234,56", u',', -1234.56},
        {"1.234,56", u'.', 1234.56}, {"1.234,56", u',', 1234.56}, {"-1.234,56", u'.', -1234.56},
        {"1.234.567,89", u'.', 1234567.89}, {"1,234,567.5", u',', 1234567.5}, {"(1.234,56)", u'.', -1234.56},
        {"1.234,56-", u'.', -1234.56},
        // One mark several times: the separator decides.
        {"1,234,567", u'.', 1234567}, {"1.234.567", u',', 1234567},
        {"1.234.567", u'.', std::nullopt}, {"1,234,567", u',', std::nullopt},
        // The decimal mark twice.
        {"1.234,56,78", u'.', std::nullopt}, {"1,234.56.7", u',', std::nullopt}, {"1.2.3", u'.', std::nullopt},
        // Group marks in front of anything but three digits.
        {"12,34,56", u'.', std::nullopt}, {"12,34,56", u',', std::nullopt}, {"1,234,56", u'.', std::nullopt},
        {"1,234,56", u',', std::nullopt}, {"1.2.3", u',', std::nullopt}, {"1,00,000.50", u',', std::nullopt},
        {"1.23,45", u'.', std::nullopt},
        // Letters, and nothing at all.
        {"ten", u'.', std::nullopt}, {"1e3", u'.', std::nullopt}, {"1e3", u',', std::nullopt},
        {"12abc", u'.', std::nullopt}, {"12abc", u',', std::nullopt}, {"0x1F", u'.', std::nullopt},
        {"", u'.', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + rtl::ToUtf8(std::u16string(1, c.separator)));
        TImportReport report;
        const ImportRecords r = Read(std::string("<BANKTRANLIST>\n<STMTTRN>\n<DTPOSTED>20240105\n<TRNAMT>") + c.text +
                                         "\n</STMTTRN>\n</BANKTRANLIST>\n",
                                     c.separator, &report);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(r[0].Amount, c.amount.value_or(0), 1e-9);
        EXPECT_EQ(r[0].Kind, c.amount.value_or(0) >= 0 ? ikIncome : ikExpense);
        EXPECT_EQ(r[0].AmountUnread, c.amount ? 0 : 1);
        if (c.amount) {
            EXPECT_TRUE(report.problems.empty());
        } else {
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].line, 4u);
            EXPECT_EQ(report.problems[0].text, exchange_test::BadAmountText(U(c.text), c.separator));
        }
    }
}

// OFX lets "." or "," be the decimal mark and writes no thousands separator: an
// amount of one mark has one reading whatever the separator chosen, so amounts
// that show the other mark change the reading of none ("-1.500" stays -1.5).
TEST_F(OfxReaderTest, AmountsOfOneMarkHaveOneReadingBesideTheOther)
{
    const std::string text = "<BANKTRANLIST>\n<STMTTRN><DTPOSTED>20240305<TRNAMT>-10,7</STMTTRN>\n"
                             "<STMTTRN><DTPOSTED>20240306<TRNAMT>-1.500</STMTTRN>\n"
                             "<STMTTRN><DTPOSTED>20240307<TRNAMT>2.000</STMTTRN>\n</BANKTRANLIST>\n";
    for (char16_t separator : {u'.', u','}) {
        TImportReport report;
        const ImportRecords r = Read(text, separator, &report);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_NEAR(r[0].Amount, -10.7, 1e-9);
        EXPECT_NEAR(r[1].Amount, -1.5, 1e-9);
        EXPECT_NEAR(r[2].Amount, 2, 1e-9);
        EXPECT_TRUE(report.problems.empty());
    }
}

// A date that does not read (an impossible day, too short, letters) is today's
// date, named, and its record comes unticked; of DTPOSTED and DTUSER the last one
// sets the date. A transaction without any date is dated today, named and
// unticked too.
TEST_F(OfxReaderTest, DatesThatDoNotReadLeaveTheirRecordsUnticked)
{
    const double today = Day(2024, 3, 15);
    for (const char* amount : {"-1.00", "-1,00"}) {
        SCOPED_TRACE(amount);
        std::string text = "<BANKTRANLIST>\n";
        for (const char* dates : {"<DTPOSTED>20240305", "<DTPOSTED>20240231", "<DTPOSTED>2024", "<DTPOSTED>X0240305",
                                  "<DTPOSTED>20240305<DTUSER>20240231", "<DTPOSTED>20240231<DTUSER>20240304", ""})
            text += std::string("<STMTTRN>") + dates + "<TRNAMT>" + amount + "</STMTTRN>\n";
        text += "</BANKTRANLIST>\n";
        TImportReport report;
        const ImportRecords r = Read(text, amount[2], &report);
        exchange_test::ExpectDays(r, {Day(2024, 3, 5), today, today, today, today, Day(2024, 3, 4), today},
                                  {0, 1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 1});
        ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(report.problems[0].text, exchange_test::BadDateText(u"20240231"));
    }
}

// A transaction with neither DTPOSTED nor DTUSER is dated today, which the bank
// never gave: named at the line where it begins and unticked, as one whose date
// does not read. One of which nothing was read (no date and no amount, or an
// amount that does not read) stays as it was: not ticked, not named for its date.
// With either separator.
TEST_F(OfxReaderTest, TransactionsWithoutADateComeUntickedAndNamed)
{
    const double today = Day(2024, 3, 15);
    for (const char* mark : {".", ","}) {
        SCOPED_TRACE(mark);
        auto amount = [&](const char* whole) { return std::string("<TRNAMT>") + whole + mark + "00"; };
        // The line where each transaction begins.
        std::string text = "<BANKTRANLIST>\n";
        text += "<STMTTRN><DTPOSTED>20240305" + amount("-1") + "</STMTTRN>\n";       // 2: dated
        text += "<STMTTRN><DTPOSTED>20240231" + amount("-2") + "</STMTTRN>\n";       // 3: not read
        text += "<STMTTRN><TRNTYPE>DEBIT" + amount("-3") + "<NAME>Shop</STMTTRN>\n"; // 4: none
        text += "<STMTTRN><DTUSER>20240304" + amount("-4") + "</STMTTRN>\n";         // 5: DTUSER alone
        text += "<STMTTRN><NAME>Note</STMTTRN>\n";                                   // 6: nothing read
        text += "<STMTTRN><TRNAMT>x</STMTTRN>\n";                                    // 7: no amount
        text += "<STMTTRN>\n" + amount("-5") + "\n</STMTTRN>\n";                     // 8: none
        text += "</BANKTRANLIST>\n";
        TImportReport report;
        const ImportRecords r = Read(text, mark[0], &report);
        exchange_test::ExpectRecordsRead(r, {{-1, Day(2024, 3, 5)}, {-2, today, 1}, {-3, today, 0, 1},
                                             {-4, Day(2024, 3, 4)}, {0, today, 0, 0, 1}, {0, today, 0, 0, 1},
                                             {-5, today, 0, 1}});
        ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{3, 4, 7, 8}));
        EXPECT_EQ(report.problems[1].text, exchange_test::kNoDateText);
        EXPECT_EQ(report.problems[3].text, exchange_test::kNoDateText);
    }
}

// A transaction without TRNAMT gives no amount: 0 stands in for it, named at the
// line where it begins, and it comes unticked. An amount of 0, an empty TRNAMT
// (an amount that does not read) and a transaction of which nothing was read stay
// as they were. With either separator.
TEST_F(OfxReaderTest, TransactionsWithoutAnAmountComeUntickedAndNamed)
{
    using exchange_test::kNoAmountText;
    for (const char* mark : {".", ","}) {
        SCOPED_TRACE(mark);
        auto list = [](const std::string& transaction) { // it begins at line 2
            return "<OFX><STMTRS><BANKTRANLIST>\n<STMTTRN>" + transaction + "</STMTTRN>\n</BANKTRANLIST></STMTRS></OFX>\n";
        };
        const std::string dated = "<DTPOSTED>20240305<NAME>Shop";
        struct Case {
            std::string name, text;
            exchange_test::TAmountsRead read;
        };
        const Case cases[] = {
            {"an amount", list(dated + "<TRNAMT>-1" + mark + "00"), {{-1}, {0}, {}, {}}},
            {"an amount of 0", list(dated + "<TRNAMT>0" + mark + "00"), {{0}, {0}, {}, {}}},
            {"no TRNAMT", list(dated), {{0}, {1}, {2}, {kNoAmountText}}},
            {"no TRNAMT, a DTUSER", list("<DTUSER>20240305<MEMO>Fee"), {{0}, {1}, {2}, {kNoAmountText}}},
            {"an empty TRNAMT", list(dated + "<TRNAMT></TRNAMT>"), {{0}, {0}, {2}, {}}},
            {"no TRNAMT and no date", list("<NAME>Shop"), {{0}, {0}, {}, {}}},
            {"no TRNAMT, a date that does not read", list("<DTPOSTED>20240231<NAME>Shop"), {{0}, {0}, {2}, {}}},
            {"an empty list", "<OFX><STMTRS><BANKTRANLIST>\n</BANKTRANLIST></STMTRS></OFX>\n", {{}, {}, {}, {}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TImportReport report;
            const ImportRecords r = Read(c.text, mark[0], &report);
            exchange_test::ExpectAmountsRead(r, report, c.read);
        }
    }
}

// Text without a statement (a note, a reply that carries none) is said to hold
// none rather than read as an import of nothing.
TEST_F(OfxReaderTest, TextWithoutAStatementIsSaidToHoldNone)
{
    const std::u16string none = u"No OFX statement was found in the file: nothing was imported.";
    struct Case {
        const char* name;
        const char* text;
        bool statement;
    };
    const Case cases[] = {
        {"a shopping list", "Milk\r\nBread\r\nSugar 2kg\r\nEggs\r\n", false},
        {"an empty file", "", false},
        {"a sign-on reply", "OFXHEADER:100\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</STATUS></SONRS>"
                            "</SIGNONMSGSRSV1></OFX>\r\n", false},
        {"transactions outside any list", "<OFX><STMTTRN><TRNAMT>-1</STMTTRN></OFX>", false},
        {"a bank statement without transactions", "<OFX><STMTRS><CURDEF>USD</STMTRS></OFX>", true},
        {"a card statement", "<OFX><CCSTMTRS><BANKTRANLIST></BANKTRANLIST></CCSTMTRS></OFX>", true},
        {"an investment statement", "<OFX><INVSTMTRS><INVTRANLIST></INVTRANLIST></INVSTMTRS></OFX>", true},
        {"a transaction list alone", "<BANKTRANLIST></BANKTRANLIST>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Bytes(c.text);
        ImportRecords records(1);
        TImportReport report;
        EXPECT_EQ(ReadOfxBytes(bytes.data(), bytes.size(), u'.', ieAuto, records, report), c.statement);
        EXPECT_TRUE(records.empty());
        EXPECT_EQ(report.error, c.statement ? u"" : none);
    }
}

TEST_F(OfxReaderTest, OfxDates)
{
    EXPECT_EQ(TryParseOfxDate(u"20240229"), Day(2024, 2, 29));
    EXPECT_EQ(TryParseOfxDate(u"20240105083000.000[+1:CET]"), Day(2024, 1, 5));
    EXPECT_FALSE(TryParseOfxDate(u"2024010"));
    EXPECT_FALSE(TryParseOfxDate(u"2023022x"));
    EXPECT_FALSE(TryParseOfxDate(u"20230229"));
    EXPECT_FALSE(TryParseOfxDate(u"20241301"));
    EXPECT_EQ(ParseOfxDate(u"junk"), Day(2024, 3, 15));
}

TEST_F(OfxReaderTest, OnlyTheFirstListAndUpperCaseTags)
{
    TImportReport report;
    const ImportRecords records = Read("<BANKTRANLIST>\n<stmttrn><trnamt>5</stmttrn>\n"
                                       "<STMTTRN><DTPOSTED>20240305<TRNAMT>1</STMTTRN>\n</BANKTRANLIST>\n"
                                       "<STMTTRN><TRNAMT>2</STMTTRN>\n"
                                       "<BANKTRANLIST>\n<STMTTRN><TRNAMT>3</STMTTRN>\n</BANKTRANLIST>\n",
                                       u'.', &report);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Amount, 1);
    ASSERT_EQ(report.problems.size(), 1u); // the second statement is not read, and says so
    EXPECT_EQ(report.problems[0].line, 6u);
}

TEST_F(OfxReaderTest, DamagedStatementImportsWhatIsSound)
{
    TImportReport report;
    const ImportRecords records = Read("<BANKTRANLIST>\n"
                                       "<STMTTRN>\n<DTPOSTED>2024XX05\n<TRNAMT>-1.00\n</STMTTRN>\n"
                                       "<STMTTRN>\n<TRNAMT>abc\n</STMTTRN>\n"
                                       "<STMTTRN>\n<TRNAMT>-3.00\n"            // never closed
                                       "<STMTTRN>\n<TRNAMT>-4.00\n</STMTTRN>\n"
                                       "</STMTTRN>\n"                         // closes nothing
                                       "<STMTTRN>\n<TRNAMT>-5.00\n</BANKTRANLIST>\n",
                                       u'.', &report);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Date, Day(2024, 3, 15));
    EXPECT_EQ(records[0].Amount, -1);
    EXPECT_EQ(records[1].Amount, 0);
    EXPECT_EQ(records[1].Kind, ikIncome);
    EXPECT_EQ(records[2].Amount, -4);
    EXPECT_EQ(records[2].DateMissing, 1); // no date: today, and not ticked
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{3, 7, 9, 11, 14, 15}));
}

TEST_F(OfxReaderTest, FilesAndEncodings)
{
    testing_support::TempDir dir;
    const std::u16string path = (dir / "statement.ofx").u16string();
    ImportRecords records(3);
    TImportReport report;
    EXPECT_FALSE(ReadOfxFile(path, u'.', ieAuto, records, report));
    EXPECT_TRUE(report.missing);
    EXPECT_EQ(records.size(), 3u); // left as it was

    const std::u16string text = U("<BANKTRANLIST><STMTTRN><DTPOSTED>20240305<TRNAMT>-9.99"
                                  "<NAME>Caf\xC3\xA9 \xE2\x82\xAC</STMTTRN></BANKTRANLIST>");
    for (int encoding : {ieUtf8, ieUtf16Le, ieUtf16Be}) {
        const std::vector<uint8_t> bytes = Encode(text, encoding, true);
        dir.Write("statement.ofx", std::string(bytes.begin(), bytes.end()));
        report = {};
        ASSERT_TRUE(ReadOfxFile(path, u'.', ieAuto, records, report));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Payee, U("Caf\xC3\xA9 \xE2\x82\xAC"));
        EXPECT_TRUE(report.problems.empty());
    }
}

TEST_F(OfxReaderTest, HeadersThatMisnameTheEncoding)
{
    // Statements often declare a code page and hold UTF-8 all the same; a header
    // that declares UTF-8 over code-page bytes does not turn them into UTF-8.
    const std::string body =
        "<BANKTRANLIST><STMTTRN><DTPOSTED>20240305<TRNAMT>-1<NAME>M\xC3\xBCller</STMTTRN></BANKTRANLIST>\n";
    const std::string latin =
        "<BANKTRANLIST><STMTTRN><DTPOSTED>20240305<TRNAMT>-1<NAME>M\xFCller</STMTTRN></BANKTRANLIST>\n";
    const std::string headers[] = {
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nENCODING:USASCII\r\nCHARSET:1252\r\n\r\n",
        "OFXHEADER:100\r\nENCODING:UTF-8\r\nCHARSET:NONE\r\n\r\n",
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n",
        "",
    };
    for (const std::string& header : headers) {
        for (const std::string& statement : {body, latin}) {
            SCOPED_TRACE(header + statement);
            TImportReport report;
            const ImportRecords r = Read(header + statement, u'.', &report);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].Payee, u"M\u00fcller");
            EXPECT_TRUE(report.problems.empty());
        }
    }
}

namespace {

// One transaction whose NAME element is written as given, its MEMO after it.
std::string WithName(const std::string& name)
{
    return "<?xml version=\"1.0\"?>\n<OFX><BANKTRANLIST>\n<STMTTRN>\n<DTPOSTED>20240305\n"
           "<TRNAMT>-1.00</TRNAMT>\n" + name + "\n<MEMO>after</MEMO>\n</STMTTRN>\n</BANKTRANLIST></OFX>\n";
}

} // namespace

TEST_F(OfxReaderTest, CdataSectionsAreReadAsWritten)
{
    struct Case {
        const char* name;
        std::string element;
        std::u16string payee;
    };
    const Case cases[] = {
        {"the whole value", "<NAME><![CDATA[Shop & Co]]></NAME>", u"Shop & Co"},
        {"without a closing tag", "<NAME><![CDATA[Shop & Co]]>", u"Shop & Co"},
        {"no references decoded inside", "<NAME><![CDATA[AT&amp;T <b>]]></NAME>", u"AT&amp;T <b>"},
        {"text around it", "<NAME>AT&amp;T <![CDATA[<Mobile>]]> Shop</NAME>", u"AT&T <Mobile> Shop"},
        {"two sections", "<NAME><![CDATA[a<]]><![CDATA[>b]]></NAME>", u"a<>b"},
        {"over two lines", "<NAME><![CDATA[first\nsecond]]></NAME>", u"first\r\nsecond"},
        {"an empty section", "<NAME><![CDATA[]]></NAME>", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportReport report;
        const ImportRecords r = Read(WithName(c.element), u'.', &report);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].Payee, c.payee);
        EXPECT_EQ(r[0].Name, u"after") << "the element after the section is read as well";
        EXPECT_TRUE(report.problems.empty());
    }

    // A section never closed holds the rest of the file, and says so.
    TImportReport report;
    const ImportRecords r = Read("<BANKTRANLIST><STMTTRN><TRNAMT>1<NAME><![CDATA[Shop\n</STMTTRN></BANKTRANLIST>\n",
                                 u'.', &report);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{1, 1}));
}

TEST_F(OfxReaderTest, CharacterReferencesAreDecodedOnce)
{
    struct Case {
        const char* name;
        const char* written;
        std::u16string read;
    };
    const Case cases[] = {
        {"the five named ones", "AT&amp;T &lt;DEFTPYMT&gt; &quot;x&quot; &apos;y&apos;", u"AT&T <DEFTPYMT> \"x\" 'y'"},
        {"decimal", "AT&#38;T", u"AT&T"},
        {"hexadecimal", "AT&#x26;T &#X26;", u"AT&T &"},
        {"beyond the basic plane", "&#x1F600;", u"\U0001F600"},
        {"once only", "&amp;amp; &amp;#38;", u"&amp; &#38;"},
        {"unknown names stay", "&nbsp;&AMP;&euro;", u"&nbsp;&AMP;&euro;"},
        {"malformed ones stay", "AT&T &amp &#; &#x; &#12a; & ;", u"AT&T &amp &#; &#x; &#12a; & ;"},
        {"no character 0", "a&#0;b&#x0;", u"a&#0;b&#x0;"},
        {"no surrogates", "&#xD800;&#56320;", u"&#xD800;&#56320;"},
        {"nothing beyond U+10FFFF", "&#x110000;&#99999999999;", u"&#x110000;&#99999999999;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("<BANKTRANLIST><STMTTRN>\n<TRNAMT>-1\n<NAME>") + c.written +
                                 "\n<MEMO>" + c.written + "\n<FITID>" + c.written + "\n<CHECKNUM>" + c.written +
                                 "\n</STMTTRN></BANKTRANLIST>\n";
        const ImportRecords r = Read(text);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].Payee, c.read);
        EXPECT_EQ(r[0].Name, c.read);
        EXPECT_EQ(r[0].TransactionId, c.read);
        EXPECT_EQ(r[0].Number, c.read);
    }
    // The XML form, closing tags on the elements.
    const ImportRecords r = Read(WithName("<NAME>Smith &amp; Sons</NAME>"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Payee, u"Smith & Sons");
}

TEST_F(OfxReaderTest, InvestmentStatementsAreNamedAsLeftOut)
{
    const std::string investment =
        "<INVSTMTMSGSRSV1>\r\n<INVSTMTTRNRS>\r\n<TRNUID>1\r\n<INVSTMTRS>\r\n<DTASOF>20240105\r\n<CURDEF>USD\r\n"
        "<INVTRANLIST>\r\n<DTSTART>20240101\r\n<DTEND>20240131\r\n"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>B1<DTTRADE>20240103</INVTRAN><SECID><UNIQUEID>123456789"
        "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>12.5<TOTAL>-125.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH"
        "</INVBUY><BUYTYPE>BUY</BUYSTOCK>\r\n"
        "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240104<TRNAMT>50.00<FITID>C1<NAME>Deposit</STMTTRN>"
        "<SUBACCTFUND>CASH</INVBANKTRAN>\r\n"
        "</INVTRANLIST>\r\n</INVSTMTRS>\r\n</INVSTMTTRNRS>\r\n</INVSTMTMSGSRSV1>\r\n";
    const std::string header = "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX>\r\n";
    // What is left out is named; its cash movements are bank transactions of a kind,
    // so the note does not say it holds none.
    const std::u16string named = u"The investment statement that begins here is left out with all it holds (buys, "
                                 u"sells, income and cash movements): only bank and card statements are imported.";
    {
        TImportReport report;
        const ImportRecords records = Read(header + investment + "</OFX>\r\n", u'.', &report);
        EXPECT_TRUE(records.empty());
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_EQ(report.problems[0].line, 8u);
        EXPECT_EQ(report.problems[0].text, named);
    }
    {
        // Beside a bank statement, before or after it: the bank's transactions are read.
        const std::string bank = "<BANKMSGSRSV1><STMTTRNRS><STMTRS>\r\n<BANKTRANLIST>\r\n<STMTTRN>\r\n"
                                 "<DTPOSTED>20240105\r\n<TRNAMT>-42.10\r\n</STMTTRN>\r\n</BANKTRANLIST>\r\n"
                                 "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\r\n";
        for (const std::string& text : {header + bank + investment, header + investment + bank}) {
            TImportReport report;
            const ImportRecords records = Read(text, u'.', &report);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_DOUBLE_EQ(records[0].Amount, -42.10);
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].text, named);
        }
    }
}
