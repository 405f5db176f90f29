/*
 * Implements three controls: a bitmap button that clicks itself on a left-button release inside
 * its bounds or on a Space release; a grid in-place edit that forwards Up and Down to its
 * grandparent and selects all its text on entry; and a single pop-up list whose menu-character
 * hook is registered by InstallPopupListEx.
 */
#include "listview/SmallControls.h"

#include <memory>

// The toolkit's own click is turned off, so clicks come only from MouseUp and KeyUp below and are
// not doubled.
TMyBitBtn::TMyBitBtn(vcl::TComponent* owner) : vcl::TBitBtn(owner) { SetToolkitClicks(false); }

void TMyBitBtn::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TBitBtn::MouseUp(button, shift, x, y);
    // The bounds are inclusive, so a release at x == Width() or y == Height() still clicks.
    if (button == vcl::TMouseButton::mbLeft && x >= 0 && x <= Width() && y >= 0 && y <= Height())
        Click();
}

void TMyBitBtn::KeyUp(vcl::WORD& key, vcl::TShiftState shift)
{
    vcl::TBitBtn::KeyUp(key, shift);
    if (key == vcl::VK_SPACE)
        Click();
}

vcl::TWinControl* TMyEdit::Grandparent() const { return Parent() ? Parent()->Parent() : nullptr; }

void TMyEdit::KeyDown(vcl::WORD& key, vcl::TShiftState shift)
{
    // Up and Down are cleared at key-down only when a grandparent exists; the key-up below
    // forwards them.
    if ((key == vcl::VK_UP || key == vcl::VK_DOWN) && Grandparent())
        key = 0;
    if (key == vcl::VK_SPACE && OnSpaceKey) {
        OnSpaceKey(this);
        key = 0; // the space is not typed into the box
        return;
    }
    vcl::TButtonedEdit::KeyDown(key, shift);
}

void TMyEdit::KeyUp(vcl::WORD& key, vcl::TShiftState shift)
{
    vcl::TButtonedEdit::KeyUp(key, shift);
    if (ChangeOnKeyUp && OnChange)
        OnChange(this);
    // The key is posted rather than sent, so the grid handles it after this key event returns. The
    // key is cleared even when there is no grandparent.
    if (key == vcl::VK_UP || key == vcl::VK_DOWN) {
        if (vcl::TWinControl* grid = Grandparent())
            vcl::PostMessage(grid->Handle(), UM_GRID_KEY, key, key);
        key = 0;
    }
}

void TMyEdit::DoEnter()
{
    vcl::TButtonedEdit::DoEnter();
    // The selection is posted, so it is applied after entry processing ends; Dispatch then handles
    // it.
    vcl::PostMessage(Handle(), EM_SETSEL, 0, -1);
}

void TMyEdit::Dispatch(vcl::TMessage& message)
{
    if (message.Msg == EM_SETSEL) {
        const int length = static_cast<int>(Text().size());
        const int from = static_cast<int>(message.WParam);
        // An lParam below zero means the end of the text. With "abc", (0, -1) selects 0..3; (5,
        // -1) clamps the start to 3 with length 0.
        const int to = message.LParam < 0 ? length : static_cast<int>(message.LParam);
        SetSelStart(std::min(from, length));
        SetSelLength(std::max(0, std::min(to, length) - std::min(from, length)));
        return;
    }
    vcl::TButtonedEdit::Dispatch(message);
}

// True only while a menu is tracked and this is that menu; every other menu gets false.
bool TPopupListEx::MenuChar(vcl::TPopupMenu& menu, char16_t) { return TrackedMenu && &menu == TrackedMenu; }

namespace {
std::unique_ptr<TPopupListEx>& Installed()
{
    static std::unique_ptr<TPopupListEx> list;
    return list;
}
} // namespace

TPopupListEx* InstallPopupListEx()
{
    auto& list = Installed();
    // A later call replaces, and so destroys, the earlier list. The handler captures the raw
    // pointer of this one.
    list = std::make_unique<TPopupListEx>();
    TPopupListEx* raw = list.get();
    vcl::SetMenuCharHandler([raw](vcl::TPopupMenu& menu, char16_t ch) { return raw->MenuChar(menu, ch); });
    return raw;
}

TPopupListEx* PopupListEx() { return Installed().get(); }
