#pragma once
// Painting of the rows and cells of the owner-drawn lists, and three drawing helpers.
// A list tree's draw event calls VTDrawRow once per visible node and column.
#include "listview/VTUtils.h"

namespace VTUtils {

// Row colours (0x00BBGGRR).
constexpr vcl::TColor kSelectedRowColor = 0xE8A766;
constexpr vcl::TColor kStripeColor = 0xF2F2F0;
constexpr vcl::TColor kBandColor = 0xF0F0F0;
constexpr vcl::TColor kGridLineColor = 0xDDDDDD;
constexpr vcl::TColor kGreyTextColor = 0x606060;
constexpr vcl::TColor kNegativeColor = 0x000080;

// Paints the row's background for the column, then the row's cell for the column.
// Bands (kind-0 rows but the total row) are drawn grey and bold one point smaller,
// never selected; the row's greyed flag is set on them.
void VTDrawRow(VTRow& row, const vt::TVTPaintInfo& paintInfo);
// Paints one cell into the rectangle: icons, chips, then the text (cut with "…" where
// it does not fit, VTFitText) or the progress bar.
void VTPaintCell(const VTColumn& cell, vcl::TCanvas& canvas, const vcl::TRect& rect, bool greyed, bool selected);
// A progress bar from the skin. Size codes: 0 height 16 (font 8), 1 height 20 (font 10),
// 2 height 24; a negative fraction with `infinite` shows the infinity sign.
void VTDrawProgressCell(int8_t sizeCode, vcl::TCanvas& canvas, int left, int top, int right, int bottom,
                        double fraction, bool overLimit, bool infinite);
// One icon scaled into the square at the rectangle's left edge whose side is the
// rectangle's height, inset on every side; on the canvas's brush colour.
void VTDrawImage(vcl::TCanvas& canvas, const vcl::TRect& rect, int inset, vcl::TImageList* images, int32_t index,
                 bool dimmed);
// Fills the rectangle line by line with colours running from the top colour to the
// bottom colour (-1 stands for white); the pen keeps the last line's colour.
void VTFillVerticalGradient(vcl::TCanvas& canvas, int left, int top, int right, int bottom, vcl::TColor topColor,
                            vcl::TColor bottomColor);
inline void VTFillVerticalGradient(vcl::TCanvas& canvas, const vcl::TRect& r, vcl::TColor topColor,
                                   vcl::TColor bottomColor)
{
    VTFillVerticalGradient(canvas, r.Left, r.Top, r.Right, r.Bottom, topColor, bottomColor);
}

// The part of `text` shown in `width` pixels of the canvas: the whole text when it
// fits, else its beginning followed by "…", cut between characters; just "…", or
// nothing, when even that does not fit. Numbers too keep their beginning: a number
// never loses digits at its front, where the rest would read as a smaller amount.
std::u16string VTFitText(vcl::TCanvas& canvas, const std::u16string& text, int width);

// The background VTDrawRow gives a row (selection, band, total row, stripe).
vcl::TColor VTRowBackground(const VTRow& row, bool selected);

// The draw event of a list tree: the row's background across its indentation, the
// tree's font on the canvas, then VTDrawRow.
vt::TVTDrawNodeEvent VTDrawEvent();

} // namespace VTUtils
