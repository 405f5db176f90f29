// Two writers of one file (two windows, two copies of the program) that both hold the
// same last id: every entry either makes stays, whatever the clock does meanwhile.
#include "platform/rtl/Random.h"
#include "tests/support/DatabaseFixture.h"

#include <filesystem>
#include <map>
#include <string>

using namespace kelbo;
using testing_support::DatabaseTest;
using testing_support::DescribedTransactions;
namespace fs = std::filesystem;

namespace {

// How the clock stands to the file's newest id when the two writers start.
enum class TClockStart {
    Ahead,         // the clock is past every id: ids are taken from the clock
    BehindBatch,   // another writer's batch of adds ran its ids ahead of the clock
    BehindAnHour,  // the file's ids are an hour ahead (the autumn clock change)
};

struct TRunCase {
    const char* name;
    TClockStart start;
    int batch;  // entries the earlier writer added in one go
    int adds;   // entries each of the two writers adds
    int stepMs; // how far the clock moves between two adds
    int runs;
    bool installations; // each writer has a copy of its own, and only change files travel
};

class WriterIds : public DatabaseTest {
protected:
    uint64_t account = 0;

    void SetUp() override
    {
        DatabaseTest::SetUp();
        const uint64_t euro = AddCurrency(u"EUR", u"€");
        account = AddAccount(u"Cash", euro);
    }

    static uint64_t AddTransactionTo(TDataBase& store, uint64_t account, const std::u16string& description)
    {
        TTransaction t;
        t.sourceAccountId = account;
        t.sourceAmount = 1;
        t.date = ADate(19797);
        t.description = description;
        store.BeginUndoStep(ukAdd);
        return store.AddTransaction(t);
    }

    // Entries whose description is the writer's name and a number that the store
    // does not hold exactly once.
    static int Missing(TDataBase& store, const std::u16string& writer, int count)
    {
        std::map<std::u16string, int> held;
        for (const auto& [id, entry] : store.PartitionEntries(kPartTransactions)) {
            TTransaction t = *static_cast<const TTransaction*>(entry.get());
            t.LoadTexts(store);
            ++held[t.description];
        }
        int missing = 0;
        for (int i = 0; i < count; ++i)
            missing += held[writer + rtl::FromUtf8(std::to_string(i))] != 1;
        return missing;
    }
};

TEST_F(WriterIds, TwoWritersFromOneLastIdKeepEveryEntryOfBoth)
{
    const TRunCase cases[] = {
        {"clock ahead of the ids", TClockStart::Ahead, 0, 40, 1, 40, false},
        {"after another writer's batch", TClockStart::BehindBatch, 200, 150, 20, 120, false},
        {"ids an hour ahead", TClockStart::BehindAnHour, 0, 150, 20, 60, false},
        {"two installations after a batch", TClockStart::BehindBatch, 200, 150, 20, 60, true},
    };
    ASSERT_EQ(db.Save(), drDone);
    const fs::path aChanges = dir / "a.part", bChanges = dir / "b.part";
    for (const TRunCase& c : cases) {
        int lost = 0, runsLosing = 0;
        for (int run = 0; run < c.runs; ++run) {
            rtl::RandSeed(static_cast<uint32_t>(1000 + run));
            // Each run starts from a file of its own made from the first one.
            const fs::path runPath = dir / (std::to_string(&c - cases) + "-" + std::to_string(run) + ".kbf");
            fs::copy_file(fs::path(path), runPath);
            const std::u16string file = runPath.u16string();
            ASSERT_EQ(db.Open(file), drDone);
            ASSERT_TRUE(db.Login(0));
            time.Clock().Advance(3600 * 1000);
            // The file as the earlier writer left it.
            for (int i = 0; i < c.batch; ++i)
                ASSERT_NE(AddTransactionTo(db, account, u"Batch"), 0u);
            if (c.start == TClockStart::BehindAnHour) {
                // An entry made before the clock went back by an hour.
                time.Clock().Advance(3600 * 1000);
                ASSERT_NE(AddTransactionTo(db, account, u"Before the change"), 0u);
                time.Clock().SetLocalMs(time.Clock().LocalMs() - 3600 * 1000);
            }
            ASSERT_EQ(db.Save(), drDone);

            TDataBase a, b;
            const fs::path peerPath = fs::path(runPath).replace_extension(".peer.kbf");
            fs::copy_file(runPath, peerPath);
            ASSERT_EQ(a.Open(file), drDone);
            ASSERT_EQ(b.Open(c.installations ? peerPath.u16string() : file), drDone);
            for (TDataBase* store : {&a, &b})
                ASSERT_TRUE(store->Login(0));
            ASSERT_EQ(a.LastId(), b.LastId());
            const std::u16string run16 = rtl::FromUtf8(std::to_string(run));
            const std::u16string aName = u"A" + run16 + u"/", bName = u"B" + run16 + u"/";
            for (int i = 0; i < c.adds; ++i) {
                const std::u16string n = rtl::FromUtf8(std::to_string(i));
                ASSERT_NE(AddTransactionTo(a, account, aName + n), 0u);
                ASSERT_NE(AddTransactionTo(b, account, bName + n), 0u);
                time.Clock().Advance(c.stepMs);
            }
            // Both send their changes before either takes in the other's (the
            // synchronisation cycle of each window), then both save, each taking in
            // the other's changes.
            ASSERT_EQ(a.WritePartialFile(aChanges.u16string()), drDone);
            ASSERT_EQ(b.WritePartialFile(bChanges.u16string()), drDone);
            int64_t aStamp = 0, bStamp = 0;
            if (c.installations) {
                ASSERT_EQ(a.ReadPartialFile(bChanges.u16string()), drDone);
                ASSERT_EQ(b.ReadPartialFile(aChanges.u16string()), drDone);
                // What each sends after taking in the other's: the entries it renamed.
                if (b.WritePartialFile(bChanges.u16string()) == drDone) {
                    ASSERT_EQ(a.ReadPartialFile(bChanges.u16string()), drDone);
                }
                if (a.WritePartialFile(aChanges.u16string()) == drDone) {
                    ASSERT_EQ(b.ReadPartialFile(aChanges.u16string()), drDone);
                }
                const int missing = Missing(a, aName, c.adds) + Missing(a, bName, c.adds) +
                                    Missing(b, aName, c.adds) + Missing(b, bName, c.adds);
                lost += missing;
                runsLosing += missing != 0;
                continue;
            }
            ASSERT_EQ(a.SaveMerging(aStamp, true), drDone);
            ASSERT_EQ(b.ReadPartialFile(aChanges.u16string()), drDone);
            ASSERT_EQ(b.SaveMerging(bStamp, true), drDone);
            ASSERT_EQ(a.ReadPartialFile(bChanges.u16string()), drDone);
            ASSERT_EQ(a.SaveMerging(aStamp, true), drDone);

            TDataBase saved;
            ASSERT_EQ(saved.Open(file), drDone);
            ASSERT_TRUE(saved.Login(0));
            const int missing = Missing(saved, aName, c.adds) + Missing(saved, bName, c.adds) +
                                Missing(a, aName, c.adds) + Missing(a, bName, c.adds);
            lost += missing;
            runsLosing += missing != 0;
        }
        EXPECT_EQ(lost, 0) << c.name << ": " << runsLosing << " of " << c.runs << " runs lost entries";
    }
}

} // namespace
