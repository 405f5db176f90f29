#pragma once
// The tool bar above the loan tree of the Loans page: View ("Debtors and Creditors",
// "Total", the column chooser), Group by (none, categories, family members, payee,
// projects), Filters (all loans, those in progress or the completed ones; its button
// shows or hides the page's own filter bar) and Actions (shows or hides the page's
// buttons column).
//
// The bar keeps each choice as the check state of a menu item and never touches the
// database. It reads its choices from the section given at Init, writes "ViewMode" and
// "FilterMode" at every choice (clamped) and "ShowLoansCredits" and "ShowTotal" at
// Detach, and posts UM_REFRESH to its host after every choice; the host then reads the
// items back and rebuilds:
//
//     bar->Init(Handle(), u"LoansView_Options");   // once
//     bar->Reload();                               // each activation: UM_SHOW_ACTIONS
//     ... on UM_REFRESH:
//     showGroups = bar->BtLoansCredits->Checked(); ...
//     query.StateTest = bar->IsStateFilterActive(); query.Completed = bar->ShowCompleted();
//     bar->Detach();                               // when the host saves its settings
//
// Messages to the host (posted, only while bound): UM_REFRESH, UM_CUSTOMIZE_COLUMNS,
// UM_SHOW_FILTERS and UM_SHOW_ACTIONS (lParam 1 shown, 0 hidden).
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <string>

// Pictures of the bar's image list.
namespace LoansToolBarIcon {
constexpr int View = 0, Flat = 1, Categories = 2, Family = 3, Payee = 4, Projects = 5, Filters = 6, InProgress = 7,
              Completed = 8, Actions = 9, Columns = 10;
} // namespace LoansToolBarIcon

class TFrameLoansFilters : public vcl::TFrame {
public:
    explicit TFrameLoansFilters(vcl::TComponent* owner);

    // Binds the bar once (ignored while bound): keeps the host and the section, reads
    // the four choices and writes the grouping and the state choice back, clamped.
    void Init(vcl::HWND host, const std::u16string& section);
    // Each activation of the page: tells the host whether the buttons column is shown.
    void Reload();
    // Writes "ShowLoansCredits" and "ShowTotal" and unbinds; Init may bind again.
    void Detach();
    void Localize();
    // 7 opens or closes the page's filter bar, as the Filters button does; every other
    // command is ignored.
    void HandleAction(int command);

    // The bar's own state filter counts while the page's filter bar is closed and a
    // state is chosen.
    bool IsStateFilterActive() const;
    // The chosen state is "Completed" (else "In progress").
    bool ShowCompleted() const;

    bool Bound() const { return bound_; }
    bool FilterPanelShown() const { return filterPanelShown_; }
    const std::u16string& Section() const { return section_; }

    // Steps and handlers (tests call them as the user's clicks would).
    void StoreGroupChoice();
    void UpdateFiltersButton();
    void MenuChoice();
    void ToggleFilterPanel();
    void BtFiltersClick();
    void BtActionsClick();
    void BtCustomizeColumnsClick();
    void Dispatch(vcl::TMessage& message) override;

    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtView = nullptr;
    vcl::TToolButton* BtGroup = nullptr;
    vcl::TToolBar* ActionsToolBar = nullptr;
    vcl::TToolButton* BtFilters = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtActions = nullptr;

    vcl::TPopupMenu* GroupMenu = nullptr;
    vcl::TMenuItem* BtFlat = nullptr;
    vcl::TMenuItem* BtCategories = nullptr;
    vcl::TMenuItem* BtFamily = nullptr;
    vcl::TMenuItem* BtPayee = nullptr;
    vcl::TMenuItem* BtProjects = nullptr;
    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtLoansCredits = nullptr;
    vcl::TMenuItem* BtTotal = nullptr;
    vcl::TMenuItem* BtCustomizeColumns = nullptr;
    vcl::TPopupMenu* FiltersMenu = nullptr;
    vcl::TMenuItem* BtFilterNone = nullptr;
    vcl::TMenuItem* BtInProgress = nullptr;
    vcl::TMenuItem* BtCompleted = nullptr;

private:
    void Post(uint32_t message, int64_t lParam = 0);

    vcl::HWND host_ = 0;
    std::u16string section_ = u"LoanFilters";
    bool bound_ = false;
    bool filterPanelShown_ = false;
};
