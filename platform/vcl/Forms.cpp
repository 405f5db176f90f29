/*
 * Binds a VCL-style form layer to Qt widgets: forms, frames, scroll boxes, the application object
 * and the screen. The global Application and Screen objects are shared by every form. A form
 * registers with Screen when it is built, Screen tracks the active form, and Close on the main
 * form ends Application->Run. Work queued for the main thread is drained by a Pump that wakes on a
 * posted user event, and a SessionWatch turns the desktop session manager's requests into
 * OnQueryEndSession and a session-ending flag. Initialize creates the QApplication, which Qt needs
 * before any widget exists, and installs the pump. Test mode swaps window-manager and event-loop
 * behaviour for recorded state and queued modal answers.
 */
#include "platform/vcl/Forms.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/detail/Bridge.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace vcl {

using detail::Q;

namespace {
// The only application and screen instances, with internal linkage; the exported Application and
// Screen are constant pointers to them.
TApplication g_application;
TScreen g_screen;
} // namespace

TApplication* const Application = &g_application;
TScreen* const Screen = &g_screen;

// ---- the pump of the main thread's call queue ------------------------------------------

namespace detail {
namespace {

class Pump : public QObject {
public:
    // True from the moment a wake-up event is posted until it is handled, so any number of Wake
    // calls before then post only one event.
    std::atomic<bool> pending{false};
    // Only QEvent::User is handled here. pending is cleared before draining, so a call queued
    // while the batch runs posts a fresh wake-up instead of being lost.
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        pending.store(false);
        // One batch per wake-up, so toolkit events are not starved by busy posters.
        const size_t batch = rtl::PendingMainCalls();
        // An exception thrown by a queued call goes to the application's exception handling rather
        // than escaping into the Qt event dispatch.
        try {
            rtl::DrainMainCalls(batch);
        } catch (const std::exception& ex) {
            Application->HandleException(ex);
        }
        // Calls still waiting, such as those queued during this batch, get a new event behind the
        // toolkit events already posted.
        if (rtl::PendingMainCalls() > 0)
            Wake();
        return true;
    }
    // exchange returns the old flag, so only the caller that turns it from false to true posts the
    // event.
    void Wake()
    {
        if (!pending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
};

// Set once by InstallPump and then read by the waker lambda.
Pump* g_pump = nullptr;

// What the desktop's session manager says to the program. It asks the program to save
// before the session ends (the toolkit's commit-data request): the application's
// OnQueryEndSession, talking to the user where the session manager lets it. Then it
// quits the program: a quit the program did not ask for itself (Terminate) reaches the
// application object, and the toolkit closes every window; from then on nobody
// answers a message.
class SessionWatch : public QObject {
public:
    SessionWatch()
    {
#ifndef QT_NO_SESSIONMANAGER
        // Commit-data request: asks the program through QueryEndSession whether the session may
        // end.
        connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager& manager) {
            // With no handler installed, the session manager's default answer stands.
            if (!Application->OnQueryEndSession)
                return;
            const bool interactive = manager.allowsInteraction();
            bool canEnd = true;
            Application->QueryEndSession(interactive, canEnd);
            // A refusal is possible only when interaction is allowed. release hands interaction
            // back so other programs can ask their users in turn.
            if (interactive) {
                if (!canEnd)
                    manager.cancel();
                manager.release();
            }
        });
#endif
        // A filter on the application object lets quit events be seen before Qt acts on them.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        // QuittingItself is true only while Terminate runs its quit call. A quit event seen
        // without it came from outside the program, so the session is marked as ending. Returning
        // false lets the quit go on.
        if (e->type() == QEvent::Quit && obj == qApp && !Application->QuittingItself())
            Application->SetSessionEnding(true);
        return false;
    }
};

} // namespace

// Idempotent: a second call finds g_pump set and returns.
void InstallPump()
{
    if (g_pump)
        return;
    g_pump = new Pump;
    // The waker checks g_pump each time it runs rather than capturing the pointer.
    rtl::SetMainCallWaker([] {
        if (g_pump)
            g_pump->Wake();
    });
    new SessionWatch;
}

// Joins a window caption with the application title. For caption "Invoices" and title "Ledger" it
// gives "Invoices — Ledger". A caption that already contains the title, like "Ledger settings",
// stays as is. An empty caption shows the title alone.
QString WindowTitleOf(const std::u16string& caption)
{
    const std::u16string& title = Application->Title();
    if (caption.empty())
        return Q(title);
    if (title.empty() || caption.find(title) != std::u16string::npos)
        return Q(caption);
    return Q(caption + u" \u2014 " + title);
}

} // namespace detail

// ---- TForm ---------------------------------------------------------------------------

namespace {

// A top-level window holding one client widget that child controls go into. A menu bar, when one
// exists, sits above the client inside the same window.
detail::ControlImpl* MakeFormImpl()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    auto* client = new QWidget(window);
    auto* impl = new detail::ControlImpl(window);
    impl->client = client;
    impl->paints = true;
    impl->clicksOnMouseUp = true;
    return impl;
}

} // namespace

// Registers with Screen first. WA_DeleteOnClose is off so closing the window never deletes the
// widget the form still owns. The form starts hidden at 0,0 with size 640x480.
TForm::TForm(TComponent* owner) : TWinControl(owner, MakeFormImpl())
{
    Screen->AddForm(this);
    Impl().widget->setAttribute(Qt::WA_DeleteOnClose, false);
    detail::AttachExtra(this, Impl().client);
    Impl().widget->hide();
    FontChanged();
    SetBounds(0, 0, 640, 480);
}

// SetDestroying comes first so that menu notifications arriving during teardown make
// RebuildMenuBar return early. The menu's callback captures this and is cleared so it cannot reach
// a freed form.
TForm::~TForm()
{
    SetDestroying();
    if (menu_)
        menu_->OnStructureChanged = nullptr;
    if (Application->MainForm() == this)
        Application->SetMainForm(nullptr);
    Screen->RemoveForm(this);
}

// OnDestroy fires at most once, inside Guard, before the base class tears down.
void TForm::BeforeDestruction()
{
    if (!destroyFired_) {
        destroyFired_ = true;
        if (OnDestroy)
            detail::Guard([&] { OnDestroy(this); });
    }
    TWinControl::BeforeDestruction();
}

// When the attached main menu is freed, the pointer is dropped and the menu bar widget removed, so
// the form never uses a dead menu.
void TForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == menu_) {
        menu_ = nullptr;
        RebuildMenuBar();
    }
}

// Clears the remembered active control when it is removed, or when a removed container holds it.
void TForm::ForgetControl(TControl* control)
{
    if (activeControl_ && (activeControl_ == control ||
                           (dynamic_cast<TWinControl*>(control) &&
                            static_cast<TWinControl*>(control)->ContainsControl(activeControl_))))
        activeControl_ = nullptr;
}

void TForm::CaptionChanged() { Impl().widget->setWindowTitle(detail::WindowTitleOf(Caption())); }

// The menu bar's height comes off the top. Height 480 with a 24-pixel bar gives a client 456 high,
// and never less than 0.
TRect TForm::ClientRect() const
{
    const int bar = Impl().menuBar ? Impl().menuBar->sizeHint().height() : 0;
    return Rect(0, 0, Width(), std::max(0, Height() - bar));
}

// Puts the menu bar across the top at its preferred height and the client widget under it, filling
// the rest of the window.
void TForm::LayoutFrame()
{
    const int bar = Impl().menuBar ? Impl().menuBar->sizeHint().height() : 0;
    if (Impl().menuBar)
        Impl().menuBar->setGeometry(0, 0, Width(), bar);
    Impl().client->setGeometry(0, bar, Width(), std::max(0, Height() - bar));
}

// A new font can change the menu bar's height, so the frame is laid out again and children
// realigned.
void TForm::FontChanged()
{
    TWinControl::FontChanged();
    if (Impl().menuBar) {
        LayoutFrame();
        Realign();
    }
}

void TForm::Resize()
{
    LayoutFrame();
    TWinControl::Resize();
}

// Min and max sizes are reset first, so a size locked earlier by ApplyBorder cannot clamp the new
// geometry. ApplyBorder then locks or limits it again.
void TForm::SetBounds(int left, int top, int width, int height)
{
    QWidget* w = Impl().widget;
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    TWinControl::SetBounds(left, top, width, height);
    LayoutFrame();
    ApplyBorder();
}

// Non-resizable border styles fix the window at its current size. Resizable ones take the
// constraints, where a maximum of 0 means unlimited.
void TForm::ApplyBorder()
{
    QWidget* w = Impl().widget;
    const bool fixed = borderStyle_ == TFormBorderStyle::bsDialog || borderStyle_ == TFormBorderStyle::bsSingle ||
                       borderStyle_ == TFormBorderStyle::bsToolWindow || borderStyle_ == TFormBorderStyle::bsNone;
    if (fixed) {
        w->setFixedSize(Width(), Height());
    } else {
        const TSizeConstraints& c = Constraints();
        w->setMinimumSize(c.MinWidth, c.MinHeight);
        w->setMaximumSize(c.MaxWidth > 0 ? c.MaxWidth : QWIDGETSIZE_MAX, c.MaxHeight > 0 ? c.MaxHeight : QWIDGETSIZE_MAX);
    }
}

// In Qt, setWindowFlags hides a widget, so a form that was visible is shown again after the
// change. bsSizeable and any other style fall to a plain Qt::Window.
void TForm::SetBorderStyle(TFormBorderStyle style)
{
    borderStyle_ = style;
    QWidget* w = Impl().widget;
    const bool shown = w->isVisible();
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
    case TFormBorderStyle::bsDialog:
        flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
        break;
    case TFormBorderStyle::bsNone: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
    }
    w->setWindowFlags(flags);
    ApplyBorder();
    if (shown)
        w->show();
}

// Hidden forms and test mode report the stored state. A shown window reports what the window
// manager actually did.
TWindowState TForm::WindowState() const
{
    const QWidget* w = Impl().widget;
    if (!w->isVisible() || detail::InTestMode())
        return windowState_;
    if (w->isMaximized())
        return TWindowState::wsMaximized;
    return w->isMinimized() ? TWindowState::wsMinimized : TWindowState::wsNormal;
}

// The state is always stored. It is applied at once only to a visible window outside test mode;
// otherwise ShowForm applies it on the next show.
void TForm::SetWindowState(TWindowState state)
{
    windowState_ = state;
    QWidget* w = Impl().widget;
    if (!w->isVisible() || detail::InTestMode())
        return;
    switch (state) {
    case TWindowState::wsMaximized: w->showMaximized(); break;
    case TWindowState::wsMinimized: w->showMinimized(); break;
    default: w->showNormal(); break;
    }
}

// Free notification lets Notification learn when the menu is freed. OnStructureChanged rebuilds
// the bar whenever the menu's items change.
void TForm::SetMenu(TMainMenu* menu)
{
    if (menu_ == menu)
        return;
    if (menu_) {
        menu_->OnStructureChanged = nullptr;
        RemoveFreeNotification(menu_);
    }
    menu_ = menu;
    if (menu) {
        FreeNotification(menu);
        menu->OnStructureChanged = [this] { RebuildMenuBar(); };
    }
    RebuildMenuBar();
}

// Refills the bar with the root menu's visible top-level items, in order. Layout and realign are
// redone only when the bar is created or removed, since only then does the client area change
// height.
void TForm::RebuildMenuBar()
{
    if (Destroying())
        return;
    auto* bar = static_cast<QMenuBar*>(Impl().menuBar);
    if (!menu_) {
        if (bar) {
            delete bar;
            Impl().menuBar = nullptr;
            LayoutFrame();
            Realign();
        }
        return;
    }
    const bool created = !bar;
    if (!bar) {
        bar = new QMenuBar(Impl().widget);
        // A non-native bar stays inside the window, so its height is the one ClientRect and
        // LayoutFrame subtract.
        bar->setNativeMenuBar(false);
        Impl().menuBar = bar;
        bar->show();
    }
    bar->clear();
    TMenuItem* root = menu_->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        if (item->Visible())
            bar->addAction(detail::ActionOf(item));
    }
    if (created) {
        LayoutFrame();
        Realign();
    }
}

// On a visible form this only moves focus to the control and does not write activeControl_. A null
// control, or any control on a hidden form, is just recorded; ShowForm focuses it when the form
// appears.
void TForm::SetActiveControl(TWinControl* control)
{
    if (control && Visible()) {
        control->SetFocus();
        return;
    }
    activeControl_ = control;
}

namespace {

// The innermost control under `parent` whose widget is or holds `widget`.
TWinControl* ControlHolding(const TWinControl* parent, const QWidget* widget)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* c = dynamic_cast<TWinControl*>(parent->Controls(i));
        if (!c)
            continue;
        const QWidget* w = c->Impl().widget;
        if (w == widget || w->isAncestorOf(widget)) {
            TWinControl* inner = ControlHolding(c, widget);
            return inner ? inner : c;
        }
    }
    return nullptr;
}

} // namespace

// Test mode has no real focus, so the recorded active control stands in for it. Otherwise a focus
// widget in another window gives null.
TWinControl* TForm::FocusedControl() const
{
    if (detail::InTestMode())
        return activeControl_;
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == Impl().widget ? ControlHolding(this, focus) : nullptr;
}

// activeControl_ is set before the events fire. If the old control's DoExit moves focus elsewhere,
// activeControl_ changes and DoEnter is skipped for the stale target.
void TForm::FocusChanged(TWinControl* control)
{
    if (control == activeControl_)
        return;
    TWinControl* previous = activeControl_;
    activeControl_ = control;
    if (previous && detail::CanFire(previous))
        previous->DoExit();
    if (control && detail::CanFire(control) && activeControl_ == control)
        control->DoEnter();
}

// True while at least one TKeepFocus is alive on this form and another focusable control is
// active, meaning focus should stay where it is.
bool TForm::KeepsFocusFrom(const TWinControl* control) const
{
    return focusKept_ > 0 && activeControl_ && activeControl_ != control && activeControl_->CanFocus();
}

// A counter rather than a flag, so guards can nest; focus is kept until the last guard is
// destroyed.
TKeepFocus::TKeepFocus(TForm& form) : form_(form) { ++form_.focusKept_; }

TKeepFocus::~TKeepFocus() { --form_.focusKept_; }

// Screen is updated before the handlers run, so OnDeactivate and OnActivate already see this form
// as active. Re-activating the active form does nothing.
void TForm::Activated()
{
    if (Screen->ActiveForm() == this)
        return;
    TForm* previous = Screen->ActiveForm();
    Screen->SetActiveForm(this);
    if (previous && previous->OnDeactivate && detail::CanFire(previous))
        previous->OnDeactivate(previous);
    if (OnActivate)
        OnActivate(this);
}

// Only the form Screen holds as active can be deactivated; a call on any other form does nothing.
void TForm::Deactivated()
{
    if (Screen->ActiveForm() != this)
        return;
    Screen->SetActiveForm(nullptr);
    if (OnDeactivate)
        OnDeactivate(this);
}

bool TForm::Active() const { return Screen->ActiveForm() == this; }

// Called from ShowForm, so OnCreate runs on the first show and never again.
void TForm::DoCreateOnce()
{
    if (created_)
        return;
    created_ = true;
    if (OnCreate)
        OnCreate(this);
}

namespace {

// The room the window manager's frame takes around a top-level window: the title bar
// above, the borders at the sides and below. Measured on a shown window that has a
// frame; before any has one, the style's title bar height and a thin border. Windows
// drawn off the screen (the offscreen platform of tests) have no frame.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The first visible, non-popup window whose frame geometry differs from its inner geometry gives
// the measurement. A frame at x 100 around a window at x 104 means a left border of 4.
FrameExtents WindowFrameExtents()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow() || (w->windowType() & Qt::Popup) == Qt::Popup)
            continue;
        const QRect f = w->frameGeometry(), g = w->geometry();
        if (f != g)
            return FrameExtents{g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return FrameExtents{};
    // Fallback estimate: with a 20-pixel title bar metric the top becomes 24 and each other side
    // 4.
    constexpr int kBorder = 4;
    const int title = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return FrameExtents{kBorder, title + kBorder, kBorder, kBorder};
}

} // namespace

// Shrinks the form to fit the work area less the frame. With a 1366x728 area and a 4/24/4/4 frame
// the limit is 1358x700, so an 800x760 form becomes 800x700, and a MinHeight of 720 is lowered to
// 700.
void TForm::FitInWorkArea()
{
    const TRect area = Screen->WorkAreaRect();
    const FrameExtents frame = WindowFrameExtents();
    const int maxWidth = std::max(1, area.Width() - frame.left - frame.right);
    const int maxHeight = std::max(1, area.Height() - frame.top - frame.bottom);
    // A minimum size the screen cannot hold gives way to the screen, so the whole window,
    // its buttons at the bottom included, can be seen on a small screen.
    const TSizeConstraints c = Constraints();
    if (c.MinWidth > maxWidth || c.MinHeight > maxHeight)
        SetConstraints(std::min(c.MinWidth, maxWidth), std::min(c.MinHeight, maxHeight), c.MaxWidth, c.MaxHeight);
    if (Width() > maxWidth || Height() > maxHeight)
        SetBounds(Left(), Top(), std::min(Width(), maxWidth), std::min(Height(), maxHeight));
}

// placed_ is set even for positions that do not centre, so those forms are left where they are and
// never reconsidered. Owner-centred forms fall back from the owner form, to the form holding the
// owner control, to the main form.
void TForm::PlaceOnScreen()
{
    placed_ = true;
    TRect area = Screen->WorkAreaRect();
    const TRect screenArea = area;
    TForm* over = nullptr;
    switch (position_) {
    case TPosition::poMainFormCenter: over = Application->MainForm(); break;
    case TPosition::poOwnerFormCenter:
        over = dynamic_cast<TForm*>(Owner());
        if (!over)
            if (auto* c = dynamic_cast<TControl*>(Owner()))
                over = GetParentForm(c);
        if (!over)
            over = Application->MainForm();
        break;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: break;
    default: return;
    }
    // Centres over the chosen form only when it is visible and not this form; otherwise over the
    // work area.
    if (over && over != this && over->Visible())
        area = over->BoundsRect();
    // Over an area from 0 to 1366 wide, an 800-wide form gets left = 0 + (1366 - 800) / 2 = 283.
    int left = area.Left + (area.Width() - Width()) / 2;
    int top = area.Top + (area.Height() - Height()) / 2;
    // Centred over a smaller owner, a window keeps its title bar and its frame on the screen.
    const FrameExtents frame = WindowFrameExtents();
    // min keeps the right frame edge on screen, then max keeps the left. So for a window wider
    // than the screen, the left edge and title bar win.
    left = std::max(std::min(left, screenArea.Right - frame.right - Width()), screenArea.Left + frame.left);
    top = std::max(std::min(top, screenArea.Bottom - frame.bottom - Height()), screenArea.Top + frame.top);
    SetBounds(left, top, Width(), Height());
}

// Order matters: OnCreate runs once first, then size and placement on the first show, then the Qt
// window is shown in its state. OnShow fires only when the form was hidden, and activation comes
// last.
void TForm::ShowForm()
{
    DoCreateOnce();
    QWidget* w = Impl().widget;
    // Counts as already shown only when both the property and the Qt widget say so.
    const bool wasVisible = Visible() && w->isVisible();
    if (!wasVisible)
        FitInWorkArea();
    if (!placed_)
        PlaceOnScreen();
    TWinControl::SetVisible(true);
    Realign();
    // In test mode the window keeps its size (pictures and layouts stay the same on
    // every machine); the state is only recorded.
    if (detail::InTestMode()) {
        w->show();
    } else {
        switch (windowState_) {
        case TWindowState::wsMaximized: w->showMaximized(); break;
        case TWindowState::wsMinimized: w->showMinimized(); break;
        default: w->show(); break;
        }
    }
    if (!wasVisible && OnShow)
        OnShow(this);
    if (!detail::InTestMode()) {
        w->raise();
        w->activateWindow();
        // Puts keyboard focus back on the remembered control's key-receiving widget after raising
        // the window.
        if (activeControl_)
            activeControl_->Impl().keyTarget->setFocus();
    }
    Activated();
}

// Showing goes through ShowForm. Hiding an already hidden form returns before OnHide, so OnHide
// fires once per real hide.
void TForm::SetVisible(bool visible)
{
    if (visible) {
        ShowForm();
        return;
    }
    QWidget* w = Impl().widget;
    if (!Visible() && !w->isVisible())
        return;
    TWinControl::SetVisible(false);
    w->hide();
    if (OnHide)
        detail::Guard([&] { OnHide(this); });
    if (Screen->ActiveForm() == this)
        Screen->SetActiveForm(nullptr);
}

// Asks OnCloseQuery; with no handler the form may close.
bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

// A modal form only records mrCancel; ShowModal's loop then asks CloseQuery and OnClose. For the
// main form any action but caNone hides it and terminates the application.
void TForm::Close()
{
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return;
    if (Application->MainForm() == this) {
        Hide();
        Application->Terminate();
        return;
    }
    switch (action) {
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    // caFree hides now and frees later through Release, so the form can be freed from inside its
    // own handler.
    case TCloseAction::caFree:
        Hide();
        Release();
        break;
    default: Hide(); break;
    }
}

// Any result other than mrNone on a modal form ends the current nested loop pass, and ShowModal
// then checks it.
void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (modal_ && result != mrNone && Impl().modalLoop)
        Impl().modalLoop->quit();
}

// A refusal from CloseQuery or an OnClose action of caNone resets the result to mrNone, which
// keeps ShowModal's loop running.
void TForm::CloseModalStep()
{
    if (!CloseQuery()) {
        modalResult_ = mrNone;
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        modalResult_ = mrNone;
}

// Refuses a form that is already modal or visible. The form that was active before is remembered
// so EndModal can activate it again.
int TForm::ShowModal()
{
    if (modal_ || (Visible() && Impl().widget->isVisible()))
        throw std::logic_error("ShowModal: the form is already shown");
    TForm* previous = Screen->ActiveForm();
    modal_ = true;
    modalResult_ = mrNone;
    QWidget* w = Impl().widget;
    w->setWindowModality(Qt::ApplicationModal);
    try {
        ShowForm();
        if (detail::InTestMode()) {
            while (modalResult_ == mrNone) {
                // In test mode each queued answer is a callable applied to the form, and it is
                // expected to set a result the way a user would.
                auto answer = detail::TakeModalAnswer();
                if (!answer)
                    detail::HookFailure("modal form \"" + detail::U8(Caption()) + "\" (" + typeid(*this).name() +
                                        ") shown without a queued answer");
                (*answer)(*this);
                if (modalResult_ != mrNone)
                    CloseModalStep();
            }
        } else {
            QEventLoop loop;
            Impl().modalLoop = &loop;
            while (modalResult_ == mrNone) {
                // When the loop returns because the application terminated with no result, the
                // result becomes mrCancel without asking CloseQuery.
                loop.exec();
                if (Application->Terminated() && modalResult_ == mrNone)
                    modalResult_ = mrCancel;
                else if (modalResult_ != mrNone)
                    CloseModalStep();
            }
            Impl().modalLoop = nullptr;
        }
    } catch (...) {
        Impl().modalLoop = nullptr;
        EndModal(previous);
        throw;
    }
    EndModal(previous);
    return modalResult_;
}

// Hides the form, drops its modality and re-activates the previous form if it is still visible and
// may fire events.
void TForm::EndModal(TForm* previous)
{
    modal_ = false;
    Hide();
    Impl().widget->setWindowModality(Qt::NonModal);
    if (previous && previous != this && previous->Visible() && detail::CanFire(previous))
        previous->Activated();
}

// Freeing is queued on the main-thread call queue under the form's call token, so it happens after
// the current handler returns.
void TForm::Release()
{
    rtl::QueueMainCall(CallToken(), [this] { Free(); });
}

namespace {

// Depth-first in child order over visible controls. It returns the first enabled button marked
// Default, or Cancel, depending on wantDefault.
TButton* FindButton(const TWinControl* parent, bool wantDefault)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible())
            continue;
        if (auto* b = dynamic_cast<TButton*>(c)) {
            if ((wantDefault ? b->Default() : b->Cancel()) && b->Enabled())
                return b;
        } else if (auto* wc = dynamic_cast<TWinControl*>(c)) {
            if (TButton* found = FindButton(wc, wantDefault))
                return found;
        }
    }
    return nullptr;
}

} // namespace

TButton* TForm::DefaultButton() const { return FindButton(this, true); }

TButton* TForm::CancelButton() const { return FindButton(this, false); }

// A lone Shift, Ctrl or Alt is never a shortcut. The main menu is checked before any action list.
bool TForm::IsShortCut(WORD key, TShiftState shift)
{
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
        return false;
    const TShortCut shortcut = ShortCut(key, shift);
    if (menu_ && menu_->IsShortCut(shortcut))
        return true;
    // Then the action lists the form owns, in the order they were made.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* list = dynamic_cast<TActionList*>(Components(i)); list && list->IsShortCut(shortcut))
            return true;
    return false;
}

// Steps, in order: shortcuts, then the form's OnKeyDown when KeyPreview is on, then the focused
// control, then Return and Escape. Setting key to 0 at any step consumes it. Return clicks the
// focused button, or else the enabled default button; Escape clicks the cancel button. Both apply
// only without Ctrl or Alt and when the control does not want the key itself.
bool TForm::HandleKeyDown(TWinControl* target, WORD& key, TShiftState shift)
{
    if (IsShortCut(key, shift))
        return true;
    if (keyPreview_ && OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0)
            return true;
    }
    if (target && target != this) {
        target->KeyDown(key, shift);
        if (key == 0)
            return true;
    }
    if ((shift & (ssCtrl | ssAlt)) == 0 && target && !target->WantsKey(key, shift)) {
        if (key == VK_RETURN) {
            TButton* button = dynamic_cast<TButton*>(target);
            if (!button)
                button = DefaultButton();
            if (button && button->Enabled()) {
                button->Click();
                return true;
            }
        } else if (key == VK_ESCAPE) {
            if (TButton* button = CancelButton()) {
                button->Click();
                return true;
            }
        }
    }
    return false;
}

// KeyPreview gives the form the character first. A key set to 0 by the form or the control counts
// as handled.
bool TForm::HandleKeyPress(TWinControl* target, char16_t& key)
{
    if (keyPreview_ && OnKeyPress) {
        OnKeyPress(this, key);
        if (key == 0)
            return true;
    }
    if (target && target != this)
        target->KeyPress(key);
    return key == 0;
}

// ---- TFrame, TScrollBox ----------------------------------------------------------------

TFrame::TFrame(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    Impl().paints = true;
    Impl().clicksOnMouseUp = true;
    PlaceBounds(0, 0, 320, 240);
}

namespace {

// The content widget is not resized with the area, so its size, set in AlignControls, is what
// fixes the scroll range.
detail::ControlImpl* MakeScrollBoxImpl()
{
    auto* area = new QScrollArea;
    auto* content = new QWidget;
    area->setWidget(content);
    area->setWidgetResizable(false);
    area->setFrameShape(QFrame::StyledPanel);
    auto* impl = new detail::ControlImpl(area);
    impl->client = content;
    return impl;
}

} // namespace

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner, MakeScrollBoxImpl())
{
    PlaceBounds(0, 0, 185, 41);
}

// Subtracts the frame on both sides: 185x41 with a 1-pixel frame gives 183x39. Scroll bars are not
// subtracted.
TRect TScrollBox::ClientRect() const
{
    const auto* area = static_cast<const QScrollArea*>(Impl().widget);
    const int frame = area->frameWidth();
    return Rect(0, 0, std::max(0, Width() - 2 * frame), std::max(0, Height() - 2 * frame));
}

// Grows the content to cover every visible control that is not aligned, and never below the client
// size. With a 183x39 client, a control at Left 150 and Width 100 makes the content 250 wide, and
// horizontal scrolling appears.
void TScrollBox::AlignControls(TRect& rect)
{
    TWinControl::AlignControls(rect);
    const TRect client = ClientRect();
    int right = client.Width();
    int bottom = client.Height();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->Visible() && c->Align() == TAlign::alNone) {
            right = std::max(right, c->Left() + c->Width());
            bottom = std::max(bottom, c->Top() + c->Height());
        }
    }
    Impl().client->resize(right, bottom);
}

// Scrolls only for controls inside this box; any other control, or null, is ignored.
void TScrollBox::ScrollInView(TControl* control)
{
    if (control && ContainsControl(control))
        static_cast<QScrollArea*>(Impl().widget)->ensureWidgetVisible(control->Impl().widget);
}

// ---- TApplication --------------------------------------------------------------------

namespace {

// Light colours for every role. Disabled text, window text and button text turn grey, and the
// disabled base takes the button face colour.
QPalette LightPalette()
{
    QPalette p;
    auto set = [&](QPalette::ColorRole role, TColor c) { p.setColor(role, detail::QColorOf(c)); };
    set(QPalette::Window, clBtnFace);
    set(QPalette::WindowText, clWindowText);
    set(QPalette::Base, clWindow);
    set(QPalette::AlternateBase, RGB(0xF7, 0xF7, 0xF7));
    set(QPalette::ToolTipBase, clInfoBk);
    set(QPalette::ToolTipText, clInfoText);
    set(QPalette::PlaceholderText, clGrayText);
    set(QPalette::Text, clWindowText);
    set(QPalette::Button, RGB(0xFB, 0xFB, 0xFC));
    set(QPalette::ButtonText, clBtnText);
    set(QPalette::BrightText, clWhite);
    set(QPalette::Light, clWhite);
    set(QPalette::Midlight, cl3DLight);
    set(QPalette::Mid, RGB(0xC8, 0xCC, 0xD2));
    set(QPalette::Dark, RGB(0xA0, 0xA4, 0xAA));
    set(QPalette::Shadow, RGB(0x78, 0x78, 0x78));
    set(QPalette::Highlight, clHighlight);
    set(QPalette::HighlightedText, clHighlightText);
    set(QPalette::Link, clHotLight);
    p.setColor(QPalette::Disabled, QPalette::WindowText, detail::QColorOf(clGrayText));
    p.setColor(QPalette::Disabled, QPalette::Text, detail::QColorOf(clGrayText));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, detail::QColorOf(clGrayText));
    p.setColor(QPalette::Disabled, QPalette::Base, detail::QColorOf(clBtnFace));
    return p;
}

} // namespace

// MarkMainThread comes first. argc and argv are static because QApplication keeps references to
// them for its whole life.
void TApplication::Initialize()
{
    rtl::MarkMainThread();
    if (!QApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "kelbo-finance";
        static char* argv[] = {arg0, nullptr};
        new QApplication(argc, argv);
    }
    QApplication::setStyle(detail::MakeApplicationStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setPalette(LightPalette());
    // Icon themes are looked up in the XDG data folders (no desktop session needed).
    QStringList iconPaths;
    // When XDG_DATA_DIRS is unset, the XDG default folders are used. Empty entries are skipped,
    // and /usr/share/icons is always added.
    const QString xdg = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : xdg.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        iconPaths << dir + QStringLiteral("/icons");
    if (!iconPaths.contains(QStringLiteral("/usr/share/icons")))
        iconPaths << QStringLiteral("/usr/share/icons");
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QString::fromLatin1(IconThemeName()));
    QApplication::setFont(QFont(Q(UiFontName()), 9));
    // Closing the last window does not quit; only Terminate or an outside quit ends the event
    // loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    // Installs the call pump, which also hooks the session manager.
    detail::InstallPump();
}

bool TApplication::Initialized() const { return QApplication::instance() != nullptr; }

void TApplication::SetTitle(const std::u16string& title)
{
    title_ = title;
    // The title joins each window's caption through WindowTitleOf (Qt's display name
    // would be added after every caption, the main window's own too).
    QApplication::setApplicationName(Q(title));
}

// Shows the main form if it is still hidden. exec is entered again until terminated_ is set, so a
// quit that did not come from Terminate does not end Run.
void TApplication::Run()
{
    if (detail::InTestMode())
        detail::HookFailure("Application->Run called in test mode (tests never run the event loop)");
    terminated_ = false;
    // A form is created hidden (its Visible property may already be set).
    if (mainForm_ && !mainForm_->Impl().widget->isVisible())
        mainForm_->ShowForm();
    while (!terminated_)
        QApplication::exec();
}

// quittingItself_ is true only for the duration of the quit call, so the session watch can tell
// this quit from one sent by the desktop.
void TApplication::Terminate()
{
    terminated_ = true;
    // The toolkit's quit reaches the application object as a quit event, as the
    // session manager's does: this one is the program's own.
    quittingItself_ = true;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
    quittingItself_ = false;
}

// An exception from the handler is reported, not propagated. When the session cannot talk to the
// user, the answer is forced to true whatever the handler said.
void TApplication::QueryEndSession(bool interactive, bool& canEnd)
{
    canEnd = true;
    if (!OnQueryEndSession)
        return;
    try {
        OnQueryEndSession(interactive, canEnd);
    } catch (const std::exception& e) {
        HandleException(e);
    }
    if (!interactive)
        canEnd = true;
}

// Handles pending toolkit events, then drains every main-thread call queued at that moment.
void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
    try {
        rtl::DrainMainCalls(rtl::PendingMainCalls());
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

// OnException replaces the default dialog entirely; it receives null as the sender.
void TApplication::HandleException(const std::exception& e)
{
    if (OnException) {
        OnException(nullptr, e);
        return;
    }
    ShowException(detail::U(QString::fromUtf8(e.what())));
}

// In test mode the message is recorded as an OK box and reported as a failure.
void TApplication::ShowException(const std::u16string& message)
{
    if (detail::InTestMode()) {
        // An exception that escaped a handler is a test failure, never a dialog.
        detail::RecordMessage(title_, message, mbOK, mrOk);
        detail::ReportFailure("exception escaped an event handler: " + detail::U8(message));
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), Q(title_), Q(message));
}

// The low four bits choose the buttons and the next four the icon; unknown values give OK and a
// custom type. MB_YESNO with MB_ICONQUESTION gives Yes/No as a confirmation.
int TApplication::MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t flags)
{
    TMsgDlgButtons buttons = mbOK;
    switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = mbOK | mbCancel; break;
    case MB_ABORTRETRYIGNORE: buttons = mbAbort | mbRetry | mbIgnore; break;
    case MB_YESNOCANCEL: buttons = mbYes | mbNo | mbCancel; break;
    case MB_YESNO: buttons = mbYes | mbNo; break;
    case MB_RETRYCANCEL: buttons = mbRetry | mbCancel; break;
    default: break;
    }
    TMsgDlgType type = TMsgDlgType::mtCustom;
    switch (flags & 0xF0) {
    case MB_ICONERROR: type = TMsgDlgType::mtError; break;
    case MB_ICONQUESTION: type = TMsgDlgType::mtConfirmation; break;
    case MB_ICONWARNING: type = TMsgDlgType::mtWarning; break;
    case MB_ICONINFORMATION: type = TMsgDlgType::mtInformation; break;
    default: break;
    }
    return detail::ShowMessageBox(caption, text, type, buttons);
}

// Reads the /proc/self/exe link; any error gives an empty string.
std::u16string TApplication::ExeName() const
{
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::u16string() : path.u16string();
}

// ---- TScreen -------------------------------------------------------------------------

namespace {
// Without a primary screen, a 1024x768 rectangle stands in. available selects the area left free
// by panels instead of the full screen.
QRect PrimaryGeometry(bool available)
{
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return QRect(0, 0, 1024, 768);
    return available ? s->availableGeometry() : s->geometry();
}
} // namespace

int TScreen::Width() const { return PrimaryGeometry(false).width(); }

int TScreen::Height() const { return PrimaryGeometry(false).height(); }

TRect TScreen::WorkAreaRect() const { return detail::RectOf(PrimaryGeometry(true)); }

// This object keeps at most one override cursor on Qt's stack: the previous one is restored before
// a new one is pushed, and crDefault pushes nothing.
void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == cursor_)
        return;
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    cursor_ = cursor;
    if (cursor != crDefault)
        QApplication::setOverrideCursor(QCursor(detail::CursorShapeOf(cursor)));
}

// Shows the hourglass for the guard's lifetime and puts back whatever cursor was set before, so
// guards can nest.
TBusyCursor::TBusyCursor() : previous_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }

TBusyCursor::~TBusyCursor() { Screen->SetCursor(previous_); }

TPoint TScreen::CursorPos() const
{
    const QPoint p = QCursor::pos();
    return TPoint{p.x(), p.y()};
}

// Removes every entry for the form and clears the active form if it was this one.
void TScreen::RemoveForm(TForm* form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (activeForm_ == form)
        activeForm_ = nullptr;
}

void TScreen::SetActiveForm(TForm* form) { activeForm_ = form; }

// True if any registered form is modal, or if Qt reports an active modal widget such as a message
// box.
bool TScreen::ModalWindowOpen() const
{
    if (std::any_of(forms_.begin(), forms_.end(), [](const TForm* f) { return f->Modal(); }))
        return true;
    return QApplication::instance() && QApplication::activeModalWidget() != nullptr;
}

} // namespace vcl
