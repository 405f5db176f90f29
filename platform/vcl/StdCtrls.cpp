/*
 * Implements the standard controls, each over a Qt widget kept in its ControlImpl. Toolkit signals
 * come back through lambdas into the controls' Widget*, User* and Item* methods. These compare
 * with a value seen before, so events fire only on real changes, and they run handlers through
 * detail::Fire. Changes made by code are done with signals blocked or with a syncing flag set, so
 * they are not reported as the user's. Owner-drawn combo and list boxes share one delegate, which
 * binds the control's canvas to the toolkit's painter for each item and calls the control's
 * DrawItem and MeasureItem.
 */
#include "platform/vcl/StdCtrls.h"
#include "platform/rtl/Clock.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/detail/Bridge.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolButton>

namespace vcl {

using detail::Q;
using detail::U;

namespace detail {

// Each single "&" is dropped, and "&&" becomes one literal "&". For example, "Save &As && Exit"
// gives "Save As & Exit", and a trailing lone "&" disappears.
std::u16string StripAccel(const std::u16string& caption)
{
    std::u16string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

namespace {

// Draws list items of owner-drawn combo and list boxes through their OnDrawItem.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    using DrawFn = std::function<void(int, const TRect&, TOwnerDrawState, QPainter*)>;
    using MeasureFn = std::function<int(int)>;
    OwnerDrawDelegate(QObject* parent, DrawFn draw, MeasureFn measure)
        : QStyledItemDelegate(parent), draw_(std::move(draw)), measure_(std::move(measure))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Turns the view's item state into TOwnerDrawState flags. An item that is not enabled gets
        // odDisabled.
        TOwnerDrawState state = 0;
        if (option.state & QStyle::State_Selected)
            state |= odSelected;
        if (option.state & QStyle::State_HasFocus)
            state |= odFocused;
        if (!(option.state & QStyle::State_Enabled))
            state |= odDisabled;
        draw_(index.row(), RectOf(option.rect), state, painter);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The height comes from the control's MeasureItem for the row. The width is the option's,
        // or 100 when the option has no width yet.
        return QSize(option.rect.width() > 0 ? option.rect.width() : 100, measure_(index.row()));
    }

private:
    DrawFn draw_;
    MeasureFn measure_;
};

// Paints an owner-drawn item on a control's canvas with the colours the VCL presets.
void PaintOwnerItem(TWinControl* control, QPainter* painter, const TRect& rect, TOwnerDrawState state,
                    const std::function<void()>& call)
{
    // Presets the canvas the way the VCL does: the control's font, a highlight brush and text
    // colour for a selected item, and otherwise the control's colour (clWindow when it is
    // clDefault).
    TCanvas* canvas = control->Canvas();
    canvas->Font().Assign(control->Font());
    const bool selected = state & odSelected;
    canvas->Brush().SetStyle(TBrushStyle::bsSolid);
    canvas->Brush().SetColor(selected ? clHighlight : (control->Color() == clDefault ? clWindow : control->Color()));
    canvas->Font().SetColor(selected ? clHighlightText : clWindowText);
    // The painter is clipped to the item and restored afterwards, so a handler cannot paint over
    // neighbouring items or leave a changed painter state behind.
    painter->save();
    painter->setClipRect(QRectOf(rect));
    {
        // The canvas draws on the toolkit's painter only inside this block, and its own clip
        // matches the item.
        CanvasBinding bind(*canvas, *painter);
        canvas->SetClipRect(rect);
        Guard(call);
    }
    painter->restore();
    (void)rect;
}

// The delegate of an owner-drawn list: items go to `draw` on the control's canvas.
QAbstractItemDelegate* OwnerDelegate(QObject* parent, TWinControl* control,
                                     std::function<void(int, const TRect&, TOwnerDrawState)> draw,
                                     std::function<int(int)> measure)
{
    // Parented to the given widget, which deletes it. The lambda holds the control pointer, and
    // both callers pass the control's own widget as the parent.
    return new OwnerDrawDelegate(
        parent,
        [control, draw](int row, const TRect& r, TOwnerDrawState st, QPainter* p) {
            PaintOwnerItem(control, p, r, st, [&] { draw(row, r, st); });
        },
        std::move(measure));
}

// OnDrawItem, or the item's text when the handler is not set.
void DrawListItem(TWinControl* control, const TDrawItemEvent& handler, const TStrings& items, int index,
                  const TRect& rect, TOwnerDrawState state)
{
    // A set handler draws everything, background included. Without one, the rect is filled and the
    // text is drawn 2 pixels in and centred on the height of "W". For example, a rect 20 high with
    // a text height of 14 puts the text 3 pixels below the top.
    if (handler) {
        handler(control, index, rect, state);
        return;
    }
    TCanvas* c = control->Canvas();
    c->FillRect(rect);
    if (index >= 0 && index < items.Count())
        c->TextOut(rect.Left + 2, rect.Top + (rect.Height() - c->TextHeight(u"W")) / 2, items.Get(index));
}

// The item height: fixed, or asked from OnMeasureItem for the variable styles.
int MeasureListItem(TWinControl* control, const TMeasureItemEvent& handler, bool variable, int itemHeight, int index)
{
    // Fixed styles use itemHeight. For the variable style the handler gets that height by
    // reference and may change it.
    int height = itemHeight;
    if (variable && handler)
        Guard([&] { handler(control, index, height); });
    return height;
}

class KComboBox : public QComboBox {
public:
    // A back pointer, cleared by ~TComboBox. Every event path here checks it before calling into
    // the control.
    TComboBox* owner = nullptr;
    // Set while an edit of the field finishes (the focus leaves it, or Return): the
    // toolkit then makes an item whose text the field holds the current one and
    // reports it as activated, also when the text was set by code. That report is not
    // passed on as a choice: the owner's EditFinished tells what the user's edit came
    // to, once, and nothing of a text that code put there.
    bool finishingEdit = false;

protected:
    void focusOutEvent(QFocusEvent* e) override
    {
        // Losing the focus ends any type-ahead run.
        typed_.clear();
        {
            // finishingEdit is true only while the base handler runs, so the activated signal it
            // emits is ignored by the control's connection.
            const QScopedValueRollback<bool> finishing(finishingEdit, true);
            QComboBox::focusOutEvent(e);
        }
        // A pop-up (the list of this box, a menu) or another window that takes the
        // focus for a while ends no edit: the user comes back to it. Nor does the
        // program turning the field off or hiding it (a dialog at work): its handlers
        // would run inside that work.
        const Qt::FocusReason reason = e->reason();
        // The edit ends only when the focus goes to another control for good, not to a pop-up or
        // another window, and not when the box is disabled or hidden.
        if (owner && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isEnabled() &&
            isVisible())
            Fire(owner, [this] { owner->EditFinished(); });
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Type-ahead letters are used up here and never reach the base handler.
        if (TypeAhead(*e))
            return;
        const bool finishes = isEditable() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
        {
            // Keeps a finishingEdit that is already set. Return or Enter in an editable box sets
            // it while the base handler runs.
            const QScopedValueRollback<bool> finishing(finishingEdit, finishingEdit || finishes);
            QComboBox::keyPressEvent(e);
        }
        // Runs after the base handler, so EditFinished sees what the toolkit made of the Return.
        if (finishes && owner)
            Fire(owner, [this] { owner->EditFinished(); });
    }
    void paintEvent(QPaintEvent* e) override
    {
        // Painted by the style when the box is not owner-drawn, or when its handlers may not run
        // now.
        if (!owner || !owner->OwnerDrawn() || !CanFire(owner)) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // The frame and arrow are drawn without the current item's text or icon, and the
        // edit-field area is then handed to DrawItem with odComboBoxEdit. A focused box draws its
        // field as selected.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        TOwnerDrawState state = odComboBoxEdit;
        if (hasFocus())
            state |= odSelected | odFocused;
        if (!isEnabled())
            state |= odDisabled;
        const int index = currentIndex();
        PaintOwnerItem(owner, &painter, RectOf(field), state, [&] { owner->DrawItem(index, RectOf(field), state); });
    }

private:
    // The letters typed into a list without an edit field, and when the last came.
    QString typed_;
    // On the program's clock, in milliseconds.
    uint64_t typedMs_ = 0;

    // A list without an edit field (owner-drawn ones included, whose items carry their
    // texts) selects as the user types, as desktop lists do: the first item, after the
    // current one, that begins with the letter typed (case-insensitive), so that the
    // same letter again goes on to the next such item; letters that follow within the
    // desktop's keyboard input interval (on the program's clock) continue the prefix,
    // and the current item stays while it still begins with it. The item taken is the
    // user's choice, as a click on it. A Space that begins no such run drops the list
    // down, as F4 and Alt+Down do; typed within a run, it continues the prefix, as in
    // the type-ahead of desktop lists and views, so that names with a space in them
    // can be typed. True when the key was such a letter.
    bool TypeAhead(const QKeyEvent& e)
    {
        const QString text = e.text();
        // Ignored for editable boxes, for a box without an owner, for keys without a printable
        // character, and for any modifier other than Shift or the keypad.
        if (isEditable() || !owner || text.isEmpty() || !text.at(0).isPrint() ||
            (e.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
            return false;
        const uint64_t now = rtl::Clock().ProcessMs();
        // A pause longer than the desktop's interval starts a new run. A negative interval counts
        // as 0.
        if (now - typedMs_ > static_cast<uint64_t>(std::max(QApplication::keyboardInputInterval(), 0)))
            typed_.clear();
        // A Space that would begin a run is left to the base handler, which drops the list down.
        if (typed_.isEmpty() && text == QLatin1String(" "))
            return false;
        typedMs_ = now;
        typed_ += text;
        // A run of one repeated letter, such as "bbb", searches for "b" starting after the current
        // item, so each press steps to the next match. A mixed run, such as "ba", searches for
        // "ba" starting at the current item, so that item stays if it still matches.
        const bool oneLetter = typed_.count(typed_.at(0), Qt::CaseInsensitive) == typed_.size();
        const QString prefix = oneLetter ? typed_.left(1) : typed_;
        const int current = currentIndex();
        const int start = oneLetter ? current + 1 : std::max(current, 0);
        for (int i = 0; i < count(); ++i) {
            // Wraps around. For example, with 5 items, current 3 and one letter, the rows tried
            // are 4, 0, 1, 2, 3. With no current item (-1), a mixed run starts at row 0.
            const int row = (start + i) % count();
            if (!itemText(row).startsWith(prefix, Qt::CaseInsensitive))
                continue;
            if (row != current) {
                setCurrentIndex(row);
                // Reported through activated, which the control hears as a choice by the user.
                emit activated(row);
            }
            break;
        }
        // The key is used up even when no item matches.
        return true;
    }
};

} // namespace
} // namespace detail

// ---- TLabel --------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TControl(owner, new detail::ControlImpl(new QLabel))
{
    auto* label = static_cast<QLabel*>(Impl().widget);
    // The caption is shown literally, with no rich-text markup.
    label->setTextFormat(Qt::PlainText);
    Impl().clicksOnMouseUp = true;
    ApplyAlignment();
    PlaceBounds(0, 0, 40, 15);
    AdjustSize();
}

void TLabel::CaptionChanged()
{
    auto* label = static_cast<QLabel*>(Impl().widget);
    // With a focus control, the "&" marks stay so the label can show the mnemonic that focuses its
    // buddy. Without one, they are stripped so they do not show as text.
    label->setText(focusControl_ ? Q(Caption()) : Q(detail::StripAccel(Caption())));
    AdjustSize();
}

void TLabel::SetAutoSize(bool value)
{
    autoSize_ = value;
    AdjustSize();
}

void TLabel::SetWordWrap(bool value)
{
    wordWrap_ = value;
    static_cast<QLabel*>(Impl().widget)->setWordWrap(value);
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout value)
{
    layout_ = value;
    ApplyAlignment();
}

void TLabel::SetTransparent(bool value)
{
    transparent_ = value;
    // The background is filled only for an opaque label with a colour of its own.
    Impl().widget->setAutoFillBackground(!value && Color() != clDefault);
}

void TLabel::SetFocusControl(TWinControl* control)
{
    SetLink(focusControl_, control);
    // The buddy is the control's key target, the inner field for composite controls. The caption
    // is then re-applied, because stripping depends on the focus control.
    static_cast<QLabel*>(Impl().widget)->setBuddy(control ? control->Impl().keyTarget : nullptr);
    CaptionChanged();
}

void TLabel::Notification(TComponent* component, TOperation operation)
{
    TControl::Notification(component, operation);
    // When the focus control is freed, the label drops the link and the buddy.
    if (operation == TOperation::opRemove && component == focusControl_) {
        focusControl_ = nullptr;
        static_cast<QLabel*>(Impl().widget)->setBuddy(nullptr);
    }
}

void TLabel::ApplyAlignment()
{
    Qt::Alignment a = alignment_ == TAlignment::taCenter        ? Qt::AlignHCenter
                      : alignment_ == TAlignment::taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    a |= layout_ == TTextLayout::tlCenter ? Qt::AlignVCenter : layout_ == TTextLayout::tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    static_cast<QLabel*>(Impl().widget)->setAlignment(a);
}

// Does nothing unless AutoSize is set. With word wrap the width is kept and the height is that of
// the wrapped text, at least one line. Otherwise the size is the widest line by the number of
// lines. For example, "ab\ncd\n" is 3 lines high.
void TLabel::AdjustSize()
{
    if (!autoSize_)
        return;
    const QFontMetrics fm(detail::QFontOf(Font()));
    const QString text = Q(detail::StripAccel(Caption()));
    if (wordWrap_) {
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(Width(), 1), 100000), Qt::TextWordWrap, text);
        AutoSizeTo(Width(), std::max(r.height(), fm.height()));
    } else {
        int w = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        AutoSizeTo(w, fm.height() * static_cast<int>(text.count(QLatin1Char('\n')) + 1));
    }
}

// ---- TButton -------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QPushButton))
{
    auto* button = static_cast<QPushButton*>(Impl().widget);
    // Focus alone does not make the button the default one.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        // Toolkit clicks become Click only while toolkitClicks_ is set.
        if (toolkitClicks_)
            detail::Fire(this, [this] { Click(); });
    });
    Impl().mousePressHook = [this](QMouseEvent* e) {
        // On a split button, a press on the rightmost 18 pixels opens the drop-down. It returns
        // true to use up the press, so the button is not clicked.
        if (style_ == TButtonStyle::bsSplitButton && e->position().x() >= Width() - 18) {
            DropDown();
            return true;
        }
        return false;
    };
    PlaceBounds(0, 0, 75, 25);
}

void TButton::CaptionChanged() { static_cast<QPushButton*>(Impl().widget)->setText(Q(Caption())); }

void TButton::SetDefault(bool value)
{
    default_ = value;
    static_cast<QPushButton*>(Impl().widget)->setDefault(value);
}

void TButton::SetImages(TImageList* images)
{
    SetLink(images_, images);
    ApplyIcon();
}

void TButton::SetImageIndex(int index)
{
    imageIndex_ = index;
    ApplyIcon();
}

void TButton::ApplyIcon()
{
    auto* button = static_cast<QPushButton*>(Impl().widget);
    // An icon size is set only when there is an image list.
    button->setIcon(detail::IconOf(images_, imageIndex_));
    if (images_)
        button->setIconSize(QSize(images_->Width(), images_->Height()));
}

void TButton::SetStyle(TButtonStyle style)
{
    style_ = style;
    // Only the split style paints its own part. Its 18-pixel padding keeps the caption clear of
    // the arrow part that Paint and the press hook both measure.
    Impl().paints = style == TButtonStyle::bsSplitButton;
    auto* button = static_cast<QPushButton*>(Impl().widget);
    button->setStyleSheet(style == TButtonStyle::bsSplitButton ? QStringLiteral("QPushButton { padding-right: 18px; }")
                                                               : QString());
    Invalidate();
}

void TButton::Paint()
{
    if (style_ == TButtonStyle::bsSplitButton) {
        // The arrow part of a split button: a divider and a small arrow.
        TCanvas* c = Canvas();
        // For a 75×25 button, the divider runs at x=57 from y=4 to y=21, and the arrow is the
        // triangle (63,11), (69,11), (66,14).
        const int x = Width() - 18;
        c->Pen().SetColor(clBtnShadow);
        c->MoveTo(x, 4);
        c->LineTo(x, Height() - 4);
        c->Brush().SetColor(Enabled() ? clBtnText : clGrayText);
        c->Pen().SetColor(Enabled() ? clBtnText : clGrayText);
        const int cx = x + 9, cy = Height() / 2;
        c->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
    }
    TWinControl::Paint();
}

void TButton::SetDropDownMenu(TPopupMenu* menu)
{
    SetLink(dropDownMenu_, menu);
}

void TButton::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == images_) {
        images_ = nullptr;
        ApplyIcon();
    }
    if (component == dropDownMenu_)
        dropDownMenu_ = nullptr;
}

void TButton::DropDown()
{
    // OnDropDownClick runs before the menu opens. The menu opens below the button's bottom-left
    // corner, in screen coordinates, with the button as its PopupComponent.
    if (OnDropDownClick)
        OnDropDownClick(this);
    if (dropDownMenu_) {
        const TPoint p = ClientToScreen(TPoint{0, Height()});
        dropDownMenu_->SetPopupComponent(this);
        dropDownMenu_->Popup(p.X, p.Y);
    }
}

void TButton::Click()
{
    // The parent form gets the modal result before the base Click runs.
    if (modalResult_ != mrNone)
        if (TForm* form = GetParentForm(this))
            form->SetModalResult(modalResult_);
    TWinControl::Click();
}

// ---- TEdit ---------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QLineEdit))
{
    auto* edit = static_cast<QLineEdit*>(Impl().widget);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { WidgetTextChanged(); });
    PlaceBounds(0, 0, 121, 23);
}

void TEdit::WidgetTextChanged()
{
    // Typed and code-set text alike fire OnChange only when the text really differs from text_.
    std::u16string now = U(static_cast<QLineEdit*>(Impl().widget)->text());
    if (now == text_)
        return;
    text_ = std::move(now);
    if (OnChange)
        detail::Fire(this, [this] { OnChange(this); });
}

void TEdit::SetTextValue(const std::u16string& text)
{
    static_cast<QLineEdit*>(Impl().widget)->setText(Q(text));
    // When the textChanged signal has already run, this call finds text_ equal and does nothing.
    WidgetTextChanged();
}

void TEdit::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    static_cast<QLineEdit*>(Impl().widget)->setFrame(style == TBorderStyle::bsSingle);
}

void TEdit::SetPasswordChar(char16_t c)
{
    passwordChar_ = c;
    static_cast<QLineEdit*>(Impl().widget)->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (value == TAlignment::taRightJustify)
        horizontal = Qt::AlignRight;
    else if (value == TAlignment::taCenter)
        horizontal = Qt::AlignHCenter;
    static_cast<QLineEdit*>(Impl().widget)->setAlignment(horizontal | Qt::AlignVCenter);
}

void TEdit::SetReadOnly(bool value)
{
    readOnly_ = value;
    static_cast<QLineEdit*>(Impl().widget)->setReadOnly(value);
}

void TEdit::SetMaxLength(int value)
{
    // A negative value counts as 0, and 0 means the toolkit's limit of 32767. A text shortened by
    // the new limit is then heard as a change.
    maxLength_ = value < 0 ? 0 : value;
    static_cast<QLineEdit*>(Impl().widget)->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    WidgetTextChanged();
}

void TEdit::SetTextHint(const std::u16string& hint)
{
    textHint_ = hint;
    static_cast<QLineEdit*>(Impl().widget)->setPlaceholderText(Q(hint));
}

void TEdit::SelectAll() { static_cast<QLineEdit*>(Impl().widget)->selectAll(); }

int TEdit::SelStart() const
{
    auto* e = static_cast<QLineEdit*>(Impl().widget);
    // With a selection, this is its start; without one, the cursor position.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int TEdit::SelLength() const { return static_cast<int>(static_cast<QLineEdit*>(Impl().widget)->selectedText().size()); }

void TEdit::SetSelStart(int pos) { static_cast<QLineEdit*>(Impl().widget)->setCursorPosition(pos); }

void TEdit::SetSelLength(int length)
{
    auto* e = static_cast<QLineEdit*>(Impl().widget);
    // Selects from the cursor, so SetSelStart has to come first.
    e->setSelection(e->cursorPosition(), length);
}

// ---- TButtonedEdit -------------------------------------------------------------------

namespace {
QToolButton* EmbeddedButton(QWidget* parent)
{
    // Hidden until ApplyButtons shows it. It never takes the focus, so a click leaves the focus in
    // the field.
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::ArrowCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    b->hide();
    return b;
}
} // namespace

TButtonedEdit::TButtonedEdit(TComponent* owner) : TEdit(owner)
{
    QWidget* edit = Impl().widget;
    auto* left = EmbeddedButton(edit);
    auto* right = EmbeddedButton(edit);
    // ApplyButtons finds the two buttons again by these object names.
    left->setObjectName(QStringLiteral("left"));
    right->setObjectName(QStringLiteral("right"));
    QObject::connect(left, &QToolButton::clicked, edit, [this] { detail::Fire(this, [this] { ClickLeftButton(); }); });
    QObject::connect(right, &QToolButton::clicked, edit, [this] { detail::Fire(this, [this] { ClickRightButton(); }); });
}

void TButtonedEdit::SetImages(TImageList* images)
{
    SetLink(images_, images);
    ApplyButtons();
}

void TButtonedEdit::SetLeftButton(const TEditButton& button)
{
    left_ = button;
    ApplyButtons();
}

void TButtonedEdit::SetRightButton(const TEditButton& button)
{
    right_ = button;
    ApplyButtons();
}

void TButtonedEdit::ClickLeftButton()
{
    // A click counts only while the button's spec says it is visible and enabled.
    if (left_.Visible && left_.Enabled && OnLeftButtonClick)
        OnLeftButtonClick(this);
}

void TButtonedEdit::ClickRightButton()
{
    if (right_.Visible && right_.Enabled && OnRightButtonClick)
        OnRightButtonClick(this);
}

void TButtonedEdit::Notification(TComponent* component, TOperation operation)
{
    TEdit::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
        ApplyButtons();
    }
}

void TButtonedEdit::Resize()
{
    // Moves the buttons to the new size before the base Resize runs.
    ApplyButtons();
    TEdit::Resize();
}

void TButtonedEdit::ApplyButtons()
{
    QWidget* edit = Impl().widget;
    auto* left = edit->findChild<QToolButton*>(QStringLiteral("left"));
    auto* right = edit->findChild<QToolButton*>(QStringLiteral("right"));
    // Does nothing when either button cannot be found.
    if (!left || !right)
        return;
    // At least 16 pixels, otherwise the height minus 4. For example, a 121×23 edit gives buttons
    // of 19 pixels, with the right one at x=100, y=2. A visible button pushes the text margin in
    // by size + 2, so text never runs under it.
    const int size = std::max(16, Height() - 4);
    const QSize icon = images_ ? QSize(images_->Width(), images_->Height()) : QSize(16, 16);
    int marginLeft = 0, marginRight = 0;
    auto apply = [&](QToolButton* b, const TEditButton& spec, bool atLeft) {
        b->setVisible(spec.Visible);
        b->setEnabled(spec.Enabled);
        b->setIcon(detail::IconOf(images_, spec.ImageIndex));
        b->setIconSize(icon);
        b->setToolTip(Q(spec.Hint));
        b->setGeometry(atLeft ? 2 : Width() - size - 2, (Height() - size) / 2, size, size);
        if (spec.Visible)
            (atLeft ? marginLeft : marginRight) = size + 2;
    };
    apply(left, left_, true);
    apply(right, right_, false);
    static_cast<QLineEdit*>(edit)->setTextMargins(marginLeft, 0, marginRight, 0);
}

// ---- TMemo ---------------------------------------------------------------------------

class TMemo::Lines_ : public TStrings {
public:
    // Holds no lines of its own. Each read splits the widget's current text, and each change
    // rebuilds the whole text and sets it through the memo's SetText.
    explicit Lines_(TMemo& memo) : memo_(memo) {}
    int Count() const override { return static_cast<int>(Split().size()); }
    std::u16string Get(int index) const override { return Split().at(static_cast<size_t>(index)); }
    void Put(int index, const std::u16string& text) override
    {
        auto lines = Split();
        lines.at(static_cast<size_t>(index)) = text;
        Join(lines);
    }
    // Objects are not kept: GetObject returns 0, and PutObject ignores its value.
    uint64_t GetObject(int) const override { return 0; }
    void PutObject(int, uint64_t) override {}
    void InsertObject(int index, const std::u16string& text, uint64_t) override
    {
        auto lines = Split();
        // Insert clamps the index and Delete ignores an index out of range, while Get and Put
        // throw std::out_of_range through at().
        index = std::clamp(index, 0, static_cast<int>(lines.size()));
        lines.insert(lines.begin() + index, text);
        Join(lines);
    }
    void Delete(int index) override
    {
        auto lines = Split();
        if (index >= 0 && index < static_cast<int>(lines.size())) {
            lines.erase(lines.begin() + index);
            Join(lines);
        }
    }
    void Clear() override { memo_.SetText(std::u16string()); }

private:
    // The lines as shown (a set text's "\r\n" or "\r" a line break, as the widget has it).
    std::vector<std::u16string> Split() const
    {
        TStringList list;
        // The line breaks are found by TStringList::SetText.
        list.SetText(U(static_cast<QPlainTextEdit*>(memo_.Impl().widget)->toPlainText()));
        return list.ToVector();
    }
    void Join(const std::vector<std::u16string>& lines)
    {
        std::u16string text;
        // For example, {"a", ""} gives "a\n\n": one break between the lines, plus one for the
        // empty last line.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i)
                text += u'\n';
            text += lines[i];
        }
        // A memo whose last line is empty keeps it.
        if (!lines.empty() && lines.back().empty())
            text += u'\n';
        memo_.SetText(text);
    }
    TMemo& memo_;
};

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QPlainTextEdit))
{
    auto* edit = static_cast<QPlainTextEdit*>(Impl().widget);
    detail::AttachExtra(this, edit->viewport());
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { WidgetTextChanged(); });
    lines_ = std::make_unique<Lines_>(*this);
    // Both scroll bars start off.
    SetScrollBars(TScrollStyle::ssNone);
    PlaceBounds(0, 0, 185, 89);
}

void TMemo::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    auto* edit = static_cast<QPlainTextEdit*>(Impl().widget);
    const bool v = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
    const bool h = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

TStrings& TMemo::Lines() { return *lines_; }

void TMemo::SetReadOnly(bool value)
{
    readOnly_ = value;
    static_cast<QPlainTextEdit*>(Impl().widget)->setReadOnly(value);
}

void TMemo::SetWordWrap(bool value)
{
    wordWrap_ = value;
    static_cast<QPlainTextEdit*>(Impl().widget)->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth
                                                                       : QPlainTextEdit::NoWrap);
}

void TMemo::SelectAll() { static_cast<QPlainTextEdit*>(Impl().widget)->selectAll(); }

int TMemo::SelLength() const
{
    return static_cast<int>(static_cast<QPlainTextEdit*>(Impl().widget)->textCursor().selectedText().size());
}

// The memo claims Return only when wantReturns_ is set. It claims no other key here.
bool TMemo::WantsKey(WORD key, TShiftState) const { return key == VK_RETURN && wantReturns_; }

void TMemo::WidgetTextChanged()
{
    // Ignored while SetTextValue writes the widget. That call reports the change itself, once.
    if (settingText_)
        return;
    auto* edit = static_cast<QPlainTextEdit*>(Impl().widget);
    std::u16string now = U(edit->toPlainText());
    // Text over MaxLength is cut and written back with the widget's signals blocked, with the
    // cursor at the end. For example, with MaxLength 5, pasting "abcdefg" leaves "abcde".
    if (maxLength_ > 0 && static_cast<int>(now.size()) > maxLength_) {
        now.resize(static_cast<size_t>(maxLength_));
        const QSignalBlocker block(edit);
        edit->setPlainText(Q(now));
        edit->moveCursor(QTextCursor::End);
    }
    // The widget holds every line break as "\n": while it shows the text the program
    // set, the memo's text is that text itself.
    if (shownAsGiven_ && now == *shownAsGiven_)
        now = given_;
    if (now == text_)
        return;
    text_ = std::move(now);
    if (OnChange)
        detail::Fire(this, [this] { OnChange(this); });
}

void TMemo::SetTextValue(const std::u16string& text)
{
    auto* edit = static_cast<QPlainTextEdit*>(Impl().widget);
    // Drops the mapping of an earlier set text before writing the new one.
    shownAsGiven_.reset();
    // The change is heard once, after the text as shown is known.
    settingText_ = true;
    // The widget is written only when its text differs, so setting the same text again does not
    // reset it.
    if (U(edit->toPlainText()) != text)
        edit->setPlainText(Q(text));
    settingText_ = false;
    std::u16string shown = U(edit->toPlainText());
    // The mapping is kept only when the widget shows the text differently and the text will not be
    // cut to MaxLength.
    if (shown != text && (maxLength_ <= 0 || static_cast<int>(shown.size()) <= maxLength_)) {
        given_ = text;
        shownAsGiven_ = std::move(shown);
    }
    WidgetTextChanged();
}

// ---- TComboBox -----------------------------------------------------------------------

class TComboBox::Items_ : public TStrings {
public:
    explicit Items_(TComboBox& owner) : owner_(owner) {}
    QComboBox* Box() const { return static_cast<QComboBox*>(owner_.Impl().widget); }
    int Count() const override { return Box()->count(); }
    std::u16string Get(int index) const override { return U(Box()->itemText(Check(index))); }
    void Put(int index, const std::u16string& text) override { Box()->setItemText(Check(index), Q(text)); }
    uint64_t GetObject(int index) const override { return Box()->itemData(Check(index)).toULongLong(); }
    void PutObject(int index, uint64_t value) override
    {
        // Objects are stored as each item's data, as qulonglong.
        Box()->setItemData(Check(index), QVariant::fromValue<qulonglong>(value));
    }
    void InsertObject(int index, const std::u16string& text, uint64_t value) override
    {
        QComboBox* box = Box();
        // Keeps the current index and the typed text across the insert. Signals are blocked so the
        // insert is not reported, and the index is clamped into 0..Count.
        const int current = box->currentIndex();
        const QString editText = box->isEditable() ? box->currentText() : QString();
        const QSignalBlocker block(box);
        box->insertItem(std::clamp(index, 0, box->count()), Q(text), QVariant::fromValue<qulonglong>(value));
        // Filling the list never selects an item or changes the typed text.
        if (current < 0)
            box->setCurrentIndex(-1);
        if (box->isEditable())
            box->setEditText(editText);
    }
    void Delete(int index) override
    {
        QComboBox* box = Box();
        const QSignalBlocker block(box);
        // Check throws before anything is removed when the index is bad. A deleted current item
        // leaves no item selected, and the typed text is restored.
        const bool wasCurrent = box->currentIndex() == Check(index);
        const QString editText = box->isEditable() ? box->currentText() : QString();
        box->removeItem(index);
        if (wasCurrent)
            box->setCurrentIndex(-1);
        if (box->isEditable())
            box->setEditText(editText);
    }
    void Clear() override
    {
        {
            const QSignalBlocker block(Box());
            Box()->clear();
        }
        // The emptied text counts as heard, so it is not reported later as the user's change.
        owner_.TextSetByCode();
    }

private:
    int Check(int index) const
    {
        // Throws std::out_of_range.
        if (index < 0 || index >= Count())
            throw std::out_of_range("combo box item index out of range");
        return index;
    }
    TComboBox& owner_;
};

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new detail::KComboBox))
{
    auto* box = static_cast<detail::KComboBox*>(Impl().widget);
    box->owner = this;
    // NoInsert: Return never adds the typed text to the items.
    box->setInsertPolicy(QComboBox::NoInsert);
    items_ = std::make_unique<Items_>(*this);
    QObject::connect(box, &QComboBox::activated, box, [this, box](int index) {
        // An activated signal that comes while an edit is finishing is left to EditFinished and
        // not reported as a choice.
        if (!box->finishingEdit)
            detail::Fire(this, [=, this] { UserChose(index); });
    });
    SetStyle(TComboBoxStyle::csDropDown);
    PlaceBounds(0, 0, 145, 23);
}

TComboBox::~TComboBox()
{
    // Clears the widget's back pointer, so widget events that arrive from here on do not call into
    // this control.
    static_cast<detail::KComboBox*>(Impl().widget)->owner = nullptr;
}

TStrings& TComboBox::Items() { return *items_; }

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Impl().widget)->currentIndex(); }

void TComboBox::SetItemIndex(int index)
{
    auto* box = static_cast<QComboBox*>(Impl().widget);
    {
        const QSignalBlocker block(box);
        // Any index outside the items becomes -1, which also empties an editable field. The change
        // is made with signals blocked and then marked as heard, so code gets no OnChange or
        // OnSelect back.
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
        if (index < 0 && box->isEditable())
            box->setEditText(QString());
    }
    TextSetByCode();
}

bool TComboBox::OwnerDrawn() const
{
    return style_ == TComboBoxStyle::csOwnerDrawFixed || style_ == TComboBoxStyle::csOwnerDrawVariable;
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    style_ = style;
    auto* box = static_cast<QComboBox*>(Impl().widget);
    const bool editable = style == TComboBoxStyle::csDropDown || style == TComboBoxStyle::csSimple;
    // Calls setEditable only when editability really changes or the line edit is missing.
    if (box->isEditable() != editable || (editable && !box->lineEdit()))
        box->setEditable(editable);
    // The key target is reset to the box, then moved to the line edit when there is one.
    Impl().keyTarget = box;
    if (editable && box->lineEdit()) {
        QLineEdit* edit = box->lineEdit();
        Impl().keyTarget = edit;
        detail::AttachExtra(this, edit);
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
        // The property marks a line edit already connected, so setting the style again does not
        // connect textEdited twice. textEdited comes only from the user's edits, not from setText.
        if (!edit->property("kelboTyped").toBool()) {
            edit->setProperty("kelboTyped", true);
            QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { detail::Fire(this, [this] { UserTyped(); }); });
        }
    }
    if (OwnerDrawn()) {
        box->setItemDelegate(detail::OwnerDelegate(
            box, this, [this](int row, const TRect& r, TOwnerDrawState st) { DrawItem(row, r, st); },
            [this](int row) { return MeasureItem(row); }));
        // An owner-drawn box is made 6 pixels taller than an item.
        AutoSizeTo(Width(), itemHeight_ + 6);
    } else {
        box->setItemDelegate(new QStyledItemDelegate(box));
    }
    Invalidate();
}

void TComboBox::SetItemHeight(int height)
{
    // Item heights below 1 become 1.
    itemHeight_ = std::max(height, 1);
    if (OwnerDrawn())
        AutoSizeTo(Width(), itemHeight_ + 6);
}

void TComboBox::SetDropDownCount(int count)
{
    dropDownCount_ = std::max(count, 1);
    static_cast<QComboBox*>(Impl().widget)->setMaxVisibleItems(dropDownCount_);
}

void TComboBox::SetMaxLength(int value)
{
    maxLength_ = std::max(value, 0);
    if (QLineEdit* edit = static_cast<QComboBox*>(Impl().widget)->lineEdit())
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

bool TComboBox::DroppedDown() const { return static_cast<QComboBox*>(Impl().widget)->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool value)
{
    auto* box = static_cast<QComboBox*>(Impl().widget);
    if (value) {
        if (OnDropDown)
            OnDropDown(this);
        // OnDropDown fires even in test mode, where the list is not shown. Closing calls hidePopup
        // and OnCloseUp even when the list was not open.
        if (!detail::InTestMode())
            box->showPopup();
    } else {
        box->hidePopup();
        if (OnCloseUp)
            OnCloseUp(this);
    }
}

void TComboBox::Clear()
{
    items_->Clear();
    SetText(std::u16string());
}

const std::u16string& TComboBox::GetText() const
{
    // Read from the widget on every call into a cached member. The reference stays valid until the
    // next call.
    text_ = U(static_cast<QComboBox*>(Impl().widget)->currentText());
    return text_;
}

void TComboBox::SetTextValue(const std::u16string& text)
{
    auto* box = static_cast<QComboBox*>(Impl().widget);
    {
        const QSignalBlocker block(box);
        // An editable box takes the text as typed. Otherwise the item with exactly this text
        // becomes current, or no item when none matches.
        if (box->isEditable())
            box->setEditText(Q(text));
        else
            box->setCurrentIndex(box->findText(Q(text), Qt::MatchExactly));
    }
    TextSetByCode();
}

void TComboBox::TextSetByCode()
{
    // What the box shows now counts as heard, and no edit is pending. UserTyped and EditFinished
    // compare against this.
    heard_ = U(static_cast<QComboBox*>(Impl().widget)->currentText());
    edited_ = false;
}

void TComboBox::UserChose(int index)
{
    auto* box = static_cast<QComboBox*>(Impl().widget);
    // The type-ahead path has already moved the current index. A choice from the list may not have
    // yet, so it is moved here with signals blocked.
    if (box->currentIndex() != index) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index);
    }
    heard_ = U(box->currentText());
    edited_ = false;
    Chosen();
}

void TComboBox::Chosen()
{
    // Click runs first. OnChange is the fallback when there is no OnSelect.
    Click();
    if (OnSelect)
        OnSelect(this);
    else if (OnChange)
        OnChange(this);
}

void TComboBox::UserTyped()
{
    // The text the keys made, before the toolkit's completion proposes the rest of an
    // item's text behind it (selected): the proposal is the field's text only when the
    // edit ends.
    edited_ = true;
    std::u16string text = U(static_cast<QComboBox*>(Impl().widget)->currentText());
    // OnChange hears a typed text only when it differs from the last one heard.
    if (text == heard_)
        return;
    heard_ = std::move(text);
    if (OnChange)
        OnChange(this);
}

void TComboBox::KeyDown(WORD& key, TShiftState shift)
{
    // Return ends the edit before the form hands it to its default button, which
    // then works with what the field came to show.
    if (key == VK_RETURN)
        EditFinished();
    TWinControl::KeyDown(key, shift);
}

void TComboBox::EditFinished()
{
    auto* box = static_cast<QComboBox*>(Impl().widget);
    QLineEdit* edit = box->lineEdit();
    // Only an editable box with a typed change pending is handled. edited_ is cleared at once, so
    // a second call (Return, then losing the focus) does nothing.
    if (!edit || !edited_)
        return;
    edited_ = false;
    // What the toolkit does when an edit ends (and never saw when the form took Return
    // first): the completion proposed is taken, and the item the text names, in any
    // letter case when the completion ignores case, becomes the current one with its
    // own text.
    if (edit->hasSelectedText() && edit->selectionEnd() == edit->text().size())
        edit->end(false);
    const QString text = edit->text();
    if (!text.isEmpty() && box->itemText(box->currentIndex()) != text) {
        // Matching is case-sensitive unless the completer ignores case. For example, with items
        // "Apple" and a case-insensitive completer, the typed "apple" makes "Apple" current, and
        // the field then shows "Apple".
        Qt::MatchFlags flags = Qt::MatchFixedString;
        if (!edit->completer() || edit->completer()->caseSensitivity() == Qt::CaseSensitive)
            flags |= Qt::MatchCaseSensitive;
        const int index = box->findText(text, flags);
        if (index >= 0) {
            const QSignalBlocker block(box);
            box->setCurrentIndex(index);
        }
    }
    std::u16string shown = U(box->currentText());
    const bool changed = shown != heard_;
    heard_ = std::move(shown);
    const int index = box->currentIndex();
    // A text that names an item is the user's choice of it, typed: OnSelect hears it
    // even when the keys made the whole name; OnChange only a text it has not heard.
    if (index >= 0 && box->itemText(index) == box->currentText() && (changed || OnSelect))
        Chosen();
    else if (changed && OnChange)
        OnChange(this);
}

// Text changes are heard through UserTyped and EditFinished instead.
void TComboBox::WidgetTextChanged() {}

void TComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    detail::DrawListItem(this, OnDrawItem, *items_, index, rect, state);
}

int TComboBox::MeasureItem(int index)
{
    return detail::MeasureListItem(this, OnMeasureItem, style_ == TComboBoxStyle::csOwnerDrawVariable, itemHeight_, index);
}

// ---- TCheckBox -----------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QCheckBox))
{
    auto* box = static_cast<QCheckBox*>(Impl().widget);
    // clicked comes from the user or from click(), but not from setCheckState.
    QObject::connect(box, &QCheckBox::clicked, box, [this] { detail::Fire(this, [this] { WidgetToggled(); }); });
    PlaceBounds(0, 0, 97, 19);
}

void TCheckBox::CaptionChanged() { static_cast<QCheckBox*>(Impl().widget)->setText(Q(Caption())); }

void TCheckBox::SetState(TCheckBoxState state)
{
    // Without AllowGrayed, grayed becomes unchecked. Setting the current state does nothing. A
    // real change from code still fires Click, because setCheckState emits no clicked.
    if (state == TCheckBoxState::cbGrayed && !allowGrayed_)
        state = TCheckBoxState::cbUnchecked;
    if (state == state_)
        return;
    state_ = state;
    auto* box = static_cast<QCheckBox*>(Impl().widget);
    box->setCheckState(state == TCheckBoxState::cbChecked  ? Qt::Checked
                       : state == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
    Click();
}

void TCheckBox::SetAllowGrayed(bool value)
{
    allowGrayed_ = value;
    static_cast<QCheckBox*>(Impl().widget)->setTristate(value);
}

// Goes through the toolkit's click, so WidgetToggled and Click follow as for a user's click.
void TCheckBox::Toggle() { static_cast<QCheckBox*>(Impl().widget)->click(); }

void TCheckBox::WidgetToggled()
{
    const Qt::CheckState s = static_cast<QCheckBox*>(Impl().widget)->checkState();
    state_ = s == Qt::Checked ? TCheckBoxState::cbChecked
             : s == Qt::PartiallyChecked ? TCheckBoxState::cbGrayed
                                         : TCheckBoxState::cbUnchecked;
    Click();
}

// ---- TRadioButton --------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QRadioButton))
{
    auto* button = static_cast<QRadioButton*>(Impl().widget);
    // toggled keeps checked_ current, also when a sibling's auto-exclusive check clears this
    // button.
    QObject::connect(button, &QRadioButton::toggled, button, [this](bool on) { WidgetToggled(on); });
    QObject::connect(button, &QRadioButton::clicked, button, [this] {
        // A click fires Click only when the button ends up checked.
        detail::Fire(this, [this] {
            if (checked_)
                Click();
        });
    });
    PlaceBounds(0, 0, 113, 19);
}

void TRadioButton::CaptionChanged() { static_cast<QRadioButton*>(Impl().widget)->setText(Q(Caption())); }

void TRadioButton::WidgetToggled(bool checked) { checked_ = checked; }

void TRadioButton::SetChecked(bool value)
{
    if (value == checked_)
        return;
    auto* button = static_cast<QRadioButton*>(Impl().widget);
    if (value) {
        button->setChecked(true);
        checked_ = true;
        Click();
    } else {
        // Auto-exclusivity is lifted for a moment, because an auto-exclusive button cannot be
        // unchecked directly. Unchecking fires no Click.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
        checked_ = false;
    }
}

// ---- TListBox ------------------------------------------------------------------------

class TListBox::Items_ : public TStrings {
public:
    explicit Items_(TListBox& owner) : owner_(owner) {}
    QListWidget* List() const { return static_cast<QListWidget*>(owner_.Impl().widget); }
    int Count() const override { return List()->count(); }
    std::u16string Get(int index) const override { return U(Item(index)->text()); }
    void Put(int index, const std::u16string& text) override { Item(index)->setText(Q(text)); }
    uint64_t GetObject(int index) const override { return Item(index)->data(Qt::UserRole).toULongLong(); }
    void PutObject(int index, uint64_t value) override
    {
        Item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(value));
    }
    void InsertObject(int index, const std::u16string& text, uint64_t value) override
    {
        Sync sync(owner_);
        auto* item = new QListWidgetItem(Q(text));
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(value));
        // New items get an unchecked box in checkable lists, and a measured height in owner-drawn
        // ones. MeasureItem is passed the index before it is clamped.
        if (owner_.Checkable()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        if (owner_.OwnerDrawn())
            item->setSizeHint(QSize(0, owner_.MeasureItem(index)));
        List()->insertItem(std::clamp(index, 0, Count()), item);
    }
    void Delete(int index) override
    {
        Sync sync(owner_);
        // An invalid index makes takeItem return null, and deleting null does nothing.
        delete List()->takeItem(index);
    }
    void Clear() override
    {
        Sync sync(owner_);
        List()->clear();
    }

private:
    struct Sync {
        // Restores the flag's earlier value, so nested changes keep an outer change's syncing.
        explicit Sync(TListBox& l) : list(l), was(l.Syncing()) { l.SetSyncing(true); }
        ~Sync() { list.SetSyncing(was); }
        TListBox& list;
        bool was;
    };
    QListWidgetItem* Item(int index) const
    {
        QListWidgetItem* item = List()->item(index);
        // Throws std::out_of_range.
        if (!item)
            throw std::out_of_range("list box item index out of range");
        return item;
    }
    TListBox& owner_;
};

TListBox::TListBox(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QListWidget))
{
    auto* list = static_cast<QListWidget*>(Impl().widget);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    detail::AttachExtra(this, list->viewport());
    items_ = std::make_unique<Items_>(*this);
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] {
        // Selection changes count as the user's, as Click, only while no change from code is
        // running.
        if (!syncing_)
            detail::Fire(this, [this] { UserSelectionChanged(); });
    });
    PlaceBounds(0, 0, 121, 97);
}

// Changes made while the widget is torn down are not reported.
TListBox::~TListBox() { syncing_ = true; }

TStrings& TListBox::Items() { return *items_; }

int TListBox::ItemIndex() const { return static_cast<QListWidget*>(Impl().widget)->currentRow(); }

void TListBox::SetItemIndex(int index)
{
    auto* list = static_cast<QListWidget*>(Impl().widget);
    syncing_ = true;
    // An index outside the items clears both the selection and the current row. In MultiSelect
    // mode only the current row moves and the selection stays.
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else {
        list->setCurrentRow(index, multiSelect_ ? QItemSelectionModel::Current : QItemSelectionModel::ClearAndSelect);
    }
    syncing_ = false;
}

void TListBox::SetMultiSelect(bool value)
{
    multiSelect_ = value;
    static_cast<QListWidget*>(Impl().widget)
        ->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const
{
    QListWidgetItem* item = static_cast<QListWidget*>(Impl().widget)->item(index);
    return item && item->isSelected();
}

void TListBox::SetSelected(int index, bool value)
{
    // An index out of range is ignored.
    if (QListWidgetItem* item = static_cast<QListWidget*>(Impl().widget)->item(index)) {
        syncing_ = true;
        item->setSelected(value);
        syncing_ = false;
    }
}

int TListBox::SelCount() const { return static_cast<int>(static_cast<QListWidget*>(Impl().widget)->selectedItems().size()); }

void TListBox::SetStyle(TListBoxStyle style)
{
    style_ = style;
    auto* list = static_cast<QListWidget*>(Impl().widget);
    if (OwnerDrawn()) {
        list->setItemDelegate(detail::OwnerDelegate(
            list, this, [this](int row, const TRect& r, TOwnerDrawState st) { DrawItem(row, r, st); },
            [this](int row) { return MeasureItem(row); }));
        // Fixed owner-drawn items all share one size.
        list->setUniformItemSizes(style == TListBoxStyle::lbOwnerDrawFixed);
        // Items of variable height may depend on the width (wrapped text): they are
        // measured and laid out again at the list's new width.
        const bool variable = style == TListBoxStyle::lbOwnerDrawVariable;
        list->setWordWrap(variable);
        list->setResizeMode(variable ? QListView::Adjust : QListView::Fixed);
    } else {
        list->setItemDelegate(new QStyledItemDelegate(list));
    }
}

void TListBox::SetItemHeight(int height)
{
    itemHeight_ = std::max(height, 1);
    auto* list = static_cast<QListWidget*>(Impl().widget);
    // Existing items are measured again with the new height.
    if (OwnerDrawn())
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(QSize(0, MeasureItem(i)));
}

int TListBox::TopIndex() const
{
    auto* list = static_cast<QListWidget*>(Impl().widget);
    // The row under the top-left corner, or -1 for an empty list.
    return list->indexAt(QPoint(1, 1)).row();
}

void TListBox::SetTopIndex(int index)
{
    auto* list = static_cast<QListWidget*>(Impl().widget);
    if (QListWidgetItem* item = list->item(index))
        list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(TPoint p) const
{
    // -1 when no item is under the point. ItemRect gives an empty rect for a bad index.
    return static_cast<QListWidget*>(Impl().widget)->indexAt(QPoint(p.X, p.Y)).row();
}

TRect TListBox::ItemRect(int index) const
{
    auto* list = static_cast<QListWidget*>(Impl().widget);
    QListWidgetItem* item = list->item(index);
    return item ? detail::RectOf(list->visualItemRect(item)) : TRect{};
}

void TListBox::Clear() { items_->Clear(); }

void TListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    detail::DrawListItem(this, OnDrawItem, *items_, index, rect, state);
}

int TListBox::MeasureItem(int index)
{
    return detail::MeasureListItem(this, OnMeasureItem, style_ == TListBoxStyle::lbOwnerDrawVariable, itemHeight_, index);
}

void TListBox::UserSelectionChanged() { Click(); }

// ---- TCheckListBox ------------------------------------------------------------------

namespace {
// Lets itemChanged signals caused by anything but the check state be ignored.
constexpr int kCheckRole = Qt::UserRole + 1; // the check state last seen
}

TCheckListBox::TCheckListBox(TComponent* owner) : TListBox(owner)
{
    SetCheckable(true);
    auto* list = static_cast<QListWidget*>(Impl().widget);
    QObject::connect(list, &QListWidget::itemChanged, list, [this, list](QListWidgetItem* item) {
        const int row = list->row(item);
        const bool now = item->checkState() == Qt::Checked;
        // Still updated during syncing, so the stored state matches after SetChecked.
        if (item->data(kCheckRole).toBool() == now)
            return; // another change of the item
        item->setData(kCheckRole, now);
        if (!Syncing())
            detail::Fire(this, [this, row] { ItemCheckChanged(row); });
    });
}

bool TCheckListBox::Checked(int index) const
{
    QListWidgetItem* item = static_cast<QListWidget*>(Impl().widget)->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool value)
{
    if (QListWidgetItem* item = static_cast<QListWidget*>(Impl().widget)->item(index)) {
        // Syncing keeps OnClickCheck quiet, and the earlier flag is restored afterwards.
        const bool was = Syncing();
        SetSyncing(true);
        item->setCheckState(value ? Qt::Checked : Qt::Unchecked);
        SetSyncing(was);
    }
}

void TCheckListBox::ItemCheckChanged(int index)
{
    // As a click on its check box does, the item becomes the current one (the
    // selection stays as it is), so the handler finds it through ItemIndex.
    auto* list = static_cast<QListWidget*>(Impl().widget);
    if (index >= 0 && index < list->count() && list->currentRow() != index) {
        SetSyncing(true);
        // NoUpdate moves the current row without touching the selection.
        list->setCurrentRow(index, QItemSelectionModel::NoUpdate);
        SetSyncing(false);
    }
    if (OnClickCheck)
        OnClickCheck(this);
}

// ---- TGroupBox -----------------------------------------------------------------------

namespace {
detail::ControlImpl* MakeGroupBoxImpl()
{
    auto* box = new QGroupBox;
    // Children are placed on this inner client widget, which Resize fits inside the frame's
    // margins.
    auto* client = new QWidget(box);
    auto* impl = new detail::ControlImpl(box);
    impl->client = client;
    return impl;
}
} // namespace

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, MakeGroupBoxImpl())
{
    // The box itself takes no tab stop.
    SetTabStop(false);
    PlaceBounds(0, 0, 185, 105);
}

void TGroupBox::CaptionChanged()
{
    static_cast<QGroupBox*>(Impl().widget)->setTitle(Q(Caption()));
    // A new title may change the margins, so the client area is fitted again.
    Resize();
}

TRect TGroupBox::ClientRect() const
{
    const QMargins m = Impl().widget->contentsMargins();
    // The box minus its contents margins, never negative, with its origin at the client's top-left
    // corner.
    return Rect(0, 0, std::max(0, Width() - m.left() - m.right()), std::max(0, Height() - m.top() - m.bottom()));
}

void TGroupBox::Resize()
{
    const QMargins m = Impl().widget->contentsMargins();
    Impl().client->setGeometry(m.left(), m.top(), std::max(0, Width() - m.left() - m.right()),
                               std::max(0, Height() - m.top() - m.bottom()));
    TWinControl::Resize();
}

} // namespace vcl
