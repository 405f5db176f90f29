// The CSV and text import dialog: the file's rows in a preview grid, a column type
// for every column chosen from its header, the reading options kept in named
// profiles.
#include "exchange/dialogs/ImportDialogs.h"

#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"

#include <algorithm>
#include <optional>

using namespace vcl;
using namespace ExportUtils;

namespace {

// This settings section holds the window geometry and the list of profile names. Each profile's
// own options live in a section named by kProfilePrefix followed by the profile's name, e.g.
// "CSVImportProfile_Bank".
const std::u16string kWindowSection = u"CSVImport";
const std::u16string kProfilePrefix = u"CSVImportProfile_";
const std::u16string kProfileNameKey = u"ProfileName_";
const std::u16string kDefaultProfile = u"Default";
// kMinWidth is both the designed client width and the minimum passed to the geometry reader in
// Run. kMaxProfiles bounds Run's scan of stored profile names.
constexpr int kMinWidth = 817;
constexpr int kMinHeight = 400;
// FillGrid widens a field column from its contents only up to this many pixels.
// UpdateColumnHeaders may widen it further for a header title.
constexpr int kMaxCellWidth = 200;
constexpr int kMaxProfiles = 10000;

// An integer as the VCL reads one: optional blanks, a sign, digits; nothing else.
std::optional<int64_t> ReadInteger(const std::u16string& text)
{
    // Each character is checked before it is taken, so " -12" gives -12 and "+7" gives 7, while
    // "12 " and "1.5" give nothing because a trailing blank or a point is not a digit. The empty
    // string and a bare "-" also give nothing, since no digit follows.
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i >= text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        // The bound is tested before each multiplication, so value * 10 + 9 stays far below the
        // int64_t limit. A number of more than twelve digits is refused rather than wrapped.
        if (text[i] < u'0' || text[i] > u'9' || value > 100000000000LL)
            return std::nullopt;
        value = value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

// The row-number column and one column per field, narrow until measured.
void SetGridColumns(vt::TVirtualTreeColumns& columns, uint32_t fields)
{
    // Column 0 holds the row number and column k + 1 holds field k, so the loop makes fields + 1
    // columns. The row-number column is only visible and enabled. Field columns lose dragging, so
    // a header position always matches its field index.
    columns.Clear();
    for (uint32_t i = 0; i <= fields; ++i) {
        vt::TVirtualTreeColumn* c = columns.Add();
        c->SetMinWidth(8);
        c->SetWidth(i == 0 ? 16 : 48);
        c->SetOptions(i == 0 ? (vt::coVisible | vt::coEnabled) : (vt::kDefaultColumnOptions & ~vt::coDraggable));
    }
    columns[0]->SetText(u"#");
}

} // namespace

// Gives the header and menu caption of a column type id. The three custom types take the
// database's string properties 0, 1 and 2 as names. Any id not listed, e.g. one read from a stored
// profile, shows as "Column #" followed by its number.
std::u16string CsvImportColumnTitle(TDataBase& db, int32_t id)
{
    switch (id) {
    case ccNone: return Translate(19022, u"<none>");
    case ccName: return Translate(401, u"Name");
    case ccComment: return Translate(405, u"Comment");
    case ccDate: return Translate(400, u"Date");
    case ccAmount: return Translate(403, u"Amount");
    case ccCategory: return Translate(406, u"Category");
    case ccFamilyMember: return Translate(407, u"Family member");
    case ccPayee: return Translate(33107, u"Payee");
    case ccProject: return Translate(427, u"Project");
    case ccTags: return Translate(408, u"Tags");
    case ccAccount: return Translate(409, u"Account");
    case ccWithdrawAccount: return Translate(423, u"Withdraw account");
    case ccTargetAccount: return Translate(424, u"Target account");
    case ccDebit: return Translate(421, u"Debit");
    case ccCredit: return Translate(422, u"Credit");
    case ccPrice: return Translate(404, u"Price");
    case ccQuantity: return Translate(402, u"Quantity");
    case ccTax: return Translate(425, u"Tax/Discount");
    case ccAmountWoTax: return Translate(426, u"Amount (wo tax/discount)");
    case ccCustom1: return db.GetStringProperty(0);
    case ccCustomFlag: return db.GetStringProperty(1);
    case ccCustom2: return db.GetStringProperty(2);
    case ccStatus: return Translate(414, u"Status");
    case ccTime: return Translate(429, u"Time");
    default: return u"Column #" + rtl::IntToText(id);
    }
}

TFormImportFromCSV::TFormImportFromCSV(TComponent* owner) : TImportDialog(owner)
{
    SetName(u"FormImportFromCSV");
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetPosition(TPosition::poOwnerFormCenter);
    SetClientWidth(kMinWidth);
    SetClientHeight(520);
    // Width() and Height() include the border, so they are read only after the client size is set.
    designedWidth_ = Width();
    designedHeight_ = Height();
    // This order is the order of TypeMenu's items, built in Run. ccNone is first, and it is the
    // type every column starts with in ReadPreview.
    offeredTypes_ = {ccNone, ccName, ccComment, ccDate, ccTime, ccAmount, ccDebit, ccCredit, ccPrice, ccQuantity,
                     ccAccount, ccWithdrawAccount, ccTargetAccount, ccCategory, ccFamilyMember, ccPayee, ccProject,
                     ccTags, ccTax, ccAmountWoTax, ccStatus, ccCustom1, ccCustomFlag, ccCustom2};

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ImportButtonIcons");

    const int columnsX[4] = {12, 214, 416, 618};
    constexpr int kWidth = 188;
    // Places a caption and a combo in one of four columns 202 pixels apart and in one of two rows,
    // with the combo 18 pixels below its label. For example, column 2 and row 1 give the label at
    // (416, 62) and the combo at (416, 80).
    auto field = [&](TLabel*& label, const std::u16string& name, int column, int row, TComboBoxStyle style) {
        const int top = row == 0 ? 10 : 62;
        label = importui::Label(this, u"Lb" + name, columnsX[column], top, kWidth);
        return importui::Combo(this, u"CB" + name, columnsX[column], top + 18, kWidth, style);
    };
    CBProfile = field(LbProfile, u"Profile", 0, 0, TComboBoxStyle::csDropDown);
    // The profile combo gives up 32 pixels so the 28-pixel save button, placed at the column's
    // right end, fits beside it.
    CBProfile->SetWidth(kWidth - 32);
    // A profile is loaded when the user picks it from the list or ends an edit of the
    // field on its name (the field's completion included), not while the keys go on:
    // typing "Bank2" passes over "Bank" without loading it.
    CBProfile->OnSelect = [this](TObject*) { CBProfileChange(); };
    BtSaveProfile = importui::Button(this, u"BtSaveProfile", columnsX[0] + kWidth - 28, 27, 28, mrNone);
    BtSaveProfile->SetHeight(27);
    BtSaveProfile->SetImages(ButtonIcons);
    BtSaveProfile->SetImageIndex(6);
    BtSaveProfile->OnClick = [this](TObject*) { BtSaveProfileClick(); };

    CBEncoding = field(LbEncoding, u"Encoding", 1, 0, TComboBoxStyle::csDropDownList);
    importui::FillImportEncodings(CBEncoding);
    CBEncoding->SetItemIndex(0);
    CBEncoding->OnChange = [this](TObject*) { CBEncodingChange(); };
    CBDateFormat = field(LbDateFormat, u"DateFormat", 2, 0, TComboBoxStyle::csDropDown);
    for (const char16_t* f : {u"dd/MM/yy", u"MM/dd/yy", u"dd.MM.yyyy", u"yyyy-mm-dd"})
        CBDateFormat->Items().Add(f);
    CBDateFormat->SetText(u"dd/MM/yy");
    CBAccounts = field(LbAccount, u"Accounts", 3, 0, TComboBoxStyle::csOwnerDrawFixed);
    LbAccount->SetName(u"LbAccount");
    importui::MakeAccountList(CBAccounts, accounts_, 24);

    // First row is an edit with arrows, not a combo, so its label and edit are placed by hand at
    // the row-1 positions of column 0.
    LbFirstRow = importui::Label(this, u"LbFirstRow", columnsX[0], 62, kWidth);
    EdSkipRows = new TEdit(this);
    EdSkipRows->SetName(u"EdSkipRows");
    EdSkipRows->SetParent(this);
    EdSkipRows->SetBounds(columnsX[0], 80, 100, 25);
    EdSkipRows->SetText(u"1");
    RowUpDown = new TUpDown(this);
    RowUpDown->SetName(u"RowUpDown");
    RowUpDown->SetParent(this);
    // The arrows run from 1 to 32767 and write the edit's text through SetAssociate.
    // EdSkipRowsChange moves them back when a number is typed.
    RowUpDown->SetMin(1);
    RowUpDown->SetMax(32767);
    RowUpDown->SetPosition(1);
    RowUpDown->SetAssociate(EdSkipRows);
    EdSkipRows->OnChange = [this](TObject*) { EdSkipRowsChange(); };

    CBDelimiter = field(LbDelimiter, u"Delimiter", 1, 1, TComboBoxStyle::csDropDown);
    // Each known delimiter is listed by its display text, and Delimiter() turns the chosen text
    // back into a character.
    for (char16_t d : kCsvDelimiters)
        CBDelimiter->Items().Add(importui::DelimiterText(d));
    CBDelimiter->SetText(u"TAB");
    CBDelimiter->OnChange = [this](TObject*) { CBDelimiterChange(); };
    CBTimeFormat = field(LbTimeFormat, u"TimeFormat", 2, 1, TComboBoxStyle::csDropDown);
    for (const char16_t* f : {u"HH:mm", u"HH:mm:ss", u"HH:mm ampm"})
        CBTimeFormat->Items().Add(f);
    CBTimeFormat->SetText(u"HH:mm");
    CBDecimalSeparator = field(LbDecimalSeparator, u"DecimalSeparator", 3, 1, TComboBoxStyle::csDropDown);
    importui::FillDecimalSeparators(CBDecimalSeparator);

    LbPreview = importui::Label(this, u"LbPreview", 12, 116, kMinWidth - 24);
    PreviewGrid = new vt::TVirtualDrawTree(this);
    PreviewGrid->SetName(u"PreviewGrid");
    PreviewGrid->SetParent(this);
    // The grid fills the space between the options (top 136) and the 84-pixel bottom band. Through
    // akAll it grows with the window.
    PreviewGrid->SetBounds(12, 136, kMinWidth - 24, ClientHeight() - 136 - 84);
    PreviewGrid->SetAnchors(akAll);
    // Each node's data is a uint32_t index into rows_, written by FillGrid and read by DrawCell.
    PreviewGrid->SetNodeDataType<uint32_t>();
    PreviewGrid->SetDefaultNodeHeight(22);
    PreviewGrid->SetPaintOptions(vt::toHideFocusRect | vt::toThemeAware);
    PreviewGrid->SetSelectionOptions(vt::toFullRowSelect);
    PreviewGrid->SetIndent(0);
    PreviewGrid->SetMargin(0);
    PreviewGrid->Header().SetOptions(vt::hoVisible | vt::hoColumnResize | vt::hoHotTrack);
    PreviewGrid->Header().SetHeight(24);
    PreviewGrid->OnDrawNode = [this](vt::TBaseVirtualTree*, const vt::TVTPaintInfo& info) { DrawCell(info); };
    // Only left clicks open the type menu; PreviewGridHeaderClick also ignores the row-number
    // column.
    PreviewGrid->OnHeaderClick = [this](vt::TVTHeader*, const vt::TVTHeaderHitInfo& hit) {
        if (hit.Button == TMouseButton::mbLeft)
            PreviewGridHeaderClick(hit.Column);
    };

    TypeMenu = new TPopupMenu(this);
    TypeMenu->SetName(u"TypeMenu");

    PlaceBottomRow(kMinWidth, ClientHeight(), ClientHeight() - 74);
    // The duplicates box keeps to the lower left when the window is resized.
    CBDuplicates->SetAnchors(akLeft | akBottom);
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    // The grid starts with one empty, disabled field column until Run reads the file.
    ResetPreviewGrid();
}

void TFormImportFromCSV::Localize()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    const int gridSize = GetSettingsStorage().FontSize;
    PreviewGrid->Font().SetSize(gridSize);
    PreviewGrid->Header().Font().SetSize(gridSize);
    texts_.Localize();
    // fileKind_ 0 gives the csv caption and 1 the text caption.
    SetCaption(fileKind_ == 0 ? Translate(19028, u"Import from csv file") : Translate(19029, u"Import from text file"));
    LbProfile->SetCaption(Translate(19035, u"Profile"));
    LbEncoding->SetCaption(Translate(18029, u"Encoding"));
    LbDateFormat->SetCaption(Translate(18026, u"Date format"));
    LbAccount->SetCaption(Translate(43, u"Default account"));
    LbFirstRow->SetCaption(Translate(19018, u"First row"));
    LbDelimiter->SetCaption(Translate(18006, u"Delimiter"));
    LbTimeFormat->SetCaption(Translate(18036, u"Time format"));
    LbDecimalSeparator->SetCaption(Translate(18030, u"Decimal separator"));
    LbPreview->SetCaption(Translate(19008, u"Preview") + u" (" +
                          Translate(19034, u"click to column caption to set it type") + u")");
    CBDuplicates->SetCaption(Translate(19024, u"Detect duplicates"));
    BtOK->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    // Refilling the list replaces its items with translated texts, so the chosen index is saved
    // first and set again afterwards.
    const int encoding = CBEncoding->ItemIndex();
    importui::FillImportEncodings(CBEncoding);
    CBEncoding->SetItemIndex(encoding);
}

bool TFormImportFromCSV::Execute(const std::u16string& fileName, int fileKind, uint64_t accountId)
{
    // Any nonzero kind becomes 1. Run is reached only when Start succeeds.
    fileKind_ = fileKind == 0 ? 0 : 1;
    return Start(fileName, CBAccounts, accountId) && Run();
}

bool TFormImportFromCSV::Run()
{
    if (!db_)
        return false;
    importui::ReadWindowGeometry(*this, kWindowSection, kMinWidth, kMinHeight);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Default is always listed, even when storage holds no names. Names are read from
    // ProfileName_0, ProfileName_1 and so on up to the first empty or missing key, so a gap hides
    // every later name.
    profileNames_ = {kDefaultProfile};
    for (int n = 0; n < kMaxProfiles; ++n) {
        const std::u16string name = settings.ReadString(kWindowSection, kProfileNameKey + rtl::IntToText(n), u"");
        if (name.empty())
            break;
        profileNames_.insert(name);
    }
    FillProfileCombo();
    // section_ points at Default's section, so ReadPreview takes its column types from there until
    // another profile is loaded.
    CBProfile->SetText(kDefaultProfile);
    section_ = kProfilePrefix + kDefaultProfile;
    Localize();
    // The menu is rebuilt on each run. Each item's Tag holds the column type id, which
    // TypeMenuClick copies into columnTypes_.
    TypeMenu->Items()->Clear();
    for (size_t k = 0; k < offeredTypes_.size(); ++k) {
        auto* item = new TMenuItem(this);
        item->SetName(u"TypeMenuItem_" + rtl::UIntToText(k));
        item->SetCaption(CsvImportColumnTitle(*db_, offeredTypes_[k]));
        item->SetTag(offeredTypes_[k]);
        item->OnClick = [this](TObject* sender) { TypeMenuClick(dynamic_cast<TMenuItem*>(sender)); };
        TypeMenu->Items()->Add(item);
    }
    // With no account, Run returns before initialized_ is set, so no preview is read.
    if (accounts_.empty())
        return false;

    // initialized_ must be set before this call: RefreshPreview returns at once while it is false.
    // This first load is what reads the file for the preview.
    initialized_ = true;
    CBProfileChange();
    if (ShowModal() != mrOk)
        return false;
    // On OK the options are saved under the name now in the field, which also lists a newly typed
    // name, and only then is the import finished.
    SaveProfile();
    FinishImport();
    return true;
}

void TFormImportFromCSV::FormClose()
{
    // Geometry and every profile name, Default among them, are written whenever the window closes,
    // whatever its result.
    importui::WriteWindowGeometry(*this, kWindowSection);
    WriteProfileNames();
}

void TFormImportFromCSV::WriteProfileNames()
{
    // Names go to ProfileName_0 onwards in the iteration order of profileNames_. This unbroken
    // numbering is what lets Run, which stops at the first empty key, read all of them back.
    int n = 0;
    for (const std::u16string& name : profileNames_)
        importui::WriteSetting(kWindowSection, kProfileNameKey + rtl::IntToText(n++), name);
}

void TFormImportFromCSV::FillProfileCombo()
{
    // Clearing the items may change the field's text, so the typed text is kept and put back.
    const std::u16string text = CBProfile->Text();
    CBProfile->Items().Clear();
    for (const std::u16string& name : profileNames_)
        CBProfile->Items().Add(name);
    CBProfile->SetText(text);
}

uint32_t TFormImportFromCSV::FirstRow() const
{
    // Text that is not an integer gives 1, the first row.
    const std::optional<int64_t> value = ReadInteger(EdSkipRows->Text());
    if (!value)
        return 1;
    return static_cast<uint32_t>(*value); // compared unsigned, as the mapping does
}

char16_t TFormImportFromCSV::Delimiter() const
{
    return importui::DelimiterOf(CBDelimiter->Text());
}

// ---- profiles ----------------------------------------------------------------------------

void TFormImportFromCSV::CBProfileChange()
{
    const std::u16string name = CBProfile->Text();
    if (profileNames_.count(name) == 0)
        return; // a new name typed: nothing until it is saved
    // The types are cleared so that ReadPreview takes every column's type from the new profile's
    // ColType_ keys, not from the profile left.
    columnTypes_.clear();
    section_ = kProfilePrefix + name;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // loadingProfile_ stops EdSkipRowsChange from acting on the first-row text set below; the
    // preview is read once, at the end.
    loadingProfile_ = true;
    // A stored encoding outside 0..4 is clamped, and a profile without one keeps the current
    // choice.
    CBEncoding->SetItemIndex(Clamp(settings.ReadInteger(section_, u"Encoding", CBEncoding->ItemIndex()), 0, 4));
    // A profile that holds no delimiter or first row (one never saved) takes what
    // the start of the file suggests: the delimiter that splits its first lines
    // evenly (";" when none does), and the second row when the first holds names.
    const bool delimiterKept = importui::HasSetting(section_, u"Delimiter");
    const bool firstRowKept = importui::HasSetting(section_, u"FirstRow");
    std::u16string delimiter = settings.ReadString(section_, u"Delimiter", u";");
    int firstRow = settings.ReadInteger(section_, u"FirstRow", 1);
    if (!delimiterKept || !firstRowKept) {
        // The proposal reads the file in the encoding just set. A kept delimiter is passed in as
        // its character, otherwise 0 is passed.
        const TCsvLayout layout = ProposeCsvLayout(fileName_, CBEncoding->ItemIndex(), kCsvDelimiters,
                                                   delimiterKept ? importui::DelimiterOf(delimiter) : 0);
        if (!delimiterKept && layout.delimiter != 0)
            delimiter = importui::DelimiterText(layout.delimiter);
        if (!firstRowKept)
            firstRow = static_cast<int>(layout.firstRow);
    }
    CBDelimiter->SetText(delimiter);
    CBDateFormat->SetText(settings.ReadString(section_, u"DateFormat", CBDateFormat->Text()));
    CBDecimalSeparator->SetText(settings.ReadString(section_, u"DecimalSeparator", CBDecimalSeparator->Text()));
    // A stored 0 becomes 1 and 50000 becomes 10000 before the value reaches the arrows and the
    // edit.
    firstRow = Clamp(firstRow, 1, 10000);
    RowUpDown->SetPosition(firstRow);
    EdSkipRows->SetText(rtl::IntToText(firstRow));
    // Matching lastFirstRow_ to the shown number means a later edit counts as a change only when
    // it differs.
    lastFirstRow_ = static_cast<uint32_t>(firstRow);
    loadingProfile_ = false;
    RefreshPreview();
}

void TFormImportFromCSV::SaveProfile()
{
    const std::u16string name = CBProfile->Text();
    // With an empty profile name nothing is saved.
    if (name.empty())
        return;
    // The second member of insert's result tells whether the name is new; only then is the combo
    // refilled.
    if (profileNames_.insert(name).second)
        FillProfileCombo();
    // section_ follows the saved name, so the next ReadPreview reads column types from it.
    section_ = kProfilePrefix + name;
    importui::WriteSetting(section_, u"Encoding", CBEncoding->ItemIndex());
    importui::WriteSetting(section_, u"Delimiter", CBDelimiter->Text());
    importui::WriteSetting(section_, u"DateFormat", CBDateFormat->Text());
    importui::WriteSetting(section_, u"DecimalSeparator", CBDecimalSeparator->Text());
    importui::WriteSetting(section_, u"FirstRow", RowUpDown->Position());
    // One ColType_i key is written for each read column: ColType_0, ColType_1 and so on.
    for (size_t i = 0; i < columnTypes_.size(); ++i)
        importui::WriteSetting(section_, u"ColType_" + rtl::UIntToText(i), columnTypes_[i]);
    // The names go with every saved profile, so that one saved by an import is
    // listed at the next opening even if the window is not closed normally.
    WriteProfileNames();
}

void TFormImportFromCSV::BtSaveProfileClick() { SaveProfile(); }

// ---- the preview grid --------------------------------------------------------------------

void TFormImportFromCSV::ResetPreviewGrid()
{
    PreviewGrid->Clear();
    vt::TVirtualTreeColumns& columns = PreviewGrid->Header().Columns();
    columns.BeginUpdate();
    SetGridColumns(columns, 1);
    columns.EndUpdate();
    PreviewGrid->SetEnabled(false);
    // With firstShown_ at 0, row numbers are counted from the top while the grid is empty.
    firstShown_ = 0;
}

void TFormImportFromCSV::RefreshPreview()
{
    // Changes made before Run sets initialized_ read nothing.
    if (!initialized_)
        return;
    if (Busy()) {
        refreshPending_ = true; // a change made while the file is read: read it again after
        return;
    }
    // The loop reads again for as long as a change arrived during the last read, e.g. a delimiter
    // picked while the progress runs. This way the grid ends matching the latest options.
    do {
        refreshPending_ = false;
        ReadPreview();
    } while (refreshPending_);
}

void TFormImportFromCSV::ReadPreview()
{
    // Everything is cleared first, so a failed or cancelled read leaves no rows from an earlier
    // file or earlier options.
    ResetPreviewGrid();
    rows_.clear();
    rowLines_.clear();
    columnCount_ = 0;
    readReport_ = TImportReport();
    readOk_ = false;

    // The options and the path are copied into locals, so the worker never touches a control.
    const char16_t delimiter = Delimiter();
    const int encoding = CBEncoding->ItemIndex();
    const std::u16string path = fileName_;
    CsvRows rows;
    std::vector<uint32_t> lines;
    uint32_t count = 0;
    // While busy, RefreshPreview only marks a refresh as pending.
    SetBusy(true, true);
    Progress->Begin(Translate(19040, u"Reading the file..."));
    bool ok = false;
    {
        // The worker fills the three locals; they are read only after it ended.
        TImportWorker worker([&rows, &lines, &count, delimiter, encoding, path](TImportWorker& w) {
            TCsvRowReader reader(delimiter);
            if (!reader.Open(TTextSource::File(path), encoding, w.Report()))
                return false;
            CsvRow row;
            while (reader.Next(row, w.Report())) {
                w.CheckCancel();
                count = std::max(count, static_cast<uint32_t>(row.size()));
                rows.push_back(std::move(row));
                lines.push_back(reader.RowLine());
            }
            return true;
        });
        // The file size scales the progress. The batch callback does nothing, since the rows are
        // gathered in the locals above.
        ok = Progress->RunWorker(worker, ImportFileSize(path), [](TImportWorker::TBatch&) {});
        // The report is copied whether or not the read succeeded, so BuildCandidates can show its
        // error. An exception's text is used only when the worker gave no error of its own.
        readReport_.missing = worker.Report().missing;
        readReport_.error = worker.Report().error;
        readReport_.problems = worker.Report().problems;
        if (!ok && readReport_.error.empty() && !worker.FatalException().empty())
            readReport_.error = rtl::FromUtf8(worker.FatalException());
    }
    const bool cancelled = Progress->Cancelled();
    // A read with no rows, or with rows that hold no field (count 0), counts as failed and leaves
    // readOk_ false.
    if (!ok || cancelled || rows.empty() || count == 0) {
        SetBusy(false);
        return; // the grid stays reset and disabled
    }
    rows_ = std::move(rows);
    rowLines_ = std::move(lines);
    columnCount_ = count;
    readOk_ = true;
    // Types picked in the menu stay for columns that still exist, and extra entries go when the
    // file has fewer columns. Every column left at ccNone takes the profile's stored type. For
    // example, {Date, None} on a three-column file, with ColType_1 = Amount stored, becomes {Date,
    // Amount, stored type or None}.
    columnTypes_.resize(columnCount_, ccNone);
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    for (size_t i = 0; i < columnTypes_.size(); ++i)
        if (columnTypes_[i] == ccNone)
            columnTypes_[i] = settings.ReadInteger(section_, u"ColType_" + rtl::UIntToText(i), ccNone);
    FillGrid();
    SetBusy(false);
}

void TFormImportFromCSV::FillGrid()
{
    PreviewGrid->Clear();
    if (rows_.empty() || columnCount_ == 0)
        return;
    vt::TVirtualTreeColumns& columns = PreviewGrid->Header().Columns();
    columns.BeginUpdate();
    SetGridColumns(columns, columnCount_);

    TCanvas& canvas = *PreviewGrid->Canvas(); // measures as the grid paints
    canvas.Font().Assign(PreviewGrid->Font());
    auto widen = [&](int column, int width) {
        // A column grows to the measured width plus 12 of padding, capped at kMaxCellWidth, and
        // never shrinks. A text 50 wide gives 62, and one 300 wide gives 200.
        const int wanted = std::min(width + 12, kMaxCellWidth);
        if (columns[column]->Width() < wanted)
            columns[column]->SetWidth(wanted);
    };
    const uint32_t first = FirstRow();
    // Rows are numbered from 1. First row 3 of 10 read rows gives firstShown_ 2 and nodes for
    // indices 2..9. A first row past the last read row gives rows_.size() and an empty grid.
    firstShown_ = first == 0 ? 0 : std::min<size_t>(first - 1, rows_.size());
    // The widest row number is the last one; of the fields, the widest few of each
    // column are measured.
    if (firstShown_ < rows_.size())
        widen(0, canvas.TextWidth(rtl::UIntToText(rows_.size())));
    TColumnTexts texts(canvas);
    Progress->SetText(Translate(19042, u"Preparing the preview..."));
    PreviewGrid->BeginUpdate();
    // Only the rows shown, from firstShown_ on, are offered to texts for measuring.
    for (size_t i = firstShown_; i < rows_.size(); ++i) {
        vt::PVirtualNode node = PreviewGrid->AddChild(nullptr);
        *PreviewGrid->GetNodeData<uint32_t>(node) = static_cast<uint32_t>(i);
        const CsvRow& row = rows_[i];
        for (size_t k = 0; k < row.size(); ++k)
            texts.Offer(k, row[k]);
        // Progress is updated once every 64 rows, at i = 63, 127 and so on.
        if ((i & 63) == 63) {
            Progress->SetFraction(static_cast<double>(i) / static_cast<double>(rows_.size()));
            Progress->Step(); // a Cancel here only ends the reading of the next refresh
        }
    }
    PreviewGrid->EndUpdate();
    // Field column k is grid column k + 1.
    for (uint32_t k = 0; k < columnCount_; ++k)
        widen(static_cast<int>(k) + 1, texts.Widest(k));
    columns.EndUpdate();
    // Titles are set after the content widths, so a title wider than the contents widens its
    // column again.
    UpdateColumnHeaders();
    PreviewGrid->SetEnabled(true);
}

void TFormImportFromCSV::UpdateColumnHeaders()
{
    vt::TVirtualTreeColumns& columns = PreviewGrid->Header().Columns();
    TCanvas& canvas = *PreviewGrid->Canvas(); // measures as the grid paints
    canvas.Font().Assign(PreviewGrid->Font());
    for (size_t i = 0; i < columnTypes_.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        // When columnTypes_ holds more entries than the grid has field columns, e.g. after a
        // failed read left only the reset grid, the rest are skipped.
        if (column >= columns.Count())
            break;
        const std::u16string title = CsvImportColumnTitle(*db_, columnTypes_[i]);
        columns[column]->SetText(title);
        // Unlike FillGrid's widening, a title's width is not capped.
        const int wanted = canvas.TextWidth(title) + 12;
        if (columns[column]->Width() < wanted)
            columns[column]->SetWidth(wanted);
    }
    PreviewGrid->Header().Invalidate();
}

size_t TFormImportFromCSV::ShownRowCount() const { return PreviewGrid->TotalCount(); }

uint32_t TFormImportFromCSV::ShownRowNumber(size_t i) const
{
    // Maps a position among the shown nodes to the file's 1-based row number: with firstShown_ 2,
    // position 0 gives 3. Positions past the shown nodes or the read rows give 0.
    const size_t index = firstShown_ + i;
    return i < ShownRowCount() && index < rows_.size() ? static_cast<uint32_t>(index + 1) : 0;
}

void TFormImportFromCSV::DrawCell(const vt::TVTPaintInfo& info)
{
    const uint32_t* index = PreviewGrid->GetNodeData<uint32_t>(info.Node);
    // An index past rows_ draws nothing.
    if (!index || *index >= rows_.size())
        return;
    TCanvas& c = *info.Canvas;
    const TRect cell = info.CellRect;
    const bool selected = PreviewGrid->Selected(info.Node);
    // shown counts from the first shown row, so the stripes start white at the top whatever the
    // first row.
    const size_t shown = *index - firstShown_;
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    if (info.Column == 0)
        c.Brush().SetColor(clBtnFace);
    else
        c.Brush().SetColor(selected ? clEntrySelection : (shown % 2 == 0 ? clWhite : RGB(245, 245, 245)));
    c.FillRect(cell);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Font().SetColor(selected && info.Column != 0 ? clHighlightText : clWindowText);
    // The text is centred vertically on the height of "W".
    const int y = cell.Top + (cell.Height() - c.TextHeight(u"W")) / 2;
    if (info.Column == 0) {
        c.Font().SetColor(clEntryGrey);
        // index + 1 matches the 1-based numbering used for rows everywhere else in the dialog.
        c.TextRect(cell, cell.Left + 4, y, rtl::UIntToText(*index + 1));
    } else {
        const CsvRow& row = rows_[*index];
        const size_t k = static_cast<size_t>(info.Column - 1);
        // A row with fewer fields than columnCount_ leaves its remaining cells blank.
        if (k < row.size())
            c.TextRect(cell, cell.Left + 5, y, row[k]);
    }
    // A light line along each cell's bottom and right edge draws the grid lines.
    c.Pen().SetColor(RGB(220, 220, 220));
    c.MoveTo(cell.Left, cell.Bottom - 1);
    c.LineTo(cell.Right - 1, cell.Bottom - 1);
    c.LineTo(cell.Right - 1, cell.Top - 1);
}

// ---- handlers ----------------------------------------------------------------------------

void TFormImportFromCSV::CBDelimiterChange() { RefreshPreview(); }

void TFormImportFromCSV::CBEncodingChange() { RefreshPreview(); }

void TFormImportFromCSV::EdSkipRowsChange()
{
    if (loadingProfile_)
        return;
    const std::optional<int64_t> value = ReadInteger(EdSkipRows->Text());
    const int64_t number = value.value_or(0);
    // Zero and text that is not a number both give 0 here, and the edit is set back to the last
    // accepted number. If that raises this handler again, the check below finds the number equal
    // and stops.
    if (number == 0) {
        EdSkipRows->SetText(rtl::UIntToText(lastFirstRow_)); // the change is undone
        return;
    }
    if (static_cast<uint32_t>(number) == lastFirstRow_)
        return;
    lastFirstRow_ = static_cast<uint32_t>(number);
    // The arrows follow only numbers inside their 1..32767 range.
    if (number >= 1 && number <= 32767)
        RowUpDown->SetPosition(static_cast<int>(number));
    if (!initialized_)
        return;
    // While a read runs, or when no successful read is at hand, the whole file is read again.
    // Otherwise only FillGrid runs, since the first row changes only which read rows are shown.
    if (Busy() || !readOk_) {
        RefreshPreview();
        return;
    }
    // The rows are read already: only the rows shown change.
    SetBusy(true, true);
    Progress->Begin(Translate(19042, u"Preparing the preview..."));
    FillGrid();
    SetBusy(false);
}

void TFormImportFromCSV::PreviewGridHeaderClick(int column)
{
    // Column 0 holds row numbers and has no type; a disabled grid has nothing to type.
    // clickedColumn_ tells TypeMenuClick which column the menu was opened for.
    if (column <= 0 || !PreviewGrid->Enabled())
        return;
    clickedColumn_ = column;
    const TPoint at = Screen->CursorPos();
    TypeMenu->Popup(at.X, at.Y);
}

void TFormImportFromCSV::TypeMenuClick(TMenuItem* item)
{
    if (!item || clickedColumn_ <= 0)
        return;
    // Grid column c maps to field c - 1. A column beyond columnTypes_ only has its headers
    // redrawn.
    const size_t k = static_cast<size_t>(clickedColumn_ - 1);
    if (k < columnTypes_.size())
        columnTypes_[k] = static_cast<int32_t>(item->Tag());
    UpdateColumnHeaders();
}

// ---- OK ----------------------------------------------------------------------------------

TImportDialog::TBuild TFormImportFromCSV::BuildCandidates()
{
    if (!readOk_ || rows_.empty() || columnTypes_.empty()) {
        // The reading error is preferred; without one, a general message is shown.
        failure_ = !readReport_.error.empty() ? readReport_.error
                                              : Translate(19048, u"The file holds no rows that can be imported.");
        return TBuild::Failed;
    }
    const kelbo::TAccount* account = ChosenAccount(CBAccounts);
    // When no account is chosen, the build ends as cancelled rather than failed.
    if (!account)
        return TBuild::Cancelled;
    TCsvMapping mapping;
    mapping.columnTypes = columnTypes_;
    mapping.firstRow = FirstRow();
    mapping.dateFormat = CBDateFormat->Text();
    mapping.timeFormat = CBTimeFormat->Text();
    mapping.decimalSeparator = importui::FirstChar(CBDecimalSeparator->Text(), u'.');
    TCsvMapper mapper(mapping);
    // Survey sees every row before any row is mapped.
    mapper.Survey(rows_);
    TCsvImportOptions options;
    options.defaultAccountId = account->Id();
    options.accounts = accounts_;
    options.newEntries = newEntries_.get();
    TCsvCandidateBuilder builder(*db_, options);
    TImportReport mapped;
    TCandidateBlocks built;
    Progress->Begin(Translate(19043, u"Building the transactions..."));
    if (!Progress->Turn())
        return TBuild::Cancelled;
    ImportTransactionInfo record;
    // Every read row is offered to the mapper with its 1-based number and file line. Rows the
    // mapper rejects are left out, and its problems gather in mapped.
    for (size_t i = 0; i < rows_.size(); ++i) {
        const uint32_t number = static_cast<uint32_t>(i + 1);
        // When no line was recorded for a row, its row number is used as the line.
        const uint32_t line = i < rowLines_.size() ? rowLines_[i] : number;
        if (mapper.Map(rows_[i], number, line, record, mapped))
            built.Add(builder.Build(record));
        if ((i & 63) == 63)
            Progress->SetFraction(static_cast<double>(i) / static_cast<double>(rows_.size()));
        // A false Step ends the build as cancelled before anything is moved into candidates_.
        if (!Progress->Step())
            return TBuild::Cancelled;
    }
    // Reading problems and mapping problems are kept together. The result then depends on whether
    // the built blocks move into candidates_ without a cancel.
    problems_ = MergedProblems(readReport_.problems, mapped.problems);
    return built.Into(candidates_, *Progress) ? TBuild::Built : TBuild::Cancelled;
}
