// The transactions list on a large register: 100,000 transactions of many years shown
// at once, grouped by income and expenses and by category with a Total row. The first
// fill (every row made) and a refill of the unchanged register (every row found again
// by its key) are measured against the register query alone, which every fill runs;
// each is the best of three runs (a first fill on a new list each time).
#include "bench/support/BenchDatabase.h"
#include "bench/support/Measure.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"
#include "platform/vcl/Forms.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "transactions/TransactionsFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

template <class F>
double Seconds(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const size_t count = quick ? 20000 : 100000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application->Initialize();
    bench::TBenchDatabase store("transactions", "register.kbf");
    TDataBase& db = store.Db();
    testing_support::TGeneratorOptions options;
    options.transactions = count;
    options.lastDay = kelbo::ADate::Today();
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    const kelbo::ADate from = generated.firstDay;
    const kelbo::ADate to = generated.lastDay;
    const uint64_t currency = generated.currencies.front();

    auto newList = [] {
        auto* list = new TTransactionsFrame(nullptr);
        list->Init(0, u"Bench", false, false, false, false);
        list->Localize();
        list->SetGroupRows(false, true, true, true, true, true);
        list->SetGrouping(true, false, false, false, false, false);
        return list;
    };

    kelbo::TTransactions rows;
    const double query = bench::BestSeconds(3, [&] {
        db.QueryTransactions(rows, currency, from, to, {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    });
    double fill = 1e300;
    TTransactionsFrame* list = nullptr;
    for (int run = 0; run < 3; ++run) {
        if (list)
            list->Free();
        list = newList();
        fill = std::min(fill, Seconds([&] { list->ReloadFromFilters({}, false, from, to, currency, 0); }));
    }
    const double refill = bench::BestSeconds(3, [&] { list->ReloadFromFilters({}, false, from, to, currency, 0); });
    std::fprintf(stderr, "%zu transactions (%zu rows): query %.3fs, fill %.3fs, refill %.3fs, tree of %u nodes\n", count,
                 rows.size(), query, fill, refill, list->TransactionsTreeView->TotalCount());
    list->Free();
    store.Close();

    std::printf("ratio transactions-fill-vs-query %.2f (%.0f ms, query %.0f ms)\n", fill / query, fill * 1e3,
                query * 1e3);
    std::printf("ratio transactions-refill-vs-query %.2f (%.0f ms)\n", refill / query, refill * 1e3);
    return 0;
}
