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
constexpr int32_t kNoCell = 2147483647;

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

// One cell of a row (despite its name).
struct VTColumn {
    bool visible = false;
    int8_t kind = ckText;
    int32_t columnId = 0;
    bool rightAligned = false;
    vcl::TImageList* imageList = nullptr; // not owned
    std::vector<int32_t> imageIndexes;    // icons drawn before the text
    std::u16string text;                  // display text
    std::u16string rawText;               // plain text of a number or integer
    double value = 0;                     // number; for a progress cell the fraction (1.0 = 100 %)
    int32_t intValue = 0;
    bool negative = false;                // number below 0; for a progress cell the over-limit colour
    // A right-aligned text too wide for its column keeps its beginning and ends with
    // "…" (a text of two amounts), where a number keeps its end after a leading "…".
    bool keepStart = false;
    std::vector<kelbo::TCategory> chips;  // directory entries drawn as icons before the text
};

// A column-id table without cells.
constexpr std::array<int32_t, kColumnIdCount> MakeEmptyIndex()
{
    std::array<int32_t, kColumnIdCount> a{};
    for (auto& v : a)
        v = kNoCell;
    return a;
}

struct VTRow {
    uint64_t key = 0; // set by VTGetOrAddRow only
    vt::PVirtualNode node = nullptr;
    int32_t kind = 0;
    int32_t subKind = 0;
    bool used = false;
    uint64_t scheduledId = 0;
    bool isOccurrence = false;
    bool excluded = false;     // left out of its parent's sums and shares and of grand totals
    bool greyed = false;       // texts drawn grey
    bool progressFlag = false; // colour variant of the progress cell
    bool striped = false;
    std::u16string searchText; // upper-cased text the list search looks in
    std::u16string upperName;  // upper-cased name VTFindChildRowByName compares
    kelbo::ADate day;
    uint32_t timeOfDay = 0; // milliseconds since midnight
    double amount = 0;      // first sum: amount, actual (budget), paid (loans)
    double absAmount = 0;   // second sum: sum of absolute amounts, target (budget), repayment (loans)
    double remainder = 0;   // third sum: remainder (budget, loans)
    double quantity = 0;
    double debit = 0;
    double credit = 0;
    double tax = 0;
    double netAmount = 0;
    int32_t usedChildren = 0;
    uint32_t taskCount = 0;
    uint32_t doneCount = 0;
    std::vector<VTColumn> cells;                  // one per header column up to the last shown one
    std::array<int32_t, kColumnIdCount> cellIndex = MakeEmptyIndex(); // column id -> cell index
    // Further marks of the events and loans lists: the style code of a row and the
    // done flag of a task.
    uint8_t styleCode = 0;
    bool done = false;
};

using VTCategoryCache = std::unordered_map<uint64_t, kelbo::TCategory>;

// ---- the tree ------------------------------------------------------------------------

// Makes every node of the tree carry a VTRow (call once, before the first node).
void VTInitTree(vt::TBaseVirtualTree& tree);
// The row of a node; null for the root or a node without row data.
VTRow* VTGetRow(const vt::TBaseVirtualTree& tree, vt::PVirtualNode node);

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
// Mark and sweep of a refresh.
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
void VTAddCellUserChip(VTRow& row, int32_t columnId, const kelbo::TUser& user);
void VTAddCellAccountChip(VTRow& row, int32_t columnId, const kelbo::TAccount& account);
bool VTHasColumnCell(const VTRow& row, int32_t columnId);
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

} // namespace VTUtils
