#pragma once
// TDrawGrid: a grid of cells that its owner paints cell by cell (OnDrawCell). Fixed
// rows along the top and fixed columns along the left stay in place while the other
// cells scroll by whole rows and columns; every row and column has its own height and
// width. A current cell moves with the mouse and the arrow keys (OnSelectCell may
// refuse a cell); clicks on fixed cells are reported (OnFixedCellClick); the user may
// drag the right edge of a column in a fixed row to size it (goColSizing). Controls
// may be laid on the grid as its children, over CellRect of a cell: they live in the
// grid's scrolled area and hear their own events.
//
//     grid = new vcl::TDrawGrid(this);
//     grid->SetParent(this);
//     grid->SetColCount(4);                      // columns and rows first
//     grid->SetRowCount(10);
//     grid->SetFixedCols(1);
//     grid->SetColWidths(0, 28);
//     grid->OnDrawCell = [this](TObject*, int col, int row, const TRect& r, TGridDrawState state) {
//         grid->Canvas()->TextRect(r, r.Left + 4, r.Top + 4, TextOf(col, row));
//     };
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <string>
#include <vector>

namespace vcl {

namespace detail {
struct GridParts;
}

using TGridOptions = uint32_t;
enum : TGridOptions {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goColSizing = 1u << 7,
    goRowSelect = 1u << 8,
    goThumbTracking = 1u << 9,
    goFixedColClick = 1u << 10,
    goFixedRowClick = 1u << 11,
};

using TGridDrawState = uint32_t;
enum : TGridDrawState { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };

struct TGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A block of cells, columns Left..Right and rows Top..Bottom (all included).
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

using TDrawCellEvent =
    std::function<void(TObject* sender, int col, int row, const TRect& rect, TGridDrawState state)>;
using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& canSelect)>;
using TFixedCellClickEvent = std::function<void(TObject* sender, int col, int row)>;
// The hint of the cell under the mouse (left empty: no hint).
using TCellHintEvent = std::function<void(TObject* sender, int col, int row, std::u16string& hint)>;

class TDrawGrid : public TWinControl {
public:
    explicit TDrawGrid(TComponent* owner);
    ~TDrawGrid() override;

    // ---- shape: counts, fixed cells, sizes
    int ColCount() const { return static_cast<int>(colWidths_.size()); }
    void SetColCount(int count);
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);
    // New columns and rows take the default size; setting a default resizes every one.
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    // The gap between cells, where grid lines are drawn (0: none).
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    // Which scroll bars may show (each only while the cells need it).
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    // Before OnDrawCell the grid fills the cell (fixed colour, window colour, or the
    // highlight for a selected cell) and gives the canvas the grid's font.
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);

    // ---- the current cell, the selection and the view
    int Col() const { return col_; }
    int Row() const { return row_; }
    // Moves the current cell as the user does (OnSelectCell may refuse) and scrolls it
    // into view.
    void SetCol(int col) { FocusCell(col, row_); }
    void SetRow(int row) { FocusCell(col_, row); }
    bool FocusCell(int col, int row);
    // The selected block; setting it moves the current cell to its top-left corner
    // without asking OnSelectCell.
    TGridRect Selection() const { return selection_; }
    void SetSelection(const TGridRect& selection);
    // The first scrolled row and column in view; setting them fires OnTopLeftChanged.
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int col);
    // Scrolled rows and columns that fit the view whole.
    int VisibleRowCount() const;
    int VisibleColCount() const;
    // Scrolls as little as needed to show the cell whole (when it fits).
    void ScrollInView(int col, int row);
    // The cell's rectangle in client coordinates; empty when no part of it is in view.
    TRect CellRect(int col, int row) const;
    // The cell under a client point; -1 for a coordinate outside the cells.
    void MouseToCell(int x, int y, int& col, int& row) const;
    TGridCoord MouseCoord(int x, int y) const;
    void InvalidateCell(int col, int row);
    void InvalidateRow(int row);

    // ---- events
    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;
    TFixedCellClickEvent OnFixedCellClick;
    TCellHintEvent OnGetCellHint;
    // A column's width was dragged by the user (after the drag).
    std::function<void(TObject* sender, int col)> OnColumnResized;

    // ---- layer internals
    TRect ClientRect() const override;
    void Resize() override;
    // Paints the cells that meet the area on the canvas (the grid's own when painting).
    void PaintGrid(TCanvas& canvas, const TRect& area);
    void KeyDown(WORD& key, TShiftState shift) override;
    bool WantsKey(WORD key, TShiftState shift) const override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    bool MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    // A scroll bar moved (the user dragged it).
    void ScrollBarMoved(bool vertical, int value);

private:
    // Pixel start of a scrolled column or row in the view, or of a fixed one.
    int ColLeft(int col) const;
    int RowTop(int row) const;
    int FixedWidth() const;
    int FixedHeight() const;
    // The largest top row (left column) that still fills the view.
    int MaxTopRow() const;
    int MaxLeftCol() const;
    void SetTopLeft(int col, int row);
    // Scroll bars shown and their ranges; children placed again when the view changed.
    void UpdateScrollBars();
    void ClampPosition();
    // The column whose right edge is under x in a fixed row (sizing), else -1.
    int SizingColumnAt(int x, int y) const;
    void DrawLines(TCanvas& canvas, int col, int row, const TRect& r);

    std::unique_ptr<detail::GridParts> parts_;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    bool defaultDrawing_ = true;
    TColor fixedColor_ = clBtnFace;
    int col_ = 1;
    int row_ = 1;
    TGridRect selection_{1, 1, 1, 1};
    int topRow_ = 1;
    int leftCol_ = 1;
    // Mouse state: a fixed cell pressed, a column being sized.
    TGridCoord pressedFixed_{-1, -1};
    int sizingCol_ = -1;
    int sizingStartX_ = 0;
    int sizingStartWidth_ = 0;
    bool vBarShown_ = false;
    bool hBarShown_ = false;
    bool syncingBars_ = false;
};

} // namespace vcl
