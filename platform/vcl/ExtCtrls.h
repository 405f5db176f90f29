#pragma once
// Panel, flow and grid panels, collapsible panels and their group, splitter, image,
// timer, radio group, labelled edit.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>
#include <vector>

namespace vcl {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value);
    // Draws only a line along the top edge (a flat separator under a bar).
    bool TopEdge() const { return topEdge_; }
    void SetTopEdge(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    void Paint() override;

protected:
    void CaptionChanged() override { Invalidate(); }

private:
    TBevelCut bevelOuter_ = TBevelCut::bvNone;
    bool topEdge_ = false;
    TAlignment alignment_ = TAlignment::taCenter;
};

enum class TFlowStyle { fsLeftRightTopBottom, fsTopBottomLeftRight };

// A panel that places its visible children one after another in the order they were
// added, each at its own size (with its margins when AlignWithMargins is set): left to
// right in rows that wrap at the panel's width, or top to bottom in columns that wrap
// at its height. With AutoSize the panel takes the height of what it holds (a top to
// bottom panel then never wraps), so hiding a row makes it shrink.
class TFlowPanel : public TPanel {
public:
    explicit TFlowPanel(TComponent* owner);
    TFlowStyle FlowStyle() const { return flowStyle_; }
    void SetFlowStyle(TFlowStyle style);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool ArrangesChildren() const override { return true; }
    void AlignControls(TRect& rect) override;

private:
    TFlowStyle flowStyle_ = TFlowStyle::fsLeftRightTopBottom;
    bool autoSize_ = false;
};

enum class TSizeStyle { ssAbsolute, ssPercent };

// One column or row of a grid panel: a size in pixels, or a share (percent) of what
// the absolute ones leave.
struct TCellItem {
    TSizeStyle SizeStyle = TSizeStyle::ssPercent;
    double Value = 50;
};

// A panel divided into columns and rows. Each child placed in a cell (PlaceControl)
// is laid out inside it: alClient fills the cell (less its margins when
// AlignWithMargins is set); otherwise akLeft with akRight stretches it across the cell
// and one of them alone keeps it at that side (neither: centred), and akTop with
// akBottom stretches it down the cell (one alone: that side; neither: centred). A
// child is never wider or taller than its cell. Children without a cell are left
// where they are.
class TGridPanel : public TPanel {
public:
    explicit TGridPanel(TComponent* owner);
    std::vector<TCellItem>& Columns() { return columns_; }
    std::vector<TCellItem>& Rows() { return rows_; }
    // Replaces the columns or rows and lays the cells out again.
    void SetColumns(std::vector<TCellItem> columns);
    void SetRows(std::vector<TCellItem> rows);
    // Puts a child (of this panel) into a cell, spanning further columns and rows.
    void PlaceControl(TControl* control, int column, int row, int columnSpan = 1, int rowSpan = 1);
    // The rectangle of a cell in the panel's client coordinates.
    TRect CellRect(int column, int row) const;
    bool ArrangesChildren() const override { return true; }
    void AlignControls(TRect& rect) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    struct Cell {
        TControl* control;
        int column, row, columnSpan, rowSpan;
    };
    // Pixel edges of the columns (or rows) over a length: n + 1 values.
    static std::vector<int> Edges(const std::vector<TCellItem>& items, int start, int length);
    std::vector<TCellItem> columns_;
    std::vector<TCellItem> rows_;
    std::vector<Cell> cells_;
};

class TCategoryPanelGroup;

// A panel with a header that folds it up: a click on the header collapses or expands
// it. The header shows the group's image of the panel (the hot one while the mouse
// is over the header), the caption and an arrow. Height is the height when expanded
// (header included); a collapsed panel is only as high as its header, and sizes set
// meanwhile are kept for the next expansion. Children live below the header.
class TCategoryPanel : public TWinControl {
public:
    explicit TCategoryPanel(TComponent* owner);
    TCategoryPanelGroup* PanelGroup() const;
    bool Collapsed() const { return collapsed_; }
    // A change fires OnCollapse or OnExpand (also when set by code). Collapsed, the
    // panel hides its children: none of them is in the Tab order or takes the focus.
    void SetCollapsed(bool value);
    bool ShowsChildren() const override { return !collapsed_; }
    void Collapse() { SetCollapsed(true); }
    void Expand() { SetCollapsed(false); }
    // The height when expanded, header included.
    int FullHeight() const { return fullHeight_; }
    // The expanded height whose area below the header is this high.
    void SetClientHeight(int height) { SetHeight(height + HeaderHeight()); }
    int HeaderHeight() const;
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    int HotImageIndex() const { return hotImageIndex_; }
    void SetHotImageIndex(int index);
    // The header is drawn hot (mouse over it).
    bool HeaderHot() const { return hot_; }
    TNotifyEvent OnExpand;
    TNotifyEvent OnCollapse;

    TRect ClientRect() const override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;
    void Paint() override;
    void Resize() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // layer internals: the mouse left the panel.
    void MouseLeft();

protected:
    void CaptionChanged() override { Invalidate(); }

private:
    void SetHot(bool value);
    bool collapsed_ = false;
    int fullHeight_ = 100;
    int imageIndex_ = -1;
    int hotImageIndex_ = -1;
    bool hot_ = false;
};

// A vertical stack of collapsible panels (its children) in the order they were
// added, each as wide as the group, that scrolls when they are taller than it.
class TCategoryPanelGroup : public TWinControl {
public:
    explicit TCategoryPanelGroup(TComponent* owner);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    TFont& HeaderFont() { return headerFont_; }
    int HeaderHeight() const { return headerHeight_; }
    void SetHeaderHeight(int value);
    // The header's vertical gradient, from the base colour at the top to the other.
    TColor GradientBaseColor() const { return gradientBase_; }
    TColor GradientColor() const { return gradient_; }
    void SetGradient(TColor base, TColor color);
    // The visible panels, top to bottom.
    std::vector<TCategoryPanel*> Panels() const;
    // The height of the stacked panels, the scrolled distance and its largest value.
    int ContentHeight() const { return contentHeight_; }
    int ScrollPosition() const;
    int ScrollRange() const;
    void SetScrollPosition(int value);
    // Scrolls by (dx, dy) as the control library does (content moves down for dy > 0)
    // and stacks the panels again; (0, 0) only re-arranges them.
    void ScrollBy(int dx, int dy);
    // Scrolls so that the panel's header and as much of it as fits are in view.
    void ScrollInView(TCategoryPanel* panel);

    TRect ClientRect() const override;
    bool ArrangesChildren() const override { return true; }
    void AlignControls(TRect& rect) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TImageList* images_ = nullptr;
    TFont headerFont_;
    int headerHeight_ = 28;
    TColor gradientBase_ = clWindow;
    TColor gradient_ = RGB(0xEE, 0xF0, 0xF3);
    int contentHeight_ = 0;
};

// A bar that the user drags to resize the control aligned on the same side just
// before it (by Align order).
class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* owner);
    int MinSize() const { return minSize_; }
    void SetMinSize(int value) { minSize_ = value; }
    // Resizes the neighbour as a drag by `delta` pixels would (layer internals and tests).
    void DragBy(int delta);
    TNotifyEvent OnMoved;
    // Asked before each resize with the neighbour's new size: may change it, or refuse.
    std::function<void(TObject* sender, int& newSize, bool& accept)> OnCanResize;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TControl* FindNeighbour() const;
    int minSize_ = 30;
    bool dragging_ = false;
    TPoint dragStart_;
};

// A picture: drawn at the top-left, centred, or stretched (keeping its proportions
// when Proportional is set).
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    TBitmap& Picture();
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool value);
    // Repaints after the picture was changed.
    void PictureChanged() { Invalidate(); }
    // Where the picture lands in the control.
    TRect DestRect() const;
    void Paint() override;

private:
    std::unique_ptr<TBitmap> picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool proportional_ = false;
};

// Calls OnTimer every Interval milliseconds while Enabled. In test mode timers never
// fire by themselves: tests fire them with hooks::FireTimer.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    TNotifyEvent OnTimer;
    // layer internals: one tick.
    void Tick();

private:
    void Apply();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    unsigned interval_ = 1000;
    bool enabled_ = true;
};

// A group box of radio buttons, one per item, in Columns columns filled top to bottom.
// ItemIndex is the checked item (-1: none). OnClick fires whenever ItemIndex changes
// to an item, by the user's click or set by code (as a check box's OnClick does).
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* owner);
    ~TRadioGroup() override;
    TStrings& Items();
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    int Columns() const { return columns_; }
    void SetColumns(int value);
    // The button of an item (tests click it as the user would).
    TRadioButton* Buttons(int index) const;
    void Resize() override;

    // layer internals: the items changed.
    void ItemsChanged();

private:
    class Items_;
    void ButtonClicked(TRadioButton* button);
    void ArrangeButtons();
    std::unique_ptr<TStrings> items_;
    std::vector<TRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
};

// An edit with its label above it. The label moves, shows and enables with the edit;
// place the edit with SetBounds.
class TLabeledEdit : public TEdit {
public:
    explicit TLabeledEdit(TComponent* owner);
    TLabel* EditLabel() const { return label_; }
    int LabelSpacing() const { return labelSpacing_; }
    void SetLabelSpacing(int value);
    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;

private:
    void PlaceLabel();
    TLabel* label_ = nullptr;
    int labelSpacing_ = 3;
};

} // namespace vcl
