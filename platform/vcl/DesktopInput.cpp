// Input through the window system, as a desktop sends it: tests of faults that show
// only on a desktop (see TestHooks.h, "the desktop's own path"). Built into the
// library kelbo_vcl_desktop, which only tests link, so the program never references
// the toolkit's internal input entries below.
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Thread.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestHooks.h"
#include "platform/vcl/detail/Bridge.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The window system's entries for input, which Qt GUI exports for test drivers (its
// test library declares them the same way): the event is handled at once, as one the
// platform reported.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace vcl::hooks {
namespace {

// Input time stamps. Clicks lie a second apart, so that two clicks at one place never
// make a double click.
int NextTimestamp()
{
    static int stamp = 0;
    stamp += 1000;
    return stamp;
}

void ClickWidget(QWidget* widget, const QPoint& at, Qt::KeyboardModifiers mods = Qt::NoModifier,
                 bool moveFirst = false)
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window || !top->isVisible())
        detail::HookFailure("a desktop click on a control whose window is not shown");
    const QPointF local = widget->mapTo(top, at);
    const QPointF global = widget->mapToGlobal(at);
    const int stamp = NextTimestamp();
    if (moveFirst)
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, mods, stamp - 1);
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, mods,
                        stamp);
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, mods,
                        stamp + 1);
}

void SendKey(int qtKey, Qt::KeyboardModifiers mods, const QString& text)
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        detail::HookFailure("a desktop key press while no window has the keyboard focus");
    qt_handleKeyEvent(window, QEvent::KeyPress, qtKey, mods, text, false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, qtKey, mods, text, false, 1);
}

// Acts once the next pop-up menu is shown, from inside the menu's own loop. When the
// menu hides, the window that had the keyboard focus before it gets it back: a desktop
// never gives it to a pop-up menu, the test platform does.
class MenuInput : public QObject {
public:
    explicit MenuInput(std::function<void(QMenu&)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QMenu*>(obj) && !menu_) {
            qApp->removeEventFilter(this);
            menu_ = static_cast<QMenu*>(obj);
            focusBefore_ = QGuiApplication::focusWindow();
            menu_->installEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                if (menu_)
                    act_(*menu_);
            });
        } else if (e->type() == QEvent::Hide && obj == menu_) {
            menu_->removeEventFilter(this);
            QTimer::singleShot(0, [window = focusBefore_] {
                if (window && window->isVisible() && QGuiApplication::focusWindow() != window)
                    window->requestActivate();
            });
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(QMenu&)> act_;
    QPointer<QMenu> menu_;
    QPointer<QWindow> focusBefore_;
};

// Counts the events the application's objects get, apart from the timer ticks and
// repaints that a desktop keeps making while nothing happens (a blinking caret).
class ActivityCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Timer:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Paint:
            break;
        default:
            ++events;
        }
        return false;
    }
    uint64_t events = 0;
};

// Whether the session's desktop has gone quiet: the rounds of ProcessDesktopEvents run
// so far, how many of the latest ones in a row found nothing done since the round
// before (by them or by input sent between them), and since when.
struct Quiet {
    std::unique_ptr<ActivityCounter> counter;
    uint64_t seenEvents = 0;
    uint64_t round = 0;
    int quietRounds = 0;
    std::chrono::steady_clock::time_point since;
};

Quiet& QuietState()
{
    static Quiet quiet;
    return quiet;
}

// The input still waiting for a menu; one that none showed for ends with its session.
QPointer<MenuInput>& PendingMenuInput()
{
    static QPointer<MenuInput> pending;
    return pending;
}

void WhenMenuShows(std::function<void(QMenu&)> act)
{
    delete PendingMenuInput().data();
    PendingMenuInput() = new MenuInput(std::move(act));
}

} // namespace

TDesktopSession::TDesktopSession()
{
    detail::SetTestMode(false);
    Quiet& quiet = QuietState();
    quiet.counter = std::make_unique<ActivityCounter>();
    qApp->installEventFilter(quiet.counter.get());
    quiet.seenEvents = 0;
    quiet.quietRounds = 0;
    quiet.since = std::chrono::steady_clock::now();
}

TDesktopSession::~TDesktopSession()
{
    delete PendingMenuInput().data();
    QuietState().counter.reset();
    detail::SetTestMode(true);
}

void ProcessDesktopEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const size_t calls = rtl::DrainMainCalls(rtl::PendingMainCalls());
    Quiet& quiet = QuietState();
    ++quiet.round;
    if (!quiet.counter)
        return;
    const bool active = quiet.counter->events != quiet.seenEvents || calls > 0 || rtl::PendingMainCalls() > 0 ||
                        rtl::TThread::RunningCount() > 0;
    quiet.seenEvents = quiet.counter->events;
    if (active) {
        quiet.quietRounds = 0;
        quiet.since = std::chrono::steady_clock::now();
    } else {
        ++quiet.quietRounds;
    }
}

TDesktopRest::TDesktopRest() : round_(QuietState().round), begun_(std::chrono::steady_clock::now()) {}

bool TDesktopRest::For(int milliseconds) const
{
    const Quiet& quiet = QuietState();
    return quiet.counter && quiet.quietRounds >= 2 && quiet.round >= round_ + 2 &&
           std::chrono::steady_clock::now() - std::max(quiet.since, begun_) >= std::chrono::milliseconds(milliseconds);
}

bool ShowOnDesktop(TForm& form, int timeoutMs)
{
    form.Show();
    QWidget* widget = form.Impl().widget;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ProcessDesktopEvents();
        QWindow* window = widget->windowHandle();
        if (window && window->isExposed() && QGuiApplication::focusWindow() == window)
            return true;
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ActivateOnDesktop(TForm& form, int timeoutMs)
{
    QWidget* widget = form.Impl().widget;
    QWindow* window = widget->windowHandle();
    if (!window || !widget->isVisible())
        detail::HookFailure("a desktop activation of a window that is not shown");
    window->requestActivate();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ProcessDesktopEvents();
        if (QGuiApplication::focusWindow() == window && QApplication::activeWindow() == widget)
            return true;
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DesktopClick(TControl& control, int x, int y, TShiftState shift)
{
    ClickWidget(control.Impl().widget, QPoint(x, y), detail::ModifiersOf(shift));
}

void DesktopKey(WORD key, TShiftState shift)
{
    // Shift+Tab reaches the toolkit as its own key, as the window system sends it.
    const int qtKey = key == VK_TAB && (shift & ssShift) ? int(Qt::Key_Backtab) : detail::QtKeyOf(key);
    SendKey(qtKey, detail::ModifiersOf(shift), detail::KeyTextOf(key, shift));
}

void DesktopType(const std::u16string& text)
{
    for (char16_t ch : text) {
        const WORD vk = detail::VkOfCharacter(ch);
        SendKey(vk ? detail::QtKeyOf(vk) : 0, (ch >= u'A' && ch <= u'Z') ? Qt::ShiftModifier : Qt::NoModifier,
                QString(QChar(ch)));
    }
}

void DesktopClickWhenMenuShows(TControl& control, int x, int y)
{
    WhenMenuShows([widget = QPointer<QWidget>(control.Impl().widget), at = QPoint(x, y)](QMenu&) {
        if (widget)
            ClickWidget(widget, at);
    });
}

namespace {
// The keys pressed in turn inside the next pop-up menu's loop; a menu they leave open
// is closed, so that a test never waits on it.
void KeysWhenMenuShows(std::vector<std::pair<WORD, TShiftState>> keys, bool* leftOpen)
{
    if (leftOpen)
        *leftOpen = false;
    WhenMenuShows([keys = std::move(keys), leftOpen](QMenu& menu) {
        for (const auto& [key, shift] : keys)
            DesktopKey(key, shift);
        if (menu.isVisible()) {
            if (leftOpen)
                *leftOpen = true;
            menu.close();
        }
    });
}
} // namespace

void DesktopKeyWhenMenuShows(WORD key, TShiftState shift, bool* leftOpen)
{
    KeysWhenMenuShows({{key, shift}}, leftOpen);
}

void DesktopKeysWhenMenuShows(const std::vector<WORD>& keys, bool* leftOpen)
{
    std::vector<std::pair<WORD, TShiftState>> pressed;
    for (WORD key : keys)
        pressed.emplace_back(key, 0);
    KeysWhenMenuShows(std::move(pressed), leftOpen);
}

namespace {
// Answers the next message box with a key once it holds the keyboard focus.
class MessageInput : public QObject {
public:
    MessageInput(WORD key, QWidget* over, TDesktopMessage* seen) : key_(key), over_(over), seen_(seen)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(obj);
        if (e->type() != QEvent::Show || !box || box_)
            return false;
        qApp->removeEventFilter(this);
        box_ = box;
        if (seen_) {
            seen_->shown = true;
            seen_->text = detail::U(box->text());
            seen_->overForm = over_ && box->parentWidget() && box->parentWidget()->window() == over_;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDesktopRestMs);
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, until] {
            if (!box_) {
                poll->stop();
                deleteLater();
                return;
            }
            const bool focused = box_->windowHandle() && QGuiApplication::focusWindow() == box_->windowHandle();
            if (!focused && std::chrono::steady_clock::now() < until)
                return;
            poll->stop();
            if (seen_)
                seen_->focused = focused;
            if (focused)
                DesktopKey(key_);
            if (box_ && box_->isVisible())
                box_->reject();
            deleteLater();
        });
        poll->start(10);
        return false;
    }

private:
    WORD key_;
    QPointer<QWidget> over_;
    TDesktopMessage* seen_;
    QPointer<QMessageBox> box_;
};
} // namespace

void DesktopKeyWhenMessageShows(WORD key, const TForm& over, TDesktopMessage* seen)
{
    if (seen)
        *seen = {};
    new MessageInput(key, const_cast<TForm&>(over).Impl().widget, seen);
}

void DesktopCloseWindow(TForm& form)
{
    QWidget* widget = form.Impl().widget;
    QWindow* window = widget->windowHandle();
    if (!window || !widget->isVisible())
        detail::HookFailure("a window manager's close of a window that is not shown");
    // The platform window passes the close on as the window system's close event, as a
    // window manager's request to close arrives.
    window->close();
}

bool SessionManagerAsksToSave(bool interactive)
{
    bool canEnd = true;
    Application->QueryEndSession(interactive, canEnd);
    return canEnd;
}

TSessionManagerQuit::TSessionManagerQuit()
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    // Once every window closed, the toolkit ends the event loop, which a test does not
    // run: the end stays with the process and every later loop would end at once. A
    // loop of the application's own, run and ended here, forgets it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TSessionManagerQuit::~TSessionManagerQuit() { Application->SetSessionEnding(false); }

void DesktopPickItem(TComboBox& combo, int index)
{
    auto* box = static_cast<QComboBox*>(combo.Impl().widget);
    if (index < 0 || index >= box->count())
        detail::HookFailure("DesktopPickItem: the combo box has no item " + std::to_string(index));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    ClickWidget(box, arrow.center());
    QAbstractItemView* view = box->view();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const TDesktopRest rest;
    while (!view->isVisible()) {
        if (std::chrono::steady_clock::now() > guard || rest.For(kDesktopRestMs))
            detail::HookFailure("DesktopPickItem: the list did not open");
        ProcessDesktopEvents();
    }
    const QRect item = view->visualRect(box->model()->index(index, box->modelColumn()));
    // The pointer moves onto the item before it clicks, as a hand does: the list takes
    // no release that comes right after the press that opened it, from where it opened.
    ClickWidget(view->viewport(), item.center(), Qt::NoModifier, true);
}

} // namespace vcl::hooks
