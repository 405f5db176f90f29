/*
 * Modal editor of one event, task or scheduled event. AddEvent, EditEvent and AddEventLike share
 * one sequence: Localize once, put FEvent and FScheduledEvent into the fields with LoadEvent,
 * ShowModal, read them back with SaveEvent, carry the ids through the renames taken before the
 * dialog opened, then Store inside an undo step. The side frames get the window handle in
 * Localize, and a UM_REFRESH message reaching Dispatch runs UpdateLayout, which resizes the
 * sections, rewrites their captions and re-decides OK. The window's size, the side panel's width
 * and whether it is shown are kept under FSection.
 */
#include "events/EditEvent.h"

#include "directories/WindowSettings.h"
#include "editing/EditorFields.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Dialogs.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"
#include "storage/RenamedIds.h"
#include "storage/StoredCopy.h"

#include <algorithm>

using namespace vcl;

namespace {

// Height of each two-row field grid; the status grid is placed this far down so that it stacks
// below the name and date grid.
constexpr int kRowPanelHeight = 82;
// Used both for the splitter beside the side group and to place that splitter just left of the
// group in ShowAdvancedSettings.
constexpr int kSplitterWidth = 9;
constexpr int kComboItemHeight = 18;

// Pictures of the tool bar, the side panel's headers, statuses and priorities.
namespace Icon {
// Indices into ToolBarImages; the second line's indices go into PanelImages in normal and hot
// pairs for each section header.
constexpr int Event = 0, Task = 1, Advanced = 2;
constexpr int Categories = 0, CategoriesHot = 1, Files = 4, FilesHot = 5, Schedule = 6, ScheduleHot = 7;
} // namespace Icon

} // namespace

TFormEditEvent::TFormEditEvent(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormEditEvent", 943, 820, kMinWidth, kMinHeight);
    SetCaption(u"Event");

    auto icons = [this](const std::u16string& name, const std::u16string& set, int size) {
        return TImageList::FromIconSet(this, name, set, size);
    };
    ToolBarImages = icons(u"ToolBarImages", u"EventEditorIcons", 24);
    PanelImages = icons(u"PanelImages", u"EventEditorPanelIcons", 16);
    StatusIcons = icons(u"StatusIcons", u"EventStatusIcons", 16);
    PriorityIcons = icons(u"PriorityIcons", u"EventPriorityIcons", 16);

    // ---- the access bar; the tool bar: Task, Event, and Advanced settings at the right end
    frame_ = BuildEditorFrame(*this, ToolBarImages, u"BtTask", Icon::Task, u"BtEvent", Icon::Event, Icon::Advanced);
    // These fields alias parts of frame_, which stays a member because TransactionTypeResize lays
    // out the tool bar from it again.
    BottomPanel = frame_.bottomPanel;
    FrameAccessRestrictions1 = frame_.accessBar;
    TransactionType = frame_.toolBar;
    BtTask = frame_.first;
    BtEvent = frame_.second;
    BtSeparator = frame_.separator;
    BtExSettings = frame_.advanced;
    BtTask->OnClick = [this](TObject*) { BtTaskClick(); };
    BtEvent->OnClick = [this](TObject*) { BtEventClick(); };
    BtExSettings->OnClick = [this](TObject*) { BtExSettingsClick(); };
    TransactionType->OnResize = [this](TObject*) { TransactionTypeResize(); };
    Fields = new TAmountFields(this);

    // ---- the side panel: categories, files, schedule
    AdvancedSettingsPanel = MakeSideGroup(*this, u"AdvancedSettingsPanel", PanelImages, 300, 50, 700, kSplitterWidth,
                                          kMinLeftWidth, RightSplitter);
    // Each section's Tag (0 categories, 1 files, 2 schedule) is what CategoriesPanelExpand
    // switches on to size the right frame.
    auto panel = [this](const std::u16string& name, int tag, int image, int hot) {
        return MakeSidePanel(*this, AdvancedSettingsPanel, name, tag, image, hot, 200, false,
                             [this](TObject* sender) { CategoriesPanelExpand(sender); });
    };
    CategoriesPanel = panel(u"CategoriesPanel", 0, Icon::Categories, Icon::CategoriesHot);
    FilesPanel = panel(u"FilesPanel", 1, Icon::Files, Icon::FilesHot);
    SchedulePanel = panel(u"SchedulePanel", 2, Icon::Schedule, Icon::ScheduleHot);
    FrameCategorySelector1 = new TFrameCategorySelector(CategoriesPanel);
    FrameCategorySelector1->SetParent(CategoriesPanel);
    FrameCategorySelector1->SetAlign(TAlign::alClient);
    FrameCategorySelector1->SetAlignWithMargins(true);
    FrameCategorySelector1->SetMargins(9, 9, 9, 9);
    FrameFileSelector1 = new TFrameFileSelector(FilesPanel);
    FrameFileSelector1->SetParent(FilesPanel);
    FrameFileSelector1->SetAlign(TAlign::alClient);
    FrameFileSelector1->SetAlignWithMargins(true);
    FrameFileSelector1->SetMargins(9, 9, 9, 9);
    FrameSchedule1 = new TFrameSchedule(SchedulePanel);
    FrameSchedule1->SetParent(SchedulePanel);
    FrameSchedule1->SetAlign(TAlign::alClient);

    // ---- the entry's fields at the left
    LeftPanel = new TPanel(this);
    LeftPanel->SetName(u"LeftPanel");
    LeftPanel->SetParent(this);
    LeftPanel->SetAlign(TAlign::alClient);
    IntervalPanel = MakeFieldGrid(this, LeftPanel, u"IntervalPanel", 2, TAlign::alTop, kRowPanelHeight);
    LbName = GridLabel(this, IntervalPanel, u"LbName", 0);
    EdName = GridField(new TEdit(this), IntervalPanel, u"EdName", 0, 25);
    LbDate = GridLabel(this, IntervalPanel, u"LbDate", 1);
    EdDate = GridField(new TDateTimePicker(this), IntervalPanel, u"EdDate", 1, 25);
    EdDate->SetFormat(GetSettingsStorage().FormatSettings.longDateFormat);

    StatusPanel = MakeFieldGrid(this, LeftPanel, u"StatusPanel", 2, TAlign::alTop, kRowPanelHeight);
    StatusPanel->SetTop(kRowPanelHeight);
    LbStatus = GridLabel(this, StatusPanel, u"LbStatus", 0);
    CBStatus = GridField(new TComboBox(this), StatusPanel, u"CBStatus", 0, 25);
    LbPriority = GridLabel(this, StatusPanel, u"LbPriority", 1);
    CBPriority = GridField(new TComboBox(this), StatusPanel, u"CBPriority", 1, 25);
    for (TComboBox* c : {CBStatus, CBPriority}) {
        c->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
        c->SetItemHeight(kComboItemHeight);
    }
    // Both lists are owner-drawn so that every row shows its own status or priority picture beside
    // the text.
    CBStatus->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
        DrawStatusOrPriority(*CBStatus, *StatusIcons, index, rect);
    };
    CBPriority->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
        DrawStatusOrPriority(*CBPriority, *PriorityIcons, index, rect);
    };

    GridPanel2 = MakeFieldGrid(this, LeftPanel, u"GridPanel2", 1, TAlign::alClient, 200);
    LbComment = GridLabel(this, GridPanel2, u"LbComment", 0);
    LbComment->SetLayout(TTextLayout::tlTop);
    LbComment->SetAnchors(akLeft | akRight | akTop);
    auto* comment = new TMemo(this);
    comment->SetScrollBars(TScrollStyle::ssVertical);
    comment->SetWantReturns(true);
    EdComment = GridField(comment, GridPanel2, u"EdComment", 0, 100);
    EdComment->SetAlign(TAlign::alClient);

    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    OnActivate = [this](TObject*) { TransactionTypeResize(); };
    OnResize = [this](TObject*) { FormResize(); };
}

// ---- binding and captions ---------------------------------------------------------------

void TFormEditEvent::Localize()
{
    // Runs once per window; every operation calls it first, and it sets FDatabase, which
    // CurrentUser, LoadEvent and Store depend on.
    if (FLocalized)
        return;
    Font().SetSize(GetSettingsStorage().GetFontSize());
    FDatabase = &GetDatabase();
    FTextSchedule = Translate(2040, u"Schedule");
    FTextNotSet = Translate(17001, u"Not set");
    FTextWeekly = Translate(17003, u"Weekly");
    FTextMonthly = Translate(17004, u"Monthly");
    FTextRegular = Translate(17002, u"Regular");
    FTextFiles = Translate(2057, u"Files");
    SetCaption(Translate(34014, u"Event"));
    BtTask->SetCaption(Translate(34015, u"Task"));
    BtEvent->SetCaption(Translate(34014, u"Event"));
    BtExSettings->SetCaption(Translate(50, u"Advanced settings"));
    LbName->SetCaption(Translate(34003, u"Title"));
    LbDate->SetCaption(Translate(2010, u"Date"));
    LbStatus->SetCaption(Translate(414, u"Status"));
    LbPriority->SetCaption(Translate(428, u"Priority"));
    LbComment->SetCaption(Translate(2008, u"Comment"));
    CategoriesPanel->SetCaption(Translate(2069, u"Categorize"));
    FilesPanel->SetCaption(FTextFiles);
    SchedulePanel->SetCaption(FTextSchedule);
    CBStatus->Items().Clear();
    // The order of the items matters: LoadEvent selects the row whose index equals the stored
    // status, and SaveEvent stores the selected index, so row 0 must stay "Failed" and row 2
    // "Completed".
    for (const std::u16string& s : {Translate(34006, u"Failed"), Translate(34007, u"In progress"),
                                    Translate(34005, u"Completed")})
        CBStatus->Items().Add(s);
    CBPriority->Items().Clear();
    // Same rule for priority: rows 0 to 4 are the stored values from very low to very high.
    for (const std::u16string& s : {Translate(34008, u"Very low"), Translate(34009, u"Low"),
                                    Translate(34010, u"Medium"), Translate(34011, u"Hi"),
                                    Translate(34012, u"Very hi")})
        CBPriority->Items().Add(s);

    // The frames are given this window's handle, which is where their refresh messages arrive for
    // Dispatch.
    FrameSchedule1->Init(Handle());
    FrameCategorySelector1->Init(Handle(), kelbo::dkEventCategories);
    FrameFileSelector1->Init(Handle());
    FrameAccessRestrictions1->Init(Handle());

    // The width and height passed here act as the lower bounds for the restored window size.
    ReadWindowSettings(*this, FSection, 600, kMinHeight);
    AdvancedSettingsPanel->SetWidth(ReadSidePanelWidth(FSection, 300));
    FLocalized = true;
}

// Gives 0 while FDatabase is unset, that is before Localize has run.
uint64_t TFormEditEvent::CurrentUser() const { return FDatabase ? FDatabase->CurrentUser() : 0; }

// ---- loading and saving -------------------------------------------------------------------

void TFormEditEvent::LoadEvent()
{
    // Any non-zero task byte means a task, which presses the Task button and shows the status and
    // priority grid; for an event that grid stays hidden.
    const bool task = FEvent.task != 0;
    BtTask->SetDown(task);
    BtEvent->SetDown(!task);
    StatusPanel->SetVisible(task);
    FrameAccessRestrictions1->SetAccess(FEvent.ReadOnly(), FEvent.Hidden(), FEvent.Owner());
    FrameCategorySelector1->SetSelection(FEvent.tags);
    FrameFileSelector1->SetFileList(FEvent.files);
    FrameSchedule1->SetSchedule(FScheduledEvent.rule);
    EdName->SetText(FEvent.name);
    EdComment->SetText(FEvent.comment);
    EdDate->SetDateTime(FEvent.date.ToDateTime());
    // Stored bytes read as signed, shown at the nearer end of their range.
    CBStatus->SetItemIndex(std::clamp<int>(static_cast<int8_t>(FEvent.status), 0, 2));
    // Example: a stored priority byte of 200 reads as -56 and shows row 0; a byte of 9 shows row
    // 4.
    CBPriority->SetItemIndex(std::clamp<int>(static_cast<int8_t>(FEvent.priority), 0, 4));
    // OK starts disabled when any chosen category is read-only for the user.
    FrameAccessRestrictions1->EnableOk(!FDatabase->IsAnyCategoryReadOnly(FEvent.tags));
}

// Reverses LoadEvent; must run before Store, which writes FEvent and FScheduledEvent as this
// leaves them.
void TFormEditEvent::SaveEvent()
{
    FrameAccessRestrictions1->ApplyTo(FEvent);
    FrameCategorySelector1->GetSelection(FEvent.tags);
    FEvent.files = FrameFileSelector1->GetFileList();
    FrameSchedule1->GetSchedule(FScheduledEvent.rule);
    FEvent.name = EdName->Text();
    FEvent.comment = EdComment->Text();
    FEvent.task = BtTask->Down() ? 1 : 0;
    FEvent.date = kelbo::ADate::FromDateTime(EdDate->DateTime());
    FEvent.reservedFlag = 0;
    // The second date always equals the date picked.
    FEvent.secondDate = FEvent.date;
    if (FEvent.task) {
        // An empty selection (-1) is stored as 0; a plain event gets the fixed in-progress status
        // and medium priority instead.
        FEvent.status = static_cast<uint8_t>(std::max(CBStatus->ItemIndex(), 0));
        FEvent.priority = static_cast<uint8_t>(std::max(CBPriority->ItemIndex(), 0));
    } else {
        FEvent.status = kelbo::esInProgress;
        FEvent.priority = kelbo::epMedium;
    }
}

void TFormEditEvent::FollowRenames(const kelbo::TRenamedIds& renamed)
{
    // Both the event and its scheduled form go through the same rename set, so either one Store
    // writes carries the ids as they stand now.
    renamed.Follow(FEvent);
    renamed.Follow(FScheduledEvent);
}

// Returns the id of the stored entry or 0; editedId is 0 when adding, and edited is passed only
// for an edit.
uint64_t TFormEditEvent::Store(uint32_t undoKind, bool scheduled, uint64_t editedId,
                              const kelbo::TEditedEntry* edited)
{
    TDataBase& db = *FDatabase;
    // OK is switched off by a posted refresh: a category chosen just before OK may not
    // have reached it yet, so the saved classification decides once more here.
    if (db.IsAnyCategoryReadOnly(FEvent.tags)) {
        MessageDlg(Translate(35130, u"The entry could not be stored: it is read-only for you."),
                   TMsgDlgType::mtError, mbOK);
        return 0;
    }
    // The undo step opens only after the read-only check, so a refusal there leaves no empty step
    // behind.
    const uint64_t step = db.BeginUndoStep(undoKind);
    uint64_t stored = 0;
    if (scheduled) {
        kelbo::TScheduledEvent::AssignEvent(FScheduledEvent, FEvent);
        // Another window's changes taken in while the editor was open stay where the
        // user left the fields as loaded.
        if (edited && editedId != 0) {
            edited->TakeStoredChanges(FScheduledEvent);
            FScheduledEvent = FrameFileSelector1->WithNormalFiles(FScheduledEvent);
        }
        // An update gives back the edited id on success and 0 on refusal; an add gives back the
        // new id or 0.
        stored = editedId != 0 ? (db.UpdateScheduledEvent(FScheduledEvent) ? editedId : 0)
                               : db.AddScheduledEvent(FScheduledEvent);
    } else {
        if (edited && editedId != 0) {
            edited->TakeStoredChanges(FEvent);
            FEvent = FrameFileSelector1->WithNormalFiles(FEvent);
        }
        stored = editedId != 0 ? (db.UpdateEvent(FEvent) ? editedId : 0) : db.AddEvent(FEvent);
    }
    if (stored == 0) {
        // Nothing is reported as done that was not: the step goes, and the user hears why.
        db.UndoStepOf(step);
        MessageDlg(EntryRefusedText(db.IdsUsedUp(),
                                    Translate(35130, u"The entry could not be stored: it is read-only for you.")),
                   TMsgDlgType::mtError, mbOK);
        return 0;
    }
    // The last entry date is recorded only after a successful store.
    GetSettingsStorage().LastEntryDate = FEvent.date.ToDateTime();
    return stored;
}

// ---- the three operations ------------------------------------------------------------------

uint64_t TFormEditEvent::AddEvent(bool scheduledMode, double date)
{
    // The entry is stored as scheduled when the caller asks for that or the user picks a
    // recurrence in the schedule frame.
    FScheduledMode = scheduledMode;
    Localize();
    FEvent.SetAccess(0, 0, CurrentUser());
    FEvent.date.SetDateTime(date);
    FEvent.secondDate = FEvent.date;
    // The rename set is taken before the dialog opens, so ids changed by other windows meanwhile
    // can be followed after OK.
    const kelbo::TRenamedIds renamed(*FDatabase);
    LoadEvent();
    if (ShowModal() != mrOk)
        return 0;
    SaveEvent();
    FollowRenames(renamed);
    return Store(kelbo::ukAdd, FScheduledMode || FScheduledEvent.rule.kind != kelbo::srNotSet, 0);
}

uint64_t TFormEditEvent::EditEvent(bool scheduled, uint64_t id)
{
    FScheduledMode = scheduled;
    Localize();
    TDataBase& db = *FDatabase;
    // Holds the entry as loaded, so that Store writes only what the user changed and keeps other
    // stored fields.
    kelbo::TEditedEntry edited(db);
    if (scheduled) {
        if (!kelbo::LoadStoredCopy(db, id, kelbo::kScheduledEventCode, kelbo::kPartDirectories, FScheduledEvent))
            return 0;
        // Kept with its files as the list gives them back, so that a list left alone
        // reads as loaded.
        edited.KeepLoaded(FrameFileSelector1->WithNormalFiles(FScheduledEvent));
        // The series keeps its text entries: they are written again in place.
        kelbo::TScheduledEvent::ToEvent(FScheduledEvent, FEvent, true);
        // A series has no single date, so its date field and label are hidden.
        EdDate->SetVisible(false);
        LbDate->SetVisible(false);
    } else {
        if (!kelbo::LoadStoredCopy(db, id, kelbo::kEventCode, kelbo::kPartEvents, FEvent))
            return 0;
        edited.KeepLoaded(FrameFileSelector1->WithNormalFiles(FEvent));
        // A stored event is given no recurrence here.
        SchedulePanel->SetVisible(false);
    }
    LoadEvent();
    // An entry touching a read-only category is locked in the access bar before the user sees it.
    if (db.IsAnyCategoryReadOnly(FEvent.tags))
        FrameAccessRestrictions1->Lock();
    if (ShowModal() != mrOk)
        return 0;
    SaveEvent();
    FollowRenames(edited.Renamed());
    // The id passes through the rename set as well, so the update targets the entry under its
    // current id.
    return Store(kelbo::ukEdit, scheduled, edited.Follow(id), &edited);
}

uint64_t TFormEditEvent::AddEventLike(bool sourceScheduled, uint64_t sourceId, double date, uint64_t categoryId,
                                      uint64_t familyMemberId, uint64_t payeeId, uint64_t projectId)
{
    Localize();
    FScheduledMode = false;
    TDataBase& db = *FDatabase;
    const kelbo::TRenamedIds renamed(db);
    // A copy comes from a scheduled or plain source when sourceId is not 0; otherwise the four
    // presets fill the tags.
    if (sourceId != 0 && sourceScheduled) {
        if (kelbo::LoadStoredCopy(db, sourceId, kelbo::kScheduledEventCode, kelbo::kPartDirectories,
                                  FScheduledEvent)) {
            kelbo::TScheduledEvent::ToEvent(FScheduledEvent, FEvent, false);
            // A copy of a series starts as a single event without a series id or a recurrence.
            FEvent.scheduledId = 0;
            FScheduledEvent.rule.kind = kelbo::srNotSet;
        }
    } else if (sourceId != 0) {
        // The load's result is not checked here: a failed load opens the dialog with FEvent as it
        // already was.
        kelbo::LoadStoredCopy(db, sourceId, kelbo::kEventCode, kelbo::kPartEvents, FEvent);
    }
    if (sourceId != 0) {
        // The copy starts with zero text ids for name, comment and files instead of the source's.
        FEvent.nameId = FEvent.commentId = FEvent.filesId = 0;
    } else {
        FEvent.tags.categoryId = categoryId;
        FEvent.tags.familyMemberId = familyMemberId;
        FEvent.tags.payeeId = payeeId;
        FEvent.tags.projectId = projectId;
    }
    // Date and owner are always the caller's date and the current user, whatever the source held.
    FEvent.date.SetDateTime(date);
    FEvent.SetAccess(0, 0, CurrentUser());
    LoadEvent();
    if (ShowModal() != mrOk)
        return 0;
    SaveEvent();
    FollowRenames(renamed);
    // Stored as scheduled only when the user set a recurrence, since a copied series had its rule
    // cleared above.
    return Store(kelbo::ukAdd, FScheduledEvent.rule.kind != kelbo::srNotSet, 0);
}

// ---- layout ---------------------------------------------------------------------------------

void TFormEditEvent::UpdateLayout()
{
    // The date is editable only while no recurrence is set.
    EdDate->SetEnabled(FrameSchedule1->Kind() == kelbo::srNotSet);
    SchedulePanel->SetClientHeight(FrameSchedule1->GetPreferredHeight());
    FrameSchedule1->AdjustListHeight();
    CategoriesPanel->SetHeight(FrameCategorySelector1->GetContentHeight());
    // The area below the header, as when the section is expanded: the whole height
    // would lose the header's height of the list, and its last file with it.
    FilesPanel->SetClientHeight(FrameFileSelector1->GetContentHeight());
    kelbo::TScheduleRule rule;
    FrameSchedule1->GetSchedule(rule);
    // Example: a monthly rule gives the caption "Schedule: Monthly"; an unset rule gives
    // "Schedule: Not set".
    const std::u16string type = rule.kind == kelbo::srWeekly    ? FTextWeekly
                                : rule.kind == kelbo::srMonthly ? FTextMonthly
                                : rule.kind == kelbo::srRegular ? FTextRegular
                                                                : FTextNotSet;
    SchedulePanel->SetCaption(FTextSchedule + u": " + type);
    // Example: three attached files give the caption "Files (3)".
    FilesPanel->SetCaption(FTextFiles + u" (" + rtl::IntToText(FrameFileSelector1->FileCount()) + u")");
    FrameCategorySelector1->GetSelection(FEvent.tags);
    // The categories are read back on every refresh, so OK follows each change of classification
    // made in the frame.
    FrameAccessRestrictions1->EnableOk(!FDatabase->IsAnyCategoryReadOnly(FEvent.tags));
}

void TFormEditEvent::ShowAdvancedSettings()
{
    // The splitter is moved just left of the panel so that it ends up between the fields and the
    // side group.
    AdvancedSettingsPanel->SetVisible(FAdvancedShown);
    RightSplitter->SetVisible(FAdvancedShown);
    if (FAdvancedShown)
        RightSplitter->SetLeft(AdvancedSettingsPanel->Left() - kSplitterWidth);
    BtExSettings->SetDown(FAdvancedShown);
}

void TFormEditEvent::Dispatch(TMessage& message)
{
    // Only the refresh message is taken here; all others go on to the form's own handling.
    if (message.Msg == UM_REFRESH) {
        UpdateLayout();
        return;
    }
    TForm::Dispatch(message);
}

// ---- handlers ----------------------------------------------------------------------------------

void TFormEditEvent::BtTaskClick() { StatusPanel->SetVisible(true); }

// Hides the status and priority grid; SaveEvent then stores the fixed in-progress status and
// medium priority.
void TFormEditEvent::BtEventClick() { StatusPanel->SetVisible(false); }

void TFormEditEvent::BtExSettingsClick()
{
    // Toggles the side panel; FormClose saves the new state.
    FAdvancedShown = !FAdvancedShown;
    ShowAdvancedSettings();
}

void TFormEditEvent::CategoriesPanelExpand(TObject* sender)
{
    // A sender that is not a section is ignored.
    const auto* expanded = dynamic_cast<const TCategoryPanel*>(sender);
    if (!expanded)
        return;
    switch (expanded->Tag()) {
    case 0: CategoriesPanel->SetHeight(FrameCategorySelector1->GetContentHeight()); break;
    case 1: FilesPanel->SetClientHeight(FrameFileSelector1->GetContentHeight()); break;
    case 2:
        SchedulePanel->SetClientHeight(FrameSchedule1->GetPreferredHeight());
        FrameSchedule1->AdjustListHeight();
        break;
    default: break;
    }
    // At most one section open at a time.
    for (TCategoryPanel* p : {CategoriesPanel, FilesPanel, SchedulePanel})
        if (p != expanded)
            p->SetCollapsed(true);
    AdvancedSettingsPanel->ScrollBy(0, 0);
}

void TFormEditEvent::FormShow()
{
    // Scheduled mode always shows the side panel with the schedule section open and categories
    // closed; otherwise the saved setting decides.
    FAdvancedShown = FScheduledMode || ReadSidePanelShown(FSection);
    ShowAdvancedSettings();
    CategoriesPanel->SetCollapsed(FScheduledMode);
    FilesPanel->SetCollapsed(true);
    SchedulePanel->SetCollapsed(!FScheduledMode);
    if (EdName->CanFocus())
        EdName->SetFocus();
}

void TFormEditEvent::FormClose()
{
    // Saves size, side panel width and visibility under FSection for the next opening.
    WriteEditorWindowSettings(*this, FSection, AdvancedSettingsPanel->Width(), FAdvancedShown);
}

// Lays out the tool bar again from frame_; runs on resize of the tool bar and on each activation.
void TFormEditEvent::TransactionTypeResize() { FillEditorToolBar(frame_); }

void TFormEditEvent::FormResize()
{
    // The fields keep at least 250 pixels beside the side panel.
    if (RightSplitter && AdvancedSettingsPanel && RightSplitter->Visible() && RightSplitter->Left() < kMinLeftWidth)
        AdvancedSettingsPanel->SetWidth(std::max(0, ClientWidth() - kMinLeftWidth - RightSplitter->Width()));
}

void TFormEditEvent::DrawStatusOrPriority(TComboBox& combo, TImageList& icons, int index, const TRect& rect)
{
    // An index of -1, as for the edit area of an empty list, draws nothing.
    if (index < 0 || index >= combo.Items().Count())
        return;
    TCanvas& canvas = *combo.Canvas();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.FillRect(rect);
    // The text starts 20 pixels in to leave room for the 16-pixel icon drawn 2 pixels from the
    // left.
    canvas.TextOut(rect.Left + 20, rect.Top + 1, combo.Items().Get(index));
    icons.Draw(canvas, rect.Left + 2, rect.Top + 1, index, true);
}
