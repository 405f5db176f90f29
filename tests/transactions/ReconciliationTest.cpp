// Reconciliation support: ticks on the top-level rows, their sum, ticking all, and the
// write-back of the ticks as reconciled and uncleared states in one undo step.
#include "tests/transactions/TransactionsFixture.h"

using namespace transactions_test;

namespace {

// Each test starts from a register of the checking account: an uncleared income of 100, uncleared
// outgoings of 40 and 10.5, and an outgoing of 7 left at the helper's default status, which the
// first test finds ticked. It also holds a split of 3 and 4 with the split itself uncleared, and a
// schedule of 30 from March 18.
class Reconciliation : public TransactionsTest {
protected:
    // Keys returned by the Add helpers; the tests use them both to find rows in the tree and to
    // read the stored entries back.
    uint64_t in = 0, out1 = 0, out2 = 0, cleared = 0, split = 0, schedule = 0;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        in = AddTx({.to = checking, .amount = 100, .date = March(1), .description = u"In", .status = kelbo::tsUncleared});
        out1 = AddTx({.from = checking, .amount = 40, .date = March(2), .description = u"Out one",
                      .status = kelbo::tsUncleared});
        out2 = AddTx({.from = checking, .amount = 10.5, .date = March(3), .description = u"Out two",
                      .status = kelbo::tsUncleared});
        cleared = AddTx({.from = checking, .amount = 7, .date = March(4), .description = u"Was cleared"});
        split = AddSplit(checking, March(5), u"Market",
                         {{.from = checking, .amount = 3, .description = u"A", .status = kelbo::tsUncleared},
                          {.from = checking, .amount = 4, .description = u"B", .status = kelbo::tsCleared}},
                         kelbo::tsUncleared);
        schedule = AddSchedule({.from = checking, .amount = 30, .description = u"Gym", .status = kelbo::tsUncleared},
                               March(18));
        // Clearing here means the undo checks in the tests see only the steps that
        // ApplyReconciliation or the test itself opens.
        db().ClearUndoHistory();
        Bind(false, true);
        // The third group-row flag stays off, so no Transfers group row exists and the entries are
        // top-level rows; the last test turns it on.
        list->SetGroupRows(false, false, false, false, false, true);
        list->SetListOptions(false, false, false, true, false, false);
        list->SetGrouping(false, false, false, false, true, false);
        Show();
    }
    // As the reconciliation window fills its list: the register of one account.
    void Show()
    {
        // Only checking is passed as the account filter; the third test queries with an empty list
        // instead, which also brings in an entry on the card account.
        kelbo::TTransactions entries;
        db().QueryTransactions(entries, usd, March(1), March(31), {checking}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
        list->ShowEntries(entries, usd);
    }
    void Tick(uint64_t key, bool on)
    {
        // The state is set from code, which the first test shows raises no UM_CHECK_CHANGED for
        // the host.
        Tree().SetCheckState(EntryNode(key), on ? vt::TCheckState::csCheckedNormal : vt::TCheckState::csUncheckedNormal);
    }
};

TEST_F(Reconciliation, TicksAndTheirSum)
{
    // Boxes start ticked for cleared entries; the split's lines carry none.
    EXPECT_TRUE(vt::IsChecked(Tree().CheckState(EntryNode(cleared))));
    EXPECT_FALSE(vt::IsChecked(Tree().CheckState(EntryNode(in))));
    EXPECT_EQ(Tree().CheckType(EntryNode(split)), vt::TCheckType::ctCheckBox);
    EXPECT_EQ(Tree().CheckType(EntryNode(Lines(split).front().Id())), vt::TCheckType::ctNone);
    // Only the cleared outgoing of 7 starts ticked, and outgoings count negative: -7.
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), -7);

    Tick(cleared, false);
    Tick(in, true);
    Tick(out1, true);
    Tick(out2, true);
    // With the income and both uncleared outgoings ticked: 100 - 40 - 10.5 = 49.5.
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), 49.5);
    Tick(out1, false);
    // Unticking the outgoing of 40 gives 100 - 10.5 = 89.5.
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), 89.5);

    host->received.clear();
    list->CheckAll(false);
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), 0);
    list->CheckAll(true);
    double all = 0;
    // Walks top-level siblings only, so the split's lines are not added on top of the split's own
    // amount.
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = n->NextSibling)
        all += RowOf(n)->amount;
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), all);
    // Messages are posted, so they are drained before counting; otherwise a wrongly sent one would
    // go unseen.
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_CHECK_CHANGED), 0); // no event for ticks set by code

    // The user's tick is reported to the host.
    Tree().ToggleCheck(EntryNode(in));
    // ToggleCheck above acts as the user's click; exactly one notification is counted, since the
    // host's record was cleared before CheckAll.
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_CHECK_CHANGED), 1);
}

TEST_F(Reconciliation, WriteBackInOneUndoStepWithSplitLinesTakingTheSplitsStatus)
{
    list->CheckAll(false);
    Tick(in, true);
    Tick(split, true);
    // The schedule's occurrence rows are ticked too, so the test can show the schedule entry is
    // left untouched even when they are ticked.
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = n->NextSibling)
        if (RowOf(n)->isOccurrence)
            Tree().SetCheckState(n, vt::TCheckState::csCheckedNormal);
    // Whole-database snapshot taken before the write, so Undo can be shown to restore it exactly.
    const auto before = Snapshot();
    const auto scheduleBefore = db().FindEntry(schedule, kelbo::kPartDirectories)->Stamp();
    list->ApplyReconciliation();

    EXPECT_EQ(Stored(in).status, kelbo::tsReconciled);
    EXPECT_EQ(Stored(out1).status, kelbo::tsUncleared);
    // cleared was unticked by CheckAll(false), so the write-back turns it from cleared into
    // uncleared.
    EXPECT_EQ(Stored(cleared).status, kelbo::tsUncleared); // unticked: uncleared again
    // FindEntry returns a base pointer; the split is copied through a cast so its status can be
    // read.
    kelbo::TSplit s = *static_cast<const kelbo::TSplit*>(db().FindEntry(split, kelbo::kPartDirectories));
    EXPECT_EQ(s.status, kelbo::tsReconciled);
    for (const kelbo::TTransaction& line : Lines(split))
        EXPECT_EQ(line.status, kelbo::tsReconciled) << "a split's lines take its status";
    EXPECT_EQ(db().FindEntry(schedule, kelbo::kPartDirectories)->Stamp(), scheduleBefore); // occurrences: nothing

    // All status writes, including the split and its lines, form a single step of kind
    // ukReconciliation.
    EXPECT_EQ(db().CanUndo(), kelbo::ukReconciliation);
    EXPECT_EQ(db().UndoStepNumber(), 1u);
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Reconciliation, EntriesTheUserMayNotChangeArePassedOver)
{
    const uint64_t ann = AddUser(u"Ann");
    // The checking account is copied, given its texts and new access values, and stored back as an
    // edit.
    kelbo::TAccount locked = *static_cast<const kelbo::TAccount*>(db().FindEntry(checking, kelbo::kPartDirectories));
    locked.LoadTexts(db());
    locked.SetAccess(1, 0, 0);
    db().BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(locked);
    db().StoreEntry(e, kelbo::CurrentStamp());
    const uint64_t onCard = AddTx({.from = card, .amount = 2, .date = March(6), .description = u"Card",
                                .status = kelbo::tsUncleared});
    db().ClearUndoHistory();
    kelbo::TTransactions entries;
    // No account filter, so the card entry is listed alongside the checking ones and CheckAll
    // ticks them all.
    db().QueryTransactions(entries, usd, March(1), March(31), {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    list->ShowEntries(entries, usd);
    list->CheckAll(true);
    // Logged in as Ann, the checking entries stay uncleared while the card entry is reconciled.
    ASSERT_TRUE(db().Login(ann));
    list->ApplyReconciliation();
    EXPECT_EQ(Stored(in).status, kelbo::tsUncleared);
    EXPECT_EQ(static_cast<const kelbo::TSplit*>(db().FindEntry(split, kelbo::kPartDirectories))->status,
              kelbo::tsUncleared);
    EXPECT_EQ(Stored(onCard).status, kelbo::tsReconciled);
    // Logging back in with 0 restores the state that teardown runs under.
    ASSERT_TRUE(db().Login(0));
}

TEST_F(Reconciliation, AnEmptyListWritesNothing)
{
    // No rows: ApplyReconciliation opens no undo step at all, and the sum is 0.
    list->ShowEntries({}, usd);
    list->ApplyReconciliation();
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), 0);
}

// With group rows (as the reconciliation dialog has them) the entries sit below the
// Income and expenses and Transfers rows: their ticks count and are written all the
// same, and a caller's open step takes the writes.
TEST_F(Reconciliation, TicksBelowGroupRowsCountAndGoIntoTheCallersStep)
{
    const uint64_t transfer = AddTx({.from = checking, .to = savings, .amount = 50, .date = March(6),
                                     .description = u"Move", .status = kelbo::tsUncleared});
    db().ClearUndoHistory();
    list->SetGroupRows(false, false, true, false, false, true);
    Show();
    ASSERT_NE(list->TransfersNode(), nullptr);
    EXPECT_EQ(EntryNode(transfer)->Parent, list->TransfersNode());
    // The transfer starts unticked, so the sum is still the -7 of the cleared outgoing.
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), -7);
    Tick(transfer, true);
    Tick(in, true);
    // The transfer of 50 out of checking counts negative even below the Transfers row: -7 - 50 +
    // 100 = 43.
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), -7 - 50 + 100);
    list->CheckAll(true);
    // Everything ticked: the split counts as 3 + 4 = 7, and the schedule of 30 appears twice in
    // March from the 18th.
    EXPECT_DOUBLE_EQ(list->CheckedAmountSum(), 100 - 40 - 10.5 - 7 - 7 - 50 - 2 * 30) << "the gym twice";
    Tick(out1, false);

    const uint64_t account = AddAccount(u"Touched in the same step", usd, 1);
    db().ClearUndoHistory();
    const auto before = Snapshot();
    // The caller opens a ukReconciliation step and stores an account change in it before the
    // write-back.
    db().BeginUndoStep(kelbo::ukReconciliation);
    kelbo::TAccount a = Load<kelbo::TAccount>(account, kelbo::kPartDirectories);
    a.lastReconciliation = today;
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
    db().StoreEntry(e, kelbo::CurrentStamp());
    // With false, ApplyReconciliation writes into the step already open rather than starting its
    // own, as the step count of 1 and the undo back to the snapshot show.
    list->ApplyReconciliation(false);
    EXPECT_EQ(Stored(transfer).status, kelbo::tsReconciled);
    EXPECT_EQ(Stored(out1).status, kelbo::tsUncleared);
    EXPECT_EQ(db().UndoStepNumber(), 1u) << "one step for the account and the ticks";
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
