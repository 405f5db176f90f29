/*
 * Paints directory entries in pickers, buttons and menus, and builds entry pop-up menus from the
 * database's directory tree. Two module-wide icon lists, set by SetEntryIcons, feed every painter.
 * DrawEntryIconText is the shared core: it draws either a picture from a list or an initials
 * badge. Menu building recurses through ChildEntries and numbers the items with a running counter
 * whose values key a tag-to-id map, and the menu painters read that map back to learn which entry
 * a row shows.
 */
#include "shell/EntryDrawing.h"

#include "domain/KelboDB.h"
#include "listview/VTPaint.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vcl;

namespace {

// These stay null until SetEntryIcons is called. Until then the painters fall back to fixed
// heights and skip icon pictures.
TImageList* g_smallIcons = nullptr;
TImageList* g_largeIcons = nullptr;

int ImageHeight(bool small)
{
    const TImageList* list = small ? g_smallIcons : g_largeIcons;
    // Without a list the height falls back to 18 for the small cell and 24 for the large one.
    return list ? list->Height() : (small ? 18 : 24);
}

} // namespace

void SetEntryIcons(TImageList* small, TImageList* large)
{
    g_smallIcons = small;
    g_largeIcons = large;
}

TImageList* SmallEntryIcons() { return g_smallIcons; }

TImageList* LargeEntryIcons() { return g_largeIcons; }

void DrawEntryIconText(TCanvas& canvas, int left, int top, int right, int bottom, int iconIndex,
                       const std::u16string& text, uint64_t entryId, bool small)
{
    (void)right;
    TImageList* list = small ? g_smallIcons : g_largeIcons;
    const int h = ImageHeight(small);
    // This offset centres the picture vertically; for a 30-pixel row and the small height of 18 it
    // is (30 - 1 - 18) / 2 = 5.
    const int o = (bottom - top - 1 - h) / 2;
    // A nonzero icon index always wins over the badge. Without a list for that size, nothing is
    // drawn at all.
    if (iconIndex != 0) {
        if (list)
            list->Draw(canvas, left, top + o, iconIndex);
        return;
    }
    if (entryId == 0)
        return;

    // The badge is two pixels taller than the icon cell, for example 20 with the small fallback of
    // 18.
    DrawEntryBadge(canvas, left, top + o, h + 2, text, entryId, small);
}

void DrawAccountComboItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state,
                          const kelbo::TAccount& account, TImageList* groupIcons, bool showBalance)
{
    int left = rect.Left;
    const int top = rect.Top, right = rect.Right, bottom = rect.Bottom;
    const bool selected = (state & odSelected) != 0;
    const bool inEdit = (state & odComboBoxEdit) != 0;
    // Alternate-row shading applies only in the drop-down list, never in the edit part, and
    // selection overrides both.
    const TColor background =
        selected ? clEntrySelection : (!inEdit && index % 2 == 1 ? clEntryAlternateRow : clWhite);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(background);
    canvas.FillRect(rect);

    // Grouped accounts get a 30-pixel grey column with a line at its right edge. The group icon
    // appears only on the group's first row or in the edit part.
    if (account.InGroup) {
        canvas.Brush().SetColor(clEntryGroupColumn);
        canvas.FillRect(Rect(left, top, left + 30, bottom));
        if ((inEdit || account.GroupStart) && groupIcons)
            groupIcons->Draw(canvas, left + 6, top + (bottom - top - groupIcons->Height()) / 2 + 1, account.GroupIcon);
        canvas.Pen().SetColor(clEntryGroupLine);
        canvas.MoveTo(left + 30, top);
        canvas.LineTo(left + 30, bottom);
        // A line across the full width marks where a group begins.
        if (account.GroupStart && !inEdit) {
            canvas.MoveTo(left, top);
            canvas.LineTo(right, top);
        }
        // Moves the rest of the row past the group column.
        left += 28;
    }
    // Separates ordinary rows from each other. There is no separator above the first row, at a
    // group start, or in the edit part.
    if (!account.GroupStart && !inEdit && index != 0) {
        canvas.Pen().SetColor(clEntrySeparator);
        canvas.MoveTo(left + 2, top);
        canvas.LineTo(right, top);
    }

    // Restores the background colour after the group column's fill, so the badge rim blends into
    // the row.
    canvas.Brush().SetColor(background);
    DrawEntryIconText(canvas, left + 10, top, right, bottom, account.icon, account.name, account.Id(), true);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // Every text line is centred using the height of "W".
    const int y = top + (bottom - top - canvas.TextHeight(u"W")) / 2;

    // A balance too wide for the item keeps its beginning and ends with "…".
    const std::u16string balance =
        showBalance ? VTUtils::VTFitText(canvas, GetDatabase().FormatAmount(account.Balance, account.currencyId, true),
                                         right - left - 4)
                    : std::u16string();
    const int balanceWidth = canvas.TextWidth(balance);
    canvas.Font().SetColor(selected ? clHighlightText : clEntryGrey);
    // The balance is right-aligned 4 pixels from the edge and clipped to the item. When no balance
    // is shown it is empty with width 0, which leaves the whole width to the name.
    canvas.TextRect(Rect(left, top, right, bottom), right - balanceWidth - 4, y, balance);
    canvas.Font().SetColor(selected ? clHighlightText : clWindowText);
    // A name longer than the room before the balance ends with an ellipsis.
    TRect nameRect = Rect(left + 34, y, right - balanceWidth - 8, bottom);
    if (nameRect.Width() > 0)
        canvas.DrawText(account.name, nameRect, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CaptionAccountBalances(TComboBox& list)
{
    list.SetHint(Translate(35481, u"Balances with uncleared transactions up to today (the accounts panel shows "
                                  u"cleared balances)"));
    list.SetShowHint(true);
}

void AddAccountItems(TComboBox& list, const std::vector<kelbo::TAccount>& accounts)
{
    // Items are added in the vector's order, one name each.
    for (const kelbo::TAccount& account : accounts)
        list.Items().Add(account.name);
}

namespace {
template <class Button>
void ShowImage(Button* button, TImageList* images, int index)
{
    // A null button is ignored.
    if (!button)
        return;
    button->SetImages(images);
    button->SetImageIndex(index);
}
} // namespace

void SetButtonImage(TButton* button, TImageList* images, int index) { ShowImage(button, images, index); }

void SetButtonImage(TSpeedButton* button, TImageList* images, int index) { ShowImage(button, images, index); }

void MakeButtonGlyphs(TButton* button, const kelbo::TCategory& entry, TImageList* list)
{
    if (!button || !list)
        return;
    // The caller's list is cleared and resized, so it holds only this one picture, at index 0.
    list->Clear();
    // The cell is two pixels larger than an icon cell; without a small list that gives 20 pixels.
    const int width = (g_smallIcons ? g_smallIcons->Width() : 18) + 2;
    const int height = ImageHeight(true) + 2;
    list->SetSize(width, height);
    TBitmap bitmap(width, height);
    TCanvas& c = bitmap.Canvas();
    c.Brush().SetColor(clBtnFace);
    c.FillRect(Rect(0, 0, width, height));
    c.Font().Assign(button->Font());
    // This brush colour is the one the badge rim blends into, while the cell keeps its clBtnFace
    // fill.
    c.Brush().SetColor(clEntryLightText);
    DrawEntryIconText(c, 1, 1, width, height, entry.icon, entry.name, entry.Id(), true);
    list->Add(bitmap, clBtnFace);
    SetButtonImage(button, list, 0);
    button->SetCaption(entry.name);
}

// ---- Entry menus ---------------------------------------------------------------------

kelbo::TCategories ChildEntries(kelbo::TKelboDB& db, uint64_t parentId)
{
    // The domain's view: what access restrictions hide from the user stays out, and the
    // transaction categories' three roots count as one tree.
    kelbo::TCategories children;
    db.GetChildCategories(parentId, children, true);
    // Entries are ordered by position, then by name. Because the sort is stable, ties on both keep
    // the order the database returned.
    std::stable_sort(children.begin(), children.end(), [](const kelbo::TCategory& a, const kelbo::TCategory& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return a.name < b.name;
    });
    return children;
}

void BuildEntryMenu(bool force, kelbo::TKelboDB& db, uint64_t rootId, TPopupMenu* menu, const TNotifyEvent& click,
                    const std::u16string& caption, TEntryMenuMap& map, const TMenuDrawItemEvent& draw)
{
    // A menu whose map is already filled is reused unless force is set; a null menu is ignored.
    if (!menu || (!force && !map.empty()))
        return;
    map.clear();
    menu->Items()->Clear();
    // Tags start at 1 because makeItem increments the counter before using it.
    int counter = 0;
    AddEntryMenuItems(db, rootId, menu->Items(), click, caption, map, counter, draw);
}

void AddEntryMenuItems(kelbo::TKelboDB& db, uint64_t parentId, TMenuItem* parentItem, const TNotifyEvent& click,
                       const std::u16string& caption, TEntryMenuMap& map, int& counter, const TMenuDrawItemEvent& draw)
{
    const kelbo::TCategories children = ChildEntries(db, parentId);
    const kelbo::TBaseEntry* stored = db.FindEntry(parentId, kelbo::kPartDirectories);
    // parentId may be a directory kind rather than an entry, and only a stored category supplies a
    // parent icon.
    const bool isEntry = stored && stored->ClassCode() == kelbo::kCategoryCode;
    int parentIcon = 0;
    if (isEntry)
        parentIcon = static_cast<const kelbo::TCategory*>(stored)->icon;

    // Each item gets the next tag and records tag -> id, which lets the click handler find the
    // entry from the item's Tag.
    auto makeItem = [&](const std::u16string& name, const std::u16string& itemCaption, int image, uint64_t id) {
        auto* item = new TMenuItem(parentItem);
        item->SetName(name);
        item->SetCaption(itemCaption);
        item->SetImageIndex(image);
        item->OnClick = click;
        item->OnDrawItem = draw;
        item->SetTag(++counter);
        map[counter] = id;
        parentItem->Add(item);
        return item;
    };
    // The root always gets its "choose this" item. An entry gets one only when it has children; a
    // leaf adds nothing here, because its own item in the parent's list already chooses it.
    if (!isEntry || !children.empty())
        makeItem(u"CatMenu_Root" + rtl::UIntToText(parentId), caption, parentIcon != 0 ? parentIcon : -1, parentId);
    // The separator gets no tag and no map entry.
    if (!children.empty()) {
        auto* line = new TMenuItem(parentItem);
        line->SetName(u"CatMenu_Separator" + rtl::UIntToText(parentId));
        line->SetCaption(u"-");
        parentItem->Add(line);
    }
    for (const kelbo::TCategory& child : children) {
        TMenuItem* item = makeItem(u"CatMenu_Item" + rtl::UIntToText(child.Id()), child.name, child.icon, child.Id());
        // The child's name becomes the caption of its sub-menu's first item.
        AddEntryMenuItems(db, child.Id(), item, click, child.name, map, counter, draw);
        // A sub-menu only opens: its first item chooses the entry.
        if (item->Count() > 0)
            item->OnClick = nullptr;
    }
}

namespace {

// The background and picture of an entry menu item, then the caption's brush and
// colour; the picture's initials come from `name`.
void PaintEntryMenuRow(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected, TEntryMenuMap& map,
                       int indent, const std::u16string& name, bool small)
{
    // The first fill paints the whole row in the menu colour; the brush colour is then changed
    // only for the badge rim.
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // The menu's own background, so that these rows read like the plain ones beside them.
    canvas.Brush().SetColor(selected ? clEntrySelection : clMenu);
    canvas.FillRect(rect);
    canvas.Brush().SetColor(selected ? clEntrySelection : clWhite);
    // A tag missing from the map reads as id 0 and adds that key, so such a row shows no badge
    // unless it has an icon.
    const uint64_t id = map[static_cast<int>(item.Tag())];
    DrawEntryIconText(canvas, rect.Left + indent, rect.Top, rect.Right, rect.Bottom, item.ImageIndex(), name, id, small);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().SetColor(selected ? clWhite : clBlack);
}

} // namespace

void DrawEntryMenuItem(TMenuItem* item, TCanvas* canvas, const TRect& rect, bool selected, TEntryMenuMap& map)
{
    if (!item || !canvas)
        return;
    // The picture sits 6 pixels in and the caption 32 pixels in.
    PaintEntryMenuRow(*item, *canvas, rect, selected, map, 6, item->Caption(), true);
    canvas->TextOut(rect.Left + 32, rect.Top + (rect.Height() - canvas->TextHeight(item->Caption())) / 2,
                    item->Caption());
}

void DrawHistoryMenuItem(kelbo::TKelboDB& db, TMenuItem* item, TCanvas* canvas, const TRect& rect, bool selected,
                         TEntryMenuMap& map)
{
    (void)db;
    if (!item || !canvas)
        return;
    PaintEntryMenuRow(*item, *canvas, rect, selected, map, 4, item->Hint(), false);
    const int height = rect.Height();
    const int captionHeight = canvas->TextHeight(item->Caption());
    // With a hint, the caption is centred in the upper half of the row: at height 34 with a
    // 13-pixel caption, y = top + (17 - 13) / 2 = top + 2.
    const int y = item->Hint().empty() ? rect.Top + (height - captionHeight) / 2
                                       : rect.Top + (height / 2 - captionHeight) / 2;
    canvas->TextOut(rect.Left + 32, y, item->Caption());
    if (item->Hint().empty())
        return;
    // The hint is drawn one point smaller, and the size is restored afterwards for the next item.
    const int size = canvas->Font().Size();
    canvas->Font().SetColor(selected ? clEntryLightText : clEntryGrey);
    canvas->Font().SetSize(size - 1);
    const int d = height / 2;
    // The hint is centred in the lower half and raised 3 pixels: with d = 17 and a 12-pixel hint,
    // y = top + 17 - 3 + 2 = top + 16.
    canvas->TextOut(rect.Left + 32, rect.Top + d - 3 + (d - canvas->TextHeight(item->Hint())) / 2, item->Hint());
    canvas->Font().SetSize(size);
}

void DrawTitleMenuItem(TMenuItem* item, TCanvas* canvas, const TRect& rect)
{
    if (!item || !canvas)
        return;
    canvas->Brush().SetStyle(TBrushStyle::bsSolid);
    canvas->Brush().SetColor(clBtnFace);
    canvas->FillRect(rect);
    // The font colour is saved so that later items draw with their usual colour.
    const TColor previous = canvas->Font().Color();
    canvas->Font().SetColor(clEntryGrey);
    canvas->Brush().SetStyle(TBrushStyle::bsClear);
    // The drawn text comes from the hint; the caption only sets the height used for centring.
    canvas->TextOut(rect.Left + 4, rect.Top + (rect.Height() - canvas->TextHeight(item->Caption())) / 2, item->Hint());
    canvas->Font().SetColor(previous);
}

bool SelectFolder(const std::u16string& title, std::u16string& path)
{
    std::u16string folder = path;
    // If the user cancels or returns an empty folder, path is left as it was.
    if (!vcl::SelectDirectory(title, folder) || folder.empty())
        return false;
    path = folder;
    return true;
}

void SetHistoryItemDrawing(TMenuItem* item, kelbo::TKelboDB& db, TEntryMenuMap& map)
{
    item->OnDrawItem = [&db, &map](TObject* sender, TCanvas* canvas, const TRect& r, bool selected) {
        // dynamic_cast yields null for a sender that is not a menu item, and the painter then does
        // nothing.
        DrawHistoryMenuItem(db, dynamic_cast<TMenuItem*>(sender), canvas, r, selected, map);
    };
    item->OnMeasureItem = [item](TObject*, TCanvas*, int& width, int& height) {
        if (!item->Hint().empty())
            height = 34;
        // The width is only ever raised to 220, never lowered.
        width = std::max(width, 220);
    };
}

void SetTitleItemDrawing(TMenuItem* item)
{
    item->OnDrawItem = [](TObject* sender, TCanvas* canvas, const TRect& r, bool) {
        DrawTitleMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, r);
    };
    // Only the height is fixed; the measured width is kept.
    item->OnMeasureItem = [](TObject*, TCanvas*, int&, int& height) { height = 24; };
}
