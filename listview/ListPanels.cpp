/*
 * Holds the process-wide makers of the filter bar and the bulk-actions panel, and builds panels
 * through them so that each fills its parent. It also applies one bulk-action code to one entry
 * and sizes and stacks the buttons of a list's buttons column.
 */
#include "listview/ListPanels.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

namespace listpanels {

namespace {
TListPanelMakers& Makers()
{
    // A function-local static, created on first use and shared by the setter, the getter and both
    // Make functions.
    static TListPanelMakers makers;
    return makers;
}
} // namespace

void SetListPanelMakers(TListPanelMakers makers) { Makers() = std::move(makers); }

const TListPanelMakers& ListPanelMakers() { return Makers(); }

namespace {
template <class Panel>
Panel* Placed(Panel* panel, vcl::TWinControl* parent)
{
    // A null panel, or one without a control, is returned unplaced.
    if (panel && panel->Control()) {
        panel->Control()->SetParent(parent);
        panel->Control()->SetAlign(vcl::TAlign::alClient);
    }
    return panel;
}
} // namespace

IListFilterBar* MakeFilterBar(vcl::TWinControl* parent)
{
    return Makers().filterBar ? Placed(Makers().filterBar(parent), parent) : nullptr;
}

IBulkActionsPanel* MakeActionsPanel(vcl::TWinControl* parent)
{
    return Makers().actionsPanel ? Placed(Makers().actionsPanel(parent), parent) : nullptr;
}

bool ApplyEntryBulkAction(int32_t code, const TBulkActionValues& v, bool administrator, kelbo::TBaseEntry& entry,
                          kelbo::TTaggedEntry& tags, std::u16string* name, std::u16string* comment)
{
    switch (code) {
    case baCategory: tags.categoryId = v.categoryId; return true;
    case baFamilyMember: tags.familyMemberId = v.familyMemberId; return true;
    case baPayee: tags.payeeId = v.payeeId; return true;
    case baProject: tags.projectId = v.projectId; return true;
    case baTags:
        // An empty tag list clears the entry's tags; otherwise the panel's ids are added after the
        // existing ones.
        if (v.tagIds.empty())
            tags.tagIds.clear();
        else
            tags.tagIds.insert(tags.tagIds.end(), v.tagIds.begin(), v.tagIds.end());
        return true;
    case baDescription:
        // When the entry has no name slot, the result is false and nothing is changed.
        if (name)
            *name = v.renameText;
        return name != nullptr;
    case baComment:
        if (comment)
            *comment = v.renameText;
        return comment != nullptr;
    // SetAccess takes all three values, so the two that are not being changed are passed as they
    // are now.
    case baReadOnly: entry.SetAccess(v.readOnlyChoice, entry.Hidden(), entry.Owner()); return true;
    case baHidden: entry.SetAccess(entry.ReadOnly(), v.hiddenChoice, entry.Owner()); return true;
    case baOwner:
        if (administrator)
            entry.SetAccess(entry.ReadOnly(), entry.Hidden(), v.ownerId);
        return administrator;
    default: return false;
    }
}

int ButtonsColumnWidth(vcl::TCanvas& canvas, std::initializer_list<const vcl::TButton*> buttons, int categorizeWidth)
{
    int w = 50;
    bool first = true;
    for (const vcl::TButton* b : buttons) {
        if (b)
            w = std::max(w, canvas.TextWidth(b->Caption()) + (first ? 12 : 0));
        first = false;
    }
    return std::clamp(std::max(w + 36, categorizeWidth), 100, 250);
}

void StackButtons(const vcl::TWinControl& panel, std::initializer_list<vcl::TButton*> buttons, int height, int step)
{
    // Every button spans the panel's client width; with a height of 26 and a step of 32, the
    // buttons leave 6-pixel gaps.
    const int width = panel.ClientWidth();
    int top = 0;
    for (vcl::TButton* b : buttons) {
        b->SetBounds(0, top, width, height);
        top += step;
    }
}

} // namespace listpanels
