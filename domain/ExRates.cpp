// The exchange-rate cache: the dated rates of every currency pair, and the one
// operation that writes rates.
#include "domain/KelboDB.h"

#include <algorithm>

namespace kelbo {

namespace {

// The rate of an ordered pair from a rate stored in the other direction.
double Inverse(double rate) { return rate > 0 ? 1.0 / rate : 1.0; }

} // namespace

// Refills the cache from every stored rate under the write lock. Each rate goes under its pair key
// and is inverted when Make reports the pair swapped, so every value in a history is in the key's
// direction. Each history is then sorted by day, then id, so its back is the latest.
void TKelboDB::RebuildExRateCache()
{
    TWriteGuard guard(DatabaseLock());
    ExRateCache.clear();
    std::vector<TExRate> rates;
    GetExRates(rates, false);
    for (const TExRate& r : rates) {
        TExRateHeader key;
        const bool swapped = TExRateHeader::Make(key, r.fromCurrencyId, r.toCurrencyId);
        // A rate of 2.0 stored against the key's direction is kept as 0.5; Inverse turns a zero or
        // negative rate into 1.0.
        ExRateCache[key].push_back({r.Id(), r.date, swapped ? Inverse(r.rate) : r.rate});
    }
    for (auto& [key, history] : ExRateCache)
        std::stable_sort(history.begin(), history.end(), [](const TExRateValue& a, const TExRateValue& b) {
            return a.day != b.day ? a.day < b.day : a.id < b.id;
        });
}

void TKelboDB::ExRateInserted(const TBaseEntry& entry)
{
    // Only rates are taken, and only while the database is unlocked and the rate is visible to the
    // current user; no lock is taken here.
    if (entry.ClassCode() != kExRateCode || !IsUnlocked() || !VisibleToUser(entry))
        return;
    const auto& r = static_cast<const TExRate&>(entry);
    TExRateHeader key;
    const bool swapped = TExRateHeader::Make(key, r.fromCurrencyId, r.toCurrencyId);
    TExRateHistory& history = ExRateCache[key];
    const TExRateValue value{r.Id(), r.date, swapped ? Inverse(r.rate) : r.rate};
    // By day, equal days by id: the place after every value that sorts before it.
    const auto place = std::upper_bound(history.begin(), history.end(), value,
                                        [](const TExRateValue& a, const TExRateValue& b) {
                                            return a.day != b.day ? a.day < b.day : a.id < b.id;
                                        });
    // Inserting at the upper bound keeps the history in the same order the rebuild sorts it into.
    history.insert(place, value);
}

void TKelboDB::ExRateExtracted(const TBaseEntry& entry)
{
    // Removal checks neither lock state nor visibility; a history left empty is erased, so a
    // missing key means no rate.
    if (entry.ClassCode() != kExRateCode)
        return;
    const auto& r = static_cast<const TExRate&>(entry);
    TExRateHeader key;
    TExRateHeader::Make(key, r.fromCurrencyId, r.toCurrencyId);
    auto it = ExRateCache.find(key);
    if (it == ExRateCache.end())
        return;
    std::erase_if(it->second, [&r](const TExRateValue& v) { return v.id == r.Id(); });
    if (it->second.empty())
        ExRateCache.erase(it);
}

double TKelboDB::GetExRate(uint64_t fromCurrency, uint64_t toCurrency) const
{
    // Equal currencies and pairs without a rate both give 1.0, so a caller cannot tell a missing
    // rate from parity. A latest key value of 0.5 asked for in reverse returns 2.0.
    if (fromCurrency == toCurrency)
        return 1.0;
    TExRateHeader key;
    const bool swapped = TExRateHeader::Make(key, fromCurrency, toCurrency);
    TReadGuard guard(DatabaseLock());
    auto it = ExRateCache.find(key);
    if (it == ExRateCache.end() || it->second.empty())
        return 1.0;
    const double latest = it->second.back().rate;
    return swapped ? Inverse(latest) : latest;
}

double TKelboDB::GetAccountsExRate(uint64_t firstAccount, uint64_t secondAccount) const
{
    return GetExRate(GetAccountCurrency(firstAccount), GetAccountCurrency(secondAccount));
}

bool TKelboDB::SetExRate(uint64_t fromCurrency, uint64_t toCurrency, double rate)
{
    // !(rate > 0) also rejects NaN. The pair is normalised to the lower id first, with the rate
    // inverted: 9 to 4 at 4.0 is stored as 4 to 9 at 0.25.
    if (fromCurrency == toCurrency || !(rate > 0))
        return false;
    if (fromCurrency > toCurrency) {
        std::swap(fromCurrency, toCurrency);
        rate = 1.0 / rate;
    }
    TWriteGuard guard(DatabaseLock());
    std::vector<TExRate> stored;
    GetExRates(stored, false);
    bool matched = false;
    bool ok = true;
    for (const TExRate& r : stored) {
        TExRateHeader key;
        TExRateHeader::Make(key, r.fromCurrencyId, r.toCurrencyId);
        if (key.first != fromCurrency || key.second != toCurrency)
            continue;
        // The first stored record of the pair is rewritten with today's date and the new rate;
        // every later one is removed, leaving one record for the pair.
        if (!matched) {
            matched = true;
            auto updated = std::make_unique<TExRate>(r);
            updated->fromCurrencyId = fromCurrency;
            updated->toCurrencyId = toCurrency;
            updated->date = ADate::Today();
            updated->rate = rate;
            std::unique_ptr<TBaseEntry> entry = std::move(updated);
            // The call stands before && ok, so it runs even after an earlier failure.
            ok = StoreEntry(entry, CurrentStamp()) != 0 && ok;
        } else {
            ok = RemoveExRate(r.Id(), r) && ok;
        }
    }
    if (!matched) {
        auto added = std::make_unique<TExRate>();
        added->fromCurrencyId = fromCurrency;
        added->toCurrencyId = toCurrency;
        added->date = ADate::Today();
        added->rate = rate;
        std::unique_ptr<TBaseEntry> entry = std::move(added);
        ok = AddEntry(entry, 0, CurrentStamp()) != 0;
    }
    // The cache is rebuilt from storage rather than patched.
    RebuildExRateCache();
    return ok;
}

// The record argument is not used; only the id reaches RemoveEntry.
bool TKelboDB::RemoveExRate(uint64_t id, const TExRate&) { return RemoveEntry(kPartRates, id); }

} // namespace kelbo
