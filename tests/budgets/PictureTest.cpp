// The Budget page in the main window on the demo database, as the program wires it: the
// demo's budgets with amounts, groups, totals and chart, the period buttons, the editor,
// a bulk change, printing and Undo; and pictures of the page, its filter bar and the
// editor to look at.
#include "app/Parts.h"
#include "budgets/BudgetPage.h"
#include "budgets/EditBudget.h"
#include "listview/CalendarPanels.h"
#include "listview/SharedImages.h"
#include "shell/TransactionsWindow.h"
#include "listview/VTUtils.h"
#include "platform/vcl/Printers.h"
#include "reports/ChartFrame.h"
#include "tests/shell/ShellTest.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"

namespace {

using namespace VTUtils;
namespace C = BudgetColumn;

// Drives the program's main window through the shell test harness on the demo database and opens
// its Budget page, then checks the page's rows, editor, bulk change, Delete, Undo and printing and
// saves pictures. Each test calls StartOnDemo first. The helpers read the page's BudgetTree
// through VTUtils and count only entry rows, so group rows are skipped. After each action the
// message queue is drained before anything is checked. TearDown also resets global panel makers,
// the transactions window and shared icons so the next test starts without them.
class BudgetPage : public shell_test::ShellTest {
protected:
    TMainFormParts program;

    void SetUp() override
    {
        ShellTest::SetUp();
        program = ProgramParts();
        // Only createPage is taken from the program's parts, so the shell builds its pages the way
        // the program does, including this Budget page.
        parts.createPage = program.createPage;
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // These makers, the transactions window and the icons are global and outlive the form, so
        // they are cleared after the base TearDown.
        listpanels::SetListPanelMakers({});
        calendarpanels::SetCalendarPanelMakers({});
        TransactionsWindow() = {};
        SetSharedEntryIcons(nullptr, nullptr);
    }
    // Yields null if the page at pgBudget is not a budget view, which is why each test asserts on
    // the result.
    TFrameBudgetView* Page() { return dynamic_cast<TFrameBudgetView*>(form->Page(pgBudget)); }
    // The main window on the demo, dated on the day the demo was made, on the Budget page.
    void StartOnDemo()
    {
        PlaceDemoDatabaseOnItsDay();
        Create();
        // Uses the form's image lists, so this has to follow Create.
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        // Fixed bounds give every picture of the window the same size.
        form->SetBounds(0, 0, 1280, 800);
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
        form->BtBudget->Click();
        // Draining lets the page switch finish before the tree is read.
        vcl::hooks::DrainMessages();
    }
    vt::PVirtualNode Named(vt::TVirtualDrawTree& tree, const std::u16string& name)
    {
        // Linear walk over every node. Nodes without row data and non-entry rows such as groups
        // are skipped, the first match wins, and null means no entry has that name.
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && VTCellOf(*r, C::Name)->text == name)
                return n;
        return nullptr;
    }
    std::vector<std::u16string> Names(vt::TVirtualDrawTree& tree)
    {
        std::vector<std::u16string> out;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
                out.push_back(VTCellOf(*r, C::Name)->text);
        // Sorting makes the comparison independent of tree order and grouping. Duplicate names are
        // kept.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The comment of a budget of the page's last query.
    static std::u16string Comment(const TFrameBudgetView& page, const std::u16string& name)
    {
        for (const kelbo::TBudget& b : page.Budgets)
            if (b.name == name)
                return b.comment;
        return u"<none>";
    }
    void Focus(vt::TVirtualDrawTree& tree, vt::PVirtualNode node)
    {
        // Clearing first leaves exactly one row selected, so ApplyToSelected and vcDelete act on
        // that budget alone.
        tree.ClearSelection();
        tree.SetSelected(node, true);
        tree.SetFocusedNode(node);
        vcl::hooks::DrainMessages();
    }
};

TEST_F(BudgetPage, TheMainWindowShowsTheDemosBudgets)
{
    StartOnDemo();
    TFrameBudgetView* page = Page();
    ASSERT_NE(page, nullptr);
    vt::TVirtualDrawTree& tree = *page->BudgetTree;
    EXPECT_EQ(Names(tree), (std::vector<std::u16string>{u"Eating out", u"Fuel", u"Groceries", u"Summer holiday",
                                                        u"Utilities and phone"}));
    vt::PVirtualNode groceries = Named(tree, u"Groceries");
    ASSERT_NE(groceries, nullptr);
    EXPECT_DOUBLE_EQ(VTCellOf(*VTGetRow(tree, groceries), C::Target)->value, 450);
    EXPECT_GT(VTCellOf(*VTGetRow(tree, groceries), C::Actual)->value, 0) << "the month's groceries";
    // The test expects the entry's grandparent, not its parent, to be the fixed group that holds
    // the interval's total.
    vt::PVirtualNode month = groceries->Parent->Parent;
    ASSERT_NE(VTGetRow(tree, month), nullptr);
    EXPECT_EQ(VTGetRow(tree, month)->kind, rkFixedGroup);
    EXPECT_FALSE(VTCellOf(*VTGetRow(tree, month), C::Target)->text.empty()) << "the interval's total";
    Focus(tree, groceries);
    // Focusing Groceries fills its chart history, which must cover at least six periods.
    EXPECT_GE(page->ChartHistory().periods.size(), 6u);
    EXPECT_TRUE(page->BtTransactions->Enabled());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-budget.png")));

    // The savings view.
    page->BudgetFilterBar->BtSavings->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Names(tree), std::vector<std::u16string>{u"Rainy-day fund"});
    Focus(tree, Named(tree, u"Rainy-day fund"));
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-budget-savings.png")));
    // Switching back restores the budget list for the steps below.
    page->BudgetFilterBar->BtBudget->Click();

    // The filter bar (Edit command 7) and the period before.
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->FilterPanel->Visible());
    page->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-budget-filters.png")));
    // A second vcSearch hides the filter bar again, and vcNextPeriod returns to the starting
    // period.
    page->HandleAction(vcSearch);
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
}

TEST_F(BudgetPage, EditBulkChangeDeleteAndUndo)
{
    StartOnDemo();
    TFrameBudgetView* page = Page();
    ASSERT_NE(page, nullptr);
    vt::TVirtualDrawTree& tree = *page->BudgetTree;
    const std::vector<std::u16string> names = Names(tree);

    // Edit from a double click: the editor, with a picture of it and its side panel.
    vt::PVirtualNode fuel = Named(tree, u"Fuel");
    ASSERT_NE(fuel, nullptr);
    Focus(tree, fuel);
    // The answer is registered before the double click opens the editor, and it runs inside the
    // editor's modal loop. The side panel is clicked open only when it is hidden.
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        auto& editor = dynamic_cast<TFormEditBudget&>(f);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(editor.EdName->Text(), u"Fuel");
        if (!editor.RightPanelShown())
            editor.BtExSettingsClick();
        vcl::hooks::DrainMessages();
        EXPECT_TRUE(vcl::hooks::RenderToPng(editor, PicturePath("budget-editor.png")));
        editor.ExcludeFiltersPanel->SetCollapsed(false);
        EXPECT_TRUE(vcl::hooks::RenderToPng(editor, PicturePath("budget-editor-exclude.png")));
        editor.EdName->SetText(u"Fuel and parking");
        editor.FrameAccessRestrictions1->BtOk->Click();
    });
    tree.OnDblClick(&tree);
    vcl::hooks::DrainMessages();
    EXPECT_NE(Named(tree, u"Fuel and parking"), nullptr);
    // Undo reverses the rename, so the sorted names match the starting list again.
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Names(tree), names);

    // A bulk rename from the actions panel's message, then Undo.
    Focus(tree, Named(tree, u"Fuel"));
    // Comment reads the page's Budgets, so this checks that the bulk change reached the last
    // query.
    page->ApplyToSelected(listpanels::baComment, {.renameText = u"Checked"});
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Comment(*page, u"Fuel"), u"Checked");

    // The Edit menu's Delete while the tree has the focus, then Undo.
    Focus(tree, Named(tree, u"Fuel"));
    tree.SetFocus();
    page->HandleAction(vcDelete);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Named(tree, u"Fuel"), nullptr);
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Names(tree), names);
    // Undo works in reverse order: the first Undo restored the deleted budget and this one removes
    // the bulk comment, leaving the demo's empty comment.
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Comment(*page, u"Fuel"), u"");
}

TEST_F(BudgetPage, PrintsThroughTheMainWindowAndOpensTheTransactions)
{
    StartOnDemo();
    TFrameBudgetView* page = Page();
    ASSERT_NE(page, nullptr);
    vt::TVirtualDrawTree& tree = *page->BudgetTree;
    Focus(tree, Named(tree, u"Groceries"));
    const std::u16string pdf = Path("budget.pdf");
    vcl::Printer()->SetOutputFile(pdf);
    // The dialog answer is set before Print asks. The output file is cleared afterwards so later
    // printing is not redirected, and a size over 1000 bytes shows the PDF has content.
    vcl::hooks::AnswerPrintDialog(true, true);
    page->Print();
    vcl::Printer()->SetOutputFile(u"");
    EXPECT_GT(std::filesystem::file_size(rtl::ToPath(pdf)), 1000u);

    // The program's transactions window lists the current month's groceries.
    bool shown = false;
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        vcl::hooks::DrainMessages();
        shown = true;
        EXPECT_TRUE(vcl::hooks::RenderToPng(f, PicturePath("budget-transactions-window.png")));
        f.SetModalResult(vcl::mrCancel);
    });
    // The popup item is chosen before the button opens its menu. The modal answer then renders the
    // transactions window and cancels it.
    vcl::hooks::PickPopupItem(u"MenuTransactionsHistory1");
    page->BtTransactions->Click();
    EXPECT_TRUE(shown);
}

} // namespace
