#pragma once
// The frame of a list page (the Budget and Loans pages): a strip for the page's tool bar
// on top, the buttons column at the right (the command buttons stacked above the place
// of the bulk-actions panel) and, at the left, the filter panel (hidden at start), the
// list tree, a splitter and the lower panel.
//
//     TListPageLayout layout = BuildListPageLayout(*this, {{u"BtAdd", 0}, {u"BtCopy", 1}, ...},
//                                                  ButtonIcons, u"BudgetPanel", u"BudgetTree",
//                                                  bottomHeight, 150);
//     toolBar->SetParent(layout.topPanel);          // the page's tool bar
//     filterBar->SetParent(layout.filterPanel);     // TFrameFilters
//     actions->SetParent(layout.actionsPanel);      // TFrameActions
//     ...the page's lower content goes into layout.bottomPanel
//
// The rules the pages share: the list keeps 300 pixels above the splitter
// (ListPageSplitterCanResize, KeepListRoom) and the command buttons follow the selection
// (EntryCommandState).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vt/VirtualTrees.h"

#include <string>
#include <vector>

namespace listpage {

// The height the list keeps above the splitter.
constexpr int kListRoom = 300;
constexpr int kButtonHeight = 26;
constexpr int kButtonStep = 32;

struct TListPageButton {
    std::u16string name;
    int image = -1;
};

struct TListPageLayout {
    vcl::TPanel* topPanel = nullptr;     // alTop, 32 high, margins 8
    vcl::TPanel* buttonsPanel = nullptr; // alRight, right margin 8
    vcl::TPanel* buttonsBox = nullptr;   // top of the buttons column, holds the buttons
    std::vector<vcl::TButton*> buttons;  // in the order asked for, 26 high, 32 apart
    vcl::TPanel* actionsPanel = nullptr; // the rest of the buttons column
    vcl::TPanel* leftPanel = nullptr;    // the client area, margins 8 left, right and bottom
    vcl::TPanel* filterPanel = nullptr;  // alTop in leftPanel, 40 high, hidden
    vcl::TPanel* listPanel = nullptr;    // alClient in leftPanel, holds the tree
    vt::TVirtualDrawTree* tree = nullptr;
    vcl::TSplitter* splitter = nullptr;  // alBottom, 8 high
    vcl::TPanel* bottomPanel = nullptr;  // alBottom
};

// Builds the frame's panels, buttons and tree (owned by the page). The tree is prepared
// for rows (VTInitTree) with the list pages' options: rows 25 high, a 22-pixel header that
// can be resized, dragged and sorted, several full rows selected (also by a right click),
// the focus rectangle hidden, incremental search over all rows.
TListPageLayout BuildListPageLayout(vcl::TFrame& page, const std::vector<TListPageButton>& buttons,
                                    vcl::TImageList* buttonImages, const std::u16string& listPanelName,
                                    const std::u16string& treeName, int bottomHeight, int splitterMinSize);

// The splitter's OnCanResize: refuses a lower panel higher than the page less kListRoom.
void ListPageSplitterCanResize(const vcl::TFrame& page, int& newSize, bool& accept);
// The page's OnResize: when fewer than kListRoom pixels stay above the splitter, the lower
// panel becomes the page's client height less kListRoom (never below 0).
void KeepListRoom(const vcl::TFrame& page, const TListPageLayout& layout);

// Copy, Edit and Delete by the selection: with two or more selected rows only Delete;
// otherwise all three exactly when the focused row is an entry row (none without one).
struct TEntryCommands {
    bool copy = false;
    bool edit = false;
    bool remove = false;
};
TEntryCommands EntryCommandState(const vt::TBaseVirtualTree& tree);

} // namespace listpage
