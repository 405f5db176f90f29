#include "model/StringEntry.h"

#include <vector>

namespace kelbo {

bool TStringEntry::WriteHeader(IOutputStream& out)
{
    header_.bodyVersion = static_cast<uint32_t>(text.size());
    header_.bodySize = static_cast<uint32_t>(text.size() * 2);
    return header_.Write(out);
}

bool TStringEntry::WriteBody(IOutputStream& out)
{
    std::vector<uint8_t> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    return out.Write(bytes.data(), bytes.size()) == bytes.size();
}

bool TStringEntry::ReadBody(IInputStream& in, uint32_t version)
{
    if (version > kMaxTextLength)
        return false;
    // Read in chunks so that a damaged length cannot make us allocate more than
    // the bytes that are really there.
    TStoredText result;
    uint8_t chunk[8192];
    size_t remaining = static_cast<size_t>(version) * 2;
    while (remaining > 0) {
        const size_t want = remaining < sizeof chunk ? remaining : sizeof chunk;
        const size_t got = in.Read(chunk, want);
        if (got != want)
            return false;
        const size_t at = result.size();
        result.resize(at + got / 2);
        char16_t* units = result.data() + at;
        for (size_t i = 0; i < got / 2; ++i)
            units[i] = static_cast<char16_t>(chunk[2 * i] | (chunk[2 * i + 1] << 8));
        remaining -= got;
    }
    // The body must be exactly the text: trailing bytes mean a damaged record.
    if (!in.Eof())
        return false;
    text = std::move(result);
    return true;
}

} // namespace kelbo
