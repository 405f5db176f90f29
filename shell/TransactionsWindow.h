#pragma once
// The transactions window as the pages beside the Transactions page reach it (the
// month calendar's day, a budget's period, a report's entry): the program sets these
// functions at start-up (app/Parts.cpp); unset, the drill-down does nothing. Each runs
// the modal window with the owner and returns its modal result.
#include "model/ADate.h"
#include "model/Transactions.h"
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <functional>
#include <set>

struct TTransactionsWindowOpeners {
    // The register of the accounts (empty: all) for the period, with its tool bar.
    std::function<int(vcl::TForm* owner, kelbo::ADate from, kelbo::ADate to, const std::set<uint64_t>& accounts,
                      uint64_t currencyId)>
        withFilter;
    // Exactly these transactions, with or without the "Progress" column.
    std::function<int(vcl::TForm* owner, const kelbo::TTransactions& transactions, bool progressColumn,
                      uint64_t currencyId)>
        withList;
    // The transactions behind a report, grouped by the reports tool bar's grouping code
    // (0 income and expenses, 1 categories, 2 family members, 3 payee, 4 projects,
    // 5 accounts, 6 description).
    std::function<int(vcl::TForm* owner, const kelbo::TTransactions& transactions, int32_t reportGrouping,
                      uint64_t currencyId)>
        withReportList;
};
TTransactionsWindowOpeners& TransactionsWindow();
