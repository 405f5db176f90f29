#pragma once
// Three small controls of the split editor's line editor and the autocomplete lists:
// a bitmap button that clicks on mouse release and on Space, an edit box that hands
// Up and Down to the grid under it, and the pop-up list that lets typing go on into
// an edit box while its history menu is open.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"

// Posted by TMyEdit to its grandparent with the key code in both parameters.
constexpr uint32_t UM_GRID_KEY = vcl::WM_USER + 18;
// Selects a range of an edit's text (wParam start, lParam end; -1: to the end).
constexpr uint32_t EM_SETSEL = 0x00B1;

// A bitmap button that fires its click when the mouse is released over it (edges
// included) and when Space is released; the toolkit's own click is not used.
class TMyBitBtn : public vcl::TBitBtn {
public:
    explicit TMyBitBtn(vcl::TComponent* owner);
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void KeyUp(vcl::WORD& key, vcl::TShiftState shift) override;
};

// An edit with side buttons for a grid's in-place editor: Up and Down are swallowed and,
// on release, posted to the grandparent as UM_GRID_KEY; Space calls OnSpaceKey when
// set; every key release fires OnChange while ChangeOnKeyUp is set; entering selects
// the whole text.
class TMyEdit : public vcl::TButtonedEdit {
public:
    explicit TMyEdit(vcl::TComponent* owner) : vcl::TButtonedEdit(owner) {}
    bool ChangeOnKeyUp = true;
    vcl::TNotifyEvent OnSpaceKey;

    void KeyDown(vcl::WORD& key, vcl::TShiftState shift) override;
    void KeyUp(vcl::WORD& key, vcl::TShiftState shift) override;
    void DoEnter() override;
    void Dispatch(vcl::TMessage& message) override;

private:
    vcl::TWinControl* Grandparent() const;
};

// The process-wide pop-up list: while TrackedMenu is open, a typed character closes it
// and is sent on to the control that had the focus; so do Tab and Shift+Tab, which then
// move the focus on as without the menu. Other menus keep their behaviour.
class TPopupListEx {
public:
    vcl::TPopupMenu* TrackedMenu = nullptr;
    // The menu-character message: true when the menu is to close and pass the character.
    bool MenuChar(vcl::TPopupMenu& menu, char16_t ch);
};

// Installs the pop-up list once, before any form is created; returns it.
TPopupListEx* InstallPopupListEx();
// The installed pop-up list (null before InstallPopupListEx).
TPopupListEx* PopupListEx();
