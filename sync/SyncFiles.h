#pragma once
// The local sync folder of a database and the files that travel through it.
//
// Every database has a sync folder below the cache folder, named by the CRC-32 of
// its full path: it holds the full copy (the database file's name), the change
// files ("<database id>.<change number>", each a partial file of the changes of one
// interval) and "main", a full copy received from the other side. Files waiting to
// be sent lie in its "upload" folder. Remotely, Dropbox keeps the files of a
// database in the folder "/<file name>.sync" (a Dropbox path never ends in "/").
//
// Names that come from a server become local files only when they are "main" or a
// change file of the database; anything else (paths, dots, other databases) is
// refused.
//
// The cloud service sends and receives files as a record stream: per file an
// unsigned 64-bit id (0 for "main", else the change number), an unsigned 64-bit
// size and the bytes, integers little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelbo {

inline const std::u16string kMainFileName = u"main";
inline const std::u16string kUploadFolderName = u"upload";

// The sync folder of the database file, ending with "/", created (one level) when
// missing: the cache folder, then the CRC-32 of the path's UTF-8 bytes in decimal.
// In a portable install the path's first character is left out of the CRC.
std::u16string SyncFolderOf(const std::u16string& cacheFolder, const std::u16string& databasePath, bool portable);
// The upload folder inside a sync folder, ending with "/", created when missing.
std::u16string UploadFolderOf(const std::u16string& syncFolder);
// "/" + the file name with its extension replaced by ".sync", without a trailing "/"
// (Dropbox refuses a path that ends in one).
std::u16string DropboxFolderPathOf(const std::u16string& databasePath);
// The Dropbox path of a file in that folder: folder + "/" + name.
std::u16string DropboxFilePathOf(const std::u16string& folderPath, const std::u16string& name);

std::u16string DatabaseIdText(uint64_t databaseId);
// "<database id>.<number>".
std::u16string ChangeFileName(uint64_t databaseId, uint64_t number);
// The number of a change file name of the database ("<id>.<digits>", the number
// not 0 and within 64 bits); 0 for any other name.
uint64_t ChangeNumberOf(std::u16string_view name, uint64_t databaseId);
// "main" (letter case ignored when asked).
bool IsMainName(std::u16string_view name, bool ignoreCase);
// A name a server may make into a local file: "main" or a change file of the database.
bool IsSyncFileName(std::u16string_view name, uint64_t databaseId, bool ignoreCaseOfMain);

// Record streams.
struct TSyncRecord {
    uint64_t id = 0;
    size_t offset = 0; // of the bytes, in the stream
    size_t size = 0;
};
void AppendSyncRecord(std::vector<uint8_t>& stream, uint64_t id, const uint8_t* bytes, size_t size);
// Splits a stream into its records; every size is bounded by the bytes that remain.
// False when the stream ends inside a record (the complete records before it are
// listed, the cut one is not).
bool SplitSyncRecords(const std::vector<uint8_t>& stream, std::vector<TSyncRecord>& records);

} // namespace kelbo
