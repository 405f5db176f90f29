#pragma once
// The import preview: the candidates of an import in a list, one row each with a
// tick in front; with duplicate detection every likely copy of a stored
// transaction starts unticked. Lines of the file that could not be read as
// written are listed above the rows. The user ticks rows and accepts or cancels;
// only an accepted list comes back. The preview never changes the database (the
// register query of the duplicate test may post due scheduled items, as it does
// everywhere).
#include "exchange/formats/ImportRecord.h"
#include "model/Transactions.h"
#include "platform/vcl/Vcl.h"
#include "platform/vt/VirtualTrees.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TDataBase;
class TImportProgress;

class TFormImportPreview : public vcl::TForm {
public:
    // The columns of the list.
    enum TColumn : int {
        pcCheck = 0, pcDescription, pcDate, pcSourceAccount, pcSourceAmount, pcTargetAccount, pcTargetAmount,
        pcComment, pcCategory, pcMember, pcPayee, pcProject, pcCustom1, pcCustomFlag, pcCustom2, pcStatus,
        pcCount
    };

    explicit TFormImportPreview(vcl::TComponent* owner);
    ~TFormImportPreview() override;

    // Shows the candidates; true when the user accepted them, and then the list
    // holds the rows with the kept flags as the user left them. Any other ending
    // leaves the list exactly as it was, kept flags included. With a progress row
    // (the import dialog's) the duplicate test and the filling of the list run in
    // slices with the event loop turning between them, and a Cancel there ends
    // the preview before it is shown (false).
    bool Execute(kelbo::TTransactions& candidates, bool detectDuplicates, TImportProgress* progress = nullptr);
    void Localize();
    // The lines listed above the rows (none: the list is not shown).
    void SetProblems(const ExportUtils::ImportProblems& problems);
    // The entries the rows name that the commit would make: shown by their names.
    void SetNewEntries(const ExportUtils::TNewEntries* newEntries) { newEntries_ = newEntries; }
    // Widens a column to the text in the list's font plus 10 pixels, at most to 300.
    void FitColumnWidths(int column, const std::u16string& text);

    size_t RowCount() const { return rows_.size(); }
    const kelbo::TTransaction& Row(size_t r) const { return rows_[r]; }
    // The user's click on the tick of a row.
    void ToggleRow(size_t r);
    void BtSelectAllClick();
    void BtClearAllClick();
    // The rectangle of a cell in the list's own coordinates (header included), as
    // a mouse click there would use.
    vcl::TRect CellRect(size_t row, int column) const;

    vt::TVirtualDrawTree* PreviewGrid = nullptr;
    vcl::TPanel* ProblemsPanel = nullptr;
    vcl::TLabel* LbProblems = nullptr;
    vcl::TListBox* ProblemsList = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    vcl::TButton* BtOk = nullptr;
    vcl::TButton* BtCancel = nullptr;
    vcl::TButton* BtSelectAll = nullptr;
    vcl::TButton* BtClearAll = nullptr;
    vcl::TLabel* LbSummary = nullptr;
    vcl::TImageList* TransactionIcons = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    struct TEntryLook {
        std::u16string name;
        int icon = 0;
        bool found = false;
    };
    bool Prepare(bool detectDuplicates, TImportProgress* progress);
    bool FillList(TImportProgress* progress);
    bool MeasureColumns(TImportProgress* progress);
    void DrawCell(const vt::TVTPaintInfo& info);
    void GridMouseDown(vcl::TMouseButton button, int x, int y);
    void UpdateSummary();
    const kelbo::TAccount* AccountOf(uint64_t id);
    const TEntryLook& EntryOf(uint64_t id);
    vcl::TCanvas& MeasureCanvas();
    // The width a problem line wraps at: the list's, less its frame, a scroll bar and
    // the margins; a line's text laid out at it (from 0, 0), and drawn so.
    int ProblemTextWidth() const;
    vcl::TRect ProblemLineRect(int index);
    void DrawProblemLine(int index, const vcl::TRect& rect);

    TDataBase* db_ = nullptr;
    const ExportUtils::TNewEntries* newEntries_ = nullptr;
    kelbo::TTransactions rows_;
    std::vector<std::u16string> titles_;
    std::vector<std::u16string> problemLines_;
    std::vector<vt::PVirtualNode> nodes_;
    std::unordered_map<uint64_t, kelbo::TAccount> accounts_;
    std::unordered_map<uint64_t, TEntryLook> entries_;
    int designedWidth_ = 0;
    int designedHeight_ = 0;
};
