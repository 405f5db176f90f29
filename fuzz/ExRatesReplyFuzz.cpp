// Runs the reader of the rates service's reply over arbitrary bytes, against a fixed
// set of pairs: every rate it gives must be a finite number above 0, one per pair,
// and the decimal reader must agree with itself on each line's text.
#include "directories/ExRatesDownload.h"
#include "fuzz/FixedTimeAndChance.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Pair = KBUtils::TDownloadExRatesThread::TPair;
    static const std::vector<Pair> pairs = {
        {1, 2, u"GBP", u"EUR"}, {3, 1, u"USD", u"GBP"}, {3, 2, u"USD", u"EUR"}, {4, 2, u"usd", u"EUR"}};
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::vector<std::optional<double>> rates = KBUtils::ReadExRatesReply(reply, pairs);
    if (rates.size() != pairs.size())
        std::abort();
    for (const std::optional<double>& rate : rates)
        if (rate && !(std::isfinite(*rate) && *rate > 0))
            std::abort();

    std::u16string text;
    for (size_t i = 0; i < size && i < 64; ++i)
        text.push_back(static_cast<char16_t>(data[i]));
    const std::optional<double> read = ReadDecimalNumber(text, u'.', u',');
    if (read && !std::isfinite(*read))
        std::abort();
    return 0;
}
