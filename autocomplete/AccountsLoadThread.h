#pragma once
// The workers of the editors' autocomplete history. They never touch a window and
// never write the database; each holds HistoryLock() for the whole of its work, so at
// most one of them reads at a time, and reads the database under its shared lock. The
// main thread takes HistoryLock() only to empty the lists once every worker has been
// stopped (History.h).
//
// TAccountsLoadThread computes the balances of every account the current user may see
// (those not shown included) as of today, without posting due scheduled items. An
// editor starts one after each fill of its account lists and binds the end handler
// to its own call token, so a handler never runs for a window that is gone:
//
//     auto* worker = new TAccountsLoadThread(GetDatabase());
//     worker->FreeOnTerminate = true;
//     worker->SetOnTerminate(CallToken(), [this](rtl::TThread& t) {
//         TakeBalances(static_cast<TAccountsLoadThread&>(t).Accounts());
//     });
//     worker->Start();
//     ...
//     worker->DetachOnTerminate();   // a refill forgets the earlier worker
#include "model/ADate.h"
#include "model/Directory.h"
#include "platform/rtl/Thread.h"

#include <mutex>
#include <vector>

namespace kelbo {
class TKelboDB;
}

// The one lock of the autocomplete workers, made before the first worker can run.
std::mutex& HistoryLock();

class TAccountsLoadThread : public rtl::TThread {
public:
    // The day of the balances is today, taken when the worker is made.
    explicit TAccountsLoadThread(kelbo::TKelboDB& db);
    ~TAccountsLoadThread() override;

    // The accounts with their balances; complete once Execute has returned (read it in
    // the end handler).
    const std::vector<kelbo::TAccount>& Accounts() const { return accounts_; }
    kelbo::ADate Day() const { return day_; }

protected:
    void Execute() override;

private:
    kelbo::TKelboDB& db_;
    kelbo::ADate day_;
    std::vector<kelbo::TAccount> accounts_;
};
