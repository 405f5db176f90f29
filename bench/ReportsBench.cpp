// Reports on a large database: 100,000 generated transactions over ten years. A full
// rebuild of a report (gathering and series) is measured against the register query
// of the same days and accounts, which every rebuild runs; and a trend chart of 3,650
// days x 20 series (model and painting into a 2000 x 1000 bitmap) against the same
// points drawn as 20 plain polylines into that bitmap.
#include "bench/support/BenchDatabase.h"
#include "bench/support/Measure.h"
#include "platform/chart/Chart.h"
#include "platform/vcl/Forms.h"
#include "reports/ReportCompute.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace reports;

namespace {

// One benchmark result: ours is the time of the full work and reference the time of the baseline
// it is compared with; main prints ours / reference as the ratio.
struct TMeasure {
    const char* name;
    double ours = 0;
    double reference = 0;
};

// A rebuild against the query the gathering runs for it.
TMeasure MeasureReport(const char* name, TDataBase& db, const TReportChoices& c, int runs)
{
    TMeasure m{name};
    const std::array<std::u16string, 12> months = {u"January", u"February", u"March",     u"April",
                                                   u"May",     u"June",     u"July",      u"August",
                                                   u"September", u"October", u"November", u"December"};
    const TPageTexts texts = DefaultPageTexts(months);
    size_t series = 0, rows = 0;
    // Each run gathers the report, computes its series and legend, then drops the rows before
    // c.From. series and rows keep the counts of the last run for the printed line.
    m.ours = bench::BestSeconds(runs, [&] {
        TGatheredReport g = GatherReport(db, c);
        TReportData data;
        std::vector<TLegendItem> legend;
        ComputeReportData(db, g.Rows, g.Accounts, g.DisplayCurrency, c, texts, {}, data, legend);
        // The rows are counted after this drop, so the printed "in range" count excludes the
        // earlier rows that were queried.
        DropRowsBeforeRange(g.Rows, c.From);
        series = data.Series.size();
        rows = g.Rows.size();
    });
    // The reference query uses the same accounts as the rebuild, without the hidden ones.
    std::set<uint64_t> accounts;
    db.GetAccountIds(accounts, c.HiddenAccounts);
    // Balance reports, and cash flow grouped by income and expense, query from the earlier of the
    // first transaction's date and c.From; other kinds query from c.From. For example, with data
    // over ten years and From set to last year, the balance query starts ten years back.
    const bool fromFirst = c.ReportType == rtBalance || (c.ReportType == rtCashFlow && c.Group == gmIncomeExpense);
    const kelbo::ADate first =
        fromFirst ? kelbo::ADate(std::min(db.GetFirstTransactionDate().value, c.From.value)) : c.From;
    size_t queried = 0;
    m.reference = bench::BestSeconds(runs, [&] {
        kelbo::TTransactions out;
        // Apart from the currency, the days and the accounts, every filter is left empty or zero.
        db.QueryTransactions(out, c.DefaultCurrency, first, c.To, accounts, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
        queried = out.size();
    });
    std::fprintf(stderr, "%s: %zu rows queried, %zu in range, %zu series: rebuild %.3fs, query %.3fs\n", name, queried,
                 rows, series, m.ours, m.reference);
    return m;
}

TMeasure MeasureChart(int runs)
{
    constexpr int kDays = 3650, kSeries = 20, kWidth = 2000, kHeight = 1000;
    std::vector<std::vector<double>> values(kSeries, std::vector<double>(kDays));
    for (int s = 0; s < kSeries; ++s)
        for (int d = 0; d < kDays; ++d)
            values[s][d] = 1000 * s + 400 * std::sin(d / 40.0 + s) + (d * 37 % 101);
    vcl::TBitmap bitmap(kWidth, kHeight);
    chart::TChartView view(nullptr);
    TMeasure m{"chart-trend-3650x20"};
    // The pane and its 20 series are built anew in every run between BeginUpdate and EndUpdate, so
    // the time covers building the model as well as painting.
    m.ours = bench::BestSeconds(runs, [&] {
        view.BeginUpdate();
        view.ClearPanes();
        chart::TChartPane& pane = view.AddPane();
        pane.YGrid.Visible = true;
        pane.Legend.Visible = true;
        for (int s = 0; s < kSeries; ++s) {
            chart::TChartSerie& serie = pane.AddSerie();
            serie.ChartType = chart::ctLine;
            serie.LineWidth = 3;
            serie.LegendText = u"Series " + std::u16string(1, static_cast<char16_t>(u'A' + s));
            serie.Color = serie.LineColor = vcl::RGB(12 * s, 100, 255 - 12 * s);
            serie.Points.reserve(kDays);
            for (int d = 0; d < kDays; ++d)
                serie.AddPoint(values[s][d]);
        }
        pane.RangeFrom = 0;
        pane.RangeTo = kDays - 1;
        view.EndUpdate();
        view.PaintTo(bitmap.Canvas(), vcl::Rect(0, 0, kWidth, kHeight));
        bitmap.Canvas().GetPixel(0, 0); // the picture is finished
    });
    // The same points, scaled into the bitmap, as plain polylines.
    std::vector<std::vector<vcl::TPoint>> lines(kSeries);
    for (int s = 0; s < kSeries; ++s)
        for (int d = 0; d < kDays; ++d)
            lines[s].push_back(vcl::TPoint{d * kWidth / kDays, kHeight - static_cast<int>(values[s][d] * kHeight / 21000)});
    // The baseline clears the bitmap to white and draws each series in the same colour and width,
    // with no grid or legend.
    m.reference = bench::BestSeconds(runs, [&] {
        vcl::TCanvas& c = bitmap.Canvas();
        c.Brush().SetColor(vcl::clWhite);
        c.FillRect(vcl::Rect(0, 0, kWidth, kHeight));
        for (int s = 0; s < kSeries; ++s) {
            c.Pen().SetColor(vcl::RGB(12 * s, 100, 255 - 12 * s));
            c.Pen().SetWidth(3);
            c.Polyline(lines[s]);
        }
        // Reads a pixel just as the chart run does, so both timings end the same way.
        c.GetPixel(0, 0);
    });
    std::fprintf(stderr, "%s: model and painting %.3fs, polylines %.3fs\n", m.name, m.ours, m.reference);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const size_t count = quick ? 20000 : 100000;
    const int runs = quick ? 1 : 3;
    // Because the last argument is 0, a platform already set in the environment is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application->Initialize();
    bench::TBenchDatabase store("reports", "reports.kbf");
    TDataBase& db = store.Db();
    testing_support::TGeneratorOptions options;
    options.transactions = count;
    options.days = 3650;
    options.lastDay = kelbo::ADate::Today();
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    db.DefaultCurrencyId = generated.currencies.front();

    // Builds the choices for one report. To is always the generated last day, and the hidden
    // accounts stay at their default.
    auto choices = [&](int32_t type, int32_t group, int32_t mode, kelbo::ADate from) {
        TReportChoices c;
        c.ReportType = type;
        c.Group = group;
        c.PeriodMode = mode;
        c.From = from;
        c.To = generated.lastDay;
        c.DefaultCurrency = db.DefaultCurrencyId;
        c.Today = kelbo::ADate::Today();
        return c;
    };
    // A year of 365 days that includes lastDay itself.
    const kelbo::ADate lastYear(generated.lastDay.value - 364);
    std::vector<TMeasure> measures;
    measures.push_back(MeasureReport("report-cashflow-month-100k", db,
                                     choices(rtCashFlow, gmIncomeExpense, pmMonth, lastYear), runs));
    measures.push_back(MeasureReport("report-expenses-category-100k", db,
                                     choices(rtSummaryExpense, gmCategories, pmDay, lastYear), runs));
    measures.push_back(MeasureReport("report-balance-daily-10y-100k", db,
                                     choices(rtBalance, gmIncomeExpense, pmDay, generated.firstDay), runs));
    measures.push_back(MeasureChart(runs));

    // The database is closed before the ratios are printed on stdout. The details already went to
    // stderr.
    store.Close();
    for (const TMeasure& m : measures)
        std::printf("ratio %s %.2f\n", m.name, m.ours / m.reference);
    return 0;
}
