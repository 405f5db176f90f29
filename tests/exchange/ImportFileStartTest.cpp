// What the start of an imported file tells: the byte-order marks every reader
// skips, the kind of file by its content, and the delimiter and first row that a
// delimited file suggests.
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/ImportFileKind.h"
#include "exchange/formats/OfxReader.h"
#include "exchange/formats/QifReader.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"

using namespace ExportUtils;
using exchange_test::Bytes;
using exchange_test::Day;
using exchange_test::Encode;
using exchange_test::U;

namespace {

const std::u16string kMark = u"\uFEFF";
const std::u16string kUtf8MarkAsAnsi = u"\u00EF\u00BB\u00BF";

// What each reader makes of a text that begins with marks.
struct TFirstLine {
    std::u16string csvFirstField;
    QifCategories qifCategories;
    size_t qifRecords = 0;
    double qifFirstDate = 0;
    size_t ofxRecords = 0;
};

TFirstLine ReadAll(const std::vector<uint8_t>& csv, const std::vector<uint8_t>& qif, const std::vector<uint8_t>& ofx,
                   int encoding)
{
    TFirstLine out;
    CsvRows rows;
    uint32_t columns = 0;
    TImportReport report;
    EXPECT_TRUE(ReadCsvBytes(csv.data(), csv.size(), u';', encoding, rows, columns, report));
    if (!rows.empty())
        out.csvFirstField = rows[0][0];
    ImportRecords records;
    EXPECT_TRUE(ReadQifBytes(qif.data(), qif.size(), u"dd/MM/yy", u'.', encoding, records, out.qifCategories, report));
    out.qifRecords = records.size();
    if (!records.empty())
        out.qifFirstDate = records[0].Date;
    EXPECT_TRUE(ReadOfxBytes(ofx.data(), ofx.size(), u'.', encoding, records, report));
    out.ofxRecords = records.size();
    return out;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(ImportFileStart, EveryMarkAtTheStartIsSkippedByEveryReader)
{
    testing_support::FixedTime time{2024, 3, 15, 10};
    const std::u16string csv = u"Date;Amount\r\n05/03/24;-1\r\n";
    const std::u16string qif = u"!Type:Cat\r\nNFood\r\n^\r\n!Type:Bank\r\nD05/03/24\r\nT-1\r\n^\r\n";
    const std::u16string ofx = u"<OFX><BANKTRANLIST><STMTTRN><TRNAMT>-1</STMTTRN></BANKTRANLIST></OFX>\r\n";
    struct Case {
        const char* name;
        int fileEncoding; // the encoding of the bytes, written with its own mark
        std::u16string before; // text written after that mark, in that encoding
        int readAs;
    };
    const Case cases[] = {
        {"two UTF-8 marks", ieUtf8, kMark, ieAuto},
        {"three UTF-8 marks, read as UTF-8", ieUtf8, kMark + kMark, ieUtf8},
        {"a UTF-16 LE mark, then the mark again", ieUtf16Le, kMark, ieAuto},
        {"a UTF-16 BE mark, then the mark again, read as UTF-16 BE", ieUtf16Be, kMark, ieUtf16Be},
        {"a UTF-16 LE mark, then a UTF-8 mark read as ANSI", ieUtf16Le, kUtf8MarkAsAnsi, ieAuto},
        {"a UTF-8 mark, then a UTF-8 mark read as ANSI", ieUtf8, kUtf8MarkAsAnsi + kMark, ieAuto},
        {"one mark", ieUtf8, u"", ieAuto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFirstLine read = ReadAll(Encode(c.before + csv, c.fileEncoding, true),
                                        Encode(c.before + qif, c.fileEncoding, true),
                                        Encode(c.before + ofx, c.fileEncoding, true), c.readAs);
        EXPECT_EQ(read.csvFirstField, u"Date");
        ASSERT_EQ(read.qifCategories.size(), 1u);
        EXPECT_EQ(read.qifCategories[0].path, u"Food") << "the first list is a category list";
        EXPECT_EQ(read.qifRecords, 1u);
        EXPECT_EQ(read.qifFirstDate, Day(2024, 3, 5));
        EXPECT_EQ(read.ofxRecords, 1u);
    }

    // Bytes read as ANSI are what they say: a UTF-8 mark stays as its three
    // characters, and marks later in the text stay too.
    const std::vector<uint8_t> marked = Concat({0xEF, 0xBB, 0xBF}, Bytes("a;b\r\n"));
    CsvRows rows;
    uint32_t columns = 0;
    TImportReport report;
    ASSERT_TRUE(ReadCsvBytes(marked.data(), marked.size(), u';', ieAnsi, rows, columns, report));
    EXPECT_EQ(rows[0][0], kUtf8MarkAsAnsi + u"a");
    const std::vector<uint8_t> later = Encode(u"a;b\r\n" + kMark + u"c;d\r\n", ieUtf8, true);
    ASSERT_TRUE(ReadCsvBytes(later.data(), later.size(), u';', ieAuto, rows, columns, report));
    EXPECT_EQ(rows[1][0], kMark + u"c");
}

TEST(ImportFileStart, KindsOfFilesByTheirContent)
{
    const std::string ofxBody = "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST></BANKTRANLIST></STMTRS>"
                                "</STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0", 29);
    for (int i = 0; i < 600; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256);
    std::string strayControl = "Date,Name,Amount\r\n";
    for (int i = 0; i < 20; ++i)
        strayControl += "05/03/24,Shop,-1.00\r\n";
    strayControl += "05/03/24,Bell\x07,-2.00\r\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TImportFileKind kind;
    };
    const Case cases[] = {
        {"OFX in SGML form", Bytes("OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n" + ofxBody), TImportFileKind::Ofx},
        {"OFX in XML form", Bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\"?>\n" + ofxBody),
         TImportFileKind::Ofx},
        {"OFX after an XML declaration", Bytes("<?xml version=\"1.0\"?>" + ofxBody), TImportFileKind::Ofx},
        {"OFX after blank lines, marks and a comment",
         Bytes("\xEF\xBB\xBF\r\n  \r\n\xEF\xBB\xBF<!-- statement\r\n of March -->\r\n" + ofxBody), TImportFileKind::Ofx},
        {"QFX header in lower case", Bytes("ofxheader:100\r\n" + ofxBody), TImportFileKind::Ofx},
        {"OFX alone", Bytes(ofxBody), TImportFileKind::Ofx},
        {"OFX in UTF-16 with its mark", Encode(U("OFXHEADER:100\r\n" + ofxBody), ieUtf16Le, true),
         TImportFileKind::Ofx},
        {"QIF bank section", Bytes("!Type:Bank\r\nD05/03/24\r\nT-1\r\n^\r\n"), TImportFileKind::Qif},
        {"QIF category list, lower case", Bytes("!type:cat\nNFood\n^\n"), TImportFileKind::Qif},
        {"QIF account block", Bytes("\r\n!ACCOUNT\r\nNChecking\r\n^\r\n"), TImportFileKind::Qif},
        {"QIF options", Bytes("!Option:AutoSwitch\r\n!Account\r\n"), TImportFileKind::Qif},
        {"QIF without a header", Bytes("D05/03/24\r\nT-1\r\nPShop\r\n^\r\n"), TImportFileKind::Qif},
        // Comment lines before the header, as other programs write them.
        {"QIF after comment lines",
         Bytes("### Exported by a test suite\r\n### account: Checking\r\n!Type:Bank\r\nD05/03/24\r\nT-1\r\n^\r\n"),
         TImportFileKind::Qif},
        {"QIF after one comment line", Bytes("### x\n!Type:Bank\n"), TImportFileKind::Qif},
        {"QIF after blank and comment lines", Bytes("\r\n# a, b; c\r\n\r\n  #\r\n!Account\r\nNChecking\r\n^\r\n"),
         TImportFileKind::Qif},
        {"QIF records after a comment line", Bytes("# no header\r\nD05/03/24\r\nT-1\r\n^\r\n"),
         TImportFileKind::Qif},
        {"QIF in UTF-16 BE without a mark", Encode(u"!Type:Bank\r\nT-1\r\n^\r\n", ieUtf16Be, false),
         TImportFileKind::Qif},
        {"comma-separated", Bytes("Date,Name,Amount\r\n05/03/24,Shop,-1.00\r\n"), TImportFileKind::Delimited},
        {"semicolons and quotes", Bytes("\"a;1\";b\r\nc;\"d\"\r\n"), TImportFileKind::Delimited},
        {"tabs", Bytes("a\tb\tc\n1\t2\t3\n"), TImportFileKind::Delimited},
        {"UTF-16 LE without a mark", Encode(u"a;b\r\n1;2\r\n", ieUtf16Le, false), TImportFileKind::Delimited},
        {"NUL bytes after the text", Bytes(std::string("a;b\r\n1;2\r\n") + std::string(40, '\0')),
         TImportFileKind::Delimited},
        {"a stray control character", Bytes(strayControl), TImportFileKind::Delimited},
        {"one column", Bytes("apples\r\npears\r\n"), TImportFileKind::Text},
        {"rows of unequal length", Bytes("a;b\r\nc;d;e\r\n"), TImportFileKind::Text},
        {"nothing at all", {}, TImportFileKind::Text},
        {"XML that is no OFX", Bytes("<?xml version=\"1.0\"?>\n<invoice/>\n"), TImportFileKind::Text},
        {"QIF-like letters without a record end", Bytes("Dear Anna\r\nThanks\r\n"), TImportFileKind::Text},
        {"comment lines alone", Bytes("# one\r\n# two\r\n"), TImportFileKind::Text},
        {"a picture", Bytes(binary), TImportFileKind::Binary},
        // The header of a database file, also of one written by a newer program.
        {"a newer database file", Bytes(std::string("\x00\x04\0\0\xE7\x03\0\0Kelbo DBE", 17) + std::string(1100, '\0')),
         TImportFileKind::Database},
        {"a signature elsewhere", Bytes(std::string("Kelbo DBE", 9) + std::string(1100, '\0')), TImportFileKind::Text},
        {"zero bytes all over", Bytes(std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "abc"), TImportFileKind::Binary},
        {"control characters", Bytes("\x01\x02\x03\x04\x05;\x06\x07\x08\x0e\x0f\r\n"), TImportFileKind::Binary},
        // A NUL or two inside a text are characters of it, told as the text without them.
        {"a NUL inside a QIF file", Bytes(std::string("!Type:Bank\r\nD05/03/24\r\nT-1\r\nPSh\0op\r\n^\r\n", 39)),
         TImportFileKind::Qif},
        {"a NUL inside delimited text",
         Bytes(strayControl.substr(0, 60) + std::string(1, '\0') + strayControl.substr(60)), TImportFileKind::Delimited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectImportFileKind(c.bytes.data(), c.bytes.size(), true), c.kind);
    }
}

// QIF without a header above its records is told by the rule the QIF reader reads
// it by: lines that are all lines of records or headers ("!Clear" and "!Option"
// among them), with a record ended by "^" or one whose lines give a date and an
// amount (at either mark) also without its "^", before a header or at the end of
// the file. Such a file reads as its records. Letters without a date and an
// amount are text.
TEST(ImportFileStart, QifRecordsWithoutAHeaderAboveThemAreQif)
{
    struct Case {
        const char* name;
        std::string text;
        TImportFileKind kind;
        size_t records; // read as QIF
    };
    const Case cases[] = {
        {"records, the last without its end, before a list's end",
         "D15/01/2024\nT-12.50\nPFirst\n^\nD16/01/2024\nT-5.00\nPSecond\n!Clear:AutoSwitch\n", TImportFileKind::Qif, 2},
        {"records before an options line", "D15/01/2024\nT-12.50\n^\nD16/01/2024\nT-5.00\n!Option:AutoSwitch\n",
         TImportFileKind::Qif, 2},
        {"one record without its end", "D16/01/2024\nT-5.00\nPSolo\n", TImportFileKind::Qif, 1},
        {"one record without its end, ended by CR LF", "D16/01/2024\r\nT-5.00\r\nPSolo", TImportFileKind::Qif, 1},
        {"one record after a comment line", "# from a bank\nD1/16'24\nPSolo\nT-5,25\n", TImportFileKind::Qif, 1},
        {"one record of indented lines", "  D2024-01-16\n  T-5.00\n  PSolo\n", TImportFileKind::Qif, 1},
        {"a split without its end", "D16/01/2024\nSFood\n$-2.00\nSHome\n$-3.00\n", TImportFileKind::Qif, 2},
        {"a list's end alone", "!Clear:AutoSwitch\n", TImportFileKind::Qif, 0},
        {"letters without a date", "Dear Anna\nTotal 12.50\n", TImportFileKind::Text, 0},
        {"a date without an amount", "D16/01/2024\nPSolo\n", TImportFileKind::Text, 0},
        {"an amount without a date", "T-5.00\nPSolo\n", TImportFileKind::Text, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> b = Bytes(c.text);
        EXPECT_EQ(DetectImportFileKind(b.data(), b.size(), true), c.kind);
        if (c.kind != TImportFileKind::Qif)
            continue;
        ImportRecords records;
        QifCategories categories;
        TImportReport report;
        EXPECT_TRUE(ReadQifBytes(b.data(), b.size(), u"dd/MM/yyyy", u'.', ieAuto, records, categories, report));
        EXPECT_EQ(records.size(), c.records);
    }
}

// QIF records without a header under a title line another program put in front
// ("Bank statement, February 2024", "HSBC export"), whose first letter is no
// code of a QIF line, are QIF as the records without the title are: the QIF
// reader reads them, the title named and not read, rather than the text import
// taking the file as lines of text (also when the file is picked as QIF). A
// letter, and a table under a title, stay no QIF. A title of several lines is
// one in any order of its lines, also where a line begins with a letter that is
// a code of a QIF line ("Statement", "Transactions export", "STATEMENT").
TEST(ImportFileStart, QifRecordsWithoutAHeaderUnderATitleAreQif)
{
    const std::string records = "D01/02/2024\nT-1.00\nPA\n^\nD07/02/2024\nT-2.50\nPB\n^\nD08/02/2024\nT-3.50\nPC\n^\n";
    struct Case {
        const char* name;
        std::string text;
        bool qif; // else no QIF, of whichever other kind
    };
    const Case cases[] = {
        {"a title with a comma", "Bank statement, February 2024\n" + records, true},
        {"a title of words", "HSBC export\n" + records, true},
        {"a title and a blank line", "Girokonto 1234 Umsaetze\n\n" + records, true},
        {"two title lines", "Bank statement\nGenerated 15/03/2024 10:00\n" + records, true},
        {"a code letter's line, then another", "Statement\nFrom 01/02/2024 to 29/02/2024\n" + records, true},
        {"another line, then a code letter's", "From 01/02/2024 to 29/02/2024\nStatement\n" + records, true},
        {"an export's lines", "Transactions export\nGenerated on 15/03/2024\n" + records, true},
        {"an export's lines the other way", "Generated on 15/03/2024\nTransactions export\n" + records, true},
        {"capitals", "STATEMENT\nBARCLAYS\n" + records, true},
        {"capitals the other way", "BARCLAYS\nSTATEMENT\n" + records, true},
        {"records without \"^\" under a title", "Bank statement\nD01/02/2024\nT-1.00\nPA\nD07/02/2024\nT-2.50\nPB\n",
         true},
        {"a letter", "Dear Anna\nThanks for the 12.50\nBest\n", false},
        {"a table under a title", "Bank statement\nDate;Name;Amount\n05/03/24;Shop;-1.00\n06/03/24;Bakery;-2.00\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> b = Bytes(c.text);
        EXPECT_EQ(DetectImportFileKind(b.data(), b.size(), true) == TImportFileKind::Qif, c.qif);
        if (!c.qif)
            continue;
        // The QIF reader reads the records and names the title above them.
        ImportRecords read;
        QifCategories categories;
        TImportReport report;
        EXPECT_TRUE(ReadQifBytes(b.data(), b.size(), u"dd/MM/yyyy", u'.', ieAuto, read, categories, report));
        ASSERT_GE(read.size(), 2u);
        EXPECT_EQ(read[0].Payee, u"A");
        EXPECT_EQ(read[0].Amount, -1);
        EXPECT_EQ(read[1].Payee, u"B");
        ASSERT_FALSE(report.problems.empty());
        EXPECT_EQ(report.problems[0].line, 1u);
    }
}

TEST(ImportFileStart, KindsOfFilesOnDisk)
{
    testing_support::TempDir dir;
    EXPECT_EQ(DetectImportFileKind((dir / "missing.ofx").u16string()), TImportFileKind::Unreadable);
    std::filesystem::create_directories(dir / "folder.qif");
    EXPECT_EQ(DetectImportFileKind((dir / "folder.qif").u16string()), TImportFileKind::Unreadable);
    // Only the start of a large file is looked at; a line cut there does not count.
    std::string csv = "Date,Name,Amount\r\n";
    while (csv.size() < 200 * 1024)
        csv += "05/03/24,Caf\xC3\xA9 \xE2\x82\xAC,-1.00\r\n";
    dir.Write("large.txt", csv);
    EXPECT_EQ(DetectImportFileKind((dir / "large.txt").u16string()), TImportFileKind::Delimited);
    dir.Write("statement.csv", "OFXHEADER:100\r\n<OFX>\r\n");
    EXPECT_EQ(DetectImportFileKind((dir / "statement.csv").u16string()), TImportFileKind::Ofx);
    // A database file, whatever its name.
    {
        testing_support::FixedTime time{2024, 3, 15, 10};
        TDataBase db;
        ASSERT_EQ(db.CreateNew((dir / "home.txt").u16string()), drDone);
    }
    EXPECT_EQ(DetectImportFileKind((dir / "home.txt").u16string()), TImportFileKind::Database);
}

TEST(ImportFileStart, DelimiterAndFirstRowProposed)
{
    struct Case {
        const char* name;
        std::string text;
        char16_t known; // a delimiter already chosen, 0 for none
        TCsvLayout layout;
    };
    std::string many = "Date,Name,Amount\r\n";
    for (int i = 0; i < 30; ++i)
        many += "05/03/24,Shop,-1.00\r\n";
    many += "05/03/24;the 32nd row;is not looked at;\r\n";
    const Case cases[] = {
        {"commas with a header", "Date,Name,Amount\r\n05/03/24,Shop,-1.00\r\n06/03/24,Fuel,-61.20\r\n", 0, {u',', 2}},
        {"semicolons without a header", "05.03.2024;Shop;-1,00\r\n06.03.2024;Fuel;-61,20\r\n", 0, {u';', 1}},
        {"tabs with a header", "Name\tAmount\nShop\t-1\n", 0, {u'\t', 2}},
        {"quotes respected", "\"Name, first\",Amount\r\n\"Shop; Branch\",\"1,50\"\r\n", 0, {u',', 2}},
        {"ties go to the list's order", "a;b,c\r\n1;2,3\r\n", 0, {u';', 2}},
        {"blank lines are no rows", "Name,Amount\r\n\r\nShop,-1\r\n\r\n", 0, {u',', 2}},
        {"only the first 20 rows", many, 0, {u',', 2}},
        {"currency signs and brackets", "Payee,Sum\r\nShop,($12.50)\r\n", 0, {u',', 2}},
        {"a date alone is data", "Name,When\r\nShop,2024-03-05\r\n", 0, {u',', 2}},
        {"a first row that holds an amount", "Shop,-1\r\nFuel,-2\r\n", 0, {u',', 1}},
        {"no row with a date or amount", "Name,Town\r\nAnna,Oslo\r\n", 0, {u',', 1}},
        {"a header alone", "Date,Name,Amount\r\n", 0, {u',', 1}},
        {"uneven rows", "a,b\r\nc,d,e\r\n", 0, {0, 1}},
        {"one column", "Name\r\nAnna\r\n", 0, {0, 1}},
        {"nothing", "", 0, {0, 1}},
        {"a chosen delimiter is kept", "Name,Amount\r\nShop,-1\r\n", u';', {u';', 1}},
        {"and its header found", "Name;Amount\r\nShop;-1\r\n", u';', {u';', 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Bytes(c.text);
        const TCsvLayout layout = ProposeCsvLayout(bytes.data(), bytes.size(), true, ieAuto, kCsvDelimiters, c.known);
        EXPECT_EQ(layout.delimiter, c.layout.delimiter);
        EXPECT_EQ(layout.firstRow, c.layout.firstRow);
    }
    // A start cut short: its last line is not looked at.
    const std::vector<uint8_t> cut = Bytes("Name,Amount\r\nShop,-1\r\nFu");
    EXPECT_EQ(ProposeCsvLayout(cut.data(), cut.size(), false, ieAuto, kCsvDelimiters).delimiter, u',');
    EXPECT_EQ(ProposeCsvLayout(cut.data(), cut.size(), true, ieAuto, kCsvDelimiters).delimiter, 0);
}
