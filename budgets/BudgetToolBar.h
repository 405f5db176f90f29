#pragma once
// The tool bar of the Budget page: View (spending budgets or savings goals, "Show all",
// the column chooser), Group by, the period buttons (an earlier period, the current
// one, a later one), Filters (a quick state filter; its button opens and closes the
// page's shared filter bar) and Actions (shows or hides the buttons column).
//
// The bar keeps every choice as the check state of a menu item and in its settings
// section, and tells its host by posted messages; the host reads the choices back when
// it rebuilds:
//
//     bar->Init(Handle(), u"BudgetView_Settings");   // once
//     bar->Reload();                                  // at every activation
//     ...UM_REFRESH: a new query with bar->IsStateFilterActive(), bar->ShowCompleted(),
//        bar->BtBudget->Checked(), the group items, bar->BtShowAll->Checked()
//     ...UM_PERIOD_MOVED: the rows again for bar->PeriodOffset(), without a query
//     bar->Detach();                                  // when the host saves its settings
//
// Messages to the host: UM_REFRESH (a menu choice; only while bound), UM_PERIOD_MOVED,
// UM_CUSTOMIZE_COLUMNS, UM_SHOW_FILTERS and UM_SHOW_ACTIONS (lParam 1 shown, 0 hidden).
// The bar never touches the database. Settings: "ViewMode" (0 budgets, 1 savings;
// written at every choice and Reload), "GroupMode" (0 none .. 4 projects), "FilterMode"
// (0 none, 1 in progress, 2 completed; not written while the filter panel is open),
// "ShowAllBudgets" (written when the item is clicked). The filter panel, the Actions
// button and the period offset live in memory only.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <cstdint>
#include <string>

// Pictures of the tool bar's image list.
namespace BudgetToolBarIcon {
constexpr int View = 0, Columns = 1, Flat = 2, Categories = 3, Family = 4, Payee = 5, Savings = 6, Previous = 7,
              Projects = 8, Filters = 9, Actions = 10, InProgress = 11, Completed = 12, Today = 13, Next = 14,
              ShowAll = 15, Budget = 20;
} // namespace BudgetToolBarIcon

class TFrameBudgetFilters : public vcl::TFrame {
public:
    explicit TFrameBudgetFilters(vcl::TComponent* owner);

    // Binds the bar once (a second call while bound changes nothing, not even the
    // section): reads the choices, clamped, and writes the grouping and state back.
    void Init(vcl::HWND hostWindow, const std::u16string& section);
    // Writes the view mode and tells the host whether the buttons column is shown.
    void Reload();
    // Forgets the host; Init may bind again.
    void Detach();
    void Localize();
    // 5 an earlier period, 6 a later one, 7 opens or closes the filter panel.
    void HandleAction(int command);
    void Dispatch(vcl::TMessage& message) override;

    // ---- what the host reads
    // The quick state filter counts while the filter panel is closed and a state is chosen.
    bool IsStateFilterActive() const;
    // The state wanted: completed (true) or in progress.
    bool ShowCompleted() const;
    // 0 the current period, -k the k-th before it, +k the k-th after it; unbounded.
    int32_t PeriodOffset() const { return periodOffset_; }
    bool Initialized() const { return initialized_; }
    bool FilterPanelShown() const { return filterPanelShown_; }
    vcl::HWND Host() const { return host_; }
    const std::u16string& Section() const { return section_; }

    // ---- steps and handlers (tests call them as the clicks would)
    void StoreViewMode();
    void StoreGrouping();
    void UpdateFiltersButton();
    void MenuChoice();
    void BtShowAllClick();
    void ToggleFilterPanel();
    void NotifyHost();
    void BtPrevClick();
    void BtTodayClick();
    void BtNextClick();
    void BtFiltersClick();
    void BtActionsClick();
    void BtCustomizeColumnsClick();

    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtView = nullptr;
    vcl::TToolButton* BtGroup = nullptr;
    vcl::TSpeedButton* BtPrev = nullptr;
    vcl::TSpeedButton* BtToday = nullptr;
    vcl::TSpeedButton* BtNext = nullptr;
    vcl::TToolBar* ActionsToolBar = nullptr;
    vcl::TToolButton* BtFilters = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtActions = nullptr;

    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtBudget = nullptr;
    vcl::TMenuItem* BtSavings = nullptr;
    vcl::TMenuItem* BtShowAll = nullptr;
    vcl::TMenuItem* BtCustomizeColumns = nullptr;
    vcl::TPopupMenu* GroupMenu = nullptr;
    vcl::TMenuItem* BtFlat = nullptr;
    vcl::TMenuItem* BtCategories = nullptr;
    vcl::TMenuItem* BtFamily = nullptr;
    vcl::TMenuItem* BtPayee = nullptr;
    vcl::TMenuItem* BtProjects = nullptr;
    vcl::TPopupMenu* FiltersMenu = nullptr;
    vcl::TMenuItem* BtFilterNone = nullptr;
    vcl::TMenuItem* BtInProgress = nullptr;
    vcl::TMenuItem* BtCompleted = nullptr;

private:
    // Posts to the host; before Init and after Detach it reaches no window.
    void PostToHost(uint32_t message, int64_t lParam = 0);
    void MovePeriod(int32_t offset);

    vcl::HWND host_ = 0;
    bool initialized_ = false;
    std::u16string section_ = u"BudgetFilters";
    bool filterPanelShown_ = false;
    int32_t periodOffset_ = 0;
};
