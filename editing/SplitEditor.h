#pragma once
// TFormBatchTransactions: the modal editor of one split transaction. The header
// (account, date and time, status, description, notes, custom fields) stands in the
// side panel; the lines fill a grid and are edited in place by a row of controls laid
// over the selected line (the line editor). The caller creates the window, calls
// Execute once and destroys it:
//
//     vcl::TObjectPtr<TFormBatchTransactions> editor(new TFormBatchTransactions(this));
//     if (editor->Execute(copy, accountId, splitId, lineId, defaultDate)) RefreshLater();
//
// Only OK writes: the split and all its lines in one undo step (2 add, 3 edit). A save
// the storage refuses reverts that step, says so and leaves the window open with the
// edits. The window's size, its side panel's width and the grid's column widths are
// kept in the settings section "SplitTransaction" (also after Cancel).
//
// The rules that work on the split (tax in and out, kinds of lines, totals, the
// linked price, quantity and amount, tax rates) live in TSplitEditorModel
// (SplitEditorModel.h); the window shows the model and writes only through it.
#include "autocomplete/History.h"
#include "directories/AccessRestrictions.h"
#include "shell/AmountFields.h"
#include "editing/FileSelector.h"
#include "editing/SplitEditorModel.h"
#include "listview/SmallControls.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/EntryDrawing.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TDataBase;
namespace kelbo {
class TRenamedIds;
}

// The column ids of the split grid.
enum TSplitGridColumnId : int {
    scDescription = 0, scComment = 1, scCategory = 2, scPrice = 3, scQuantity = 4, scAmount = 5, scTax = 6,
    scFamilyMember = 7, scPayee = 8, scProject = 9, scTag = 10, scCustom1 = 11, scCustom2 = 12, scCustom3 = 13,
    kSplitGridColumnCount = 14,
};

class TFormBatchTransactions : public vcl::TForm {
public:
    static constexpr int kMinWidth = 862;
    static constexpr int kMinHeight = 517;
    static constexpr int kFixedColumnWidth = 28;
    static constexpr int kRowHeight = 24;

    explicit TFormBatchTransactions(vcl::TComponent* owner);
    ~TFormBatchTransactions() override;

    // New split (splitId 0, booked on accountId or the first offered account), copy of
    // a stored split (copy true) or edit of one; lineId selects that line when the
    // window opens; defaultDate (a date-time value) is the date of a new split and of a
    // copy. True when the user confirmed and the split was stored; false when
    // cancelled, and at once, without a window, when no database is open or the user
    // may see no account.
    bool Execute(bool copy, uint64_t accountId, uint64_t splitId, uint64_t lineId, double defaultDate);

    // ---- the window
    void Localize();
    void LoadColumns();
    void SetupGlyphButton(vcl::TBitBtn* button, int width = 20);
    void UpdateAccountsBalance(const std::vector<kelbo::TAccount>& balances);
    void FormDestroy();
    void FormShow();
    void FormResize();
    void FitBasicSettingsPanel();
    void BasicSettingsPanelExpand(vcl::TObject* sender);
    void FitFilesPanel();
    std::u16string ColumnCaption(int columnId) const;
    void Dispatch(vcl::TMessage& message) override;
    // The header of the split from the controls (after OK), and the save; false, with
    // a message and nothing stored, when the storage refused it.
    void ReadHeader();
    bool Save();

    // ---- the grid and the line editor
    int SelectedRow() const { return TransactionsGrid->Selection().Top; }
    void SelectRow(int row);
    void MoveSelection(int key);
    void RefreshRows();
    void PlaceLineEditor(int row);
    void ShowLine(int row);
    void ShowEntryOnButton(vcl::TBitBtn* button, uint64_t entryId);
    void FocusColumnControl(unsigned column);
    // Brings the selected line's field of the grid column into view, gives it the focus
    // and selects its text (as Tab entering it does).
    void EnterLineField(int column);
    void TransactionsGridDrawCell(int col, int row, const vcl::TRect& rect);
    void TransactionsGridSelectCell(int col, int row, bool& canSelect);
    void TransactionsGridTopLeftChanged();
    void TransactionsGridMouseUp();
    void TransactionsGridCellClick(int col);
    void TransactionsGridFixedCellClick(int col, int row);
    void CBAccountChange();
    void CBAccountDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void CBStatusDrawItem(int index, const vcl::TRect& rect);
    void EdCommentChange();
    void EdCustom1Change();
    void EdCustom3Change();
    void BtGridButtonKeyDown(vcl::WORD& key);
    void BtGridButtonKeyUp(vcl::WORD& key);

    // ---- the linked values
    void EdPriceChange();
    void EdQuantityChange();
    void EdAmountChange();
    void EdTaxChange();
    void RecomputeLineValues(int kind);
    // The value a value edit of the line editor stands for: its text read as an
    // amount; a text that is no amount (marked, OK refused) stands for the value the
    // field had before the user began typing into it, so the line takes nothing from
    // it.
    double TypedValue(const TMyEdit* edit) const;
    // Whether the line editor may leave its line (for another line, a new one, another
    // column layout): false, after a message naming the text, while a value edit of the
    // line holds a text that is no amount (or no number); that edit is brought into
    // view and keeps the focus.
    bool LineValuesRead();
    // A value edit that its column keeps out of view (scrolled away, or the row out of
    // view) still stands for the selected line's value: its column is in the layout and
    // the line is not a transfer (whose price, quantity and amount are not edited here).
    bool ValueEditHeld(const TMyEdit* edit) const;
    // Scrolls the grid to the value edit's column on the selected row; the line editor
    // is laid over it again.
    void ShowValueEdit(const TMyEdit* edit);

    // ---- actions and buttons
    // Appends the line as a new line (no id: the save adds it under one of its own) and
    // puts the line editor on it.
    void AppendLine(kelbo::TTransaction line);
    void AddLineFromTransaction(kelbo::TTransaction transaction);
    void NewExecute();
    void DeleteExecute();
    void CopyExecute();
    void NextLineExecute();
    void BtCheckClick(vcl::TObject* sender);
    void BtCustom2ButtonClick();
    // The calculator of a value edit (its button or Space), started with a key (0: none).
    void RunValueCalculator(TMyEdit* edit, char16_t key);
    void EdAmountBoxKeyPress(TMyEdit* edit, char16_t& key);
    void EdQuantityBoxKeyPress(char16_t& key);
    void BtTransferButtonClick();
    void BtDirectoryButtonClick(int menu);
    void BtCustomizeColumnsClick();

    // ---- directory menus
    enum : int { kCategoryMenu = 0, kFamilyMenu = 1, kPayeeMenu = 2, kProjectMenu = 3, kTagsMenu = 4 };
    // Builds the menu (always for the category menu, else only while empty) over the
    // kind: categories by the current line unless from a header cell.
    void BuildDirectoryMenu(int menu, bool force, uint64_t kind);
    void PopupAt(vcl::TPopupMenu* menu, vcl::TPoint at);
    void DirectoryMenuItemClick(int menu, vcl::TObject* sender);
    void TagMenuItemClick(vcl::TObject* sender);
    uint64_t CategoryKindOfCurrentLine() const;

    // ---- tax and discount
    void BuildTaxMenu();
    void BtTaxMenuItemClick(vcl::TObject* sender);
    void ApplyTaxRate(double rate);

    // ---- the extra fields' names
    void BtSetCustomFieldsClick();
    // The three names of the database into the captions and the grid's header.
    void ReadCustomFieldNames();

    // ---- the description history: lines from recent and scheduled expenses, the
    // description's background search and its menu
    void ShowAutoFillMenu(vcl::TPoint at);
    // A choice of the autofill menu (by its tag): a copy of the earlier transaction, or
    // of the scheduled one, appended as a line of the split.
    void AutoFillMenuItemClick(int tag, bool scheduled);
    void EdNameChange();
    void EdDescriptionRightButtonClick();
    void CancelSearch();
    void StartSearch(const std::u16string& text);
    // The end handler of a search: its result as QuickExpensesMenu below the edit.
    void ShowHistory(TSearchHistoryThread& search);
    // Choices of the search menu (by tag; they run after the menu closed): fill the
    // current line from an earlier transaction, put a directory entry into it, show
    // every match.
    void QuickExpenseMenuItemClick(int tag);
    void QuickExpenseMenuItemClick2(int tag);
    void ShowAllQuickExpenseClick();
    // Whether the grid shows the column id.
    bool ColumnShown(int columnId) const;

    // ---- state
    TSplitEditorModel Model;
    TDataBase* Database = nullptr;
    vcl::TImageList* EntryImages = nullptr;
    std::vector<kelbo::TAccount> Accounts;
    std::u16string SettingsSection = u"SplitTransaction";
    rtl::TThreadRef<TAccountsLoadThread> AccountsThread;
    rtl::TThreadRef<TSearchHistoryThread> SearchThread;
    int32_t SearchCount = 0;
    // The description's text and the row when the running search was asked for: its
    // list shows only where the user still is (HistoryListWanted).
    std::u16string SearchAskedText;
    int SearchRow = -1;
    bool ShowAllMatches = false;
    std::u16string NoneText, InputText, FilesText;
    std::array<std::u16string, 11> CaptionTexts;
    std::array<std::u16string, 5> SelectTexts;
    std::array<std::u16string, 3> CustomFieldNames;
    std::vector<uint8_t> ColumnIds;
    bool TextSetByProgram = false;
    bool AllLinesMode = false;
    std::vector<double> TaxMenuRates;
    std::array<TEntryMenuMap, 5> DirectoryMenuIds;
    TEntryMenuMap MenuEntryIds, MenuIconEntryIds;
    // A message box told the user that the storage refused the split.
    bool SaveRefused = false;
    // The renames of the store since Execute read the split: the save follows them.
    std::unique_ptr<kelbo::TRenamedIds> Renamed;

    // ---- controls
    vcl::TDrawGrid* TransactionsGrid = nullptr;
    vcl::TSplitter* Splitter1 = nullptr;
    vcl::TCategoryPanelGroup* AdvancedSettingsPanel = nullptr;
    vcl::TCategoryPanel* BasicSettingsPanel = nullptr;
    vcl::TCategoryPanel* ExtraFieldsPanel = nullptr;
    vcl::TCategoryPanel* FilesPanel = nullptr;
    TFrameFileSelector* FrameFileSelector1 = nullptr;
    vcl::TButton* BtCustomizeColumns = nullptr;
    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccount = nullptr;
    vcl::TLabel* LbDate = nullptr;
    vcl::TDateTimePicker* EdDate = nullptr;
    vcl::TDateTimePicker* EdTime = nullptr;
    vcl::TLabel* LbStatus = nullptr;
    vcl::TComboBox* CBStatus = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TEdit* EdName = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* MComment = nullptr;
    vcl::TCheckBox* CBCustom1 = nullptr;
    vcl::TButton* BtSetCustomFields = nullptr;
    vcl::TLabel* LbCustom1 = nullptr;
    vcl::TEdit* EdCustom1 = nullptr;
    vcl::TLabel* LbCustom2 = nullptr;
    vcl::TEdit* EdCustom2 = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    vcl::TImageList* Icons = nullptr;
    vcl::TImageList* TransactionIcons = nullptr;
    vcl::TImageList* CalcIcons = nullptr;
    vcl::TImageList* CalcIcons20 = nullptr;
    vcl::TImageList* StatusIcons = nullptr;
    vcl::TImageList* PanelImages = nullptr;
    vcl::TPopupMenu* AutoFillMenu = nullptr;
    vcl::TPopupMenu* CategoryMenu = nullptr;
    vcl::TPopupMenu* FamilyMenu = nullptr;
    vcl::TPopupMenu* PayeeMenu = nullptr;
    vcl::TPopupMenu* ProjectMenu = nullptr;
    vcl::TPopupMenu* TagsMenu = nullptr;
    vcl::TPopupMenu* TaxMenu = nullptr;
    vcl::TPopupMenu* Custom2Menu = nullptr;
    vcl::TMenuItem* BtCheck = nullptr;
    vcl::TMenuItem* BtUncheck = nullptr;
    vcl::TPopupMenu* QuickExpensesMenu = nullptr;
    vcl::TActionList* ActionList1 = nullptr;
    vcl::TAction* New = nullptr;
    vcl::TAction* Delete = nullptr;
    vcl::TAction* Copy = nullptr;
    vcl::TAction* NextLine = nullptr;
    // The line editor (owned by and laid on the grid).
    vcl::TPanel* nameWraperPanel = nullptr;
    TMyEdit* EdTransactionName = nullptr;
    TMyEdit* EdComment = nullptr;
    TMyEdit* EdValueEdit = nullptr;
    TMyEdit* EdQuantityEdit = nullptr;
    TMyEdit* EdPriceEdit = nullptr;
    TMyEdit* EdTaxEdit = nullptr;
    TMyEdit* EdLineCustom1 = nullptr;
    TMyEdit* EdCustom3 = nullptr;
    TMyBitBtn* BtCategoryButton = nullptr;
    TMyBitBtn* BtTransferButton = nullptr;
    TMyBitBtn* BtFamilyButton = nullptr;
    TMyBitBtn* BtPayeeButton = nullptr;
    TMyBitBtn* BtProjectButton = nullptr;
    TMyBitBtn* BtTagButton = nullptr;
    TMyBitBtn* BtCustom2Button = nullptr;

    // The control laid over a column id (the description's panel for 0; the amount
    // edit for 5), null for none.
    vcl::TWinControl* ColumnControl(int columnId) const;
    // The grid column of the layout that the control is laid over, -1 when none.
    int GridColumnOf(const vcl::TWinControl* control) const;
    // The grid column of the line editor's field that holds the focus, or -1.
    int FocusedLineColumn() const;
    vcl::TPopupMenu* DirectoryMenu(int menu) const;
    // Holds OK back while a value of the line editor reads as no amount or a date
    // typed into the header as no date.
    TAmountFields* Fields = nullptr;

private:
    void BuildForm();
    void BuildSidePanel();
    void BuildLineEditor();
    void BuildMenus();
    TMyEdit* MakeLineEdit(const std::u16string& name, bool value);
    TMyBitBtn* MakeLineButton(const std::u16string& name);
    void FillAccounts();
    void StartAccountsThread();
    void WriteWindowSettingsOnClose();
    // A value for the line editor's value edits, in the split account's currency.
    std::u16string AmountText(double value) const;
    // Paints a glyph bitmap into the button's own one-picture list.
    void SetButtonGlyph(vcl::TBitBtn* button, const vcl::TBitmap& glyph);
    void ShowTransferGlyph(const kelbo::TTransaction& line);
    void ShowCheckGlyph(uint8_t checked);
    // An entry's icon or badge at iconLeft and, when asked, its name 28 pixels into the cell.
    // An owner-drawn two-line item of a history menu (caption, category below).
    vcl::TMenuItem* AddHistoryItem(vcl::TPopupMenu* menu, vcl::TMenuItem* parent, uint64_t entryId,
                                   uint64_t iconEntryId, const std::u16string& name, const std::u16string& caption,
                                   const std::u16string& hint, int icon, int tag);
    void SetFilesHeader();
    // Writes a value into a value edit (TextSetByProgram held by the caller).
    void ShowValue(TMyEdit* edit, double value, const std::u16string& text);
    // The field's value before the user begins typing: taken when it gets the focus.
    void RememberValue(TMyEdit* edit);
    void DrawEntryCell(vcl::TCanvas& canvas, const vcl::TRect& rect, int iconLeft, uint64_t entryId, bool withName);
    bool LineRowSelected() const { return Model.IsLineRow(SelectedRow()); }

    std::map<vcl::TBitBtn*, vcl::TImageList*> glyphs_;
    // Per value edit: what a text that is no amount stands for (TypedValue).
    std::map<const vcl::TEdit*, double> valueBefore_;
    // The row whose line the line editor's texts show (0: none).
    int lineShown_ = 0;
    vcl::TPoint headerClickAt_;
};
