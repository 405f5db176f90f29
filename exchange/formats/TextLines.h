#pragma once
// The text of an imported file, line by line, decoded in the chosen encoding while
// it is read in chunks: a file of any size is never held whole, neither as bytes
// nor as text. Lines end at CR LF, a lone CR or a lone LF; a break at the very end
// starts no further line. A NUL is a character of its line, named once; zero
// bytes that run to the end of the file are padding, where the text ends. Every
// byte-order mark at the start of the text is skipped, also one written again
// after the first (files converted from one encoding to another keep the mark of
// the first as text).
#include "exchange/formats/ImportRecord.h"
#include "platform/rtl/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ExportUtils {

class TTextLines;

// Where a reader's text comes from: a file, or bytes the caller keeps alive while
// they are read.
struct TTextSource {
    static TTextSource File(const std::u16string& path) { return {&path, nullptr, 0}; }
    static TTextSource Bytes(const uint8_t* data, size_t size) { return {nullptr, data, size}; }
    // False, with the reason in the report, when a file is missing or cannot be
    // opened.
    bool Open(TTextLines& lines, int encoding, TImportReport& report) const;

    const std::u16string* path = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The encoding that a byte-order mark at the start of the bytes names; ieAuto
// when they begin with none.
int ByteOrderMarkEncoding(const uint8_t* data, size_t size);

// What the zero and control bytes among bytes without a byte-order mark tell of
// their encoding: ieUtf16Le or ieUtf16Be for UTF-16 (Latin text has a zero in
// nearly every high byte: here in two of three or more, and hardly any in the low
// bytes; in bytes that are no 8-bit text, code units that read as text and either
// share their high byte as one script's letters do, or have their zero bytes at
// the high bytes of ASCII units and their line breaks in step, whichever
// characters the text holds); ieAuto for 8-bit text (no zero byte, zero bytes only
// as padding at the end, or a few NUL characters: fewer than one byte in twenty);
// -1 for zero bytes of neither kind, which no text holds.
int ZeroByteEncoding(const uint8_t* data, size_t size);

// The first bytes of the file, at most `limit`; `whole` tells that they are all of
// it. False as TTextLines::OpenFile.
bool ReadFileStart(const std::u16string& path, size_t limit, std::vector<uint8_t>& bytes, bool& whole,
                   TImportReport& report);

class TTextLines {
public:
    TTextLines();
    ~TTextLines();
    TTextLines(const TTextLines&) = delete;
    TTextLines& operator=(const TTextLines&) = delete;

    // Opens a file. False when there is none (report.missing) or it cannot be
    // opened (report.error).
    bool OpenFile(const std::u16string& path, int encoding, TImportReport& report);
    // Reads bytes the caller keeps alive while the lines are read.
    void OpenBytes(const uint8_t* data, size_t size, int encoding);

    // The next line without its break; false after the last one. Bytes that the
    // encoding cannot read become U+FFFD and are noted as a problem of the line.
    bool Next(std::u16string& line, TImportReport& report);
    // The number of the line Next gave last, from 1.
    uint32_t LineNumber() const { return line_; }
    // The break that ended the line Next gave last, as the file wrote it ("\r\n",
    // "\r" or "\n"); empty for the last line of a text that ends without one.
    std::u16string_view LastBreak() const { return lastBreak_; }
    // Whether the text ended where zero bytes run to the end of the file.
    bool StoppedAtNul() const { return nulSeen_; }
    // Bytes read so far (for progress).
    uint64_t BytesRead() const { return consumed_; }

private:
    void Start(int encoding);
    // The encoding of "Auto", from the bytes at the start and, without a mark,
    // from all of them.
    int DetectEncoding();
    // Removes the marks at the start of the first line.
    void SkipMarks(std::u16string& line) const;
    bool Fill();
    bool Decode(size_t from, size_t to, std::u16string& line, TImportReport& report);
    // Whether every byte from the position of the buffer to the end of the file is 0.
    bool OnlyZerosFrom(size_t at);

    std::unique_ptr<rtl::TFileStream> file_; // null when reading the caller's bytes
    std::vector<uint8_t> buffer_;            // a window of the file
    const uint8_t* data_ = nullptr;          // the caller's bytes or the buffer
    bool open_ = false;
    size_t begin_ = 0; // first unread byte of the buffer
    size_t end_ = 0;   // end of the bytes in the buffer
    bool eof_ = false;
    bool nulSeen_ = false;  // the text ended at padding
    bool nulNamed_ = false; // a NUL in the text was named
    bool started_ = false;
    int encoding_ = ieAnsi; // after the mark was looked at: ieAnsi, ieUtf16Le, ieUtf16Be or ieUtf8
    uint32_t line_ = 0;
    std::u16string_view lastBreak_; // points at a literal
    uint64_t consumed_ = 0;
};

} // namespace ExportUtils
