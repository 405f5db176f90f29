/*
 * Builds a virtual tree's header from a saved column layout and stores sort state, column order
 * and widths through the settings storage under a caller-given section. It also scales visible
 * columns to a page width for printing and wires the header and row events of a list tree. In the
 * wired events, a left click goes to VTSortByHeaderClick, which stores the sort state, re-sorts
 * and re-stripes; drags and resizes store order and width. The section is asked for on every
 * event, so an empty section turns storing off.
 */
#include "listview/VTHeader.h"
#include "listview/VTPaint.h"
#include "platform/vcl/SysUtils.h"
#include "platform/rtl/Text.h"
#include "services/SharedHeaderConstants.h"

#include <algorithm>
#include <memory>

namespace VTUtils {

void VTSetupHeaderColumns(vt::TBaseVirtualTree& tree, const std::vector<Settings::TColumn>& layout,
                          int32_t sortColumnId, int32_t autoSizeColumnId)
{
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    // Adding columns between BeginUpdate and EndUpdate avoids recomputing per column. Positions
    // are set after EndUpdate.
    columns.BeginUpdate();
    columns.Clear();
    int sortIndex = -1;
    int autoSizeIndex = -1;
    // Only layout record 0 gets a minimum width of 150, even when it is hidden and added among the
    // later columns. The lambda returns the new column's index.
    auto add = [&](const Settings::TColumn& c, bool first, bool shown) {
        vt::TVirtualTreeColumn* column = columns.Add();
        column->SetTag(c.Id);
        column->SetMinWidth(first ? 150 : 24);
        column->SetWidth(c.Width);
        column->SetStyle(vt::TVirtualTreeColumnStyle::vsOwnerDraw);
        column->SetAlignment(c.RightAligned ? vcl::TAlignment::taRightJustify : vcl::TAlignment::taLeftJustify);
        column->SetText(c.Caption);
        const vt::TVTColumnOptions options = column->Options();
        column->SetOptions(shown ? (options | vt::coVisible) : (options & ~vt::coVisible));
        return column->Index();
    };
    // Hidden and unavailable records are kept aside and appended after every shown one, so shown
    // columns take indexes 0..k-1 in layout order.
    std::vector<size_t> aside;
    for (size_t i = 0; i < layout.size(); ++i) {
        const Settings::TColumn& c = layout[i];
        if (c.Visible && !c.Unavailable) {
            const int index = add(c, i == 0, true);
            // When ids repeat, the first shown match wins.
            if (c.Id == sortColumnId && sortIndex < 0)
                sortIndex = index;
            if (c.Id == autoSizeColumnId && autoSizeIndex < 0)
                autoSizeIndex = index;
        } else {
            aside.push_back(i);
        }
    }
    for (size_t i : aside)
        add(layout[i], i == 0, false);
    // The sort column is the matching shown index, else column 0, else NoColumn when the header
    // has no columns. If the id is not shown, column 0 is the first shown column, or a hidden one
    // when none is shown.
    tree.Header().SetSortColumn(columns.Count() > 0 ? (sortIndex >= 0 ? sortIndex : 0) : vt::NoColumn);
    vt::TVTHeader& header = tree.Header();
    // An index of -1 also clears hoAutoResize, so every column keeps its stored width.
    header.SetAutoSizeIndex(autoSizeIndex);
    header.SetOptions(autoSizeIndex >= 0 ? (header.Options() | vt::hoAutoResize) : (header.Options() & ~vt::hoAutoResize));
    columns.EndUpdate();
    // Display order is reset to index order, which drops any earlier drag.
    for (int i = 0; i < columns.Count(); ++i)
        columns.Items(i)->SetPosition(i);
}

int32_t VTReadSortColumnId(const std::u16string& section)
{
    return GetSettingsStorage().ReadInteger(section, kKeySortIndex, 0);
}

vt::TSortDirection VTReadSortDirection(const std::u16string& section)
{
    // Only 1 means ascending; a missing key reads 0 and gives descending.
    return GetSettingsStorage().ReadInteger(section, kKeySortOrder, 0) == 1 ? vt::TSortDirection::sdAscending
                                                                            : vt::TSortDirection::sdDescending;
}

void VTWriteSortState(vt::TBaseVirtualTree& tree, const std::u16string& section)
{
    const vt::TVTHeader& header = tree.Header();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    settings.WriteInteger(section, kKeySortOrder, header.SortDirection() == vt::TSortDirection::sdAscending ? 1 : 0);
    // The sort column id is written only when Items yields a column for the header's sort index.
    if (const vt::TVirtualTreeColumn* c = header.Columns().Items(header.SortColumn()))
        settings.WriteInteger(section, kKeySortIndex, static_cast<int32_t>(c->Tag()));
}

void VTWriteColumnOrder(vt::TBaseVirtualTree& tree, const std::u16string& section)
{
    const vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const vt::TVirtualTreeColumn* c = columns.Items(i);
        // The key is kKeyColumnsOrder followed by the tag as text; the value is the column's
        // display position.
        GetSettingsStorage().WriteInteger(section, kKeyColumnsOrder + rtl::IntToText(c->Tag()), c->Position());
    }
}

void VTWriteColumnWidth(vt::TBaseVirtualTree& tree, const std::u16string& section, int column)
{
    if (const vt::TVirtualTreeColumn* c = tree.Header().Columns().Items(column))
        GetSettingsStorage().WriteColumnWidth(section, static_cast<int32_t>(c->Tag()), c->Width());
}

std::vector<Settings::TColumn> VTMakePrintColumns(vt::TBaseVirtualTree& tree, int pageWidth, int margin,
                                                  const std::function<std::u16string(int32_t)>& caption)
{
    const vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    // Widths are summed in 64 bits, so printable * width below cannot overflow. For example,
    // visible widths 100 and 300 on a 1000-wide page with margin 50 give printable 900 and widths
    // 900*100/400 = 225 and 675.
    int64_t total = 0;
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.Items(i)->Visible())
            total += columns.Items(i)->Width();
    // Margins larger than the page give a printable width of 0, not a negative one.
    const int64_t printable = std::max(0, pageWidth - 2 * margin);
    std::vector<Settings::TColumn> out;
    for (int i = 0; i < columns.Count(); ++i) {
        const vt::TVirtualTreeColumn* c = columns.Items(i);
        if (!c->Visible())
            continue;
        Settings::TColumn p;
        p.Id = static_cast<int32_t>(c->Tag());
        // Order counts only visible columns, so print columns are numbered 0, 1, 2… in header
        // order.
        p.Order = static_cast<int32_t>(out.size());
        p.Visible = 1;
        p.Width = total > 0 ? static_cast<int32_t>(printable * c->Width() / total) : 0;
        p.RightAligned = c->Alignment() == vcl::TAlignment::taRightJustify;
        // Without a caption function, the header's own text is used.
        p.Caption = caption ? caption(p.Id) : c->Text();
        out.push_back(std::move(p));
    }
    return out;
}

void VTSortByHeaderClick(vt::TBaseVirtualTree& tree, int column, const std::u16string& section)
{
    vt::TVTHeader& header = tree.Header();
    if (column < 0 || column >= header.Columns().Count())
        return;
    // A new column keeps the current direction; clicking the sort column again flips it.
    if (column != header.SortColumn())
        header.SetSortColumn(column);
    else
        header.SetSortDirection(header.SortDirection() == vt::TSortDirection::sdAscending
                                    ? vt::TSortDirection::sdDescending
                                    : vt::TSortDirection::sdAscending);
    if (!section.empty())
        VTWriteSortState(tree, section);
    // The tree is sorted after the state is stored; stripes are then reassigned from the top in
    // the new row order.
    tree.SortTree(column, header.SortDirection());
    bool stripe = true;
    VTAssignStripes(tree, nullptr, stripe);
    tree.Invalidate();
}

void VTWireListHeader(vt::TBaseVirtualTree& tree, TVTListHeader list)
{
    // One shared copy of the callbacks serves every handler and lives as long as any handler does.
    auto shared = std::make_shared<TVTListHeader>(std::move(list));
    vt::TBaseVirtualTree* t = &tree;
    tree.OnHeaderClick = [t, shared](vt::TVTHeader*, const vt::TVTHeaderHitInfo& hit) {
        if (hit.Button == vcl::TMouseButton::mbRight) {
            if (shared->customize)
                shared->customize();
        } else if (hit.Button == vcl::TMouseButton::mbLeft) {
            VTSortByHeaderClick(*t, hit.Column, shared->section());
        }
    };
    // The order is written before rebuild, so the rebuilt list reads the new order.
    tree.OnHeaderDragged = [t, shared](vt::TVTHeader*, int, int) {
        const std::u16string section = shared->section();
        if (section.empty())
            return;
        VTWriteColumnOrder(*t, section);
        if (shared->rebuild)
            shared->rebuild();
    };
    tree.OnColumnResize = [t, shared](vt::TVTHeader*, int column) {
        const std::u16string section = shared->section();
        if (!section.empty() && column >= 0 && column < t->Header().Columns().Count())
            VTWriteColumnWidth(*t, section, column);
    };
    // Asks for the text element so that OnAdvancedHeaderDraw is called to paint every caption.
    tree.OnHeaderDrawQueryElements = [](vt::TVTHeader*, vt::THeaderPaintInfo&, vt::THeaderPaintElements& elements) {
        elements |= vt::hpeText;
    };
    tree.OnAdvancedHeaderDraw = [shared](vt::TVTHeader*, vt::THeaderPaintInfo& info, vt::THeaderPaintElements elements) {
        if (!(elements & vt::hpeText) || !info.Column || !info.TargetCanvas)
            return;
        vcl::TCanvas& canvas = *info.TargetCanvas;
        const vcl::TRect& r = info.PaintRectangle;
        // A caption wider than its column is cut with "…" instead of running over the
        // neighbouring caption.
        const std::u16string caption =
            VTFitText(canvas, shared->caption(static_cast<int32_t>(info.Column->Tag())), std::max(0, r.Width() - 4));
        canvas.Brush().SetStyle(vcl::TBrushStyle::bsClear);
        // Vertical centring is clamped so a caption never starts above the rectangle.
        const int y = r.Top + std::max(0, (r.Height() - canvas.TextHeight(caption)) / 2);
        if (info.Column->Alignment() == vcl::TAlignment::taRightJustify)
            canvas.TextOut(r.Right - 2 - canvas.TextWidth(caption), y, caption);
        else
            canvas.TextOut(r.Left + 2, y, caption);
    };
    // Stripes are reassigned from the top because expanding or collapsing changes which rows are
    // visible and their order.
    auto restripe = [t](vt::TBaseVirtualTree*, vt::PVirtualNode) {
        bool stripe = true;
        VTAssignStripes(*t, nullptr, stripe);
        t->Invalidate();
    };
    tree.OnExpanded = restripe;
    tree.OnCollapsed = restripe;
    // The first cell and the typed text are compared over the shorter length, without case. For
    // example, "ba" against "Bank" gives 0, and so does "Bankx", since only "Bank" is compared.
    // Rows with no data or no cells leave the result unchanged.
    tree.OnIncrementalSearch = [t](vt::TBaseVirtualTree*, vt::PVirtualNode node, const std::u16string& text,
                                   int& result) {
        const VTRow* row = VTGetRow(*t, node);
        if (!row || row->cells.empty())
            return;
        const std::u16string& cell = row->cells.front().text;
        const size_t n = std::min(text.size(), cell.size());
        result = vcl::AnsiCompareText(cell.substr(0, n), text.substr(0, n));
    };
}

} // namespace VTUtils
