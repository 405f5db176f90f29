#pragma once
// The chart panel shared by the Reports page and the Budget page: a chart view with a
// fixed palette of twelve series colours, the chart options of the report tool bar,
// x-axis labels it draws itself, zooming by menu and mouse wheel, and printing onto
// the current printer page. Every chart is rebuilt from what the host passes; the
// frame changes no data and keeps no settings.
//
//     frame->Init(Handle(), section + u"_Charts");   // once
//     frame->Localize();
//     frame->Clear();
//     frame->SetOptions(...);                          // the Reports page
//     frame->ShowTrendChart(data, currencyId);
//     frame->ShowBudgetChart(expense, history, currencyId, depth);   // the Budget page
//     frame->Print(y, margin, ratio);                  // between BeginDoc and EndDoc
//     frame->Release();                                // when the host saves its settings
#include "model/Budgets.h"
#include "platform/chart/Chart.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "reports/ReportModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

// The chart options of the report tool bar, in the order SetOptions takes them.
struct TChartOptions {
    int32_t SummaryAsBars = 0;
    int32_t TrendStyle = 0;
    uint8_t LegendVisible = 0;
    uint8_t ValuesVisible = 0;
    uint8_t AmountPane = 0;
    uint8_t QuantityPane = 0;
    uint8_t PricePane = 0;
    int8_t Stacking = 0;
    uint8_t IncomeExpenseTrend = 0;
};

class TChartFrame : public vcl::TFrame {
public:
    // The texts of the budget chart's series.
    enum TSeriesText { stActual, stRemainder, stOverexpenditure, stSaved, stAverage };
    static constexpr int kMaxTrendSeries = 65;
    static constexpr int kPrintWidth = 2000;
    static constexpr double kPrintScale = 2.0;

    explicit TChartFrame(vcl::TComponent* owner);

    void Init(vcl::HWND host, const std::u16string& section);
    void Release();
    void Localize();
    void SetOptions(int32_t summaryAsBars, int32_t trendStyle, uint8_t legendVisible, uint8_t valuesVisible,
                    uint8_t amountPane, uint8_t quantityPane, uint8_t pricePane, int8_t stacking,
                    uint8_t incomeExpenseTrend);
    // Empties the first pane (series, texts, axis places) inside one update.
    void Clear();
    // The series totals as a pie or as bars.
    void ShowSummaryChart(const reports::TReportData& data, uint64_t currencyId);
    // Lines, bars or areas per period in the amount, quantity and price panes.
    void ShowTrendChart(const reports::TReportData& data, uint64_t currencyId);
    // The budget's most recent periods (history oldest first; at most `depth` looked at)
    // as stacked actual, excess and remainder bars with an average line. Adds to the
    // first pane: the caller clears first.
    void ShowBudgetChart(uint8_t expenseBudget, const std::vector<kelbo::TBudget::TBudgetHistory>& history,
                         uint64_t currencyId, int32_t depth);
    // One step in (+1: one point fewer at each end) or out (-1), within the limits.
    void Zoom(int step);
    void BtZoomInClick() { Zoom(1); }
    void BtZoomOutClick() { Zoom(-1); }
    void ChartMouseWheel(int wheelDelta, bool& handled);
    // The x-axis value event of the series that carries the axis: a tick (6 pixels for
    // an even index, 20 for an odd one) and the label below it.
    void DrawXAxisLabel(chart::TChartSerie& serie, vcl::TCanvas& canvas, const vcl::TRect& axisRect, int valueIndex,
                        int x, bool top, bool& defaultDraw);
    // Prints every pane at the position between the margins, height = width x ratio
    // (squeezed to the page's bottom margin; at or below it, on a new page), rendered
    // 2000 pixels wide; the position moves below the chart.
    void Print(int& position, int margin, double ratio);
    // The rectangle Print fills on a page of that size (top may move to a new page).
    static vcl::TRect PrintRect(int& position, int margin, double ratio, int pageWidth, int pageHeight,
                                bool& newPage);

    // The value-label format of amounts in the currency: its decimals (0..10), two for
    // an id that names no currency.
    chart::TValueFormat CurrencyValueFormat(uint64_t currencyId) const;
    // The colour of the series at position p: its own, else the palette's (p mod 12).
    vcl::TColor SeriesColor(const reports::TTrendData& series, size_t position) const;

    bool Initialized() const { return FInitialized; }
    vcl::HWND Host() const { return FHost; }
    const std::u16string& Section() const { return FSection; }
    const TChartOptions& Options() const { return FOptions; }
    int ZoomLevel() const { return FZoomLevel; }
    const std::vector<std::u16string>& AxisLabels() const { return FAxisLabels; }
    const std::array<vcl::TColor, 12>& Palette() const { return FPalette; }
    const std::u16string& SeriesText(TSeriesText which) const { return FSeriesTexts[which]; }

    chart::TChartView* Chart = nullptr;
    vcl::TPopupMenu* ZoomMenu = nullptr;
    vcl::TMenuItem* BtZoomIn = nullptr;
    vcl::TMenuItem* BtZoomOut = nullptr;
    vcl::TImageList* MemuImages = nullptr;

private:
    // The frame's font on a pane's texts; the pane's options.
    void FinishPane(chart::TChartPane& pane, chart::TPaneOptions options);
    void UseFrameFont(vcl::TFont& font) const;
    chart::TXAxisDrawValueEvent AxisLabelEvent();

    vcl::HWND FHost = 0;
    bool FInitialized = false;
    TDataBase* FDatabase = nullptr;
    std::u16string FSection = u"ChartSettings";
    std::array<vcl::TColor, 12> FPalette{};
    std::vector<std::u16string> FAxisLabels;
    int FZoomLevel = 0;
    TChartOptions FOptions;
    std::vector<std::u16string> FMonthNames;
    std::array<std::u16string, 5> FSeriesTexts = {u"Actual", u"Remainder", u"Overexpenditure", u"Saved", u"Average"};
};
