// The frame's binding to its host, its buttons and menus, its messages, its columns
// and their per-database layouts, the header, Apply now, the incremental search and
// printing.
#include "listview/ColumnsForm.h"
#include "platform/vcl/Printers.h"
#include "tests/transactions/TransactionsFixture.h"

#include <cmath>

using namespace transactions_test;

namespace {

// Adds two readers of the tree header to the transactions fixture. Both report each column by its
// Tag, which the tests use as the column's id, in index order so that expectations compare as
// ordered vectors.
class Frame : public TransactionsTest {
protected:
    // Only columns whose Visible flag is set are listed, so the result is the layout the user
    // sees.
    std::vector<int32_t> ShownColumns()
    {
        std::vector<int32_t> ids;
        const vt::TVirtualTreeColumns& columns = Tree().Header().Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.Items(i)->Visible())
                ids.push_back(static_cast<int32_t>(columns.Items(i)->Tag()));
        return ids;
    }
    // Lists every column the layout created, hidden ones included. The Loans case uses it to count
    // all 32.
    std::vector<int32_t> AllColumns()
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < Tree().Header().Columns().Count(); ++i)
            ids.push_back(static_cast<int32_t>(Tree().Header().Columns().Items(i)->Tag()));
        return ids;
    }
};

TEST_F(Frame, BindingOnceAndAgainAfterDetach)
{
    // A fresh frame is unbound, so the reload before Bind must leave the tree empty rather than
    // query the database.
    EXPECT_FALSE(list->Bound());
    list->ReloadFromFilters({}, false, March(1), March(31), usd, 0); // unbound: nothing
    EXPECT_EQ(Tree().TotalCount(), 0u);
    // Binding derives the filter bar's section from the list's section plus "_Filters", and gives
    // the bar the list's window handle as its host.
    Bind();
    EXPECT_EQ(list->Section(), u"TestList");
    EXPECT_EQ(filterBar->host, list->Handle());
    EXPECT_EQ(filterBar->section, u"TestList_Filters");
    EXPECT_EQ(filterBar->categoryKind, 4u);
    EXPECT_FALSE(filterBar->shown.account); // neither scheduled nor with an account filter
    EXPECT_TRUE(filterBar->shown.search && filterBar->shown.tag && !filterBar->shown.priority);
    // inits counts how many times the actions panel was bound. The first Bind binds it once.
    EXPECT_EQ(actions->inits, 1);
    list->Init(host->Handle(), u"Other", true, true, true, true); // bound: nothing changes
    EXPECT_EQ(list->Section(), u"TestList");
    EXPECT_FALSE(list->ScheduledList());
    // Detach clears the host of both panels, which is what lets the next Init bind again instead
    // of being ignored.
    list->Detach();
    EXPECT_EQ(filterBar->host, 0u);
    EXPECT_EQ(actions->host, 0u);
    // Rebinding under a new section takes the new flags. This list becomes a scheduled list, hides
    // its buttons column and shows the account filter in the bar.
    list->Init(host->Handle(), u"Other", true, false, true, false);
    EXPECT_EQ(list->Section(), u"Other");
    EXPECT_TRUE(list->ScheduledList());
    EXPECT_FALSE(list->ButtonsPanel->Visible());
    EXPECT_EQ(actions->inits, 1); // hidden buttons: the actions panel is not bound
    EXPECT_TRUE(filterBar->shown.account);
    // The Add split button is hidden in this configuration too.
    EXPECT_FALSE(list->BtMenuAddSplit->Visible());
}

TEST_F(Frame, AListMadeAfterOneClosedShowsOnlyItsOwnEntries)
{
    // A closed list leaves its entry storage to the next one: the next list's rows
    // come from its own query, fewer or more entries than the closed one had.
    for (int day = 1; day <= 6; ++day)
        AddTx({.from = checking, .amount = 10.0 * day, .date = March(day), .description = u"Day " + rtl::IntToText(day)});
    // With no group rows, the outline is a flat list of descriptions in date order.
    Bind();
    list->SetGroupRows(false, false, false, false, false, false);
    Fill();
    EXPECT_EQ(Outline(), "Day 1\nDay 2\nDay 3\nDay 4\nDay 5\nDay 6\n");
    // Each case is a period and the outline its query must give. The periods cover fewer entries
    // than the closed list had, a single entry, and all of them.
    const struct {
        ADate from, to;
        const char* outline;
    } cases[] = {{March(2), March(3), "Day 2\nDay 3\n"},
                 {March(4), March(4), "Day 4\n"},
                 {March(1), March(6), "Day 1\nDay 2\nDay 3\nDay 4\nDay 5\nDay 6\n"}};
    for (const auto& c : cases) {
        // The old list is freed and a new one is made and bound on the same host before each fill.
        list->Free();
        list = new TTransactionsFrame(host);
        list->SetParent(host);
        Bind();
        list->SetGroupRows(false, false, false, false, false, false);
        Fill(c.from, c.to);
        EXPECT_EQ(Outline(), c.outline);
        // Day d carries amount 10 × d, so the first row's magnitude identifies it. For March(4) to
        // March(4) it must be 40, not the closed list's first entry of 10. fabs is used so that
        // the sign the list gives a withdrawal does not enter the comparison.
        vt::PVirtualNode first = Tree().GetFirstChild(nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(std::fabs(Value(first, C::Amount)), 10.0 * c.from.Day());
    }
}

TEST_F(Frame, ButtonsFollowTheSelectionAndTheHostHearsOfIt)
{
    const uint64_t a = AddTx({.from = checking, .amount = 10, .date = March(2), .description = u"A"});
    AddTx({.from = checking, .amount = 20, .date = March(3), .description = u"B"});
    AddSchedule({.from = checking, .amount = 5, .description = u"Plan"}, March(20));
    Bind();
    // Grouping is turned on here so that an Expenses group row exists to be selected.
    list->SetGroupRows(false, true, false, false, true, true);
    Fill();
    // Posted messages are drained before they are counted.
    vcl::hooks::DrainMessages();
    EXPECT_GE(host->Count(UM_SELECTION_SUMMARY), 1); // after every fill
    EXPECT_FALSE(list->BtCopy->Enabled());
    EXPECT_FALSE(list->BtDelete->Enabled());

    // A group row alone enables Copy, but neither Edit nor Delete.
    Select({list->ExpensesNode()});
    list->EnableButtons();
    EXPECT_TRUE(list->BtCopy->Enabled());
    EXPECT_FALSE(list->BtEdit->Enabled());
    EXPECT_FALSE(list->BtDelete->Enabled());
    // A single ordinary entry enables Edit and the menu's Delete. Apply stays hidden because the
    // entry is not an occurrence.
    Select({EntryNode(a)});
    list->EnableButtons();
    EXPECT_TRUE(list->BtEdit->Enabled());
    EXPECT_TRUE(list->BtMenuDelete->Enabled());
    EXPECT_FALSE(list->BtApply->Visible());
    // Mixing an entry with a group row turns Copy and Edit off but leaves Delete on.
    Select({EntryNode(a), list->ExpensesNode()});
    list->EnableButtons();
    EXPECT_FALSE(list->BtCopy->Enabled());
    EXPECT_FALSE(list->BtMenuEdit->Enabled());
    EXPECT_TRUE(list->BtDelete->Enabled());

    // Apply now enters the occurrence and asks for a refill.
    vt::PVirtualNode occurrence = Find(u"Plan");
    ASSERT_NE(occurrence, nullptr);
    Select({occurrence});
    list->EnableButtons();
    EXPECT_TRUE(list->BtApply->Visible());
    host->received.clear();
    // The entry count is taken first, so the check measures exactly one new transaction made by
    // Apply.
    const size_t before = db().PartitionEntries(kelbo::kPartTransactions).size();
    list->BtApply->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().PartitionEntries(kelbo::kPartTransactions).size(), before + 1);
    EXPECT_EQ(host->Count(UM_REFRESH), 1);

    // The pop-up menu only for rows.
    vcl::TPopupMenu* menu = nullptr;
    bool askParent = false;
    // A row gets the transaction menu. A null node must set menu back to nullptr even though it
    // still holds the menu from the previous call.
    Tree().OnGetPopupMenu(&Tree(), EntryNode(a), 0, vcl::TPoint{}, askParent, menu);
    EXPECT_EQ(menu, list->TransactionMenu);
    Tree().OnGetPopupMenu(&Tree(), nullptr, 0, vcl::TPoint{}, askParent, menu);
    EXPECT_EQ(menu, nullptr);
}

TEST_F(Frame, MessagesFromThePanelsReachTheHost)
{
    Bind();
    host->received.clear();
    // A message posted to the list's own handle is passed on to the host, and it arrives once and
    // alone.
    vcl::PostMessage(list->Handle(), UM_REFRESH, 0, 0); // as the filter bar does
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->received, std::vector<uint32_t>{UM_REFRESH});
    // Check boxes off: a tick says nothing.
    const uint64_t a = AddTx({.from = checking, .amount = 10, .date = March(2), .description = u"A"});
    Fill();
    // The check box is set on the node directly because the list shows none. Ticking it must post
    // no UM_CHECK_CHANGED.
    Tree().SetCheckType(EntryNode(a), vt::TCheckType::ctCheckBox);
    host->received.clear();
    Tree().ToggleCheck(EntryNode(a));
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_CHECK_CHANGED), 0);
}

TEST_F(Frame, DefaultLayoutsOfTheColumnSets)
{
    Bind();
    // The sort order is written before Fill, because the layout is read from settings when the
    // list fills.
    GetSettingsStorage().WriteInteger(Section(), u"SortOrder", 0); // the default: descending
    Fill();
    // The default visible set leaves out column 1, the Comment column that the chooser test turns
    // on.
    EXPECT_EQ(ShownColumns(), (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8}));
    // All 30 columns exist even though only 8 are shown. Column 0 is 150 wide and column 1 is 110
    // wide.
    EXPECT_EQ(Tree().Header().Columns().Count(), 30);
    EXPECT_EQ(Tree().Header().Columns().Items(0)->Width(), 150);
    EXPECT_EQ(Tree().Header().Columns().Items(1)->Width(), 110);
    EXPECT_EQ(Tree().Header().SortColumn(), 0);
    EXPECT_EQ(Tree().Header().SortDirection(), vt::TSortDirection::sdDescending);
    // Column 2 is Amount and is right-aligned.
    EXPECT_EQ(Tree().Header().Columns().Items(2)->Alignment(), vcl::TAlignment::taRightJustify);

    // Thirty-two columns without tax columns (the Loans page).
    list->Detach();
    list->Init(host->Handle(), u"Loans", true, false, false, false);
    list->SetListOptions(false, true, false, false, true, true);
    list->ShowEntries({}, usd);
    // With these options, columns 30 and 31 join the default set, and the layout has 32 columns in
    // all.
    EXPECT_EQ(ShownColumns(), (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 30, 31}));
    const std::vector<int32_t> all = AllColumns();
    EXPECT_EQ(all.size(), 32u);

    // The scheduled list never shows the balance, whatever is stored.
    list->Detach();
    list->Init(host->Handle(), u"Plans", false, false, true, false);
    // The stored key joins the section and the database id as "Plans_<id>". Column 16 is marked
    // shown there, yet the scheduled list leaves it out.
    GetSettingsStorage().WriteInteger(u"Plans_" + rtl::UIntToText(db().header.databaseId), u"ShowColumns_16", 1);
    list->ReloadScheduledFromFilters(false, false);
    const std::vector<int32_t> shown = ShownColumns();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 16), shown.end());

    // An unknown id falls back to a numbered caption. Column 19 takes its caption from the
    // database's string property 0.
    EXPECT_EQ(list->ColumnCaption(99), u"Column #99");
    EXPECT_EQ(list->ColumnCaption(19), db().GetStringProperty(0));
}

TEST_F(Frame, HeaderClicksResizesAndDragsKeepTheLayoutPerDatabase)
{
    Bind();
    Fill();
    // The section is captured once, before the database id is changed below.
    const std::u16string section = Section();
    vt::TVTHeaderHitInfo hit;
    // Keys name a column by its Tag, not its index. The column at index 2 carries Tag 3, hence
    // SortIndex 3, ColumnWidth_3 and ColumnsOrder_3.
    hit.Column = 2; // Amount
    hit.Button = vcl::TMouseButton::mbLeft;
    Tree().OnHeaderClick(&Tree().Header(), hit);
    EXPECT_EQ(Tree().Header().SortColumn(), 2);
    EXPECT_EQ(Tree().Header().SortDirection(), vt::TSortDirection::sdAscending); // kept
    EXPECT_EQ(GetSettingsStorage().ReadInteger(section, u"SortIndex", -1), 3);
    // A second click on the same column flips the direction, and the stored SortOrder becomes 0.
    Tree().OnHeaderClick(&Tree().Header(), hit);
    EXPECT_EQ(Tree().Header().SortDirection(), vt::TSortDirection::sdDescending);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(section, u"SortOrder", -1), 0);
    // The middle button neither sorts nor stores anything.
    hit.Button = vcl::TMouseButton::mbMiddle;
    Tree().OnHeaderClick(&Tree().Header(), hit); // nothing
    EXPECT_EQ(Tree().Header().SortDirection(), vt::TSortDirection::sdDescending);

    Tree().Header().Columns().Items(2)->SetWidth(133);
    Tree().OnColumnResize(&Tree().Header(), 2);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(section, u"ColumnWidth_3", -1), 133);
    // An index outside the columns must write nothing and must not fail.
    Tree().OnColumnResize(&Tree().Header(), 99); // outside: nothing written

    // A dragged column: the order is written, the rows go and the host refills.
    Tree().Header().Columns().Items(2)->SetPosition(0);
    host->received.clear();
    Tree().OnHeaderDragged(&Tree().Header(), 2, 2);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(section, u"ColumnsOrder_3", -1), 0);
    // The rows are removed at once, and the host is asked for one refill.
    EXPECT_EQ(Tree().TotalCount(), 0u);
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    // The columns are rebuilt in the stored order, so the column with Tag 3 now sits at index 0.
    EXPECT_EQ(Tree().Header().Columns().Items(0)->Tag(), 3);

    // Another database has its own layout; this one's comes back with it.
    const uint64_t first = db().header.databaseId;
    // The next id has no stored layout, so the defaults return: Tag 0 first and 110 for the second
    // column.
    db().header.databaseId = first + 1;
    Fill();
    EXPECT_EQ(Tree().Header().Columns().Items(0)->Tag(), 0);
    EXPECT_EQ(Tree().Header().Columns().Items(1)->Width(), 110);
    // Restoring the id brings back the dragged order. The stored 133 for Tag 3 remains in
    // settings, but as the first column it is shown at 150.
    db().header.databaseId = first;
    Fill();
    EXPECT_EQ(Tree().Header().Columns().Items(0)->Tag(), 3);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(section, u"ColumnWidth_3", -1), 133);
    EXPECT_EQ(Tree().Header().Columns().Items(0)->Width(), 150); // a layout's first column: at least 150
}

TEST_F(Frame, TheColumnChooserRebuildsTheListWhenConfirmed)
{
    Bind();
    Fill();
    // The chooser is cancelled here. A right click on the header opens it, and cancelling must not
    // ask the host to refill.
    vcl::hooks::AnswerModal([](vcl::TForm& f) { f.SetModalResult(vcl::mrCancel); });
    host->received.clear();
    vt::TVTHeaderHitInfo hit;
    hit.Button = vcl::TMouseButton::mbRight;
    Tree().OnHeaderClick(&Tree().Header(), hit);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_REFRESH), 0);
    // This time the chooser ticks row 1 and confirms with OK. That posts one refresh and leaves
    // column 1 visible.
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& columns = dynamic_cast<TFormColumns&>(f);
        vcl::hooks::ClickCheck(*columns.ColumnsFrame1->ColumnsList, 1); // Comment
        columns.BtOk->Click();
    });
    list->BtCustomizeColumns->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    const std::vector<int32_t> shown = ShownColumns();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 1), shown.end());
}

TEST_F(Frame, LocalizedCaptionsTheButtonsColumnAndTheSearch)
{
    Bind();
    EXPECT_EQ(list->BtAdd->Caption(), u"Add");
    EXPECT_EQ(list->BtCustomizeColumns->Caption(), u"Customize columns");
    // The buttons column is sized to fit the actions panel's widest button, within these bounds.
    EXPECT_GE(list->ButtonsPanel->Width(), 140); // the actions panel's categorize button
    EXPECT_LE(list->ButtonsPanel->Width(), 250);
    AddTx({.from = checking, .amount = 1, .date = March(2), .description = u"Zebra"});
    AddTx({.from = checking, .amount = 2, .date = March(3), .description = u"apple pie"});
    Fill();
    // The search ignores case, so "APP" finds "apple pie" and not "Zebra".
    vt::PVirtualNode found = Tree().SearchFor(u"APP");
    EXPECT_EQ(Caption(found), u"apple pie");
}

TEST_F(Frame, ExecuteCommandDeletesOnlyWhileTheTreeHasTheFocus)
{
    // The form is shown so that the tree can actually receive the focus below.
    host->ShowForm();
    const uint64_t a = AddTx({.from = checking, .amount = 1, .date = March(2), .description = u"A"});
    Bind();
    Fill();
    Select({EntryNode(a)});
    list->ExecuteCommand(4); // the focus is elsewhere
    EXPECT_TRUE(Exists(a));
    list->ExecuteCommand(7);
    Tree().SetFocus();
    // Only once the tree has the focus does the same command delete the selected entry.
    list->ExecuteCommand(4);
    EXPECT_FALSE(Exists(a));
}

TEST_F(Frame, PrintingScalesTheVisibleColumnsToThePage)
{
    AddTx({.from = checking, .amount = 1, .date = March(2), .description = u"Printed"});
    Bind();
    Fill();
    vcl::TPrinter* printer = vcl::Printer();
    // Printing needs an open document. PrintList takes y by reference and moves it past what it
    // printed, all on one page here.
    ASSERT_TRUE(printer->BeginDoc());
    int y = 50;
    list->PrintList(y, 50);
    EXPECT_GT(y, 50);
    ASSERT_TRUE(printer->EndDoc());
    EXPECT_EQ(vcl::hooks::PrintedPageCount(), 1);
}

} // namespace
