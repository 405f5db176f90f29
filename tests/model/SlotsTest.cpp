// The slots that entities, their texts and the store's table chunks are made in.
#include "model/Slots.h"
#include "model/StringEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

TEST(Slots, EverySizeGetsWritableMemoryOfItsOwnAndFreedSlotsServeAgain)
{
    // Sizes at the edges of the classes (steps of 8 bytes, then powers of two) and
    // beyond the largest slot, many of each alive at once.
    const size_t sizes[] = {1, 8, 9, 456, 512, 513, 1024, 1025, 4096, 8192, 16384, 16385, 100000};
    struct Held {
        uint8_t* at;
        size_t size;
    };
    std::vector<Held> held;
    std::set<const void*> addresses;
    for (int round = 0; round < 50; ++round)
        for (size_t size : sizes) {
            auto* at = static_cast<uint8_t*>(AllocateSlot(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 0u) << size;
            ASSERT_TRUE(addresses.insert(at).second) << size;
            std::memset(at, static_cast<int>(held.size() & 0xFF), size);
            held.push_back({at, size});
        }
    for (size_t i = 0; i < held.size(); ++i) {
        const uint8_t expected = static_cast<uint8_t>(i & 0xFF);
        ASSERT_EQ(held[i].at[0], expected) << held[i].size;
        ASSERT_EQ(held[i].at[held[i].size - 1], expected) << held[i].size;
    }
    for (const Held& h : held)
        FreeSlot(h.at, h.size);
#ifndef KELBO_SANITIZED
    // A slot freed serves the next request of its class.
    for (size_t size : {size_t{24}, size_t{3000}}) {
        void* first = AllocateSlot(size);
        FreeSlot(first, size);
        void* second = AllocateSlot(size - 1);
        EXPECT_EQ(second, first) << size;
        FreeSlot(second, size - 1);
    }
#endif
}

TEST(Slots, ContainersAndStoredTextsLiveInThem)
{
    std::vector<uint64_t, TSlotAllocator<uint64_t>> values;
    for (uint64_t i = 0; i < 5000; ++i) // grows through every class and past the largest
        values.push_back(i);
    for (uint64_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], i);

    TStringEntry text(u"a text longer than any short-string buffer");
    EXPECT_EQ(text.text, u"a text longer than any short-string buffer");
    EXPECT_EQ(text.text, std::u16string(u"a text longer than any short-string buffer"));
    const auto copy = text.Clone();
    EXPECT_EQ(static_cast<const TStringEntry&>(*copy).text, text.text);
    text.text += u"!";
    EXPECT_EQ(static_cast<const TStringEntry&>(*copy).text, u"a text longer than any short-string buffer");
}

} // namespace
