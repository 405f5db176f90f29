// Rows and cells: get or add by key, mark and sweep, nested category groups (and parent
// cycles), stripes, search, the cell setters, collapse and expand.
#include "ListFixture.h"

using namespace listview_tests;

namespace {

class Rows : public ListTest {};

// The filled flag reports whether the key's row was already used in the current refresh. With the
// flag, a used row is handed back as it is; without it, the row keeps its node but its cells and
// kind start over.
TEST_F(Rows, GetOrAddReusesTheRowOfAKeyWithAndWithoutTheFilledFlag)
{
    // Starts true so that the false read afterwards shows the call wrote the flag.
    bool filled = true;
    VTRow* row = VTGetOrAddRow(*tree, nullptr, 42, rkFixedGroup, &filled);
    EXPECT_FALSE(filled);
    EXPECT_EQ(row->key, 42u);
    EXPECT_TRUE(row->used);
    // One cell per header column up to the last shown one: the hidden Debit column
    // stands last in the header and carries no cell.
    ASSERT_EQ(row->cells.size(), 7u);
    // Cells follow the header's order, not the column ids, so position 2 holds column id 3, which
    // is right-aligned.
    EXPECT_EQ(row->cells[2].columnId, 3);
    EXPECT_TRUE(row->cells[2].rightAligned);
    VTSetCellText(*row, 0, u"Day");
    // The node is kept to check that every later get of key 42 reuses this tree node instead of
    // making a new one.
    vt::PVirtualNode node = row->node;

    // In the same refresh, with the flag: untouched, flag true.
    VTRow* again = VTGetOrAddRow(*tree, nullptr, 42, rkEntry, &filled);
    EXPECT_EQ(again, row);
    EXPECT_TRUE(filled);
    EXPECT_EQ(again->kind, rkFixedGroup);
    EXPECT_EQ(again->cells[0].text, u"Day");
    // Without the flag: the cells start again and the kind is the new one.
    again = VTGetOrAddRow(*tree, nullptr, 42, rkEntry);
    // Same node, but the text set above is gone and the kind is now rkEntry.
    EXPECT_EQ(again->node, node);
    EXPECT_EQ(again->kind, rkEntry);
    EXPECT_TRUE(again->cells[0].text.empty());
    // A new refresh: found, but not yet filled, so the flag reads false.
    VTClearUsedFlags(*tree, nullptr);
    // After the used flags are cleared, the row is still found but counts as unfilled, so it takes
    // the new kind and the flag reads false.
    again = VTGetOrAddRow(*tree, nullptr, 42, rkDirectoryGroup, &filled);
    EXPECT_FALSE(filled);
    EXPECT_EQ(again->node, node);
    EXPECT_EQ(again->kind, rkDirectoryGroup);
    // Keys are unique per parent only.
    VTRow* child = VTGetOrAddRow(*tree, node, 42, rkEntry, &filled);
    EXPECT_FALSE(filled);
    // The same key under another parent makes a second node. The total of 2 shows that none of the
    // earlier gets added a duplicate at the top level.
    EXPECT_NE(child->node, node);
    EXPECT_EQ(tree->TotalCount(), 2u);
}

// Setters aimed at a column without a visible cell do nothing. Ids outside the header, here 40 and
// -1, have no cell at all.
TEST_F(Rows, HiddenColumnsAndLargeIdsHaveNoCell)
{
    VTRow* row = VTGetOrAddRow(*tree, nullptr, 1, rkEntry);
    EXPECT_FALSE(VTHasColumnCell(*row, 12)) << "Debit is hidden";
    VTSetCellText(*row, 12, u"ignored");
    VTSetCellNumber(*row, 12, -5);
    // If a cell with id 12 exists at all, it must be invisible and left untouched by both setters
    // above; when none exists the loop checks nothing.
    for (const VTColumn& c : row->cells)
        if (c.columnId == 12) {
            EXPECT_FALSE(c.visible);
            EXPECT_TRUE(c.text.empty());
            EXPECT_FALSE(c.negative);
        }
    EXPECT_FALSE(VTHasColumnCell(*row, 40));
    EXPECT_FALSE(VTHasColumnCell(*row, -1));
    // Writing to an id with no cell must leave every cell unchanged and raise no error.
    VTSetCellText(*row, 40, u"nothing");
    EXPECT_TRUE(VTHasColumnCell(*row, 23));

    // The number setter fills kind, raw text and the negative flag from the value, but not the
    // display text. For -12.5 the raw text is "-12.5" and negative is true.
    VTSetCellNumber(*row, 3, -12.5);
    const VTColumn* amount = VTCellOf(*row, 3);
    EXPECT_EQ(amount->kind, ckNumber);
    EXPECT_EQ(amount->rawText, u"-12.5");
    EXPECT_TRUE(amount->negative);
    EXPECT_TRUE(amount->text.empty()) << "the display text is the caller's";
    // An integer's raw text is its plain decimal digits, with kind ckInteger.
    VTSetCellInteger(*row, 2, 20240315);
    EXPECT_EQ(VTCellOf(*row, 2)->rawText, u"20240315");
    EXPECT_EQ(VTCellOf(*row, 2)->kind, ckInteger);
    // The last argument of the progress setter lands in the cell's negative flag.
    VTSetCellProgress(*row, 30, 0.5, true);
    EXPECT_EQ(VTCellOf(*row, 30)->kind, ckProgress);
    EXPECT_TRUE(VTCellOf(*row, 30)->negative);

    kelbo::TCategory food;
    food.SetId(7);
    food.name = u"Food";
    kelbo::TUser anna;
    anna.SetId(9);
    anna.name = u"Anna";
    // Chips pile up on one cell. Its text follows the name of the chip added last, here the
    // user's.
    VTAddCellChip(*row, 4, food);
    VTAddCellUserChip(*row, 4, anna);
    EXPECT_EQ(VTCellOf(*row, 4)->chips.size(), 2u);
    EXPECT_EQ(VTCellOf(*row, 4)->text, u"Anna") << "the last chip's name";
    // Each caption call appends its image index and replaces the text, giving indexes {3, 5} and
    // the second text.
    VTSetRowCaption(*row, nullptr, 3, u"Caption");
    VTSetRowCaption(*row, nullptr, 5, u"Caption 2");
    EXPECT_EQ(row->cells[0].imageIndexes, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(row->cells[0].text, u"Caption 2");

    // A tree without columns: one cell that no id reaches.
    vt::TVirtualDrawTree bare(form);
    // Without header columns, a row still gets one cell, but no column id reaches it, 0 included,
    // so the caption setter finds nothing to write.
    VTInitTree(bare);
    VTRow* lone = VTGetOrAddRow(bare, nullptr, 1, rkEntry);
    ASSERT_EQ(lone->cells.size(), 1u);
    EXPECT_FALSE(VTHasColumnCell(*lone, 0));
    VTSetRowCaption(*lone, nullptr, 0, u"x");
    EXPECT_TRUE(lone->cells[0].text.empty()) << "no visible cell, no caption";
}

// A refresh marks the rows it meets and sweeps the rest. Nodes that survive keep their selection,
// focus and expansion, because they are the same node objects.
TEST_F(Rows, MarkAndSweepKeepSelectionFocusAndExpansion)
{
    tree->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect);
    // One refresh per call: clear the used flags, get or add day row k / 10 and entry k beneath
    // it, run the totals, then sweep. Key 22 goes under day 2 and key 31 under day 3.
    auto fill = [&](const std::vector<uint64_t>& keys) {
        VTClearUsedFlags(*tree, nullptr);
        for (uint64_t k : keys) {
            VTRow* day = VTGetOrAddRow(*tree, nullptr, k / 10, rkFixedGroup);
            day->subKind = skDay;
            Entry(day->node, k, 1.0 * k);
        }
        // The totals run before the sweep, as in a view's fill; in the totals tests, this pass
        // unmarks groups left without used children.
        VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get());
        VTDeleteUnusedRows(*tree, nullptr);
    };
    // The first refresh builds days 1, 2 and 3 with two, two and one entries.
    fill({11, 12, 21, 22, 31});
    vt::PVirtualNode day2 = tree->FindChildByKey(nullptr, 2);
    vt::PVirtualNode e22 = tree->FindChildByKey(day2, 22);
    vt::PVirtualNode e21 = tree->FindChildByKey(day2, 21);
    tree->SetExpanded(day2, true);
    tree->SetSelected(e22, true);
    tree->SetSelected(e21, true);
    tree->SetFocusedNode(e22);

    fill({12, 21, 22, 23}); // 11 and day 3 go, 23 comes
    EXPECT_EQ(tree->FindChildByKey(nullptr, 2), day2);
    EXPECT_EQ(tree->FindChildByKey(day2, 22), e22);
    EXPECT_TRUE(tree->Expanded(day2));
    EXPECT_TRUE(tree->Selected(e22));
    EXPECT_TRUE(tree->Selected(e21));
    EXPECT_EQ(tree->FocusedNode(), e22);
    EXPECT_EQ(tree->FindChildByKey(nullptr, 3), nullptr) << "a day without entries is swept";
    // Day 1 keeps only entry 12, because 11 was not met in the second refresh.
    EXPECT_EQ(tree->ChildCount(tree->FindChildByKey(nullptr, 1)), 1u);
    EXPECT_EQ(tree->ChildCount(day2), 3u);
    // Six nodes: days 1 and 2, entry 12, and entries 21, 22 and 23.
    EXPECT_EQ(tree->TotalCount(), 6u);
    // Sweeping the focused row clears the focus.
    fill({12});
    // Entry 22 held the focus and was swept, so the focus is empty. Entries 21 and 22 were the
    // only selected rows, so the selected count drops to 0.
    EXPECT_EQ(tree->FocusedNode(), nullptr);
    EXPECT_EQ(tree->SelectedCount(), 0u);
}

// Getting a category's group row also gets or adds a row for each of its ancestors, from the top
// one down, and returns the requested category's node.
TEST_F(Rows, NestedCategoryGroupsAndTheirCaptions)
{
    const uint64_t food = AddCategory(u"Food", kelbo::dkExpense);
    const uint64_t fruit = AddCategory(u"Fruit", food);
    const uint64_t apples = AddCategory(u"Apples", fruit);
    const uint64_t bread = AddCategory(u"Bread", food);
    // Apples needs Food and Fruit above it, so this one call makes three rows.
    vt::PVirtualNode a = VTGetOrAddCategoryGroupRow(*tree, nullptr, *db, apples, skCategory);
    vt::PVirtualNode b = VTGetOrAddCategoryGroupRow(*tree, nullptr, *db, bread, skCategory);
    // A second get for apples finds the whole chain and adds nothing.
    VTGetOrAddCategoryGroupRow(*tree, nullptr, *db, apples, skCategory);
    EXPECT_EQ(Captions(nullptr), (std::vector<std::u16string>{u"Food"}));
    vt::PVirtualNode foodNode = tree->GetFirst();
    EXPECT_EQ(Row(foodNode)->kind, rkDirectoryGroup);
    EXPECT_EQ(Row(foodNode)->subKind, skCategory);
    // Food is reached by three calls, yet it carries a single chip.
    EXPECT_EQ(Row(foodNode)->cells[0].chips.size(), 1u) << "the ancestor's chip is not added twice";
    EXPECT_EQ(Captions(foodNode), (std::vector<std::u16string>{u"Fruit", u"Bread"}));
    EXPECT_EQ(Caption(a), u"Apples");
    // Food is at level 0, Fruit at 1 and Apples at 2.
    EXPECT_EQ(tree->GetNodeLevel(a), 2u);
    EXPECT_EQ(b->Parent, foodNode);
    // Ids that name no category leave the parent.
    EXPECT_EQ(VTGetOrAddCategoryGroupRow(*tree, b, *db, 0, skCategory), b);
    // Both an id of 0 and an id that belongs to a currency return the given parent unchanged, with
    // no row added.
    EXPECT_EQ(VTGetOrAddCategoryGroupRow(*tree, b, *db, usd, skCategory), b) << "a currency is no category";
}

TEST_F(Rows, NestedGroupsStopOnAParentCycle)
{
    // A -> B -> C -> A: the cycle is cut at its smallest id, from wherever the walk
    // starts, so every member ends in one consistent nesting.
    const uint64_t a = AddCategory(u"A", kelbo::dkExpense);
    // B under A and C under B; setting A's parent to C below closes the loop.
    const uint64_t b = AddCategory(u"B", a);
    const uint64_t c = AddCategory(u"C", b);
    SetParent(a, c);
    const uint64_t self = AddCategory(u"Self", kelbo::dkExpense);
    // A category that is its own parent is a cycle of one.
    SetParent(self, self);
    // The walks start at c, then a, then b, so each member of the cycle is a starting point once.
    vt::PVirtualNode nc = VTGetOrAddCategoryGroupRow(*tree, nullptr, *db, c, skCategory);
    vt::PVirtualNode na = VTGetOrAddCategoryGroupRow(*tree, nullptr, *db, a, skCategory);
    vt::PVirtualNode nb = VTGetOrAddCategoryGroupRow(*tree, nullptr, *db, b, skCategory);
    const uint64_t smallest = std::min({a, b, c});
    vt::PVirtualNode top = tree->GetFirst();
    // Whichever member the first walk started from, the top row is the cycle's smallest id.
    EXPECT_EQ(Row(top)->key, smallest);
    EXPECT_EQ(tree->ChildCount(nullptr), 1u);
    EXPECT_EQ(tree->TotalCount(), 3u) << "each category once";
    for (vt::PVirtualNode n : {na, nb, nc})
        EXPECT_LE(tree->GetNodeLevel(n), 2u);
    // The self-parented category ends up as a top-level row with its own caption.
    vt::PVirtualNode ns = VTGetOrAddCategoryGroupRow(*tree, nullptr, *db, self, skCategory);
    EXPECT_EQ(Caption(ns), u"Self");
    EXPECT_EQ(ns->Parent, tree->RootNode());
}

// One running flag alternates over the rows a reader can see. The children of a collapsed group
// are skipped and keep whatever flag they had.
TEST_F(Rows, StripesRestartAtBandsAndRunThroughExpandedGroups)
{
    VTRow* band = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
    std::vector<VTRow*> entries;
    for (uint64_t k = 10; k < 13; ++k)
        entries.push_back(Entry(band->node, k, 1));
    VTRow* group = VTGetOrAddRow(*tree, band->node, 20, rkDirectoryGroup);
    VTRow* inner1 = Entry(group->node, 21, 1);
    VTRow* inner2 = Entry(group->node, 22, 1);
    VTRow* after = Entry(band->node, 30, 1);
    tree->SetExpanded(band->node, true);
    // The flag is passed by reference and left at its last state, so it starts true here and is
    // reset before the second pass.
    bool running = true;
    VTAssignStripes(*tree, nullptr, running);
    EXPECT_TRUE(band->striped);
    EXPECT_FALSE(entries[0]->striped);
    EXPECT_TRUE(entries[1]->striped);
    EXPECT_FALSE(entries[2]->striped);
    EXPECT_TRUE(group->striped);
    // The collapsed group keeps its children's old flags.
    inner1->striped = true;
    inner2->striped = true;
    // Trace with the group collapsed: band true, entries 10, 11 and 12 false, true and false,
    // group true, then entry 30 false.
    EXPECT_FALSE(after->striped);
    tree->SetExpanded(group->node, true);
    // The earlier pass moved the flag on, so it is set back to true for a fresh run.
    running = true;
    VTAssignStripes(*tree, nullptr, running);
    // Inner1 had been set to true, and now reads false: expanding the group puts its two rows into
    // the run, which then goes group true, 21 false, 22 true, 30 false.
    EXPECT_FALSE(inner1->striped);
    EXPECT_TRUE(inner2->striped);
    EXPECT_FALSE(after->striped);
}

// Text search looks at the search text, the upper-cased display texts, and both the raw and the
// display text of number cells. Lookup by name compares whole upper names exactly.
TEST_F(Rows, SearchFindAndCollectSelection)
{
    VTRow* g = VTGetOrAddRow(*tree, nullptr, 1, rkDirectoryGroup);
    VTRow* e = Entry(g->node, 2, -1234.5, u"Grocery store");
    // Set by hand because name lookup below reads upperName.
    e->upperName = u"GROCERY STORE";
    e->searchText = u"SPLIT NAME";
    EXPECT_TRUE(VTRowMatchesText(*e, u"SPLIT"));
    EXPECT_TRUE(VTRowMatchesText(*e, u"GROC")) << "the display text, upper-cased";
    EXPECT_TRUE(VTRowMatchesText(*e, u"1234.5")) << "the raw text of a number";
    EXPECT_TRUE(VTRowMatchesText(*e, u"1,234.50")) << "the display text of a number";
    EXPECT_FALSE(VTRowMatchesText(*e, u"BAKERY"));
    EXPECT_EQ(VTFindChildRowByName(*tree, g->node, u"GROCERY STORE"), e);
    // The mixed-case name does not equal the stored upper-case name, so nothing is found.
    EXPECT_EQ(VTFindChildRowByName(*tree, g->node, u"Grocery store"), nullptr) << "ordinal equality";
    e->used = false;
    EXPECT_EQ(VTFindChildRowByName(*tree, g->node, u"GROCERY STORE"), nullptr) << "only used rows";
    // A null parent means the top level, where the entry does not sit.
    EXPECT_EQ(VTFindChildRowByName(*tree, nullptr, u"GROCERY STORE"), nullptr);
    // Only entry rows count, and a null row gives false instead of failing.
    EXPECT_TRUE(VTIsEntryRow(e));
    EXPECT_FALSE(VTIsEntryRow(g));
    EXPECT_FALSE(VTIsEntryRow(nullptr));

    // Multi-select lets the group and its child be selected together.
    tree->SetSelectionOptions(vt::toMultiSelect);
    tree->SetSelected(e->node, true); // inside a collapsed group
    tree->SetSelected(g->node, true);
    std::vector<vt::PVirtualNode> selected;
    // The collector walks the whole subtree, collapsed parts included, and adds each parent before
    // its children.
    VTCollectSelectedNodes(tree->RootNode(), selected);
    EXPECT_EQ(selected, (std::vector<vt::PVirtualNode>{g->node, e->node}));
    // A null start adds nothing and does not clear the vector, so its size stays 2.
    VTCollectSelectedNodes(nullptr, selected);
    EXPECT_EQ(selected.size(), 2u);
}

// Collapse and expand act on the focused row's branch when that row is a group, and on the whole
// tree when it is an entry.
TEST_F(Rows, CollapseAndExpandAllFollowTheFocusedRow)
{
    VTRow* g1 = VTGetOrAddRow(*tree, nullptr, 1, rkDirectoryGroup);
    VTRow* inner = VTGetOrAddRow(*tree, g1->node, 2, rkDirectoryGroup);
    VTRow* leaf = Entry(inner->node, 3, 1);
    VTRow* g2 = VTGetOrAddRow(*tree, nullptr, 4, rkDirectoryGroup);
    Entry(g2->node, 5, 1);
    tree->FullExpand();
    // A focused entry row: the whole tree collapses.
    tree->SetFocusedNode(leaf->node);
    // With a leaf focused, every group closes, including g2 on the other branch.
    VTCollapseAll(*tree);
    EXPECT_FALSE(tree->Expanded(g1->node));
    EXPECT_FALSE(tree->Expanded(g2->node));
    // A focused expanded group: it stays open with its children collapsed.
    tree->FullExpand();
    // The focused group itself stays open; only its descendants close.
    tree->SetFocusedNode(g1->node);
    VTCollapseAll(*tree);
    EXPECT_TRUE(tree->Expanded(g1->node));
    EXPECT_FALSE(tree->Expanded(inner->node));
    EXPECT_TRUE(tree->Expanded(g2->node)) << "other branches are left alone";
    // Expand with a focused group: its whole subtree; with a leaf: every top-level row.
    tree->FullCollapse();
    // The focus is still on g1, so only g1's subtree opens and g2 stays closed.
    VTExpandAll(*tree);
    EXPECT_TRUE(tree->Expanded(inner->node));
    EXPECT_FALSE(tree->Expanded(g2->node));
    tree->FullCollapse();
    // With the leaf focused, expanding opens g1, inner and g2, so nested groups open as well as
    // top-level ones.
    tree->SetFocusedNode(leaf->node);
    VTExpandAll(*tree);
    EXPECT_TRUE(tree->Expanded(g1->node));
    EXPECT_TRUE(tree->Expanded(inner->node));
    EXPECT_TRUE(tree->Expanded(g2->node));
}

TEST_F(Rows, CategoryCacheCopiesWithTexts)
{
    // The third argument is the category's icon, read back as 12 below.
    const uint64_t food = AddCategory(u"Food", kelbo::dkExpense, 12);
    VTCategoryCache cache;
    // A miss reads the category from the database, keeps a copy in the cache and returns a copy.
    kelbo::TCategory c = VTGetCategoryById(*db, food, cache);
    EXPECT_EQ(c.name, u"Food");
    EXPECT_EQ(c.icon, 12);
    EXPECT_EQ(cache.size(), 1u);
    // Editing the cached copy shows whether the second lookup reads the cache or the database.
    cache[food].name = u"Cached";
    EXPECT_EQ(VTGetCategoryById(*db, food, cache).name, u"Cached") << "a hit is served from the cache";
    // An unknown id returns an empty category with id 0, and nothing is added to the cache.
    kelbo::TCategory none = VTGetCategoryById(*db, 999999, cache);
    EXPECT_EQ(none.Id(), 0u);
    EXPECT_TRUE(none.name.empty());
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(Rows, CategoryCacheShowsNoneForWhatIsHiddenFromTheUser)
{
    kelbo::TCategory secret;
    secret.name = u"Secret";
    secret.parentId = kelbo::dkTags;
    secret.SetAccess(0, 1, 7); // hidden by user 7
    const uint64_t hidden = Add(secret);
    const uint64_t below = AddCategory(u"Below", hidden);
    // Users 0 and 7 get both names back, while user 8 gets empty categories. The child is blanked
    // for user 8 through its parent alone, and its id reads 0 as well.
    for (uint64_t user : {0u, 7u, 8u}) {
        SCOPED_TRACE(user);
        db->SetCurrentUser(user);
        // A fresh cache for each user keeps one user's results out of the next user's lookups.
        VTCategoryCache cache;
        const bool sees = user != 8;
        EXPECT_EQ(VTGetCategoryById(*db, hidden, cache).name, sees ? u"Secret" : u"");
        EXPECT_EQ(VTGetCategoryById(*db, below, cache).name, sees ? u"Below" : u"") << "hidden through its parent";
        EXPECT_EQ(VTGetCategoryById(*db, below, cache).Id(), sees ? below : 0u);
    }
}

TEST_F(Rows, RefreshOfManyRowsUnderOneParentReusesEveryNode)
{
    // Thousands of children of one parent: every get finds its node again.
    VTRow* day = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
    // Keys are 100000 + 7k for k from 0 to 4999: 5000 children of one parent, spread apart.
    vt::PVirtualNode parent = day->node;
    std::vector<vt::PVirtualNode> nodes;
    for (uint64_t k = 0; k < 5000; ++k)
        nodes.push_back(Entry(parent, 100000 + k * 7, 1)->node);
    VTClearUsedFlags(*tree, nullptr);
    // The parent row is met again in the new refresh; otherwise the sweep would remove the parent
    // itself.
    VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
    // Even k are met again with amount 2, and each get must return that key's original node.
    for (uint64_t k = 0; k < 5000; k += 2)
        EXPECT_EQ(Entry(parent, 100000 + k * 7, 2)->node, nodes[k]);
    VTDeleteUnusedRows(*tree, nullptr);
    // The 2500 odd keys were not met and are swept.
    EXPECT_EQ(tree->ChildCount(parent), 2500u);
    // The last even key, k = 4998, is still found after the sweep.
    EXPECT_EQ(Entry(parent, 100000 + 4998 * 7, 3)->node, nodes[4998]);
}

} // namespace
