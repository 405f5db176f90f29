/*
 * Two modal dialogs: a wizard that writes a new database file and a first-run chooser between the
 * demo database, a new file or a cloud download. The wizard's Execute shows its options form, then
 * a save dialog, and checks the chosen name. It saves the open database and then builds the new
 * file in a separate TDataBase through WriteNewDatabase. The two dialogs share one setting under
 * "Main": the chooser reads it to preset its check box and writes it when it closes, and a
 * successful new database writes 0.
 */
#include "shell/NewBaseWizard.h"

#include "platform/rtl/Files.h"
#include "services/DatabaseFiles.h"
#include "services/Folders.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/DialogParts.h"
#include "shell/MainForm.h"
#include "storage/DataBase.h"

#include <filesystem>

using namespace vcl;

namespace {

// Section and key of the shared setting: the chooser reads it with a default of 1, and a created
// database sets it to 0.
const std::u16string kWizardMainSection = u"Main";
const std::u16string kOpenBaseWizard = u"OpenBaseWizard";
const std::u16string kExtension = u".kbf";

// A text shown as it stands in a caption, where "&" marks the access key.
std::u16string LiteralCaption(const std::u16string& text)
{
    // Doubles every '&', so "Events & tasks" becomes "Events && tasks" and shows one ampersand
    // instead of underlining the next letter.
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        if (c == u'&')
            out += u'&';
    }
    return out;
}

TCheckBox* AddCheck(TForm& form, const std::u16string& name, int left, int top)
{
    auto* box = new TCheckBox(&form);
    box->SetName(name);
    box->SetParent(&form);
    // Boxes start checked and are 170 wide, so the two columns placed 180 apart do not overlap.
    box->SetBounds(left, top, 170, 24);
    box->SetChecked(true);
    return box;
}

TBitBtn* AddChoice(TForm& form, TImageList* images, const std::u16string& name, int image, int top)
{
    auto* button = new TBitBtn(&form);
    button->SetName(name);
    button->SetParent(&form);
    // Each choice spans the client width less 20 on each side and is 50 tall, so the tops 20, 80
    // and 140 leave 10 pixels between buttons.
    button->SetBounds(20, top, form.ClientWidth() - 40, 50);
    button->SetImages(images);
    button->SetImageIndex(image);
    return button;
}

} // namespace

// ---- New-database wizard -------------------------------------------------------------

TFormNewBaseWizard::TFormNewBaseWizard(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormNewBaseWizard", 420, 262);

    RBCreateEmpty = new TRadioButton(this);
    RBCreateEmpty->SetName(u"RBCreateEmpty");
    RBCreateEmpty->SetParent(this);
    RBCreateEmpty->SetBounds(20, 16, 380, 24);
    RBCreateEmpty->SetChecked(true);
    RBCopy = new TRadioButton(this);
    RBCopy->SetName(u"RBCopy");
    RBCopy->SetParent(this);
    RBCopy->SetBounds(20, 46, 380, 24);
    // Both radio buttons run the same handler, which reads only RBCopy, so a click on either
    // brings the part boxes in line.
    RBCreateEmpty->OnClick = [this](TObject*) { RBCopyClick(); };
    RBCopy->OnClick = [this](TObject*) { RBCopyClick(); };

    // The parts to copy, in two columns under "Copy structure".
    constexpr int left = 44, right = 224, top = 78, step = 28;
    // Rows fall at 78, 106, 134 and 162, with the left column at 44 and the right at 224.
    CBAccounts = AddCheck(*this, u"CBAccounts", left, top);
    CBCategories = AddCheck(*this, u"CBCategories", left, top + step);
    CBTransactions = AddCheck(*this, u"CBTransactions", left, top + 2 * step);
    CBTemplates = AddCheck(*this, u"CBTemplates", left, top + 3 * step);
    CBLoans = AddCheck(*this, u"CBLoans", right, top);
    CBBudget = AddCheck(*this, u"CBBudget", right, top + step);
    CBUsers = AddCheck(*this, u"CBUsers", right, top + 2 * step);
    CBEvents = AddCheck(*this, u"CBEvents", right, top + 3 * step);

    AddButtons(*this, BtOk, BtCancel, mrOk);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Filter = u"Kelbo Finance database (*.kbf)|*.kbf";
    SaveDialog1->DefaultExt = u"kbf";
    // The overwrite prompt covers only the name the dialog itself returns; Execute asks again when
    // that name is changed afterwards.
    SaveDialog1->Options = ofOverwritePrompt | ofPathMustExist | ofHideReadOnly;
    SaveDialog1->InitialDir = GetDataFolder();
}

void TFormNewBaseWizard::Localize()
{
    SetCaption(Translate(31000, u"New data base"));
    RBCreateEmpty->SetCaption(Translate(31001, u"Create empty data base"));
    RBCopy->SetCaption(Translate(31002, u"Copy structure"));
    CBAccounts->SetCaption(Translate(1005, u"Accounts"));
    CBCategories->SetCaption(Translate(1007, u"Categories"));
    CBTransactions->SetCaption(Translate(1011, u"Transactions"));
    CBTemplates->SetCaption(Translate(1224, u"Templates"));
    CBLoans->SetCaption(Translate(1102, u"Loans"));
    CBBudget->SetCaption(Translate(1081, u"Budget"));
    CBUsers->SetCaption(Translate(1117, u"Users"));
    CBEvents->SetCaption(LiteralCaption(Translate(1110, u"Events & tasks")));
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
}

void TFormNewBaseWizard::RBCopyClick()
{
    // The eight part boxes are usable only while copying is selected; their checked state is kept
    // while they are disabled.
    const bool copy = RBCopy->Checked();
    for (TCheckBox* box : {CBAccounts, CBCategories, CBTransactions, CBTemplates, CBLoans, CBBudget, CBUsers, CBEvents})
        box->SetEnabled(copy);
}

void TFormNewBaseWizard::ShowFailure(int result, const std::u16string& path)
{
    // Only the administrator may copy a database's structure.
    const std::u16string reason = result == drNotAdministrator
                                      ? Translate(9140, u"Only the administrator can copy the structure of this "
                                                        u"database.")
                                      : GetDatabaseErrorText(result);
    MessageDlg(reason + u"\n" + path, TMsgDlgType::mtError, mbOK);
}

bool TFormNewBaseWizard::SaveOpenDatabase()
{
    TDataBase& db = GetDatabase();
    // The main window's save merges what other writers saved first, and makes sure
    // the file on disk still holds this database before it is overwritten.
    TSaveResult saved;
    // Without the main window as owner, the database saves itself, and its file name becomes the
    // path shown in the error.
    if (auto* window = dynamic_cast<TFormMain*>(Owner()))
        saved = window->SaveDatabase(true);
    else
        saved = {db.Save(), db.FileName()};
    if (saved.Ok())
        return true;
    MessageDlg(Translate(9104, u"Failed to save file.") + u"\n" + GetDatabaseErrorText(saved.code) + u"\n" +
                   saved.path,
               TMsgDlgType::mtError, mbOK);
    return false;
}

int TFormNewBaseWizard::WriteNewDatabase(const std::u16string& path)
{
    // The new database is built in a database object of its own: the open database
    // stays in memory, open, whatever happens to the new file. Its ids go into the new
    // file alone, so it claims no lanes beside the file it is built from.
    TDataBase fresh;
    fresh.ClaimNoIdLanes();
    // Copying also needs RBCopy enabled, which Execute allows only while a database is open.
    if (RBCopy->Enabled() && RBCopy->Checked()) {
        // A copy of the open database's structure, read back from the file just saved,
        // as the user who is logged in (only the administrator may make one).
        TDataBase& db = GetDatabase();
        // The copy reads the file from disk, not memory, which is why Execute saves the open
        // database first; an Open error code is returned unchanged for ShowFailure.
        const int opened = fresh.Open(db.FileName());
        if (opened != drDone)
            return opened;
        // A failed login is reported as drNotAdministrator, which ShowFailure turns into its own
        // message.
        if (!fresh.Login(db.CurrentUser()))
            return drNotAdministrator;
        TDatabaseParts parts;
        parts.accounts = CBAccounts->Checked();
        parts.categories = CBCategories->Checked();
        parts.transactions = CBTransactions->Checked();
        // The "Templates" box selects the schedules part.
        parts.schedules = CBTemplates->Checked();
        parts.loans = CBLoans->Checked();
        parts.budgets = CBBudget->Checked();
        parts.users = CBUsers->Checked();
        parts.events = CBEvents->Checked();
        return fresh.InitNewDatabase(path, parts);
    }
    // Nearly empty: the template's accounts and categories; without a readable
    // template an empty database.
    if (fresh.Open(GetTemplateDatabasePath()) == drDone && fresh.Login(0)) {
        TDatabaseParts parts;
        parts.accounts = true;
        parts.categories = true;
        return fresh.InitNewDatabase(path, parts);
    }
    return fresh.CreateNew(path);
}

bool TFormNewBaseWizard::Execute(std::u16string& path)
{
    // Font size and captions are set again on each call, so a changed setting or language shows
    // the next time.
    Font().SetSize(GetSettingsStorage().GetFontSize());
    Localize();
    TDataBase& db = GetDatabase();
    // With no open database the copy option is disabled and "empty" is forced on, so the part
    // boxes come out disabled.
    RBCopy->SetEnabled(db.IsOpen());
    if (!db.IsOpen())
        RBCreateEmpty->SetChecked(true);
    RBCopyClick();
    // Cancelling the options form ends the wizard before any file dialog.
    if (ShowModal() != mrOk)
        return false;

    // The default name is the translated "Untitled" plus ".kbf", for example "Untitled.kbf".
    SaveDialog1->FileName = Translate(79, u"Untitled") + kExtension;
    if (!SaveDialog1->Execute())
        return false;
    const std::u16string chosen = SaveDialog1->FileName;
    // When the adjusted name differs from the one the dialog returned, the dialog's overwrite
    // prompt never covered it.
    const std::u16string name = WithDatabaseExtension(chosen);
    // The dialog asked about the name it was given; a name it did not see is asked here.
    if (name != chosen && !MayReplaceFile(name))
        return false;
    // The open database cannot be the target, since the new file is read from it and the open one
    // stays in memory.
    if (db.IsOpen() && rtl::SameFile(name, db.FileName())) {
        MessageDlg(Translate(9142, u"This file is the open database. Choose another name for the new one.") + u"\n" +
                       name,
                   TMsgDlgType::mtError, mbOK);
        return false;
    }
    // Saving has to come first, because the copy reads the file on disk, not the database in
    // memory.
    if (db.IsOpen() && !SaveOpenDatabase())
        return false;
    const int result = WriteNewDatabase(name);
    if (result != drDone) {
        ShowFailure(result, name);
        return false;
    }
    // The path is set only on success; writing 0 leaves the chooser's check box unchecked next
    // time.
    path = name;
    GetSettingsStorage().WriteInteger(kWizardMainSection, kOpenBaseWizard, 0);
    return true;
}

// ---- First-run chooser ---------------------------------------------------------------

TFormOpenDemoWizard::TFormOpenDemoWizard(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormOpenDemoWizard", 440, 300);
    SetPosition(TPosition::poScreenCenter); // shown before the window has a database

    ImageList1 = TImageList::FromIconSet(this, u"ImageList1", u"OpenDemoWizardImages", 32);

    BtOpenDemo = AddChoice(*this, ImageList1, u"BtOpenDemo", 0, 20);
    BtOpenDemo->SetCancel(true); // Esc opens the demo database
    BtOpenDemo->Font().SetName(GetUiFontName());
    BtOpenDemo->OnClick = [this](TObject*) { BtOpenDemoClick(); };
    BtCreate = AddChoice(*this, ImageList1, u"BtCreate", 1, 80);
    BtCreate->Font().SetName(GetUiFontName());
    BtCreate->OnClick = [this](TObject*) { BtCreateClick(); };
    BtDownload = AddChoice(*this, ImageList1, u"BtDownload", 2, 140);
    BtDownload->OnClick = [this](TObject*) { BtDownloadClick(); };

    LbHint = new TLabel(this);
    LbHint->SetName(u"LbHint");
    LbHint->SetParent(this);
    LbHint->SetAutoSize(false);
    LbHint->SetWordWrap(true);
    LbHint->SetBounds(20, 202, ClientWidth() - 40, 48);
    LbHint->Font().SetColor(clGrayText);

    CBOpenThisDialog = new TCheckBox(this);
    CBOpenThisDialog->SetName(u"CBOpenThisDialog");
    CBOpenThisDialog->SetParent(this);
    CBOpenThisDialog->SetBounds(20, ClientHeight() - 38, ClientWidth() - 40, 24);
}

void TFormOpenDemoWizard::Localize()
{
    SetCaption(Translate(30000, u"Open database"));
    BtOpenDemo->SetCaption(Translate(30001, u"Open demo database"));
    BtCreate->SetCaption(Translate(30002, u"Create new file"));
    BtDownload->SetCaption(Translate(1201, u"Download from cloud"));
    LbHint->SetCaption(Translate(1200, u"Beginners are recommended to open demo data base to learn the program and "
                                       u"its functionalities quickly"));
    CBOpenThisDialog->SetCaption(Translate(30003, u"Open this dialog on next startup"));
}

std::u16string TFormOpenDemoWizard::Execute()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    Localize();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    CBOpenThisDialog->SetChecked(settings.ReadInteger(kWizardMainSection, kOpenBaseWizard, 1) == 1);
    // Download is offered only when the DownloadFromCloud callback is set.
    BtDownload->SetEnabled(static_cast<bool>(DownloadFromCloud));
    // The help beside the chooser, when the program came with one.
    if (rtl::FileExists(rtl::ToPath(GetHelpFilePath())))
        OpenHelp();
    // Cleared so that closing the chooser without a choice returns an empty path.
    chosen_.clear();
    const TModalResult result = ShowModal();
    // Writes 1 only when the box is checked and the user did not pick "Create", so choosing Create
    // always turns the chooser off.
    settings.WriteInteger(kWizardMainSection, kOpenBaseWizard, CBOpenThisDialog->Checked() && result != mrCreateNew ? 1 : 0);
    return chosen_;
}

void TFormOpenDemoWizard::BtOpenDemoClick()
{
    // The demo ends with mrCancel, like Esc; Execute tells choices apart by chosen_ and compares
    // the result only with mrCreateNew.
    chosen_ = ProvideDemoDatabase();
    SetModalResult(mrCancel);
}

void TFormOpenDemoWizard::BtCreateClick()
{
    // Create returns an empty path, which Execute gives back as it would after a plain close.
    chosen_.clear();
    SetModalResult(mrCreateNew);
}

void TFormOpenDemoWizard::BtDownloadClick()
{
    std::u16string path;
    // A missing callback, a failed or cancelled download, or an empty path leaves the chooser open
    // with no result set.
    if (!DownloadFromCloud || !DownloadFromCloud(this, path) || path.empty())
        return; // the chooser stays open
    chosen_ = path;
    SetModalResult(mrOk);
}
