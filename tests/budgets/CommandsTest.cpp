// The Budget page's commands: which ones the selection enables, delete (one undo step,
// filters back after Undo, budgets the user may not change left alone), the bulk changes
// of the actions panel, the header, the incremental search, printing and the splitter.
#include "budgets/EditBudget.h"
#include "listview/VTHeader.h"
#include "platform/vcl/Printers.h"
#include "shell/PageFrame.h"
#include "tests/budgets/BudgetsFixture.h"
#include "tests/support/TreeSteps.h"
#include "transactions/FiltersFrame.h"

using namespace budgets_test;

namespace {

// The three budgets below are present in every test here; clearing the undo history after adding
// them lets each CanUndo check see only the test's own steps.
class Commands : public BudgetsTest {
protected:
    uint64_t alpha = 0, beta = 0, gamma = 0;

    void SetUp() override
    {
        BudgetsTest::SetUp();
        // Alpha holds one filter and Beta two, so three filters are stored in all, the count the
        // delete test starts from.
        alpha = AddBudget({.name = u"Alpha", .category = household, .filters = {Filter(kelbo::bfAccount, checking)}});
        beta = AddBudget({.name = u"Beta", .category = household, .tags = {tagA},
                          .filters = {Filter(kelbo::bfCategory, food), Filter(kelbo::bfTag, tagB, kelbo::bfExclude)}});
        // Gamma has no category and a weekly interval, so it sits outside the Household group.
        gamma = AddBudget({.name = u"Gamma", .kind = kelbo::bpWeek});
        db().ClearUndoHistory();
    }
    struct State {
        bool copy, edit, remove;
    };
    // Checks that each menu button is enabled exactly when its toolbar twin is, then returns the
    // toolbar's state.
    State Buttons()
    {
        EXPECT_EQ(page->BtMenuCopy->Enabled(), page->BtCopy->Enabled());
        EXPECT_EQ(page->BtMenuEdit->Enabled(), page->BtEdit->Enabled());
        EXPECT_EQ(page->BtMenuDelete->Enabled(), page->BtDelete->Enabled());
        return {page->BtCopy->Enabled(), page->BtEdit->Enabled(), page->BtDelete->Enabled()};
    }
    // The texts printed by the print command with the dialog's answer.
    std::vector<std::u16string> PrintedTexts(bool selection, int* chartImages = nullptr)
    {
        std::vector<std::u16string> texts;
        vcl::TPrinter* printer = vcl::Printer();
        // The recorder captures texts by reference and is removed before returning, so no later
        // drawing on the printer's canvas reaches the finished local vector; image draws are
        // counted only when a counter was passed.
        printer->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) {
            if (op.kind == vcl::TCanvasOp::Kind::Text)
                texts.push_back(op.text);
            if (chartImages && (op.kind == vcl::TCanvasOp::Kind::StretchDraw || op.kind == vcl::TCanvasOp::Kind::Draw))
                ++*chartImages;
        });
        // The print dialog is answered with OK, printing all rows or only the selection as asked.
        vcl::hooks::AnswerPrintDialog(true, selection);
        page->Print();
        printer->Canvas().SetRecorder(nullptr);
        return texts;
    }
    static bool Has(const std::vector<std::u16string>& texts, const std::u16string& t)
    {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
};

TEST_F(Commands, SelectionEnablesTheCommands)
{
    OpenPage();
    // With no selection and no focused row, Edit and Delete have nothing to act on.
    Tree().ClearSelection();
    Tree().SetFocusedNode(nullptr);
    page->UpdateButtons();
    EXPECT_EQ(Buttons().edit, false);
    EXPECT_EQ(Buttons().remove, false);
    struct Case {
        const char* what;
        std::vector<vt::PVirtualNode> nodes; // the last one focused
        bool copy, edit, remove;
    };
    // Copy and Edit need exactly one budget row and nothing else; Delete needs at least one budget
    // among the rows, so a group row beside a budget still enables it.
    const Case cases[] = {
        {"a budget", {BudgetNode(alpha)}, true, true, true},
        {"an interval row", {Find(u"Month")}, false, false, false},
        {"a category row", {Find(u"Household")}, false, false, false},
        {"two budgets", {BudgetNode(alpha), BudgetNode(beta)}, false, false, true},
        {"a group row and a budget", {Find(u"Household"), BudgetNode(gamma)}, false, false, true},
        // Group rows alone give Delete nothing to remove.
        {"an interval row and a category row", {Find(u"Month"), Find(u"Household")}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree().ClearSelection();
        // Each node is selected and focused in turn, so the case's last node ends up focused.
        for (vt::PVirtualNode n : c.nodes) {
            Tree().SetSelected(n, true);
            Tree().SetFocusedNode(n);
        }
        page->UpdateButtons();
        const State s = Buttons();
        EXPECT_EQ(s.copy, c.copy);
        EXPECT_EQ(s.edit, c.edit);
        EXPECT_EQ(s.remove, c.remove);
        // Add stays enabled whatever is selected.
        EXPECT_TRUE(page->BtAdd->Enabled());
        if (!c.edit) {
            // Copy and Edit open nothing (an editor shown without an answer fails the test).
            page->HandleAction(vcCopy);
            page->HandleAction(vcEdit);
        }
    }
    // The pop-up menu only on a row.
    vcl::TPopupMenu* menu = nullptr;
    bool handled = false;
    // A row under the mouse gives the budget menu; no row gives no menu at all.
    Tree().OnGetPopupMenu(&Tree(), Find(u"Month"), 0, {0, 0}, handled, menu);
    EXPECT_EQ(menu, page->BudgetMenu);
    Tree().OnGetPopupMenu(&Tree(), nullptr, 0, {0, 0}, handled, menu);
    EXPECT_EQ(menu, nullptr);
}

TEST_F(Commands, DeleteIsOneUndoStepAndUndoBringsTheFiltersBack)
{
    OpenPage();
    // SetUp stored one filter for Alpha and two for Beta.
    const size_t filters = FilterCount();
    ASSERT_EQ(filters, 3u);
    const auto before = Snapshot();
    // The group row adds nothing to delete beyond the two budgets beneath it; Gamma, outside the
    // group, is kept.
    Select({Find(u"Household"), BudgetNode(alpha), BudgetNode(beta)});
    page->BtDeleteClick();
    EXPECT_FALSE(Exists(alpha));
    EXPECT_FALSE(Exists(beta));
    EXPECT_TRUE(Exists(gamma));
    // Each deleted budget's filters go with it.
    EXPECT_EQ(FilterCount(), 0u);
    // The whole delete is a single step, so one Undo restores the snapshot and leaves nothing more
    // to undo.
    EXPECT_EQ(db().CanUndo(), kelbo::ukDelete);
    EXPECT_EQ(BudgetNode(alpha), nullptr) << "the page rebuilt";
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    // The tree is rebuilt after the undo before Beta is read again, which now holds both its
    // filters once more.
    page->RefreshTree(false);
    EXPECT_EQ(Stored(beta).filters.size(), 2u);
}

TEST_F(Commands, DeletePassesOverBudgetsTheUserMayNotChange)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t carl = AddUser(u"Carl");
    const uint64_t mine = AddBudget({.name = u"Mine"});
    const uint64_t locked = AddBudget({.name = u"Locked", .category = leisure});
    // Mine and Locked are given to Ann alike; they differ only in Locked's category, which is
    // locked for others below.
    SetBudgetAccess(mine, 0, 0, ann);
    SetBudgetAccess(locked, 0, 0, ann);
    SetBudgetAccess(gamma, 1, 0, carl); // another user's read-only budget
    LockForOthers(leisure, carl);      // a read-only classification
    db().ClearUndoHistory();
    db().SetCurrentUser(ann);
    OpenPage();
    Select({BudgetNode(mine), BudgetNode(locked), BudgetNode(gamma)});
    // Only Mine is removed; the two budgets Ann may not change are passed over, and the removal
    // still makes one delete step.
    page->BtDeleteClick();
    EXPECT_FALSE(Exists(mine));
    EXPECT_TRUE(Exists(locked)) << "its category is read-only for the user";
    EXPECT_TRUE(Exists(gamma)) << "another user's read-only budget";
    EXPECT_EQ(db().CanUndo(), kelbo::ukDelete);

    db().ClearUndoHistory();
    // A selection of only unchangeable budgets removes nothing and leaves no undo step.
    Select({BudgetNode(locked), BudgetNode(gamma)});
    page->BtDeleteClick();
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone) << "nothing deleted, no step";
}

TEST_F(Commands, EditMenuDeleteOnlyWhileTheTreeHasTheFocus)
{
    OpenPage();
    Select({BudgetNode(gamma)});
    // With the search box focused, the Edit menu's Delete leaves the budget alone; the same action
    // deletes once the tree has the focus.
    page->FilterBar->EdSearch->SetFocus();
    page->HandleAction(vcDelete);
    EXPECT_TRUE(Exists(gamma));
    Tree().SetFocus();
    page->HandleAction(vcDelete);
    EXPECT_FALSE(Exists(gamma));
}

// Delete (Alt+Del) and a bulk change after a selection made on the desktop: Select
// all, then a collapsed group taken out (Ctrl+click). The budgets hidden inside it are
// out of the selection with it, collapsed before or after the Ctrl+click; the command
// acts on the budgets the user sees selected.
TEST_F(Commands, OnTheDesktopACollapsedGroupTakenOutKeepsItsBudgetsOutOfTheCommands)
{
    using namespace testing_support;
    // Two budgets in Leisure, so a collapsed Leisure row hides budgets a Select all had taken in.
    const uint64_t fuel = AddBudget({.name = u"Fuel", .category = leisure});
    const uint64_t dining = AddBudget({.name = u"Eating out", .category = leisure});
    db().ClearUndoHistory();
    OpenPage();
    // The session and ShowOnDesktop put the page on the real desktop, so the tree steps below are
    // real keys and clicks.
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*host, kGuardMs));
    const TFindRow find = [this](const std::u16string& caption) { return Find(caption); };
    // Every take-out case runs twice, once followed by Delete and once by a bulk category change.
    for (const bool bulk : {false, true}) {
        for (const TTakeOutCase& c : CollapsedGroupTakenOut(u"Leisure", u"Alpha")) {
            SCOPED_TRACE(std::string(c.name) + (bulk ? ", a bulk change" : ", Delete"));
            // A previous case leaves Leisure collapsed, so each case starts again from a fully
            // expanded tree.
            Tree().FullExpand(nullptr);
            ASSERT_TRUE(DesktopTreeSteps(Tree(), c.steps, find));
            EXPECT_FALSE(Tree().Expanded(Find(u"Leisure")));
            EXPECT_TRUE(page->BtDelete->Enabled());
            if (bulk) {
                // Only the three budgets outside Leisure move to kitchen; the two hidden in the
                // collapsed group keep their category.
                page->ApplyToSelected(listpanels::baCategory, {.categoryId = kitchen});
                for (uint64_t id : {alpha, beta, gamma})
                    EXPECT_EQ(Stored(id).tags.categoryId, kitchen);
                EXPECT_EQ(Stored(fuel).tags.categoryId, leisure);
                EXPECT_EQ(Stored(dining).tags.categoryId, leisure);
            } else {
                // Delete through the action only works while the tree is focused, as the previous
                // test shows.
                ASSERT_TRUE(Tree().Focused());
                page->HandleAction(vcDelete);
                EXPECT_FALSE(Exists(alpha));
                EXPECT_FALSE(Exists(beta));
                EXPECT_FALSE(Exists(gamma));
                EXPECT_TRUE(Exists(fuel)) << "hidden in the group taken out";
                EXPECT_TRUE(Exists(dining)) << "hidden in the group taken out";
            }
            // Undo reverts the case's one step, and the rebuilt tree gives the next case all five
            // budgets again.
            db().Undo();
            page->RefreshTree(false);
            vcl::hooks::ProcessDesktopEvents();
        }
    }
}

TEST_F(Commands, BulkChanges)
{
    const uint64_t ann = AddUser(u"Ann");
    // Each case pairs a bulk code with its values and a check run on both stored budgets; asAnn
    // runs the change as Ann instead of the administrator.
    struct Case {
        const char* what;
        int32_t code;
        listpanels::TBulkActionValues values;
        std::function<void(const kelbo::TBudget&)> check;
        bool asAnn = false;
    };
    using V = listpanels::TBulkActionValues;
    // The added tag is expected last: One keeps its tagA and gains tagB behind it, while empty
    // values for the tags code clear all tags. renameText feeds the name or the comment depending
    // on the code.
    const Case cases[] = {
        {"category", 1, V{.categoryId = leisure},
         [&](const kelbo::TBudget& b) { EXPECT_EQ(b.tags.categoryId, leisure); }},
        {"family member", 2, V{.familyMemberId = bob},
         [&](const kelbo::TBudget& b) { EXPECT_EQ(b.tags.familyMemberId, bob); }},
        {"payee", 3, V{.payeeId = shop}, [&](const kelbo::TBudget& b) { EXPECT_EQ(b.tags.payeeId, shop); }},
        {"project", 14, V{.projectId = trip}, [&](const kelbo::TBudget& b) { EXPECT_EQ(b.tags.projectId, trip); }},
        {"tags added", 4, V{.tagIds = {tagB}},
         [&](const kelbo::TBudget& b) { EXPECT_EQ(b.tags.tagIds.back(), tagB); }},
        {"tags cleared", 4, V{}, [&](const kelbo::TBudget& b) { EXPECT_TRUE(b.tags.tagIds.empty()); }},
        {"name", 7, V{.renameText = u"Renamed"}, [&](const kelbo::TBudget& b) { EXPECT_EQ(b.name, u"Renamed"); }},
        {"comment", 8, V{.renameText = u"Note"}, [&](const kelbo::TBudget& b) { EXPECT_EQ(b.comment, u"Note"); }},
        {"read-only", 11, V{.readOnlyChoice = 1}, [&](const kelbo::TBudget& b) {
             EXPECT_EQ(b.ReadOnly(), 1);
             EXPECT_EQ(b.Hidden(), 0);
         }},
        {"hidden", 12, V{.hiddenChoice = 1}, [&](const kelbo::TBudget& b) {
             EXPECT_EQ(b.Hidden(), 1);
             EXPECT_EQ(b.ReadOnly(), 0);
         }},
        {"owner", 13, V{.ownerId = ann}, [&](const kelbo::TBudget& b) { EXPECT_EQ(b.Owner(), ann); }},
        {"owner, not by the administrator", 13, V{.ownerId = 0},
         [&](const kelbo::TBudget& b) { EXPECT_EQ(b.Owner(), ann); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case adds its own two budgets as the administrator, gives both to Ann and clears
        // the undo history, so the step check sees only the bulk change.
        db().SetCurrentUser(0);
        const uint64_t one = AddBudget({.name = u"One", .tags = {tagA}});
        const uint64_t two = AddBudget({.name = u"Two"});
        SetBudgetAccess(one, 0, 0, ann);
        SetBudgetAccess(two, 0, 0, ann);
        db().ClearUndoHistory();
        if (c.asAnn)
            db().SetCurrentUser(ann);
        // The page opens once; later cases rebuild its tree so the new budgets get rows.
        if (!page)
            OpenPage();
        page->RefreshTree(false);
        const auto before = Snapshot();
        Select({BudgetNode(one), BudgetNode(two)});
        page->ApplyToSelected(c.code, c.values);
        if (c.asAnn) {
            EXPECT_EQ(Snapshot(), before) << "stored unchanged";
            EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
        } else {
            c.check(Stored(one));
            c.check(Stored(two));
            EXPECT_EQ(db().CanUndo(), kelbo::ukEdit);
            // A single Undo reverts both budgets, so the change was one step.
            db().Undo();
            EXPECT_EQ(Snapshot(), before) << "one step for both";
        }
        // Both budgets are removed as the administrator, so the next case starts again with only
        // the SetUp budgets; that removal step is dropped by the next ClearUndoHistory.
        db().SetCurrentUser(0);
        db().BeginUndoStep(kelbo::ukDelete);
        db().RemoveEntry(kelbo::kPartDirectories, one);
        db().RemoveEntry(kelbo::kPartDirectories, two);
    }
}

TEST_F(Commands, BulkChangesKeepOutOfReadOnlyCategories)
{
    const uint64_t carl = AddUser(u"Carl");
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t locked = AddBudget({.name = u"Locked", .category = leisure});
    // Alpha, Gamma and Locked are given to Ann; Leisure is then locked for others, which makes
    // Locked read-only for her through its category.
    for (uint64_t id : {alpha, gamma, locked})
        SetBudgetAccess(id, 0, 0, ann);
    LockForOthers(leisure, carl);
    db().ClearUndoHistory();
    db().SetCurrentUser(ann);
    OpenPage();
    // Read-only before the change: the budget in the locked category is passed over.
    Select({BudgetNode(alpha), BudgetNode(locked), BudgetNode(gamma)});
    page->ApplyToSelected(listpanels::baReadOnly, {.readOnlyChoice = 1});
    EXPECT_EQ(Stored(alpha).ReadOnly(), 1);
    EXPECT_EQ(Stored(gamma).ReadOnly(), 1);
    EXPECT_EQ(Stored(locked).ReadOnly(), 0);
    // The step still opens, since two budgets changed.
    EXPECT_EQ(db().CanUndo(), kelbo::ukEdit);
    // Read-only after the change: nothing moves into the locked category.
    db().ClearUndoHistory();
    const auto before = Snapshot();
    Select({BudgetNode(gamma)});
    page->ApplyToSelected(listpanels::baCategory, {.categoryId = leisure});
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    // Codes the page does not offer change nothing.
    page->ApplyToSelected(listpanels::baPriority, {.priority = 4});
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    // Another user's read-only budget is passed over before a step opens.
    SetBudgetAccess(gamma, 1, 0, carl);
    db().ClearUndoHistory();
    // Adding and undoing Extra leaves one redo entry, so the test can see whether the refused
    // change opened a step: the redo entry has to survive.
    AddBudget({.name = u"Extra"});
    db().Undo(); // something to redo
    ASSERT_EQ(db().CanRedo(), kelbo::ukAdd);
    const auto beforeLocked = Snapshot();
    Select({BudgetNode(gamma)});
    // Gamma is now Carl's read-only budget, so the change is refused before any step.
    page->ApplyToSelected(listpanels::baReadOnly, {.readOnlyChoice = 2});
    EXPECT_EQ(Snapshot(), beforeLocked);
    EXPECT_EQ(db().CanRedo(), kelbo::ukAdd) << "no empty step took the redo history";
}

TEST_F(Commands, BulkActionMessageReadsTheCodeFromLParam)
{
    OpenPage();
    Select({BudgetNode(gamma)});
    // wParam names nothing the page applies; the code travels in lParam.
    vcl::PostMessage(page->Handle(), UM_BULK_ACTION, 99, listpanels::baTags);
    vcl::hooks::DrainMessages();
    // Gamma holds no tags, so only the edit step shows that the tags action ran.
    EXPECT_EQ(db().CanUndo(), kelbo::ukEdit) << "the panel's tags (none) cleared the budget's";
}

TEST_F(Commands, HeaderClicksAndIncrementalSearch)
{
    AddBudget({.name = u"Gr"});
    const uint64_t groceries = AddBudget({.name = u"Groceries"});
    OpenPage();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    const std::u16string section = page->ColumnSection();
    // A left click on the first column's header; each click writes the sort into the page's column
    // section.
    vt::TVTHeaderHitInfo hit;
    hit.Button = vcl::TMouseButton::mbLeft;
    hit.Column = 0;
    Tree().OnHeaderClick(&Tree().Header(), hit);
    // The first click stores order 0, the second flips it to 1, and the stored index is the name
    // column.
    EXPECT_EQ(settings.ReadInteger(section, u"SortOrder", -1), 0);
    Tree().OnHeaderClick(&Tree().Header(), hit);
    EXPECT_EQ(settings.ReadInteger(section, u"SortOrder", -1), 1);
    EXPECT_EQ(settings.ReadInteger(section, u"SortIndex", -1), C::Name);
    EXPECT_EQ(Caption(Tree().GetFirst()), u"Week") << "interval rows keep their order";

    // The first cell compared without case over the shorter length.
    vt::PVirtualNode found = Tree().SearchFor(u"GRO");
    ASSERT_NE(found, nullptr);
    // "Gr" and "Groceries" both begin with the letters in any case, so either is an acceptable
    // first hit.
    EXPECT_TRUE(Caption(found) == u"Gr" || Caption(found) == u"Groceries");
    int matches = 0;
    for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n)) {
        // A result of 0 marks a match; it starts at 1 so a row the handler leaves untouched counts
        // as none. Worked: "Gr" against "gRo" compares two letters, "gr" with "gr", and matches
        // although the typed text is longer.
        int result = 1;
        Tree().OnIncrementalSearch(&Tree(), n, u"gRo", result);
        matches += result == 0;
    }
    EXPECT_EQ(matches, 2) << "\"Gr\" and \"Groceries\"";
    (void)groceries;
}

TEST_F(Commands, PrintsAllOrTheSelection)
{
    Spend(10, Day(3, 2));
    OpenPage();
    // Printing everything lists the header captions, every budget and the interval rows.
    const std::vector<std::u16string> all = PrintedTexts(false);
    for (const char16_t* t : {u"Name", u"Target", u"Month", u"Alpha", u"Beta", u"Gamma", u"Week"})
        EXPECT_TRUE(Has(all, t)) << rtl::ToUtf8(t);
    EXPECT_EQ(vcl::Printer()->Title(), u"Kelbo Personal Finance report");

    Select({BudgetNode(alpha)});
    int images = 0;
    // Printing the selection also counts the drawn images, which come from the chart.
    const std::vector<std::u16string> selection = PrintedTexts(true, &images);
    EXPECT_TRUE(Has(selection, u"Target")) << "the heading";
    EXPECT_TRUE(Has(selection, u"History")) << "the chart's caption";
    EXPECT_TRUE(Has(selection, u"Alpha"));
    EXPECT_FALSE(Has(selection, u"Beta")) << "only the focused row";
    EXPECT_GT(images, 0) << "the chart";

    // An interval row focused: the selection is not offered.
    Select({Find(u"Month")});
    // The selection option is set while the dialog runs, so a print follows each change of focus
    // before Options is read.
    PrintedTexts(false);
    EXPECT_EQ(page->PrintDialog1->Options & vcl::poSelection, 0u);
    Select({Find(u"Household")});
    PrintedTexts(false);
    EXPECT_NE(page->PrintDialog1->Options & vcl::poSelection, 0u);
}

TEST_F(Commands, PrintingWithEveryColumnHiddenPrintsNoColumns)
{
    OpenPage();
    // Every column is switched off in the settings, then read back and the tree rebuilt; the print
    // then holds no budget text but still produces a page.
    for (int id = 0; id < C::Count; ++id)
        GetSettingsStorage().WriteInteger(page->ColumnSection(), u"ShowColumns_" + rtl::IntToText(id), 0);
    page->LoadColumns();
    page->RefreshTree(false);
    const std::vector<std::u16string> texts = PrintedTexts(false);
    EXPECT_FALSE(Has(texts, u"Alpha"));
    EXPECT_GE(vcl::hooks::PrintedPageCount(), 1);
}

TEST_F(Commands, ExpandCollapseAndTheSplitter)
{
    OpenPage();
    // Collapse all keeps the focused Month row open while its child group closes; Expand all opens
    // the groups again.
    Select({Find(u"Month")});
    page->BtCollapseAllClick();
    EXPECT_TRUE(Tree().Expanded(Find(u"Month"))) << "the focused row shows its children";
    EXPECT_FALSE(Tree().Expanded(Find(u"Household")));
    page->BtExpandAllClick();
    EXPECT_TRUE(Tree().Expanded(Find(u"Household")));

    bool accept = true;
    // Top splitter: Height-299 is refused and Height-300 accepted, so the boundary lies between
    // these two sizes.
    int size = page->Height() - 299;
    page->TopSplitterCanResize(size, accept);
    EXPECT_FALSE(accept);
    accept = true;
    size = page->Height() - 300;
    page->TopSplitterCanResize(size, accept);
    EXPECT_TRUE(accept);
    // An oversized chart panel is cut back on resize to 300 below the client height.
    page->BottomPanel->SetHeight(page->Height() - 100);
    page->FrameResize();
    EXPECT_EQ(page->BottomPanel->Height(), page->ClientHeight() - 300) << "the chart panel shrinks";
}

} // namespace
