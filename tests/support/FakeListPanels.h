#pragma once
// Stand-ins for the filter bar and the bulk-actions panel in the slots of a list
// (listview/ListPanels.h): they keep what the list told them and hand back the values
// a test set.
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "shell/WindowMessages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace testing_support {

class TFakeFilterBar : public vcl::TPanel, public listpanels::IListFilterBar {
public:
    explicit TFakeFilterBar(vcl::TComponent* owner) : TPanel(owner) {}
    vcl::TControl* Control() override { return this; }
    void Init(vcl::HWND h, const std::u16string& s, uint64_t kind, const listpanels::TFilterBarButtons& b) override
    {
        host = h;
        section = s;
        categoryKind = kind;
        shown = b;
        ++inits;
    }
    void Reload() override { ++reloads; }
    void Detach() override { host = 0; }
    void Localize() override {}
    listpanels::TFilterBarValues Values() const override { return values; }
    void FocusSearch() override { ++searchFocus; }

    vcl::HWND host = 0;
    std::u16string section;
    uint64_t categoryKind = 0;
    listpanels::TFilterBarButtons shown;
    listpanels::TFilterBarValues values;
    int inits = 0, reloads = 0, searchFocus = 0;
};

class TFakeActionsPanel : public vcl::TPanel, public listpanels::IBulkActionsPanel {
public:
    explicit TFakeActionsPanel(vcl::TComponent* owner) : TPanel(owner) {}
    vcl::TControl* Control() override { return this; }
    void Init(vcl::HWND h, uint64_t kind, const listpanels::TActionsPanelButtons& b) override
    {
        host = h;
        categoryKind = kind;
        shown = b;
        ++inits;
    }
    void Reload() override {}
    void Detach() override { host = 0; }
    void Localize() override {}
    int CategorizeButtonWidth() const override { return categorizeWidth; }
    listpanels::TBulkActionValues Values() const override { return values; }
    // What the real panel does after a choice.
    void Post(int32_t code) const { vcl::PostMessage(host, UM_BULK_ACTION, code, code); }

    vcl::HWND host = 0;
    uint64_t categoryKind = 0;
    listpanels::TActionsPanelButtons shown;
    listpanels::TBulkActionValues values;
    int inits = 0;
    int categorizeWidth = 140;
};

// Every list made from now on carries the two fakes; the pointers name the last ones.
inline void InstallFakeListPanels(TFakeFilterBar*& filterBar, TFakeActionsPanel*& actions)
{
    listpanels::SetListPanelMakers({[&filterBar](vcl::TWinControl* parent) {
                                        filterBar = new TFakeFilterBar(parent);
                                        return filterBar;
                                    },
                                    [&actions](vcl::TWinControl* parent) {
                                        actions = new TFakeActionsPanel(parent);
                                        return actions;
                                    }});
}

// The entry icons the lists draw chips with, as the main window hands them over; the
// caller keeps the list and calls SetSharedEntryIcons(nullptr, nullptr) at the end.
inline std::unique_ptr<vcl::TImageList> InstallSharedEntryIcons()
{
    auto icons = std::make_unique<vcl::TImageList>(nullptr, 18, 18);
    icons->LoadIconSet(u"CategoriesIcons16");
    SetSharedEntryIcons(icons.get(), icons.get());
    return icons;
}

} // namespace testing_support
