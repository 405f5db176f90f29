// Bulk changes of the actions panel and drops on group rows in the events list: what
// each code changes, the access and classification checks, scheduled events changed
// once for several occurrences, and one undo step for each command.
#include "tests/events/EventsFixture.h"

using namespace events_test;
using listpanels::TBulkActionValues;

namespace {

// The bulk tests use the events fixture unchanged; each of them binds the list and fills the tree
// itself before selecting rows and running a command.
class Bulk : public EventsTest {};

// Each case runs on a fresh event named Walk, a task with category doctor and tag A. Every field's
// new value is therefore checked against a known old one, and no case sees another case's change.
TEST_F(Bulk, EachCodeChangesItsField)
{
    struct Case {
        const char* what;
        int32_t code;
        std::function<void(TBulkActionValues&)> choose;
        std::function<void(const kelbo::TEvent&)> check;
    };
    using namespace listpanels;
    // The expected outcome is not always the chosen value. Tags given to baTags are added to the
    // event's own, so A plus B keeps both, and an empty list clears them. baComment writes
    // renameText to the comment and leaves the name. Each access choice sets only its own flag. A
    // status of 9 ends up as completed. baFavourite leaves the event as it was.
    const Case cases[] = {
        {"category", baCategory, [&](auto& v) { v.categoryId = birthdays; },
         [&](const auto& e) { EXPECT_EQ(e.tags.categoryId, birthdays); }},
        {"category cleared", baCategory, [](auto& v) { v.categoryId = 0; },
         [](const auto& e) { EXPECT_EQ(e.tags.categoryId, 0u); }},
        {"family member", baFamilyMember, [&](auto& v) { v.familyMemberId = bob; },
         [&](const auto& e) { EXPECT_EQ(e.tags.familyMemberId, bob); }},
        {"payee", baPayee, [&](auto& v) { v.payeeId = market; },
         [&](const auto& e) { EXPECT_EQ(e.tags.payeeId, market); }},
        {"project", baProject, [&](auto& v) { v.projectId = trip; },
         [&](const auto& e) { EXPECT_EQ(e.tags.projectId, trip); }},
        {"tags added", baTags, [&](auto& v) { v.tagIds = {tagB}; },
         [&](const auto& e) { EXPECT_EQ(e.tags.tagIds, (std::vector<uint64_t>{tagA, tagB})); }},
        {"tags cleared", baTags, [](auto& v) { v.tagIds.clear(); },
         [](const auto& e) { EXPECT_TRUE(e.tags.tagIds.empty()); }},
        {"name", baDescription, [](auto& v) { v.renameText = u"Renamed"; },
         [](const auto& e) { EXPECT_EQ(e.name, u"Renamed"); }},
        {"comment", baComment, [](auto& v) { v.renameText = u"Noted"; },
         [](const auto& e) {
             EXPECT_EQ(e.comment, u"Noted");
             EXPECT_EQ(e.name, u"Walk");
         }},
        {"read only", baReadOnly, [](auto& v) { v.readOnlyChoice = 1; },
         [](const auto& e) {
             EXPECT_TRUE(e.ReadOnly());
             EXPECT_FALSE(e.Hidden());
         }},
        {"hidden", baHidden, [](auto& v) { v.hiddenChoice = 1; },
         [](const auto& e) {
             EXPECT_TRUE(e.Hidden());
             EXPECT_FALSE(e.ReadOnly());
         }},
        {"priority", baPriority, [](auto& v) { v.priority = kelbo::epVeryHigh; },
         [](const auto& e) { EXPECT_EQ(e.priority, kelbo::epVeryHigh); }},
        {"status failed", baEventStatus, [](auto& v) { v.eventStatus = kelbo::esFailed; },
         [](const auto& e) { EXPECT_EQ(e.status, kelbo::esFailed); }},
        {"status other", baEventStatus, [](auto& v) { v.eventStatus = 9; },
         [](const auto& e) { EXPECT_EQ(e.status, kelbo::esCompleted); }},
        {"favourite: not for events", baFavourite, [](auto&) {},
         [](const auto& e) { EXPECT_EQ(e.name, u"Walk"); }},
    };
    Bind();
    list->SetContent(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new event for each case; Fill must come after it so that EntryNode can find the
        // event's row.
        const uint64_t id = AddEvent({.name = u"Walk", .date = March(4), .task = 1, .category = doctor,
                                      .tags = {tagA}});
        Fill();
        Select({EntryNode(id)});
        TBulkActionValues values;
        // The values start with the event's own tag A; only the two tag cases replace it before
        // the command.
        values.tagIds = {tagA};
        c.choose(values);
        // Taken right before the command, so Refreshes() below counts what ApplyToSelected caused:
        // one refresh per command, even for baFavourite, which changes nothing.
        host->Take();
        list->ApplyToSelected(c.code, values);
        c.check(Stored(id));
        EXPECT_EQ(Refreshes(), 1);
    }
}

// The owner change is refused while Ann is logged in and is carried out after Login(0). In the
// second half the event is first made read-only and hidden directly in the database, and the
// checks show that the new owner keeps both flags.
TEST_F(Bulk, OwnerOnlyForTheAdministrator)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t id = AddEvent({.name = u"Walk", .date = March(4)});
    Bind();
    TBulkActionValues values;
    values.ownerId = ann;
    // Ann herself is the target owner, and still nothing changes while she is the one logged in.
    ASSERT_TRUE(db().Login(ann));
    Fill();
    Select({EntryNode(id)});
    list->ApplyToSelected(listpanels::baOwner, values);
    EXPECT_EQ(Stored(id).Owner(), 0u);

    ASSERT_TRUE(db().Login(0));
    Fill();
    Select({EntryNode(id)});
    kelbo::TEvent flagged = Stored(id);
    // SetAccess(1, 1, 0) leaves the event read-only and hidden, as the checks after the owner
    // change confirm; it is stored with UpdateEvent, not through the list.
    flagged.SetAccess(1, 1, 0);
    db().UpdateEvent(flagged);
    list->ApplyToSelected(listpanels::baOwner, values);
    EXPECT_EQ(Stored(id).Owner(), ann);
    EXPECT_TRUE(Stored(id).ReadOnly());
    EXPECT_TRUE(Stored(id).Hidden());
}

// Ben locks the shop payee and the birthdays category against others, and Ann, who is logged in,
// runs the commands, so both locks apply to her.
TEST_F(Bulk, ReadOnlyClassificationsBeforeAndAfter)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t ben = AddUser(u"Ben");
    LockForOthers(shop, ben);
    LockForOthers(birthdays, ben);
    const uint64_t locked = AddEvent({.name = u"At the shop", .date = March(4), .payee = shop});
    const uint64_t free1 = AddEvent({.name = u"Walk", .date = March(5)});
    const uint64_t free2 = AddEvent({.name = u"Run", .date = March(6)});
    Bind();
    ASSERT_TRUE(db().Login(ann));
    Fill();

    // The entry with a read-only payee stays; the others change.
    Select({EntryNode(locked), EntryNode(free1), EntryNode(free2)});
    TBulkActionValues values;
    values.categoryId = appointments;
    list->ApplyToSelected(listpanels::baCategory, values);
    // The locked event keeps category 0, the value it had from AddEvent, while the two free events
    // take appointments.
    EXPECT_EQ(Stored(locked).tags.categoryId, 0u);
    EXPECT_EQ(Stored(free1).tags.categoryId, appointments);
    EXPECT_EQ(Stored(free2).tags.categoryId, appointments);

    // Into a read-only category: none of them.
    Fill();
    Select({EntryNode(free1), EntryNode(free2)});
    values.categoryId = birthdays;
    // The history is cleared first, so the ukNone check below proves that this refused command
    // left no step of its own.
    db().ClearUndoHistory();
    list->ApplyToSelected(listpanels::baCategory, values);
    EXPECT_EQ(Stored(free1).tags.categoryId, appointments);
    EXPECT_EQ(Stored(free2).tags.categoryId, appointments);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone) << "nothing changed: no step";
}

TEST_F(Bulk, OccurrencesChangeTheirSeriesOnceAndOneUndoRestoresTheWhole)
{
    // One series plus ten plain events; the series shows as several occurrence rows, and all of
    // them are selected along with the events.
    const uint64_t recurring = AddScheduled({.name = u"Yoga", .task = 1}, March(16), 3);
    std::vector<uint64_t> events;
    for (int i = 0; i < 10; ++i)
        events.push_back(AddEvent({.name = u"Event " + rtl::IntToText(i), .date = March(1 + i)}));
    db().ClearUndoHistory();
    Bind();
    list->SetContent(true, false);
    Fill();
    Tree().ClearSelection();
    int occurrences = 0;
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
        if (const VTRow* r = RowOf(n); r->kind == rkEntry && (r->scheduledId == recurring || !r->isOccurrence)) {
            Tree().SetSelected(n, true);
            occurrences += r->isOccurrence;
        }
    Tree().SetSelected(list->TasksNode(), true); // a fixed row among them is passed over
    EXPECT_GE(occurrences, 3);
    const auto before = Snapshot();
    TBulkActionValues values;
    values.priority = kelbo::epHigh;
    list->ApplyToSelected(listpanels::baPriority, values);
    EXPECT_EQ(StoredScheduled(recurring).priority, kelbo::epHigh);
    // The step holds each changed entry once: the ten events and the series.
    ASSERT_EQ(db().CanUndo(), kelbo::ukEdit);
    size_t saved = 0;
    // rbegin() is the newest step in UndoHistory. The sum counts its saved events and scheduled
    // events and leaves other classes out. A total of 11 means the ten events plus the series
    // saved once, although three or more of its occurrences were selected.
    for (const auto& e : db().UndoHistory().rbegin()->second.savedEntries)
        saved += e->ClassCode() == kelbo::kEventCode || e->ClassCode() == kelbo::kScheduledEventCode;
    EXPECT_EQ(saved, 11u);
    for (uint64_t id : events)
        EXPECT_EQ(Stored(id).priority, kelbo::epHigh);
    db().Undo();
    // The whole command undoes in a single step, back to the snapshot taken before it.
    EXPECT_EQ(Snapshot(), before);

    // Only group rows: no step, and still a refill.
    Fill();
    host->Take();
    Select({list->TasksNode()});
    list->ApplyToSelected(listpanels::baPriority, values);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    EXPECT_EQ(Refreshes(), 1);
}

// ---- drops ---------------------------------------------------------------------------

class Drops : public EventsTest {};

// Walk and Run start with the market payee, and in each case they are dropped on a different kind
// of row. A payee group gives its payee, an entry gives the payee of the group it stands in, and
// the events row clears the payee to 0.
TEST_F(Drops, OnGroupsEntriesAndFixedRowsByPayee)
{
    const uint64_t walk = AddEvent({.name = u"Walk", .date = March(4), .task = 1, .payee = market});
    const uint64_t run = AddEvent({.name = u"Run", .date = March(5), .payee = market});
    const uint64_t shopping = AddEvent({.name = u"Shopping", .date = March(6), .payee = shop});
    AddEvent({.name = u"Errand", .date = March(7), .payee = shop}); // keeps the shop's group
    Bind();
    list->SetContent(true, false);
    list->SetGrouping(false, false, true, false);
    struct Case {
        const char* what;
        std::function<vt::PVirtualNode()> target;
        uint64_t payee; // of Walk and Run afterwards
    };
    const Case cases[] = {
        {"on the shop's group", [&] { return Find(u"Corner shop"); }, shop},
        {"on an entry inside the market's group", [&] { return EntryNode(shopping); }, market},
        {"on the events row", [&] { return list->EventsNode(); }, 0},
    };
    // Shopping first moves to the market, so that its row stands inside that group.
    Fill();
    Select({EntryNode(shopping)});
    list->DropOn(Find(u"Market"));
    ASSERT_EQ(Stored(shopping).tags.payeeId, market);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill();
        Select({EntryNode(walk), EntryNode(run)});
        // A snapshot is taken for each case, so the Undo below proves that dropping two entries
        // made a single step.
        const auto before = Snapshot();
        list->DropOn(c.target());
        EXPECT_EQ(Stored(walk).tags.payeeId, c.payee);
        EXPECT_EQ(Stored(run).tags.payeeId, c.payee);
        EXPECT_EQ(Stored(walk).task, 1) << "a task stays a task";
        db().Undo();
        EXPECT_EQ(Snapshot(), before) << "one step";
        // Redo puts the drop back, so the next case starts from the payee this case set.
        db().Redo();
    }
    // A top-level entry row has no parent row: nothing.
    list->SetContent(false, false);
    list->SetGrouping(false, false, false, false);
    Fill();
    // Cleared so that ukNone shows the drop on a top-level entry made no step; a null target is
    // checked the same way.
    db().ClearUndoHistory();
    Select({EntryNode(walk)});
    list->DropOn(EntryNode(run));
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    list->DropOn(nullptr);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
}

TEST_F(Drops, OnDayRowsMovesEventsButNotSeries)
{
    // The check after the move expects Walk's second date to be March 17, the day Walk had before
    // the drop.
    const uint64_t walk = AddEvent({.name = u"Walk", .date = March(17)});
    const uint64_t recurring = AddScheduled({.name = u"Yoga"}, March(18), 7);
    const uint64_t chore = AddEvent({.name = u"Chore", .date = March(20), .task = 1, .status = kelbo::esCompleted});
    Bind();
    list->SetContent(false, true);
    Fill();
    // Looks only at top-level rows, walking by NextSibling, for the row of the given March day; it
    // returns nullptr when no row has that day.
    auto dayRow = [&](int day) {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = n->NextSibling)
            if (RowOf(n)->day.value == March(day).value)
                return n;
        // The cast gives both returns one type, because the lambda's return type is deduced from
        // its returns and nullptr alone would be std::nullptr_t.
        return static_cast<vt::PVirtualNode>(nullptr);
    };
    // An event dropped on another day moves there; its second date stays.
    Select({EntryNode(walk)});
    list->DropOn(dayRow(20));
    EXPECT_EQ(Stored(walk).date.value, March(20).value);
    EXPECT_EQ(Stored(walk).secondDate.value, March(17).value);
    // An occurrence keeps the dates of its series.
    Fill();
    // The rule is copied before the drop so the series can be compared with it afterwards.
    const kelbo::TScheduleRule rule = StoredScheduled(recurring).rule;
    Select({EntryNode(recurring)});
    list->DropOn(dayRow(20));
    EXPECT_EQ(StoredScheduled(recurring).rule, rule);
    // "Awaiting approval" has no day: nothing moves.
    AddEvent({.name = u"Due", .date = March(10), .task = 1});
    // Due, an open task, is added before this Fill; the first row then has no day, which the
    // assert after the drop confirms.
    Fill();
    Select({EntryNode(chore)});
    // Chore, a completed task, is dropped on that dayless first row and keeps its date of March
    // 20.
    list->DropOn(Tree().GetFirst());
    ASSERT_EQ(RowOf(Tree().GetFirst())->day.value, 0);
    EXPECT_EQ(Stored(chore).date.value, March(20).value);
}

// A drag can start only with an entry selected, and only the events tree itself is accepted as the
// drag source. The second half runs a real drag and drop through the tree's own calls.
TEST_F(Drops, DragStartsOnlyWithAnEntryAndOnlyFromItsOwnTree)
{
    const uint64_t walk = AddEvent({.name = u"Walk", .date = March(4), .category = birthdays});
    Bind();
    list->SetGrouping(true, false, false, false);
    Fill();
    Select({Find(u"Birthdays")});
    EXPECT_FALSE(list->DragAllowed());
    Select({EntryNode(walk)});
    EXPECT_TRUE(list->DragAllowed());
    EXPECT_TRUE(list->DragOverAccepts(list->EventsTree));
    EXPECT_FALSE(list->DragOverAccepts(host));

    // Through the tree's own drag onto the "Events" row: the category goes.
    list->SetContent(true, false);
    Fill();
    Select({EntryNode(walk)});
    ASSERT_TRUE(Tree().BeginDrag(EntryNode(walk)));
    const vcl::TRect target = Tree().GetDisplayRect(list->EventsNode(), vt::NoColumn);
    // The point lies 40 pixels into the Events row and halfway down it, so both the drag over and
    // the drop land on that row; the drop clears the event's category to 0.
    Tree().DragMoveOver(&Tree(), target.Left + 40, target.Top + target.Height() / 2);
    EXPECT_TRUE(Tree().DragDropOn(&Tree(), target.Left + 40, target.Top + target.Height() / 2));
    EXPECT_EQ(Stored(walk).tags.categoryId, 0u);
    EXPECT_EQ(Refreshes(), 1);
}

} // namespace
