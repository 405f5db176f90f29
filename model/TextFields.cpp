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

void TEntryWithTexts::LoadTexts(TCoreDB& db)
{
    // A missing text entry (id 0 included) gives the empty text.
    for (const TTextField& f : Texts())
        db.GetString(*f.id, *f.text);
    LoadLinks(db);
}

} // namespace kelbo
