// The balance worker of the editors: what it computes (accounts not shown included,
// scheduled items counted but never posted), that its end handler runs on the main
// thread only while its window lives and only for the latest worker, and that it reads
// safely while the main thread edits. Run also under ThreadSanitizer (suite names
// "...Worker").
#include "autocomplete/AccountsLoadThread.h"
#include "domain/KelboDB.h"
#include "platform/rtl/MainQueue.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/Waits.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

using kelbo::ADate;

namespace {

class AccountsWorker : public testing_support::DatabaseTest {
protected:
    void TearDown() override
    {
        // Every worker ends and frees itself before the database goes.
        EXPECT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
        rtl::DrainMainCalls();
        DatabaseTest::TearDown();
    }
    // Starts a worker whose end handler, bound to the token, copies the balances.
    TAccountsLoadThread* Start(const rtl::TCallToken& token, std::map<uint64_t, double>& out, int& runs)
    {
        auto* worker = new TAccountsLoadThread(db);
        worker->FreeOnTerminate = true;
        worker->SetOnTerminate(token, [&out, &runs](rtl::TThread& t) {
            EXPECT_TRUE(rtl::IsMainThread());
            ++runs;
            out.clear();
            for (const kelbo::TAccount& a : static_cast<TAccountsLoadThread&>(t).Accounts())
                out[a.Id()] = a.Balance;
        });
        worker->Start();
        return worker;
    }
    // Starts a worker whose end handler counts itself and a sum of all balances that
    // is not the expected one.
    void StartSumCheck(const rtl::TCallToken& token, double expected, int& handled, std::atomic<int>& wrongSums)
    {
        auto* worker = new TAccountsLoadThread(db);
        worker->FreeOnTerminate = true;
        worker->SetOnTerminate(token, [expected, &handled, &wrongSums](rtl::TThread& t) {
            ++handled;
            double sum = 0;
            for (const kelbo::TAccount& a : static_cast<TAccountsLoadThread&>(t).Accounts())
                sum += a.Balance;
            if (std::abs(sum - expected) > 1e-6)
                ++wrongSums;
        });
        worker->Start();
    }
    static void Finish()
    {
        ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
        rtl::DrainMainCalls();
    }
};

TEST_F(AccountsWorker, BalancesOfEveryAccountWithoutPostingDueItems)
{
    const uint64_t euro = db.DefaultCurrencyId;
    const uint64_t cash = AddAccount(u"Cash", euro, 100);
    kelbo::TAccount hiddenAccount;
    hiddenAccount.name = u"Drawer";
    hiddenAccount.currencyId = euro;
    hiddenAccount.initialBalance = 5;
    hiddenAccount.shown = 0;
    const uint64_t drawer = Add(hiddenAccount);
    AddTransaction(cash, 0, 30, ADate::Today() - 2);
    AddTransaction(0, cash, 12, ADate::Today() + 3); // after today: not counted
    kelbo::TScheduledTransaction rent;
    rent.sourceAccountId = drawer;
    rent.sourceAmount = 2;
    rent.rule.kind = kelbo::srRegular;
    rent.rule.intervalOrDay = 1;
    rent.rule.startDay = ADate::Today() - 1;
    db.BeginUndoStep(kelbo::ukAdd);
    db.AddScheduledTransaction(rent);
    const size_t stored = db.PartitionEntries(kelbo::kPartTransactions).size();

    rtl::TCallTarget window;
    std::map<uint64_t, double> balances;
    int runs = 0;
    TAccountsLoadThread* worker = Start(window.Token(), balances, runs);
    EXPECT_EQ(worker->Day(), ADate::Today());
    Finish();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(balances.count(cash));
    ASSERT_TRUE(balances.count(drawer));
    EXPECT_DOUBLE_EQ(balances[cash], 70);
    EXPECT_DOUBLE_EQ(balances[drawer], 5); // the due occurrences are not entered
    EXPECT_EQ(db.PartitionEntries(kelbo::kPartTransactions).size(), stored); // nothing posted
}

TEST_F(AccountsWorker, EndHandlerOnlyForTheLivingWindowAndTheLatestWorker)
{
    AddAccount(u"Cash", db.DefaultCurrencyId, 10);
    std::map<uint64_t, double> first, second;
    int firstRuns = 0, secondRuns = 0;
    {
        // The window goes before the worker's end is handled.
        rtl::TCallTarget window;
        Start(window.Token(), first, firstRuns);
    }
    Finish();
    EXPECT_EQ(firstRuns, 0);

    // A refill forgets the earlier worker: only the later one reports.
    rtl::TCallTarget window;
    TAccountsLoadThread* earlier = Start(window.Token(), first, firstRuns);
    earlier->DetachOnTerminate();
    Start(window.Token(), second, secondRuns);
    Finish();
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(secondRuns, 1);
    EXPECT_EQ(rtl::TThread::RunningCount(), 0);
}

TEST_F(AccountsWorker, ReadsWhileTheMainThreadEdits)
{
    // Only transfers change: the sum of all balances never moves.
    std::vector<uint64_t> accounts;
    double initial = 0;
    for (int i = 0; i < 5; ++i) {
        accounts.push_back(AddAccount(u"Account", db.DefaultCurrencyId, 100.0 * (i + 1)));
        initial += 100.0 * (i + 1);
    }
    rtl::TCallTarget window;
    std::atomic<int> wrongSums{0};
    int handled = 0;
    std::vector<uint64_t> added;
    for (int round = 0; round < 40; ++round) {
        StartSumCheck(window.Token(), initial, handled, wrongSums);
        // Meanwhile the main thread adds, changes and removes transfers, and undoes.
        added.push_back(AddTransaction(accounts[round % 5], accounts[(round + 2) % 5], 1.0 + round,
                                       ADate::Today() - round % 7));
        if (round % 3 == 2) {
            db.BeginUndoStep(kelbo::ukDelete);
            db.RemoveTransaction(added[added.size() - 2]);
        }
        if (round % 5 == 4)
            db.Undo();
        rtl::DrainMainCalls();
    }
    Finish();
    EXPECT_EQ(handled, 40);
    EXPECT_EQ(wrongSums.load(), 0);
}

TEST_F(AccountsWorker, ReadsWhileTheSplitEditorSavesSplits)
{
    // The split editor's saves: a split with transfer lines is added, stored again with
    // other lines, and undone, while balance workers read. Transfers keep the sum.
    std::vector<uint64_t> accounts;
    double initial = 0;
    for (int i = 0; i < 4; ++i) {
        accounts.push_back(AddAccount(u"Account", db.DefaultCurrencyId, 50.0 * (i + 1)));
        initial += 50.0 * (i + 1);
    }
    rtl::TCallTarget window;
    std::atomic<int> wrongSums{0};
    int handled = 0;
    for (int round = 0; round < 30; ++round) {
        StartSumCheck(window.Token(), initial, handled, wrongSums);
        kelbo::TSplit split;
        split.accountId = accounts[round % 4];
        split.date = ADate::Today() - round % 5;
        for (int line = 0; line < 3; ++line) {
            kelbo::TTransaction t;
            t.sourceAccountId = split.accountId;
            t.targetAccountId = accounts[(round + line + 1) % 4];
            t.sourceAmount = t.targetAmount = 1.0 + line;
            t.tax = line == 2 ? 0.5 : 0;
            t.targetAmount += t.tax;
            t.sourceAmount += t.tax;
            split.lines.push_back(t);
        }
        db.BeginUndoStep(kelbo::ukAdd);
        ASSERT_TRUE(db.SaveSplit(split));
        if (round % 2 == 1) {
            // Stored again under its id with one line fewer.
            uint64_t id = 0;
            for (const auto& [key, e] : db.PartitionEntries(kelbo::kPartDirectories))
                if (e->ClassCode() == kelbo::kSplitCode)
                    id = std::max(id, key);
            kelbo::TSplit again = split;
            again.SetId(id);
            again.lines.pop_back();
            db.BeginUndoStep(kelbo::ukEdit);
            ASSERT_TRUE(db.SaveSplit(again));
        }
        if (round % 3 == 2)
            db.Undo();
        rtl::DrainMainCalls();
    }
    Finish();
    EXPECT_EQ(handled, 30);
    EXPECT_EQ(wrongSums.load(), 0);
}

} // namespace
