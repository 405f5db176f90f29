/*
 * Derives a database's local sync folder, its upload folder and its Dropbox paths, names and
 * parses change files, and packs and splits the cloud service's record streams. The folder helpers
 * create their directory (one level, mode 0700) on every call, so callers can write into the
 * answer at once. A record stream is a 16-byte head per file (id, then size) and its bytes;
 * splitting answers offsets into the stream, not copies.
 */
#include "sync/SyncFiles.h"

#include "platform/rtl/Endian.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Parsing.h"

namespace kelbo {

std::u16string SyncFolderOf(const std::u16string& cacheFolder, const std::u16string& databasePath, bool portable)
{
    // The emptiness check matters because substr(1) on an empty string throws.
    std::string bytes = rtl::ToUtf8(portable && !databasePath.empty() ? databasePath.substr(1) : databasePath);
    const uint32_t crc = Crc32(bytes.data(), static_cast<int32_t>(bytes.size()));
    const std::u16string folder = rtl::WithTrailingSlash(cacheFolder) + rtl::UIntToText(crc) + u"/";
    rtl::CreateDirectoryOneLevel(rtl::ToPath(folder), 0700);
    return folder;
}

std::u16string UploadFolderOf(const std::u16string& syncFolder)
{
    const std::u16string folder = rtl::WithTrailingSlash(syncFolder) + kUploadFolderName + u"/";
    rtl::CreateDirectoryOneLevel(rtl::ToPath(folder), 0700);
    return folder;
}

std::u16string DropboxFolderPathOf(const std::u16string& databasePath)
{
    std::u16string name = rtl::FileNameOf(databasePath);
    // Only the last extension goes: "a.b.kel" gives "/a.b.sync"; a name without a dot is kept
    // whole.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.resize(dot);
    return u"/" + name + u".sync";
}

std::u16string DropboxFilePathOf(const std::u16string& folderPath, const std::u16string& name)
{
    return folderPath + u"/" + name;
}

std::u16string DatabaseIdText(uint64_t databaseId) { return rtl::UIntToText(databaseId); }

std::u16string ChangeFileName(uint64_t databaseId, uint64_t number)
{
    return rtl::UIntToText(databaseId) + u"." + rtl::UIntToText(number);
}

uint64_t ChangeNumberOf(std::u16string_view name, uint64_t databaseId)
{
    const std::u16string prefix = rtl::UIntToText(databaseId) + u".";
    // At least one character must follow the prefix, so "5." with database id 5 answers 0.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return 0;
    const std::u16string_view digits = name.substr(prefix.size());
    // More than 20 digits cannot fit in 64 bits. Leading zeros pass: "5.007" gives 7, and "5.0"
    // gives 0, which reads as no change file.
    if (digits.size() > 20)
        return 0;
    uint64_t value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        const uint64_t d = static_cast<uint64_t>(c - u'0');
        // Refuses before multiplying, so value * 10 + d never wraps past UINT64_MAX.
        if (value > (UINT64_MAX - d) / 10)
            return 0;
        value = value * 10 + d;
    }
    return value;
}

bool IsMainName(std::u16string_view name, bool ignoreCase)
{
    if (name.size() != kMainFileName.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        if (ignoreCase && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != kMainFileName[i])
            return false;
    }
    return true;
}

bool IsSyncFileName(std::u16string_view name, uint64_t databaseId, bool ignoreCaseOfMain)
{
    return IsMainName(name, ignoreCaseOfMain) || ChangeNumberOf(name, databaseId) != 0;
}

void AppendSyncRecord(std::vector<uint8_t>& stream, uint64_t id, const uint8_t* bytes, size_t size)
{
    uint8_t head[16];
    rtl::PutU64(head, id);
    rtl::PutU64(head + 8, size);
    stream.insert(stream.end(), head, head + sizeof head);
    if (size)
        stream.insert(stream.end(), bytes, bytes + size);
}

bool SplitSyncRecords(const std::vector<uint8_t>& stream, std::vector<TSyncRecord>& records)
{
    records.clear();
    size_t pos = 0;
    while (pos < stream.size()) {
        // A cut head ends the split with false; the records already pushed stay listed.
        if (stream.size() - pos < 16)
            return false;
        const uint64_t id = rtl::GetU64(stream.data() + pos);
        const uint64_t size = rtl::GetU64(stream.data() + pos + 8);
        pos += 16;
        // Compared with the bytes remaining, not pos + size, so a huge size cannot wrap the sum.
        if (size > stream.size() - pos)
            return false;
        records.push_back({id, pos, static_cast<size_t>(size)});
        pos += static_cast<size_t>(size);
    }
    return true;
}

} // namespace kelbo
