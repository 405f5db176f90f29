#pragma once
// Main menus, pop-up menus and their items. A caption "-" makes a separator; "&" marks
// the accelerator letter. Shortcuts are handled by the form that shows the main menu
// (TForm::IsShortCut), before the focused control sees the key.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

namespace detail {
struct MenuItemImpl;
struct MenuImpl;
} // namespace detail

class TMenu;
class TMenuItem;

using TMenuDrawItemEvent = std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, bool selected)>;
using TMenuMeasureItemEvent = std::function<void(TObject* sender, TCanvas* canvas, int& width, int& height)>;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    // Frees the sub-items.
    ~TMenuItem() override;

    const std::u16string& Caption() const { return caption_; }
    void SetCaption(const std::u16string& caption);
    bool IsLine() const { return caption_ == u"-"; }
    const std::u16string& Hint() const { return hint_; }
    void SetHint(const std::u16string& hint) { hint_ = hint; }
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // Shown in bold; the item a double click would choose.
    bool Default() const { return default_; }
    void SetDefault(bool value);
    // Radio items of one GroupIndex under one parent: checking one unchecks the others.
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool value);
    uint8_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(uint8_t value) { groupIndex_ = value; }
    // A click checks (radio) or toggles (plain) the item before OnClick.
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool value) { autoCheck_ = value; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortcut);
    // Images of the sub-items (otherwise the menu's Images).
    TImageList* SubMenuImages() const { return subMenuImages_; }
    void SetSubMenuImages(TImageList* images);

    // ---- sub-items
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    TMenuItem* operator[](int index) const { return Items(index); }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out (it is not freed; its owner frees it).
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Frees every sub-item.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Parent() const { return parent_; }
    TMenu* GetParentMenu() const;
    // The caption as the menu shows it: in a menu with automatic accelerators, with
    // "&" before a letter that no sibling uses (Caption() keeps the text unmarked, so
    // that it can be shown elsewhere).
    std::u16string DisplayCaption() const;
    // The sub-item with this caption ("&" ignored), or null.
    TMenuItem* Find(const std::u16string& caption) const;
    // The item of this name at any depth below, or null.
    TMenuItem* FindByName(const std::u16string& name) const;

    // The user's choice: auto-check, then OnClick. Items with sub-items fire OnClick
    // before they drop down.
    void Click();

    TNotifyEvent OnClick;
    // Owner drawing of this item (or of every item when the menu's OwnerDraw is set).
    TMenuDrawItemEvent OnDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;

    // layer internals
    detail::MenuItemImpl& Impl() const { return *impl_; }
    TImageList* EffectiveImages() const;
    bool OwnerDrawn() const;
    void SetMenuRoot(TMenu* menu) { menu_ = menu; }
    void Changed();
    void StructureChanged();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::u16string caption_;
    std::u16string hint_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool default_ = false;
    bool radioItem_ = false;
    uint8_t groupIndex_ = 0;
    bool autoCheck_ = false;
    int imageIndex_ = -1;
    TShortCut shortCut_ = scNone;
    TImageList* subMenuImages_ = nullptr;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr; // set on the root item only
    std::unique_ptr<detail::MenuItemImpl> impl_;
};

class TMenu : public TComponent {
public:
    ~TMenu() override;
    // The root item; its sub-items are the menu's top-level items.
    TMenuItem* Items() const { return items_; }
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    // Every item is drawn by its OnDrawItem.
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool value);
    // The item of this name at any depth, or null.
    TMenuItem* FindItem(const std::u16string& name) const { return items_->FindByName(name); }
    // Clicks the enabled, visible item with this shortcut; true when one was found.
    bool IsShortCut(TShortCut shortcut);
    // Every item without an "&" of its own gets an accelerator letter that its
    // siblings do not use (the first letter of a word where it can), so that Alt and
    // the letter open a main menu's title and the letter chooses an item. On by
    // default for main menus, off for pop-up menus (whose letters go to type-ahead).
    bool AutoHotkeys() const { return autoHotkeys_; }
    void SetAutoHotkeys(bool value);
    // layer internals: called after a change of items.
    std::function<void()> OnStructureChanged;

protected:
    explicit TMenu(TComponent* owner);
    void Notification(TComponent* component, TOperation operation) override;

private:
    TMenuItem* items_;
    TImageList* images_ = nullptr;
    bool ownerDraw_ = false;
    bool autoHotkeys_ = false;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner);
};

class TPopupMenu;
// Asked when the user types a character while a pop-up menu is open; true closes the
// menu and sends the character on to the control that has the focus (an autocomplete
// list lets typing go on into its edit box). Tab and Shift+Tab are asked as u'\t' and,
// taken, go on as those keys, moving the focus on. Returns the previous handler.
using TMenuCharHandler = std::function<bool(TPopupMenu& menu, char16_t ch)>;
TMenuCharHandler SetMenuCharHandler(TMenuCharHandler handler);

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    // Shows the menu at a screen point; returns after the user chose or dismissed.
    // In test mode the next queued pick (TestHooks.h) clicks an item by name.
    void Popup(int x, int y);
    // The control whose right click (or whose button) popped the menu up.
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* component) { popupComponent_ = component; }
    // A menu that passes clicks (an autocomplete list): a mouse press outside it closes
    // it and then reaches the control under the mouse as a click there would; other
    // menus only close. Off by default.
    bool PassesClicks() const { return passesClicks_; }
    void SetPassesClicks(bool value) { passesClicks_ = value; }
    TNotifyEvent OnPopup;

private:
    TComponent* popupComponent_ = nullptr;
    bool passesClicks_ = false;
};

} // namespace vcl
