// Rows whose cells wait for their builder: written when first read, never by the
// passes of a refresh; sorted by the one cell they keep; shown, printed and searched
// like rows written at once. And chips shared between the rows that show an entry.
#include "ListFixture.h"

using namespace listview_tests;

namespace {

class WaitingRows : public ListTest {
protected:
    struct Item {
        uint64_t key;
        std::u16string name;
        double amount;
        uint64_t category;
    };
    std::vector<Item> items;
    int built = 0;
    VTChipCache chips;
    VTRowBuilder builder = [this](VTRow& row) {
        ++built;
        const Item& item = items[row.item];
        VTSetCellText(row, 0, item.name);
        VTSetCellNumber(row, 3, item.amount);
        VTSetCellText(row, 3, db->FormatAmount(item.amount, usd, false));
        if (item.category)
            VTAddCellChip(row, 4, VTGetChipById(*db, item.category, chips));
    };

    // One refresh of the list with rows that wait, keeping the cell of the header
    // column `keep`; the kept cell is filled as a sort compares it.
    void Refresh(int keep)
    {
        tree->BeginUpdate();
        VTClearUsedFlags(*tree, nullptr);
        for (size_t i = 0; i < items.size(); ++i) {
            VTRow* row = VTGetOrAddPendingRow(*tree, nullptr, items[i].key, rkEntry, &builder, keep);
            row->item = static_cast<uint32_t>(i);
            row->amount = items[i].amount;
            if (keep == 0)
                VTSetCellText(*row, 0, items[i].name);
            else if (keep == 2)
                VTSetCellSortNumber(*row, 3, items[i].amount);
        }
        VTDeleteUnusedRows(*tree, nullptr);
        tree->SortTree(tree->Header().SortColumn(), tree->Header().SortDirection());
        tree->EndUpdate();
    }

    std::vector<uint64_t> Keys()
    {
        std::vector<uint64_t> keys;
        for (vt::PVirtualNode n = tree->GetFirst(); n; n = n->NextSibling)
            keys.push_back(VTPeekRow(*tree, n)->key);
        return keys;
    }
};

TEST_F(WaitingRows, ACellAskedForBeforeTheRowIsShownIsWrittenThen)
{
    const uint64_t food = AddCategory(u"Food", kelbo::dkExpense);
    items = {{1, u"Bread", -3, food}, {2, u"Salary", 100, 0}};
    tree->OnCompareNodes = VTCompareEvent();
    tree->Header().SetSortColumn(2);
    Refresh(2);
    EXPECT_EQ(built, 0) << "the refresh and the sort by the kept cell write no row";
    vt::PVirtualNode first = tree->GetFirst();
    VTRow* peeked = VTPeekRow(*tree, first);
    ASSERT_NE(peeked->builder, nullptr);
    EXPECT_TRUE(VTCellReady(*peeked, 2));
    EXPECT_FALSE(VTCellReady(*peeked, 0));
    EXPECT_EQ(VTCellOf(*peeked, 0), nullptr) << "a waiting row has no other cell";

    // Read through VTGetRow: every cell is there, once.
    VTRow* row = VTGetRow(*tree, first);
    EXPECT_EQ(row, peeked);
    EXPECT_EQ(row->builder, nullptr);
    EXPECT_EQ(built, 1);
    ASSERT_EQ(row->cells.size(), 7u);
    EXPECT_EQ(VTCellOf(*row, 0)->text, u"Bread");
    EXPECT_EQ(VTCellOf(*row, 3)->rawText, u"-3");
    EXPECT_EQ(VTCellOf(*row, 4)->text, u"Food");
    VTGetRow(*tree, first);
    EXPECT_EQ(built, 1);
    // The search reads the cells it needs.
    EXPECT_TRUE(VTRowMatchesText(*VTGetRow(*tree, tree->GetLast()), u"SALARY"));
    EXPECT_EQ(built, 2);
}

TEST_F(WaitingRows, SortByAnotherColumnWritesTheRowsItCompares)
{
    items = {{1, u"Coffee", -2, 0}, {2, u"Apples", -5, 0}, {3, u"Bread", -1, 0}};
    tree->OnCompareNodes = VTCompareEvent();
    tree->Header().SetSortColumn(2);
    tree->Header().SetSortDirection(vt::TSortDirection::sdAscending);
    Refresh(2);
    EXPECT_EQ(Keys(), (std::vector<uint64_t>{2, 1, 3})) << "by the kept amount";
    EXPECT_EQ(built, 0);
    tree->SortTree(0, vt::TSortDirection::sdAscending);
    EXPECT_EQ(Keys(), (std::vector<uint64_t>{2, 3, 1})) << "by the name the builder wrote";
    EXPECT_EQ(built, 3);
}

TEST_F(WaitingRows, ARefreshWritesAgainAndSweepsWhatItDoesNotGetAgain)
{
    items = {{1, u"One", 1, 0}, {2, u"Two", 2, 0}, {3, u"Three", 3, 0}};
    Refresh(0);
    VTGetRow(*tree, tree->GetFirst());
    EXPECT_EQ(built, 1);
    // The items change; rows not read stay unwritten, a written row waits again.
    items = {{2, u"Two again", 2, 0}, {3, u"Three", 3, 0}};
    Refresh(0);
    EXPECT_EQ(tree->TotalCount(), 2u);
    for (vt::PVirtualNode n = tree->GetFirst(); n; n = n->NextSibling)
        EXPECT_NE(VTPeekRow(*tree, n)->builder, nullptr);
    EXPECT_EQ(VTCellOf(*VTGetRow(*tree, tree->GetFirst()), 0)->text, u"Two again");
    // A row got for eager writing stops waiting.
    VTRow* eager = VTGetOrAddRow(*tree, nullptr, 3, rkEntry);
    EXPECT_EQ(eager->builder, nullptr);
    EXPECT_EQ(eager->cells.size(), 7u);
}

TEST_F(WaitingRows, RowsShowingOneEntryShareItsChip)
{
    const uint64_t food = AddCategory(u"Food", kelbo::dkExpense, 7);
    items = {{1, u"Bread", -3, food}, {2, u"Milk", -1, food}, {3, u"Nowhere", -1, 987654}};
    Refresh(0);
    VTRow* a = VTGetRow(*tree, tree->GetFirst());
    VTRow* b = VTGetRow(*tree, tree->GetFirst()->NextSibling);
    const VTColumn* ca = VTCellOf(*a, 4);
    const VTColumn* cb = VTCellOf(*b, 4);
    ASSERT_EQ(ca->chips.size(), 1u);
    ASSERT_EQ(cb->chips.size(), 1u);
    EXPECT_EQ(&ca->chips.front(), &cb->chips.front()) << "one chip for both rows";
    EXPECT_EQ(ca->chips.front().icon, 7);
    EXPECT_EQ(VTGetChipById(*db, food, chips).get(), &ca->chips.front());
    // An id that names no category gives the empty chip, as the category cache does.
    const VTColumn* none = VTCellOf(*VTGetRow(*tree, tree->GetLast()), 4);
    ASSERT_EQ(none->chips.size(), 1u);
    EXPECT_EQ(none->chips.front().Id(), 0u);
    EXPECT_TRUE(none->text.empty());
}

} // namespace
