#include "app/SyncChannel.h"

#include "platform/vcl/Dialogs.h"
#include "shell/MainForm.h"
#include "storage/DataBase.h"
#include "sync/SyncDriver.h"

namespace {

class TDriverChannel : public ISyncChannel {
public:
    explicit TDriverChannel(TFormMain& window)
        : driver_(GetDatabase(), {}, Callbacks(window))
    {
    }
    void DatabaseOpened() override { driver_.DatabaseOpened(); }
    bool Tick() override { return driver_.Tick(); }
    void SyncNow() override { driver_.SyncNow(); }
    void SettingsChanged() override { driver_.SettingsChanged(); }
    void FileWritten() override { driver_.FileWritten(); }
    void BeforeClose() override { driver_.BeforeClose(); }
    void Stop() override { driver_.Stop(); }
    bool LinkCloud(const std::u16string& account, const std::u16string& token) override
    {
        return driver_.LinkCloud(account, token);
    }
    bool LinkDropbox(const std::u16string& account, const std::u16string& token,
                     const std::u16string& refreshToken) override
    {
        return driver_.LinkDropbox(account, token, refreshToken);
    }
    bool Unlink() override { return driver_.Unlink(); }
    kelbo::TStoredCredentials Credentials() const override { return driver_.Credentials(); }

private:
    static kelbo::TSyncCallbacks Callbacks(TFormMain& window)
    {
        kelbo::TSyncCallbacks callbacks;
        callbacks.refreshView = [&window] { window.RefreshCurrentView(); };
        callbacks.updateStatusBar = [&window] { window.UpdateStatusBar(); };
        // "Sync now" with nothing linked: the settings dialog, where a channel is linked.
        callbacks.openSettings = [&window] { window.BtSettingsClick(); };
        callbacks.showError = [](const std::u16string& text) {
            vcl::MessageDlg(text, vcl::TMsgDlgType::mtError, vcl::mbOK);
        };
        return callbacks;
    }

    kelbo::TSyncDriver driver_;
};

} // namespace

std::unique_ptr<ISyncChannel> CreateSyncChannel(TFormMain& window)
{
    return std::make_unique<TDriverChannel>(window);
}
