/*
 * Implements the speed button on a toolkit tool button that never takes the focus. Each setter
 * stores its field and calls ApplyLook, which rebuilds the whole look (raise, checkable, checked,
 * icon, text, button style) from the fields alone, so setters may come in any order. The widget's
 * clicks reach Click through detail::Fire. For a grouped button, Click first moves the down state
 * through SetDown, which releases the other down buttons of the same group under the same parent.
 */
#include "platform/vcl/Buttons.h"
#include "platform/vcl/detail/Bridge.h"

#include <QToolButton>

namespace vcl {

using detail::Q;

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new detail::ControlImpl(new QToolButton))
{
    auto* b = static_cast<QToolButton*>(Impl().widget);
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, b, [this] { detail::Fire(this, [this] { Click(); }); });
    ApplyLook();
    PlaceBounds(0, 0, 23, 22);
}

void TSpeedButton::SetImages(TImageList* images)
{
    SetLink(images_, images);
    ApplyLook();
}

void TSpeedButton::SetImageIndex(int index)
{
    imageIndex_ = index;
    ApplyLook();
}

void TSpeedButton::SetFlat(bool value)
{
    flat_ = value;
    ApplyLook();
}

void TSpeedButton::CaptionChanged() { ApplyLook(); }

// The watched image list is going away: the field is cleared and the look rebuilt, so ApplyLook
// never reads a destroyed list.
void TSpeedButton::Notification(TComponent* component, TOperation operation)
{
    TControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
        ApplyLook();
    }
}

void TSpeedButton::SetDown(bool value)
{
    // Only a button going down in a group releases the others that are down; going up, or group 0,
    // touches no other button.
    if (value && groupIndex_ != 0 && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
                other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
                other->down_ = false;
                other->ApplyLook();
            }
    down_ = value;
    ApplyLook();
}

void TSpeedButton::Click()
{
    if (groupIndex_ != 0)
        SetDown(down_ && allowAllUp_ ? false : true);
    TControl::Click();
}

void TSpeedButton::ApplyLook()
{
    auto* b = static_cast<QToolButton*>(Impl().widget);
    b->setAutoRaise(flat_);
    b->setCheckable(groupIndex_ != 0);
    b->setChecked(down_);
    const QIcon icon = detail::IconOf(images_, imageIndex_);
    b->setIcon(icon);
    if (images_)
        b->setIconSize(QSize(images_->Width(), images_->Height()));
    b->setText(Q(detail::StripAccel(Caption())));
    // No caption shows the icon only; a caption without a picture shows the text only.
    b->setToolButtonStyle(Caption().empty() ? Qt::ToolButtonIconOnly
                          : icon.isNull()   ? Qt::ToolButtonTextOnly
                                            : Qt::ToolButtonTextBesideIcon);
}

} // namespace vcl
