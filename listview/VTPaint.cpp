/*
 * Paints the rows and cells of list trees from VTRow data: background by row kind and selection,
 * grid lines on band rows, cell images, category chips, skin progress bars and text shortened with
 * an ellipsis. VTDrawEvent returns the node-draw handler. It fills the row's indentation, copies
 * the tree's font to the canvas and calls VTDrawRow, which sets brush, pen and font and hands the
 * column's cell to VTPaintCell. Progress bars are copied from the shared skin.
 */
#include "listview/VTPaint.h"
#include "listview/SharedImages.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <cmath>

namespace VTUtils {

using vcl::TCanvas;
using vcl::TRect;

// Selection wins only for rows that are not fixed groups. A total row is white and other group
// rows take the band colour, selected or not.
vcl::TColor VTRowBackground(const VTRow& row, bool selected)
{
    if (selected && row.kind != rkFixedGroup)
        return kSelectedRowColor;
    if (row.kind == rkFixedGroup)
        return row.subKind == skTotal ? vcl::clWhite : kBandColor;
    return row.striped ? kStripeColor : vcl::clWhite;
}

void VTDrawRow(VTRow& row, const vt::TVTPaintInfo& paintInfo)
{
    if (!paintInfo.Canvas)
        return;
    TCanvas& canvas = *paintInfo.Canvas;
    const TRect& content = paintInfo.ContentRect;
    const bool selected = paintInfo.Node && (paintInfo.Node->States & vt::vsSelected);
    const bool band = row.kind == rkFixedGroup && row.subKind != skTotal;
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(vcl::TPenStyle::psSolid);
    // The rectangle reaches 4 pixels left and 2 right of the content, so the background covers the
    // gaps between cells.
    const TRect wide{content.Left - 4, content.Top, content.Right + 2, content.Bottom};
    canvas.Brush().SetColor(VTRowBackground(row, selected));
    canvas.FillRect(wide);
    if (selected && row.kind != rkFixedGroup) {
        // A selected row gets a light line along its bottom pixel row, with a different shade for
        // striped rows.
        canvas.Pen().SetColor(row.striped ? 0xFFFFFF : 0xF6F6F4);
        canvas.MoveTo(wide.Left, content.Bottom - 1);
        canvas.LineTo(wide.Right, content.Bottom - 1);
    } else {
        canvas.Pen().SetColor(kGridLineColor);
    }
    if (band) {
        canvas.Pen().SetColor(kGridLineColor);
        canvas.MoveTo(wide.Left, content.Bottom - 1);
        canvas.LineTo(wide.Right, content.Bottom - 1);
        canvas.MoveTo(wide.Left, content.Top);
        canvas.LineTo(wide.Right, content.Top);
        // Band rows mark the row data itself as greyed and shrink the font by one point;
        // VTDrawEvent resets the size from the tree before each row.
        row.greyed = true;
        canvas.Font().SetSize(canvas.Font().Size() - 1);
    }
    canvas.Font().SetStyle(band ? vcl::fsBold : 0);
    if (selected && row.kind != rkFixedGroup)
        canvas.Font().SetColor(vcl::clWhite);
    else if (row.greyed)
        canvas.Font().SetColor(kGreyTextColor);
    else
        canvas.Font().SetColor(vcl::clBlack);
    const VTColumn* cell = nullptr;
    // A valid column index picks that cell, and a negative index (no columns) uses the first cell.
    // Any other index draws no cell.
    if (paintInfo.Column >= 0 && static_cast<size_t>(paintInfo.Column) < row.cells.size())
        cell = &row.cells[static_cast<size_t>(paintInfo.Column)];
    else if (paintInfo.Column < 0 && !row.cells.empty())
        cell = &row.cells.front();
    if (cell)
        VTPaintCell(*cell, canvas, content, row.greyed, selected);
}

void VTPaintCell(const VTColumn& cell, TCanvas& canvas, const TRect& rect, bool greyed, bool selected)
{
    const vcl::TColor oldColor = canvas.Font().Color();
    const int oldSize = canvas.Font().Size();
    // Negative values turn red only on rows that are neither greyed nor selected. Size and colour
    // are restored at the end.
    if (cell.negative && !greyed && !selected)
        canvas.Font().SetColor(kNegativeColor);
    int left = rect.Left;
    int right = rect.Right;
    const int top = rect.Top;
    const int bottom = rect.Bottom;
    if (cell.imageList) {
        const int h = cell.imageList->Height();
        // Images run left to right, each followed by 6 pixels of space and centred vertically.
        // They are drawn enabled unless the row is greyed.
        for (int32_t index : cell.imageIndexes) {
            cell.imageList->Draw(canvas, left, top + (bottom - top - 1 - h) / 2, index, !greyed);
            left += cell.imageList->Width() + 6;
        }
    }
    // Each chip takes 24 pixels; the text or bar starts after the last one.
    for (const kelbo::TCategory& chip : cell.chips) {
        DrawEntryIconText(canvas, TRect{left, top, right, bottom}, chip.icon, chip.name, chip.Id(), true);
        left += 24;
    }
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
    if (cell.kind == ckProgress) {
        // The bar is centred in a 16-pixel height. For example, a 22-pixel row gives o 3, a bar
        // from top+4 to bottom-3 and a right edge 4 pixels in. It always uses size code 0.
        const int o = (bottom - top - 16) / 2;
        VTDrawProgressCell(0, canvas, left, top + o + 1, right - 4, bottom - o, cell.value, cell.negative, false);
    } else if (!cell.text.empty()) {
        // A right-aligned text keeps 6 pixels from the right edge.
        const int pad = cell.rightAligned ? 6 : 0;
        const std::u16string shown = VTFitText(canvas, cell.text, right - left - pad);
        const int y = top + (bottom - top - 1 - canvas.TextHeight(cell.text)) / 2;
        // The clip's right edge is never left of its left edge, so a cell with no room draws
        // nothing.
        const TRect clip{left, top, std::max(left, right), bottom};
        if (cell.rightAligned)
            canvas.TextRect(clip, std::max(left, right - canvas.TextWidth(shown) - pad), y, shown);
        else
            canvas.TextRect(clip, left, y, shown);
    }
    canvas.Font().SetSize(oldSize);
    canvas.Font().SetColor(oldColor);
}

std::u16string VTFitText(TCanvas& canvas, const std::u16string& text, int width)
{
    // The text is returned as is when it fits. If even the mark alone is too wide, the result is
    // empty.
    if (canvas.TextWidth(text) <= width)
        return text;
    const std::u16string mark = u"\u2026";
    if (canvas.TextWidth(mark) > width)
        return std::u16string();
    // A cut never splits a surrogate pair.
    auto lowSurrogate = [&](size_t i) { return i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF; };
    auto candidate = [&](size_t keep) {
        size_t to = keep;
        if (lowSurrogate(to))
            --to;
        return text.substr(0, to) + mark;
    };
    // The most characters that fit with the mark (widths grow with the count kept).
    size_t low = 0, high = text.size();
    // Binary search over the number of characters kept. low always fits (0 is the mark alone,
    // already checked), and middle rounds up so that low = middle always advances. The search ends
    // at the largest count that fits.
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (canvas.TextWidth(candidate(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return candidate(low);
}

void VTDrawProgressCell(int8_t sizeCode, TCanvas& canvas, int left, int top, int right, int bottom, double fraction,
                        bool overLimit, bool infinite)
{
    const vcl::TBitmap* skin = GetProgressBarSkin();
    if (!skin || right - left < 4)
        return;
    // Code 0 uses the 16-row band at y 24 with font size 8. Code 1 uses the 20-row band at y 40
    // with size 10 and shifts the text up 1. Code 2 uses the 24-row print band at y 0. Other codes
    // use the 16-row band with the current font size.
    int h = 16, y0 = 24, shift = 0;
    switch (sizeCode) {
    case 0:
        canvas.Font().SetSize(8);
        break;
    case 1:
        h = 20;
        y0 = 40;
        shift = 1;
        canvas.Font().SetSize(10);
        break;
    case 2:
        h = 24;
        y0 = 0;
        break;
    default:
        break;
    }
    canvas.Font().SetStyle(0);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Pen().SetColor(vcl::clWhite);
    // The left end is 2 pixels, the track columns are stretched across the middle, and the right
    // end is 1 pixel.
    canvas.CopyRect(TRect{left, top, left + 2, top + h}, *skin, TRect{0, y0, 2, y0 + h});
    canvas.CopyRect(TRect{left + 2, top, right - 1, top + h}, *skin, TRect{2, y0, 20, y0 + h});
    canvas.CopyRect(TRect{right - 1, top, right, top + h}, *skin, TRect{83, y0, 84, y0 + h});
    // overLimit takes the red strip, otherwise the blue one.
    const TRect overStrip = overLimit ? TRect{22, y0, 42, y0 + h} : TRect{62, y0, 83, y0 + h};
    if (std::isnan(fraction))
        fraction = 0;
    // A negative fraction with infinite fills the whole bar with the over-limit strip and draws ∞
    // in white over a black copy offset one pixel right and down. Without infinite, a negative
    // fraction counts as 0.
    if (fraction < 0) {
        if (infinite) {
            canvas.CopyRect(TRect{left + 2, top, right - 1, top + h}, *skin, overStrip);
            canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
            const std::u16string sign = u"\u221E";
            const int w = canvas.TextWidth(sign);
            canvas.Font().SetColor(vcl::clBlack);
            canvas.TextOut(right - w - 3, top + shift + 2, sign);
            canvas.Font().SetColor(vcl::clWhite);
            canvas.TextOut(right - w - 4, top + shift + 1, sign);
            return;
        }
        fraction = 0;
    }
    const int width = right - left;
    // The fill is the fraction capped at 1 times (width - 3), rounded. For example, width 103 at
    // 0.5 gives 0.5*100 + 0.5 = 50.5, so 50 pixels.
    const int f = static_cast<int>(std::min(fraction, 1.0) * (width - 3) + 0.5);
    if (f > 0)
        canvas.CopyRect(TRect{left + 2, top, left + f + 2, top + h}, *skin, TRect{42, y0, 62, y0 + h});
    if (fraction > 1) {
        // Above 1, the bar is split at m = (width - 4)/fraction: the over-limit strip runs from
        // there to the right end, with a white line at the split. For example, width 104 at 2.0
        // gives m 50.
        const int m = static_cast<int>((width - 4) / fraction);
        canvas.CopyRect(TRect{left + m + 2, top, right - 1, top + h}, *skin, overStrip);
        canvas.Pen().SetColor(vcl::clWhite);
        canvas.MoveTo(left + m + 2, top + 1);
        canvas.LineTo(left + m + 2, top + h - 1);
    }
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
    // The percentage is rounded and capped at the largest 32-bit int before conversion; 2.0 shows
    // "200%".
    const double percent = std::min(fraction * 100 + 0.5, 2147483647.0);
    const std::u16string text = rtl::IntToText(static_cast<int64_t>(percent)) + u"%";
    const int tw = canvas.TextWidth(text);
    const int d = (bottom - top - canvas.TextHeight(text)) / 2;
    // The text goes in white inside the fill, ending at the fill's end, when the fill is more than
    // 8 pixels wider than the text. Otherwise it goes in black 5 pixels right of the fill.
    if (tw + 8 < f) {
        canvas.Font().SetColor(vcl::clWhite);
        canvas.TextOut(left + f - tw + 1, top + d - shift, text);
    } else {
        canvas.Font().SetColor(vcl::clBlack);
        canvas.TextOut(left + f + 5, top + d - shift, text);
    }
}

void VTDrawImage(TCanvas& canvas, const TRect& rect, int inset, vcl::TImageList* images, int32_t index, bool dimmed)
{
    if (!images)
        return;
    const int side = rect.Bottom - rect.Top - 2 * inset;
    if (side <= 0)
        return;
    // The target is a square of side rect height - 2*inset at the rectangle's left. The picture is
    // drawn on the canvas brush colour before being stretched into it.
    const TRect target{rect.Left + inset, rect.Top + inset, rect.Left + (rect.Bottom - rect.Top) - inset,
                       rect.Bottom - inset};
    // Icons of the theme are drawn at the target size (sharp on a printer); pictures
    // added as bitmaps are stretched.
    vcl::TBitmap bitmap;
    if (!images->IconSet().empty()) {
        vcl::TImageList scaled(nullptr, side, side);
        scaled.LoadIconSet(images->IconSet());
        bitmap.SetSize(side, side);
        bitmap.Canvas().Brush().SetColor(canvas.Brush().Color());
        bitmap.Canvas().FillRect(vcl::Rect(0, 0, side, side));
        scaled.Draw(bitmap.Canvas(), 0, 0, index, !dimmed);
    } else {
        bitmap.SetSize(images->Width(), images->Height());
        bitmap.Canvas().Brush().SetColor(canvas.Brush().Color());
        bitmap.Canvas().FillRect(vcl::Rect(0, 0, images->Width(), images->Height()));
        images->Draw(bitmap.Canvas(), 0, 0, index, !dimmed);
    }
    canvas.StretchDraw(target, bitmap);
}

namespace {
// -1 stands for white; other colours, system colours included, are turned into RGB so their
// channels can be read.
vcl::TColor GradientEnd(vcl::TColor c) { return c == -1 ? vcl::clWhite : vcl::ColorToRGB(c); }
} // namespace

void VTFillVerticalGradient(TCanvas& canvas, int left, int top, int right, int bottom, vcl::TColor topColor,
                            vcl::TColor bottomColor)
{
    const int height = bottom - top;
    if (height <= 0)
        return;
    const vcl::TColor a = GradientEnd(topColor), b = GradientEnd(bottomColor);
    // Each row takes step n of height, so the last row stops one step short of bottomColor. For
    // example, 0 to 255 over 4 rows gives 0, 63, 127, 191.
    for (int n = 0; n < height; ++n) {
        auto channel = [&](int ca, int cb) { return ca + n * (cb - ca) / height; };
        canvas.Pen().SetColor(vcl::RGB(channel(vcl::GetRValue(a), vcl::GetRValue(b)),
                                       channel(vcl::GetGValue(a), vcl::GetGValue(b)),
                                       channel(vcl::GetBValue(a), vcl::GetBValue(b))));
        canvas.MoveTo(left, top + n);
        canvas.LineTo(right, top + n);
    }
}

vt::TVTDrawNodeEvent VTDrawEvent()
{
    return [](vt::TBaseVirtualTree* sender, const vt::TVTPaintInfo& info) {
        VTRow* row = VTGetRow(*sender, info.Node);
        if (!row || !info.Canvas)
            return;
        vcl::TCanvas& canvas = *info.Canvas;
        // The indentation left of the row takes the row's background, so that rows
        // read as whole lines whatever their level.
        const int indentEnd = info.ContentRect.Left - 4;
        // Only when the indentation is wider than nothing; rows at the first level may have none.
        if (indentEnd > info.CellRect.Left) {
            const bool selected = info.Node->States & vt::vsSelected;
            canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
            canvas.Brush().SetColor(VTRowBackground(*row, selected));
            canvas.FillRect(TRect{info.CellRect.Left, info.CellRect.Top, indentEnd, info.CellRect.Bottom});
            // Band rows get their top and bottom grid lines across the indentation too, matching
            // VTDrawRow.
            if (row->kind == rkFixedGroup && row->subKind != skTotal) {
                canvas.Brush().SetColor(kGridLineColor);
                canvas.FillRect(TRect{info.CellRect.Left, info.CellRect.Top, indentEnd, info.CellRect.Top + 1});
                canvas.FillRect(TRect{info.CellRect.Left, info.CellRect.Bottom - 1, indentEnd, info.CellRect.Bottom});
            }
        }
        // The font is reset on every row because VTDrawRow shrinks band rows by a point and
        // changes style and colour.
        canvas.Font().SetName(sender->Font().Name());
        canvas.Font().SetSize(sender->Font().Size());
        VTDrawRow(*row, info);
    };
}

} // namespace VTUtils
