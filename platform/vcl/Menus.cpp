/*
 * Maps a tree of TMenuItem objects onto Qt menus. Each item owns a plain QAction, plus a
 * QWidgetAction whose widget calls OnDrawItem when it is owner-drawn and has no sub-items; an item
 * with sub-items owns a QMenu rebuilt from its visible children. Property setters call Changed,
 * which copies caption, shortcut, icon and state onto the actions. Changes to the list of children
 * call StructureChanged, which rebuilds the sub-menu and climbs toward the root so the parent's
 * action and the TMenu's OnStructureChanged follow. TPopupMenu::Popup either runs the Qt menu
 * modally, with a filter that passes typed characters and outside clicks on afterwards, or in test
 * mode consumes queued picks instead.
 */
#include "platform/vcl/Menus.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/detail/Bridge.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include <algorithm>
#include <optional>

namespace vcl {

using detail::Q;

namespace detail {

namespace {

// Menu rows drawn by the layer: plain rows in the look that owner-drawn rows get (the
// menu's background, the picture at kMenuIconLeft, the caption at kMenuTextLeft, one
// height, the highlight across the whole row), so a menu that mixes both reads as one.
// Only the rows of real menus: combo-box lists keep the base style's look.
class ApplicationStyle : public QProxyStyle {
public:
    explicit ApplicationStyle(QStyle* base) : QProxyStyle(base) {}

    // Separators get kMenuSeparatorHeight and every other row gets MenuRowHeight, whatever height
    // the menu proposed. The width is the proposed width plus kMenuTextLeft and 36, so a proposed
    // 80 becomes kMenuTextLeft + 116.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The QMenu check is what keeps combo-box drop-down lists, which also lay out CT_MenuItem
        // rows, on the base style's sizes.
        if (type != CT_MenuItem || !item || !qobject_cast<const QMenu*>(widget))
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return QSize(size.width(), kMenuSeparatorHeight);
        const int height = MenuRowHeight(item->fontMetrics);
        // Caption, a gap before the shortcut column (the menu adds its width), and the
        // sub-menu arrow's place.
        return QSize(kMenuTextLeft + size.width() + 16 + 20, height);
    }

    // The 16 for small icons matches the 16 by 16 icon box that drawControl paints into.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_MenuHMargin:
        case PM_MenuVMargin: return 2;
        case PM_SmallIconSize: return 16;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Same filter as sizeFromContents, so size and look always change together.
        if (element != CE_MenuItem || !item || !qobject_cast<const QMenu*>(widget)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect r = item->rect;
        painter->save();
        // The background is filled first so the highlight, the check frame and the text all draw
        // over it.
        painter->fillRect(r, QColorOf(clMenu));
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->setPen(QColorOf(RGB(0xDD, 0xDF, 0xE3)));
            const int y = r.top() + r.height() / 2;
            painter->drawLine(r.left() + 4, y, r.right() - 4, y);
            painter->restore();
            return;
        }
        const bool enabled = item->state & State_Enabled;
        // A disabled row under the mouse is never highlighted; it keeps the menu background.
        const bool selected = enabled && (item->state & State_Selected);
        if (selected)
            painter->fillRect(r, QColorOf(clHighlight));
        const QColor text = !enabled ? QColorOf(clGrayText) : selected ? QColorOf(clHighlightText) : QColorOf(clMenuText);
        // The picture, or the check mark in its place; a checked item with a picture
        // shows it in a frame.
        const QRect iconBox(r.left() + kMenuIconLeft, r.top() + (r.height() - 16) / 2, 16, 16);
        // A row whose type is NotCheckable shows no mark even if checked is set; Changed makes an
        // action checkable only while it is checked.
        const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
        if (!item->icon.isNull()) {
            if (checked) {
                painter->setPen(selected ? QColorOf(clHighlightText) : QColorOf(clHighlight));
                painter->setBrush(selected ? Qt::NoBrush : QBrush(QColorOf(RGB(0xD8, 0xE8, 0xF8))));
                // The frame surrounds the icon box with a small margin; the light fill is dropped
                // on a selected row so the highlight shows through.
                painter->drawRect(iconBox.adjusted(-2, -2, 1, 1));
            }
            item->icon.paint(painter, iconBox, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        } else if (checked) {
            QPen pen(text, 1.6);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setRenderHint(QPainter::Antialiasing, true);
            // Radio-style (Exclusive) items get a filled dot of radius 3 at the box centre; others
            // get a three-point tick.
            if (item->checkType == QStyleOptionMenuItem::Exclusive) {
                painter->setBrush(text);
                painter->drawEllipse(QRectF(iconBox).center(), 3.0, 3.0);
            } else {
                const QPointF p0(iconBox.left() + 3, iconBox.top() + 8.5), p1(iconBox.left() + 6.5, iconBox.top() + 12),
                    p2(iconBox.left() + 13, iconBox.top() + 4.5);
                painter->drawPolyline(QPolygonF({p0, p1, p2}));
            }
            // Antialiasing is turned off again so the text and arrow below draw as they did
            // before.
            painter->setRenderHint(QPainter::Antialiasing, false);
        }
        // The caption and, right-aligned before the arrow's place, the shortcut.
        painter->setPen(text);
        QString caption = item->text;
        QString shortcut;
        // Changed puts the shortcut text after a tab, so "Open\tCtrl+O" splits into the caption
        // "Open" and the shortcut "Ctrl+O".
        const int tab = caption.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            shortcut = caption.mid(tab + 1);
            caption = caption.left(tab);
        }
        QFont font = item->font;
        painter->setFont(font);
        // The rect stops 20 pixels before the right edge, which leaves the sub-menu arrow its
        // place; the shortcut is right-aligned within the same rect.
        const QRect textRect(r.left() + kMenuTextLeft, r.top(), r.width() - kMenuTextLeft - 20, r.height());
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                          (styleHint(SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
        painter->drawText(textRect, flags | Qt::AlignLeft, caption);
        if (!shortcut.isEmpty())
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The arrow gets a copy of the option with every text role recoloured, so it follows
            // the row's text colour; drawing through proxy() keeps this style's overrides in
            // effect.
            QStyleOption arrow = *option;
            arrow.rect = QRect(r.right() - 16, r.top() + (r.height() - 10) / 2, 10, 10);
            arrow.palette.setColor(QPalette::ButtonText, text);
            arrow.palette.setColor(QPalette::WindowText, text);
            arrow.palette.setColor(QPalette::Text, text);
            proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
        }
        painter->restore();
    }
};

} // namespace

// The caller takes ownership of the returned style.
QStyle* MakeApplicationStyle(QStyle* base) { return new ApplicationStyle(base); }

// For example, a font 15 pixels high gives max(kMenuRowHeight, 21).
int MenuRowHeight(const QFontMetrics& metrics) { return std::max(kMenuRowHeight, metrics.height() + 6); }

// A menu row painted by its item's OnDrawItem.
class DrawnItemWidget : public QWidget {
public:
    explicit DrawnItemWidget(TMenuItem* item) : item_(item) { setMouseTracking(true); }
    // The width is the caption measured without its accelerator on the shared canvas, plus
    // kMenuTextLeft and 36. OnMeasureItem then receives both values and the canvas, and whatever
    // width and height hold afterwards become the size.
    QSize sizeHint() const override
    {
        TCanvas& canvas = Canvas();
        int width = canvas.TextWidth(StripAccel(item_->Caption())) + kMenuTextLeft + 36;
        int height = item_->IsLine() ? kMenuSeparatorHeight : MenuRowHeight(QFontMetrics(QApplication::font("QMenu")));
        if (item_->OnMeasureItem)
            Guard([&] { item_->OnMeasureItem(item_, &canvas, width, height); });
        return QSize(width, height);
    }
    // Repaints only when the hover state really changes; the sub-menu's hovered signal in
    // SubMenuOf and the enter and leave events drive it.
    void SetHover(bool hover)
    {
        if (hover_ != hover) {
            hover_ = hover;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // An item being destroyed is not drawn, so OnDrawItem never runs on a dying item.
        if (!CanFireItem())
            return;
        QPainter painter(this);
        TCanvas& canvas = Canvas();
        // The canvas is shared by every drawn row, so brush, pen and font colour are reset before
        // each paint; otherwise one item's OnDrawItem settings would carry into the next row.
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(clMenu);
        canvas.Pen().SetColor(clBlack);
        canvas.Font().SetColor(clMenuText);
        CanvasBinding bind(canvas, painter);
        // Selected needs hover, an enabled item and a non-line row, the same rule the style uses
        // for plain rows.
        const bool selected = hover_ && item_->Enabled() && !item_->IsLine();
        // The row starts as the plain rows look; the item's drawing goes on top.
        canvas.FillRect(Rect(0, 0, width(), height()));
        Guard([&] {
            if (item_->OnDrawItem)
                item_->OnDrawItem(item_, &canvas, Rect(0, 0, width(), height()), selected);
        });
    }
    void enterEvent(QEnterEvent*) override { SetHover(true); }
    void leaveEvent(QEvent*) override { SetHover(false); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a left release on an enabled non-line row chooses the item.
        if (e->button() != Qt::LeftButton || item_->IsLine() || !item_->Enabled())
            return;
        // Each close reveals the next popup of the cascade, so the loop leaves no menu open before
        // Click runs.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The item pointer is copied so the Click lambda does not reach through this widget after
        // the popups closed.
        TMenuItem* item = item_;
        Guard([item] { item->Click(); });
    }

private:
    bool CanFireItem() const { return !item_->Destroying(); }
    TCanvas& Canvas() const
    {
        // One canvas for all drawn rows, created on first use and not freed by this code; the font
        // is reset on every call so font changes made by an item's handler do not carry over.
        static TCanvas* canvas = nullptr;
        if (!canvas)
            canvas = new TCanvas;
        canvas->Font().SetName(u"Segoe UI");
        canvas->Font().SetSize(9);
        return *canvas;
    }
    TMenuItem* item_;
    bool hover_ = false;
};

} // namespace detail

namespace detail {

// Deleting the widget action also deletes its default widget, which Qt gives to the action.
MenuItemImpl::~MenuItemImpl()
{
    delete drawn;
    delete action;
    delete menu;
}

// Chooses the action that stands for the item in its parent's QMenu. That is the widget action for
// an owner-drawn item with no sub-items, and the plain action otherwise.
QAction* ActionOf(TMenuItem* item)
{
    MenuItemImpl& impl = item->Impl();
    if (item->OwnerDrawn() && item->Count() == 0) {
        if (!impl.drawn) {
            // Built on first need; Changed then copies text, state and icon onto the new action as
            // well.
            impl.drawn = new QWidgetAction(nullptr);
            impl.drawn->setDefaultWidget(new DrawnItemWidget(item));
            QObject::connect(impl.drawn, &QAction::triggered, impl.drawn, [item] {
                if (!item->Destroying())
                    Guard([item] { item->Click(); });
            });
            item->Changed();
        }
        return impl.drawn;
    }
    return impl.action;
}

// The sub-menu is created lazily, and its signals are connected only once, when it is created.
QMenu* SubMenuOf(TMenuItem* item)
{
    MenuItemImpl& impl = item->Impl();
    if (!impl.menu) {
        impl.menu = new QMenu;
        // This calls OnClick directly, not Click, so opening a sub-menu never toggles an AutoCheck
        // parent.
        QObject::connect(impl.menu, &QMenu::aboutToShow, impl.menu, [item] {
            // An item with sub-items gets its click before it drops down.
            if (!item->Destroying() && item->OnClick)
                Guard([item] { item->OnClick(item); });
        });
        // Every drawn child is told whether it is the hovered action; hovering a plain row clears
        // all drawn highlights, so no more than one row looks selected.
        QObject::connect(impl.menu, &QMenu::hovered, impl.menu, [item](QAction* hovered) {
            for (int i = 0; i < item->Count(); ++i)
                if (QWidgetAction* d = item->Items(i)->Impl().drawn)
                    static_cast<DrawnItemWidget*>(d->defaultWidget())->SetHover(d == hovered);
        });
    }
    return impl.menu;
}

void RebuildSubMenu(TMenuItem* item)
{
    // An item that never had sub-items needs no QMenu, so none is created for it.
    if (item->Count() == 0 && !item->Impl().menu)
        return;
    QMenu* menu = SubMenuOf(item);
    menu->clear();
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        // Hidden children are left out of the rebuilt menu, which is why SetVisible triggers a
        // rebuild.
        if (child->Visible())
            menu->addAction(ActionOf(child));
    }
    // When the last child is gone the QMenu is detached from the action but kept, so a later child
    // reuses it.
    item->Impl().action->setMenu(item->Count() > 0 ? menu : nullptr);
}

} // namespace detail

// ---- TMenuItem -----------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), impl_(std::make_unique<detail::MenuItemImpl>())
{
    // The action has no Qt parent; the item's impl owns it and deletes it in ~MenuItemImpl.
    impl_->action = new QAction(nullptr);
    QObject::connect(impl_->action, &QAction::triggered, impl_->action, [this] {
        if (!Destroying())
            detail::Guard([this] { Click(); });
    });
}

TMenuItem::~TMenuItem()
{
    // The destroying flag is set first, so Changed, StructureChanged, Remove and the signal
    // lambdas all stop reacting while children go.
    SetDestroying();
    // Each freed child's destructor calls Remove on this item, which takes it out of items_; that
    // is what ends the loop.
    while (!items_.empty())
        items_.back()->Free();
    if (parent_)
        parent_->Remove(this);
}

void TMenuItem::SetCaption(const std::u16string& caption)
{
    // A caption of "-" makes the item a line, and switching between line and non-line changes the
    // action it shows as, so the parent rebuilds. For example, "Save" changed to "-" rebuilds the
    // parent's menu.
    const bool lineChanged = (caption == u"-") != IsLine();
    caption_ = caption;
    Changed();
    if (lineChanged && parent_)
        parent_->StructureChanged();
    // The siblings' letters may change with this caption.
    if (TMenu* menu = GetParentMenu(); menu && menu->AutoHotkeys() && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this)
                sibling->Changed();
}

namespace {

// The accelerator letter a caption names itself ("&x"; "&&" is a plain "&"), or 0.
char16_t ExplicitHotkey(const std::u16string& caption)
{
    // The loop stops before the last character, so a trailing "&" names nothing. "Save &As" gives
    // 'A', while "R&&D" gives 0 because the escaped pair is skipped.
    for (size_t i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == u'&') {
            if (caption[i + 1] != u'&')
                return caption[i + 1];
            ++i;
        }
    return 0;
}

// Letters are compared folded to lower case, so 'S' and 's' count as the same letter.
char16_t Folded(char16_t c) { return QChar(c).toLower().unicode(); }

// The captions of a row of items with automatic accelerators, in item order: items
// that name their own letter keep it; then every other item, in order, takes the first
// unused letter that begins a word of its caption; those left take the first unused
// letter or digit of theirs.
std::vector<std::u16string> AutoHotkeyCaptions(const std::vector<TMenuItem*>& items)
{
    std::vector<char16_t> used;
    auto isUsed = [&](char16_t c) { return std::find(used.begin(), used.end(), Folded(c)) != used.end(); };
    // chosen holds the caption position of the picked letter, npos for none; used holds folded
    // letters across both passes.
    std::vector<size_t> chosen(items.size(), std::u16string::npos);
    std::vector<bool> open(items.size(), false);
    for (size_t k = 0; k < items.size(); ++k) {
        const TMenuItem* item = items[k];
        // Hidden items and lines neither reserve a letter nor get one.
        if (!item->Visible() || item->IsLine())
            continue;
        if (char16_t c = ExplicitHotkey(item->Caption()))
            used.push_back(Folded(c));
        else
            open[k] = true;
    }
    // The first pass tries only word starts, for every item, before the second pass allows any
    // letter or digit. With "File" and "Find", the first pass gives File its 'F'; Find has no
    // other word start, so the second pass gives it 'i' and produces "F&ind".
    for (bool wordStartsOnly : {true, false})
        for (size_t k = 0; k < items.size(); ++k) {
            if (!open[k] || chosen[k] != std::u16string::npos)
                continue;
            const std::u16string& caption = items[k]->Caption();
            for (size_t i = 0; i < caption.size(); ++i) {
                // A word starts at position 0 or after a character that is not a letter or digit;
                // in "Save As" those are 'S' and 'A'.
                const bool wordStart = i == 0 || !QChar(caption[i - 1]).isLetterOrNumber();
                if (QChar(caption[i]).isLetterOrNumber() && (wordStart || !wordStartsOnly) && !isUsed(caption[i])) {
                    chosen[k] = i;
                    used.push_back(Folded(caption[i]));
                    break;
                }
            }
        }
    std::vector<std::u16string> out;
    for (size_t k = 0; k < items.size(); ++k) {
        const std::u16string& caption = items[k]->Caption();
        // Items that named their own letter, or found no free one, keep their caption unchanged.
        out.push_back(chosen[k] == std::u16string::npos
                          ? caption
                          : caption.substr(0, chosen[k]) + u"&" + caption.substr(chosen[k]));
    }
    return out;
}

} // namespace

std::u16string TMenuItem::DisplayCaption() const
{
    TMenu* menu = GetParentMenu();
    // Without a parent row or a menu with AutoHotkeys, the stored caption is shown as it is.
    if (!parent_ || !menu || !menu->AutoHotkeys())
        return caption_;
    const std::vector<std::u16string> captions = AutoHotkeyCaptions(parent_->items_);
    const int index = parent_->IndexOf(this);
    // The whole row's assignment is recomputed on each call, and this item's entry is taken from
    // it.
    return index >= 0 ? captions[static_cast<size_t>(index)] : caption_;
}

void TMenu::SetAutoHotkeys(bool value)
{
    autoHotkeys_ = value;
    // Every item in the tree is refreshed because any caption may gain or lose its letter; the
    // hidden root itself is never shown.
    std::function<void(TMenuItem*)> refresh = [&](TMenuItem* item) {
        for (int i = 0; i < item->Count(); ++i) {
            item->Items(i)->Changed();
            refresh(item->Items(i));
        }
    };
    refresh(items_);
}

void TMenuItem::SetChecked(bool value)
{
    // Checking a radio item unchecks the other radio items of its parent that share its
    // GroupIndex. Unchecking touches no sibling, so a group can end with none checked.
    if (value && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_ && sibling->checked_) {
                sibling->checked_ = false;
                sibling->Changed();
            }
    checked_ = value;
    Changed();
}

void TMenuItem::SetEnabled(bool value)
{
    enabled_ = value;
    Changed();
}

void TMenuItem::SetVisible(bool value)
{
    // An unchanged value returns early, which avoids a needless rebuild of the parent's menu.
    if (visible_ == value)
        return;
    visible_ = value;
    Changed();
    if (parent_)
        parent_->StructureChanged();
}

void TMenuItem::SetDefault(bool value)
{
    default_ = value;
    Changed();
}

void TMenuItem::SetRadioItem(bool value)
{
    radioItem_ = value;
    Changed();
}

void TMenuItem::SetImageIndex(int index)
{
    imageIndex_ = index;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut shortcut)
{
    shortCut_ = shortcut;
    Changed();
}

// Sub-items take their pictures from this list ahead of the menu's Images, so each of them
// refreshes its icon.
void TMenuItem::SetSubMenuImages(TImageList* images)
{
    SetLink(subMenuImages_, images);
    for (TMenuItem* item : items_)
        item->Changed();
}

void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Drops the pointer when the linked image list goes away, so no icon is later taken from a
    // freed list.
    if (operation == TOperation::opRemove && component == subMenuImages_)
        subMenuImages_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item)
{
    // A null item or the item itself is ignored; an item that already has a parent is moved rather
    // than shared.
    if (!item || item == this)
        return;
    if (item->parent_)
        item->parent_->Remove(item);
    // The index is clamped, so Insert(99, x) on a row of 3 appends x at position 3.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // The item refreshes under its new parent first, since its caption letters and images depend
    // on that parent.
    item->Changed();
    StructureChanged();
}

void TMenuItem::Delete(int index)
{
    if (index >= 0 && index < Count())
        Remove(items_[static_cast<size_t>(index)]);
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    // An item that is not a child is ignored; during this item's own destruction no rebuild
    // happens.
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
    if (!Destroying())
        StructureChanged();
}

void TMenuItem::Clear()
{
    // Works like the destructor's loop, then rebuilds once at the end.
    while (!items_.empty())
        items_.back()->Free();
    StructureChanged();
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Walks up to the root and returns its menu_, which is null for a tree that no TMenu holds.
TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* i = this;
    while (i->parent_)
        i = i->parent_;
    return i->menu_;
}

TMenuItem* TMenuItem::Find(const std::u16string& caption) const
{
    // Only direct children are searched, with accelerators stripped on both sides, so "&Open"
    // finds "Open"; the first match wins.
    const std::u16string wanted = detail::StripAccel(caption);
    for (TMenuItem* item : items_)
        if (detail::StripAccel(item->caption_) == wanted)
            return item;
    return nullptr;
}

TMenuItem* TMenuItem::FindByName(const std::u16string& name) const
{
    // The search is depth-first and visits each item before its sub-items, so the first match in
    // menu order is returned.
    for (TMenuItem* item : items_) {
        if (item->Name() == name)
            return item;
        if (TMenuItem* found = item->FindByName(name))
            return found;
    }
    return nullptr;
}

void TMenuItem::Click()
{
    // With AutoCheck, a radio item always becomes checked, while any other item toggles, before
    // OnClick runs.
    if (autoCheck_)
        SetChecked(radioItem_ ? true : !checked_);
    if (OnClick)
        OnClick(this);
}

TImageList* TMenuItem::EffectiveImages() const
{
    // Only the direct parent's SubMenuImages count; otherwise the menu's Images are used.
    if (parent_ && parent_->subMenuImages_)
        return parent_->subMenuImages_;
    TMenu* menu = GetParentMenu();
    return menu ? menu->Images() : nullptr;
}

bool TMenuItem::OwnerDrawn() const
{
    if (OnDrawItem)
        return true;
    TMenu* menu = GetParentMenu();
    return menu && menu->OwnerDraw();
}

void TMenuItem::Changed()
{
    if (Destroying())
        return;
    // The text becomes "caption\tshortcut", which drawControl splits apart again.
    QString text = Q(DisplayCaption());
    if (shortCut_ != scNone)
        text += QLatin1Char('\t') + Q(ShortCutToText(shortCut_));
    const QIcon icon = detail::IconOf(EffectiveImages(), imageIndex_);
    // Both actions get the same state, so whichever one ActionOf hands out is current.
    for (QAction* a : {static_cast<QAction*>(impl_->action), static_cast<QAction*>(impl_->drawn)}) {
        if (!a)
            continue;
        // Only the plain action becomes a separator; the drawn row of a line is sized as a
        // separator and painted by its handler.
        const bool separator = IsLine() && a == impl_->action;
        a->setSeparator(separator);
        a->setText(separator ? QString() : text); // a separator with text draws as a titled section
        a->setToolTip(Q(hint_));
        a->setEnabled(enabled_);
        // An action is checkable only while checked, so unchecked items show no mark and no empty
        // check space.
        a->setCheckable(checked_);
        a->setChecked(checked_);
        a->setIcon(icon);
        a->setIconVisibleInMenu(true);
        QFont f = a->font();
        // The default item is shown bold.
        f.setBold(default_);
        a->setFont(f);
    }
    // A drawn row is repainted because its handler may depend on the state just changed.
    if (impl_->drawn)
        impl_->drawn->defaultWidget()->update();
}

void TMenuItem::StructureChanged()
{
    if (Destroying())
        return;
    // With automatic letters, adding, removing or hiding a child can move its siblings' letters.
    if (TMenu* menu = GetParentMenu(); menu && menu->AutoHotkeys())
        for (TMenuItem* child : items_)
            child->Changed();
    detail::RebuildSubMenu(this);
    // Only the root, which has no parent, reports to the menu, and never while the menu is being
    // destroyed.
    if (!parent_ && menu_ && menu_->OnStructureChanged && !menu_->Destroying())
        menu_->OnStructureChanged();
    // A plain item that got its first sub-item (or lost its last one) changes its action.
    if (parent_ && (Count() <= 1))
        parent_->StructureChanged();
}

// ---- TMenu ---------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr))
{
    // Marks the hidden root as this menu's root; GetParentMenu reaches the menu through it.
    items_->SetMenuRoot(this);
}

TMenu::~TMenu()
{
    SetDestroying();
    // The callback is cleared before the tree is deleted, so removals during deletion do not call
    // back into a menu being destroyed.
    OnStructureChanged = nullptr;
    delete items_;
}

void TMenu::SetImages(TImageList* images)
{
    SetLink(images_, images);
    // Every item refreshes because any of them may take its icon from this list.
    std::function<void(TMenuItem*)> refresh = [&](TMenuItem* item) {
        for (int i = 0; i < item->Count(); ++i) {
            item->Items(i)->Changed();
            refresh(item->Items(i));
        }
    };
    refresh(items_);
}

void TMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_)
        images_ = nullptr;
}

void TMenu::SetOwnerDraw(bool value)
{
    ownerDraw_ = value;
    // Every level is rebuilt, each item before its sub-items, because OwnerDrawn decides which
    // action ActionOf returns for each child.
    std::function<void(TMenuItem*)> rebuild = [&](TMenuItem* item) {
        item->StructureChanged();
        for (int i = 0; i < item->Count(); ++i)
            rebuild(item->Items(i));
    };
    rebuild(items_);
}

namespace {

TMenuItem* FindShortCut(TMenuItem* item, TShortCut shortcut)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        // Hidden items are skipped together with their sub-items; disabled ones are still found,
        // and OpenPath then refuses them, so a disabled match hides a later enabled one.
        if (!child->Visible())
            continue;
        if (child->ShortCut() == shortcut && !child->IsLine())
            return child;
        if (TMenuItem* found = FindShortCut(child, shortcut))
            return found;
    }
    return nullptr;
}

// Fires the clicks of the sub-menus leading to an item (as opening them would) and
// tells whether the whole path is enabled.
bool OpenPath(TMenuItem* item)
{
    std::vector<TMenuItem*> path;
    // The path runs from the top-level ancestor down to the item's parent and leaves out the
    // hidden root. For root, File, Recent, Doc, it is [File, Recent].
    for (TMenuItem* p = item->Parent(); p && p->Parent(); p = p->Parent())
        path.insert(path.begin(), p);
    for (TMenuItem* p : path) {
        if (!p->Enabled() || !p->Visible())
            return false;
        // Handlers may change the tree's state, so the item itself is checked only after all of
        // them ran.
        if (p->OnClick)
            p->OnClick(p);
    }
    return item->Enabled() && item->Visible();
}

} // namespace

bool TMenu::IsShortCut(TShortCut shortcut)
{
    // Returns true only when an item was actually clicked.
    if (shortcut == scNone)
        return false;
    TMenuItem* item = FindShortCut(items_, shortcut);
    if (!item || !OpenPath(item))
        return false;
    item->Click();
    return true;
}

// Main menus get automatic accelerator letters by default; pop-up menus do not.
TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) { SetAutoHotkeys(true); }

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

namespace {
TMenuCharHandler& MenuCharHandler()
{
    // One handler is shared by every pop-up menu.
    static TMenuCharHandler handler;
    return handler;
}

// Passes typed characters of an open menu to the handler; a character it takes closes
// the menu and is sent on to the focused widget afterwards. Tab and Shift+Tab are asked
// as the character Tab: taken, they go on as the keys they are, so the focus leaves the
// field as it does without the menu (the menu's own handling would walk its items). In
// a menu that passes clicks, a mouse press outside it is kept to be sent on once the
// menu closed.
class MenuInputFilter : public QObject {
public:
    explicit MenuInputFilter(TPopupMenu* menu) : menu_(menu) {}
    // The key press to send on once the menu closed (a character alone has key code 0).
    std::optional<QKeyEvent> passed;
    std::optional<QPoint> clickAt; // global position of a press outside the menu
    Qt::MouseButton clickButton = Qt::LeftButton;
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        // The press is not consumed, so the menu still closes on it as usual.
        if (e->type() == QEvent::MouseButtonPress && menu_->PassesClicks()) {
            auto* menu = static_cast<QMenu*>(obj);
            auto* press = static_cast<QMouseEvent*>(e);
            const QPoint global = press->globalPosition().toPoint();
            // A pop-up menu is a top-level widget, so its geometry is in global coordinates, as is
            // the press position.
            if (!menu->geometry().contains(global)) {
                clickAt = global;
                clickButton = press->button();
                // The press is sent on below; the toolkit must not send it a second time.
                menu->setAttribute(Qt::WA_NoMouseReplay);
            }
            return false;
        }
        if (e->type() != QEvent::KeyPress || !MenuCharHandler())
            return false;
        const auto* press = static_cast<QKeyEvent*>(e);
        const bool tab = (press->key() == Qt::Key_Tab || press->key() == Qt::Key_Backtab) &&
                         !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const QString text = press->text();
        // Only single printable characters and Tab are offered to the handler; keys such as
        // Escape, arrows or Enter stay with the menu.
        if (!tab && (text.size() != 1 || text[0].unicode() < 0x20))
            return false;
        bool take = false;
        detail::Guard([&] { take = MenuCharHandler()(*menu_, tab ? u'\t' : text[0].unicode()); });
        if (!take)
            return false;
        // A character is replayed with key code 0 and its text only; Tab keeps its real key and
        // modifiers.
        passed.emplace(QEvent::KeyPress, tab ? press->key() : 0, tab ? press->modifiers() : Qt::NoModifier, text);
        // Closing ends the exec in Popup, which then posts the kept key.
        static_cast<QMenu*>(obj)->close();
        return true;
    }

private:
    TPopupMenu* menu_;
};

// A click that closed a menu which passes clicks, sent on to the widget under it (the
// desktop does not replay it on every platform) once the menu's caller is done.
void SendClickOn(const QPoint& global, Qt::MouseButton button)
{
    QWidget* under = QApplication::widgetAt(global);
    if (!under)
        return;
    // Never into a window that a modal window blocks.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && under->window() != modal &&
                                                             !modal->isAncestorOf(under))
        return;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    // Queued, so the click arrives after Popup and its caller have returned.
    QMetaObject::invokeMethod(
        qApp,
        [target = QPointer<QWidget>(under), global, button, mods] {
            // The widget may be deleted at any step, so the guarded pointer is checked before each
            // step that uses it.
            if (!target)
                return;
            // As a press from the window system does: the focus first goes to the first
            // widget under the point that takes it by a click (a press sent by the
            // program moves no focus), then the press and the release reach the widget
            // (a field places its caret where the click was made).
            for (QWidget* w = target; w; w = w->parentWidget()) {
                if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                    if (QWidget* top = w->window(); !top->isActiveWindow())
                        top->activateWindow();
                    w->setFocus(Qt::MouseFocusReason);
                    break;
                }
                // The focus search stops at the window boundary.
                if (w->isWindow())
                    break;
            }
            if (!target)
                return;
            const QPointF local = target->mapFromGlobal(global);
            QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), button, button, mods);
            QCoreApplication::sendEvent(target, &press);
            if (!target)
                return;
            QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), button, Qt::NoButton, mods);
            QCoreApplication::sendEvent(target, &release);
        },
        Qt::QueuedConnection);
}
} // namespace

TMenuCharHandler SetMenuCharHandler(TMenuCharHandler handler)
{
    // The previous handler is returned so a caller can put it back.
    TMenuCharHandler old = std::move(MenuCharHandler());
    MenuCharHandler() = std::move(handler);
    return old;
}

void TPopupMenu::Popup(int x, int y)
{
    // OnPopup runs in both modes, before anything is shown or picked.
    if (OnPopup)
        OnPopup(this);
    // In test mode no menu appears; each call consumes queued picks instead.
    if (detail::InTestMode()) {
        std::optional<std::u16string> pick = detail::TakePopupPick();
        // Characters typed into the open menu come first.
        while (pick && pick->size() == 2 && (*pick)[0] == detail::kTypedIntoMenu) {
            const char16_t ch = (*pick)[1];
            if (MenuCharHandler() && MenuCharHandler()(*this, ch)) {
                // The character goes to the focused control of the active form (or of the
                // form that owns the menu).
                TForm* form = Screen->ActiveForm();
                // Without an active form, the owner chain is searched for a form or for a
                // control's form.
                for (TComponent* c = Owner(); c && !form; c = c->Owner())
                    form = dynamic_cast<TForm*>(c) ? static_cast<TForm*>(c)
                                                   : (dynamic_cast<TControl*>(c) ? GetParentForm(static_cast<TControl*>(c))
                                                                                  : nullptr);
                if (TWinControl* target = form ? form->ActiveControl() : nullptr)
                    hooks::TypeText(*target, std::u16string(1, ch));
                return;
            }
            pick = detail::TakePopupPick();
        }
        if (!pick)
            detail::HookFailure("pop-up menu \"" + detail::U8(Name()) + "\" shown without a queued pick");
        // A one-character pick of kClickedOutsideMenu means the menu was dismissed by a click
        // outside it.
        if (pick->size() == 1 && (*pick)[0] == detail::kClickedOutsideMenu) {
            // The click closes the menu; a menu that passes clicks lets it reach the control.
            const detail::OutsideClick click = detail::TakeOutsideClick();
            if (PassesClicks() && click.control)
                hooks::MouseClick(*click.control, click.x, click.y);
            return;
        }
        // An empty pick closes the menu without choosing anything.
        if (pick->empty())
            return;
        TMenuItem* item = FindItem(*pick);
        if (!item)
            detail::HookFailure("pop-up menu \"" + detail::U8(Name()) + "\" has no item named \"" + detail::U8(*pick) + "\"");
        // OpenPath fires the parents' OnClick as opening their sub-menus would.
        if (item->IsLine() || !OpenPath(item))
            detail::HookFailure("pop-up menu item \"" + detail::U8(*pick) + "\" cannot be chosen (disabled, hidden or a line)");
        item->Click();
        return;
    }
    // The root's sub-menu is rebuilt just before showing; if the root never had children, no QMenu
    // exists and nothing appears.
    detail::RebuildSubMenu(Items());
    if (QMenu* menu = Items()->Impl().menu) {
        MenuInputFilter filter(this);
        // Clears the attribute that the filter may have set during an earlier showing.
        menu->setAttribute(Qt::WA_NoMouseReplay, false);
        menu->installEventFilter(&filter);
        // Kept because the focus widget can be null after the menu closes.
        QWidget* focus = QApplication::focusWidget();
        menu->exec(QPoint(x, y));
        menu->removeEventFilter(&filter);
        if (filter.passed) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : focus;
            if (target)
                QCoreApplication::postEvent(target, filter.passed->clone());
        }
        // The outside click is sent on after the key, and it is queued as well.
        if (filter.clickAt)
            SendClickOn(*filter.clickAt, filter.clickButton);
    }
}

} // namespace vcl
