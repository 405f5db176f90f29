#pragma once
// The tool bar of the Today page: View (the transactions list or the events list
// below it, and the column chooser), Group by, the period selector, the selection sum,
// a Filters button for each list (its arrow drops a quick status filter, the button
// shows or hides that list's own filter bar; only the current list's is shown) and
// Actions (shows or hides both lists' actions panels).
//
// The tool bar holds no data: it keeps each choice as a menu item's check state,
// stores the choices under its section at once and posts UM_REFRESH to the host,
// which then reads the menu items and the period:
//
//     bar->Init(Handle(), u"TodayView_Filters");
//     bar->Reload();                           // each activation: the view period
//     ... on UM_REFRESH:
//     if (bar->BtTransactions->Checked())
//         list->ReloadFromFilters(ids, bar->IsStatusFilterActive(), bar->FromDay(), bar->ToDay(),
//                                 currency, bar->GetStatusFilter());
//     bar->Detach();                           // when the host saves its settings
//
// A period chosen here becomes the database's view period, so every page starts from it.
// Keys of the section: "GroupMode" (0..4), "ViewMode" (0 transactions, 1 events, any
// other value neither), "FilterMode" and "EventFilterMode" (0..3; not written while
// that list's filter bar is shown). Messages to the host: UM_REFRESH,
// UM_CUSTOMIZE_COLUMNS, UM_SHOW_FILTERS and UM_SHOW_ACTIONS (lParam 1 show, 0 hide).
#include "model/ADate.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/DateFrame.h"

#include <cstdint>
#include <string>

class TDataBase;

class TTodayFiltersFrame : public vcl::TFrame {
public:
    explicit TTodayFiltersFrame(vcl::TComponent* owner);

    // Binds the tool bar once to its host and section and reads the four choices
    // (writing nothing); both filter bars start hidden.
    void Init(vcl::HWND hostWindow, const std::u16string& section);
    // Applies and stores the choices, shows the database's view period and tells the
    // host whether the actions panels are shown.
    void Reload();
    // Unbinds; Init may bind again.
    void Detach();
    void Localize();
    void SetTotalText(const std::u16string& text);
    // The quick status filter of each list counts only while its filter bar is hidden.
    bool IsStatusFilterActive() const;
    // 0 uncleared, 1 cleared, 2 reconciled.
    int32_t GetStatusFilter() const;
    bool IsEventStatusFilterActive() const;
    // 0 failed, 1 in progress, 2 completed.
    int32_t GetEventStatusFilter() const;
    // 5 previous period, 6 next period; others are ignored (the page posts UM_TOGGLE
    // for 7).
    void HandleAction(int command);

    kelbo::ADate FromDay() const { return DateFrame1->FromDay(); }
    kelbo::ADate ToDay() const { return DateFrame1->ToDay(); }
    bool Bound() const { return bound_; }
    bool FilterPanelShown() const { return filterPanelShown_; }
    bool EventFilterPanelShown() const { return eventFilterPanelShown_; }
    const std::u16string& Section() const { return section_; }

    // Steps and handlers (tests call them as the user's clicks would).
    void ApplyViewMode();
    void ApplyGroupMode();
    void ApplyFilterModes();
    // lParam other than 0: the transactions list's filter bar; 0: the events list's.
    void ToggleFilterPanel(int64_t lParam);
    void PeriodChanged();
    void BtUpdateDataClick();
    void BtCustomizeColumnsClick();
    void BtViewClick();
    void BtGroupClick();
    void BtFiltersClick(vcl::TToolButton* button);
    void BtActionsClick();
    void FiltersPanelResize();

    void Dispatch(vcl::TMessage& message) override;

    // Pictures of ImageList1 by state.
    struct Icons {
        static constexpr int Flat = 2, Categories = 3, Family = 4, Payee = 5, Columns = 7, View = 8, Filters = 11,
                             Actions = 12, Uncleared = 13, Cleared = 14, Reconciled = 15, Failed = 16,
                             InProgress = 17, Completed = 18, Projects = 19;
    };

    vcl::TImageList* ImageList1 = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtView = nullptr;
    vcl::TToolButton* BtGroup = nullptr;
    TDateFrame* DateFrame1 = nullptr;
    vcl::TPanel* FiltersPanel = nullptr;
    vcl::TLabel* LbTotalAmount = nullptr;
    vcl::TToolBar* ActionsToolBar = nullptr;
    vcl::TToolButton* BtEventFilters = nullptr;
    vcl::TToolButton* BtFilters = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtActions = nullptr;

    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtTransactions = nullptr;
    vcl::TMenuItem* BtEvents = nullptr;
    vcl::TMenuItem* BtCustomizeColumns = nullptr;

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
    void Post(uint32_t message, int64_t lParam = 0);
    void Write(const std::u16string& key, int32_t value);

    vcl::HWND host_ = 0;
    TDataBase* db_ = nullptr;
    std::u16string section_ = u"TodayFiltersFrame";
    bool bound_ = false;
    bool filterPanelShown_ = false;
    bool eventFilterPanelShown_ = false;
    int rememberedWidth_ = 0;
};
