// The Transactions page in the main window on the demo database: the register of the
// current period with its groups, balances and Total row; the Edit menu's Delete
// reaches the list, and Undo brings the entry back.
#include "listview/SharedImages.h"
#include "platform/rtl/Calendar.h"
#include "tests/shell/ShellTest.h"
#include "transactions/TransactionsPage.h"

using namespace shell_test;
using namespace VTUtils;

namespace {

class TransactionsPage : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
            return page == pgTransactions ? new TTransactionsViewFrame(owner) : nullptr;
        };
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        SetSharedEntryIcons(nullptr, nullptr);
    }
    TTransactionsViewFrame* Page() { return dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions)); }
};

TEST_F(TransactionsPage, TheMainWindowShowsTheDemoRegister)
{
    std::filesystem::create_directories(dir / "program" / "Demo");
    const auto demo = dir / "program" / "Demo" / "demo_en.kbf";
    ASSERT_TRUE(rtl::CopyFileSafe(KELBO_DEMO_DATABASE, demo, false));
    {
        // The demo is dated relative to the day it was made.
        TDataBase made;
        ASSERT_EQ(made.Open(demo.u16string()), drDone);
        const rtl::CivilDate day = rtl::CivilFromDays(static_cast<int64_t>(made.header.headerStamp / 10000 / 86400));
        time.Clock().Set(day.year, day.month, day.day, 12);
    }
    parts.arguments = {u"--demo"};
    Create();
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    Start();
    ASSERT_TRUE(GetDatabase().IsOpen());
    form->BtTransactions->Click();
    TTransactionsViewFrame* page = Page();
    ASSERT_NE(page, nullptr);
    TTransactionsFrame& list = *page->TransactionsFrame1;
    vt::TVirtualDrawTree& tree = *list.TransactionsTreeView;
    ASSERT_NE(list.TotalNode(), nullptr);
    ASSERT_NE(list.IncomeNode(), nullptr);
    ASSERT_NE(list.ExpensesNode(), nullptr);
    EXPECT_GT(tree.TotalCount(), 15u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-transactions.png")));

    // The Edit menu's Delete, while the list has the focus, then Undo.
    vt::PVirtualNode entry = nullptr;
    for (vt::PVirtualNode n = tree.GetFirst(); n && !entry; n = tree.GetNext(n))
        if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && !r->isOccurrence)
            entry = n;
    ASSERT_NE(entry, nullptr);
    const uint64_t id = VTGetRow(tree, entry)->key;
    tree.ClearSelection();
    tree.SetSelected(entry, true);
    tree.SetFocusedNode(entry);
    tree.SetFocus();
    page->HandleAction(vcDelete);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(GetDatabase().FindEntry(id, kelbo::kPartTransactions), nullptr);
    bool shown = false;
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        shown = shown || (VTGetRow(tree, n)->kind == rkEntry && VTGetRow(tree, n)->key == id);
    EXPECT_FALSE(shown) << "the page refilled its list";
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    EXPECT_NE(GetDatabase().FindEntry(id, kelbo::kPartTransactions), nullptr);
}

} // namespace
