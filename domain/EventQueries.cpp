// The event queries of the event lists, the calendar and the Scheduler page.
#include "domain/KelboDB.h"
#include "domain/PlanningSupport.h"
#include "model/Events.h"

#include <utility>

namespace kelbo {

namespace {

// Holds references to the caller's lists, so it must not outlive them; both queries build it
// inside the call whose parameters it refers to.
struct EventFilter {
    const TFiltersList& categories;
    const TFiltersList& familyMembers;
    const TFiltersList& payees;
    const TFiltersList& projects;
    uint8_t priorityFilter;
    int32_t priority;
    uint8_t statusFilter;
    int32_t status;

    // Priority, status (tasks only), the four classification sets and access.
    bool Passes(const TKelboDB& db, const TEvent& e) const
    {
        // Priority and status are compared only for tasks, and only when their flag byte is
        // nonzero; an entry that is not a task passes both checks whatever its fields hold.
        if (e.task && priorityFilter && e.priority != priority)
            return false;
        if (e.task && statusFilter && e.status != status)
            return false;
        if (!plan::InClassification(db, categories, familyMembers, payees, projects, e.tags))
            return false;
        return !plan::AnyCategoryHidden(db, e.tags);
    }
};

} // namespace

// Replaces out with the visible stored events plus the scheduled occurrences expanded up to to,
// then erases every entry that fails the range, the filters or the tags; it always returns true.
bool TKelboDB::QueryEvents(TEvents& out, ADate from, ADate to, TFiltersList categories, TFiltersList familyMembers,
                           TFiltersList payees, TFiltersList projects, TFiltersList tags, uint8_t priorityFilter,
                           int32_t priority, uint8_t statusFilter, int32_t status, uint8_t includeOverdueTasks,
                           uint8_t withoutTexts)
{
    const ADate today = ADate::Today();
    // A reversed range is swapped, so from 20 and to 10 query the days 10 to 20.
    if (from.value > to.value)
        std::swap(from, to);

    TEvents occurrences;
    ExpandScheduledEvents(to, occurrences, true);
    out = plan::VisibleEvents(*this);
    for (TEvent& o : occurrences)
        out.push_back(std::move(o));

    const EventFilter filter{categories, familyMembers, payees, projects, priorityFilter, priority, statusFilter, status};
    std::erase_if(out, [&](TEvent& e) {
        // Outside the range only an overdue task survives: in progress, dated before from and not
        // after today. With from 50 and today 100, a task dated 40 stays; an entry dated after to
        // never does.
        if (e.date.value < from.value || e.date.value > to.value) {
            const bool overdue = includeOverdueTasks && e.task && e.status == esInProgress &&
                                 e.date.value <= today.value && e.date.value < from.value;
            if (!overdue)
                return true;
        }
        if (!filter.Passes(*this, e))
            return true;
        // Texts are loaded after the filter, so rejected entries never load them.
        if (!withoutTexts)
            e.LoadTexts(*this);
        if (tags.empty())
            return false;
        // Tag ids are loaded here only when texts were skipped, just before the tag test reads
        // them.
        if (withoutTexts)
            e.LoadOccurrenceTags(*this);
        return !plan::AnyTagInSet(*this, tags, e.tags.tagIds);
    });
    return true;
}

// Appends, without clearing out, one row per visible scheduled event that passes the filters,
// dated by its first occurrence within the look-ahead limit, or 0 when there is none.
bool TKelboDB::QueryEventOccurrences(TEvents& out, TFiltersList categories, TFiltersList familyMembers,
                                     TFiltersList payees, TFiltersList projects, TFiltersList tags,
                                     uint8_t priorityFilter, int32_t priority, uint8_t statusFilter, int32_t status,
                                     uint8_t activityFilter, uint8_t activeWanted)
{
    const ADate today = ADate::Today();
    TEvents scratch;
    // The scratch list is not read afterwards.
    ExpandScheduledEvents(today, scratch, true);

    const EventFilter filter{categories, familyMembers, payees, projects, priorityFilter, priority, statusFilter, status};
    for (TScheduledEvent& s : plan::VisibleScheduledEvents(*this)) {
        if (!filter.Passes(*this, s))
            continue;
        s.LoadTexts(*this);
        if (!tags.empty() && !plan::AnyTagInSet(*this, tags, s.tags.tagIds))
            continue;
        ADate next;
        const bool found = FirstOccurrence(s.rule, plan::LookAheadLimit(today), next);
        // With the activity filter on, activeWanted 1 keeps schedules that found a date and 0
        // keeps those that found none.
        if (activityFilter && found != (activeWanted != 0))
            continue;

        TEvent e;
        TScheduledEvent::ToEvent(s, e, false);
        e.date = found ? next : ADate(0);
        // Each row gets a new id from NewRowId on every call, and occurrence 1.
        e.SetId(NewRowId());
        e.occurrence = 1;
        out.push_back(std::move(e));
    }
    return true;
}

} // namespace kelbo
