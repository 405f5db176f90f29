/*
 * Works out where the program keeps its data, settings and cache. ReadInstallMode stores a mode
 * byte from a mode.dat file below the program folder. The Get*Folder functions then pick the
 * user's folders for mode 0, or subfolders of the program folder for any other value, creating the
 * last level when it is missing. The program folder is the executable's unless SetProgramFolder
 * has put another text in its place.
 */
#include "services/Folders.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<uint8_t> g_installMode{0};
std::mutex g_programFolderLock;
std::u16string g_programFolder; // empty: the executable's folder

const std::u16string kFolderName = u"/Kelbo Finance/";

// The first byte of the file, nullopt when it cannot be opened or read; an empty
// file gives 3.
std::optional<uint8_t> ModeFromFile(const std::u16string& path)
{
    if (!rtl::FileExists(rtl::ToPath(path)))
        return std::nullopt;
    const int fd = ::open(rtl::ToPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    uint8_t byte = 3;
    ssize_t n;
    // Retries a read interrupted by a signal; any other error gives nullopt, the same as a file
    // that cannot be opened.
    do {
        n = ::read(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return n == 0 ? uint8_t{3} : byte;
}

std::u16string EnsureFolder(const std::u16string& folder)
{
    const auto path = rtl::ToPath(folder);
    if (!rtl::DirectoryExists(path))
        rtl::CreateDirectoryOneLevel(path);
    // Only the last level is created, so when a parent is missing this check fails and callers get
    // the program folder instead.
    return rtl::DirectoryExists(path) ? folder : GetProgramFolder();
}

std::u16string PrivateXdgFolder(const std::filesystem::path& folder)
{
    if (folder.empty())
        return {};
    // Mode 0700 keeps a newly made config or cache folder to its owner.
    if (!rtl::DirectoryExists(folder))
        rtl::CreateDirectoryOneLevel(folder, 0700);
    return rtl::FromPath(folder);
}

} // namespace

void ReadInstallMode()
{
    const std::u16string program = GetProgramFolder();
    // The mode.dat in the program folder wins; the one under App/KelboPersonalFinance/ is read
    // only when the first is missing or unreadable, and 3 is stored when neither gives a byte.
    auto mode = ModeFromFile(program + u"mode.dat");
    if (!mode)
        mode = ModeFromFile(program + u"App/KelboPersonalFinance/mode.dat");
    g_installMode.store(mode.value_or(3));
}

uint8_t GetInstallMode() { return g_installMode.load(); }

void SetInstallMode(uint8_t mode) { g_installMode.store(mode); }

std::u16string GetProgramFolder()
{
    {
        // The lock covers only the override; while none is set, the executable's path is looked up
        // again on each call.
        std::lock_guard<std::mutex> guard(g_programFolderLock);
        if (!g_programFolder.empty())
            return g_programFolder;
    }
    const auto exe = rtl::ExecutablePath();
    return rtl::WithTrailingSlash(rtl::FromPath(exe.parent_path()));
}

void SetProgramFolder(const std::u16string& folder)
{
    std::lock_guard<std::mutex> guard(g_programFolderLock);
    g_programFolder = rtl::WithTrailingSlash(folder);
}

std::u16string GetDataFolder()
{
    // Only mode 0 uses the user's folders; every other byte, including the 3 given when mode.dat
    // is missing, uses the program folder.
    if (GetInstallMode() == 0)
        return EnsureFolder(GetDocumentsFolder() + kFolderName);
    return EnsureFolder(GetProgramFolder() + u"Data/");
}

std::u16string GetSettingsFolder()
{
    if (GetInstallMode() == 0)
        return EnsureFolder(GetAppDataFolder() + kFolderName);
    return EnsureFolder(GetProgramFolder());
}

std::u16string GetCacheFolder()
{
    if (GetInstallMode() == 0)
        return EnsureFolder(GetUserCacheFolder() + kFolderName);
    return EnsureFolder(GetProgramFolder() + u"Cache/");
}

std::u16string GetDocumentsFolder() { return rtl::FromPath(rtl::XdgDocumentsFolder()); }

std::u16string GetAppDataFolder() { return PrivateXdgFolder(rtl::XdgConfigHome()); }

std::u16string GetUserCacheFolder() { return PrivateXdgFolder(rtl::XdgCacheHome()); }
