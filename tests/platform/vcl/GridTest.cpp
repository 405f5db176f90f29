// The draw grid: cell geometry with per-row and per-column sizes, scrolling and its
// scroll bars, the current cell moved by keys and mouse, fixed-cell clicks, column
// sizing, hints, painting through OnDrawCell, and controls laid on cells.
#include "platform/vcl/Vcl.h"
#include "tests/support/UiTest.h"

#include <vector>

using namespace vcl;

namespace {

class Grid : public testing_support::FormTest {
protected:
    TDrawGrid* grid = nullptr;

    void SetUp() override
    {
        FormTest::SetUp();
        grid = new TDrawGrid(form);
        grid->SetParent(form);
        grid->SetScrollBars(TScrollStyle::ssNone);
        grid->SetBounds(0, 0, 300, 200);
        grid->SetColCount(5);
        grid->SetRowCount(10);
        grid->SetFixedCols(2);
        grid->SetFixedRows(1);
        grid->SetGridLineWidth(1);
        grid->SetDefaultColWidth(50);
        grid->SetDefaultRowHeight(20);
        grid->SetColWidths(0, 28);
        grid->SetColWidths(1, 28);
    }
    // The centre of a cell in view.
    TPoint Centre(int col, int row) const
    {
        const TRect r = grid->CellRect(col, row);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(int col, int row)
    {
        const TPoint p = Centre(col, row);
        hooks::MouseClick(*grid, p.X, p.Y);
    }
};

TEST_F(Grid, CellRectsFollowEachColumnsWidthAndEachRowsHeight)
{
    grid->SetRowHeights(2, 40);
    grid->SetColWidths(3, 80);
    struct Case {
        int col, row;
        TRect rect;
    };
    // Fixed columns 28 + 1 line each; data from x = 58; row 0 at 0, rows of 20 + 1.
    const Case cases[] = {
        {0, 0, Rect(0, 0, 28, 20)},     {1, 0, Rect(29, 0, 57, 20)},   {2, 0, Rect(58, 0, 108, 20)},
        {3, 1, Rect(109, 21, 189, 41)}, {4, 2, Rect(190, 42, 240, 82)}, {2, 3, Rect(58, 83, 108, 103)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        EXPECT_EQ(grid->CellRect(c.col, c.row), c.rect);
        const TPoint p{(c.rect.Left + c.rect.Right) / 2, (c.rect.Top + c.rect.Bottom) / 2};
        EXPECT_EQ(grid->MouseCoord(p.X, p.Y), (TGridCoord{c.col, c.row}));
    }
    // Outside the grid, below the last row in view, and for indexes past the end.
    EXPECT_EQ(grid->MouseCoord(299, 5), (TGridCoord{-1, -1}));
    EXPECT_TRUE(grid->CellRect(2, 9).IsEmpty()); // row 9 starts below the 200 pixels
    EXPECT_TRUE(grid->CellRect(5, 1).IsEmpty());
    EXPECT_TRUE(grid->CellRect(-1, 1).IsEmpty());
}

TEST_F(Grid, ScrollingKeepsTheFixedCellsAndHidesScrolledOutOnes)
{
    int topLeftChanges = 0;
    grid->OnTopLeftChanged = [&](TObject*) { ++topLeftChanges; };
    // 200 pixels: the header and 8 rows of 21 fit (the 9th ends at 209).
    EXPECT_EQ(grid->VisibleRowCount(), 8);
    grid->ScrollInView(2, 9);
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(topLeftChanges, 1);
    EXPECT_TRUE(grid->CellRect(2, 1).IsEmpty());
    EXPECT_EQ(grid->CellRect(2, 2).Top, 21);   // first scrolled row under the header
    EXPECT_EQ(grid->CellRect(0, 0), Rect(0, 0, 28, 20));
    EXPECT_EQ(grid->CellRect(0, 9).Bottom, 20 + 8 * 21);
    // Already in view: no scrolling; a row above the view comes to the top.
    grid->ScrollInView(2, 5);
    EXPECT_EQ(topLeftChanges, 1);
    grid->ScrollInView(2, 1);
    EXPECT_EQ(grid->TopRow(), 1);
    // The top row never goes past the last one that fills the view.
    grid->SetTopRow(9);
    EXPECT_EQ(grid->TopRow(), 2);
}

TEST_F(Grid, ScrollBarsShowOnlyWhenAllowedAndNeeded)
{
    EXPECT_EQ(grid->ClientRect(), Rect(0, 0, 300, 200)); // ssNone
    grid->SetScrollBars(TScrollStyle::ssVertical);
    EXPECT_LT(grid->ClientWidth(), 300);                  // ten rows need the bar
    EXPECT_EQ(grid->ClientHeight(), 200);                 // five narrow columns do not
    grid->SetRowCount(3);
    EXPECT_EQ(grid->ClientWidth(), 300);                  // all rows fit: no bar
    grid->SetScrollBars(TScrollStyle::ssBoth);
    grid->SetColWidths(4, 400);
    EXPECT_LT(grid->ClientHeight(), 200);
}

TEST_F(Grid, ArrowKeysMoveTheCurrentCellAsOnSelectCellAllows)
{
    std::vector<TGridCoord> asked;
    bool allow = true;
    grid->OnSelectCell = [&](TObject*, int col, int row, bool& canSelect) {
        asked.push_back({col, row});
        canSelect = allow;
    };
    ASSERT_TRUE(grid->FocusCell(3, 1));
    struct Case {
        WORD key;
        TShiftState shift;
        TGridCoord expected;
    };
    const Case cases[] = {
        {VK_DOWN, 0, {3, 2}}, {VK_RIGHT, 0, {4, 2}}, {VK_RIGHT, 0, {4, 2}}, // last column: stays
        {VK_LEFT, 0, {3, 2}}, {VK_UP, 0, {3, 1}},    {VK_UP, 0, {3, 1}},    // first data row: stays
        {VK_NEXT, 0, {3, 9}}, {VK_HOME, ssCtrl, {3, 1}}, {VK_HOME, 0, {2, 1}}, {VK_END, 0, {4, 1}},
    };
    for (const Case& c : cases) {
        hooks::PressKey(*grid, c.key, c.shift);
        EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), c.expected) << "key " << c.key;
    }
    EXPECT_EQ(grid->Selection(), (TGridRect{4, 1, 4, 1}));
    // A refused cell keeps the current one.
    allow = false;
    asked.clear();
    hooks::PressKey(*grid, VK_DOWN);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(grid->Row(), 1);
    // Fixed cells are never current.
    allow = true;
    EXPECT_FALSE(grid->FocusCell(0, 3));
    EXPECT_FALSE(grid->FocusCell(3, 0));
}

TEST_F(Grid, ClicksSelectDataCellsAndReportFixedCellsByOption)
{
    std::vector<TGridCoord> fixedClicks;
    grid->OnFixedCellClick = [&](TObject*, int col, int row) { fixedClicks.push_back({col, row}); };
    int mouseUps = 0;
    grid->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseUps; };

    Click(3, 4);
    EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), (TGridCoord{3, 4}));
    Click(0, 2);
    Click(2, 0);
    EXPECT_TRUE(fixedClicks.empty()); // neither option set
    EXPECT_EQ(grid->Row(), 4);        // a fixed cell is not selected
    grid->SetOptions(grid->Options() | goFixedColClick);
    Click(0, 2);
    Click(2, 0);
    grid->SetOptions(grid->Options() | goFixedRowClick);
    Click(2, 0);
    Click(0, 0);
    EXPECT_EQ(fixedClicks, (std::vector<TGridCoord>{{0, 2}, {2, 0}, {0, 0}}));
    EXPECT_EQ(mouseUps, 7); // OnMouseUp follows every click, after the cell's handling

    // Pressed on one fixed cell and released on another: no click.
    fixedClicks.clear();
    const TPoint a = Centre(0, 2), b = Centre(0, 3);
    grid->MouseDown(TMouseButton::mbLeft, 0, a.X, a.Y);
    grid->MouseUp(TMouseButton::mbLeft, 0, b.X, b.Y);
    EXPECT_TRUE(fixedClicks.empty());
}

TEST_F(Grid, AnOffscreenPaintVisitsTheCellsInView)
{
    int drawn = 0;
    grid->OnDrawCell = [&](TObject*, int, int, const TRect&, TGridDrawState) { ++drawn; };
    hooks::PaintOffscreen(*form);
    EXPECT_EQ(drawn, 5 * 10); // the header and the nine rows that start within the 200 pixels
}

TEST_F(Grid, ADoubleClickSelectsTheCellFirst)
{
    // The owner of a grid reads the current cell in OnDblClick: the first click of the
    // pair has moved it there.
    std::vector<TGridCoord> doubleClicks;
    grid->OnDblClick = [&](TObject*) { doubleClicks.push_back({grid->Col(), grid->Row()}); };
    const TPoint p = Centre(4, 3);
    hooks::MouseDoubleClick(*grid, p.X, p.Y);
    EXPECT_EQ(doubleClicks, (std::vector<TGridCoord>{{4, 3}}));
    // On a fixed cell the current cell stays where it was.
    const TPoint fixed = Centre(0, 5);
    hooks::MouseDoubleClick(*grid, fixed.X, fixed.Y);
    EXPECT_EQ(doubleClicks, (std::vector<TGridCoord>{{4, 3}, {4, 3}}));
}

TEST_F(Grid, DraggingAColumnEdgeInTheFixedRowSizesIt)
{
    int resized = -1;
    grid->OnColumnResized = [&](TObject*, int col) { resized = col; };
    const TRect r = grid->CellRect(2, 0);
    // Without the option the edge is an ordinary click.
    grid->MouseDown(TMouseButton::mbLeft, 0, r.Right, 5);
    grid->MouseMove(ssLeft, r.Right + 30, 5);
    grid->MouseUp(TMouseButton::mbLeft, 0, r.Right + 30, 5);
    EXPECT_EQ(grid->ColWidths(2), 50);
    grid->SetOptions(grid->Options() | goColSizing);
    grid->MouseMove(0, r.Right, 5);
    EXPECT_EQ(grid->Cursor(), crHSplit);
    grid->MouseDown(TMouseButton::mbLeft, 0, r.Right, 5);
    grid->MouseMove(ssLeft, r.Right + 30, 5);
    grid->MouseUp(TMouseButton::mbLeft, 0, r.Right + 30, 5);
    EXPECT_EQ(grid->ColWidths(2), 80);
    EXPECT_EQ(resized, 2);
    EXPECT_EQ(grid->CellRect(3, 0).Left, 58 + 81);
    // Only in the fixed rows.
    grid->MouseMove(0, grid->CellRect(2, 3).Right, 70);
    EXPECT_EQ(grid->Cursor(), crDefault);
}

TEST_F(Grid, TheCellUnderTheMouseGivesTheHint)
{
    grid->OnGetCellHint = [](TObject*, int col, int row, std::u16string& hint) {
        if (row > 0)
            hint = u"cell " + std::u16string(1, static_cast<char16_t>(u'0' + col)) +
                   std::u16string(1, static_cast<char16_t>(u'0' + row));
    };
    const TPoint p = Centre(3, 2);
    grid->MouseMove(0, p.X, p.Y);
    EXPECT_EQ(grid->Hint(), u"cell 32");
    const TPoint header = Centre(3, 0);
    grid->MouseMove(0, header.X, header.Y);
    EXPECT_EQ(grid->Hint(), u"");
}

TEST_F(Grid, TheWheelScrollsThreeRowsANotch)
{
    grid->SetRowCount(30);
    hooks::MouseWheel(*grid, -120);
    EXPECT_EQ(grid->TopRow(), 4);
    hooks::MouseWheel(*grid, 240);
    EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(Grid, PaintingVisitsEveryCellInViewWithItsState)
{
    struct Drawn {
        int col, row;
        TRect rect;
        TGridDrawState state;
    };
    std::vector<Drawn> drawn;
    grid->OnDrawCell = [&](TObject*, int col, int row, const TRect& r, TGridDrawState state) {
        drawn.push_back({col, row, r, state});
    };
    grid->SetRowCount(4);
    ASSERT_TRUE(grid->FocusCell(3, 2));
    TBitmap bitmap(300, 200);
    std::vector<TCanvasOp> ops;
    bitmap.Canvas().SetRecorder([&](const TCanvasOp& op) { ops.push_back(op); });
    grid->PaintGrid(bitmap.Canvas(), Rect(0, 0, 300, 200));
    ASSERT_EQ(drawn.size(), 20u); // 5 columns x 4 rows
    for (const Drawn& d : drawn) {
        EXPECT_EQ(d.rect, grid->CellRect(d.col, d.row));
        const bool fixed = d.col < 2 || d.row < 1;
        EXPECT_EQ((d.state & gdFixed) != 0, fixed) << d.col << "," << d.row;
        EXPECT_EQ((d.state & gdSelected) != 0, d.col == 3 && d.row == 2) << d.col << "," << d.row;
    }
    // Default drawing: fixed cells in the fixed colour, the selected cell highlighted.
    auto fillOf = [&](const TRect& r) {
        TColor c = clNone;
        for (const TCanvasOp& op : ops)
            if (op.kind == TCanvasOp::Kind::FillRect && op.rect == r)
                c = op.brushColor;
        return c;
    };
    EXPECT_EQ(fillOf(grid->CellRect(0, 1)), clBtnFace);
    EXPECT_EQ(fillOf(grid->CellRect(3, 2)), clHighlight);
    EXPECT_EQ(fillOf(grid->CellRect(4, 2)), clWindow);
    // Without default drawing only the handler paints the cells.
    ops.clear();
    grid->SetDefaultDrawing(false);
    grid->PaintGrid(bitmap.Canvas(), Rect(0, 0, 300, 200));
    EXPECT_EQ(fillOf(grid->CellRect(0, 1)), clNone);
}

TEST_F(Grid, AControlLaidOnACellHearsItsOwnEvents)
{
    auto* edit = new TEdit(form);
    edit->SetParent(grid);
    const TRect r = grid->CellRect(3, 2);
    edit->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    std::u16string seen;
    edit->OnChange = [&](TObject*) { seen = edit->Text(); };
    hooks::TypeText(*edit, u"12");
    EXPECT_EQ(seen, u"12");
    EXPECT_EQ(edit->Parent(), grid);
    // Keys typed into the control do not move the grid's current cell.
    grid->FocusCell(2, 1);
    hooks::PressKey(*edit, VK_RIGHT);
    EXPECT_EQ(grid->Col(), 2);
    ASSERT_TRUE(hooks::RenderToPng(*grid, PicturePath("grid-with-edit.png")));
}

} // namespace
