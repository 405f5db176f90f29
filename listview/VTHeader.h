#pragma once
// A list's header from its saved column layout, the layout's sort state, and the print
// columns of a list.
#include "listview/VTUtils.h"
#include "services/SettingsStorage.h"

#include <functional>
#include <string>
#include <vector>

namespace VTUtils {

// Rebuilds the header: the shown and available columns of the layout first, in its
// order and visible; then the others, hidden. Tag = column id, width from the layout,
// minimum width 150 for the layout's first record and 24 for the others, owner-drawn,
// right-aligned by the flag, caption as the column's text. The sort column is the
// shown column with `sortColumnId`, else the first column. Positions equal indexes.
// The shown column with `autoSizeColumnId` (a list's name or description column)
// takes the width the others leave (hoAutoResize); its stored width only counts while
// the list is too narrow for the rest. No such column shown: every column keeps its
// stored width.
void VTSetupHeaderColumns(vt::TBaseVirtualTree& tree, const std::vector<Settings::TColumn>& layout,
                          int32_t sortColumnId, int32_t autoSizeColumnId = -1);

// Sort state of a list in its column section: "SortIndex" (a column id, default 0) and
// "SortOrder" (1 ascending; anything else descending).
int32_t VTReadSortColumnId(const std::u16string& section);
vt::TSortDirection VTReadSortDirection(const std::u16string& section);
// Writes the header's sort column (its tag) and direction.
void VTWriteSortState(vt::TBaseVirtualTree& tree, const std::u16string& section);
// After the user dragged a column: "ColumnsOrder_" + tag = its position, for every column.
void VTWriteColumnOrder(vt::TBaseVirtualTree& tree, const std::u16string& section);
// After the user resized a column: "ColumnWidth_" + tag = its width.
void VTWriteColumnWidth(vt::TBaseVirtualTree& tree, const std::u16string& section, int column);

// The print columns of a list: its visible header columns in header order, each as wide
// as trunc((page width - 2 m) * column width / sum of the visible widths), with the
// caption the list gives its id and the right-aligned flag. A header whose visible
// columns have no width at all gives every column the width 0 (nothing is divided by 0).
std::vector<Settings::TColumn> VTMakePrintColumns(vt::TBaseVirtualTree& tree, int pageWidth, int margin,
                                                  const std::function<std::u16string(int32_t)>& caption);

// What a list tells the header events wired by VTWireListHeader.
struct TVTListHeader {
    // The caption of a column id (drawn by the list, translated).
    std::function<std::u16string(int32_t columnId)> caption;
    // The list's column section; empty while the list is unbound (nothing is stored).
    std::function<std::u16string()> section;
    // A right click on the header: the list's column chooser.
    std::function<void()> customize;
    // After the user dragged a column (the order is already stored): the list reloads
    // its layout and asks to be filled again.
    std::function<void()> rebuild;
};

// Wires the header of a list tree as every list has it: the captions drawn from the
// list's caption function, a left click on a column sorts by it (the sort column's
// direction flips, another column keeps the direction) and stores the sort state, a
// right click opens the column chooser, a dragged column stores the order and
// rebuilds, a resized column stores its width. Clicks and resizes of an index outside
// the header do nothing. Also the rows' events that go with it: the stripes anew after
// every expand and collapse, and the incremental search (a row's first cell compared
// without case with the typed text, over the shorter length).
void VTWireListHeader(vt::TBaseVirtualTree& tree, TVTListHeader list);
// The left click of VTWireListHeader alone (also for tests).
void VTSortByHeaderClick(vt::TBaseVirtualTree& tree, int column, const std::u16string& section);

} // namespace VTUtils
