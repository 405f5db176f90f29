/*
 * Wraps a QSpinBox. Its valueChanged signal goes to WidgetChanged, which keeps value_ and fires
 * OnChange only on a real change. Both the inner line edit's textChanged and the box's own
 * textChanged go to WidgetTextChanged, which compares with text_, so a change reported by both
 * signals fires OnTextChange once. The range and step setters store their field and re-apply
 * everything through Apply. SetValue and SetText go through the widget and reach the fields by way
 * of these signals.
 */
#include "platform/vcl/Spin.h"
#include "platform/vcl/detail/Bridge.h"

#include <QLineEdit>
#include <QSpinBox>

#include <climits>

namespace vcl {

TSpinEdit::TSpinEdit(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QSpinBox))
{
    auto* box = static_cast<QSpinBox*>(Impl().widget);
    // Keys go to the number field inside.
    if (QLineEdit* edit = box->findChild<QLineEdit*>()) {
        // Keys are sent to the inner line edit, so a label's buddy and key handling reach the
        // field where typing happens.
        Impl().keyTarget = edit;
        detail::AttachExtra(this, edit);
        // The field's own text: also the texts that are no value yet (empty, out of range).
        QObject::connect(edit, &QLineEdit::textChanged, box, [this](const QString&) { WidgetTextChanged(); });
    }
    QObject::connect(box, &QSpinBox::valueChanged, box, [this](int v) { WidgetChanged(v); });
    // The box rewrites the field with its signals blocked when the value is set or stepped.
    QObject::connect(box, &QSpinBox::textChanged, box, [this](const QString&) { WidgetTextChanged(); });
    // Applies the defaults, then records the text they produce, so the first OnTextChange comes
    // only with a later change.
    Apply();
    text_ = Text();
    PlaceBounds(0, 0, 121, 23);
}

void TSpinEdit::Apply()
{
    auto* box = static_cast<QSpinBox*>(Impl().widget);
    // With both limits 0 the box spans the full int range. A maximum below the minimum collapses
    // the range; for example, min 5 and max 3 give 5..5.
    const bool unlimited = min_ == 0 && max_ == 0;
    box->setRange(unlimited ? INT_MIN : min_, unlimited ? INT_MAX : std::max(min_, max_));
    box->setSingleStep(increment_);
    // The box clamps the stored value into the new range. WidgetChanged then takes the clamped
    // number and fires OnChange if it moved.
    box->setValue(value_);
    WidgetChanged(box->value());
}

void TSpinEdit::SetValue(int value)
{
    static_cast<QSpinBox*>(Impl().widget)->setValue(value);
}

void TSpinEdit::SetMinValue(int value)
{
    min_ = value;
    Apply();
}

void TSpinEdit::SetMaxValue(int value)
{
    max_ = value;
    Apply();
}

void TSpinEdit::SetIncrement(int value)
{
    // A step below 1 becomes 1.
    increment_ = std::max(value, 1);
    Apply();
}

void TSpinEdit::SetEditorEnabled(bool value)
{
    editorEnabled_ = value;
    if (QLineEdit* edit = static_cast<QSpinBox*>(Impl().widget)->findChild<QLineEdit*>())
        edit->setReadOnly(!value);
}

std::u16string TSpinEdit::Text() const
{
    // cleanText is the field's text without the box's prefix and suffix.
    return detail::U(static_cast<const QSpinBox*>(Impl().widget)->cleanText());
}

void TSpinEdit::SetText(const std::u16string& text)
{
    if (QLineEdit* edit = static_cast<QSpinBox*>(Impl().widget)->findChild<QLineEdit*>())
        edit->setText(detail::Q(text));
}

void TSpinEdit::WidgetTextChanged()
{
    const std::u16string text = Text();
    if (text == text_)
        return;
    text_ = text;
    if (OnTextChange)
        detail::Fire(this, [this] { OnTextChange(this); });
}

void TSpinEdit::WidgetChanged(int value)
{
    if (value == value_)
        return;
    value_ = value;
    if (OnChange)
        detail::Fire(this, [this] { OnChange(this); });
}

} // namespace vcl
