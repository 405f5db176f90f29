// The description history on a generated database of 100,000 transactions with 2,000
// distinct descriptions, measured against a plain scan in the same run: every
// transaction's description upper-cased and compared with the typed text, as an editor
// without prepared lists would do on each keystroke.
//
//   autocomplete_load  the loader rebuilding the eight lists / the plain scan
//   search_keystroke   the slowest search of 1, 2 and 4 letters and of the empty text,
//                      without the typing pause / the plain scan of the same text
//   history_menu       the History menu's two lists / the plain scan
//
// Prints milliseconds first (with the main thread's share of starting a search), then
// as last lines "ratio <measure> <ours / plain scan>" (below 1: ours is faster).
#include "autocomplete/History.h"
#include "bench/support/Measure.h"
#include "domain/KelboDB.h"
#include "platform/rtl/MainQueue.h"
#include "tests/support/DataGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

constexpr int kRuns = 5;

double Ms(double seconds) { return seconds * 1000.0; }

// The reference: every description of the register upper-cased and compared with the
// typed text; returns the number that begin with it.
size_t PlainScan(TKelboDB& db, const std::u16string& typed, const THistoryTextRules& rules)
{
    const std::u16string wanted = rules.upper(typed);
    TTransactions all;
    db.GetTransactions(all, true);
    size_t matches = 0;
    for (const TTransaction& t : all) {
        const std::u16string upper = rules.upper(t.description);
        if (upper.compare(0, wanted.size(), wanted) == 0)
            ++matches;
    }
    return matches;
}

// Runs a worker to its end on this thread's watch and frees it.
template <class T>
void RunToEnd(T* worker)
{
    worker->Start();
    worker->WaitFor();
    rtl::DrainMainCalls();
    if (!worker->FreeOnTerminate)
        delete worker;
}

} // namespace

int main()
{
    rtl::MarkMainThread();
    TKelboDB db;
    testing_support::TGeneratorOptions options;
    options.transactions = 100000;
    options.distinctDescriptions = 2000;
    const auto data = testing_support::GenerateDatabase(db, options);
    db.SetCurrentUser(0);
    const uint64_t account = data.accounts.front();
    const THistoryTextRules rules = HistoryTextRules();
    TSearchHistoryThread::PauseMs = 0;

    size_t scanned = 0;
    const double scan = bench::BestSeconds(kRuns, [&] { scanned = PlainScan(db, u"co", rules); });
    std::printf("plain scan: %.2f ms (%zu of %zu descriptions begin with CO)\n", Ms(scan), scanned,
                options.transactions);

    const double load = bench::BestSeconds(kRuns, [&] { RunToEnd(new THistoryLoadThread(db)); });
    size_t items = 0;
    {
        std::lock_guard<std::mutex> hold(HistoryLock());
        items = AutoCompleteLists()[kDescriptionsList].size();
    }
    std::printf("autocomplete load: %.2f ms (%zu description items)\n", Ms(load), items);

    double worstRatio = 0, slowest = 0, startShare = 0;
    for (const std::u16string& text : {std::u16string(u"c"), std::u16string(u"co"), std::u16string(u"coff"),
                                       std::u16string()}) {
        size_t found = 0;
        const double search = bench::BestSeconds(kRuns, [&] {
            auto* worker = new TSearchHistoryThread(db, text, 1, 0, account, 0);
            RunToEnd(worker);
        });
        // The main thread's share of a keystroke: making and starting the worker.
        double start = 1e300;
        for (int i = 0; i < kRuns; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            auto* worker = new TSearchHistoryThread(db, text, 1, 0, account, 0);
            worker->Start();
            start = std::min(start, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            worker->WaitFor();
            found = worker->Result().size();
            delete worker;
        }
        const double reference = bench::BestSeconds(kRuns, [&] { PlainScan(db, text, rules); });
        std::printf("search \"%s\": %.3f ms, %zu results; plain scan %.2f ms\n",
                    std::string(text.begin(), text.end()).c_str(), Ms(search), found, Ms(reference));
        worstRatio = std::max(worstRatio, search / reference);
        slowest = std::max(slowest, search);
        startShare = std::max(startShare, start);
    }
    std::printf("slowest search: %.3f ms; the main thread's share of a keystroke: %.3f ms\n", Ms(slowest),
                Ms(startShare));

    TTransactionHistoryList history, templates;
    const double menu =
        bench::BestSeconds(kRuns, [&] { db.BuildTransactionHistory(history, templates, 16, 0, account, 0); });
    std::printf("history menu: %.2f ms (%zu entries, %zu templates)\n", Ms(menu), history.size(), templates.size());

    std::printf("ratio autocomplete_load %.3f\n", load / scan);
    std::printf("ratio search_keystroke %.3f\n", worstRatio);
    std::printf("ratio history_menu %.3f\n", menu / scan);
    return 0;
}
