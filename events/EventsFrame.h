#pragma once
// The events list: the tree-grid of events and tasks that the Events page, the events
// window, the Scheduler page and the Today page embed (the last two through
// listview/CalendarPanels.h).
//
// A host binds the list once (Init: host window, settings section, embedded flag,
// Close button, scheduled mode), then for every refresh sets its content (the "Tasks"
// and "Events" rows, or day rows with "Awaiting approval") and its grouping and calls
// ShowPeriod or ShowScheduled. The list never refills on its own: its commands, bulk
// changes, drops and column changes post UM_REFRESH (0, 0) to the host, which shows
// it again. Its filter bar and bulk-actions panel talk to the list itself.
//
// Every fill is one refresh cycle of the list toolkit (listview/VTUtils.h): rows are
// found again by their keys, so a row still shown keeps its node with its selection,
// focus and expansion.
//
// Row keys: the awaiting-approval row 0, a day row its day number, the "Tasks" row 1
// and the "Events" row 2 (kind 0 each); a directory group row its entry's id (kind 1);
// an entry row its event's id (kind 4). A row that stands for an occurrence of a
// scheduled event carries the scheduled event's id in scheduledId; its key is one the
// list gives the pair of scheduled event and day (with the top bit set, so it is no
// entry's id), the same at every refill, since the query gives occurrences a fresh id
// each time.
//
// Column layouts are kept per database in the section named by the list's section,
// "_" and the database id.
#include "events/EventEditing.h"
#include "listview/CalendarPanels.h"
#include "listview/ListPanels.h"
#include "listview/VTUtils.h"
#include "model/ADate.h"
#include "model/Events.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vt/VirtualTrees.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TDataBase;

// Column ids of the events list (the tag of a header column and the key of its cell).
namespace EventColumn {
constexpr int32_t Name = 0, Comment = 1, Date = 2, Status = 3, Priority = 4, Category = 5, FamilyMember = 6,
                  Payee = 7, Project = 8, Tags = 9, Files = 10, Access = 11, Owner = 12;
constexpr int32_t Count = 13;
} // namespace EventColumn

// Pictures of the list's EventIcons.
namespace EventIcon {
constexpr int32_t Task = 0, Event = 1, Files = 2, ReadOnly = 3, Hidden = 4, Occurrence = 5, Day = 6,
                  AwaitingApproval = 7, ScheduledNext = 8, ScheduledNone = 9;
} // namespace EventIcon

// Pictures of the list's ButtonIcons (buttons and menu items).
namespace EventButtonIcon {
constexpr int32_t Add = 0, Copy = 2, Edit = 3, Delete = 4, Close = 5, ExpandAll = 8, CollapseAll = 9,
                  ApplyNow = 10;
} // namespace EventButtonIcon

// Sub-kinds of the list's fixed rows (kind 0).
namespace EventRow {
constexpr int32_t AwaitingApproval = 0, Tasks = 1, Events = 2, Day = 11;
} // namespace EventRow

class TEventsFrame : public vcl::TFrame, public calendarpanels::IEventsList {
public:
    explicit TEventsFrame(vcl::TComponent* owner);
    ~TEventsFrame() override;

    // ---- host operations (calendarpanels::IEventsList) ------------------------------
    vcl::TControl* Control() override { return this; }
    // Binds the list once (ignored while bound). Without the embedded flag the buttons
    // panel is shown with the bulk-actions panel, and the Close button when asked.
    void Init(vcl::HWND hostWindow, const std::u16string& section, bool embedded, bool showClose,
              bool scheduled) override;
    void Release() override;
    void Localize() override;
    void SetContent(bool kindGroups, bool dayGroups) override;
    void SetGrouping(bool category, bool familyMember, bool payee, bool project) override;
    void ShowPeriod(bool statusFilterOn, int32_t status, kelbo::ADate first, kelbo::ADate last) override;
    void ShowScheduled(bool stateFilterOn, bool active) override;
    void Print(int& y, int lineHeight) override;
    void CustomizeColumns() override;
    void ShowFilterPanel(bool shown) override;
    void ShowActionsPanel(bool shown) override;
    void HandleAction(int command) override;
    void FocusList() override;

    // Posts UM_REFRESH (0, 0) to the host.
    void RefreshLater();

    // ---- columns -------------------------------------------------------------------
    std::u16string ColumnCaption(int32_t columnId) const;
    // The layout section: the section, "_" and the open database's id.
    std::u16string ColumnSection() const;
    void LoadColumnSettings();

    // ---- commands (the buttons, the pop-up menu and the tests) -------------------------
    void BtMenuAddClick();
    void BtMenuCopyClick();
    void BtMenuEditClick();
    void BtMenuDeleteClick();
    void BtApplyClick();
    void UpdateCommandButtons();
    // The date a new entry gets (date-time value): the period's day for a one-day
    // period, else the date the editors stored last.
    double DefaultEntryDate() const;

    // ---- bulk changes and drops ---------------------------------------------------------
    // The actions panel's code applied to every selected entry, with the panel's values
    // (or the given ones), in one undo step; then UM_REFRESH to the host.
    void ApplyToSelected(int32_t code);
    void ApplyToSelected(int32_t code, const listpanels::TBulkActionValues& values);
    // Changes one copy of an event or scheduled event; stores nothing.
    void ApplyActionToEvent(int32_t code, kelbo::TEvent& entry, const listpanels::TBulkActionValues& values) const;
    bool DragAllowed() const;
    bool DragOverAccepts(vcl::TObject* source) const;
    // Drops the selected entry rows on a row (the tree's drop target during a drop).
    void DropOn(vt::PVirtualNode target);

    void Dispatch(vcl::TMessage& message) override;

    // ---- controls --------------------------------------------------------------------
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TPanel* FilterPanel = nullptr;
    vt::TVirtualDrawTree* EventsTree = nullptr;
    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TButton* BtAdd = nullptr;
    vcl::TButton* BtCopy = nullptr;
    vcl::TButton* BtEdit = nullptr;
    vcl::TButton* BtDelete = nullptr;
    vcl::TButton* BtClose = nullptr;
    vcl::TPanel* ActionsPanel = nullptr; // holds FrameActions1
    vcl::TPopupMenu* EventMenu = nullptr;
    vcl::TMenuItem* BtApply = nullptr;
    vcl::TMenuItem* BtMenuAdd = nullptr;
    vcl::TMenuItem* BtMenuCopy = nullptr;
    vcl::TMenuItem* BtMenuEdit = nullptr;
    vcl::TMenuItem* BtMenuDelete = nullptr;
    vcl::TMenuItem* BtExpandAll = nullptr;
    vcl::TMenuItem* BtCollapseAll = nullptr;
    vcl::TImageList* EventIcons = nullptr;
    vcl::TImageList* PriorityIcons = nullptr;
    vcl::TImageList* StatusIcons = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    // The panels of the two slots (null while no maker is registered).
    listpanels::IListFilterBar* FFilters = nullptr;
    listpanels::IBulkActionsPanel* FrameActions1 = nullptr;

    // ---- state read by hosts and tests ------------------------------------------------------
    bool Bound() const { return FBound; }
    vcl::HWND HostWindow() const { return FHostWindow; }
    const std::u16string& Section() const { return FSection; }
    bool ScheduledMode() const { return FScheduled; }
    bool KindGroups() const { return FKindGroups; }
    bool DayGroups() const { return FDayGroups; }
    kelbo::ADate FirstDay() const { return FFirstDay; }
    kelbo::ADate LastDay() const { return FLastDay; }
    const std::u16string& SearchText() const { return FSearchText; }
    vt::PVirtualNode TasksNode() const { return FTasksNode; }
    vt::PVirtualNode EventsNode() const { return FEventsNode; }

protected:
    void Resize() override;

private:
    void BuildControls();
    void BuildMenus();
    void WireTree();
    void LayoutButtons();
    void ReloadPanels();
    // The filter values of a fill: the host's status, or the filter bar's when shown.
    listpanels::TFilterBarValues FilterValues(bool statusFilterOn, int32_t status);
    // Sorts the list by date, then fills the tree from it; the list stays for the rows
    // whose cells wait.
    void FillTree(kelbo::TEvents events);
    void AddGroupRows();
    VTUtils::VTRow* FixedRow(uint64_t key, int32_t subKind, uint8_t style, int32_t image,
                             const std::u16string& caption);
    // The row of the event FEvents[index]; without a search its cells wait until the
    // row is read (WritePendingRow), all but the one a sort compares.
    void BuildEventRow(const kelbo::TEvent& event, uint32_t index);
    void WritePendingRow(VTUtils::VTRow& row);
    // Writes the cell of the sort column as WritePendingRow would, as far as a sort
    // compares it; false when the row needs all its cells for that.
    bool WriteSortCell(VTUtils::VTRow& row, const kelbo::TEvent& event);
    // The group row of a directory entry below the parent, once per fill and pair.
    vt::PVirtualNode GroupRow(vt::PVirtualNode parent, uint64_t entryId, int32_t subKind);
    // The row key of an entry: its id, or the list's key of an occurrence.
    uint64_t RowKey(const kelbo::TEvent& event);
    const std::u16string& DateText(kelbo::ADate day);
    // A directory entry with its texts as a shared chip, once per fill; an empty entry
    // (id 0) for an id that names none.
    const VTUtils::VTChips::Chip& Chip(uint64_t id);
    void WriteEventCells(VTUtils::VTRow& row, const kelbo::TEvent& event);
    // The stored event or scheduled event an entry row stands for, copied with its
    // texts; false when nothing of the row's class is stored under its id.
    bool LoadRowEntry(const VTUtils::VTRow& row, kelbo::TScheduledEvent& scheduled, kelbo::TEvent& event) const;
    void Edit(const TEventEditRequest& request);
    // Changes every selected entry row's stored event (an occurrence's scheduled event,
    // once) in one undo step of kind 3, passing over what is missing, of another class
    // or in a classification read-only for the user before or after the change.
    void ChangeSelected(const std::function<void(const VTUtils::VTRow& row, kelbo::TEvent& copy)>& change);

    vcl::HWND FHostWindow = 0;
    bool FBound = false;
    TDataBase* FDatabase = nullptr;
    std::u16string FSection = u"EventsView";
    bool FScheduled = false;
    bool FKindGroups = false;
    bool FDayGroups = false;
    bool FByCategory = false, FByFamilyMember = false, FByPayee = false, FByProject = false;
    kelbo::ADate FFirstDay;
    kelbo::ADate FLastDay;
    std::u16string FSearchText;
    kelbo::ADate FFillDay;
    uint64_t FLayoutDatabaseId = 0;
    vt::PVirtualNode FTasksNode = nullptr;
    vt::PVirtualNode FEventsNode = nullptr;
    std::array<std::u16string, 12> FMonthNames;
    std::u16string FTextTasks = u"Tasks", FTextEvents = u"Events", FTextAdministrator = u"Administrator",
                   FTextAwaitingApproval = u"Awaiting approval", FTextPage = u"Page";
    std::array<std::u16string, 5> FPriorityNames;
    std::array<std::u16string, 3> FStatusNames;
    // Directory entries, group rows and date texts looked up during one fill (the
    // entries and texts also for the rows that write their cells after it).
    VTUtils::VTChipCache FChips;
    struct TGroupKey {
        vt::PVirtualNode parent;
        uint64_t id;
        bool operator==(const TGroupKey&) const = default;
    };
    struct TGroupKeyHash {
        size_t operator()(const TGroupKey& k) const
        {
            return std::hash<uint64_t>()(k.id * 0x9E3779B97F4A7C15ull) ^ std::hash<const void*>()(k.parent);
        }
    };
    std::unordered_map<TGroupKey, vt::PVirtualNode, TGroupKeyHash> FGroupRows;
    std::unordered_map<int32_t, std::u16string> FDateTexts;
    // The events of the last fill: entry rows write their cells from them when first
    // read, through FRowBuilder. The sort column's id and the header column of the
    // rows' caption cell (-1: none) in that fill.
    kelbo::TEvents FEvents;
    VTUtils::VTRowBuilder FRowBuilder;
    int32_t FSortColumnId = -1;
    int FSortColumn = -1, FCaptionColumn = -1;
    // The keys of occurrence rows by scheduled event and day, with the number of the
    // fill that last gave each and whether that fill found it from the fill before:
    // after a fill, those of that fill only.
    struct TOccurrenceHash {
        size_t operator()(const std::pair<uint64_t, int32_t>& k) const
        {
            return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.second));
        }
    };
    struct TOccurrenceKey {
        uint64_t key = 0;
        uint64_t fill = 0;
        bool fromLastFill = false;
    };
    std::unordered_map<std::pair<uint64_t, int32_t>, TOccurrenceKey, TOccurrenceHash> FOccurrenceKeys;
    uint64_t FNextOccurrenceKey = uint64_t(1) << 63;
    uint64_t FFillNumber = 0;
};
