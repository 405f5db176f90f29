#pragma once
// The one scheme by which entities split their texts off into text entries: each
// text field pairs an in-memory text with the id of the text entry in the body.
#include "storage/CoreDB.h"

#include <cstdint>
#include <string>

namespace kelbo {

struct TTextField {
    uint64_t* id;
    std::u16string* text;
};

// Stores each text (in the given order) and keeps the returned id.
template <class Fields>
void SaveTextFields(TCoreDB& db, const Fields& fields)
{
    for (const TTextField& f : fields)
        *f.id = db.SetString(*f.id, *f.text);
}

// Fills each text from its id; a missing text entry gives the empty text.
template <class Fields>
void LoadTextFields(TCoreDB& db, const Fields& fields)
{
    for (const TTextField& f : fields)
        db.GetString(*f.id, *f.text);
}

// Removes the text entry of each id (ids that name nothing are ignored).
template <class Fields>
void RemoveTextFields(TCoreDB& db, const Fields& fields)
{
    for (const TTextField& f : fields)
        db.RemoveString(*f.id);
}

template <class Fields>
void ClearTextFields(const Fields& fields)
{
    for (const TTextField& f : fields)
        f.text->clear();
}

template <class Fields>
void ClearTextFieldIds(const Fields& fields)
{
    for (const TTextField& f : fields)
        *f.id = 0;
}

} // namespace kelbo
