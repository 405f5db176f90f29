// Rows and cells of the tree-grid lists: get or add by key, mark and sweep, category
// group rows, stripes, search and the cell setters.
#include "listview/VTUtils.h"
#include "platform/rtl/Text.h"
#include "services/SettingsStorage.h"
#include "domain/KelboDB.h"
#include "storage/CoreDB.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace VTUtils {

using vt::PVirtualNode;

namespace {

// Every tree whose nodes carry rows, as long as it lives: their keys follow the
// store's renames (VTFollowRenames).
class TRowTrees : public vcl::TComponent {
public:
    TRowTrees() : vcl::TComponent(nullptr) {}
    void Add(vt::TBaseVirtualTree& tree)
    {
        if (trees_.emplace(static_cast<vcl::TComponent*>(&tree), &tree).second)
            FreeNotification(&tree);
    }
    const std::map<vcl::TComponent*, vt::TBaseVirtualTree*>& Trees() const { return trees_; }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override
    {
        vcl::TComponent::Notification(component, operation);
        if (operation == vcl::TOperation::opRemove)
            trees_.erase(component);
    }

private:
    std::map<vcl::TComponent*, vt::TBaseVirtualTree*> trees_;
};

// Lives as long as the program: trees that go away at its end still tell it.
TRowTrees& RowTrees()
{
    static TRowTrees* const trees = new TRowTrees();
    return *trees;
}

} // namespace

void VTInitTree(vt::TBaseVirtualTree& tree)
{
    tree.SetNodeDataType<VTRow>();
    RowTrees().Add(tree);
}

void VTFollowRenames(const std::map<uint64_t, uint64_t>& renamed)
{
    if (renamed.empty())
        return;
    const auto follow = [&renamed](uint64_t& id) {
        if (const auto it = renamed.find(id); id != 0 && it != renamed.end()) {
            id = it->second;
            return true;
        }
        return false;
    };
    for (const auto& [component, tree] : RowTrees().Trees()) {
        if (tree->NodeDataSize() != sizeof(VTRow))
            continue;
        for (PVirtualNode node = tree->GetFirst(); node; node = tree->GetNext(node))
            if (VTRow* row = VTPeekRow(*tree, node)) {
                if (follow(row->key))
                    tree->SetNodeKey(node, row->key);
                follow(row->scheduledId);
            }
    }
}

VTRow* VTPeekRow(const vt::TBaseVirtualTree& tree, PVirtualNode node)
{
    if (!node || node == tree.RootNode() || tree.NodeDataSize() != sizeof(VTRow))
        return nullptr;
    return tree.GetNodeData<VTRow>(node);
}

VTRow* VTGetRow(const vt::TBaseVirtualTree& tree, PVirtualNode node)
{
    VTRow* row = VTPeekRow(tree, node);
    if (row && row->builder)
        VTBuildRow(const_cast<vt::TBaseVirtualTree&>(tree), *row);
    return row;
}

namespace {

// A cell as new: kind text, no icons, empty texts, zero values (allocations are kept).
void ResetCell(VTColumn& c)
{
    c.visible = false;
    c.kind = ckText;
    c.columnId = 0;
    c.rightAligned = false;
    c.imageList = nullptr;
    c.imageIndexes.clear();
    c.text.clear();
    c.rawText.clear();
    c.value = 0;
    c.intValue = 0;
    c.negative = false;
    c.chips.clear();
}

// The number of cells a row takes: one per column up to the last shown one (hidden
// columns after it are never painted, printed or compared, and a list of many optional
// columns would otherwise carry all of them in every row).
int CellCount(vt::TBaseVirtualTree& tree)
{
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    int count = columns.Count();
    while (count > 0 && !columns.Items(count - 1)->Visible())
        --count;
    return count;
}

// The row's cell at `index` takes the header column: its visibility, id and alignment,
// and a shown column's id finds the cell.
void SetUpCell(VTRow& row, size_t index, const vt::TVirtualTreeColumn& column)
{
    VTColumn& cell = row.cells[index];
    cell.visible = column.Visible();
    cell.columnId = static_cast<int32_t>(column.Tag());
    cell.rightAligned = column.Alignment() == vcl::TAlignment::taRightJustify;
    if (cell.visible && column.Tag() >= 0 && column.Tag() < kColumnIdCount)
        row.cellIndex[static_cast<size_t>(column.Tag())] = static_cast<int8_t>(index);
}

// The row's cells take the header's columns, at least one.
void ResetCells(vt::TBaseVirtualTree& tree, VTRow& row)
{
    row.cellIndex = MakeEmptyIndex();
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    const int count = CellCount(tree);
    row.cells.resize(static_cast<size_t>(std::max(count, 1)));
    for (VTColumn& c : row.cells)
        ResetCell(c);
    for (int i = 0; i < count; ++i)
        SetUpCell(row, static_cast<size_t>(i), *columns.Items(i));
}

// A waiting row's cells: only the one of the header column `keep` (none for -1 or a
// column without a cell), at index 0.
void ResetPendingCells(vt::TBaseVirtualTree& tree, VTRow& row, int keep)
{
    row.cellIndex = MakeEmptyIndex();
    row.pendingColumn = -1;
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    // A shown column has a cell (the count of cells is looked for only otherwise: it
    // walks the hidden columns at the end, for every row).
    if (keep < 0 || keep >= columns.Count() || (!columns.Items(keep)->Visible() && keep >= CellCount(tree))) {
        row.cells.clear();
        return;
    }
    row.cells.resize(1);
    ResetCell(row.cells.front());
    SetUpCell(row, 0, *columns.Items(keep));
    row.pendingColumn = static_cast<int16_t>(keep);
}

// The first child of the parent whose row carries the key, by a walk (used when the
// tree's key of a node and its row's key disagree).
PVirtualNode ScanForKey(vt::TBaseVirtualTree& tree, PVirtualNode parent, uint64_t key)
{
    PVirtualNode found = nullptr;
    for (PVirtualNode c = tree.GetFirstChild(parent); c; c = c->NextSibling) {
        VTRow* r = VTPeekRow(tree, c);
        const uint64_t k = r ? r->key : 0;
        tree.SetNodeKey(c, k);
        if (!found && r && k == key)
            found = c;
    }
    return found;
}

} // namespace

namespace {

// The child of the parent with the key, or a new one; `found` tells which.
VTRow* FindOrAddRow(vt::TBaseVirtualTree& tree, PVirtualNode parent, uint64_t key, bool& found)
{
    if (!parent)
        parent = tree.RootNode();
    PVirtualNode node = tree.FindChildByKey(parent, key);
    VTRow* row = VTPeekRow(tree, node);
    if (node && (!row || row->key != key)) {
        // Someone changed a key behind the index: look again by the rows themselves.
        node = ScanForKey(tree, parent, key);
        row = VTPeekRow(tree, node);
    }
    found = row != nullptr;
    if (!row) {
        node = tree.AddChild(parent, key);
        tree.ValidateNode(node, false);
        row = VTPeekRow(tree, node);
        if (!row)
            throw std::logic_error("VTGetOrAddRow: the tree's node data is no row (VTInitTree)");
        row->key = key;
        row->node = node;
        row->used = false;
    }
    return row;
}

} // namespace

VTRow* VTGetOrAddRow(vt::TBaseVirtualTree& tree, PVirtualNode parent, uint64_t key, int32_t kind, bool* alreadyFilled)
{
    bool found = false;
    VTRow* row = FindOrAddRow(tree, parent, key, found);
    if (alreadyFilled)
        *alreadyFilled = found;
    if (row->used && alreadyFilled) {
        if (row->builder)
            VTBuildRow(tree, *row);
        return row;
    }
    if (alreadyFilled)
        *alreadyFilled = false;
    // The caller writes the row afresh: cells that waited are not needed any more.
    row->builder = nullptr;
    row->pendingColumn = -1;
    row->share = -1;
    ResetCells(tree, *row);
    row->used = true;
    row->kind = kind;
    return row;
}

VTRow* VTGetOrAddPendingRow(vt::TBaseVirtualTree& tree, PVirtualNode parent, uint64_t key, int32_t kind,
                            const VTRowBuilder* builder, int keepColumn, bool* found)
{
    bool existed = false;
    VTRow* row = FindOrAddRow(tree, parent, key, existed);
    if (found)
        *found = existed;
    ResetPendingCells(tree, *row, keepColumn);
    row->share = -1;
    row->used = true;
    row->kind = kind;
    row->builder = builder;
    return row;
}

void VTBuildRow(vt::TBaseVirtualTree& tree, VTRow& row)
{
    const VTRowBuilder* builder = row.builder;
    if (!builder)
        return;
    row.builder = nullptr;
    row.pendingColumn = -1;
    ResetCells(tree, row);
    (*builder)(row);
}

bool VTCellReady(const VTRow& row, int headerColumn)
{
    return !row.builder || (headerColumn >= 0 && headerColumn == row.pendingColumn && !row.cells.empty());
}

const VTColumn* VTHeaderCell(const VTRow& row, int headerColumn)
{
    if (row.builder)
        return VTCellReady(row, headerColumn) ? &row.cells.front() : nullptr;
    if (headerColumn < 0 || static_cast<size_t>(headerColumn) >= row.cells.size())
        return nullptr;
    return &row.cells[static_cast<size_t>(headerColumn)];
}

PVirtualNode VTGetOrAddCategoryGroupRow(vt::TBaseVirtualTree& tree, PVirtualNode parent, kelbo::TCoreDB& db,
                                        uint64_t categoryId, int32_t subKind)
{
    if (!parent)
        parent = tree.RootNode();
    // The chain from the category up to its top-level ancestor.
    std::vector<kelbo::TCategory> chain;
    std::unordered_set<uint64_t> seen;
    uint64_t id = categoryId;
    size_t cut = std::string::npos; // index of the category that stands at the top
    while (true) {
        const kelbo::TBaseEntry* e = db.FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kCategoryCode)
            break;
        if (!seen.insert(id).second) {
            // The parents returned to a category already passed: the cycle is cut at its
            // smallest id, whichever category the walk started from.
            size_t start = 0;
            while (chain[start].Id() != id)
                ++start;
            cut = start;
            for (size_t i = start; i < chain.size(); ++i)
                if (chain[i].Id() < chain[cut].Id())
                    cut = i;
            break;
        }
        kelbo::TCategory copy = *static_cast<const kelbo::TCategory*>(e);
        copy.LoadTexts(db);
        const uint64_t parentId = copy.parentId;
        chain.push_back(std::move(copy));
        if (parentId == 0 || parentId == id)
            break;
        id = parentId;
    }
    if (chain.empty())
        return parent;
    if (cut != std::string::npos)
        chain.resize(cut + 1);
    PVirtualNode groupParent = parent;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        bool filled = false;
        VTRow* row = VTGetOrAddRow(tree, groupParent, it->Id(), rkDirectoryGroup, &filled);
        row->subKind = subKind;
        if (!filled)
            VTAddRowCaptionChip(*row, *it);
        groupParent = row->node;
    }
    return groupParent;
}

void VTClearUsedFlags(vt::TBaseVirtualTree& tree, PVirtualNode node)
{
    if (!node)
        node = tree.RootNode();
    // A refresh writes every row it keeps again: rows whose cells wait stop waiting
    // (their builder's items may go), and the rows not got again are swept.
    auto clear = [](VTRow* r) {
        if (r) {
            r->used = false;
            r->builder = nullptr;
            r->pendingColumn = -1;
        }
    };
    clear(VTPeekRow(tree, node));
    for (PVirtualNode n = node->FirstChild; n; n = tree.GetNextInSubtree(n, node))
        clear(VTPeekRow(tree, n));
}

void VTDeleteUnusedRows(vt::TBaseVirtualTree& tree, PVirtualNode node)
{
    if (!node)
        node = tree.RootNode();
    VTRow* row = VTPeekRow(tree, node);
    if (row && !row->used) {
        tree.DeleteNode(node);
        return;
    }
    tree.BeginUpdate();
    // Depth-first; a deleted node takes its subtree with it, and the next node to visit
    // is found before the deletion.
    PVirtualNode n = node->FirstChild;
    while (n) {
        VTRow* r = VTPeekRow(tree, n);
        if (r && !r->used) {
            PVirtualNode next = tree.GetNextInSubtree(n, node, true);
            tree.DeleteNode(n);
            n = next;
        } else {
            n = tree.GetNextInSubtree(n, node);
        }
    }
    tree.EndUpdate();
}

void VTAssignStripes(vt::TBaseVirtualTree& tree, PVirtualNode node, bool& striped)
{
    if (!node)
        node = tree.RootNode();
    // Display order: a child, then (when expanded) its children, then its next sibling.
    std::vector<PVirtualNode> stack;
    for (PVirtualNode c = node->LastChild; c; c = c->PrevSibling)
        stack.push_back(c);
    while (!stack.empty()) {
        PVirtualNode c = stack.back();
        stack.pop_back();
        if (VTRow* r = VTPeekRow(tree, c)) {
            striped = r->kind == rkFixedGroup ? true : !striped;
            r->striped = striped;
        }
        if (tree.Expanded(c))
            for (PVirtualNode g = c->LastChild; g; g = g->PrevSibling)
                stack.push_back(g);
    }
}

void VTCollectSelectedNodes(PVirtualNode node, std::vector<PVirtualNode>& out)
{
    if (!node)
        return;
    std::vector<PVirtualNode> stack{node};
    while (!stack.empty()) {
        PVirtualNode n = stack.back();
        stack.pop_back();
        if (n->States & vt::vsSelected)
            out.push_back(n);
        for (PVirtualNode c = n->LastChild; c; c = c->PrevSibling)
            stack.push_back(c);
    }
}

bool VTSelectionHoldsEntries(const vt::TBaseVirtualTree& tree)
{
    if (tree.SelectedCount() == 0)
        return false;
    for (PVirtualNode n = tree.GetFirstSelected(); n; n = tree.GetNextSelected(n))
        if (const VTRow* row = VTPeekRow(tree, n); row && (row->kind == rkEntry || row->kind == rkSplitHeader))
            return true;
    return false;
}

VTRow* VTFindChildRowByName(vt::TBaseVirtualTree& tree, PVirtualNode parent, const std::u16string& upperName)
{
    if (!parent)
        return nullptr;
    for (PVirtualNode c = parent->FirstChild; c; c = c->NextSibling)
        if (VTRow* r = VTPeekRow(tree, c); r && r->used && r->upperName == upperName)
            return VTGetRow(tree, c);
    return nullptr;
}

bool VTIsEntryRow(const VTRow* row) { return row && row->kind >= rkDescriptionGroup && row->kind <= rkEntry; }

bool VTRowMatchesText(const VTRow& row, const std::u16string& upperText)
{
    if (row.searchText.find(upperText) != std::u16string::npos)
        return true;
    for (const VTColumn& c : row.cells) {
        if (!c.visible)
            continue;
        if (c.rawText.find(upperText) != std::u16string::npos)
            return true;
        if (!c.text.empty() && rtl::ToUpper(c.text).find(upperText) != std::u16string::npos)
            return true;
    }
    return false;
}

// ---- cells ---------------------------------------------------------------------------

VTColumn* VTCellOf(VTRow& row, int32_t columnId)
{
    if (columnId < 0 || columnId >= kColumnIdCount)
        return nullptr;
    const int32_t i = row.cellIndex[static_cast<size_t>(columnId)];
    if (i < 0 || static_cast<size_t>(i) >= row.cells.size())
        return nullptr;
    return &row.cells[static_cast<size_t>(i)];
}

const VTColumn* VTCellOf(const VTRow& row, int32_t columnId) { return VTCellOf(const_cast<VTRow&>(row), columnId); }

bool VTHasColumnCell(const VTRow& row, int32_t columnId) { return VTCellOf(row, columnId) != nullptr; }

std::array<bool, kColumnIdCount> VTShownCells(vt::TBaseVirtualTree& tree)
{
    std::array<bool, kColumnIdCount> shown{};
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    const int count = CellCount(tree);
    for (int i = 0; i < count; ++i) {
        const vt::TVirtualTreeColumn* column = columns.Items(i);
        if (column->Visible() && column->Tag() >= 0 && column->Tag() < kColumnIdCount)
            shown[static_cast<size_t>(column->Tag())] = true;
    }
    return shown;
}

void VTSetCellSortNumber(VTRow& row, int32_t columnId, double value)
{
    if (VTColumn* c = VTCellOf(row, columnId)) {
        c->value = value;
        c->negative = value < 0;
        c->kind = ckNumber;
    }
}

void VTSetCellText(VTRow& row, int32_t columnId, const std::u16string& text)
{
    if (VTColumn* c = VTCellOf(row, columnId))
        c->text = text;
}

void VTSetCellNumber(VTRow& row, int32_t columnId, double value)
{
    if (VTColumn* c = VTCellOf(row, columnId)) {
        c->value = value;
        c->rawText = GetSettingsStorage().FormatFloat(value, rtl::TFloatFormat::General, 0, 15);
        c->negative = value < 0;
        c->kind = ckNumber;
    }
}

void VTSetCellInteger(VTRow& row, int32_t columnId, int32_t value)
{
    if (VTColumn* c = VTCellOf(row, columnId)) {
        c->intValue = value;
        c->rawText = rtl::IntToText(value);
        c->kind = ckInteger;
    }
}

void VTSetCellProgress(VTRow& row, int32_t columnId, double fraction, bool overLimit)
{
    if (VTColumn* c = VTCellOf(row, columnId)) {
        c->kind = ckProgress;
        c->value = fraction;
        c->negative = overLimit;
    }
}

void VTSetCellImages(VTRow& row, int32_t columnId, vcl::TImageList* images, const std::vector<int32_t>& indexes)
{
    if (VTColumn* c = VTCellOf(row, columnId)) {
        c->imageList = images;
        c->imageIndexes = indexes;
    }
}

void VTSetCellImage(VTRow& row, int32_t columnId, vcl::TImageList* images, int32_t index)
{
    VTSetCellImages(row, columnId, images, std::vector<int32_t>{index});
}

void VTAddCellChip(VTRow& row, int32_t columnId, const kelbo::TCategory& chip)
{
    if (VTColumn* c = VTCellOf(row, columnId)) {
        c->chips.push_back(chip);
        c->text = chip.name;
    }
}

void VTAddCellChip(VTRow& row, int32_t columnId, const VTChips::Chip& chip)
{
    if (!chip)
        return;
    if (VTColumn* c = VTCellOf(row, columnId)) {
        c->chips.push_back(chip);
        c->text = chip->name;
    }
}

namespace {
kelbo::TCategory ChipOf(uint64_t id, const std::u16string& name, int32_t icon)
{
    kelbo::TCategory chip;
    chip.SetId(id);
    chip.name = name;
    chip.icon = icon;
    return chip;
}

VTColumn* FirstVisibleCell(VTRow& row)
{
    for (VTColumn& c : row.cells)
        if (c.visible)
            return &c;
    return nullptr;
}
} // namespace

void VTAddCellUserChip(VTRow& row, int32_t columnId, const kelbo::TUser& user)
{
    VTAddCellChip(row, columnId, ChipOf(user.Id(), user.name, user.icon));
}

void VTAddCellAccountChip(VTRow& row, int32_t columnId, const kelbo::TAccount& account)
{
    VTAddCellChip(row, columnId, ChipOf(account.Id(), account.name, account.icon));
}

void VTSetRowCaption(VTRow& row, vcl::TImageList* images, int32_t imageIndex, const std::u16string& text)
{
    if (VTColumn* c = FirstVisibleCell(row)) {
        c->imageList = images;
        c->imageIndexes.push_back(imageIndex);
        c->text = text;
    }
}

void VTAddRowCaptionChip(VTRow& row, const kelbo::TCategory& chip)
{
    if (VTColumn* c = FirstVisibleCell(row)) {
        c->chips.push_back(chip);
        c->text = chip.name;
    }
}

// ---- commands ------------------------------------------------------------------------

void VTCollapseAll(vt::TBaseVirtualTree& tree)
{
    PVirtualNode focused = tree.FocusedNode();
    const bool wasExpanded = tree.Expanded(focused);
    tree.BeginUpdate();
    if (focused && !tree.HasChildren(focused))
        tree.FullCollapse(nullptr);
    else
        tree.FullCollapse(focused);
    if (focused && wasExpanded)
        tree.SetExpanded(focused, true);
    tree.EndUpdate();
}

void VTExpandAll(vt::TBaseVirtualTree& tree)
{
    PVirtualNode focused = tree.FocusedNode();
    tree.BeginUpdate();
    if (!focused || tree.HasChildren(focused)) {
        tree.FullExpand(focused);
    } else {
        for (PVirtualNode c = tree.GetFirst(); c; c = c->NextSibling)
            tree.FullExpand(c);
    }
    tree.EndUpdate();
}

kelbo::TCategory VTGetCategoryById(kelbo::TKelboDB& db, uint64_t id, VTCategoryCache& cache)
{
    auto it = cache.find(id);
    if (it != cache.end())
        return it->second;
    const kelbo::TBaseEntry* e = db.FindEntry(id, kelbo::kPartDirectories);
    if (!e || e->ClassCode() != kelbo::kCategoryCode)
        return kelbo::TCategory();
    // An entry hidden from the user shows as none, as the lists leave it out.
    if (db.IsCategoryHidden(*static_cast<const kelbo::TCategory*>(e))) {
        cache.emplace(id, kelbo::TCategory());
        return kelbo::TCategory();
    }
    kelbo::TCategory copy = *static_cast<const kelbo::TCategory*>(e);
    copy.LoadTexts(db);
    cache.emplace(id, copy);
    return copy;
}

VTChips::Chip VTGetChipById(kelbo::TKelboDB& db, uint64_t id, VTChipCache& cache)
{
    auto [it, added] = cache.try_emplace(id);
    if (added) {
        // One lookup by the category cache's rules, then shared (an id that names no
        // category gives the empty chip, as VTGetCategoryById gives an empty category).
        VTCategoryCache one;
        it->second = std::make_shared<const kelbo::TCategory>(VTGetCategoryById(db, id, one));
    }
    return it->second;
}

} // namespace VTUtils
