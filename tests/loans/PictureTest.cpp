// The Loans page in the main window on the demo database, wired as the program wires
// it: the demo's car loan with its repayments and progress, a repayment entered through
// the transaction editor and undone from the main window, the loan editor on it; and
// pictures of the page and the editor to look at.
#include "app/Parts.h"
#include "directories/AccountEditors.h"
#include "editing/TransactionForm.h"
#include "listview/CalendarPanels.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "loans/EditLoan.h"
#include "loans/LoansPage.h"
#include "storage/StoredCopy.h"
#include "tests/shell/ShellTest.h"
#include "transactions/EditorServices.h"
#include "transactions/TransactionsFrame.h"

namespace {

using namespace VTUtils;

// Fixture that starts the whole main window on the demo database through ShellTest, then, after
// the base teardown, clears the process-wide registrations that wiring and starting the program
// leave behind.
class LoansOnTheDemo : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        parts = ProgramParts();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // Panel makers, shared entry icons and the two editor service tables are global state set
        // during wiring or start, so each is reset here to keep one test's setup out of the next.
        listpanels::SetListPanelMakers({});
        calendarpanels::SetCalendarPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        TransactionEditorServices() = {};
        AccountEditorServices() = {};
    }
    // Yields nullptr when the Loans page is missing or of another type, which is why each test
    // asserts on the result first.
    TFrameLoansView* Page() { return dynamic_cast<TFrameLoansView*>(form->Page(pgLoans)); }
    // The demo database is placed before Create and the icons are set before Start; the window is
    // then switched to the Loans page.
    void StartOnDemo()
    {
        PlaceDemoDatabaseOnItsDay();
        Create();
        // The icon lists are members of the form, so this call can only come after Create.
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        // A fixed window size makes the pictures come out the same on every run.
        form->SetBounds(0, 0, 1280, 760);
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
        // Draining the message queue after the click lets the page finish building before the test
        // reads its tree.
        form->BtLoans->Click();
        vcl::hooks::DrainMessages();
    }
    // Walks every node in display order and returns the first entry row whose Name cell matches
    // exactly; the rkEntry check skips group and total rows, and nullptr means no such loan is
    // shown.
    vt::PVirtualNode Named(vt::TVirtualDrawTree& tree, const std::u16string& name)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
                if (const VTColumn* c = VTCellOf(*r, LoanColumn::Name); c && c->text == name)
                    return n;
        return nullptr;
    }
    // Collects the names of the entry rows in the page's embedded transactions list, in display
    // order and with duplicates kept, so that repeated repayments can be counted.
    std::vector<std::u16string> Repayments(TFrameLoansView& page)
    {
        std::vector<std::u16string> out;
        vt::TVirtualDrawTree& list = *page.FTransactionsFrame->TransactionsTreeView;
        for (vt::PVirtualNode n = list.GetFirst(); n; n = list.GetNext(n))
            if (VTRow* r = VTGetRow(list, n); r && r->kind == rkEntry)
                out.push_back(VTCellOf(*r, TransactionColumn::Name)->text);
        return out;
    }
};

TEST_F(LoansOnTheDemo, TheCarLoanWithItsRepaymentsAndProgress)
{
    StartOnDemo();
    TFrameLoansView* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Visible());
    vt::TVirtualDrawTree& tree = *page->LoansTree;
    vt::PVirtualNode car = Named(tree, u"Car loan");
    ASSERT_NE(car, nullptr);
    const VTRow& row = *VTGetRow(tree, car);
    // A progress strictly between 0 and 1 shows the demo car loan as partly repaid.
    const double progress = VTCellOf(row, LoanColumn::Progress)->value;
    EXPECT_GT(progress, 0.0);
    EXPECT_LT(progress, 1.0);
    EXPECT_LT(row.remainder, 0) << "a loan taken";
    // The grouped view shows both fixed rows, the creditors node and the total node.
    ASSERT_NE(page->CreditorsNode(), nullptr);
    ASSERT_NE(page->TotalNode(), nullptr);

    // Selecting and focusing the car loan, then draining the queue, fills the transactions list
    // that Repayments reads.
    tree.ClearSelection();
    tree.SetSelected(car, true);
    tree.SetFocusedNode(car);
    vcl::hooks::DrainMessages();
    const std::vector<std::u16string> repayments = Repayments(*page);
    EXPECT_GE(std::count(repayments.begin(), repayments.end(), u"Car loan repayment"), 2);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-loans.png")));

    // The filter bar (Edit command 7), then the flat list without the fixed rows.
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->FilterPanel->Visible());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*page, PicturePath("loans-page-filters.png")));
    // The second search command closes the filter bar again before the view is changed.
    page->HandleAction(vcSearch);
    // After these two menu clicks the creditors node is expected to be gone.
    page->FrameLoansFilters1->BtLoansCredits->Click();
    page->FrameLoansFilters1->BtFlat->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->CreditorsNode(), nullptr);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*page, PicturePath("loans-page-flat.png")));

    // The loan editor on it (a double click).
    car = Named(tree, u"Car loan");
    tree.ClearSelection();
    tree.SetSelected(car, true);
    tree.SetFocusedNode(car);
    // Stored before the editor opens, so that its right panel appears in the picture.
    GetSettingsStorage().WriteInteger(u"EditLoan", u"RightPanelVisible", 1);
    // The handler runs when the double click below opens the editor as a modal form; it checks the
    // name and the Borrow button, takes the picture, and closes the editor with Cancel.
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& editor = dynamic_cast<TFormEditLoan&>(f);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(editor.EdName->Text(), u"Car loan");
        EXPECT_TRUE(editor.BtBorrow->Down());
        EXPECT_TRUE(vcl::hooks::RenderToPng(editor, PicturePath("loan-editor-demo.png")));
        editor.FrameAccessRestrictions1->BtCancel->Click();
    });
    tree.OnDblClick(&tree);
    vcl::hooks::DrainMessages();
}

TEST_F(LoansOnTheDemo, ARepaymentThroughTheTransactionEditorAndItsUndo)
{
    StartOnDemo();
    TFrameLoansView* page = Page();
    ASSERT_NE(page, nullptr);
    TDataBase& db = GetDatabase();
    vt::TVirtualDrawTree& tree = *page->LoansTree;
    vt::PVirtualNode car = Named(tree, u"Car loan");
    ASSERT_NE(car, nullptr);
    const uint64_t loanId = VTGetRow(tree, car)->key;
    kelbo::TLoan loan;
    // The stored loan supplies the account that the repayment is expected to come from.
    ASSERT_TRUE(kelbo::LoadStoredCopy(db, loanId, kelbo::kLoanCode, kelbo::kPartDirectories, loan));
    const double remainderBefore = VTGetRow(tree, car)->remainder;
    const size_t transactions = db.PartitionEntries(kelbo::kPartTransactions).size();

    tree.ClearSelection();
    tree.SetSelected(car, true);
    tree.SetFocusedNode(car);
    // Called directly so the button state follows the new selection before the test checks it.
    page->UpdateCommandButtons();
    ASSERT_TRUE(page->BtAddRepayment->Enabled());
    // The editor should open prefilled with the whole remainder, its sign turned: a remainder of
    // -5000 gives a source amount of 5000.
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        auto& editor = dynamic_cast<TFormTransaction&>(f);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(editor.Transaction.loanId, loanId);
        EXPECT_EQ(editor.Transaction.sourceAccountId, loan.accountId) << "a loan taken is repaid from its account";
        EXPECT_NEAR(editor.Transaction.sourceAmount, -remainderBefore, 0.005);
        EXPECT_TRUE(vcl::hooks::RenderToPng(editor, PicturePath("loan-repayment-editor.png")));
        // Only the next instalment.
        editor.BasicSettings->EdAmount->SetText(u"272.50");
        editor.FrameAccessRestrictions1->BtOk->Click();
    });
    page->BtAddRepayment->Click();
    vcl::hooks::DrainMessages();
    // Saving adds exactly one transaction, and the last undoable step is reported as an addition.
    EXPECT_EQ(db.PartitionEntries(kelbo::kPartTransactions).size(), transactions + 1);
    EXPECT_EQ(db.CanUndo(), kelbo::ukAdd);
    car = Named(tree, u"Car loan");
    // A 272.50 repayment moves the negative remainder toward zero, for example from -5000 to
    // -4727.50; the node is looked up afresh because the page rebuilt.
    EXPECT_NEAR(VTGetRow(tree, car)->remainder, remainderBefore + 272.50, 0.005) << "the page rebuilt";

    // Undo from the main window removes the new transaction, and both the count and the remainder
    // return to their earlier values.
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db.PartitionEntries(kelbo::kPartTransactions).size(), transactions);
    car = Named(tree, u"Car loan");
    EXPECT_NEAR(VTGetRow(tree, car)->remainder, remainderBefore, 0.005);
}

} // namespace
