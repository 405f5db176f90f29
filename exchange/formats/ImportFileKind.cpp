#include "exchange/formats/ImportFileKind.h"
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/TextLines.h"
#include "platform/rtl/Text.h"
#include "storage/DataBase.h"
#include "storage/Streams.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace ExportUtils {
namespace {

constexpr size_t kSampleBytes = 64 * 1024;

// The encoding in which the bytes are text: what "Auto" finds, which the structure
// of their code units may tell as UTF-16 without a mark; nullopt when zero bytes
// say the bytes are no text of the import's encodings.
std::optional<int> TextEncodingOf(const uint8_t* data, size_t size)
{
    if (ByteOrderMarkEncoding(data, size) != ieAuto)
        return ieAuto;
    const int encoding = ZeroByteEncoding(data, size);
    return encoding < 0 ? std::nullopt : std::optional<int>(encoding);
}

// Characters no text file holds: controls other than the tab, the vertical tab,
// the form feed and the end-of-file mark of old files, the C1 controls, the
// replacement character and unpaired surrogates. NUL characters are not counted:
// their share is judged before (ZeroByteEncoding), and a few are text the readers
// keep.
size_t CountForeign(std::u16string_view line)
{
    size_t count = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        const bool control = (c < 0x20 && c != 0 && c != u'\t' && c != 0x0B && c != 0x0C && c != 0x1A) ||
                             (c >= 0x7F && c <= 0x9F);
        if (control || c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF))
            ++count;
    }
    return count;
}

// The line without blanks, controls and byte-order marks at either end.
std::u16string_view Bare(std::u16string_view text)
{
    for (;;) {
        const std::u16string_view trimmed = rtl::TrimControl(text);
        const size_t from = trimmed.find_first_not_of(u'\uFEFF');
        if (from == std::u16string_view::npos)
            return {};
        const size_t to = trimmed.find_last_not_of(u'\uFEFF');
        if (from == 0 && to + 1 == trimmed.size())
            return trimmed;
        text = trimmed.substr(from, to + 1 - from);
    }
}

// A comment line of a QIF file ("# written by ..."): other programs put some
// before the first header, and the QIF reader passes over them.
bool IsCommentLine(std::u16string_view text) { return !text.empty() && text.front() == u'#'; }

bool IsQifHeader(std::u16string_view text)
{
    return rtl::StartsWithIgnoreCase(text, u"!Type") || rtl::StartsWithIgnoreCase(text, u"!Account") ||
           rtl::StartsWithIgnoreCase(text, u"!Option") || rtl::StartsWithIgnoreCase(text, u"!Clear");
}

// A date as QIF files write it in any order ("16/01/2024", "1/16'24",
// "2024-01-16", "20240116"): digits and date separators, four digits or more.
bool LooksLikeQifDate(std::u16string_view value)
{
    value = rtl::TrimControl(value);
    size_t digits = 0;
    for (const char16_t c : value) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (std::u16string_view(u"/.-' ").find(c) == std::u16string_view::npos)
            return false;
    }
    return digits >= 4 && value.front() >= u'0' && value.front() <= u'9';
}

bool ReadsAsAmount(std::u16string_view value)
{
    return ReadImportAmount(value, u'.').has_value() || ReadImportAmount(value, u',').has_value();
}

// Records of a QIF file without a header above them: every line begins with a
// code letter of a record or is a header ("!Type", "!Account", "!Option",
// "!Clear"), but for lines of another letter above the first date or amount (a
// title another program put in front, which the reader names), and either a record ends with "^" and the lines hold a date or an
// amount, or the lines of one record (up to a "^", a header or the end) give a
// date and an amount, as the reader takes such lines for a record also without
// their "^".
bool AreQifRecords(const std::vector<std::u16string>& lines)
{
    bool end = false, dateOrAmount = false, record = false, date = false, amount = false, begun = false;
    for (const std::u16string& line : lines) {
        const std::u16string_view text = Bare(line);
        if (text.empty() || IsCommentLine(text))
            continue;
        const char16_t code = text.front();
        if (code == u'^' || IsQifHeader(text)) {
            end = end || code == u'^';
            date = amount = false;
            begun = true;
            continue;
        }
        if (std::u16string_view(u"DTUCPMNLSE$%A").find(code) == std::u16string_view::npos) {
            if (begun)
                return false;
            continue; // a line of a title above the first record's date or amount
        }
        dateOrAmount = dateOrAmount || code == u'D' || code == u'T';
        date = date || (code == u'D' && LooksLikeQifDate(text.substr(1)));
        amount = amount || ((code == u'T' || code == u'$') && ReadsAsAmount(text.substr(1)));
        begun = begun || date || amount;
        record = record || (date && amount);
    }
    return (end && dateOrAmount) || record;
}

enum class TTextStart { Ofx, Qif, Other };

// What the text begins with, past blank lines, marks, XML declarations,
// processing instructions, comments and comment lines.
TTextStart StartOf(const std::vector<std::u16string>& lines)
{
    std::u16string_view closing; // what ends the instruction or comment being skipped
    for (const std::u16string& line : lines) {
        std::u16string_view text = Bare(line);
        if (closing.empty() && IsCommentLine(text))
            continue;
        while (!text.empty()) {
            if (!closing.empty()) {
                const size_t end = text.find(closing);
                if (end == std::u16string_view::npos)
                    break;
                text = Bare(text.substr(end + closing.size()));
                closing = {};
                continue;
            }
            if (text.substr(0, 2) == u"<?") {
                // "<?OFX OFXHEADER=...?>" heads the XML form.
                if (rtl::StartsWithIgnoreCase(text.substr(2), u"OFX"))
                    return TTextStart::Ofx;
                closing = u"?>";
                text = text.substr(2);
                continue;
            }
            if (text.substr(0, 4) == u"<!--") {
                closing = u"-->";
                text = text.substr(4);
                continue;
            }
            if (rtl::StartsWithIgnoreCase(text, u"OFXHEADER"))
                return TTextStart::Ofx;
            if (rtl::StartsWithIgnoreCase(text, u"<OFX") &&
                (text.size() == 4 || text[4] == u'>' || rtl::IsWhiteSpace(text[4])))
                return TTextStart::Ofx;
            return IsQifHeader(text) ? TTextStart::Qif : TTextStart::Other;
        }
    }
    return TTextStart::Other;
}

} // namespace

TImportFileKind DetectImportFileKind(const uint8_t* data, size_t size, bool complete)
{
    if (size == 0)
        return TImportFileKind::Text;
    {
        // A database file of any version (too old and too new ones too: their import
        // says why it cannot merge them).
        kelbo::ByteInput in(data, size);
        kelbo::TDatabaseHeader header;
        uint32_t version = 0;
        if (TDataBase::ReadFileHeader(in, header, version) != drNotDatabase)
            return TImportFileKind::Database;
    }
    // A start cut short ends at its last line break, so that no character is cut
    // in two.
    if (!complete) {
        size_t end = size;
        while (end > 0 && data[end - 1] != '\n')
            --end;
        if (end > 0)
            size = end;
    }
    const std::optional<int> encoding = TextEncodingOf(data, size);
    if (!encoding)
        return TImportFileKind::Binary;
    TTextLines reader;
    reader.OpenBytes(data, size, *encoding);
    TImportReport ignored;
    std::vector<std::u16string> lines;
    std::u16string line;
    size_t characters = 0, foreign = 0;
    while (reader.Next(line, ignored)) {
        characters += line.size();
        foreign += CountForeign(line);
        lines.push_back(std::move(line));
    }
    // A stray control character or two make no binary file.
    if (foreign * 100 > characters)
        return TImportFileKind::Binary;
    switch (StartOf(lines)) {
    case TTextStart::Ofx: return TImportFileKind::Ofx;
    case TTextStart::Qif: return TImportFileKind::Qif;
    case TTextStart::Other: break;
    }
    if (AreQifRecords(lines))
        return TImportFileKind::Qif;
    if (ProposeCsvLayout(data, size, complete, *encoding, kCsvDelimiters).delimiter != 0)
        return TImportFileKind::Delimited;
    // A QIF file after lines another program put in front of its first header (a
    // title, a note).
    if (std::any_of(lines.begin(), lines.end(), [](const std::u16string& l) { return IsQifHeader(Bare(l)); }))
        return TImportFileKind::Qif;
    return TImportFileKind::Text;
}

TImportFileKind DetectImportFileKind(const std::u16string& path)
{
    std::vector<uint8_t> bytes;
    bool whole = false;
    TImportReport report;
    if (!ReadFileStart(path, kSampleBytes, bytes, whole, report))
        return TImportFileKind::Unreadable;
    return DetectImportFileKind(bytes.data(), bytes.size(), whole);
}

} // namespace ExportUtils
