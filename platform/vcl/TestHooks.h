#pragma once
// Test hooks: drive every window without a real event loop. In test mode modal forms,
// message boxes, pop-up menus and common dialogs never block: each takes the next
// queued answer, and one shown without an answer fails the test (the failure handler
// is told and the call throws ETestHook). Timers never fire by themselves.
#include "platform/vcl/Types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vcl {
class TForm;
class TControl;
class TWinControl;
class TTimer;
class TEdit;
class TComboBox;
class TListBox;
class TCheckListBox;
class TMenuItem;
class TPopupMenu;
} // namespace vcl

namespace vcl::hooks {

// Thrown when a window waits for an answer that was not queued.
class ETestHook : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Initialises the application (offscreen when there is no display) in test mode.
void InitTestMode();
bool TestMode();
// Told of every hook failure (the test fixture reports it to the test framework).
void SetFailureHandler(std::function<void(const std::string&)> handler);
// Drops all queued answers and the record of shown messages.
void ResetHooks();
// Descriptions of queued answers nobody took (empty when all were used).
std::vector<std::string> UnusedAnswers();

// ---- modal forms
// The next modal form shown gets this answer: a function that fills its controls and
// sets its ModalResult (or clicks a button that does). When the form is still open
// after an answer, the next queued answer is applied to it.
void AnswerModal(std::function<void(TForm& form)> answer);

// ---- message boxes
struct TShownMessage {
    std::u16string Caption;
    std::u16string Text;
    uint32_t Buttons = 0; // TMsgDlgButtons
    int Result = 0;
    uint32_t DefaultButton = 0; // the button Enter chooses, when the caller named one
};
// The next message box returns this result (mrOk, mrYes, ...; it must be one of its
// buttons). `whileShown`, when given, runs while the box is up, before its caller
// goes on: what happens meanwhile elsewhere (another process writing a file, say).
void AnswerMessage(int result, std::function<void()> whileShown = nullptr);
// Every message box shown since the last ResetHooks, in order.
const std::vector<TShownMessage>& ShownMessages();

// ---- pop-up menus
// The next pop-up menu clicks the item with this component name (searched at any
// depth); an empty name dismisses the menu.
void PickPopupItem(const std::u16string& itemName);
// The next pop-up menu gets these characters typed while it is open, one by one, before
// any queued pick (a character the menu-character handler takes closes the menu and
// is typed into the active control instead).
void TypeIntoPopupMenu(const std::u16string& text);
// The next pop-up menu (after any characters typed into it) is closed by a mouse click
// at a point of the control outside the menu: a menu that passes clicks
// (TPopupMenu::PassesClicks) lets the click reach the control, any other only closes.
void ClickOutsidePopupMenu(TControl& control, int x, int y);

// ---- common dialogs
// The next open or save dialog returns this file (filterIndex 0 keeps the dialog's;
// encodingIndex -1 keeps the text-file dialog's). `whileShown`, when given, runs while
// the dialog is up, before its caller goes on (as AnswerMessage's).
void AnswerFileDialog(const std::u16string& path, int filterIndex = 0, int encodingIndex = -1,
                      std::function<void()> whileShown = nullptr);
void CancelFileDialog();
// The file types the last open or save dialog offered, as its type list shows them.
const std::vector<std::u16string>& LastFileDialogTypes();
void AnswerFolderDialog(const std::u16string& folder);
void CancelFolderDialog();
// The next print dialog prints (or is cancelled); with `selection` the user chose to
// print the selection (the dialog must offer it: poSelection).
void AnswerPrintDialog(bool print, bool selection = false);
// Titles of the file, folder and print dialogs shown, in order.
const std::vector<std::u16string>& ShownDialogs();

// ---- messages, timers, input
// Runs queued messages and worker calls until none is left; returns how many ran.
// Fails (throws ETestHook) when more than `limit` ran: something keeps posting.
size_t DrainMessages(size_t limit = 100000);
// Calls the timer's OnTimer once; false (and no call) when the timer is disabled.
bool FireTimer(TTimer& timer);
// Sends a key press (and release) to a control through the real key path: menu
// shortcuts, key preview, OnKeyDown, default and cancel buttons, then the control.
void PressKey(TWinControl& control, WORD key, TShiftState shift = 0);
// Types text into a control as the user would, one key press per character (so
// OnKeyDown and OnKeyPress see them): edits, memos, editable combo boxes, spin edits.
void TypeText(TWinControl& control, const std::u16string& text);
// Chooses a combo-box item as the user would (fires OnChange).
void ChooseItem(TComboBox& combo, int index);
// Clicks a list-box item as the user would.
void ClickItem(TListBox& list, int index, TShiftState shift = 0);
// Clicks the check box of a check-list item as the user would (fires OnClickCheck).
void ClickCheck(TCheckListBox& list, int index);
// Mouse clicks at a point of the control.
void MouseClick(TControl& control, int x, int y, TMouseButton button = TMouseButton::mbLeft);
// A double click with the left button at a point of the control, as the desktop sends
// it: press, release, double click, release (OnDblClick fires after the first click).
void MouseDoubleClick(TControl& control, int x, int y);
// Turns the mouse wheel over the middle of the control (120 per notch, positive away
// from the user).
void MouseWheel(TControl& control, int delta);

// ---- the desktop's own path
// Some faults show only on a desktop, where the toolkit itself finds the widget under
// the pointer, gives the focus on a press, lets an open pop-up menu see a click first
// and runs the menu in a loop of its own. While a TDesktopSession lives, the layer
// takes the desktop's branches instead of the test hooks' (pop-up menus open for real,
// forms are activated and follow their focus, timers run; a modal form or a message
// box would wait for a user, so a desktop test opens none but a message box that
// DesktopKeyWhenMessageShows answers), and the input below goes through the window
// system as a desktop's does. Tests wait for what they expect with
// ProcessDesktopEvents as the pump. These are defined in kelbo_vcl_desktop, a library
// that only tests link: the program does not carry the window system's test entries.
class TDesktopSession {
public:
    TDesktopSession();
    ~TDesktopSession();
    TDesktopSession(const TDesktopSession&) = delete;
    TDesktopSession& operator=(const TDesktopSession&) = delete;
};
// Runs the toolkit's pending events and the main thread's queue once.
void ProcessDesktopEvents();
// Whether the desktop has come to rest since the object was made (a wait began):
// `For(ms)` is true when two rounds of ProcessDesktopEvents at least ran since then,
// and every round of the last `ms` milliseconds since then found nothing done since
// the round before (no event for any object but the timer ticks and repaints of a
// desktop at rest, no input sent between them, no call in the main thread's queue, no
// worker thread running). What a test waits for then comes only if a timer brings
// it. False while no desktop session lives.
class TDesktopRest {
public:
    TDesktopRest();
    bool For(int milliseconds) const;

private:
    uint64_t round_;
    std::chrono::steady_clock::time_point begun_;
};
// How long a desktop at rest is waited for before a test's wait gives up: longer than
// any timer of the toolkit or the program that a desktop test relies on.
inline constexpr int kDesktopRestMs = 5000;
// Shows the form and waits until the window system shows and activates it; false when
// that did not happen within `timeoutMs`.
bool ShowOnDesktop(TForm& form, int timeoutMs);
// The window system makes the shown form the active window, as when the user turns to
// it (a click on its title bar), and the call waits until it is; false when that did
// not happen within `timeoutMs`. Nothing of the form is called on the way.
bool ActivateOnDesktop(TForm& form, int timeoutMs);
// A click of the left button at a point of the control, sent to its window, with the
// modifier keys of `shift` held (Ctrl+click, Shift+click).
void DesktopClick(TControl& control, int x, int y, TShiftState shift = 0);
// A key press and release sent to the window that holds the keyboard focus.
void DesktopKey(WORD key, TShiftState shift = 0);
// Types the text, one key per character, into whatever holds the keyboard focus.
void DesktopType(const std::u16string& text);
// The next pop-up menu shown is closed by a desktop click at a point of the control.
void DesktopClickWhenMenuShows(TControl& control, int x, int y);
// The next pop-up menu shown gets a desktop key press from inside its own loop; a menu
// the key leaves open is closed then, so that a test never waits on it, and
// `*leftOpen` (when given) tells so.
void DesktopKeyWhenMenuShows(WORD key, TShiftState shift = 0, bool* leftOpen = nullptr);
// The same with several keys pressed in turn (Down, then Return).
void DesktopKeysWhenMenuShows(const std::vector<WORD>& keys, bool* leftOpen = nullptr);
// Picks an item of a combo box with the mouse: a click on its arrow opens the list,
// the pointer moves onto the item and clicks it.
void DesktopPickItem(TComboBox& combo, int index);

// A message box shown in a desktop session, as the next one met the key of
// DesktopKeyWhenMessageShows: whether it was shown, its text, whether it came up over
// the form (its parent window) and held the keyboard focus when the key came.
struct TDesktopMessage {
    bool shown = false;
    std::u16string text;
    bool overForm = false;
    bool focused = false;
};
// The next message box shown gets a desktop key press once the window system gave it
// the keyboard focus (Return answers it with its default button); one that never gets
// the focus within kDesktopRestMs is closed unanswered, so that a test never waits on
// it. `seen` tells what it met.
void DesktopKeyWhenMessageShows(WORD key, const TForm& over, TDesktopMessage* seen);

// ---- the window manager and the session manager
// The window manager asks the shown form to close, as its close button, Alt+F4 or a
// task bar's "Close" does, whether the form is the active window or not: through the
// window system's close of the window.
void DesktopCloseWindow(TForm& form);
// The desktop's session manager asks the program to save before the session ends
// (`interactive`: it lets the program talk to the user), as the toolkit passes its
// request on; answers whether the program lets the session end.
bool SessionManagerAsksToSave(bool interactive);
// The session manager's last word while the object lives: it quits the program as the
// toolkit passes that on (a quit the program did not ask for, which closes its
// windows), with nobody left to answer; the program is told the session goes on again
// when the object goes.
class TSessionManagerQuit {
public:
    TSessionManagerQuit();
    ~TSessionManagerQuit();
    TSessionManagerQuit(const TSessionManagerQuit&) = delete;
    TSessionManagerQuit& operator=(const TSessionManagerQuit&) = delete;
};

// ---- windows
// The title the desktop shows in the window's title bar.
std::u16string WindowTitle(const TForm& form);

// ---- printing
// Pages printed by the last print job of test mode without an output file.
int PrintedPageCount();
bool SavePrintedPage(int index, const std::u16string& path);
// The colour of a pixel of a printed page (clNone outside it).
TColor PrintedPixel(int index, int x, int y);

// ---- pictures
// Renders a form or control as it would appear on screen into a PNG file.
bool RenderToPng(TControl& control, const std::u16string& path);
// Paints the control and its children into an off-screen picture that is then dropped:
// one whole repaint, as a benchmark measures it (shown or not, nothing is encoded).
void PaintOffscreen(TControl& control);
// Renders a menu (a pop-up menu or an item's sub-menu) as it would drop down.
bool RenderMenuToPng(TPopupMenu& menu, const std::u16string& path);
bool RenderMenuToPng(TMenuItem& item, const std::u16string& path);
// Where an item's row lies in its menu as that drops down (in the menu's pixels; an
// empty rectangle for an item without a parent or a hidden one).
TRect MenuItemRect(TMenuItem& item);

} // namespace vcl::hooks
