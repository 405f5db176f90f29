/*
 * Implements the text-field scheme shared by entities with texts: each hook walks the (id, text)
 * pairs from Texts() in order, then calls the matching link hook, so links such as tags always
 * follow the texts. SaveTexts writes each text through the database and keeps the id it returns,
 * LoadTexts fetches each text by id, and RemoveDependents deletes each one by id.
 * TakeStoredChanges, UseTextIdsOf and SameTextsAs pair the fields of two entities by position, and
 * SameContent compares two entities by serializing copies of them.
 */
#include "model/TextFields.h"

#include "storage/CoreDB.h"
#include "storage/Streams.h"

namespace kelbo {

void TEntryWithTexts::SaveTexts(TCoreDB& db)
{
    // The body holds the id that SetString returns, so the body has to be written after this step
    // for the record to point at the saved text.
    for (const TTextField& f : Texts())
        *f.id = db.SetString(*f.id, *f.text);
    SaveLinks(db);
}

void TEntryWithTexts::RemoveDependents(TCoreDB& db)
{
    for (const TTextField& f : Texts())
        db.RemoveString(*f.id);
    // Text entries go first, then the links.
    RemoveLinks(db);
}

void TEntryWithTexts::ClearTexts()
{
    for (const TTextField& f : Texts())
        f.text->clear();
    ClearLinks();
}

void TEntryWithTexts::ClearTextIds()
{
    // Only the ids are zeroed; the texts in memory stay.
    for (const TTextField& f : Texts())
        *f.id = 0;
}

void TEntryWithTexts::VisitIdFields(const TIdVisitor& visit)
{
    TBaseEntry::VisitIdFields(visit);
    for (const TTextField& f : Texts())
        visit(*f.id);
}

void TEntryWithTexts::UseTextIdsOf(const TEntryWithTexts& stored)
{
    // Texts() only points at the fields; the stored entity is not changed.
    const TTextFieldList from = const_cast<TEntryWithTexts&>(stored).Texts();
    const TTextField* source = from.begin();
    // Fields are paired by position; if the stored entity has fewer, the remaining ids keep their
    // values.
    for (const TTextField& f : Texts()) {
        if (source == from.end())
            break;
        *f.id = *(source++)->id;
    }
}

bool TEntryWithTexts::SameTextsAs(const TEntryWithTexts& other) const
{
    // Texts() only points at the fields; neither entity is changed.
    const TTextFieldList mine = const_cast<TEntryWithTexts&>(*this).Texts();
    const TTextFieldList theirs = const_cast<TEntryWithTexts&>(other).Texts();
    const TTextField* t = theirs.begin();
    // Fields are compared by position; one list running out before the other counts as different.
    for (const TTextField& f : mine) {
        if (t == theirs.end() || *f.text != *(t++)->text)
            return false;
    }
    // Links are compared only once every text matches.
    return t == theirs.end() && SameLinksAs(other);
}

void TEntryWithTexts::TakeStoredChanges(const TBaseEntry& loaded, const TBaseEntry& stored)
{
    // All three must be of this class, or nothing is merged, not even the base fields.
    if (loaded.ClassCode() != ClassCode() || stored.ClassCode() != ClassCode())
        return;
    // The base fields first, then the texts, the ids and the links.
    TBaseEntry::TakeStoredChanges(loaded, stored);
    const auto* wasEntry = dynamic_cast<const TEntryWithTexts*>(&loaded);
    const auto* nowEntry = dynamic_cast<const TEntryWithTexts*>(&stored);
    if (!wasEntry || !nowEntry)
        return;
    // Texts() only points at the fields; neither entity is changed.
    const TTextFieldList was = const_cast<TEntryWithTexts&>(*wasEntry).Texts();
    const TTextFieldList now = const_cast<TEntryWithTexts&>(*nowEntry).Texts();
    const TTextField* w = was.begin();
    const TTextField* n = now.begin();
    for (const TTextField& f : Texts()) {
        if (w == was.end() || n == now.end())
            break;
        // A text still equal to its loaded value was not edited and takes the stored one; an
        // edited text wins. Loaded "a" and stored "b": an edit left at "a" gives "b", an edit to
        // "c" gives "c".
        if (*f.text == *w->text)
            *f.text = *n->text;
        ++w;
        ++n;
    }
    // Ids are taken after the texts, so the merged texts are saved over the stored entity's text
    // entries.
    UseTextIdsOf(*nowEntry);
    // Links last.
    TakeStoredLinks(*wasEntry, *nowEntry);
}

bool SameContent(const TBaseEntry& a, const TBaseEntry& b)
{
    if (a.ClassCode() != b.ClassCode())
        return false;
    // Written from copies under one stamp: writing sets a text's size fields.
    const auto record = [stamp = a.Stamp()](const TBaseEntry& e) {
        const std::unique_ptr<TBaseEntry> copy = e.Clone();
        copy->SetStamp(stamp);
        rtl::TMemoryStream memory;
        StreamOutput out(memory);
        // A failed write gives an empty record.
        if (!copy->WriteHeader(out) || !copy->WriteBody(out))
            return std::vector<uint8_t>();
        return memory.Take();
    };
    const std::vector<uint8_t> recordA = record(a);
    // An empty first record counts as different, so a failed write never makes two entities equal;
    // b is serialized only when a succeeds.
    if (recordA.empty() || recordA != record(b))
        return false;
    const auto* textsA = dynamic_cast<const TEntryWithTexts*>(&a);
    const auto* textsB = dynamic_cast<const TEntryWithTexts*>(&b);
    // When either entity has no texts, the record alone decides; texts and links are compared only
    // when both have them.
    return !textsA || !textsB || textsA->SameTextsAs(*textsB);
}

void TEntryWithTexts::LoadTexts(TCoreDB& db)
{
    // A missing text entry (id 0 included) gives the empty text.
    for (const TTextField& f : Texts())
        db.GetString(*f.id, *f.text);
    // Links after the texts, as in every other step.
    LoadLinks(db);
}

} // namespace kelbo
