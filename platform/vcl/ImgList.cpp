/*
 * Image lists hold QIcons by position, and every lookup goes through IconOf, which checks the
 * index. LoadIconSet fills a list from one of two sources: the entry-icon catalogue, where each
 * glyph of the emoji font is drawn by GlyphIconEngine, or the IconTable rows, where each theme
 * icon is drawn by ThemeIconEngine. Add appends a bitmap with one colour made transparent. Draw
 * records the drawing as a canvas operation and then paints it with the canvas's painter. Slots
 * that no row fills stay null icons, which Draw skips and HasImage reports as empty.
 */
#include "platform/vcl/ImgList.h"
#include "platform/vcl/detail/Bridge.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>

#include <map>
#include <unordered_map>

namespace vcl {

namespace detail {

// Returns a null QIcon for a null list or an index outside 0..size-1, so callers only need to test
// isNull.
QIcon IconOf(const TImageList* list, int index)
{
    if (!list || index < 0 || index >= static_cast<int>(list->Impl().icons.size()))
        return QIcon();
    return list->Impl().icons[static_cast<size_t>(index)];
}

} // namespace detail

namespace {

// One glyph of the emoji font as an icon: drawn large once per size and scaled down
// smoothly (the font's colour pictures are bitmaps), greyed for the disabled state.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(QString glyph) : glyph_(std::move(glyph)) {}
    QIconEngine* clone() const override { return new GlyphIconEngine(glyph_); }
    QString key() const override { return QStringLiteral("KelboGlyph"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(16, 16), QSize(24, 24)}; }

    // Results are cached per (side, disabled). The glyph is drawn once at 104 pixels on a 128x128
    // image and scaled down, so a 16x24 request uses side 16 and is stored under the key (16,
    // false).
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        const auto key = std::make_pair(side, mode == QIcon::Disabled);
        auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        QImage big(128, 128, QImage::Format_ARGB32_Premultiplied);
        big.fill(Qt::transparent);
        {
            QPainter p(&big);
            QFont font(QString::fromLatin1(EntryIconFontName()));
            font.setPixelSize(104);
            p.setFont(font);
            p.drawText(big.rect(), Qt::AlignCenter, glyph_);
        }
        QImage image = big.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Disabled) {
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int a = qAlpha(line[x]);
                    // The grey is pulled toward white (two parts 255 to one part grey) and then
                    // scaled by alpha, while alpha is halved. An opaque black pixel gives
                    // (0+510)/3 = 170, so the result is grey 170 with alpha 127.
                    const int g = (qGray(line[x]) + 255 * 2) / 3 * a / 255;
                    line[x] = qRgba(g, g, g, a / 2);
                }
            }
        }
        QPixmap pm = QPixmap::fromImage(image);
        cache_.emplace(key, pm);
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Draws a square of the smaller side, centred in the rectangle; an empty rectangle draws
        // nothing.
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        const QPixmap pm = pixmap(QSize(side, side), mode, state);
        painter->drawPixmap(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, pm);
    }

private:
    QString glyph_;
    std::map<std::pair<int, bool>, QPixmap> cache_;
};

QIcon EntryIcon(const char* glyph) { return QIcon(new GlyphIconEngine(QString::fromUtf8(glyph))); }

// The largest drawing of a theme icon on disk. Many icons of the theme come in fixed
// sizes of 16 and 22 pixels only; their files are vector drawings, which scale to any
// size (a printer's page, a large tool bar) without turning into a blur or a dot.
QString LargestIconFile(const QString& name)
{
    // Caches per process and stores empty results too, so a name with no file on disk is searched
    // only once.
    static std::map<QString, QString> found;
    auto it = found.find(name);
    if (it != found.end())
        return it->second;
    static const char* const contexts[] = {"actions", "apps",      "categories", "devices", "emblems",
                                           "emotes",  "mimetypes", "places",     "status",  "preferences"};
    QString path;
    // Sizes are tried largest first, and each size is tried in every search path and context; the
    // first existing file wins, and the breaks stop all three loops.
    for (int size : {256, 128, 64, 48, 32, 24, 22, 16}) {
        for (const QString& base : QIcon::themeSearchPaths()) {
            for (const char* context : contexts) {
                const QString candidate = base + QLatin1Char('/') + QIcon::themeName() + QLatin1Char('/') +
                                          QLatin1String(context) + QLatin1Char('/') + QString::number(size) +
                                          QLatin1Char('/') + name + QStringLiteral(".svg");
                if (QFileInfo::exists(candidate)) {
                    path = candidate;
                    break;
                }
            }
            if (!path.isEmpty())
                break;
        }
        if (!path.isEmpty())
            break;
    }
    found.emplace(name, path);
    return path;
}

// A theme icon that draws at any size: the theme's own pictures up to the largest size
// it has, beyond that the icon's vector drawing at the size asked (at the device's
// resolution, so a printed icon is as sharp as the text beside it).
class ThemeIconEngine : public QIconEngine {
public:
    explicit ThemeIconEngine(QString name) : name_(std::move(name)), theme_(QIcon::fromTheme(name_)) {}
    QIconEngine* clone() const override { return new ThemeIconEngine(name_); }
    QString key() const override { return QStringLiteral("KelboTheme"); }
    bool isNull() override { return theme_.isNull(); }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return theme_.availableSizes(mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // If the theme's own picture reaches the asked size in either dimension, the theme draws
        // it; otherwise the vector file is used.
        const QSize own = theme_.actualSize(size, mode, state);
        if (own.width() >= size.width() || own.height() >= size.height())
            return theme_.pixmap(size, mode, state);
        if (!largeLoaded_) {
            // The flag is set before the lookup, so a failed lookup is not repeated; if no file is
            // found, the theme's smaller picture is used.
            largeLoaded_ = true;
            const QString file = LargestIconFile(name_);
            if (!file.isEmpty())
                large_ = QIcon(file);
        }
        return large_.isNull() ? theme_.pixmap(size, mode, state) : large_.pixmap(size, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        // The pixmap is rendered in device pixels and tagged with the ratio. For example, a side
        // of 16 at ratio 2 renders 32 pixels, which draw as 16 logical pixels. The +0.5 rounds to
        // the nearest pixel.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const int pixels = std::max(1, static_cast<int>(side * ratio + 0.5));
        QPixmap pm = pixmap(QSize(pixels, pixels), mode, state);
        pm.setDevicePixelRatio(ratio);
        const QSizeF drawn = pm.deviceIndependentSize();
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - drawn.width()) / 2,
                                    rect.y() + (rect.height() - drawn.height()) / 2),
                            pm);
    }

private:
    QString name_;
    QIcon theme_;
    QIcon large_;
    bool largeLoaded_ = false;
};

} // namespace

bool IsEntryIconList(const std::u16string& listName)
{
    return listName == u"CategoriesIcons16" || listName == u"CategoriesIcons24";
}

bool EntryGlyphInstalled(const char* glyph)
{
    // The text must shape into exactly one glyph of the emoji font (a sequence the font
    // does not know falls apart into several glyphs, a missing one into glyph 0).
    QFont font(QString::fromLatin1(EntryIconFontName()));
    font.setPixelSize(64);
    // Returns false if the font is not installed at all.
    if (!QFontDatabase::families().contains(font.family()))
        return false;
    QTextLayout layout(QString::fromUtf8(glyph), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // A run that was shaped with a fallback font means the emoji font lacks the glyph.
        if (run.rawFont().familyName() != font.family())
            return false;
        for (quint32 index : run.glyphIndexes()) {
            if (index == 0)
                return false;
            ++glyphs;
        }
    }
    return glyphs == 1;
}

bool IconInstalled(const char* icon)
{
    return QIcon::hasThemeIcon(QString::fromLatin1(icon));
}

TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(width), height_(height), impl_(std::make_unique<detail::ImageListImpl>())
{
}

TImageList::~TImageList() = default;

// Builds a square list of the given size, names it and loads the named icon set into it.
TImageList* TImageList::FromIconSet(TComponent* owner, const std::u16string& name, const std::u16string& iconSet,
                                    int size)
{
    auto* list = new TImageList(owner, size, size);
    list->SetName(name);
    list->LoadIconSet(iconSet);
    return list;
}

void TImageList::SetSize(int width, int height)
{
    // Sizes below 1 are clamped to 1, so Draw never gets an empty rectangle.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

void TImageList::LoadIconSet(const std::u16string& listName)
{
    iconSet_ = listName;
    impl_->icons.clear();
    // Entry lists get kEntryIconCount+1 slots and leave slot 0 null. Catalogue indices outside
    // 1..kEntryIconCount are ignored.
    if (IsEntryIconList(listName)) {
        impl_->icons.resize(static_cast<size_t>(kEntryIconCount) + 1);
        for (const TEntryIcon& e : EntryIconCatalogue())
            if (e.index > 0 && e.index <= kEntryIconCount)
                impl_->icons[static_cast<size_t>(e.index)] = EntryIcon(e.glyph);
        return;
    }
    const std::string name = detail::U8(listName);
    // The list grows to the highest index among its rows, and missing indices stay null. If two
    // rows share an index, the later row wins. Any previous contents were cleared above, so
    // loading again replaces them.
    for (const TIconEntry& e : IconTable()) {
        if (name != e.list || e.index < 0)
            continue;
        if (static_cast<size_t>(e.index) >= impl_->icons.size())
            impl_->icons.resize(static_cast<size_t>(e.index) + 1);
        impl_->icons[static_cast<size_t>(e.index)] = QIcon(new ThemeIconEngine(QString::fromLatin1(e.icon)));
    }
}

int TImageList::Count() const { return static_cast<int>(impl_->icons.size()); }

int TImageList::Add(const TBitmap& bitmap, TColor transparent)
{
    // Pending canvas drawing is flushed first, so the image holds everything painted on the bitmap
    // so far.
    const_cast<TBitmap&>(bitmap).Canvas().Impl().Flush();
    QImage img = bitmap.Impl().image.convertToFormat(QImage::Format_ARGB32);
    if (transparent != clNone) {
        // Colours are compared by RGB only, ignoring alpha, and matching pixels become fully
        // transparent. The return value is the new icon's index, Count()-1.
        const QRgb key = detail::QColorOf(transparent).rgb() & 0xFFFFFF;
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
    }
    impl_->icons.push_back(QIcon(QPixmap::fromImage(img)));
    return Count() - 1;
}

void TImageList::Clear() { impl_->icons.clear(); }

bool TImageList::HasImage(int index) const
{
    const QIcon icon = detail::IconOf(this, index);
    // Returns true when the icon is non-null and either declares sizes or renders a non-null
    // pixmap at the list's size.
    return !icon.isNull() && !icon.availableSizes().isEmpty() ? true : !icon.isNull() && !icon.pixmap(width_, height_).isNull();
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const
{
    const QIcon icon = detail::IconOf(this, index);
    if (icon.isNull())
        return;
    // The recorder sees the picture as a drawing of "<list>#<index>".
    TCanvasOp op;
    op.kind = TCanvasOp::Kind::Draw;
    op.rect = Bounds(x, y, width_, height_);
    op.at = TPoint{x, y};
    // For example, index 3 of "ToolImages" is recorded as "ToolImages#3".
    op.text = iconSet_ + u"#" + QString::number(index).toStdU16String();
    canvas.RecordOp(op);
    if (QPainter* p = canvas.Impl().P()) {
        // The clip is taken from the canvas, or cleared when the canvas has none, so a clip left
        // on the painter does not cut off the icon.
        if (canvas.Impl().clip)
            p->setClipRect(*canvas.Impl().clip);
        else
            p->setClipping(false);
        // A disabled picture comes from the engine's Disabled mode: GlyphIconEngine greys its own
        // pixmap, and ThemeIconEngine passes the mode on to the theme or vector icon.
        icon.paint(p, QRect(x, y, width_, height_), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }
}

} // namespace vcl
