#pragma once
// The program's own window messages. Frames talk to the windows that host them by
// posting these to the host's handle (vcl::PostMessage); none of them carries data
// beyond its two parameters: a frame that reports a choice keeps the chosen value in
// a member the host reads.
#include "platform/vcl/Messages.h"

#include <cstdint>

// A value of the frame changed (amounts of an editor, ...).
constexpr uint32_t UM_TOGGLE = vcl::WM_USER + 1;
constexpr uint32_t UM_SIDE_PANEL = vcl::WM_USER + 2;
// The host opens the column chooser of its list (editors: an account or kind changed).
constexpr uint32_t UM_CUSTOMIZE_COLUMNS = vcl::WM_USER + 3;
constexpr uint32_t UM_ENTRY_CHOSEN = vcl::WM_USER + 4;
// A row's check box changed in a list with check boxes.
constexpr uint32_t UM_CHECK_CHANGED = vcl::WM_USER + 5;
// The selection of a list changed: the host asks for the sum of the selected rows.
constexpr uint32_t UM_SELECTION_SUMMARY = vcl::WM_USER + 6;
constexpr uint32_t UM_PERIOD_MOVED = vcl::WM_USER + 7;
// The host reloads what the sender shows (a list refills with the host's filters).
constexpr uint32_t UM_REFRESH = vcl::WM_USER + 10;
// A bulk action of an actions panel: the action code in wParam and in lParam alike.
constexpr uint32_t UM_BULK_ACTION = vcl::WM_USER + 11;
// The host shows or hides a list's filter bar or its buttons column.
constexpr uint32_t UM_SHOW_FILTERS = vcl::WM_USER + 12;
constexpr uint32_t UM_SHOW_ACTIONS = vcl::WM_USER + 13;
constexpr uint32_t UM_LEVEL_UP = vcl::WM_USER + 15;
constexpr uint32_t UM_SELECT_ALL = vcl::WM_USER + 16;
// UM_GRID_KEY (WM_USER + 18) lives with the small controls (listview/SmallControls.h).
constexpr uint32_t UM_QUICK_EXPENSE = vcl::WM_USER + 19;
constexpr uint32_t UM_QUICK_CATEGORY = vcl::WM_USER + 20;
constexpr uint32_t UM_SHOW_REPORT_TRANSACTIONS = vcl::WM_USER + 23;
