// The main window on the demo database, rendered for a look, and the seam through
// which the synchronisation engine is driven.
#include "tests/shell/ShellTest.h"

using namespace shell_test;
using namespace vcl;

namespace {

class MainWindowPicture : public ShellTest {};

TEST_F(MainWindowPicture, OnTheDemoDatabase)
{
    PlaceDemoDatabase();
    StartWith({u"--demo"});
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().header.databaseId, kDemoDatabaseIds[0]);
    EXPECT_GT(GetDatabase().PartitionEntries(kelbo::kPartTransactions).size(), 100u);
    form->BtTransactions->Click();
    ASSERT_TRUE(hooks::RenderToPng(*form, PicturePath("main-window.png")));
    ASSERT_TRUE(hooks::RenderMenuToPng(*form->BtFile, PicturePath("main-file-menu.png")));
    form->BtEdit->Click();
    ASSERT_TRUE(hooks::RenderMenuToPng(*form->BtEdit, PicturePath("main-edit-menu.png")));
}

// A channel that records what the window asks of it.
class TRecordingChannel : public ISyncChannel {
public:
    explicit TRecordingChannel(std::vector<std::string>& calls) : calls_(calls) {}
    void DatabaseOpened() override { calls_.push_back("opened"); }
    bool Tick() override
    {
        calls_.push_back("tick");
        return keepTicking;
    }
    bool keepTicking = true;
    void SyncNow() override { calls_.push_back("sync now"); }
    void SettingsChanged() override { calls_.push_back("settings"); }
    void FileWritten() override { calls_.push_back("written"); }
    void BeforeClose() override { calls_.push_back("before close"); }
    void Stop() override { calls_.push_back("stop"); }

private:
    std::vector<std::string>& calls_;
};

class SyncSeam : public ShellTest {
protected:
    std::vector<std::string> calls;
    TRecordingChannel* channel = nullptr;
    void SetUp() override
    {
        ShellTest::SetUp();
        parts.createSyncChannel = [this](TFormMain&) {
            auto made = std::make_unique<TRecordingChannel>(calls);
            channel = made.get();
            return made;
        };
    }
};

TEST_F(SyncSeam, TheWindowDrivesTheChannelThroughTheDatabasesLife)
{
    const std::u16string path = MakeDatabase("home.kbf");
    AnswerLogin(0, u"");
    StartWith({path});
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "opened"}));
    // The window, active again once the login is answered, runs a cycle when that is
    // handled.
    hooks::DrainMessages();
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "opened", "tick"}));
    calls.clear();

    form->Activated();
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
    form->Deactivated();
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer)); // not the active window: nothing
    form->BtSynchronize->Click();
    form->BtSettings->Click();
    form->BtSaveClick();
    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "sync now", "settings", "written"}));
    calls.clear();

    channel->keepTicking = false;
    form->Activated(); // the window turned to runs a cycle once the activation is handled
    hooks::DrainMessages();
    EXPECT_EQ(calls, (std::vector<std::string>{"tick"}));
    EXPECT_FALSE(form->AutoSyncTimer->Enabled()) << "a channel with nothing to do stops the timer";
    calls.clear();

    bool canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_EQ(calls, (std::vector<std::string>{"before close", "written", "stop"}));
}

TEST_F(SyncSeam, WithoutAChannelTheSyncFoldersFilesAreMergedAtOpen)
{
    parts.createSyncChannel = nullptr;
    const std::u16string path = MakeDatabase("home.kbf");
    Create();
    // The sync folder holds a full copy with an entry this file lacks.
    const std::u16string syncFolder = SyncFolderOfDatabase(path);
    std::filesystem::create_directories(rtl::ToPath(syncFolder));
    ASSERT_TRUE(rtl::CopyFileSafe(rtl::ToPath(path), rtl::ToPath(syncFolder + u"home.kbf"), false));
    AddByAnotherWriter(syncFolder + u"home.kbf", u"From the sync folder");
    OpenAsAdministrator(path);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"From the sync folder"));
}

} // namespace
