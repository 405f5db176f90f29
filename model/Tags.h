#pragma once
// The tag block embedded by transactions, schedules, events, budgets and loans: four
// classification ids stored in the owner's body, and any number of tags stored as
// link entries (TTag), one per tag, linked to the owner's id.
#include "model/Entry.h"
#include "model/TextFields.h"

#include <cstdint>
#include <vector>

namespace kelbo {

// The link between a tagged entry and one tag. Class code 109, partition 4.
class TTag : public TPlainEntry {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 16;

    TTag() : TPlainEntry(kTagCode, kVersion, kBodySize) {}
    TTag(uint64_t entry, uint64_t tag) : TTag() { entryId = entry; tagId = tag; }

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    uint64_t GetLinkedId() const override { return entryId; }
    int GetPartition() const override { return kPartLinks; }
    KELBO_ENTRY_CLONE(TTag)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TPlainEntry::VisitIdFields(visit);
        visit(entryId);
        visit(tagId);
    }

    uint64_t entryId = 0; // the tagged entry
    uint64_t tagId = 0;   // a category of the tags directory
};

class TTaggedEntry {
public:
    static constexpr size_t kBlockSize = 32;

    // Zeroes the four classification ids; tags and the loaded flag stay.
    void ClearIds();
    // Replaces the stored tag links of the entry by links for the distinct tag ids.
    void SaveTags(uint64_t entryId, TCoreDB& db) const;
    // Fills the tag ids (ascending, distinct) from the links of the owner id.
    void LoadTags(uint64_t ownerId, TCoreDB& db);
    // Removes every stored tag link of the entry.
    static void RemoveTags(uint64_t entryId, TCoreDB& db);
    // Attaches a tag in memory; false when it is already there.
    bool AddTag(uint64_t tagId);
    // Copies the classification ids and tag ids; the loaded flag stays.
    void AssignFrom(const TTaggedEntry& other);

    void WriteBlock(BodyWriter& w) const;
    void ReadBlock(BodyReader& r);
    // The four classification ids and the tag ids.
    void VisitIdFields(const TIdVisitor& visit);

    uint8_t tagsLoaded = 0; // memory only
    uint64_t categoryId = 0;
    uint64_t familyMemberId = 0;
    uint64_t payeeId = 0;
    uint64_t projectId = 0;
    std::vector<uint64_t> tagIds; // memory only; stored as links
};

// Entities classified by a tag block; their tags are link entries that are saved,
// removed, cleared and loaded together with their texts.
class TClassifiedEntry : public TEntryWithTexts {
public:
    TTaggedEntry tags;

    void VisitIdFields(const TIdVisitor& visit) override
    {
        TEntryWithTexts::VisitIdFields(visit);
        tags.VisitIdFields(visit);
    }

protected:
    using TEntryWithTexts::TEntryWithTexts;
    void SaveLinks(TCoreDB& db) override { tags.SaveTags(Id(), db); }
    void RemoveLinks(TCoreDB& db) override { TTaggedEntry::RemoveTags(Id(), db); }
    void ClearLinks() override { tags.tagIds.clear(); }
    void LoadLinks(TCoreDB& db) override { tags.LoadTags(TagOwnerId(), db); }
    // The same distinct tags, in any order (links are stored once per tag).
    bool SameLinksAs(const TEntryWithTexts& other) const override;
    // Tag by tag: a tag the edit added or removed stays so, the others are as stored.
    void TakeStoredLinks(const TEntryWithTexts& loaded, const TEntryWithTexts& stored) override;
    // The id whose tag links the entity shows.
    virtual uint64_t TagOwnerId() const { return Id(); }
};

} // namespace kelbo
