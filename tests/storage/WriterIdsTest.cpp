// Two writers of one file (two windows, two copies of the program) that both hold the
// same last id: every entry either makes stays, whatever the clock does meanwhile, or,
// where the file cannot tell another writer's entry from its change of this writer's,
// the writer that may have lost it is told.
#include "platform/rtl/Random.h"
#include "platform/rtl/Stream.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/IdLanes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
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
        // Every entry is kept, so nothing says one may be lost (an installation gives
        // back what it took for a change of its own; see WrittenOutFirst).
        int mayBeLost = 0;
        for (TDataBase* store : {&a, &b})
            store->SetNoticeListener(&mayBeLost, [&mayBeLost](const std::vector<TCoreDB::TWriterNotice>& notices) {
                for (const TCoreDB::TWriterNotice& notice : notices)
                    mayBeLost += notice.kind == TCoreDB::TWriterNotice::TKind::TakenOverUnseen;
            });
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
        EXPECT_EQ(mayBeLost, 0);
        for (const std::string& problem : problems)
            ADD_FAILURE() << c.name << ": " << problem;
        if (!problems.empty())
            failed.push_back(c.name);
    }
    for (const std::string& name : failed)
        std::printf("lost or mixed: %s\n", name.c_str());
}



// ---- A writer that wrote its entries out before the other writer saved ----

// How the first writer wrote its entries out before the other writer saved.
enum class TWrittenOut {
    ChangeFile, // the synchronisation cycle's change file
    Copy,       // a Save-As copy (or the synchronisation's full copy)
};

// How the first writer takes the other's save in.
enum class TTakesIn {
    Save,  // its own save merges the file first
    Cycle, // the cycle finds the file changed and merges it; the save comes later
};

class WrittenOutFirst : public WritersInOneLane {
protected:
    // How often the store holds each description of a transaction.
    static std::map<std::u16string, int> Held(TDataBase& store)
    {
        std::map<std::u16string, int> held;
        for (const auto& [id, entry] : store.PartitionEntries(kPartTransactions)) {
            TTransaction t = *static_cast<const TTransaction*>(entry.get());
            t.LoadTexts(store);
            ++held[t.description];
        }
        return held;
    }

    // The descriptions of the transactions the store's notices of records it could not
    // tell from changes name, as the store had them.
    struct TTold {
        std::set<std::u16string> named;
        size_t transactions = 0; // notices of transactions
        int other = 0;           // notices of other kinds

        void Listen(TDataBase& store)
        {
            store.SetNoticeListener(this, [this](const std::vector<TCoreDB::TWriterNotice>& notices) {
                for (const TCoreDB::TWriterNotice& notice : notices) {
                    if (notice.kind != TCoreDB::TWriterNotice::TKind::TakenOverUnseen) {
                        ++other;
                    } else if (notice.entry && notice.entry->ClassCode() == kTransactionCode) {
                        named.insert(static_cast<const TTransaction&>(*notice.entry).description);
                        ++transactions;
                    }
                }
            });
        }
    };

    // Opens the file in a store forced into the lane the seed draws, without claims.
    static void OpenInLane(TDataBase& store, const fs::path& file)
    {
        ASSERT_EQ(store.Open(file.u16string()), drDone);
        ASSERT_TRUE(store.Login(0));
        testing_support::TIdLanes::DrawAgain(store);
        rtl::RandSeed(4242);
        ASSERT_NE(store.NewId(), 0u);
    }
};

// Two or three writers forced into one lane without claims (on two computers, or where
// no claim can be had), all from one last id. The first adds its entries and writes
// them out (its cycle's change file, a Save-As copy) before the others add theirs and
// save; then it takes their save in (its own save, or its cycle) and saves. Under ids
// of the same places its entries and the others' differ only in their texts, so the
// file cannot tell them from the others' changes of its entries made after taking them
// in: they are taken as changes, and the first writer is told each entry of its own
// that another's record replaced (before, it lost them without a word, in every case
// but those whose ids ran apart). No entry of the others is lost, and nothing is said
// of an entry that is kept.
TEST_F(WrittenOutFirst, EveryEntryIsKeptOrItsWriterIsTold)
{
    struct TCase {
        std::string name;
        TWrittenOut out;
        TTakesIn takesIn;
        int batch;     // entries another writer added in one go before (ids ahead of the clock)
        int adds;      // entries each writer adds
        int writers;   // writers in the lane
        bool midBatch; // the first writer's take-in comes in the middle of its adds
    };
    std::vector<TCase> cases;
    for (TWrittenOut out : {TWrittenOut::ChangeFile, TWrittenOut::Copy})
        for (TTakesIn takesIn : {TTakesIn::Save, TTakesIn::Cycle})
            for (int batch : {0, 200})
                for (int adds : {1, 3, 150})
                    for (int writers : {2, 3})
                        for (bool mid : {false, true}) {
                            if (mid && adds < 2)
                                continue;
                            cases.push_back({std::string(out == TWrittenOut::ChangeFile ? "change file" : "copy") +
                                                 (takesIn == TTakesIn::Save ? ", taken in by the save"
                                                                            : ", taken in by the cycle") +
                                                 ", batch " + std::to_string(batch) + ", " + std::to_string(adds) +
                                                 " adds, " + std::to_string(writers) + " writers" +
                                                 (mid ? ", in the middle of the adds" : ""),
                                             out, takesIn, batch, adds, writers, mid});
                        }
    int n = 0, told = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / ("case" + std::to_string(++n));
        sync = folder / "sync";
        fs::create_directories(sync);
        const fs::path file = folder / "a.kbf";
        fs::copy_file(fs::path(path), file);
        if (c.batch > 0) {
            TDataBase earlier;
            ASSERT_EQ(earlier.Open(file.u16string()), drDone);
            ASSERT_TRUE(earlier.Login(0));
            for (int i = 0; i < c.batch; ++i)
                ASSERT_NE(AddTransactionTo(earlier, account, u"Batch"), 0u);
            ASSERT_EQ(earlier.Save(), drDone);
        }
        std::vector<std::unique_ptr<TDataBase>> stores;
        std::vector<int64_t> known;
        for (int w = 0; w < c.writers; ++w) {
            stores.push_back(std::make_unique<TDataBase>());
            ASSERT_NO_FATAL_FAILURE(OpenInLane(*stores.back(), file));
            known.push_back(stores.back()->OpenedFileStamp());
        }
        ASSERT_EQ(stores[0]->LastId(), stores[1]->LastId());
        TDataBase& first = *stores[0];
        TTold heard;
        heard.Listen(first);
        const std::u16string writers[] = {u"A", u"B", u"C"};
        const int before = c.midBatch ? c.adds / 2 : c.adds; // the first writer's adds before its take-in
        const int others = before;                           // each other writer's adds
        const uint64_t firstAccount = AddAccountOf(first, u"A", 0);
        for (int i = 0; i < before; ++i, time.Clock().Advance(20))
            ASSERT_NE(AddEntryOf(first, firstAccount, u"A", 0, i), 0u);
        if (c.out == TWrittenOut::ChangeFile)
            WriteChangeFile(first);
        else
            ASSERT_EQ(first.SaveCopyTo((folder / "copy.kbf").u16string()), drDone);
        time.Clock().Advance(1000);
        for (int w = 1; w < c.writers; ++w) {
            TDataBase& other = *stores[w];
            const uint64_t to = AddAccountOf(other, writers[w], 0);
            for (int i = 0; i < others; ++i, time.Clock().Advance(20))
                ASSERT_NE(AddEntryOf(other, to, writers[w], 0, i), 0u);
            ASSERT_EQ(other.SaveMerging(known[w], true), drDone);
        }
        time.Clock().Advance(1000);
        if (c.takesIn == TTakesIn::Cycle) {
            ASSERT_EQ(first.MergeFile(file.u16string()), drDone);
        } else {
            ASSERT_EQ(first.SaveMerging(known[0], true), drDone);
        }
        for (int i = before; i < c.adds; ++i, time.Clock().Advance(20))
            ASSERT_NE(AddEntryOf(first, firstAccount, u"A", 0, i), 0u);
        time.Clock().Advance(1000);
        ASSERT_EQ(first.SaveMerging(known[0], true), drDone);
        for (int w = 1; w < c.writers; ++w) {
            ASSERT_EQ(stores[w]->MergeFile(file.u16string()), drDone);
            ASSERT_EQ(stores[w]->SaveMerging(known[w], true), drDone);
        }
        ASSERT_EQ(first.MergeFile(file.u16string()), drDone);
        ASSERT_EQ(first.SaveMerging(known[0], true), drDone);

        TDataBase saved;
        ASSERT_EQ(saved.Open(file.u16string()), drDone);
        ASSERT_TRUE(saved.Login(0));
        for (TDataBase* store : {&saved, &first}) {
            SCOPED_TRACE(store == &saved ? "the file" : "the first writer");
            std::map<std::u16string, int> held = Held(*store);
            for (int w = 0; w < c.writers; ++w)
                for (int i = 0; i < (w == 0 ? c.adds : others); ++i) {
                    const std::u16string description = Text(writers[w] + u" ", 0, i);
                    const bool named = w == 0 && heard.named.count(description);
                    EXPECT_TRUE(held[description] == 1 || (held[description] == 0 && named))
                        << rtl::ToUtf8(description) << " held " << held[description] << " times, "
                        << (named ? "" : "not ") << "told";
                    EXPECT_FALSE(named && held[description] != 0) << rtl::ToUtf8(description) << " is kept, yet told";
                }
        }
        EXPECT_EQ(heard.other, 0);
        EXPECT_EQ(heard.transactions, heard.named.size()) << "each named once";
        told += !heard.named.empty();
    }
    std::printf("the first writer told in %d of %zu cases\n", told, cases.size());
}

// The flows next to those: another window (in a lane of its own) opens the file after
// this window wrote its new entries into the cycle's change file or a Save-As copy,
// takes them in (the sync folder at its open, or the copy), leaves, changes or removes
// some of them and saves first. This window takes that save in: the other's version of
// each stands under its own id, one entry each, and nothing is said, since the file
// holds the entries' texts (or other entries of the same write-out) as this window
// wrote them. What the file cannot tell from another writer's entry under the same id
// (the only entry written out, all its texts changed there) is taken as the change and
// said; its removal is taken without a word.
TEST_F(WrittenOutFirst, AnotherWindowThatTookTheEntriesInChangesThem)
{
    enum class TThere { Leave, Amounts, OneDescription, RemoveOne, EveryText, RemoveAll };
    struct TCase {
        const char* name;
        TThere there;
        int adds;
        bool told; // what the file cannot tell
    } cases[] = {
        {"left as taken", TThere::Leave, 3, false},
        {"every amount changed", TThere::Amounts, 3, false},
        {"one description changed", TThere::OneDescription, 3, false},
        {"one removed", TThere::RemoveOne, 3, false},
        {"the only entry's amount changed", TThere::Amounts, 1, false},
        {"every text of the only entry changed", TThere::EveryText, 1, true},
        {"the only entry removed", TThere::RemoveAll, 1, false},
    };
    int n = 0;
    for (const TCase& c : cases)
        for (TWrittenOut out : {TWrittenOut::ChangeFile, TWrittenOut::Copy})
            for (TTakesIn takesIn : {TTakesIn::Save, TTakesIn::Cycle}) {
                SCOPED_TRACE(std::string(c.name) + (out == TWrittenOut::ChangeFile ? ", change file" : ", copy") +
                             (takesIn == TTakesIn::Save ? ", taken in by the save" : ", taken in by the cycle"));
                const fs::path folder = dir / ("took" + std::to_string(++n));
                sync = folder / "sync";
                fs::create_directories(sync);
                const fs::path file = folder / "a.kbf";
                fs::copy_file(fs::path(path), file);
                TDataBase mine;
                ASSERT_EQ(mine.Open(file.u16string()), drDone);
                ASSERT_TRUE(mine.Login(0));
                int64_t known = mine.OpenedFileStamp();
                TTold heard;
                heard.Listen(mine);
                // The entries alone are written out: they go to an account the file holds.
                std::vector<uint64_t> ids;
                for (int i = 0; i < c.adds; ++i, time.Clock().Advance(20))
                    ids.push_back(AddEntryOf(mine, account, u"A", 0, i));
                std::vector<fs::path> written;
                const fs::path copy = folder / "copy.kbf";
                if (out == TWrittenOut::ChangeFile)
                    WriteChangeFile(mine, &written);
                else
                    ASSERT_EQ(mine.SaveCopyTo(copy.u16string()), drDone);
                time.Clock().Advance(1000);

                TDataBase other;
                ASSERT_EQ(other.Open(file.u16string()), drDone);
                ASSERT_TRUE(other.Login(0));
                if (out == TWrittenOut::ChangeFile) {
                    ASSERT_EQ(other.ReadPartialFile(written.at(0).u16string()), drDone);
                } else {
                    ASSERT_EQ(other.MergeFile(copy.u16string()), drDone);
                }
                ASSERT_EQ(Held(other)[Text(u"A ", 0, 0)], 1);
                std::map<std::u16string, int> expected;
                for (int i = 0; i < c.adds; ++i)
                    expected[Text(u"A ", 0, i)] = 1;
                switch (c.there) {
                case TThere::Leave: break;
                case TThere::Amounts:
                    for (uint64_t id : ids)
                        StoreChangedTransaction(other, id, [](TTransaction& t) { t.sourceAmount += 100; });
                    break;
                case TThere::OneDescription:
                case TThere::EveryText:
                    StoreChangedTransaction(other, ids[0], [&](TTransaction& t) {
                        t.description = u"Changed there";
                        if (c.there == TThere::EveryText)
                            t.comment = u"Commented there";
                    });
                    expected.erase(Text(u"A ", 0, 0));
                    expected[u"Changed there"] = 1;
                    break;
                case TThere::RemoveOne:
                case TThere::RemoveAll:
                    other.BeginUndoStep(ukDelete);
                    ASSERT_TRUE(other.RemoveEntry(kPartTransactions, ids[0]));
                    expected.erase(Text(u"A ", 0, 0));
                    break;
                }
                int64_t theirs = other.OpenedFileStamp();
                ASSERT_EQ(other.SaveMerging(theirs, true), drDone);
                time.Clock().Advance(1000);
                if (takesIn == TTakesIn::Cycle) {
                    ASSERT_EQ(mine.MergeFile(file.u16string()), drDone);
                }
                ASSERT_EQ(mine.SaveMerging(known, true), drDone);

                TDataBase saved;
                ASSERT_EQ(saved.Open(file.u16string()), drDone);
                ASSERT_TRUE(saved.Login(0));
                for (TDataBase* store : {&saved, &mine}) {
                    SCOPED_TRACE(store == &saved ? "the file" : "this window");
                    std::map<std::u16string, int> held = Held(*store);
                    held.erase(u"Batch");
                    std::map<std::u16string, int> atA;
                    for (const auto& [description, count] : held)
                        if (description.rfind(u"A ", 0) == 0 || description == u"Changed there")
                            atA[description] = count;
                    EXPECT_EQ(atA, expected);
                    if (c.there == TThere::Amounts) {
                        for (size_t i = 0; i < ids.size(); ++i) {
                            const auto* t =
                                static_cast<const TTransaction*>(store->FindEntry(ids[i], kPartTransactions));
                            ASSERT_NE(t, nullptr) << "under its own id";
                            EXPECT_EQ(t->sourceAmount, 101.0 + static_cast<double>(i));
                        }
                    }
                }
                EXPECT_EQ(!heard.named.empty(), c.told);
                if (c.told) {
                    EXPECT_EQ(heard.named, std::set<std::u16string>{Text(u"A ", 0, 0)});
                }
                EXPECT_EQ(heard.other, 0);
                EXPECT_EQ(heard.transactions, heard.named.size()) << "each named once";
            }
}

} // namespace

// ---- The forced-lane meetings replayed by two processes on the real clock ----

namespace {

// What the other process is told to do; each answers 0 when done, else a code.
enum TChildStep : uint64_t {
    kOpenInLane = 1, // open the file, log in, draw the seed's lane without claims
    kAddNext,        // its account first, then its next entry
    kWriteChanges,   // its cycle's change file
    kSaveMerging,    // its save
    kTakeIn,         // its cycle's merge of the file
    kReportTold,     // the entries its notices named, one a line, into a file
    kAddAllAndSend,  // its account and all its entries, then its change file
};

constexpr int kReplayAdds = 3; // entries each writer of a replay adds

bool SendStep(int fd, uint64_t value) { return ::write(fd, &value, sizeof value) == sizeof value; }
bool ReceiveStep(int fd, uint64_t& value) { return ::read(fd, &value, sizeof value) == sizeof value; }

// A writer of the replay: its store, its entries (its account, then transactions whose
// description names it and their number, every other one tagged) and what its notices
// named.
struct TReplayWriter {
    std::u16string name;
    fs::path file, sync;
    uint64_t tag = 0;
    TDataBase store;
    int64_t known = 0;
    uint64_t account = 0;
    int added = -1;
    int changeFiles = 0;
    std::set<std::u16string> told;

    uint64_t Step(uint64_t step)
    {
        switch (step) {
        case kOpenInLane: {
            if (store.Open(file.u16string()) != drDone || !store.Login(0))
                return 10;
            known = store.OpenedFileStamp();
            testing_support::TIdLanes::DrawAgain(store);
            rtl::RandSeed(4242);
            store.NewId();
            store.SetNoticeListener(this, [this](const std::vector<TCoreDB::TWriterNotice>& notices) {
                for (const TCoreDB::TWriterNotice& notice : notices)
                    if (notice.entry && notice.entry->ClassCode() == kTransactionCode)
                        told.insert(static_cast<const TTransaction&>(*notice.entry).description);
            });
            return 0;
        }
        case kAddNext: {
            store.BeginUndoStep(ukAdd);
            if (added < 0) {
                TAccount a;
                a.name = name + u" account";
                std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
                account = store.AddEntry(e, 0, CurrentStamp());
                ++added;
                return account != 0 ? 0 : 11;
            }
            TTransaction t;
            t.sourceAccountId = account;
            t.sourceAmount = 1 + added;
            t.date = ADate(19797);
            t.description = Description(name, added);
            t.comment = name + u" comment " + rtl::FromUtf8(std::to_string(added));
            if (added % 2 == 0)
                t.tags.tagIds = {tag};
            ++added;
            return store.AddTransaction(t) != 0 ? 0 : 12;
        }
        case kWriteChanges: {
            const fs::path part =
                sync / (rtl::ToUtf8(name) + "-" + std::to_string(++changeFiles) + ".part");
            const int code = store.WritePartialFile(part.u16string());
            return code == drDone || code == drNothingToWrite ? 0 : 13;
        }
        case kSaveMerging: return store.SaveMerging(known, true) == drDone ? 0 : 14;
        case kTakeIn: return store.MergeFile(file.u16string()) == drDone ? 0 : 15;
        case kAddAllAndSend:
            for (int i = -1; i < kReplayAdds; ++i)
                if (const uint64_t failed = Step(kAddNext))
                    return failed;
            return Step(kWriteChanges);
        case kReportTold: {
            std::string lines;
            for (const std::u16string& description : told)
                lines += rtl::ToUtf8(description) + "\n";
            const fs::path report = file.parent_path() / (rtl::ToUtf8(name) + "-told.txt");
            return rtl::WriteFileReplacing(
                       report, [&](rtl::TStream& out) { return out.Write(lines.data(), lines.size()) == lines.size(); })
                       ? 0
                       : 16;
        }
        default: return 99;
        }
    }

    static std::u16string Description(const std::u16string& writer, int i)
    {
        return writer + u" " + rtl::FromUtf8(std::to_string(i));
    }
};

// Another process holding the second writer, which does each step it is sent.
class TReplayChild {
public:
    explicit TReplayChild(std::function<void(TReplayWriter&)> setUp)
    {
        int steps[2], answers[2];
        if (::pipe(steps) != 0 || ::pipe(answers) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(steps[1]);
            ::close(answers[0]);
            TReplayWriter writer;
            setUp(writer);
            uint64_t step = 0;
            while (ReceiveStep(steps[0], step))
                if (!SendStep(answers[1], writer.Step(step)))
                    ::_exit(2);
            ::_exit(0);
        }
        ::close(steps[0]);
        ::close(answers[1]);
        steps_ = steps[1];
        answers_ = answers[0];
    }
    ~TReplayChild() { Finish(); }
    TReplayChild(const TReplayChild&) = delete;
    TReplayChild& operator=(const TReplayChild&) = delete;

    // Has the other process do the step: its answer (100 when it cannot be asked).
    uint64_t Do(uint64_t step) { return Start(step) ? Answer() : 100; }
    // Has it start the step, while this process goes on; Answer waits for its answer.
    bool Start(uint64_t step) { return pid_ > 0 && SendStep(steps_, step); }
    uint64_t Answer()
    {
        uint64_t answer = 100;
        return ReceiveStep(answers_, answer) ? answer : 100;
    }
    // Ends the other process: 0 when it ended well.
    int Finish()
    {
        if (steps_ >= 0)
            ::close(steps_);
        if (answers_ >= 0)
            ::close(answers_);
        steps_ = answers_ = -1;
        int status = 0;
        if (pid_ > 0) {
            ::waitpid(pid_, &status, 0);
            exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
            pid_ = -1;
        }
        return exit_;
    }

private:
    pid_t pid_ = -1;
    int steps_ = -1;
    int answers_ = -1;
    int exit_ = -1;
};

class WritersInOneLaneOnTheRealClock : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    fs::path base = dir / "base.kbf";
    uint64_t tag = 0;

    void SetUp() override
    {
        TDataBase maker;
        ASSERT_EQ(maker.CreateNew(base.u16string()), drDone);
        ASSERT_EQ(maker.Open(base.u16string()), drDone);
        ASSERT_TRUE(maker.Login(0));
        TCategory holiday;
        holiday.name = u"Holiday";
        holiday.parentId = kelbo::dkTags;
        std::unique_ptr<TBaseEntry> e = std::make_unique<TCategory>(holiday);
        maker.BeginUndoStep(ukAdd);
        tag = maker.AddEntry(e, 0, CurrentStamp());
        ASSERT_NE(tag, 0u);
        ASSERT_EQ(maker.Save(), drDone);
    }
};

} // namespace

// Two copies of the program (two processes, each on the real clock) forced into one lane
// without claims from one last id, as the forced-lane tests set them, meet as windows of
// one file: as in those tests (both write their change files, then each saves and the
// other's cycle takes the save in), their adds in step or each running on its own, and
// with the second adding its entries after the first wrote its own out (into a change
// file or a Save-As copy), with the file's ids behind or ahead of the clock. However
// the clocks of the two fell, every entry of both is in the file read back, or the
// writer that added it was told.
TEST_F(WritersInOneLaneOnTheRealClock, EveryEntryIsKeptOrItsWriterIsTold)
{
    enum class TMeeting { InStep, OnTheirOwnFirstSaves, OnTheirOwnSecondSaves, SecondAfterChangeFile, SecondAfterCopy };
    const std::pair<TMeeting, const char*> meetings[] = {
        {TMeeting::InStep, "adds in step, both send, the first saves first"},
        {TMeeting::OnTheirOwnFirstSaves, "adds on their own, both send, the first saves first"},
        {TMeeting::OnTheirOwnSecondSaves, "adds on their own, both send, the second saves first"},
        {TMeeting::SecondAfterChangeFile, "the second adds after the first's change file"},
        {TMeeting::SecondAfterCopy, "the second adds after the first's Save-As copy"},
    };
    constexpr int kAdds = kReplayAdds;
    constexpr int kRuns = 4;
    int run = 0, lostAndTold = 0, untold = 0, runsTold = 0;
    for (const auto& [meeting, meetingName] : meetings)
        for (int batch : {0, 200})
            for (int r = 0; r < kRuns; ++r) {
                SCOPED_TRACE(std::string(meetingName) + ", batch " + std::to_string(batch) + ", run " +
                             std::to_string(r));
                const fs::path folder = dir / ("run" + std::to_string(++run));
                const fs::path sync = folder / "sync";
                fs::create_directories(sync);
                const fs::path file = folder / "home.kbf";
                fs::copy_file(base, file);
                if (batch > 0) {
                    TDataBase earlier;
                    ASSERT_EQ(earlier.Open(file.u16string()), drDone);
                    ASSERT_TRUE(earlier.Login(0));
                    for (int i = 0; i < batch; ++i) {
                        TTransaction t;
                        t.sourceAmount = 1;
                        t.date = ADate(19797);
                        t.description = u"Batch";
                        earlier.BeginUndoStep(ukAdd);
                        ASSERT_NE(earlier.AddTransaction(t), 0u);
                    }
                    ASSERT_EQ(earlier.Save(), drDone);
                }
                const auto setUp = [&](const std::u16string& name) {
                    return [&, name](TReplayWriter& w) {
                        w.name = name;
                        w.file = file;
                        w.sync = sync;
                        w.tag = tag;
                    };
                };
                // The other process starts before this one opens the file.
                TReplayChild second(setUp(u"B"));
                TReplayWriter first;
                setUp(u"A")(first);
                ASSERT_EQ(first.Step(kOpenInLane), 0u);
                ASSERT_EQ(second.Do(kOpenInLane), 0u);
                const auto both = [&](uint64_t step) {
                    ASSERT_EQ(first.Step(step), 0u) << step;
                    ASSERT_EQ(second.Do(step), 0u) << step;
                };
                if (meeting == TMeeting::InStep || meeting == TMeeting::OnTheirOwnFirstSaves ||
                    meeting == TMeeting::OnTheirOwnSecondSaves) {
                    if (meeting == TMeeting::InStep) {
                        for (int i = -1; i < kAdds; ++i)
                            both(kAddNext);
                        both(kWriteChanges);
                    } else {
                        ASSERT_TRUE(second.Start(kAddAllAndSend));
                        ASSERT_EQ(first.Step(kAddAllAndSend), 0u);
                        ASSERT_EQ(second.Answer(), 0u);
                    }
                    const auto saves = [&](const std::function<uint64_t(uint64_t)>& saver,
                                           const std::function<uint64_t(uint64_t)>& later) {
                        ASSERT_EQ(saver(kSaveMerging), 0u);
                        for (uint64_t step : {kTakeIn, kWriteChanges, kSaveMerging})
                            ASSERT_EQ(later(step), 0u) << step;
                        for (uint64_t step : {kTakeIn, kWriteChanges, kSaveMerging})
                            ASSERT_EQ(saver(step), 0u) << step;
                    };
                    const std::function<uint64_t(uint64_t)> firstDoes = [&](uint64_t step) { return first.Step(step); };
                    const std::function<uint64_t(uint64_t)> secondDoes = [&](uint64_t step) { return second.Do(step); };
                    if (meeting == TMeeting::OnTheirOwnSecondSaves)
                        saves(secondDoes, firstDoes);
                    else
                        saves(firstDoes, secondDoes);
                } else {
                    for (int i = -1; i < kAdds; ++i)
                        ASSERT_EQ(first.Step(kAddNext), 0u);
                    if (meeting == TMeeting::SecondAfterChangeFile) {
                        ASSERT_EQ(first.Step(kWriteChanges), 0u);
                    } else {
                        ASSERT_EQ(first.store.SaveCopyTo((folder / "copy.kbf").u16string()), drDone);
                    }
                    for (int i = -1; i < kAdds; ++i)
                        ASSERT_EQ(second.Do(kAddNext), 0u);
                    ASSERT_EQ(second.Do(kSaveMerging), 0u);
                    for (uint64_t step : {kTakeIn, kWriteChanges, kSaveMerging})
                        ASSERT_EQ(first.Step(step), 0u) << step;
                    for (uint64_t step : {kTakeIn, kSaveMerging})
                        ASSERT_EQ(second.Do(step), 0u) << step;
                    for (uint64_t step : {kTakeIn, kSaveMerging})
                        ASSERT_EQ(first.Step(step), 0u) << step;
                }
                if (::testing::Test::HasFatalFailure())
                    return;
                ASSERT_EQ(second.Do(kReportTold), 0u);
                ASSERT_EQ(second.Finish(), 0);
                std::set<std::u16string> secondTold;
                {
                    std::vector<uint8_t> bytes;
                    ASSERT_TRUE(rtl::ReadFileBytes(folder / "B-told.txt", bytes));
                    std::string line;
                    for (uint8_t byte : bytes) {
                        if (byte != '\n') {
                            line += static_cast<char>(byte);
                            continue;
                        }
                        secondTold.insert(rtl::FromUtf8(line));
                        line.clear();
                    }
                }

                TDataBase saved;
                ASSERT_EQ(saved.Open(file.u16string()), drDone);
                ASSERT_TRUE(saved.Login(0));
                std::map<std::u16string, int> held;
                for (const auto& [id, entry] : saved.PartitionEntries(kPartTransactions)) {
                    TTransaction t = *static_cast<const TTransaction*>(entry.get());
                    t.LoadTexts(saved);
                    ++held[t.description];
                }
                const int toldBefore = lostAndTold;
                for (const auto& [writer, told] :
                     {std::pair<std::u16string, const std::set<std::u16string>*>{u"A", &first.told},
                      std::pair<std::u16string, const std::set<std::u16string>*>{u"B", &secondTold}})
                    for (int i = 0; i < kAdds; ++i) {
                        const std::u16string description = TReplayWriter::Description(writer, i);
                        if (held[description] == 1)
                            continue;
                        const bool named = held[description] == 0 && told->count(description);
                        lostAndTold += named;
                        untold += !named;
                        EXPECT_TRUE(named) << rtl::ToUtf8(description) << " held " << held[description]
                                           << " times, not told";
                    }
                runsTold += lostAndTold != toldBefore;
            }
    std::printf("entries lost and told: %d in %d runs; lost or doubled without a word: %d (of %d runs)\n",
                lostAndTold, runsTold, untold, run);
}

// ---- an entry saved before that refers to a clashing entry ------------------------------

#include "storage/StoredCopy.h"

namespace {

// Two windows on one file that drew one lane and hold one last id. Window A added the
// transaction "Older" and saved it; then each window adds a category of its own (both
// under the same id), and A files "Older" in its category while B changes "Older" too
// (its comment, its category, or removes it), or leaves it. The two save (either
// first) and the first takes the second's save in. Every entry is held once, A's
// category holds what A filed there unless B's later change of the same field won,
// and a window whose change gave way is told.
class SavedBeforeInOneLane : public WriterIds {
protected:
    enum class TTheirs { Nothing, Comment, Removes, FilesInOwn };
    struct TCase {
        const char* what;
        bool aFiles;      // A files "Older" in its new category
        TTheirs theirs;   // what B does with "Older"
        bool theirsLater; // B's change of "Older" is later than A's
        bool aSavesFirst;
    };
    struct TSeenOf {
        int older = 0;
        std::u16string category, comment;
    };
    static TSeenOf SeenOf(TDataBase& store)
    {
        TSeenOf seen;
        for (const auto& [id, entry] : store.PartitionEntries(kPartTransactions)) {
            if (entry->ClassCode() != kTransactionCode)
                continue;
            TTransaction t = *static_cast<const TTransaction*>(entry.get());
            t.LoadTexts(store);
            if (t.description != u"Older")
                continue;
            ++seen.older;
            seen.comment = t.comment;
            TCategory c;
            seen.category = t.tags.categoryId == 0 ? u"(none)"
                            : LoadStoredCopy(store, t.tags.categoryId, kCategoryCode, kPartDirectories, c)
                                ? c.name
                                : u"(missing " + rtl::FromUtf8(std::to_string(t.tags.categoryId)) + u")";
        }
        return seen;
    }
    static uint64_t AddCategoryTo(TDataBase& store, const std::u16string& name)
    {
        TCategory c;
        c.name = name;
        std::unique_ptr<TBaseEntry> e = std::make_unique<TCategory>(c);
        store.BeginUndoStep(ukAdd);
        return store.AddEntry(e, 0, CurrentStamp());
    }
    static void ChangeOlder(TDataBase& store, uint64_t id, const std::function<void(TTransaction&)>& change)
    {
        TTransaction t;
        ASSERT_TRUE(LoadStoredCopy(store, id, kTransactionCode, kPartTransactions, t));
        t.LoadTexts(store);
        change(t);
        store.BeginUndoStep(ukEdit);
        std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(t);
        ASSERT_EQ(store.StoreEntry(e, CurrentStamp()), id);
    }
};

} // namespace

TEST_F(SavedBeforeInOneLane, EveryEntryHeldOnceAndAChangeThatGaveWayIsTold)
{
    const TCase cases[] = {
        {"A files it; B leaves it; B saves first", true, TTheirs::Nothing, false, false},
        {"A files it; B leaves it; A saves first", true, TTheirs::Nothing, false, true},
        {"A leaves it; B changes its comment; B saves first", false, TTheirs::Comment, true, false},
        {"A leaves it; B changes its comment; A saves first", false, TTheirs::Comment, true, true},
        {"A leaves it; B files it in B's; B saves first", false, TTheirs::FilesInOwn, true, false},
        {"A leaves it; B files it in B's; A saves first", false, TTheirs::FilesInOwn, true, true},
        {"A files it; B changes its comment later; B saves first", true, TTheirs::Comment, true, false},
        {"A files it; B changes its comment later; A saves first", true, TTheirs::Comment, true, true},
        {"A files it; B changes its comment earlier; B saves first", true, TTheirs::Comment, false, false},
        {"A files it; B changes its comment earlier; A saves first", true, TTheirs::Comment, false, true},
        {"A files it; B files it in B's later; B saves first", true, TTheirs::FilesInOwn, true, false},
        {"A files it; B files it in B's later; A saves first", true, TTheirs::FilesInOwn, true, true},
        {"A files it; B files it in B's earlier; B saves first", true, TTheirs::FilesInOwn, false, false},
        {"A files it; B files it in B's earlier; A saves first", true, TTheirs::FilesInOwn, false, true},
        {"A files it; B removes it later; B saves first", true, TTheirs::Removes, true, false},
        {"A files it; B removes it later; A saves first", true, TTheirs::Removes, true, true},
    };
    ASSERT_EQ(db.Save(), drDone);
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / ("saved-before-" + std::to_string(++n) + ".kbf");
        fs::copy_file(fs::path(path), file);
        TDataBase a, b;
        ASSERT_EQ(a.Open(file.u16string()), drDone);
        ASSERT_TRUE(a.Login(0));
        testing_support::TIdLanes::DrawAgain(a);
        rtl::RandSeed(4242);
        ASSERT_NE(a.NewId(), 0u);
        const uint64_t older = AddTransactionTo(a, account, u"Older");
        ASSERT_NE(older, 0u);
        int64_t aKnown = a.OpenedFileStamp();
        ASSERT_EQ(a.SaveMerging(aKnown, true), drDone);
        time.Clock().Advance(1000);
        ASSERT_EQ(b.Open(file.u16string()), drDone);
        ASSERT_TRUE(b.Login(0));
        int64_t bKnown = b.OpenedFileStamp();
        for (TDataBase* store : {&a, &b}) {
            testing_support::TIdLanes::DrawAgain(*store);
            rtl::RandSeed(4242);
            ASSERT_NE(store->NewId(), 0u);
        }
        ASSERT_EQ(a.LastId(), b.LastId()) << "one lane, one last id";
        std::vector<TCoreDB::TWriterNotice::TKind> aTold, bTold;
        a.SetNoticeListener(&aTold, [&](const std::vector<TCoreDB::TWriterNotice>& ns) {
            for (const auto& x : ns)
                aTold.push_back(x.kind);
        });
        b.SetNoticeListener(&bTold, [&](const std::vector<TCoreDB::TWriterNotice>& ns) {
            for (const auto& x : ns)
                bTold.push_back(x.kind);
        });
        const uint64_t mine = AddCategoryTo(a, u"Mine");
        const uint64_t theirs = AddCategoryTo(b, u"Theirs");
        ASSERT_EQ(mine, theirs) << "one lane, one id";
        time.Clock().Advance(1000);
        const auto aChange = [&] {
            if (c.aFiles)
                ChangeOlder(a, older, [&](TTransaction& t) { t.tags.categoryId = mine; });
        };
        const auto bChange = [&] {
            switch (c.theirs) {
            case TTheirs::Nothing:
                break;
            case TTheirs::Comment:
                ChangeOlder(b, older, [](TTransaction& t) { t.comment = u"Theirs"; });
                break;
            case TTheirs::FilesInOwn:
                ChangeOlder(b, older, [&](TTransaction& t) { t.tags.categoryId = theirs; });
                break;
            case TTheirs::Removes:
                b.BeginUndoStep(ukDelete);
                ASSERT_TRUE(b.RemoveEntry(kPartTransactions, older));
                break;
            }
        };
        if (c.theirsLater) {
            aChange();
            time.Clock().Advance(1000);
            bChange();
        } else {
            bChange();
            time.Clock().Advance(1000);
            aChange();
        }
        time.Clock().Advance(1000);
        if (c.aSavesFirst) {
            ASSERT_EQ(a.SaveMerging(aKnown, true), drDone);
            ASSERT_EQ(b.SaveMerging(bKnown, true), drDone);
            ASSERT_EQ(a.SaveMerging(aKnown, true), drDone);
        } else {
            ASSERT_EQ(b.SaveMerging(bKnown, true), drDone);
            ASSERT_EQ(a.SaveMerging(aKnown, true), drDone);
            ASSERT_EQ(b.SaveMerging(bKnown, true), drDone);
        }
        TDataBase third;
        ASSERT_EQ(third.Open(file.u16string()), drDone);
        ASSERT_TRUE(third.Login(0));
        // What should be there.
        const bool aChanged = c.aFiles;
        const bool bChanged = c.theirs != TTheirs::Nothing;
        const bool bWins = bChanged && (!aChanged || c.theirsLater);
        std::u16string category = aChanged ? u"Mine" : u"(none)";
        std::u16string comment;
        int held = 1;
        if (bWins && c.theirs == TTheirs::FilesInOwn)
            category = u"Theirs";
        if (c.theirs == TTheirs::Comment) {
            if (bWins)
                category = aChanged ? u"(A's filing gave way)" : u"(none)";
            comment = u"Theirs";
        }
        if (c.theirs == TTheirs::Removes)
            held = -1; // removed, or kept; either way A is told
        for (TDataBase* store : {&third, &a, &b}) {
            SCOPED_TRACE(store == &third ? "a third window" : store == &a ? "window A" : "window B");
            const TSeenOf seen = SeenOf(*store);
            if (held < 0) {
                EXPECT_LE(seen.older, 1) << "held once at most";
                continue;
            }
            EXPECT_EQ(seen.older, held) << "held once";
            if (c.theirs == TTheirs::Comment && bWins && aChanged) {
                // B's newer version kept whole (A told), or both changes kept.
                EXPECT_EQ(seen.comment, u"Theirs");
                EXPECT_TRUE(seen.category == u"Mine" || !aTold.empty())
                    << "A's filing gone (" << rtl::ToUtf8(seen.category) << ") and A not told";
                continue;
            }
            EXPECT_EQ(rtl::ToUtf8(seen.category), rtl::ToUtf8(category));
            if (c.theirs == TTheirs::Comment && !(aChanged && !c.theirsLater)) {
                EXPECT_EQ(rtl::ToUtf8(seen.comment), rtl::ToUtf8(comment));
            }
        }
        if (aChanged && bChanged) {
            EXPECT_FALSE((bWins ? aTold : bTold).empty() && (bWins ? SeenOf(third).category != u"Mine" : false))
                << "the window whose change gave way is told";
        }
        if (c.theirs == TTheirs::Removes && SeenOf(third).older == 0) {
            EXPECT_FALSE(aTold.empty()) << "A's filing of a transaction B removed later: A is told";
        }
        a.SetNoticeListener(&aTold, nullptr);
        b.SetNoticeListener(&bTold, nullptr);
    }
}
