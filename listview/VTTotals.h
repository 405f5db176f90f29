#pragma once
// Group totals and the row comparison of the tree-grid lists.
//
// The totals run once per refresh, from the root, after the builder and before the
// sweep: every group row gets the sums of its used children and writes them into its
// cells; group rows of kinds 1 to 3 left without used children lose their used flag.
//
// VTCompareRows is the one sort comparator of the lists. Its order is a strict weak
// ordering (the tree's sort relies on it): group rows stand in a fixed order whatever
// the direction — kind-0 rows of sub-kinds up to 8 first, then directory group rows,
// then the entry rows, then kind-0 rows of higher sub-kinds (total, day rows, rows
// ordered by key) — and rows of one class are ordered by the sort column's cell.
// Rows that compare equal keep their order of creation (the tree's sort does that).
#include "listview/VTUtils.h"

class TDataBase;

namespace VTUtils {

// Column ids the totals write.
namespace TransactionColumns {
constexpr int32_t Amount = 3, Debit = 12, Credit = 13, Quantity = 15, Tax = 17, NetAmount = 18, Share = 23;
}
namespace BudgetColumns {
constexpr int32_t Target = 3, Actual = 4, Remainder = 5, Progress = 6;
}
namespace LoanColumns {
constexpr int32_t Repayment = 2, Paid = 3, Remainder = 4, Progress = 5;
}
namespace EventColumns {
constexpr int32_t Status = 3;
}
// The Date column whose cells order day rows by their day.
constexpr int32_t kDateColumnId = 2;

// Amounts become text through the database's FormatAmount in the given currency; a
// null database leaves every sum untouched. Returns whether the subtree holds a row
// without the used flag (VTDeleteUnusedRows has rows to sweep); true without a database.
bool VTComputeTransactionGroupTotals(vt::TBaseVirtualTree& tree, vt::PVirtualNode node, uint64_t currencyId,
                                     TDataBase* db);
void VTComputeBudgetGroupTotals(vt::TBaseVirtualTree& tree, vt::PVirtualNode node, uint64_t currencyId, TDataBase* db);
void VTComputeLoanGroupTotals(vt::TBaseVirtualTree& tree, vt::PVirtualNode node, uint64_t currencyId, TDataBase* db);
void VTComputeEventGroupTotals(vt::TBaseVirtualTree& tree, vt::PVirtualNode node);
// Writes the row's share of its group (its `share`, set by the transaction totals)
// into its Share cell; nothing for a row without one.
void VTWriteShareCell(VTRow& row);

// Below 0 when the left row goes first in an ascending sort by the column at
// `sortColumn` (a header index). Group rows keep their order in both directions: for
// them the result already accounts for `ascending`, since the tree reverses the results
// of a descending sort.
int32_t VTCompareRows(const VTRow* left, const VTRow* right, int sortColumn, bool ascending);

// The compare event of a list tree: VTCompareRows of the two rows by the column, with
// the header's sort direction.
vt::TVTCompareEvent VTCompareEvent();

// The rows (children of one parent) as sort keys that order them as VTCompareRows
// does: each text is compared once with the others instead of once per pair of rows.
// False (keys unusable) where keys cannot give the comparison's order: a null
// row, an entry or group row without the sort column's cell, day rows of which only
// some hold the Date cell.
bool VTSortKeys(const std::vector<const VTRow*>& rows, int sortColumn, bool ascending,
                std::vector<vt::TVTSortKey>& keys);
// The sort-keys event of a list tree (OnGetSortKeys beside VTCompareEvent's
// OnCompareNodes): VTSortKeys of the rows, with the header's sort direction.
vt::TVTSortKeysEvent VTSortKeysEvent();

} // namespace VTUtils
