#pragma once
// The row and cell model of every tree-grid list: each tree node carries one VTRow,
// and a row holds one VTColumn (one cell) per header column. Builders create and fill
// rows only through the operations below; the totals, the comparison (VTTotals.h),
// the painting (VTPaint.h) and the printing (VTPrint.h) read them.
//
// A list refreshes in one cycle: VTClearUsedFlags from the root; the builder gets or
// adds the row of every item it shows (VTGetOrAddRow, VTGetOrAddCategoryGroupRow) and
// fills it; rows that fail the search lose their used flag; the group totals drop empty
// group rows; VTDeleteUnusedRows from the root; sort; VTAssignStripes. Rows that stay
// keep their nodes, so expansion, selection and focus survive.
//
// A tree that shows rows is prepared once with VTInitTree (its node data becomes a
// VTRow, made with the node and destroyed with it: views need no free handler). A row's key is set only by VTGetOrAddRow: the tree finds children by key
// through an index per parent, so a refresh of n rows costs O(n log n) at most.
#include "model/ADate.h"
#include "model/Directory.h"
#include "model/Users.h"
#include "platform/vcl/ImgList.h"
#include "platform/vt/VirtualTrees.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelbo {
class TCoreDB;
class TKelboDB;
}

namespace VTUtils {

// Column ids 0..39 address cells through a row's table; larger ids have no cell.
constexpr int32_t kColumnIdCount = 40;
// The table's mark of a column id without a cell.
constexpr int8_t kNoCell = -1;

// Row kinds.
constexpr int32_t rkFixedGroup = 0;     // fixed group row or day row (its sub-kind says which)
constexpr int32_t rkDirectoryGroup = 1; // category, family member, payee or project group row
constexpr int32_t rkDescriptionGroup = 2;
constexpr int32_t rkSplitHeader = 3;
constexpr int32_t rkEntry = 4;

// Sub-kinds of kind-0 rows (transactions list; other lists reuse the field) and of
// kind-1 rows (the grouping that made them).
constexpr int32_t skIncomeAndExpenses = 0;
constexpr int32_t skIncome = 1;
constexpr int32_t skExpenses = 2;
constexpr int32_t skTransfers = 3;
constexpr int32_t skLoans = 4;
constexpr int32_t skCategory = 5;
constexpr int32_t skFamilyMember = 6;
constexpr int32_t skPayee = 7;
constexpr int32_t skProject = 8;
constexpr int32_t skTotal = 10;
constexpr int32_t skDay = 11;
constexpr int32_t skOrderedByKey = 12;

// Cell kinds.
constexpr int8_t ckText = 1;
constexpr int8_t ckNumber = 2;
constexpr int8_t ckInteger = 3;
constexpr int8_t ckProgress = 4;

// The chips of a cell: directory entries (or users and accounts as such entries)
// drawn as icons before the text. A chip is shared: a list holds each entry once,
// however many rows show it. Reads as a sequence of kelbo::TCategory.
class VTChips {
public:
    using Chip = std::shared_ptr<const kelbo::TCategory>;
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = kelbo::TCategory;
        using difference_type = std::ptrdiff_t;
        using pointer = const kelbo::TCategory*;
        using reference = const kelbo::TCategory&;
        const_iterator() = default;
        explicit const_iterator(std::vector<Chip>::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        std::vector<Chip>::const_iterator at_;
    };

    VTChips() = default;
    VTChips(std::initializer_list<kelbo::TCategory> chips) { *this = chips; }
    VTChips& operator=(std::initializer_list<kelbo::TCategory> chips)
    {
        items_.clear();
        for (const kelbo::TCategory& chip : chips)
            push_back(chip);
        return *this;
    }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const kelbo::TCategory& operator[](size_t i) const { return *items_[i]; }
    const kelbo::TCategory& front() const { return *items_.front(); }
    const kelbo::TCategory& back() const { return *items_.back(); }
    void clear() { items_.clear(); }
    // A chip of its own (a copy of the entry).
    void push_back(const kelbo::TCategory& chip) { items_.push_back(std::make_shared<const kelbo::TCategory>(chip)); }
    // A shared chip.
    void push_back(Chip chip)
    {
        if (chip)
            items_.push_back(std::move(chip));
    }

private:
    std::vector<Chip> items_;
};

// One cell of a row (despite its name).
struct VTColumn {
    bool visible = false;
    int8_t kind = ckText;
    bool rightAligned = false;
    bool negative = false;                // number below 0; for a progress cell the over-limit colour
    int32_t columnId = 0;
    vcl::TImageList* imageList = nullptr; // not owned
    std::vector<int32_t> imageIndexes;    // icons drawn before the text
    std::u16string text;                  // display text
    std::u16string rawText;               // plain text of a number or integer
    double value = 0;                     // number; for a progress cell the fraction (1.0 = 100 %)
    int32_t intValue = 0;
    VTChips chips;                        // directory entries drawn as icons before the text
};

// A column-id table without cells (a list has fewer than 128 header columns).
constexpr std::array<int8_t, kColumnIdCount> MakeEmptyIndex()
{
    std::array<int8_t, kColumnIdCount> a{};
    for (auto& v : a)
        v = kNoCell;
    return a;
}

struct VTRow;
// Writes the cells of a row whose cells were put off (VTGetOrAddPendingRow).
using VTRowBuilder = std::function<void(VTRow&)>;

struct VTRow {
    // The fields the passes of a refresh read first (the row lies behind its node).
    // A row whose cells wait (VTGetOrAddPendingRow): the list's builder writes them the
    // first time the row is read through VTGetRow (painting, printing, search, a
    // command, a sort by a cell the row lacks). `item` is the builder's own reference
    // to what the row shows.
    const VTRowBuilder* builder = nullptr;
    bool used = false;
    bool excluded = false;     // left out of its parent's sums and shares and of grand totals
    bool isOccurrence = false;
    bool greyed = false;       // texts drawn grey
    bool progressFlag = false; // colour variant of the progress cell
    bool striped = false;
    int16_t pendingColumn = -1; // the header column of the one cell a waiting row has
    int32_t kind = 0;
    int32_t subKind = 0;
    int32_t usedChildren = 0;
    int32_t share = -1; // the row's share of its group (the transactions list's totals); -1 none
    double amount = 0;      // first sum: amount, actual (budget), paid (loans)
    double absAmount = 0;   // second sum: sum of absolute amounts, target (budget), repayment (loans)
    double remainder = 0;   // third sum: remainder (budget, loans)
    double quantity = 0;
    double debit = 0;
    double credit = 0;
    double tax = 0;
    double netAmount = 0;
    uint64_t key = 0; // set by VTGetOrAddRow only
    vt::PVirtualNode node = nullptr;
    uint64_t scheduledId = 0;
    kelbo::ADate day;
    uint32_t timeOfDay = 0; // milliseconds since midnight
    uint32_t taskCount = 0;
    uint32_t doneCount = 0;
    uint32_t item = 0;
    // Further marks of the events and loans lists: the style code of a row and the
    // done flag of a task.
    uint8_t styleCode = 0;
    bool done = false;
    std::u16string searchText; // upper-cased text the list search looks in
    std::u16string upperName;  // upper-cased name VTFindChildRowByName compares
    std::vector<VTColumn> cells;                  // one per header column up to the last shown one
    std::array<int8_t, kColumnIdCount> cellIndex = MakeEmptyIndex(); // column id -> cell index
};

using VTCategoryCache = std::unordered_map<uint64_t, kelbo::TCategory>;
// Shared chips by entry id, for one fill of a list.
using VTChipCache = std::unordered_map<uint64_t, VTChips::Chip>;

// ---- the tree ------------------------------------------------------------------------

// Makes every node of the tree carry a VTRow (call once, before the first node).
void VTInitTree(vt::TBaseVirtualTree& tree);
// The store gave entries new ids (another writer of the file had saved entries under
// theirs; old id -> new id): the rows of every such tree that show them take the new
// ids as their keys, so that the node the user selected goes on showing the same
// entry, and a refill puts the other writer's entry, under the old id, in a row of
// its own.
void VTFollowRenames(const std::map<uint64_t, uint64_t>& renamed);
// The row of a node, with its cells written; null for the root or a node without
// row data.
VTRow* VTGetRow(const vt::TBaseVirtualTree& tree, vt::PVirtualNode node);
// The row of a node as it is: a row whose cells wait keeps waiting. For the passes of
// a refresh that read only the row's own fields (flags, sums, keys, names).
VTRow* VTPeekRow(const vt::TBaseVirtualTree& tree, vt::PVirtualNode node);
// VTGetOrAddRow for a row whose cells wait: it gets only the cell of the header
// column `keepColumn` (the sort column; -1 none), for the caller to fill what a sort
// compares, and the caller sets its `item` (until then the row keeps the item it had,
// when `found` says it was there); the builder writes every cell when the row is
// first read through VTGetRow. The builder must outlive the row's waiting.
VTRow* VTGetOrAddPendingRow(vt::TBaseVirtualTree& tree, vt::PVirtualNode parent, uint64_t key, int32_t kind,
                            const VTRowBuilder* builder, int keepColumn, bool* found = nullptr);
// Writes the cells of a waiting row now.
void VTBuildRow(vt::TBaseVirtualTree& tree, VTRow& row);
// Whether the row's cell under the header column is there to compare: a row whose
// cells wait has only the one its getter kept.
bool VTCellReady(const VTRow& row, int headerColumn);
// The row's cell under the header column as it is (a waiting row's kept cell); null
// when there is none.
const VTColumn* VTHeaderCell(const VTRow& row, int headerColumn);

// ---- rows ----------------------------------------------------------------------------

// The child of `parent` (null: the root) with this key, or a new one; returns the row.
// With `alreadyFilled`, a row already got in this refresh is returned untouched and the
// flag reads true; otherwise the row gets fresh cells from the header, its kind and the
// used flag (and the flag, when passed, reads false).
VTRow* VTGetOrAddRow(vt::TBaseVirtualTree& tree, vt::PVirtualNode parent, uint64_t key, int32_t kind,
                     bool* alreadyFilled = nullptr);
// The node of the category's group row (kind 1, key the id, the category as caption chip)
// under the group rows of its ancestors, or `parent` when the id names no category. A
// chain of parents that returns to a category already passed is cut at its smallest id,
// which then stands at the top.
vt::PVirtualNode VTGetOrAddCategoryGroupRow(vt::TBaseVirtualTree& tree, vt::PVirtualNode parent, kelbo::TCoreDB& db,
                                            uint64_t categoryId, int32_t subKind);
// The same for callers that name the entry icons: chips are drawn with the shared
// small entry icons, so the list is not needed.
inline vt::PVirtualNode VTGetOrAddCategoryGroupRow(vt::TBaseVirtualTree& tree, vt::PVirtualNode parent,
                                                   kelbo::TCoreDB& db, uint64_t categoryId, vcl::TImageList*,
                                                   int32_t subKind)
{
    return VTGetOrAddCategoryGroupRow(tree, parent, db, categoryId, subKind);
}
// Mark and sweep of a refresh. Clearing also ends the waiting of rows whose cells
// wait: the refresh writes again every row it keeps.
void VTClearUsedFlags(vt::TBaseVirtualTree& tree, vt::PVirtualNode node);
void VTDeleteUnusedRows(vt::TBaseVirtualTree& tree, vt::PVirtualNode node);
// Alternate stripes in display order; a kind-0 row restarts the pattern. Start with the
// root and the flag true.
void VTAssignStripes(vt::TBaseVirtualTree& tree, vt::PVirtualNode node, bool& striped);
// Appends the node (when selected) and every selected node below it, in tree order.
void VTCollectSelectedNodes(vt::PVirtualNode node, std::vector<vt::PVirtualNode>& out);
// The same from a tree's node (null: the root).
inline void VTCollectSelectedNodes(const vt::TBaseVirtualTree& tree, vt::PVirtualNode node,
                                   std::vector<vt::PVirtualNode>& out)
{
    VTCollectSelectedNodes(node ? node : tree.RootNode(), out);
}
// Whether a selected row is an entry or a split header, the rows Delete and the bulk
// commands act on (a selection of group rows alone gives them nothing to do).
bool VTSelectionHoldsEntries(const vt::TBaseVirtualTree& tree);
// The first used child row whose upper-cased name equals the text; null when none.
VTRow* VTFindChildRowByName(vt::TBaseVirtualTree& tree, vt::PVirtualNode parent, const std::u16string& upperName);
bool VTIsEntryRow(const VTRow* row);
// The upper-cased search text occurs in the row's search text, or in the raw or
// upper-cased display text of one of its visible cells.
bool VTRowMatchesText(const VTRow& row, const std::u16string& upperText);

// ---- cells, addressed by column id (hidden columns and ids of 40 and above: nothing)

void VTSetCellText(VTRow& row, int32_t columnId, const std::u16string& text);
void VTSetCellNumber(VTRow& row, int32_t columnId, double value);
void VTSetCellInteger(VTRow& row, int32_t columnId, int32_t value);
void VTSetCellProgress(VTRow& row, int32_t columnId, double fraction, bool overLimit);
void VTSetCellImages(VTRow& row, int32_t columnId, vcl::TImageList* images, const std::vector<int32_t>& indexes);
void VTSetCellImage(VTRow& row, int32_t columnId, vcl::TImageList* images, int32_t index);
void VTAddCellChip(VTRow& row, int32_t columnId, const kelbo::TCategory& chip);
// The same with a shared chip (VTGetChipById); a null chip adds nothing.
void VTAddCellChip(VTRow& row, int32_t columnId, const VTChips::Chip& chip);
void VTAddCellUserChip(VTRow& row, int32_t columnId, const kelbo::TUser& user);
void VTAddCellAccountChip(VTRow& row, int32_t columnId, const kelbo::TAccount& account);
bool VTHasColumnCell(const VTRow& row, int32_t columnId);
// The column ids (below kColumnIdCount) a row of the tree gets a cell for.
std::array<bool, kColumnIdCount> VTShownCells(vt::TBaseVirtualTree& tree);
// The number a sort compares, alone (no texts), for a row whose cells wait: the cell
// becomes a number cell of the value.
void VTSetCellSortNumber(VTRow& row, int32_t columnId, double value);
// The cell of a column id, null when the row has none.
VTColumn* VTCellOf(VTRow& row, int32_t columnId);
const VTColumn* VTCellOf(const VTRow& row, int32_t columnId);
// The caption: the row's first visible cell.
void VTSetRowCaption(VTRow& row, vcl::TImageList* images, int32_t imageIndex, const std::u16string& text);
void VTAddRowCaptionChip(VTRow& row, const kelbo::TCategory& chip);

// ---- commands and look-ups

void VTCollapseAll(vt::TBaseVirtualTree& tree);
void VTExpandAll(vt::TBaseVirtualTree& tree);
// A copy of the category with its texts, through the caller's cache (one fill); an
// empty category for an id that names none or one hidden from the current user.
kelbo::TCategory VTGetCategoryById(kelbo::TKelboDB& db, uint64_t id, VTCategoryCache& cache);
// The category as a shared chip with its texts, through the caller's cache, by the
// same rules (an empty category for an id it gives none for).
VTChips::Chip VTGetChipById(kelbo::TKelboDB& db, uint64_t id, VTChipCache& cache);

} // namespace VTUtils
