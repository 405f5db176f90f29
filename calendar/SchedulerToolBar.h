#pragma once
// The tool bar of the Scheduler page: View (the scheduled transactions or the scheduled
// events and tasks; the transactions list's "Income and expenses", "Transfers" and
// "Loans" group rows; the column chooser), Group by, the sum of the selected scheduled
// transactions, Filters (a quick filter of active or stopped schedules; the button
// shows or hides the visible list's own filter bar) and Actions (shows or hides both
// lists' buttons panels).
//
// The tool bar keeps each choice as a menu item's check state and posts UM_REFRESH to
// its host after every choice; the host then reads them back and refills the visible
// list. The page has no period.
//
// Messages to the host: UM_REFRESH, UM_CUSTOMIZE_COLUMNS, UM_SHOW_FILTERS and
// UM_SHOW_ACTIONS (lParam 1 shown, 0 hidden). Nothing is posted while unbound.
// Settings of the section: "ViewMode" (0 transactions, 1 events, any other value
// neither), "GroupMode" (0..4) and "FilterMode" (0 none, 1 active, 2 stopped; not
// written while the list's filter bar is shown), written at once and at every
// activation; "ShowIncomeExpense", "ShowTransfers" and "ShowLoans" written by
// SaveSettings.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>

// Pictures of the tool bar's image list.
namespace SchedulerToolBarIcon {
constexpr int View = 0, Flat = 1, Categories = 2, Family = 3, Payee = 4, Projects = 5, Filters = 6, Active = 7,
              Stopped = 8, Actions = 9, Columns = 10;
} // namespace SchedulerToolBarIcon

class TSchedulerFiltersFrame : public vcl::TFrame {
public:
    explicit TSchedulerFiltersFrame(vcl::TComponent* owner);

    // Binds the tool bar once (ignored while bound): reads the choices, writes the
    // grouping and status back (clamped); the list's filter bar starts hidden.
    void Init(vcl::HWND hostWindow, const std::u16string& section);
    // Writes the view, grouping and status again and tells the host whether the
    // buttons panels are shown.
    void Activate();
    // Writes the three group-row choices and unbinds; Init may bind again.
    void SaveSettings();
    void Localize();
    // 7 shows or hides the visible list's filter bar; other codes are ignored.
    void HandleAction(int command);

    // A status chosen and the list's filter bar hidden.
    bool IsFilterOn() const;
    // 1 active, 0 stopped.
    bool GetStatus() const;
    void SetTotalText(const std::u16string& text);
    void NotifyHost();

    bool Bound() const { return bound_; }
    bool FilterPanelShown() const { return filterPanelShown_; }
    const std::u16string& Section() const { return section_; }

    // ---- steps and handlers (tests call them as the user's clicks would)
    void SaveViewMode();
    void SaveGroupMode();
    void SaveFilterMode();
    void ToggleFilterPanel();
    void BtViewClick();
    void BtGroupClick();
    void BtUpdateDataClick();
    void BtCustomizeColumnsClick();
    void BtFiltersClick();
    void BtActionsClick();
    void FiltersPanelResize();

    void Dispatch(vcl::TMessage& message) override;

    vcl::TImageList* ImageList1 = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtView = nullptr;
    vcl::TToolButton* BtGroup = nullptr;
    vcl::TPanel* FiltersPanel = nullptr;
    vcl::TLabel* LbTotalAmount = nullptr;
    vcl::TToolBar* ActionsToolBar = nullptr;
    vcl::TToolButton* BtFilters = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtActions = nullptr;

    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtTransactions = nullptr;
    vcl::TMenuItem* BtEvents = nullptr;
    vcl::TMenuItem* BtIncomeExpense = nullptr;
    vcl::TMenuItem* BtTransfers = nullptr;
    vcl::TMenuItem* BtLoans = nullptr;
    vcl::TMenuItem* BtCustomizeColumns = nullptr;

    vcl::TPopupMenu* GroupMenu = nullptr;
    vcl::TMenuItem* BtFlat = nullptr;
    vcl::TMenuItem* BtCategories = nullptr;
    vcl::TMenuItem* BtFamily = nullptr;
    vcl::TMenuItem* BtPayee = nullptr;
    vcl::TMenuItem* BtProjects = nullptr;

    vcl::TPopupMenu* FiltersMenu = nullptr;
    vcl::TMenuItem* BtFilterNone = nullptr;
    vcl::TMenuItem* BtActive = nullptr;
    vcl::TMenuItem* BtStopped = nullptr;

private:
    void Post(uint32_t message, int64_t lParam = 0);
    void Write(const std::u16string& key, int32_t value);

    vcl::HWND host_ = 0;
    std::u16string section_ = u"SchedulerFiltersFrame";
    bool bound_ = false;
    bool filterPanelShown_ = false;
    int rememberedWidth_ = 0;
};
