// The decoding of imported files: encodings by index and byte-order mark, line
// breaks, NUL characters and padding, and reading in chunks.
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/ImportFileKind.h"
#include "exchange/formats/TextLines.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>

#include <random>

using namespace ExportUtils;
using exchange_test::Bytes;
using exchange_test::Encode;

namespace {

std::vector<std::u16string> Lines(const std::vector<uint8_t>& bytes, int encoding, TImportReport* reportOut = nullptr)
{
    TTextLines reader;
    reader.OpenBytes(bytes.data(), bytes.size(), encoding);
    TImportReport report;
    std::vector<std::u16string> lines;
    std::u16string line;
    while (reader.Next(line, report)) {
        lines.push_back(line);
        EXPECT_EQ(reader.LineNumber(), lines.size());
    }
    if (reportOut)
        *reportOut = report;
    return lines;
}

using Texts = std::vector<std::u16string>;

// The lines of a file of the text, read with "Auto" by the reader.
Texts FileLines(TTextLines& reader, const testing_support::TempDir& dir, const std::string& text,
                TImportReport& report)
{
    dir.Write("file.txt", text);
    EXPECT_TRUE(reader.OpenFile((dir / "file.txt").u16string(), ieAuto, report));
    Texts lines;
    std::u16string line;
    while (reader.Next(line, report))
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(TextLines, EncodingTable)
{
    const std::u16string text = u"Caf\u00e9 \u20ac5\r\nZ\u00fcrich";
    const Texts expected = {u"Caf\u00e9 \u20ac5", u"Z\u00fcrich"};
    struct Case {
        const char* name;
        int fileEncoding; // how the bytes are written
        bool mark;
        int readAs;       // the index the reader is given
        Texts lines;
    };
    const Case cases[] = {
        {"auto, UTF-8 mark", ieUtf8, true, ieAuto, expected},
        {"auto, UTF-16 LE mark", ieUtf16Le, true, ieAuto, expected},
        {"auto, UTF-16 BE mark", ieUtf16Be, true, ieAuto, expected},
        {"auto, no mark is ANSI", ieAnsi, false, ieAuto, expected},
        {"ANSI", ieAnsi, false, ieAnsi, expected},
        {"UTF-16 LE with mark", ieUtf16Le, true, ieUtf16Le, expected},
        {"UTF-16 LE without mark", ieUtf16Le, false, ieUtf16Le, expected},
        {"UTF-16 BE with mark", ieUtf16Be, true, ieUtf16Be, expected},
        {"UTF-16 BE without mark", ieUtf16Be, false, ieUtf16Be, expected},
        {"UTF-8 with mark", ieUtf8, true, ieUtf8, expected},
        {"UTF-8 without mark", ieUtf8, false, ieUtf8, expected},
        {"an unknown index reads as auto", ieUtf16Be, true, 9, expected},
        {"a negative index reads as auto", ieUtf8, true, -1, expected},
        // An explicit encoding reads another encoding's mark as text.
        {"ANSI keeps a UTF-8 mark", ieUtf8, true, ieAnsi, {u"\u00ef\u00bb\u00bfCaf\u00c3\u00a9 \u00e2\u201a\u00ac5", u"Z\u00c3\u00bcrich"}},
        // Without a mark, the zero bytes of Latin text tell UTF-16 and its byte order.
        {"auto, UTF-16 LE without mark", ieUtf16Le, false, ieAuto, expected},
        {"auto, UTF-16 BE without mark", ieUtf16Be, false, ieAuto, expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(Encode(text, c.fileEncoding, c.mark), c.readAs), c.lines);
    }
}

TEST(TextLines, LineBreaksOfEveryKind)
{
    EXPECT_EQ(Lines(Bytes("a\r\nb\rc\nd"), ieAnsi), (Texts{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(Lines(Bytes("a\n\nb\n"), ieAnsi), (Texts{u"a", u"", u"b"})); // no line after the last break
    EXPECT_EQ(Lines(Bytes("\r\n"), ieAnsi), (Texts{u""}));
    EXPECT_EQ(Lines(Bytes("a\n\r"), ieAnsi), (Texts{u"a", u""})); // an empty line ended by CR
    EXPECT_TRUE(Lines(Bytes(""), ieAnsi).empty());
    EXPECT_EQ(Lines(Encode(u"x\r\ny\rz", ieUtf16Be, true), ieAuto), (Texts{u"x", u"y", u"z"}));
    // An odd last byte of UTF-16 is dropped.
    std::vector<uint8_t> odd = Encode(u"ab", ieUtf16Le, true);
    odd.push_back('c');
    EXPECT_EQ(Lines(odd, ieAuto), (Texts{u"ab"}));
}

// A NUL is a character of its line, named once for the file at its first line, and
// the lines after it are read; zero bytes that run to the end are padding: the text
// ends where they begin, and nothing is lost to name. In 8-bit text and in UTF-16.
TEST(TextLines, ANulIsACharacterAndZerosAtTheEndArePadding)
{
    const std::u16string nul(1, u'\0');
    auto wide = [](const std::u16string& text, int encoding) {
        std::string bytes;
        for (uint8_t b : Encode(text, encoding, true))
            bytes += static_cast<char>(b);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        int encoding;
        Texts lines;
        std::vector<uint32_t> named;
    };
    const Case cases[] = {
        {"inside a line", std::string("one\ntw\0o\nthree", 14), ieAnsi, {u"one", u"tw" + nul + u"o", u"three"}, {2}},
        {"at a line's start", std::string("one\n\0two", 8), ieAnsi, {u"one", nul + u"two"}, {2}},
        {"in two lines, named once", std::string("a\0\nb\nc\0\0\nd", 11), ieAnsi,
         {u"a" + nul, u"b", u"c" + nul + nul, u"d"}, {1}},
        {"a line of its own", std::string("a\n\0\nb", 5), ieAnsi, {u"a", nul, u"b"}, {2}},
        {"in UTF-8", std::string("M\xC3\xBC\0x\n\xC3\xA9", 8), ieAuto, {u"M\u00fc" + nul + u"x", u"\u00e9"}, {1}},
        {"padding after the last break", std::string("one\ntwo\n\0\0\0", 11), ieAnsi, {u"one", u"two"}, {}},
        {"padding after the last line", std::string("one\ntwo\0\0\0", 10), ieAnsi, {u"one", u"two"}, {}},
        {"padding after a NUL character", std::string("a\0b\n\0\0", 6), ieAnsi, {u"a" + nul + u"b"}, {1}},
        {"nothing but zero bytes", std::string(5, '\0'), ieAnsi, {}, {}},
        {"a NUL unit in UTF-16 LE", wide(u"one\r\ntw" + nul + u"o\r\nthree", ieUtf16Le), ieAuto,
         {u"one", u"tw" + nul + u"o", u"three"}, {2}},
        {"a NUL unit in UTF-16 BE", wide(u"one\r\ntw" + nul + u"o", ieUtf16Be), ieUtf16Be, {u"one", u"tw" + nul + u"o"},
         {2}},
        {"zero units after UTF-16", wide(u"one\r\ntwo" + nul + nul, ieUtf16Le), ieAuto, {u"one", u"two"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportReport report;
        EXPECT_EQ(Lines(Bytes(c.bytes), c.encoding, &report), c.lines);
        EXPECT_EQ(exchange_test::ProblemLines(report), c.named);
    }
    TImportReport report;
    Lines(Bytes(std::string("one\ntw\0o", 8)), ieAnsi, &report);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].text, u"The line holds a NUL character, which no text holds: it is kept as a "
                                       u"character of the line, and the lines after it are read. Many of them tell a "
                                       u"file written in another encoding than the one chosen.");
    // In a file, past the first chunk: zero bytes up to a last character are no
    // padding, zero bytes up to the end are.
    const std::string zeros(size_t(3) << 19, '\0');
    testing_support::TempDir dir;
    for (const bool padding : {false, true}) {
        SCOPED_TRACE(padding ? "padding" : "characters");
        TTextLines reader;
        report = {};
        const Texts lines = FileLines(reader, dir, "a\nb" + zeros + (padding ? "" : "c"), report);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].size(), padding ? 1u : zeros.size() + 2);
        EXPECT_EQ(report.problems.size(), padding ? 0u : 1u);
        EXPECT_EQ(reader.StoppedAtNul(), padding);
    }
}

TEST(TextLines, InvalidUtf8IsReplacedAndNoted)
{
    TImportReport report;
    EXPECT_EQ(Lines(Bytes("ok\nbad \xFF here\n"), ieUtf8, &report), (Texts{u"ok", u"bad \uFFFD here"}));
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].line, 2u);
}

TEST(TextLines, BreaksAcrossChunksOfALargeFile)
{
    // Lines of every length around the 1 MB chunk, with CR LF falling on the edge.
    std::string text;
    std::vector<std::u16string> expected;
    size_t n = 0;
    while (text.size() < (3u << 20)) {
        const size_t length = (n * 7919) % 1000;
        expected.emplace_back(length, u'x');
        text += std::string(length, 'x') + ((n % 3 == 0) ? "\r\n" : (n % 3 == 1) ? "\n" : "\r");
        ++n;
    }
    // A long line that spans more than one chunk.
    expected.emplace_back(size_t(1500000), u'y');
    text += std::string(1500000, 'y') + "\r\n";
    for (size_t cut : {(size_t(1) << 20) - 1, size_t(1) << 20}) {
        std::string shifted = std::string(cut % 5, 'z') + "\n" + text;
        std::vector<std::u16string> want = expected;
        want.insert(want.begin(), std::u16string(cut % 5, u'z'));
        EXPECT_EQ(Lines(Bytes(shifted), ieAnsi), want);
    }
    testing_support::TempDir dir;
    dir.Write("big.txt", text);
    TTextLines reader;
    TImportReport report;
    ASSERT_TRUE(reader.OpenFile((dir / "big.txt").u16string(), ieAuto, report));
    std::u16string line;
    size_t count = 0;
    while (reader.Next(line, report)) {
        ASSERT_LT(count, expected.size());
        ASSERT_EQ(line, expected[count]);
        ++count;
    }
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(reader.BytesRead(), text.size());
}

TEST(TextLines, MissingAndUnreadableFiles)
{
    testing_support::TempDir dir;
    TTextLines reader;
    TImportReport report;
    EXPECT_FALSE(reader.OpenFile((dir / "none.txt").u16string(), ieAuto, report));
    EXPECT_TRUE(report.missing);
    report = {};
    EXPECT_FALSE(reader.OpenFile(dir.Path().u16string(), ieAuto, report)); // a folder
    EXPECT_FALSE(report.missing);
    EXPECT_FALSE(report.error.empty());
    // A named pipe nobody writes to would block the reader for ever: refused at once.
    const auto fifo = dir / "statement.ofx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    report = {};
    EXPECT_FALSE(reader.OpenFile(fifo.u16string(), ieAuto, report));
    EXPECT_FALSE(report.missing);
    EXPECT_EQ(report.error, u"Cannot open the file: it is not a regular file.");
}

TEST(TextLines, AutoReadsUtf8WithoutMarkWhateverTheHeaderSays)
{
    const std::string utf8 = "M\xC3\xBCller \xE2\x82\xAC";     // "Müller €" in UTF-8
    const std::string latin = "M\xFCller \x80";                 // the same in Windows-1252
    const std::u16string text = u"M\u00fcller \u20ac";
    const std::string utf16Xml = std::string("<\0?\0x\0m\0l\0", 10);
    const auto Chars = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    struct Case {
        const char* name;
        std::string bytes;
        Texts lines;
        size_t problems = 0;
    };
    const Case cases[] = {
        {"UTF-8 without mark or header", utf8, {text}},
        {"UTF-8 under an OFX header naming a code page", "CHARSET:1252\r\n" + utf8, {u"CHARSET:1252", text}},
        {"UTF-8 under an XML declaration naming Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + utf8,
         {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", text}},
        {"UTF-8 under a header that says so", "ENCODING:UTF-8\n" + utf8, {u"ENCODING:UTF-8", text}},
        {"Latin-1 under a header naming UTF-8", "ENCODING:UTF-8\n" + latin, {u"ENCODING:UTF-8", text}},
        {"Latin-1 without header", latin, {text}},
        {"valid UTF-8 first, then a Latin-1 byte", utf8 + "\n" + latin, {u"M\u00c3\u00bcller \u00e2\u201a\u00ac", text}},
        {"plain ASCII", "Miller\n", {u"Miller"}},
        {"an overlong form is no UTF-8", "\xC0\xAF" "a", {u"\u00c0\u00af" u"a"}},
        {"an encoded surrogate is no UTF-8", "\xED\xA0\x80", {u"\u00ed\u00a0\u20ac"}},
        {"a sequence cut at the end is no UTF-8", "M\xC3", {u"M\u00c3"}},
        {"a NUL is a character: the bytes after it count", std::string("M\xC3\xBC\0\xFF", 5),
         {std::u16string(u"M\u00c3\u00bc\0\u00ff", 5)}, 1},
        {"zero bytes at the end are padding", std::string("M\xC3\xBC\0\0", 5), {u"M\u00fc"}, 0},
        {"a UTF-8 mark wins over a code-page header", "\xEF\xBB\xBF" "CHARSET:1252\n" + utf8, {u"CHARSET:1252", text}},
        {"a UTF-16 mark wins over a UTF-8 declaration",
         Chars(Encode(u"<?xml encoding=UTF-8", ieUtf16Le, true)),
         {u"<?xml encoding=UTF-8"}},
        {"an XML declaration in UTF-16 LE without mark", utf16Xml + std::string("?\0>\0\n\0x\0", 8), {u"<?xml?>", u"x"}},
        {"an XML declaration in UTF-16 BE without mark",
         std::string("\0<\0?\0x\0m\0l\0?\0>", 14), {u"<?xml?>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImportReport report;
        EXPECT_EQ(Lines(Bytes(c.bytes), ieAuto, &report), c.lines);
        EXPECT_EQ(report.problems.size(), c.problems); // a NUL is noted, nothing else
    }
    // Explicit encodings stay as chosen.
    EXPECT_EQ(Lines(Bytes(utf8), ieAnsi), (Texts{u"M\u00c3\u00bcller \u00e2\u201a\u00ac"}));
    EXPECT_EQ(Lines(Bytes(latin), ieAnsi), (Texts{text}));
}

TEST(TextLines, AutoLooksAtTheWholeFile)
{
    // What decides lies beyond the first chunk of a file: a Latin-1 byte after a
    // megabyte of UTF-8, and the first UTF-8 character after a megabyte of ASCII.
    const std::string filler(size_t(3) << 19, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::u16string first, last;
    };
    const Case cases[] = {
        {"UTF-8, then Latin-1", "\xC3\xBC\n" + filler + "\n\xFC\n", u"\u00c3\u00bc", u"\u00fc"},
        {"ASCII, then UTF-8", "\xFC\n" + filler + "\n\xC3\xBC\n", u"\u00fc", u"\u00c3\u00bc"},
        {"ASCII, then UTF-8 only", "x\n" + filler + "\n\xC3\xBC\n", u"x", u"\u00fc"},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTextLines reader;
        TImportReport report;
        const Texts lines = FileLines(reader, dir, c.text, report);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], c.first);
        EXPECT_EQ(lines[1].size(), filler.size());
        EXPECT_EQ(lines[2], c.last);
        EXPECT_EQ(reader.BytesRead(), c.text.size()); // looking ahead is not reading
    }
}

namespace {

// A bank's table beside ASCII dates, amounts and delimiters whose words take the
// given share (in tenths) of their letters from the script's letters, the others
// from ASCII.
std::u16string TableInScript(std::u16string_view letters, int tenths)
{
    std::u16string text = u"Date;Text;Amount\r\n";
    for (int row = 0; row < 8; ++row) {
        text += u"0" + std::u16string(1, static_cast<char16_t>(u'1' + row)) + u".01.2024;";
        for (int i = 0; i < 24; ++i) {
            if (i % 6 == 5)
                text += u' ';
            else if ((row * 31 + i * 17) % 10 < tenths)
                text += letters[static_cast<size_t>(row * 7 + i * 3) % letters.size()];
            else
                text += static_cast<char16_t>(u'a' + (row * 5 + i * 11) % 26);
        }
        text += u";-1" + std::u16string(1, static_cast<char16_t>(u'0' + row)) + u".50\r\n";
    }
    return text;
}

Texts LinesOf(const std::u16string& text)
{
    Texts lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            if (i + 1 < text.size())
                lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// The text in UTF-16 of the byte order without a mark, as it stands, with an odd
// last byte and with zeros after it, each with its name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Utf16Shapes(const std::u16string& text, int order)
{
    const std::string name = order == ieUtf16Le ? ", LE" : ", BE";
    std::vector<uint8_t> bytes = Encode(text, order, false), odd = bytes, padded = bytes;
    odd.push_back('x');
    padded.insert(padded.end(), 40, 0);
    return {{name, bytes}, {name + ", an odd last byte", odd}, {name + ", zeros after it", padded}};
}

// Zero bytes outside the padding at the end in fewer than one byte of twenty: 8-bit
// text with a few NUL characters; else bytes that are no text.
int EightBitOrNoText(const std::vector<uint8_t>& bytes)
{
    size_t size = bytes.size();
    while (size > 0 && bytes[size - 1] == 0)
        --size;
    const auto zeros = static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(size), 0));
    return zeros * 20 < size ? ieAuto : -1;
}

} // namespace

// Text without a byte-order mark is told as UTF-16 in its byte order by its
// structure, in any script and any share of it: the code units of one script
// share their high byte, and line breaks, delimiters and digits are ASCII code
// units. It reads right under "Auto" and comes through the import's door as
// delimited text, also as one line, with an odd last byte or zeros padding its
// end. 8-bit text with NUL characters (Windows-1252 and UTF-8; a few, many, in
// runs, at a regular distance, beside every mark, in short records) and binary
// bytes are never taken for it: they are 8-bit text or no text as before.
TEST(TextLines, Utf16WithoutAMarkIsToldFromEightBitTextAndBinaryBytes)
{
    const std::pair<const char*, std::u16string> scripts[] = {
        {"Latin", u"\u00e0\u00e9\u00ee\u00f5\u00fc\u00e7\u00f1\u00df\u0142\u0161\u017e\u0105"},
        {"Cyrillic", u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b\u043c\u043d"
                     u"\u043e\u043f\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u044b\u044d\u044e"
                     u"\u044f\u0401\u0404\u0406\u0407"},
        {"Cyrillic capitals", u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u0419\u041a\u041b\u041c"
                              u"\u041d\u041e\u041f\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u042b"
                              u"\u042d\u042e\u042f"},
        {"Greek", u"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba\u03bb\u03bc\u03bd\u03be"
                  u"\u03bf\u03c0\u03c1\u03c3\u03c2\u03c4\u03c5\u03c6\u03c7\u03c8\u03c9\u03ac\u03ad\u03ae"},
        {"Hebrew", u"\u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7\u05d8\u05d9\u05db\u05dc\u05de\u05e0"
                   u"\u05e1\u05e2\u05e4\u05e6\u05e7\u05e8\u05e9\u05ea"},
        {"Arabic", u"\u0627\u0628\u062a\u062b\u062c\u062d\u062e\u062f\u0630\u0631\u0632\u0633\u0634\u0635"
                   u"\u0636\u0637\u0638\u0639\u063a\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064a"
                   u"\u060c"},
        {"CJK", u"\u65e5\u671f\u8bf4\u660e\u91d1\u989d\u5728\u5546\u5e97\u4ed8\u6b3e\u4e00\u6b21\u4e0d"
                u"\u4e0a\u6700\u540e\u7684\u3001\u3002\uff0c"},
        {"Cyrillic, Greek and Hebrew", u"\u0430\u0431\u0432\u03b1\u03b2\u03b3\u05d0\u05d1\u05d2\u2116\u00ab"},
    };
    struct TText {
        std::string name;
        std::u16string text;
    };
    std::vector<TText> texts;
    for (const auto& [name, letters] : scripts)
        for (int tenths = 0; tenths <= 10; ++tenths)
            texts.push_back(
                {std::string(name) + ", " + std::to_string(tenths) + " tenths", TableInScript(letters, tenths)});
    const std::u16string cyrillic = u"\u0414\u0430\u0442\u0430;\u041e\u043f\u0438\u0441\u0430\u043d\u0438\u0435 "
                                    u"\u043e\u043f\u0435\u0440\u0430\u0446\u0438\u0438;\u0421\u0443\u043c\u043c\u0430";
    const std::u16string greek = u"\u0397\u03bc\u03b5\u03c1\u03bf\u03bc\u03b7\u03bd\u03af\u03b1;"
                                 u"\u03a0\u03b5\u03c1\u03b9\u03b3\u03c1\u03b1\u03c6\u03ae;\u03a0\u03bf\u03c3\u03cc";
    const std::u16string shop = u"02.01.2024;\u041e\u043f\u043b\u0430\u0442\u0430 \u0432 "
                                u"\u043c\u0430\u0433\u0430\u0437\u0438\u043d\u0435;-12.50";
    texts.push_back({"a Cyrillic bank's table", cyrillic + u"\r\n" + shop + u"\r\n"});
    texts.push_back(
        {"a Greek bank's table", greek + u"\n02.01.2024;\u03a0\u03bb\u03b7\u03c1\u03c9\u03bc\u03ae;-12.50\n"});
    texts.push_back({"one line", cyrillic});
    texts.push_back({"one line of CJK", u"\u65e5\u671f;\u8bf4\u660e;\u91d1\u989d"});
    texts.push_back({"a word without ASCII", u"\u041e\u043f\u043b\u0430\u0442\u0430"});
    texts.push_back({"capitals without ASCII", u"\u041e\u041f\u041b\u0410\u0422\u0410"});
    texts.push_back({"ASCII alone", u"Date;Amount\r\n02.01.2024;-12.50\r\n"});
    for (const TText& t : texts) {
        for (const int order : {ieUtf16Le, ieUtf16Be}) {
            for (const auto& [shape, b] : Utf16Shapes(t.text, order)) {
                SCOPED_TRACE(t.name + shape);
                EXPECT_EQ(ZeroByteEncoding(b.data(), b.size()), order);
                EXPECT_EQ(Lines(b, ieAuto), LinesOf(t.text));
                const TImportFileKind kind = DetectImportFileKind(b.data(), b.size(), true);
                EXPECT_TRUE(kind == TImportFileKind::Delimited || kind == TImportFileKind::Text);
                if (t.text.find(u';') != std::u16string::npos && t.name != "one line of CJK") {
                    EXPECT_EQ(kind, TImportFileKind::Delimited);
                }
            }
        }
    }
    // The bank's table as the CSV import reads it under "Auto".
    for (const int order : {ieUtf16Le, ieUtf16Be}) {
        const std::vector<uint8_t> b = Encode(cyrillic + u"\r\n" + shop + u"\r\n", order, false);
        CsvRows rows;
        uint32_t columns = 0;
        TImportReport report;
        ASSERT_TRUE(ReadCsvBytes(b.data(), b.size(), u';', ieAuto, rows, columns, report));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][1], cyrillic.substr(5, 17));
        EXPECT_EQ(rows[1], (std::vector<std::u16string>{u"02.01.2024", shop.substr(11, 17), u"-12.50"}));
        EXPECT_TRUE(report.problems.empty());
    }

    // 8-bit text with NUL characters, and binary bytes.
    std::vector<std::pair<std::string, std::string>> eightBit;
    std::string ansi = "Date;Name;Amount\r\n", utf8 = "Date,Name,Amount\n", qif = "!Type:Bank\n";
    // Code pages of Cyrillic and of two bytes a character (Korean, Chinese): their
    // letters are bytes of 0x80 and above, whose pairs are wide code units.
    std::string cp1251 = "Date;Name;Amount\r\n", korean = "Date,Name,Amount\n", chinese = "Date,Name,Amount\n";
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        ansi += "0" + std::to_string(i % 9 + 1) + ".03.2024;Caf\xe9 M\xfcller " + n + ";-1" + n + ",00\r\n";
        utf8 += "2024-03-0" + std::to_string(i % 9 + 1) + ",\xd0\x9e\xd0\xbf\xd0\xbb\xd0\xb0\xd1\x82\xd0\xb0 " + n +
                ",-1" + n + ".00\n";
        qif += "D0" + std::to_string(i % 9 + 1) + "/03/2024\nT-1" + n + ".00\nPShop " + n + "\n^\n";
        cp1251 += "0" + std::to_string(i % 9 + 1) +
                    ".03.2024;\xce\xef\xeb\xe0\xf2\xe0 \xe2 \xec\xe0\xe3\xe0\xe7\xe8\xed\xe5 " + n + ";-1" + n +
                    ",00\r\n";
        korean += "2024-03-0" + std::to_string(i % 9 + 1) + ",\xbd\xb4\xc6\xdb\xb8\xb6\xc4\xcf \xb0\xe1\xc1\xa6 " + n +
                  ",-1" + n + "000\n";
        chinese += "2024-03-0" + std::to_string(i % 9 + 1) + ",\xb3\xac\xca\xd0\xb9\xba\xce\xef" + n + ",-1" + n +
                   ".50\n";
    }
    for (const auto& [kind, base] :
         {std::pair<std::string, std::string>{"Windows-1252", ansi}, {"UTF-8", utf8}, {"QIF", qif},
          {"Windows-1251", cp1251}, {"EUC-KR", korean}, {"GBK", chinese}}) {
        std::mt19937 random(7);
        for (int count : {1, 2, 5, 20, 40, 80, 200}) {
            for (int seed = 0; seed < 20; ++seed) {
                std::string inserted = base, replaced = base, runs = base;
                for (int j = 0; j < count; ++j) {
                    inserted.insert(inserted.begin() + static_cast<long>(random() % inserted.size()), '\0');
                    replaced[random() % replaced.size()] = '\0';
                }
                for (int j = 0; j < count % 16 + 1; ++j)
                    runs.insert(random() % runs.size(), std::string(random() % 16 + 1, '\0'));
                const std::string at = " " + std::to_string(count) + "/" + std::to_string(seed);
                eightBit.push_back({kind + ", NULs put in" + at, inserted});
                eightBit.push_back({kind + ", NULs in place of characters" + at, replaced});
                eightBit.push_back({kind + ", runs of NULs" + at, runs});
            }
        }
        for (size_t every = 2; every <= 24; ++every) {
            std::string after, instead = base;
            for (size_t i = 0; i < base.size(); ++i) {
                after += base[i];
                if (i % every == every - 1)
                    after += '\0';
            }
            for (size_t i = every - 1; i < instead.size(); i += every)
                instead[i] = '\0';
            eightBit.push_back({kind + ", a NUL after every " + std::to_string(every) + " bytes", after});
            if (every > 2) // (every other byte a NUL is UTF-16)
                eightBit.push_back({kind + ", every " + std::to_string(every) + "th byte a NUL", instead});
        }
        for (const char mark : {';', ',', '\n', '\r', ' ', '.', '0', '1'}) {
            std::string after, before, instead;
            for (const char c : base) {
                before += c == mark ? std::string(1, '\0') + c : std::string(1, c);
                after += c == mark ? std::string(1, c) + '\0' : std::string(1, c);
                instead += c == mark ? '\0' : c;
            }
            const std::string name = kind + ", NULs beside " + std::to_string(int(mark));
            eightBit.push_back({name + " (after)", after});
            eightBit.push_back({name + " (before)", before});
            eightBit.push_back({name + " (in place)", instead});
        }
    }
    for (int column = 0; column < 8; ++column) {
        std::string fixed;
        for (int i = 0; i < 30; ++i) {
            std::string line = "05.03.2024;Shop " + std::to_string(10 + i) + ";-1.00";
            line[line.size() - 1 - static_cast<size_t>(column)] = '\0';
            fixed += line + "\r\n";
        }
        eightBit.push_back({"a NUL in a fixed column " + std::to_string(column), fixed});
    }
    for (int length = 2; length <= 12; ++length) {
        for (int at = 0; at < length; ++at) {
            std::string record;
            for (int i = 0; i < length; ++i)
                record += i == at ? '\0' : static_cast<char>('1' + i % 9);
            for (const char* end : {"\n", "\r\n", ";"}) {
                std::string s;
                for (int i = 0; i < 30; ++i)
                    s += record + end;
                eightBit.push_back({"short records of " + std::to_string(length) + ", a NUL at " + std::to_string(at) +
                                        ", ended by " + std::to_string(int(end[0])),
                                    s});
            }
        }
    }
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0", 29);
    for (int i = 0; i < 600; ++i)
        png += static_cast<char>((i * 37 + 11) % 256);
    eightBit.push_back({"a picture", png});
    eightBit.push_back({"an archive's header", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "abc"});
    eightBit.push_back({"control characters", "\x01\x02\x03\x04\x05;\x06\x07\x08\x0e\x0f\r\n"});
    std::mt19937 random(11);
    for (int seed = 0; seed < 5; ++seed) {
        std::string bytes, small, tiny, wide;
        for (int i = 0; i < 2048; ++i) {
            bytes += static_cast<char>(random());
            bytes += static_cast<char>(random());
            const unsigned s = random() % 0x2000, t = random() % 0x400, w = random() % 100000;
            small += {static_cast<char>(s & 0xFF), static_cast<char>(s >> 8)};
            tiny += {static_cast<char>(t & 0xFF), static_cast<char>(t >> 8)};
            if (i % 2 == 0)
                wide += {static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0xFF),
                         static_cast<char>(w >> 16), '\0'};
        }
        const std::string n = " " + std::to_string(seed);
        eightBit.push_back({"random bytes" + n, bytes});
        eightBit.push_back({"16-bit numbers below 8192" + n, small});
        eightBit.push_back({"16-bit numbers below 1024" + n, tiny});
        eightBit.push_back({"32-bit numbers" + n, wide});
    }
    for (const auto& [name, text] : eightBit) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> b = Bytes(text);
        EXPECT_EQ(ZeroByteEncoding(b.data(), b.size()), EightBitOrNoText(b));
    }
}

namespace {

// A bank's table: a header and rows of an ASCII date, a description and an ASCII
// amount, with the delimiter and the line break given.
std::u16string BankTable(std::u16string_view header, std::u16string_view description, int rows,
                         std::u16string_view delimiter = u";", std::u16string_view lineBreak = u"\n")
{
    std::u16string text(header);
    text += lineBreak;
    for (int row = 1; row <= rows; ++row) {
        const std::u16string n(1, static_cast<char16_t>(u'0' + row % 10));
        text += u"0" + n + u".01.2024" + std::u16string(delimiter) + std::u16string(description) +
                std::u16string(delimiter) + u"-1" + n + u".50" + std::u16string(lineBreak);
    }
    return text;
}

} // namespace

// UTF-16 without a byte-order mark is told by the structure of its code units, not
// by which characters it happens to hold: characters whose low byte is an ASCII
// digit, blank or delimiter byte (Cyrillic "а" to "й", CJK such as U+4E30 to
// U+4E39), or 0 (U+4E00 "一", U+6700 "最", U+9000 "退"), or a line break byte
// (U+4E0A "上"), long descriptions beside few ASCII marks, full-width
// digits and punctuation without ASCII, Korean beside Cyrillic, kana, many scripts
// in one file and a file of two short lines. Each reads right under "Auto", in both
// byte orders, with an odd last byte or zeros after it, and comes through the
// import's door as delimited text.
TEST(TextLines, Utf16WithoutAMarkIsToldWhateverCharactersItHolds)
{
    const std::u16string zhHeader = u"\u65e5\u671f;\u63cf\u8ff0;\u91d1\u989d";
    struct TText {
        const char* name;
        std::u16string text;
        std::u16string_view delimiter = u";";
    };
    const TText texts[] = {
        {"long CJK rows",
         BankTable(zhHeader,
                   u"\u5728\u5317\u4eac\u5e02\u671d\u9633\u533a\u7684\u5927\u578b\u8d85\u5e02\u8d2d\u4e70\u98df\u54c1"
                   u"\u996e\u6599\u548c\u65e5\u5e38\u751f\u6d3b\u7528\u54c1\u5e76\u4f7f\u7528\u94f6\u884c\u5361\u652f"
                   u"\u4ed8",
                   7)},
        {"CJK whose low bytes are digits and delimiters",
         BankTable(zhHeader,
                   u"\u4e30\u4e31\u4e32\u4e33\u4e34\u4e35\u4e36\u4e37\u4e38\u4e39\u4e3b\u4e3a\u4e2c\u4e2e\u4e2f\u4e20"
                   u"\u5b30\u5b31\u6c2e\u6c2c\u7a3b\u7a3a\u4e2d\u4e2f",
                   8)},
        {"CJK whose low bytes are 0",
         BankTable(zhHeader, u"\u9000\u6b3e\u4e00\u6b21\u6700\u540e\u5f00\u7968\u4e00\u4e00\u9000\u6700", 8)},
        {"CJK with a line break byte on every row",
         BankTable(zhHeader, u"\u4e0a\u6d77\u5e02\u8d85\u5e02\u4e0a\u5348\u8d2d\u7269", 8)},
        {"full-width digits and punctuation without ASCII",
         u"\u65e5\u671f\uff0c\u63cf\u8ff0\uff0c\u91d1\u989d\n"
         u"\uff12\uff10\uff12\uff14\u5e74\uff11\u6708\uff11\u65e5\uff0c\u8d85\u5e02\u8d2d\u7269\uff0c\uff0d\uff11\uff11"
         u"\uff0e\uff15\uff10\n"
         u"\uff12\uff10\uff12\uff14\u5e74\uff11\u6708\uff12\u65e5\uff0c\u8d85\u5e02\u8d2d\u7269\uff0c\uff0d\uff11\uff12"
         u"\uff0e\uff15\uff10\n"
         u"\uff12\uff10\uff12\uff14\u5e74\uff11\u6708\uff13\u65e5\uff0c\u8d85\u5e02\u8d2d\u7269\uff0c\uff0d\uff11\uff13"
         u"\uff0e\uff15\uff10\n",
         u"\uff0c"},
        {"Korean beside Cyrillic",
         BankTable(u"\ub0a0\uc9dc;\uc124\uba85;\uae08\uc561",
                   u"\u041e\u043f\u043b\u0430\u0442\u0430 \uc288\ud37c\ub9c8\ucf13 \uacb0\uc81c "
                   u"\u043c\u0430\u0433\u0430\u0437\u0438\u043d",
                   7)},
        {"Cyrillic from a to short i",
         BankTable(u"\u0414\u0430\u0442\u0430;\u041e\u043f\u0438\u0441\u0430\u043d\u0438\u0435;\u0421\u0443\u043c\u043c"
                   u"\u0430",
                   u"\u0430\u0431\u0432 \u0433\u0434\u0435\u0436 \u0437\u0438\u0439 \u0430\u0439\u0434\u0430", 8)},
        {"kana beside CJK",
         BankTable(u"\u65e5\u4ed8;\u5185\u5bb9;\u91d1\u984d",
                   u"\u304a\u652f\u6255\u3044\u3042\u308a\u304c\u3068\u3046\u3054\u3056\u3044\u307e\u3057\u305f"
                   u"\u30b9\u30fc\u30d1\u30fc",
                   8)},
        {"kana alone",
         BankTable(u"\u65e5\u4ed8;\u5185\u5bb9;\u91d1\u984d",
                   u"\u3042\u308a\u304c\u3068\u3046\u3054\u3056\u3044\u307e\u3057\u305f", 6)},
        {"many scripts",
         u"Date;Description;Amount\n"
         u"02.01.2024;\u041c\u043e\u0441\u043a\u0432\u0430 \u0442\u0430\u043a\u0441\u0438;-12.50\n"
         u"02.01.2024;\u0391\u03b8\u03ae\u03bd\u03b1 \u03c4\u03b1\u03be\u03af;-8.00\n"
         u"03.01.2024;\u05ea\u05dc \u05d0\u05d1\u05d9\u05d1 \u05de\u05d5\u05e0\u05d9\u05ea;-20.00\n"
         u"03.01.2024;\u0627\u0644\u0642\u0627\u0647\u0631\u0629 \u062a\u0627\u0643\u0633\u064a;-5.00\n"
         u"04.01.2024;\u0926\u093f\u0932\u094d\u0932\u0940 \u091f\u0948\u0915\u094d\u0938\u0940;-3.00\n"
         u"04.01.2024;\u10d7\u10d1\u10d8\u10da\u10d8\u10e1\u10d8 \u10e2\u10d0\u10e5\u10e1\u10d8;-4.00\n"
         u"05.01.2024;\u0535\u0580\u0587\u0561\u0576 \u057f\u0561\u0584\u057d\u056b;-6.00\n"
         u"05.01.2024;\u0e01\u0e23\u0e38\u0e07\u0e40\u0e17\u0e1e \u0e41\u0e17\u0e47\u0e01\u0e0b\u0e35\u0e48;-7.00\n"},
        {"characters beyond U+FFFF beside CJK",
         BankTable(zhHeader, u"\U0001F6D2\u8d85\u5e02\U0001F4B3\u652f\u4ed8\U00020BB7", 6)},
        {"a file of two short lines", u"\u4e00;\u4e01;\u4e03\n\u4e00\u4e01\u4e03;\u4e00;\u4e03\n"},
    };
    for (const TText& t : texts) {
        for (const int order : {ieUtf16Le, ieUtf16Be}) {
            for (const auto& [shape, b] : Utf16Shapes(t.text, order)) {
                SCOPED_TRACE(std::string(t.name) + shape);
                EXPECT_EQ(ZeroByteEncoding(b.data(), b.size()), order);
                EXPECT_EQ(Lines(b, ieAuto), LinesOf(t.text));
                // (The import offers no full-width comma as a delimiter.)
                EXPECT_EQ(DetectImportFileKind(b.data(), b.size(), true),
                          t.delimiter == u";" ? TImportFileKind::Delimited : TImportFileKind::Text);
            }
        }
    }
    // Korean beside Cyrillic as the CSV import reads it under "Auto".
    const std::u16string description = u"\u041e\u043f\u043b\u0430\u0442\u0430 \uc288\ud37c\ub9c8\ucf13 \uacb0\uc81c "
                                       u"\u043c\u0430\u0433\u0430\u0437\u0438\u043d";
    for (const int order : {ieUtf16Le, ieUtf16Be}) {
        const std::vector<uint8_t> b =
            Encode(BankTable(u"\ub0a0\uc9dc;\uc124\uba85;\uae08\uc561", description, 7), order, false);
        CsvRows rows;
        uint32_t columns = 0;
        TImportReport report;
        ASSERT_TRUE(ReadCsvBytes(b.data(), b.size(), u';', ieAuto, rows, columns, report));
        ASSERT_EQ(rows.size(), 8u);
        EXPECT_EQ(rows[3], (std::vector<std::u16string>{u"03.01.2024", description, u"-13.50"}));
        EXPECT_TRUE(report.problems.empty());
    }
}
