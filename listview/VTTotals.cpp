#include "listview/VTTotals.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/SysUtils.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string_view>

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
// `counts` tells whether a row below the node counts in its sums.
bool TransactionTotals(vt::TBaseVirtualTree& tree, PVirtualNode node, uint64_t currency, TDataBase& db, bool& counts)
{
    counts = false;
    if (!HasChildren(node))
        return false;
    VTRow* row = VTGetRow(tree, node);
    if (row) {
        row->amount = row->absAmount = row->quantity = row->debit = row->credit = row->tax = row->netAmount = 0;
        row->usedChildren = 0;
    }
    bool unused = false;
    for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling) {
        bool childCounts = false;
        unused = TransactionTotals(tree, c, currency, db, childCounts) || unused;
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
        counts = counts || !HasChildren(c) || childCounts;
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
    } else if (row->usedChildren > 0 && !counts) {
        // Every row below is left out of the sums (due entries awaiting approval): a
        // 0.00 above them would read as their sum, so the group shows none.
        namespace C = TransactionColumns;
        for (int32_t column : {C::Amount, C::Quantity, C::Debit, C::Credit, C::Tax, C::NetAmount})
            SetNumberAndText(*row, column, 0, u"");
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
    bool counts = false;
    const bool unused = TransactionTotals(tree, node, currencyId, *db, counts);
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

// Cells without texts: by their icons, fewer first, then by the icons' indexes.
int CompareImages(const std::vector<int32_t>& l, const std::vector<int32_t>& r)
{
    if (l.size() != r.size())
        return Sign3(l.size() < r.size(), l.size() > r.size());
    for (size_t i = 0; i < l.size(); ++i) {
        const auto a = static_cast<uint32_t>(l[i]);
        const auto b = static_cast<uint32_t>(r[i]);
        if (a != b)
            return Sign3(a < b, a > b);
    }
    return 0;
}

// Texts by the locale's order; an empty text goes before every other.
int CompareTexts(std::u16string_view l, std::u16string_view r)
{
    if (l == r)
        return 0; // the locale tells no text from itself
    const int c = vcl::AnsiCompareStr(l, r);
    if (c != 0)
        return c;
    // Texts the locale cannot tell apart still differ by their characters.
    return Sign3(l < r, l > r);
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
    default:
        if (l.text.empty() && r.text.empty())
            return CompareImages(l.imageIndexes, r.imageIndexes);
        return CompareTexts(l.text, r.text);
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

namespace {

// A number as a key that orders like CompareValues: a value that is not a number
// first (0), zero without its sign, then the bits of the value turned so that they
// order as unsigned integers.
uint64_t NumberKey(double value)
{
    if (std::isnan(value))
        return 0;
    const uint64_t bits = std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

// An integer cell's sort value above the cell kind: the integer, then a split header
// after the other rows.
uint64_t IntegerKey(const VTRow& row, const VTColumn& cell)
{
    return (uint64_t(static_cast<uint32_t>(cell.intValue) ^ 0x80000000u) << 1) | (row.kind == rkSplitHeader ? 1 : 0);
}

// The texts of the rows, each once, by a table of open addressing (a list of many
// rows holds few texts many times, or many texts once each).
class TDistinctTexts {
public:
    explicit TDistinctTexts(size_t rows)
    {
        size_t size = 16;
        while (size < 2 * rows)
            size *= 2;
        slots_.assign(size, 0);
    }
    // The text's index among the distinct texts.
    uint32_t Add(std::u16string_view text)
    {
        const size_t mask = slots_.size() - 1;
        for (size_t i = std::hash<std::u16string_view>()(text) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0) {
                texts_.push_back(text);
                slots_[i] = static_cast<uint32_t>(texts_.size());
                return slots_[i] - 1;
            }
            if (texts_[slots_[i] - 1] == text)
                return slots_[i] - 1;
        }
    }
    // The rank of each distinct text in the order of CompareTexts.
    std::vector<uint64_t> Ranks() const
    {
        std::vector<uint32_t> order(texts_.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Distinct texts never compare equal: no test of equality first.
        std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            const std::u16string_view l = texts_[a], r = texts_[b];
            const int c = vcl::AnsiCompareStr(l, r);
            return c != 0 ? c < 0 : l < r;
        });
        std::vector<uint64_t> ranks(texts_.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            ranks[order[i]] = i;
        return ranks;
    }

private:
    std::vector<uint32_t> slots_; // index of a text plus one; 0 for a free slot
    std::vector<std::u16string_view> texts_;
};

// The ranks of the icon lists of cells without texts: equal lists, one rank.
std::vector<uint64_t> ImageRanks(const std::vector<const std::vector<int32_t>*>& lists)
{
    std::vector<uint32_t> order(lists.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto compare = [&](uint32_t a, uint32_t b) { return CompareImages(*lists[a], *lists[b]); };
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
    std::vector<uint64_t> ranks(lists.size());
    uint64_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

} // namespace

bool VTSortKeys(const std::vector<const VTRow*>& rows, int sortColumn, bool ascending, std::vector<vt::TVTSortKey>& keys)
{
    keys.assign(rows.size(), vt::TVTSortKey{});
    // The classes of the rows in their fixed order: a key's top byte, turned for a
    // descending sort (the tree reverses the keys, never the classes).
    std::vector<std::pair<int64_t, int>> classes; // the distinct ones, a few
    std::vector<uint8_t> classOf(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i])
            return false; // no row: it compares equal to every row
        const RowClass c = ClassOf(*rows[i]);
        const std::pair<int64_t, int> pair{c.rank, c.tier};
        const auto at = std::find(classes.begin(), classes.end(), pair);
        if (at == classes.end() && classes.size() == 256)
            return false;
        classOf[i] = static_cast<uint8_t>(at - classes.begin());
        if (at == classes.end())
            classes.push_back(pair);
    }
    std::vector<uint64_t> classBits(classes.size());
    for (size_t c = 0; c < classes.size(); ++c) {
        const auto place = static_cast<uint64_t>(std::count_if(
            classes.begin(), classes.end(), [&](const std::pair<int64_t, int>& o) { return o < classes[c]; }));
        classBits[c] = (ascending ? place : classes.size() - 1 - place) << 56;
    }

    // Texts and icon lists of text cells, ranked afterwards.
    TDistinctTexts texts(rows.size());
    std::vector<const std::vector<int32_t>*> imageLists;
    std::vector<std::pair<size_t, uint32_t>> textRows, imageRows; // row, index of its text or icons
    int dayCells = -1; // whether day rows compare by their day (-1: no day row yet)
    for (size_t i = 0; i < rows.size(); ++i) {
        const VTRow& row = *rows[i];
        vt::TVTSortKey& key = keys[i];
        key.major = classBits[classOf[i]];
        if (row.kind == rkFixedGroup) {
            if (row.subKind == skDay) {
                const int byDay = CellHasId(row, sortColumn, kDateColumnId) ? 1 : 0;
                if (dayCells >= 0 && dayCells != byDay)
                    return false; // some day rows hold the Date cell, others not
                dayCells = byDay;
                // By date the days follow the direction; by another column they
                // stand earliest first whatever it is (the tree reverses the keys of
                // a descending sort).
                const uint64_t day = uint64_t(static_cast<uint32_t>(row.day.value) ^ 0x80000000u);
                key.minor = byDay || ascending ? day : ~day;
            } else if (row.subKind == skOrderedByKey) {
                key.minor = ascending ? row.key : ~row.key;
            }
            continue;
        }
        const VTColumn* cell = VTHeaderCell(row, sortColumn);
        if (!cell)
            return false; // no cell: the row compares equal to every row of its class
        key.major |= uint64_t(static_cast<uint8_t>(cell->kind)) << 48;
        switch (cell->kind) {
        case ckInteger:
            key.major |= IntegerKey(row, *cell);
            key.minor = row.key;
            break;
        case ckNumber:
        case ckProgress: key.minor = NumberKey(cell->value); break;
        default:
            if (cell->text.empty()) {
                imageRows.emplace_back(i, static_cast<uint32_t>(imageLists.size()));
                imageLists.push_back(&cell->imageIndexes);
            } else {
                textRows.emplace_back(i, texts.Add(cell->text));
            }
            break;
        }
    }
    // An empty text goes before every other: icon lists first, then texts.
    const std::vector<uint64_t> imageRanks = ImageRanks(imageLists);
    const std::vector<uint64_t> textRanks = texts.Ranks();
    for (const auto& [row, index] : imageRows)
        keys[row].minor = imageRanks[index];
    for (const auto& [row, index] : textRows)
        keys[row].minor = imageLists.size() + textRanks[index];
    return true;
}

vt::TVTSortKeysEvent VTSortKeysEvent()
{
    return [](vt::TBaseVirtualTree* sender, const std::vector<PVirtualNode>& nodes, int column,
              std::vector<vt::TVTSortKey>& keys) {
        std::vector<const VTRow*> rows;
        rows.reserve(nodes.size());
        for (PVirtualNode node : nodes) {
            // As the compare event: a row whose cells wait is written only when it
            // lacks the sort column's cell.
            VTRow* r = VTPeekRow(*sender, node);
            if (r && !VTCellReady(*r, column))
                VTBuildRow(*sender, *r);
            rows.push_back(r);
        }
        return VTSortKeys(rows, column, sender->Header().SortDirection() == vt::TSortDirection::sdAscending, keys);
    };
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
