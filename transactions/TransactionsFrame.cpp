// The transactions list frame: its controls, binding to a host, modes, captions, the
// selection-dependent buttons, the selection sum, the small tree handlers, Apply now,
// the incremental search, the columns and printing, and its message map.
#include "transactions/TransactionsFrame.h"

#include "listview/ColumnsForm.h"
#include "listview/SharedImages.h"
#include "listview/VTHeader.h"
#include "listview/VTPaint.h"
#include "listview/VTPrint.h"
#include "listview/VTTotals.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/SysUtils.h"
#include "services/Clamp.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;

namespace {

constexpr int kSideButtonHeight = 26;
constexpr int kButtonStep = 32;

} // namespace

TTransactionsFrame::TTransactionsFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"TransactionsFrame");
    BuildControls();
    BuildMenus();
    WireTree();
    FMonthNames.fill(u"");
    // The filter bar of the slot, when its maker is registered.
    FFilters = listpanels::MakeFilterBar(FilterPanel);
}

TTransactionsFrame::~TTransactionsFrame()
{
    // Tree events may fire while the controls go; nothing of the frame is used then.
    if (TransactionsTreeView) {
        TransactionsTreeView->OnFocusChanged = nullptr;
        TransactionsTreeView->OnChange = nullptr;
        TransactionsTreeView->OnFreeNode = nullptr;
        TransactionsTreeView->OnChecked = nullptr;
        TransactionsTreeView->OnExpanded = nullptr;
        TransactionsTreeView->OnCollapsed = nullptr;
        // Rows whose cells wait name the frame's entries: they go while those exist.
        TransactionsTreeView->Clear();
    }
    // The larger storage of the entries stays for the next list's first query, which
    // then writes into memory the process holds instead of faulting in fresh pages
    // (the entries of a large register take tens of megabytes).
    kelbo::TTransactions& kept = FEntries.capacity() >= FPreviousEntries.capacity() ? FEntries : FPreviousEntries;
    if (kept.capacity() > SpareEntries().capacity()) {
        kept.clear();
        SpareEntries() = std::move(kept);
    }
}

void TTransactionsFrame::BuildControls()
{
    SetBounds(0, 0, 800, 500);

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"TransactionButtonIcons");
    TransactionIcons = TImageList::FromIconSet(this, u"TransactionIcons", u"TransactionIcons");
    FileIcons = TImageList::FromIconSet(this, u"FileIcons", u"FileIcons");

    ButtonsPanel = new TPanel(this);
    ButtonsPanel->SetName(u"ButtonsPanel");
    ButtonsPanel->SetParent(this);
    ButtonsPanel->SetBounds(680, 0, 120, 500);
    ButtonsPanel->SetAlign(TAlign::alRight);
    ButtonsPanel->SetAlignWithMargins(true);
    ButtonsPanel->SetMargins(8, 0, 0, 0);

    LeftPanel = new TPanel(this);
    LeftPanel->SetName(u"LeftPanel");
    LeftPanel->SetParent(this);
    LeftPanel->SetBounds(0, 0, 672, 500);
    LeftPanel->SetAlign(TAlign::alClient);

    FilterPanel = new TPanel(LeftPanel);
    FilterPanel->SetName(u"FilterPanel");
    FilterPanel->SetParent(LeftPanel);
    FilterPanel->SetBounds(0, 0, 672, 34);
    FilterPanel->SetAlign(TAlign::alTop);
    FilterPanel->SetAlignWithMargins(true);
    FilterPanel->SetMargins(0, 0, 0, 6);
    FilterPanel->SetVisible(false);

    TransactionsTreeView = new vt::TVirtualDrawTree(this);
    TransactionsTreeView->SetName(u"TransactionsTreeView");
    TransactionsTreeView->SetParent(LeftPanel);
    TransactionsTreeView->SetBounds(0, 40, 672, 460);
    TransactionsTreeView->SetAlign(TAlign::alClient);
    VTInitTree(*TransactionsTreeView);
    TransactionsTreeView->SetDefaultNodeHeight(25);
    vt::TVTHeader& header = TransactionsTreeView->Header();
    header.SetHeight(22);
    header.SetOptions(vt::hoVisible | vt::hoOwnerDraw | vt::hoHotTrack | vt::hoColumnResize | vt::hoDrag |
                      vt::hoShowSortGlyphs);
    TransactionsTreeView->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect | vt::toRightClickSelect);
    TransactionsTreeView->SetMiscOptions(vt::toCheckSupport | vt::toVariableNodeHeight | vt::toFullRowDrag |
                                         vt::toToggleOnDblClick | vt::toWheelPanning);
    TransactionsTreeView->SetPaintOptions(vt::toShowButtons | vt::toShowRoot | vt::toShowDropmark |
                                          vt::toAlwaysHideSelection | vt::toUseExplorerTheme | vt::toHideFocusRect |
                                          vt::toThemeAware);
    TransactionsTreeView->SetDragType(vt::TVTDragType::dtVCL);
    TransactionsTreeView->SetHintMode(vt::TVTHintMode::hmHint);
    TransactionsTreeView->SetIncrementalSearch(vt::TVTIncrementalSearch::isAll);
    TransactionsTreeView->SetIncrementalSearchTimeout(0);
    TransactionsTreeView->SetShowHint(true);

    Panel1 = new TPanel(ButtonsPanel);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(ButtonsPanel);
    Panel1->SetBounds(0, 0, 120, 4 * kButtonStep);
    Panel1->SetAlign(TAlign::alTop);
    auto button = [this](const std::u16string& name, int index) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(Panel1);
        b->SetBounds(0, index * kButtonStep, 120, kSideButtonHeight);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(index == 0 ? 0 : index + 1);
        return b;
    };
    BtAdd = button(u"BtAdd", 0);
    BtCopy = button(u"BtCopy", 1);
    BtEdit = button(u"BtEdit", 2);
    BtDelete = button(u"BtDelete", 3);
    BtAdd->OnClick = [this](TObject*) { BtAddClick(); };
    BtCopy->OnClick = [this](TObject*) { BtCopyClick(); };
    BtEdit->OnClick = [this](TObject*) { BtEditClick(); };
    BtDelete->OnClick = [this](TObject*) { BtDeleteClick(); };

    // The slot of the bulk-actions panel, below the buttons.
    ActionsPanel = new TPanel(ButtonsPanel);
    ActionsPanel->SetName(u"ActionsPanel");
    ActionsPanel->SetParent(ButtonsPanel);
    ActionsPanel->SetBounds(0, 4 * kButtonStep, 120, 200);
    ActionsPanel->SetAlign(TAlign::alTop);
    ActionsPanel->SetAlignWithMargins(true);
    ActionsPanel->SetMargins(0, 8, 0, 0);
    FrameActions1 = listpanels::MakeActionsPanel(ActionsPanel);
    ActionsPanel->SetVisible(FrameActions1 != nullptr);

    BtClose = new TButton(this);
    BtClose->SetName(u"BtClose");
    BtClose->SetParent(ButtonsPanel);
    BtClose->SetBounds(0, 470, 120, kSideButtonHeight);
    BtClose->SetAlign(TAlign::alBottom);
    BtClose->SetCancel(true);
    BtClose->SetModalResult(11);
    BtClose->SetVisible(false);
}

void TTransactionsFrame::BuildMenus()
{
    auto item = [this](TMenuItem* parent, const std::u16string& name, const std::u16string& caption) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        parent->Add(i);
        return i;
    };
    AddMenu = new TPopupMenu(this);
    AddMenu->SetName(u"AddMenu");
    BtAddTransaction = item(AddMenu->Items(), u"BtAddTransaction", u"Transaction");
    BtAddSplit = item(AddMenu->Items(), u"BtAddSplit", u"Split");
    for (TMenuItem* i : {BtAddTransaction, BtAddSplit}) {
        i->SetRadioItem(true);
        i->SetGroupIndex(1);
        i->SetAutoCheck(true);
    }
    BtAddSplit->SetTag(1);
    BtAddTransaction->OnClick = [this](TObject* sender) { BtAddTransactionClick(sender); };
    BtAddSplit->OnClick = [this](TObject* sender) { BtAddTransactionClick(sender); };
    BtAdd->SetStyle(TButtonStyle::bsSplitButton);
    BtAdd->SetDropDownMenu(AddMenu);

    TransactionMenu = new TPopupMenu(this);
    TransactionMenu->SetName(u"TransactionMenu");
    TMenuItem* root = TransactionMenu->Items();
    BtApply = item(root, u"BtApply", u"Apply now");
    item(root, u"N1", u"-");
    BtMenuAdd = item(root, u"BtMenuAdd", u"Add transaction");
    BtMenuAddSplit = item(root, u"BtMenuAddSplit", u"Add split");
    BtMenuCopy = item(root, u"BtMenuCopy", u"Copy");
    BtMenuEdit = item(root, u"BtMenuEdit", u"Edit");
    BtMenuDelete = item(root, u"BtMenuDelete", u"Delete");
    item(root, u"N2", u"-");
    BtExpandAll = item(root, u"BtExpandAll", u"Expand all");
    BtCollapseAll = item(root, u"BtCollapseAll", u"Collapse all");
    item(root, u"N3", u"-");
    BtCustomizeColumns = item(root, u"BtCustomizeColumns", u"Customize columns");
    BtApply->SetVisible(false);
    BtApply->OnClick = [this](TObject*) { BtApplyClick(); };
    BtMenuAdd->OnClick = [this](TObject*) { BtMenuAddClick(); };
    BtMenuAddSplit->OnClick = [this](TObject*) { BtMenuAddSplitClick(); };
    BtMenuCopy->OnClick = [this](TObject*) { BtCopyClick(); };
    BtMenuEdit->OnClick = [this](TObject*) { BtEditClick(); };
    BtMenuDelete->OnClick = [this](TObject*) { BtDeleteClick(); };
    BtExpandAll->OnClick = [this](TObject*) { VTExpandAll(*TransactionsTreeView); };
    BtCollapseAll->OnClick = [this](TObject*) { VTCollapseAll(*TransactionsTreeView); };
    BtCustomizeColumns->OnClick = [this](TObject*) { CustomizeColumns(); };
}

void TTransactionsFrame::WireTree()
{
    vt::TVirtualDrawTree* tree = TransactionsTreeView;
    tree->OnDrawNode = VTDrawEvent();
    tree->OnCompareNodes = VTCompareEvent();
    tree->OnGetSortKeys = VTSortKeysEvent();
    tree->OnFocusChanged = [this](vt::TBaseVirtualTree*, PVirtualNode, int) { EnableButtons(); };
    tree->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { EnableButtons(); };
    // A row toggled by a key (Ctrl+Space) moves neither the focus nor the mouse: the
    // buttons and the sum follow every change (a row taken out of the selection, and
    // the rows a collapsed one takes out with it, in the tree).
    tree->OnChange = [this](vt::TBaseVirtualTree*, PVirtualNode) { EnableButtonsLater(); };
    tree->OnGetPopupMenu = [this](vt::TBaseVirtualTree* sender, PVirtualNode node, int, const TPoint&, bool&,
                                  TPopupMenu*& menu) {
        menu = VTGetRow(*sender, node) ? TransactionMenu : nullptr;
    };
    tree->OnChecked = [this](vt::TBaseVirtualTree*, PVirtualNode) {
        if (FCheckBoxes && FHostWindow)
            PostMessage(FHostWindow, UM_CHECK_CHANGED, 0, 0);
    };
    VTWireListHeader(*tree, {[this](int32_t id) { return ColumnCaption(id); },
                             [this] { return FBound ? ColumnSection() : std::u16string(); },
                             [this] { CustomizeColumns(); },
                             [this] {
                                 TransactionsTreeView->Clear();
                                 LoadColumnSettings();
                                 RefreshLater();
                             }});
    tree->OnGetHintSize = [this](vt::TBaseVirtualTree*, PVirtualNode node, int, TRect& r) { r = HintSize(node); };
    tree->OnDrawHint = [this](vt::TBaseVirtualTree*, TCanvas* canvas, PVirtualNode node, const TRect& r, int) {
        if (canvas)
            DrawHint(*canvas, node, r);
    };
    tree->OnDblClick = [this](TObject*) {
        VTRow* row = VTGetRow(*TransactionsTreeView, TransactionsTreeView->FocusedNode());
        if (row && row->kind != rkSplitHeader)
            BtEditClick();
    };
    tree->OnDragAllowed = [this](vt::TBaseVirtualTree*, PVirtualNode, int, bool& allowed) {
        if (DragAllowed())
            allowed = true;
    };
    tree->OnDragOver = [this](vt::TBaseVirtualTree*, TObject* source, TShiftState, vt::TDragState, const TPoint&,
                              vt::TDropMode, vt::TDropEffect&, bool& accept) { accept = DragOverAccepts(source); };
    tree->OnDragDrop = [this](vt::TBaseVirtualTree* sender, TObject*, TShiftState, const TPoint&, vt::TDropEffect&,
                              vt::TDropMode) { DropOn(sender->DropTargetNode()); };
}

// ---- binding and modes -------------------------------------------------------------

void TTransactionsFrame::Init(HWND hostWindow, const std::u16string& section, bool hideButtons, bool closeVisible,
                              bool scheduledList, bool useAccountFilter)
{
    if (FBound)
        return;
    TransactionsTreeView->Header().Font().SetName(GetUiFontName());
    FScheduledList = scheduledList;
    FUseAccountFilter = useAccountFilter;
    FilterPanel->SetVisible(false);
    FSearchText.clear();
    FSection = section;
    FMonthNames.fill(u"");
    FHostWindow = hostWindow;
    FDatabase = &GetDatabase();
    FIcons = GetSmallEntryIcons();
    ButtonsPanel->SetVisible(!hideButtons);
    if (!hideButtons) {
        if (FrameActions1) {
            listpanels::TActionsPanelButtons shown;
            shown.categorize = shown.favourites = shown.transactionStatus = shown.rename = shown.access = true;
            shown.customTextItems = true;
            FrameActions1->Init(Handle(), 4, shown);
        }
        BtClose->SetVisible(closeVisible);
    }
    BtAdd->SetStyle(scheduledList ? TButtonStyle::bsPushButton : TButtonStyle::bsSplitButton);
    BtAdd->SetDropDownMenu(scheduledList ? nullptr : AddMenu);
    BtMenuAddSplit->SetVisible(!scheduledList);
    FLayoutDatabaseId = 0;
    FFromDay = FToDay = kelbo::ADate::Today();
    if (FFilters) {
        listpanels::TFilterBarButtons shown;
        shown.account = scheduledList || useAccountFilter;
        shown.favourites = shown.transactionStatus = shown.search = true;
        shown.category = shown.familyMember = shown.payee = shown.project = shown.tag = true;
        FFilters->Init(Handle(), section + u"_Filters", 4, shown);
    }
    FBound = true;
}

void TTransactionsFrame::Detach()
{
    if (!FBound)
        return;
    if (FrameActions1)
        FrameActions1->Detach();
    if (FFilters)
        FFilters->Detach();
    FHostWindow = 0;
    FIcons = nullptr;
    FDatabase = nullptr;
    FBound = false;
}

void TTransactionsFrame::Localize()
{
    if (!FBound)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    TransactionsTreeView->Font().SetSize(settings.FontSize);
    TransactionsTreeView->Header().Font().SetSize(Clamp(settings.FontSize, 8, 10));
    for (size_t i = 0; i < FMonthNames.size(); ++i)
        FMonthNames[i] = Translate(static_cast<uint32_t>(100 + i), settings.FormatSettings.longMonthNames[i]);

    FTextIncomeAndExpenses = Translate(23003, u"Income and expenses");
    FTextIncome = Translate(1038, u"Income");
    FTextExpenses = Translate(1039, u"Expenses");
    FTextTransfers = Translate(1090, u"Transfers");
    FTextLoans = Translate(1102, u"Loans");
    FTextTotal = Translate(23007, u"Total");
    FTextAdministrator = Translate(26, u"Administrator");
    FTextSplit = Translate(23009, u"Split");
    FTextAwaitingApproval = Translate(32001, u"Awaiting approval");
    FTextAwaitingNotCounted = Translate(35482, u"(awaiting approval not counted)");

    BtAdd->SetCaption(Translate(4, u"Add"));
    BtCopy->SetCaption(Translate(10, u"Copy"));
    BtMenuCopy->SetCaption(BtCopy->Caption());
    BtEdit->SetCaption(Translate(5, u"Edit"));
    BtMenuEdit->SetCaption(BtEdit->Caption());
    BtDelete->SetCaption(Translate(6, u"Delete"));
    BtMenuDelete->SetCaption(BtDelete->Caption());
    BtApply->SetCaption(Translate(1086, u"Apply now"));
    BtAddTransaction->SetCaption(Translate(2000, u"Transaction"));
    BtAddSplit->SetCaption(FTextSplit);
    BtMenuAddSplit->SetCaption(Translate(23010, u"Add split"));
    BtMenuAdd->SetCaption(Translate(23032, u"Add transaction"));
    BtExpandAll->SetCaption(Translate(23014, u"Expand all"));
    BtCollapseAll->SetCaption(Translate(23015, u"Collapse all"));
    BtClose->SetCaption(Translate(8, u"Close"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));

    if (FrameActions1)
        FrameActions1->Localize();
    if (FFilters)
        FFilters->Localize();

    // The buttons column fits the longest caption.
    TCanvas& canvas = *Canvas();
    canvas.Font().Assign(Font());
    const int categorize = FrameActions1 ? FrameActions1->CategorizeButtonWidth() : 0;
    TButton* close = BtClose->Visible() ? BtClose : nullptr;
    ButtonsPanel->SetWidth(listpanels::ButtonsColumnWidth(canvas, {BtAdd, BtCopy, BtEdit, BtDelete, close}, categorize));
    LayoutButtons();
}

void TTransactionsFrame::Resize()
{
    TFrame::Resize();
    LayoutButtons();
}

void TTransactionsFrame::LayoutButtons()
{
    if (Panel1)
        listpanels::StackButtons(*Panel1, {BtAdd, BtCopy, BtEdit, BtDelete}, kSideButtonHeight, kButtonStep);
}

void TTransactionsFrame::SetGroupRows(bool byDay, bool incomeExpenseApart, bool transfersGroup, bool loansGroup,
                                      bool totalRow, bool showFuture)
{
    FByDay = byDay;
    FIncomeExpenseApart = incomeExpenseApart;
    FTransfersGroup = transfersGroup;
    FLoansGroup = loansGroup;
    FTotalRow = totalRow;
    FShowFuture = showFuture;
}

void TTransactionsFrame::SetListOptions(bool, bool extendedColumns, bool progressFlag, bool checkBoxes,
                                        bool columns32, bool noTaxColumns)
{
    FProgressFlag = progressFlag;
    FCheckBoxes = checkBoxes;
    FNoTaxColumns = noTaxColumns;
    FColumnCount = extendedColumns && columns32 ? 32 : 30;
}

void TTransactionsFrame::SetGrouping(bool byCategory, bool byFamily, bool byPayee, bool byProject, bool splits,
                                     bool byDescription)
{
    FGroupByCategory = byCategory;
    FGroupByFamily = byFamily;
    FGroupByPayee = byPayee;
    FGroupByProject = byProject;
    FGroupSplits = splits;
    FGroupByDescription = byDescription;
}

void TTransactionsFrame::ShowFilterPanel(bool show)
{
    FilterPanel->SetVisible(show);
    if (show && FFilters)
        FFilters->FocusSearch();
}

void TTransactionsFrame::ShowButtonsPanel(bool show) { ButtonsPanel->SetVisible(show); }

// ---- buttons, selection, commands ------------------------------------------------------

void TTransactionsFrame::RefreshLater()
{
    if (FHostWindow)
        PostMessage(FHostWindow, UM_REFRESH, 0, 0);
}

namespace {
// Whether the rows below a group row or split header hold an entry or a split that
// its sum leaves out (one awaiting approval; the lines of a split add up under it).
bool HoldsLeftOutEntries(const vt::TVirtualDrawTree& tree, PVirtualNode node)
{
    const VTRow* parent = VTPeekRow(tree, node);
    if (parent && parent->kind == rkSplitHeader)
        return false;
    for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling) {
        const VTRow* row = VTPeekRow(tree, c);
        if (row && row->excluded && (row->kind == rkEntry || row->kind == rkSplitHeader))
            return true;
        if (c->FirstChild && HoldsLeftOutEntries(tree, c))
            return true;
    }
    return false;
}

// The rows the user took out of the selection it is building, and the rows that hold
// one of them below them.
struct TTakenOut {
    std::unordered_set<PVirtualNode> rows;
    std::unordered_set<PVirtualNode> holders;
};

// Adds the amounts the selection below the node stands for, each transaction once and
// by the rule of the group rows and the Total row: a row left out of its parent's sum
// (an entry awaiting approval, or a split awaiting it with all its lines) adds
// nothing, while the lines of a split add up under it whatever their own status. A
// selected row stands for every row below it, selected or not (a sub-group or entry
// selected inside it adds nothing more), except the rows the user took out of the
// selection: a row taken out stands for nothing, and below it only the rows selected
// themselves count. A group row and a split header hold the sum of the rows below
// them, so one that stands for all of them counts its own amount; one with a row
// taken out below it counts the rows below one by one (`covered`: a selected row above
// stands for them). Fixed and day rows count nothing themselves; the selection below
// them counts. `counts` tells whether the node's rows reach the Total row at all;
// `leftOut` is set when the selection stands for an entry or a split that adds
// nothing for that reason (selected itself, or below a selected group row). False
// when no selected row counts.
bool AddSelectedAmounts(const vt::TVirtualDrawTree& tree, PVirtualNode node, bool counts, bool covered,
                        const TTakenOut& takenOut, double& sum, bool& leftOut)
{
    const VTRow* parent = VTPeekRow(tree, node);
    const bool underSplit = parent && parent->kind == rkSplitHeader;
    bool counted = false;
    for (PVirtualNode c = node->FirstChild; c; c = c->NextSibling) {
        const VTRow* row = VTPeekRow(tree, c);
        const bool childCounts = counts && (!row || !row->excluded || underSplit);
        const bool out = takenOut.rows.count(c) != 0;
        const bool standsFor =
            row && row->kind != rkFixedGroup && ((c->States & vt::vsSelected) || (covered && !out));
        if (standsFor && takenOut.holders.count(c)) {
            counted = AddSelectedAmounts(tree, c, childCounts, true, takenOut, sum, leftOut) || counted;
        } else if (standsFor) {
            if (childCounts) {
                sum += row->amount;
                counted = true;
                leftOut = leftOut || (row->kind != rkEntry && HoldsLeftOutEntries(tree, c));
            } else if (row->kind == rkEntry || row->kind == rkSplitHeader) {
                leftOut = true;
            }
        } else if (c->FirstChild) {
            counted = AddSelectedAmounts(tree, c, childCounts, false, takenOut, sum, leftOut) || counted;
        }
    }
    return counted;
}
} // namespace

void TTransactionsFrame::EnableButtonsLater()
{
    if (FButtonsQueued)
        return;
    FButtonsQueued = true;
    rtl::QueueMainCall(CallToken(), [this] {
        FButtonsQueued = false;
        EnableButtons();
    });
}

void TTransactionsFrame::EnableButtons()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    if (tree.SelectedCount() >= 2) {
        BtCopy->SetEnabled(false);
        BtEdit->SetEnabled(false);
        // Only entries and splits are deleted: a selection of group rows alone (the
        // fixed rows that stayed selected when another account was chosen) offers no
        // Delete that would remove nothing.
        BtDelete->SetEnabled(VTSelectionHoldsEntries(tree));
        BtApply->SetVisible(false);
    } else if (const VTRow* row = tree.SelectedCount() == 1 ? VTGetRow(tree, tree.FocusedNode()) : nullptr) {
        // With no row selected (the selected rows went with a refill) Copy, Edit and
        // Delete would do nothing: they stay disabled.
        BtCopy->SetEnabled(true);
        const bool entry = row->kind == rkEntry || row->kind == rkSplitHeader;
        BtEdit->SetEnabled(entry);
        BtDelete->SetEnabled(entry);
        BtApply->SetVisible(row->kind == rkEntry && row->isOccurrence);
    } else {
        BtCopy->SetEnabled(false);
        BtEdit->SetEnabled(false);
        BtDelete->SetEnabled(false);
        BtApply->SetVisible(false);
    }
    BtMenuEdit->SetEnabled(BtEdit->Enabled());
    BtMenuCopy->SetEnabled(BtCopy->Enabled());
    BtMenuDelete->SetEnabled(BtDelete->Enabled());
    if (FHostWindow)
        PostMessage(FHostWindow, UM_SELECTION_SUMMARY, 0, 0);
}

std::u16string TTransactionsFrame::SelectionSumText()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    if (tree.SelectedCount() < 2 || !FDatabase)
        return u"";
    // The rows taken out since the selection was last begun afresh, still out of it.
    TTakenOut takenOut;
    for (const PVirtualNode node : tree.TakenOutNodes()) {
        takenOut.rows.insert(node);
        for (PVirtualNode p = node->Parent; p && p != tree.RootNode(); p = p->Parent)
            if (!takenOut.holders.insert(p).second)
                break;
    }
    double sum = 0;
    bool leftOut = false;
    // A selection of fixed and day rows alone sums nothing: no bare 0.00. Selected
    // entries awaiting approval count nowhere, as in the group rows and the Total
    // row, and the text says so, so that the sum never reads as theirs.
    if (!AddSelectedAmounts(tree, tree.RootNode(), true, false, takenOut, sum, leftOut) && !leftOut)
        return u"";
    std::u16string text = FDatabase->FormatAmount(sum, FCurrencyId, false);
    if (leftOut)
        text += u" " + FTextAwaitingNotCounted;
    return text;
}

void TTransactionsFrame::ExecuteCommand(int command)
{
    switch (command) {
    case 1:
        BtAddClick();
        break;
    case 2:
        BtCopyClick();
        break;
    case 3:
        BtEditClick();
        break;
    case 4:
        if (TransactionsTreeView->Focused())
            BtDeleteClick();
        break;
    default:
        break;
    }
}

void TTransactionsFrame::BtApplyClick()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    if (tree.SelectedCount() != 1 || !FDatabase)
        return;
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    if (!row || row->kind != rkEntry || !row->isOccurrence)
        return;
    // Where the database has used up its range of ids nothing is entered, and the
    // user is told so rather than nothing.
    if (FDatabase->PostScheduledTransaction(row->scheduledId) == 0 && FDatabase->IdsUsedUp())
        MessageDlg(EntryRefusedText(true, {}), TMsgDlgType::mtError, mbOK);
    RefreshLater();
}

// ---- message map ---------------------------------------------------------------------------

void TTransactionsFrame::Dispatch(TMessage& message)
{
    if (message.Msg == UM_REFRESH) {
        RefreshLater();
        return;
    }
    if (message.Msg == UM_BULK_ACTION) {
        ApplyActionToSelection(static_cast<int32_t>(message.LParam));
        return;
    }
    TFrame::Dispatch(message);
}

// ---- columns ------------------------------------------------------------------------------

std::u16string TTransactionsFrame::ColumnCaption(int32_t id) const
{
    namespace C = TransactionColumn;
    switch (id) {
    case C::Name: return Translate(401, u"Name");
    case C::Comment: return Translate(405, u"Comment");
    case C::Date: return Translate(400, u"Date");
    case C::Amount: return Translate(403, u"Amount");
    case C::Category: return Translate(406, u"Category");
    case C::FamilyMember: return Translate(407, u"Family member");
    case C::Payee: return Translate(33107, u"Payee");
    case C::Project: return Translate(427, u"Project");
    case C::Tags: return Translate(408, u"Tags");
    case C::Account: return Translate(409, u"Account");
    case C::WithdrawAccount: return Translate(423, u"Withdraw account");
    case C::TargetAccount: return Translate(424, u"Target account");
    case C::Debit: return Translate(421, u"Debit");
    case C::Credit: return Translate(422, u"Credit");
    case C::Price: return Translate(404, u"Price");
    case C::Quantity: return Translate(402, u"Quantity");
    case C::Balance: return Translate(5002, u"Balance");
    case C::Tax: return Translate(425, u"Tax/Discount");
    case C::NetAmount: return Translate(426, u"Amount (wo tax/discount)");
    case C::Custom1: return FDatabase ? FDatabase->GetStringProperty(0) : GetDatabase().GetStringProperty(0);
    case C::Favourite: return FDatabase ? FDatabase->GetStringProperty(1) : GetDatabase().GetStringProperty(1);
    case C::Custom2: return FDatabase ? FDatabase->GetStringProperty(2) : GetDatabase().GetStringProperty(2);
    case C::Status: return Translate(414, u"Status");
    case C::Share: return Translate(410, u"%");
    case C::Time: return Translate(429, u"Time");
    case C::Loan: return Translate(415, u"Loan");
    case C::Files: return Translate(2057, u"Files");
    case C::ReadOnly: return Translate(28, u"Read only");
    case C::Hidden: return Translate(31, u"Hidden");
    case C::Owner: return Translate(33, u"Owner");
    case C::Progress: return Translate(420, u"Progress");
    case C::Remainder: return Translate(2056, u"Remainder");
    default: return u"Column #" + rtl::IntToText(id);
    }
}

std::u16string TTransactionsFrame::ColumnSection() const
{
    const uint64_t id = FDatabase ? FDatabase->header.databaseId : 0;
    return FSection + u"_" + rtl::UIntToText(id);
}

namespace {

bool RightAlignedColumn(int32_t id)
{
    namespace C = TransactionColumn;
    switch (id) {
    case C::Amount: case C::Debit: case C::Credit: case C::Price: case C::Quantity: case C::Balance:
    case C::Tax: case C::NetAmount: case C::Share: case C::Remainder:
        return true;
    default:
        return false;
    }
}

} // namespace

void TTransactionsFrame::LoadColumnSettings()
{
    if (!FBound)
        return;
    const std::u16string section = ColumnSection();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    std::vector<Settings::TColumn> layout;
    settings.ReadColumns(section, layout, FColumnCount);
    for (Settings::TColumn& c : layout) {
        if (FScheduledList && c.Id == TransactionColumn::Balance)
            c.Visible = 0;
        c.RightAligned = RightAlignedColumn(c.Id);
        if (FNoTaxColumns && (c.Id == TransactionColumn::Tax || c.Id == TransactionColumn::NetAmount))
            c.Unavailable = 1;
        if (c.Id == TransactionColumn::Progress || c.Id == TransactionColumn::Remainder)
            c.Visible = settings.ReadInteger(section, u"ShowColumns_" + rtl::IntToText(c.Id), 1) == 1;
    }
    VTSetupHeaderColumns(*TransactionsTreeView, layout, VTReadSortColumnId(section), TransactionColumn::Name);
    TransactionsTreeView->Header().SetSortDirection(VTReadSortDirection(section));
}

void TTransactionsFrame::CustomizeColumns()
{
    const std::u16string section = ColumnSection();
    std::vector<Settings::TColumn> layout;
    GetSettingsStorage().ReadColumns(section, layout, FColumnCount);
    for (Settings::TColumn& c : layout) {
        c.Caption = ColumnCaption(c.Id);
        if (FNoTaxColumns && (c.Id == TransactionColumn::Tax || c.Id == TransactionColumn::NetAmount))
            c.Unavailable = 1;
    }
    TObjectPtr<TFormColumns> dialog(new TFormColumns(this));
    if (dialog->Execute(section, layout)) {
        TransactionsTreeView->Clear();
        LoadColumnSettings();
        RefreshLater();
    }
}

void TTransactionsFrame::PrintList(int& y, int margin)
{
    const std::vector<Settings::TColumn> columns =
        VTMakePrintColumns(*TransactionsTreeView, Printer()->PageWidth(), margin,
                           [this](int32_t id) { return ColumnCaption(id); });
    VTPrintHeaderRow(y, margin, columns);
    VTPrintRows(*TransactionsTreeView, nullptr, margin, 0, y, columns);
}
