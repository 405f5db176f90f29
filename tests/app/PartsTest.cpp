// The parts the program hands to its windows: the calculator of the Tools menu and of
// the account editor, the extra fields' names dialog.
#include "app/Parts.h"
#include "directories/AccountEditors.h"
#include "editing/CustomFields.h"
#include "listview/ListPanels.h"
#include "shell/Calculator.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

using namespace vcl;

namespace {

class Parts : public testing_support::UiTest {
protected:
    void TearDown() override
    {
        listpanels::SetListPanelMakers({});
        AccountEditorServices() = TAccountEditorServices();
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

} // namespace
