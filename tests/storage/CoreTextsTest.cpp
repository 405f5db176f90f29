/*
 * Checks how the core store keeps texts as records of their own in the texts partition. SetString
 * creates, re-stamps or removes a text record by id. Entities hold only text ids, which Item and
 * LoadTexts turn back into strings, and tag links are rewritten in place when an item is stored
 * again. Each test starts from a fresh TTestCore under a FixedTime clock and reads the results
 * back through FindEntry, GetString, Tombstones and the journal. Ownership, emptying and copying
 * of texts are checked against the records left behind.
 */
#include "tests/support/FixedTime.h"
#include "tests/support/TestEntities.h"

#include <gtest/gtest.h>

using namespace kelbo;
using testing_support::TTestCore;
using testing_support::TTestItem;
using testing_support::TTestLink;

// time is declared before db, so it is constructed before the store and destroyed after it.
class CoreTexts : public ::testing::Test {
protected:
    testing_support::FixedTime time;
    TTestCore db;
};

TEST_F(CoreTexts, SetStringCases)
{
    // Id 0 with an empty text asks for nothing: no record is made, 0 comes back and nothing is
    // journalled.
    EXPECT_EQ(db.SetString(0, u""), 0u);
    EXPECT_TRUE(db.journal.empty());

    const uint64_t id = db.SetString(0, u"hello");
    ASSERT_NE(id, 0u);
    std::u16string text;
    EXPECT_TRUE(db.GetString(id, text));
    EXPECT_EQ(text, u"hello");

    // Writing the same text again under its id still renews the stamp and journals a second time,
    // so the journal then holds the first add and this rewrite.
    const uint64_t stamp = db.FindEntry(id, kPartTexts)->Stamp();
    EXPECT_EQ(db.SetString(id, u"hello"), id) << "the same text is stored again under its id";
    EXPECT_GT(db.FindEntry(id, kPartTexts)->Stamp(), stamp);
    EXPECT_EQ(db.journal.size(), 2u);

    // Emptying a stored text removes its record and leaves a tombstone for the id; GetString then
    // fails and clears its output.
    EXPECT_EQ(db.SetString(id, u""), 0u) << "an empty text removes the record";
    EXPECT_FALSE(db.GetString(id, text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(db.Tombstones().count(id), 1u);

    EXPECT_EQ(db.SetString(777, u"kept id"), 777u) << "an unknown id is stored under that id";
    // The item's id lives in the directories partition, so asking for it as a text fails even
    // though the id exists.
    const uint64_t item = db.AddItem(u"x");
    EXPECT_FALSE(db.GetString(item, text)) << "not a text record";
}

TEST_F(CoreTexts, TextOwnerIsTheFirstWriter)
{
    // The owner is fixed when the record is created, so user 4 stays the owner after user 6
    // rewrites the text.
    db.SetCurrentUser(4);
    const uint64_t id = db.SetString(0, u"mine");
    EXPECT_EQ(db.FindEntry(id, kPartTexts)->Owner(), 4u);
    db.SetCurrentUser(6);
    db.SetString(id, u"changed");
    EXPECT_EQ(db.FindEntry(id, kPartTexts)->Owner(), 4u);
}

TEST_F(CoreTexts, EntityTextsBecomeRecords)
{
    // The stored item keeps ids, not text: the non-empty name gets a record id and the empty
    // comment stays 0.
    const uint64_t id = db.AddItem(u"Groceries", u"");
    const auto* stored = static_cast<const TTestItem*>(db.FindEntry(id, kPartDirectories));
    EXPECT_NE(stored->nameId, 0u);
    EXPECT_EQ(stored->commentId, 0u) << "an empty text creates no record";

    auto copy = db.Item(id);
    EXPECT_EQ(copy->name, u"Groceries");

    // A copy added as new gets texts of its own.
    std::unique_ptr<TBaseEntry> dup = std::move(copy);
    // Adding with id 0 gives the copy a new entry id, and its name is written to a new text record
    // rather than shared with the original.
    const uint64_t dupId = db.AddEntry(dup, 0, CurrentStamp());
    const auto* dupStored = static_cast<const TTestItem*>(db.FindEntry(dupId, kPartDirectories));
    EXPECT_NE(dupStored->nameId, stored->nameId);
    EXPECT_EQ(db.Item(dupId)->name, u"Groceries");

    // Emptying a text removes its record and stores id 0.
    auto edit = db.Item(id);
    const uint64_t oldName = edit->nameId;
    edit->name.clear();
    std::unique_ptr<TBaseEntry> e = std::move(edit);
    // Storing the edit with an empty name removes the old name record and sets nameId to 0.
    db.StoreEntry(e, CurrentStamp());
    EXPECT_EQ(static_cast<const TTestItem*>(db.FindEntry(id, kPartDirectories))->nameId, 0u);
    EXPECT_FALSE(db.EntryExists(oldName, kPartTexts));
}

TEST_F(CoreTexts, MissingTextLoadsEmpty)
{
    // A text id with no record behind it loads as an empty string and overwrites whatever text the
    // entity held.
    TTestItem item;
    item.nameId = 424242;
    item.name = u"stale";
    item.LoadTexts(db);
    EXPECT_TRUE(item.name.empty());
}

TEST_F(CoreTexts, ReplaceLinkedEntriesReusesIdsInOrder)
{
    db.SetCurrentUser(0);
    // Three tags give three link entries whose ids rise in the order the tags were listed.
    const uint64_t id = db.AddItem(u"tagged", u"", {11, 12, 13});
    TCoreDB::TEntryList links;
    ASSERT_TRUE(db.GetLinkedEntries(id, kTagCode, links));
    ASSERT_EQ(links.size(), 3u);
    const uint64_t l0 = links[0]->Id(), l1 = links[1]->Id(), l2 = links[2]->Id();
    EXPECT_LT(l0, l1);
    EXPECT_LT(l1, l2);

    // Each case is stored over the links the previous one left, so the second case starts from two
    // links and the third from none.
    struct Case { std::vector<uint64_t> tags; } cases[] = {{{21, 22}}, {{}}, {{31, 32, 33, 34}}};
    // two tags: the two lowest ids are reused, the third removed
    auto item = db.Item(id);
    item->tags = cases[0].tags;
    std::unique_ptr<TBaseEntry> e = std::move(item);
    db.StoreEntry(e, CurrentStamp());
    links.clear();
    db.GetLinkedEntries(id, kTagCode, links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->Id(), l0);
    EXPECT_EQ(links[1]->Id(), l1);
    // The reused first link now carries the first of the new tags, 21.
    EXPECT_EQ(static_cast<const TTestLink*>(links[0])->tagId, 21u);
    EXPECT_FALSE(db.EntryExists(l2, kPartLinks));

    // none: every link goes
    item = db.Item(id);
    item->tags = cases[1].tags;
    e = std::move(item);
    db.StoreEntry(e, CurrentStamp());
    links.clear();
    db.GetLinkedEntries(id, kTagCode, links);
    EXPECT_TRUE(links.empty());

    // four with none stored: all get fresh ids
    item = db.Item(id);
    item->tags = cases[2].tags;
    e = std::move(item);
    db.StoreEntry(e, CurrentStamp());
    EXPECT_EQ(db.Item(id)->tags, (std::vector<uint64_t>{31, 32, 33, 34}));

    // With owner id 0 the call fails and leaves the list as it was, one null pointer, rather than
    // clearing it.
    TCoreDB::TEntryList untouched{nullptr};
    EXPECT_FALSE(db.GetLinkedEntries(0, kTagCode, untouched));
    EXPECT_EQ(untouched.size(), 1u);
}

TEST_F(CoreTexts, LinksOfOtherOwnersAreNotTouched)
{
    // Removing item a takes its two links with it, while b's single link and its tag 3 are left
    // alone.
    const uint64_t a = db.AddItem(u"a", u"", {1, 2});
    const uint64_t b = db.AddItem(u"b", u"", {3});
    db.RemoveEntry(kPartDirectories, a);
    TCoreDB::TEntryList links;
    db.GetLinkedEntries(a, kTagCode, links);
    EXPECT_TRUE(links.empty());
    db.GetLinkedEntries(b, kTagCode, links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(static_cast<const TTestLink*>(links[0])->tagId, 3u);
}
