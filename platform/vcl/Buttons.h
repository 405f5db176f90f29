#pragma once
// Bitmap buttons and speed buttons.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

// A push button with a picture (TButton with Images and ImageIndex).
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner) : TButton(owner) {}
};

// A flat button with a picture and an optional caption that never takes the focus.
// Speed buttons with the same GroupIndex (not 0) and parent work like radio buttons.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* owner);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    // Flat: the frame shows only under the mouse.
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    // The user's click: a grouped button goes down (or up with AllowAllUp), then OnClick.
    void Click() override;

protected:
    void CaptionChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ApplyLook();
    TImageList* images_ = nullptr;
    int imageIndex_ = -1;
    bool flat_ = true;
    int groupIndex_ = 0;
    bool down_ = false;
    bool allowAllUp_ = false;
};

} // namespace vcl
