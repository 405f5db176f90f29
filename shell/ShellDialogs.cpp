/*
 * Fills four of the main window's parts with lambdas, each creating one shell dialog owned by the
 * given form and running it; TObjectPtr destroys the dialog when the lambda returns.
 */
#include "shell/ShellDialogs.h"

#include "shell/AboutBox.h"
#include "shell/ApplicationSettings.h"
#include "shell/NewBaseWizard.h"

using namespace vcl;

void AddShellDialogs(TMainFormParts& parts)
{
    parts.firstRunChooser = [](TForm* owner, std::u16string& path) -> int {
        TObjectPtr<TFormOpenDemoWizard> chooser(new TFormOpenDemoWizard(owner));
        // When the owner is not the main window, the cast fails and no download function is set,
        // so the chooser's download button stays disabled.
        if (auto* window = dynamic_cast<TFormMain*>(owner))
            chooser->DownloadFromCloud = window->Parts().downloadFromCloud;
        path = chooser->Execute();
        // The modal result tells the caller how the path was chosen, so it is read while the
        // chooser still exists.
        return chooser->ModalResult();
    };
    parts.newDatabaseWizard = [](TForm* owner, std::u16string& path) {
        TObjectPtr<TFormNewBaseWizard> wizard(new TFormNewBaseWizard(owner));
        return wizard->Execute(path);
    };
    parts.applicationSettings = [](TForm* owner) {
        TObjectPtr<TFormApplicationSettings> settings(new TFormApplicationSettings(owner));
        if (auto* window = dynamic_cast<TFormMain*>(owner)) {
            settings->SyncChannel = window->SyncChannel();
            settings->CloudLogin = window->Parts().cloudLogin;
            settings->DropboxAuthorisation = window->Parts().dropboxAuthorisation;
        }
        return settings->Execute();
    };
    parts.about = [](TForm* owner) {
        TObjectPtr<TAboutBox> about(new TAboutBox(owner));
        about->ShowModal();
    };
}
