// What another copy of the program saved into the same file, taken in by this
// window's automatic save, is shown at once on the page: entries it removed are gone
// from the register, entries it changed show their new amounts, and the page keeps
// the account the user chose.
#include "app/Parts.h"
#include "directories/AccountsFrame.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "listview/VTUtils.h"
#include "sync/Credentials.h"
#include "tests/shell/ShellTest.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsPage.h"

#include <cmath>
#include <map>

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;

namespace {

class OtherWriterShown : public ShellTest {
protected:
    std::u16string path;

    void SetUp() override
    {
        ShellTest::SetUp();
        kelbo::ResetDefaultCredentialStore();
        parts = ProgramParts();
        path = MakeDatabase("home.kbf");
        parts.arguments = {path};
        AnswerLogin(0, u"");
        Create();
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        kelbo::ResetDefaultCredentialStore();
    }
    // The register's entries as shown: description to the amount of its row.
    std::map<std::u16string, double> Register()
    {
        std::map<std::u16string, double> shown;
        auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
        if (!page)
            return shown;
        vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n)) {
            VTRow* row = VTGetRow(tree, n);
            const VTColumn* name = row ? VTCellOf(*row, TransactionColumn::Name) : nullptr;
            if (row && row->kind == rkEntry && name)
                shown[name->text] = std::abs(row->amount);
        }
        return shown;
    }
};

} // namespace

TEST_F(OtherWriterShown, TheAutomaticSaveShowsWhatAnotherCopyChangedAndRemoved)
{
    TDataBase& db = GetDatabase();
    const uint64_t account = db.FocusedAccountId;
    db.BeginUndoStep(kelbo::ukAdd);
    AddTransaction(db, u"Kept");
    const uint64_t changed = AddTransaction(db, u"Changed there");
    const uint64_t removed = AddTransaction(db, u"Removed there");
    ASSERT_TRUE(form->SaveDatabase(true).Ok());
    form->BtTransactions->Click();
    auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
    ASSERT_NE(page, nullptr);
    hooks::DrainMessages();
    page->AccountsFrame1->SelectAccount(account);
    hooks::DrainMessages();
    const std::map<std::u16string, double> before = {{u"Kept", 10}, {u"Changed there", 10}, {u"Removed there", 10}};
    ASSERT_EQ(Register(), before);

    // Another copy on the same file changes one entry's amount, removes another and
    // saves.
    {
        TDataBase other;
        ASSERT_EQ(other.Open(path), drDone);
        ASSERT_TRUE(other.Login(0));
        other.BeginUndoStep(kelbo::ukEdit);
        const auto* stored = dynamic_cast<const kelbo::TTransaction*>(other.FindEntry(changed, kelbo::kPartTransactions));
        ASSERT_NE(stored, nullptr);
        kelbo::TTransaction t = *stored;
        t.LoadTexts(other);
        t.sourceAmount = t.targetAmount = 77;
        std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<kelbo::TTransaction>(t);
        other.StoreEntry(entry, kelbo::CurrentStamp());
        other.BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(other.RemoveEntry(kelbo::kPartTransactions, removed));
        int64_t stamp = 0;
        ASSERT_EQ(other.SaveMerging(stamp, true), drDone);
    }

    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    EXPECT_FALSE(HasTransaction(db, u"Removed there")) << "the merge took the removal in";
    const std::map<std::u16string, double> after = {{u"Kept", 10}, {u"Changed there", 77}};
    EXPECT_EQ(Register(), after) << "the register shows the other copy's changes";
    EXPECT_EQ(page->TransactionsFrame1->Accounts(), std::set<uint64_t>{account}) << "the account chosen stays";
    EXPECT_TRUE(hooks::ShownMessages().empty());

    // An automatic save with nothing new in the file leaves the page as it is.
    const std::map<std::u16string, double> shown = Register();
    db.BeginUndoStep(kelbo::ukAdd);
    AddTransaction(db, u"Typed here");
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    EXPECT_EQ(Register(), shown) << "not built again";
    EXPECT_TRUE(FileHasTransaction(path, u"Typed here"));
}
