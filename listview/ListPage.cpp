/*
 * Builds the common frame of a list page in one call and supplies the handlers that keep that
 * frame usable. BuildListPageLayout creates every panel, button, splitter and the tree with the
 * page as owner and returns pointers to them in a TListPageLayout. ListPageSplitterCanResize and
 * KeepListRoom use that struct and the page's size to keep room for the list. EntryCommandState
 * reads the tree's selection and focused row to decide which entry commands apply.
 */
#include "listview/ListPage.h"

#include "listview/VTUtils.h"

#include <algorithm>

using namespace vcl;

namespace listpage {

namespace {

constexpr int kGap = 8;
constexpr int kTopHeight = 32;
constexpr int kFilterHeight = 40;
constexpr int kSplitterHeight = 8;

// Each panel of the layout is made here, with its owner, name and parent set and the outer bevel
// removed; its bounds and alignment are left to the caller.
TPanel* PlainPanel(TComponent* owner, TWinControl* parent, const std::u16string& name)
{
    auto* p = new TPanel(owner);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBevelOuter(TBevelCut::bvNone);
    return p;
}

} // namespace

TListPageLayout BuildListPageLayout(TFrame& page, const std::vector<TListPageButton>& buttons,
                                    TImageList* buttonImages, const std::u16string& listPanelName,
                                    const std::u16string& treeName, int bottomHeight, int splitterMinSize)
{
    TListPageLayout l;
    // Both sizes are floored at 400 so that the starting bounds derived from them, such as width -
    // 136 for the left panel, stay positive while the page is still unsized; alignment resizes the
    // panels later.
    const int width = std::max(page.Width(), 400);
    const int height = std::max(page.Height(), 400);

    l.topPanel = PlainPanel(&page, &page, u"TopPanel");
    l.topPanel->SetBounds(0, 0, width, kTopHeight);
    l.topPanel->SetAlign(TAlign::alTop);
    l.topPanel->SetAlignWithMargins(true);
    l.topPanel->SetMargins(kGap, kGap, kGap, kGap);

    l.buttonsPanel = PlainPanel(&page, &page, u"ButtonsPanel");
    // With a width of 400 the column starts at x 272 and is 120 wide, which leaves the 8-pixel
    // right margin; y 48 is below the 32-high top strip and its 8-pixel margins.
    l.buttonsPanel->SetBounds(width - 128, 48, 120, height - 48);
    l.buttonsPanel->SetAlign(TAlign::alRight);
    l.buttonsPanel->SetAlignWithMargins(true);
    l.buttonsPanel->SetMargins(0, 0, kGap, 0);

    // The box fits the buttons exactly: three buttons give 3 * 32 + 10 = 106 pixels, with the
    // buttons at 0, 32 and 64, each 26 high.
    const int boxHeight = static_cast<int>(buttons.size()) * kButtonStep + 10;
    l.buttonsBox = PlainPanel(&page, l.buttonsPanel, u"Panel1");
    l.buttonsBox->SetBounds(0, 0, 120, boxHeight);
    l.buttonsBox->SetAlign(TAlign::alTop);
    int top = 0;
    for (const TListPageButton& b : buttons) {
        auto* button = new TButton(&page);
        button->SetName(b.name);
        button->SetParent(l.buttonsBox);
        button->SetBounds(0, top, 120, kButtonHeight);
        button->SetAnchors(akLeft | akTop | akRight);
        button->SetImages(buttonImages);
        button->SetImageIndex(b.image);
        l.buttons.push_back(button);
        top += kButtonStep;
    }
    // The actions panel starts directly below the box and fills the rest of the column.
    l.actionsPanel = PlainPanel(&page, l.buttonsPanel, u"BatchEditPanel");
    l.actionsPanel->SetBounds(0, boxHeight, 120, height - 48 - boxHeight);
    l.actionsPanel->SetAlign(TAlign::alClient);

    l.leftPanel = PlainPanel(&page, &page, u"LeftPanel");
    // Its width of width - 136 is the 120-wide column plus 8 pixels of margin on each side.
    l.leftPanel->SetBounds(0, 48, width - 136, height - 48);
    l.leftPanel->SetAlign(TAlign::alClient);
    l.leftPanel->SetAlignWithMargins(true);
    l.leftPanel->SetMargins(kGap, 0, kGap, kGap);
    // These sizes are read after the panel is sized, so the lower panel and the splitter can be
    // placed against its bottom edge.
    const int leftHeight = l.leftPanel->Height();
    const int leftWidth = l.leftPanel->Width();

    l.filterPanel = PlainPanel(&page, l.leftPanel, u"FilterPanel");
    l.filterPanel->SetBounds(0, 0, leftWidth, kFilterHeight);
    l.filterPanel->SetAlign(TAlign::alTop);
    l.filterPanel->SetAlignWithMargins(true);
    l.filterPanel->SetMargins(0, 0, 0, 6);
    l.filterPanel->SetVisible(false);

    l.bottomPanel = PlainPanel(&page, l.leftPanel, u"BottomPanel");
    // With a left height of 352 and a bottomHeight of 150, the lower panel starts at 202.
    l.bottomPanel->SetBounds(0, leftHeight - bottomHeight, leftWidth, bottomHeight);
    l.bottomPanel->SetAlign(TAlign::alBottom);

    l.splitter = new TSplitter(&page);
    l.splitter->SetName(u"TopSplitter");
    // Aligned before it is placed: a splitter starts aligned left, which would stretch it.
    l.splitter->SetAlign(TAlign::alBottom);
    l.splitter->SetParent(l.leftPanel);
    // The splitter sits directly above the lower panel (at 194 in that example), so bottom
    // alignment keeps it between the list and the lower panel.
    l.splitter->SetBounds(0, leftHeight - bottomHeight - kSplitterHeight, leftWidth, kSplitterHeight);
    l.splitter->SetMinSize(splitterMinSize);
    l.splitter->SetCursor(crVSplit);

    // The list panel is added last, so it fills whatever space the filter panel and the splitter
    // leave.
    l.listPanel = PlainPanel(&page, l.leftPanel, listPanelName);
    l.listPanel->SetAlign(TAlign::alClient);

    l.tree = new vt::TVirtualDrawTree(&page);
    l.tree->SetName(treeName);
    l.tree->SetParent(l.listPanel);
    l.tree->SetAlign(TAlign::alClient);
    VTUtils::VTInitTree(*l.tree);
    l.tree->SetDefaultNodeHeight(25);
    vt::TVTHeader& header = l.tree->Header();
    header.SetHeight(22);
    header.SetOptions(vt::hoVisible | vt::hoOwnerDraw | vt::hoHotTrack | vt::hoColumnResize | vt::hoDrag |
                      vt::hoShowSortGlyphs);
    // An index of -1 means that no column is sized automatically.
    header.SetAutoSizeIndex(-1);
    l.tree->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect | vt::toRightClickSelect |
                                vt::toDisableDrawSelection);
    l.tree->SetMiscOptions(vt::toFullRepaintOnResize | vt::toToggleOnDblClick | vt::toWheelPanning |
                           vt::toVariableNodeHeight | vt::toFullRowDrag);
    l.tree->SetPaintOptions(vt::toShowButtons | vt::toShowRoot | vt::toShowDropmark | vt::toAlwaysHideSelection |
                            vt::toUseExplorerTheme | vt::toHideFocusRect | vt::toThemeAware);
    l.tree->SetIncrementalSearch(vt::TVTIncrementalSearch::isAll);
    l.tree->SetIncrementalSearchTimeout(0);
    return l;
}

// newSize is the proposed height of the lower panel. On a 600-high page, anything above 300 is
// refused; otherwise accept is left as the caller passed it.
void ListPageSplitterCanResize(const TFrame& page, int& newSize, bool& accept)
{
    if (newSize > page.Height() - kListRoom)
        accept = false;
}

void KeepListRoom(const TFrame& page, const TListPageLayout& layout)
{
    // There is nothing to keep without a splitter or lower panel, or while the lower panel is
    // hidden.
    if (!layout.splitter || !layout.bottomPanel || !layout.bottomPanel->Visible())
        return;
    // With a client height of 500 and the splitter at 250, the lower panel shrinks to 200; a page
    // lower than 300 gets a height of 0.
    if (layout.splitter->Top() < kListRoom)
        layout.bottomPanel->SetHeight(std::max(0, page.ClientHeight() - kListRoom));
}

TEntryCommands EntryCommandState(const vt::TBaseVirtualTree& tree)
{
    TEntryCommands state;
    // With several rows selected, Copy and Edit stay off, and Delete needs the selection to hold
    // entries.
    if (tree.SelectedCount() >= 2) {
        state.remove = VTUtils::VTSelectionHoldsEntries(tree);
        return state;
    }
    const VTUtils::VTRow* row = VTUtils::VTGetRow(tree, tree.FocusedNode());
    // With no focused node, or a focused node without row data, all three commands stay off.
    state.copy = state.edit = state.remove = row && row->kind == VTUtils::rkEntry;
    return state;
}

} // namespace listpage
