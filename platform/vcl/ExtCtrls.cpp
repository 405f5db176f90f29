/*
 * Implements a set of container and utility controls on top of Qt widgets. These are panels that
 * paint a fill, frame, top edge and caption; flow and grid panels that position children in
 * AlignControls; collapsible category panels stacked in a scrollable group; a splitter that
 * resizes its neighbour; an image that scales a bitmap; a timer wrapping QTimer; a radio group
 * that keeps one button per item; and an edit with a label above it. Most setters store a value
 * and then call Invalidate to repaint or Realign to rerun AlignControls, so painting and layout
 * are recomputed from stored fields each time. Category panels read header height, gradient
 * colours, images and header font from their parent group through PanelGroup, and the group
 * repaints or rebounds its visible panels when those settings change. The group's scroll offset
 * lives in a child QScrollBar, which GroupScrollBar finds again on each use.
 */
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/detail/Bridge.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include <algorithm>

namespace vcl {

// ---- TPanel --------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    Impl().paints = true;
    Impl().clicksOnMouseUp = true;
    // Default size 185 x 41 until the owner sets bounds.
    PlaceBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut value)
{
    bevelOuter_ = value;
    Invalidate();
}

void TPanel::SetTopEdge(bool value)
{
    topEdge_ = value;
    Invalidate();
}

void TPanel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Invalidate();
}

// Draws in layers: optional background fill, frame, top edge line and caption, and only then the
// base class paint.
void TPanel::Paint()
{
    TCanvas* c = Canvas();
    // With clDefault the background is left unfilled, so whatever lies beneath shows through.
    if (Color() != clDefault) {
        c->Brush().SetColor(Color());
        c->FillRect(ClientRect());
    }
    // Every bevel value other than bvNone draws the same one-pixel frame in clBtnShadow, using the
    // brush colour that FrameRect draws with.
    if (bevelOuter_ != TBevelCut::bvNone) {
        c->Brush().SetColor(clBtnShadow);
        c->FrameRect(ClientRect());
    }
    if (topEdge_) {
        c->Pen().SetColor(clBtnShadow);
        c->MoveTo(0, 0);
        c->LineTo(Width(), 0);
    }
    if (!Caption().empty()) {
        TRect r = ClientRect();
        // A clear brush keeps DrawText from painting a box behind the caption; the style is set
        // back to solid afterwards so later fills still work.
        c->Brush().SetStyle(TBrushStyle::bsClear);
        // taLeftJustify and any other value fall through to DT_LEFT, and the text is always
        // centred vertically on one line.
        const uint32_t h = alignment_ == TAlignment::taCenter        ? DT_CENTER
                           : alignment_ == TAlignment::taRightJustify ? DT_RIGHT
                                                                      : DT_LEFT;
        c->DrawText(Caption(), r, h | DT_VCENTER | DT_SINGLELINE);
        c->Brush().SetStyle(TBrushStyle::bsSolid);
    }
    TWinControl::Paint();
}

// ---- TFlowPanel ----------------------------------------------------------------------

TFlowPanel::TFlowPanel(TComponent* owner) : TPanel(owner) {}

void TFlowPanel::SetFlowStyle(TFlowStyle style)
{
    flowStyle_ = style;
    Realign();
}

void TFlowPanel::SetAutoSize(bool value)
{
    autoSize_ = value;
    Realign();
}

// Places visible children in child order, wrapping into new rows (or columns in top-to-bottom
// mode). For example, with a 100-pixel-wide rect and three 40-pixel children without margins, the
// first two go at x 0 and 40; the third would end at 120, so it wraps to x 0 one row lower.
void TFlowPanel::AlignControls(TRect& rect)
{
    const bool down = flowStyle_ == TFlowStyle::fsTopBottomLeftRight;
    int x = rect.Left, y = rect.Top;
    int lineExtent = 0; // height of the current row, or width of the current column
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        // The margins count toward the space a control takes, but the control keeps its own width
        // and height.
        const TMargins m = c->AlignWithMargins() ? c->Margins() : TMargins{0, 0, 0, 0};
        const int w = c->Width() + m.Left + m.Right;
        const int h = c->Height() + m.Top + m.Bottom;
        if (down) {
            // The y > rect.Top test keeps at least one control in each column, so an oversized
            // control is never pushed into an empty column. With autoSize_ on, top-to-bottom flow
            // never wraps and forms a single growing column.
            if (!autoSize_ && y > rect.Top && y + h > rect.Bottom) {
                x += lineExtent;
                y = rect.Top;
                lineExtent = 0;
            }
            c->PlaceBounds(x + m.Left, y + m.Top, c->Width(), c->Height());
            y += h;
            lineExtent = std::max(lineExtent, w);
        } else {
            // Left-to-right flow wraps even with autoSize_, because only the height is adjusted
            // afterwards.
            if (x > rect.Left && x + w > rect.Right) {
                y += lineExtent;
                x = rect.Left;
                lineExtent = 0;
            }
            c->PlaceBounds(x + m.Left, y + m.Top, c->Width(), c->Height());
            x += w;
            lineExtent = std::max(lineExtent, h);
        }
    }
    if (autoSize_) {
        // In top-to-bottom mode y already lies below the last control; across rows the last row's
        // height must be added. Example: rect.Top 5 and rows of height 30 and 20 leave y at 35, so
        // used is 35 + 20 - 5 = 50.
        const int used = down ? y - rect.Top : y + lineExtent - rect.Top;
        const int wanted = used + Padding().Top + Padding().Bottom;
        // AutoSizeTo is called only when the height actually differs.
        if (wanted != Height())
            AutoSizeTo(Width(), wanted);
    }
}

// ---- TGridPanel ----------------------------------------------------------------------

TGridPanel::TGridPanel(TComponent* owner) : TPanel(owner)
{
    // A new grid is 2 x 2, each column and row taking half the space.
    columns_ = {{TSizeStyle::ssPercent, 50}, {TSizeStyle::ssPercent, 50}};
    rows_ = {{TSizeStyle::ssPercent, 50}, {TSizeStyle::ssPercent, 50}};
}

void TGridPanel::SetColumns(std::vector<TCellItem> columns)
{
    columns_ = std::move(columns);
    Realign();
}

void TGridPanel::SetRows(std::vector<TCellItem> rows)
{
    rows_ = std::move(rows);
    Realign();
}

// Ignored for controls that are not children of this panel. Any earlier cell of the same control
// is dropped, so a control occupies at most one cell. Spans below 1 become 1.
void TGridPanel::PlaceControl(TControl* control, int column, int row, int columnSpan, int rowSpan)
{
    if (!control || control->Parent() != this)
        return;
    cells_.erase(std::remove_if(cells_.begin(), cells_.end(), [&](const Cell& c) { return c.control == control; }),
                 cells_.end());
    cells_.push_back({control, column, row, std::max(columnSpan, 1), std::max(rowSpan, 1)});
    // Registers for removal notice so that Notification can drop the cell before the control goes
    // away.
    FreeNotification(control);
    Realign();
}

void TGridPanel::Notification(TComponent* component, TOperation operation)
{
    TPanel::Notification(component, operation);
    // Removing the cell here keeps AlignControls from touching a control that is being removed.
    if (operation == TOperation::opRemove)
        cells_.erase(std::remove_if(cells_.begin(), cells_.end(),
                                    [&](const Cell& c) { return c.control == component; }),
                     cells_.end());
}

// Returns items.size() + 1 boundary positions. Absolute items take their value in pixels; percent
// items share what is left in proportion to their value against the sum of all percent values, so
// they need not add up to 100. Negative values count as 0. Example: absolute 50 plus two
// percent-50 items over a length of 250 from 0 gives fixed 50, rest 200 and edges 0, 50, 150, 250.
std::vector<int> TGridPanel::Edges(const std::vector<TCellItem>& items, int start, int length)
{
    double fixed = 0, percent = 0;
    for (const TCellItem& item : items)
        (item.SizeStyle == TSizeStyle::ssAbsolute ? fixed : percent) += std::max(item.Value, 0.0);
    // When the absolute items exceed the length, percent items get zero width and the edges run
    // past the end.
    const double rest = std::max(0.0, length - fixed);
    std::vector<int> edges{start};
    double at = start;
    for (const TCellItem& item : items) {
        const double v = std::max(item.Value, 0.0);
        // The running double is rounded at each edge, rather than each width, so rounding errors
        // do not pile up across many cells.
        at += item.SizeStyle == TSizeStyle::ssAbsolute ? v : (percent > 0 ? rest * v / percent : 0);
        edges.push_back(static_cast<int>(std::lround(at)));
    }
    return edges;
}

// Measures cells inside the client area less padding, and returns an empty rect for a column or
// row outside the grid.
TRect TGridPanel::CellRect(int column, int row) const
{
    TRect r = ClientRect();
    r.Left += Padding().Left;
    r.Top += Padding().Top;
    r.Right -= Padding().Right;
    r.Bottom -= Padding().Bottom;
    const std::vector<int> xs = Edges(columns_, r.Left, r.Width());
    const std::vector<int> ys = Edges(rows_, r.Top, r.Height());
    // column + 1 >= xs.size() means the column index is not below the number of columns.
    if (column < 0 || row < 0 || column + 1 >= static_cast<int>(xs.size()) || row + 1 >= static_cast<int>(ys.size()))
        return {};
    return Rect(xs[static_cast<size_t>(column)], ys[static_cast<size_t>(row)], xs[static_cast<size_t>(column) + 1],
                ys[static_cast<size_t>(row) + 1]);
}

// Places each registered cell's control inside the area spanned by its cell. Controls that are
// being destroyed, no longer children, invisible, or start outside the grid are skipped.
void TGridPanel::AlignControls(TRect& rect)
{
    const std::vector<int> xs = Edges(columns_, rect.Left, rect.Width());
    const std::vector<int> ys = Edges(rows_, rect.Top, rect.Height());
    const int lastColumn = static_cast<int>(xs.size()) - 1;
    const int lastRow = static_cast<int>(ys.size()) - 1;
    for (const Cell& cell : cells_) {
        TControl* c = cell.control;
        // A child on its way out (it leaves the list of children first).
        bool child = false;
        for (int i = 0; i < ControlCount() && !child; ++i)
            child = Controls(i) == c;
        // Checking membership stops the loop from moving a control that has already left the
        // children while its cell is still listed.
        if (c->Destroying() || !child)
            continue;
        if (!c->Visible() || cell.column >= lastColumn || cell.row >= lastRow || cell.column < 0 || cell.row < 0)
            continue;
        // Spans are clipped at the last edge. Example: 2 columns give lastColumn 2, so a cell at
        // column 1 with span 3 stops at xs[2].
        const int right = std::min(cell.column + cell.columnSpan, lastColumn);
        const int bottom = std::min(cell.row + cell.rowSpan, lastRow);
        TRect area = Rect(xs[static_cast<size_t>(cell.column)], ys[static_cast<size_t>(cell.row)],
                          xs[static_cast<size_t>(right)], ys[static_cast<size_t>(bottom)]);
        if (c->AlignWithMargins()) {
            const TMargins& m = c->Margins();
            area.Left += m.Left;
            area.Top += m.Top;
            area.Right -= m.Right;
            area.Bottom -= m.Bottom;
        }
        // Margins wider than the cell would give a negative size, which is clamped to 0.
        const int aw = std::max(area.Width(), 0), ah = std::max(area.Height(), 0);
        const TAnchors a = c->Anchors();
        const bool fill = c->Align() == TAlign::alClient;
        // By default the control keeps its size, shrunk to the area if larger, and is centred.
        // Example: area 100 wide and control 40 wide gives x = area.Left + 30.
        int w = std::min(c->Width(), aw), h = std::min(c->Height(), ah);
        int x = area.Left + (aw - w) / 2, y = area.Top + (ah - h) / 2;
        // alClient or a pair of opposite anchors stretches the control to fill that axis; a single
        // anchor pins it to that side.
        if (fill || ((a & akLeft) && (a & akRight))) {
            x = area.Left;
            w = aw;
        } else if (a & akLeft) {
            x = area.Left;
        } else if (a & akRight) {
            x = area.Left + aw - w;
        }
        if (fill || ((a & akTop) && (a & akBottom))) {
            y = area.Top;
            h = ah;
        } else if (a & akTop) {
            y = area.Top;
        } else if (a & akBottom) {
            y = area.Top + ah - h;
        }
        c->PlaceBounds(x, y, w, h);
    }
}

// ---- TCategoryPanel, TCategoryPanelGroup ------------------------------------------------

namespace {

// Header height used while a category panel has no group parent.
constexpr int kDefaultHeaderHeight = 28;

// Tells the panel that the mouse left it (the hot header goes back to normal).
class LeaveWatcher : public QObject {
public:
    explicit LeaveWatcher(TCategoryPanel* panel) : panel_(panel) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Leave && detail::CanFire(panel_))
            panel_->MouseLeft();
        // Returning false lets the Leave event continue to the widget.
        return false;
    }

private:
    TCategoryPanel* panel_;
};

// Builds an outer widget with a child client widget that covers the area below the header. Mouse
// tracking delivers move events without a button held, which MouseMove needs to update the hot
// header.
detail::ControlImpl* MakeCategoryPanelImpl()
{
    auto* w = new QWidget;
    auto* client = new QWidget(w);
    w->setMouseTracking(true);
    auto* impl = new detail::ControlImpl(w);
    impl->client = client;
    impl->paints = true;
    return impl;
}

// Scrolls the group with the mouse wheel.
class WheelWatcher : public QObject {
public:
    explicit WheelWatcher(TCategoryPanelGroup* group) : group_(group) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // When there is nothing to scroll the wheel event passes on unhandled.
        if (e->type() != QEvent::Wheel || group_->ScrollRange() == 0)
            return false;
        // 120 angle units make one wheel notch, and each notch scrolls three header heights; wheel
        // up (positive delta) lowers the position. Integer division drops partial deltas below
        // 120.
        const int steps = static_cast<QWheelEvent*>(e)->angleDelta().y() / 120;
        group_->SetScrollPosition(group_->ScrollPosition() - steps * 3 * group_->HeaderHeight());
        return true;
    }

private:
    TCategoryPanelGroup* group_;
};

QScrollBar* GroupScrollBar(const TCategoryPanelGroup& group)
{
    // Finds the first scroll bar that is a direct child of the group's widget, which is the one
    // the group constructor creates.
    return group.Impl().widget->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

TCategoryPanel::TCategoryPanel(TComponent* owner) : TWinControl(owner, MakeCategoryPanelImpl())
{
    Impl().widget->installEventFilter(new LeaveWatcher(this));
    SetTabStop(false);
    // Starts 200 wide at the stored full height; Resize then places the client area under the
    // header.
    PlaceBounds(0, 0, 200, fullHeight_);
    Resize();
}

TCategoryPanelGroup* TCategoryPanel::PanelGroup() const { return dynamic_cast<TCategoryPanelGroup*>(Parent()); }

int TCategoryPanel::HeaderHeight() const
{
    const TCategoryPanelGroup* g = PanelGroup();
    return g ? g->HeaderHeight() : kDefaultHeaderHeight;
}

TRect TCategoryPanel::ClientRect() const
{
    // Children keep the layout of the expanded panel while it is collapsed.
    return Rect(0, 0, Width(), std::max(0, fullHeight_ - HeaderHeight()));
}

// The requested height is kept as fullHeight_, never less than the header, while the real height
// is only the header when collapsed. Example: collapsed with header 28, SetBounds(..., 150) stores
// 150 but sets 28; expanding later restores 150.
void TCategoryPanel::SetBounds(int left, int top, int width, int height)
{
    fullHeight_ = std::max(height, HeaderHeight());
    TWinControl::SetBounds(left, top, width, collapsed_ ? HeaderHeight() : fullHeight_);
    Resize();
}

void TCategoryPanel::SetParent(TWinControl* parent)
{
    // A new parent can change the header height, so the client area is placed again.
    TWinControl::SetParent(parent);
    Resize();
}

void TCategoryPanel::SetCollapsed(bool value)
{
    // Returns early when unchanged, so OnCollapse and OnExpand fire only on a real change.
    if (collapsed_ == value)
        return;
    collapsed_ = value;
    // The area below the header only lies out of sight: hidden, so that Tab and Shift+Tab
    // pass its controls by and nothing typed reaches a field the user cannot see.
    Impl().client->setVisible(!collapsed_);
    PlaceBounds(Left(), Top(), Width(), collapsed_ ? HeaderHeight() : fullHeight_);
    // The parent has to relayout because this panel's height changed and the panels below it must
    // move.
    RequestParentAlign();
    Invalidate();
    const TNotifyEvent& event = collapsed_ ? OnCollapse : OnExpand;
    if (event)
        detail::Fire(this, [&] { event(this); });
}

void TCategoryPanel::SetImageIndex(int index)
{
    imageIndex_ = index;
    Invalidate();
}

void TCategoryPanel::SetHotImageIndex(int index)
{
    hotImageIndex_ = index;
    Invalidate();
}

// The client widget always spans the expanded height below the header, even while collapsed,
// matching ClientRect.
void TCategoryPanel::Resize()
{
    const int header = HeaderHeight();
    Impl().client->setGeometry(0, header, Width(), std::max(0, fullHeight_ - header));
    TWinControl::Resize();
}

void TCategoryPanel::SetHot(bool value)
{
    if (hot_ == value)
        return;
    hot_ = value;
    Invalidate();
}

void TCategoryPanel::MouseMove(TShiftState shift, int x, int y)
{
    // Hot only while the pointer is over the header strip, not over the client area.
    SetHot(y >= 0 && y < HeaderHeight() && x >= 0 && x < Width());
    TWinControl::MouseMove(shift, x, y);
}

void TCategoryPanel::MouseLeft() { SetHot(false); }

void TCategoryPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TWinControl::MouseUp(button, shift, x, y);
    // Toggles when the left button is released over the header; the base MouseUp runs first.
    if (button == TMouseButton::mbLeft && y >= 0 && y < HeaderHeight() && x >= 0 && x < Width())
        SetCollapsed(!collapsed_);
}

// Paints the header as a gradient with separator lines, an optional image, the expand arrow and
// the caption, then calls the base paint.
void TCategoryPanel::Paint()
{
    TCanvas* c = Canvas();
    const TCategoryPanelGroup* g = PanelGroup();
    const int header = HeaderHeight();
    const int w = Width();
    // A vertical gradient, one line per pixel row.
    const TColor top = g ? g->GradientBaseColor() : clWindow;
    const TColor bottom = g ? g->GradientColor() : RGB(0xEE, 0xF0, 0xF3);
    const auto channel = [](TColor col, int shift) { return static_cast<int>((ColorToRGB(col) >> shift) & 0xFF); };
    for (int y = 0; y < header; ++y) {
        // t runs from 0 on the first row to 1 on the last; for a header of 28 rows, row 27 gets
        // exactly the bottom colour. A header of one row avoids dividing by zero.
        const double t = header > 1 ? double(y) / (header - 1) : 0;
        auto mix = [&](int shift) {
            const int from = channel(top, shift);
            return static_cast<int>(std::lround(from + t * (channel(bottom, shift) - from)));
        };
        // The hot state brightens the colour by 6, 6 and 8 per channel, capped at 255.
        c->Pen().SetColor(hot_ ? RGB(std::min(255, mix(0) + 6), std::min(255, mix(8) + 6), std::min(255, mix(16) + 8))
                               : RGB(mix(0), mix(8), mix(16)));
        c->MoveTo(0, y);
        c->LineTo(w, y);
    }
    // Lines on the header's first and last rows separate it from neighbouring panels.
    c->Pen().SetColor(RGB(0xD5, 0xD9, 0xDE));
    c->MoveTo(0, header - 1);
    c->LineTo(w, header - 1);
    c->MoveTo(0, 0);
    c->LineTo(w, 0);

    int x = 8;
    if (g && g->Images()) {
        // The hot image is used only while hot and when set; a negative index draws nothing and
        // reserves no space.
        const int index = hot_ && hotImageIndex_ >= 0 ? hotImageIndex_ : imageIndex_;
        TImageList* images = g->Images();
        if (index >= 0) {
            images->Draw(*c, x, (header - images->Height()) / 2, index, Enabled());
            x += images->Width() + 6;
        }
    }
    // The arrow: down to expand, up to collapse.
    const int ax = w - 18, ay = header / 2;
    c->Pen().SetColor(RGB(0x60, 0x66, 0x70));
    c->Brush().SetColor(RGB(0x60, 0x66, 0x70));
    // Collapsed draws a downward triangle (tip at ay + 3), expanded an upward one.
    if (collapsed_)
        c->Polygon({TPoint{ax - 4, ay - 2}, TPoint{ax + 4, ay - 2}, TPoint{ax, ay + 3}});
    else
        c->Polygon({TPoint{ax - 4, ay + 2}, TPoint{ax + 4, ay + 2}, TPoint{ax, ay - 3}});

    if (g)
        c->Font().Assign(const_cast<TCategoryPanelGroup*>(g)->HeaderFont());
    c->Font().SetColor(Enabled() ? RGB(0x23, 0x26, 0x2B) : clGrayText);
    c->Brush().SetStyle(TBrushStyle::bsClear);
    // The text runs from after the image to 10 pixels before the arrow; std::max keeps the rect
    // from inverting on narrow panels, and a long caption ends in an ellipsis.
    TRect text = Rect(x, 0, std::max(x, ax - 10), header);
    c->DrawText(Caption(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    c->Brush().SetStyle(TBrushStyle::bsSolid);
    TWinControl::Paint();
}

TCategoryPanelGroup::TCategoryPanelGroup(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    // The bar is hidden until AlignControls finds more content than fits.
    auto* bar = new QScrollBar(Qt::Vertical, Impl().widget);
    bar->hide();
    // Moving the bar relays out the panels at the new offset; CanFire skips this when the group
    // cannot take events.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this] {
        if (detail::CanFire(this))
            Realign();
    });
    Impl().widget->installEventFilter(new WheelWatcher(this));
    // The header font starts as a bold copy of the group font, and any later change repaints every
    // visible panel.
    headerFont_.Assign(Font());
    headerFont_.SetStyle(fsBold);
    headerFont_.OnChange = [this] {
        for (TCategoryPanel* p : Panels())
            p->Invalidate();
    };
    SetTabStop(false);
    PlaceBounds(0, 0, 250, 300);
}

void TCategoryPanelGroup::SetImages(TImageList* images)
{
    // Notification clears images_ when that image list is removed.
    SetLink(images_, images);
    for (TCategoryPanel* p : Panels())
        p->Invalidate();
}

void TCategoryPanelGroup::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_)
        images_ = nullptr;
}

void TCategoryPanelGroup::SetHeaderHeight(int value)
{
    // Header height is at least 8. Each panel's SetBounds is rerun with its full height so the
    // collapsed height and client area follow the new header.
    headerHeight_ = std::max(value, 8);
    for (TCategoryPanel* p : Panels())
        p->SetBounds(p->Left(), p->Top(), p->Width(), p->FullHeight());
    Realign();
}

void TCategoryPanelGroup::SetGradient(TColor base, TColor color)
{
    gradientBase_ = base;
    gradient_ = color;
    for (TCategoryPanel* p : Panels())
        p->Invalidate();
}

// Only visible category panels, in child order; other children take no part in stacking, scrolling
// or repaint broadcasts.
std::vector<TCategoryPanel*> TCategoryPanelGroup::Panels() const
{
    std::vector<TCategoryPanel*> out;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TCategoryPanel*>(Controls(i)); p && p->Visible())
            out.push_back(p);
    return out;
}

TRect TCategoryPanelGroup::ClientRect() const
{
    const QScrollBar* bar = GroupScrollBar(*this);
    // While the bar is shown its width is taken off the client area.
    const int barWidth = bar && !bar->isHidden() ? bar->width() : 0;
    return Rect(0, 0, std::max(0, Width() - barWidth), Height());
}

int TCategoryPanelGroup::ScrollPosition() const { return GroupScrollBar(*this)->value(); }

// contentHeight_ is set by AlignControls; the range is 0 whenever everything fits.
int TCategoryPanelGroup::ScrollRange() const { return std::max(0, contentHeight_ - Height()); }

void TCategoryPanelGroup::SetScrollPosition(int value)
{
    QScrollBar* bar = GroupScrollBar(*this);
    bar->setValue(std::clamp(value, 0, ScrollRange()));
    Realign();
}

// Positive dy moves the content down, which means a smaller scroll position.
void TCategoryPanelGroup::ScrollBy(int, int dy) { SetScrollPosition(ScrollPosition() - dy); }

void TCategoryPanelGroup::ScrollInView(TCategoryPanel* panel)
{
    if (!panel || panel->Parent() != this || !panel->Visible())
        return;
    // Panel Top is relative to the scrolled origin, so the position is added to get content
    // coordinates. Example: position 100, Top 250, height 60 and group height 200 give top 350 and
    // bottom 410 > 300, so pos becomes 210.
    const int top = panel->Top() + ScrollPosition();
    const int bottom = top + panel->Height();
    int pos = ScrollPosition();
    if (bottom > pos + Height())
        pos = bottom - Height();
    // Checked after the bottom case so that a panel taller than the view shows its top.
    if (top < pos)
        pos = top;
    SetScrollPosition(pos);
}

// Ignores the rect passed in. It stacks panels from -scroll position downwards, each at its
// collapsed or full height, across the width left after the bar.
void TCategoryPanelGroup::AlignControls(TRect&)
{
    QScrollBar* bar = GroupScrollBar(*this);
    const std::vector<TCategoryPanel*> panels = Panels();
    int total = 0;
    for (TCategoryPanel* p : panels)
        total += p->Collapsed() ? p->HeaderHeight() : p->FullHeight();
    contentHeight_ = total;
    const int range = ScrollRange();
    const bool needBar = range > 0;
    const int barWidth = needBar ? bar->sizeHint().width() : 0;
    {
        // Changing the range can move the value and emit valueChanged, whose handler calls
        // Realign; blocking signals prevents re-entering this method.
        const QSignalBlocker block(bar);
        bar->setRange(0, range);
        // A page is one visible height and a line step is one header height.
        bar->setPageStep(std::max(1, Height()));
        bar->setSingleStep(headerHeight_);
        bar->setGeometry(Width() - barWidth, 0, barWidth, Height());
        bar->setVisible(needBar);
    }
    const int width = std::max(0, Width() - barWidth);
    int y = -bar->value();
    for (TCategoryPanel* p : panels) {
        const int h = p->Collapsed() ? p->HeaderHeight() : p->FullHeight();
        p->PlaceBounds(0, y, width, h);
        y += h;
    }
    // Raising keeps the bar above the panels placed under it.
    bar->raise();
}

// ---- TSplitter -----------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TControl(owner, new detail::ControlImpl(new QWidget))
{
    SetAlign(TAlign::alLeft);
    PlaceBounds(0, 0, 4, 100);
    // Default is a left-aligned strip 4 wide with the horizontal split cursor.
    SetCursor(crHSplit);
}

TControl* TSplitter::FindNeighbour() const
{
    // The control aligned on the same side that ends where the splitter begins.
    TWinControl* p = Parent();
    if (!p)
        return nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        // Up to 12 pixels of gap still count as touching. Example: an alLeft splitter at Left 200
        // matches a control at Left 0 with width 195, since |195 - 200| = 5. The first match in
        // child order wins.
        const int tolerance = 12;
        switch (Align()) {
        case TAlign::alLeft:
            if (std::abs(c->Left() + c->Width() - Left()) <= tolerance)
                return c;
            break;
        case TAlign::alRight:
            if (std::abs(c->Left() - (Left() + Width())) <= tolerance)
                return c;
            break;
        case TAlign::alTop:
            if (std::abs(c->Top() + c->Height() - Top()) <= tolerance)
                return c;
            break;
        case TAlign::alBottom:
            if (std::abs(c->Top() - (Top() + Height())) <= tolerance)
                return c;
            break;
        default: break;
        }
    }
    return nullptr;
}

// Positive delta grows a left or top neighbour and shrinks a right or bottom one. The new size is
// floored at minSize_ before OnCanResize may veto it through accept; OnMoved fires only after the
// size has been applied.
void TSplitter::DragBy(int delta)
{
    TControl* n = FindNeighbour();
    if (!n || delta == 0)
        return;
    int size = 0;
    switch (Align()) {
    case TAlign::alLeft: size = n->Width() + delta; break;
    case TAlign::alRight: size = n->Width() - delta; break;
    case TAlign::alTop: size = n->Height() + delta; break;
    case TAlign::alBottom: size = n->Height() - delta; break;
    default: return;
    }
    size = std::max(minSize_, size);
    bool accept = true;
    if (OnCanResize)
        OnCanResize(this, size, accept);
    if (!accept)
        return;
    if (Align() == TAlign::alLeft || Align() == TAlign::alRight)
        n->SetWidth(size);
    else
        n->SetHeight(size);
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        dragging_ = true;
        // dragStart_ stays at the press point in the splitter's own coordinates, and each move
        // passes the pointer's offset from it.
        dragStart_ = TPoint{x, y};
    }
    TControl::MouseDown(button, shift, x, y);
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    if (dragging_) {
        const bool horizontal = Align() == TAlign::alLeft || Align() == TAlign::alRight;
        DragBy(horizontal ? x - dragStart_.X : y - dragStart_.Y);
    }
    TControl::MouseMove(shift, x, y);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Any button release ends the drag.
    dragging_ = false;
    TControl::MouseUp(button, shift, x, y);
}

// ---- TImage --------------------------------------------------------------------------

TImage::TImage(TComponent* owner)
    : TControl(owner, new detail::ControlImpl(new QWidget)), picture_(std::make_unique<TBitmap>())
{
    Impl().paints = true;
    // A painting-only control with a default size of 105 x 105; the picture is owned through
    // picture_.
    Impl().paintsOnly = true;
    Impl().clicksOnMouseUp = true;
    PlaceBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

TBitmap& TImage::Picture() { return *picture_; }

void TImage::SetStretch(bool value)
{
    stretch_ = value;
    Invalidate();
}

void TImage::SetCenter(bool value)
{
    center_ = value;
    Invalidate();
}

void TImage::SetProportional(bool value)
{
    proportional_ = value;
    Invalidate();
}

// Without stretch the picture keeps its size, and proportional only shrinks pictures larger than
// the control. With stretch it fills the control, or scales evenly when proportional. Example: a
// 200 x 100 picture in 100 x 100 with stretch and proportional scales by min(0.5, 1) to 100 x 50,
// centred at (0, 25). Sizes are truncated, and an empty picture gives an empty rect.
TRect TImage::DestRect() const
{
    int w = picture_->Width(), h = picture_->Height();
    if (w <= 0 || h <= 0)
        return {};
    if (stretch_) {
        if (!proportional_)
            return Rect(0, 0, Width(), Height());
        const double scale = std::min(double(Width()) / w, double(Height()) / h);
        w = static_cast<int>(w * scale);
        h = static_cast<int>(h * scale);
    } else if (proportional_ && (w > Width() || h > Height())) {
        const double scale = std::min(double(Width()) / w, double(Height()) / h);
        w = static_cast<int>(w * scale);
        h = static_cast<int>(h * scale);
    }
    if (center_)
        return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
    return Bounds(0, 0, w, h);
}

void TImage::Paint()
{
    const TRect r = DestRect();
    if (!r.IsEmpty()) {
        // Same size means a plain copy; any other size goes through StretchDraw.
        if (r.Width() == picture_->Width() && r.Height() == picture_->Height())
            Canvas()->Draw(r.Left, r.Top, *picture_);
        else
            Canvas()->StretchDraw(r, *picture_);
    }
    TControl::Paint();
}

// ---- TTimer --------------------------------------------------------------------------

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>())
{
    // The connection context is the timer itself, so the connection ends with impl_. Ticks
    // arriving during destruction are dropped, and each Tick runs inside detail::Guard.
    QObject::connect(&impl_->timer, &QTimer::timeout, &impl_->timer, [this] {
        if (!Destroying())
            detail::Guard([this] { Tick(); });
    });
    Apply();
}

TTimer::~TTimer()
{
    // Marks destroying before stopping, so any timeout still pending does not call Tick.
    SetDestroying();
    impl_->timer.stop();
}

void TTimer::SetInterval(unsigned ms)
{
    interval_ = ms;
    Apply();
}

void TTimer::SetEnabled(bool value)
{
    enabled_ = value;
    Apply();
}

void TTimer::Apply()
{
    // Each change restarts the countdown from a full interval. A disabled timer or an interval of
    // 0 stays stopped.
    impl_->timer.stop();
    // In test mode timers are fired by hand only.
    if (enabled_ && interval_ > 0 && !detail::InTestMode())
        impl_->timer.start(static_cast<int>(interval_));
}

void TTimer::Tick()
{
    // enabled_ is checked again so that a Tick fired by hand while disabled does nothing.
    if (enabled_ && OnTimer)
        OnTimer(this);
}

// ---- TRadioGroup ---------------------------------------------------------------------

class TRadioGroup::Items_ : public TStringList {
public:
    explicit Items_(TRadioGroup* group) : group_(group) {}
    // Each mutating override runs the base operation first and then ItemsChanged, so the buttons
    // mirror the items.
    void Put(int index, const std::u16string& text) override
    {
        TStringList::Put(index, text);
        group_->ItemsChanged();
    }
    void InsertObject(int index, const std::u16string& text, uint64_t value) override
    {
        TStringList::InsertObject(index, text, value);
        group_->ItemsChanged();
    }
    void Delete(int index) override
    {
        TStringList::Delete(index);
        group_->ItemsChanged();
    }
    void Clear() override
    {
        TStringList::Clear();
        group_->ItemsChanged();
    }

private:
    TRadioGroup* group_;
};

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner), items_(std::make_unique<Items_>(this)) {}

// ItemsChanged returns early once this is set, so changes to the items during teardown neither
// create nor free buttons.
TRadioGroup::~TRadioGroup() { SetDestroying(); }

TStrings& TRadioGroup::Items() { return *items_; }

TRadioButton* TRadioGroup::Buttons(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)] : nullptr;
}

// Frees surplus buttons from the end, adds new ones parented to the group, sets every caption by
// index, drops an item index that no longer exists and rearranges. Example: with 3 buttons, 2
// items and itemIndex_ 2, the last button is freed and the index becomes -1.
void TRadioGroup::ItemsChanged()
{
    if (Destroying())
        return;
    const int count = items_->Count();
    while (static_cast<int>(buttons_.size()) > count) {
        TRadioButton* b = buttons_.back();
        buttons_.pop_back();
        b->Free();
    }
    while (static_cast<int>(buttons_.size()) < count) {
        auto* b = new TRadioButton(this);
        b->SetParent(this);
        b->OnClick = [this, b](TObject*) { ButtonClicked(b); };
        buttons_.push_back(b);
    }
    for (int i = 0; i < count; ++i)
        buttons_[static_cast<size_t>(i)]->SetCaption(items_->Get(i));
    if (itemIndex_ >= count)
        itemIndex_ = -1;
    ArrangeButtons();
}

void TRadioGroup::ButtonClicked(TRadioButton* button)
{
    const auto found = std::find(buttons_.begin(), buttons_.end(), button);
    // Clicks from unknown or unchecked buttons and repeat clicks on the selected one are ignored,
    // so Click fires only when the selection changes.
    if (found == buttons_.end() || !button->Checked())
        return;
    const int index = static_cast<int>(found - buttons_.begin());
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    Click();
}

void TRadioGroup::SetItemIndex(int index)
{
    // Any out-of-range index is treated as -1, which unchecks the current button.
    if (index < -1 || index >= static_cast<int>(buttons_.size()))
        index = -1;
    if (index == itemIndex_)
        return;
    if (index < 0) {
        if (TRadioButton* b = Buttons(itemIndex_))
            b->SetChecked(false);
        itemIndex_ = -1;
        return;
    }
    buttons_[static_cast<size_t>(index)]->SetChecked(true); // its click sets itemIndex_
}

void TRadioGroup::SetColumns(int value)
{
    // Column count is kept between 1 and 16.
    columns_ = std::clamp(value, 1, 16);
    ArrangeButtons();
}

void TRadioGroup::Resize()
{
    TGroupBox::Resize();
    ArrangeButtons();
}

// Lays buttons out down each column before moving right. Example: 5 items in 2 columns give 3
// rows, so item 3 lands at column 1, row 0. Columns start 8 pixels in and leave a 4-pixel gap, and
// each button is at most 24 high, centred in its row.
void TRadioGroup::ArrangeButtons()
{
    const int count = static_cast<int>(buttons_.size());
    if (count == 0)
        return;
    const TRect client = ClientRect();
    const int rows = (count + columns_ - 1) / columns_;
    const int columnWidth = std::max(0, (client.Width() - 8) / columns_);
    const int rowHeight = std::max(1, client.Height() / rows);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows, row = i % rows;
        const int height = std::min(rowHeight, 24);
        buttons_[static_cast<size_t>(i)]->SetBounds(8 + column * columnWidth, row * rowHeight + (rowHeight - height) / 2,
                                                    std::max(0, columnWidth - 4), height);
    }
}

// ---- TLabeledEdit --------------------------------------------------------------------

TLabeledEdit::TLabeledEdit(TComponent* owner) : TEdit(owner)
{
    // The label belongs to the edit, keeps a fixed size and passes focus to the edit.
    label_ = new TLabel(this);
    label_->SetAutoSize(false);
    label_->SetFocusControl(this);
    PlaceLabel();
}

void TLabeledEdit::SetLabelSpacing(int value)
{
    labelSpacing_ = value;
    PlaceLabel();
}

void TLabeledEdit::SetParent(TWinControl* parent)
{
    TEdit::SetParent(parent);
    // The label must share the edit's parent to appear next to it.
    if (label_)
        label_->SetParent(parent);
    PlaceLabel();
}

void TLabeledEdit::SetBounds(int left, int top, int width, int height)
{
    TEdit::SetBounds(left, top, width, height);
    PlaceLabel();
}

void TLabeledEdit::SetVisible(bool visible)
{
    TEdit::SetVisible(visible);
    if (label_)
        label_->SetVisible(visible);
}

void TLabeledEdit::SetEnabled(bool enabled)
{
    TEdit::SetEnabled(enabled);
    if (label_)
        label_->SetEnabled(enabled);
}

void TLabeledEdit::PlaceLabel()
{
    if (!label_)
        return;
    constexpr int kLabelHeight = 17;
    // Example: an edit at top 50 with spacing 3 gets a 17-high label at top 30 with the same left
    // and width.
    label_->SetBounds(Left(), Top() - kLabelHeight - labelSpacing_, Width(), kLabelHeight);
}

} // namespace vcl
