#pragma once
// Forms, frames, the application object and the screen.
//
// A form is a class derived from TForm whose constructor builds its controls (with the
// form as owner and parent) and assigns their events. Dialogs are created by their
// caller with the caller as owner, run with ShowModal and destroyed at once.
#include "platform/vcl/Controls.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TMainMenu;
class TButton;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // The control of this form that holds the keyboard focus at this moment, null when
    // none does. ActiveControl follows the focus once it has arrived; while a control
    // loses the focus (its handlers of leaving it run) this is the control taking it.
    TWinControl* FocusedControl() const;
    TRect ClientRect() const override;

    // Shows the form without waiting (fires OnShow and OnActivate).
    void ShowForm();
    // Closes: OnCloseQuery, then OnClose with its action; a modal form gets ModalResult
    // Cancel; the main form ends the application.
    void Close();
    bool CloseQuery();
    // Shows the form modally and returns its ModalResult. In test mode it does not
    // block: the next queued modal answer is applied (TestHooks.h).
    int ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    // Setting a result other than mrNone ends a modal loop.
    void SetModalResult(TModalResult result);
    bool Modal() const { return modal_; }
    bool Active() const;
    // Frees the form once the current event has been handled.
    void Release();

    // The default (Enter) and cancel (Escape) buttons on the form, or null.
    TButton* DefaultButton() const;
    TButton* CancelButton() const;
    // Clicks the main-menu item with this shortcut, else runs the action of an action
    // list the form owns (ActnList.h); true when one was found.
    bool IsShortCut(WORD key, TShiftState shift);
    // Keyboard handling shared by every control of the form (layer internals).
    bool HandleKeyDown(TWinControl* target, WORD& key, TShiftState shift);
    bool HandleKeyPress(TWinControl* target, char16_t& key);
    // Tells the form which control has the focus now (fires OnExit and OnEnter).
    void FocusChanged(TWinControl* control);
    // Whether the form keeps the focus from `control` (TKeepFocus): another control
    // holds it and can go on holding it.
    bool KeepsFocusFrom(const TWinControl* control) const;
    void Activated();
    void Deactivated();
    // A control of the form goes away.
    void ForgetControl(TControl* control);
    void SetBounds(int left, int top, int width, int height) override;
    void Resize() override;
    // The menu bar takes the height of the form's font.
    void FontChanged() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    // Fired by Free (and by an owner freeing the form) before any destructor runs.
    TNotifyEvent OnDestroy;

protected:
    void BeforeDestruction() override;
    void Notification(TComponent* component, TOperation operation) override;
    void CaptionChanged() override;
    void SetVisible(bool visible) override;

private:
    void DoCreateOnce();
    // Shrinks a form (and a minimum size) larger than the screen's work area, frame
    // included, to fit it.
    void FitInWorkArea();
    void PlaceOnScreen();
    void ApplyBorder();
    void EndModal(TForm* previous);
    void CloseModalStep();
    void RebuildMenuBar();
    void LayoutFrame();

    friend class TKeepFocus;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
    TWindowState windowState_ = TWindowState::wsNormal;
    TMainMenu* menu_ = nullptr;
    bool keyPreview_ = false;
    TWinControl* activeControl_ = nullptr;
    int focusKept_ = 0;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool created_ = false;
    bool destroyFired_ = false;
    bool placed_ = false;
};

// A reusable panel of controls embedded in a form (or another frame).
class TFrame : public TWinControl {
public:
    explicit TFrame(TComponent* owner);
};

// A control whose children may extend past its visible area; it scrolls.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    TRect ClientRect() const override;
    void AlignControls(TRect& rect) override;
    // Scrolls so that the control is in view.
    void ScrollInView(TControl* control);
};

class TApplication {
public:
    // Creates the toolkit application when none exists yet and sets up the style,
    // palette, fonts and icon theme; marks the calling thread as the main thread.
    void Initialize();
    bool Initialized() const;
    const std::u16string& Title() const { return title_; }
    void SetTitle(const std::u16string& title);
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }
    // Shows the main form and runs the message loop until Terminate or the main form closes.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles the pending toolkit events and queued messages, then returns.
    void ProcessMessages();
    // Shows the exception box for an exception that escaped an event handler.
    void HandleException(const std::exception& e);
    void ShowException(const std::u16string& message);
    // A message box with MB_ flags (Dialogs.h); returns IDOK, IDYES...
    int MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t flags);
    // The path of the running program.
    std::u16string ExeName() const;
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value) { showHint_ = value; }

    // Called instead of the exception box when set.
    std::function<void(TObject* sender, const std::exception& e)> OnException;

    // The desktop session ends (the user logs off, the machine shuts down), as the
    // desktop's session manager asks before it closes the program's windows.
    // `interactive`: the program may talk to the user now (a message shown is
    // answered before the session goes on); else it may not show anything. Setting
    // `canEnd` false asks the session manager to keep the session (heeded only where
    // interactive). Not called when the program quits by itself.
    std::function<void(bool interactive, bool& canEnd)> OnQueryEndSession;
    // True once the desktop session quits the program: the session manager's last
    // word, after which it closes the windows and nobody answers a message, so that
    // closing asks and says nothing that would hold the end of the session up.
    bool SessionEnding() const { return sessionEnding_; }

    // layer internals: the session manager's request, the quit that ends the session,
    // and whether the quit under way is the program's own (Terminate).
    void QueryEndSession(bool interactive, bool& canEnd);
    void SetSessionEnding(bool ending) { sessionEnding_ = ending; }
    bool QuittingItself() const { return quittingItself_; }

private:
    std::u16string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool quittingItself_ = false;
    bool sessionEnding_ = false;
    bool showHint_ = true;
};

class TScreen {
    friend class TForm;
public:
    // The primary screen's size and work area (without panels).
    int Width() const;
    int Height() const;
    TRect WorkAreaRect() const;
    // The mouse cursor shape for the whole application (crDefault: each control's own).
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TPoint CursorPos() const;
    // The active form, null when none.
    TForm* ActiveForm() const { return activeForm_; }
    // Whether a modal window is open: a form shown with ShowModal or a message box
    // the user has to answer (a command waits on it).
    bool ModalWindowOpen() const;
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TForm* Forms(int index) const { return forms_.at(static_cast<size_t>(index)); }

    // layer internals
    void AddForm(TForm* form) { forms_.push_back(form); }
    void RemoveForm(TForm* form);
    void SetActiveForm(TForm* form);

private:
    TCursor cursor_ = crDefault;
    TForm* activeForm_ = nullptr;
    std::vector<TForm*> forms_;
};

// The hourglass for the life of the object (a long rebuild), then the cursor before it.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TCursor previous_;
};

// For the life of the object, the form's controls do not take the keyboard focus from
// the control that holds it (the form's ActiveControl, also while another window is
// active): a window that shows its page again after a change leaves the focus where
// the user is, so that what the user types next goes there. A control that can no
// longer hold the focus (hidden, disabled, gone) gives it up as usual.
class TKeepFocus {
public:
    explicit TKeepFocus(TForm& form);
    ~TKeepFocus();
    TKeepFocus(const TKeepFocus&) = delete;
    TKeepFocus& operator=(const TKeepFocus&) = delete;

private:
    TForm& form_;
};

extern TApplication* const Application;
extern TScreen* const Screen;

} // namespace vcl
