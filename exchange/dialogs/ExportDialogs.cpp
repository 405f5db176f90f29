/*
 * Runs the QIF and CSV export dialogs and sends the main window's import and export commands to
 * the right dialog by filter index. Each export dialog's Execute needs an open database. It
 * translates its texts, shows the database's period as the time range, fills the account list and
 * restores options from its own settings section. After OK it writes those options back, queries
 * the transactions and passes them to a file writer under a busy cursor. ReportExport then offers
 * the file's folder or shows the failure with the writer's reason.
 */
#include "exchange/dialogs/ExportDialogs.h"
#include "exchange/dialogs/ImportDialogs.h"
#include "exchange/dialogs/ImportWork.h"

#include "exchange/formats/CsvWriter.h"
#include "exchange/formats/QifWriter.h"
#include "listview/ColumnsForm.h"
#include "platform/rtl/Clock.h"
#include "services/Clamp.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/DateFrame.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using namespace ExportUtils;

namespace {

// Each dialog keeps its options in its own section, read before the dialog is shown and written
// only after OK.
const std::u16string kQifSection = u"QIFExport";
const std::u16string kCsvSection = u"CSVExport";
// The number of column entries ReadColumns reads for the CSV layout.
constexpr int kExportColumnCount = 34;

std::vector<std::u16string> MonthNames()
{
    // Translation ids 100..111 give the twelve months in order. The format settings' long month
    // names are the fallback texts.
    std::vector<std::u16string> names(12);
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    for (size_t i = 0; i < 12; ++i)
        names[i] = Translate(static_cast<uint32_t>(100 + i), formats.longMonthNames[i]);
    return names;
}

TLabel* RightLabel(TWinControl* parent, const std::u16string& name, int left, int top, int width)
{
    TLabel* l = importui::Label(parent, name, left, top, width);
    l->SetAlignment(TAlignment::taRightJustify);
    return l;
}

// After a written file: the question, and the folder on Yes; after a failure: the
// path and the writer's reason in one box.
bool ReportExport(bool written, const std::u16string& fileName, const std::u16string& error,
                  const std::u16string& successText, const std::u16string& openErrorText)
{
    // The result is whether the file was written, whatever the answer to the question. A file name
    // without a folder gives an empty folder, and then nothing is opened.
    if (written) {
        if (MessageDlg(successText, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
            const std::u16string folder = ExportFolderOf(fileName);
            if (!folder.empty())
                OpenDocument(folder);
        }
        return true;
    }
    // The box reads, e.g., "Can't open file: out.qif", then a blank line and the writer's reason
    // when there is one.
    std::u16string text = openErrorText + u" " + fileName;
    if (!error.empty())
        text += u"\n\n" + error;
    MessageDlg(text, TMsgDlgType::mtError, mbOK);
    return false;
}

} // namespace

std::u16string ExportFolderOf(const std::u16string& fileName)
{
    // Both separators are searched. "C:\data\out.csv" gives "C:\data\", keeping the separator, and
    // "out.csv" gives an empty string.
    const size_t at = fileName.find_last_of(u"/\\");
    return at == std::u16string::npos ? std::u16string() : fileName.substr(0, at + 1);
}

// ---- QIF ---------------------------------------------------------------------------------

TFormExportToQIF::TFormExportToQIF(TComponent* owner) : TForm(owner)
{
    SetName(u"FormExportToQIF");
    SetCaption(u"Export to QIF");
    Font().SetName(GetUiFontName());
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    SetClientWidth(432);
    SetClientHeight(336);
    constexpr int kLabelWidth = 140, kLeft = 160, kWidth = 260;
    LbTimeRange = RightLabel(this, u"LbTimeRange", 8, 16, kLabelWidth);
    BtTimeRange = importui::Button(this, u"BtTimeRange", kLeft, 10, kWidth, mrNone);
    BtTimeRange->OnClick = [this](TObject*) { BtTimeRangeClick(); };
    LbAccount = RightLabel(this, u"LbAccount", 8, 56, kLabelWidth);
    CBAccounts = importui::Combo(this, u"CBAccounts", kLeft, 50, kWidth, TComboBoxStyle::csOwnerDrawFixed);
    importui::MakeAccountList(CBAccounts, accounts_);
    LbDateFormat = RightLabel(this, u"LbDateFormat", 8, 100, kLabelWidth);
    CBDateFormat = importui::Combo(this, u"CBDateFormat", kLeft, 96, 140, TComboBoxStyle::csDropDown);
    // The date format list ends with an empty entry.
    for (const char16_t* f : {u"dd/MM/yy", u"MM/dd/yy", u"dd.MM.yyyy", u"yyyy-mm-dd", u""})
        CBDateFormat->Items().Add(f);
    CBDateFormat->SetText(u"dd/MM/yy");
    CBDateFormat->OnChange = [this](TObject*) { CBDateFormatChange(); };
    LbDateFormatExample = importui::Label(this, u"LbDateFormatExample", kLeft, 124, kWidth);
    LbDateFormatExample->Font().SetColor(clEntryGrey);
    LbCheckNum = RightLabel(this, u"LbCheckNum", 8, 158, kLabelWidth);
    CBCheckNum = importui::Combo(this, u"CBCheckNum", kLeft, 154, kWidth, TComboBoxStyle::csDropDownList);
    LbEncoding = RightLabel(this, u"LbEncoding", 8, 196, kLabelWidth);
    CBEncoding = importui::Combo(this, u"CBEncoding", kLeft, 192, kWidth, TComboBoxStyle::csDropDownList);
    importui::FillExportEncodings(CBEncoding);
    CBExportCategories = importui::Check(this, u"CBExportCategories", kLeft, 234, kWidth);
    CBExportCategories->SetChecked(true);
    CBExportCategories->OnClick = [this](TObject*) { UpdateControls(); };
    CBExportTransactions = importui::Check(this, u"CBExportTransactions", kLeft, 262, kWidth);
    CBExportTransactions->SetChecked(true);
    CBExportTransactions->OnClick = [this](TObject*) { UpdateControls(); };
    // The buttons are placed from the 432×336 client size, 40 pixels above the bottom.
    BtOK = importui::Button(this, u"BtOK", 432 - 212, 336 - 40, 96, mrOk);
    BtOK->SetDefault(true);
    BtCancel = importui::Button(this, u"BtCancel", 432 - 108, 336 - 40, 96, mrCancel);
    BtCancel->SetCancel(true);
    // Twelve empty names let FormatPeriod find one per month even before Localize fills them in.
    monthNames_.assign(12, std::u16string());
}

void TFormExportToQIF::Localize()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    SetCaption(Translate(18025, u"Export to QIF"));
    LbTimeRange->SetCaption(Translate(26001, u"Time interval"));
    LbAccount->SetCaption(Translate(409, u"Account"));
    LbDateFormat->SetCaption(Translate(18026, u"Date format"));
    LbCheckNum->SetCaption(Translate(18028, u"Check number"));
    LbEncoding->SetCaption(Translate(18029, u"Encoding"));
    CBExportCategories->SetCaption(Translate(18035, u"Export categories"));
    CBExportTransactions->SetCaption(Translate(18034, u"Export transactions"));
    BtOK->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    successText_ = Translate(18022, u"Export successful. Show file location?");
    openErrorText_ = Translate(18023, u"Can't open file:");
    monthNames_ = MonthNames();
    // The choices are index 0 none, 1 the database's string property 0 and 2 its property 2. The
    // index goes into options.checkNumberSource, and db_ must be set before this runs.
    CBCheckNum->Items().Clear();
    CBCheckNum->Items().Add(Translate(19022, u"<none>"));
    CBCheckNum->Items().Add(db_->GetStringProperty(0));
    CBCheckNum->Items().Add(db_->GetStringProperty(2));
}

void TFormExportToQIF::ShowTimeRange(double first, double last)
{
    // Dates are day numbers. Swapping and then flooring drops the time of day, so 45000.7 and
    // 44990.2 give 44990 to 45000.
    if (first > last)
        std::swap(first, last);
    RangeBegin = std::floor(first);
    RangeEnd = std::floor(last);
    BtTimeRange->SetCaption(FormatPeriod(RangeBegin, RangeEnd, monthNames_));
}

void TFormExportToQIF::UpdateControls()
{
    // OK is enabled only while at least one of categories and transactions is checked.
    BtOK->SetEnabled(CBExportCategories->Checked() || CBExportTransactions->Checked());
}

void TFormExportToQIF::CBDateFormatChange()
{
    // The example shows today's date in the typed format.
    LbDateFormatExample->SetCaption(FormatDateAs(kelbo::ADate::Today().ToDateTime(), CBDateFormat->Text()));
}

void TFormExportToQIF::BtTimeRangeClick()
{
    // The calendar starts from the current range; a cancelled calendar leaves the range as it was.
    double begin = RangeBegin, end = RangeEnd;
    TObjectPtr<TFormCalendar> calendar(new TFormCalendar(this));
    if (calendar->Execute(begin, end))
        ShowTimeRange(begin, end);
}

bool TFormExportToQIF::Execute(const std::u16string& fileName, int encoding, uint64_t accountId)
{
    TDataBase& db = GetDatabase();
    if (!db.IsOpen())
        return false;
    // db_ is set before Localize, which reads the custom property names from it.
    db_ = &db;
    Localize();
    // Index 0 stands until the stored choice is read below.
    CBCheckNum->SetItemIndex(0);
    ShowTimeRange(db.PeriodFrom.ToDateTime(), db.PeriodTo.ToDateTime());
    accounts_ = ImportAccounts(db);
    CBAccounts->Items().Clear();
    // With no account, Execute returns false without showing the dialog.
    if (accounts_.empty())
        return false;
    AddAccountItems(*CBAccounts, accounts_);
    importui::SelectAccount(CBAccounts, accounts_, accountId);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    CBDateFormat->SetText(settings.ReadString(kQifSection, u"DateFormat", CBDateFormat->Text()));
    // A stored index outside 0..2 and an encoding outside 0..3 are clamped.
    CBCheckNum->SetItemIndex(Clamp(settings.ReadInteger(kQifSection, u"CheckNumType", CBCheckNum->ItemIndex()), 0, 2));
    CBExportTransactions->SetChecked(settings.ReadInteger(kQifSection, u"ExportTransactions", 1) == 1);
    // Categories default to 0 when nothing is stored, which overrides the constructor's checked
    // state.
    CBExportCategories->SetChecked(settings.ReadInteger(kQifSection, u"ExportCategories", 0) == 1);
    // The example and the OK state are refreshed only after the stored options are in place.
    CBDateFormatChange();
    UpdateControls();
    CBEncoding->SetItemIndex(Clamp(encoding, 0, 3));

    if (ShowModal() != mrOk)
        return false;
    // The options are saved before the file is written, so they are kept even when writing fails.
    importui::WriteSetting(kQifSection, u"DateFormat", CBDateFormat->Text());
    importui::WriteSetting(kQifSection, u"CheckNumType", CBCheckNum->ItemIndex());
    importui::WriteSetting(kQifSection, u"ExportTransactions", CBExportTransactions->Checked() ? 1 : 0);
    importui::WriteSetting(kQifSection, u"ExportCategories", CBExportCategories->Checked() ? 1 : 0);

    // With no selection, max(0, ...) takes the first account.
    const uint64_t account = accounts_[static_cast<size_t>(std::max(0, CBAccounts->ItemIndex()))].Id();
    TQifExport options;
    options.dateFormat = CBDateFormat->Text();
    options.firstDay = kelbo::ADate::FromDateTime(RangeBegin);
    options.lastDay = kelbo::ADate::FromDateTime(RangeEnd);
    options.accountId = account;
    options.checkNumberSource = CBCheckNum->ItemIndex();
    options.exportCategories = CBExportCategories->Checked();
    options.exportTransactions = CBExportTransactions->Checked();
    kelbo::TTransactions rows;
    std::u16string error;
    bool written = false;
    {
        TBusyCursor busy;
        QueryQifExportRows(db, account, options.firstDay, options.lastDay, rows);
        // The balance at the end of the day before the first day: the first day's
        // transactions are written as records and must not count twice.
        options.openingBalance = QifOpeningBalance(db, account, options.firstDay);
        written = WriteQifFile(db, fileName, CBEncoding->ItemIndex(), rows, options, &error);
    }
    return ReportExport(written, fileName, error, successText_, openErrorText_);
}

// ---- CSV ---------------------------------------------------------------------------------

TFormExportToCSV::TFormExportToCSV(TComponent* owner) : TForm(owner)
{
    SetName(u"FormExportToCSV");
    SetCaption(u"Export to CSV");
    Font().SetName(GetUiFontName());
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poOwnerFormCenter);
    SetClientWidth(708);
    SetClientHeight(329);
    constexpr int kLabelWidth = 161;
    LbTimeRange = RightLabel(this, u"LbTimeRange", 8, 13, kLabelWidth);
    BtTimeRange = importui::Button(this, u"BtTimeRange", 184, 8, 211, mrNone);
    BtTimeRange->SetHeight(27);
    BtTimeRange->OnClick = [this](TObject*) { BtTimeRangeClick(); };
    LbAccount = RightLabel(this, u"LbAccount", 8, 54, kLabelWidth);
    CBAccounts = importui::Combo(this, u"CBAccounts", 184, 48, 211, TComboBoxStyle::csOwnerDrawFixed);
    CBAccounts->SetItemHeight(24);
    // Item 0 is the "<all>" entry, drawn as plain text without an account icon. Other items draw
    // accounts_[index], and indices outside accounts_ draw nothing.
    CBAccounts->OnDrawItem = [this](TWinControl* control, int index, const TRect& rect, TOwnerDrawState state) {
        TCanvas& c = *control->Canvas();
        if (index == 0) {
            c.Brush().SetStyle(TBrushStyle::bsSolid);
            c.Brush().SetColor((state & odSelected) ? clEntrySelection : clWhite);
            c.FillRect(rect);
            c.Brush().SetStyle(TBrushStyle::bsClear);
            c.Font().SetColor((state & odSelected) ? clHighlightText : clWindowText);
            c.TextOut(rect.Left + 4, rect.Top + (rect.Height() - c.TextHeight(u"W")) / 2, allAccountsText_);
        } else if (index > 0 && index < static_cast<int>(accounts_.size())) {
            DrawAccountComboItem(c, index, rect, state, accounts_[static_cast<size_t>(index)], SmallEntryIcons(),
                                 false);
        }
    };
    LbDateFormat = RightLabel(this, u"LbDateFormat", 8, 101, kLabelWidth);
    CBDateFormat = importui::Combo(this, u"CBDateFormat", 184, 97, 211, TComboBoxStyle::csDropDown);
    for (const char16_t* f : {u"dd/MM/yy", u"MM/dd/yy", u"dd.MM.yyyy", u"yyyy-mm-dd"})
        CBDateFormat->Items().Add(f);
    CBDateFormat->SetText(u"dd/MM/yy");
    CBDateFormat->OnChange = [this](TObject*) { CBDateFormatChange(); };
    LbDateFormatExample = importui::Label(this, u"LbDateFormatExample", 184, 123, 211);
    LbDateFormatExample->Font().SetColor(clEntryGrey);
    LbTimeFormat = RightLabel(this, u"LbTimeFormat", 8, 144, kLabelWidth);
    CBTimeFormat = importui::Combo(this, u"CBTimeFormat", 184, 140, 211, TComboBoxStyle::csDropDown);
    for (const char16_t* f : {u"HH:mm", u"HH:mm:ss", u"HH:mm ampm"})
        CBTimeFormat->Items().Add(f);
    CBTimeFormat->SetText(u"HH:mm");
    CBTimeFormat->OnChange = [this](TObject*) { CBTimeFormatChange(); };
    LbTimeFormatExample = importui::Label(this, u"LbTimeFormatExample", 184, 166, 211);
    LbTimeFormatExample->Font().SetColor(clEntryGrey);
    LbDecimalSeparator = RightLabel(this, u"LbDecimalSeparator", 8, 187, kLabelWidth);
    CBDecimalSeparator = importui::Combo(this, u"CBDecimalSeparator", 184, 183, 80, TComboBoxStyle::csDropDown);
    importui::FillDecimalSeparators(CBDecimalSeparator);
    LbDelimiter = RightLabel(this, u"LbDelimiter", 8, 227, kLabelWidth);
    CBDelimiter = importui::Combo(this, u"CBDelimiter", 184, 223, 80, TComboBoxStyle::csDropDown);
    // These delimiters are offered, but Execute forces ";" in mode 0.
    for (const char16_t* d : {u"TAB", u";", u","})
        CBDelimiter->Items().Add(d);
    CBDelimiter->SetText(u"TAB");
    LbEncoding = RightLabel(this, u"LbEncoding", 8, 267, kLabelWidth);
    CBEncoding = importui::Combo(this, u"CBEncoding", 184, 263, 211, TComboBoxStyle::csDropDownList);
    importui::FillExportEncodings(CBEncoding);
    CBEncoding->SetItemIndex(0);

    GBColumns = new TGroupBox(this);
    GBColumns->SetName(u"GBColumns");
    GBColumns->SetParent(this);
    GBColumns->SetBounds(416, 8, 284, 276);
    GBColumns->SetAnchors(akTop | akRight);
    ColumnsFrame1 = new TColumnsFrame(this);
    ColumnsFrame1->SetName(u"ColumnsFrame1");
    ColumnsFrame1->SetParent(GBColumns);
    ColumnsFrame1->SetAlign(TAlign::alClient);
    ColumnsFrame1->SetAlignWithMargins(true);
    ColumnsFrame1->SetMargins(8, 4, 8, 8);

    BtOK = importui::Button(this, u"BtOK", 494, 292, 100, mrOk);
    BtOK->SetDefault(true);
    BtOK->SetAnchors(akRight | akBottom);
    BtCancel = importui::Button(this, u"BtCancel", 600, 292, 100, mrCancel);
    BtCancel->SetCancel(true);
    BtCancel->SetAnchors(akRight | akBottom);
    monthNames_.assign(12, std::u16string());
}

void TFormExportToCSV::Localize()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    monthNames_ = MonthNames();
    BtOK->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    LbTimeRange->SetCaption(Translate(26001, u"Time interval"));
    LbAccount->SetCaption(Translate(409, u"Account"));
    LbDateFormat->SetCaption(Translate(18026, u"Date format"));
    LbTimeFormat->SetCaption(Translate(18036, u"Time format"));
    LbEncoding->SetCaption(Translate(18029, u"Encoding"));
    LbDecimalSeparator->SetCaption(Translate(18030, u"Decimal separator"));
    LbDelimiter->SetCaption(Translate(18006, u"Delimiter"));
    GBColumns->SetCaption(Translate(18020, u"Columns"));
    allAccountsText_ = Translate(18021, u"<all>");
    successText_ = Translate(18022, u"Export successful. Show file location?");
    openErrorText_ = Translate(18023, u"Can't open file:");
    // Modes 0, 1 and 2 give the csv, text and html captions; any other mode keeps the caption set
    // earlier.
    switch (Mode) {
    case 0: SetCaption(Translate(18031, u"Export to csv file")); break;
    case 1: SetCaption(Translate(18032, u"Export to text file")); break;
    case 2: SetCaption(Translate(18033, u"Export to html")); break;
    default: break;
    }
}

void TFormExportToCSV::ShowTimeRange(double first, double last)
{
    if (first > last)
        std::swap(first, last);
    RangeBegin = std::floor(first);
    RangeEnd = std::floor(last);
    BtTimeRange->SetCaption(FormatPeriod(RangeBegin, RangeEnd, monthNames_));
}

void TFormExportToCSV::BtTimeRangeClick()
{
    double begin = RangeBegin, end = RangeEnd;
    TObjectPtr<TFormCalendar> calendar(new TFormCalendar(this));
    // ShowTimeRange puts the two days in order itself, so the order in which they are passed does
    // not change the range.
    if (calendar->Execute(begin, end))
        ShowTimeRange(end, begin);
}

void TFormExportToCSV::CBDateFormatChange()
{
    // The current time is used, so formats that include a time show one.
    LbDateFormatExample->SetCaption(FormatDateAs(rtl::NowDateTime(), CBDateFormat->Text()));
}

void TFormExportToCSV::CBTimeFormatChange()
{
    LbTimeFormatExample->SetCaption(FormatDateAs(rtl::NowDateTime(), CBTimeFormat->Text()));
}

void TFormExportToCSV::ReadLayout(std::vector<Settings::TColumn>& columns)
{
    // Up to kExportColumnCount stored columns are read. Captions come from the database, and the
    // three ids listed are marked unavailable; Execute leaves those out of the file.
    GetSettingsStorage().ReadColumns(ColumnsSection, columns, kExportColumnCount);
    for (Settings::TColumn& c : columns) {
        c.Caption = ExportColumnTitle(*db_, static_cast<uint32_t>(c.Id));
        c.Unavailable = (c.Id == ccPercentage || c.Id == 30 || c.Id == 31) ? 1 : 0;
    }
}

bool TFormExportToCSV::Execute(const std::u16string& fileName, int mode, int encoding, uint64_t accountId)
{
    TDataBase& db = GetDatabase();
    if (!db.IsOpen())
        return false;
    db_ = &db;
    Mode = mode;
    std::vector<Settings::TColumn> layout;
    // The layout is read before Localize and then loaded into the columns frame.
    ReadLayout(layout);
    Localize();
    ColumnsFrame1->LoadColumns(ColumnsSection, layout);
    ShowTimeRange(db.PeriodFrom.ToDateTime(), db.PeriodTo.ToDateTime());

    const std::vector<kelbo::TAccount> offered = ImportAccounts(db);
    if (offered.empty())
        return false;
    // accounts_[0] is the "<all>" entry, in the database's default currency. Real accounts follow
    // from index 1, so a combo index equals an accounts_ index.
    kelbo::TAccount all;
    all.name = allAccountsText_;
    all.currencyId = db.DefaultCurrencyId;
    accounts_ = {all};
    accounts_.insert(accounts_.end(), offered.begin(), offered.end());
    CBAccounts->Items().Clear();
    AddAccountItems(*CBAccounts, accounts_);
    importui::SelectAccount(CBAccounts, offered, accountId, 1);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    CBDateFormat->SetText(settings.ReadString(kCsvSection, u"DateFormat", CBDateFormat->Text()));
    CBTimeFormat->SetText(settings.ReadString(kCsvSection, u"TimeFormat", CBTimeFormat->Text()));
    CBDecimalSeparator->SetText(settings.ReadString(kCsvSection, u"DecimalSeparator", CBDecimalSeparator->Text()));
    CBDelimiter->SetText(settings.ReadString(kCsvSection, u"Delimiter", CBDelimiter->Text()));
    CBDateFormatChange();
    CBTimeFormatChange();
    CBEncoding->SetItemIndex(Clamp(encoding, 0, 3));
    // Mode 0 replaces the stored delimiter with ";" and hides the control. The ";" is what OK
    // writes back.
    if (Mode == 0) {
        CBDelimiter->SetText(u";");
        CBDelimiter->SetVisible(false);
        LbDelimiter->SetVisible(false);
    }

    if (ShowModal() != mrOk)
        return false;
    // The frame saves its columns and ReadLayout reads them back, so the file follows the columns
    // as just set. Only visible and available columns go in.
    ColumnsFrame1->SaveColumns();
    importui::WriteSetting(kCsvSection, u"DateFormat", CBDateFormat->Text());
    importui::WriteSetting(kCsvSection, u"TimeFormat", CBTimeFormat->Text());
    importui::WriteSetting(kCsvSection, u"DecimalSeparator", CBDecimalSeparator->Text());
    importui::WriteSetting(kCsvSection, u"Delimiter", CBDelimiter->Text());

    ReadLayout(layout);
    std::vector<Settings::TColumn> columns;
    for (const Settings::TColumn& c : layout)
        if (c.Visible && !c.Unavailable)
            columns.push_back(c);
    CsvExportRequest request;
    request.FileName = fileName;
    request.Encoding = CBEncoding->ItemIndex();
    request.DateFormat = CBDateFormat->Text();
    request.TimeFormat = CBTimeFormat->Text();
    request.DecimalSeparator = importui::FirstChar(CBDecimalSeparator->Text(), u'.');
    request.Delimiter = importui::DelimiterOf(CBDelimiter->Text());
    // Entry 0 leaves AccountIds empty for all accounts. The query's currency is the chosen
    // entry's, which is the default currency for "<all>".
    const int selected = std::max(0, CBAccounts->ItemIndex());
    if (selected > 0)
        request.AccountIds = {accounts_[static_cast<size_t>(selected)].Id()};
    kelbo::TTransactions rows;
    std::u16string error;
    bool written = false;
    {
        TBusyCursor busy;
        db.QueryTransactions(rows, accounts_[static_cast<size_t>(selected)].currencyId,
                             kelbo::ADate::FromDateTime(RangeBegin), kelbo::ADate::FromDateTime(RangeEnd),
                             request.AccountIds, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
        request.Transactions = &rows;
        request.Columns = &columns;
        written = WriteCsvFile(db, request, &error);
    }
    return ReportExport(written, fileName, error, successText_, openErrorText_);
}

// ---- the main window's commands ----------------------------------------------------------

void ImportFileOfType(TForm* owner, int filterIndex, const std::u16string& path)
{
    // Filter 2 opens QIF and 3 opens OFX, and any other filter opens the CSV dialog: filter 4 as a
    // csv file (kind 0), others as a text file (kind 1). The dialogs' results are not used here.
    switch (filterIndex) {
    case 2: {
        TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
        dialog->Execute(path, 0);
        break;
    }
    case 3: {
        TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
        dialog->Execute(path, 0);
        break;
    }
    default: {
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        dialog->Execute(path, filterIndex == 4 ? 0 : 1, 0);
        break;
    }
    }
}

void ExportFileOfType(TForm* owner, int filterIndex, const std::u16string& path, int encoding)
{
    // Filter 1 exports QIF, and others export CSV: filter 2 in mode 0 (csv), others in mode 1
    // (text). No account is preselected.
    if (filterIndex == 1) {
        TObjectPtr<TFormExportToQIF> dialog(new TFormExportToQIF(owner));
        dialog->Execute(path, encoding, 0);
    } else {
        TObjectPtr<TFormExportToCSV> dialog(new TFormExportToCSV(owner));
        dialog->Execute(path, filterIndex == 2 ? 0 : 1, encoding, 0);
    }
}
