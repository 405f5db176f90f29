#pragma once
// The report model: the series of one report of the Reports page, each with one
// (quantity, amount) pair per period and its totals, and the bookkeeping that cuts
// the report's days into periods (day, week, month, quarter, year). The model knows
// nothing of transactions: a series is a 64-bit key whose meaning the caller chooses.
//
//     data.Reset(firstDayOfWeek);
//     data.PeriodMode = 2;                  // months
//     data.LastDay = from;                  // the report's first day
//     data.AddValue(key, day, amount, quantity, running);   // in ascending days
//     data.AdvanceTo(to);
//     data.SortSeries();
//
// Series are found through a key index, so a report of thousands of series stays
// linear in its rows.
#include "model/ADate.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace reports {

// One series.
struct TTrendData {
    TTrendData() = default;
    // A series with the key and as many (0, 0) pairs as the period count.
    TTrendData(uint64_t key, int32_t periodCount);

    uint8_t Running = 0;      // cumulative: each new period starts from the totals so far
    double TotalAmount = 0;   // every amount ever added, also those before the first period
    double TotalQuantity = 0;
    std::u16string Name;
    uint64_t Key = 0;
    uint8_t Visible = 1;
    uint8_t HasColor = 0;     // Color is the series' own colour
    uint32_t Color = 0;       // 0x00BBGGRR
    std::vector<std::pair<double, double>> Values; // per period: (quantity, amount)
};

class TReportData {
public:
    TReportData() = default;

    int32_t PeriodMode = 0;       // 0 day, 1 week, 2 month, 3 quarter, 4 year
    int32_t FirstDayOfWeek = 0;   // 0 Monday .. 6 Sunday
    int32_t CurrentPeriodKey = -1;
    int32_t LastDay = 0;          // the day up to which the periods are open
    int32_t PeriodCount = 0;
    // Newest first until SortSeries runs.
    std::vector<TTrendData> Series;
    std::vector<std::u16string> PeriodLabels;

    // Empties the model; the first day of the week is the database header's byte,
    // read as a signed byte (0 outside 0..6).
    void Reset(int32_t firstDayOfWeek = 0);
    // The key of the period that holds the day (the year is not part of it except in
    // year mode: consecutive periods never share a key).
    int32_t PeriodKey(kelbo::ADate day) const;
    // Adds an amount and a quantity to the series of the key on the day. A value dated
    // before LastDay counts only for a running series (an opening balance).
    void AddValue(uint64_t key, kelbo::ADate day, double amount, double quantity, uint8_t running);
    // Opens the periods up to the day for every series; LastDay becomes the day.
    void AdvanceTo(kelbo::ADate day);
    // Keys below 100 first in key order, then by total amount, largest first (a total
    // that is not a number last); equal ones keep their order.
    void SortSeries();
    // The series of the key, or null.
    TTrendData* FindSeries(uint64_t key);

private:
    void OpenPeriodsTo(kelbo::ADate day);
    void RebuildIndex();

    // key -> creation number while series are only inserted at the front (position
    // = size - 1 - number); key -> position after a sort.
    std::unordered_map<uint64_t, size_t> index_;
    bool byCreation_ = true;
};

} // namespace reports
