#pragma once
// Fonts, brushes, pens, the canvas and bitmaps. TCanvas is one adapter for every
// drawing surface: a control while it paints, a TBitmap, and (later) the printer.
// Outside painting a control's canvas still measures text with its font.
#include "platform/vcl/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

namespace detail {
struct CanvasImpl;
struct BitmapImpl;
} // namespace detail

using TFontStyles = uint8_t;
enum : TFontStyles { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font description. "Segoe UI", "Tahoma" and "MS Sans Serif" stand for the desktop's
// user-interface font. Size is in points; Height in pixels at 96 pixels per inch
// (negative: character height, as Size; positive: cell height).
class TFont {
public:
    TFont();
    const std::u16string& Name() const { return name_; }
    void SetName(const std::u16string& name);
    int Size() const;
    void SetSize(int points);
    int Height() const;
    void SetHeight(int pixels);
    double PointSize() const { return points_; }
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    void Assign(const TFont& other);
    bool operator==(const TFont& other) const;

    // Called after every change (controls apply the font to themselves).
    std::function<void()> OnChange;

private:
    void Changed();
    std::u16string name_;
    double points_;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
};

enum class TBrushStyle { bsSolid, bsClear };
class TBrush {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style) { style_ = style; }
    // 255 opaque .. 0 invisible: fills blend with what lies below.
    uint8_t Opacity() const { return opacity_; }
    void SetOpacity(uint8_t opacity) { opacity_ = opacity; }

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = TBrushStyle::bsSolid;
    uint8_t opacity_ = 255;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psClear };
class TPen {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    int Width() const { return width_; }
    void SetWidth(int width) { width_ = width < 1 ? 1 : width; }
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style) { style_ = style; }
    // 255 opaque .. 0 invisible.
    uint8_t Opacity() const { return opacity_; }
    void SetOpacity(uint8_t opacity) { opacity_ = opacity; }

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = TPenStyle::psSolid;
    uint8_t opacity_ = 255;
};

// Flags of TCanvas::DrawText, with the meaning of the Windows function of that name.
enum : uint32_t {
    DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000,
    DT_WORD_ELLIPSIS = 0x40000,
};

class TBitmap;

// One drawing call of a canvas, as its recorder sees it (tests of printing and painting
// check these instead of pixels). The state fields hold the canvas's brush, pen and
// font at the time of the call.
struct TCanvasOp {
    enum class Kind {
        FillRect, FrameRect, Rectangle, RoundRect, Ellipse, Polygon, Polyline, Line, Text, Draw, StretchDraw,
        Pixel, NewPage, Pie,
    };
    Kind kind = Kind::FillRect;
    TRect rect;                 // the shape, a text's clipping rectangle or an image's target
    std::vector<TPoint> points; // polygon and polyline points; a line's two ends
    std::u16string text;
    TPoint at;                  // where a text or an unscaled image starts
    TColor brushColor = 0;
    bool brushClear = false;
    TColor penColor = 0;
    TPenStyle penStyle = TPenStyle::psSolid;
    int penWidth = 1;
    std::u16string fontName;
    double fontSize = 0;
    TFontStyles fontStyle = 0;
    TColor fontColor = 0;
    int page = 0;               // the printer's page number on a printer canvas, else 0
    uint8_t brushOpacity = 255;
    uint8_t penOpacity = 255;
    bool smoothing = false;     // edges anti-aliased
    double startAngle = 0;      // a pie slice: degrees from three o'clock, counter-clockwise
    double sweepAngle = 0;
};

class TCanvas {
public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont& Font() { return font_; }
    TBrush& Brush() { return brush_; }
    TPen& Pen() { return pen_; }

    // Fills with the brush (nothing for a clear brush).
    void FillRect(const TRect& r);
    // A one-pixel frame in the brush colour.
    void FrameRect(const TRect& r);
    // Outlined with the pen, filled with the brush; right and bottom are exclusive.
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int left, int top, int right, int bottom, int rx, int ry);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    // A slice of the ellipse that fills the rectangle, outlined with the pen and filled
    // with the brush: from startAngle, sweeping sweepAngle degrees (0 at three o'clock,
    // positive counter-clockwise).
    void Pie(const TRect& r, double startAngle, double sweepAngle);
    // Smoothing: shapes, lines and slices drawn from now on get anti-aliased edges.
    bool Smoothing() const { return smoothing_; }
    void SetSmoothing(bool value) { smoothing_ = value; }
    // Scale: every coordinate, pen and font of the calls that follow is enlarged by this
    // factor on the surface (a picture drawn in screen units onto a larger bitmap);
    // text is measured in the unscaled units. 1 by default.
    double Scale() const { return scale_; }
    void SetScale(double value) { scale_ = value > 0 ? value : 1.0; }
    void MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }
    // A line from the pen position to (x, y), the end point excluded; moves the pen.
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }

    // Text at (x, y) (top-left of the text cell); with a solid brush the text's
    // background is filled first.
    void TextOut(int x, int y, const std::u16string& text);
    // TextOut clipped to the rectangle.
    void TextRect(const TRect& r, int x, int y, const std::u16string& text);
    // Text laid out in the rectangle by DT_ flags, clipped to it (DrawText's form).
    void TextRect(TRect& r, const std::u16string& text, uint32_t flags) { DrawText(text, r, flags); }
    // Draws text into the rectangle by the DT_ flags; with DT_CALCRECT it only measures
    // and sets the rectangle's right and bottom. Returns the text height.
    int DrawText(const std::u16string& text, TRect& r, uint32_t flags);
    int TextWidth(const std::u16string& text);
    int TextHeight(const std::u16string& text);

    void Draw(int x, int y, const TBitmap& bitmap);
    void StretchDraw(const TRect& r, const TBitmap& bitmap);
    // Copies the source rectangle of the bitmap into the destination, stretched to it
    // without smoothing (strips of a skin bitmap keep their colours).
    void CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect);
    void SetPixel(int x, int y, TColor color);
    // The colour at (x, y) of a bitmap canvas; clNone elsewhere.
    TColor GetPixel(int x, int y);

    // Clipping: the rectangle drawing is limited to (the whole surface when none).
    TRect ClipRect() const;
    void SetClipRect(const TRect& r);
    void ResetClipRect();

    // A surface is attached (drawing does something).
    bool CanDraw() const;

    // Every drawing call is also told to the recorder (none: nothing is recorded).
    void SetRecorder(std::function<void(const TCanvasOp&)> recorder) { recorder_ = std::move(recorder); }
    // Tells the recorder of a call made outside the canvas's own drawing (a new page).
    void RecordOp(TCanvasOp op);

    detail::CanvasImpl& Impl() { return *impl_; }

private:
    TFont font_;
    TBrush brush_;
    TPen pen_;
    TPoint penPos_;
    bool smoothing_ = false;
    double scale_ = 1.0;
    std::function<void(const TCanvasOp&)> recorder_;
    std::unique_ptr<detail::CanvasImpl> impl_;
};

// An off-screen 32-bit picture with its own canvas.
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const;
    int Height() const;
    // New size; the picture is cleared to transparent.
    void SetSize(int width, int height);
    TCanvas& Canvas();
    bool SaveToFile(const std::u16string& path) const; // PNG
    bool LoadFromFile(const std::u16string& path);
    bool Empty() const { return Width() == 0 || Height() == 0; }

    detail::BitmapImpl& Impl() const { return *impl_; }

private:
    std::unique_ptr<detail::BitmapImpl> impl_;
    TCanvas canvas_;
};

// The font family that "Segoe UI" and "Tahoma" map to on this desktop.
std::u16string UiFontName();

} // namespace vcl
