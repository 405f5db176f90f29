// The events list on a year of events: 1,000 events and tasks and 500 scheduled events
// of every rule kind spread over a year around today, grouped by category under the
// "Tasks" and "Events" rows. The first fill (every row made) and a refill of the
// unchanged year (every row found again by its key) are measured against the event
// query alone, which every fill runs, after a warm-up query that has posted the due
// occurrences.
#include "bench/support/BenchDatabase.h"
#include "bench/support/Measure.h"
#include "events/EventsFrame.h"
#include "platform/vcl/Forms.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using bench::BestSeconds;

int main(int argc, char** argv)
{
    // "--quick": fewer runs; "--runs N": as many as asked (for a profiler).
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int runs = quick ? 2 : 5;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::max(1, std::atoi(argv[2]));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application->Initialize();
    bench::TBenchDatabase store("events", "events.kbf");
    TDataBase& db = store.Db();
    testing_support::TGeneratorOptions options;
    options.transactions = 1000;
    options.days = 365;
    options.lastDay = kelbo::ADate::Today() + 182; // half a year back, half ahead
    options.events = 1000;
    options.scheduledEvents = 500;
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    const kelbo::ADate from = generated.firstDay;
    const kelbo::ADate to = generated.lastDay;

    auto query = [&](kelbo::TEvents& out) {
        out.clear();
        db.QueryEvents(out, from, to, {}, {}, {}, {}, {}, 0, 2, 0, 1, 0, 0);
    };
    kelbo::TEvents rows;
    query(rows); // posts the due occurrences once

    auto* list = new TEventsFrame(nullptr);
    list->Init(0, u"Bench", false, false, false);
    list->Localize();
    list->SetContent(true, false);
    list->SetGrouping(true, false, false, false);

    const double queryTime = BestSeconds(runs, [&] { query(rows); });
    double fill = 1e300;
    for (int i = 0; i < runs; ++i) {
        list->EventsTree->Clear();
        fill = std::min(fill, BestSeconds(1, [&] { list->ShowPeriod(false, 1, from, to); }));
    }
    list->ShowPeriod(false, 1, from, to);
    const double refill = BestSeconds(runs, [&] { list->ShowPeriod(false, 1, from, to); });
    std::fprintf(stderr, "%zu events and occurrences in the year: query %.4fs, fill %.4fs, refill %.4fs, tree of %u nodes\n",
                 rows.size(), queryTime, fill, refill, list->EventsTree->TotalCount());
    list->Release();
    list->Free();
    store.Close();

    std::printf("ratio events-fill-vs-query %.2f\n", fill / queryTime);
    std::printf("ratio events-refill-vs-query %.2f\n", refill / queryTime);
    return 0;
}
