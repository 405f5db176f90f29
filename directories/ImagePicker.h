#pragma once
// TFormImagePicker: the modal dialog in which the user gives an entry (category,
// account, account group, user) its icon from the catalogue of the shared entry-icon
// lists: eleven groups on the left, the icons of the chosen group on the right, and
// "none" for no icon.
//
//     vcl::TObjectPtr<TFormImagePicker> picker(new TFormImagePicker(this));
//     if (picker->Execute(LargeEntryIcons(), entry.icon)) ... show entry.icon
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>
#include <vector>

// A grid of icons in a scrolling area (the large-icon view of a list): one item per
// icon with its position as caption, a click selects an item, a double click fires
// OnDblClick.
class TIconGrid : public vcl::TScrollBox {
public:
    explicit TIconGrid(vcl::TComponent* owner);
    void SetImages(vcl::TImageList* images);
    vcl::TImageList* Images() const { return images_; }
    void Clear();
    void AddItem(int32_t imageIndex, const std::u16string& caption);
    int Count() const { return static_cast<int>(items_.size()); }
    int32_t ImageIndexAt(int item) const;
    const std::u16string& CaptionAt(int item) const;
    // The selected item, -1 when none.
    int Selected() const { return selected_; }
    void SetSelected(int item);
    // The item at a point of the grid's canvas, -1 when none.
    int ItemAt(int x, int y) const;
    // The rectangle of an item on the grid's canvas.
    vcl::TRect ItemRect(int item) const;
    vcl::TPaintBox* Canvas() const { return box_; }
    void Resize() override;

private:
    struct Item {
        int32_t image;
        std::u16string caption;
    };
    int CellWidth() const;
    int CellHeight() const;
    int Columns() const;
    void LayoutBox();
    void PaintGrid();

    vcl::TPaintBox* box_ = nullptr;
    vcl::TImageList* images_ = nullptr;
    std::vector<Item> items_;
    int selected_ = -1;
};

class TFormImagePicker : public vcl::TForm {
public:
    // One group of the catalogue: its icons in the catalogue's order, its own icon and
    // its translated name.
    struct IconCategory {
        std::vector<int32_t> Icons;
        int32_t Icon = 0;
        std::u16string Name;
    };

    explicit TFormImagePicker(vcl::TComponent* owner);

    // Runs the dialog over the image list (the large entry icons). True after OK,
    // "none" or a double click, with the chosen index in `icon` (0 for none); false
    // after Cancel, `icon` untouched. The window size is kept in "ImagePicker".
    bool Execute(vcl::TImageList* images, int32_t& icon);

    // The eleven groups of the catalogue, names translated, listed in LBCategory.
    void FillCategories();
    const std::vector<IconCategory>& Categories() const { return categories_; }
    int32_t ChosenIcon() const { return chosen_; }

    // Handlers.
    void LBCategoryClick();
    void LBCategoryDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void BtOkClick();
    void IconsListDblClick();
    void BtNoneClick();

    vcl::TListBox* LBCategory = nullptr;
    TIconGrid* IconsList = nullptr;
    vcl::TButton* BtNone = nullptr;
    vcl::TBitBtn* BtOk = nullptr;
    vcl::TBitBtn* BtCancel = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    void TakeSelectedIcon();
    std::vector<IconCategory> categories_;
    vcl::TImageList* images_ = nullptr;
    int32_t chosen_ = 0;
    int designedWidth_ = 0;
    int designedHeight_ = 0;
};

// An editor's icon button: runs the picker over the large entry icons from the
// entry's icon; after OK the icon takes the choice and the button shows it. True
// when the icon was chosen.
bool PickEntryIcon(vcl::TForm* owner, int32_t& icon, vcl::TButton* button);
