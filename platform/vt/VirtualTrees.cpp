// The node model of the tree-grid: structure, keys, totals, states, selection, focus,
// sorting and the header's columns. Nothing here touches the toolkit; TreeView.cpp
// paints and routes input.
#include "platform/vt/VirtualTrees.h"

#include "platform/rtl/Clock.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace vt {

// A parent's children by key: the first child (in sibling order) of each key, in one
// flat table of (key, node) slots with linear probing, half to three quarters full, so
// that a list of a million rows costs 16 to 32 bytes a row and a lookup usually reads
// one cache line.
struct TChildKeyIndex {
    struct TSlot {
        uint64_t key = 0;
        PVirtualNode node = nullptr; // null: an empty slot
    };
    std::vector<TSlot> slots;
    size_t count = 0;
    // Some key occurs on more than one child: removals and reorders rebuild the index.
    bool duplicates = false;

    // Multiplies the key by an odd constant, keeps the bits from 32 upward and masks them to the
    // table size. Every caller first makes sure the table is non-empty, because the mask needs a
    // power-of-two size.
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots.size() - 1); }
    size_t Next(size_t i) const { return (i + 1) & (slots.size() - 1); }

    // Probing stops at the first empty slot, which means the key is absent, or at the matching
    // key. The loop always ends, because Emplace grows the table before it is more than three
    // quarters full. The returned pointer is into slots, so it dies at the next Reserve.
    TSlot* Find(uint64_t key)
    {
        if (slots.empty())
            return nullptr;
        for (size_t i = Home(key);; i = Next(i)) {
            if (!slots[i].node)
                return nullptr;
            if (slots[i].key == key)
                return &slots[i];
        }
    }

    // Picks the smallest power of two, at least 16, for which wanted stays at or under three
    // quarters full. For example, wanted 100 passes 128 (384 < 400) and stops at 256 (768 ≥ 400).
    // The table never shrinks.
    void Reserve(size_t wanted)
    {
        size_t capacity = 16;
        while (capacity * 3 < wanted * 4)
            capacity *= 2;
        if (capacity <= slots.size())
            return;
        // The old slots are moved aside and a fresh all-empty table is made. Count restarts at
        // zero because Place counts each entry again as it is re-inserted.
        std::vector<TSlot> old;
        old.swap(slots);
        slots.resize(capacity);
        count = 0;
        for (const TSlot& slot : old)
            if (slot.node)
                Place(slot.key, slot.node);
    }

    // The slot of the key: its node when there, else filled with this one.
    TSlot& Emplace(uint64_t key, PVirtualNode node, bool& added)
    {
        // A key already present keeps its slot and its node untouched. The caller reads added to
        // tell a hit from a new entry.
        if (TSlot* found = Find(key)) {
            added = false;
            return *found;
        }
        // Grows before the insert would pass three quarters full. On an empty table, 4 > 0 makes
        // Reserve(1) allocate the first 16 slots, so Home never masks with a zero size.
        if ((count + 1) * 4 > slots.size() * 3)
            Reserve(count + 1);
        added = true;
        return Place(key, node);
    }

    // Backward-shift deletion, with no tombstones. The hole moves forward along the probe run, and
    // each later entry that may legally sit in the hole is moved into it, so Find never hits a
    // false empty slot.
    void Erase(TSlot* at)
    {
        size_t i = static_cast<size_t>(at - slots.data());
        // Move back every following slot that may sit in the freed one.
        for (size_t j = Next(i);; j = Next(j)) {
            if (!slots[j].node)
                break;
            const size_t home = Home(slots[j].key);
            // An entry stays when its home lies cyclically in (i, j], since moving it to i would
            // put it before its home. The second form covers wrap-around. With 16 slots, hole 14
            // and j = 1, home 15 stays, while home 13 moves into 14.
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays)
                continue;
            slots[i] = slots[j];
            i = j;
        }
        // The last hole in the run becomes an empty slot, and that empty slot ends later probes.
        slots[i] = TSlot();
        --count;
    }

private:
    // Assumes the key is absent and a free slot exists. Emplace and Reserve both ensure this
    // before calling.
    TSlot& Place(uint64_t key, PVirtualNode node)
    {
        size_t i = Home(key);
        while (slots[i].node)
            i = Next(i);
        slots[i] = TSlot{key, node};
        ++count;
        return slots[i];
    }
};

namespace {
// Internal states kept in the high bits (never set by users).
constexpr TVirtualNodeStates kIndexDirty = 1u << 31;
constexpr TVirtualNodeStates kRoot = 1u << 30;
} // namespace

// ---- columns -------------------------------------------------------------------------

void TVirtualTreeColumn::SetPosition(int position)
{
    // The equality check runs before clamping. An out-of-range request equal to the current place
    // after clamping still falls through to a notification.
    if (position == position_)
        return;
    // Positions stay a permutation: the columns between the old and new place shift.
    auto& cols = *owner_;
    const int old = position_;
    // With four columns at 0..3, moving the column at 1 to 3 shifts the columns at 2 and 3 down to
    // 1 and 2. Moving it back shifts them up again.
    position = std::clamp(position, 0, cols.Count() - 1);
    for (int i = 0; i < cols.Count(); ++i) {
        TVirtualTreeColumn* c = cols.Items(i);
        if (c == this)
            continue;
        if (old < position && c->position_ > old && c->position_ <= position)
            --c->position_;
        else if (old > position && c->position_ >= position && c->position_ < old)
            ++c->position_;
    }
    position_ = position;
    owner_->Changed();
}

void TVirtualTreeColumn::SetWidth(int width)
{
    // The upper bound is lifted to at least the minimum, so std::clamp always gets lo ≤ hi. With
    // min 20 and max 10, the only allowed width is 20. Negative minimums count as 0.
    width = std::clamp(width, std::max(minWidth_, 0), std::max(maxWidth_, minWidth_));
    if (width == width_)
        return;
    width_ = width;
    owner_->Changed();
}

void TVirtualTreeColumn::SetMinWidth(int width)
{
    // Raising the minimum above the current width widens the column through SetWidth, which
    // notifies. Otherwise no change is reported.
    minWidth_ = std::max(width, 0);
    if (width_ < minWidth_)
        SetWidth(minWidth_);
}

void TVirtualTreeColumn::SetMaxWidth(int width)
{
    // The maximum is never below the minimum. Lowering it under the current width narrows the
    // column through SetWidth.
    maxWidth_ = std::max(width, minWidth_);
    if (width_ > maxWidth_)
        SetWidth(maxWidth_);
}

void TVirtualTreeColumn::SetAlignment(vcl::TAlignment alignment)
{
    // Notifies even when the value is unchanged, as SetText does.
    alignment_ = alignment;
    owner_->Changed();
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions options)
{
    if (options == options_)
        return;
    options_ = options;
    owner_->Changed();
}

void TVirtualTreeColumn::SetText(const std::u16string& text)
{
    text_ = text;
    owner_->Changed();
}

// Sums the widths of the visible columns placed before this one, in position order. For a hidden
// column the loop never matches, so the result is the total width of all visible columns.
int TVirtualTreeColumn::Left() const
{
    int left = 0;
    for (int i : owner_->VisibleColumnsInOrder()) {
        if (i == index_)
            return left;
        left += owner_->Items(i)->Width();
    }
    return left;
}

TVirtualTreeColumns::~TVirtualTreeColumns() = default;

TVirtualTreeColumn* TVirtualTreeColumns::Items(int index) const
{
    // Out-of-range indices give null rather than an exception, and callers such as AutoSizeColumn
    // rely on that.
    if (index < 0 || index >= Count())
        return nullptr;
    return columns_[static_cast<size_t>(index)].get();
}

TVirtualTreeColumn* TVirtualTreeColumns::Add()
{
    auto column = std::unique_ptr<TVirtualTreeColumn>(new TVirtualTreeColumn(this));
    // A new column takes the next index and the last position, so it appears at the right end.
    column->index_ = Count();
    column->position_ = Count();
    columns_.push_back(std::move(column));
    Changed();
    return columns_.back().get();
}

void TVirtualTreeColumns::Clear()
{
    // Destroys every column, so pointers obtained from Items no longer point to live columns.
    columns_.clear();
    Changed();
}

void TVirtualTreeColumns::BeginUpdate() { ++updateCount_; }

void TVirtualTreeColumns::EndUpdate()
{
    // Nested calls count up and down. Only the outermost EndUpdate reports, and only if some
    // change came in meanwhile. An EndUpdate with no open update is ignored.
    if (updateCount_ > 0 && --updateCount_ == 0 && pending_) {
        pending_ = false;
        Changed();
    }
}

void TVirtualTreeColumns::Changed()
{
    // While an update is open, changes are only recorded, so a batch of edits causes one
    // renormalization and one HeaderChanged.
    if (updateCount_ > 0) {
        pending_ = true;
        return;
    }
    NormalizePositions();
    if (header_ && header_->Tree())
        header_->Tree()->HeaderChanged();
}

void TVirtualTreeColumns::NormalizePositions()
{
    // Positions out of range or shared are made a permutation again, keeping the order.
    std::vector<TVirtualTreeColumn*> order;
    for (auto& c : columns_)
        order.push_back(c.get());
    // stable_sort keeps the current column order among equal positions. Positions {0, 2, 2, 7}
    // become 0, 1, 2, 3 with the two 2s in index order.
    std::stable_sort(order.begin(), order.end(),
                     [](const TVirtualTreeColumn* a, const TVirtualTreeColumn* b) { return a->position_ < b->position_; });
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->position_ = static_cast<int>(i);
    // Indices are reset to each column's place in the vector, so index_ always matches the
    // argument Items expects.
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i]->index_ = static_cast<int>(i);
}

int TVirtualTreeColumns::ColumnFromPosition(int position) const
{
    for (auto& c : columns_)
        if (c->position_ == position)
            return c->index_;
    return NoColumn;
}

std::vector<int> TVirtualTreeColumns::VisibleColumnsInOrder() const
{
    std::vector<int> out;
    out.reserve(columns_.size());
    for (auto& c : columns_)
        if (c->Visible())
            out.push_back(c->index_);
    // Gives the indices of visible columns, left to right. The list is rebuilt on every call, so
    // loops calling GetNextVisibleColumn pay a sort each step.
    std::stable_sort(out.begin(), out.end(), [this](int a, int b) { return Items(a)->position_ < Items(b)->position_; });
    return out;
}

int TVirtualTreeColumns::GetFirstVisibleColumn() const
{
    const std::vector<int> v = VisibleColumnsInOrder();
    return v.empty() ? NoColumn : v.front();
}

int TVirtualTreeColumns::GetNextVisibleColumn(int column) const
{
    const std::vector<int> v = VisibleColumnsInOrder();
    auto it = std::find(v.begin(), v.end(), column);
    // NoColumn for a column that is hidden, unknown, or the rightmost visible one.
    if (it == v.end() || ++it == v.end())
        return NoColumn;
    return *it;
}

int TVirtualTreeColumns::GetVisibleCount() const
{
    int n = 0;
    // The bool adds 0 or 1.
    for (auto& c : columns_)
        n += c->Visible();
    return n;
}

int TVirtualTreeColumns::TotalWidth() const
{
    // The sum is independent of order. It equals Left of a hidden column.
    int w = 0;
    for (auto& c : columns_)
        if (c->Visible())
            w += c->Width();
    return w;
}

// The columns receive this header, which is how Changed reaches the tree.
TVTHeader::TVTHeader(TBaseVirtualTree* tree) : tree_(tree), columns_(this) {}

void TVTHeader::SetHeight(int height)
{
    // Negative heights become 0. The tree is told on every call, even when the height is
    // unchanged.
    height_ = std::max(height, 0);
    if (tree_)
        tree_->HeaderChanged();
}

void TVTHeader::SetOptions(TVTHeaderOptions options)
{
    options_ = options;
    if (tree_)
        tree_->HeaderChanged();
}

void TVTHeader::SetAutoSizeIndex(int index)
{
    autoSizeIndex_ = index;
    if (tree_)
        tree_->HeaderChanged();
}

int TVTHeader::AutoSizeColumn() const
{
    // There is an auto-size column only with hoAutoResize set and an index that names a visible
    // column.
    if (!(options_ & hoAutoResize))
        return NoColumn;
    const TVirtualTreeColumn* c = columns_.Items(autoSizeIndex_);
    return c && c->Visible() ? autoSizeIndex_ : NoColumn;
}

void TVTHeader::SetSortColumn(int column)
{
    // Anything below NoColumn or past the last column becomes NoColumn.
    if (column < NoColumn || column >= columns_.Count())
        column = NoColumn;
    sortColumn_ = column;
    Invalidate();
}

void TVTHeader::SetSortDirection(TSortDirection direction)
{
    sortDirection_ = direction;
    Invalidate();
}

// ---- nodes ---------------------------------------------------------------------------

void TBaseVirtualTree::SetNodeDataLayout(size_t size, size_t alignment, void (*construct)(void*), void (*destroy)(void*))
{
    // Existing nodes were allocated with the old layout, so the layout can only change while the
    // tree is empty.
    if (TotalCount() > 0)
        throw std::logic_error("the node data layout is set before the first node");
    // Node memory comes from ::operator new, which only guarantees alignment up to max_align_t.
    if (alignment > alignof(std::max_align_t))
        throw std::invalid_argument("node data alignment too large");
    dataSize_ = size;
    const size_t a = std::max<size_t>(alignment, alignof(TVirtualNode));
    // The data follows the node in the same allocation, at the node size rounded up to the
    // alignment. If the node were 72 bytes and the alignment 16, the data would start at 80.
    dataOffset_ = (sizeof(TVirtualNode) + a - 1) / a * a;
    construct_ = construct;
    destroy_ = destroy;
}

void* TBaseVirtualTree::GetNodeData(PVirtualNode node) const
{
    // The root and trees without a data layout have no user data, so callers get null.
    if (!node || node == root_ || dataSize_ == 0)
        return nullptr;
    return reinterpret_cast<char*>(node) + dataOffset_;
}

PVirtualNode TBaseVirtualTree::MakeNode()
{
    // One allocation holds the node and, when a layout is set, its data.
    const size_t bytes = dataSize_ ? dataOffset_ + dataSize_ : sizeof(TVirtualNode);
    void* memory = ::operator new(bytes);
    auto* node = new (memory) TVirtualNode();
    node->NodeHeight = defaultNodeHeight_;
    node->TotalHeight = defaultNodeHeight_;
    // Seq only grows, so it records creation order. SortNodes uses it to break ties.
    node->Seq = nextSeq_++;
    if (construct_) {
        // If the data constructor throws, the node is dismantled without calling destroy_ (its
        // data never finished construction), and the exception passes to the caller.
        try {
            construct_(static_cast<char*>(memory) + dataOffset_);
        } catch (...) {
            node->~TVirtualNode();
            ::operator delete(memory);
            throw;
        }
    }
    return node;
}

void TBaseVirtualTree::FreeNode(PVirtualNode node)
{
    // The handler runs while the node data is still alive. Then the data, the child-key index and
    // the node are destroyed, and the raw memory is freed to match MakeNode.
    if (OnFreeNode)
        OnFreeNode(this, node);
    if (destroy_)
        destroy_(reinterpret_cast<char*>(node) + dataOffset_);
    delete node->KeyIndex;
    node->~TVirtualNode();
    ::operator delete(node);
}

// Null stands for the root here, as in the other getters that take a node.
uint32_t TBaseVirtualTree::ChildCount(PVirtualNode node) const { return (node ? node : root_)->ChildCount; }

uint32_t TBaseVirtualTree::GetNodeLevel(PVirtualNode node) const
{
    uint32_t level = 0;
    // Counts ancestors below the root, so top-level nodes are level 0.
    for (PVirtualNode p = node ? node->Parent : nullptr; p && p != root_; p = p->Parent)
        ++level;
    return level;
}

// Writes through the pointer despite const: Index is a cache that NodeIndex refreshes on demand,
// numbering siblings 0, 1, 2…
void TBaseVirtualTree::ReindexChildren(PVirtualNode parent) const
{
    uint32_t i = 0;
    for (PVirtualNode c = parent->FirstChild; c; c = c->NextSibling)
        c->Index = i++;
    parent->States &= ~kIndexDirty;
}

uint32_t TBaseVirtualTree::NodeIndex(PVirtualNode node) const
{
    if (!node || !node->Parent)
        return 0;
    // Inserts and removals in the middle only mark the parent dirty. The first index query
    // afterwards renumbers all the siblings once.
    if (node->Parent->States & kIndexDirty)
        ReindexChildren(node->Parent);
    return node->Index;
}

// A node's own contribution to the list height: 0 when hidden, otherwise its row plus, when
// expanded, its children's totals. For example, an expanded row of 20 with child totals 20 and 40
// gives 80, and collapsed it gives 20. The root is only the sum of its children.
int64_t TBaseVirtualTree::OwnTotalHeight(PVirtualNode node) const
{
    if (node != root_ && !(node->States & vsVisible))
        return 0;
    int64_t h = node == root_ ? 0 : node->NodeHeight;
    if (node == root_ || (node->States & vsExpanded))
        for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling)
            h += c->TotalHeight;
    return h;
}

void TBaseVirtualTree::AdjustTotals(PVirtualNode from, int64_t heightDelta, int64_t countDelta)
{
    // The node count goes up through every ancestor, whether shown or not.
    if (countDelta != 0)
        for (PVirtualNode p = from; p; p = p->Parent)
            p->TotalCount = static_cast<uint32_t>(static_cast<int64_t>(p->TotalCount) + countDelta);
    if (heightDelta != 0)
        for (PVirtualNode p = from; p; p = p->Parent) {
            // A collapsed or hidden parent does not show its children: nothing above changes.
            if (p != root_ && (!(p->States & vsExpanded) || !(p->States & vsVisible)))
                break;
            // For example, adding a 20-pixel child under an expanded B inside a collapsed A raises
            // B by 20 and stops at A. A's TotalHeight does not include its children.
            p->TotalHeight += heightDelta;
        }
    StructureChanged();
}

// Recomputes the node's total from its children and own state, then pushes only the difference
// upward. The root has no parent, so only the structure notice is sent.
void TBaseVirtualTree::RecomputeTotalHeight(PVirtualNode node)
{
    const int64_t now = OwnTotalHeight(node);
    const int64_t delta = now - node->TotalHeight;
    node->TotalHeight = now;
    if (delta != 0 && node->Parent)
        AdjustTotals(node->Parent, delta, 0);
    else if (delta != 0)
        StructureChanged();
}

// ---- the child-key index -------------------------------------------------------------

void TBaseVirtualTree::DropKeyIndex(PVirtualNode parent)
{
    // The next FindChildByKey on this parent rebuilds the index from the sibling list.
    delete parent->KeyIndex;
    parent->KeyIndex = nullptr;
}

void TBaseVirtualTree::IndexInsert(PVirtualNode parent, PVirtualNode node)
{
    TChildKeyIndex* index = parent->KeyIndex;
    // Without an index there is nothing to keep in step. It is built lazily on the first lookup.
    if (!index)
        return;
    bool added = false;
    TChildKeyIndex::TSlot& slot = index->Emplace(node->Key, node, added);
    if (added)
        return;
    // Once a key repeats, the flag stays set for this index, and removals and sorts fall back to
    // dropping the whole table.
    index->duplicates = true;
    // The index names the first child of the key in sibling order.
    if (NodeIndex(node) < NodeIndex(slot.node))
        slot.node = node;
}

void TBaseVirtualTree::IndexRemove(PVirtualNode parent, PVirtualNode node)
{
    TChildKeyIndex* index = parent->KeyIndex;
    if (!index)
        return;
    TChildKeyIndex::TSlot* slot = index->Find(node->Key);
    // Only the slot's own node is removed. Removing a later child with a repeated key leaves the
    // index pointing at the earlier one.
    if (!slot || slot->node != node)
        return;
    if (index->duplicates) {
        // Another child may carry the key: the index is rebuilt when next asked.
        DropKeyIndex(parent);
        return;
    }
    index->Erase(slot);
}

void TBaseVirtualTree::SetNodeKey(PVirtualNode node, uint64_t key)
{
    if (!node || node == root_ || node->Key == key)
        return;
    // Removal uses the old key and insertion the new one, so the order of these steps matters. The
    // root never gets a key.
    if (node->Parent)
        IndexRemove(node->Parent, node);
    node->Key = key;
    if (node->Parent)
        IndexInsert(node->Parent, node);
}

PVirtualNode TBaseVirtualTree::FindChildByKey(PVirtualNode parent, uint64_t key)
{
    if (!parent)
        parent = root_;
    // The first lookup builds the table. Reserving for the child count means building never
    // rehashes, and inserting in sibling order makes the first child of each key win.
    if (!parent->KeyIndex) {
        auto* index = new TChildKeyIndex();
        index->Reserve(parent->ChildCount);
        for (PVirtualNode c = parent->FirstChild; c; c = c->NextSibling) {
            bool added = false;
            index->Emplace(c->Key, c, added);
            if (!added)
                index->duplicates = true;
        }
        parent->KeyIndex = index;
    }
    const TChildKeyIndex::TSlot* slot = parent->KeyIndex->Find(key);
    // Null when no child carries the key. A null parent searches the top level.
    return slot ? slot->node : nullptr;
}

// ---- structure -----------------------------------------------------------------------

void TBaseVirtualTree::Link(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode)
{
    PVirtualNode parent = nullptr;
    PVirtualNode before = nullptr; // the node goes before this one (null: at the end)
    // Before and after attach beside the target, so the target must not be the root. InsertNode
    // and MoveTo redirect such requests to amAddChildLast.
    switch (mode) {
    case TVTNodeAttachMode::amAddChildFirst:
        parent = target;
        before = target->FirstChild;
        break;
    case TVTNodeAttachMode::amInsertBefore:
        parent = target->Parent;
        before = target;
        break;
    case TVTNodeAttachMode::amInsertAfter:
        parent = target->Parent;
        before = target->NextSibling;
        break;
    default:
        parent = target;
        before = nullptr;
        break;
    }
    node->Parent = parent;
    if (before) {
        node->NextSibling = before;
        node->PrevSibling = before->PrevSibling;
        if (before->PrevSibling)
            before->PrevSibling->NextSibling = node;
        else
            parent->FirstChild = node;
        before->PrevSibling = node;
        // Siblings after the insert point now have stale indices. Marking the parent dirty defers
        // renumbering to NodeIndex.
        parent->States |= kIndexDirty;
    } else {
        node->PrevSibling = parent->LastChild;
        node->NextSibling = nullptr;
        if (parent->LastChild)
            parent->LastChild->NextSibling = node;
        else
            parent->FirstChild = node;
        parent->LastChild = node;
        // Appending needs no renumbering: the new last child's index is the old child count.
        node->Index = parent->ChildCount;
    }
    ++parent->ChildCount;
    parent->States |= vsHasChildren;
    // Filed after the links and count are final, because IndexInsert may compare sibling indices.
    IndexInsert(parent, node);
    // The node's own TotalHeight and TotalCount (its whole subtree) are added to the ancestors.
    // This is how a subtree moved by MoveTo carries its totals.
    AdjustTotals(parent, node->TotalHeight, node->TotalCount);
}

void TBaseVirtualTree::Unlink(PVirtualNode node)
{
    PVirtualNode parent = node->Parent;
    if (!parent)
        return;
    // Runs while the node is still linked, since IndexRemove needs the parent and possibly the
    // sibling indices.
    IndexRemove(parent, node);
    if (node->PrevSibling)
        node->PrevSibling->NextSibling = node->NextSibling;
    else
        parent->FirstChild = node->NextSibling;
    if (node->NextSibling) {
        node->NextSibling->PrevSibling = node->PrevSibling;
        // Only a removal before the end shifts the indices of later siblings.
        parent->States |= kIndexDirty;
    } else {
        parent->LastChild = node->PrevSibling;
    }
    --parent->ChildCount;
    // The root keeps its flag. A node emptied by removal stops showing an expand button.
    if (parent->ChildCount == 0 && parent != root_)
        parent->States &= ~vsHasChildren;
    node->Parent = node->PrevSibling = node->NextSibling = nullptr;
    // The detached node keeps its own totals, so it can be linked elsewhere with its subtree
    // intact.
    AdjustTotals(parent, -node->TotalHeight, -static_cast<int64_t>(node->TotalCount));
}

PVirtualNode TBaseVirtualTree::AddChild(PVirtualNode parent, uint64_t key)
{
    PVirtualNode node = MakeNode();
    // Set before Link so that IndexInsert files it under this key and not the default one.
    node->Key = key; // filed under its key at once
    Link(node, parent ? parent : root_, TVTNodeAttachMode::amAddChildLast);
    return node;
}

PVirtualNode TBaseVirtualTree::InsertNode(PVirtualNode node, TVTNodeAttachMode mode)
{
    // A null target means the root. Inserting beside the root becomes appending a top-level node.
    if (!node)
        node = root_;
    if (node == root_ && (mode == TVTNodeAttachMode::amInsertBefore || mode == TVTNodeAttachMode::amInsertAfter))
        mode = TVTNodeAttachMode::amAddChildLast;
    // Returns before MakeNode, so nothing is allocated.
    if (mode == TVTNodeAttachMode::amNoWhere)
        return nullptr;
    PVirtualNode created = MakeNode();
    Link(created, node, mode);
    return created;
}

void TBaseVirtualTree::DeleteSubtree(PVirtualNode node)
{
    // Post-order without recursion: deep trees never exhaust the stack.
    PVirtualNode n = node;
    // Descends to a leaf and frees it, then climbs to its parent. The freed node was its parent's
    // first child, so the parent's FirstChild now points at the next sibling, and the next pass
    // descends into that sibling's subtree or, if none is left, frees the parent.
    while (true) {
        while (n->FirstChild)
            n = n->FirstChild;
        PVirtualNode parent = n->Parent;
        const bool last = n == node;
        // Callers unlink the top node first, so its Parent is null and the ancestors' links and
        // totals are left to Unlink.
        if (parent) {
            parent->FirstChild = n->NextSibling;
            if (n->NextSibling)
                n->NextSibling->PrevSibling = nullptr;
            else
                parent->LastChild = nullptr;
        }
        // Each freed node is removed from the selection count and from every tree-wide pointer, so
        // focus, anchor, hot, pressed and drop-target never refer to freed memory.
        if (n->States & vsSelected)
            --selectedCount_;
        // Skips the hash lookup in the common case of no taken-out nodes.
        if (!takenOut_.empty())
            takenOut_.erase(n);
        if (n == focusedNode_)
            focusedNode_ = nullptr;
        if (n == anchorNode_)
            anchorNode_ = nullptr;
        if (n == hotNode_)
            hotNode_ = nullptr;
        if (n == pressedNode_)
            pressedNode_ = nullptr;
        if (n == dropTarget_)
            dropTarget_ = nullptr;
        // Marked before FreeNode, so a DeleteNode from the free handler on this node returns at
        // once.
        n->States |= vsDeleting;
        FreeNode(n);
        if (last)
            return;
        // The parent's next child (or, when none is left, the parent itself) is next.
        n = parent;
    }
}

void TBaseVirtualTree::DeleteNode(PVirtualNode node)
{
    if (!node)
        return;
    // The root itself is never freed here; only its children go.
    if (node == root_) {
        DeleteChildren(root_);
        return;
    }
    if (node->States & vsDeleting)
        return;
    // The focus and selection before the delete are recorded so that the events below fire only
    // for a real loss. They fire after EndUpdate, when the tree is consistent again.
    const bool hadFocus = focusedNode_ != nullptr;
    const uint32_t selectedBefore = selectedCount_;
    BeginUpdate();
    Unlink(node);
    DeleteSubtree(node);
    EndUpdate();
    if (hadFocus && !focusedNode_ && OnFocusChanged)
        OnFocusChanged(this, nullptr, focusedColumn_);
    if (selectedCount_ != selectedBefore && OnChange)
        OnChange(this, nullptr);
}

void TBaseVirtualTree::DeleteChildren(PVirtualNode node)
{
    if (!node)
        node = root_;
    const bool hadFocus = focusedNode_ != nullptr;
    const uint32_t selectedBefore = selectedCount_;
    BeginUpdate();
    // Removing from the end keeps Unlink on its append path, so the remaining siblings never get
    // marked for renumbering.
    while (PVirtualNode c = node->LastChild) {
        Unlink(c);
        DeleteSubtree(c);
    }
    // No child is left to index.
    DropKeyIndex(node);
    EndUpdate();
    if (hadFocus && !focusedNode_ && OnFocusChanged)
        OnFocusChanged(this, nullptr, focusedColumn_);
    if (selectedCount_ != selectedBefore && OnChange)
        OnChange(this, nullptr);
}

void TBaseVirtualTree::DestroyNodes()
{
    // Tears everything down with no update bracket and no focus or change events. Afterwards root_
    // is null, so no other tree call may follow.
    while (PVirtualNode c = root_->LastChild) {
        Unlink(c);
        DeleteSubtree(c);
    }
    // The root never passes through FreeNode, so its index is freed here.
    delete root_->KeyIndex;
    delete root_;
    root_ = nullptr;
}

void TBaseVirtualTree::Clear()
{
    DeleteChildren(root_);
    // Scrolling and the typed search text start over with the empty list.
    offsetY_ = 0;
    offsetX_ = 0;
    searchBuffer_.clear();
    StructureChanged();
}

void TBaseVirtualTree::MoveTo(PVirtualNode source, PVirtualNode target, TVTNodeAttachMode mode)
{
    if (!source || source == root_ || mode == TVTNodeAttachMode::amNoWhere)
        return;
    if (!target)
        target = root_;
    // Same redirection as in InsertNode: the root has no siblings.
    if (target == root_ && (mode == TVTNodeAttachMode::amInsertBefore || mode == TVTNodeAttachMode::amInsertAfter))
        mode = TVTNodeAttachMode::amAddChildLast;
    // The target may not lie inside the moved subtree.
    for (PVirtualNode p = target; p; p = p->Parent)
        if (p == source)
            return;
    // Unlink and Link both report a structure change. The bracket merges them into one, and the
    // node's key is moved from its old parent's index to the new one.
    BeginUpdate();
    Unlink(source);
    Link(source, target, mode);
    EndUpdate();
}

void TBaseVirtualTree::InitNode(PVirtualNode node)
{
    // The flag is set before the handler runs, so a handler that reaches this node again does not
    // reinitialize it.
    if (!node || node == root_ || (node->States & vsInitialized))
        return;
    node->States |= vsInitialized;
    TVTInitNodeFlags flags = 0;
    // Top-level nodes are passed a null parent, never the root.
    if (OnInitNode)
        OnInitNode(this, node->Parent == root_ ? nullptr : node->Parent, node, flags);
    if (flags & ivsHasChildren)
        node->States |= vsHasChildren;
    if (flags & ivsDisabled)
        node->States |= vsDisabled;
    // Expands through the core without events, since a node being initialized is not being
    // expanded by the user.
    if (flags & ivsExpanded)
        SetExpandedCore(node, true, false);
    // Selects directly, without SetSelected: no OnChange, and no clearing of other nodes in
    // single-select mode.
    if ((flags & ivsSelected) && !(node->States & vsSelected)) {
        node->States |= vsSelected;
        ++selectedCount_;
    }
}

void TBaseVirtualTree::ValidateNode(PVirtualNode node, bool recursive)
{
    if (!node)
        node = root_;
    InitNode(node);
    if (!recursive)
        return;
    // Walks the whole subtree in pre-order, expanded or not. For the root, InitNode returns early
    // and only the descendants are initialized.
    for (PVirtualNode n = node->FirstChild; n; n = GetNextInSubtree(n, node))
        InitNode(n);
}

// ---- navigation ----------------------------------------------------------------------

PVirtualNode TBaseVirtualTree::GetFirstChild(PVirtualNode node) const { return (node ? node : root_)->FirstChild; }

PVirtualNode TBaseVirtualTree::GetLastChild(PVirtualNode node) const { return (node ? node : root_)->LastChild; }

// The deepest last descendant, which is the end of pre-order. For an empty tree the walk stays at
// the root and null is returned.
PVirtualNode TBaseVirtualTree::GetLast(PVirtualNode node) const
{
    PVirtualNode n = node ? node : root_;
    while (n->LastChild)
        n = n->LastChild;
    return n == root_ ? nullptr : n;
}

// Pre-order successor: the first child, otherwise the next sibling of the node or of its nearest
// ancestor that has one. After the last node the climb reaches the root and null is returned.
PVirtualNode TBaseVirtualTree::GetNext(PVirtualNode node) const
{
    if (!node)
        return nullptr;
    if (node->FirstChild)
        return node->FirstChild;
    for (PVirtualNode n = node; n && n != root_; n = n->Parent)
        if (n->NextSibling)
            return n->NextSibling;
    return nullptr;
}

// As GetNext, but the climb stops below top, so top's own siblings are never returned. With
// skipChildren the node's subtree is passed over.
PVirtualNode TBaseVirtualTree::GetNextInSubtree(PVirtualNode node, PVirtualNode top, bool skipChildren) const
{
    if (!node)
        return nullptr;
    if (!top)
        top = root_;
    if (!skipChildren && node->FirstChild)
        return node->FirstChild;
    for (PVirtualNode n = node; n && n != top; n = n->Parent)
        if (n->NextSibling)
            return n->NextSibling;
    return nullptr;
}

// Pre-order predecessor: the deepest last descendant of the previous sibling, otherwise the
// parent. The first top-level node has none.
PVirtualNode TBaseVirtualTree::GetPrevious(PVirtualNode node) const
{
    if (!node || node == root_)
        return nullptr;
    if (node->PrevSibling) {
        PVirtualNode n = node->PrevSibling;
        while (n->LastChild)
            n = n->LastChild;
        return n;
    }
    return node->Parent == root_ ? nullptr : node->Parent;
}

// Shown in the list only when the node and every ancestor are visible and every ancestor is
// expanded.
bool TBaseVirtualTree::FullyVisible(PVirtualNode node) const
{
    if (!node || node == root_ || !(node->States & vsVisible))
        return false;
    for (PVirtualNode p = node->Parent; p && p != root_; p = p->Parent)
        if (!(p->States & vsExpanded) || !(p->States & vsVisible))
            return false;
    return true;
}

PVirtualNode TBaseVirtualTree::GetFirstVisible() const
{
    for (PVirtualNode c = root_->FirstChild; c; c = c->NextSibling)
        if (c->States & vsVisible)
            return c;
    return nullptr;
}

PVirtualNode TBaseVirtualTree::GetNextVisible(PVirtualNode node) const
{
    if (!node || node == root_)
        return nullptr;
    // Children are entered only under an expanded, visible node. Otherwise the search moves to the
    // next visible sibling of the node or of an ancestor.
    if ((node->States & vsExpanded) && (node->States & vsVisible))
        for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling)
            if (c->States & vsVisible)
                return c;
    for (PVirtualNode n = node; n && n != root_; n = n->Parent)
        for (PVirtualNode s = n->NextSibling; s; s = s->NextSibling)
            if (s->States & vsVisible)
                return s;
    return nullptr;
}

PVirtualNode TBaseVirtualTree::GetPreviousVisible(PVirtualNode node) const
{
    if (!node || node == root_)
        return nullptr;
    // Hidden siblings are skipped. The nearest visible one stands for its last shown descendant.
    for (PVirtualNode s = node->PrevSibling; s; s = s->PrevSibling) {
        if (!(s->States & vsVisible))
            continue;
        // The last shown node of the sibling's subtree.
        PVirtualNode n = s;
        // Descends while the node is expanded and has a visible child. A collapsed or childless
        // node ends the descent.
        while ((n->States & vsExpanded)) {
            PVirtualNode last = nullptr;
            for (PVirtualNode c = n->LastChild; c; c = c->PrevSibling)
                if (c->States & vsVisible) {
                    last = c;
                    break;
                }
            if (!last)
                break;
            n = last;
        }
        return n;
    }
    return node->Parent == root_ ? nullptr : node->Parent;
}

// The end of the shown list: the last visible top-level node, followed down through expanded nodes
// to their last visible child.
PVirtualNode TBaseVirtualTree::GetLastVisible() const
{
    PVirtualNode last = nullptr;
    for (PVirtualNode c = root_->LastChild; c; c = c->PrevSibling)
        if (c->States & vsVisible) {
            last = c;
            break;
        }
    if (!last)
        return nullptr;
    PVirtualNode n = last;
    while (n->States & vsExpanded) {
        PVirtualNode child = nullptr;
        for (PVirtualNode c = n->LastChild; c; c = c->PrevSibling)
            if (c->States & vsVisible) {
                child = c;
                break;
            }
        if (!child)
            break;
        n = child;
    }
    return n;
}

// ---- states --------------------------------------------------------------------------

void TBaseVirtualTree::FireExpandEvent(PVirtualNode node, bool expanded)
{
    // During an update only the kind of change is recorded. EndUpdate reports each kind once, with
    // the root as node.
    if (updateCount_ > 0) {
        (expanded ? pendingExpanded_ : pendingCollapsed_) = true;
        return;
    }
    if (expanded && OnExpanded)
        OnExpanded(this, node);
    if (!expanded && OnCollapsed)
        OnCollapsed(this, node);
}

void TBaseVirtualTree::SetExpandedCore(PVirtualNode node, bool value, bool fire)
{
    // Nothing happens, not even the asking events, when the state would not change.
    if (!node || node == root_ || ((node->States & vsExpanded) != 0) == value)
        return;
    if (fire) {
        bool allowed = true;
        // The expanding and collapsing handlers may veto by clearing allowed. Without fire they
        // are not asked.
        if (value && OnExpanding)
            OnExpanding(this, node, allowed);
        if (!value && OnCollapsing)
            OnCollapsing(this, node, allowed);
        if (!allowed)
            return;
    }
    if (value)
        node->States |= vsExpanded;
    else
        node->States &= ~vsExpanded;
    RecomputeTotalHeight(node);
    // Collapsing can hide selected descendants of taken-out nodes. They are deselected, and the
    // change event follows the collapse event.
    const bool deselected = !value && DeselectHiddenTakenOut();
    if (fire)
        FireExpandEvent(node, value);
    if (deselected && OnChange)
        OnChange(this, nullptr);
}

void TBaseVirtualTree::SetExpanded(PVirtualNode node, bool value) { SetExpandedCore(node, value, true); }

void TBaseVirtualTree::ToggleNode(PVirtualNode node)
{
    if (node && node != root_)
        SetExpanded(node, !(node->States & vsExpanded));
}

void TBaseVirtualTree::SetSubtreeExpanded(PVirtualNode top, bool value)
{
    // Every node with children of the subtree (and the top) takes the flag; the heights
    // are then recomputed bottom-up. The caller adjusts the nodes above.
    std::vector<PVirtualNode> order{top};
    // The subtree is listed in pre-order, and reading it backwards visits every child before its
    // parent. Each OwnTotalHeight therefore sums totals that are already up to date.
    for (PVirtualNode n = top->FirstChild; n; n = GetNextInSubtree(n, top))
        order.push_back(n);
    for (PVirtualNode n : order)
        if (n != root_ && n->ChildCount > 0) {
            if (value)
                n->States |= vsExpanded;
            else
                n->States &= ~vsExpanded;
        }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        (*it)->TotalHeight = OwnTotalHeight(*it);
}

void TBaseVirtualTree::FullExpand(PVirtualNode node)
{
    PVirtualNode top = node ? node : root_;
    // The total before the change gives the difference to pass up the ancestors. For the root, the
    // structure notice is enough.
    const int64_t before = top->TotalHeight;
    SetSubtreeExpanded(top, true);
    if (top->Parent)
        AdjustTotals(top->Parent, top->TotalHeight - before, 0);
    else
        StructureChanged();
    // One event for the whole subtree, fired even when nothing was collapsed before.
    FireExpandEvent(top, true);
}

void TBaseVirtualTree::FullCollapse(PVirtualNode node)
{
    PVirtualNode top = node ? node : root_;
    const int64_t before = top->TotalHeight;
    SetSubtreeExpanded(top, false);
    if (top->Parent)
        AdjustTotals(top->Parent, top->TotalHeight - before, 0);
    else
        StructureChanged();
    // Selected nodes now hidden under collapsed taken-out nodes are deselected.
    const bool deselected = DeselectHiddenTakenOut();
    FireExpandEvent(top, false);
    if (deselected && OnChange)
        OnChange(this, nullptr);
}

bool TBaseVirtualTree::HasChildren(PVirtualNode node) const
{
    if (!node)
        return root_->ChildCount > 0;
    // vsHasChildren lets a node show an expand button before its children exist, for example until
    // OnInitNode adds them.
    return node->ChildCount > 0 || (node->States & vsHasChildren);
}

void TBaseVirtualTree::SetHasChildren(PVirtualNode node, bool value)
{
    if (!node || node == root_)
        return;
    // The flag cannot be cleared while real children exist.
    if (value)
        node->States |= vsHasChildren;
    else if (node->ChildCount == 0)
        node->States &= ~vsHasChildren;
    Invalidate();
}

void TBaseVirtualTree::SetIsVisible(PVirtualNode node, bool value)
{
    if (!node || node == root_ || ((node->States & vsVisible) != 0) == value)
        return;
    if (value)
        node->States |= vsVisible;
    else
        node->States &= ~vsVisible;
    // A hidden node contributes 0. Hiding a node with a 20-pixel row lowers every shown ancestor's
    // total by 20 through RecomputeTotalHeight.
    RecomputeTotalHeight(node);
}

void TBaseVirtualTree::SetIsDisabled(PVirtualNode node, bool value)
{
    if (!node || node == root_)
        return;
    if (value)
        node->States |= vsDisabled;
    else
        node->States &= ~vsDisabled;
    InvalidateNode(node);
}

void TBaseVirtualTree::SetNodeHeight(PVirtualNode node, uint32_t height)
{
    if (!node || node == root_ || node->NodeHeight == height)
        return;
    node->NodeHeight = height;
    RecomputeTotalHeight(node);
}

void TBaseVirtualTree::SetDefaultNodeHeight(uint32_t height)
{
    // Applies only to nodes created afterwards, and is at least 1.
    defaultNodeHeight_ = std::max<uint32_t>(height, 1);
}

void TBaseVirtualTree::SetCheckType(PVirtualNode node, TCheckType type)
{
    if (!node || node == root_ || node->CheckType == type)
        return;
    node->CheckType = type;
    InvalidateNode(node);
}

void TBaseVirtualTree::SetCheckState(PVirtualNode node, TCheckState state)
{
    if (!node || node == root_ || node->CheckState == state)
        return;
    node->CheckState = state;
    InvalidateNode(node);
}

void TBaseVirtualTree::ToggleCheck(PVirtualNode node)
{
    if (!node || node == root_ || node->CheckType == TCheckType::ctNone || (node->States & vsDisabled))
        return;
    // Always the opposite of the current state.
    TCheckState next = IsChecked(node->CheckState) ? TCheckState::csUncheckedNormal : TCheckState::csCheckedNormal;
    // A checked radio button cannot be unchecked by itself, and the handler is not asked.
    if (node->CheckType == TCheckType::ctRadioButton && IsChecked(node->CheckState))
        return; // a radio button is cleared by checking a sibling
    bool allowed = true;
    if (OnChecking)
        OnChecking(this, node, next, allowed);
    if (!allowed)
        return;
    // The other radio buttons among the siblings are cleared directly, with no events of their
    // own.
    if (node->CheckType == TCheckType::ctRadioButton && IsChecked(next))
        for (PVirtualNode s = node->Parent ? node->Parent->FirstChild : nullptr; s; s = s->NextSibling)
            if (s != node && s->CheckType == TCheckType::ctRadioButton)
                s->CheckState = TCheckState::csUncheckedNormal;
    node->CheckState = next;
    // Checking a tri-state box passes its new state to every tri-state descendant. Each tri-state
    // ancestor is then recomputed from its children, up to the first non-tri-state one.
    if (node->CheckType == TCheckType::ctTriStateCheckBox && (autoOptions_ & toAutoTristateTracking)) {
        // Children follow the parent; the parent shows mixed when its children differ.
        for (PVirtualNode c = GetNext(node); c && GetNodeLevel(c) > GetNodeLevel(node); c = GetNext(c))
            if (c->CheckType == TCheckType::ctTriStateCheckBox)
                c->CheckState = next;
        for (PVirtualNode p = node->Parent; p && p != root_ && p->CheckType == TCheckType::ctTriStateCheckBox;
             p = p->Parent) {
            // All children checked gives checked, any checked or mixed child gives mixed, and
            // otherwise the result is unchecked. For example, three children with one checked make
            // the parent mixed.
            bool any = false, all = true;
            for (PVirtualNode c = p->FirstChild; c; c = c->NextSibling) {
                const bool on = IsChecked(c->CheckState);
                any = any || on || c->CheckState == TCheckState::csMixedNormal;
                all = all && on;
            }
            p->CheckState = all ? TCheckState::csCheckedNormal
                                : (any ? TCheckState::csMixedNormal : TCheckState::csUncheckedNormal);
        }
    }
    Invalidate();
    if (OnChecked)
        OnChecked(this, node);
}

// ---- selection and focus -------------------------------------------------------------

void TBaseVirtualTree::SelectionChanged(PVirtualNode node)
{
    InvalidateNode(node);
    if (OnChange)
        OnChange(this, node);
}

void TBaseVirtualTree::SetSelected(PVirtualNode node, bool value)
{
    if (!node || node == root_ || ((node->States & vsSelected) != 0) == value)
        return;
    // Single-select mode clears the old selection first. ClearSelection fires its own change event
    // before this one.
    if (value && !(selectionOptions_ & toMultiSelect) && selectedCount_ > 0)
        ClearSelection();
    if (value) {
        node->States |= vsSelected;
        ++selectedCount_;
    } else {
        node->States &= ~vsSelected;
        --selectedCount_;
    }
    SelectionChanged(node);
}

void TBaseVirtualTree::DeselectAll(PVirtualNode except)
{
    // Each call starts a new selection and forgets nodes taken out of the previous one.
    ++selectionStarts_;
    takenOut_.clear();
    // The usual case, one selected node that has the focus, needs no walk.
    if (selectedCount_ == 1 && focusedNode_ && (focusedNode_->States & vsSelected)) {
        if (focusedNode_ != except) {
            focusedNode_->States &= ~vsSelected;
            selectedCount_ = 0;
        }
        return;
    }
    // The walk stops as soon as only the excepted node, if it is selected, remains. Without this,
    // the walk would run to the end of the tree. This method sends no events and repaints nothing;
    // its callers do.
    const uint32_t keep = except && (except->States & vsSelected) ? 1 : 0;
    for (PVirtualNode n = GetFirst(); n && selectedCount_ > keep; n = GetNext(n))
        if (n != except && (n->States & vsSelected)) {
            n->States &= ~vsSelected;
            --selectedCount_;
        }
}

void TBaseVirtualTree::ToggleSelected(PVirtualNode node)
{
    if (!node || node == root_)
        return;
    if (!(node->States & vsSelected)) {
        // Selecting again undoes an earlier take-out.
        takenOut_.erase(node);
        SetSelected(node, true);
        return;
    }
    node->States &= ~vsSelected;
    --selectedCount_;
    // Recorded so that hidden selected descendants can be dropped now and at later collapses. The
    // change event fires whether or not any were dropped.
    takenOut_.insert(node);
    DeselectHiddenTakenOut();
    SelectionChanged(node);
}

bool TBaseVirtualTree::TakenOut(PVirtualNode node) const
{
    // A node counts as taken out only while it stays unselected.
    return node && !(node->States & vsSelected) && takenOut_.count(node) != 0;
}

std::vector<PVirtualNode> TBaseVirtualTree::TakenOutNodes() const
{
    std::vector<PVirtualNode> out;
    for (PVirtualNode n : takenOut_)
        if (!(n->States & vsSelected))
            out.push_back(n);
    return out;
}

bool TBaseVirtualTree::DeselectHiddenTakenOut()
{
    bool changed = false;
    for (PVirtualNode top : takenOut_) {
        // Only collapsed, unselected taken-out nodes hide their selected descendants. With nothing
        // selected there is nothing to drop.
        if ((top->States & (vsSelected | vsExpanded)) || selectedCount_ == 0)
            continue;
        for (PVirtualNode n = top->FirstChild; n; n = GetNextInSubtree(n, top))
            if (n->States & vsSelected) {
                n->States &= ~vsSelected;
                --selectedCount_;
                changed = true;
            }
    }
    // The set itself is kept. Callers use the result to decide on a change event.
    return changed;
}

void TBaseVirtualTree::ClearSelection()
{
    // An empty selection causes no repaint and no event.
    if (selectedCount_ == 0)
        return;
    DeselectAll(nullptr);
    Invalidate();
    if (OnChange)
        OnChange(this, nullptr);
}

void TBaseVirtualTree::SelectAll(bool visibleOnly)
{
    // Only a multi-select tree can select all. The change event fires even when every node was
    // already selected.
    if (!(selectionOptions_ & toMultiSelect))
        return;
    for (PVirtualNode n = visibleOnly ? GetFirstVisible() : GetFirst(); n;
         n = visibleOnly ? GetNextVisible(n) : GetNext(n))
        if (!(n->States & vsSelected)) {
            n->States |= vsSelected;
            ++selectedCount_;
        }
    Invalidate();
    if (OnChange)
        OnChange(this, nullptr);
}

PVirtualNode TBaseVirtualTree::GetFirstSelected() const
{
    // The count avoids a full walk of the tree when nothing is selected.
    if (selectedCount_ == 0)
        return nullptr;
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
        if (n->States & vsSelected)
            return n;
    return nullptr;
}

// Pre-order search after the node, so a null node gives null.
PVirtualNode TBaseVirtualTree::GetNextSelected(PVirtualNode node) const
{
    for (PVirtualNode n = GetNext(node); n; n = GetNext(n))
        if (n->States & vsSelected)
            return n;
    return nullptr;
}

// Nodes in tree order, collected with the first and next selected walks.
std::vector<PVirtualNode> TBaseVirtualTree::GetSortedSelection() const
{
    std::vector<PVirtualNode> out;
    out.reserve(selectedCount_);
    for (PVirtualNode n = GetFirstSelected(); n; n = GetNextSelected(n))
        out.push_back(n);
    return out;
}

void TBaseVirtualTree::SetFocusedNode(PVirtualNode node)
{
    // The root stands for no focus.
    if (node == root_)
        node = nullptr;
    if (node == focusedNode_)
        return;
    PVirtualNode old = focusedNode_;
    focusedNode_ = node;
    // Both the old and the new row are repainted.
    InvalidateNode(old);
    InvalidateNode(node);
    if (OnFocusChanged)
        OnFocusChanged(this, node, focusedColumn_);
}

void TBaseVirtualTree::SetFocusedColumn(int column)
{
    if (column == focusedColumn_)
        return;
    focusedColumn_ = column;
    // Column focus is reported only when a node holds the focus.
    if (focusedNode_ && OnFocusChanged)
        OnFocusChanged(this, focusedNode_, column);
}

void TBaseVirtualTree::SelectRange(PVirtualNode from, PVirtualNode to, bool keepOthers)
{
    // A missing start selects from the end node alone.
    if (!from)
        from = to;
    if (!keepOthers)
        DeselectAll(nullptr);
    // The range always runs downward in the list. GetNodeTop gives -1 for nodes that are not
    // shown, so such a node sorts first.
    if (GetNodeTop(from) > GetNodeTop(to))
        std::swap(from, to);
    // Only shown nodes between the two ends are selected. For example, from row 3 to row 1 the
    // nodes are swapped and rows 1, 2 and 3 are selected.
    for (PVirtualNode n = from; n; n = GetNextVisible(n)) {
        if (!(n->States & vsSelected)) {
            n->States |= vsSelected;
            ++selectedCount_;
        }
        if (n == to)
            break;
    }
    Invalidate();
    if (OnChange)
        OnChange(this, to);
}

void TBaseVirtualTree::ClickNode(PVirtualNode node, TShiftState shift, bool rightButton)
{
    const bool multi = (selectionOptions_ & toMultiSelect) != 0;
    // Ctrl toggles the clicked node and makes it the anchor for later shift-clicks.
    if (multi && (shift & vcl::ssCtrl) && !rightButton) {
        ToggleSelected(node);
        anchorNode_ = node;
    } else if (multi && (shift & vcl::ssShift) && !rightButton) {
        // A range from the anchor, or from the clicked node when there is no anchor, to the
        // clicked node.
        SelectRange(anchorNode_ ? anchorNode_ : node, node, (shift & vcl::ssCtrl) != 0);
    } else if ((node->States & vsSelected) && selectedCount_ > 1) {
        // Keep the selection for a drag; a plain click selects the node alone on release.
        pendingClickSelect_ = !rightButton;
        anchorNode_ = node;
    } else if (!(node->States & vsSelected) || selectedCount_ != 1) {
        // Selects the clicked node alone, keeping its state if it was already selected.
        DeselectAll(node);
        Invalidate();
        if (!(node->States & vsSelected)) {
            node->States |= vsSelected;
            ++selectedCount_;
        }
        anchorNode_ = node;
        SelectionChanged(node);
    } else {
        // The node is the one selected already: the click begins the selection afresh
        // all the same.
        ++selectionStarts_;
        takenOut_.clear();
    }
    // The focus follows the click in every case.
    SetFocusedNode(node);
}

void TBaseVirtualTree::MoveFocus(PVirtualNode node, TShiftState shift)
{
    if (!node)
        return;
    const bool multi = (selectionOptions_ & toMultiSelect) != 0;
    // Shift in a multi-select tree selects from the anchor, or the focus, to the new node and
    // replaces the old selection. Ctrl moves only the focus.
    if (multi && (shift & vcl::ssShift))
        SelectRange(anchorNode_ ? anchorNode_ : focusedNode_, node, false);
    else if (!(shift & vcl::ssCtrl)) {
        // A plain move selects the new node alone and makes it the anchor.
        DeselectAll(node);
        if (!(node->States & vsSelected)) {
            node->States |= vsSelected;
            ++selectedCount_;
        }
        anchorNode_ = node;
        SelectionChanged(node);
    }
    SetFocusedNode(node);
    // The newly focused node is always scrolled into view.
    ScrollIntoView(node, false);
}

// ---- updates and sorting -------------------------------------------------------------

void TBaseVirtualTree::BeginUpdate() { ++updateCount_; }

void TBaseVirtualTree::EndUpdate()
{
    // Only the outermost EndUpdate reports. An unmatched call is ignored.
    if (updateCount_ == 0 || --updateCount_ > 0)
        return;
    // A structure change recorded during the update is reported once, now.
    if (structureDirty_) {
        structureDirty_ = false;
        StructureChanged();
    }
    const bool expanded = pendingExpanded_;
    const bool collapsed = pendingCollapsed_;
    // The flags are cleared before the handlers run, so a handler that opens its own update starts
    // clean.
    pendingExpanded_ = pendingCollapsed_ = false;
    if (expanded && OnExpanded)
        OnExpanded(this, root_);
    if (collapsed && OnCollapsed)
        OnCollapsed(this, root_);
}

void TBaseVirtualTree::SortNodes(std::vector<PVirtualNode>& nodes, int column, bool descending)
{
    // Equal nodes keep their order of creation, whatever the direction.
    auto less = [&](PVirtualNode a, PVirtualNode b) {
        // Without a compare handler r stays 0, and nodes sort by creation order.
        int r = 0;
        if (OnCompareNodes)
            OnCompareNodes(this, a, b, column, r);
        if (descending)
            r = -r;
        if (r != 0)
            return r < 0;
        // Ties keep creation order even when descending, because only r is negated, never the Seq
        // test.
        return a->Seq < b->Seq;
    };
    // A list refilled with the same rows is in order already: one pass tells (and
    // stops at the first pair out of order).
    if (std::is_sorted(nodes.begin(), nodes.end(), less))
        return;
    std::vector<TVTSortKey> keys;
    if (OnGetSortKeys) {
        keys.reserve(nodes.size());
        // The handler may supply one precomputed key per node. A false return or a wrong count
        // falls back to the compare handler.
        if (!OnGetSortKeys(this, nodes, column, keys) || keys.size() != nodes.size())
            keys.clear();
    }
    if (keys.empty()) {
        std::stable_sort(nodes.begin(), nodes.end(), less);
        return;
    }
    struct TKeyed {
        TVTSortKey key;
        uint64_t seq;
        PVirtualNode node;
    };
    // Keys are compared directly, without calling a handler for every comparison.
    std::vector<TKeyed> keyed(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        keyed[i] = {keys[i], nodes[i]->Seq, nodes[i]};
    // Creation order breaks every tie: the order is total, a plain sort keeps it.
    std::sort(keyed.begin(), keyed.end(), [descending](const TKeyed& a, const TKeyed& b) {
        // Descending reverses only the key test, so equal keys still come out in creation order.
        if (a.key != b.key)
            return descending ? b.key < a.key : a.key < b.key;
        return a.seq < b.seq;
    });
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = keyed[i].node;
}

void TBaseVirtualTree::Sort(PVirtualNode node, int column, TSortDirection direction, bool recursive)
{
    PVirtualNode parent = node ? node : root_;
    std::vector<PVirtualNode> stack{parent};
    std::vector<PVirtualNode> kids;
    while (!stack.empty()) {
        PVirtualNode p = stack.back();
        stack.pop_back();
        // A parent with zero or one child has nothing to reorder.
        if (p->ChildCount > 1) {
            kids.clear();
            for (PVirtualNode c = p->FirstChild; c; c = c->NextSibling) {
                // Each child is initialized before it is compared, so the handlers see its
                // initialized state.
                InitNode(c);
                kids.push_back(c);
            }
            SortNodes(kids, column, direction == TSortDirection::sdDescending);
            PVirtualNode prev = nullptr;
            uint32_t i = 0;
            // Children are relinked in sorted order with fresh indices, which is why the dirty
            // flag can be cleared.
            for (PVirtualNode c : kids) {
                c->PrevSibling = prev;
                c->NextSibling = nullptr;
                c->Index = i++;
                if (prev)
                    prev->NextSibling = c;
                prev = c;
            }
            p->FirstChild = kids.front();
            p->LastChild = kids.back();
            p->States &= ~kIndexDirty;
            // An index without repeated keys maps each key to its only node, so order does not
            // matter. With repeats, the first sibling of a key may have changed, so the index is
            // dropped.
            if (p->KeyIndex && p->KeyIndex->duplicates)
                DropKeyIndex(p);
        }
        // Recursion uses an explicit stack of parents that have children, so depth costs no native
        // stack.
        if (recursive)
            for (PVirtualNode c = p->FirstChild; c; c = c->NextSibling)
                if (c->ChildCount > 0)
                    stack.push_back(c);
    }
    // Reordering changes neither heights nor counts, so a repaint is enough.
    Invalidate();
}

void TBaseVirtualTree::SortTree(int column, TSortDirection direction) { Sort(nullptr, column, direction, true); }

// ---- geometry ------------------------------------------------------------------------

int64_t TBaseVirtualTree::GetNodeTop(PVirtualNode node) const
{
    // Nodes not shown have no place in the list and get -1.
    if (!FullyVisible(node))
        return -1;
    int64_t top = 0;
    // Adds the totals of all earlier siblings at each level, plus each ancestor's own row. For a
    // second child whose sibling totals 40, under a node X with a 20-pixel row that follows a
    // top-level node totalling 60, the top is 60 + 20 + 40 = 120.
    for (PVirtualNode n = node; n != root_; n = n->Parent) {
        for (PVirtualNode s = n->PrevSibling; s; s = s->PrevSibling)
            top += s->TotalHeight;
        if (n->Parent != root_)
            top += n->Parent->NodeHeight;
    }
    return top;
}

PVirtualNode TBaseVirtualTree::NodeAtListY(int64_t y, int64_t* nodeTop) const
{
    // y is in list coordinates and must fall within the total height.
    if (y < 0 || y >= root_->TotalHeight)
        return nullptr;
    // Whole subtrees above the point are passed by their heights.
    PVirtualNode parent = root_;
    int64_t top = 0;
    while (true) {
        PVirtualNode c = parent->FirstChild;
        for (; c; c = c->NextSibling) {
            // A child whose whole subtree ends at or above y is passed over by its total height
            // alone.
            if (top + c->TotalHeight > y)
                break;
            top += c->TotalHeight;
        }
        if (!c)
            return nullptr;
        // A y inside the child's own row hits that child. Otherwise y lies among its children,
        // below its row. With the tree above, y = 125 passes 60, descends past X's row to 80,
        // passes the first child to 120, and hits the second child.
        if (y < top + c->NodeHeight) {
            if (nodeTop)
                *nodeTop = top;
            return c;
        }
        top += c->NodeHeight;
        parent = c;
    }
}

PVirtualNode TBaseVirtualTree::GetNodeAt(int, int y) const
{
    if (y < 0)
        return nullptr;
    // x is not used, and the window y is shifted by the vertical scroll offset into list
    // coordinates.
    return NodeAtListY(static_cast<int64_t>(y) + offsetY_, nullptr);
}

// The node at the window's top edge.
PVirtualNode TBaseVirtualTree::TopNode() const { return GetNodeAt(0, 0); }

int TBaseVirtualTree::NodeIndent(PVirtualNode node) const
{
    if (!node || node == root_)
        return 0;
    // Top-level nodes get one step of indent only with toShowRoot. For example, level 2 with
    // indent 18 and toShowRoot gives 54.
    int level = static_cast<int>(GetNodeLevel(node));
    if (paintOptions_ & toShowRoot)
        ++level;
    return level * static_cast<int>(indent_);
}

void TBaseVirtualTree::SetIndent(uint32_t indent)
{
    indent_ = indent;
    Invalidate();
}

void TBaseVirtualTree::SetMargin(int margin)
{
    // Negative margins become 0.
    margin_ = std::max(margin, 0);
    Invalidate();
}

void TBaseVirtualTree::SetMiscOptions(TVTMiscOptions options)
{
    miscOptions_ = options;
    Invalidate();
}

void TBaseVirtualTree::SetPaintOptions(TVTPaintOptions options)
{
    paintOptions_ = options;
    Invalidate();
}

void TBaseVirtualTree::SetSelectionOptions(TVTSelectionOptions options)
{
    selectionOptions_ = options;
    // Leaving multi-select with several nodes selected keeps one: the focused node if it is
    // selected, otherwise the first selected. This fires one change event for the clear and one
    // for the reselect.
    if (!(options & toMultiSelect) && selectedCount_ > 1) {
        PVirtualNode keep = focusedNode_ && Selected(focusedNode_) ? focusedNode_ : GetFirstSelected();
        ClearSelection();
        SetSelected(keep, true);
    }
    Invalidate();
}

// ---- incremental search --------------------------------------------------------------

PVirtualNode TBaseVirtualTree::FindBySearch(PVirtualNode start, const std::u16string& text, bool includeStart)
{
    // Matching is left entirely to the handler. Without a handler, or with empty text, there is no
    // match.
    if (!OnIncrementalSearch || text.empty())
        return nullptr;
    const bool visibleOnly = incrementalSearch_ == TVTIncrementalSearch::isVisibleOnly;
    // Steps through all nodes or only shown ones, wrapping from the end to the start.
    auto next = [&](PVirtualNode n) {
        PVirtualNode r = visibleOnly ? GetNextVisible(n) : GetNext(n);
        return r ? r : (visibleOnly ? GetFirstVisible() : GetFirst());
    };
    if (!start)
        start = visibleOnly ? GetFirstVisible() : GetFirst();
    if (!start)
        return nullptr;
    PVirtualNode n = includeStart ? start : next(start);
    // At most one step per node, so a handler that never matches cannot make the search loop
    // forever.
    const uint32_t limit = root_->TotalCount;
    for (uint32_t steps = 0; n && steps < limit; ++steps) {
        InitNode(n);
        // Stays 1 unless the handler sets 0, so a handler that does not answer means no match.
        int result = 1;
        OnIncrementalSearch(this, n, text, result);
        if (result == 0)
            return n;
        n = next(n);
        // The search ends when it comes back to the start. Without includeStart the start node
        // itself is not tested again.
        if (n == start && steps > 0 && !includeStart)
            break;
        if (n == start && includeStart)
            break;
    }
    return nullptr;
}

PVirtualNode TBaseVirtualTree::SearchFor(const std::u16string& text)
{
    PVirtualNode found = FindBySearch(focusedNode_, text, true);
    if (!found)
        return nullptr;
    // With a search over all nodes, the match may lie under collapsed ancestors. They are expanded
    // so that the match can be shown.
    for (PVirtualNode p = found->Parent; p && p != root_; p = p->Parent)
        SetExpanded(p, true);
    // Moving without modifier keys selects the match alone and scrolls to it.
    MoveFocus(found, 0);
    return found;
}

void TBaseVirtualTree::IncrementalSearchKey(char16_t ch)
{
    const uint64_t now = rtl::Clock().ProcessMs();
    // A pause longer than the timeout starts a new text. A timeout of 0 never resets it.
    if (searchTimeout_ > 0 && now - lastSearchMs_ > searchTimeout_)
        searchBuffer_.clear();
    lastSearchMs_ = now;
    const std::u16string extended = searchBuffer_ + ch;
    // A longer text may still match the current node; a new text starts after it.
    PVirtualNode found = FindBySearch(focusedNode_, extended, !searchBuffer_.empty());
    if (!found)
        return;
    // Only a key that finds a match extends the buffer. A key that finds nothing is dropped.
    searchBuffer_ = extended;
    for (PVirtualNode p = found->Parent; p && p != root_; p = p->Parent)
        SetExpanded(p, true);
    MoveFocus(found, 0);
}

} // namespace vt
