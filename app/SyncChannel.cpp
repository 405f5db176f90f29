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
    void ImportStepOpened() override { driver_.ImportStepOpened(); }
    void ImportStepClosed() override { driver_.ImportStepClosed(); }

private:
    static kelbo::TSyncCallbacks Callbacks(TFormMain& window)
    {
        kelbo::TSyncCallbacks callbacks;
        callbacks.refreshView = [&window] { window.RefreshCurrentView(); };
        callbacks.updateStatusBar = [&window] { window.UpdateStatusBar(); };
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
