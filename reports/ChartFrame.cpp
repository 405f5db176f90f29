/*
 * Builds and fills a chart frame that can show three kinds of report chart: a summary chart (pie
 * or bars), a trend chart, and a budget chart. Init must run before any Show method or Clear does
 * anything, and Release turns them back into no-ops. Localize fills the month names and series
 * captions that the budget chart uses. SetOptions stores the switches that the Show methods read.
 * Each Show method rebuilds the panes between BeginUpdate and EndUpdate and resets FZoomLevel,
 * which Zoom then moves one step at a time from the mouse wheel or the popup menu. FAxisLabels
 * holds the texts for the x-axis labels of the current chart, and DrawXAxisLabel reads them by
 * point index.
 */
#include "reports/ChartFrame.h"

#include "model/Directory.h"
#include "platform/vcl/Printers.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using namespace chart;

namespace {

// The border colour given to each pane by the three Show methods.
constexpr TColor kGrey = RGB(128, 128, 128);

} // namespace

TChartFrame::TChartFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"ChartFrame1");
    SetBounds(0, 0, 451, 304);
    SetAlign(TAlign::alClient);
    // Twelve fallback colours; SeriesColor picks one by the series' position, wrapping around
    // after the twelfth.
    FPalette = {RGB(5, 141, 199),  RGB(80, 180, 50),   RGB(237, 86, 27),   RGB(237, 239, 0),
                RGB(36, 203, 229), RGB(100, 229, 114), RGB(255, 150, 85),  RGB(255, 242, 99),
                RGB(178, 222, 255), RGB(106, 249, 196), RGB(254, 202, 169), RGB(254, 248, 176)};

    // The menu items and the chart are owned by the frame, so they are freed with it.
    MemuImages = TImageList::FromIconSet(this, u"MemuImages", u"ChartZoomIcons");
    ZoomMenu = new TPopupMenu(this);
    ZoomMenu->SetName(u"ZoomMenu");
    ZoomMenu->SetImages(MemuImages);
    BtZoomIn = new TMenuItem(this);
    BtZoomIn->SetName(u"BtZoomIn");
    BtZoomIn->SetCaption(u"Zoom in");
    BtZoomIn->SetImageIndex(0);
    BtZoomIn->OnClick = [this](TObject*) { BtZoomInClick(); };
    ZoomMenu->Items()->Add(BtZoomIn);
    BtZoomOut = new TMenuItem(this);
    BtZoomOut->SetName(u"BtZoomOut");
    BtZoomOut->SetCaption(u"Zoom out");
    BtZoomOut->SetImageIndex(1);
    BtZoomOut->OnClick = [this](TObject*) { BtZoomOutClick(); };
    ZoomMenu->Items()->Add(BtZoomOut);

    Chart = new TChartView(this);
    Chart->SetName(u"Chart");
    Chart->SetParent(this);
    Chart->SetAlign(TAlign::alClient);
    Chart->SetColor(clWhite);
    Chart->SetPopupMenu(ZoomMenu);
    Chart->XAxisZoomSensitivity = 1;
    Chart->YAxisZoomSensitivity = 1;
    Chart->OnMouseWheel = [this](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        ChartMouseWheel(delta, handled);
    };
    // The pane and series the form was designed with; Clear removes the series.
    TChartPane& pane = Chart->AddPane();
    pane.Name = u"ChartPane 0";
    pane.BorderColor = clSilver;
    pane.Margins.Left = pane.Margins.Right = pane.Margins.Top = 10;
    // The three series use the first three palette colours; Clear and each Show method discard
    // them.
    for (int i = 0; i < 3; ++i)
        pane.AddSerie().Color = FPalette[static_cast<size_t>(i)];
}

void TChartFrame::Init(HWND host, const std::u16string& section)
{
    // A second Init call is ignored, so the host and section stay as first set until Release runs.
    if (FInitialized)
        return;
    FHost = host;
    FSection = section;
    FDatabase = &GetDatabase();
    // The month names stay empty until Localize runs, and FormatPeriod in the budget chart
    // receives them as they are.
    FMonthNames.assign(12, std::u16string());
    FInitialized = true;
}

void TChartFrame::Release()
{
    // After this, Clear and every Show method return at once until Init runs again.
    FInitialized = false;
    FDatabase = nullptr;
}

void TChartFrame::Localize()
{
    // Translation ids 100 to 111 map to the twelve months; the long month names from the format
    // settings are the fallback texts.
    FMonthNames.resize(12);
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    for (size_t i = 0; i < 12; ++i)
        FMonthNames[i] = Translate(static_cast<uint32_t>(100 + i), formats.longMonthNames[i]);
    FSeriesTexts[stActual] = Translate(26510, u"Actual");
    FSeriesTexts[stRemainder] = Translate(2056, u"Remainder");
    FSeriesTexts[stOverexpenditure] = Translate(26512, u"Overexpenditure");
    FSeriesTexts[stSaved] = Translate(26506, u"Saved");
    FSeriesTexts[stAverage] = Translate(26501, u"Average");
    BtZoomIn->SetCaption(Translate(21030, u"Zoom in"));
    BtZoomOut->SetCaption(Translate(21031, u"Zoom out"));
    Chart->FormatSettings = formats;
}

void TChartFrame::SetOptions(int32_t summaryAsBars, int32_t trendStyle, uint8_t legendVisible, uint8_t valuesVisible,
                             uint8_t amountPane, uint8_t quantityPane, uint8_t pricePane, int8_t stacking,
                             uint8_t incomeExpenseTrend)
{
    // Values are stored as given, and the Show methods treat a switch as on only when it equals 1,
    // so 2 or 255 means off. SummaryAsBars is the one exception: there, only 0 means pie.
    FOptions = TChartOptions{summaryAsBars, trendStyle, legendVisible, valuesVisible, amountPane,
                             quantityPane,  pricePane,  stacking,      incomeExpenseTrend};
}

void TChartFrame::Clear()
{
    if (!FInitialized)
        return;
    Chart->BeginUpdate();
    // Makes sure pane 0 exists, because ShowBudgetChart and the menu's zoom both work on it.
    if (Chart->PaneCount() == 0)
        Chart->AddPane();
    TChartPane& pane = Chart->Pane(0);
    pane.ClearSeries();
    pane.YAxis.Size = 80;
    pane.YAxis.Text.clear();
    pane.XAxis.Text.clear();
    pane.Title.Text.clear();
    pane.YAxis.Position = yLeft;
    pane.XAxis.Position = xBottom;
    Chart->EndUpdate();
}

// ---- shared pieces -------------------------------------------------------------------------

TValueFormat TChartFrame::CurrencyValueFormat(uint64_t currencyId) const
{
    // Two decimals is the default when there is no database, no entry with that id, or an entry
    // that is not a currency.
    int decimals = 2;
    if (FDatabase)
        if (const kelbo::TBaseEntry* e = FDatabase->FindEntry(currencyId, kelbo::kPartDirectories);
            e && e->ClassCode() == kelbo::kCurrencyCode)
            decimals = static_cast<const kelbo::TCurrency*>(e)->decimals;
    // The count is a stored byte: a damaged one must not ask for hundreds of decimals.
    return TValueFormat::FixedDecimals(decimals);
}

TColor TChartFrame::SeriesColor(const reports::TTrendData& series, size_t position) const
{
    // A series' own colour wins. Otherwise the colour comes from its index in data.Series, with
    // hidden series counted, so hiding one series does not change the colours of the others. For
    // example, position 13 gives 13 % 12 = 1, the second palette colour.
    return series.HasColor ? static_cast<TColor>(series.Color) : FPalette[position % FPalette.size()];
}

void TChartFrame::UseFrameFont(TFont& font) const
{
    // Font() is called through const_cast because the frame's font accessor is not const.
    font.SetName(const_cast<TChartFrame*>(this)->Font().Name());
    font.SetSize(const_cast<TChartFrame*>(this)->Font().Size());
}

// Makes the axis, legend and title texts of a finished pane use the frame's font, then applies the
// scroll and scale options.
void TChartFrame::FinishPane(TChartPane& pane, TPaneOptions options)
{
    UseFrameFont(pane.YAxis.Font);
    UseFrameFont(pane.XAxis.Font);
    UseFrameFont(pane.Legend.Font);
    UseFrameFont(pane.Title.Font);
    pane.Options = options;
}

TXAxisDrawValueEvent TChartFrame::AxisLabelEvent()
{
    // The handler captures this, so the series it is attached to must not outlive the frame.
    return [this](TChartSerie& serie, TCanvas& canvas, const TRect& rect, int index, int x, bool top, bool& dflt) {
        DrawXAxisLabel(serie, canvas, rect, index, x, top, dflt);
    };
}

void TChartFrame::DrawXAxisLabel(TChartSerie& serie, TCanvas& canvas, const TRect& axisRect, int valueIndex, int x,
                                 bool top, bool& defaultDraw)
{
    (void)serie;
    (void)top;
    // Default drawing is always turned off, so a point index with no matching entry in FAxisLabels
    // gets neither a tick nor a label.
    defaultDraw = false;
    if (valueIndex < 0 || valueIndex >= static_cast<int>(FAxisLabels.size()))
        return;
    // Even indices get a 6-pixel tick and odd ones a 20-pixel tick. This staggers neighbouring
    // labels on two rows so that long texts do not run into each other.
    const int tickEnd = axisRect.Top + (valueIndex % 2 == 0 ? 6 : 20);
    canvas.MoveTo(x, axisRect.Top);
    canvas.LineTo(x, tickEnd);
    UseFrameFont(canvas.Font());
    const std::u16string& text = FAxisLabels[static_cast<size_t>(valueIndex)];
    const TBrushStyle brush = canvas.Brush().Style();
    // A clear brush leaves the axis background showing behind the text. The previous style is put
    // back so later painting is unchanged.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // Centres the text on the tick, below the tick's end.
    canvas.TextOut(x - canvas.TextWidth(text) / 2, tickEnd, text);
    canvas.Brush().SetStyle(brush);
}

// ---- the summary chart -----------------------------------------------------------------------

void TChartFrame::ShowSummaryChart(const reports::TReportData& data, uint64_t currencyId)
{
    if (!FInitialized)
        return;
    Chart->BeginUpdate();
    Chart->ClearPanes();
    TChartPane& pane = Chart->AddPane();
    TChartSerie& serie = pane.AddSerie();
    // SummaryAsBars equal to 0 gives a pie; any other value gives bars.
    const bool pie = FOptions.SummaryAsBars == 0;
    if (pie) {
        pane.XAxis.Position = xNone;
        pane.YAxis.Position = yNone;
        pane.YGrid.Visible = false;
        serie.ChartType = ctPie;
        serie.PieSizeType = pstPercentage;
        serie.PieSize = 90;
        serie.ShowPieLegend = false;
        serie.ShowPieValues = true;
        serie.ShowLegendOnSlice = FOptions.LegendVisible == 1;
        // With values on, slices show currency amounts; with values off, they show each slice's
        // share in percent with one decimal.
        if (FOptions.ValuesVisible == 1) {
            serie.ValueType = cvNormal;
            serie.ValueFormat = CurrencyValueFormat(currencyId);
        } else {
            serie.ValueType = cvPercentage;
            serie.ValueFormat = TValueFormat::FixedDecimals(1);
        }
        serie.ValuePosition = vpOutSideSlice;
        UseFrameFont(serie.ValueFont);
        UseFrameFont(serie.BarValueFont);
        UseFrameFont(serie.PieValueFont);
        UseFrameFont(serie.PieLegendFont);
    } else {
        pane.YAxis.Position = yLeft;
        pane.XAxis.Position = xBottom;
        pane.YGrid.Visible = true;
        pane.YGrid.MinorDotted = pane.YGrid.MajorDotted = true;
        serie.BarShape = bsRectangle;
        serie.ChartType = ctBar;
        serie.ValueType = FOptions.ValuesVisible == 1 ? cvNormal : cvNone;
        serie.ValueFormat = CurrencyValueFormat(currencyId);
        serie.XAxisVisible = true;
        serie.OnXAxisDrawValue = AxisLabelEvent();
        UseFrameFont(serie.ValueFont);
        UseFrameFont(serie.BarValueFont);
    }
    serie.ShowValue = true;
    serie.LegendText.clear();
    serie.Name.clear();
    serie.ShowInLegend = false;
    FAxisLabels.clear();
    // Only visible series become points. In the bar case FAxisLabels is filled in the same loop,
    // so label i belongs to point i.
    for (size_t p = 0; p < data.Series.size(); ++p) {
        const reports::TTrendData& s = data.Series[p];
        if (!s.Visible)
            continue;
        if (pie) {
            serie.AddPiePoint(s.TotalAmount, s.Name, SeriesColor(s, p));
        } else {
            serie.AddPoint(s.TotalAmount, s.Name).Color = SeriesColor(s, p);
            FAxisLabels.push_back(s.Name);
        }
    }
    if (!pie) {
        pane.RangeFrom = 0;
        // With no visible series, this gives RangeTo = -1.
        pane.RangeTo = static_cast<int>(serie.Points.size()) - 1;
    }
    pane.Margins.Left = 5;
    pane.BorderStyle = 1;
    pane.BorderWidth = 1;
    pane.BorderColor = kGrey;
    pane.YAxis.Size = 80;
    pane.XAxis.Size = 50;
    pane.YAxis.Text.clear();
    pane.XAxis.Text.clear();
    pane.Title.Text.clear();
    FinishPane(pane, poHorzScroll | poVertScroll | poVertScale);
    Chart->EndUpdate();
    // The new chart starts unzoomed, so Zoom's limits count from here.
    FZoomLevel = 0;
}

// ---- the trend chart ---------------------------------------------------------------------------

void TChartFrame::ShowTrendChart(const reports::TReportData& data, uint64_t currencyId)
{
    if (!FInitialized)
        return;
    enum { kAmount, kQuantity, kPrice };
    // Pane switches in the order of the kind enum, so shown[kind] selects the switch for each
    // pane.
    const uint8_t shown[3] = {FOptions.AmountPane, FOptions.QuantityPane, FOptions.PricePane};
    const int shownCount = (shown[0] == 1) + (shown[1] == 1) + (shown[2] == 1);
    const TValueFormat amountFormat = CurrencyValueFormat(currencyId);
    Chart->BeginUpdate();
    Chart->ClearPanes();
    // All three panes are always created, and the ones switched off are only hidden. Pane i
    // therefore always has the same kind, and Zoom shifts the ranges of the hidden panes as well.
    for (int kind = kAmount; kind <= kPrice; ++kind) {
        TChartPane& pane = Chart->AddPane();
        pane.Title.Text = kind == kAmount     ? Translate(403, u"Amount")
                          : kind == kQuantity ? Translate(402, u"Quantity")
                                              : Translate(404, u"Price");
        pane.Visible = shown[kind] == 1;
        if (!pane.Visible)
            continue;
        pane.Margins.Left = 5;
        pane.Title.Font.SetStyle(fsBold);
        pane.BarChartSpacingType = wtPercentage;
        pane.BarChartSpacing = 20;
        pane.HeightType = htAuto;
        pane.BorderStyle = 1;
        pane.BorderWidth = 1;
        pane.BorderColor = kGrey;
        pane.Legend.Visible = FOptions.LegendVisible == 1;
        pane.YGrid.Visible = true;
        pane.YGrid.MinorDotted = pane.YGrid.MajorDotted = true;
        // With two or more visible panes, a fixed Y-axis width of 100 lines up their plot areas
        // and the titles tell them apart. A single pane sizes its axis itself and goes without a
        // title.
        if (shownCount >= 2) {
            pane.YAxis.AutoSize = false;
            pane.YAxis.Size = 100;
            pane.Title.Position = tTop;
        } else {
            pane.YAxis.AutoSize = true;
            pane.Title.Position = tNone;
            pane.Margins.Top = 10;
        }
        pane.YAxis.Position = yLeft;
        pane.XAxis.Position = xBottom;
        pane.XAxis.Size = 40;
        pane.YAxis.Text.clear();
        pane.XAxis.Text.clear();

        int added = 0;
        for (size_t p = 0; p < data.Series.size(); ++p) {
            // Each pane takes at most kMaxTrendSeries visible series, counted in data.Series
            // order.
            if (added >= kMaxTrendSeries)
                break;
            const reports::TTrendData& s = data.Series[p];
            if (!s.Visible)
                continue;
            const TColor color = SeriesColor(s, p);
            TChartSerie& serie = pane.AddSerie();
            serie.LegendText = serie.Name = s.Name;
            serie.ShowValue = FOptions.ValuesVisible == 1;
            UseFrameFont(serie.ValueFont);
            UseFrameFont(serie.BarValueFont);
            // Quantities use five significant digits; amounts and prices use the currency's
            // decimals.
            serie.ValueFormat = kind == kQuantity ? TValueFormat::Significant(5) : amountFormat;
            const int stacking = FOptions.Stacking;
            switch (FOptions.TrendStyle) {
            case 1:
                // Stacking 1 stacks the values, 2 stacks them as percentages, and any other value
                // draws them side by side. TrendStyle 1 gives bars, 2 gives areas, and any other
                // value gives lines.
                serie.ChartType = stacking == 1 ? ctStackedBar : stacking == 2 ? ctStackedPercBar : ctBar;
                serie.Opacity = 220;
                serie.LineOpacity = 255;
                serie.BarShape = bsRectangle;
                serie.GroupIndex = 0;
                serie.ValueWidthType = wtPercentage;
                serie.ValueWidth = 100;
                serie.Color = color;
                break;
            case 2:
                serie.ChartType = stacking == 1 ? ctStackedArea : stacking == 2 ? ctStackedPercArea : ctArea;
                serie.Opacity = 128;
                serie.LineOpacity = 255;
                serie.LineWidth = 2;
                serie.LineColor = serie.Color = color;
                break;
            default:
                serie.ChartType = ctLine;
                serie.Opacity = 255;
                serie.LineColor = serie.Color = color;
                serie.LineOpacity = 255;
                serie.LineWidth = 3;
                break;
            }
            serie.AutoRange = FOptions.IncomeExpenseTrend == 1 ? arCommonZeroBased : arCommon;
            // Only the first series added to a pane draws the axes and labels, so one set of
            // labels serves the whole pane.
            const bool axes = added == 0;
            serie.YAxisVisible = serie.XAxisVisible = axes;
            if (axes) {
                serie.OnXAxisDrawValue = AxisLabelEvent();
                FAxisLabels = data.PeriodLabels;
            }
            serie.Points.reserve(s.Values.size());
            for (size_t i = 0; i < s.Values.size(); ++i) {
                // Each value pair is taken as (quantity, amount).
                const auto& [quantity, amount] = s.Values[i];
                // Price is amount divided by quantity, for example 50 / 4 = 12.5. A zero or
                // negative quantity gives 0, which keeps the division from running.
                const double value = kind == kAmount     ? amount
                                     : kind == kQuantity ? quantity
                                                         : (quantity > 0 ? amount / quantity : 0.0);
                TChartPoint& point = serie.AddPoint(value);
                // The painter measures the axis texts to space the labels.
                if (axes && i < data.PeriodLabels.size())
                    point.XAxisText = data.PeriodLabels[i];
            }
            // Each series overwrites the range, so the last series added to the pane sets how many
            // points are shown.
            pane.RangeFrom = 0;
            pane.RangeTo = static_cast<int>(s.Values.size()) - 1;
            ++added;
        }
        FinishPane(pane, poMoving | poHorzScroll | poVertScroll | poVertScale);
    }
    Chart->EndUpdate();
    FZoomLevel = 0;
}

// ---- the budget chart ----------------------------------------------------------------------------

void TChartFrame::ShowBudgetChart(uint8_t expenseBudget, const std::vector<kelbo::TBudget::TBudgetHistory>& history,
                                  uint64_t currencyId, int32_t depth)
{
    if (!FInitialized)
        return;
    // The in-range periods among the `depth` most recent, oldest first, without their
    // transactions.
    std::vector<kelbo::TBudget::TBudgetHistory> kept;
    int32_t looked = 0;
    // Walks back from the newest entry. Out-of-range periods use up part of `depth` as well: with
    // depth 3 and entries in, out, in from newest, two periods are kept.
    for (size_t i = history.size(); i-- > 0 && looked < depth; ++looked) {
        const kelbo::TBudget::TBudgetHistory& h = history[i];
        if (h.inRange != 1)
            continue;
        kelbo::TBudget::TBudgetHistory copy;
        copy.start = h.start;
        copy.end = h.end;
        copy.target = h.target;
        copy.actual = h.actual;
        copy.remaining = h.remaining;
        copy.inRange = h.inRange;
        kept.push_back(std::move(copy));
    }
    // The periods were collected newest first; reversing them puts them oldest first from left to
    // right.
    std::reverse(kept.begin(), kept.end());
    const bool expense = expenseBudget == 1;
    // For an expense budget, target and actual are negated before any comparison or sum.
    auto target = [expense](const kelbo::TBudget::TBudgetHistory& h) { return expense ? -h.target : h.target; };
    auto actual = [expense](const kelbo::TBudget::TBudgetHistory& h) { return expense ? -h.actual : h.actual; };
    const TValueFormat format = CurrencyValueFormat(currencyId);

    Chart->BeginUpdate();
    // The series are added to pane 0 without removing those already there, so earlier series stay
    // unless Clear has run first.
    if (Chart->PaneCount() == 0)
        Chart->AddPane();
    TChartPane& pane = Chart->Pane(0);
    pane.BarChartSpacingType = wtPercentage;
    pane.BarChartSpacing = 1;
    pane.Legend.Visible = true;

    // Makes one stacked cylinder series. The three stacks add up per period to the larger of
    // target and actual.
    auto bars = [&](const std::u16string& text, TColor color, uint8_t opacity) -> TChartSerie& {
        TChartSerie& s = pane.AddSerie();
        s.LegendText = s.Name = text;
        s.ChartType = ctStackedBar;
        s.BarShape = bsCylinder;
        s.Color = color;
        s.Opacity = opacity;
        s.LineOpacity = 255;
        s.AutoRange = arCommonZeroBased;
        s.ValueWidthType = wtPercentage;
        s.ValueWidth = 70;
        s.ValueFormat = format;
        s.YAxisVisible = s.XAxisVisible = false;
        UseFrameFont(s.ValueFont);
        UseFrameFont(s.BarValueFont);
        return s;
    };

    TChartSerie& actualBars = bars(FSeriesTexts[stActual], FPalette[1], 228);
    actualBars.YAxisVisible = actualBars.XAxisVisible = true;
    actualBars.OnXAxisDrawValue = AxisLabelEvent();
    FAxisLabels.clear();
    double sum = 0;
    for (const kelbo::TBudget::TBudgetHistory& h : kept) {
        const std::u16string label =
            FormatPeriod(h.start.ToDateTime(), h.end.ToDateTime(), FMonthNames, GetSettingsStorage().FormatSettings);
        // The base bar is the smaller of target and actual. With target 100 and actual 120, the
        // stack is 100 + 20 excess + 0 remainder = 120. With actual 70, it is 70 + 0 + 30
        // remainder = 100.
        actualBars.AddPoint(std::min(target(h), actual(h)), label);
        FAxisLabels.push_back(label);
        // Sums the actual values, not the bar heights, for the average line.
        sum += actual(h);
    }

    TChartSerie& excess = bars(FSeriesTexts[expense ? stOverexpenditure : stSaved],
                               expense ? RGB(240, 86, 59) : FPalette[0], 160);
    excess.ShowValue = true;
    excess.ValueType = cvNormal;
    // The excess entry appears in the legend only if some period is over its target.
    excess.ShowInLegend = false;
    for (const kelbo::TBudget::TBudgetHistory& h : kept) {
        const double over = actual(h) - target(h);
        excess.AddPoint(over > 0 ? over : 0.0);
        if (over > 0)
            excess.ShowInLegend = true;
    }

    TChartSerie& remainder = bars(FSeriesTexts[stRemainder], clWhite, 64);
    for (const kelbo::TBudget::TBudgetHistory& h : kept) {
        const double left = target(h) - actual(h);
        remainder.AddPoint(left > 0 ? left : 0.0);
    }

    const int count = static_cast<int>(kept.size());
    // The average line is drawn only with two or more periods. For example, actuals 80 and 120
    // give a flat line at 100 across both bars.
    if (count > 1) {
        const double average = sum / count;
        TChartSerie& line = pane.AddSerie();
        line.Name = FSeriesTexts[stAverage];
        line.LegendText = FSeriesTexts[stAverage] + u": " +
                          (FDatabase ? FDatabase->FormatAmount(average, currencyId, true) : std::u16string());
        line.ChartType = ctLine;
        line.LineWidth = 2;
        line.LineColor = clBlack;
        line.Color = clBlack;
        line.Opacity = 64;
        line.AutoRange = arCommonZeroBased;
        line.YAxisVisible = line.XAxisVisible = false;
        for (int i = 0; i < count; ++i)
            line.AddPoint(average);
    }

    pane.SerieValueTotals = true;
    pane.RangeFrom = 0;
    // With no kept periods, this gives RangeTo = -1.
    pane.RangeTo = count - 1;
    pane.YGrid.Visible = true;
    pane.YGrid.MinorDotted = pane.YGrid.MajorDotted = true;
    pane.YAxis.Size = 80;
    pane.YAxis.Position = yLeft;
    pane.XAxis.Position = xBottom;
    pane.XAxis.Size = 40;
    pane.YAxis.Text.clear();
    pane.XAxis.Text.clear();
    pane.Title.Text.clear();
    FinishPane(pane, poHorzScroll | poVertScroll | poVertScale);
    Chart->EndUpdate();
    FZoomLevel = 0;
}

// ---- zoom and print --------------------------------------------------------------------------------

void TChartFrame::Zoom(int step)
{
    // Zoom is a no-op when the chart has no panes or when the step is zero.
    if (Chart->PaneCount() == 0 || step == 0)
        return;
    const TChartPane& first = Chart->Pane(0);
    // Zooming in is refused once the first pane spans fewer than 4 points, so a range of 0..3
    // stays as it is. Only the first pane is checked, even though every pane is shifted.
    if (step > 0 && first.RangeTo - first.RangeFrom < 4)
        return;
    // Zooming out stops at level -2, and zooming in stops once the level passes 20.
    if (step < 0 && FZoomLevel <= -2)
        return;
    if (step > 0 && FZoomLevel > 20)
        return;
    FZoomLevel += step;
    Chart->BeginUpdate();
    for (int i = 0; i < Chart->PaneCount(); ++i) {
        // A step of +1 narrows every pane by one point on each side, for example 0..11 becomes
        // 1..10. A step of -1 widens it, giving -1..12 from level 0.
        Chart->Pane(i).RangeFrom += step;
        Chart->Pane(i).RangeTo -= step;
    }
    Chart->EndUpdate();
}

void TChartFrame::ChartMouseWheel(int wheelDelta, bool& handled)
{
    handled = true;
    // Any upward wheel movement zooms in by exactly one step and any downward movement zooms out
    // by one, whatever the delta's size.
    Zoom(wheelDelta > 0 ? 1 : -1);
}

TRect TChartFrame::PrintRect(int& position, int margin, double ratio, int pageWidth, int pageHeight, bool& newPage)
{
    // At or below the bottom margin the chart starts a new page instead of turning
    // into a rectangle whose bottom lies above its top.
    newPage = position >= pageHeight - margin;
    if (newPage)
        position = margin;
    // Example: page 2100×3000, margin 100, position 500 and ratio 0.5 give width 1900 and height
    // 950, so the rectangle runs from 500 to 1450. The bottom is clipped at 2900.
    const int width = pageWidth - 2 * margin;
    const double height = std::isfinite(ratio) && ratio > 0 ? width * ratio : 0.0;
    // The 1e9 cap keeps the int conversion from overflowing when the ratio is huge.
    const int bottom = std::min(position + static_cast<int>(std::min(height, 1e9)), pageHeight - margin);
    return Rect(margin, position, pageWidth - margin, std::max(position, bottom));
}

void TChartFrame::Print(int& position, int margin, double ratio)
{
    TPrinter* printer = Printer();
    bool newPage = false;
    // PrintRect may reset position to the margin. In that case the page break is sent before
    // anything is drawn.
    const TRect target = PrintRect(position, margin, ratio, printer->PageWidth(), printer->PageHeight(), newPage);
    if (newPage)
        printer->NewPage();
    // The bitmap's height follows the same ratio as the page rectangle, capped at 20000 pixels. A
    // non-finite or non-positive ratio gives 0, and nothing is drawn.
    const double height = std::isfinite(ratio) && ratio > 0 ? std::min(kPrintWidth * ratio, 20000.0) : 0.0;
    if (!target.IsEmpty() && height >= 1) {
        // The chart is rendered at a fixed width of kPrintWidth, then stretched into the page
        // rectangle, so the output looks the same on any printer resolution.
        TBitmap bitmap(kPrintWidth, static_cast<int>(height));
        TCanvas& canvas = bitmap.Canvas();
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
        // Drawn as a chart half that size would look on screen, so that its texts and
        // lines keep their proportions on paper.
        canvas.SetScale(kPrintScale);
        Chart->PrintAllPanes(canvas, Rect(0, 0, static_cast<int>(bitmap.Width() / kPrintScale),
                                          static_cast<int>(bitmap.Height() / kPrintScale)));
        // The scale is reset before StretchDraw, so only the chart painting is scaled.
        canvas.SetScale(1.0);
        printer->Canvas().StretchDraw(target, bitmap);
    }
    // Moves position to the bottom of the printed rectangle. When nothing was drawn, this is the
    // same value, so the next item follows straight on.
    position += target.Bottom - position;
}
