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
    // does not hold or whose icon is missing.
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

} // namespace vcl
