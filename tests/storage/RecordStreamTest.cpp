// The record stream: writing the whole store and the journal's changes, merging by
// newest stamp against entities and tombstones, header records, and damaged streams.
#include "domain/KelboDB.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/StringEntry.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "storage/RecordStream.h"
#include "tests/support/FixedTime.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace kelbo;
using testing_support::FromHex;
using testing_support::ToHex;

namespace {

// Builds a record stream by hand.
class Stream {
public:
    // Writes the entity's header and then its body into a memory stream and appends those bytes,
    // so each record here has the header-then-body layout that LoadRecords reads.
    Stream& Entity(TBaseEntry& e)
    {
        OutputStream out;
        out.OpenMemory();
        e.WriteHeader(out);
        e.WriteBody(out);
        // The cast holds because OpenMemory has just made the output a memory stream.
        Append(static_cast<rtl::TMemoryStream*>(out.GetStream())->Data());
        return *this;
    }
    // The decimals value is how the merge cases tell which of two records with the same id won,
    // since it is read back through StateOf.
    Stream& Currency(uint64_t id, uint64_t stamp, uint8_t decimals)
    {
        TCurrency c;
        c.SetId(id);
        c.SetStamp(stamp);
        c.decimals = decimals;
        return Entity(c);
    }
    // A tombstone is a bare header: the class code marks it as a removal, bodyVersion carries the
    // class of the removed entity, and no body bytes follow. Class 150 is used to check that an
    // unknown removed class is still kept.
    Stream& Tombstone(uint64_t id, uint64_t stamp, uint32_t removedClass = kCurrencyCode)
    {
        THeader h;
        h.id = id;
        h.stamp = stamp;
        h.classCode = kTombstoneCode;
        h.bodyVersion = removedClass;
        return Raw(h, {});
    }
    // Encodes the header exactly as given, so the declared bodySize may disagree with the body
    // appended after it; the damaged-stream tests depend on this.
    Stream& Raw(const THeader& h, const std::vector<uint8_t>& body)
    {
        uint8_t bytes[THeader::kSize];
        h.Encode(bytes);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof bytes);
        Append(body);
        return *this;
    }
    Stream& Append(const std::vector<uint8_t>& more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    // Returned as a mutable reference so tests can cut the stream short or overwrite single bytes
    // after building it.
    std::vector<uint8_t>& Bytes() { return bytes_; }

    // LoadRecords is expected to return true even for damaged streams, so every kind of damage
    // here is reported only through the report's fields. With reset set, the tests then check the
    // ids NewId hands out.
    TRecordLoadReport LoadInto(TCoreDB& db, bool reset = false) const
    {
        ByteInput in(bytes_.data(), bytes_.size());
        TRecordLoadReport report;
        EXPECT_TRUE(LoadRecords(db, in, reset, &report));
        return report;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Serialises the whole store; the round-trip and merge tests compare these bytes between stores.
std::vector<uint8_t> AllRecords(TCoreDB& db)
{
    OutputStream out;
    out.OpenMemory();
    EXPECT_TRUE(WriteAllRecords(db, out));
    return static_cast<rtl::TMemoryStream*>(out.GetStream())->Data();
}

// Writes only what the journal lists; on success the journal is emptied, as checked in
// PartialRecordsWriteTheCurrentStateOfEachIdOnce.
std::vector<uint8_t> PartialRecords(TCoreDB& db)
{
    OutputStream out;
    out.OpenMemory();
    EXPECT_TRUE(WritePartialRecords(db, out));
    return static_cast<rtl::TMemoryStream*>(out.GetStream())->Data();
}

// What a store holds for one id: the stamp and decimals of a stored currency, or
// the stamp of a tombstone.
struct IdState {
    // Empty when no entity with the id sits in the directories partition.
    std::optional<uint64_t> entityStamp;
    // Left at 0 when no entity is stored; the merge test compares it only when entityStamp is set.
    uint8_t decimals = 0;
    std::optional<uint64_t> tombstoneStamp;
};

// Looks only in the directories partition and casts to TCurrency, which holds because the merge
// cases store nothing but currencies at the tested id.
IdState StateOf(const TCoreDB& db, uint64_t id)
{
    IdState s;
    if (const TBaseEntry* e = db.FindEntry(id, kPartDirectories)) {
        s.entityStamp = e->Stamp();
        s.decimals = static_cast<const TCurrency*>(e)->decimals;
    }
    if (auto t = db.Tombstones().find(id); t != db.Tombstones().end())
        s.tombstoneStamp = t->second.stamp;
    return s;
}

// The header of a record written by hand, of stamp 10.
THeader DamagedHeader(uint64_t id, uint32_t code, uint32_t version, uint64_t size)
{
    // Every damaged header carries stamp 10, the same as the sound currencies the tests write
    // around it. The size is cast to 32 bits, which holds every size the cases pass, including
    // 0xFFFFFFFF and currencySpan + 5000.
    THeader h;
    h.id = id;
    h.stamp = 10;
    h.classCode = code;
    h.bodyVersion = version;
    h.bodySize = static_cast<uint32_t>(size);
    return h;
}

// FixedTime pins the clock, so CurrentStamp gives the same stamps on every run until a test
// advances it.
class RecordStream : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    // Sets current user 0 before any test edits or loads into the store.
    void SetUp() override { db.SetCurrentUser(0); }
};

} // namespace

// The merge rules checked here: an entity replaces the stored one only with a strictly newer
// stamp, and a tombstone removes an entity only when strictly newer. An entity whose stamp is at
// least the tombstone's brings the id back. For example, a stored tombstone at 200 with an
// incoming currency at 200 ends with the entity at 200 and no tombstone.
TEST_F(RecordStream, MergeByNewestStamp)
{
    constexpr uint64_t id = 1000;
    struct Case {
        const char* name;
        // Loaded first into a fresh store, so the second stream merges against it.
        std::function<void(Stream&)> before; // what the store holds first
        std::function<void(Stream&)> stream; // what is merged into it
        std::optional<uint64_t> entityStamp;
        uint8_t decimals;
        std::optional<uint64_t> tombstoneStamp;
    };
    const std::vector<Case> cases = {
        {"new entity", [](Stream&) {}, [](Stream& s) { s.Currency(id, 100, 4); }, 100, 4, {}},
        {"newer entity replaces", [](Stream& s) { s.Currency(id, 100, 4); }, [](Stream& s) { s.Currency(id, 200, 5); },
         200, 5, {}},
        {"older entity is dropped", [](Stream& s) { s.Currency(id, 200, 4); },
         [](Stream& s) { s.Currency(id, 100, 5); }, 200, 4, {}},
        {"equal stamps keep the stored entity", [](Stream& s) { s.Currency(id, 200, 4); },
         [](Stream& s) { s.Currency(id, 200, 5); }, 200, 4, {}},
        {"newer tombstone removes the entity", [](Stream& s) { s.Currency(id, 100, 4); },
         [](Stream& s) { s.Tombstone(id, 200); }, {}, 0, 200},
        {"older tombstone is discarded", [](Stream& s) { s.Currency(id, 200, 4); },
         [](Stream& s) { s.Tombstone(id, 100); }, 200, 4, {}},
        {"tombstone of the same stamp loses", [](Stream& s) { s.Currency(id, 200, 4); },
         [](Stream& s) { s.Tombstone(id, 200); }, 200, 4, {}},
        {"newer entity brings a removed id back", [](Stream& s) { s.Tombstone(id, 200); },
         [](Stream& s) { s.Currency(id, 300, 5); }, 300, 5, {}},
        {"older entity stays removed", [](Stream& s) { s.Tombstone(id, 200); },
         [](Stream& s) { s.Currency(id, 100, 5); }, {}, 0, 200},
        {"entity of the tombstone's stamp comes back", [](Stream& s) { s.Tombstone(id, 200); },
         [](Stream& s) { s.Currency(id, 200, 5); }, 200, 5, {}},
        {"newer entity later in the stream replaces", [](Stream&) {},
         [](Stream& s) { s.Currency(id, 100, 4).Currency(id, 200, 5); }, 200, 5, {}},
        {"older entity later in the stream is dropped", [](Stream&) {},
         [](Stream& s) { s.Currency(id, 200, 4).Currency(id, 100, 5); }, 200, 4, {}},
        {"entity then newer tombstone", [](Stream&) {},
         [](Stream& s) { s.Currency(id, 100, 4).Tombstone(id, 200); }, {}, 0, 200},
        {"tombstone then older entity", [](Stream&) {},
         [](Stream& s) { s.Tombstone(id, 200).Currency(id, 100, 4); }, {}, 0, 200},
        {"entity then older tombstone", [](Stream&) {},
         [](Stream& s) { s.Currency(id, 300, 4).Tombstone(id, 200); }, 300, 4, {}},
        {"tombstone then newer entity", [](Stream&) {},
         [](Stream& s) { s.Tombstone(id, 200).Currency(id, 300, 4); }, 300, 4, {}},
        {"newer of two tombstones stays", [](Stream& s) { s.Tombstone(id, 100); },
         [](Stream& s) { s.Tombstone(id, 200); }, {}, 0, 200},
        {"older of two tombstones is dropped", [](Stream& s) { s.Tombstone(id, 200); },
         [](Stream& s) { s.Tombstone(id, 100); }, {}, 0, 200},
        {"tombstone of an unknown class stays", [](Stream&) {},
         [](Stream& s) { s.Tombstone(id, 200, 150); }, {}, 0, 200},
    };
    // Each case gets its own store, so no state leaks from one case into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelboDB store;
        store.SetCurrentUser(0);
        Stream before, stream;
        c.before(before);
        c.stream(stream);
        // Neither load resets ids, and both must report no issues, including the tombstone of
        // unknown class 150.
        EXPECT_TRUE(before.LoadInto(store).Clean());
        EXPECT_TRUE(stream.LoadInto(store).Clean());
        const IdState s = StateOf(store, id);
        EXPECT_EQ(s.entityStamp, c.entityStamp);
        if (c.entityStamp) {
            EXPECT_EQ(s.decimals, c.decimals);
        }
        EXPECT_EQ(s.tombstoneStamp, c.tombstoneStamp);
        // Records that arrive by merging must not enter the journal, or a later partial write
        // would send them out again.
        EXPECT_TRUE(store.journal.empty()) << "merged data is not sent on";
    }
}

// The header record merges in groups, each by its own stamp. Day of week and default currency
// follow headerStamp, and the password follows passwordStamp. Each string slot follows its own
// stamp, and databaseId and periodFrom keep the store's values.
TEST_F(RecordStream, HeaderRecordsMergeFieldByStamp)
{
    db.header.databaseId = 11;
    db.header.headerStamp = 500;
    db.header.firstDayOfWeek = 0;
    db.header.defaultCurrency = 7;
    db.header.passwordStamp = 500;
    db.header.SetPasswordText(u"old");
    db.header.periodFrom = 1;
    // Each slot pairs a text id with a stamp. Slot 0 takes the record's text because 600 is newer
    // than 500; slot 1 keeps 41 because 400 is older.
    db.stringSlots[0] = {40, 500};
    db.stringSlots[1] = {41, 500};

    TKelboDB other;
    other.header.databaseId = 99;
    other.header.headerStamp = 600;
    other.header.firstDayOfWeek = 6;
    other.header.defaultCurrency = 8;
    other.header.passwordStamp = 400;
    other.header.SetPasswordText(u"older");
    other.header.periodFrom = 2;
    other.stringSlots[0] = {50, 600};
    other.stringSlots[1] = {51, 400};
    // A journal entry with the header record code makes the partial write emit the header record.
    // The size check shows it is the only record written.
    other.journal.push_back({0, 0, kHeaderRecordCode});
    Stream s;
    s.Append(PartialRecords(other));
    ASSERT_EQ(s.Bytes().size(), THeader::kSize + kHeaderRecordBodySize);

    EXPECT_TRUE(s.LoadInto(db).Clean());
    EXPECT_EQ(db.header.headerStamp, 600u);
    EXPECT_EQ(db.header.firstDayOfWeek, 6);
    EXPECT_EQ(db.header.defaultCurrency, 8u);
    EXPECT_EQ(db.header.databaseId, 11u) << "never taken from a record";
    EXPECT_EQ(db.header.periodFrom, 1);
    EXPECT_EQ(db.header.PasswordText(), u"old") << "the record's password is older";
    EXPECT_EQ(db.stringSlots[0].textId, 50u);
    EXPECT_EQ(db.stringSlots[1].textId, 41u);

    // An older header stamp with a newer password stamp changes only the password.
    other.header.headerStamp = 100;
    other.header.firstDayOfWeek = 3;
    other.header.passwordStamp = 900;
    other.header.SetPasswordText(u"new");
    // The first partial write emptied the journal, so the header entry is pushed again.
    other.journal.push_back({0, 0, kHeaderRecordCode});
    Stream again;
    again.Append(PartialRecords(other));
    again.LoadInto(db);
    EXPECT_EQ(db.header.firstDayOfWeek, 6);
    EXPECT_EQ(db.header.PasswordText(), u"new");
    EXPECT_EQ(db.header.passwordStamp, 900u);
}

// When a header record's body is cut short, the fields fully inside the bytes that arrived are
// merged and the rest keep their values. This counts as one TruncatedBody issue but no skipped
// record.
TEST_F(RecordStream, ShortHeaderRecordMergesWhatArrived)
{
    TKelboDB other;
    other.header.headerStamp = 777;
    other.header.firstDayOfWeek = 4;
    other.journal.push_back({0, 0, kHeaderRecordCode});
    Stream s;
    s.Append(PartialRecords(other));
    s.Bytes().resize(THeader::kSize + 16); // the stamp arrives, the first day does not
    const TRecordLoadReport report = s.LoadInto(db);
    EXPECT_EQ(db.header.headerStamp, 777u);
    // Comparing with a freshly initialised header shows firstDayOfWeek was not touched by the
    // partial body.
    TDatabaseHeader defaults;
    InitDatabaseHeader(defaults);
    EXPECT_EQ(db.header.firstDayOfWeek, defaults.firstDayOfWeek);
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].fault, TRecordFault::TruncatedBody);
    EXPECT_EQ(report.skipped, 0u);
}

// Each damaged record follows one sound currency at offset 0. The report must name the fault at
// the damaged record's start and load the sound records. It may end early only when the damage
// leaves no way to find the next header.
TEST_F(RecordStream, DamagedStreamsLoadWhatIsSound)
{
    // Shortens the case table; it builds headers of stamp 10 with the given id, class, version and
    // size.
    const auto header = DamagedHeader;
    const std::vector<uint8_t> currencyBody(TCurrency::kBodySize, 0);
    struct Case {
        const char* name;
        std::function<void(Stream&)> damage; // written after a sound record
        // When true, the damage is the last thing in the stream and currency 200 is not written.
        bool endsStream;                       // else a second sound record follows
        // Expected to be false both where the stream ends and where a huge size leaves no way past
        // the damage.
        bool secondLoads;                      // that record arrives
        std::vector<TRecordFault> faults;
        uint64_t skipped;
    };
    const std::vector<Case> cases = {
        {"entity with id 0", [&](Stream& s) { s.Raw(header(0, kCurrencyCode, 0, 32), currencyBody); }, false, true,
         {TRecordFault::ZeroId}, 1},
        {"tombstone with id 0", [&](Stream& s) { s.Raw(header(0, kTombstoneCode, kCurrencyCode, 0), {}); }, false, true,
         {TRecordFault::ZeroId}, 1},
        {"id near the top of the range",
         [&](Stream& s) { s.Raw(header(std::numeric_limits<uint64_t>::max() - 5, kCurrencyCode, 0, 32), currencyBody); },
         false, true, {TRecordFault::IdOutOfRange}, 1},
        {"unknown class", [&](Stream& s) { s.Raw(header(5, 150, 0, 12), std::vector<uint8_t>(12, 0xAB)); }, false, true,
         {TRecordFault::UnknownClass}, 1},
        {"version the class refuses", [&](Stream& s) { s.Raw(header(5, kCurrencyCode, 9, 32), currencyBody); },
         false, true, {TRecordFault::UnreadableBody}, 1},
        {"body shorter than its class", [&](Stream& s) { s.Raw(header(5, kCurrencyCode, 0, 20), std::vector<uint8_t>(20)); },
         false, true, {TRecordFault::UnreadableBody}, 1},
        {"text whose size is not its length",
         [&](Stream& s) { s.Raw(header(5, kStringEntryCode, 2, 6), FromHex("61 00 62 00 63 00")); }, false, true,
         {TRecordFault::UnreadableBody}, 1},
        {"body longer than its class", [&](Stream& s) { s.Raw(header(5, kCurrencyCode, 0, 40), std::vector<uint8_t>(40)); },
         false, true, {}, 0},
        {"huge body size", [&](Stream& s) { s.Raw(header(5, kCurrencyCode, 0, 0xFFFFFFFF), currencyBody); }, false, false,
         {TRecordFault::OversizedBody}, 1},
        {"stream ends inside a body", [&](Stream& s) { s.Raw(header(5, kCurrencyCode, 0, 32), std::vector<uint8_t>(10)); },
         true, false, {TRecordFault::TruncatedBody}, 1},
        {"stream ends inside a header", [&](Stream& s) { s.Append(std::vector<uint8_t>(25, 1)); }, true, false,
         {TRecordFault::TruncatedHeader}, 0},
    };
    // A fresh store per case, loaded with reset, so the NewId checks below see only this stream's
    // ids.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelboDB store;
        store.SetCurrentUser(0);
        Stream s;
        // The sound record is one header plus a currency body, so the damage always starts at
        // kSize + kBodySize, the offset every issue must report.
        s.Currency(100, 10, 3);
        c.damage(s);
        if (!c.endsStream)
            s.Currency(200, 10, 4);
        // Reset is set, so the store's id counter must move past every id the stream held, damaged
        // or not.
        const TRecordLoadReport report = s.LoadInto(store, true);
        EXPECT_TRUE(store.EntryExists(100, kPartDirectories));
        EXPECT_EQ(store.EntryExists(200, kPartDirectories), c.secondLoads);
        // The damaged record itself arrives only when nothing was wrong with it.
        EXPECT_EQ(store.EntryExists(5, kPartDirectories), c.faults.empty());
        // Counts currency 100, then 200 when it loads, then the damaged id 5 only in the
        // fault-free case of a body longer than its class.
        EXPECT_EQ(store.PartitionEntries(kPartDirectories).size(), 1u + c.secondLoads + c.faults.empty());
        ASSERT_EQ(report.issues.size(), c.faults.size());
        for (size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_EQ(report.issues[i].fault, c.faults[i]);
            EXPECT_EQ(report.issues[i].offset, THeader::kSize + TCurrency::kBodySize);
        }
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.Clean(), c.faults.empty());
        // Every record after the damage is lost only where the stream ran out.
        EXPECT_EQ(report.endedEarly, !c.secondLoads);
        EXPECT_TRUE(store.Tombstones().empty());
        // The store can still issue ids after whatever the stream held.
        const uint64_t next = store.NewId();
        EXPECT_NE(next, 0u);
        EXPECT_GT(next, 200u);
    }
}

// A declared size enlarged by damage swallows the records after it: the report
// counts them, exactly where the bytes account for whole records, and says where
// more may be missing than it counts.
TEST_F(RecordStream, RecordsASizeSwallowedAreCounted)
{
    // Sixty records cycle through the three kinds, giving twenty currencies, twenty texts and
    // twenty tombstones, each of stamp 10.
    constexpr uint64_t kSwallowed = 60;
    // What the damaged size covers: currencies, texts and tombstones in turn.
    Stream covered;
    for (uint64_t i = 0; i < kSwallowed; ++i) {
        const uint64_t id = 1000 + i;
        if (i % 3 == 0) {
            covered.Currency(id, 10, 2);
        } else if (i % 3 == 1) {
            // The text grows with i % 7, so the covered records have mixed sizes and only the
            // headers tell where each one ends.
            TStringEntry text(u"text " + std::u16string(i % 7, u'x'));
            text.SetId(id);
            text.SetStamp(10);
            covered.Entity(text);
        } else {
            covered.Tombstone(id, 10);
        }
    }
    // Copied out so each case can append the same covered bytes after its damaged header.
    const std::vector<uint8_t> span = covered.Bytes();
    const auto header = DamagedHeader;
    const std::vector<uint8_t> currencyBody(TCurrency::kBodySize, 0);
    const std::vector<uint8_t> textBody = FromHex("61 00 62 00 63 00");
    // A currency body plus the covered records: a size that ends exactly where the sound currency
    // 200 begins.
    const uint64_t currencySpan = currencyBody.size() + span.size();
    struct Case {
        const char* name;
        THeader damaged;
        std::vector<uint8_t> body; // before the records it covers
        bool lastRecord;           // else a sound record follows the covered ones
        size_t cut;                // bytes cut off the end of the stream
        bool damagedLoads;
        std::vector<TRecordFault> faults;
        uint64_t lost;
        bool moreMayBeLost;
    };
    // With lost == kSwallowed, the damaged record itself still counts as loaded or as a tombstone,
    // while with kSwallowed + 1 it counts among the lost. The sound currency loads as a body
    // longer than its class, so id 5 arrives. The text's six bytes cannot be read, so it is lost
    // too.
    const std::vector<Case> cases = {
        {"a sound record whose size covers the next ones", header(5, kCurrencyCode, 0, currencySpan), currencyBody,
         false, 0, true, {TRecordFault::SwallowedRecords}, kSwallowed, false},
        {"a text whose size covers the next ones", header(5, kStringEntryCode, 3, textBody.size() + span.size()),
         textBody, false, 0, false, {TRecordFault::UnreadableBody}, kSwallowed + 1, false},
        {"a tombstone whose size covers the next ones", header(5, kTombstoneCode, kCurrencyCode, span.size()), {},
         false, 0, false, {TRecordFault::SwallowedRecords}, kSwallowed, false},
        {"a header record whose size covers the next ones",
         header(0, kHeaderRecordCode, 0, kHeaderRecordBodySize + span.size()),
         std::vector<uint8_t>(kHeaderRecordBodySize, 0), false, 0, false, {TRecordFault::SwallowedRecords},
         kSwallowed, false},
        {"a size past the end, within a body's bounds", header(5, kCurrencyCode, 0, currencySpan + 5000),
         currencyBody, true, 0, false, {TRecordFault::TruncatedBody}, kSwallowed + 1, false},
        {"a size past the end of any body", header(5, kCurrencyCode, 0, 0x7FFFFFF0), currencyBody, true, 0, false,
         {TRecordFault::OversizedBody}, kSwallowed + 1, false},
        {"a size past the end of a stream cut inside a header", header(5, kCurrencyCode, 0, 0x7FFFFFF0),
         currencyBody, true, 20, false, {TRecordFault::OversizedBody}, kSwallowed + 1, true},
        {"a size past the end of a stream cut inside a body", header(5, kCurrencyCode, 0, 0x7FFFFFF0),
         currencyBody, true, THeader::kSize + 10, false, {TRecordFault::OversizedBody}, kSwallowed, true},
        {"a body of a class no program knows", header(5, 9999, 0, currencySpan), currencyBody, false, 0, false,
         {TRecordFault::UnknownClass}, kSwallowed + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelboDB store;
        store.SetCurrentUser(0);
        Stream s;
        s.Currency(100, 10, 3);
        // The damaged record's declared size spans its own body and then every byte of span.
        s.Raw(c.damaged, c.body).Append(span);
        if (!c.lastRecord)
            s.Currency(200, 10, 4);
        // The last covered record is a header-only tombstone. Cutting 20 bytes lands inside its
        // header, while cutting kSize + 10 removes it whole and lands ten bytes into the text
        // before it. That is why the second cut case counts kSwallowed rather than kSwallowed + 1.
        s.Bytes().resize(s.Bytes().size() - c.cut);
        const TRecordLoadReport report = s.LoadInto(store, true);
        EXPECT_TRUE(store.EntryExists(100, kPartDirectories));
        EXPECT_EQ(store.EntryExists(200, kPartDirectories), !c.lastRecord) << "what follows the covered bytes loads";
        EXPECT_EQ(store.EntryExists(5, kPartDirectories), c.damagedLoads);
        // Id 1000 is the first covered record, so finding it would mean the loader read inside the
        // declared size.
        EXPECT_FALSE(store.EntryExists(1000, kPartDirectories)) << "covered records are not read";
        ASSERT_EQ(report.issues.size(), c.faults.size());
        for (size_t i = 0; i < c.faults.size(); ++i)
            EXPECT_EQ(report.issues[i].fault, c.faults[i]);
        EXPECT_FALSE(report.Clean());
        EXPECT_EQ(report.Lost(), c.lost);
        EXPECT_EQ(report.moreMayBeLost, c.moreMayBeLost);
        // Only the cases with no record after the covered ones end early.
        EXPECT_EQ(report.endedEarly, c.lastRecord);
    }
}

// A declared size that ends inside a later record: the records whose headers lie in
// the bytes moved past are counted, the one the size ends in among them, and the
// report says that more may be missing, as the loader goes on from inside a record.
TEST_F(RecordStream, ASizeEndingInsideARecordCountsAtLeastTheRecordsItCovers)
{
    // Ten currencies of equal size, so a declared size can be placed at known points inside or
    // after them.
    constexpr uint64_t kCovered = 10;
    Stream covered;
    for (uint64_t i = 0; i < kCovered; ++i)
        covered.Currency(1000 + i, 10, 2);
    const std::vector<uint8_t> span = covered.Bytes();
    const std::vector<uint8_t> currencyBody(TCurrency::kBodySize, 0);
    // The size that ends exactly where the covered records end.
    const uint64_t exact = currencyBody.size() + span.size();
    struct Case {
        const char* name;
        uint64_t size;
        // The damaged record itself is not in this count; the test asserts only a lower bound on
        // it.
        uint64_t counted; // records whose header starts inside the bytes moved past
    };
    const Case cases[] = {
        {"inside the body of the last record covered", exact - 10, kCovered},
        {"inside the header of the last record covered", exact - TCurrency::kBodySize - 20, kCovered},
        {"inside the header of the record after them", exact + 10, kCovered + 1},
        {"inside the body of the record after them", exact + THeader::kSize + 10, kCovered + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelboDB store;
        store.SetCurrentUser(0);
        Stream s;
        s.Currency(100, 10, 3);
        s.Raw(DamagedHeader(5, kCurrencyCode, 0, c.size), currencyBody).Append(span);
        // Currency 200 and five more after it give the loader whole records to meet again once it
        // has moved past the declared size.
        s.Currency(200, 10, 4);
        for (uint64_t i = 0; i < 5; ++i)
            s.Currency(300 + i, 10, 2);
        const TRecordLoadReport report = s.LoadInto(store, true);
        EXPECT_TRUE(store.EntryExists(100, kPartDirectories));
        EXPECT_FALSE(store.EntryExists(1000, kPartDirectories)) << "covered records are not read";
        ASSERT_FALSE(report.issues.empty());
        // The first issue must name id 5, the record whose size ran on, whatever the loader finds
        // after it.
        EXPECT_EQ(report.issues[0].fault, TRecordFault::SwallowedRecords);
        EXPECT_EQ(report.issues[0].id, 5u);
        EXPECT_GE(report.swallowed, c.counted);
        EXPECT_GE(report.Lost(), c.counted);
        // The loader resumes from inside a record, so what it reads next is not a known boundary
        // and the count cannot be exact.
        EXPECT_TRUE(report.moreMayBeLost) << "the count is a lower bound";
        EXPECT_FALSE(report.Clean());
    }
}

TEST_F(RecordStream, ResetMakesNewIdsLargerThanEveryIdInTheStream)
{
    // Ids are placed far above the current stamp, so the checks below need the load to raise the
    // id counter.
    const uint64_t big = CurrentStamp() + 5'000'000'000ull;
    Stream s;
    s.Currency(big, 10, 2).Tombstone(big + 50, 20);
    THeader unknown;
    unknown.id = big + 90;
    unknown.classCode = 150;
    // A record of unknown class with no body still counts: its id, big + 90, is the largest in the
    // stream and bounds NewId.
    s.Raw(unknown, {});
    s.LoadInto(db, true);
    EXPECT_GT(db.NewId(), big + 90);

    // A reset never goes below what the store already holds.
    TKelboDB store;
    store.SetCurrentUser(0);
    // The first reset loads a large id and the second a small one. NewId must stay above the
    // larger, so a reset only ever raises the counter.
    Stream first;
    first.Currency(big, 10, 2);
    first.LoadInto(store, true);
    Stream second;
    second.Currency(50, 10, 2);
    second.LoadInto(store, true);
    EXPECT_GT(store.NewId(), big);
}

TEST_F(RecordStream, LoadingIsNeverUndoableAndDiscardsRedo)
{
    auto c = std::make_unique<TCurrency>();
    c->name = u"Euro";
    std::unique_ptr<TBaseEntry> e = std::move(c);
    // The add is undone, which leaves one redo step to show that a load clears it.
    db.BeginUndoStep(ukAdd);
    db.AddEntry(e, 0, CurrentStamp());
    db.Undo();
    ASSERT_EQ(db.CanRedo(), ukAdd);
    // Cleared so the empty journal checked after the load shows the load itself journalled
    // nothing.
    db.journal.clear();

    Stream s;
    s.Currency(1000, 10, 2);
    s.LoadInto(db);
    EXPECT_EQ(db.CanRedo(), ukNone);
    EXPECT_EQ(db.CanUndo(), ukNone);
    EXPECT_TRUE(db.journal.empty());

    // The same stream again changes nothing.
    const std::vector<uint8_t> once = AllRecords(db);
    s.LoadInto(db);
    EXPECT_EQ(AllRecords(db), once);
}

namespace {

// A store with an entry of every class, texts, tags, links and tombstones.
void Fill(TKelboDB& db, int salt)
{
    // Copies the entity into a fresh heap object and returns the id AddEntry gives it, at the
    // current fixed stamp.
    auto add = [&](auto entity) {
        std::unique_ptr<TBaseEntry> e = std::make_unique<decltype(entity)>(std::move(entity));
        return db.AddEntry(e, 0, CurrentStamp());
    };
    TCurrency currency;
    currency.name = u"Euro";
    currency.SetCode(u"EUR");
    const uint64_t cur = add(currency);
    TAccGroup group;
    group.name = u"Banks";
    const uint64_t grp = add(group);
    TAccount account;
    account.name = u"Main";
    account.currencyId = cur;
    account.groupId = grp;
    // The salt changes amounts between fills, so two filled stores differ in content as well as in
    // ids and stamps.
    account.initialBalance = 100 + salt;
    const uint64_t acc = add(account);
    TCategory category;
    category.name = u"Food";
    category.parentId = dkExpense;
    const uint64_t cat = add(category);
    TCategory tag;
    tag.name = u"Holiday";
    // A category whose parent is dkTags; the transaction and schedule below refer to it by id.
    tag.parentId = dkTags;
    const uint64_t tg = add(tag);
    TExRate rate;
    rate.fromCurrencyId = cur;
    rate.toCurrencyId = cur + 1;
    rate.rate = 1.1;
    add(rate);
    TUser user;
    user.name = u"Ann";
    add(user);
    TTransaction t;
    t.sourceAccountId = acc;
    t.sourceAmount = 12.5 + salt;
    t.description = u"Coffee";
    t.tags.categoryId = cat;
    t.tags.tagIds = {tg};
    add(t);
    TSplit split;
    split.accountId = acc;
    split.description = u"Shop";
    add(split);
    TScheduledTransaction st;
    st.rule.kind = srMonthly;
    st.rule.intervalOrDay = 5;
    st.tags.tagIds = {tg};
    add(st);
    TEvent ev;
    ev.name = u"Dentist";
    add(ev);
    TScheduledEvent se;
    se.rule.kind = srRegular;
    se.rule.intervalOrDay = 7;
    add(se);
    TBudget budget;
    budget.name = u"Food";
    budget.periodKind = bpMonth;
    TBudgetFilter filter;
    filter.entryId = acc;
    budget.filters.push_back(filter);
    add(budget);
    TLoan loan;
    loan.name = u"Car";
    loan.amount = 5000;
    add(loan);
    db.SetSortOrder(acc, 2, 0);
    TCurrency gone;
    gone.name = u"Old";
    const uint64_t goneId = add(gone);
    // The removal leaves a tombstone, which the round-trip test expects to find in the copy.
    db.RemoveEntry(kPartDirectories, goneId);
}

} // namespace

// A full write loaded into an empty store with reset must reproduce the same bytes. It must read
// one record per entity in every partition plus one per tombstone.
TEST_F(RecordStream, WriteAllThenLoadGivesTheSameStore)
{
    Fill(db, 0);
    const std::vector<uint8_t> bytes = AllRecords(db);
    TKelboDB copy;
    copy.SetCurrentUser(0);
    ByteInput in(bytes.data(), bytes.size());
    TRecordLoadReport report;
    LoadRecords(copy, in, true, &report);
    EXPECT_TRUE(report.Clean());
    // The expected count sums each partition's entries with the tombstones.
    EXPECT_EQ(report.records, db.Tombstones().size() + [&] {
        size_t n = 0;
        for (int p = 0; p < kPartitionCount; ++p)
            n += db.PartitionEntries(p).size();
        return n;
    }());
    EXPECT_EQ(AllRecords(copy), bytes);
    EXPECT_FALSE(copy.Tombstones().empty());
    // The lookups by id, filled once when the load ended, find every entity the
    // tables hold.
    for (int p = 0; p < kPartitionCount; ++p)
        for (const auto& [id, entry] : copy.PartitionEntries(p))
            ASSERT_EQ(copy.FindEntry(id, p), entry.get()) << p << " " << id;
}

// Both stores start from one base, then change at moments 60 seconds apart. Each side's full write
// is merged into the other, and newest-stamp merging must make the two full writes byte-identical.
TEST_F(RecordStream, TwoStoresMergedBothWaysEndIdentical)
{
    Fill(db, 0);
    TKelboDB other;
    other.SetCurrentUser(0);
    Stream base;
    base.Append(AllRecords(db));
    // A reset load, so the copy starts with the same ids and its NewId stays above them.
    base.LoadInto(other, true);

    // Each side changes on its own, at different moments.
    time.Clock().Advance(60'000);
    Fill(db, 1);
    // Taken after db's second fill, then removed in other a minute later, so the tombstone is
    // newer than db's entity and must win on both sides.
    const uint64_t firstAccount = db.PartitionEntries(kPartDirectories).begin()->first;
    time.Clock().Advance(60'000);
    Fill(other, 2);
    other.RemoveEntry(kPartDirectories, firstAccount);
    const uint64_t someText = other.PartitionEntries(kPartTexts).rbegin()->first;
    // Other changes its last text in partition order, and a minute later db changes its first.
    // Neither change is older than what it overwrites on its own side.
    other.SetString(someText, u"changed elsewhere");
    time.Clock().Advance(60'000);
    db.SetString(db.PartitionEntries(kPartTexts).begin()->first, u"changed here");

    Stream fromDb, fromOther;
    fromDb.Append(AllRecords(db));
    fromOther.Append(AllRecords(other));
    EXPECT_TRUE(fromOther.LoadInto(db).Clean());
    EXPECT_TRUE(fromDb.LoadInto(other).Clean());
    EXPECT_EQ(ToHex(AllRecords(db)), ToHex(AllRecords(other)));
    EXPECT_FALSE(db.EntryExists(firstAccount, kPartDirectories)) << "the newer removal won";
}

TEST_F(RecordStream, OlderBodiesAreUpgradedInTheStore)
{
    TAccount old;
    old.SetId(700);
    old.SetStamp(10);
    old.icon = 5;
    Stream s;
    s.Entity(old);
    // The account is encoded at the current version, then the stored version byte alone is
    // rewritten. The loader upgrades the body as if it came from version 0, which gives icon 606
    // from the stored 5.
    s.Bytes()[28] = 0; // body version 0
    s.LoadInto(db);
    const TBaseEntry* stored = db.FindEntry(700, kPartDirectories);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->BodyVersion(), TAccount::kVersion);
    EXPECT_EQ(static_cast<const TAccount*>(stored)->icon, 606);
    // The upgraded entity is what gets written back: the first record's header now carries the
    // current version.
    const std::vector<uint8_t> written = AllRecords(db);
    THeader h;
    h.Decode(written.data());
    EXPECT_EQ(h.bodyVersion, TAccount::kVersion);
}

// The journal lists the add of kept, two rewrites of kept, the add and removal of removed, two
// header entries and one of an unknown class: eight entries. The write gives one record per entity
// id in its current state, with the removed id as a tombstone. Header entries are written once
// each and the unknown class not at all.
TEST_F(RecordStream, PartialRecordsWriteTheCurrentStateOfEachIdOnce)
{
    EXPECT_TRUE(PartialRecords(db).empty()) << "an empty journal writes nothing";

    auto add = [&](std::u16string name) {
        auto c = std::make_unique<TCurrency>();
        c->name = std::move(name);
        std::unique_ptr<TBaseEntry> e = std::move(c);
        return db.AddEntry(e, 0, CurrentStamp());
    };
    // Empty names suffice; only ids, stamps and record kinds are checked.
    const uint64_t kept = add(u"");
    for (int i = 0; i < 2; ++i) {
        // Each clone is stored again at the current stamp, so kept has three journal entries but
        // only its latest state is written.
        std::unique_ptr<TBaseEntry> again = db.FindEntry(kept, kPartDirectories)->Clone();
        db.StoreEntry(again, CurrentStamp());
    }
    const uint64_t removed = add(u"");
    db.RemoveEntry(kPartDirectories, removed);
    db.journal.push_back({0, 0, kHeaderRecordCode});
    db.journal.push_back({0, 0, kHeaderRecordCode});
    db.journal.push_back({55, 0, 150}); // a class nobody knows
    ASSERT_EQ(db.journal.size(), 8u);

    const std::vector<uint8_t> bytes = PartialRecords(db);
    EXPECT_TRUE(db.journal.empty());
    std::vector<std::pair<uint32_t, uint64_t>> records;
    // Walks the stream header by header, moving past each body by its declared size.
    for (size_t at = 0; at < bytes.size();) {
        THeader h;
        h.Decode(bytes.data() + at);
        records.emplace_back(h.classCode, h.id);
        at += THeader::kSize + h.bodySize;
    }
    const std::vector<std::pair<uint32_t, uint64_t>> expected = {
        {kCurrencyCode, kept}, {kTombstoneCode, removed}, {kHeaderRecordCode, 0}, {kHeaderRecordCode, 0}};
    EXPECT_EQ(records, expected);

    // Applied to another store they bring the same state.
    TKelboDB other;
    other.SetCurrentUser(0);
    Stream s;
    s.Append(bytes);
    EXPECT_TRUE(s.LoadInto(other).Clean());
    // The stamp carried over shows the stored entity is the latest state, not the first add.
    EXPECT_EQ(other.FindEntry(kept, kPartDirectories)->Stamp(), db.FindEntry(kept, kPartDirectories)->Stamp());
}

namespace {

// Takes one record header, then refuses every further byte.
class FailingOutput : public IOutputStream {
public:
    // Any write larger than the room left is refused whole and uses none of the room. After one
    // header's worth of bytes, every further write fails.
    size_t Write(const void*, size_t count) override
    {
        if (count > room_)
            return 0;
        room_ -= count;
        return count;
    }
    // Reports a fixed position and refuses seeks, so the writers cannot go back to patch what they
    // wrote.
    uint64_t Position() override { return 0; }
    bool Seek(uint64_t) override { return false; }

private:
    size_t room_ = THeader::kSize;
};

} // namespace

// A failed partial write must leave every journal entry for a later attempt, and a failed full
// write must return false as well.
TEST_F(RecordStream, FailedPartialWriteKeepsTheJournal)
{
    auto c = std::make_unique<TCurrency>();
    std::unique_ptr<TBaseEntry> e = std::move(c);
    db.AddEntry(e, 0, CurrentStamp());
    FailingOutput partial;
    EXPECT_FALSE(WritePartialRecords(db, partial));
    EXPECT_EQ(db.journal.size(), 1u) << "nothing pending is lost";
    FailingOutput all;
    EXPECT_FALSE(WriteAllRecords(db, all));
}
