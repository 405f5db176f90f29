// The month calendar on a large database: 100,000 transactions over ten years, 1,000
// events, 500 scheduled events and 500 scheduled transactions of every rule kind,
// reaching half a year past today. After a warm-up fill that posts the due
// occurrences, medians of several runs:
//
//   calendar-fill-vs-queries          one fill of this month grouped by category, all
//       accounts, the transactions view, against the two queries the fill runs with
//       the same arguments (the register of the month, the daily balances of the
//       shown weeks)
//   calendar-events-fill-vs-queries   the same in the events view (the events of the
//       month, the daily balances)
//   calendar-step-vs-queries          twelve month steps of the Calendar page (the
//       next-period command, the messages drained, the grid repainted) against the
//       same two queries of those twelve months
#include "bench/support/BenchDatabase.h"
#include "bench/support/Measure.h"
#include "calendar/CalendarPage.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/DateFrame.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using bench::MedianSeconds;
using kelbo::ADate;

namespace {

// The whole weeks (Monday first) that the grid shows for a period.
std::pair<ADate, ADate> ShownWeeks(ADate first, ADate last)
{
    while (first.DayOfWeek() != 0)
        first = ADate(first - 1);
    while (last.DayOfWeek() != 6)
        last = ADate(last + 1);
    return {first, last};
}

} // namespace

int main(int argc, char** argv)
{
    // "--quick": a smaller database and fewer runs.
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const size_t count = quick ? 20000 : 100000;
    const int runs = quick ? 3 : 7;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::hooks::InitTestMode();
    bench::TBenchDatabase store("calendar", "calendar.kbf");
    TDataBase& db = store.Db();
    db.header.firstDayOfWeek = 0;
    testing_support::TGeneratorOptions options;
    options.transactions = count;
    options.days = 3650;
    options.lastDay = ADate::Today() + 182;
    options.events = 1000;
    options.scheduledEvents = 500;
    options.scheduledTransactions = 500;
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    const uint64_t currency = generated.currencies.front();
    db.DefaultCurrencyId = currency;
    const auto [first, last] = period::MonthOf(ADate::Today());
    const auto [shownFirst, shownLast] = ShownWeeks(first, last);

    // ---- the grid alone
    auto* window = new vcl::TForm(nullptr);
    window->SetBounds(0, 0, 1280, 800);
    auto* grid = new TCalendarFrame(window);
    grid->SetParent(window);
    grid->SetAlign(vcl::TAlign::alClient);
    grid->Init(window->Handle(), u"BenchCalendar", false);
    grid->Localize();
    grid->SetGrouping(true, false, false, false);
    auto fill = [&](bool transactions) {
        grid->SetContent(transactions, !transactions, true, true, 80);
        grid->Refresh({}, false, first, last, currency, 0, false, 0);
    };
    fill(true); // warm-up: posts the due occurrences
    fill(false);

    kelbo::TTransactions rows;
    kelbo::TEvents events;
    kelbo::TDayBalances balances;
    auto transactionQueries = [&](ADate from, ADate to) {
        const auto [weeksFrom, weeksTo] = ShownWeeks(from, to);
        db.QueryTransactions(rows, currency, from, to, {}, {}, {}, {}, {}, {}, 0, 1, 0, 0, 0, 0, 0);
        db.GetDailyBalances({}, currency, weeksFrom, weeksTo, balances, 1, 1, 1);
    };
    auto eventQueries = [&] {
        events.clear();
        db.QueryEvents(events, first, last, {}, {}, {}, {}, {}, 0, 2, 0, 0, 0, 0);
        db.GetDailyBalances({}, currency, shownFirst, shownLast, balances, 1, 1, 1);
    };
    const double fillTime = MedianSeconds(runs, [&] { fill(true); });
    const double queriesTime = MedianSeconds(runs, [&] { transactionQueries(first, last); });
    const size_t monthRows = rows.size();
    const double eventsFillTime = MedianSeconds(runs, [&] { fill(false); });
    const double eventQueriesTime = MedianSeconds(runs, [&] { eventQueries(); });
    const size_t monthEvents = events.size();
    grid->Release();
    grid->Free();

    // ---- month steps of the page
    db.PeriodFrom = first;
    db.PeriodTo = last;
    db.FocusedAccountId = 0;
    auto* page = new TCalendarViewFrame(window);
    page->SetParent(window);
    page->SetAlign(vcl::TAlign::alClient);
    page->Init();
    page->Localize();
    page->Activate();
    vcl::hooks::DrainMessages();
    vcl::hooks::PaintOffscreen(*page->CalendarFrame1);
    constexpr int kSteps = 12;
    auto step = [&](int command) {
        page->HandleAction(command);
        vcl::hooks::DrainMessages();
        vcl::hooks::PaintOffscreen(*page->CalendarFrame1);
    };
    double stepsTime = 0;
    {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            times.push_back(bench::MedianSeconds(1, [&] {
                for (int i = 0; i < kSteps; ++i)
                    step(vcNextPeriod);
            }));
            for (int i = 0; i < kSteps; ++i)
                step(vcPreviousPeriod);
        }
        std::sort(times.begin(), times.end());
        stepsTime = times[times.size() / 2];
    }
    const double stepQueriesTime = MedianSeconds(runs, [&] {
        std::pair<ADate, ADate> month{first, last};
        for (int i = 0; i < kSteps; ++i) {
            month = period::Step(month.first, month.second, 1);
            transactionQueries(month.first, month.second);
        }
    });
    page->SaveSettings();
    window->Free();

    std::fprintf(stderr,
                 "month of %zu rows and %zu events; fill %.4fs against queries %.4fs; events fill %.4fs against "
                 "%.4fs; twelve steps %.4fs against %.4fs\n",
                 monthRows, monthEvents, fillTime, queriesTime, eventsFillTime, eventQueriesTime, stepsTime,
                 stepQueriesTime);
    store.Close();

    std::printf("ratio calendar-fill-vs-queries %.2f\n", fillTime / queriesTime);
    std::printf("ratio calendar-events-fill-vs-queries %.2f\n", eventsFillTime / eventQueriesTime);
    std::printf("ratio calendar-step-vs-queries %.2f\n", stepsTime / stepQueriesTime);
    return 0;
}
