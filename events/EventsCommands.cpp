// What the events list changes: add, copy and edit through the event editor, delete,
// "Apply now", bulk changes of the actions panel and drops on group rows, and which of
// its commands the selection allows.
//
// Every change passes over, without a word, what the current user may not change: an
// entry whose category, family member, payee or project is read-only for the user,
// and another user's read-only entry (the storage refuses it). All changes of one
// command form one undo step, opened before the first change, so a command that
// changes nothing leaves no step; the host rebuilds the list afterwards (RefreshLater).
#include "events/EventsFrame.h"

#include "domain/PlanningSupport.h"
#include "platform/vcl/Dialogs.h"
#include "services/DatabaseFiles.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"

#include <functional>
#include <set>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;
using listpanels::TBulkActionValues;

// The storage's own rule, kelbo::plan::MayChange: another user's read-only entry stays as it
// is, and is skipped before any undo step opens.
using kelbo::plan::MayChange;

// ---- add, copy, edit, apply now --------------------------------------------------------------

double TEventsFrame::DefaultEntryDate() const
{
    if (FFirstDay.value == FLastDay.value)
        return FFirstDay.ToDateTime();
    return GetSettingsStorage().LastEntryDate;
}

void TEventsFrame::Edit(const TEventEditRequest& request)
{
    if (RunEventEditor(this, request) != 0)
        RefreshLater();
}

void TEventsFrame::BtMenuAddClick()
{
    TEventEditRequest request;
    request.kind = TEventEditRequest::ekAdd;
    request.scheduled = FScheduled;
    request.date = DefaultEntryDate();
    Edit(request);
}

void TEventsFrame::BtMenuCopyClick()
{
    vt::TVirtualDrawTree& tree = *EventsTree;
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    if (tree.SelectedCount() != 1 || !row)
        return;
    TEventEditRequest request;
    request.kind = TEventEditRequest::ekAddLike;
    request.date = DefaultEntryDate();
    switch (row->kind) {
    case rkEntry:
        request.scheduled = row->isOccurrence;
        request.id = row->isOccurrence ? row->scheduledId : row->key;
        break;
    case rkDirectoryGroup:
        switch (row->subKind) {
        case skCategory: request.categoryId = row->key; break;
        case skFamilyMember: request.familyMemberId = row->key; break;
        case skPayee: request.payeeId = row->key; break;
        case skProject: request.projectId = row->key; break;
        default: break;
        }
        break;
    case rkFixedGroup:
        // A plain new entry, dated by the default date (not by a day row's day), never
        // a scheduled one.
        request.kind = TEventEditRequest::ekAdd;
        break;
    default: return;
    }
    Edit(request);
}

void TEventsFrame::BtMenuEditClick()
{
    vt::TVirtualDrawTree& tree = *EventsTree;
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    if (tree.SelectedCount() != 1 || !row || row->kind != rkEntry)
        return;
    TEventEditRequest request;
    request.kind = TEventEditRequest::ekEdit;
    request.scheduled = row->isOccurrence;
    request.id = row->isOccurrence ? row->scheduledId : row->key;
    Edit(request);
}

void TEventsFrame::BtApplyClick()
{
    vt::TVirtualDrawTree& tree = *EventsTree;
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    if (tree.SelectedCount() != 1 || !row || row->kind != rkEntry || !row->isOccurrence || !FDatabase)
        return;
    // Where the database has used up its range of ids nothing is entered, and the
    // user is told so rather than nothing.
    if (FDatabase->PostScheduledEvent(row->scheduledId) == 0 && FDatabase->IdsUsedUp())
        MessageDlg(EntryRefusedText(true, {}), TMsgDlgType::mtError, mbOK);
    RefreshLater();
}

void TEventsFrame::UpdateCommandButtons()
{
    vt::TVirtualDrawTree& tree = *EventsTree;
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    bool copy = false, edit = false, remove = false, apply = false;
    if (tree.SelectedCount() > 1) {
        // Several rows delete the entries among them: group rows alone offer no Delete.
        remove = VTSelectionHoldsEntries(tree);
    } else if (row) {
        copy = true;
        edit = remove = row->kind == rkEntry;
        apply = row->kind == rkEntry && row->isOccurrence;
    }
    BtCopy->SetEnabled(copy);
    BtEdit->SetEnabled(edit);
    BtDelete->SetEnabled(remove);
    BtApply->SetVisible(apply);
    BtMenuCopy->SetEnabled(copy);
    BtMenuEdit->SetEnabled(edit);
    BtMenuDelete->SetEnabled(remove);
}

// ---- the stored entry of a row ------------------------------------------------------------

bool TEventsFrame::LoadRowEntry(const VTRow& row, kelbo::TScheduledEvent& scheduled, kelbo::TEvent& event) const
{
    if (row.isOccurrence)
        return kelbo::LoadStoredCopy(*FDatabase, row.scheduledId, kelbo::kScheduledEventCode,
                                     kelbo::kPartDirectories, scheduled);
    return kelbo::LoadStoredCopy(*FDatabase, row.key, kelbo::kEventCode, kelbo::kPartEvents, event);
}

// ---- delete -------------------------------------------------------------------------------

void TEventsFrame::BtMenuDeleteClick()
{
    vt::TVirtualDrawTree& tree = *EventsTree;
    if (tree.SelectedCount() == 0 || !FDatabase)
        return;
    TDataBase& db = *FDatabase;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(tree, nullptr, nodes);
    kelbo::TLazyUndoStep step(db, kelbo::ukDelete);
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(tree, node);
        if (!row || row->kind != rkEntry)
            continue;
        // An occurrence stands for its whole scheduled event.
        const uint64_t id = row->isOccurrence ? row->scheduledId : row->key;
        const int partition = row->isOccurrence ? kelbo::kPartDirectories : kelbo::kPartEvents;
        const uint32_t code = row->isOccurrence ? kelbo::kScheduledEventCode : kelbo::kEventCode;
        const auto* stored = kelbo::StoredOfClass<kelbo::TEvent>(db, id, code, partition);
        // Only an entry of the row's own class goes, as edits and bulk changes allow.
        if (!stored || !MayChange(db, *stored) || db.IsAnyCategoryReadOnly(stored->tags))
            continue;
        step.Open();
        db.RemoveEntry(partition, id);
    }
    RefreshLater();
}

// ---- bulk changes ---------------------------------------------------------------------------

void TEventsFrame::ApplyToSelected(int32_t code)
{
    ApplyToSelected(code, FrameActions1 ? FrameActions1->Values() : TBulkActionValues());
}

void TEventsFrame::ApplyToSelected(int32_t code, const TBulkActionValues& values)
{
    ChangeSelected([&](const VTRow&, kelbo::TEvent& copy) { ApplyActionToEvent(code, copy, values); });
    RefreshLater();
    FocusList();
}

void TEventsFrame::ChangeSelected(const std::function<void(const VTRow& row, kelbo::TEvent& copy)>& change)
{
    if (!FDatabase)
        return;
    TDataBase& db = *FDatabase;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(*EventsTree, nullptr, nodes);
    kelbo::TLazyUndoStep step(db, kelbo::ukEdit);
    std::set<uint64_t> schedulesDone;
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(*EventsTree, node);
        if (!row || row->kind != rkEntry)
            continue;
        // A scheduled event changes once, however many of its occurrences are selected.
        if (row->isOccurrence && !schedulesDone.insert(row->scheduledId).second)
            continue;
        kelbo::TScheduledEvent scheduled;
        kelbo::TEvent event;
        if (!LoadRowEntry(*row, scheduled, event))
            continue;
        kelbo::TEvent& copy = row->isOccurrence ? scheduled : event;
        // Neither out of nor into a classification the user may not change.
        if (db.IsAnyCategoryReadOnly(copy.tags))
            continue;
        change(*row, copy);
        if (db.IsAnyCategoryReadOnly(copy.tags))
            continue;
        step.Open();
        if (row->isOccurrence)
            db.UpdateScheduledEvent(scheduled);
        else
            db.UpdateEvent(event);
    }
}

void TEventsFrame::ApplyActionToEvent(int32_t code, kelbo::TEvent& e, const TBulkActionValues& v) const
{
    using namespace listpanels;
    const bool administrator = FDatabase && FDatabase->CurrentUser() == 0;
    if (ApplyEntryBulkAction(code, v, administrator, e, e.tags, &e.name, &e.comment))
        return;
    switch (code) {
    case baPriority: e.priority = v.priority; break;
    case baEventStatus:
        e.status = v.eventStatus == kelbo::esFailed       ? kelbo::esFailed
                   : v.eventStatus == kelbo::esInProgress ? kelbo::esInProgress
                                                          : kelbo::esCompleted;
        break;
    default: break;
    }
}

// ---- drag and drop ------------------------------------------------------------------------------

bool TEventsFrame::DragAllowed() const
{
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(*EventsTree, nullptr, nodes);
    for (PVirtualNode n : nodes)
        if (const VTRow* row = VTGetRow(*EventsTree, n); row && row->kind == rkEntry)
            return true;
    return false;
}

bool TEventsFrame::DragOverAccepts(TObject* source) const { return source == EventsTree; }

void TEventsFrame::DropOn(PVirtualNode targetNode)
{
    vt::TVirtualDrawTree& tree = *EventsTree;
    const VTRow* target = VTGetRow(tree, targetNode);
    if (!target || !FDatabase)
        return;
    if (VTIsEntryRow(target)) {
        targetNode = targetNode->Parent;
        target = VTGetRow(tree, targetNode);
        if (!target)
            return;
    }
    const bool toGroup = target->kind == rkDirectoryGroup;
    const bool toDay = FDayGroups && target->kind == rkFixedGroup && target->day.value > 0;
    ChangeSelected([&](const VTRow& row, kelbo::TEvent& copy) {
        // The grouped field takes the group's entry, or none on a fixed row.
        const std::pair<bool, uint64_t kelbo::TTaggedEntry::*> fields[] = {
            {FByCategory, &kelbo::TTaggedEntry::categoryId},
            {FByFamilyMember, &kelbo::TTaggedEntry::familyMemberId},
            {FByPayee, &kelbo::TTaggedEntry::payeeId},
            {FByProject, &kelbo::TTaggedEntry::projectId}};
        const int32_t subKinds[] = {skCategory, skFamilyMember, skPayee, skProject};
        for (size_t i = 0; i < 4; ++i)
            if (fields[i].first && (!toGroup || target->subKind == subKinds[i]))
                copy.tags.*fields[i].second = toGroup ? target->key : 0;
        if (toDay && !row.isOccurrence)
            copy.date = target->day;
    });
    tree.SetExpanded(targetNode, true);
    RefreshLater();
}
