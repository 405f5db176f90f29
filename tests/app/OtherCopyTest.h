#pragma once
// Fixture of the tests of two copies of the program on one file: the main window on a
// database file with three transactions, and another copy of the program (a database
// object of its own) opened on the same file whenever a test asks.
#include "app/Parts.h"
#include "calendar/CalendarPage.h"
#include "listview/ListPanels.h"
#include "listview/VTUtils.h"
#include "listview/SharedImages.h"
#include "storage/StoredCopy.h"
#include "sync/Credentials.h"
#include "tests/shell/ShellTest.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/ReconciliationForm.h"
#include "transactions/TransactionsPage.h"

#include <memory>
#include <string>

namespace shell_test {

class OtherCopyTest : public ShellTest {
protected:
    std::u16string path;

    void SetUp() override
    {
        ShellTest::SetUp();
        kelbo::ResetDefaultCredentialStore();
        parts = ProgramParts();
        path = MakeDatabase("home.kbf", u"", {}, 3);
        parts.arguments = {path};
        AnswerLogin(0, u"");
        Create();
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        Start();
        TDataBase& db = GetDatabase();
        ASSERT_TRUE(db.IsOpen());
        checking = db.FocusedAccountId;
        euro = db.DefaultCurrencyId;
    }
    // The account the file opens with, and its currency.
    uint64_t checking = 0, euro = 0;
    void TearDown() override
    {
        ShellTest::TearDown();
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        kelbo::ResetDefaultCredentialStore();
    }

    // A new entry in the store (in the undo step the caller opened); its id.
    template <class T>
    static uint64_t Add(TDataBase& db, T entry)
    {
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }
    static uint64_t Directory(TDataBase& db, const std::u16string& name, uint64_t parent)
    {
        kelbo::TCategory c;
        c.name = name;
        c.parentId = parent;
        return Add(db, c);
    }
    // A copy of the stored entry, texts and links loaded.
    template <class T>
    static T Stored(TDataBase& db, uint64_t id)
    {
        T entry;
        EXPECT_TRUE(kelbo::LoadStoredCopy(db, id, entry.ClassCode(), entry.GetPartition(), entry)) << id;
        return entry;
    }

    // ---- the lists of the windows ----

    // The row of a stored entry (not an occurrence) in a list, null where none shows it.
    static vt::PVirtualNode EntryRow(vt::TVirtualDrawTree& tree, uint64_t id)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTUtils::VTRow* row = VTUtils::VTGetRow(tree, n);
                row && row->kind == VTUtils::rkEntry && !row->isOccurrence && row->key == id)
                return n;
        return nullptr;
    }
    // The row of a schedule's next occurrence.
    static vt::PVirtualNode OccurrenceRow(vt::TVirtualDrawTree& tree, uint64_t schedule)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTUtils::VTRow* row = VTUtils::VTGetRow(tree, n);
                row && row->kind == VTUtils::rkEntry && row->isOccurrence && row->scheduledId == schedule)
                return n;
        return nullptr;
    }
    // The user clicks the row alone.
    static void SelectOnly(vt::TVirtualDrawTree& tree, vt::PVirtualNode node)
    {
        tree.ClearSelection();
        tree.SetSelected(node, true);
        tree.SetFocusedNode(node);
        vcl::hooks::DrainMessages();
    }
    // The Transactions page of the main window, showing the account's register.
    TTransactionsFrame* Register(uint64_t account)
    {
        form->BtTransactions->Click();
        vcl::hooks::DrainMessages();
        auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
        if (!page)
            return nullptr;
        page->AccountsFrame1->SelectAccount(account);
        vcl::hooks::DrainMessages();
        return page->TransactionsFrame1;
    }

    // The Calendar page of the main window: a double click on the day's cell opens the
    // transactions window of that day.
    void OpenCalendarDay(kelbo::ADate day)
    {
        form->BtCalendar->Click();
        vcl::hooks::DrainMessages();
        auto* page = dynamic_cast<TCalendarViewFrame*>(form->Page(pgCalendar));
        ASSERT_NE(page, nullptr);
        TCalendarFrame& grid = *page->CalendarFrame1;
        ASSERT_TRUE(grid.ShowsTransactions());
        int column = -1, row = -1;
        for (size_t i = 0; i < grid.Cells().size(); ++i)
            if (grid.Cells()[i].day == day) {
                column = static_cast<int>(i % 7);
                row = static_cast<int>(i / 7) + 1;
            }
        ASSERT_GE(column, 0) << "the day is shown";
        const vcl::TRect cell = grid.CalendarGrid->CellRect(column, row);
        vcl::hooks::MouseDoubleClick(*grid.CalendarGrid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        vcl::hooks::DrainMessages();
    }
    static void ChooseAccount(TFormReconciliation& d, uint64_t account)
    {
        for (size_t i = 0; i < d.Accounts().size(); ++i)
            if (d.Accounts()[i].Id() == account) {
                vcl::hooks::ChooseItem(*d.CBAccounts, static_cast<int>(i) + 1);
                vcl::hooks::DrainMessages();
                return;
            }
        ADD_FAILURE() << "the reconciliation lists the account";
    }

    // Another copy of the program on the same file.
    std::unique_ptr<TDataBase> OtherWriter()
    {
        auto other = std::make_unique<TDataBase>();
        EXPECT_EQ(other->Open(path), drDone);
        EXPECT_TRUE(other->Login(0));
        return other;
    }
};

} // namespace shell_test
