// The draw grid: a plain widget holding the cell area (where the cells are painted and
// the children live) and the two scroll bars, all placed by the grid itself, so the
// geometry never waits for the toolkit's layout passes.
#include "platform/vcl/Grids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/detail/Bridge.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace vcl {

namespace detail {

// The cell area: paints through the grid and takes the mouse events (they reach the
// grid through the layer's event filter), so none travels on to the grid's frame.
class GridViewport : public QWidget {
public:
    // Mouse tracking makes the viewport report moves with no button held, which MouseMove needs
    // for the sizing cursor and cell hints. With WA_OpaquePaintEvent the toolkit does not erase
    // the area before painting, so PaintGrid must cover the whole dirty rectangle itself, and its
    // first fill does.
    GridViewport(QWidget* parent, TDrawGrid* grid) : QWidget(parent), grid_(grid)
    {
        setMouseTracking(true);
        setAutoFillBackground(false);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // Nothing paints while CanFire refuses the grid. The canvas takes the grid's font before the
    // binding, and PaintGrid gets only the dirty rectangle, so it can skip cells that lie wholly
    // outside it.
    void paintEvent(QPaintEvent* e) override
    {
        if (!CanFire(grid_))
            return;
        QPainter painter(this);
        TCanvas* canvas = grid_->Canvas();
        canvas->Font().Assign(grid_->Font());
        CanvasBinding bind(*canvas, painter);
        Guard([&] { grid_->PaintGrid(*canvas, RectOf(e->rect())); });
    }
    // An accepted mouse event is not passed on to the parent widget, so the frame never sees these
    // presses and moves a second time.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }

private:
    TDrawGrid* grid_;
};

// The three widgets are created with the frame as their Qt parent. parts_ only keeps pointers to
// them for placing, showing and updating.
struct GridParts {
    GridViewport* viewport = nullptr;
    QScrollBar* vbar = nullptr;
    QScrollBar* hbar = nullptr;
};

// The style's thickness of a scroll bar: the width of the vertical one and the height of the
// horizontal one. ClientRect takes this off for each bar that is shown.
int ScrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

} // namespace detail

namespace {

// Pixels on each side of a column's right edge that still count as grabbing it for resizing. The
// band is 2·3+1 = 7 pixels wide.
constexpr int kSizingZone = 3;

// max is applied last, so if lo > hi the result is lo. For example, ClampInt(5, 3, 1) gives
// min(5,1)=1, then max(3,1)=3.
int ClampInt(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Columns and rows measure alike: a size each (0 past the end), the grid line after each.
int SizeAt(const std::vector<int>& sizes, int i)
{
    return i >= 0 && i < static_cast<int>(sizes.size()) ? sizes[static_cast<size_t>(i)] : 0;
}

// The pixels that items from..to-1 take, each with the line after it.
int Span(const std::vector<int>& sizes, int from, int to, int line)
{
    // Example: with sizes {64,64,64} and a line of 1, Span(sizes,0,2,1) = 65+65 = 130. When from ≥
    // to the result is 0.
    int total = 0;
    for (int i = from; i < to; ++i)
        total += SizeAt(sizes, i) + line;
    return total;
}

// The start of an item in the view: a fixed one from the edge, a scrolled one after
// the fixed ones, counted from the first scrolled item in view.
int StartOf(const std::vector<int>& sizes, int item, int fixed, int first, int line)
{
    // Example: with every size 64, a line of 1, one fixed item and first = 3, item 4 starts at
    // Span(0,1)=65 plus Span(3,4)=65, so at 130. An item hidden between the fixed ones and `first`
    // gets the same start as `first`, because the second Span is 0. CellRect rejects such items
    // before it asks.
    if (item < fixed)
        return Span(sizes, 0, item, line);
    return Span(sizes, 0, fixed, line) + Span(sizes, first, item, line);
}

// Scrolled items from `first` on that fit the room whole.
int FitCount(const std::vector<int>& sizes, int first, int room, int line)
{
    int used = 0, n = 0;
    for (int i = first; i < static_cast<int>(sizes.size()); ++i) {
        used += sizes[static_cast<size_t>(i)] + line;
        if (used - line > room)
            break;
        ++n;
    }
    return n;
}

// The largest first scrolled item that still fills the room.
int MaxFirst(const std::vector<int>& sizes, int fixed, int room, int line)
{
    const int count = static_cast<int>(sizes.size());
    int used = 0;
    int first = count;
    while (first - 1 >= fixed) {
        const int next = used + sizes[static_cast<size_t>(first - 1)] + line;
        if (next - line > room)
            break;
        used = next;
        --first;
    }
    return std::max(fixed, std::min(first, count - 1));
}

} // namespace

// The frame is a bare QWidget. The viewport becomes the client (the cell area), and the two bars
// are its siblings, hidden until UpdateScrollBars decides. parts_ is built in the initialiser
// list, so it already exists when the body and UpdateScrollBars use it.
TDrawGrid::TDrawGrid(TComponent* owner)
    : TWinControl(owner, new detail::ControlImpl(new QWidget)), parts_(std::make_unique<detail::GridParts>())
{
    QWidget* frame = Impl().widget;
    frame->setFocusPolicy(Qt::StrongFocus);
    Impl().defaultFocusPolicy = Qt::StrongFocus;
    parts_->viewport = new detail::GridViewport(frame, this);
    Impl().client = parts_->viewport;
    detail::AttachExtra(this, parts_->viewport);
    for (bool vertical : {true, false}) {
        auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, frame);
        bar->hide();
        // valueChanged also fires when UpdateScrollBars sets a bar's range or value.
        // ScrollBarMoved drops those calls through syncingBars_, so only user moves scroll the
        // grid.
        QObject::connect(bar, &QScrollBar::valueChanged, [this, vertical](int value) {
            if (detail::CanFire(this))
                detail::Guard([&] { ScrollBarMoved(vertical, value); });
        });
        (vertical ? parts_->vbar : parts_->hbar) = bar;
    }
    SetColor(clWindow);
    // The grid starts with 5 columns and 5 rows at the default sizes. UpdateScrollBars runs last,
    // so the bars reflect this shape and the 320×120 bounds.
    colWidths_.assign(5, defaultColWidth_);
    rowHeights_.assign(5, defaultRowHeight_);
    PlaceBounds(0, 0, 320, 120);
    UpdateScrollBars();
}

TDrawGrid::~TDrawGrid() = default;

// ---- shape ---------------------------------------------------------------------------

void TDrawGrid::SetColCount(int count)
{
    // There is always at least one column. Existing widths are kept and new columns get the
    // default width. Fixed columns are capped at count-1, so one scrollable column always remains.
    // ClampPosition runs before UpdateScrollBars, so the bars are set from a valid position.
    count = std::max(count, 1);
    colWidths_.resize(static_cast<size_t>(count), defaultColWidth_);
    fixedCols_ = std::min(fixedCols_, count - 1);
    ClampPosition();
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetRowCount(int count)
{
    // Same rules as SetColCount, applied to rows.
    count = std::max(count, 1);
    rowHeights_.resize(static_cast<size_t>(count), defaultRowHeight_);
    fixedRows_ = std::min(fixedRows_, count - 1);
    ClampPosition();
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetFixedCols(int count)
{
    // Example: with a single column, any count clamps to 0 fixed columns.
    fixedCols_ = ClampInt(count, 0, ColCount() - 1);
    ClampPosition();
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetFixedRows(int count)
{
    fixedRows_ = ClampInt(count, 0, RowCount() - 1);
    ClampPosition();
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetDefaultColWidth(int width)
{
    // Every column is reset to the new default, including widths set one by one through
    // SetColWidths. Negative widths become 0.
    defaultColWidth_ = std::max(width, 0);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetDefaultRowHeight(int height)
{
    defaultRowHeight_ = std::max(height, 0);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    UpdateScrollBars();
    Invalidate();
}

// An index outside the columns reads as width 0 (SizeAt).
int TDrawGrid::ColWidths(int col) const { return SizeAt(colWidths_, col); }

void TDrawGrid::SetColWidths(int col, int width)
{
    // Out-of-range indices are ignored. A negative width is stored as 0.
    if (col < 0 || col >= ColCount())
        return;
    colWidths_[static_cast<size_t>(col)] = std::max(width, 0);
    UpdateScrollBars();
    Invalidate();
}

int TDrawGrid::RowHeights(int row) const { return SizeAt(rowHeights_, row); }

void TDrawGrid::SetRowHeights(int row, int height)
{
    if (row < 0 || row >= RowCount())
        return;
    rowHeights_[static_cast<size_t>(row)] = std::max(height, 0);
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetGridLineWidth(int width)
{
    // A width of 0 removes the line pixels from every span and position, and DrawLines then draws
    // nothing.
    gridLineWidth_ = std::max(width, 0);
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetOptions(TGridOptions options)
{
    options_ = options;
    // Row select widens the selection to the current row, from the first scrollable column to the
    // last. Clearing the option leaves the selection as it is.
    if (options_ & goRowSelect)
        selection_ = TGridRect{fixedCols_, row_, ColCount() - 1, row_};
    Invalidate();
}

void TDrawGrid::SetScrollBars(TScrollStyle style)
{
    scrollBars_ = style;
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetFixedColor(TColor color)
{
    // Only the colour of fixed cells changes, so the geometry and the scroll bars stay as they
    // are.
    fixedColor_ = color;
    Invalidate();
}

// ---- geometry --------------------------------------------------------------------------

TRect TDrawGrid::ClientRect() const
{
    // The client area is the grid minus the strips of the bars that are shown, using the flags
    // UpdateScrollBars last set. Example: a width of 320 with a vertical bar of extent 17 gives a
    // client width of 303.
    const int extent = detail::ScrollBarExtent();
    return Rect(0, 0, std::max(0, Width() - (vBarShown_ ? extent : 0)),
                std::max(0, Height() - (hBarShown_ ? extent : 0)));
}

// The fixed band includes the grid line after each fixed column.
int TDrawGrid::FixedWidth() const { return Span(colWidths_, 0, fixedCols_, gridLineWidth_); }

int TDrawGrid::FixedHeight() const { return Span(rowHeights_, 0, fixedRows_, gridLineWidth_); }

int TDrawGrid::ColLeft(int col) const { return StartOf(colWidths_, col, fixedCols_, leftCol_, gridLineWidth_); }

int TDrawGrid::RowTop(int row) const { return StartOf(rowHeights_, row, fixedRows_, topRow_, gridLineWidth_); }

TRect TDrawGrid::CellRect(int col, int row) const
{
    // An empty rectangle means out of range, scrolled off, or starting at or past the client's
    // right or bottom edge. A partly visible cell keeps its full size and is not cut at the edge.
    // The rectangle excludes the grid line after the cell.
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return TRect{};
    if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_))
        return TRect{};
    const TRect client = ClientRect();
    const int x = ColLeft(col);
    const int y = RowTop(row);
    if (x >= client.Right || y >= client.Bottom)
        return TRect{};
    return Rect(x, y, x + ColWidths(col), y + RowHeights(row));
}

void TDrawGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    // Both outputs start at -1 and stay there for points outside the client area.
    col = -1;
    row = -1;
    const TRect client = ClientRect();
    if (x < 0 || y < 0 || x >= client.Right || y >= client.Bottom)
        return;
    // Scans from item 0 and skips the scrolled-off items, so positions match StartOf. Each item's
    // band includes its trailing line, so a point on a line belongs to the cell before it. A point
    // past the last item gives -1.
    auto find = [line = gridLineWidth_](int pos, const std::vector<int>& sizes, int fixed, int first) {
        int start = 0;
        for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
            if (i >= fixed && i < first)
                continue;
            const int end = start + sizes[static_cast<size_t>(i)] + line;
            if (pos < end)
                return i;
            start = end;
        }
        return -1;
    };
    col = find(x, colWidths_, fixedCols_, leftCol_);
    row = find(y, rowHeights_, fixedRows_, topRow_);
    // A miss on either axis clears both, so callers test only col.
    if (col < 0 || row < 0)
        col = row = -1;
}

TGridCoord TDrawGrid::MouseCoord(int x, int y) const
{
    TGridCoord c;
    MouseToCell(x, y, c.X, c.Y);
    return c;
}

int TDrawGrid::VisibleRowCount() const
{
    // Counts only rows that fit whole below the fixed band, so a partly shown last row is not
    // counted.
    return FitCount(rowHeights_, topRow_, ClientRect().Height() - FixedHeight(), gridLineWidth_);
}

int TDrawGrid::VisibleColCount() const
{
    return FitCount(colWidths_, leftCol_, ClientRect().Width() - FixedWidth(), gridLineWidth_);
}

int TDrawGrid::MaxTopRow() const
{
    return MaxFirst(rowHeights_, fixedRows_, ClientRect().Height() - FixedHeight(), gridLineWidth_);
}

int TDrawGrid::MaxLeftCol() const
{
    return MaxFirst(colWidths_, fixedCols_, ClientRect().Width() - FixedWidth(), gridLineWidth_);
}

// ---- position --------------------------------------------------------------------------

void TDrawGrid::ClampPosition()
{
    const int lastCol = ColCount() - 1;
    const int lastRow = RowCount() - 1;
    // Clamping is done against the current ClientRect, which uses the bar flags from the last
    // UpdateScrollBars. Callers run UpdateScrollBars afterwards, and it clamps topRow_ and
    // leftCol_ again against the new room.
    col_ = ClampInt(col_, std::min(fixedCols_, lastCol), lastCol);
    row_ = ClampInt(row_, std::min(fixedRows_, lastRow), lastRow);
    // The selection may still include fixed cells, so it is clamped to the whole grid, not to the
    // scrollable part.
    auto clampRect = [&](TGridRect& r) {
        r.Left = ClampInt(r.Left, 0, lastCol);
        r.Right = ClampInt(r.Right, 0, lastCol);
        r.Top = ClampInt(r.Top, 0, lastRow);
        r.Bottom = ClampInt(r.Bottom, 0, lastRow);
    };
    clampRect(selection_);
    // The upper bound is raised to at least the lower one, so the clamp range can never be
    // inverted.
    topRow_ = ClampInt(topRow_, std::min(fixedRows_, lastRow), std::max(MaxTopRow(), std::min(fixedRows_, lastRow)));
    leftCol_ = ClampInt(leftCol_, std::min(fixedCols_, lastCol), std::max(MaxLeftCol(), std::min(fixedCols_, lastCol)));
}

bool TDrawGrid::FocusCell(int col, int row)
{
    // Fixed and out-of-range cells cannot take focus.
    if (col < fixedCols_ || col >= ColCount() || row < fixedRows_ || row >= RowCount())
        return false;
    bool canSelect = true;
    // OnSelectCell can veto the move by clearing canSelect. It is asked even when the cell is
    // already the current one.
    if (OnSelectCell)
        OnSelectCell(this, col, row, canSelect);
    // If the grid is being destroyed once the handler returns, no more state is touched.
    if (!canSelect || Destroying())
        return false;
    col_ = col;
    row_ = row;
    selection_ = (options_ & goRowSelect) ? TGridRect{fixedCols_, row, ColCount() - 1, row}
                                          : TGridRect{col, row, col, row};
    ScrollInView(col, row);
    Invalidate();
    return true;
}

void TDrawGrid::SetSelection(const TGridRect& selection)
{
    selection_ = selection;
    // The current cell follows the selection's top-left, clamped to the whole grid, fixed cells
    // included. The selection is stored unclamped.
    col_ = ClampInt(selection.Left, 0, ColCount() - 1);
    row_ = ClampInt(selection.Top, 0, RowCount() - 1);
    Invalidate();
}

void TDrawGrid::SetTopLeft(int col, int row)
{
    // The lower bound is the first scrollable item and the upper bound is the largest first item
    // that still fills the room. MaxFirst never returns less than the fixed count, so the range is
    // valid.
    col = ClampInt(col, std::min(fixedCols_, ColCount() - 1), MaxLeftCol());
    row = ClampInt(row, std::min(fixedRows_, RowCount() - 1), MaxTopRow());
    // When nothing changes, nothing is repainted and OnTopLeftChanged does not fire.
    if (col == leftCol_ && row == topRow_)
        return;
    leftCol_ = col;
    topRow_ = row;
    UpdateScrollBars();
    Invalidate();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TDrawGrid::SetTopRow(int row) { SetTopLeft(leftCol_, row); }

void TDrawGrid::SetLeftCol(int col) { SetTopLeft(col, topRow_); }

void TDrawGrid::ScrollInView(int col, int row)
{
    const TRect client = ClientRect();
    int top = topRow_;
    if (row >= fixedRows_ && row < RowCount()) {
        if (row < top)
            top = row;
        // The row's bottom edge with `t` as the first scrolled row.
        auto bottomOf = [&](int t) {
            return FixedHeight() + Span(rowHeights_, t, row, gridLineWidth_) + RowHeights(row);
        };
        while (top < row && bottomOf(top) > client.Height())
            ++top;
    }
    int left = leftCol_;
    // The same method applied to columns, using the client width.
    if (col >= fixedCols_ && col < ColCount()) {
        if (col < left)
            left = col;
        auto rightOf = [&](int l) {
            return FixedWidth() + Span(colWidths_, l, col, gridLineWidth_) + ColWidths(col);
        };
        while (left < col && rightOf(left) > client.Width())
            ++left;
    }
    SetTopLeft(left, top);
}

void TDrawGrid::InvalidateCell(int col, int row)
{
    // The repainted area is widened by the line width, so the cell's right and bottom grid lines
    // are redrawn too.
    const TRect r = CellRect(col, row);
    if (!r.IsEmpty())
        parts_->viewport->update(detail::QRectOf(Rect(r.Left, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_)));
}

void TDrawGrid::InvalidateRow(int row)
{
    // The row's top and height come from its cell in column min(fixedCols_, ColCount()-1). The
    // band spans the full client width, line included.
    const TRect r = CellRect(std::min(fixedCols_, ColCount() - 1), row);
    if (!r.IsEmpty())
        parts_->viewport->update(QRect(0, r.Top, ClientRect().Width(), r.Height() + gridLineWidth_));
}

// ---- scroll bars -------------------------------------------------------------------------

void TDrawGrid::UpdateScrollBars()
{
    // Returns early when parts_ is null.
    if (!parts_)
        return;
    const bool vAllowed = scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
    const bool hAllowed = scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
    const bool wasV = vBarShown_, wasH = hBarShown_;
    // A bar takes room from the other direction: settle in two passes.
    vBarShown_ = hBarShown_ = false;
    for (int pass = 0; pass < 2; ++pass) {
        vBarShown_ = vAllowed && MaxTopRow() > fixedRows_;
        hBarShown_ = hAllowed && MaxLeftCol() > fixedCols_;
    }
    // Showing a bar shrinks the room, so the scroll position is clamped again against the new
    // maxima.
    topRow_ = ClampInt(topRow_, std::min(fixedRows_, RowCount() - 1), MaxTopRow());
    leftCol_ = ClampInt(leftCol_, std::min(fixedCols_, ColCount() - 1), MaxLeftCol());

    const int extent = detail::ScrollBarExtent();
    const TRect client = ClientRect();
    // The viewport fills the client rectangle. The bars go in the strips to its right and below
    // it, and raise keeps them above the viewport.
    parts_->viewport->setGeometry(0, 0, client.Width(), client.Height());
    // While this flag is set, the valueChanged signals caused by setRange and setValue are ignored
    // by ScrollBarMoved.
    syncingBars_ = true;
    QScrollBar* v = parts_->vbar;
    v->setVisible(vBarShown_);
    if (vBarShown_) {
        v->setGeometry(client.Right, 0, extent, client.Height());
        // The bar's value is the first scrolled row. One page is the number of whole visible rows,
        // at least 1.
        v->setRange(fixedRows_, MaxTopRow());
        v->setPageStep(std::max(1, VisibleRowCount()));
        v->setValue(topRow_);
        v->raise();
    }
    QScrollBar* h = parts_->hbar;
    h->setVisible(hBarShown_);
    if (hBarShown_) {
        h->setGeometry(0, client.Bottom, client.Width(), extent);
        h->setRange(fixedCols_, MaxLeftCol());
        h->setPageStep(std::max(1, VisibleColCount()));
        h->setValue(leftCol_);
        h->raise();
    }
    syncingBars_ = false;
    // Realign is called only when a bar appeared or disappeared.
    if (wasV != vBarShown_ || wasH != hBarShown_)
        Realign();
}

void TDrawGrid::ScrollBarMoved(bool vertical, int value)
{
    if (syncingBars_)
        return;
    if (vertical)
        SetTopRow(value);
    else
        SetLeftCol(value);
}

void TDrawGrid::Resize()
{
    // The bars and the client rectangle are recomputed before TWinControl::Resize runs.
    UpdateScrollBars();
    TWinControl::Resize();
}

// ---- painting ----------------------------------------------------------------------------

void TDrawGrid::DrawLines(TCanvas& canvas, int col, int row, const TRect& r)
{
    // Lines lie to the right of and below each cell. The horizontal strip reaches r.Right + line,
    // so the crossing point is filled. Fixed cells use the goFixed… options and a darker grey.
    // Other cells use goVertLine and goHorzLine.
    if (gridLineWidth_ <= 0)
        return;
    const bool fixed = col < fixedCols_ || row < fixedRows_;
    const bool vert = fixed ? (options_ & goFixedVertLine) != 0 : (options_ & goVertLine) != 0;
    const bool horz = fixed ? (options_ & goFixedHorzLine) != 0 : (options_ & goHorzLine) != 0;
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(fixed ? RGB(200, 200, 200) : RGB(224, 224, 224));
    if (vert)
        canvas.FillRect(Rect(r.Right, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_));
    if (horz)
        canvas.FillRect(Rect(r.Left, r.Bottom, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_));
}

void TDrawGrid::PaintGrid(TCanvas& canvas, const TRect& area)
{
    const TRect client = ClientRect();
    // The dirty area is filled first because the viewport is opaque and is not erased. Cells and
    // lines are then drawn over this fill.
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(Color() == clDefault ? clWindow : Color());
    canvas.FillRect(area);
    // The test counts the trailing line as part of the cell, so a dirty region that touches only a
    // grid line still redraws that cell and its lines.
    auto meets = [&area](const TRect& r, int line) {
        return r.Left < area.Right && r.Right + line > area.Left && r.Top < area.Bottom && r.Bottom + line > area.Top;
    };
    // Rows and columns are visited in order of position, skipping scrolled-off items. Each loop
    // stops at the first item that starts past the client edge, since all later ones start further
    // out.
    auto visit = [&](auto cell) {
        for (int row = 0; row < RowCount(); ++row) {
            if (row >= fixedRows_ && row < topRow_)
                continue;
            if (RowTop(row) >= client.Bottom)
                break;
            for (int col = 0; col < ColCount(); ++col) {
                if (col >= fixedCols_ && col < leftCol_)
                    continue;
                if (ColLeft(col) >= client.Right)
                    break;
                cell(col, row);
            }
        }
    };
    visit([&](int col, int row) {
        const TRect r = CellRect(col, row);
        if (r.IsEmpty() || !meets(r, gridLineWidth_))
            return;
        const bool fixed = col < fixedCols_ || row < fixedRows_;
        // Fixed cells are never marked selected. The focus state needs the current cell and the
        // grid to have focus.
        TGridDrawState state = fixed ? TGridDrawState{gdFixed} : TGridDrawState{0};
        if (!fixed && col >= selection_.Left && col <= selection_.Right && row >= selection_.Top &&
            row <= selection_.Bottom)
            state |= gdSelected;
        if (col == col_ && row == row_ && Focused())
            state |= gdFocused;
        // The cell is clipped to its rectangle while it is drawn. The font is reset for each cell,
        // so a change made by OnDrawCell does not reach the next cell.
        canvas.SetClipRect(r);
        canvas.Font().Assign(Font());
        canvas.Pen().SetColor(clBlack);
        canvas.Pen().SetWidth(1);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        if (defaultDrawing_) {
            // A selected cell is highlighted unless it is the focused cell and goDrawFocusSelected
            // is off. In that case it keeps the normal colour.
            const bool highlight = (state & gdSelected) && (!(state & gdFocused) || (options_ & goDrawFocusSelected));
            canvas.Brush().SetColor(fixed ? fixedColor_ : highlight ? clHighlight : Color());
            canvas.FillRect(r);
            if (highlight)
                canvas.Font().SetColor(clHighlightText);
        }
        if (OnDrawCell)
            OnDrawCell(this, col, row, r, state);
        // The clip is reset before the lines are drawn, because they lie outside the cell's
        // rectangle.
        canvas.ResetClipRect();
        DrawLines(canvas, col, row, r);
    });
}

// ---- keyboard and mouse --------------------------------------------------------------------

bool TDrawGrid::WantsKey(WORD key, TShiftState) const
{
    // Only arrow, page, Home and End keys are claimed by the grid.
    switch (key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        return true;
    default:
        return false;
    }
}

void TDrawGrid::KeyDown(WORD& key, TShiftState shift)
{
    // The base handler runs first and can consume the key by setting it to 0.
    TWinControl::KeyDown(key, shift);
    if (key == 0 || Destroying())
        return;
    const int firstRow = fixedRows_, lastRow = RowCount() - 1;
    const int firstCol = fixedCols_, lastCol = ColCount() - 1;
    const bool rowSelect = (options_ & goRowSelect) != 0;
    int col = col_, row = row_;
    switch (key) {
    case VK_UP: row = std::max(firstRow, row - 1); break;
    case VK_DOWN: row = std::min(lastRow, row + 1); break;
    case VK_LEFT:
        // With row select, Left and Right scroll the columns instead of moving the current cell.
        if (rowSelect) {
            SetLeftCol(leftCol_ - 1);
            key = 0;
            return;
        }
        col = std::max(firstCol, col - 1);
        break;
    case VK_RIGHT:
        if (rowSelect) {
            SetLeftCol(leftCol_ + 1);
            key = 0;
            return;
        }
        col = std::min(lastCol, col + 1);
        break;
    // Page Up and Page Down move by the number of whole visible rows, at least 1.
    case VK_PRIOR: row = std::max(firstRow, row - std::max(1, VisibleRowCount())); break;
    case VK_NEXT: row = std::min(lastRow, row + std::max(1, VisibleRowCount())); break;
    case VK_HOME:
        // With Ctrl, Home and End jump to the first or last scrollable row. Without it they jump
        // to the first or last scrollable column.
        if (shift & ssCtrl)
            row = firstRow;
        else
            col = firstCol;
        break;
    case VK_END:
        if (shift & ssCtrl)
            row = lastRow;
        else
            col = lastCol;
        break;
    default: return;
    }
    // The key is consumed even when the cell does not move. FocusCell runs only when the position
    // changed.
    key = 0;
    if (col != col_ || row != row_)
        FocusCell(col, row);
}

int TDrawGrid::SizingColumnAt(int x, int y) const
{
    // Columns can be resized only from the fixed-row band, so a grid with no fixed rows never
    // offers resizing.
    if (!(options_ & goColSizing) || y < 0 || y >= FixedHeight())
        return -1;
    // Only visible scrollable columns can be resized. Each handle is centred on the grid line.
    // Example: r.Right of 100 and a line of 1 give edge 100, so x from 97 to 103 counts. The scan
    // stops at the first column whose rectangle is empty.
    for (int col = std::max(fixedCols_, leftCol_); col < ColCount(); ++col) {
        const TRect r = CellRect(col, 0);
        if (r.IsEmpty())
            break;
        const int edge = r.Right + gridLineWidth_ / 2;
        if (x >= edge - kSizingZone && x <= edge + kSizingZone)
            return col;
    }
    return -1;
}

void TDrawGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft && CanFocus() && !Focused())
        SetFocus();
    // The remembered fixed cell is cleared on every press. A left press either starts resizing or,
    // on a fixed cell, is remembered for MouseUp. On a scrollable cell it moves the focus there.
    pressedFixed_ = TGridCoord{-1, -1};
    if (button == TMouseButton::mbLeft) {
        const int sizing = SizingColumnAt(x, y);
        if (sizing >= 0) {
            sizingCol_ = sizing;
            sizingStartX_ = x;
            sizingStartWidth_ = ColWidths(sizing);
        } else {
            int col = -1, row = -1;
            MouseToCell(x, y, col, row);
            if (col >= 0 && (col < fixedCols_ || row < fixedRows_))
                pressedFixed_ = TGridCoord{col, row};
            else if (col >= 0)
                FocusCell(col, row);
        }
    }
    if (!Destroying())
        TWinControl::MouseDown(button, shift, x, y);
}

void TDrawGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // A resize ends with one OnColumnResized call. A fixed-cell click fires only if the release
    // lands on the pressed cell and the matching goFixed…Click option covers its column or row.
    if (button == TMouseButton::mbLeft && sizingCol_ >= 0) {
        const int col = sizingCol_;
        sizingCol_ = -1;
        if (OnColumnResized)
            OnColumnResized(this, col);
    } else if (button == TMouseButton::mbLeft && pressedFixed_.X >= 0) {
        const TGridCoord pressed = pressedFixed_;
        pressedFixed_ = TGridCoord{-1, -1};
        const TGridCoord at = MouseCoord(x, y);
        const bool inFixedCol = pressed.X < fixedCols_ && (options_ & goFixedColClick);
        const bool inFixedRow = pressed.Y < fixedRows_ && (options_ & goFixedRowClick);
        if (at == pressed && (inFixedCol || inFixedRow) && OnFixedCellClick)
            OnFixedCellClick(this, pressed.X, pressed.Y);
    }
    if (!Destroying())
        TWinControl::MouseUp(button, shift, x, y);
}

void TDrawGrid::MouseMove(TShiftState shift, int x, int y)
{
    if (sizingCol_ >= 0) {
        // The width is the start width plus the horizontal drag, at least 8 pixels. Example: a
        // start width of 64 pressed at x=200 gives 34 at x=170 and 8 at x=140.
        SetColWidths(sizingCol_, std::max(8, sizingStartWidth_ + x - sizingStartX_));
    } else {
        const TCursor wanted = SizingColumnAt(x, y) >= 0 ? crHSplit : crDefault;
        if (Cursor() != wanted) {
            SetCursor(wanted);
            // The pointer is over the viewport, so the frame's new cursor is copied onto it.
            parts_->viewport->setCursor(Impl().widget->cursor());
        }
        if (OnGetCellHint) {
            int col = -1, row = -1;
            MouseToCell(x, y, col, row);
            // Over no cell the hint is empty. SetHint runs only when the hint changes.
            std::u16string hint;
            if (col >= 0)
                OnGetCellHint(this, col, row, hint);
            if (hint != Hint())
                SetHint(hint);
        }
    }
    TWinControl::MouseMove(shift, x, y);
}

bool TDrawGrid::MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TWinControl::MouseWheel(shift, wheelDelta, mousePos))
        return true;
    // One notch is 120 units and scrolls 3 rows. A positive delta moves towards the top. Example:
    // a delta of 240 gives 2 notches and moves the top up 6 rows, and SetTopRow clamps the result.
    // A delta under 120 scrolls nothing but is still reported as handled.
    const int notches = wheelDelta / 120;
    if (notches != 0)
        SetTopRow(topRow_ - 3 * notches);
    return true;
}

} // namespace vcl
