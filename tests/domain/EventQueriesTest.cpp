// The events of a period and the next occurrence of every scheduled event.
#include "tests/domain/PlanningFixture.h"

#include <algorithm>
#include <set>

using namespace planning_test;

namespace {

// Gathers the filter arguments of both queries with zero and empty defaults, so a case sets only
// what it checks. Query passes every field; Occurrences passes the lists, priority and status but
// not overdue or withoutTexts.
struct Filter {
    TFiltersList categories, familyMembers, payees, projects, tags;
    uint8_t priorityFilter = 0;
    int32_t priority = 0;
    uint8_t statusFilter = 0;
    int32_t status = 0;
    uint8_t overdue = 0;
    uint8_t withoutTexts = 0;
};

class EventQueries : public PlanningTest {
protected:
    // EXPECT_TRUE records a failed call without stopping the case, which then compares whatever
    // rows were filled.
    TEvents Query(ADate from, ADate to, const Filter& f = {})
    {
        TEvents out;
        EXPECT_TRUE(db.QueryEvents(out, from, to, f.categories, f.familyMembers, f.payees, f.projects, f.tags,
                                   f.priorityFilter, f.priority, f.statusFilter, f.status, f.overdue,
                                   f.withoutTexts));
        return out;
    }

    // With both flags zero every schedule gives a row; the cases below expect activityFilter 1 to
    // switch the activity check on and activeWanted to pick running schedules (1) or those with no
    // further day (0).
    TEvents Occurrences(uint8_t activityFilter = 0, uint8_t activeWanted = 0, const Filter& f = {})
    {
        TEvents out;
        EXPECT_TRUE(db.QueryEventOccurrences(out, f.categories, f.familyMembers, f.payees, f.projects, f.tags,
                                             f.priorityFilter, f.priority, f.statusFilter, f.status, activityFilter,
                                             activeWanted));
        return out;
    }

    // Keeps the query's order, so comparing with an expected vector checks the row order too.
    static std::vector<uint64_t> Ids(const TEvents& events)
    {
        std::vector<uint64_t> ids;
        for (const TEvent& e : events)
            ids.push_back(e.Id());
        return ids;
    }
};

TEST_F(EventQueries, FiltersAndPeriod)
{
    const uint64_t parent = AddCategory(dkEventCategories);
    const uint64_t child = AddCategory(parent);
    const uint64_t tagParent = AddCategory(dkTags);
    const uint64_t tagChild = AddCategory(tagParent);

    // The second MakeEvent argument is 1 for a task; this row is a plain event, which the priority
    // and status cases let through.
    TEvent event = MakeEvent(Day(2024, 3, 12), 0, esInProgress, epVeryHigh);
    event.name = u"Concert";
    const uint64_t e1 = AddEvent(event);
    TEvent task = MakeEvent(Day(2024, 3, 13), 1, esInProgress, epMedium);
    task.tags.categoryId = child;
    const uint64_t e2 = AddEvent(task);
    TEvent done = MakeEvent(Day(2024, 3, 14), 1, esCompleted, epVeryHigh);
    done.tags.tagIds = {tagChild};
    const uint64_t e3 = AddEvent(done);
    // Before the period and still in progress, this is the one row the overdue case adds; the
    // completed task and the event of 6 March stay out, and the task of 20 March lies after the
    // period.
    const uint64_t overdue = AddEvent(MakeEvent(Day(2024, 3, 5), 1, esInProgress));
    AddEvent(MakeEvent(Day(2024, 3, 6), 1, esCompleted));
    AddEvent(MakeEvent(Day(2024, 3, 6), 0, esInProgress));
    AddEvent(MakeEvent(Day(2024, 3, 20), 1, esInProgress));

    const ADate from = Day(2024, 3, 11), to = Day(2024, 3, 17);
    // Each case lists ids in the order the query must return them. e2 matches only through its
    // child category and e3 only through its child tag; the family-member filter uses an id no
    // event carries, so nothing passes.
    struct Case {
        const char* name;
        Filter filter;
        std::vector<uint64_t> expected;
    } cases[] = {
        {"period", {}, {e1, e2, e3}},
        {"overdue tasks in progress", [] { Filter f; f.overdue = 1; return f; }(), {e1, e2, e3, overdue}},
        {"priority: events pass", [] { Filter f; f.priorityFilter = 1; f.priority = epVeryHigh; return f; }(),
         {e1, e3}},
        {"status: events pass", [] { Filter f; f.statusFilter = 1; f.status = esCompleted; return f; }(), {e1, e3}},
        {"category subtree", [&] { Filter f; f.categories = {parent}; return f; }(), {e2}},
        {"tag subtree", [&] { Filter f; f.tags = {tagParent}; return f; }(), {e3}},
        {"tag subtree without texts", [&] { Filter f; f.tags = {tagParent}; f.withoutTexts = 1; return f; }(), {e3}},
        {"family member set without a match", [&] { Filter f; f.familyMembers = {parent}; return f; }(), {}},
    };
    // Each case runs again with the bounds swapped, so QueryEvents must accept from later than to
    // and give the same rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ids(Query(from, to, c.filter)), c.expected);
        EXPECT_EQ(Ids(Query(to, from, c.filter)), c.expected) << "reversed period";
    }

    TEvents withTexts = Query(from, to);
    EXPECT_EQ(withTexts[0].name, u"Concert");
    // withoutTexts empties the name but, as the tag case shows, leaves the filtering unchanged.
    Filter bare;
    bare.withoutTexts = 1;
    EXPECT_EQ(Query(from, to, bare)[0].name, u"");
}

TEST_F(EventQueries, HiddenCategoryLeavesEventsOutOfBothQueries)
{
    // The two halves below show the category visible to user 2 and hidden from user 1, together
    // with the child category the event uses.
    const uint64_t hidden = AddCategory(dkEventCategories, {2, 1, 0});
    const uint64_t below = AddCategory(hidden);
    TEvent e = MakeEvent(kToday);
    e.tags.categoryId = below;
    AddEvent(e);
    AddScheduledEvent(Regular(Day(2024, 3, 20), 7), e);

    db.SetCurrentUser(1);
    EXPECT_TRUE(Query(Day(2024, 3, 1), Day(2024, 3, 31)).empty());
    EXPECT_TRUE(Occurrences().empty());
    db.SetCurrentUser(2);
    // The stored event plus the 20th and 27th of the weekly rule from 20 March.
    EXPECT_EQ(Query(Day(2024, 3, 1), Day(2024, 3, 31)).size(), 3u);
    EXPECT_EQ(Occurrences().size(), 1u);
}

TEST_F(EventQueries, WeeklyScheduleStartedTwoWeeksAgoInTheCurrentMonth)
{
    const uint64_t sid = AddScheduledEvent(Weekly(Day(2024, 3, 1), "0000100"), MakeEvent(Day(2024, 3, 1)));
    // The second round shows that the query does not enter the past days again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const TEvents out = Query(Day(2024, 3, 1), Day(2024, 3, 31));
        ASSERT_EQ(out.size(), 5u);
        const ADate days[] = {Day(2024, 3, 1), Day(2024, 3, 8), Day(2024, 3, 15), Day(2024, 3, 22), Day(2024, 3, 29)};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(out[i].date, days[i]);
            // The first three days come back as entered events, with no occurrence mark and
            // scheduledId 0; the last two are occurrence rows that still name the schedule.
            EXPECT_EQ(out[i].occurrence, i >= 3 ? 1 : 0);
            EXPECT_EQ(out[i].scheduledId, i >= 3 ? sid : 0u);
        }
        EXPECT_EQ(Events().size(), 3u) << "the past days are stored once";
    }
}

TEST_F(EventQueries, NextOccurrenceOfEachSchedule)
{
    TEvent e = MakeEvent(Day(2024, 3, 1));
    e.name = u"Weekly review";
    const uint64_t active = AddScheduledEvent(Weekly(Day(2024, 3, 1), "0000100"), e);
    // Weekly from 1 March until the 10th, so its days are the 1st and 8th and none is left to
    // offer.
    const uint64_t ended = AddScheduledEvent(Ending(Regular(Day(2024, 3, 1), 7), Day(2024, 3, 10)), MakeEvent(kToday));
    const uint64_t virt = AddScheduledEvent(Virtual(Regular(Day(2024, 2, 15), 7)), MakeEvent(kToday));

    const TEvents all = Occurrences();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].scheduledId, active);
    EXPECT_EQ(all[0].date, Day(2024, 3, 22)) << "15 March was entered by the query";
    EXPECT_EQ(all[0].name, u"Weekly review");
    EXPECT_EQ(all[0].nameId, 0u);
    EXPECT_EQ(all[0].occurrence, 1);
    // The next occurrence is built for the list and not stored.
    EXPECT_FALSE(db.EntryExists(all[0].Id(), kPartEvents));
    EXPECT_EQ(all[1].scheduledId, ended);
    EXPECT_EQ(all[1].date, 0) << "no further day";
    EXPECT_EQ(all[2].scheduledId, virt);
    EXPECT_EQ(all[2].date, Day(2024, 2, 15)) << "a virtual rule never moves";
    EXPECT_EQ(all[2].virtualFlag, 1);

    // The virtual schedule counts as running, so the active list holds it beside the weekly one;
    // the stopped list holds only the schedule with no further day.
    TEvents activeOnly = Occurrences(1, 1);
    ASSERT_EQ(activeOnly.size(), 2u);
    EXPECT_EQ(activeOnly[0].scheduledId, active);
    TEvents stopped = Occurrences(1, 0);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].scheduledId, ended);

    // The virtual schedule shows only its coming days and enters nothing.
    const TEvents month = Query(Day(2024, 3, 1), Day(2024, 3, 31));
    std::vector<ADate> virtualDays;
    for (const TEvent& ev : month)
        if (ev.scheduledId == virt) {
            virtualDays.push_back(ev.date);
            EXPECT_EQ(ev.virtualFlag, 1);
        }
    // Of the virtual rule's March days, the 7th and 14th have passed and are left out; only the
    // 21st and 28th are listed.
    EXPECT_EQ(virtualDays, (std::vector<ADate>{Day(2024, 3, 21), Day(2024, 3, 28)}));
    for (const TEvent& stored : Events())
        EXPECT_NE(stored.date, Day(2024, 3, 14)) << "nothing of the virtual schedule is entered";
}

// The rows the queries make for coming occurrences take ids of their own every time,
// which the store keeps nowhere: however often the lists ask, the book of the ids it
// issued (which every save walks and every merge reads) holds what it held after the
// first query.
TEST_F(EventQueries, RepeatedQueriesLeaveTheIssuedIdBookAsItWas)
{
    TEvent e = MakeEvent(Day(2024, 3, 1));
    e.name = u"Weekly review";
    AddScheduledEvent(Weekly(Day(2024, 3, 1), "0000100"), e);
    // The first query enters the due occurrences, under ids the book keeps.
    ASSERT_EQ(Occurrences().size(), 1u);
    const size_t book = db.IssuedIdBook().Size();
    std::set<uint64_t> rowIds;
    size_t rows = 0;
    // Each round returns the next occurrence (22 March) and the month's coming days (22 and 29
    // March), three occurrence rows a round; the entered days carry occurrence 0 and are skipped.
    for (int i = 0; i < 200; ++i) {
        const TEvents next = Occurrences();
        const TEvents month = Query(Day(2024, 3, 1), Day(2024, 3, 31));
        for (const TEvents* list : {&next, &month})
            for (const TEvent& ev : *list)
                if (ev.occurrence) {
                    ++rows;
                    rowIds.insert(ev.Id());
                    EXPECT_FALSE(db.EntryExists(ev.Id(), kPartEvents));
                }
    }
    EXPECT_EQ(rows, 200u * 3) << "the next occurrence and two coming days of the month";
    EXPECT_EQ(rowIds.size(), rows) << "every row an id of its own";
    EXPECT_EQ(rowIds.count(0), 0u);
    EXPECT_EQ(db.IssuedIdBook().Size(), book);
}

TEST_F(EventQueries, OccurrenceFiltersOnTasks)
{
    AddScheduledEvent(Regular(Day(2024, 3, 20), 7), MakeEvent(kToday, 1, esInProgress, epLow));
    // A low-priority task and a low-priority event, each weekly from 20 March.
    AddScheduledEvent(Regular(Day(2024, 3, 20), 7), MakeEvent(kToday, 0, esInProgress, epLow));
    Filter f;
    f.priorityFilter = 1;
    f.priority = epHigh;
    // Asking for high priority drops the low task while the event remains.
    const TEvents out = Occurrences(0, 0, f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].task, 0) << "only tasks are filtered by priority";
}

} // namespace
