// Painting of rows and cells, probed on rendered pictures at chosen pixels: band,
// stripe, total and selection colours, negative numbers, progress bars; the overflow
// mark and the gradient through the canvas's recording.
#include "ListFixture.h"
#include "listview/SharedImages.h"
#include "listview/VTPaint.h"

using namespace listview_tests;
using vcl::TColor;

namespace {

// Fixture that owns one bitmap, which every PaintCell call repaints. A canvas reference kept from
// one call therefore shows the next call's picture, so each test reads its pixels before it paints
// again.
class Paint : public ListTest {
protected:
    // Paints one row's cell for a column into a fresh white bitmap.
    vcl::TBitmap& PaintCell(VTRow& row, int column, const vcl::TRect& content, bool selected = false)
    {
        // 400 x 40 holds every rectangle the tests pass: x up to 310, y up to 32. Clearing it to
        // white lets probes just outside a cell expect clWhite.
        bitmap.SetSize(400, 40);
        bitmap.Canvas().Brush().SetStyle(vcl::TBrushStyle::bsSolid);
        bitmap.Canvas().Brush().SetColor(vcl::clWhite);
        bitmap.Canvas().FillRect(vcl::Rect(0, 0, 400, 40));
        // A fixed font keeps pixel counts and text positions independent of the canvas's default
        // font.
        bitmap.Canvas().Font().SetName(u"Segoe UI");
        bitmap.Canvas().Font().SetSize(9);
        // The node is a local, so info.Node is valid only until PaintCell returns.
        vt::TVirtualNode node;
        if (selected)
            node.States |= vt::vsSelected;
        vt::TVTPaintInfo info;
        info.Canvas = &bitmap.Canvas();
        info.Node = &node;
        info.Column = column;
        info.ContentRect = content;
        // CellRect equals ContentRect, so any widening seen in the pictures is done by VTDrawRow
        // itself and not by a wider cell rectangle.
        info.CellRect = content;
        VTDrawRow(row, info);
        return bitmap;
    }
    // Pixels of a rectangle whose colour is close to the given one.
    int CountNear(vcl::TCanvas& c, const vcl::TRect& r, TColor want, int tolerance = 40)
    {
        // Each channel is compared on its own, with the tolerance inclusive. For maroon (128,0,0)
        // and tolerance 40, a pixel (150,30,20) counts, but (170,0,0) does not, because 170 - 128
        // = 42.
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const TColor p = c.GetPixel(x, y);
                if (std::abs(vcl::GetRValue(p) - vcl::GetRValue(want)) <= tolerance &&
                    std::abs(vcl::GetGValue(p) - vcl::GetGValue(want)) <= tolerance &&
                    std::abs(vcl::GetBValue(p) - vcl::GetBValue(want)) <= tolerance)
                    ++n;
            }
        return n;
    }
    vcl::TBitmap bitmap;
};

TEST_F(Paint, BackgroundsByKindStripeAndSelection)
{
    const vcl::TRect content = vcl::Rect(10, 5, 300, 30);
    // fill is the expected background. lines means both that grey separator lines are expected at
    // the top and bottom, and that painting marks the row as greyed.
    struct Case {
        int32_t kind, subKind;
        bool striped, selected;
        TColor fill;
        bool lines;
        const char* what;
    };
    const Case cases[] = {
        {rkEntry, 0, false, false, vcl::clWhite, false, "entry"},
        {rkEntry, 0, true, false, 0xF2F2F0, false, "striped entry"},
        {rkDirectoryGroup, skCategory, true, false, 0xF2F2F0, false, "striped group"},
        {rkEntry, 0, false, true, 0xE8A766, false, "selected entry"},
        {rkFixedGroup, skExpenses, false, false, 0xF0F0F0, true, "band"},
        {rkFixedGroup, skExpenses, false, true, 0xF0F0F0, true, "selected band keeps its look"},
        {rkFixedGroup, skTotal, false, false, vcl::clWhite, false, "total row"},
    };
    // The row is copied out of the tree, so subKind, striped and greyed change only the copy
    // handed to VTDrawRow. greyed is reset first so that the check below sees what painting set.
    for (const Case& c : cases) {
        VTRow row = *VTGetOrAddRow(*tree, nullptr, 1, c.kind);
        row.subKind = c.subKind;
        row.striped = c.striped;
        row.greyed = false;
        vcl::TCanvas& canvas = PaintCell(row, 3, content, c.selected).Canvas();
        // The content starts at x 10. A 4-pixel widening reaches x 6, so x 8 is filled and x 5
        // stays white. Right is exclusive, so x 301 lies within the 2 extra pixels.
        EXPECT_EQ(canvas.GetPixel(8, 15), c.fill) << c.what << ": widened 4 to the left";
        EXPECT_EQ(canvas.GetPixel(301, 15), c.fill) << c.what << ": and 2 to the right";
        EXPECT_EQ(canvas.GetPixel(5, 15), vcl::clWhite) << c.what;
        // y 5 is the first line of the content and y 29 its last, because Bottom 30 is exclusive.
        EXPECT_EQ(canvas.GetPixel(150, 5) == 0xDDDDDD, c.lines) << c.what << ": top line";
        EXPECT_EQ(canvas.GetPixel(150, 29) == 0xDDDDDD, c.lines) << c.what << ": bottom line";
        EXPECT_EQ(row.greyed, c.lines) << c.what << ": bands are greyed";
    }
    // A selected row ends with a light line.
    VTRow row = *VTGetOrAddRow(*tree, nullptr, 1, rkEntry);
    // An unstriped selected row gets this light closing line; the same row, once striped, gets a
    // white one.
    EXPECT_EQ(PaintCell(row, 3, content, true).Canvas().GetPixel(150, 29), TColor(0xF6F6F4));
    row.striped = true;
    EXPECT_EQ(PaintCell(row, 3, content, true).Canvas().GetPixel(150, 29), vcl::clWhite);
}

TEST_F(Paint, NegativeNumbersAreMaroonUnlessGreyedOrSelected)
{
    const vcl::TRect content = vcl::Rect(10, 5, 300, 30);
    VTRow row = *VTGetOrAddRow(*tree, nullptr, 1, rkEntry);
    VTSetCellNumber(row, 3, -1234.56);
    VTSetCellText(row, 3, u"-1,234.56");
    const TColor maroon = vcl::RGB(128, 0, 0);
    // More than 20 near-maroon pixels show that the text was drawn in maroon, not only that an
    // anti-aliased edge happened to come close.
    EXPECT_GT(CountNear(PaintCell(row, 2, content).Canvas(), content, maroon), 20);
    row.greyed = true;
    // grey, selected and plain all refer to the fixture's one canvas, so each is probed before the
    // next PaintCell.
    vcl::TCanvas& grey = PaintCell(row, 2, content).Canvas();
    EXPECT_EQ(CountNear(grey, content, maroon), 0);
    EXPECT_GT(CountNear(grey, content, 0x606060, 30), 10) << "a greyed row draws grey";
    row.greyed = false;
    vcl::TCanvas& selected = PaintCell(row, 2, content, true).Canvas();
    EXPECT_EQ(CountNear(selected, content, maroon), 0);
    // The selection fill is far from white under a tolerance of 10, so the white pixels counted
    // here can only come from the glyphs.
    EXPECT_GT(CountNear(selected, content, vcl::clWhite, 10), 20) << "white text on the selection";
    // Right-aligned: the text ends 6 pixels before the right edge.
    int rightmost = 0;
    vcl::TCanvas& plain = PaintCell(row, 2, content).Canvas();
    // Every pixel is tested as a 1 x 1 rectangle, with a wider tolerance of 60 to catch faint
    // glyph edges. The largest x that matches is kept.
    for (int x = content.Left; x < content.Right; ++x)
        for (int y = content.Top; y < content.Bottom; ++y)
            if (CountNear(plain, vcl::Rect(x, y, x + 1, y + 1), maroon, 60))
                rightmost = x;
    // With Right at 300, the last maroon column must lie in 290..294, so the text ends about 6
    // pixels before the edge.
    EXPECT_GE(rightmost, content.Right - 10);
    EXPECT_LT(rightmost, content.Right - 5);
}

TEST_F(Paint, ProgressBarsFillTheirShareAndMarkTheOverflow)
{
    const vcl::TRect content = vcl::Rect(10, 2, 310, 32);
    VTRow row = *VTGetOrAddRow(*tree, nullptr, 1, rkEntry);
    // The bar spans left .. right - 4; its inside starts 2 pixels in.
    const int left = 10, right = 306, width = right - left;
    // Sets the progress value on the row and repaints column 6. Each probe overwrites the canvas
    // that the previous probe returned.
    auto probe = [&](double fraction, bool flag) -> vcl::TCanvas& {
        VTSetCellProgress(row, 30, fraction, flag);
        return PaintCell(row, 6, content).Canvas();
    };
    // A 16-pixel bar centred in rows 2..31 spans rows 9..24, so row 17 always cuts through it.
    const int mid = 17; // middle line of the 16-pixel bar
    vcl::TCanvas& quarter = probe(0.25, false);
    // +0.5 followed by truncation rounds to nearest for positive values: 0.25 * 293 = 73.25, which
    // gives 73.
    const int f = static_cast<int>(0.25 * (width - 3) + 0.5);
    // x 15 is past the bar's 2-pixel inner inset, so it samples the fill.
    const TColor green = quarter.GetPixel(left + 5, mid);
    EXPECT_GT(vcl::GetGValue(green), vcl::GetRValue(green) + 60) << "the fill is green";
    // x 143 lies well past the fill's end near x 85, so it samples the unfilled track.
    const TColor track = quarter.GetPixel(left + f + 60, mid);
    EXPECT_LT(std::abs(vcl::GetRValue(track) - vcl::GetGValue(track)), 10) << "the rest is the grey track";
    EXPECT_GT(vcl::GetRValue(track), 200);
    // "25%" fits inside the fill of a wide bar, in white; in a narrow one it follows
    // the fill in black.
    EXPECT_GT(CountNear(quarter, vcl::Rect(left + 2, 10, left + f + 2, 26), vcl::clWhite, 30), 5);
    VTSetCellProgress(row, 30, 0.25, false);
    // A 64-pixel cell gives right = 70 and width 60. fn is then round(0.25 * 57) = round(14.25) =
    // 14.
    vcl::TCanvas& narrow = PaintCell(row, 6, vcl::Rect(10, 2, 74, 32)).Canvas();
    const int fn = static_cast<int>(0.25 * (60 - 3) + 0.5);
    // The region x 29..64 follows the short fill. Tolerance 90 accepts the grey fringes of black
    // text.
    EXPECT_GT(CountNear(narrow, vcl::Rect(left + fn + 5, 3, left + fn + 40, 31), vcl::clBlack, 90), 5);
    EXPECT_EQ(CountNear(narrow, vcl::Rect(left + 2, 10, left + fn + 2, 26), vcl::clWhite, 30), 0);

    vcl::TCanvas& over = probe(1.5, true);
    // At 150 % the 100 % point sits at (296 - 4) / 1.5 = 194.67, which truncates to 194. The mark
    // is probed 2 pixels further in, at x 206.
    const int m = static_cast<int>((width - 4) / 1.5);
    // x 246 lies beyond the 100 % mark, in the overflow part of the bar.
    const TColor red = over.GetPixel(right - 60, mid);
    EXPECT_GT(vcl::GetRValue(red), vcl::GetGValue(red) + 80) << "over the limit in red";
    EXPECT_EQ(over.GetPixel(left + m + 2, mid), vcl::clWhite) << "the 100 % mark";
    // x 107 is half way to the mark, where the ordinary green fill still shows.
    const TColor full = over.GetPixel(left + m / 2, mid);
    EXPECT_GT(vcl::GetGValue(full), vcl::GetRValue(full) + 60);
    // The same overflow with the flag false must use the second overflow colour instead of red.
    vcl::TCanvas& blue = probe(1.5, false);
    const TColor b = blue.GetPixel(right - 60, mid);
    EXPECT_GT(vcl::GetBValue(b), vcl::GetRValue(b) + 80) << "the other over-limit colour";

    // A negative fraction is checked to draw no fill: a pixel just inside the bar must be the grey
    // track.
    vcl::TCanvas& negative = probe(-0.5, false);
    const TColor empty = negative.GetPixel(left + 5, mid);
    EXPECT_LT(std::abs(vcl::GetRValue(empty) - vcl::GetGValue(empty)), 10) << "an empty bar";
}

TEST_F(Paint, OverflowMarkIconsAndChipsThroughTheRecording)
{
    // The bitmap only supplies a canvas. The recorder copies each drawing operation into ops, so
    // these checks read texts and positions instead of pixels.
    vcl::TBitmap canvasOwner(200, 30);
    vcl::TCanvas& c = canvasOwner.Canvas();
    std::vector<vcl::TCanvasOp> ops;
    c.SetRecorder([&](const vcl::TCanvasOp& op) { ops.push_back(op); });
    VTColumn cell;
    cell.rightAligned = true;
    // Each text the cell draws, with where it starts and ends.
    auto texts = [&] {
        std::vector<vcl::TCanvasOp> out;
        for (const vcl::TCanvasOp& op : ops)
            if (op.kind == vcl::TCanvasOp::Kind::Text)
                out.push_back(op);
        return out;
    };
    // Numbers and texts of two amounts keep their beginning and end with the mark (a
    // number never loses the digits at its front), whole when there is room.
    std::u16string shown;
    for (const char16_t* text : {u"100,000,000,324.19", u"300.00\u20ac \u2192 300.00\u20ac"}) {
        SCOPED_TRACE(rtl::ToUtf8(text));
        cell.text = text;
        // At 70 pixels both texts must be cut; at 400 they must fit whole.
        for (int width : {70, 400}) {
            // Clearing ops before each paint is what makes exactly one Text operation the expected
            // count.
            ops.clear();
            VTPaintCell(cell, c, vcl::Rect(0, 0, width, 25), false, false);
            ASSERT_EQ(texts().size(), 1u);
            shown = texts()[0].text;
            if (width == 400) {
                EXPECT_EQ(shown, cell.text);
                // Right-aligned text ends at 394, which leaves a 6-pixel right margin.
                EXPECT_EQ(texts()[0].at.X + c.TextWidth(shown), 400 - 6) << "right-aligned";
            } else {
                ASSERT_GE(shown.size(), 2u);
                EXPECT_EQ(shown.back(), u'\u2026');
                // All but the last shown character equal the text's own beginning, so the cut
                // drops the tail and never the leading digits.
                EXPECT_EQ(cell.text.substr(0, shown.size() - 1), shown.substr(0, shown.size() - 1));
                EXPECT_GE(texts()[0].at.X, 0);
                // The cut text has to stay inside the cell, including its 6-pixel right margin.
                EXPECT_LE(texts()[0].at.X + c.TextWidth(shown), width - 6);
            }
        }
    }
    ops.clear();
    cell.rightAligned = false;
    cell.text = u"A rather long account name";
    VTPaintCell(cell, c, vcl::Rect(0, 0, 60, 25), false, false);
    ASSERT_EQ(texts().size(), 1u);
    shown = texts()[0].text;
    EXPECT_EQ(texts()[0].at.X, 0);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), u'\u2026') << "a name too wide ends with the mark";
    EXPECT_EQ(cell.text.substr(0, shown.size() - 1), shown.substr(0, shown.size() - 1));
    // Together with the next check, this proves the prefix is the longest that fits. One more
    // original character plus the mark would exceed 60 pixels.
    EXPECT_LE(c.TextWidth(shown), 60) << "cut between characters, the mark inside the cell";
    EXPECT_GT(c.TextWidth(cell.text.substr(0, shown.size()) + u"\u2026"), 60) << "as much as fits";
    // Icons and chips move the text.
    ops.clear();
    vcl::TImageList icons(nullptr, 16, 16);
    icons.LoadIconSet(u"MainMenuIcons");
    cell.text = u"Food";
    cell.imageList = &icons;
    // Two 16-pixel icons are drawn before the text.
    cell.imageIndexes = {1, 2};
    // The chip's name has two words, so the initials drawn in place of a chip icon have two
    // letters.
    kelbo::TCategory chip;
    chip.SetId(5);
    chip.name = u"Anna Lee";
    cell.chips = {chip};
    VTPaintCell(cell, c, vcl::Rect(0, 0, 200, 25), false, false);
    const auto text = std::find_if(ops.begin(), ops.end(), [](const vcl::TCanvasOp& op) {
        return op.kind == vcl::TCanvasOp::Kind::Text && op.text == u"Food";
    });
    ASSERT_NE(text, ops.end());
    // 68 = two icons of 16 plus 6 pixels each (44), then 24 for the one chip.
    EXPECT_EQ(text->at.X, 2 * (16 + 6) + 24);
    const auto initials = std::find_if(ops.begin(), ops.end(), [](const vcl::TCanvasOp& op) {
        return op.kind == vcl::TCanvasOp::Kind::Text && op.text == u"AL";
    });
    EXPECT_NE(initials, ops.end()) << "a chip without icon shows the initials";
    // The comparison is against a freshly made TFont, so the cell must restore the default font
    // colour after drawing the chip.
    EXPECT_EQ(c.Font().Color(), vcl::TFont().Color()) << "the font colour is put back";
}

TEST_F(Paint, VerticalGradientInterpolatesEveryLine)
{
    vcl::TBitmap b(10, 11);
    VTFillVerticalGradient(b.Canvas(), 0, 0, 10, 10, vcl::RGB(255, 255, 255), vcl::RGB(228, 229, 240));
    EXPECT_EQ(b.Canvas().GetPixel(3, 0), vcl::RGB(255, 255, 255));
    EXPECT_EQ(b.Canvas().GetPixel(3, 9), vcl::RGB(255 - 9 * 27 / 10, 255 - 9 * 26 / 10, 255 - 9 * 15 / 10));
    EXPECT_EQ(b.Canvas().GetPixel(9, 5), vcl::RGB(255 - 5 * 27 / 10, 255 - 5 * 26 / 10, 255 - 5 * 15 / 10));
    // The pen is left at the colour of the last line drawn.
    EXPECT_EQ(b.Canvas().Pen().Color(), vcl::RGB(255 - 9 * 27 / 10, 255 - 9 * 26 / 10, 255 - 9 * 15 / 10));
    vcl::TBitmap none(4, 4);
    // A zero-height call, with y from 2 to 2, must draw nothing, so the pixel keeps the new
    // bitmap's black.
    VTFillVerticalGradient(none.Canvas(), 0, 2, 4, 2, -1, 0);
    EXPECT_EQ(none.Canvas().GetPixel(1, 2), vcl::RGB(0, 0, 0)) << "no height, nothing drawn";
}

TEST_F(Paint, RenderedListShowsBandsStripesSelectionAndNegativeAmounts)
{
    // Rendering goes through the list's draw handler, so the whole list shows the same painting
    // rules as the single cells above.
    tree->OnDrawNode = VTDrawEvent();
    tree->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect);
    // Hiding the focus rectangle keeps it from covering the probed pixels.
    tree->SetPaintOptions(tree->PaintOptions() | vt::toAlwaysHideSelection | vt::toHideFocusRect);
    VTRow* band = VTGetOrAddRow(*tree, nullptr, 2, rkFixedGroup);
    band->subKind = skExpenses;
    VTSetRowCaption(*band, nullptr, 0, u"Expenses");
    Entry(band->node, 10, -25, u"Coffee");
    VTRow* second = Entry(band->node, 11, -40, u"Lunch");
    Entry(band->node, 12, 15, u"Refund");
    tree->SetExpanded(band->node, true);
    // The flag is passed by reference, starting true.
    bool stripe = true;
    VTAssignStripes(*tree, nullptr, stripe);
    tree->SetSelected(second->node, true);
    const std::u16string path = PicturePath("listview-probe.png");
    ASSERT_TRUE(vcl::hooks::RenderToPng(*tree, path));
    vcl::TBitmap shot;
    ASSERT_TRUE(shot.LoadFromFile(path));
    vcl::TCanvas& c = shot.Canvas();
    // Rows are 25 pixels tall below the header, so an offset of 12 probes the middle of each row.
    const int header = tree->Header().EffectiveHeight();
    const int amountLeft = tree->Header().Columns()[2]->Left();
    // Row 0: the band; row 1: unstriped; row 2: selected; row 3: unstriped again.
    EXPECT_EQ(c.GetPixel(amountLeft + 10, header + 12), TColor(0xF0F0F0));
    EXPECT_EQ(c.GetPixel(amountLeft + 10, header + 25 + 12), vcl::clWhite);
    EXPECT_EQ(c.GetPixel(amountLeft + 10, header + 50 + 12), TColor(0xE8A766));
    EXPECT_EQ(c.GetPixel(amountLeft + 10, header + 75 + 12), vcl::clWhite);
    // Row 1 holds the amount -25, so maroon text is expected in the amount column; row 3 holds 15,
    // so none is.
    EXPECT_GT(CountNear(c, vcl::Rect(amountLeft, header + 25, amountLeft + 100, header + 50), vcl::RGB(128, 0, 0)),
              10)
        << "the negative amount in maroon";
    EXPECT_EQ(CountNear(c, vcl::Rect(amountLeft, header + 75, amountLeft + 100, header + 100), vcl::RGB(128, 0, 0)),
              0)
        << "a positive amount in black";
}

} // namespace
