// The store's structures of a million entities: the ordered table of a partition, the
// lookup by id, and the slots entities are made in.
#include "model/StringEntry.h"
#include "storage/EntryLookup.h"
#include "storage/EntryTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

using namespace kelbo;

namespace {

std::unique_ptr<TBaseEntry> Text(uint64_t id, std::u16string text)
{
    auto e = std::make_unique<TStringEntry>(std::move(text));
    e->SetId(id);
    return e;
}

// The table's pairs in order, as (id, text).
std::vector<std::pair<uint64_t, std::u16string>> Pairs(const TEntryTable& table)
{
    std::vector<std::pair<uint64_t, std::u16string>> out;
    for (const auto& [id, entry] : table)
        out.emplace_back(id, static_cast<const TStringEntry&>(*entry).text);
    return out;
}

TEST(EntryTable, AgreesWithAnOrderedMapUnderRandomChanges)
{
    TEntryTable table;
    std::map<uint64_t, std::u16string> reference;
    std::mt19937_64 random(7);
    for (int step = 0; step < 60000; ++step) {
        // Mostly ascending ids (as files and new ids come), some anywhere below them.
        const uint64_t id = random() % 4 == 0 ? 1 + random() % (step + 1) : 1 + step;
        const std::u16string text = u"t" + std::u16string(1, static_cast<char16_t>(u'a' + step % 26));
        switch (random() % 4) {
        case 0: {
            std::unique_ptr<TBaseEntry> gone = table.Take(id);
            ASSERT_EQ(gone != nullptr, reference.count(id) == 1) << step;
            reference.erase(id);
            break;
        }
        default: {
            std::unique_ptr<TBaseEntry> replaced = table.Put(id, Text(id, text));
            ASSERT_EQ(replaced != nullptr, reference.count(id) == 1) << step;
            reference[id] = text;
        }
        }
    }
    ASSERT_EQ(table.size(), reference.size());
    const std::vector<std::pair<uint64_t, std::u16string>> expected(reference.begin(), reference.end());
    EXPECT_EQ(Pairs(table), expected);
    EXPECT_EQ(table.begin()->first, reference.begin()->first);
    EXPECT_EQ(table.rbegin()->first, reference.rbegin()->first);
    for (uint64_t id = 0; id < 200; ++id)
        ASSERT_EQ(table.count(id), reference.count(id)) << id;
    // Backwards, every pair once.
    size_t back = 0;
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        ++back;
    EXPECT_EQ(back, reference.size());
}

TEST(EntryTable, InsertsInTheMiddleSplitFullChunksAndEmptiedChunksGo)
{
    TEntryTable table;
    // Even ids appended, then every odd id put between them: the chunks fill beyond
    // twice their size and split, and the order holds.
    const uint64_t n = 5 * TEntryTable::kChunk;
    for (uint64_t id = 2; id <= 2 * n; id += 2)
        table.Put(id, Text(id, u"even"));
    for (uint64_t odd = n; odd > 0; --odd)
        table.Put(2 * odd - 1, Text(2 * odd - 1, u"odd"));
    ASSERT_EQ(table.size(), 2 * n);
    uint64_t expected = 1;
    for (const auto& [id, entry] : table) {
        ASSERT_EQ(id, expected);
        ASSERT_EQ(entry->Id(), id);
        ++expected;
    }
    // Taking every entry out, from the front, leaves an empty table.
    for (uint64_t id = 1; id <= 2 * n; ++id)
        ASSERT_NE(table.Take(id), nullptr);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
    EXPECT_EQ(table.Take(3), nullptr);
}

TEST(EntryLookup, AgreesWithAStandardMapUnderRandomChanges)
{
    TEntryLookup lookup;
    std::unordered_map<uint64_t, TBaseEntry*> reference;
    std::vector<std::unique_ptr<TBaseEntry>> owned;
    std::mt19937_64 random(11);
    for (int step = 0; step < 200000; ++step) {
        // A small id range makes long probe runs, wrap-arounds, displaced and shifted slots.
        const uint64_t id = 1 + random() % 5000;
        switch (random() % 3) {
        case 0: {
            owned.push_back(Text(id, u"x"));
            lookup.Put(owned.back().get());
            reference[id] = owned.back().get();
            break;
        }
        case 1:
            lookup.Erase(id);
            reference.erase(id);
            break;
        default: {
            auto it = reference.find(id);
            ASSERT_EQ(lookup.Find(id), it == reference.end() ? nullptr : it->second) << step;
        }
        }
    }
    EXPECT_EQ(lookup.Size(), reference.size());
    for (const auto& [id, entry] : reference)
        ASSERT_EQ(lookup.Find(id), entry);
    EXPECT_EQ(lookup.Find(0), nullptr);
    EXPECT_EQ(lookup.Find(999999), nullptr);
    lookup.Clear();
    EXPECT_EQ(lookup.Find(reference.begin()->first), nullptr);
    EXPECT_EQ(lookup.Size(), 0u);
}

TEST(EntryLookup, ReservingKeepsEveryEntityAndServesLargeTables)
{
    // Room made for a table of more than 2 MB of slots, with entities filed before,
    // some of them erased (their slots marked deleted), and many filed after.
    TEntryLookup lookup;
    std::vector<std::unique_ptr<TBaseEntry>> owned;
    for (uint64_t id = 1; id <= 1000; ++id) {
        owned.push_back(Text(id, u"before"));
        lookup.Put(owned.back().get());
    }
    for (uint64_t id = 1; id <= 1000; id += 2)
        lookup.Erase(id);
    lookup.Reserve(200000);
    for (uint64_t id = 1001; id <= 200000; ++id) {
        owned.push_back(Text(id * 7919, u"after"));
        lookup.Put(owned.back().get());
    }
    EXPECT_EQ(lookup.Size(), 500u + 199000u);
    for (uint64_t id = 1; id <= 1000; ++id)
        ASSERT_EQ(lookup.Find(id), id % 2 == 1 ? nullptr : owned[id - 1].get()) << id;
    for (uint64_t id = 1001; id <= 200000; ++id)
        ASSERT_EQ(lookup.Find(id * 7919), owned[id - 1].get()) << id;
    // Reserving less than is there changes nothing.
    lookup.Reserve(10);
    EXPECT_EQ(lookup.Find(2), owned[1].get());
    lookup.Clear();
    EXPECT_EQ(lookup.Find(2), nullptr);
}

TEST(EntitySlots, FreedSlotsAreReusedAndNewOnesComeFromFurtherBlocks)
{
    // More entities than one block holds, all alive at once: distinct and intact.
    std::vector<std::unique_ptr<TBaseEntry>> texts;
    std::set<const void*> addresses;
    for (uint64_t id = 1; id <= 3000; ++id) {
        texts.push_back(Text(id, u"entry " + std::u16string(1, static_cast<char16_t>(u'A' + id % 26))));
        ASSERT_TRUE(addresses.insert(texts.back().get()).second);
    }
    for (uint64_t id = 1; id <= 3000; ++id)
        ASSERT_EQ(texts[id - 1]->Id(), id);
    // Half of them go; as many new ones of the size take their places or others, and
    // every entity still alive keeps its fields.
    for (size_t i = 0; i < texts.size(); i += 2)
        texts[i].reset();
    for (uint64_t id = 5001; id <= 6500; ++id)
        texts.push_back(Text(id, u"new"));
    for (size_t i = 1; i < 3000; i += 2)
        ASSERT_EQ(texts[i]->Id(), i + 1);
    for (size_t i = 3000; i < texts.size(); ++i)
        ASSERT_EQ(static_cast<const TStringEntry&>(*texts[i]).text, u"new");
}

} // namespace
