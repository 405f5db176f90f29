#pragma once
// What the import dialogs share: one import attempt (its own undo step, opened by
// OK, and the main window's import hold), the progress row that keeps the window
// alive while a file is read on a worker and its candidates are built, checked for
// duplicates and listed in slices, and the base of the three dialogs with the
// commit and its messages. Main thread only.
#include "exchange/formats/ImportConvert.h"
#include "exchange/formats/ImportWorker.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "storage/DataBase.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFormImportPreview;

// One import attempt: BeginUndoStep(ukImport) at OK, with the main window's hold
// (the automatic save and the synchronisation merges wait) until it ends. Unless
// kept, it is reverted when it ends: its own step is undone when it is the current
// one and holds anything (UndoStepOf its serial), never an earlier step, and the
// reverted step is not offered for Redo either.
class TImportAttempt {
public:
    TImportAttempt(TDataBase& db, vcl::TComponent* owner);
    ~TImportAttempt();
    TImportAttempt(const TImportAttempt&) = delete;
    TImportAttempt& operator=(const TImportAttempt&) = delete;

    uint64_t Serial() const { return serial_; }
    // Makes the attempt's step the current one again before the commit: a step that
    // holds nothing (rows read make no entries) is passed over and dropped by
    // whoever asks what Undo would offer, and the commit must not go into the step
    // before it.
    void Resume();
    // The commit went into the step: it stays for Undo.
    void Keep() { done_ = true; }
    // Takes back what the attempt created (done by the destructor unless kept).
    void Revert();

private:
    TImportStepHold hold_; // opened first, closed last
    TDataBase& db_;
    uint64_t serial_ = 0;
    bool done_ = false;
};

// The progress row of an import dialog: a status text and a bar. Long work calls
// Step() often; whenever a slice of time is used up it turns the event loop (the
// window repaints, the user's Cancel arrives) and tells whether to go on.
class TImportProgress {
public:
    // The row's controls on the parent, hidden until Begin.
    TImportProgress(vcl::TWinControl* parent, int left, int top, int width);

    void Begin(const std::u16string& text);
    void SetText(const std::u16string& text);
    // 0..1; the bar follows at the next turn.
    void SetFraction(double fraction);
    // A turn of the event loop when the slice is used up; false once cancelled.
    bool Step()
    {
        if (cancelled_)
            return false;
        if (std::chrono::steady_clock::now() - lastTurn_ < slice_)
            return true;
        return Turn();
    }
    // A turn of the event loop now; false once cancelled.
    bool Turn();
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // Hides the row.
    void End();
    bool Busy() const { return busy_; }

    // Runs the reading job on a worker while batches of what it read are handed to
    // `take` here (which may call Step); the bar shows the bytes read of
    // `fileBytes`. False when the job failed (reason in the worker's report) or
    // was cancelled.
    bool RunWorker(ExportUtils::TImportWorker& worker, uint64_t fileBytes,
                   const std::function<void(ExportUtils::TImportWorker::TBatch&)>& take);

    // The longest time between two turns of the event loop since Begin, counting
    // the time since the last turn up to now (milliseconds).
    double LongestStallMs() const;
    int Turns() const { return turns_; }

    vcl::TLabel* Status = nullptr;
    vcl::TPaintBox* Bar = nullptr;

private:
    void PaintBar();

    std::chrono::steady_clock::time_point lastTurn_;
    std::chrono::steady_clock::duration slice_ = std::chrono::milliseconds(3);
    double longestMs_ = 0;
    int turns_ = 0;
    double fraction_ = 0;
    bool cancelled_ = false;
    bool busy_ = false;
};

// Column widths of long lists without measuring every cell: each character's
// advance is measured once and a text's width taken as their sum; the few texts
// of a column that come out widest are measured exactly at the end.
class TColumnTexts {
public:
    explicit TColumnTexts(vcl::TCanvas& canvas) : canvas_(canvas), advance_(65536, -1) {}
    // Offers a text of the column.
    void Offer(size_t column, const std::u16string& text);
    // The exact width of the widest text offered for the column (0 when none).
    int Widest(size_t column);
    vcl::TCanvas& Canvas() { return canvas_; }

private:
    static constexpr size_t kKept = 3;
    struct TKept {
        int approx = -1;
        std::u16string text;
    };
    int Approx(const std::u16string& text);

    vcl::TCanvas& canvas_;
    std::vector<int16_t> advance_; // by UTF-16 unit; -1 not measured yet
    std::vector<std::array<TKept, kKept>> kept_;
};

// Candidates gathered in blocks while a file is read, so that no long list is moved
// at once when it grows; Into puts them in one list in slices.
class TCandidateBlocks {
public:
    void Add(kelbo::TTransaction&& candidate);
    size_t Count() const { return count_; }
    // Moves every candidate into the list (emptied first), turning the event loop
    // between blocks; false when cancelled.
    bool Into(kelbo::TTransactions& list, TImportProgress& progress);

private:
    static constexpr size_t kBlock = 2048;
    std::vector<kelbo::TTransactions> blocks_;
    size_t count_ = 0;
};

// Texts every import dialog shows, translated once.
struct TImportTexts {
    std::u16string complete, failed, transactions, imported;
    void Localize();
};

// "Import failed", the reader's reason and the path, in an error box.
void ShowImportFailed(const TImportTexts& texts, const std::u16string& reason, const std::u16string& path);
// "Import complete" with the two counts, in an information box.
void ShowImportCounts(const TImportTexts& texts, const ExportUtils::TImportCounts& counts);
// The problems of a reading and of building its candidates, by line.
ExportUtils::ImportProblems MergedProblems(ExportUtils::ImportProblems a, const ExportUtils::ImportProblems& b);

// The size of a file in bytes (0 when it cannot be asked).
uint64_t ImportFileSize(const std::u16string& path);

// ---- controls of the dialogs
namespace importui {
vcl::TLabel* Label(vcl::TWinControl* parent, const std::u16string& name, int left, int top, int width);
vcl::TComboBox* Combo(vcl::TWinControl* parent, const std::u16string& name, int left, int top, int width,
                      vcl::TComboBoxStyle style);
vcl::TCheckBox* Check(vcl::TWinControl* parent, const std::u16string& name, int left, int top, int width);
vcl::TButton* Button(vcl::TWinControl* parent, const std::u16string& name, int left, int top, int width,
                     vcl::TModalResult result);
// The encodings of the readers ("Auto" first) or of the writers.
void FillImportEncodings(vcl::TComboBox* combo);
void FillExportEncodings(vcl::TComboBox* combo);
// An owner-drawn account list of 29-pixel items painting the accounts at its
// indexes (none beyond them); offset: list items before the first account.
void MakeAccountList(vcl::TComboBox* combo, const std::vector<kelbo::TAccount>& accounts, int itemHeight = 29,
                     int offset = 0);
// Selects the account of the id among the list, else item 0.
void SelectAccount(vcl::TComboBox* combo, const std::vector<kelbo::TAccount>& accounts, uint64_t id, int offset = 0);
// The routing items: <none>, the two custom field titles, Description, the fourth
// caption, and Payee when asked.
void FillRoutings(vcl::TComboBox* combo, TDataBase& db, const std::u16string& fourth, bool payee);
// The first character of the text, the fallback when it is empty.
char16_t FirstChar(const std::u16string& text, char16_t fallback);
// The editable decimal separator list: "." and ",", one character, "." shown.
void FillDecimalSeparators(vcl::TComboBox* combo);
// The delimiter a delimiter list's text names: a tab for "TAB", else its first
// character (";" when empty).
char16_t DelimiterOf(const std::u16string& text);
// The text of a delimiter in a delimiter list: "TAB" for a tab.
std::u16string DelimiterText(char16_t delimiter);
// Whether the settings hold the key in the section.
bool HasSetting(const std::u16string& section, const std::u16string& key);
// Writes a setting unless it holds that value already.
void WriteSetting(const std::u16string& section, const std::u16string& key, const std::u16string& value);
void WriteSetting(const std::u16string& section, const std::u16string& key, int32_t value);
// Window size from the settings section (clamped to the minimum and the screen),
// and back (the size only when the window is not maximised).
void ReadWindowGeometry(vcl::TForm& form, const std::u16string& section, int minWidth, int minHeight);
void WriteWindowGeometry(vcl::TForm& form, const std::u16string& section);
} // namespace importui

// The base of the OFX, QIF and CSV import dialogs: the attempt of an OK, the
// preview, the busy state (inputs disabled, the progress row shown, Cancel stops
// the work) and the commit after an accepted preview.
class TImportDialog : public vcl::TForm {
public:
    explicit TImportDialog(vcl::TComponent* owner);
    ~TImportDialog() override;

    // The candidates of the last attempt, as the preview returned them.
    const kelbo::TTransactions& Candidates() const { return candidates_; }
    // The problems listed above the last preview.
    const ExportUtils::ImportProblems& Problems() const { return problems_; }
    // The entries the rows of the last attempt name that the commit would make.
    const ExportUtils::TNewEntries* NewEntries() const { return newEntries_.get(); }
    // Work runs (an attempt, or reading the file for a grid): the inputs are off.
    bool Busy() const { return busyDepth_ > 0; }

    vcl::TButton* BtOK = nullptr;
    vcl::TButton* BtCancel = nullptr;
    vcl::TCheckBox* CBDuplicates = nullptr;
    TImportProgress* Progress = nullptr;

    virtual void Localize() = 0;

protected:
    enum class TBuild { Built, Failed, Cancelled };
    // The start of an Execute: the file, the open database, the texts and the offered
    // accounts in the list (the one of the id chosen); false, with nothing shown,
    // without a database or an account to offer.
    bool Start(const std::u16string& fileName, vcl::TComboBox* accountList, uint64_t accountId);
    // Fills candidates_ (and problems_) inside the open attempt; Failed with the
    // reason in failure_.
    virtual TBuild BuildCandidates() = 0;
    // Adds the kept candidates inside the attempt's step.
    virtual ExportUtils::TImportCounts CommitCandidates();
    // Reads the file on a worker with the job while `take` turns each batch into
    // candidates; then the candidates and the problems of the reading (and of the
    // notes the building made, read afterwards) become the attempt's.
    TBuild ReadAndBuild(const ExportUtils::TImportWorker::TJob& job,
                        const std::function<void(ExportUtils::TImportWorker::TBatch&, TCandidateBlocks&)>& take,
                        const ExportUtils::TImportReport* notes = nullptr);
    // The offered account chosen in the list; null when none is.
    const kelbo::TAccount* ChosenAccount(vcl::TComboBox* list) const;

    // The handler of OK: one attempt, the preview, and OK when it was accepted.
    void RunAttempt();
    // After the dialog closed with OK: the commit inside the attempt, then the counts.
    void FinishImport();
    // Work with the inputs disabled and the progress row shown; calls nest (the
    // outermost one turns the inputs off and on), so a handler that runs while the
    // inputs are being turned off cannot leave any of them off. With keepTyping the
    // control that holds the focus stays on, so that keys typed while the work runs
    // reach it (its handlers then run during the work). Afterwards the focus is
    // where it was.
    void SetBusy(bool busy, bool keepTyping = false);
    // The buttons, the duplicates box and the progress row along the bottom.
    void PlaceBottomRow(int clientWidth, int clientHeight, int duplicatesTop);

    TDataBase* db_ = nullptr;
    std::u16string fileName_;
    std::vector<kelbo::TAccount> accounts_;
    kelbo::TTransactions candidates_;
    ExportUtils::ImportProblems problems_;
    std::u16string failure_;
    TImportTexts texts_;
    std::unique_ptr<TImportAttempt> attempt_;
    // The entries the rows of the attempt name that the database lacks: made by the
    // commit for the rows imported, never for the others.
    std::unique_ptr<ExportUtils::TNewEntries> newEntries_;
    vcl::TObjectPtr<TFormImportPreview> acceptedPreview_;

private:
    std::vector<vcl::TControl*> disabled_;
    vcl::TWinControl* focused_ = nullptr;
    int busyDepth_ = 0;
};
