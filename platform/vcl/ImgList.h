#pragma once
// Image lists. The pictures of a named list come from one table (IconTable.cpp) that
// maps (list name, index) to an icon of the installed icon theme; an index the table
// does not name, or an icon that is not installed, draws nothing. Pictures can also
// be added at run time from bitmaps.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

namespace detail {
struct ImageListImpl;
}

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner, int width = 16, int height = 16);
    ~TImageList() override;
    // A list of the owner's, named, holding the icon set's pictures at size x size.
    static TImageList* FromIconSet(TComponent* owner, const std::u16string& name, const std::u16string& iconSet,
                                   int size = 16);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // New size; pictures are scaled when drawn.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }

    // Fills the list from the icon table's list of that name (replacing what it held).
    void LoadIconSet(const std::u16string& listName);
    const std::u16string& IconSet() const { return iconSet_; }

    int Count() const;
    // Adds a copy of the bitmap; pixels of `transparent` (clNone: none) become clear.
    int Add(const TBitmap& bitmap, TColor transparent = clNone);
    void Clear();

    // Draws picture `index` with its top-left at (x, y); nothing for an index the list
    // does not hold or whose icon is missing. A canvas recorder sees a Draw call whose
    // text is "<IconSet>#<index>".
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;
    // Whether picture `index` exists and has an installed icon.
    bool HasImage(int index) const;

    detail::ImageListImpl& Impl() const { return *impl_; }

private:
    int width_;
    int height_;
    std::u16string iconSet_;
    std::unique_ptr<detail::ImageListImpl> impl_;
};

// One row of the icon table: picture `index` of list `list` is theme icon `icon`.
struct TIconEntry {
    const char* list;
    int index;
    const char* icon;
};
// The whole table, and the icon theme it refers to.
const std::vector<TIconEntry>& IconTable();
const char* IconThemeName();
// Whether the theme icon is installed.
bool IconInstalled(const char* icon);

// ---- The entry-icon catalogue (EntryIconTable.cpp): the pictures 1..1600 of the two
// shared entry-icon lists, "CategoriesIcons16" and "CategoriesIcons24", which
// LoadIconSet fills from it (index 0 stays empty: no icon). An icon is one glyph of
// the emoji font, drawn to the list's size.
constexpr int kEntryIconCount = 1600;
struct TEntryIcon {
    int group;         // position of its group in EntryIconGroups()
    int index;         // the icon index entries store
    const char* glyph; // UTF-8
};
struct TEntryIconGroup {
    int textId;        // translation id of the name
    const char* name;  // English name
    int icon;          // the index of the group's own icon (one of its members)
    int count;         // how many icons it holds
};
// Every icon, group by group in the picker's order.
const std::vector<TEntryIcon>& EntryIconCatalogue();
const std::vector<TEntryIconGroup>& EntryIconGroups();
// The font family the glyphs come from.
const char* EntryIconFontName();
// Whether the installed font draws the glyph as one picture.
bool EntryGlyphInstalled(const char* glyph);
// Whether the image list name is one of the two entry-icon lists.
bool IsEntryIconList(const std::u16string& listName);

} // namespace vcl
