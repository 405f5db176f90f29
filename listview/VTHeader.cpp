#include "listview/VTHeader.h"
#include "platform/rtl/Text.h"
#include "services/SharedHeaderConstants.h"

namespace VTUtils {

void VTSetupHeaderColumns(vt::TBaseVirtualTree& tree, const std::vector<Settings::TColumn>& layout,
                          int32_t sortColumnId, int32_t autoSizeColumnId)
{
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    columns.BeginUpdate();
    columns.Clear();
    int sortIndex = -1;
    int autoSizeIndex = -1;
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
    std::vector<size_t> aside;
    for (size_t i = 0; i < layout.size(); ++i) {
        const Settings::TColumn& c = layout[i];
        if (c.Visible && !c.Unavailable) {
            const int index = add(c, i == 0, true);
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
    tree.Header().SetSortColumn(columns.Count() > 0 ? (sortIndex >= 0 ? sortIndex : 0) : vt::NoColumn);
    vt::TVTHeader& header = tree.Header();
    header.SetAutoSizeIndex(autoSizeIndex);
    header.SetOptions(autoSizeIndex >= 0 ? (header.Options() | vt::hoAutoResize) : (header.Options() & ~vt::hoAutoResize));
    columns.EndUpdate();
    for (int i = 0; i < columns.Count(); ++i)
        columns.Items(i)->SetPosition(i);
}

int32_t VTReadSortColumnId(const std::u16string& section)
{
    return GetSettingsStorage().ReadInteger(section, kKeySortIndex, 0);
}

vt::TSortDirection VTReadSortDirection(const std::u16string& section)
{
    return GetSettingsStorage().ReadInteger(section, kKeySortOrder, 0) == 1 ? vt::TSortDirection::sdAscending
                                                                            : vt::TSortDirection::sdDescending;
}

void VTWriteSortState(vt::TBaseVirtualTree& tree, const std::u16string& section)
{
    const vt::TVTHeader& header = tree.Header();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    settings.WriteInteger(section, kKeySortOrder, header.SortDirection() == vt::TSortDirection::sdAscending ? 1 : 0);
    if (const vt::TVirtualTreeColumn* c = header.Columns().Items(header.SortColumn()))
        settings.WriteInteger(section, kKeySortIndex, static_cast<int32_t>(c->Tag()));
}

void VTWriteColumnOrder(vt::TBaseVirtualTree& tree, const std::u16string& section)
{
    const vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const vt::TVirtualTreeColumn* c = columns.Items(i);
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
    int64_t total = 0;
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.Items(i)->Visible())
            total += columns.Items(i)->Width();
    const int64_t printable = std::max(0, pageWidth - 2 * margin);
    std::vector<Settings::TColumn> out;
    for (int i = 0; i < columns.Count(); ++i) {
        const vt::TVirtualTreeColumn* c = columns.Items(i);
        if (!c->Visible())
            continue;
        Settings::TColumn p;
        p.Id = static_cast<int32_t>(c->Tag());
        p.Order = static_cast<int32_t>(out.size());
        p.Visible = 1;
        p.Width = total > 0 ? static_cast<int32_t>(printable * c->Width() / total) : 0;
        p.RightAligned = c->Alignment() == vcl::TAlignment::taRightJustify;
        p.Caption = caption ? caption(p.Id) : c->Text();
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace VTUtils
