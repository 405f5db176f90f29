/*
 * Edits a single budget in a modal form. Execute loads a stored budget, or sets up a new one, into
 * budget_ and copies its fields into the controls. It then shows the form, reads the controls back
 * into budget_ and stores the result. The constructor builds every control in code, and Localize
 * sets the captions, the default dates and the database pointer db_ once, before any other step
 * uses db_. Include and exclude filters live in budget_.filters, and each change rebuilds the
 * owner-drawn lists from that vector together with parallel row vectors, which drawing, deleting
 * and counting read by list index. A filter is added by picking a kind from the add button's menu
 * and then an entry from that kind's menu, whose item tags map to entry ids; newFilterMode_ says
 * which list it joins.
 */
#include "budgets/EditBudget.h"

#include "directories/AccountEditors.h"
#include "directories/TypesForms.h"
#include "directories/WindowSettings.h"
#include "editing/EditorFields.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Dialogs.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/Calculator.h"
#include "shell/DateFrame.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"
#include "storage/StoredCopy.h"

#include <algorithm>
#include <tuple>

using namespace vcl;
using kelbo::ADate;

namespace {

// Layout sizes in pixels. kGap is the margin around and between controls, kRowHeight is one row of
// the left field grids, and kCheckHeight is the step between stacked check boxes.
constexpr int kGap = 8;
constexpr int kRowHeight = 41;
constexpr int kSplitterWidth = 9;
constexpr int kCheckHeight = 22;
constexpr int kRightPanelWidth = 300;

// Pictures of the tool bar and of the side panel's headers.
namespace EditorIcon {
constexpr int Budget = 0, Save = 1, Advanced = 2;
constexpr int Categories = 0, Include = 1, Exclude = 2, Settings = 3;
} // namespace EditorIcon

// The kinds in the order the lists and the kind menus show them.
constexpr std::array<uint8_t, 6> kKindsShown = {kelbo::bfAccount, kelbo::bfCategory, kelbo::bfFamilyMember,
                                                kelbo::bfPayee,   kelbo::bfProject,  kelbo::bfTag};

// A kind's place in that order; 6 (after them all) for another kind.
uint8_t KindPosition(uint8_t kind)
{
    // The filter rows sort by this value, so the lists follow kKindsShown rather than the numeric
    // order of the kinds themselves.
    const auto it = std::find(kKindsShown.begin(), kKindsShown.end(), kind);
    return static_cast<uint8_t>(it - kKindsShown.begin());
}

// Whether the current week starts an odd-week two-week period, as the budgets count
// weeks (from a fixed week, never restarting at New Year).
bool CurrentWeekIsOdd(uint16_t firstDayOfWeek)
{
    // A throwaway budget with the odd-week two-week period is asked for the period that holds
    // today; ComputePeriodBounds does the week counting.
    kelbo::TBudget probe;
    probe.periodKind = kelbo::bpTwoWeeksOdd;
    // A first day of week outside 0..6 falls back to 0.
    probe.firstDayOfWeek = firstDayOfWeek <= 6 ? firstDayOfWeek : 0;
    const ADate today = ADate::Today();
    ADate start, end;
    probe.ComputePeriodBounds(today, start, end);
    // Today is in the first week of an odd-started period exactly when it is under 7 days past the
    // start. A start of day 100 with today at 103 gives 3, so the week is odd; today at 108 gives
    // 8, the second (even) week.
    return today.value - start.value < 7;
}

// The box takes the parent's width less a kGap margin on each side and keeps it while the panel
// resizes; callers stack boxes by passing top in kCheckHeight steps.
TCheckBox* NewCheckBox(TComponent* owner, TWinControl* parent, const std::u16string& name, int top, bool checked)
{
    auto* box = new TCheckBox(owner);
    box->SetName(name);
    box->SetParent(parent);
    box->SetBounds(kGap, top, parent->ClientWidth() - 2 * kGap, kCheckHeight);
    box->SetAnchors(akLeft | akTop | akRight);
    box->SetChecked(checked);
    return box;
}

// Buttons are 26 pixels high. listPart puts its list 34 pixels below the buttons' top, which
// leaves one kGap under them.
TButton* NewButton(TComponent* owner, TWinControl* parent, const std::u16string& name, int left, int top, int width,
                   TImageList* images, int image)
{
    auto* b = new TButton(owner);
    b->SetName(name);
    b->SetParent(parent);
    b->SetBounds(left, top, width, 26);
    b->SetImages(images);
    b->SetImageIndex(image);
    return b;
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

TFormEditBudget::TFormEditBudget(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormEditBudget", 869, 733, kMinWidth, kMinHeight);
    SetCaption(u"Target");
    // The split buttons of the filter lists exist on every desktop here.
    classicButtons_ = false;

    auto icons = [this](const std::u16string& name, const std::u16string& set, int size) {
        return TImageList::FromIconSet(this, name, set, size);
    };
    // The image lists come first because the builders below hand them to the tool bar, the amount
    // field, the add buttons and the menus.
    SmallIcons = icons(u"SmallIcons", u"BudgetFilterIcons", 16);
    CalcIcons = icons(u"CalcIcons", u"CalcIcons", 16);
    ToolBarImages = icons(u"ToolBarImages", u"BudgetEditorIcons", 24);
    PanelImages = icons(u"PanelImages", u"BudgetEditorPanelIcons", 16);
    // The order matters. BuildMenus attaches the kind menus to the add buttons that
    // BuildFilterPanels creates, and BuildFilterPanels fills the side group that BuildControls
    // makes.
    BuildControls();
    BuildFilterPanels();
    BuildMenus();

    // Events are wired last, once every control they touch exists. Activation lays out the tool
    // bar again, as a resize of the tool bar does.
    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    OnActivate = [this](TObject*) { TransactionTypeResize(); };
    OnResize = [this](TObject*) { FormResize(); };
}

void TFormEditBudget::BuildControls()
{
    // ---- the access bar; the tool bar: Budget, Save, and Advanced settings at the right end
    frame_ = BuildEditorFrame(*this, ToolBarImages, u"BtBudget", EditorIcon::Budget, u"BtSave", EditorIcon::Save,
                              EditorIcon::Advanced);
    // The frame's parts are copied into the named members the rest of the form uses; frame_ itself
    // is kept for FillEditorToolBar.
    BottomPanel = frame_.bottomPanel;
    FrameAccessRestrictions1 = frame_.accessBar;
    TransactionType = frame_.toolBar;
    BtBudget = frame_.first;
    BtSave = frame_.second;
    BtSeparator = frame_.separator;
    BtExSettings = frame_.advanced;
    // Budget and Save work as a pair. LoadControls presses Budget for countIncomes 0 and Save
    // otherwise, and SaveControls reads Save back into countIncomes.
    BtBudget->SetDown(true);
    BtExSettings->OnClick = [this](TObject*) { BtExSettingsClick(); };
    TransactionType->OnResize = [this](TObject*) { TransactionTypeResize(); };

    // ---- the side panel: categorisation, include and exclude filters, history
    FiltersPanel = MakeSideGroup(*this, u"FiltersPanel", PanelImages, kRightPanelWidth, 50, 640, kSplitterWidth,
                                 kMinLeftWidth, RightSplitter);

    // ---- the budget's fields at the left
    LeftPanel = new TPanel(this);
    LeftPanel->SetName(u"LeftPanel");
    LeftPanel->SetParent(this);
    LeftPanel->SetBevelOuter(TBevelCut::bvNone);
    LeftPanel->SetAlign(TAlign::alClient);
    LeftPanel->SetAlignWithMargins(true);
    LeftPanel->SetMargins(0, 0, 0, kGap);
    // The long date while it fits the pickers.
    LeftPanel->OnResize = [this](TObject*) {
        // The pickers are still null while the panel is first sized, before they are created
        // below.
        for (TDateTimePicker* picker : {EdBeginDate, EdEndDate})
            if (picker)
                FitDateFormat(*picker);
    };

    NamePanel = MakeFieldGrid(this, LeftPanel, u"NamePanel", 4, TAlign::alTop, 4 * kRowHeight);
    LbName = GridLabel(this, NamePanel, u"LbName", 0);
    EdName = GridField(new TEdit(this), NamePanel, u"EdName", 0, 25);
    LbAmount = GridLabel(this, NamePanel, u"LbAmount", 1);
    EdValue = GridField(new TButtonedEdit(this), NamePanel, u"EdValue", 1, 25);
    EdValue->SetAlignment(TAlignment::taRightJustify);
    EdValue->SetImages(CalcIcons);
    // The right button opens the calculator; typed operation keys reach it through
    // EdValueKeyPress.
    EdValue->SetRightButton({true, true, 2, u""});
    EdValue->SetText(u"0.00");
    EdValue->OnRightButtonClick = [this](TObject*) { BtCalcClick(); };
    EdValue->OnKeyPress = [this](TObject*, char16_t& key) { EdValueKeyPress(key); };
    EdValue->OnEnter = [this](TObject*) {
        // After the focus change has settled.
        rtl::QueueMainCall(CallToken(), [this] { EdValue->SelectAll(); });
    };
    // LoadControls, SaveControls and the calculator read and write the amount through Amounts with
    // Value and Fill, not through the field's text.
    Amounts = new TAmountFields(this);
    Amounts->Add(EdValue);
    LbCurrency = GridLabel(this, NamePanel, u"LbCurrency", 2);
    CBCurrency = GridField(new TComboBox(this), NamePanel, u"CBCurrency", 2, 25);
    // Drop-down list only. ChosenCurrency maps the chosen index back to currencies_, which must
    // keep the combo's order.
    CBCurrency->SetStyle(TComboBoxStyle::csDropDownList);
    LbInterval = GridLabel(this, NamePanel, u"LbInterval", 3);
    CBInterval = GridField(new TComboBox(this), NamePanel, u"CBInterval", 3, 25);
    // The interval's item index is the budget's periodKind value itself, so the items that
    // Localize adds must keep that order.
    CBInterval->SetStyle(TComboBoxStyle::csDropDownList);
    CBInterval->OnChange = [this](TObject*) { CBIntervalChange(); };

    DatesPanel = MakeFieldGrid(this, LeftPanel, u"DatesPanel", 2, TAlign::alTop, 2 * kRowHeight);
    // Placed right below the four-row name grid, so the two top-aligned grids stack in this order.
    DatesPanel->SetTop(4 * kRowHeight);
    LbStart = GridLabel(this, DatesPanel, u"LbStart", 0);
    EdBeginDate = GridField(new TDateTimePicker(this), DatesPanel, u"EdBeginDate", 0, 25);
    LbEnds = GridLabel(this, DatesPanel, u"LbEnds", 1);
    EdEndDate = GridField(new TDateTimePicker(this), DatesPanel, u"EdEndDate", 1, 25);
    // Both dates start unticked. The tick is what hasStart and hasEnd store, while SaveControls
    // reads the shown day back even when the box is unticked.
    for (TDateTimePicker* picker : {EdBeginDate, EdEndDate}) {
        picker->SetShowCheckbox(true);
        picker->SetChecked(false);
        picker->SetFormat(GetSettingsStorage().FormatSettings.longDateFormat);
    }

    // The comment grid fills the space that the two top grids leave.
    CommentPanel = MakeFieldGrid(this, LeftPanel, u"CommentPanel", 1, TAlign::alClient, 200);
    LbComment = GridLabel(this, CommentPanel, u"LbComment", 0);
    LbComment->SetLayout(TTextLayout::tlTop);
    LbComment->SetAnchors(akLeft | akRight | akTop);
    auto* comment = new TMemo(this);
    comment->SetScrollBars(TScrollStyle::ssVertical);
    comment->SetWantReturns(true);
    EdComment = GridField(comment, CommentPanel, u"EdComment", 0, 100);
    EdComment->SetAlign(TAlign::alClient);
}

void TFormEditBudget::BuildFilterPanels()
{
    // Each section gets a tag from 0 to 3 and a header image. All four report expansion to
    // CategoriesPanelExpand, which keeps only one section open.
    auto panel = [this](const std::u16string& name, int tag, int image, int height) {
        return MakeSidePanel(*this, FiltersPanel, name, tag, image, image, height, false,
                             [this](TObject* sender) { CategoriesPanelExpand(sender); });
    };
    CategoriesPanel = panel(u"CategoriesPanel", 0, EditorIcon::Categories, 280);
    IncludeFiltersPanel = panel(u"IncludeFiltersPanel", 1, EditorIcon::Include, 400);
    ExcludeFiltersPanel = panel(u"ExcludeFiltersPanel", 2, EditorIcon::Exclude, 300);
    SettingsPanel = panel(u"SettingsPanel", 3, EditorIcon::Settings, 80);

    CategorySelector = new TFrameCategorySelector(CategoriesPanel);
    CategorySelector->SetParent(CategoriesPanel);
    CategorySelector->SetAlign(TAlign::alClient);
    CategorySelector->SetAlignWithMargins(true);
    CategorySelector->SetMargins(9, 9, 9, 9);

    // A list's add (split) and delete buttons, then its rows below them.
    auto listPart = [this](TCategoryPanel* host, int top, const std::u16string& prefix, bool exclude) {
        // The add button sits at kGap and is 150 wide, and delete starts 8 pixels after it. The
        // list starts 34 pixels lower and is sized for six rows until FillFilters sets its real
        // height.
        TButton* add = NewButton(this, host, u"BtAdd" + prefix + u"Filter", kGap, top, 150, SmallIcons, kAddIcon);
        add->SetStyle(TButtonStyle::bsSplitButton);
        TButton* remove =
            NewButton(this, host, u"BtDel" + prefix + u"Filter", kGap + 158, top, 110, SmallIcons, kDeleteIcon);
        auto* list = new TListBox(this);
        list->SetName(prefix + u"FiltersList");
        list->SetParent(host);
        list->SetBounds(kGap, top + 34, host->ClientWidth() - 2 * kGap, 6 * kListItemHeight + 4);
        list->SetAnchors(akLeft | akTop | akRight);
        // Owner-drawn fixed rows: DrawFilterItem paints from the row vectors, and the item strings
        // only serve typed search.
        list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
        list->SetItemHeight(kListItemHeight);
        // Several rows can be selected, so one delete removes them all.
        list->SetMultiSelect(true);
        list->OnDrawItem = [this, exclude](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
            DrawFilterItem(exclude, index, rect, state);
        };
        // A click changes the selection, and the selection decides whether delete is enabled.
        list->OnClick = [this](TObject*) { UpdateDeleteButtons(); };
        return std::tuple{add, remove, list};
    };
    // The include section stacks four boxes from 6 pixels down, so its list part starts at 12 + 4
    // × 22 = 100. The exclude section has one box, so its list part starts at 12 + 22 = 34.
    CBTransfers = NewCheckBox(this, IncludeFiltersPanel, u"CBTransfers", 6, true);
    CBLoans = NewCheckBox(this, IncludeFiltersPanel, u"CBLoans", 6 + kCheckHeight, true);
    CBIncludeUncleared = NewCheckBox(this, IncludeFiltersPanel, u"CBIncludeUncleared", 6 + 2 * kCheckHeight, false);
    CBIncludeCustom = NewCheckBox(this, IncludeFiltersPanel, u"CBIncludeCustom", 6 + 3 * kCheckHeight, false);
    std::tie(BtAddIncludeFilter, BtDelIncludeFilter, IncludeFiltersList) =
        listPart(IncludeFiltersPanel, 12 + 4 * kCheckHeight, u"Include", false);
    CBExcludeCustom = NewCheckBox(this, ExcludeFiltersPanel, u"CBExcludeCustom", 6, false);
    std::tie(BtAddExcludeFilter, BtDelExcludeFilter, ExcludeFiltersList) =
        listPart(ExcludeFiltersPanel, 12 + kCheckHeight, u"Exclude", true);
    CBAccumulate = NewCheckBox(this, SettingsPanel, u"CBAccumulate", 10, false);

    // These three boxes only change the include count. The two custom boxes also untick each
    // other.
    for (TCheckBox* box : {CBTransfers, CBLoans, CBIncludeUncleared})
        box->OnClick = [this](TObject*) { UpdateFilterCaptions(); };
    CBIncludeCustom->OnClick = [this](TObject*) { CBIncludeCustomClick(); };
    CBExcludeCustom->OnClick = [this](TObject*) { CBExcludeCustomClick(); };
    BtAddIncludeFilter->OnClick = [this](TObject*) { BtAddIncludeFilterClick(); };
    BtAddExcludeFilter->OnClick = [this](TObject*) { BtAddExcludeFilterClick(); };
    // The arrow opens the kind menu; the list it adds to is chosen before that.
    BtAddIncludeFilter->OnDropDownClick = [this](TObject*) { newFilterMode_ = kelbo::bfInclude; };
    BtAddExcludeFilter->OnDropDownClick = [this](TObject*) { newFilterMode_ = kelbo::bfExclude; };
    BtDelIncludeFilter->OnClick = [this](TObject*) { BtDelIncludeFilterClick(); };
    BtDelExcludeFilter->OnClick = [this](TObject*) { BtDelExcludeFilterClick(); };
}

void TFormEditBudget::BuildMenus()
{
    auto newMenu = [this](const std::u16string& name, TImageList* images) {
        auto* m = new TPopupMenu(this);
        m->SetName(name);
        m->SetImages(images);
        return m;
    };
    AddIncludeFilterMenu = newMenu(u"AddIncludeFilterMenu", SmallIcons);
    AddExcludeFilterMenu = newMenu(u"AddExcludeFilterMenu", SmallIcons);
    // The item names are indexed by the kind's value, not by its place in kKindsShown. The items'
    // tags, images and their slots in IncludeKindItems and ExcludeKindItems are indexed the same
    // way.
    const std::array<const char16_t*, 6> names = {u"Account", u"Category", u"Family", u"Payee", u"Tags", u"Project"};
    // Each menu gets one radio item per kind, added in kKindsShown order and in one group so that
    // checking one unchecks the rest. The tag carries the kind to KindItemClick and ShowEntryMenu.
    for (bool exclude : {false, true}) {
        TPopupMenu* menu = exclude ? AddExcludeFilterMenu : AddIncludeFilterMenu;
        auto& items = exclude ? ExcludeKindItems : IncludeKindItems;
        for (uint8_t kind : kKindsShown) {
            auto* item = new TMenuItem(this);
            item->SetName(std::u16string(exclude ? u"BtExc" : u"BtInc") + names[kind]);
            item->SetTag(kind);
            item->SetImageIndex(kind);
            item->SetRadioItem(true);
            item->SetGroupIndex(1);
            item->SetAutoCheck(true);
            item->OnClick = [this, exclude, item](TObject*) { KindItemClick(exclude, item); };
            menu->Items()->Add(item);
            items[kind] = item;
        }
    }
    // The arrows of the split buttons open these kind menus.
    BtAddIncludeFilter->SetDropDownMenu(AddIncludeFilterMenu);
    BtAddExcludeFilter->SetDropDownMenu(AddExcludeFilterMenu);

    TImageList* entryIcons = SmallEntryIcons();
    AccountsMenu = newMenu(u"AccountsMenu", entryIcons);
    CategoryMenu = newMenu(u"CategoryMenu", entryIcons);
    FamilyMenu = newMenu(u"FamilyMenu", entryIcons);
    PayeeMenu = newMenu(u"PayeeMenu", entryIcons);
    ProjectMenu = newMenu(u"ProjectMenu", entryIcons);
    TagsMenu = newMenu(u"TagsMenu", entryIcons);
    // kinds_ ties each kind to its entry menu, its tag-to-id map, its directory kind and its
    // default captions, and Localize replaces the captions. Accounts have no directory kind and no
    // picker text, because BuildAccountsMenu builds their menu from the accounts themselves.
    kinds_[kelbo::bfAccount] = {AccountsMenu, &accountItems_, 0, u"Accounts", u"Account", u""};
    kinds_[kelbo::bfCategory] = {CategoryMenu, &categoryItems_, kelbo::dkTransaction, u"Categories", u"Category",
                                 u"Select category..."};
    kinds_[kelbo::bfFamilyMember] = {FamilyMenu, &familyItems_, kelbo::dkFamilyMembers, u"Family members",
                                     u"Family member", u"Select family member..."};
    kinds_[kelbo::bfPayee] = {PayeeMenu, &payeeItems_, kelbo::dkPayees, u"Payee", u"Payee", u"Select payee..."};
    kinds_[kelbo::bfTag] = {TagsMenu, &tagItems_, kelbo::dkTags, u"Tags", u"Tags", u"Select tags..."};
    kinds_[kelbo::bfProject] = {ProjectMenu, &projectItems_, kelbo::dkProjects, u"Projects", u"Project",
                                u"Select project..."};
}

// ---- localisation ----------------------------------------------------------------------------------

void TFormEditBudget::Localize()
{
    // Runs only once per form even though Execute calls it on every show. db_, the default dates,
    // the interval items and the window size are set only that first time.
    if (localized_)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    // db_ stays null until this point. Dispatch and RunCalculator check it, and every other method
    // that uses it runs after Localize.
    db_ = &GetDatabase();
    for (TPopupMenu* m : {AccountsMenu, CategoryMenu, FamilyMenu, PayeeMenu, ProjectMenu, TagsMenu})
        m->SetImages(SmallEntryIcons());
    FrameAccessRestrictions1->Init(Handle());
    CategorySelector->Init(Handle(), kelbo::dkBudgetCategories);

    struct KindTexts {
        uint32_t group, kind, picker;
        const char16_t *groupText, *kindText, *pickerText;
    };
    // Indexed by kind value, in the same order as the item names in BuildMenus. Each entry pairs
    // translation ids with fallback text, and accounts have no picker id.
    const std::array<KindTexts, 6> texts = {{
        {1005, 409, 0, u"Accounts", u"Account", u""},
        {1007, 406, 2020, u"Categories", u"Category", u"Select category..."},
        {7005, 407, 2021, u"Family members", u"Family member", u"Select family member..."},
        {33004, 33107, 2068, u"Payee", u"Payee", u"Select payee..."},
        {1072, 408, 2022, u"Tags", u"Tags", u"Select tags..."},
        {57, 427, 2073, u"Projects", u"Project", u"Select project..."},
    }};
    for (uint8_t kind = 0; kind < 6; ++kind) {
        const KindTexts& t = texts[kind];
        KindParts& parts = Parts(kind);
        parts.groupCaption = Translate(t.group, t.groupText);
        parts.kindCaption = Translate(t.kind, t.kindText);
        // A picker id of zero leaves the caption empty, as for accounts.
        parts.pickerCaption = t.picker ? Translate(t.picker, t.pickerText) : std::u16string();
        IncludeKindItems[kind]->SetCaption(parts.kindCaption);
        ExcludeKindItems[kind]->SetCaption(parts.kindCaption);
    }
    // These end the header row of a kind that has no filters: "all" in the include list and "none"
    // in the exclude list.
    allText_ = Translate(18021, u"all");
    noneText_ = Translate(2030, u"none");
    includeCaption_ = Translate(26002, u"Include filters");
    excludeCaption_ = Translate(26003, u"Exclude filters");
    SetCaption(Translate(26000, u"Target"));
    BtBudget->SetCaption(Translate(1081, u"Budget"));
    BtSave->SetCaption(Translate(26005, u"Save"));
    BtExSettings->SetCaption(Translate(50, u"Advanced settings"));
    LbName->SetCaption(Translate(9, u"Name"));
    LbComment->SetCaption(Translate(6002, u"Comment"));
    LbAmount->SetCaption(Translate(6006, u"Amount"));
    LbCurrency->SetCaption(Translate(1084, u"Currency"));
    LbInterval->SetCaption(Translate(26001, u"Time interval"));
    LbStart->SetCaption(Translate(17017, u"Starting on"));
    LbEnds->SetCaption(Translate(17016, u"Ends"));
    CBTransfers->SetCaption(Translate(1090, u"Transfers"));
    CBLoans->SetCaption(Translate(1102, u"Loans"));
    CBIncludeUncleared->SetCaption(Translate(23006, u"Uncleared transactions"));
    CBAccumulate->SetCaption(Translate(26004, u"Accumulate previous values"));
    CategoriesPanel->SetCaption(Translate(2069, u"Categorization"));
    IncludeFiltersPanel->SetCaption(includeCaption_);
    ExcludeFiltersPanel->SetCaption(excludeCaption_);
    SettingsPanel->SetCaption(Translate(26502, u"History"));
    BtAddIncludeFilter->SetCaption(Translate(4, u"Add"));
    BtAddExcludeFilter->SetCaption(BtAddIncludeFilter->Caption());
    BtDelIncludeFilter->SetCaption(Translate(6, u"Delete"));
    BtDelExcludeFilter->SetCaption(BtDelIncludeFilter->Caption());
    // Eight items, for periodKind values 0 to 7. LoadControls clamps the kind into that range, and
    // SaveControls stores the index back.
    CBInterval->Items().Clear();
    for (const std::u16string& s :
         {Translate(2030, u"none"), Translate(21012, u"Day"), Translate(21011, u"Week"), Translate(21013, u"Month"),
          Translate(21014, u"Quarter"), Translate(21015, u"Year"), Translate(26008, u"Two weeks (starting odd week)"),
          Translate(26009, u"Two weeks (starting even week)")})
        CBInterval->Items().Add(s);
    // Worked out once, when the form is first localized, and shown as the interval box's hint;
    // CBIntervalChange turns the hint on only for the two two-week kinds.
    weekParity_ = CurrentWeekIsOdd(db_->header.firstDayOfWeek) ? Translate(17021, u"Current week is odd")
                                                                : Translate(17022, u"Current week is even");
    CBInterval->SetHint(weekParity_);
    // The check-box field of the transactions names the two custom boxes.
    const std::u16string custom = db_->GetStringProperty(1);
    CBIncludeCustom->SetCaption(custom);
    CBExcludeCustom->SetCaption(custom);

    // Both pickers start on the first and last day of the current month. A stored budget
    // overwrites only the days it has ticked.
    const auto [monthStart, monthEnd] = period::MonthOf(ADate::Today());
    EdBeginDate->SetDateTime(monthStart.ToDateTime());
    EdEndDate->SetDateTime(monthEnd.ToDateTime());
    ReadWindowSettings(*this, section_, 600, kMinHeight);
    FiltersPanel->SetWidth(ReadSidePanelWidth(section_, kRightPanelWidth));
    // Every kind is offered in both add menus.
    for (TMenuItem* item : IncludeKindItems)
        item->SetVisible(true);
    for (TMenuItem* item : ExcludeKindItems)
        item->SetVisible(true);
    localized_ = true;
}

// ---- Execute ----------------------------------------------------------------------------------------

bool TFormEditBudget::Execute(bool copy, uint64_t id)
{
    // Localize must come first because it sets db_, which the next line dereferences.
    Localize();
    TDataBase& db = *db_;
    kelbo::TEditedEntry edited(db);
    const uint64_t user = db.CurrentUser();
    // budget_ is filled only when a stored budget with this id loads. Otherwise id becomes 0 and
    // the budget is set up as new: access for the current user, a monthly period and the default
    // currency.
    const bool stored = kelbo::LoadStoredCopy(db, id, kelbo::kBudgetCode, kelbo::kPartDirectories, budget_);
    if (!stored) {
        id = 0;
        budget_.SetAccess(0, 0, user);
        budget_.periodKind = kelbo::bpMonth;
        budget_.currencyId = db.DefaultCurrencyId;
    }
    // No currency marked shown: nothing is shown (the budget's own currency would
    // otherwise be offered alone, though the user hid it).
    std::vector<kelbo::TCurrency> shown;
    db.GetCurrenciesSorted(shown, false);
    // The form is not shown when the sorted list holds no currency with a nonzero id, and Execute
    // then returns false, as it does for a cancel.
    if (std::none_of(shown.begin(), shown.end(), [](const kelbo::TCurrency& c) { return c.Id() != 0; }))
        return false;
    FillCurrencies(budget_.currencyId);
    // A copy keeps every loaded field but drops the id and takes fresh access for the current
    // user, so saving it makes a new entry.
    if (copy) {
        id = 0;
        budget_.SetAccess(0, 0, user);
    }
    LoadControls(stored);
    // Kept as the controls read it back untouched: an unticked day is the day its field
    // shows, so that a day the user left unticked reads as loaded.
    if (id != 0)
        edited.KeepLoaded(WithShownDays(budget_));
    // A stored budget that sits in a read-only category opens with its access settings locked.
    if (stored && db.IsAnyCategoryReadOnly(budget_.tags))
        FrameAccessRestrictions1->Lock();
    // On cancel or close, nothing from the controls reaches budget_.
    if (ShowModal() != mrOk)
        return false;
    SaveControls();
    // Under its ids now, with the values stored now in every field the user left as
    // loaded; a day unticked then is stored as the day its field shows, as always,
    // where the OK stores anything: an OK that changed nothing stores nothing (an
    // unticked day means nothing, and its field shows another day than the one stored).
    edited.Follow(budget_);
    id = edited.Follow(id);
    if (id != 0 && edited.TakeStoredChanges(budget_) && !db.SameAsStored(budget_))
        budget_ = WithShownDays(budget_);
    // OK is switched off by a posted refresh: a category chosen just before OK may not
    // have reached it yet, so the saved classification decides once more here.
    if (db.IsAnyCategoryReadOnly(budget_.tags) ||
        StoreEditedEntry(db, std::make_unique<kelbo::TBudget>(budget_), id) == 0) {
        // Nothing is reported as done that was not: the step went back, and the user hears why.
        MessageDlg(EntryRefusedText(db.IdsUsedUp(),
                                    Translate(35130, u"The entry could not be stored: it is read-only for you.")),
                   TMsgDlgType::mtError, mbOK);
        return false;
    }
    // Reached only after the read-only check passed and StoreEditedEntry returned nonzero.
    return true;
}

// EditorCurrencies returns the choices and sets selected to the given currency's index.
// currencies_ keeps them in the combo's order so an index maps back to an id.
void TFormEditBudget::FillCurrencies(uint64_t currencyId)
{
    int selected = 0;
    currencies_ = EditorCurrencies(*db_, currencyId, selected);
    CBCurrency->Clear();
    for (const kelbo::TCurrency& c : currencies_)
        CBCurrency->Items().Add(c.name);
    // With an empty list, -1 leaves nothing chosen.
    CBCurrency->SetItemIndex(currencies_.empty() ? -1 : selected);
}

uint64_t TFormEditBudget::ChosenCurrency() const
{
    // A valid index maps to its currency's id. An index of -1, or one past the end of currencies_,
    // falls back to the budget's own currency, so an empty list saves the loaded currency
    // unchanged.
    const int i = CBCurrency->ItemIndex();
    return i >= 0 && static_cast<size_t>(i) < currencies_.size() ? currencies_[static_cast<size_t>(i)].Id()
                                                                  : budget_.currencyId;
}

void TFormEditBudget::LoadControls(bool stored)
{
    // loading_ keeps the two custom-box handlers from unticking each other while the stored flags
    // are set.
    loading_ = true;
    const kelbo::TBudget& b = budget_;
    // A new budget sets only the date ticks. The name, the comment and the filter boxes keep what
    // the controls already hold, which is the construction defaults on the first show.
    if (stored) {
        EdBeginDate->SetChecked(b.hasStart != 0);
        if (b.hasStart)
            EdBeginDate->SetDateTime(b.startDay.ToDateTime());
        EdEndDate->SetChecked(b.hasEnd != 0);
        if (b.hasEnd)
            EdEndDate->SetDateTime(b.endDay.ToDateTime());
        EdName->SetText(b.name);
        EdComment->SetText(b.comment);
        CBTransfers->SetChecked(b.includeTransfers != 0);
        CBLoans->SetChecked(b.includeLoans != 0);
        // The box shows inclusion while the budget stores exclusion, hence the inverted test;
        // SaveControls inverts it back.
        CBIncludeUncleared->SetChecked(b.excludeUncleared == 0);
        CBIncludeCustom->SetChecked(b.includeCustom != 0);
        CBExcludeCustom->SetChecked(b.excludeCustom != 0);
    } else {
        EdBeginDate->SetChecked(b.hasStart != 0);
        EdEndDate->SetChecked(b.hasEnd != 0);
    }
    BtBudget->SetDown(b.countIncomes == 0);
    BtSave->SetDown(b.countIncomes != 0);
    CBAccumulate->SetChecked(b.accumulate != 0);
    // An out-of-range kind shows as the nearest valid one: 9 shows as 7, and a negative value as
    // 0.
    CBInterval->SetItemIndex(std::clamp<int32_t>(b.periodKind, 0, 7));
    // Called directly so the accumulate box and the hint follow the loaded kind.
    CBIntervalChange();
    // An amount finer than the currency's decimals stays as it is while the field is left.
    Amounts->Fill(EdValue, db_->FormatAmount(b.amount, b.currencyId, false), b.amount);
    FrameAccessRestrictions1->SetAccess(b.ReadOnly(), b.Hidden(), b.Owner());
    CategorySelector->SetSelection(b.tags);
    FillFilterLists();
    BuildAccountsMenu();
    // OK stays off while any chosen category is read-only; CategoriesChanged checks this again on
    // each change.
    FrameAccessRestrictions1->EnableOk(!db_->IsAnyCategoryReadOnly(b.tags));
    loading_ = false;
}

// Takes the budget by value and returns the changed copy, leaving ticked days alone. SaveControls
// always stores the picker's day, ticked or not, so a loaded budget passed through here matches
// what an untouched form saves.
kelbo::TBudget TFormEditBudget::WithShownDays(kelbo::TBudget b) const
{
    if (!b.hasStart)
        b.startDay = ADate::FromDateTime(EdBeginDate->DateTime());
    if (!b.hasEnd)
        b.endDay = ADate::FromDateTime(EdEndDate->DateTime());
    return b;
}

void TFormEditBudget::SaveControls()
{
    kelbo::TBudget& b = budget_;
    // The access and category frames write their own parts of b.
    FrameAccessRestrictions1->ApplyTo(b);
    CategorySelector->GetSelection(b.tags);
    b.amount = Amounts->Value(EdValue);
    b.currencyId = ChosenCurrency();
    // With no selection (-1), the budget saves as kind 0.
    b.periodKind = std::max(CBInterval->ItemIndex(), 0);
    // Days are stored even when unticked; only hasStart and hasEnd say whether they count.
    b.hasStart = EdBeginDate->Checked() ? 1 : 0;
    b.startDay = ADate::FromDateTime(EdBeginDate->DateTime());
    b.hasEnd = EdEndDate->Checked() ? 1 : 0;
    b.endDay = ADate::FromDateTime(EdEndDate->DateTime());
    b.accumulate = CBAccumulate->Checked() ? 1 : 0;
    b.name = EdName->Text();
    b.comment = EdComment->Text();
    // countExpenses is always 1, and a pressed Save sets countIncomes as well.
    b.countIncomes = BtSave->Down() ? 1 : 0;
    b.countExpenses = 1;
    b.includeTransfers = CBTransfers->Checked() ? 1 : 0;
    b.includeLoans = CBLoans->Checked() ? 1 : 0;
    b.excludeUncleared = CBIncludeUncleared->Checked() ? 0 : 1;
    b.includeCustom = CBIncludeCustom->Checked() ? 1 : 0;
    b.excludeCustom = CBExcludeCustom->Checked() ? 1 : 0;
}

// ---- the entry menus ------------------------------------------------------------------------------------

void TFormEditBudget::BuildAccountsMenu()
{
    // The map is cleared along with the items, so an old tag can no longer find an account.
    AccountsMenu->Items()->Clear();
    accountItems_.clear();
    std::vector<kelbo::TAccount> accounts;
    db_->GetAccountBalances(accounts, 1, 0, ADate::Today());
    // Tags run 1, 2, 3 and so on, in the order the accounts come back, and accountItems_ maps each
    // tag to its account id. Tag 0 is never given.
    int n = 0;
    for (const kelbo::TAccount& a : accounts) {
        ++n;
        auto* item = new TMenuItem(this);
        item->SetName(u"Account_Item" + rtl::UIntToText(a.Id()));
        item->SetCaption(a.name);
        item->SetImageIndex(a.icon);
        item->SetTag(n);
        item->OnClick = [this](TObject* sender) { AccountsMenuClick(sender); };
        // Drawing reads accountItems_ to find the item's account.
        item->OnDrawItem = [this, item](TObject*, TCanvas* canvas, const TRect& rect, bool selected) {
            DrawEntryMenuItem(item, canvas, rect, selected, accountItems_);
        };
        accountItems_[n] = a.Id();
        AccountsMenu->Items()->Add(item);
    }
}

void TFormEditBudget::BuildDirectoryMenu(uint8_t kind, bool force)
{
    KindParts& parts = Parts(kind);
    // Accounts have their own menu, which BuildAccountsMenu fills from the account list.
    if (kind == kelbo::bfAccount)
        return;
    TEntryMenuMap* map = parts.items;
    // force is passed through to BuildEntryMenu: ShowEntryMenu passes false, and AddFilterFromMenu
    // passes true after the picker has run.
    BuildEntryMenu(
        force, *db_, parts.directoryKind, parts.menu, [this, kind](TObject* sender) { EntryMenuClick(kind, sender); },
        parts.pickerCaption, *map,
        [map](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
            // The lambda captures a pointer to a member map, so it stays valid for as long as the
            // form lives.
            DrawEntryMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, rect, selected, *map);
        });
}

void TFormEditBudget::AccountsMenuClick(TObject* sender)
{
    const auto* item = dynamic_cast<const TMenuItem*>(sender);
    // Items with children only open submenus and add nothing.
    if (!item || item->Count() > 0)
        return;
    const auto it = accountItems_.find(static_cast<int>(item->Tag()));
    const uint64_t id = it == accountItems_.end() ? 0 : it->second;
    // An unknown tag gives id 0, and only an id that loads as a stored account becomes a filter.
    if (kelbo::StoredOfClass<kelbo::TAccount>(*db_, id, kelbo::kAccountCode, kelbo::kPartDirectories))
        AddFilter(kelbo::bfAccount, id);
    // The lists are rebuilt even when nothing was added.
    FillFilterLists();
}

void TFormEditBudget::EntryMenuClick(uint8_t kind, TObject* sender)
{
    const auto* item = dynamic_cast<const TMenuItem*>(sender);
    if (!item || item->Count() > 0)
        return;
    const TEntryMenuMap& map = *Parts(kind).items;
    const auto it = map.find(static_cast<int>(item->Tag()));
    // An unknown tag passes id 0, which fails the category check in AddFilterFromMenu and opens
    // the selection dialog instead.
    AddFilterFromMenu(kind, Parts(kind).directoryKind, it == map.end() ? 0 : it->second);
}

void TFormEditBudget::AddFilterFromMenu(uint8_t kind, uint64_t directoryKind, uint64_t id)
{
    // Entries of every kind but accounts load as categories. An id that does not load, such as 0,
    // opens the selection dialog for the kind's directory instead.
    if (kelbo::StoredOfClass<kelbo::TCategory>(*db_, id, kelbo::kCategoryCode, kelbo::kPartDirectories)) {
        AddFilter(kind, id);
    } else {
        std::vector<uint64_t> chosen;
        {
            // TObjectPtr owns the dialog and frees it at the end of this block, before the menu is
            // rebuilt.
            TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
            // Only a confirmed selection adds its entries, each as a filter of this kind in the
            // current mode.
            if (picker->SelectEntries(chosen, directoryKind))
                for (uint64_t entry : chosen)
                    AddFilter(kind, entry);
        }
        // The picker may have changed the directory.
        BuildDirectoryMenu(kind, true);
    }
    FillFilterLists();
}

// ---- the filter lists -----------------------------------------------------------------------------------

void TFormEditBudget::AddFilter(uint8_t kind, uint64_t entryId)
{
    // Id 0 marks no entry, and every list routine reads a row with id 0 as a kind header.
    if (entryId == 0)
        return;
    // Ids stay unique across both lists and all kinds. An existing entry only takes on the current
    // mode, which moves it between include and exclude; its kind stays as it was.
    for (kelbo::TBudgetFilter& f : budget_.filters)
        if (f.entryId == entryId) {
            f.mode = newFilterMode_;
            return;
        }
    kelbo::TBudgetFilter f;
    f.entryId = entryId;
    f.mode = newFilterMode_;
    f.kind = kind;
    budget_.filters.push_back(f);
}

void TFormEditBudget::RemoveFilter(uint64_t entryId)
{
    // At most one filter has a given id, since AddFilter never adds a second.
    auto& filters = budget_.filters;
    const auto it = std::find_if(filters.begin(), filters.end(),
                                 [entryId](const kelbo::TBudgetFilter& f) { return f.entryId == entryId; });
    if (it != filters.end())
        filters.erase(it);
}

void TFormEditBudget::FillFilterLists()
{
    FillIncludeFilters();
    FillExcludeFilters();
}

void TFormEditBudget::FillIncludeFilters() { FillFilters(false); }

void TFormEditBudget::FillExcludeFilters() { FillFilters(true); }

void TFormEditBudget::FillFilters(bool exclude)
{
    // The list's strings and rows are rebuilt together, so item i always draws and deletes
    // rows[i].
    TListBox& list = exclude ? *ExcludeFiltersList : *IncludeFiltersList;
    std::vector<FilterEntry>& rows = exclude ? excludeEntries_ : includeEntries_;
    const uint8_t mode = exclude ? kelbo::bfExclude : kelbo::bfInclude;
    list.Clear();
    rows.clear();
    // Only kinds 0 to 5 can be marked here. A filter of another kind still gets a row, and
    // KindPosition's 6 sorts it after every header.
    std::array<bool, 6> hasFilter{};
    for (const kelbo::TBudgetFilter& f : budget_.filters) {
        if (f.mode != mode)
            continue;
        FilterEntry row;
        row.id = f.entryId;
        row.kind = f.kind;
        row.position = KindPosition(f.kind);
        row.active = 1;
        if (f.kind < 6)
            hasFilter[f.kind] = true;
        // An entry no longer stored keeps its row, without name or icon.
        if (f.kind == kelbo::bfAccount) {
            kelbo::TAccount a;
            if (kelbo::LoadStoredCopy(*db_, f.entryId, kelbo::kAccountCode, kelbo::kPartDirectories, a)) {
                row.caption = a.name;
                row.image = a.icon;
            }
        } else {
            kelbo::TCategory c;
            if (kelbo::LoadStoredCopy(*db_, f.entryId, kelbo::kCategoryCode, kelbo::kPartDirectories, c)) {
                row.caption = c.name;
                row.image = c.icon;
            }
        }
        rows.push_back(std::move(row));
    }
    // One header per kind. Headers get no id, and every routine here treats id 0 as a header, so a
    // header sorts ahead of its own kind's filters.
    for (uint8_t kind = 0; kind < 6; ++kind) {
        FilterEntry header;
        header.kind = kind;
        header.position = KindPosition(kind);
        header.image = kind;
        header.active = hasFilter[kind] ? 1 : 0;
        // For example, an include list without a payee filter shows "Payee: all", and the same
        // header reads "Payee:" once a payee filter lies under it. An exclude list without one
        // shows "Payee: none".
        header.caption = Parts(kind).groupCaption + (hasFilter[kind] ? u":" : u": " + (exclude ? noneText_ : allText_));
        rows.push_back(std::move(header));
    }
    // Each kind's header row leads its filters, which follow in id order.
    std::stable_sort(rows.begin(), rows.end(), [](const FilterEntry& a, const FilterEntry& b) {
        // Headers and filters share a position per kind, and the id then orders the filters within
        // it.
        return a.position != b.position ? a.position < b.position : a.id < b.id;
    });
    // The rows draw themselves; a filter's text is its entry's name, by which typed
    // letters find it (a kind's header row has none: it is no entry to pick).
    for (const FilterEntry& row : rows)
        list.Items().Add(row.id != 0 ? row.caption : std::u16string());
    TCategoryPanel& panel = exclude ? *ExcludeFiltersPanel : *IncludeFiltersPanel;
    // Heights follow the rows. With 20-pixel rows, 6 headers and 3 filters give 180, so the list
    // is 184 high and the section is the list's top plus 180 plus 50 (55 in the exclude section).
    const int rowsHeight = static_cast<int>(rows.size()) * list.ItemHeight();
    list.SetHeight(rowsHeight + 4);
    panel.SetHeight(list.Top() + rowsHeight + (exclude ? 55 : 50));
    // Rebuilding clears the selection, so the delete buttons and the counts are refreshed here.
    UpdateDeleteButtons();
    UpdateFilterCaptions();
}

void TFormEditBudget::UpdateDeleteButtons()
{
    auto anyFilterSelected = [](TListBox& list, const std::vector<FilterEntry>& rows) {
        // The list and the rows are read only up to the shorter of the two, and selected header
        // rows never enable delete.
        const int n = std::min(list.Items().Count(), static_cast<int>(rows.size()));
        for (int i = 0; i < n; ++i)
            if (list.Selected(i) && rows[static_cast<size_t>(i)].id != 0)
                return true;
        return false;
    };
    BtDelIncludeFilter->SetEnabled(anyFilterSelected(*IncludeFiltersList, includeEntries_));
    BtDelExcludeFilter->SetEnabled(anyFilterSelected(*ExcludeFiltersList, excludeEntries_));
}

void TFormEditBudget::UpdateFilterCaptions()
{
    auto filterRows = [](const std::vector<FilterEntry>& rows) {
        const auto isFilter = [](const FilterEntry& r) { return r.id != 0; };
        return static_cast<uint64_t>(std::count_if(rows.begin(), rows.end(), isFilter));
    };
    // Each ticked box adds one to the include count. For example, two filters with transfers and
    // loans ticked reads (4). The exclude count adds only its custom box.
    uint64_t include = filterRows(includeEntries_);
    for (const TCheckBox* box : {CBIncludeUncleared, CBIncludeCustom, CBLoans, CBTransfers})
        include += box->Checked() ? 1 : 0;
    const uint64_t exclude = filterRows(excludeEntries_) + (CBExcludeCustom->Checked() ? 1 : 0);
    IncludeFiltersPanel->SetCaption(includeCaption_ + u" (" + rtl::UIntToText(include) + u")");
    ExcludeFiltersPanel->SetCaption(excludeCaption_ + u" (" + rtl::UIntToText(exclude) + u")");
}

void TFormEditBudget::DeleteSelectedFilters(bool exclude)
{
    TListBox& list = exclude ? *ExcludeFiltersList : *IncludeFiltersList;
    // The rows are copied, so the loop reads a fixed snapshot while RemoveFilter edits
    // budget_.filters; selected headers are skipped.
    const std::vector<FilterEntry> rows = exclude ? excludeEntries_ : includeEntries_;
    const int n = std::min(list.Items().Count(), static_cast<int>(rows.size()));
    for (int i = 0; i < n; ++i)
        if (list.Selected(i) && rows[static_cast<size_t>(i)].id != 0)
            RemoveFilter(rows[static_cast<size_t>(i)].id);
    // Rebuilding leaves nothing selected, which turns the delete button off again.
    FillFilters(exclude);
}

void TFormEditBudget::BtDelIncludeFilterClick() { DeleteSelectedFilters(false); }

void TFormEditBudget::BtDelExcludeFilterClick() { DeleteSelectedFilters(true); }

void TFormEditBudget::DrawFilterItem(bool exclude, int index, const TRect& rect, TOwnerDrawState state)
{
    const std::vector<FilterEntry>& rows = exclude ? excludeEntries_ : includeEntries_;
    // An index outside the rows draws nothing.
    if (index < 0 || static_cast<size_t>(index) >= rows.size())
        return;
    const FilterEntry& row = rows[static_cast<size_t>(index)];
    TCanvas& canvas = *(exclude ? ExcludeFiltersList : IncludeFiltersList)->Canvas();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(rect);
    const int height = rect.Height();
    // A header row is drawn full width with its icon and caption, and is grayed when the kind has
    // no filters in this list.
    if (row.id == 0) {
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.Font().SetColor(row.active ? clWindowText : clGrayText);
        SmallIcons->Draw(canvas, rect.Left + 3, rect.Top + (height - SmallIcons->Height()) / 2, row.image,
                         row.active != 0);
        canvas.TextOut(rect.Left + 24, rect.Top + (height - canvas.TextHeight(row.caption)) / 2, row.caption);
    } else {
        // Filter rows are indented 20 pixels under their header and take the selection colour;
        // header rows never show as selected.
        TRect r = rect;
        r.Left += 20;
        const bool selected = (state & odSelected) != 0;
        canvas.Brush().SetColor(selected ? clEntrySelection : clWindow);
        canvas.FillRect(r);
        canvas.Brush().SetColor(selected ? clEntrySelection : clWhite);
        DrawEntryIconText(canvas, r.Left + 3, r.Top, r.Right, r.Bottom, row.image, row.caption, row.id, true);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.Font().SetColor(selected ? clWhite : clWindowText);
        canvas.TextOut(r.Left + 24, r.Top + (height - canvas.TextHeight(row.caption)) / 2, row.caption);
    }
    // The font colour is reset before the next item is drawn.
    canvas.Font().SetColor(clBlack);
}

// ---- the add buttons and the kind menus -----------------------------------------------------------------

void TFormEditBudget::BtAddIncludeFilterClick() { AddFilterClick(false); }

void TFormEditBudget::BtAddExcludeFilterClick() { AddFilterClick(true); }

void TFormEditBudget::AddFilterClick(bool exclude)
{
    // Set before either menu opens, so the chosen entry joins the list whose button was pressed.
    newFilterMode_ = exclude ? kelbo::bfExclude : kelbo::bfInclude;
    const auto& items = exclude ? ExcludeKindItems : IncludeKindItems;
    // Once a kind has been checked, the button goes straight to that kind's entry menu. Before
    // that, or with classic buttons, it drops down the kind menu. The constructor sets
    // classicButtons_ to false.
    const bool kindChosen = std::any_of(items.begin(), items.end(), [](const TMenuItem* i) { return i->Checked(); });
    if (!classicButtons_ && kindChosen)
        ShowEntryMenu(exclude);
    else
        (exclude ? BtAddExcludeFilter : BtAddIncludeFilter)->DropDown();
}

void TFormEditBudget::KindItemClick(bool exclude, TMenuItem* item)
{
    if (!item)
        return;
    // Unchecks every other kind in this menu. The button then shows the kind's icon, picked by the
    // tag, which holds the kind value.
    for (TMenuItem* other : exclude ? ExcludeKindItems : IncludeKindItems)
        other->SetChecked(other == item);
    if (!classicButtons_)
        SetButtonImage(exclude ? BtAddExcludeFilter : BtAddIncludeFilter, SmallIcons, static_cast<int>(item->Tag()));
    ShowEntryMenu(exclude);
}

void TFormEditBudget::ShowIncludeEntryMenu() { ShowEntryMenu(false); }

void TFormEditBudget::ShowExcludeEntryMenu() { ShowEntryMenu(true); }

void TFormEditBudget::ShowEntryMenu(bool exclude)
{
    newFilterMode_ = exclude ? kelbo::bfExclude : kelbo::bfInclude;
    const auto& items = exclude ? ExcludeKindItems : IncludeKindItems;
    const auto checked = std::find_if(items.begin(), items.end(), [](const TMenuItem* i) { return i->Checked(); });
    // With no kind checked yet, there is no entry menu to show.
    if (checked == items.end())
        return;
    const uint8_t kind = static_cast<uint8_t>((*checked)->Tag());
    BuildDirectoryMenu(kind, false);
    TButton* button = exclude ? BtAddExcludeFilter : BtAddIncludeFilter;
    // The entry menu pops up under the button's bottom-left corner, and that button is recorded as
    // the menu's popup component.
    const TPoint p = button->ClientToScreen(TPoint{0, button->Height()});
    Parts(kind).menu->SetPopupComponent(button);
    Parts(kind).menu->Popup(p.X, p.Y);
}

// ---- the other controls -----------------------------------------------------------------------------------

void TFormEditBudget::CBIncludeCustomClick()
{
    // Only a tick from the user unticks the other custom box, so during LoadControls both can show
    // as stored.
    if (!loading_ && CBIncludeCustom->Checked())
        CBExcludeCustom->SetChecked(false);
    UpdateFilterCaptions();
}

void TFormEditBudget::CBExcludeCustomClick()
{
    if (!loading_ && CBExcludeCustom->Checked())
        CBIncludeCustom->SetChecked(false);
    UpdateFilterCaptions();
}

void TFormEditBudget::CBIntervalChange()
{
    const int index = CBInterval->ItemIndex();
    // With no interval there is nothing to accumulate.
    CBAccumulate->SetEnabled(index != kelbo::bpNone);
    CBInterval->SetShowHint(index == kelbo::bpTwoWeeksOdd || index == kelbo::bpTwoWeeksEven);
}

void TFormEditBudget::RunCalculator(char16_t key)
{
    const auto& calculator = AccountEditorServices().calculator;
    // If there is no calculator service, or db_ is not yet set because Localize has not run, the
    // key does nothing.
    if (!calculator || !db_)
        return;
    // The calculator gets the current amount and writes its result into value. Only when it
    // returns true is the field rewritten, formatted for the chosen currency.
    double value = Amounts->Value(EdValue);
    if (calculator(this, value, key))
        EdValue->SetText(db_->FormatAmount(value, ChosenCurrency(), false));
}

void TFormEditBudget::BtCalcClick() { RunCalculator(0); }

void TFormEditBudget::EdValueKeyPress(char16_t& key)
{
    // A nonzero result starts the calculator with that operation; zero leaves the key to the
    // field.
    if (const char16_t operation = CalculatorKeyOf(*EdValue, key))
        RunCalculator(operation);
}

void TFormEditBudget::CategoriesChanged()
{
    // Keeps budget_.tags in step with the selector while the form is open, so SaveControls and the
    // final read-only check see the same categories.
    CategorySelector->GetSelection(budget_.tags);
    FrameAccessRestrictions1->EnableOk(!db_->IsAnyCategoryReadOnly(budget_.tags));
    CategoriesPanel->SetHeight(CategorySelector->GetContentHeight());
}

void TFormEditBudget::Dispatch(TMessage& message)
{
    // UM_REFRESH is handled here and not passed on once db_ is set. Before that, and for every
    // other message, the form's default handling runs.
    if (message.Msg == UM_REFRESH && db_) {
        CategoriesChanged();
        return;
    }
    TForm::Dispatch(message);
}

void TFormEditBudget::CategoriesPanelExpand(TObject* sender)
{
    const auto* expanded = dynamic_cast<const TCategoryPanel*>(sender);
    if (!expanded)
        return;
    // The categories section is sized to its selector's content whenever any section expands.
    CategoriesPanel->SetHeight(CategorySelector->GetContentHeight());
    // One section open at a time.
    for (TCategoryPanel* p : {CategoriesPanel, IncludeFiltersPanel, ExcludeFiltersPanel, SettingsPanel})
        if (p != expanded)
            p->SetCollapsed(true);
    FiltersPanel->ScrollBy(0, 0);
}

void TFormEditBudget::ShowAdvancedSettings()
{
    // The splitter is placed just left of the panel, so it drags that panel's edge.
    FiltersPanel->SetVisible(rightPanelShown_);
    RightSplitter->SetVisible(rightPanelShown_);
    if (rightPanelShown_)
        RightSplitter->SetLeft(FiltersPanel->Left() - kSplitterWidth);
    BtExSettings->SetDown(rightPanelShown_);
}

void TFormEditBudget::BtExSettingsClick()
{
    rightPanelShown_ = !rightPanelShown_;
    ShowAdvancedSettings();
}

void TFormEditBudget::FormShow()
{
    // Each time the form opens, the side panel's shown state comes from the window settings, and
    // only the include section starts expanded.
    rightPanelShown_ = ReadSidePanelShown(section_);
    ShowAdvancedSettings();
    CategoriesPanel->SetCollapsed(true);
    IncludeFiltersPanel->SetCollapsed(false);
    ExcludeFiltersPanel->SetCollapsed(true);
    SettingsPanel->SetCollapsed(true);
    if (EdName->CanFocus())
        EdName->SetFocus();
}

void TFormEditBudget::FormClose()
{
    // Saves the side panel's width and whether it shows, which Localize and FormShow read back.
    WriteEditorWindowSettings(*this, section_, FiltersPanel->Width(), rightPanelShown_);
}

void TFormEditBudget::FormResize()
{
    // The fields keep at least 280 pixels beside the side panel.
    if (RightSplitter && FiltersPanel && RightSplitter->Visible() && RightSplitter->Left() < kMinLeftWidth)
        FiltersPanel->SetWidth(std::max(0, ClientWidth() - kMinLeftWidth - RightSplitter->Width()));
}

// Fills the editor tool bar again from frame_; this runs on tool bar resize and on form
// activation.
void TFormEditBudget::TransactionTypeResize() { FillEditorToolBar(frame_); }
