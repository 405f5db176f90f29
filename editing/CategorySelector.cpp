// The category and tag selector.
#include "editing/CategorySelector.h"
#include "directories/TypesForms.h"
#include "services/Localization.h"
#include "shell/EntryDrawing.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;
using kelbo::TCategory;

namespace {
// The frame's and each slot button's width; the four buttons sit 36 pixels apart, so the last one
// ends at 3 x 36 + 26 = 134, which is exactly kTopHeight.
constexpr int kWidth = 338;
constexpr int kTopHeight = 134;
constexpr int kButtonHeight = 26;
// Height of a tag row; GetContentHeight multiplies it by the number of rows.
constexpr int kItemHeight = 22;
} // namespace

TFrameCategorySelector::TFrameCategorySelector(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameCategorySelector");
    SetAlignWithMargins(true);
    SetMargins(8, 8, 8, 8);
    SetBounds(0, 0, kWidth, 235);
    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"TagButtonIcons");

    Panel1 = new TPanel(this);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(TAlign::alClient);
    TopPanel = new TPanel(this);
    TopPanel->SetName(u"TopPanel");
    TopPanel->SetParent(Panel1);
    TopPanel->SetBounds(0, 0, kWidth, kTopHeight);
    TopPanel->SetAlign(TAlign::alTop);

    // These arrays run in parallel with slots_: entry i of each belongs to slot i, and
    // static_cast<TSlot>(i) assumes TSlot lists the slots in this same order.
    uint64_t* ids[] = {&CategoryId, &FamilyMemberId, &PayeeId, &ProjectId};
    const char16_t* names[] = {u"Category", u"Family", u"Payee", u"Project"};
    // The category's 0 is never used: MenuRoot and Pick take the root from categoryKind_ instead.
    const uint64_t roots[] = {0, kelbo::dkFamilyMembers, kelbo::dkPayees, kelbo::dkProjects};
    TButton** buttons[] = {&BtCategory, &BtFamily, &BtPayee, &BtProject};
    TPopupMenu** menus[] = {&CategoryMenu, &FamilyMenu, &PayeeMenu, &ProjectMenu};
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        const auto slot = static_cast<TSlot>(i);
        s.id = ids[i];
        s.root = roots[i];
        auto* menu = new TPopupMenu(this);
        menu->SetName(std::u16string(names[i]) + u"Menu");
        // Each menu is built when it opens, without force, so BuildEntryMenu can reuse what the
        // slot's map already holds.
        menu->OnPopup = [this, slot](TObject*) { BuildMenu(slot, false); };
        s.menu = *menus[i] = menu;
        s.icons = new TImageList(this, 18, 18);
        s.icons->SetName(std::u16string(names[i]) + u"Icon");
        auto* b = new TButton(this);
        b->SetName(u"Bt" + std::u16string(names[i]));
        b->SetParent(TopPanel);
        b->SetBounds(0, static_cast<int>(i) * 36, kWidth, kButtonHeight);
        b->SetAnchors(akLeft | akTop | akRight);
        // A split button: its main part calls Pick (the picker dialog), while its arrow and a
        // right click open the slot's menu.
        b->SetStyle(TButtonStyle::bsSplitButton);
        b->SetDropDownMenu(menu);
        b->SetPopupMenu(menu);
        b->SetTabStop(false);
        b->OnClick = [this, slot](TObject*) { Pick(slot); };
        s.button = *buttons[i] = b;
    }

    TagsPanel = new TPanel(this);
    TagsPanel->SetName(u"TagsPanel");
    TagsPanel->SetParent(Panel1);
    TagsPanel->SetAlign(TAlign::alClient);
    // The width is read once here; the tag controls are laid out from it and anchored right so
    // they follow later resizes. Add spans width-73 to width-40, delete spans width-33 to width,
    // and the label stops at width-88.
    const int width = TagsPanel->ClientWidth();
    LbTags = new TLabel(this);
    LbTags->SetName(u"LbTags");
    LbTags->SetParent(TagsPanel);
    LbTags->SetAutoSize(false);
    LbTags->SetBounds(0, 14, width - 88, 18);
    LbTags->SetAnchors(akLeft | akTop | akRight);
    BtAddTag = new TButton(this);
    BtAddTag->SetName(u"BtAddTag");
    BtAddTag->SetParent(TagsPanel);
    BtAddTag->SetBounds(width - 73, 12, 33, 22);
    BtAddTag->SetAnchors(akTop | akRight);
    BtAddTag->SetImages(ButtonIcons);
    BtAddTag->SetImageIndex(0);
    BtAddTag->OnClick = [this](TObject*) { BtAddTagClick(); };
    BtDelTag = new TButton(this);
    BtDelTag->SetName(u"BtDelTag");
    BtDelTag->SetParent(TagsPanel);
    BtDelTag->SetBounds(width - 33, 12, 33, 22);
    BtDelTag->SetAnchors(akTop | akRight);
    BtDelTag->SetImages(ButtonIcons);
    BtDelTag->SetImageIndex(1);
    BtDelTag->OnClick = [this](TObject*) { BtDelTagClick(); };
    TagsList = new TListBox(this);
    TagsList->SetName(u"TagsList");
    TagsList->SetParent(TagsPanel);
    // Rows are owner drawn from selectedTags_ by index, so the list must hold one row per tag, in
    // the same order.
    TagsList->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    TagsList->SetItemHeight(kItemHeight);
    // Several rows can be selected so that BtDelTagClick can remove them together.
    TagsList->SetMultiSelect(true);
    TagsList->SetTabStop(false);
    TagsList->SetColor(clBtnFace);
    TagsList->SetBounds(0, 34, width, 67);
    TagsList->SetAnchors(akLeft | akTop | akRight | akBottom);
    TagsList->OnClick = [this](TObject*) { TagsListClick(); };
    TagsList->OnDrawItem = [this](TWinControl*, int index, const TRect& r, TOwnerDrawState state) {
        TagsListDrawItem(index, r, state);
    };
    TagsMenu = new TPopupMenu(this);
    TagsMenu->SetName(u"TagsMenu");
}

// Must run before the menus open or any entry is looked up: while database_ is null, LookUp and
// the menu builders return early, and while host_ is 0 nothing is posted.
void TFrameCategorySelector::Init(HWND host, uint64_t categoryKind)
{
    BtAddTag->SetCaption(u"");
    textSelectTags_ = Translate(2022, u"Select tags...");
    textNone_ = Translate(2030, u"<none>");
    textAddTags_ = Translate(2061, u"Click button to add tags");
    textTags_ = Translate(408, u"Tags");
    slots_[slCategory].emptyText = Translate(406, u"Category");
    slots_[slFamilyMember].emptyText = Translate(407, u"Family member");
    slots_[slPayee].emptyText = Translate(419, u"Payee");
    slots_[slProject].emptyText = Translate(427, u"Project");
    BtCategory->SetCaption(Translate(2020, u"Select category..."));
    BtFamily->SetCaption(Translate(2021, u"Select family member..."));
    // Payee and project keep their empty text as the caption, while category and family get a
    // "Select..." prompt.
    BtPayee->SetCaption(slots_[slPayee].emptyText);
    BtProject->SetCaption(slots_[slProject].emptyText);
    LbTags->SetCaption(textTags_);
    host_ = host;
    database_ = &GetDatabase();
    for (TPopupMenu* m : {CategoryMenu, FamilyMenu, PayeeMenu, ProjectMenu, TagsMenu})
        m->SetImages(SmallEntryIcons());
    categoryKind_ = categoryKind;
}

// Only the category menu depends on the kind, so only its map is cleared; setting the same kind
// again leaves it as built.
void TFrameCategorySelector::SetCategoryKind(uint64_t kind)
{
    if (kind == categoryKind_)
        return;
    categoryKind_ = kind;
    slots_[slCategory].map.clear(); // built afresh at the next opening
}

uint64_t TFrameCategorySelector::MenuRoot(TSlot slot) const
{
    return slot == slCategory ? categoryKind_ : slots_[static_cast<size_t>(slot)].root;
}

// Succeeds only for a directory entry whose class is a category; an id of 0, an unknown id or
// another class gives false. On success the copy gets its texts loaded, since captions and tag
// rows need the name.
bool TFrameCategorySelector::LookUp(uint64_t id, TCategory& out) const
{
    if (!database_ || id == 0)
        return false;
    const kelbo::TBaseEntry* e = database_->FindEntry(id, kelbo::kPartDirectories);
    if (!e || e->ClassCode() != kelbo::kCategoryCode)
        return false;
    out = *static_cast<const TCategory*>(e);
    out.LoadTexts(*database_);
    return true;
}

// Linear search by id; the tag-menu paths use it so that a tag is not listed twice.
bool TFrameCategorySelector::TagListed(uint64_t id) const
{
    return std::any_of(selectedTags_.begin(), selectedTags_.end(), [id](const TCategory& t) { return t.Id() == id; });
}

// Every Update ends here, telling the host that the selection may have changed.
void TFrameCategorySelector::Post() const
{
    if (host_)
        PostMessage(host_, UM_REFRESH, 0, 0);
}

// The four ids are taken as given. Tag ids that LookUp rejects are dropped, so a later
// GetSelection no longer returns them.
void TFrameCategorySelector::SetSelection(const kelbo::TTaggedEntry& block)
{
    CategoryId = block.categoryId;
    FamilyMemberId = block.familyMemberId;
    PayeeId = block.payeeId;
    ProjectId = block.projectId;
    TagsList->Clear();
    selectedTags_.clear();
    for (uint64_t id : block.tagIds) {
        TCategory tag;
        if (LookUp(id, tag))
            selectedTags_.push_back(tag);
    }
    Update();
}

// Tag ids come out in list order, which is the order in which the tags were added.
void TFrameCategorySelector::GetSelection(kelbo::TTaggedEntry& block) const
{
    block.categoryId = CategoryId;
    block.familyMemberId = FamilyMemberId;
    block.payeeId = PayeeId;
    block.projectId = ProjectId;
    block.tagIds.clear();
    for (const TCategory& t : selectedTags_)
        block.tagIds.push_back(t.Id());
}

// For example, with the constructor's sizes and two tags: 134 + 8 + 8 + 20 + 26 + 8 + 34 + 22 x 3
// = 304. The + 1 adds one empty row below the tags.
int TFrameCategorySelector::GetContentHeight() const
{
    // The project button's row is counted on top of the panel that holds it, as the
    // hosts have always sized the panel.
    return TopPanel->Height() + Margins().Top + Margins().Bottom + 20 + BtProject->Height() + 8 + TagsList->Top() +
           TagsList->ItemHeight() * (TagsList->Items().Count() + 1);
}

void TFrameCategorySelector::Update()
{
    // A slot whose id LookUp rejects shows its empty text without an image; the id itself is left
    // as it is.
    for (Slot& s : slots_) {
        TCategory entry;
        if (LookUp(*s.id, entry)) {
            MakeButtonGlyphs(s.button, entry, s.icons);
        } else {
            s.button->SetImages(nullptr);
            s.button->SetCaption(s.emptyText);
        }
    }
    TagsList->Clear();
    // With no tags, the list is hidden and the label turns into a gray hint.
    TagsList->SetVisible(!selectedTags_.empty());
    if (!selectedTags_.empty()) {
        LbTags->SetCaption(textTags_);
        LbTags->Font().SetColor(clWindowText);
    } else {
        LbTags->SetCaption(textAddTags_);
        LbTags->Font().SetColor(clGrayText);
    }
    // The rows draw the tags themselves; their texts are the names, by which typed
    // letters find a tag.
    for (const TCategory& tag : selectedTags_)
        TagsList->Items().Add(tag.name);
    // The delete button follows the list's selection; TagsListClick keeps it in step after clicks.
    BtDelTag->SetEnabled(TagsList->SelCount() > 0);
    Post();
}

void TFrameCategorySelector::Pick(TSlot slot)
{
    Slot& s = slots_[static_cast<size_t>(slot)];
    uint64_t root = s.root;
    // Income, expense and transaction kinds all open the picker at the transaction root (for
    // example, dkIncome gives dkTransaction); any other kind opens at itself.
    if (slot == slCategory)
        root = categoryKind_ == kelbo::dkIncome || categoryKind_ == kelbo::dkExpense ||
                       categoryKind_ == kelbo::dkTransaction
                   ? kelbo::dkTransaction
                   : categoryKind_;
    {
        // The block frees the picker before the menu is rebuilt; its result is written straight
        // into the slot's id.
        TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
        *s.id = picker->SelectEntry(*s.id, root);
    }
    // The picker may have added, changed or removed entries.
    BuildMenu(slot, true);
    Update();
}

// Does nothing without a database. Both callbacks capture the slot, and the draw callback reads
// the slot's map at draw time, so it sees the map as last rebuilt.
void TFrameCategorySelector::BuildMenu(TSlot slot, bool force)
{
    if (!database_)
        return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    BuildEntryMenu(force, *database_, MenuRoot(slot), s.menu,
                   [this, slot](TObject* sender) { MenuItemClick(slot, sender); }, textNone_, s.map,
                   [this, slot](TObject* sender, TCanvas* canvas, const TRect& r, bool selected) {
                       DrawEntryMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, r, selected,
                                         slots_[static_cast<size_t>(slot)].map);
                   });
}

void TFrameCategorySelector::MenuItemClick(TSlot slot, TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // Items that have children only open submenus, so clicking them changes nothing.
    if (!item || item->Count() > 0)
        return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    const auto found = s.map.find(static_cast<int>(item->Tag()));
    const uint64_t id = found != s.map.end() ? found->second : 0;
    TCategory entry;
    *s.id = LookUp(id, entry) ? id : 0;
    Update();
}

// Same as BuildMenu, but for the tag directory, with textSelectTags_ as the head text.
void TFrameCategorySelector::BuildTagsMenu(bool force)
{
    if (!database_)
        return;
    BuildEntryMenu(force, *database_, kelbo::dkTags, TagsMenu, [this](TObject* sender) { TagMenuItemClick(sender); },
                   textSelectTags_, tagsMenuMap_,
                   [this](TObject* sender, TCanvas* canvas, const TRect& r, bool selected) {
                       DrawEntryMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, r, selected, tagsMenuMap_);
                   });
}

void TFrameCategorySelector::BtAddTagClick()
{
    // Built without force, then popped up at the mouse position rather than under the button.
    BuildTagsMenu(false);
    const TPoint p = Screen->CursorPos();
    TagsMenu->SetPopupComponent(BtAddTag);
    TagsMenu->Popup(p.X, p.Y);
}

void TFrameCategorySelector::TagMenuItemClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || item->Count() > 0)
        return;
    const auto found = tagsMenuMap_.find(static_cast<int>(item->Tag()));
    const uint64_t id = found != tagsMenuMap_.end() ? found->second : 0;
    TCategory tag;
    // An item that maps to a category adds that tag. Anything else falls through to the picker
    // below.
    if (LookUp(id, tag)) {
        if (TagListed(id))
            return; // already listed: nothing changes, nothing is posted
        selectedTags_.push_back(tag);
        Update();
        return;
    }
    // The head item: the picker with check boxes, starting with no tag marked.
    {
        TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
        std::vector<uint64_t> ids;
        // Chosen ids are appended in the order the picker returns them, skipping listed tags and
        // non-categories.
        if (picker->SelectEntries(ids, kelbo::dkTags))
            for (uint64_t chosen : ids)
                if (!TagListed(chosen) && LookUp(chosen, tag))
                    selectedTags_.push_back(tag);
    }
    // Forced, because the picker may have changed the tag directory; the menu rebuild and Update
    // run even when the picker was cancelled.
    BuildTagsMenu(true);
    Update();
}

void TFrameCategorySelector::BtDelTagClick()
{
    // Relies on row i being selectedTags_[i], which Update keeps by adding the names in order.
    std::vector<TCategory> kept;
    for (size_t i = 0; i < selectedTags_.size(); ++i)
        if (!TagsList->Selected(static_cast<int>(i)))
            kept.push_back(selectedTags_[i]);
    selectedTags_ = std::move(kept);
    Update();
}

void TFrameCategorySelector::TagsListClick() { BtDelTag->SetEnabled(TagsList->SelCount() > 0); }

void TFrameCategorySelector::TagsListDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    // Skips rows that have no tag behind them.
    if (index < 0 || index >= static_cast<int>(selectedTags_.size()))
        return;
    const TCategory& tag = selectedTags_[static_cast<size_t>(index)];
    TCanvas& c = *TagsList->Canvas();
    const bool selected = (state & odSelected) != 0;
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(selected ? clEntrySelection : TagsList->Color());
    c.FillRect(rect);
    c.Font().SetColor(selected ? clHighlightText : clWindowText);
    c.Brush().SetColor(selected ? clEntrySelection : clWhite);
    // The helper gets the row's brush color; the name is then painted again on top with a clear
    // brush.
    DrawEntryIconText(c, rect.Left, rect.Top, rect.Right, rect.Bottom, tag.icon, tag.name, tag.Id(), true);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    // Falls back to 18 pixels, the size of the slots' icon lists, when there are no small icons.
    const int iconWidth = SmallEntryIcons() ? SmallEntryIcons()->Width() : 18;
    // The name is centered vertically: for a 22-pixel row and 16-pixel text, it is drawn 3 pixels
    // below the top.
    c.TextOut(rect.Left + iconWidth + 8, rect.Top + (rect.Height() - c.TextHeight(tag.name)) / 2, tag.name);
    // Restores the solid brush for the next row's fill.
    c.Brush().SetStyle(TBrushStyle::bsSolid);
}
