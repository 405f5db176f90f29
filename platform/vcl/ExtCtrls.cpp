#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/detail/Bridge.h"

#include <QTimer>

#include <algorithm>

namespace vcl {

// ---- TPanel --------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    Impl().paints = true;
    Impl().clicksOnMouseUp = true;
    PlaceBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut value)
{
    bevelOuter_ = value;
    Invalidate();
}

void TPanel::SetTopEdge(bool value)
{
    topEdge_ = value;
    Invalidate();
}

void TPanel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Invalidate();
}

void TPanel::Paint()
{
    TCanvas* c = Canvas();
    if (Color() != clDefault) {
        c->Brush().SetColor(Color());
        c->FillRect(ClientRect());
    }
    if (bevelOuter_ != TBevelCut::bvNone) {
        c->Brush().SetColor(clBtnShadow);
        c->FrameRect(ClientRect());
    }
    if (topEdge_) {
        c->Pen().SetColor(clBtnShadow);
        c->MoveTo(0, 0);
        c->LineTo(Width(), 0);
    }
    if (!Caption().empty()) {
        TRect r = ClientRect();
        c->Brush().SetStyle(TBrushStyle::bsClear);
        const uint32_t h = alignment_ == TAlignment::taCenter        ? DT_CENTER
                           : alignment_ == TAlignment::taRightJustify ? DT_RIGHT
                                                                      : DT_LEFT;
        c->DrawText(Caption(), r, h | DT_VCENTER | DT_SINGLELINE);
        c->Brush().SetStyle(TBrushStyle::bsSolid);
    }
    TWinControl::Paint();
}

// ---- TSplitter -----------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TControl(owner, new detail::ControlImpl(new QWidget))
{
    SetAlign(TAlign::alLeft);
    PlaceBounds(0, 0, 4, 100);
    SetCursor(crHSplit);
}

TControl* TSplitter::FindNeighbour() const
{
    // The control aligned on the same side that ends where the splitter begins.
    TWinControl* p = Parent();
    if (!p)
        return nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        const int tolerance = 12;
        switch (Align()) {
        case TAlign::alLeft:
            if (std::abs(c->Left() + c->Width() - Left()) <= tolerance)
                return c;
            break;
        case TAlign::alRight:
            if (std::abs(c->Left() - (Left() + Width())) <= tolerance)
                return c;
            break;
        case TAlign::alTop:
            if (std::abs(c->Top() + c->Height() - Top()) <= tolerance)
                return c;
            break;
        case TAlign::alBottom:
            if (std::abs(c->Top() - (Top() + Height())) <= tolerance)
                return c;
            break;
        default: break;
        }
    }
    return nullptr;
}

void TSplitter::DragBy(int delta)
{
    TControl* n = FindNeighbour();
    if (!n || delta == 0)
        return;
    int size = 0;
    switch (Align()) {
    case TAlign::alLeft: size = n->Width() + delta; break;
    case TAlign::alRight: size = n->Width() - delta; break;
    case TAlign::alTop: size = n->Height() + delta; break;
    case TAlign::alBottom: size = n->Height() - delta; break;
    default: return;
    }
    size = std::max(minSize_, size);
    bool accept = true;
    if (OnCanResize)
        OnCanResize(this, size, accept);
    if (!accept)
        return;
    if (Align() == TAlign::alLeft || Align() == TAlign::alRight)
        n->SetWidth(size);
    else
        n->SetHeight(size);
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        dragging_ = true;
        dragStart_ = TPoint{x, y};
    }
    TControl::MouseDown(button, shift, x, y);
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    if (dragging_) {
        const bool horizontal = Align() == TAlign::alLeft || Align() == TAlign::alRight;
        DragBy(horizontal ? x - dragStart_.X : y - dragStart_.Y);
    }
    TControl::MouseMove(shift, x, y);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    dragging_ = false;
    TControl::MouseUp(button, shift, x, y);
}

// ---- TImage --------------------------------------------------------------------------

TImage::TImage(TComponent* owner)
    : TControl(owner, new detail::ControlImpl(new QWidget)), picture_(std::make_unique<TBitmap>())
{
    Impl().paints = true;
    Impl().paintsOnly = true;
    Impl().clicksOnMouseUp = true;
    PlaceBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

TBitmap& TImage::Picture() { return *picture_; }

void TImage::SetStretch(bool value)
{
    stretch_ = value;
    Invalidate();
}

void TImage::SetCenter(bool value)
{
    center_ = value;
    Invalidate();
}

void TImage::SetProportional(bool value)
{
    proportional_ = value;
    Invalidate();
}

TRect TImage::DestRect() const
{
    int w = picture_->Width(), h = picture_->Height();
    if (w <= 0 || h <= 0)
        return {};
    if (stretch_) {
        if (!proportional_)
            return Rect(0, 0, Width(), Height());
        const double scale = std::min(double(Width()) / w, double(Height()) / h);
        w = static_cast<int>(w * scale);
        h = static_cast<int>(h * scale);
    } else if (proportional_ && (w > Width() || h > Height())) {
        const double scale = std::min(double(Width()) / w, double(Height()) / h);
        w = static_cast<int>(w * scale);
        h = static_cast<int>(h * scale);
    }
    if (center_)
        return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
    return Bounds(0, 0, w, h);
}

void TImage::Paint()
{
    const TRect r = DestRect();
    if (!r.IsEmpty()) {
        if (r.Width() == picture_->Width() && r.Height() == picture_->Height())
            Canvas()->Draw(r.Left, r.Top, *picture_);
        else
            Canvas()->StretchDraw(r, *picture_);
    }
    TControl::Paint();
}

// ---- TTimer --------------------------------------------------------------------------

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>())
{
    QObject::connect(&impl_->timer, &QTimer::timeout, &impl_->timer, [this] {
        if (!Destroying())
            detail::Guard([this] { Tick(); });
    });
    Apply();
}

TTimer::~TTimer()
{
    SetDestroying();
    impl_->timer.stop();
}

void TTimer::SetInterval(unsigned ms)
{
    interval_ = ms;
    Apply();
}

void TTimer::SetEnabled(bool value)
{
    enabled_ = value;
    Apply();
}

void TTimer::Apply()
{
    impl_->timer.stop();
    // In test mode timers are fired by hand only.
    if (enabled_ && interval_ > 0 && !detail::InTestMode())
        impl_->timer.start(static_cast<int>(interval_));
}

void TTimer::Tick()
{
    if (enabled_ && OnTimer)
        OnTimer(this);
}

// ---- TRadioGroup ---------------------------------------------------------------------

class TRadioGroup::Items_ : public TStringList {
public:
    explicit Items_(TRadioGroup* group) : group_(group) {}
    void Put(int index, const std::u16string& text) override
    {
        TStringList::Put(index, text);
        group_->ItemsChanged();
    }
    void InsertObject(int index, const std::u16string& text, uint64_t value) override
    {
        TStringList::InsertObject(index, text, value);
        group_->ItemsChanged();
    }
    void Delete(int index) override
    {
        TStringList::Delete(index);
        group_->ItemsChanged();
    }
    void Clear() override
    {
        TStringList::Clear();
        group_->ItemsChanged();
    }

private:
    TRadioGroup* group_;
};

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner), items_(std::make_unique<Items_>(this)) {}

TRadioGroup::~TRadioGroup() { SetDestroying(); }

TStrings& TRadioGroup::Items() { return *items_; }

TRadioButton* TRadioGroup::Buttons(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void TRadioGroup::ItemsChanged()
{
    if (Destroying())
        return;
    const int count = items_->Count();
    while (static_cast<int>(buttons_.size()) > count) {
        TRadioButton* b = buttons_.back();
        buttons_.pop_back();
        b->Free();
    }
    while (static_cast<int>(buttons_.size()) < count) {
        auto* b = new TRadioButton(this);
        b->SetParent(this);
        b->OnClick = [this, b](TObject*) { ButtonClicked(b); };
        buttons_.push_back(b);
    }
    for (int i = 0; i < count; ++i)
        buttons_[static_cast<size_t>(i)]->SetCaption(items_->Get(i));
    if (itemIndex_ >= count)
        itemIndex_ = -1;
    ArrangeButtons();
}

void TRadioGroup::ButtonClicked(TRadioButton* button)
{
    const auto found = std::find(buttons_.begin(), buttons_.end(), button);
    if (found == buttons_.end() || !button->Checked())
        return;
    const int index = static_cast<int>(found - buttons_.begin());
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    Click();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= static_cast<int>(buttons_.size()))
        index = -1;
    if (index == itemIndex_)
        return;
    if (index < 0) {
        if (TRadioButton* b = Buttons(itemIndex_))
            b->SetChecked(false);
        itemIndex_ = -1;
        return;
    }
    buttons_[static_cast<size_t>(index)]->SetChecked(true); // its click sets itemIndex_
}

void TRadioGroup::SetColumns(int value)
{
    columns_ = std::clamp(value, 1, 16);
    ArrangeButtons();
}

void TRadioGroup::Resize()
{
    TGroupBox::Resize();
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons()
{
    const int count = static_cast<int>(buttons_.size());
    if (count == 0)
        return;
    const TRect client = ClientRect();
    const int rows = (count + columns_ - 1) / columns_;
    const int columnWidth = std::max(0, (client.Width() - 8) / columns_);
    const int rowHeight = std::max(1, client.Height() / rows);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows, row = i % rows;
        const int height = std::min(rowHeight, 24);
        buttons_[static_cast<size_t>(i)]->SetBounds(8 + column * columnWidth, row * rowHeight + (rowHeight - height) / 2,
                                                    std::max(0, columnWidth - 4), height);
    }
}

// ---- TLabeledEdit --------------------------------------------------------------------

TLabeledEdit::TLabeledEdit(TComponent* owner) : TEdit(owner)
{
    label_ = new TLabel(this);
    label_->SetAutoSize(false);
    label_->SetFocusControl(this);
    PlaceLabel();
}

void TLabeledEdit::SetLabelSpacing(int value)
{
    labelSpacing_ = value;
    PlaceLabel();
}

void TLabeledEdit::SetParent(TWinControl* parent)
{
    TEdit::SetParent(parent);
    if (label_)
        label_->SetParent(parent);
    PlaceLabel();
}

void TLabeledEdit::SetBounds(int left, int top, int width, int height)
{
    TEdit::SetBounds(left, top, width, height);
    PlaceLabel();
}

void TLabeledEdit::SetVisible(bool visible)
{
    TEdit::SetVisible(visible);
    if (label_)
        label_->SetVisible(visible);
}

void TLabeledEdit::SetEnabled(bool enabled)
{
    TEdit::SetEnabled(enabled);
    if (label_)
        label_->SetEnabled(enabled);
}

void TLabeledEdit::PlaceLabel()
{
    if (!label_)
        return;
    constexpr int kLabelHeight = 17;
    label_->SetBounds(Left(), Top() - kLabelHeight - labelSpacing_, Width(), kLabelHeight);
}

} // namespace vcl
