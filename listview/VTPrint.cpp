/*
 * Prints the owner-drawn lists on the process-wide printer, sharing one canvas whose brush, pen
 * and font each routine sets before it draws. VTPrintDocument starts the job, takes the height of
 * "T" as the unit m, and hands y to a body; each routine then advances y by reference. VTPrintRows
 * walks the expanded tree depth first, starting a new page with a footer and repeated captions
 * when room runs out. For each row, VTPrintRow draws the row box and lays the cells across the
 * columns. VTPrintCell draws icons, then text or a progress bar. VTPrintRowAsLines prints one row
 * instead as caption/value lines.
 */
#include "listview/VTPrint.h"
#include "listview/SharedImages.h"
#include "listview/VTPaint.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Printers.h"
#include "services/Clamp.h"
#include "services/Version.h"

#include <algorithm>
#include <cmath>

namespace VTUtils {

using vcl::TCanvas;
using vcl::TRect;

namespace {

constexpr vcl::TColor kPrintGrey = vcl::RGB(128, 128, 128);
constexpr vcl::TColor kPrintMaroon = vcl::RGB(128, 0, 0);
constexpr vcl::TColor kPrintStripe = vcl::RGB(247, 247, 247);

// trunc(base + factor * m)
int At(int base, double factor, int m) { return static_cast<int>(std::trunc(base + factor * m)); }

// Whether a framed, filled rectangle is drawn behind the row, with its fill and frame colours.
struct BoxLook {
    bool box;
    vcl::TColor fill;
    vcl::TColor line;
};

// Plain rows are striped or white with a light frame. Fixed groups are coloured by subKind: green
// income, red expenses, grey others; total and day groups get no frame.
BoxLook LookOf(const VTRow& row)
{
    if (row.kind != rkFixedGroup)
        return {true, row.striped ? kPrintStripe : vcl::clWhite, vcl::RGB(192, 192, 192)};
    switch (row.subKind) {
    case skIncome: return {true, vcl::RGB(230, 250, 227), vcl::RGB(103, 197, 91)};
    case skExpenses: return {true, vcl::RGB(254, 228, 228), vcl::RGB(222, 97, 97)};
    case skTotal:
    case skDay: return {false, vcl::clWhite, vcl::clWhite};
    default: return {true, vcl::RGB(231, 231, 231), vcl::RGB(190, 190, 190)};
    }
}

// The footer goes on the page being left, before NewPage. The next page then restarts at the top
// margin with the captions repeated, so y ends at trunc(2.5m).
void NewPageWithCaptions(int& y, int m, const std::vector<Settings::TColumn>& columns)
{
    VTPrintPageFooter(m);
    y = m;
    vcl::Printer()->NewPage();
    VTPrintHeaderRow(y, m, columns);
}

} // namespace

void VTPrintTitle(int& y, int m)
{
    TCanvas& canvas = vcl::Printer()->Canvas();
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(vcl::clWhite);
    canvas.Font().SetColor(vcl::clBlack);
    canvas.TextOut(m, y, vcl::Printer()->Title());
    // The title takes one line plus a blank one; m=40 moves y from 40 to 120.
    y += 2 * m;
}

void VTPrintHeaderRow(int& y, int m, const std::vector<Settings::TColumn>& columns)
{
    TCanvas& canvas = vcl::Printer()->Canvas();
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Font().SetColor(vcl::clBlack);
    const int top = y;
    // The caption band is 1.5 lines high; with y=40 and m=40 it spans 40..100.
    const int bottom = At(y, 1.5, m);
    int left = m;
    for (const Settings::TColumn& c : columns) {
        const TRect box{left, top, left + c.Width, bottom};
        canvas.Brush().SetColor(vcl::clWhite);
        canvas.FillRect(box);
        // Captions keep m/4 clear on each side, so with m=40 a 300-wide column fits its caption
        // into 280 pixels.
        const std::u16string caption = VTFitText(canvas, c.Caption, box.Width() - 2 * (m / 4));
        const int x = c.RightAligned ? box.Right - m / 4 - canvas.TextWidth(caption) : box.Left + m / 4;
        canvas.TextRect(box, x, top + m / 4, caption);
        // FrameRect draws with the brush colour, so the brush turns grey for the frame and back to
        // white after the loop.
        canvas.Brush().SetColor(kPrintGrey);
        canvas.FrameRect(box);
        left = box.Right;
    }
    canvas.Brush().SetColor(vcl::clWhite);
    y = bottom;
}

void VTPrintRows(vt::TBaseVirtualTree& tree, vt::PVirtualNode parent, int m, int indent, int& y,
                 const std::vector<Settings::TColumn>& columns)
{
    vcl::TPrinter* printer = vcl::Printer();
    TCanvas& canvas = printer->Canvas();
    // A null parent prints the whole tree from its root.
    if (!parent)
        parent = tree.RootNode();
    for (vt::PVirtualNode child = parent->FirstChild; child; child = child->NextSibling) {
        if (const VTRow* row = VTGetRow(tree, child)) {
            // A fixed group with children needs 6 lines below y, any other row 2.5. With m=40,
            // y=1000 and a page 1200 high, the group breaks the page (1240) but a plain row fits
            // (1100).
            const double room = row->kind == rkFixedGroup && child->ChildCount > 0 ? 6.0 : 2.5;
            if (At(y, room, m) > printer->PageHeight())
                NewPageWithCaptions(y, m, columns);
            // The mark sits in the m-wide gap left of the row box, between indent+0.33m and
            // indent+0.66m, at three quarters of a line down.
            if (row->kind != rkFixedGroup && child->ChildCount > 0) {
                // The expand mark: a minus, or a plus for a collapsed row.
                canvas.Pen().SetColor(vcl::clBlack);
                canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
                const int markY = At(y, 0.75, m);
                canvas.MoveTo(At(indent, 0.33, m), markY);
                canvas.LineTo(At(indent, 0.66, m), markY);
                // A vertical stroke through the middle of the minus turns it into a plus.
                if (!tree.Expanded(child)) {
                    const int x = At(indent, 0.495, m);
                    canvas.MoveTo(x, At(y, 0.585, m));
                    canvas.LineTo(x, At(y, 0.915, m));
                }
            }
            VTPrintRow(*row, canvas, printer->PageWidth(), m, indent, y, columns);
        }
        // Only expanded children are printed, each level indented one more m. This runs even for a
        // node that has no row.
        if (child->ChildCount > 0 && tree.Expanded(child))
            VTPrintRows(tree, child, m, indent + m, y, columns);
    }
}

void VTPrintRow(const VTRow& row, TCanvas& canvas, int pageWidth, int m, int indent, int& y,
                const std::vector<Settings::TColumn>& columns)
{
    // Fixed groups other than income-and-expenses and income get a 1.5-line gap above them.
    if (row.kind == rkFixedGroup && row.subKind != skIncomeAndExpenses && row.subKind != skIncome)
        y = At(y, 1.5, m);
    const int top = y;
    const int bottom = At(y, 1.5, m);
    const int left = m + indent;
    y = bottom;
    const BoxLook look = LookOf(row);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
    canvas.Brush().SetColor(look.fill);
    if (look.box) {
        canvas.Pen().SetColor(look.line);
        // The box runs from the indented left edge to one margin short of the page's right side.
        canvas.Rectangle(left, top, pageWidth - m, bottom);
    }
    canvas.Font().SetStyle(0);
    canvas.Font().SetColor(row.greyed ? kPrintGrey : vcl::clBlack);
    size_t column = 0;
    int x = left;
    bool first = true;
    for (const VTColumn& cell : row.cells) {
        if (!cell.visible)
            continue;
        // Hidden cells are skipped without using a column, so the column index counts only shown
        // cells; cells beyond the column list are not printed.
        if (column >= columns.size())
            break;
        const int width = columns[column].Width;
        // The first cell starts at the indent but ends where its column ends. Indentation
        // therefore narrows the first column only: m=40, indent=80, width 300 gives 120..340, and
        // the next cell starts at 340.
        const int cellLeft = first ? left : x;
        const int cellRight = first ? m + width : x + width;
        // Dotted separators between the cells of boxed rows; the pen returns to solid for the next
        // frame.
        if (!first && look.box) {
            canvas.Pen().SetColor(look.line);
            canvas.Pen().SetStyle(vcl::TPenStyle::psDot);
            canvas.MoveTo(cellLeft, top);
            canvas.LineTo(cellLeft, bottom);
            canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
        }
        VTPrintCell(cell, canvas, cellLeft, top, cellRight, bottom, m, row.greyed);
        x = cellRight;
        first = false;
        ++column;
    }
}

void VTPrintCell(const VTColumn& cell, TCanvas& canvas, int left, int top, int right, int bottom, int m, bool greyed)
{
    // Negative amounts turn the font maroon unless the row is greyed; the caller's colour is
    // restored at the end.
    const vcl::TColor oldColor = canvas.Font().Color();
    if (cell.negative && !greyed)
        canvas.Font().SetColor(kPrintMaroon);
    int textLeft = left;
    // Icons are squares as tall as the row. After the first, an icon that would pass the right
    // edge stops the run. Text starts m/4 before the last icon's right edge.
    if (cell.imageList) {
        const int side = bottom - top;
        int x = left;
        bool firstImage = true;
        for (int32_t index : cell.imageIndexes) {
            if (!firstImage && x + side > right)
                break;
            VTDrawImage(canvas, TRect{x, top, x + side, bottom}, m / 4, cell.imageList, index, greyed);
            textLeft = x + side - m / 4;
            x += side;
            firstImage = false;
        }
    }
    // A progress cell shows its bar instead of text, padded by a third of a line.
    if (cell.kind == ckProgress) {
        VTPrintProgressCell(canvas, left, top, right, bottom, m / 3, cell.value, cell.negative);
    } else if (!cell.text.empty()) {
        const int e = m / 8;
        // std::max keeps the clip rectangle from turning inside out when the cell is narrower than
        // its insets.
        const TRect clip{textLeft + e, top + e, std::max(textLeft + e, right - e), std::max(top + e, bottom - e)};
        const vcl::TBrushStyle style = canvas.Brush().Style();
        // A clear brush lets the row's fill show behind the text.
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
        // Cut between characters with "…", as on screen.
        const std::u16string shown = VTFitText(canvas, cell.text, right - textLeft - 3 * e);
        if (cell.rightAligned)
            canvas.TextRect(clip, right - 2 * e - canvas.TextWidth(shown), top + 2 * e, shown);
        else
            canvas.TextRect(clip, textLeft + 2 * e, top + e, shown);
        canvas.Brush().SetStyle(style);
    }
    canvas.Font().SetColor(oldColor);
}

void VTPrintProgressCell(TCanvas& canvas, int left, int top, int right, int bottom, int pad, double value,
                         bool overLimit)
{
    const vcl::TBitmap* skin = GetProgressBarSkin();
    // Without a skin nothing is drawn, not even the percentage.
    if (!skin)
        return;
    const vcl::TColor oldBrush = canvas.Brush().Color();
    const int oldSize = canvas.Font().Size();
    const vcl::TColor oldFontColor = canvas.Font().Color();
    canvas.Font().SetStyle(0);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(vcl::clWhite);
    // A white ground 0.7 pad inside the cell, a little larger than the bar, which sits a full pad
    // in.
    canvas.FillRect(TRect{At(left, 0.7, pad), At(top, 0.7, pad), At(right, -0.7, pad), At(bottom, -0.7, pad)});
    const TRect bar{left + pad, top + pad, right - pad, bottom - pad};
    const int barWidth = std::max(0, bar.Width());
    // A one-pixel-wide strip of the skin, stretched across the whole bar, forms its empty track.
    canvas.CopyRect(bar, *skin, TRect{10, 2, 11, 22});
    // NaN and negative fractions count as zero.
    double v = std::isnan(value) || value < 0 ? 0.0 : value;
    // The filled part is the fraction, capped at 1, times the bar width, rounded; 0.4 of 200 gives
    // 80.
    const int w = static_cast<int>(std::trunc(std::min(v, 1.0) * barWidth + 0.5));
    if (w > 0)
        canvas.CopyRect(TRect{bar.Left, bar.Top, bar.Left + w, bar.Bottom}, *skin, TRect{50, 2, 51, 22});
    // Over 1, the part of the bar past 1/v is redrawn from another skin strip, chosen by
    // overLimit. A white divider marks the limit: 1.6 of 200 puts it at 125.
    if (v > 1) {
        const int q = static_cast<int>(std::trunc(barWidth / v + 0.5));
        canvas.CopyRect(TRect{bar.Left + q, bar.Top, bar.Right, bar.Bottom}, *skin,
                        overLimit ? TRect{30, 2, 31, 22} : TRect{70, 2, 71, 22});
        canvas.Brush().SetColor(vcl::clWhite);
        canvas.FillRect(TRect{bar.Left + q - pad / 8, bar.Top, bar.Left + q + pad / 8, bar.Bottom});
    }
    // Capped at the int32 maximum before the conversion; 1.6 shows as "160%".
    const double percent = std::min(std::trunc(100 * v + 0.5), 2147483647.0);
    const std::u16string label = rtl::IntToText(static_cast<int64_t>(percent)) + u"%";
    canvas.Font().SetSize(9);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
    const int labelWidth = canvas.TextWidth(label);
    // The label sits in white inside the filled part when that is wider than the label plus a pad,
    // otherwise in black just after it.
    if (w > labelWidth + pad) {
        canvas.Font().SetColor(vcl::clWhite);
        canvas.TextOut(bar.Left + w - labelWidth - pad / 4, top + pad / 3, label);
    } else {
        canvas.Font().SetColor(vcl::clBlack);
        canvas.TextOut(bar.Left + w + pad / 4, top + pad / 3, label);
    }
    // Brush colour, font size and colour are restored; the font style is left regular.
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(oldBrush);
    canvas.Font().SetStyle(0);
    canvas.Font().SetSize(oldSize);
    canvas.Font().SetColor(oldFontColor);
}

void VTPrintRowAsLines(const VTRow& row, int& y, int m, const std::vector<Settings::TColumn>& columns)
{
    vcl::TPrinter* printer = vcl::Printer();
    TCanvas& canvas = printer->Canvas();
    // Widths are measured over the first n cells by position, adding 1.5 lines per icon to the
    // value text.
    const size_t n = std::min(row.cells.size(), columns.size());
    int captionWidth = 0;
    int valueWidth = 0;
    for (size_t i = 0; i < n; ++i) {
        captionWidth = std::max(captionWidth, canvas.TextWidth(columns[i].Caption));
        const VTColumn& c = row.cells[i];
        valueWidth = std::max(valueWidth, static_cast<int>(canvas.TextWidth(c.text) + 1.5 * m * c.imageIndexes.size()));
    }
    // Clamp takes each width with 12 lines and half the page less half a margin as bounds.
    const int limit = printer->PageWidth() / 2 - m / 2;
    captionWidth = Clamp(captionWidth + m, 12 * m, limit);
    valueWidth = Clamp(static_cast<int32_t>(std::trunc(valueWidth + m)), 12 * m, limit);
    canvas.Pen().SetColor(kPrintGrey);
    canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Font().SetColor(vcl::clBlack);
    size_t column = 0;
    int k = 0;
    for (const VTColumn& cell : row.cells) {
        if (!cell.visible)
            continue;
        if (column >= columns.size())
            break;
        // A line that would reach the footer's band starts a new page. Unlike in VTPrintRows, no
        // captions are repeated.
        if (y + 1.5 * m > printer->PageHeight() - m) {
            VTPrintPageFooter(m);
            printer->NewPage();
            y = m;
        }
        const int top = y;
        const int bottom = At(y, 1.5, m);
        const int right = m + captionWidth + valueWidth;
        canvas.Pen().SetColor(kPrintGrey);
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
        // k counts printed lines only, so stripes alternate across shown cells.
        canvas.Brush().SetColor(k % 2 == 0 ? vcl::clWhite : kPrintStripe);
        canvas.Rectangle(m, top, right, bottom);
        const int e = m / 8;
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
        canvas.TextRect(TRect{m + e, top + e, m + captionWidth - e, bottom - e}, m + 2 * e, top + 2 * e,
                        columns[column].Caption + u":");
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
        VTPrintCell(cell, canvas, m + captionWidth, top, right, bottom, m, false);
        canvas.Pen().SetColor(kPrintGrey);
        // The divider between caption and value is drawn after the cell, so it lies on top of
        // whatever the cell painted.
        canvas.MoveTo(m + captionWidth, top);
        canvas.LineTo(m + captionWidth, bottom);
        y = bottom;
        ++column;
        ++k;
    }
}

// A 6-point footer one margin above the page's bottom: the product line at left, the page number
// centred, and the date and time at right in the settings' formats. Only the font size is
// restored.
void VTPrintPageFooter(int m)
{
    vcl::TPrinter* printer = vcl::Printer();
    TCanvas& canvas = printer->Canvas();
    const int oldSize = canvas.Font().Size();
    canvas.Font().SetSize(6);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(vcl::clWhite);
    canvas.Font().SetColor(vcl::clBlack);
    const int y = printer->PageHeight() - m;
    const int width = printer->PageWidth();
    canvas.TextOut(m, y, u"Kelbo Personal Finance " + GetVersionString(false) + u" (" + kPrintFooterSite + u")");
    const std::u16string page = u"- " + rtl::IntToText(printer->PageNumber()) + u" -";
    canvas.TextOut(width / 2 - canvas.TextWidth(page) / 2, y, page);
    const rtl::TFormatSettings& fs = GetSettingsStorage().FormatSettings;
    const std::u16string now = rtl::FormatDateTime(fs.shortDateFormat + u" " + fs.longTimeFormat, rtl::NowDateTime(), fs);
    canvas.TextOut(width - canvas.TextWidth(now) - m, y, now);
    canvas.Font().SetSize(oldSize);
}

bool VTPrintDocument(const std::u16string& title, const std::u16string& fontName, bool titleLine,
                     const std::function<void(int& y, int m)>& body)
{
    vcl::TPrinter* printer = vcl::Printer();
    printer->SetTitle(title);
    // When BeginDoc fails, nothing is printed, and neither the footer nor EndDoc is called.
    if (!printer->BeginDoc())
        return false;
    TCanvas& canvas = printer->Canvas();
    canvas.Font().SetName(fontName);
    canvas.Font().SetSize(8);
    canvas.Font().SetStyle(0);
    canvas.Font().SetColor(vcl::clBlack);
    // Every distance in the document derives from m, the height of "T" in the 8-point font.
    const int m = canvas.TextHeight(u"T");
    int y = m;
    if (titleLine)
        VTPrintTitle(y, m);
    if (body)
        body(y, m);
    // This footer closes the last page; page breaks inside the body draw the footers of earlier
    // pages.
    VTPrintPageFooter(m);
    printer->EndDoc();
    return true;
}

} // namespace VTUtils
