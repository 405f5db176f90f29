// Filling the transactions list: the three entry points, the refresh cycle with its
// fixed group rows and Total row, and the row builder that places one entry under its
// day, fixed, directory, split or description group and writes its cells.
#include "listview/VTTotals.h"
#include "model/Loans.h"
#include "model/Users.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/SysUtils.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "transactions/StoredEntries.h"
#include "transactions/TransactionsFrame.h"

#include <cmath>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;
namespace C = TransactionColumn;
namespace I = TransactionIcon;
using transactions_detail::LoadStored;
using transactions_detail::StoredEntry;

// ---- entry points ----------------------------------------------------------------------

namespace {

// The shown accounts of the balance query, in its order.
std::vector<uint64_t> ShownAccountsInOrder(TDataBase& db)
{
    // Only the ids and their order are used from this query; the balances it fills are discarded.
    std::vector<kelbo::TAccount> accounts;
    db.GetAccountBalances(accounts, 0, 0, kelbo::ADate::Today());
    std::vector<uint64_t> ids;
    ids.reserve(accounts.size());
    for (const kelbo::TAccount& a : accounts)
        ids.push_back(a.Id());
    return ids;
}

// The first shown account, in the accounts' order, that the set holds; 0 when none.
uint64_t FirstAccountOf(TDataBase& db, const std::set<uint64_t>& accounts)
{
    // For example, with the shown order 7, 3, 9 and the set {3, 9}, the result is 3. A set holding
    // only ids the query does not return gives 0.
    for (uint64_t id : ShownAccountsInOrder(db))
        if (accounts.count(id))
            return id;
    return 0;
}

} // namespace

void TTransactionsFrame::ReloadFromFilters(std::set<uint64_t> accounts, bool statusFilterOn, kelbo::ADate fromDay,
                                           kelbo::ADate toDay, uint64_t currencyId, int32_t status)
{
    // Nothing happens until a host has bound the frame and a database is present.
    if (!FBound || !FDatabase)
        return;
    vcl::TBusyCursor busy;
    // The panels reload before their values are read below.
    ReloadPanels(true);
    FFromDay = fromDay;
    FToDay = toDay;
    FCurrencyId = currencyId;
    FAccounts = std::move(accounts);
    // The list's account is reset now and recomputed once the account set is final.
    FListAccountId = 0;
    // A reversed range is swapped, so "from the 10th to the 5th" becomes 5th to 10th.
    // DefaultEntryDate then sees a one-day range only when both ends are equal.
    if (FToDay < FFromDay)
        std::swap(FFromDay, FToDay);

    // Without a visible filter bar, only the status passed in filters the query and every other
    // filter list stays empty.
    listpanels::TFilterBarValues filters;
    filters.transactionStatusActive = statusFilterOn;
    filters.transactionStatus = status;
    FSearchText.clear();
    if (FilterPanel->Visible() && FFilters) {
        const listpanels::TFilterBarValues bar = FFilters->Values();
        // Only an active account filter replaces the host's accounts.
        if (FUseAccountFilter && bar.accountsActive)
            FAccounts = bar.accounts;
        // The bar's values replace the whole set, including the status the host passed in.
        filters = bar;
        // The search text is upper-cased so it compares with the upper-cased names of rows.
        FSearchText = AnsiUpperCase(bar.searchText);
    }
    // An empty account set stands for every account GetAccountIds returns.
    if (FAccounts.empty())
        FDatabase->GetAccountIds(FAccounts, true);
    // The list's account is the first account of the set in the balance query's order. The editors
    // and the fixed Income and Expenses rows use it as a default.
    FListAccountId = FirstAccountOf(*FDatabase, FAccounts);

    // The query fills reused storage, so a refresh does not allocate a new vector when an earlier
    // one had room.
    kelbo::TTransactions entries = TakeEntryStorage();
    FDatabase->QueryTransactions(entries, FCurrencyId, FFromDay, FToDay, FAccounts, filters.categories,
                                 filters.familyMembers, filters.payees, filters.projects, filters.tags,
                                 filters.favouritesActive, filters.favouritesChecked,
                                 filters.transactionStatusActive, filters.transactionStatus, FByDay,
                                 FSearchText.empty() ? 1 : 0, 0);
    // Without a search the texts of a row are read when its cells are written.
    FillTree(std::move(entries), !FSearchText.empty());
}

void TTransactionsFrame::ReloadScheduledFromFilters(bool stateFilterOn, bool active)
{
    // Same guard as ReloadFromFilters.
    if (!FBound || !FDatabase)
        return;
    vcl::TBusyCursor busy;
    ReloadPanels(true);
    FAccounts.clear();
    FCurrencyId = FDatabase->DefaultCurrencyId;
    listpanels::TFilterBarValues filters;
    // The status filter is off unless the bar's values set it.
    filters.transactionStatusActive = false;
    FSearchText.clear();
    if (FilterPanel->Visible() && FFilters) {
        filters = FFilters->Values();
        // Here the bar's accounts apply even when its account filter is inactive, since no
        // FUseAccountFilter check is made.
        FAccounts = filters.accounts;
        FSearchText = AnsiUpperCase(filters.searchText);
    }
    if (FAccounts.empty())
        FDatabase->GetAccountIds(FAccounts, true);
    FListAccountId = FirstAccountOf(*FDatabase, FAccounts);
    kelbo::TTransactions entries = TakeEntryStorage();
    FDatabase->QueryScheduledTransactions(entries, FCurrencyId, FAccounts, filters.categories, filters.familyMembers,
                                          filters.payees, filters.projects, filters.tags, filters.favouritesActive,
                                          filters.favouritesChecked, filters.transactionStatusActive,
                                          filters.transactionStatus, stateFilterOn, active);
    // The scheduled query's texts count as loaded, so no row's cells wait for them.
    FillTree(std::move(entries), true);
}

void TTransactionsFrame::ShowEntries(const kelbo::TTransactions& entries, uint64_t currencyId)
{
    // ShowEntries can run on a frame no host bound, so it takes the global database when none is
    // set.
    if (!FDatabase)
        FDatabase = &GetDatabase();
    vcl::TBusyCursor busy;
    // Only the action panel reloads, and the filter bar is hidden because the caller supplies the
    // entries.
    ReloadPanels(false);
    FilterPanel->SetVisible(false);
    FCurrencyId = currencyId;
    FAccounts.clear();
    for (uint64_t id : ShownAccountsInOrder(*FDatabase))
        FAccounts.insert(id);
    // The entries are copied into FillTree's by-value parameter; the caller's collection is left
    // as it was.
    FillTree(entries, true);
}

void TTransactionsFrame::ReloadPanels(bool filterBar)
{
    if (FrameActions1)
        FrameActions1->Reload();
    if (filterBar && FFilters)
        FFilters->Reload();
}

// ---- the refresh cycle -----------------------------------------------------------------

kelbo::TTransactions& TTransactionsFrame::SpareEntries()
{
    // A function-local static, so every frame of this class shares the one spare vector.
    static kelbo::TTransactions spare;
    return spare;
}

kelbo::TTransactions TTransactionsFrame::TakeEntryStorage()
{
    // The last fill's storage (between fills FPreviousEntries is empty and keeps it),
    // else the larger one a closed list left.
    kelbo::TTransactions entries = std::move(FPreviousEntries);
    FPreviousEntries = kelbo::TTransactions();
    if (entries.capacity() < SpareEntries().capacity())
        std::swap(entries, SpareEntries());
    entries.clear();
    return entries;
}

void TTransactionsFrame::FillTree(kelbo::TTransactions entries, bool textsLoaded)
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    // Today is read once per fill, so every row of a fill compares against the same day.
    FToday = kelbo::ADate::Today();
    // Columns load again when the database changes or the tree has no columns yet.
    if (FDatabase->header.databaseId != FLayoutDatabaseId || tree.Header().Columns().Count() == 0) {
        FLayoutDatabaseId = FDatabase->header.databaseId;
        const bool bound = FBound;
        FBound = true; // ShowEntries may run on a frame a host never bound
        // The bound flag is raised only around LoadColumnSettings and restored afterwards.
        LoadColumnSettings();
        FBound = bound;
    }
    // The chip and group caches are rebuilt per fill. FGroupNodes holds node pointers that the
    // sweep below may delete.
    FCategories.clear();
    FFamilyMembers.clear();
    FPayees.clear();
    FProjects.clear();
    FTagsCache.clear();
    FGroupNodes.clear();
    // FShownCells is a snapshot of which columns have cells. WriteEntrySums uses it for rows whose
    // cells are not yet written.
    FShownCells = VTShownCells(tree);
    const vt::TVirtualTreeColumn* sortColumn = tree.Header().Columns().Items(tree.Header().SortColumn());
    // The sort column's Tag is the column id compared by SameSortKey and WriteSortCell; it is -1
    // when no column sorts.
    FSortColumnId = sortColumn ? static_cast<int32_t>(sortColumn->Tag()) : -1;
    // The builder is created once and captures this frame. Pending rows call it later to write
    // their cells from FEntries.
    if (!FRowBuilder)
        FRowBuilder = [this](VTRow& row) { WritePendingRow(row); };

    tree.BeginUpdate();
    // Rows of the last fill stop waiting for its entries before these replace them;
    // those stay until the fill ends, to tell the rows whose sort keys changed.
    VTClearUsedFlags(tree, nullptr);
    const TSortState sortState{FSortColumnId, tree.Header().SortDirection(), FShownCells, FLayoutDatabaseId};
    FPreviousEntries = std::move(FEntries);
    // When the sort column, direction, shown cells or database differ from the last fill, the old
    // entries are dropped. Every row's old item index is then out of range, and BuildEntryRow
    // marks its parent unsorted.
    if (sortState != FLastSortState)
        FPreviousEntries.clear(); // nothing compares as before
    FLastSortState = sortState;
    FUnsortedParents.clear();
    FEntryParents.clear();
    FGroupParents.clear();
    // The root is always a group parent, so SortRows always sorts it in full.
    FGroupParents.insert(tree.RootNode());
    FEntries = std::move(entries);
    // This runs before rows are built because entry rows are found by entry id, and it may rewrite
    // those ids.
    KeepOccurrenceIds();
    FTextsLoaded.assign(FEntries.size(), textsLoaded ? 1 : 0);
    // This must follow the assign, since it reads FTextsLoaded.
    ReadNeededTexts();
    const bool grouped = FByDay || FIncomeExpenseApart || FTransfersGroup || FLoansGroup;
    // Grouped lists hide the root lines; a flat list shows them.
    tree.SetPaintOptions(grouped ? (tree.PaintOptions() & ~vt::toShowRoot) : (tree.PaintOptions() | vt::toShowRoot));
    // The fixed rows come first so that BuildEntryRow can place entries under FIncomeNode and the
    // other fixed nodes.
    AddGroupRows();
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FShowFuture || FEntries[i].date <= FToday)
            BuildEntryRow(FEntries[i], static_cast<uint32_t>(i));
    // Group totals are summed before WriteTotalRow, which adds up the top-level rows' sums.
    const bool unused = VTComputeTransactionGroupTotals(tree, nullptr, FCurrencyId, FDatabase);
    WriteTotalRow();
    if (unused) // a walk of every row, when there are rows to sweep
        VTDeleteUnusedRows(tree, nullptr);
    SortRows();
    // The old entries go; their storage stays for the next query unless it is far
    // larger than this fill needs.
    FPreviousEntries.clear();
    if (FPreviousEntries.capacity() > 2 * FEntries.size() + 1024)
        FPreviousEntries = kelbo::TTransactions();
    if (grouped)
        for (PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling)
            tree.SetExpanded(n, true);
    bool stripe = true;
    // Stripes are assigned after sorting, so they alternate in the order shown.
    VTAssignStripes(tree, nullptr, stripe);
    tree.EndUpdate();
    EnableButtons();
}

namespace {
// Whether the store holds an entry under the id: another writer in the lane may have
// issued an id a row kept since, and a row never stands under an entry's id.
bool HoldsEntry(const kelbo::TKelboDB& db, uint64_t id)
{
    // Every partition is checked, because an id may stand for an entry in any of them.
    for (int p = 0; p < kelbo::kPartitionCount; ++p)
        if (db.EntryExists(id, p))
            return true;
    return false;
}
} // namespace

// A list's query gives the rows of coming occurrences (the Scheduler's rows of the
// schedules, the register's future occurrences) fresh ids every time. The row of a
// schedule's occurrence on a day the last fill showed keeps the id it had (and a
// schedule's only row keeps it whatever its day now), so that the
// row stays, and the user's selection on it, across a refresh (a take-in of another
// copy's save refreshes the page while the user has chosen a row to act on). An id
// another writer in the lane has since given an entry is not kept; split lines follow
// their occurrence.
void TTransactionsFrame::KeepOccurrenceIds()
{
    // kept becomes the next FOccurrenceIds, mapping (schedule id, day value) to the id that row
    // ended with. renamed maps a fresh id to the kept id so split lines can follow. used lets each
    // kept id go to one entry at most.
    std::map<std::pair<uint64_t, int32_t>, uint64_t> kept;
    std::unordered_map<uint64_t, uint64_t> renamed;
    std::unordered_set<uint64_t> used;
    // A schedule's one row in the last fill and in this one (the Scheduler's row of a
    // schedule whose next day another copy moved or entered) is the same row too.
    std::unordered_map<uint64_t, int> before, now;
    // A schedule renamed since (a take-in gave this store's schedule a fresh id, and
    // another writer's stands under the old one) keeps its rows under its new id.
    if (FDatabase->RenameGeneration() != FOccurrenceRenames) {
        // Each key's schedule id is mapped through the renames since the last generation seen.
        // When two old keys land on the same new key, emplace keeps the first.
        std::map<std::pair<uint64_t, int32_t>, uint64_t> followed;
        for (const auto& [key, id] : FOccurrenceIds)
            followed.emplace(std::make_pair(FDatabase->FollowRenames(key.first, FOccurrenceRenames), key.second), id);
        FOccurrenceIds = std::move(followed);
    }
    FOccurrenceRenames = FDatabase->RenameGeneration();
    for (const auto& [key, id] : FOccurrenceIds)
        ++before[key.first];
    // Only an occurrence of a schedule that is not a split line keeps an id; split lines are
    // handled through renamed.
    const auto shown = [](const kelbo::TTransaction& e) {
        return e.occurrence != 0 && e.scheduledId != 0 && e.parentId == 0;
    };
    for (const kelbo::TTransaction& e : FEntries)
        if (shown(e))
            ++now[e.scheduledId];
    for (kelbo::TTransaction& e : FEntries) {
        if (!shown(e))
            continue;
        const std::pair<uint64_t, int32_t> key{e.scheduledId, e.date.value};
        auto was = FOccurrenceIds.find(key);
        // Fallback for a schedule that had exactly one row before and has one now. For example,
        // schedule 42 kept id 900 for day 100 and now occurs only on day 107: finding (42, 107)
        // fails, and lower_bound yields (42, 100), so the entry takes 900.
        if (was == FOccurrenceIds.end() && before[e.scheduledId] == 1 && now[e.scheduledId] == 1)
            was = FOccurrenceIds.lower_bound({e.scheduledId, INT32_MIN});
        // lower_bound may land on another schedule's key, hence the schedule check. An id already
        // equal, one the store now holds, or one given to an earlier entry is not applied.
        if (was != FOccurrenceIds.end() && was->first.first == e.scheduledId && was->second != e.Id() &&
            !HoldsEntry(*FDatabase, was->second) && used.insert(was->second).second) {
            renamed.emplace(e.Id(), was->second);
            e.SetId(was->second);
        }
        // The id recorded is the one the entry ends with, kept or fresh, so the next fill can find
        // it.
        kept.emplace(key, e.Id());
    }
    if (!renamed.empty())
        for (kelbo::TTransaction& e : FEntries)
            if (const auto r = e.parentId != 0 ? renamed.find(e.parentId) : renamed.end(); r != renamed.end())
                e.parentId = r->second;
    FOccurrenceIds = std::move(kept);
}

void TTransactionsFrame::SortRows()
{
    // Every parent is sorted unless it holds only entry rows that kept their places
    // and sort keys (a removed row leaves its siblings in order); such a parent has no
    // grandchildren to look for either.
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    const int column = tree.Header().SortColumn();
    const vt::TSortDirection direction = tree.Header().SortDirection();
    std::vector<PVirtualNode> parents{tree.RootNode()};
    while (!parents.empty()) {
        PVirtualNode p = parents.back();
        parents.pop_back();
        // A parent holding only entry rows is sorted only when BuildEntryRow marked it unsorted,
        // and it is not descended into.
        if (FEntryParents.count(p) && !FGroupParents.count(p)) {
            if (FUnsortedParents.count(p))
                tree.Sort(p, column, direction, false);
            continue;
        }
        // Only children with children of their own are queued, so leaf rows are never visited as
        // parents.
        for (PVirtualNode c = p->FirstChild; c; c = c->NextSibling)
            if (c->FirstChild)
                parents.push_back(c);
        tree.Sort(p, column, direction, false);
    }
}

VTRow* TTransactionsFrame::AddFixedRow(uint64_t key, int32_t subKind, int32_t image, const std::u16string& caption)
{
    // Fixed rows are top-level rows of kind rkFixedGroup found by key, so each fill reuses the
    // same row. Its sums are zeroed here and the group totals fill them in later.
    VTRow* row = VTGetOrAddRow(*TransactionsTreeView, nullptr, key, rkFixedGroup);
    row->subKind = subKind;
    row->day = 0;
    row->excluded = false;
    row->amount = row->absAmount = row->quantity = row->debit = row->credit = row->tax = row->netAmount = 0;
    // A negative image gives the caption no image list. A reused row also loses the icon of its
    // first visible cell.
    VTSetRowCaption(*row, image < 0 ? nullptr : TransactionIcons, image < 0 ? 0 : image, caption);
    if (image < 0 && !row->cells.empty())
        for (VTColumn& c : row->cells)
            if (c.visible) {
                c.imageIndexes.clear();
                break;
            }
    return row;
}

void TTransactionsFrame::AddGroupRows()
{
    // Every node is reset, so a group switched off leaves its node null and BuildEntryRow skips
    // it.
    FIncomeNode = FExpensesNode = FTransfersNode = FLoansNode = FTotalNode = nullptr;
    // A list grouped by day gets only the Total row here; the day rows come from BuildEntryRow.
    if (!FByDay) {
        if (FIncomeExpenseApart) {
            FIncomeNode = AddFixedRow(1, skIncome, I::Income, FTextIncome)->node;
            FExpensesNode = AddFixedRow(2, skExpenses, I::Expenses, FTextExpenses)->node;
        } else if (FTransfersGroup || FLoansGroup) {
            // When income and expenses are not apart but transfers or loans are grouped, one
            // combined row serves as both nodes. With none of these flags, both nodes stay null
            // and such entries sit at the root.
            FIncomeNode = FExpensesNode =
                AddFixedRow(1, skIncomeAndExpenses, I::IncomeAndExpenses, FTextIncomeAndExpenses)->node;
        }
        if (FTransfersGroup)
            FTransfersNode = AddFixedRow(3, skTransfers, I::Transfers, FTextTransfers)->node;
        if (FLoansGroup)
            FLoansNode = AddFixedRow(4, skLoans, I::Loans, FTextLoans)->node;
    }
    if (FTotalRow)
        FTotalNode = AddFixedRow(5, skTotal, -1, FTextTotal)->node;
}

void TTransactionsFrame::WriteTotalRow()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    // A fixed row without entries shows its zero sums.
    for (PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling) {
        VTRow* row = VTGetRow(tree, n);
        // Only top-level fixed rows that are used and have no children qualify, so an emptied
        // Income or Expenses row shows 0 rather than stale text. Total is left out.
        if (row && row->used && row->kind == rkFixedGroup && !n->FirstChild && n != FTotalNode) {
            VTSetCellNumber(*row, C::Amount, 0);
            VTSetCellText(*row, C::Amount, Money(0, FCurrencyId, false));
        }
    }
    VTRow* total = VTGetRow(tree, FTotalNode);
    if (!total)
        return;
    double amount = 0, quantity = 0, debit = 0, credit = 0;
    for (PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling) {
        const VTRow* row = VTGetRow(tree, n);
        // The Total adds only top-level rows that are used and not excluded. Rows excluded from
        // the sums, such as the Awaiting approval group, do not count.
        if (!row || n == FTotalNode || !row->used || row->excluded)
            continue;
        amount += row->amount;
        quantity += row->quantity;
        debit += row->debit;
        credit += row->credit;
    }
    total->amount = amount;
    total->quantity = quantity;
    total->debit = debit;
    total->credit = credit;
    VTSetCellNumber(*total, C::Amount, amount);
    // The Total's amounts carry the currency symbol; entry cells written by WriteEntryCells do
    // not.
    VTSetCellText(*total, C::Amount, Money(amount, FCurrencyId, true));
    VTSetCellNumber(*total, C::Quantity, quantity);
    VTSetCellText(*total, C::Quantity, GetSettingsStorage().FormatFloat(quantity, rtl::TFloatFormat::General, 10, 10));
    VTSetCellNumber(*total, C::Debit, debit);
    VTSetCellText(*total, C::Debit, Money(debit, FCurrencyId, true));
    VTSetCellNumber(*total, C::Credit, credit);
    VTSetCellText(*total, C::Credit, Money(credit, FCurrencyId, true));
}

std::u16string TTransactionsFrame::Money(double amount, uint64_t currencyId, bool symbol) const
{
    return FDatabase->FormatAmount(amount, currencyId, symbol);
}

// The factor converts an amount in the given currency into the list's currency.
double TTransactionsFrame::RateTo(uint64_t currencyId) const { return FDatabase->GetExRate(currencyId, FCurrencyId); }

// ---- the row builder -------------------------------------------------------------------

namespace {

double DateNumber(const kelbo::TTransaction& t)
{
    // The day value plus the time of day as a fraction of a day, so entries on one day order by
    // their time.
    return static_cast<double>(t.date.value) + kelbo::ADate::MsToDayFraction(t.timeOfDay);
}

} // namespace

void TTransactionsFrame::BuildEntryRow(kelbo::TTransaction& entry, uint32_t index)
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    const bool future = entry.date > FToday;
    // An uncleared entry dated today or earlier counts as due. Such a row is excluded from the
    // sums and, in a day-grouped list, goes under Awaiting approval.
    const bool dueUncleared = entry.status == kelbo::tsUncleared && entry.date <= FToday;

    // 1. The day, "Awaiting approval" or fixed group row.
    PVirtualNode parent = tree.RootNode();
    if (FByDay) {
        if (dueUncleared) {
            // Every due uncleared entry shares the one fixed row keyed 0, with subKind and day set
            // to 0.
            VTRow* row = VTGetOrAddRow(tree, nullptr, 0, rkFixedGroup);
            VTSetRowCaption(*row, TransactionIcons, I::AwaitingApproval, FTextAwaitingApproval);
            row->subKind = 0;
            row->day = 0;
            parent = row->node;
        } else {
            // Other entries share one row per day, keyed by the day value. Its caption is the
            // month name from FMonthNames, a comma and the day number.
            const uint64_t key = static_cast<uint64_t>(static_cast<int64_t>(entry.date.value));
            VTRow* row = VTGetOrAddRow(tree, nullptr, key, rkFixedGroup);
            VTSetRowCaption(*row, TransactionIcons, I::Day,
                            FMonthNames[static_cast<size_t>(entry.date.Month())] + u", " +
                                rtl::IntToText(entry.date.Day()));
            row->subKind = skDay;
            row->day = entry.date;
            // Each entry of the day rewrites this cell, so the day row shows the running balance
            // of the day's last entry in FEntries order.
            VTSetCellNumber(*row, C::Balance, entry.runningBalance);
            if (VTHasColumnCell(*row, C::Balance))
                VTSetCellText(*row, C::Balance, Money(entry.runningBalance, FCurrencyId, true));
            parent = row->node;
        }
    } else {
        PVirtualNode fixed = nullptr;
        // A transfer goes under Transfers when that row exists. Otherwise it goes under Expenses
        // for a negative displayAmount and under Income for any other. The remaining cases test
        // loans, then a source account, then a target account, each only when its row exists. With
        // no row chosen, the entry stays at the root.
        if (entry.IsTransfer())
            fixed = FTransfersNode ? FTransfersNode : (entry.displayAmount < 0 ? FExpensesNode : FIncomeNode);
        else if (entry.loanId != 0 && FLoansNode)
            fixed = FLoansNode;
        else if (entry.sourceAccountId != 0 && FExpensesNode)
            fixed = FExpensesNode;
        else if (entry.targetAccountId != 0 && FIncomeNode)
            fixed = FIncomeNode;
        if (fixed)
            parent = fixed;
    }

    // 2. Directory group rows, or the split header of a split line.
    std::u16string splitName;
    bool underSplit = false;
    // Directory groups and split headers are exclusive. With FGroupSplits, a split line goes under
    // its split header instead of directory groups.
    if (!FGroupSplits) {
        const std::pair<bool, uint64_t> levels[] = {{FGroupByCategory, entry.tags.categoryId},
                                                    {FGroupByFamily, entry.tags.familyMemberId},
                                                    {FGroupByPayee, entry.tags.payeeId},
                                                    {FGroupByProject, entry.tags.projectId}};
        const int32_t subKinds[] = {skCategory, skFamilyMember, skPayee, skProject};
        // Levels nest in the order category, family member, payee, project, and a zero id skips
        // its level. For example, with category and payee on, an entry with category 12 and payee
        // 0 gets only the category group.
        for (size_t i = 0; i < 4; ++i)
            if (levels[i].first && levels[i].second != 0)
                parent = CategoryGroupRow(parent, levels[i].second, subKinds[i]);
    } else if (entry.parentId != 0) {
        // A parent gaining a split header holds group rows, so SortRows sorts it in full.
        FGroupParents.insert(parent);
        parent = SplitHeaderRow(parent, entry, splitName);
        underSplit = true;
    }

    // 3. A description group.
    const std::u16string upperName = FGroupByDescription ? AnsiUpperCase(entry.description) : std::u16string();
    if (FGroupByDescription && !entry.description.empty()) {
        // A description group with the same upper-cased name is reused. A lone entry row with that
        // name is moved into a new group with a fresh row id, so the second matching entry is what
        // creates the group. A match of any other kind leaves the entry where it is.
        if (VTRow* found = VTFindChildRowByName(tree, parent, upperName)) {
            FGroupParents.insert(parent);
            if (found->kind == rkDescriptionGroup) {
                parent = found->node;
            } else if (found->kind == rkEntry) {
                VTRow* group = VTGetOrAddRow(tree, parent, FDatabase->NewRowId(), rkDescriptionGroup);
                VTSetRowCaption(*group, TransactionIcons, I::DescriptionGroup, u"");
                VTSetCellText(*group, C::Name, entry.description);
                group->upperName = upperName;
                group->amount = group->absAmount = group->quantity = group->debit = group->credit = 0;
                tree.MoveTo(found->node, group->node, vt::TVTNodeAttachMode::amAddChildFirst);
                parent = group->node;
            }
        }
    }

    // 4. The entry's own row. Without a search its cells wait until the row is read
    // (shown, printed, sorted by a column that needs them); the sums for the group
    // totals and the cell a sort compares are written now.
    const bool pending = FSearchText.empty();
    bool found = false;
    // found tells whether the pending row already existed from the last fill, in which case
    // row.item still holds its old index.
    VTRow& row = pending ? *VTGetOrAddPendingRow(tree, parent, entry.Id(), rkEntry, &FRowBuilder,
                                                 tree.Header().SortColumn(), &found)
                         : *VTGetOrAddRow(tree, parent, entry.Id(), rkEntry);
    // A parent whose rows keep their sort keys stays in order (FillTree skips it).
    if (!pending || !found || row.item >= FPreviousEntries.size() ||
        !SameSortKey(FPreviousEntries[row.item], entry))
        FUnsortedParents.insert(parent);
    // The index is replaced only after the comparison above has read the old one.
    row.item = index;
    PVirtualNode node = row.node;
    // Split lines get no checkbox; their split header carries it. A box is checked for any status
    // other than uncleared.
    if (FCheckBoxes && (!underSplit)) {
        tree.SetCheckType(node, vt::TCheckType::ctCheckBox);
        tree.SetCheckState(node, entry.status != kelbo::tsUncleared ? vt::TCheckState::csCheckedNormal
                                                                    : vt::TCheckState::csUncheckedNormal);
    } else {
        tree.SetCheckType(node, vt::TCheckType::ctNone);
    }
    row.upperName = upperName;
    row.isOccurrence = entry.occurrence != 0;
    row.scheduledId = row.isOccurrence ? entry.scheduledId : 0;
    row.day = entry.date;
    row.timeOfDay = entry.timeOfDay;
    if (FScheduledList) {
        // A scheduled list excludes nothing and greys only virtual entries. A register greys
        // occurrences, future entries and due uncleared ones, and excludes only the last.
        row.excluded = false;
        row.greyed = entry.virtualFlag != 0;
    } else {
        row.excluded = dueUncleared;
        row.greyed = row.isOccurrence || row.excluded || future;
    }
    // Only split lines carry a search text, the split's upper-cased name. Other rows get an empty
    // one, so a reused row drops the old one.
    row.searchText = underSplit ? AnsiUpperCase(splitName) : std::u16string();
    if (pending) {
        FEntryParents.insert(parent);
        WriteEntrySums(row, entry, FShownCells);
        // When the sort column needs a cell that WriteSortCell does not write, the row is built in
        // full now.
        if (!WriteSortCell(row, entry))
            VTBuildRow(tree, row);
        return;
    }
    WritePendingRow(row);
    // With a search, the cells are written at once. A row that does not match stays unused, so the
    // sweep in FillTree removes it.
    row.used = VTRowMatchesText(row, FSearchText);
}

bool TTransactionsFrame::SameSortKey(const kelbo::TTransaction& a, const kelbo::TTransaction& b) const
{
    // The cases must mirror WriteSortCell. With no sort column (-1), every key counts as the same;
    // an unlisted column counts as changed, so its parent is re-sorted.
    switch (FSortColumnId) {
    case -1: return true;
    case C::Name: return a.description == b.description;
    case C::Comment: return a.comment == b.comment;
    case C::Custom1: return a.customText1 == b.customText1;
    case C::Custom2: return a.customText3 == b.customText3;
    case C::Date:
    case C::Time: return DateNumber(a) == DateNumber(b);
    case C::Amount: return a.displayAmount == b.displayAmount;
    default: return false;
    }
}

void TTransactionsFrame::ReadNeededTexts()
{
    // Rows whose cells wait read now only the text their sort or description group
    // needs, all in one pass that loads the next text entries ahead.
    std::pair<uint64_t kelbo::TTransaction::*, std::u16string kelbo::TTransaction::*> field{};
    // The description is read both for description groups and for a Name sort. Otherwise only the
    // sort column's text is read, and a sort on any other column reads nothing.
    if (FGroupByDescription || FSortColumnId == C::Name)
        field = {&kelbo::TTransaction::descriptionId, &kelbo::TTransaction::description};
    else if (FSortColumnId == C::Comment)
        field = {&kelbo::TTransaction::commentId, &kelbo::TTransaction::comment};
    else if (FSortColumnId == C::Custom1)
        field = {&kelbo::TTransaction::customText1Id, &kelbo::TTransaction::customText1};
    else if (FSortColumnId == C::Custom2)
        field = {&kelbo::TTransaction::customText3Id, &kelbo::TTransaction::customText3};
    if (!field.first)
        return;
    constexpr size_t kAhead = 8;
    // One read guard covers the whole pass. The text entry eight places ahead is prefetched while
    // the current one is read.
    kelbo::TReadGuard guard(FDatabase->DatabaseLock());
    for (size_t i = 0; i < FEntries.size(); ++i) {
        if (i + kAhead < FEntries.size())
            FDatabase->PrefetchEntry(FEntries[i + kAhead].*field.first, kelbo::kPartTexts);
        // Only the one field is read here, and FTextsLoaded stays 0, so WritePendingRow still
        // loads all texts when the row is shown.
        if (!FTextsLoaded[i])
            FDatabase->GetString(FEntries[i].*field.first, FEntries[i].*field.second);
    }
}

void TTransactionsFrame::WritePendingRow(VTRow& row)
{
    // A row whose index lies past the current entries writes nothing.
    if (row.item >= FEntries.size())
        return;
    kelbo::TTransaction& entry = FEntries[row.item];
    // Texts load once per entry; the flag keeps later redraws from reading them again.
    if (!FTextsLoaded[row.item]) {
        entry.LoadTexts(*FDatabase);
        FTextsLoaded[row.item] = 1;
    }
    // The caption icon is set only in a register without checkboxes. It uses the future icon, or
    // else EntryUncleared offset by the status value, so the status icons must be consecutive.
    if (!FScheduledList && !FCheckBoxes)
        VTSetRowCaption(row, TransactionIcons, entry.date > FToday ? I::FutureEntry : I::EntryUncleared + entry.status,
                        u"");
    WriteEntryCells(row, entry);
    VTWriteShareCell(row);
}

PVirtualNode TTransactionsFrame::CategoryGroupRow(PVirtualNode parent, uint64_t id, int32_t subKind)
{
    // The cache key includes the parent, so the same category under Income and under Expenses
    // gives two distinct group rows.
    const TGroupKey key{parent, id, subKind};
    if (auto it = FGroupNodes.find(key); it != FGroupNodes.end())
        return it->second;
    const PVirtualNode node = VTGetOrAddCategoryGroupRow(*TransactionsTreeView, parent, *FDatabase, id, FIcons, subKind);
    FGroupNodes.emplace(key, node);
    // The chain of group rows from the parent down to the node.
    for (PVirtualNode n = node; n && n != parent; n = n->Parent)
        FGroupParents.insert(n->Parent);
    return node;
}

bool TTransactionsFrame::WriteSortCell(VTRow& row, const kelbo::TTransaction& t)
{
    // Returning true tells BuildEntryRow the row may stay pending. A false return makes it build
    // the row now.
    if (FSortColumnId < 0)
        return true; // nothing to sort by
    // As WriteEntryCells writes them, as far as a sort compares them.
    switch (FSortColumnId) {
    case C::Name: VTSetCellText(row, C::Name, t.description); return true;
    case C::Comment: VTSetCellText(row, C::Comment, t.comment); return true;
    case C::Custom1: VTSetCellText(row, C::Custom1, t.customText1); return true;
    case C::Custom2: VTSetCellText(row, C::Custom2, t.customText3); return true;
    case C::Date: VTSetCellSortNumber(row, C::Date, DateNumber(t)); return true;
    case C::Time: VTSetCellSortNumber(row, C::Time, DateNumber(t)); return true;
    case C::Amount: VTSetCellSortNumber(row, C::Amount, t.displayAmount); return true;
    default: return false;
    }
}

void TTransactionsFrame::WriteEntrySums(VTRow& row, const kelbo::TTransaction& t,
                                        const std::array<bool, kColumnIdCount>& shown)
{
    TDataBase& db = *FDatabase;
    const bool transfer = t.IsTransfer();
    // A side counts only when its account is one of the list's accounts.
    const bool sourceShown = t.sourceAccountId != 0 && FAccounts.count(t.sourceAccountId) != 0;
    const bool targetShown = t.targetAccountId != 0 && FAccounts.count(t.targetAccountId) != 0;
    row.quantity = t.quantity;
    row.amount = t.displayAmount;
    row.absAmount = std::fabs(t.displayAmount);
    row.debit = row.credit = row.tax = row.netAmount = 0;
    // Debit and Credit: a shown side in the list's currency.
    if (sourceShown && shown[C::Debit])
        row.debit = RateTo(db.GetAccountCurrency(t.sourceAccountId)) * t.sourceAmount;
    if (targetShown && shown[C::Credit])
        row.credit = RateTo(db.GetAccountCurrency(t.targetAccountId)) * t.targetAmount;
    if (shown[C::Tax] || shown[C::NetAmount]) {
        // A transfer whose target account is not in the list carries no tax. Otherwise the tax is
        // converted from the target account's currency, or from the source's when there is no
        // target.
        if (transfer && !targetShown) {
            row.tax = 0;
        } else {
            const uint64_t account = t.targetAccountId != 0 ? t.targetAccountId : t.sourceAccountId;
            row.tax = RateTo(db.GetAccountCurrency(account)) * t.tax;
        }
        // With a target account, the tax is taken off; otherwise it is added. For example,
        // displayAmount 100 with tax 10 nets 90, and displayAmount -100 with tax 10 nets -90.
        row.netAmount = t.targetAccountId != 0 ? t.displayAmount - row.tax : t.displayAmount + row.tax;
    }
}

void TTransactionsFrame::WriteEntryCells(VTRow& row, const kelbo::TTransaction& t)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    TDataBase& db = *FDatabase;
    const bool transfer = t.IsTransfer();
    const bool sourceShown = t.sourceAccountId != 0 && FAccounts.count(t.sourceAccountId) != 0;
    const bool targetShown = t.targetAccountId != 0 && FAccounts.count(t.targetAccountId) != 0;
    const double dateNumber = DateNumber(t);

    VTSetCellText(row, C::Name, t.description);
    VTSetCellText(row, C::Comment, t.comment);
    VTSetCellText(row, C::Custom1, t.customText1);
    VTSetCellText(row, C::Custom2, t.customText3);
    if (VTHasColumnCell(row, C::Date)) {
        // In a scheduled list, a date value of 0 or less shows only the no-date image and no text.
        // The sort number is written in every case.
        if (!FScheduledList) {
            VTSetCellText(row, C::Date, settings.FormatDate(t.date.ToDateTime()));
        } else if (t.date.value > 0) {
            VTSetCellText(row, C::Date, settings.FormatDate(t.date.ToDateTime()));
            VTSetCellImage(row, C::Date, TransactionIcons, I::ScheduledDate);
        } else {
            VTSetCellImage(row, C::Date, TransactionIcons, I::ScheduledNoDate);
        }
        VTSetCellNumber(row, C::Date, dateNumber);
    }
    if (VTHasColumnCell(row, C::Time)) {
        VTSetCellText(row, C::Time, settings.FormatTime(t.timeOfDay));
        VTSetCellNumber(row, C::Time, dateNumber);
    }
    // Transfers and loan entries show no price or quantity.
    if (!transfer && t.loanId == 0) {
        if (VTHasColumnCell(row, C::Price)) {
            const double price = t.GetPrice();
            VTSetCellNumber(row, C::Price, price);
            VTSetCellText(row, C::Price, Money(price, FCurrencyId, false));
        }
        if (VTHasColumnCell(row, C::Quantity)) {
            VTSetCellNumber(row, C::Quantity, t.quantity);
            VTSetCellText(row, C::Quantity, settings.FormatFloat(t.quantity, rtl::TFloatFormat::General, 10, 10));
        }
    }
    if (VTHasColumnCell(row, C::Amount)) {
        VTSetCellNumber(row, C::Amount, t.displayAmount);
        // A transfer between two of the list's accounts shows both sides in their accounts'
        // currencies, joined by an arrow. Everything else shows the amount in the list's currency.
        if (transfer && sourceShown && targetShown)
            VTSetCellText(row, C::Amount,
                          db.FormatAccountAmount(t.sourceAmount, t.sourceAccountId, true) + u" \u2192 " +
                              db.FormatAccountAmount(t.targetAmount, t.targetAccountId, true));
        else
            VTSetCellText(row, C::Amount, Money(t.displayAmount, FCurrencyId, false));
    }
    // Balance is left blank for uncleared entries dated today or earlier, matching the excluded
    // rows.
    if (VTHasColumnCell(row, C::Balance) && (t.status != kelbo::tsUncleared || t.date > FToday)) {
        VTSetCellNumber(row, C::Balance, t.runningBalance);
        VTSetCellText(row, C::Balance, Money(t.runningBalance, FCurrencyId, false));
    }

    // This is rebuilt from the row's own cells rather than taken from FShownCells, since the row
    // is written in full here.
    std::array<bool, kColumnIdCount> shown{};
    for (int32_t id = 0; id < kColumnIdCount; ++id)
        shown[static_cast<size_t>(id)] = VTHasColumnCell(row, id);
    WriteEntrySums(row, t, shown);
    // Debit and Credit: a shown side in the list's currency; its text in the second
    // currency when the entry has one, else in the account's own.
    auto side = [&](bool shown, int32_t column, uint64_t account, double amount, double sum) {
        // A side is written only when its account is in the list and the row has that column.
        if (!shown || !VTHasColumnCell(row, column))
            return;
        VTSetCellNumber(row, column, sum);
        VTSetCellText(row, column,
                      t.currencyId != 0 ? Money(t.currencyAmount, t.currencyId, true)
                                        : db.FormatAccountAmount(amount, account, true));
    };
    side(sourceShown, C::Debit, t.sourceAccountId, t.sourceAmount, row.debit);
    side(targetShown, C::Credit, t.targetAccountId, t.targetAmount, row.credit);

    const bool wantsAccounts = VTHasColumnCell(row, C::WithdrawAccount) || VTHasColumnCell(row, C::TargetAccount) ||
                               VTHasColumnCell(row, C::Account);
    if (wantsAccounts) {
        // An account hidden from the user shows no name, also on a transfer he sees.
        const auto* source = db.IsEntryIdHidden(t.sourceAccountId)
                                 ? nullptr
                                 : StoredEntry<kelbo::TAccount>(db, t.sourceAccountId, kelbo::kAccountCode, kelbo::kPartDirectories);
        const auto* target = db.IsEntryIdHidden(t.targetAccountId)
                                 ? nullptr
                                 : StoredEntry<kelbo::TAccount>(db, t.targetAccountId, kelbo::kAccountCode, kelbo::kPartDirectories);
        // The stored entries are copied so that loading their texts does not change what the store
        // returns.
        kelbo::TAccount sourceCopy, targetCopy;
        if (source) {
            sourceCopy = *source;
            sourceCopy.LoadTexts(db);
            VTAddCellAccountChip(row, C::WithdrawAccount, sourceCopy);
        }
        if (target) {
            targetCopy = *target;
            targetCopy.LoadTexts(db);
            VTAddCellAccountChip(row, C::TargetAccount, targetCopy);
        }
        if (VTHasColumnCell(row, C::Account)) {
            std::u16string text;
            // Source only gives the source name. A target with no source, or with a source whose
            // name is empty, gives the target name. Both give "source → target", and neither gives
            // an empty cell.
            if (source && !target)
                text = sourceCopy.name;
            else if (target && (!source || sourceCopy.name.empty()))
                text = targetCopy.name;
            else if (source && target)
                text = sourceCopy.name + u" \u2192 " + targetCopy.name;
            VTSetCellText(row, C::Account, text);
        }
    }

    const std::pair<int32_t, uint64_t> chips[] = {{C::Category, t.tags.categoryId},
                                                  {C::FamilyMember, t.tags.familyMemberId},
                                                  {C::Payee, t.tags.payeeId},
                                                  {C::Project, t.tags.projectId}};
    // The caches are indexed alongside chips and are cleared at the start of each fill.
    VTChipCache* caches[] = {&FCategories, &FFamilyMembers, &FPayees, &FProjects};
    for (size_t i = 0; i < 4; ++i)
        if (chips[i].second != 0 && VTHasColumnCell(row, chips[i].first))
            VTAddCellChip(row, chips[i].first, VTGetChipById(db, chips[i].second, *caches[i]));
    if (!t.tags.tagIds.empty() && VTHasColumnCell(row, C::Tags)) {
        size_t shown = 0;
        for (uint64_t tag : t.tags.tagIds)
            if (const VTChips::Chip chip = VTGetChipById(db, tag, FTagsCache); chip->Id() != 0) {
                VTAddCellChip(row, C::Tags, chip); // a tag hidden from the user shows no chip
                ++shown;
            }
        // With two or more chips shown, the cell text is set empty.
        if (shown > 1)
            VTSetCellText(row, C::Tags, u"");
    }

    // Both cells are written when either column is shown, from the values WriteEntrySums computed
    // above.
    if (VTHasColumnCell(row, C::Tax) || VTHasColumnCell(row, C::NetAmount)) {
        VTSetCellNumber(row, C::Tax, row.tax);
        VTSetCellText(row, C::Tax, Money(row.tax, FCurrencyId, false));
        VTSetCellNumber(row, C::NetAmount, row.netAmount);
        VTSetCellText(row, C::NetAmount, Money(row.netAmount, FCurrencyId, false));
    }

    VTSetCellImage(row, C::Favourite, TransactionIcons, t.customCheck ? I::FavouriteSet : I::FavouriteClear);
    VTSetCellImage(row, C::Status, TransactionIcons, I::Uncleared + t.status);
    if (!t.files.empty())
        VTSetCellImage(row, C::Files, TransactionIcons, I::Files);
    if (t.loanId != 0 && VTHasColumnCell(row, C::Loan) && !db.IsEntryIdHidden(t.loanId))
        if (const auto* loan = StoredEntry<kelbo::TLoan>(db, t.loanId, kelbo::kLoanCode, kelbo::kPartDirectories)) {
            kelbo::TLoan copy = *loan;
            copy.LoadTexts(db);
            VTSetCellText(row, C::Loan, copy.name);
        }
    if (VTHasColumnCell(row, C::Owner)) {
        // An owner the store does not return is shown as the administrator text.
        if (const auto* user = StoredEntry<kelbo::TUser>(db, t.Owner(), kelbo::kUserCode, kelbo::kPartUsers)) {
            kelbo::TUser copy = *user;
            copy.LoadTexts(db);
            VTAddCellUserChip(row, C::Owner, copy);
        } else {
            VTSetCellText(row, C::Owner, FTextAdministrator);
        }
    }
    if (t.Hidden())
        VTSetCellImage(row, C::Hidden, TransactionIcons, I::Access);
    if (t.ReadOnly())
        VTSetCellImage(row, C::ReadOnly, TransactionIcons, I::Access);
    VTSetCellProgress(row, C::Progress, t.progressRatio, FProgressFlag);
    if (VTHasColumnCell(row, C::Remainder)) {
        VTSetCellNumber(row, C::Remainder, t.progressRemainder);
        VTSetCellText(row, C::Remainder, Money(t.progressRemainder, FCurrencyId, false));
    }
}

PVirtualNode TTransactionsFrame::SplitHeaderRow(PVirtualNode parent, const kelbo::TTransaction& line,
                                                std::u16string& headerName)
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    TDataBase& db = *FDatabase;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // A split the store does not return still gets a header, dated today at the current time and
    // marked cleared.
    kelbo::TSplit split;
    if (const auto* stored = StoredEntry<kelbo::TSplit>(db, line.parentId, kelbo::kSplitCode, kelbo::kPartDirectories)) {
        split = *stored;
        split.LoadTexts(db);
    } else {
        split.date = FToday;
        split.timeOfDay = kelbo::ADate::NowMsOfDay();
        split.status = kelbo::tsCleared;
    }
    // The header is keyed by the split id under the given parent. Every line of one split under
    // the same parent shares it and rewrites its cells.
    VTRow& row = *VTGetOrAddRow(tree, parent, line.parentId, rkSplitHeader);
    if (FCheckBoxes) {
        tree.SetCheckType(row.node, vt::TCheckType::ctCheckBox);
        tree.SetCheckState(row.node, split.status != kelbo::tsUncleared ? vt::TCheckState::csCheckedNormal
                                                                         : vt::TCheckState::csUncheckedNormal);
    } else {
        tree.SetCheckType(row.node, vt::TCheckType::ctNone);
    }
    VTSetRowCaption(row, TransactionIcons, I::SplitHeader, FTextSplit);
    // headerName goes back to BuildEntryRow as the lines' search text. It is the split's
    // description, or the split caption when the description is empty.
    headerName = split.description.empty() ? FTextSplit : split.description;
    if (!split.description.empty())
        VTSetCellText(row, C::Name, split.description);
    VTSetCellText(row, C::Comment, split.comment);
    const double dateNumber = static_cast<double>(split.date.value) + kelbo::ADate::MsToDayFraction(split.timeOfDay);
    if (VTHasColumnCell(row, C::Date)) {
        VTSetCellText(row, C::Date, settings.FormatDate(split.date.ToDateTime()));
        VTSetCellNumber(row, C::Date, dateNumber);
    }
    if (VTHasColumnCell(row, C::Time)) {
        VTSetCellText(row, C::Time, settings.FormatTime(split.timeOfDay));
        VTSetCellNumber(row, C::Time, dateNumber);
    }
    const bool future = split.date > FToday;
    if (VTHasColumnCell(row, C::Balance) && (split.status != kelbo::tsUncleared || future)) {
        // The balance comes from the line, so the last line built sets the header's balance.
        VTSetCellNumber(row, C::Balance, line.runningBalance);
        VTSetCellText(row, C::Balance, Money(line.runningBalance, FCurrencyId, false));
    }
    VTSetCellText(row, C::Custom1, split.customText1);
    VTSetCellImage(row, C::Favourite, TransactionIcons, split.customCheck ? I::FavouriteSet : I::FavouriteClear);
    VTSetCellText(row, C::Custom2, split.customText3);
    VTSetCellImage(row, C::Status, TransactionIcons, I::Uncleared + split.status);
    if (!split.files.empty())
        VTSetCellImage(row, C::Files, TransactionIcons, I::Files);
    if (VTHasColumnCell(row, C::Owner)) {
        if (const auto* user = StoredEntry<kelbo::TUser>(db, split.Owner(), kelbo::kUserCode, kelbo::kPartUsers)) {
            kelbo::TUser copy = *user;
            copy.LoadTexts(db);
            VTSetCellImage(row, C::Owner, FIcons, copy.icon);
            VTSetCellText(row, C::Owner, copy.name);
        } else {
            VTSetCellText(row, C::Owner, FTextAdministrator);
        }
    }
    if (VTHasColumnCell(row, C::Account) && !db.IsEntryIdHidden(split.accountId))
        VTSetCellText(row, C::Account, db.GetAccountName(split.accountId));
    if (split.Hidden())
        VTSetCellImage(row, C::Hidden, TransactionIcons, I::Access);
    if (split.ReadOnly())
        VTSetCellImage(row, C::ReadOnly, TransactionIcons, I::Access);
    // Same rule as for entry rows: an uncleared split dated today or earlier is excluded from
    // sums. Greyed covers that case and future splits.
    row.excluded = split.status == kelbo::tsUncleared && split.date <= FToday;
    row.greyed = row.excluded || future;
    row.isOccurrence = false;
    row.scheduledId = 0;
    row.day = split.date;
    row.timeOfDay = split.timeOfDay;
    return row.node;
}
