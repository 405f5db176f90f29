// Sync folder names, the file-name whitelist for names from servers, and the record
// stream of the cloud service.
#include "sync/SyncFiles.h"
#include "sync/SyncSettings.h"
#include "services/SettingsStorage.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Utf.h"
#include "services/Parsing.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace kelbo;
using testing_support::TempDir;

// IsSyncFileName accepts only "main" (upper case too when ignoreCase is set) or "<database
// id>.<change number>" with decimal digits alone. ChangeNumberOf returns that number, and 0 for
// "main" or any rejected name, so 0 can mean "not a change file".
TEST(SyncFiles, NamesFromServersMustBeMainOrAChangeFileOfTheDatabase)
{
    struct Case {
        std::u16string name;
        bool ignoreCase;
        bool accepted;
        uint64_t number;
    };
    // Each row is a name, whether case is ignored, whether it is accepted, and its expected change
    // number. For example, "77.18446744073709551616" is UINT64_MAX plus one, so it is rejected
    // rather than wrapped. "77.0" is rejected because 0 is no change number. "777.5" fails because
    // the id before the dot must match exactly.
    const Case cases[] = {
        {u"main", false, true, 0},
        {u"MAIN", true, true, 0},
        {u"MAIN", false, false, 0},
        {u"77.1", false, true, 1},
        {u"77.18446744073709551615", false, true, UINT64_MAX},
        {u"77.18446744073709551616", false, false, 0}, // beyond 64 bits
        {u"77.0", false, false, 0},
        {u"77.", false, false, 0},
        {u"77.12a", false, false, 0},
        {u"77.1/../x", false, false, 0},
        {u"../77.1", false, false, 0},
        {u"78.5", false, false, 0}, // another database
        {u"777.5", false, false, 0},
        {u"77.5.part", false, false, 0},
        {u"main.kbf", true, false, 0},
        {u"", true, false, 0},
        {u"77.-5", false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSyncFileName(c.name, 77, c.ignoreCase), c.accepted) << rtl::ToUtf8(c.name);
        EXPECT_EQ(ChangeNumberOf(c.name, 77), c.number) << rtl::ToUtf8(c.name);
    }
    // ChangeFileName is the inverse: the id, a dot and the number in decimal, with no padding.
    EXPECT_EQ(ChangeFileName(77, 1234567890123ull), u"77.1234567890123");
}

// The local folder is the cache folder plus the decimal CRC-32 of the path's UTF-8 bytes plus "/".
// Both it and its "upload/" subfolder are created with mode 0700.
TEST(SyncFiles, FoldersAreNamedByTheCrcOfThePath)
{
    TempDir dir;
    const std::u16string cache = dir.Text();
    const std::u16string path = u"/home/me/Family.kbf";
    const std::string utf8 = "/home/me/Family.kbf";
    const std::u16string folder = SyncFolderOf(cache, path, false);
    EXPECT_EQ(folder, cache + rtl::FromUtf8(std::to_string(Crc32(utf8.data(), int32_t(utf8.size())))) + u"/");
    EXPECT_TRUE(rtl::DirectoryExists(rtl::ToPath(folder)));
    EXPECT_EQ(UploadFolderOf(folder), folder + u"upload/");
    EXPECT_TRUE(rtl::DirectoryExists(rtl::ToPath(folder + u"upload/")));
    EXPECT_EQ(testing_support::FileMode(rtl::ToPath(folder)), 0700u) << "copies of the database are private";
    EXPECT_EQ(testing_support::FileMode(rtl::ToPath(folder + u"upload/")), 0700u);
    // A portable install leaves the first character out.
    EXPECT_EQ(SyncFolderOf(cache, u"X/home/me/Family.kbf", true), SyncFolderOf(cache, u"Y/home/me/Family.kbf", true));
    // Without the portable flag the whole path is hashed, so a different first character gives a
    // different folder.
    EXPECT_NE(SyncFolderOf(cache, u"X/home/me/Family.kbf", false), SyncFolderOf(cache, u"Y/home/me/Family.kbf", false));

    // Dropbox refuses a folder path that ends in "/": the "/" comes only before a file name.
    EXPECT_EQ(DropboxFolderPathOf(u"/home/me/Family.kbf"), u"/Family.sync");
    // A path without an extension still gets ".sync". Only the last extension is replaced, as the
    // next line shows with "Budget 2023.old.kbf".
    EXPECT_EQ(DropboxFolderPathOf(u"/home/me/Family"), u"/Family.sync");
    EXPECT_EQ(DropboxFolderPathOf(u"/home/me/Budget 2023.old.kbf"), u"/Budget 2023.old.sync");
    EXPECT_EQ(DropboxFilePathOf(DropboxFolderPathOf(u"/home/me/Family.kbf"), u"main"), u"/Family.sync/main");
}

// Each record is a head with an id and a 64-bit size, then that many payload bytes.
TEST(SyncFiles, RecordSizesAreBoundedByTheBytesThatRemain)
{
    std::vector<uint8_t> stream;
    const uint8_t a[] = {1, 2, 3};
    AppendSyncRecord(stream, 0, a, 3);
    AppendSyncRecord(stream, 42, nullptr, 0);
    AppendSyncRecord(stream, 7, a, 2);
    std::vector<TSyncRecord> records;
    ASSERT_TRUE(SplitSyncRecords(stream, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].id, 0u);
    EXPECT_EQ(records[0].size, 3u);
    EXPECT_EQ(stream[records[0].offset + 2], 3);
    EXPECT_EQ(records[1].size, 0u);
    EXPECT_EQ(records[2].id, 7u);
    EXPECT_EQ(records[2].size, 2u);

    // A size claiming more than remains (up to the largest 64-bit value) ends the stream there.
    for (uint64_t claimed : {uint64_t(3), uint64_t(1) << 40, UINT64_MAX}) {
        // Each claimed size starts from a copy of the valid three-record stream.
        std::vector<uint8_t> cut = stream;
        AppendSyncRecord(cut, 9, a, 2);
        const size_t sizeAt = cut.size() - 2 - 8;
        // The last record's payload is 2 bytes, so its size field is the 8 bytes before them,
        // rewritten little-endian here.
        for (int i = 0; i < 8; ++i)
            cut[sizeAt + size_t(i)] = uint8_t(claimed >> (8 * i));
        EXPECT_FALSE(SplitSyncRecords(cut, records)) << claimed;
        // A failed split still keeps the three whole records that came before the bad one.
        EXPECT_EQ(records.size(), 3u);
    }
    // A tail shorter than a record head.
    std::vector<uint8_t> tail = stream;
    tail.insert(tail.end(), 9, 0xff);
    EXPECT_FALSE(SplitSyncRecords(tail, records));
    EXPECT_EQ(records.size(), 3u);
    // An empty stream is valid, and it clears the records left from the earlier call.
    EXPECT_TRUE(SplitSyncRecords({}, records));
    EXPECT_TRUE(records.empty());
}

// With no settings, the cloud URL is empty, Dropbox uses its public API host on port 443, and the
// app key and secret are empty.
TEST(SyncSettings, AddressesAndKeysComeFromTheSettings)
{
    Settings::CSettingsStorage settings(u"");
    TSyncEndpoints e = ReadSyncEndpoints(settings);
    EXPECT_TRUE(e.cloudSync.Url("sync").empty()) << "no built-in cloud host";
    EXPECT_EQ(e.dropboxApi.Url("2/files/list_folder"), "https://api.dropboxapi.com/2/files/list_folder");
    EXPECT_TRUE(e.dropboxAppKey.empty());
    EXPECT_TRUE(e.dropboxAppSecret.empty());

    settings.WriteString(kSyncSection, kKeyCloudSyncHost, u"sync.example.com");
    settings.WriteInteger(kSyncSection, kKeyCloudPort, 8443);
    settings.WriteString(kSyncSection, kKeyDropboxAppKey, u"abc123");
    settings.WriteInteger(kSyncSection, kKeyDropboxPort, 70000); // out of range: the default
    settings.WriteInteger(kSyncSection, kKeySyncBackoffFirst, 250);
    e = ReadSyncEndpoints(settings);
    // Url joins host, port and path with a single slash, whether or not the path starts with one.
    EXPECT_EQ(e.cloudSync.Url("/sync"), "https://sync.example.com:8443/sync");
    EXPECT_EQ(e.dropboxApi.port, 443);
    EXPECT_EQ(e.dropboxAppKey, "abc123");
    EXPECT_EQ(e.backoff.firstMs, 250);

    // A host that would change what the address means is refused.
    for (const char* host : {"evil.com/path", "a@b", "host:1", "sp ace", "-x", "", "x\r\ny"})
        EXPECT_TRUE(TEndpoint({host, 443}).Url("sync").empty()) << host;
    // A bracketed IPv6 literal is accepted, though a bare "host:1" is not.
    EXPECT_EQ(TEndpoint({"[::1]", 9}).Url("x"), "https://[::1]:9/x");

    TSyncEndpoints fixed;
    fixed.dropboxAppKey = "override";
    // The override replaces whatever the settings hold until it is reset with std::nullopt.
    SetSyncEndpointsOverride(fixed);
    EXPECT_EQ(ReadSyncEndpoints(settings).dropboxAppKey, "override");
    SetSyncEndpointsOverride(std::nullopt);
    EXPECT_EQ(ReadSyncEndpoints(settings).dropboxAppKey, "abc123");

    // Try 0 has no delay. Try n waits firstMs times 2 to the power n-1, capped at 60000. Try 7
    // would be 64000, so it gets the cap, and a huge n stays at the cap instead of overflowing.
    const TBackoff backoff{1000, 60000};
    const int64_t expected[] = {0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(backoff.DelayMs(n), expected[n]) << n;
    EXPECT_EQ(backoff.DelayMs(1000000), 60000);
}
