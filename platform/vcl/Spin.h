#pragma once
// A number field with up and down arrows.
#include "platform/vcl/Controls.h"

namespace vcl {

// OnChange fires whenever the value really changes (typed, stepped or set by code).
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
    TNotifyEvent OnChange;

    void WidgetChanged(int value);

private:
    void Apply();
    int value_ = 0;
    int min_ = 0;
    int max_ = 0;
    int increment_ = 1;
    bool editorEnabled_ = true;
};

} // namespace vcl
