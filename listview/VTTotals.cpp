#include "listview/VTTotals.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/SysUtils.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace VTUtils {

using vt::PVirtualNode;

namespace {

bool HasChildren(PVirtualNode node) { return node && node->FirstChild; }

bool DropsWhenEmpty(const VTRow& row) { return row.kind >= 1 && row.kind <= 3; }

void SetNumberAndText(VTRow& row, int32_t column, double value, const std::u16string& text)
{
    VTSetCellNumber(row, column, value);
    VTSetCellText(row, column, text);
}

// ---- transactions

// Returns whether a row below the node lacks the used flag.
bool TransactionTotals(vt::TBaseVirtualTree& tree, PVirtualNode node, uint64_t currency, TDataBase& db)
{
    if (!HasChildren(node))
        return false;
    VTRow* row = VTGetRow(tree, node);
    if (row) {
        row->amount = row->absAmount = row->quantity = row->debit = row->credit = row->tax = row->netAmount = 0;
        row->usedChildren = 0;
    }
    bool unused = false;
    for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling) {
        unused = TransactionTotals(tree, c, currency, db) || unused;
        // The sums are the rows' own fields: rows whose cells wait keep waiting.
        VTRow* child = VTPeekRow(tree, c);
        if (child && !child->used)
            unused = true;
        if (!row || !child || !child->used)
            continue;
        ++row->usedChildren;
        // Excluded rows add nothing, except the lines of a split, which always add up.
        if (child->excluded && row->kind != rkSplitHeader)
            continue;
        row->amount += child->amount;
        row->absAmount += std::fabs(child->amount);
        row->quantity += child->quantity;
        row->debit += child->debit;
        row->credit += child->credit;
        row->tax += child->tax;
        row->netAmount += child->netAmount;
    }
    if (!row)
        return unused;
    if (row->usedChildren == 0 && DropsWhenEmpty(*row)) {
        row->used = false;
    } else {
        namespace C = TransactionColumns;
        SetNumberAndText(*row, C::Amount, row->amount, db.FormatAmount(row->amount, currency, false));
        SetNumberAndText(*row, C::Quantity, row->quantity,
                         GetSettingsStorage().FormatFloat(row->quantity, rtl::TFloatFormat::General, 4, 4));
        VTSetCellNumber(*row, C::Debit, row->debit);
        if (row->debit != 0)
            VTSetCellText(*row, C::Debit, db.FormatAmount(row->debit, currency, true));
        VTSetCellNumber(*row, C::Credit, row->credit);
        if (row->credit != 0)
            VTSetCellText(*row, C::Credit, db.FormatAmount(row->credit, currency, true));
        SetNumberAndText(*row, C::Tax, row->tax, db.FormatAmount(row->tax, currency, false));
        SetNumberAndText(*row, C::NetAmount, row->netAmount, db.FormatAmount(row->netAmount, currency, false));
    }
    // Each child's share of the group's absolute amounts; a row whose cells wait
    // writes it with them.
    for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling) {
        VTRow* child = VTPeekRow(tree, c);
        if (!child)
            continue;
        int32_t share = 0;
        if (row->absAmount > 0 && !child->excluded) {
            const double raw = child->absAmount / row->absAmount * 100.0 + 0.5;
            // Truncated toward zero, within 0..100 (a value that is no number counts 0).
            share = std::isnan(raw) ? 0 : static_cast<int32_t>(std::clamp(raw, 0.0, 100.0));
        }
        child->share = share;
        if (!child->builder)
            VTWriteShareCell(*child);
    }
    return unused;
}

// ---- budget and loans: three sums, the progress flag handed down, then `write` fills
// the cells of a group row that keeps used children.

void ThreeSumTotals(vt::TBaseVirtualTree& tree, PVirtualNode node, const std::function<void(VTRow&)>& write)
{
    if (!HasChildren(node))
        return;
    VTRow* row = VTGetRow(tree, node);
    if (row) {
        row->amount = row->absAmount = row->remainder = 0;
        row->usedChildren = 0;
    }
    for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling) {
        VTRow* child = VTGetRow(tree, c);
        if (row && child)
            child->progressFlag = row->progressFlag;
        ThreeSumTotals(tree, c, write);
        if (!row || !child || !child->used)
            continue;
        ++row->usedChildren;
        row->absAmount += child->absAmount;
        row->amount += child->amount;
        row->remainder += child->remainder;
    }
    if (!row)
        return;
    if (row->usedChildren == 0 && DropsWhenEmpty(*row))
        row->used = false;
    else
        write(*row);
}

void BudgetCells(VTRow& row, uint64_t currency, TDataBase& db)
{
    namespace C = BudgetColumns;
    SetNumberAndText(row, C::Target, row.absAmount, db.FormatAmount(row.absAmount, currency, true));
    SetNumberAndText(row, C::Actual, row.amount, db.FormatAmount(row.amount, currency, true));
    SetNumberAndText(row, C::Remainder, row.remainder, db.FormatAmount(row.remainder, currency, true));
    VTSetCellProgress(row, C::Progress, row.absAmount == 0 ? 0.0 : row.amount / row.absAmount, row.progressFlag);
}

void LoanCells(VTRow& row, uint64_t currency, TDataBase& db)
{
    namespace C = LoanColumns;
    SetNumberAndText(row, C::Repayment, row.absAmount, db.FormatAmount(row.absAmount, currency, true));
    SetNumberAndText(row, C::Paid, row.amount, db.FormatAmount(row.amount, currency, true));
    SetNumberAndText(row, C::Remainder, row.remainder, db.FormatAmount(row.remainder, currency, true));
    const double progress = std::fabs(row.absAmount) > 0 ? std::fabs(row.amount / row.absAmount) : 0.0;
    VTSetCellProgress(row, C::Progress, progress, row.amount < 0);
}

void EventTotals(vt::TBaseVirtualTree& tree, PVirtualNode node)
{
    if (!HasChildren(node))
        return;
    VTRow* row = VTGetRow(tree, node);
    if (row) {
        row->taskCount = row->doneCount = 0;
        row->usedChildren = 0;
    }
    for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling) {
        // The counts are the rows' own fields: rows whose cells wait keep waiting.
        VTRow* child = VTPeekRow(tree, c);
        if (row && child)
            child->progressFlag = row->progressFlag;
        EventTotals(tree, c);
        if (!row || !child || !child->used)
            continue;
        ++row->usedChildren;
        row->taskCount += child->taskCount;
        row->doneCount += child->doneCount;
    }
    if (!row || row->subKind == 0 || row->subKind == skDay)
        return;
    if (row->usedChildren == 0 && DropsWhenEmpty(*row))
        row->used = false;
    if (row->taskCount > 0)
        VTSetCellProgress(*row, EventColumns::Status, static_cast<double>(row->doneCount) / row->taskCount,
                          row->progressFlag);
}

} // namespace

bool VTComputeTransactionGroupTotals(vt::TBaseVirtualTree& tree, PVirtualNode node, uint64_t currencyId, TDataBase* db)
{
    if (!db)
        return true;
    if (!node)
        node = tree.RootNode();
    const bool unused = TransactionTotals(tree, node, currencyId, *db);
    const VTRow* row = VTPeekRow(tree, node);
    return unused || (row && !row->used);
}

void VTComputeBudgetGroupTotals(vt::TBaseVirtualTree& tree, PVirtualNode node, uint64_t currencyId, TDataBase* db)
{
    if (db)
        ThreeSumTotals(tree, node ? node : tree.RootNode(), [&](VTRow& r) { BudgetCells(r, currencyId, *db); });
}

void VTComputeLoanGroupTotals(vt::TBaseVirtualTree& tree, PVirtualNode node, uint64_t currencyId, TDataBase* db)
{
    if (db)
        ThreeSumTotals(tree, node ? node : tree.RootNode(), [&](VTRow& r) { LoanCells(r, currencyId, *db); });
}

void VTComputeEventGroupTotals(vt::TBaseVirtualTree& tree, PVirtualNode node)
{
    EventTotals(tree, node ? node : tree.RootNode());
}

// ---- the row comparison --------------------------------------------------------------

namespace {

int Sign3(bool less, bool greater) { return less ? -1 : (greater ? 1 : 0); }

// The class of a row in the fixed order of group rows: kind-0 rows by their sub-kind;
// directory group rows and then entry rows between sub-kinds 8 and 9.
struct RowClass {
    int64_t rank;
    int tier;
};

RowClass ClassOf(const VTRow& r)
{
    if (r.kind == rkFixedGroup)
        return {2 * static_cast<int64_t>(r.subKind), 0};
    return {2 * 8 + 1, VTIsEntryRow(&r) ? 1 : 0};
}

bool CellHasId(const VTRow& r, int index, int32_t id)
{
    return index >= 0 && static_cast<size_t>(index) < r.cells.size() && r.cells[static_cast<size_t>(index)].columnId == id;
}

// Numbers in a total order: a value that is not a number goes first.
int CompareValues(double a, double b)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return Sign3(na && !nb, nb && !na);
    return Sign3(a < b, a > b);
}

int CompareCells(const VTRow& left, const VTRow& right, int index)
{
    const VTColumn* lc = VTHeaderCell(left, index);
    const VTColumn* rc = VTHeaderCell(right, index);
    if (!lc || !rc)
        return 0;
    const VTColumn& l = *lc;
    const VTColumn& r = *rc;
    if (l.kind != r.kind)
        return Sign3(l.kind < r.kind, l.kind > r.kind);
    switch (l.kind) {
    case ckInteger: {
        if (l.intValue != r.intValue)
            return Sign3(l.intValue < r.intValue, l.intValue > r.intValue);
        // Equal integers: a split header after the other rows, then by key.
        const bool ls = left.kind == rkSplitHeader, rs = right.kind == rkSplitHeader;
        if (ls != rs)
            return ls ? 1 : -1;
        return Sign3(left.key < right.key, left.key > right.key);
    }
    case ckNumber:
    case ckProgress:
        return CompareValues(l.value, r.value);
    default: {
        if (l.text.empty() && r.text.empty()) {
            if (l.imageIndexes.size() != r.imageIndexes.size())
                return Sign3(l.imageIndexes.size() < r.imageIndexes.size(), l.imageIndexes.size() > r.imageIndexes.size());
            for (size_t i = 0; i < l.imageIndexes.size(); ++i) {
                const auto a = static_cast<uint32_t>(l.imageIndexes[i]);
                const auto b = static_cast<uint32_t>(r.imageIndexes[i]);
                if (a != b)
                    return Sign3(a < b, a > b);
            }
            return 0;
        }
        if (l.text == r.text)
            return 0; // the locale tells no text from itself
        const int c = vcl::AnsiCompareStr(l.text, r.text);
        if (c != 0)
            return c;
        // Texts the locale cannot tell apart still differ by their characters.
        return Sign3(l.text < r.text, l.text > r.text);
    }
    }
}

} // namespace

int32_t VTCompareRows(const VTRow* left, const VTRow* right, int sortColumn, bool ascending)
{
    if (!left || !right)
        return 0;
    // Results that keep their order whatever the direction (the tree reverses results
    // of a descending sort).
    const int leftFirst = ascending ? -1 : 1;
    const RowClass a = ClassOf(*left), b = ClassOf(*right);
    if (a.rank != b.rank)
        return a.rank < b.rank ? leftFirst : -leftFirst;
    if (a.tier != b.tier)
        return a.tier < b.tier ? leftFirst : -leftFirst;
    if (left->kind == rkFixedGroup) {
        if (left->subKind == skDay) {
            // Day rows follow the direction when sorted by date; by any other column
            // they stand earliest first whatever the direction, the order of the
            // register. Rows kept from fill to fill would otherwise leave the days a
            // refill adds behind those of earlier fills.
            if (CellHasId(*left, sortColumn, kDateColumnId) && CellHasId(*right, sortColumn, kDateColumnId))
                return Sign3(left->day < right->day, left->day > right->day);
            if (left->day == right->day)
                return 0;
            return left->day < right->day ? leftFirst : -leftFirst;
        }
        if (left->subKind == skOrderedByKey) {
            if (left->key == right->key)
                return 0;
            return left->key < right->key ? leftFirst : -leftFirst;
        }
        return 0;
    }
    return CompareCells(*left, *right, sortColumn);
}

void VTWriteShareCell(VTRow& row)
{
    if (row.share < 0)
        return;
    VTSetCellInteger(row, TransactionColumns::Share, row.share);
    VTSetCellText(row, TransactionColumns::Share, rtl::IntToText(row.share) + u"%");
}

vt::TVTCompareEvent VTCompareEvent()
{
    return [](vt::TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2, int column, int& result) {
        // A row whose cells wait is written only when it lacks the sort column's cell.
        auto row = [&](PVirtualNode node) {
            VTRow* r = VTPeekRow(*sender, node);
            if (r && !VTCellReady(*r, column))
                VTBuildRow(*sender, *r);
            return r;
        };
        result = VTCompareRows(row(node1), row(node2), column,
                               sender->Header().SortDirection() == vt::TSortDirection::sdAscending);
    };
}

} // namespace VTUtils
