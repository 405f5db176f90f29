// The QIF reader: sections, dates in every order, amounts, status, transfers,
// opening balances, split lines, category lists and damaged files.
#include "exchange/formats/QifReader.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <sstream>

using namespace ExportUtils;
using exchange_test::Bytes;
using exchange_test::Day;

namespace {

class QifReaderTest : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    QifCategories categories;
    TImportReport report;

    ImportRecords Read(const std::string& text, const std::u16string& format = u"dd/MM/yy", char16_t separator = u'.')
    {
        const std::vector<uint8_t> bytes = Bytes(text);
        ImportRecords records;
        report = {};
        EXPECT_TRUE(ReadQifBytes(bytes.data(), bytes.size(), format, separator, ieAuto, records, categories, report));
        return records;
    }

    static std::vector<double> Amounts(const ImportRecords& records)
    {
        std::vector<double> amounts;
        for (const ImportTransactionInfo& r : records)
            amounts.push_back(r.Amount);
        return amounts;
    }
};

} // namespace

TEST_F(QifReaderTest, DatesInEverySupportedOrder)
{
    struct Case {
        const char* text;
        const char16_t* format;
        double day;
    };
    const Case cases[] = {
        {"05/03/24", u"dd/MM/yy", Day(2024, 3, 5)},    {"03/05/24", u"MM/dd/yy", Day(2024, 3, 5)},
        {"05.03.2024", u"dd.MM.yyyy", Day(2024, 3, 5)}, {"2024-03-05", u"yyyy-mm-dd", Day(2024, 3, 5)},
        {"3/5'24", u"MM/dd/yy", Day(2024, 3, 5)},       {"5-3-2024", u"dd/MM/yy", Day(2024, 3, 5)},
        {"20240305", u"yyyyMMdd", Day(2024, 3, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ImportRecords r = Read(std::string("D") + c.text + "\nT1\n^\n", c.format);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].Date, c.day);
        EXPECT_TRUE(report.problems.empty());
    }
}

// Amounts read by the rule of typed amounts at the decimal mark chosen: a text
// that does not read under it is a problem of its record, named with the text and
// the mark, 0, and the record comes unticked; never another number.
TEST_F(QifReaderTest, AmountsAtEitherDecimalMark)
{
    for (const exchange_test::TWrittenAmount& c : exchange_test::WrittenAmounts()) {
        SCOPED_TRACE(rtl::ToUtf8(c.text) + " at " + rtl::ToUtf8(std::u16string(1, c.mark)));
        const ImportRecords r =
            Read("!Type:Bank\nD01/01/24\nT" + rtl::ToUtf8(c.text) + "\n^\n", u"dd/MM/yy", c.mark);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(r[0].Amount, c.amount.value_or(0), 1e-9);
        EXPECT_EQ(r[0].Kind, c.amount.value_or(0) < 0 ? ikExpense : ikIncome);
        EXPECT_EQ(r[0].AmountUnread, c.amount ? 0 : 1);
        if (c.amount) {
            EXPECT_EQ(exchange_test::ProblemLines(report), exchange_test::UndecidedMarkLines(c.text, c.mark));
        } else {
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].line, 3u);
            EXPECT_EQ(report.problems[0].text, exchange_test::BadAmountText(c.text, c.mark));
        }
    }
    // A split line's amount and a share of a total that does not read: the line is
    // a problem of its own, and the lines beside it are read.
    const ImportRecords r = Read("!Type:Bank\nD01/01/24\nT-1.234,56\nSFood\n$-200,00\nSRent\n$-1.00\n"
                                 "SFee\n%10\n^\n");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].AmountUnread, 1);
    EXPECT_EQ(r[1].AmountUnread, 0);
    EXPECT_EQ(r[1].Amount, -1);
    EXPECT_EQ(r[2].AmountUnread, 1);
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{3, 5}));
}

// An amount that reads at both marks as different numbers ("-1.500", "2.000") is
// taken as it reads at the mark chosen, unless an amount of the file reads only at
// the other mark: then it is a problem of its record too, wherever it stands. The
// amounts of a section that is left out show nothing.
TEST_F(QifReaderTest, AmountsThatReadAtBothMarksInAFileOfTheOtherMark)
{
    const std::string comma = "!Type:Bank\nD05.03.2024\nT-10,7\n^\nD06.03.2024\nT-1.500\n^\nD07.03.2024\nT2.000\n^\n"
                              "D08.03.2024\nT12\n^\n";
    const std::string ambiguous = "!Type:Bank\nD05.03.2024\nT-1.500\n^\nD06.03.2024\nT2.000\n^\n";
    struct Case {
        const char* name;
        std::string text;
        char16_t mark;
        std::vector<double> amounts;
        std::vector<int> unread;
    };
    const Case cases[] = {
        {"comma-decimal at \".\"", comma, u'.', {0, 0, 0, 12}, {1, 1, 1, 0}},
        {"comma-decimal at \",\"", comma, u',', {-10.7, -1500, 2000, 12}, {0, 0, 0, 0}},
        {"the other mark shown by a later split line",
         "!Type:Bank\nD05.03.2024\nT-2.000\n^\nD06.03.2024\nT-3.000\nSA\n$-1.500\nSB\n$-1,50\n^\n", u'.', {0, 0, 0},
         {1, 1, 1}},
        {"three decimals at \",\"", "!Type:Bank\nD05.03.2024\nT-12.500\n^\nD06.03.2024\nT-3.25\n^\n", u',', {0, 0},
         {1, 1}},
        {"nothing shows the other mark", ambiguous, u'.', {-1.5, 2}, {0, 0}},
        {"nothing shows the other mark, at \",\"", ambiguous, u',', {-1500, 2000}, {0, 0}},
        {"a section left out shows nothing", "!Type:Invst\nD05.03.2024\nT-10,7\n^\n" + ambiguous, u'.', {-1.5, 2},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.text, u"dd.MM.yyyy", c.mark);
        EXPECT_EQ(Amounts(r), c.amounts);
        std::vector<int> unread;
        for (const ImportTransactionInfo& x : r)
            unread.push_back(x.AmountUnread);
        EXPECT_EQ(unread, c.unread);
    }
    Read(comma, u"dd.MM.yyyy", u'.');
    ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{3, 6, 9}));
    EXPECT_EQ(report.problems[2].text, u"The amount \"2.000\" is 2.00 with \".\" as the decimal mark, but 2000.00 "
                                       u"with \",\", the mark other amounts of the file are written with; 0 is used "
                                       u"and the row is not ticked.");
}

// A file in which no amount shows its decimal mark, while some read at both marks
// as different numbers, is read at the mark chosen with its records as read, and
// named once for the file (line 0): the mark used and both readings of its first
// such amount, so that the user looks before importing. An amount that reads at
// one mark only decides, as before.
TEST_F(QifReaderTest, AFileWhoseAmountsReadAtBothMarksIsNamedOnce)
{
    for (const exchange_test::TMarkFileCase& c : exchange_test::MarkFileCases()) {
        SCOPED_TRACE(c.name);
        std::string text = "!Type:Bank\n";
        for (const std::u16string& amount : c.texts)
            text += "D05.03.2024\nT" + rtl::ToUtf8(amount) + "\n^\n";
        const ImportRecords r = Read(text, u"dd.MM.yyyy", c.mark);
        ASSERT_EQ(r.size(), c.amounts.size());
        std::vector<int> unread;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_NEAR(r[i].Amount, c.amounts[i], 1e-9) << i;
            unread.push_back(r[i].AmountUnread);
        }
        EXPECT_EQ(unread, c.unread);
        const std::vector<uint32_t> lines = exchange_test::ProblemLines(report);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), 0u), c.named ? 1 : 0);
        EXPECT_EQ(lines.size(), (c.named ? 1u : 0u) + static_cast<size_t>(std::count(unread.begin(), unread.end(), 1)));
    }
    Read("!Type:Bank\nD05.03.2024\nT-1.500\n^\nD06.03.2024\nT2.000\n^\n", u"dd.MM.yyyy", u'.');
    ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{0}));
    EXPECT_EQ(report.problems[0].text, exchange_test::UndecidedMarkText(u"-1.500", u'.', u"-1.50", u"-1500.00"));
    // Amounts above the first header are no amounts of the file.
    Read("Total -10,70\n!Type:Bank\nD05.03.2024\nT-1.500\n^\n", u"dd.MM.yyyy", u'.');
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{1, 0}));
}

// A date that does not read is today's date, named, and its record comes
// unticked; the lines of a split share the record's date. A record without any
// date line is dated today, named and unticked too. At either decimal mark.
TEST_F(QifReaderTest, DatesThatDoNotReadLeaveTheirRecordsUnticked)
{
    const double today = Day(2024, 3, 15);
    for (const char* mark : {".", ","}) {
        SCOPED_TRACE(mark);
        auto amount = [&](const char* whole) { return std::string("T") + whole + mark + "00\n"; };
        const ImportRecords r =
            Read("!Type:Bank\nD05.03.2024\n" + amount("-1") + "^\nD2024-03-06\n" + amount("-2") + "^\nD31.02.2024\n" +
                     amount("-3") + "^\n" + amount("-4") + "PNo date\n^\nDbad\n" + amount("-5") + "SA\n$-2" + mark +
                     "00\nSB\n$-3" + mark + "00\n^\nD07.03.2024\n" + amount("-6") + "^\n",
                 u"dd.MM.yyyy", mark[0]);
        exchange_test::ExpectDays(r, {Day(2024, 3, 5), today, today, today, today, today, Day(2024, 3, 7)},
                                  {0, 1, 1, 0, 1, 1, 0}, {0, 0, 0, 1, 0, 0, 0});
        ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{5, 8, 11, 14}));
        EXPECT_EQ(report.problems[1].text, exchange_test::BadDateText(u"31.02.2024"));
    }
}

// A record without a "D" line is dated today, which the file never gave: named
// once at its first line (once for all the lines of a split) and unticked, as a
// record whose date does not read. A record of which nothing was read (two "^" in
// a row, a payee alone, an amount that does not read) is not ticked and not named
// for its date; one that gives neither a date nor an amount line is named for
// that. At either decimal mark.
TEST_F(QifReaderTest, RecordsWithoutADateComeUntickedAndNamed)
{
    const double today = Day(2024, 3, 15);
    for (const char* mark : {".", ","}) {
        SCOPED_TRACE(mark);
        auto amount = [&](char code, const char* whole) { return std::string(1, code) + whole + mark + "00\n"; };
        // The line where each record begins.
        std::string text = "!Type:Bank\n";
        text += "D05.03.2024\n" + amount('T', "-1") + "^\n";                                   // 2: dated
        text += "D2024-03-06\n" + amount('T', "-2") + "^\n";                                   // 5: not read
        text += amount('T', "-3") + "PNo date\n^\n";                                           // 8: none
        text += amount('T', "-5") + "SA\n" + amount('$', "-2") + "SB\n" + amount('$', "-3") + "^\n"; // 11: none
        text += amount('T', "-4") + "SA\n" + amount('$', "-4") + "D07.03.2024\n^\n";           // 17: dated last
        text += "^\n";                                                                         // 22: two "^"
        text += "PShop\n^\n";                                                                  // 23: a payee
        text += "Tx\n^\n";                                                                     // 25: no amount
        text += amount('T', "-6");                                                             // 27: no "^"
        const ImportRecords r = Read(text, u"dd.MM.yyyy", mark[0]);
        exchange_test::ExpectRecordsRead(
            r, {{-1, Day(2024, 3, 5)}, {-2, today, 1}, {-3, today, 0, 1}, {-2, today, 0, 1}, {-3, today, 0, 1},
                {-4, Day(2024, 3, 7)}, {0, today, 0, 0, 1}, {0, today, 0, 0, 1}, {0, today, 0, 0, 1},
                {-6, today, 0, 1}});
        ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{5, 8, 11, 22, 23, 25, 27}));
        for (size_t i : {1, 2, 6})
            EXPECT_EQ(report.problems[i].text, exchange_test::kNoDateText) << i;
        for (size_t i : {3, 4})
            EXPECT_EQ(report.problems[i].text, exchange_test::kNothingGivenText) << i;
        EXPECT_EQ(report.problems[5].text, exchange_test::BadAmountText(u"x", mark[0]));
    }
}

// A record without a "T" line (a "U" line is not read), or a split line without
// "$" (or with a "%" of no total), gives no amount: 0 stands in for it, named at
// the line where the record (the split line) begins, and the record comes
// unticked. An amount written as 0, a split whose total only its "$" lines give,
// records of which nothing was read, and the lists and sections that deliver no
// record stay as they were. At either decimal mark.
TEST_F(QifReaderTest, RecordsWithoutAnAmountComeUntickedAndNamed)
{
    using exchange_test::kNoAmountText;
    using exchange_test::kNoSplitAmountText;
    for (const char* mark : {".", ","}) {
        SCOPED_TRACE(mark);
        auto amount = [&](char code, const char* whole) { return std::string(1, code) + whole + mark + "00\n"; };
        const std::string bank = "!Type:Bank\nD05.03.2024\n"; // the record begins at line 2
        struct Case {
            std::string name, text;
            exchange_test::TAmountsRead read;
        };
        const Case cases[] = {
            {"an amount", bank + amount('T', "-1") + "PShop\n^\n", {{-1}, {0}, {}, {}}},
            {"an amount of 0", bank + amount('T', "0") + "PShop\n^\n", {{0}, {0}, {}, {}}},
            {"no \"T\"", bank + "PShop\n^\n", {{0}, {1}, {2}, {kNoAmountText}}},
            {"a \"U\" alone", bank + amount('U', "-4") + "PShop\n^\n", {{0}, {1}, {2}, {kNoAmountText}}},
            {"an empty \"T\"", bank + "T\nPShop\n^\n", {{0}, {1}, {2}, {kNoAmountText}}},
            {"no \"T\" at the end of the file", bank + "PShop", {{0}, {1}, {2}, {kNoAmountText}}},
            {"an amount that does not read", bank + "Tx\n^\n", {{0}, {0}, {3}, {}}},
            {"a split whose total its lines give", bank + "SA\n" + amount('$', "-2") + "SB\n" + amount('$', "-3") + "^\n",
             {{-2, -3}, {0, 0}, {}, {}}},
            {"a split with its total", bank + amount('T', "-5") + "SA\n" + amount('$', "-2") + "SB\n" +
                                           amount('$', "-3") + "^\n",
             {{-2, -3}, {0, 0}, {}, {}}},
            {"a split line without \"$\"", bank + amount('T', "-5") + "SA\n" + amount('$', "-5") + "SB\n^\n",
             {{-5, 0}, {0, 1}, {6}, {kNoSplitAmountText}}},
            {"split lines without any amount", bank + "SA\nSB\n^\n", {{0, 0}, {1, 1}, {3, 4}, {kNoSplitAmountText, kNoSplitAmountText}}},
            {"shares of a total", bank + amount('T', "-80") + "SA\n%50\nSB\n%50\n^\n", {{-40, -40}, {0, 0}, {}, {}}},
            {"a share of no total", bank + "SA\n%50\n^\n", {{0}, {1}, {3}, {kNoSplitAmountText}}},
            // Records of which nothing was read: unticked, not named for their amount
            // (one that gives neither a date nor an amount is named for that).
            {"two \"^\" in a row", bank + amount('T', "-1") + "^\n^\n", {{-1, 0}, {0, 0}, {5}, {}}},
            {"a lone \"^\"", "!Type:Bank\n^\n", {{0}, {0}, {2}, {}}},
            {"a payee alone", "!Type:Bank\nPShop\n^\n", {{0}, {0}, {2}, {}}},
            {"a date that does not read", "!Type:Bank\nDxx\nPShop\n^\n", {{0}, {0}, {2}, {}}},
            {"a header alone", "!Type:Bank\n", {{}, {}, {}, {}}},
            // Sections and lists that deliver no record.
            {"investments", "!Type:Invst\nD05.03.2024\nNBuy\nYACME\nQ10\n^\n", {{}, {}, {1}, {}}},
            {"memorised transactions", "!Type:Memorized\nKC\nPShop\n^\n", {{}, {}, {1}, {}}},
            {"an account list", "!Account\nNChecking\nTBank\n^\n" + bank + amount('T', "-1") + "^\n",
             {{-1}, {0}, {}, {}}},
            {"a category list", "!Type:Cat\nNAuto\nE\n^\n", {{}, {}, {}, {}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ImportRecords r = Read(c.text, u"dd.MM.yyyy", mark[0]);
            exchange_test::ExpectAmountsRead(r, report, c.read);
        }
    }
}

// Text in which no QIF is found (no header, no record, no category entry: a bank's
// table, an empty file) is said to hold none rather than read as an import of
// nothing; a QIF file without transactions is read.
TEST_F(QifReaderTest, TextWithoutQifIsSaidToHoldNone)
{
    const std::u16string none = u"No QIF records were found in the file: nothing was imported.";
    struct Case {
        const char* name;
        const char* text;
        bool qif;
        size_t records;
    };
    const Case cases[] = {
        {"a bank's table", "05.03.2024;Shop;-1,00\n06.03.2024;Rent;-2,00\n", false, 0},
        {"an empty file", "", false, 0},
        {"blank lines and comments", "\n  \n# nothing\n", false, 0},
        {"a header alone", "!Type:Bank\n", true, 0},
        {"a category list", "!Type:Cat\nNFood\n^\n", true, 0},
        {"an investment section", "!Type:Invst\nD05/03/24\nT-1\n^\n", true, 0},
        {"records without a header", "D05/03/24\nT-1\n^\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Bytes(c.text);
        ImportRecords records(1);
        TImportReport read;
        EXPECT_EQ(ReadQifBytes(bytes.data(), bytes.size(), u"dd/MM/yy", u'.', ieAuto, records, categories, read),
                  c.qif);
        EXPECT_EQ(records.size(), c.records);
        EXPECT_EQ(read.error, c.qif ? u"" : none);
    }
}

TEST_F(QifReaderTest, StatusPayeeNumberAndCategories)
{
    const ImportRecords r = Read("D01/02/24\nT-5\nC*\nPShop\nN42\nLFood:Groceries\nMMilk\n^\n"
                                 "T1\nCc\n^\nT1\nCX\n^\nT1\nCr\n^\nT1\nC?\n^\nT1\n^\n"
                                 "T1\nL[Savings]/Home\n^\nT1\nLFood/Home\n^\n");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].Status, 1);
    EXPECT_EQ(r[0].Payee, u"Shop");
    EXPECT_EQ(r[0].Number, u"42");
    EXPECT_EQ(r[0].Category, u"Food:Groceries");
    EXPECT_EQ(r[0].Name, u"Milk");
    EXPECT_EQ(r[0].Comment, u"");
    EXPECT_EQ(r[0].Line, 1u);
    const uint8_t statuses[] = {1, 1, 2, 2, 0, 1};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(r[i].Status, statuses[i]) << i;
    EXPECT_EQ(r[5].Date, Day(2024, 3, 15)); // no "D" line: today
    EXPECT_EQ(r[6].Kind, ikTransfer);
    EXPECT_EQ(r[6].Account, u"Savings]/Hom");
    EXPECT_EQ(r[7].Category, u"Food/Home");
}

TEST_F(QifReaderTest, TransfersAndOpeningBalance)
{
    const ImportRecords r = Read("!Type:Bank\nD01/03/24\nT-100.00\nL[Savings]\n^\n"
                                 "D01/03/24\nT100.00\nL[Savings]\n^\n"
                                 "D01/01/24\nT250.00\nCX\nPOpening Balance\nL[Checking]\n^\n"
                                 "D01/01/24\nT-7\nPOPENING BALANCE\nMsomething else\nL[Checking]\n^\n");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].Kind, ikTransfer);
    EXPECT_EQ(r[0].Account, u"Savings");
    EXPECT_EQ(r[1].Kind, ikTransfer);
    EXPECT_EQ(r[2].Name, kOpeningBalanceMarker);
    EXPECT_EQ(r[2].Account, u"");
    EXPECT_EQ(r[2].Kind, ikIncome);
    EXPECT_EQ(r[2].Payee, u"");
    EXPECT_EQ(r[2].Status, 2);
    // An "M" line after the marker replaces it, and the bracket is a transfer again.
    EXPECT_EQ(r[3].Name, u"something else");
    EXPECT_EQ(r[3].Kind, ikTransfer);
    EXPECT_EQ(r[3].Account, u"Checking");
}

TEST_F(QifReaderTest, SplitLines)
{
    const ImportRecords r = Read("!Type:Bank\nD10/03/24\nT-80.00\nCX\nPMarket\nN7\nMWeekly\nLIgnored\n"
                                 "SFood\nEBread\n$-20.00\nSHome\nESoap\n$-30.00\nS[Savings]\nESaved\n$-30.00\n^\n"
                                 "!Account\nNChecking\nTBank\n^\n!Type:Bank\n"
                                 "D11/03/24\nT-80.00\n$-40\nSA\nSB\n%50\nEmemo\n^\n"
                                 "D12/03/24\nT5\n^\n");
    ASSERT_EQ(r.size(), 6u);
    const char16_t* categories[] = {u"Food", u"Home", u""};
    const char16_t* memos[] = {u"Bread", u"Soap", u"Saved"};
    const double amounts[] = {-20, -30, -30};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].SplitGroup, 1u);
        EXPECT_EQ(r[i].Category, categories[i]);
        EXPECT_EQ(r[i].Name, memos[i]);
        EXPECT_EQ(r[i].Amount, amounts[i]);
        EXPECT_EQ(r[i].Comment, u"Weekly");
        EXPECT_EQ(r[i].Payee, u"Market");
        EXPECT_EQ(r[i].Number, u"7");
        EXPECT_EQ(r[i].Status, 2);
        EXPECT_EQ(r[i].Date, Day(2024, 3, 10));
    }
    EXPECT_EQ(r[2].Kind, ikTransfer);
    EXPECT_EQ(r[2].Account, u"Savings");
    EXPECT_EQ(r[0].Line, 9u);
    EXPECT_EQ(r[1].Line, 12u);
    // "$ S" order, and "%" of the "T" amount; the account list in between is skipped.
    EXPECT_EQ(r[3].SplitGroup, 2u);
    EXPECT_EQ(r[3].Amount, -40);
    EXPECT_EQ(r[3].Category, u"A");
    EXPECT_EQ(r[4].SplitGroup, 2u);
    EXPECT_EQ(r[4].Amount, -40);
    EXPECT_EQ(r[4].Category, u"B");
    EXPECT_EQ(r[4].Name, u"memo");
    EXPECT_EQ(r[5].SplitGroup, 0u);
}

TEST_F(QifReaderTest, SectionsAndCategoryLists)
{
    const ImportRecords r = Read("T1\n^\n!type:bank\nT2\n^\n!Type: Bank\nT3\n^\n!TYPE:BANK\nT4\n^\n"
                                 "!Type:Cat\nNAuto:Fuel\nE\n^\nDno name\n^\nN  Spaces  \n^\n"
                                 "!Type:Memorized\nT5\n^\n!Type:CCard\n^\n^\n");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].Amount, 1);
    EXPECT_EQ(r[1].Amount, 2);
    EXPECT_EQ(r[2].Amount, 4);
    EXPECT_EQ(r[3].Amount, 0); // two "^" in a row: a record of its own
    EXPECT_EQ(r[3].Kind, ikIncome);
    EXPECT_EQ(r[3].Date, Day(2024, 3, 15));
    EXPECT_EQ(categories, (QifCategories{{u"Auto:Fuel", kelbo::dkExpense}, {u"Spaces", kelbo::dkTransaction}}));
}

TEST_F(QifReaderTest, DamagedFileImportsWhatIsSound)
{
    const ImportRecords r = Read("!Type:Bank\n"
                                 "D31/02/24\nT-1\n^\n"        // no such day
                                 "D01/03/24\nTten\n^\n"       // no amount
                                 "D02/03/24\n$x\nSA\n^\n"     // a split amount that is no number
                                 "\x01\x02 garbage \xFF\n"    // a line of no known code
                                 "D03/03/24\nT-3\n^\n"
                                 "D04/03/24\nT-4\n");         // ended by the end of the file
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].Date, Day(2024, 3, 15));
    EXPECT_EQ(r[0].Amount, -1);
    EXPECT_EQ(r[1].Amount, 0);
    EXPECT_EQ(r[2].Amount, 0);
    EXPECT_EQ(r[3].Amount, -3);
    EXPECT_EQ(r[4].Amount, -4);
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{2, 6, 9}));
}

// A NUL is a character of its line: the records after it are read, and it is named
// once; zero bytes at the end of the file are padding.
TEST_F(QifReaderTest, RecordsAfterANulAreRead)
{
    ImportRecords r = Read(std::string("!Type:Bank\nD05/03/24\nT-1.50\nPSh\0op\n^\nD06/03/24\nT2\nPRent\n^\n", 58));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Payee, std::u16string(u"Sh\0op", 5));
    EXPECT_EQ(r[1].Payee, u"Rent");
    EXPECT_EQ(r[1].Amount, 2);
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{4}));
    r = Read(std::string("!Type:Bank\nD05/03/24\nT-1.50\n^\n") + std::string(16, '\0'));
    EXPECT_EQ(Amounts(r), (std::vector<double>{-1.5}));
    EXPECT_TRUE(report.problems.empty());
}

TEST_F(QifReaderTest, FilesAndEncodings)
{
    testing_support::TempDir dir;
    const std::u16string path = (dir / "export.qif").u16string();
    ImportRecords records(2);
    EXPECT_FALSE(ReadQifFile(path, u"dd/MM/yy", u'.', ieAuto, records, categories, report));
    EXPECT_TRUE(report.missing);
    EXPECT_EQ(records.size(), 2u);
    const std::u16string text = u"!Type:Bank\r\nD01/03/24\r\nT-1.50\r\nPCaf\u00e9 \u20ac\r\n^\r\n";
    for (int encoding : {ieAnsi, ieUtf8, ieUtf16Le, ieUtf16Be}) {
        SCOPED_TRACE(encoding);
        const std::vector<uint8_t> bytes = exchange_test::Encode(text, encoding, encoding != ieAnsi);
        dir.Write("export.qif", std::string(bytes.begin(), bytes.end()));
        report = {};
        ASSERT_TRUE(ReadQifFile(path, u"dd/MM/yy", u'.', ieAuto, records, categories, report));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Payee, u"Caf\u00e9 \u20ac");
        EXPECT_EQ(records[0].Amount, -1.5);
    }
}

TEST_F(QifReaderTest, TheEndOfTheFileEndsTheLastRecord)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> amounts;
        QifCategories categories;
    };
    const Case cases[] = {
        {"a transaction", "!Type:Bank\nD01/03/24\nT-5\n^\nD02/03/24\nT-6\nPShop", {-5, -6}, {}},
        {"a transaction ended by a break", "!Type:Bank\nD01/03/24\nT-6\r\n", {-6}, {}},
        {"a split", "!Type:Bank\nD01/03/24\nT-9\nSA\n$-4\nSB\n$-5\n", {-4, -5}, {}},
        {"nothing after the last \"^\"", "!Type:Bank\nD01/03/24\nT-5\n^\n\n  \n", {-5}, {}},
        {"only letters the import does not use", "!Type:Bank\nD01/03/24\nT-5\n^\nU-5\n", {-5}, {}},
        {"a category", "!Type:Cat\nNAuto\n^\nNAuto:Fuel\nE", {}, {{u"Auto"}, {u"Auto:Fuel", kelbo::dkExpense}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        categories.clear();
        EXPECT_EQ(Amounts(Read(c.text)), c.amounts);
        EXPECT_EQ(categories, c.categories);
        EXPECT_TRUE(report.problems.empty());
    }
    const ImportRecords r = Read("!Type:Bank\nD01/03/24\nT-5\nPShop\nMmilk");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Payee, u"Shop");
    EXPECT_EQ(r[0].Name, u"milk");
    EXPECT_EQ(r[0].Date, Day(2024, 3, 1));
    EXPECT_EQ(r[0].Line, 2u);
}

TEST_F(QifReaderTest, SectionsOfOtherKindsAndAccountsAreLeftOutAndNamed)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> amounts;
        std::vector<uint32_t> problemLines;
        const char16_t* named; // in the first problem
    };
    const Case cases[] = {
        {"an investment section",
         "!Type:Bank\nD01/03/24\nT-1\n^\n!Type:Invst\nD02/03/24\nNBuy\nYACME\nI10\nQ5\nT50\n$50\nL[Bank]\n^\n"
         "D03/03/24\nNSell\nT40\n$40\n^\n",
         {-1}, {5}, u"!Type:Invst"},
        {"a memorized list", "!Type:Memorized\nKC\nT-5\nPRent\n^\nKP\nT-7\n^\n", {}, {1}, u"!Type:Memorized"},
        {"a class list", "!Type:Class\nNHome\nDhome things\n^\n!Type:Bank\nD01/03/24\nT-1\n^\n", {-1}, {1},
         u"!Type:Class"},
        {"another account",
         "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD01/03/24\nT-1\n^\n"
         "!Account\nNSavings\nTBank\n^\n!Type:Bank\nD01/03/24\nT-2\n^\nD01/03/24\nT-3\n^\n"
         "!Account\nNCHECKING\nTBank\n^\n!Type:Bank\nD01/03/24\nT-4\n^\n",
         {-1, -4}, {13}, u"Savings"},
        {"transactions before any account belong to the first one",
         "!Type:Bank\nD01/03/24\nT-1\n^\n!Account\nNChecking\n^\n!Type:CCard\nD01/03/24\nT-2\n^\n"
         "!Account\nNVisa\n^\n!Type:CCard\nD01/03/24\nT-3\n^\n",
         {-1, -2}, {15}, u"Visa"},
        {"a list of accounts switches to none",
         "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\nNSavings\nTBank\n^\n!Clear:AutoSwitch\n"
         "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD01/03/24\nT-1\n^\n!Type:Oth A\nD01/03/24\nT-2\n^\n"
         "!Type:Oth L\nD01/03/24\nT-3\n^\n!Type:Cash\nD01/03/24\nT-4\n^\n",
         {-1, -2, -3, -4}, {}, nullptr},
        {"a header without lines leaves nothing out", "!Type:Bank\nD01/03/24\nT-1\n^\n!Type:Invst\n", {-1}, {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Amounts(Read(c.text)), c.amounts);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.problemLines);
        if (c.named && !report.problems.empty()) {
            const std::u16string& text = report.problems[0].text;
            EXPECT_NE(text.find(c.named), std::u16string::npos) << rtl::ToUtf8(text);
        }
    }
}

TEST_F(QifReaderTest, SplitLinesThatMissTheirTotalAreNamed)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> amounts;
        std::vector<uint32_t> problemLines;
    };
    const Case cases[] = {
        {"lines short of the total", "D01/03/24\nT-80.00\nSA\n$-20.00\nSB\n$-30.00\n^\n", {-20, -30}, {1}},
        {"lines that make the total", "D01/03/24\nT-50.00\nSA\n$-20.00\nSB\n$-30.00\n^\n", {-20, -30}, {}},
        // (a total of three decimals beside amounts without a mark: the file is named
        // once, as it reads at both marks)
        {"within half a cent", "D01/03/24\nT-50.004\n$-20\n$-30\n^\n", {-20, -30}, {0}},
        {"a cent apart", "D01/03/24\nT-50.01\n$-20\n$-30\n^\n", {-20, -30}, {1}},
        {"no total to compare", "D01/03/24\nSA\n$-20\nSB\n$-30\n^\n", {-20, -30}, {}},
        {"percentages", "D01/03/24\nT-80\nSA\n%25\nSB\n%75\n^\n", {-20, -60}, {}},
        {"a line that cannot be read", "D01/03/24\nT-50\nSA\n$-2O.00\nSB\n$-30\n^\n", {0, -30}, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Amounts(Read(c.text)), c.amounts);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.problemLines);
    }
    Read("D01/03/24\nT-80.00\n$-20.00\n$-30.005\n^\n");
    ASSERT_EQ(report.problems.size(), 1u);
    const std::u16string& text = report.problems[0].text;
    EXPECT_NE(text.find(u"-50.005"), std::u16string::npos) << rtl::ToUtf8(text);
    EXPECT_NE(text.find(u"-80.00"), std::u16string::npos) << rtl::ToUtf8(text);
}

TEST_F(QifReaderTest, ARecordHasOneDateItsFirst)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> dates; // of the records, in order
        std::vector<uint32_t> problemLines;
    };
    const Case cases[] = {
        {"a date among the split lines", "D01/03/24\nT-9\nSA\n$-4\nD05/03/24\nSB\n$-5\n^\n",
         {Day(2024, 3, 1), Day(2024, 3, 1)}, {5}},
        {"a date after the last split line", "D01/03/24\nT-9\nSA\n$-4\nSB\n$-5\nD05/03/24\n^\n",
         {Day(2024, 3, 1), Day(2024, 3, 1)}, {7}},
        {"the only date after the split lines", "T-9\nSA\n$-4\nSB\n$-5\nD05/03/24\n^\n",
         {Day(2024, 3, 5), Day(2024, 3, 5)}, {}},
        // (A date after the date and the amount of a plain record that no amount
        // follows is a further date of the record, named and ignored.)
        {"two dates in a plain record", "D01/03/24\nT-5\nD02/03/24\n^\n", {Day(2024, 3, 1)}, {3}},
        {"an unreadable first date stays the date", "D31/02/24\nT-5\nD02/03/24\n^\n", {Day(2024, 3, 15)}, {1, 3}},
        {"one date in each record", "D01/03/24\nT-5\n^\nD02/03/24\nSA\n$-5\n^\n",
         {Day(2024, 3, 1), Day(2024, 3, 2)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> dates;
        for (const ImportTransactionInfo& r : Read(c.text))
            dates.push_back(r.Date);
        EXPECT_EQ(dates, c.dates);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.problemLines);
    }
    Read("D01/03/24\nSA\n$-4\nD05/03/24\n^\n");
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].text.find(u"05/03/24"), std::u16string::npos);
    EXPECT_NE(report.problems[0].text.find(u"01/03/24"), std::u16string::npos);
}

TEST_F(QifReaderTest, TheRecordsMemoIsEveryLinesWhereverItStands)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // Each record: the memo "Weekly", the payee "Market", the number 7 and two
    // lines with their own memos "Bread" and "Soap".
    const Case cases[] = {
        {"before the lines", "D10/03/24\nMWeekly\nPMarket\nN7\nSFood\nEBread\n$-20\nSHome\nESoap\n$-30\n^\n"},
        {"between the lines", "D10/03/24\nSFood\nEBread\n$-20\nMWeekly\nPMarket\nN7\nSHome\nESoap\n$-30\n^\n"},
        {"after the lines", "D10/03/24\nSFood\nEBread\n$-20\nSHome\nESoap\n$-30\nMWeekly\nPMarket\nN7\n^\n"},
        {"after the lines at the end of the file", "D10/03/24\nSFood\nEBread\n$-20\nSHome\nESoap\n$-30\nPMarket\n"
                                                   "N7\nMWeekly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.text);
        ASSERT_EQ(r.size(), 2u);
        const char16_t* memos[] = {u"Bread", u"Soap"};
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r[i].Name, memos[i]);
            EXPECT_EQ(r[i].Comment, u"Weekly");
            EXPECT_EQ(r[i].Payee, u"Market");
            EXPECT_EQ(r[i].Number, u"7");
        }
        EXPECT_TRUE(report.problems.empty());
    }
}

TEST_F(QifReaderTest, AnEmptySBeginsALineWithoutCategory)
{
    struct Line {
        std::u16string category;
        std::u16string memo;
        double amount;
        bool operator==(const Line&) const = default;
    };
    struct Case {
        const char* name;
        const char* text;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"between two categories", "D01/03/24\nT-15\nSFood\n$-4\nS\n$-5\nSHome\n$-6\n^\n",
         {{u"Food", u"", -4}, {u"", u"", -5}, {u"Home", u"", -6}}},
        {"first, with a memo", "D01/03/24\nT-3\nS\nETip\n$-1\nSFood\nEBread\n$-2\n^\n",
         {{u"", u"Tip", -1}, {u"Food", u"Bread", -2}}},
        {"last", "D01/03/24\nT-3\nSFood\n$-1\nS\n$-2\n^\n", {{u"Food", u"", -1}, {u"", u"", -2}}},
        {"a blank S is empty too", "D01/03/24\nT-3\nS  \nEa\n$-1\nS\nEb\n$-2\n^\n",
         {{u"", u"a", -1}, {u"", u"b", -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> lines;
        for (const ImportTransactionInfo& r : Read(c.text)) {
            EXPECT_EQ(r.SplitGroup, 1u);
            lines.push_back({r.Category, r.Name, r.Amount});
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(report.problems.empty());
    }
}

TEST_F(QifReaderTest, AccountTypesAndCategoryKinds)
{
    for (const char* type : {"Bank", "Cash", "CCard"}) {
        SCOPED_TRACE(type);
        const ImportRecords r = Read(std::string("!Type:") + type + "\nD01/03/24\nT-5\n^\n");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].Amount, -5);
        EXPECT_TRUE(report.problems.empty());
    }
    Read("!Type:Cat\nNSalary\nI\n^\nNFood\nE\n^\nNFood:Bakery\nE\nDbread and cakes\n^\nNMisc\n^\n"
         "NInterest\nTtax line\nI\n^\nI\nNGifts\n^\n!Type:Bank\nT-1\n^\n");
    EXPECT_EQ(categories, (QifCategories{{u"Salary", kelbo::dkIncome},
                                         {u"Food", kelbo::dkExpense},
                                         {u"Food:Bakery", kelbo::dkExpense},
                                         {u"Misc", kelbo::dkTransaction},
                                         {u"Interest", kelbo::dkIncome},
                                         {u"Gifts", kelbo::dkIncome}}));
}

TEST_F(QifReaderTest, ABlankStatusIsUncleared)
{
    struct Case {
        const char* text;
        uint8_t status;
    };
    const Case cases[] = {
        {"T-1\nC\n^\n", 0}, {"T-1\nC  \n^\n", 0}, {"T-1\n^\n", 1},       {"T-1\nC*\n^\n", 1},
        {"T-1\nCX\n^\n", 2}, {"SA\n$-1\nC\n^\n", 0}, {"C\nSA\n$-1\n^\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ImportRecords r = Read(c.text);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].Status, c.status);
    }
}

TEST_F(QifReaderTest, CommentLinesBeforeTheHeaderCarryNothing)
{
    const ImportRecords r = Read("### Written by another program\r\n### for its tests\r\n!Type:Bank\r\n"
                                 "D05/03/24\r\nT-1.50\r\nPShop\r\n^\r\n# between records\r\nD06/03/24\r\nT2\r\n^\r\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(Amounts(r), (std::vector<double>{-1.5, 2}));
    EXPECT_EQ(r[0].Payee, u"Shop");
    // Each record begins at its own first line, not at a comment before it.
    EXPECT_EQ(r[0].Line, 4u);
    EXPECT_EQ(r[1].Line, 9u);
    EXPECT_TRUE(report.problems.empty());
}

namespace {

// What a record holds, as one text, with its line moved by `shift`.
std::string Described(const ImportTransactionInfo& r, uint32_t shift = 0)
{
    std::ostringstream o;
    o << "line " << r.Line + shift << ", date " << r.Date << ", amount " << r.Amount << ", kind " << int(r.Kind)
      << ", status " << int(r.Status) << ", payee " << rtl::ToUtf8(r.Payee) << ", name " << rtl::ToUtf8(r.Name)
      << ", comment " << rtl::ToUtf8(r.Comment) << ", category " << rtl::ToUtf8(r.Category) << ", account "
      << rtl::ToUtf8(r.Account) << ", number " << rtl::ToUtf8(r.Number) << ", split " << r.SplitGroup
      << ", flags " << int(r.NothingRead) << int(r.AmountUnread) << int(r.AmountMissing) << int(r.DateUnread)
      << int(r.DateMissing);
    return o.str();
}

std::vector<std::string> Described(const ImportRecords& records, uint32_t shift = 0)
{
    std::vector<std::string> out;
    for (const ImportTransactionInfo& r : records)
        out.push_back(Described(r, shift));
    return out;
}

} // namespace

// Lines above a file's first header that end no record (a title, a date, a note or
// a "Type" line another program put in front) belong to no record: they are not
// read, and the file is named once, at the first of them. Every record reads as in
// the file without them, whatever the header; comment lines and empty lines carry
// nothing and are not named.
TEST_F(QifReaderTest, LinesAboveTheFirstHeaderBelongToNoRecord)
{
    const std::string bodies[] = {
        "!Type:Bank\nD05/03/24\nT-1.50\nPShop\nC*\n^\nD06/03/24\nT2\nLFood\n^\n",
        "!Type:Bank\nD05/03/24\nT-3\nPShop\nSA\n$-1\nSB\n$-2\n^\n",
        "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n!Account\nNChecking\nTBank\n^\n"
        "!Type:Bank\nD05/03/24\nT-1.50\n^\n",
        "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD05/03/24\nT-1.50\nMRent\n^\n",
        "!Type:Cat\nNFood\nE\n^\n!Type:Bank\nD05/03/24\nT-1.50\nLFood\n^\n",
        "!Type:Bank\nD05/03/24\nT-1,50\n^\n",
    };
    struct Case {
        const char* name;
        std::string above;
        uint32_t named; // the line named, 0 for none
    };
    const Case cases[] = {
        {"none", "", 0},
        {"a title and an empty line", "Period: January 2024\n\n", 1},
        {"a bank's name", "Lloyds export\n", 1},
        {"a memo", "Memo: test\n", 1},
        {"an account's name", "Checking account\n", 1},
        {"a date", "Downloaded 2024-01-31\n", 1},
        {"a word", "Export\n", 1},
        {"a title beginning with T", "Transactions export\n", 1},
        {"a Type line of another program", "Type: Bank\n", 1},
        {"a Type line without its mark", "Type:Bank\n", 1},
        {"a table's header", "Date;Payee;Amount\n", 1},
        {"an amount of the other mark", "Total -10,70\n", 1},
        {"several lines after an empty one", "\nBank of X\nAccount 12345\n# note\nStatement 01/2024\n\n", 2},
        {"lines ended by CR LF", "Report\r\n\r\n", 1},
        {"a comment", "# written by X\n", 0},
        {"an empty line", "\n", 0},
        {"a line of blanks", "   \n", 0},
    };
    for (const std::string& body : bodies) {
        const std::string header = body.substr(0, body.find('\n'));
        const ImportRecords alone = Read(body);
        const ImportProblems aloneProblems = report.problems;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + std::string(" above ") + header);
            const uint32_t shift = static_cast<uint32_t>(std::count(c.above.begin(), c.above.end(), '\n'));
            const ImportRecords r = Read(c.above + body);
            EXPECT_EQ(Described(r), Described(alone, shift));
            std::vector<uint32_t> lines;
            if (c.named != 0)
                lines.push_back(c.named);
            for (const ImportProblem& p : aloneProblems)
                lines.push_back(p.line ? p.line + shift : 0);
            EXPECT_EQ(exchange_test::ProblemLines(report), lines);
            if (c.named != 0 && !report.problems.empty()) {
                EXPECT_EQ(rtl::ToUtf8(report.problems[0].text),
                          "The lines from here to the file's first header \"" + header + "\" (line " +
                              std::to_string(shift + 1) + ") belong to no record; they are not read.");
            }
        }
    }
}

// Records above the first header, ended by "^", are read as before, and so are the
// records of a file without any header; only the lines after the last of them are
// not read.
TEST_F(QifReaderTest, RecordsAboveTheFirstHeaderAndFilesWithoutOneAreRead)
{
    ImportRecords r = Read("D01/01/24\nT-5\nPEarly\n^\nStatement of January\n!Type:Bank\nD05/03/24\nT-1.50\n^\n");
    EXPECT_EQ(Amounts(r), (std::vector<double>{-5, -1.5}));
    EXPECT_EQ(r[0].Payee, u"Early");
    EXPECT_EQ(r[1].Date, Day(2024, 3, 5));
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{5}));
    r = Read("D05/03/24\nT-1.50\nPShop\n^\nD06/03/24\nT2\n^\n");
    EXPECT_EQ(Amounts(r), (std::vector<double>{-1.5, 2}));
    EXPECT_TRUE(report.problems.empty());
    // A title above the header of a file with nothing else: no record.
    r = Read("Statement of January\n!Type:Bank\n");
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{1}));
}

namespace {

// The records of a file with a line taken out, as the file with it reads them: the
// lines after it moved up by one.
std::vector<std::string> DescribedWithout(ImportRecords records, uint32_t removed)
{
    for (ImportTransactionInfo& r : records)
        if (r.Line > removed)
            --r.Line;
    return Described(records);
}

std::vector<uint32_t> ProblemLinesWithout(const TImportReport& report, uint32_t removed)
{
    std::vector<uint32_t> lines;
    for (const ImportProblem& p : report.problems)
        lines.push_back(p.line > removed ? p.line - 1 : p.line);
    return lines;
}

} // namespace

// A record whose "^" is missing before a header ("!") reads as the record ended by
// "^" does, before every kind of header, in files without a header above it (where
// it is no title above the first header) and in files with one (where the header
// ends it rather than the next record taking its lines): the file gives the
// records, category entries and notes of the file with the "^".
TEST_F(QifReaderTest, ARecordWithoutItsEndBeforeAHeaderIsARecord)
{
    const char* const prefixes[] = {
        "",
        "!Type:Bank\n",
        "!Account\nNChecking\nTBank\n^\n!Type:Bank\n",
    };
    struct TLast {
        const char* name;
        std::string lines;
        bool record; // it gives a date and an amount that read
    };
    const TLast lasts[] = {
        {"a record", "D01/03/2024\nT-5.00\nPShop\n", true},
        {"a record with a memo and a category", "D01/03/2024\nT-5.00\nPShop\nMmilk\nLFood\nN12\n", true},
        {"a split", "D01/03/2024\nT-5.00\nSA\n$-2.00\nSB\n$-3.00\n", true},
        {"a split without a total", "D01/03/2024\nSA\n$-2.00\nSB\n$-3.00\n", true},
        {"an amount at the other mark", "D01/03/2024\nT-5,00\nPShop\n", true},
        {"a date that does not read", "D31/02/2024\nT-5.00\n", false},
        {"an amount that does not read", "D01/03/2024\nTten\n", false},
        {"only a date", "D01/03/2024\nPShop\n", false},
        {"only an amount", "T-5.00\nPShop\n", false},
    };
    const std::pair<const char*, const char*> headers[] = {
        {"!Type:Bank", "D01/04/2024\nT-7.00\nPRent\n^\n"},
        {"!Type:Cash", "D01/04/2024\nT-7.00\n^\n"},
        {"!Type:CCard", "D01/04/2024\nT-7.00\n^\n"},
        {"!Type:Invst", "D01/04/2024\nNBuy\nYACME\nT50\n^\n"},
        {"!Type:Oth A", "D01/04/2024\nT-7.00\n^\n"},
        {"!Type:Oth L", "D01/04/2024\nT-7.00\n^\n"},
        {"!Type:Cat", "NFood\nE\n^\n"},
        {"!Type:Class", "NHome\n^\n"},
        {"!Type:Memorized", "KC\nT-5\nPRent\n^\n"},
        {"!Type:Security", "NACME\nSACME\nTStock\n^\n"},
        {"!Account", "NChecking\nTBank\n^\n!Type:Bank\nD01/04/2024\nT-7.00\n^\n"},
        {"!Option:AutoSwitch", "!Account\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n"},
        {"!Clear:AutoSwitch", "!Type:Bank\nD01/04/2024\nT-7.00\n^\n"},
        {"!type:bank", "D01/04/2024\nT-7.00\n^\n"},
    };
    for (const char* prefix : prefixes) {
        for (const TLast& last : lasts) {
            // Above the first header, only lines that give a record are one.
            if (*prefix == '\0' && !last.record)
                continue;
            for (const auto& [header, after] : headers) {
                SCOPED_TRACE(std::string(*prefix ? "under a header, " : "without a header, ") + last.name +
                             " before " + header);
                const std::string before = std::string(prefix) + "D01/02/2024\nT-12.50\n^\n" + last.lines;
                const uint32_t end = static_cast<uint32_t>(std::count(before.begin(), before.end(), '\n')) + 1;
                const std::vector<std::string> ended =
                    DescribedWithout(Read(before + "^\n" + header + "\n" + after, u"dd/MM/yyyy"), end);
                const QifCategories endedCategories = categories;
                const std::vector<uint32_t> endedProblems = ProblemLinesWithout(report, end);
                const ImportRecords r = Read(before + header + "\n" + after, u"dd/MM/yyyy");
                EXPECT_EQ(Described(r), ended);
                EXPECT_EQ(categories, endedCategories);
                EXPECT_EQ(exchange_test::ProblemLines(report), endedProblems);
            }
        }
    }
    // The file of the report: both records read, ticked and not named.
    const ImportRecords r =
        Read("D01/02/2024\nT-12.50\n^\nD01/03/2024\nT-5.00\nPShop\n!Type:Cat\nNFood\nE\n^\n", u"dd/MM/yyyy");
    exchange_test::ExpectDays(r, {Day(2024, 2, 1), Day(2024, 3, 1)}, {0, 0}, {0, 0});
    EXPECT_EQ(Amounts(r), (std::vector<double>{-12.5, -5}));
    EXPECT_EQ(r[1].AmountMissing, 0);
    EXPECT_EQ(r[1].Payee, u"Shop");
    EXPECT_EQ(r[1].Line, 4u);
    EXPECT_EQ(categories, (QifCategories{{u"Food", kelbo::dkExpense}}));
    EXPECT_TRUE(report.problems.empty());
}

// Lines above the first header that give no record (a date without an amount that
// reads, or an amount without a date that reads) are not read, and the note says
// what they give; a title gives the note of lines that belong to no record. The
// records around them read as in the file without them.
TEST_F(QifReaderTest, LinesAboveTheFirstHeaderThatGiveNoRecordAreNamedForWhatTheyGive)
{
    const std::string date = "\" but no amount that reads: they are no transaction and are not read.";
    const std::string amount = "\" but no date that reads: they are no transaction and are not read.";
    struct Case {
        const char* name;
        std::string lines;
        std::string note; // after "The lines from here to the file's first header "!Type:Bank" (line N) "
    };
    const Case cases[] = {
        {"only a date", "D01/03/2024\nPShop\n", "give the date \"01/03/2024" + date},
        {"a date and an amount that does not read", "D01/03/2024\nTten\n", "give the date \"01/03/2024" + date},
        {"only an amount", "T-5.00\nPShop\n", "give the amount \"-5.00" + amount},
        {"an amount at the other mark", "PShop\nT-5,00\n", "give the amount \"-5,00" + amount},
        {"a split line's amount", "SA\n$-2.00\n", "give the amount \"-2.00" + amount},
        {"an amount and a date that does not read", "D31/02/2024\nT-5.00\n", "give the amount \"-5.00" + amount},
        {"a title with a date", "Downloaded 01/03/2024\n", "belong to no record; they are not read."},
        {"a title with an amount", "Total -10.70\n", "belong to no record; they are not read."},
        {"a payee alone", "PShop\n", "belong to no record; they are not read."},
    };
    const std::string body = "!Type:Bank\nD05/03/2024\nT-1.50\n^\n";
    for (const char* above : {"", "D01/02/2024\nT-12.50\n^\n"}) {
        const std::string start = std::string("# export\n") + above;
        const uint32_t first = static_cast<uint32_t>(std::count(start.begin(), start.end(), '\n')) + 1;
        const ImportRecords alone = Read(start + body, u"dd/MM/yyyy");
        ASSERT_TRUE(report.problems.empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (*above ? " after a record" : ""));
            const uint32_t shift = static_cast<uint32_t>(std::count(c.lines.begin(), c.lines.end(), '\n'));
            ImportRecords moved = alone;
            for (ImportTransactionInfo& m : moved)
                if (m.Line >= first)
                    m.Line += shift;
            EXPECT_EQ(Described(Read(start + c.lines + body, u"dd/MM/yyyy")), Described(moved));
            ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{first}));
            EXPECT_EQ(rtl::ToUtf8(report.problems[0].text),
                      "The lines from here to the file's first header \"!Type:Bank\" (line " +
                          std::to_string(first + shift) + ") " + c.note);
        }
    }
}

// A title or a note above the first record of a file (before its first header,
// or of a file without one) is no part of the record where the file's other
// records begin with their date: the lines above the record's date are not read
// and are named once, whatever letter the title begins with, whether the record
// ends with "^", a header or the end of the file, and whether it is split. The
// records read as in the file without the title.
TEST_F(QifReaderTest, LinesAboveTheFirstRecordsDateAreNoPartOfItWhereRecordsBeginWithTheirDate)
{
    const std::string bodies[] = {
        "D16/01/2024\nT-5.00\nPSolo\n!Type:Bank\nD17/01/2024\nT-6.00\nPAfter\n^\n",
        "D16/01/2024\nT-5.00\nPSolo\n^\nD17/01/2024\nT-6.00\nPAfter\n^\n",
        "D16/01/2024\nT-5.00\nPSolo\nMmilk\n^\n!Type:Bank\nD17/01/2024\nT-6.00\nPAfter\n^\n",
        "D16/01/2024\nT-30.00\nPSuper\nSFood\n$-20.00\nSHome\n$-10.00\n!Type:Cat\nNFood\nE\n^\n"
        "!Type:Bank\nD17/01/2024\nT-6.00\n^\n",
        "D16/01/2024\nT-5.00\nPSolo\nD17/01/2024\nT-6.00\nPAfter\n",
        "D16/01/2024\nT-5.00\nPSolo\n^\nD17/01/2024\nT-6,00\nPAfter\n^\n",
    };
    const char* const titles[] = {
        "Monthly statement January\n", "Exported by MyBank Online\n", "Downloaded from MyBank\n",
        "Transactions 2024\n",          "Checking account\n",          "Payments\n",
        "Lloyds export\n",              "Number of rows: 2\n",         "Split view\n",
        "Address book\n",               "Umsatzliste\n",               "$ amounts in USD\n",
        "Exported\n\nBank of X\n",      "# written by X\nReport\n",
    };
    for (const std::string& body : bodies) {
        const ImportRecords alone = Read(body, u"dd/MM/yyyy");
        const ImportProblems aloneProblems = report.problems;
        for (const char* title : titles) {
            SCOPED_TRACE(std::string(title) + "above " + body.substr(0, body.find('\n', 30)));
            const std::string above(title);
            const uint32_t shift = static_cast<uint32_t>(std::count(above.begin(), above.end(), '\n'));
            const uint32_t named = above.front() == '#' ? 2 : 1;
            EXPECT_EQ(Described(Read(above + body, u"dd/MM/yyyy")), Described(alone, shift));
            std::vector<uint32_t> lines{named};
            for (const ImportProblem& p : aloneProblems)
                lines.push_back(p.line ? p.line + shift : 0);
            ASSERT_EQ(exchange_test::ProblemLines(report), lines);
            EXPECT_EQ(rtl::ToUtf8(report.problems[0].text),
                      "The lines from here to the first record's date \"16/01/2024\" (line " +
                          std::to_string(shift + 1) +
                          ") are no part of it, as the file's other records begin with their date: they are not read.");
        }
    }
}

// Where the file's records do not begin with their date, or no other record tells
// how they begin, the lines of the first record are read as they stand; a first
// line of text that the file's other records do not begin with (a title read as
// the memo, the payee, the number...) is named, and so is such a line before the
// date of the file's only record. A first line whose date or amount does not read
// is named for that; a record that begins as the others do is not named.
TEST_F(QifReaderTest, TheFirstLineOfTheFirstRecordIsNamedWhereTheOtherRecordsBeginOtherwise)
{
    const std::string others = "The first record begins here with the line \"";
    const std::string only = "The only record of the file begins here with the line \"";
    struct Case {
        const char* name;
        std::string text;
        std::string memo, payee; // of the first record
        std::vector<uint32_t> lines;
        std::string note; // the first problem's text, from its beginning
    };
    const std::string tFirst = "T-6.00\nD17/01/2024\nPAfter\n^\n";
    const Case cases[] = {
        {"a title above records that begin with their amount", "Monthly statement\nT-5.00\nD16/01/2024\nPSolo\n^\n" + tFirst,
         "onthly statement", "Solo", {1},
         others + "Monthly statement\", which is read as part of it, while the file's other records begin with "
                  "their \"T\" line: if the line is a title, correct the row or leave it out."},
        {"a payee first", "PSolo\nT-5.00\nD16/01/2024\n^\n" + tFirst, "", "Solo", {1}, others + "PSolo\""},
        {"records that begin as the others do", "T-5.00\nD16/01/2024\nPSolo\n^\n" + tFirst, "", "Solo", {}, ""},
        {"a date first", "D16/01/2024\nT-5.00\nPSolo\n^\n" + tFirst, "", "Solo", {}, ""},
        {"the amount above the date of records that begin with it",
         "Monthly statement\nT-5.00\nD16/01/2024\nPSolo\n^\nD17/01/2024\nT-6.00\n^\n", "onthly statement", "Solo",
         {1}, others + "Monthly statement\", which is read as part of it, while the file's other records begin with "
                       "their \"D\" line"},
        {"a title above the only record", "Monthly statement\nD16/01/2024\nT-5.00\nPSolo\n^\n", "onthly statement",
         "Solo", {1},
         only + "Monthly statement\", which is read as part of it, before its date: if the line is a title, correct "
                "the row or leave it out."},
        {"a payee above the date of the only record, before a category list",
         "PSolo\nD16/01/2024\nT-5.00\n!Type:Cat\nNFood\n^\n", "", "Solo", {1}, only + "PSolo\""},
        {"the only record beginning with its amount", "T-5.00\nD16/01/2024\nPSolo\n^\n", "", "Solo", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.text, u"dd/MM/yyyy");
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0].Date, Day(2024, 1, 16));
        EXPECT_EQ(r[0].Amount, -5);
        EXPECT_EQ(rtl::ToUtf8(r[0].Name), c.memo);
        EXPECT_EQ(rtl::ToUtf8(r[0].Payee), c.payee);
        EXPECT_EQ(r[0].Line, 1u);
        ASSERT_EQ(exchange_test::ProblemLines(report), c.lines);
        if (!c.note.empty()) {
            EXPECT_EQ(rtl::ToUtf8(report.problems[0].text).substr(0, c.note.size()), c.note);
        }
    }
}

namespace {

// A record's date, amount, payee, line and whether it comes ticked.
struct TRead {
    double date;
    double amount;
    std::string payee;
    uint32_t line;
    bool ticked = true;
    bool operator==(const TRead&) const = default;
};

void PrintTo(const TRead& r, std::ostream* os)
{
    *os << "{" << r.date << ", " << r.amount << ", " << r.payee << ", line " << r.line << (r.ticked ? "" : ", unticked")
        << "}";
}

std::vector<TRead> ReadOf(const ImportRecords& records)
{
    std::vector<TRead> out;
    for (const ImportTransactionInfo& r : records)
        out.push_back({r.Date, r.Amount, rtl::ToUtf8(r.Payee), r.Line,
                       !(r.NothingRead || r.AmountUnread || r.AmountMissing || r.DateUnread || r.DateMissing)});
    return out;
}

} // namespace

// A record has one date: a "D" line in a record that already has a date and an
// amount that read begins the next record where an amount follows it, so that
// two records without "^" between them (before a header, under one, at the end
// of the file) are two rows, never one that takes the date of the first and the
// amount and payee of the second. One that no amount follows is a further date
// of the record, named and ignored. A split is one transaction of one day: a
// further date among or after its lines is named and ignored as before, unless a
// "T" line follows it (the next record). A date before the record's amount, or
// after a first date that does not read, stays a further date of the record.
TEST_F(QifReaderTest, ADateAfterTheDateAndAmountOfARecordBeginsTheNextRecord)
{
    const double d15 = Day(2024, 1, 15), d16 = Day(2024, 1, 16), d17 = Day(2024, 1, 17), today = Day(2024, 3, 15);
    struct Case {
        const char* name;
        std::string text;
        std::vector<TRead> read;
        std::vector<uint32_t> lines;
    };
    const std::string after = "!Type:Bank\nD17/01/2024\nT-6.00\nPAfter\n^\n";
    const Case cases[] = {
        {"two records before a header", "D15/01/2024\nT-4.00\nPA\nD16/01/2024\nT-5.00\nPB\n" + after,
         {{d15, -4, "A", 1}, {d16, -5, "B", 4}, {d17, -6, "After", 8}}, {}},
        {"two records under a header at the end of the file", "!Type:Bank\nD15/01/2024\nT-4.00\nPA\nD16/01/2024\nT-5.00\nPB\n",
         {{d15, -4, "A", 2}, {d16, -5, "B", 5}}, {}},
        {"three records without any end", "D15/01/2024\nPA\nT-4.00\nD16/01/2024\nT-5.00\nPB\nD17/01/2024\nT-6.00\n",
         {{d15, -4, "A", 1}, {d16, -5, "B", 4}, {d17, -6, "", 7}}, {}},
        {"a further date that no amount follows", "D15/01/2024\nT-4.00\nPA\nD16/01/2024\nPB\n^\n",
         {{d15, -4, "B", 1}}, {4}},
        {"a split and the next record", "D15/01/2024\nT-9.00\nSA\n$-4.00\nSB\n$-5.00\nD16/01/2024\nPB\nT-6.00\n^\n",
         {{d15, -4, "", 3}, {d15, -5, "", 5}, {d16, -6, "B", 7}}, {}},
        {"a date among the lines of a split", "D15/01/2024\nT-9.00\nSA\n$-4.00\nD16/01/2024\nSB\n$-5.00\n^\n",
         {{d15, -4, "", 3}, {d15, -5, "", 6}}, {5}},
        {"a date after the lines of a split", "D15/01/2024\nT-9.00\nSA\n$-4.00\nSB\n$-5.00\nD16/01/2024\n^\n",
         {{d15, -4, "", 3}, {d15, -5, "", 5}}, {7}},
        {"a date before the amount", "D15/01/2024\nD16/01/2024\nT-5.00\n^\n", {{d15, -5, "", 1}}, {2}},
        {"a split that makes its total, then a split that gives none",
         "D15/01/2024\nT-9.00\nSA\n$-4.00\nSB\n$-5.00\nD16/01/2024\nPB\nSC\n$-6.00\n",
         {{d15, -4, "", 3}, {d15, -5, "", 5}, {d16, -6, "B", 9}}, {}},
        {"a record whose amount is its \"U\" line alone, then the next record",
         "D15/01/2024\nT-4.00\nPA\nD16/01/2024\nU-5.00\nPB\nD17/01/2024\nT-6.00\nPC\n",
         {{d15, -4, "A", 1}, {d16, 0, "B", 4, false}, {d17, -6, "C", 7}}, {4}},
        {"the next record's amount in a \"U\" line only: a record without an amount",
         "D15/01/2024\nT-4.00\nPA\nD16/01/2024\nU-5.00\nPB\n^\n", {{d15, -4, "A", 1}, {d16, 0, "B", 4, false}}, {4}},
        {"a first date that does not read", "D31/02/2024\nT-5.00\nD16/01/2024\n^\n", {{today, -5, "", 1, false}},
         {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadOf(Read(c.text, u"dd/MM/yyyy")), c.read);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.lines);
    }
}

// Lines above the first header ended by "^" that give neither a date nor an amount
// (a title, a note) are no record: they are not read, and are named once, like the
// lines after the last "^" above the header. A "^" alone there carries nothing.
// Such a record under a header, or in a file without any, comes unticked (dated
// today, 0) and is named for what it lacks.
TEST_F(QifReaderTest, RecordsThatGiveNeitherADateNorAnAmountAreNamed)
{
    const double d15 = Day(2024, 1, 15), d16 = Day(2024, 1, 16), d17 = Day(2024, 1, 17), today = Day(2024, 3, 15);
    const std::string skipped = " give neither a date nor an amount: they are no transaction and are not read.";
    const std::string body = "D16/01/2024\nT-5.00\nPSolo\n!Type:Bank\nD17/01/2024\nT-6.00\nPAfter\n^\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<TRead> read;
        std::vector<uint32_t> lines;
        std::string note; // of the first problem
    };
    const Case cases[] = {
        {"a title ended by \"^\"", "My bank export\n^\n" + body, {{d16, -5, "Solo", 3}, {d17, -6, "After", 7}}, {1},
         "The lines from here to the \"^\" at line 2" + skipped},
        {"two lines of a title", "Bank of X\nStatement\n^\n" + body, {{d16, -5, "Solo", 4}, {d17, -6, "After", 8}},
         {1}, "The lines from here to the \"^\" at line 3" + skipped},
        {"a payee between records", "D15/01/2024\nT-4.00\n^\nPShop\n^\n" + body,
         {{d15, -4, "", 1}, {d16, -5, "Solo", 6}, {d17, -6, "After", 10}}, {4},
         "The lines from here to the \"^\" at line 5" + skipped},
        {"a \"^\" alone", "^\n" + body, {{d16, -5, "Solo", 2}, {d17, -6, "After", 6}}, {}, ""},
        {"a number alone under a header",
         "D01/02/2024\nT-12.50\nPFirst\n^\nD01/03/2024\nT-5.00\nPSecond\n!Type:Bank\nNSomething\n^\n",
         {{Day(2024, 2, 1), -12.5, "First", 1}, {Day(2024, 3, 1), -5, "Second", 5}, {today, 0, "", 9, false}}, {9},
         rtl::ToUtf8(exchange_test::kNothingGivenText)},
        {"a payee alone in a file without a header", "PShop\n^\nD16/01/2024\nT-5.00\n^\n",
         {{today, 0, "Shop", 1, false}, {d16, -5, "", 3}}, {1}, rtl::ToUtf8(exchange_test::kNothingGivenText)},
        {"split lines without a date or amounts", "!Type:Bank\nPShop\nSA\nSB\n^\n",
         {{today, 0, "Shop", 3, false}, {today, 0, "Shop", 4, false}}, {2},
         rtl::ToUtf8(exchange_test::kNothingGivenText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadOf(Read(c.text, u"dd/MM/yyyy")), c.read);
        ASSERT_EQ(exchange_test::ProblemLines(report), c.lines);
        if (!c.note.empty()) {
            EXPECT_EQ(rtl::ToUtf8(report.problems[0].text), c.note);
        }
    }
}

// Lines that give a date and an amount that read, standing after the "^" of an
// account block or of a category list's entry with no transaction header between,
// are a record the file lost its header for: they are read, or at least named, and
// never dropped without a word. The category entries and the records before them
// read as they do without those lines.
TEST_F(QifReaderTest, ARecordAfterAnAccountBlockOrACategoryListIsReadOrNamed)
{
    const std::string record = "D01/03/2024\nT-5.00\nPShop\n^\n";
    struct Case {
        const char* name;
        std::string before; // the lines above the record
    };
    const Case cases[] = {
        {"an account block", "!Account\nNChecking\nTBank\n^\n"},
        {"an account block under records", "D01/02/2024\nT-12.50\n^\n!Account\nNChecking\nTBank\n^\n"},
        {"a category list", "!Type:Cat\nNFood\nE\n^\n"},
        {"a category list under records", "D01/02/2024\nT-12.50\n^\n!Type:Cat\nNFood\nE\n^\n"},
        {"a category list under a header", "!Type:Bank\nD01/02/2024\nT-12.50\n^\n!Type:Cat\nNFood\nE\n^\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords without = Read(c.before, u"dd/MM/yyyy");
        const QifCategories categoriesWithout = categories;
        const ImportRecords r = Read(c.before + record, u"dd/MM/yyyy");
        const uint32_t at = static_cast<uint32_t>(std::count(c.before.begin(), c.before.end(), '\n')) + 1;
        const bool read = r.size() == without.size() + 1 && r.back().Amount == -5 && r.back().Payee == u"Shop";
        const std::vector<uint32_t> lines = exchange_test::ProblemLines(report);
        const bool named = std::find(lines.begin(), lines.end(), at) != lines.end();
        EXPECT_TRUE(read || named) << "the record at line " << at << " is neither read nor named";
        EXPECT_EQ(categories, categoriesWithout);
        EXPECT_EQ(Amounts(ImportRecords(r.begin(), r.begin() + std::min(r.size(), without.size()))),
                  Amounts(without));
    }
}

namespace {

// A record's date, amount, payee, category, line and whether it comes ticked.
struct TRow {
    double date;
    double amount;
    std::string payee, category;
    uint32_t line;
    bool ticked = true;
    bool operator==(const TRow&) const = default;
};

void PrintTo(const TRow& r, std::ostream* os)
{
    *os << "{" << r.date << ", " << r.amount << ", " << r.payee << ", " << r.category << ", line " << r.line
        << (r.ticked ? "" : ", unticked") << "}";
}

std::vector<TRow> RowsOf(const ImportRecords& records)
{
    std::vector<TRow> out;
    for (const ImportTransactionInfo& r : records)
        out.push_back({r.Date, r.Amount, rtl::ToUtf8(r.Payee), rtl::ToUtf8(r.Category), r.Line,
                       !(r.NothingRead || r.AmountUnread || r.AmountMissing || r.DateUnread || r.DateMissing)});
    return out;
}

std::string FurtherDateText(const std::string& date, const std::string& further)
{
    return "The record already has the date \"" + date + "\"; the further date \"" + further + "\" is ignored.";
}

} // namespace

// A "D" line after the date and the amount of a record that no amount follows
// before the record ends ("^", a header, the end of the file, or the date of the
// next record that an amount follows) is a further date of the record: the record
// keeps the lines after it (its payee, category...), and the further date is
// named and ignored, whether it repeats the record's date or not, whether the file
// has a header, and however the record ends. One that an amount follows begins
// the next record, as do the last of several such dates above that amount.
TEST_F(QifReaderTest, AFurtherDateThatNoAmountFollowsStaysTheRecords)
{
    const double d1 = Day(2024, 2, 1), d3 = Day(2024, 2, 3), d4 = Day(2024, 2, 4), d5 = Day(2024, 2, 5);
    struct Shape {
        const char* name;
        std::string lines;
        std::vector<TRow> rows; // of the lines, from line 1
        std::vector<std::pair<uint32_t, std::string>> named; // the further dates, by line
    };
    const Shape shapes[] = {
        {"a second date after the amount", "D01/02/2024\nT-12.50\nD03/02/2024\nPShop\nLFood\n",
         {{d1, -12.5, "Shop", "Food", 1}}, {{3, FurtherDateText("01/02/2024", "03/02/2024")}}},
        {"the same date repeated", "D01/02/2024\nT-12.50\nD01/02/2024\nPShop\nLFood\n",
         {{d1, -12.5, "Shop", "Food", 1}}, {{3, FurtherDateText("01/02/2024", "01/02/2024")}}},
        {"a second date before the amount", "D01/02/2024\nD03/02/2024\nT-12.50\nPShop\nLFood\n",
         {{d1, -12.5, "Shop", "Food", 1}}, {{2, FurtherDateText("01/02/2024", "03/02/2024")}}},
        {"a second date as the last line", "D01/02/2024\nT-12.50\nPShop\nLFood\nD03/02/2024\n",
         {{d1, -12.5, "Shop", "Food", 1}}, {{5, FurtherDateText("01/02/2024", "03/02/2024")}}},
        {"two further dates", "D01/02/2024\nT-12.50\nD03/02/2024\nPShop\nD04/02/2024\nLFood\n",
         {{d1, -12.5, "Shop", "Food", 1}},
         {{3, FurtherDateText("01/02/2024", "03/02/2024")}, {5, FurtherDateText("01/02/2024", "04/02/2024")}}},
        {"a further date and the next record's",
         "D01/02/2024\nT-12.50\nD03/02/2024\nPShop\nLFood\nD04/02/2024\nT-4.00\nPMarket\n",
         {{d1, -12.5, "Shop", "Food", 1}, {d4, -4, "Market", "", 6}},
         {{3, FurtherDateText("01/02/2024", "03/02/2024")}}},
        {"the next record's date, then its payee and amount", "D01/02/2024\nT-12.50\nD03/02/2024\nPShop\nT-4.00\n",
         {{d1, -12.5, "", "", 1}, {d3, -4, "Shop", "", 3}}, {}},
    };
    struct Frame {
        const char* name;
        std::string header;         // above the lines
        std::string end;            // below them
        std::vector<TRow> after;    // the rows of the lines below, from line 1 of them
    };
    const std::string next = "D05/02/2024\nT-3.00\nPNext\n";
    const Frame frames[] = {
        {"header-less, ended by \"^\"", "", "^\n" + next + "^\n", {{d5, -3, "Next", "", 2}}},
        {"header-less, the next record without \"^\"", "", next + "^\n", {{d5, -3, "Next", "", 1}}},
        {"header-less, at the end of the file", "", "", {}},
        {"header-less, before a header", "", "!Type:Bank\n" + next + "^\n", {{d5, -3, "Next", "", 2}}},
        {"under a header, ended by \"^\"", "!Type:Bank\n", "^\n" + next, {{d5, -3, "Next", "", 2}}},
        {"under a header, the next record without \"^\"", "!Type:Bank\n", next, {{d5, -3, "Next", "", 1}}},
        {"under a header, at the end of the file", "!Type:Bank\n", "", {}},
        {"after a record", "D20/01/2024\nT-1.00\n^\n", "^\n" + next, {{d5, -3, "Next", "", 2}}},
    };
    for (const Shape& shape : shapes) {
        for (const Frame& frame : frames) {
            SCOPED_TRACE(std::string(shape.name) + ", " + frame.name);
            const uint32_t above = static_cast<uint32_t>(std::count(frame.header.begin(), frame.header.end(), '\n'));
            const uint32_t below =
                above + static_cast<uint32_t>(std::count(shape.lines.begin(), shape.lines.end(), '\n'));
            std::vector<TRow> rows;
            if (!frame.header.empty() && frame.header.front() == 'D')
                rows.push_back({Day(2024, 1, 20), -1, "", "", 1});
            for (TRow r : shape.rows) {
                r.line += above;
                rows.push_back(r);
            }
            for (TRow r : frame.after) {
                r.line += below;
                rows.push_back(r);
            }
            EXPECT_EQ(RowsOf(Read(frame.header + shape.lines + frame.end, u"dd/MM/yyyy")), rows);
            std::vector<std::pair<uint32_t, std::string>> named;
            for (const ImportProblem& p : report.problems)
                named.push_back({p.line, rtl::ToUtf8(p.text)});
            std::vector<std::pair<uint32_t, std::string>> expected;
            for (const auto& [line, text] : shape.named)
                expected.push_back({line + above, text});
            EXPECT_EQ(named, expected);
        }
    }
}

// Where the file's other records begin with their date, the lines of its first
// record above its date that read as lines of a record (a payee, a number, a
// status, a category or transfer, a memo: the code letter and its value) are the
// record's own, as no record before it holds them: read, with the line named for
// the user to look at, in a file without a header and above the first header,
// however the records end. A payee "Opening Balance" there makes the opening
// balance, which is no title and not named. The other records read as in the
// file without those lines.
TEST_F(QifReaderTest, TheLinesAboveTheFirstRecordsDateAreItsOwn)
{
    struct Case {
        const char* name;
        std::string lines;  // above the date
        std::string fields; // of the first record, as Fields gives them
    };
    const Case cases[] = {
        {"a payee", "PShop\n", "payee Shop, status 1, kind 0"},
        {"a number", "N101\n", "number 101, status 1, kind 0"},
        {"a number of letters", "NATM\n", "number ATM, status 1, kind 0"},
        {"a cleared status", "C*\n", "status 1, kind 0"},
        {"a reconciled status", "CX\n", "status 2, kind 0"},
        {"a cleared status in a small letter", "Cc\n", "status 1, kind 0"},
        {"a blank status", "C\n", "status 0, kind 0"},
        {"a category", "LFood:Groceries\n", "category Food:Groceries, status 1, kind 0"},
        {"a transfer", "L[Savings]\n", "account Savings, status 1, kind 2"},
        {"a memo", "MRent\n", "memo Rent, status 1, kind 0"},
        {"a payee and a number", "PShop\nN101\n", "payee Shop, number 101, status 1, kind 0"},
        {"a status and a payee", "CX\nPShop\n", "payee Shop, status 2, kind 0"},
        {"a payee, number, status and category", "PShop\nN101\nC*\nLFood\n",
         "payee Shop, number 101, category Food, status 1, kind 0"},
        {"the opening balance", "POpening Balance\n", "memo <OPENING_BALANCE>, status 1, kind 0"},
        {"the opening balance with its account", "POpening Balance\nL[Checking]\n",
         "memo <OPENING_BALANCE>, status 1, kind 0"},
        {"the opening balance, reconciled", "CX\nPOpening Balance\nL[Checking]\n",
         "memo <OPENING_BALANCE>, status 2, kind 0"},
    };
    auto fields = [](const ImportTransactionInfo& r) {
        std::string out;
        for (const auto& [name, value] : {std::pair("payee", &r.Payee), std::pair("number", &r.Number),
                                          std::pair("category", &r.Category), std::pair("account", &r.Account),
                                          std::pair("memo", &r.Name)})
            if (!value->empty())
                out += std::string(name) + " " + rtl::ToUtf8(*value) + ", ";
        return out + "status " + std::to_string(r.Status) + ", kind " + std::to_string(r.Kind);
    };
    struct Frame {
        const char* name;
        std::string start, between, end; // around the first record's date and amount
    };
    const std::string others = "D02/02/2024\nT-3.00\nPB\n^\nD03/02/2024\nT-4.00\nPC\n^\n";
    const Frame frames[] = {
        {"without a header", "", "^\n", others},
        {"without a header or \"^\"", "", "", "D02/02/2024\nT-3.00\nPB\nD03/02/2024\nT-4.00\nPC\n"},
        {"above the first header", "", "^\n", "!Type:Bank\n" + others},
        {"above the first header, without \"^\"", "", "", "!Type:Bank\n" + others},
        {"after comment lines", "# written by X\n\n", "^\n", others},
    };
    for (const Frame& frame : frames) {
        const std::string record = "D01/02/2024\nT-12.50\n";
        const ImportRecords alone = Read(frame.start + record + frame.between + frame.end, u"dd/MM/yyyy");
        ASSERT_TRUE(report.problems.empty());
        const uint32_t first = static_cast<uint32_t>(std::count(frame.start.begin(), frame.start.end(), '\n')) + 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + frame.name);
            const uint32_t shift = static_cast<uint32_t>(std::count(c.lines.begin(), c.lines.end(), '\n'));
            const ImportRecords r = Read(frame.start + c.lines + record + frame.between + frame.end, u"dd/MM/yyyy");
            ASSERT_EQ(r.size(), alone.size());
            EXPECT_EQ(r[0].Line, first);
            EXPECT_EQ(r[0].Date, Day(2024, 2, 1));
            EXPECT_EQ(r[0].Amount, -12.5);
            EXPECT_EQ(fields(r[0]), c.fields);
            EXPECT_EQ(Described(ImportRecords(r.begin() + 1, r.end())),
                      Described(ImportRecords(alone.begin() + 1, alone.end()), shift));
            // The opening balance is no title: not named as one.
            if (c.lines.find("Opening Balance") != std::string::npos) {
                EXPECT_TRUE(report.problems.empty());
                continue;
            }
            ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{first}));
            EXPECT_EQ(rtl::ToUtf8(report.problems[0].text),
                      "The first record begins here with the line \"" + c.lines.substr(0, c.lines.find('\n')) +
                          "\", which is read as part of it, while the file's other records begin with their \"D\" "
                          "line: if the line is a title, correct the row or leave it out.");
        }
    }
}

// A split record with a further date after its total "T" and before its split
// lines: the split lines that follow are the record's own, whose total the "T"
// gave, so the record is one split dated by its first date, its payee on every
// line, and the further date is named. Never a plain row of the total beside a
// split of the same money on the further date, which would count it twice. With
// and without a header, however the record ends.
TEST_F(QifReaderTest, AFurtherDateBeforeTheSplitLinesOfARecordStaysTheRecords)
{
    const double d1 = Day(2024, 2, 1), d5 = Day(2024, 2, 5);
    struct Shape {
        const char* name;
        std::string lines;
        std::vector<TRow> rows; // of the lines, from line 1
        uint32_t further;       // the line of the further date
        const char* date;       // ... as written
    };
    const Shape shapes[] = {
        {"the further date, the payee and the lines", "D01/02/2024\nT-30.00\nD03/02/2024\nPShop\nSFood\n$-10.00\nSHome\n$-20.00\n",
         {{d1, -10, "Shop", "Food", 5}, {d1, -20, "Shop", "Home", 7}}, 3, "03/02/2024"},
        {"the payee and category, the further date and the lines",
         "D01/02/2024\nT-30.00\nPShop\nLFood\nD03/02/2024\nSFood\n$-10.00\nSHome\n$-20.00\n",
         {{d1, -10, "Shop", "Food", 6}, {d1, -20, "Shop", "Home", 8}}, 5, "03/02/2024"},
        {"lines with their memos", "D01/02/2024\nT-30.00\nD03/02/2024\nPShop\nSFood\nEBread\n$-10.00\nSHome\nESoap\n$-20.00\n",
         {{d1, -10, "Shop", "Food", 5}, {d1, -20, "Shop", "Home", 8}}, 3, "03/02/2024"},
        {"one line", "D01/02/2024\nT-30.00\nD03/02/2024\nPShop\nSFood\n$-30.00\n", {{d1, -30, "Shop", "Food", 5}}, 3,
         "03/02/2024"},
        {"the same date repeated", "D01/02/2024\nT-30.00\nD01/02/2024\nPShop\nSFood\n$-10.00\nSHome\n$-20.00\n",
         {{d1, -10, "Shop", "Food", 5}, {d1, -20, "Shop", "Home", 7}}, 3, "01/02/2024"},
        {"lines in shares of the total", "D01/02/2024\nT-30.00\nD03/02/2024\nPShop\nSFood\n%50\nSHome\n%50\n",
         {{d1, -15, "Shop", "Food", 5}, {d1, -15, "Shop", "Home", 7}}, 3, "03/02/2024"},
    };
    struct Frame {
        const char* name;
        std::string header;      // above the lines
        std::string end;         // below them
        std::vector<TRow> after; // the rows of the lines below, from line 1 of them
    };
    const std::string next = "D05/02/2024\nT-3.00\nPNext\n";
    const Frame frames[] = {
        {"header-less, ended by \"^\"", "", "^\n" + next + "^\n", {{d5, -3, "Next", "", 2}}},
        {"header-less, the next record without \"^\"", "", next + "^\n", {{d5, -3, "Next", "", 1}}},
        {"header-less, at the end of the file", "", "", {}},
        {"under a header, ended by \"^\"", "!Type:Bank\n", "^\n" + next, {{d5, -3, "Next", "", 2}}},
        {"under a header, the next record without \"^\"", "!Type:Bank\n", next, {{d5, -3, "Next", "", 1}}},
        {"under a header, at the end of the file", "!Type:Bank\n", "", {}},
    };
    for (const Shape& shape : shapes) {
        for (const Frame& frame : frames) {
            SCOPED_TRACE(std::string(shape.name) + ", " + frame.name);
            const uint32_t above = static_cast<uint32_t>(std::count(frame.header.begin(), frame.header.end(), '\n'));
            const uint32_t below =
                above + static_cast<uint32_t>(std::count(shape.lines.begin(), shape.lines.end(), '\n'));
            std::vector<TRow> rows;
            for (TRow r : shape.rows) {
                r.line += above;
                rows.push_back(r);
            }
            for (TRow r : frame.after) {
                r.line += below;
                rows.push_back(r);
            }
            const ImportRecords read = Read(frame.header + shape.lines + frame.end, u"dd/MM/yyyy");
            EXPECT_EQ(RowsOf(read), rows);
            // The lines of the record are one split.
            if (!read.empty()) {
                const uint64_t group = read[0].SplitGroup;
                EXPECT_NE(group, 0u);
                EXPECT_EQ(std::count_if(read.begin(), read.end(),
                                        [&](const ImportTransactionInfo& r) { return r.SplitGroup == group; }),
                          static_cast<std::ptrdiff_t>(shape.rows.size()));
            }
            std::vector<std::pair<uint32_t, std::string>> named;
            for (const ImportProblem& p : report.problems)
                named.push_back({p.line, rtl::ToUtf8(p.text)});
            EXPECT_EQ(named, (std::vector<std::pair<uint32_t, std::string>>{
                                 {shape.further + above, FurtherDateText("01/02/2024", shape.date)}}));
        }
    }
}

// A split whose lines come before a further date and whose total "T" comes after
// it, before the record's "^": the total is the split's (its lines make it), not a
// record of its own; one split dated by the first date, the further date named.
// Where the split gave its total before, a date and an amount after its lines are
// the next record, as before; so are split lines after a further date of a plain
// record that do not add up to its total.
TEST_F(QifReaderTest, ASplitsTotalAfterAFurtherDateIsTheSplitsOwn)
{
    const double d1 = Day(2024, 2, 1), d3 = Day(2024, 2, 3), d5 = Day(2024, 2, 5);
    struct Case {
        const char* name;
        std::string text;
        std::vector<TRow> rows;
        std::vector<uint32_t> named;
    };
    const Case cases[] = {
        {"the total after the further date, under a header",
         "!Type:Bank\nD01/02/2024\nPShop\nSFood\n$-10.00\nSHome\n$-20.00\nD03/02/2024\nT-30.00\n^\n",
         {{d1, -10, "Shop", "Food", 4}, {d1, -20, "Shop", "Home", 6}}, {8}},
        {"the total after the further date, without a header",
         "D01/02/2024\nPShop\nSFood\n$-10.00\nSHome\n$-20.00\nD03/02/2024\nT-30.00\n^\n",
         {{d1, -10, "Shop", "Food", 3}, {d1, -20, "Shop", "Home", 5}}, {7}},
        {"split lines after a further date that do not make the total given before: the next record's",
         "!Type:Bank\nD01/02/2024\nT-30.00\nD03/02/2024\nPShop\nSFood\n$-10.00\nSHome\n$-25.00\nD05/02/2024\nT-3.00\nPNext\n",
         {{d1, -30, "", "", 2}, {d3, -10, "Shop", "Food", 6}, {d3, -25, "Shop", "Home", 8}, {d5, -3, "Next", "", 10}},
         {}},
        {"the total given before: the next record",
         "!Type:Bank\nD01/02/2024\nT-30.00\nPShop\nSFood\n$-10.00\nSHome\n$-20.00\nD03/02/2024\nT-5.00\nPNext\n^\n",
         {{d1, -10, "Shop", "Food", 5}, {d1, -20, "Shop", "Home", 7}, {d3, -5, "Next", "", 9}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowsOf(Read(c.text, u"dd/MM/yyyy")), c.rows);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.named);
    }
}

// Records without "^" between them, one of which gives a date or an amount that
// does not read: the next record's date, followed by its amount, still begins the
// next record. The record that does not read comes unticked with its own amount
// and payee, named for what does not read; the next record keeps its own date,
// amount and payee and comes ticked, rather than being taken into the record
// before it (its amount and payee over that record's, its date named as a further
// date and ignored).
TEST_F(QifReaderTest, ARecordThatDoesNotReadEndsWhereTheNextRecordsDateAndAmountFollow)
{
    const double d1 = Day(2024, 2, 1), d2 = Day(2024, 2, 2), d3 = Day(2024, 2, 3), d4 = Day(2024, 2, 4),
                 today = Day(2024, 3, 15);
    struct Case {
        const char* name;
        std::string second; // the second record's date and amount lines
        TRead read;         // ... as read
    };
    const Case cases[] = {
        {"a date that does not read", "D31/02/2024\nT-2.00\n", {today, -2, "B", 0, false}},
        {"a date of other text", "Dyesterday\nT-2.00\n", {today, -2, "B", 0, false}},
        {"an amount that does not read", "D02/02/2024\nTabc\n", {d2, 0, "B", 0, false}},
    };
    const std::string first = "D01/02/2024\nT-1.00\nPA\n";
    const std::string rest = "D03/02/2024\nT-3.00\nPC\nD04/02/2024\nT-4.00\nPD\n";
    for (const char* header : {"!Type:Bank\n", ""}) {
        const uint32_t above = *header ? 1 : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (above ? ", under a header" : ", without a header"));
            TRead second = c.read;
            second.line = above + 4;
            const std::vector<TRead> expected = {
                {d1, -1, "A", above + 1}, second, {d3, -3, "C", above + 7}, {d4, -4, "D", above + 10}};
            EXPECT_EQ(ReadOf(Read(header + first + c.second + "PB\n" + rest, u"dd/MM/yyyy")), expected);
            // Named for what does not read, at its line; no date is a further date.
            EXPECT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{above + (c.read.amount == 0 ? 5u : 4u)}));
        }
    }
}

// In a file without a header whose records write their payee, memo or category
// in small letters, the first record's line of that letter above its date, written
// as the other records write theirs, is the record's own: read (and named for the
// user to look at), never dropped as a title.
TEST_F(QifReaderTest, AFirstRecordsLineInSmallLettersAsTheFileWritesThemIsItsOwn)
{
    struct Case {
        const char* name;
        std::string text;
        std::string field; // of the first record
    };
    const Case cases[] = {
        {"payees", "Pshop one\nD01/02/2024\nT-12.50\n^\nD02/02/2024\nT-3.00\nPshop two\n^\nD03/02/2024\nT-4.00\nPshop three\n^\n",
         "shop one"},
        {"memos", "Mcard payment\nD01/02/2024\nT-12.50\n^\nD02/02/2024\nT-3.00\nMcard payment\n^\nD03/02/2024\nT-4.00\nMcash\n^\n",
         "card payment"},
        {"categories", "Lfood\nD01/02/2024\nT-12.50\n^\nD02/02/2024\nT-3.00\nLfood\n^\nD03/02/2024\nT-4.00\nLrent\n^\n",
         "food"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.text, u"dd/MM/yyyy");
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].Line, 1u);
        EXPECT_EQ(r[0].Amount, -12.5);
        EXPECT_EQ(rtl::ToUtf8(r[0].Payee + r[0].Name + r[0].Category), c.field);
        for (const ImportProblem& p : report.problems)
            EXPECT_EQ(rtl::ToUtf8(p.text).find("they are not read"), std::string::npos) << rtl::ToUtf8(p.text);
    }
}

// A title in capital letters above the first record's date of a file without a
// header whose first word begins with "S" or "E" ("STATEMENT OF ACCOUNT",
// "SAVINGS", "EXPORTED ...") is no split line of that record: a split line above
// the record's date that no "$" or "%" follows, in a record whose "T" reads, is
// a title. The record keeps its amount, ticked, and is no split of one line of
// 0.00 under a category of the title's remains; the opening balance below such a
// title stays the opening balance (skipped when "Skip opening balance" is on),
// its marker no line's memo. The title is named at its line (and the record's
// first line below it, as below any title). A split line above the date that an
// amount follows stays the record's.
TEST_F(QifReaderTest, ACapitalTitleAboveTheFirstRecordIsNoSplitLine)
{
    const double d1 = Day(2024, 2, 1), d2 = Day(2024, 2, 2), j1 = Day(2024, 1, 1);
    const std::string others = "D02/02/2024\nT-2.00\nPB\n^\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<TRow> rows;
        bool opening;         // the first row is the opening balance
        bool split;           // the first row is a split line
        std::vector<uint32_t> named;
    };
    const Case cases[] = {
        {"STATEMENT OF ACCOUNT", "STATEMENT OF ACCOUNT\nD01/02/2024\nT-12.50\nPA\n^\n" + others,
         {{d1, -12.5, "A", "", 2}, {d2, -2, "B", "", 6}}, false, false, {1}},
        {"SAVINGS ACCOUNT", "SAVINGS ACCOUNT\nD01/02/2024\nT-12.50\nPA\n^\n" + others,
         {{d1, -12.5, "A", "", 2}, {d2, -2, "B", "", 6}}, false, false, {1}},
        {"EXPORTED and a date", "EXPORTED 15/03/2024\nD01/02/2024\nT-12.50\nPA\n^\n" + others,
         {{d1, -12.5, "A", "", 2}, {d2, -2, "B", "", 6}}, false, false, {1}},
        {"a title above the record's payee: the payee read and named", "STATEMENT OF ACCOUNT\nPA\nD01/02/2024\nT-12.50\n^\n" + others,
         {{d1, -12.5, "A", "", 2}, {d2, -2, "B", "", 6}}, false, false, {1, 2}},
        {"a title above the opening balance", "SAVINGS\nPOpening Balance\nD01/01/2024\nT1000.00\n^\n" + others,
         {{j1, 1000, "", "", 2}, {d2, -2, "B", "", 6}}, true, false, {1}},
        {"a split line with its amount: the record's", "SFood\n$-12.50\nD01/02/2024\nT-12.50\nPA\n^\n" + others,
         {{d1, -12.5, "A", "Food", 1}, {d2, -2, "B", "", 7}}, false, true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.text, u"dd/MM/yyyy");
        EXPECT_EQ(RowsOf(r), c.rows);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0].SplitGroup != 0, c.split);
        EXPECT_EQ(r[0].Name == kOpeningBalanceMarker, c.opening);
        for (const ImportTransactionInfo& x : r)
            EXPECT_NE(x.Comment, kOpeningBalanceMarker);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.named);
    }
}

// A record with the payee "Opening Balance" whose amount is split over lines is
// still the opening balance: every line of it is (skipped when "Skip opening
// balance" is on, described as the opening balance when it is off), and the
// reader's marker is never a line's memo, which the preview and the register
// would show as the transaction's notes. Headed and header-less.
TEST_F(QifReaderTest, AnOpeningBalanceInSplitLinesIsTheOpeningBalance)
{
    const std::string record = "D01/01/2024\nT1000.00\nPOpening Balance\nSSalary\n$600.00\nSGift\n$400.00\n^\n"
                               "D01/02/2024\nT-20.00\nPGrocer\n^\n";
    for (const std::string header : {"!Type:Bank\n", ""}) {
        SCOPED_TRACE(header.empty() ? "without a header" : "under a header");
        const ImportRecords r = Read(header + record, u"dd/MM/yyyy");
        ASSERT_EQ(r.size(), 3u);
        for (size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(r[k].Date, Day(2024, 1, 1));
            EXPECT_EQ(r[k].Name, kOpeningBalanceMarker);
            EXPECT_NE(r[k].Comment, kOpeningBalanceMarker);
        }
        EXPECT_EQ(r[0].Amount + r[1].Amount, 1000);
        EXPECT_EQ(r[2].Payee, u"Grocer");
        EXPECT_NE(r[2].Name, kOpeningBalanceMarker);
    }
}

// The opening balance's line of its own account ("L[Checking]") makes no transfer
// wherever it stands in the record: before the payee "Opening Balance" as after
// it, above the record's date as below it. Else the opening balance came as a
// transfer from the chosen account to itself (when the account has that name),
// which changes no balance, or as a transfer to another account of that name.
TEST_F(QifReaderTest, TheOpeningBalancesAccountLineIsNoTransferWhereverItStands)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string next = "D01/02/2024\nT-20.00\nPGrocer\n^\n";
    const Case cases[] = {
        {"the payee first", "!Type:Bank\nD01/01/2024\nT1000.00\nCX\nPOpening Balance\nL[Checking]\n^\n" + next},
        {"the account first", "!Type:Bank\nD01/01/2024\nT1000.00\nCX\nL[Checking]\nPOpening Balance\n^\n" + next},
        {"the account above the date", "!Type:Bank\nL[Checking]\nPOpening Balance\nD01/01/2024\nT1000.00\n^\n" + next},
        {"the account first, without a header", "D01/01/2024\nT1000.00\nL[Checking]\nPOpening Balance\n^\n" + next},
        {"the account above the date, without a header",
         "L[Checking]\nPOpening Balance\nD01/01/2024\nT1000.00\n^\n" + next},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.text, u"dd/MM/yyyy");
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].Name, kOpeningBalanceMarker);
        EXPECT_EQ(r[0].Amount, 1000);
        EXPECT_EQ(r[0].Kind, ikIncome);
        EXPECT_EQ(r[0].Account, u"");
        EXPECT_EQ(r[1].Payee, u"Grocer");
        EXPECT_EQ(r[1].Kind, ikExpense);
    }
}

// A title above the opening balance of a file without a header is named at its
// first line with the line it ends at. A title of one line is named as that
// line, never as "the lines from here to line 1" at line 1, a range that ends
// where it begins.
TEST_F(QifReaderTest, ATitleOfOneLineAboveTheOpeningBalanceIsNamedAsOneLine)
{
    const std::string rest = "POpening Balance\nD01/01/2024\nT1000.00\n^\nD01/02/2024\nT-20.00\nPGrocer\n^\n";
    struct Case {
        const char* name;
        std::string title;
        uint32_t last; // the title's last line
    };
    const Case cases[] = {
        {"one line", "Export\n", 1},
        {"two lines", "Export\nof my account\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.title + rest, u"dd/MM/yyyy");
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].Name, kOpeningBalanceMarker);
        EXPECT_EQ(r[0].Line, c.last + 1);
        ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{1}));
        const std::string text = rtl::ToUtf8(report.problems[0].text);
        EXPECT_EQ(text.find("from here to line 1 "), std::string::npos) << text;
        if (c.last > 1) {
            EXPECT_NE(text.find("line " + std::to_string(c.last)), std::string::npos) << text;
        }
    }
}

// A title in small letters whose first word begins with "S" or "E" ("Statement of
// account", "Exported on 15/03/2024") above the first record's date of a file
// without a header is a title also where the file's other records write their
// split lines ("Sfood", "Efor lunch") in small letters: a split line above the
// date that no "$" or "%" follows is never a split line of the record. The
// record keeps its amount, ticked, as without the title, and the title is named
// at its first line as not read; it is no split line of 0.00 whose category or
// memo is the title's remains.
TEST_F(QifReaderTest, ATitleInSmallLettersAboveTheFirstRecordIsNoSplitLineWhereTheFileWritesSplitsSo)
{
    const std::string body = "D01/02/2024\nT-12.50\nPA\n^\n"
                             "D02/02/2024\nT-10.00\nPB\nSfood\n$-4.00\nEfor lunch\nShome\n$-6.00\nEsoap\n^\n"
                             "D03/02/2024\nT-3.00\nPC\nSfood\n$-3.00\nEbread\n^\n";
    const ImportRecords alone = Read(body, u"dd/MM/yyyy");
    ASSERT_EQ(alone.size(), 4u);
    ASSERT_TRUE(report.problems.empty());
    const char* const titles[] = {
        "Exported on 15/03/2024\n",
        "Statement of account\n",
        "Statement of account\nExported on 15/03/2024\n",
    };
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        const std::string above(title);
        const uint32_t shift = static_cast<uint32_t>(std::count(above.begin(), above.end(), '\n'));
        const ImportRecords r = Read(above + body, u"dd/MM/yyyy");
        EXPECT_EQ(Described(r), Described(alone, shift));
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0].Amount, -12.5);
        EXPECT_EQ(r[0].SplitGroup, 0u);
        EXPECT_EQ(r[0].AmountMissing, 0);
        ASSERT_EQ(exchange_test::ProblemLines(report), (std::vector<uint32_t>{1}));
        EXPECT_NE(rtl::ToUtf8(report.problems[0].text).find("they are not read"), std::string::npos)
            << rtl::ToUtf8(report.problems[0].text);
    }
}

// A memo line after the payee "Opening Balance" makes the record a plain one of
// that memo; its line of the account ("L[Checking]") then reads the same wherever
// it stands, before the payee as after it: the order of two lines of one record
// decides nothing.
TEST_F(QifReaderTest, TheAccountLineOfARecordWhoseMemoFollowsTheOpeningBalanceReadsTheSameInEitherOrder)
{
    const std::string next = "D01/02/2024\nT-20.00\nPGrocer\n^\n";
    const ImportRecords payeeFirst =
        Read("!Type:Bank\nD01/01/2024\nT1000.00\nCX\nPOpening Balance\nL[Checking]\nMstart\n^\n" + next, u"dd/MM/yyyy");
    const ImportRecords accountFirst =
        Read("!Type:Bank\nD01/01/2024\nT1000.00\nCX\nL[Checking]\nPOpening Balance\nMstart\n^\n" + next, u"dd/MM/yyyy");
    ASSERT_EQ(payeeFirst.size(), 2u);
    ASSERT_EQ(accountFirst.size(), 2u);
    EXPECT_EQ(payeeFirst[0].Name, u"start");
    EXPECT_EQ(accountFirst[0].Name, u"start");
    EXPECT_EQ(accountFirst[0].Kind, payeeFirst[0].Kind);
    EXPECT_EQ(rtl::ToUtf8(accountFirst[0].Account), rtl::ToUtf8(payeeFirst[0].Account));
    EXPECT_EQ(rtl::ToUtf8(accountFirst[0].Category), rtl::ToUtf8(payeeFirst[0].Category));
}

// A record's second amount line ("T") is never dropped without a word: where a
// record gives two totals (one record written over another, or a record without
// a date run on into the next record without "^"), the first amount is read as a
// row of its own or named in the problems, as the same lines with "^" between
// them are (the undated record a row of its own, named for its date).
TEST_F(QifReaderTest, ARecordsSecondTotalNeverDropsTheFirstWithoutAWord)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"two totals under a header", "!Type:Bank\nD01/02/2024\nT-5.00\nPShop\nT-3.00\nPNext\n^\n"},
        {"an undated record run on into the next",
         "D01/02/2024\nT-1.00\nPA\n^\nT-5.00\nPShop\nD03/02/2024\nT-3.00\nPNext\n^\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportRecords r = Read(c.text, u"dd/MM/yyyy");
        const bool kept = std::any_of(r.begin(), r.end(), [](const ImportTransactionInfo& x) { return x.Amount == -5; });
        EXPECT_TRUE(kept || !report.problems.empty()) << "the amount -5.00 of \"Shop\" vanished without a note";
    }
}

