#pragma once
// A number field with up and down arrows.
#include "platform/vcl/Controls.h"

#include <string>

namespace vcl {

// OnChange fires whenever the value really changes (typed, stepped or set by code).
// While the user types, the field may hold a text that is no value of the range yet
// (empty, or "0" below a minimum of 1): Value keeps the last valid number, Text is what
// the field shows, and OnTextChange fires whenever that text really changes (typed,
// stepped or set). Leaving the field brings its text back into the range.
class TSpinEdit : public TWinControl {
public:
    explicit TSpinEdit(TComponent* owner);
    int Value() const { return value_; }
    void SetValue(int value);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    // MinValue = MaxValue = 0 means no limits.
    void SetMinValue(int value);
    void SetMaxValue(int value);
    int Increment() const { return increment_; }
    void SetIncrement(int value);
    // False: the number cannot be typed, only stepped with the arrows and keys.
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool value);
    // The number field's text as shown (without any prefix or suffix).
    std::u16string Text() const;
    // Puts the text into the number field as if typed over its whole content; a text
    // that is a value of the range becomes the value.
    void SetText(const std::u16string& text);
    TNotifyEvent OnChange;
    TNotifyEvent OnTextChange;

    void WidgetChanged(int value);
    void WidgetTextChanged();

private:
    void Apply();
    int value_ = 0;
    int min_ = 0;
    int max_ = 0;
    int increment_ = 1;
    bool editorEnabled_ = true;
    std::u16string text_;
};

} // namespace vcl
