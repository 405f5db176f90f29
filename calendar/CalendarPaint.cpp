// The month grid's layout, painting on screen (normal and compact style) and printing.
#include "calendar/CalendarFrame.h"

#include "listview/SharedImages.h"
#include "listview/VTPaint.h"
#include "listview/VTPrint.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Printers.h"
#include "storage/DataBase.h"

#include <cmath>

using namespace vcl;
using kelbo::ADate;
namespace Color = CalendarColor;
namespace Icon = CalendarIcon;

namespace {

// A DayOfWeek of 5 or more counts as weekend, whatever the frame's first day of the week.
bool Weekend(ADate day) { return day.DayOfWeek() >= 5; }

// A position of a real-number layout, rounded as the grid rounds.
int Round(double value) { return static_cast<int>(std::trunc(value + 0.5)); }

// The text colour of an amount: maroon below zero, else the given colour.
TColor AmountColor(double value, TColor other) { return value < -0.0001 ? clMaroon : other; }

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// The task pictures by status; any other event shows the event picture.
int EventImage(const kelbo::TEvent& e)
{
    if (!e.task)
        return Icon::Event;
    if (e.status == kelbo::esFailed)
        return Icon::TaskFailed;
    if (e.status == kelbo::esCompleted)
        return Icon::TaskCompleted;
    // Any task status other than failed or completed, in progress included, shows the in-progress
    // picture.
    return Icon::TaskInProgress;
}

int TransactionImage(const kelbo::TTransaction& t)
{
    // A transfer is checked first; otherwise a row without a source account counts as income and
    // any other as expense.
    if (t.IsTransfer())
        return Icon::Transfer;
    return t.sourceAccountId == 0 ? Icon::Income : Icon::Expense;
}

} // namespace

// Rounds running totals instead of each share, so the week rows add up to the client height
// exactly. Example: height 122, 4 rows: the weekday row takes 22 and each share is 33.33; the
// totals 33.3, 66.7 and 100 round to 33, 67 and 100, giving 33, 34 and 33. When the minimum raises
// a row, sum runs ahead of the total and the following rows stay at the minimum. The rows then
// overrun the height, and LayoutGrid detects this for its scroll bar.
std::vector<int> CalendarRowHeights(int clientHeight, int rowCount, int minCellHeight)
{
    std::vector<int> heights;
    // Without at least the weekday row and one week, the result is empty.
    if (rowCount < 2)
        return heights;
    heights.assign(static_cast<size_t>(rowCount), 0);
    heights[0] = TCalendarFrame::kWeekdayRowHeight;
    const double share = static_cast<double>(clientHeight - heights[0]) / (rowCount - 1);
    // total holds k shares at row k: one share at the start, plus one more per row after the
    // first.
    double total = share;
    int sum = 0;
    for (int k = 1; k < rowCount; ++k) {
        if (k > 1)
            total += share;
        const int h = std::max(Round(total) - sum, minCellHeight);
        heights[static_cast<size_t>(k)] = h;
        sum += h;
    }
    return heights;
}

// Uses the same running-total rounding, without a minimum. Example: 100 pixels over 7 columns
// gives totals 14.3, 28.6, 42.9, … that round to the widths 14, 15, 14, 14, 14, 15, 14, which sum
// to 100. A count of zero or less gives an empty vector.
std::vector<int> CalendarColumnWidths(int clientWidth, int columnCount)
{
    std::vector<int> widths;
    if (columnCount <= 0)
        return widths;
    const double share = static_cast<double>(clientWidth) / columnCount;
    double total = 0;
    int sum = 0;
    for (int k = 0; k < columnCount; ++k) {
        total += share;
        const int w = Round(total) - sum;
        widths.push_back(w);
        sum += w;
    }
    return widths;
}

// ---- painting ------------------------------------------------------------------------------

void TCalendarFrame::PaintCell(TCanvas& canvas, int column, int row, const TRect& rect)
{
    // The canvas is shared by all cells, so each cell resets the font name and style; otherwise
    // the bold day number of the previous cell would carry over.
    canvas.Font().SetName(Font().Name());
    canvas.Font().SetStyle(0);
    if (row == 0) {
        PaintWeekday(canvas, column, rect);
        return;
    }
    // CellAt returns null beyond the cells; that rectangle is then left unpainted.
    if (const TCalendarCell* cell = CellAt(column, row))
        PaintDay(canvas, column, *cell, rect);
}

void TCalendarFrame::PaintWeekday(TCanvas& canvas, int column, const TRect& r)
{
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(Color::Band);
    // Vertical gradient from white at the top to the band colour at the bottom.
    VTUtils::VTFillVerticalGradient(canvas, r, clWhite, Color::Band);
    canvas.Pen().SetColor(clGray);
    // Gray outline along the top, the left and the bottom; a column's right edge is the next
    // column's left line, so only column 6 draws its own.
    canvas.MoveTo(r.Right, r.Top);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Right, r.Bottom - 1);
    if (column == 6)
        Line(canvas, r.Right - 1, r.Bottom - 1, r.Right - 1, r.Top);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().SetSize(gridFontSize_);
    canvas.Font().SetColor(clBlack);
    // The clamp keeps a column outside 0..6 from indexing past the seven names.
    const std::u16string& text = weekdayTexts_[static_cast<size_t>(std::clamp(column, 0, 6))];
    const int x = r.Left + (r.Width() - canvas.TextWidth(text)) / 2;
    const int y = r.Top + (r.Height() - canvas.TextHeight(text)) / 2;
    canvas.TextOut(x, y, text);
}

void TCalendarFrame::PaintDay(TCanvas& canvas, int column, const TCalendarCell& cell, const TRect& r)
{
    // Today is taken at paint time here, while the dimming of uncleared rows uses fillToday_ from
    // the last fill.
    const bool isToday = cell.day == ADate::Today();
    const bool inRange = cell.inRange != 0;

    // 1. Background.
    TColor background = inRange ? clWindow : clBtnFace;
    if (compact_) {
        if (inRange && Weekend(cell.day))
            background = Color::Weekend;
        if (isToday)
            background = clHighlight;
    }
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(background);
    canvas.FillRect(r);

    // 2. The top band of a day in range.
    if (!compact_ && inRange) {
        // Precedence of the band colour: today, then weekend, then button face.
        canvas.Brush().SetColor(isToday ? clHighlight : Weekend(cell.day) ? Color::Weekend : clBtnFace);
        canvas.FillRect(TRect{r.Left, r.Top, r.Right, r.Top + kBandHeight});
        canvas.Pen().SetColor(Color::Separator);
        Line(canvas, r.Left, r.Top + kBandHeight, r.Right, r.Top + kBandHeight);
    }

    // 3. Grid lines.
    canvas.Pen().SetColor(clGray);
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Right, r.Bottom - 1);
    if (column == 6)
        Line(canvas, r.Right - 1, r.Bottom, r.Right - 1, r.Top - 1);

    // 4. and 5. The day and month texts.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // Today's number is drawn in the window colour on the highlight; out-of-range days are gray,
    // even when they are today.
    canvas.Font().SetColor(isToday ? (inRange ? clWindow : clGray) : (inRange ? clBlack : clGray));
    if (compact_) {
        canvas.Font().SetSize(gridFontSize_);
        canvas.TextOut(r.Right - canvas.TextWidth(cell.dayText) - 5, r.Top + 2, cell.dayText);
    } else {
        // Normal style: a bold 12-point day number right-aligned in the band, and "Today" or the
        // month name at the left, both centred vertically by d. The grid font size is then
        // restored for the bands and rows below.
        canvas.Font().SetSize(12);
        canvas.Font().SetStyle(fsBold);
        const int d = (kBandHeight - canvas.TextHeight(cell.dayText)) / 2;
        canvas.TextOut(r.Right - canvas.TextWidth(cell.dayText) - 6, r.Top + d, cell.dayText);
        canvas.Font().SetStyle(0);
        canvas.TextOut(r.Left + 6, r.Top + d, isToday ? textToday_ : cell.monthText);
        canvas.Font().SetSize(gridFontSize_);
    }

    // 6. A day out of range shows no more.
    if (!inRange)
        return;

    // 7. The bottom bands, from the bottom up.
    int limit = r.Bottom;
    // Amounts right-aligned; one too wide keeps its beginning and ends with "…".
    auto bandText = [&](const TRect& band, const std::u16string& text, TColor color) {
        canvas.Font().SetColor(color);
        const std::u16string shown = VTUtils::VTFitText(canvas, text, band.Width() - 4);
        canvas.TextRect(band, band.Right - canvas.TextWidth(shown) - 4,
                        band.Top + (kBandHeight - canvas.TextHeight(text)) / 2, shown);
    };
    // The balance band takes the bottom 24 pixels; it is gray when no transaction of the day
    // changed a chosen account. limit moves up so that later parts stay above it.
    if (showBalance_) {
        const TRect band{r.Left + 1, r.Bottom - kBandHeight, r.Right, r.Bottom};
        bandText(band, cell.balanceText, !cell.touched ? clGray : cell.balance < 0 ? clMaroon : clBlack);
        canvas.Pen().SetColor(Color::Separator);
        Line(canvas, r.Right - 1, band.Top, r.Left, band.Top);
        limit = band.Top;
    }
    // The cash-flow band sits above the balance band and appears only on days that changed the
    // balance. Its separator is a short line from the right edge to 8 pixels left of the text.
    // Example: a cell from 0 to 150 with both bands gets balance 126–150, cash flow 102–126, limit
    // 102.
    if (showCashFlow_ && cell.touched) {
        const TRect band{r.Left + 1, limit - kBandHeight, r.Right, limit};
        bandText(band, cell.netChangeText, cell.netChange < 0 ? clMaroon : Color::CashFlow);
        canvas.Pen().SetColor(showBalance_ ? Color::Separator : clGray);
        Line(canvas, r.Right - 1, band.Top, r.Right - canvas.TextWidth(cell.netChangeText) - 8, band.Top);
        limit = band.Top;
    }

    // 8. The compact style only marks the day.
    if (compact_) {
        if (cell.touched)
            TransactionIcons->Draw(canvas, r.Left + 5, r.Top + 5, Icon::BalanceChanged);
        const bool tasks = std::any_of(cell.events.begin(), cell.events.end(), [](auto& e) { return e.task; });
        const bool others = std::any_of(cell.events.begin(), cell.events.end(), [](auto& e) { return !e.task; });
        if (tasks)
            TransactionIcons->Draw(canvas, r.Left + 5, r.Bottom - 20, Icon::Tasks);
        if (others)
            TransactionIcons->Draw(canvas, r.Right - 20, r.Bottom - 20, Icon::Event);
        return;
    }

    // 9. The item rows.
    PaintItems(canvas, column, cell, r, limit);
}

void TCalendarFrame::PaintItems(TCanvas& canvas, int column, const TCalendarCell& cell, const TRect& r, int limit)
{
    // The rows come from the groups when any grouping is on, else from the transactions when
    // shown, else from the events.
    const bool grouped = Grouped();
    const bool transactionRows = !grouped && showTransactions_;
    const size_t count = grouped ? cell.entries.size() : showTransactions_ ? cell.transactions.size()
                                                                           : cell.events.size();
    const int iconHeight = TransactionIcons->Height();
    for (size_t i = 0; i < count; ++i) {
        // Rows start one pixel below the top band and are 24 pixels high each: row i begins at
        // r.Top + 25 + 24·i.
        const int top = r.Top + kBandHeight + 1 + static_cast<int>(i) * kItemHeight;
        // The last column stops one pixel short to keep its right grid line visible.
        const TRect row{r.Left + 1, top, column == 6 ? r.Right - 1 : r.Right, top + kItemHeight};
        // The first row that reaches the limit, even exactly, is not drawn; the overflow picture
        // in its place marks hidden items. Example: top 0, limit 126: rows 0 to 3 end at 49, 73,
        // 97 and 121, and row 4 (121–145) becomes the overflow mark.
        if (row.Bottom >= limit) {
            TransactionIcons->Draw(canvas, row.Left + 2, transactionRows ? row.Top : row.Top - 2, Icon::Overflow);
            return;
        }
        canvas.Pen().SetColor(Color::ItemPen);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(row);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        // The text top comes from the height of "T", one pixel above centre.
        const int textTop = row.Top + (kItemHeight - canvas.TextHeight(u"T")) / 2 - 1;

        if (transactionRows) {
            const kelbo::TTransaction& t = cell.transactions[i];
            // Gray for an uncleared transaction dated up to the fill's today, and for a coming
            // occurrence of a scheduled transaction.
            const bool dimmed = (t.status == kelbo::tsUncleared && t.date <= fillToday_) || t.occurrence;
            // The amount is fitted first, so the description's clip can end 12 pixels left of it;
            // the description starts at 20 to leave room for the picture.
            const std::u16string amount =
                VTUtils::VTFitText(canvas, Amount(t.displayAmount, false), row.Width() - 4);
            const int amountWidth = canvas.TextWidth(amount);
            canvas.Font().SetColor(dimmed ? clGray : AmountColor(t.displayAmount, Color::Amount));
            canvas.TextRect(row, row.Right - amountWidth - 4, textTop, amount);
            canvas.Font().SetColor(dimmed ? clGray : clBlack);
            canvas.TextRect(TRect{row.Left, row.Top, r.Right - amountWidth - 12, row.Bottom}, row.Left + 20, textTop,
                            t.description);
            TransactionIcons->Draw(canvas, row.Left + 2, row.Top + (kItemHeight - iconHeight) / 2 - 1,
                                   TransactionImage(t));
        } else if (!grouped) {
            const kelbo::TEvent& e = cell.events[i];
            // An event is black only when it is in progress and not an occurrence.
            canvas.Font().SetColor(e.status != kelbo::esInProgress || e.occurrence ? clGray : clBlack);
            canvas.TextRect(row, row.Left + 22, textTop, e.name);
            TransactionIcons->Draw(canvas, row.Left + 2, row.Top + (kItemHeight - iconHeight) / 2, EventImage(e));
        } else {
            const TCategoryEntry& entry = cell.entries[i];
            std::u16string figure;
            // Transactions shown: the figure is the group's summed amount; events only: the number
            // of the group's events.
            if (showTransactions_) {
                figure = Amount(entry.amount, false);
                canvas.Font().SetColor(AmountColor(entry.amount, Color::Amount));
            } else {
                figure = rtl::IntToText(entry.eventCount);
                canvas.Font().SetColor(clBlack);
            }
            figure = VTUtils::VTFitText(canvas, figure, row.Width() - 4);
            const int figureWidth = canvas.TextWidth(figure);
            canvas.TextRect(row, row.Right - figureWidth - 4, textTop, figure);
            const int clip = r.Right - figureWidth - 12;
            canvas.Font().SetColor(clBlack);
            canvas.TextRect(TRect{row.Left, row.Top, clip, row.Bottom}, row.Left + 28, textTop, entry.name);
            canvas.Brush().SetColor(clWhite);
            // Draws the entry's picture and name clipped at the figure, on a white brush, which is
            // set back to clear afterwards.
            DrawEntryIconText(canvas, TRect{row.Left + 4, row.Top, clip, row.Bottom}, entry.icon, entry.name,
                              entry.id, true);
            canvas.Brush().SetStyle(TBrushStyle::bsClear);
        }
    }
}

// ---- printing -------------------------------------------------------------------------------

void TCalendarFrame::Print(int& y, int a)
{
    // With no cells, or a unit of zero or less, nothing prints and y stays.
    if (cells_.empty() || a <= 0)
        return;
    TPrinter& printer = *vcl::Printer();
    TCanvas& canvas = printer.Canvas();
    // A margin of a on both sides; the rest is split into 7 equal columns.
    const int w = (printer.PageWidth() - 2 * a) / 7;
    PrintWeekdayHeader(canvas, y, a, w);
    const int weeks = static_cast<int>(cells_.size() / 7);
    // The weeks share the page height below the header, less 1.5·a kept free, but each is at least
    // 5·a high. Example: page 6000, y 600, a 100, 5 weeks: (6000−600−150)/5 = 1050.
    int h = (printer.PageHeight() - y - static_cast<int>(std::trunc(1.5 * a))) / std::max(weeks, 1);
    h = std::max(h, 5 * a);
    for (size_t i = 0; i < cells_.size(); ++i) {
        const int column = static_cast<int>(i % 7);
        // y moves down at the first cell of each week after the first.
        if (column == 0 && i != 0)
            y += h;
        // A cell that would cross the page's bottom ends the page with its footer, and the new
        // page starts at y = a with the weekday header again.
        if (y + h > printer.PageHeight()) {
            VTUtils::VTPrintPageFooter(a);
            printer.NewPage();
            y = a;
            PrintWeekdayHeader(canvas, y, a, w);
        }
        DrawCellContent(canvas, a, cells_[i], TRect{a + column * w, y, a + (column + 1) * w, y + h});
    }
    // Leaves y below the last week for whatever the caller prints next.
    y += h;
}

void TCalendarFrame::PrintWeekdayHeader(TCanvas& canvas, int& y, int a, int w)
{
    // A header row 1.5·a high; e insets the text box, and the text sits 2·e below the top.
    const int bottom = static_cast<int>(std::trunc(y + 1.5 * a));
    const int e = a / 8;
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(Color::Band);
    canvas.Pen().SetColor(clGray);
    canvas.Font().SetColor(clBlack);
    for (int i = 0; i < 7; ++i) {
        const TRect box{a + i * w, y, a + (i + 1) * w, bottom};
        canvas.Rectangle(box);
        const TRect inner{box.Left + e, box.Top + e, box.Right - e, box.Bottom - e};
        const std::u16string& text = weekdayTexts_[static_cast<size_t>(i)];
        canvas.TextRect(inner, inner.Left + (inner.Width() - canvas.TextWidth(text)) / 2, y + 2 * e, text);
    }
    y = bottom;
}

void TCalendarFrame::DrawCellContent(TCanvas& canvas, int a, const TCalendarCell& cell, const TRect& r)
{
    // e is the inset used throughout; step is the height of a band and of an item row.
    const int e = a / 8;
    const double step = 1.5 * a;
    const bool inRange = cell.inRange != 0;

    // 1. Background and the top band.
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // In print, out-of-range days take the band colour and today gets no highlight; the top band
    // is 2·a high.
    canvas.Brush().SetColor(inRange ? clWhite : Color::Band);
    canvas.FillRect(r);
    if (inRange) {
        canvas.Brush().SetColor(Weekend(cell.day) ? Color::Weekend : Color::Band);
        canvas.FillRect(TRect{r.Left, r.Top, r.Right, r.Top + 2 * a});
        canvas.Pen().SetColor(Color::Separator);
        Line(canvas, r.Left, r.Top + 2 * a, r.Right, r.Top + 2 * a);
    }

    // 2. The day and month texts.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().SetSize(10);
    canvas.Font().SetStyle(fsBold);
    canvas.Font().SetColor(inRange ? clBlack : clGray);
    // A bold 10-point day number at the right and the month name at the left, both inset by a/3;
    // no "Today" text in print.
    canvas.TextOut(r.Right - canvas.TextWidth(cell.dayText) - a / 3, r.Top + a / 3, cell.dayText);
    canvas.Font().SetStyle(0);
    canvas.TextOut(r.Left + a / 3, r.Top + a / 3, cell.monthText);

    // 3. The outline.
    canvas.Font().SetSize(8);
    canvas.Pen().SetColor(clGray);
    canvas.Rectangle(r);
    // An out-of-range day ends after its outline.
    if (!inRange)
        return;

    // 4. The bottom bands.
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.Pen().SetColor(Color::Separator);
    int limit = r.Bottom;
    auto bandText = [&](const TRect& band, const std::u16string& text, TColor color) {
        canvas.Font().SetColor(color);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.TextOut(band.Right - canvas.TextWidth(text) - e, band.Top + a / 4, text);
    };
    if (showBalance_) {
        // The balance band is step high from the bottom. Its text is placed a/4 below the band top
        // and right-aligned e from the edge, without being shortened.
        const TRect band{r.Left + e, static_cast<int>(std::trunc(r.Bottom - step)), r.Right - e, r.Bottom - e};
        bandText(band, cell.balanceText, !cell.touched ? clGray : cell.balance < 0 ? clMaroon : clBlack);
        Line(canvas, r.Left + 2, band.Top, r.Right - 2, band.Top);
        limit = band.Top;
    }
    // Cash flow only on days that changed the balance, stacked above the balance band.
    if (showCashFlow_ && cell.touched) {
        const TRect band{r.Left + e, static_cast<int>(std::trunc(limit - step)), r.Right - e, limit - e};
        bandText(band, cell.netChangeText, cell.netChange < 0 ? clMaroon : Color::PrintCashFlow);
        limit = band.Top;
    }

    // 5. The item rows, as many as fit above the bands.
    const bool grouped = Grouped();
    const size_t count = grouped ? cell.entries.size() : showTransactions_ ? cell.transactions.size()
                                                                           : cell.events.size();
    vcl::TImageList* entryIcons = GetSmallEntryIcons();
    for (size_t i = 0; i < count; ++i) {
        // Rows start 2·a below the top. Positions stay real numbers and are truncated per row, so
        // rounding does not accumulate. Example: a = 100 gives e = 12 and step = 150; row 0 spans
        // top+212 to top+338.
        const double rowTop = r.Top + 2 * a + static_cast<double>(i) * step;
        const TRect row{r.Left + e, static_cast<int>(std::trunc(rowTop)) + e, r.Right - e,
                        static_cast<int>(std::trunc(rowTop + step - e))};
        // Rows stop once a row with its gap would cross the bands; unlike the screen, no overflow
        // picture marks the rest.
        if (row.Bottom + e > limit)
            break;
        // The picture is a square of the row's height, and the text starts that far in.
        const int side = row.Height();
        auto figureAndText = [&](const std::u16string& figure, TColor figureColor, const std::u16string& text,
                                 TColor textColor, TFontStyles style) {
            canvas.Brush().SetStyle(TBrushStyle::bsClear);
            canvas.Font().SetStyle(style);
            canvas.Font().SetColor(figureColor);
            const int figureWidth = canvas.TextWidth(figure);
            const int figureLeft = row.Right - figureWidth - e;
            canvas.TextOut(figureLeft, row.Top + e, figure);
            canvas.Font().SetColor(textColor);
            // The text is clipped a/2 before the right-aligned figure.
            canvas.TextRect(TRect{row.Left, row.Top, figureLeft - a / 2, row.Bottom}, row.Left + side, row.Top + e,
                            text);
            canvas.Font().SetStyle(0);
        };
        auto separator = [&] {
            canvas.Pen().SetColor(Color::Separator);
            Line(canvas, r.Left + 2, row.Bottom + e, r.Right - 2, row.Bottom + e);
        };
        if (grouped) {
            const TCategoryEntry& entry = cell.entries[i];
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            // Alternating fill per group, with a border reaching a/10 beyond the sides and e above
            // and below. The brush is set again after the text so that the picture is drawn on the
            // row's colour.
            canvas.Brush().SetColor(i % 2 == 0 ? Color::PrintGroup : Color::PrintGroupAlternate);
            canvas.Pen().SetColor(Color::PrintGroupBorder);
            canvas.Rectangle(row.Left - a / 10, row.Top - e, row.Right + a / 10, row.Bottom + e);
            if (showTransactions_)
                figureAndText(Amount(entry.amount, false), AmountColor(entry.amount, Color::Amount), entry.name,
                              clBlack, 0);
            else
                figureAndText(rtl::IntToText(entry.eventCount), clBlack, entry.name, clBlack, 0);
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            canvas.Brush().SetColor(i % 2 == 0 ? Color::PrintGroup : Color::PrintGroupAlternate);
            VTUtils::VTDrawImage(canvas, row, e, entryIcons, entry.icon, false);
        } else if (showTransactions_) {
            const kelbo::TTransaction& t = cell.transactions[i];
            // Uncleared rows up to the fill's today are struck out and gray; occurrences are only
            // gray.
            const bool uncleared = t.status == kelbo::tsUncleared && t.date <= fillToday_;
            const bool grey = uncleared || t.occurrence;
            const TColor color = grey ? clGray : clBlack;
            figureAndText(Amount(t.displayAmount, false), color, t.description, color, uncleared ? fsStrikeOut : 0);
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            canvas.Brush().SetColor(clWhite);
            VTUtils::VTDrawImage(canvas, row, e, TransactionIcons, TransactionImage(t), grey);
            separator();
        } else {
            const kelbo::TEvent& ev = cell.events[i];
            // Events not in progress are struck out and gray; occurrences in progress are only
            // gray.
            const bool notInProgress = ev.status != kelbo::esInProgress;
            const bool grey = notInProgress || ev.occurrence;
            canvas.Brush().SetStyle(TBrushStyle::bsClear);
            canvas.Font().SetStyle(notInProgress ? fsStrikeOut : 0);
            canvas.Font().SetColor(grey ? clGray : clBlack);
            canvas.TextRect(TRect{row.Left, row.Top, row.Right, row.Bottom}, row.Left + side, row.Top + e, ev.name);
            canvas.Font().SetStyle(0);
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            canvas.Brush().SetColor(clWhite);
            VTUtils::VTDrawImage(canvas, row, e, TransactionIcons, EventImage(ev), grey);
            // Transaction and event rows get a separator below; group rows have their boxes
            // instead.
            separator();
        }
    }
}

// ---- the grid's layout ---------------------------------------------------------------------------

void TCalendarFrame::LayoutGrid()
{
    TDrawGrid& grid = *CalendarGrid;
    const int rows = grid.RowCount();
    // The row count is the one the last fill set; without at least the weekday row and one week
    // nothing is laid out.
    if (rows < 2)
        return;
    const int clientHeight = grid.ClientHeight();
    const std::vector<int> heights = CalendarRowHeights(clientHeight, rows, cellHeight_);
    int total = 0;
    for (int r = 0; r < rows; ++r) {
        grid.SetRowHeights(r, heights[static_cast<size_t>(r)]);
        total += heights[static_cast<size_t>(r)];
    }
    // A scroll bar appears only when the minimum cell height makes the rows overrun the client
    // height.
    grid.SetScrollBars(total > clientHeight ? TScrollStyle::ssVertical : TScrollStyle::ssNone);
    const std::vector<int> widths = CalendarColumnWidths(grid.ClientWidth(), grid.ColCount());
    for (size_t c = 0; c < widths.size(); ++c)
        grid.SetColWidths(static_cast<int>(c), widths[c]);
    // Repaints every cell with its new size.
    grid.Invalidate();
}
