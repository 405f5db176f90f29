#pragma once
// The import dialogs: an OFX bank statement, a QIF file or a delimited text file
// becomes transactions of the open database. Each OK is one attempt: its own undo
// step, the file read on a worker, the candidates built, the preview; a rejected
// or cancelled attempt leaves nothing behind, an accepted one closes the dialog,
// whose Execute then adds the ticked rows inside that step (one Undo takes them
// back) and shows the counts. The caller creates a dialog with the main window as
// owner, runs Execute once and destroys it.
#include "exchange/dialogs/ImportWork.h"
#include "exchange/formats/CsvReader.h"
#include "platform/vt/VirtualTrees.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TFormImportFromOFX : public TImportDialog {
public:
    explicit TFormImportFromOFX(vcl::TComponent* owner);
    // True when an import was accepted and committed; false without a database,
    // without an account to offer, or when cancelled.
    bool Execute(const std::u16string& fileName, uint64_t accountId);
    void Localize() override;

    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccounts = nullptr;
    vcl::TLabel* LbDecimalSeparator = nullptr;
    vcl::TComboBox* CBDecimalSeparator = nullptr;
    vcl::TLabel* LbEncoding = nullptr;
    vcl::TComboBox* CBEncoding = nullptr;
    vcl::TLabel* LbMemo = nullptr;
    vcl::TComboBox* CBMemo = nullptr;
    vcl::TLabel* LbTransactionID = nullptr;
    vcl::TComboBox* CBTransactionID = nullptr;
    vcl::TLabel* LbCheckNum = nullptr;
    vcl::TComboBox* CBCheckNum = nullptr;
    vcl::TLabel* LbPayee = nullptr;
    vcl::TComboBox* CBPayee = nullptr;

protected:
    TBuild BuildCandidates() override;
};

class TFormImportFromQIF : public TImportDialog {
public:
    explicit TFormImportFromQIF(vcl::TComponent* owner);
    bool Execute(const std::u16string& fileName, uint64_t accountId);
    void Localize() override;
    void CBDateFormatChange();

    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccounts = nullptr;
    vcl::TLabel* LbDateFormat = nullptr;
    vcl::TComboBox* CBDateFormat = nullptr;
    vcl::TLabel* LbDateFormatExample = nullptr;
    vcl::TLabel* LbDecimalSeparator = nullptr;
    vcl::TComboBox* CBDecimalSeparator = nullptr;
    vcl::TLabel* LbCheckNum = nullptr;
    vcl::TComboBox* CBCheckNum = nullptr;
    vcl::TLabel* LbPayee = nullptr;
    vcl::TComboBox* CBPayee = nullptr;
    vcl::TLabel* LbEncoding = nullptr;
    vcl::TComboBox* CBEncoding = nullptr;
    vcl::TCheckBox* CBSkipOpeningBalance = nullptr;

protected:
    TBuild BuildCandidates() override;
    ExportUtils::TImportCounts CommitCandidates() override;
};

// The title of a transaction column id in the CSV import (grid headers, type menu).
std::u16string CsvImportColumnTitle(TDataBase& db, int32_t id);

class TFormImportFromCSV : public TImportDialog {
public:
    explicit TFormImportFromCSV(vcl::TComponent* owner);
    // fileKind 0: a CSV file, 1: a text file (the caption only).
    bool Execute(const std::u16string& fileName, int fileKind, uint64_t accountId);
    bool Run();
    void Localize() override;

    // The preview grid: the file's rows from the first row on, each column headed
    // by its column type.
    void RefreshPreview();
    void ResetPreviewGrid();
    void UpdateColumnHeaders();
    // Handlers.
    void BtSaveProfileClick();
    void CBProfileChange();
    void CBDelimiterChange();
    void CBEncodingChange();
    void EdSkipRowsChange();
    void PreviewGridHeaderClick(int column);
    void TypeMenuClick(vcl::TMenuItem* item);
    void FormClose();

    // State the tests look at.
    const std::vector<int32_t>& ColumnTypes() const { return columnTypes_; }
    const ExportUtils::CsvRows& PreviewRows() const { return rows_; }
    const std::set<std::u16string>& ProfileNames() const { return profileNames_; }
    // The file row shown in grid row i (from 1), 0 when none.
    uint32_t ShownRowNumber(size_t i) const;
    size_t ShownRowCount() const;

    vcl::TLabel* LbProfile = nullptr;
    vcl::TComboBox* CBProfile = nullptr;
    vcl::TButton* BtSaveProfile = nullptr;
    vcl::TLabel* LbEncoding = nullptr;
    vcl::TComboBox* CBEncoding = nullptr;
    vcl::TLabel* LbDateFormat = nullptr;
    vcl::TComboBox* CBDateFormat = nullptr;
    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccounts = nullptr;
    vcl::TLabel* LbFirstRow = nullptr;
    vcl::TEdit* EdSkipRows = nullptr;
    vcl::TUpDown* RowUpDown = nullptr;
    vcl::TLabel* LbDelimiter = nullptr;
    vcl::TComboBox* CBDelimiter = nullptr;
    vcl::TLabel* LbTimeFormat = nullptr;
    vcl::TComboBox* CBTimeFormat = nullptr;
    vcl::TLabel* LbDecimalSeparator = nullptr;
    vcl::TComboBox* CBDecimalSeparator = nullptr;
    vcl::TLabel* LbPreview = nullptr;
    vt::TVirtualDrawTree* PreviewGrid = nullptr;
    vcl::TPopupMenu* TypeMenu = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

protected:
    TBuild BuildCandidates() override;

private:
    void ReadPreview();
    void FillGrid();
    void SaveProfile();
    void WriteProfileNames();
    void FillProfileCombo();
    uint32_t FirstRow() const;
    char16_t Delimiter() const;
    void DrawCell(const vt::TVTPaintInfo& info);

    int fileKind_ = 0;
    ExportUtils::CsvRows rows_;
    std::vector<uint32_t> rowLines_;
    uint32_t columnCount_ = 0;
    ExportUtils::TImportReport readReport_;
    bool readOk_ = false;
    std::vector<int32_t> columnTypes_;
    std::vector<int32_t> offeredTypes_;
    std::set<std::u16string> profileNames_;
    std::u16string section_;
    int clickedColumn_ = -1;
    uint32_t lastFirstRow_ = 1;
    bool initialized_ = false;
    bool loadingProfile_ = false;
    bool refreshPending_ = false;
    size_t firstShown_ = 0;
    int designedWidth_ = 0;
    int designedHeight_ = 0;
};
