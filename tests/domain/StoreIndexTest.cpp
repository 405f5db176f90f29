// The register order a load builds at its end: the same as one insertion after the
// other, whatever order the records come in, and true when an entity leaves or is
// replaced while the load still holds rows to place.
#include "tests/domain/DomainFixture.h"
#include "tests/support/DataGenerator.h"

#include "storage/RecordStream.h"

#include <vector>

using namespace domain_test;

namespace {

// The keys of a list in walking order, with the row each record names.
std::vector<std::pair<TTxKey, uint64_t>> Walk(const TTxList* list)
{
    std::vector<std::pair<TTxKey, uint64_t>> out;
    if (!list)
        return out;
    for (TTxList::Cursor c = list->Begin(); const TTxRecord* r = c.Get(); c.Advance())
        out.emplace_back(r->key, r->row->Id());
    return out;
}

// Writes the records of a store into a byte stream.
std::vector<uint8_t> Records(TKelboDB& store)
{
    rtl::TMemoryStream bytes;
    StreamOutput out(bytes);
    EXPECT_TRUE(WriteAllRecords(store, out));
    return bytes.Data();
}

class StoreIndex : public DomainTest {};

TEST_F(StoreIndex, ALoadInAnyDateOrderGivesTheOrderOfOneInsertionAfterTheOther)
{
    // The load keeps its rows in runs of 4096 that it sorts and merges: one run or
    // several, the records in no register order or nearly in it.
    struct Case {
        const char* name;
        size_t transactions;
        int32_t dateJitter;
    };
    const Case cases[] = {
        {"one run, dates at random", 3000, -1},
        {"several runs, dates at random", 10000, -1},
        {"several runs, nearly in date order", 10000, 20},
        {"several runs, in date order", 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelboDB built;
        built.SetCurrentUser(0);
        testing_support::TGeneratorOptions options;
        options.transactions = c.transactions;
        options.dateJitter = c.dateJitter;
        const testing_support::TGeneratedDatabase data = testing_support::GenerateDatabase(built, options);
        built.SetCurrentUser(0);

        const std::vector<uint8_t> bytes = Records(built);
        TKelboDB loaded;
        ByteInput in(bytes.data(), bytes.size());
        ASSERT_TRUE(LoadRecords(loaded, in, true));

        const auto all = Walk(&loaded.Index().Transactions());
        ASSERT_EQ(all.size(), built.Index().Transactions().Size());
        EXPECT_EQ(all, Walk(&built.Index().Transactions()));
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
        // The records were made in that order: each lies right after the one before,
        // but where a new block of records begins.
        size_t breaks = 0;
        const TTxRecord* previous = nullptr;
        for (TTxList::Cursor at = loaded.Index().Transactions().Begin(); const TTxRecord* r = at.Get(); at.Advance()) {
            breaks += previous && r != previous + 1;
            previous = r;
        }
        EXPECT_LE(breaks, all.size() / (rtl::kArenaBlock / sizeof(TTxRecord)));
        for (uint64_t account : data.accounts)
            EXPECT_EQ(Walk(loaded.Index().AccountTransactions(account)),
                      Walk(built.Index().AccountTransactions(account)))
                << account;
        for (int32_t day = data.firstDay.value; day <= data.lastDay.value; ++day) {
            const TTxDay* a = loaded.Index().UntimedOn(day);
            const TTxDay* b = built.Index().UntimedOn(day);
            ASSERT_EQ(a == nullptr, b == nullptr) << day;
            if (a) {
                ASSERT_EQ(a->size(), b->size()) << day;
                for (size_t i = 0; i < a->size(); ++i)
                    EXPECT_EQ((*a)[i]->key, (*b)[i]->key);
            }
        }
    }
}

TEST_F(StoreIndex, ARowReplacedOrRemovedDuringALoadLeavesTheOrderTrue)
{
    const uint64_t a = Account(u"Cash");
    const uint64_t b = Account(u"Bank");
    const uint64_t first = Add({.from = a, .amount = 1, .date = kToday - 3});
    const uint64_t moved = Add({.from = a, .to = b, .amount = 2, .date = kToday - 2});
    const uint64_t removed = Add({.to = b, .amount = 3, .date = kToday - 1, .time = 0});
    std::vector<uint8_t> bytes = Records(db);

    // Later records of the same load: the transfer again with a newer stamp and an
    // earlier date, and a tombstone of the untimed row.
    TTransaction newer = Stored(moved);
    newer.date = kToday - 10;
    newer.SetStamp(newer.Stamp() + 10);
    rtl::TMemoryStream more;
    StreamOutput out(more);
    ASSERT_TRUE(newer.WriteHeader(out) && newer.WriteBody(out));
    THeader tombstone = db.FindEntry(removed, kPartTransactions)->Header();
    tombstone.bodyVersion = tombstone.classCode;
    tombstone.classCode = kTombstoneCode;
    tombstone.bodySize = 0;
    tombstone.stamp += 10;
    ASSERT_TRUE(tombstone.Write(out));
    bytes.insert(bytes.end(), more.Data().begin(), more.Data().end());

    TKelboDB loaded;
    ByteInput in(bytes.data(), bytes.size());
    ASSERT_TRUE(LoadRecords(loaded, in, true));
    const auto all = Walk(&loaded.Index().Transactions());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].second, moved) << "the newer version, by its earlier date";
    EXPECT_EQ(all[0].first.date, kToday - 10);
    EXPECT_EQ(all[1].second, first);
    EXPECT_EQ(Walk(loaded.Index().AccountTransactions(a)).size(), 2u);
    EXPECT_EQ(Walk(loaded.Index().AccountTransactions(b)).size(), 1u);
    EXPECT_EQ(loaded.Index().UntimedOn(kToday - 1), nullptr) << "the removed untimed row left its day";
    // Every record names the entity the store holds now.
    for (TTxList::Cursor c = loaded.Index().Transactions().Begin(); const TTxRecord* r = c.Get(); c.Advance())
        EXPECT_EQ(static_cast<const TBaseEntry*>(r->row), loaded.FindEntry(r->key.id, kPartTransactions));
}

} // namespace
