#pragma once
// File and folder helpers over POSIX: path texts, existence, one-level folder
// creation, safe copies and replacements (a temporary file in the target folder,
// flushed to disk and renamed into place), listings, modification times with full
// precision, the running executable and the user's XDG folders.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// A path text of the program (UTF-16) as a file-system path and back.
std::filesystem::path ToPath(std::u16string_view text);
std::u16string FromPath(const std::filesystem::path& path);
// A path text that may use "\" as separator (texts of settings files written on
// Windows) with every "\" turned into "/".
std::u16string NormalizeSeparators(std::u16string_view text);
// The text with a "/" at its end unless it has one (an empty text stays empty).
std::u16string WithTrailingSlash(std::u16string_view text);
// The last component of a path text (after the last "/").
std::u16string FileNameOf(std::u16string_view text);
// Whether two path texts name one file ("." and "..", symbolic links and relative
// paths resolved; the file need not exist).
bool SameFile(std::u16string_view a, std::u16string_view b);
// The full path of a path text, in the form a user knows it: a relative text taken
// from the working folder, "." parts and doubled "/" dropped, ".." taking back the
// part before it. Symbolic links stay as given, except a link followed by "..",
// which is resolved first so that the result names the file the text names. An
// empty text stays empty.
std::u16string AbsolutePath(std::u16string_view text);

bool DirectoryExists(const std::filesystem::path& path);
// Creates the folder itself, not its parents; true when it exists afterwards.
bool CreateDirectoryOneLevel(const std::filesystem::path& path, unsigned mode = 0777);

// Writes the bytes to a temporary file beside the path, flushes it to the disk and
// renames it over the path (WriteFileReplacing); the permissions of a file being
// replaced are kept. On failure the previous file is untouched and the temporary
// file removed. With `beforeRename`, the write is given up when it answers false
// right before the rename (TReplaceOptions::beforeRename; errno ECANCELED).
bool WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                     const std::function<bool()>& beforeRename = nullptr);
// The same for a file only its owner may read or write (mode 0600 from the moment
// it is created, also when it replaces a file with wider permissions).
bool WritePrivateFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// Copies a file the same way; with failIfExists an existing target is left alone
// and the result is false.
bool CopyFileSafe(const std::filesystem::path& from, const std::filesystem::path& to, bool failIfExists);
bool DeleteFileAt(const std::filesystem::path& path);
// Renames, replacing an existing target.
bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// An advisory lock (flock) on "<name>.lock" beside the real file of a path, held
// from construction until the object goes. It keeps other processes, and other
// lock objects of this process, that lock the same file waiting: two copies of the
// program that merge the file and save it do so one after the other. The lock file
// is made when missing and stays.
class TFileLock {
public:
    enum class State {
        Held,        // the lock is ours
        Busy,        // another holder kept it for the whole wait
        Unavailable, // no lock file could be opened or made (a read-only folder)
    };
    // Waits up to waitMs milliseconds for the lock.
    explicit TFileLock(const std::filesystem::path& path, int waitMs = 10000);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    State GetState() const { return state_; }
    // The lock file of a path.
    static std::filesystem::path LockFileOf(const std::filesystem::path& path);

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

// A claim on one byte of a file of claims beside the real file of a path
// ("<name><suffix>": made when missing, with the permissions of that file as the
// lock file's, holding no data, and left there). Every process and every claim
// object of this process that claims bytes of that file sees it: it is a lock of
// the byte (fcntl F_OFD_SETLK) that belongs to this object's own opening of the
// file, not to the process, so that two objects of one process exclude each other
// and one object letting go leaves the other's claims alone. It is taken without
// waiting and given up when the object claims another byte, releases or goes, or
// its process ends.
class TByteClaim {
public:
    enum class State {
        Claimed,       // the byte is this object's
        HeldByAnother, // another claims it; this object claims nothing now
        Unavailable,   // no file of claims could be opened or made (a read-only
                       // folder, a folder or link under its name), or its file
                       // system takes no locks; this object claims nothing now
    };
    TByteClaim() = default;
    ~TByteClaim() { Release(); }
    TByteClaim(const TByteClaim&) = delete;
    TByteClaim& operator=(const TByteClaim&) = delete;

    // Claims the byte at the offset of the file of claims of the path, and gives up
    // the byte claimed before (of that file or of another).
    State Claim(const std::filesystem::path& path, const char* suffix, uint64_t offset);
    void Release();

private:
    std::filesystem::path file_;
    int fd_ = -1;
    int64_t held_ = -1;
};

struct TDirEntry {
    std::u16string name;
    bool isDirectory = false;
    bool isRegular = false; // a plain file (symbolic links followed)
    bool isHidden = false;  // the name begins with "."
};
// The entries of a folder, "." and ".." left out, sorted by name; empty when the
// folder cannot be read.
std::vector<TDirEntry> ListDirectory(const std::filesystem::path& folder);

// The last-write time of a plain file in nanoseconds since 1970-01-01 UTC;
// nullopt for a missing file or a folder.
std::optional<int64_t> FileModificationTimeNs(const std::filesystem::path& path);

// The version stamp of a plain file that its writers replace whole (a new file renamed
// over it, as WriteFileReplacing does): a digest of its device and inode, its size, its
// modification time to the nanosecond, and its first kVersionHeadBytes and last
// kVersionTailBytes, read from one opening of the file, so that they describe one
// version even while a writer replaces it. Every replacing write changes it, also where
// the file system keeps times in steps of a second or two (FAT, some network shares)
// and two writes fall into one step: the new file is another inode than the one it
// replaces, and an inode freed by an earlier replacement that comes back holds other
// bytes (for a database file, the header's values and the checksum that ends the
// compressed records). A change of the permissions or the owner leaves it as it is.
// Where the file system makes up inode numbers that change when it forgets a file, a
// version read after that differs once without a write. 0 for a missing file, a folder
// or a file that cannot be read; never 0 otherwise.
int64_t FileVersionStamp(const std::filesystem::path& path);
// The same of the file open under the descriptor (the version the descriptor reads,
// whatever was renamed over its path since); 0 when it is no plain file.
int64_t FileVersionStampOf(int fd);
constexpr size_t kVersionHeadBytes = 1024;
constexpr size_t kVersionTailBytes = 64;

// The running executable's full path (empty when the system cannot say).
std::filesystem::path ExecutablePath();

// The mount point of the file system that holds the path: the highest folder above
// it (the path itself included) on the same device. A path that does not exist is
// taken from its nearest existing folder; "/" when nothing else is known.
std::filesystem::path MountPointOf(const std::filesystem::path& path);
// A plain file (symbolic links followed) that someone may execute.
bool IsExecutableFile(const std::filesystem::path& path);

std::optional<std::string> GetEnv(const char* name);
// $HOME, or the home folder of the user's account; empty when neither is known.
std::filesystem::path HomeFolder();
// $XDG_CONFIG_HOME or ~/.config, and $XDG_CACHE_HOME or ~/.cache (relative values
// are ignored, as the XDG rules say); empty when there is no home folder.
std::filesystem::path XdgConfigHome();
std::filesystem::path XdgCacheHome();
// The documents folder of xdg-user-dirs (user-dirs.dirs in the config folder), else
// ~/Documents when it exists, else the home folder.
std::filesystem::path XdgDocumentsFolder();

} // namespace rtl
