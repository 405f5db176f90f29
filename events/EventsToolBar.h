#pragma once
// The tool bar above the events list of the Events page and of the events window:
// View ("Events and tasks" apart, the column chooser), Group by, the period selector,
// Filters (a quick status filter of tasks; its button shows or hides the list's own
// filter bar) and Actions (shows or hides the list's buttons panel).
//
// The tool bar keeps each choice as the check state of a menu item, stores the
// choices in the section given at Init and posts UM_REFRESH to its host after every
// choice and period change; the host then reads the choices back and refills its list:
//
//     bar->Init(Handle(), u"EventsFrame_View");
//     bar->Activate();                     // the page: the shared period of the pages
//     bar->SetPeriod(day, day);            // the window: a period of its own
//     ... on UM_REFRESH:
//     list->SetContent(bar->BtEventsTasks->Checked(), false);
//     list->SetGrouping(bar->BtCategories->Checked(), ...);
//     list->ShowPeriod(bar->IsEventFilterOn(), bar->GetEventStatus(), bar->FromDay(), bar->ToDay());
//     bar->SaveSettings();                 // when the host lets it go
//
// Messages to the host: UM_REFRESH, UM_CUSTOMIZE_COLUMNS, UM_SHOW_FILTERS and
// UM_SHOW_ACTIONS (lParam 1 show, 0 hide). Nothing is posted while unbound.
// Settings: "ViewMode" (grouping 0..4, default categories) and "EventFilterMode"
// (0 none, 1 failed, 2 in progress, 3 completed) written at once, "ShowEventsTasks"
// at SaveSettings.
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
namespace EventsToolBarIcon {
constexpr int View = 0, Flat = 1, Categories = 2, Family = 3, Payee = 4, Projects = 5, Filters = 6, Failed = 7,
              InProgress = 8, Completed = 9, Actions = 10, Columns = 11;
} // namespace EventsToolBarIcon

class TEventsFilterFrame : public vcl::TFrame {
public:
    explicit TEventsFilterFrame(vcl::TComponent* owner);

    // Binds the tool bar to its host and settings section, once (ignored while bound);
    // reads the choices (and writes the grouping and status choice back, clamped).
    void Init(vcl::HWND hostWindow, const std::u16string& section);
    // The page: shows the shared period of the pages, which the user's period changes
    // then move; tells the host whether the buttons panel is shown.
    void Activate();
    // The window: shows a period of its own; period changes no longer reach the
    // shared period. Tells the host whether the buttons panel is shown.
    void SetPeriod(kelbo::ADate first, kelbo::ADate last);
    // Writes "ShowEventsTasks" and unbinds; Init may bind again.
    void SaveSettings();
    void Localize();
    // 5 previous period, 6 next period; 7 shows or hides the list's filter bar.
    void HandleAction(int command);
    // The quick status filter counts while the list's filter bar is hidden and a
    // status is chosen.
    bool IsEventFilterOn() const;
    // 0 failed, 1 in progress, 2 completed.
    int32_t GetEventStatus() const;
    void NotifyHost();

    kelbo::ADate FromDay() const { return DateFrame1->FromDay(); }
    kelbo::ADate ToDay() const { return DateFrame1->ToDay(); }
    bool Bound() const { return bound_; }
    bool PeriodOwner() const { return periodOwner_; }
    bool FilterPanelShown() const { return filterPanelShown_; }
    const std::u16string& Section() const { return section_; }

    // Steps and handlers (tests call them as the user's clicks would).
    void SaveGroupMode();
    void SaveFilterMode();
    void ToggleFilterPanel();
    void BtViewClick();
    void BtGroupClick();
    void BtUpdateDataClick();
    void BtCustomizeColumnsClick();
    void BtEventFiltersClick();
    void BtActionsClick();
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
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtActions = nullptr;

    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtEventsTasks = nullptr;
    vcl::TMenuItem* BtCustomizeColumns = nullptr;
    vcl::TPopupMenu* GroupMenu = nullptr;
    vcl::TMenuItem* BtFlat = nullptr;
    vcl::TMenuItem* BtCategories = nullptr;
    vcl::TMenuItem* BtFamily = nullptr;
    vcl::TMenuItem* BtPayee = nullptr;
    vcl::TMenuItem* BtProjects = nullptr;
    vcl::TPopupMenu* EventFiltersMenu = nullptr;
    vcl::TMenuItem* BtEventFilterNone = nullptr;
    vcl::TMenuItem* BtFailed = nullptr;
    vcl::TMenuItem* BtInProgress = nullptr;
    vcl::TMenuItem* BtCompleted = nullptr;

private:
    void Post(uint32_t message, int64_t lParam = 0);
    void TellActionsState();

    vcl::HWND host_ = 0;
    TDataBase* db_ = nullptr;
    std::u16string section_ = u"EventsFilterFrame";
    bool bound_ = false;
    bool periodOwner_ = false;
    bool filterPanelShown_ = false;
    int rememberedWidth_ = 0;
};
