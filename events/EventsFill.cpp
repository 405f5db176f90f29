// Filling the events list: the two show operations, the refresh cycle with the fixed
// rows and the group totals, and the row builder that places one event under its day,
// kind and directory groups and writes its cells.
#include "events/EventsFrame.h"

#include "listview/VTTotals.h"
#include "model/Users.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/SysUtils.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"

#include <algorithm>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;
namespace C = EventColumn;
namespace I = EventIcon;

// ---- entry points ----------------------------------------------------------------------

void TEventsFrame::ReloadPanels()
{
    // Both panels are optional; a missing one is skipped, so a frame without an actions panel or
    // filter bar still shows its list.
    if (FrameActions1)
        FrameActions1->Reload();
    if (FFilters)
        FFilters->Reload();
}

// Builds the query filter. The status filter comes from the caller and the bar's priority is
// always copied. Only when the filter panel is shown do the bar's full values and search text
// replace the rest. The search text is cleared first, so a hidden panel always means no search.
listpanels::TFilterBarValues TEventsFrame::FilterValues(bool statusFilterOn, int32_t status)
{
    listpanels::TFilterBarValues values;
    values.eventStatusActive = statusFilterOn;
    values.eventStatus = static_cast<uint8_t>(status);
    FSearchText.clear();
    if (FFilters) {
        const listpanels::TFilterBarValues bar = FFilters->Values();
        // The priority chosen in the bar, whether or not its filter counts.
        values.priority = bar.priority;
        if (FilterPanel->Visible()) {
            // This assignment also overwrites the caller's status fields, so with the panel shown
            // the bar alone decides the status filter.
            values = bar;
            // Stored upper-cased because rows keep their names upper-cased for matching.
            FSearchText = AnsiUpperCase(bar.searchText);
        }
    }
    return values;
}

void TEventsFrame::ShowPeriod(bool statusFilterOn, int32_t status, kelbo::ADate first, kelbo::ADate last)
{
    // Nothing can be queried until Init has bound the frame to a host and a database.
    if (!FBound || !FDatabase)
        return;
    TBusyCursor busy;
    ReloadPanels();
    // A reversed range is accepted: first 20 and last 10 become 10..20 before the query and before
    // FFirstDay/FLastDay are stored.
    if (first.value > last.value)
        std::swap(first, last);
    FFirstDay = first;
    FLastDay = last;
    const listpanels::TFilterBarValues f = FilterValues(statusFilterOn, status);
    kelbo::TEvents events;
    FDatabase->QueryEvents(events, FFirstDay, FLastDay, f.categories, f.familyMembers, f.payees, f.projects, f.tags,
                           f.priorityActive, f.priority, f.eventStatusActive, f.eventStatus, FDayGroups, 0);
    FillTree(std::move(events));
}

void TEventsFrame::ShowScheduled(bool stateFilterOn, bool active)
{
    if (!FBound || !FDatabase)
        return;
    TBusyCursor busy;
    ReloadPanels();
    // The status filter starts off here, and the filter bar can still replace it when the panel is
    // shown; the scheduled query takes its own state filter from the caller.
    const listpanels::TFilterBarValues f = FilterValues(false, 1);
    kelbo::TEvents events;
    FDatabase->QueryEventOccurrences(events, f.categories, f.familyMembers, f.payees, f.projects, f.tags,
                                     f.priorityActive, f.priority, f.eventStatusActive, f.eventStatus,
                                     stateFilterOn, active);
    FillTree(std::move(events));
}

// ---- the refresh cycle -----------------------------------------------------------------

void TEventsFrame::FillTree(kelbo::TEvents events)
{
    // The events passed in become FEvents below, and each row refers to its event only by index,
    // so they must stay there until the next fill.
    vt::TVirtualDrawTree& tree = *EventsTree;
    // Today is taken once per fill, so every row of one fill is greyed or placed under "Awaiting
    // approval" against the same day.
    FFillDay = kelbo::ADate::Today();
    // The column layout is reloaded when another database is shown, or when the header has no
    // columns, as after a Clear in column customizing.
    if (FDatabase->header.databaseId != FLayoutDatabaseId || tree.Header().Columns().Count() == 0) {
        FLayoutDatabaseId = FDatabase->header.databaseId;
        LoadColumnSettings();
    }
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    FSortColumn = tree.Header().SortColumn();
    const vt::TVirtualTreeColumn* sortColumn = columns.Items(FSortColumn);
    // The sort column's Tag is its column id; -1 when no column is sorted, which WriteSortCell
    // treats as no sort cell.
    FSortColumnId = sortColumn ? static_cast<int32_t>(sortColumn->Tag()) : -1;
    // The caption column is the index of the first visible column, or -1 when none is visible.
    FCaptionColumn = -1;
    for (int i = 0; i < columns.Count() && FCaptionColumn < 0; ++i)
        if (columns.Items(i)->Visible())
            FCaptionColumn = i;
    // The builder is kept in a member because its address is handed to every pending row, so it
    // must outlive them.
    if (!FRowBuilder)
        FRowBuilder = [this](VTRow& row) { WritePendingRow(row); };

    tree.BeginUpdate();
    // Rows of the last fill stop waiting for its events before these replace them.
    VTClearUsedFlags(tree, nullptr);
    FEvents = std::move(events);
    // Chips and date texts are cached per fill only, so edited directory entries and date format
    // changes show on the next fill.
    FChips.clear();
    FDateTexts.clear();
    // The fill number stamps occurrence keys; RowKey and the sweep at the end of this method
    // compare against it.
    ++FFillNumber;
    // Rows are made in date order, so that rows the sort leaves equal (day rows under
    // another sort column, entries of one day) stand in the order of their dates
    // (events of one day in the query's order).
    std::vector<std::pair<int32_t, uint32_t>> order(FEvents.size());
    // Example: dates {5, 3, 5} give the pairs (3,1), (5,0), (5,2), so the two events of day 5 keep
    // the query's order because the index is the second key.
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = {FEvents[i].date.value, i};
    std::sort(order.begin(), order.end());

    const bool grouped = FKindGroups || FDayGroups;
    // Root lines are shown only for a flat list; with group rows the top level is the groups
    // themselves.
    tree.SetPaintOptions(grouped ? (tree.PaintOptions() & ~vt::toShowRoot) : (tree.PaintOptions() | vt::toShowRoot));
    // The fixed kind rows come before any entry, so BuildEventRow finds FTasksNode and FEventsNode
    // already set.
    AddGroupRows();
    for (const auto& [day, i] : order)
        BuildEventRow(FEvents[i], i);
    // Totals are computed, rows not used by this fill are removed, and only then is the tree
    // sorted, so the sort sees the final rows.
    VTComputeEventGroupTotals(tree, nullptr);
    VTDeleteUnusedRows(tree, nullptr);
    tree.SortTree(tree.Header().SortColumn(), tree.Header().SortDirection());
    if (grouped)
        for (PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling) {
            tree.SetExpanded(n, true);
            // A day row left without entries is greyed.
            if (FDayGroups && !n->FirstChild)
                if (VTRow* row = VTGetRow(tree, n))
                    row->greyed = true;
        }
    bool stripe = true;
    VTAssignStripes(tree, nullptr, stripe);
    tree.EndUpdate();
    // Group rows are node pointers valid for one fill only, so the cache is emptied once the tree
    // is final.
    FGroupRows.clear();
    // Occurrence keys not touched in this fill are dropped, so the map holds only occurrences
    // currently listed.
    std::erase_if(FOccurrenceKeys, [this](const auto& entry) { return entry.second.fill != FFillNumber; });
    UpdateCommandButtons();
}

PVirtualNode TEventsFrame::GroupRow(PVirtualNode parent, uint64_t entryId, int32_t subKind)
{
    // One lookup per parent and directory entry per fill; the subKind only matters when the row is
    // first made.
    auto [it, added] = FGroupRows.try_emplace(TGroupKey{parent, entryId}, nullptr);
    if (added)
        it->second = VTGetOrAddCategoryGroupRow(*EventsTree, parent, *FDatabase, entryId, subKind);
    return it->second;
}

uint64_t TEventsFrame::RowKey(const kelbo::TEvent& e)
{
    // Ordinary events use their own id as the row key; occurrences have no id of their own and are
    // keyed by schedule and day.
    if (!e.occurrence)
        return e.Id();
    // An occurrence keeps the key it had in the last fill; one new to this fill gets a
    // new key, and so does every further occurrence of its schedule and day.
    auto [it, added] = FOccurrenceKeys.try_emplace({e.scheduledId, e.date.value});
    TOccurrenceKey& k = it->second;
    if (added) {
        // A new entry takes the next key and is stamped with this fill, so the sweep in FillTree
        // keeps it.
        k = {FNextOccurrenceKey++, FFillNumber, false};
        return k.key;
    }
    // The first hit in a new fill re-stamps the entry and reuses its key, so the row keeps its
    // identity, selection and expansion across refreshes.
    if (k.fill != FFillNumber) {
        k.fill = FFillNumber;
        k.fromLastFill = true;
        return k.key;
    }
    return k.fromLastFill ? k.key : FNextOccurrenceKey++;
}

const VTChips::Chip& TEventsFrame::Chip(uint64_t id)
{
    // Each directory entry is loaded from the stored copy once per fill. The load result is cached
    // whether it succeeded or not; callers skip any chip whose Id() is 0.
    auto [it, added] = FChips.try_emplace(id);
    if (added) {
        kelbo::TCategory entry;
        kelbo::LoadStoredCopy(*FDatabase, id, kelbo::kCategoryCode, kelbo::kPartDirectories, entry);
        it->second = std::make_shared<const kelbo::TCategory>(std::move(entry));
    }
    return it->second;
}

const std::u16string& TEventsFrame::DateText(kelbo::ADate day)
{
    // Each distinct day is formatted once per fill through the settings' date format.
    auto [it, added] = FDateTexts.try_emplace(day.value);
    if (added)
        it->second = GetSettingsStorage().FormatDate(day.ToDateTime());
    return it->second;
}

VTRow* TEventsFrame::FixedRow(uint64_t key, int32_t subKind, uint8_t style, int32_t image,
                              const std::u16string& caption)
{
    bool filled = false;
    // Returns the top-level row for this key. When the row was already filled in this fill it is
    // returned unchanged, so the first call decides its caption and style.
    VTRow* row = VTGetOrAddRow(*EventsTree, nullptr, key, rkFixedGroup, &filled);
    if (filled)
        return row;
    row->subKind = subKind;
    row->styleCode = style;
    // A day row's key is the date value, so its day is read back from the key; other fixed rows
    // carry no day.
    row->day = subKind == EventRow::Day ? kelbo::ADate(static_cast<int32_t>(key)) : kelbo::ADate(0);
    row->greyed = false;
    row->isOccurrence = false;
    row->scheduledId = 0;
    row->taskCount = row->doneCount = 0;
    VTSetRowCaption(*row, EventIcons, image, caption);
    return row;
}

void TEventsFrame::AddGroupRows()
{
    FTasksNode = FEventsNode = nullptr;
    // Kind rows exist only with kind groups and no day groups; otherwise both nodes stay null and
    // BuildEventRow falls back to the root.
    if (FKindGroups && !FDayGroups) {
        FTasksNode = FixedRow(1, EventRow::Tasks, 2, I::Task, FTextTasks)->node;
        FEventsNode = FixedRow(2, EventRow::Events, 2, I::Event, FTextEvents)->node;
    }
}

// ---- the row builder -------------------------------------------------------------------

void TEventsFrame::BuildEventRow(const kelbo::TEvent& e, uint32_t index)
{
    vt::TVirtualDrawTree& tree = *EventsTree;
    const bool task = e.task != 0;

    // 1. The day, "Awaiting approval" or kind row.
    PVirtualNode parent = tree.RootNode();
    if (FDayGroups) {
        // An in-progress task dated today or earlier goes under "Awaiting approval" instead of its
        // day row.
        if (task && e.status == kelbo::esInProgress && e.date.value <= FFillDay.value) {
            parent = FixedRow(0, EventRow::AwaitingApproval, 5, I::AwaitingApproval, FTextAwaitingApproval)->node;
        } else {
            // The caption is the localized month name, a comma and the day number; the month names
            // are empty until Localize has run.
            const std::u16string caption =
                FMonthNames[static_cast<size_t>(e.date.Month())] + u", " + rtl::IntToText(e.date.Day());
            // The key goes through int64_t so a date value becomes the same 64-bit key on every
            // call.
            parent = FixedRow(static_cast<uint64_t>(static_cast<int64_t>(e.date.value)), EventRow::Day, 5, I::Day,
                              caption)
                         ->node;
        }
    } else if (PVirtualNode kind = task ? FTasksNode : FEventsNode) {
        parent = kind;
    }

    // 2. Directory group rows, outermost first.
    const std::pair<bool, uint64_t> levels[] = {{FByCategory, e.tags.categoryId},
                                                {FByFamilyMember, e.tags.familyMemberId},
                                                {FByPayee, e.tags.payeeId},
                                                {FByProject, e.tags.projectId}};
    // Levels nest outermost first: with category and payee grouping on, an entry sits under its
    // payee row, which sits under its category row. A zero id skips that level, so the entry hangs
    // under the previous one.
    const int32_t subKinds[] = {skCategory, skFamilyMember, skPayee, skProject};
    for (size_t i = 0; i < 4; ++i)
        if (levels[i].first && levels[i].second != 0)
            parent = GroupRow(parent, levels[i].second, subKinds[i]);

    // 3. The entry's own row. Without a search its cells wait until the row is read
    // (shown, printed, sorted by a column that needs them); the cell a sort compares
    // is written now.
    const bool pending = FSearchText.empty();
    // Pending rows get the builder and the sort column, so their cells are written on first read.
    // With a search, every row is written now because matching needs its texts.
    VTRow& row = pending ? *VTGetOrAddPendingRow(tree, parent, RowKey(e), rkEntry, &FRowBuilder, FSortColumn)
                         : *VTGetOrAddRow(tree, parent, RowKey(e), rkEntry);
    // The index into FEvents, which WritePendingRow reads back later.
    row.item = index;
    // The search looks at the name even when its column is hidden.
    row.upperName = FSearchText.empty() ? std::u16string() : AnsiUpperCase(e.name);
    row.searchText = row.upperName;
    row.isOccurrence = e.occurrence != 0;
    row.scheduledId = row.isOccurrence ? e.scheduledId : 0;
    row.day = e.date;
    row.taskCount = task ? 1 : 0;
    row.doneCount = task && e.status == kelbo::esCompleted ? 1 : 0;
    row.done = task && e.status != kelbo::esInProgress;
    // In scheduled mode only the virtual flag greys a row; otherwise occurrences, finished tasks
    // and events after today are greyed.
    if (FScheduled)
        row.greyed = e.virtualFlag != 0;
    else
        row.greyed = row.isOccurrence || row.done || e.date.value > FFillDay.value;
    if (pending) {
        // When the sort cell cannot be written alone, the row is built whole at once.
        if (!WriteSortCell(row, e))
            VTBuildRow(tree, row);
        return;
    }
    WritePendingRow(row);
    // With a search, a row counts as used only when its texts match the search.
    row.used = VTRowMatchesText(row, FSearchText);
}

void TEventsFrame::WritePendingRow(VTRow& row)
{
    // A row whose index lies beyond the current events writes nothing.
    if (row.item >= FEvents.size())
        return;
    const kelbo::TEvent& e = FEvents[row.item];
    // With kind groups the picture is left off, since the group row already shows the kind.
    if (!FKindGroups)
        VTSetRowCaption(row, EventIcons, e.task != 0 ? I::Task : I::Event, u"");
    WriteEventCells(row, e);
}

// Returns true when the sort cell is written or none is needed; false means the caller must build
// the whole row.
bool TEventsFrame::WriteSortCell(VTRow& row, const kelbo::TEvent& e)
{
    if (FSortColumn < 0 || !VTCellReady(row, FSortColumn) || VTHeaderCell(row, FSortColumn) == nullptr)
        return true; // no cell to compare: every row compares equal by its cells
    // The caption's picture goes into the first shown cell, where a sort of texts
    // compares it: such a row is written whole.
    if (!FKindGroups && FSortColumn == FCaptionColumn && FSortColumnId != C::Date)
        return false;
    // As WriteEventCells writes them, as far as a sort compares them.
    switch (FSortColumnId) {
    case C::Name: VTSetCellText(row, C::Name, e.name); return true;
    case C::Comment: VTSetCellText(row, C::Comment, e.comment); return true;
    case C::Date: VTSetCellInteger(row, C::Date, e.date.value); return true;
    case C::Status:
        // Status and priority cells exist only for tasks, as in WriteEventCells, so events compare
        // as empty there.
        if (e.task)
            VTSetCellInteger(row, C::Status, e.status);
        return true;
    case C::Priority:
        if (e.task)
            VTSetCellInteger(row, C::Priority, e.priority);
        return true;
    default: return false;
    }
}

void TEventsFrame::WriteEventCells(VTRow& row, const kelbo::TEvent& e)
{
    VTSetCellText(row, C::Name, e.name);
    VTSetCellText(row, C::Comment, e.comment);
    if (VTHasColumnCell(row, C::Date)) {
        // The integer value is what sorting compares; the text is only what is shown.
        VTSetCellInteger(row, C::Date, e.date.value);
        const std::u16string& date = DateText(e.date);
        if (!FScheduled) {
            VTSetCellText(row, C::Date, date);
            if (row.isOccurrence)
                VTSetCellImage(row, C::Date, EventIcons, I::Occurrence);
        } else if (e.date.value > 0) {
            VTSetCellText(row, C::Date, date);
            VTSetCellImage(row, C::Date, EventIcons, I::ScheduledNext);
        } else {
            VTSetCellImage(row, C::Date, EventIcons, I::ScheduledNone);
        }
    }
    if (e.task) {
        VTSetCellImage(row, C::Status, StatusIcons, e.status);
        VTSetCellInteger(row, C::Status, e.status);
        // Text is written only for a known index: three status names and five priority names.
        if (e.status < FStatusNames.size())
            VTSetCellText(row, C::Status, FStatusNames[e.status]);
        VTSetCellImage(row, C::Priority, PriorityIcons, e.priority);
        VTSetCellInteger(row, C::Priority, e.priority);
        if (e.priority < FPriorityNames.size())
            VTSetCellText(row, C::Priority, FPriorityNames[e.priority]);
    }
    const std::pair<int32_t, uint64_t> chips[] = {{C::Category, e.tags.categoryId},
                                                  {C::FamilyMember, e.tags.familyMemberId},
                                                  {C::Payee, e.tags.payeeId},
                                                  {C::Project, e.tags.projectId}};
    // A chip is added only for a non-zero id with a shown column, and only when the entry loaded
    // with a non-zero id.
    for (const auto& [column, id] : chips)
        if (id != 0 && VTHasColumnCell(row, column))
            if (const VTChips::Chip& chip = Chip(id); chip->Id() != 0)
                VTAddCellChip(row, column, chip);
    if (!e.tags.tagIds.empty() && VTHasColumnCell(row, C::Tags)) {
        for (uint64_t tag : e.tags.tagIds)
            if (const VTChips::Chip& chip = Chip(tag); chip->Id() != 0)
                VTAddCellChip(row, C::Tags, chip);
        // With several tags the cell text is cleared, so only the chips show.
        if (e.tags.tagIds.size() > 1)
            VTSetCellText(row, C::Tags, u"");
    }
    if (!e.files.empty())
        VTSetCellImage(row, C::Files, EventIcons, I::Files);
    if (VTHasColumnCell(row, C::Access)) {
        std::vector<int32_t> access;
        if (e.Hidden())
            access.push_back(I::Hidden);
        if (e.ReadOnly())
            access.push_back(I::ReadOnly);
        if (!access.empty())
            VTSetCellImages(row, C::Access, EventIcons, access);
    }
    // The owner appears as a user chip when the user record loads; otherwise the administrator
    // text is shown.
    if (VTHasColumnCell(row, C::Owner)) {
        kelbo::TUser user;
        if (kelbo::LoadStoredCopy(*FDatabase, e.Owner(), kelbo::kUserCode, kelbo::kPartUsers, user))
            VTAddCellUserChip(row, C::Owner, user);
        else
            VTSetCellText(row, C::Owner, FTextAdministrator);
    }
}
