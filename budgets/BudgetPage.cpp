// The Budget page: its controls, the page protocol, the columns, the rebuild of the
// tree, one budget's rows and the history chart.
#include "budgets/BudgetPage.h"

#include "listview/ColumnsForm.h"
#include "listview/SharedImages.h"
#include "listview/VTHeader.h"
#include "listview/VTPaint.h"
#include "listview/VTTotals.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/SysUtils.h"
#include "reports/ChartFrame.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/TransactionsWindow.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsToolBar.h"

#include <algorithm>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;
namespace C = BudgetColumn;

// ---- the budgets' periods and the chart's history ----------------------------------------

namespace budgets {

// A budget counts as spending only when it counts expenses and no incomes; one counting both is
// treated like an income budget.
bool IsSpending(const kelbo::TBudget& b) { return b.countExpenses != 0 && b.countIncomes == 0; }

// Offset 0 is the current period, pastPeriods.front(). A negative offset indexes pastPeriods and a
// positive one comingPeriods, so -2 gives pastPeriods[2], two periods back. The result is null
// when the index runs past the list.
const TPeriod* PeriodAt(const kelbo::TBudget& b, int32_t offset)
{
    // Kinds outside 1..7 have one period from start to end, as a budget without interval.
    const bool oneRange = b.periodKind < kelbo::bpDay || b.periodKind > kelbo::bpTwoWeeksEven;
    if (offset == 0 || oneRange)
        return b.pastPeriods.empty() ? nullptr : &b.pastPeriods.front();
    // Both lists start with the current period.
    const std::vector<TPeriod>& list = offset < 0 ? b.pastPeriods : b.comingPeriods;
    // The negation goes through int64_t so that the most negative int32_t offset does not
    // overflow.
    const size_t k = offset < 0 ? static_cast<size_t>(-static_cast<int64_t>(offset)) : static_cast<size_t>(offset);
    return k < list.size() ? &list[k] : nullptr;
}

// Sums the chosen budgets' past periods position by position, converted into currencyId, and
// returns them oldest first. With budget A having 3 past periods and B having 2, positions 0 and 1
// hold A+B and position 2 holds A alone. The start and end of a summed position come from the last
// in-range budget added there.
TCombinedHistory CombineHistories(const kelbo::TKelboDB& db, const std::vector<kelbo::TBudget>& list,
                                  const std::set<uint64_t>& chosen, uint64_t currencyId)
{
    TCombinedHistory out;
    std::vector<TPeriod> newestFirst;
    for (const kelbo::TBudget& b : list) {
        if (!chosen.count(b.Id()))
            continue;
        // Each chosen budget overwrites the flag, so the last chosen budget in list order decides
        // whether the chart shows spending.
        out.spending = IsSpending(b);
        const double rate = db.GetExRate(b.currencyId, currencyId);
        // Positions count back from the current period, whatever the interval.
        for (size_t k = 0; k < b.pastPeriods.size(); ++k) {
            const TPeriod& p = b.pastPeriods[k];
            // k only grows by one and each new position is pushed here, so k never passes the
            // size. Equality means this budget reaches further back than any before it.
            if (k == newestFirst.size()) {
                TPeriod r;
                r.inRange = p.inRange;
                if (p.inRange) {
                    r.start = p.start;
                    r.end = p.end;
                    r.target = rate * p.target;
                    r.actual = rate * p.actual;
                    r.remaining = rate * p.remaining;
                }
                newestFirst.push_back(std::move(r));
            } else if (p.inRange) {
                TPeriod& r = newestFirst[k];
                r.inRange = 1;
                r.target += rate * p.target;
                r.actual += rate * p.actual;
                r.remaining += rate * p.remaining;
                r.start = p.start;
                r.end = p.end;
            }
        }
    }
    // Reversing turns the newest-first positions into the oldest-first order the chart receives.
    out.periods.assign(std::make_move_iterator(newestFirst.rbegin()), std::make_move_iterator(newestFirst.rend()));
    return out;
}

} // namespace budgets

namespace {

constexpr int kBottomHeight = 200;
constexpr int kSplitterMinSize = 150;
// The depths offered in the History menu. Index i lines up with the names in BuildChartPanel and
// with HistoryItems[i].
constexpr std::array<int, 7> kDepths = {1, 3, 5, 7, 12, 30, TFrameBudgetView::kHistoryAll};

// Pictures of BudgetIcons (the Access rights column).
constexpr int32_t kReadOnlyIcon = 0, kHiddenIcon = 1;

std::u16string IntervalName(int32_t kind)
{
    switch (kind) {
    case kelbo::bpDay: return Translate(21012, u"Day");
    case kelbo::bpWeek: return Translate(21011, u"Week");
    case kelbo::bpMonth: return Translate(21013, u"Month");
    case kelbo::bpQuarter: return Translate(21014, u"Quarter");
    case kelbo::bpYear: return Translate(21015, u"Year");
    case kelbo::bpTwoWeeksOdd: return Translate(26008, u"Two weeks (starting odd week)");
    case kelbo::bpTwoWeeksEven: return Translate(26009, u"Two weeks (starting even week)");
    default: return Translate(2030, u"<none>");
    }
}

} // namespace

// ---- construction -----------------------------------------------------------------------------

TFrameBudgetView::TFrameBudgetView(TComponent* owner) : TPageFrame(owner, pgBudget)
{
    SetName(u"FrameBudgetView");
    SetBounds(0, 0, 1000, 650);
    BudgetIcons = TImageList::FromIconSet(this, u"BudgetIcons", u"BudgetAccessIcons");
    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"BudgetButtonIcons");

    namespace I = BudgetButtonIcon;
    // The buttons come back in the order listed here, which the indexes 0..3 below rely on.
    layout_ = listpage::BuildListPageLayout(
        *this, {{u"BtAdd", I::Add}, {u"BtCopy", I::Copy}, {u"BtEdit", I::Edit}, {u"BtDelete", I::Delete}},
        ButtonIcons, u"BudgetPanel", u"BudgetTree", kBottomHeight, kSplitterMinSize);
    TopPanel = layout_.topPanel;
    ButtonsPanel = layout_.buttonsPanel;
    Panel1 = layout_.buttonsBox;
    BtAdd = layout_.buttons[0];
    BtCopy = layout_.buttons[1];
    BtEdit = layout_.buttons[2];
    BtDelete = layout_.buttons[3];
    BatchEditPanel = layout_.actionsPanel;
    LeftPanel = layout_.leftPanel;
    FilterPanel = layout_.filterPanel;
    BudgetPanel = layout_.listPanel;
    BudgetTree = layout_.tree;
    TopSplitter = layout_.splitter;
    BottomPanel = layout_.bottomPanel;
    // The buttons and the popup menu items call the same handlers, so both paths behave alike.
    BtAdd->OnClick = [this](TObject*) { BtAddClick(); };
    BtCopy->OnClick = [this](TObject*) { BtCopyClick(); };
    BtEdit->OnClick = [this](TObject*) { BtEditClick(); };
    BtDelete->OnClick = [this](TObject*) { BtDeleteClick(); };
    TopSplitter->OnCanResize = [this](TObject*, int& size, bool& accept) { TopSplitterCanResize(size, accept); };

    // The three sub-frames fill their host panels. They stay unusable until Init passes them the
    // window handle and settings sections.
    BudgetFilterBar = new TFrameBudgetFilters(TopPanel);
    BudgetFilterBar->SetParent(TopPanel);
    BudgetFilterBar->SetAlign(TAlign::alClient);
    FilterBar = new TFrameFilters(FilterPanel);
    FilterBar->SetParent(FilterPanel);
    FilterBar->SetAlign(TAlign::alClient);
    ActionsFrame = new TFrameActions(BatchEditPanel);
    ActionsFrame->SetParent(BatchEditPanel);
    ActionsFrame->SetAlign(TAlign::alClient);

    BuildChartPanel();
    BuildMenus();
    WireTree();
    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->SetName(u"PrintDialog1");
    // Localize writes MonthNames by index 0..11, so the vector must already hold 12 entries.
    MonthNames.assign(12, u"");
}

TFrameBudgetView::~TFrameBudgetView()
{
    // Tree events may fire while the controls go; nothing of the page is used then.
    if (BudgetTree) {
        BudgetTree->OnFocusChanged = nullptr;
        BudgetTree->OnExpanded = nullptr;
        BudgetTree->OnCollapsed = nullptr;
    }
}

void TFrameBudgetView::BuildChartPanel()
{
    ChartSettingsPanel = NewPagePanel(this, BottomPanel, u"ChartSettingsPanel");
    ChartSettingsPanel->SetBounds(0, 0, BottomPanel->Width(), 32);
    ChartSettingsPanel->SetAlign(TAlign::alTop);
    ChartSettingsPanel->SetAlignWithMargins(true);
    ChartSettingsPanel->SetMargins(0, 0, 0, 6);

    using namespace pagetoolbar;
    ViewToolBar = NewListBar(this, u"ViewToolBar", ChartSettingsPanel, ButtonIcons, TAlign::alLeft);
    HistoryMenu = NewMenu(this, u"HistoryMenu", nullptr);
    const std::array<const char16_t*, 7> names = {u"BtHistory1",  u"BtHistory3",  u"BtHistory5",  u"BtHistory7",
                                                  u"BtHistory12", u"BtHistory30", u"BtHistoryAll"};
    for (size_t i = 0; i < kDepths.size(); ++i) {
        // Each item's tag holds its depth, which BtHistoryDepthClick reads back. The item for 7
        // starts checked, matching the default HistoryDepth set in Init.
        const bool all = kDepths[i] == kHistoryAll;
        TMenuItem* item = AddChoice(this, HistoryMenu, 1, names[i], all ? u"all" : rtl::IntToText(kDepths[i]), -1,
                                    kDepths[i] == 7, nullptr);
        item->SetTag(kDepths[i]);
        item->OnClick = [this, item](TObject*) { BtHistoryDepthClick(item); };
        HistoryItems[i] = item;
    }
    TransactionsMenu = NewMenu(this, u"TransactionsMenu", nullptr);

    auto dropDown = [this](const std::u16string& name, TPopupMenu* menu, int image) {
        TToolButton* b = AddButton(this, ViewToolBar, name, TToolButtonStyle::tbsDropDown, image);
        b->SetDropdownMenu(menu);
        // A click on the button body opens its drop-down menu as well, not only the arrow.
        b->OnClick = [b](TObject*) { b->DropDown(); };
        return b;
    };
    BtHistory = dropDown(u"BtHistory", HistoryMenu, BudgetButtonIcon::History);
    ToolButton1 = AddButton(this, ViewToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(4);
    BtTransactions = dropDown(u"BtTransactions", TransactionsMenu, BudgetButtonIcon::Transactions);
    // The Transactions button stays disabled until ShowHistoryChart finds exactly one budget in
    // the selection.
    BtTransactions->SetEnabled(false);

    ChartsPanel = NewPagePanel(this, BottomPanel, u"ChartsPanel");
    ChartsPanel->SetAlign(TAlign::alClient);
    ChartFrame = new TChartFrame(ChartsPanel);
    ChartFrame->SetParent(ChartsPanel);
    ChartFrame->SetAlign(TAlign::alClient);
}

void TFrameBudgetView::BuildMenus()
{
    using namespace pagetoolbar;
    namespace I = BudgetButtonIcon;
    // The row popup menu. Its captions here are fixed English, and Localize replaces all of them
    // except the separator.
    BudgetMenu = NewMenu(this, u"BudgetMenu", ButtonIcons);
    BtMenuAdd = AddItem(this, BudgetMenu, u"BtMenuAdd", u"Add", I::Add);
    BtMenuCopy = AddItem(this, BudgetMenu, u"BtMenuCopy", u"Copy", I::Copy);
    BtMenuEdit = AddItem(this, BudgetMenu, u"BtMenuEdit", u"Edit", I::Edit);
    BtMenuDelete = AddItem(this, BudgetMenu, u"BtMenuDelete", u"Delete", I::Delete);
    AddItem(this, BudgetMenu, u"N1", u"-", -1);
    BtExpandAll = AddItem(this, BudgetMenu, u"BtExpandAll", u"Expand all", I::ExpandAll);
    BtCollapseAll = AddItem(this, BudgetMenu, u"BtCollapseAll", u"Collapse all", I::CollapseAll);
    BtMenuAdd->OnClick = [this](TObject*) { BtAddClick(); };
    BtMenuCopy->OnClick = [this](TObject*) { BtCopyClick(); };
    BtMenuEdit->OnClick = [this](TObject*) { BtEditClick(); };
    BtMenuDelete->OnClick = [this](TObject*) { BtDeleteClick(); };
    BtExpandAll->OnClick = [this](TObject*) { BtExpandAllClick(); };
    BtCollapseAll->OnClick = [this](TObject*) { BtCollapseAllClick(); };
}

void TFrameBudgetView::WireTree()
{
    vt::TVirtualDrawTree* tree = BudgetTree;
    tree->OnDrawNode = VTDrawEvent();
    tree->OnCompareNodes = VTCompareEvent();
    // Runs on both focus change and mouse up, so the buttons and the chart follow the selection
    // however it changes.
    auto selectionChanged = [this] {
        UpdateButtons();
        ShowHistoryChart();
    };
    tree->OnFocusChanged = [selectionChanged](vt::TBaseVirtualTree*, PVirtualNode, int) { selectionChanged(); };
    tree->OnMouseUp = [selectionChanged](TObject*, TMouseButton, TShiftState, int, int) { selectionChanged(); };
    // The menu appears only over a row; empty space gets none.
    tree->OnGetPopupMenu = [this](vt::TBaseVirtualTree* sender, PVirtualNode node, int, const TPoint&, bool&,
                                  TPopupMenu*& menu) { menu = VTGetRow(*sender, node) ? BudgetMenu : nullptr; };
    tree->OnDblClick = [this](TObject*) { BtEditClick(); };
    // The header callbacks supply column captions, the settings section, the column dialog and a
    // reset. The section is empty before Init.
    VTWireListHeader(*tree, {[this](int32_t id) { return ColumnCaption(id); },
                             [this] { return Initialized ? ColumnSection() : std::u16string(); },
                             [this] { CustomizeColumns(); },
                             [this] {
                                 BudgetTree->Clear();
                                 // Clearing the tree frees every node, so the remembered group
                                 // nodes are dropped too. Otherwise a reused node address could
                                 // keep a new group collapsed.
                                 knownGroups_.clear();
                                 LoadColumns();
                                 RefreshTree(false);
                             }});
}

// ---- page protocol ----------------------------------------------------------------------------

void TFrameBudgetView::Init()
{
    // Init runs once; SaveSettings clears Initialized, which allows a later Init.
    if (Initialized)
        return;
    BudgetTree->Header().Font().SetName(GetUiFontName());
    Database = &GetDatabase();
    BudgetFilterBar->Init(Handle(), section_ + u"_Settings");
    ActionsFrame->Init(Handle(), true, kelbo::dkBudgetCategories, false, false, false, false, true, true, false);
    ChartFrame->Init(Handle(), section_ + u"_Charts");
    FilterBar->Init(Handle(), section_ + u"_Filters", kelbo::dkBudgetCategories, false, false, false, false, false,
                    true, true, true);
    MonthNames.assign(12, u"");
    BottomPanel->SetHeight(GetSettingsStorage().ReadInteger(section_, u"BottomPanelHeight", kBottomHeight));
    // Resetting this makes the next RefreshTree load the column layout for any database whose id
    // is not 0.
    ColumnsDatabaseId = 0;
    HistoryDepth = 7;
    FilterPanel->SetVisible(false);
    // Localize returns early unless Initialized is set, so the flag must be set first.
    Initialized = true;
    Localize();
}

void TFrameBudgetView::Activate()
{
    if (!Initialized)
        return;
    // The depth is stored per database section, so each database keeps its own history depth.
    HistoryDepth = GetSettingsStorage().ReadInteger(ColumnSection(), u"HistoryDepth", 7);
    CheckHistoryItem();
    BudgetFilterBar->Reload();
    ActionsFrame->Reload();
    FilterBar->Reload();
    RefreshTree(false);
    if (BudgetTree->CanFocus())
        BudgetTree->SetFocus();
}

void TFrameBudgetView::CheckHistoryItem()
{
    for (size_t i = 0; i < kDepths.size(); ++i) {
        const bool all = kDepths[i] == kHistoryAll;
        // Any depth above 30 checks the all item. A stored 12 checks the 12 item, while a depth
        // not in the list, such as 10, checks none.
        HistoryItems[i]->SetChecked(all ? HistoryDepth > 30 : HistoryDepth == kDepths[i]);
    }
}

void TFrameBudgetView::SaveSettings()
{
    if (!Initialized)
        return;
    // The panel height goes to the page section, not the per-database one, so it is shared by all
    // databases.
    GetSettingsStorage().WriteInteger(section_, u"BottomPanelHeight", BottomPanel->Height());
    BudgetFilterBar->Detach();
    ActionsFrame->Detach();
    ChartFrame->Release();
    FilterBar->Detach();
    // From here most page methods return early until Init runs again.
    Initialized = false;
}

void TFrameBudgetView::Localize()
{
    if (!Initialized)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // The tree font follows the user's size, kept within 6..18.
    BudgetTree->Font().SetSize(std::clamp(settings.FontSize, 6, 18));
    BudgetTree->Header().Font().SetSize(settings.GetFontSize());
    for (size_t i = 0; i < 12; ++i)
        MonthNames[i] = Translate(static_cast<uint32_t>(100 + i), settings.FormatSettings.longMonthNames[i]);
    TextAdministrator = Translate(26, u"Administrator");
    TextReportTitle = Translate(1048, u"Kelbo Personal Finance report");
    TextTarget = Translate(26000, u"Target");
    BtAdd->SetCaption(Translate(4, u"Add"));
    BtCopy->SetCaption(Translate(10, u"Copy"));
    BtEdit->SetCaption(Translate(5, u"Edit"));
    BtDelete->SetCaption(Translate(6, u"Delete"));
    BtMenuAdd->SetCaption(BtAdd->Caption());
    BtMenuCopy->SetCaption(BtCopy->Caption());
    BtMenuEdit->SetCaption(BtEdit->Caption());
    BtMenuDelete->SetCaption(BtDelete->Caption());
    BtExpandAll->SetCaption(Translate(23014, u"Expand all"));
    BtCollapseAll->SetCaption(Translate(23015, u"Collapse all"));
    BtHistory->SetCaption(Translate(26502, u"History"));
    BtTransactions->SetCaption(Translate(1011, u"Transactions"));
    // The last history item is the all choice, the only one whose caption is translated.
    HistoryItems.back()->SetCaption(Translate(18021, u"all"));
    BudgetFilterBar->Localize();
    ActionsFrame->Localize();
    ChartFrame->Localize();
    FilterBar->Localize();

    // The buttons column fits the longest caption and the actions panel's buttons.
    TCanvas& canvas = *Canvas();
    canvas.Font().Assign(Font());
    ButtonsPanel->SetWidth(
        listpanels::ButtonsColumnWidth(canvas, {BtAdd, BtCopy, BtEdit, BtDelete}, ActionsFrame->ButtonWidth()));
    // The buttons are restacked because their captions, and so the column width, may have changed.
    listpanels::StackButtons(*Panel1, {BtAdd, BtCopy, BtEdit, BtDelete}, listpage::kButtonHeight,
                             listpage::kButtonStep);
}

void TFrameBudgetView::Resize()
{
    TPageFrame::Resize();
    FrameResize();
    // The buttons are restacked only once both Panel1 and BtAdd are set.
    if (Panel1 && BtAdd)
        listpanels::StackButtons(*Panel1, {BtAdd, BtCopy, BtEdit, BtDelete}, listpage::kButtonHeight,
                                 listpage::kButtonStep);
}

void TFrameBudgetView::HandleAction(int command)
{
    switch (command) {
    // Commands 1..4 are add, copy, edit and delete; any other command goes to the budget filter
    // bar.
    case 1: BtAddClick(); break;
    case 2: BtCopyClick(); break;
    case 3: BtEditClick(); break;
    case 4:
        // Delete runs only while the tree has focus, so the command removes no budgets while input
        // is in another control of the page.
        if (BudgetTree->Focused())
            BtDeleteClick();
        break;
    default: BudgetFilterBar->HandleAction(command); break;
    }
}

void TFrameBudgetView::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_CUSTOMIZE_COLUMNS: CustomizeColumns(); return;
    // A moved period keeps the queried budgets and only re-reads the period offset and the rows.
    case UM_PERIOD_MOVED: RefreshTree(true); return;
    case UM_REFRESH: RefreshTree(false); return;
    case UM_BULK_ACTION: ApplyToSelected(static_cast<int32_t>(message.LParam)); return;
    case UM_SHOW_FILTERS:
        // An LParam of 1 shows the filter panel and any other value hides it. The rebuild follows
        // because the visible panel decides which filters the query uses.
        FilterPanel->SetVisible(message.LParam == 1);
        if (FilterPanel->Visible())
            FilterBar->FocusSearch();
        RefreshTree(false);
        return;
    case UM_SHOW_ACTIONS: ButtonsPanel->SetVisible(message.LParam == 1); return;
    default: break;
    }
    // Messages not handled above go to the base page.
    TPageFrame::Dispatch(message);
}

// ---- columns ------------------------------------------------------------------------------------

std::u16string TFrameBudgetView::ColumnCaption(int32_t id) const
{
    switch (id) {
    case C::Name: return Translate(401, u"Name");
    case C::Comment: return Translate(405, u"Comment");
    case C::Interval: return Translate(26001, u"Interval");
    case C::Target: return Translate(26509, u"Target");
    case C::Actual: return Translate(26510, u"Actual");
    case C::Remainder: return Translate(2056, u"Remainder");
    case C::Progress: return Translate(420, u"Progress");
    case C::Category: return Translate(406, u"Category");
    case C::FamilyMember: return Translate(407, u"Family member");
    case C::Payee: return Translate(33107, u"Payee");
    case C::Project: return Translate(427, u"Project");
    case C::Tags: return Translate(408, u"Tags");
    case C::Access: return Translate(25, u"Access rights");
    case C::Owner: return Translate(33, u"Owner");
    // An unknown id still gets a caption, built from its number.
    default: return u"Column #" + rtl::IntToText(id);
    }
}

std::u16string TFrameBudgetView::ColumnSection() const
{
    // The settings section is per database: section_, an underscore and the database id, or 0
    // without a database.
    const uint64_t id = Database ? Database->header.databaseId : 0;
    return section_ + u"_" + rtl::UIntToText(id);
}

namespace {

std::vector<Settings::TColumn> ReadLayout(const std::u16string& section)
{
    std::vector<Settings::TColumn> layout;
    GetSettingsStorage().ReadColumns(section, layout, BudgetColumn::Count);
    for (Settings::TColumn& c : layout) {
        // The amount columns are always right-aligned and no column is unavailable, whatever the
        // stored layout says.
        c.RightAligned = c.Id == C::Target || c.Id == C::Actual || c.Id == C::Remainder;
        c.Unavailable = 0;
    }
    return layout;
}

} // namespace

void TFrameBudgetView::LoadColumns()
{
    const std::u16string section = ColumnSection();
    // The sort column and direction are read from the same per-database section as the layout.
    VTSetupHeaderColumns(*BudgetTree, ReadLayout(section), VTReadSortColumnId(section));
    BudgetTree->Header().SetSortDirection(VTReadSortDirection(section));
}

void TFrameBudgetView::CustomizeColumns()
{
    if (!Initialized)
        return;
    const std::u16string section = ColumnSection();
    std::vector<Settings::TColumn> layout = ReadLayout(section);
    // ReadLayout leaves captions unset, so they are filled in for the dialog.
    for (Settings::TColumn& c : layout)
        c.Caption = ColumnCaption(c.Id);
    TObjectPtr<TFormColumns> dialog(new TFormColumns(this));
    if (dialog->Execute(section, layout)) {
        LoadColumns();
        RefreshTree(false);
    }
}

// ---- the rebuild ----------------------------------------------------------------------------------

void TFrameBudgetView::RefreshTree(bool keepQuery)
{
    if (!Initialized || !Database)
        return;
    TDataBase& db = *Database;
    // Group totals and the chart use the default currency, while entry cells keep each budget's
    // own currency.
    TotalsCurrencyId = db.DefaultCurrencyId;
    kelbo::TBudgetQuery query;
    query.StateTest = BudgetFilterBar->IsStateFilterActive() ? 1 : 0;
    query.Completed = BudgetFilterBar->ShowCompleted() ? 1 : 0;
    PeriodOffset = BudgetFilterBar->PeriodOffset();
    SearchText.clear();
    // When the filter panel is visible its choices replace the state and completed tests taken
    // from the budget filter bar above.
    if (FilterPanel->Visible()) {
        // The shared filter bar decides, its loan-status slot standing for the state.
        FilterBar->GetCategoryFilter(query.CategoryIds);
        FilterBar->GetFamilyMemberFilter(query.FamilyMemberIds);
        FilterBar->GetPayeeFilter(query.PayeeIds);
        FilterBar->GetProjectFilter(query.ProjectIds);
        FilterBar->GetTagFilter(query.TagIds);
        query.StateTest = FilterBar->IsFilterActive(listpanels::fsLoanStatus) ? 1 : 0;
        query.Completed = FilterBar->GetLoanStatusFilter() == 1 ? 1 : 0;
        SearchText = AnsiUpperCase(FilterBar->GetSearchText());
    }
    TBusyCursor busy;
    // The column layout is reloaded only when another database is open, since the layout is stored
    // per database id.
    if (db.header.databaseId != ColumnsDatabaseId) {
        ColumnsDatabaseId = db.header.databaseId;
        LoadColumns();
    }
    vt::TVirtualDrawTree& tree = *BudgetTree;
    tree.BeginUpdate();
    // Used flags are cleared first. Rows the fill does not mark as used are deleted after it, so
    // rows that survive keep their nodes.
    VTClearUsedFlags(tree, nullptr);
    // The grouping flags are read before the fill because FillBudgetNode nests rows by them.
    GroupByCategory = BudgetFilterBar->BtCategories->Checked();
    GroupByFamily = BudgetFilterBar->BtFamily->Checked();
    GroupByPayee = BudgetFilterBar->BtPayee->Checked();
    GroupByProject = BudgetFilterBar->BtProjects->Checked();
    // With keepQuery the previous Budgets are reused and the query built above goes unused; only
    // the period offset and filters are applied again.
    if (!keepQuery) {
        Budgets.clear();
        // QueryBudgets fills Budgets through this pointer. A closed database leaves the list
        // empty.
        query.Budgets = &Budgets;
        query.IntervalKind = -1;
        query.KindTest = 1;
        query.Spending = BudgetFilterBar->BtBudget->Checked() ? 1 : 0;
        query.BudgetId = 0;
        if (db.IsOpen())
            db.QueryBudgets(query);
        ++queryCount_;
    }
    BudgetsOfGroup.clear();
    // These are per-rebuild lookups: the group-to-budget map for the chart, the category chips and
    // the loaded owners.
    chips_.clear();
    users_.clear();
    for (const kelbo::TBudget& b : Budgets)
        FillBudgetNode(b);
    // Totals are computed only after every budget has been placed in its group.
    VTComputeBudgetGroupTotals(tree, nullptr, TotalsCurrencyId, &db);
    // An interval row none of whose budgets is shown in the period stays, with zero totals.
    for (PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling)
        if (VTRow* row = VTGetRow(tree, n); row && row->used && !n->FirstChild) {
            row->amount = row->absAmount = row->remainder = 0;
            const std::u16string zero = db.FormatAmount(0, TotalsCurrencyId, true);
            for (int32_t column : {C::Target, C::Actual, C::Remainder}) {
                VTSetCellNumber(*row, column, 0);
                VTSetCellText(*row, column, zero);
            }
            VTSetCellProgress(*row, C::Progress, 0, row->progressFlag);
        }
    VTDeleteUnusedRows(tree, nullptr);
    // Sorting uses the header's column and direction; the interval rows at the top level are
    // always expanded.
    tree.SortTree(tree.Header().SortColumn(), tree.Header().SortDirection());
    for (PVirtualNode n = tree.GetFirst(); n; n = n->NextSibling)
        tree.SetExpanded(n, true);
    // A group row shows its budgets when it first appears; later the user's choice stays.
    std::set<PVirtualNode> groups;
    for (PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (const VTRow* row = VTGetRow(tree, n); row && row->kind == rkDirectoryGroup) {
            groups.insert(n);
            if (!knownGroups_.count(n))
                tree.SetExpanded(n, true);
        }
    // Replacing the set forgets groups that vanished, so a group that returns later expands again.
    knownGroups_ = std::move(groups);
    bool stripe = true;
    // The stripe flag starts as true and is passed on through the rows.
    VTAssignStripes(tree, nullptr, stripe);
    tree.EndUpdate();
    // The chart and buttons are updated after EndUpdate, so they reflect the rebuilt selection.
    ShowHistoryChart();
    UpdateButtons();
}

void TFrameBudgetView::FillBudgetNode(const kelbo::TBudget& b)
{
    TDataBase& db = *Database;
    vt::TVirtualDrawTree& tree = *BudgetTree;
    static const budgets::TPeriod kNoPeriod;
    // When the offset has no period, p refers to the default kNoPeriod, so the code below never
    // follows a null pointer.
    const budgets::TPeriod* found = budgets::PeriodAt(b, PeriodOffset);
    const budgets::TPeriod& p = found ? *found : kNoPeriod;

    // The key goes through uint32_t so that a negative kind maps to a small key: -1 becomes
    // 4294967295 instead of the full 64-bit value.
    VTRow* interval = VTGetOrAddRow(tree, nullptr, static_cast<uint64_t>(static_cast<uint32_t>(b.periodKind)),
                                    rkFixedGroup);
    VTSetRowCaption(*interval, nullptr, -1, IntervalName(b.periodKind));
    interval->subKind = skOrderedByKey;
    interval->progressFlag = BudgetFilterBar->BtBudget->Checked();
    PVirtualNode parent = interval->node;
    const std::pair<bool, uint64_t> groups[] = {{GroupByCategory, b.tags.categoryId},
                                                {GroupByFamily, b.tags.familyMemberId},
                                                {GroupByPayee, b.tags.payeeId},
                                                {GroupByProject, b.tags.projectId}};
    // Group rows nest in a fixed order: category, family member, payee, project. A zero id skips
    // its level, so grouping by category and payee with no payee gives interval, then category.
    for (const auto& [on, id] : groups)
        if (on && id != 0)
            parent = VTGetOrAddCategoryGroupRow(tree, parent, db, id, skCategory);
    // The chart charts a group row as the budgets filled beneath it.
    for (PVirtualNode n = parent; n && n != tree.RootNode(); n = n->Parent)
        BudgetsOfGroup[n].push_back(b.Id());

    const bool showAll = BudgetFilterBar->BtShowAll->Checked();
    // A budget with no period at the offset shows only when Show all is checked, and then it is
    // greyed.
    if (!p.inRange && !showAll)
        return;
    VTRow& row = *VTGetOrAddRow(tree, parent, b.Id(), rkEntry);
    VTSetCellText(row, C::Name, b.name);
    VTSetCellText(row, C::Comment, b.comment);
    row.greyed = !p.inRange;
    const std::vector<std::u16string>& months = MonthNames;
    if (p.inRange) {
        VTSetCellText(row, C::Interval, FormatPeriod(p.start.ToDateTime(), p.end.ToDateTime(), months));
        const bool spending = budgets::IsSpending(b);
        const double rate = db.GetExRate(b.currencyId, TotalsCurrencyId);
        // Spending budgets flip the sign of target and actual, so a p.target of -500 shows as 500.
        const double target = spending ? -p.target : p.target;
        const double actual = spending ? -p.actual : p.actual;
        // These sums feed the group totals and are in the totals currency. The cells below show
        // the budget's own currency.
        row.amount = rate * actual;
        row.absAmount = rate * target;
        row.remainder = rate * -p.remaining;
        const std::pair<int32_t, double> amounts[] = {
            {C::Target, target}, {C::Actual, actual}, {C::Remainder, -p.remaining}};
        for (const auto& [column, value] : amounts)
            if (VTHasColumnCell(row, column)) {
                VTSetCellNumber(row, column, value);
                VTSetCellText(row, column, db.FormatAmount(value, b.currencyId, true));
            }
        // Progress is actual over target, with 0 when the target is 0. For example, -300 of -500
        // gives 0.6.
        VTSetCellProgress(row, C::Progress, p.target == 0 ? 0.0 : p.actual / p.target, spending);
    } else {
        // Without a period at the offset, the interval shows the budget's whole span from its
        // first start to its last end.
        VTSetCellText(row, C::Interval,
                      FormatPeriod(b.firstPeriodStart.ToDateTime(), b.lastPeriodEnd.ToDateTime(), months));
        row.amount = row.absAmount = row.remainder = 0;
        for (int32_t column : {C::Target, C::Actual, C::Remainder})
            VTSetCellText(row, column, u"");
    }
    const std::pair<int32_t, uint64_t> chips[] = {{C::Category, b.tags.categoryId},
                                                  {C::FamilyMember, b.tags.familyMemberId},
                                                  {C::Payee, b.tags.payeeId},
                                                  {C::Project, b.tags.projectId}};
    // A chip is added only when the category lookup returns a nonzero Id().
    for (const auto& [column, id] : chips)
        if (id != 0 && VTHasColumnCell(row, column))
            if (const kelbo::TCategory chip = VTGetCategoryById(db, id, chips_); chip.Id() != 0)
                VTAddCellChip(row, column, chip);
    if (!b.tags.tagIds.empty() && VTHasColumnCell(row, C::Tags)) {
        for (uint64_t tag : b.tags.tagIds)
            if (const kelbo::TCategory chip = VTGetCategoryById(db, tag, chips_); chip.Id() != 0)
                VTAddCellChip(row, C::Tags, chip);
        // With more than one tag the chips alone show them, so the text is cleared.
        if (b.tags.tagIds.size() > 1)
            VTSetCellText(row, C::Tags, u"");
    }
    if (VTHasColumnCell(row, C::Access)) {
        std::vector<int32_t> access;
        if (b.Hidden())
            access.push_back(kHiddenIcon);
        if (b.ReadOnly())
            access.push_back(kReadOnlyIcon);
        if (!access.empty())
            VTSetCellImages(row, C::Access, BudgetIcons, access);
    }
    if (VTHasColumnCell(row, C::Owner)) {
        // Each owner is loaded once per rebuild. A failed load stores a default user, so later
        // budgets of that owner skip the load too.
        auto [it, added] = users_.try_emplace(b.Owner());
        if (added && !kelbo::LoadStoredCopy(db, b.Owner(), kelbo::kUserCode, kelbo::kPartUsers, it->second))
            it->second = kelbo::TUser();
        // An owner whose Id() is 0 shows the administrator text.
        if (it->second.Id() != 0)
            VTAddCellUserChip(row, C::Owner, it->second);
        else
            VTSetCellText(row, C::Owner, TextAdministrator);
    }
    // Only entry rows are filtered by the search. SearchText was upper-cased when read, and a row
    // that fails the match is left unused and deleted after the fill.
    if (!SearchText.empty())
        row.used = VTRowMatchesText(row, SearchText);
}

void TFrameBudgetView::UpdateButtons()
{
    // Add is not touched here, so it stays enabled whatever the selection.
    const listpage::TEntryCommands state = listpage::EntryCommandState(*BudgetTree);
    BtCopy->SetEnabled(state.copy);
    BtEdit->SetEnabled(state.edit);
    BtDelete->SetEnabled(state.remove);
    BtMenuCopy->SetEnabled(state.copy);
    BtMenuEdit->SetEnabled(state.edit);
    BtMenuDelete->SetEnabled(state.remove);
}

// ---- the history chart -------------------------------------------------------------------------

const kelbo::TBudget* TFrameBudgetView::FindBudget(uint64_t id) const
{
    // A linear search. The pointer stays valid until the next rebuild with a new query clears
    // Budgets.
    for (const kelbo::TBudget& b : Budgets)
        if (b.Id() == id)
            return &b;
    return nullptr;
}

void TFrameBudgetView::ShowHistoryChart()
{
    // Everything is reset first, so an empty selection leaves an empty chart and a disabled
    // Transactions button.
    BtTransactions->SetEnabled(false);
    TransactionsMenu->Items()->Clear();
    transactionsBudgetId_ = 0;
    ChartFrame->Clear();
    chartHistory_ = {};
    vt::TVirtualDrawTree& tree = *BudgetTree;
    if (tree.SelectedCount() == 0 || !Database)
        return;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(tree, nullptr, nodes);
    std::set<uint64_t> chosen;
    for (PVirtualNode n : nodes) {
        const VTRow* row = VTGetRow(tree, n);
        if (!row)
            continue;
        if (row->kind == rkEntry) {
            chosen.insert(row->key);
        } else if (auto it = BudgetsOfGroup.find(n); it != BudgetsOfGroup.end()) {
            chosen.insert(it->second.begin(), it->second.end());
        }
    }
    if (chosen.empty())
        return;
    // The transactions menu is offered only when the selection comes down to exactly one budget
    // that is still in Budgets.
    if (chosen.size() == 1)
        if (const kelbo::TBudget* b = FindBudget(*chosen.begin())) {
            BtTransactions->SetEnabled(true);
            transactionsBudgetId_ = b->Id();
            FillTransactionsMenu(b->pastPeriods, HistoryDepth);
        }
    chartHistory_ = budgets::CombineHistories(*Database, Budgets, chosen, TotalsCurrencyId);
    ChartFrame->ShowBudgetChart(chartHistory_.spending ? 1 : 0, chartHistory_.periods, TotalsCurrencyId,
                                HistoryDepth);
}

void TFrameBudgetView::FillTransactionsMenu(const std::vector<budgets::TPeriod>& pastPeriods, int depth)
{
    TransactionsMenu->Items()->Clear();
    // The current period first, then back; a period out of range keeps its number.
    for (size_t i = 1; i <= pastPeriods.size() && static_cast<int64_t>(i) <= depth; ++i) {
        const budgets::TPeriod& p = pastPeriods[i - 1];
        if (!p.inRange)
            continue;
        auto* item = new TMenuItem(this);
        item->SetName(u"MenuTransactionsHistory" + rtl::UIntToText(i));
        item->SetCaption(FormatPeriod(p.start.ToDateTime(), p.end.ToDateTime(), MonthNames));
        item->SetTag(static_cast<intptr_t>(i));
        item->OnClick = [this, item](TObject*) { ShowTransactionsClick(item); };
        TransactionsMenu->Items()->Add(item);
    }
}

void TFrameBudgetView::ShowTransactionsClick(TMenuItem* item)
{
    // The budget the menu was filled for: the one budget of the selection.
    const kelbo::TBudget* b = item && Database ? FindBudget(transactionsBudgetId_) : nullptr;
    if (!b)
        return;
    const intptr_t tag = item->Tag();
    // The tag is checked against the current list, which may be shorter than when the menu was
    // built.
    if (tag >= 1 && static_cast<size_t>(tag) <= b->pastPeriods.size()) {
        // A copy is made so that resolving texts does not change the budget held in Budgets.
        kelbo::TTransactions rows = b->pastPeriods[static_cast<size_t>(tag - 1)].transactions;
        Database->ResolveTransactionTexts(rows);
        if (const auto& open = TransactionsWindow().withList)
            open(GetParentForm(this), rows, budgets::IsSpending(*b), b->currencyId);
    }
    // The page rebuilds with a new query after the window call returns.
    RefreshTree(false);
}

void TFrameBudgetView::BtHistoryDepthClick(TMenuItem* item)
{
    if (!item)
        return;
    // The item's tag is the depth. It is saved per database section and the chart is redrawn at
    // the new depth.
    HistoryDepth = static_cast<int>(item->Tag());
    if (Initialized)
        GetSettingsStorage().WriteInteger(ColumnSection(), u"HistoryDepth", HistoryDepth);
    ShowHistoryChart();
}
