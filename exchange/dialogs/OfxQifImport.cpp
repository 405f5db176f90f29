// The OFX and QIF import dialogs.
#include "exchange/dialogs/ImportDialogs.h"

#include "exchange/formats/OfxReader.h"
#include "exchange/formats/QifReader.h"
#include "platform/rtl/Utf.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"

using namespace vcl;
using namespace ExportUtils;

namespace {

// The left column holds the labels and the right column the fields: 170 + 258 = 428 leaves a
// 12-pixel margin against the 440-wide client area, the same as the labels' 12-pixel left margin.
constexpr int kLabelWidth = 150;
constexpr int kFieldLeft = 170;
constexpr int kFieldWidth = 258;
constexpr int kClientWidth = 440;

// The settings sections that keep each dialog's last choices; renaming a section or any key below
// means choices saved before are no longer read.
const std::u16string kOfxSection = u"OFXImport";
const std::u16string kImportQifSection = u"QIFImport";

// A label and its field on one row of a dialog.
TComboBox* Row(TImportDialog* form, TLabel*& label, const std::u16string& name, int top, TComboBoxStyle style,
               int width = kFieldWidth)
{
    // The label sits 4 pixels below the field's top so its text lines up with the combo box; the
    // control names are "Lb" and "CB" followed by the given name.
    label = importui::Label(form, u"Lb" + name, 12, top + 4, kLabelWidth);
    return importui::Combo(form, u"CB" + name, kFieldLeft, top, width, style);
}

void SetUpDialog(TImportDialog& form, const std::u16string& name, int clientHeight)
{
    form.SetName(name);
    form.SetBorderStyle(TFormBorderStyle::bsDialog);
    form.SetPosition(TPosition::poOwnerFormCenter);
    form.SetClientWidth(kClientWidth);
    form.SetClientHeight(clientHeight);
}

// Reads a stored item index and clamps it to 0..last, so a stored 9 with last 4 selects item 4 and
// a stored -1 selects item 0.
int ReadIndex(const std::u16string& section, const std::u16string& key, int defaultValue, int last)
{
    return Clamp(GetSettingsStorage().ReadInteger(section, key, defaultValue), 0, last);
}

} // namespace

// ---- OFX ---------------------------------------------------------------------------------

TFormImportFromOFX::TFormImportFromOFX(TComponent* owner) : TImportDialog(owner)
{
    // Rows start at 12 and mostly step 34 pixels down; the bottom row is placed at 270, below the
    // last row at 230.
    SetUpDialog(*this, u"FormImportFromOFX", 354);
    CBAccounts = Row(this, LbAccount, u"Accounts", 12, TComboBoxStyle::csOwnerDrawFixed);
    // Row named this label "LbAccounts"; it is renamed to the name the dialog uses for it.
    LbAccount->SetName(u"LbAccount");
    importui::MakeAccountList(CBAccounts, accounts_);
    CBDecimalSeparator = Row(this, LbDecimalSeparator, u"DecimalSeparator", 54, TComboBoxStyle::csDropDown, 60);
    importui::FillDecimalSeparators(CBDecimalSeparator);
    CBEncoding = Row(this, LbEncoding, u"Encoding", 88, TComboBoxStyle::csDropDownList);
    importui::FillImportEncodings(CBEncoding);
    // Selects the first encoding until Execute restores the saved one.
    CBEncoding->SetItemIndex(0);
    CBMemo = Row(this, LbMemo, u"Memo", 128, TComboBoxStyle::csDropDownList);
    CBTransactionID = Row(this, LbTransactionID, u"TransactionID", 162, TComboBoxStyle::csDropDownList);
    CBCheckNum = Row(this, LbCheckNum, u"CheckNum", 196, TComboBoxStyle::csDropDownList);
    CBPayee = Row(this, LbPayee, u"Payee", 230, TComboBoxStyle::csDropDownList);
    PlaceBottomRow(kClientWidth, ClientHeight(), 270);
}

void TFormImportFromOFX::Localize()
{
    // The font size is taken from the settings before the captions are set.
    Font().SetSize(GetSettingsStorage().GetFontSize());
    texts_.Localize();
    SetCaption(Translate(19032, u"Import from OFX"));
    LbAccount->SetCaption(Translate(409, u"Account"));
    LbDecimalSeparator->SetCaption(Translate(18030, u"Decimal separator"));
    LbMemo->SetCaption(u"Memo");
    LbTransactionID->SetCaption(Translate(19033, u"Transaction ID"));
    LbCheckNum->SetCaption(Translate(18028, u"Check number"));
    LbPayee->SetCaption(u"Payee");
    LbEncoding->SetCaption(Translate(18029, u"Encoding"));
    CBDuplicates->SetCaption(Translate(19024, u"Detect duplicates"));
    BtOK->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    const std::u16string comment = Translate(405, u"Comment"), notes = Translate(405, u"Notes");
    // The routing lists depend on the database, so they are refilled here along with the captions.
    importui::FillRoutings(CBMemo, *db_, comment, true);
    importui::FillRoutings(CBTransactionID, *db_, notes, false);
    importui::FillRoutings(CBCheckNum, *db_, notes, false);
    importui::FillRoutings(CBPayee, *db_, comment, true);
    // The chosen encoding index is saved before the list is refilled and set again afterwards, so
    // that localizing keeps the user's choice.
    const int encoding = CBEncoding->ItemIndex();
    importui::FillImportEncodings(CBEncoding);
    CBEncoding->SetItemIndex(encoding);
}

bool TFormImportFromOFX::Execute(const std::u16string& fileName, uint64_t accountId)
{
    // If Start fails, the dialog is not shown and no setting is read or written.
    if (!Start(fileName, CBAccounts, accountId))
        return false;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // The current control contents serve as the defaults, so a value that was never saved keeps
    // what the constructor set.
    CBDecimalSeparator->SetText(settings.ReadString(kOfxSection, u"DecimalSeparator", CBDecimalSeparator->Text()));
    // Any stored value other than 1 leaves the box unchecked.
    CBDuplicates->SetChecked(settings.ReadInteger(kOfxSection, u"DetectDuplicates", 1) == 1);
    CBEncoding->SetItemIndex(ReadIndex(kOfxSection, u"Encoding", 0, 4));
    // Memo and payee accept indices up to 5, while the transaction ID and check number accept up
    // to 4.
    CBMemo->SetItemIndex(ReadIndex(kOfxSection, u"Memo", itDescription, 5));
    CBTransactionID->SetItemIndex(ReadIndex(kOfxSection, u"TransactionID", itCustom1, 4));
    CBCheckNum->SetItemIndex(ReadIndex(kOfxSection, u"CheckNumType", itCustom2, 4));
    CBPayee->SetItemIndex(ReadIndex(kOfxSection, u"PayeeType", itPayee, 5));

    // Settings are written only when the dialog closes with OK; on cancel, the last saved choices
    // stay as they were.
    if (ShowModal() != mrOk)
        return false;
    importui::WriteSetting(kOfxSection, u"DecimalSeparator", CBDecimalSeparator->Text());
    importui::WriteSetting(kOfxSection, u"DetectDuplicates", CBDuplicates->Checked() ? 1 : 0);
    importui::WriteSetting(kOfxSection, u"Encoding", CBEncoding->ItemIndex());
    importui::WriteSetting(kOfxSection, u"Memo", CBMemo->ItemIndex());
    importui::WriteSetting(kOfxSection, u"TransactionID", CBTransactionID->ItemIndex());
    // The key is "CheckNumType", not the control's name; keep it as it is so earlier saved values
    // are still found.
    importui::WriteSetting(kOfxSection, u"CheckNumType", CBCheckNum->ItemIndex());
    importui::WriteSetting(kOfxSection, u"PayeeType", CBPayee->ItemIndex());
    FinishImport();
    return true;
}

TImportDialog::TBuild TFormImportFromOFX::BuildCandidates()
{
    // With no account chosen, the build reports Cancelled and nothing is read.
    const kelbo::TAccount* account = ChosenAccount(CBAccounts);
    if (!account)
        return TBuild::Cancelled;
    TOfxImportOptions options;
    options.accountId = account->Id();
    options.memo = CBMemo->ItemIndex();
    options.transactionId = CBTransactionID->ItemIndex();
    options.checkNumber = CBCheckNum->ItemIndex();
    options.payee = CBPayee->ItemIndex();
    // The option points into newEntries_, which must outlive the builder.
    options.newEntries = newEntries_.get();
    // '.' is passed to FirstChar as the fallback separator.
    const char16_t separator = importui::FirstChar(CBDecimalSeparator->Text(), u'.');
    const int encoding = CBEncoding->ItemIndex();
    const std::u16string path = fileName_;
    TOfxCandidateBuilder builder(*db_, options);
    return ReadAndBuild(
        [path, separator, encoding](TImportWorker& w) {
            return ReadOfxFile(path, separator, encoding, w.Records(), w.Report());
        },
        [&](TImportWorker::TBatch& batch, TCandidateBlocks& built) {
            for (const ImportTransactionInfo& r : batch.records) {
                // When the progress step returns false, the rest of the batch is abandoned.
                if (!Progress->Step())
                    return;
                built.Add(builder.Build(r));
            }
        });
}

// ---- QIF ---------------------------------------------------------------------------------

TFormImportFromQIF::TFormImportFromQIF(TComponent* owner) : TImportDialog(owner)
{
    SetUpDialog(*this, u"FormImportFromQIF", 332);
    CBAccounts = Row(this, LbAccount, u"Accounts", 12, TComboBoxStyle::csOwnerDrawFixed);
    LbAccount->SetName(u"LbAccount");
    importui::MakeAccountList(CBAccounts, accounts_);
    // This row is narrower (140) so that the example label fits to its right at 320, ending at 428
    // like the other fields.
    CBDateFormat = Row(this, LbDateFormat, u"DateFormat", 54, TComboBoxStyle::csDropDown, 140);
    // The list ends with an empty entry.
    for (const char16_t* f : {u"dd/MM/yy", u"MM/dd/yy", u"dd.MM.yyyy", u"yyyy-mm-dd", u""})
        CBDateFormat->Items().Add(f);
    CBDateFormat->SetText(u"dd/MM/yy");
    // Each edit of the format shows today's date in that format as an example.
    CBDateFormat->OnChange = [this](TObject*) { CBDateFormatChange(); };
    LbDateFormatExample = importui::Label(this, u"LbDateFormatExample", kFieldLeft + 150, 58, 108);
    LbDateFormatExample->Font().SetColor(clEntryGrey);
    CBDecimalSeparator = Row(this, LbDecimalSeparator, u"DecimalSeparator", 88, TComboBoxStyle::csDropDown, 60);
    importui::FillDecimalSeparators(CBDecimalSeparator);
    CBCheckNum = Row(this, LbCheckNum, u"CheckNum", 128, TComboBoxStyle::csDropDownList);
    CBPayee = Row(this, LbPayee, u"Payee", 162, TComboBoxStyle::csDropDownList);
    CBEncoding = Row(this, LbEncoding, u"Encoding", 196, TComboBoxStyle::csDropDownList);
    importui::FillImportEncodings(CBEncoding);
    CBEncoding->SetItemIndex(0);
    PlaceBottomRow(kClientWidth, ClientHeight(), 236);
    // The checkbox spans the client width minus 12-pixel margins on both sides and starts checked,
    // matching the settings default of 1.
    CBSkipOpeningBalance = importui::Check(this, u"CBSkipOpeningBalance", 12, 260, kClientWidth - 24);
    CBSkipOpeningBalance->SetChecked(true);
}

void TFormImportFromQIF::Localize()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    texts_.Localize();
    SetCaption(Translate(19023, u"Import from QIF"));
    LbAccount->SetCaption(Translate(409, u"Account"));
    LbDateFormat->SetCaption(Translate(18026, u"Date format"));
    LbDecimalSeparator->SetCaption(Translate(18030, u"Decimal separator"));
    LbCheckNum->SetCaption(Translate(18028, u"Check number"));
    LbPayee->SetCaption(u"Payee");
    LbEncoding->SetCaption(Translate(18029, u"Encoding"));
    CBDuplicates->SetCaption(Translate(19024, u"Detect duplicates"));
    CBSkipOpeningBalance->SetCaption(Translate(19030, u"Skip opening balance"));
    BtOK->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    // Both QIF routing lists use the "Comment" text; the boolean differs between them as in the
    // OFX dialog.
    const std::u16string comment = Translate(405, u"Comment");
    importui::FillRoutings(CBCheckNum, *db_, comment, false);
    importui::FillRoutings(CBPayee, *db_, comment, true);
    const int encoding = CBEncoding->ItemIndex();
    importui::FillImportEncodings(CBEncoding);
    CBEncoding->SetItemIndex(encoding);
}

void TFormImportFromQIF::CBDateFormatChange()
{
    // Shows today's date formatted with the text typed so far.
    LbDateFormatExample->SetCaption(FormatDateAs(kelbo::ADate::Today().ToDateTime(), CBDateFormat->Text()));
}

bool TFormImportFromQIF::Execute(const std::u16string& fileName, uint64_t accountId)
{
    if (!Start(fileName, CBAccounts, accountId))
        return false;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    CBDateFormat->SetText(settings.ReadString(kImportQifSection, u"DateFormat", CBDateFormat->Text()));
    CBCheckNum->SetItemIndex(ReadIndex(kImportQifSection, u"CheckNumType", itCustom2, 4));
    CBPayee->SetItemIndex(ReadIndex(kImportQifSection, u"PayeeType", itPayee, 5));
    CBDuplicates->SetChecked(settings.ReadInteger(kImportQifSection, u"DetectDuplicates", 1) == 1);
    CBSkipOpeningBalance->SetChecked(settings.ReadInteger(kImportQifSection, u"SkipOpeningBalance", 1) == 1);
    CBDecimalSeparator->SetText(settings.ReadString(kImportQifSection, u"DecimalSeparator", CBDecimalSeparator->Text()));
    // The default index is whatever the constructor or Localize selected.
    CBEncoding->SetItemIndex(ReadIndex(kImportQifSection, u"Encoding", CBEncoding->ItemIndex(), 4));
    // Called after the format is restored so that the example matches it when the dialog opens.
    CBDateFormatChange();

    if (ShowModal() != mrOk)
        return false;
    importui::WriteSetting(kImportQifSection, u"DateFormat", CBDateFormat->Text());
    importui::WriteSetting(kImportQifSection, u"CheckNumType", CBCheckNum->ItemIndex());
    importui::WriteSetting(kImportQifSection, u"PayeeType", CBPayee->ItemIndex());
    importui::WriteSetting(kImportQifSection, u"DetectDuplicates", CBDuplicates->Checked() ? 1 : 0);
    importui::WriteSetting(kImportQifSection, u"SkipOpeningBalance", CBSkipOpeningBalance->Checked() ? 1 : 0);
    importui::WriteSetting(kImportQifSection, u"DecimalSeparator", CBDecimalSeparator->Text());
    importui::WriteSetting(kImportQifSection, u"Encoding", CBEncoding->ItemIndex());
    FinishImport();
    return true;
}

TImportDialog::TBuild TFormImportFromQIF::BuildCandidates()
{
    const kelbo::TAccount* account = ChosenAccount(CBAccounts);
    if (!account)
        return TBuild::Cancelled;
    TQifImportOptions options;
    options.accountId = account->Id();
    options.checkNumber = CBCheckNum->ItemIndex();
    options.payee = CBPayee->ItemIndex();
    options.skipOpeningBalance = CBSkipOpeningBalance->Checked();
    options.openingBalanceText = Translate(19031, u"Opening balance");
    // The builder receives the account list for matching the accounts that the records name.
    options.accounts = accounts_;
    options.newEntries = newEntries_.get();
    // Copies are captured by the reader lambda, which reads only these copies.
    const std::u16string path = fileName_, dateFormat = CBDateFormat->Text();
    const char16_t separator = importui::FirstChar(CBDecimalSeparator->Text(), u'.');
    const int encoding = CBEncoding->ItemIndex();
    // Passed to ReadAndBuild alongside the worker's own report, so that these notes are also
    // reported.
    TImportReport notes; // transfers to no known account
    TQifCandidateBuilder builder(*db_, options, notes);
    return ReadAndBuild(
        [path, dateFormat, separator, encoding](TImportWorker& w) {
            return ReadQifFile(path, dateFormat, separator, encoding, w.Records(), w.Categories(), w.Report());
        },
        [&](TImportWorker::TBatch& batch, TCandidateBlocks& built) {
            // The batch's categories are added before its records are built.
            for (const QifCategory& entry : batch.categories)
                builder.AddCategory(entry);
            // A single transaction object is reused; it is moved into the result only when Build
            // accepts the record.
            kelbo::TTransaction t;
            for (const ImportTransactionInfo& r : batch.records) {
                if (!Progress->Step())
                    return;
                if (builder.Build(r, t))
                    built.Add(std::move(t));
            }
        },
        &notes);
}

TImportCounts TFormImportFromQIF::CommitCandidates()
{
    // QIF commits with its own routine and passes the payee routing index; the OFX dialog has no
    // such override.
    return CommitQifCandidates(*db_, candidates_, CBPayee->ItemIndex(), newEntries_.get());
}
