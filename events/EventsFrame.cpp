// The events list frame: its controls, binding to a host, modes, captions, the
// columns and their header, printing, the filter bar and buttons panel, and its
// message map.
#include "events/EventsFrame.h"

#include "listview/ColumnsForm.h"
#include "listview/SharedImages.h"
#include "listview/VTHeader.h"
#include "listview/VTPaint.h"
#include "listview/VTPrint.h"
#include "listview/VTTotals.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Printers.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;

namespace {

// A 26-pixel button on a 32-pixel step leaves a 6-pixel gap between buttons.
constexpr int kButtonHeight = 26;
constexpr int kButtonStep = 32;

TEventEditor& Editor()
{
    // A function-local static, so the editor set by SetEventEditor is shared by every frame.
    static TEventEditor editor;
    return editor;
}

} // namespace

void SetEventEditor(TEventEditor editor) { Editor() = std::move(editor); }

uint64_t RunEventEditor(TComponent* owner, const TEventEditRequest& request)
{
    // Without a registered editor nothing is edited and 0 is returned.
    return Editor() ? Editor()(owner, request) : 0;
}

TEventsFrame::TEventsFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"EventsFrame");
    // The controls must exist before the menus, the wiring and the filter bar: WireTree uses
    // EventMenu, and the filter bar is built into FilterPanel.
    BuildControls();
    BuildMenus();
    WireTree();
    FMonthNames.fill(u"");
    // English placeholders until Localize replaces them with translated names.
    FPriorityNames = {u"Very low", u"Low", u"Medium", u"Hi", u"Very hi"};
    FStatusNames = {u"Failed", u"In progress", u"Completed"};
    FFilters = listpanels::MakeFilterBar(FilterPanel);
}

TEventsFrame::~TEventsFrame()
{
    // Tree events may fire while the controls go; nothing of the frame is used then.
    if (EventsTree) {
        EventsTree->OnFocusChanged = nullptr;
        EventsTree->OnExpanded = nullptr;
        EventsTree->OnCollapsed = nullptr;
    }
}

void TEventsFrame::BuildControls()
{
    SetBounds(0, 0, 800, 500);

    auto icons = [this](const std::u16string& name, const std::u16string& set) {
        return TImageList::FromIconSet(this, name, set);
    };
    // Each list is built from a named icon set and owned by the frame.
    EventIcons = icons(u"EventIcons", u"EventIcons");
    PriorityIcons = icons(u"PriorityIcons", u"EventPriorityIcons");
    StatusIcons = icons(u"StatusIcons", u"EventStatusIcons");
    ButtonIcons = icons(u"ButtonIcons", u"EventButtonIcons");

    ButtonsPanel = new TPanel(this);
    ButtonsPanel->SetName(u"ButtonsPanel");
    ButtonsPanel->SetParent(this);
    ButtonsPanel->SetBounds(680, 0, 120, 500);
    ButtonsPanel->SetAlign(TAlign::alRight);
    ButtonsPanel->SetAlignWithMargins(true);
    ButtonsPanel->SetMargins(8, 0, 0, 0);
    ButtonsPanel->SetBevelOuter(TBevelCut::bvNone);

    LeftPanel = new TPanel(this);
    LeftPanel->SetName(u"LeftPanel");
    LeftPanel->SetParent(this);
    LeftPanel->SetBounds(0, 0, 672, 500);
    LeftPanel->SetAlign(TAlign::alClient);
    LeftPanel->SetBevelOuter(TBevelCut::bvNone);

    FilterPanel = new TPanel(LeftPanel);
    FilterPanel->SetName(u"FilterPanel");
    FilterPanel->SetParent(LeftPanel);
    FilterPanel->SetBounds(0, 0, 672, 40);
    FilterPanel->SetAlign(TAlign::alTop);
    FilterPanel->SetAlignWithMargins(true);
    FilterPanel->SetMargins(0, 0, 0, 6);
    FilterPanel->SetBevelOuter(TBevelCut::bvNone);
    // Hidden until ShowFilterPanel shows it; FilterValues reads the bar only while it is visible.
    FilterPanel->SetVisible(false);

    EventsTree = new vt::TVirtualDrawTree(this);
    EventsTree->SetName(u"EventsTree");
    EventsTree->SetParent(LeftPanel);
    EventsTree->SetBounds(0, 46, 672, 454);
    EventsTree->SetAlign(TAlign::alClient);
    VTInitTree(*EventsTree);
    EventsTree->SetDefaultNodeHeight(25);
    vt::TVTHeader& header = EventsTree->Header();
    header.SetHeight(22);
    header.SetOptions(vt::hoVisible | vt::hoOwnerDraw | vt::hoHotTrack | vt::hoColumnResize | vt::hoDrag |
                      vt::hoShowSortGlyphs);
    EventsTree->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect | vt::toRightClickSelect);
    EventsTree->SetMiscOptions(vt::toFullRowDrag | vt::toToggleOnDblClick | vt::toWheelPanning);
    EventsTree->SetPaintOptions(vt::toShowButtons | vt::toShowRoot | vt::toShowDropmark | vt::toAlwaysHideSelection |
                                vt::toUseExplorerTheme | vt::toHideFocusRect | vt::toThemeAware);
    EventsTree->SetDragType(vt::TVTDragType::dtVCL);
    EventsTree->SetIncrementalSearch(vt::TVTIncrementalSearch::isAll);

    Panel1 = new TPanel(ButtonsPanel);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(ButtonsPanel);
    // The panel is exactly four button steps high (128 pixels), so the actions panel sits right
    // below the fourth button.
    Panel1->SetBounds(0, 0, 120, 4 * kButtonStep);
    Panel1->SetAlign(TAlign::alTop);
    Panel1->SetBevelOuter(TBevelCut::bvNone);
    auto button = [this](const std::u16string& name, int index, int image) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(Panel1);
        // Button number i is placed at i × 32 pixels, e.g. Delete at 96.
        b->SetBounds(0, index * kButtonStep, 120, kButtonHeight);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        return b;
    };
    BtAdd = button(u"BtAdd", 0, EventButtonIcon::Add);
    BtCopy = button(u"BtCopy", 1, EventButtonIcon::Copy);
    BtEdit = button(u"BtEdit", 2, EventButtonIcon::Edit);
    BtDelete = button(u"BtDelete", 3, EventButtonIcon::Delete);
    BtAdd->OnClick = [this](TObject*) { BtMenuAddClick(); };
    BtCopy->OnClick = [this](TObject*) { BtMenuCopyClick(); };
    BtEdit->OnClick = [this](TObject*) { BtMenuEditClick(); };
    BtDelete->OnClick = [this](TObject*) { BtMenuDeleteClick(); };

    // The slot of the bulk-actions panel, below the buttons.
    ActionsPanel = new TPanel(ButtonsPanel);
    ActionsPanel->SetName(u"ActionsPanel");
    ActionsPanel->SetParent(ButtonsPanel);
    ActionsPanel->SetBounds(0, 4 * kButtonStep, 120, 200);
    ActionsPanel->SetAlign(TAlign::alTop);
    ActionsPanel->SetAlignWithMargins(true);
    ActionsPanel->SetMargins(0, 8, 0, 0);
    ActionsPanel->SetBevelOuter(TBevelCut::bvNone);
    // The actions panel is treated as optional; every use of FrameActions1 checks it first.
    FrameActions1 = listpanels::MakeActionsPanel(ActionsPanel);
    ActionsPanel->SetVisible(false);

    BtClose = new TButton(this);
    BtClose->SetName(u"BtClose");
    BtClose->SetParent(ButtonsPanel);
    BtClose->SetBounds(0, 470, 120, kButtonHeight);
    BtClose->SetAlign(TAlign::alBottom);
    BtClose->SetImages(ButtonIcons);
    BtClose->SetImageIndex(EventButtonIcon::Close);
    BtClose->SetCancel(true);
    BtClose->SetModalResult(11);
    // Hidden until Init asks for a close button.
    BtClose->SetVisible(false);
}

void TEventsFrame::BuildMenus()
{
    EventMenu = new TPopupMenu(this);
    EventMenu->SetName(u"EventMenu");
    EventMenu->SetImages(ButtonIcons);
    auto item = [this](const std::u16string& name, const std::u16string& caption, int image) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetImageIndex(image);
        EventMenu->Items()->Add(i);
        return i;
    };
    BtApply = item(u"BtApply", u"Apply now", EventButtonIcon::ApplyNow);
    // A "-" caption makes the item a separator.
    item(u"N1", u"-", -1);
    BtMenuAdd = item(u"BtMenuAdd", u"Add", EventButtonIcon::Add);
    BtMenuCopy = item(u"BtMenuCopy", u"Copy", EventButtonIcon::Copy);
    BtMenuEdit = item(u"BtMenuEdit", u"Edit", EventButtonIcon::Edit);
    BtMenuDelete = item(u"BtMenuDelete", u"Delete", EventButtonIcon::Delete);
    item(u"N2", u"-", -1);
    BtExpandAll = item(u"BtExpandAll", u"Expand all", EventButtonIcon::ExpandAll);
    BtCollapseAll = item(u"BtCollapseAll", u"Collapse all", EventButtonIcon::CollapseAll);
    // Hidden, so "Apply now" is never offered from the menu as built here.
    BtApply->SetVisible(false);
    BtApply->OnClick = [this](TObject*) { BtApplyClick(); };
    BtMenuAdd->OnClick = [this](TObject*) { BtMenuAddClick(); };
    BtMenuCopy->OnClick = [this](TObject*) { BtMenuCopyClick(); };
    BtMenuEdit->OnClick = [this](TObject*) { BtMenuEditClick(); };
    BtMenuDelete->OnClick = [this](TObject*) { BtMenuDeleteClick(); };
    BtExpandAll->OnClick = [this](TObject*) { VTExpandAll(*EventsTree); };
    BtCollapseAll->OnClick = [this](TObject*) { VTCollapseAll(*EventsTree); };
}

void TEventsFrame::WireTree()
{
    vt::TVirtualDrawTree* tree = EventsTree;
    tree->OnDrawNode = VTDrawEvent();
    tree->OnCompareNodes = VTCompareEvent();
    tree->OnGetSortKeys = VTSortKeysEvent();
    tree->OnFocusChanged = [this](vt::TBaseVirtualTree*, PVirtualNode, int) { UpdateCommandButtons(); };
    tree->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { UpdateCommandButtons(); };
    tree->OnGetPopupMenu = [this](vt::TBaseVirtualTree* sender, PVirtualNode node, int, const TPoint&, bool&,
                                  TPopupMenu*& menu) { menu = VTGetRow(*sender, node) ? EventMenu : nullptr; };
    // The header callbacks supply column captions, the settings section (empty while unbound),
    // column customizing, and a reset that clears the tree, reloads the layout and asks the host
    // to refresh.
    VTWireListHeader(*tree, {[this](int32_t id) { return ColumnCaption(id); },
                             [this] { return FBound ? ColumnSection() : std::u16string(); },
                             [this] { CustomizeColumns(); },
                             [this] {
                                 EventsTree->Clear();
                                 LoadColumnSettings();
                                 RefreshLater();
                             }});
    tree->OnDblClick = [this](TObject*) { BtMenuEditClick(); };
    tree->OnDragAllowed = [this](vt::TBaseVirtualTree*, PVirtualNode, int, bool& allowed) {
        // The handler only sets allowed to true and never clears it.
        if (DragAllowed())
            allowed = true;
    };
    tree->OnDragOver = [this](vt::TBaseVirtualTree*, TObject* source, TShiftState, vt::TDragState, const TPoint&,
                              vt::TDropMode, vt::TDropEffect&, bool& accept) { accept = DragOverAccepts(source); };
    tree->OnDragDrop = [this](vt::TBaseVirtualTree* sender, TObject*, TShiftState, const TPoint&, vt::TDropEffect&,
                              vt::TDropMode) { DropOn(sender->DropTargetNode()); };
}

// ---- binding and modes --------------------------------------------------------------------

void TEventsFrame::Init(HWND hostWindow, const std::u16string& section, bool embedded, bool showClose,
                        bool scheduled)
{
    // A second Init is ignored until Release.
    if (FBound)
        return;
    EventsTree->Header().Font().SetName(GetUiFontName());
    FScheduled = scheduled;
    FSection = section;
    FHostWindow = hostWindow;
    FDatabase = &GetDatabase();
    ButtonsPanel->SetVisible(!embedded);
    // The actions panel is shown only when it exists and the frame is not embedded.
    ActionsPanel->SetVisible(!embedded && FrameActions1);
    if (!embedded) {
        if (FrameActions1) {
            listpanels::TActionsPanelButtons shown;
            shown.categorize = shown.access = shown.rename = shown.eventStatus = shown.priority = true;
            FrameActions1->Init(Handle(), kelbo::dkEventCategories, shown);
        }
        BtClose->SetVisible(showClose);
    }
    // The layout id is reset, so the next FillTree checks the column layout again.
    FLayoutDatabaseId = 0;
    FFirstDay = FLastDay = kelbo::ADate::Today();
    FilterPanel->SetVisible(false);
    FSearchText.clear();
    if (FFilters) {
        listpanels::TFilterBarButtons shown;
        shown.category = shown.familyMember = shown.payee = shown.project = shown.tag = true;
        shown.search = shown.priority = shown.eventStatus = true;
        // The filter bar keeps its own settings in the frame's section with "_Filters" appended.
        FFilters->Init(Handle(), section + u"_Filters", kelbo::dkEventCategories, shown);
    }
    FBound = true;
}

void TEventsFrame::Release()
{
    if (!FBound)
        return;
    if (FrameActions1)
        FrameActions1->Detach();
    if (FFilters)
        FFilters->Detach();
    // With no host window, RefreshLater posts nothing; with no database, the show methods do
    // nothing.
    FHostWindow = 0;
    FDatabase = nullptr;
    FBound = false;
}

void TEventsFrame::Localize()
{
    if (!FBound)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    EventsTree->Font().SetSize(settings.FontSize);
    EventsTree->Header().Font().SetSize(settings.GetFontSize());
    for (size_t i = 0; i < FMonthNames.size(); ++i)
        FMonthNames[i] = Translate(static_cast<uint32_t>(100 + i), settings.FormatSettings.longMonthNames[i]);

    FTextAdministrator = Translate(26, u"Administrator");
    FTextAwaitingApproval = Translate(32001, u"Awaiting approval");
    FTextPage = Translate(1091, u"Page");
    BtAdd->SetCaption(Translate(4, u"Add"));
    BtCopy->SetCaption(Translate(10, u"Copy"));
    BtEdit->SetCaption(Translate(5, u"Edit"));
    BtDelete->SetCaption(Translate(6, u"Delete"));
    BtClose->SetCaption(Translate(8, u"Close"));
    BtApply->SetCaption(Translate(1086, u"Apply now"));
    BtMenuCopy->SetCaption(BtCopy->Caption());
    BtMenuEdit->SetCaption(BtEdit->Caption());
    BtMenuDelete->SetCaption(BtDelete->Caption());
    BtMenuAdd->SetCaption(BtAdd->Caption());
    BtExpandAll->SetCaption(Translate(23014, u"Expand all"));
    BtCollapseAll->SetCaption(Translate(23015, u"Collapse all"));
    FPriorityNames = {Translate(34008, u"Very low"), Translate(34009, u"Low"), Translate(34010, u"Medium"),
                      Translate(34011, u"Hi"), Translate(34012, u"Very hi")};
    FStatusNames = {Translate(34006, u"Failed"), Translate(34007, u"In progress"), Translate(34005, u"Completed")};
    FTextTasks = Translate(34013, u"Tasks");
    FTextEvents = Translate(58, u"Events");

    if (FrameActions1)
        FrameActions1->Localize();
    if (FFilters)
        FFilters->Localize();

    // The buttons column fits the longest caption.
    TCanvas& canvas = *Canvas();
    canvas.Font().Assign(Font());
    // Without an actions panel its button adds no width.
    const int categorize = FrameActions1 ? FrameActions1->CategorizeButtonWidth() : 0;
    // A hidden close button is left out, so it does not widen the column.
    TButton* close = BtClose->Visible() ? BtClose : nullptr;
    ButtonsPanel->SetWidth(listpanels::ButtonsColumnWidth(canvas, {BtAdd, BtCopy, BtEdit, BtDelete, close}, categorize));
    LayoutButtons();
}

void TEventsFrame::Resize()
{
    TFrame::Resize();
    LayoutButtons();
}

void TEventsFrame::LayoutButtons()
{
    if (Panel1)
        listpanels::StackButtons(*Panel1, {BtAdd, BtCopy, BtEdit, BtDelete}, kButtonHeight, kButtonStep);
}

// Grouping takes effect at the next FillTree; nothing is rebuilt here.
void TEventsFrame::SetContent(bool kindGroups, bool dayGroups)
{
    FKindGroups = kindGroups;
    FDayGroups = dayGroups;
}

void TEventsFrame::SetGrouping(bool category, bool familyMember, bool payee, bool project)
{
    FByCategory = category;
    FByFamilyMember = familyMember;
    FByPayee = payee;
    FByProject = project;
}

void TEventsFrame::ShowFilterPanel(bool shown)
{
    FilterPanel->SetVisible(shown);
    if (shown && FFilters)
        FFilters->FocusSearch();
}

// Hides or shows the whole buttons column, not only the actions panel.
void TEventsFrame::ShowActionsPanel(bool shown) { ButtonsPanel->SetVisible(shown); }

void TEventsFrame::FocusList()
{
    if (EventsTree->CanFocus())
        EventsTree->SetFocus();
}

void TEventsFrame::RefreshLater()
{
    if (FHostWindow)
        PostMessage(FHostWindow, UM_REFRESH, 0, 0);
}

void TEventsFrame::HandleAction(int command)
{
    switch (command) {
    case 1: BtMenuAddClick(); break;
    case 2: BtMenuCopyClick(); break;
    case 3: BtMenuEditClick(); break;
    case 4:
        // Delete runs only while the tree has focus.
        if (EventsTree->Focused())
            BtMenuDeleteClick();
        break;
    default: break;
    }
}

void TEventsFrame::Dispatch(TMessage& message)
{
    if (message.Msg == UM_REFRESH) {
        RefreshLater();
        return;
    }
    if (message.Msg == UM_BULK_ACTION) {
        // The message's WParam is the action code handed to ApplyToSelected.
        ApplyToSelected(static_cast<int32_t>(message.WParam));
        return;
    }
    TFrame::Dispatch(message);
}

// ---- columns ------------------------------------------------------------------------------

std::u16string TEventsFrame::ColumnCaption(int32_t id) const
{
    namespace C = EventColumn;
    switch (id) {
    case C::Name: return Translate(401, u"Name");
    case C::Comment: return Translate(405, u"Comment");
    case C::Date: return Translate(400, u"Date");
    case C::Status: return Translate(414, u"Status");
    case C::Priority: return Translate(428, u"Priority");
    case C::Category: return Translate(406, u"Category");
    case C::FamilyMember: return Translate(407, u"Family member");
    case C::Payee: return Translate(33107, u"Payee");
    case C::Project: return Translate(427, u"Project");
    case C::Tags: return Translate(408, u"Tags");
    case C::Files: return Translate(2057, u"Files");
    case C::Access: return Translate(25, u"Access rights");
    case C::Owner: return Translate(33, u"Owner");
    // An unknown id still gets a caption, e.g. "Column #42".
    default: return u"Column #" + rtl::IntToText(id);
    }
}

std::u16string TEventsFrame::ColumnSection() const
{
    // Column settings are kept per database, e.g. FSection "X" with database 42 gives "X_42";
    // unbound, the id part is 0.
    const uint64_t id = FDatabase ? FDatabase->header.databaseId : 0;
    return FSection + u"_" + rtl::UIntToText(id);
}

void TEventsFrame::LoadColumnSettings()
{
    if (!FBound)
        return;
    const std::u16string section = ColumnSection();
    std::vector<Settings::TColumn> layout;
    GetSettingsStorage().ReadColumns(section, layout, EventColumn::Count);
    // The saved sort column id is applied, with the Name column as the fallback.
    VTSetupHeaderColumns(*EventsTree, layout, VTReadSortColumnId(section), EventColumn::Name);
    EventsTree->Header().SetSortDirection(VTReadSortDirection(section));
}

void TEventsFrame::CustomizeColumns()
{
    if (!FBound)
        return;
    const std::u16string section = ColumnSection();
    std::vector<Settings::TColumn> layout;
    GetSettingsStorage().ReadColumns(section, layout, EventColumn::Count);
    // Captions are filled in the current language before the dialog shows them.
    for (Settings::TColumn& c : layout)
        c.Caption = ColumnCaption(c.Id);
    TObjectPtr<TFormColumns> dialog(new TFormColumns(this));
    if (dialog->Execute(section, layout)) {
        // After a confirmed change the tree is emptied and the layout reloaded, and a refresh
        // refills the rows.
        EventsTree->Clear();
        LoadColumnSettings();
        RefreshLater();
    }
}

void TEventsFrame::Print(int& y, int lineHeight)
{
    const std::vector<Settings::TColumn> columns = VTMakePrintColumns(
        *EventsTree, Printer()->PageWidth(), lineHeight, [this](int32_t id) { return ColumnCaption(id); });
    VTPrintHeaderRow(y, lineHeight, columns);
    // The header row and the rows are printed from the current y, which the helpers receive by
    // reference.
    VTPrintRows(*EventsTree, nullptr, lineHeight, 0, y, columns);
}
