// The parts the program hands to its windows: the calculator of the Tools menu and of
// the account editor, the extra fields' names dialog, the pages it makes, the events
// list and window it hands to pages of other folders, and the register's split editor.
#include "app/Parts.h"
#include "budgets/BudgetPage.h"
#include "directories/AccountEditors.h"
#include "editing/CustomFields.h"
#include "editing/SplitEditor.h"
#include "events/EditEvent.h"
#include "events/EventsFrame.h"
#include "events/EventsPage.h"
#include "listview/CalendarPanels.h"
#include "listview/ListPanels.h"
#include "loans/LoansPage.h"
#include "platform/rtl/Thread.h"
#include "shell/Calculator.h"
#include "transactions/TransactionsFrame.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsPage.h"
#include "tests/support/Waits.h"

using namespace vcl;

namespace {

class Parts : public testing_support::UiTest {
protected:
    void TearDown() override
    {
        listpanels::SetListPanelMakers({});
        calendarpanels::SetCalendarPanelMakers({});
        SetEventEditor(nullptr);
        AccountEditorServices() = TAccountEditorServices();
        SplitEditor() = nullptr;
        UiTest::TearDown();
    }
};

TEST_F(Parts, TheCalculatorOpensFromTheMenuAndTheAccountEditor)
{
    testing_support::TempDir dir;
    testing_support::OpenUiDatabase(dir);
    const TMainFormParts parts = ProgramParts();
    ASSERT_TRUE(parts.calculator);
    ASSERT_TRUE(AccountEditorServices().calculator);
    TObjectPtr<TForm> owner(new TForm(nullptr));
    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        EXPECT_EQ(calc.LastLine(), u"0");
        calc.SetModalResult(mrCancel);
    });
    parts.calculator(owner.get());
    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        EXPECT_EQ(calc.LastLine(), u"+");
        hooks::TypeText(*calc.History, u"2");
        calc.BtOK->Click();
        calc.BtOK->Click();
    });
    double value = 40;
    EXPECT_TRUE(AccountEditorServices().calculator(owner.get(), value, u'+'));
    EXPECT_DOUBLE_EQ(value, 42);
    owner.reset();
    testing_support::CloseUiDatabase();
}

TEST_F(Parts, TheRegisterOpensTheSplitEditor)
{
    testing_support::TempDir dir;
    TDataBase& db = testing_support::OpenUiDatabase(dir);
    ProgramParts();
    ASSERT_TRUE(SplitEditor());
    TObjectPtr<TForm> owner(new TForm(nullptr));
    // Add split: the list's account and day reach the editor in its own order.
    const double day = 45300;
    hooks::AnswerModal([&](TForm& f) {
        auto& editor = dynamic_cast<TFormBatchTransactions&>(f);
        EXPECT_EQ(editor.Model.SplitAccountId, db.FocusedAccountId);
        EXPECT_DOUBLE_EQ(editor.EdDate->Date(), day);
        editor.FrameAccessRestrictions1->BtOk->Click();
    });
    EXPECT_TRUE(SplitEditor()(owner.get(), false, day, 0, 0, db.FocusedAccountId));
    hooks::AnswerModal([](TForm& f) { dynamic_cast<TFormBatchTransactions&>(f).FrameAccessRestrictions1->BtCancel->Click(); });
    EXPECT_FALSE(SplitEditor()(owner.get(), false, day, 0, 0, 0));
    owner.reset();
    rtl::TThread::WaitForAllThreads(testing_support::kGuardMs);
    hooks::DrainMessages();
    testing_support::CloseUiDatabase();
}

TEST_F(Parts, TheExtraFieldsCommandOpensTheNamesDialog)
{
    testing_support::TempDir dir;
    TDataBase& db = testing_support::OpenUiDatabase(dir);
    const TMainFormParts parts = ProgramParts();
    ASSERT_TRUE(parts.extraFields);
    TObjectPtr<TForm> owner(new TForm(nullptr));
    hooks::AnswerModal([](TForm& f) {
        auto& dialog = dynamic_cast<TCustomFieldsForm&>(f);
        dialog.CustomFieldsFrame1->EdCustom1Name->SetText(u"Receipt");
        dialog.BtOk->Click();
    });
    parts.extraFields(owner.get());
    EXPECT_EQ(db.GetStringProperty(0), u"Receipt");
    owner.reset();
    testing_support::CloseUiDatabase();
}

TEST_F(Parts, PagesAndTheEventsListForOtherPages)
{
    testing_support::TempDir dir;
    testing_support::OpenUiDatabase(dir);
    TObjectPtr<TForm> form(new TForm(nullptr));
    TMainFormParts parts = ProgramParts();
    ASSERT_TRUE(parts.createPage);
    EXPECT_NE(dynamic_cast<TTransactionsViewFrame*>(parts.createPage(pgTransactions, form.get())), nullptr);
    EXPECT_NE(dynamic_cast<TEventsViewFrame*>(parts.createPage(pgEvents, form.get())), nullptr);
    EXPECT_NE(dynamic_cast<TFrameBudgetView*>(parts.createPage(pgBudget, form.get())), nullptr);
    EXPECT_NE(dynamic_cast<TFrameLoansView*>(parts.createPage(pgLoans, form.get())), nullptr);

    // The Today and Scheduler pages make the list through the slot: the events list,
    // with the program's filter bar, placed in the panel given.
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto* frame = dynamic_cast<TEventsFrame*>(calendarpanels::CalendarPanelMakers().eventsList(panel));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Parent(), panel);
    EXPECT_NE(dynamic_cast<TFrameFilters*>(frame->FFilters), nullptr);
    EXPECT_TRUE(calendarpanels::CalendarPanelMakers().eventsWindow);

    // The list's editor seam opens the event editor: an edit of an id that names no
    // event shows nothing and stores nothing; a cancelled Add stores nothing.
    TEventEditRequest edit;
    edit.kind = TEventEditRequest::ekEdit;
    edit.id = 424242;
    EXPECT_EQ(RunEventEditor(form.get(), edit), 0u);
    hooks::AnswerModal([](TForm& f) {
        EXPECT_NE(dynamic_cast<TFormEditEvent*>(&f), nullptr);
        f.SetModalResult(mrCancel);
    });
    EXPECT_EQ(RunEventEditor(form.get(), TEventEditRequest{}), 0u);
    form.reset();
    testing_support::CloseUiDatabase();
}

} // namespace
