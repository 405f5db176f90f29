// Runs the JSON routines over arbitrary bytes (a reply of a cloud service or of
// Dropbox). Nothing may read past the bytes given, and what a lookup finds must lie
// inside them.
#include "fuzz/FixedTimeAndChance.h"
#include "sync/Json.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int end = kelbo::JsonWalk(text, nullptr, nullptr);
    if (end != kelbo::kJsonInvalid && end != kelbo::kJsonTooDeep && (end <= 0 || static_cast<size_t>(end) > size))
        std::abort();
    static const char* const kPaths[] = {"$", "$|account", "$|entries[1]|.tag", "$[0]|history[2]|id",
                                         "$|has_more", "$[1]", "$|a|b[0]|c"};
    for (const char* path : kPaths) {
        int start = 0;
        int length = 0;
        if (kelbo::JsonFind(text, path, &start, &length) != kelbo::kJsonNone &&
            (start < 0 || length <= 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > size))
            std::abort();
        double number = 0;
        kelbo::JsonGetNumber(text, path, &number);
    }
    std::vector<char> out(size + 1);
    kelbo::JsonUnescape(text.data(), static_cast<int>(size), out.data(), static_cast<int>(out.size()));
    kelbo::JsonBase64Decode(text.data(), static_cast<int>(size), out.data(), static_cast<int>(out.size()));
    const std::u16string unescaped = kelbo::JsonUnescapeString(text);
    if (kelbo::JsonUnescapeString(kelbo::JsonEscapeString(unescaped)) != unescaped)
        std::abort(); // escaping is exact
    return 0;
}
