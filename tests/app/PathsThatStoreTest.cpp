// Two copies of the program on one file, driven through the windows the user works in:
// the paths that store what is no entry of a list (the extra fields' names, the default
// currency, the first day of the week, the password hint), the New database command's
// saves, the currencies window's Delete and "Apply now", and the take-ins of the split
// editor's OK, of Undo and Redo and of the list commands that read their entries before
// their step. Another copy of the program (a store of its own on the file) saves a
// change; each path takes it in before it decides and stores, so the file, read back
// by a third store, keeps the other copy's change beside this window's. The only
// take-ins in this window are the program's own: its Save command and those the
// program runs before a change.
#include "budgets/BudgetPage.h"
#include "calendar/SchedulerPage.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsForm.h"
#include "directories/CurrenciesForm.h"
#include "editing/CustomFields.h"
#include "editing/SplitEditor.h"
#include "editing/TransactionForm.h"
#include "events/EventsPage.h"
#include "listview/VTUtils.h"
#include "loans/LoansPage.h"
#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "shell/ApplicationSettings.h"
#include "shell/NewBaseWizard.h"
#include "storage/StoredCopy.h"
#include "tests/app/OtherCopyTest.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsPage.h"

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;
using kelbo::ADate;

namespace paths_that_store_test {

std::string Text(const std::u16string& s) { return rtl::ToUtf8(s); }

class PathsThatStore : public OtherCopyTest {
protected:
    uint64_t pound = 0, dollar = 0, food = 0, travel = 0;
    int serial = 0;

    void SetUp() override
    {
        OtherCopyTest::SetUp();
        TDataBase& db = GetDatabase();
        db.BeginUndoStep(kelbo::ukAdd);
        pound = Currency(db, u"GBP", u"Pound");
        dollar = Currency(db, u"USD", u"US dollar");
        food = Directory(db, u"Food", kelbo::dkExpense);
        travel = Directory(db, u"Travel", kelbo::dkExpense);
        Save();
        ASSERT_TRUE(hooks::ShownMessages().empty());
    }

    static uint64_t Currency(TDataBase& db, const std::u16string& code, const std::u16string& name)
    {
        kelbo::TCurrency c;
        c.SetCode(code);
        c.name = name;
        c.symbol = code;
        c.decimals = 2;
        return Add(db, c);
    }
    std::u16string Numbered(const std::u16string& name) { return name + u" " + rtl::IntToText(++serial); }
    void Later() { time.Clock().Advance(1000); }
    // The Save command.
    void Save()
    {
        form->BtSave->Click();
        hooks::DrainMessages();
    }
    static void OtherSaves(TDataBase& other)
    {
        int64_t stamp = 0;
        ASSERT_EQ(other.SaveMerging(stamp, true), drDone);
    }
    // Another copy opens the file, makes its change and saves.
    void OtherCopy(const std::function<void(TDataBase&)>& change, uint64_t user = 0)
    {
        Later();
        TDataBase other;
        ASSERT_EQ(other.Open(path), drDone);
        ASSERT_TRUE(other.Login(user));
        change(other);
        OtherSaves(other);
        Later();
    }
    // A third store reads the file as it is now.
    std::unique_ptr<TDataBase> FileNow(uint64_t user = 0)
    {
        auto file = std::make_unique<TDataBase>();
        EXPECT_EQ(file->Open(path), drDone);
        EXPECT_TRUE(file->Login(user));
        return file;
    }
    template <class T>
    static void StoreChanged(TDataBase& store, uint64_t id, const std::function<void(T&)>& change)
    {
        T copy = Stored<T>(store, id);
        change(copy);
        store.BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(copy);
        ASSERT_NE(store.StoreEntry(e, kelbo::CurrentStamp()), 0u);
    }
    static void ExpectAllAnswersUsed()
    {
        std::string unused;
        for (const std::string& a : hooks::UnusedAnswers())
            unused += a + "; ";
        EXPECT_TRUE(unused.empty()) << "answers nobody took: " << unused;
    }
    static std::string Shown()
    {
        std::string all;
        for (const hooks::TShownMessage& m : hooks::ShownMessages())
            all += Text(m.Text) + " | ";
        return all;
    }
    static void ClickItemNamed(TListBox& list, const std::u16string& name)
    {
        for (int i = 0; i < list.Items().Count(); ++i)
            if (list.Items()[i] == name) {
                hooks::ClickItem(list, i);
                return;
            }
        ADD_FAILURE() << "the list shows " << Text(name);
    }
    static vt::PVirtualNode EntryRow(vt::TVirtualDrawTree& tree, uint64_t id)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* row = VTGetRow(tree, n); row && row->kind == rkEntry && !row->isOccurrence && row->key == id)
                return n;
        return nullptr;
    }
    static vt::PVirtualNode RowOfKind(vt::TVirtualDrawTree& tree, int32_t kind, uint64_t key)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* row = VTGetRow(tree, n); row && row->kind == kind && row->key == key)
                return n;
        return nullptr;
    }
    static vt::PVirtualNode OccurrenceRow(vt::TVirtualDrawTree& tree, uint64_t schedule)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* row = VTGetRow(tree, n);
                row && row->kind == rkEntry && row->isOccurrence && row->scheduledId == schedule)
                return n;
        return nullptr;
    }
    static void SelectOnly(vt::TVirtualDrawTree& tree, vt::PVirtualNode node)
    {
        tree.ClearSelection();
        tree.SetSelected(node, true);
        tree.SetFocusedNode(node);
        hooks::DrainMessages();
    }
    template <class Page>
    Page* ShowPage(TToolButton* button, int page)
    {
        button->Click();
        hooks::DrainMessages();
        return dynamic_cast<Page*>(form->Page(page));
    }
};

} // namespace paths_that_store_test

using namespace paths_that_store_test;

// ---- the extra fields' names ---------------------------------------------------------

// The Extra fields command of the Tools menu. The other copy renames field 1 and saves,
// before the dialog opens or while it is open; the user changes no name, another name,
// or the same one. Only the names the user changed are written: the file keeps the
// other copy's name of every field the user left.
TEST_F(PathsThatStore, TheExtraFieldsDialogWritesOnlyTheNamesTheUserChanged)
{
    struct Case {
        const char* what;
        int typed;   // the field the user renames (-1: none)
        bool whileOpen;
    };
    const Case cases[] = {
        {"the user renames nothing", -1, false},
        {"the user renames field 3", 2, false},
        {"the user renames field 1 too", 0, false},
        {"the user renames nothing; the other copy saves while the dialog is open", -1, true},
        {"the user renames field 3; the other copy saves while the dialog is open", 2, true},
    };
    TDataBase& db = GetDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        std::array<std::u16string, 3> names{Numbered(u"Receipt"), Numbered(u"Paid"), Numbered(u"Project")};
        for (int i = 0; i < 3; ++i)
            db.SetStringProperty(i, names[static_cast<size_t>(i)]);
        Save();
        const std::u16string theirs = Numbered(u"Invoice");
        const std::u16string mine = Numbered(u"Typed");
        const auto otherRenames = [&] { OtherCopy([&](TDataBase& other) { other.SetStringProperty(0, theirs); }); };
        if (!c.whileOpen)
            otherRenames();
        hooks::AnswerModal([&](TForm& f) {
            auto& dialog = dynamic_cast<TCustomFieldsForm&>(f);
            hooks::DrainMessages();
            if (c.whileOpen)
                otherRenames();
            TCustomFieldsFrame& frame = *dialog.CustomFieldsFrame1;
            EXPECT_EQ(frame.EdCustom1Name->Text(), names[0]) << "nothing taken in before the dialog";
            if (c.typed >= 0)
                (c.typed == 0 ? frame.EdCustom1Name : frame.EdCustom3Name)->SetText(mine);
            dialog.BtOk->Click();
        });
        form->BtExtraFields->Click();
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        std::array<std::u16string, 3> expected = names;
        expected[0] = theirs;
        if (c.typed >= 0)
            expected[static_cast<size_t>(c.typed)] = mine;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Text(db.GetStringProperty(i)), Text(expected[static_cast<size_t>(i)])) << "name " << i;
        Save();
        const auto file = FileNow();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Text(file->GetStringProperty(i)), Text(expected[static_cast<size_t>(i)])) << "in the file, name " << i;
        EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
    }
}

// The dialog opened from the transaction editor's "..." button: its OK takes in what the
// other copy saved, so the editor, which reads the names again, shows the other copy's
// name of a field the user left at once.
TEST_F(PathsThatStore, TheTransactionEditorShowsTheOtherCopysNameAfterTheDialog)
{
    TDataBase& db = GetDatabase();
    db.SetStringProperty(0, u"Receipt");
    Save();
    OtherCopy([](TDataBase& other) { other.SetStringProperty(0, u"Invoice"); });
    std::u16string shown;
    hooks::AnswerModal([&](TForm& f) {
        auto& e = dynamic_cast<TFormTransaction&>(f);
        hooks::DrainMessages();
        EXPECT_EQ(e.LbCustom2->Caption(), u"Receipt");
        hooks::AnswerModal([](TForm& d) {
            auto& dialog = dynamic_cast<TCustomFieldsForm&>(d);
            dialog.CustomFieldsFrame1->EdCustom3Name->SetText(u"Project");
            dialog.BtOk->Click();
        });
        e.BtSetCustomFields->Click();
        shown = e.LbCustom2->Caption();
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(form));
    editor->ExecuteNew(false, true, 0, ADate::Today().ToDateTime(), 0, 0);
    ExpectAllAnswersUsed();
    EXPECT_EQ(Text(shown), "Invoice");
    EXPECT_EQ(Text(db.GetStringProperty(2)), "Project");
}
