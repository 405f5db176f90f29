// The tree-grid: structure and keys, heights, expansion, sorting, selection and focus,
// keys and incremental search, check boxes, the header, drag and drop, hints, and
// painting only the rows in view.
#include "platform/vt/VirtualTrees.h"
#include "tests/support/TreeSteps.h"
#include "tests/support/UiTest.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace vt;

namespace {

// Node payload registered with SetNodeDataType. alive counts constructions minus destructions, so
// a test can check that the tree builds one Item per node and destroys it with that node.
struct Item {
    int value = 0;
    std::u16string name;
    static int alive;
    Item() { ++alive; }
    ~Item() { --alive; }
};
int Item::alive = 0;

// Cell text for the rendered picture. Column 1 reads as an amount: "$ " followed by the value
// times 100, so Label(3, 1) is "$ 300". Any other column gives "Row " and the value, as in
// Label(3, 0), which is "Row 3".
std::u16string Label(int value, int column)
{
    const std::string s = (column == 1 ? "$ " : "Row ") + std::to_string(value * (column == 1 ? 100 : 1));
    // The text holds only ASCII characters, so widening each char into a char16_t keeps it
    // unchanged.
    return std::u16string(s.begin(), s.end());
}

// Fixture: a 300 by 200 draw tree on the test form, with one Item per node and a default row
// height of 20 pixels. Every y coordinate in these tests is counted from that height.
class Tree : public testing_support::FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // The tree is constructed with the form and then given the form as parent; the tests never
        // delete it themselves.
        tree = new TVirtualDrawTree(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 300, 200);
        // This must come before any node exists; the first test expects a logic_error when the
        // layout changes while nodes are present.
        tree->SetNodeDataType<Item>();
        tree->SetDefaultNodeHeight(20);
    }
    // Adds a last child of parent, or a top-level node when parent is nullptr, and fills its Item.
    // It returns the new node so calls can nest, as in Add(Add(a, 4, u"B"), 5, u"b1").
    PVirtualNode Add(PVirtualNode parent, int value, const std::u16string& name = u"")
    {
        PVirtualNode n = tree->AddChild(parent);
        tree->GetNodeData<Item>(n)->value = value;
        tree->GetNodeData<Item>(n)->name = name;
        return n;
    }
    // Top-level nodes of the values, in order.
    std::vector<PVirtualNode> AddTopLevel(std::initializer_list<int> values)
    {
        std::vector<PVirtualNode> nodes;
        for (int v : values)
            nodes.push_back(Add(nullptr, v));
        return nodes;
    }
    int Value(PVirtualNode n) { return tree->GetNodeData<Item>(n)->value; }
    // Values of the direct children of parent in sibling order, walked through NextSibling. Hidden
    // and collapsed children count too.
    std::vector<int> Children(PVirtualNode parent)
    {
        std::vector<int> out;
        for (PVirtualNode c = tree->GetFirstChild(parent); c; c = c->NextSibling)
            out.push_back(Value(c));
        return out;
    }
    // Values of the visible rows in view order, so nodes under a collapsed or hidden parent are
    // left out.
    std::vector<int> Shown()
    {
        std::vector<int> out;
        for (PVirtualNode n = tree->GetFirstVisible(); n; n = tree->GetNextVisible(n))
            out.push_back(Value(n));
        return out;
    }
    TVirtualDrawTree* tree = nullptr;
};

TEST_F(Tree, NodesCarryTheirDataAndAreFreedWithTheirSubtree)
{
    std::vector<int> freed;
    // The handler reads the Item while the node still holds it, so the order of values shows when
    // each node was freed.
    tree->OnFreeNode = [&](TBaseVirtualTree* t, PVirtualNode n) { freed.push_back(t->GetNodeData<Item>(n)->value); };
    const int before = Item::alive;
    PVirtualNode a = Add(nullptr, 1);
    PVirtualNode b = Add(a, 2);
    Add(b, 3);
    Add(nullptr, 4);
    EXPECT_EQ(Item::alive, before + 4);
    EXPECT_EQ(tree->TotalCount(), 4u);
    // The root node carries no user data.
    EXPECT_EQ(tree->GetNodeData(tree->RootNode()), nullptr);
    EXPECT_EQ(tree->GetNodeLevel(b), 1u);
    // Deleting a frees its whole subtree of three nodes, leaving only the top-level node 4.
    tree->DeleteNode(a);
    EXPECT_EQ(freed, (std::vector<int>{3, 2, 1})) << "children are freed before their parent";
    EXPECT_EQ(Item::alive, before + 1);
    EXPECT_EQ(tree->TotalCount(), 1u);
    EXPECT_THROW(tree->SetNodeDataType<int>(), std::logic_error) << "the layout is fixed once nodes exist";
    // Clear frees the last node, so alive returns to its count from before the test.
    tree->Clear();
    EXPECT_EQ(Item::alive, before);
}

TEST_F(Tree, InsertMoveAndIndexes)
{
    PVirtualNode a = Add(nullptr, 1);
    PVirtualNode c = Add(nullptr, 3);
    // b goes between a and c. amAddChildFirst with a null target then puts the new node ahead of
    // every top-level node, giving 0, 1, 2, 3.
    PVirtualNode b = tree->InsertNode(c, TVTNodeAttachMode::amInsertBefore);
    tree->GetNodeData<Item>(b)->value = 2;
    PVirtualNode first = tree->InsertNode(nullptr, TVTNodeAttachMode::amAddChildFirst);
    tree->GetNodeData<Item>(first)->value = 0;
    EXPECT_EQ(Children(nullptr), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(tree->NodeIndex(c), 3u);
    // c becomes a's first child. The top level shrinks to 0, 1, 2, and b, the third of those, has
    // index 2.
    tree->MoveTo(c, a, TVTNodeAttachMode::amAddChildFirst);
    EXPECT_EQ(Children(nullptr), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Children(a), (std::vector<int>{3}));
    EXPECT_EQ(tree->NodeIndex(b), 2u);
    // A node never moves into its own subtree.
    tree->MoveTo(a, c, TVTNodeAttachMode::amAddChildLast);
    EXPECT_EQ(c->Parent, a);
    EXPECT_EQ(tree->TotalCount(), 4u);
}

TEST_F(Tree, ChildKeysAreFoundThroughTheIndexAcrossChanges)
{
    PVirtualNode parent = Add(nullptr, 0);
    std::vector<PVirtualNode> kids;
    for (int i = 0; i < 50; ++i) {
        kids.push_back(Add(parent, i));
        // Keys run from 1000 to 1049, one per child, so 1007 names kids[7].
        tree->SetNodeKey(kids.back(), 1000 + i);
    }
    EXPECT_EQ(tree->FindChildByKey(parent, 1007), kids[7]);
    EXPECT_EQ(tree->FindChildByKey(nullptr, 1007), nullptr) << "keys are per parent";
    tree->DeleteNode(kids[7]);
    EXPECT_EQ(tree->FindChildByKey(parent, 1007), nullptr);
    PVirtualNode late = Add(parent, 99);
    tree->SetNodeKey(late, 1007);
    EXPECT_EQ(tree->FindChildByKey(parent, 1007), late);
    // Moving a node files its key under the new parent, here the top level, and drops it from the
    // old one.
    tree->MoveTo(late, nullptr, TVTNodeAttachMode::amAddChildLast);
    EXPECT_EQ(tree->FindChildByKey(parent, 1007), nullptr);
    EXPECT_EQ(tree->FindChildByKey(nullptr, 1007), late);
    // Two children with one key: the first in sibling order is found, also after the
    // first goes away.
    PVirtualNode dupA = Add(parent, 500);
    // dupB goes in front of kids[0], so it is first among the siblings even though its key is set
    // after dupA's.
    PVirtualNode dupB = tree->InsertNode(kids[0], TVTNodeAttachMode::amInsertBefore);
    tree->SetNodeKey(dupA, 77);
    tree->SetNodeKey(dupB, 77);
    EXPECT_EQ(tree->FindChildByKey(parent, 77), dupB);
    tree->DeleteNode(dupB);
    EXPECT_EQ(tree->FindChildByKey(parent, 77), dupA);
}

TEST_F(Tree, HeightsFollowExpansionVisibilityAndMeasuring)
{
    PVirtualNode a = Add(nullptr, 1);
    Add(a, 2);
    PVirtualNode b = Add(a, 3);
    Add(b, 4);
    // With a collapsed only its own row counts: one row of 20 pixels.
    EXPECT_EQ(tree->RangeY(), 20);
    tree->SetExpanded(a, true);
    // Expanding a shows a, 2 and 3, which is three rows or 60 pixels. b's child stays out of view
    // until b opens, which adds a fourth row for 80.
    EXPECT_EQ(tree->RangeY(), 60);
    tree->SetExpanded(b, true);
    EXPECT_EQ(tree->RangeY(), 80);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4}));
    // Rows start at 0 (node 1), 20 (node 2), 40 (node 3) and 60 (node 4). So y 65 falls in the row
    // that starts at 60, which is node 4.
    EXPECT_EQ(tree->GetNodeTop(b), 40);
    EXPECT_EQ(Value(tree->GetNodeAt(0, 65)), 4);
    tree->SetNodeHeight(b, 50);
    // With b at 50 pixels: 20 + 20 + 50 + 20 = 110.
    EXPECT_EQ(tree->RangeY(), 110);
    tree->SetIsVisible(b, false);
    // Hiding b takes its child out of view with it, leaving rows 1 and 2, or 40 pixels.
    EXPECT_EQ(tree->RangeY(), 40);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2}));
    tree->SetIsVisible(b, true);
    // The later FullExpand gives back 110 because b keeps its height of 50 across the collapse and
    // the expansion.
    tree->FullCollapse();
    EXPECT_EQ(tree->RangeY(), 20);
    EXPECT_FALSE(tree->Expanded(b));
    tree->FullExpand();
    EXPECT_EQ(tree->RangeY(), 110);

    // Variable heights are asked when a node is first painted.
    tree->SetMiscOptions(tree->MiscOptions() | toVariableNodeHeight);
    // Each node measures 10 times its value. After painting, the heights are 10, 20, 30 and 40,
    // and b, which has value 3, measures 30.
    tree->OnMeasureItem = [&](TBaseVirtualTree*, vcl::TCanvas*, PVirtualNode n, int& h) { h = 10 * Value(n); };
    vcl::TBitmap bitmap(300, 200);
    tree->PaintRows(bitmap.Canvas(), vcl::Rect(0, 0, 300, 200));
    EXPECT_EQ(tree->NodeHeight(b), 30u);
    EXPECT_EQ(tree->RangeY(), 10 + 20 + 30 + 40);
}

TEST_F(Tree, ExpandEventsAreAskedAndFoldedInsideAnUpdate)
{
    PVirtualNode a = Add(nullptr, 1);
    Add(a, 2);
    PVirtualNode b = Add(nullptr, 3);
    Add(b, 4);
    std::vector<std::pair<char, PVirtualNode>> events;
    tree->OnExpanded = [&](TBaseVirtualTree*, PVirtualNode n) { events.push_back({'+', n}); };
    tree->OnCollapsed = [&](TBaseVirtualTree*, PVirtualNode n) { events.push_back({'-', n}); };
    // Only b is refused, so a expands and raises a single OnExpanded.
    tree->OnExpanding = [&](TBaseVirtualTree*, PVirtualNode n, bool& allowed) { allowed = n != b; };
    tree->SetExpanded(a, true);
    tree->SetExpanded(b, true);
    EXPECT_FALSE(tree->Expanded(b)) << "OnExpanding refused";
    EXPECT_EQ(events, (std::vector<std::pair<char, PVirtualNode>>{{'+', a}}));
    events.clear();
    // Inside the update, the collapse of a and both full expansions are not reported one by one.
    // The test expects EndUpdate to report one expand and then one collapse, both on the root
    // node.
    tree->BeginUpdate();
    tree->SetExpanded(a, false);
    tree->FullExpand(a);
    tree->FullExpand(b);
    tree->EndUpdate();
    EXPECT_EQ(events, (std::vector<std::pair<char, PVirtualNode>>{{'+', tree->RootNode()}, {'-', tree->RootNode()}}));
}

TEST_F(Tree, SortUsesTheCallbackReversesForDescendingAndKeepsTiesInCreationOrder)
{
    // Values 3, 1, 2, 1, 3. nodes[1] and nodes[3] both hold 1; nodes[0] and nodes[4] both hold 3.
    const std::vector<PVirtualNode> nodes = AddTopLevel({3, 1, 2, 1, 3});
    tree->OnCompareNodes = [&](TBaseVirtualTree*, PVirtualNode a, PVirtualNode b, int, int& r) {
        // The result is negative, zero or positive as a sorts before, with or after b.
        r = Value(a) - Value(b);
    };
    tree->Sort(nullptr, 0, TSortDirection::sdAscending);
    EXPECT_EQ(Children(nullptr), (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(tree->GetFirst(), nodes[1]) << "equal values keep their creation order";
    // Descending keeps equal nodes in creation order rather than reversing them. So nodes[0] leads
    // and nodes[3], the later 1, ends the list.
    tree->Sort(nullptr, 0, TSortDirection::sdDescending);
    EXPECT_EQ(Children(nullptr), (std::vector<int>{3, 3, 2, 1, 1}));
    EXPECT_EQ(tree->GetFirst(), nodes[0]) << "ties keep creation order in both directions";
    EXPECT_EQ(tree->GetLast(), nodes[3]);
    // Recursive sorting reaches the children.
    PVirtualNode p = nodes[2];
    Add(p, 9);
    Add(p, 8);
    // SortTree sorts every level, so the children 9 and 8 added under the node with value 2 come
    // out as 8, 9.
    tree->SortTree(0, TSortDirection::sdAscending);
    EXPECT_EQ(Children(p), (std::vector<int>{8, 9}));
}

TEST_F(Tree, SortKeysReplaceTheComparisonUnlessRefused)
{
    const std::vector<PVirtualNode> nodes = AddTopLevel({3, 1, 2, 1, 3});
    int compares = 0, keyCalls = 0;
    tree->OnCompareNodes = [&](TBaseVirtualTree*, PVirtualNode a, PVirtualNode b, int, int& r) {
        ++compares;
        r = Value(a) - Value(b);
    };
    bool give = true;
    // The keys put values above 2 in a second group and order by value inside each group. column
    // is whatever was passed to Sort, here 4.
    tree->OnGetSortKeys = [&](TBaseVirtualTree*, const std::vector<PVirtualNode>& n, int column,
                              std::vector<TVTSortKey>& keys) {
        ++keyCalls;
        EXPECT_EQ(column, 4);
        for (PVirtualNode node : n)
            keys.push_back({static_cast<uint64_t>(Value(node) > 2 ? 1 : 0), static_cast<uint64_t>(Value(node))});
        return give;
    };
    tree->Sort(nullptr, 4, TSortDirection::sdAscending);
    EXPECT_EQ(Children(nullptr), (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(tree->GetFirst(), nodes[1]) << "equal keys keep their creation order";
    // The first pair, 3 then 1, is already out of order. So one comparison ends the order check,
    // and the keys do the actual sort.
    EXPECT_EQ(compares, 1) << "only the test for order, which stops at the first pair out of it";
    tree->Sort(nullptr, 4, TSortDirection::sdAscending);
    // The second ascending sort finds the nodes in order by comparison alone and never asks for
    // keys, so keyCalls stays at 1.
    EXPECT_EQ(keyCalls, 1) << "nodes in order are left alone";
    tree->Sort(nullptr, 4, TSortDirection::sdDescending);
    EXPECT_EQ(Children(nullptr), (std::vector<int>{3, 3, 2, 1, 1}));
    EXPECT_EQ(tree->GetFirst(), nodes[0]) << "ties keep creation order in both directions";
    EXPECT_EQ(tree->GetLast(), nodes[3]);
    // nodes[3], the later of the two 1s, is last at index 4.
    EXPECT_EQ(tree->NodeIndex(nodes[3]), 4u);
    give = false; // no keys: the comparison sorts
    compares = 0;
    tree->Sort(nullptr, 4, TSortDirection::sdAscending);
    EXPECT_EQ(Children(nullptr), (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(tree->GetFirst(), nodes[1]);
    // With no keys, the sort itself goes through OnCompareNodes. That needs more calls than the
    // four an in-order check of five nodes can make.
    EXPECT_GT(compares, 4);
}

TEST_F(Tree, ClicksKeysAndRangesSelectAndFocus)
{
    // Multi-select, selection across the full row width, and selection on a right click.
    tree->SetSelectionOptions(toMultiSelect | toFullRowSelect | toRightClickSelect);
    std::vector<PVirtualNode> n;
    for (int i = 0; i < 6; ++i)
        n.push_back(Add(nullptr, i));
    int focusEvents = 0;
    tree->OnFocusChanged = [&](TBaseVirtualTree*, PVirtualNode, int) { ++focusEvents; };
    // Clicks add the header height so that y lands in the rows. With 20-pixel rows, header + 25 is
    // row 1.
    const int header = tree->Header().EffectiveHeight();
    vcl::hooks::MouseClick(*tree, 50, header + 25);
    EXPECT_EQ(tree->FocusedNode(), n[1]);
    EXPECT_EQ(tree->SelectedCount(), 1u);
    // header + 85 is row 4, so the range from the focused row 1 to row 4 holds four rows.
    tree->MouseDown(vcl::TMouseButton::mbLeft, vcl::ssShift, 50, header + 85);
    tree->MouseUp(vcl::TMouseButton::mbLeft, vcl::ssShift, 50, header + 85);
    EXPECT_EQ(tree->SelectedCount(), 4u) << "shift-click selects the range";
    // header + 45 is row 2; toggling it off leaves rows 1, 3 and 4.
    tree->MouseDown(vcl::TMouseButton::mbLeft, vcl::ssCtrl, 50, header + 45);
    tree->MouseUp(vcl::TMouseButton::mbLeft, vcl::ssCtrl, 50, header + 45);
    EXPECT_FALSE(tree->Selected(n[2])) << "ctrl-click toggles";
    EXPECT_EQ(tree->SelectedCount(), 3u);
    // A plain click on a selected row of several keeps them for a drag, and selects it
    // alone on release.
    tree->MouseDown(vcl::TMouseButton::mbLeft, 0, 50, header + 65);
    // header + 65 is row 3, which is already selected, so the press alone keeps all three. The
    // release then narrows the selection to row 3.
    EXPECT_EQ(tree->SelectedCount(), 3u);
    tree->MouseUp(vcl::TMouseButton::mbLeft, 0, 50, header + 65);
    EXPECT_EQ(tree->SelectedCount(), 1u);
    EXPECT_TRUE(tree->Selected(n[3]));
    // Right click selects the row under it.
    tree->MouseDown(vcl::TMouseButton::mbRight, 0, 50, header + 105);
    // header + 105 is row 5; the right click selects it alone.
    EXPECT_TRUE(tree->Selected(n[5]));
    EXPECT_EQ(tree->SelectedCount(), 1u);
    // Keys move the focus and the selection.
    vcl::hooks::PressKey(*tree, vcl::VK_UP);
    // From n[5], Up focuses n[4]. Shift+Up then extends the selection from n[4] to n[3], which is
    // two rows.
    EXPECT_EQ(tree->FocusedNode(), n[4]);
    vcl::hooks::PressKey(*tree, vcl::VK_UP, vcl::ssShift);
    EXPECT_EQ(tree->SelectedCount(), 2u);
    vcl::hooks::PressKey(*tree, vcl::VK_HOME);
    EXPECT_EQ(tree->FocusedNode(), n[0]);
    vcl::hooks::PressKey(*tree, vcl::VK_END);
    EXPECT_EQ(tree->FocusedNode(), n[5]);
    vcl::hooks::PressKey(*tree, 'A', vcl::ssCtrl);
    EXPECT_EQ(tree->SelectedCount(), 6u);
    EXPECT_GT(focusEvents, 4);
    // Deleting the focused node clears the focus and tells so.
    focusEvents = 0;
    // n[5] is focused and selected, so deleting it drops the count from 6 to 5 and raises one
    // focus change.
    tree->DeleteNode(n[5]);
    EXPECT_EQ(tree->FocusedNode(), nullptr);
    EXPECT_EQ(focusEvents, 1);
    EXPECT_EQ(tree->SelectedCount(), 5u);
}

// A selection built on the desktop in a tree of A (a1, a2, B (b1)), C (c1) and D, every
// row expanded at first, and the rows selected after it (hidden ones too).
struct TakenOutCase {
    // Shown through SCOPED_TRACE so a failure names its case.
    const char* name;
    // Clicks and keys played on the desktop, naming rows and buttons by caption.
    std::vector<testing_support::TTreeStep> steps;
    // Captions of the rows expected to be selected, each followed by a newline.
    const char* selected;
    bool collapseAll = false; // the program's Collapse all after the steps
};

using testing_support::ClickButton;
using testing_support::ClickRow;
using testing_support::CtrlClickRow;
using testing_support::kCtrlSpace;
using testing_support::kSelectAllRows;

// In the tree, A holds a1, a2 and B, B holds b1, and C holds c1. Fifth case: with everything
// selected, Ctrl+click on the expanded B keeps b1 in view. Collapse all then hides B inside A, and
// B and b1 both leave, giving A, a1, a2, C, c1, D. Last case: A is removed, selected again and
// removed while expanded. Then a2 is added, and collapsing A takes a2 out too, leaving D.
const TakenOutCase kTakenOutCases[] = {
    {"Select all, a collapsed row taken out: the rows it hides go with it",
     {ClickButton(u"A"), ClickRow(u"D"), kSelectAllRows, CtrlClickRow(u"A")}, "C\nc1\nD\n"},
    {"Select all, Ctrl+Space on a collapsed row",
     {ClickButton(u"A"), ClickRow(u"A"), kSelectAllRows, kCtrlSpace}, "C\nc1\nD\n"},
    {"Select all, a row taken out while expanded keeps the rows in view below it",
     {ClickRow(u"D"), kSelectAllRows, CtrlClickRow(u"A")}, "a1\na2\nB\nb1\nC\nc1\nD\n"},
    {"Select all, a row taken out while expanded, then collapsed",
     {ClickRow(u"D"), kSelectAllRows, CtrlClickRow(u"A"), ClickButton(u"A")}, "C\nc1\nD\n"},
    {"Select all, a row inside a row taken out, then Collapse all",
     {ClickRow(u"D"), kSelectAllRows, CtrlClickRow(u"B")}, "A\na1\na2\nC\nc1\nD\n", true},
    {"Select all, a collapsed row taken out and selected again",
     {ClickButton(u"A"), ClickRow(u"D"), kSelectAllRows, CtrlClickRow(u"A"), CtrlClickRow(u"A")},
     "A\nC\nc1\nD\n"},
    {"Select all, a selected row collapsed keeps the rows it hides",
     {ClickRow(u"D"), kSelectAllRows, ClickButton(u"A")}, "A\na1\na2\nB\nb1\nC\nc1\nD\n"},
    {"rows selected inside a row never selected stay when it is collapsed",
     {ClickRow(u"a1"), CtrlClickRow(u"b1"), ClickButton(u"A")}, "a1\nb1\n"},
    {"a plain click begins afresh: a row taken out before it no longer takes rows along",
     {ClickRow(u"D"), kSelectAllRows, CtrlClickRow(u"A"), ClickRow(u"a1"), ClickButton(u"A")}, "a1\n"},
    {"a row taken out, then a row added inside it, then collapsed",
     {ClickRow(u"D"), CtrlClickRow(u"A"), CtrlClickRow(u"A"), CtrlClickRow(u"a2"), ClickButton(u"A")}, "D\n"},
};

// A row the user takes out of the selection (Ctrl+click or Ctrl+Space) while it is
// collapsed takes the rows it hides out with it, and one taken out while expanded does
// so when it is collapsed: no command on the selection reaches a row out of sight that
// the user took out. Every list of the program selects through the tree.
TEST_F(Tree, OnTheDesktopARowTakenOutTakesTheRowsItHidesOutOfTheSelection)
{
    // The same selection options as the click test; the larger bounds give the desktop clicks room
    // for all eight rows.
    tree->SetSelectionOptions(toMultiSelect | toFullRowSelect | toRightClickSelect);
    tree->SetBounds(0, 0, 380, 280);
    vcl::hooks::TDesktopSession desktop;
    // The cases stop here if the form is not shown on the desktop within the guard time.
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
    const auto caption = [this](PVirtualNode n) { return tree->GetNodeData<Item>(n)->name; };
    // Finds a node by caption through GetNext, which visits every node, hidden or not. The first
    // match wins, and nullptr means no node has that caption.
    const auto find = [this, caption](const std::u16string& name) -> PVirtualNode {
        for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
            if (caption(n) == name)
                return n;
        return nullptr;
    };
    for (const TakenOutCase& c : kTakenOutCases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the same tree from nothing, so no selection, expansion or focus
        // carries over from the case before.
        tree->Clear();
        PVirtualNode a = Add(nullptr, 1, u"A");
        Add(a, 2, u"a1");
        Add(a, 3, u"a2");
        Add(Add(a, 4, u"B"), 5, u"b1");
        Add(Add(nullptr, 6, u"C"), 7, u"c1");
        Add(nullptr, 8, u"D");
        // Every row starts expanded, as the steps assume, so ClickButton on A is a collapse.
        tree->FullExpand(nullptr);
        int changes = 0;
        // The handler captures changes, which lives only for this pass of the loop. The handler is
        // cleared at the end of the pass, before changes goes away.
        tree->OnChange = [&](TBaseVirtualTree*, PVirtualNode) { ++changes; };
        // Plays the case's steps on the desktop, with find turning each caption into its row.
        ASSERT_TRUE(testing_support::DesktopTreeSteps(*tree, c.steps, find));
        if (c.collapseAll)
            tree->FullCollapse(nullptr);
        EXPECT_EQ(testing_support::SelectedCaptions(*tree, caption), c.selected);
        // Walking the selection must count the same rows as SelectedCount, hidden rows included.
        uint32_t count = 0;
        for (PVirtualNode n = tree->GetFirstSelected(); n; n = tree->GetNextSelected(n))
            ++count;
        EXPECT_EQ(tree->SelectedCount(), count);
        EXPECT_GT(changes, 0);
        tree->OnChange = nullptr;
    }
}

TEST_F(Tree, ButtonsArrowsAndDoubleClickExpand)
{
    PVirtualNode a = Add(nullptr, 1);
    Add(a, 2);
    const int header = tree->Header().EffectiveHeight();
    // The button sits in the indent area of a root node (toShowRoot).
    vcl::hooks::MouseClick(*tree, 9, header + 5);
    // x 9 lies in the first row's indent, where a's button is, so the click expands a.
    EXPECT_TRUE(tree->Expanded(a));
    tree->SetFocusedNode(a);
    vcl::hooks::PressKey(*tree, vcl::VK_LEFT);
    EXPECT_FALSE(tree->Expanded(a));
    vcl::hooks::PressKey(*tree, vcl::VK_RIGHT);
    EXPECT_TRUE(tree->Expanded(a));
    // On an expanded node, Right moves the focus to its first child, value 2, instead of
    // expanding.
    vcl::hooks::PressKey(*tree, vcl::VK_RIGHT);
    EXPECT_EQ(Value(tree->FocusedNode()), 2);
    // On a child, Left moves the focus up to the parent without collapsing it.
    vcl::hooks::PressKey(*tree, vcl::VK_LEFT);
    EXPECT_EQ(tree->FocusedNode(), a);
    // x 100 is away from the button at x 9. The double click then lands on a's row text and
    // toggles it.
    tree->MouseDown(vcl::TMouseButton::mbLeft, 0, 100, header + 5);
    tree->DblClick();
    EXPECT_FALSE(tree->Expanded(a)) << "toggle on double click";
    // Without toShowRoot the root level has no indent and no button.
    tree->SetPaintOptions(tree->PaintOptions() & ~toShowRoot);
    // GetHitTestInfoAt takes y without the header height here and in the check box test, while the
    // mouse calls add it.
    EXPECT_EQ(tree->NodeIndent(a), 0);
    EXPECT_EQ(tree->GetHitTestInfoAt(9, 5).HitPositions & hiOnItemButton, 0u);
}

TEST_F(Tree, CheckBoxesToggleByClickAndSpace)
{
    PVirtualNode a = Add(nullptr, 1);
    PVirtualNode b = Add(nullptr, 2);
    tree->SetCheckType(a, TCheckType::ctCheckBox);
    tree->SetCheckType(b, TCheckType::ctCheckBox);
    std::vector<PVirtualNode> checked;
    tree->OnChecked = [&](TBaseVirtualTree*, PVirtualNode n) { checked.push_back(n); };
    tree->OnChecking = [&](TBaseVirtualTree*, PVirtualNode n, TCheckState&, bool& allowed) { allowed = n != b; };
    const int header = tree->Header().EffectiveHeight();
    // x is 9 pixels past the row's indent, where the check box lies, as the hit test confirms.
    const int x = tree->NodeIndent(a) + 9;
    EXPECT_TRUE(tree->GetHitTestInfoAt(x, 5).HitPositions & hiOnItemCheckbox);
    vcl::hooks::MouseClick(*tree, x, header + 5);
    EXPECT_TRUE(IsChecked(tree->CheckState(a)));
    tree->SetFocusedNode(a);
    vcl::hooks::PressKey(*tree, vcl::VK_SPACE);
    EXPECT_FALSE(IsChecked(tree->CheckState(a)));
    // header + 25 is b's row. OnChecking refuses b, so its state stays unchecked and no OnChecked
    // fires.
    vcl::hooks::MouseClick(*tree, x, header + 25);
    EXPECT_FALSE(IsChecked(tree->CheckState(b))) << "refused by OnChecking";
    // a was checked by the click and unchecked by Space, and each change raised OnChecked.
    EXPECT_EQ(checked, (std::vector<PVirtualNode>{a, a}));
    tree->SetCheckState(b, TCheckState::csCheckedNormal);
    EXPECT_EQ(checked.size(), 2u) << "code sets the state without events";
}

TEST_F(Tree, IncrementalSearchLooksInEveryNodeAndExpandsTheFound)
{
    // isAll searches every node, collapsed ones too. The buffer carries over between the TypeText
    // calls, as "Br" below shows.
    tree->SetIncrementalSearch(TVTIncrementalSearch::isAll);
    tree->SetIncrementalSearchTimeout(0);
    PVirtualNode fruit = Add(nullptr, 1, u"Fruit");
    Add(fruit, 2, u"Apple");
    PVirtualNode banana = Add(fruit, 3, u"Banana");
    PVirtualNode bread = Add(nullptr, 4, u"Bread");
    // Result 0 marks a node whose name starts with the typed text; every other node gets 1.
    tree->OnIncrementalSearch = [&](TBaseVirtualTree* t, PVirtualNode n, const std::u16string& text, int& result) {
        const std::u16string& name = t->GetNodeData<Item>(n)->name;
        result = name.compare(0, text.size(), text) == 0 ? 0 : 1;
    };
    // In node order Fruit, Apple, Banana, Bread, the first name starting with "B" is Banana, which
    // sits under the collapsed Fruit.
    vcl::hooks::TypeText(*tree, u"B");
    EXPECT_EQ(tree->FocusedNode(), banana);
    EXPECT_TRUE(tree->Expanded(fruit)) << "the found node's parents open";
    // The buffer grows to "Br", which Banana no longer matches, so the search moves on to Bread.
    vcl::hooks::TypeText(*tree, u"r");
    EXPECT_EQ(tree->FocusedNode(), bread);
    EXPECT_EQ(tree->SearchBuffer(), u"Br");
    // "Brx" matches nothing, so both the focus and the buffer stay as they were.
    vcl::hooks::TypeText(*tree, u"x");
    EXPECT_EQ(tree->FocusedNode(), bread) << "no match keeps the node";
    EXPECT_EQ(tree->SearchBuffer(), u"Br");
    vcl::hooks::PressKey(*tree, vcl::VK_HOME);
    EXPECT_TRUE(tree->SearchBuffer().empty());
}

TEST_F(Tree, HeaderClickResizeAndDragRaiseTheirEvents)
{
    // Three columns of 80 pixels span x 0-80, 80-160 and 160-240. Their tags are 10 to 12 and
    // their captions Column A to Column C.
    auto& cols = tree->Header().Columns();
    for (int i = 0; i < 3; ++i) {
        TVirtualTreeColumn* c = cols.Add();
        c->SetWidth(80);
        c->SetTag(10 + i);
        c->SetText(u"Column " + std::u16string(1, char16_t(u'A' + i)));
    }
    std::vector<int> clicks, resized;
    std::vector<std::pair<int, int>> dragged;
    tree->OnHeaderClick = [&](TVTHeader*, const TVTHeaderHitInfo& hit) { clicks.push_back(hit.Column); };
    tree->OnColumnResize = [&](TVTHeader*, int column) { resized.push_back(column); };
    tree->OnHeaderDragged = [&](TVTHeader*, int column, int old) { dragged.push_back({column, old}); };
    // y 5 lies in the header and x 100 in column 1. A right click there raises OnHeaderClick as
    // well.
    vcl::hooks::MouseClick(*tree, 100, 5);
    EXPECT_EQ(clicks, (std::vector<int>{1}));
    vcl::hooks::MouseClick(*tree, 100, 5, vcl::TMouseButton::mbRight);
    EXPECT_EQ(clicks.size(), 2u);
    // Resize: grab the right edge of column 0 and pull.
    tree->MouseDown(vcl::TMouseButton::mbLeft, 0, 80, 5);
    // The press at x 80 grabs the edge between columns 0 and 1. Moving to 120 widens column 0 by
    // 40, to 120.
    tree->MouseMove(vcl::ssLeft, 120, 5);
    tree->MouseUp(vcl::TMouseButton::mbLeft, 0, 120, 5);
    EXPECT_EQ(cols[0]->Width(), 120);
    EXPECT_EQ(resized, (std::vector<int>{0}));
    // Drag column 2 onto column 0's place.
    tree->MouseDown(vcl::TMouseButton::mbLeft, 0, 250, 5);
    // The columns now span 0-120, 120-200 and 200-280, so x 250 grabs column 2. Releasing at 60
    // drops it in column 0's place.
    tree->MouseMove(vcl::ssLeft, 60, 5);
    tree->MouseUp(vcl::TMouseButton::mbLeft, 0, 60, 5);
    // Each pair holds the column index and its old position, here both 2.
    EXPECT_EQ(dragged, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(cols[2]->Position(), 0);
    EXPECT_EQ(cols[0]->Position(), 1);
    EXPECT_EQ(cols.VisibleColumnsInOrder(), (std::vector<int>{2, 0, 1}));
    // Column 2 now comes first with its 80 pixels, so column 0 starts at 80.
    EXPECT_EQ(cols[0]->Left(), 80);
    // Owner drawing: the text element is the handler's.
    tree->Header().SetOptions(tree->Header().Options() | hoOwnerDraw);
    std::vector<int> drawn;
    // The query keeps only the text element. OnAdvancedHeaderDraw is then called for text, and the
    // calls follow the column positions 2, 0, 1.
    tree->OnHeaderDrawQueryElements = [](TVTHeader*, THeaderPaintInfo&, THeaderPaintElements& e) { e = hpeText; };
    tree->OnAdvancedHeaderDraw = [&](TVTHeader*, THeaderPaintInfo& info, THeaderPaintElements e) {
        if (e & hpeText)
            drawn.push_back(info.Column->Index());
    };
    vcl::TBitmap bitmap(300, 22);
    tree->PaintHeader(bitmap.Canvas(), vcl::Rect(0, 0, 300, 22));
    EXPECT_EQ(drawn, (std::vector<int>{2, 0, 1}));
}

TEST_F(Tree, DragAndDropInsideTheTreeWithDropMarkAndAutoExpansion)
{
    tree->SetSelectionOptions(toMultiSelect | toFullRowSelect);
    PVirtualNode group = Add(nullptr, 1);
    Add(group, 10);
    PVirtualNode a = Add(nullptr, 2);
    PVirtualNode b = Add(nullptr, 3);
    // Dragging the group row is refused; any other row may start a drag.
    tree->OnDragAllowed = [&](TBaseVirtualTree*, PVirtualNode n, int, bool& allowed) { allowed = n != group; };
    std::vector<TDropMode> modes;
    tree->OnDragOver = [&](TBaseVirtualTree* sender, vcl::TObject* source, TShiftState, TDragState, const TPoint&,
                           TDropMode mode, TDropEffect&, bool& accept) {
        modes.push_back(mode);
        // Only drags that start in this same tree are accepted.
        accept = source == sender;
    };
    PVirtualNode droppedOn = nullptr;
    std::vector<PVirtualNode> dropped;
    tree->OnDragDrop = [&](TBaseVirtualTree* sender, vcl::TObject*, TShiftState, const TPoint&, TDropEffect&,
                           TDropMode) {
        droppedOn = sender->DropTargetNode();
        dropped = sender->GetSortedSelection();
    };
    tree->SetSelected(a, true);
    tree->SetSelected(b, true);
    // a and b are selected, but the drag would start on group, which OnDragAllowed refuses.
    EXPECT_FALSE(tree->BeginDrag(group)) << "OnDragAllowed refused";
    tree->ClearSelection();
    tree->SetSelected(a, true);
    tree->SetSelected(b, true);
    ASSERT_TRUE(tree->BeginDrag(a));
    // The group row spans 0 to 20. y 2 lies in its top quarter and gives dmAbove; y 10, in its
    // middle, gives dmOnNode.
    tree->DragMoveOver(tree, 50, 2);   // top quarter of the group row
    tree->DragMoveOver(tree, 50, 10);  // its middle
    EXPECT_EQ(tree->DropTargetNode(), group);
    EXPECT_EQ(modes, (std::vector<TDropMode>{TDropMode::dmAbove, TDropMode::dmOnNode}));
    // The drop mark shows while the drag rests on the row.
    vcl::TBitmap bitmap(300, 100);
    tree->PaintRows(bitmap.Canvas(), vcl::Rect(0, 0, 300, 100));
    // The test expects the drop mark's colour at the top edge of the group row.
    EXPECT_EQ(bitmap.Canvas().GetPixel(150, 0), vcl::TColor(0xE8A766));
    // Resting on a collapsed row expands it.
    ASSERT_TRUE(tree->AutoExpandTimer()->Enabled());
    // Firing the timer now, rather than waiting for it, expands the collapsed group.
    vcl::hooks::FireTimer(*tree->AutoExpandTimer());
    EXPECT_TRUE(tree->Expanded(group));
    // OnDragDrop sees group as the target and the selection a, b in tree order.
    EXPECT_TRUE(tree->DragDropOn(tree, 50, 10));
    EXPECT_EQ(droppedOn, group);
    EXPECT_EQ(dropped, (std::vector<PVirtualNode>{a, b}));
    EXPECT_EQ(tree->DropTargetNode(), nullptr) << "cleared after the drop";
    EXPECT_FALSE(tree->Dragging());

    // A drag from another tree is refused by this handler.
    auto* other = new TVirtualDrawTree(form);
    other->SetParent(form);
    other->SetNodeDataType<Item>();
    other->OnDragAllowed = [](TBaseVirtualTree*, PVirtualNode, int, bool& allowed) { allowed = true; };
    PVirtualNode foreign = other->AddChild(nullptr);
    // other's OnDragAllowed allows any node. Dropping it on tree still fails, because tree's
    // OnDragOver accepts only its own drags, so OnDragDrop never runs.
    ASSERT_TRUE(other->BeginDrag(foreign));
    droppedOn = nullptr;
    EXPECT_FALSE(other->DragDropOn(tree, 50, 10));
    EXPECT_EQ(droppedOn, nullptr);

    // Dragging with the mouse: press, move past the threshold, release.
    const int header = tree->Header().EffectiveHeight();
    // After the drop, group is expanded. The rows are group (0-20), its child 10 (20-40), a
    // (40-60) and b (60-80), so header + 65 is b.
    dropped.clear();
    tree->ClearSelection();
    tree->MouseDown(vcl::TMouseButton::mbLeft, 0, 60, header + 65);
    // The move from header + 65 to header + 30 covers 35 pixels, past the drag threshold.
    tree->MouseMove(vcl::ssLeft, 60, header + 30);
    EXPECT_TRUE(tree->Dragging());
    // The release over the group row drops. The press had selected b alone, so only b is carried.
    tree->MouseUp(vcl::TMouseButton::mbLeft, 0, 60, header + 10);
    EXPECT_EQ(dropped, (std::vector<PVirtualNode>{b}));
}

TEST_F(Tree, OwnerDrawnHintsAndTextHints)
{
    PVirtualNode a = Add(nullptr, 1);
    Add(nullptr, 2);
    tree->SetHintMode(TVTHintMode::hmHint);
    // Only the node with value 1 gets a size; every other node leaves r as it was.
    tree->OnGetHintSize = [](TBaseVirtualTree* t, PVirtualNode n, int, TRect& r) {
        if (t->GetNodeData<Item>(n)->value == 1)
            r = vcl::Rect(0, 0, 120, 40);
    };
    tree->OnDrawHint = [](TBaseVirtualTree*, vcl::TCanvas* c, PVirtualNode, const TRect& r, int) {
        c->Brush().SetColor(vcl::clRed);
        c->FillRect(r);
    };
    TRect size;
    std::u16string text;
    // y 5 is a's row, whose hint is 120 by 40.
    EXPECT_TRUE(tree->HintAt(10, 5, size, text));
    EXPECT_EQ(size.Width(), 120);
    // y 25 is the second row. It gets no size and, with no OnGetHint set yet, no text.
    EXPECT_FALSE(tree->HintAt(10, 25, size, text)) << "the second row has no hint";
    vcl::TBitmap hint;
    // The bitmap takes the 120 by 40 size and the handler fills it red, so its middle pixel (60,
    // 20) is red.
    ASSERT_TRUE(tree->PaintHint(a, NoColumn, hint));
    EXPECT_EQ(hint.Width(), 120);
    EXPECT_EQ(hint.Canvas().GetPixel(60, 20), vcl::clRed);
    tree->OnDrawHint = nullptr;
    // With OnDrawHint cleared, the hint text comes from OnGetHint, which gives "plain" for any
    // node, the second row included.
    tree->OnGetHint = [](TBaseVirtualTree*, PVirtualNode, int, std::u16string& t) { t = u"plain"; };
    EXPECT_TRUE(tree->HintAt(10, 25, size, text));
    EXPECT_EQ(text, u"plain");
}

TEST_F(Tree, PopupMenuComesFromTheEvent)
{
    PVirtualNode a = Add(nullptr, 1);
    vcl::TPopupMenu menu(form);
    menu.SetName(u"Menu");
    auto* item = new vcl::TMenuItem(&menu);
    item->SetName(u"Open");
    menu.Items()->Add(item);
    int clicked = 0;
    item->OnClick = [&](vcl::TObject*) { ++clicked; };
    PVirtualNode asked = nullptr;
    // The handler returns the menu only when a node lies under the point, and records the node it
    // was asked about.
    tree->OnGetPopupMenu = [&](TBaseVirtualTree*, PVirtualNode n, int, const TPoint&, bool&, vcl::TPopupMenu*& m) {
        asked = n;
        m = n ? &menu : nullptr;
    };
    // The item to pick is named before ContextPopup shows the menu. Choosing "Open" then raises
    // its OnClick once.
    vcl::hooks::PickPopupItem(u"Open");
    tree->ContextPopup(20, tree->Header().EffectiveHeight() + 5);
    EXPECT_EQ(asked, a);
    EXPECT_EQ(clicked, 1);
    tree->ContextPopup(20, 190); // below the rows: no menu, nothing asked of the hooks
    // asked was still a after the first popup, so nullptr here shows the handler ran with no node.
    EXPECT_EQ(asked, nullptr);
}

TEST_F(Tree, OnlyTheRowsInViewArePainted)
{
    tree->BeginUpdate();
    for (int i = 0; i < 200000; ++i)
        Add(nullptr, i);
    tree->EndUpdate();
    // 200000 rows of 20 pixels come to 4000000.
    EXPECT_EQ(tree->RangeY(), 200000 * 20);
    std::vector<int> painted;
    tree->OnDrawNode = [&](TBaseVirtualTree* t, const TVTPaintInfo& info) {
        painted.push_back(t->GetNodeData<Item>(info.Node)->value);
        info.Canvas->Brush().SetColor(vcl::clBlue);
        info.Canvas->FillRect(info.ContentRect);
    };
    // The offset 2000007 puts row 100000, which starts at 2000000, 7 pixels above the top. Rows
    // then start at -7, 13, 33, 53, 73 and 93 in a 100-pixel view. That is six rows, 100000 to
    // 100005, and no others are drawn.
    tree->SetOffsetY(100000LL * 20 + 7);
    vcl::TBitmap bitmap(300, 100);
    tree->PaintRows(bitmap.Canvas(), vcl::Rect(0, 0, 300, 100));
    EXPECT_EQ(painted, (std::vector<int>{100000, 100001, 100002, 100003, 100004, 100005}));
    EXPECT_EQ(Value(tree->TopNode()), 100000);
    tree->SetFocusedNode(tree->GetLast());
    // The test expects ScrollIntoView to report true. Afterwards the last pixel row of the client
    // area lies in node 199999.
    EXPECT_TRUE(tree->ScrollIntoView(tree->GetLast(), false));
    EXPECT_EQ(Value(tree->GetNodeAt(0, tree->ClientRect().Height() - 1)), 199999);
    // The picture of a small grouped tree with a header.
    tree->Clear();
    // Two columns: Name, 180 wide and sorted on, and Amount, 100 wide and right-justified, where
    // Label writes the amounts.
    tree->Header().Columns().Add()->SetText(u"Name");
    tree->Header().Columns()[0]->SetWidth(180);
    tree->Header().Columns().Add()->SetText(u"Amount");
    tree->Header().Columns()[1]->SetAlignment(vcl::TAlignment::taRightJustify);
    tree->Header().Columns()[1]->SetWidth(100);
    tree->Header().SetSortColumn(0);
    PVirtualNode g = Add(nullptr, 1);
    Add(g, 2);
    // Node 3, the second child of group 1, gets a check box.
    tree->SetCheckType(Add(g, 3), TCheckType::ctCheckBox);
    tree->SetExpanded(g, true);
    tree->OnDrawNode = [](TBaseVirtualTree* t, const TVTPaintInfo& info) {
        info.Canvas->Brush().SetStyle(vcl::TBrushStyle::bsClear);
        // The text starts at the content rect's left edge, 2 pixels below its top, over a clear
        // brush so the row background shows through.
        info.Canvas->TextOut(info.ContentRect.Left, info.ContentRect.Top + 2,
                             Label(t->GetNodeData<Item>(info.Node)->value, info.Column));
    };
    // The tree is rendered to the file PicturePath gives for vt-tree.png.
    EXPECT_TRUE(vcl::hooks::RenderToPng(*tree, PicturePath("vt-tree.png")));
}

} // namespace

TEST_F(Tree, TheAutoSizeColumnTakesTheRestOfTheWidth)
{
    auto& cols = tree->Header().Columns();
    // Columns of 60, 100 and 80 pixels, each with a minimum width of 50.
    for (int width : {60, 100, 80}) {
        TVirtualTreeColumn* c = cols.Add();
        c->SetWidth(width);
        c->SetMinWidth(50);
    }
    tree->Header().SetAutoSizeIndex(1);
    EXPECT_EQ(cols[1]->Width(), 100) << "without hoAutoResize the index changes nothing";
    tree->Header().SetOptions(tree->Header().Options() | hoAutoResize);
    // Wide, wider, narrow: the auto column grows and shrinks, the others keep their widths.
    for (int width : {500, 900, 300}) {
        // Column 1 gets the client width less 60 + 80, or client - 140, so the three columns fill
        // the client width exactly.
        tree->SetBounds(0, 0, width, 200);
        const int client = tree->ClientRect().Width();
        EXPECT_EQ(cols[0]->Width(), 60);
        EXPECT_EQ(cols[2]->Width(), 80);
        EXPECT_EQ(cols[1]->Width(), client - 140) << width;
        EXPECT_EQ(cols.TotalWidth(), client);
    }
    // Below the others' widths plus its minimum it keeps the minimum (the list scrolls).
    tree->SetBounds(0, 0, 150, 200);
    // At 150 wide the client width is at most 150, leaving at most 10 pixels for column 1. That is
    // under its minimum of 50, so it stays at 50 and the columns overflow.
    EXPECT_EQ(cols[1]->Width(), 50);
    tree->SetBounds(0, 0, 500, 200);
    const int client = tree->ClientRect().Width();
    // Rows taller than the client area bring a vertical scroll bar: the column narrows.
    for (int i = 0; i < 50; ++i)
        Add(nullptr, i);
    // 50 rows of 20 pixels make 1000, more than the 200-pixel height. The repaint brings the
    // scroll bar, and the auto column shrinks to fit the narrower client area.
    tree->Repaint();
    EXPECT_EQ(cols.TotalWidth(), tree->ClientRect().Width());
    EXPECT_LE(tree->ClientRect().Width(), client);

    // A user's resize of another column is taken from the auto column; the edge of the
    // auto column moves the boundary of the column after it.
    std::vector<int> resized;
    tree->OnColumnResize = [&](TVTHeader*, int column) { resized.push_back(column); };
    // edge0 is column 0's right edge at 60. Dragging it 40 to the right makes column 0 100 wide,
    // while column 1 gives up those 40 pixels to keep the total equal to the client width.
    const int edge0 = cols[0]->Width();
    tree->MouseDown(vcl::TMouseButton::mbLeft, 0, edge0, 5);
    tree->MouseMove(vcl::ssLeft, edge0 + 40, 5);
    tree->MouseUp(vcl::TMouseButton::mbLeft, 0, edge0 + 40, 5);
    EXPECT_EQ(cols[0]->Width(), 100);
    EXPECT_EQ(cols.TotalWidth(), tree->ClientRect().Width());
    // edge1 is the boundary between columns 1 and 2. Pulling it 30 to the left shrinks column 1 by
    // 30 and gives the pixels to column 2, 80 + 30 = 110, while column 0 stays at 100.
    const int edge1 = cols[0]->Width() + cols[1]->Width();
    tree->MouseDown(vcl::TMouseButton::mbLeft, 0, edge1, 5);
    tree->MouseMove(vcl::ssLeft, edge1 - 30, 5);
    tree->MouseUp(vcl::TMouseButton::mbLeft, 0, edge1 - 30, 5);
    EXPECT_EQ(cols[2]->Width(), 110);
    EXPECT_EQ(cols[0]->Width(), 100);
    EXPECT_EQ(cols[0]->Width() + cols[1]->Width(), edge1 - 30);
    EXPECT_EQ(resized, (std::vector<int>{0, 2})) << "the auto column's own width is never the user's";
}
