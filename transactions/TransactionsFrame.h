#pragma once
// The transactions list: the register frame that the Today, Transactions, Loans and
// Scheduler pages and the transactions and reconciliation windows embed.
//
// A host binds the frame once (Init), sets its modes (SetGroupRows, SetListOptions,
// SetGrouping) and asks it to fill itself through one of three entry points:
// ReloadFromFilters (the register of a period), ReloadScheduledFromFilters (the
// scheduled transactions) or ShowEntries (a list the host built). The frame never
// refills on its own: after its own commands (delete, bulk actions, drops, Apply now,
// column changes) it posts UM_REFRESH to the host, and the host calls its fill entry
// point again. It also posts UM_SELECTION_SUMMARY after every button update (the host
// asks SelectionSumText) and, with check boxes, UM_CHECK_CHANGED when the user ticks
// a row.
//
// Every fill is one refresh cycle of the list toolkit: rows are found again by their
// keys, so a row still shown keeps its node with its selection, focus and checks.
//
// Row keys: a day row's key is its day number; fixed group rows have the keys 1
// (Income, or Income and expenses), 2 Expenses, 3 Transfers, 4 Loans, 5 Total, and the
// "Awaiting approval" row 0; a directory group row carries its entry's id, a split
// header its split's id, an entry row its transaction's id (an occurrence of a
// scheduled transaction carries the schedule's id in scheduledId).
#include "listview/ListPanels.h"
#include "listview/VTUtils.h"
#include "model/ADate.h"
#include "model/Transactions.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vt/VirtualTrees.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TDataBase;

namespace kelbo {
class TScheduledTransaction;
class TSplit;
} // namespace kelbo

// Column ids of the transactions list (the tag of a header column and the key of its
// cell in every row).
namespace TransactionColumn {
constexpr int32_t Name = 0, Comment = 1, Date = 2, Amount = 3, Category = 4, FamilyMember = 5, Payee = 6,
                  Project = 7, Tags = 8, Account = 9, WithdrawAccount = 10, TargetAccount = 11, Debit = 12,
                  Credit = 13, Price = 14, Quantity = 15, Balance = 16, Tax = 17, NetAmount = 18, Custom1 = 19,
                  Favourite = 20, Custom2 = 21, Status = 22, Share = 23, Time = 24, Loan = 25, Files = 26,
                  ReadOnly = 27, Hidden = 28, Owner = 29, Progress = 30, Remainder = 31;
}

// Pictures of the frame's TransactionIcons list.
namespace TransactionIcon {
constexpr int32_t Expenses = 0, Income = 1, Transfers = 2, Loans = 3, DescriptionGroup = 4, SplitHeader = 5,
                  Access = 6, Files = 7, IncomeAndExpenses = 8, Uncleared = 9, Cleared = 10, Reconciled = 11,
                  FavouriteSet = 12, FavouriteClear = 13, ReadOnly = 14, HiddenEye = 15, Day = 17,
                  AwaitingApproval = 18, ScheduledDate = 19, ScheduledNoDate = 20, FutureEntry = 21,
                  EntryUncleared = 22;
}

// The split editor, set by the program once it exists: opens it with the frame as
// owner on a copy (copy true) or an edit of the split of splitId (0: a new split),
// the date of a new one, the line to focus (0: none) and the account to preselect;
// true when it stored something. Unset, the split commands do nothing.
using TSplitEditorCall = std::function<bool(vcl::TComponent* owner, bool copy, double date, uint64_t lineId,
                                            uint64_t splitId, uint64_t accountId)>;
TSplitEditorCall& SplitEditor();

class TTransactionsFrame : public vcl::TFrame {
public:
    explicit TTransactionsFrame(vcl::TComponent* owner);
    ~TTransactionsFrame() override;

    // ---- host operations ---------------------------------------------------------
    // Binds the frame to its host window and settings section, once (a second call
    // while bound does nothing).
    void Init(vcl::HWND hostWindow, const std::u16string& section, bool hideButtons, bool closeVisible,
              bool scheduledList, bool useAccountFilter);
    // Unbinds the frame (the panels are detached); Init may run again.
    void Detach();
    bool Bound() const { return FBound; }
    void Localize();
    // Stored for the next fill.
    void SetGroupRows(bool byDay, bool incomeExpenseApart, bool transfersGroup, bool loansGroup, bool totalRow,
                      bool showFuture);
    void SetListOptions(bool firstFlag, bool extendedColumns, bool progressFlag, bool checkBoxes, bool columns32,
                        bool noTaxColumns);
    void SetGrouping(bool byCategory, bool byFamily, bool byPayee, bool byProject, bool splits, bool byDescription);

    // The three fill entry points. The status arguments of ReloadFromFilters count
    // while the filter bar is hidden; an empty account set means every account the
    // user may see; a period given backwards is swapped.
    void ReloadFromFilters(std::set<uint64_t> accounts, bool statusFilterOn, kelbo::ADate fromDay,
                           kelbo::ADate toDay, uint64_t currencyId, int32_t status);
    void ReloadScheduledFromFilters(bool stateFilterOn, bool active);
    void ShowEntries(const kelbo::TTransactions& entries, uint64_t currencyId);

    void ShowFilterPanel(bool show);
    void ShowButtonsPanel(bool show);
    // The column chooser; the list is rebuilt (RefreshLater) when it was confirmed.
    void CustomizeColumns();
    // Prints the header row and the rows between the caller's BeginDoc and EndDoc;
    // y (printer pixels) ends below the last row.
    void PrintList(int& y, int margin);
    // The sum of the selected rows as money text; empty for fewer than two rows. Rows
    // the user took out of the selection count nowhere, also below a selected group.
    std::u16string SelectionSumText();
    // An Edit-menu command of the host: 1 add, 2 copy, 3 edit, 4 delete (only while
    // the tree has the focus); anything else does nothing.
    void ExecuteCommand(int command);

    // ---- reconciliation ----------------------------------------------------------
    // The sum of the amounts of the ticked rows (the rows with check boxes: entries
    // and splits, at any depth below the group rows).
    double CheckedAmountSum() const;
    // Ticks or clears every row that carries a check box, without check events.
    void CheckAll(bool tick);
    // Writes the ticks back: a ticked entry or split becomes reconciled, an unticked
    // one uncleared (a split's lines take its status). Entries the user may not change
    // are passed over. The changes form one undo step of the reconciliation kind,
    // opened before the first write, or with ownUndoStep false go into the step the
    // caller opened. The list is not refilled.
    void ApplyReconciliation(bool ownUndoStep = true);
    // How many unticked rows ApplyReconciliation would turn from counting in the
    // balances into not counting: cleared entries and splits dated today or earlier
    // (an uncleared one dated after today counts all the same).
    int UntickedRowsThatStopCounting() const;

    // ---- columns -----------------------------------------------------------------
    std::u16string ColumnCaption(int32_t columnId) const;
    // Reads the layout and sort state of the open database and sets up the header.
    void LoadColumnSettings();
    // The list's column section: the section, "_" and the open database's id.
    std::u16string ColumnSection() const;
    int ColumnCount() const { return FColumnCount; }

    // ---- commands ----------------------------------------------------------------
    void RefreshLater();
    void EnableButtons();
    // EnableButtons once the tree's selection changed (a row toggled by a key, Select
    // all, a cleared selection, selected rows removed by a refill), once however often.
    void EnableButtonsLater();
    // Add, copy and edit: each opens the transaction editor (or the split editor) and
    // rebuilds the list (RefreshLater) when the editor stored something.
    void BtAddClick();
    // A choice of the Add button's menu (the item's Tag: 0 transaction, 1 split): it is
    // remembered for later clicks of Add and adds at once.
    void BtAddTransactionClick(vcl::TObject* sender);
    void AddChosenKind();
    void BtMenuAddClick();
    void BtMenuAddTransactionClick();
    void BtMenuAddSplitClick();
    void BtCopyClick();
    void BtEditClick();
    // The date of a new entry: the last one an editor stored, or the list's day when
    // its period is a single day.
    double DefaultEntryDate() const;
    void BtDeleteClick();
    void BtApplyClick();
    // Applies a bulk action to the selected rows with the actions panel's values (or
    // the given ones), in one undo step; the list is rebuilt afterwards.
    void ApplyActionToSelection(int32_t code);
    void ApplyActionToSelection(int32_t code, const listpanels::TBulkActionValues& values);

    // ---- drag and drop (the tree's events) -----------------------------------------
    bool DragAllowed() const;
    bool DragOverAccepts(vcl::TObject* source) const;
    // Drops the selected entry rows on a row (the tree's drop target during a drop).
    void DropOn(vt::PVirtualNode target);

    // ---- the row hint --------------------------------------------------------------
    // One labelled line of the card; a line without items is a half-row separator.
    struct HintLine {
        vcl::TImageList* ItemImages = nullptr;
        std::u16string LineCaption;
        bool DrawAsEntry = false;
        std::vector<std::pair<uint32_t, std::u16string>> LineItems;
        std::vector<uint64_t> ItemEntryIds;

        HintLine() = default;
        HintLine(std::u16string caption, std::u16string text, vcl::TImageList* images, uint32_t imageIndex,
                 uint64_t entryId, bool drawAsEntry);
        bool IsSeparator() const { return LineItems.empty(); }
    };
    static constexpr int kHintWidth = 450;
    static constexpr int kHintRowHeight = 26;
    static constexpr int kHintSeparatorHeight = 13;
    // The card of a row; empty for anything but an entry row.
    std::vector<HintLine> BuildHintLines(vt::PVirtualNode node);
    // The card's size: (0, 0, 450, height) for an entry row, empty otherwise.
    vcl::TRect HintSize(vt::PVirtualNode node);
    void DrawHint(vcl::TCanvas& canvas, vt::PVirtualNode node, const vcl::TRect& r);

    // ---- message map -----------------------------------------------------------------
    void Dispatch(vcl::TMessage& message) override;

    // ---- controls --------------------------------------------------------------------
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TPanel* FilterPanel = nullptr;
    vt::TVirtualDrawTree* TransactionsTreeView = nullptr;
    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TButton* BtAdd = nullptr;
    vcl::TButton* BtCopy = nullptr;
    vcl::TButton* BtEdit = nullptr;
    vcl::TButton* BtDelete = nullptr;
    vcl::TButton* BtClose = nullptr;
    vcl::TPanel* ActionsPanel = nullptr; // holds FrameActions1
    vcl::TPopupMenu* AddMenu = nullptr;
    vcl::TMenuItem* BtAddTransaction = nullptr;
    vcl::TMenuItem* BtAddSplit = nullptr;
    vcl::TPopupMenu* TransactionMenu = nullptr;
    vcl::TMenuItem* BtApply = nullptr;
    vcl::TMenuItem* BtMenuAdd = nullptr;
    vcl::TMenuItem* BtMenuAddSplit = nullptr;
    vcl::TMenuItem* BtMenuCopy = nullptr;
    vcl::TMenuItem* BtMenuEdit = nullptr;
    vcl::TMenuItem* BtMenuDelete = nullptr;
    vcl::TMenuItem* BtExpandAll = nullptr;
    vcl::TMenuItem* BtCollapseAll = nullptr;
    vcl::TMenuItem* BtCustomizeColumns = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    vcl::TImageList* TransactionIcons = nullptr;
    vcl::TImageList* FileIcons = nullptr;
    // The panels of the two slots (null while no maker is registered).
    listpanels::IListFilterBar* FFilters = nullptr;
    listpanels::IBulkActionsPanel* FrameActions1 = nullptr;

    // ---- state read by hosts and tests -------------------------------------------------
    vcl::HWND HostWindow() const { return FHostWindow; }
    const std::u16string& Section() const { return FSection; }
    const std::set<uint64_t>& Accounts() const { return FAccounts; }
    uint64_t CurrencyId() const { return FCurrencyId; }
    uint64_t ListAccountId() const { return FListAccountId; }
    kelbo::ADate FromDay() const { return FFromDay; }
    kelbo::ADate ToDay() const { return FToDay; }
    const std::u16string& SearchText() const { return FSearchText; }
    bool ScheduledList() const { return FScheduledList; }
    vt::PVirtualNode IncomeNode() const { return FIncomeNode; }
    vt::PVirtualNode ExpensesNode() const { return FExpensesNode; }
    vt::PVirtualNode TransfersNode() const { return FTransfersNode; }
    vt::PVirtualNode LoansNode() const { return FLoansNode; }
    vt::PVirtualNode TotalNode() const { return FTotalNode; }

protected:
    void Resize() override;

private:
    // Construction of the controls.
    void BuildControls();
    void BuildMenus();
    void WireTree();
    // Filling.
    void ReloadPanels(bool filterBar);
    // Fills the list from the entries; without their texts (textsLoaded false) each
    // row reads them when its cells are written.
    void FillTree(kelbo::TTransactions entries, bool textsLoaded);
    // Gives the rows of coming occurrences the ids the last fill gave them.
    void KeepOccurrenceIds();
    // Empty storage for the next query: the last fill's, else that of a list that closed.
    kelbo::TTransactions TakeEntryStorage();
    // The storage a closed list left (one, the largest; lists live on the UI thread).
    static kelbo::TTransactions& SpareEntries();
    void AddGroupRows();
    VTUtils::VTRow* AddFixedRow(uint64_t key, int32_t subKind, int32_t image, const std::u16string& caption);
    void WriteTotalRow();
    void BuildEntryRow(kelbo::TTransaction& entry, uint32_t index);
    vt::PVirtualNode SplitHeaderRow(vt::PVirtualNode parent, const kelbo::TTransaction& line,
                                    std::u16string& headerName);
    // The group row of a directory entry under the parent, once per fill.
    vt::PVirtualNode CategoryGroupRow(vt::PVirtualNode parent, uint64_t id, int32_t subKind);
    // The sums an entry row adds to its groups (amount, quantity, debit, credit, tax),
    // for a row with cells for the shown column ids.
    void WriteEntrySums(VTUtils::VTRow& row, const kelbo::TTransaction& entry,
                        const std::array<bool, VTUtils::kColumnIdCount>& shown);
    void WriteEntryCells(VTUtils::VTRow& row, const kelbo::TTransaction& entry);
    // The cell of the sort column of a row whose cells wait, as far as a sort
    // compares it; false for a column that needs the row's other cells.
    bool WriteSortCell(VTUtils::VTRow& row, const kelbo::TTransaction& entry);
    // Writes the cells of a row whose cells waited (the list's row builder).
    void WritePendingRow(VTUtils::VTRow& row);
    // Reads the one text of every entry without texts that the sort or the
    // description groups compare.
    void ReadNeededTexts();
    // Whether the two entries sort alike by the sort column.
    bool SameSortKey(const kelbo::TTransaction& a, const kelbo::TTransaction& b) const;
    // Sorts the rows after a fill, passing over parents that stayed in order.
    void SortRows();
    std::u16string Money(double amount, uint64_t currencyId, bool symbol) const;
    double RateTo(uint64_t currencyId) const;
    // Changes of the selection.
    bool MayChange(const kelbo::TTransaction& entry) const;
    bool MayChangeSplit(uint64_t splitId) const;
    // Calls f(ticked, entry, split) for each row with a check box whose stored entry
    // (or split, with entry null) the user may change, as a working copy.
    template <class F>
    void ForEachReconcilable(F&& f) const;
    void ApplyActionToTransaction(int32_t code, kelbo::TTransaction& entry,
                                  const listpanels::TBulkActionValues& values) const;
    void ApplyActionToSplit(int32_t code, uint64_t splitId, const listpanels::TBulkActionValues& values);
    int HintHeight(const std::vector<HintLine>& lines) const;
    void LayoutButtons();

    vcl::HWND FHostWindow = 0;
    bool FBound = false;
    bool FButtonsQueued = false;
    TDataBase* FDatabase = nullptr;
    vcl::TImageList* FIcons = nullptr;
    std::u16string FSection = u"TransactionsView";
    bool FScheduledList = false;
    bool FUseAccountFilter = false;
    std::set<uint64_t> FAccounts;
    uint64_t FCurrencyId = 0;
    uint64_t FListAccountId = 0;
    uint64_t FLayoutDatabaseId = 0;
    kelbo::ADate FToday;
    std::u16string FSearchText;
    bool FByDay = false, FIncomeExpenseApart = false, FTransfersGroup = false, FLoansGroup = false,
         FTotalRow = false, FShowFuture = false;
    bool FProgressFlag = false, FCheckBoxes = false, FNoTaxColumns = false;
    int FColumnCount = 30;
    bool FGroupByCategory = false, FGroupByFamily = false, FGroupByPayee = false, FGroupByProject = false,
         FGroupSplits = false, FGroupByDescription = false;
    kelbo::ADate FFromDay;
    kelbo::ADate FToDay;
    vt::PVirtualNode FIncomeNode = nullptr;
    vt::PVirtualNode FExpensesNode = nullptr;
    vt::PVirtualNode FTransfersNode = nullptr;
    vt::PVirtualNode FLoansNode = nullptr;
    vt::PVirtualNode FTotalNode = nullptr;
    std::array<std::u16string, 12> FMonthNames;
    std::u16string FTextIncomeAndExpenses, FTextIncome, FTextExpenses, FTextTransfers, FTextLoans, FTextTotal,
        FTextAdministrator, FTextSplit, FTextAwaitingApproval,
        FTextAwaitingNotCounted = u"(awaiting approval not counted)";
    // Directory entries looked up during one fill.
    VTUtils::VTChipCache FCategories, FFamilyMembers, FPayees, FProjects, FTagsCache;
    // The entries of the last fill: entry rows write their cells from them when first
    // read (rows out of view are never written), through FRowBuilder.
    kelbo::TTransactions FEntries;
    VTUtils::VTRowBuilder FRowBuilder;
    std::vector<uint8_t> FTextsLoaded; // per entry: its texts and tags were read
    std::array<bool, VTUtils::kColumnIdCount> FShownCells{}; // of the last fill's layout
    int32_t FSortColumnId = -1;                               // of the last fill's layout
    // What a fill compares with the fill before it to leave sorted parents alone: the
    // entries of the last fill (during a fill), the sort and the layout it had, the
    // parents of entry rows, those with a row that is new or sorts otherwise, and the
    // parents of group rows (split headers, description and directory groups).
    struct TSortState {
        int32_t column = -1;
        vt::TSortDirection direction = vt::TSortDirection::sdAscending;
        std::array<bool, VTUtils::kColumnIdCount> cells{};
        uint64_t database = 0;
        bool operator==(const TSortState&) const = default;
    };
    // Between fills it is empty and keeps its storage for the next fill's query: a
    // register of many rows is not given back and faulted in again on every refill.
    kelbo::TTransactions FPreviousEntries;
    TSortState FLastSortState;
    // The ids the last fill gave the rows of coming occurrences (a query gives them
    // fresh ids every time), by schedule and day.
    std::map<std::pair<uint64_t, int32_t>, uint64_t> FOccurrenceIds;
    uint64_t FOccurrenceRenames = 0; // the store's rename generation at that fill
    std::unordered_set<vt::PVirtualNode> FUnsortedParents, FEntryParents, FGroupParents;
    // Directory group rows made in this fill, by parent, entry id and sub-kind.
    struct TGroupKey {
        vt::PVirtualNode parent;
        uint64_t id;
        int32_t subKind;
        bool operator==(const TGroupKey&) const = default;
    };
    struct TGroupKeyHash {
        size_t operator()(const TGroupKey& k) const
        {
            return std::hash<uint64_t>()(k.id * 31 + static_cast<uint64_t>(k.subKind)) ^
                   std::hash<const void*>()(k.parent);
        }
    };
    std::unordered_map<TGroupKey, vt::PVirtualNode, TGroupKeyHash> FGroupNodes;
};
