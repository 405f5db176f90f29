/*
 * Shows the import candidates in a grid with a tick box per row before they are committed, with
 * the reader's notes on the file in a panel above. Execute moves the caller's list into rows_ and
 * runs Prepare: optional duplicate marking in timed steps, then FillList and MeasureColumns, each
 * reporting through the optional progress and stopping on Cancel. It then shows the window
 * modally, and the list goes back to the caller on every return, with the kept flags restored
 * unless OK was pressed. Each grid node holds only its row's index into rows_, and DrawCell paints
 * a cell from that row, looking up accounts and directory entries through caches filled on first
 * use. Clicks in the check column, Select all and Clear all change importKeep and refresh the
 * count in LbSummary.
 */
#include "exchange/dialogs/ImportPreview.h"
#include "exchange/dialogs/ImportWork.h"

#include "exchange/formats/ImportConvert.h"
#include "model/Directory.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

using namespace vcl;
using kelbo::TTransaction;

namespace {

// Settings section under which the window's size and place are read before it shows and written
// after it closes.
const std::u16string kSection = u"ImportPreview";
// Cap on widths fitted to texts: a column whose text needs more than this is set to exactly 300
// pixels and its text is clipped in the cell.
constexpr int kMaxFitWidth = 300;
// Default grid row height in pixels; texts and row pictures are centred vertically in it.
constexpr int kRowHeight = 26;
// At most this many notes are listed; SetProblems adds one more line giving how many were left
// out.
constexpr size_t kProblemsShown = 500;
// The room around a problem line's text in its list, and what the list's frame and a
// vertical scroll bar take of its width.
constexpr int kProblemMargin = 4;
constexpr int kListChrome = 24;

// Row images.
enum : int { imExpense = 0, imIncome, imTransfer, imCheck, imSplit, imUncleared, imCleared, imReconciled };

} // namespace

// Builds the window in code: buttons on a bottom panel, a hidden notes panel at the top and the
// grid filling the rest. The grid's check column is fixed at 30 pixels and visible; every other
// column starts at width 0 and without coVisible, so it shows only after MeasureColumns gives it a
// width.
TFormImportPreview::TFormImportPreview(TComponent* owner) : TForm(owner)
{
    SetName(u"FormImportPreview");
    SetCaption(u"Import preview");
    Font().SetName(GetUiFontName());
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetPosition(TPosition::poOwnerFormCenter);
    SetClientWidth(625);
    SetClientHeight(488);
    designedWidth_ = Width();
    designedHeight_ = Height();
    SetConstraints(500, 200);

    TransactionIcons = TImageList::FromIconSet(this, u"TransactionIcons", u"ImportPreviewIcons");
    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ImportButtonIcons");

    BottomPanel = new TPanel(this);
    BottomPanel->SetName(u"BottomPanel");
    BottomPanel->SetParent(this);
    BottomPanel->SetAlign(TAlign::alBottom);
    BottomPanel->SetHeight(44);
    // Makes a button on the bottom panel, 28 high at top 8, with an icon from ButtonIcons; a modal
    // result other than mrNone closes the modal window with that result.
    auto button = [this](const std::u16string& name, int left, int width, int image, TModalResult result) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(BottomPanel);
        b->SetBounds(left, 8, width, 28);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        b->SetModalResult(result);
        return b;
    };
    // Select all and Clear all are left out of the Tab order.
    BtSelectAll = button(u"BtSelectAll", 8, 130, 4, mrNone);
    BtSelectAll->SetTabStop(false);
    BtSelectAll->OnClick = [this](TObject*) { BtSelectAllClick(); };
    BtClearAll = button(u"BtClearAll", 144, 130, 5, mrNone);
    BtClearAll->SetTabStop(false);
    BtClearAll->OnClick = [this](TObject*) { BtClearAllClick(); };
    LbSummary = importui::Label(BottomPanel, u"LbSummary", 284, 14, 120);
    LbSummary->Font().SetColor(clEntryGrey);
    BtOk = button(u"BtOk", 411, 100, 0, mrOk);
    BtOk->SetDefault(true);
    BtOk->SetAnchors(akRight | akBottom);
    BtCancel = button(u"BtCancel", 517, 100, 2, mrCancel);
    BtCancel->SetCancel(true);
    BtCancel->SetAnchors(akRight | akBottom);
    // Anchored on both sides, the summary label widens with the window between the left buttons
    // and OK.
    LbSummary->SetAnchors(akLeft | akRight | akBottom);

    ProblemsPanel = new TPanel(this);
    ProblemsPanel->SetName(u"ProblemsPanel");
    ProblemsPanel->SetParent(this);
    ProblemsPanel->SetAlign(TAlign::alTop);
    ProblemsPanel->SetHeight(112);
    ProblemsPanel->SetVisible(false);
    LbProblems = importui::Label(ProblemsPanel, u"LbProblems", 8, 8, 609);
    LbProblems->Font().SetStyle(fsBold);
    LbProblems->SetAnchors(akLeft | akTop | akRight);
    ProblemsList = new TListBox(this);
    ProblemsList->SetName(u"ProblemsList");
    ProblemsList->SetParent(ProblemsPanel);
    ProblemsList->SetBounds(8, 28, 609, 80);
    ProblemsList->SetAnchors(akLeft | akTop | akRight);
    // A long line wraps at the list's width rather than running past its edge (the
    // list measures its lines again when its width changes).
    ProblemsList->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
    // An item's height is the height of its wrapped text at the current text width, plus the
    // margin above and below.
    ProblemsList->OnMeasureItem = [this](TWinControl*, int index, int& height) {
        height = ProblemLineRect(index).Height() + 2 * kProblemMargin;
    };
    ProblemsList->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
        DrawProblemLine(index, rect);
    };

    PreviewGrid = new vt::TVirtualDrawTree(this);
    PreviewGrid->SetName(u"PreviewGrid");
    PreviewGrid->SetParent(this);
    PreviewGrid->SetAlign(TAlign::alClient);
    PreviewGrid->SetAlignWithMargins(true);
    PreviewGrid->SetMargins(8, 8, 8, 0);
    // Each node stores one uint32_t: the index of its row in rows_.
    PreviewGrid->SetNodeDataType<uint32_t>();
    PreviewGrid->SetDefaultNodeHeight(kRowHeight);
    PreviewGrid->SetPaintOptions(vt::toHideFocusRect | vt::toThemeAware);
    PreviewGrid->SetSelectionOptions(vt::toFullRowSelect);
    PreviewGrid->SetIndent(0);
    PreviewGrid->SetMargin(0);
    PreviewGrid->Header().SetOptions(vt::hoVisible | vt::hoColumnResize);
    PreviewGrid->Header().SetHeight(26);
    {
        vt::TVirtualTreeColumns& columns = PreviewGrid->Header().Columns();
        columns.BeginUpdate();
        for (int i = 0; i < pcCount; ++i) {
            vt::TVirtualTreeColumn* c = columns.Add();
            c->SetMinWidth(0);
            c->SetWidth(i == pcCheck ? 30 : 0);
            c->SetOptions(i == pcCheck ? (vt::coVisible | vt::coEnabled | vt::coFixed)
                                       : (vt::coEnabled | vt::coResizable | vt::coAllowClick));
        }
        columns.EndUpdate();
    }
    PreviewGrid->OnDrawNode = [this](vt::TBaseVirtualTree*, const vt::TVTPaintInfo& info) { DrawCell(info); };
    // A left press in the check column toggles that row's tick; see GridMouseDown.
    PreviewGrid->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        GridMouseDown(button, x, y);
    };

}

TFormImportPreview::~TFormImportPreview() = default;

void TFormImportPreview::Localize()
{
    // The form takes the size from GetFontSize(), while the grid and its header take the FontSize
    // field directly.
    Font().SetSize(GetSettingsStorage().GetFontSize());
    const int gridSize = GetSettingsStorage().FontSize;
    PreviewGrid->Font().SetSize(gridSize);
    PreviewGrid->Header().Font().SetSize(gridSize);
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    SetCaption(Translate(19008, u"Preview"));
    BtSelectAll->SetCaption(Translate(25008, u"Select all"));
    BtClearAll->SetCaption(Translate(25009, u"Clear all"));
    LbProblems->SetCaption(Translate(19044, u"Look at these notes on the file before the import:"));

    // db_ is set only by Execute, so a call before it takes the open database for the custom field
    // titles.
    TDataBase& db = db_ ? *db_ : GetDatabase();
    // One title per grid column in column order, starting with an empty one for the check column;
    // both amount columns share one title.
    titles_ = {u"",
               Translate(401, u"Description"),
               Translate(400, u"Date"),
               Translate(423, u"Withdraw account"),
               Translate(403, u"Amount"),
               Translate(424, u"Target account"),
               Translate(403, u"Amount"),
               Translate(405, u"Notes"),
               Translate(406, u"Category"),
               Translate(407, u"Family member"),
               Translate(419, u"Payee"),
               Translate(427, u"Project"),
               db.GetStringProperty(0),
               db.GetStringProperty(1),
               db.GetStringProperty(2),
               Translate(414, u"Cleared")};
    vt::TVirtualTreeColumns& columns = PreviewGrid->Header().Columns();
    for (int i = 0; i < pcCount; ++i)
        columns[i]->SetText(titles_[static_cast<size_t>(i)]);
}

void TFormImportPreview::SetProblems(const ExportUtils::ImportProblems& problems)
{
    ProblemsList->Clear();
    problemLines_.clear();
    const size_t shown = std::min(problems.size(), kProblemsShown);
    const std::u16string line = Translate(19045, u"Line");
    for (size_t i = 0; i < shown; ++i) {
        const ExportUtils::ImportProblem& p = problems[i];
        problemLines_.push_back(p.line != 0 ? line + u" " + rtl::UIntToText(p.line) + u": " + p.text : p.text);
    }
    if (problems.size() > shown)
        problemLines_.push_back(Translate(19046, u"... and more lines:") + u" " +
                                rtl::UIntToText(problems.size() - shown));
    // The list measures each line as it is added: the texts are there first.
    for (const std::u16string& text : problemLines_)
        ProblemsList->Items().Add(text);
    ProblemsPanel->SetVisible(!problems.empty());
}

// Width left for wrapped text in a note: the list's client width less the frame and scroll bar
// room and both margins, never below 1. A 609-pixel client gives 609 - 24 - 8 = 577.
int TFormImportPreview::ProblemTextWidth() const
{
    return std::max(ProblemsList->ClientWidth() - kListChrome - 2 * kProblemMargin, 1);
}

// DT_CALCRECT only computes the rect, so its height is what the wrapped text needs at
// ProblemTextWidth; an index outside problemLines_ gives a rect of zero height.
TRect TFormImportPreview::ProblemLineRect(int index)
{
    TRect r = Rect(0, 0, ProblemTextWidth(), 0);
    if (index < 0 || static_cast<size_t>(index) >= problemLines_.size())
        return r;
    TCanvas& canvas = *ProblemsList->Canvas();
    // The canvas takes the list's font first so that measuring matches drawing.
    canvas.Font().Assign(ProblemsList->Font());
    canvas.DrawText(problemLines_[static_cast<size_t>(index)], r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r;
}

// Paints one note; the background is filled first, even for an index with no text.
void TFormImportPreview::DrawProblemLine(int index, const TRect& rect)
{
    TCanvas& canvas = *ProblemsList->Canvas();
    canvas.FillRect(rect);
    if (index < 0 || static_cast<size_t>(index) >= problemLines_.size())
        return;
    // At the width the line was measured at, so that it takes the lines measured.
    const int width = std::min(rect.Width() - 2 * kProblemMargin, ProblemTextWidth());
    TRect text = Rect(rect.Left + kProblemMargin, rect.Top + kProblemMargin, rect.Left + kProblemMargin + width,
                      rect.Bottom - kProblemMargin);
    // A clear brush keeps the text from filling its own background over the fill above; the brush
    // is made solid again for the next FillRect.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.DrawText(problemLines_[static_cast<size_t>(index)], text, DT_WORDBREAK | DT_NOPREFIX);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// Returns true only when the user pressed OK; a cancel during preparation or at the progress also
// gives false. The caller's candidates live in rows_ while the window runs and are moved back by
// giveBack on every return path.
bool TFormImportPreview::Execute(kelbo::TTransactions& candidates, bool detectDuplicates, TImportProgress* progress)
{
    db_ = &GetDatabase();
    Localize();
    // The caller's list comes back unchanged, kept flags included, unless accepted.
    std::vector<uint8_t> flags;
    flags.reserve(candidates.size());
    for (const TTransaction& c : candidates)
        flags.push_back(c.importKeep);
    // From here the caller's list is empty until giveBack hands the rows back.
    rows_ = std::move(candidates);
    candidates.clear();
    bool accepted = false;
    // A guard whose destructor runs on each return below, the early ones after a Cancel included:
    // unless accepted it puts back the kept flags saved above, then moves the rows back to the
    // caller.
    struct TGiveBack {
        TFormImportPreview& self;
        kelbo::TTransactions& list;
        const std::vector<uint8_t>& flags;
        // Held by reference, so the destructor sees the value set after ShowModal.
        const bool& accepted;
        ~TGiveBack()
        {
            if (!accepted)
                for (size_t i = 0; i < self.rows_.size() && i < flags.size(); ++i)
                    self.rows_[i].importKeep = flags[i];
            // The list's nodes stay until the window goes: they only point at rows.
            list = std::move(self.rows_);
            self.rows_.clear();
        }
    } giveBack{*this, candidates, flags, accepted};

    // A cancelled preparation ends here before the window opens; giveBack still restores the
    // flags.
    if (!Prepare(detectDuplicates, progress))
        return false;
    // Passed the same 500 by 200 minimum as the constraints set in the constructor.
    importui::ReadWindowGeometry(*this, kSection, 500, 200);
    UpdateSummary();
    if (progress) {
        progress->End();
        // The list is ready: the window shows right after this turn.
        if (!progress->Turn())
            return false;
    }
    const int result = ShowModal();
    // The geometry is saved after any close, OK or Cancel.
    importui::WriteWindowGeometry(*this, kSection);
    accepted = result == mrOk;
    return accepted;
}

// Returns false as soon as the progress reports a cancel. Duplicates are marked only when asked
// and when there are rows; then the grid is filled and the columns measured.
bool TFormImportPreview::Prepare(bool detectDuplicates, TImportProgress* progress)
{
    if (detectDuplicates && !rows_.empty()) {
        if (progress)
            progress->SetText(Translate(19041, u"Looking for duplicates..."));
        ExportUtils::TDuplicateMarker marker(*db_, rows_);
        // Steps of whole days, sized so that each takes a few milliseconds.
        size_t step = 256;
        // The step adapts to the time measured: 256 taking 0.4 ms becomes 512 next time, a step
        // over 3 ms is halved, and halving stops once the step is 16.
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const bool more = marker.Step(step);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms < 1)
                step *= 2;
            else if (ms > 3 && step > 16)
                step /= 2;
            if (progress) {
                // A marker with nothing to mark counts as fully done.
                progress->SetFraction(marker.Total() == 0 ? 1.0
                                                          : static_cast<double>(marker.Marked()) /
                                                                static_cast<double>(marker.Total()));
                if (!progress->Step())
                    return false;
            }
            // The progress gets its last update before the loop ends on the final step.
            if (!more)
                break;
        }
    }
    if (progress) {
        progress->SetText(Translate(19042, u"Preparing the preview..."));
        if (!progress->Turn())
            return false;
    }
    return FillList(progress) && MeasureColumns(progress);
}

// Adds one node per row in row order, so nodes_[r] is the node of rows_[r]. The progress covers
// the first half of the bar, updated every 64 rows (r = 63, 127, ...); a cancel stops the loop
// with the nodes added so far and returns false.
bool TFormImportPreview::FillList(TImportProgress* progress)
{
    PreviewGrid->Clear();
    nodes_.clear();
    nodes_.reserve(rows_.size());
    // Without BeginUpdate the grid would update after each added node; EndUpdate runs after a
    // cancel too.
    PreviewGrid->BeginUpdate();
    bool going = true;
    for (size_t r = 0; r < rows_.size() && going; ++r) {
        vt::PVirtualNode node = PreviewGrid->AddChild(nullptr);
        *PreviewGrid->GetNodeData<uint32_t>(node) = static_cast<uint32_t>(r);
        nodes_.push_back(node);
        if (progress && (r & 63) == 63) {
            progress->SetFraction(static_cast<double>(r) / static_cast<double>(rows_.size()) * 0.5);
            going = progress->Step();
        }
    }
    PreviewGrid->EndUpdate();
    return going;
}

TCanvas& TFormImportPreview::MeasureCanvas()
{
    // The list's own canvas in its font: texts measure as they are painted.
    TCanvas& canvas = *PreviewGrid->Canvas();
    canvas.Font().Assign(PreviewGrid->Font());
    return canvas;
}

// Only widens: a column already at least as wide as the text plus 10 is left alone, and a wider
// need is capped at kMaxFitWidth. A text of 320 pixels asks for 330 and gets 300. Empty texts and
// columns out of range are ignored.
void TFormImportPreview::FitColumnWidths(int column, const std::u16string& text)
{
    if (text.empty() || column < 0 || column >= pcCount)
        return;
    vt::TVirtualTreeColumn* c = PreviewGrid->Header().Columns()[column];
    const int wanted = MeasureCanvas().TextWidth(text) + 10;
    if (c->Width() < wanted)
        c->SetWidth(std::min(wanted, kMaxFitWidth));
}

// Sizes every column but the check column from the rows, then shows exactly the columns that got a
// width. Returns false on a cancel; the guard below still ends the columns' update.
bool TFormImportPreview::MeasureColumns(TImportProgress* progress)
{
    TDataBase& db = *db_;
    TCanvas& canvas = MeasureCanvas();
    vt::TVirtualTreeColumns& columns = PreviewGrid->Header().Columns();
    columns.BeginUpdate();
    // Ended however the measuring ends, a Cancel included.
    struct TEndUpdate {
        vt::TVirtualTreeColumns& columns;
        ~TEndUpdate() { columns.EndUpdate(); }
    } endUpdate{columns};
    // Every column from 1 starts at 0, so a column that no row needs stays hidden.
    for (int i = 1; i < pcCount; ++i)
        columns[i]->SetWidth(0);
    // The same widen-only and capped rule as FitColumnWidths, for a width already measured.
    auto fitWidth = [&](int column, int width) {
        if (width > 0 && columns[column]->Width() < width + 10)
            columns[column]->SetWidth(std::min(width + 10, kMaxFitWidth));
    };
    // The free texts: their widest few are measured (TColumnTexts); names and
    // dates: each distinct one once; amounts: the largest of each account and sign.
    TColumnTexts texts(canvas);
    std::set<int32_t> days;
    std::set<uint32_t> seconds;
    std::set<uint64_t> entries[4];
    // Per side (source, target): the largest absolute amount per account and sign; the sign is
    // part of the key so that a minus sign is measured. Amounts -5 and -120 in one account leave
    // 120 under (account, true), formatted as -120.
    std::map<std::pair<uint64_t, bool>, double> largest[2];
    bool flagSet = false, notCleared = false;
    // Neighbouring rows mostly share their day, time, accounts and entries: the
    // sets are asked only when a value differs from the row before.
    int32_t lastDay = 0;
    uint32_t lastSecond = 0;
    std::pair<uint64_t, bool> lastKey[2];
    // Points into largest at the last key; std::map never moves its elements, so the pointer stays
    // valid while new keys are added.
    double* lastMost[2] = {nullptr, nullptr};
    uint64_t lastId[4] = {0, 0, 0, 0};
    for (size_t r = 0; r < rows_.size(); ++r) {
        const TTransaction& t = rows_[r];
        texts.Offer(pcDescription, t.description);
        texts.Offer(pcComment, t.comment);
        texts.Offer(pcCustom1, t.customText1);
        texts.Offer(pcCustom2, t.customText3);
        // r == 0 forces the first row in, since the initial 0 could equal a real value.
        if (r == 0 || t.date.value != lastDay)
            days.insert(lastDay = t.date.value);
        // Times are grouped by whole seconds: divided by 1000 here and multiplied back when
        // formatted.
        if (r == 0 || t.timeOfDay / 1000 != lastSecond)
            seconds.insert(lastSecond = t.timeOfDay / 1000);
        const double amounts[2] = {t.sourceAmount, t.targetAmount};
        const uint64_t owners[2] = {t.sourceAccountId, t.targetAccountId};
        for (int side = 0; side < 2; ++side) {
            const std::pair<uint64_t, bool> key{owners[side], amounts[side] < 0};
            if (!lastMost[side] || key != lastKey[side]) {
                lastKey[side] = key;
                lastMost[side] = &largest[side][key];
            }
            *lastMost[side] = std::max(*lastMost[side], std::abs(amounts[side]));
        }
        const uint64_t ids[4] = {t.tags.categoryId, t.tags.familyMemberId, t.tags.payeeId, t.tags.projectId};
        for (int k = 0; k < 4; ++k)
            if (ids[k] != 0 && ids[k] != lastId[k])
                entries[k].insert(lastId[k] = ids[k]);
        // The flag column needs a width only if some row sets the flag, the status column only if
        // some row is not cleared.
        flagSet = flagSet || t.customCheck != 0;
        notCleared = notCleared || t.status != kelbo::tsCleared;
        // Progress runs over the second half of the bar, after FillList's half.
        if (progress && (r & 63) == 63) {
            progress->SetFraction(0.5 + static_cast<double>(r) / static_cast<double>(rows_.size()) * 0.5);
            if (!progress->Step())
                return false;
        }
    }
    for (int column : {pcDescription, pcComment, pcCustom1, pcCustom2})
        fitWidth(column, texts.Widest(static_cast<size_t>(column)));
    if (!rows_.empty()) {
        // The days and the times of day apart: each distinct one is formatted once.
        TColumnTexts dates(canvas);
        size_t done = 0;
        for (int32_t day : days) {
            dates.Offer(0, GetSettingsStorage().FormatDate(kelbo::ADate(day).ToDateTime()));
            if (progress && (++done & 31) == 0 && !progress->Step())
                return false;
        }
        for (uint32_t s : seconds) {
            dates.Offer(1, GetSettingsStorage().FormatTime(s * 1000));
            if (progress && (++done & 31) == 0 && !progress->Step())
                return false;
        }
        // The widest date, a space and the widest time, each measured on its own, so the sum may
        // exceed the text of any single row.
        fitWidth(pcDate, dates.Widest(0) + canvas.TextWidth(u" ") + dates.Widest(1));
    }
    // Each account name is measured once per account and sign key; a zero account gets no name,
    // but its amount is still measured.
    for (int side = 0; side < 2; ++side) {
        const int column = side == 0 ? pcSourceAccount : pcTargetAccount;
        for (const auto& [key, most] : largest[side]) {
            if (key.first != 0)
                FitColumnWidths(column, db.GetAccountName(key.first));
            const double amount = key.second ? -most : most;
            FitColumnWidths(side == 0 ? pcSourceAmount : pcTargetAmount,
                            db.FormatAccountAmount(amount, key.first, true));
            if (progress && !progress->Step())
                return false;
        }
    }
    const int entryColumns[4] = {pcCategory, pcMember, pcPayee, pcProject};
    for (int k = 0; k < 4; ++k)
        for (uint64_t id : entries[k]) {
            // EntryOf also fills the cache DrawCell uses later; an entry not found has an empty
            // name and fits nothing.
            FitColumnWidths(entryColumns[k], EntryOf(id).name);
            if (progress && !progress->Step())
                return false;
        }
    // These columns show only a picture; "X" gives them one character's width plus 10.
    if (flagSet)
        FitColumnWidths(pcCustomFlag, u"X");
    if (notCleared)
        FitColumnWidths(pcStatus, u"X");

    // Room for the pictures (an account row also keeps a margin at its right end),
    // then the titles of the columns that show.
    for (int column : {pcDescription, pcSourceAccount, pcTargetAccount, pcCategory, pcMember, pcPayee, pcProject})
        if (columns[column]->Width() > 0)
            columns[column]->SetWidth(columns[column]->Width() + 30 +
                                      (column == pcSourceAccount || column == pcTargetAccount ? 6 : 0));
    // Titles can widen a visible column but never make a hidden one show; coVisible is then set
    // exactly for the columns with a width.
    for (int i = 1; i < pcCount; ++i) {
        if (columns[i]->Width() > 0)
            FitColumnWidths(i, titles_[static_cast<size_t>(i)]);
        vt::TVTColumnOptions options = columns[i]->Options();
        options = columns[i]->Width() > 0 ? (options | vt::coVisible) : (options & ~vt::coVisible);
        columns[i]->SetOptions(options);
    }
    return true;
}

// Each account is looked up once per id and kept in accounts_, so repaints reuse it. An id with no
// account in the directories gives an account holding only that id.
const kelbo::TAccount* TFormImportPreview::AccountOf(uint64_t id)
{
    auto it = accounts_.find(id);
    if (it == accounts_.end()) {
        kelbo::TAccount account;
        const kelbo::TBaseEntry* e = db_->FindEntry(id, kelbo::kPartDirectories);
        if (e && e->ClassCode() == kelbo::kAccountCode) {
            account = *static_cast<const kelbo::TAccount*>(e);
            account.LoadTexts(*db_);
        } else {
            account.SetId(id); // paints as an account without a name
        }
        it = accounts_.emplace(id, std::move(account)).first;
    }
    return &it->second;
}

// Name and icon of a tag id, cached in entries_. A name from newEntries_ comes first; otherwise
// the entry counts as found only when the database holds it with the category class code. Any
// other id is cached as not found, so DrawCell leaves its cell empty and the measuring gives it no
// width.
const TFormImportPreview::TEntryLook& TFormImportPreview::EntryOf(uint64_t id)
{
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        TEntryLook look;
        const kelbo::TBaseEntry* e = db_->FindEntry(id, kelbo::kPartDirectories);
        if (const std::u16string* name = newEntries_ ? newEntries_->NameOf(id) : nullptr) {
            // Made with the commit, when its row is imported.
            look.name = *name;
            look.found = true;
        } else if (e && e->ClassCode() == kelbo::kCategoryCode) {
            kelbo::TCategory entry = *static_cast<const kelbo::TCategory*>(e);
            entry.LoadTexts(*db_);
            look.name = entry.name;
            look.icon = entry.icon;
            look.found = true;
        }
        it = entries_.emplace(id, std::move(look)).first;
    }
    return it->second;
}

// Paints one cell from the row the node's index names; nothing is drawn for an index outside rows_
// or before Execute has set db_. Rows alternate white and light grey, the selection colour
// overriding both except in the check column, which keeps the button face.
void TFormImportPreview::DrawCell(const vt::TVTPaintInfo& info)
{
    const uint32_t* index = PreviewGrid->GetNodeData<uint32_t>(info.Node);
    if (!index || *index >= rows_.size() || !db_)
        return;
    const size_t r = *index;
    const TTransaction& t = rows_[r];
    TCanvas& c = *info.Canvas;
    const TRect cell = info.CellRect;
    const bool selected = PreviewGrid->Selected(info.Node);
    const int column = info.Column;
    const int textY = cell.Top + (cell.Height() - c.TextHeight(u"W")) / 2;
    const int imageY = cell.Top + (cell.Height() - TransactionIcons->Height()) / 2;

    c.Brush().SetStyle(TBrushStyle::bsSolid);
    if (column == pcCheck)
        c.Brush().SetColor(clBtnFace);
    else
        c.Brush().SetColor(selected ? clEntrySelection : (r % 2 == 0 ? clWhite : RGB(240, 240, 240)));
    c.FillRect(cell);
    c.Font().SetColor(selected && column != pcCheck ? clHighlightText : clWindowText);
    c.Brush().SetStyle(TBrushStyle::bsClear);

    // Empty texts are skipped; TextRect clips each text to the cell.
    auto text = [&](int x, const std::u16string& s) {
        if (!s.empty())
            c.TextRect(cell, x, textY, s);
    };
    // Draws the entry's icon and name from the cache, then writes the name again at nameX with a
    // clear brush.
    auto entry = [&](uint64_t id, int nameX) {
        if (id == 0)
            return;
        const TEntryLook& look = EntryOf(id);
        if (!look.found)
            return;
        DrawEntryIconText(c, cell.Left + 8, cell.Top + 1, cell.Right, cell.Bottom, look.icon, look.name, id, true);
        c.Brush().SetStyle(TBrushStyle::bsClear);
        text(cell.Left + nameX, look.name);
    };
    auto account = [&](uint64_t id) {
        if (id == 0)
            return;
        // The account is drawn as a combo item, with the row number as its index and the selection
        // state passed on.
        DrawAccountComboItem(c, static_cast<int>(r), cell, selected ? TOwnerDrawState(odSelected) : TOwnerDrawState(0), *AccountOf(id),
                             SmallEntryIcons(), false);
        c.Brush().SetStyle(TBrushStyle::bsClear);
    };

    switch (column) {
    case pcCheck:
        if (t.importKeep == 1) {
            TransactionIcons->Draw(c, cell.Left + 7, imageY, imCheck);
        } else {
            // An empty box: the row can be ticked.
            c.Pen().SetColor(RGB(160, 160, 160));
            c.RoundRect(cell.Left + 8, imageY + 1, cell.Left + 22, imageY + 15, 3, 3);
        }
        break;
    case pcDescription: {
        // Picture by accounts: both set is a transfer, only the source an expense, only the target
        // an income, neither no picture.
        const int kind = t.sourceAccountId && t.targetAccountId ? imTransfer
                         : t.sourceAccountId                    ? imExpense
                         : t.targetAccountId                    ? imIncome
                                                                : -1;
        if (kind >= 0)
            TransactionIcons->Draw(c, cell.Left + 4, imageY, kind);
        if (t.parentId != 0) {
            // The split group a line belongs to, small, at the foot of the picture.
            const int size = c.Font().Size();
            c.Font().SetSize(6);
            const std::u16string number = rtl::UIntToText(t.parentId);
            // Right-aligned at x = 17 so that the number ends under the picture.
            c.TextOut(cell.Left + 17 - c.TextWidth(number), cell.Bottom - c.TextHeight(number) - 1, number);
            c.Font().SetSize(size);
        }
        text(cell.Left + 24, t.description);
        break;
    }
    case pcDate:
        text(cell.Left + 4, GetSettingsStorage().FormatDate(t.date.ToDateTime()) + u" " +
                                GetSettingsStorage().FormatTime(t.timeOfDay));
        break;
    case pcSourceAccount: account(t.sourceAccountId); break;
    case pcSourceAmount:
        // An amount shows only for a side that has an account, formatted for that account.
        if (t.sourceAccountId != 0)
            text(cell.Left + 4, db_->FormatAccountAmount(t.sourceAmount, t.sourceAccountId, true));
        break;
    case pcTargetAccount: account(t.targetAccountId); break;
    case pcTargetAmount:
        if (t.targetAccountId != 0)
            text(cell.Left + 4, db_->FormatAccountAmount(t.targetAmount, t.targetAccountId, true));
        break;
    case pcComment: text(cell.Left + 4, t.comment); break;
    case pcCategory: entry(t.tags.categoryId, 32); break;
    case pcMember: entry(t.tags.familyMemberId, 32); break;
    case pcPayee: entry(t.tags.payeeId, 32); break;
    case pcProject: entry(t.tags.projectId, 24 + 8); break;
    case pcCustom1: text(cell.Left + 4, t.customText1); break;
    case pcCustomFlag:
        if (t.customCheck != 0)
            TransactionIcons->Draw(c, cell.Left + 4, imageY, imCheck);
        break;
    case pcCustom2: text(cell.Left + 4, t.customText3); break;
    case pcStatus:
        // The status value is added to imUncleared, so each value up to tsReconciled picks one of
        // the consecutive status images; a larger value draws nothing.
        if (t.status <= kelbo::tsReconciled)
            TransactionIcons->Draw(c, cell.Left + 4, imageY, imUncleared + t.status);
        break;
    default: break;
    }
    // Grid lines: each cell draws its top and right edges in silver.
    c.Pen().SetColor(clSilver);
    c.MoveTo(cell.Left, cell.Top);
    c.LineTo(cell.Right - 1, cell.Top);
    c.LineTo(cell.Right - 1, cell.Bottom);
}

// Only a left press on a row in the check column toggles that row.
void TFormImportPreview::GridMouseDown(TMouseButton button, int x, int y)
{
    if (button != TMouseButton::mbLeft)
        return;
    const vt::THitInfo hit = PreviewGrid->GetHitTestInfoAt(x, y);
    if (!hit.HitNode || hit.HitColumn != pcCheck)
        return;
    const uint32_t* index = PreviewGrid->GetNodeData<uint32_t>(hit.HitNode);
    if (index)
        ToggleRow(*index);
}

// Flips a row's tick, repaints just its node and recounts; an index outside rows_ is ignored. Any
// importKeep other than 1 counts as unticked and becomes 1.
void TFormImportPreview::ToggleRow(size_t r)
{
    if (r >= rows_.size())
        return;
    rows_[r].importKeep = rows_[r].importKeep == 1 ? 0 : 1;
    if (r < nodes_.size())
        PreviewGrid->InvalidateNode(nodes_[r]);
    UpdateSummary();
}

// Ticks every row, then repaints the whole grid and the count.
void TFormImportPreview::BtSelectAllClick()
{
    for (TTransaction& t : rows_)
        t.importKeep = 1;
    PreviewGrid->Invalidate();
    UpdateSummary();
}

void TFormImportPreview::BtClearAllClick()
{
    for (TTransaction& t : rows_)
        t.importKeep = 0;
    PreviewGrid->Invalidate();
    UpdateSummary();
}

// Counts the rows whose importKeep is exactly 1 and shows ticked / all, as in 37 / 120.
void TFormImportPreview::UpdateSummary()
{
    const size_t kept = static_cast<size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const TTransaction& t) { return t.importKeep == 1; }));
    LbSummary->SetCaption(Translate(19047, u"Ticked:") + u" " + rtl::UIntToText(kept) + u" / " +
                          rtl::UIntToText(rows_.size()));
}

// The display rect of a row's node in a column, moved down by the header's effective height; an
// empty rect for a row with no node.
TRect TFormImportPreview::CellRect(size_t row, int column) const
{
    if (row >= nodes_.size())
        return {};
    TRect r = PreviewGrid->GetDisplayRect(nodes_[row], column);
    const int header = PreviewGrid->Header().EffectiveHeight();
    r.Top += header;
    r.Bottom += header;
    return r;
}
