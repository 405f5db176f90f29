#pragma once
// The tool bar of the Calendar page: View (transactions or events and tasks, cash flow,
// running balance, cell height), Group by, the period selector and Filters (a quick
// status filter of transactions or of events; either button shows or hides the month
// grid's own filter bar).
//
// The tool bar keeps each choice as a menu item's check state and posts UM_REFRESH to
// its host after every choice and every period change; the host reads the choices back
// and refills the grid:
//
//     bar->Init(Handle(), u"CalendarView_Filters");
//     bar->Activate();                       // each time the page is shown
//     ... on UM_REFRESH:
//     grid->SetContent(bar->BtTransactions->Checked(), bar->BtEvents->Checked(),
//                      bar->BtBalance->Checked(), bar->BtCashFlow->Checked(), bar->GetCellHeight());
//     grid->Refresh(accounts, bar->IsTransactionFilterOn(), bar->FromDay(), bar->ToDay(), ...);
//     bar->SaveSettings();                   // when the host lets it go
//
// The period is the shared one of the pages: Activate shows it, and a period the user
// chooses here becomes the shared one. Messages to the host: UM_REFRESH and
// UM_SHOW_FILTERS (lParam 1 shown, 0 hidden). Nothing is posted while unbound.
// Settings of the section: "GroupMode" (0..4), "ViewMode" (0 transactions, 1 events,
// any other value neither), "FilterMode" and "EventFilterMode" (0..3, not written while
// the grid's filter bar is shown), written at once; "ShowCashFlow", "ShowBalance" and
// "CellHeight" (80, 200, 300 or 500) written by SaveSettings.
#include "model/ADate.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "shell/DateFrame.h"

#include <cstdint>
#include <string>

class TDataBase;

// Pictures of the tool bar's image list.
namespace CalendarToolBarIcon {
constexpr int View = 0, Flat = 1, Categories = 2, Family = 3, Payee = 4, Projects = 5, Filters = 6, Uncleared = 7,
              Cleared = 8, Reconciled = 9, Failed = 10, InProgress = 11, Completed = 12, CellHeight = 13;
} // namespace CalendarToolBarIcon

class TCalendarFiltersFrame : public vcl::TFrame {
public:
    explicit TCalendarFiltersFrame(vcl::TComponent* owner);

    // Binds the tool bar once (ignored while bound): reads the choices and writes the
    // view, grouping and status choices back (clamped).
    void Init(vcl::HWND hostWindow, const std::u16string& section);
    // Shows the shared period (without notifying); from the first activation on, the
    // user's period changes become the shared period.
    void Activate();
    // Writes "ShowCashFlow", "ShowBalance" and "CellHeight" and unbinds.
    void SaveSettings();
    void Localize();
    // 5 previous period, 6 next period; 7 shows or hides the grid's filter bar.
    void HandleAction(int command);

    // ---- the choices the host reads
    // A transaction status chosen and the grid's filter bar hidden.
    bool IsTransactionFilterOn() const;
    // 0 uncleared, 1 cleared, 2 reconciled.
    int32_t GetTransactionStatus() const;
    bool IsEventFilterOn() const;
    // 0 failed, 1 in progress, 2 completed.
    int32_t GetEventStatus() const;
    // 200, 300 or 500 when chosen, else 80.
    int GetCellHeight() const;
    kelbo::ADate FromDay() const { return DateFrame1->FromDay(); }
    kelbo::ADate ToDay() const { return DateFrame1->ToDay(); }
    void NotifyHost();

    bool Bound() const { return bound_; }
    bool Activated() const { return activated_; }
    bool FilterPanelShown() const { return filterPanelShown_; }
    const std::u16string& Section() const { return section_; }

    // ---- steps and handlers (tests call them as the user's clicks would)
    void SaveViewMode();
    void SaveGroupMode();
    void SaveFilterModes();
    void ToggleFilterPanel();
    void BtViewClick();
    void BtGroupClick();
    void BtFiltersClick(vcl::TToolButton* button);
    void BtUpdateDataClick();
    void FiltersPanelResize();

    void Dispatch(vcl::TMessage& message) override;

    vcl::TImageList* ImageList1 = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtView = nullptr;
    vcl::TToolButton* BtGroup = nullptr;
    TDateFrame* DateFrame1 = nullptr;
    vcl::TPanel* FiltersPanel = nullptr;
    vcl::TToolBar* ActionsToolBar = nullptr;
    vcl::TToolButton* BtEventFilters = nullptr;
    vcl::TToolButton* BtFilters = nullptr;

    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtTransactions = nullptr;
    vcl::TMenuItem* BtEvents = nullptr;
    vcl::TMenuItem* BtCashFlow = nullptr;
    vcl::TMenuItem* BtBalance = nullptr;
    vcl::TMenuItem* BtCellHeight = nullptr;
    vcl::TMenuItem* BtCell100 = nullptr;
    vcl::TMenuItem* BtCell200 = nullptr;
    vcl::TMenuItem* BtCell300 = nullptr;
    vcl::TMenuItem* BtCell500 = nullptr;

    vcl::TPopupMenu* GroupMenu = nullptr;
    vcl::TMenuItem* BtFlat = nullptr;
    vcl::TMenuItem* BtCategories = nullptr;
    vcl::TMenuItem* BtFamily = nullptr;
    vcl::TMenuItem* BtPayee = nullptr;
    vcl::TMenuItem* BtProjects = nullptr;

    vcl::TPopupMenu* FiltersMenu = nullptr;
    vcl::TMenuItem* BtFilterNone = nullptr;
    vcl::TMenuItem* BtUncleared = nullptr;
    vcl::TMenuItem* BtCleared = nullptr;
    vcl::TMenuItem* BtReconciled = nullptr;

    vcl::TPopupMenu* EventFiltersMenu = nullptr;
    vcl::TMenuItem* BtEventFilterNone = nullptr;
    vcl::TMenuItem* BtFailed = nullptr;
    vcl::TMenuItem* BtInProgress = nullptr;
    vcl::TMenuItem* BtCompleted = nullptr;

private:
    void Write(const std::u16string& key, int32_t value);

    vcl::HWND host_ = 0;
    TDataBase* db_ = nullptr;
    std::u16string section_ = u"CalendarFilterFrame";
    bool bound_ = false;
    bool activated_ = false;
    bool filterPanelShown_ = false;
    int rememberedWidth_ = 0;
};
