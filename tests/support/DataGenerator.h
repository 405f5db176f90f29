#pragma once
// Generates a household database of any size for tests and benchmarks: currencies
// with rates, account groups and accounts, category, payee and tag trees, and
// transactions with texts, tags, transfers, splits and loan links spread over a
// span of days. Entities are loaded straight into the store (as a file load does:
// no undo, no journal), so a million transactions take seconds. The same options
// and seed always give the same database.
#include "domain/KelboDB.h"

#include <cstdint>
#include <vector>

namespace testing_support {

struct TGeneratorOptions {
    size_t transactions = 1000;
    size_t accounts = 10;
    size_t currencies = 3;
    int32_t lastDay = 19797; // 2024-03-15
    int32_t days = 3650;        // span of the transaction dates, ending on lastDay
    // Transactions are entered roughly in date order, as people and imports do:
    // each date lies within this many days of the date its place in the run
    // stands for (a negative value spreads the dates at random over the span).
    int32_t dateJitter = 20;
    uint32_t seed = 1;
    // Shares in percent.
    int transfers = 10;
    int incomes = 15;
    int untimed = 20;   // rows without a time of day
    int uncleared = 10; // status 0
    int tagged = 10;
    int splitLines = 3; // rows that are lines of a split (three lines a split)
    int loans = 1;      // rows linked to one of the loans
    size_t loanCount = 3;
    int favorites = 5;
    // 0: every transaction is described "Payment <n>"; otherwise the descriptions are
    // drawn from this many distinct texts of a few words ("Coffee shop 7"), as a
    // household repeats its descriptions.
    size_t distinctDescriptions = 0;
    // Other users (ids 1..users) own a share of the entries, some hidden or
    // read-only; 0 keeps everything the administrator's.
    uint64_t users = 0;
    int hidden = 5;
    int readOnly = 5;
    // Events and tasks dated over the same span as the transactions, and scheduled
    // events of every rule kind (not set, every N days, weekly, monthly) whose rules
    // start within the span; a share of the rules ends, a share is virtual.
    size_t events = 0;
    size_t scheduledEvents = 0;
    // Scheduled transactions (expenses, incomes and transfers of the generated
    // accounts) with rules of every kind starting within the span, made after
    // everything else, so the rest of the database is the same with or without them.
    size_t scheduledTransactions = 0;
    // Budgets of every interval in the first two currencies, started within the span, in
    // budget categories, with include and exclude filters (categories, accounts, payees,
    // tags) and tags of their own; a share are savings goals, a share end.
    size_t budgets = 0;
};

struct TGeneratedDatabase {
    std::vector<uint64_t> currencies;
    std::vector<uint64_t> groups;
    std::vector<uint64_t> accounts;
    std::vector<uint64_t> expenseCategories; // top level first, then sub-categories
    std::vector<uint64_t> incomeCategories;
    std::vector<uint64_t> payees;
    std::vector<uint64_t> tags;
    std::vector<uint64_t> splits;
    std::vector<uint64_t> loans;
    std::vector<uint64_t> eventCategories; // top level first, then sub-categories
    std::vector<uint64_t> events;
    std::vector<uint64_t> scheduledEvents;
    std::vector<uint64_t> scheduledTransactions;
    std::vector<uint64_t> budgetCategories;
    std::vector<uint64_t> budgets;
    kelbo::ADate firstDay;
    kelbo::ADate lastDay;
};

// Fills an empty database; the caller logs a user in afterwards (SetCurrentUser).
TGeneratedDatabase GenerateDatabase(kelbo::TKelboDB& db, const TGeneratorOptions& options);

} // namespace testing_support
