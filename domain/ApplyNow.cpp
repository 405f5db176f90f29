// "Apply now": enters the next occurrence of one schedule at once, dated today.
#include "domain/KelboDB.h"
#include "domain/PlanningSupport.h"
#include "model/Events.h"
#include "model/Schedules.h"
#include "storage/RenamedIds.h"

#include <algorithm>
#include <limits>

namespace kelbo {

namespace {

template <class Kind>
uint64_t PostNow(TKelboDB& db, uint64_t scheduleId)
{
    using Schedule = typename Kind::Schedule;
    using Entry = typename Kind::Entry;

    // The occurrence is built from the schedule as stored now: what other writers
    // saved first (the take-in may give this store's schedule a new id), so that one
    // another writer entered or changed is not entered again from the older copy.
    const TRenamedIds renamed(db);
    db.TakeInOtherWriters();
    scheduleId = renamed.Follow(scheduleId);
    const TBaseEntry* stored = db.FindEntry(scheduleId, kPartDirectories);
    if (!stored || stored->ClassCode() != Kind::kScheduleCode)
        return 0;
    // The list never offers what the user may not see or change; nor does this.
    if (plan::HiddenFromUser(db, *stored) || !plan::MayChange(db, *stored))
        return 0;
    Schedule s = *static_cast<const Schedule*>(stored);
    s.LoadTexts(db);

    const ADate today = ADate::Today();
    ADate day;
    if (!TKelboDB::FirstOccurrence(s.rule, plan::LookAheadLimit(today), day))
        return 0; // the rule has ended: nothing to enter

    Entry entry;
    Kind::ToEntry(s, entry, false);
    entry.date = today;
    entry.occurrence = 0;
    entry.scheduledId = 0;
    // An occurrence that cannot be entered is not used up.
    if (!Kind::Usable(db, entry))
        return 0;

    uint64_t id = 0;
    uint64_t occurrenceStamp = 0;
    if (!TKelboDB::OccurrenceIdentity(day, s.Id(), s.rule.kind, id, occurrenceStamp) ||
        db.EntryExists(id, Kind::kEntryPartition))
        id = db.NewId();
    if (id == 0)
        return 0;

    const uint64_t step = db.BeginUndoStep(ukAdd);
    const int64_t advance = s.rule.kind == srRegular ? s.rule.intervalOrDay : 1;
    s.rule.startDay = ADate(static_cast<int32_t>(std::min<int64_t>(
        static_cast<int64_t>(day.value) + advance, std::numeric_limits<int32_t>::max())));
    std::unique_ptr<TBaseEntry> advanced = s.Clone();
    if (db.StoreEntry(advanced, CurrentStamp()) == 0) {
        // The schedule stays where it was, so the occurrence is not entered either:
        // it would be entered a second time later.
        db.DropUndoStep();
        return 0;
    }
    std::unique_ptr<TBaseEntry> added = std::make_unique<Entry>(std::move(entry));
    const uint64_t result = db.AddEntry(added, id, CurrentStamp());
    if (result == 0)
        db.UndoStepOf(step); // takes the advance of the schedule back
    return result;
}

} // namespace

uint64_t TKelboDB::PostScheduledTransaction(uint64_t scheduleId)
{
    return PostNow<plan::TransactionSchedules>(*this, scheduleId);
}

uint64_t TKelboDB::PostScheduledEvent(uint64_t scheduleId) { return PostNow<plan::EventSchedules>(*this, scheduleId); }

} // namespace kelbo
