// The editing commands of the directory tree: delete in one undo step and only when
// every entry may go, moves that check the user's rights, drag and drop with its
// refusals, order commands that are never undone, and add and edit through the
// entry editor.
#include "directories/EditType.h"
#include "tests/directories/DirectoriesFixture.h"
#include "tests/support/TreeSteps.h"

using namespace vcl;
using namespace kelbo;

namespace directories_test {
namespace {

class TreeEditing : public DirectoriesTest {};

TEST_F(TreeEditing, DeletingAParentAndItsChildIsOneUndoStep)
{
    const uint64_t food = Category(u"Food", dkExpense);
    const uint64_t groceries = Category(u"Groceries", food);
    const uint64_t fruit = Category(u"Fruit", groceries);
    const uint64_t other = Category(u"Other", dkExpense);
    const uint64_t inGroceries = Transaction(groceries);
    const uint64_t inFood = Transaction(food);
    TFrameCategories* frame = MakeFrame(owner, false, dkTransaction);
    SelectRows(*frame, {food, groceries});
    ASSERT_TRUE(frame->BtDelete->Enabled());
    frame->BtDeleteClick();

    EXPECT_FALSE(Exists(food));
    EXPECT_FALSE(Exists(groceries));
    EXPECT_EQ(Stored(fruit).parentId, dkExpense); // up to the grandparent's level
    EXPECT_TRUE(Exists(other));
    auto category = [&](uint64_t id) {
        return static_cast<const TTransaction*>(db->FindEntry(id, kPartTransactions))->tags.categoryId;
    };
    EXPECT_EQ(category(inGroceries), 0u); // via Food, a top-level entry: no category
    EXPECT_EQ(category(inFood), 0u);
    EXPECT_EQ(frame->FindRow(food), nullptr);
    EXPECT_NE(frame->FindRow(fruit), nullptr);

    EXPECT_EQ(db->CanUndo(), static_cast<uint32_t>(ukDelete));
    db->Undo();
    EXPECT_TRUE(Exists(food));
    EXPECT_EQ(Stored(groceries).parentId, food);
    EXPECT_EQ(Stored(fruit).parentId, groceries);
    EXPECT_EQ(category(inGroceries), groceries);
}

// The window's Delete button after a selection made on the desktop: Select all, then
// a collapsed entry taken out (Ctrl+click). The entries hidden inside it are out of
// the selection with it, collapsed before or after the Ctrl+click; the other entries
// go.
TEST_F(TreeEditing, OnTheDesktopACollapsedEntryTakenOutKeepsTheEntriesItHidesOutOfDelete)
{
    using namespace testing_support;
    const uint64_t food = Category(u"Food", dkExpense);
    const uint64_t groceries = Category(u"Groceries", food);
    const uint64_t bread = Category(u"Bread", groceries);
    const uint64_t health = Category(u"Health", dkExpense);
    const uint64_t doctor = Category(u"Doctor", health);
    const uint64_t salary = Category(u"Salary", dkIncome);
    db->ClearUndoHistory();
    TFrameCategories* frame = MakeFrame(owner, false, dkTransaction);
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*owner, kGuardMs));
    vt::TVirtualDrawTree& tree = *frame->CategoriesTree;
    const TFindRow find = [frame](const std::u16string& name) -> vt::PVirtualNode {
        for (vt::PVirtualNode n = frame->CategoriesTree->GetFirst(); n; n = frame->CategoriesTree->GetNext(n))
            if (frame->Row(n)->name == name)
                return n;
        return nullptr;
    };
    for (const TTakeOutCase& c : CollapsedGroupTakenOut(u"Food", u"Health")) {
        SCOPED_TRACE(c.name);
        tree.FullExpand(nullptr);
        ASSERT_TRUE(DesktopTreeSteps(tree, c.steps, find));
        ASSERT_TRUE(frame->BtDelete->Enabled());
        vcl::hooks::DesktopClick(*frame->BtDelete, frame->BtDelete->Width() / 2, frame->BtDelete->Height() / 2);
        ASSERT_TRUE(PumpUntil(vcl::hooks::ProcessDesktopEvents, [&] { return !Exists(health); }));
        EXPECT_FALSE(Exists(doctor));
        EXPECT_FALSE(Exists(salary));
        EXPECT_TRUE(Exists(food));
        EXPECT_EQ(Stored(groceries).parentId, food) << "hidden in the entry taken out";
        EXPECT_EQ(Stored(bread).parentId, groceries) << "hidden in the entry taken out";
        db->Undo();
        frame->Fill();
        vcl::hooks::ProcessDesktopEvents();
    }
}

// One selected entry that the user may not delete keeps every selected entry.
TEST_F(TreeEditing, ARefusedDeleteChangesNothing)
{
    const uint64_t anna = User(u"Anna");
    const uint64_t ben = User(u"Ben");
    const uint64_t mine = Category(u"Ben's payee", dkPayees, u"", ben);
    const uint64_t locked = Category(u"Anna's payee", dkPayees, u"", anna, 1);
    LoginAs(ben);
    TFrameCategories* frame = MakeFrame(owner, false, dkPayees);
    SelectRows(*frame, {mine, locked});
    const uint32_t step = db->UndoStepNumber();
    hooks::AnswerMessage(mrOk);
    frame->BtDeleteClick();
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(hooks::ShownMessages().back().Text, u"The entry is read-only for you and cannot be deleted.");
    EXPECT_TRUE(Exists(mine));
    EXPECT_TRUE(Exists(locked));
    EXPECT_EQ(db->UndoStepNumber(), step);
}

TEST_F(TreeEditing, DragAndDropRefusals)
{
    const uint64_t anna = User(u"Anna");
    const uint64_t a = Category(u"A", dkProjects);
    const uint64_t a1 = Category(u"A1", a);
    const uint64_t a11 = Category(u"A11", a1);
    const uint64_t b = Category(u"B", dkProjects);
    const uint64_t locked = Category(u"Locked", dkProjects, u"", anna, 1);
    const uint64_t below = Category(u"Below locked", locked);
    TFrameCategories* frame = MakeFrame(owner, true, dkProjects);
    frame->BtExpandAllClick();
    vt::TVirtualDrawTree& tree = *frame->CategoriesTree;
    SelectRows(*frame, {a});

    // While dragging: not over itself, its descendants or the "none" row.
    EXPECT_TRUE(frame->CategoriesTreeDragAllowed(frame->FindRow(a)->node));
    EXPECT_FALSE(frame->CategoriesTreeDragAllowed(tree.GetFirst()));
    EXPECT_FALSE(frame->CategoriesTreeDragOver(&tree, frame->FindRow(a)->node));
    EXPECT_FALSE(frame->CategoriesTreeDragOver(&tree, frame->FindRow(a11)->node));
    EXPECT_FALSE(frame->CategoriesTreeDragOver(&tree, tree.GetFirst()));
    EXPECT_FALSE(frame->CategoriesTreeDragOver(owner, frame->FindRow(b)->node));
    EXPECT_TRUE(frame->CategoriesTreeDragOver(&tree, frame->FindRow(b)->node));
    EXPECT_TRUE(frame->CategoriesTreeDragOver(&tree, nullptr));

    // The drop itself checks again: an entry never becomes its own ancestor.
    const uint32_t step = db->UndoStepNumber();
    EXPECT_FALSE(frame->DropOn(frame->FindRow(a11)->node));
    EXPECT_FALSE(frame->DropOn(frame->FindRow(a)->node));
    EXPECT_EQ(Stored(a).parentId, dkProjects);
    EXPECT_EQ(db->UndoStepNumber(), step);

    // Onto another user's read-only entry: nothing.
    LoginAs(User(u"Ben"));
    const uint32_t benStep = db->UndoStepNumber();
    frame->Load(true, 0, dkProjects);
    SelectRows(*frame, {a});
    EXPECT_FALSE(frame->DropOn(frame->FindRow(locked)->node));
    EXPECT_EQ(Stored(a).parentId, dkProjects);

    // A mix: the writable entries move in one step, the read-only ones stay.
    frame->CategoriesTree->SetSelectionOptions(frame->CategoriesTree->SelectionOptions() | vt::toMultiSelect);
    frame->BtExpandAllClick();
    SelectRows(*frame, {a1, below});
    EXPECT_TRUE(frame->DropOn(frame->FindRow(b)->node));
    EXPECT_EQ(Stored(a1).parentId, b);
    EXPECT_EQ(Stored(a11).parentId, a1);
    EXPECT_EQ(Stored(below).parentId, locked);
    EXPECT_EQ(db->UndoStepNumber(), benStep + 1);
    EXPECT_EQ(db->CanUndo(), static_cast<uint32_t>(ukEdit));

    // Only read-only entries: no step, the tree refilled all the same.
    SelectRows(*frame, {below});
    EXPECT_TRUE(frame->DropOn(nullptr));
    EXPECT_EQ(db->UndoStepNumber(), benStep + 1);
    EXPECT_EQ(Stored(below).parentId, locked);
    EXPECT_EQ(tree.SelectedCount(), 0u);
}

TEST_F(TreeEditing, MoveToRootMovesWhatTheUserMayChange)
{
    const uint64_t anna = User(u"Anna");
    const uint64_t income = Category(u"Income group", dkIncome);
    const uint64_t salary = Category(u"Salary", income);
    const uint64_t locked = Category(u"Locked", dkExpense, u"", anna, 1);
    const uint64_t inLocked = Category(u"Inside locked", locked); // read-only through its parent
    LoginAs(User(u"Ben"));
    TFrameCategories* frame = MakeFrame(owner, false, dkTransaction);
    frame->BtExpandAllClick();
    SelectRows(*frame, {salary, inLocked});
    frame->BtMoveToRootClick();
    EXPECT_EQ(Stored(salary).parentId, dkTransaction); // income and expenses
    EXPECT_EQ(Stored(inLocked).parentId, locked);
    EXPECT_EQ(db->CanUndo(), static_cast<uint32_t>(ukEdit));
    db->Undo();
    EXPECT_EQ(Stored(salary).parentId, income);
}

TEST_F(TreeEditing, OrderCommandsAreStoredAndNeverUndone)
{
    const uint64_t c = Category(u"Cherry", dkTags);
    const uint64_t a = Category(u"apple", dkTags);
    const uint64_t b = Category(u"Banana", dkTags);
    const uint64_t b2 = Category(u"Zest", b);
    const uint64_t b1 = Category(u"Peel", b);
    TFrameCategories* frame = MakeFrame(owner, false, dkTags);
    const uint32_t canUndo = db->CanUndo();
    SelectRows(*frame, {a});
    frame->BtUpClick();
    EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{a, c, b}));
    EXPECT_LT(Position(a), Position(c));
    frame->BtSortClick(); // ordinal: capitals first
    EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{b, c, a}));
    frame->BtExpandAllClick();
    EXPECT_EQ(Rows(*frame), (std::vector<std::pair<uint64_t, int>>{{b, 0}, {b1, 1}, {b2, 1}, {c, 0}, {a, 0}}));
    EXPECT_EQ(db->CanUndo(), canUndo);
    // A new frame shows the stored order.
    TFrameCategories* again = MakeFrame(owner, true, dkTags);
    EXPECT_EQ(TopRows(*again), (std::vector<uint64_t>{0, b, c, a}));
}

TEST_F(TreeEditing, AddAndEditGoThroughTheEntryEditor)
{
    const uint64_t salary = Category(u"Salary", dkIncome);
    TFrameCategories* frame = MakeFrame(owner, false, dkTransaction);
    SelectRows(*frame, {salary});
    // Add with an income category focused: a sibling under income.
    hooks::AnswerModal([](TForm& f) {
        auto& editor = dynamic_cast<TFormEditType&>(f);
        EXPECT_EQ(editor.Caption(), u"Category");
        EXPECT_TRUE(editor.EdName->LeftButton().Visible);
        EXPECT_EQ(editor.EdName->LeftButton().ImageIndex, 1);
        editor.EdName->SetText(u"Bonus");
        editor.FrameAccessRestrictions1->BtOk->Click();
    });
    frame->BtAddClick();
    const uint64_t bonus = frame->GetFocusedId();
    ASSERT_NE(bonus, 0u);
    EXPECT_EQ(Stored(bonus).name, u"Bonus");
    EXPECT_EQ(Stored(bonus).parentId, dkIncome);
    EXPECT_EQ(db->CanUndo(), static_cast<uint32_t>(ukAdd));

    // Add child, then edit: the scope menu moves a top-level category to both.
    hooks::AnswerModal([](TForm& f) {
        auto& editor = dynamic_cast<TFormEditType&>(f);
        EXPECT_FALSE(editor.EdName->LeftButton().Visible); // a sub-category has no scope
        editor.EdName->SetText(u"Yearly");
        editor.SetModalResult(mrOk);
    });
    frame->BtAddSubClick();
    const uint64_t yearly = frame->GetFocusedId();
    EXPECT_EQ(Stored(yearly).parentId, bonus);
    SelectRows(*frame, {bonus});
    hooks::AnswerModal([](TForm& f) {
        auto& editor = dynamic_cast<TFormEditType&>(f);
        hooks::PickPopupItem(u"BtAll");
        editor.EdName->ClickLeftButton();
        EXPECT_EQ(editor.Entry().parentId, dkTransaction);
        editor.EdComment->SetText(u"paid in spring");
        editor.SetModalResult(mrOk);
    });
    frame->BtEditClick();
    EXPECT_EQ(Stored(bonus).parentId, dkTransaction);
    EXPECT_EQ(Stored(bonus).notes, u"paid in spring");
    EXPECT_EQ(db->CanUndo(), static_cast<uint32_t>(ukEdit));
    EXPECT_EQ(frame->GetFocusedId(), 0u); // refilled without focus

    // Cancel changes nothing and leaves the rows.
    SelectRows(*frame, {bonus});
    hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); });
    frame->BtEditClick();
    EXPECT_EQ(frame->GetFocusedId(), bonus);
}

TEST_F(TreeEditing, TheEntryEditorsCaptionsAndLocks)
{
    const uint64_t anna = User(u"Anna");
    const uint64_t payee = Category(u"Shop", dkPayees);
    const uint64_t locked = Category(u"Anna's", dkFamilyMembers, u"", anna, 1);
    struct Case {
        uint64_t id;
        uint64_t parent;
        const char16_t* caption;
    };
    const Case cases[] = {{0, dkPayees, u"Payee"},   {0, payee, u"Category"},  {0, dkTags, u"Tag"},
                          {0, dkProjects, u"Project"}, {locked, 0, u"Family member"}, {0, dkLoanCategories, u"Category"}};
    for (const Case& c : cases) {
        hooks::AnswerModal([&](TForm& f) {
            EXPECT_EQ(f.Caption(), c.caption);
            f.SetModalResult(mrCancel);
        });
        TObjectPtr<TFormEditType> editor(new TFormEditType(owner));
        EXPECT_EQ(editor->Execute(c.id, c.parent), 0u);
    }
    // Another user: OK disabled on Anna's read-only entry and below it.
    LoginAs(User(u"Ben"));
    for (auto [id, parent] : {std::pair<uint64_t, uint64_t>{locked, 0}, {0, locked}}) {
        hooks::AnswerModal([](TForm& f) {
            EXPECT_FALSE(dynamic_cast<TFormEditType&>(f).FrameAccessRestrictions1->BtOk->Enabled());
            f.SetModalResult(mrCancel);
        });
        TObjectPtr<TFormEditType> editor(new TFormEditType(owner));
        EXPECT_EQ(editor->Execute(id, parent), 0u);
    }
    // An empty name is stored as typed; an unknown id is not edited.
    hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrOk); });
    TObjectPtr<TFormEditType> editor(new TFormEditType(owner));
    const uint64_t added = editor->Execute(0, dkPayees);
    ASSERT_NE(added, 0u);
    EXPECT_EQ(Stored(added).name, u"");
    EXPECT_EQ(Stored(added).Owner(), db->CurrentUser());
    TObjectPtr<TFormEditType> missing(new TFormEditType(owner));
    EXPECT_EQ(missing->Execute(987654, 0), 0u);
}

} // namespace
} // namespace directories_test
