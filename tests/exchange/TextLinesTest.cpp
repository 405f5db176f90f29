// The decoding of imported files: encodings by index and byte-order mark, line
// breaks, NUL characters and padding, and reading in chunks.
#include "exchange/formats/TextLines.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>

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
