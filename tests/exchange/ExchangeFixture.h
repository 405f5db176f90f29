#pragma once
// Helpers of the import and export tests: bytes of texts in each encoding, and a
// database fixture with accounts, categories and transactions made through the
// project's own API.
#include "exchange/formats/CsvWriter.h"
#include "exchange/formats/ImportRecord.h"
#include "exchange/formats/QifReader.h"
#include "model/Directory.h"
#include "model/Loans.h"
#include "platform/rtl/Utf.h"
#include "tests/support/DatabaseFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ExportUtils {

inline void PrintTo(const QifCategory& c, std::ostream* os) { *os << rtl::ToUtf8(c.path) << " (root " << c.root << ")"; }

} // namespace ExportUtils

namespace exchange_test {

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The text in an import encoding, with or without its byte-order mark.
inline std::vector<uint8_t> Encode(const std::u16string& text, int encoding, bool mark)
{
    std::vector<uint8_t> out;
    auto units = [&](bool big) {
        for (char16_t c : text) {
            const uint8_t lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
            out.push_back(big ? hi : lo);
            out.push_back(big ? lo : hi);
        }
    };
    switch (encoding) {
    case ExportUtils::ieUtf16Le:
        if (mark)
            out = {0xFF, 0xFE};
        units(false);
        break;
    case ExportUtils::ieUtf16Be:
        if (mark)
            out = {0xFE, 0xFF};
        units(true);
        break;
    case ExportUtils::ieUtf8: {
        if (mark)
            out = {0xEF, 0xBB, 0xBF};
        const std::string utf8 = rtl::ToUtf8(text);
        out.insert(out.end(), utf8.begin(), utf8.end());
        break;
    }
    default:
        for (char16_t c : text)
            out.push_back(c == u'€' ? 0x80 : static_cast<uint8_t>(c));
        break;
    }
    return out;
}

inline std::u16string U(const std::string& utf8) { return rtl::FromUtf8(utf8); }

// Lines of problems as "line: text" for readable failures.
inline std::vector<uint32_t> ProblemLines(const ExportUtils::TImportReport& report)
{
    std::vector<uint32_t> lines;
    for (const auto& p : report.problems)
        lines.push_back(p.line);
    return lines;
}

// The directory root an entry lies under (0 for none).
inline uint64_t RootOf(kelbo::TKelboDB& db, uint64_t id)
{
    for (int steps = 0; steps < 100; ++steps) {
        const kelbo::TBaseEntry* e = db.FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kCategoryCode)
            break;
        id = static_cast<const kelbo::TCategory*>(e)->parentId;
    }
    return id;
}

inline double Day(int year, int month, int day) { return kelbo::ADate::FromYmd(year, month - 1, day).ToDateTime(); }

// An amount as a bank writes it, read at one decimal mark: the amount, or nullopt
// where it is a problem of its row (0, named with the text and the mark, unticked).
struct TWrittenAmount {
    const char16_t* text;
    char16_t mark;
    std::optional<double> amount;
};

// The texts of the QIF and CSV readers' amounts, which follow the rule of typed
// amounts, at both decimal marks.
inline const std::vector<TWrittenAmount>& WrittenAmounts()
{
    static const std::vector<TWrittenAmount> cases = {
        // A comma-decimal file read at "." is no other number.
        {u"-200,00", u'.', std::nullopt},    {u"-200,00", u',', -200},
        {u"1234,56", u'.', std::nullopt},    {u"1234,56", u',', 1234.56},
        {u"1.234,56", u'.', std::nullopt},   {u"1.234,56", u',', 1234.56},
        {u"1,234.56", u'.', 1234.56},        {u"1,234.56", u',', std::nullopt},
        {u"-1,234.56", u'.', -1234.56},      {u"-1,234.56", u',', std::nullopt},
        {u"$12.00", u'.', 12},               {u"$12.00", u',', std::nullopt},
        {u"1,234", u'.', 1234},              {u"1,234", u',', 1.234},
        // Group marks stand in front of exactly three digits of the whole part.
        {u"12,34,56", u'.', std::nullopt},   {u"12,34,56", u',', std::nullopt},
        {u"1,234,56", u'.', std::nullopt},   {u"1,234,56", u',', std::nullopt},
        {u"1.2.3", u'.', std::nullopt},      {u"1.2.3", u',', std::nullopt},
        {u"1,234,567.5", u'.', 1234567.5},   {u"1.234.567,5", u',', 1234567.5},
        {u"1 000.5", u'.', 1000.5},          {u"1 000,5", u',', 1000.5},
        {u"1'000.5", u'.', 1000.5},          {u"12 50", u'.', std::nullopt},
        // Nothing else than the number, its sign and its currency.
        {u"12abc", u'.', std::nullopt},      {u"12abc", u',', std::nullopt},
        {u"1e3", u'.', std::nullopt},        {u"1e3", u',', std::nullopt},
        {u"12/34", u'.', std::nullopt},      {u"twelve", u'.', std::nullopt},
        {u"12.5%", u'.', std::nullopt},      {u"-", u'.', std::nullopt},
        {u"--5", u'.', std::nullopt},        {u"(-5)", u'.', std::nullopt},
        {u"(12.50", u'.', std::nullopt},     {u"1-2", u'.', std::nullopt},
        // Signs in front or behind, brackets, currency signs and codes, blanks.
        {u"(12.50)", u'.', -12.5},           {u"(12.50)", u',', std::nullopt},
        {u"(12,50)", u',', -12.5},           {u"12.50-", u'.', -12.5},
        {u"12,50-", u',', -12.5},            {u"- 3", u'.', -3},
        {u"+7", u'.', 7},                    {u"7+", u',', 7},
        {u"0.00", u'.', 0},                  {u"EUR 12.50", u'.', 12.5},
        {u"EUR 12.50", u',', std::nullopt},  {u"12,50 EUR", u',', 12.5},
        {u"-20.00 USD", u'.', -20},          {u"$ 1 000.5", u'.', 1000.5},
        {u"\u20ac 4,5", u',', 4.5},          {u"-\u00a312.00", u'.', -12},
        {u"(\u20ac12.00)", u'.', -12},       {u"\u2212 8", u'.', -8},
    };
    return cases;
}

// The problem a reader notes for a text that is no amount at the mark.
inline std::u16string BadAmountText(const std::u16string& text, char16_t mark)
{
    return u"The amount \"" + text + u"\" is not a number with \"" + std::u16string(1, mark) +
           u"\" as the decimal mark; 0 is used and the row is not ticked.";
}

// The lines of the problems a QIF or CSV reader notes for a file whose only amount
// is the text, read as a number at the mark: none, or the file named once (line 0)
// where the text reads as another number at the other of "." and ",".
inline std::vector<uint32_t> UndecidedMarkLines(const std::u16string& text, char16_t mark)
{
    const char16_t other = mark == u'.' ? u',' : u'.';
    const std::optional<double> here = ExportUtils::ReadImportAmount(text, mark);
    const std::optional<double> there = ExportUtils::ReadImportAmount(text, other);
    return here && there && *here != *there ? std::vector<uint32_t>{0} : std::vector<uint32_t>{};
}

// Files whose amounts are the texts, read at the mark: what each amount reads as
// (0 where it is a problem of its row), which come unticked, and whether the file is
// named once because no amount of it shows its decimal mark while some read at
// both marks as different numbers.
struct TMarkFileCase {
    const char* name;
    std::vector<std::u16string> texts;
    char16_t mark;
    std::vector<double> amounts;
    std::vector<int> unread;
    bool named;
};
inline const std::vector<TMarkFileCase>& MarkFileCases()
{
    static const std::vector<TMarkFileCase> cases = {
        {"every amount reads at both marks", {u"-1.500", u"2.000"}, u'.', {-1.5, 2}, {0, 0}, true},
        {"every amount reads at both marks, at \",\"", {u"-1.500", u"2.000"}, u',', {-1500, 2000}, {0, 0}, true},
        {"three decimals", {u"-12.500", u"0.125"}, u'.', {-12.5, 0.125}, {0, 0}, true},
        {"three decimals, at \",\"", {u"-12.500", u"0.125"}, u',', {-12500, 125}, {0, 0}, true},
        {"comma groups", {u"1,500", u"-2,000"}, u'.', {1500, -2000}, {0, 0}, true},
        {"beside amounts without a mark", {u"-1.500", u"12", u"2.000", u"-3"}, u'.', {-1.5, 12, 2, -3},
         {0, 0, 0, 0}, true},
        {"beside an amount that does not read", {u"-1.500", u"abc"}, u'.', {-1.5, 0}, {0, 1}, true},
        {"an amount shows the mark chosen", {u"-1.500", u"-10.75"}, u'.', {-1.5, -10.75}, {0, 0}, false},
        {"an amount shows the other mark", {u"-1.500", u"-10,7"}, u'.', {0, 0}, {1, 1}, false},
        {"an amount shows the other mark, at \",\"", {u"-1.500", u"-10.75"}, u',', {0, 0}, {1, 1}, false},
        {"no amount with a mark", {u"12", u"-3"}, u'.', {12, -3}, {0, 0}, false},
    };
    return cases;
}

// The note of a file named so, for its first amount that reads at both marks.
inline std::u16string UndecidedMarkText(const std::u16string& text, char16_t mark, const std::u16string& here,
                                        const std::u16string& there)
{
    const std::u16string m(1, mark), o(1, mark == u'.' ? u',' : u'.');
    return u"No amount of the file shows which decimal mark it is written with: amounts such as \"" + text +
           u"\" read at both marks as different numbers (" + here + u" with \"" + m + u"\", " + there +
           u" with \"" + o + u"\"). Every amount is read with \"" + m + u"\", the mark chosen; if the file means \"" +
           o + u"\", choose that decimal mark and import the file again.";
}

// The problem a reader notes for a date that does not read.
inline std::u16string BadDateText(const std::u16string& text)
{
    return u"The date \"" + text + u"\" cannot be read; today's date is used and the row is not ticked.";
}

// The problems a reader notes for a transaction (QIF, OFX) and a CSV row that give
// no date, and for a CSV mapping without a date column.
inline const std::u16string kNoDateText =
    u"The transaction that begins here gives no date; today's date is used and the row is not ticked.";
inline const std::u16string kNoRowDateText =
    u"The row gives no date, nor does any row above it; today's date is used and the row is not ticked.";
inline const std::u16string kNoDateColumnText =
    u"No column is read as the date; today's date is used for every row, and the rows are not ticked.";

// The problems a reader notes for a transaction (QIF, OFX) and a QIF split line
// that give no amount, and for a CSV mapping without an amount column.
inline const std::u16string kNoAmountText =
    u"The transaction that begins here gives no amount; 0 is used and the row is not ticked.";
inline const std::u16string kNoSplitAmountText =
    u"The split line that begins here gives no amount; 0 is used and the row is not ticked.";
inline const std::u16string kNoAmountColumnText =
    u"No column is read as the amount; 0 is used for every row, and the rows are not ticked.";
// ... and for a QIF record that gives neither a date nor an amount line.
inline const std::u16string kNothingGivenText = u"The record that begins here gives neither a date nor an amount: it "
                                                u"is no transaction, and its row (dated today, 0) is not ticked.";

// What a reader made of the amounts of a file: each record's amount and whether it
// gave none, the lines of all problems, and those that name a missing amount.
struct TAmountsRead {
    std::vector<double> amounts;
    std::vector<int> missing;
    std::vector<uint32_t> problemLines;
    std::vector<std::u16string> named; // the problems that name a missing amount
};
inline void ExpectAmountsRead(const ExportUtils::ImportRecords& records, const ExportUtils::TImportReport& report,
                              const TAmountsRead& expected)
{
    std::vector<double> amounts;
    std::vector<int> missing;
    for (const ExportUtils::ImportTransactionInfo& r : records) {
        amounts.push_back(r.Amount);
        missing.push_back(r.AmountMissing);
    }
    EXPECT_EQ(amounts, expected.amounts);
    EXPECT_EQ(missing, expected.missing);
    EXPECT_EQ(ProblemLines(report), expected.problemLines);
    std::vector<std::u16string> named;
    for (const auto& p : report.problems)
        if (p.text.find(u"gives no amount") != std::u16string::npos)
            named.push_back(p.text);
    EXPECT_EQ(named, expected.named);
}

// Records whose amounts all read, with their days, whether each date did not
// read and whether none was given (the day is then today; none given: all 0).
inline void ExpectDays(const ExportUtils::ImportRecords& records, const std::vector<double>& days,
                       const std::vector<int>& dateUnread, std::vector<int> dateMissing = {})
{
    if (dateMissing.empty())
        dateMissing.assign(records.size(), 0);
    ASSERT_EQ(records.size(), days.size());
    ASSERT_EQ(records.size(), dateUnread.size());
    ASSERT_EQ(records.size(), dateMissing.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].Date, days[i]) << i;
        EXPECT_EQ(records[i].DateUnread, dateUnread[i]) << i;
        EXPECT_EQ(records[i].DateMissing, dateMissing[i]) << i;
        EXPECT_EQ(records[i].AmountUnread, 0) << i;
        EXPECT_EQ(records[i].NothingRead, 0) << i;
    }
}

// What a reader made of a record: its amount and day, whether its date did not
// read or was not given at all, and whether nothing of it was read.
struct TRecordRead {
    double amount = 0, day = 0;
    int dateUnread = 0, dateMissing = 0, nothingRead = 0;
};
inline void ExpectRecordsRead(const ExportUtils::ImportRecords& records, const std::vector<TRecordRead>& expected)
{
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(records[i].Amount, expected[i].amount, 1e-9);
        EXPECT_EQ(records[i].Date, expected[i].day);
        EXPECT_EQ(records[i].DateUnread, expected[i].dateUnread);
        EXPECT_EQ(records[i].DateMissing, expected[i].dateMissing);
        EXPECT_EQ(records[i].NothingRead, expected[i].nothingRead);
    }
}

class ExchangeTest : public testing_support::DatabaseTest {
protected:
    uint64_t currency = 0;
    uint64_t cash = 0;
    uint64_t bank = 0;

    void SetUp() override
    {
        DatabaseTest::SetUp();
        currency = db.DefaultCurrencyId;
        if (currency == 0)
            currency = AddCurrency(u"USD", u"$");
        cash = AddAccount(u"Cash", currency);
        bank = AddAccount(u"Bank", currency);
    }

    // A category path made level by level.
    uint64_t Category(uint64_t root, const std::u16string& path)
    {
        db.BeginUndoStep(kelbo::ukAdd);
        return ExportUtils::FindOrCreateCategory(root, path, u":", true, db);
    }

    // Export columns of the ids, with their captions.
    std::vector<Settings::TColumn> Columns(const std::vector<int32_t>& ids)
    {
        std::vector<Settings::TColumn> columns;
        for (int32_t id : ids) {
            Settings::TColumn c;
            c.Id = id;
            c.Caption = ExportUtils::ExportColumnTitle(db, static_cast<uint32_t>(id));
            columns.push_back(c);
        }
        return columns;
    }

    // A transaction (or split line) between two accounts, both sides the amount.
    static kelbo::TTransaction Line(uint64_t source, uint64_t target, double amount, std::u16string description = u"",
                                    uint64_t category = 0)
    {
        kelbo::TTransaction t;
        t.sourceAccountId = source;
        t.targetAccountId = target;
        t.sourceAmount = t.targetAmount = amount;
        t.description = std::move(description);
        t.tags.categoryId = category;
        return t;
    }

    uint64_t Store(const kelbo::TTransaction& t)
    {
        db.BeginUndoStep(kelbo::ukAdd);
        return db.AddTransaction(t);
    }

    // Entries user 1 keeps from everyone else, each used by a transaction of the
    // account Cash that the others do see; their names must never be written for
    // them. Returns those names.
    std::vector<std::u16string> HiddenFromOthers(kelbo::ADate day)
    {
        auto hide = [](auto entry) {
            entry.SetAccess(0, 1, 1);
            return entry;
        };
        kelbo::TAccount secret;
        secret.name = u"Secret savings";
        secret.currencyId = currency;
        const uint64_t secretId = Add(hide(secret));
        kelbo::TAccGroup group;
        group.name = u"Private group";
        const uint64_t groupId = Add(hide(group));
        kelbo::TAccount grouped;
        grouped.name = u"Grouped secret";
        grouped.currencyId = currency;
        grouped.groupId = groupId;
        const uint64_t groupedId = Add(grouped);
        kelbo::TCategory surprise;
        surprise.name = u"surprise";
        surprise.parentId = kelbo::dkTags;
        const uint64_t tag = Add(hide(surprise));
        const uint64_t weekly = AddCategory(u"weekly", kelbo::dkTags);
        kelbo::TCategory presents;
        presents.name = u"Presents";
        presents.parentId = kelbo::dkExpense;
        const uint64_t presentsId = Add(hide(presents));
        kelbo::TLoan loan;
        loan.name = u"Loan from Mum";
        const uint64_t loanId = Add(hide(loan));
        kelbo::TLoan classified;
        classified.name = u"Loan for presents";
        classified.tags.categoryId = presentsId;
        const uint64_t classifiedId = Add(classified);

        kelbo::TTransaction toSecret = Line(cash, secretId, 10, u"To savings");
        toSecret.date = day;
        Store(toSecret);
        kelbo::TTransaction toGroup = Line(groupedId, cash, 20, u"From the group");
        toGroup.date = day;
        Store(toGroup);
        kelbo::TTransaction tagged = Line(cash, 0, 30, u"Tagged");
        tagged.date = day;
        tagged.tags.tagIds = {tag, weekly};
        tagged.loanId = loanId;
        Store(tagged);
        kelbo::TTransaction repaid = Line(cash, 0, 40, u"Repaid");
        repaid.date = day;
        repaid.loanId = classifiedId;
        Store(repaid);
        kelbo::TSplit split;
        split.date = day;
        split.description = u"Shopping";
        split.lines = {Line(cash, 0, 3, u"Bread"), Line(cash, 0, 5, u"Gift", presentsId)};
        db.BeginUndoStep(kelbo::ukAdd);
        EXPECT_TRUE(db.SaveSplit(split));
        return {u"Secret savings", u"Grouped secret", u"surprise", u"Presents", u"Loan from Mum", u"Loan for presents",
                u"Gift", u"5.00"};
    }
};

} // namespace exchange_test
