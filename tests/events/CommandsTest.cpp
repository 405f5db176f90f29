// The commands of the events list: which are available for a selection, what Add,
// Copy and Edit hand to the event editor, Delete and "Apply now" with their undo
// steps, the Edit-menu codes, the pop-up menu and the messages the list passes on.
#include "shell/PageFrame.h"
#include "tests/events/EventsFixture.h"
#include "tests/support/TreeSteps.h"

using namespace events_test;

namespace {

class Commands : public EventsTest {
protected:
    // The ids of the three entries made in SetUp, one of each kind the commands treat differently.
    uint64_t task = 0, event = 0, recurring = 0;

    void SetUp() override
    {
        EventsTest::SetUp();
        task = AddEvent({.name = u"Dentist", .date = March(6), .task = 1, .category = doctor, .payee = shop});
        event = AddEvent({.name = u"Concert", .date = March(7), .payee = market});
        // A weekly series (every 7 days from March 20) shows as an occurrence row; ApplyNow relies
        // on the 7 when it expects March 27.
        recurring = AddScheduled({.name = u"Yoga", .category = birthdays}, March(20), 7);
        // Clearing the history here means that CanUndo in each test sees only the steps its
        // commands open.
        db().ClearUndoHistory();
        Bind();
        list->SetContent(true, false);
        // This grouping gives the payee group rows, "Corner shop" and "Market", that the tests
        // find by caption.
        list->SetGrouping(false, false, true, false);
        Fill();
        // The refreshes recorded during setup are dropped, so each test's Refreshes() starts at 0.
        host->Take();
    }
    // The occurrence row is found by the series id it stands for.
    vt::PVirtualNode Occurrence() { return EntryNode(recurring); }
};

TEST_F(Commands, AvailabilityFollowsTheSelection)
{
    struct Case {
        const char* what;
        std::vector<vt::PVirtualNode> selected;
        vt::PVirtualNode focused;
        bool copy, edit, remove, apply;
    };
    // From the table: Copy needs exactly one selected row of any kind, Edit one entry row, Delete
    // at least one entry in the selection, and Apply an occurrence. Add is always available.
    const Case cases[] = {
        {"an event", {EntryNode(event)}, EntryNode(event), true, true, true, false},
        {"an occurrence", {Occurrence()}, Occurrence(), true, true, true, true},
        {"a payee group", {Find(u"Corner shop")}, Find(u"Corner shop"), true, false, false, false},
        {"the tasks row", {list->TasksNode()}, list->TasksNode(), true, false, false, false},
        {"two rows", {EntryNode(event), EntryNode(task)}, EntryNode(task), false, false, true, false},
        // Group rows alone give Delete nothing to remove.
        {"two group rows", {Find(u"Corner shop"), list->TasksNode()}, list->TasksNode(), false, false, false, false},
        {"nothing", {}, nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree().ClearSelection();
        for (vt::PVirtualNode n : c.selected)
            Tree().SetSelected(n, true);
        Tree().SetFocusedNode(c.focused);
        // The states are recomputed from the selection and focus set above before they are read.
        list->UpdateCommandButtons();
        EXPECT_EQ(list->BtCopy->Enabled(), c.copy);
        EXPECT_EQ(list->BtEdit->Enabled(), c.edit);
        EXPECT_EQ(list->BtDelete->Enabled(), c.remove);
        EXPECT_EQ(list->BtApply->Visible(), c.apply);
        EXPECT_EQ(list->BtMenuCopy->Enabled(), c.copy);
        EXPECT_EQ(list->BtMenuEdit->Enabled(), c.edit);
        EXPECT_EQ(list->BtMenuDelete->Enabled(), c.remove);
        EXPECT_TRUE(list->BtAdd->Enabled());
    }
}

// Delete (Alt+Del) after a selection made on the desktop: Select all, then a collapsed
// group taken out (Ctrl+click). The events hidden inside it are out of the selection
// with it, collapsed before or after the Ctrl+click; the others go.
TEST_F(Commands, OnTheDesktopACollapsedGroupTakenOutKeepsItsEventsOutOfDelete)
{
    using namespace testing_support;
    // The host is shown on the desktop within kGuardMs, and each case's steps are real clicks and
    // keys on the tree.
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*host, kGuardMs));
    const TFindRow find = [this](const std::u16string& caption) { return Find(caption); };
    // Each case is one order of steps that collapses a group and takes it out of a full selection.
    for (const TTakeOutCase& c : CollapsedGroupTakenOut(u"Market", u"Dentist")) {
        SCOPED_TRACE(c.name);
        // Every group is expanded again first, since the previous case left one collapsed.
        Tree().FullExpand(nullptr);
        ASSERT_TRUE(DesktopTreeSteps(Tree(), c.steps, find)) << Outline();
        ASSERT_TRUE(Tree().Focused());
        // Delete through the Edit-menu code acts only while the tree has the focus, which is
        // asserted just above.
        list->HandleAction(vcDelete);
        EXPECT_FALSE(Exists(task));
        // The series is stored in the directories partition, so it is looked for there.
        EXPECT_FALSE(Exists(recurring, kelbo::kPartDirectories));
        EXPECT_TRUE(Exists(event)) << "hidden in the group taken out";
        // Undo brings all three entries back, and Fill rebuilds the rows for the next case.
        db().Undo();
        Fill();
        vcl::hooks::ProcessDesktopEvents();
    }
}

TEST_F(Commands, AddAndCopyHandTheEditorWhatTheRowStandsFor)
{
    using K = TEventEditRequest;
    // With the fixture's month period, Add and Copy date the new entry on this remembered day, as
    // the last check of each case shows.
    GetSettingsStorage().LastEntryDate = March(2).ToDateTime();
    struct Case {
        const char* what;
        vt::PVirtualNode row; // null: Add
        K::TKind kind;
        bool scheduled;
        uint64_t id;
        uint64_t payee;
    };
    const Case cases[] = {
        {"add", nullptr, K::ekAdd, false, 0, 0},
        {"copy an event", EntryNode(event), K::ekAddLike, false, event, 0},
        {"copy an occurrence", Occurrence(), K::ekAddLike, true, recurring, 0},
        {"copy a payee group", Find(u"Market"), K::ekAddLike, false, 0, market},
        {"copy the tasks row", list->TasksNode(), K::ekAdd, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->requests.clear();
        if (c.row) {
            Select({c.row});
            list->BtMenuCopyClick();
        } else {
            list->BtMenuAddClick();
        }
        ASSERT_EQ(editor->requests.size(), 1u);
        const TEventEditRequest& r = editor->requests.front();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.scheduled, c.scheduled);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.payeeId, c.payee);
        // The sum is 0 only if the category, family member and project ids are all 0. A copy hands
        // over the source id or the payee, never the other classifications.
        EXPECT_EQ(r.categoryId + r.familyMemberId + r.projectId, 0u);
        EXPECT_EQ(r.date, March(2).ToDateTime()) << "a month: the date stored last";
    }
    // A cancelled editor leaves the list alone; a stored entry refills it.
    EXPECT_EQ(Refreshes(), 0);
    // A nonzero answer stands for a stored entry, so the list asks the host for one refill.
    editor->answer = 77;
    list->HandleAction(vcAdd);
    EXPECT_EQ(Refreshes(), 1);

    // A one-day period dates the new entry on that day.
    Fill(March(9), March(9));
    editor->requests.clear();
    list->HandleAction(vcAdd);
    ASSERT_EQ(editor->requests.size(), 1u);
    EXPECT_EQ(editor->requests.front().date, March(9).ToDateTime());
    // Without an editor nothing happens.
    SetEventEditor(nullptr);
    list->HandleAction(vcAdd);
    EXPECT_EQ(editor->requests.size(), 1u);
}

TEST_F(Commands, InTheSchedulerAddIsScheduledAndCopyOfAFixedRowIsNot)
{
    // This second frame is set up as the Scheduler's list, through the name and flags passed to
    // Init and through ShowScheduled.
    TEventsFrame* scheduled = new TEventsFrame(host);
    scheduled->SetParent(host);
    scheduled->Init(host->Handle(), u"Scheduled", false, false, true);
    scheduled->Localize();
    scheduled->SetContent(true, false);
    scheduled->ShowScheduled(false, false);
    scheduled->BtMenuAddClick();
    vt::TVirtualDrawTree& tree = *scheduled->EventsTree;
    tree.ClearSelection();
    tree.SetSelected(scheduled->TasksNode(), true);
    tree.SetFocusedNode(scheduled->TasksNode());
    // In the Scheduler, copying the tasks row still falls back to Add, and that Add asks for an
    // ordinary event, not a scheduled one.
    scheduled->BtMenuCopyClick();
    ASSERT_EQ(editor->requests.size(), 2u);
    EXPECT_EQ(editor->requests[0].kind, TEventEditRequest::ekAdd);
    EXPECT_TRUE(editor->requests[0].scheduled);
    EXPECT_EQ(editor->requests[1].kind, TEventEditRequest::ekAdd);
    EXPECT_FALSE(editor->requests[1].scheduled);
    // Release frees the frame made on the host by this test.
    scheduled->Release();
}

TEST_F(Commands, EditOpensTheEntryOrTheWholeSeries)
{
    // Edit on an occurrence asks for the whole series: scheduled, under the series id. A double
    // click on an entry row acts as Edit.
    Select({Occurrence()});
    list->BtMenuEditClick();
    Select({EntryNode(task)});
    Tree().OnDblClick(&Tree());
    Select({Find(u"Corner shop")});
    list->BtMenuEditClick(); // a group row: nothing
    Select({EntryNode(task), EntryNode(event)});
    list->BtMenuEditClick(); // two rows: nothing
    // The group row and the two-row selection add no requests, which leaves exactly two.
    ASSERT_EQ(editor->requests.size(), 2u);
    EXPECT_EQ(editor->requests[0].kind, TEventEditRequest::ekEdit);
    EXPECT_TRUE(editor->requests[0].scheduled);
    EXPECT_EQ(editor->requests[0].id, recurring);
    EXPECT_FALSE(editor->requests[1].scheduled);
    EXPECT_EQ(editor->requests[1].id, task);
}

TEST_F(Commands, DeleteRemovesEventsAndWholeSeriesInOneUndoStep)
{
    // The snapshot taken before the delete is compared after Undo, so one step must restore the
    // task, the event and the series.
    const auto before = Snapshot();
    Select({EntryNode(task), EntryNode(event), Occurrence()});
    list->BtMenuDeleteClick();
    EXPECT_FALSE(Exists(task));
    EXPECT_FALSE(Exists(event));
    EXPECT_FALSE(Exists(recurring, kelbo::kPartDirectories));
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_EQ(db().CanUndo(), kelbo::ukDelete);
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone) << "one step";

    // Only group rows: no step, but the host still refills.
    Fill();
    host->Take();
    Select({list->TasksNode(), Find(u"Market")});
    list->BtMenuDeleteClick();
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    EXPECT_EQ(Refreshes(), 1);
}

TEST_F(Commands, DeleteLeavesWhatTheUserMayNotChangeAndOpensNoEmptyStep)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t ben = AddUser(u"Ben");
    // The doctor category becomes read-only for users other than the second one added; the task is
    // in it.
    LockForOthers(doctor, ben); // read-only for Ann
    kelbo::TEvent benOwn = Stored(event);
    benOwn.SetAccess(1, 0, ben); // Ben's read-only entry
    db().BeginUndoStep(kelbo::ukEdit);
    db().UpdateEvent(benOwn);
    // The first added user is logged in, so both the category lock and the entry's lock apply.
    ASSERT_TRUE(db().Login(ann));
    Fill();
    Select({EntryNode(task), EntryNode(event)});
    list->BtMenuDeleteClick();
    EXPECT_TRUE(Exists(task)) << "its category is read-only for Ann";
    EXPECT_TRUE(Exists(event)) << "Ben's read-only entry";
    // Nothing was deleted, so no empty delete step is left to undo.
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);

    // The next one of the selection goes all the same.
    const uint64_t own = AddEvent({.name = u"Ann's", .date = March(8)});
    // The history is cleared after the AddEvent, so the ukDelete checked below comes from this
    // delete alone.
    db().ClearUndoHistory();
    Fill();
    Select({EntryNode(task), EntryNode(own)});
    list->BtMenuDeleteClick();
    EXPECT_TRUE(Exists(task));
    EXPECT_FALSE(Exists(own));
    EXPECT_EQ(db().CanUndo(), kelbo::ukDelete);
}

TEST_F(Commands, ApplyNowEntersTheNextOccurrenceToday)
{
    Select({Occurrence()});
    const auto before = Snapshot();
    list->BtApplyClick();
    EXPECT_EQ(Refreshes(), 1);
    // The series' start moves on by one period, from March 20 to March 27, once the occurrence is
    // entered today.
    EXPECT_EQ(StoredScheduled(recurring).rule.startDay.value, March(27).value);
    int posted = 0;
    // This counts the events dated today; exactly one means a single posted entry.
    for (const auto& [id, e] : db().PartitionEntries(kelbo::kPartEvents))
        posted += static_cast<const kelbo::TEvent&>(*e).date.value == today.value;
    EXPECT_EQ(posted, 1);
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
    // Not on an ordinary entry.
    Fill();
    Select({EntryNode(event)});
    list->BtApplyClick();
    // On an ordinary event, Apply stores nothing and opens no step.
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
}

TEST_F(Commands, EditMenuCodesPopupMenuAndMessages)
{
    // Delete only while the tree has the focus.
    Select({EntryNode(event)});
    // The tree has no focus yet, so vcDelete is ignored; after FocusList the same code deletes.
    list->HandleAction(vcDelete);
    EXPECT_TRUE(Exists(event));
    list->FocusList();
    list->HandleAction(vcDelete);
    EXPECT_FALSE(Exists(event));
    list->HandleAction(vcSearch); // not the list's: nothing
    Fill();

    // The pop-up menu only on a row.
    vt::TVirtualDrawTree& tree = Tree();
    vcl::TPopupMenu* menu = nullptr;
    bool handled = false;
    // A request without a node leaves menu null; on an entry row the list hands out EventMenu.
    tree.OnGetPopupMenu(&tree, nullptr, 0, {0, 0}, handled, menu);
    EXPECT_EQ(menu, nullptr);
    tree.OnGetPopupMenu(&tree, EntryNode(task), 0, {0, 0}, handled, menu);
    EXPECT_EQ(menu, list->EventMenu);

    // The filter bar's refresh goes on to the host; the panel's code becomes a change.
    host->Take();
    // UM_REFRESH sent to the list's window reaches the host as one refresh.
    vcl::PostMessage(list->Handle(), UM_REFRESH, 0, 0);
    EXPECT_EQ(Refreshes(), 1);
    Select({EntryNode(task)});
    actions->values.priority = kelbo::epVeryLow;
    // The panel's priority code, once the posted messages are drained, is stored as a change to
    // the selected task.
    actions->Post(listpanels::baPriority);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Stored(task).priority, kelbo::epVeryLow);
}

} // namespace
