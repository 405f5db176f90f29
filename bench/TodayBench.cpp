// The Today page and the reconciliation dialog on a large database: 100,000
// transactions of many years.
//
//   today-refresh-vs-transactions-page   one refresh of the Today page (balances of
//       every account, loans, currencies, the transactions of the period by day)
//       against one refresh of the Transactions page (the accounts tree with its
//       balances and the list of the same period), same database, period and accounts
//   reconciliation-tick-vs-rebuild       the totals after one tick against a rebuild of
//       the candidates over all accounts
#include "bench/support/BenchDatabase.h"
#include "bench/support/Measure.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"
#include "today/TodayPage.h"
#include "transactions/ReconciliationForm.h"
#include "transactions/TransactionsPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const size_t count = quick ? 20000 : 100000;
    const int runs = quick ? 2 : 5;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Test mode: the dialog runs without an event loop and takes the answer below.
    vcl::hooks::InitTestMode();
    bench::TBenchDatabase store("today", "today.kbf");
    TDataBase& db = store.Db();
    testing_support::TGeneratorOptions options;
    options.transactions = count;
    options.lastDay = kelbo::ADate::Today();
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    db.DefaultCurrencyId = generated.currencies.front();
    // The same period on both pages: the last month.
    db.PeriodTo = generated.lastDay;
    db.PeriodFrom = kelbo::ADate(generated.lastDay - 30);
    // The accounts tree starts on its top row: every account, as on the Today page.
    db.FocusedAccountId = 0;
    // A household clears what the bank has booked: only the last weeks' transactions
    // still await approval (the Today page lists every uncleared one up to today
    // below the period's days, so the generator's uncleared rows of ten years would
    // make it a different list).
    std::vector<uint64_t> old;
    for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartTransactions))
        if (const auto& t = static_cast<const kelbo::TTransaction&>(*e);
            t.ClassCode() == kelbo::kTransactionCode && t.status == kelbo::tsUncleared && t.date < db.PeriodFrom - 30)
            old.push_back(id);
    for (uint64_t id : old)
        db.ChangeInPlace(id, kelbo::kPartTransactions,
                         [](kelbo::TBaseEntry& e) { static_cast<kelbo::TTransaction&>(e).status = kelbo::tsCleared; });

    // ---- the two pages in one window
    auto* window = new vcl::TForm(nullptr);
    window->SetBounds(0, 0, 1280, 800);
    auto* today = new TTodayViewFrame(window);
    today->SetParent(window);
    today->SetAlign(vcl::TAlign::alClient);
    auto* transactions = new TTransactionsViewFrame(window);
    transactions->SetParent(window);
    transactions->SetAlign(vcl::TAlign::alClient);
    for (TPageFrame* page : {static_cast<TPageFrame*>(today), static_cast<TPageFrame*>(transactions)}) {
        page->Init();
        page->Localize();
        page->Activate();
        vcl::hooks::DrainMessages();
    }
    const double todayRefresh = bench::BestSeconds(runs, [&] { today->Refresh(); });
    {
        // The parts of the Today page's refresh that the Transactions page has not.
        std::vector<kelbo::TLoan> loans;
        kelbo::TLoanFilter filter;
        filter.Loans = &loans;
        const double loanQuery = bench::BestSeconds(runs, [&] { db.QueryLoans(filter); });
        std::fprintf(stderr, "loan query %.4fs (%zu loans)\n", loanQuery, loans.size());
    }
    const double pageRefresh = bench::BestSeconds(runs, [&] { transactions->Refresh(); });
    std::fprintf(stderr, "%zu transactions: Today page %.3fs, Transactions page %.3fs (%u and %u rows)\n", count,
                 todayRefresh, pageRefresh, today->TransactionsFrame1->TransactionsTreeView->TotalCount(),
                 transactions->TransactionsFrame1->TransactionsTreeView->TotalCount());
    today->SaveSettings();
    transactions->SaveSettings();

    // ---- the reconciliation dialog over all accounts
    double rebuild = 0, tick = 0;
    size_t candidates = 0;
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        auto& dialog = dynamic_cast<TFormReconciliation&>(f);
        vcl::hooks::DrainMessages();
        rebuild = bench::BestSeconds(runs, [&] { dialog.RebuildList(); });
        candidates = dialog.Candidates().size();
        vt::TVirtualDrawTree& tree = *dialog.TransactionsFrame1->TransactionsTreeView;
        vt::PVirtualNode row = tree.GetFirst();
        while (row && tree.CheckType(row) != vt::TCheckType::ctCheckBox)
            row = tree.GetNext(row);
        tick = bench::BestSeconds(runs, [&] {
            if (row)
                tree.ToggleCheck(row);
            vcl::hooks::DrainMessages();
        });
        dialog.SetModalResult(vcl::mrCancel);
    });
    {
        vcl::TObjectPtr<TFormReconciliation> dialog(new TFormReconciliation(window));
        dialog->Execute();
    }
    std::fprintf(stderr, "reconciliation over all: %zu candidates, rebuild %.3fs, tick %.5fs\n", candidates, rebuild,
                 tick);

    window->Free();
    store.Close();

    std::printf("ratio today-refresh-vs-transactions-page %.2f\n", todayRefresh / pageRefresh);
    std::printf("ratio reconciliation-tick-vs-rebuild %.4f\n", tick / rebuild);
    return 0;
}
