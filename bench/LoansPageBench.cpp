// The Loans page on a large database: 100 loans with about 10,000 repayments among
// 100,000 transactions of ten years, grouped by payee under "Debtors" and "Credits
// taken", with a Total row.
//
//   loans-page-fill-vs-query       the page's activation on an empty tree (every row
//       made) against the loan query alone, which every rebuild runs
//   loans-page-refill-vs-query     the activation again over the same rows (every row
//       found again by its key)
//   loans-focus-change-vs-query    moving the focus to the loan with the most
//       repayments (its list below the tree filled) against the loan query
#include "bench/support/BenchDatabase.h"
#include "bench/support/Measure.h"
#include "loans/LoansPage.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TestHooks.h"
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
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const size_t count = quick ? 20000 : 100000;
    const int runs = quick ? 2 : 5;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::hooks::InitTestMode();
    bench::TBenchDatabase store("loans", "loans.kbf");
    TDataBase& db = store.Db();
    testing_support::TGeneratorOptions options;
    options.transactions = count;
    options.lastDay = kelbo::ADate::Today();
    options.loanCount = 100;
    options.loans = 10;
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    db.DefaultCurrencyId = generated.currencies.front();

    // The loan with the most linked transactions, and the reference query.
    std::vector<kelbo::TLoan> loans;
    kelbo::TLoanFilter filter;
    filter.Loans = &loans;
    auto query = [&] { db.QueryLoans(filter); };
    query();
    size_t repayments = 0, most = 0, fewest = SIZE_MAX;
    uint64_t busiest = 0, quietest = 0;
    for (const kelbo::TLoan& l : loans) {
        repayments += l.transactions.size();
        if (l.transactions.size() > most) {
            most = l.transactions.size();
            busiest = l.Id();
        }
        if (l.transactions.size() < fewest) {
            fewest = l.transactions.size();
            quietest = l.Id();
        }
    }
    const double queryTime = BestSeconds(runs, query);

    auto* host = new vcl::TForm(nullptr);
    host->SetBounds(0, 0, 1280, 800);
    auto* page = new TFrameLoansView(host);
    page->SetParent(host);
    page->SetAlign(vcl::TAlign::alClient);
    // Grouped by payee, under the fixed rows, with the Total row.
    GetSettingsStorage().WriteInteger(u"LoansView_Options", u"ViewMode", 3);
    page->Init();
    vt::TVirtualDrawTree& tree = *page->LoansTree;

    double fill = 1e300;
    for (int i = 0; i < runs; ++i) {
        tree.Clear();
        fill = std::min(fill, BestSeconds(1, [&] { page->Activate(); }));
    }
    page->Activate();
    const double refill = BestSeconds(runs, [&] { page->Activate(); });

    auto nodeOf = [&](uint64_t id) -> vt::PVirtualNode {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTUtils::VTRow* r = VTUtils::VTGetRow(tree, n); r && r->kind == VTUtils::rkEntry && r->key == id)
                return n;
        return nullptr;
    };
    vt::PVirtualNode big = nodeOf(busiest), small = nodeOf(quietest);
    double focus = 1e300;
    for (int i = 0; i < runs; ++i) {
        tree.SetFocusedNode(small);
        focus = std::min(focus, BestSeconds(1, [&] { tree.SetFocusedNode(big); }));
    }
    std::fprintf(stderr,
                 "%zu loans, %zu linked transactions (%zu on the busiest): query %.4fs, fill %.4fs, refill %.4fs, "
                 "focus %.4fs, tree of %u nodes\n",
                 loans.size(), repayments, most, queryTime, fill, refill, focus, tree.TotalCount());
    page->SaveSettings();
    host->Free();
    store.Close();

    std::printf("ratio loans-page-fill-vs-query %.2f\n", fill / queryTime);
    std::printf("ratio loans-page-refill-vs-query %.2f\n", refill / queryTime);
    std::printf("ratio loans-focus-change-vs-query %.2f\n", focus / queryTime);
    return 0;
}
