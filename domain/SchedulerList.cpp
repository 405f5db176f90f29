// The Scheduler page's list: each matching scheduled transaction as its next
// occurrence, dated on the first day its rule still produces, with its amount in
// the list's currency.
#include "domain/KelboDB.h"
#include "domain/PlanningSupport.h"
#include "domain/QueryHelpers.h"

#include <vector>

namespace kelbo {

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
    const ADate limit = plan::LookAheadLimit(today);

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
        // The first day the rule still produces, 0 when none.
        std::vector<ADate> unused;
        TScheduleRule rule = s.rule;
        const ADate first = GenerateOccurrences(rule, limit, unused, unused, true);
        if (stateEnable && (active ? first.value == 0 : first.value > 0))
            continue;

        TTransaction row;
        TScheduledTransaction::ToTransaction(s, row, false);
        row.date = first;
        row.SetId(NewRowId());
        row.occurrence = 1;
        row.runningBalance = 0.0;
        row.displayAmount = amounts.Amount(row);
        out.push_back(std::move(row));
    }
}

} // namespace kelbo
