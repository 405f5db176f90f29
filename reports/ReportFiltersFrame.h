#pragma once
// The tool bar of the Reports page: View (report type and which transactions count),
// Group by, Chart and Graph by drop-down buttons, the period selector, and Filters and
// Legend buttons at the right. Every choice is the check mark of a menu item; the
// choices are stored in the host's settings sub-section and read back as the codes of
// ReportCodes.h. The bar tells its host of every change by a posted message:
//
//   UM_REFRESH (0, 0)            report type, grouping, options, period mode or period
//   UM_REFRESH (1, 1)            a chart choice (redraw only)
//   UM_SHOW_FILTERS (0, 1 / 0)   Filters shown or hidden
//   UM_SHOW_ACTIONS (0, 1 / 0)   legend shown or hidden
//   UM_LEVEL_UP, UM_SELECT_ALL (0, 1 / 0), UM_SHOW_REPORT_TRANSACTIONS
//
//     bar->Init(Handle(), u"ReportSettings_Settings");
//     bar->Activate();                 // each time the page is shown
//     ... on UM_REFRESH: bar->GetReportType(), bar->GetGroupMode(), bar->FromDay() ...
//     bar->SaveSettings();             // when the page saves its settings
#include "model/ADate.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "shell/DateFrame.h"

#include <cstdint>
#include <string>

class TDataBase;

class TReportFiltersFrame : public vcl::TFrame {
public:
    explicit TReportFiltersFrame(vcl::TComponent* owner);

    // ---- lifecycle
    // Binds once: the section, the date frame, the host; reads the choices.
    void Init(vcl::HWND hostWindow, const std::u16string& section);
    // The hidden-accounts choice and the period shown by the pages.
    void Activate();
    // Writes the option flags and stacking; unbinds.
    void SaveSettings();
    void Localize();
    // 5 previous period, 6 next period; 7 shows or hides the filter bar.
    void HandleAction(int code);
    bool Bound() const { return FInitialized; }
    const std::u16string& Section() const { return FSection; }

    // ---- getters (the codes of ReportCodes.h)
    int32_t GetReportType() const;
    int32_t GetGroupMode() const;
    bool GetSummaryAsBars() const;
    int32_t GetTrendStyle() const;
    int32_t GetPeriodMode() const;
    int32_t GetStacking() const;
    // One of the four trend items is ticked.
    bool IsTrend() const;
    kelbo::ADate FromDay() const { return DateFrame1->FromDay(); }
    kelbo::ADate ToDay() const { return DateFrame1->ToDay(); }
    bool LegendShown() const { return FLegendShown; }
    bool FiltersShown() const { return FFiltersShown; }

    // ---- steps and handlers (tests call them as clicks and messages would)
    void ApplyReportType();
    void ApplyChartKind();
    void ApplyGroupMode();
    void ApplyPeriodMode();
    void PeriodChanged();
    void ToggleLegend();
    void ToggleFilters();
    void BtSummaryClick();
    void BtTrendClick();
    void BtUpdateData();
    void BtUpdateChartClick();
    void BtShowTransactionsClick();
    void ActionsPanelResize();
    void Dispatch(vcl::TMessage& message) override;

    // ---- controls
    vcl::TImageList* ImageList1 = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtView = nullptr;
    vcl::TToolButton* BtGroup = nullptr;
    vcl::TToolButton* BtChart = nullptr;
    vcl::TToolButton* BtGraphBy = nullptr;
    TDateFrame* DateFrame1 = nullptr;
    vcl::TPanel* ActionsPanel = nullptr;
    vcl::TToolBar* ActionsToolBar = nullptr;
    vcl::TToolButton* BtFilters = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtLegend = nullptr;

    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtSummary = nullptr;
    vcl::TMenuItem* BtSummaryIncome = nullptr;
    vcl::TMenuItem* BtSummaryExpense = nullptr;
    vcl::TMenuItem* BtTrend = nullptr;
    vcl::TMenuItem* BtIncome = nullptr;
    vcl::TMenuItem* BtExpense = nullptr;
    vcl::TMenuItem* BtCashFlow = nullptr;
    vcl::TMenuItem* BtBalance = nullptr;
    vcl::TMenuItem* BtHiddenAccounts = nullptr;
    vcl::TMenuItem* BtTransfers = nullptr;
    vcl::TMenuItem* BtLoans = nullptr;
    vcl::TMenuItem* BtShowTransactions = nullptr;

    vcl::TPopupMenu* GroupMenu = nullptr;
    vcl::TMenuItem* BtIncomeExpense = nullptr;
    vcl::TMenuItem* BtAccounts = nullptr;
    vcl::TMenuItem* BtCategories = nullptr;
    vcl::TMenuItem* BtFamily = nullptr;
    vcl::TMenuItem* BtPayee = nullptr;
    vcl::TMenuItem* BtProjects = nullptr;
    vcl::TMenuItem* BtDescription = nullptr;

    vcl::TPopupMenu* ChartMenu = nullptr;
    vcl::TMenuItem* BtPie = nullptr;
    vcl::TMenuItem* BtBarSummary = nullptr;
    vcl::TMenuItem* BtLine = nullptr;
    vcl::TMenuItem* BtBar = nullptr;
    vcl::TMenuItem* BtArea = nullptr;
    vcl::TMenuItem* BtNoStacked = nullptr;
    vcl::TMenuItem* BtStacked = nullptr;
    vcl::TMenuItem* BtStackedPercentage = nullptr;
    vcl::TMenuItem* BtAmount = nullptr;
    vcl::TMenuItem* BtQuantity = nullptr;
    vcl::TMenuItem* BtPrice = nullptr;
    vcl::TMenuItem* BtShowLegend = nullptr;
    vcl::TMenuItem* BtShowValues = nullptr;

    vcl::TPopupMenu* GraphByMenu = nullptr;
    vcl::TMenuItem* BtDay = nullptr;
    vcl::TMenuItem* BtWeek = nullptr;
    vcl::TMenuItem* BtMonth = nullptr;
    vcl::TMenuItem* BtQuarter = nullptr;
    vcl::TMenuItem* BtYear = nullptr;

    vcl::TPopupMenu* LegendMenu = nullptr;
    vcl::TMenuItem* BtLevelUp = nullptr;
    vcl::TMenuItem* BtSelectAll = nullptr;
    vcl::TMenuItem* BtClearAll = nullptr;

private:
    // Posts to the host (UM_REFRESH and UM_SHOW_REPORT_TRANSACTIONS only while bound).
    void PostHost(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void WriteSetting(const std::u16string& key, int32_t value);

    std::u16string FSection = u"ReportFilters";
    vcl::HWND FHostWindow = 0;
    TDataBase* FDatabase = nullptr;
    bool FInitialized = false;
    bool FLegendShown = true;
    bool FFiltersShown = false;
    int FCaptionsWidth = 0;
};
