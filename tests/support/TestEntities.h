/*
 * Gives the storage core a small set of entry classes and a concrete TCoreDB to test with.
 * TTestCore's CreateEntry maps four class codes to TStringEntry and the three test classes, and
 * AddItem and Item store items and read them back. An item keeps its fixed body (two text ids and
 * an amount) apart from its texts, which go to string entries, and from its tags, which go to
 * TTestLink entries linked to the item's id. SaveTexts writes both, and LoadTexts rebuilds them.
 */
#pragma once
// Small entity classes and a store for testing the storage core on its own: an
// item with two texts and tag links, and the tag link itself.
#include "model/StringEntry.h"
#include "storage/CoreDB.h"

#include <string>
#include <vector>

namespace testing_support {

using namespace kelbo;

class TTestLink : public TBaseEntry {
public:
    // A 16-byte body holds the linked owner id and then the tag id, written and read in that
    // order.
    TTestLink() : TBaseEntry(kTagCode, 0, 16) {}
    TTestLink(uint64_t owner, uint64_t tag) : TTestLink() { linked = owner; tagId = tag; }
    void SaveTexts(TCoreDB&) override {}
    void RemoveDependents(TCoreDB&) override {}
    void ClearTexts() override {}
    void ClearTextIds() override {}
    bool WriteBody(IOutputStream& out) override { return BodyWriter(16).U64(linked).U64(tagId).WriteTo(out); }
    bool ReadBody(IInputStream& in, uint32_t version) override
    {
        // Only body version 0 is known; any other version fails the read.
        if (version != 0) return false;
        BodyReader r(in, 16);
        linked = r.U64();
        tagId = r.U64();
        return r.Ok();
    }
    uint64_t GetLinkedId() const override { return linked; }
    int GetPartition() const override { return kPartLinks; }
    void LoadTexts(TCoreDB&) override {}
    KELBO_ENTRY_CLONE(TTestLink)

    uint64_t linked = 0;
    uint64_t tagId = 0;
};

// Class code 100 in partition 0: a name, a comment and a list of tag ids.
class TTestItem : public TBaseEntry {
public:
    // A 24-byte body holds the name id, the comment id and the amount; the texts and tags are not
    // part of it.
    TTestItem() : TBaseEntry(kCurrencyCode, 0, 24) {}
    explicit TTestItem(std::u16string n, std::u16string c = u"") : TTestItem() { name = std::move(n); comment = std::move(c); }

    void SaveTexts(TCoreDB& db) override
    {
        // Keeps the id that SetString returns, so nameId and commentId name the stored texts.
        nameId = db.SetString(nameId, name);
        commentId = db.SetString(commentId, comment);
        TCoreDB::TOwnedList links;
        for (uint64_t t : tags) {
            auto link = std::make_unique<TTestLink>(Id(), t);
            // Each link takes the item's read-only, hidden and owner settings.
            link->SetAccess(ReadOnly(), Hidden(), Owner());
            links.push_back(std::move(link));
        }
        // Passes the full list of links each time; RemoveDependents passes an empty one to drop
        // them all.
        db.ReplaceLinkedEntries(Id(), kTagCode, links);
    }
    void RemoveDependents(TCoreDB& db) override
    {
        db.RemoveString(nameId);
        db.RemoveString(commentId);
        TCoreDB::TOwnedList none;
        db.ReplaceLinkedEntries(Id(), kTagCode, none);
    }
    void ClearTexts() override { name.clear(); comment.clear(); }
    void ClearTextIds() override { nameId = commentId = 0; }
    bool WriteBody(IOutputStream& out) override { return BodyWriter(24).U64(nameId).U64(commentId).F64(amount).WriteTo(out); }
    bool ReadBody(IInputStream& in, uint32_t version) override
    {
        if (version != 0) return false;
        BodyReader r(in, 24);
        nameId = r.U64();
        commentId = r.U64();
        amount = r.F64();
        return r.Ok();
    }
    int GetPartition() const override { return kPartDirectories; }
    void LoadTexts(TCoreDB& db) override
    {
        db.GetString(nameId, name);
        db.GetString(commentId, comment);
        // Tags are rebuilt from the link entries, one per link, in the order GetLinkedEntries
        // gives them.
        tags.clear();
        TCoreDB::TEntryList links;
        db.GetLinkedEntries(Id(), kTagCode, links);
        for (const TBaseEntry* l : links)
            tags.push_back(static_cast<const TTestLink*>(l)->tagId);
    }
    KELBO_ENTRY_CLONE(TTestItem)

    uint64_t nameId = 0;
    uint64_t commentId = 0;
    double amount = 0;
    std::u16string name;
    std::u16string comment;
    std::vector<uint64_t> tags; // memory only
};

// A user record stand-in in partition 3.
class TTestUser : public TBaseEntry {
public:
    TTestUser() : TBaseEntry(kUserCode, 0, 8) {}
    void SaveTexts(TCoreDB&) override {}
    void RemoveDependents(TCoreDB&) override {}
    void ClearTexts() override {}
    void ClearTextIds() override {}
    bool WriteBody(IOutputStream& out) override { return BodyWriter(8).U64(0).WriteTo(out); }
    // The reader runs before the version check; the result is true only for version 0 with a
    // readable 8-byte body.
    bool ReadBody(IInputStream& in, uint32_t version) override { BodyReader r(in, 8); return version == 0 && r.Ok(); }
    int GetPartition() const override { return kPartUsers; }
    void LoadTexts(TCoreDB&) override {}
    KELBO_ENTRY_CLONE(TTestUser)
};

class TTestCore : public TCoreDB {
public:
    // Clear runs here, while the object is still a TTestCore.
    ~TTestCore() override { Clear(); }
    std::unique_ptr<TBaseEntry> CreateEntry(uint32_t code) override
    {
        switch (code) {
        case kStringEntryCode: return std::make_unique<TStringEntry>();
        case kCurrencyCode: return std::make_unique<TTestItem>();
        case kTagCode: return std::make_unique<TTestLink>();
        case kUserCode: return std::make_unique<TTestUser>();
        default: return nullptr;
        }
    }
    // Creates a throwaway entry only to ask its partition; a code CreateEntry does not know gets
    // null there and maps to partition 0.
    int GetPartitionOfCode(uint32_t code) override
    {
        auto e = CreateEntry(code);
        return e ? e->GetPartition() : 0;
    }
    ADate GetFirstTransactionDate() override { return ADate::Today(); }
    void GetSortOrder(uint64_t, uint32_t&, uint8_t&) override {}

    // Stores a new item and returns its id.
    uint64_t AddItem(std::u16string name, std::u16string comment = u"", std::vector<uint64_t> tags = {},
                     uint64_t owner = 0, uint8_t hidden = 0, uint8_t readOnly = 0)
    {
        auto item = std::make_unique<TTestItem>(std::move(name), std::move(comment));
        item->tags = std::move(tags);
        // SetAccess takes read-only, hidden and owner, the reverse of AddItem's parameter order.
        item->SetAccess(readOnly, hidden, owner);
        std::unique_ptr<TBaseEntry> e = std::move(item);
        return AddEntry(e, 0, CurrentStamp());
    }
    // A copy of a stored item with its texts and tags.
    std::unique_ptr<TTestItem> Item(uint64_t id)
    {
        // Looks only in the directories partition, where TTestItem reports it lives; an unknown id
        // gives null.
        const TBaseEntry* e = FindEntry(id, kPartDirectories);
        if (!e) return nullptr;
        auto copy = std::make_unique<TTestItem>(*static_cast<const TTestItem*>(e));
        // The copy starts with only the stored fields; LoadTexts fills in the name, the comment
        // and the tags from the store.
        copy->LoadTexts(*this);
        return copy;
    }
};

} // namespace testing_support
