/*
 * Turns the header record into a fixed 184-byte layout and back, using the rtl Put/Get helpers at
 * fixed offsets. Write and Read wrap that in a stream call and succeed only when the whole record
 * moves. The password is kept as up to 60 UTF-16 units plus a separate length byte.
 */
#include "storage/DatabaseHeader.h"

#include "platform/rtl/Endian.h"

#include <algorithm>
#include <cstring>

namespace kelbo {

void TDatabaseHeader::Encode(uint8_t* out) const
{
    // Zeroing first leaves every byte no field writes (23, 49, the units after the password,
    // 170–171 and 180–183) as zero, so equal fields always give equal bytes.
    std::memset(out, 0, kSize);
    rtl::PutU64(out + 0, databaseId);
    rtl::PutU64(out + 8, headerStamp);
    rtl::PutU32(out + 16, counter);
    out[20] = firstDayOfWeek;
    out[21] = autoSync;
    out[22] = cloudBackup;
    rtl::PutU64(out + 24, defaultCurrency);
    rtl::PutU64(out + 32, focusedAccount);
    rtl::PutI32(out + 40, periodFrom);
    rtl::PutI32(out + 44, periodTo);
    out[48] = passwordLength;
    // Units after the password stay zero: an older, longer password (or its hash)
    // must not linger in the file.
    const size_t length = std::min<size_t>(passwordLength, kPasswordUnits);
    // The clamp stops a passwordLength above 60, such as 200, from writing past unit 59 (byte 169)
    // into passwordStamp at 172.
    for (size_t i = 0; i < length; ++i)
        rtl::PutU16(out + 50 + 2 * i, password[i]);
    rtl::PutU64(out + 172, passwordStamp);
}

void TDatabaseHeader::Decode(const uint8_t* in)
{
    databaseId = rtl::GetU64(in + 0);
    headerStamp = rtl::GetU64(in + 8);
    counter = rtl::GetU32(in + 16);
    firstDayOfWeek = in[20];
    autoSync = in[21];
    cloudBackup = in[22];
    defaultCurrency = rtl::GetU64(in + 24);
    focusedAccount = rtl::GetU64(in + 32);
    periodFrom = rtl::GetI32(in + 40);
    periodTo = rtl::GetI32(in + 44);
    // Taken as stored, so it may exceed 60; PasswordText and Encode clamp it.
    passwordLength = in[48];
    for (size_t i = 0; i < kPasswordUnits; ++i)
        password[i] = static_cast<char16_t>(rtl::GetU16(in + 50 + 2 * i));
    passwordStamp = rtl::GetU64(in + 172);
}

bool TDatabaseHeader::Write(IOutputStream& out) const
{
    uint8_t bytes[kSize];
    Encode(bytes);
    return out.Write(bytes, kSize) == kSize;
}

bool TDatabaseHeader::Read(IInputStream& in)
{
    uint8_t bytes[kSize];
    // A short read returns before Decode, so the header keeps its earlier values.
    if (in.Read(bytes, kSize) != kSize)
        return false;
    Decode(bytes);
    return true;
}

std::u16string TDatabaseHeader::PasswordText() const
{
    const size_t length = std::min<size_t>(passwordLength, kPasswordUnits);
    return std::u16string(password, password + length);
}

bool TDatabaseHeader::SetPasswordText(const std::u16string& text)
{
    // Checking first keeps the length within the uint8_t cast below and leaves the header
    // unchanged on failure.
    if (text.size() > kPasswordUnits)
        return false;
    std::fill(std::begin(password), std::end(password), u'\0');
    std::copy(text.begin(), text.end(), password);
    passwordLength = static_cast<uint8_t>(text.size());
    return true;
}

void InitDatabaseHeader(TDatabaseHeader& header)
{
    header = TDatabaseHeader();
    header.periodFrom = header.periodTo = ADate::Today();
}

} // namespace kelbo
