#pragma once
// The rows of a list tree as text, for the list tests: a row's caption, the tree as an
// indented outline, the row of a caption and the text of a cell.
#include "listview/VTUtils.h"
#include "platform/rtl/Utf.h"

#include <string>

namespace testing_support {

// The caption of a row: its name cell, else its first visible cell (a chip's name when
// that cell shows chips only); empty for a node without a row.
inline std::u16string RowCaption(const vt::TBaseVirtualTree& tree, vt::PVirtualNode node, int32_t nameColumn)
{
    const VTUtils::VTRow* r = VTUtils::VTGetRow(tree, node);
    if (!r)
        return u"";
    if (const VTUtils::VTColumn* c = VTUtils::VTCellOf(*r, nameColumn); c && !c->text.empty())
        return c->text;
    for (const VTUtils::VTColumn& c : r->cells)
        if (c.visible)
            return c.chips.empty() || !c.text.empty() ? c.text : c.chips.front().name;
    return u"";
}

// The rows beneath the parent as indented captions, one line a row, " (grey)" after a
// greyed row.
inline std::string TreeOutline(const vt::TBaseVirtualTree& tree, int32_t nameColumn, vt::PVirtualNode parent = nullptr,
                               int depth = 0)
{
    std::string out;
    for (vt::PVirtualNode c = tree.GetFirstChild(parent); c; c = c->NextSibling) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + rtl::ToUtf8(RowCaption(tree, c, nameColumn));
        if (const VTUtils::VTRow* r = VTUtils::VTGetRow(tree, c); r && r->greyed)
            out += " (grey)";
        out += "\n";
        out += TreeOutline(tree, nameColumn, c, depth + 1);
    }
    return out;
}

// The first row, in tree order, with the caption; null when none.
inline vt::PVirtualNode FindRowByCaption(const vt::TBaseVirtualTree& tree, int32_t nameColumn,
                                         const std::u16string& caption)
{
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (RowCaption(tree, n, nameColumn) == caption)
            return n;
    return nullptr;
}

// The text of a row's cell; "<no cell>" for a node without a row or a row without the
// cell.
inline std::u16string CellText(const vt::TBaseVirtualTree& tree, vt::PVirtualNode node, int32_t column)
{
    const VTUtils::VTRow* r = node ? VTUtils::VTGetRow(tree, node) : nullptr;
    const VTUtils::VTColumn* c = r ? VTUtils::VTCellOf(*r, column) : nullptr;
    return c ? c->text : u"<no cell>";
}

} // namespace testing_support
