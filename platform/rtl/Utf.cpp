/*
 * Both conversions hand over to the codec, turning lone surrogates and malformed UTF-8 into
 * U+FFFD.
 */
#include "platform/rtl/Utf.h"
#include "platform/rtl/TextCodec.h"

namespace rtl {

std::string ToUtf8(std::u16string_view text) { return EncodeUtf8(text, false); }

std::u16string FromUtf8(std::string_view text) { return *DecodeUtf8(text, false, true); }

} // namespace rtl
