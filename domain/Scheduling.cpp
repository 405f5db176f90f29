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

// The start of the rule once the walk from `from` has filed every day up to `last`:
// the start a walk with that limit leaves, just past `last`.
TScheduleRule WalkedUpTo(TScheduleRule from, ADate last)
{
    std::vector<ADate> due;
    std::vector<ADate> future;
    TKelboDB::GenerateOccurrences(from, last, due, future, false);
    return from;
}

// The schedule as a notice names it: texts loaded, its start on the first occurrence
// that was left due.
template <class Kind>
TCoreDB::TWriterNotice LeftDueNotice(TKelboDB& db, const typename Kind::Schedule& s, ADate firstLeft)
{
    auto named = std::make_shared<typename Kind::Schedule>(s);
    named->LoadTexts(db);
    named->rule.startDay = firstLeft;
    TCoreDB::TWriterNotice notice;
    notice.kind = TCoreDB::TWriterNotice::TKind::OccurrencesLeftDue;
    notice.entry = std::move(named);
    return notice;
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
    std::vector<TCoreDB::TWriterNotice> leftDue;
    for (typename Kind::Schedule& s : Kind::Visible(db)) {
        const TScheduleRule stored = s.rule;
        std::vector<ADate> due;
        std::vector<ADate> future;
        TKelboDB::GenerateOccurrences(s.rule, limit, due, future, false);
        // The read-only form enters nothing and changes nothing.
        if (!postDue)
            due.clear();
        // An occurrence is entered only while the database has ids left for it and its
        // texts (TCoreDB::IdsUsedUp). Where none is left before the first, no step is
        // opened either (it would drop the user's redo at every refresh).
        const bool entering = !due.empty() && !db.IdsUsedUp();

        if (entering) {
            s.LoadTexts(db);
            db.BeginUndoStep(ukAdd);
        }

        Entry templ;
        Kind::ToEntry(s, templ, true);
        if (!Kind::Usable(db, templ)) {
            // Nothing of it can be entered: its start moves past the due days all the same.
            if (entering) {
                AdvanceStoredSchedule(db, s, s.rule.startDay, due.size());
                db.DropUndoStep();
            }
            continue;
        }

        // The due occurrences in order, each whole (the entry with its texts and tags)
        // or not at all; the first that cannot be entered and every later one stay due.
        size_t posted = 0;
        if (entering) {
            for (ADate d : due) {
                if (db.IdsUsedUp())
                    break;
                auto occurrence = std::make_unique<Entry>(templ);
                occurrence->date = d;
                occurrence->occurrence = 0;
                occurrence->scheduledId = 0;
                uint64_t id = 0;
                uint64_t stamp = 0;
                if (!TKelboDB::OccurrenceIdentity(d, s.Id(), s.rule.kind, id, stamp)) {
                    // No day-based identity on or before day 0: an ordinary new entry.
                    id = 0;
                    stamp = CurrentStamp();
                } else if (db.EntryExists(id, Kind::kEntryPartition)) {
                    id = db.NewId();
                }
                std::unique_ptr<TBaseEntry> entry = std::move(occurrence);
                if (db.AddEntry(entry, id, stamp) == 0)
                    break;
                ++posted;
            }
            // The schedule moves on past what was entered, and no further.
            if (posted == due.size())
                AdvanceStoredSchedule(db, s, s.rule.startDay, posted);
            else if (posted != 0)
                AdvanceStoredSchedule(db, s, WalkedUpTo(stored, due[posted - 1]).startDay, posted);
            db.DropUndoStep();
        }
        // Occurrences left due for want of ids are said, once for each schedule and
        // first day left (a refresh tries them again and says nothing new).
        if (posted < due.size() && db.IdsUsedUp() && db.FirstLeftDue(s.Id(), due[posted]))
            leftDue.push_back(LeftDueNotice<Kind>(db, s, due[posted]));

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
    if (!leftDue.empty())
        db.Notify(leftDue);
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
