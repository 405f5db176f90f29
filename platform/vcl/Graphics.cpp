/*
 * Implements the drawing layer on top of Qt: conversions from the toolkit's colors, rectangles and
 * fonts to Qt types, TFont with change notification, TCanvas drawing through a QPainter, and
 * TBitmap backed by a QImage. A canvas either borrows a painter set by CanvasBinding for the span
 * of a paint, or opens its own painter on its image on demand in CanvasImpl::P. Flush ends that
 * owned painter, and it runs before an image is read, saved, resized, replaced or drawn onto
 * another canvas. Most drawing calls first pass an op to the recorder when one is set, then call
 * Prepare to load scale, antialiasing, pen, brush and clip into the painter, and draw nothing when
 * no painter is available.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/detail/Bridge.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPolygon>
#include <QTransform>

#include <cmath>

namespace vcl {

// ---- conversions ---------------------------------------------------------------------

namespace detail {

QColor QColorOf(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// TRect holds edges while QRect takes an origin and a size, so the size comes from Width and
// Height rather than from Right and Bottom.
QRect QRectOf(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TRect RectOf(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

QFont QFontOf(const TFont& font)
{
    QString family = Q(font.Name());
    // A font named with any name in this list is drawn with the family UiFontName picks, so these
    // names resolve to a family that exists here.
    static const char16_t* const kUiNames[] = {u"Segoe UI", u"Tahoma", u"MS Sans Serif", u"MS Shell Dlg",
                                               u"MS Shell Dlg 2", u"Microsoft Sans Serif", u""};
    for (const char16_t* n : kUiNames)
        if (font.Name() == n) {
            family = Q(UiFontName());
            break;
        }
    QFont f(family);
    // The fractional setter keeps sizes such as the 7.5 points that SetHeight can produce.
    f.setPointSizeF(font.PointSize());
    f.setBold(font.Style() & fsBold);
    f.setItalic(font.Style() & fsItalic);
    f.setUnderline(font.Style() & fsUnderline);
    f.setStrikeOut(font.Style() & fsStrikeOut);
    return f;
}

QPainter* CanvasImpl::P()
{
    // The painter is opened lazily and only when no painter is bound; a missing or null image
    // yields null, and callers then skip drawing. `own` holds the painter this canvas opened,
    // while `painter` may point to a borrowed one.
    if (!painter && image && !image->isNull()) {
        own = std::make_unique<QPainter>(image);
        painter = own.get();
    }
    return painter;
}

void CanvasImpl::Flush()
{
    // Only the painter this canvas opened is ended, so its pixels are settled in the image; a
    // painter bound by CanvasBinding is left in place because `painter` is cleared only when it
    // points to the owned one.
    if (own) {
        own->end();
        if (painter == own.get())
            painter = nullptr;
        own.reset();
    }
}

QFontMetrics MetricsOf(const CanvasImpl& impl, const QFont& font)
{
    // Measuring against the paint device, when one is known, makes widths match what is drawn on
    // it; otherwise default metrics are used.
    return impl.device ? QFontMetrics(font, impl.device) : QFontMetrics(font);
}

// For the binding's lifetime the canvas draws through the given painter, and the previous painter
// is restored afterwards, so bindings can nest. The clip is cleared on entry and again on exit so
// that a clip set during the binding does not outlive it.
CanvasBinding::CanvasBinding(TCanvas& canvas, QPainter& painter) : canvas_(canvas), previous_(canvas.Impl().painter)
{
    canvas.Impl().painter = &painter;
    canvas.Impl().clip.reset();
}

CanvasBinding::~CanvasBinding()
{
    canvas_.Impl().painter = previous_;
    canvas_.Impl().clip.reset();
}

} // namespace detail

using detail::Q;
using detail::QColorOf;

std::u16string UiFontName()
{
    // The choice is made on the first call and cached in the static: the first of the two families
    // present, else the application's default font family.
    static std::u16string name;
    if (name.empty()) {
        for (const char* candidate : {"Noto Sans", "DejaVu Sans"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(candidate))) {
                name = detail::U(QString::fromLatin1(candidate));
                break;
            }
        if (name.empty())
            name = detail::U(QGuiApplication::font().family());
    }
    return name;
}

// ---- TFont ---------------------------------------------------------------------------

TFont::TFont() : name_(u"Segoe UI"), points_(9) {}

void TFont::SetName(const std::u16string& name)
{
    if (name_ != name) {
        name_ = name;
        Changed();
    }
}

// The stored points are rounded; for example, 7.5 points from SetHeight(-10) reports Size 8.
int TFont::Size() const { return static_cast<int>(std::lround(points_)); }

void TFont::SetSize(int points)
{
    // Zero or negative sizes are clamped to 1 point.
    if (points <= 0)
        points = 1;
    if (points_ != points) {
        points_ = points;
        Changed();
    }
}

// Points are converted to pixels at 96 per inch and negated: 9 points gives -lround(12.0) = -12.
int TFont::Height() const { return -static_cast<int>(std::lround(points_ * 96.0 / 72.0)); }

void TFont::SetHeight(int pixels)
{
    // A positive height is the cell height; the character height is about 80% of it.
    double px = pixels < 0 ? -pixels : pixels * 0.8;
    if (px < 1)
        px = 1;
    // Example: SetHeight(-12) gives 12 px and 9 points; SetHeight(20) gives 16 px and 12 points;
    // any result below 1 px becomes 1 px, which is 0.75 points.
    const double points = px * 72.0 / 96.0;
    if (points_ != points) {
        points_ = points;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles style)
{
    if (style_ != style) {
        style_ = style;
        Changed();
    }
}

void TFont::SetColor(TColor color)
{
    if (color_ != color) {
        color_ = color;
        Changed();
    }
}

void TFont::Assign(const TFont& other)
{
    // When the fonts are equal nothing changes and OnChange does not fire; otherwise all four
    // fields are copied and OnChange fires once.
    if (*this == other)
        return;
    name_ = other.name_;
    points_ = other.points_;
    style_ = other.style_;
    color_ = other.color_;
    Changed();
}

bool TFont::operator==(const TFont& other) const
{
    return name_ == other.name_ && points_ == other.points_ && style_ == other.style_ && color_ == other.color_;
}

void TFont::Changed()
{
    // Each setter calls this only when its value actually differs, so OnChange fires only on real
    // changes.
    if (OnChange)
        OnChange();
}

// ---- TCanvas -------------------------------------------------------------------------

namespace {

QColor WithOpacity(TColor color, uint8_t opacity)
{
    QColor c = QColorOf(color);
    // The opacity from 0 to 255 becomes the color's alpha channel.
    c.setAlpha(opacity);
    return c;
}

// The painter's whole state is reloaded on every call because the painter may be shared with a
// bound paint or altered by an earlier call. A scale other than 1 replaces the painter's transform
// entirely; at scale 1 the transform is reset only when it scales, so a pure translation survives.
QPainter* Prepare(detail::CanvasImpl& impl, TCanvas& c, bool usePen, bool useBrush)
{
    QPainter* p = impl.P();
    if (!p)
        return nullptr;
    if (c.Scale() != 1.0)
        p->setTransform(QTransform::fromScale(c.Scale(), c.Scale()));
    else if (p->transform().isScaling())
        p->resetTransform();
    p->setRenderHint(QPainter::Antialiasing, c.Smoothing());
    // With usePen false or a psClear pen the painter gets no pen; any style other than the three
    // dash styles is drawn solid.
    if (usePen && c.Pen().Style() != TPenStyle::psClear) {
        QPen pen(WithOpacity(c.Pen().Color(), c.Pen().Opacity()));
        pen.setWidth(c.Pen().Width());
        switch (c.Pen().Style()) {
        case TPenStyle::psDash: pen.setStyle(Qt::DashLine); break;
        case TPenStyle::psDot: pen.setStyle(Qt::DotLine); break;
        case TPenStyle::psDashDot: pen.setStyle(Qt::DashDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
        }
        p->setPen(pen);
    } else {
        p->setPen(Qt::NoPen);
    }
    // Only a bsSolid brush fills; every other brush style leaves shapes unfilled.
    if (useBrush && c.Brush().Style() == TBrushStyle::bsSolid)
        p->setBrush(WithOpacity(c.Brush().Color(), c.Brush().Opacity()));
    else
        p->setBrush(Qt::NoBrush);
    // With no canvas clip, clipping is switched off so that a clip left by earlier drawing does
    // not apply.
    if (impl.clip)
        p->setClipRect(*impl.clip);
    else
        p->setClipping(false);
    return p;
}

// Horizontal centering takes precedence over right alignment. Vertical alignment is honored only
// with DT_SINGLELINE, and multi-line text is always top-aligned, so DT_CENTER|DT_VCENTER without
// DT_SINGLELINE gives AlignHCenter|AlignTop. An ampersand marks a mnemonic unless DT_NOPREFIX is
// set.
int QtTextFlags(uint32_t flags)
{
    int f = 0;
    if (flags & DT_CENTER)
        f |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        f |= Qt::TextSingleLine;
        if (flags & DT_VCENTER)
            f |= Qt::AlignVCenter;
        else if (flags & DT_BOTTOM)
            f |= Qt::AlignBottom;
        else
            f |= Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
    }
    if (flags & DT_WORDBREAK)
        f |= Qt::TextWordWrap;
    if (!(flags & DT_NOPREFIX))
        f |= Qt::TextShowMnemonic;
    if (flags & DT_EXPANDTABS)
        f |= Qt::TextExpandTabs;
    if (flags & DT_NOCLIP)
        f |= Qt::TextDontClip;
    return f;
}

} // namespace

TCanvas::TCanvas() : impl_(std::make_unique<detail::CanvasImpl>()) {}

TCanvas::~TCanvas() { impl_->Flush(); }

bool TCanvas::CanDraw() const { return impl_->painter || (impl_->image && !impl_->image->isNull()); }

void TCanvas::RecordOp(TCanvasOp op)
{
    if (!recorder_)
        return;
    // The current brush, pen, font, page and smoothing are copied into the op, so the recorder
    // sees the state at the moment of the call; callers fill in only the kind and the geometry.
    op.brushColor = brush_.Color();
    op.brushClear = brush_.Style() == TBrushStyle::bsClear;
    op.penColor = pen_.Color();
    op.penStyle = pen_.Style();
    op.penWidth = pen_.Width();
    op.fontName = font_.Name();
    op.fontSize = font_.PointSize();
    op.fontStyle = font_.Style();
    op.fontColor = font_.Color();
    op.page = impl_->page;
    op.brushOpacity = brush_.Opacity();
    op.penOpacity = pen_.Opacity();
    op.smoothing = smoothing_;
    recorder_(op);
}

namespace {
TCanvasOp Op(TCanvasOp::Kind kind, TRect rect, std::vector<TPoint> points = {}, std::u16string text = {},
             TPoint at = {})
{
    TCanvasOp op;
    op.kind = kind;
    op.rect = rect;
    op.points = std::move(points);
    op.text = std::move(text);
    op.at = at;
    return op;
}
} // namespace

void TCanvas::FillRect(const TRect& r)
{
    // A clear brush makes FillRect a no-op that is not even recorded. Otherwise the fill uses the
    // brush color and opacity directly, not the painter's brush.
    if (brush_.Style() == TBrushStyle::bsClear)
        return;
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::FillRect, r));
    if (QPainter* p = Prepare(*impl_, *this, false, true))
        p->fillRect(detail::QRectOf(r), WithOpacity(brush_.Color(), brush_.Opacity()));
}

void TCanvas::FrameRect(const TRect& r)
{
    if (r.IsEmpty())
        return;
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::FrameRect, r));
    // The frame is one pixel wide, drawn in the brush color, and lies inside the rectangle: for
    // Rect(0,0,4,3) the rows are y 0 and 2 and the columns are x 0 and 3.
    if (QPainter* p = Prepare(*impl_, *this, false, false)) {
        const QColor c = QColorOf(brush_.Color());
        p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
        p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
        p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
        p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    }
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Rectangle, Rect(left, top, right, bottom)));
    if (QPainter* p = Prepare(*impl_, *this, true, true)) {
        // With a pen the outline spans one pixel more than the rectangle's size, so the size
        // shrinks by one to keep the outline on columns left to right-1. For Rect(0,0,10,10) that
        // is QRect(0,0,9,9), covering pixels 0 to 9.
        if (pen_.Style() == TPenStyle::psClear)
            p->drawRect(QRect(left, top, right - left, bottom - top));
        else
            p->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    }
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int rx, int ry)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::RoundRect, Rect(left, top, right, bottom)));
    if (QPainter* p = Prepare(*impl_, *this, true, true)) {
        // Antialiasing is forced on here whatever Smoothing says. The half-pixel offset centres
        // one-pixel lines on the pixels, and rx and ry are halved because Qt takes corner radii.
        p->setRenderHint(QPainter::Antialiasing, true);
        p->drawRoundedRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1), rx / 2.0, ry / 2.0);
    }
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Ellipse, Rect(left, top, right, bottom)));
    // The same one-pixel shrink as Rectangle applies, here even without a pen.
    if (QPainter* p = Prepare(*impl_, *this, true, true))
        p->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Polygon, {}, points));
    if (QPainter* p = Prepare(*impl_, *this, true, true)) {
        QPolygon poly;
        for (const TPoint& pt : points)
            poly << QPoint(pt.X, pt.Y);
        p->drawPolygon(poly);
    }
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Polyline, {}, points));
    if (QPainter* p = Prepare(*impl_, *this, true, false)) {
        QPolygon poly;
        for (const TPoint& pt : points)
            poly << QPoint(pt.X, pt.Y);
        p->drawPolyline(poly);
    }
    // The pen position moves to the last point even when no painter drew anything.
    if (!points.empty())
        penPos_ = points.back();
}

void TCanvas::Pie(const TRect& r, double startAngle, double sweepAngle)
{
    if (r.IsEmpty())
        return;
    if (recorder_) {
        TCanvasOp op = Op(TCanvasOp::Kind::Pie, r);
        op.startAngle = startAngle;
        op.sweepAngle = sweepAngle;
        RecordOp(std::move(op));
    }
    // Angles are in degrees and Qt takes sixteenths of a degree, so 90 becomes 1440; zero points
    // to three o'clock and positive sweeps run counterclockwise.
    if (QPainter* p = Prepare(*impl_, *this, true, true))
        p->drawPie(QRectF(r.Left, r.Top, r.Width(), r.Height()), static_cast<int>(std::lround(startAngle * 16)),
                   static_cast<int>(std::lround(sweepAngle * 16)));
}

void TCanvas::LineTo(int x, int y)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Line, {}, {penPos_, TPoint{x, y}}));
    if (QPainter* p = Prepare(*impl_, *this, true, false)) {
        // The end point itself is not drawn.
        const int dx = (x > penPos_.X) - (x < penPos_.X);
        const int dy = (y > penPos_.Y) - (y < penPos_.Y);
        if (dx || dy)
            p->drawLine(penPos_.X, penPos_.Y, x - dx, y - dy);
    }
    penPos_ = TPoint{x, y};
}

void TCanvas::TextOut(int x, int y, const std::u16string& text)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Text, {}, {}, text, TPoint{x, y}));
    // The pen that Prepare cleared is set below to the font color; y is the top of the text, and
    // the baseline falls at y plus the ascent.
    QPainter* p = Prepare(*impl_, *this, false, false);
    if (!p)
        return;
    const QFont f = detail::QFontOf(font_);
    const QFontMetrics fm = detail::MetricsOf(*impl_, f);
    const QString s = Q(text);
    // A solid brush first fills a box as wide as the text's advance and one line high behind the
    // text.
    if (brush_.Style() == TBrushStyle::bsSolid)
        p->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), QColorOf(brush_.Color()));
    p->setFont(f);
    p->setPen(QColorOf(font_.Color()));
    p->drawText(x, y + fm.ascent(), s);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::u16string& text)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Text, r, {}, text, TPoint{x, y}));
    QPainter* p = Prepare(*impl_, *this, false, false);
    if (!p)
        return;
    p->save();
    // The clip is intersected with the canvas clip when one is set; save and restore keep this
    // clip, the font and the pen from outlasting the call. A solid brush fills all of r, not only
    // the text.
    p->setClipRect(detail::QRectOf(r), impl_->clip ? Qt::IntersectClip : Qt::ReplaceClip);
    const QFont f = detail::QFontOf(font_);
    const QFontMetrics fm = detail::MetricsOf(*impl_, f);
    const QString s = Q(text);
    if (brush_.Style() == TBrushStyle::bsSolid)
        p->fillRect(detail::QRectOf(r), QColorOf(brush_.Color()));
    p->setFont(f);
    p->setPen(QColorOf(font_.Color()));
    p->drawText(x, y + fm.ascent(), s);
    p->restore();
}

int TCanvas::DrawText(const std::u16string& text, TRect& r, uint32_t flags)
{
    const QFont f = detail::QFontOf(font_);
    const QFontMetrics fm = detail::MetricsOf(*impl_, f);
    QString s = Q(text);
    const int qflags = QtTextFlags(flags);
    // Ellipsis applies only when drawing, not when measuring: DT_PATH_ELLIPSIS elides in the
    // middle, and the other two elide at the end to fit r's width.
    if ((flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && !(flags & DT_CALCRECT)) {
        const Qt::TextElideMode mode = (flags & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        s = fm.elidedText(s, mode, r.Width(), qflags & Qt::TextShowMnemonic);
    }
    // Measuring without word wrap yields the widest line and one line height per line, with
    // mnemonic ampersands removed first; "Ab\ncdef" spans two line heights, while DT_SINGLELINE
    // measures the whole text as one line.
    if ((flags & DT_CALCRECT) && !(flags & DT_WORDBREAK)) {
        // One line per text line, measured as TextWidth measures.
        QString plain = s;
        if (qflags & Qt::TextShowMnemonic)
            plain = Q(detail::StripAccel(text));
        int width = 0;
        const QStringList lines = (flags & DT_SINGLELINE) ? QStringList{plain} : plain.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            width = std::max(width, fm.horizontalAdvance(line));
        r.Right = r.Left + width;
        r.Bottom = r.Top + fm.height() * static_cast<int>(lines.size());
        return r.Height();
    }
    if (flags & DT_CALCRECT) {
        // Wrapping uses r's width only with DT_WORDBREAK and a positive width; otherwise the huge
        // width prevents wrapping. Vertical alignment is stripped so the measured box starts at
        // r's top.
        const int width = (flags & DT_WORDBREAK) && r.Width() > 0 ? r.Width() : 100000;
        const QRect b = fm.boundingRect(QRect(r.Left, r.Top, width, 100000), qflags & ~Qt::AlignVCenter & ~Qt::AlignBottom, s);
        r.Right = r.Left + b.width();
        r.Bottom = r.Top + b.height();
        return b.height();
    }
    // The recorded text is the elided string; the returned height comes from the bounding box even
    // when there is no painter, and r is left unchanged.
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Text, r, {}, s.toStdU16String(), TPoint{r.Left, r.Top}));
    QPainter* p = Prepare(*impl_, *this, false, false);
    const QRect b = fm.boundingRect(detail::QRectOf(r), qflags, s);
    if (p) {
        p->setFont(f);
        p->setPen(QColorOf(font_.Color()));
        p->drawText(detail::QRectOf(r), qflags, s);
    }
    return b.height();
}

int TCanvas::TextWidth(const std::u16string& text)
{
    return detail::MetricsOf(*impl_, detail::QFontOf(font_)).horizontalAdvance(Q(text));
}

int TCanvas::TextHeight(const std::u16string& text)
{
    (void)text;
    // The height depends on the font alone; the text is ignored.
    return detail::MetricsOf(*impl_, detail::QFontOf(font_)).height();
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Draw, Bounds(x, y, bitmap.Width(), bitmap.Height()), {}, {}, TPoint{x, y}));
    // The source bitmap's own painter is ended so that pending drawing is in its image before it
    // is read; Canvas is non-const, hence the cast.
    const_cast<TBitmap&>(bitmap).Canvas().Impl().Flush();
    if (QPainter* p = Prepare(*impl_, *this, false, false))
        p->drawImage(x, y, bitmap.Impl().image);
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::StretchDraw, r));
    const_cast<TBitmap&>(bitmap).Canvas().Impl().Flush();
    if (QPainter* p = Prepare(*impl_, *this, false, false)) {
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(detail::QRectOf(r), bitmap.Impl().image);
    }
}

void TCanvas::CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect)
{
    if (dest.IsEmpty() || sourceRect.IsEmpty())
        return;
    // This is recorded as a StretchDraw with the source origin in `at`; smoothing is switched off,
    // so scaled pixels are not blended.
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::StretchDraw, dest, {}, {}, TPoint{sourceRect.Left, sourceRect.Top}));
    const_cast<TBitmap&>(source).Canvas().Impl().Flush();
    if (QPainter* p = Prepare(*impl_, *this, false, false)) {
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        p->drawImage(detail::QRectOf(dest), source.Impl().image, detail::QRectOf(sourceRect));
    }
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (recorder_)
        RecordOp(Op(TCanvasOp::Kind::Pixel, Bounds(x, y, 1, 1)));
    if (QPainter* p = Prepare(*impl_, *this, false, false)) {
        // Prepare's pen is replaced by one in the pixel's color; the canvas scale still applies to
        // the point.
        p->setPen(QColorOf(color));
        p->drawPoint(x, y);
    }
}

TColor TCanvas::GetPixel(int x, int y)
{
    // Only a canvas with its own image can be read, so a canvas bound only to a painter returns
    // clNone, as does a point outside the image; the alpha channel is dropped.
    if (!impl_->image || impl_->image->isNull())
        return clNone;
    impl_->Flush();
    if (!impl_->image->valid(x, y))
        return clNone;
    const QColor c = impl_->image->pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

// The result is the clip when set, else the image's size, else the painter device's size, else an
// empty rectangle.
TRect TCanvas::ClipRect() const
{
    if (impl_->clip)
        return detail::RectOf(*impl_->clip);
    if (impl_->image)
        return Rect(0, 0, impl_->image->width(), impl_->image->height());
    if (impl_->painter && impl_->painter->device())
        return Rect(0, 0, impl_->painter->device()->width(), impl_->painter->device()->height());
    return {};
}

void TCanvas::SetClipRect(const TRect& r) { impl_->clip = detail::QRectOf(r); }

void TCanvas::ResetClipRect() { impl_->clip.reset(); }

// ---- TBitmap -------------------------------------------------------------------------

TBitmap::TBitmap() : impl_(std::make_unique<detail::BitmapImpl>())
{
    // The canvas draws into the bitmap's image through this pointer, opening its painter on it
    // when first needed.
    canvas_.Impl().image = &impl_->image;
}

TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap() { canvas_.Impl().Flush(); }

int TBitmap::Width() const { return impl_->image.width(); }

int TBitmap::Height() const { return impl_->image.height(); }

void TBitmap::SetSize(int width, int height)
{
    // Any open painter is ended before the image is replaced; a zero or negative size leaves a
    // null image the canvas cannot draw on, and a new image starts fully transparent.
    canvas_.Impl().Flush();
    if (width <= 0 || height <= 0) {
        impl_->image = QImage();
        return;
    }
    impl_->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    impl_->image.fill(Qt::transparent);
}

TCanvas& TBitmap::Canvas() { return canvas_; }

bool TBitmap::SaveToFile(const std::u16string& path) const
{
    const_cast<TCanvas&>(canvas_).Impl().Flush();
    // The file is always written as PNG, whatever its extension.
    return impl_->image.save(Q(path), "PNG");
}

bool TBitmap::LoadFromFile(const std::u16string& path)
{
    canvas_.Impl().Flush();
    QImage img;
    // If loading fails the old image stays; a loaded image is converted to the same format SetSize
    // uses.
    if (!img.load(Q(path)))
        return false;
    impl_->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

} // namespace vcl
