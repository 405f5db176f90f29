// A grouped list as the views build it: filled, refreshed incrementally, totalled,
// sorted, striped, painted (a picture to look at) and printed, with its layout kept in
// the settings.
#include "ListFixture.h"
#include "listview/SharedImages.h"
#include "listview/VTPaint.h"
#include "listview/VTPrint.h"
#include "platform/vcl/Printers.h"

using namespace listview_tests;

namespace {

// One sample transaction: its key, its day as a date value, its category id, a signed amount, a
// name and a quantity that defaults to 1.
struct Tx {
    uint64_t id;
    int32_t day;
    uint64_t category;
    double amount;
    const char16_t* name;
    double quantity = 1;
};

class SampleList : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // Both image lists load the same icon set. The entry list is shared through the setter
        // below; the status list supplies caption icons.
        entryIcons = std::make_unique<vcl::TImageList>(nullptr, 16, 16);
        entryIcons->LoadIconSet(u"ToolBarImages");
        statusIcons = std::make_unique<vcl::TImageList>(nullptr, 16, 16);
        statusIcons->LoadIconSet(u"ToolBarImages");
        // The shared setter holds raw pointers to the entry list, so TearDown must clear them
        // before the unique_ptrs free it.
        SetSharedEntryIcons(entryIcons.get(), entryIcons.get());
        // Food has two children, Groceries and Dining out. Home is a second expense category and
        // Salary sits under income; the third argument is each category's icon.
        food = AddCategory(u"Food", kelbo::dkExpense, 1);
        groceries = AddCategory(u"Groceries", food, 0);
        dining = AddCategory(u"Dining out", food, 6);
        home = AddCategory(u"Home", kelbo::dkExpense, 4);
        salary = AddCategory(u"Salary", kelbo::dkIncome, 0);
        // The list's own draw and compare handlers, so painting and SortTree go through the
        // listview code.
        tree->OnDrawNode = VTDrawEvent();
        tree->OnCompareNodes = VTCompareEvent();
        tree->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect | vt::toRightClickSelect);
        tree->SetPaintOptions(tree->PaintOptions() | vt::toAlwaysHideSelection | vt::toHideFocusRect);
        tree->Font().SetSize(9);
        tree->Header().SetOptions(tree->Header().Options() | vt::hoOwnerDraw | vt::hoHotTrack);
    }
    void TearDown() override
    {
        SetSharedEntryIcons(nullptr, nullptr);
        ListTest::TearDown();
    }

    // One refresh of the list, as a view's fill runs it.
    void Fill(const std::vector<Tx>& entries, const std::u16string& search = u"")
    {
        // BeginUpdate and EndUpdate bracket the whole refresh, so the tree is not redrawn after
        // each row.
        tree->BeginUpdate();
        // Clearing the used flags is the mark step: only rows met below survive the sweep.
        VTClearUsedFlags(*tree, nullptr);
        // The three bands have fixed keys 1, 2 and 10 and are met on every refresh, so they are
        // never swept.
        VTRow* income = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
        income->subKind = skIncome;
        VTSetRowCaption(*income, statusIcons.get(), 12, u"Income");
        VTRow* expenses = VTGetOrAddRow(*tree, nullptr, 2, rkFixedGroup);
        expenses->subKind = skExpenses;
        VTSetRowCaption(*expenses, statusIcons.get(), 14, u"Expenses");
        VTRow* total = VTGetOrAddRow(*tree, nullptr, 10, rkFixedGroup);
        total->subKind = skTotal;
        VTSetRowCaption(*total, nullptr, 0, u"Total");
        // One cache per refresh, so each category is read from the database at most once per fill.
        VTCategoryCache cache;
        double sum = 0;
        for (const Tx& t : entries) {
            // The sign picks the band: negative amounts under Expenses, the rest under Income.
            VTRow* fixed = t.amount < 0 ? expenses : income;
            // The category's group chain is built under the band, and the entry goes under the
            // returned node.
            vt::PVirtualNode parent = VTGetOrAddCategoryGroupRow(*tree, fixed->node, *db, t.category, skCategory);
            VTRow* row = VTGetOrAddRow(*tree, parent, t.id, rkEntry);
            row->day = t.day;
            row->amount = t.amount;
            row->absAmount = t.amount < 0 ? -t.amount : t.amount;
            row->quantity = t.quantity;
            // Days after the fixed cutoff are greyed and get image 17 instead of 9.
            row->greyed = t.day > kelbo::ADate::FromYmd(2024, 2, 15).value;
            row->upperName = rtl_ToUpper(t.name);
            VTSetRowCaption(*row, statusIcons.get(), row->greyed ? 17 : 9, u"");
            VTSetCellText(*row, 0, t.name);
            // Integer first, then text on the same cell: sorting uses the raw value, painting uses
            // the formatted date.
            VTSetCellInteger(*row, 2, t.day);
            VTSetCellText(*row, 2, GetSettingsStorage().FormatDate(kelbo::ADate(t.day).ToDateTime()));
            VTSetCellNumber(*row, 3, t.amount);
            VTSetCellText(*row, 3, db->FormatAmount(t.amount, usd, false));
            VTAddCellChip(*row, 4, VTGetCategoryById(*db, t.category, cache));
            VTSetCellNumber(*row, 15, t.quantity);
            VTSetCellText(*row, 15, GetSettingsStorage().FormatFloat(t.quantity, rtl::TFloatFormat::General, 4, 4));
            // Every third id gets a progress cell with value (id % 7) / 4 and the negative flag
            // for even ids. Id 102 gives 102 % 7 = 4, so a value of 1.0, with negative set.
            if (t.id % 3 == 0)
                VTSetCellProgress(*row, 30, (t.id % 7) / 4.0, t.id % 2 == 0);
            // The get above has just marked the row used, so a row that misses the search must be
            // unmarked here to be swept.
            if (!search.empty() && !VTRowMatchesText(*row, search))
                row->used = false;
            // Only rows still used add to the Total row's sum.
            if (row->used)
                sum += t.amount;
        }
        VTSetCellNumber(*total, 3, sum);
        VTSetCellText(*total, 3, db->FormatAmount(sum, usd, true));
        // The order matters: totals before the sweep, so emptied groups go too; then sorting; then
        // stripes, which follow the final order.
        VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get());
        VTDeleteUnusedRows(*tree, nullptr);
        // Sorts by whatever column and direction the header currently holds.
        tree->SortTree(tree->Header().SortColumn(), tree->Header().SortDirection());
        bool stripe = true;
        VTAssignStripes(*tree, nullptr, stripe);
        tree->EndUpdate();
    }
    // Upper-cases only ASCII a to z by subtracting 32; any other character is copied as it is.
    // "Coffee" becomes "COFFEE".
    static std::u16string rtl_ToUpper(const std::u16string& s)
    {
        std::u16string out = s;
        for (char16_t& c : out)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        return out;
    }
    // Days are offsets from a fixed base day. Id 108 lies after the cutoff that greys rows.
    std::vector<Tx> Sample()
    {
        const int32_t d = kelbo::ADate::FromYmd(2024, 2, 1).value;
        return {
            {101, d + 1, groceries, -54.20, u"Weekly groceries", 1},
            {102, d + 3, groceries, -23.95, u"Farmers market", 2.5},
            {103, d + 4, dining, -41.00, u"Dinner with friends", 1},
            {104, d + 6, dining, -8.40, u"Coffee", 2},
            {105, d + 7, home, -1250.00, u"Rent February", 1},
            {106, d + 9, home, -64.99, u"Electricity", 1},
            {107, d + 1, salary, 3200.00, u"Salary", 1},
            {108, d + 20, salary, 150.00, u"Bonus (expected)", 1},
            {109, d + 12, groceries, -17.35, u"Bakery", 1},
            {110, d + 14, home, -129.90, u"Internet and phone, annual plan with a long description", 1},
        };
    }

    std::unique_ptr<vcl::TImageList> entryIcons;
    std::unique_ptr<vcl::TImageList> statusIcons;
    uint64_t food = 0, groceries = 0, dining = 0, home = 0, salary = 0;
};

TEST_F(SampleList, RefreshesSortsTotalsPaintsAndPrints)
{
    const std::u16string section = u"TransactionsFrame_1";
    // Clicking the sort column flips its direction; clicking another column switches to it and
    // keeps the direction. Either way the state is saved, the tree resorted and the stripes
    // redone.
    tree->OnHeaderClick = [&](vt::TVTHeader* header, const vt::TVTHeaderHitInfo& hit) {
        if (hit.Column == header->SortColumn())
            header->SetSortDirection(header->SortDirection() == vt::TSortDirection::sdAscending
                                         ? vt::TSortDirection::sdDescending
                                         : vt::TSortDirection::sdAscending);
        else
            header->SetSortColumn(hit.Column);
        VTWriteSortState(*tree, section);
        tree->SortTree(hit.Column, header->SortDirection());
        bool stripe = true;
        VTAssignStripes(*tree, nullptr, stripe);
    };
    Fill(Sample());
    // Fill striped the tree while it was collapsed, so the stripes are reassigned after expanding.
    tree->FullExpand();
    bool stripe = true;
    VTAssignStripes(*tree, nullptr, stripe);
    // The top level sorts by sub-kind: Income, then Expenses, then Total.
    EXPECT_EQ(Captions(nullptr), (std::vector<std::u16string>{u"Income", u"Expenses", u"Total"}));
    vt::PVirtualNode expenses = tree->FindChildByKey(nullptr, 2);
    // The Expenses band holds the sum of every negative sample amount.
    EXPECT_NEAR(Row(expenses)->amount, -54.20 - 23.95 - 41.00 - 8.40 - 1250.00 - 64.99 - 17.35 - 129.90, 1e-9);
    vt::PVirtualNode foodNode = tree->FindChildByKey(expenses, food);
    ASSERT_NE(foodNode, nullptr);
    // Group rows under one parent sort by their caption text, so Dining out comes before
    // Groceries.
    EXPECT_EQ(Captions(foodNode), (std::vector<std::u16string>{u"Dining out", u"Groceries"})) << "by name";

    // Sorting by amount from the header: the groups keep their place.
    const int amountX = tree->Header().Columns()[2]->Left() + 20;
    // The click lands 20 pixels inside header column 2, at a height of 5 within the header.
    vcl::hooks::MouseClick(*tree, amountX, 5);
    EXPECT_EQ(tree->Header().SortColumn(), 2);
    // The stored index is 3 for header position 2, the same as the column id that position holds.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(section, u"SortIndex", -1), 3);
    vt::PVirtualNode groceryNode = tree->FindChildByKey(foodNode, groceries);
    std::vector<std::u16string> names;
    for (vt::PVirtualNode n = tree->GetFirstChild(groceryNode); n; n = n->NextSibling)
        names.push_back(Row(n)->cells[0].text);
    // Ascending by signed amount: -54.20, then -23.95, then -17.35.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Weekly groceries", u"Farmers market", u"Bakery"}));
    EXPECT_EQ(Captions(nullptr).front(), u"Income");

    // An incremental refresh: the selection and the focus stay on their rows.
    vt::PVirtualNode rent = tree->FindChildByKey(tree->FindChildByKey(expenses, home), 105);
    // The rent row, id 105 under Home, is selected and focused before the next refresh.
    tree->SetSelected(rent, true);
    tree->SetFocusedNode(rent);
    std::vector<Tx> next = Sample();
    next.erase(next.begin() + 3); // the coffee is gone
    next.push_back({111, kelbo::ADate::FromYmd(2024, 2, 10).value, dining, -33.10, u"Lunch", 1});
    // Coffee's row is swept and Lunch is added, yet the rent node survives with its selection and
    // focus.
    Fill(next);
    EXPECT_EQ(tree->FocusedNode(), rent);
    EXPECT_TRUE(tree->Selected(rent));
    // Dining now holds entries 103 and 111.
    EXPECT_EQ(tree->ChildCount(tree->FindChildByKey(foodNode, dining)), 2u);

    // A search keeps only the matching rows and their groups.
    Fill(next, u"RENT");
    // Only "Rent February" contains RENT, so the Food group loses every entry and is swept; Home
    // stays.
    EXPECT_EQ(tree->FindChildByKey(expenses, food), nullptr) << "a group left empty is swept";
    EXPECT_NE(tree->FindChildByKey(nullptr, 1), nullptr) << "the kind-0 rows stay";
    // A refresh without the search brings back every row before painting.
    Fill(next);
    tree->FullExpand();
    stripe = true;
    VTAssignStripes(*tree, nullptr, stripe);
    EXPECT_TRUE(vcl::hooks::RenderToPng(*tree, PicturePath("listview-sample.png")));

    // Printing: the caption band, the rows, a footer on each page.
    vcl::TPrinter* printer = vcl::Printer();
    // One-page print: a header row at the top margin, then the rows from the top level, then the
    // footer.
    printer->SetTitle(u"Kelbo Personal Finance report");
    ASSERT_TRUE(printer->BeginDoc());
    printer->Canvas().Font().SetName(u"Segoe UI");
    printer->Canvas().Font().SetSize(8);
    printer->Canvas().Font().SetStyle(0);
    printer->Canvas().Font().SetColor(vcl::clBlack);
    // The height of one line of text is used as the margin and spacing unit for the column layout
    // and rows.
    const int m = printer->Canvas().TextHeight(u"T");
    int y = m;
    // The print columns are fitted to the page width.
    const auto columns = VTMakePrintColumns(*tree, printer->PageWidth(), m, nullptr);
    VTPrintHeaderRow(y, m, columns);
    VTPrintRows(*tree, nullptr, m, 0, y, columns);
    VTPrintPageFooter(m);
    EXPECT_TRUE(printer->EndDoc());
    // Ten sample rows and their groups fit on one page.
    EXPECT_EQ(vcl::hooks::PrintedPageCount(), 1);
    EXPECT_TRUE(vcl::hooks::SavePrintedPage(0, PicturePath("listview-sample-print.png")));
}

} // namespace
