#pragma once
// Window messages. Every control has a handle; PostMessage appends to the one FIFO
// queue of the main thread (platform/rtl/MainQueue.h), which the event loop drains
// (also inside modal loops); when a message's turn comes, the control's Dispatch gets
// it. A message posted to a handle that is gone by then is dropped.
#include <cstdint>

namespace vcl {

using HWND = std::uintptr_t;

struct TMessage {
    uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

constexpr uint32_t WM_USER = 0x0400;

// Any thread. False when the handle names no control at the time of posting.
bool PostMessage(HWND handle, uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Main thread: dispatches at once and returns the message's Result (0 for no control).
std::intptr_t SendMessage(HWND handle, uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Whether the handle names a live control.
bool IsWindow(HWND handle);

} // namespace vcl
