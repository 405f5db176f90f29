// The chart frame: binding, the chart models it builds from a report (summary as pie
// and bars, trend panes with prices and the 65-series cap), the budget history chart
// (expense and savings budgets over, under and at target, depth over gaps, the
// average), zoom limits, the x-axis labels it draws and the print geometry; and a
// budget chart rendered for a look.
#include "platform/vcl/Printers.h"
#include "reports/ChartFrame.h"
#include "tests/reports/ReportsFixture.h"

#include <cmath>

namespace {

using namespace reports_test;
using chart::TChartPane;
using chart::TChartSerie;
using History = kelbo::TBudget::TBudgetHistory;

class ChartFrameTest : public ReportsTest {
protected:
    vcl::TForm* form = nullptr;
    TChartFrame* frame = nullptr;

    void SetUp() override
    {
        ReportsTest::SetUp();
        form = new vcl::TForm(nullptr);
        form->SetBounds(0, 0, 900, 520);
        frame = new TChartFrame(form);
        frame->SetParent(form);
        frame->Init(form->Handle(), u"Test_Charts");
        frame->Localize();
    }
    void TearDown() override
    {
        vcl::FreeAndNil(form);
        ReportsTest::TearDown();
    }
    chart::TChartView& Chart() { return *frame->Chart; }

    // A report of n series with totals and two periods.
    static reports::TReportData Report(int n, bool ownColour = false)
    {
        reports::TReportData d;
        for (int i = 0; i < n; ++i) {
            reports::TTrendData s(static_cast<uint64_t>(1000 + i), 2);
            s.Name = u"S" + rtl::IntToText(i);
            s.TotalAmount = 100 - i;
            s.Values = {{4, 10}, {0, 5}};
            s.HasColor = ownColour && i == 0;
            s.Color = 0x123456;
            d.Series.push_back(s);
        }
        d.PeriodCount = 2;
        d.PeriodLabels = {u"January 2024", u"February 2024"};
        return d;
    }
    void Options(int32_t bars, int32_t style, uint8_t legend, uint8_t values, uint8_t amount, uint8_t quantity,
                 uint8_t price, int8_t stacking, uint8_t incomeExpense)
    {
        frame->SetOptions(bars, style, legend, values, amount, quantity, price, stacking, incomeExpense);
    }
    static History Period(int month, double target, double actual, uint8_t inRange = 1)
    {
        History h;
        h.start = Day(month, 1);
        h.end = ADate(Day(month + 1, 1).value - 1);
        h.target = target;
        h.actual = actual;
        h.inRange = inRange;
        return h;
    }
    static std::vector<double> Values(const TChartSerie& s)
    {
        std::vector<double> out;
        for (const auto& p : s.Points)
            out.push_back(p.Value);
        return out;
    }
};

TEST_F(ChartFrameTest, BindingAndClearing)
{
    TChartFrame unbound(nullptr);
    // Before Init: Clear and the charts leave the design-time series alone.
    unbound.Clear();
    unbound.ShowSummaryChart(Report(2), usd);
    ASSERT_EQ(unbound.Chart->PaneCount(), 1);
    EXPECT_EQ(unbound.Chart->Pane(0).SerieCount(), 3);
    // A second Init keeps the first binding; after Release a new one takes effect.
    unbound.Init(form->Handle(), u"First");
    unbound.Init(0, u"Second");
    EXPECT_EQ(unbound.Section(), u"First");
    EXPECT_EQ(unbound.Host(), form->Handle());
    unbound.Release();
    EXPECT_FALSE(unbound.Initialized());
    unbound.Init(0, u"Second");
    EXPECT_EQ(unbound.Section(), u"Second");
    // Clear: the first pane's series go, in one update.
    const int before = unbound.Chart->UpdatesDone();
    unbound.Clear();
    EXPECT_EQ(unbound.Chart->Pane(0).SerieCount(), 0);
    EXPECT_EQ(unbound.Chart->Pane(0).YAxis.Size, 80);
    EXPECT_EQ(unbound.Chart->UpdatesDone(), before + 1);
}

TEST_F(ChartFrameTest, ValueFormatsAndColours)
{
    const uint64_t yen = AddCurrency(u"JPY", u"\u00A5", 0);
    const uint64_t damaged = AddCurrency(u"XXX", u"?", 200);
    EXPECT_EQ(frame->CurrencyValueFormat(usd), chart::TValueFormat::FixedDecimals(2));
    EXPECT_EQ(frame->CurrencyValueFormat(yen), chart::TValueFormat::FixedDecimals(0));
    EXPECT_EQ(frame->CurrencyValueFormat(999999), chart::TValueFormat::FixedDecimals(2));
    EXPECT_EQ(frame->CurrencyValueFormat(checking), chart::TValueFormat::FixedDecimals(2));
    // A stored decimal count is a byte: it is limited to 10.
    EXPECT_EQ(frame->CurrencyValueFormat(damaged).Digits, 10);
    reports::TTrendData s;
    EXPECT_EQ(frame->SeriesColor(s, 0), vcl::RGB(5, 141, 199));
    EXPECT_EQ(frame->SeriesColor(s, 12), vcl::RGB(5, 141, 199));
    EXPECT_EQ(frame->SeriesColor(s, 5), vcl::RGB(100, 229, 114));
    s.HasColor = 1;
    s.Color = vcl::RGB(1, 2, 3);
    EXPECT_EQ(frame->SeriesColor(s, 5), vcl::RGB(1, 2, 3));
}

TEST_F(ChartFrameTest, SummaryCharts)
{
    reports::TReportData d = Report(6);
    d.Series[1].Visible = 0;
    d.Series[3].Visible = 0;
    d.Series[4].Visible = 0;
    // Bars of the shown series at positions 0, 2 and 5 keep their palette colours.
    Options(1, 0, 1, 1, 1, 0, 0, 0, 0);
    frame->Clear();
    frame->ShowSummaryChart(d, usd);
    ASSERT_EQ(Chart().PaneCount(), 1);
    const TChartPane& bars = Chart().Pane(0);
    const TChartSerie& bar = bars.Serie(0);
    EXPECT_EQ(bar.ChartType, chart::ctBar);
    EXPECT_EQ(bar.ValueType, chart::cvNormal);
    EXPECT_EQ(Values(bar), (std::vector<double>{100, 98, 95}));
    EXPECT_EQ(bar.Points[1].Color, frame->Palette()[2]);
    EXPECT_EQ(bar.Points[2].Color, frame->Palette()[5]);
    EXPECT_EQ(frame->AxisLabels(), (std::vector<std::u16string>{u"S0", u"S2", u"S5"}));
    EXPECT_EQ(bars.RangeFrom, 0);
    EXPECT_EQ(bars.RangeTo, 2);
    EXPECT_FALSE(bar.ShowInLegend);
    EXPECT_EQ(frame->ZoomLevel(), 0);

    // A pie: percentages with one decimal, or amounts in the currency's decimals.
    Options(0, 0, 1, 0, 1, 0, 0, 0, 0);
    frame->ShowSummaryChart(d, usd);
    const TChartSerie& pie = Chart().Pane(0).Serie(0);
    EXPECT_EQ(pie.ChartType, chart::ctPie);
    EXPECT_EQ(pie.ValueType, chart::cvPercentage);
    EXPECT_EQ(pie.ValueFormat, chart::TValueFormat::FixedDecimals(1));
    EXPECT_TRUE(pie.ShowLegendOnSlice);
    EXPECT_EQ(Chart().Pane(0).XAxis.Position, chart::xNone);
    EXPECT_EQ(pie.Points[2].LegendText, u"S5");
    EXPECT_EQ(chart::FormatValue(25.0, pie.ValueFormat, Chart().FormatSettings), u"25.0");
    Options(0, 0, 0, 1, 1, 0, 0, 0, 0);
    frame->ShowSummaryChart(d, usd);
    EXPECT_EQ(Chart().Pane(0).Serie(0).ValueType, chart::cvNormal);
    EXPECT_EQ(chart::FormatValue(1234.5, Chart().Pane(0).Serie(0).ValueFormat, Chart().FormatSettings), u"1234.50");
    EXPECT_FALSE(Chart().Pane(0).Serie(0).ShowLegendOnSlice);

    // Every series hidden: no slices, no bars, the range 0 to -1.
    for (auto& s : d.Series)
        s.Visible = 0;
    frame->ShowSummaryChart(d, usd);
    EXPECT_TRUE(Chart().Pane(0).Serie(0).Points.empty());
    Options(1, 0, 0, 0, 1, 0, 0, 0, 0);
    frame->ShowSummaryChart(d, usd);
    EXPECT_TRUE(frame->AxisLabels().empty());
    EXPECT_EQ(Chart().Pane(0).RangeTo, -1);
}

TEST_F(ChartFrameTest, TrendCharts)
{
    reports::TReportData d = Report(70);
    // Amount and price panes (the quantity pane hidden): titles on top, wide y axes.
    Options(0, 1, 1, 1, 1, 0, 1, 1, 1);
    frame->ShowTrendChart(d, usd);
    ASSERT_EQ(Chart().PaneCount(), 3);
    const TChartPane& amount = Chart().Pane(0);
    const TChartPane& quantity = Chart().Pane(1);
    const TChartPane& price = Chart().Pane(2);
    EXPECT_TRUE(amount.Visible);
    EXPECT_FALSE(quantity.Visible);
    EXPECT_EQ(quantity.SerieCount(), 0);
    EXPECT_EQ(amount.Title.Position, chart::tTop);
    EXPECT_EQ(amount.YAxis.Size, 100);
    EXPECT_FALSE(amount.YAxis.AutoSize);
    // Seventy shown series: each pane draws the first sixty-five.
    EXPECT_EQ(amount.SerieCount(), TChartFrame::kMaxTrendSeries);
    const TChartSerie& first = amount.Serie(0);
    EXPECT_EQ(first.ChartType, chart::ctStackedBar);
    EXPECT_EQ(first.Opacity, 220);
    EXPECT_EQ(first.ValueWidth, 100);
    EXPECT_EQ(first.AutoRange, chart::arCommonZeroBased);
    EXPECT_TRUE(first.YAxisVisible);
    EXPECT_FALSE(amount.Serie(1).YAxisVisible);
    EXPECT_EQ(amount.Serie(12).Color, frame->Palette()[0]);
    EXPECT_EQ(Values(first), (std::vector<double>{10, 5}));
    // Price: amount / quantity, 0 without a quantity; labelled in the currency.
    EXPECT_EQ(Values(price.Serie(0)), (std::vector<double>{2.5, 0}));
    EXPECT_EQ(chart::FormatValue(2.5, price.Serie(0).ValueFormat, Chart().FormatSettings), u"2.50");
    EXPECT_EQ(frame->AxisLabels(), d.PeriodLabels);
    EXPECT_EQ(amount.RangeTo, 1);
    EXPECT_TRUE(amount.Options & chart::poMoving);

    // Only the amount pane: no title, an automatic y axis; quantities through 5 digits.
    Options(0, 2, 0, 0, 1, 0, 0, 2, 0);
    frame->ShowTrendChart(Report(3), usd);
    EXPECT_EQ(Chart().Pane(0).Title.Position, chart::tNone);
    EXPECT_TRUE(Chart().Pane(0).YAxis.AutoSize);
    EXPECT_EQ(Chart().Pane(0).Serie(0).ChartType, chart::ctStackedPercArea);
    EXPECT_EQ(Chart().Pane(0).Serie(0).AutoRange, chart::arCommon);
    EXPECT_FALSE(Chart().Pane(0).Legend.Visible);
    Options(0, 0, 1, 0, 1, 1, 0, 0, 1);
    frame->ShowTrendChart(Report(3), usd);
    EXPECT_EQ(Chart().Pane(1).Serie(0).ValueFormat, chart::TValueFormat::Significant(5));
    EXPECT_EQ(Values(Chart().Pane(1).Serie(0)), (std::vector<double>{4, 0}));
    // Lines stay plain lines whatever the stacking says.
    Options(0, 0, 1, 0, 1, 0, 0, 2, 1);
    frame->ShowTrendChart(Report(2), usd);
    EXPECT_EQ(Chart().Pane(0).Serie(0).ChartType, chart::ctLine);
    EXPECT_EQ(Chart().Pane(0).Serie(0).LineWidth, 3);
}

TEST_F(ChartFrameTest, BudgetHistory)
{
    struct Case {
        const char* name;
        uint8_t expense;
        double target, actual;
        double bar, excess, remainder;
        bool excessInLegend;
        const char16_t* excessName;
    } cases[] = {
        {"expense over", 1, -100, -120, 100, 20, 0, true, u"Overexpenditure"},
        {"expense under", 1, -100, -80, 80, 0, 20, false, u"Overexpenditure"},
        {"expense equal", 1, -100, -100, 100, 0, 0, false, u"Overexpenditure"},
        {"savings over", 0, 100, 120, 100, 20, 0, true, u"Saved"},
        {"savings under", 0, 100, 80, 80, 0, 20, false, u"Saved"},
        {"savings equal", 0, 100, 100, 100, 0, 0, false, u"Saved"},
    };
    for (const Case& c : cases) {
        frame->Clear();
        frame->ShowBudgetChart(c.expense, {Period(1, c.target, c.actual)}, usd, 7);
        const TChartPane& pane = Chart().Pane(0);
        // One period: no average line.
        ASSERT_EQ(pane.SerieCount(), 3) << c.name;
        EXPECT_EQ(Values(pane.Serie(0)), (std::vector<double>{c.bar})) << c.name;
        EXPECT_EQ(Values(pane.Serie(1)), (std::vector<double>{c.excess})) << c.name;
        EXPECT_EQ(Values(pane.Serie(2)), (std::vector<double>{c.remainder})) << c.name;
        EXPECT_EQ(pane.Serie(1).ShowInLegend, c.excessInLegend) << c.name;
        EXPECT_EQ(pane.Serie(1).LegendText, c.excessName) << c.name;
        EXPECT_EQ(pane.Serie(1).Color, c.expense ? vcl::RGB(240, 86, 59) : vcl::RGB(5, 141, 199)) << c.name;
        EXPECT_EQ(pane.Serie(0).BarShape, chart::bsCylinder);
        EXPECT_EQ(pane.Serie(0).Points[0].XAxisText, u"January 2024");
    }
}

TEST_F(ChartFrameTest, BudgetDepthAverageAndEmptyHistory)
{
    // Depth 3 over records in range 1, 0, 1 at the end: two periods, oldest first; the
    // record before them is not looked at.
    const std::vector<History> history = {Period(1, 100, 50), Period(2, 100, 80), Period(3, 100, 0, 0),
                                          Period(4, 100, 120)};
    frame->Clear();
    frame->ShowBudgetChart(0, history, usd, 3);
    const TChartPane& pane = Chart().Pane(0);
    EXPECT_EQ(Values(pane.Serie(0)), (std::vector<double>{80, 100}));
    EXPECT_EQ(frame->AxisLabels(), (std::vector<std::u16string>{u"February 2024", u"April 2024"}));
    EXPECT_EQ(pane.RangeFrom, 0);
    EXPECT_EQ(pane.RangeTo, 1);
    EXPECT_TRUE(pane.SerieValueTotals);
    ASSERT_EQ(pane.SerieCount(), 4);
    // The average of the actual amounts (80 and 120), a horizontal line.
    const TChartSerie& average = pane.Serie(3);
    EXPECT_EQ(Values(average), (std::vector<double>{100, 100}));
    EXPECT_EQ(average.Name, u"Average");
    EXPECT_EQ(average.LegendText, u"Average: " + db().FormatAmount(100, usd, true));
    EXPECT_EQ(average.LineColor, vcl::clBlack);

    // Three periods of an expense budget with actual 80, 120 and 100: average 100.
    frame->Clear();
    frame->ShowBudgetChart(1, {Period(5, -100, -80), Period(6, -100, -120), Period(7, -100, -100)}, usd, 7);
    EXPECT_EQ(Values(Chart().Pane(0).Serie(3)), (std::vector<double>(3, 100)));

    // Without Clear a second chart adds a second set of series.
    frame->ShowBudgetChart(1, {Period(5, -100, -80)}, usd, 7);
    EXPECT_EQ(Chart().Pane(0).SerieCount(), 7);

    // An empty history: three bar series without bars, no average, the range 0 to -1.
    frame->Clear();
    frame->ShowBudgetChart(1, {}, usd, 7);
    EXPECT_EQ(Chart().Pane(0).SerieCount(), 3);
    EXPECT_TRUE(Chart().Pane(0).Serie(0).Points.empty());
    EXPECT_EQ(Chart().Pane(0).RangeTo, -1);
    EXPECT_EQ(frame->ZoomLevel(), 0);
}

TEST_F(ChartFrameTest, ZoomLimits)
{
    reports::TReportData d = Report(1);
    for (auto& s : d.Series)
        s.Values.assign(5, {1, 1});
    Options(0, 0, 0, 0, 1, 0, 0, 0, 0);
    frame->ShowTrendChart(d, usd);
    // Points 0 to 4: one zoom in shows 1 to 3, a second is refused (3 - 1 < 4).
    frame->Zoom(1);
    EXPECT_EQ(Chart().Pane(0).RangeFrom, 1);
    EXPECT_EQ(Chart().Pane(0).RangeTo, 3);
    frame->Zoom(1);
    EXPECT_EQ(Chart().Pane(0).RangeFrom, 1);
    EXPECT_EQ(frame->ZoomLevel(), 1);
    // Hidden panes move with the first one.
    EXPECT_EQ(Chart().Pane(1).RangeFrom, 1);

    // From a fresh chart: two zoom outs widen by two points at each end, a third is
    // refused; a wheel delta of 0 zooms out.
    frame->ShowTrendChart(d, usd);
    frame->Zoom(-1);
    bool handled = false;
    frame->ChartMouseWheel(0, handled);
    EXPECT_TRUE(handled);
    frame->Zoom(-1);
    EXPECT_EQ(Chart().Pane(0).RangeFrom, -2);
    EXPECT_EQ(Chart().Pane(0).RangeTo, 6);
    EXPECT_EQ(frame->ZoomLevel(), -2);

    // On a wide range at most twenty-one zoom ins in a row succeed.
    for (auto& s : d.Series)
        s.Values.assign(200, {1, 1});
    frame->ShowTrendChart(d, usd);
    for (int i = 0; i < 30; ++i)
        frame->BtZoomInClick();
    EXPECT_EQ(frame->ZoomLevel(), 21);
    EXPECT_EQ(Chart().Pane(0).RangeFrom, 21);
    // The wheel over the chart and the menu reach the same steps.
    vcl::hooks::MouseWheel(*frame->Chart, -120);
    EXPECT_EQ(frame->ZoomLevel(), 20);
    vcl::hooks::PickPopupItem(u"BtZoomOut");
    frame->ZoomMenu->Popup(0, 0);
    EXPECT_EQ(frame->ZoomLevel(), 19);
}

TEST_F(ChartFrameTest, AxisLabelsAlternateBetweenTwoRows)
{
    frame->Clear();
    frame->ShowBudgetChart(0, {Period(1, 10, 5), Period(2, 10, 5)}, usd, 7);
    std::vector<vcl::TCanvasOp> ops;
    vcl::TBitmap bitmap(300, 100);
    bitmap.Canvas().SetRecorder([&](const vcl::TCanvasOp& op) { ops.push_back(op); });
    chart::TChartSerie& serie = Chart().Pane(0).Serie(0);
    struct Case {
        int index;
        int tickEnd; // 0: nothing drawn
    } cases[] = {{0, 16}, {1, 30}, {2, 0}, {-1, 0}};
    for (const Case& c : cases) {
        ops.clear();
        bool defaultDraw = true;
        frame->DrawXAxisLabel(serie, bitmap.Canvas(), vcl::Rect(0, 10, 300, 50), c.index, 100, false, defaultDraw);
        EXPECT_FALSE(defaultDraw);
        if (c.tickEnd == 0) {
            EXPECT_TRUE(ops.empty()) << c.index;
            continue;
        }
        ASSERT_EQ(ops.size(), 2u) << c.index;
        EXPECT_EQ(ops[0].kind, vcl::TCanvasOp::Kind::Line);
        EXPECT_EQ(ops[0].points[1].Y, c.tickEnd);
        EXPECT_EQ(ops[1].kind, vcl::TCanvasOp::Kind::Text);
        EXPECT_EQ(ops[1].at.Y, c.tickEnd);
        EXPECT_EQ(ops[1].text, frame->AxisLabels()[static_cast<size_t>(c.index)]);
    }
}

TEST_F(ChartFrameTest, PrintGeometry)
{
    struct Case {
        int position, margin;
        double ratio;
        vcl::TRect rect;
        int after;
        bool newPage;
    } cases[] = {
        {100, 100, 0.5, vcl::Rect(100, 100, 4700, 2400), 2400, false},
        // Squeezed to the bottom margin.
        {6000, 100, 0.5, vcl::Rect(100, 6000, 4700, 6700), 6700, false},
        // At or below the bottom margin: a new page, never an inverted rectangle.
        {6700, 100, 0.5, vcl::Rect(100, 100, 4700, 2400), 2400, true},
        {6800, 100, 0.5, vcl::Rect(100, 100, 4700, 2400), 2400, true},
        {100, 100, 0, vcl::Rect(100, 100, 4700, 100), 100, false},
    };
    for (const Case& c : cases) {
        int position = c.position;
        bool newPage = false;
        const vcl::TRect r = TChartFrame::PrintRect(position, c.margin, c.ratio, 4800, 6800, newPage);
        EXPECT_EQ(r, c.rect) << c.position;
        EXPECT_EQ(newPage, c.newPage) << c.position;
        position += r.Bottom - position;
        EXPECT_EQ(position, c.after) << c.position;
    }

    // On the test printer (1240 x 1754): a 2000 x 1000 picture stretched between the
    // margins; a second chart below the margin starts page 2.
    frame->Clear();
    frame->ShowBudgetChart(1, {Period(1, -100, -80), Period(2, -100, -130)}, usd, 7);
    std::vector<vcl::TCanvasOp> ops;
    vcl::TPrinter* printer = vcl::Printer();
    ASSERT_TRUE(printer->BeginDoc());
    bool newPage = false;
    printer->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) {
        if (op.kind == vcl::TCanvasOp::Kind::NewPage)
            newPage = true;
        else
            ops.push_back(op);
    });
    int y = 20;
    frame->Print(y, 20, 0.5);
    EXPECT_EQ(y, 20 + 600);
    y = 1754 - 10;
    frame->Print(y, 20, 0.5);
    printer->Canvas().SetRecorder(nullptr);
    printer->EndDoc();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, vcl::TCanvasOp::Kind::StretchDraw);
    EXPECT_EQ(ops[0].rect, vcl::Rect(20, 20, 1220, 620));
    EXPECT_EQ(ops[1].rect, vcl::Rect(20, 20, 1220, 620));
    EXPECT_EQ(ops[1].page, 2);
    EXPECT_TRUE(newPage);
    EXPECT_EQ(vcl::hooks::PrintedPageCount(), 2);
}

TEST_F(ChartFrameTest, BudgetChartPicture)
{
    frame->SetBounds(0, 0, 900, 420);
    const std::vector<History> history = {Period(1, -400, -350), Period(2, -400, -460), Period(3, -400, -400),
                                          Period(4, -400, -120, 0), Period(5, -400, -390), Period(6, -400, -520),
                                          Period(7, -400, -210)};
    frame->Clear();
    frame->ShowBudgetChart(1, history, usd, 7);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*frame, PicturePath("budget-history-chart.png")));
    frame->Clear();
    frame->ShowBudgetChart(0, {Period(1, 200, 250), Period(2, 200, 150), Period(3, 200, 200)}, usd, 7);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*frame, PicturePath("budget-history-savings.png")));
}

} // namespace
