// The chart painter: lays out each visible pane (title, legend column, y axis, x axis,
// plot), computes the shared value range and round ticks, and draws the series into
// the plot: areas first, then bars, then lines, then value labels, so lines stay on
// top. Everything goes through the canvas, so the screen, bitmaps and printer pages
// get the same picture.
#include "platform/chart/Chart.h"

#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace chart {

namespace {

using vcl::TCanvas;
using vcl::TPoint;

constexpr TColor kAxisText = vcl::RGB(96, 96, 96);
constexpr TColor kTitleText = vcl::RGB(40, 40, 40);
constexpr TColor kGridLine = vcl::RGB(205, 205, 205);
constexpr TColor kAxisLine = vcl::RGB(150, 150, 150);
constexpr TColor kLegendFrame = vcl::RGB(225, 225, 225);
constexpr int kGap = 6;

// Positive amounts shrink the rectangle from each side; rr is the right-side amount.
TRect Inset(const TRect& r, int l, int t, int rr, int b) { return vcl::Rect(r.Left + l, r.Top + t, r.Right - rr, r.Bottom - b); }
TRect Inset(const TRect& r, int d) { return Inset(r, d, d, d, d); }

TColor Shade(TColor color, double factor)
{
    // The colour is turned into plain RGB before its channels are split.
    const TColor c = vcl::ColorToRGB(color);
    auto part = [factor](int v) {
        const double x = factor < 1 ? v * factor : v + (255 - v) * (factor - 1);
        return std::clamp(static_cast<int>(std::lround(x)), 0, 255);
    };
    return vcl::RGB(part(vcl::GetRValue(c)), part(vcl::GetGValue(c)), part(vcl::GetBValue(c)));
}

// A line falls back to the fill colour. An outline falls back to the fill darkened to 75 percent.
TColor LineColorOf(const TChartSerie& s) { return s.LineColor == vcl::clNone ? s.Color : s.LineColor; }
TColor OutlineOf(const TChartSerie& s) { return s.LineColor == vcl::clNone ? Shade(s.Color, 0.75) : s.LineColor; }

void UseFont(TCanvas& c, const vcl::TFont& font, TColor color)
{
    // The whole font is assigned first and the colour is overridden after, so the font's own
    // colour never shows.
    c.Font().Assign(font);
    c.Font().SetColor(color);
}

// Writes a line of text into the rectangle by the DT_ flags, ending with an ellipsis
// when it does not fit.
void Write(TCanvas& c, const std::u16string& text, TRect r, uint32_t flags)
{
    // A clear brush keeps the text free of a background box. The brush goes back to solid
    // afterwards for the fills and frames that follow.
    c.Brush().SetStyle(vcl::TBrushStyle::bsClear);
    c.DrawText(text, r, flags | vcl::DT_SINGLELINE | vcl::DT_NOPREFIX | vcl::DT_END_ELLIPSIS | vcl::DT_VCENTER);
    c.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
}

void FillBox(TCanvas& c, const TRect& r, TColor color, uint8_t opacity = 255)
{
    c.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    c.Brush().SetColor(color);
    c.Brush().SetOpacity(opacity);
    c.FillRect(r);
    // Opacity is reset so later brush use, such as FrameRect, draws opaque unless it sets its own
    // opacity.
    c.Brush().SetOpacity(255);
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color, vcl::TPenStyle style = vcl::TPenStyle::psSolid)
{
    c.Pen().SetColor(color);
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(style);
    c.Pen().SetOpacity(255);
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    // The pen style is reset so a dotted grid line does not leave later lines dotted.
    c.Pen().SetStyle(vcl::TPenStyle::psSolid);
}

// ---- stacks ----------------------------------------------------------------------------

// The span of one serie at each visible index: from Low to High (a line or a plain bar
// from 0 to its value; a stacked one from the stack below to its top).
struct TSpan {
    // All three vectors have one element per drawn index, counted from TStacks::first. Pie series
    // keep them empty.
    std::vector<double> low;
    std::vector<double> high;
    std::vector<bool> valid;
};

struct TStacks {
    // With no points at all, last is -1 and the element count comes out as 0.
    int first = 0; // index of element 0
    int last = -1;
    std::vector<TSpan> spans; // per serie of the pane
};

// The indexes drawn: the visible range widened by one on each side (lines run to the
// plot's edges), within the data.
TStacks ComputeStacks(const TChartPane& pane, int widen)
{
    TStacks st;
    size_t count = 0;
    for (int s = 0; s < pane.SerieCount(); ++s)
        count = std::max(count, pane.Serie(s).Points.size());
    // For example, RangeFrom 10, RangeTo 29, widen 1 and at most 25 points give first 9, last 24
    // and 16 elements.
    st.first = std::max(0, pane.RangeFrom - widen);
    st.last = std::min(static_cast<int>(count) - 1, pane.RangeTo + widen);
    const int n = std::max(0, st.last - st.first + 1);
    st.spans.resize(static_cast<size_t>(pane.SerieCount()));

    // Stack groups: stacked bars by percent flag and group index; stacked areas by
    // percent flag. Each keeps the positive and negative heights reached per index.
    using TGroupKey = std::tuple<int, bool, int>;
    // Per group, the first vector holds the top reached by the positive values at each index and
    // the second the bottom reached by the negative ones.
    std::map<TGroupKey, std::pair<std::vector<double>, std::vector<double>>> sums;
    std::map<TGroupKey, std::vector<double>> totals; // percent groups: sum of magnitudes
    auto keyOf = [](const TChartSerie& s) {
        // The key is (0 for bars, 1 for areas; the percent flag; the group index for bars only).
        // Stacked areas of any GroupIndex therefore share one stack, while stacked bars split by
        // GroupIndex.
        return TGroupKey{s.IsBar() ? 0 : 1, s.IsPercent(), s.IsBar() ? s.GroupIndex : 0};
    };
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        // First pass: only percent stacks need totals. Magnitudes are summed, so negative values
        // take their share too.
        if (!serie.IsStacked() || !serie.IsPercent())
            continue;
        std::vector<double>& t = totals[keyOf(serie)];
        t.resize(static_cast<size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(st.first + i);
            if (k < serie.Points.size() && std::isfinite(serie.Points[k].Value))
                t[static_cast<size_t>(i)] += std::fabs(serie.Points[k].Value);
        }
    }
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        TSpan& span = st.spans[static_cast<size_t>(s)];
        // Pies keep empty spans, and every loop over span.valid passes over them.
        if (serie.ChartType == ctPie)
            continue;
        span.low.assign(static_cast<size_t>(n), 0.0);
        span.high.assign(static_cast<size_t>(n), 0.0);
        span.valid.assign(static_cast<size_t>(n), false);
        std::pair<std::vector<double>, std::vector<double>>* group = nullptr;
        const std::vector<double>* total = nullptr;
        if (serie.IsStacked()) {
            group = &sums[keyOf(serie)];
            group->first.resize(static_cast<size_t>(n), 0.0);
            group->second.resize(static_cast<size_t>(n), 0.0);
            if (serie.IsPercent())
                total = &totals[keyOf(serie)];
        }
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(st.first + i);
            const size_t u = static_cast<size_t>(i);
            if (k >= serie.Points.size())
                continue;
            double v = serie.Points[k].Value;
            if (!std::isfinite(v)) {
                // Outside a stack a non-finite value stays invalid and breaks the line or area.
                // Inside a stack it becomes a valid zero, so the series above keep their base.
                if (!group)
                    continue;
                v = 0; // a gap in a stack adds nothing
            }
            // Percent stacks draw each value as its share of the magnitude total. For example, 30
            // and -10 with total 40 become 75 and -25. A zero total makes every share 0.
            if (total)
                v = (*total)[u] > 0 ? v / (*total)[u] * 100.0 : 0.0;
            span.valid[u] = true;
            if (group) {
                // Positive values grow the stack upward from its top and negative ones downward
                // from its bottom. For example, stacked values 5, -2 and 3 at one index get spans
                // 0..5, 0..-2 and 5..8.
                double& base = v >= 0 ? group->first[u] : group->second[u];
                span.low[u] = base;
                base += v;
                span.high[u] = base;
            } else if (serie.IsBar() || serie.IsArea()) {
                span.high[u] = v;
            } else {
                span.low[u] = span.high[u] = v;
            }
        }
    }
    return st;
}

TValueRange RangeOf(const TChartPane& pane, const TStacks& st)
{
    // Starting at +inf and -inf leaves lo > hi when no value counts, which returns the default
    // 0..1.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    bool zero = false;
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (serie.ChartType == ctPie || serie.AutoRange == arDisabled)
            continue;
        // Zero is taken in for the whole pane as soon as one counted serie is a bar, an area or
        // arCommonZeroBased.
        zero = zero || serie.AutoRange == arCommonZeroBased || serie.IsBar() || serie.IsArea();
        const TSpan& span = st.spans[static_cast<size_t>(s)];
        // Only the visible indexes decide, not the extra one on each side.
        for (size_t u = 0; u < span.valid.size(); ++u) {
            // The spans include the widened indexes, but only RangeFrom..RangeTo decide the range.
            const int index = st.first + static_cast<int>(u);
            if (!span.valid[u] || index < pane.RangeFrom || index > pane.RangeTo)
                continue;
            lo = std::min({lo, span.low[u], span.high[u]});
            hi = std::max({hi, span.low[u], span.high[u]});
        }
    }
    if (!(lo <= hi))
        return TValueRange{};
    if (zero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // A flat range is opened by 10 percent of its value, at least 1. All values 50 give 45..55,
    // all -3 give -4..-2, and all 0 give 0..1.
    if (lo == hi) {
        const double d = std::max(1.0, std::fabs(lo) * 0.1);
        return TValueRange{lo == 0 ? 0 : lo - d, hi + d};
    }
    return TValueRange{lo, hi};
}

// ---- layout ------------------------------------------------------------------------------

struct TLegendEntry {
    std::u16string text;
    TColor color = 0;
    uint8_t opacity = 255;
    bool line = false;
    int lineWidth = 1;
};

std::vector<TLegendEntry> LegendEntries(const TChartPane& pane)
{
    std::vector<TLegendEntry> out;
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (!serie.ShowInLegend || serie.LegendText.empty() || serie.ChartType == ctPie)
            continue;
        // Line entries use the line colour and opacity. Other entries use the fill colour with
        // opacity floored at 96.
        const bool line = serie.ChartType == ctLine;
        out.push_back({serie.LegendText, line ? LineColorOf(serie) : serie.Color,
                       line ? serie.LineOpacity : std::max<uint8_t>(serie.Opacity, 96), line, serie.LineWidth});
    }
    return out;
}

// Draws the legend column at the right of the area and returns the area left of it.
TRect PaintLegend(TCanvas& c, const vcl::TFont& font, const std::vector<TLegendEntry>& entries, const TRect& area)
{
    // Areas narrower than 240 pixels get no legend and keep their full width.
    if (entries.empty() || area.Width() < 240)
        return area;
    UseFont(c, font, kTitleText);
    int textWidth = 0;
    for (const TLegendEntry& e : entries)
        textWidth = std::max(textWidth, c.TextWidth(e.text));
    const int rowHeight = c.TextHeight(u"Ag") + 6;
    // The width is the widest text plus 40 for swatch and padding, at least 90 and at most 30
    // percent of the area. For example, a 300-pixel text in an 800-pixel area gets 240.
    const int width = std::clamp(textWidth + 40, 90, std::max(90, area.Width() * 3 / 10));
    // Rows are limited to what fits in the area's height less 8 pixels of padding, with at least
    // one row.
    const int rows = std::max(1, std::min(static_cast<int>(entries.size()), (area.Height() - 8) / rowHeight));
    const TRect box = vcl::Bounds(area.Right - width, area.Top, width, rows * rowHeight + 8);
    FillBox(c, box, vcl::clWhite);
    // FrameRect draws with the brush colour, so the frame colour is set on the brush.
    c.Brush().SetColor(kLegendFrame);
    c.FrameRect(box);
    for (int i = 0; i < rows; ++i) {
        const TLegendEntry& e = entries[static_cast<size_t>(i)];
        const int top = box.Top + 4 + i * rowHeight;
        const int mid = top + rowHeight / 2;
        // When entries overflow, the last fitting row shows an ellipsis instead of its own entry.
        const bool more = i == rows - 1 && rows < static_cast<int>(entries.size());
        if (more) {
            // The last row that fits says that entries remain.
        } else if (e.line) {
            c.SetSmoothing(true);
            c.Pen().SetColor(e.color);
            c.Pen().SetOpacity(e.opacity);
            c.Pen().SetWidth(std::clamp(e.lineWidth, 1, 3));
            c.Polyline({TPoint{box.Left + 8, mid}, TPoint{box.Left + 24, mid}});
            c.Pen().SetOpacity(255);
            c.Pen().SetWidth(1);
            c.SetSmoothing(false);
        } else {
            const TRect swatch = vcl::Bounds(box.Left + 10, mid - 6, 12, 12);
            FillBox(c, swatch, e.color, e.opacity);
            c.Brush().SetColor(Shade(e.color, 0.75));
            c.FrameRect(swatch);
        }
        UseFont(c, font, kTitleText);
        const std::u16string text = more ? std::u16string(u"\u2026") : e.text;
        Write(c, text, vcl::Rect(box.Left + 30, top, box.Right - 6, top + rowHeight), vcl::DT_LEFT);
    }
    // The area left of the legend column, less a kGap of spacing.
    return Inset(area, 0, 0, width + kGap, 0);
}

// Decimals that tell the ticks of a step apart.
int StepDecimals(double step)
{
    // Steps of 1 or more need no decimals. Below 1, the count is the digits up to the step's first
    // significant one: 0.2 gives 1 and 0.05 gives 2. The 1e-9 keeps an exact power such as 0.1 at
    // 1 when log10 is off in the last bit.
    if (!(step > 0) || step >= 1)
        return 0;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 10);
}

std::u16string TickText(double value, int decimals, bool percent, const rtl::TFormatSettings& settings)
{
    // Values within 1e-12 of zero, left over from adding up steps, print as plain 0.
    if (std::fabs(value) < 1e-12)
        value = 0;
    // Unlike FormatValue, the settings are passed on unchanged.
    std::u16string text = rtl::FloatToStrF(value, rtl::TFloatFormat::Number, 15, decimals, settings);
    return percent ? text + u"%" : text;
}

// ---- the series ----------------------------------------------------------------------------

struct TPlot {
    TRect rect;
    double low = 0, high = 1;
    int rangeFrom = 0;
    // slot is the width in pixels of one point index. It is set from the plot width divided by the
    // number of visible indexes.
    double slot = 1; // pixels per index
    int Y(double v) const
    {
        // low maps to the bottom edge and high to the top. A zero or inverted range puts every
        // value on the bottom. The result is clamped to ±1e6 before rounding, so values far
        // outside the range still fit an int.
        const double t = high > low ? (v - low) / (high - low) : 0;
        const double y = rect.Bottom - t * rect.Height();
        return static_cast<int>(std::lround(std::clamp(y, -1e6, 1e6)));
    }
    // Each index sits at the middle of its slot. For example, Left 100, slot 20 and rangeFrom 5
    // put index 5 at 110 and the widened index 4 at 90, left of the plot.
    double X(int index) const { return rect.Left + (index - rangeFrom + 0.5) * slot; }
};

// Bar columns of a pane: each plain bar serie takes one, stacked bars of a group share one.
struct TBarColumns {
    std::vector<int> column; // per serie, -1 for none
    int count = 0;
};

// Plain bars take a column each, and stacked bars share one per (percent flag, GroupIndex). For
// example, a plain bar, two stacked bars of group 0 and another plain bar get columns 0, 1, 1 and
// 2, with a count of 3.
TBarColumns BarColumns(const TChartPane& pane)
{
    TBarColumns out;
    out.column.assign(static_cast<size_t>(pane.SerieCount()), -1);
    std::map<std::pair<bool, int>, int> groups;
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (!serie.IsBar())
            continue;
        if (serie.IsStacked()) {
            auto [it, added] = groups.emplace(std::make_pair(serie.IsPercent(), serie.GroupIndex), out.count);
            if (added)
                ++out.count;
            out.column[static_cast<size_t>(s)] = it->second;
        } else {
            out.column[static_cast<size_t>(s)] = out.count++;
        }
    }
    return out;
}

struct TBarPlace {
    double left = 0;
    double width = 0;
};

TBarPlace BarPlace(const TChartPane& pane, const TChartSerie& serie, const TPlot& plot, const TBarColumns& cols,
                   int s, int index)
{
    const double slotLeft = plot.X(index) - plot.slot / 2;
    // In pixels the gap is capped at 90 percent of the slot. As a percentage it is clamped to
    // 0..90. For example, a 60-pixel slot with 20 percent spacing gives a gap of 12. Three columns
    // then get 16 pixels each, and ValueWidth 80 gives a bar 12.8 wide, centred in its column.
    const double gap = pane.BarChartSpacingType == wtPixels
                           ? std::min<double>(pane.BarChartSpacing, plot.slot * 0.9)
                           : plot.slot * std::clamp(pane.BarChartSpacing, 0, 90) / 100.0;
    const double columnWidth = (plot.slot - gap) / std::max(1, cols.count);
    double width = serie.ValueWidthType == wtPixels ? std::min<double>(serie.ValueWidth, columnWidth)
                                                    : columnWidth * std::clamp(serie.ValueWidth, 1, 100) / 100.0;
    // Every bar is at least one pixel wide, however crowded the slot.
    width = std::max(width, 1.0);
    const int column = cols.column[static_cast<size_t>(s)];
    return TBarPlace{slotLeft + gap / 2 + column * columnWidth + (columnWidth - width) / 2, width};
}

// A cylinder's light and shade, column by column so that they run smoothly into the
// bar's colour: a highlight left of the middle, a shade growing toward the right edge.
void ShadeCylinder(TCanvas& c, const TRect& bar)
{
    // Over the bar's width t runs from 0 to 1. The white highlight peaks at t = 0.3 and is gone at
    // t = 0 and beyond 0.6, with alpha up to 80. The black shade starts at the middle and reaches
    // alpha 48 at the right edge, curved by the power 1.5.
    const double width = bar.Width();
    for (int x = bar.Left; x < bar.Right; ++x) {
        const double t = (x - bar.Left + 0.5) / width;
        const double light = std::max(0.0, 1.0 - std::fabs(t - 0.3) / 0.3);
        const double shade = std::pow(std::clamp((t - 0.5) / 0.5, 0.0, 1.0), 1.5);
        const TRect column = vcl::Rect(x, bar.Top, x + 1, bar.Bottom);
        if (const auto alpha = static_cast<uint8_t>(std::lround(80 * light)); alpha > 0)
            FillBox(c, column, vcl::clWhite, alpha);
        if (const auto alpha = static_cast<uint8_t>(std::lround(48 * shade)); alpha > 0)
            FillBox(c, column, vcl::clBlack, alpha);
    }
}

void PaintBars(TCanvas& c, const TChartPane& pane, const TStacks& st, const TPlot& plot)
{
    const TBarColumns cols = BarColumns(pane);
    c.SetSmoothing(false);
    // The pen is cleared so fills get no pen edge; outlines come from FrameRect with the brush.
    c.Pen().SetStyle(vcl::TPenStyle::psClear);
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (!serie.IsBar())
            continue;
        const TSpan& span = st.spans[static_cast<size_t>(s)];
        for (size_t u = 0; u < span.valid.size(); ++u) {
            const int index = st.first + static_cast<int>(u);
            // Zero-height spans draw nothing. This covers zero values and stack gaps, which count
            // as 0.
            if (!span.valid[u] || span.low[u] == span.high[u])
                continue;
            const TBarPlace place = BarPlace(pane, serie, plot, cols, s, index);
            const int left = static_cast<int>(std::lround(place.left));
            // After rounding, a bar keeps at least one pixel of width and of height.
            const int right = std::max(left + 1, static_cast<int>(std::lround(place.left + place.width)));
            const int y1 = plot.Y(span.high[u]);
            const int y2 = plot.Y(span.low[u]);
            TRect bar = vcl::Rect(left, std::min(y1, y2), right, std::max(y1, y2));
            if (bar.Height() < 1)
                bar.Bottom = bar.Top + 1;
            // Indexing Points is in range, because a span is only valid where the serie has a
            // point.
            const TColor own = serie.Points[static_cast<size_t>(index)].Color;
            const TColor color = own == vcl::clNone ? serie.Color : own;
            FillBox(c, bar, color, serie.Opacity);
            // Cylinder shading needs at least 6 pixels of width and an outline at least 4.
            // Narrower bars are flat fills.
            if (bar.Width() >= 6 && serie.BarShape == bsCylinder)
                ShadeCylinder(c, bar);
            if (bar.Width() >= 4) {
                c.Brush().SetColor(own == vcl::clNone ? OutlineOf(serie) : Shade(own, 0.75));
                c.Brush().SetOpacity(serie.LineOpacity);
                c.FrameRect(bar);
                c.Brush().SetOpacity(255);
            }
        }
    }
    c.Pen().SetStyle(vcl::TPenStyle::psSolid);
}

// The runs of one serie's pixel points over the drawn indexes.
std::vector<std::vector<TPoint>> Runs(const TSpan& span, const TStacks& st, const TPlot& plot, bool upper)
{
    std::vector<TPoint> points;
    std::vector<bool> valid;
    points.reserve(span.valid.size());
    valid.reserve(span.valid.size());
    for (size_t u = 0; u < span.valid.size(); ++u) {
        const int index = st.first + static_cast<int>(u);
        // Every drawn index is passed on, invalid ones included. ThinPolyline splits the runs at
        // the invalid ones.
        points.push_back(TPoint{static_cast<int>(std::lround(plot.X(index))),
                                plot.Y(upper ? span.high[u] : span.low[u])});
        valid.push_back(span.valid[u]);
    }
    return ThinPolyline(points, valid);
}

void PaintAreas(TCanvas& c, const TChartPane& pane, const TStacks& st, const TPlot& plot)
{
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (!serie.IsArea())
            continue;
        const TSpan& span = st.spans[static_cast<size_t>(s)];
        c.SetSmoothing(true);
        // One polygon per unbroken run: along the tops, back along the bases.
        size_t u = 0;
        // One pass finds each maximal run of valid indexes, from u up to but not including end.
        while (u < span.valid.size()) {
            if (!span.valid[u]) {
                ++u;
                continue;
            }
            size_t end = u;
            while (end < span.valid.size() && span.valid[end])
                ++end;
            std::vector<TPoint> polygon;
            std::vector<TPoint> top;
            for (size_t k = u; k < end; ++k)
                top.push_back(TPoint{static_cast<int>(std::lround(plot.X(st.first + static_cast<int>(k)))),
                                     plot.Y(span.high[k])});
            polygon = top;
            // The polygon returns along the bases in reverse. For plain areas the base is 0; for
            // stacked areas it is the stack below.
            for (size_t k = end; k-- > u;)
                polygon.push_back(TPoint{static_cast<int>(std::lround(plot.X(st.first + static_cast<int>(k)))),
                                         plot.Y(span.low[k])});
            // The fill is drawn without a pen, then only the top edge is stroked with the serie's
            // line. Bases and sides stay unstroked.
            c.Pen().SetStyle(vcl::TPenStyle::psClear);
            c.Brush().SetColor(serie.Color);
            c.Brush().SetOpacity(serie.Opacity);
            c.Polygon(polygon);
            c.Brush().SetOpacity(255);
            c.Pen().SetStyle(vcl::TPenStyle::psSolid);
            c.Pen().SetColor(LineColorOf(serie));
            c.Pen().SetOpacity(serie.LineOpacity);
            c.Pen().SetWidth(std::max(1, serie.LineWidth));
            c.Polyline(top);
            c.Pen().SetOpacity(255);
            c.Pen().SetWidth(1);
            u = end;
        }
        c.SetSmoothing(false);
    }
}

void PaintLines(TCanvas& c, const TChartPane& pane, const TStacks& st, const TPlot& plot)
{
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (serie.ChartType != ctLine)
            continue;
        // Dense lines (several points a pixel) gain nothing from smoothing.
        c.SetSmoothing(plot.slot >= 2);
        c.Pen().SetColor(LineColorOf(serie));
        c.Pen().SetOpacity(serie.LineOpacity);
        c.Pen().SetWidth(std::max(1, serie.LineWidth));
        c.Pen().SetStyle(vcl::TPenStyle::psSolid);
        for (const std::vector<TPoint>& run : Runs(st.spans[static_cast<size_t>(s)], st, plot, true)) {
            // A run of one point, with gaps on both sides, would draw no line, so it becomes a dot
            // of radius max(2, LineWidth) in the line colour.
            if (run.size() == 1) {
                const int r = std::max(2, serie.LineWidth);
                c.Brush().SetColor(LineColorOf(serie));
                c.Ellipse(run[0].X - r, run[0].Y - r, run[0].X + r + 1, run[0].Y + r + 1);
            } else {
                c.Polyline(run);
            }
        }
        c.Pen().SetOpacity(255);
        c.Pen().SetWidth(1);
        c.SetSmoothing(false);
    }
}

// Value labels above points and bars (inside stacked segments); a label that would
// run into the previous one of its serie is left out.
void PaintValueLabels(TCanvas& c, const TChartPane& pane, const TStacks& st, const TPlot& plot,
                      const rtl::TFormatSettings& settings)
{
    const TBarColumns cols = BarColumns(pane);
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (!serie.ShowValue || serie.ValueType == cvNone || serie.ChartType == ctPie)
            continue;
        UseFont(c, serie.IsBar() ? serie.BarValueFont : serie.ValueFont, kTitleText);
        const int textHeight = c.TextHeight(u"0");
        const TSpan& span = st.spans[static_cast<size_t>(s)];
        int lastRight = std::numeric_limits<int>::min();
        for (size_t u = 0; u < span.valid.size(); ++u) {
            const int index = st.first + static_cast<int>(u);
            // Labels come only from the visible indexes, never from the widened ones at the edges.
            if (!span.valid[u] || index < pane.RangeFrom || index > pane.RangeTo)
                continue;
            const double raw = serie.Points[static_cast<size_t>(index)].Value;
            // Non-finite values and zero bars get no label.
            if (!std::isfinite(raw) || (serie.IsBar() && raw == 0))
                continue;
            // Percent values show the height of the span, which for a percent stack is the serie's
            // share. For example, 30 of a total of 40 shows as 75.
            const double shown = serie.ValueType == cvPercentage || serie.IsPercent() ? span.high[u] - span.low[u] : raw;
            const std::u16string text = FormatValue(shown, serie.ValueFormat, settings);
            const int width = c.TextWidth(text);
            const int x = static_cast<int>(std::lround(plot.X(index)));
            int y;
            if (serie.IsStacked()) {
                const int top = plot.Y(std::max(span.low[u], span.high[u]));
                const int bottom = plot.Y(std::min(span.low[u], span.high[u]));
                const TBarPlace place = BarPlace(pane, serie, plot, cols, s, index);
                // Stacked values are centred in their segment. They are dropped when the segment
                // is shorter than the text, or, for bars, narrower than the text plus 2.
                if (bottom - top < textHeight || (serie.IsBar() && place.width < width + 2))
                    continue;
                y = (top + bottom - textHeight) / 2;
            } else if (raw >= 0) {
                // Non-negative points are labelled 3 pixels above and negative ones 3 pixels
                // below, measured from the drawn value.
                y = plot.Y(span.high[u]) - textHeight - 3;
            } else {
                y = plot.Y(span.high[u]) + 3;
            }
            const int left = x - width / 2;
            // A label is skipped unless it starts at least 4 pixels right of the last label drawn
            // for this serie. Crowded series therefore show every other label or fewer.
            if (left < lastRight + 4)
                continue;
            lastRight = left + width;
            Write(c, text, vcl::Rect(left - 1, y, left + width + 1, y + textHeight), vcl::DT_CENTER | vcl::DT_NOCLIP);
        }
    }
}

// The totals of the stacked bars of each index above their stacks.
void PaintValueTotals(TCanvas& c, const TChartPane& pane, const TStacks& st, const TPlot& plot,
                      const rtl::TFormatSettings& settings)
{
    // The first stacked bar serie supplies the font and number format of every total.
    const TChartSerie* format = nullptr;
    for (int s = 0; s < pane.SerieCount() && !format; ++s)
        if (pane.Serie(s).IsBar() && pane.Serie(s).IsStacked())
            format = &pane.Serie(s);
    if (!format)
        return;
    UseFont(c, format->BarValueFont, kTitleText);
    const int textHeight = c.TextHeight(u"0");
    int lastRight = std::numeric_limits<int>::min();
    const size_t n = static_cast<size_t>(std::max(0, st.last - st.first + 1));
    for (size_t u = 0; u < n; ++u) {
        const int index = st.first + static_cast<int>(u);
        if (index < pane.RangeFrom || index > pane.RangeTo)
            continue;
        double total = 0, top = 0;
        bool any = false;
        for (int s = 0; s < pane.SerieCount(); ++s) {
            const TChartSerie& serie = pane.Serie(s);
            const TSpan& span = st.spans[static_cast<size_t>(s)];
            if (!serie.IsBar() || !serie.IsStacked() || u >= span.valid.size() || !span.valid[u])
                continue;
            // Span heights are signed, so 5 and -2 total 3. top starts at 0, so an all-negative
            // stack has its total just above the zero line.
            total += span.high[u] - span.low[u];
            top = std::max(top, span.high[u]);
            any = true;
        }
        // Indexes without stacked bars, and stacks that sum to zero, get no total.
        if (!any || total == 0)
            continue;
        const std::u16string text = FormatValue(total, format->ValueFormat, settings);
        const int width = c.TextWidth(text);
        const int left = static_cast<int>(std::lround(plot.X(index))) - width / 2;
        if (left < lastRight + 4)
            continue;
        lastRight = left + width;
        const int y = plot.Y(top) - textHeight - 2;
        Write(c, text, vcl::Rect(left - 1, y, left + width + 1, y + textHeight), vcl::DT_CENTER | vcl::DT_NOCLIP);
    }
}

// ---- axes ------------------------------------------------------------------------------------

void PaintXAxis(TCanvas& c, const TChartPane& pane, const TPlot& plot, const TRect& band, bool top)
{
    // The first non-pie serie with XAxisVisible supplies the label texts and the draw event. The
    // axis line is drawn even when no serie qualifies.
    TChartSerie* owner = nullptr;
    for (int s = 0; s < pane.SerieCount() && !owner; ++s)
        if (pane.Serie(s).XAxisVisible && pane.Serie(s).ChartType != ctPie)
            owner = &pane.Serie(s);
    Line(c, plot.rect.Left, top ? plot.rect.Top : plot.rect.Bottom, plot.rect.Right,
         top ? plot.rect.Top : plot.rect.Bottom, kAxisLine);
    if (!owner || owner->Points.empty())
        return;
    const int count = static_cast<int>(owner->Points.size());
    const int first = std::max(0, pane.RangeFrom);
    const int last = std::min(count - 1, pane.RangeTo);
    if (first > last)
        return;
    // Labels must not crowd: the widest text of a sample of the visible points decides
    // the step. Labels drawn by the event alternate between two rows, so an odd step
    // lets neighbours share the room.
    UseFont(c, pane.XAxis.Font, kAxisText);
    int widest = 0;
    // At most about 64 texts are measured. For example, 1000 visible points are sampled every
    // 15th.
    const int sampleStep = std::max(1, (last - first + 1) / 64);
    for (int i = first; i <= last; i += sampleStep)
        widest = std::max(widest, c.TextWidth(owner->Points[static_cast<size_t>(i)].XAxisText));
    // With only empty texts, 40 pixels are assumed so the step stays sane.
    if (widest == 0)
        widest = 40;
    int step;
    if (owner->OnXAxisDrawValue) {
        // With the event, labels use two rows, so half the width per slot is enough, and an even
        // step is made odd. For example, widest 52 and slot 7.5 give ceil(60 / 2 / 7.5) = 4,
        // raised to 5. Without the event, the same numbers give 8.
        step = std::max(1, static_cast<int>(std::ceil((widest + 8) / 2.0 / plot.slot)));
        if (step > 1 && step % 2 == 0)
            ++step;
    } else {
        step = std::max(1, static_cast<int>(std::ceil((widest + 8) / plot.slot)));
    }
    // start is the first multiple of step at or after first; for example, first 7 and step 3 give
    // 9. Labels thus keep their indexes while the range scrolls.
    const int start = (first + step - 1) / step * step;
    for (int i = start; i <= last; i += step) {
        const int x = static_cast<int>(std::lround(plot.X(i)));
        // The event gets the axis pen and font already set. Clearing defaultDraw skips both the
        // tick and the text.
        bool defaultDraw = true;
        if (owner->OnXAxisDrawValue) {
            c.Pen().SetColor(kAxisLine);
            c.Pen().SetWidth(1);
            UseFont(c, pane.XAxis.Font, kAxisText);
            owner->OnXAxisDrawValue(*owner, c, band, i, x, top, defaultDraw);
        }
        if (!defaultDraw)
            continue;
        const std::u16string& text = owner->Points[static_cast<size_t>(i)].XAxisText;
        // The tick runs 4 pixels into the band from the plot's edge; the text sits 2 pixels beyond
        // it.
        const int tickEnd = top ? band.Bottom - 4 : band.Top + 4;
        Line(c, x, top ? band.Bottom : band.Top, x, tickEnd, kAxisLine);
        UseFont(c, pane.XAxis.Font, kAxisText);
        const int w = c.TextWidth(text);
        const int h = c.TextHeight(u"0");
        const int y = top ? tickEnd - h - 2 : tickEnd + 2;
        Write(c, text, vcl::Rect(x - w / 2 - 1, y, x + w / 2 + 2, y + h), vcl::DT_CENTER | vcl::DT_NOCLIP);
    }
}

// How far the last visible x-axis label reaches beyond its point's slot.
int XLabelOverhang(TCanvas& c, const TChartPane& pane, int plotWidth)
{
    for (int s = 0; s < pane.SerieCount(); ++s) {
        const TChartSerie& serie = pane.Serie(s);
        if (!serie.XAxisVisible || serie.ChartType == ctPie)
            continue;
        // Only the first serie with a visible x axis is measured; the function returns from inside
        // the loop. Returns 0 when that serie has no point in the visible range.
        const int last = std::min(static_cast<int>(serie.Points.size()) - 1, pane.RangeTo);
        if (last < 0 || last < pane.RangeFrom)
            return 0;
        UseFont(c, pane.XAxis.Font, kAxisText);
        // The same slot formula as the plot's, applied to the given width.
        const double slot = static_cast<double>(plotWidth) / std::max(1, pane.RangeTo - pane.RangeFrom + 1);
        const int width = c.TextWidth(serie.Points[static_cast<size_t>(last)].XAxisText);
        // Half the text less half the slot, plus 2, at most a quarter of the width. For example,
        // an 80-pixel text in a 30-pixel slot needs 27.
        return std::clamp(static_cast<int>(width / 2 - slot / 2) + 2, 0, plotWidth / 4);
    }
    return 0;
}

// ---- pies --------------------------------------------------------------------------------------

struct TSliceLabel {
    std::u16string text;
    double mid = 0; // degrees
    double value = 0;
    int anchorY = 0;
    int y = 0;
    bool right = true;
    bool shown = true;
};

// Spreads the labels of one side vertically so that none overlaps another; the
// smallest slices lose their labels when the side cannot hold them all.
void SpreadLabels(std::vector<TSliceLabel*>& side, int lineHeight, int top, int bottom)
{
    // The number of lines that fit; for example, 300 pixels at 16 a line hold 18.
    const int room = std::max(1, (bottom - top) / lineHeight);
    if (static_cast<int>(side.size()) > room) {
        std::vector<TSliceLabel*> bySize = side;
        // The largest values keep their labels. The others are marked unshown, dropped from this
        // side, and skipped later through their shown flag.
        std::sort(bySize.begin(), bySize.end(), [](auto* a, auto* b) { return a->value > b->value; });
        for (size_t i = static_cast<size_t>(room); i < bySize.size(); ++i)
            bySize[i]->shown = false;
        side.erase(std::remove_if(side.begin(), side.end(), [](auto* l) { return !l->shown; }), side.end());
    }
    std::sort(side.begin(), side.end(), [](auto* a, auto* b) { return a->anchorY < b->anchorY; });
    // A downward pass puts each label at its anchor or just below the one before. An upward pass
    // then pulls labels back above the bottom, pushing their upper neighbours up as needed.
    int next = top;
    for (TSliceLabel* l : side) {
        l->y = std::max(l->anchorY - lineHeight / 2, next);
        next = l->y + lineHeight;
    }
    int limit = bottom - lineHeight;
    for (auto it = side.rbegin(); it != side.rend(); ++it) {
        (*it)->y = std::min((*it)->y, limit);
        limit = (*it)->y - lineHeight;
    }
}

void PaintPie(TCanvas& c, const TChartView& view, const TChartSerie& pie, const TRect& area)
{
    // Only finite positive values take part: they alone are summed, drawn and labelled.
    double total = 0;
    for (const TChartPoint& p : pie.Points)
        if (std::isfinite(p.Value) && p.Value > 0)
            total += p.Value;
    if (!(total > 0) || area.Width() < 20 || area.Height() < 20)
        return;
    const bool values = pie.ShowValue && pie.ShowPieValues && pie.ValueType != cvNone;
    const bool outside = pie.ValuePosition == vpOutSideSlice;
    std::vector<TSliceLabel> labels;
    // Slices start at the top (90 degrees) and go clockwise, with angles decreasing. Positions use
    // x = cos and y = cy - sin.
    double angle = 90;
    for (const TChartPoint& p : pie.Points) {
        if (!std::isfinite(p.Value) || p.Value <= 0)
            continue;
        // For example, values 30 and 10 give sweeps of 270 and 90. The mid angles are -45 and
        // -225, the first pointing lower right.
        const double sweep = p.Value / total * 360.0;
        TSliceLabel l;
        l.mid = angle - sweep / 2;
        l.value = p.Value;
        std::u16string valueText;
        if (values)
            valueText = pie.ValueType == cvPercentage
                            ? FormatValue(p.Value / total * 100.0, pie.ValueFormat, view.FormatSettings) + u"%"
                            : FormatValue(p.Value, pie.ValueFormat, view.FormatSettings);
        if (pie.ShowLegendOnSlice && !p.LegendText.empty())
            l.text = valueText.empty() ? p.LegendText : p.LegendText + u": " + valueText;
        else
            l.text = valueText;
        labels.push_back(std::move(l));
        angle -= sweep;
    }
    UseFont(c, pie.PieLegendFont, kTitleText);
    const int lineHeight = c.TextHeight(u"Ag") + 2;
    int labelWidth = 0;
    if (outside)
        for (const TSliceLabel& l : labels)
            labelWidth = std::max(labelWidth, c.TextWidth(l.text));
    // Outside labels are sized to the widest text, but never wider than a quarter of the area.
    labelWidth = std::min(labelWidth, area.Width() / 4);
    // Each side keeps the label width plus 28 pixels for the leader line, or just 4 without
    // outside labels.
    const int side = outside && labelWidth > 0 ? labelWidth + 28 : 4;
    // For example, a 600 by 300 area with side 128 and lineHeight 18 gives min(344, 264) = 264,
    // and PieSize 90 percent makes a diameter of 237. The result is never below 10.
    const int available = std::max(10, std::min(area.Width() - 2 * side, area.Height() - 2 * lineHeight));
    int diameter = pie.PieSizeType == pstPixels ? std::min(pie.PieSize, available)
                                                 : available * std::clamp(pie.PieSize, 10, 100) / 100;
    diameter = std::max(diameter, 10);
    const int cx = area.Left + area.Width() / 2;
    const int cy = area.Top + area.Height() / 2;
    const int r = diameter / 2;
    // The circle is built from the diameter, not 2 r, so odd diameters keep their full size.
    const TRect circle = vcl::Rect(cx - r, cy - r, cx - r + diameter, cy - r + diameter);

    c.SetSmoothing(true);
    c.Pen().SetColor(vcl::clWhite);
    c.Pen().SetWidth(2);
    // A single slice is the whole disc: no edge from the centre.
    c.Pen().SetStyle(labels.size() == 1 ? vcl::TPenStyle::psClear : vcl::TPenStyle::psSolid);
    angle = 90;
    for (const TChartPoint& p : pie.Points) {
        if (!std::isfinite(p.Value) || p.Value <= 0)
            continue;
        const double sweep = p.Value / total * 360.0;
        c.Brush().SetColor(p.Color == vcl::clNone ? pie.Color : p.Color);
        c.Brush().SetOpacity(pie.Opacity);
        c.Pie(circle, angle, -sweep);
        angle -= sweep;
    }
    c.Brush().SetOpacity(255);
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(vcl::TPenStyle::psSolid);

    // With neither values nor slice legends there is nothing to write.
    if (labels.empty() || (!values && !pie.ShowLegendOnSlice))
        return;
    const double rad = 3.14159265358979323846 / 180.0;
    if (!outside) {
        UseFont(c, pie.PieValueFont, vcl::clWhite);
        for (const TSliceLabel& l : labels) {
            // Inside labels sit at 62 percent of the radius along the slice's mid angle, in white.
            const int x = cx + static_cast<int>(std::lround(std::cos(l.mid * rad) * r * 0.62));
            const int y = cy - static_cast<int>(std::lround(std::sin(l.mid * rad) * r * 0.62));
            const int w = c.TextWidth(l.text);
            Write(c, l.text, vcl::Rect(x - w / 2 - 1, y - lineHeight / 2, x + w / 2 + 2, y + lineHeight / 2),
                  vcl::DT_CENTER | vcl::DT_NOCLIP);
        }
        c.SetSmoothing(false);
        return;
    }
    std::vector<TSliceLabel*> left, right;
    for (TSliceLabel& l : labels) {
        // Labels go to the right when the mid angle points right (cos >= 0). Their anchor lies 10
        // pixels outside the rim.
        l.right = std::cos(l.mid * rad) >= 0;
        l.anchorY = cy - static_cast<int>(std::lround(std::sin(l.mid * rad) * (r + 10)));
        (l.right ? right : left).push_back(&l);
    }
    SpreadLabels(left, lineHeight, area.Top, area.Bottom);
    SpreadLabels(right, lineHeight, area.Top, area.Bottom);
    for (const TSliceLabel& l : labels) {
        if (!l.shown)
            continue;
        const int ex = cx + static_cast<int>(std::lround(std::cos(l.mid * rad) * r));
        const int ey = cy - static_cast<int>(std::lround(std::sin(l.mid * rad) * r));
        const int mid = l.y + lineHeight / 2;
        // The leader line runs from the rim to an elbow 12 pixels outside it at the label's
        // height, then out to 20 pixels.
        const int elbowX = cx + (l.right ? 1 : -1) * (r + 12);
        const int endX = cx + (l.right ? 1 : -1) * (r + 20);
        c.Pen().SetColor(kAxisLine);
        c.Polyline({TPoint{ex, ey}, TPoint{elbowX, mid}, TPoint{endX, mid}});
        UseFont(c, pie.PieLegendFont, kTitleText);
        // The text box is kept within the area's left and right edges.
        const TRect box = l.right ? vcl::Rect(endX + 4, l.y, std::min(area.Right, endX + 4 + labelWidth + 2), l.y + lineHeight)
                                  : vcl::Rect(std::max(area.Left, endX - 4 - labelWidth - 2), l.y, endX - 4, l.y + lineHeight);
        Write(c, l.text, box, l.right ? vcl::DT_LEFT : vcl::DT_RIGHT);
    }
    c.SetSmoothing(false);
}

// ---- a pane ------------------------------------------------------------------------------------

void PaintPane(const TChartView& view, const TChartPane& pane, TCanvas& c, const TRect& slot)
{
    const TRect outer = Inset(slot, pane.Margins.Left, pane.Margins.Top, pane.Margins.Right, pane.Margins.Bottom);
    // A pane whose margins leave less than 10 pixels either way draws nothing.
    if (outer.Width() < 10 || outer.Height() < 10)
        return;
    if (pane.BorderStyle != 0 && pane.BorderWidth > 0) {
        c.Brush().SetColor(pane.BorderColor);
        // The border is BorderWidth nested one-pixel frames inside the margins.
        for (int i = 0; i < pane.BorderWidth; ++i)
            c.FrameRect(Inset(outer, i));
    }
    // The inset includes BorderWidth even when BorderStyle draws no border.
    TRect inner = Inset(outer, std::max(0, pane.BorderWidth) + kGap);
    if (pane.Title.Position != tNone && !pane.Title.Text.empty()) {
        UseFont(c, pane.Title.Font, kTitleText);
        const int h = c.TextHeight(pane.Title.Text) + 4;
        const TRect title = pane.Title.Position == tTop ? vcl::Rect(inner.Left, inner.Top, inner.Right, inner.Top + h)
                                                         : vcl::Rect(inner.Left, inner.Bottom - h, inner.Right, inner.Bottom);
        Write(c, pane.Title.Text, title, vcl::DT_CENTER);
        // The title's height plus 2 pixels is taken from the top or the bottom.
        inner = pane.Title.Position == tTop ? Inset(inner, 0, h + 2, 0, 0) : Inset(inner, 0, 0, 0, h + 2);
    }
    // The first pie serie fills the whole pane; no legend, axes or other series are drawn.
    for (int s = 0; s < pane.SerieCount(); ++s)
        if (pane.Serie(s).ChartType == ctPie) {
            PaintPie(c, view, pane.Serie(s), inner);
            return;
        }

    TRect area = inner;
    if (pane.Legend.Visible)
        area = PaintLegend(c, pane.Legend.Font, LegendEntries(pane), inner);

    bool yShown = false, xShown = false;
    for (int s = 0; s < pane.SerieCount(); ++s) {
        // An axis shows when any serie wants it and the pane's position for it is not none.
        yShown = yShown || pane.Serie(s).YAxisVisible;
        xShown = xShown || pane.Serie(s).XAxisVisible;
    }
    yShown = yShown && pane.YAxis.Position != yNone;
    xShown = xShown && pane.XAxis.Position != xNone;

    // Widened by one so lines and areas run out to the plot edges. The range itself only uses the
    // visible indexes.
    const TStacks stacks = ComputeStacks(pane, 1);
    const TValueRange range = RangeOf(pane, stacks);
    // Any percent-stacked serie makes every y label end in a percent sign.
    bool percent = false;
    for (int s = 0; s < pane.SerieCount(); ++s)
        percent = percent || pane.Serie(s).IsPercent();

    // The plot's height first (the tick count depends on it), then the axis widths.
    TRect plotRect = area;
    plotRect.Top += 6; // room for the labels of the highest points
    const bool axisOnTop = pane.XAxis.Position == xTop;
    if (xShown) {
        if (axisOnTop)
            plotRect.Top += pane.XAxis.Size;
        else
            plotRect.Bottom -= pane.XAxis.Size;
    }
    if (plotRect.Height() < 10)
        return;
    // About one tick every 45 pixels, from 2 to 10; a 300-pixel plot asks for 6.
    const std::vector<double> ticks = NiceTicks(range.Low, range.High, std::clamp(plotRect.Height() / 45, 2, 10));
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    // Tick labels get just enough decimals to tell neighbouring ticks apart.
    const int decimals = StepDecimals(step);
    UseFont(c, pane.YAxis.Font, kAxisText);
    int yWidth = 0;
    if (yShown) {
        if (pane.YAxis.AutoSize) {
            for (double t : ticks)
                yWidth = std::max(yWidth, c.TextWidth(TickText(t, decimals, percent, view.FormatSettings)));
            // AutoSize fits the widest tick text plus 12 pixels of spacing.
            yWidth += 12;
        } else {
            yWidth = pane.YAxis.Size;
        }
        if (pane.YAxis.Position == yRight)
            plotRect.Right -= yWidth;
        else
            plotRect.Left += yWidth;
    }
    // Room at the right for half of the last x-axis label.
    plotRect.Right -= std::max(4, xShown ? XLabelOverhang(c, pane, plotRect.Width()) : 0);
    if (plotRect.Width() < 10)
        return;

    TPlot plot;
    plot.rect = plotRect;
    // The plot runs from the first to the last tick, so the end ticks land on its bottom and top
    // edges.
    plot.low = ticks.front();
    plot.high = ticks.back();
    plot.rangeFrom = pane.RangeFrom;
    // For example, 600 pixels over indexes 0..19 give 30 pixels a point. A range wider than the
    // data leaves empty slots.
    plot.slot = static_cast<double>(plotRect.Width()) / std::max(1, pane.RangeTo - pane.RangeFrom + 1);

    // Ground, grid and the y axis's labels.
    FillBox(c, plotRect, vcl::clWhite);
    const vcl::TPenStyle gridStyle = pane.YGrid.MajorDotted ? vcl::TPenStyle::psDot : vcl::TPenStyle::psSolid;
    for (double t : ticks) {
        const int y = plot.Y(t);
        if (pane.YGrid.Visible)
            Line(c, plotRect.Left, y, plotRect.Right, y, t == 0 && ticks.front() < 0 ? kAxisLine : kGridLine, gridStyle);
        if (yShown) {
            UseFont(c, pane.YAxis.Font, kAxisText);
            const std::u16string text = TickText(t, decimals, percent, view.FormatSettings);
            const int h = c.TextHeight(text);
            const TRect box = pane.YAxis.Position == yRight
                                  ? vcl::Rect(plotRect.Right + 6, y - h / 2, plotRect.Right + yWidth, y + h / 2 + 1)
                                  : vcl::Rect(plotRect.Left - yWidth, y - h / 2, plotRect.Left - 6, y + h / 2 + 1);
            Write(c, text, box, pane.YAxis.Position == yRight ? vcl::DT_LEFT : vcl::DT_RIGHT);
        }
    }
    if (yShown) {
        const int x = pane.YAxis.Position == yRight ? plotRect.Right : plotRect.Left;
        Line(c, x, plotRect.Top, x, plotRect.Bottom + 1, kAxisLine);
    }

    // The series, clipped to the plot.
    c.SetClipRect(vcl::Rect(plotRect.Left, plotRect.Top - 6, plotRect.Right + 1, plotRect.Bottom + 1));
    // Areas go under bars and bars under lines. The clip reaches 6 pixels above the plot for the
    // topmost points.
    PaintAreas(c, pane, stacks, plot);
    PaintBars(c, pane, stacks, plot);
    PaintLines(c, pane, stacks, plot);
    c.ResetClipRect();
    // Value labels are clipped to the whole area, not the plot, so they may run into the axis
    // bands.
    c.SetClipRect(area);
    PaintValueLabels(c, pane, stacks, plot, view.FormatSettings);
    if (pane.SerieValueTotals)
        PaintValueTotals(c, pane, stacks, plot, view.FormatSettings);
    c.ResetClipRect();

    if (xShown) {
        const TRect band = axisOnTop ? vcl::Rect(plotRect.Left, plotRect.Top - pane.XAxis.Size, plotRect.Right, plotRect.Top)
                                : vcl::Rect(plotRect.Left, plotRect.Bottom, plotRect.Right, plotRect.Bottom + pane.XAxis.Size);
        // The x-axis clip spans the area's full width, so edge labels may pass the plot's ends.
        c.SetClipRect(vcl::Rect(area.Left, band.Top, area.Right, band.Bottom));
        PaintXAxis(c, pane, plot, band, axisOnTop);
        c.ResetClipRect();
    }
}

} // namespace

// Without widening, the range covers exactly the visible indexes.
TValueRange PaneValueRange(const TChartPane& pane) { return RangeOf(pane, ComputeStacks(pane, 0)); }

std::vector<double> NiceTicks(double low, double high, int count)
{
    // Non-finite bounds give 0..1; reversed bounds are swapped; equal bounds are opened to a width
    // of 1.
    if (!std::isfinite(low) || !std::isfinite(high))
        return {0, 1};
    if (low > high)
        std::swap(low, high);
    if (high == low)
        high = low + 1;
    count = std::clamp(count, 1, 50);
    // For example, 0..87 with count 6 gives a raw step of 14.5 and a magnitude of 10. The first
    // multiple at or above 14.5 is 2, so the step is 20. The 1e-9 lets a raw step that equals a
    // candidate pick it.
    const double raw = (high - low) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude * 10;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * magnitude * (1 + 1e-9)) {
            step = m * magnitude;
            break;
        }
    // The bounds are rounded out to whole steps: 0..87 becomes 0..100, giving ticks 0, 20, 40, 60,
    // 80 and 100.
    const double first = std::floor(low / step + 1e-9) * step;
    const double last = std::ceil(high / step - 1e-9) * step;
    std::vector<double> ticks;
    // The small tolerance admits a last tick missed through rounding, and 200 ticks is the cap.
    // Near-zero sums snap to exact 0.
    for (double t = first; t <= last + step * 1e-6 && ticks.size() < 200; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    // At least two ticks, so callers can always read a step.
    if (ticks.size() < 2)
        ticks.push_back(first + step);
    return ticks;
}

std::vector<std::vector<TPoint>> ThinPolyline(const std::vector<TPoint>& points, const std::vector<bool>& valid)
{
    std::vector<std::vector<TPoint>> runs;
    std::vector<TPoint>* run = nullptr;
    size_t i = 0;
    while (i < points.size()) {
        // Points beyond the end of valid count as invalid. Any invalid point ends the current run,
        // and the next valid one starts a new run.
        if (i >= valid.size() || !valid[i]) {
            run = nullptr;
            ++i;
            continue;
        }
        if (!run) {
            runs.emplace_back();
            run = &runs.back();
        }
        // The points of one pixel column: first, lowest, highest, last, in their order.
        size_t end = i;
        size_t low = i, high = i;
        // Only consecutive valid points with the same X share a column. low tracks the smallest Y,
        // which is the highest point on screen.
        while (end < points.size() && end < valid.size() && valid[end] && points[end].X == points[i].X) {
            if (points[end].Y < points[low].Y)
                low = end;
            if (points[end].Y > points[high].Y)
                high = end;
            ++end;
        }
        // Sorting the four indexes and dropping duplicates keeps the points in their original
        // order. For example, Y values 50, 40, 60 and 55 in one column keep all four, while 50, 60
        // keeps two.
        std::vector<size_t> keep = {i, low, high, end - 1};
        std::sort(keep.begin(), keep.end());
        keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
        for (size_t k : keep)
            run->push_back(points[k]);
        i = end;
    }
    return runs;
}

void PaintChart(const TChartView& view, TCanvas& canvas, const TRect& rect)
{
    if (rect.IsEmpty())
        return;
    // The whole rectangle is whitened first, so gaps between panes and skipped panes stay white.
    FillBox(canvas, rect, vcl::clWhite);
    std::vector<const TChartPane*> shown;
    int fixed = 0;
    for (int i = 0; i < view.PaneCount(); ++i)
        if (view.Pane(i).Visible) {
            shown.push_back(&view.Pane(i));
            if (view.Pane(i).HeightType == htPixels)
                fixed += view.Pane(i).Height;
        }
    int autoCount = 0;
    for (const TChartPane* p : shown)
        autoCount += p->HeightType == htAuto;
    // Fixed panes keep their pixels and auto panes share the rest equally. For example, 1000
    // pixels with one 200-pixel pane and two auto panes give 400 each.
    const int autoHeight = autoCount ? std::max(0, rect.Height() - fixed) / autoCount : 0;
    int top = rect.Top;
    for (size_t i = 0; i < shown.size(); ++i) {
        const TChartPane& pane = *shown[i];
        int height = pane.HeightType == htPixels ? pane.Height : autoHeight;
        // The last pane stretches to the bottom, taking any rounding remainder. Every pane is cut
        // at the rectangle's bottom.
        if (i + 1 == shown.size())
            height = std::max(height, rect.Bottom - top);
        PaintPane(view, pane, canvas, vcl::Rect(rect.Left, top, rect.Right, std::min(rect.Bottom, top + height)));
        top += height;
    }
    // Smoothing and clipping are reset so drawing after the chart starts from a plain canvas.
    canvas.SetSmoothing(false);
    canvas.ResetClipRect();
}

} // namespace chart
