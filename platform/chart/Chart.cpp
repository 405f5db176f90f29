/*
 * Implements the plain-data side of the chart model and the view control. FormatValue turns a
 * number into label text with the caller's format settings, always without digit grouping. The
 * serie and pane builders append to vectors of owned objects and return references for the caller
 * to fill in. The view keeps its panes, counts nested BeginUpdate/EndUpdate brackets and repaints
 * only outside them. Paint and PaintTo both hand their canvas and rectangle to PaintChart, so the
 * screen and other canvases get the same drawing.
 */
#include "platform/chart/Chart.h"

#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace chart {

// ---- value formats -------------------------------------------------------------------

TValueFormat TValueFormat::FixedDecimals(int decimals)
{
    return TValueFormat{Fixed, std::clamp(decimals, 0, 10)};
}

TValueFormat TValueFormat::Significant(int digits)
{
    return TValueFormat{General, std::clamp(digits, 1, 15)};
}

std::u16string FormatValue(double value, const TValueFormat& format, const rtl::TFormatSettings& settings)
{
    if (!std::isfinite(value))
        return std::u16string();
    // A copy with the thousand separator cleared, so value labels never group digits while the
    // caller's settings stay unchanged.
    rtl::TFormatSettings plain = settings;
    plain.thousandSeparator = 0;
    if (format.Kind == TValueFormat::General)
        return rtl::FloatToStrF(value, rtl::TFloatFormat::General, std::clamp(format.Digits, 1, 15), 0, plain);
    // Fixed: 15 significant digits, the decimals asked for; "-0.00" reads "0.00".
    std::u16string text =
        rtl::FloatToStrF(value, rtl::TFloatFormat::Fixed, 15, std::clamp(format.Digits, 0, 10), plain);
    // The characters of a negative zero result: minus, zero and the decimal separator. A text made
    // only of these, such as -0.001 with 2 decimals giving "-0.00", loses its sign below.
    const char16_t zeroText[] = {u'-', u'0', static_cast<char16_t>(plain.decimalSeparator), 0};
    if (!text.empty() && text[0] == u'-' && text.find_first_not_of(zeroText) == std::u16string::npos)
        text.erase(0, 1);
    return text;
}

// ---- series and panes ------------------------------------------------------------------

TChartPoint& TChartSerie::AddPoint(double value, const std::u16string& xAxisText)
{
    TChartPoint& p = Points.emplace_back();
    p.Value = value;
    p.XAxisText = xAxisText;
    return p;
}

TChartPoint& TChartSerie::AddPiePoint(double value, const std::u16string& legendText, TColor color, TColor colorTo)
{
    TChartPoint& p = Points.emplace_back();
    p.Value = value;
    p.LegendText = legendText;
    p.Color = color;
    p.ColorTo = colorTo;
    return p;
}

bool TChartSerie::IsStacked() const
{
    return ChartType == ctStackedBar || ChartType == ctStackedPercBar || ChartType == ctStackedArea ||
           ChartType == ctStackedPercArea;
}

TChartSerie& TChartPane::AddSerie()
{
    // Series are held through unique_ptr, so the returned reference stays valid when later
    // additions make the vector reallocate.
    series_.push_back(std::make_unique<TChartSerie>());
    return *series_.back();
}

// ---- the view ----------------------------------------------------------------------------

TChartView::TChartView(vcl::TComponent* owner) : TCustomControl(owner)
{
    SetColor(vcl::clWhite);
}

TChartView::~TChartView() = default;

TChartPane& TChartView::AddPane()
{
    // As with series, the returned pane reference survives later AddPane calls. Outside an update
    // bracket the change repaints at once.
    panes_.push_back(std::make_unique<TChartPane>());
    if (updateCount_ == 0)
        Invalidate();
    return *panes_.back();
}

void TChartView::ClearPanes()
{
    panes_.clear();
    if (updateCount_ == 0)
        Invalidate();
}

void TChartView::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes negative.
    if (updateCount_ <= 0)
        return;
    if (--updateCount_ == 0) {
        // Only the outermost close counts a finished bracket and asks for the single repaint.
        ++updatesDone_;
        Invalidate();
    }
}

void TChartView::PaintTo(vcl::TCanvas& canvas, const TRect& rect) const { PaintChart(*this, canvas, rect); }

void TChartView::Paint()
{
    // While a bracket is open nothing is drawn. The EndUpdate that closes it invalidates, and the
    // repaint follows.
    if (updateCount_ > 0)
        return;
    PaintTo(*Canvas(), ClientRect());
    TCustomControl::Paint();
}

void TChartView::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    if (CanFocus())
        SetFocus();
    TCustomControl::MouseDown(button, shift, x, y);
}

} // namespace chart
