/*
 * Builds the application-settings dialog in code, fills it from the settings storage and the open
 * database, and writes it back when the dialog closes with OK. Execute runs Localize first, then
 * loads each control, shows the form modally and calls Write only after OK. Localize rewrites
 * combo items in place and keeps their selection, so it can run after the values are set. The
 * synchronisation boxes act at once through SyncChannel in their click handlers. SetCheckedQuietly
 * raises updating_ so that the handlers return early when UpdateSyncControls checks or unchecks
 * those boxes itself. firstDayLoaded_ carries the weekday read in Execute over to Write.
 */
#include "shell/ApplicationSettings.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "services/Clamp.h"
#include "services/Folders.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "services/SharedHeaderConstants.h"
#include "shell/DialogParts.h"
#include "shell/EntryDrawing.h"
#include "shell/SyncChannel.h"
#include "storage/DataBase.h"
#include "sync/CloudClient.h"

using namespace vcl;

namespace {

// Only the font size is written under "Main"; every other program-wide value goes under
// "Settings".
const std::u16string kMainSection = u"Main";
const std::u16string kSettings = u"Settings";
// Left untranslated: Localize sets it as it stands, and UpdateSyncControls appends the linked
// account to it.
const std::u16string kDropboxCaption = u"Dropbox sync (deprecated)";
// Font sizes 7 to 13 map to CBFontSize items 0 to 6 by subtracting kSmallestFont, so size 10 is
// item 3.
constexpr int kSmallestFont = 7;
constexpr int kLargestFont = 13;

// Layout of a group: a label on the left, its control on the right.
constexpr int kRow = 30;
// Each group puts its labels at kLabelLeft and its controls at kControlLeft, so the controls of a
// group line up in one column.
constexpr int kLabelLeft = 10;
constexpr int kControlLeft = 150;
constexpr int kControlWidth = 150;

// The form owns the group and frees it; the group is parented to the form itself.
TGroupBox* AddGroup(TForm& form, const std::u16string& name, int left, int top, int width, int height)
{
    auto* group = new TGroupBox(&form);
    group->SetName(name);
    group->SetParent(&form);
    group->SetBounds(left, top, width, height);
    return group;
}

// A label before the control of its row.
TLabel* AddRowLabel(TForm& form, TWinControl* parent, const std::u16string& name, int top)
{
    // The label sits 4 pixels below the row's top so that its text lines up with the taller combo
    // beside it.
    return AddLabel(form, name, kLabelLeft, top + 4, parent);
}

// The combo is owned by the form but parented to the group that shows it; its items are added in
// the order given.
TComboBox* AddCombo(TForm& form, TWinControl* parent, const std::u16string& name, int top, TComboBoxStyle style,
                    std::initializer_list<const char16_t*> items)
{
    auto* combo = new TComboBox(&form);
    combo->SetName(name);
    combo->SetParent(parent);
    combo->SetStyle(style);
    combo->SetBounds(kControlLeft, top, kControlWidth, 26);
    for (const char16_t* item : items)
        combo->Items().Add(item);
    return combo;
}

TCheckBox* AddCheck(TForm& form, TWinControl* parent, const std::u16string& name, int left, int top, int width)
{
    auto* box = new TCheckBox(&form);
    box->SetName(name);
    box->SetParent(parent);
    box->SetBounds(left, top, width, 24);
    return box;
}

TButton* AddButton(TForm& form, TWinControl* parent, const std::u16string& name, int left, int top, int width)
{
    auto* button = new TButton(&form);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, top, width, 28);
    return button;
}

// The first character of a separator box, or the locale's separator when it is empty.
char16_t SeparatorOf(const std::u16string& text, char16_t localeSeparator)
{
    // Only the first character counts; both separator boxes are limited to one character anyway.
    // An empty box with a locale separator of '.' gives '.'.
    return text.empty() ? localeSeparator : text[0];
}

// The section is the database id written as decimal text, so each database keeps its own
// exchange-rate switch in the settings storage.
std::u16string DatabaseSection() { return rtl::UIntToText(GetDatabase().header.databaseId); }

} // namespace

// This is a plain, case-sensitive prefix test. With a data folder of "C:/Data/", the folder
// "C:/Data/Backup/" becomes "../Backup/", while "D:/Backup/" is returned unchanged. An empty data
// folder leaves every text as it is.
std::u16string RelativeBackupFolder(const std::u16string& folder)
{
    const std::u16string data = GetDataFolder();
    if (!data.empty() && folder.compare(0, data.size(), data) == 0)
        return u"../" + folder.substr(data.size());
    return folder;
}

// The stored path's separators are normalised before its file name is taken. An exact file-name
// match returns at once. A substring match is only remembered, so a later exact match still wins.
// For the items {"English", "Deutsch"} and the stored path "Lang\English.txt", the result is 0.
int FindLanguageItem(const std::vector<std::u16string>& items, const std::u16string& storedPath)
{
    const std::u16string storedName = rtl::FileNameOf(rtl::NormalizeSeparators(storedPath));
    int found = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::u16string file = items[i] + u".txt";
        if (file == storedName)
            return static_cast<int>(i);
        if (storedPath.find(file) != std::u16string::npos)
            found = static_cast<int>(i);
    }
    return found;
}

// Creates and places every control but sets no captions: Localize gives them their text on each
// Execute.
TFormApplicationSettings::TFormApplicationSettings(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormApplicationSettings", 700, 408);

    // View settings, on the left.
    GBView = AddGroup(*this, u"GBView", 12, 10, 318, 344);
    LbLanguage = AddRowLabel(*this, GBView, u"LbLanguage", 8);
    // Its items come from FillLanguages, which runs on each Execute.
    CBLanguage = AddCombo(*this, GBView, u"CBLanguage", 8, TComboBoxStyle::csDropDownList, {});
    CBLanguage->SetDropDownCount(20);
    LbDateFormat = AddRowLabel(*this, GBView, u"LbDateFormat", 8 + kRow);
    CBDateFormat = AddCombo(*this, GBView, u"CBDateFormat", 8 + kRow, TComboBoxStyle::csDropDown,
                            {u"dd/MM/yy", u"MM/dd/yy", u"dd.MM.yyyy", u"d/M/yy", u"d-MMM-yyyy"});
    // The example under the combo follows every edit of the format text.
    CBDateFormat->OnChange = [this](TObject*) { CBDateFormatChange(); };
    LbDateFormatExample = new TLabel(this);
    LbDateFormatExample->SetName(u"LbDateFormatExample");
    LbDateFormatExample->SetParent(GBView);
    // The example label fills the gap between the date-format row and the next row; `below` leaves
    // 18 pixels for it.
    LbDateFormatExample->SetBounds(kControlLeft + 2, 8 + 2 * kRow - 2, kControlWidth, 18);
    LbDateFormatExample->Font().SetColor(clGrayText);
    constexpr int below = 8 + 2 * kRow + 18;
    LbDecimalSeparator = AddRowLabel(*this, GBView, u"LbDecimalSeparator", below);
    CBDecimalSeparator = AddCombo(*this, GBView, u"CBDecimalSeparator", below, TComboBoxStyle::csDropDown, {u".", u","});
    // One character only, since Write keeps just the first character of the box.
    CBDecimalSeparator->SetMaxLength(1);
    LbThousandSeparator = AddRowLabel(*this, GBView, u"LbThousandSeparator", below + kRow);
    CBThousandSeparator =
        AddCombo(*this, GBView, u"CBThousandSeparator", below + kRow, TComboBoxStyle::csDropDown, {u",", u"'", u" "});
    CBThousandSeparator->SetMaxLength(1);
    LbFirstDayOfWeek = AddRowLabel(*this, GBView, u"LbFirstDayOfWeek", below + 2 * kRow);
    CBFirstDayOfWeek = AddCombo(*this, GBView, u"CBFirstDayOfWeek", below + 2 * kRow, TComboBoxStyle::csDropDownList,
                                {u"", u"", u"", u"", u"", u"", u""});
    LbFontSize = AddRowLabel(*this, GBView, u"LbFontSize", below + 3 * kRow);
    CBFontSize = AddCombo(*this, GBView, u"CBFontSize", below + 3 * kRow, TComboBoxStyle::csDropDownList,
                          {u"7", u"8", u"9", u"10", u"11", u"12", u"13"});
    CBToolbarMenuCaptions = AddCheck(*this, GBView, u"CBToolbarMenuCaptions", kLabelLeft, below + 4 * kRow + 8, 290);
    CBSummaryStartPage = AddCheck(*this, GBView, u"CBSummaryStartPage", kLabelLeft, below + 5 * kRow + 8, 290);

    // The database's settings, on the right.
    constexpr int right = 342, width = 346;
    GBDataBase = AddGroup(*this, u"GBDataBase", right, 10, width, 98);
    CBBackup = AddCheck(*this, GBDataBase, u"CBBackup", kLabelLeft, 8, 200);
    CBBackupTime = new TComboBox(this);
    CBBackupTime->SetName(u"CBBackupTime");
    CBBackupTime->SetParent(GBDataBase);
    CBBackupTime->SetStyle(TComboBoxStyle::csDropDownList);
    CBBackupTime->SetBounds(214, 6, 116, 26);
    // Three empty items, filled by Localize as Day, Week and Month; their index is what is stored
    // as BackupTime.
    for (int i = 0; i < 3; ++i)
        CBBackupTime->Items().Add(u"");
    // The browse button on the edit shows image 0 of this list.
    BrowseImages = TImageList::FromIconSet(this, u"BrowseImages", u"BrowseImages");
    EdBackupFolder = new TButtonedEdit(this);
    EdBackupFolder->SetName(u"EdBackupFolder");
    EdBackupFolder->SetParent(GBDataBase);
    EdBackupFolder->SetBounds(kLabelLeft, 40, 320, 26);
    EdBackupFolder->SetImages(BrowseImages);
    TButtonedEdit::TEditButton browse;
    browse.Visible = true;
    browse.ImageIndex = 0;
    EdBackupFolder->SetRightButton(browse);
    EdBackupFolder->OnRightButtonClick = [this](TObject*) { EdBackupFolderRightButtonClick(); };

    GBExchangeRates = AddGroup(*this, u"GBExchangeRates", right, 116, width, 62);
    CBExchangeRates = AddCheck(*this, GBExchangeRates, u"CBExchangeRates", kLabelLeft, 6, 320);

    GBSynchronization = AddGroup(*this, u"GBSynchronization", right, 186, width, 96);
    CBAutoSync = AddCheck(*this, GBSynchronization, u"CBAutoSync", kLabelLeft, 8, 206);
    CBAutoSync->OnClick = [this](TObject*) { CBAutoSyncClick(); };
    BtUnlinkAccount = AddButton(*this, GBSynchronization, u"BtUnlinkAccount", 218, 4, 112);
    BtUnlinkAccount->OnClick = [this](TObject*) { BtUnlinkAccountClick(); };
    CBBackupToCloud = AddCheck(*this, GBSynchronization, u"CBBackupToCloud", kLabelLeft, 40, 320);

    GBDropbox = AddGroup(*this, u"GBDropbox", right, 290, width, 64);
    CBDropboxSync = AddCheck(*this, GBDropbox, u"CBDropboxSync", kLabelLeft, 8, 206);
    CBDropboxSync->OnClick = [this](TObject*) { CBDropboxSyncClick(); };
    BtUnlinkDropbox = AddButton(*this, GBDropbox, u"BtUnlinkDropbox", 218, 4, 112);
    BtUnlinkDropbox->OnClick = [this](TObject*) { BtUnlinkDropboxClick(); };

    AddButtons(*this, BtOk, BtCancel, mrOk);

    // This default lets the browse button work even before Localize has replaced it.
    folderCaption_ = u"Select folder";
}

void TFormApplicationSettings::Localize()
{
    SetCaption(Translate(12000, u"Application settings"));
    GBView->SetCaption(Translate(12010, u"View settings"));
    LbLanguage->SetCaption(Translate(12001, u"Language"));
    LbDateFormat->SetCaption(Translate(12012, u"Date format"));
    LbDecimalSeparator->SetCaption(Translate(12013, u"Decimal separator"));
    LbThousandSeparator->SetCaption(Translate(12014, u"Thousand separator"));
    LbFirstDayOfWeek->SetCaption(Translate(12019, u"First day of week"));
    LbFontSize->SetCaption(Translate(60, u"Font size"));
    CBToolbarMenuCaptions->SetCaption(Translate(12011, u"Show toolbar captions"));
    CBSummaryStartPage->SetCaption(Translate(12017, u"Show 'Summary' tab at startup"));
    GBDataBase->SetCaption(Translate(1057, u"Data base settings"));
    CBBackup->SetCaption(Translate(12018, u"Automatic backup every"));
    // Put can disturb the selection, so the selected index is saved here and set again after the
    // items are rewritten.
    const int backupTime = CBBackupTime->ItemIndex();
    CBBackupTime->Items().Put(0, Translate(21012, u"Day"));
    CBBackupTime->Items().Put(1, Translate(21011, u"Week"));
    CBBackupTime->Items().Put(2, Translate(21013, u"Month"));
    CBBackupTime->SetItemIndex(backupTime);
    EdBackupFolder->SetTextHint(Translate(12020, u"Backup folder"));
    GBExchangeRates->SetCaption(Translate(1083, u"Currency exchange rates"));
    CBExchangeRates->SetCaption(Translate(27007, u"Update automatically"));
    syncCaption_ = Translate(55, u"Synchronization");
    GBSynchronization->SetCaption(syncCaption_);
    CBAutoSync->SetCaption(Translate(48, u"Automatic synchronization"));
    BtUnlinkAccount->SetCaption(Translate(82, u"Unlink account"));
    CBBackupToCloud->SetCaption(Translate(612, u"Keep a backup copy in the cloud"));
    GBDropbox->SetCaption(kDropboxCaption);
    CBDropboxSync->SetCaption(Translate(16003, u"Enabled"));
    BtUnlinkDropbox->SetCaption(Translate(82, u"Unlink account"));
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    folderCaption_ = Translate(21008, u"Select folder");

    // Weekday i (0 Monday .. 6 Sunday); the locale's names start on Sunday.
    const rtl::TFormatSettings& locale = rtl::UserFormatSettings();
    const int day = CBFirstDayOfWeek->ItemIndex();
    // The bound on Count guards a list shorter than seven items. The index (i + 1) % 7 shifts
    // Sunday-first names to Monday-first: i = 0 reads longDayNames[1] and i = 6 reads
    // longDayNames[0]. The locale's name serves as the fallback text for ids 200 to 206.
    for (int i = 0; i < 7 && i < CBFirstDayOfWeek->Items().Count(); ++i)
        CBFirstDayOfWeek->Items().Put(
            i, Translate(static_cast<uint32_t>(200 + i), locale.longDayNames[static_cast<size_t>((i + 1) % 7)]));
    CBFirstDayOfWeek->SetItemIndex(day);
}

// Every per-database value (first weekday, exchange-rate switch, synchronisation flags) requires
// an open database.
bool TFormApplicationSettings::DatabaseSettingsAvailable() const { return GetDatabase().IsOpen(); }

// Synchronisation needs both a channel set by the caller and an open database.
bool TFormApplicationSettings::SyncAvailable() const { return SyncChannel && DatabaseSettingsAvailable(); }

// Lists the "Lang" folder under the program folder and keeps regular, non-hidden files whose names
// end in ".txt". The n > 4 test skips a file named just ".txt". "English.txt" becomes the item
// "English". Items stay in the order the listing returns them.
void TFormApplicationSettings::FillLanguages()
{
    CBLanguage->Clear();
    std::vector<std::u16string> items;
    for (const rtl::TDirEntry& e : rtl::ListDirectory(rtl::ToPath(GetProgramFolder() + u"Lang"))) {
        const size_t n = e.name.size();
        if (e.isRegular && !e.isHidden && n > 4 && e.name.compare(n - 4, 4, u".txt") == 0)
            items.push_back(e.name.substr(0, n - 4));
    }
    for (const std::u16string& item : items)
        CBLanguage->Items().Add(item);
    // With no match the selection is -1, and Write then leaves the stored language file untouched.
    CBLanguage->SetItemIndex(FindLanguageItem(items, GetSettingsStorage().GetLocaleFileName()));
}

bool TFormApplicationSettings::Execute()
{
    Localize();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // The dialog takes the font size as stored, before any change made in it.
    Font().SetSize(settings.GetFontSize());
    // An empty folder box shows the default folder, the data folder's Backup, as its hint.
    EdBackupFolder->SetTextHint(GetDataFolder() + u"Backup");
    FillLanguages();

    TDataBase& db = GetDatabase();
    const bool database = DatabaseSettingsAvailable();
    // Without a database the day shown is the one a new database will take (the
    // control is disabled then), not the empty header's Monday.
    const int firstDay = database ? db.header.firstDayOfWeek : TDataBase::NewDatabaseFirstDayOfWeek();
    // A stored day outside 0 to 6, such as 9, shows Monday. firstDayLoaded_ still holds 9, so
    // Write stores Monday for it.
    CBFirstDayOfWeek->SetItemIndex(firstDay >= 0 && firstDay <= 6 ? firstDay : 0);
    firstDayLoaded_ = firstDay;
    CBFirstDayOfWeek->SetEnabled(database);
    LbFirstDayOfWeek->SetEnabled(database);

    const rtl::TFormatSettings& formats = settings.FormatSettings;
    CBDateFormat->SetText(formats.shortDateFormat);
    // A separator stored as 0 shows as an empty box, which Write reads back as the locale's
    // separator.
    CBDecimalSeparator->SetText(formats.decimalSeparator ? std::u16string(1, formats.decimalSeparator) : u"");
    CBThousandSeparator->SetText(formats.thousandSeparator ? std::u16string(1, formats.thousandSeparator) : u"");
    // An out-of-range stored size is clamped before it becomes an index: 20 becomes 13, which is
    // item 6.
    CBFontSize->SetItemIndex(Clamp(settings.FontSize, kSmallestFont, kLargestFont) - kSmallestFont);
    CBToolbarMenuCaptions->SetChecked(settings.ReadInteger(kSettings, u"ToolbarMenuCaptions", 1) == 1);
    CBSummaryStartPage->SetChecked(settings.ReadInteger(kSettings, u"SummaryStartPage", 0) == 1);
    CBBackup->SetChecked(settings.ReadInteger(kSettings, u"AutomaticBackup", 1) == 1);
    CBBackupTime->SetItemIndex(Clamp(settings.ReadInteger(kSettings, u"BackupTime", 1), 0, 2));
    EdBackupFolder->SetText(settings.ReadString(kSettings, u"BackupFolder", u""));
    // Without a database, as for the first day of the week: what a new one takes.
    CBExchangeRates->SetChecked(!database ||
                                settings.ReadInteger(DatabaseSection(), kKeyAutomaticExRateUpdate, 1) == 1);
    GBExchangeRates->SetEnabled(database);
    CBExchangeRates->SetEnabled(database);
    // The date example and the synchronisation controls must reflect the loaded values before the
    // dialog is shown.
    CBDateFormatChange();
    UpdateSyncControls();

    // Cancel returns without writing anything, but links made or removed in the click handlers
    // stay as they are.
    if (ShowModal() != mrOk)
        return false;
    Write();
    return true;
}

void TFormApplicationSettings::Write()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    TDataBase& db = GetDatabase();
    const bool database = DatabaseSettingsAvailable();
    // Without a selected item the stored language is kept. Otherwise it is stored as
    // "Lang\<item>.txt".
    if (CBLanguage->ItemIndex() >= 0)
        settings.SetLocaleFileName(u"Lang\\" + CBLanguage->Items().Get(CBLanguage->ItemIndex()) + u".txt");
    settings.WriteInteger(kSettings, u"ToolbarMenuCaptions", CBToolbarMenuCaptions->Checked() ? 1 : 0);
    const rtl::TFormatSettings& locale = rtl::UserFormatSettings();
    // An empty separator box falls back to the locale's separator rather than storing an empty
    // one.
    settings.SetFormats(CBDateFormat->Text(), SeparatorOf(CBDecimalSeparator->Text(), locale.decimalSeparator),
                        SeparatorOf(CBThousandSeparator->Text(), locale.thousandSeparator));
    // Only a day other than the one read is stored (a day the user chose, or Monday
    // shown for a stored day out of range): a day left as shown keeps the one another
    // window stored meanwhile.
    if (database && CBFirstDayOfWeek->ItemIndex() >= 0 && CBFirstDayOfWeek->ItemIndex() != firstDayLoaded_)
        db.SetFirstDayOfWeek(static_cast<uint8_t>(CBFirstDayOfWeek->ItemIndex()));
    settings.WriteInteger(kSettings, u"SummaryStartPage", CBSummaryStartPage->Checked() ? 1 : 0);
    settings.WriteInteger(kSettings, u"AutomaticBackup", CBBackup->Checked() ? 1 : 0);
    // No selection (-1) is stored as 0, which is Day.
    settings.WriteInteger(kSettings, u"BackupTime", std::max(0, CBBackupTime->ItemIndex()));
    // No selected size gives kSmallestFont, that is 7. The size is kept in memory and also written
    // under "Main".
    const int fontSize = std::max(0, CBFontSize->ItemIndex()) + kSmallestFont;
    settings.FontSize = fontSize;
    settings.WriteInteger(kMainSection, u"FontSize", fontSize);
    if (database)
        settings.WriteInteger(DatabaseSection(), kKeyAutomaticExRateUpdate, CBExchangeRates->Checked() ? 1 : 0);
    // One header flag, autoSync, serves both channels, so it is 1 when either box is checked.
    if (SyncAvailable()) {
        db.header.autoSync = CBAutoSync->Checked() || CBDropboxSync->Checked() ? 1 : 0;
        db.header.cloudBackup = CBBackupToCloud->Checked() ? 1 : 0;
    }
    // The folder is stored relative to the data folder where possible;
    // EdBackupFolderRightButtonClick resolves the "../" form again.
    settings.WriteString(kSettings, u"BackupFolder", RelativeBackupFolder(EdBackupFolder->Text()));
}

void TFormApplicationSettings::CBDateFormatChange()
{
    // Today's day count, shifted by rtl::kDateTimeDayOffset, is formatted with the text typed so
    // far, so an unfinished format shows what it gives as it stands.
    LbDateFormatExample->SetCaption(FormatDateAs(static_cast<double>(rtl::TodayDays() + rtl::kDateTimeDayOffset),
                                                 CBDateFormat->Text()));
}

void TFormApplicationSettings::EdBackupFolderRightButtonClick()
{
    std::u16string folder = EdBackupFolder->Text();
    // A stored "../" or "..\" prefix is three characters, replaced by the data folder so the
    // folder dialog opens at a real path: "../Backup" opens at the data folder's Backup.
    if (folder.rfind(u"../", 0) == 0 || folder.rfind(u"..\\", 0) == 0)
        folder = GetDataFolder() + rtl::NormalizeSeparators(folder.substr(3));
    if (SelectFolder(folderCaption_, folder))
        EdBackupFolder->SetText(RelativeBackupFolder(rtl::WithTrailingSlash(folder)));
}

void TFormApplicationSettings::SetCheckedQuietly(TCheckBox* box, bool checked)
{
    // The previous value is restored rather than cleared, so nested quiet changes keep the outer
    // flag raised.
    const bool was = updating_;
    updating_ = true;
    box->SetChecked(checked);
    updating_ = was;
}

void TFormApplicationSettings::UpdateSyncControls()
{
    const bool available = SyncAvailable();
    // Without sync the credentials are empty, so both the Dropbox and the cloud tests below come
    // out false.
    const kelbo::TStoredCredentials linked = available ? SyncChannel->Credentials() : kelbo::TStoredCredentials{};
    const TDataBase& db = GetDatabase();

    // A Dropbox link needs only a token; a cloud link needs both an account and a token.
    const bool dropbox = linked.channel == kelbo::TSyncChannel::Dropbox && !linked.token.empty();
    GBDropbox->SetCaption(dropbox ? kDropboxCaption + u" - " + linked.account : kDropboxCaption);
    BtUnlinkDropbox->SetVisible(dropbox);
    // Because autoSync is shared, a box is checked only when its own channel is linked and the
    // flag is 1; a Dropbox link leaves CBAutoSync unchecked.
    SetCheckedQuietly(CBDropboxSync, dropbox && db.header.autoSync == 1);

    const bool cloud =
        linked.channel == kelbo::TSyncChannel::Cloud && !linked.account.empty() && !linked.token.empty();
    GBSynchronization->SetCaption(cloud ? syncCaption_ + u" (" + linked.account + u")" : syncCaption_);
    BtUnlinkAccount->SetEnabled(cloud);
    SetCheckedQuietly(CBAutoSync, cloud && db.header.autoSync == 1);
    CBBackupToCloud->SetEnabled(cloud);
    SetCheckedQuietly(CBBackupToCloud, cloud && db.header.cloudBackup == 1);

    // Without a database (or a channel) there is nothing to link.
    for (TWinControl* c : {static_cast<TWinControl*>(GBSynchronization), static_cast<TWinControl*>(GBDropbox),
                           static_cast<TWinControl*>(CBAutoSync), static_cast<TWinControl*>(CBDropboxSync)})
        c->SetEnabled(available);
    if (!available) {
        BtUnlinkAccount->SetEnabled(false);
        CBBackupToCloud->SetEnabled(false);
    }
}

void TFormApplicationSettings::ReportLinkFailure(bool unlinking)
{
    // The failure is reported as a write failure of the credentials file; the controls are
    // refreshed afterwards by the caller.
    MessageDlg(unlinking ? Translate(9144, u"The link could not be removed: the credentials file cannot be written.")
                         : Translate(9143, u"The link could not be stored: the credentials file cannot be written."),
               TMsgDlgType::mtError, mbOK);
}

void TFormApplicationSettings::LinkCloudAccount()
{
    if (!SyncAvailable())
        return;
    // The installation's sign-in; when there is none, the sign-in dialog once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const kelbo::TStoredCredentials login = KelboSync::GetCloudLogin();
        if (!login.account.empty() && !login.token.empty()) {
            // Whether linking succeeds or fails, the controls are refreshed from the channel and
            // the method returns; the box is unchecked below only when no login was found.
            if (SyncChannel->LinkCloud(login.account, login.token)) {
                GetDatabase().header.autoSync = 1;
            } else {
                ReportLinkFailure(false);
            }
            UpdateSyncControls();
            return;
        }
        // The loop stops after the second round, when no sign-in callback is set, or when sign-in
        // returns false.
        if (attempt > 0 || !CloudLogin || !CloudLogin(this))
            break;
    }
    // The box is unchecked quietly so that CBAutoSyncClick does not run again and start another
    // sign-in.
    SetCheckedQuietly(CBAutoSync, false);
}

void TFormApplicationSettings::CBAutoSyncClick()
{
    // The handler only acts when the user checks the box. Unchecking takes effect through Write on
    // OK.
    if (updating_ || !CBAutoSync->Checked() || !SyncAvailable())
        return;
    const kelbo::TStoredCredentials linked = SyncChannel->Credentials();
    // A database already linked to the cloud with a token needs nothing more; any other state,
    // Dropbox included, goes through the cloud link.
    if (linked.channel != kelbo::TSyncChannel::Cloud || linked.token.empty())
        LinkCloudAccount();
}

void TFormApplicationSettings::BtUnlinkAccountClick()
{
    if (!SyncAvailable())
        return;
    // The installation's login is cleared before unlinking. The header flags are reset even when
    // Unlink fails, and that failure is reported.
    KelboSync::ClearCloudLogin();
    if (!SyncChannel->Unlink())
        ReportLinkFailure(true);
    TDataBase& db = GetDatabase();
    db.header.autoSync = 0;
    db.header.cloudBackup = 0;
    UpdateSyncControls();
}

void TFormApplicationSettings::CBDropboxSyncClick()
{
    if (updating_ || !CBDropboxSync->Checked() || !SyncAvailable())
        return;
    const kelbo::TStoredCredentials linked = SyncChannel->Credentials();
    // An existing Dropbox link with a token is kept as it is.
    if (linked.channel == kelbo::TSyncChannel::Dropbox && !linked.token.empty())
        return;
    kelbo::TStoredCredentials obtained;
    obtained.channel = kelbo::TSyncChannel::Dropbox;
    // Nothing is linked unless the callback is set, returns true and fills in a token.
    if (DropboxAuthorisation && DropboxAuthorisation(this, obtained) && !obtained.token.empty()) {
        if (SyncChannel->LinkDropbox(obtained.account, obtained.token, obtained.refreshToken))
            GetDatabase().header.autoSync = 1;
        else
            ReportLinkFailure(false);
    }
    UpdateSyncControls(); // unchecks the box again when nothing was linked
}

void TFormApplicationSettings::BtUnlinkDropboxClick()
{
    if (!SyncAvailable())
        return;
    // The cloud login is left alone here; only the link and autoSync are cleared, and cloudBackup
    // is kept.
    if (!SyncChannel->Unlink())
        ReportLinkFailure(true);
    GetDatabase().header.autoSync = 0;
    UpdateSyncControls();
}
