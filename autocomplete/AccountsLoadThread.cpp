#include "autocomplete/AccountsLoadThread.h"
#include "autocomplete/History.h"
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
    ConnectHistory(db);
    RegisterHistoryWorker(this);
}

TAccountsLoadThread::~TAccountsLoadThread()
{
    StopAndWait();
    UnregisterHistoryWorker(this);
}

void TAccountsLoadThread::Execute()
{
    std::lock_guard<std::mutex> hold(HistoryLock());
    if (Terminated())
        return;
    // The read-only form of the query (it holds the database lock shared for its
    // whole run): a worker never posts due scheduled items.
    db_.GetAccountBalances(accounts_, 1, 1, day_, false);
}
