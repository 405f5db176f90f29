// The editing commands of the directory tree frame: add, add child, edit, delete,
// move up and down, sort by name, move to root, drag and drop. Every command that
// writes entries opens at most one undo step, just before its first write, and checks
// the current user's rights on every entry it touches before anything changes.
#include "directories/CategoriesFrame.h"
#include "directories/EditType.h"
#include "platform/vcl/Dialogs.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <functional>

using namespace vcl;
using kelbo::TCategory;

bool TFrameCategories::LoadEntry(uint64_t id, TCategory& entry) const
{
    if (!db_)
        return false;
    const kelbo::TBaseEntry* stored = db_->FindEntry(id, kelbo::kPartDirectories);
    if (!stored || stored->ClassCode() != kelbo::kCategoryCode)
        return false;
    entry = *static_cast<const TCategory*>(stored);
    entry.LoadTexts(*db_);
    return true;
}

void TFrameCategories::Refuse(const std::u16string& text)
{
    MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}

// ---- add and edit -------------------------------------------------------------------

void TFrameCategories::AddEntry(uint64_t parentId)
{
    if (!initialized_)
        return;
    TObjectPtr<TFormEditType> editor(new TFormEditType(this));
    const uint64_t id = editor->Execute(0, parentId);
    if (id == 0)
        return;
    Fill();
    FocusEntry(id);
}

void TFrameCategories::BtAddClick()
{
    uint64_t parent = kind_;
    if (EntryRowFocused()) {
        TCategory focused;
        if (LoadEntry(Row(CategoriesTree->FocusedNode())->id, focused))
            parent = focused.parentId;
    }
    AddEntry(parent);
}

void TFrameCategories::BtAddSubClick()
{
    if (EntryRowFocused())
        AddEntry(Row(CategoriesTree->FocusedNode())->id);
}

void TFrameCategories::BtEditClick()
{
    if (!initialized_ || !EntryRowFocused())
        return;
    TObjectPtr<TFormEditType> editor(new TFormEditType(this));
    if (editor->Execute(Row(CategoriesTree->FocusedNode())->id, 0) != 0)
        Fill();
}

// ---- delete -------------------------------------------------------------------------

void TFrameCategories::BtDeleteClick()
{
    if (!initialized_ || !db_ || CategoriesTree->SelectedCount() == 0)
        return;
    std::vector<uint64_t> ids;
    GetSelectedIds(ids);
    if (ids.empty())
        return;
    // Every entry is checked before the first one goes: a refusal leaves all of them.
    std::u16string refusal;
    for (uint64_t id : ids) {
        if (!db_->MayDeleteCategory(id, false, &refusal)) {
            Refuse(refusal);
            return;
        }
    }
    const uint64_t step = db_->BeginUndoStep(kelbo::ukDelete);
    for (uint64_t id : ids) {
        // A parent deleted before its selected child moved the child up; it is still
        // there to be deleted.
        if (!db_->DeleteCategory(id, false, &refusal)) {
            db_->UndoStepOf(step);
            Fill();
            Refuse(refusal);
            return;
        }
    }
    Fill();
}

// ---- order --------------------------------------------------------------------------

void TFrameCategories::SwapPositions(CatNodeInfo* row, CatNodeInfo* other)
{
    if (!row || !other)
        return;
    std::swap(row->position, other->position);
    for (CatNodeInfo* r : {row, other}) {
        if (!r->isEntry)
            continue;
        auto it = order_.find(r->id);
        if (it != order_.end())
            it->second.position = r->position;
    }
    // A picker's numbers were only shown so far: they are stored with the user's own
    // first move, so the stored order is the one on the screen.
    StoreOrder();
}

void TFrameCategories::MoveFocused(bool up)
{
    vt::PVirtualNode node = CategoriesTree->FocusedNode();
    if (!node)
        return;
    SwapPositions(Row(node), Row(up ? CategoriesTree->GetPreviousSibling(node) : CategoriesTree->GetNextSibling(node)));
    CategoriesTree->Sort(node->Parent == CategoriesTree->RootNode() ? nullptr : node->Parent, 0,
                         vt::TSortDirection::sdAscending);
    StripeRows();
    UpdateButtons();
}

void TFrameCategories::BtUpClick() { MoveFocused(true); }

void TFrameCategories::BtDownClick() { MoveFocused(false); }

void TFrameCategories::BtSortClick()
{
    if (!initialized_ || !db_)
        return;
    // The whole directory is sorted, the rows a search hides included, so the stored
    // order stays one order.
    auto byName = [](const TCategory& a, const TCategory& b) { return a.name < b.name; };
    for (auto& [parent, list] : children_)
        std::stable_sort(list.begin(), list.end(), byName);
    // The top level mixes several roots: number it by name across them.
    std::vector<const TCategory*> top;
    for (uint64_t root : ShownRoots())
        if (const auto* list = ChildrenOf(root))
            for (const TCategory& c : *list)
                top.push_back(&c);
    std::stable_sort(top.begin(), top.end(), [](const TCategory* a, const TCategory* b) {
        return a->name != b->name ? a->name < b->name : a->Id() < b->Id();
    });
    uint32_t counter = 1;
    std::function<void(const TCategory&)> number = [&](const TCategory& entry) {
        if (const auto* list = ChildrenOf(entry.Id()))
            for (const TCategory& child : *list)
                number(child);
        order_[entry.Id()].position = counter++;
    };
    for (const TCategory* entry : top)
        number(*entry);
    StoreOrder();
    Fill();
}

// ---- moves --------------------------------------------------------------------------

bool TFrameCategories::MoveEntries(const std::vector<uint64_t>& ids, uint64_t parentId)
{
    uint64_t step = 0;
    for (uint64_t id : ids) {
        TCategory entry;
        if (!LoadEntry(id, entry))
            continue;
        if (step == 0)
            step = db_->BeginUndoStep(kelbo::ukEdit);
        entry.parentId = parentId;
        std::unique_ptr<kelbo::TBaseEntry> copy = std::make_unique<TCategory>(entry);
        if (db_->StoreEntry(copy, kelbo::CurrentStamp()) == 0) {
            db_->UndoStepOf(step);
            return false;
        }
    }
    return true;
}

void TFrameCategories::BtMoveToRootClick()
{
    if (!initialized_ || !db_)
        return;
    // Entries that are read-only for the current user (by their own flag or an
    // ancestor's) stay where they are; the others move together.
    std::vector<uint64_t> ids;
    for (const CatNodeInfo* row : SelectedEntryRows())
        if (!db_->IsCategoryReadOnly(row->id))
            ids.push_back(row->id);
    MoveEntries(ids, kind_);
    Fill();
}

bool TFrameCategories::CategoriesTreeDragAllowed(vt::PVirtualNode node)
{
    const CatNodeInfo* row = Row(node);
    return row && row->isEntry;
}

bool TFrameCategories::CategoriesTreeDragOver(TObject* source, vt::PVirtualNode target)
{
    if (source != CategoriesTree)
        return false;
    if (!target)
        return true;
    if (!Row(target)->isEntry)
        return false;
    for (vt::PVirtualNode n = target; n && n != CategoriesTree->RootNode(); n = n->Parent)
        if (CategoriesTree->Selected(n))
            return false;
    return true;
}

bool TFrameCategories::DropOn(vt::PVirtualNode target)
{
    if (!initialized_ || !db_)
        return false;
    const CatNodeInfo* targetRow = Row(target);
    const uint64_t parent = targetRow && targetRow->isEntry ? targetRow->id : kind_;
    if (targetRow && !targetRow->isEntry)
        return false;
    if (db_->IsCategoryReadOnly(parent))
        return false;
    std::vector<uint64_t> ids;
    for (const CatNodeInfo* row : SelectedEntryRows()) {
        // No entry may become its own ancestor: the target must not be the entry or
        // lie below it, whatever the tree showed while dragging.
        if (row->id == parent || db_->IsCategoryUnder(row->id, parent))
            return false;
        if (!db_->IsCategoryReadOnly(row->id))
            ids.push_back(row->id);
    }
    MoveEntries(ids, parent);
    Fill();
    return true;
}

void TFrameCategories::BtExpandAllClick()
{
    CategoriesTree->BeginUpdate();
    for (vt::PVirtualNode n = CategoriesTree->GetFirst(); n; n = CategoriesTree->GetNextSibling(n))
        CategoriesTree->FullExpand(n);
    CategoriesTree->EndUpdate();
    CategoriesTreeExpandedChanged();
}

void TFrameCategories::BtCollapseAllClick()
{
    CategoriesTree->FullCollapse(nullptr);
    CategoriesTreeExpandedChanged();
}
