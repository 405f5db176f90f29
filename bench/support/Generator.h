#pragma once
// Builds believable databases of any size for the benchmarks: accounts in two
// currencies, a category tree, payees and tags, and transactions with texts.
#include "storage/DataBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct TGenerated {
    std::vector<uint64_t> accounts;
    std::vector<uint64_t> categories;
    std::vector<uint64_t> tags;
    uint64_t firstDay = 0;
    uint64_t lastDay = 0;
};

// Fills an open, logged-in database with `transactions` transactions spread over
// the years before today. Deterministic for a given seed.
TGenerated Populate(TDataBase& db, size_t transactions, uint32_t seed = 1);

} // namespace bench
