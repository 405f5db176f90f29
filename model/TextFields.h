#pragma once
// The one scheme by which entities split their texts off into text entries: each
// text field pairs an in-memory text with the id of its text entry in the body.
#include "model/Entry.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace kelbo {

struct TTextField {
    uint64_t* id = nullptr;
    std::u16string* text = nullptr;
};

// The text fields of one entity, in their store and load order (at most five).
class TTextFieldList {
public:
    TTextFieldList(std::initializer_list<TTextField> fields)
    {
        assert(fields.size() <= items_.size());
        for (const TTextField& f : fields)
            items_[count_++] = f;
    }
    const TTextField* begin() const { return items_.data(); }
    const TTextField* end() const { return items_.data() + count_; }

private:
    std::array<TTextField, 5> items_{};
    size_t count_ = 0;
};

// Entities with texts: each text is stored as a text entry (its id kept in the
// body), fetched again on loading and removed with the entity. Entities that also
// own link entries (tags, sort orders, filters) add them through the link hooks.
class TEntryWithTexts : public TBaseEntry {
public:
    void SaveTexts(TCoreDB& db) override;
    void RemoveDependents(TCoreDB& db) override;
    void ClearTexts() override;
    void ClearTextIds() override;
    void LoadTexts(TCoreDB& db) override;
    // The owner and the text ids.
    void VisitIdFields(const TIdVisitor& visit) override;
    // Takes the text ids of a stored entity of the same class, so that storing this
    // one over it replaces that entity's text entries in place (an entry that comes
    // from another file holds ids of that file's text entries).
    void UseTextIdsOf(const TEntryWithTexts& stored);
    // Whether the texts and links (tags) in memory are those of the other entity.
    bool SameTextsAs(const TEntryWithTexts& other) const;
    // The fields of TBaseEntry, then each text by its content (a text the edit left
    // as loaded becomes the stored one) and the links (TakeStoredLinks). The text ids
    // become the stored entity's, so that the store replaces its text entries in place.
    void TakeStoredChanges(const TBaseEntry& loaded, const TBaseEntry& stored) override;

protected:
    using TBaseEntry::TBaseEntry;
    virtual TTextFieldList Texts() = 0;
    // Called after the texts in the slot of the same name.
    virtual void SaveLinks(TCoreDB&) {}
    virtual void RemoveLinks(TCoreDB&) {}
    virtual void ClearLinks() {}
    virtual void LoadLinks(TCoreDB&) {}
    virtual bool SameLinksAs(const TEntryWithTexts&) const { return true; }
    // The links of TakeStoredChanges (both entities are of this class).
    virtual void TakeStoredLinks(const TEntryWithTexts& /*loaded*/, const TEntryWithTexts& /*stored*/) {}
};

// Entities without texts or dependents: the text slots do nothing.
class TPlainEntry : public TBaseEntry {
public:
    void SaveTexts(TCoreDB&) override {}
    void RemoveDependents(TCoreDB&) override {}
    void ClearTexts() override {}
    void ClearTextIds() override {}
    void LoadTexts(TCoreDB&) override {}

protected:
    using TBaseEntry::TBaseEntry;
};

// Whether two entities hold the same record apart from the stamp (id, class, owner,
// access and every stored field of the body) and the same texts and links in memory:
// storing one over the other would change nothing but the stamp.
bool SameContent(const TBaseEntry& a, const TBaseEntry& b);

} // namespace kelbo
