#include "model/TextFields.h"

#include "storage/CoreDB.h"

namespace kelbo {

void TEntryWithTexts::SaveTexts(TCoreDB& db)
{
    for (const TTextField& f : Texts())
        *f.id = db.SetString(*f.id, *f.text);
    SaveLinks(db);
}

void TEntryWithTexts::RemoveDependents(TCoreDB& db)
{
    for (const TTextField& f : Texts())
        db.RemoveString(*f.id);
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
    for (const TTextField& f : Texts()) {
        if (source == from.end())
            break;
        *f.id = *(source++)->id;
    }
}

void TEntryWithTexts::LoadTexts(TCoreDB& db)
{
    // A missing text entry (id 0 included) gives the empty text.
    for (const TTextField& f : Texts())
        db.GetString(*f.id, *f.text);
    LoadLinks(db);
}

} // namespace kelbo
