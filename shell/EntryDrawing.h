#pragma once
// One look for every picker and menu that shows directory entries (accounts,
// account groups, categories, payees, family members, projects, tags, users): the
// entry's icon, or a coloured badge with its initials; owner-drawn account rows;
// button pictures; entry menus built from a directory tree; the folder picker.
// Main thread only.
#include "listview/SharedImages.h"
#include "model/Directory.h"
#include "platform/vcl/Vcl.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelbo {
class TKelboDB;
}

// The program's shared entry icons (an entry's icon index names a picture; 0 none):
// the small list (16-pixel pictures in 18-pixel cells) and the large one (24). The
// main window hands them over at start; null when none.
void SetEntryIcons(vcl::TImageList* small, vcl::TImageList* large);
vcl::TImageList* SmallEntryIcons();
vcl::TImageList* LargeEntryIcons();

// Colours of the owner-drawn rows.
constexpr vcl::TColor clEntrySelection = vcl::RGB(102, 167, 232);
constexpr vcl::TColor clEntryAlternateRow = vcl::RGB(247, 247, 247);
constexpr vcl::TColor clEntryGroupColumn = vcl::RGB(224, 224, 224);
constexpr vcl::TColor clEntryGroupLine = vcl::RGB(144, 144, 144);
constexpr vcl::TColor clEntrySeparator = vcl::RGB(192, 192, 192);
constexpr vcl::TColor clEntryLightText = vcl::RGB(240, 240, 240);
constexpr vcl::TColor clEntryGrey = vcl::RGB(128, 128, 128);

// The badge of an entry without an icon (EntryInitials, EntryBadgeColor,
// DrawEntryBadge) is the list toolkit's, so lists and pickers show one picture.

// Paints an entry's picture at the left of the rectangle, vertically centred: its
// icon when the index is not 0, else (for an id other than 0) a disc in the entry's
// colour with its initials; nothing for id 0 without an icon. The canvas brush
// colour is the background the disc's rim blends into; brush, pen and font are
// restored.
void DrawEntryIconText(vcl::TCanvas& canvas, int left, int top, int right, int bottom, int iconIndex,
                       const std::u16string& text, uint64_t entryId, bool small);

// One row of an owner-drawn account picker; the account as the balance query fills
// it (balance, group flags). State flags read: odSelected, odComboBoxEdit.
void DrawAccountComboItem(vcl::TCanvas& canvas, int index, const vcl::TRect& rect, vcl::TOwnerDrawState state,
                          const kelbo::TAccount& account, vcl::TImageList* groupIcons, bool showBalance);

// Captions an account list whose rows show balances (DrawAccountComboItem's
// showBalance): its hint says they are the balances with uncleared transactions, as
// the accounts panel shows the cleared ones.
void CaptionAccountBalances(vcl::TComboBox& list);

// Appends one item per account to an owner-drawn account list. The list draws the
// accounts itself; the items carry their names, by which typed letters find one.
void AddAccountItems(vcl::TComboBox& list, const std::vector<kelbo::TAccount>& accounts);

// The button shows this picture of the list in every state.
void SetButtonImage(vcl::TButton* button, vcl::TImageList* images, int index);
void SetButtonImage(vcl::TSpeedButton* button, vcl::TImageList* images, int index);
// The button shows the entry's picture (made into the caller's list) and its name.
void MakeButtonGlyphs(vcl::TButton* button, const kelbo::TCategory& entry, vcl::TImageList* list);

// ---- Entry menus
// Menu item tag -> entry id, one map per menu, kept by the menu's window.
using TEntryMenuMap = std::map<int, uint64_t>;

// Fills the pop-up menu with the tree of a directory (rootId: a DirectoryKind or an
// entry id): the first item chooses the whole root, captioned as given; an entry with
// children is a sub-menu (itself, a separator, its children). Without force a menu
// whose map is not empty is left as it was.
void BuildEntryMenu(bool force, kelbo::TKelboDB& db, uint64_t rootId, vcl::TPopupMenu* menu,
                    const vcl::TNotifyEvent& click, const std::u16string& caption, TEntryMenuMap& map,
                    const vcl::TMenuDrawItemEvent& draw);
// Adds the items of one parent below parentItem; counter numbers the tags (1, 2, ...).
void AddEntryMenuItems(kelbo::TKelboDB& db, uint64_t parentId, vcl::TMenuItem* parentItem,
                       const vcl::TNotifyEvent& click, const std::u16string& caption, TEntryMenuMap& map, int& counter,
                       const vcl::TMenuDrawItemEvent& draw);
// The directory entries whose parent is parentId, with their texts, in display order.
kelbo::TCategories ChildEntries(kelbo::TKelboDB& db, uint64_t parentId);

// Painters of owner-drawn menu items (nothing without an item).
void DrawEntryMenuItem(vcl::TMenuItem* item, vcl::TCanvas* canvas, const vcl::TRect& rect, bool selected,
                       TEntryMenuMap& map);
// A two-line item: caption above, its hint below (autocomplete history).
void DrawHistoryMenuItem(kelbo::TKelboDB& db, vcl::TMenuItem* item, vcl::TCanvas* canvas, const vcl::TRect& rect,
                         bool selected, TEntryMenuMap& map);
// A grey title row (caption "-", the title as hint).
void DrawTitleMenuItem(vcl::TMenuItem* item, vcl::TCanvas* canvas, const vcl::TRect& rect);
// Gives the item the look of a history entry (DrawHistoryMenuItem with the map, 34
// pixels high when it has a hint, at least 220 wide) or of a title (24 high); the map
// must outlive the item.
void SetHistoryItemDrawing(vcl::TMenuItem* item, kelbo::TKelboDB& db, TEntryMenuMap& map);
void SetTitleItemDrawing(vcl::TMenuItem* item);

// Lets the user choose a folder; `path` holds the folder to preselect (may be empty)
// and, after true, the chosen one.
bool SelectFolder(const std::u16string& title, std::u16string& path);
