/*
 * Reads and writes the fixed-size bodies of currencies, accounts, account groups and categories,
 * and handles the sort-order links of sorted entries. Each WriteBody lays values out with
 * BodyWriter in the same order its ReadBody takes them back with BodyReader, and each reader
 * refuses a body version it does not know. Account and account-group bodies of version 0 get their
 * icon renumbered after reading.
 */
#include "model/Directory.h"

#include "storage/CoreDB.h"

namespace kelbo {

// ---- Currency ----

bool TCurrency::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    w.U64(symbolId).U64(nameId).U32(reserved16);
    w.U8(symbolPosition).U8(decimals).U8(shown).U8(reserved23).U8(autoUpdate);
    w.Bytes(code.data(), code.size()).U32(reserved28);
    return w.WriteTo(out);
}

bool TCurrency::ReadBody(IInputStream& in, uint32_t version)
{
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    // A short body leaves the entry's fields untouched and the read fails.
    if (!r.Ok())
        return false;
    symbolId = r.U64();
    nameId = r.U64();
    reserved16 = r.U32();
    symbolPosition = r.U8();
    decimals = r.U8();
    shown = r.U8();
    reserved23 = r.U8();
    autoUpdate = r.U8();
    r.Bytes(code.data(), code.size());
    reserved28 = r.U32();
    return true;
}

std::u16string TCurrency::GetCode() const
{
    std::u16string text;
    // Stops at the first zero byte: the bytes 'E', 'U', 0 give "EU".
    for (uint8_t c : code) {
        if (c == 0)
            break;
        text.push_back(static_cast<char16_t>(c));
    }
    return text;
}

void TCurrency::SetCode(const std::u16string& text)
{
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = i < text.size() ? static_cast<uint8_t>(text[i] & 0xFF) : 0;
}

// ---- Entries with per-user sort orders ----

void TSortedEntry::RemoveLinks(TCoreDB& db)
{
    // Every user's sort orders of the entry go with it.
    ClearTexts();
    TCoreDB::TOwnedList none;
    db.ReplaceLinkedEntries(Id(), kSortOrderCode, none);
}

void TSortedEntry::LoadLinks(TCoreDB& db)
{
    db.GetSortOrder(Id(), position, expanded);
}

// ---- Account ----

namespace {

// Bodies before version 1 point into the old icon list, and the word after the
// icon is cleared. Wraps instead of overflowing on a damaged index.
void RenumberOldIcon(int32_t& icon, uint32_t& reserved)
{
    // Icon 5 becomes 606; icon -1 wraps through the unsigned sum to 600.
    icon = static_cast<int32_t>(static_cast<uint32_t>(icon) + static_cast<uint32_t>(kOldIconOffset));
    reserved = 0;
}

} // namespace

bool TAccount::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    // The initial balance is a figure in the account's currency: the two merge as one.
    w.U64(nameId).U64(commentId).Linked(lgBalance).U64(currencyId).Linked(lgAlone).U64(groupId);
    // Both Linked(lgBalance) marks put currencyId and initialBalance in one group, so that a merge
    // takes both stored values or neither; Linked(lgAlone) ends the group, so groupId and icon
    // stay separate.
    w.I32(icon).U32(reserved36).Linked(lgBalance).F64(initialBalance).Linked(lgAlone);
    w.Date(lastReconciliation).U8(shown);
    w.Bytes(reserved53.data(), reserved53.size());
    return w.WriteTo(out);
}

bool TAccount::ReadBody(IInputStream& in, uint32_t version)
{
    // Versions 0 and 1 share this 56-byte layout; only the icon numbering differs.
    if (version != 0 && version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    if (!r.Ok())
        return false;
    nameId = r.U64();
    commentId = r.U64();
    currencyId = r.U64();
    groupId = r.U64();
    icon = r.I32();
    reserved36 = r.U32();
    initialBalance = r.F64();
    lastReconciliation = r.Date();
    shown = r.U8();
    r.Bytes(reserved53.data(), reserved53.size());
    // Runs after every field is read, since it overwrites reserved36.
    if (version == 0)
        RenumberOldIcon(icon, reserved36);
    return true;
}

// ---- Account group ----

bool TAccGroup::WriteBody(IOutputStream& out)
{
    return BodyWriter(kBodySize).U64(reserved0).U64(nameId).U64(commentId).U64(currencyId)
        .I32(icon).U32(reserved36).WriteTo(out);
}

bool TAccGroup::ReadBody(IInputStream& in, uint32_t version)
{
    if (version != 0 && version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    if (!r.Ok())
        return false;
    reserved0 = r.U64();
    nameId = r.U64();
    commentId = r.U64();
    currencyId = r.U64();
    icon = r.I32();
    reserved36 = r.U32();
    if (version == 0)
        RenumberOldIcon(icon, reserved36);
    return true;
}

// ---- Directory entry ----

bool TCategory::WriteBody(IOutputStream& out)
{
    return BodyWriter(kBodySize).U64(nameId).U64(notesId).U64(parentId).I32(icon).U32(reserved28).WriteTo(out);
}

bool TCategory::ReadBody(IInputStream& in, uint32_t version)
{
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    if (!r.Ok())
        return false;
    nameId = r.U64();
    notesId = r.U64();
    parentId = r.U64();
    icon = r.I32();
    reserved28 = r.U32();
    return true;
}

} // namespace kelbo
