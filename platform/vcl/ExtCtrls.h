#pragma once
// Panel, splitter, image, timer, radio group, labelled edit.
#include "platform/vcl/Controls.h"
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
