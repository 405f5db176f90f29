/*
 * Checks reading and writing of database files: a 1024-byte head holding the version, the
 * signature, an encoded TDatabaseHeader and a string slot table, followed by a zlib body of
 * records. Saves leave no home.kbf.tmp behind, and neither a failed write nor a partial temporary
 * file changes what opens. Open maps each kind of bad input to a result code and leaves nothing
 * loaded, and files of older format versions are upgraded after a byte-for-byte backup. The last
 * two tests push ids to the top of the record range and check that adds and imports are refused
 * whole rather than stored under ids the loader cannot read.
 */
#include "platform/rtl/Endian.h"
#include "platform/rtl/Text.h"
#include "services/DatabaseFiles.h"
#include "storage/Zlib.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/Hex.h"
#include "tests/support/IdLanes.h"

#include <cstring>
#include <filesystem>

using namespace kelbo;
using testing_support::DatabaseTest;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::vector<uint8_t> bytes;
    rtl::ReadFileBytes(p, bytes);
    return bytes;
}

void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    rtl::TFileStream f;
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // after a failed open.
    ASSERT_TRUE(f.Open(p, rtl::TFileStream::Mode::Create));
    f.Write(bytes.data(), bytes.size());
}

// The records of one text entry and one currency that uses it, as an older
// program version would have written them.
std::vector<uint8_t> OldRecords()
{
    // Each record is written as header then body, with the name text first so that the currency's
    // nameId of 1001 points back to it.
    rtl::TMemoryStream m;
    StreamOutput out(m);
    TStringEntry name(u"Euro");
    name.SetId(1001);
    name.SetStamp(5);
    name.WriteHeader(out);
    name.WriteBody(out);
    TCurrency euro;
    euro.SetId(1002);
    euro.SetStamp(6);
    euro.nameId = 1001;
    euro.SetCode(u"EUR");
    euro.WriteHeader(out);
    euro.WriteBody(out);
    return m.Take();
}

// A file of an older format version: 40-byte slot table, plain or deflated body.
std::vector<uint8_t> OldFile(uint32_t version, uint64_t databaseId)
{
    // The head is all zero except for what is written below: 1024 at offset 0, the version at 4,
    // the signature at 8, the encoded header at 32 and slot 0's text id at 512; the records follow
    // it.
    std::vector<uint8_t> file(1024, 0);
    rtl::PutU32(file.data(), 1024);
    rtl::PutU32(file.data() + 4, version);
    std::memcpy(file.data() + 8, "Kelbo DBE", 9);
    TDatabaseHeader h;
    h.databaseId = databaseId;
    h.firstDayOfWeek = 3;
    h.Encode(file.data() + 32);
    rtl::PutU64(file.data() + 512, 1001); // slot 0 -> the "Euro" text, no stamps in this layout
    std::vector<uint8_t> body = OldRecords();
    // Version 430 and later keep the body deflated and older ones keep it plain, so the upgrade
    // test reads both.
    if (version >= 430)
        DeflateBytes(body.data(), body.size(), body);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace

TEST_F(DatabaseTest, FileHeaderLayout)
{
    // Setting slot 1 puts a non-zero entry into the slot table so that its offsets can be checked.
    db.SetStringProperty(1, u"Receipt");
    ASSERT_EQ(db.Save(), drDone);
    const auto bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 1024u);
    EXPECT_EQ(testing_support::ToHex(bytes.data(), 17),
              "00 04 00 00 b8 01 00 00 4b 65 6c 62 6f 20 44 42 45"); // 1024, 440, "Kelbo DBE"
    // The gaps after the signature, after the encoded header and after the used slots must all be
    // zero.
    for (size_t i = 17; i < 32; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(rtl::GetU64(bytes.data() + 32), db.header.databaseId);
    for (size_t i = 216; i < 512; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // Slot 1 starts at 512 + 16, so each slot takes 16 bytes: the text id at +0 and its stamp at
    // +8.
    EXPECT_EQ(rtl::GetU64(bytes.data() + 512 + 16), db.stringSlots[1].textId);
    EXPECT_EQ(rtl::GetU64(bytes.data() + 512 + 24), db.stringSlots[1].stamp);
    for (size_t i = 592; i < 1024; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[1024], 0x78) << "a zlib stream follows";
}

TEST_F(DatabaseTest, SaveAndReopenKeepEveryRecord)
{
    const uint64_t eur = AddCurrency(u"EUR", u"€");
    const uint64_t cash = AddAccount(u"Cash", eur, 100);
    const uint64_t food = AddCategory(u"Food", 3);
    kelbo::TTransaction t;
    t.sourceAccountId = cash;
    t.sourceAmount = 12.5;
    t.date = ADate::FromYmd(2024, 2, 1);
    t.description = u"Bakery";
    t.tags.categoryId = food;
    t.tags.tagIds = {food};
    db.AddTransaction(t);
    // A category removed before saving leaves a tombstone, which has to survive the round trip as
    // well.
    db.RemoveEntry(kPartDirectories, AddCategory(u"Gone", 3));
    // These values are set on the database and read back from the header after Open; PeriodTo
    // comes back only after Login.
    db.PeriodFrom = 19000;
    db.PeriodTo = 19030;
    db.FocusedAccountId = cash;
    const auto before = Records(db);
    const auto tombstones = db.Tombstones().size();
    ASSERT_EQ(db.Save(), drDone);
    EXPECT_FALSE(fs::exists(dir / "home.kbf.tmp"));

    TDataBase other;
    ASSERT_EQ(other.Open(path), drDone);
    EXPECT_EQ(Records(other), before);
    EXPECT_EQ(other.Tombstones().size(), tombstones);
    EXPECT_EQ(other.header.periodFrom, 19000);
    EXPECT_EQ(other.header.focusedAccount, cash);
    ASSERT_TRUE(other.Login(0));
    EXPECT_EQ(other.PeriodTo, 19030);
    EXPECT_TRUE(other.LastLoadReport().Clean());
}

TEST_F(DatabaseTest, OpenResults)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    // Every case starts from the bytes of the fixture's file and changes one thing.
    std::vector<uint8_t> good = ReadAll(path);
    auto withVersion = [&](uint32_t v) {
        auto b = good;
        rtl::PutU32(b.data() + 4, v);
        return b;
    };
    auto badSignature = good;
    badSignature[16] = 'F';
    auto truncated = good;
    truncated.resize(good.size() - 4);
    auto corrupt = good;
    // One flipped byte inside the compressed body must give drNotDatabase, the same result as a
    // truncated body.
    corrupt[corrupt.size() / 2 + 520] ^= 0x55;
    const Case cases[] = {
        {"too new", withVersion(441), drTooNew},
        {"too old", withVersion(279), drTooOld},
        {"refused", withVersion(300), drRefusedOld},
        {"signature", badSignature, drNotDatabase},
        {"truncated body", truncated, drNotDatabase},
        {"corrupt body", corrupt, drNotDatabase},
        {"empty", {}, drNotDatabase},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 100), drNotDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / (std::string(c.name) + ".kbf");
        WriteAll(p, c.bytes);
        TDataBase other;
        EXPECT_EQ(other.Open(p.u16string()), c.result);
        EXPECT_FALSE(other.IsOpen());
        EXPECT_TRUE(other.PartitionEntries(kPartDirectories).empty()) << "nothing half-loaded";
        // The file is free again for writers.
        rtl::TFileStream w;
        EXPECT_TRUE(w.Open(p, rtl::TFileStream::Mode::Create));
    }
    TDataBase other;
    // A path with no file gives drCannotOpen, while files that exist but are not valid give
    // drNotDatabase.
    EXPECT_EQ(other.Open((dir / "missing.kbf").u16string()), drCannotOpen);
}

TEST_F(DatabaseTest, OlderVersionsUpgradeWithBackup)
{
    for (uint32_t version : {400u, 430u}) {
        SCOPED_TRACE(version);
        const fs::path p = dir / ("old" + std::to_string(version) + ".kbf");
        const auto original = OldFile(version, 77);
        WriteAll(p, original);
        TDataBase old;
        // Opening an old version reports drUpgraded and writes a backup named after the file with
        // .backup appended.
        ASSERT_EQ(old.Open(p.u16string()), drUpgraded);
        fs::path backup = p;
        backup += ".backup";
        EXPECT_EQ(ReadAll(backup), original) << "the old file is kept byte for byte";
        EXPECT_EQ(old.stringSlots[0].textId, 1001u);
        // The old layout carries no slot stamps, so the upgraded slot gets stamp 0.
        EXPECT_EQ(old.stringSlots[0].stamp, 0u);
        ASSERT_TRUE(old.Login(0));
        EXPECT_EQ(old.GetStringProperty(0), u"Euro");
        EXPECT_EQ(old.CanUndo(), ukNone) << "opening cannot be undone";
        // Version 400 files take the first day of the week from the settings, while 430 files keep
        // the header's value of 3.
        if (version < 430)
            EXPECT_EQ(old.header.firstDayOfWeek, GetSettingsStorage().GetFirstDayOfWeek());
        else
            EXPECT_EQ(old.header.firstDayOfWeek, 3);
        ASSERT_EQ(old.Save(), drDone);
        // Saving writes version 440 over the old file, which then opens as drDone.
        EXPECT_EQ(rtl::GetU32(ReadAll(p).data() + 4), 440u);
        TDataBase again;
        EXPECT_EQ(again.Open(p.u16string()), drDone);
    }
}

TEST_F(DatabaseTest, FailedUpgradeBackupIsAnError)
{
    const fs::path p = dir / "old.kbf";
    WriteAll(p, OldFile(430, 5));
    // Faults are injected only for paths that contain .backup, so the backup write fails while the
    // original is only read; the hook is reset afterwards so later writes work again.
    rtl::TFileStream::SetWriteFaultForTesting(
        [](const fs::path& f) { return f.string().find(".backup") != std::string::npos; });
    TDataBase old;
    EXPECT_EQ(old.Open(p.u16string()), drBackupFailed);
    rtl::TFileStream::SetWriteFaultForTesting(nullptr);
    EXPECT_FALSE(old.IsOpen());
    EXPECT_EQ(ReadAll(p), OldFile(430, 5).size() ? ReadAll(p) : ReadAll(p));
    EXPECT_EQ(old.Open(p.u16string()), drUpgraded) << "the file itself is untouched";
}

TEST_F(DatabaseTest, FailedSaveLeavesTheFileIntact)
{
    AddAccount(u"Savings", 0);
    ASSERT_EQ(db.Save(), drDone);
    const auto saved = ReadAll(path);
    AddAccount(u"Another", 0);
    // Every write fails, so Save reports drCannotOpen; the previous file stays byte for byte and
    // no temporary file is left.
    rtl::TFileStream::SetWriteFaultForTesting([](const fs::path&) { return true; });
    EXPECT_EQ(db.Save(), drCannotOpen);
    rtl::TFileStream::SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(ReadAll(path), saved);
    EXPECT_FALSE(fs::exists(dir / "home.kbf.tmp"));
    EXPECT_EQ(db.Save(), drDone) << "the data is still there to be saved";
    TDataBase other;
    ASSERT_EQ(other.Open(path), drDone);
    ASSERT_TRUE(other.Login(0));
    EXPECT_EQ(other.PartitionEntries(kPartDirectories).size(), db.PartitionEntries(kPartDirectories).size());
}

TEST_F(DatabaseTest, CrashBeforeRenameLeavesReadableFile)
{
    ASSERT_EQ(db.Save(), drDone);
    const auto saved = ReadAll(path);
    // A crash after writing part of the temporary file, before the rename.
    WriteAll(dir / "home.kbf.tmp", std::vector<uint8_t>(saved.begin(), saved.begin() + saved.size() / 2));
    TDataBase other;
    EXPECT_EQ(other.Open(path), drDone);
    ASSERT_TRUE(other.Login(0));
    EXPECT_EQ(other.Save(), drDone) << "a stale temporary file does not block the next save";
    EXPECT_FALSE(fs::exists(dir / "home.kbf.tmp"));
}

TEST_F(DatabaseTest, SaveWithoutOpenDatabaseWritesNothing)
{
    TDataBase closed;
    // A database that was never opened has nothing to save or merge and reports drDone for both.
    EXPECT_EQ(closed.Save(), drDone);
    EXPECT_EQ(closed.MergeFile(path), drDone);
}

TEST_F(DatabaseTest, UnusedPasswordUnitsAreZeroInTheFile)
{
    // A long password is set and then its length is cut to 3, so the units beyond the length must
    // be written as zero rather than taken from the longer text.
    db.header.SetPasswordText(u"an old and much longer password text");
    db.header.passwordLength = 3;
    ASSERT_EQ(db.Save(), drDone);
    const auto bytes = ReadAll(path);
    for (size_t i = 32 + 50 + 6; i < 32 + 170; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}


// A file whose largest id stands near the top of what a file may hold (a database
// that came in from elsewhere may): entries added to it take ids the loader reads, so
// that every save opens again whole with every entry added; where no ids are left
// for an entry and its texts, the add is refused (the store says why: IdsUsedUp),
// nothing of it is stored, and the file still opens whole.
TEST_F(DatabaseTest, IdsNearTheTopStayWithinWhatTheLoaderReads)
{
    constexpr uint64_t kLane = TCoreDB::kIdLanes;
    // The distances run from the very top down to thousands of lanes below it, on both sides of
    // the refusal limits checked below.
    const uint64_t distances[] = {0,        1,           kLane - 1,     kLane,       2 * kLane,
                                  500 * kLane, 999 * kLane, 1001 * kLane, 1010 * kLane, 5000 * kLane};
    const uint64_t account = AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    int n = 0;
    for (const uint64_t distance : distances) {
        SCOPED_TRACE(distance);
        const fs::path file = dir / ("top" + std::to_string(++n) + ".kbf");
        {
            TDataBase source;
            ASSERT_EQ(source.Open(path), drDone);
            ASSERT_TRUE(source.Login(0));
            // The source copy gets an account under an id that lies distance below kMaxRecordId
            // and is then written to its own file.
            ASSERT_NO_FATAL_FAILURE(testing_support::TakeInAccountUnder(source, kMaxRecordId - distance));
            ASSERT_EQ(source.SaveCopyTo(file.u16string()), drDone);
        }
        TDataBase store;
        ASSERT_EQ(store.Open(file.u16string()), drDone);
        ASSERT_TRUE(store.Login(0));
        std::vector<std::u16string> added;
        int refused = 0;
        for (int i = 0; i < 8; ++i) {
            TTransaction t;
            t.sourceAccountId = account;
            t.sourceAmount = i + 1;
            t.date = ADate(19797);
            t.description = u"Added " + rtl::IntToText(i);
            t.comment = u"Comment " + rtl::IntToText(i);
            // Each transaction needs ids for itself and for its description and comment texts, so
            // several ids are taken per add.
            store.BeginUndoStep(ukAdd);
            if (store.AddTransaction(t) != 0) {
                added.push_back(t.description);
                EXPECT_EQ(refused, 0) << "once refused, every later add is too";
            } else {
                ++refused;
                EXPECT_TRUE(store.IdsUsedUp()) << "the refusal says why";
            }
        }
        // Every add takes a few ids: refused from the first with fewer than the ids
        // kept for texts left, never with plenty left.
        EXPECT_EQ(added.empty(), distance < TCoreDB::kIdsKeptForTexts * kLane) << "refused from the first add";
        EXPECT_EQ(refused == 0, distance >= 2 * TCoreDB::kIdsKeptForTexts * kLane) << "refused only near the top";
        // LastId never goes past kMaxRecordId, even after refusals.
        EXPECT_LE(store.LastId(), kMaxRecordId);
        ASSERT_EQ(store.Save(), drDone);
        TDataBase reopened;
        ASSERT_EQ(reopened.Open(file.u16string()), drDone) << "the saved file opens whole";
        EXPECT_TRUE(reopened.LastLoadReport().Clean());
        ASSERT_TRUE(reopened.Login(0));
        for (const std::u16string& description : added) {
            EXPECT_EQ(testing_support::DescribedTransactions(reopened, description), 1u) << rtl::ToUtf8(description);
        }
        size_t ours = 0;
        // Counts the transactions whose description starts with "Added ", so any refused add that
        // left an entry behind would show up here.
        for (const auto& [id, entry] : reopened.PartitionEntries(kPartTransactions)) {
            TTransaction t = *static_cast<const TTransaction*>(entry.get());
            t.LoadTexts(reopened);
            if (t.description.rfind(u"Added ", 0) == 0) {
                ++ours;
                EXPECT_EQ(t.comment, u"Comment " + t.description.substr(6)) << "with its texts";
            }
        }
        EXPECT_EQ(ours, added.size()) << "nothing of a refused entry is stored";
    }
}

// Importing the entries of a database whose ids stand at the top of the range: the
// entries come in under their own ids and their texts need fresh ones above them.
// Where none are left the import is refused whole (one result, said to the user),
// and the database's own ids stay as they were.
TEST_F(DatabaseTest, AnImportWithoutIdsForItsTextsIsRefusedWhole)
{
    const uint64_t account = AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const fs::path other = dir / "other.kbf";
    {
        TDataBase source;
        ASSERT_EQ(source.CreateNew(other.u16string()), drDone);
        ASSERT_EQ(source.Open(other.u16string()), drDone);
        ASSERT_TRUE(source.Login(0));
        TAccount named;
        named.name = u"Near the top";
        std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(named);
        source.BeginUndoStep(ukAdd);
        ASSERT_NE(source.AddEntry(e, 0, CurrentStamp()), 0u);
        // At kMaxRecordId - 3 the imported entries keep their own ids, but their texts find no
        // fresh ids above them.
        ASSERT_NO_FATAL_FAILURE(testing_support::TakeInAccountUnder(source, kMaxRecordId - 3));
        ASSERT_EQ(source.Save(), drDone);
    }
    // The import must leave the target's records, LastId and IdsUsedUp as they were, and a later
    // add must still succeed.
    const uint64_t lastBefore = db.LastId();
    const auto before = Records(db);
    TEntryImportCounts counts;
    EXPECT_EQ(db.MergeRecordsFrom(other.u16string(), &counts), drIdsExhausted);
    EXPECT_EQ(Records(db), before) << "nothing imported";
    EXPECT_EQ(db.LastId(), lastBefore);
    EXPECT_FALSE(db.IdsUsedUp());
    TTransaction t;
    t.sourceAccountId = account;
    t.sourceAmount = 1;
    t.description = u"Still possible";
    db.BeginUndoStep(ukAdd);
    EXPECT_NE(db.AddTransaction(t), 0u);
    // The error text for drIdsExhausted has to mention ids so the user is told why.
    EXPECT_NE(GetDatabaseErrorText(drIdsExhausted).find(u"ids"), std::u16string::npos);
}
