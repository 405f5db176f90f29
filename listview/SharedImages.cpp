#include "listview/SharedImages.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <memory>

namespace {

vcl::TImageList* g_smallIcons = nullptr;
vcl::TImageList* g_largeIcons = nullptr;

struct RGBc {
    int r, g, b;
};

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
    static std::unique_ptr<vcl::TBitmap> skin;
    if (!skin) {
        skin = std::make_unique<vcl::TBitmap>(84, 60);
        vcl::TCanvas& c = skin->Canvas();
        c.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
        c.Brush().SetColor(vcl::clWhite);
        c.FillRect(vcl::Rect(0, 0, 84, 60));
        PaintBand(c, 0, 24, true);
        PaintBand(c, 24, 16, false);
        PaintBand(c, 40, 20, false);
    }
    return skin.get();
}

void SetSharedEntryIcons(vcl::TImageList* smallIcons, vcl::TImageList* largeIcons)
{
    g_smallIcons = smallIcons;
    g_largeIcons = largeIcons;
}

vcl::TImageList* GetSmallEntryIcons() { return g_smallIcons; }

vcl::TImageList* GetLargeEntryIcons() { return g_largeIcons; }

vcl::TColor EntryDiscColor(uint64_t id)
{
    static const vcl::TColor palette[] = {
        vcl::RGB(0x42, 0x85, 0xF4), vcl::RGB(0xDB, 0x44, 0x37), vcl::RGB(0x0F, 0x9D, 0x58), vcl::RGB(0xF4, 0xA4, 0x00),
        vcl::RGB(0xAB, 0x47, 0xBC), vcl::RGB(0x00, 0xAC, 0xC1), vcl::RGB(0xFF, 0x70, 0x43), vcl::RGB(0x9E, 0x9D, 0x24),
        vcl::RGB(0x5C, 0x6B, 0xC0), vcl::RGB(0xF0, 0x62, 0x92), vcl::RGB(0x00, 0x79, 0x6B), vcl::RGB(0x8D, 0x6E, 0x63),
    };
    return palette[id % (sizeof(palette) / sizeof(palette[0]))];
}

void DrawEntryIconText(vcl::TCanvas& canvas, const vcl::TRect& r, int32_t iconIndex, const std::u16string& name,
                       uint64_t id, bool small)
{
    vcl::TImageList* icons = small ? g_smallIcons : g_largeIcons;
    const int size = icons ? std::max(icons->Width(), 1) : (small ? 16 : 24);
    const int top = r.Top + (r.Height() - size) / 2;
    if (iconIndex != 0) {
        if (icons)
            icons->Draw(canvas, r.Left, top, iconIndex);
        return;
    }
    if (id == 0)
        return;
    // A disc with the initials of the first two words.
    std::u16string initials;
    bool wordStart = true;
    for (char16_t ch : name) {
        if (rtl::IsWhiteSpace(ch)) {
            wordStart = true;
            continue;
        }
        if (wordStart && initials.size() < 2)
            initials += rtl::ToUpperCase(ch);
        wordStart = false;
    }
    const vcl::TColor brush = canvas.Brush().Color();
    const vcl::TBrushStyle brushStyle = canvas.Brush().Style();
    const vcl::TColor pen = canvas.Pen().Color();
    const vcl::TFont font = [&] {
        vcl::TFont f;
        f.Assign(canvas.Font());
        return f;
    }();
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsSolid);
    canvas.Brush().SetColor(EntryDiscColor(id));
    canvas.Pen().SetColor(EntryDiscColor(id));
    canvas.Ellipse(r.Left, top, r.Left + size, top + size);
    canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
    canvas.Font().SetColor(vcl::clWhite);
    canvas.Font().SetStyle(vcl::fsBold);
    canvas.Font().SetHeight(-std::max(6, size * 9 / 20));
    vcl::TRect t = vcl::Rect(r.Left, top, r.Left + size, top + size);
    canvas.DrawText(initials, t, vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE | vcl::DT_NOPREFIX | vcl::DT_NOCLIP);
    canvas.Font().Assign(font);
    canvas.Brush().SetColor(brush);
    canvas.Brush().SetStyle(brushStyle);
    canvas.Pen().SetColor(pen);
}
