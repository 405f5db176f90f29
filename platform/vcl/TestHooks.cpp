/*
 * Holds the test hooks' answer queues and records in one process-wide HookState. The hooks
 * functions fill it and the detail functions drain it, each queue front first. When a queue is
 * empty, a take either returns nullopt (modal answers, pop-up picks) so its caller decides, or
 * calls HookFailure, which tells the failure handler and then throws ETestHook. The input hooks
 * build Qt key, mouse and wheel events and send them synchronously to the control's widget,
 * checking CanFire between steps. ResetHooks clears queues and records between tests, and
 * UnusedAnswers reports answers that were never taken.
 */
#include "platform/vcl/TestHooks.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/detail/Bridge.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

#include <cstdlib>
#include <deque>

namespace vcl {
namespace {

// Holds one queue per kind of answer, each taken front first, and three records (shown, dialogs,
// fileTypes) that only ResetHooks empties; ResetHooks leaves testMode and failure untouched.
struct HookState {
    bool testMode = false;
    std::function<void(const std::string&)> failure;
    std::deque<std::function<void(TForm&)>> modal;
    struct MessageAnswer {
        int result = 0;
        std::function<void()> whileShown;
    };
    std::deque<MessageAnswer> messages;
    std::deque<std::u16string> picks;
    std::deque<detail::OutsideClick> outsideClicks; // one per kClickedOutsideMenu pick
    std::deque<detail::FileAnswer> files;
    std::deque<detail::FileAnswer> folders;
    std::deque<detail::PrintAnswer> prints;
    std::vector<hooks::TShownMessage> shown;
    std::vector<std::u16string> dialogs;
    std::vector<std::u16string> fileTypes;
};

// A function-local static, built on first use, so every hook and every caller in the process share
// this one state whatever the call order.
HookState& State()
{
    static HookState s;
    return s;
}

// Joins the names of the set flags in table order with "/", for failure texts only: mbYes|mbNo
// gives "Yes/No", and no known flag gives an empty string.
std::string ButtonsText(uint32_t buttons)
{
    static const std::pair<uint32_t, const char*> names[] = {
        {mbYes, "Yes"}, {mbNo, "No"}, {mbOK, "OK"}, {mbCancel, "Cancel"}, {mbAbort, "Abort"}, {mbRetry, "Retry"},
        {mbIgnore, "Ignore"}, {mbAll, "All"}, {mbNoToAll, "NoToAll"}, {mbYesToAll, "YesToAll"}, {mbHelp, "Help"},
        {mbClose, "Close"}};
    std::string out;
    for (const auto& [flag, name] : names)
        if (buttons & flag)
            out += std::string(out.empty() ? "" : "/") + name;
    return out;
}

// Maps a modal result to its button flag so a queued answer can be checked against the buttons
// shown; an unknown result maps to 0, which matches no button and so always fails that check.
uint32_t ButtonOfResult(int result)
{
    switch (result) {
    case mrYes: return mbYes;
    case mrNo: return mbNo;
    case mrOk: return mbOK;
    case mrCancel: return mbCancel;
    case mrAbort: return mbAbort;
    case mrRetry: return mbRetry;
    case mrIgnore: return mbIgnore;
    case mrAll: return mbAll;
    case mrNoToAll: return mbNoToAll;
    case mrYesToAll: return mbYesToAll;
    case mrHelp: return mbHelp;
    case mrClose: return mbClose;
    default: return 0;
    }
}

} // namespace

namespace detail {

bool InTestMode() { return State().testMode; }

void SetTestMode(bool on) { State().testMode = on; }

// With no handler set this does nothing; HookFailure still throws.
void ReportFailure(const std::string& what)
{
    if (State().failure)
        State().failure(what);
}

// The handler is told before the throw, so it hears of the failure even if code between the window
// and the test catches the exception.
void HookFailure(const std::string& what)
{
    ReportFailure(what);
    throw hooks::ETestHook(what);
}

void RecordMessage(const std::u16string& caption, const std::u16string& text, uint32_t buttons, int result,
                   uint32_t defaultButton)
{
    State().shown.push_back(hooks::TShownMessage{caption, text, buttons, result, defaultButton});
}

// An empty queue is not a failure here: the caller gets nullopt and chooses what to do.
std::optional<std::function<void(TForm&)>> TakeModalAnswer()
{
    auto& q = State().modal;
    if (q.empty())
        return std::nullopt;
    auto answer = std::move(q.front());
    q.pop_front();
    return answer;
}

int TakeMessageAnswer(const std::u16string& caption, const std::u16string& text, uint32_t buttons,
                      uint32_t defaultButton)
{
    auto& q = State().messages;
    // The box is recorded with result 0 before failing, so ShownMessages still lists the box that
    // had no answer.
    if (q.empty()) {
        RecordMessage(caption, text, buttons, 0, defaultButton);
        HookFailure("message box \"" + U8(text) + "\" [" + ButtonsText(buttons) + "] shown without a queued answer");
    }
    // The answer is taken and recorded before the button check, so a mismatched answer is used up
    // and appears in ShownMessages with its result.
    const HookState::MessageAnswer answer = std::move(q.front());
    q.pop_front();
    const int result = answer.result;
    RecordMessage(caption, text, buttons, result, defaultButton);
    if (!(ButtonOfResult(result) & buttons))
        HookFailure("message box \"" + U8(text) + "\" [" + ButtonsText(buttons) + "] has no button for the answer " +
                    std::to_string(result));
    // Runs after the checks and before the result returns, so the caller is still waiting on the
    // box while it runs.
    if (answer.whileShown)
        answer.whileShown();
    return result;
}

// Each outside click is queued with a kClickedOutsideMenu pick, so an empty queue means such a
// pick came without ClickOutsidePopupMenu.
OutsideClick TakeOutsideClick()
{
    auto& q = State().outsideClicks;
    if (q.empty())
        HookFailure("a click outside a pop-up menu was picked without its place");
    const OutsideClick click = q.front();
    q.pop_front();
    return click;
}

std::optional<std::u16string> TakePopupPick()
{
    auto& q = State().picks;
    if (q.empty())
        return std::nullopt;
    std::u16string pick = q.front();
    q.pop_front();
    return pick;
}

namespace {
// Shared by the file and folder dialogs. The title is recorded before the empty check, so
// ShownDialogs includes a dialog that failed; whileShown runs before the answer is returned.
FileAnswer TakeFrom(std::deque<FileAnswer>& q, const char* kind, const std::u16string& title)
{
    State().dialogs.push_back(title);
    if (q.empty())
        HookFailure(std::string(kind) + " \"" + U8(title) + "\" shown without a queued answer");
    FileAnswer a = q.front();
    q.pop_front();
    if (a.whileShown)
        a.whileShown();
    return a;
}
} // namespace

FileAnswer TakeFileAnswer(const std::u16string& title) { return TakeFrom(State().files, "file dialog", title); }

// Replaces rather than appends, so only the last dialog's types are kept.
void RecordFileTypes(std::vector<std::u16string> types) { State().fileTypes = std::move(types); }

FileAnswer TakeFolderAnswer(const std::u16string& title) { return TakeFrom(State().folders, "folder dialog", title); }

// Records the title like TakeFrom, but a print answer carries no whileShown callback.
PrintAnswer TakePrintAnswer(const std::u16string& title)
{
    State().dialogs.push_back(title);
    auto& q = State().prints;
    if (q.empty())
        HookFailure("print dialog shown without a queued answer");
    const PrintAnswer answer = q.front();
    q.pop_front();
    return answer;
}

// Only Shift, Ctrl and Alt are mapped; any other bits of the shift state are ignored.
Qt::KeyboardModifiers ModifiersOf(TShiftState shift)
{
    Qt::KeyboardModifiers mods;
    if (shift & ssShift)
        mods |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        mods |= Qt::ControlModifier;
    if (shift & ssAlt)
        mods |= Qt::AltModifier;
    return mods;
}

// As the X11 desktop gives them: Tab comes with its control character (Shift+Tab with
// none), Delete with DEL.
QString KeyTextOf(WORD key, TShiftState shift)
{
    // With Ctrl or Alt held a key types nothing, so Ctrl+A carries no 'a'.
    if (shift & (ssCtrl | ssAlt))
        return {};
    if (key == VK_TAB)
        return (shift & ssShift) ? QString() : QString(QChar(0x09));
    if (key == VK_DELETE)
        return QChar(0x7F);
    // Letter keys are upper-case codes: 'A' without Shift yields "a", and with Shift "A". Keys
    // outside the cases below yield empty text.
    if (key >= 'A' && key <= 'Z')
        return QChar((shift & ssShift) ? key : key - 'A' + 'a');
    if ((key >= '0' && key <= '9') || key == VK_SPACE)
        return QChar(key);
    if (key == VK_RETURN)
        return QChar(0x0D);
    if (key == VK_BACK)
        return QChar(0x08);
    if (key == VK_ESCAPE)
        return QChar(0x1B);
    return {};
}

// Lower-case letters map to their upper-case key codes (u'q' gives 'Q'); any other character
// besides capitals, digits and space gives 0.
WORD VkOfCharacter(char16_t ch)
{
    if (ch >= u'a' && ch <= u'z')
        return static_cast<WORD>(ch - u'a' + 'A');
    if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u' ')
        return ch;
    return 0;
}


} // namespace detail

namespace hooks {

// Sets the offscreen platform only when none is set, so a test run on a display can still choose
// one. Test mode is switched on before Application->Initialize so that initialisation already sees
// it.
void InitTestMode()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    State().testMode = true;
    Application->Initialize();
}

bool TestMode() { return State().testMode; }

void SetFailureHandler(std::function<void(const std::string&)> handler) { State().failure = std::move(handler); }

void ResetHooks()
{
    HookState& s = State();
    s.modal.clear();
    s.messages.clear();
    s.picks.clear();
    s.outsideClicks.clear();
    s.files.clear();
    s.folders.clear();
    s.prints.clear();
    s.shown.clear();
    s.dialogs.clear();
    s.fileTypes.clear();
}

// Counts only the answer queues; the records of shown messages, dialogs and file types are not
// answers.
std::vector<std::string> UnusedAnswers()
{
    const HookState& s = State();
    std::vector<std::string> out;
    auto add = [&](size_t n, const char* what) {
        if (n)
            out.push_back(std::to_string(n) + " " + what);
    };
    add(s.modal.size(), "modal answer(s)");
    add(s.messages.size(), "message box answer(s)");
    add(s.picks.size(), "pop-up menu pick(s)");
    add(s.files.size(), "file dialog answer(s)");
    add(s.folders.size(), "folder dialog answer(s)");
    add(s.prints.size(), "print dialog answer(s)");
    return out;
}

void AnswerModal(std::function<void(TForm&)> answer) { State().modal.push_back(std::move(answer)); }

void AnswerMessage(int result, std::function<void()> whileShown)
{
    State().messages.push_back({result, std::move(whileShown)});
}

std::u16string WindowTitle(const TForm& form) { return detail::U(form.Impl().widget->windowTitle()); }

const std::vector<TShownMessage>& ShownMessages() { return State().shown; }

void PickPopupItem(const std::u16string& itemName) { State().picks.push_back(itemName); }

// Each character becomes its own pick: the kTypedIntoMenu marker followed by the character, so
// "ab" queues two picks. They share the picks queue, so they interleave with PickPopupItem in call
// order.
void TypeIntoPopupMenu(const std::u16string& text)
{
    for (char16_t ch : text)
        State().picks.push_back(std::u16string{detail::kTypedIntoMenu, ch});
}

// Queues the place and its marker pick together so that the two queues stay paired.
void ClickOutsidePopupMenu(TControl& control, int x, int y)
{
    State().outsideClicks.push_back(detail::OutsideClick{&control, x, y});
    State().picks.push_back(std::u16string{detail::kClickedOutsideMenu});
}

void AnswerFileDialog(const std::u16string& path, int filterIndex, int encodingIndex, std::function<void()> whileShown)
{
    State().files.push_back(detail::FileAnswer{false, path, filterIndex, encodingIndex, std::move(whileShown)});
}

const std::vector<std::u16string>& LastFileDialogTypes() { return State().fileTypes; }

void CancelFileDialog() { State().files.push_back(detail::FileAnswer{true, {}, 0, -1, {}}); }

void AnswerFolderDialog(const std::u16string& folder)
{
    State().folders.push_back(detail::FileAnswer{false, folder, 0, -1, {}});
}

void CancelFolderDialog() { State().folders.push_back(detail::FileAnswer{true, {}, 0, -1, {}}); }

void AnswerPrintDialog(bool print, bool selection)
{
    State().prints.push_back(detail::PrintAnswer{print, selection});
}

const std::vector<std::u16string>& ShownDialogs() { return State().dialogs; }

// Loops because running calls can post more. Each pass gets only the remaining budget: with limit
// 100000, a first pass of 60000 leaves 40000. When the limit is reached with calls still pending,
// the drain fails; reaching exactly the limit with an empty queue returns normally.
size_t DrainMessages(size_t limit)
{
    size_t total = 0;
    while (rtl::PendingMainCalls() > 0) {
        if (total >= limit)
            detail::HookFailure("the message queue did not become idle after " + std::to_string(limit) + " messages");
        total += rtl::DrainMainCalls(limit - total);
    }
    return total;
}

// Calls Tick directly, so the timer's interval plays no part.
bool FireTimer(TTimer& timer)
{
    if (!timer.Enabled())
        return false;
    timer.Tick();
    return true;
}

// The press goes to the control's key target; the release is sent only when CanFire still allows
// the control after the press, whose handling may change that.
void PressKey(TWinControl& control, WORD key, TShiftState shift)
{
    const Qt::KeyboardModifiers mods = detail::ModifiersOf(shift);
    const QString text = detail::KeyTextOf(key, shift);
    QWidget* target = control.Impl().keyTarget;
    QKeyEvent press(QEvent::KeyPress, detail::QtKeyOf(key), mods, text);
    QCoreApplication::sendEvent(target, &press);
    if (detail::CanFire(&control)) {
        QKeyEvent release(QEvent::KeyRelease, detail::QtKeyOf(key), mods, text);
        QCoreApplication::sendEvent(target, &release);
    }
}

// Sends only key presses, without releases. CanFire is checked before each character and stops the
// rest of the text. Capitals carry Shift, and a character without a key code is sent as Qt key 0
// with the character as its text.
void TypeText(TWinControl& control, const std::u16string& text)
{
    for (char16_t ch : text) {
        if (!detail::CanFire(&control))
            return;
        const WORD vk = detail::VkOfCharacter(ch);
        const Qt::KeyboardModifiers mods = (ch >= u'A' && ch <= u'Z') ? Qt::ShiftModifier : Qt::NoModifier;
        QWidget* target = control.Impl().keyTarget;
        QKeyEvent press(QEvent::KeyPress, vk ? detail::QtKeyOf(vk) : 0, mods, QString(QChar(ch)));
        QCoreApplication::sendEvent(target, &press);
    }
}

// An index outside the items fails. Signals are blocked while the index is set, so only the
// activated signal emitted afterwards reports the choice, as for a user's pick.
void ChooseItem(TComboBox& combo, int index)
{
    if (index < 0 || index >= combo.Items().Count())
        detail::HookFailure("ChooseItem: the combo box has no item " + std::to_string(index));
    auto* box = static_cast<QComboBox*>(combo.Impl().widget);
    {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index);
    }
    emit box->activated(index);
}

// The item becomes current: Ctrl on a multi-select list toggles it; any other click clears the
// selection and selects the item.
void ClickItem(TListBox& list, int index, TShiftState shift)
{
    auto* widget = static_cast<QListWidget*>(list.Impl().widget);
    QListWidgetItem* item = widget->item(index);
    if (!item)
        detail::HookFailure("ClickItem: the list box has no item " + std::to_string(index));
    const QPoint p = widget->visualItemRect(item).center();
    Qt::KeyboardModifiers mods;
    if (shift & ssCtrl)
        mods |= Qt::ControlModifier;
    if (shift & ssShift)
        mods |= Qt::ShiftModifier;
    widget->setCurrentItem(item, (shift & ssCtrl) && list.MultiSelect() ? QItemSelectionModel::Toggle
                                                                         : QItemSelectionModel::ClearAndSelect);
    (void)p;
}

// Flips the check state directly: Checked becomes Unchecked, and any other state, partial
// included, becomes Checked.
void ClickCheck(TCheckListBox& list, int index)
{
    QListWidgetItem* item = static_cast<QListWidget*>(list.Impl().widget)->item(index);
    if (!item)
        detail::HookFailure("ClickCheck: the check list has no item " + std::to_string(index));
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Right and middle map to their Qt buttons and anything else to left. The press holds the button
// and the release holds none; the release is skipped when the press left the control unable to
// fire.
void MouseClick(TControl& control, int x, int y, TMouseButton button)
{
    const Qt::MouseButton b = button == TMouseButton::mbRight    ? Qt::RightButton
                              : button == TMouseButton::mbMiddle ? Qt::MiddleButton
                                                                 : Qt::LeftButton;
    QWidget* w = control.Impl().widget;
    const QPointF local(x, y);
    const QPointF global = w->mapToGlobal(local.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, global, b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    if (!detail::CanFire(&control))
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Builds the desktop's order on MouseClick's press and release, and stops at any step after which
// the control can no longer fire.
void MouseDoubleClick(TControl& control, int x, int y)
{
    MouseClick(control, x, y);
    if (!detail::CanFire(&control))
        return;
    QWidget* w = control.Impl().widget;
    const QPointF local(x, y);
    const QPointF global = w->mapToGlobal(local.toPoint());
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &twice);
    if (!detail::CanFire(&control))
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Aims at the widget's centre with a purely vertical angle delta and no pixel delta.
void MouseWheel(TControl& control, int delta)
{
    QWidget* w = control.Impl().widget;
    const QPointF local(w->width() / 2, w->height() / 2);
    const QPointF global = w->mapToGlobal(local.toPoint());
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(w, &wheel);
}

// Polishing first applies the style before the widget is grabbed; the result is whether the PNG
// could be saved.
bool RenderToPng(TControl& control, const std::u16string& path)
{
    QWidget* w = control.Impl().widget;
    w->ensurePolished();
    const QPixmap pixmap = w->grab();
    return pixmap.save(detail::Q(path), "PNG");
}

// Renders the whole widget into a pixmap of its size that is dropped on return.
void PaintOffscreen(TControl& control)
{
    QWidget* w = control.Impl().widget;
    w->ensurePolished();
    QPixmap pixmap(w->size());
    w->render(&pixmap);
}

namespace {
// A null menu gives false. The menu is popped up at (0, 0) so it lays out as when shown, then
// grabbed and hidden again before the file is written.
bool RenderQMenu(QMenu* menu, const std::u16string& path)
{
    if (!menu)
        return false;
    menu->ensurePolished();
    menu->popup(QPoint(0, 0));
    const QPixmap pixmap = menu->grab();
    menu->hide();
    return pixmap.save(detail::Q(path), "PNG");
}
} // namespace

// The sub-menu is rebuilt first so the Qt menu matches the current items.
bool RenderMenuToPng(TPopupMenu& menu, const std::u16string& path)
{
    detail::RebuildSubMenu(menu.Items());
    return RenderQMenu(menu.Items()->Impl().menu, path);
}

bool RenderMenuToPng(TMenuItem& item, const std::u16string& path)
{
    detail::RebuildSubMenu(&item);
    return RenderQMenu(item.Impl().menu, path);
}

// Returns an empty rectangle for an item without a parent, a hidden item, or a parent without a Qt
// menu after the rebuild. adjustSize lays the menu out, so that action geometry is available
// without showing it.
TRect MenuItemRect(TMenuItem& item)
{
    TMenuItem* parent = item.Parent();
    if (!parent || !item.Visible())
        return TRect{};
    detail::RebuildSubMenu(parent);
    QMenu* menu = parent->Impl().menu;
    if (!menu)
        return TRect{};
    menu->ensurePolished();
    menu->adjustSize();
    return detail::RectOf(menu->actionGeometry(detail::ActionOf(&item)));
}

} // namespace hooks
} // namespace vcl
