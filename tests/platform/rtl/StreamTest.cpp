#include "platform/rtl/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace rtl;
namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kelbo_stream_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileStreamTest, SharingRules)
{
    const fs::path file = dir_ / "a.bin";
    {
        TFileStream w;
        ASSERT_TRUE(w.Open(file, TFileStream::Mode::Create));
        TFileStream r;
        EXPECT_FALSE(r.Open(file, TFileStream::Mode::Read)) << "a writer keeps readers out";
        TFileStream w2;
        EXPECT_FALSE(w2.Open(file, TFileStream::Mode::Create)) << "a writer keeps writers out";
        EXPECT_EQ(w.Write("abc", 3), 3u);
    }
    TFileStream r1, r2, w;
    ASSERT_TRUE(r1.Open(file, TFileStream::Mode::Read));
    EXPECT_TRUE(r2.Open(file, TFileStream::Mode::Read)) << "readers share";
    EXPECT_FALSE(w.Open(file, TFileStream::Mode::Create)) << "readers keep writers out";
    EXPECT_FALSE(w.Open(dir_ / "." / "a.bin", TFileStream::Mode::Create)) << "the same file by another name";
    r1.Close();
    r2.Close();
    EXPECT_TRUE(w.Open(file, TFileStream::Mode::Create));
}

TEST_F(FileStreamTest, SeekPastEndLeavesZeroGap)
{
    const fs::path file = dir_ / "gap.bin";
    {
        TFileStream w;
        ASSERT_TRUE(w.Open(file, TFileStream::Mode::Create));
        w.Seek(1024);
        EXPECT_EQ(w.Write("0123456789", 10), 10u);
        EXPECT_EQ(w.Size(), 1034u);
        EXPECT_TRUE(w.Flush());
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    ASSERT_EQ(bytes.size(), 1034u);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(bytes[i], 0);
    EXPECT_EQ(bytes[1024], '0');
}

TEST_F(FileStreamTest, MissingFileAndDirectory)
{
    TFileStream r;
    EXPECT_FALSE(r.Open(dir_ / "missing", TFileStream::Mode::Read));
    EXPECT_FALSE(r.Open(dir_, TFileStream::Mode::Read));
    EXPECT_FALSE(r.IsOpen());
}

TEST(MemoryStream, ReadWriteSeek)
{
    TMemoryStream m;
    EXPECT_EQ(m.Write("abc", 0), 0u);
    m.Seek(4);
    EXPECT_EQ(m.Write("xy", 2), 2u);
    EXPECT_EQ(m.Size(), 6u);
    m.Seek(0);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 0), 0u);
    EXPECT_EQ(m.Position(), 0u);
    EXPECT_EQ(m.Read(buf, 8), 6u);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(m.Read(buf, 1), 0u);
}
