// The Transactions page: the accounts tree, the tool bar and the list joined by their
// messages (what reaches the list on each refresh), the Accounts menu and the hidden
// accounts, the accounts panel and its width, the Edit commands and printing; and the
// page in the main window on the demo database.
#include "listview/SharedImages.h"
#include "platform/vcl/Printers.h"
#include "tests/shell/ShellTest.h"
#include "tests/support/PageStart.h"
#include "tests/transactions/TransactionsFixture.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsPage.h"

using namespace VTUtils;

namespace {

using kelbo::ADate;
using transactions_test::March;
using transactions_test::Tx;

// ---- the page on a small database of its own ---------------------------------------

class Page : public transactions_test::TransactionsTest {
protected:
    TTransactionsViewFrame* page = nullptr;
    uint64_t hiddenAccount = 0;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        // The page brings its own list; the fixture's stays unbound and out of sight.
        list->SetVisible(false);
        hiddenAccount = AddAccount(u"Old savings", usd, 300);
        {
            kelbo::TAccount a = Load<kelbo::TAccount>(hiddenAccount, kelbo::kPartDirectories);
            a.shown = 0;
            db().BeginUndoStep(kelbo::ukEdit);
            std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
            db().StoreEntry(e, kelbo::CurrentStamp());
        }
        AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Groceries", .category = groceries});
        AddTx({.from = card, .amount = 25, .date = March(9), .description = u"Dinner", .status = kelbo::tsUncleared,
               .category = dining});
        AddTx({.to = checking, .amount = 900, .date = March(1), .description = u"Pay", .category = salary});
        AddTx({.from = euroAccount, .amount = 12, .date = March(10), .description = u"Coffee", .category = dining});
        AddTx({.to = checking, .amount = 800, .date = ADate::FromYmd(2024, 1, 1), .description = u"February pay",
               .category = salary});
        // No remembered account: the tree starts on its top row, every account.
        db().FocusedAccountId = 0;
        db().PeriodFrom = March(1);
        db().PeriodTo = March(31);
        db().ClearUndoHistory();

        page = new TTransactionsViewFrame(host);
        page->SetParent(host);
        page->SetAlign(vcl::TAlign::alClient);
    }
    void Start() { testing_support::StartPage(*page); }
    TTransactionsFrame& List() { return *page->TransactionsFrame1; }
    TFrameTransactionsFilters& Bar() { return *page->FrameTransactionsFilters1; }
    vt::TVirtualDrawTree& PageTree() { return *List().TransactionsTreeView; }
    // The descriptions of the entry rows the list shows, in tree order.
    std::set<std::u16string> Shown()
    {
        std::set<std::u16string> out;
        for (vt::PVirtualNode n = PageTree().GetFirst(); n; n = PageTree().GetNext(n))
            if (VTRow* r = VTGetRow(PageTree(), n); r && r->kind == rkEntry)
                if (const VTColumn* c = VTCellOf(*r, TransactionColumn::Name))
                    out.insert(c->text);
        return out;
    }
    void PickAccount(const std::u16string& itemName)
    {
        vcl::hooks::PickPopupItem(itemName);
        page->BtAccounts->DropDown();
        vcl::hooks::DrainMessages();
    }
    std::vector<std::u16string> MenuNames()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < page->AccountsMenu->Items()->Count(); ++i)
            out.push_back(page->AccountsMenu->Items()->Items(i)->Name());
        return out;
    }
};

TEST_F(Page, TheFirstRefreshFillsTheListFromTreeAndToolBar)
{
    Start();
    EXPECT_TRUE(List().Bound());
    EXPECT_EQ(List().Section(), u"TransactionsFrame");
    EXPECT_EQ(List().FromDay().value, March(1).value);
    EXPECT_EQ(List().ToDay().value, March(31).value);
    EXPECT_TRUE(List().Accounts().count(checking));
    EXPECT_TRUE(List().Accounts().count(euroAccount));
    EXPECT_FALSE(List().Accounts().count(hiddenAccount)) << "hidden accounts stay out";
    EXPECT_EQ(List().CurrencyId(), usd);
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Groceries", u"Dinner", u"Pay", u"Coffee"}));
    EXPECT_NE(List().TotalNode(), nullptr);
    EXPECT_TRUE(page->BtAccounts->Down());
    EXPECT_TRUE(page->LeftPanel->Visible());
    EXPECT_EQ(page->BtAccounts->Caption(), u"Accounts");
}

TEST_F(Page, ToolBarChoicesReachTheList)
{
    Start();
    // Status: uncleared only.
    vcl::hooks::PickPopupItem(u"BtUncleared");
    Bar().BtFilters->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dinner"}));

    // Showing the list's own filter bar suspends the quick status filter.
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Groceries", u"Dinner", u"Pay", u"Coffee"}));
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dinner"}));
    vcl::hooks::PickPopupItem(u"BtFilterNone");
    Bar().BtFilters->DropDown();
    vcl::hooks::DrainMessages();

    // The previous period becomes the database's view period and the list's.
    page->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().PeriodFrom.value, ADate::FromYmd(2024, 1, 1).value);
    EXPECT_EQ(db().PeriodTo.value, ADate::FromYmd(2024, 1, 29).value);
    EXPECT_EQ(List().FromDay().value, ADate::FromYmd(2024, 1, 1).value);
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"February pay"}));
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(List().ToDay().value, March(31).value);

    // Group rows follow the View menu: without Total there is no Total row.
    vcl::hooks::PickPopupItem(u"BtTotal");
    Bar().BtView->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(List().TotalNode(), nullptr);
    vcl::hooks::PickPopupItem(u"BtTransfers");
    Bar().BtView->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_NE(List().TransfersNode(), nullptr);

    // Actions hides the list's buttons column; the selection sum reaches the label.
    Bar().BtActions->Click();
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(List().ButtonsPanel->Visible());
    vcl::PostMessage(page->Handle(), UM_SELECTION_SUMMARY, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), List().SelectionSumText());
}

// The selection's sum in the tool bar counts each transaction the selection stands for
// once: a group row (or a split header) stands for every row below it, whether rows
// below it are selected too or not; fixed and day rows count nothing, and neither does an
// entry awaiting approval, which no group row and no Total row counts either: where
// the selection stands for such an entry, the sum says it is not counted. It shows
// right after Select all (Ctrl+A), the Total row's amount, and stays right after a
// refresh; a selection of fixed rows alone shows no sum, and buttons that would act
// on no selected row are off.
TEST_F(Page, TheSelectionSumCountsEachTransactionOnce)
{
    const uint64_t wallet = AddAccount(u"Wallet", usd, 0); // no transactions
    Start();
    vt::TVirtualDrawTree& tree = PageTree();
    VTRow* diningRow = nullptr;
    vt::PVirtualNode diningNodes[3] = {}; // the group row, Coffee, Dinner (awaiting approval)
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        VTRow* r = VTGetRow(tree, n);
        if (r && r->kind == rkDirectoryGroup && r->key == dining) {
            diningRow = r;
            diningNodes[0] = n;
            for (vt::PVirtualNode c = n->FirstChild; c; c = c->NextSibling)
                if (const VTColumn* name = VTCellOf(*VTGetRow(tree, c), TransactionColumn::Name))
                    diningNodes[name->text == u"Coffee" ? 1 : name->text == u"Dinner" ? 2 : 0] = c;
        }
    }
    ASSERT_NE(diningRow, nullptr);
    ASSERT_NE(diningNodes[1], nullptr);
    ASSERT_NE(diningNodes[2], nullptr);
    ASSERT_NE(List().TotalNode(), nullptr);
    const std::u16string notCounted = u" (awaiting approval not counted)";
    const std::u16string all =
        db().FormatAmount(VTGetRow(tree, List().TotalNode())->amount, List().CurrencyId(), false) + notCounted;

    tree.SetFocus();
    vcl::hooks::PressKey(tree, 'A', vcl::ssCtrl);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(tree.SelectedCount(), tree.TotalCount());
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), all) << "right after Select all";
    vcl::PostMessage(page->Handle(), UM_REFRESH, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), all) << "after a refresh";

    const std::u16string coffee = db().FormatAmount(VTGetRow(tree, diningNodes[1])->amount, List().CurrencyId(), false);
    const std::u16string group = db().FormatAmount(diningRow->amount, List().CurrencyId(), false);
    EXPECT_EQ(group, coffee) << "the group leaves out the dinner awaiting approval";
    const struct {
        const char* what;
        std::vector<size_t> selected; // of the group row (0), Coffee (1) and Dinner (2)
        std::u16string sum;
    } cases[] = {
        {"the group row and the row that counts", {0, 1}, group + notCounted},
        {"the group row and the row awaiting approval", {0, 2}, group + notCounted},
        {"the group row and both rows", {0, 1, 2}, group + notCounted},
        {"both rows", {1, 2}, group + notCounted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.ClearSelection();
        for (size_t i : c.selected)
            tree.SetSelected(diningNodes[i], true);
        EXPECT_EQ(List().SelectionSumText(), c.sum);
    }
    // The group row alone with a row of another group: the group for its rows.
    tree.ClearSelection();
    tree.SetSelected(diningNodes[0], true);
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && n->Parent != diningNodes[0]) {
            tree.SetSelected(n, true);
            EXPECT_EQ(List().SelectionSumText(),
                      db().FormatAmount(diningRow->amount + r->amount, List().CurrencyId(), false) + notCounted)
                << "the group row stands for its rows, the dinner awaiting approval with them";
            break;
        }

    // Everything of one account selected, then an account without transactions: the
    // entries and groups go, the fixed rows that stay selected sum nothing, so there
    // is no bare 0.00, and Delete, which would remove nothing, is off.
    PickAccount(u"Account_Item" + rtl::UIntToText(euroAccount));
    tree.SetFocus();
    vcl::hooks::PressKey(tree, 'A', vcl::ssCtrl);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), db().FormatAmount(-12, List().CurrencyId(), false));
    PickAccount(u"Account_Item" + rtl::UIntToText(wallet));
    std::vector<vt::PVirtualNode> selected;
    VTCollectSelectedNodes(tree, nullptr, selected);
    ASSERT_GE(selected.size(), 2u);
    for (vt::PVirtualNode n : selected)
        EXPECT_EQ(VTGetRow(tree, n)->kind, rkFixedGroup);
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), u"");
    EXPECT_FALSE(List().BtDelete->Enabled());
    // With no row selected at all, nothing can be copied, edited or deleted.
    tree.ClearSelection();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Bar().LbTotalAmount->Caption(), u"");
    EXPECT_FALSE(List().BtDelete->Enabled());
    EXPECT_FALSE(List().BtEdit->Enabled());
    EXPECT_FALSE(List().BtCopy->Enabled());
}

TEST_F(Page, AccountsMenuChoosesAccountsAndHiddenOnes)
{
    Start();
    const std::u16string c = u"Account_Item" + rtl::UIntToText(checking);
    const std::u16string e = u"Account_Item" + rtl::UIntToText(euroAccount);
    const std::u16string h = u"Account_Item" + rtl::UIntToText(hiddenAccount);
    std::vector<std::u16string> names = MenuNames();
    EXPECT_EQ(names.front(), u"BtAllAccounts");
    EXPECT_EQ(names.back(), u"BtShowHiddenAccounts");
    EXPECT_EQ(names[names.size() - 2], u"AccMenu_Separator");
    EXPECT_NE(std::find(names.begin(), names.end(), c), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), h), names.end());
    EXPECT_EQ(page->AccountsMenu->Items()->Items(0)->Caption(), u"<all>");

    // One account: only its transactions, in its currency.
    PickAccount(e);
    EXPECT_EQ(List().Accounts(), (std::set<uint64_t>{euroAccount}));
    EXPECT_EQ(List().CurrencyId(), eur);
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Coffee"}));
    // The same account again after a wider selection in the tree still refreshes.
    page->AccountsFrame1->AccountsTree->SelectAll(false);
    PickAccount(e);
    EXPECT_EQ(List().Accounts(), (std::set<uint64_t>{euroAccount}));

    PickAccount(u"BtAllAccounts");
    EXPECT_TRUE(List().Accounts().count(checking));
    EXPECT_TRUE(List().Accounts().count(euroAccount));
    EXPECT_FALSE(List().Accounts().count(hiddenAccount));
    EXPECT_EQ(List().CurrencyId(), usd);

    // Hidden accounts: in the menu, in the tree's selection, and stored for every page.
    PickAccount(u"BtShowHiddenAccounts");
    EXPECT_TRUE(page->ShowHiddenAccounts());
    names = MenuNames();
    EXPECT_NE(std::find(names.begin(), names.end(), h), names.end());
    EXPECT_TRUE(page->AccountsMenu->FindItem(u"BtShowHiddenAccounts")->Checked());
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Accounts", u"ShowHiddenAccounts", -1), 1);
    EXPECT_TRUE(List().Accounts().count(hiddenAccount));
    PickAccount(u"BtShowHiddenAccounts");
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Accounts", u"ShowHiddenAccounts", -1), 0);
    EXPECT_FALSE(List().Accounts().count(hiddenAccount));

    // The flag is read again at each activation.
    GetSettingsStorage().WriteInteger(u"Accounts", u"ShowHiddenAccounts", 1);
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->ShowHiddenAccounts());
    EXPECT_TRUE(List().Accounts().count(hiddenAccount));
}

TEST_F(Page, AccountsPanelVisibilityAndWidth)
{
    GetSettingsStorage().WriteInteger(u"TransactionsFrame", u"AccountsPanelVisible", 0);
    Start();
    EXPECT_FALSE(page->AccountsPanelVisible());
    EXPECT_FALSE(page->BtAccounts->Down());
    EXPECT_FALSE(page->LeftPanel->Visible());
    EXPECT_FALSE(page->LeftSplitter->Visible());
    EXPECT_EQ(page->TransactionsPanel->Left(), 8);
    EXPECT_EQ(page->Panel1->Width(), 16);

    page->BtAccounts->Click();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(page->BtAccounts->Down());
    EXPECT_TRUE(page->LeftPanel->Visible());
    EXPECT_EQ(page->LeftPanel->Width(), 250);
    EXPECT_EQ(page->TransactionsPanel->Left(), 8 + 250 + 8);
    EXPECT_EQ(page->Panel1->Width(), 250 + 8 - page->BtAccounts->Width() - 8);
    // The tool bar starts above the list.
    EXPECT_EQ(page->FiltersPanel->Left(), page->TransactionsPanel->Left());
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TransactionsFrame", u"AccountsPanelVisible", -1), 0)
        << "stored only when the page saves its settings";

    // Dragging to 450 stops at 400, which becomes the shared width.
    page->LeftSplitter->DragBy(200);
    EXPECT_EQ(page->LeftPanel->Width(), 400);
    EXPECT_EQ(GetSettingsStorage().AccountsPanelWidth, 400);
    EXPECT_EQ(page->FiltersPanel->Left(), page->TransactionsPanel->Left());
    page->LeftSplitter->DragBy(-300);
    EXPECT_EQ(page->LeftPanel->Width(), 180) << "the splitter's minimum";
    EXPECT_EQ(GetSettingsStorage().AccountsPanelWidth, 180);
    page->LeftSplitter->DragBy(150);

    page->SaveSettings();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TransactionsFrame", u"AccountsPanelVisible", -1), 1);
    EXPECT_FALSE(List().Bound());
    EXPECT_FALSE(page->AccountsFrame1->Bound());
    EXPECT_FALSE(Bar().Bound());
    // The store writes the width to the file when it goes.
    DestroySettingsStorage();
    Settings::CSettingsStorage again((dir / "settings.ini").u16string());
    EXPECT_EQ(again.AccountsPanelWidth, 330);
    CreateSettingsStorage((dir / "settings.ini").u16string());
}

TEST_F(Page, EditCommandsAndPrinting)
{
    Start();
    // Delete reaches the list while it has the focus; the page refreshes.
    vt::PVirtualNode coffee = nullptr;
    for (vt::PVirtualNode n = PageTree().GetFirst(); n; n = PageTree().GetNext(n))
        if (VTRow* r = VTGetRow(PageTree(), n); r && r->kind == rkEntry && VTCellOf(*r, TransactionColumn::Name) &&
                                               VTCellOf(*r, TransactionColumn::Name)->text == u"Coffee")
            coffee = n;
    ASSERT_NE(coffee, nullptr);
    PageTree().ClearSelection();
    PageTree().SetSelected(coffee, true);
    PageTree().SetFocusedNode(coffee);
    PageTree().SetFocus();
    page->HandleAction(vcDelete);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Groceries", u"Dinner", u"Pay"}));

    vcl::hooks::AnswerPrintDialog(true);
    page->Print();
    EXPECT_GE(vcl::hooks::PrintedPageCount(), 1);
    EXPECT_EQ(vcl::Printer()->Title(), u"Kelbo Personal Finance report");
    vcl::hooks::AnswerPrintDialog(false);
    page->Print();
}

TEST_F(Page, UnboundOrClosedPagesDoNothing)
{
    page->Activate(); // before Init
    page->Refresh();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(PageTree().TotalCount(), 0u);
    Start();
    page->SaveSettings();
    page->Refresh();
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().PeriodFrom.value, March(1).value);
    // Bound again after saving.
    page->Init();
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(List().Bound());
    EXPECT_EQ(Shown().size(), 4u);
}

TEST_F(Page, Picture)
{
    host->SetBounds(0, 0, 1200, 560);
    Start();
    PageTree().FullExpand(nullptr);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("transactions-page.png")));
    page->RebuildAccountsMenu();
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*page->AccountsMenu, PicturePath("transactions-page-accounts.png")));
}

// ---- in the main window, on the demo database ---------------------------------------

class TransactionsPage : public shell_test::ShellTest {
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
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
    }
    TTransactionsViewFrame* PageOf() { return dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions)); }
    // The main window on the demo database, with the program's filter bar and actions
    // panel in every list as app/ wires them, showing the Transactions page.
    void StartOnTheDemo(int width, int height)
    {
        PlaceDemoDatabaseOnItsDay();
        listpanels::SetListPanelMakers(
            {[](vcl::TWinControl* parent) -> listpanels::IListFilterBar* { return new TFrameFilters(parent); },
             [](vcl::TWinControl* parent) -> listpanels::IBulkActionsPanel* { return new TFrameActions(parent); }});
        Create();
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        form->SetBounds(0, 0, width, height);
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
        form->BtTransactions->Click();
        vcl::hooks::DrainMessages();
    }
};

TEST_F(TransactionsPage, TheMainWindowShowsTheDemoRegister)
{
    StartOnTheDemo(1280, 760);
    TTransactionsViewFrame* page = PageOf();
    ASSERT_NE(page, nullptr);
    TTransactionsFrame& list = *page->TransactionsFrame1;
    vt::TVirtualDrawTree& tree = *list.TransactionsTreeView;
    ASSERT_NE(list.TotalNode(), nullptr);
    ASSERT_NE(list.ExpensesNode(), nullptr);
    EXPECT_GT(tree.TotalCount(), 15u);
    EXPECT_GT(page->AccountsFrame1->AccountsTree->TotalCount(), 3u);
    EXPECT_GT(page->MenuAccounts().size(), 2u);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-transactions.png")));
    // With the filter bar shown (Edit command 7) the list refills from it.
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(list.FilterPanel->Visible());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-transactions-filters.png")));
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(list.FilterPanel->Visible());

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

    // The Edit menu's previous period moves the page's period and the database's.
    const kelbo::ADate from = GetDatabase().PeriodFrom;
    page->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_LT(GetDatabase().PeriodFrom.value, from.value);
    EXPECT_EQ(list.FromDay().value, GetDatabase().PeriodFrom.value);
}

TEST_F(TransactionsPage, AtTheSmallestAndALargeSizeEverythingCanBeReached)
{
    StartOnTheDemo(836, 500);
    TTransactionsViewFrame* page = PageOf();
    ASSERT_NE(page, nullptr);
    TFrameTransactionsFilters& bar = *page->FrameTransactionsFilters1;
    vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
    vt::TVirtualTreeColumns& columns = tree.Header().Columns();
    ASSERT_NE(tree.Header().AutoSizeColumn(), vt::NoColumn);
    EXPECT_EQ(columns.Items(tree.Header().AutoSizeColumn())->Tag(), TransactionColumn::Name);
    // Small: the Filters and Actions buttons are shown whole or offered by the chevron,
    // which has its room in the tool bar.
    const auto left = bar.ActionsToolBar->OverflowButtons();
    for (vcl::TToolButton* b : {bar.BtFilters, bar.BtActions}) {
        const bool offered = std::find(left.begin(), left.end(), b) != left.end();
        EXPECT_TRUE(offered || (b->Left() >= 0 && b->BoundsRect().Right <= bar.ActionsToolBar->ClientWidth()))
            << rtl::ToUtf8(b->Name());
    }
    if (!left.empty()) {
        EXPECT_GE(bar.ActionsToolBar->Width(), 16);
    }
    EXPECT_GE(bar.ActionsToolBar->Left(), 0);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-836x500.png")));
    // Large: nothing is left out and the names take the room.
    std::vector<int> widths;
    for (int i = 0; i < columns.Count(); ++i)
        widths.push_back(columns.Items(i)->Width());
    form->SetBounds(0, 0, 2560, 1400);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(form->ToolBar1->OverflowButtons().empty());
    EXPECT_TRUE(bar.ActionsToolBar->OverflowButtons().empty());
    EXPECT_EQ(columns.TotalWidth(), tree.ClientRect().Width());
    for (int i = 0; i < columns.Count(); ++i)
        if (i != tree.Header().AutoSizeColumn()) {
            EXPECT_EQ(columns.Items(i)->Width(), widths[static_cast<size_t>(i)]);
        }
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-2560x1400.png")));
}

} // namespace
