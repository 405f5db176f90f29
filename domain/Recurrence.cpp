// The recurrence generator: the one reader of a schedule rule's meaning.
#include "domain/KelboDB.h"

#include "platform/rtl/Calendar.h"

#include <algorithm>
#include <limits>

namespace kelbo {

namespace {

// Longest span one walk covers, from the rule's start: about a thousand years.
// A damaged start or limit cannot make a walk run for billions of days.
constexpr int64_t kMaxWalkDays = 366000;

// The zero-based week of the year of a day: (day of the year + weekday of 1
// January) / 7; the week that holds 1 January is week 0.
int WeekIndex(int64_t day, int32_t year)
{
    const int64_t jan1 = rtl::DaysFromCivil(year, 1, 1);
    return static_cast<int>((day - jan1 + rtl::WeekdayFromDays(jan1)) / 7);
}

bool WeeklyMatch(const TScheduleRule& rule, int64_t day)
{
    if (!rule.weekdays[static_cast<size_t>(rtl::WeekdayFromDays(day))])
        return false;
    switch (rule.weekSelector) {
    case wsEveryWeek: return true;
    case wsOddWeeks: return WeekIndex(day, rtl::CivilFromDays(day).year) % 2 == 0;
    case wsEvenWeeks: return WeekIndex(day, rtl::CivilFromDays(day).year) % 2 == 1;
    default: return false;
    }
}

bool MonthlyMatch(const TScheduleRule& rule, int64_t day)
{
    const rtl::CivilDate c = rtl::CivilFromDays(day);
    if (!rule.months[static_cast<size_t>(c.month - 1)])
        return false;
    const int wanted = rule.intervalOrDay;
    const int length = rtl::DaysInMonth(c.year, c.month);
    if (c.day == wanted)
        return true;
    if (wanted <= kRuleLastDay && length < wanted && c.day == length)
        return true;
    return wanted == kRulePenultimateDay && c.day == length - 1;
}

bool AnySet(const uint8_t* flags, size_t count)
{
    return std::any_of(flags, flags + count, [](uint8_t f) { return f != 0; });
}

// Whether the rule can yield any day at all; a rule that cannot is never walked.
bool CanMatch(const TScheduleRule& rule)
{
    switch (rule.kind) {
    case srRegular: return rule.intervalOrDay != 0;
    case srWeekly: return rule.weekSelector <= wsEvenWeeks && AnySet(rule.weekdays.data(), rule.weekdays.size());
    case srMonthly:
        return rule.intervalOrDay >= 1 && rule.intervalOrDay <= kRulePenultimateDay &&
               AnySet(rule.months.data(), rule.months.size());
    default: return false;
    }
}

// Calls visit(day) for each matching day in ascending order from the rule's start
// (as it was on entry) up to the limit and the rule's end, until visit returns
// true. Bounded by kMaxWalkDays.
template <class Visit>
void Walk(const TScheduleRule& rule, ADate limit, Visit&& visit)
{
    if (!CanMatch(rule))
        return;
    const int64_t start = rule.startDay.value;
    int64_t bound = limit.value;
    if (rule.hasEnd && rule.endDay.value < bound)
        bound = rule.endDay.value;
    bound = std::min(bound, start + kMaxWalkDays - 1);
    if (start > bound)
        return;
    if (rule.kind == srRegular) {
        // The phase is measured from the start on entry, whatever the walk moves.
        for (int64_t d = start; d <= bound; d += rule.intervalOrDay)
            if (visit(d))
                return;
        return;
    }
    for (int64_t d = start; d <= bound; ++d) {
        const bool match = rule.kind == srWeekly ? WeeklyMatch(rule, d) : MonthlyMatch(rule, d);
        if (match && visit(d))
            return;
    }
}

} // namespace

void TKelboDB::AddOccurrence(TScheduleRule& rule, ADate day, ADate today, std::vector<ADate>& due,
                             std::vector<ADate>& future)
{
    if (day.value > today.value) {
        future.push_back(day);
        return;
    }
    if (!rule.virtualFlag)
        due.push_back(day);
    const int64_t step = rule.kind == srRegular ? rule.intervalOrDay : 1;
    rule.startDay = ADate::Clamped(static_cast<int64_t>(day.value) + std::max<int64_t>(step, 1));
}

ADate TKelboDB::GenerateOccurrences(TScheduleRule& rule, ADate limit, std::vector<ADate>& due,
                                    std::vector<ADate>& future, bool firstOnly)
{
    if (firstOnly) {
        ADate first;
        return FirstOccurrence(rule, limit, first) ? first : ADate(0);
    }
    const ADate today = ADate::Today();
    // The walk reads a copy: filing moves the rule's own start.
    const TScheduleRule walked = rule;
    Walk(walked, limit, [&](int64_t d) {
        AddOccurrence(rule, ADate(static_cast<int32_t>(d)), today, due, future);
        return false;
    });
    return ADate(0);
}

bool TKelboDB::FirstOccurrence(const TScheduleRule& rule, ADate limit, ADate& day)
{
    bool found = false;
    Walk(rule, limit, [&](int64_t d) {
        day = ADate(static_cast<int32_t>(d));
        found = true;
        return true;
    });
    return found;
}

bool TKelboDB::OccurrenceIdentity(ADate day, uint64_t scheduleId, uint8_t kind, uint64_t& id, uint64_t& stamp)
{
    if (day.value <= 0)
        return false;
    const uint64_t d = static_cast<uint64_t>(day.value);
    id = d * 86400u + scheduleId % 86400u + kind;
    stamp = d * 864000000ull;
    return true;
}

} // namespace kelbo
