#include "autocomplete/AccountsLoadThread.h"
#include "domain/KelboDB.h"

std::mutex& HistoryLock()
{
    // A function-local object is made once, whichever thread asks first.
    static std::mutex lock;
    return lock;
}

TAccountsLoadThread::TAccountsLoadThread(kelbo::TKelboDB& db) : db_(db), day_(kelbo::ADate::Today())
{
    HistoryLock();
}

TAccountsLoadThread::~TAccountsLoadThread() { StopAndWait(); }

void TAccountsLoadThread::Execute()
{
    std::lock_guard<std::mutex> hold(HistoryLock());
    // The read-only form of the query: a worker never posts due scheduled items.
    db_.GetAccountBalances(accounts_, 1, 1, day_, false);
}
