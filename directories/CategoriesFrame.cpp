// The directory tree frame: its controls, filling in the user's order with the
// search, drawing, focus and selection, and the hosts' operations. The editing
// commands are in CategoriesEditing.cpp.
#include "directories/CategoriesFrame.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/SysUtils.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

using namespace vcl;
using kelbo::TCategory;

namespace {
// Detach writes the name column width under this section and key, and Init reads it back, falling
// back to kFirstColumnWidth when nothing is stored.
const std::u16string kFrameSection = u"CategoriesFrame";
const std::u16string kKeyFirstColumnWidth = u"FirstColumnWidth";
// Selected rows get this fill. Other rows alternate by their odd flag: rows with odd set are
// white, rows without it get kStripeBackground.
constexpr TColor kSelectedBackground = 0xE8A766;
constexpr TColor kStripeBackground = 0xF5F5F4;
constexpr TColor kIncomeMarker = RGB(67, 160, 71);
constexpr TColor kExpenseMarker = RGB(229, 83, 75);
// LayoutButtons uses this height for every button and steps down by height plus gap. For example,
// the four top buttons start at 8 and the next free top is 8 + 4 * 34 = 144.
constexpr int kTreeButtonHeight = 28;
constexpr int kButtonGap = 6;
// Wide enough for a second-level name with its icon.
constexpr int kFirstColumnWidth = 220;

// The draw handler uses this to indent rows whose parent is one of the three roots by 10 pixels.
bool IsTransactionRoot(uint64_t id) { return id == kelbo::dkIncome || id == kelbo::dkExpense || id == kelbo::dkTransaction; }

// Whether an entry's name or notes hold the search text (upper case); any entry does
// while the text is empty.
bool MatchesSearch(const std::u16string& name, const std::u16string& notes, const std::u16string& search)
{
    // Only name and notes are upper-cased here, so callers must pass the search text already
    // upper-cased; Fill and MatchingRows both pass AnsiUpperCase of the edit text.
    return search.empty() || AnsiUpperCase(name).find(search) != std::u16string::npos ||
           AnsiUpperCase(notes).find(search) != std::u16string::npos;
}
} // namespace

// The constructor builds every control in code and wires its events; the captions set here are
// plain defaults, and Init replaces most of them with translated texts.
TFrameCategories::TFrameCategories(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameCategories1");
    SetBounds(0, 0, 520, 380);

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"CategoriesButtons");
    SearchIcon = TImageList::FromIconSet(this, u"SearchIcon", u"SearchIcon");

    // ---- the buttons on the right
    ButtonsPanel = new TPanel(this);
    ButtonsPanel->SetName(u"ButtonsPanel");
    ButtonsPanel->SetParent(this);
    ButtonsPanel->SetBevelOuter(TBevelCut::bvNone);
    // The width of 130 lasts only until LayoutButtons sizes the panel from the captions; alRight
    // keeps the panel on the right edge at full height.
    ButtonsPanel->SetBounds(Width() - 130, 0, 130, Height());
    ButtonsPanel->SetAlign(TAlign::alRight);
    Label1 = new TLabel(this);
    Label1->SetName(u"Label1");
    Label1->SetParent(ButtonsPanel);
    Label1->SetVisible(false);
    // Every button made here shares ButtonIcons, is left out of the tab order, and forwards its
    // click to the given function.
    auto button = [this](const std::u16string& name, int image, std::function<void()> click) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(ButtonsPanel);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        b->SetTabStop(false);
        b->OnClick = [click](TObject*) { click(); };
        return b;
    };
    BtAdd = button(u"BtAdd", 0, [this] { BtAddClick(); });
    BtAddSub = button(u"BtAddSub", 1, [this] { BtAddSubClick(); });
    BtEdit = button(u"BtEdit", 2, [this] { BtEditClick(); });
    BtDelete = button(u"BtDelete", 3, [this] { BtDeleteClick(); });
    BtUp = button(u"BtUp", 5, [this] { BtUpClick(); });
    BtDown = button(u"BtDown", 6, [this] { BtDownClick(); });
    BtSort = button(u"BtSort", 7, [this] { BtSortClick(); });
    // BtOK and BtCancel do nothing on click themselves; their ModalResult values close a modal
    // form that hosts the frame.
    BtOK = button(u"BtOK", 8, [] {});
    BtOK->SetDefault(true);
    BtOK->SetModalResult(mrOk);
    BtCancel = button(u"BtCancel", 4, [] {});
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);
    BtAdd->SetCaption(u"Add");
    BtAddSub->SetCaption(u"Add child");
    BtEdit->SetCaption(u"Edit");
    BtDelete->SetCaption(u"Delete");
    BtOK->SetCaption(u"OK");
    BtCancel->SetCaption(u"Close");
    BtUp->SetHint(u"Up");
    BtDown->SetHint(u"Down");
    BtSort->SetHint(u"Sort");

    // ---- the tree and the search box on the left
    LeftPanel = new TPanel(this);
    LeftPanel->SetName(u"LeftPanel");
    LeftPanel->SetParent(this);
    LeftPanel->SetBevelOuter(TBevelCut::bvNone);
    LeftPanel->SetAlign(TAlign::alClient);
    SearchPanel = new TPanel(this);
    SearchPanel->SetName(u"SearchPanel");
    SearchPanel->SetParent(LeftPanel);
    SearchPanel->SetBevelOuter(TBevelCut::bvNone);
    // The search strip is 34 pixels high at the bottom of the left panel, and the tree (alClient)
    // takes the rest.
    SearchPanel->SetBounds(0, LeftPanel->Height() - 34, LeftPanel->Width(), 34);
    SearchPanel->SetAlign(TAlign::alBottom);
    EdSearch = new TButtonedEdit(this);
    EdSearch->SetName(u"EdSearch");
    EdSearch->SetParent(SearchPanel);
    EdSearch->SetAlignWithMargins(true);
    EdSearch->SetMargins(8, 6, 0, 4);
    EdSearch->SetAlign(TAlign::alClient);
    EdSearch->SetImages(SearchIcon);
    // The first field is the button's visibility, as EdSearchChange shows; the left button stays
    // hidden until Init shows it.
    EdSearch->SetLeftButton({false, true, 1, u""});
    EdSearch->SetRightButton({false, true, 0, u""});
    EdSearch->OnChange = [this](TObject*) { EdSearchChange(); };
    EdSearch->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { EdSearchKeyDown(key, shift); };
    EdSearch->OnRightButtonClick = [this](TObject*) { EdSearchRightButtonClick(); };

    CategoriesTree = new vt::TVirtualDrawTree(this);
    CategoriesTree->SetName(u"CategoriesTree");
    CategoriesTree->SetParent(LeftPanel);
    CategoriesTree->SetAlignWithMargins(true);
    CategoriesTree->SetMargins(8, 8, 0, 0);
    CategoriesTree->SetAlign(TAlign::alClient);
    // Each node carries one CatNodeInfo, which Row returns for a node.
    CategoriesTree->SetNodeDataType<CatNodeInfo>();
    CategoriesTree->SetDefaultNodeHeight(25);
    vt::TVTHeader& header = CategoriesTree->Header();
    header.SetOptions(vt::hoVisible | vt::hoColumnResize | vt::hoOwnerDraw | vt::hoAutoResize);
    header.SetHeight(22);
    // Column 1 takes up width changes, and FitCommentColumn keeps it filling the space the name
    // column leaves.
    header.SetAutoSizeIndex(1); // the comment takes the remaining width
    vt::TVirtualTreeColumn* name = header.Columns().Add();
    name->SetMinWidth(150);
    name->SetWidth(200);
    name->SetText(u"Name");
    vt::TVirtualTreeColumn* comment = header.Columns().Add();
    comment->SetMinWidth(50);
    comment->SetWidth(200);
    comment->SetText(u"Comment");
    header.SetMainColumn(0);
    // toDisableDrawSelection leaves selection painting to CategoriesTreeDrawNode, which picks its
    // own background for selected rows.
    CategoriesTree->SetSelectionOptions(vt::toFullRowSelect | vt::toRightClickSelect | vt::toDisableDrawSelection);
    CategoriesTree->SetPaintOptions(vt::toShowButtons | vt::toShowRoot | vt::toShowDropmark | vt::toHideFocusRect |
                                    vt::toShowTreeLines | vt::toThemeAware);
    CategoriesTree->SetMiscOptions(vt::toFullRowDrag | vt::toWheelPanning);
    CategoriesTree->SetAutoOptions(vt::toAutoDropExpand | vt::toAutoScroll);
    CategoriesTree->SetDragType(vt::TVTDragType::dtVCL);
    CategoriesTree->SetIncrementalSearch(vt::TVTIncrementalSearch::isAll);
    // The timeout of 0 and isAll hand each typed prefix to CategoriesTreeIncrementalSearch for
    // comparison.
    CategoriesTree->SetIncrementalSearchTimeout(0);

    CategoriesTree->OnDblClick = [this](TObject*) { CategoriesTreeDblClick(); };
    CategoriesTree->OnDrawNode = [this](vt::TBaseVirtualTree*, const vt::TVTPaintInfo& info) {
        CategoriesTreeDrawNode(info);
    };
    CategoriesTree->OnCompareNodes = [this](vt::TBaseVirtualTree*, vt::PVirtualNode a, vt::PVirtualNode b, int column,
                                            int& result) { CategoriesTreeCompareNodes(a, b, column, result); };
    // Only the text element is requested, so OnAdvancedHeaderDraw paints the header captions and
    // nothing else.
    CategoriesTree->OnHeaderDrawQueryElements = [](vt::TVTHeader*, vt::THeaderPaintInfo&,
                                                   vt::THeaderPaintElements& elements) {
        elements = vt::hpeText;
    };
    CategoriesTree->OnAdvancedHeaderDraw = [this](vt::TVTHeader*, vt::THeaderPaintInfo& info, vt::THeaderPaintElements) {
        if (!info.TargetCanvas || !info.Column)
            return;
        TCanvas& c = *info.TargetCanvas;
        c.Brush().SetStyle(TBrushStyle::bsClear);
        c.Font().Assign(CategoriesTree->Header().Font());
        // The caption is chosen by the column's position, not its index, so the column shown first
        // gets "Name" even after reordering. It is translated on every paint.
        const std::u16string text = info.Column->Position() == 0 ? Translate(401, u"Name") : Translate(405, u"Comment");
        const TRect& r = info.PaintRectangle;
        const int y = r.Top + (r.Height() - c.TextHeight(text)) / 2;
        // Left-justified captions start 6 pixels from the left; any other alignment is drawn flush
        // right with a 2-pixel margin.
        if (info.Column->Alignment() == TAlignment::taLeftJustify)
            c.TextOut(r.Left + 6, y, text);
        else
            c.TextOut(r.Right - 2 - c.TextWidth(text), y, text);
    };
    // The comment column takes the width the name column leaves.
    CategoriesTree->OnResize = [this](TObject*) { FitCommentColumn(); };
    CategoriesTree->OnColumnResize = [this](vt::TVTHeader*, int) { FitCommentColumn(); };
    CategoriesTree->OnFocusChanged = [this](vt::TBaseVirtualTree*, vt::PVirtualNode, int) { UpdateButtons(); };
    CategoriesTree->OnChange = [this](vt::TBaseVirtualTree*, vt::PVirtualNode) { UpdateButtons(); };
    CategoriesTree->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { UpdateButtons(); };
    CategoriesTree->OnExpanded = [this](vt::TBaseVirtualTree*, vt::PVirtualNode) { CategoriesTreeExpandedChanged(); };
    CategoriesTree->OnCollapsed = [this](vt::TBaseVirtualTree*, vt::PVirtualNode) { CategoriesTreeExpandedChanged(); };
    CategoriesTree->OnIncrementalSearch = [this](vt::TBaseVirtualTree*, vt::PVirtualNode node,
                                                 const std::u16string& text, int& result) {
        CategoriesTreeIncrementalSearch(node, text, result);
    };
    CategoriesTree->OnDragAllowed = [this](vt::TBaseVirtualTree*, vt::PVirtualNode node, int, bool& allowed) {
        allowed = CategoriesTreeDragAllowed(node);
    };
    CategoriesTree->OnDragOver = [this](vt::TBaseVirtualTree*, TObject* source, TShiftState, vt::TDragState,
                                        const TPoint& pt, vt::TDropMode, vt::TDropEffect&, bool& accept) {
        // Acceptance is decided for the node under the cursor, which is null over empty space.
        accept = CategoriesTreeDragOver(source, CategoriesTree->GetNodeAt(pt.X, pt.Y));
    };
    CategoriesTree->OnDragDrop = [this](vt::TBaseVirtualTree* sender, TObject* source, TShiftState, const TPoint& pt,
                                        vt::TDropEffect&, vt::TDropMode) {
        // Drops that did not start in this tree are ignored.
        if (source != sender)
            return;
        DropOn(CategoriesTree->GetNodeAt(pt.X, pt.Y));
    };

    // ---- the tree's menu
    TypesMenu = new TPopupMenu(this);
    TypesMenu->SetName(u"TypesMenu");
    TypesMenu->SetImages(ButtonIcons);
    // A null click leaves OnClick unset; the separator N1 relies on this.
    auto menuItem = [this](const std::u16string& name, int image, std::function<void()> click) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetImageIndex(image);
        if (click)
            i->OnClick = [click](TObject*) { click(); };
        TypesMenu->Items()->Add(i);
        return i;
    };
    Add1 = menuItem(u"Add1", 0, [this] { BtAddClick(); });
    AddSub1 = menuItem(u"AddSub1", 1, [this] { BtAddSubClick(); });
    Edit1 = menuItem(u"Edit1", 2, [this] { BtEditClick(); });
    Delete1 = menuItem(u"Delete1", 3, [this] { BtDeleteClick(); });
    // The caption "-" makes N1 a separator, and -1 gives it no image.
    N1 = menuItem(u"N1", -1, nullptr);
    N1->SetCaption(u"-");
    BtExpandAll = menuItem(u"BtExpandAll", 9, [this] { BtExpandAllClick(); });
    BtCollapseAll = menuItem(u"BtCollapseAll", 10, [this] { BtCollapseAllClick(); });
    BtMoveToRoot = menuItem(u"BtMoveToRoot", 11, [this] { BtMoveToRootClick(); });
    Add1->SetCaption(u"Add");
    AddSub1->SetCaption(u"Add child");
    Edit1->SetCaption(u"Edit");
    Delete1->SetCaption(u"Delete");
    BtExpandAll->SetCaption(u"Expand all");
    BtCollapseAll->SetCaption(u"Collapse all");
    BtMoveToRoot->SetCaption(u"Move to root");
    // A right click anywhere in the tree shows TypesMenu; askParent false stops the tree from
    // asking its parents for another menu.
    CategoriesTree->OnGetPopupMenu = [this](vt::TBaseVirtualTree*, vt::PVirtualNode, int, const TPoint&, bool& askParent,
                                            TPopupMenu*& menu) {
        askParent = false;
        menu = TypesMenu;
    };

    // LayoutButtons sizes the panel from the default captions, and UpdateButtons sets the enabled
    // state for the still empty tree.
    LayoutButtons();
    UpdateButtons();
}

TFrameCategories::~TFrameCategories() = default;

// ---- hosts ---------------------------------------------------------------------------

void TFrameCategories::Init(HWND host)
{
    // Init runs only once until Detach clears initialized_; a second call does nothing.
    if (initialized_)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    CategoriesTree->Font().SetSize(settings.FontSize);
    CategoriesTree->Header().Font().SetName(GetUiFontName());
    CategoriesTree->Header().Font().SetSize(settings.GetFontSize());
    host_ = host;
    // picking_ starts at 1 and the left search button becomes visible; Load later sets picking_
    // from its argument.
    picking_ = 1;
    EdSearch->SetLeftButton({true, true, 1, u""});
    // db_ and smallIcons_ stay set until Detach clears them. Fill does nothing without db_, and
    // the draw code falls back to an icon width of 18 without smallIcons_.
    db_ = &GetDatabase();
    smallIcons_ = SmallEntryIcons();

    BtAddSub->SetCaption(Translate(7001, u"Add child"));
    AddSub1->SetCaption(Translate(7001, u"Add child"));
    BtOK->SetCaption(Translate(1, u"OK"));
    BtAdd->SetCaption(Translate(4, u"Add"));
    Add1->SetCaption(Translate(4, u"Add"));
    BtDelete->SetCaption(Translate(6, u"Delete"));
    Delete1->SetCaption(Translate(6, u"Delete"));
    BtEdit->SetCaption(Translate(5, u"Edit"));
    Edit1->SetCaption(Translate(5, u"Edit"));
    BtExpandAll->SetCaption(Translate(23014, u"Expand all"));
    BtCollapseAll->SetCaption(Translate(23015, u"Collapse all"));
    BtMoveToRoot->SetCaption(Translate(23034, u"Move to root"));
    EdSearch->SetTextHint(Translate(23013, u"Search"));
    EdSearch->SetHint(Translate(23013, u"Search"));
    noneText_ = Translate(2030, u"none");
    CategoriesTree->Header().Columns()[0]->SetText(Translate(401, u"Name"));
    CategoriesTree->Header().Columns()[1]->SetText(Translate(405, u"Comment"));
    // The layout runs again because the button widths depend on the translated caption lengths.
    LayoutButtons();
    // The saved width is restored, with 220 as the default, and FitCommentColumn then gives the
    // comment column the remainder.
    CategoriesTree->Header().Columns()[0]->SetWidth(
        settings.ReadInteger(kFrameSection, kKeyFirstColumnWidth, kFirstColumnWidth));
    FitCommentColumn();
    initialized_ = 1;
}

void TFrameCategories::Detach()
{
    if (!initialized_)
        return;
    // Detach saves the width and drops the database and icons. Until Init runs again, Load and
    // Fill return at once.
    GetSettingsStorage().WriteInteger(kFrameSection, kKeyFirstColumnWidth,
                                      CategoriesTree->Header().Columns()[0]->Width());
    db_ = nullptr;
    smallIcons_ = nullptr;
    initialized_ = 0;
}

// The comment column width is the client width minus the name column width, but never below its
// own minimum. For example, client 500 and name 220 give 280; client 250 gives 30, which is raised
// to 50. The width is set only when it differs, so resize events do not re-trigger needlessly.
void TFrameCategories::FitCommentColumn()
{
    vt::TVirtualTreeColumns& columns = CategoriesTree->Header().Columns();
    if (columns.Count() < 2)
        return;
    const int rest = CategoriesTree->ClientWidth() - columns[0]->Width();
    if (rest != columns[1]->Width())
        columns[1]->SetWidth(std::max(columns[1]->MinWidth(), rest));
}

void TFrameCategories::LayoutButtons()
{
    // Label1 is hidden and serves only as a canvas, in the frame's font, for measuring caption
    // widths.
    Label1->Font().Assign(Font());
    int widest = 50;
    for (TButton* b : {static_cast<TButton*>(BtAdd), static_cast<TButton*>(BtAddSub), static_cast<TButton*>(BtEdit),
                       static_cast<TButton*>(BtDelete), static_cast<TButton*>(BtOK), static_cast<TButton*>(BtCancel)})
        widest = std::max(widest, Label1->Canvas()->TextWidth(b->Caption()));
    // The panel width is the widest caption plus 52, clamped to 120..250. For example, a widest
    // caption of 60 pixels gives 112, raised to 120; one of 150 gives 202.
    const int width = std::clamp(widest + 52, 120, 250);
    ButtonsPanel->SetWidth(width);
    const int left = 8;
    const int buttonWidth = width - 2 * left;
    int top = 8;
    for (TBitBtn* b : {BtAdd, BtAddSub, BtEdit, BtDelete}) {
        b->SetBounds(left, top, buttonWidth, kTreeButtonHeight);
        b->SetAnchors(akLeft | akTop);
        top += kTreeButtonHeight + kButtonGap;
    }
    // An extra 6 pixels separate the row of small buttons from the four main ones.
    top += 6;
    // Three small buttons share the width left after the margins and gaps. At width 120, small =
    // (120 - 28) / 3 = 30, so the buttons sit at x = 8, 44 and 80 and end at 110.
    const int small = (width - 3 * left - 4) / 3;
    BtUp->SetBounds(left, top, small, kTreeButtonHeight);
    BtDown->SetBounds(BtUp->Left() + small + kButtonGap, top, small, kTreeButtonHeight);
    BtSort->SetBounds(BtDown->Left() + small + kButtonGap, top, small, kTreeButtonHeight);
    // Cancel sits 8 pixels above the panel bottom, with OK one button height plus gap above it;
    // the bottom anchors keep both there when the panel height changes.
    const int bottom = ButtonsPanel->Height() - 8 - kTreeButtonHeight;
    BtCancel->SetBounds(left, bottom, buttonWidth, kTreeButtonHeight);
    BtCancel->SetAnchors(akLeft | akBottom);
    BtOK->SetBounds(left, bottom - kTreeButtonHeight - kButtonGap, buttonWidth, kTreeButtonHeight);
    BtOK->SetAnchors(akLeft | akBottom);
}

// Load does nothing before Init. Picking allows a single selection; the directories window allows
// multiple selection. kind_ is set before Fill because ShownRoots reads it.
void TFrameCategories::Load(bool picking, uint64_t focusId, uint64_t kind)
{
    if (!initialized_)
        return;
    picking_ = picking ? 1 : 0;
    vt::TVTSelectionOptions options = CategoriesTree->SelectionOptions() & ~vt::toMultiSelect;
    if (!picking)
        options |= vt::toMultiSelect;
    CategoriesTree->SetSelectionOptions(options);
    // quiet_ makes the expansion handler skip events raised while the tree is cleared.
    ++quiet_;
    CategoriesTree->Clear();
    --quiet_;
    kind_ = kind;
    BtOK->SetVisible(picking);
    BtCancel->SetCaption(picking ? Translate(2, u"Cancel") : Translate(8, u"Close"));
    // Image 15 goes with the Cancel caption and image 4 with Close.
    BtCancel->SetImageIndex(picking ? 15 : 4);
    Fill();
    if (picking)
        FocusEntry(focusId);
    CategoriesTree->Invalidate();
}

void TFrameCategories::LoadSelected(const std::vector<uint64_t>& ids, uint64_t kind)
{
    // Load runs as a picker with no focused entry; multiple selection is then turned on so that
    // every requested entry can be selected.
    Load(true, 0, kind);
    if (!initialized_)
        return;
    CategoriesTree->SetSelectionOptions(CategoriesTree->SelectionOptions() | vt::toMultiSelect);
    const std::unordered_set<uint64_t> wanted(ids.begin(), ids.end());
    ++quiet_;
    for (vt::PVirtualNode n = CategoriesTree->GetFirst(); n; n = CategoriesTree->GetNext(n)) {
        const CatNodeInfo* row = Row(n);
        // Entry rows whose id is in ids are selected and expanded; every other row, including the
        // "none" row, is deselected and collapsed. Duplicate ids collapse into one set entry.
        const bool in = row->isEntry && wanted.count(row->id) != 0;
        CategoriesTree->SetSelected(n, in);
        CategoriesTree->SetExpanded(n, in);
    }
    --quiet_;
    // With false, only the rows' expanded flags follow the tree; nothing is written to the
    // database.
    SyncRowExpansion(false);
    StripeRows();
    UpdateButtons();
}

uint64_t TFrameCategories::GetFocusedId() const
{
    // The result is 0 when no row has focus or the focused row is not an entry, such as the
    // picker's "none" row.
    const CatNodeInfo* row = Row(CategoriesTree->FocusedNode());
    return row && row->isEntry ? row->id : 0;
}

void TFrameCategories::GetSelectedIds(std::vector<uint64_t>& ids) const
{
    ids.clear();
    // Only entry rows are collected, so a selected "none" row adds no id.
    for (const CatNodeInfo* row : SelectedEntryRows())
        ids.push_back(row->id);
}

CatNodeInfo* TFrameCategories::Row(vt::PVirtualNode node) const
{
    // A null node gives null instead of reaching into the tree.
    return node ? CategoriesTree->GetNodeData<CatNodeInfo>(node) : nullptr;
}

CatNodeInfo* TFrameCategories::FindRow(uint64_t id) const
{
    // A linear walk in tree order returns the first row that has this id and keep set, or null
    // when no such row exists.
    for (vt::PVirtualNode n = CategoriesTree->GetFirst(); n; n = CategoriesTree->GetNext(n))
        if (Row(n)->id == id && Row(n)->keep)
            return Row(n);
    return nullptr;
}

std::vector<CatNodeInfo*> TFrameCategories::SelectedEntryRows() const
{
    std::vector<CatNodeInfo*> rows;
    for (vt::PVirtualNode n = CategoriesTree->GetFirst(); n; n = CategoriesTree->GetNext(n))
        if (CategoriesTree->Selected(n) && Row(n)->isEntry)
            rows.push_back(Row(n));
    return rows;
}

void TFrameCategories::FocusEntry(uint64_t id)
{
    ++quiet_;
    CategoriesTree->ClearSelection();
    CatNodeInfo* row = FindRow(id);
    if (row) {
        // Each ancestor below the root is expanded so the row becomes visible; then the row is
        // selected, focused, expanded itself and scrolled into view. An id that is not found
        // leaves the selection cleared and no row focused.
        for (vt::PVirtualNode p = row->node->Parent; p && p != CategoriesTree->RootNode(); p = p->Parent)
            CategoriesTree->SetExpanded(p, true);
        CategoriesTree->SetSelected(row->node, true);
        CategoriesTree->SetFocusedNode(row->node);
        CategoriesTree->SetExpanded(row->node, true);
        CategoriesTree->ScrollIntoView(row->node, false);
    } else {
        CategoriesTree->SetFocusedNode(nullptr);
    }
    --quiet_;
    // The expansions are the user's state in the directories window; a picker keeps
    // them to itself.
    SyncRowExpansion(!picking_);
    // Striping runs after the expansions because it follows only expanded rows.
    StripeRows();
    UpdateButtons();
}

// ---- the model and its order -----------------------------------------------------------

std::vector<uint64_t> TFrameCategories::ShownRoots() const
{
    // A transaction kind shows all three roots; income or expense shows its own root plus the
    // transaction root; any other kind shows only itself. For example, kind dkIncome gives
    // {dkIncome, dkTransaction}.
    if (kind_ == kelbo::dkTransaction)
        return {kelbo::dkTransaction, kelbo::dkIncome, kelbo::dkExpense};
    if (kind_ == kelbo::dkIncome || kind_ == kelbo::dkExpense)
        return {kind_, kelbo::dkTransaction};
    return {kind_};
}

const std::vector<TCategory>* TFrameCategories::ChildrenOf(uint64_t parentId) const
{
    // The result is null for a parent with no children in the model; the pointer stays valid only
    // until children_ is rebuilt.
    auto it = children_.find(parentId);
    return it == children_.end() ? nullptr : &it->second;
}

// LoadModel rebuilds children_ and order_ from every category in the database, grouped by
// parentId, then walks depth-first from the shown roots with a stack.
void TFrameCategories::LoadModel()
{
    children_.clear();
    order_.clear();
    kelbo::TCategories all;
    db_->GetCategories(all, false);
    std::map<uint64_t, std::vector<TCategory>> byParent;
    for (TCategory& c : all)
        byParent[c.parentId].push_back(std::move(c));
    // Only the entries reachable from the shown roots get their texts and orders; a
    // parent chain that loops never reaches a root and is left out.
    std::vector<uint64_t> pending = ShownRoots();
    // Seeding seen with the roots, and inserting each child id once, makes each parent's list get
    // taken and walked at most once.
    std::unordered_set<uint64_t> seen(pending.begin(), pending.end());
    while (!pending.empty()) {
        const uint64_t parent = pending.back();
        pending.pop_back();
        auto it = byParent.find(parent);
        if (it == byParent.end())
            continue;
        std::vector<TCategory>& list = children_[parent];
        // The list is moved out of byParent, so children_ owns it and the grouped copy is left
        // empty.
        list = std::move(it->second);
        for (TCategory& c : list) {
            c.LoadTexts(*db_);
            TOrder order;
            uint32_t position = UINT32_MAX;
            uint8_t expanded = 255;
            db_->GetSortOrder(c.Id(), position, expanded);
            // An expanded value still 255 after the call counts as no stored order. Such an entry
            // gets position 0 and collapsed. A stored position 7 with flag 2 gives position 7 and
            // expanded 1.
            order.hasStored = expanded != 255;
            order.stored = order.hasStored ? position : 0;
            order.position = order.stored;
            order.expanded = order.hasStored ? (expanded ? 1 : 0) : 0;
            order_[c.Id()] = order;
            if (seen.insert(c.Id()).second)
                pending.push_back(c.Id());
        }
    }
}

void TFrameCategories::SortModel()
{
    // The stable sort keeps the database order among equal positions, for example among entries
    // that all have position 0 because nothing was stored.
    auto byPosition = [this](const TCategory& a, const TCategory& b) {
        return order_[a.Id()].position < order_[b.Id()].position;
    };
    for (auto& [parent, list] : children_)
        std::stable_sort(list.begin(), list.end(), byPosition);
}

// TopEntries returns pointers into children_ lists, which stay valid only until LoadModel runs
// again.
std::vector<const TCategory*> TFrameCategories::TopEntries() const
{
    std::vector<const TCategory*> top;
    for (uint64_t root : ShownRoots())
        if (const auto* list = ChildrenOf(root))
            for (const TCategory& c : *list)
                top.push_back(&c);
    // Entries of several roots mix at the top level: by position, then by id.
    std::stable_sort(top.begin(), top.end(), [this](const TCategory* a, const TCategory* b) {
        const uint32_t pa = order_.at(a->Id()).position, pb = order_.at(b->Id()).position;
        return pa != pb ? pa < pb : a->Id() < b->Id();
    });
    return top;
}

// Numbering is post-order and runs across the whole shown tree from 1: children are numbered
// before their parent. For example, top entries A (with children A1 and A2) and B give A1 = 1, A2
// = 2, A = 3, B = 4. The result tells whether any position changed.
bool TFrameCategories::RenumberModel()
{
    uint32_t counter = 1;
    bool changed = false;
    std::function<void(const TCategory&)> number = [&](const TCategory& entry) {
        if (const auto* list = ChildrenOf(entry.Id()))
            for (const TCategory& child : *list)
                number(child);
        TOrder& order = order_[entry.Id()];
        if (order.position != counter) {
            order.position = counter;
            changed = true;
        }
        ++counter;
    };
    for (const TCategory* entry : TopEntries())
        number(*entry);
    return changed;
}

// The entry's current position and expanded flag are written, then recorded as stored. An unknown
// id or a missing database does nothing.
void TFrameCategories::StoreRowOrder(uint64_t id)
{
    auto it = order_.find(id);
    if (it == order_.end() || !db_)
        return;
    TOrder& order = it->second;
    db_->SetSortOrder(id, order.position, order.expanded);
    order.stored = order.position;
    order.hasStored = true;
}

void TFrameCategories::StoreOrder()
{
    // Only entries never stored, or whose position differs from the stored one, are written.
    for (auto& [id, order] : order_)
        if (!order.hasStored || order.stored != order.position)
            StoreRowOrder(id);
}

// ---- filling ------------------------------------------------------------------------

void TFrameCategories::Fill()
{
    // Fill rebuilds the tree from the database inside BeginUpdate and quiet_. It loads, sorts and
    // renumbers the model, then adds filtered subtrees and restores expansion.
    if (!initialized_ || !db_)
        return;
    ++quiet_;
    CategoriesTree->BeginUpdate();
    CategoriesTree->Clear();
    LoadModel();
    SortModel();
    RenumberModel();
    // The directories window keeps the numbers; a picker only shows them.
    if (!picking_)
        StoreOrder();

    if (picking_) {
        // The picker's "none" row comes first at the top level, with keep set, no icon (-1) and
        // the noneText_ caption.
        vt::PVirtualNode node = CategoriesTree->AddChild(nullptr);
        CatNodeInfo* row = Row(node);
        row->node = node;
        row->keep = 1;
        row->icon = -1;
        row->name = noneText_;
    }
    const std::u16string search = AnsiUpperCase(EdSearch->Text());
    for (const TCategory* entry : TopEntries())
        AddSubtree(nullptr, *entry, search);
    // Rows open as the user left them; while searching every match is in view.
    for (vt::PVirtualNode n = CategoriesTree->GetFirst(); n; n = CategoriesTree->GetNext(n))
        CategoriesTree->SetExpanded(n, !search.empty() || Row(n)->expanded);
    SyncRowExpansion(false);
    StripeRows();
    CategoriesTree->EndUpdate();
    --quiet_;
    UpdateButtons();
}

// AddSubtree adds the node first, then its children recursively, and deletes the node again if
// neither it nor any descendant matches. The result tells whether the node was kept.
bool TFrameCategories::AddSubtree(vt::PVirtualNode parent, const TCategory& entry, const std::u16string& search)
{
    vt::PVirtualNode node = CategoriesTree->AddChild(parent);
    CatNodeInfo* row = Row(node);
    // Every entry reached here was given an order_ record by LoadModel, since both walk from the
    // same roots.
    const TOrder& order = order_[entry.Id()];
    row->node = node;
    row->id = entry.Id();
    row->parentId = entry.parentId;
    row->isEntry = 1;
    row->keep = 1;
    row->expanded = order.expanded;
    row->position = order.position;
    row->icon = entry.icon;
    row->name = entry.name;
    row->comment = entry.notes;
    const bool matches = MatchesSearch(entry.name, entry.notes, search);
    bool below = false;
    if (const auto* list = ChildrenOf(entry.Id()))
        for (const TCategory& child : *list)
            below = AddSubtree(node, child, search) || below;
    if (!matches && !below) {
        CategoriesTree->DeleteNode(node);
        return false;
    }
    return true;
}

// Visible rows alternate in display order, and the walk descends only into expanded nodes, so
// hidden children do not shift the pattern. The first row gets odd 0 (stripe colour) and the
// second odd 1 (white).
void TFrameCategories::StripeRows()
{
    uint8_t flag = 1;
    std::function<void(vt::PVirtualNode)> stripe = [&](vt::PVirtualNode parent) {
        for (vt::PVirtualNode n = CategoriesTree->GetFirstChild(parent); n; n = CategoriesTree->GetNextSibling(n)) {
            flag = flag ? 0 : 1;
            Row(n)->odd = flag;
            if (CategoriesTree->Expanded(n))
                stripe(n);
        }
    };
    stripe(nullptr);
    CategoriesTree->Invalidate();
}

// ---- events -------------------------------------------------------------------------

void TFrameCategories::CategoriesTreeExpandedChanged()
{
    // quiet_ is non-zero while code changes expansion itself; only user expansions reach the
    // database here.
    if (quiet_)
        return;
    SyncRowExpansion(true);
    StripeRows();
}

// SyncRowExpansion skips rows that are not entries, rows whose flag already matches, and rows
// without children. With store false, only the row flag changes.
void TFrameCategories::SyncRowExpansion(bool store)
{
    // Expand all and collapse all tell only the top node: compare every row.
    for (vt::PVirtualNode n = CategoriesTree->GetFirst(); n; n = CategoriesTree->GetNext(n)) {
        CatNodeInfo* row = Row(n);
        const uint8_t expanded = CategoriesTree->Expanded(n) ? 1 : 0;
        if (!row->isEntry || row->expanded == expanded || !CategoriesTree->HasChildren(n))
            continue;
        row->expanded = expanded;
        auto it = order_.find(row->id);
        if (!store || it == order_.end() || !db_)
            continue;
        // The stored position goes with the flag: expanding writes no new order.
        it->second.expanded = expanded;
        // The last written position is kept, so an order that has not been stored yet is not
        // written as a side effect of expanding.
        db_->SetSortOrder(row->id, it->second.stored, expanded);
        it->second.hasStored = true;
    }
}

// Rows that are not entries (isEntry 0) sort before entries. Column 0 orders by position; other
// columns order by name, compared code unit by code unit, so case matters.
void TFrameCategories::CategoriesTreeCompareNodes(vt::PVirtualNode a, vt::PVirtualNode b, int column, int& result)
{
    const CatNodeInfo* ra = Row(a);
    const CatNodeInfo* rb = Row(b);
    if (ra->isEntry != rb->isEntry) {
        result = ra->isEntry < rb->isEntry ? -1 : 1;
        return;
    }
    if (column == 0) {
        result = ra->position < rb->position ? -1 : (ra->position > rb->position ? 1 : 0);
        return;
    }
    result = ra->name < rb->name ? -1 : (ra->name > rb->name ? 1 : 0);
}

void TFrameCategories::CategoriesTreeIncrementalSearch(vt::PVirtualNode node, const std::u16string& text, int& result)
{
    const CatNodeInfo* row = Row(node);
    // Only the shorter length is compared, case-insensitively, with AnsiCompareText. Typing "fo"
    // matches "Food"; a name such as "Fo" with typed text "Food" also compares equal, since only
    // two characters are checked.
    const size_t n = std::min(row->name.size(), text.size());
    result = AnsiCompareText(std::u16string_view(row->name).substr(0, n), std::u16string_view(text).substr(0, n));
}

// The whole cell is filled first, so selection and stripes cover both columns. The content
// rectangle is widened 4 pixels to the left.
void TFrameCategories::CategoriesTreeDrawNode(const vt::TVTPaintInfo& info)
{
    const CatNodeInfo* row = Row(info.Node);
    if (!row || !info.Canvas)
        return;
    TCanvas& c = *info.Canvas;
    const bool selected = CategoriesTree->Selected(info.Node);
    c.Font().SetName(CategoriesTree->Font().Name());
    c.Font().SetSize(CategoriesTree->Font().Size());
    c.Font().SetStyle(0);
    c.Font().SetColor(selected ? clWhite : clBlack);
    const TColor background = selected ? kSelectedBackground : (row->odd ? clWhite : kStripeBackground);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(background);
    c.FillRect(info.CellRect);
    const TRect r = Rect(info.ContentRect.Left - 4, info.ContentRect.Top, info.ContentRect.Right,
                         info.ContentRect.Bottom);
    const int height = r.Height();
    // The comment column shows only the comment text, vertically centred.
    if (info.Column == 1) {
        c.Brush().SetStyle(TBrushStyle::bsClear);
        c.TextRect(r, r.Left + 2, r.Top + (height - c.TextHeight(row->comment) - 1) / 2, row->comment);
        return;
    }
    // Top-level rows under any of the three roots are indented by 10 pixels.
    const bool transactionTop = IsTransactionRoot(row->parentId);
    const int indent = transactionTop ? 10 : 0;
    if (row->parentId == kelbo::dkIncome || row->parentId == kelbo::dkExpense) {
        // The marker of a top-level income (green) or expense (red) category.
        c.Brush().SetStyle(TBrushStyle::bsSolid);
        c.Brush().SetColor(row->parentId == kelbo::dkIncome ? kIncomeMarker : kExpenseMarker);
        c.Pen().SetColor(c.Brush().Color());
        // The marker is a bar 4 pixels wide with rounded corners, inset 6 pixels top and bottom.
        c.RoundRect(r.Left + 1, r.Top + 6, r.Left + 5, r.Bottom - 6, 3, 3);
    }
    if (row->isEntry)
        DrawEntryIconText(c, r.Left + indent + 10, r.Top, r.Right, r.Bottom, row->icon, row->name, row->id, true);
    const int iconWidth = smallIcons_ ? smallIcons_->Width() : 18;
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Font().SetColor(selected ? clWhite : (row->isEntry ? clBlack : RGB(128, 128, 128)));
    // Entry names follow the icon. For example, an entry under dkIncome with 16-pixel icons has
    // its icon at Left + 20 and its name at Left + 16 + 10 + 16 = Left + 42. Other rows start at
    // Left + 4, in grey unless selected.
    const int x = row->isEntry ? r.Left + iconWidth + indent + 16 : r.Left + 4;
    c.TextRect(r, x, r.Top + (height - c.TextHeight(row->name) - 1) / 2, row->name);
}

void TFrameCategories::CategoriesTreeDblClick()
{
    vt::PVirtualNode node = CategoriesTree->FocusedNode();
    if (!node)
        return;
    // A double click on a collapsed parent only expands it. Otherwise a picker posts
    // UM_ENTRY_CHOSEN to its host, and the directories window opens the editor.
    if (CategoriesTree->HasChildren(node) && !CategoriesTree->Expanded(node)) {
        CategoriesTree->SetExpanded(node, true);
        return;
    }
    if (picking_)
        PostMessage(host_, UM_ENTRY_CHOSEN, 0, 0);
    else
        BtEditClick();
}

void TFrameCategories::EdSearchChange()
{
    // The clear button shows only while there is text, and it is reset only when its visibility
    // must change. Each change of text refills the tree.
    const bool text = !EdSearch->Text().empty();
    if (EdSearch->RightButton().Visible != text)
        EdSearch->SetRightButton({text, true, 0, u""});
    Fill();
}

void TFrameCategories::EdSearchKeyDown(WORD& key, TShiftState shift)
{
    // Only Down or Return without modifiers is handled here; other keys reach the edit unchanged.
    if (shift != 0 || (key != VK_DOWN && key != VK_RETURN))
        return;
    vt::PVirtualNode node = CategoriesTree->FocusedNode();
    if (key == VK_RETURN && (node || !picking_))
        return; // the default button (OK) takes the focused row
    // With no focused row, Down needs at least one matching row and takes the first; Return needs
    // exactly one match. The chosen row is then selected and focused.
    if (!node) {
        const std::vector<vt::PVirtualNode> rows = MatchingRows();
        if (key == VK_DOWN ? rows.empty() : rows.size() != 1)
            return;
        node = rows.front();
        CategoriesTree->ClearSelection();
        CategoriesTree->SetSelected(node, true);
        CategoriesTree->SetFocusedNode(node);
        CategoriesTree->ScrollIntoView(node, false);
        UpdateButtons();
    }
    // Down moves keyboard focus into the tree, and Return reports the choice to the host. key = 0
    // keeps the edit from acting on the key.
    if (key == VK_DOWN) {
        if (CategoriesTree->CanFocus())
            CategoriesTree->SetFocus();
    } else {
        PostMessage(host_, UM_ENTRY_CHOSEN, 0, 0);
    }
    key = 0;
}

std::vector<vt::PVirtualNode> TFrameCategories::MatchingRows() const
{
    // With an empty search every row counts, the "none" row included. Otherwise only entry rows
    // whose own name or comment match count, not ancestors kept only for a matching descendant.
    const std::u16string search = AnsiUpperCase(EdSearch->Text());
    std::vector<vt::PVirtualNode> rows;
    for (vt::PVirtualNode n = CategoriesTree->GetFirst(); n; n = CategoriesTree->GetNext(n))
        if (search.empty() || (Row(n)->isEntry && MatchesSearch(Row(n)->name, Row(n)->comment, search)))
            rows.push_back(n);
    return rows;
}

void TFrameCategories::EdSearchRightButtonClick()
{
    EdSearch->SetText(u"");
    if (CategoriesTree->CanFocus())
        CategoriesTree->SetFocus();
    Fill();
}

bool TFrameCategories::EntryRowFocused() const
{
    const CatNodeInfo* row = Row(CategoriesTree->FocusedNode());
    return row && row->isEntry;
}

void TFrameCategories::UpdateButtons()
{
    // UpdateButtons returns when the tree does not exist yet.
    if (!CategoriesTree)
        return;
    const bool focused = CategoriesTree->FocusedNode() != nullptr;
    const bool entry = EntryRowFocused();
    // OK needs any focused row, including "none". Add child and Edit need a focused entry as the
    // only selection. Delete needs a focused entry and at least one selected row. Up and Down also
    // need a previous or next sibling. The menu items copy the button states.
    const uint32_t selected = CategoriesTree->SelectedCount();
    BtOK->SetEnabled(focused);
    BtAddSub->SetEnabled(entry && selected == 1);
    BtEdit->SetEnabled(entry && selected == 1);
    BtDelete->SetEnabled(entry && selected >= 1);
    vt::PVirtualNode node = CategoriesTree->FocusedNode();
    BtUp->SetEnabled(entry && selected == 1 && CategoriesTree->GetPreviousSibling(node));
    BtDown->SetEnabled(entry && selected == 1 && CategoriesTree->GetNextSibling(node));
    BtAdd->SetEnabled(true);
    Add1->SetEnabled(BtAdd->Enabled());
    AddSub1->SetEnabled(BtAddSub->Enabled());
    Edit1->SetEnabled(BtEdit->Enabled());
    Delete1->SetEnabled(BtDelete->Enabled());
}
