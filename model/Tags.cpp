/*
 * Stores and restores the tag block: TTag link records of two ids, the four classification ids
 * written into the owner's body, and the tag ids kept in memory and saved as one link per distinct
 * tag. SaveTags and RemoveTags replace the owner's whole set of tag links through the database,
 * and LoadTags rebuilds the in-memory list from those links, ascending and without repeats.
 * TClassifiedEntry merges tag lists by id and compares them as sets, so neither the order of
 * tagIds nor a repeat in it counts as a change.
 */
#include "model/Tags.h"
#include "model/StoredParts.h"

#include "storage/CoreDB.h"

#include <algorithm>
#include <set>

namespace kelbo {

bool TTag::WriteBody(IOutputStream& out)
{
    // The body is the entry id, then the tag id.
    return BodyWriter(kBodySize).U64(entryId).U64(tagId).WriteTo(out);
}

bool TTag::ReadBody(IInputStream& in, uint32_t version)
{
    // Any other version fails before a reader is made, so nothing is taken from the stream.
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    // When the reader reports failure, both ids keep the values they had.
    if (!r.Ok())
        return false;
    entryId = r.U64();
    tagId = r.U64();
    return true;
}

void TTaggedEntry::ClearIds()
{
    categoryId = familyMemberId = payeeId = projectId = 0;
}

void TTaggedEntry::VisitIdFields(const TIdVisitor& visit)
{
    visit(categoryId);
    visit(familyMemberId);
    visit(payeeId);
    visit(projectId);
    // Tag ids pass through the visitor like the other ids, so any rewrite the visitor makes
    // reaches them; the sort below restores an order the rewrite may have broken.
    for (uint64_t& tag : tagIds)
        visit(tag);
    // Loaded tag ids are kept ascending.
    std::sort(tagIds.begin(), tagIds.end());
}

void TTaggedEntry::SaveTags(uint64_t entryId, TCoreDB& db) const
{
    // seen drops repeats, so each tag gets one link: tagIds {7, 3, 7} gives links for 7 and 3, in
    // that order.
    std::set<uint64_t> seen;
    TCoreDB::TOwnedList links;
    for (uint64_t t : tagIds)
        if (seen.insert(t).second)
            links.push_back(std::make_unique<TTag>(entryId, t));
    // The list replaces every kTagCode link of the entry, so an empty tagIds leaves it with no tag
    // links.
    db.ReplaceLinkedEntries(entryId, kTagCode, links);
}

void TTaggedEntry::LoadTags(uint64_t ownerId, TCoreDB& db)
{
    tagIds.clear();
    TCoreDB::TEntryList links;
    // For an occurrence copy the owner is the schedule's id (TagOwnerId), not the entry's own.
    db.GetLinkedEntries(ownerId, kTagCode, links);
    // Sorted in place: the vector keeps its storage when a row is loaded again.
    for (const TBaseEntry* link : links)
        tagIds.push_back(static_cast<const TTag*>(link)->tagId);
    std::sort(tagIds.begin(), tagIds.end());
    tagIds.erase(std::unique(tagIds.begin(), tagIds.end()), tagIds.end());
    // Memory only; it marks that the list now reflects the stored links.
    tagsLoaded = 1;
}

void TTaggedEntry::RemoveTags(uint64_t entryId, TCoreDB& db)
{
    TCoreDB::TOwnedList none;
    // An empty list replaces every tag link with nothing.
    db.ReplaceLinkedEntries(entryId, kTagCode, none);
}

bool TTaggedEntry::AddTag(uint64_t tagId)
{
    // A linear search; the new id goes at the end, so the list stays unsorted until the next load
    // or id visit.
    if (std::find(tagIds.begin(), tagIds.end(), tagId) != tagIds.end())
        return false;
    tagIds.push_back(tagId);
    return true;
}

void TTaggedEntry::AssignFrom(const TTaggedEntry& other)
{
    categoryId = other.categoryId;
    familyMemberId = other.familyMemberId;
    payeeId = other.payeeId;
    projectId = other.projectId;
    tagIds = other.tagIds;
}

void TTaggedEntry::WriteBlock(BodyWriter& w) const
{
    // Thirty-two bytes (kBlockSize); ReadBlock must take the ids back in this same order.
    w.U64(categoryId).U64(familyMemberId).U64(payeeId).U64(projectId);
}

void TTaggedEntry::ReadBlock(BodyReader& r)
{
    categoryId = r.U64();
    familyMemberId = r.U64();
    payeeId = r.U64();
    projectId = r.U64();
}

void TClassifiedEntry::TakeStoredLinks(const TEntryWithTexts& loaded, const TEntryWithTexts& stored)
{
    const auto* was = dynamic_cast<const TClassifiedEntry*>(&loaded);
    const auto* now = dynamic_cast<const TClassifiedEntry*>(&stored);
    // If either entity is of another class, the tags stay as edited.
    if (!was || !now)
        return;
    // A tag has no content besides its id: it is its own key, any two with one id count as equal
    // and there is nothing to merge.
    const auto tag = [](uint64_t id) { return id; };
    const auto same = [](uint64_t, uint64_t) { return true; };
    const auto take = [](uint64_t&, uint64_t, uint64_t) {};
    std::vector<uint64_t> ids = TakeStoredParts(was->tags.tagIds, tags.tagIds, now->tags.tagIds, tag, same, take);
    // Sorted and de-duplicated to match what LoadTags gives.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    tags.tagIds = std::move(ids);
}

bool TClassifiedEntry::SameLinksAs(const TEntryWithTexts& other) const
{
    const auto* classified = dynamic_cast<const TClassifiedEntry*>(&other);
    if (!classified)
        return false;
    // Compared as sets, so {3, 7} equals {7, 3, 3}.
    const std::set<uint64_t> mine(tags.tagIds.begin(), tags.tagIds.end());
    return mine == std::set<uint64_t>(classified->tags.tagIds.begin(), classified->tags.tagIds.end());
}

} // namespace kelbo
