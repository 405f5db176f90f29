#pragma once
// One UTF-16 text stored as an entity of its own; every text field of every other
// entity is stored as the id of such an entry.
#include "model/Entry.h"
#include "model/Slots.h"

#include <string>
#include <string_view>

namespace kelbo {

// Longest text a record may carry; a longer length marks a damaged record.
constexpr uint32_t kMaxTextLength = 1u << 22;

// A stored text: its code units live in slots, as the entities do (model/Slots.h).
using TStoredText = std::basic_string<char16_t, std::char_traits<char16_t>, TSlotAllocator<char16_t>>;

inline bool operator==(const TStoredText& stored, std::u16string_view text) { return std::u16string_view(stored) == text; }

class TStringEntry : public TBaseEntry {
public:
    TStringEntry() : TBaseEntry(kStringEntryCode, 0, 0) {}
    explicit TStringEntry(std::u16string_view text) : TBaseEntry(kStringEntryCode, 0, 0), text(text) {}

    bool WriteHeader(IOutputStream& out) override;
    void SaveTexts(TCoreDB&) override {}
    void RemoveDependents(TCoreDB&) override {}
    void ClearTexts() override {}
    void ClearTextIds() override {}
    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartTexts; }
    void LoadTexts(TCoreDB&) override {}
    KELBO_ENTRY_CLONE(TStringEntry)

    TStoredText text;
};

} // namespace kelbo
