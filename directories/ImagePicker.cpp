/*
 * Shows the entry-icon picker: a list of icon groups on the left and, on the right, a TIconGrid
 * holding the icons of the chosen group. TIconGrid draws every item itself on a paint box inside a
 * scroll box. LayoutBox sizes that box to hold all rows, and the scroll box scrolls it. The cell
 * geometry, taken from the image size, drives both drawing and hit testing. Execute fills
 * categories_ from the catalogue; the list box rows, the grid items and TakeSelectedIcon all index
 * into it by the same positions, so chosen_ ends up as a catalogue image index, or 0 for none.
 */
#include "directories/ImagePicker.h"
#include "directories/WindowSettings.h"
#include "listview/VTPaint.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"

#include <algorithm>

using namespace vcl;

namespace {
// Settings section that keeps the picker's window size between runs.
const std::u16string kPickerSection = u"ImagePicker";
constexpr TColor kSelectionTop = RGB(120, 178, 238);
constexpr TColor kSelectionBottom = RGB(84, 148, 222);
constexpr TColor kHoverFrame = RGB(84, 148, 222);
// Subtracted from the client width in LayoutBox, so the paint box leaves room for a vertical
// scroll bar.
constexpr int kScrollBarWidth = 16;

// The selected row or cell: a soft vertical gradient in the selection colour.
void PaintSelection(TCanvas& canvas, const TRect& r)
{
    VTUtils::VTFillVerticalGradient(canvas, r, kSelectionTop, kSelectionBottom);
}
} // namespace

// ---- TIconGrid -----------------------------------------------------------------------

TIconGrid::TIconGrid(TComponent* owner) : TScrollBox(owner)
{
    SetColor(clWhite);
    // The paint box is the whole drawing surface: its paint and mouse events are routed back into
    // the grid, and its size, set in LayoutBox, is what the scroll box scrolls.
    box_ = new TPaintBox(this);
    box_->SetParent(this);
    box_->SetBounds(0, 0, 100, 100);
    box_->OnPaint = [this](TObject*) { PaintGrid(); };
    // A press outside any cell selects -1, so clicking a gap clears the selection.
    box_->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) { SetSelected(ItemAt(x, y)); };
    box_->OnDblClick = [this](TObject*) {
        if (OnDblClick)
            OnDblClick(this);
    };
}

void TIconGrid::SetImages(TImageList* images)
{
    images_ = images;
    LayoutBox();
}

void TIconGrid::Clear()
{
    items_.clear();
    selected_ = -1;
    LayoutBox();
}

void TIconGrid::AddItem(int32_t imageIndex, const std::u16string& caption)
{
    items_.push_back({imageIndex, caption});
    LayoutBox();
}

int32_t TIconGrid::ImageIndexAt(int item) const
{
    return item >= 0 && item < Count() ? items_[static_cast<size_t>(item)].image : -1;
}

const std::u16string& TIconGrid::CaptionAt(int item) const
{
    // An out-of-range item gets a reference to a function-local static empty string, which stays
    // valid after the call returns.
    static const std::u16string none;
    return item >= 0 && item < Count() ? items_[static_cast<size_t>(item)].caption : none;
}

void TIconGrid::SetSelected(int item)
{
    // Any index outside 0..Count()-1 becomes -1 (none); the repaint shows the change.
    selected_ = item >= 0 && item < Count() ? item : -1;
    box_->Invalidate();
}

// A cell is the image size plus room for the caption and padding: with 32x32 images a cell is 54
// wide and 58 high. Without an image list, 24 is assumed.
int TIconGrid::CellWidth() const { return (images_ ? images_->Width() : 24) + 22; }

int TIconGrid::CellHeight() const { return (images_ ? images_->Height() : 24) + 26; }

// Based on the paint box's width, which LayoutBox set with the same formula, so painting and hit
// testing agree with the layout; never fewer than one column.
int TIconGrid::Columns() const { return std::max(1, (box_->Width() - 8) / CellWidth()); }

TRect TIconGrid::ItemRect(int item) const
{
    // Items run left to right, then down, inside a 4-pixel margin, and each rectangle is its cell
    // minus 4 pixels, which leaves the gap between neighbours. Example: with 6 columns and 54-wide
    // cells, item 7 is column 1, row 1, with its left edge at 58.
    const int column = item % Columns();
    const int row = item / Columns();
    const int left = 4 + column * CellWidth();
    const int top = 4 + row * CellHeight();
    return Rect(left, top, left + CellWidth() - 4, top + CellHeight() - 4);
}

int TIconGrid::ItemAt(int x, int y) const
{
    // Points in the top or left margin hit nothing.
    if (x < 4 || y < 4)
        return -1;
    const int column = (x - 4) / CellWidth();
    const int row = (y - 4) / CellHeight();
    if (column >= Columns())
        return -1;
    const int item = row * Columns() + column;
    // The last 4 pixels of each cell are gap, which Contains rejects. With 54-wide cells, x=56
    // falls in column 0 but right of its rectangle (4..54), so the result is -1. Empty cells past
    // the last item in the final row also give -1.
    if (item >= Count() || !ItemRect(item).Contains(TPoint{x, y}))
        return -1;
    return item;
}

void TIconGrid::Resize()
{
    TScrollBox::Resize();
    LayoutBox();
}

void TIconGrid::LayoutBox()
{
    // box_ stays null until the constructor has created it, and any layout before then is skipped.
    if (!box_)
        return;
    // The box is at least one cell plus margins wide. Example: with a client 400 wide and 54-wide
    // cells, width is 384 and columns are (384-8)/54 = 6. Then 13 items need 3 rows, so the height
    // is the larger of client height minus 4 and 8+3*58 = 182.
    const int width = std::max(CellWidth() + 8, ClientWidth() - kScrollBarWidth);
    const int columns = std::max(1, (width - 8) / CellWidth());
    const int rows = (Count() + columns - 1) / columns;
    box_->SetBounds(0, 0, width, std::max(ClientHeight() - 4, 8 + rows * CellHeight()));
    box_->Invalidate();
}

void TIconGrid::PaintGrid()
{
    // Clears the whole box to white first, since each cell paints only its own rectangle.
    TCanvas& c = *box_->Canvas();
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(clWhite);
    c.FillRect(Rect(0, 0, box_->Width(), box_->Height()));
    c.Font().Assign(Font());
    c.Font().SetSize(7);
    for (int i = 0; i < Count(); ++i) {
        const TRect r = ItemRect(i);
        const bool selected = i == selected_;
        if (selected) {
            PaintSelection(c, r);
            // A clear brush lets the frame be drawn over the gradient without filling it.
            c.Brush().SetStyle(TBrushStyle::bsClear);
            c.Pen().SetColor(kHoverFrame);
            c.Rectangle(r);
        }
        if (images_) {
            // The icon is centred horizontally, 5 pixels below the cell top. The caption takes a
            // 14-pixel band near the bottom: white on the selection, grey otherwise.
            const int x = r.Left + (r.Width() - images_->Width()) / 2;
            images_->Draw(c, x, r.Top + 5, items_[static_cast<size_t>(i)].image);
        }
        c.Brush().SetStyle(TBrushStyle::bsClear);
        c.Font().SetColor(selected ? clWhite : RGB(150, 150, 150));
        TRect text = Rect(r.Left, r.Bottom - 16, r.Right, r.Bottom - 2);
        c.DrawText(items_[static_cast<size_t>(i)].caption, text, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

// ---- TFormImagePicker -----------------------------------------------------------------

TFormImagePicker::TFormImagePicker(TComponent* owner) : TForm(owner)
{
    // Tall enough to list every group without scrolling.
    SetUpDialog(*this, u"FormImagePicker", 600, 440, 400, 300);
    // The size set up here is the default that ReadWindowSettings falls back to in Execute.
    designedWidth_ = Width();
    designedHeight_ = Height();

    ButtonIcons = new TImageList(this, 16, 16);
    ButtonIcons->LoadIconSet(u"ButtonIcons");

    LBCategory = new TListBox(this);
    LBCategory->SetName(u"LBCategory");
    LBCategory->SetParent(this);
    LBCategory->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    // The bottom 41 pixels are kept for the button row; the buttons sit 33 pixels from the bottom
    // and are 25 high.
    LBCategory->SetBounds(8, 8, 200, ClientHeight() - 8 - 41);
    LBCategory->SetAnchors(akLeft | akTop | akBottom);
    LBCategory->OnClick = [this](TObject*) { LBCategoryClick(); };
    LBCategory->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        LBCategoryDrawItem(index, rect, state);
    };

    IconsList = new TIconGrid(this);
    IconsList->SetName(u"IconsList");
    IconsList->SetParent(this);
    // Starts right of the 200-wide category list plus its gaps, and follows the form on resize in
    // every direction.
    IconsList->SetBounds(214, 8, ClientWidth() - 214 - 8, ClientHeight() - 8 - 41);
    IconsList->SetAnchors(akAll);
    IconsList->OnDblClick = [this](TObject*) { IconsListDblClick(); };

    BtNone = new TButton(this);
    BtNone->SetName(u"BtNone");
    BtNone->SetParent(this);
    BtNone->SetBounds(8, ClientHeight() - 33, 75, 25);
    BtNone->SetAnchors(akLeft | akBottom);
    BtNone->OnClick = [this](TObject*) { BtNoneClick(); };

    BtCancel = new TBitBtn(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    BtCancel->SetBounds(ClientWidth() - 8 - 100, ClientHeight() - 33, 100, 25);
    BtCancel->SetAnchors(akRight | akBottom);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);
    BtCancel->SetImages(ButtonIcons);
    BtCancel->SetImageIndex(2);

    BtOk = new TBitBtn(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    BtOk->SetBounds(BtCancel->Left() - 6 - 100, BtCancel->Top(), 100, 25);
    BtOk->SetAnchors(akRight | akBottom);
    BtOk->SetDefault(true);
    BtOk->SetImages(ButtonIcons);
    BtOk->SetImageIndex(0);
    BtOk->OnClick = [this](TObject*) { BtOkClick(); };

    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    SetCaption(Translate(6007, u"Icon"));
    BtNone->SetCaption(Translate(2030, u"none"));
}

void TFormImagePicker::FillCategories()
{
    categories_.clear();
    LBCategory->Clear();
    // Categories are built in group order, so a group's index in the catalogue is both its index
    // in categories_ and its row in LBCategory.
    for (const TEntryIconGroup& g : EntryIconGroups()) {
        IconCategory category;
        category.Icon = g.icon;
        category.Name = Translate(static_cast<uint32_t>(g.textId), rtl::FromUtf8(g.name));
        categories_.push_back(std::move(category));
    }
    // Each catalogue icon goes to its group in catalogue order; icons whose group index is out of
    // range are dropped.
    for (const TEntryIcon& e : EntryIconCatalogue())
        if (e.group >= 0 && e.group < static_cast<int>(categories_.size()))
            categories_[static_cast<size_t>(e.group)].Icons.push_back(e.index);
    for (const IconCategory& category : categories_)
        LBCategory->Items().Add(category.Name);
}

bool TFormImagePicker::Execute(TImageList* images, int32_t& icon)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    images_ = images;
    FillCategories();
    IconsList->SetImages(images);
    // Rows are 10 pixels taller than the images, so a group's icon fits with space around it.
    LBCategory->SetItemHeight((images ? images->Height() : 24) + 10);
    LBCategory->SetItemIndex(0);
    // chosen_ starts as the caller's icon, so OK with no cell selected gives that icon back
    // unchanged.
    chosen_ = icon;
    // Fills the grid for the first group, selected just above.
    LBCategoryClick();
    ReadWindowSettings(*this, kPickerSection, designedWidth_, designedHeight_);

    const bool ok = ShowModal() == mrOk;
    if (ok)
        icon = chosen_;
    // The window size is saved whether the dialog ended with OK or Cancel.
    WriteWindowSettings(*this, kPickerSection);
    return ok;
}

void TFormImagePicker::LBCategoryClick()
{
    IconsList->Clear();
    const int group = LBCategory->ItemIndex();
    if (group < 0 || group >= static_cast<int>(categories_.size()))
        return;
    const std::vector<int32_t>& icons = categories_[static_cast<size_t>(group)].Icons;
    for (size_t i = 0; i < icons.size(); ++i)
        IconsList->AddItem(icons[i], rtl::IntToText(static_cast<int64_t>(i + 1)));
    // No cell is selected after a group change, so OK then keeps the previous chosen_.
    IconsList->SetSelected(-1);
}

void TFormImagePicker::TakeSelectedIcon()
{
    const int group = LBCategory->ItemIndex();
    const int item = IconsList->Selected();
    if (group < 0 || group >= static_cast<int>(categories_.size()))
        return;
    const std::vector<int32_t>& icons = categories_[static_cast<size_t>(group)].Icons;
    // With no cell selected, chosen_ is left as it was.
    if (item >= 0 && item < static_cast<int>(icons.size()))
        chosen_ = icons[static_cast<size_t>(item)];
}

void TFormImagePicker::BtOkClick()
{
    TakeSelectedIcon();
    SetModalResult(mrOk);
}

// The mouse-down before the double click has already selected the cell under the pointer, so OK
// takes that icon. A double click on a gap closes with chosen_ unchanged.
void TFormImagePicker::IconsListDblClick() { BtOkClick(); }

void TFormImagePicker::BtNoneClick()
{
    // 0 is the value Execute hands back for no icon.
    chosen_ = 0;
    SetModalResult(mrOk);
}

void TFormImagePicker::LBCategoryDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (index < 0 || index >= static_cast<int>(categories_.size()))
        return;
    const IconCategory& category = categories_[static_cast<size_t>(index)];
    TCanvas& c = *LBCategory->Canvas();
    c.Font().SetStyle(0);
    const bool selected = (state & odSelected) != 0;
    // Selected rows get the gradient; other rows alternate white and light grey, with a thin
    // separator along the bottom.
    if (selected) {
        c.Font().SetColor(clWhite);
        PaintSelection(c, rect);
    } else {
        c.Brush().SetStyle(TBrushStyle::bsSolid);
        c.Font().SetColor(clBlack);
        c.Brush().SetColor(index % 2 == 0 ? clWhite : RGB(0xF7, 0xF7, 0xF7));
        c.Pen().SetColor(RGB(0xE0, 0xE0, 0xE0));
        c.FillRect(rect);
        c.MoveTo(rect.Left, rect.Bottom - 1);
        c.LineTo(rect.Right, rect.Bottom - 1);
    }
    // Vertical offset that centres one line of text in the row.
    const int offset = (rect.Height() - c.TextHeight(u"W")) / 2;
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const int imageWidth = images_ ? images_->Width() : 24;
    if (images_)
        images_->Draw(c, rect.Left + 4, rect.Top + (rect.Height() - images_->Height()) / 2, category.Icon);
    // The name is clipped 30 pixels short of the right edge, leaving that strip for the group's
    // icon count, which is right-aligned 4 pixels in.
    c.TextRect(Rect(rect.Left, rect.Top, rect.Right - 30, rect.Bottom), rect.Left + imageWidth + 10, rect.Top + offset,
               category.Name);
    c.Font().SetColor(selected ? clWhite : RGB(0x80, 0x80, 0x80));
    const std::u16string count = rtl::IntToText(static_cast<int64_t>(category.Icons.size()));
    c.TextRect(Rect(rect.Right - 30, rect.Top, rect.Right - 4, rect.Bottom), rect.Right - c.TextWidth(count) - 4,
               rect.Top + offset, count);
    // Leaves the canvas font black for the next row drawn.
    c.Font().SetColor(clBlack);
}

bool PickEntryIcon(TForm* owner, int32_t& icon, TButton* button)
{
    TFormImagePicker* picker = new TFormImagePicker(owner); // freed with its owner
    int32_t chosen = icon;
    // icon and the button change only after OK; Cancel returns false and leaves both as they were.
    if (!picker->Execute(LargeEntryIcons(), chosen))
        return false;
    icon = chosen;
    SetButtonImage(button, LargeEntryIcons(), icon);
    return true;
}
