// The split editor's grid and line editor: the cells of every column for each kind
// of line and the totals, where the line editor's controls lie for each layout and
// kind, moving between lines, the fixed cells, and the values typed into a line.
#include "editing/SplitEditor.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "tests/editing/SplitFixture.h"

#include <functional>

using namespace vcl;
using kelbo::TTransaction;

namespace {

// Fixture for the split editor's grid and line editor. Each test stores a split, keeping its id in
// split, before calling Open, which hands that id to Run. The static helpers find a column's place
// in the grid and sort the recorded drawing calls by cell.
class SplitLines : public editing_test::SplitTest {
protected:
    // The id of the split under test. It stays 0 until StoreThreeLines or a test's own StoreSplit
    // call sets it, and Open passes it to Run.
    uint64_t split = 0;

    // Every column shown, in the order of their ids.
    void ShowAllColumns()
    {
        // Keys are ShowColumns_ followed by the id in decimals, for example ShowColumns_10 for id
        // 10. The value 1 shows that column.
        for (int id = 0; id < kSplitGridColumnCount; ++id)
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(id), 1);
    }
    // Expense (net 50, tax 5, quantity 2, every directory, two tags, texts, checked),
    // income (net 200, discount -20, quantity 0, one tag), transfer cash -> wallet.
    void StoreThreeLines()
    {
        // 55 is the gross amount with a tax of 5, so the grid shows the net -50.00 and the price
        // 25.00, which is 50 divided by the quantity of 2.
        TTransaction bread = Expense(cash, 55, u"Bread", 5);
        bread.quantity = 2;
        bread.comment = u"note";
        bread.customText1 = u"c1";
        bread.customText3 = u"c3";
        bread.customCheck = 1;
        bread.tags.categoryId = fruit;
        bread.tags.familyMemberId = mother;
        bread.tags.payeeId = grocer;
        bread.tags.projectId = house;
        bread.tags.tagIds = {urgent, weekly};
        // 180 with a discount of -20 gives the net +200.00 in the grid. Because the quantity is
        // set to 0 below, the price cell shows 1 instead of a quotient.
        TTransaction refund = Income(cash, 180, u"Refund", -20);
        refund.quantity = 0;
        refund.tags.categoryId = salary;
        refund.tags.tagIds = {weekly};
        // The three lines fill grid rows 1 to 3 in this order: expense, income, transfer. Row 4 is
        // the totals row.
        split = StoreSplit(cash, {bread, refund, Transfer(cash, wallet, 30, 60, u"Move")});
    }
    // Runs the answer on the stored split (Cancel afterwards).
    void Open(const Answer& answer, uint64_t line = 0)
    {
        Run(
            [&](TFormBatchTransactions& e) {
                e.SetBounds(0, 0, 2300, 560); // every column in view
                // The answer runs only after the bounds are set, so CellRect gives a non-empty
                // rectangle for every shown column, which the cell tests assert.
                answer(e);
                Cancel()(e);
            },
            false, 0, split, line);
    }
    // The drawing calls of one paint of the grid.
    std::vector<TCanvasOp> PaintOps(TFormBatchTransactions& e)
    {
        std::vector<TCanvasOp> ops;
        // The recorder captures ops by reference, so it must see only this one paint.
        e.TransactionsGrid->Canvas()->SetRecorder([&](const TCanvasOp& op) { ops.push_back(op); });
        hooks::RenderToPng(*e.TransactionsGrid, PicturePath("split-grid.png"));
        // Clearing the recorder before returning keeps later paints from writing into the local
        // vector after it has gone.
        e.TransactionsGrid->Canvas()->SetRecorder(nullptr);
        return ops;
    }
    // The search starts at index 2 because grid columns 0 and 1 are the fixed columns: the
    // selected-row mark and the line's kind. It returns -1 for an id whose column is hidden.
    static int GridColumnOf(const TFormBatchTransactions& e, int id)
    {
        for (size_t i = 2; i < e.ColumnIds.size(); ++i)
            if (e.ColumnIds[i] == id)
                return static_cast<int>(i);
        return -1;
    }
    // The texts and pictures drawn in a cell, in order.
    static std::vector<TCanvasOp> In(const std::vector<TCanvasOp>& ops, const TRect& cell, TCanvasOp::Kind kind)
    {
        // Keeps the ops of the asked kind whose anchor point lies inside the cell. Ops for the
        // neighbouring cells fall outside it.
        std::vector<TCanvasOp> found;
        for (const TCanvasOp& op : ops)
            // White texts are the initials on entries' badges.
            if (op.kind == kind && cell.Contains(op.at) && !(kind == TCanvasOp::Kind::Text && op.fontColor == clWhite))
                found.push_back(op);
        return found;
    }
};

// ---- drawing ---------------------------------------------------------------------------------

TEST_F(SplitLines, CellsByColumnAndKindOfLine)
{
    ShowAllColumns();
    StoreThreeLines();
    // row 0 is the header, rows 1 to 3 are the stored lines and row 4 is the totals. When right is
    // true the text must end 4 pixels before the cell's right edge.
    struct Case {
        int row, id;
        std::u16string text; // "" nothing
        bool right;
        TColor color;
    };
    // Only red and green are checked against the drawn colour. black only stands for "colour not
    // checked".
    const TColor black = clWindowText, red = RGB(153, 0, 0), green = RGB(0, 96, 0);
    // Totals row: #3 counts the lines. 120.00 is the net sum -50 + 200 - 30. The bracketed 95.00
    // adds the taxes (-55 + 180 - 30). -15.00 is the tax sum 5 - 20 + 0. The transfer shows no
    // price or quantity.
    const Case cases[] = {
        {1, scDescription, u"Bread", false, black},  {1, scComment, u"note", false, black},
        {1, scCategory, u"Fruit", false, black},     {1, scPrice, u"25.00", true, black},
        {1, scQuantity, u"2", true, black},          {1, scAmount, u"-50.00", true, red},
        {1, scTax, u"5.00", true, black},            {1, scFamilyMember, u"Mother", false, black},
        {1, scPayee, u"Grocer", false, black},       {1, scProject, u"House", false, black},
        {1, scTag, u"", false, black},               {1, scCustom1, u"c1", false, black},
        {1, scCustom2, u"", false, black},           {1, scCustom3, u"c3", false, black},
        {2, scPrice, u"1", true, black},             {2, scQuantity, u"0", true, black},
        {2, scAmount, u"+200.00", true, green},      {2, scTax, u"-20.00", true, black},
        {2, scTag, u"Weekly", false, black},         {2, scCategory, u"Salary", false, black},
        {3, scPrice, u"", true, black},              {3, scQuantity, u"", true, black},
        {3, scAmount, u"-30.00", true, red},         {3, scTax, u"0.00", true, black},
        {4, scQuantity, u"#3", true, black},         {4, scAmount, u"120.00 (95.00)", true, black},
        {4, scTax, u"-15.00", true, black},          {4, scDescription, u"", false, black},
        {0, scDescription, u"Description", false, black}, {0, scTax, u"Tax/Discount", true, black},
        {0, scCustom2, u"Custom field #2", false, black},
    };
    Open([&](TFormBatchTransactions& e) {
        // A row other than the ones asked about is selected, so no control hides a cell.
        e.TransactionsGrid->SetSelection(TGridRect{3, 4, 3, 4});
        // Row 4 is the totals row, where the line editor shows no controls, so no control covers
        // any of the asked cells.
        e.PlaceLineEditor(4);
        const std::vector<TCanvasOp> ops = PaintOps(e);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.id);
            const TRect cell = e.TransactionsGrid->CellRect(GridColumnOf(e, c.id), c.row);
            // An empty rectangle would mean the column is hidden or outside the bounds, which
            // would make the text checks below meaningless.
            ASSERT_FALSE(cell.IsEmpty());
            const std::vector<TCanvasOp> texts = In(ops, cell, TCanvasOp::Kind::Text);
            if (c.text.empty()) {
                EXPECT_TRUE(texts.empty()) << (texts.empty() ? "" : rtl::ToUtf8(texts[0].text));
                continue;
            }
            // Exactly one text per cell: an entry's badge initials are already filtered out by In.
            ASSERT_EQ(texts.size(), 1u);
            const TCanvasOp& t = texts[0];
            EXPECT_EQ(t.text, c.text);
            const bool entry = c.id == scCategory || c.id == scPayee || c.id == scFamilyMember ||
                               c.id == scProject || c.id == scTag;
            if (c.right) {
                TCanvas& canvas = *e.TransactionsGrid->Canvas();
                // The canvas gets the grid's font and the drawn style before measuring, so that
                // TextWidth matches the paint. Bold totals are wider than plain text.
                canvas.Font().Assign(e.TransactionsGrid->Font());
                canvas.Font().SetStyle(t.fontStyle);
                // Right-aligned text ends 4 pixels before the cell's right edge. For example, a
                // 40-pixel wide "25.00" in a cell ending at 500 starts at 456.
                EXPECT_EQ(t.at.X, cell.Right - canvas.TextWidth(t.text) - 4);
            } else {
                // Header cells hold no badge, so even entry columns start their text 4 pixels in
                // on row 0.
                EXPECT_EQ(t.at.X, cell.Left + (entry && c.row > 0 ? 28 : 4)); // an entry's name after its badge
            }
            if (c.color != black) {
                EXPECT_EQ(t.fontColor, c.color);
            }
            // Bold is expected exactly on the totals row and nowhere else.
            EXPECT_EQ((t.fontStyle & fsBold) != 0, c.row == 4);
        }
        // Pictures: the selected row's mark, the kinds, the check-box field.
        auto pictures = [&](int col, int row) {
            std::vector<std::u16string> names;
            for (const TCanvasOp& op : In(ops, e.TransactionsGrid->CellRect(col, row), TCanvasOp::Kind::Draw))
                names.push_back(op.text);
            return names;
        };
        using Names = std::vector<std::u16string>;
        // Only the existence and order of these picture names are checked. What the image numbers
        // show is not asserted here.
        EXPECT_EQ(pictures(0, 0), Names{u"SplitIcons#3"});
        EXPECT_EQ(pictures(1, 0), Names{u"SplitIcons#5"});
        EXPECT_EQ(pictures(0, 4), Names{});            // the totals row: nothing
        EXPECT_EQ(pictures(0, 1), Names{});            // not selected: image 0, no picture
        // The kind column shows image 0 for the expense row, 1 for the income row and 2 for the
        // transfer row.
        EXPECT_EQ(pictures(1, 1), Names{u"SplitLineIcons#0"});
        EXPECT_EQ(pictures(1, 2), Names{u"SplitLineIcons#1"});
        EXPECT_EQ(pictures(1, 3), Names{u"SplitLineIcons#2"});
        // The check-box field: row 1 has customCheck set to 1 and draws image 3. Row 2 leaves it
        // unset and draws image 4.
        EXPECT_EQ(pictures(GridColumnOf(e, scCustom2), 1), Names{u"SplitLineIcons#3"});
        EXPECT_EQ(pictures(GridColumnOf(e, scCustom2), 2), Names{u"SplitLineIcons#4"});
        // The transfer's arrow between its two accounts' badges.
        EXPECT_EQ(pictures(GridColumnOf(e, scAmount), 3), Names{u"SplitIcons#2"});
        // Two tags: two badges 24 pixels apart (discs drawn as ellipses), no name.
        const TRect tagCell = e.TransactionsGrid->CellRect(GridColumnOf(e, scTag), 1);
        // The tag badges are found by the top-left corners of their ellipses inside row 1's tag
        // cell. Two tags give two discs.
        std::vector<int> discs;
        for (const TCanvasOp& op : ops)
            if (op.kind == TCanvasOp::Kind::Ellipse && tagCell.Contains(TPoint{op.rect.Left, op.rect.Top}))
                discs.push_back(op.rect.Left);
        ASSERT_EQ(discs.size(), 2u);
        EXPECT_EQ(discs[1] - discs[0], 24);
        // Rows alternate white and light grey in the data columns.
        auto fill = [&](int row) {
            // Grid column 2 is the first data column. The fill is matched by a FillRect one pixel
            // short of the cell's right and bottom edges. clNone means no such fill was found.
            const TRect cell = e.TransactionsGrid->CellRect(2, row);
            for (const TCanvasOp& op : ops)
                if (op.kind == TCanvasOp::Kind::FillRect && op.rect == Rect(cell.Left, cell.Top, cell.Right - 1,
                                                                            cell.Bottom - 1))
                    return op.brushColor;
            return clNone;
        };
        // Odd rows are white and even rows grey, and the totals row (4) follows the same parity.
        EXPECT_EQ(fill(1), clWhite);
        EXPECT_EQ(fill(2), RGB(240, 240, 240));
        EXPECT_EQ(fill(4), RGB(240, 240, 240));
        // The selected row's mark moves with the selection.
        e.SelectRow(2);
        // A fresh paint after SelectRow(2) must draw exactly one picture in row 2's mark cell.
        EXPECT_EQ(In(PaintOps(e), e.TransactionsGrid->CellRect(0, 2), TCanvasOp::Kind::Draw).size(), 1u);
    });
}

TEST_F(SplitLines, TotalsWithoutTaxHaveNoBrackets)
{
    // The split has an expense of 10 and an income of 4, with no tax. Row 3 is the totals row and
    // its net is -10 + 4 = -6.
    split = StoreSplit(cash, {Expense(cash, 10), Income(cash, 4)});
    Open([&](TFormBatchTransactions& e) {
        const std::vector<TCanvasOp> ops = PaintOps(e);
        const TRect amount = e.TransactionsGrid->CellRect(GridColumnOf(e, scAmount), 3);
        const std::vector<TCanvasOp> texts = In(ops, amount, TCanvasOp::Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, u"-6.00");
        // A discount alone brings the brackets.
        e.Model.Lines()[1].tax = -1;
        const std::vector<TCanvasOp> again = In(PaintOps(e), amount, TCanvasOp::Kind::Text);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].text, u"-6.00 (-7.00)");
    });
    // A split without lines: the header and the totals.
    Run(
        [&](TFormBatchTransactions& e) {
            e.SetBounds(0, 0, 2300, 560);
            // After the delete, the grid holds only the header row and the totals row, as RowCount
            // 2 shows.
            e.DeleteExecute();
            EXPECT_EQ(e.TransactionsGrid->RowCount(), 2);
            const std::vector<TCanvasOp> ops = PaintOps(e);
            auto text = [&](int id) {
                const std::vector<TCanvasOp> t =
                    In(ops, e.TransactionsGrid->CellRect(GridColumnOf(e, id), 1), TCanvasOp::Kind::Text);
                // The "(none)" text makes a missing drawing fail with a readable value instead of
                // an index error.
                return t.empty() ? std::u16string(u"(none)") : t[0].text;
            };
            // With no lines the totals are a count of 0 and zero sums, still drawn in row 1.
            EXPECT_EQ(text(scQuantity), u"#0");
            EXPECT_EQ(text(scAmount), u"0.00");
            EXPECT_EQ(text(scTax), u"0.00");
            Cancel()(e);
        },
        false, cash, 0);
}

// ---- the line editor over a line ------------------------------------------------------------

TEST_F(SplitLines, TheLineEditorLiesOverTheSelectedLineInTheShownColumns)
{
    StoreThreeLines();
    struct Case {
        const char* what;
        int row;
        std::vector<int> hidden; // column ids not shown
        std::vector<int> visibleIds;
        bool transferButton;
    } cases[] = {
        {"expense, first layout", 1, {}, {scDescription, scCategory, scPrice, scQuantity, scAmount, scTax,
                                          scFamilyMember, scPayee}, false},
        {"income, without price", 2, {scPrice}, {scDescription, scCategory, scQuantity, scAmount, scTax,
                                                 scFamilyMember, scPayee}, false},
        {"transfer: no price or quantity", 3, {}, {scDescription, scCategory, scTax, scFamilyMember, scPayee}, true},
        {"transfer without amount", 3, {scAmount}, {scDescription, scCategory, scTax, scFamilyMember, scPayee}, false},
        {"expense without amount", 1, {scAmount}, {scDescription, scCategory, scPrice, scQuantity, scTax,
                                                   scFamilyMember, scPayee}, false},
        {"the totals row", 4, {}, {}, false},
        {"the header row", 0, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The base layout hides column 1 and every column above 8 and shows the rest. The case's
        // hidden list then hides more columns on top of that.
        for (int id = 0; id < kSplitGridColumnCount; ++id)
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(id),
                                              (id == 1 || id > 8) ? 0 : 1);
        for (int id : c.hidden)
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(id), 0);
        Open([&](TFormBatchTransactions& e) {
            // Controls of hidden columns stay invisible, and on the header and totals rows no
            // control is visible at all.
            e.PlaceLineEditor(c.row);
            std::vector<int> visible;
            for (int id = 0; id < kSplitGridColumnCount; ++id)
                if (e.ColumnControl(id)->Visible())
                    visible.push_back(id);
            EXPECT_EQ(visible, c.visibleIds);
            EXPECT_EQ(e.BtTransferButton->Visible(), c.transferButton);
            // Only the three line rows get the position and colour checks.
            if (c.row < 1 || c.row > 3)
                return;
            // The edits take the row's background, using the same parity as the grid fill: white
            // on odd rows and light grey on even rows.
            const TColor shade = c.row % 2 ? clWhite : RGB(240, 240, 240);
            // Tab goes along the shown columns from left to right.
            std::vector<int> tabbing;
            // The transfer button counts when it is visible, which is why the count adds 1 for the
            // transfer case.
            for (TWinControl* control : e.TransactionsGrid->TabList())
                if (control->Visible())
                    tabbing.push_back(control->Left());
            EXPECT_EQ(tabbing.size(), c.visibleIds.size() + (c.transferButton ? 1 : 0));
            // Sorted left edges mean that Tab moves through the controls from left to right.
            EXPECT_TRUE(std::is_sorted(tabbing.begin(), tabbing.end()));
            for (int id : c.visibleIds) {
                const TRect r = e.TransactionsGrid->CellRect(GridColumnOf(e, id), c.row);
                TWinControl* control = e.ColumnControl(id);
                const bool button = id == scCategory || id == scFamilyMember || id == scPayee;
                // Buttons reach one pixel above and below the cell to cover its borders. Edits sit
                // 4 pixels in at the sides and 2 pixels in at the top and bottom.
                const TRect expected = button ? Rect(r.Left, r.Top - 1, r.Right, r.Bottom + 1)
                                              : Rect(r.Left + 4, r.Top + 2, r.Right - 4, r.Bottom - 2);
                EXPECT_EQ(control->BoundsRect(), expected) << id;
                if (!button) {
                    EXPECT_EQ(control->Color(), shade) << id;
                }
            }
        });
    }
}

TEST_F(SplitLines, TheTagButtonStandsAtTheRightEndOfItsCell)
{
    // Only this column's setting is written here. The fixture's other settings stay as they are,
    // and the tag column must be shown for the button to appear.
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_10", 1);
    StoreThreeLines();
    Open([&](TFormBatchTransactions& e) {
        e.PlaceLineEditor(1);
        const TRect r = e.TransactionsGrid->CellRect(GridColumnOf(e, scTag), 1);
        EXPECT_TRUE(e.BtTagButton->Visible());
        // The button is 24 pixels wide, sits flush with the cell's right edge and is one pixel
        // taller on each side.
        EXPECT_EQ(e.BtTagButton->BoundsRect(), Rect(r.Right - 24, r.Top - 1, r.Right, r.Bottom + 1));
        EXPECT_EQ(e.BtTagButton->Caption(), u"...");
        EXPECT_EQ(e.BtTagButton->Hint(), u"Select tags...");
    });
}

TEST_F(SplitLines, TheLineEditorShowsTheLine)
{
    StoreThreeLines();
    Open([&](TFormBatchTransactions& e) {
        e.SelectRow(1);
        EXPECT_EQ(e.EdTransactionName->Text(), u"Bread");
        // The value edit shows the net 50.00, not the 55 the line was stored with.
        EXPECT_EQ(e.EdValueEdit->Text(), u"50.00");
        EXPECT_EQ(e.EdPriceEdit->Text(), u"25.00");
        EXPECT_EQ(e.EdQuantityEdit->Text(), u"2");
        EXPECT_EQ(e.EdTaxEdit->Text(), u"5.00");
        EXPECT_EQ(e.BtCategoryButton->Caption(), u"Fruit");
        EXPECT_EQ(e.BtPayeeButton->Caption(), u"Grocer");
        e.SelectRow(2);
        EXPECT_EQ(e.EdPriceEdit->Text(), u"1"); // quantity 0
        EXPECT_EQ(e.EdValueEdit->Text(), u"200.00");
        EXPECT_EQ(e.BtPayeeButton->Caption(), u""); // none
        e.SelectRow(3);
        // The transfer leaves the split's account cash, so the button shows the amount going out,
        // with a minus sign, in red.
        EXPECT_EQ(e.BtTransferButton->Caption(), u"-30.00");
        EXPECT_EQ(e.BtTransferButton->Font().Color(), RGB(153, 0, 0));
        // A transfer into the split's account shows what arrives, in green.
        e.Model.Lines()[2] = Transfer(wallet, cash, 30, 60);
        e.ShowLine(3);
        // Here 30 leaves wallet and 60 arrives in cash, so the target amount, 60, is shown.
        EXPECT_EQ(e.BtTransferButton->Caption(), u"+60.00");
        EXPECT_EQ(e.BtTransferButton->Font().Color(), RGB(0, 96, 0));
        // The rows outside the lines leave the controls' texts alone.
        e.ShowLine(4);
        // The name edit still holds the transfer line's text from the previous ShowLine call.
        EXPECT_EQ(e.EdTransactionName->Text(), u"Move");
    });
}

TEST_F(SplitLines, UpAndDownMoveBetweenTheLinesOnly)
{
    StoreThreeLines();
    Open([&](TFormBatchTransactions& e) {
        struct Case {
            TWinControl* control;
            WORD key;
            int expected;
        } cases[] = {
            {e.EdComment, VK_UP, 1},          {e.EdValueEdit, VK_DOWN, 2}, {e.EdTaxEdit, VK_DOWN, 3},
            {e.EdTaxEdit, VK_DOWN, 3},        {e.BtCategoryButton, VK_UP, 2}, {e.EdTransactionName, VK_UP, 1},
            {e.EdTransactionName, VK_DOWN, 2}, {e.EdPriceEdit, VK_LEFT, 2},
        };
        // Trace: row 1 with Up stays at 1, Down goes to 2, Down to 3, Down stays at 3 because the
        // totals row is never reached, Up goes to 2, Up to 1, Down to 2, and Left leaves the row
        // alone.
        e.SelectRow(1);
        for (const Case& c : cases) {
            hooks::PressKey(*c.control, c.key);
            // Pending messages are processed before reading the selection, so that the key's
            // effect has landed.
            hooks::DrainMessages();
            EXPECT_EQ(e.SelectedRow(), c.expected) << rtl::ToUtf8(c.control->Name()) << " key " << c.key;
        }
    });
}

TEST_F(SplitLines, KindCyclingAndTheOtherFixedCells)
{
    split = StoreSplit(cash, {Expense(cash, 10), Expense(cash, 20, u"Milk"), Expense(cash, 30, u"Eggs")});
    Open([&](TFormBatchTransactions& e) {
        // A reference into the model, so each click's change to row 1 is visible through line.
        const TTransaction& line = e.Model.Lines()[0];
        // Clicking the kind cell cycles expense, income, transfer and back to expense. Income
        // takes the amount 10 as its target amount.
        e.TransactionsGridFixedCellClick(1, 1);
        EXPECT_EQ(TSplitEditorModel::KindOf(line), lkIncome);
        EXPECT_DOUBLE_EQ(line.targetAmount, 10);
        e.TransactionsGridFixedCellClick(1, 1);
        EXPECT_EQ(TSplitEditorModel::KindOf(line), lkTransfer);
        // As a transfer, the line keeps cash on both sides until another account is chosen.
        EXPECT_EQ(std::make_pair(line.sourceAccountId, line.targetAccountId), std::make_pair(cash, cash));
        EXPECT_FALSE(e.EdPriceEdit->Visible()); // the editor follows the kind
        e.TransactionsGridFixedCellClick(1, 1);
        EXPECT_EQ(TSplitEditorModel::KindOf(line), lkExpense);
        // Going back to expense restores the source amount of 10 and clears the target amount.
        EXPECT_DOUBLE_EQ(line.sourceAmount, 10);
        EXPECT_DOUBLE_EQ(line.targetAmount, 0);
        // Column 0 of another row: a copy of it at the end, selected.
        e.TransactionsGridFixedCellClick(0, 2);
        ASSERT_EQ(e.Model.LineCount(), 4);
        EXPECT_EQ(e.Model.Lines()[3].description, u"Milk");
        EXPECT_EQ(e.SelectedRow(), 4);
        // Column 0 of the selected row deletes it.
        e.TransactionsGridFixedCellClick(0, 4);
        EXPECT_EQ(e.Model.LineCount(), 3);
        // The totals row does nothing.
        e.TransactionsGridFixedCellClick(0, 4);
        e.TransactionsGridFixedCellClick(1, 4);
        EXPECT_EQ(e.Model.LineCount(), 3);
        // The header of column 0 adds a line.
        e.TransactionsGridFixedCellClick(0, 0);
        EXPECT_EQ(e.Model.LineCount(), 4);
        EXPECT_TRUE(e.AllLinesMode);
        // A real click reaches the grid's handler.
        const TRect kind = e.TransactionsGrid->CellRect(1, 2);
        // The click lands 5 pixels inside the kind cell of row 2, so the Milk expense turns into
        // an income through the grid's own handler.
        hooks::MouseClick(*e.TransactionsGrid, kind.Left + 5, kind.Top + 5);
        EXPECT_EQ(TSplitEditorModel::KindOf(e.Model.Lines()[1]), lkIncome);
    });
}

// ---- values typed into the line ---------------------------------------------------------------

TEST_F(SplitLines, TheFirstEditAfterTheLineEditorMoved)
{
    // One line of amount 10 at the given quantity. For quantity 2, the price shown before typing
    // is 5.00.
    struct Case {
        double quantity;
        const char* edit; // "price", "quantity", "amount"
        const char16_t* typed;
        const char16_t* price;
        const char16_t* quantityText;
        const char16_t* amount;
    } cases[] = {
        {1, "price", u"12.5", u"12.5", u"1", u"12.50"},
        {1, "quantity", u"3", u"10.00", u"3", u"30.00"},
        {1, "amount", u"30", u"30.00", u"1", u"30"},
        {2, "price", u"4", u"4", u"2", u"8.00"},
        {2, "quantity", u"4", u"5.00", u"4", u"20.00"},
        {2, "amount", u"30", u"5.00", u"6", u"30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quantity << " " << c.edit);
        TTransaction line = Expense(cash, 10);
        line.quantity = c.quantity;
        split = StoreSplit(cash, {line});
        Open([&](TFormBatchTransactions& e) {
            e.SelectRow(1);
            TMyEdit* edit = std::string(c.edit) == "price"      ? e.EdPriceEdit
                            : std::string(c.edit) == "quantity" ? e.EdQuantityEdit
                                                                : e.EdValueEdit;
            // Selecting all first makes the typed text replace the field's whole content.
            edit->SelectAll();
            hooks::TypeText(*edit, c.typed);
            EXPECT_EQ(e.EdPriceEdit->Text(), c.price);
            EXPECT_EQ(e.EdQuantityEdit->Text(), c.quantityText);
            EXPECT_EQ(e.EdValueEdit->Text(), c.amount);
        });
    }
}

TEST_F(SplitLines, ValuesTypedIntoALine)
{
    struct Case {
        const char* what;
        double amount, quantity;
        std::vector<std::pair<const char*, const char16_t*>> edits; // field, whole new text
        double expectedAmount, expectedQuantity;
        // priceText is the text expected in the price edit after the edits, not a price entered by
        // the test.
        const char16_t* priceText;
    } cases[] = {
        {"quantity 6 over the shown price 3.33", 10, 3, {{"quantity", u"6"}}, 19.98, 6, u"3.33"},
        {"amount 20 over the price 5", 15, 3, {{"price", u"5"}, {"amount", u"20"}}, 20, 4, u"5"},
        {"a worked-out quantity in full", 10, 1, {{"price", u"3"}, {"amount", u"10"}}, 10, 10.0 / 3, u"3"},
        {"an empty price makes the amount 0", 10, 1, {{"price", u""}}, 0, 1, u""},
        {"quantity 0 empties the price", 10, 1, {{"price", u"5"}, {"amount", u"10"}, {"quantity", u"0"}}, 10, 0, u""},
        {"a quantity worked out as 0 is 1", 0, 2, {{"price", u"5"}, {"amount", u"0"}}, 0, 1, u"5"},
        {"no number keeps the quantity", 10, 2, {{"quantity", u"abc"}}, 10, 2, u"5.00"},
        {"a minus inside keeps the amount", 10, 1, {{"amount", u"1-2"}}, 10, 1, u"10.00"},
        {"a misplaced group mark keeps the amount", 10, 1, {{"amount", u"12,50"}}, 10, 1, u"10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTransaction line = Expense(cash, c.amount);
        line.quantity = c.quantity;
        split = StoreSplit(cash, {line});
        Open([&](TFormBatchTransactions& e) {
            e.SelectRow(1);
            for (const auto& [field, text] : c.edits) {
                TMyEdit* edit = std::string(field) == "price"      ? e.EdPriceEdit
                                : std::string(field) == "quantity" ? e.EdQuantityEdit
                                                                   : e.EdValueEdit;
                // Each SetText is one change, so the line is recomputed once per field, in the
                // listed order.
                edit->SetText(text); // one change of the whole text, as a paste makes it
            }
            EXPECT_NEAR(e.Model.Lines()[0].sourceAmount, c.expectedAmount, 1e-9);
            EXPECT_NEAR(e.Model.Lines()[0].quantity, c.expectedQuantity, 1e-12);
            EXPECT_EQ(e.EdPriceEdit->Text(), c.priceText);
        });
    }
    // The next look at a line whose quantity is 0 shows the price 1.
    TTransaction zero = Expense(cash, 10);
    zero.quantity = 0;
    split = StoreSplit(cash, {zero});
    // The quantity of 0 is stored, and when the editor opens again it shows the price 1.
    Open([&](TFormBatchTransactions& e) { EXPECT_EQ(e.EdPriceEdit->Text(), u"1"); });
}

// On a desktop, keys typed one by one into a shown editor: a value of the line that is
// no amount at the user's decimal mark is marked; the line keeps the figures it had
// before the typing (no first part of the text that read as a number reaches its
// price or the split's total); OK refuses with the message of every amount field (a
// quantity's says it is no number); and
// once the text is corrected, OK stores the figure it names.
TEST_F(SplitLines, OnTheDesktopAValueThatIsNoAmountIsMarkedAndRefused)
{
    // The description and the four values in view.
    for (int id = 0; id < kSplitGridColumnCount; ++id)
        GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(id),
                                          id == scDescription || (id >= scPrice && id <= scTax) ? 1 : 0);
    // Each case gives the number format in force, a text that is no amount under that format, and
    // a corrected text that reads as value.
    const struct {
        char16_t decimal, thousand;
        const char16_t* typed;
        const char16_t* corrected;
        double value;
    } texts[] = {
        {u'.', u',', u"12,50", u"12.50", 12.5},
        {u'.', u',', u"7,5", u"7.5", 7.5},
        {u'.', u',', u"abc", u"4", 4},
        {u',', u'.', u"12.50", u"12,50", 12.5},
    };
    // The line: 30 at quantity 1. What OK stores for a corrected value v.
    const struct {
        // A member pointer picks the field on each new form. The three functions give the stored
        // line's figures after OK. For example, a tax of 4 stores amount 34, quantity 1 and tax 4.
        const char* name;
        TMyEdit* TFormBatchTransactions::*edit;
        double (*amount)(double), (*quantity)(double), (*tax)(double);
    } fields[] = {
        {"price", &TFormBatchTransactions::EdPriceEdit, [](double v) { return v; }, [](double) { return 1.0; },
         [](double) { return 0.0; }},
        {"quantity", &TFormBatchTransactions::EdQuantityEdit, [](double v) { return 30 * v; },
         [](double v) { return v; }, [](double) { return 0.0; }},
        {"amount", &TFormBatchTransactions::EdValueEdit, [](double v) { return v; }, [](double) { return 1.0; },
         [](double) { return 0.0; }},
        {"tax", &TFormBatchTransactions::EdTaxEdit, [](double v) { return 30 + v; }, [](double) { return 1.0; },
         [](double v) { return v; }},
    };
    for (const auto& t : texts) {
        for (const auto& f : fields) {
            SCOPED_TRACE(rtl::ToUtf8(t.typed) + " into the " + f.name + " at the decimal mark " +
                         rtl::ToUtf8(std::u16string(1, t.decimal)));
            // The formats are set before the form opens, so it reads them at the given decimal and
            // thousands marks.
            GetSettingsStorage().SetFormats(u"dd.MM.yyyy", t.decimal, t.thousand);
            // The amount edits' text for the untouched 30, written with this case's decimal mark,
            // for example 30,00.
            const std::u16string thirty = std::u16string(u"30") + t.decimal + u"00";
            split = StoreSplit(cash, {Expense(cash, 30)});
            // With the undo history cleared, CanUndo reporting ukNone below shows that the refused
            // OK stored nothing.
            db->ClearUndoHistory();
            hooks::ResetHooks();
            // The queued answer closes the one message box that the refused OK shows.
            hooks::AnswerMessage(mrOk);
            const bool stored = Run(
                [&](TFormBatchTransactions& e) {
                    e.SetBounds(0, 0, 1200, 600); // every column in view
                    TMyEdit& edit = *(e.*f.edit);
                    // Typed over the field's text with real keys.
                    const auto typeOver = [&](const std::u16string& text) {
                        hooks::TDesktopSession desktop;
                        // The form must be shown on the desktop within the guard time, or the
                        // typing below has no window to reach.
                        ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                        hooks::DesktopClick(edit, 5, edit.Height() / 2);
                        ASSERT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents,
                                                               [&] { return edit.Focused(); }));
                        // Ctrl+A, then a wait until the selection covers the whole text, so the
                        // typed keys replace it instead of inserting into it.
                        hooks::DesktopKey('A', ssCtrl);
                        ASSERT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents, [&] {
                            return edit.SelLength() == static_cast<int>(edit.Text().size());
                        }));
                        hooks::DesktopType(text);
                        hooks::ProcessDesktopEvents();
                        // The text must read exactly as typed before the checks, which proves that
                        // every key arrived.
                        ASSERT_EQ(edit.Text(), text);
                    };
                    ASSERT_EQ(e.SelectedRow(), 1);
                    typeOver(t.typed);
                    // The unreadable field is flagged, coloured differently and given a hint that
                    // quotes the typed text.
                    EXPECT_FALSE(e.Fields->Readable(&edit));
                    EXPECT_NE(edit.Color(), clWhite) << "marked";
                    EXPECT_NE(edit.Hint().find(t.typed), std::u16string::npos);
                    const TTransaction& line = e.Model.Lines()[0];
                    // The line still holds 30, 1 and 0, so no leading part of the typed text (such
                    // as 12) reached the model.
                    EXPECT_DOUBLE_EQ(line.sourceAmount, 30);
                    EXPECT_DOUBLE_EQ(line.quantity, 1);
                    EXPECT_DOUBLE_EQ(line.tax, 0);
                    EXPECT_DOUBLE_EQ(e.Model.NetAmount(), -30);
                    // Of the two amount edits, the one not typed into still shows the untouched
                    // 30.
                    for (TMyEdit* other : {e.EdPriceEdit, e.EdValueEdit})
                        if (other != &edit) {
                            EXPECT_EQ(other->Text(), thirty);
                        }

                    e.FrameAccessRestrictions1->BtOk->Click();
                    // ModalResult stays mrNone because the form refused to close.
                    EXPECT_EQ(e.ModalResult(), mrNone) << "still open";
                    EXPECT_EQ(db->CanUndo(), kelbo::ukNone) << "nothing stored";
                    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
                    // The quantity field reports a text that is not a number, while the other
                    // fields use the amount fields' error text.
                    EXPECT_EQ(hooks::ShownMessages()[0].Text, std::string(f.name) == "quantity"
                                                                  ? NotANumber(t.typed)
                                                                  : TAmountFields::ErrorText(t.typed));
                    // After the message, focus goes back to the faulty field.
                    EXPECT_TRUE(edit.Focused());

                    typeOver(t.corrected);
                    EXPECT_TRUE(e.Fields->Readable(&edit));
                    // Once readable, the field takes the row's colour back, which is white on row
                    // 1.
                    EXPECT_EQ(edit.Color(), clWhite) << "the row's colour again";
                    e.FrameAccessRestrictions1->BtOk->Click();
                },
                false, 0, split);
            // Run returning true together with one stored line shows that the second OK went
            // through.
            EXPECT_TRUE(stored);
            const kelbo::TTransactions lines = StoredLines(split);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NEAR(lines[0].sourceAmount, f.amount(t.value), 1e-9);
            EXPECT_NEAR(lines[0].quantity, f.quantity(t.value), 1e-12);
            EXPECT_NEAR(lines[0].tax, f.tax(t.value), 1e-9);
        }
    }
}

// While a value of the line reads as no amount, the line editor keeps to that line:
// the keys, a click on another row and the actions that add a line say why and leave
// it where it is, and a refresh of the line (its check-box button) keeps the text.
// Deleting the line takes the text with it.
TEST_F(SplitLines, ALineWhoseValueIsNoAmountKeepsTheLineEditor)
{
    // With the decimal mark '.' and the thousands mark ',', the text 12,50 is no amount.
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    split = StoreSplit(cash, {Expense(cash, 30), Expense(cash, 20, u"Milk")});
    Open([&](TFormBatchTransactions& e) {
        e.SelectRow(1);
        e.EdValueEdit->SelectAll();
        hooks::TypeText(*e.EdValueEdit, u"12,50");
        ASSERT_FALSE(e.Fields->Readable(e.EdValueEdit));
        // Column 3 of row 2 is a data cell of the Milk line, which is the target of the click
        // case.
        const TRect milk = e.TransactionsGrid->CellRect(3, 2);
        const struct {
            const char* what;
            std::function<void()> act;
            // refused cases must show the message, which is answered with OK. The others must show
            // none.
            bool refused; // with the message
        } cases[] = {
            {"Down", [&] { hooks::PressKey(*e.EdValueEdit, VK_DOWN); }, true},
            {"a click on the next line",
             [&] { hooks::MouseClick(*e.TransactionsGrid, milk.Left + 5, milk.Top + milk.Height() / 2); }, true},
            {"Insert", [&] { hooks::PressKey(*e.EdValueEdit, VK_INSERT); }, true},
            {"Alt+C", [&] { hooks::PressKey(*e.EdValueEdit, 'C', ssAlt); }, true},
            {"the check-box button", [&] { e.BtCustom2ButtonClick(); }, false},
            {"the line's kind and back",
             [&] {
                 // Three clicks on the kind cell go all the way round and bring the line back to
                 // an expense.
                 for (int i = 0; i < 3; ++i)
                     e.TransactionsGridFixedCellClick(1, 1);
             },
             false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            hooks::ResetHooks();
            if (c.refused)
                hooks::AnswerMessage(mrOk);
            c.act();
            hooks::DrainMessages();
            // Every case leaves the selection, the line count, the unreadable text and the stored
            // amount of 30 as they were.
            EXPECT_EQ(e.SelectedRow(), 1);
            EXPECT_EQ(e.Model.LineCount(), 2);
            EXPECT_EQ(e.EdValueEdit->Text(), u"12,50");
            EXPECT_FALSE(e.Fields->Readable(e.EdValueEdit));
            EXPECT_DOUBLE_EQ(e.Model.Lines()[0].sourceAmount, 30);
            ASSERT_EQ(hooks::ShownMessages().size(), c.refused ? 1u : 0u);
            if (c.refused) {
                EXPECT_EQ(hooks::ShownMessages()[0].Text, TAmountFields::ErrorText(u"12,50"));
            }
        }
        // The check-box case reached the line even while its value text could not be read.
        EXPECT_EQ(e.Model.Lines()[0].customCheck, 1);
        // Shift+Del: the line goes with its text; the next one shows its own.
        hooks::PressKey(*e.EdValueEdit, VK_DELETE, ssShift);
        ASSERT_EQ(e.Model.LineCount(), 1);
        EXPECT_EQ(e.EdValueEdit->Text(), u"20.00");
        // No field is left to check, so Insert now adds a line instead of being refused.
        EXPECT_EQ(e.Fields->Check(), nullptr);
        hooks::PressKey(*e.EdValueEdit, VK_INSERT);
        EXPECT_EQ(e.Model.LineCount(), 2);
    });
}

TEST_F(SplitLines, AKeyThatChangesNoTextIsNoEdit)
{
    TTransaction line = Expense(cash, 10);
    line.quantity = 2;
    split = StoreSplit(cash, {line});
    Open([&](TFormBatchTransactions& e) {
        e.SelectRow(1);
        // A snapshot of the editing order. Keys that change no text must leave it alone.
        const std::vector<int> order = e.Model.LastEdited();
        for (WORD key : {VK_TAB, VK_LEFT, VK_RIGHT, VK_HOME, VK_END})
            hooks::PressKey(*e.EdPriceEdit, key);
        EXPECT_EQ(e.Model.LastEdited(), order);
        EXPECT_DOUBLE_EQ(e.Model.Lines()[0].sourceAmount, 10);
        EXPECT_DOUBLE_EQ(e.Model.Lines()[0].quantity, 2);
        // A pasted text reaches the line at once, without a key.
        e.EdQuantityEdit->SetText(u"4");
        EXPECT_DOUBLE_EQ(e.Model.Lines()[0].quantity, 4);
        EXPECT_DOUBLE_EQ(e.Model.Lines()[0].sourceAmount, 20); // price 5 x 4
        // Typing into the tax changes the tax alone; the amount stays net.
        e.EdTaxEdit->SelectAll();
        // Tax is its own field: the amount stays at the net 20, and so does the value edit's text.
        hooks::TypeText(*e.EdTaxEdit, u"3");
        EXPECT_DOUBLE_EQ(e.Model.Lines()[0].tax, 3);
        EXPECT_DOUBLE_EQ(e.Model.Lines()[0].sourceAmount, 20);
        EXPECT_EQ(e.EdValueEdit->Text(), u"20.00");
    });
}

TEST_F(SplitLines, TextFieldsWriteTheSelectedLineOnly)
{
    split = StoreSplit(cash, {Expense(cash, 10), Expense(cash, 20, u"Milk")});
    Open([&](TFormBatchTransactions& e) {
        e.SelectRow(2);
        hooks::TypeText(*e.EdComment, u"fresh");
        hooks::TypeText(*e.EdLineCustom1, u"x");
        hooks::TypeText(*e.EdCustom3, u"y");
        // The caret goes after the four letters of Milk, so the typed text is appended to the
        // name.
        e.EdTransactionName->SetSelStart(4);
        hooks::TypeText(*e.EdTransactionName, u" bottle");
        const TTransaction& milk = e.Model.Lines()[1];
        EXPECT_EQ(milk.comment, u"fresh");
        EXPECT_EQ(milk.customText1, u"x");
        EXPECT_EQ(milk.customText3, u"y");
        EXPECT_EQ(milk.description, u"Milk bottle");
        EXPECT_DOUBLE_EQ(milk.sourceAmount, 20);
        // The first line is untouched, which shows that each text went to the selected line only.
        EXPECT_EQ(e.Model.Lines()[0].comment, u"");
        // On the totals row the fields write nothing.
        e.TransactionsGrid->SetSelection(TGridRect{3, 3, 3, 3});
        e.EdComment->SetText(u"lost");
        EXPECT_EQ(milk.comment, u"fresh");
    });
}

TEST_F(SplitLines, AnotherAccountForTheSplitMovesItsLines)
{
    split = StoreSplit(cash, {Expense(cash, 10), Income(cash, 5), Transfer(wallet, cash, 1, 1)});
    Open([&](TFormBatchTransactions& e) {
        // bankIndex stays -1 if bank is not among the listed accounts. ChooseItem is then given no
        // valid item.
        int bankIndex = -1;
        for (size_t i = 0; i < e.Accounts.size(); ++i)
            if (e.Accounts[i].Id() == bank)
                bankIndex = static_cast<int>(i);
        hooks::ChooseItem(*e.CBAccount, bankIndex);
        EXPECT_EQ(e.Model.SplitAccountId, bank);
        // Only the side that was the split's account changes: the expense's source, the income's
        // target, and the transfer's target cash. The transfer's wallet source stays.
        EXPECT_EQ(e.Model.Lines()[0].sourceAccountId, bank);
        EXPECT_EQ(e.Model.Lines()[1].targetAccountId, bank);
        EXPECT_EQ(std::make_pair(e.Model.Lines()[2].sourceAccountId, e.Model.Lines()[2].targetAccountId),
                  std::make_pair(wallet, bank));
    });
}

} // namespace
