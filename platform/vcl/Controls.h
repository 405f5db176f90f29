#pragma once
// TControl and TWinControl: the base of every control. Each control wraps one toolkit
// widget (hidden behind detail::ControlImpl) and has a handle for window messages.
// Positions, sizes and the Align / margins / anchors layout are computed here, not by
// toolkit layouts: a parent lays out its children whenever its client area, a child's
// size, alignment or visibility changes.
#include "platform/rtl/MainQueue.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

namespace detail {
struct ControlImpl;
}

class TWinControl;
class TForm;
class TPopupMenu;

struct TMargins {
    int Left = 3;
    int Top = 3;
    int Right = 3;
    int Bottom = 3;
    friend bool operator==(const TMargins&, const TMargins&) = default;
};

struct TPadding {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TPadding&, const TPadding&) = default;
};

// Minimum and maximum size; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char16_t& key)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// The mouse wheel turned over a control: the delta is 120 per notch (positive away from
// the user), the point in the control's coordinates; setting handled stops the default
// scrolling.
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
// Owner drawing of list items (combo and list boxes): paint on control->Canvas().
using TDrawItemEvent = std::function<void(TWinControl* control, int index, const TRect& rect, TOwnerDrawState state)>;
using TMeasureItemEvent = std::function<void(TWinControl* control, int index, int& height)>;

class TControl : public TComponent {
public:
    ~TControl() override;

    // ---- identity and messages
    HWND Handle() const { return handle_; }
    // Handles a message; forms and frames override it and call the inherited one for
    // what they do not handle.
    virtual void Dispatch(TMessage& message);
    std::intptr_t Perform(uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // The token of calls queued for this control (worker results); detached when the
    // control is destroyed.
    const rtl::TCallToken& CallToken() const { return callTarget_.Token(); }

    // ---- parent and position
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The area children are placed in, in the control's own coordinates.
    virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    // Sets the size so that the client area gets this size.
    void SetClientWidth(int width) { SetWidth(width_ - ClientWidth() + width); }
    void SetClientHeight(int height) { SetHeight(height_ - ClientHeight() + height); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    bool AlignWithMargins() const { return alignWithMargins_; }
    void SetAlignWithMargins(bool value);
    const TMargins& Margins() const { return margins_; }
    void SetMargins(int left, int top, int right, int bottom);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);
    const TSizeConstraints& Constraints() const { return constraints_; }
    void SetConstraints(int minWidth, int minHeight, int maxWidth = 0, int maxHeight = 0);

    // ---- state
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible itself and every parent visible.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(const std::u16string& caption);
    const std::u16string& Text() const { return GetText(); }
    void SetText(const std::u16string& text) { SetTextValue(text); }
    const std::u16string& Hint() const { return hint_; }
    void SetHint(const std::u16string& hint) { hint_ = hint; }
    // Hints show when ShowHint is set, or when ParentShowHint is set and the parent shows them.
    bool ShowHint() const;
    void SetShowHint(bool value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value) { parentShowHint_ = value; }

    // The control's font; changing it makes the control stop following its parent's.
    TFont& Font() { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);

    // The canvas of OnPaint and owner drawing; outside painting it measures text.
    TCanvas* Canvas();
    void Invalidate();
    void Repaint();
    void BringToFront();
    void SendToBack();

    // Fires OnClick (buttons also set their form's ModalResult).
    virtual void Click();

    // ---- events
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    // Paint on Canvas() (after the control's own drawing).
    TNotifyEvent OnPaint;

    // ---- layer internals
    detail::ControlImpl& Impl() const { return *impl_; }
    // The control's state of the anchors layout (set when its bounds are set by code).
    struct AnchorState {
        int parentWidth = -1;
        int parentHeight = -1;
        TRect bounds;
    };
    AnchorState& Anchoring() { return anchoring_; }
    // Called by the parent's layout: moves without recording anchor distances.
    void PlaceBounds(int left, int top, int width, int height);
    virtual void Resize();
    virtual void Paint();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    // Fires OnMouseWheel; true when the event was handled.
    virtual bool MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    // The toolkit resized or moved a window (forms).
    void WidgetResized(int width, int height);
    void WidgetMoved(int left, int top);
    // Sort key of aligned siblings (position when set by code, else creation order).
    int64_t AlignOrderKey() const;
    // Takes the parent's font (ParentFont) without giving up ParentFont.
    void InheritFont(const TFont& font);
    // Applies Font and Color to the widget.
    virtual void FontChanged();
    virtual void ColorChanged();
    // Recomputes the size of auto-sized controls.
    virtual void AdjustSize() {}
    // The width a control aligned to the left or right takes when `room` pixels are
    // left beside its aligned siblings (a tool bar sized to its buttons gives up the
    // buttons that do not fit); by default its own width.
    virtual int AlignedWidth(int room) { return (void)room, Width(); }

protected:
    // Controls are created by derived classes, which pass their widget's bridge.
    TControl(TComponent* owner, detail::ControlImpl* impl);
    void Notification(TComponent* component, TOperation operation) override;
    // Default message handling: nothing.
    virtual void DefaultHandler(TMessage& message);
    virtual void CaptionChanged() {}
    // Text and SetText map to the caption unless a control has its own text.
    virtual const std::u16string& GetText() const { return caption_; }
    virtual void SetTextValue(const std::u16string& text) { SetCaption(text); }
    // Asks the parent to lay out its children again.
    void RequestParentAlign();
    void SetBoundsCore(int left, int top, int width, int height, bool fromLayout);
    // Auto-sizing: a new size that keeps the control's place in its aligned row.
    void AutoSizeTo(int width, int height);

    std::unique_ptr<detail::ControlImpl> impl_;

private:
    HWND handle_ = 0;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = TAlign::alNone;
    bool alignWithMargins_ = false;
    TMargins margins_;
    TAnchors anchors_ = akTopLeft;
    TSizeConstraints constraints_;
    AnchorState anchoring_;
    bool visible_ = true;
    bool enabled_ = true;
    std::u16string caption_;
    std::u16string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    bool parentFont_ = true;
    TFont font_;
    TColor color_ = clDefault;
    bool parentColor_ = true;
    TCursor cursor_ = crDefault;
    TPopupMenu* popupMenu_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
    rtl::TCallTarget callTarget_;
    bool inheritingFont_ = false;
    bool explicitPos_ = false;
    bool autoSizing_ = false;
    uint64_t seq_ = 0;
};

class TWinControl : public TControl {
public:
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
    bool ContainsControl(const TControl* control) const;

    const TPadding& Padding() const { return padding_; }
    void SetPadding(int left, int top, int right, int bottom);

    // ---- focus and keyboard
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    // Visible and enabled, with every parent, and shown by each (a collapsed panel hides
    // its children): a hidden or folded control never takes the focus.
    virtual bool CanFocus() const;
    // Whether the children are in view; false while a container folds them away.
    virtual bool ShowsChildren() const { return true; }
    void SetFocus();
    bool Focused() const;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // ---- layout
    // Suspends the layout (nested); EnableAlign lays out once when the count reaches 0.
    void DisableAlign();
    void EnableAlign();
    // Lays the children out now.
    void Realign();
    // Lays out after `moved` was placed by code: on a tie of positions it goes first.
    void RealignFor(TControl* moved);
    // True for containers that place every child themselves (flow and grid panels,
    // panel groups): a child's size or visibility set by code lays them out again,
    // whatever the child's Align.
    virtual bool ArrangesChildren() const { return false; }

    // ---- layer internals
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // Children in tab order.
    std::vector<TWinControl*> TabList() const;
    void UpdateTabChain();
    void Resize() override;
    virtual void DoEnter();
    virtual void DoExit();
    // Key handling of this control; true when consumed.
    virtual bool WantsKey(WORD key, TShiftState shift) const;
    // The key events of this control: the defaults fire OnKeyDown, OnKeyUp and
    // OnKeyPress; a control that handles keys itself overrides them (a key set to 0 is
    // consumed).
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);

protected:
    TWinControl(TComponent* owner, detail::ControlImpl* impl);
    virtual void AlignControls(TRect& rect);

private:
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabOrder_;
    TPadding padding_;
    bool tabStop_ = true;
    int alignDisabled_ = 0;
    bool alignPending_ = false;
    bool aligning_ = false;
    TControl* moved_ = nullptr;
};

// A control that draws itself entirely in OnPaint.
class TPaintBox : public TControl {
public:
    explicit TPaintBox(TComponent* owner);
};

// A focusable control that draws itself entirely in Paint (views of their own, such as
// charts); it takes the keyboard focus on a click.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
};

// The form a control sits on (null when none).
TForm* GetParentForm(const TControl* control);
// The control of a handle (null when gone).
TControl* FindControl(HWND handle);

} // namespace vcl
