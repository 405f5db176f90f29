/*
 * Holds a report's series, each a row of (quantity, amount) pairs with one pair per period, and
 * cuts days into periods as values arrive. AddValue calls OpenPeriodsTo, which appends a pair to
 * every series whenever the period key changes, and then adds the value to the newest pair. index_
 * maps keys into Series, first by creation number and later by position. Values must come in
 * ascending days for the pairs to line up.
 */
#include "reports/ReportModel.h"

#include <algorithm>
#include <cmath>

namespace reports {

TTrendData::TTrendData(uint64_t key, int32_t periodCount)
    : Key(key), Values(static_cast<size_t>(std::max(0, periodCount)), {0.0, 0.0})
{
}

void TReportData::Reset(int32_t firstDayOfWeek)
{
    const int8_t asByte = static_cast<int8_t>(firstDayOfWeek);
    // The value is read as a signed byte, so 3 stays 3, while 200 becomes -56 and falls back to 0.
    FirstDayOfWeek = asByte >= 0 && asByte <= 6 ? asByte : 0;
    PeriodMode = 0;
    CurrentPeriodKey = -1;
    LastDay = 0;
    PeriodCount = 0;
    Series.clear();
    PeriodLabels.clear();
    index_.clear();
    byCreation_ = true;
}

int32_t TReportData::PeriodKey(kelbo::ADate day) const
{
    switch (PeriodMode) {
    case 0: return day.value;
    case 1: {
        const kelbo::ADate january1 = kelbo::ADate::FromYmd(static_cast<uint16_t>(day.Year()), 0, 1);
        // shift is the number of days from the week's first day to January 1, kept in 0..6. With
        // shift 2, day indices 0..4 get key 0 and index 5 gets key 1.
        const int shift = ((january1.DayOfWeek() - FirstDayOfWeek) % 7 + 7) % 7;
        return (day.DayOfYearIndex() + shift) / 7;
    }
    case 2: return day.Month();
    case 3: return day.Month() / 3;
    case 4: return day.Year();
    default: return 0;
    }
}

void TReportData::OpenPeriodsTo(kelbo::ADate day)
{
    // The walk starts at LastDay, which was already placed and so repeats the current key. A pair
    // is appended only where the key changes.
    for (int32_t d = LastDay; d <= day.value; ++d) {
        const int32_t key = PeriodKey(kelbo::ADate(d));
        if (PeriodCount > 0 && key == CurrentPeriodKey)
            continue;
        ++PeriodCount;
        CurrentPeriodKey = key;
        for (TTrendData& s : Series)
            s.Values.emplace_back(s.Running ? std::make_pair(s.TotalQuantity, s.TotalAmount)
                                            : std::make_pair(0.0, 0.0));
    }
}

void TReportData::AddValue(uint64_t key, kelbo::ADate day, double amount, double quantity, uint8_t running)
{
    // A value dated before LastDay opens no period. Only a running series keeps it, in its totals
    // and in its last pair, if it has one.
    if (day.value >= LastDay) {
        OpenPeriodsTo(day);
        LastDay = day.value;
    } else if (running == 0) {
        return;
    }
    TTrendData* series = FindSeries(key);
    if (!series) {
        TTrendData added(key, PeriodCount);
        added.Running = running ? 1 : 0;
        Series.insert(Series.begin(), std::move(added));
        if (byCreation_) {
            // The new series gets creation number size - 1, the highest so far, and FindSeries
            // turns that number back into position 0.
            index_[key] = Series.size() - 1;
        } else {
            RebuildIndex();
        }
        series = &Series.front();
    }
    series->TotalAmount += amount;
    series->TotalQuantity += quantity;
    if (!series->Values.empty()) {
        auto& last = series->Values.back();
        if (series->Running) {
            // A running series' current pair always equals its totals, so earlier values carry
            // into later periods.
            last = {series->TotalQuantity, series->TotalAmount};
        } else {
            last.first += quantity;
            last.second += amount;
        }
    }
}

void TReportData::AdvanceTo(kelbo::ADate day)
{
    OpenPeriodsTo(day);
    LastDay = day.value;
}

TTrendData* TReportData::FindSeries(uint64_t key)
{
    const auto it = index_.find(key);
    if (it != index_.end()) {
        // A hit is checked against its key, because Series is public and may have been reordered
        // since the index was built.
        const size_t pos = byCreation_ ? Series.size() - 1 - it->second : it->second;
        if (pos < Series.size() && Series[pos].Key == key)
            return &Series[pos];
    }
    // The list was changed from outside: find the key by walking, then trust the
    // positions again.
    for (size_t i = 0; i < Series.size(); ++i)
        if (Series[i].Key == key) {
            RebuildIndex();
            return &Series[i];
        }
    // A miss with an index that no longer matches the list size is resynchronised, so that later
    // lookups can hit again.
    if (index_.size() != Series.size())
        RebuildIndex();
    return nullptr;
}

void TReportData::RebuildIndex()
{
    index_.clear();
    byCreation_ = false;
    for (size_t i = 0; i < Series.size(); ++i)
        index_[Series[i].Key] = i;
}

void TReportData::SortSeries()
{
    std::stable_sort(Series.begin(), Series.end(), [](const TTrendData& a, const TTrendData& b) {
        // Any key below 100 compares by key alone, so those keys come before every larger key and
        // stay in key order.
        if (a.Key < 100 || b.Key < 100)
            return a.Key < b.Key;
        const bool aNumber = !std::isnan(a.TotalAmount);
        const bool bNumber = !std::isnan(b.TotalAmount);
        if (aNumber != bNumber)
            return aNumber;
        return aNumber && a.TotalAmount > b.TotalAmount;
    });
    // Sorting invalidates the creation numbers, so the index switches to positions.
    RebuildIndex();
}

} // namespace reports
