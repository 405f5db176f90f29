#include "exchange/formats/TextLines.h"
#include "platform/rtl/TextCodec.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace ExportUtils {
namespace {

constexpr size_t kChunk = 1 << 20;

bool HasPrefix(const uint8_t* data, size_t size, std::initializer_list<uint8_t> mark)
{
    if (size < mark.size())
        return false;
    return std::equal(mark.begin(), mark.end(), data);
}

// Whether bytes, fed in pieces, are well-formed UTF-8 up to the end, and hold at
// least one multi-byte sequence. A zero byte is a character like any of ASCII.
class TUtf8Check {
public:
    void Feed(const uint8_t* p, size_t n)
    {
        size_t i = 0;
        while (i < n && !stopped_) {
            if (need_ == 0) {
                // Plain ASCII eight bytes at a time: no high bit.
                constexpr uint64_t kHigh = 0x8080808080808080ull;
                while (i + 8 <= n) {
                    uint64_t w;
                    std::memcpy(&w, p + i, 8);
                    if ((w & kHigh) != 0)
                        break;
                    i += 8;
                }
                if (i == n)
                    break;
                Lead(p[i++]);
            } else {
                const uint8_t b = p[i++];
                if (b < low_ || b > high_) {
                    Stop(false);
                } else {
                    --need_;
                    low_ = 0x80;
                    high_ = 0xBF;
                }
            }
        }
    }
    // Whether further bytes could still change the answer.
    bool Open() const { return !stopped_; }
    bool IsUtf8() const { return valid_ && need_ == 0 && multiByte_; }

private:
    void Lead(uint8_t b)
    {
        if (b < 0x80) {
        } else if (b >= 0xC2 && b <= 0xDF) {
            Expect(1, 0x80, 0xBF);
        } else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong forms (E0) and no surrogates (ED).
            Expect(2, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
        } else if (b >= 0xF0 && b <= 0xF4) {
            // No overlong forms (F0) and nothing above U+10FFFF (F4).
            Expect(3, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
        } else {
            Stop(false);
        }
    }
    void Expect(int count, uint8_t low, uint8_t high)
    {
        multiByte_ = true;
        need_ = count;
        low_ = low;
        high_ = high;
    }
    void Stop(bool valid)
    {
        stopped_ = true;
        valid_ = valid;
    }

    int need_ = 0; // continuation bytes still owed
    uint8_t low_ = 0x80, high_ = 0xBF;
    bool multiByte_ = false;
    bool stopped_ = false;
    bool valid_ = true;
};

} // namespace

int ByteOrderMarkEncoding(const uint8_t* data, size_t size)
{
    if (HasPrefix(data, size, {0xFF, 0xFE}))
        return ieUtf16Le;
    if (HasPrefix(data, size, {0xFE, 0xFF}))
        return ieUtf16Be;
    if (HasPrefix(data, size, {0xEF, 0xBB, 0xBF}))
        return ieUtf8;
    return ieAuto;
}

namespace {

// A byte that is a control character in 8-bit text and in no text's line: the C0
// controls but the tab, the line breaks, the vertical tab, the form feed and the
// end-of-file mark of old files.
bool IsControlByte(uint8_t b)
{
    return b != 0 && b < 0x20 && b != '\t' && b != '\n' && b != 0x0B && b != 0x0C && b != '\r' && b != 0x1A;
}

bool IsPrintableAscii(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// What the bytes show read as UTF-16 code units in one byte order. The units are
// ASCII (high byte 0: digits, blanks, delimiters, line breaks and Latin letters),
// letters of the alphabetic scripts (high byte below 0x20: Greek, Cyrillic,
// Hebrew, Arabic, the Indic scripts, Thai...) or wide (CJK, kana, Hangul,
// full-width forms, symbols, and characters beyond U+FFFF as their pairs), or
// foreign: units no text holds.
struct TUnitCounts {
    size_t units = 0;
    size_t highZero = 0, lowZero = 0; // units whose high (low) byte is 0
    size_t highSmall = 0;  // high byte below 0x20: ASCII and the alphabetic scripts (U+0000 to U+1FFF)
    size_t foreign = 0;    // units no text holds: NUL, controls, unpaired surrogates, U+FFFE and U+FFFF
    size_t high[256] = {}; // the units by their high byte

    size_t ascii = 0;       // ASCII units (not foreign)
    size_t asciiBreaks = 0; // ... that are a CR or an LF
    size_t latinLetters = 0; // ... of Latin-1 beyond ASCII (U+00A0 to U+00FF)
    size_t asciiAlone = 0;  // ... in runs of one or two between units of other kinds
    size_t breakBytes = 0;  // bytes that are LF (CR in a text without LF)
    size_t breakUnits = 0;  // units of that line break
    size_t letters = 0;     // units of the alphabetic scripts
    size_t otherLowZero = 0; // units beyond ASCII whose low byte is 0 (U+4E00...)
    size_t wide = 0;        // wide units (a pair counts once)
    size_t privateUse = 0;  // ... of the private use area, which no bank writes
    size_t wideByHigh[256] = {};      // the wide units but the pairs, by their high byte
    size_t printableByHigh[256] = {}; // ... whose two bytes are printable ASCII
    std::vector<std::bitset<256>> lowsByHigh = std::vector<std::bitset<256>>(256); // ... their low bytes

    TUnitCounts(const uint8_t* data, size_t size, bool bigEndian)
    {
        units = size / 2;
        const size_t lf = static_cast<size_t>(std::count(data, data + size, '\n'));
        const char16_t lineBreak = lf != 0 ? u'\n' : u'\r';
        breakBytes = lf != 0 ? lf : static_cast<size_t>(std::count(data, data + size, '\r'));
        auto unitAt = [&](size_t i) {
            return static_cast<char16_t>(bigEndian ? (data[2 * i] << 8) | data[2 * i + 1]
                                                   : data[2 * i] | (data[2 * i + 1] << 8));
        };
        size_t run = 0; // ASCII units in a row
        auto endRun = [&] {
            if (run <= 2)
                asciiAlone += run;
            run = 0;
        };
        for (size_t i = 0; i < units; ++i) {
            const char16_t u = unitAt(i);
            const uint8_t hi = static_cast<uint8_t>(u >> 8), lo = static_cast<uint8_t>(u & 0xFF);
            ++high[hi];
            highZero += hi == 0;
            lowZero += lo == 0;
            highSmall += hi < 0x20;
            breakUnits += u == lineBreak;
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
                ++i; // a pair: a character beyond U+FFFF
                ++high[static_cast<uint8_t>(unitAt(i) >> 8)];
                ++wide;
                endRun();
                continue;
            }
            if (u == 0 || (u < 0x100 && IsControlByte(static_cast<uint8_t>(u))) || (u >= 0x7F && u <= 0x9F) ||
                (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE) {
                ++foreign;
                endRun();
                continue;
            }
            if (hi == 0) {
                ++ascii;
                asciiBreaks += lo == '\n' || lo == '\r';
                latinLetters += lo >= 0xA0;
                ++run;
                continue;
            }
            endRun();
            otherLowZero += lo == 0;
            if (hi < 0x20) {
                ++letters;
                continue;
            }
            ++wide;
            privateUse += u >= 0xE000 && u <= 0xF8FF;
            ++wideByHigh[hi];
            printableByHigh[hi] += IsPrintableAscii(hi) && IsPrintableAscii(lo);
            lowsByHigh[hi].set(lo);
        }
        endRun();
    }

    // The sum of the four largest of the counts.
    static size_t FourLargest(const size_t* counts, size_t n)
    {
        size_t top[4] = {};
        for (size_t v = 0; v < n; ++v) {
            size_t c = counts[v];
            for (size_t& t : top)
                if (c > t)
                    std::swap(c, t);
        }
        return top[0] + top[1] + top[2] + top[3];
    }

    // Whether the wide units are what pairs of 8-bit text bytes make: both bytes
    // printable ASCII in two of three or more. The letters of one block that
    // share a high byte (the kana, whose high byte is the digit "0") are left out
    // of the count where they are half of the wide units or more.
    bool WideUnitsArePairsOfEightBitBytes() const
    {
        size_t top = 0;
        for (size_t v = 1; v < 256; ++v)
            if (wideByHigh[v] > wideByHigh[top])
                top = v;
        size_t counted = wide, printable = 0;
        for (size_t v = 0; v < 256; ++v) {
            if (v == top && wideByHigh[v] * 2 >= wide && lowsByHigh[v].count() >= 8)
                counted -= wideByHigh[v];
            else
                printable += printableByHigh[v];
        }
        return counted != 0 && printable * 3 >= counted * 2;
    }

    // Whether the units read as text in UTF-16: hardly a unit that no text holds,
    // and where the bytes hold lines of 8-bit text (a break byte in 64 or more),
    // some of them lines of UTF-16 text. Then either the structure of the
    // alphabetic scripts: code units of one script share their high byte, so text
    // of them has a high byte below 0x20 in nearly every unit, of a few values,
    // and zero bytes hardly anywhere else. Or ASCII code units in step with the
    // text: line breaks, blanks, delimiters and digits are ASCII units (two or
    // more besides the line breaks, or two line breaks), so that the zero bytes
    // stand at the high bytes (twice as many as the zero low bytes of other
    // units or more: U+4E00 has one), a quarter of the break bytes or more are
    // line breaks (the others are bytes of characters such as U+4E0A), and
    // hardly an ASCII unit is a Latin-1 letter. 8-bit text with NUL characters
    // put in at regular places is no such text: its ASCII units are the bytes
    // before the NULs (letters of its code page among them), its wide units
    // pairs of printable bytes beside ASCII units that stand alone, its letters
    // spread over many high bytes beside little ASCII, or it holds characters of
    // the private use area. The judgement rests on where the zero bytes and the
    // line breaks stand, not on which characters the text holds.
    bool ReadAsText() const
    {
        if (units == 0 || foreign * 100 > units || (breakUnits == 0 && breakBytes > 1 && breakBytes * 32 >= units))
            return false;
        if (highSmall * 3 >= units * 2 && lowZero * 10 < highSmall &&
            FourLargest(high + 1, 255) * 10 >= (units - highZero) * 9)
            return true;
        if (ascii - asciiBreaks < 2 && breakUnits < 2)
            return false;
        if (otherLowZero * 2 > ascii || (breakBytes > 1 && breakUnits * 4 < breakBytes) || latinLetters * 5 >= ascii)
            return false;
        if (letters != 0 && FourLargest(high + 1, 0x1F) * 10 < letters * 9 && ascii * 10 < units)
            return false;
        if (wide != 0 && ((WideUnitsArePairsOfEightBitBytes() && asciiAlone * 2 >= ascii) || privateUse * 10 > wide))
            return false;
        return true;
    }
};

} // namespace

int ZeroByteEncoding(const uint8_t* data, size_t size)
{
    const size_t original = size;
    while (size > 0 && data[size - 1] == 0)
        --size; // padding after the text
    size_t even = 0, odd = 0, controls = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            ++((i & 1) ? odd : even);
        else
            controls += IsControlByte(data[i]);
    }
    // Latin text in UTF-16: zeros in two of three high bytes or more, and hardly
    // any in the others.
    if (odd * 3 >= size && even * 10 < odd)
        return ieUtf16Le;
    if (even * 3 >= size && odd * 10 < even)
        return ieUtf16Be;
    // Bytes that are no 8-bit text (zero and control bytes in one byte of twenty
    // or more) are UTF-16 where they read as its text, in one byte order.
    if ((even + odd + controls) * 20 >= size) {
        // (The zero that ends the last unit stays with it.)
        const size_t whole = std::min(original, size + (size & 1));
        if (TUnitCounts(data, whole, false).ReadAsText())
            return ieUtf16Le;
        if (TUnitCounts(data, whole, true).ReadAsText())
            return ieUtf16Be;
    }
    return (even + odd) * 20 < size ? ieAuto : -1;
}

bool TTextSource::Open(TTextLines& lines, int encoding, TImportReport& report) const
{
    if (path)
        return lines.OpenFile(*path, encoding, report);
    lines.OpenBytes(data, size, encoding);
    return true;
}

TTextLines::TTextLines() = default;
TTextLines::~TTextLines() = default;

namespace {

// The file at the path, opened for reading; null, with the reason in the report,
// when there is none, it is no regular file or it cannot be opened.
std::unique_ptr<rtl::TFileStream> OpenRegularFile(const std::u16string& path, TImportReport& report)
{
    const std::filesystem::path p(path);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(p, ec)) {
        report.missing = true;
        report.error = u"The file does not exist.";
        return nullptr;
    }
    // A folder reads as nothing and a pipe or device may never end: only files are read.
    if (!std::filesystem::is_regular_file(p, ec)) {
        report.error = u"Cannot open the file: it is not a regular file.";
        return nullptr;
    }
    auto file = std::make_unique<rtl::TFileStream>();
    if (!file->Open(p, rtl::TFileStream::Mode::Read)) {
        const int code = errno;
        report.error = u"Cannot open the file";
        if (code != 0)
            report.error += u": " + rtl::Ascii(std::generic_category().message(code));
        return nullptr;
    }
    return file;
}

} // namespace

bool ReadFileStart(const std::u16string& path, size_t limit, std::vector<uint8_t>& bytes, bool& whole,
                   TImportReport& report)
{
    bytes.clear();
    whole = false;
    std::unique_ptr<rtl::TFileStream> file = OpenRegularFile(path, report);
    if (!file)
        return false;
    bytes.resize(limit + 1); // one byte more tells whether the file goes on
    size_t got = 0, read = 0;
    while (got < bytes.size() && (read = file->Read(bytes.data() + got, bytes.size() - got)) > 0)
        got += read;
    whole = got <= limit;
    bytes.resize(std::min(got, limit));
    return true;
}

bool TTextLines::OpenFile(const std::u16string& path, int encoding, TImportReport& report)
{
    file_ = OpenRegularFile(path, report);
    if (!file_)
        return false;
    Start(encoding);
    return true;
}

void TTextLines::OpenBytes(const uint8_t* data, size_t size, int encoding)
{
    file_.reset();
    Start(encoding);
    // The bytes are read where they are: all of them are there from the start.
    data_ = data;
    end_ = size;
    consumed_ = size;
    eof_ = true;
}

void TTextLines::Start(int encoding)
{
    encoding_ = (encoding >= ieAnsi && encoding <= ieUtf8) ? encoding : ieAuto;
    buffer_.clear();
    data_ = buffer_.data();
    open_ = true;
    begin_ = end_ = 0;
    eof_ = false;
    nulSeen_ = false;
    nulNamed_ = false;
    started_ = false;
    line_ = 0;
    consumed_ = 0;
}

bool TTextLines::Fill()
{
    if (eof_ || !file_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // A small file gets a buffer of its size; a line longer than the buffer grows it.
    const uint64_t size = file_->Size(), position = file_->Position();
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kChunk, size > position ? size - position + 1 : 1));
    if (buffer_.size() - end_ < chunk)
        buffer_.resize(std::max(buffer_.size() * 2, end_ + chunk));
    data_ = buffer_.data();
    const size_t got = file_->Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    consumed_ += got;
    return true;
}

bool TTextLines::OnlyZerosFrom(size_t at)
{
    if (std::any_of(data_ + at, data_ + end_, [](uint8_t b) { return b != 0; }))
        return false;
    if (!file_ || eof_)
        return true;
    // The rest of the file, looked at once and read again after.
    const uint64_t resume = file_->Position();
    std::vector<uint8_t> scratch(kChunk);
    bool zeros = true;
    size_t got = 0;
    while (zeros && (got = file_->Read(scratch.data(), scratch.size())) > 0)
        zeros = std::all_of(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(got),
                            [](uint8_t b) { return b == 0; });
    file_->Seek(resume);
    return zeros;
}

bool TTextLines::Decode(size_t from, size_t to, std::u16string& line, TImportReport& report)
{
    const uint8_t* data = data_ + from;
    size_t size = to - from;
    const bool wide = encoding_ == ieUtf16Le || encoding_ == ieUtf16Be;
    // Zero bytes that run to the end of the file are padding some programs write
    // after the text: the text ends where they begin. A NUL anywhere else is a
    // character of its line, and the lines after it are read.
    size_t nul = 0;
    if (!wide) {
        const void* at = std::memchr(data, 0, size);
        nul = at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - data) : size;
    } else {
        while (nul + 1 < size && (data[nul] != 0 || data[nul + 1] != 0))
            nul += 2;
        if (nul + 1 >= size)
            nul = size;
    }
    const bool padding = nul < size && OnlyZerosFrom(from + nul);
    if (padding)
        size = nul;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    switch (encoding_) {
    case ieUtf16Le:
    case ieUtf16Be:
        line = rtl::DecodeUtf16(data, size, encoding_ == ieUtf16Be);
        break;
    case ieUtf8:
        if (std::optional<std::u16string> text = rtl::DecodeUtf8(bytes, false, false)) {
            line = std::move(*text);
        } else {
            line = *rtl::DecodeUtf8(bytes, false, true);
            report.Problem(line_, u"Bytes that are not UTF-8 were replaced.");
        }
        break;
    default:
        line = rtl::DecodeAnsi(bytes);
        break;
    }
    if (line_ == 1)
        SkipMarks(line);
    if (padding) {
        nulSeen_ = true; // nothing follows but the padding
        return !line.empty();
    }
    if (!nulNamed_ && line.find(u'\0') != std::u16string::npos) {
        nulNamed_ = true;
        report.Problem(line_, Translate(19073, u"The line holds a NUL character, which no text holds: it is kept as "
                                               u"a character of the line, and the lines after it are read. Many of "
                                               u"them tell a file written in another encoding than the one chosen."));
    }
    return true;
}

void TTextLines::SkipMarks(std::u16string& line) const
{
    // Files converted from one encoding to another often keep the mark of the
    // first as text: a second mark, or a UTF-8 mark read as Windows-1252 and
    // written in the new encoding. In a text that was read as Windows-1252 those
    // three characters are what its bytes say and stay.
    constexpr std::u16string_view kUtf8MarkAsAnsi = u"\u00EF\u00BB\u00BF";
    size_t at = 0;
    for (;;) {
        if (at < line.size() && line[at] == u'\uFEFF')
            ++at;
        else if (encoding_ != ieAnsi && std::u16string_view(line).substr(at, 3) == kUtf8MarkAsAnsi)
            at += 3;
        else
            break;
    }
    line.erase(0, at);
}

int TTextLines::DetectEncoding()
{
    const uint8_t* d = data_;
    if (const int marked = ByteOrderMarkEncoding(d, end_); marked != ieAuto)
        return marked;
    // An XML declaration written in UTF-16 without a mark can be read only in its
    // own byte order.
    if (HasPrefix(d, end_, {'<', 0, '?', 0, 'x', 0, 'm', 0, 'l', 0}))
        return ieUtf16Le;
    if (HasPrefix(d, end_, {0, '<', 0, '?', 0, 'x', 0, 'm', 0, 'l'}))
        return ieUtf16Be;
    // Nor can text in UTF-16 without a mark, which the structure of its code units
    // tells (NUL characters in 8-bit text do not).
    if (const int wide = ZeroByteEncoding(d, end_); wide == ieUtf16Le || wide == ieUtf16Be)
        return wide;
    // Bytes that are UTF-8 throughout, with at least one character beyond ASCII,
    // are UTF-8 whatever a header claims: files that declare a code page and hold
    // UTF-8 are common, while text in a code page is practically never valid UTF-8.
    // The whole source is looked at; a file is read a second time in chunks.
    TUtf8Check check;
    check.Feed(d, end_);
    if (file_ && !eof_ && check.Open()) {
        const uint64_t resume = file_->Position();
        std::vector<uint8_t> scratch(kChunk);
        size_t got = 0;
        while (check.Open() && (got = file_->Read(scratch.data(), scratch.size())) > 0)
            check.Feed(scratch.data(), got);
        file_->Seek(resume);
    }
    return check.IsUtf8() ? ieUtf8 : ieAnsi;
}

bool TTextLines::Next(std::u16string& line, TImportReport& report)
{
    if (report.bytesRead)
        report.bytesRead->store(consumed_, std::memory_order_relaxed);
    if (nulSeen_ || !open_)
        return false;
    if (!started_) {
        while (end_ < 10 && Fill()) {
        }
        const uint8_t* d = data_;
        if (encoding_ == ieAuto)
            encoding_ = DetectEncoding();
        if (encoding_ == ieUtf16Le && HasPrefix(d, end_, {0xFF, 0xFE}))
            begin_ = 2;
        else if (encoding_ == ieUtf16Be && HasPrefix(d, end_, {0xFE, 0xFF}))
            begin_ = 2;
        else if (encoding_ == ieUtf8 && HasPrefix(d, end_, {0xEF, 0xBB, 0xBF}))
            begin_ = 3;
        started_ = true;
    }
    const bool wide = encoding_ == ieUtf16Le || encoding_ == ieUtf16Be;
    const size_t unit = wide ? 2 : 1;
    auto unitAt = [&](size_t at) -> uint16_t {
        const uint8_t* d = data_ + at;
        if (!wide)
            return d[0];
        return encoding_ == ieUtf16Be ? static_cast<uint16_t>((d[0] << 8) | d[1])
                                      : static_cast<uint16_t>(d[0] | (d[1] << 8));
    };
    size_t scanned = 0; // bytes after begin_ known to hold no break
    for (;;) {
        const size_t limit = end_ - ((end_ - begin_) % unit);
        size_t p = begin_ + scanned;
        if (!wide) {
            const uint8_t* d = data_;
            while (p < limit && d[p] != '\r' && d[p] != '\n')
                ++p;
        } else {
            while (p < limit) {
                const uint16_t u = unitAt(p);
                if (u == u'\r' || u == u'\n')
                    break;
                p += unit;
            }
        }
        if (p < limit) {
            size_t breakLength = unit;
            lastBreak_ = unitAt(p) == u'\r' ? u"\r" : u"\n";
            if (unitAt(p) == u'\r') {
                if (p + 2 * unit > end_ && !eof_) {
                    scanned = p - begin_;
                    Fill();
                    continue;
                }
                if (p + 2 * unit <= end_ && unitAt(p + unit) == u'\n') {
                    breakLength = 2 * unit;
                    lastBreak_ = u"\r\n";
                }
            }
            ++line_;
            const size_t from = begin_;
            begin_ = p + breakLength;
            return Decode(from, p, line, report);
        }
        if (!eof_) {
            scanned = limit - begin_;
            Fill(); // at the end it only sets eof_; the positions may have moved
            continue;
        }
        // The end of the bytes: what is left is the last line (an odd byte of
        // UTF-16 is dropped).
        if (limit <= begin_)
            return false;
        ++line_;
        lastBreak_ = {};
        const size_t from = begin_;
        begin_ = end_;
        return Decode(from, limit, line, report);
    }
}

} // namespace ExportUtils
