#pragma once
// The chart view: a control that holds panes stacked from top to bottom, each with its
// title, legend, axes, y grid, visible point range and series of points, and one
// painter that draws them into any canvas rectangle (the screen, a bitmap, a printer
// page). Property names follow the chart pack the windows were designed for, so code
// and tests read alike:
//
//     chart::TChartView* view = new chart::TChartView(owner);
//     view->BeginUpdate();                       // one repaint per rebuild
//     chart::TChartPane& pane = view->AddPane();
//     pane.YGrid.Visible = true;
//     chart::TChartSerie& s = pane.AddSerie();
//     s.ChartType = chart::ctBar;
//     s.Color = vcl::RGB(5, 141, 199);
//     s.AddPoint(120.5, u"March");
//     pane.RangeFrom = 0; pane.RangeTo = 0;
//     view->EndUpdate();
//     view->PaintTo(bitmap.Canvas(), vcl::Rect(0, 0, 2000, 1000));
//
// The model is plain data; only the view's own painting touches the toolkit (through
// the layer's canvas). Values are formatted through platform/rtl by TValueFormat.
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace chart {

using vcl::TColor;
using vcl::TRect;

enum TChartType { ctLine, ctArea, ctBar, ctStackedBar, ctStackedArea, ctStackedPercBar, ctStackedPercArea, ctPie };
enum TBarShape { bsRectangle, bsCylinder };
// How a serie takes part in the pane's value range: arCommon shares one range with the
// pane's other series, arCommonZeroBased also takes in zero; arDisabled leaves the
// serie out of the range (it is drawn against the others' range).
enum TAutoRange { arDisabled, arEnabled, arCommon, arCommonZeroBased };
enum TValueType { cvNone, cvNormal, cvPercentage };
enum TWidthType { wtPercentage, wtPixels };
enum THeightType { htAuto, htPixels };
enum TPieSizeType { pstPercentage, pstPixels };
enum TValuePosition { vpOutSideSlice, vpInsideSlice };
enum TXAxisPosition { xNone, xBottom, xTop };
enum TYAxisPosition { yNone, yLeft, yRight };
enum TTitlePosition { tNone, tTop, tBottom };
enum TPaneOption : uint32_t { poMoving = 1, poHorzScroll = 2, poVertScroll = 4, poVertScale = 8, poHorzScale = 16 };
using TPaneOptions = uint32_t;

// How values become label text: a fixed number of decimals, or a number of
// significant digits with trailing zeros dropped. Written with the view's format
// settings (decimal separator), never through a printf pattern.
struct TValueFormat {
    enum TKind : uint8_t { Fixed, General };
    TKind Kind = Fixed;
    int Digits = 2;

    // Decimals limited to 0..10.
    static TValueFormat FixedDecimals(int decimals);
    // Significant digits limited to 1..15.
    static TValueFormat Significant(int digits);
    friend bool operator==(const TValueFormat&, const TValueFormat&) = default;
};
std::u16string FormatValue(double value, const TValueFormat& format, const rtl::TFormatSettings& settings);

struct TChartPoint {
    double Value = 0;
    std::u16string XAxisText;     // the label of the point's place on the x axis
    std::u16string LegendText;    // a pie slice's text
    TColor Color = vcl::clNone;   // a pie slice's colour; clNone: the serie's
    TColor ColorTo = vcl::clNone; // a slice's gradient end; clNone: none
};

class TChartSerie;
// Draws the x-axis text of one point: the serie, the canvas, the axis band, the point
// index, the point's x pixel and whether the axis lies at the top. Clearing
// defaultDraw keeps the painter from writing the point's XAxisText there.
using TXAxisDrawValueEvent = std::function<void(TChartSerie& serie, vcl::TCanvas& canvas, const TRect& axisRect,
                                                int valueIndex, int x, bool top, bool& defaultDraw)>;

class TChartSerie {
public:
    TChartType ChartType = ctLine;
    std::u16string Name;
    std::u16string LegendText;
    bool ShowInLegend = true;

    TColor Color = vcl::RGB(5, 141, 199);
    TColor ColorTo = vcl::clNone;   // gradient end; none
    TColor LineColor = vcl::clNone; // outline and line colour; clNone: drawn from Color
    uint8_t Opacity = 255;          // fill
    uint8_t LineOpacity = 255;
    int LineWidth = 1;

    TBarShape BarShape = bsRectangle;
    TWidthType ValueWidthType = wtPercentage;
    int ValueWidth = 80; // a bar's share of its column (percent) or pixels
    int GroupIndex = 0;  // stacked bars of one group share a column

    TAutoRange AutoRange = arCommon;

    bool ShowValue = false;
    TValueType ValueType = cvNormal;
    TValueFormat ValueFormat;
    vcl::TFont ValueFont;
    vcl::TFont BarValueFont;

    // Pies.
    TPieSizeType PieSizeType = pstPercentage;
    int PieSize = 90;
    bool ShowPieLegend = false; // the pie's own legend beside it
    bool ShowPieValues = true;
    bool ShowLegendOnSlice = false;
    TValuePosition ValuePosition = vpOutSideSlice;
    vcl::TFont PieValueFont;
    vcl::TFont PieLegendFont;

    // The serie's own axes (the pane draws the axes of the series that show them).
    bool YAxisVisible = true;
    bool XAxisVisible = true;
    TXAxisDrawValueEvent OnXAxisDrawValue;

    std::vector<TChartPoint> Points;

    TChartPoint& AddPoint(double value, const std::u16string& xAxisText = {});
    TChartPoint& AddPiePoint(double value, const std::u16string& legendText, TColor color,
                             TColor colorTo = vcl::clNone);
    void ClearPoints() { Points.clear(); }
    bool IsBar() const { return ChartType == ctBar || ChartType == ctStackedBar || ChartType == ctStackedPercBar; }
    bool IsArea() const { return ChartType == ctArea || ChartType == ctStackedArea || ChartType == ctStackedPercArea; }
    bool IsStacked() const;
    bool IsPercent() const { return ChartType == ctStackedPercBar || ChartType == ctStackedPercArea; }
};

class TChartPane {
public:
    std::u16string Name;
    bool Visible = true;
    THeightType HeightType = htAuto;
    int Height = 200; // pixels, for htPixels

    struct TMargin {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
    } Margins;
    int BorderStyle = 0; // 0 none, 1 a solid line
    int BorderWidth = 1;
    TColor BorderColor = vcl::clSilver;

    struct TTitle {
        std::u16string Text;
        TTitlePosition Position = tTop;
        vcl::TFont Font;
    } Title;
    struct TLegend {
        bool Visible = true;
        vcl::TFont Font;
    } Legend;
    struct TXAxis {
        TXAxisPosition Position = xBottom;
        int Size = 40;
        std::u16string Text;
        vcl::TFont Font;
    } XAxis;
    struct TYAxis {
        TYAxisPosition Position = yLeft;
        int Size = 80;
        bool AutoSize = false; // wide enough for its labels instead of Size
        std::u16string Text;
        vcl::TFont Font;
    } YAxis;
    struct TYGrid {
        bool Visible = false;
        bool MinorDotted = false;
        bool MajorDotted = false;
    } YGrid;

    // The visible points: indexes RangeFrom to RangeTo (beyond the data when zoomed
    // out); every serie of the pane shares them.
    int RangeFrom = 0;
    int RangeTo = 20;
    TWidthType BarChartSpacingType = wtPercentage;
    int BarChartSpacing = 20;
    // Stacked bars show the total of each stack above it.
    bool SerieValueTotals = false;
    TPaneOptions Options = poHorzScroll | poVertScroll | poVertScale;

    int SerieCount() const { return static_cast<int>(series_.size()); }
    TChartSerie& Serie(int index) const { return *series_.at(static_cast<size_t>(index)); }
    TChartSerie& AddSerie();
    void ClearSeries() { series_.clear(); }

private:
    std::vector<std::unique_ptr<TChartSerie>> series_;
};

class TChartView : public vcl::TCustomControl {
public:
    explicit TChartView(vcl::TComponent* owner);
    ~TChartView() override;

    int PaneCount() const { return static_cast<int>(panes_.size()); }
    TChartPane& Pane(int index) const { return *panes_.at(static_cast<size_t>(index)); }
    TChartPane& AddPane();
    void ClearPanes();

    // The update bracket: changes inside it repaint once, when the outermost ends.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // How many brackets have ended (each asked for one repaint).
    int UpdatesDone() const { return updatesDone_; }

    // How far a wheel step zooms, kept for the windows that set them.
    int XAxisZoomSensitivity = 1;
    int YAxisZoomSensitivity = 1;
    // The separators of value labels.
    rtl::TFormatSettings FormatSettings;

    // Draws every visible pane into the rectangle of the canvas on a white ground.
    void PaintTo(vcl::TCanvas& canvas, const TRect& rect) const;
    void PrintAllPanes(vcl::TCanvas& canvas, const TRect& rect) const { PaintTo(canvas, rect); }

    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

private:
    std::vector<std::unique_ptr<TChartPane>> panes_;
    int updateCount_ = 0;
    int updatesDone_ = 0;
};

// The painter behind TChartView::PaintTo.
void PaintChart(const TChartView& view, vcl::TCanvas& canvas, const TRect& rect);

// ---- pieces of the painter that tests check on their own ----

// The value range a pane's series span over the visible points: stacked series by
// their stacks, percent-stacked ones 0..100, zero taken in for bars, areas and
// arCommonZeroBased; non-finite values left out. {0, 1} when nothing counts.
struct TValueRange {
    double Low = 0;
    double High = 1;
};
TValueRange PaneValueRange(const TChartPane& pane);
// Round tick values from low to high with about `count` steps (1, 2, 2.5 or 5 times a
// power of ten); the range widened to whole ticks.
std::vector<double> NiceTicks(double low, double high, int count);
// The polyline of one line serie after merging the points that fall on one pixel
// column into its first, lowest, highest and last point: the same picture with at most
// four points a column. Points with a non-finite value break the line (each inner
// vector is one unbroken run).
std::vector<std::vector<vcl::TPoint>> ThinPolyline(const std::vector<vcl::TPoint>& points,
                                                   const std::vector<bool>& valid);

} // namespace chart
