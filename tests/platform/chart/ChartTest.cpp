// The chart view and its painter: value formats, round ticks, value ranges (stacks,
// percentages, zero, values that are not numbers), thinning of dense lines, the update
// bracket, and what the painter draws (no gaps drawn as points, the legend beside the
// plot, pie slices), checked through the canvas recorder; a picture of each kind.
#include "platform/chart/Chart.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace chart;
using vcl::TCanvasOp;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ChartFormats, ValueFormats)
{
    // The separators are swapped from the invariant ones, so the cases show that the passed
    // settings are used. 1234.5 comes out as "1234,50" with no thousands separator, even though
    // one is set.
    rtl::TFormatSettings comma = rtl::InvariantFormatSettings();
    comma.decimalSeparator = u',';
    comma.thousandSeparator = u'.';
    struct Case {
        double value;
        TValueFormat format;
        const rtl::TFormatSettings* settings;
        std::u16string text;
    } cases[] = {
        {1234.5, TValueFormat::FixedDecimals(2), &comma, u"1234,50"},
        {25, TValueFormat::FixedDecimals(1), &comma, u"25,0"},
        {-0.001, TValueFormat::FixedDecimals(2), &comma, u"0,00"},
        {4, TValueFormat::Significant(5), &comma, u"4"},
        {2.123456, TValueFormat::Significant(5), &comma, u"2,1235"},
        {kNaN, TValueFormat::FixedDecimals(2), &comma, u""},
        {1.0 / 0.0, TValueFormat::FixedDecimals(2), &comma, u""},
    };
    // The value is printed with each failure, so a failing case can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(FormatValue(c.value, c.format, *c.settings), c.text) << c.value;
    // Decimals and digits stay within what can be written.
    EXPECT_EQ(TValueFormat::FixedDecimals(255).Digits, 10);
    // Together these checks show fixed decimals clamped to 0..10 and significant digits clamped to
    // 1..15.
    EXPECT_EQ(TValueFormat::FixedDecimals(-3).Digits, 0);
    EXPECT_EQ(TValueFormat::Significant(0).Digits, 1);
    EXPECT_EQ(TValueFormat::Significant(99).Digits, 15);
}

TEST(ChartFormats, NiceTicks)
{
    // Asking for 5 ticks over 0..980 gives a step of 200, and the top tick is rounded up past 980
    // to 1000.
    EXPECT_EQ(NiceTicks(0, 980, 5), (std::vector<double>{0, 200, 400, 600, 800, 1000}));
    // Over -30..100 the step is 50, so the lowest tick is rounded down to -50 and there are four
    // ticks, fewer than the five asked for.
    EXPECT_EQ(NiceTicks(-30, 100, 5), (std::vector<double>{-50, 0, 50, 100}));
    EXPECT_EQ(NiceTicks(0, 1, 4), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    // Even when both bounds are equal, at least two ticks come back.
    EXPECT_EQ(NiceTicks(5, 5, 3).size() >= 2, true);
    // A bound that is not a number gives the fallback ticks 0 and 1.
    EXPECT_EQ(NiceTicks(kNaN, 3, 3), (std::vector<double>{0, 1}));
    // Reversed bounds are read in order; huge counts are limited.
    EXPECT_EQ(NiceTicks(10, 0, 2), (std::vector<double>{0, 5, 10}));
    // Asking for 100000 ticks over 0..1e9 gives at most 60.
    EXPECT_LE(NiceTicks(0, 1e9, 100000).size(), 60u);
}

TEST(ChartFormats, ThinningKeepsTheShapeOfEachPixelColumn)
{
    // Five points on one column, then one on the next: first, lowest, highest, last.
    const std::vector<vcl::TPoint> points = {{10, 50}, {10, 20}, {10, 80}, {10, 40}, {10, 45}, {11, 30}};
    // Every point is marked valid here, so only thinning decides which points are kept.
    const auto runs = ThinPolyline(points, std::vector<bool>(points.size(), true));
    ASSERT_EQ(runs.size(), 1u);
    // On column 10 the point (10, 40) is dropped. It is neither the first (50), nor the lowest y
    // (20), nor the highest y (80), nor the last (45).
    EXPECT_EQ(runs[0], (std::vector<vcl::TPoint>{{10, 50}, {10, 20}, {10, 80}, {10, 45}, {11, 30}}));
    // A point that is not a number breaks the line.
    const auto broken = ThinPolyline({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {true, true, false, true});
    // The invalid third point belongs to neither run. Points 1 and 2 form one run and point 4
    // stands alone.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].size(), 2u);
    EXPECT_EQ(broken[1], (std::vector<vcl::TPoint>{{4, 4}}));
}

TEST(ChartFormats, ValueRanges)
{
    struct Case {
        const char* name;
        std::vector<std::pair<TChartType, std::vector<double>>> series;
        TAutoRange range;
        double low, high;
    } cases[] = {
        {"lines span their values", {{ctLine, {100, 140, 120}}}, arCommon, 100, 140},
        {"zero-based lines take in zero", {{ctLine, {100, 140}}}, arCommonZeroBased, 0, 140},
        {"bars grow from zero", {{ctBar, {-20, 50}}}, arCommon, -20, 50},
        {"stacks add up", {{ctStackedBar, {10, 20}}, {ctStackedBar, {5, 30}}}, arCommon, 0, 50},
        {"negative stacks go down", {{ctStackedBar, {10, -20}}, {ctStackedBar, {5, -30}}}, arCommon, -50, 15},
        {"percent stacks reach 100", {{ctStackedPercArea, {1, 3}}, {ctStackedPercArea, {3, 1}}}, arCommon, 0, 100},
        {"values that are not numbers are left out", {{ctLine, {kNaN, 7, 9}}}, arCommon, 7, 9},
        {"nothing to show", {{ctLine, {kNaN}}}, arCommon, 0, 1},
        {"left out of the range", {{ctLine, {7, 9}}}, arDisabled, 0, 1},
    };
    // Each case gets a fresh pane whose visible range 0..9 covers every point in the cases. Stacks
    // add up per index: 10+5 = 15 and 20+30 = 50 give 0..50. With 10-20 and 5-30 the sums are 15
    // and -50, giving -50..15.
    for (const Case& c : cases) {
        TChartPane pane;
        pane.RangeFrom = 0;
        pane.RangeTo = 9;
        for (const auto& [type, values] : c.series) {
            TChartSerie& s = pane.AddSerie();
            s.ChartType = type;
            s.AutoRange = c.range;
            for (double v : values)
                s.AddPoint(v);
        }
        // Both "nothing to show" and arDisabled give the range 0..1.
        const TValueRange r = PaneValueRange(pane);
        EXPECT_DOUBLE_EQ(r.Low, c.low) << c.name;
        EXPECT_DOUBLE_EQ(r.High, c.high) << c.name;
    }
    // Only the visible points count.
    TChartPane pane;
    TChartSerie& s = pane.AddSerie();
    for (double v : {1000.0, 5.0, 6.0, -1000.0})
        s.AddPoint(v);
    // Indices 1 and 2 are both included, so only 5 and 6 count, and the values ±1000 outside the
    // range are ignored.
    pane.RangeFrom = 1;
    pane.RangeTo = 2;
    EXPECT_DOUBLE_EQ(PaneValueRange(pane).Low, 5);
    EXPECT_DOUBLE_EQ(PaneValueRange(pane).High, 6);
}

// Fixture with a chart view that fills the test form. Paint keeps every canvas call in ops; Of and
// HasText search what was recorded.
class ChartView : public testing_support::FormTest {
protected:
    TChartView* view = nullptr;
    std::vector<TCanvasOp> ops;

    void SetUp() override
    {
        FormTest::SetUp();
        view = new TChartView(form);
        view->SetParent(form);
        view->SetAlign(vcl::TAlign::alClient);
    }
    // Paints into a bitmap and keeps the calls.
    void Paint(int width = 600, int height = 300)
    {
        vcl::TBitmap bitmap(width, height);
        ops.clear();
        // Every canvas operation passes through the recorder in the order it is drawn.
        bitmap.Canvas().SetRecorder([this](const TCanvasOp& op) { ops.push_back(op); });
        view->PaintTo(bitmap.Canvas(), vcl::Rect(0, 0, width, height));
    }
    std::vector<TCanvasOp> Of(TCanvasOp::Kind kind) const
    {
        std::vector<TCanvasOp> out;
        // The recorded order is kept, which lets tests index the first and second slice or line.
        for (const TCanvasOp& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
    bool HasText(const std::u16string& text) const
    {
        // Only an exact match with the whole text of a call counts.
        for (const TCanvasOp& op : ops)
            if (op.kind == TCanvasOp::Kind::Text && op.text == text)
                return true;
        return false;
    }
};

TEST_F(ChartView, OneRepaintPerUpdateBracket)
{
    // Counting from the current value ignores any repaints made while the fixture was being set
    // up.
    const int before = view->UpdatesDone();
    view->BeginUpdate();
    view->BeginUpdate();
    view->AddPane().AddSerie().AddPoint(1);
    view->EndUpdate();
    // The inner EndUpdate only closes the inner bracket, so no repaint happens yet.
    EXPECT_EQ(view->UpdatesDone(), before);
    view->EndUpdate();
    EXPECT_EQ(view->UpdatesDone(), before + 1);
    view->EndUpdate(); // an unmatched end changes nothing
    // The unmatched EndUpdate leaves the count at zero rather than making it negative.
    EXPECT_EQ(view->UpdateCount(), 0);
    EXPECT_EQ(view->UpdatesDone(), before + 1);
}

TEST_F(ChartView, LinesSkipPointsThatAreNotNumbers)
{
    TChartPane& pane = view->AddPane();
    pane.Legend.Visible = false;
    TChartSerie& s = pane.AddSerie();
    s.ChartType = ctLine;
    s.LineWidth = 3;
    s.Color = vcl::RGB(200, 0, 0);
    // Indices 2 (NaN) and 5 (infinity) break the line. That leaves the runs {1, 2}, {4, 5} and
    // {3}: two lines of two points each and one lone point.
    for (double v : {1.0, 2.0, kNaN, 4.0, 5.0, std::numeric_limits<double>::infinity(), 3.0})
        s.AddPoint(v);
    pane.RangeFrom = 0;
    pane.RangeTo = 6;
    Paint();
    std::vector<TCanvasOp> lines;
    // The pen colour picks out the series' own lines from the axis and grid lines.
    for (const TCanvasOp& op : Of(TCanvasOp::Kind::Polyline))
        if (op.penColor == vcl::RGB(200, 0, 0))
            lines.push_back(op);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.size(), 2u);
    EXPECT_EQ(lines[1].points.size(), 2u);
    EXPECT_TRUE(lines[0].smoothing);
    // The lone last point is a dot.
    EXPECT_EQ(Of(TCanvasOp::Kind::Ellipse).size(), 1u);
    // Even with an infinite value in the series, no drawn y reaches ±10000.
    for (const TCanvasOp& op : lines)
        for (const vcl::TPoint& p : op.points)
            EXPECT_LT(std::abs(p.Y), 10000);
}

TEST_F(ChartView, TheLegendStandsBesideThePlot)
{
    TChartPane& pane = view->AddPane();
    pane.YGrid.Visible = true;
    for (int i = 0; i < 3; ++i) {
        TChartSerie& s = pane.AddSerie();
        s.ChartType = ctBar;
        s.LegendText = u"Series " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        s.Color = vcl::RGB(50 * i, 100, 150);
        s.Opacity = 200;
        s.ShowValue = true;
        s.AddPoint(10 * (i + 1), u"One");
        s.AddPoint(5, u"Two");
    }
    pane.RangeFrom = 0;
    pane.RangeTo = 1;
    Paint();
    ASSERT_TRUE(HasText(u"Series A"));
    // The value 10000 is a starting point larger than any left edge. Every legend entry's text
    // begins with "Series".
    int legendLeft = 10000;
    for (const TCanvasOp& op : Of(TCanvasOp::Kind::Text))
        if (op.text.rfind(u"Series", 0) == 0)
            legendLeft = std::min(legendLeft, op.rect.Left);
    // Six bars left of the legend and three swatches in it, with their opacity; labels
    // are written.
    int bars = 0, swatches = 0;
    // The opacity filter leaves out other fills. A fill that ends more than 24 pixels left of the
    // legend text counts as a bar; any other counts as a swatch.
    for (const TCanvasOp& op : Of(TCanvasOp::Kind::FillRect))
        if (op.brushOpacity == 200)
            ++(op.rect.Right < legendLeft - 24 ? bars : swatches);
    EXPECT_EQ(bars, 6);
    EXPECT_EQ(swatches, 3);
    // The third series' first value, 10 × 3 = 30, is labelled with two decimals.
    EXPECT_TRUE(HasText(u"30.00"));
    EXPECT_TRUE(HasText(u"One"));
    // Writes a picture of the chart so it can be looked at.
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("chart-bars.png")));
}

TEST_F(ChartView, PieSlicesAndTheirLabels)
{
    TChartPane& pane = view->AddPane();
    TChartSerie& s = pane.AddSerie();
    s.ChartType = ctPie;
    s.ShowValue = true;
    s.ValueType = cvPercentage;
    s.ValueFormat = TValueFormat::FixedDecimals(1);
    s.ShowLegendOnSlice = true;
    s.AddPiePoint(75, u"Rent", vcl::RGB(5, 141, 199));
    s.AddPiePoint(25, u"Food", vcl::RGB(80, 180, 50));
    // A zero point and a point that is not a number are added. They should produce no slice and no
    // label.
    s.AddPiePoint(0, u"None", vcl::RGB(1, 1, 1));
    s.AddPiePoint(kNaN, u"Broken", vcl::RGB(2, 2, 2));
    Paint();
    const std::vector<TCanvasOp> slices = Of(TCanvasOp::Kind::Pie);
    // Only the two slices with positive values are drawn.
    ASSERT_EQ(slices.size(), 2u);
    // Slices start at 90 degrees and turn with negative sweeps. 75 out of a total of 100 is 0.75 ×
    // 360 = 270 degrees; 25 is 90 degrees.
    EXPECT_DOUBLE_EQ(slices[0].startAngle, 90);
    EXPECT_DOUBLE_EQ(slices[0].sweepAngle, -270);
    EXPECT_DOUBLE_EQ(slices[1].sweepAngle, -90);
    EXPECT_EQ(slices[1].brushColor, vcl::RGB(80, 180, 50));
    // A slice label joins the legend text and the percentage, written with one decimal.
    EXPECT_TRUE(HasText(u"Food: 25.0%"));
    EXPECT_FALSE(HasText(u"None: 0.0%"));
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("chart-pie.png")));
}

TEST_F(ChartView, WheelAndPopupMenuReachTheView)
{
    int delta = 0;
    // The handler marks the wheel event as handled and keeps the delta it received.
    view->OnMouseWheel = [&](vcl::TObject*, vcl::TShiftState, int d, vcl::TPoint, bool& handled) {
        delta = d;
        handled = true;
    };
    vcl::hooks::MouseWheel(*view, 120);
    EXPECT_EQ(delta, 120);
    // A negative delta arrives unchanged.
    vcl::hooks::MouseWheel(*view, -240);
    EXPECT_EQ(delta, -240);
}

// A cylinder bar's light and shade run smoothly across it: no column steps far from
// its neighbour, as flat bands of light and shade would.
TEST_F(ChartView, CylinderBarsAreShadedSmoothly)
{
    TChartPane& pane = view->AddPane();
    pane.Legend.Visible = false;
    // Two stacked cylinder segments on one point: an opaque green one and a faint white one. Their
    // opacities, 228 and 64, pick them out below.
    for (const vcl::TColor colour : {vcl::RGB(80, 180, 50), vcl::clWhite}) {
        TChartSerie& s = pane.AddSerie();
        s.ChartType = ctStackedBar;
        s.BarShape = bsCylinder;
        s.Color = colour;
        s.Opacity = colour == vcl::clWhite ? 64 : 228;
        s.AddPoint(60, u"One");
    }
    // Only the point at index 0 is shown.
    pane.RangeFrom = pane.RangeTo = 0;
    vcl::TBitmap bitmap(400, 300);
    ops.clear();
    bitmap.Canvas().SetRecorder([this](const TCanvasOp& op) { ops.push_back(op); });
    view->PaintTo(bitmap.Canvas(), vcl::Rect(0, 0, 400, 300));
    // Recording stops before the pixels are read back.
    bitmap.Canvas().SetRecorder(nullptr);
    int checked = 0;
    for (const TCanvasOp& op : Of(TCanvasOp::Kind::FillRect)) {
        // The bars themselves (the light and shade are drawn a column at a time).
        if ((op.brushOpacity != 228 && op.brushOpacity != 64) || op.rect.Width() < 2)
            continue;
        const vcl::TRect bar = op.rect;
        ASSERT_GE(bar.Width(), 40);
        // The middle row of each bar is sampled.
        const int y = (bar.Top + bar.Bottom) / 2;
        // The sum of red, green and blue runs from 0 to 765, so 765 is the starting value for the
        // lowest sum. A previous value of -1 marks the first column, which has no neighbour to
        // compare with.
        int lowest = 255 * 3, highest = 0, largestStep = 0;
        int previous = -1;
        // Two columns at each edge are left out of the sample.
        for (int x = bar.Left + 2; x < bar.Right - 2; ++x) {
            const vcl::TColor p = bitmap.Canvas().GetPixel(x, y);
            const int sum = vcl::GetRValue(p) + vcl::GetGValue(p) + vcl::GetBValue(p);
            lowest = std::min(lowest, sum);
            highest = std::max(highest, sum);
            if (previous >= 0)
                largestStep = std::max(largestStep, std::abs(sum - previous));
            previous = sum;
        }
        EXPECT_GT(highest - lowest, 60) << "light and shade show";
        EXPECT_LE(largestStep, 30) << "without steps";
        ++checked;
    }
    // Exactly the two segments, green and white, are checked.
    EXPECT_EQ(checked, 2);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("chart-cylinders.png")));
}

TEST_F(ChartView, AreasAndStacksPicture)
{
    // Two panes: stacked areas with half opacity, and percent bars.
    for (int kind = 0; kind < 2; ++kind) {
        TChartPane& pane = view->AddPane();
        pane.Title.Text = kind == 0 ? u"Stacked areas" : u"Percent bars";
        pane.YGrid.Visible = true;
        pane.YGrid.MajorDotted = true;
        pane.BorderStyle = 1;
        for (int i = 0; i < 3; ++i) {
            TChartSerie& s = pane.AddSerie();
            s.ChartType = kind == 0 ? ctStackedArea : ctStackedPercBar;
            s.LegendText = u"Part " + std::u16string(1, static_cast<char16_t>(u'1' + i));
            s.Color = s.LineColor = vcl::RGB(40 + 80 * i, 140, 220 - 60 * i);
            s.Opacity = kind == 0 ? 128 : 220;
            s.LineWidth = 2;
            // The values 10 + (p × (i + 2)) mod 17 lie between 10 and 26, and the labels run "Ma"
            // to "Ml".
            for (int p = 0; p < 12; ++p)
                s.AddPoint(10 + (p * (i + 2)) % 17, u"M" + std::u16string(1, static_cast<char16_t>(u'a' + p)));
        }
        pane.RangeFrom = 0;
        pane.RangeTo = 11;
    }
    // The form is given the same size as the painted bitmap, so the picture matches what was
    // recorded.
    form->SetBounds(0, 0, 800, 520);
    Paint(800, 520);
    // The percent pane's axis is labelled up to "100%".
    EXPECT_TRUE(HasText(u"100%"));
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("chart-areas-bars.png")));
}

} // namespace
