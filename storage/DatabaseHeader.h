#pragma once
// The database header record: identity, administrator data, first day of the week,
// synchronisation switches and the view state of the last save. 184 bytes.
#include "model/ADate.h"
#include "storage/Streams.h"

#include <cstdint>
#include <string>

namespace kelbo {

constexpr size_t kPasswordUnits = 60;

struct TDatabaseHeader {
    static constexpr size_t kSize = 184;

    uint64_t databaseId = 0;
    uint64_t headerStamp = 0;
    uint32_t counter = 0;
    uint8_t firstDayOfWeek = 0;
    uint8_t autoSync = 0;
    uint8_t cloudBackup = 0;
    uint64_t defaultCurrency = 0;
    uint64_t focusedAccount = 0;
    int32_t periodFrom = 0;
    int32_t periodTo = 0;
    uint8_t passwordLength = 0;
    char16_t password[kPasswordUnits] = {};
    uint64_t passwordStamp = 0;

    void Encode(uint8_t* out) const; // 184 bytes
    void Decode(const uint8_t* in);  // 184 bytes
    bool Write(IOutputStream& out) const;
    bool Read(IInputStream& in);

    // The stored password text (the first passwordLength units, at most 60).
    std::u16string PasswordText() const;
    // Sets the password text, zeroing every unit after it; false when it is too long.
    bool SetPasswordText(const std::u16string& text);
};

// Resets every field to its default; both period days become today.
void InitDatabaseHeader(TDatabaseHeader& header);

} // namespace kelbo
