#pragma once
// The Budget page (page 3 of the main window): every budget the user may see as a row of
// a tree grid with its target, actual amount, remainder and progress in one period (the
// current one, or an earlier or later one chosen with the tool bar's period buttons),
// grouped by interval and, on request, by category, family member, payee or project,
// with group totals in the default currency. Below the tree the history chart adds up the
// past periods of the selected budgets. Budgets are added, copied and edited in the
// budget editor, deleted, changed in bulk from the actions panel and printed; the
// transactions of one period open in the transactions window.
//
// A rebuild runs the budget query (TKelboDB::QueryBudgets) with the tool bar's view and
// state and the shared filter bar's lists while that bar is shown; a period move refills
// the rows from the budgets of the last query without querying again. Rows are found
// again by their keys, so selection, focus and expansion survive.
//
// Row keys: an interval group row its interval (0..7, kind 0, sub-kind 12); a category,
// family member, payee or project group row its entry's id (kind 1); a budget row the
// budget's id (kind 4).
//
// Settings: "BudgetView" / "BottomPanelHeight" (default 200); in "BudgetView_" + the
// database id: "HistoryDepth" (default 7), "SortIndex", "SortOrder", "ShowColumns_",
// "ColumnsOrder_" and "ColumnWidth_" + column id; the tool bar's keys in
// "BudgetView_Settings", the filter bar's in "BudgetView_Filters".
#include "budgets/BudgetToolBar.h"
#include "domain/KelboDB.h"
#include "listview/ListPage.h"
#include "listview/ListPanels.h"
#include "listview/VTUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "services/SettingsStorage.h"
#include "shell/PageFrame.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TDataBase;
class TFrameFilters;
class TFrameActions;
class TChartFrame;

// Column ids of the budget tree (the tag of a header column and the key of its cell).
namespace BudgetColumn {
constexpr int32_t Name = 0, Comment = 1, Interval = 2, Target = 3, Actual = 4, Remainder = 5, Progress = 6,
                  Category = 7, FamilyMember = 8, Payee = 9, Project = 10, Tags = 11, Access = 12, Owner = 13;
constexpr int32_t Count = 14;
} // namespace BudgetColumn

// Pictures of the page's ButtonIcons (buttons, the tree's menu, the chart's tool bar).
namespace BudgetButtonIcon {
constexpr int Add = 0, Copy = 1, Edit = 2, Delete = 3, ExpandAll = 4, CollapseAll = 5, History = 6,
              Transactions = 7;
} // namespace BudgetButtonIcon

namespace budgets {

using TPeriod = kelbo::TBudget::TBudgetHistory;

// A spending budget counts expenses and not income; every other budget is a saving one.
bool IsSpending(const kelbo::TBudget& budget);
// The period a budget shows at the offset: the current one for offset 0 and for a budget
// without interval; the k-th before it for -k, the k-th after it for +k; null when the
// budget has no period there.
const TPeriod* PeriodAt(const kelbo::TBudget& budget, int32_t offset);

// The history chart's input: the past periods of the chosen budgets added up position
// by position back from the current period (amounts converted into the currency),
// oldest first; the days of a record are those of the last budget, in list order, whose
// period at that position is in range. The spending flag is the last chosen budget's.
struct TCombinedHistory {
    std::vector<TPeriod> periods;
    bool spending = false;
};
TCombinedHistory CombineHistories(const kelbo::TKelboDB& db, const std::vector<kelbo::TBudget>& budgets,
                                  const std::set<uint64_t>& chosen, uint64_t currencyId);

} // namespace budgets

class TFrameBudgetView : public TPageFrame {
public:
    static constexpr int kHistoryAll = 1000000;

    explicit TFrameBudgetView(vcl::TComponent* owner);
    ~TFrameBudgetView() override;

    // ---- page protocol
    void Init() override;
    void Localize() override;
    void Activate() override;
    // 1 add, 2 copy, 3 edit, 4 delete (only while the tree has the focus); the rest go
    // to the tool bar (5 and 6 the period, 7 the filter bar).
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // ---- the tree
    void LoadColumns();
    void CustomizeColumns();
    // With keepQuery the rows are refilled for the tool bar's period from the budgets of
    // the last query; otherwise the query runs again.
    void RefreshTree(bool keepQuery);
    void FillBudgetNode(const kelbo::TBudget& budget);
    std::u16string ColumnCaption(int32_t columnId) const;
    // The layout section: "BudgetView_" and the open database's id.
    std::u16string ColumnSection() const;
    void UpdateButtons();

    // ---- the history chart
    void ShowHistoryChart();
    void FillTransactionsMenu(const std::vector<budgets::TPeriod>& pastPeriods, int depth);
    void ShowTransactionsClick(vcl::TMenuItem* item);
    void BtHistoryDepthClick(vcl::TMenuItem* item);

    // ---- commands
    void BtAddClick();
    void BtCopyClick();
    void BtEditClick();
    void BtDeleteClick();
    // The actions panel's code on every selected budget, in one undo step.
    void ApplyToSelected(int32_t code);
    void ApplyToSelected(int32_t code, const listpanels::TBulkActionValues& values);
    void BtExpandAllClick();
    void BtCollapseAllClick();
    void TopSplitterCanResize(int& newSize, bool& accept);
    void FrameResize();

    // ---- state (the tests read it)
    bool Initialized = false;
    TDataBase* Database = nullptr;
    uint64_t TotalsCurrencyId = 0;
    uint64_t ColumnsDatabaseId = 0;
    std::vector<kelbo::TBudget> Budgets;
    // The budgets filled beneath each group row (at any depth) in the last refresh.
    std::map<vt::PVirtualNode, std::vector<uint64_t>> BudgetsOfGroup;
    std::u16string SearchText;
    bool GroupByCategory = false, GroupByFamily = false, GroupByPayee = false, GroupByProject = false;
    int HistoryDepth = 7;
    int32_t PeriodOffset = 0;
    std::vector<std::u16string> MonthNames;
    std::u16string TextAdministrator = u"Administrator", TextReportTitle = u"Kelbo Personal Finance report",
                   TextTarget = u"Target";
    // What the chart was last given (oldest first) and how often the query ran.
    const budgets::TCombinedHistory& ChartHistory() const { return chartHistory_; }
    int QueryCount() const { return queryCount_; }
    const std::u16string& Section() const { return section_; }

    // ---- controls
    TFrameBudgetFilters* BudgetFilterBar = nullptr;
    TFrameFilters* FilterBar = nullptr;
    TChartFrame* ChartFrame = nullptr;
    TFrameActions* ActionsFrame = nullptr;
    vcl::TPanel* TopPanel = nullptr;
    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TButton* BtAdd = nullptr;
    vcl::TButton* BtCopy = nullptr;
    vcl::TButton* BtEdit = nullptr;
    vcl::TButton* BtDelete = nullptr;
    vcl::TPanel* BatchEditPanel = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TPanel* FilterPanel = nullptr;
    vcl::TPanel* BudgetPanel = nullptr;
    vt::TVirtualDrawTree* BudgetTree = nullptr;
    vcl::TSplitter* TopSplitter = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    vcl::TPanel* ChartSettingsPanel = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtHistory = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtTransactions = nullptr;
    vcl::TPanel* ChartsPanel = nullptr;
    vcl::TPopupMenu* HistoryMenu = nullptr;
    std::array<vcl::TMenuItem*, 7> HistoryItems{}; // 1, 3, 5, 7, 12, 30, all
    vcl::TPopupMenu* TransactionsMenu = nullptr;
    vcl::TPopupMenu* BudgetMenu = nullptr;
    vcl::TMenuItem* BtMenuAdd = nullptr;
    vcl::TMenuItem* BtMenuCopy = nullptr;
    vcl::TMenuItem* BtMenuEdit = nullptr;
    vcl::TMenuItem* BtMenuDelete = nullptr;
    vcl::TMenuItem* BtExpandAll = nullptr;
    vcl::TMenuItem* BtCollapseAll = nullptr;
    vcl::TImageList* BudgetIcons = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    vcl::TPrintDialog* PrintDialog1 = nullptr;

protected:
    void Resize() override;

private:
    void BuildChartPanel();
    void BuildMenus();
    void WireTree();
    // The focused row when it is a budget row and the only selected one; else null.
    const VTUtils::VTRow* SingleBudgetRow() const;
    const kelbo::TBudget* FindBudget(uint64_t id) const;
    // Opens the editor; rebuilds with a new query when it stored something.
    void RunEditor(bool copy, uint64_t id);
    void CheckHistoryItem();
    void PrintSelection(int& y, int m, const std::vector<Settings::TColumn>& columns);

    listpage::TListPageLayout layout_;
    std::u16string section_ = u"BudgetView";
    budgets::TCombinedHistory chartHistory_;
    int queryCount_ = 0;
    // The group rows of the last refresh (a new one is shown expanded).
    std::set<vt::PVirtualNode> knownGroups_;
    // The budget whose periods the Transactions menu lists (0: none).
    uint64_t transactionsBudgetId_ = 0;
    // Directory entries and users looked up during one fill.
    VTUtils::VTCategoryCache chips_;
    std::map<uint64_t, kelbo::TUser> users_;
};
