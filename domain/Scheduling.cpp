// Expansion of scheduled transactions and events: the due occurrences are entered
// as ordinary entries and the schedules moved past them; the coming ones come back
// as in-memory copies linked to their schedule.
#include "domain/KelboDB.h"
#include "domain/PlanningSupport.h"
#include "model/Schedules.h"

#include <optional>

namespace kelbo {

namespace {

// Advances the stored schedule in place to the walked start; the raised stamp makes
// it the newer copy in a later merge. Neither undone nor journaled.
void AdvanceStoredSchedule(TKelboDB& db, const TBaseEntry& walked, ADate start, size_t dueCount)
{
    // In place under the exclusive lock: workers may be reading the schedules.
    db.ChangeInPlace(walked.Id(), walked.GetPartition(), [&](TBaseEntry& stored) {
        if (stored.ClassCode() != walked.ClassCode())
            return;
        if (walked.ClassCode() == kScheduledTransactionCode)
            static_cast<TScheduledTransaction&>(stored).rule.startDay = start;
        else
            static_cast<TScheduledEvent&>(stored).rule.startDay = start;
        stored.AdvanceStamp(dueCount);
    });
}

template <class Kind>
void Expand(TKelboDB& db, ADate limit, std::vector<typename Kind::Entry>& out, bool postDue)
{
    // Posting (on the main thread only) runs in the middle of queries and merges:
    // nothing is taken in meanwhile. The read-only form runs on worker threads too.
    std::optional<TCoreDB::TTakeInHeld> held;
    if (postDue)
        held.emplace(db);
    using Entry = typename Kind::Entry;
    for (typename Kind::Schedule& s : Kind::Visible(db)) {
        std::vector<ADate> due;
        std::vector<ADate> future;
        TKelboDB::GenerateOccurrences(s.rule, limit, due, future, false);
        // The read-only form enters nothing and changes nothing; nor is anything
        // entered in a database that has used up its ids: the schedule stays where it
        // is, its due occurrences shown as due, none entered nor passed over.
        if (!postDue || db.IdsUsedUp())
            due.clear();

        if (!due.empty()) {
            s.LoadTexts(db);
            db.BeginUndoStep(ukAdd);
            AdvanceStoredSchedule(db, s, s.rule.startDay, due.size());
        }

        Entry templ;
        Kind::ToEntry(s, templ, true);
        if (!Kind::Usable(db, templ)) {
            if (!due.empty())
                db.DropUndoStep();
            continue;
        }

        for (ADate d : due) {
            auto posted = std::make_unique<Entry>(templ);
            posted->date = d;
            posted->occurrence = 0;
            posted->scheduledId = 0;
            uint64_t id = 0;
            uint64_t stamp = 0;
            if (!TKelboDB::OccurrenceIdentity(d, s.Id(), s.rule.kind, id, stamp)) {
                // No day-based identity on or before day 0: an ordinary new entry.
                id = 0;
                stamp = CurrentStamp();
            } else if (db.EntryExists(id, Kind::kEntryPartition)) {
                id = db.NewId();
            }
            std::unique_ptr<TBaseEntry> entry = std::move(posted);
            db.AddEntry(entry, id, stamp);
        }
        if (!due.empty())
            db.DropUndoStep();

        for (ADate d : future) {
            Entry copy = templ;
            if (postDue) {
                copy.SetId(db.NewRowId());
            } else {
                // Workers issue no ids: the day-based identity stands in.
                uint64_t id = 0;
                uint64_t stamp = 0;
                TKelboDB::OccurrenceIdentity(d, s.Id(), s.rule.kind, id, stamp);
                copy.SetId(id);
            }
            copy.date = d;
            copy.occurrence = 1;
            copy.scheduledId = s.Id();
            out.push_back(std::move(copy));
        }
    }
}

} // namespace

void TKelboDB::ExpandScheduledTransactions(ADate limit, std::vector<TTransaction>& out, bool postDue)
{
    Expand<plan::TransactionSchedules>(*this, limit, out, postDue);
}

void TKelboDB::ExpandScheduledEvents(ADate limit, std::vector<TEvent>& out, bool postDue)
{
    Expand<plan::EventSchedules>(*this, limit, out, postDue);
}

void TKelboDB::PostDueScheduledEntries()
{
    std::vector<TTransaction> transactions;
    ExpandScheduledTransactions(ADate::Today(), transactions, true);
    std::vector<TEvent> events;
    ExpandScheduledEvents(ADate::Today(), events, true);
}

} // namespace kelbo
