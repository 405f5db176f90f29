// Two writers of one file (two windows, two copies of the program) that both hold the
// same last id: every entry either makes stays, whatever the clock does meanwhile.
#include "platform/rtl/Random.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/IdLanes.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// ---- Two sessions forced into one lane ----

// How the adds of the two writers of a round stand to each other in time.
enum class TInStep {
    FirstOlder,  // each entry of the first writer a millisecond before the other's of the same id
    SecondOlder, // the other way round
    SameMoment,  // both in the same millisecond
    SecondLater, // the second writer adds its entries after the first sent its own
};

// How the two writers meet.
enum class TMeeting {
    WindowsFirstSaves,  // two windows on one file: the first saves, the second takes its save in
    WindowsSecondSaves, // the same, the second saving first
    ChangeFiles,        // two installations: both send change files, then each takes the other's
    FullCopies,         // two installations: both send full copies, then each takes the other's
};

struct TLaneCase {
    const char* name;
    TMeeting meeting;
    TInStep inStep;
    int firstAdds; // entries each round
    int secondAdds;
};

class WritersInOneLane : public WriterIds {
protected:
    static constexpr int kRounds = 3;
    uint64_t tag = 0;
    fs::path sync;
    int changeFiles = 0;

    void SetUp() override
    {
        WriterIds::SetUp();
        tag = AddCategory(u"Holiday", kelbo::dkTags);
        ASSERT_EQ(db.Save(), drDone);
    }

    static std::u16string Text(const std::u16string& what, int round, int i)
    {
        return what + rtl::FromUtf8(std::to_string(round) + "/" + std::to_string(i));
    }

    // A writer's account of the round, which its entries of the round go to.
    static uint64_t AddAccountOf(TDataBase& store, const std::u16string& writer, int round)
    {
        TAccount a;
        a.name = Text(writer + u" account ", round, 0);
        std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
        store.BeginUndoStep(ukAdd);
        return store.AddEntry(e, 0, CurrentStamp());
    }

    // A writer's entry: its description and comment name the writer, the round and
    // the number; every other one is tagged.
    uint64_t AddEntryOf(TDataBase& store, uint64_t toAccount, const std::u16string& writer, int round, int i)
    {
        TTransaction t;
        t.sourceAccountId = toAccount;
        t.sourceAmount = 1 + i;
        t.date = ADate(19797);
        t.description = Text(writer + u" ", round, i);
        t.comment = Text(writer + u" comment ", round, i);
        if (i % 2 == 0)
            t.tags.tagIds = {tag};
        store.BeginUndoStep(ukAdd);
        return store.AddTransaction(t);
    }

    // A change file of the store in the shared folder, named in the order written, as
    // the synchronisation cycle writes one every few seconds.
    void WriteChangeFile(TDataBase& store, std::vector<fs::path>* written = nullptr)
    {
        char name[32];
        std::snprintf(name, sizeof name, "%04d.part", ++changeFiles);
        const fs::path file = sync / name;
        const int code = store.WritePartialFile(file.u16string());
        ASSERT_TRUE(code == drDone || code == drNothingToWrite);
        if (code == drDone && written)
            written->push_back(file);
    }

    // Every entry of both writers is held once, with its own texts and tags, and
    // nothing else of theirs: `problems` names what is wrong.
    void Check(TDataBase& store, int rounds, const TLaneCase& c, std::vector<std::string>& problems, const char* where)
    {
        std::map<std::u16string, int> held;
        for (const auto& [id, entry] : store.PartitionEntries(kPartTransactions)) {
            TTransaction t = *static_cast<const TTransaction*>(entry.get());
            t.LoadTexts(store);
            if (t.description.empty() || (t.description[0] != u'A' && t.description[0] != u'B'))
                continue;
            ++held[t.description];
            const std::u16string writer = t.description.substr(0, 1);
            const std::u16string number = t.description.substr(2);
            if (t.comment != writer + u" comment " + number)
                problems.push_back(std::string(where) + ": " + rtl::ToUtf8(t.description) + " shows the comment " +
                                   rtl::ToUtf8(t.comment));
            const int i = std::stoi(rtl::ToUtf8(number.substr(number.find(u'/') + 1)));
            const std::u16string round = number.substr(0, number.find(u'/'));
            if (store.GetAccountName(t.sourceAccountId) != writer + u" account " + round + u"/0")
                problems.push_back(std::string(where) + ": " + rtl::ToUtf8(t.description) + " is on the account " +
                                   rtl::ToUtf8(store.GetAccountName(t.sourceAccountId)));
            const std::vector<uint64_t> tags = i % 2 == 0 ? std::vector<uint64_t>{tag} : std::vector<uint64_t>{};
            if (t.tags.tagIds != tags)
                problems.push_back(std::string(where) + ": " + rtl::ToUtf8(t.description) + " has " +
                                   std::to_string(t.tags.tagIds.size()) + " tags");
        }
        for (int round = 0; round < rounds; ++round)
            for (const auto& [writer, adds] : {std::pair{u"A", c.firstAdds}, std::pair{u"B", c.secondAdds}})
                for (int i = 0; i < adds; ++i) {
                    const std::u16string description = Text(std::u16string(writer) + u" ", round, i);
                    if (held[description] != 1)
                        problems.push_back(std::string(where) + ": " + rtl::ToUtf8(description) + " held " +
                                           std::to_string(held[description]) + " times");
                }
    }
};

// Two sessions that drew one lane (one pair of sessions in TCoreDB::kIdLanes) from one
// last id issue the very same ids while they add entries in step. Over several rounds
// of adds, change files and saves, as two windows on one file and as two installations
// that exchange change files or full copies, both keep every entry of either writer,
// each with its own texts, tags and account, and they part at their first meeting; so
// does a third installation that takes in everything sent, and a window that opens the
// file later and takes in every change file written (as a window does at its open),
// but for what the rule gives up where the two windows' ids ran apart (below).
TEST_F(WritersInOneLane, KeepEveryEntryOfBoth)
{
    std::vector<TLaneCase> cases;
    const std::pair<int, int> counts[] = {{3, 3}, {4, 2}, {2, 4}};
    const std::pair<TMeeting, const char*> meetings[] = {{TMeeting::WindowsFirstSaves, "windows, the first saving first"},
                                                         {TMeeting::WindowsSecondSaves, "windows, the second saving first"},
                                                         {TMeeting::ChangeFiles, "installations, change files"},
                                                         {TMeeting::FullCopies, "installations, full copies"}};
    const std::pair<TInStep, const char*> steps[] = {{TInStep::FirstOlder, "first older"},
                                                     {TInStep::SecondOlder, "second older"},
                                                     {TInStep::SameMoment, "same moment"},
                                                     {TInStep::SecondLater, "second after the first sent"}};
    std::vector<std::string> names;
    names.reserve(std::size(counts) * std::size(meetings) * std::size(steps));
    for (const auto& [meeting, meetingName] : meetings)
        for (const auto& [step, stepName] : steps)
            for (const auto& [first, second] : counts) {
                names.push_back(std::string(meetingName) + ", " + stepName + ", " + std::to_string(first) + " and " +
                                std::to_string(second) + " adds");
                cases.push_back({names.back().c_str(), meeting, step, first, second});
            }

    int n = 0;
    std::vector<std::string> failed;
    for (const TLaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool windows = c.meeting == TMeeting::WindowsFirstSaves || c.meeting == TMeeting::WindowsSecondSaves;
        const fs::path folder = dir / ("case" + std::to_string(++n));
        sync = folder / "sync";
        fs::create_directories(sync);
        const fs::path file = folder / "a.kbf", other = folder / "b.kbf";
        fs::copy_file(fs::path(path), file);
        fs::copy_file(fs::path(path), other);
        TDataBase a, b;
        ASSERT_EQ(a.Open(file.u16string()), drDone);
        ASSERT_EQ(b.Open((windows ? file : other).u16string()), drDone);
        for (TDataBase* store : {&a, &b}) {
            ASSERT_TRUE(store->Login(0));
            // Both draw one lane.
            testing_support::TIdLanes::DrawAgain(*store);
            rtl::RandSeed(4242);
            ASSERT_NE(store->NewId(), 0u);
        }
        ASSERT_EQ(a.LastId(), b.LastId()) << "one lane, one last id";
        int64_t aKnown = a.OpenedFileStamp(), bKnown = b.OpenedFileStamp();
        std::vector<fs::path> aSent, bSent;
        for (int round = 0; round < kRounds; ++round) {
            uint64_t accounts[2] = {};
            const auto add = [&](TDataBase& store, const std::u16string& writer, int i, int adds) {
                uint64_t& to = accounts[writer == u"B"];
                if (i < 0) {
                    to = AddAccountOf(store, writer, round);
                    ASSERT_NE(to, 0u);
                } else if (i < adds) {
                    ASSERT_NE(AddEntryOf(store, to, writer, round, i), 0u);
                }
            };
            // Each sends what it added before it meets the other.
            if (c.inStep == TInStep::SecondLater) {
                for (int i = -1; i < c.firstAdds; ++i, time.Clock().Advance(20))
                    add(a, u"A", i, c.firstAdds);
                WriteChangeFile(a, &aSent);
                time.Clock().Advance(2000);
                for (int i = -1; i < c.secondAdds; ++i, time.Clock().Advance(20))
                    add(b, u"B", i, c.secondAdds);
                WriteChangeFile(b, &bSent);
            } else {
                for (int i = -1; i < std::max(c.firstAdds, c.secondAdds); ++i) {
                    if (c.inStep == TInStep::SecondOlder) {
                        add(b, u"B", i, c.secondAdds);
                        time.Clock().Advance(1);
                        add(a, u"A", i, c.firstAdds);
                    } else {
                        add(a, u"A", i, c.firstAdds);
                        time.Clock().Advance(c.inStep == TInStep::FirstOlder ? 1 : 0);
                        add(b, u"B", i, c.secondAdds);
                    }
                    time.Clock().Advance(20);
                }
                WriteChangeFile(a, &aSent);
                WriteChangeFile(b, &bSent);
            }
            time.Clock().Advance(1000);
            switch (c.meeting) {
            case TMeeting::WindowsFirstSaves:
            case TMeeting::WindowsSecondSaves: {
                const bool firstSaves = c.meeting == TMeeting::WindowsFirstSaves;
                TDataBase& saver = firstSaves ? a : b;
                TDataBase& later = firstSaves ? b : a;
                int64_t& saverKnown = firstSaves ? aKnown : bKnown;
                int64_t& laterKnown = firstSaves ? bKnown : aKnown;
                ASSERT_EQ(saver.SaveMerging(saverKnown, true), drDone);
                // The other window's cycle finds the file changed and takes it in; it
                // writes what that changed, then saves.
                ASSERT_EQ(later.MergeFile(file.u16string()), drDone);
                WriteChangeFile(later);
                ASSERT_EQ(later.SaveMerging(laterKnown, true), drDone);
                ASSERT_EQ(saver.MergeFile(file.u16string()), drDone);
                WriteChangeFile(saver);
                ASSERT_EQ(saver.SaveMerging(saverKnown, true), drDone);
                break;
            }
            case TMeeting::ChangeFiles:
            case TMeeting::FullCopies: {
                const bool copies = c.meeting == TMeeting::FullCopies;
                // Both send, then each takes in what the other sent, until neither has
                // anything left to send.
                for (int exchange = 0; exchange < 4; ++exchange) {
                    std::vector<fs::path> fromA, fromB;
                    if (copies) {
                        const fs::path aCopy = sync / ("a" + std::to_string(exchange) + ".kbf");
                        const fs::path bCopy = sync / ("b" + std::to_string(exchange) + ".kbf");
                        ASSERT_EQ(a.SaveCopyTo(aCopy.u16string()), drDone);
                        ASSERT_EQ(b.SaveCopyTo(bCopy.u16string()), drDone);
                        ASSERT_EQ(b.MergeFile(aCopy.u16string()), drDone);
                        ASSERT_EQ(a.MergeFile(bCopy.u16string()), drDone);
                        continue;
                    }
                    if (exchange == 0) {
                        fromA = aSent;
                        fromB = bSent;
                        aSent.clear();
                        bSent.clear();
                    } else {
                        WriteChangeFile(a, &fromA);
                        WriteChangeFile(b, &fromB);
                    }
                    for (const fs::path& part : fromB)
                        ASSERT_EQ(a.ReadPartialFile(part.u16string()), drDone);
                    for (const fs::path& part : fromA)
                        ASSERT_EQ(b.ReadPartialFile(part.u16string()), drDone);
                }
                aSent.clear();
                bSent.clear();
                break;
            }
            }
            // They met: at least one of them left the lane, so that they no longer
            // issue the same ids.
            EXPECT_NE(a.NewId() % TCoreDB::kIdLanes, b.NewId() % TCoreDB::kIdLanes) << "round " << round;
            time.Clock().Advance(60 * 1000);
        }
        std::vector<std::string> problems;
        Check(a, kRounds, c, problems, "first");
        Check(b, kRounds, c, problems, "second");
        if (windows) {
            // Another window opens the file and takes in the change files there.
            TDataBase later;
            ASSERT_EQ(later.Open(file.u16string()), drDone);
            ASSERT_TRUE(later.Login(0));
            Check(later, kRounds, c, problems, "the file");
            std::vector<fs::path> parts;
            for (const auto& entry : std::filesystem::directory_iterator(sync))
                if (entry.path().extension() == ".part")
                    parts.push_back(entry.path());
            std::sort(parts.begin(), parts.end());
            for (const fs::path& part : parts)
                ASSERT_EQ(later.ReadPartialFile(part.u16string()), drDone);
            // What the rule gives up (docs/design.md, "Ids."): where the other window's
            // ids run one or more apart from this one's, entries of another kind stand
            // under one id, and the records the window that moved its entries wrote
            // under those ids before come back from its change files beside them.
            if (c.inStep != TInStep::SecondLater)
                Check(later, kRounds, c, problems, "a window opened later");
        } else {
            // A third installation takes in everything both sent, in order.
            std::vector<fs::path> parts;
            for (const auto& entry : std::filesystem::directory_iterator(sync))
                if (entry.path().extension() == ".part")
                    parts.push_back(entry.path());
            std::sort(parts.begin(), parts.end());
            const fs::path third = folder / "c.kbf";
            fs::copy_file(fs::path(path), third);
            TDataBase later;
            ASSERT_EQ(later.Open(third.u16string()), drDone);
            ASSERT_TRUE(later.Login(0));
            if (c.meeting == TMeeting::FullCopies) {
                ASSERT_EQ(a.SaveCopyTo((sync / "final.kbf").u16string()), drDone);
                ASSERT_EQ(later.MergeFile((sync / "final.kbf").u16string()), drDone);
            }
            for (const fs::path& part : parts)
                ASSERT_EQ(later.ReadPartialFile(part.u16string()), drDone);
            Check(later, kRounds, c, problems, "a third installation");
        }
        for (const std::string& problem : problems)
            ADD_FAILURE() << c.name << ": " << problem;
        if (!problems.empty())
            failed.push_back(c.name);
    }
    for (const std::string& name : failed)
        std::printf("lost or mixed: %s\n", name.c_str());
}

} // namespace
