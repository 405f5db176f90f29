// Where the events list puts each entry: under "Tasks" or "Events", under "Awaiting
// approval" or its day, under its directory groups; which rows are grey and done;
// the progress of group rows; what the period, the filters and the search leave; the
// scheduled mode; what a refill keeps and what it writes anew; and that rows whose
// cells wait sort as rows with every cell.
#include "tests/events/EventsFixture.h"

#include "listview/VTTotals.h"

using namespace events_test;

namespace {

class Placement : public EventsTest {
protected:
    std::u16string Day(int day)
    {
        return GetSettingsStorage().FormatSettings.longMonthNames[2] + u", " + rtl::IntToText(day);
    }
    // The caption of the row's parent ("" for a top-level row, "-" when not listed).
    std::u16string ParentOf(const std::u16string& name)
    {
        vt::PVirtualNode n = Find(name);
        if (!n)
            return u"-";
        return n->Parent == Tree().RootNode() ? u"" : Caption(n->Parent);
    }
};

TEST_F(Placement, TasksAndEventsByKindAndByDay)
{
    struct Case {
        const char16_t* name;
        uint8_t task;
        uint8_t status;
        ADate date;
        const char16_t* kindParent; // "-": not listed
        int dayParent;              // 0: "Awaiting approval", -1: not listed, else the day
        bool grey;
        bool done;
    };
    const Case cases[] = {
        {u"Task due earlier", 1, kelbo::esInProgress, March(10), u"Tasks", 0, false, false},
        {u"Task due today", 1, kelbo::esInProgress, March(15), u"Tasks", 0, false, false},
        {u"Task later", 1, kelbo::esInProgress, March(20), u"Tasks", 20, true, false},
        {u"Task done today", 1, kelbo::esCompleted, March(15), u"Tasks", 15, true, true},
        {u"Task failed", 1, kelbo::esFailed, March(10), u"Tasks", 10, true, true},
        {u"Event earlier", 0, kelbo::esInProgress, March(10), u"Events", 10, false, false},
        {u"Event today", 0, kelbo::esInProgress, March(15), u"Events", 15, false, false},
        {u"Event tomorrow", 0, kelbo::esInProgress, March(16), u"Events", 16, true, false},
        // Before the period: an overdue task in progress only with day groups.
        {u"Overdue task", 1, kelbo::esInProgress, ADate::FromYmd(2024, 1, 20), u"-", 0, false, false},
        {u"Old done task", 1, kelbo::esCompleted, ADate::FromYmd(2024, 1, 20), u"-", -1, true, true},
        {u"Old event", 0, kelbo::esInProgress, ADate::FromYmd(2024, 1, 20), u"-", -1, false, false},
    };
    for (const Case& c : cases)
        AddEvent({.name = c.name, .date = c.date, .task = c.task, .status = c.status});
    Bind();

    list->SetContent(true, false);
    Fill();
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.name));
        EXPECT_EQ(ParentOf(c.name), c.kindParent);
        if (vt::PVirtualNode n = Find(c.name)) {
            EXPECT_EQ(RowOf(n)->greyed, c.grey);
            EXPECT_EQ(RowOf(n)->done, c.done);
        }
    }
    // Five tasks, one of them completed.
    ASSERT_NE(list->TasksNode(), nullptr);
    EXPECT_DOUBLE_EQ(Cell(list->TasksNode(), C::Status)->value, 0.2);
    EXPECT_EQ(Cell(list->TasksNode(), C::Status)->kind, ckProgress);
    EXPECT_EQ(Cell(list->EventsNode(), C::Status)->kind, ckText) << "no tasks, no progress";
    EXPECT_TRUE(Tree().Expanded(list->TasksNode()));

    list->SetContent(false, true);
    Fill();
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.name));
        const std::u16string expected =
            c.dayParent < 0 ? u"-" : (c.dayParent == 0 ? u"Awaiting approval" : Day(c.dayParent));
        EXPECT_EQ(ParentOf(c.name), expected);
    }
    EXPECT_EQ(list->TasksNode(), nullptr);
    // "Awaiting approval" first, then the days in order (sorted by name ascending: the
    // day rows keep their order when the sort column is not Date).
    vt::PVirtualNode first = Tree().GetFirst();
    EXPECT_EQ(Caption(first), u"Awaiting approval");
    EXPECT_EQ(RowOf(first)->key, 0u);
    EXPECT_EQ(RowOf(first)->styleCode, 5);
    EXPECT_EQ(RowOf(first)->day.value, 0);
}

TEST_F(Placement, KindRowsStayWhenEmptyAndEntriesShowTheirKindOnlyWithoutThem)
{
    const uint64_t event = AddEvent({.name = u"Concert", .date = March(12)});
    Bind();
    list->SetContent(true, false);
    Fill();
    EXPECT_EQ(Outline(), "Tasks\nEvents\n  Concert\n");
    EXPECT_FALSE(Tree().PaintOptions() & vt::toShowRoot);
    for (vt::PVirtualNode n : {list->TasksNode(), list->EventsNode()}) {
        EXPECT_EQ(RowOf(n)->styleCode, 2);
        EXPECT_TRUE(Tree().Expanded(n));
    }
    const VTColumn& firstCell = RowOf(EntryNode(event))->cells.front();
    EXPECT_TRUE(firstCell.imageIndexes.empty()) << "no kind picture under the kind rows";

    list->SetContent(false, false);
    Fill();
    EXPECT_EQ(Outline(), "Concert\n");
    EXPECT_TRUE(Tree().PaintOptions() & vt::toShowRoot);
    EXPECT_EQ(RowOf(EntryNode(event))->cells.front().imageIndexes, std::vector<int32_t>{EventIcon::Event});
    EXPECT_EQ(RowOf(EntryNode(event))->cells.front().text, u"Concert");
}

TEST_F(Placement, DirectoryGroupsNestUnderTheTopCategoryWithTheirProgress)
{
    AddEvent({.name = u"Check-up", .date = March(5), .task = 1, .status = kelbo::esCompleted, .category = doctor});
    AddEvent({.name = u"Dentist", .date = March(6), .task = 1, .category = doctor});
    AddEvent({.name = u"Party", .date = March(7), .category = birthdays});
    AddEvent({.name = u"Walk", .date = March(8)});
    Bind();
    list->SetContent(false, false);
    list->SetGrouping(true, false, false, false);
    Fill();
    EXPECT_EQ(Outline(), "Appointments\n"
                         "  Doctor\n"
                         "    Check-up (grey)\n"
                         "    Dentist\n"
                         "Birthdays\n"
                         "  Party\n"
                         "Walk\n");
    vt::PVirtualNode top = Find(u"Appointments");
    EXPECT_EQ(RowOf(top)->kind, rkDirectoryGroup);
    EXPECT_EQ(RowOf(top)->subKind, skCategory);
    EXPECT_DOUBLE_EQ(Cell(top, C::Status)->value, 0.5);
    EXPECT_EQ(Cell(Find(u"Birthdays"), C::Status)->kind, ckText);

    // Grouped by payee and project at once: payee rows outside the project rows.
    AddEvent({.name = u"Order", .date = March(9), .payee = shop, .project = trip});
    list->SetGrouping(false, false, true, true);
    Fill();
    EXPECT_EQ(ParentOf(u"Order"), u"Trip");
    EXPECT_EQ(Caption(Find(u"Trip")->Parent), u"Corner shop");
}

TEST_F(Placement, PeriodFiltersAndSearch)
{
    AddEvent({.name = u"Task high", .date = March(5), .task = 1, .priority = kelbo::epHigh});
    AddEvent({.name = u"Task low", .date = March(6), .task = 1, .priority = kelbo::epLow});
    AddEvent({.name = u"Task done", .date = March(7), .task = 1, .status = kelbo::esCompleted});
    AddEvent({.name = u"Meeting", .date = March(8)});
    AddEvent({.name = u"April fool", .date = ADate::FromYmd(2024, 3, 1)});
    Bind();
    list->SetContent(false, false);
    auto names = [&] {
        std::set<std::u16string> out;
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (RowOf(n)->kind == rkEntry)
                out.insert(Caption(n));
        return out;
    };

    // A period given backwards lists the same rows.
    Fill(March(31), March(1));
    EXPECT_EQ(list->FirstDay().value, March(1).value);
    EXPECT_EQ(names(), (std::set<std::u16string>{u"Task high", u"Task low", u"Task done", u"Meeting"}));

    // The host's status filter drops tasks only.
    Fill(March(1), March(31), true, kelbo::esCompleted);
    EXPECT_EQ(names(), (std::set<std::u16string>{u"Task done", u"Meeting"}));

    // With the filter bar shown its values count instead, the priority among them.
    filterBar->values.priorityActive = true;
    filterBar->values.priority = kelbo::epHigh;
    list->ShowFilterPanel(true);
    EXPECT_EQ(filterBar->searchFocus, 1);
    Fill(March(1), March(31), true, kelbo::esCompleted);
    EXPECT_EQ(names(), (std::set<std::u16string>{u"Task high", u"Meeting"}));

    // The search text in the bar keeps the rows that show it.
    filterBar->values = {};
    filterBar->values.searchText = u"meet";
    Fill();
    EXPECT_EQ(list->SearchText(), u"MEET");
    EXPECT_EQ(names(), (std::set<std::u16string>{u"Meeting"}));

    // With day groups a day row whose entries all fail the search stays, empty and grey.
    list->SetContent(false, true);
    filterBar->values.searchText = u"Task high";
    Fill();
    vt::PVirtualNode meetingDay = nullptr;
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = n->NextSibling)
        if (RowOf(n)->day.value == March(8).value)
            meetingDay = n;
    ASSERT_NE(meetingDay, nullptr);
    EXPECT_EQ(meetingDay->FirstChild, nullptr);
    EXPECT_TRUE(RowOf(meetingDay)->greyed);
    EXPECT_EQ(filterBar->reloads, 5) << "the bar re-reads its captions before every fill";
}

TEST_F(Placement, OccurrencesAndScheduledMode)
{
    const uint64_t weekly = AddScheduled({.name = u"Yoga", .task = 0, .category = appointments}, March(18), 7);
    const uint64_t ghost = AddScheduled({.name = u"Ghost", .task = 1}, March(20), 30, 1);
    kelbo::TScheduledEvent ended; // a rule of no kind has no occurrence
    ended.name = u"Finished";
    db().BeginUndoStep(kelbo::ukAdd);
    const uint64_t finished = db().AddScheduledEvent(ended);
    Bind();
    list->SetContent(false, false);
    Fill();
    // Yoga on the 18th and the 25th: occurrences, grey, with their picture in Date.
    int yoga = 0;
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
        if (const VTRow* r = RowOf(n); r->kind == rkEntry && r->scheduledId == weekly) {
            ++yoga;
            EXPECT_TRUE(r->isOccurrence);
            EXPECT_TRUE(r->greyed);
            EXPECT_EQ(Cell(n, C::Date)->imageIndexes, std::vector<int32_t>{EventIcon::Occurrence});
            EXPECT_NE(r->key, weekly);
        }
    EXPECT_EQ(yoga, 2);

    // The scheduled mode lists each scheduled event once, at its next occurrence.
    TEventsFrame* scheduled = new TEventsFrame(host);
    scheduled->SetParent(host);
    scheduled->Init(host->Handle(), u"Scheduled", false, false, true);
    scheduled->Localize();
    scheduled->SetContent(true, false);
    scheduled->ShowScheduled(false, false);
    auto rowOf = [&](uint64_t id) -> VTRow* {
        for (vt::PVirtualNode n = scheduled->EventsTree->GetFirst(); n; n = scheduled->EventsTree->GetNext(n))
            if (VTRow* r = VTGetRow(*scheduled->EventsTree, n); r->kind == rkEntry && r->scheduledId == id)
                return r;
        return nullptr;
    };
    ASSERT_NE(rowOf(weekly), nullptr);
    EXPECT_EQ(rowOf(weekly)->day.value, March(18).value);
    EXPECT_FALSE(rowOf(weekly)->greyed);
    EXPECT_EQ(VTCellOf(*rowOf(weekly), C::Date)->imageIndexes, std::vector<int32_t>{EventIcon::ScheduledNext});
    EXPECT_FALSE(VTCellOf(*rowOf(weekly), C::Date)->text.empty());
    EXPECT_TRUE(rowOf(ghost)->greyed) << "a virtual rule";
    ASSERT_NE(rowOf(finished), nullptr);
    EXPECT_EQ(VTCellOf(*rowOf(finished), C::Date)->imageIndexes, std::vector<int32_t>{EventIcon::ScheduledNone});
    EXPECT_TRUE(VTCellOf(*rowOf(finished), C::Date)->text.empty());
    // The state filter: only those with a next occurrence, or only those without.
    scheduled->ShowScheduled(true, true);
    EXPECT_EQ(rowOf(finished), nullptr);
    EXPECT_NE(rowOf(ghost), nullptr);
    scheduled->ShowScheduled(true, false);
    EXPECT_NE(rowOf(finished), nullptr);
    EXPECT_EQ(rowOf(weekly), nullptr);
    scheduled->Release();
}

TEST_F(Placement, ARefillKeepsTheRowsThatStayWithTheirStateAndSortsByTheHeader)
{
    const uint64_t a = AddEvent({.name = u"Alpha", .date = March(3), .category = birthdays});
    const uint64_t b = AddEvent({.name = u"Bravo", .date = March(4), .category = birthdays});
    Bind();
    list->SetContent(false, false);
    list->SetGrouping(true, false, false, false);
    Fill();
    vt::PVirtualNode group = Find(u"Birthdays");
    Tree().SetExpanded(group, false);
    vt::PVirtualNode nodeB = EntryNode(b);
    Select({nodeB});
    Fill();
    EXPECT_EQ(Find(u"Birthdays"), group);
    EXPECT_FALSE(Tree().Expanded(group));
    EXPECT_EQ(EntryNode(b), nodeB);
    EXPECT_TRUE(Tree().Selected(nodeB));
    EXPECT_EQ(Tree().FocusedNode(), nodeB);

    // An occurrence keeps its row too, though the query gives it a fresh id each time;
    // its key is no event's id.
    const uint64_t series = AddScheduled({.name = u"Yoga"}, March(20), 7);
    Fill();
    vt::PVirtualNode yoga = EntryNode(series);
    ASSERT_NE(yoga, nullptr);
    EXPECT_NE(RowOf(yoga)->key & (uint64_t(1) << 63), 0u);
    Select({yoga});
    Fill();
    EXPECT_EQ(EntryNode(series), yoga);
    EXPECT_TRUE(Tree().Selected(yoga));

    // The stored sort: by Date, descending; "Awaiting approval" stays above the days.
    GetSettingsStorage().WriteInteger(Section(), u"SortIndex", C::Date);
    GetSettingsStorage().WriteInteger(Section(), u"SortOrder", 0);
    AddEvent({.name = u"Chore", .date = March(1), .task = 1});
    list->SetGrouping(false, false, false, false);
    list->SetContent(false, true);
    list->Release();
    list->Init(host->Handle(), u"TestEvents", false, false, false);
    Fill();
    std::vector<int32_t> days;
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = n->NextSibling)
        days.push_back(RowOf(n)->day.value);
    EXPECT_EQ(days, (std::vector<int32_t>{0, March(27).value, March(20).value, March(4).value, March(3).value}));
    EXPECT_EQ(EntryNode(a)->Parent, Tree().GetLastChild(nullptr));
}

TEST_F(Placement, ARefillShowsWhatChangedInRowsReadBeforeOrNot)
{
    const uint64_t read = AddEvent({.name = u"Checkup", .date = March(5), .category = doctor});
    const uint64_t unread = AddEvent({.name = u"Dentist", .date = March(6), .category = doctor});
    Bind();
    ShowAllColumns();
    list->SetContent(false, false);
    Fill();
    EXPECT_EQ(Text(EntryNode(read), C::Name), u"Checkup");
    EXPECT_EQ(Text(EntryNode(read), C::Category), u"Doctor");
    const std::pair<uint64_t, std::u16string> renames[] = {{read, u"Check-up"}, {unread, u"Dental care"}};
    for (const auto& [id, name] : renames) {
        kelbo::TEvent e = Stored(id);
        e.name = name;
        db().BeginUndoStep(kelbo::ukEdit);
        db().UpdateEvent(e);
    }
    kelbo::TCategory category;
    kelbo::LoadStoredCopy(db(), doctor, kelbo::kCategoryCode, kelbo::kPartDirectories, category);
    category.name = u"Physician";
    db().BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<kelbo::TCategory>(category);
    db().StoreEntry(entry, kelbo::CurrentStamp());
    Fill();
    for (const auto& [id, name] : renames) {
        SCOPED_TRACE(testing::Message() << "event " << id);
        EXPECT_EQ(Text(EntryNode(id), C::Name), name);
        EXPECT_EQ(Text(EntryNode(id), C::Category), u"Physician");
    }
}

TEST_F(Placement, RowsWhoseCellsWaitSortAsRowsWithEveryCell)
{
    // Tasks and events with equal and empty names and comments, several days,
    // statuses and priorities, under two categories.
    struct Row {
        const char16_t* name;
        const char16_t* comment;
        int day;
        uint8_t task, status, priority;
    };
    const Row rows[] = {{u"Bravo", u"x", 5, 1, 2, 3}, {u"", u"", 5, 0, 0, 0},   {u"alpha", u"y", 3, 1, 0, 4},
                        {u"Bravo", u"", 4, 0, 0, 0},  {u"", u"x", 3, 1, 1, 1},  {u"Alpha", u"", 6, 1, 2, 0},
                        {u"Zulu", u"z", 4, 0, 0, 0},  {u"Bravo", u"y", 6, 1, 0, 4}};
    for (const Row& r : rows)
        AddEvent({.name = r.name, .date = March(r.day), .task = r.task, .status = r.status, .priority = r.priority,
                  .category = r.day % 2 ? doctor : birthdays, .comment = r.comment});
    Bind();
    ShowAllColumns();
    Fill();
    auto keys = [&] {
        std::vector<uint64_t> out;
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            out.push_back(VTPeekRow(Tree(), n)->key);
        return out;
    };
    for (bool kindGroups : {false, true})
        for (int32_t column : {C::Name, C::Comment, C::Date, C::Status, C::Priority, C::Category})
            for (vt::TSortDirection direction : {vt::TSortDirection::sdAscending, vt::TSortDirection::sdDescending}) {
                SCOPED_TRACE(testing::Message() << "kind rows " << kindGroups << ", column " << column
                                                << ", descending " << (direction == vt::TSortDirection::sdDescending));
                list->SetContent(kindGroups, false);
                list->SetGrouping(kindGroups, false, false, false);
                int index = -1;
                for (int i = 0; i < Tree().Header().Columns().Count(); ++i)
                    if (Tree().Header().Columns().Items(i)->Tag() == column)
                        index = i;
                ASSERT_GE(index, 0);
                Tree().Header().SetSortColumn(index);
                Tree().Header().SetSortDirection(direction);
                Tree().Clear(); // every row new
                Fill();
                const std::vector<uint64_t> sorted = keys();
                // Every row written, then sorted again by all its cells.
                for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
                    RowOf(n);
                Tree().SortTree(index, direction);
                EXPECT_EQ(keys(), sorted);
            }
}

} // namespace
