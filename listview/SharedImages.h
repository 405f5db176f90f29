#pragma once
// Pictures shared by the windows: the skin bitmaps and the entry icons.
//
// The progress-bar skin is an 84 x 60 bitmap with strips at fixed places, in three
// bands (rows 0..23, 24..39, 40..59): x 0..2 the left end of the empty bar, 2..20 its
// middle, 83..84 its right end, 42..62 the fill, 22..42 the over-limit part (red) and
// 62..83 the over-limit part of the other colour (blue). Printing copies one-pixel
// columns of rows 2..21: x 10 the track, 50 the fill, 30 the red and 70 the blue part.
//
// The entry icons (categories, accounts, users) are two image lists that the main
// window hands over at start-up: the small (16-pixel pictures in 18-pixel cells) and
// the large (24-pixel) ones.
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <cstdint>
#include <string>

// The progress-bar skin, painted on first use; never null.
vcl::TBitmap* GetProgressBarSkin();

// The shared entry icons (not owned; null until set).
void SetSharedEntryIcons(vcl::TImageList* smallIcons, vcl::TImageList* largeIcons);
vcl::TImageList* GetSmallEntryIcons();
vcl::TImageList* GetLargeEntryIcons();

// An entry's picture at the left edge of the rectangle, vertically centred: its icon
// from the small or large entry icons when the index is not 0; otherwise, for an id
// other than 0, its badge (DrawEntryBadge); nothing for id 0 without an icon. The
// caller draws the caption.
void DrawEntryIconText(vcl::TCanvas& canvas, const vcl::TRect& r, int32_t iconIndex, const std::u16string& name,
                       uint64_t id, bool small);

// The badge of an entry without an icon, the same in lists, pickers and menus.
// Up to two initials of a name, upper case: the first letters of its longest words
// ("Home Rent" HR, "Bank of Europe" BE, "Car" C).
std::u16string EntryInitials(const std::u16string& name);
// The fill colour of the badge of an entry.
vcl::TColor EntryBadgeColor(uint64_t entryId);
// A disc of that colour with the initials in white, in the square of this diameter at
// (left, top); its rim blends into the canvas brush colour. Brush, pen and font are
// restored.
void DrawEntryBadge(vcl::TCanvas& canvas, int left, int top, int diameter, const std::u16string& name, uint64_t id,
                    bool small);
