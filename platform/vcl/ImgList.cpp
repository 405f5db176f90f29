#include "platform/vcl/ImgList.h"
#include "platform/vcl/detail/Bridge.h"

#include <QPixmap>

namespace vcl {

namespace detail {

QIcon IconOf(const TImageList* list, int index)
{
    if (!list || index < 0 || index >= static_cast<int>(list->Impl().icons.size()))
        return QIcon();
    return list->Impl().icons[static_cast<size_t>(index)];
}

} // namespace detail

bool IconInstalled(const char* icon)
{
    return QIcon::hasThemeIcon(QString::fromLatin1(icon));
}

TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(width), height_(height), impl_(std::make_unique<detail::ImageListImpl>())
{
}

TImageList::~TImageList() = default;

void TImageList::SetSize(int width, int height)
{
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

void TImageList::LoadIconSet(const std::u16string& listName)
{
    iconSet_ = listName;
    impl_->icons.clear();
    const std::string name = detail::U8(listName);
    for (const TIconEntry& e : IconTable()) {
        if (name != e.list || e.index < 0)
            continue;
        if (static_cast<size_t>(e.index) >= impl_->icons.size())
            impl_->icons.resize(static_cast<size_t>(e.index) + 1);
        impl_->icons[static_cast<size_t>(e.index)] = QIcon::fromTheme(QString::fromLatin1(e.icon));
    }
}

int TImageList::Count() const { return static_cast<int>(impl_->icons.size()); }

int TImageList::Add(const TBitmap& bitmap, TColor transparent)
{
    const_cast<TBitmap&>(bitmap).Canvas().Impl().Flush();
    QImage img = bitmap.Impl().image.convertToFormat(QImage::Format_ARGB32);
    if (transparent != clNone) {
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
    return !icon.isNull() && !icon.availableSizes().isEmpty() ? true : !icon.isNull() && !icon.pixmap(width_, height_).isNull();
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const
{
    const QIcon icon = detail::IconOf(this, index);
    if (icon.isNull())
        return;
    if (QPainter* p = canvas.Impl().P()) {
        if (canvas.Impl().clip)
            p->setClipRect(*canvas.Impl().clip);
        else
            p->setClipping(false);
        icon.paint(p, QRect(x, y, width_, height_), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }
}

} // namespace vcl
