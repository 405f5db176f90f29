#pragma once
// What kind of file an import is given, told by its content rather than by its
// name or the filter it was picked under: a database file, an OFX statement, a QIF
// file, delimited text, other text, or bytes that are no text at all. Only the
// start of the file is looked at.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ExportUtils {

enum class TImportFileKind {
    Unreadable, // missing, no regular file, or it cannot be opened
    Database,   // a database file: its header with the signature, of any format version
    Binary,     // bytes that are no text in any of the import's encodings
    Ofx,        // "OFXHEADER" or "<OFX>" first, after any XML declaration or processing instructions
    Qif,        // a "!Type", "!Account", "!Option" or "!Clear" header first (past comment
                // lines, which begin with "#"), or records without a header above them (one
                // ended by "^", or one whose lines give a date and an amount); also text no
                // delimiter splits evenly with such a header further down
    Delimited,  // text whose first lines one of the offered delimiters splits evenly
    Text,       // any other text (an empty file too)
};

// The kind of the bytes at the start of a file; `complete`: they are all of it.
TImportFileKind DetectImportFileKind(const uint8_t* data, size_t size, bool complete);
// The kind of the file at the path.
TImportFileKind DetectImportFileKind(const std::u16string& path);

} // namespace ExportUtils
