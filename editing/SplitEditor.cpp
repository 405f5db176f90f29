// The split editor's window: construction, texts, layout and settings, the account
// list with its balances, Execute (load, defaults, the modal run) and the save.
#include "editing/SplitEditor.h"
#include "autocomplete/AccountsLoadThread.h"
#include "editing/CustomFields.h"
#include "directories/WindowSettings.h"
#include "editing/EditorFields.h"
#include "platform/rtl/Text.h"
#include "services/Clamp.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/RenamedIds.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using kelbo::TTransaction;

namespace {

// Default width of the side panel group; Localize also uses it as the fallback when no
// "RightPanelWidth" has been stored yet.
constexpr int kSplitPanelWidth = 300;
// Smallest splitter position; FormResize narrows the side panel whenever the splitter's Left drops
// under this value, and the side group is built with it as well.
constexpr int kSplitterMin = 200;
// Lower bound for the basic settings panel's height, also its initial height.
// FitBasicSettingsPanel never sets it lower, however little room the group has.
constexpr int kBasicPanelMinHeight = 380;

// The grid of the lines. Up and Down released in the description edit (which lies on
// a panel on the grid) reach the grid; they go on to the window like those of the
// other line-editor controls. A press of the left button that selects a data cell
// reports that cell's column once the button is released (OnCellClick), after the
// line editor was laid over the row again: the press itself gives the grid the focus.
class TSplitGrid : public TDrawGrid {
public:
    explicit TSplitGrid(TComponent* owner) : TDrawGrid(owner) {}
    // Called from MouseUp with the column recorded at MouseDown. It is only reached when the press
    // landed on a data cell that the grid then actually selected.
    std::function<void(int col)> OnCellClick;

    // The cell is read before the base handler runs, because the base handler may scroll the grid
    // so that the same point lies over another cell afterwards.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        // The cell under the press, taken before the grid scrolls it into view.
        int col = -1, row = -1;
        MouseToCell(x, y, col, row);
        // Cleared first so that a press which does not qualify can never report the column of an
        // earlier press.
        pressedCol_ = -1;
        TDrawGrid::MouseDown(button, shift, x, y);
        // The column is recorded only if the left button was pressed, the cell lies outside the
        // two fixed columns and the header row, and the selection now stands on that cell. A press
        // refused by OnSelectCell, or a press on a fixed cell such as column 0, therefore reports
        // nothing.
        if (!Destroying() && button == TMouseButton::mbLeft && col >= FixedCols() && row >= FixedRows() &&
            Col() == col && Row() == row)
            pressedCol_ = col;
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        // Only a left-button release uses the recorded column. A release of another button reports
        // -1 and leaves a pending left press in place.
        const int col = button == TMouseButton::mbLeft ? pressedCol_ : -1;
        if (button == TMouseButton::mbLeft)
            pressedCol_ = -1;
        // The base release handling runs before OnCellClick, so the callback sees the grid after
        // it has finished with the button.
        TDrawGrid::MouseUp(button, shift, x, y);
        if (!Destroying() && col >= 0 && OnCellClick)
            OnCellClick(col);
    }
    // UM_GRID_KEY is never handled by the grid itself. It is posted on to the owning form, whose
    // Dispatch turns it into MoveSelection, so the move runs after the current key handling has
    // ended. Without a parent form the message is dropped.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == UM_GRID_KEY) {
            if (TForm* form = GetParentForm(this))
                PostMessage(form->Handle(), UM_GRID_KEY, message.WParam, message.LParam);
            return;
        }
        TDrawGrid::Dispatch(message);
    }

private:
    // -1 means no left press is waiting for its release.
    int pressedCol_ = -1;
};

// Builds a fixed-size label with a 9-pixel margin on each side, 17 pixels high, anchored to the
// right so that it stretches with its parent. For a width of 300 it spans x 9 to 291.
TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const std::u16string& name, int top, int width)
{
    auto* l = new TLabel(owner);
    l->SetName(name);
    l->SetParent(parent);
    l->SetAutoSize(false);
    l->SetBounds(9, top, width - 18, 17);
    l->SetAnchors(akLeft | akTop | akRight);
    return l;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

TFormBatchTransactions::TFormBatchTransactions(TComponent* owner) : TForm(owner)
{
    // The builders run in this order on purpose. BuildForm creates the image lists, Fields, the
    // side group and the grid. BuildSidePanel needs AdvancedSettingsPanel, BuildMenus needs
    // CalcIcons and TransactionIcons, and BuildLineEditor parents its controls to the grid and
    // registers them with Fields.
    SetUpDialog(*this, u"FormBatchTransactions", 907, 758, kMinWidth, kMinHeight);
    BuildForm();
    BuildSidePanel();
    BuildMenus();
    BuildLineEditor();
    // Columns that come into view as the grid widens get their controls.
    TransactionsGrid->OnResize = [this](TObject*) { PlaceLineEditor(SelectedRow()); };
    OnShow = [this](TObject*) { FormShow(); };
    OnResize = [this](TObject*) { FormResize(); };
    OnDestroy = [this](TObject*) { FormDestroy(); };
    // The actions: Insert, Shift+Del, Alt+C and Esc anywhere in the window.
    ActionList1 = new TActionList(this);
    ActionList1->SetName(u"ActionList1");
    // Makes an action owned by ActionList1 whose OnExecute calls the given member function of this
    // window through the member pointer it captured.
    auto action = [this](const std::u16string& name, const std::u16string& caption, TShortCut key,
                         void (TFormBatchTransactions::*run)()) {
        auto* a = new TAction(ActionList1);
        a->SetName(name);
        a->SetCaption(caption);
        a->SetShortCut(key);
        a->OnExecute = [this, run](TObject*) { (this->*run)(); };
        return a;
    };
    New = action(u"New", u"&New", ShortCut(VK_INSERT, 0), &TFormBatchTransactions::NewExecute);
    Delete = action(u"Delete", u"Delete", ShortCut(VK_DELETE, ssShift), &TFormBatchTransactions::DeleteExecute);
    Copy = action(u"Copy", u"&Copy", ShortCut('C', ssAlt), &TFormBatchTransactions::CopyExecute);
    // Esc is bound to NextLine. Because BuildForm switches off BtCancel's Cancel property, Esc
    // runs NextLineExecute instead of closing the window.
    NextLine = action(u"NextLine", u"NextLine", ShortCut(VK_ESCAPE, 0), &TFormBatchTransactions::NextLineExecute);
}

// FormDestroy may run from OnDestroy and again here. On the second run AccountsThread is already
// reset, so nothing is detached twice.
TFormBatchTransactions::~TFormBatchTransactions() { FormDestroy(); }

void TFormBatchTransactions::BuildForm()
{
    // Each list is built from a named icon set at the given pixel size and is owned by the window.
    auto images = [this](const std::u16string& name, const std::u16string& set, int size) {
        return TImageList::FromIconSet(this, name, set, size);
    };
    Icons = images(u"Icons", u"SplitIcons", 16);
    TransactionIcons = images(u"TransactionIcons", u"SplitLineIcons", 16);
    CalcIcons = images(u"CalcIcons", u"CalcIcons", 16);
    // The same calculator set again at 20 pixels; it supplies the right-hand buttons of the line
    // edits and of the description edit.
    CalcIcons20 = images(u"CalcIcons20", u"CalcIcons", 20);
    StatusIcons = images(u"StatusIcons", u"StatusIcons", 16);
    PanelImages = images(u"PanelImages", u"PanelImages", 16);

    BottomPanel = new TPanel(this);
    BottomPanel->SetName(u"BottomPanel");
    BottomPanel->SetParent(this);
    // The bounds are set before the alignment so that the bottom-aligned panel keeps a height of
    // 45 pixels.
    BottomPanel->SetBounds(0, ClientHeight() - 45, ClientWidth(), 45);
    BottomPanel->SetAlign(TAlign::alBottom);
    FrameAccessRestrictions1 = new TFrameAccessRestrictions(this);
    FrameAccessRestrictions1->SetParent(BottomPanel);
    FrameAccessRestrictions1->SetAlign(TAlign::alClient);
    // Enter and Esc stay with the grid and the line editor.
    FrameAccessRestrictions1->BtOk->SetDefault(false);
    FrameAccessRestrictions1->BtCancel->SetCancel(false);
    // Created here, ahead of BuildLineEditor, which registers the four value edits with it. The OK
    // handler below checks it through AllRead.
    Fields = new TAmountFields(this);
    // The tests are short-circuited: Save runs only when OK is enabled and every value field
    // reads. Setting mrNone keeps ShowModal running.
    FrameAccessRestrictions1->BtOk->OnClick = [this](TObject*) {
        // A locked or disabled OK stores nothing; a value of the line that reads as no
        // amount, a date that reads as none or a refused save keeps the window open.
        if (!FrameAccessRestrictions1->BtOk->Enabled() || !Fields->AllRead() || !Save())
            SetModalResult(mrNone);
    };

    // The right-hand group that holds the category panels, with Splitter1 beside it; FormResize
    // checks Splitter1 for null before using it.
    AdvancedSettingsPanel =
        MakeSidePanelGroup(*this, PanelImages, kSplitPanelWidth, 9, u"Splitter1", kSplitterMin, Splitter1);

    // The grid is a TSplitGrid so that a completed click on a data cell reaches
    // TransactionsGridCellClick.
    auto* grid = new TSplitGrid(this);
    grid->OnCellClick = [this](int col) { TransactionsGridCellClick(col); };
    TransactionsGrid = grid;
    TransactionsGrid->SetName(u"TransactionsGrid");
    TransactionsGrid->SetParent(this);
    TransactionsGrid->SetAlign(TAlign::alClient);
    TransactionsGrid->SetAlignWithMargins(true);
    TransactionsGrid->SetMargins(9, 9, 0, 0);
    TransactionsGrid->Font().SetName(GetUiFontName());
    // The column and row counts set here are only initial values. LoadColumns later sets the
    // column count from the stored layout.
    TransactionsGrid->SetColCount(12);
    TransactionsGrid->SetRowCount(3);
    // The two fixed columns match the two placeholder entries at the front of ColumnIds and the
    // kFixedColumnWidth widths that LoadColumns gives them.
    TransactionsGrid->SetFixedCols(2);
    TransactionsGrid->SetFixedRows(1);
    TransactionsGrid->SetDefaultColWidth(50);
    TransactionsGrid->SetDefaultRowHeight(kRowHeight);
    TransactionsGrid->SetGridLineWidth(0);
    TransactionsGrid->SetScrollBars(TScrollStyle::ssBoth);
    TransactionsGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                                 goFixedColClick | goFixedRowClick);
    // The grid itself is left out of the tab order; the line editor's edits and buttons, created
    // with TabStop set, are in it.
    TransactionsGrid->SetTabStop(false);
    // The grid's events are routed to the window's handlers: cell drawing, selection, scrolling,
    // mouse release and clicks on header cells.
    TransactionsGrid->OnDrawCell = [this](TObject*, int col, int row, const TRect& r, TGridDrawState) {
        TransactionsGridDrawCell(col, row, r);
    };
    TransactionsGrid->OnSelectCell = [this](TObject*, int col, int row, bool& canSelect) {
        TransactionsGridSelectCell(col, row, canSelect);
    };
    TransactionsGrid->OnTopLeftChanged = [this](TObject*) { TransactionsGridTopLeftChanged(); };
    TransactionsGrid->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
        TransactionsGridMouseUp();
    };
    TransactionsGrid->OnFixedCellClick = [this](TObject*, int col, int row) {
        TransactionsGridFixedCellClick(col, row);
    };
}

void TFormBatchTransactions::BuildSidePanel()
{
    // Every side panel reports its expansion to BasicSettingsPanelExpand. The tag tells the panels
    // apart (2 is the files panel), and the second image index is the first one plus 6.
    auto panel = [this](const std::u16string& name, int tag, int image, int height) {
        return MakeSidePanel(*this, AdvancedSettingsPanel, name, tag, image, image + 6, height, false,
                             [this](TObject* sender) { BasicSettingsPanelExpand(sender); });
    };
    // The tags are 0 for basic, 1 for extra fields and 2 for files. The basic panel starts at its
    // minimum height.
    BasicSettingsPanel = panel(u"BasicSettingsPanel", 0, 0, kBasicPanelMinHeight);
    ExtraFieldsPanel = panel(u"ExtraFieldsPanel", 1, 1, 194);
    FilesPanel = panel(u"FilesPanel", 2, 2, 107);
    FrameFileSelector1 = new TFrameFileSelector(FilesPanel);
    FrameFileSelector1->SetParent(FilesPanel);
    FrameFileSelector1->SetAlign(TAlign::alClient);
    FrameFileSelector1->SetAlignWithMargins(true);
    FrameFileSelector1->SetMargins(9, 0, 9, 0);

    // A client-aligned panel inside a category panel, which carries that panel's controls.
    auto inner = [this](TCategoryPanel* parent, const std::u16string& name) {
        auto* p = new TPanel(this);
        p->SetName(name);
        p->SetParent(parent);
        p->SetAlign(TAlign::alClient);
        return p;
    };
    TPanel* basic = inner(BasicSettingsPanel, u"BasicPanel");
    // The width is read once. Every control below is placed from it and anchored to the right, so
    // later resizing stretches the controls instead of repositioning them.
    const int width = basic->ClientWidth();
    BtCustomizeColumns = new TButton(this);
    BtCustomizeColumns->SetName(u"BtCustomizeColumns");
    BtCustomizeColumns->SetParent(basic);
    BtCustomizeColumns->SetBounds(9, 9, width - 18, 28);
    BtCustomizeColumns->SetAnchors(akLeft | akTop | akRight);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };
    LbAccount = MakeLabel(this, basic, u"LbAccount", 47, width);
    CBAccount = new TComboBox(this);
    CBAccount->SetName(u"CBAccount");
    CBAccount->SetParent(basic);
    CBAccount->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    CBAccount->SetItemHeight(24);
    CBAccount->SetBounds(9, 66, width - 18, 30);
    CBAccount->SetAnchors(akLeft | akTop | akRight);
    CBAccount->OnChange = [this](TObject*) { CBAccountChange(); };
    CBAccount->OnDrawItem = [this](TWinControl*, int index, const TRect& r, TOwnerDrawState state) {
        CBAccountDrawItem(index, r, state);
    };
    LbDate = MakeLabel(this, basic, u"LbDate", 106, width);
    EdDate = new TDateTimePicker(this);
    EdDate->SetName(u"EdDate");
    EdDate->SetParent(basic);
    // The date picker leaves room for the 70-pixel time picker and a gap. For a width of 300 the
    // date spans x 9 to 215 and the time spans x 221 to 291, a gap of 6 pixels.
    EdDate->SetBounds(9, 125, width - 18 - 76, 25);
    EdDate->SetAnchors(akLeft | akTop | akRight);
    EdDate->SetFormat(GetSettingsStorage().FormatSettings.longDateFormat);
    // Each resize lets FitDateFormat choose a date format that fits the new width.
    EdDate->OnResize = [this](TObject*) { FitDateFormat(*EdDate); };
    EdTime = new TDateTimePicker(this);
    EdTime->SetName(u"EdTime");
    EdTime->SetParent(basic);
    EdTime->SetKind(TDateTimeKind::dtkTime);
    EdTime->SetFormat(u"HH:mm");
    EdTime->SetBounds(width - 9 - 70, 125, 70, 25);
    EdTime->SetAnchors(akTop | akRight);
    LbStatus = MakeLabel(this, basic, u"LbStatus", 160, width);
    CBStatus = new TComboBox(this);
    CBStatus->SetName(u"CBStatus");
    CBStatus->SetParent(basic);
    CBStatus->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    CBStatus->SetItemHeight(18);
    CBStatus->SetBounds(9, 179, width - 18, 26);
    CBStatus->SetAnchors(akLeft | akTop | akRight);
    // English placeholders only; Localize clears them and adds the translated texts, and Execute
    // sets the index again from the split's status.
    for (const char16_t* s : {u"Uncleared", u"Cleared", u"Reconciled"})
        CBStatus->Items().Add(s);
    CBStatus->SetItemIndex(0);
    CBStatus->OnDrawItem = [this](TWinControl*, int index, const TRect& r, TOwnerDrawState) {
        CBStatusDrawItem(index, r);
    };
    LbName = MakeLabel(this, basic, u"LbName", 215, width);
    EdName = new TEdit(this);
    EdName->SetName(u"EdName");
    EdName->SetParent(basic);
    EdName->SetBounds(9, 234, width - 18, 25);
    EdName->SetAnchors(akLeft | akTop | akRight);
    EdName->SetMaxLength(65535);
    LbComment = MakeLabel(this, basic, u"LbComment", 269, width);
    MComment = new TMemo(this);
    MComment->SetName(u"MComment");
    MComment->SetParent(basic);
    MComment->SetScrollBars(TScrollStyle::ssVertical);
    MComment->SetMaxLength(65535);
    // The notes memo fills the panel down to a 9-pixel bottom margin and is anchored on all sides.
    // That is why FitBasicSettingsPanel can simply size the panel and let the notes grow.
    MComment->SetBounds(9, 288, width - 18, basic->ClientHeight() - 288 - 9);
    MComment->SetAnchors(akAll);

    TPanel* extra = inner(ExtraFieldsPanel, u"ExtraPanel");
    const int extraWidth = extra->ClientWidth();
    CBCustom1 = new TCheckBox(this);
    CBCustom1->SetName(u"CBCustom1");
    CBCustom1->SetParent(extra);
    // The check box stops 50 pixels short of the right edge to leave room for the "..." button.
    // That button starts 36 pixels from the edge and is 27 wide, so it ends at the same 9-pixel
    // margin.
    CBCustom1->SetBounds(9, 9, extraWidth - 50, 22);
    CBCustom1->SetAnchors(akLeft | akTop | akRight);
    BtSetCustomFields = new TButton(this);
    BtSetCustomFields->SetName(u"BtSetCustomFields");
    BtSetCustomFields->SetParent(extra);
    BtSetCustomFields->SetCaption(u"...");
    BtSetCustomFields->Font().SetStyle(fsBold);
    BtSetCustomFields->SetBounds(extraWidth - 36, 9, 27, 20);
    BtSetCustomFields->SetAnchors(akTop | akRight);
    BtSetCustomFields->SetTabStop(false);
    BtSetCustomFields->OnClick = [this](TObject*) { BtSetCustomFieldsClick(); };
    auto edit = [&](const std::u16string& name, int top) {
        auto* e = new TEdit(this);
        e->SetName(name);
        e->SetParent(extra);
        e->SetBounds(9, top, extraWidth - 18, 25);
        e->SetAnchors(akLeft | akTop | akRight);
        e->SetMaxLength(65535);
        return e;
    };
    // The two text fields of the extra panel; ReadCustomFieldNames puts stored names 0 and 2 on
    // these labels.
    LbCustom1 = MakeLabel(this, extra, u"LbCustom1", 43, extraWidth);
    EdCustom1 = edit(u"EdCustom1", 60);
    LbCustom2 = MakeLabel(this, extra, u"LbCustom2", 103, extraWidth);
    EdCustom2 = edit(u"EdCustom2", 121);
}

void TFormBatchTransactions::BuildMenus()
{
    // Each popup menu is owned by the window. Localize later gives all of them except TaxMenu and
    // Custom2Menu the entry icon list.
    auto menu = [this](const std::u16string& name) {
        auto* m = new TPopupMenu(this);
        m->SetName(name);
        return m;
    };
    AutoFillMenu = menu(u"AutoFillMenu");
    CategoryMenu = menu(u"CategoryMenu");
    FamilyMenu = menu(u"FamilyMenu");
    PayeeMenu = menu(u"PayeeMenu");
    ProjectMenu = menu(u"ProjectMenu");
    TagsMenu = menu(u"TagsMenu");
    TaxMenu = menu(u"TaxMenu");
    // The tax menu shows the calculator icons at 16 pixels, unlike the other directory menus.
    TaxMenu->SetImages(CalcIcons);
    QuickExpensesMenu = menu(u"QuickExpensesMenu");
    // As a completer's list: a click beside it goes on to the control clicked.
    QuickExpensesMenu->SetPassesClicks(true);
    Custom2Menu = menu(u"Custom2Menu");
    Custom2Menu->SetImages(TransactionIcons);
    // Both items call BtCheckClick with themselves as the sender. They differ only in caption,
    // image index and tag: 0 for check, 1 for uncheck.
    auto check = [this](const std::u16string& name, const std::u16string& caption, int image, int tag) {
        auto* item = new TMenuItem(this);
        item->SetName(name);
        item->SetCaption(caption);
        item->SetImageIndex(image);
        item->SetTag(tag);
        item->OnClick = [this](TObject* sender) { BtCheckClick(sender); };
        Custom2Menu->Items()->Add(item);
        return item;
    };
    BtCheck = check(u"BtCheck", u"Check", 3, 0);
    BtUncheck = check(u"BtUncheck", u"Uncheck", 4, 1);
}

// The edit is owned by and parented to the grid and stays hidden until the line editor is laid
// over a row. With value set it is right-aligned, shows a calculator button, and opens
// RunValueCalculator from either that button or the space key.
TMyEdit* TFormBatchTransactions::MakeLineEdit(const std::u16string& name, bool value)
{
    auto* e = new TMyEdit(TransactionsGrid);
    e->SetName(name);
    e->SetParent(TransactionsGrid);
    e->SetVisible(false);
    e->SetTabStop(true);
    e->SetMaxLength(65535);
    e->SetBorderStyle(TBorderStyle::bsNone);
    // The edit hears its own changes: every real change of its text (typed, pasted,
    // written by the calculator) is an edit; a key that changes no text is none.
    e->ChangeOnKeyUp = false;
    if (value) {
        e->SetAlignment(TAlignment::taRightJustify);
        e->SetImages(CalcIcons20);
        e->SetRightButton({true, true, 2, Translate(23, u"Calculator")});
        e->OnRightButtonClick = [this, e](TObject*) { RunValueCalculator(e, 0); };
        e->OnSpaceKey = [this, e](TObject*) { RunValueCalculator(e, 0); };
    }
    return e;
}

// Every line button forwards its key presses and releases to BtGridButtonKeyDown and
// BtGridButtonKeyUp, so the grid's navigation keys also work while a button has the focus.
TMyBitBtn* TFormBatchTransactions::MakeLineButton(const std::u16string& name)
{
    auto* b = new TMyBitBtn(TransactionsGrid);
    b->SetName(name);
    b->SetParent(TransactionsGrid);
    b->SetVisible(false);
    b->SetTabStop(true);
    b->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { BtGridButtonKeyDown(key); };
    b->OnKeyUp = [this](TObject*, WORD& key, TShiftState) { BtGridButtonKeyUp(key); };
    return b;
}

void TFormBatchTransactions::BuildLineEditor()
{
    // The description edit sits inside this panel, aligned to the client area, so that placing the
    // panel over a cell also places the edit and the room it needs for its history button.
    nameWraperPanel = new TPanel(TransactionsGrid);
    nameWraperPanel->SetName(u"nameWraperPanel");
    nameWraperPanel->SetParent(TransactionsGrid);
    nameWraperPanel->SetVisible(false);
    nameWraperPanel->SetBevelOuter(TBevelCut::bvNone);
    EdTransactionName = new TMyEdit(TransactionsGrid);
    EdTransactionName->SetName(u"EdTransactionName");
    EdTransactionName->SetParent(nameWraperPanel);
    EdTransactionName->SetAlign(TAlign::alClient);
    EdTransactionName->SetMaxLength(65535);
    EdTransactionName->SetBorderStyle(TBorderStyle::bsNone);
    // Set as for MakeLineEdit, so that only real text changes raise EdNameChange.
    EdTransactionName->ChangeOnKeyUp = false;
    EdTransactionName->SetImages(CalcIcons20);
    EdTransactionName->SetRightButton({true, true, 9, Translate(47, u"History")});
    EdTransactionName->OnChange = [this](TObject*) { EdNameChange(); };
    EdTransactionName->OnRightButtonClick = [this](TObject*) { EdDescriptionRightButtonClick(); };

    EdComment = MakeLineEdit(u"EdComment", false);
    EdComment->OnChange = [this](TObject*) { EdCommentChange(); };
    BtCategoryButton = MakeLineButton(u"BtCategoryButton");
    // The four directory buttons share BtDirectoryButtonClick and differ only in the menu constant
    // they pass.
    BtCategoryButton->OnClick = [this](TObject*) { BtDirectoryButtonClick(kCategoryMenu); };
    EdPriceEdit = MakeLineEdit(u"EdPriceEdit", true);
    EdPriceEdit->OnChange = [this](TObject*) { EdPriceChange(); };
    // Price, amount and tax share one key filter, which is told which edit it runs for; the
    // quantity has its own filter.
    EdPriceEdit->OnKeyPress = [this](TObject*, char16_t& key) { EdAmountBoxKeyPress(EdPriceEdit, key); };
    EdQuantityEdit = MakeLineEdit(u"EdQuantityEdit", true);
    EdQuantityEdit->OnChange = [this](TObject*) { EdQuantityChange(); };
    EdQuantityEdit->OnKeyPress = [this](TObject*, char16_t& key) { EdQuantityBoxKeyPress(key); };
    EdValueEdit = MakeLineEdit(u"EdValueEdit", true);
    EdValueEdit->OnChange = [this](TObject*) { EdAmountChange(); };
    EdValueEdit->OnKeyPress = [this](TObject*, char16_t& key) { EdAmountBoxKeyPress(EdValueEdit, key); };
    BtTransferButton = MakeLineButton(u"BtTransferButton");
    BtTransferButton->OnClick = [this](TObject*) { BtTransferButtonClick(); };
    EdTaxEdit = MakeLineEdit(u"EdTaxEdit", true);
    EdTaxEdit->OnChange = [this](TObject*) { EdTaxChange(); };
    EdTaxEdit->OnKeyPress = [this](TObject*, char16_t& key) { EdAmountBoxKeyPress(EdTaxEdit, key); };
    BtFamilyButton = MakeLineButton(u"BtFamilyButton");
    BtFamilyButton->OnClick = [this](TObject*) { BtDirectoryButtonClick(kFamilyMenu); };
    BtPayeeButton = MakeLineButton(u"BtPayeeButton");
    BtPayeeButton->OnClick = [this](TObject*) { BtDirectoryButtonClick(kPayeeMenu); };
    BtProjectButton = MakeLineButton(u"BtProjectButton");
    BtProjectButton->OnClick = [this](TObject*) { BtDirectoryButtonClick(kProjectMenu); };
    BtTagButton = MakeLineButton(u"BtTagButton");
    BtTagButton->SetCaption(u"...");
    BtTagButton->SetShowHint(true);
    BtTagButton->OnClick = [this](TObject*) { BtDirectoryButtonClick(kTagsMenu); };
    EdLineCustom1 = MakeLineEdit(u"EdCustom1", false);
    EdLineCustom1->OnChange = [this](TObject*) { EdCustom1Change(); };
    BtCustom2Button = MakeLineButton(u"BtCustom2Button");
    BtCustom2Button->OnClick = [this](TObject*) { BtCustom2ButtonClick(); };
    EdCustom3 = MakeLineEdit(u"EdCustom3", false);
    EdCustom3->OnChange = [this](TObject*) { EdCustom3Change(); };

    // The value edits are amount fields: a text that is no amount is marked and holds
    // OK back (and the line editor on its line) until it is corrected, also while its
    // column is scrolled out of view. The quantity is a number.
    for (TMyEdit* e : {EdPriceEdit, EdQuantityEdit, EdValueEdit, EdTaxEdit}) {
        // Each value edit is registered with a flag that is true only for the quantity, plus two
        // callbacks that call ValueEditHeld and ShowValueEdit for that edit.
        Fields->Add(e, {e == EdQuantityEdit, [this, e] { return ValueEditHeld(e); }, [this, e] { ShowValueEdit(e); }});
        // The text an edit holds on entry is remembered each time it receives the focus.
        e->OnEnter = [this, e](TObject*) { RememberValue(e); };
    }

    // The casts give the initializer list a single element type, TBitBtn*.
    for (TBitBtn* b : {static_cast<TBitBtn*>(BtCategoryButton), static_cast<TBitBtn*>(BtFamilyButton),
                       static_cast<TBitBtn*>(BtPayeeButton), static_cast<TBitBtn*>(BtProjectButton),
                       static_cast<TBitBtn*>(BtCustom2Button)})
        SetupGlyphButton(b);
    // The transfer button gets a 60-pixel-wide glyph; the other buttons use the default width.
    SetupGlyphButton(BtTransferButton, 60);
}

// Gives the button the window's font and a blank glyph of the button-face colour, and clears the
// caption so that the button shows only its glyph.
void TFormBatchTransactions::SetupGlyphButton(TBitBtn* button, int width)
{
    button->Font().SetName(Font().Name());
    TBitmap glyph(width, 20);
    glyph.Canvas().Brush().SetColor(clBtnFace);
    glyph.Canvas().FillRect(Rect(0, 0, width, 20));
    SetButtonGlyph(button, glyph);
    button->SetCaption(u"");
}

void TFormBatchTransactions::SetButtonGlyph(TBitBtn* button, const TBitmap& glyph)
{
    // One image list per button, held in glyphs_. The reference writes a newly created list
    // straight into the map, so later calls reuse it.
    TImageList*& list = glyphs_[button];
    if (!list)
        list = new TImageList(this, glyph.Width(), glyph.Height());
    // Clearing and then resizing lets a glyph of a different size replace the old one. The list
    // always holds a single image, at index 0.
    list->Clear();
    list->SetSize(glyph.Width(), glyph.Height());
    // Pixels in the button-face colour become the mask, so the blank fill from SetupGlyphButton
    // shows as the button's own face.
    list->Add(glyph, clBtnFace);
    SetButtonImage(button, list, 0);
}

// ---- texts and layout -----------------------------------------------------------------------

void TFormBatchTransactions::Localize()
{
    // Execute calls Localize first. Database is set here, and ReadCustomFieldNames and everything
    // after it in Execute depend on it.
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Database = &GetDatabase();
    Font().SetSize(settings.GetFontSize());
    FrameFileSelector1->Init(Handle());
    FrameAccessRestrictions1->Init(Handle());
    EntryImages = SmallEntryIcons();
    for (TPopupMenu* m : {AutoFillMenu, CategoryMenu, FamilyMenu, PayeeMenu, ProjectMenu, TagsMenu, QuickExpensesMenu})
        m->SetImages(EntryImages);
    SettingsSection = u"SplitTransaction";
    // Sets the order in which price, amount and quantity count as last edited when a line starts.
    Model.SetLastEdited({lvPrice, lvAmount, lvQuantity});

    LbAccount->SetCaption(Translate(409, u"Account"));
    CaptionAccountBalances(*CBAccount);
    LbDate->SetCaption(Translate(400, u"Date"));
    LbName->SetCaption(Translate(401, u"Description"));
    LbComment->SetCaption(Translate(405, u"Notes"));
    // Kept so that SetFilesHeader can append the file count, for example "Files (3)".
    FilesText = Translate(2057, u"Files");
    FilesPanel->SetCaption(FilesText);
    BtTagButton->SetHint(Translate(2022, u"Select tags..."));
    BtTagButton->SetCaption(u"...");

    NoneText = Translate(2030, u"<none>");
    // The order follows the table: 0 category, 1 description, 2 comment, 3 quantity, 4 price, 5
    // amount, 6 tax, 7 family member, 8 payee, 9 project, 10 tag. ColumnCaption depends on these
    // positions.
    CaptionTexts = {Translate(406, u"Category"),     Translate(401, u"Description"), Translate(405, u"Comment"),
                    Translate(402, u"Quantity"),     Translate(404, u"Price"),       Translate(403, u"Amount"),
                    Translate(425, u"Tax/Discount"), Translate(407, u"Family member"), Translate(419, u"Payee"),
                    Translate(427, u"Project"),      Translate(408, u"Tag")};
    // The order is category, family member, payee, project, tags, which matches the directory
    // menus of the line buttons.
    SelectTexts = {Translate(2020, u"Select category"), Translate(2021, u"Select family member"),
                   Translate(2068, u"Select payee"), Translate(2073, u"Select project"),
                   Translate(2022, u"Select tags...")};
    InputText = Translate(42, u"Input");

    LbStatus->SetCaption(Translate(2065, u"Transaction status"));
    // Rebuilding the list resets the selection; Execute sets CBStatus's index again from the
    // split's status afterwards.
    CBStatus->Items().Clear();
    CBStatus->Items().Add(Translate(2066, u"Uncleared"));
    CBStatus->Items().Add(Translate(2050, u"Cleared"));
    CBStatus->Items().Add(Translate(2067, u"Reconciled"));
    ExtraFieldsPanel->SetCaption(Translate(16010, u"Extra fields"));

    ReadCustomFieldNames();

    BtCheck->SetCaption(Translate(23025, u"Check"));
    BtUncheck->SetCaption(Translate(23026, u"Uncheck"));
    SetCaption(Translate(28000, u"Split"));
    BasicSettingsPanel->SetCaption(Translate(28001, u"Split settings"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));

    // Restores the initial column count before the window settings are read; LoadColumns sets the
    // final count once Execute runs it.
    TransactionsGrid->SetColCount(12);
    ReadWindowSettings(*this, SettingsSection, 1000, 500);
    // Read from the same key that WriteWindowSettingsOnClose writes when the window closes.
    AdvancedSettingsPanel->SetWidth(settings.ReadInteger(SettingsSection, u"RightPanelWidth", kSplitPanelWidth));
    // The description history is rebuilt in the background for the searches; the
    // window keeps nothing of the loader.
    StartHistoryLoader(*Database);
}

// Reads the three stored custom field names. Name 1 labels the check box and names 0 and 2 label
// the two text fields. ColumnCaption uses the same indices for scCustom1 to scCustom3, and Execute
// puts customText3 into EdCustom2, under name 2.
void TFormBatchTransactions::ReadCustomFieldNames()
{
    for (int i = 0; i < 3; ++i)
        CustomFieldNames[static_cast<size_t>(i)] = Database->GetStringProperty(i);
    CBCustom1->SetCaption(CustomFieldNames[1]);
    LbCustom1->SetCaption(CustomFieldNames[0]);
    LbCustom2->SetCaption(CustomFieldNames[2]);
    // The grid's headers take the custom names through ColumnCaption, so the grid is redrawn to
    // show the new names.
    TransactionsGrid->Invalidate();
}

void TFormBatchTransactions::BtSetCustomFieldsClick()
{
    {
        TObjectPtr<TCustomFieldsForm> dialog(new TCustomFieldsForm(this));
        dialog->Execute();
    }
    // Whatever the dialog's result, the captions show the stored names.
    ReadCustomFieldNames();
}

// For example, scPrice gives CaptionTexts[4], the translated "Price", and scCustom2 gives stored
// name 1. Any other id gets "Column #" followed by its number.
std::u16string TFormBatchTransactions::ColumnCaption(int columnId) const
{
    // The captions kept by Localize are in the order of their text ids' table; map the
    // grid's column ids onto them.
    switch (columnId) {
    case scDescription: return CaptionTexts[1];
    case scComment: return CaptionTexts[2];
    case scCategory: return CaptionTexts[0];
    case scPrice: return CaptionTexts[4];
    case scQuantity: return CaptionTexts[3];
    case scAmount: return CaptionTexts[5];
    case scTax: return CaptionTexts[6];
    case scFamilyMember: return CaptionTexts[7];
    case scPayee: return CaptionTexts[8];
    case scProject: return CaptionTexts[9];
    case scTag: return CaptionTexts[10];
    case scCustom1: return CustomFieldNames[0];
    case scCustom2: return CustomFieldNames[1];
    case scCustom3: return CustomFieldNames[2];
    default: return u"Column #" + rtl::IntToText(columnId);
    }
}

// Builds ColumnIds so that it can be indexed by grid column. Two zero placeholders stand for the
// fixed columns, then come the visible ids in stored order. If none are visible, only the
// description is shown, so the grid always has at least three columns. With only Category and
// Amount visible, ColumnIds is {0, 0, Category, Amount} and the grid gets 4 columns.
void TFormBatchTransactions::LoadColumns()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    std::vector<Settings::TColumn> layout;
    settings.ReadColumns(SettingsSection, layout, kSplitGridColumnCount);
    ColumnIds.assign(2, 0);
    for (const Settings::TColumn& c : layout)
        if (c.Visible)
            ColumnIds.push_back(static_cast<uint8_t>(c.Id));
    if (ColumnIds.size() == 2)
        ColumnIds.push_back(scDescription);
    TransactionsGrid->SetColCount(static_cast<int>(ColumnIds.size()));
    TransactionsGrid->SetColWidths(0, kFixedColumnWidth);
    TransactionsGrid->SetColWidths(1, kFixedColumnWidth);
    // Each data column's width is read from "ColumnWidth_" plus its id, 120 pixels when none is
    // stored.
    for (size_t i = 2; i < ColumnIds.size(); ++i)
        TransactionsGrid->SetColWidths(
            static_cast<int>(i),
            settings.ReadInteger(SettingsSection, u"ColumnWidth_" + rtl::IntToText(ColumnIds[i]), 120));
}

void TFormBatchTransactions::WriteWindowSettingsOnClose()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    WriteWindowSettings(*this, SettingsSection);
    settings.WriteInteger(SettingsSection, u"RightPanelWidth", AdvancedSettingsPanel->Width());
    // The loop stops at whichever is shorter, ColumnIds or the grid's columns, so only columns
    // that both have are written.
    for (size_t i = 2; i < ColumnIds.size() && static_cast<int>(i) < TransactionsGrid->ColCount(); ++i)
        settings.WriteColumnWidth(SettingsSection, ColumnIds[i], TransactionsGrid->ColWidths(static_cast<int>(i)));
}

void TFormBatchTransactions::FormShow()
{
    // The window opens with only the basic panel open, and the focus goes to the control of grid
    // column 2, the first data column.
    ExtraFieldsPanel->SetCollapsed(true);
    FilesPanel->SetCollapsed(true);
    FocusColumnControl(2);
}

void TFormBatchTransactions::FormResize()
{
    // Once the splitter has moved left of 200, the side panel is narrowed to what the client width
    // leaves after 200 pixels and the splitter. With a client width of 900 and a splitter of 5
    // that gives 695, and never less than 0.
    if (Splitter1 && Splitter1->Left() < kSplitterMin)
        AdvancedSettingsPanel->SetWidth(std::max(0, ClientWidth() - kSplitterMin - Splitter1->Width()));
    FitBasicSettingsPanel();
}

void TFormBatchTransactions::FitBasicSettingsPanel()
{
    // The header panel takes the height the others leave when folded (its notes field
    // stretches), and never less than it needs for its fields.
    int others = 0;
    // Only visible panels count, and only their headers. For a client height of 700 and two
    // headers of 24, the basic panel gets 652; for a client height of 400 it would get 352, so it
    // stays at 380.
    for (TCategoryPanel* p : {ExtraFieldsPanel, FilesPanel})
        if (p->Visible())
            others += p->HeaderHeight();
    BasicSettingsPanel->SetHeight(std::max(kBasicPanelMinHeight, AdvancedSettingsPanel->ClientHeight() - others));
}

void TFormBatchTransactions::BasicSettingsPanelExpand(TObject* sender)
{
    // A sender that is not a category panel is ignored.
    auto* expanded = dynamic_cast<TCategoryPanel*>(sender);
    if (!expanded)
        return;
    const int tag = static_cast<int>(expanded->Tag());
    // The files panel is sized to its list, and its caption gets the count, before the other
    // panels fold.
    if (tag == 2)
        FitFilesPanel();
    // One panel open at a time.
    for (TCategoryPanel* p : {BasicSettingsPanel, ExtraFieldsPanel, FilesPanel})
        if (p != expanded && static_cast<int>(p->Tag()) != tag)
            p->SetCollapsed(true);
    AdvancedSettingsPanel->ScrollBy(0, 0);
}

void TFormBatchTransactions::SetFilesHeader()
{
    // Shows the number of selected files after the translated word, for example "Files (2)".
    FilesPanel->SetCaption(FilesText + u" (" + rtl::IntToText(FrameFileSelector1->FileCount()) + u")");
}

void TFormBatchTransactions::FitFilesPanel()
{
    // The panel's area below its header takes what the list of files needs.
    FilesPanel->SetClientHeight(FrameFileSelector1->GetContentHeight());
    SetFilesHeader();
}

void TFormBatchTransactions::Dispatch(TMessage& message)
{
    // UM_TOGGLE carries a grid row in LParam; Execute posts one to select a line. UM_REFRESH
    // refits the files panel. UM_GRID_KEY arrives from TSplitGrid and carries the key in WParam.
    switch (message.Msg) {
    case UM_TOGGLE: SelectRow(static_cast<int>(message.LParam)); return;
    case UM_REFRESH: FitFilesPanel(); return;
    case UM_GRID_KEY: MoveSelection(static_cast<int>(message.WParam)); return;
    default: TForm::Dispatch(message);
    }
}

// ---- the accounts -------------------------------------------------------------------------

void TFormBatchTransactions::FillAccounts()
{
    // A nonzero "ShowHiddenAccounts" value in the "Accounts" section also lists hidden accounts.
    const bool showHidden = GetSettingsStorage().ReadInteger(u"Accounts", u"ShowHiddenAccounts", 0) != 0;
    // Fills Accounts synchronously with balances as of today. The background loader started later
    // can replace each Balance field.
    Database->GetAccountBalances(Accounts, showHidden ? 1 : 0, 0, kelbo::ADate::Today(), false);
}

void TFormBatchTransactions::StartAccountsThread()
{
    // An earlier loader that is still running is detached, so its end no longer reaches this
    // window.
    if (TAccountsLoadThread* earlier = AccountsThread.Get())
        earlier->DetachOnTerminate();
    auto* worker = new TAccountsLoadThread(*Database);
    // The thread frees itself when it ends. AccountsThread is used only to tell whether a finished
    // thread is still the current one.
    worker->FreeOnTerminate = true;
    // The end handler is bound to the window's call token. It ignores any thread that is no longer
    // the current one, such as a loader replaced by a later call.
    worker->SetOnTerminate(CallToken(), [this](rtl::TThread& t) {
        if (AccountsThread.Get() != &t)
            return;
        UpdateAccountsBalance(static_cast<TAccountsLoadThread&>(t).Accounts());
    });
    AccountsThread = worker;
    worker->Start();
}

void TFormBatchTransactions::UpdateAccountsBalance(const std::vector<kelbo::TAccount>& balances)
{
    // Reset first, so the finished thread stops counting as the current loader.
    AccountsThread.Reset();
    // Balances are matched by account id. An account missing from the results keeps its balance,
    // and a result with no matching account is skipped.
    for (kelbo::TAccount& a : Accounts)
        for (const kelbo::TAccount& b : balances)
            if (b.Id() == a.Id()) {
                a.Balance = b.Balance;
                break;
            }
    // The account combo draws the balances itself, so it is redrawn to show the new values.
    CBAccount->Invalidate();
}

void TFormBatchTransactions::FormDestroy()
{
    // Workers that end later never reach a window that is gone (their end handlers are
    // bound to the window's call token as well).
    if (TAccountsLoadThread* worker = AccountsThread.Get())
        worker->DetachOnTerminate();
    AccountsThread.Reset();
    CancelSearch();
    // If the shared popup list is still tracking this window's quick-expenses menu, the reference
    // is cleared before the menu is destroyed with the window.
    if (TPopupListEx* list = PopupListEx(); list && list->TrackedMenu == QuickExpensesMenu)
        list->TrackedMenu = nullptr;
}

// ---- Execute and the save -----------------------------------------------------------------

bool TFormBatchTransactions::Execute(bool copy, uint64_t accountId, uint64_t splitId, uint64_t lineId,
                                     double defaultDate)
{
    // Localize sets Database and the texts; everything that follows needs them.
    Localize();
    Model.SplitAccountId = accountId;
    // Kept true while the controls are filled from the model, and set back to false just before
    // the tax menu is built.
    TextSetByProgram = true;
    // With no open database the window is never shown and Execute returns false.
    if (!Database->IsOpen())
        return false;
    TDataBase& db = *Database;
    Renamed = std::make_unique<kelbo::TRenamedIds>(db);
    // A split id of 0 means a new split; stored is true only when the id is nonzero and the load
    // succeeds.
    const bool stored = splitId != 0 && Model.Load(db, splitId);
    FillAccounts();
    if (Accounts.empty())
        return false;
    // A stored split keeps its own account offered (one that is not shown included), so
    // that confirming never moves it to another account unasked.
    if (stored)
        KeepAccountsOffered(db, Accounts, {Model.Split.accountId});
    CBAccount->Items().Clear();
    AddAccountItems(*CBAccount, Accounts);
    // Looks for the requested account among those listed. If it is absent, for example because it
    // is hidden and not kept, the first account is selected and becomes SplitAccountId. The combo
    // index equals the position in Accounts, because AddAccountItems filled it from that vector.
    auto at = std::find_if(Accounts.begin(), Accounts.end(),
                           [this](const kelbo::TAccount& a) { return a.Id() == Model.SplitAccountId; });
    if (at == Accounts.end()) {
        CBAccount->SetItemIndex(0);
        Model.SplitAccountId = Accounts.front().Id();
    } else {
        CBAccount->SetItemIndex(static_cast<int>(at - Accounts.begin()));
    }
    // The status is clamped to 0 to 2, the three entries of CBStatus.
    CBStatus->SetItemIndex(Clamp(Model.Split.status, 0, 2));

    // The current time of day as a fraction of a day, used as the time for copies and for new
    // splits.
    const double now = kelbo::ADate::MsToDayFraction(kelbo::ADate::NowMsOfDay());
    if (splitId != 0) {
        kelbo::TSplit& split = Model.Split;
        // A copy gets the current user through MakeCopy. Its date is the default date without the
        // time part (45000.75 becomes 45000), and its time is now.
        if (copy) {
            Model.MakeCopy(db.CurrentUser());
            EdDate->SetDateTime(std::floor(defaultDate));
            EdTime->SetDateTime(now);
        } else {
            EdDate->SetDateTime(split.date.ToDateTime());
            EdTime->SetDateTime(kelbo::ADate::MsToDayFraction(split.timeOfDay));
        }
        // The header fields are filled from the split; customText3 goes to EdCustom2, the field
        // labelled with stored name 2.
        EdName->SetText(split.description);
        MComment->SetText(split.comment);
        CBCustom1->SetChecked(split.customCheck != 0);
        EdCustom1->SetText(split.customText1);
        EdCustom2->SetText(split.customText3);
        Model.TakeOutTaxes();
        FrameAccessRestrictions1->SetAccess(split.ReadOnly() != 0, split.Hidden() != 0, split.Owner());
    } else {
        // A new split starts empty, with no restrictions and owned by the current user, and takes
        // the default date and the current time.
        Model.StartNew();
        Model.Split.SetAccess(0, 0, db.CurrentUser());
        EdDate->SetDateTime(std::floor(defaultDate));
        EdTime->SetDateTime(now);
        FrameAccessRestrictions1->SetAccess(false, false, db.CurrentUser());
    }

    FrameFileSelector1->SetFileList(Model.Split.files);
    // The split as loaded keeps its files as the list gives them back, so that files
    // the user left read as loaded (a path written with "\\" included).
    Model.Loaded = FrameFileSelector1->WithNormalFiles(std::move(Model.Loaded));
    LoadColumns();
    // Selects column 3, or column 2 when the grid has only the description column; row 1 is the
    // first line below the header.
    const int firstColumn = std::min(3, TransactionsGrid->ColCount() - 1);
    TransactionsGrid->SetSelection(TGridRect{firstColumn, 1, firstColumn, 1});
    RefreshRows();
    // A split the model says may not change gets a locked restrictions frame.
    if (!Model.MayChange(db))
        FrameAccessRestrictions1->Lock();
    // The row is posted rather than selected at once, so the selection happens once the modal loop
    // runs. Row 0 is the header, so the third line (i = 2) becomes row 3.
    if (lineId != 0)
        for (int i = 0; i < Model.LineCount(); ++i)
            if (Model.Lines()[static_cast<size_t>(i)].Id() == lineId) {
                PostMessage(Handle(), UM_TOGGLE, static_cast<uintptr_t>(i + 1), i + 1);
                break;
            }
    TextSetByProgram = false;
    // Built after TextSetByProgram is cleared, once every control holds the split's values.
    BuildTaxMenu();
    StartAccountsThread();

    // The window settings are written whatever the result; only OK returns true.
    const int result = ShowModal();
    WriteWindowSettingsOnClose();
    return result == mrOk;
}

// Copies the header controls and the restrictions frame into Model.Split. Save calls it before it
// builds the split to store.
void TFormBatchTransactions::ReadHeader()
{
    kelbo::TSplit& split = Model.Split;
    FrameAccessRestrictions1->ApplyTo(split);
    split.date = kelbo::ADate::FromDateTime(EdDate->Date());
    split.timeOfDay = kelbo::ADate::MsOfDay(EdTime->DateTime());
    const int index = CBAccount->ItemIndex();
    // The combo index is taken as a position in Accounts. With no selection (-1) the account
    // chosen in Execute is kept.
    split.accountId = index >= 0 && index < static_cast<int>(Accounts.size())
                          ? Accounts[static_cast<size_t>(index)].Id()
                          : Model.SplitAccountId;
    // No selection (-1) is stored as status 0.
    split.status = static_cast<uint8_t>(Clamp(CBStatus->ItemIndex(), 0, 2));
    split.description = EdName->Text();
    split.comment = MComment->Text();
    split.customCheck = CBCustom1->Checked() ? 1 : 0;
    split.customText1 = EdCustom1->Text();
    split.customText3 = EdCustom2->Text();
    // The file list is read back from the frame; Save normalizes it again before storing.
    split.files = FrameFileSelector1->GetFileList();
}

// Returns false only when the storage refuses; the OK handler then keeps the window open. A split
// that was removed elsewhere and left unchanged returns true without being stored.
bool TFormBatchTransactions::Save()
{
    TDataBase& db = *Database;
    // What other windows saved meanwhile, before the split is compared with it.
    db.TakeInOtherWriters();
    ReadHeader();
    // Working copies: the split to store and the split as loaded, so that the ids can be followed
    // on both without changing the model.
    kelbo::TSplit split = Model.ForSave();
    kelbo::TSplit loaded = Model.Loaded;
    // Stored under its ids now: another writer's entries may bear the ones it was read with.
    if (Renamed)
        for (kelbo::TSplit* s : {&split, &loaded})
            Renamed->Follow(*s);
    // A split another writer removed while it was in the editor stays removed when its
    // user changed nothing of it (OK stores nothing); one the user changed is stored
    // again as the user has it.
    const bool removedAndLeft =
        split.Id() != 0 && !db.FindEntry(split.Id(), kelbo::kPartDirectories) && Model.LeftAsLoaded();
    if (!removedAndLeft) {
        // What the user left as it was keeps another writer's changes made meanwhile;
        // the files text is written as the list writes it.
        TSplitEditorModel::TakeStoredChanges(db, loaded, split);
        split = FrameFileSelector1->WithNormalFiles(std::move(split));
        // The undo step is an add for a split without an id and an edit otherwise, and is opened
        // before the store so that a refusal can take it back.
        const uint64_t step = db.BeginUndoStep(split.Id() == 0 ? kelbo::ukAdd : kelbo::ukEdit);
        if (!db.SaveSplit(split)) {
            // The storage refused (a read-only split, account or category): the step
            // goes, the window stays open with the user's edits.
            db.UndoStepOf(step);
            // Recorded for other code to read; the error message names the refusal, and the window
            // stays open.
            SaveRefused = true;
            MessageDlg(EntryRefusedText(db.IdsUsedUp(), Translate(2091, u"The entry was not stored: it is "
                                                                        u"read-only for you or no longer exists.")),
                       TMsgDlgType::mtError, mbOK);
            return false;
        }
    }
    // Recorded as a date without time after every successful OK, including the case where nothing
    // was stored.
    GetSettingsStorage().LastEntryDate = std::floor(EdDate->Date());
    return true;
}
