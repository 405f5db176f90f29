#include "app/SyncChannel.h"

#include "platform/vcl/Dialogs.h"
#include "shell/DriverChannel.h"
#include "shell/MainForm.h"
#include "storage/DataBase.h"

std::unique_ptr<ISyncChannel> CreateSyncChannel(TFormMain& window)
{
    kelbo::TSyncCallbacks callbacks;
    callbacks.refreshView = [&window] { window.RefreshCurrentView(); };
    callbacks.updateStatusBar = [&window] { window.UpdateStatusBar(); };
    // "Sync now" with nothing linked: the settings dialog, where a channel is linked
    // (or a message that says so when there is none).
    callbacks.openSettings = [&window] { window.SyncNotLinked(); };
    callbacks.showError = [](const std::u16string& text) {
        vcl::MessageDlg(text, vcl::TMsgDlgType::mtError, vcl::mbOK);
    };
    return std::make_unique<TDriverSyncChannel>(GetDatabase(), kelbo::TSyncEnvironment{}, std::move(callbacks));
}
