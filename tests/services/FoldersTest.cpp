/*
 * Tests how the folder service reads the install mode from mode.dat and maps that mode to the
 * program, data, settings and cache folders. Each case points the service at a temporary program
 * folder, then checks the returned paths and which directories were created on disk. Mode 0
 * derives the folders from HOME and the XDG variables, and every nonzero mode tested keeps them
 * beside the program.
 */
#include "services/Folders.h"
#include "ServicesFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class Folders : public testing_support::ServicesTest {
protected:
    // Every case starts in mode 0, so a case that only sets the program folder sees the installed
    // layout until it reads or sets another mode.
    Folders() { SetInstallMode(0); }
};

} // namespace

TEST_F(Folders, InstallModeFromModeDat)
{
    // The mode is the raw first byte of mode.dat, so the digit 0 gives its character code 48 and
    // any later bytes are ignored. A missing or empty file gives 3, and the program folder's file
    // takes precedence over the one under App/KelboPersonalFinance.
    struct Case {
        const char* description;
        std::optional<std::string> inProgram;  // content of program/mode.dat
        std::optional<std::string> inApp;      // content of program/App/KelboPersonalFinance/mode.dat
        uint8_t expected;
    } cases[] = {
        {"no file", std::nullopt, std::nullopt, 3},
        {"byte 0", std::string(1, '\0'), std::nullopt, 0},
        {"digit 0", std::string("0"), std::nullopt, 48},
        {"byte 1 and more", std::string("\x01rest"), std::nullopt, 1},
        {"byte 2", std::string("\x02"), std::nullopt, 2},
        {"empty file", std::string(), std::nullopt, 3},
        {"only below App", std::nullopt, std::string("\x02"), 2},
        {"both: the program folder's counts", std::string("\x01"), std::string("\x02"), 1},
    };
    for (const Case& c : cases) {
        testing_support::TempDir program;
        if (c.inProgram)
            program.Write("mode.dat", *c.inProgram);
        if (c.inApp)
            program.Write("App/KelboPersonalFinance/mode.dat", *c.inApp);
        SetProgramFolder(program.Text());
        ReadInstallMode();
        EXPECT_EQ(GetInstallMode(), c.expected) << c.description;
    }
}

TEST_F(Folders, AnUnreadableModeDatCountsAsAbsent)
{
    // A folder named mode.dat, and a file whose reading fails, are both passed over.
    std::filesystem::create_directories(program_ / "mode.dat");
    program_.Write("App/KelboPersonalFinance/mode.dat", std::string("\x02"));
    ReadInstallMode();
    EXPECT_EQ(GetInstallMode(), 2);
    // A link that opens but cannot be read covers the second way of failing; in both cases the
    // copy under App still supplies mode 2.
    std::filesystem::remove(program_ / "mode.dat");
    std::filesystem::create_symlink("/proc/self/mem", program_ / "mode.dat"); // read() fails
    ReadInstallMode();
    EXPECT_EQ(GetInstallMode(), 2);
    // With the App copy gone too, nothing readable is left and the mode falls back to 3.
    std::filesystem::remove(program_ / "App/KelboPersonalFinance/mode.dat");
    ReadInstallMode();
    EXPECT_EQ(GetInstallMode(), 3);
}

TEST_F(Folders, TheModeIsZeroBeforeItIsRead)
{
    SetInstallMode(0);
    EXPECT_EQ(GetInstallMode(), 0);
}

TEST_F(Folders, PortableModesKeepEverythingBesideTheProgram)
{
    for (uint8_t mode : {1, 2, 3, 4, 255}) {
        testing_support::TempDir program;
        SetProgramFolder(program.Text());
        SetInstallMode(mode);
        EXPECT_EQ(GetProgramFolder(), program.Text());
        EXPECT_EQ(GetDataFolder(), program.Text() + u"Data/");
        EXPECT_EQ(GetSettingsFolder(), program.Text());
        EXPECT_EQ(GetCacheFolder(), program.Text() + u"Cache/");
        EXPECT_TRUE(std::filesystem::is_directory(program / "Data"));
        EXPECT_TRUE(std::filesystem::is_directory(program / "Cache"));
        // Asking again gives the same and creates nothing more.
        EXPECT_EQ(GetDataFolder(), program.Text() + u"Data/");
        // Only Data and Cache exist, because the settings folder is the program folder itself and
        // the repeated call found Data already present.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.Path()), {}), 2);
    }
}

TEST_F(Folders, AFolderThatCannotBeCreatedGivesTheProgramFolder)
{
    SetInstallMode(3);
    // A plain file named Data blocks creating the folder, so the program folder is returned;
    // /proc/self/ refuses a new Cache directory in the same way.
    program_.Write("Data", "a file where the folder should be");
    EXPECT_EQ(GetDataFolder(), Program());
    SetProgramFolder(u"/proc/self/");
    EXPECT_EQ(GetCacheFolder(), u"/proc/self/");
}

TEST_F(Folders, InstalledModeUsesTheXdgFolders)
{
    // HOME is an empty folder and both XDG variables are cleared, so every folder comes from HOME
    // alone.
    testing_support::TempDir home;
    env_.Set("HOME", home.Path().c_str());
    env_.Unset("XDG_CONFIG_HOME");
    env_.Unset("XDG_CACHE_HOME");
    SetInstallMode(0);
    // A fresh account: no Documents, no .config, no .cache yet.
    EXPECT_EQ(GetSettingsFolder(), home.Text() + u".config/Kelbo Finance/");
    EXPECT_EQ(GetCacheFolder(), home.Text() + u".cache/Kelbo Finance/");
    EXPECT_EQ(GetDataFolder(), home.Text() + u"Kelbo Finance/");
    struct stat st {};
    ASSERT_EQ(::stat((home / ".config").c_str(), &st), 0);
    // Creating the settings folder also created .config, and only its owner can access it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The documents folder of xdg-user-dirs, once it exists.
    std::filesystem::create_directories(home / "Dokumente");
    home.Write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The data folder is resolved again on each call, so it moves once user-dirs.dirs names an
    // existing documents folder, with $HOME expanded.
    EXPECT_EQ(GetDataFolder(), home.Text() + u"Dokumente/Kelbo Finance/");
    // Explicit XDG folders; relative ones are ignored.
    testing_support::TempDir config;
    env_.Set("XDG_CONFIG_HOME", config.Path().c_str());
    EXPECT_EQ(GetSettingsFolder(), config.Text() + u"Kelbo Finance/");
    // A relative XDG_CACHE_HOME counts as unset, and the cache falls back to $HOME/.cache.
    env_.Set("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(GetCacheFolder(), home.Text() + u".cache/Kelbo Finance/");
}
