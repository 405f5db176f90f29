// Where the rows of the transactions list go: day rows and "Awaiting approval", the
// fixed group rows, directory groups, split headers with their lines, description
// groups, scheduled occurrences, and the rules for future and uncleared entries; and
// what a selection of those rows sums.
#include "tests/transactions/TransactionsFixture.h"

using namespace transactions_test;

namespace {

struct SelectionStep;

class Placement : public TransactionsTest {
protected:
    uint64_t loan = 0, rent = 0, pending = 0, futureBill = 0, gym = 0, split = 0, transfer = 0;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        kelbo::TLoan l;
        l.name = u"Car loan";
        loan = Add(l);
        AddTx({.to = checking, .amount = 3000, .date = March(1), .description = u"Salary", .category = salary});
        AddTx({.from = checking, .amount = 300, .date = March(3), .description = u"Car loan payment", .loan = loan});
        rent = AddTx({.from = checking, .amount = 1200, .date = March(5), .description = u"Rent", .category = home});
        transfer = AddTx({.from = checking, .to = savings, .amount = 500, .date = March(8), .description = u"To savings"});
        AddTx({.from = checking, .amount = 50, .date = March(10), .description = u"Groceries A", .category = groceries,
               .payee = shop});
        split = AddSplit(checking, March(11), u"Market",
                         {{.from = checking, .amount = 25, .description = u"Veg", .category = groceries},
                          {.from = checking, .amount = 15, .description = u"Snack", .category = dining}});
        AddTx({.from = card, .amount = 30, .date = March(12), .description = u"Groceries B", .category = groceries,
               .member = bob});
        AddTx({.from = card, .amount = 40, .date = March(14), .description = u"Dinner", .status = kelbo::tsReconciled,
               .category = dining, .project = trip});
        pending = AddTx({.from = checking, .amount = 20, .date = March(15), .description = u"Pending",
                         .status = kelbo::tsUncleared, .category = food});
        futureBill = AddTx({.from = checking, .amount = 80, .date = March(20), .description = u"Future bill",
                            .category = home});
        gym = AddSchedule({.from = card, .amount = 30, .description = u"Gym", .category = home}, March(18));
        Bind();
    }
    void Modes(bool byDay, bool apart, bool transfers, bool loans, bool total, bool future)
    {
        list->SetGroupRows(byDay, apart, transfers, loans, total, future);
    }
    // The selection tests' rows below Groceries: Bakery with Bread and Cake (awaiting
    // approval).
    void AddBakery()
    {
        const uint64_t bakery = AddCategory(u"Bakery", groceries);
        AddTx({.from = card, .amount = 6, .date = March(9), .description = u"Bread", .category = bakery});
        AddTx({.from = card, .amount = 9, .date = March(13), .description = u"Cake", .status = kelbo::tsUncleared,
               .category = bakery});
    }
    // Fills the list in a mode of the selection tests: day rows or category groups,
    // income and expenses apart or not, split headers with their lines; `addTools`
    // first adds the split Tools awaiting approval (once, for the split modes).
    void FillSelectionMode(bool byDay, bool apart, bool splits, bool addTools)
    {
        Modes(byDay, apart, false, false, true, false);
        list->SetGrouping(!splits, false, false, false, splits, false);
        if (addTools)
            AddSplit(card, March(12), u"Tools",
                     {{.from = card, .amount = 3, .description = u"Nails", .category = home},
                      {.from = card, .amount = 2, .description = u"Glue", .category = home}},
                     kelbo::tsUncleared);
        Fill();
    }
    // Fills the list in the selection mode `mode` (an index into kSelectionModes) unless
    // `filled` says it is filled so already, then expands every row and focuses the tree.
    void FillSelectionModeOf(int mode, int& filled);
    // A click on the desktop in the middle of the row, brought into view first, with the
    // modifier keys of `shift` held.
    void DesktopClickRow(vt::PVirtualNode n, vcl::TShiftState shift)
    {
        Tree().ScrollIntoView(n, false);
        const vcl::TRect r = Tree().GetDisplayRect(n, vt::NoColumn);
        const int header = Tree().Header().EffectiveHeight();
        vcl::hooks::DesktopClick(Tree(), r.Left + r.Width() / 2, header + r.Top + r.Height() / 2, shift);
    }
    // Runs a step of a selection on the desktop and waits until the list has told its
    // host of the change.
    bool RunStep(const SelectionStep& step);
    // Fills the list in the selection mode `mode` unless it is filled so (see
    // FillSelectionModeOf), collapses the rows named, then selects on the desktop:
    // Select all first when `all`, then the steps.
    testing::AssertionResult SelectOnTheDesktop(int mode, int& filled, const std::vector<const char16_t*>& collapsed,
                                                bool all, const std::vector<SelectionStep>& steps);
    // Every row expanded, the tree focused.
    void ExpandAllAndFocus()
    {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            Tree().SetExpanded(n, true);
        Tree().SetFocus();
    }
};

struct PlacementCase {
    const char* name;
    bool byDay, apart, transfers, loans, total, future;
    bool category, family, payee, project, splits, description;
    const char* outline;
};

const PlacementCase kCases[] = {
    {"by day, future shown: due uncleared waits, days in register order", true, false, false, false, true, true,
     false, false, false, false, false, false,
     "Awaiting approval\n"
     "  Pending (grey) (excluded)\n"
     "Total\n"
     "March, 1\n  Salary\n"
     "March, 3\n  Car loan payment\n"
     "March, 5\n  Rent\n"
     "March, 8\n  To savings\n"
     "March, 10\n  Groceries A\n"
     "March, 11\n  Snack\n  Veg\n"
     "March, 12\n  Groceries B\n"
     "March, 14\n  Dinner\n"
     "March, 18\n  Gym (grey)\n"
     "March, 20\n  Future bill (grey)\n"
     "March, 25\n  Gym (grey)\n"},
    {"income and expenses apart, no future: a transfer of 0 for the set goes to Income", false, true, false, false,
     true, false, false, false, false, false, false, false,
     "Income\n  Salary\n  To savings\n"
     "Expenses\n  Car loan payment\n  Dinner\n  Groceries A\n  Groceries B\n  Pending (grey) (excluded)\n  Rent\n"
     "  Snack\n  Veg\n"
     "Total\n"},
    {"one income-and-expenses row beside transfers and loans, by category", false, false, true, true, false, true,
     true, false, false, false, false, false,
     "Income and expenses\n"
     "  Food\n"
     "    Dining out\n      Dinner\n      Snack\n"
     "    Groceries\n      Groceries A\n      Groceries B\n      Veg\n"
     "    Pending (grey) (excluded)\n"
     "  Home\n    Future bill (grey)\n    Gym (grey)\n    Gym (grey)\n    Rent\n"
     "  Salary\n    Salary\n"
     "Transfers\n  To savings\n"
     "Loans\n  Car loan payment\n"},
    {"no fixed rows: entries at the top, grouped by payee, family member and project", false, false, false, false,
     false, false, false, true, true, true, false, false,
     "Bob\n  Groceries B\n"
     "Corner shop\n  Groceries A\n"
     "Trip\n  Dinner\n"
     "Car loan payment\nPending (grey) (excluded)\nRent\nSalary\nSnack\nTo savings\nVeg\n"},
    {"split grouping: lines under their split header, no directory levels", false, true, false, false, false, false,
     true, false, false, false, true, false,
     "Income\n  Salary\n  To savings\n"
     "Expenses\n  Car loan payment\n  Dinner\n  Groceries A\n  Groceries B\n"
     "  Market\n    Snack\n    Veg\n"
     "  Pending (grey) (excluded)\n  Rent\n"},
};

TEST_F(Placement, TableOfModes)
{
    for (const PlacementCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Modes(c.byDay, c.apart, c.transfers, c.loans, c.total, c.future);
        list->SetGrouping(c.category, c.family, c.payee, c.project, c.splits, c.description);
        Fill();
        EXPECT_EQ(Outline(), c.outline);
    }
}

TEST_F(Placement, RowsKeepTheirNodesAndGroupsOpenAgainAtARefill)
{
    Modes(false, true, false, false, true, false);
    list->SetGrouping(true, false, false, false, false, false);
    Fill();
    vt::PVirtualNode rentNode = EntryNode(rent);
    vt::PVirtualNode expenses = list->ExpensesNode();
    ASSERT_NE(rentNode, nullptr);
    Tree().SetSelected(rentNode, true);
    Tree().SetExpanded(expenses, false);
    Fill();
    EXPECT_EQ(EntryNode(rent), rentNode);
    EXPECT_TRUE(Tree().Selected(rentNode));
    EXPECT_TRUE(Tree().Expanded(list->ExpensesNode()));
    // A removed entry's row goes with the sweep; its empty category group too.
    db().RemoveTransaction(rent);
    db().RemoveTransaction(futureBill);
    db().RemoveScheduledTransaction(gym);
    Fill();
    EXPECT_EQ(EntryNode(rent), nullptr);
    EXPECT_EQ(Find(u"Home"), nullptr);
}

TEST_F(Placement, FutureEntriesAndOccurrences)
{
    Modes(true, false, false, false, false, false);
    Fill();
    EXPECT_EQ(EntryNode(futureBill), nullptr); // future entries not shown
    Modes(true, false, false, false, false, true);
    Fill();
    vt::PVirtualNode bill = EntryNode(futureBill);
    ASSERT_NE(bill, nullptr);
    EXPECT_TRUE(RowOf(bill)->greyed);
    EXPECT_FALSE(RowOf(bill)->excluded);
    // Occurrences carry their schedule, greyed but counted.
    int occurrences = 0;
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
        if (VTRow* r = RowOf(n); r && r->isOccurrence) {
            ++occurrences;
            EXPECT_EQ(r->scheduledId, gym);
            EXPECT_TRUE(r->greyed);
            EXPECT_FALSE(r->excluded);
        }
    EXPECT_EQ(occurrences, 2);
    // The due uncleared entry dated tomorrow is no longer due: it goes under its day.
    kelbo::TTransaction p = Stored(pending);
    p.date = March(16);
    db().BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TTransaction>(p);
    db().StoreEntry(e, kelbo::CurrentStamp());
    Fill();
    EXPECT_EQ(Caption(EntryNode(pending)->Parent), u"March, 16");
    EXPECT_FALSE(RowOf(EntryNode(pending))->excluded);
    EXPECT_EQ(Find(u"Awaiting approval"), nullptr);
}

// The rows awaiting approval count in no sum: their group shows no amount (a 0.00
// above -20.00 would read as their sum), while a group that counts shows its sum.
TEST_F(Placement, TheGroupAwaitingApprovalShowsNoSumOfItsRows)
{
    ShowAllColumns(30);
    Modes(true, false, false, false, true, false);
    Fill();
    const vt::PVirtualNode waiting = Find(u"Awaiting approval");
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(Text(EntryNode(pending), TransactionColumn::Amount), db().FormatAmount(-20, usd, false));
    EXPECT_EQ(Text(waiting, TransactionColumn::Amount), u"");
    EXPECT_EQ(Text(Find(u"March, 5"), TransactionColumn::Amount), db().FormatAmount(-1200, usd, false));
}

TEST_F(Placement, DescriptionGroupsGatherEqualDescriptionsIgnoringCase)
{
    AddTx({.from = card, .amount = 5, .date = March(2), .description = u"Coffee"});
    AddTx({.from = card, .amount = 6, .date = March(4), .description = u"coffee"});
    AddTx({.from = card, .amount = 7, .date = March(6), .description = u"COFFEE"});
    Modes(false, false, false, false, false, false);
    list->SetGrouping(false, false, false, false, false, true);
    Fill();
    // The group is named after the entry that made it, the second of its kind.
    vt::PVirtualNode group = Find(u"coffee");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(RowOf(group)->kind, rkDescriptionGroup);
    EXPECT_EQ(Tree().ChildCount(group), 3u);
    // The group sums its entries.
    EXPECT_DOUBLE_EQ(RowOf(group)->amount, -18);
    Fill(); // made anew at every fill, still one group
    EXPECT_EQ(Tree().ChildCount(Find(u"coffee")), 3u);
}

// The rows the list makes at every fill and never stores (the coming occurrences of a
// schedule, the groups of equal descriptions) take ids the store keeps nowhere: however
// often the Transactions page is filled, the book of the ids the store issued (which
// every save walks and every merge reads) holds what it held after the first fill.
TEST_F(Placement, RefillsLeaveTheIssuedIdBookAsItWas)
{
    AddTx({.from = card, .amount = 5, .date = March(2), .description = u"Coffee"});
    AddTx({.from = card, .amount = 6, .date = March(4), .description = u"coffee"});
    Modes(false, false, false, false, false, true);
    list->SetGrouping(false, false, false, false, false, true);
    Fill();
    const auto made = [&] {
        std::pair<int, int> count; // coming occurrences, description groups
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n)) {
            count.first += RowOf(n)->isOccurrence;
            count.second += RowOf(n)->kind == rkDescriptionGroup;
        }
        return count;
    };
    ASSERT_EQ(made(), std::make_pair(2, 2)) << "Gym on the 18th and the 25th; their group and the coffee group";
    const size_t book = db().IssuedIdBook().Size();
    for (int i = 0; i < 300; ++i)
        Fill();
    EXPECT_EQ(made(), std::make_pair(2, 2));
    EXPECT_EQ(db().IssuedIdBook().Size(), book);
}

TEST_F(Placement, ScheduledListShowsEachScheduleOnce)
{
    list->Detach();
    list->Init(host->Handle(), u"TestList", false, false, true, false);
    list->Localize();
    AddSchedule({.from = card, .amount = 9, .description = u"Virtual plan"}, March(30), 1);
    ShowAllColumns(30);
    list->SetGroupRows(false, false, false, false, false, true);
    list->ReloadScheduledFromFilters(false, true);
    vt::PVirtualNode gymRow = Find(u"Gym");
    vt::PVirtualNode plan = Find(u"Virtual plan");
    ASSERT_NE(gymRow, nullptr);
    ASSERT_NE(plan, nullptr);
    EXPECT_FALSE(RowOf(gymRow)->greyed);
    EXPECT_TRUE(RowOf(plan)->greyed); // a virtual rule
    EXPECT_EQ(RowOf(gymRow)->scheduledId, gym);
    EXPECT_EQ(Text(gymRow, C::Date), u"18.03.2024");
    EXPECT_EQ(Cell(gymRow, C::Date)->imageIndexes, std::vector<int32_t>{TransactionIcon::ScheduledDate});
    // No caption icon in this mode, and no Balance column.
    EXPECT_TRUE(Cell(gymRow, C::Name)->imageIndexes.empty());
    EXPECT_EQ(Cell(gymRow, C::Balance), nullptr);
    EXPECT_EQ(list->CurrencyId(), usd);
}

// ---- the selection's sum ----------------------------------------------------------

struct SumCase {
    const char* name;
    bool byDay, apart, transfers, loans, future;
    bool category, family, payee, project, splits, description;
    bool checkingOnly; // the list of the checking account alone, else of every account
};

const SumCase kSumCases[] = {
    {"by day, future shown, splits under their headers", true, false, false, false, true, false, false, false, false,
     true, false, false},
    {"income and expenses apart by category, the checking account alone", false, true, false, false, false, true,
     false, false, false, false, false, true},
    {"one income-and-expenses row beside transfers and loans, by category, future", false, false, true, true, true,
     true, false, false, false, false, false, false},
    {"income and expenses apart, split grouping", false, true, false, false, false, false, false, false, false, true,
     false, false},
    {"no fixed rows, by payee, family member, project and description, future", false, false, false, false, true,
     false, true, true, true, false, true, false},
    {"one income-and-expenses row beside transfers, split grouping, the checking account alone", false, false, true,
     false, false, false, false, false, false, true, false, true},
};

// What the tool bar adds to a sum that leaves out selected entries awaiting approval.
const std::u16string kNotCounted = u" (awaiting approval not counted)";

bool Below(vt::PVirtualNode n, vt::PVirtualNode group)
{
    for (n = n->Parent; n; n = n->Parent)
        if (n == group)
            return true;
    return false;
}

// The selection's sum follows the rule of the group rows and the Total row: what
// awaits approval (an entry, a split, a transfer) counts in none of them, a split's
// lines add up under it, and a transfer counts with its amount for the list. So a
// group row or split header selected alone stands for exactly what its rows stand
// for, and Select all sums what the Total row shows, under every view and grouping.
TEST_F(Placement, ASelectedGroupRowSumsAsItsRowsAndSelectAllAsTheTotalRow)
{
    AddSplit(card, March(13), u"Hardware",
             {{.from = card, .amount = 8, .description = u"Screws", .category = home},
              {.from = card, .amount = 4, .description = u"Tape", .category = groceries}},
             kelbo::tsUncleared);
    AddTx({.from = card, .to = checking, .amount = 50, .date = March(13), .description = u"Card payment",
           .status = kelbo::tsUncleared});
    AddTx({.from = checking, .amount = 7, .date = March(14), .description = u"Fee", .status = kelbo::tsUncleared,
           .category = home});
    for (const SumCase& c : kSumCases) {
        SCOPED_TRACE(c.name);
        Modes(c.byDay, c.apart, c.transfers, c.loans, true, c.future);
        list->SetGrouping(c.category, c.family, c.payee, c.project, c.splits, c.description);
        Fill(March(1), March(31), c.checkingOnly ? std::set<uint64_t>{checking} : std::set<uint64_t>{});
        const vt::PVirtualNode total = list->TotalNode();
        ASSERT_NE(total, nullptr);

        Tree().SetFocus();
        vcl::hooks::PressKey(Tree(), 'A', vcl::ssCtrl);
        ASSERT_EQ(Tree().SelectedCount(), Tree().TotalCount());
        bool awaiting = false; // an entry or a split (not a split's line) the sums leave out
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            awaiting = awaiting || (RowOf(n)->excluded && RowOf(n)->kind != rkFixedGroup &&
                                    (!RowOf(n->Parent) || RowOf(n->Parent)->kind != rkSplitHeader));
        EXPECT_EQ(list->SelectionSumText(),
                  db().FormatAmount(RowOf(total)->amount, usd, false) + (awaiting ? kNotCounted : u""))
            << "Select all";

        // Each group row beside the Total row (which counts nothing, so two rows are
        // selected), then its entries beside it.
        int groups = 0;
        for (vt::PVirtualNode g = Tree().GetFirst(); g; g = Tree().GetNext(g)) {
            const VTRow* row = RowOf(g);
            if (!row || row->kind == rkFixedGroup || row->kind == rkEntry || !g->FirstChild)
                continue;
            ++groups;
            SCOPED_TRACE(rtl::ToUtf8(Caption(g)));
            Tree().ClearSelection();
            Tree().SetSelected(g, true);
            Tree().SetSelected(total, true);
            const std::u16string asGroup = list->SelectionSumText();
            Tree().ClearSelection();
            Tree().SetSelected(total, true);
            for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
                if (RowOf(n)->kind == rkEntry && Below(n, g))
                    Tree().SetSelected(n, true);
            EXPECT_EQ(asGroup, list->SelectionSumText());
        }
        EXPECT_GT(groups, 0);
    }
}

// The same with the selection made by real clicks and keys on a shown list: a
// collapsed group with the row after it (Shift+Down) sums as the rows they hold,
// selected from the first to the last once expanded; Ctrl+A sums as the Total row.
TEST_F(Placement, OnTheDesktopClickedRowsSumAsTheirGroupsAndTheTotalRow)
{
    Modes(false, true, false, false, true, false);
    list->SetGrouping(true, false, false, false, false, false);
    Fill();
    const vt::PVirtualNode food = Find(u"Food"), home = Find(u"Home");
    ASSERT_NE(food, nullptr);
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(food->NextSibling, home);
    ASSERT_NE(EntryNode(pending), nullptr);
    ASSERT_EQ(EntryNode(pending)->Parent, food) << "an entry awaiting approval among the rows of Food";

    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    const auto pump = [] { vcl::hooks::ProcessDesktopEvents(); };
    const int header = Tree().Header().EffectiveHeight();
    auto click = [&](vt::PVirtualNode n) {
        Tree().ScrollIntoView(n, false);
        const vcl::TRect r = Tree().GetDisplayRect(n, vt::NoColumn);
        vcl::hooks::DesktopClick(Tree(), r.Left + 60, header + r.Top + r.Height() / 2);
        return testing_support::PumpUntil(pump, [&] { return Tree().FocusedNode() == n && Tree().SelectedCount() == 1; });
    };
    // Shift+Down until the focus reaches the row.
    auto extendTo = [&](vt::PVirtualNode last) {
        while (Tree().FocusedNode() != last) {
            const vt::PVirtualNode from = Tree().FocusedNode();
            vcl::hooks::DesktopKey(vcl::VK_DOWN, vcl::ssShift);
            if (!testing_support::PumpUntil(pump, [&] { return Tree().FocusedNode() != from; }))
                return false;
        }
        return true;
    };

    Tree().SetExpanded(food, false);
    Tree().SetExpanded(home, false);
    ASSERT_TRUE(click(food));
    ASSERT_TRUE(extendTo(home));
    const std::u16string asGroups = list->SelectionSumText();
    EXPECT_NE(asGroups, u"");

    Tree().SetExpanded(food, true);
    Tree().SetExpanded(home, true);
    vt::PVirtualNode lastOfHome = home;
    while (lastOfHome->LastChild && Tree().Expanded(lastOfHome))
        lastOfHome = lastOfHome->LastChild;
    ASSERT_TRUE(click(Tree().GetFirstChild(food)));
    ASSERT_TRUE(extendTo(lastOfHome));
    EXPECT_TRUE(Tree().Selected(EntryNode(pending)));
    EXPECT_EQ(list->SelectionSumText(), asGroups);

    vcl::hooks::DesktopKey('A', vcl::ssCtrl);
    ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return Tree().SelectedCount() == Tree().TotalCount(); }));
    EXPECT_EQ(list->SelectionSumText(), db().FormatAmount(RowOf(list->TotalNode())->amount, usd, false) + kNotCounted);
}

} // namespace

namespace {

// The rows of a selection by caption (the first row of that caption, depth first).
struct SelectionCase {
    const char* name;
    int mode;                               // index into kSelectionModes
    std::vector<const char16_t*> rows;      // clicked, the first alone, the others with Ctrl
    std::vector<const char16_t*> collapsed; // groups collapsed after the clicks
    bool all;                               // Ctrl+A instead of clicks
    const char* sum;                        // the hand sum of the union; nullptr: no sum shown
    bool notCounted;                        // the selection stands for an entry awaiting approval
};

struct SelectionMode {
    bool byDay, apart, splits;
};

// Category groups with income and expenses apart; split headers with their lines apart;
// day rows with split headers.
const SelectionMode kSelectionModes[] = {{false, true, false}, {false, true, true}, {true, false, true}};

void Placement::FillSelectionModeOf(int mode, int& filled)
{
    if (mode != filled) {
        const SelectionMode& m = kSelectionModes[mode];
        FillSelectionMode(m.byDay, m.apart, m.splits, m.splits && filled < 1);
        filled = mode;
    }
    ExpandAllAndFocus();
}

// The amounts (expenses negative) of the rows below, by the fixture and the entries the
// test adds; "(a)" marks an entry awaiting approval, which no sum counts.
//   mode 0: Income: Salary (group) > Salary 3000; To savings 0 (a transfer within the set)
//           Expenses: Car loan payment -300
//                     Food > Dining out > Dinner -40, Snack -15 (a split's line)
//                          > Groceries > Groceries A -50, Groceries B -30, Veg -25 (a line)
//                                      > Bakery > Bread -6, Cake -9 (a)
//                          > Pending -20 (a)
//                     Home > Rent -1200
//   Food stands for -166, Groceries -111, Dining out -55, Bakery -6; Total 1334.
//   modes 1 and 2: the split Market -40 holds Snack -15 and Veg -25; the split Tools
//   awaiting approval holds Nails -3 and Glue -2.
const SelectionCase kSelectionCases[] = {
    {"two leaf rows", 0, {u"Groceries A", u"Dinner"}, {}, false, "-90.00", false},
    {"two group rows side by side", 0, {u"Groceries", u"Dining out"}, {}, false, "-166.00", true},
    {"a group and its sub-group", 0, {u"Food", u"Groceries"}, {}, false, "-166.00", true},
    {"a sub-group, then the group around it", 0, {u"Groceries", u"Food"}, {}, false, "-166.00", true},
    {"a group and a row inside it", 0, {u"Food", u"Dinner"}, {}, false, "-166.00", true},
    {"a group holding nothing awaiting and a row inside it", 0, {u"Dining out", u"Snack"}, {}, false, "-55.00",
     false},
    {"a group and a row two levels down", 0, {u"Food", u"Groceries A"}, {}, false, "-166.00", true},
    {"three levels deep, all selected", 0, {u"Food", u"Groceries", u"Bakery"}, {}, false, "-166.00", true},
    {"a group and its sub-sub-group", 0, {u"Food", u"Bakery"}, {}, false, "-166.00", true},
    {"a sub-group and its own sub-group", 0, {u"Groceries", u"Bakery"}, {}, false, "-111.00", true},
    {"a sub-group, its sub-group and a row there", 0, {u"Groceries", u"Bakery", u"Bread"}, {}, false, "-111.00",
     true},
    {"a group and a sub-group, the group collapsed", 0, {u"Food", u"Groceries"}, {u"Food"}, false, "-166.00", true},
    {"a sub-group and a row beside its group, collapsed", 0, {u"Groceries", u"Rent"}, {u"Groceries"}, false,
     "-1311.00", true},
    {"a group row beside a fixed row", 0, {u"Expenses", u"Home"}, {}, false, "-1200.00", false},
    {"fixed rows alone", 0, {u"Income", u"Expenses"}, {}, false, nullptr, false},
    {"a row awaiting approval beside its group", 0, {u"Bakery", u"Cake"}, {}, false, "-6.00", true},
    {"a row awaiting approval inside a selected group", 0, {u"Groceries", u"Cake"}, {}, false, "-111.00", true},
    {"a group and a row awaiting approval directly below it", 0, {u"Food", u"Pending"}, {}, false, "-166.00", true},
    {"a group holding a row awaiting approval, and a leaf elsewhere", 0, {u"Bakery", u"Rent"}, {}, false,
     "-1206.00", true},
    {"rows awaiting approval alone", 0, {u"Cake", u"Pending"}, {}, false, "0.00", true},
    {"Select all", 0, {}, {}, true, "1334.00", true},
    {"a split header and one of its lines", 1, {u"Market", u"Veg"}, {}, false, "-40.00", false},
    {"two lines of a split", 1, {u"Veg", u"Snack"}, {}, false, "-40.00", false},
    {"a line and a leaf elsewhere", 1, {u"Veg", u"Rent"}, {}, false, "-1225.00", false},
    {"a split header collapsed with a line selected", 1, {u"Market", u"Snack"}, {u"Market"}, false, "-40.00",
     false},
    {"a split awaiting approval and its line", 1, {u"Tools", u"Nails"}, {}, false, "0.00", true},
    {"a split awaiting approval beside a split", 1, {u"Tools", u"Market"}, {}, false, "-40.00", true},
    {"Select all with splits", 1, {}, {}, true, "1334.00", true},
    {"a day row and a line below it", 2, {u"March, 11", u"Veg"}, {}, false, "-25.00", false},
    {"a day row, a split header and its line", 2, {u"March, 11", u"Market", u"Veg"}, {}, false, "-40.00", false},
    {"Select all by day", 2, {}, {}, true, "1334.00", true},
};

} // namespace

// Clicked on the desktop, each selection sums the entries that its rows stand for, each
// once: a group row stands for every row below it whether rows inside it are selected
// too or not, expanded or collapsed; entries awaiting approval count nowhere and are
// said.
TEST_F(Placement, OnTheDesktopASelectionSumsTheUnionOfItsRows)
{
    AddBakery();
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    const auto pump = [] { vcl::hooks::ProcessDesktopEvents(); };
    // A plain click selects the row alone; a Ctrl+click adds it.
    auto click = [&](vt::PVirtualNode n, bool ctrl) {
        const uint32_t before = Tree().SelectedCount();
        DesktopClickRow(n, ctrl ? vcl::TShiftState(vcl::ssCtrl) : vcl::TShiftState(0));
        return testing_support::PumpUntil(pump, [&] {
            return Tree().FocusedNode() == n && Tree().Selected(n) && (ctrl ? Tree().SelectedCount() == before + 1
                                                                             : Tree().SelectedCount() == 1);
        });
    };
    int filledMode = -1;
    for (const SelectionCase& c : kSelectionCases) {
        SCOPED_TRACE(c.name);
        FillSelectionModeOf(c.mode, filledMode);
        if (c.all) {
            ASSERT_TRUE(click(Tree().GetFirst(), false));
            vcl::hooks::DesktopKey('A', vcl::ssCtrl);
            ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return Tree().SelectedCount() == Tree().TotalCount(); }));
            EXPECT_DOUBLE_EQ(RowOf(list->TotalNode())->amount, std::stod(c.sum)) << "the Total row";
        }
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const vt::PVirtualNode n = Find(c.rows[i]);
            ASSERT_NE(n, nullptr) << rtl::ToUtf8(c.rows[i]);
            ASSERT_TRUE(click(n, i > 0)) << rtl::ToUtf8(c.rows[i]);
        }
        for (const char16_t* group : c.collapsed)
            Tree().SetExpanded(Find(group), false);
        const std::u16string expected =
            c.sum ? db().FormatAmount(std::stod(c.sum), usd, false) + (c.notCounted ? kNotCounted : u"") : u"";
        EXPECT_EQ(list->SelectionSumText(), expected);
    }
}

namespace {

// One change of the selection on the desktop: a click on a row by its caption (alone,
// with Ctrl or with Shift) or a key with its modifiers.
struct SelectionStep {
    enum Kind { Click, CtrlClick, ShiftClick, Key, Collapse } kind;
    const char16_t* row = nullptr;
    vcl::WORD key = 0;
    vcl::TShiftState shift = 0;
};

SelectionStep Click(const char16_t* row) { return {SelectionStep::Click, row}; }
SelectionStep CtrlClick(const char16_t* row) { return {SelectionStep::CtrlClick, row}; }
SelectionStep ShiftClick(const char16_t* row) { return {SelectionStep::ShiftClick, row}; }
SelectionStep Key(vcl::WORD key, vcl::TShiftState shift = 0) { return {SelectionStep::Key, nullptr, key, shift}; }
// Left on the focused row, which collapses it: the selection changes only where the
// row hides selected rows.
const SelectionStep kCollapse{SelectionStep::Collapse, nullptr, vcl::VK_LEFT};
// Select all from the first row.
const SelectionStep kAll[] = {Click(u"Salary"), Key('A', vcl::ssCtrl)};

struct SelectionChangesCase {
    const char* name;
    int mode; // index into kSelectionModes
    bool all; // kAll first
    std::vector<SelectionStep> steps;
    const char* sum;  // the hand sum
    bool notCounted;  // the selection stands for an entry awaiting approval
    std::vector<const char16_t*> collapsed = {}; // rows collapsed before the steps
};

// The rows and amounts of kSelectionCases; rows in mode 0 show in the order Food >
// Dining out > Dinner, Snack; Groceries > Bakery > Bread, Cake; Groceries A,
// Groceries B, Veg; Pending. A row taken out (Ctrl+click or Ctrl+Space on a selected
// row) counts nowhere, also below a selected group; rows selected inside a group
// taken out still count; a plain click, a plain arrow key or a Shift range begins the
// selection afresh, so a row taken out before it is no longer out.
const SelectionChangesCase kSelectionChangesCases[] = {
    {"Select all", 0, true, {}, "1334.00", true},
    {"Select all, Dinner taken out", 0, true, {CtrlClick(u"Dinner")}, "1374.00", true},
    {"Select all, Groceries A taken out", 0, true, {CtrlClick(u"Groceries A")}, "1384.00", true},
    {"Select all, Bread taken out", 0, true, {CtrlClick(u"Bread")}, "1340.00", true},
    {"Select all, two rows of two groups taken out", 0, true, {CtrlClick(u"Dinner"), CtrlClick(u"Bread")}, "1380.00",
     true},
    {"Select all, a group taken out with its rows kept", 0, true, {CtrlClick(u"Groceries")}, "1334.00", true},
    {"Select all, a group and a row inside it taken out", 0, true, {CtrlClick(u"Groceries"), CtrlClick(u"Veg")},
     "1359.00", true},
    {"Select all, a group and all its rows taken out", 0, true,
     {CtrlClick(u"Dining out"), CtrlClick(u"Dinner"), CtrlClick(u"Snack")}, "1389.00", true},
    {"Select all, a row awaiting approval taken out", 0, true, {CtrlClick(u"Pending"), CtrlClick(u"Cake")}, "1334.00",
     false},
    {"Select all, a row taken out and added again", 0, true, {CtrlClick(u"Dinner"), CtrlClick(u"Dinner")}, "1334.00",
     true},
    {"a group with a row added and taken out again, and a leaf", 0, false,
     {Click(u"Food"), CtrlClick(u"Rent"), CtrlClick(u"Dinner"), CtrlClick(u"Dinner")}, "-1326.00", true},
    {"a plain click begins afresh: the row taken out before counts again", 0, true,
     {CtrlClick(u"Dinner"), Click(u"Food"), CtrlClick(u"Groceries")}, "-166.00", true},
    {"a plain key begins afresh", 0, false,
     {Click(u"Food"), CtrlClick(u"Rent"), CtrlClick(u"Dinner"), CtrlClick(u"Dinner"), Key(vcl::VK_UP),
      CtrlClick(u"Food"), CtrlClick(u"Rent")},
     "-1366.00", true},
    {"Shift+click after a row taken out: the range from it", 0, true, {CtrlClick(u"Dinner"), ShiftClick(u"Food")},
     "-166.00", true},
    {"Shift+click over two groups", 0, false, {Click(u"Dining out"), ShiftClick(u"Groceries B")}, "-166.00", true},
    {"Shift+click over two groups, a row taken out", 0, false,
     {Click(u"Dining out"), ShiftClick(u"Groceries B"), CtrlClick(u"Groceries A")}, "-116.00", true},
    {"Shift+Down from a leaf", 0, false, {Click(u"Dinner"), Key(vcl::VK_DOWN, vcl::ssShift)}, "-55.00", false},
    {"Shift+Down on to a group", 0, false,
     {Click(u"Dinner"), Key(vcl::VK_DOWN, vcl::ssShift), Key(vcl::VK_DOWN, vcl::ssShift)}, "-166.00", true},
    {"Select all, Ctrl+Space on Dinner", 0, false,
     {Click(u"Food"), Key('A', vcl::ssCtrl), Key(vcl::VK_DOWN, vcl::ssCtrl), Key(vcl::VK_DOWN, vcl::ssCtrl),
      Key(vcl::VK_SPACE, vcl::ssCtrl)},
     "1374.00", true},
    {"Select all, Ctrl+Space on Dinner twice", 0, false,
     {Click(u"Food"), Key('A', vcl::ssCtrl), Key(vcl::VK_DOWN, vcl::ssCtrl), Key(vcl::VK_DOWN, vcl::ssCtrl),
      Key(vcl::VK_SPACE, vcl::ssCtrl), Key(vcl::VK_SPACE, vcl::ssCtrl)},
     "1334.00", true},
    {"Ctrl+Space adds a row", 0, false,
     {Click(u"Dinner"), Key(vcl::VK_DOWN, vcl::ssCtrl), Key(vcl::VK_SPACE, vcl::ssCtrl)}, "-55.00", false},
    {"splits: Select all, a split header taken out with its lines kept", 1, true, {CtrlClick(u"Market")}, "1334.00",
     true},
    {"splits: Select all, a line taken out", 1, true, {CtrlClick(u"Veg")}, "1359.00", true},
    {"splits: Select all, a split header and a line taken out", 1, true, {CtrlClick(u"Market"), CtrlClick(u"Veg")},
     "1359.00", true},
    {"by day: Select all, a day row taken out", 2, true, {CtrlClick(u"March, 11")}, "1334.00", true},
    {"by day: Select all, a line below a day row taken out", 2, true, {CtrlClick(u"Veg")}, "1359.00", true},
    // Select all selects the rows hidden below a collapsed one too; taking the collapsed
    // row out takes them out with it, as the user sees, so that neither the sum nor
    // Delete acts on rows out of sight.
    {"Select all, a collapsed group taken out", 0, true, {CtrlClick(u"Groceries")}, "1445.00", true, {u"Groceries"}},
    {"Select all, a collapsed group inside an expanded one taken out", 0, true, {CtrlClick(u"Bakery")}, "1340.00",
     true, {u"Bakery"}},
    {"Select all, a collapsed group with groups inside taken out", 0, true, {CtrlClick(u"Food")}, "1500.00", true,
     {u"Food"}},
    {"Select all, a collapsed group with a collapsed group inside taken out", 0, true, {CtrlClick(u"Food")},
     "1500.00", true, {u"Groceries", u"Food"}},
    {"Select all, a collapsed group taken out and added again", 0, true,
     {CtrlClick(u"Groceries"), CtrlClick(u"Groceries")}, "1334.00", true, {u"Groceries"}},
    {"Select all, Ctrl+Space on a collapsed group", 0, true,
     {CtrlClick(u"Groceries"), CtrlClick(u"Groceries"), Key(vcl::VK_SPACE, vcl::ssCtrl)}, "1445.00", true,
     {u"Groceries"}},
    {"splits: Select all, a collapsed split header taken out", 1, true, {CtrlClick(u"Market")}, "1374.00", true,
     {u"Market"}},
    // A row taken out while expanded keeps the rows below it until it is collapsed:
    // then they are out of sight, and out of the selection.
    {"Select all, an expanded group taken out, then collapsed", 0, true,
     {CtrlClick(u"Groceries"), kCollapse}, "1445.00", true},
    {"Select all, a group taken out, collapsed and added again", 0, true,
     {CtrlClick(u"Groceries"), kCollapse, CtrlClick(u"Groceries")}, "1334.00", true},
    {"Select all, a selected group collapsed keeps its rows", 0, true,
     {CtrlClick(u"Bread"), Key(vcl::VK_UP, vcl::ssCtrl), Key(vcl::VK_UP, vcl::ssCtrl), kCollapse}, "1340.00", true},
    {"Select all, a group and a row inside taken out, the group in and out again, collapsed", 0, true,
     {CtrlClick(u"Groceries"), CtrlClick(u"Veg"), CtrlClick(u"Groceries"), CtrlClick(u"Groceries"), kCollapse},
     "1445.00", true},
    {"splits: Select all, a split header taken out, then collapsed", 1, true, {CtrlClick(u"Market"), kCollapse},
     "1374.00", true},
};

} // namespace

bool Placement::RunStep(const SelectionStep& step)
{
    const auto pump = [] { vcl::hooks::ProcessDesktopEvents(); };
    const int told = host->Count(UM_SELECTION_SUMMARY);
    if (step.kind == SelectionStep::Collapse) {
        const vt::PVirtualNode focused = Tree().FocusedNode();
        vcl::hooks::DesktopKey(step.key);
        return testing_support::PumpUntil(pump, [&] { return !Tree().Expanded(focused); });
    }
    if (step.kind == SelectionStep::Key) {
        vcl::hooks::DesktopKey(step.key, step.shift);
    } else {
        const vt::PVirtualNode n = Find(step.row);
        if (!n)
            return false;
        DesktopClickRow(n, step.kind == SelectionStep::CtrlClick    ? vcl::ssCtrl
                           : step.kind == SelectionStep::ShiftClick ? vcl::ssShift
                                                                    : vcl::TShiftState(0));
    }
    return testing_support::PumpUntil(pump, [&] { return host->Count(UM_SELECTION_SUMMARY) > told; });
}

testing::AssertionResult Placement::SelectOnTheDesktop(int mode, int& filled,
                                                       const std::vector<const char16_t*>& collapsed, bool all,
                                                       const std::vector<SelectionStep>& steps)
{
    FillSelectionModeOf(mode, filled);
    for (const char16_t* row : collapsed)
        Tree().SetExpanded(Find(row), false);
    std::vector<SelectionStep> run;
    if (all)
        run.assign(std::begin(kAll), std::end(kAll));
    run.insert(run.end(), steps.begin(), steps.end());
    for (const SelectionStep& step : run)
        if (!RunStep(step))
            return testing::AssertionFailure() << "the step on " << (step.row ? rtl::ToUtf8(step.row) : "a key");
    return testing::AssertionSuccess();
}

// Changed on the desktop by clicks and keys, each selection sums the union of what
// its rows stand for after every change: a row taken out of it counts nowhere, also
// below a selected group row, and the host hears of every change.
TEST_F(Placement, OnTheDesktopASelectionSumsWhatStaysAfterEveryChange)
{
    AddBakery();
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    int filledMode = -1;
    for (const SelectionChangesCase& c : kSelectionChangesCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SelectOnTheDesktop(c.mode, filledMode, c.collapsed, c.all, c.steps));
        EXPECT_EQ(list->SelectionSumText(), db().FormatAmount(std::stod(c.sum), usd, false) +
                                                (c.notCounted ? kNotCounted : u""));
        // Below a collapsed row out of the selection no row out of sight stays selected,
        // so that Delete and the other commands on the selection leave them alone.
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n)) {
            if (Tree().Selected(n) || Tree().Expanded(n))
                continue;
            const auto below = [n](vt::PVirtualNode d) {
                for (vt::PVirtualNode p = d->Parent; p; p = p->Parent)
                    if (p == n)
                        return true;
                return false;
            };
            for (vt::PVirtualNode d = Tree().GetNext(n); d && below(d); d = Tree().GetNext(d))
                EXPECT_FALSE(Tree().Selected(d)) << rtl::ToUtf8(Caption(n)) << " > " << rtl::ToUtf8(Caption(d));
        }
    }
}

namespace {

// A selection made on the desktop before the Delete key: `all` runs kAll first, the
// rows of `collapsed` are collapsed before the steps.
struct DeleteKeyCase {
    const char* name;
    int mode; // index into kSelectionModes
    bool all;
    std::vector<SelectionStep> steps;
    std::vector<const char16_t*> collapsed = {};
};

const DeleteKeyCase kDeleteKeyCases[] = {
    {"nothing selected", 0, false, {Click(u"Dinner"), CtrlClick(u"Dinner")}},
    {"one row", 0, false, {Click(u"Dinner")}},
    {"a collapsed group", 0, false, {Click(u"Groceries")}, {u"Groceries"}},
    {"a group and a group two levels inside it", 0, false, {Click(u"Food"), CtrlClick(u"Bakery")}},
    {"a range with rows scrolled out of view", 0, false, {Click(u"Salary"), ShiftClick(u"Rent")}},
    {"Select all", 0, true, {}},
    {"Select all, collapsed groups, one taken out", 0, true, {CtrlClick(u"Home")}, {u"Food", u"Home"}},
    {"splits: a split header", 1, false, {Click(u"Market")}},
    {"splits: Select all, a collapsed split header taken out", 1, true, {CtrlClick(u"Market")}, {u"Market"}},
    {"splits: Select all, a line taken out", 1, true, {CtrlClick(u"Veg")}},
    {"splits: a split header and its lines, a line taken out", 1, false,
     {Click(u"Market"), Key(vcl::VK_DOWN, vcl::ssShift), Key(vcl::VK_DOWN, vcl::ssShift), CtrlClick(u"Veg")}},
};

} // namespace

// The Delete key on the desktop leaves the list as it was: the window system sends it
// with the character DEL, which is no character typed, so the list's type-ahead never
// searches for it (it matched a row with an empty name, and the selection dropped to
// that one row and opened its group). The Delete button then removes what was
// selected before the key, and only that.
TEST_F(Placement, OnTheDesktopTheDeleteKeyLeavesTheSelectionAsItWas)
{
    AddBakery();
    // The first row of Food: an entry without a description.
    AddTx({.from = card, .amount = 4, .date = March(2), .category = food});
    // Low enough that the rows of a range do not all fit.
    host->SetBounds(0, 0, 1000, 320);
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    const auto pump = [] { vcl::hooks::ProcessDesktopEvents(); };
    int filledMode = -1;
    for (const DeleteKeyCase& c : kDeleteKeyCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SelectOnTheDesktop(c.mode, filledMode, c.collapsed, c.all, c.steps));

        struct RowState {
            vt::PVirtualNode node;
            bool selected, expanded;
            uint64_t entry; // the entry a row of an entry or a split stands for, else 0
            bool goes;      // the entry is removed by a Delete of the selection
        };
        std::vector<RowState> before;
        bool outOfView = false;
        // A selected split header stands for its lines, but not for a line the user
        // took out: then its split stays with that line, and only the lines still
        // selected go.
        const std::vector<vt::PVirtualNode> takenOut = Tree().TakenOutNodes();
        const auto standsWhole = [&](vt::PVirtualNode header) {
            return Tree().Selected(header) &&
                   std::none_of(takenOut.begin(), takenOut.end(),
                                [header](vt::PVirtualNode n) { return n->Parent == header; });
        };
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n)) {
            const VTRow* row = RowOf(n);
            const bool entry = row && (row->kind == rkEntry || row->kind == rkSplitHeader);
            const VTRow* parent = RowOf(n->Parent);
            const bool underWholeSplit = parent && parent->kind == rkSplitHeader && standsWhole(n->Parent);
            const bool selectedItself = row && row->kind == rkSplitHeader ? standsWhole(n) : Tree().Selected(n);
            before.push_back({n, Tree().Selected(n), Tree().Expanded(n), entry ? row->key : 0,
                              entry && (selectedItself || underWholeSplit)});
            const vcl::TRect shown = Tree().GetDisplayRect(n, vt::NoColumn);
            outOfView = outOfView || (Tree().Selected(n) && (shown.Bottom <= 0 || shown.Top >= Tree().ClientRect().Height()));
        }
        const vt::PVirtualNode focused = Tree().FocusedNode();
        if (std::string(c.name).find("scrolled") != std::string::npos) {
            EXPECT_TRUE(outOfView) << "a selected row lies out of view";
        }

        vcl::hooks::DesktopKey(vcl::VK_DELETE);
        pump();
        EXPECT_EQ(Tree().FocusedNode(), focused);
        for (const RowState& r : before) {
            EXPECT_EQ(Tree().Selected(r.node), r.selected) << rtl::ToUtf8(Caption(r.node));
            EXPECT_EQ(Tree().Expanded(r.node), r.expanded) << rtl::ToUtf8(Caption(r.node));
            if (r.entry) {
                EXPECT_TRUE(Exists(r.entry) || Exists(r.entry, kelbo::kPartDirectories))
                    << rtl::ToUtf8(Caption(r.node));
            }
        }

        // The Delete button acts on the selection the user sees.
        const int refreshes = host->Count(UM_REFRESH);
        const uint32_t undoSteps = db().UndoStepNumber();
        vcl::TButton& button = *list->BtDelete;
        vcl::hooks::DesktopClick(button, button.Width() / 2, button.Height() / 2);
        const bool anything = std::any_of(before.begin(), before.end(), [](const RowState& r) { return r.goes; });
        if (anything)
            ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return host->Count(UM_REFRESH) > refreshes; }));
        else
            pump();
        for (const RowState& r : before) {
            if (r.entry) {
                EXPECT_EQ(Exists(r.entry) || Exists(r.entry, kelbo::kPartDirectories), !r.goes)
                    << rtl::ToUtf8(Caption(r.node));
            }
        }
        // Undo brings back whatever went, for the next case.
        if (db().UndoStepNumber() != undoSteps)
            db().Undo();
        Fill();
        ExpandAllAndFocus();
    }
}

// A split header that stays selected with one of its lines taken out stands for the
// split's other lines, also for a line that came back (Undo of the Delete that removed
// it) and was never selected itself: the selection's sum counts it, and the Delete
// button removes what the sum counts, no more and no less.
TEST_F(Placement, OnTheDesktopDeleteOfAHeaderWithALineTakenOutRemovesWhatTheSumCounts)
{
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    const auto pump = [] { vcl::hooks::ProcessDesktopEvents(); };
    int filledMode = -1;
    ASSERT_TRUE(SelectOnTheDesktop(1, filledMode, {}, true, {CtrlClick(u"Veg")}));
    const uint64_t veg = RowOf(Find(u"Veg"))->key;
    const uint64_t snack = RowOf(Find(u"Snack"))->key;
    vcl::TButton& button = *list->BtDelete;
    const auto clickDelete = [&] {
        const int refreshes = host->Count(UM_REFRESH);
        vcl::hooks::DesktopClick(button, button.Width() / 2, button.Height() / 2);
        return testing_support::PumpUntil(pump, [&] { return host->Count(UM_REFRESH) > refreshes; });
    };
    ASSERT_TRUE(clickDelete());
    Fill();
    ASSERT_FALSE(Exists(snack));
    ASSERT_TRUE(Exists(veg));
    // Undo brings Snack back; the list is filled again as after every Undo.
    db().Undo();
    Fill();
    ASSERT_TRUE(Exists(snack));
    ASSERT_TRUE(Tree().Selected(Find(u"Market")));
    ASSERT_TRUE(Tree().TakenOut(Find(u"Veg")));
    const std::u16string sum = list->SelectionSumText();
    const bool snackCounted = sum == db().FormatAmount(-15, usd, false);
    ASSERT_TRUE(snackCounted || sum.empty()) << rtl::ToUtf8(sum);
    clickDelete();
    pump();
    EXPECT_EQ(Exists(snack), !snackCounted) << "the sum read \"" << rtl::ToUtf8(sum) << "\"";
    EXPECT_TRUE(Exists(veg));
    EXPECT_TRUE(Exists(split, kelbo::kPartDirectories));
}
