#pragma once
// TFormEditEvent: the event editor, in which the user enters or changes one task (with
// a status and a priority) or event: its title, date and comment, its categories and
// tags, its attached files, an optional recurrence and its access. The events list opens it through its
// editor seam (events/EventEditing.h); the caller makes the form, calls one of the
// three operations and frees it:
//
//     vcl::TObjectPtr<TFormEditEvent> editor(new TFormEditEvent(owner));
//     const uint64_t id = editor->AddEvent(scheduledMode, date);        // or EditEvent,
//                                                                         // AddEventLike
//
// Each returns the id of the stored entry, 0 when nothing was stored. On OK the editor
// stores the entry in one undo step of its own (kind 2 for a new entry, 3 for an edit);
// a store the storage refuses takes the step back, says so and returns 0. A new entry
// with a recurrence, and every new entry of the scheduled mode (the Scheduler page),
// is stored as a scheduled event; a stored entry keeps its class.
//
// Settings, section "EventForm": "WindowWidth" (default 600, at least 646),
// "WindowHeight" (at least 366), "WindowMaximized", "RightPanelWidth" (default 300) and
// "RightPanelVisible" (the side panel outside the scheduled mode).
//
// The side panel's "Files" section embeds the attached-files frame: it lists the
// entry's stored files text (editing/AttachedFiles.h) and writes it back on OK with
// the rest of the entry, in the same undo step.
#include "directories/AccessRestrictions.h"
#include "editing/CategorySelector.h"
#include "editing/EditorFields.h"
#include "editing/FileSelector.h"
#include "editing/ScheduleFrame.h"
#include "model/Events.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/AmountFields.h"

#include <cstdint>
#include <string>

class TDataBase;
namespace kelbo {
class TEditedEntry;
class TRenamedIds;
}

class TFormEditEvent : public vcl::TForm {
public:
    explicit TFormEditEvent(vcl::TComponent* owner);

    // A new entry on the date (a date-time value); in the scheduled mode always a
    // scheduled event.
    uint64_t AddEvent(bool scheduledMode, double date);
    // The stored entry of the id: a scheduled event (the whole series) when
    // `scheduled`, else an event. 0 without the dialog when the id names no entry of
    // that class.
    uint64_t EditEvent(bool scheduled, uint64_t id);
    // A new entry copied from the stored scheduled event (`sourceScheduled`) or event of
    // the source id, without recurrence; with source id 0 a new entry in the four ids.
    uint64_t AddEventLike(bool sourceScheduled, uint64_t sourceId, double date, uint64_t categoryId,
                          uint64_t familyMemberId, uint64_t payeeId, uint64_t projectId);

    // ---- steps (tests call them as the operations and messages would)
    void Localize();
    void LoadEvent();
    void SaveEvent();
    // The UM_REFRESH handler: date field, panel heights and captions, OK.
    void UpdateLayout();
    void ShowAdvancedSettings();
    void Dispatch(vcl::TMessage& message) override;

    // ---- handlers
    void BtTaskClick();
    void BtEventClick();
    void BtExSettingsClick();
    void CategoriesPanelExpand(vcl::TObject* sender);
    void FormShow();
    void FormClose();
    void TransactionTypeResize();
    void FormResize();
    void DrawStatusOrPriority(vcl::TComboBox& combo, vcl::TImageList& icons, int index, const vcl::TRect& rect);

    const kelbo::TEvent& Event() const { return FEvent; }
    const kelbo::TScheduledEvent& ScheduledEvent() const { return FScheduledEvent; }
    bool ScheduledMode() const { return FScheduledMode; }
    bool AdvancedShown() const { return FAdvancedShown; }

    static constexpr int kMinWidth = 646;
    static constexpr int kMinHeight = 366;
    static constexpr int kMinLeftWidth = 250;

    vcl::TToolBar* TransactionType = nullptr;
    vcl::TToolButton* BtTask = nullptr;
    vcl::TToolButton* BtEvent = nullptr;
    vcl::TToolButton* BtSeparator = nullptr;
    vcl::TToolButton* BtExSettings = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TGridPanel* IntervalPanel = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TEdit* EdName = nullptr;
    vcl::TLabel* LbDate = nullptr;
    vcl::TDateTimePicker* EdDate = nullptr;
    vcl::TGridPanel* StatusPanel = nullptr;
    vcl::TLabel* LbStatus = nullptr;
    vcl::TComboBox* CBStatus = nullptr;
    vcl::TLabel* LbPriority = nullptr;
    vcl::TComboBox* CBPriority = nullptr;
    vcl::TGridPanel* GridPanel2 = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* EdComment = nullptr;
    vcl::TSplitter* RightSplitter = nullptr;
    vcl::TCategoryPanelGroup* AdvancedSettingsPanel = nullptr;
    vcl::TCategoryPanel* CategoriesPanel = nullptr;
    vcl::TCategoryPanel* FilesPanel = nullptr;
    vcl::TCategoryPanel* SchedulePanel = nullptr;
    TFrameCategorySelector* FrameCategorySelector1 = nullptr;
    TFrameFileSelector* FrameFileSelector1 = nullptr;
    TFrameSchedule* FrameSchedule1 = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TImageList* PanelImages = nullptr;
    vcl::TImageList* StatusIcons = nullptr;
    vcl::TImageList* PriorityIcons = nullptr;
    // Holds OK back while a date typed into the editor reads as no date.
    TAmountFields* Fields = nullptr;

private:
    // The edited entries follow the renames of the store since they were read.
    void FollowRenames(const kelbo::TRenamedIds& renamed);
    // Stores the entry in an undo step of the kind: a new event or scheduled event, or
    // the update of the stored one, which keeps the values stored now in every field
    // the user left as loaded (`edited`). The id stored, or 0 with the step taken back
    // and the user told.
    uint64_t Store(uint32_t undoKind, bool scheduled, uint64_t editedId,
                   const kelbo::TEditedEntry* edited = nullptr);
    uint64_t CurrentUser() const;

    TEditorFrameParts frame_;
    TDataBase* FDatabase = nullptr;
    kelbo::TEvent FEvent;
    kelbo::TScheduledEvent FScheduledEvent;
    bool FLocalized = false;
    bool FScheduledMode = false;
    bool FAdvancedShown = false;
    std::u16string FSection = u"EventForm";
    std::u16string FTextSchedule = u"Schedule", FTextNotSet = u"Not set", FTextWeekly = u"Weekly",
                   FTextMonthly = u"Monthly", FTextRegular = u"Regular", FTextFiles = u"Files";
};
