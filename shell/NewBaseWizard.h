#pragma once
// The two dialogs that decide which database file the program works with when there
// is no obvious one: the new-database wizard (a new file from the template, or a copy
// of the open database's structure) and the first-run chooser (the demo database, a
// new file, or a download from the cloud). Each is created with the main window as
// owner, executed once and destroyed.
#include "platform/vcl/Vcl.h"

#include <functional>
#include <string>

// The chooser's modal result for "Create new file".
constexpr vcl::TModalResult mrCreateNew = 11;

class TFormNewBaseWizard : public vcl::TForm {
public:
    explicit TFormNewBaseWizard(vcl::TComponent* owner);
    // Writes a new database file; true with its full path. False when the person
    // cancelled (nothing changed) or when the new file could not be made (said in a
    // message; the open database stays open as it was). The open database is saved
    // first; a failed save stops here with a message.
    bool Execute(std::u16string& path);
    // Enables the eight part boxes exactly while "Copy structure" is chosen.
    void RBCopyClick();

    vcl::TRadioButton* RBCreateEmpty;
    vcl::TRadioButton* RBCopy;
    vcl::TCheckBox* CBAccounts;
    vcl::TCheckBox* CBCategories;
    vcl::TCheckBox* CBTransactions;
    vcl::TCheckBox* CBTemplates;
    vcl::TCheckBox* CBLoans;
    vcl::TCheckBox* CBBudget;
    vcl::TCheckBox* CBUsers;
    vcl::TCheckBox* CBEvents;
    vcl::TButton* BtOk;
    vcl::TButton* BtCancel;
    vcl::TSaveDialog* SaveDialog1;

private:
    void Localize();
    void ShowFailure(int result, const std::u16string& path);
    bool SaveOpenDatabase();
    int WriteNewDatabase(const std::u16string& path);
};

class TFormOpenDemoWizard : public vcl::TForm {
public:
    explicit TFormOpenDemoWizard(vcl::TComponent* owner);
    // Shows the chooser; the chosen path, with ModalResult telling how it was chosen:
    // Cancel with the demo database's path ("Open demo database" or Esc), Cancel with
    // an empty path (closed), mrCreateNew with an empty path ("Create new file"), OK
    // with the downloaded file's path.
    std::u16string Execute();

    void BtOpenDemoClick();
    void BtCreateClick();
    void BtDownloadClick();

    // The cloud download (the main window's downloadFromCloud part): true with the
    // path of the downloaded file. Unset: the download button is disabled.
    std::function<bool(vcl::TForm* owner, std::u16string& path)> DownloadFromCloud;

    vcl::TBitBtn* BtOpenDemo;
    vcl::TBitBtn* BtCreate;
    vcl::TBitBtn* BtDownload;
    vcl::TLabel* LbHint;
    vcl::TCheckBox* CBOpenThisDialog;
    vcl::TImageList* ImageList1;

    const std::u16string& ChosenPath() const { return chosen_; }

private:
    void Localize();
    std::u16string chosen_;
};
