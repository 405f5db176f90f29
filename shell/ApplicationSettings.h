#pragma once
// TFormApplicationSettings: the program-wide settings (language, date and number
// formats, font size, tool-bar captions, start page, automatic backups) and the
// settings of the open database (first day of the week, automatic exchange-rate
// updates, the synchronisation switches and the linked channel).
//
// OK writes every value; Cancel writes nothing. Linking and unlinking a channel act
// at once (through the sync channel), whatever the dialog ends with. With no database
// open the database's settings are disabled and nothing is written for them.
#include "platform/vcl/Vcl.h"
#include "sync/Credentials.h"

#include <functional>
#include <string>
#include <vector>

class ISyncChannel;

class TFormApplicationSettings : public vcl::TForm {
public:
    explicit TFormApplicationSettings(vcl::TComponent* owner);
    // True after OK (every value written), false after Cancel.
    bool Execute();
    void Localize();
    // Shows what the open database is linked to.
    void UpdateSyncControls();
    // Links the database to the installation's cloud login, signing in first when
    // there is none; unchecks "Automatic synchronization" when that fails.
    void LinkCloudAccount();

    void CBDateFormatChange();
    void EdBackupFolderRightButtonClick();
    void CBAutoSyncClick();
    void BtUnlinkAccountClick();
    void CBDropboxSyncClick();
    void BtUnlinkDropboxClick();

    // Set by the caller before Execute (the main window's when run from it): the
    // channel that links the open database (null: the synchronisation groups are
    // disabled), the cloud sign-in and the Dropbox authorisation (see TMainFormParts).
    ISyncChannel* SyncChannel = nullptr;
    std::function<bool(vcl::TForm* owner)> CloudLogin;
    std::function<bool(vcl::TForm* owner, kelbo::TStoredCredentials& credentials)> DropboxAuthorisation;

    vcl::TGroupBox* GBView;
    vcl::TLabel* LbLanguage;
    vcl::TComboBox* CBLanguage;
    vcl::TLabel* LbDateFormat;
    vcl::TComboBox* CBDateFormat;
    vcl::TLabel* LbDateFormatExample;
    vcl::TLabel* LbDecimalSeparator;
    vcl::TComboBox* CBDecimalSeparator;
    vcl::TLabel* LbThousandSeparator;
    vcl::TComboBox* CBThousandSeparator;
    vcl::TLabel* LbFirstDayOfWeek;
    vcl::TComboBox* CBFirstDayOfWeek;
    vcl::TLabel* LbFontSize;
    vcl::TComboBox* CBFontSize;
    vcl::TCheckBox* CBToolbarMenuCaptions;
    vcl::TCheckBox* CBSummaryStartPage;
    vcl::TGroupBox* GBDataBase;
    vcl::TCheckBox* CBBackup;
    vcl::TComboBox* CBBackupTime;
    vcl::TButtonedEdit* EdBackupFolder;
    vcl::TImageList* BrowseImages;
    vcl::TGroupBox* GBExchangeRates;
    vcl::TCheckBox* CBExchangeRates;
    vcl::TGroupBox* GBSynchronization;
    vcl::TCheckBox* CBAutoSync;
    vcl::TButton* BtUnlinkAccount;
    vcl::TCheckBox* CBBackupToCloud;
    vcl::TGroupBox* GBDropbox;
    vcl::TCheckBox* CBDropboxSync;
    vcl::TButton* BtUnlinkDropbox;
    vcl::TButton* BtOk;
    vcl::TButton* BtCancel;

private:
    void FillLanguages();
    void Write();
    bool DatabaseSettingsAvailable() const;
    bool SyncAvailable() const;
    void SetCheckedQuietly(vcl::TCheckBox* box, bool checked);
    void ReportLinkFailure(bool unlinking);

    std::u16string folderCaption_;
    std::u16string syncCaption_;
    bool updating_ = false; // programmatic changes of the synchronisation boxes
    int firstDayLoaded_ = -1; // the database's first day of the week as the dialog read it
};

// The backup folder as it is stored: a folder inside the data folder becomes "../"
// followed by the rest of its path; any other text stays as it is.
std::u16string RelativeBackupFolder(const std::u16string& folder);
// The item of the language list to select for the stored language file path: the
// item whose file name is the stored one's, else the last item whose "<item>.txt"
// occurs in the stored path; -1 when none.
int FindLanguageItem(const std::vector<std::u16string>& items, const std::u16string& storedPath);
