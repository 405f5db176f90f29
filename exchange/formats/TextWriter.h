#pragma once
// Lines of text written to a stream in an export encoding: the byte-order mark
// first (none for ANSI), then each line followed by CR LF, encoded and passed on
// in chunks. Files are written to a temporary file beside the target and renamed over it,
// so that a failed export leaves any earlier file as it was.
#include "exchange/formats/ImportRecord.h"
#include "platform/rtl/Stream.h"

#include <functional>
#include <string>
#include <string_view>

namespace ExportUtils {

class TTextWriter {
public:
    // Encoding as ExportEncoding; other values write ANSI.
    TTextWriter(rtl::TStream& out, int encoding);
    // Appends the line and CR LF.
    void Line(std::u16string_view text);
    // Passes what is pending to the stream; false when any write fell short.
    bool Finish();

private:
    void Flush();

    rtl::TStream& out_;
    int encoding_;
    std::string pending_;
    bool ok_ = true;
};

// Writes the file through a temporary file with the writer; false, with the reason in
// error (when given), when the file cannot be created, written or renamed.
bool WriteTextFile(const std::u16string& path, int encoding, const std::function<void(TTextWriter&)>& write,
                   std::u16string* error);

} // namespace ExportUtils
