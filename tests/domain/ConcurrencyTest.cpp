// Worker threads read balances, copies, texts and tree lookups while the main
// thread changes the store. Every change keeps the sum of all balances fixed
// (transfers only), so a reader that ever saw a half-made change would see another
// sum. Run also under ThreadSanitizer (suite name "Concurrency...").
#include "tests/domain/DomainFixture.h"

#include <atomic>
#include <thread>

using namespace domain_test;

namespace {
class ConcurrencyDomain : public DomainTest {};
} // namespace

TEST_F(ConcurrencyDomain, WorkersReadWhileTheMainThreadEdits)
{
    constexpr int kAccounts = 6;
    std::vector<uint64_t> accounts;
    double initial = 0;
    for (int i = 0; i < kAccounts; ++i) {
        accounts.push_back(Account(u"Account", 0, 100.0 * (i + 1)));
        initial += 100.0 * (i + 1);
    }
    const uint64_t top = Category(dkExpense, u"Top");
    const uint64_t leaf = Category(top, u"Leaf");
    std::vector<uint64_t> transfers;
    for (int i = 0; i < 20; ++i)
        transfers.push_back(Add({.from = accounts[i % kAccounts], .to = accounts[(i + 1) % kAccounts],
                                 .amount = 1.0 + i, .date = kToday - i, .text = u"Transfer"}));

    std::atomic<bool> stop{false};
    std::atomic<int> wrongSums{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            while (!stop.load()) {
                std::vector<TAccount> list;
                db.GetAccountBalances(list, 1, 1, kToday, false);
                double sum = 0;
                for (const TAccount& a : list)
                    sum += a.Balance;
                if (list.size() != kAccounts || std::abs(sum - initial) > 1e-6)
                    ++wrongSums;
                if (w == 0) {
                    TTransactions copies;
                    db.GetTransactions(copies, true);
                    for (const TTransaction& t : copies)
                        if (t.description != u"Transfer")
                            ++wrongSums;
                }
                if (w == 1 && !db.IsCategoryUnder(top, leaf))
                    ++wrongSums;
                ++reads;
            }
        });
    }

    // The main thread: new transfers, changed amounts, removals, undo and redo,
    // sort orders and rates.
    for (int round = 0; round < 40 || reads.load() < 12; ++round) {
        db.BeginUndoStep(ukAdd);
        transfers.push_back(Add({.from = accounts[round % kAccounts], .to = accounts[(round + 3) % kAccounts],
                                 .amount = 2.5, .date = kToday - round % 30, .text = u"Transfer"}));
        TTransaction changed = Stored(transfers[round % transfers.size()]);
        changed.sourceAmount = changed.targetAmount = 7.0 + round;
        std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(changed);
        db.BeginUndoStep(ukEdit);
        db.StoreEntry(e, CurrentStamp());
        if (round % 3 == 0)
            db.Undo();
        if (round % 5 == 0) {
            db.BeginUndoStep(ukDelete);
            db.RemoveTransaction(transfers[round % transfers.size()]);
            db.Undo();
            db.Redo();
        }
        db.SetSortOrder(accounts[round % kAccounts], static_cast<uint32_t>(round), round & 1);
        if (round == 10000)
            break;
    }
    stop = true;
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(wrongSums.load(), 0);
    EXPECT_GT(reads.load(), 0);
}
