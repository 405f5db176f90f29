/*
 * Ties each control object to its toolkit widget and routes the toolkit's events and queued
 * messages back to the control. Each control gets an integer handle from a locked registry when it
 * is built and loses it in its destructor, so PostMessage and SendMessage reach only live
 * controls. An EventBridge event filter on the control's widget turns paint, mouse, key, focus,
 * resize and window events into the control's virtual methods, each run through Guard so an
 * exception is reported to Application and the event loop goes on. TControl keeps bounds, font,
 * colour and visibility and pushes them to the widget. TWinControl owns its children, their tab
 * order and their layout by Align, then by anchors.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/detail/Bridge.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace vcl {

// ---- handles -------------------------------------------------------------------------
namespace {

// Guards g_handles and g_nextHandle; RegisterHandle, UnregisterHandle and FindControl each take it
// before touching them.
std::mutex g_handleMutex;
// Handle to control; an entry exists from a control's constructor until its destructor, so a
// handle that is not found means the control is gone or never existed.
std::unordered_map<HWND, TControl*> g_handles;
// Counts up from 1, so 0 is never a handle and a freed handle is not handed out again while the
// counter runs.
HWND g_nextHandle = 1;
// Creation order of controls; AlignOrderKey uses it to order controls that were never positioned
// by code.
uint64_t g_nextSeq = 1;

// Hands out the next handle and maps it to the control, both under the lock.
HWND RegisterHandle(TControl* control)
{
    std::lock_guard<std::mutex> lock(g_handleMutex);
    const HWND h = g_nextHandle++;
    g_handles[h] = control;
    return h;
}

// Erasing a handle that is not in the map does nothing.
void UnregisterHandle(HWND h)
{
    std::lock_guard<std::mutex> lock(g_handleMutex);
    g_handles.erase(h);
}

} // namespace

// Null for a handle that was never registered or whose control has been destroyed.
TControl* FindControl(HWND handle)
{
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto it = g_handles.find(handle);
    return it == g_handles.end() ? nullptr : it->second;
}

bool IsWindow(HWND handle) { return FindControl(handle) != nullptr; }

// Returns false at once for an unknown handle; otherwise the dispatch is queued for the main
// thread and true is returned, and the message's Result is dropped.
bool PostMessage(HWND handle, uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!IsWindow(handle))
        return false;
    rtl::QueueMainCall([handle, msg, wParam, lParam] {
        // The handle is looked up when the message's turn comes: a control destroyed
        // in between no longer has it, and the message is dropped.
        TControl* control = FindControl(handle);
        // CanFire also drops the message while the control or any ancestor is being destroyed.
        if (!control || !detail::CanFire(control))
            return;
        TMessage m{msg, wParam, lParam, 0};
        detail::Guard([&] { control->Dispatch(m); });
    });
    return true;
}

// Runs the handler at once, with no Guard, so an exception reaches the caller; an unknown handle
// returns 0, the same as a handler that leaves Result at 0.
std::intptr_t SendMessage(HWND handle, uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    TControl* control = FindControl(handle);
    if (!control)
        return 0;
    TMessage m{msg, wParam, lParam, 0};
    control->Dispatch(m);
    return m.Result;
}

// Walks to the topmost ancestor and returns it only if it is a form: a form with no parent returns
// itself, and a control whose topmost ancestor is not a form gives null.
TForm* GetParentForm(const TControl* control)
{
    const TControl* c = control;
    while (c && c->Parent())
        c = c->Parent();
    return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

// ---- bridge --------------------------------------------------------------------------
namespace detail {

// False for null and when the control or any ancestor is Destroying; for example, a button on a
// panel whose form is being freed cannot fire.
bool CanFire(const TControl* control)
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c->Destroying())
            return false;
    return control != nullptr;
}

void Fire(const TControl* control, const std::function<void()>& call)
{
    if (CanFire(control))
        Guard(call);
}

// A throwing call is reported and swallowed, so the caller goes on; values the call was to set
// keep their starting values (a "handled" flag stays false).
void Guard(const std::function<void()>& call)
{
    try {
        call();
    } catch (const hooks::ETestHook&) {
        // Already reported to the test; the handler that waited for an answer ends here.
    } catch (const std::exception& e) {
        Application->HandleException(e);
    } catch (...) {
        Application->HandleException(std::runtime_error("unknown exception"));
    }
}

// Cursors with no toolkit match, crDefault among them, fall back to the arrow.
Qt::CursorShape CursorShapeOf(TCursor cursor)
{
    switch (cursor) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crNone: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

namespace {
struct KeyPair {
    int qt;
    WORD vk;
};
// Searched in order in both directions, so the first pair wins: VK_TAB maps back to Key_Tab rather
// than Key_Backtab, and VK_RETURN back to Key_Return.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB}, {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE}, {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME}, {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN}, {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP},
    {Qt::Key_Menu, VK_APPS}, {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Slash, VK_DIVIDE},
};
} // namespace

// The toolkit's codes for A-Z and 0-9 equal their character codes, as the virtual keys do, so they
// pass through; F keys are offset (Key_F3 gives VK_F1 + 2); any other unlisted key gives 0.
WORD VkOf(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<WORD>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<WORD>(VK_F1 + (qtKey - Qt::Key_F1));
    for (const auto& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

// Inverse of VkOf with the same ranges; 0 for a virtual key with no pair.
int QtKeyOf(WORD vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + (vk - VK_F1);
    for (const auto& k : kKeys)
        if (k.vk == vk)
            return k.qt;
    return 0;
}

// Builds the shift set from both modifier keys and held mouse buttons.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

namespace {
// Any button other than right and middle, extra buttons included, counts as the left button.
TMouseButton ButtonOf(Qt::MouseButton b)
{
    if (b == Qt::RightButton)
        return TMouseButton::mbRight;
    if (b == Qt::MiddleButton)
        return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}
} // namespace

// One per control, installed on its widget and on any extra widgets; ControlImpl's destructor
// nulls control so late events pass straight through. resending marks a replacement key event
// being sent on to the widget.
class EventBridge : public QObject {
public:
    explicit EventBridge(TControl* c) : control(c) {}
    TControl* control;
    bool resending = false;

    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    // Points from an extra widget are mapped into the control's own widget, so handlers always get
    // the control's coordinates.
    TPoint Local(QObject* obj, const QPointF& p) const
    {
        QWidget* from = qobject_cast<QWidget*>(obj);
        QPoint pt = p.toPoint();
        if (from && from != control->Impl().widget)
            pt = from->mapTo(control->Impl().widget, pt);
        return TPoint{pt.x(), pt.y()};
    }
    bool Key(QObject* obj, QKeyEvent* e);
};

// Runs the key-down step, then the key-press step; returning true keeps the event from the widget.
bool EventBridge::Key(QObject* obj, QKeyEvent* e)
{
    auto* wc = dynamic_cast<TWinControl*>(control);
    // A replacement event sent below returns here with resending set, and the widget types it
    // without the handlers seeing it twice.
    if (!wc || resending)
        return false;
    TForm* form = GetParentForm(wc);
    WORD key = VkOf(e->key());
    const TShiftState shift = ShiftOf(e->modifiers());
    // With a form, the form decides whether the key is handled; without one, the key counts as
    // handled when KeyDown set it to 0. An unmapped key (0) skips KeyDown but may still type a
    // character.
    bool handled = false;
    Guard([&] {
        if (key) {
            if (form)
                handled = form->HandleKeyDown(wc, key, shift);
            else {
                wc->KeyDown(key, shift);
                handled = key == 0;
            }
        }
    });
    if (handled)
        return true;
    // Return and Backspace type a character as well; other control characters do not.
    // The Delete key comes with the character DEL (0x7F) on X11: it is a key, never a
    // character typed, or a list's type-ahead would search for it and a field's filter
    // of typed characters could swallow the key.
    const QString text = e->text();
    const char16_t typed = text.isEmpty() ? 0 : text[0].unicode();
    // For example Tab (0x09) and Escape (0x1B) return here and go to the widget unchanged, while
    // Return (0x0D) and Backspace (0x08) reach KeyPress.
    if ((typed < 0x20 && typed != 0x0D && typed != 0x08) || typed == 0x7F)
        return false;
    char16_t ch = typed;
    const char16_t original = ch;
    Guard([&] {
        if (form)
            form->HandleKeyPress(wc, ch);
        else
            wc->KeyPress(ch);
    });
    // The handler set the character to 0: it is swallowed.
    if (ch == 0)
        return true;
    // A replaced character, say 'a' turned into 'A', is sent to the same widget as a new event
    // with key 0 and the new text, and the original is consumed.
    if (ch != original) {
        // The handler replaced the character: deliver the new one instead.
        QKeyEvent replaced(e->type(), 0, e->modifiers(), QString(QChar(ch)));
        resending = true;
        QCoreApplication::sendEvent(obj, &replaced);
        resending = false;
        return true;
    }
    return false;
}

// Returning true stops the event; false lets the widget process it as usual.
bool EventBridge::eventFilter(QObject* obj, QEvent* e)
{
    TControl* c = control;
    // With the control gone or being torn down, every event goes to the widget untouched.
    if (!c || !CanFire(c))
        return false;
    ControlImpl& impl = c->Impl();
    switch (e->type()) {
    case QEvent::Paint:
        // Only the control's own widget is painted; inPaint stops a nested paint of the same
        // control. Unless paintsOnly, the widget paints itself first and Paint draws over it.
        if (obj == impl.widget && impl.paints && !impl.inPaint) {
            impl.inPaint = true;
            if (!impl.paintsOnly)
                static_cast<QObject*>(impl.widget)->event(e);
            {
                // The painter lives only in this block, so it ends before inPaint is cleared. The
                // canvas takes the control's font and its colour, or clBtnFace when that is
                // clDefault, before Paint.
                QPainter painter(impl.widget);
                TCanvas* canvas = c->Canvas();
                canvas->Font().Assign(c->Font());
                canvas->Brush().SetColor(c->Color() == clDefault ? clBtnFace : c->Color());
                canvas->Brush().SetStyle(TBrushStyle::bsSolid);
                CanvasBinding bind(*canvas, painter);
                Guard([&] { c->Paint(); });
            }
            impl.inPaint = false;
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        // A hook set by the control may take a left press itself; then MouseDown does not fire.
        if (impl.mousePressHook && me->button() == Qt::LeftButton) {
            bool consumed = false;
            Guard([&] { consumed = impl.mousePressHook(me); });
            if (consumed)
                return true;
        }
        const TPoint p = Local(obj, me->position());
        Guard([&] { c->MouseDown(ButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()), p.X, p.Y); });
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        const TPoint p = Local(obj, me->position());
        Guard([&] { c->MouseUp(ButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()), p.X, p.Y); });
        // Click fires only for a left release inside the control and only if MouseUp did not start
        // its destruction; pressing and dragging out to x = -3 gives no click.
        if (impl.clicksOnMouseUp && me->button() == Qt::LeftButton && CanFire(c) &&
            Rect(0, 0, c->Width(), c->Height()).Contains(p))
            Guard([&] { c->Click(); });
        break;
    }
    // Double clicks carry no position; only DblClick fires.
    case QEvent::MouseButtonDblClick:
        Guard([&] { c->DblClick(); });
        break;
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        const TPoint p = Local(obj, me->position());
        Guard([&] { c->MouseMove(ShiftOf(me->modifiers(), me->buttons()), p.X, p.Y); });
        break;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        const TPoint p = Local(obj, we->position());
        bool handled = false;
        // The wheel's vertical angle is passed as the delta; an unhandled wheel still scrolls the
        // widget.
        Guard([&] { handled = c->MouseWheel(ShiftOf(we->modifiers(), we->buttons()), we->angleDelta().y(), p); });
        if (handled)
            return true;
        break;
    }
    case QEvent::ContextMenu: {
        // The nearest control up the parent chain that has a popup menu shows it; the popup
        // component is the control clicked, not the one owning the menu. With no menu the widget
        // gets the event.
        for (TControl* t = c; t; t = t->Parent())
            if (TPopupMenu* menu = t->PopupMenu()) {
                const QPoint g = static_cast<QContextMenuEvent*>(e)->globalPos();
                menu->SetPopupComponent(c);
                Guard([&] { menu->Popup(g.x(), g.y()); });
                return true;
            }
        break;
    }
    case QEvent::KeyPress:
        return Key(obj, static_cast<QKeyEvent*>(e));
    case QEvent::KeyRelease:
        // KeyUp fires with the mapped key, even 0, and is skipped for a replacement being re-sent.
        if (auto* wc = dynamic_cast<TWinControl*>(c); wc && !resending) {
            WORD key = VkOf(static_cast<QKeyEvent*>(e)->key());
            Guard([&] { wc->KeyUp(key, ShiftOf(static_cast<QKeyEvent*>(e)->modifiers())); });
        }
        break;
    case QEvent::FocusIn:
        // In test mode the toolkit's focus is not reported to the form; SetFocus reports it
        // itself.
        if (!InTestMode())
            if (auto* wc = dynamic_cast<TWinControl*>(c))
                if (TForm* f = GetParentForm(wc))
                    Guard([&] { f->FocusChanged(wc); });
        break;
    case QEvent::Resize:
        // Only top-level windows report sizes back, since children's sizes are set through
        // SetBoundsCore; a window sized by the user updates the control here.
        if (obj == impl.widget && impl.widget->isWindow()) {
            const QSize s = impl.widget->size();
            Guard([&] { c->WidgetResized(s.width(), s.height()); });
        }
        break;
    case QEvent::Move:
        // Stores the new position without firing anything.
        if (obj == impl.widget && impl.widget->isWindow())
            c->WidgetMoved(impl.widget->geometry().x(), impl.widget->geometry().y());
        break;
    case QEvent::ToolTip:
        // The tool tip event is always consumed, so the toolkit never shows its own tip; the
        // control's Hint is shown only when ShowHint allows it.
        if (c->ShowHint() && !c->Hint().empty())
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), Q(c->Hint()), impl.widget);
        else
            QToolTip::hideText();
        return true;
    case QEvent::FontChange:
        if (obj == impl.widget)
            c->AdjustSize();
        break;
    case QEvent::Close:
        // The form's Close decides; the toolkit's close is ignored so it never closes the window
        // on its own.
        if (auto* f = dynamic_cast<TForm*>(c); f && obj == impl.widget) {
            Guard([&] { f->Close(); });
            e->ignore();
            return true;
        }
        break;
    case QEvent::WindowActivate:
        if (auto* f = dynamic_cast<TForm*>(c); f && !InTestMode() && obj == impl.widget)
            Guard([&] { f->Activated(); });
        break;
    case QEvent::WindowDeactivate:
        if (auto* f = dynamic_cast<TForm*>(c); f && !InTestMode() && obj == impl.widget)
            Guard([&] { f->Deactivated(); });
        break;
    default:
        break;
    }
    return false;
}

// client (where children go) and keyTarget (what takes focus) start as the widget itself; the
// focus policy is remembered so SetTabStop can put it back.
ControlImpl::ControlImpl(QWidget* w) : widget(w), client(w), keyTarget(w), defaultFocusPolicy(w->focusPolicy()) {}

// Nulling the bridge's control first makes events raised while the widget is deleted pass through;
// the bridge goes last because it is the widget's event filter.
ControlImpl::~ControlImpl()
{
    if (bridge)
        bridge->control = nullptr;
    if (widget) {
        widget->blockSignals(true);
        delete widget;
    }
    delete bridge;
}

// The bridge is owned by ControlImpl and deleted in its destructor.
void Attach(TControl* control, ControlImpl& impl)
{
    impl.bridge = new EventBridge(control);
    impl.widget->installEventFilter(impl.bridge);
}

// Extra widgets feed the same bridge, so their events reach the same control.
void AttachExtra(TControl* control, QWidget* extra)
{
    extra->installEventFilter(control->Impl().bridge);
}

} // namespace detail

using detail::Q;

// ---- TControl ------------------------------------------------------------------------

TControl::TControl(TComponent* owner, detail::ControlImpl* impl) : TComponent(owner), impl_(impl)
{
    // The handle, sequence number and bridge are in place before any derived constructor runs.
    handle_ = RegisterHandle(this);
    seq_ = g_nextSeq++;
    detail::Attach(this, *impl_);
    // A font changed by code rather than inherited clears parentFont_, so later font changes of
    // the parent no longer reach this control.
    font_.OnChange = [this] {
        if (!inheritingFont_)
            parentFont_ = false;
        FontChanged();
    };
}

// Destroying is set first so CanFire refuses events and queued messages during teardown; the
// handle goes before the widget, so a message queued now finds nothing.
TControl::~TControl()
{
    SetDestroying();
    UnregisterHandle(handle_);
    callTarget_.Detach();
    // Leaving the parent's lists here is what lets TWinControl's destructor loop end.
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = nullptr;
    canvas_.reset();
    impl_.reset();
}

// By default no handler runs and Result stays 0, so Perform and SendMessage return 0.
void TControl::Dispatch(TMessage& message) { DefaultHandler(message); }

void TControl::DefaultHandler(TMessage&) {}

std::intptr_t TControl::Perform(uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    TMessage m{msg, wParam, lParam, 0};
    Dispatch(m);
    return m.Result;
}

// Clears the popup menu when it is removed, so the context menu event never reaches a freed menu.
void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == popupMenu_)
        popupMenu_ = nullptr;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    // Only the control itself is refused as its parent.
    if (parent == this)
        throw std::logic_error("a control cannot be its own parent");
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (parent) {
        // The widget goes into the parent's client area with the stored bounds; the parent's
        // current client size and these bounds become the anchoring baseline, then the parent lays
        // out again.
        impl_->widget->setParent(parent->Impl().client);
        impl_->widget->setGeometry(left_, top_, width_, height_);
        parent->InsertControl(this);
        if (parentFont_)
            InheritFont(parent->Font());
        anchoring_.parentWidth = parent->ClientWidth();
        anchoring_.parentHeight = parent->ClientHeight();
        anchoring_.bounds = BoundsRect();
        impl_->widget->setVisible(visible_);
        parent->Realign();
    } else {
        // Without a parent the widget is hidden and detached; visible_ is kept for a later
        // SetParent.
        impl_->widget->hide();
        impl_->widget->setParent(nullptr);
    }
}

// Code placement: records the anchoring baseline and may make the parent lay out again.
void TControl::SetBounds(int left, int top, int width, int height) { SetBoundsCore(left, top, width, height, false); }

// Layout placement: moves the control without touching the baseline or explicitPos_ and without a
// new layout.
void TControl::PlaceBounds(int left, int top, int width, int height) { SetBoundsCore(left, top, width, height, true); }

void TControl::SetBoundsCore(int left, int top, int width, int height, bool fromLayout)
{
    // A limit of 0 or less means none: with MinWidth 50 a width of 30 becomes 50, then negative
    // sizes are raised to 0.
    if (constraints_.MinWidth > 0 && width < constraints_.MinWidth)
        width = constraints_.MinWidth;
    if (constraints_.MaxWidth > 0 && width > constraints_.MaxWidth)
        width = constraints_.MaxWidth;
    if (constraints_.MinHeight > 0 && height < constraints_.MinHeight)
        height = constraints_.MinHeight;
    if (constraints_.MaxHeight > 0 && height > constraints_.MaxHeight)
        height = constraints_.MaxHeight;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool moved = left != left_ || top != top_;
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (!fromLayout) {
        // Once code places the control outside AutoSizeTo, its position stays explicit and orders
        // it among aligned controls.
        explicitPos_ = explicitPos_ || !autoSizing_;
        if (parent_) {
            anchoring_.parentWidth = parent_->ClientWidth();
            anchoring_.parentHeight = parent_->ClientHeight();
        }
        anchoring_.bounds = BoundsRect();
    }
    // The widget and Resize are touched only on a real change.
    if (moved || resized)
        impl_->widget->setGeometry(left, top, width, height);
    if (resized)
        Resize();
    // Only aligned controls or children of a parent that arranges them start a new layout, with
    // this control winning ties.
    if ((moved || resized) && !fromLayout && parent_ && !parent_->Destroying() &&
        (align_ != TAlign::alNone || parent_->ArrangesChildren()))
        parent_->RealignFor(this);
}

// Sizes the control without marking its position as explicit.
void TControl::AutoSizeTo(int width, int height)
{
    autoSizing_ = true;
    SetBoundsCore(left_, top_, width, height, false);
    autoSizing_ = false;
}

// The toolkit's own size change: stored and Resize fires, but the widget is not set again and the
// parent does not lay out.
void TControl::WidgetResized(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    Resize();
}

void TControl::WidgetMoved(int left, int top)
{
    left_ = left;
    top_ = top;
}

// Controls never placed by code sort after all placed ones, by creation, since 2^40 exceeds any
// coordinate. Bottom and right bars sort by their far edge negated: a bottom bar at top 300,
// height 20 (-320) comes before one at top 280 (-300), so the lower one takes the bottom edge
// first.
int64_t TControl::AlignOrderKey() const
{
    if (!explicitPos_)
        return (int64_t{1} << 40) + static_cast<int64_t>(seq_);
    switch (align_) {
    case TAlign::alTop: return top_;
    case TAlign::alBottom: return -(top_ + height_);
    case TAlign::alLeft: return left_;
    case TAlign::alRight: return -(left_ + width_);
    default: return 0;
    }
}

// Mapped through the client widget, so client coordinates start inside any frame.
TPoint TControl::ClientToScreen(TPoint p) const
{
    const QPoint g = impl_->client->mapToGlobal(QPoint(p.X, p.Y));
    return TPoint{g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    const QPoint l = impl_->client->mapFromGlobal(QPoint(p.X, p.Y));
    return TPoint{l.x(), l.y()};
}

// Skipped while the parent is being destroyed.
void TControl::RequestParentAlign()
{
    if (parent_ && !parent_->Destroying())
        parent_->Realign();
}

void TControl::SetAlign(TAlign align)
{
    if (align_ == align)
        return;
    align_ = align;
    RequestParentAlign();
}

void TControl::SetAlignWithMargins(bool value)
{
    if (alignWithMargins_ == value)
        return;
    alignWithMargins_ = value;
    // Margins matter only for aligned controls, so others do not make the parent lay out again.
    if (align_ != TAlign::alNone)
        RequestParentAlign();
}

void TControl::SetMargins(int left, int top, int right, int bottom)
{
    margins_ = TMargins{left, top, right, bottom};
    if (alignWithMargins_ && align_ != TAlign::alNone)
        RequestParentAlign();
}

// Records the parent's client size and the bounds now as the baseline anchors are measured from.
void TControl::SetAnchors(TAnchors anchors)
{
    anchors_ = anchors;
    if (parent_) {
        anchoring_.parentWidth = parent_->ClientWidth();
        anchoring_.parentHeight = parent_->ClientHeight();
    }
    anchoring_.bounds = BoundsRect();
}

// Limits of 0 or less are passed to the toolkit as no limit. The bounds are set again to apply
// them, as layout placement for a control never placed by code so its baseline is not recorded
// anew.
void TControl::SetConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    constraints_ = TSizeConstraints{minWidth, minHeight, maxWidth, maxHeight};
    impl_->widget->setMinimumSize(std::max(minWidth, 0), std::max(minHeight, 0));
    impl_->widget->setMaximumSize(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX, maxHeight > 0 ? maxHeight : QWIDGETSIZE_MAX);
    SetBoundsCore(left_, top_, width_, height_, !explicitPos_);
}

// The widget is shown or hidden only when parented; SetParent applies visible_ otherwise.
void TControl::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (parent_) {
        impl_->widget->setVisible(visible);
        if (align_ != TAlign::alNone || parent_->ArrangesChildren())
            RequestParentAlign();
    }
}

// Showing needs every control up the chain to be visible; a form with no parent counts as showing
// whenever visible_ is set, even while its widget is hidden.
bool TControl::Showing() const
{
    if (!visible_)
        return false;
    if (parent_)
        return parent_->Showing();
    return impl_->widget->isVisible() || dynamic_cast<const TForm*>(this) != nullptr;
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    impl_->widget->setEnabled(enabled);
}

void TControl::SetCaption(const std::u16string& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    CaptionChanged();
}

// Application's setting overrides all; with parentShowHint_ the value comes from the parent, and
// only a control without a parent uses its own.
bool TControl::ShowHint() const
{
    if (!Application->ShowHint())
        return false;
    if (!parentShowHint_)
        return showHint_;
    return parent_ ? parent_->ShowHint() : showHint_;
}

// Setting it by code ends following the parent.
void TControl::SetShowHint(bool value)
{
    showHint_ = value;
    parentShowHint_ = false;
}

// Turning it on copies the parent's font now; turning it off keeps the current font.
void TControl::SetParentFont(bool value)
{
    parentFont_ = value;
    if (value && parent_)
        InheritFont(parent_->Font());
}

// The flag keeps the font's OnChange from treating this copy as a font set by code.
void TControl::InheritFont(const TFont& font)
{
    inheritingFont_ = true;
    font_.Assign(font);
    inheritingFont_ = false;
}

// Applies the font, sets the text colours, passes the font to children that follow it, then lets
// the control adjust its size.
void TControl::FontChanged()
{
    QFont f = detail::QFontOf(font_);
    impl_->widget->setFont(f);
    const bool ownColor = font_.Color() != clWindowText && font_.Color() != clDefault;
    QPalette pal = impl_->widget->palette();
    // A colour set back to the default takes the application's again.
    const QPalette standard = QApplication::palette(impl_->widget);
    const QColor c = detail::QColorOf(font_.Color());
    // A font coloured clRed turns the three text roles red; set back to clWindowText, the roles
    // now differ from the application's and take its colours back.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        if (ownColor || pal.color(role) != standard.color(role)) {
            pal.setColor(role, ownColor ? c : standard.color(role));
            impl_->widget->setPalette(pal);
        }
    if (auto* wc = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < wc->ControlCount(); ++i)
            if (wc->Controls(i)->ParentFont())
                wc->Controls(i)->InheritFont(font_);
    AdjustSize();
}

// clDefault means the parent's colour.
void TControl::SetColor(TColor color)
{
    color_ = color;
    parentColor_ = color == clDefault;
    ColorChanged();
}

void TControl::SetParentColor(bool value)
{
    parentColor_ = value;
    if (value)
        color_ = clDefault;
    ColorChanged();
}

void TControl::ColorChanged()
{
    QWidget* w = impl_->widget;
    // An empty palette lets the widget take its parent's colours, but it also drops the text
    // colours, so an own font colour is applied again.
    if (color_ == clDefault) {
        w->setAutoFillBackground(false);
        w->setPalette(QPalette());
        if (font_.Color() != clWindowText)
            FontChanged();
        return;
    }
    QPalette pal = w->palette();
    // Window and Base are both set so plain and editing widgets both show the colour; auto-fill
    // makes the widget paint its Window colour.
    pal.setColor(QPalette::Window, detail::QColorOf(color_));
    pal.setColor(QPalette::Base, detail::QColorOf(color_));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void TControl::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    if (cursor == crDefault)
        impl_->widget->unsetCursor();
    else
        impl_->widget->setCursor(detail::CursorShapeOf(cursor));
}

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    SetLink(popupMenu_, menu);
}

// Made on first use with the control's font; the paint path copies the font again each time.
TCanvas* TControl::Canvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        canvas_->Font().Assign(font_);
    }
    return canvas_.get();
}

// Schedules a repaint of the widget, its inner client area and a scroll area's viewport; Repaint
// below paints them at once.
void TControl::Invalidate()
{
    impl_->widget->update();
    // Controls that paint in an inner area (the draw grid) repaint it as well.
    if (impl_->client != impl_->widget)
        impl_->client->update();
    // Lists and other scrolling widgets draw their content in their viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(impl_->widget))
        area->viewport()->update();
}

void TControl::Repaint()
{
    impl_->widget->repaint();
    if (impl_->client != impl_->widget)
        impl_->client->repaint();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(impl_->widget))
        area->viewport()->repaint();
}

void TControl::BringToFront() { impl_->widget->raise(); }

void TControl::SendToBack() { impl_->widget->lower(); }

// The default handlers below only fire the matching event, if one is set.
void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

bool TControl::MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    return handled;
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

// ---- TWinControl ---------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner, detail::ControlImpl* impl) : TControl(owner, impl) {}

TWinControl::~TWinControl()
{
    SetDestroying();
    // Child controls go first (their widgets live inside ours).
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        c->Free();
    }
}

// True for this control itself as well as for anything below it.
bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

void TWinControl::SetPadding(int left, int top, int right, int bottom)
{
    padding_ = TPadding{left, top, right, bottom};
    Realign();
}

void TWinControl::InsertControl(TControl* control)
{
    // A control appears once in controls_; windowed children also go to the end of the tab order.
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end())
        controls_.push_back(control);
    if (auto* wc = dynamic_cast<TWinControl*>(control)) {
        tabOrder_.push_back(wc);
        UpdateTabChain();
    }
}

void TWinControl::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    tabOrder_.erase(std::remove(tabOrder_.begin(), tabOrder_.end(), control), tabOrder_.end());
    // The form forgets the control as well.
    if (TForm* form = GetParentForm(this))
        form->ForgetControl(control);
    if (!Destroying() && (control->Align() != TAlign::alNone || ArrangesChildren()))
        Realign();
}

std::vector<TWinControl*> TWinControl::TabList() const { return tabOrder_; }

// -1 without a parent or when not in the parent's tab list.
int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    const auto list = Parent()->TabList();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!Parent())
        return;
    auto& list = Parent()->tabOrder_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Clamped into the list: asking for order 10 with 3 other controls puts it last, at 3.
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
    Parent()->UpdateTabChain();
}

// Chains the focus widgets of tab stops in tab order, skipping links between different windows.
void TWinControl::UpdateTabChain()
{
    QWidget* previous = nullptr;
    for (TWinControl* c : tabOrder_) {
        if (!c->TabStop())
            continue;
        QWidget* w = c->Impl().keyTarget;
        if (previous && previous->window() == w->window())
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void TWinControl::SetTabStop(bool value)
{
    tabStop_ = value;
    // Off, the control can still be focused by a click; on, its remembered policy comes back.
    Impl().keyTarget->setFocusPolicy(value ? static_cast<Qt::FocusPolicy>(Impl().defaultFocusPolicy) : Qt::ClickFocus);
    if (Parent())
        Parent()->UpdateTabChain();
}

bool TWinControl::CanFocus() const
{
    // Every control up the chain must be visible and enabled, and each ancestor must show its
    // children.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled() || (c != this && !static_cast<const TWinControl*>(c)->ShowsChildren()))
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    TForm* form = GetParentForm(this);
    // The form may keep focus where it is; then nothing changes.
    if (form && form->KeepsFocusFrom(this))
        return;
    Impl().keyTarget->setFocus(Qt::OtherFocusReason);
    // The form is told here as well as by FocusIn, so it learns of focus set by code in test mode
    // too.
    if (form)
        form->FocusChanged(this);
}

// Follows the form's active control, not the toolkit's focus.
bool TWinControl::Focused() const
{
    TForm* form = GetParentForm(this);
    return form && form->ActiveControl() == this;
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

bool TWinControl::WantsKey(WORD, TShiftState) const { return false; }

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

// Calls nest: each DisableAlign needs its EnableAlign.
void TWinControl::DisableAlign() { ++alignDisabled_; }

void TWinControl::EnableAlign()
{
    // A layout asked for while disabled runs once, when the count returns to 0.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) {
        alignPending_ = false;
        Realign();
    }
}

void TWinControl::Realign()
{
    if (Destroying())
        return;
    if (alignDisabled_ > 0) {
        alignPending_ = true;
        return;
    }
    // A layout started from inside this control's own layout (by a handler, say) is dropped.
    if (aligning_)
        return;
    aligning_ = true;
    // Padding is taken from the client area before the children are placed in what remains.
    TRect r = ClientRect();
    r.Left += padding_.Left;
    r.Top += padding_.Top;
    r.Right -= padding_.Right;
    r.Bottom -= padding_.Bottom;
    AlignControls(r);
    aligning_ = false;
}

// moved_ is restored afterwards, so nested calls each see their own moved control.
void TWinControl::RealignFor(TControl* moved)
{
    TControl* previous = moved_;
    moved_ = moved;
    Realign();
    moved_ = previous;
}

// Children are laid out before OnResize, so the handler sees them in place.
void TWinControl::Resize()
{
    Realign();
    TControl::Resize();
}

// Places top, bottom, left, right, then client controls, each group cutting its strip off rect;
// then moves anchored controls. In a 400 x 300 area a top bar 30 high takes (0, 0, 400, 30) and a
// client control gets the 400 x 270 below it.
void TWinControl::AlignControls(TRect& rect)
{
    auto marginsOf = [](const TControl* c) {
        return c->AlignWithMargins() ? c->Margins() : TMargins{0, 0, 0, 0};
    };
    auto ordered = [this](TAlign align) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Visible() && c->Align() == align)
                list.push_back(c);
        // Ordered by position; the control just placed by code wins a tie.
        std::stable_sort(list.begin(), list.end(), [this](const TControl* a, const TControl* b) {
            const int64_t ka = a->AlignOrderKey(), kb = b->AlignOrderKey();
            if (ka != kb)
                return ka < kb;
            // The control just moved by code goes first among equals.
            return a == moved_ && b != moved_;
        });
        return list;
    };
    for (TControl* c : ordered(TAlign::alTop)) {
        const TMargins m = marginsOf(c);
        // Top and bottom controls keep their height and span the remaining width.
        c->PlaceBounds(rect.Left + m.Left, rect.Top + m.Top, rect.Width() - m.Left - m.Right, c->Height());
        rect.Top += c->Height() + m.Top + m.Bottom;
    }
    for (TControl* c : ordered(TAlign::alBottom)) {
        const TMargins m = marginsOf(c);
        c->PlaceBounds(rect.Left + m.Left, rect.Bottom - m.Bottom - c->Height(), rect.Width() - m.Left - m.Right,
                       c->Height());
        rect.Bottom -= c->Height() + m.Top + m.Bottom;
    }
    for (TControl* c : ordered(TAlign::alLeft)) {
        const TMargins m = marginsOf(c);
        // A side control may choose its width from the room left (a tool bar does); the strip
        // taken is its width after constraints.
        const int w = c->AlignedWidth(rect.Width() - m.Left - m.Right);
        c->PlaceBounds(rect.Left + m.Left, rect.Top + m.Top, w, rect.Height() - m.Top - m.Bottom);
        rect.Left += c->Width() + m.Left + m.Right;
    }
    for (TControl* c : ordered(TAlign::alRight)) {
        const TMargins m = marginsOf(c);
        const int w = c->AlignedWidth(rect.Width() - m.Left - m.Right);
        c->PlaceBounds(rect.Right - m.Right - w, rect.Top + m.Top, w, rect.Height() - m.Top - m.Bottom);
        rect.Right -= c->Width() + m.Left + m.Right;
    }
    // Every client control gets the same remaining area, so several overlap.
    for (TControl* c : ordered(TAlign::alClient)) {
        const TMargins m = marginsOf(c);
        c->PlaceBounds(rect.Left + m.Left, rect.Top + m.Top, rect.Width() - m.Left - m.Right,
                       rect.Height() - m.Top - m.Bottom);
    }
    // Anchored controls keep their distances to the anchored edges.
    const int pw = ClientWidth();
    const int ph = ClientHeight();
    // Anchors work from the baseline, not the last placement: a control anchored right at left 300
    // in a parent 400 wide moves to 400 when the parent grows to 500; anchored left and right it
    // widens by 100.
    for (TControl* c : controls_) {
        if (c->Align() != TAlign::alNone || c->Anchors() == akTopLeft)
            continue;
        const AnchorState& a = c->Anchoring();
        // A negative width means no baseline was recorded; the control stays where it is.
        if (a.parentWidth < 0)
            continue;
        const int dx = pw - a.parentWidth;
        const int dy = ph - a.parentHeight;
        int l = a.bounds.Left, t = a.bounds.Top, w = a.bounds.Width(), h = a.bounds.Height();
        if (c->Anchors() & akRight) {
            if (c->Anchors() & akLeft)
                w += dx;
            else
                l += dx;
        }
        if (c->Anchors() & akBottom) {
            if (c->Anchors() & akTop)
                h += dy;
            else
                t += dy;
        }
        // Layout placement keeps the baseline, so repeated resizes do not add up.
        c->PlaceBounds(l, t, w, h);
    }
}

// ---- TPaintBox -----------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* owner) : TControl(owner, new detail::ControlImpl(new QWidget))
{
    // Draws only through Paint, clicks on release and starts 105 x 105.
    Impl().paints = true;
    Impl().paintsOnly = true;
    Impl().clicksOnMouseUp = true;
    PlaceBounds(0, 0, 105, 105);
}

// ---- TCustomControl ------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    // Strong focus takes both Tab and click focus; stored as the default so SetTabStop(true)
    // restores it.
    Impl().paints = true;
    Impl().paintsOnly = true;
    Impl().widget->setFocusPolicy(Qt::StrongFocus);
    Impl().defaultFocusPolicy = Qt::StrongFocus;
    PlaceBounds(0, 0, 185, 41);
}

} // namespace vcl
