/*
 * Builds the Reports page's controls and answers its page calls and posted messages. Init binds
 * the database and the sub-frames, and SaveSettings unbinds them, so Init must run again before
 * the next use. A refresh takes a snapshot of the bars through Choices, gathers and computes into
 * ReportData, refills the legend and draws the chart. Legend and menu actions work on
 * ReportData.Series by list index and on LegendTicks by key. Drill-down changes DrillRoot and
 * posts a refresh.
 */
#include "reports/ReportsPage.h"

#include "listview/VTPrint.h"
#include "model/Directory.h"
#include "platform/rtl/Clock.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/FiltersFrame.h"

#include <algorithm>

using namespace vcl;
using namespace reports;

namespace {

// The gap, in pixels, used for margins and for the splitter's width.
constexpr int kGap = 8;

TReportRowsViewer& RowsViewer()
{
    // This holds the viewer given to SetReportRowsViewer. It stays empty until a viewer is set.
    static TReportRowsViewer viewer;
    return viewer;
}

TPanel* PlainPanel(TComponent* owner, TWinControl* parent, const std::u16string& name)
{
    auto* p = new TPanel(owner);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBevelOuter(TBevelCut::bvNone);
    return p;
}

// These are the untranslated long month names from the format settings, used until Localize
// replaces them.
std::array<std::u16string, 12> LocaleMonthNames()
{
    std::array<std::u16string, 12> names;
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    for (size_t i = 0; i < 12; ++i)
        names[i] = formats.longMonthNames[i];
    return names;
}

} // namespace

void SetReportRowsViewer(TReportRowsViewer viewer) { RowsViewer() = std::move(viewer); }

TFrameReportsView::TFrameReportsView(TComponent* owner) : TPageFrame(owner, pgReports)
{
    SetName(u"FrameReportsView");
    FSection = u"ReportSettings";
    // PageTexts needs month names at construction, before any translation has run.
    PageTexts = DefaultPageTexts(LocaleMonthNames());

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ReportLegendIcons");
    LegendMenu = new TPopupMenu(this);
    LegendMenu->SetName(u"LegendMenu");
    LegendMenu->SetImages(ButtonIcons);
    auto item = [this](const std::u16string& name, const std::u16string& caption, int image) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetImageIndex(image);
        LegendMenu->Items()->Add(i);
        return i;
    };
    BtLevelUp = item(u"BtLevelUp", u"Level up", 2);
    // The menu items post messages instead of acting at once, so the work runs later through
    // Dispatch. Select all sends lParam 1 and Clear all sends 0.
    BtLevelUp->OnClick = [this](TObject*) { PostMessage(Handle(), UM_LEVEL_UP, 0, 0); };
    BtSelectAll = item(u"BtSelectAll", u"Select all", 0);
    BtSelectAll->OnClick = [this](TObject*) { PostMessage(Handle(), UM_SELECT_ALL, 1, 1); };
    BtClearAll = item(u"BtClearAll", u"Clear all", 1);
    BtClearAll->OnClick = [this](TObject*) { PostMessage(Handle(), UM_SELECT_ALL, 0, 0); };
    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->SetName(u"PrintDialog1");

    ReportFiltersFrame1 = new TReportFiltersFrame(this);
    ReportFiltersFrame1->SetParent(this);
    ReportFiltersFrame1->SetAlign(TAlign::alTop);
    ReportFiltersFrame1->SetAlignWithMargins(true);
    ReportFiltersFrame1->SetMargins(kGap, kGap, kGap, kGap);

    Panel1 = PlainPanel(this, this, u"Panel1");
    Panel1->SetBounds(0, 60, 800, 500);
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetAlignWithMargins(true);
    Panel1->SetMargins(kGap, 0, kGap, kGap);

    CBLegend = new TCheckListBox(this);
    CBLegend->SetName(u"CBLegend");
    CBLegend->SetParent(Panel1);
    CBLegend->SetBounds(800 - kMinLegendWidth, 0, kMinLegendWidth, 500);
    CBLegend->SetAlign(TAlign::alRight);
    CBLegend->SetItemHeight(13);
    CBLegend->SetMultiSelect(true);
    CBLegend->SetPopupMenu(LegendMenu);
    CBLegend->OnClickCheck = [this](TObject*) { CBLegendClickCheck(); };
    CBLegend->OnDblClick = [this](TObject*) { CBLegendDblClick(); };

    RightSplitter = new TSplitter(this);
    RightSplitter->SetName(u"RightSplitter");
    RightSplitter->SetParent(Panel1);
    // The starting bounds place the splitter just left of the legend, so right alignment keeps the
    // splitter between the chart and the legend.
    RightSplitter->SetBounds(800 - kMinLegendWidth - kGap, 0, kGap, 500);
    RightSplitter->SetAlign(TAlign::alRight);
    RightSplitter->SetMinSize(kMinLegendWidth);
    RightSplitter->OnCanResize = [this](TObject*, int& size, bool& accept) { RightSplitterCanResize(size, accept); };

    ChartPanel = PlainPanel(this, Panel1, u"ChartPanel");
    ChartPanel->SetAlign(TAlign::alClient);

    FilterPanel = PlainPanel(this, ChartPanel, u"FilterPanel");
    FilterPanel->SetBounds(0, 0, 600, 40);
    FilterPanel->SetAlign(TAlign::alTop);
    FilterPanel->SetAlignWithMargins(true);
    FilterPanel->SetMargins(0, 0, 0, 6);
    FrameFilters1 = new TFrameFilters(this);
    FrameFilters1->SetParent(FilterPanel);
    FrameFilters1->SetAlign(TAlign::alClient);

    ChartFrame1 = new TChartFrame(this);
    ChartFrame1->SetParent(ChartPanel);
    ChartFrame1->SetAlign(TAlign::alClient);
}

// ---- page protocol --------------------------------------------------------------------------

void TFrameReportsView::Init()
{
    if (Initialized)
        return;
    FDatabase = &GetDatabase();
    // Each sub-frame gets the page's window handle and its own settings section, derived from
    // FSection.
    ChartFrame1->Init(Handle(), FSection + u"_Charts");
    ReportFiltersFrame1->Init(Handle(), FSection + u"_Settings");
    FrameFilters1->Init(Handle(), FSection + u"_Filters", kelbo::dkTransaction, true, true, false, true, false, false,
                        false, true);
    // A width stored outside what the splitter allows is brought back into it.
    CBLegend->SetWidth(
        Clamp(GetSettingsStorage().ReadInteger(FSection, u"RightPanelWidth", kMinLegendWidth), kMinLegendWidth,
              kMaxLegendWidth));
    // The filter bar starts hidden, so Choices ignores its values until the bar is shown.
    FilterPanel->SetVisible(false);
    Initialized = 1;
}

void TFrameReportsView::Localize()
{
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    for (size_t i = 0; i < 12; ++i)
        PageTexts[i] = Translate(static_cast<uint32_t>(100 + i), formats.longMonthNames[i]);
    PageTexts[ptOverallBalance] = Translate(1076, u"Overall balance");
    PageTexts[ptOther] = Translate(21006, u"Other");
    PageTexts[ptIncome] = Translate(1038, u"Income");
    PageTexts[ptExpenses] = Translate(1039, u"Expenses");
    PageTexts[ptRunningBalance] = Translate(23012, u"Running balance");
    PageTexts[ptCashFlow] = Translate(21029, u"Cash flow");
    PageTexts[ptPrintTitle] = Translate(1048, u"Kelbo Personal Finance report");
    BtSelectAll->SetCaption(Translate(25008, u"Select all"));
    BtClearAll->SetCaption(Translate(25009, u"Clear all"));
    BtLevelUp->SetCaption(Translate(56, u"Level up"));
    ReportFiltersFrame1->Localize();
    FrameFilters1->Localize();
    ChartFrame1->Localize();
}

void TFrameReportsView::Activate()
{
    if (!Initialized)
        return;
    // The database header byte is read as signed, in the same way as TReportData::Reset, so values
    // outside 0..6 become 0.
    const int8_t day = static_cast<int8_t>(FDatabase->header.firstDayOfWeek);
    FirstDayOfWeek = day >= 0 && day <= 6 ? day : 0;
    DrillRoot = 0;
    // Each activation starts at the top level with no remembered ticks, so the computed defaults
    // apply again.
    LegendTicks.clear();
    ReportFiltersFrame1->Activate();
    FrameFilters1->Reload();
    // The report is built later, from the message queue, once activation has finished.
    PostMessage(Handle(), UM_REFRESH, 0, 0);
    if (ChartFrame1->Chart->CanFocus())
        ChartFrame1->Chart->SetFocus();
}

void TFrameReportsView::HandleAction(int command) { ReportFiltersFrame1->HandleAction(command); }

void TFrameReportsView::Print()
{
    if (!PrintDialog1->Execute())
        return;
    TPrinter* printer = Printer();
    printer->SetTitle(PageTexts[ptPrintTitle]);
    // A printer that refuses to start a document leaves nothing to end.
    if (!printer->BeginDoc())
        return;
    TCanvas& canvas = printer->Canvas();
    canvas.Font().SetName(Font().Name());
    canvas.Font().SetSize(8);
    canvas.Font().SetStyle(0);
    canvas.Font().SetColor(clBlack);
    const int lineHeight = canvas.TextHeight(u"T");
    int y = lineHeight;
    const int width = printer->PageWidth();
    // The page's height-to-width ratio is passed on; a page width that is not positive gives 1.0.
    const double ratio = width > 0 ? static_cast<double>(printer->PageHeight()) / width : 1.0;
    ChartFrame1->Print(y, lineHeight, ratio);
    VTUtils::VTPrintPageFooter(lineHeight);
    printer->EndDoc();
}

void TFrameReportsView::SaveSettings()
{
    if (!Initialized)
        return;
    GetSettingsStorage().WriteInteger(FSection, u"RightPanelWidth", CBLegend->Width());
    ReportFiltersFrame1->SaveSettings();
    FrameFilters1->Detach();
    ChartFrame1->Release();
    // The page drops its database and clears Initialized, so later messages and clicks return
    // early until Init runs again.
    FDatabase = nullptr;
    Initialized = 0;
}

void TFrameReportsView::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // UM_REFRESH with lParam 1 only redraws; any other value rebuilds.
    case UM_REFRESH: BuildReport(message.LParam); return;
    case UM_SHOW_FILTERS: ShowFilterPanel(message.LParam == 1); return;
    case UM_SHOW_ACTIONS: ShowLegend(message.LParam == 1); return;
    case UM_LEVEL_UP: LevelUp(); return;
    case UM_SELECT_ALL: SelectLegendEntry(message.LParam); return;
    case UM_SHOW_REPORT_TRANSACTIONS: ShowReportTransactions(); return;
    default: TPageFrame::Dispatch(message);
    }
}

// ---- building ------------------------------------------------------------------------------------

TReportChoices TFrameReportsView::Choices() const
{
    const TReportFiltersFrame& bar = *ReportFiltersFrame1;
    TReportChoices c;
    c.ReportType = bar.GetReportType();
    c.Group = bar.GetGroupMode();
    c.PeriodMode = bar.GetPeriodMode();
    c.HiddenAccounts = bar.BtHiddenAccounts->Checked();
    c.Transfers = bar.BtTransfers->Checked();
    c.Loans = bar.BtLoans->Checked();
    c.From = bar.FromDay();
    c.To = bar.ToDay();
    c.FiltersShown = FilterPanel->Visible();
    // Filter values count only while the filter bar is visible. Otherwise those fields stay as
    // TReportChoices starts them.
    if (c.FiltersShown) {
        const listpanels::TFilterBarValues v = FrameFilters1->Values();
        c.Accounts = v.accounts;
        c.Categories = v.categories;
        c.FamilyMembers = v.familyMembers;
        c.Payees = v.payees;
        c.Projects = v.projects;
        c.Tags = v.tags;
        c.FavouritesActive = v.favouritesActive;
        c.FavouritesChecked = v.favouritesChecked;
        c.StatusActive = v.transactionStatusActive;
        c.Status = v.transactionStatus;
    }
    c.DrillRoot = DrillRoot;
    // Without a bound database, the default currency is 0.
    c.DefaultCurrency = FDatabase ? FDatabase->DefaultCurrencyId : 0;
    c.FirstDayOfWeek = FirstDayOfWeek;
    c.Today = kelbo::ADate(static_cast<int32_t>(rtl::TodayDays()));
    return c;
}

void TFrameReportsView::BuildReport(intptr_t lParam)
{
    if (!Initialized)
        return;
    if (lParam == 1) {
        ShowChart();
        return;
    }
    TBusyCursor busy;
    const TReportChoices choices = Choices();
    TGatheredReport gathered = GatherReport(*FDatabase, choices);
    DisplayCurrency = gathered.DisplayCurrency;
    ReportRows = std::move(gathered.Rows);
    std::vector<TLegendItem> legend;
    // ComputeReportData reads LegendTicks, so ticks set by key survive a rebuild even when series
    // change places.
    ComputeReportData(*FDatabase, ReportRows, gathered.Accounts, DisplayCurrency, choices, PageTexts, LegendTicks,
                      ReportData, legend);
    // The legend gets one item per computed item, in order. The click handlers rely on item i
    // being ReportData.Series[i].
    FillLegend(legend);
    ShowChart();
    // ReportRows is passed to DropRowsBeforeRange only after ComputeReportData has used the full
    // set. The rows viewer gets what remains.
    DropRowsBeforeRange(ReportRows, choices.From);
}

void TFrameReportsView::FillLegend(const std::vector<TLegendItem>& items)
{
    TStrings& list = CBLegend->Items();
    list.BeginUpdate();
    list.Clear();
    for (const TLegendItem& item : items)
        CBLegend->SetChecked(list.Add(item.Name), item.Checked);
    list.EndUpdate();
}

void TFrameReportsView::ShowChart()
{
    const TReportFiltersFrame& bar = *ReportFiltersFrame1;
    const int32_t type = bar.GetReportType();
    const bool incomeExpenseTrend = type == rtTrendIncome || type == rtTrendExpense;
    ChartFrame1->Clear();
    // Outside the income and expense trends, amount is always on, and quantity and price are
    // always off.
    ChartFrame1->SetOptions(bar.GetSummaryAsBars() ? 1 : 0, bar.GetTrendStyle(), bar.BtShowLegend->Checked() ? 1 : 0,
                            bar.BtShowValues->Checked() ? 1 : 0,
                            incomeExpenseTrend ? (bar.BtAmount->Checked() ? 1 : 0) : 1,
                            incomeExpenseTrend && bar.BtQuantity->Checked() ? 1 : 0,
                            incomeExpenseTrend && bar.BtPrice->Checked() ? 1 : 0,
                            static_cast<int8_t>(bar.GetStacking()), incomeExpenseTrend ? 1 : 0);
    if (bar.IsTrend())
        ChartFrame1->ShowTrendChart(ReportData, DisplayCurrency);
    else
        ChartFrame1->ShowSummaryChart(ReportData, DisplayCurrency);
}

void TFrameReportsView::ShowFilterPanel(bool show)
{
    FilterPanel->SetVisible(show);
    // Choices reads the filter bar only while it is shown, so showing or hiding it requires a
    // rebuild.
    PostMessage(Handle(), UM_REFRESH, 0, 0);
}

void TFrameReportsView::ShowLegend(bool show)
{
    CBLegend->SetVisible(show);
    RightSplitter->SetVisible(show);
    // A shown legend returns with the splitter moved just left of it, which keeps the splitter
    // between the chart and the legend.
    if (show)
        RightSplitter->SetLeft(CBLegend->Left() - RightSplitter->Width());
}

void TFrameReportsView::ShowReportTransactions()
{
    // With no viewer set, nothing is listed; the rebuild is posted either way.
    if (RowsViewer())
        RowsViewer()(this, ReportRows, ReportFiltersFrame1->GetGroupMode(), DisplayCurrency);
    PostMessage(Handle(), UM_REFRESH, 0, 0);
}

void TFrameReportsView::RightSplitterCanResize(int& newSize, bool& accept)
{
    // Only the upper bound is checked here; the splitter's MinSize keeps the lower one.
    if (newSize > kMaxLegendWidth)
        accept = false;
}

std::u16string TFrameReportsView::FormatPeriodLabel(kelbo::ADate day, int32_t mode) const
{
    return reports::FormatPeriodLabel(day, mode, FirstDayOfWeek, PageTexts);
}

// ---- legend and drill-down --------------------------------------------------------------------

const kelbo::TCategory* TFrameReportsView::StoredCategory(uint64_t id) const
{
    // Before Init, or after SaveSettings, the lookup falls back to GetDatabase.
    TDataBase& db = FDatabase ? *FDatabase : GetDatabase();
    const kelbo::TBaseEntry* e = db.FindEntry(id, kelbo::kPartDirectories);
    return e && e->ClassCode() == kelbo::kCategoryCode ? static_cast<const kelbo::TCategory*>(e) : nullptr;
}

void TFrameReportsView::CBLegendClickCheck()
{
    const int index = CBLegend->ItemIndex();
    if (index < 0 || index >= static_cast<int>(ReportData.Series.size()))
        return;
    reports::TTrendData& series = ReportData.Series[static_cast<size_t>(index)];
    series.Visible = CBLegend->Checked(index) ? 1 : 0;
    // The tick is stored by key so that the next rebuild restores it. A click only redraws and
    // does not recompute.
    LegendTicks[series.Key] = series.Visible;
    ShowChart();
}

void TFrameReportsView::SelectLegendEntry(intptr_t lParam)
{
    const bool tick = lParam == 1;
    // When two or more items are selected, only those change. Otherwise every item changes.
    const bool selectedOnly = CBLegend->SelCount() >= 2;
    CBLegend->Items().BeginUpdate();
    const int count = CBLegend->Items().Count();
    // The loop stops at the shorter of the legend and the series list, so the indices stay valid
    // for both.
    for (int i = 0; i < count && i < static_cast<int>(ReportData.Series.size()); ++i) {
        if (selectedOnly && !CBLegend->Selected(i))
            continue;
        CBLegend->SetChecked(i, tick);
        reports::TTrendData& series = ReportData.Series[static_cast<size_t>(i)];
        series.Visible = tick ? 1 : 0;
        LegendTicks[series.Key] = series.Visible;
    }
    CBLegend->Items().EndUpdate();
    ShowChart();
}

void TFrameReportsView::CBLegendDblClick()
{
    const int index = CBLegend->ItemIndex();
    if (index < 0 || index >= static_cast<int>(ReportData.Series.size()) || !Initialized)
        return;
    const uint64_t key = ReportData.Series[static_cast<size_t>(index)].Key;
    // Only a stored category can become a drill root.
    if (!StoredCategory(key))
        return;
    kelbo::TCategories children;
    FDatabase->GetChildCategories(key, children, false);
    // A category without children would show nothing new, so the level stays.
    if (children.empty())
        return;
    DrillRoot = key;
    PostMessage(Handle(), UM_REFRESH, 0, 0);
}

void TFrameReportsView::LevelUp()
{
    // The root moves to its parent when that parent is a stored category. Otherwise, including
    // when DrillRoot is 0 or not a category, it moves to the top level.
    if (const kelbo::TCategory* root = StoredCategory(DrillRoot))
        DrillRoot = StoredCategory(root->parentId) ? root->parentId : 0;
    else
        DrillRoot = 0;
    PostMessage(Handle(), UM_REFRESH, 0, 0);
}
