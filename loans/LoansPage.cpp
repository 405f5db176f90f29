// The Loans page: its controls, the page protocol, the rebuild of the loan tree, its
// rows and columns, and printing.
#include "loans/LoansPage.h"

#include "listview/ColumnsForm.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "listview/VTHeader.h"
#include "listview/VTPaint.h"
#include "listview/VTPrint.h"
#include "listview/VTTotals.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Printers.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsFrame.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;
namespace C = LoanColumn;

namespace {

// Layout sizes in pixels. Buttons are 26 high and spaced 32 apart, leaving a 6 pixel gap between
// them; the splitter is 8 high.
constexpr int kViewGap = 8;
constexpr int kViewButtonHeight = 26;
constexpr int kViewButtonStep = 32;
constexpr int kViewSmallButton = 26;
constexpr int kViewSplitterHeight = 8;
// Settings key, under FSection, for the height of the repayments panel. Init reads it with a
// default of 200 and SaveSettings writes it back.
const std::u16string kBottomPanelHeightKey = u"BottomPanelHeight";

// Style codes of the fixed rows.
constexpr uint8_t kStyleCreditors = 3, kStyleDebtors = 4, kStyleTotal = 6;

// The caption of a fixed row: its picture (none for the Total row) and text.
void SetFixedCaption(VTRow& row, TImageList* images, int32_t image, const std::u16string& text)
{
    // A negative image is passed on as 0 because VTSetRowCaption always gets some index. The lines
    // below then remove that picture again.
    VTSetRowCaption(row, images, image < 0 ? 0 : image, text);
    if (image >= 0)
        return;
    // Only the first visible cell, which holds the caption, loses its picture list; every other
    // cell is left alone.
    for (VTColumn& c : row.cells)
        if (c.visible) {
            c.imageIndexes.clear();
            break;
        }
}

// Stores the numeric value next to the formatted text, so the cell keeps both the number and the
// string the user sees.
void SetAmountCell(VTRow& row, int32_t column, double value, const std::u16string& text)
{
    VTSetCellNumber(row, column, value);
    VTSetCellText(row, column, text);
}

} // namespace

// BuildControls must run first, because WireTree attaches handlers to LoansTree and menu objects
// that BuildControls creates.
TFrameLoansView::TFrameLoansView(TComponent* owner) : TPageFrame(owner, pgLoans)
{
    SetName(u"FrameLoansView");
    BuildControls();
    WireTree();
}

TFrameLoansView::~TFrameLoansView()
{
    // Tree events may fire while the controls go; nothing of the page is used then.
    if (LoansTree) {
        // Only these three handlers point back into the page's own methods, which touch the
        // buttons and the repayments list.
        LoansTree->OnFocusChanged = nullptr;
        LoansTree->OnExpanded = nullptr;
        LoansTree->OnCollapsed = nullptr;
    }
}

// Creates every child control with design-time bounds for a 1000 by 700 frame. The alTop, alRight,
// alBottom and alClient alignments then set the real layout, so creation order decides which
// aligned control claims space first.
void TFrameLoansView::BuildControls()
{
    SetBounds(0, 0, 1000, 700);
    auto icons = [this](const std::u16string& name, const std::u16string& set) {
        return TImageList::FromIconSet(this, name, set);
    };
    LoanIcons = icons(u"LoanIcons", u"LoanIcons");
    ButtonIcons = icons(u"ButtonIcons", u"LoanButtonIcons");

    // Label1 stays hidden. Localize borrows its canvas only to measure button captions.
    Label1 = new TLabel(this);
    Label1->SetName(u"Label1");
    Label1->SetParent(this);
    Label1->SetVisible(false);

    // ---- the tool bar on top
    FrameLoansFilters1 = new TFrameLoansFilters(this);
    FrameLoansFilters1->SetParent(this);
    FrameLoansFilters1->SetAlign(TAlign::alTop);
    FrameLoansFilters1->SetAlignWithMargins(true);
    FrameLoansFilters1->SetMargins(kViewGap, kViewGap, kViewGap, 6);

    // ---- the buttons column at the right: Add, Edit, Delete, the bulk-actions panel
    ButtonsPanel = NewPagePanel(this, this, u"ButtonsPanel");
    ButtonsPanel->SetBounds(860, 46, 130, 600);
    ButtonsPanel->SetAlign(TAlign::alRight);
    ButtonsPanel->SetAlignWithMargins(true);
    ButtonsPanel->SetMargins(0, 0, kViewGap, 0);
    Panel2 = NewPagePanel(this, ButtonsPanel, u"Panel2");
    Panel2->SetBounds(0, 0, 130, 105);
    Panel2->SetAlign(TAlign::alTop);
    // Stacks buttons by index inside Panel2: index 0 is at top 0, index 1 at 32 and index 2 at 64,
    // each 26 high. Panel2's height of 105 fits three of them.
    auto button = [this](const std::u16string& name, int index, int image) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(Panel2);
        b->SetBounds(0, index * kViewButtonStep, 130, kViewButtonHeight);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        return b;
    };
    BtAdd = button(u"BtAdd", 0, LoanButtonIcon::Add);
    BtEdit = button(u"BtEdit", 1, LoanButtonIcon::Edit);
    BtDelete = button(u"BtDelete", 2, LoanButtonIcon::Delete);
    BtAdd->OnClick = [this](TObject*) { BtAddClick(); };
    BtEdit->OnClick = [this](TObject*) { BtEditClick(); };
    BtDelete->OnClick = [this](TObject*) { BtDeleteClick(); };
    // The bulk-actions frame starts at 105, directly under Panel2, and is top-aligned after it so
    // it stays below the three buttons.
    FrameActions1 = new TFrameActions(ButtonsPanel);
    FrameActions1->SetParent(ButtonsPanel);
    FrameActions1->SetBounds(0, 105, 130, 200);
    FrameActions1->SetAlign(TAlign::alTop);

    // ---- the filter bar, the tree and the repayments list
    LeftPanel = NewPagePanel(this, this, u"LeftPanel");
    LeftPanel->SetBounds(0, 46, 850, 640);
    LeftPanel->SetAlign(TAlign::alClient);
    LeftPanel->SetAlignWithMargins(true);
    LeftPanel->SetMargins(kViewGap, 0, kViewGap, kViewGap);

    FilterPanel = NewPagePanel(this, LeftPanel, u"FilterPanel");
    FilterPanel->SetBounds(0, 0, 850, 40);
    FilterPanel->SetAlign(TAlign::alTop);
    FilterPanel->SetAlignWithMargins(true);
    FilterPanel->SetMargins(0, 0, 0, 6);
    FrameFilters1 = new TFrameFilters(FilterPanel);
    FrameFilters1->SetParent(FilterPanel);
    FrameFilters1->SetAlign(TAlign::alClient);
    // Hidden until a UM_SHOW_FILTERS message with LParam 1. While it is hidden, RefreshTree
    // ignores every filter it holds.
    FilterPanel->SetVisible(false);

    // The panel and the splitter are both bottom-aligned. The splitter's top of 440 - 8 = 432
    // places it just above the panel, between the tree and the repayments list.
    BottomPanel = NewPagePanel(this, LeftPanel, u"BottomPanel");
    BottomPanel->SetBounds(0, 440, 850, 200);
    BottomPanel->SetAlign(TAlign::alBottom);
    TopSplitter = new TSplitter(this);
    TopSplitter->SetName(u"TopSplitter");
    TopSplitter->SetParent(LeftPanel);
    TopSplitter->SetAlign(TAlign::alBottom);
    TopSplitter->SetBounds(0, 440 - kViewSplitterHeight, 850, kViewSplitterHeight);
    TopSplitter->SetMinSize(100);
    // Lets TopSplitterCanResize veto drags that would squeeze the tree below kMinTreeHeight.
    TopSplitter->OnCanResize = [this](TObject*, int& size, bool& accept) { TopSplitterCanResize(size, accept); };

    TransactionsTopPanel = NewPagePanel(this, BottomPanel, u"TransactionsTopPanel");
    TransactionsTopPanel->SetBounds(0, 0, 850, kViewSmallButton);
    TransactionsTopPanel->SetAlign(TAlign::alTop);
    // A right-aligned button gets a starting left of 850 - 26 = 824 so that it already lies at the
    // right edge before alignment runs. A left-aligned one starts at 0.
    auto small = [this](const std::u16string& name, int image, TAlign align) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(TransactionsTopPanel);
        b->SetBounds(align == TAlign::alRight ? 850 - kViewSmallButton : 0, 0, kViewSmallButton, kViewSmallButton);
        b->SetAlign(align);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        return b;
    };
    BtAddRepayment = small(u"BtAddRepayment", LoanButtonIcon::Repayment, TAlign::alLeft);
    BtAddRepayment->OnClick = [this](TObject*) { BtAddRepaymentClick(); };
    BtCustomizeColumns = small(u"BtCustomizeColumns", LoanButtonIcon::Columns, TAlign::alRight);
    BtCustomizeColumns->SetShowHint(true);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };
    // Client-aligned, so the label takes whatever width the two small buttons leave. Its left
    // margin of kViewGap separates it from the repayment button.
    LbRepayments = new TLabel(this);
    LbRepayments->SetName(u"LbRepayments");
    LbRepayments->SetParent(TransactionsTopPanel);
    LbRepayments->SetAutoSize(false);
    LbRepayments->SetBounds(kViewSmallButton, 0, 300, kViewSmallButton);
    LbRepayments->SetAlign(TAlign::alClient);
    LbRepayments->SetLayout(TTextLayout::tlCenter);
    LbRepayments->SetAlignWithMargins(true);
    LbRepayments->SetMargins(kViewGap, 0, 0, 0);
    LbRepayments->Font().SetStyle(fsBold);

    FTransactionsFrame = new TTransactionsFrame(BottomPanel);
    FTransactionsFrame->SetParent(BottomPanel);
    // Sits under the 26-pixel button strip and fills the remaining 174 pixels of the 200-pixel
    // panel.
    FTransactionsFrame->SetBounds(0, kViewSmallButton, 850, 200 - kViewSmallButton);
    FTransactionsFrame->SetAlign(TAlign::alClient);
    FTransactionsFrame->SetAlignWithMargins(false);

    // Created last among LeftPanel's children and client-aligned, so the tree panel takes the
    // space left after the filter bar, the splitter and the repayments panel.
    LoansPanel = NewPagePanel(this, LeftPanel, u"LoansPanel");
    LoansPanel->SetAlign(TAlign::alClient);
    LoansTree = new vt::TVirtualDrawTree(this);
    LoansTree->SetName(u"LoansTree");
    LoansTree->SetParent(LoansPanel);
    LoansTree->SetAlign(TAlign::alClient);
    VTInitTree(*LoansTree);
    LoansTree->SetDefaultNodeHeight(25);
    vt::TVTHeader& header = LoansTree->Header();
    header.SetHeight(22);
    header.SetOptions(vt::hoVisible | vt::hoOwnerDraw | vt::hoHotTrack | vt::hoColumnResize | vt::hoDrag |
                      vt::hoShowSortGlyphs);
    LoansTree->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect | vt::toRightClickSelect);
    // toToggleOnDblClick also expands or collapses group rows, while OnDblClick in WireTree opens
    // the editor.
    LoansTree->SetMiscOptions(vt::toToggleOnDblClick | vt::toWheelPanning | vt::toVariableNodeHeight);
    LoansTree->SetPaintOptions(vt::toShowButtons | vt::toShowRoot | vt::toAlwaysHideSelection |
                               vt::toUseExplorerTheme | vt::toHideFocusRect | vt::toThemeAware);
    LoansTree->SetIncrementalSearch(vt::TVTIncrementalSearch::isAll);

    // ---- the tree's pop-up menu
    LoanMenu = new TPopupMenu(this);
    LoanMenu->SetName(u"LoanMenu");
    LoanMenu->SetImages(ButtonIcons);
    // A caption of "-" with image -1 is added like any other item and serves as the separator
    // between the edit commands and the expand and collapse commands.
    auto item = [this](const std::u16string& name, const std::u16string& caption, int image) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetImageIndex(image);
        LoanMenu->Items()->Add(i);
        return i;
    };
    BtMenuAdd = item(u"BtMenuAdd", u"Add", LoanButtonIcon::Add);
    BtMenuEdit = item(u"BtMenuEdit", u"Edit", LoanButtonIcon::Edit);
    BtMenuDelete = item(u"BtMenuDelete", u"Delete", LoanButtonIcon::Delete);
    item(u"N1", u"-", -1);
    BtExpandAll = item(u"BtExpandAll", u"Expand all", LoanButtonIcon::ExpandAll);
    BtCollapseAll = item(u"BtCollapseAll", u"Collapse all", LoanButtonIcon::CollapseAll);
    // The menu items call the same handlers as the buttons, so both paths behave alike.
    BtMenuAdd->OnClick = [this](TObject*) { BtAddClick(); };
    BtMenuEdit->OnClick = [this](TObject*) { BtEditClick(); };
    BtMenuDelete->OnClick = [this](TObject*) { BtDeleteClick(); };
    BtExpandAll->OnClick = [this](TObject*) { BtExpandAllClick(); };
    BtCollapseAll->OnClick = [this](TObject*) { BtCollapseAllClick(); };

    OnResize = [this](TObject*) { FrameResize(); };
}

// Drawing and sorting come from the shared VT handlers. The page adds focus, mouse, pop-up and
// double-click behaviour that keeps the command buttons and the repayments list in step with the
// focused row.
void TFrameLoansView::WireTree()
{
    vt::TVirtualDrawTree* tree = LoansTree;
    tree->OnDrawNode = VTDrawEvent();
    tree->OnCompareNodes = VTCompareEvent();
    tree->OnFocusChanged = [this](vt::TBaseVirtualTree*, PVirtualNode, int) {
        UpdateCommandButtons();
        ShowRepayments();
    };
    tree->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { UpdateCommandButtons(); };
    tree->OnGetPopupMenu = [this](vt::TBaseVirtualTree* sender, PVirtualNode node, int, const TPoint&, bool&,
                                  TPopupMenu*& menu) { menu = VTGetRow(*sender, node) ? LoanMenu : nullptr; };
    tree->OnDblClick = [this](TObject*) { BtEditClick(); };
    // The four callbacks supply a caption for a column id, the settings section (empty before
    // Init, since FDatabase is not yet set), the customize dialog, and a reset that rebuilds the
    // tree from scratch.
    VTWireListHeader(*tree, {[this](int32_t id) { return ColumnCaption(id); },
                             [this] { return FInitialized ? ColumnSection() : std::u16string(); },
                             [this] { CustomizeColumns(); },
                             [this] {
                                 LoansTree->Clear();
                                 // Forgetting the known groups makes the rebuild treat every
                                 // directory group as new, so each one opens expanded.
                                 FKnownGroups.clear();
                                 LoadColumns();
                                 RefreshTree();
                             }});
}

// ---- page protocol ---------------------------------------------------------------------------

void TFrameLoansView::Init()
{
    // Init runs only once until SaveSettings clears FInitialized. A repeated call does nothing.
    if (FInitialized)
        return;
    LoansTree->Header().Font().SetName(GetUiFontName());
    FDatabase = &GetDatabase();
    FEntryIcons = GetSmallEntryIcons();
    // Each sub-frame stores its own settings under a suffix of FSection, so the option, filter and
    // transaction layouts do not collide.
    FrameLoansFilters1->Init(Handle(), FSection + u"_Options");
    FrameActions1->Init(Handle(), true, kelbo::dkLoanCategories, false, false, false, false, true, true, false);
    FrameFilters1->Init(Handle(), FSection + u"_Filters", kelbo::dkLoanCategories, false, false, false, false, false,
                        true, true, true);
    FTransactionsFrame->Init(Handle(), FSection + u"_Transactions", true, false, false, false);
    FTransactionsFrame->SetListOptions(false, true, false, false, true, true);
    FTransactionsFrame->SetAlignWithMargins(false);
    BottomPanel->SetHeight(GetSettingsStorage().ReadInteger(FSection, kBottomPanelHeightKey, 200));
    // Puts the splitter directly above the restored panel height, so the alignment order stays
    // splitter-above-panel.
    TopSplitter->SetTop(BottomPanel->Top() - kViewSplitterHeight);
    // Zero forces the first RefreshTree to compare against the open database's id and reload the
    // columns whenever the two differ or the header has no columns.
    FColumnsDatabaseId = 0;
    FilterPanel->SetVisible(false);
    // FInitialized is set before Localize because Localize returns at once while it is false.
    FInitialized = true;
    Localize();
}

void TFrameLoansView::Localize()
{
    if (!FInitialized)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    LoansTree->Font().SetSize(settings.FontSize);
    LoansTree->Header().Font().SetSize(settings.GetFontSize());
    // These captions are read when rows are built. Fixed rows and interest texts show a new
    // language only after the next RefreshTree.
    FTextDebtors = Translate(33001, u"Debtors");
    FTextCreditors = Translate(33000, u"Credits taken");
    FTextTotal = Translate(23007, u"Total");
    FTextOnce = Translate(33009, u"Once");
    FTextAnnual = Translate(33010, u"Annual");
    FTextAdministrator = Translate(26, u"Administrator");
    FTextMonths = Translate(33012, u"Months");
    FTextReport = Translate(1048, u"Kelbo Personal Finance report");
    FTextPage = Translate(1091, u"Page");
    FTextTransactions = Translate(1011, u"Transactions");
    FTextLoan = Translate(2055, u"Loan");
    BtCustomizeColumns->SetHint(Translate(23005, u"Customize columns"));
    LbRepayments->SetCaption(Translate(33104, u"Repayments"));
    BtAdd->SetCaption(Translate(4, u"Add"));
    BtEdit->SetCaption(Translate(5, u"Edit"));
    BtDelete->SetCaption(Translate(6, u"Delete"));
    // Menu captions copy the translated button captions, so each text is translated once.
    BtMenuAdd->SetCaption(BtAdd->Caption());
    BtMenuEdit->SetCaption(BtEdit->Caption());
    BtMenuDelete->SetCaption(BtDelete->Caption());
    BtExpandAll->SetCaption(Translate(23014, u"Expand all"));
    BtCollapseAll->SetCaption(Translate(23015, u"Collapse all"));
    BtAddRepayment->SetHint(Translate(33105, u"Add repayment"));
    BtAddRepayment->SetShowHint(true);
    FrameLoansFilters1->Localize();
    FrameActions1->Localize();
    FTransactionsFrame->Localize();
    FrameFilters1->Localize();

    // The buttons column fits the longest caption and the actions panel.
    TCanvas& canvas = *Label1->Canvas();
    canvas.Font().Assign(Font());
    // The width is measured with the frame's font on the hidden label's canvas, so it follows the
    // current font and language.
    const int width = listpanels::ButtonsColumnWidth(canvas, {BtAdd, BtEdit, BtDelete}, FrameActions1->ButtonWidth());
    ButtonsPanel->SetWidth(width);
    listpanels::StackButtons(*Panel2, {BtAdd, BtEdit, BtDelete}, kViewButtonHeight, kViewButtonStep);
}

void TFrameLoansView::Activate()
{
    // Activate does nothing before Init. Otherwise it reloads every filter frame before
    // RefreshTree reads them.
    if (!FInitialized)
        return;
    FTransactionsFrame->SetGroupRows(false, false, false, false, false, true);
    FTransactionsFrame->SetGrouping(false, false, false, false, false, false);
    FrameLoansFilters1->Reload();
    FrameActions1->Reload();
    FrameFilters1->Reload();
    RefreshTree();
    if (LoansTree->CanFocus())
        LoansTree->SetFocus();
}

void TFrameLoansView::HandleAction(int command)
{
    if (!FInitialized)
        return;
    switch (command) {
    case vcAdd: BtAddClick(); break;
    case vcEdit: BtEditClick(); break;
    // Delete acts only while the tree has focus; otherwise the command is dropped and does not
    // reach the toolbar.
    case vcDelete:
        if (LoansTree->Focused())
            BtDeleteClick();
        break;
    // Any other command goes to the toolbar frame.
    default: FrameLoansFilters1->HandleAction(command); break;
    }
}

// Stores the panel height and detaches the sub-frames. Clearing FInitialized turns every guarded
// method into a no-op until Init runs again.
void TFrameLoansView::SaveSettings()
{
    if (!FInitialized)
        return;
    GetSettingsStorage().WriteInteger(FSection, kBottomPanelHeightKey, BottomPanel->Height());
    FrameLoansFilters1->Detach();
    FrameActions1->Detach();
    FTransactionsFrame->Detach();
    FrameFilters1->Detach();
    FInitialized = false;
}

void TFrameLoansView::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_CUSTOMIZE_COLUMNS: CustomizeColumns(); return;
    case UM_REFRESH: RefreshTree(); return;
    // LParam carries the id of the bulk action to apply to the selected rows.
    case UM_BULK_ACTION: ApplyToSelected(static_cast<int32_t>(message.LParam)); return;
    // LParam 1 shows the panel and any other value hides it.
    case UM_SHOW_FILTERS: ShowFilterPanel(message.LParam == 1); return;
    case UM_SHOW_ACTIONS: ShowButtonsPanel(message.LParam == 1); return;
    default: TPageFrame::Dispatch(message);
    }
}

void TFrameLoansView::ShowFilterPanel(bool shown)
{
    FilterPanel->SetVisible(shown);
    if (shown)
        FrameFilters1->FocusSearch();
    // Rebuilds because RefreshTree reads the panel's filters only while it is visible. Hiding the
    // panel falls back to the toolbar's state and completed settings.
    RefreshTree();
}

void TFrameLoansView::ShowButtonsPanel(bool shown) { ButtonsPanel->SetVisible(shown); }

// ---- the rebuild -------------------------------------------------------------------------------

void TFrameLoansView::RefreshTree()
{
    // Rebuilds in place. It clears the used flags, re-adds the fixed rows and one row per queried
    // loan, totals the groups, drops rows left unused, then restores expansion, sorting and
    // stripes. It returns early before Init or without a database.
    if (!FInitialized || !FDatabase)
        return;
    TDataBase& db = *FDatabase;
    // Sums and totals are converted into this currency; each loan's cells keep the loan's own
    // currency.
    FViewCurrency = db.DefaultCurrencyId;

    std::vector<kelbo::TLoan> loans;
    kelbo::TLoanFilter query;
    query.Loans = &loans;
    // The toolbar supplies the state test and completed flag. When the filter panel is visible,
    // its status filter replaces both; completed is set only when that filter's value is 1.
    query.StateTest = FrameLoansFilters1->IsStateFilterActive() ? 1 : 0;
    query.Completed = FrameLoansFilters1->ShowCompleted() ? 1 : 0;
    // Cleared on every rebuild, so a hidden panel never leaves a stale text search. The text is
    // upper-cased for VTRowMatchesText.
    FSearchText.clear();
    if (FilterPanel->Visible()) {
        FrameFilters1->GetCategoryFilter(query.CategoryIds);
        FrameFilters1->GetFamilyMemberFilter(query.FamilyMemberIds);
        FrameFilters1->GetPayeeFilter(query.PayeeIds);
        FrameFilters1->GetProjectFilter(query.ProjectIds);
        FrameFilters1->GetTagFilter(query.TagIds);
        query.StateTest = FrameFilters1->IsFilterActive(listpanels::fsLoanStatus) ? 1 : 0;
        query.Completed = FrameFilters1->GetLoanStatusFilter() == 1 ? 1 : 0;
        FSearchText = rtl::ToUpper(FrameFilters1->GetSearchText());
    }

    TBusyCursor busy;
    // Column layouts are stored per database, so they are reloaded after a database switch or when
    // the header has no columns at all.
    if (db.header.databaseId != FColumnsDatabaseId || LoansTree->Header().Columns().Count() == 0) {
        FColumnsDatabaseId = db.header.databaseId;
        LoadColumns();
    }
    vt::TVirtualDrawTree& tree = *LoansTree;
    tree.BeginUpdate();
    VTClearUsedFlags(tree, nullptr);
    const TFrameLoansFilters& bar = *FrameLoansFilters1;
    // The toggles are read before AddFixedRows and FillLoanNode, which both depend on them to
    // choose parents and fixed rows.
    FShowGroups = bar.BtLoansCredits->Checked();
    FShowTotal = bar.BtTotal->Checked();
    FGroupByCategory = bar.BtCategories->Checked();
    FGroupByFamilyMember = bar.BtFamily->Checked();
    FGroupByPayee = bar.BtPayee->Checked();
    FGroupByProject = bar.BtProjects->Checked();
    AddFixedRows();
    // Both maps are refilled by FillLoanNode. FCategories acts as a lookup cache for this pass
    // only.
    FLoanTransactions.clear();
    FCategories.clear();
    // With a closed database no loans are queried, so only the fixed rows survive.
    if (db.IsOpen())
        db.QueryLoans(query);
    for (kelbo::TLoan& loan : loans)
        FillLoanNode(loan);
    VTComputeLoanGroupTotals(tree, nullptr, FViewCurrency, &db);

    // The Total row sums the top-level rows other than itself that are still used. These are the
    // two fixed groups when groups are shown, otherwise the loans or directory groups. All sums
    // are already in FViewCurrency; for example, Credits taken with 1000 and Debtors with 500 give
    // a repayment total of 1500.
    if (VTRow* total = VTGetRow(tree, FTotalNode)) {
        double repayment = 0, paid = 0, remainder = 0;
        for (PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling) {
            const VTRow* row = VTGetRow(tree, n);
            if (n == FTotalNode || !row || !row->used)
                continue;
            repayment += row->absAmount;
            paid += row->amount;
            remainder += row->remainder;
        }
        total->absAmount = repayment;
        total->amount = paid;
        total->remainder = remainder;
        SetAmountCell(*total, C::Repayment, repayment, db.FormatAmount(repayment, FViewCurrency, true));
        SetAmountCell(*total, C::Paid, paid, db.FormatAmount(paid, FViewCurrency, true));
        SetAmountCell(*total, C::Remainder, remainder, db.FormatAmount(remainder, FViewCurrency, true));
    }

    // Rows not marked used in this pass are removed, including loans that failed the search.
    VTDeleteUnusedRows(tree, nullptr);
    // Groups seen in an earlier rebuild keep their expansion state and new ones open expanded. The
    // set is replaced so that deleted nodes do not stay in it.
    std::unordered_set<PVirtualNode> groups;
    for (PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (const VTRow* row = VTGetRow(tree, n); row && row->kind == rkDirectoryGroup) {
            if (!FKnownGroups.count(n))
                tree.SetExpanded(n, true);
            groups.insert(n);
        }
    FKnownGroups = std::move(groups);
    // Sorting happens after the sweep so that it orders only the rows that remain.
    tree.SortTree(tree.Header().SortColumn(), tree.Header().SortDirection());
    // The two fixed groups are forced open on every rebuild, whatever the user did before.
    for (PVirtualNode fixed : {FDebtorsNode, FCreditorsNode})
        if (fixed)
            tree.SetExpanded(fixed, true);
    bool stripe = true;
    VTAssignStripes(tree, nullptr, stripe);
    tree.EndUpdate();
    // Runs after EndUpdate, since the rebuild may have removed the focused loan or changed the
    // selection.
    ShowRepayments();
    UpdateCommandButtons();
}

void TFrameLoansView::AddFixedRows()
{
    // Clearing the pointers means a hidden group or Total row leaves a null pointer. FillLoanNode
    // then attaches loans to the root and RefreshTree skips the total.
    FDebtorsNode = FCreditorsNode = FTotalNode = nullptr;
    vt::TVirtualDrawTree& tree = *LoansTree;
    auto fixed = [&](uint64_t key, int32_t subKind, uint8_t style, int32_t image, const std::u16string& caption) {
        VTRow* row = VTGetOrAddRow(tree, nullptr, key, rkFixedGroup);
        row->subKind = subKind;
        row->styleCode = style;
        // Sums and used-children counts restart at zero before the group totals are added up
        // again.
        row->amount = row->absAmount = row->remainder = 0;
        row->usedChildren = 0;
        // The Total row passes image -1, so it gets no image list and SetFixedCaption strips its
        // picture.
        SetFixedCaption(*row, image < 0 ? nullptr : LoanIcons, image, caption);
        return row->node;
    };
    if (FShowGroups) {
        FCreditorsNode = fixed(LoanRow::CreditorsKey, LoanRow::Creditors, kStyleCreditors, LoanIcon::Borrowed,
                               FTextCreditors);
        FDebtorsNode = fixed(LoanRow::DebtorsKey, LoanRow::Debtors, kStyleDebtors, LoanIcon::Lent, FTextDebtors);
    }
    if (FShowTotal)
        FTotalNode = fixed(LoanRow::TotalKey, LoanRow::Total, kStyleTotal, -1, FTextTotal);
}

// A rate that is zero, negative or NaN fails the test and gives an empty cell. Otherwise, a rate
// of 5.5 gives "5.5% Once" for a one-time rate, or "5.5% Annual, 12 Months" for an annual rate
// over a 12-month period.
std::u16string TFrameLoansView::InterestText(const kelbo::TLoan& loan) const
{
    if (!(loan.interestRate > 0))
        return {};
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    std::u16string text = settings.FormatFloat(loan.interestRate, rtl::TFloatFormat::General, 10, 10) + u"% ";
    if (loan.interestOnce)
        return text + FTextOnce;
    return text + FTextAnnual + u", " + rtl::IntToText(loan.period) + u" " + FTextMonths;
}

// The parent chain runs from the fixed group (Credits taken when borrow is non-zero, else Debtors)
// to an optional directory group and then to the loan row. Only the first active grouping applies,
// in the order category, family member, payee, project.
void TFrameLoansView::FillLoanNode(kelbo::TLoan& loan)
{
    TDataBase& db = *FDatabase;
    vt::TVirtualDrawTree& tree = *LoansTree;
    const bool taken = loan.borrow != 0;
    PVirtualNode parent = nullptr;
    if (FShowGroups)
        parent = taken ? FCreditorsNode : FDebtorsNode;
    if (FGroupByCategory || FGroupByFamilyMember || FGroupByPayee || FGroupByProject) {
        const uint64_t id = FGroupByCategory       ? loan.tags.categoryId
                            : FGroupByFamilyMember ? loan.tags.familyMemberId
                            : FGroupByPayee        ? loan.tags.payeeId
                                                   : loan.tags.projectId;
        parent = VTGetOrAddCategoryGroupRow(tree, parent, db, id, FEntryIcons, skCategory);
    }
    VTRow& row = *VTGetOrAddRow(tree, parent, loan.Id(), rkEntry);
    // Without fixed groups, the row's own picture shows whether the loan was taken or given. With
    // groups shown, the parent row already tells this.
    if (!FShowGroups)
        VTSetRowCaption(row, LoanIcons, taken ? LoanIcon::Borrowed : LoanIcon::Lent, u"");
    VTSetCellText(row, C::Name, loan.name);
    VTSetCellText(row, C::Comment, loan.comment);

    // The row's sums in the page's currency; its cells in the loan's own.
    const uint64_t currency = loan.currencyId;
    // For example, a loanTotal of 1000 at an exchange rate of 0.5 gives absAmount 500 for the
    // totals, while the Repayment cell still shows 1000 in the loan's currency.
    row.absAmount = loan.loanTotal * db.GetExRate(currency, FViewCurrency);
    row.amount = loan.paid * db.GetExRate(currency, FViewCurrency);
    row.remainder = loan.remainder * db.GetExRate(currency, FViewCurrency);
    SetAmountCell(row, C::Repayment, loan.loanTotal, db.FormatAmount(loan.loanTotal, currency, true));
    SetAmountCell(row, C::Paid, loan.paid, db.FormatAmount(loan.paid, currency, true));
    SetAmountCell(row, C::Remainder, loan.remainder, db.FormatAmount(loan.remainder, currency, true));
    // The fraction repaid, for example paid 250 of loanTotal 1000 gives 0.25. A zero total gives 0
    // instead of dividing by zero.
    const double progress = loan.loanTotal == 0 ? 0.0 : std::fabs(loan.paid / loan.loanTotal);
    VTSetCellProgress(row, C::Progress, progress, taken);
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Date cells carry both the formatted date and its raw integer value.
    VTSetCellText(row, C::DueDate, settings.FormatDate(loan.repaymentDate.ToDateTime()));
    VTSetCellInteger(row, C::DueDate, loan.repaymentDate.value);
    VTSetCellText(row, C::Date, settings.FormatDate(loan.date.ToDateTime()));
    VTSetCellInteger(row, C::Date, loan.date.value);
    SetAmountCell(row, C::Amount, loan.amount, db.FormatAmount(loan.amount, currency, true));
    VTSetCellNumber(row, C::Interest, loan.interestRate);
    VTSetCellText(row, C::Interest, InterestText(loan));

    const std::pair<int32_t, uint64_t> slots[] = {{C::Category, loan.tags.categoryId},
                                                  {C::FamilyMember, loan.tags.familyMemberId},
                                                  {C::Payee, loan.tags.payeeId},
                                                  {C::Project, loan.tags.projectId}};
    // Chips are built only for columns present in the layout, and ids that resolve to an entry
    // with id 0 are skipped.
    for (const auto& [column, id] : slots)
        if (VTHasColumnCell(row, column))
            if (const kelbo::TCategory entry = VTGetCategoryById(db, id, FCategories); entry.Id() != 0)
                VTAddCellChip(row, column, entry);
    if (VTHasColumnCell(row, C::Tags)) {
        for (uint64_t tag : loan.tags.tagIds)
            if (const kelbo::TCategory entry = VTGetCategoryById(db, tag, FCategories); entry.Id() != 0)
                VTAddCellChip(row, C::Tags, entry);
        // With two or more tags the cell text is emptied, leaving only the chips.
        if (loan.tags.tagIds.size() > 1)
            VTSetCellText(row, C::Tags, u"");
    }
    if (VTHasColumnCell(row, C::Owner)) {
        kelbo::TUser user;
        // An owner of 0, or one whose stored user record cannot be loaded, is shown as the
        // Administrator text.
        if (loan.Owner() != 0 && kelbo::LoadStoredCopy(db, loan.Owner(), kelbo::kUserCode, kelbo::kPartUsers, user))
            VTAddCellUserChip(row, C::Owner, user);
        else
            VTSetCellText(row, C::Owner, FTextAdministrator);
    }
    std::vector<int32_t> marks;
    if (loan.Hidden())
        marks.push_back(LoanIcon::Hidden);
    if (loan.ReadOnly())
        marks.push_back(LoanIcon::ReadOnly);
    VTSetCellImages(row, C::Access, LoanIcons, marks);

    // A search text overrides the used flag, so a non-matching loan is deleted at the sweep.
    if (!FSearchText.empty())
        row.used = VTRowMatchesText(row, FSearchText);
    // The repayments list reads FLoanTransactions by loan id. The move leaves the queried loan's
    // transaction list empty, so it must come last.
    if (row.used)
        FLoanTransactions[loan.Id()] = std::move(loan.transactions);
}

// ---- columns -------------------------------------------------------------------------------

std::u16string TFrameLoansView::ColumnCaption(int32_t id) const
{
    switch (id) {
    case C::Name: return Translate(401, u"Name");
    case C::Comment: return Translate(405, u"Comment");
    case C::Repayment: return Translate(33014, u"Repayment amount");
    case C::Paid: return Translate(418, u"Paid");
    case C::Remainder: return Translate(2056, u"Remainder");
    case C::Progress: return Translate(420, u"Progress");
    case C::DueDate: return Translate(417, u"Due date");
    case C::Date: return Translate(400, u"Date");
    case C::Amount: return Translate(403, u"Amount");
    case C::Interest: return Translate(33008, u"Interest rate");
    case C::Category: return Translate(406, u"Category");
    case C::FamilyMember: return Translate(407, u"Family member");
    case C::Payee: return Translate(33107, u"Payee");
    case C::Project: return Translate(427, u"Project");
    case C::Tags: return Translate(408, u"Tags");
    case C::Access: return Translate(25, u"Access rights");
    case C::Owner: return Translate(33, u"Owner");
    // Unknown ids get a generic caption with the number instead of an empty header.
    default: return u"Column #" + rtl::IntToText(id);
    }
}

std::u16string TFrameLoansView::ColumnSection() const
{
    // For example, a section S with database id 42 gives S_42. Without a database the suffix is 0.
    const uint64_t id = FDatabase ? FDatabase->header.databaseId : 0;
    return FSection + u"_" + rtl::UIntToText(id);
}

void TFrameLoansView::LoadColumns()
{
    if (!FInitialized)
        return;
    const std::u16string section = ColumnSection();
    std::vector<Settings::TColumn> layout;
    // At most C::Count columns are read from the per-database section.
    GetSettingsStorage().ReadColumns(section, layout, C::Count);
    for (Settings::TColumn& c : layout)
        c.RightAligned = c.Id == C::Repayment || c.Id == C::Paid || c.Id == C::Remainder || c.Id == C::Amount;
    // The stored sort column and direction are restored. Name is the fallback sort column.
    VTSetupHeaderColumns(*LoansTree, layout, VTReadSortColumnId(section), C::Name);
    LoansTree->Header().SetSortDirection(VTReadSortDirection(section));
}

void TFrameLoansView::CustomizeColumns()
{
    if (!FInitialized)
        return;
    const std::u16string section = ColumnSection();
    std::vector<Settings::TColumn> layout;
    GetSettingsStorage().ReadColumns(section, layout, C::Count);
    // Captions are not stored with the layout, so they are translated here for the dialog.
    for (Settings::TColumn& c : layout)
        c.Caption = ColumnCaption(c.Id);
    TObjectPtr<TFormColumns> dialog(new TFormColumns(this));
    // After the dialog accepts, the tree is rebuilt too, because FillLoanNode fills chip and owner
    // cells only for columns that are present.
    if (dialog->Execute(section, layout)) {
        LoadColumns();
        RefreshTree();
    }
}

// ---- printing ------------------------------------------------------------------------------

void TFrameLoansView::Print()
{
    if (!FInitialized)
        return;
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    // The Selection range is offered only while a loan row has focus.
    const bool loanFocused = FocusedLoanRow() != nullptr;
    dialog->Options = loanFocused ? TPrintDialogOptions(poSelection) : TPrintDialogOptions(0);
    if (!dialog->Execute())
        return;
    const bool selection = loanFocused && dialog->PrintRange == TPrintRange::prSelection;
    // The callback receives the running vertical position y and the margin m, and advances y as it
    // prints. The columns are fitted to the printer's page width each time it runs.
    VTPrintDocument(FTextReport, Font().Name(), false, [this, selection](int& y, int m) {
        const std::vector<Settings::TColumn> columns = VTMakePrintColumns(
            *LoansTree, Printer()->PageWidth(), m, [this](int32_t id) { return ColumnCaption(id); });
        // Without a selection, the header and every tree row from the root are printed.
        if (!selection) {
            VTPrintHeaderRow(y, m, columns);
            VTPrintRows(*LoansTree, nullptr, m, 0, y, columns);
            return;
        }
        // The focused row is checked again because focus can change while the print dialog is
        // open.
        const VTRow* row = FocusedLoanRow();
        if (!row)
            return;
        TCanvas& canvas = Printer()->Canvas();
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(clWhite);
        canvas.Font().SetColor(clBlack);
        canvas.TextOut(m, y, FTextLoan);
        // The position moves down by 1.2 margins, truncated; with m = 100 and y = 500 it becomes
        // 620.
        y = static_cast<int>(std::trunc(y + 1.2 * m));
        VTPrintRowAsLines(*row, y, m, columns);
        y = static_cast<int>(std::trunc(y + 1.5 * m));
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(clWhite);
        canvas.Font().SetColor(clBlack);
        canvas.TextOut(m, y, FTextTransactions);
        y = static_cast<int>(std::trunc(y + 1.2 * m));
        // The loan's transactions are printed from the repayments list, which shows the focused
        // loan.
        FTransactionsFrame->PrintList(y, m);
    });
}

// ---- layout ----------------------------------------------------------------------------------

void TFrameLoansView::TopSplitterCanResize(int& newSize, bool& accept)
{
    // Rejects any bottom-panel size that would leave less than kMinTreeHeight of the frame for the
    // tree.
    if (newSize > Height() - kMinTreeHeight)
        accept = false;
}

void TFrameLoansView::FrameResize()
{
    // The tree keeps at least 300 pixels above the splitter.
    if (!TopSplitter || !BottomPanel || ClientHeight() <= 0)
        return;
    // If a resize has pushed the splitter above kMinTreeHeight, the bottom panel shrinks so that
    // the tree gets that height back. The max keeps the panel height from going negative.
    if (TopSplitter->Top() < kMinTreeHeight)
        BottomPanel->SetHeight(std::max(0, ClientHeight() - kMinTreeHeight));
}
