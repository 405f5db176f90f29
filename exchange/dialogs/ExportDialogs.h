#pragma once
// The export dialogs: one account to QIF, or the register of one or all accounts
// to CSV or delimited text with chosen columns. The main window asks for the file
// first, then creates a dialog with itself as owner, runs Execute once and
// destroys it. On OK the choices are remembered, the rows are queried and the
// engine writes the file; then the folder can be shown, or the failure is told.
#include "model/Directory.h"
#include "platform/vcl/Vcl.h"
#include "services/SettingsStorage.h"

#include <cstdint>
#include <string>
#include <vector>

class TColumnsFrame;
class TDataBase;

// The folder part of a file name (up to and including its last separator);
// empty when it has none.
std::u16string ExportFolderOf(const std::u16string& fileName);

class TFormExportToQIF : public vcl::TForm {
public:
    explicit TFormExportToQIF(vcl::TComponent* owner);
    // True when the file was written.
    bool Execute(const std::u16string& fileName, int encoding, uint64_t accountId);
    void Localize();
    // The period, in either order.
    void ShowTimeRange(double first, double last);
    // OK is enabled exactly when something is to be exported.
    void UpdateControls();
    void CBDateFormatChange();
    void BtTimeRangeClick();

    double RangeBegin = 0;
    double RangeEnd = 0;

    vcl::TLabel* LbTimeRange = nullptr;
    vcl::TButton* BtTimeRange = nullptr;
    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccounts = nullptr;
    vcl::TLabel* LbDateFormat = nullptr;
    vcl::TComboBox* CBDateFormat = nullptr;
    vcl::TLabel* LbDateFormatExample = nullptr;
    vcl::TLabel* LbCheckNum = nullptr;
    vcl::TComboBox* CBCheckNum = nullptr;
    vcl::TLabel* LbEncoding = nullptr;
    vcl::TComboBox* CBEncoding = nullptr;
    vcl::TCheckBox* CBExportCategories = nullptr;
    vcl::TCheckBox* CBExportTransactions = nullptr;
    vcl::TButton* BtOK = nullptr;
    vcl::TButton* BtCancel = nullptr;

private:
    TDataBase* db_ = nullptr;
    std::vector<kelbo::TAccount> accounts_;
    std::vector<std::u16string> monthNames_;
    std::u16string successText_, openErrorText_;
};

class TFormExportToCSV : public vcl::TForm {
public:
    explicit TFormExportToCSV(vcl::TComponent* owner);
    // mode 0: CSV (the delimiter is ";"), 1: text, 2: text captioned as html.
    bool Execute(const std::u16string& fileName, int mode, int encoding, uint64_t accountId);
    void Localize();
    void ShowTimeRange(double first, double last);
    void BtTimeRangeClick();
    void CBDateFormatChange();
    void CBTimeFormatChange();

    double RangeBegin = 0;
    double RangeEnd = 0;
    int Mode = 0;
    std::u16string ColumnsSection = u"CSV_Export";

    vcl::TLabel* LbAccount = nullptr;
    vcl::TLabel* LbDateFormat = nullptr;
    vcl::TLabel* LbDateFormatExample = nullptr;
    vcl::TLabel* LbDelimiter = nullptr;
    vcl::TLabel* LbTimeRange = nullptr;
    vcl::TLabel* LbEncoding = nullptr;
    vcl::TComboBox* CBEncoding = nullptr;
    vcl::TComboBox* CBAccounts = nullptr;
    vcl::TComboBox* CBDateFormat = nullptr;
    vcl::TComboBox* CBDelimiter = nullptr;
    vcl::TButton* BtOK = nullptr;
    vcl::TButton* BtCancel = nullptr;
    vcl::TButton* BtTimeRange = nullptr;
    vcl::TLabel* LbDecimalSeparator = nullptr;
    vcl::TComboBox* CBDecimalSeparator = nullptr;
    vcl::TGroupBox* GBColumns = nullptr;
    TColumnsFrame* ColumnsFrame1 = nullptr;
    vcl::TLabel* LbTimeFormat = nullptr;
    vcl::TComboBox* CBTimeFormat = nullptr;
    vcl::TLabel* LbTimeFormatExample = nullptr;

private:
    void ReadLayout(std::vector<Settings::TColumn>& columns);

    TDataBase* db_ = nullptr;
    std::vector<kelbo::TAccount> accounts_; // entry 0: all accounts
    std::vector<std::u16string> monthNames_;
    std::u16string successText_, openErrorText_, allAccountsText_;
};

// The main window's import and export commands: the dialog of the file type the
// user chose (import filter 2 QIF, 3 OFX, 4 CSV, any other text; export 1 QIF, 2
// CSV, 3 text).
void ImportFileOfType(vcl::TForm* owner, int filterIndex, const std::u16string& path);
void ExportFileOfType(vcl::TForm* owner, int filterIndex, const std::u16string& path, int encoding);
