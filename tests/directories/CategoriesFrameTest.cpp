// The directory tree frame: the roots each directory shows, the search with its
// pruning, the user's order (numbering, stripes, what is stored when), focus and
// selection.
#include "tests/directories/DirectoriesFixture.h"

#include <algorithm>

using namespace vcl;
using namespace kelbo;

namespace directories_test {
namespace {

class TreeFrame : public DirectoriesTest {};

TEST_F(TreeFrame, EachDirectoryShowsItsRoots)
{
    const uint64_t both = Category(u"Both", dkTransaction);
    const uint64_t income = Category(u"Salary", dkIncome);
    const uint64_t expense = Category(u"Food", dkExpense);
    const uint64_t payee = Category(u"Shop", dkPayees);
    const uint64_t tag = Category(u"Work", dkTags);
    struct Case {
        uint64_t kind;
        std::vector<uint64_t> top;
    };
    const Case cases[] = {
        {dkTransaction, {both, income, expense}},
        {dkIncome, {both, income}},
        {dkExpense, {both, expense}},
        {dkPayees, {payee}},
        {dkTags, {tag}},
        {dkProjects, {}},
    };
    TFrameCategories* frame = MakeFrame(owner, false, dkTransaction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        frame->Load(false, 0, c.kind);
        std::vector<uint64_t> top = TopRows(*frame);
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, c.top);
        // A picker puts the "none" row first.
        frame->Load(true, 0, c.kind);
        ASSERT_FALSE(TopRows(*frame).empty());
        EXPECT_EQ(TopRows(*frame).front(), 0u);
        EXPECT_EQ(frame->Row(frame->CategoriesTree->GetFirst())->isEntry, 0);
    }
}

TEST_F(TreeFrame, SearchKeepsMatchesAndTheirAncestors)
{
    const uint64_t food = Category(u"Food", dkExpense);
    const uint64_t groceries = Category(u"Groceries", food);
    const uint64_t bakery = Category(u"xABCy bakery", groceries);
    const uint64_t crumbs = Category(u"Crumbs", bakery);
    const uint64_t restaurants = Category(u"Restaurants", food);
    const uint64_t car = Category(u"Car", dkExpense, u"insurance abc");
    const uint64_t fuel = Category(u"Fuel", car);
    Category(u"Housing", dkExpense);
    TFrameCategories* frame = MakeFrame(owner, false, dkExpense);
    ASSERT_EQ(Rows(*frame).size(), 8u);

    hooks::TypeText(*frame->EdSearch, u"abc");
    EXPECT_TRUE(frame->EdSearch->RightButton().Visible);
    // The bakery matches by name, the car by its notes; the bakery's ancestors stay,
    // its own non-matching child and the car's child and the other rows go.
    EXPECT_EQ(Rows(*frame), (std::vector<std::pair<uint64_t, int>>{{food, 0}, {groceries, 1}, {bakery, 2}, {car, 0}}));
    (void)crumbs;
    (void)restaurants;
    (void)fuel;
    // Every match is in view while searching.
    EXPECT_TRUE(frame->CategoriesTree->Expanded(frame->FindRow(groceries)->node));

    frame->EdSearch->SetText(u"nothing like it");
    EXPECT_TRUE(Rows(*frame).empty());
    frame->Load(true, 0, dkExpense); // the search stays and applies to the picker
    EXPECT_EQ(Rows(*frame), (std::vector<std::pair<uint64_t, int>>{{0, 0}}));

    frame->EdSearchRightButtonClick();
    EXPECT_TRUE(frame->EdSearch->Text().empty());
    EXPECT_EQ(Rows(*frame).size(), 9u);
}

TEST_F(TreeFrame, RowsAreNumberedInTheUsersOrderAndStriped)
{
    // Equal positions (none stored) keep the id order; children before parents.
    const uint64_t a = Category(u"A", dkPayees);
    const uint64_t b = Category(u"B", dkPayees);
    const uint64_t b1 = Category(u"B1", b);
    const uint64_t b2 = Category(u"B2", b);
    const uint64_t c = Category(u"C", dkPayees);
    TFrameCategories* frame = MakeFrame(owner, false, dkPayees);
    EXPECT_EQ(Rows(*frame), (std::vector<std::pair<uint64_t, int>>{{a, 0}, {b, 0}, {b1, 1}, {b2, 1}, {c, 0}}));
    EXPECT_EQ(Position(a), 1u);
    EXPECT_EQ(Position(b1), 2u);
    EXPECT_EQ(Position(b2), 3u);
    EXPECT_EQ(Position(b), 4u);
    EXPECT_EQ(Position(c), 5u);

    // The stripes alternate over the rows in view, the first one grey.
    auto stripes = [&] {
        std::vector<int> out;
        vt::TVirtualDrawTree& tree = *frame->CategoriesTree;
        for (vt::PVirtualNode n = tree.GetFirstVisible(); n; n = tree.GetNextVisible(n))
            out.push_back(frame->Row(n)->odd);
        return out;
    };
    EXPECT_EQ(stripes(), (std::vector<int>{0, 1, 0}));
    frame->CategoriesTree->SetExpanded(frame->FindRow(b)->node, true);
    EXPECT_EQ(stripes(), (std::vector<int>{0, 1, 0, 1, 0}));
    uint32_t position = 0;
    uint8_t expanded = 0;
    db->GetSortOrder(b, position, expanded);
    EXPECT_EQ(expanded, 1); // stored, with the position it had
    EXPECT_EQ(position, 4u);

    // A new entry (position 0) comes first among its siblings.
    const uint64_t d = Category(u"D", dkPayees);
    frame->Fill();
    EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{d, a, b, c}));
    EXPECT_EQ(Position(d), 1u);
    EXPECT_EQ(Position(c), 6u);
}

// Opening a picker writes no sort order, and its "none" row takes no number.
TEST_F(TreeFrame, APickerWritesNoSortOrders)
{
    const uint64_t a = Category(u"A", dkPayees);
    const uint64_t b = Category(u"B", a);
    Category(u"C", dkPayees);
    const size_t before = SortOrderCount();
    const uint32_t undoStep = db->UndoStepNumber();
    TFrameCategories* frame = MakeFrame(owner, true, dkPayees, b); // focusing expands A
    EXPECT_EQ(frame->GetFocusedId(), b);
    EXPECT_TRUE(frame->CategoriesTree->Expanded(frame->FindRow(a)->node));
    frame->LoadSelected({b}, dkPayees);
    EXPECT_EQ(SortOrderCount(), before);
    EXPECT_EQ(db->UndoStepNumber(), undoStep);

    // The directories window numbers the same entries the same way.
    frame->Load(false, 0, dkPayees);
    EXPECT_GT(SortOrderCount(), before);
    const uint32_t positionA = Position(a);
    frame->Load(true, 0, dkPayees);
    frame->Load(false, 0, dkPayees);
    EXPECT_EQ(Position(a), positionA);
    EXPECT_EQ(frame->FindRow(a)->position, positionA);
}

// Numbering while a search hides rows keeps the order of every entry.
TEST_F(TreeFrame, RenumberingWhileSearchingKeepsTheStoredOrder)
{
    std::vector<uint64_t> ids;
    for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma", u"Delta", u"Epsilon"})
        ids.push_back(Category(name, dkPayees));
    // The user's order: reversed.
    for (size_t i = 0; i < ids.size(); ++i)
        db->SetSortOrder(ids[i], static_cast<uint32_t>(ids.size() - i), 0);
    TFrameCategories* frame = MakeFrame(owner, false, dkPayees);
    const std::vector<uint64_t> order = TopRows(*frame);
    EXPECT_EQ(order, (std::vector<uint64_t>{ids[4], ids[3], ids[2], ids[1], ids[0]}));

    hooks::TypeText(*frame->EdSearch, u"ta"); // Beta, Delta
    EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{ids[3], ids[1]}));
    // Moving Delta below Beta while the others are hidden.
    SelectRows(*frame, {ids[3]});
    ASSERT_TRUE(frame->BtDown->Enabled());
    frame->BtDownClick();
    EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{ids[1], ids[3]}));

    frame->EdSearchRightButtonClick();
    // Only the two moved entries changed places; the hidden ones kept theirs.
    EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{ids[4], ids[1], ids[2], ids[3], ids[0]}));
    std::vector<uint32_t> positions;
    for (uint64_t id : TopRows(*frame))
        positions.push_back(Position(id));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
}

TEST_F(TreeFrame, FocusSelectionAndButtons)
{
    const uint64_t a = Category(u"A", dkTags);
    const uint64_t b = Category(u"B", dkTags);
    const uint64_t b1 = Category(u"B1", b);
    TFrameCategories* frame = MakeFrame(owner, true, dkTags, 12345); // an unknown id
    EXPECT_EQ(frame->GetFocusedId(), 0u);
    EXPECT_FALSE(frame->BtOK->Enabled());
    EXPECT_TRUE(frame->BtAdd->Enabled());
    frame->FocusEntry(0); // the "none" row
    EXPECT_TRUE(frame->BtOK->Enabled());
    EXPECT_FALSE(frame->BtEdit->Enabled());
    EXPECT_FALSE(frame->BtDelete->Enabled());
    frame->FocusEntry(a);
    EXPECT_TRUE(frame->BtEdit->Enabled());
    EXPECT_TRUE(frame->BtUp->Enabled()); // the "none" row is its previous sibling
    (void)b1;

    // Several: the selected rows and nothing else, collapsed otherwise.
    frame->LoadSelected({b1, a}, dkTags);
    std::vector<uint64_t> ids;
    frame->GetSelectedIds(ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{a, b1}));
    EXPECT_FALSE(frame->CategoriesTree->Expanded(frame->FindRow(b)->node));
    frame->LoadSelected({}, dkTags);
    frame->CategoriesTree->SetSelected(frame->CategoriesTree->GetFirst(), true); // "none"
    frame->GetSelectedIds(ids);
    EXPECT_TRUE(ids.empty());
}

// A double click on a collapsed parent only expands it; on a leaf a picker is told.
TEST_F(TreeFrame, DoubleClickExpandsBeforeItPicks)
{
    const uint64_t parent = Category(u"Parent", dkProjects);
    const uint64_t child = Category(u"Child", parent);
    TFrameCategories* frame = MakeFrame(owner, true, dkProjects);
    frame->FocusEntry(parent);
    frame->CategoriesTree->SetExpanded(frame->FindRow(parent)->node, false);
    frame->CategoriesTreeDblClick();
    EXPECT_TRUE(frame->CategoriesTree->Expanded(frame->FindRow(parent)->node));
    EXPECT_EQ(hooks::DrainMessages(), 0u); // nothing posted
    frame->FocusEntry(child);
    frame->CategoriesTreeDblClick();
    EXPECT_EQ(hooks::DrainMessages(), 1u); // UM_ENTRY_CHOSEN to the host
}

} // namespace
} // namespace directories_test
