// The transactions window: its size in each mode's section, what each mode shows (tool
// bar, buttons, group rows, the report groupings), the shortcuts, printing, and rows
// deleted in list mode.
#include "platform/vcl/Printers.h"
#include "shell/PageFrame.h"
#include "tests/transactions/TransactionsFixture.h"
#include "transactions/TransactionsForm.h"

using namespace transactions_test;
using namespace VTUtils;

namespace {

// Runs the real transactions window modally over stored data: four March rows and one February
// row, with the view period set to March.
class TransactionsWindow : public TransactionsTest {
protected:
    uint64_t groceriesTx = 0, payTx = 0, transferTx = 0;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        // The base fixture's list stays hidden on the host. Each test works on the list inside the
        // window that Run opens.
        list->SetVisible(false);
        // It has a category, payee, member and project, so each directory grouping of the report
        // finds a group row to build.
        groceriesTx = AddTx({.from = checking, .amount = 40, .date = March(3), .description = u"Groceries",
                             .category = groceries, .payee = shop, .member = bob, .project = trip});
        // Income categorized as Salary, which gives the income-expenses grouping an income side.
        payTx = AddTx({.to = checking, .amount = 900, .date = March(1), .description = u"Pay", .category = salary});
        transferTx = AddTx({.from = checking, .to = savings, .amount = 100, .date = March(5), .description = u"Save"});
        // Two of one description, for the description groups.
        AddTx({.from = checking, .amount = 15, .date = March(8), .description = u"Groceries", .category = food});
        // Months count from 0, so this is 10 February, outside every March query. It shows only
        // after Alt+Left moves the window's period back a month.
        AddTx({.from = card, .amount = 12, .date = ADate::FromYmd(2024, 1, 10), .description = u"February"});
        // The shortcut test checks that moving the window's own period leaves these two values as
        // set here.
        db().PeriodFrom = March(1);
        db().PeriodTo = March(31);
        db().ClearUndoHistory();
    }
    // The rows the register query gives for March, as a caller hands them over.
    kelbo::TTransactions MarchRows()
    {
        // Every filter is empty, so these are all March rows in USD. The February row is left out.
        kelbo::TTransactions rows;
        db().QueryTransactions(rows, usd, March(1), March(31), {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
        return rows;
    }
    // Runs the window in a mode with an answer that looks inside, then closes it.
    void Run(int32_t mode, const std::function<void(TFormTransactions&)>& inside, int32_t grouping = 0)
    {
        // Registered before the window exists, so the answer is in place when the Execute call
        // below shows it modally.
        vcl::hooks::AnswerModal([&](vcl::TForm& f) {
            auto& window = dynamic_cast<TFormTransactions&>(f);
            // Posted messages are handled first, so the window has finished its own setup before
            // the test body looks at it.
            vcl::hooks::DrainMessages();
            inside(window);
            // A body that set no result gets Cancel, which closes the modal window so Run can
            // return.
            if (window.ModalResult() == vcl::mrNone)
                window.SetModalResult(vcl::mrCancel);
        });
        // Owned by the pointer and freed when Run returns. Each run gets a new window that reads
        // its section afresh.
        vcl::TObjectPtr<TFormTransactions> window(new TFormTransactions(host));
        // Filter mode loads March itself. List mode and every other mode code get the rows from
        // MarchRows, and the other codes use the grouping as well.
        switch (mode) {
        case twmFilter: window->ExecuteWithFilter(March(1), March(31), {}, usd); break;
        case twmList: window->ExecuteWithList(MarchRows(), true, usd); break;
        default: window->ExecuteWithReportList(MarchRows(), grouping, usd); break;
        }
    }
    static vt::TVirtualDrawTree& TreeOf(TFormTransactions& w) { return *w.TransactionsFrame1->TransactionsTreeView; }
    // A negative subKind matches any sub-kind. The walk is depth first, so rows under collapsed
    // groups are counted too.
    static int Count(TFormTransactions& w, int32_t kind, int32_t subKind = -1)
    {
        int n = 0;
        vt::TVirtualDrawTree& tree = TreeOf(w);
        for (vt::PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
            if (const VTRow* r = VTGetRow(tree, node); r && r->kind == kind && (subKind < 0 || r->subKind == subKind))
                ++n;
        return n;
    }
    // A set, so the two Groceries rows count once. The March data gives {Groceries, Pay, Save}.
    static std::set<std::u16string> Entries(TFormTransactions& w)
    {
        std::set<std::u16string> out;
        vt::TVirtualDrawTree& tree = TreeOf(w);
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
                out.insert(VTCellOf(*r, TransactionColumn::Name)->text);
        return out;
    }
    // -1 means the key was never written.
    int32_t Stored(const std::u16string& section, const std::u16string& key)
    {
        return GetSettingsStorage().ReadInteger(section, key, -1);
    }
};

// Each mode reads and writes its own settings section. The window's size is clamped between the
// defaults or minimums and the screen.
TEST_F(TransactionsWindow, GeometryInEachModesSection)
{
    const int screenWidth = vcl::Screen->Width(), screenHeight = vcl::Screen->Height();
    struct Case {
        const char* name;
        int32_t mode;
        std::u16string section;
        // With nothing stored, the defaults apply: 900 by 550, each cut to the screen. Stored 300
        // by 200 is raised to 700 by 550, and a size larger than the screen is cut to the screen.
        int storedWidth, storedHeight, storedMaximized; // -1: none stored
        int width, height;
        bool maximized;
    } cases[] = {
        {"first opening from the calendar", twmFilter, u"TransactionsForm", -1, -1, -1, std::min(900, screenWidth),
         std::min(550, screenHeight), false},
        {"too narrow", twmList, u"TransactionsForm_ExternalData", 300, 200, 0, 700, 550, false},
        {"wider than the screen", twmReport, u"TransactionsForm_ReportData", screenWidth + 500, screenHeight + 500, 0,
         screenWidth, screenHeight, false},
        {"maximized", twmFilter, u"TransactionsForm", 720, 560, 1, 720, 560, true},
    };
    // The cases share one settings store and run in order. The maximized case leaves flag 1 under
    // TransactionsForm, which is why the flag is reset before the later runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storedWidth >= 0) {
            GetSettingsStorage().WriteInteger(c.section, u"WindowWidth", c.storedWidth);
            GetSettingsStorage().WriteInteger(c.section, u"WindowHeight", c.storedHeight);
            GetSettingsStorage().WriteInteger(c.section, u"WindowMaximized", c.storedMaximized);
        }
        Run(c.mode, [&](TFormTransactions& w) {
            EXPECT_EQ(w.Section(), c.section);
            EXPECT_EQ(w.Width(), c.width);
            EXPECT_EQ(w.Height(), c.height);
            EXPECT_EQ(w.WindowState() == vcl::TWindowState::wsMaximized, c.maximized);
        });
        // Closing writes the size back (the state only while maximized).
        EXPECT_EQ(Stored(c.section, u"WindowMaximized"), c.maximized ? 1 : 0);
        // While maximized, the stored width stays the normal size written before opening (720).
        // Otherwise it is the width the window had.
        EXPECT_EQ(Stored(c.section, u"WindowWidth"), c.maximized ? c.storedWidth : c.width);
    }

    // A size chosen in filter mode stays with filter mode.
    GetSettingsStorage().WriteInteger(u"TransactionsForm", u"WindowMaximized", 0);
    // The window opens normal and is resized to 760 by 600 while open. Closing stores that size.
    Run(twmFilter, [&](TFormTransactions& w) { w.SetBounds(w.Left(), w.Top(), 760, 600); });
    EXPECT_EQ(Stored(u"TransactionsForm", u"WindowWidth"), 760);
    EXPECT_EQ(Stored(u"TransactionsForm", u"WindowHeight"), 600);
    // Maximized at closing: the flag, and the last normal size kept.
    Run(twmFilter, [&](TFormTransactions& w) { w.SetWindowState(vcl::TWindowState::wsMaximized); });
    // Width stays 760, the size from the previous run, though the window closed maximized.
    EXPECT_EQ(Stored(u"TransactionsForm", u"WindowMaximized"), 1);
    EXPECT_EQ(Stored(u"TransactionsForm", u"WindowWidth"), 760);
    // The list-mode section holds 700, written back when the too-narrow case closed.
    Run(twmList, [&](TFormTransactions& w) { EXPECT_EQ(w.Width(), 700); });
}

TEST_F(TransactionsWindow, WhatEachModeShows)
{
    // Filter mode: the tool bar, the buttons, the account filter offered, the register.
    Run(twmFilter, [&](TFormTransactions& w) {
        EXPECT_EQ(w.Mode(), twmFilter);
        EXPECT_TRUE(w.FiltersPanel->Visible());
        EXPECT_TRUE(w.FrameTransactionsFilters1->Bound());
        // The filter frame is bound but keeps its own period, and it hides the future-transactions
        // button.
        EXPECT_FALSE(w.FrameTransactionsFilters1->FollowsViewPeriod());
        EXPECT_FALSE(w.FrameTransactionsFilters1->BtFutureTransactions->Visible());
        EXPECT_TRUE(w.TransactionsFrame1->ButtonsPanel->Visible());
        EXPECT_TRUE(w.TransactionsFrame1->BtClose->Visible());
        EXPECT_TRUE(filterBar->shown.account);
        EXPECT_EQ(w.TransactionsFrame1->Section(), u"TransactionsForm");
        // Pay and Save come from March. The February row is outside the range.
        EXPECT_EQ(Entries(w), (std::set<std::u16string>{u"Groceries", u"Pay", u"Save"}));
        EXPECT_EQ(w.TransactionsFrame1->CurrencyId(), usd);
    });
    // List mode: no tool bar, no buttons, a Total row, the extended columns.
    Run(twmList, [&](TFormTransactions& w) {
        EXPECT_EQ(w.Mode(), twmList);
        EXPECT_FALSE(w.FiltersPanel->Visible());
        EXPECT_FALSE(w.FrameTransactionsFilters1->Bound());
        EXPECT_FALSE(w.TransactionsFrame1->ButtonsPanel->Visible());
        EXPECT_FALSE(w.TransactionsFrame1->AlignWithMargins());
        EXPECT_EQ(w.TransactionsFrame1->Section(), u"TransactionsForm_ExternalData");
        EXPECT_NE(w.TransactionsFrame1->TotalNode(), nullptr);
        EXPECT_EQ(w.TransactionsFrame1->IncomeNode(), nullptr);
        // List mode shows 32 columns, two more than report mode.
        EXPECT_EQ(w.TransactionsFrame1->ColumnCount(), 32);
        EXPECT_EQ(Entries(w), (std::set<std::u16string>{u"Groceries", u"Pay", u"Save"}));
    });
    // Report mode: the report's grouping.
    struct Case {
        int32_t code;
        // For example, rgAccounts expects no fixed, directory or description group at all.
        int32_t kind, subKind; // rows that must exist; kind -1: none of any group kind
        bool incomeApart;
    } cases[] = {
        {rgIncomeExpenses, rkFixedGroup, skIncome, true},  {rgCategories, rkDirectoryGroup, skCategory, false},
        {rgFamilyMembers, rkDirectoryGroup, skFamilyMember, false}, {rgPayee, rkDirectoryGroup, skPayee, false},
        {rgProjects, rkDirectoryGroup, skProject, false},  {rgAccounts, -1, -1, false},
        {rgDescription, rkDescriptionGroup, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Run(
            twmReport,
            [&](TFormTransactions& w) {
                EXPECT_EQ(w.Mode(), twmReport);
                EXPECT_FALSE(w.FiltersPanel->Visible());
                EXPECT_FALSE(w.TransactionsFrame1->ButtonsPanel->Visible());
                EXPECT_EQ(w.TransactionsFrame1->ColumnCount(), 30);
                EXPECT_EQ(w.TransactionsFrame1->TotalNode(), nullptr);
                // Only the income-expenses grouping sets income apart, and then income and
                // expenses must be two different nodes.
                EXPECT_EQ(w.TransactionsFrame1->IncomeNode() != nullptr, c.incomeApart);
                if (c.incomeApart) {
                    EXPECT_NE(w.TransactionsFrame1->IncomeNode(), w.TransactionsFrame1->ExpensesNode());
                }
                if (c.kind >= 0) {
                    EXPECT_GT(Count(w, c.kind, c.subKind), 0);
                } else {
                    EXPECT_EQ(Count(w, rkFixedGroup) + Count(w, rkDirectoryGroup) + Count(w, rkDescriptionGroup), 0)
                        << "accounts: a flat list";
                }
                // Every grouping shows the same three entry names, only arranged differently.
                EXPECT_EQ(Entries(w).size(), 3u) << "three descriptions";
            },
            c.code);
    }
}

TEST_F(TransactionsWindow, ShortcutsMoveTheWindowsOwnPeriod)
{
    Run(twmFilter, [&](TFormTransactions& w) {
        vt::TVirtualDrawTree& tree = TreeOf(w);
        // Alt+Left moves the window's period one month back to 1 February, which leaves only the
        // February row.
        vcl::hooks::PressKey(tree, vcl::VK_LEFT, vcl::ssAlt);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(w.TransactionsFrame1->FromDay().value, ADate::FromYmd(2024, 1, 1).value);
        EXPECT_EQ(Entries(w), (std::set<std::u16string>{u"February"}));
        EXPECT_EQ(db().PeriodFrom.value, March(1).value) << "the view period stays";
        EXPECT_EQ(db().PeriodTo.value, March(31).value);
        vcl::hooks::PressKey(tree, vcl::VK_RIGHT, vcl::ssAlt);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(w.TransactionsFrame1->FromDay().value, March(1).value);
        // Ctrl+F shows the list's filter bar and the list refills from it.
        vcl::hooks::PressKey(tree, 'F', vcl::ssCtrl);
        vcl::hooks::DrainMessages();
        EXPECT_TRUE(w.TransactionsFrame1->FilterPanel->Visible());
        EXPECT_TRUE(w.FrameTransactionsFilters1->FilterPanelShown());
        // Esc closes the window.
        vcl::hooks::PressKey(tree, vcl::VK_ESCAPE);
        // Escape sets a result itself, so Run does not need to cancel.
        EXPECT_NE(w.ModalResult(), vcl::mrNone);
    });
    EXPECT_EQ(db().PeriodFrom.value, March(1).value);

    // In list mode the period keys and Ctrl+F change nothing, and nothing is stored.
    Run(twmList, [&](TFormTransactions& w) {
        vt::TVirtualDrawTree& tree = TreeOf(w);
        // All three keys are pressed before draining, and none of them may change the list or show
        // a panel.
        for (auto [key, shift] : {std::pair<vcl::WORD, vcl::TShiftState>{vcl::VK_LEFT, vcl::ssAlt},
                                  {vcl::VK_RIGHT, vcl::ssAlt}, {'F', vcl::ssCtrl}})
            vcl::hooks::PressKey(tree, key, shift);
        vcl::hooks::DrainMessages();
        EXPECT_FALSE(w.TransactionsFrame1->FilterPanel->Visible());
        EXPECT_FALSE(w.FiltersPanel->Visible());
        EXPECT_EQ(Entries(w).size(), 3u);
    });
    // Checked after both runs: neither mode wrote a filter mode for the filter frame.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TransactionsFilterFrame", u"FilterMode", -1), -1);
}

// Deleting a row in list mode removes it from the database and from the tree. The window's own row
// list is checked as well, so Pay cannot come back when the list is rebuilt from it.
TEST_F(TransactionsWindow, RowsDeletedInListModeAreNotShownAgain)
{
    Run(twmList, [&](TFormTransactions& w) {
        vt::TVirtualDrawTree& tree = TreeOf(w);
        vt::PVirtualNode pay = nullptr;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && r->key == payTx)
                pay = n;
        ASSERT_NE(pay, nullptr);
        tree.ClearSelection();
        tree.SetSelected(pay, true);
        tree.SetFocusedNode(pay);
        tree.SetFocus();
        vcl::hooks::PressKey(tree, vcl::VK_DELETE);
        vcl::hooks::DrainMessages();
        // Delete acts on the focused and selected Pay row, which was found by its key.
        EXPECT_FALSE(Exists(payTx));
        EXPECT_EQ(Entries(w), (std::set<std::u16string>{u"Groceries", u"Save"}));
        EXPECT_EQ(w.Transactions().size(), 3u);
    });
}

// Ctrl+P prints after the print dialog is answered yes. The recorder captures every text drawn on
// the printer canvas.
TEST_F(TransactionsWindow, PrintsWithoutATitleLine)
{
    Run(twmFilter, [&](TFormTransactions& w) {
        std::vector<std::u16string> texts;
        vcl::Printer()->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) {
            if (op.kind == vcl::TCanvasOp::Kind::Text)
                texts.push_back(op.text);
        });
        vcl::hooks::AnswerPrintDialog(true);
        vcl::hooks::PressKey(TreeOf(w), 'P', vcl::ssCtrl);
        vcl::Printer()->Canvas().SetRecorder(nullptr);
        ASSERT_FALSE(texts.empty());
        // The report title goes only to the print job's title, not onto the page as the first text
        // line.
        EXPECT_NE(texts.front(), u"Kelbo Personal Finance report");
        EXPECT_EQ(vcl::Printer()->Title(), u"Kelbo Personal Finance report");
        EXPECT_NE(std::find(texts.begin(), texts.end(), u"Save"), texts.end());
    });
}

// Renders both modes to PNG files. Filter mode is first given a fixed 900 by 550 size.
TEST_F(TransactionsWindow, Picture)
{
    Run(twmFilter, [&](TFormTransactions& w) {
        w.SetBounds(0, 0, 900, 550);
        vcl::hooks::DrainMessages();
        ASSERT_TRUE(vcl::hooks::RenderToPng(w, PicturePath("transactions-window.png")));
    });
    Run(twmList, [&](TFormTransactions& w) {
        ASSERT_TRUE(vcl::hooks::RenderToPng(w, PicturePath("transactions-window-list.png")));
    });
}

} // namespace
