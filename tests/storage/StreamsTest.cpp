/*
 * Checks the file and memory streams: a write past a sought gap, zero-length reads and writes,
 * which opens a held file allows, and an input attached to a memory stream that outlives it.
 */
#include "storage/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kelbo;
namespace fs = std::filesystem;

TEST(Streams, FileSharingAndZeroCounts)
{
    const fs::path dir = fs::temp_directory_path() / ("kelbo_streams_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::u16string path = (dir / "f.bin").u16string();
    {
        OutputStream out;
        ASSERT_TRUE(out.Open(path));
        EXPECT_EQ(out.Write("x", 0), 0u);
        out.Seek(1024);
        // Seeking to 1024 on the new file and writing 10 bytes makes the size 1024 + 10 = 1034.
        EXPECT_EQ(out.Write("0123456789", 10), 10u);
        EXPECT_EQ(out.Size(), 1034u);
        EXPECT_TRUE(out.Commit());
    }
    {
        InputStream in;
        ASSERT_TRUE(in.Open(path));
        char b[4];
        EXPECT_EQ(in.Read(b, 0), 0u);
        EXPECT_EQ(in.Position(), 0u);
        // While an input holds the file, an output cannot open it but a second input can.
        OutputStream blocked;
        EXPECT_FALSE(blocked.Open(path));
        InputStream second;
        EXPECT_TRUE(second.Open(path));
        in.Seek(1034);
        EXPECT_TRUE(in.Eof());
    }
    InputStream missing;
    EXPECT_FALSE(missing.Open((dir / "none").u16string()));
    fs::remove_all(dir);
}

TEST(Streams, AttachedMemoryOutlivesInput)
{
    rtl::TMemoryStream memory(std::vector<uint8_t>{1, 2, 3});
    memory.Seek(1);
    {
        InputStream in;
        ASSERT_TRUE(in.Attach(memory));
        uint8_t b[4];
        // The memory was sought to 1, so a 4-byte read gets only its last two bytes, starting with
        // 2.
        EXPECT_EQ(in.Read(b, 4), 2u);
        EXPECT_EQ(b[0], 2);
        EXPECT_TRUE(in.Eof());
    }
    EXPECT_EQ(memory.Size(), 3u);
}
