#pragma once
// The recurrence rule of scheduled transactions and events: a 40-byte record (36
// bytes in the older layout, without the virtual flag). Only the occurrence
// generator reads its meaning.
#include "model/ADate.h"
#include "model/Entry.h"

#include <array>
#include <cstdint>

namespace kelbo {

enum ScheduleRuleKind : uint8_t {
    srNotSet = 0,
    srRegular = 2, // every N days
    srWeekly = 3,  // on flagged weekdays, every week or odd or even weeks
    srMonthly = 4, // on a day of flagged months
};

enum WeekSelector : uint8_t {
    wsEveryWeek = 0,
    wsOddWeeks = 1,  // weeks whose zero-based week of the year is even
    wsEvenWeeks = 2, // weeks whose zero-based week of the year is odd
};

// Day of the month of a monthly rule that stands for the last and the penultimate day.
constexpr uint16_t kRuleLastDay = 32;
constexpr uint16_t kRulePenultimateDay = 33;

struct TScheduleRule {
    static constexpr size_t kSize = 40;
    static constexpr size_t kLegacySize = 36;

    TScheduleRule();

    void Write(BodyWriter& w) const;
    // The legacy layout sets the virtual flag to 0.
    void Read(BodyReader& r, bool legacy);

    uint8_t kind = srNotSet;
    ADate startDay;
    ADate endDay;
    uint8_t hasEnd = 0;
    uint16_t intervalOrDay = 0; // regular: N days; monthly: day of month, 32 last, 33 penultimate
    std::array<uint8_t, 7> weekdays;  // Monday first
    uint8_t weekSelector = wsEveryWeek;
    std::array<uint8_t, 12> months;   // January first
    uint8_t virtualFlag = 0;          // occurrences are shown, never entered

    bool operator==(const TScheduleRule&) const = default;
};

} // namespace kelbo
