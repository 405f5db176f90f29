// Large blocks of huge pages, the allocator that takes them for large containers,
// the process's arena of 64 KB blocks, and the little-endian encoding of values.
#include "platform/rtl/Endian.h"
#include "platform/rtl/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

TEST(LargeBlocks, AreAlignedZeroAndWritableWhateverTheirSize)
{
    // The sizes cover one byte, a small page, exactly one large page, one byte past it and several
    // pages plus a remainder, so every one must still start on a kLargePage boundary.
    for (size_t bytes : {size_t{1}, size_t{4096}, rtl::kLargePage, rtl::kLargePage + 1, 5 * rtl::kLargePage + 123}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<uint8_t*>(rtl::AllocateLarge(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % rtl::kLargePage, 0u);
        size_t nonZero = 0;
        // Every requested byte is checked, not just the first page, so a zeroed first page over
        // stale memory is caught.
        for (size_t i = 0; i < bytes; ++i)
            nonZero += block[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        // Each byte gets its index mod 256, so the last byte of the 4096-byte case must read 0xFF.
        for (size_t i = 0; i < bytes; ++i)
            block[i] = static_cast<uint8_t>(i);
        EXPECT_EQ(block[bytes - 1], static_cast<uint8_t>(bytes - 1));
        rtl::FreeLarge(block, bytes);
    }
}

TEST(LargeBlocks, AContainerKeepsItsContentAsItGrowsIntoThem)
{
    // Past 262,144 values the vector's storage is a large block.
    std::vector<uint64_t, rtl::TLargeAllocator<uint64_t>> values;
    // Each growth copies the old contents into a new buffer, and the check loop catches any value
    // lost in a copy across the large-block boundary.
    for (uint64_t i = 0; i < 700000; ++i)
        values.push_back(i * 3);
    for (uint64_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], i * 3);
    // Shrinking to 10 values still keeps the first ones: values[9] is 9*3 = 27.
    values.resize(10);
    values.shrink_to_fit();
    EXPECT_EQ(values[9], 27u);
}

TEST(ArenaBlocks, AreDistinctWritableAndServeAgainOnceGivenBack)
{
    std::vector<uint8_t*> blocks;
    std::set<uint8_t*> distinct;
    // More than one large page holds.
    for (int i = 0; i < 40; ++i) {
        blocks.push_back(static_cast<uint8_t*>(rtl::TakeArenaBlock()));
        // insert reports false on a duplicate, so the same block handed out twice fails at once.
        ASSERT_TRUE(distinct.insert(blocks.back()).second);
        blocks.back()[0] = static_cast<uint8_t>(i);
        // Marking both the first and last byte with the block's number shows up any overlap
        // between blocks in the next loop.
        blocks.back()[rtl::kArenaBlock - 1] = static_cast<uint8_t>(i);
    }
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(blocks[i][0], i);
        ASSERT_EQ(blocks[i][rtl::kArenaBlock - 1], i);
    }
    for (uint8_t* block : blocks)
        rtl::GiveArenaBlock(block);
#ifndef KELBO_SANITIZED
    // The blocks given back serve the next takers before any new memory.
    std::set<uint8_t*> again;
    for (int i = 0; i < 40; ++i)
        again.insert(static_cast<uint8_t*>(rtl::TakeArenaBlock()));
    // Comparing sets ignores the order in which the blocks come back.
    EXPECT_EQ(again, distinct);
    for (uint8_t* block : again)
        rtl::GiveArenaBlock(block);
#endif
}

TEST(Endian, ValuesAreStoredLeastSignificantByteFirst)
{
    uint8_t bytes[8] = {};
    rtl::PutU16(bytes, 0x1234);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(rtl::GetU16(bytes), 0x1234);
    rtl::PutU32(bytes, 0x89ABCDEFu);
    EXPECT_EQ(bytes[0], 0xEF);
    EXPECT_EQ(bytes[3], 0x89);
    EXPECT_EQ(rtl::GetU32(bytes), 0x89ABCDEFu);
    rtl::PutU64(bytes, 0x0102030405060708ull);
    // 0x0102030405060708 stored low byte first gives bytes[0] = 8 down to bytes[7] = 1.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], 8 - i);
    EXPECT_EQ(rtl::GetU64(bytes), 0x0102030405060708ull);
    // -2 in two's complement is 0xFFFFFFFE, so its low byte is 0xFE and its high byte is 0xFF.
    rtl::PutI32(bytes, -2);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(rtl::GetI32(bytes), -2);
    rtl::PutI64(bytes, -3);
    EXPECT_EQ(rtl::GetI64(bytes), -3);
    EXPECT_EQ(bytes[7], 0xFF);
    rtl::PutF64(bytes, 1.0); // 0x3FF0000000000000
    EXPECT_EQ(bytes[7], 0x3F);
    EXPECT_EQ(bytes[6], 0xF0);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(rtl::GetF64(bytes), 1.0);
    // Unaligned places read and write alike.
    uint8_t row[11] = {};
    // Offset 3 puts the eight bytes at an address that is not 8-aligned.
    rtl::PutU64(row + 3, 0xFEDCBA9876543210ull);
    EXPECT_EQ(row[3], 0x10);
    EXPECT_EQ(rtl::GetU64(row + 3), 0xFEDCBA9876543210ull);
}

} // namespace
