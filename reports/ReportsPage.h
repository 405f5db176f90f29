#pragma once
// The Reports page: the report tool bar on top, the shared filter bar (hidden until
// Filters is pressed), the chart and the legend list at the right. Every UM_REFRESH
// rebuilds the report: the page takes a snapshot of its bars, gathers the rows and
// computes the series (reports/ReportCompute.h), refills the legend and draws the
// chart; UM_REFRESH with lParam 1 only redraws from the computed model. The legend
// ticks series on and off (remembered by series key until the next Activate), and a
// double click drills into a directory entry that has sub-entries.
//
// Settings: "ReportSettings" / "RightPanelWidth" (150..400); the tool bar's keys in
// "ReportSettings_Settings", the filter bar's section "ReportSettings_Filters", and
// "Accounts" / "ShowHiddenAccounts" (shared with the other pages).
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "reports/ChartFrame.h"
#include "reports/ReportCompute.h"
#include "reports/ReportFiltersFrame.h"
#include "shell/PageFrame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class TDataBase;
class TFrameFilters;

// Lists a report's rows in the transactions window (its report mode), modally, with
// the report's grouping code and currency. None is set until that window exists: the
// command then only rebuilds the report.
using TReportRowsViewer =
    std::function<void(vcl::TComponent* owner, const kelbo::TTransactions& rows, int32_t groupMode, uint64_t currencyId)>;
void SetReportRowsViewer(TReportRowsViewer viewer);

class TFrameReportsView : public TPageFrame {
public:
    static constexpr int kMinLegendWidth = 150;
    static constexpr int kMaxLegendWidth = 400;

    explicit TFrameReportsView(vcl::TComponent* owner);

    // ---- page protocol
    void Init() override;
    void Localize() override;
    void Activate() override;
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // ---- steps (tests call them as the messages and clicks would)
    // lParam 1 redraws; anything else gathers, computes and draws.
    void BuildReport(intptr_t lParam);
    void ShowChart();
    void ShowFilterPanel(bool show);
    void ShowLegend(bool show);
    void LevelUp();
    // lParam 1 ticks, anything else unticks: the selected items when two or more are
    // selected, else every item.
    void SelectLegendEntry(intptr_t lParam);
    void ShowReportTransactions();
    void CBLegendClickCheck();
    void CBLegendDblClick();
    void RightSplitterCanResize(int& newSize, bool& accept);
    // The label of the period that holds the day (FirstDayOfWeek for weeks).
    std::u16string FormatPeriodLabel(kelbo::ADate day, int32_t mode) const;
    // What the bars say now.
    reports::TReportChoices Choices() const;

    // ---- state
    uint8_t Initialized = 0;
    std::map<uint64_t, uint8_t> LegendTicks;
    uint64_t DrillRoot = 0;
    uint64_t DisplayCurrency = 0;
    int32_t FirstDayOfWeek = 0;
    reports::TReportData ReportData;
    kelbo::TTransactions ReportRows;
    reports::TPageTexts PageTexts;
    const std::u16string& Section() const { return FSection; }

    // ---- controls
    TReportFiltersFrame* ReportFiltersFrame1 = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TCheckListBox* CBLegend = nullptr;
    vcl::TSplitter* RightSplitter = nullptr;
    vcl::TPanel* ChartPanel = nullptr;
    vcl::TPanel* FilterPanel = nullptr;
    TFrameFilters* FrameFilters1 = nullptr;
    TChartFrame* ChartFrame1 = nullptr;
    vcl::TPrintDialog* PrintDialog1 = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    vcl::TPopupMenu* LegendMenu = nullptr;
    vcl::TMenuItem* BtLevelUp = nullptr;
    vcl::TMenuItem* BtSelectAll = nullptr;
    vcl::TMenuItem* BtClearAll = nullptr;

private:
    // The legend items from the model (names and ticks), inside one update.
    void FillLegend(const std::vector<reports::TLegendItem>& items);
    // The stored category entry of the id, or null.
    const kelbo::TCategory* StoredCategory(uint64_t id) const;

    TDataBase* FDatabase = nullptr;
    std::u16string FSection = u"ReportSettings";
};
