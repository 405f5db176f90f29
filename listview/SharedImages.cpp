/*
 * Paints a progress-bar skin bitmap once and keeps it for the process, holds two image-list
 * pointers the caller hands over, and draws an entry's picture as either an icon or a coloured
 * disc with initials. DrawEntryIconText chooses between the two. DrawEntryBadge takes its fill
 * from EntryBadgeColor and its text from EntryInitials. The image-list pointers are not owned and
 * stay null until SetSharedEntryIcons runs; while they are null, DrawEntryIconText uses fixed
 * sizes instead.
 */
#include "listview/SharedImages.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Written only by SetSharedEntryIcons and read by the getters and DrawEntryIconText; null until
// set.
vcl::TImageList* g_smallIcons = nullptr;
vcl::TImageList* g_largeIcons = nullptr;

struct RGBc {
    int r, g, b;
};

// Step n of count from top to bottom, using integer division per channel. With count 20, n 0 gives
// top and n 19 gives bottom exactly. For example, red 246 to 226 at n 10 gives 246 + (-20*10)/19 =
// 246 - 10 = 236. A count of 0 or 1 returns top, so the division never sees 0.
vcl::TColor Mix(RGBc top, RGBc bottom, int n, int count)
{
    if (count <= 1)
        return vcl::RGB(top.r, top.g, top.b);
    return vcl::RGB(top.r + (bottom.r - top.r) * n / (count - 1), top.g + (bottom.g - top.g) * n / (count - 1),
                    top.b + (bottom.b - top.b) * n / (count - 1));
}

// One band of the skin: rows y0..y0+h-1. In band 0 the gradients run exactly over
// rows 2..21 (the rows printing copies) and hold their end colours beyond.
void PaintBand(vcl::TCanvas& c, int y0, int h, bool printBand)
{
    // A column strip [from, to) of the skin, with its two gradient ends and the colour of the
    // first and last row of screen bands.
    struct Strip {
        int from, to;
        RGBc top, bottom;
        RGBc border;
    };
    // Screen colours: a light track, a green fill, red and blue over-limit parts.
    const Strip screen[] = {
        {2, 20, {246, 246, 246}, {226, 226, 228}, {200, 200, 204}},
        {42, 62, {102, 204, 106}, {56, 160, 62}, {46, 140, 52}},
        {22, 42, {240, 110, 110}, {200, 50, 50}, {176, 40, 40}},
        {62, 83, {110, 160, 236}, {52, 110, 200}, {40, 92, 176}},
    };
    // The colours printing takes (rows 2..21 of band 0).
    const Strip print[] = {
        {2, 20, {241, 241, 241}, {171, 171, 172}, {160, 160, 160}},
        {42, 62, {75, 253, 78}, {12, 142, 15}, {10, 120, 12}},
        {22, 42, {253, 139, 139}, {179, 0, 0}, {150, 0, 0}},
        {62, 83, {132, 175, 246}, {20, 78, 165}, {16, 64, 140}},
    };
    // Each strip is filled one row at a time. In the print band, row r takes step clamp(r-2, 0,
    // 19) of 20, so rows 0..2 are top and rows 21..23 are bottom. In screen bands, the first and
    // last rows take the border colour and rows 1..h-2 run over h-2 steps (h 16: row 14 is step 13
    // of 14, the bottom colour).
    for (const Strip& s : printBand ? print : screen) {
        for (int row = 0; row < h; ++row) {
            vcl::TColor color;
            if (printBand) {
                const int n = std::clamp(row - 2, 0, 19);
                color = Mix(s.top, s.bottom, n, 20);
            } else if (row == 0 || row == h - 1) {
                color = vcl::RGB(s.border.r, s.border.g, s.border.b);
            } else {
                color = Mix(s.top, s.bottom, row - 1, h - 2);
            }
            c.Brush().SetColor(color);
            c.FillRect(vcl::Rect(s.from, y0 + row, s.to, y0 + row + 1));
        }
    }
    // The ends of the empty bar: a border column with the track inside.
    const Strip& track = (printBand ? print : screen)[0];
    // The bar ends are columns 0 and 83, white on the first and last rows and border colour
    // elsewhere. Column 1 repeats the track colour of the same row, which makes the left end two
    // pixels wide, as VTDrawProgressCell copies it.
    for (int row = 0; row < h; ++row) {
        const bool edge = row == 0 || row == h - 1;
        const vcl::TColor border = vcl::RGB(track.border.r, track.border.g, track.border.b);
        const vcl::TColor inside = printBand ? Mix(track.top, track.bottom, std::clamp(row - 2, 0, 19), 20)
                                             : (edge ? border : Mix(track.top, track.bottom, row - 1, h - 2));
        c.Brush().SetColor(edge ? vcl::clWhite : border);
        c.FillRect(vcl::Rect(0, y0 + row, 1, y0 + row + 1));
        c.Brush().SetColor(inside);
        c.FillRect(vcl::Rect(1, y0 + row, 2, y0 + row + 1));
        c.Brush().SetColor(edge ? vcl::clWhite : border);
        c.FillRect(vcl::Rect(83, y0 + row, 84, y0 + row + 1));
    }
}

} // namespace

vcl::TBitmap* GetProgressBarSkin()
{
    // Function-local static: the bitmap is painted on the first call and the same one is returned
    // for the rest of the process.
    static std::unique_ptr<vcl::TBitmap> skin;
    if (!skin) {
        skin = std::make_unique<vcl::TBitmap>(84, 60);
        vcl::TCanvas& c = skin->Canvas();
        c.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
        c.Brush().SetColor(vcl::clWhite);
        // White first, so columns that no strip covers (20 and 21) stay white.
        c.FillRect(vcl::Rect(0, 0, 84, 60));
        // Band rows 0..23 use the print colours, rows 24..39 the 16-row screen band and rows
        // 40..59 the 20-row one. VTDrawProgressCell picks a band by its size code.
        PaintBand(c, 0, 24, true);
        PaintBand(c, 24, 16, false);
        PaintBand(c, 40, 20, false);
    }
    return skin.get();
}

// Only the pointers are stored; ownership stays with the caller.
void SetSharedEntryIcons(vcl::TImageList* smallIcons, vcl::TImageList* largeIcons)
{
    g_smallIcons = smallIcons;
    g_largeIcons = largeIcons;
}

vcl::TImageList* GetSmallEntryIcons() { return g_smallIcons; }

vcl::TImageList* GetLargeEntryIcons() { return g_largeIcons; }

namespace {

// Nine fill colours, indexed by id % 9 in EntryBadgeColor.
constexpr vcl::TColor kBadgePalette[9] = {vcl::RGB(183, 28, 28), vcl::RGB(136, 14, 79), vcl::RGB(74, 20, 140),
                                          vcl::RGB(13, 71, 161),  vcl::RGB(0, 77, 64),   vcl::RGB(27, 94, 32),
                                          vcl::RGB(130, 119, 23), vcl::RGB(62, 39, 35),  vcl::RGB(191, 54, 12)};

} // namespace

// The name is split on spaces, and empty pieces are dropped, so repeated, leading or trailing
// spaces give no words. Each pass then takes the first letters of words longer than the threshold
// and stops at two. For "Bank of Europe", the pass with threshold 3 gives B and E, and "of" is
// skipped. For "Car", no pass reaches two letters, so the last pass (any word) leaves "C". An
// empty name gives an empty string.
std::u16string EntryInitials(const std::u16string& name)
{
    std::vector<std::u16string> words;
    size_t start = 0;
    // After the last piece, start becomes size()+1, which ends the loop. A name ending in a space
    // still runs one more time with start == size(), which adds nothing.
    while (start <= name.size()) {
        const size_t end = std::min(name.find(u' ', start), name.size());
        if (end > start)
            words.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    std::u16string initials;
    // Each pass starts from scratch; a lower threshold is tried only when the higher one gave
    // fewer than two letters.
    for (size_t threshold : {3u, 2u, 1u, 0u}) {
        initials.clear();
        for (const std::u16string& word : words) {
            if (word.size() > threshold)
                initials += word[0];
            if (initials.size() == 2)
                break;
        }
        if (initials.size() == 2)
            break;
    }
    return rtl::ToUpper(initials);
}

// Id 1 is grey; other ids take palette[id % 9]. The colour is then lightened toward white: k = (id
// % 165 + 90) / 15 is an integer from 6 to 16, v = 15k/255, and each channel becomes 255 - (255 -
// c) * v, truncated. For example, id 10 takes palette entry 1, whose green is 14; k = 6, and green
// becomes 255 - 241*90/255 ≈ 169.9, truncated to 169. A larger k keeps the colour nearer the
// palette.
vcl::TColor EntryBadgeColor(uint64_t entryId)
{
    const vcl::TColor base = entryId == 1 ? vcl::RGB(128, 128, 128) : kBadgePalette[entryId % 9];
    const double v = 15.0 * static_cast<double>((entryId % 165 + 90) / 15) / 255.0;
    auto channel = [v](int c) { return static_cast<int>(255 - (255 - c) * v); };
    return vcl::RGB(channel(vcl::GetRValue(base)), channel(vcl::GetGValue(base)), channel(vcl::GetBValue(base)));
}

void DrawEntryBadge(vcl::TCanvas& canvas, int left, int top, int diameter, const std::u16string& name, uint64_t id,
                    bool small)
{
    using namespace vcl;
    const int q = diameter;
    const TColor fill = EntryBadgeColor(id);
    // Read before the brush changes, so the rim can blend into it. ColorToRGB turns a system
    // colour into channels that can be mixed.
    const TColor background = ColorToRGB(canvas.Brush().Color());
    const TBrushStyle brushStyle = canvas.Brush().Style();
    const TColor brushColor = canvas.Brush().Color();
    const TColor penColor = canvas.Pen().Color();
    TFont font;
    font.Assign(canvas.Font());

    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(fill);
    canvas.Pen().SetColor(fill);
    canvas.Ellipse(left, top, left + q - 1, top + q - 1);

    // Soften the rim: pixels on the circle take some of the background.
    const int cx = left + q / 2 - 1;
    const int cy = top + q / 2 - 1;
    const int r = q / 2;
    // For each offset i, the circle of radius q/2 lies at distance s = sqrt(r² - i²) on the other
    // axis. The pixel at its integer part t moves toward the background by 1/(1 + fraction of s),
    // mirrored to eight points. For example, q 20 gives r 10 and i runs 2..5; at i 3, s ≈ 9.54, so
    // the pixel at 9 takes about 65% background.
    for (int i = 2; i < q / 3; ++i) {
        const double s = std::sqrt(static_cast<double>(r * r - i * i));
        const int t = static_cast<int>(s);
        auto mix = [&](int f, int b) { return static_cast<int>(f + (b - f) / (1 + s - t)); };
        const TColor rim = RGB(mix(GetRValue(fill), GetRValue(background)), mix(GetGValue(fill), GetGValue(background)),
                               mix(GetBValue(fill), GetBValue(background)));
        const TPoint points[8] = {{cx + i, cy + t}, {cx + i, cy - t}, {cx - i, cy + t}, {cx - i, cy - t},
                                  {cx + t, cy + i}, {cx + t, cy - i}, {cx - t, cy + i}, {cx - t, cy - i}};
        for (const TPoint& p : points)
            canvas.SetPixel(p.X, p.Y, rim);
    }

    const std::u16string initials = EntryInitials(name);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().SetColor(clWhite);
    canvas.Font().SetSize(small ? 8 : 10);
    canvas.Font().SetStyle(0);
    const int width = canvas.TextWidth(initials);
    const int height = canvas.TextHeight(initials);
    // Horizontal centring rounds half up and then moves one pixel left; vertical centring uses
    // integer division.
    canvas.TextOut(left + static_cast<int>((q - width) * 0.5 + 0.5) - 1, top + (q - height) / 2, initials);

    // Restores the brush, pen and font read at the start, so the caller's canvas state is
    // unchanged.
    canvas.Brush().SetStyle(brushStyle);
    canvas.Brush().SetColor(brushColor);
    canvas.Pen().SetColor(penColor);
    canvas.Font().Assign(font);
}

void DrawEntryIconText(vcl::TCanvas& canvas, const vcl::TRect& r, int32_t iconIndex, const std::u16string& name,
                       uint64_t id, bool small)
{
    vcl::TImageList* icons = small ? g_smallIcons : g_largeIcons;
    // A list width below 1 is raised to 1. Without a list, the size is 16 for small and 24 for
    // large.
    const int size = icons ? std::max(icons->Width(), 1) : (small ? 16 : 24);
    const int top = r.Top + (r.Height() - size) / 2;
    // A non-zero index means an icon; when no list has been set, nothing is drawn and no badge
    // replaces it.
    if (iconIndex != 0) {
        if (icons)
            icons->Draw(canvas, r.Left, top, iconIndex);
        return;
    }
    if (id == 0)
        return;
    // The badge of the entry pickers and menus, so an entry looks the same everywhere.
    const int h = icons ? icons->Height() : (small ? 18 : 24);
    // The disc is h+2 across and placed with integer centring. For example, a row 20 high with an
    // 18-pixel list gives top offset (20-1-18)/2 = 0 and a diameter of 20.
    DrawEntryBadge(canvas, r.Left, r.Top + (r.Height() - 1 - h) / 2, h + 2, name, id, small);
}
