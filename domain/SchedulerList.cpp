// The Scheduler page's list: each matching scheduled transaction as its next
// occurrence, dated on the first day its rule still produces, with its amount in
// the list's currency.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

#include <algorithm>
#include <limits>

namespace kelbo {

namespace {

// How far ahead the list looks for a rule's next day.
constexpr int32_t kSchedulerHorizonDays = 10000;

bool RuleProduces(const TScheduleRule& rule, ADate day)
{
    switch (rule.kind) {
    case srRegular: {
        const int64_t offset = static_cast<int64_t>(day.value) - rule.startDay.value;
        return rule.intervalOrDay == 0 ? offset == 0 : offset % rule.intervalOrDay == 0;
    }
    case srWeekly: {
        if (!rule.weekdays[day.DayOfWeek()])
            return false;
        const int week = day.WeekOfYear();
        return rule.weekSelector == wsEveryWeek || (rule.weekSelector == wsOddWeeks && week % 2 == 0) ||
               (rule.weekSelector == wsEvenWeeks && week % 2 == 1);
    }
    case srMonthly: {
        const int month = day.Month();
        if (!rule.months[month])
            return false;
        const int dayOfMonth = day.Day();
        const int lastDay = ADate::DaysInMonth(day.Year(), month);
        const int wanted = rule.intervalOrDay;
        return dayOfMonth == wanted || (wanted < kRulePenultimateDay && wanted > lastDay && dayOfMonth == lastDay) ||
               (wanted == kRulePenultimateDay && dayOfMonth == lastDay - 1);
    }
    default:
        return false;
    }
}

// The first day from the rule's start up to the limit (or its end day) that the
// rule produces; 0 when there is none.
ADate FirstRuleDay(const TScheduleRule& rule, ADate limit)
{
    if (rule.kind != srRegular && rule.kind != srWeekly && rule.kind != srMonthly)
        return 0;
    ADate last = limit;
    if (rule.hasEnd && rule.endDay < last)
        last = rule.endDay;
    for (int64_t d = rule.startDay.value; d <= last.value; ++d)
        if (RuleProduces(rule, ADate(static_cast<int32_t>(d))))
            return ADate(static_cast<int32_t>(d));
    return 0;
}

} // namespace

void TKelboDB::QueryScheduledTransactions(TTransactions& out, const uint64_t& displayCurrency,
                                          std::set<uint64_t> accounts, TFiltersList categories,
                                          TFiltersList familyMembers, TFiltersList payees, TFiltersList projects,
                                          TFiltersList tags, uint8_t favoriteEnable, uint8_t favorite,
                                          uint8_t statusEnable, int32_t status, uint8_t stateEnable, uint8_t active)
{
    CompleteAccountSet(accounts);
    const ADate today = ADate::Today();
    {
        std::vector<TTransaction> scratch;
        ExpandScheduledTransactions(today, scratch, true);
    }

    TReadGuard guard(DatabaseLock());
    std::vector<TScheduledTransaction> schedules;
    GetScheduledTransactions(schedules, false);
    THiddenRows hidden(*this);
    TSetAmounts amounts(*this, accounts, displayCurrency);
    const TDirectoryFilters filters{categories, familyMembers, payees, projects, tags};
    const ADate limit = static_cast<int32_t>(std::min<int64_t>(int64_t(today.value) + kSchedulerHorizonDays, std::numeric_limits<int32_t>::max()));

    for (TScheduledTransaction& s : schedules) {
        // The favourite mark is the custom check byte.
        if (favoriteEnable && s.customCheck != favorite)
            continue;
        if (statusEnable && static_cast<int8_t>(s.status) != status)
            continue;
        if (!amounts.InSet(s.sourceAccountId) && !amounts.InSet(s.targetAccountId))
            continue;
        if (!filters.Admit(*this, s.tags))
            continue;
        if (hidden.RowHidden(s))
            continue;
        s.LoadTexts(*this);
        if (!filters.AdmitTags(*this, s.tags))
            continue;
        const ADate first = FirstRuleDay(s.rule, limit);
        if (stateEnable && (active ? first.value == 0 : first.value > 0))
            continue;

        TTransaction row;
        TScheduledTransaction::ToTransaction(s, row, false);
        row.date = first;
        row.SetId(NewId());
        row.occurrence = 1;
        row.runningBalance = 0.0;
        row.displayAmount = amounts.Amount(row);
        out.push_back(std::move(row));
    }
}

} // namespace kelbo
