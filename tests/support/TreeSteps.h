#pragma once
// A selection made in a list tree on the desktop, step by step as a user makes it: a
// click on a row (plain or with Ctrl), a click on a row's expand button, Select all
// (Ctrl+A), Ctrl+Space on the focused row. Each step waits until the tree shows what
// the step did, so the next one goes out after it; nothing waits for time.
#include "platform/rtl/Utf.h"
#include "platform/vcl/TestHooks.h"
#include "platform/vt/VirtualTrees.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct TTreeStep {
    enum Kind { Click, CtrlClick, Button, SelectAll, CtrlSpace } kind;
    const char16_t* row = nullptr; // the caption of the row clicked
};

inline TTreeStep ClickRow(const char16_t* row) { return {TTreeStep::Click, row}; }
inline TTreeStep CtrlClickRow(const char16_t* row) { return {TTreeStep::CtrlClick, row}; }
// A click on the row's expand button: a collapsed row expands, an expanded one collapses.
inline TTreeStep ClickButton(const char16_t* row) { return {TTreeStep::Button, row}; }
inline constexpr TTreeStep kSelectAllRows{TTreeStep::SelectAll};
inline constexpr TTreeStep kCtrlSpace{TTreeStep::CtrlSpace};

// The two ways a Select all begun on the row `first` loses a collapsed group: the group
// collapsed, then taken out (Ctrl+click); or taken out while expanded, then collapsed.
struct TTakeOutCase {
    const char* name;
    std::vector<TTreeStep> steps;
};
inline std::vector<TTakeOutCase> CollapsedGroupTakenOut(const char16_t* group, const char16_t* first)
{
    return {{"collapsed, then Select all and taken out",
             {ClickButton(group), ClickRow(first), kSelectAllRows, CtrlClickRow(group)}},
            {"Select all, taken out while expanded, then collapsed",
             {ClickRow(first), kSelectAllRows, CtrlClickRow(group), ClickButton(group)}}};
}

// The node of a row by its caption (null when none).
using TFindRow = std::function<vt::PVirtualNode(const std::u16string&)>;

// Runs the step on the desktop (the tree's window shown) and waits for its effect.
inline testing::AssertionResult DesktopTreeStep(vt::TBaseVirtualTree& tree, const TTreeStep& step,
                                                const TFindRow& find)
{
    const auto pump = [] { vcl::hooks::ProcessDesktopEvents(); };
    if (step.kind == TTreeStep::SelectAll) {
        uint32_t all = 0;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            ++all;
        vcl::hooks::DesktopKey('A', vcl::ssCtrl);
        if (PumpUntil(pump, [&] { return tree.SelectedCount() == all; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "Ctrl+A selected " << tree.SelectedCount() << " of " << all;
    }
    if (step.kind == TTreeStep::CtrlSpace) {
        const vt::PVirtualNode focused = tree.FocusedNode();
        const bool before = tree.Selected(focused);
        vcl::hooks::DesktopKey(vcl::VK_SPACE, vcl::ssCtrl);
        if (focused && PumpUntil(pump, [&] { return tree.Selected(focused) != before; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "Ctrl+Space toggled no focused row";
    }
    const vt::PVirtualNode n = find(step.row);
    if (!n)
        return testing::AssertionFailure() << "no row " << rtl::ToUtf8(step.row);
    tree.ScrollIntoView(n, false);
    const vcl::TRect r = tree.GetDisplayRect(n, vt::NoColumn);
    const int header = tree.Header().EffectiveHeight();
    const int y = r.Top + r.Height() / 2;
    if (step.kind == TTreeStep::Button) {
        int x = 0;
        while (x < r.Right && !(tree.GetHitTestInfoAt(x, y).HitPositions & vt::hiOnItemButton))
            ++x;
        if (x == r.Right)
            return testing::AssertionFailure() << rtl::ToUtf8(step.row) << " shows no button";
        const bool before = tree.Expanded(n);
        vcl::hooks::DesktopClick(tree, x, header + y);
        if (PumpUntil(pump, [&] { return tree.Expanded(n) != before; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the button of " << rtl::ToUtf8(step.row) << " did nothing";
    }
    const bool ctrl = step.kind == TTreeStep::CtrlClick;
    const bool before = tree.Selected(n);
    // In the middle of the row where it is in view (columns wider than the tree scroll).
    const int x = std::min(r.Left + r.Width() / 2, tree.ClientRect().Width() / 2);
    vcl::hooks::DesktopClick(tree, x, header + y, ctrl ? vcl::ssCtrl : vcl::TShiftState(0));
    const bool done = PumpUntil(pump, [&] {
        return tree.FocusedNode() == n &&
               (ctrl ? tree.Selected(n) != before : tree.Selected(n) && tree.SelectedCount() == 1);
    });
    if (done)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the click on " << rtl::ToUtf8(step.row) << " did not select as it should";
}

// Runs the steps in turn; fails at the first that did not act.
inline testing::AssertionResult DesktopTreeSteps(vt::TBaseVirtualTree& tree, const std::vector<TTreeStep>& steps,
                                                 const TFindRow& find)
{
    for (const TTreeStep& step : steps)
        if (testing::AssertionResult r = DesktopTreeStep(tree, step, find); !r)
            return r;
    return testing::AssertionSuccess();
}

// The captions of the selected rows in tree order, hidden ones too, each followed by a
// line break.
inline std::string SelectedCaptions(const vt::TBaseVirtualTree& tree,
                                    const std::function<std::u16string(vt::PVirtualNode)>& caption)
{
    std::string out;
    for (vt::PVirtualNode n = tree.GetFirstSelected(); n; n = tree.GetNextSelected(n))
        out += rtl::ToUtf8(caption(n)) + "\n";
    return out;
}

} // namespace testing_support
