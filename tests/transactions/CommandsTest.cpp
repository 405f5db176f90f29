// Deleting, bulk actions and drops on the selection: every command against every kind
// of entry row and every kind of user. What the user may change changes, in one undo
// step that one Undo takes back whole; what the user may not change (an entry whose
// account is read-only or hidden for the user, or whose category is read-only for the
// user) stays exactly as it was.
#include "tests/transactions/TransactionsFixture.h"

#include <functional>

using namespace transactions_test;

namespace {

// These three enums span the test matrix. Each Name overload below indexes its array by enum
// value, so the arrays must stay in declaration order.
enum class Kind { Plain, Transfer, SplitLine, SplitHeader, Occurrence };
enum class Who { Administrator, User, UserReadOnlyAccount, UserHiddenAccount, UserReadOnlyCategory };
enum class Command { Delete, BulkCategory, BulkStatus, BulkComment, DropOnCategory, DropOnDay };

// Takes the k-th entry of the array; a new Kind value needs a name at the same position.
const char* Name(Kind k)
{
    static const char* names[] = {"plain", "transfer", "split line", "split header", "occurrence"};
    return names[static_cast<int>(k)];
}
const char* Name(Who w)
{
    static const char* names[] = {"administrator", "user", "user, account read-only", "user, account hidden",
                                  "user, category read-only"};
    return names[static_cast<int>(w)];
}
const char* Name(Command c)
{
    static const char* names[] = {"delete", "bulk category", "bulk status", "bulk comment", "drop on category",
                                  "drop on day"};
    return names[static_cast<int>(c)];
}

// SetUp creates one entry of each row kind, all in Groceries and all withdrawing from Checking.
// Restricting Checking or Groceries therefore touches every selected entry but not the anchor in
// Savings.
class Commands : public TransactionsTest {
protected:
    uint64_t ann = 0, plain = 0, transfer = 0, split = 0, schedule = 0, anchor = 0;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        ann = AddUser(u"Ann");
        plain = AddTx({.from = checking, .amount = 10, .date = March(5), .description = u"Plain", .category = groceries});
        transfer = AddTx({.from = checking, .to = savings, .amount = 20, .date = March(6), .description = u"Move",
                          .category = groceries});
        split = AddSplit(checking, March(7), u"Market",
                         {{.from = checking, .amount = 5, .description = u"Line one", .category = groceries},
                          {.from = checking, .amount = 6, .description = u"Line two", .category = groceries}});
        // The schedule starts on March 18 and shows up as occurrence rows in the list, two of them
        // as a later test finds.
        schedule = AddSchedule({.from = checking, .amount = 30, .description = u"Gym", .category = groceries},
                               March(18));
        // Not selected: it makes the Dining out group and the day row of the 12th.
        anchor = AddTx({.from = savings, .amount = 1, .date = March(12), .description = u"Anchor", .category = dining});
        // Clearing the history makes undo step numbers and CanUndo in the tests reflect only the
        // command under test.
        db().ClearUndoHistory();
        Bind();
    }

    // Returns the id of the split's first line, or 0 once the split has no lines left.
    uint64_t FirstLine()
    {
        const kelbo::TTransactions lines = Lines(split);
        return lines.empty() ? 0 : lines.front().Id();
    }
    vt::PVirtualNode RowOfKind(Kind k)
    {
        switch (k) {
        case Kind::Plain: return EntryNode(plain);
        case Kind::Transfer: return EntryNode(transfer);
        case Kind::SplitLine: return EntryNode(FirstLine());
        case Kind::SplitHeader: return EntryNode(split);
        case Kind::Occurrence:
            // Walks the whole tree and returns the first occurrence row of the schedule; later
            // occurrences are never picked.
            for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
                if (VTRow* r = RowOf(n); r && r->isOccurrence && r->scheduledId == schedule)
                    return n;
            return nullptr;
        }
        return nullptr;
    }
    // Marks an entry of the directories with access flags, as the administrator.
    template <class T>
    void Flag(uint64_t id, uint8_t readOnly, uint8_t hidden)
    {
        // Copies the stored directory entry, reloads its texts and sets the flags with owner 0.
        // The copy is stored back under its own edit step as whoever is logged in.
        T copy = *static_cast<const T*>(db().FindEntry(id, kelbo::kPartDirectories));
        copy.LoadTexts(db());
        copy.SetAccess(readOnly, hidden, 0);
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(copy);
        db().StoreEntry(e, kelbo::CurrentStamp());
    }
    // Only the three restricted users set a flag: read-only or hidden on Checking, or read-only on
    // Groceries. With on set to false, the same flag goes back to 0.
    void Restrict(Who who, bool on)
    {
        const uint8_t v = on ? 1 : 0;
        if (who == Who::UserReadOnlyAccount)
            Flag<kelbo::TAccount>(checking, v, 0);
        if (who == Who::UserHiddenAccount)
            Flag<kelbo::TAccount>(checking, 0, v);
        if (who == Who::UserReadOnlyCategory)
            Flag<kelbo::TCategory>(groceries, v, 0);
    }
    // Maps every id in both partitions to its stamp. A refused command must not store anything
    // again, even with unchanged content, which a content Snapshot alone would not notice.
    std::map<uint64_t, uint64_t> Stamps()
    {
        std::map<uint64_t, uint64_t> out;
        for (int p : {kelbo::kPartDirectories, kelbo::kPartTransactions})
            for (const auto& [id, e] : db().PartitionEntries(p))
                out[id] = e->Stamp();
        return out;
    }
    // A category drop needs the category group rows from the first grouping flag. A day drop needs
    // the day rows from the first group-rows flag, such as "March, 12".
    void Modes(Command c)
    {
        list->SetGrouping(c == Command::DropOnCategory, false, false, false,
                          c != Command::DropOnCategory && c != Command::DropOnDay, false);
        list->SetGroupRows(c == Command::DropOnDay, false, false, false, false, true);
    }
    // Both drop targets, "Dining out" and the day row of the 12th, exist only because of the
    // anchor entry.
    void Run(Command c)
    {
        listpanels::TBulkActionValues v;
        switch (c) {
        case Command::Delete: list->BtDeleteClick(); break;
        case Command::BulkCategory:
            v.categoryId = dining;
            list->ApplyActionToSelection(listpanels::baCategory, v);
            break;
        case Command::BulkStatus:
            // With both checkboxes cleared, the expected result below is the reconciled status.
            v.unclearedChecked = v.clearedChecked = false;
            list->ApplyActionToSelection(listpanels::baStatus, v);
            break;
        case Command::BulkComment:
            v.renameText = u"checked";
            list->ApplyActionToSelection(listpanels::baComment, v);
            break;
        case Command::DropOnCategory: list->DropOn(Find(u"Dining out")); break;
        case Command::DropOnDay: list->DropOn(Find(u"March, 12")); break;
        }
    }
    kelbo::TScheduledTransaction Schedule()
    {
        return Load<kelbo::TScheduledTransaction>(schedule, kelbo::kPartDirectories);
    }
    kelbo::TSplit Split() { return Load<kelbo::TSplit>(split, kelbo::kPartDirectories); }
    // What a command does to an entry of the kind that the user may change.
    void ExpectChanged(Command c, Kind k, uint64_t line, const std::map<uint64_t, uint64_t>& stampsBefore)
    {
        // Only Plain and Transfer use this id; the other kinds are checked through line, split or
        // schedule.
        const uint64_t id = k == Kind::Plain ? plain : transfer;
        switch (c) {
        case Command::Delete:
            if (k == Kind::Plain || k == Kind::Transfer) {
                EXPECT_FALSE(Exists(id));
            }
            if (k == Kind::SplitLine) {
                EXPECT_FALSE(Exists(line));
                EXPECT_TRUE(Exists(split, kelbo::kPartDirectories));
                // One of the two lines is gone, and the split header stays.
                EXPECT_EQ(Lines(split).size(), 1u);
            }
            if (k == Kind::SplitHeader) {
                EXPECT_FALSE(Exists(split, kelbo::kPartDirectories));
                EXPECT_TRUE(Lines(split).empty());
            }
            if (k == Kind::Occurrence) {
                // Deleting one occurrence deletes the whole schedule.
                EXPECT_FALSE(Exists(schedule, kelbo::kPartDirectories));
            }
            break;
        case Command::BulkCategory:
        case Command::DropOnCategory:
            if (k == Kind::Plain || k == Kind::Transfer) {
                EXPECT_EQ(Stored(id).tags.categoryId, dining);
            }
            if (k == Kind::SplitLine) {
                EXPECT_EQ(Stored(line).tags.categoryId, dining);
                // The second line keeps Groceries; this relies on Lines listing the selected first
                // line ahead of it.
                EXPECT_EQ(Lines(split).back().tags.categoryId, groceries); // the other line stays
            }
            if (k == Kind::SplitHeader) { // a split has no category: stored again unchanged
                EXPECT_NE(Split().Stamp(), stampsBefore.at(split));
            }
            if (k == Kind::Occurrence) {
                EXPECT_EQ(Schedule().tags.categoryId, dining);
            }
            break;
        case Command::BulkStatus:
            if (k == Kind::Plain || k == Kind::Transfer) {
                EXPECT_EQ(Stored(id).status, kelbo::tsReconciled);
            }
            if (k == Kind::SplitLine || k == Kind::SplitHeader) {
                // A status set through a line or the header reaches the split and every one of its
                // lines.
                EXPECT_EQ(Split().status, kelbo::tsReconciled);
                for (const kelbo::TTransaction& l : Lines(split))
                    EXPECT_EQ(l.status, kelbo::tsReconciled); // every line, selected or not
            }
            if (k == Kind::Occurrence) {
                EXPECT_EQ(Schedule().status, kelbo::tsReconciled);
            }
            break;
        case Command::BulkComment:
            if (k == Kind::Plain || k == Kind::Transfer) {
                EXPECT_EQ(Stored(id).comment, u"checked");
            }
            if (k == Kind::SplitLine) {
                EXPECT_EQ(Stored(line).comment, u"checked");
                EXPECT_EQ(Split().comment, u"");
            }
            if (k == Kind::SplitHeader) {
                EXPECT_EQ(Split().comment, u"checked");
                for (const kelbo::TTransaction& l : Lines(split))
                    EXPECT_EQ(l.comment, u""); // the lines keep theirs
            }
            if (k == Kind::Occurrence) {
                EXPECT_EQ(Schedule().comment, u"checked");
            }
            break;
        case Command::DropOnDay:
            if (k == Kind::Plain || k == Kind::Transfer) {
                EXPECT_EQ(Stored(id).date, March(12));
            }
            if (k == Kind::SplitLine) {
                EXPECT_EQ(Stored(line).date, March(12));
            }
            if (k == Kind::Occurrence) { // a schedule keeps its dates, stored again
                EXPECT_EQ(Schedule().rule.startDay, March(18));
                EXPECT_NE(Schedule().Stamp(), stampsBefore.at(schedule));
            }
            break;
        }
    }
};

TEST_F(Commands, EveryCommandOnEveryKindForEveryUserIsOneUndoStep)
{
    const Command commands[] = {Command::Delete,      Command::BulkCategory,   Command::BulkStatus,
                                Command::BulkComment, Command::DropOnCategory, Command::DropOnDay};
    const Kind kinds[] = {Kind::Plain, Kind::Transfer, Kind::SplitLine, Kind::SplitHeader, Kind::Occurrence};
    const Who users[] = {Who::Administrator, Who::User, Who::UserReadOnlyAccount, Who::UserHiddenAccount,
                         Who::UserReadOnlyCategory};
    // Indexed by Command in declaration order: Delete opens a delete step, and every other command
    // opens an edit step.
    const uint32_t undoKinds[] = {kelbo::ukDelete, kelbo::ukEdit, kelbo::ukEdit,
                                  kelbo::ukEdit,   kelbo::ukEdit, kelbo::ukEdit};
    int cases = 0;
    for (Command c : commands)
        for (Kind k : kinds) {
            // A drop never changes a split header (there is none in its modes).
            if ((c == Command::DropOnCategory || c == Command::DropOnDay) && k == Kind::SplitHeader)
                continue;
            for (Who who : users) {
                SCOPED_TRACE(std::string(Name(c)) + ", " + Name(k) + ", " + Name(who));
                ++cases;
                // The administrator sets the restriction, fills and selects. Ann logs in only for
                // the command, so a row whose account is hidden from her can still be selected.
                ASSERT_TRUE(db().Login(0));
                Restrict(who, true);
                Modes(c);
                Fill();
                vt::PVirtualNode row = RowOfKind(k);
                ASSERT_NE(row, nullptr);
                Select({row});
                // Read before the command, since a delete removes this line.
                const uint64_t line = FirstLine();
                if (who != Who::Administrator) {
                    ASSERT_TRUE(db().Login(ann));
                }
                const auto before = Snapshot();
                const auto stampsBefore = Stamps();
                const uint32_t stepBefore = db().UndoStepNumber();
                // Clearing the received messages makes the refresh count below belong to this
                // command alone.
                host->received.clear();

                Run(c);
                vcl::hooks::DrainMessages();
                EXPECT_EQ(host->Count(UM_REFRESH), 1);
                // Whether allowed or refused, a command may open at most one undo step.
                EXPECT_LE(db().UndoStepNumber(), stepBefore + 1);
                const bool allowed = who == Who::Administrator || who == Who::User;
                if (allowed) {
                    ExpectChanged(c, k, line, stampsBefore);
                    EXPECT_EQ(db().UndoStepNumber(), stepBefore + 1);
                    EXPECT_EQ(db().CanUndo(), undoKinds[static_cast<int>(c)]);
                    db().Undo();
                    EXPECT_EQ(Snapshot(), before) << "one Undo takes the whole command back";
                } else {
                    EXPECT_EQ(Snapshot(), before);
                    EXPECT_EQ(Stamps(), stampsBefore) << "nothing was stored again";
                    if (db().UndoStepNumber() > stepBefore)
                        db().Undo(); // an empty step (a drop opens its step up front)
                }
                // Back as administrator, because only that login lifts the restriction for the
                // next case.
                ASSERT_TRUE(db().Login(0));
                Restrict(who, false);
            }
        }
    // 6 commands × 5 kinds × 5 users = 150, minus the 2 drops × 5 users skipped for the split
    // header, gives 140.
    EXPECT_EQ(cases, 6 * 5 * 5 - 2 * 5);
}

TEST_F(Commands, DeleteSeveralRowsInOneStepAndNothingForGroupRows)
{
    // A third entry, in the card account, so the deletion covers entries from more than one
    // account.
    const uint64_t third = AddTx({.from = card, .amount = 7, .date = March(9), .description = u"Third"});
    db().ClearUndoHistory();
    list->SetGroupRows(false, true, false, false, true, true);
    list->SetGrouping(false, false, false, false, true, false);
    Fill();
    // No selection: nothing at all, not even a refresh.
    list->BtDeleteClick();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_REFRESH), 0);
    // Group rows only: no undo step, but the list is rebuilt.
    Select({list->IncomeNode(), list->TotalNode()});
    list->BtDeleteClick();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    // Group rows alone give a refresh but no undo step at all.
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    // Three entries and the split header with one of its own lines.
    Select({EntryNode(plain), EntryNode(transfer), EntryNode(third), EntryNode(split), EntryNode(FirstLine())});
    list->BtDeleteClick();
    EXPECT_FALSE(Exists(plain));
    EXPECT_FALSE(Exists(transfer));
    EXPECT_FALSE(Exists(third));
    EXPECT_FALSE(Exists(split, kelbo::kPartDirectories));
    EXPECT_EQ(db().CanUndo(), kelbo::ukDelete);
    // One Undo brings back all four entries, and the split with both lines.
    db().Undo();
    EXPECT_TRUE(Exists(plain));
    EXPECT_TRUE(Exists(third));
    EXPECT_EQ(Lines(split).size(), 2u);
    // Only one step was recorded, so nothing is left to undo.
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
}

TEST_F(Commands, BulkActionsThroughThePanelMessage)
{
    list->SetGroupRows(false, false, false, false, false, true);
    list->SetGrouping(false, false, false, false, true, false);
    Fill();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->host, list->Handle());
    EXPECT_EQ(actions->categoryKind, 4u);
    EXPECT_TRUE(actions->shown.categorize && actions->shown.access && !actions->shown.priority &&
                !actions->shown.eventStatus);

    // Tags: appended, an entry that has the tag keeps it once; the empty list clears.
    kelbo::TTransaction p = Stored(plain);
    // Plain already holds tagA beforehand, which checks that appending the same tag does not store
    // it twice.
    p.tags.tagIds = {tagA};
    db().BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TTransaction>(p);
    db().StoreEntry(e, kelbo::CurrentStamp());
    Fill();
    Select({EntryNode(plain), EntryNode(transfer)});
    actions->values.tagIds = {tagA};
    actions->Post(listpanels::baTags);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Stored(plain).tags.tagIds, std::vector<uint64_t>{tagA});
    EXPECT_EQ(Stored(transfer).tags.tagIds, std::vector<uint64_t>{tagA});
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    actions->values.tagIds.clear();
    actions->Post(listpanels::baTags);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(Stored(plain).tags.tagIds.empty());

    // Several occurrences of one schedule store it once.
    std::vector<vt::PVirtualNode> occurrences;
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
        if (VTRow* r = RowOf(n); r && r->isOccurrence)
            occurrences.push_back(n);
    ASSERT_EQ(occurrences.size(), 2u);
    Select({occurrences[0], occurrences[1]});
    // Journal entries from this index onward belong to the favourite action only.
    const size_t journal = db().journal.size();
    actions->values.favouriteChecked = true;
    actions->Post(listpanels::baFavourite);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Schedule().customCheck, 1);
    size_t scheduleStores = 0;
    for (size_t i = journal; i < db().journal.size(); ++i)
        scheduleStores += db().journal[i].entryId == schedule;
    // Two occurrences of one schedule are selected, yet the schedule is stored once.
    EXPECT_EQ(scheduleStores, 1u);

    // The owner code: only the administrator hands entries over, also every line of a
    // selected split.
    Select({EntryNode(plain), EntryNode(split)});
    actions->values.ownerId = ann;
    actions->Post(listpanels::baOwner);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Stored(plain).Owner(), ann);
    EXPECT_EQ(Split().Owner(), ann);
    for (const kelbo::TTransaction& l : Lines(split))
        EXPECT_EQ(l.Owner(), ann);
    Fill();
    ASSERT_TRUE(db().Login(ann));
    Select({EntryNode(transfer)});
    actions->values.ownerId = 0;
    actions->Post(listpanels::baOwner);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Stored(transfer).Owner(), 0u);
    ASSERT_TRUE(db().Login(0));

    // No entry selected: no undo step, a refresh all the same.
    Fill();
    Tree().ClearSelection();
    db().ClearUndoHistory();
    host->received.clear();
    // Unlike delete, an empty selection here still posts a refresh.
    list->ApplyActionToSelection(listpanels::baComment, {});
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
}

TEST_F(Commands, ABulkCategoryThatIsReadOnlyForTheUserChangesNothing)
{
    list->SetGroupRows(false, false, false, false, false, false);
    Fill();
    // Dining, the target category, is made read-only while the administrator is logged in. Ann
    // then tries to move entries into it.
    Flag<kelbo::TCategory>(dining, 1, 0);
    ASSERT_TRUE(db().Login(ann));
    Select({EntryNode(plain), EntryNode(transfer)});
    const auto before = Snapshot();
    listpanels::TBulkActionValues v;
    v.categoryId = dining;
    list->ApplyActionToSelection(listpanels::baCategory, v);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Commands, DragAndDropRules)
{
    list->SetGrouping(true, false, false, false, false, false);
    list->SetGroupRows(false, false, false, false, false, false);
    Fill();
    // Group rows alone cannot be dragged; an entry among them can.
    Select({Find(u"Groceries")});
    EXPECT_FALSE(list->DragAllowed());
    Select({Find(u"Groceries"), EntryNode(plain)});
    EXPECT_TRUE(list->DragAllowed());
    // Drags are accepted from the tree itself but not from the host.
    EXPECT_TRUE(list->DragOverAccepts(&Tree()));
    EXPECT_FALSE(list->DragOverAccepts(host));

    // A drop on an entry row drops on its parent group.
    Select({EntryNode(plain)});
    // The anchor sits in the Dining out group, so the dropped entry takes its category.
    list->DropOn(EntryNode(anchor));
    EXPECT_EQ(Stored(plain).tags.categoryId, dining);
    vcl::hooks::DrainMessages();
    Fill();
    // A drop on an entry at the top level does nothing at all.
    const uint64_t loose = AddTx({.from = card, .amount = 2, .date = March(4), .description = u"Loose"});
    db().ClearUndoHistory();
    Fill();
    Select({EntryNode(plain)});
    host->received.clear();
    list->DropOn(EntryNode(loose));
    vcl::hooks::DrainMessages();
    // The history was cleared, so step 0 means the drop opened no step at all.
    EXPECT_EQ(db().UndoStepNumber(), 0u);
    EXPECT_EQ(host->Count(UM_REFRESH), 0);

    // Through the tree's own drag: the drop expands the target and clears the
    // category on a row that is no directory group.
    list->SetGrouping(true, false, false, false, false, false);
    // The second group-rows flag brings the Income and Expenses rows that serve as the drop
    // target.
    list->SetGroupRows(false, true, false, false, false, false);
    Fill();
    Select({EntryNode(plain)});
    ASSERT_TRUE(Tree().BeginDrag(EntryNode(plain)));
    const vcl::TRect target = Tree().GetDisplayRect(list->ExpensesNode(), vt::NoColumn);
    // The point is 40 pixels into the Expenses row, at half its height.
    Tree().DragMoveOver(&Tree(), target.Left + 40, target.Top + target.Height() / 2);
    EXPECT_TRUE(Tree().DragDropOn(&Tree(), target.Left + 40, target.Top + target.Height() / 2));
    // Expenses is no category group, so the drop clears the category to 0.
    EXPECT_EQ(Stored(plain).tags.categoryId, 0u);
    EXPECT_EQ(db().CanUndo(), kelbo::ukEdit);
}

} // namespace
