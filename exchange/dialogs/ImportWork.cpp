/*
 * Wraps an import in one undo step and shows its progress while the work runs in slices between
 * turns of the event loop. TImportDialog::RunAttempt is the main path. It marks the dialog busy,
 * opens a TImportAttempt, calls BuildCandidates and shows the preview. An accepted preview keeps
 * the attempt for FinishImport, which commits the candidates and keeps the step. Any other ending
 * resets the attempt, which reverts its step. While reading, ReadAndBuild uses
 * TImportProgress::RunWorker to pass batches into TCandidateBlocks and then moves those blocks
 * into candidates_. TColumnTexts estimates text widths from cached character widths. The importui
 * helpers build controls and read and write settings.
 */
#include "exchange/dialogs/ImportWork.h"
#include "exchange/dialogs/ImportPreview.h"

#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Clamp.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "services/SharedHeaderConstants.h"
#include "shell/EntryDrawing.h"

#include <algorithm>
#include <filesystem>
#include <utility>

using namespace vcl;

// ---- the attempt -------------------------------------------------------------------------

TImportAttempt::TImportAttempt(TDataBase& db, TComponent* owner)
    : hold_(owner), db_(db), serial_(db.BeginUndoStep(kelbo::ukImport))
{
}

// Unless done_ was set, destroying the attempt reverts it. RunAttempt relies on this when it
// resets attempt_ after a rejection, a cancel or an exception.
TImportAttempt::~TImportAttempt()
{
    if (!done_)
        Revert();
}

// When the current undo step is missing from the history or carries another serial, a new ukImport
// step is begun and its serial kept. FinishImport calls this just before the commit, so the commit
// is recorded under this attempt's serial.
void TImportAttempt::Resume()
{
    const auto& history = db_.UndoHistory();
    const auto it = history.find(db_.UndoStepNumber());
    if (it == history.end() || it->second.serial != serial_)
        serial_ = db_.BeginUndoStep(kelbo::ukImport);
}

void TImportAttempt::Revert()
{
    // done_ is set before the work, so a second Revert, or the destructor after one, does nothing.
    if (done_)
        return;
    done_ = true;
    // UndoStepOf passes over empty steps: an attempt that created nothing reverts
    // nothing, also when the step before it is an earlier import.
    if (db_.UndoStepOf(serial_)) {
        // A cancelled attempt is not offered for Redo: the step goes altogether.
        db_.BeginUndoStep(kelbo::ukNone);
        db_.DropUndoStep();
    }
}

// ---- the progress row --------------------------------------------------------------------

TImportProgress::TImportProgress(TWinControl* parent, int left, int top, int width)
{
    // A label and, 20 pixels below it, a 6-pixel bar, both hidden until Begin shows them.
    Status = new TLabel(parent);
    Status->SetName(u"LbProgress");
    Status->SetParent(parent);
    Status->SetAutoSize(false);
    Status->SetBounds(left, top, width, 17);
    Status->Font().SetColor(clEntryGrey);
    Status->SetVisible(false);
    Bar = new TPaintBox(parent);
    Bar->SetName(u"ProgressBar");
    Bar->SetParent(parent);
    Bar->SetBounds(left, top + 20, width, 6);
    Bar->SetVisible(false);
    Bar->OnPaint = [this](TObject*) { PaintBar(); };
}

void TImportProgress::PaintBar()
{
    TCanvas& c = *Bar->Canvas();
    const TRect r = Bar->ClientRect();
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(RGB(226, 226, 226));
    c.FillRect(r);
    // The filled width is the bar's width times fraction_ clamped to 0..1, then truncated. On a
    // 200-pixel bar a fraction of 0.4 fills 80 pixels, and 1.3 fills all 200.
    const int done = static_cast<int>(r.Width() * std::clamp(fraction_, 0.0, 1.0));
    if (done > 0) {
        c.Brush().SetColor(clEntrySelection);
        c.FillRect(Rect(r.Left, r.Top, r.Left + done, r.Bottom));
    }
}

void TImportProgress::Begin(const std::u16string& text)
{
    // Each run starts fresh: the cancel flag, the fraction and the stall record are reset and the
    // stall clock restarts.
    busy_ = true;
    cancelled_ = false;
    fraction_ = 0;
    longestMs_ = 0;
    turns_ = 0;
    lastTurn_ = std::chrono::steady_clock::now();
    Status->SetCaption(text);
    Status->SetVisible(true);
    Bar->SetVisible(true);
    Bar->Invalidate();
}

void TImportProgress::SetText(const std::u16string& text)
{
    // The caption is set only when the text differs, so calling this on every slice with the same
    // text leaves the label alone.
    if (Status->Caption() != text)
        Status->SetCaption(text);
}

void TImportProgress::SetFraction(double fraction)
{
    // Changes under half a percent of the last taken value are dropped. From 0.400, a call with
    // 0.403 is ignored and one with 0.406 is taken, so small steps build up until they count.
    if (std::abs(fraction - fraction_) < 0.005)
        return;
    fraction_ = fraction;
    Bar->Invalidate();
}

bool TImportProgress::Turn()
{
    // The gap since the last turn is how long the event loop went without running. The clock
    // restarts after ProcessMessages, so time spent in handlers is not counted as a stall. The
    // result is false once cancelled_ is set, which can happen in those messages.
    const auto now = std::chrono::steady_clock::now();
    longestMs_ = std::max(longestMs_, std::chrono::duration<double, std::milli>(now - lastTurn_).count());
    Application->ProcessMessages();
    ++turns_;
    lastTurn_ = std::chrono::steady_clock::now();
    return !cancelled_;
}

void TImportProgress::End()
{
    busy_ = false;
    Status->SetVisible(false);
    Bar->SetVisible(false);
}

double TImportProgress::LongestStallMs() const
{
    // The gap still running since the last turn counts too, so a stall that has not yet ended is
    // reported.
    const double sinceLast =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - lastTurn_).count();
    return std::max(longestMs_, sinceLast);
}

bool TImportProgress::RunWorker(ExportUtils::TImportWorker& worker, uint64_t fileBytes,
                                const std::function<void(ExportUtils::TImportWorker::TBatch&)>& take)
{
    // Batches are taken on this thread and handed to take, and the bar follows the bytes read.
    // Turns run between batches. The result is true only when the worker reports success and no
    // cancel came.
    worker.Start();
    ExportUtils::TImportWorker::TBatch batch;
    // At least one turn, so that a Cancel already waiting is seen.
    bool going = Turn();
    // After a cancel the loop still runs until Take returns false, only dropping batches, so the
    // worker's output is drained before WaitFor.
    while (worker.Take(batch)) {
        if (!going || cancelled_) {
            worker.Cancel();
            continue; // the rest of what was read is dropped
        }
        if (!batch.Empty())
            take(batch);
        // A file size of 0, which ImportFileSize gives when the size can't be read, leaves the bar
        // where it is. Otherwise a 4,000,000-byte file read to 1,000,000 bytes shows 0.25.
        if (fileBytes > 0)
            SetFraction(static_cast<double>(worker.BytesRead()) / static_cast<double>(fileBytes));
        going = Step();
        if (going)
            worker.WaitForWork(2);
    }
    worker.WaitFor();
    return worker.Result() && !cancelled_;
}

// ---- candidates in blocks -----------------------------------------------------------------

void TCandidateBlocks::Add(kelbo::TTransaction&& candidate)
{
    // Each block gets its full kBlock capacity at once, so adding a candidate never moves those
    // already stored.
    if (blocks_.empty() || blocks_.back().size() == kBlock) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlock);
    }
    blocks_.back().push_back(std::move(candidate));
    ++count_;
}

// Moves every candidate into one list sized once by count_, stepping the progress after each
// block. A false Step returns false with list partly filled and the remaining blocks still held.
bool TCandidateBlocks::Into(kelbo::TTransactions& list, TImportProgress& progress)
{
    list.clear();
    list.reserve(count_);
    for (kelbo::TTransactions& block : blocks_) {
        for (kelbo::TTransaction& t : block)
            list.push_back(std::move(t));
        // Swapping with an empty vector frees the block's storage right away, which clear() would
        // keep, so memory stays near one copy of the candidates during the move.
        kelbo::TTransactions().swap(block);
        if (!progress.Step())
            return false;
    }
    blocks_.clear();
    count_ = 0;
    return true;
}

// ---- column widths ------------------------------------------------------------------------

int TColumnTexts::Approx(const std::u16string& text)
{
    // Estimates a width as the sum of single-character widths. Each character is measured once and
    // cached in advance_, where a negative entry means not measured yet. Each cached width is held
    // to 0..1000. The estimate can differ from the text measured whole, which Widest does.
    int width = 0;
    for (char16_t c : text) {
        int16_t& advance = advance_[c];
        if (advance < 0)
            advance = static_cast<int16_t>(std::clamp(canvas_.TextWidth(std::u16string(1, c)), 0, 1000));
        width += advance;
    }
    return width;
}

// Keeps, per column, the kKept texts with the largest estimates, so that only those are measured
// exactly later. Empty texts are ignored and columns are added on demand.
void TColumnTexts::Offer(size_t column, const std::u16string& text)
{
    if (text.empty())
        return;
    if (column >= kept_.size())
        kept_.resize(column + 1);
    std::array<TKept, kKept>& kept = kept_[column];
    const int approx = Approx(text);
    // The kept texts are ordered widest first; a text enters when it beats the last.
    if (approx <= kept[kKept - 1].approx)
        return;
    // A text already kept with the same estimate is not kept twice, so one wide value repeated on
    // many rows can't push the others out.
    for (const TKept& k : kept)
        if (k.approx == approx && k.text == text)
            return;
    // Shifts narrower entries down one slot from the end. Take kept estimates 90, 60, 40 and a new
    // 70: 40 drops out, 60 moves to the last slot and 70 takes the middle, giving 90, 70, 60.
    size_t at = kKept - 1;
    while (at > 0 && kept[at - 1].approx < approx) {
        kept[at] = std::move(kept[at - 1]);
        --at;
    }
    kept[at] = {approx, text};
}

int TColumnTexts::Widest(size_t column)
{
    // A column never offered a text is 0 wide. Slots with a negative estimate hold no text and are
    // skipped.
    if (column >= kept_.size())
        return 0;
    int widest = 0;
    for (const TKept& k : kept_[column])
        if (k.approx >= 0)
            widest = std::max(widest, canvas_.TextWidth(k.text));
    return widest;
}

// ---- texts and messages ------------------------------------------------------------------

void TImportTexts::Localize()
{
    complete = Translate(19020, u"Import complete");
    failed = Translate(19021, u"Import failed");
    transactions = Translate(19025, u"Transactions:");
    imported = Translate(19026, u"Transactions imported:");
}

void ShowImportFailed(const TImportTexts& texts, const std::u16string& reason, const std::u16string& path)
{
    // The message is the failure title, then the reason after a blank line when there is one, then
    // the file path on its own line.
    std::u16string text = texts.failed;
    if (!reason.empty())
        text += u"\n\n" + reason;
    text += u"\n" + path;
    MessageDlg(text, TMsgDlgType::mtError, mbOK);
}

void ShowImportCounts(const TImportTexts& texts, const ExportUtils::TImportCounts& counts)
{
    // A count of refused rows turns the message into a warning, with the reason text added.
    std::u16string text = texts.complete + u"\n\n" + texts.transactions + u" " + rtl::UIntToText(counts.candidates) +
                          u"\n" + texts.imported + u" " + rtl::UIntToText(counts.imported);
    // Rows the store would not take are named, with the reason.
    if (counts.refused != 0)
        text += u"\n\n" +
                rtl::FillMarks(Translate(9132, u"Not stored: %1."), {rtl::UIntToText(counts.refused)}) + u" " +
                EntryRefusedText(counts.idsUsedUp, Translate(9133, u"The database refused them."));
    MessageDlg(text, counts.refused != 0 ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation, mbOK);
}

ExportUtils::ImportProblems MergedProblems(ExportUtils::ImportProblems a, const ExportUtils::ImportProblems& b)
{
    // The stable sort orders by line while keeping a's entries before b's on the same line, and
    // each list's own order within that.
    a.insert(a.end(), b.begin(), b.end());
    std::stable_sort(a.begin(), a.end(),
                     [](const ExportUtils::ImportProblem& x, const ExportUtils::ImportProblem& y) {
                         return x.line < y.line;
                     });
    return a;
}

uint64_t ImportFileSize(const std::u16string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::filesystem::path(path), ec);
    // A size that can't be read counts as 0, which RunWorker takes as unknown.
    return ec ? 0 : static_cast<uint64_t>(size);
}

// ---- controls ----------------------------------------------------------------------------

namespace importui {

TLabel* Label(TWinControl* parent, const std::u16string& name, int left, int top, int width)
{
    auto* l = new TLabel(parent);
    l->SetName(name);
    l->SetParent(parent);
    l->SetAutoSize(false);
    l->SetBounds(left, top, width, 17);
    return l;
}

TComboBox* Combo(TWinControl* parent, const std::u16string& name, int left, int top, int width,
                 TComboBoxStyle style)
{
    auto* c = new TComboBox(parent);
    c->SetName(name);
    c->SetParent(parent);
    c->SetStyle(style);
    c->SetBounds(left, top, width, 25);
    return c;
}

TCheckBox* Check(TWinControl* parent, const std::u16string& name, int left, int top, int width)
{
    auto* c = new TCheckBox(parent);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, 22);
    return c;
}

TButton* Button(TWinControl* parent, const std::u16string& name, int left, int top, int width, TModalResult result)
{
    auto* b = new TButton(parent);
    b->SetName(name);
    b->SetParent(parent);
    b->SetBounds(left, top, width, 28);
    b->SetModalResult(result);
    return b;
}

// The import list starts with "Auto", so each named encoding sits one index higher here than in
// the export list below.
void FillImportEncodings(TComboBox* combo)
{
    combo->Items().Clear();
    combo->Items().Add(Translate(19015, u"Auto"));
    for (const char16_t* name : {u"ANSI", u"Unicode", u"Big Endian Unicode", u"UTF-8"})
        combo->Items().Add(name);
}

void FillExportEncodings(TComboBox* combo)
{
    combo->Items().Clear();
    for (const char16_t* name : {u"ANSI", u"Unicode", u"Big Endian Unicode", u"UTF-8"})
        combo->Items().Add(name);
}

// The handler holds accounts by reference, so the vector must outlive the combo box's drawing.
// Items below offset draw nothing here; with offset 1, item 0 stays empty and item 3 draws
// accounts[2].
void MakeAccountList(TComboBox* combo, const std::vector<kelbo::TAccount>& accounts, int itemHeight, int offset)
{
    combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    combo->SetItemHeight(itemHeight);
    combo->SetDropDownCount(12);
    combo->OnDrawItem = [&accounts, offset](TWinControl* control, int index, const TRect& rect,
                                            TOwnerDrawState state) {
        const int i = index - offset;
        if (i < 0 || i >= static_cast<int>(accounts.size()))
            return;
        DrawAccountComboItem(*control->Canvas(), i, rect, state, accounts[static_cast<size_t>(i)], SmallEntryIcons(),
                             false);
    };
}

// If several accounts match, the last one wins. An id of 0, or one not found, selects the first
// item. An empty list gets no selection (-1).
void SelectAccount(TComboBox* combo, const std::vector<kelbo::TAccount>& accounts, uint64_t id, int offset)
{
    int index = 0;
    for (size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].Id() == id && id != 0)
            index = static_cast<int>(i) + offset;
    combo->SetItemIndex(combo->Items().Count() > 0 ? index : -1);
}

void FillRoutings(TComboBox* combo, TDataBase& db, const std::u16string& fourth, bool payee)
{
    // The previous selection is restored when its index still exists after the rebuild. The payee
    // choice is added only when payee is set, so a selected index 5 survives only then.
    const int index = combo->ItemIndex();
    combo->Items().Clear();
    combo->Items().Add(Translate(19022, u"<none>"));
    combo->Items().Add(db.GetStringProperty(0));
    combo->Items().Add(db.GetStringProperty(2));
    combo->Items().Add(Translate(401, u"Description"));
    combo->Items().Add(fourth);
    if (payee)
        combo->Items().Add(Translate(419, u"Payee"));
    if (index >= 0 && index < combo->Items().Count())
        combo->SetItemIndex(index);
}

char16_t FirstChar(const std::u16string& text, char16_t fallback) { return text.empty() ? fallback : text[0]; }

void FillDecimalSeparators(TComboBox* combo)
{
    combo->SetMaxLength(1);
    combo->Items().Add(u".");
    combo->Items().Add(u",");
    combo->SetText(u".");
}

// "TAB" stands for the tab character. Any other text gives its first character, and an empty text
// gives ';', so DelimiterText turns the result back into the same text for a single character or
// "TAB".
char16_t DelimiterOf(const std::u16string& text) { return text == u"TAB" ? u'\t' : FirstChar(text, u';'); }

std::u16string DelimiterText(char16_t delimiter) { return delimiter == u'\t' ? u"TAB" : std::u16string(1, delimiter); }

namespace {

// A text no setting holds: what reading a key that is not there gives.
const std::u16string kAbsent(1, u'\x01');

} // namespace

bool HasSetting(const std::u16string& section, const std::u16string& key)
{
    // A key counts as present when reading it with kAbsent as the default gives anything else.
    return GetSettingsStorage().ReadString(section, key, kAbsent) != kAbsent;
}

void WriteSetting(const std::u16string& section, const std::u16string& key, const std::u16string& value)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Each write rewrites the settings file: one that would store what is there is left out.
    if (settings.ReadString(section, key, kAbsent) != value)
        settings.WriteString(section, key, value);
}

void WriteSetting(const std::u16string& section, const std::u16string& key, int32_t value)
{
    WriteSetting(section, key, rtl::IntToText(value));
}

void ReadWindowGeometry(TForm& form, const std::u16string& section, int minWidth, int minHeight)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    form.SetConstraints(minWidth, minHeight);
    // The stored size is held between the minimum and the screen's size; the form keeps its
    // position. A stored maximized flag is applied after the size is set.
    const int width = Clamp(settings.ReadInteger(section, kKeyWindowWidth, form.Width()), minWidth, Screen->Width());
    const int height =
        Clamp(settings.ReadInteger(section, kKeyWindowHeight, form.Height()), minHeight, Screen->Height());
    form.SetBounds(form.Left(), form.Top(), width, height);
    if (settings.ReadInteger(section, kKeyWindowMaximized, 0) != 0)
        form.SetWindowState(TWindowState::wsMaximized);
}

void WriteWindowGeometry(TForm& form, const std::u16string& section)
{
    const bool maximized = form.WindowState() == TWindowState::wsMaximized;
    // The size is stored only in the normal state, so a maximized or minimized window keeps the
    // last normal size. The maximized flag is written every time.
    if (!maximized && form.WindowState() != TWindowState::wsMinimized) {
        WriteSetting(section, kKeyWindowWidth, form.Width());
        WriteSetting(section, kKeyWindowHeight, form.Height());
    }
    WriteSetting(section, kKeyWindowMaximized, maximized ? 1 : 0);
}

} // namespace importui

// ---- the dialogs' base -------------------------------------------------------------------

TImportDialog::TImportDialog(TComponent* owner) : TForm(owner)
{
    Font().SetName(GetUiFontName());
    // Closing the window while the work runs cancels the work instead.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        if (Busy()) {
            Progress->Cancel(); // the work stops; the dialog stays
            canClose = false;
        }
    };
}

TImportDialog::~TImportDialog()
{
    delete Progress;
}

void TImportDialog::PlaceBottomRow(int clientWidth, int clientHeight, int duplicatesTop)
{
    // Progress is created here, so Busy and RunAttempt need this call first. OK has mrNone, so
    // clicking it runs RunAttempt rather than closing the dialog. On a 600-pixel client the
    // buttons start at 388 and 492, and the progress row runs from 12 to 372.
    CBDuplicates = importui::Check(this, u"CBDuplicates", 12, duplicatesTop, clientWidth - 24);
    CBDuplicates->SetChecked(true);
    const int top = clientHeight - 40;
    BtOK = importui::Button(this, u"BtOK", clientWidth - 212, top, 96, mrNone);
    BtOK->SetDefault(true);
    BtOK->SetAnchors(akRight | akBottom);
    BtOK->OnClick = [this](TObject*) { RunAttempt(); };
    BtCancel = importui::Button(this, u"BtCancel", clientWidth - 108, top, 96, mrCancel);
    BtCancel->SetCancel(true);
    BtCancel->SetAnchors(akRight | akBottom);
    BtCancel->OnClick = [this](TObject*) {
        if (Busy()) {
            Progress->Cancel(); // stops the work, keeps the dialog
            SetModalResult(mrNone);
        }
    };
    Progress = new TImportProgress(this, 12, top + 2, clientWidth - 240);
    Progress->Status->SetAnchors(akLeft | akRight | akBottom);
    Progress->Bar->SetAnchors(akLeft | akRight | akBottom);
}

void TImportDialog::SetBusy(bool busy, bool keepTyping)
{
    auto holds = [](const TControl* c, const TControl* target) {
        for (const TControl* p = target; p; p = p->Parent())
            if (p == c)
                return true;
        return false;
    };
    // Calls nest. Only the first busy call records and disables inputs, and only the matching last
    // non-busy call restores them. An extra non-busy call at depth 0 is ignored.
    if (busy) {
        if (busyDepth_++ > 0)
            return;
        // The control the user is in (the last one, while a pop-up or another window
        // has the focus).
        focused_ = nullptr;
        if (Visible())
            focused_ = FocusedControl() ? FocusedControl() : ActiveControl();
        // Every input but Cancel and the progress row (and the panels that hold them).
        disabled_.clear();
        std::vector<TControl*> inputs;
        // Only the form's direct children are looked at; a child that holds Cancel, the progress
        // row or the focused control anywhere inside it stays enabled as a whole.
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (holds(c, BtCancel) || holds(c, Progress->Status) || holds(c, Progress->Bar))
                continue;
            // Turning the focused control off would send the focus elsewhere and with
            // it the keys the user goes on typing.
            if (keepTyping && focused_ && holds(c, focused_))
                continue;
            inputs.push_back(c);
        }
        for (TControl* c : inputs) {
            if (!c->Enabled())
                continue;
            disabled_.push_back(c); // recorded first: turning it off may run handlers
            c->SetEnabled(false);
        }
        Screen->SetCursor(crAppStart);
        return;
    }
    if (busyDepth_ == 0 || --busyDepth_ > 0)
        return;
    // The record is moved out before re-enabling, so anything that runs during SetEnabled sees an
    // empty disabled_.
    const std::vector<TControl*> disabled = std::move(disabled_);
    disabled_.clear();
    for (TControl* c : disabled)
        c->SetEnabled(true);
    Progress->End();
    Screen->SetCursor(crDefault);
    // The focus goes back where the user was, which turning the inputs off took away.
    TWinControl* focused = std::exchange(focused_, nullptr);
    if (focused && Visible() && focused->CanFocus())
        focused->SetFocus();
}

void TImportDialog::RunAttempt()
{
    if (Busy() || !db_)
        return;
    // Results of an earlier attempt are cleared first. The attempt is created before
    // BuildCandidates, so its undo step is begun before any building runs.
    SetModalResult(mrNone);
    candidates_.clear();
    problems_.clear();
    failure_.clear();
    SetBusy(true);
    bool accepted = false;
    TBuild built = TBuild::Cancelled;
    try {
        attempt_ = std::make_unique<TImportAttempt>(*db_, this);
        newEntries_ = std::make_unique<ExportUtils::TNewEntries>(*db_);
        built = BuildCandidates();
        // A build that reports Built is still dropped when a Cancel came during it, and no preview
        // is shown.
        if (built == TBuild::Built && !Progress->Cancelled()) {
            TObjectPtr<TFormImportPreview> preview(new TFormImportPreview(this));
            preview->SetProblems(problems_);
            preview->SetNewEntries(newEntries_.get());
            accepted = preview->Execute(candidates_, CBDuplicates->Checked(), Progress);
            // An accepted preview's long list is freed after the commit, not before it.
            if (accepted)
                acceptedPreview_ = std::move(preview);
        }
    } catch (...) {
        SetBusy(false);
        attempt_.reset();
        throw;
    }
    SetBusy(false);
    if (accepted) {
        // The attempt, the new entries and the candidates are kept for FinishImport; mrOk ends the
        // modal dialog.
        SetModalResult(mrOk);
        return;
    }
    // Rejected, cancelled or failed: nothing of the attempt remains.
    attempt_.reset();
    if (built == TBuild::Failed)
        ShowImportFailed(texts_, failure_, fileName_);
}

TImportDialog::TBuild TImportDialog::ReadAndBuild(
    const ExportUtils::TImportWorker::TJob& job,
    const std::function<void(ExportUtils::TImportWorker::TBatch&, TCandidateBlocks&)>& take,
    const ExportUtils::TImportReport* notes)
{
    // Three endings. A cancel returns without setting failure_. A failed read takes the report's
    // error, or else the worker's fatal exception text. Success merges the notes' problems into
    // the report's, then moves the blocks into candidates_, which a cancel can still end.
    TCandidateBlocks built;
    Progress->Begin(Translate(19040, u"Reading the file..."));
    ExportUtils::TImportWorker worker(job);
    const bool read = Progress->RunWorker(worker, ImportFileSize(fileName_),
                                          [&](ExportUtils::TImportWorker::TBatch& batch) { take(batch, built); });
    if (Progress->Cancelled())
        return TBuild::Cancelled;
    if (!read) {
        failure_ = !worker.Report().error.empty() ? worker.Report().error : rtl::FromUtf8(worker.FatalException());
        return TBuild::Failed;
    }
    problems_ = notes ? MergedProblems(worker.Report().problems, notes->problems) : worker.Report().problems;
    return built.Into(candidates_, *Progress) ? TBuild::Built : TBuild::Cancelled;
}

bool TImportDialog::Start(const std::u16string& fileName, TComboBox* accountList, uint64_t accountId)
{
    // The result is false when the database is not open or ImportAccounts gives no account;
    // fileName_ is set in either case.
    fileName_ = fileName;
    TDataBase& db = GetDatabase();
    if (!db.IsOpen())
        return false;
    db_ = &db;
    Localize();
    accounts_ = ExportUtils::ImportAccounts(db);
    accountList->Items().Clear();
    AddAccountItems(*accountList, accounts_);
    importui::SelectAccount(accountList, accounts_, accountId);
    return !accounts_.empty();
}

const kelbo::TAccount* TImportDialog::ChosenAccount(TComboBox* list) const
{
    // Item i is taken as accounts_[i]. No selection, or an index past the list, gives null.
    const int index = list->ItemIndex();
    return index >= 0 && index < static_cast<int>(accounts_.size()) ? &accounts_[static_cast<size_t>(index)]
                                                                     : nullptr;
}

ExportUtils::TImportCounts TImportDialog::CommitCandidates()
{
    return ExportUtils::CommitCandidates(*db_, candidates_, newEntries_.get());
}

void TImportDialog::FinishImport()
{
    ExportUtils::TImportCounts counts;
    {
        TBusyCursor busy;
        // Resume runs before the commit so the commit is recorded in this attempt's step. Keep
        // follows it, and then resetting attempt_ does not revert the commit. The counts are shown
        // only after the busy cursor is gone.
        if (attempt_)
            attempt_->Resume();
        counts = CommitCandidates();
    }
    if (attempt_)
        attempt_->Keep();
    attempt_.reset(); // the hold ends: a save that waited runs at the next turn
    acceptedPreview_.reset();
    ShowImportCounts(texts_, counts);
}
