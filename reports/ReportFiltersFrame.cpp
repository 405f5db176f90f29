/*
 * Builds the Reports tool bar in code and keeps its menu check marks, the stored settings and the
 * host window in step. The constructor creates four drop-down buttons with their popup menus, the
 * period frame and the Filters and Legend buttons, wiring every item to a handler. Init binds the
 * settings section and host once and restores the ticks, and the Apply steps turn the ticks into
 * stored codes and button pictures. Clicks either reapply and post UM_REFRESH to the host or post
 * a message to the frame's own window, which Dispatch turns into a toggle or a period change.
 * SaveSettings stores the remaining flags and unbinds, after which Init may bind again.
 */
#include "reports/ReportFiltersFrame.h"

#include "reports/ReportCodes.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/TransactionsToolBar.h"

#include <array>

using namespace vcl;
using namespace reports;

namespace {

// The frame's height is this plus 4, and both tool bars use it as their button height.
constexpr int kButtonHeight = 30;
constexpr int kPeriodWidth = 250;
// Hidden accounts are read from and written to this shared section rather than the report's own
// section, so the choice follows whatever the accounts setting holds when the page is activated.
const std::u16string kAccountsSection = u"Accounts";
const std::u16string kShowHiddenKey = u"ShowHiddenAccounts";

// Pictures of the tool bar's image list.
constexpr std::array<int, 7> kGroupIcons = {6, 7, 8, 9, 18, 15, 26};
constexpr std::array<int, 3> kTrendIcons = {3, 4, 5};
constexpr int kPieIcon = 0, kBarIcon = 4, kFirstPeriodIcon = 10, kViewIcon = 16, kFiltersIcon = 19,
              kLegendIcon = 20, kSelectAllIcon = 21, kClearAllIcon = 22, kLevelUpIcon = 23, kTransactionsIcon = 27;

// Each set of radio items gets its own group index, so ticking one item clears only the items of
// its own set. The summary and trend report types are in separate sets, so the click handlers
// clear the other set by hand.
constexpr uint8_t kSummaryRadio = 1, kTrendRadio = 2, kGroupRadio = 3, kSummaryChartRadio = 4, kTrendChartRadio = 5,
                  kStackRadio = 6, kPeriodRadio = 7;

} // namespace

TReportFiltersFrame::TReportFiltersFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"ReportFiltersFrame1");
    SetBounds(0, 0, 1000, kButtonHeight + 4);

    ImageList1 = pagetoolbar::NewImages(this, u"ImageList1", u"ReportToolBarIcons");

    // Every popup menu shares ImageList1, so image indexes on menu items and on buttons refer to
    // the same pictures.
    auto menu = [this](const std::u16string& name) { return pagetoolbar::NewMenu(this, name, ImageList1); };
    auto item = [this](TMenuItem* parent, const std::u16string& name, const std::u16string& caption, int image) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetImageIndex(image);
        parent->Add(i);
        return i;
    };
    // Auto-check items flip their own tick before the handler runs, so handlers read the new
    // state.
    auto check = [&](TMenuItem* parent, const std::u16string& name, const std::u16string& caption,
                     std::function<void()> handler) {
        TMenuItem* i = item(parent, name, caption, -1);
        i->SetAutoCheck(true);
        i->OnClick = [handler](TObject*) { handler(); };
        return i;
    };
    // Radio items are given a picture and a group; a picture of -1 shows none.
    auto radio = [&](TMenuItem* parent, uint8_t group, const std::u16string& name, const std::u16string& caption,
                     int image, std::function<void()> handler) {
        TMenuItem* i = item(parent, name, caption, image);
        i->SetRadioItem(true);
        i->SetGroupIndex(group);
        i->SetAutoCheck(true);
        i->OnClick = [handler](TObject*) { handler(); };
        return i;
    };
    const auto update = [this] { BtUpdateData(); };
    const auto chart = [this] { BtUpdateChartClick(); };

    ViewMenu = menu(u"ViewMenu");
    // BtSummary and BtTrend are plain submenu headers; only their children carry a report type.
    BtSummary = item(ViewMenu->Items(), u"BtSummary", u"Overview", kPieIcon);
    const auto summary = [this] { BtSummaryClick(); };
    BtSummaryIncome = radio(BtSummary, kSummaryRadio, u"BtSummaryIncome", u"Income", -1, summary);
    BtSummaryExpense = radio(BtSummary, kSummaryRadio, u"BtSummaryExpense", u"Expenses", -1, summary);
    BtTrend = item(ViewMenu->Items(), u"BtTrend", u"Trend", kTrendIcons[0]);
    const auto trend = [this] { BtTrendClick(); };
    BtIncome = radio(BtTrend, kTrendRadio, u"BtIncome", u"Income", -1, trend);
    BtExpense = radio(BtTrend, kTrendRadio, u"BtExpense", u"Expenses", -1, trend);
    BtCashFlow = radio(BtTrend, kTrendRadio, u"BtCashFlow", u"Cash flow", -1, trend);
    BtBalance = radio(BtTrend, kTrendRadio, u"BtBalance", u"Running balance", -1, trend);
    // Items with the caption "-" are separators and have no handler.
    item(ViewMenu->Items(), u"N1", u"-", -1);
    BtHiddenAccounts = check(ViewMenu->Items(), u"BtHiddenAccounts", u"Hidden accounts", update);
    BtTransfers = check(ViewMenu->Items(), u"BtTransfers", u"Transfers", update);
    BtLoans = check(ViewMenu->Items(), u"BtLoans", u"Loans", update);
    item(ViewMenu->Items(), u"N2", u"-", -1);
    BtShowTransactions = item(ViewMenu->Items(), u"BtShowTransactions", u"Transactions", kTransactionsIcon);
    BtShowTransactions->OnClick = [this](TObject*) { BtShowTransactionsClick(); };

    GroupMenu = menu(u"GroupMenu");
    TMenuItem* g = GroupMenu->Items();
    BtIncomeExpense = radio(g, kGroupRadio, u"BtIncomeExpense", u"Income and expenses", kGroupIcons[0], update);
    // Each group item takes the picture at the position of its own group code in kGroupIcons, the
    // same lookup ApplyGroupMode does with the ticked code, so the BtGroup button shows the ticked
    // item's picture.
    BtAccounts = radio(g, kGroupRadio, u"BtAccounts", u"Accounts", kGroupIcons[5], update);
    BtCategories = radio(g, kGroupRadio, u"BtCategories", u"Categories", kGroupIcons[1], update);
    BtFamily = radio(g, kGroupRadio, u"BtFamily", u"Family members", kGroupIcons[2], update);
    BtPayee = radio(g, kGroupRadio, u"BtPayee", u"Payee", kGroupIcons[3], update);
    BtProjects = radio(g, kGroupRadio, u"BtProjects", u"Projects", kGroupIcons[4], update);
    BtDescription = radio(g, kGroupRadio, u"BtDescription", u"Description", kGroupIcons[6], update);

    ChartMenu = menu(u"ChartMenu");
    TMenuItem* c = ChartMenu->Items();
    BtPie = radio(c, kSummaryChartRadio, u"BtPie", u"Pie", kPieIcon, chart);
    BtBarSummary = radio(c, kSummaryChartRadio, u"BtBarSummary", u"Bar", kBarIcon, chart);
    item(c, u"N3", u"-", -1);
    BtLine = radio(c, kTrendChartRadio, u"BtLine", u"Line", kTrendIcons[0], chart);
    BtBar = radio(c, kTrendChartRadio, u"BtBar", u"Bar", kTrendIcons[1], chart);
    BtArea = radio(c, kTrendChartRadio, u"BtArea", u"Area", kTrendIcons[2], chart);
    item(c, u"N4", u"-", -1);
    BtNoStacked = radio(c, kStackRadio, u"BtNoStacked", u"Normal", -1, chart);
    BtStacked = radio(c, kStackRadio, u"BtStacked", u"Stacked", -1, chart);
    BtStackedPercentage = radio(c, kStackRadio, u"BtStackedPercentage", u"Stacked percentage", -1, chart);
    item(c, u"N5", u"-", -1);
    BtAmount = check(c, u"BtAmount", u"Amount", chart);
    BtQuantity = check(c, u"BtQuantity", u"Quantity", chart);
    BtPrice = check(c, u"BtPrice", u"Price", chart);
    item(c, u"N6", u"-", -1);
    BtShowLegend = check(c, u"BtShowLegend", u"Legend", chart);
    BtShowValues = check(c, u"BtShowValues", u"Value labels", chart);

    GraphByMenu = menu(u"GraphByMenu");
    TMenuItem* p = GraphByMenu->Items();
    BtDay = radio(p, kPeriodRadio, u"BtDay", u"Day", kFirstPeriodIcon, update);
    BtWeek = radio(p, kPeriodRadio, u"BtWeek", u"Week", kFirstPeriodIcon + 1, update);
    BtMonth = radio(p, kPeriodRadio, u"BtMonth", u"Month", kFirstPeriodIcon + 2, update);
    BtQuarter = radio(p, kPeriodRadio, u"BtQuarter", u"Quarter", kFirstPeriodIcon + 3, update);
    BtYear = radio(p, kPeriodRadio, u"BtYear", u"Year", kFirstPeriodIcon + 4, update);

    LegendMenu = menu(u"LegendMenu");
    BtLevelUp = item(LegendMenu->Items(), u"BtLevelUp", u"Level up", kLevelUpIcon);
    // The legend commands go straight to the host; UM_SELECT_ALL carries 1 to select all and 0 to
    // clear all.
    BtLevelUp->OnClick = [this](TObject*) { PostHost(UM_LEVEL_UP, 0, 0); };
    BtSelectAll = item(LegendMenu->Items(), u"BtSelectAll", u"Select all", kSelectAllIcon);
    BtSelectAll->OnClick = [this](TObject*) { PostHost(UM_SELECT_ALL, 0, 1); };
    BtClearAll = item(LegendMenu->Items(), u"BtClearAll", u"Clear all", kClearAllIcon);
    BtClearAll->OnClick = [this](TObject*) { PostHost(UM_SELECT_ALL, 0, 0); };

    // ---- the four drop-down buttons at the left
    auto button = [this](TToolBar* bar, const std::u16string& name, TToolButtonStyle style, int image) {
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetParent(bar);
        b->SetStyle(style);
        b->SetImageIndex(image);
        return b;
    };
    auto toolBar = [this](const std::u16string& name, TWinControl* parent, TAlign align) {
        auto* t = new TToolBar(this);
        t->SetName(name);
        t->SetParent(parent);
        t->SetAlign(align);
        t->SetBottomLine(false);
        t->SetImages(ImageList1);
        t->SetButtonHeight(kButtonHeight);
        t->SetList(true);
        t->SetShowCaptions(true);
        t->SetAutoSize(true);
        return t;
    };
    ViewToolBar = toolBar(u"ViewToolBar", this, TAlign::alLeft);
    ViewToolBar->SetBounds(0, 0, 400, kButtonHeight);
    BtView = button(ViewToolBar, u"BtView", TToolButtonStyle::tbsDropDown, kViewIcon);
    BtView->SetDropdownMenu(ViewMenu);
    // A click on the button body opens the menu as well, so the whole button behaves as a
    // drop-down.
    BtView->OnClick = [this](TObject*) { BtView->DropDown(); };
    BtGroup = button(ViewToolBar, u"BtGroup", TToolButtonStyle::tbsDropDown, kGroupIcons[1]);
    BtGroup->SetDropdownMenu(GroupMenu);
    BtGroup->OnClick = [this](TObject*) { BtGroup->DropDown(); };
    BtChart = button(ViewToolBar, u"BtChart", TToolButtonStyle::tbsDropDown, kPieIcon);
    BtChart->SetDropdownMenu(ChartMenu);
    BtChart->OnClick = [this](TObject*) { BtChart->DropDown(); };
    BtGraphBy = button(ViewToolBar, u"BtGraphBy", TToolButtonStyle::tbsDropDown, kFirstPeriodIcon);
    BtGraphBy->SetDropdownMenu(GraphByMenu);
    BtGraphBy->OnClick = [this](TObject*) { BtGraphBy->DropDown(); };

    // ---- the period
    DateFrame1 = new TDateFrame(this);
    DateFrame1->SetParent(this);
    // Left alignment places the period frame after ViewToolBar, with margins of 24 on both sides.
    DateFrame1->SetBounds(500, 0, kPeriodWidth, Height());
    DateFrame1->SetAlign(TAlign::alLeft);
    DateFrame1->SetAlignWithMargins(true);
    DateFrame1->SetMargins(24, 0, 24, 2);

    // ---- Filters and Legend at the right
    ActionsPanel = new TPanel(this);
    ActionsPanel->SetName(u"ActionsPanel");
    ActionsPanel->SetParent(this);
    ActionsPanel->SetAlign(TAlign::alClient);
    ActionsPanel->SetBevelOuter(TBevelCut::bvNone);
    // OnResize is hooked before ActionsToolBar exists, which is why ActionsPanelResize checks that
    // pointer.
    ActionsPanel->OnResize = [this](TObject*) { ActionsPanelResize(); };
    ActionsToolBar = toolBar(u"ActionsToolBar", ActionsPanel, TAlign::alRight);
    BtFilters = button(ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsCheck, kFiltersIcon);
    // The click is posted to the frame's own window rather than handled here; Dispatch turns
    // UM_SIDE_PANEL into ToggleFilters once the click has finished.
    BtFilters->OnClick = [this](TObject*) { PostMessage(Handle(), UM_SIDE_PANEL, 0, 0); };
    ToolButton1 = button(ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    BtLegend = button(ActionsToolBar, u"BtLegend", TToolButtonStyle::tbsDropDown, kLegendIcon);
    BtLegend->SetDropdownMenu(LegendMenu);
    // Starts pressed to match FLegendShown, which starts true.
    BtLegend->SetDown(true);
    BtLegend->OnClick = [this](TObject*) { PostMessage(Handle(), UM_TOGGLE, 0, 0); };
}

void TReportFiltersFrame::PostHost(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Refresh and show-transactions requests are dropped before Init finishes and after
    // SaveSettings, so ticks set while restoring settings and clicks on an unbound bar never ask
    // the host to rebuild. Other messages are posted even when FHostWindow is 0.
    if (!FInitialized && (message == UM_REFRESH || message == UM_SHOW_REPORT_TRANSACTIONS))
        return;
    PostMessage(FHostWindow, message, wParam, lParam);
}

void TReportFiltersFrame::WriteSetting(const std::u16string& key, int32_t value)
{
    // Writes into FSection, which holds "ReportFilters" until Init sets the host's section.
    GetSettingsStorage().WriteInteger(FSection, key, value);
}

void TReportFiltersFrame::Init(HWND hostWindow, const std::u16string& section)
{
    // A second Init is ignored, so the section and host stay as first bound until SaveSettings
    // unbinds.
    if (FInitialized)
        return;
    FSection = section;
    // The date frame is given this frame's window handle, not the host's.
    DateFrame1->Init(Handle(), true);
    FHostWindow = hostWindow;
    FDatabase = &GetDatabase();

    const Settings::CSettingsStorage& s = GetSettingsStorage();
    // Only a stored 1 counts as ticked; any other stored value gives false.
    auto flag = [&](const char16_t* key, int32_t def) { return s.ReadInteger(FSection, key, def) == 1; };
    const std::array<TMenuItem*, 6> types = {BtSummaryIncome, BtSummaryExpense, BtIncome, BtExpense, BtCashFlow, BtBalance};
    // The six type items sit in two radio sets, so all are cleared first to leave exactly one
    // ticked.
    for (TMenuItem* i : types)
        i->SetChecked(false);
    // The stored code is used as an index into this array, so its order must match the codes
    // ApplyReportType writes. Example: the default 1 ticks BtSummaryExpense, and an out-of-range 9
    // is clamped to 5 and ticks BtBalance.
    types[static_cast<size_t>(Clamp(s.ReadInteger(FSection, u"ReportType", 1), 0, 5))]->SetChecked(true);
    BtTransfers->SetChecked(flag(u"IncludeTransfers", 1));
    BtLoans->SetChecked(flag(u"IncludeLoans", 1));
    // Not clamped: a stored value other than 0, 1 or 2 leaves all three stacking items unticked,
    // and GetStacking then gives stNone.
    const int32_t stacked = s.ReadInteger(FSection, u"StackedChart", 0);
    BtNoStacked->SetChecked(stacked == 0);
    BtStacked->SetChecked(stacked == 1);
    BtStackedPercentage->SetChecked(stacked == 2);
    BtShowLegend->SetChecked(flag(u"ShowLegend", 1));
    BtShowValues->SetChecked(flag(u"ShowValues", 0));
    BtAmount->SetChecked(flag(u"ShowAmount", 1));
    BtQuantity->SetChecked(flag(u"ShowQuantity", 0));
    BtPrice->SetChecked(flag(u"ShowPrice", 1));
    // Indexed by the stored "Group" code that ApplyGroupMode writes; this order differs from the
    // menu order, in which Accounts comes second.
    const std::array<TMenuItem*, 7> groups = {BtIncomeExpense, BtCategories, BtFamily, BtPayee,
                                              BtProjects,      BtAccounts,   BtDescription};
    groups[static_cast<size_t>(Clamp(s.ReadInteger(FSection, u"Group", 1), 0, 6))]->SetChecked(true);
    (Clamp(s.ReadInteger(FSection, u"ChartSummary", 0), 0, 1) == 1 ? BtBarSummary : BtPie)->SetChecked(true);
    const std::array<TMenuItem*, 3> styles = {BtLine, BtBar, BtArea};
    styles[static_cast<size_t>(Clamp(s.ReadInteger(FSection, u"ChartTrend", 0), 0, 2))]->SetChecked(true);
    const std::array<TMenuItem*, 5> periods = {BtDay, BtWeek, BtMonth, BtQuarter, BtYear};
    periods[static_cast<size_t>(Clamp(s.ReadInteger(FSection, u"GraphBy", 0), 0, 4))]->SetChecked(true);

    // The Apply steps run after the ticks are restored, setting visibility, button pictures and
    // the stored codes; FInitialized is set last so PostHost drops any refresh they cause.
    Localize();
    ApplyReportType();
    ApplyGroupMode();
    ApplyPeriodMode();
    FInitialized = true;
}

void TReportFiltersFrame::Activate()
{
    if (!FInitialized)
        return;
    // Re-read each time the page is shown, since the shared accounts setting may have changed
    // while the page was away.
    BtHiddenAccounts->SetChecked(GetSettingsStorage().ReadInteger(kAccountsSection, kShowHiddenKey, 0) == 1);
    // The period comes from the database, so the page opens on the period held there.
    DateFrame1->SetPeriod(FDatabase->PeriodFrom, FDatabase->PeriodTo);
    ActionsPanelResize();
}

void TReportFiltersFrame::SaveSettings()
{
    if (!FInitialized)
        return;
    // Only the flags and stacking are written here; the report type, grouping, chart styles and
    // period mode are written by the Apply steps whenever they change.
    WriteSetting(u"IncludeTransfers", BtTransfers->Checked() ? 1 : 0);
    WriteSetting(u"IncludeLoans", BtLoans->Checked() ? 1 : 0);
    WriteSetting(u"ShowLegend", BtShowLegend->Checked() ? 1 : 0);
    WriteSetting(u"ShowValues", BtShowValues->Checked() ? 1 : 0);
    WriteSetting(u"ShowAmount", BtAmount->Checked() ? 1 : 0);
    WriteSetting(u"ShowQuantity", BtQuantity->Checked() ? 1 : 0);
    WriteSetting(u"ShowPrice", BtPrice->Checked() ? 1 : 0);
    WriteSetting(u"StackedChart", BtStacked->Checked() ? 1 : BtStackedPercentage->Checked() ? 2 : 0);
    // Unbinding after the writes lets a later Init bind again, possibly to a different host or
    // section.
    DateFrame1->Detach();
    FHostWindow = 0;
    FDatabase = nullptr;
    FInitialized = false;
}

void TReportFiltersFrame::Localize()
{
    // Tool buttons get the text both as caption and as hint.
    auto both = [](TToolButton* b, const std::u16string& text) {
        b->SetCaption(text);
        b->SetHint(text);
    };
    both(BtView, Translate(12010, u"View"));
    both(BtGroup, Translate(23033, u"Group by"));
    both(BtChart, Translate(21020, u"Chart"));
    both(BtGraphBy, Translate(21018, u"Graph by"));
    BtSummary->SetCaption(Translate(21010, u"Overview"));
    BtTrend->SetCaption(Translate(21009, u"Trend"));
    BtSummaryIncome->SetCaption(Translate(1038, u"Income"));
    BtIncome->SetCaption(Translate(1038, u"Income"));
    BtSummaryExpense->SetCaption(Translate(1039, u"Expenses"));
    BtExpense->SetCaption(Translate(1039, u"Expenses"));
    BtCashFlow->SetCaption(Translate(21029, u"Cash flow"));
    BtBalance->SetCaption(Translate(23012, u"Running balance"));
    BtHiddenAccounts->SetCaption(Translate(23019, u"Hidden accounts"));
    BtTransfers->SetCaption(Translate(1090, u"Transfers"));
    BtLoans->SetCaption(Translate(1102, u"Loans"));
    BtShowTransactions->SetCaption(Translate(1011, u"Transactions"));
    BtIncomeExpense->SetCaption(Translate(23003, u"Income and expenses"));
    BtAccounts->SetCaption(Translate(1005, u"Accounts"));
    BtCategories->SetCaption(Translate(1007, u"Categories"));
    BtFamily->SetCaption(Translate(7005, u"Family members"));
    BtPayee->SetCaption(Translate(33004, u"Payee"));
    BtProjects->SetCaption(Translate(57, u"Projects"));
    BtDescription->SetCaption(Translate(401, u"Description"));
    BtPie->SetCaption(Translate(21022, u"Pie"));
    BtBarSummary->SetCaption(Translate(21026, u"Bar"));
    BtBar->SetCaption(Translate(21026, u"Bar"));
    BtLine->SetCaption(Translate(21025, u"Line"));
    BtArea->SetCaption(Translate(21027, u"Area"));
    BtNoStacked->SetCaption(Translate(21032, u"Normal"));
    BtStacked->SetCaption(Translate(21033, u"Stacked"));
    BtStackedPercentage->SetCaption(Translate(21034, u"Stacked percentage"));
    BtAmount->SetCaption(Translate(403, u"Amount"));
    BtQuantity->SetCaption(Translate(402, u"Quantity"));
    BtPrice->SetCaption(Translate(404, u"Price"));
    BtShowLegend->SetCaption(Translate(21028, u"Legend"));
    BtShowValues->SetCaption(Translate(21016, u"Value labels"));
    BtDay->SetCaption(Translate(21012, u"Day"));
    BtWeek->SetCaption(Translate(21011, u"Week"));
    BtMonth->SetCaption(Translate(21013, u"Month"));
    BtQuarter->SetCaption(Translate(21014, u"Quarter"));
    BtYear->SetCaption(Translate(21015, u"Year"));
    both(BtFilters, Translate(59, u"Filters"));
    both(BtLegend, Translate(21028, u"Legend"));
    BtSelectAll->SetCaption(Translate(25008, u"Select all"));
    BtClearAll->SetCaption(Translate(25009, u"Clear all"));
    BtLevelUp->SetCaption(Translate(56, u"Level up"));
    DateFrame1->Localize();
    // New captions change the tool bar's width, so the caption rule is applied again.
    ActionsPanelResize();
}

void TReportFiltersFrame::HandleAction(int code)
{
    // Every code goes to the date frame; code 7 additionally toggles the filter bar through the
    // frame's own message queue.
    DateFrame1->HandleAction(code);
    if (code == 7)
        PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
}

// ---- getters ---------------------------------------------------------------------------------

int32_t TReportFiltersFrame::GetReportType() const
{
    // Summary income has no test of its own: it is the fallback when no other type is ticked,
    // including when none is.
    if (BtSummaryExpense->Checked())
        return rtSummaryExpense;
    if (BtIncome->Checked())
        return rtTrendIncome;
    if (BtExpense->Checked())
        return rtTrendExpense;
    if (BtCashFlow->Checked())
        return rtCashFlow;
    if (BtBalance->Checked())
        return rtBalance;
    return rtSummaryIncome;
}

int32_t TReportFiltersFrame::GetGroupMode() const
{
    if (BtCategories->Checked())
        return gmCategories;
    if (BtFamily->Checked())
        return gmFamilyMembers;
    if (BtPayee->Checked())
        return gmPayees;
    if (BtProjects->Checked())
        return gmProjects;
    if (BtAccounts->Checked())
        return gmAccounts;
    if (BtDescription->Checked())
        return gmDescription;
    // Income and expenses is the fallback when no other group item is ticked.
    return gmIncomeExpense;
}

bool TReportFiltersFrame::GetSummaryAsBars() const { return BtBarSummary->Checked(); }

int32_t TReportFiltersFrame::GetTrendStyle() const
{
    // Line is the fallback when neither Bar nor Area is ticked.
    return BtBar->Checked() ? tsBar : BtArea->Checked() ? tsArea : tsLine;
}

int32_t TReportFiltersFrame::GetPeriodMode() const
{
    if (BtWeek->Checked())
        return pmWeek;
    if (BtMonth->Checked())
        return pmMonth;
    if (BtQuarter->Checked())
        return pmQuarter;
    if (BtYear->Checked())
        return pmYear;
    return pmDay;
}

int32_t TReportFiltersFrame::GetStacking() const
{
    const int32_t type = GetReportType();
    // Stacking applies only to trend income and trend expense; every other type gives stNone
    // whatever is ticked.
    if (type != rtTrendIncome && type != rtTrendExpense)
        return stNone;
    return BtStacked->Checked() ? stStacked : BtStackedPercentage->Checked() ? stPercentage : stNone;
}

bool TReportFiltersFrame::IsTrend() const
{
    return BtIncome->Checked() || BtExpense->Checked() || BtCashFlow->Checked() || BtBalance->Checked();
}

// ---- applying choices --------------------------------------------------------------------------

void TReportFiltersFrame::ApplyReportType()
{
    WriteSetting(u"ReportType", GetReportType());
    const bool trend = IsTrend();
    // Amount, quantity, price and stacking items are shown only for trend income or trend expense.
    const bool incomeOrExpense = BtIncome->Checked() || BtExpense->Checked();
    BtGraphBy->SetVisible(trend);
    BtPie->SetVisible(!trend);
    BtBarSummary->SetVisible(!trend);
    for (TMenuItem* i : {BtLine, BtBar, BtArea})
        i->SetVisible(trend);
    for (TMenuItem* i : {BtAmount, BtQuantity, BtPrice, BtNoStacked, BtStacked, BtStackedPercentage})
        i->SetVisible(incomeOrExpense);
    // The chart picture and the enabled stacking items depend on the type, so they are reapplied
    // after it.
    ApplyChartKind();
}

void TReportFiltersFrame::ApplyChartKind()
{
    const bool trend = IsTrend();
    // Stacking is offered only for trend bar and area charts; a line chart disables the three
    // items but keeps their ticks.
    const bool stackable = trend && (BtBar->Checked() || BtArea->Checked());
    for (TMenuItem* i : {BtNoStacked, BtStacked, BtStackedPercentage})
        i->SetEnabled(stackable);
    if (trend) {
        const int32_t style = GetTrendStyle();
        WriteSetting(u"ChartTrend", style);
        // The trend style code indexes kTrendIcons, which has three entries for line, bar and
        // area.
        BtChart->SetImageIndex(kTrendIcons[static_cast<size_t>(style)]);
    } else {
        const bool bars = BtBarSummary->Checked();
        WriteSetting(u"ChartSummary", bars ? 1 : 0);
        BtChart->SetImageIndex(bars ? kBarIcon : kPieIcon);
    }
}

void TReportFiltersFrame::ApplyGroupMode()
{
    const int32_t mode = GetGroupMode();
    WriteSetting(u"Group", mode);
    // Uses the group code as an index into kGroupIcons, the same positions the constructor gave
    // each item.
    BtGroup->SetImageIndex(kGroupIcons[static_cast<size_t>(mode)]);
}

void TReportFiltersFrame::ApplyPeriodMode()
{
    const int32_t mode = GetPeriodMode();
    WriteSetting(u"GraphBy", mode);
    // The period pictures are consecutive; for example, Week, at position 1 of Init's periods
    // array, shows picture 11.
    BtGraphBy->SetImageIndex(kFirstPeriodIcon + mode);
}

// ---- handlers ------------------------------------------------------------------------------------

void TReportFiltersFrame::BtSummaryClick()
{
    // Ticking a summary type clears the trend set so that only one report type remains ticked.
    for (TMenuItem* i : {BtIncome, BtExpense, BtCashFlow, BtBalance})
        i->SetChecked(false);
    BtUpdateData();
}

void TReportFiltersFrame::BtTrendClick()
{
    BtSummaryIncome->SetChecked(false);
    BtSummaryExpense->SetChecked(false);
    BtUpdateData();
}

void TReportFiltersFrame::BtUpdateData()
{
    // Storing the hidden-accounts choice in the shared section makes it the value Activate reads
    // next time.
    GetSettingsStorage().WriteInteger(kAccountsSection, kShowHiddenKey, BtHiddenAccounts->Checked() ? 1 : 0);
    ApplyReportType();
    ApplyGroupMode();
    ApplyPeriodMode();
    PostHost(UM_REFRESH, 0, 0);
}

void TReportFiltersFrame::BtUpdateChartClick()
{
    ApplyChartKind();
    // The (1, 1) arguments tell the host that only the chart changed, so it can redraw without
    // gathering rows again.
    PostHost(UM_REFRESH, 1, 1);
}

void TReportFiltersFrame::BtShowTransactionsClick() { PostHost(UM_SHOW_REPORT_TRANSACTIONS, 0, 0); }

void TReportFiltersFrame::PeriodChanged()
{
    // Without a bound database the period is not stored, and PostHost then drops the refresh as
    // well because the bar is unbound.
    if (FDatabase)
        pagetoolbar::TakePeriod(*FDatabase, *DateFrame1);
    PostHost(UM_REFRESH, 0, 0);
}

void TReportFiltersFrame::ToggleLegend()
{
    FLegendShown = !FLegendShown;
    // The button's pressed state is set from the flag so it matches the state sent to the host.
    BtLegend->SetDown(FLegendShown);
    PostHost(UM_SHOW_ACTIONS, 0, FLegendShown ? 1 : 0);
}

void TReportFiltersFrame::ToggleFilters()
{
    FFiltersShown = !FFiltersShown;
    // BtFilters is a check button that also toggles itself on click; setting Down from the flag
    // keeps it equal to the state posted to the host.
    BtFilters->SetDown(FFiltersShown);
    PostHost(UM_SHOW_FILTERS, 0, FFiltersShown ? 1 : 0);
}

void TReportFiltersFrame::ActionsPanelResize()
{
    // The tool bar can be null while the constructor is still building the panel.
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *ActionsPanel, FCaptionsWidth);
}

void TReportFiltersFrame::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_TOGGLE: ToggleLegend(); return;
    case UM_SIDE_PANEL: ToggleFilters(); return;
    // A UM_REFRESH arriving at the frame's own window is taken as a period change; PeriodChanged
    // stores the period and forwards a UM_REFRESH to the host.
    case UM_REFRESH: PeriodChanged(); return;
    default: TFrame::Dispatch(message);
    }
}
