// The directories window: its tool bar over one frame, opened from the main window's
// menus for every directory with undo afterwards, and its picture on the demo data.
#include "app/Parts.h"
#include "directories/EditType.h"
#include "directories/SelectAccount.h"
#include "directories/TypesForms.h"
#include "listview/SharedImages.h"
#include "tests/directories/DirectoriesFixture.h"
#include "tests/shell/ShellTest.h"

using namespace vcl;
using namespace kelbo;

namespace directories_test {
namespace {

class DirectoriesWindow : public DirectoriesTest {};

// Two family members and one payee; "ann" matches Anna and Annex shop, one in each directory.
TEST_F(DirectoriesWindow, OneFrameForEveryDirectory)
{
    const uint64_t family = Category(u"Anna", dkFamilyMembers);
    const uint64_t payee = Category(u"Annex shop", dkPayees);
    Category(u"Bob", dkFamilyMembers);
    hooks::AnswerModal([&](TForm& f) {
        auto& w = dynamic_cast<TFormTypes&>(f);
        EXPECT_EQ(w.Caption(), u"Family members");
        EXPECT_TRUE(w.BtFamily->Down());
        EXPECT_FALSE(w.BtPayee->Down());
        TFrameCategories* frame = w.FrameCategories1;
        // Opened as a window rather than as a picker, the frame edits entries, so OK is hidden and
        // Cancel reads Close.
        EXPECT_FALSE(frame->Picking());
        EXPECT_FALSE(frame->BtOK->Visible());
        EXPECT_EQ(frame->BtCancel->Caption(), u"Close");
        EXPECT_EQ(TopRows(*frame).size(), 2u);
        // The search stays when the directory changes.
        frame->EdSearch->SetText(u"ann");
        EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{family}));
        // Turning to Payees keeps "ann" in Search, so only Annex shop is left.
        w.BtPayee->Click();
        EXPECT_TRUE(w.BtPayee->Down());
        EXPECT_FALSE(w.BtFamily->Down());
        EXPECT_EQ(frame->Kind(), static_cast<uint64_t>(dkPayees));
        EXPECT_EQ(TopRows(*frame), (std::vector<uint64_t>{payee}));
        // A double click edits (the "chosen" message is swallowed).
        frame->FocusEntry(payee);
        // In the window a double click opens the entry editor, which this answer closes with
        // Cancel.
        hooks::AnswerModal([](TForm& e) { e.SetModalResult(mrCancel); });
        frame->CategoriesTreeDblClick();
        // Delivers what the double click posted before Close is clicked; the window must still be
        // open afterwards.
        hooks::DrainMessages();
        frame->BtCancel->Click();
    });
    TObjectPtr<TFormTypes> window(new TFormTypes(owner));
    window->Execute(dkFamilyMembers);
    // The window is destroyed before its stored sizes are read.
    window.reset();
    EXPECT_GT(GetSettingsStorage().ReadInteger(u"CategoriesForm", u"WindowWidth", 0), 0);
    // The frame's first column width of 220 is stored once the window is gone.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"CategoriesFrame", u"FirstColumnWidth", 0), 220);
}

// The window's title names the directory shown: the one it was opened on and every
// one the user turns to, in either direction; the four category directories are
// "Categories", the others go by the caption of their button.
TEST_F(DirectoriesWindow, TitleNamesTheDirectoryShown)
{
    const struct Case {
        uint64_t kind;
        const char16_t* title;
    } cases[] = {{dkTransaction, u"Categories"},      {dkEventCategories, u"Categories"},
                 {dkBudgetCategories, u"Categories"}, {dkLoanCategories, u"Categories"},
                 {dkFamilyMembers, u"Family members"}, {dkPayees, u"Payee"},
                 {dkProjects, u"Projects"},           {dkTags, u"Tags"}};
    // For each directory the window is opened on, every directory is turned to in table order,
    // including the one already shown.
    for (const Case& opened : cases) {
        SCOPED_TRACE(opened.kind);
        hooks::AnswerModal([&](TForm& f) {
            auto& w = dynamic_cast<TFormTypes&>(f);
            EXPECT_EQ(w.Caption(), opened.title) << "opened on the directory";
            TToolButton* buttons[] = {w.BtTransactions, w.BtEvents, w.BtBudget, w.BtLoans,
                                      w.BtFamily,       w.BtPayee,  w.BtProjects, w.BtTags};
            for (const Case& turned : cases) {
                // Buttons are matched to directories by their Tag, which holds the kind each one
                // shows.
                for (TToolButton* b : buttons)
                    if (static_cast<uint64_t>(b->Tag()) == turned.kind)
                        b->Click();
                EXPECT_EQ(w.FrameCategories1->Kind(), turned.kind);
                EXPECT_EQ(w.Caption(), turned.title) << "turned to " << turned.kind;
            }
            // The buttons of the other directories show the same names.
            for (TToolButton* b : {w.BtFamily, w.BtPayee, w.BtProjects, w.BtTags}) {
                b->Click();
                EXPECT_EQ(w.Caption(), b->Caption());
            }
            // Close ends the window's modal run, so Execute returns and the next case can open a
            // new window.
            w.FrameCategories1->BtCancel->Click();
        });
        TObjectPtr<TFormTypes> window(new TFormTypes(owner));
        window->Execute(opened.kind);
    }
}

// From the main window's menus every directory is edited, and Edit > Undo takes the
// change back.
class FromTheMainWindow : public shell_test::ShellTest {};

TEST_F(FromTheMainWindow, EveryDirectoryWithUndo)
{
    // The real program is started on a fresh database, with the login answered as the
    // administrator.
    parts = ProgramParts();
    const std::u16string path = MakeDatabase("home.kbf");
    AnswerLogin(0, u"");
    StartWith({path});
    ASSERT_TRUE(GetDatabase().IsOpen());
    struct Case {
        vcl::TMenuItem* item;
        uint64_t kind;
    };
    // Only these five directories have main-window menu items; events, budget and loans are
    // reached from the tool bar, as checked at the end.
    const Case cases[] = {{form->BtMenuCategories, dkTransaction}, {form->BtMenuFamily, dkFamilyMembers},
                          {form->BtMenuPayee, dkPayees},          {form->BtMenuProjects, dkProjects},
                          {form->BtMenuTags, dkTags}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        uint64_t added = 0;
        hooks::AnswerModal([&](TForm& f) {
            auto& w = dynamic_cast<TFormTypes&>(f);
            EXPECT_EQ(w.FrameCategories1->Kind(), c.kind);
            // The title is the menu item's name of the directory.
            EXPECT_EQ(w.Caption(), c.item->Caption());
            hooks::AnswerModal([](TForm& e) {
                dynamic_cast<TFormEditType&>(e).EdName->SetText(u"New entry");
                e.SetModalResult(mrOk);
            });
            // The add runs the entry editor answered just above; the new entry ends up focused, so
            // its id can be read back.
            w.FrameCategories1->BtAddClick();
            added = w.FrameCategories1->GetFocusedId();
            w.FrameCategories1->BtCancel->Click();
        });
        c.item->Click();
        ASSERT_NE(added, 0u);
        const auto* entry = static_cast<const TCategory*>(GetDatabase().FindEntry(added, kPartDirectories));
        ASSERT_NE(entry, nullptr);
        // A new top-level entry's parent id is the directory's kind.
        EXPECT_EQ(entry->parentId, c.kind);
        form->BtEdit->Click(); // updates the Undo item
        ASSERT_TRUE(form->BtUndo->Enabled());
        // Undo must remove the entry added in the window.
        form->BtUndo->Click();
        EXPECT_EQ(GetDatabase().FindEntry(added, kPartDirectories), nullptr);
    }
    // The other directories are on the window's tool bar.
    hooks::AnswerModal([&](TForm& f) {
        auto& w = dynamic_cast<TFormTypes&>(f);
        for (TToolButton* b : {w.BtEvents, w.BtBudget, w.BtLoans}) {
            b->Click();
            EXPECT_EQ(w.FrameCategories1->Kind(), static_cast<uint64_t>(b->Tag()));
        }
        f.SetModalResult(mrCancel);
    });
    form->BtCategories->Click();
}

TEST_F(FromTheMainWindow, PictureOnTheDemoData)
{
    parts = ProgramParts();
    PlaceDemoDatabase();
    StartWith({u"--demo"});
    ASSERT_TRUE(GetDatabase().IsOpen());
    // The frames draw with the main window's icon lists for the pictures; they are reset to
    // nullptr at the end.
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    hooks::AnswerModal([&](TForm& f) {
        auto& w = dynamic_cast<TFormTypes&>(f);
        w.SetBounds(0, 0, 760, 540);
        w.FrameCategories1->BtExpandAllClick();
        TFrameCategories& frame = *w.FrameCategories1;
        // The second top-level row is focused for the window's picture, and the first one for the
        // editor below.
        frame.FocusEntry(TopRows(frame)[1]);
        EXPECT_TRUE(hooks::RenderToPng(w, PicturePath("directories-window.png")));
        // The entry editor on the first category, and its icon picker.
        frame.FocusEntry(TopRows(frame)[0]);
        hooks::AnswerModal([&](TForm& e) {
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("directories-entry-editor.png")));
            hooks::AnswerModal([&](TForm& p) {
                EXPECT_TRUE(hooks::RenderToPng(p, PicturePath("directories-icon-picker.png")));
                p.SetModalResult(mrCancel);
            });
            dynamic_cast<TFormEditType&>(e).BtIcon->Click();
            e.SetModalResult(mrCancel);
        });
        // Editing the focused category opens the entry editor, whose icon button opens the icon
        // picker, both answered above.
        frame.BtEditClick();
        w.BtPayee->Click();
        EXPECT_TRUE(hooks::RenderToPng(w, PicturePath("directories-payees.png")));
        f.SetModalResult(mrCancel);
    });
    form->BtMenuCategories->Click();
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_TRUE(hooks::RenderToPng(f, PicturePath("directories-picker.png")));
        f.SetModalResult(mrCancel);
    });
    TObjectPtr<TFormSelectType> picker(new TFormSelectType(form));
    // The picker is shown on expense categories only so that its picture can be taken; it is
    // answered with Cancel.
    picker->SelectEntry(0, dkExpense);
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_TRUE(hooks::RenderToPng(f, PicturePath("directories-account-picker.png")));
        f.SetModalResult(mrCancel);
    });
    TObjectPtr<TFormSelectAccount> accounts(new TFormSelectAccount(form));
    std::set<uint64_t> ids{GetDatabase().FocusedAccountId};
    accounts->SelectAccounts(ids);
    SetSharedEntryIcons(nullptr, nullptr);
}

} // namespace
} // namespace directories_test
