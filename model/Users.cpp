/*
 * Reads and writes the bodies of users, sort orders and exchange rates, and provides two helpers:
 * an ordered key for a currency pair and a comparison of UTF-16 texts that ignores ASCII case.
 * Each ReadBody accepts only its class's current version and reads its fields in the order
 * WriteBody writes them. A user's password is hashed before its texts are saved.
 */
#include "model/Users.h"

#include "storage/Passwords.h"

namespace kelbo {

TUser::TUser() : TEntryWithTexts(kUserCode, kVersion, kBodySize)
{
    periodFrom = ADate::Today();
    periodTo = periodFrom;
}

void TUser::SaveTexts(TCoreDB& db)
{
    // A value already hashed is left as it is, so saving twice does not hash a hash; an empty
    // password stays empty.
    if (!password.empty() && !IsPasswordHash(password))
        password = HashPassword(password);
    // The texts are saved only after the password has been replaced.
    TEntryWithTexts::SaveTexts(db);
}

bool TUser::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    // Three padding bytes follow the one-byte reserved32, before the icon.
    w.U64(nameId).U64(commentId).U64(passwordId).U64(passwordHintId).U8(reserved32).Skip(3);
    w.I32(icon).U64(defaultCurrencyId).U64(focusedAccountId).Date(periodFrom).Date(periodTo);
    return w.WriteTo(out);
}

bool TUser::ReadBody(IInputStream& in, uint32_t version)
{
    // Any other version fails before anything is read.
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    if (!r.Ok())
        return false;
    nameId = r.U64();
    commentId = r.U64();
    passwordId = r.U64();
    passwordHintId = r.U64();
    reserved32 = r.U8();
    r.Skip(3);
    icon = r.I32();
    defaultCurrencyId = r.U64();
    focusedAccountId = r.U64();
    periodFrom = r.Date();
    periodTo = r.Date();
    return true;
}

bool TSortOrder::WriteBody(IOutputStream& out)
{
    return BodyWriter(kBodySize).U64(userId).U64(entryId).U32(position).U8(expanded).WriteTo(out);
}

bool TSortOrder::ReadBody(IInputStream& in, uint32_t version)
{
    // Only the current layout is read.
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    if (!r.Ok())
        return false;
    userId = r.U64();
    entryId = r.U64();
    position = r.U32();
    expanded = r.U8();
    return true;
}

bool TExRate::WriteBody(IOutputStream& out)
{
    return BodyWriter(kBodySize).U64(fromCurrencyId).U64(toCurrencyId).F64(rate).Date(date).U32(reserved28).WriteTo(out);
}

bool TExRate::ReadBody(IInputStream& in, uint32_t version)
{
    // Only the current layout is read.
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    if (!r.Ok())
        return false;
    fromCurrencyId = r.U64();
    toCurrencyId = r.U64();
    rate = r.F64();
    date = r.Date();
    reserved28 = r.U32();
    return true;
}

// Orders a currency pair so that the smaller id comes first and reports whether it had to swap:
// (5, 2) gives {2, 5} and true, while (2, 5) and (2, 2) give false.
bool TExRateHeader::Make(TExRateHeader& key, uint64_t a, uint64_t b)
{
    if (a <= b) {
        key = {a, b};
        return false;
    }
    key = {b, a};
    return true;
}

namespace {

// Folds only the ASCII letters a to z; every other code unit stays unchanged.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

} // namespace

bool WideLessNoCase(const std::u16string& a, const std::u16string& b)
{
    // Compares up to the shorter length, letter case ignored.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = UpperAscii(a[i]);
        const char16_t y = UpperAscii(b[i]);
        if (x != y)
            return x < y;
    }
    // When one text is a prefix of the other, the shorter is less: "abc" comes before "ABCD", and
    // "abc" against "ABC" is less neither way.
    return a.size() < b.size();
}

} // namespace kelbo
