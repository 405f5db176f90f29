// The tree-grid on screen: a scroll area whose viewport paints the rows in view and
// whose header paints the columns, both through the tree's TCanvas; the mouse, the
// keyboard, hints, the context menu and drag and drop are routed to the tree.
#include "platform/vt/VirtualTrees.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/detail/Bridge.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace vt {

using vcl::detail::Q;

namespace detail {

class TreeArea;

// The rows: paints through the tree, takes every mouse event (they reach the tree
// through the layer's event filter) so none travels on to the scroll area.
class TreeViewport : public QWidget {
public:
    // Mouse tracking lets moves without a pressed button reach the layer's filter, so hover and
    // hints follow the pointer. The opaque-paint attribute stops the toolkit from clearing the
    // background first; PaintRows fills the whole damaged area with the background colour itself.
    explicit TreeViewport(QWidget* parent) : QWidget(parent)
    {
        setMouseTracking(true);
        setAutoFillBackground(false);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // These four handlers accept every mouse event that reaches the widget itself, so a press,
    // release or move does not travel on to the scroll area or further up the parent chain.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

// The column strip above the rows. It is a child of the scroll area, and TreeArea::LayoutHeader
// places it over the viewport's top margin. The tree's constructor gives it the layer's event
// filter, so its mouse input reaches the tree's MouseDown family just as the rows' input does.
class TreeHeader : public QWidget {
public:
    // Mouse tracking lets MouseMove see plain hovering over the header, for hot-tracking and for
    // the split cursor at column edges.
    TreeHeader(QWidget* parent, TBaseVirtualTree* tree) : QWidget(parent), tree_(tree) { setMouseTracking(true); }

protected:
    // A fresh TCanvas is bound to this paint's painter only for the length of the call.
    // PaintHeader gets the damaged rectangle in header coordinates. An exception from it goes to
    // Guard rather than unwinding through the toolkit's paint.
    void paintEvent(QPaintEvent* e) override
    {
        QPainter painter(this);
        vcl::TCanvas canvas;
        vcl::detail::CanvasBinding bind(canvas, painter);
        vcl::detail::Guard([&] { tree_->PaintHeader(canvas, vcl::detail::RectOf(e->rect())); });
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }

private:
    // Not owned here.
    TBaseVirtualTree* tree_;
};

// The owner-drawn hint window of a node.
class HintWindow : public QWidget {
public:
    // A parentless tool-tip window, so the hint can reach past the tree's edges. Showing it
    // without activation keeps the keyboard focus on the form underneath.
    explicit HintWindow(TBaseVirtualTree* tree)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), tree_(tree)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Set by ViewportFilter before each show. When it is null, paintEvent draws only the empty
    // canvas.
    PVirtualNode node = nullptr;
    // The filter resets this to NoColumn before each show; it is passed on unchanged to
    // OnDrawHint.
    int column = NoColumn;

protected:
    // The canvas takes the tree's font before binding, so OnDrawHint starts from the tree's text
    // look. The rectangle it gets is the whole window in the window's own coordinates; its size
    // came from OnGetHintSize through HintAt. Nothing is drawn unless both a node and the handler
    // are present.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        vcl::TCanvas canvas;
        canvas.Font().Assign(tree_->Font());
        vcl::detail::CanvasBinding bind(canvas, painter);
        if (node && tree_->OnDrawHint)
            vcl::detail::Guard(
                [&] { tree_->OnDrawHint(tree_, &canvas, node, vcl::Rect(0, 0, width(), height()), column); });
    }

private:
    TBaseVirtualTree* tree_;
};

// The tree's main widget. The toolkit provides the scroll bars and the viewport, but the tree's
// offsetY_ and offsetX_ hold the real scroll position. SetOffsetY, SetOffsetX and
// UpdateScrollRange push that position into the bars, and scrollContentsBy pulls user scrolling
// back out of them.
class TreeArea : public QAbstractScrollArea {
public:
    // The area itself takes keyboard focus and the viewport never does, so focus and typed keys
    // land on one widget. No frame is drawn around the rows.
    TreeArea()
    {
        setViewport(new TreeViewport(this));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setFocusPolicy(Qt::NoFocus);
    }
    // Cleared by the tree's destructor, so paint, resize and scroll events that arrive later do
    // nothing, and TreeOfWidget finds no tree here.
    TBaseVirtualTree* tree = nullptr;
    // Created and assigned by the tree's constructor; LayoutHeader does nothing while it is null.
    TreeHeader* header = nullptr;
    // True while the tree itself sets a scroll bar's value. scrollContentsBy then returns at once,
    // so a value the tree has just written is not read back into its offsets.
    bool syncing = false;

    // The header's height becomes the viewport's top margin, so the viewport starts below the
    // header and row coordinates begin at zero there. For example, an EffectiveHeight of 24 gives
    // a 24-pixel margin and a header of the viewport's width by 24 pixels. A height of 0 hides the
    // header.
    void LayoutHeader()
    {
        if (!tree || !header)
            return;
        const int h = tree->Header().EffectiveHeight();
        setViewportMargins(0, h, 0, 0);
        header->setGeometry(0, 0, viewport()->width(), h);
        header->setVisible(h > 0);
    }

protected:
    // Viewport paint events of a scroll area arrive here. The rows are painted through the tree's
    // own canvas rather than a fresh one. Its font is reset to the tree's font on every paint,
    // because OnDrawNode handlers may have changed it.
    void paintEvent(QPaintEvent* e) override
    {
        if (!tree)
            return;
        QPainter painter(viewport());
        vcl::TCanvas* canvas = tree->Canvas();
        canvas->Font().Assign(tree->Font());
        vcl::detail::CanvasBinding bind(*canvas, painter);
        vcl::detail::Guard([&] { tree->PaintRows(*canvas, vcl::detail::RectOf(e->rect())); });
    }
    // Mouse events are accepted and reported as handled, so the base class does not pass them on
    // to the area's own mouse handlers. They have already reached the tree through the layer's
    // filter on the viewport.
    bool viewportEvent(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            e->accept();
            return true;
        case QEvent::Resize:
            // A scroll bar came or went: the auto-size column follows the new width.
            if (tree)
                vcl::detail::Guard([&] { tree->AdjustAutoSize(); });
            return QAbstractScrollArea::viewportEvent(e);
        default:
            return QAbstractScrollArea::viewportEvent(e);
        }
    }
    // Called when a scroll bar moves. The base version is not called, so the viewport's pixels are
    // not shifted; SetOffsetY and SetOffsetX store the new offsets and repaint from them. Both
    // bars are read even if only one moved; the setter for the unchanged one returns early.
    void scrollContentsBy(int, int) override
    {
        if (!tree || syncing)
            return;
        tree->SetOffsetY(verticalScrollBar()->value());
        tree->SetOffsetX(horizontalScrollBar()->value());
    }
    // Order matters here. The base class first lays out the viewport and scroll bars. The header
    // then takes the new viewport width. Finally HeaderChanged refits the auto-size column and the
    // scroll ranges to that width.
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        LayoutHeader();
        if (tree)
            vcl::detail::Guard([&] { tree->HeaderChanged(); });
    }
    // Ignored keys travel on to the parent widget, and the base class's arrow-key scrolling stays
    // unused. The tree handles keys in KeyDown and KeyPress instead.
    void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
    // Events on the area itself, outside the viewport and header, are accepted so they stop here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

// Takes the viewport's hint and context-menu events before the layer's filter does.
class ViewportFilter : public QObject {
public:
    explicit ViewportFilter(TBaseVirtualTree* tree) : tree_(tree) {}
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    TBaseVirtualTree* tree_;
};

// The tree's private widget parts. The filter is deleted, and the hint window released, by the
// tree's destructor. updatePending folds repeated Invalidate calls into one viewport update until
// PaintRows runs.
struct TreeImpl {
    TreeArea* area = nullptr;
    ViewportFilter* filter = nullptr;
    std::unique_ptr<HintWindow> hint;
    bool updatePending = false;
};

// Installed on the viewport after the layer's filter, so it runs first. It consumes tool-tip and
// context-menu events by returning true; every other event, Leave included, returns false and goes
// on to the layer's filter.
bool ViewportFilter::eventFilter(QObject* obj, QEvent* e)
{
    // While the tree or one of its parents is being destroyed, nothing is handled and every event
    // passes through.
    if (!vcl::detail::CanFire(tree_))
        return false;
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        vcl::detail::Guard([&] {
            TRect size;
            std::u16string text;
            const QPoint p = he->pos();
            TreeImpl& parts = tree_->TreeParts();
            // HintAt has three outcomes. False hides both the plain tool tip and the owner-drawn
            // window. True with text shows a plain tool tip. True with empty text means an
            // owner-drawn hint of the size HintAt returned.
            if (!tree_->HintAt(p.x(), p.y(), size, text)) {
                QToolTip::hideText();
                if (parts.hint)
                    parts.hint->hide();
                return;
            }
            if (!text.empty()) {
                QToolTip::showText(he->globalPos(), Q(text), static_cast<QWidget*>(obj));
                return;
            }
            // The hint window is made on first use and then kept for later hints.
            if (!parts.hint)
                parts.hint = std::make_unique<HintWindow>(tree_);
            // The position is in viewport coordinates, the same ones HintAt was given, so the node
            // found matches the one HintAt sized.
            parts.hint->node = tree_->GetNodeAt(p.x(), p.y());
            parts.hint->column = NoColumn;
            parts.hint->resize(size.Width(), size.Height());
            // The window opens 12 pixels right of and 16 pixels below the pointer, so it does not
            // sit under the cursor.
            parts.hint->move(he->globalPos() + QPoint(12, 16));
            parts.hint->show();
            // Forces a repaint, since the window may already be visible with a previous node's
            // drawing.
            parts.hint->update();
        });
        // The tool-tip event is consumed even when no hint was shown, so the toolkit shows none of
        // its own.
        return true;
    }
    if (e->type() == QEvent::ContextMenu) {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        // Mapping from the viewport to the area adds the header's height. ContextPopup receives
        // coordinates with the header on top and subtracts that height itself.
        const QPoint p = static_cast<QWidget*>(obj)->mapTo(tree_->TreeParts().area, ce->pos());
        vcl::detail::Guard([&] { tree_->ContextPopup(p.x(), p.y()); });
        return true;
    }
    // Leaving the rows hides the owner-drawn hint; the event still goes on.
    if (e->type() == QEvent::Leave) {
        if (tree_->TreeParts().hint)
            tree_->TreeParts().hint->hide();
    }
    return false;
}

namespace {
// Builds the widget before the tree exists, because TWinControl's constructor takes the
// ControlImpl. The tree's constructor later casts Impl().widget back to this TreeArea.
vcl::detail::ControlImpl* MakeTreeControl() { return new vcl::detail::ControlImpl(new TreeArea); }

// Walks from a widget up through its parents to the nearest TreeArea, so a point over the
// viewport, the header or a scroll bar finds its tree. It returns null when no tree is above the
// widget, or when that tree's destructor has already cleared the area's pointer.
TBaseVirtualTree* TreeOfWidget(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* area = dynamic_cast<TreeArea*>(w))
            return area->tree;
    return nullptr;
}
} // namespace

} // namespace detail

// ---- construction --------------------------------------------------------------------

TBaseVirtualTree::TBaseVirtualTree(vcl::TComponent* owner)
    : vcl::TWinControl(owner, detail::MakeTreeControl()), parts_(std::make_unique<detail::TreeImpl>()),
      header_(this)
{
    // The root is a hidden node of height 0 that counts itself in TotalCount. It starts expanded
    // and visible, so its TotalHeight grows with the visible rows below it, and ScrollIntoView and
    // UpdateScrollRange read the list's height from it.
    root_ = new TVirtualNode();
    root_->States = vsInitialized | vsExpanded | vsVisible | vsHasChildren | (1u << 30);
    root_->NodeHeight = 0;
    root_->TotalHeight = 0;
    root_->TotalCount = 1;

    // The static cast holds because MakeTreeControl gave this control a TreeArea as its widget.
    auto* area = static_cast<detail::TreeArea*>(Impl().widget);
    parts_->area = area;
    area->tree = this;
    area->header = new detail::TreeHeader(area, this);
    // Both the viewport and the header get the layer's event filter, so their mouse events reach
    // MouseDown and its siblings. Those handlers treat y below the header's height as rows, and
    // subtract that height themselves.
    vcl::detail::AttachExtra(this, area->viewport());
    vcl::detail::AttachExtra(this, area->header);
    parts_->filter = new detail::ViewportFilter(this);
    // Installed after the layer's filters, so the toolkit calls it before them on the viewport.
    // That is what lets it consume hint and context-menu events first.
    area->viewport()->installEventFilter(parts_->filter);
    header_.Font().SetName(u"Segoe UI");

    // The timer stays off until a drag hovers a collapsed node with children. Its interval follows
    // autoExpandDelay_, and SetAutoExpandDelay keeps the two in step.
    autoExpandTimer_ = new vcl::TTimer(this);
    autoExpandTimer_->SetEnabled(false);
    autoExpandTimer_->SetInterval(autoExpandDelay_);
    autoExpandTimer_->OnTimer = [this](vcl::TObject*) { AutoExpandTick(); };

    // A default background and a 200 by 100 size. LayoutHeader runs last so the header fits the
    // size just set.
    SetColor(vcl::clWindow);
    PlaceBounds(0, 0, 200, 100);
    area->LayoutHeader();
}

// SetDestroying comes first so CanFire turns false and events raised during teardown are dropped.
// The viewport filter is removed before it is deleted, and the area's tree pointer is cleared, so
// toolkit events that arrive later reach no tree.
TBaseVirtualTree::~TBaseVirtualTree()
{
    SetDestroying();
    if (parts_ && parts_->area) {
        parts_->area->viewport()->removeEventFilter(parts_->filter);
        parts_->area->tree = nullptr;
    }
    if (parts_) {
        delete parts_->filter;
        parts_->filter = nullptr;
        parts_->hint.reset();
        parts_->area = nullptr;
    }
    // Free the nodes (OnFreeNode still runs for each) while the tree is whole.
    DestroyNodes();
}

// ---- view state ----------------------------------------------------------------------

TColor TBaseVirtualTree::BackgroundColor() const
{
    // clDefault falls back to the window system colour. Every result goes through ColorToRGB, so
    // painting gets a plain 0x00BBGGRR value and never a system-colour index.
    const TColor c = vcl::TControl::Color();
    return c == vcl::clDefault ? vcl::ColorToRGB(vcl::clWindow) : vcl::ColorToRGB(c);
}

// PaintRows clears updatePending when it starts. Until then, further calls do nothing, because one
// whole-viewport update already covers them. Before the area exists, or after the destructor has
// cleared it, nothing happens.
void TBaseVirtualTree::Invalidate()
{
    if (!parts_ || !parts_->area)
        return;
    if (!parts_->updatePending) {
        parts_->updatePending = true;
        parts_->area->viewport()->update();
    }
}

// Repaints the whole viewport, not just the node's row. A null node does nothing.
void TBaseVirtualTree::InvalidateNode(PVirtualNode node)
{
    if (node)
        Invalidate();
}

// Inside an update block (updateCount_ above 0) only the dirty flag is set and no repaint is
// scheduled. Outside one, a repaint is scheduled as well. The next PaintRows or ScrollIntoView
// sees the flag and rebuilds the scroll range.
void TBaseVirtualTree::StructureChanged()
{
    if (updateCount_ > 0) {
        structureDirty_ = true;
        return;
    }
    structureDirty_ = true;
    Invalidate();
}

// Clears the dirty flag, then clamps both offsets into the new ranges and writes them to the bars
// with syncing set. Example: a TotalHeight of 1000 in a 300-pixel viewport gives maxY 700, so an
// offsetY_ of 900 left over from a taller list becomes 700. Without columns the horizontal range
// is 0.
void TBaseVirtualTree::UpdateScrollRange()
{
    structureDirty_ = false;
    if (!parts_ || !parts_->area)
        return;
    detail::TreeArea* area = parts_->area;
    const TRect client = ClientRect();
    const int64_t maxY = std::max<int64_t>(0, root_->TotalHeight - client.Height());
    const int totalWidth = header_.Columns().Count() > 0 ? header_.Columns().TotalWidth() : 0;
    const int maxX = std::max(0, totalWidth - client.Width());
    offsetY_ = std::clamp<int64_t>(offsetY_, 0, maxY);
    offsetX_ = std::clamp(offsetX_, 0, maxX);
    area->syncing = true;
    QScrollBar* v = area->verticalScrollBar();
    // The toolkit's bar holds an int while the list height is 64-bit, so the range is capped at
    // INT32_MAX.
    v->setRange(0, static_cast<int>(std::min<int64_t>(maxY, INT32_MAX)));
    v->setPageStep(std::max(client.Height(), 1));
    // An arrow click on the vertical bar scrolls one default row height; the horizontal bar steps
    // 16 pixels.
    v->setSingleStep(static_cast<int>(defaultNodeHeight_));
    v->setValue(static_cast<int>(offsetY_));
    QScrollBar* h = area->horizontalScrollBar();
    h->setRange(0, maxX);
    h->setPageStep(std::max(client.Width(), 1));
    h->setSingleStep(16);
    h->setValue(offsetX_);
    area->syncing = false;
    // A scroll bar that came or went changed the client width.
    if (header_.AutoSizeColumn() != NoColumn && header_.Columns().TotalWidth() != ClientRect().Width())
        AdjustAutoSize();
}

// The rows' area is the viewport's size, which leaves out the header margin and any scroll bars.
// Before the area exists, the control's own size stands in. Left and Top are always 0; the scroll
// position lives in the offsets, not in this rectangle.
TRect TBaseVirtualTree::ClientRect() const
{
    if (!parts_ || !parts_->area)
        return vcl::Rect(0, 0, Width(), Height());
    const QWidget* vp = parts_->area->viewport();
    return vcl::Rect(0, 0, vp->width(), vp->height());
}

// The offset is clamped to the range 0 to TotalHeight minus the viewport height. Example: a
// 500-pixel list in a 300-pixel view turns a request for 450 into 200. If the clamped value equals
// the current offset, the method returns before the hint hides or OnScroll fires.
void TBaseVirtualTree::SetOffsetY(int64_t offset)
{
    const int64_t maxY = std::max<int64_t>(0, root_->TotalHeight - ClientRect().Height());
    offset = std::clamp<int64_t>(offset, 0, maxY);
    if (offset == offsetY_)
        return;
    offsetY_ = offset;
    if (parts_ && parts_->area) {
        parts_->area->syncing = true;
        parts_->area->verticalScrollBar()->setValue(static_cast<int>(offset));
        parts_->area->syncing = false;
    }
    // The rows have moved under the hint, so it is hidden.
    if (parts_ && parts_->hint)
        parts_->hint->hide();
    Invalidate();
    if (OnScroll)
        OnScroll(this);
}

void TBaseVirtualTree::SetOffsetX(int offset)
{
    const int totalWidth = header_.Columns().TotalWidth();
    // The same clamp as SetOffsetY, against the total column width. Without columns the range is
    // 0, as long as TotalWidth is 0 then.
    offset = std::clamp(offset, 0, std::max(0, totalWidth - ClientRect().Width()));
    if (offset == offsetX_)
        return;
    offsetX_ = offset;
    if (parts_ && parts_->area) {
        parts_->area->syncing = true;
        parts_->area->horizontalScrollBar()->setValue(offset);
        parts_->area->syncing = false;
        // The header paints its columns shifted by offsetX_, so it must repaint on horizontal
        // scrolling but not on vertical.
        parts_->area->header->update();
    }
    Invalidate();
    if (OnScroll)
        OnScroll(this);
}

// Expands every collapsed ancestor first. If the structure is then marked dirty, the scroll range
// is refreshed so GetNodeTop and SetOffsetY's clamp see the new height. Without center, only the
// smallest move that brings the whole row into view is made. Example: a 300-pixel view at offset 0
// and a 20-pixel row at top 1000 give an offset of 1000 + 20 − 300 = 720. With center, the offset
// becomes 1000 − (300 − 20) / 2 = 860.
bool TBaseVirtualTree::ScrollIntoView(PVirtualNode node, bool center)
{
    if (!node || node == root_)
        return false;
    for (PVirtualNode p = node->Parent; p && p != root_; p = p->Parent)
        if (!(p->States & vsExpanded))
            SetExpanded(p, true);
    if (structureDirty_)
        UpdateScrollRange();
    const int64_t top = GetNodeTop(node);
    // A negative top means the node has no place in the list; nothing scrolls and false is
    // returned.
    if (top < 0)
        return false;
    const int height = ClientRect().Height();
    if (center)
        SetOffsetY(top - (height - static_cast<int64_t>(node->NodeHeight)) / 2);
    else if (top < offsetY_)
        SetOffsetY(top);
    else if (top + node->NodeHeight > offsetY_ + height)
        SetOffsetY(top + node->NodeHeight - height);
    return true;
}

// The auto-size column takes whatever width the viewport leaves after the other columns. Example:
// in a 500-pixel viewport, other columns totalling 250 give it 250. adjustingAutoSize_ stops
// re-entry if SetWidth leads back here. Nothing happens without an auto-size column or before the
// area exists.
void TBaseVirtualTree::AdjustAutoSize()
{
    const int index = header_.AutoSizeColumn();
    if (index == NoColumn || adjustingAutoSize_ || !parts_ || !parts_->area)
        return;
    TVirtualTreeColumn* c = header_.Columns().Items(index);
    const int others = header_.Columns().TotalWidth() - c->Width();
    adjustingAutoSize_ = true;
    c->SetWidth(ClientRect().Width() - others);
    adjustingAutoSize_ = false;
}

// The auto-size width is settled first. Then the header is laid out and repainted. The scroll
// range comes after both, because its horizontal part depends on TotalWidth.
void TBaseVirtualTree::HeaderChanged()
{
    if (!parts_ || !parts_->area)
        return;
    AdjustAutoSize();
    parts_->area->LayoutHeader();
    parts_->area->header->update();
    UpdateScrollRange();
    Invalidate();
}

// Repaints only the header strip, leaving the rows alone. Nothing happens without a tree, or once
// the tree's area is gone.
void TVTHeader::Invalidate()
{
    if (tree_ && tree_->TreeParts().area)
        tree_->TreeParts().area->header->update();
}

// After the base resize come the header layout, the auto-size width, and then the scroll range,
// which needs the width the auto-size column took.
void TBaseVirtualTree::Resize()
{
    vcl::TWinControl::Resize();
    if (parts_ && parts_->area) {
        parts_->area->LayoutHeader();
        AdjustAutoSize();
        UpdateScrollRange();
    }
}

// Only the rows repaint; the header draws with its own header_.Font().
void TBaseVirtualTree::FontChanged()
{
    vcl::TWinControl::FontChanged();
    Invalidate();
}

// The constructor reads the stored delay when it creates the timer. Later calls also update a
// timer that already exists.
void TBaseVirtualTree::SetAutoExpandDelay(unsigned ms)
{
    autoExpandDelay_ = ms;
    if (autoExpandTimer_)
        autoExpandTimer_->SetInterval(ms);
}

// The main column is where indent, button and check box are drawn. This returns the configured
// main column while it exists and is visible, otherwise the first visible column, and NoColumn
// when there are no columns.
int TBaseVirtualTree::MainColumnIndex() const
{
    const TVirtualTreeColumns& cols = header_.Columns();
    if (cols.Count() == 0)
        return NoColumn;
    const TVirtualTreeColumn* main = cols.Items(header_.MainColumn());
    if (main && main->Visible())
        return main->Index();
    return cols.GetFirstVisibleColumn();
}

// ---- hit tests -----------------------------------------------------------------------

int TBaseVirtualTree::ColumnAtX(int x) const
{
    const TVirtualTreeColumns& cols = header_.Columns();
    if (cols.Count() == 0)
        return NoColumn;
    int left = -offsetX_;
    for (int i : cols.VisibleColumnsInOrder()) {
        const int w = cols.Items(i)->Width();
        if (x >= left && x < left + w)
            return i;
        left += w;
    }
    return NoColumn;
}

// Gives the node's row in viewport coordinates. The result is empty when the node has no top or
// the column is missing or hidden. With no column given, the row spans all columns, or the
// viewport width when there are none. With contentOnly, the main column's left edge moves past the
// indent, 18 more for a check box, and margin_; every column loses 2 on the right. This matches
// where PaintRows puts ContentRect.
TRect TBaseVirtualTree::GetDisplayRect(PVirtualNode node, int column, bool contentOnly) const
{
    const int64_t top = GetNodeTop(node);
    if (top < 0)
        return {};
    const int y = static_cast<int>(top - offsetY_);
    const int h = static_cast<int>(node->NodeHeight);
    const TVirtualTreeColumns& cols = header_.Columns();
    TRect r{-offsetX_, y, (cols.Count() > 0 ? cols.TotalWidth() : ClientRect().Width()) - offsetX_, y + h};
    if (column != NoColumn) {
        const TVirtualTreeColumn* c = cols.Items(column);
        if (!c || !c->Visible())
            return {};
        r.Left = c->Left() - offsetX_;
        r.Right = r.Left + c->Width();
    }
    if (contentOnly) {
        if (column == MainColumnIndex() || cols.Count() == 0) {
            r.Left += NodeIndent(node);
            if (node->CheckType != TCheckType::ctNone)
                r.Left += 18;
        }
        r.Left += margin_;
        r.Right -= 2;
    }
    return r;
}

// Here y is a row coordinate; the callers shown subtract the header first. A negative y reports
// hiAbove, and a y below the last row reports hiNowhere with hiBelow. Outside the main column, a
// node hit counts as the label, or as hiOnItemRight past the last column.
THitInfo TBaseVirtualTree::GetHitTestInfoAt(int x, int y) const
{
    THitInfo info;
    info.HitColumn = ColumnAtX(x);
    int64_t top = 0;
    PVirtualNode node = y < 0 ? nullptr : NodeAtListY(static_cast<int64_t>(y) + offsetY_, &top);
    if (!node) {
        info.HitPositions = y < 0 ? hiAbove : (hiNowhere | hiBelow);
        return info;
    }
    info.HitNode = node;
    info.HitPositions = hiOnItem;
    const int main = MainColumnIndex();
    int cellLeft = -offsetX_;
    if (main != NoColumn)
        cellLeft = header_.Columns().Items(main)->Left() - offsetX_;
    if (main != NoColumn && info.HitColumn != main) {
        info.HitPositions |= info.HitColumn == NoColumn ? hiOnItemRight : hiOnItemLabel;
        return info;
    }
    const int indent = NodeIndent(node);
    const int level0 = cellLeft + indent;
    // Example: main column at 0, indent_ 18, NodeIndent 36. x from 0 to 17 is indent; 18 to 35 is
    // the button, when the node has children and buttons are shown; 36 to 53 is the check box, if
    // any; anything further right is the label.
    if (x < level0 - static_cast<int>(indent_))
        info.HitPositions |= hiOnItemIndent;
    else if (x < level0)
        info.HitPositions |= (HasChildren(node) && (paintOptions_ & toShowButtons)) ? hiOnItemButton : hiOnItemIndent;
    else if (node->CheckType != TCheckType::ctNone && x < level0 + 18)
        info.HitPositions |= hiOnItemCheckbox;
    else
        info.HitPositions |= hiOnItemLabel;
    return info;
}

// ---- painting ------------------------------------------------------------------------

namespace {
constexpr TColor kSelection = 0xE8A766;      // RGB 102, 167, 232
constexpr TColor kChrome = 0x8A8A8A;         // buttons and check box frames
// Header face, separator line and caption colours used by PaintHeader and PaintHeaderColumn,
// written as 0x00BBGGRR like every TColor.
constexpr TColor kHeaderFace = 0xF8F7F7;
constexpr TColor kHeaderLine = 0xDDDDDD;
constexpr TColor kHeaderText = 0x404040;

// Returns the overlap of two rectangles. Rectangles that do not meet give Right ≤ Left or Bottom ≤
// Top, which IsEmpty reports as empty.
TRect Intersect(const TRect& a, const TRect& b)
{
    return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
}
} // namespace

// The measured flag is set even without a handler, so PaintRows calls this at most once per node
// while the flag stays set. The handler starts from the node's current height and may change it. A
// result below 1 is raised to 1, so a row never collapses to nothing.
void TBaseVirtualTree::MeasureNode(PVirtualNode node)
{
    node->States |= vsHeightMeasured;
    if (!OnMeasureItem)
        return;
    int height = static_cast<int>(node->NodeHeight);
    OnMeasureItem(this, Canvas(), node, height);
    SetNodeHeight(node, static_cast<uint32_t>(std::max(height, 1)));
}

void TBaseVirtualTree::PaintButton(TCanvas& canvas, const TRect& r, bool expanded)
{
    // A small chevron: pointing right when collapsed, down when expanded.
    const int cx = (r.Left + r.Right) / 2;
    const int cy = (r.Top + r.Bottom) / 2;
    // Pen and brush share the chrome colour, so each triangle is filled solid. The expanded
    // triangle is 8 pixels wide and 4 tall, the collapsed one 4 wide and 8 tall, both around the
    // centre of r.
    canvas.Pen().SetColor(kChrome);
    canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(kChrome);
    if (expanded)
        canvas.Polygon({vcl::Point(cx - 4, cy - 2), vcl::Point(cx + 4, cy - 2), vcl::Point(cx, cy + 2)});
    else
        canvas.Polygon({vcl::Point(cx - 2, cy - 4), vcl::Point(cx + 2, cy), vcl::Point(cx - 2, cy + 4)});
}

// Draws a 14-pixel box centred in r; for an 18 by 22 cell at the origin, left is (18 − 14) / 2 = 2
// and top is (22 − 14) / 2 = 4. Checked and mixed states fill the box with the selection colour.
// The mark on top is white: a tick, an inner dot for a radio button, or a bar for mixed.
void TBaseVirtualTree::PaintCheckBox(TCanvas& canvas, const TRect& r, TCheckState state, bool radio)
{
    const int size = 14;
    const int left = r.Left + (r.Width() - size) / 2;
    const int top = r.Top + (r.Height() - size) / 2;
    const bool on = IsChecked(state);
    const bool mixed = state == TCheckState::csMixedNormal || state == TCheckState::csMixedPressed;
    canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetColor(on || mixed ? kSelection : kChrome);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(on || mixed ? kSelection : vcl::clWhite);
    if (radio)
        canvas.Ellipse(left, top, left + size, top + size);
    else
        canvas.RoundRect(left, top, left + size, top + size, 4, 4);
    // A 2-pixel pen for the tick and the mixed bar; it is set back to 1 at the end, so later
    // drawing on the shared canvas is not thickened.
    canvas.Pen().SetColor(vcl::clWhite);
    canvas.Pen().SetWidth(2);
    if (on && !radio)
        canvas.Polyline({vcl::Point(left + 3, top + 7), vcl::Point(left + 6, top + 10), vcl::Point(left + 11, top + 4)});
    else if (on && radio) {
        canvas.Brush().SetColor(vcl::clWhite);
        canvas.Pen().SetWidth(1);
        // Insetting by 4 on each side leaves a 6-pixel dot in the middle of the 14-pixel circle.
        canvas.Ellipse(left + 4, top + 4, left + size - 4, top + size - 4);
    } else if (mixed) {
        canvas.MoveTo(left + 3, top + 7);
        canvas.LineTo(left + 11, top + 7);
    }
    canvas.Pen().SetWidth(1);
}

// Paints the rows that meet clip, in viewport coordinates. updatePending is cleared first, so an
// Invalidate from a handler during this paint asks for another one. A dirty structure refreshes
// the scroll range before any row is placed, so the offsets are already clamped.
void TBaseVirtualTree::PaintRows(TCanvas& canvas, const TRect& clip)
{
    if (parts_)
        parts_->updatePending = false;
    if (structureDirty_)
        UpdateScrollRange();
    const TColor background = BackgroundColor();
    canvas.ResetClipRect();
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(background);
    canvas.FillRect(clip);

    // One visible column's strip. position is the column's Position, handed to OnDrawNode; left
    // and right are already shifted by offsetX_.
    struct Cell {
        int column;
        int position;
        int left;
        int right;
    };
    std::vector<Cell> cells;
    const TVirtualTreeColumns& cols = header_.Columns();
    if (cols.Count() == 0) {
        // Without columns, a single cell reaches at least the clip's right edge, so the whole
        // damaged width is painted.
        cells.push_back(Cell{NoColumn, 0, -offsetX_, std::max(ClientRect().Width(), clip.Right) - offsetX_});
    } else {
        int x = 0;
        for (int i : cols.VisibleColumnsInOrder()) {
            const TVirtualTreeColumn* c = cols.Items(i);
            cells.push_back(Cell{i, c->Position(), x - offsetX_, x + c->Width() - offsetX_});
            x += c->Width();
        }
    }
    const int main = MainColumnIndex();
    // Either hide option, or toDisableDrawSelection, turns off the selection fill; the nodes'
    // vsSelected state is unchanged.
    const bool drawSelection = !(paintOptions_ & (toAlwaysHideSelection | toHideSelection)) &&
                               !(selectionOptions_ & toDisableDrawSelection);
    int64_t top = 0;
    // The first row is found from the clip's top plus the scroll offset, and top receives that
    // row's list position. Example: at offset 400, a row starting at 390 is drawn at y −10, partly
    // above the viewport.
    PVirtualNode node = NodeAtListY(static_cast<int64_t>(clip.Top) + offsetY_, &top);
    while (node && top - offsetY_ < clip.Bottom) {
        // The node is initialized before measuring, so OnMeasureItem and OnDrawNode see it ready.
        // With variable heights, only rows that actually get painted are measured.
        InitNode(node);
        if ((miscOptions_ & toVariableNodeHeight) && !(node->States & vsHeightMeasured))
            MeasureNode(node);
        const int y = static_cast<int>(top - offsetY_);
        const int h = static_cast<int>(node->NodeHeight);
        const bool selected = (node->States & vsSelected) != 0;
        for (const Cell& cell : cells) {
            if (cell.right <= clip.Left || cell.left >= clip.Right)
                continue;
            const TRect cellRect{cell.left, y, cell.right, y + h};
            // Clipping to each cell keeps a handler's drawing out of the neighbouring columns.
            canvas.SetClipRect(Intersect(cellRect, clip));
            canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
            canvas.Brush().SetColor(background);
            canvas.FillRect(cellRect);
            TRect content{cell.left + margin_, y, cell.right - 2, y + h};
            const bool isMain = cell.column == main;
            const int indent = isMain ? NodeIndent(node) : 0;
            // The main column's content starts after the indent, the 18-pixel check box strip and
            // margin_, the same arithmetic as GetDisplayRect.
            if (isMain)
                content.Left = cell.left + indent + (node->CheckType != TCheckType::ctNone ? 18 : 0) + margin_;
            if (selected && drawSelection) {
                canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
                canvas.Brush().SetColor(kSelection);
                // With full-row selection the whole cell is filled; otherwise only the content
                // area is.
                canvas.FillRect((selectionOptions_ & toFullRowSelect) ? cellRect : content);
            }
            if (OnDrawNode) {
                // Font, brush and pen are reset before each handler call, so one cell's drawing
                // settings do not carry into the next.
                canvas.Font().Assign(Font());
                canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
                canvas.Brush().SetColor(background);
                canvas.Pen().SetColor(vcl::clBlack);
                canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
                canvas.Pen().SetWidth(1);
                TVTPaintInfo info;
                info.Canvas = &canvas;
                info.Node = node;
                info.Column = cell.column;
                info.Position = cell.position;
                info.CellRect = cellRect;
                info.ContentRect = content;
                OnDrawNode(this, info);
            }
            // The button and the check box go over whatever the row painted.
            if (isMain) {
                const int x0 = cell.left + indent;
                // The button sits in the indent_-wide strip just left of the node's level. It is
                // drawn only when the indent is positive, so nodes without room for it show none.
                if ((paintOptions_ & toShowButtons) && HasChildren(node) && indent > 0)
                    PaintButton(canvas, TRect{x0 - static_cast<int>(indent_), y, x0, y + h},
                                (node->States & vsExpanded) != 0);
                if (node->CheckType != TCheckType::ctNone)
                    PaintCheckBox(canvas, TRect{x0, y, x0 + 18, y + h}, node->CheckState,
                                  node->CheckType == TCheckType::ctRadioButton);
            }
        }
        // The clip goes back to the whole damaged area, so the drop mark and the focus rectangle
        // can span every cell.
        canvas.SetClipRect(clip);
        const int rowRight = cells.empty() ? clip.Right : cells.back().right;
        // dmAbove and dmBelow draw a 2-pixel bar at the row's top or bottom edge; dmOnNode draws a
        // 2-pixel frame around the row. The mark starts at the node's indent when the first
        // displayed column is the main one.
        if (node == dropTarget_ && dropMode_ != TDropMode::dmNowhere && (paintOptions_ & toShowDropmark)) {
            canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
            canvas.Brush().SetColor(kSelection);
            const int left = cells.empty() ? 0 : cells.front().left + (main == cells.front().column ? NodeIndent(node) : 0);
            if (dropMode_ == TDropMode::dmAbove)
                canvas.FillRect(TRect{left, y, rowRight, y + 2});
            else if (dropMode_ == TDropMode::dmBelow)
                canvas.FillRect(TRect{left, y + h - 2, rowRight, y + h});
            else
                for (int w = 0; w < 2; ++w)
                    canvas.FrameRect(TRect{left + w, y + w, rowRight - w, y + h - w});
        }
        // A dotted frame around the focused row, unless toHideFocusRect is set; the pen is set
        // back to solid afterwards.
        if (node == focusedNode_ && !(paintOptions_ & toHideFocusRect)) {
            canvas.Pen().SetColor(kChrome);
            canvas.Pen().SetStyle(vcl::TPenStyle::psDot);
            canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
            canvas.Rectangle(cells.empty() ? 0 : cells.front().left, y, rowRight, y + h);
            canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
        }
        // Rows stack by NodeHeight, so top stays the list position of the next visible node.
        top += h;
        node = GetNextVisible(node);
    }
    canvas.ResetClipRect();
}

// Paints one header cell. With hoOwnerDraw and both handlers set, OnHeaderDrawQueryElements claims
// the elements the application draws. A claimed background is drawn through OnAdvancedHeaderDraw
// with the full cell. The other claimed elements are drawn in one call whose PaintRectangle is the
// text area. Unclaimed background, text and sort glyph are drawn here.
void TBaseVirtualTree::PaintHeaderColumn(TCanvas& canvas, TVirtualTreeColumn* column, const TRect& r)
{
    const int sortGlyph = 14;
    THeaderPaintInfo info;
    info.TargetCanvas = &canvas;
    info.Column = column;
    info.PaintRectangle = r;
    info.IsHoverIndex = (header_.Options() & hoHotTrack) && headerHoverColumn_ == column->Index();
    info.IsDownIndex = headerPressColumn_ == column->Index();
    info.ShowSortGlyph = (header_.Options() & hoShowSortGlyphs) && header_.SortColumn() == column->Index();
    canvas.Font().Assign(header_.Font());
    canvas.Font().SetColor(kHeaderText);
    // "Ag" measures a line with both ascender and descender height. Example: a 24-pixel cell with
    // 16-pixel text gives padTop 4. The text area is inset 4 on each side, plus 14 on the right
    // when the sort glyph shows.
    const int textHeight = canvas.TextHeight(u"Ag");
    const int padTop = std::max(0, (r.Height() - textHeight) / 2);
    info.TextRectangle = TRect{r.Left + 4, r.Top + padTop, r.Right - 4 - (info.ShowSortGlyph ? sortGlyph : 0),
                               r.Bottom - padTop};

    THeaderPaintElements owned = 0;
    if ((header_.Options() & hoOwnerDraw) && OnHeaderDrawQueryElements && OnAdvancedHeaderDraw)
        OnHeaderDrawQueryElements(&header_, info, owned);

    canvas.SetClipRect(r);
    if (owned & hpeBackground) {
        OnAdvancedHeaderDraw(&header_, info, hpeBackground);
    } else {
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
        canvas.Brush().SetColor(info.IsDownIndex ? 0xEEEBEB : (info.IsHoverIndex ? 0xFFFFFF : kHeaderFace));
        canvas.FillRect(r);
        canvas.Brush().SetColor(kHeaderLine);
        // A 1-pixel separator at the right edge, inset 4 from top and bottom, and a 1-pixel line
        // along the bottom.
        canvas.FillRect(TRect{r.Right - 1, r.Top + 4, r.Right, r.Bottom - 4});
        canvas.FillRect(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom});
    }
    // The foreground elements are handed the column's content area.
    THeaderPaintInfo content = info;
    content.PaintRectangle = info.TextRectangle;
    // The clip leaves out the right and bottom lines, so foreground drawing cannot cover them. The
    // font is reset in case owner-drawn background code changed it.
    canvas.SetClipRect(TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1});
    canvas.Font().Assign(header_.Font());
    canvas.Font().SetColor(kHeaderText);
    const THeaderPaintElements foreground = owned & ~hpeBackground;
    if (foreground)
        OnAdvancedHeaderDraw(&header_, content, foreground);
    if (!(owned & hpeText) && !column->Text().empty()) {
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
        TRect t = info.TextRectangle;
        uint32_t flags = vcl::DT_SINGLELINE | vcl::DT_VCENTER | vcl::DT_NOPREFIX | vcl::DT_END_ELLIPSIS;
        if (column->Alignment() == vcl::TAlignment::taRightJustify)
            flags |= vcl::DT_RIGHT;
        else if (column->Alignment() == vcl::TAlignment::taCenter)
            flags |= vcl::DT_CENTER;
        // The text is centred vertically over the full cell height by DT_VCENTER, not over the
        // padded area.
        t.Top = r.Top;
        t.Bottom = r.Bottom;
        canvas.DrawText(column->Text(), t, flags);
    }
    if (info.ShowSortGlyph && !(owned & hpeSortGlyph)) {
        // The centre falls at r.Right − 4 − 7 − 1 = r.Right − 12, inside the 14 pixels kept free
        // for the glyph. Ascending points up, descending points down.
        const int cx = r.Right - 4 - sortGlyph / 2 - 1;
        const int cy = (r.Top + r.Bottom) / 2;
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
        canvas.Brush().SetColor(0x909090);
        canvas.Pen().SetColor(0x909090);
        canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
        if (header_.SortDirection() == TSortDirection::sdAscending)
            canvas.Polygon({vcl::Point(cx - 4, cy + 2), vcl::Point(cx + 4, cy + 2), vcl::Point(cx, cy - 2)});
        else
            canvas.Polygon({vcl::Point(cx - 4, cy - 2), vcl::Point(cx + 4, cy - 2), vcl::Point(cx, cy + 2)});
    }
    canvas.ResetClipRect();
}

// Fills the damaged area with the header face and draws the bottom line across it. Columns start
// at −offsetX_, so the header scrolls with the rows, and only columns overlapping the clip are
// painted.
void TBaseVirtualTree::PaintHeader(TCanvas& canvas, const TRect& clip)
{
    const int height = header_.EffectiveHeight();
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(kHeaderFace);
    canvas.FillRect(clip);
    canvas.Brush().SetColor(kHeaderLine);
    canvas.FillRect(TRect{clip.Left, height - 1, clip.Right, height});
    TVirtualTreeColumns& cols = header_.Columns();
    int x = -offsetX_;
    for (int i : cols.VisibleColumnsInOrder()) {
        TVirtualTreeColumn* c = cols.Items(i);
        const TRect r{x, 0, x + c->Width(), height};
        if (r.Right > clip.Left && r.Left < clip.Right)
            PaintHeaderColumn(canvas, c, r);
        x += c->Width();
    }
    if (headerDragging_ && headerPressColumn_ != NoColumn) {
        // The place the dragged column would go.
        const int target = HeaderHitColumn(pressPoint_.X);
        if (target != NoColumn) {
            const int left = cols.Items(target)->Left() - offsetX_;
            canvas.Brush().SetColor(kSelection);
            canvas.FillRect(TRect{left, 0, left + 2, height});
        }
    }
}

// ---- header input --------------------------------------------------------------------

int TBaseVirtualTree::HeaderHitColumn(int x) const { return ColumnAtX(x); }

// Returns the column whose right edge is within 3 pixels of x, and only with hoColumnResize.
// Example: widths 100 and 120 with no scroll put edges at 100 and 220, so x from 97 to 103 picks
// the first column. That column, or the column that owns its edge, must have coResizable, else no
// column is returned for that edge.
int TBaseVirtualTree::HeaderResizeColumnAt(int x) const
{
    if (!(header_.Options() & hoColumnResize))
        return NoColumn;
    const TVirtualTreeColumns& cols = header_.Columns();
    const int autoSize = header_.AutoSizeColumn();
    int right = -offsetX_;
    const std::vector<int> order = cols.VisibleColumnsInOrder();
    for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        right += cols.Items(i)->Width();
        if (std::abs(x - right) > 3)
            continue;
        // The auto-size column's width follows the others: its edge belongs to the
        // column after it (none when it is the last).
        const int owner = i != autoSize ? i : (k + 1 < order.size() ? order[k + 1] : NoColumn);
        if (owner != NoColumn && (cols.Items(owner)->Options() & coResizable))
            return owner;
    }
    return NoColumn;
}

// Reports a finished resize; MouseUp calls this only when the width actually changed.
void TBaseVirtualTree::ColumnResized(int column)
{
    if (OnColumnResize)
        OnColumnResize(&header_, column);
}

// ---- mouse ---------------------------------------------------------------------------

void TBaseVirtualTree::MouseDown(vcl::TMouseButton button, TShiftState shift, int x, int y)
{
    // y arrives with the header on top. Above EffectiveHeight it is header input. Otherwise it
    // becomes cy, a row coordinate, before hit testing and before the base MouseDown, so
    // OnMouseDown handlers get row coordinates too.
    const int headerHeight = header_.EffectiveHeight();
    if (parts_ && parts_->hint)
        parts_->hint->hide();
    if (y < headerHeight) {
        // Only the left button can start a resize. Any other press over a column is recorded, and
        // MouseMove and MouseUp then decide between a column drag and a header click.
        headerResizeColumn_ = button == vcl::TMouseButton::mbLeft ? HeaderResizeColumnAt(x) : NoColumn;
        if (headerResizeColumn_ != NoColumn) {
            // Dragging the auto-size column's edge moves the boundary of the column
            // after it: that one grows as the edge goes left.
            const int autoSize = header_.AutoSizeColumn();
            // Example: auto-size column A is followed by B, whose left edge is at 200. A press
            // within 3 pixels of 200 resolves to B with sign −1, so moving 10 pixels left makes B
            // 10 wider. With sign 1, a column grows as its right edge moves right.
            headerResizeSign_ =
                autoSize != NoColumn && header_.Columns().GetNextVisibleColumn(autoSize) == headerResizeColumn_ &&
                        std::abs(x - (header_.Columns().Items(headerResizeColumn_)->Left() - offsetX_)) <= 3
                    ? -1
                    : 1;
            headerResizeStartX_ = x;
            headerResizeStartWidth_ = header_.Columns().Items(headerResizeColumn_)->Width();
            return;
        }
        headerPressColumn_ = HeaderHitColumn(x);
        headerDragging_ = false;
        pressPoint_ = vcl::Point(x, y);
        header_.Invalidate();
        return;
    }
    const int cy = y - headerHeight;
    if (CanFocus() && !Focused())
        SetFocus();
    // Any click in the rows restarts incremental search.
    searchBuffer_.clear();
    const THitInfo hit = GetHitTestInfoAt(x, cy);
    // Reset for every press. A press on a button or check box leaves pressedNode_ null, so no drag
    // can start from it.
    pressedNode_ = nullptr;
    pendingClickSelect_ = false;
    if (!hit.HitNode) {
        // Left-clicking empty space clears the selection, unless Ctrl or Shift is held.
        if (button == vcl::TMouseButton::mbLeft && !(shift & (vcl::ssCtrl | vcl::ssShift)))
            ClearSelection();
    } else if (button == vcl::TMouseButton::mbLeft) {
        // The button and the check box toggle without changing the selection or the focus.
        if (hit.HitPositions & hiOnItemButton)
            ToggleNode(hit.HitNode);
        else if (hit.HitPositions & hiOnItemCheckbox)
            ToggleCheck(hit.HitNode);
        else {
            if (hit.HitColumn != NoColumn && hit.HitColumn != focusedColumn_)
                focusedColumn_ = hit.HitColumn;
            // ClickNode handles selection and focus. Setting pressedNode_ and leftDown_ afterwards
            // arms the drag start in MouseMove.
            ClickNode(hit.HitNode, shift, false);
            pressedNode_ = hit.HitNode;
            leftDown_ = true;
            pressPoint_ = vcl::Point(x, cy);
        }
    } else if (button == vcl::TMouseButton::mbRight && (selectionOptions_ & toRightClickSelect)) {
        // A right click on an unselected node selects it as a plain click would; on a selected
        // node it only moves the focus, keeping a multi-selection for the context menu.
        if (!Selected(hit.HitNode))
            ClickNode(hit.HitNode, 0, true);
        else
            SetFocusedNode(hit.HitNode);
    }
    // Stored in row coordinates, which DblClick and the drag threshold rely on.
    pressPoint_ = vcl::Point(x, cy);
    vcl::TControl::MouseDown(button, shift, x, cy);
}

// Handles the cases in priority order: an active column resize, a pressed header column (a
// possible column drag), hovering over the header, then hovering over rows, starting a drag and
// moving a drag.
void TBaseVirtualTree::MouseMove(TShiftState shift, int x, int y)
{
    const int headerHeight = header_.EffectiveHeight();
    if (headerResizeColumn_ != NoColumn) {
        TVirtualTreeColumn* c = header_.Columns().Items(headerResizeColumn_);
        if (c)
            c->SetWidth(headerResizeStartWidth_ + headerResizeSign_ * (x - headerResizeStartX_));
        return;
    }
    if (headerPressColumn_ != NoColumn) {
        // A column drag begins only after more than 4 horizontal pixels, with hoDrag set and a
        // coDraggable column. Until then the press may still end as a header click.
        if (!headerDragging_ && (header_.Options() & hoDrag) && std::abs(x - pressPoint_.X) > 4) {
            TVirtualTreeColumn* c = header_.Columns().Items(headerPressColumn_);
            headerDragging_ = c && (c->Options() & coDraggable);
        }
        if (headerDragging_) {
            pressPoint_.X = x;
            header_.Invalidate();
        }
        return;
    }
    // While nodes are being dragged, the header area does not hover; the move falls through to the
    // drag handling below.
    if (y < headerHeight && !dragging_) {
        const int hover = HeaderHitColumn(x);
        if (hover != headerHoverColumn_) {
            headerHoverColumn_ = hover;
            header_.Invalidate();
        }
        if (parts_ && parts_->area)
            parts_->area->setCursor(HeaderResizeColumnAt(x) != NoColumn ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    if (headerHoverColumn_ != NoColumn) {
        headerHoverColumn_ = NoColumn;
        header_.Invalidate();
    }
    if (parts_ && parts_->area)
        parts_->area->setCursor(Qt::ArrowCursor);
    const int cy = y - headerHeight;
    PVirtualNode over = GetNodeAt(x, cy);
    if (over != hotNode_) {
        hotNode_ = over;
        // The hint hides once the pointer reaches a different node.
        if (parts_ && parts_->hint && parts_->hint->isVisible() && parts_->hint->node != over)
            parts_->hint->hide();
    }
    // A drag starts after more than 4 pixels of movement in either direction, while the left
    // button is still held over a press on a node.
    if (leftDown_ && !dragging_ && pressedNode_ && (shift & vcl::ssLeft) &&
        (std::abs(x - pressPoint_.X) > 4 || std::abs(cy - pressPoint_.Y) > 4))
        BeginDrag(pressedNode_);
    if (dragging_) {
        TBaseVirtualTree* target = this;
        int tx = x, ty = cy;
        // Outside test mode, the widget under the pointer on screen picks the target, which may be
        // another tree; that tree's viewport coordinates are then used. In test mode the drag
        // stays over this tree.
        if (parts_ && parts_->area && !vcl::hooks::TestMode()) {
            const QPoint global = parts_->area->mapToGlobal(QPoint(x, y));
            if (TBaseVirtualTree* t = detail::TreeOfWidget(QApplication::widgetAt(global))) {
                target = t;
                const QPoint local = t->parts_->area->viewport()->mapFromGlobal(global);
                tx = local.x();
                ty = local.y();
            }
        }
        DragMoveOver(target, tx, ty, shift);
        return;
    }
    // The base MouseMove gets row coordinates. It is not reached during a resize, a header press,
    // header hover or a drag.
    vcl::TControl::MouseMove(shift, x, cy);
}

// Ends whatever MouseDown began. A resize reports OnColumnResize only if the width changed. A
// header press ends as a column move or a header click. A node drag drops on the tree it last
// entered.
void TBaseVirtualTree::MouseUp(vcl::TMouseButton button, TShiftState shift, int x, int y)
{
    const int headerHeight = header_.EffectiveHeight();
    if (headerResizeColumn_ != NoColumn) {
        const int column = headerResizeColumn_;
        headerResizeColumn_ = NoColumn;
        if (header_.Columns().Items(column) && header_.Columns().Items(column)->Width() != headerResizeStartWidth_)
            ColumnResized(column);
        return;
    }
    if (headerPressColumn_ != NoColumn) {
        const int column = headerPressColumn_;
        headerPressColumn_ = NoColumn;
        if (headerDragging_) {
            headerDragging_ = false;
            TVirtualTreeColumn* c = header_.Columns().Items(column);
            const int target = HeaderHitColumn(x);
            // Dropping a column on itself or outside any column changes nothing. Otherwise it
            // takes the target's Position, and OnHeaderDragged gets the old one.
            if (c && target != NoColumn && target != column) {
                const int oldPosition = c->Position();
                c->SetPosition(header_.Columns().Items(target)->Position());
                if (OnHeaderDragged)
                    OnHeaderDragged(&header_, column, oldPosition);
            }
            header_.Invalidate();
            return;
        }
        header_.Invalidate();
        TVirtualTreeColumn* c = header_.Columns().Items(column);
        // A header click needs the release inside the header, over the same column it was pressed
        // on, and a column with coAllowClick.
        if (y < headerHeight && HeaderHitColumn(x) == column && c && (c->Options() & coAllowClick) &&
            OnHeaderClick) {
            TVTHeaderHitInfo info;
            info.Column = column;
            info.Button = button;
            info.Shift = shift;
            info.X = x;
            info.Y = y;
            OnHeaderClick(&header_, info);
        }
        return;
    }
    const int cy = y - headerHeight;
    if (dragging_) {
        // The drop goes to dragOverTree_ when there is one, with the point remapped from this area
        // into that tree's viewport.
        TBaseVirtualTree* target = dragOverTree_ ? dragOverTree_ : this;
        int tx = x, ty = cy;
        if (target != this && target->parts_ && target->parts_->area && parts_ && parts_->area) {
            const QPoint global = parts_->area->mapToGlobal(QPoint(x, y));
            const QPoint local = target->parts_->area->viewport()->mapFromGlobal(global);
            tx = local.x();
            ty = local.y();
        }
        DragDropOn(target, tx, ty, shift);
    } else if (pendingClickSelect_ && pressedNode_ && button == vcl::TMouseButton::mbLeft) {
        pendingClickSelect_ = false;
        PVirtualNode node = pressedNode_;
        DeselectAll(node);
        Invalidate();
        if (OnChange)
            OnChange(this, node);
    }
    // Both flags are cleared on every release, whichever branch ran.
    leftDown_ = false;
    pendingClickSelect_ = false;
    vcl::TControl::MouseUp(button, shift, x, cy);
}

void TBaseVirtualTree::DblClick()
{
    // pressPoint_ is the row coordinate MouseDown stored. Only presses outside the button and the
    // check box toggle the node, because a press there has already toggled it once.
    PVirtualNode node = GetNodeAt(pressPoint_.X, pressPoint_.Y);
    if (node && (miscOptions_ & toToggleOnDblClick) && HasChildren(node)) {
        const THitInfo hit = GetHitTestInfoAt(pressPoint_.X, pressPoint_.Y);
        if (!(hit.HitPositions & (hiOnItemButton | hiOnItemCheckbox)))
            ToggleNode(node);
    }
    vcl::TControl::DblClick();
}

// x and y come with the header on top, as ViewportFilter maps them. When OnGetPopupMenu is set it
// decides alone, and parent menus are not searched even if askParent stays true. Without it, the
// tree's own PopupMenu is used, then the nearest parent's. The menu opens at the screen position
// of the unshifted point.
void TBaseVirtualTree::ContextPopup(int x, int y)
{
    const int headerHeight = header_.EffectiveHeight();
    if (y < headerHeight) {
        // The header's menu is the header click with the right button.
        return;
    }
    const int cy = y - headerHeight;
    const THitInfo hit = GetHitTestInfoAt(x, cy);
    vcl::TPopupMenu* menu = nullptr;
    bool askParent = true;
    if (OnGetPopupMenu)
        OnGetPopupMenu(this, hit.HitNode, hit.HitColumn, vcl::Point(x, cy), askParent, menu);
    else
        menu = PopupMenu();
    if (!menu && askParent && !OnGetPopupMenu)
        for (vcl::TControl* p = Parent(); p && !menu; p = p->Parent())
            menu = p->PopupMenu();
    if (!menu)
        return;
    const vcl::TPoint g = ClientToScreen(vcl::Point(x, y));
    menu->SetPopupComponent(this);
    menu->Popup(g.X, g.Y);
}

// ---- keyboard ------------------------------------------------------------------------

void TBaseVirtualTree::KeyDown(vcl::WORD& key, TShiftState shift)
{
    // The base KeyDown runs first, and handlers there claim a key by zeroing it. Every key handled
    // here is zeroed too, so it goes no further.
    vcl::TWinControl::KeyDown(key, shift);
    if (key == 0)
        return;
    PVirtualNode focused = focusedNode_;
    const int page = std::max(1, ClientRect().Height());
    // Clears the search buffer and moves the focus with the current shift state. The key is
    // claimed even when there is nowhere to move.
    auto nav = [&](PVirtualNode target) {
        searchBuffer_.clear();
        if (target)
            MoveFocus(target, shift);
        key = 0;
    };
    switch (key) {
    case vcl::VK_UP:
        nav(focused ? GetPreviousVisible(focused) : GetFirstVisible());
        break;
    case vcl::VK_DOWN:
        nav(focused ? GetNextVisible(focused) : GetFirstVisible());
        break;
    case vcl::VK_HOME:
        nav(GetFirstVisible());
        break;
    case vcl::VK_END:
        nav(GetLastVisible());
        break;
    case vcl::VK_PRIOR:
    case vcl::VK_NEXT: {
        // Page keys step row by row until the heights passed reach one viewport height. Example: a
        // 300-pixel view with 20-pixel rows moves 15 rows, because after 15 the sum is 300 and the
        // loop stops. At the list's end, it stops at the last row.
        PVirtualNode target = focused ? focused : GetFirstVisible();
        int64_t moved = 0;
        while (target && moved < page) {
            PVirtualNode n = key == vcl::VK_PRIOR ? GetPreviousVisible(target) : GetNextVisible(target);
            if (!n)
                break;
            moved += n->NodeHeight;
            target = n;
        }
        nav(target);
        break;
    }
    case vcl::VK_LEFT:
        // Left collapses an expanded node; otherwise it moves to the parent, but never onto the
        // hidden root.
        if (focused) {
            if (Expanded(focused) && HasChildren(focused))
                SetExpanded(focused, false);
            else if (focused->Parent && focused->Parent != root_)
                MoveFocus(focused->Parent, 0);
        }
        key = 0;
        break;
    case vcl::VK_RIGHT:
        if (focused) {
            if (!Expanded(focused) && HasChildren(focused))
                SetExpanded(focused, true);
            else if (focused->FirstChild)
                MoveFocus(focused->FirstChild, 0);
        }
        key = 0;
        break;
    case vcl::VK_ADD:
        if (focused)
            SetExpanded(focused, true);
        key = 0;
        break;
    case vcl::VK_SUBTRACT:
        if (focused)
            SetExpanded(focused, false);
        key = 0;
        break;
    case vcl::VK_MULTIPLY:
        if (focused)
            FullExpand(focused);
        key = 0;
        break;
    case vcl::VK_SPACE:
        // Space toggles a check box first, and Ctrl+Space toggles selection. A plain space on a
        // node without a check box stays unclaimed, so KeyPress can feed it to incremental search.
        if (focused && focused->CheckType != TCheckType::ctNone) {
            ToggleCheck(focused);
            key = 0;
        } else if (focused && (shift & vcl::ssCtrl)) {
            ToggleSelected(focused);
            key = 0;
        }
        break;
    case vcl::VK_BACK:
        // Backspace is claimed only while there are search characters to remove.
        if (!searchBuffer_.empty()) {
            searchBuffer_.pop_back();
            key = 0;
        }
        break;
    case vcl::VK_ESCAPE:
        // Escape cancels a drag and claims the key. Otherwise it only clears the search and leaves
        // the key for others, such as a dialog's cancel.
        if (dragging_) {
            CancelDrag();
            key = 0;
        } else {
            searchBuffer_.clear();
        }
        break;
    case 'A':
        // Ctrl+A selects everything only in multi-select trees; otherwise the key is left
        // unclaimed.
        if ((shift & vcl::ssCtrl) && (selectionOptions_ & toMultiSelect)) {
            SelectAll(false);
            key = 0;
        }
        break;
    default:
        break;
    }
}

void TBaseVirtualTree::KeyPress(char16_t& key)
{
    vcl::TWinControl::KeyPress(key);
    // Keys already claimed and characters below 0x20, such as Backspace and Escape, are skipped.
    // The rest feed incremental search unless it is off, and are then claimed.
    if (key == 0 || key < 0x20 || incrementalSearch_ == TVTIncrementalSearch::isNone)
        return;
    IncrementalSearchKey(key);
    key = 0;
}

// ---- drag and drop -------------------------------------------------------------------

bool TBaseVirtualTree::BeginDrag(PVirtualNode node)
{
    // Refuses null, the root and a second drag. An unselected node is clicked first, so the drag
    // carries it. allowed starts false, so a tree without OnDragAllowed never drags. On refusal
    // leftDown_ is cleared, so MouseMove does not ask again for every move of the same press.
    if (!node || node == root_ || dragging_)
        return false;
    if (!Selected(node))
        ClickNode(node, 0, false);
    bool allowed = false;
    if (OnDragAllowed)
        OnDragAllowed(this, node, focusedColumn_, allowed);
    if (!allowed) {
        leftDown_ = false;
        return false;
    }
    dragging_ = true;
    dragAccepted_ = false;
    dragOverTree_ = nullptr;
    pendingClickSelect_ = false;
    if (parts_ && parts_->area)
        parts_->area->setCursor(Qt::DragMoveCursor);
    return true;
}

TDropMode TBaseVirtualTree::DropModeAt(PVirtualNode node, int y) const
{
    if (!node)
        return TDropMode::dmNowhere;
    // The top quarter of the row means above, the bottom quarter below, and the middle on the
    // node. Example: a row from 100 to 120 has h 20 and a quarter of 5; y from 100 to 104 is
    // above, 115 to 119 below, 105 to 114 on the node.
    const TRect r = GetDisplayRect(node, NoColumn);
    const int h = r.Height();
    if (y < r.Top + h / 4)
        return TDropMode::dmAbove;
    if (y >= r.Bottom - h / 4)
        return TDropMode::dmBelow;
    return TDropMode::dmOnNode;
}

void TBaseVirtualTree::DragOverTarget(TBaseVirtualTree* source, int x, int y, TShiftState shift, TDragState state)
{
    // Runs on the tree under the pointer, with source being the tree dragged from. It records the
    // drop target for PaintRows and stores the handler's answer in source, which sets its cursor
    // and decides the drop from it. A leave clears the target and stops the timer.
    PVirtualNode node = state == TDragState::dsDragLeave ? nullptr : GetNodeAt(x, y);
    const TDropMode mode = DropModeAt(node, y);
    // The timer restarts only when the hovered node changes, so resting over one node lets its
    // countdown finish.
    if (node != dropTarget_) {
        autoExpandTimer_->SetEnabled(false);
        if (node && (autoOptions_ & toAutoDropExpand) && HasChildren(node) && !Expanded(node))
            autoExpandTimer_->SetEnabled(true);
    }
    dropTarget_ = node;
    dropMode_ = mode;
    if ((autoOptions_ & toAutoScroll) && state == TDragState::dsDragMove) {
        // Near the top or bottom edge the list scrolls on by a row.
        const int edge = static_cast<int>(defaultNodeHeight_);
        if (y < edge)
            SetOffsetY(offsetY_ - edge);
        else if (y >= ClientRect().Height() - edge)
            SetOffsetY(offsetY_ + edge);
    }
    bool accept = false;
    TDropEffect effect = DROPEFFECT_MOVE;
    if (OnDragOver)
        OnDragOver(this, source, shift, state, vcl::Point(x, y), mode, effect, accept);
    // A leave never counts as accepted, whatever the handler answered.
    source->dragAccepted_ = accept && state != TDragState::dsDragLeave;
    if (state == TDragState::dsDragLeave) {
        dropTarget_ = nullptr;
        dropMode_ = TDropMode::dmNowhere;
        autoExpandTimer_->SetEnabled(false);
    }
    Invalidate();
}

// Crossing into another tree sends a leave to the old tree and an enter to the new one, then
// returns without touching the cursor. Only moves within the same tree set the cursor from
// dragAccepted_.
void TBaseVirtualTree::DragMoveOver(TBaseVirtualTree* target, int x, int y, TShiftState shift)
{
    if (!dragging_ || !target)
        return;
    if (dragOverTree_ != target) {
        if (dragOverTree_)
            dragOverTree_->DragOverTarget(this, x, y, shift, TDragState::dsDragLeave);
        dragOverTree_ = target;
        target->DragOverTarget(this, x, y, shift, TDragState::dsDragEnter);
        return;
    }
    target->DragOverTarget(this, x, y, shift, TDragState::dsDragMove);
    if (parts_ && parts_->area)
        parts_->area->setCursor(dragAccepted_ ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

bool TBaseVirtualTree::DragDropOn(TBaseVirtualTree* target, int x, int y, TShiftState shift)
{
    if (!dragging_ || !target)
        return false;
    // A last move first brings the target's drop node, its mode and the acceptance up to the drop
    // point. If the pointer changed trees, this move is an enter, which sets acceptance too.
    DragMoveOver(target, x, y, shift);
    const bool accepted = dragAccepted_;
    if (accepted && target->OnDragDrop) {
        TDropEffect effect = DROPEFFECT_MOVE;
        target->OnDragDrop(target, this, shift, vcl::Point(x, y), effect, target->dropMode_);
    }
    // The drop target stays readable during OnDragDrop and is cleared after it.
    if (vcl::detail::CanFire(target)) {
        target->dropTarget_ = nullptr;
        target->dropMode_ = TDropMode::dmNowhere;
        target->autoExpandTimer_->SetEnabled(false);
        target->Invalidate();
    }
    // The source's drag state is cleared whether or not the drop was accepted; the return value
    // tells which.
    dragging_ = false;
    dragOverTree_ = nullptr;
    leftDown_ = false;
    if (parts_ && parts_->area)
        parts_->area->setCursor(Qt::ArrowCursor);
    return accepted;
}

void TBaseVirtualTree::CancelDrag()
{
    if (!dragging_)
        return;
    if (dragOverTree_)
        dragOverTree_->DragOverTarget(this, 0, 0, 0, TDragState::dsDragLeave);
    dragging_ = false;
    dragOverTree_ = nullptr;
    leftDown_ = false;
    if (parts_ && parts_->area)
        parts_->area->setCursor(Qt::ArrowCursor);
}

void TBaseVirtualTree::AutoExpandTick()
{
    // A one-shot: the timer stops at once, and the drop target expands only if it is still
    // collapsed with children.
    autoExpandTimer_->SetEnabled(false);
    if (dropTarget_ && HasChildren(dropTarget_) && !Expanded(dropTarget_))
        SetExpanded(dropTarget_, true);
}

// ---- hints ---------------------------------------------------------------------------

bool TBaseVirtualTree::HintAt(int x, int y, TRect& size, std::u16string& text)
{
    // In hmDefault mode, the control's own Hint serves the whole tree while ShowHint is on.
    // Otherwise hints are per node. With OnDrawHint and OnGetHintSize both set, a non-empty size
    // means an owner-drawn hint and the text stays empty. Without them, OnGetHint supplies text,
    // and empty text means no hint.
    size = {};
    text.clear();
    if (hintMode_ == TVTHintMode::hmDefault) {
        if (!ShowHint() || Hint().empty())
            return false;
        text = Hint();
        return true;
    }
    PVirtualNode node = GetNodeAt(x, y);
    if (!node)
        return false;
    const int column = ColumnAtX(x);
    if (OnDrawHint && OnGetHintSize) {
        TRect r;
        OnGetHintSize(this, node, column, r);
        if (!r.IsEmpty()) {
            size = r;
            return true;
        }
        return false;
    }
    if (OnGetHint)
        OnGetHint(this, node, column, text);
    return !text.empty();
}

// Draws a node's owner-drawn hint into a bitmap instead of a window, sized by OnGetHintSize as in
// HintAt. Only the width and height of that rectangle are used. The bitmap gets a white background
// and the tree's font, then OnDrawHint draws at the origin. When false is returned the bitmap is
// untouched.
bool TBaseVirtualTree::PaintHint(PVirtualNode node, int column, vcl::TBitmap& bitmap)
{
    if (!node || !OnGetHintSize || !OnDrawHint)
        return false;
    TRect r;
    OnGetHintSize(this, node, column, r);
    if (r.IsEmpty())
        return false;
    bitmap.SetSize(r.Width(), r.Height());
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush().SetColor(vcl::clWhite);
    canvas.FillRect(vcl::Rect(0, 0, r.Width(), r.Height()));
    canvas.Font().Assign(Font());
    OnDrawHint(this, &canvas, node, vcl::Rect(0, 0, r.Width(), r.Height()), column);
    return true;
}

} // namespace vt
