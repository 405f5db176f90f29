// The Budget page on a large database: 200 budgets of every interval, with filters and
// in two currencies, over five years of 100,000 generated transactions. Measured against
// the budget query alone (the same query the page runs, in the same process):
//
//   budget-page-fill-vs-query   Activate: the query, the rows, totals, sort and chart
//   budget-period-move-vs-query a period move: the rows again without a query
//   budget-chart-all-vs-query   every row selected: the histories added up and charted
//
// The peak memory of the process goes to stderr.
#include "bench/support/BenchDatabase.h"
#include "bench/support/Measure.h"
#include "budgets/BudgetPage.h"
#include "platform/vcl/Forms.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using bench::BestSeconds;

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 3;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application->Initialize();
    bench::TBenchDatabase store("budget", "budgets.kbf");
    TDataBase& db = store.Db();
    testing_support::TGeneratorOptions options;
    options.transactions = quick ? 20000 : 100000;
    options.days = 5 * 365;
    options.lastDay = kelbo::ADate::Today();
    options.budgets = 200;
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    db.DefaultCurrencyId = generated.currencies.front();

    auto* host = new vcl::TForm(nullptr);
    host->SetBounds(0, 0, 1280, 800);
    auto* page = new TFrameBudgetView(host);
    page->SetParent(host);
    page->SetAlign(vcl::TAlign::alClient);
    page->Init();
    // Every budget, whatever the period shows, grouped by category.
    GetSettingsStorage().WriteInteger(u"BudgetView_Settings", u"ShowAllBudgets", 1);
    page->BudgetFilterBar->BtShowAll->SetChecked(true);

    auto query = [&] {
        std::vector<kelbo::TBudget> budgets;
        kelbo::TBudgetQuery q;
        q.Budgets = &budgets;
        q.KindTest = 1;
        q.Spending = 1;
        db.QueryBudgets(q);
        return budgets.size();
    };
    query(); // a warm-up: every later run finds the same store
    size_t found = 0;
    const double queryTime = BestSeconds(runs, [&] { found = query(); });
    const double fill = BestSeconds(runs, [&] { page->Activate(); });
    size_t rows = 0;
    for (vt::PVirtualNode n = page->BudgetTree->GetFirst(); n; n = page->BudgetTree->GetNext(n))
        ++rows;
    const double move = BestSeconds(runs, [&] {
        page->BudgetFilterBar->BtPrevClick();
        page->RefreshTree(true);
    });
    page->BudgetTree->SelectAll(false);
    const double chart = BestSeconds(runs, [&] { page->ShowHistoryChart(); });
    std::fprintf(stderr,
                 "%zu spending budgets, %zu rows: query %.3fs, fill %.3fs, period move %.4fs, chart of all %.4fs "
                 "(%zu periods); peak memory %ld kB\n",
                 found, rows, queryTime, fill, move, chart, page->ChartHistory().periods.size(),
                 bench::StatusKb("VmHWM:"));

    vcl::FreeAndNil(host);
    store.Close();
    std::printf("ratio budget-page-fill-vs-query %.2f\n", fill / queryTime);
    std::printf("ratio budget-period-move-vs-query %.4f\n", move / queryTime);
    std::printf("ratio budget-chart-all-vs-query %.4f\n", chart / queryTime);
    return 0;
}
