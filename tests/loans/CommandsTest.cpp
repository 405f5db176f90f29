// What the Loans page changes and opens: the repayments list of the focused row, the
// buttons the selection allows, add and edit through the loan editor, bulk changes
// with their access rules and undo, and the repayment button's call of the
// transaction editor.
#include "tests/loans/LoansFixture.h"
#include "tests/support/TreeSteps.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace loans_test;
using listpanels::TBulkActionValues;
using vcl::hooks::DrainMessages;

// Fixture for the Loans page commands; tests that need the standard three loans call AddThreeLoans
// after the base fixture's setup and before Start, so the page's first build already sees them.
class LoansCommands : public LoansTest {
protected:
    // Ids of the loans made by AddThreeLoans or by a test itself; they stay 0 until then, so
    // LoanNode on an unset id has nothing to find.
    uint64_t car = 0, toBob = 0, laptop = 0;

    // Builds three cases: car is a borrowed loan of 1000 with two repayments of 250, toBob a given
    // loan of 500 repaid in full, and laptop has no repayment at all. Clearing the undo history
    // last means a test's CanUndo checks see only the steps its own actions make.
    void AddThreeLoans()
    {
        car = AddLoan({.name = u"Car", .borrow = 1, .total = 1000, .account = checking, .category = cars,
                       .tags = {tagA}});
        toBob = AddLoan({.name = u"To Bob", .amount = 500, .total = 500, .account = wallet, .category = family});
        laptop = AddLoan({.name = u"Laptop", .amount = 300, .total = 300});
        Repay(car, 250, checking, March(1), u"March instalment");
        Repay(car, 250, checking, March(20), u"April instalment"); // after today: listed, not yet paid
        Repay(toBob, 500, wallet, March(2), u"Bob paid back");
        db->ClearUndoHistory();
    }
    // Takes the vector by value and sorts the copy, so comparisons with the expected captions do
    // not depend on the order the repayments list shows.
    std::vector<std::u16string> Sorted(std::vector<std::u16string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

// Selecting each kind of row must show only that loan's transactions, and every row that is not a
// loan must give an empty list.
TEST_F(LoansCommands, TheRepaymentsListFollowsTheFocus)
{
    AddThreeLoans();
    Start();
    // Each node is a function, so it is looked up only when its case runs, against the tree as it
    // is then.
    struct Case {
        const char* what;
        std::function<vt::PVirtualNode()> node;
        std::vector<std::u16string> shown;
        uint64_t currency;
    };
    // For car the list holds three entries, its opening transaction and both instalments; currency
    // is checked only where something is shown, so the 0 in the empty cases is never compared.
    const Case cases[] = {
        {"taken loan", [&] { return LoanNode(car); },
         {u"April instalment", u"Car", u"March instalment"}, eur}, // the opening transaction is listed too
        {"group row", [&] { return Find(u"Vehicles"); }, {}, 0},
        {"given loan", [&] { return LoanNode(toBob); }, {u"Bob paid back", u"To Bob"}, eur},
        {"fixed row", [&] { return page->DebtorsNode(); }, {}, 0},
        {"loan without transactions", [&] { return LoanNode(laptop); }, {}, 0},
        {"total row", [&] { return page->TotalNode(); }, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select({c.node()});
        EXPECT_EQ(Sorted(Repayments()), c.shown);
        if (!c.shown.empty()) {
            EXPECT_EQ(page->FTransactionsFrame->CurrencyId(), c.currency);
        }
    }
    // The page's cached map agrees with the first case: car has the opening transaction plus two
    // repayments.
    EXPECT_EQ(page->LoanTransactions().at(car).size(), 3u);

    // A loan removed since the last rebuild: an empty list, never another loan's.
    Select({LoanNode(toBob)});
    ASSERT_FALSE(Repayments().empty());
    // car is removed in an undo step without a rebuild, so its node is still in the tree and the
    // selection must not find transactions through a stale entry.
    db->BeginUndoStep(kelbo::ukDelete);
    db->RemoveEntry(kelbo::kPartDirectories, car);
    Select({LoanNode(car)});
    EXPECT_TRUE(Repayments().empty());
    // The next rebuild drops its row.
    Refresh();
    EXPECT_EQ(LoanNode(car), nullptr);
}

// Edit, Add repayment and their menu items need exactly one loan; Delete needs at least one loan
// among the selected rows; Add is enabled with any selection.
TEST_F(LoansCommands, ButtonsFollowTheSelection)
{
    AddThreeLoans();
    Start();
    struct Case {
        const char* what;
        std::vector<std::function<vt::PVirtualNode()>> selected;
        bool edit, remove;
    };
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"one loan", {[&] { return LoanNode(car); }}, true, true},
        {"a group row", {[&] { return Find(u"Vehicles"); }}, false, false},
        {"two loans", {[&] { return LoanNode(car); }, [&] { return LoanNode(laptop); }}, false, true},
        {"a loan and a fixed row", {[&] { return LoanNode(car); }, [&] { return page->DebtorsNode(); }}, false, true},
        // Group rows alone give Delete nothing to remove.
        {"a fixed row and a group row", {[&] { return page->DebtorsNode(); }, [&] { return Find(u"Vehicles"); }},
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection and the focus are reset for each case, or rows from the previous case
        // would stay selected and change the expected button states.
        Tree().ClearSelection();
        Tree().SetFocusedNode(nullptr);
        for (const auto& node : c.selected) {
            Tree().SetSelected(node(), true);
            // After the loop the focus is on the last node of the case, as a click on it would
            // leave it.
            Tree().SetFocusedNode(node());
        }
        // Button states are refreshed explicitly so they reflect the selection just made rather
        // than the previous one.
        page->UpdateCommandButtons();
        EXPECT_EQ(page->BtEdit->Enabled(), c.edit);
        EXPECT_EQ(page->BtAddRepayment->Enabled(), c.edit);
        EXPECT_EQ(page->BtDelete->Enabled(), c.remove);
        EXPECT_EQ(page->BtMenuEdit->Enabled(), c.edit);
        EXPECT_EQ(page->BtMenuDelete->Enabled(), c.remove);
        EXPECT_TRUE(page->BtAdd->Enabled());
    }
}

// Delete (Alt+Del) after a selection made on the desktop: Select all, then a collapsed
// group taken out (Ctrl+click). The loans hidden inside it are out of the selection
// with it; where nothing else is selected but fixed rows, Delete is disabled.
TEST_F(LoansCommands, OnTheDesktopACollapsedGroupTakenOutKeepsItsLoansOutOfDelete)
{
    using namespace testing_support;
    // A single loan under Cars, so once that group is taken out of the selection no loan remains
    // selected.
    car = AddLoan({.name = u"Car", .borrow = 1, .total = 1000, .account = checking, .category = cars});
    db->ClearUndoHistory();
    Start();
    vcl::hooks::TDesktopSession desktop;
    ASSERT_TRUE(vcl::hooks::ShowOnDesktop(*owner, kGuardMs));
    // Adapts the fixture's Find to the lookup the desktop steps use to reach rows by caption.
    const TFindRow find = [this](const std::u16string& caption) { return Find(caption); };
    // Collapsed, then Select all from it and taken out.
    ASSERT_TRUE(DesktopTreeSteps(Tree(), CollapsedGroupTakenOut(u"Cars", u"Cars")[0].steps, find));
    EXPECT_FALSE(page->BtDelete->Enabled()) << "only fixed and group rows stay selected";
    EXPECT_FALSE(page->BtMenuDelete->Enabled());
    ASSERT_TRUE(Tree().Focused());
    // Delete with only fixed and group rows selected must remove nothing and open no undo step.
    page->HandleAction(vcDelete);
    EXPECT_TRUE(LoanExists(car));
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);

    // With loans in view selected too, those go and the hidden one stays.
    toBob = AddLoan({.name = u"To Bob", .amount = 500, .total = 500, .account = wallet, .category = family});
    laptop = AddLoan({.name = u"Laptop", .amount = 300, .total = 300});
    db->ClearUndoHistory();
    // The rebuild adds the two new loans; the full expand puts every loan row in view before the
    // second scenario runs.
    Refresh();
    Tree().FullExpand(nullptr);
    // Select all, taken out while expanded, then collapsed.
    ASSERT_TRUE(DesktopTreeSteps(Tree(), CollapsedGroupTakenOut(u"Cars", u"Laptop")[1].steps, find));
    EXPECT_TRUE(page->BtDelete->Enabled());
    page->HandleAction(vcDelete);
    EXPECT_TRUE(LoanExists(car)) << "hidden in the group taken out";
    EXPECT_FALSE(LoanExists(toBob));
    EXPECT_FALSE(LoanExists(laptop));
}

// Add goes through the loan editor, and the tree must be rebuilt so the new loan's row can be
// found; Edit opens the same editor on the focused loan.
TEST_F(LoansCommands, AddAndEditThroughTheLoanEditor)
{
    AddThreeLoans();
    Start();
    // The answer runs when the modal editor opens; it drains pending messages before it fills in
    // the fields and confirms with OK.
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& e = dynamic_cast<TFormEditLoan&>(f);
        DrainMessages();
        e.EdName->SetText(u"Bike");
        e.EdAmount->SetText(u"400");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    page->HandleAction(vcAdd);
    DrainMessages();
    ASSERT_NE(Find(u"Bike"), nullptr) << "the tree was rebuilt";
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);

    // Edit (also the double click) on the focused loan.
    Select({LoanNode(laptop)});
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& e = dynamic_cast<TFormEditLoan&>(f);
        DrainMessages();
        EXPECT_EQ(e.EdName->Text(), u"Laptop");
        e.EdName->SetText(u"Notebook");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    // The double click handler is called directly; it must open the editor on the focused loan
    // like the Edit action.
    Tree().OnDblClick(&Tree());
    DrainMessages();
    EXPECT_EQ(Text(LoanNode(laptop), C::Name), u"Notebook");
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    // A group row or two rows: no editor.
    Select({Find(u"Vehicles")});
    page->BtEditClick();
    Select({LoanNode(laptop), LoanNode(car)});
    page->HandleAction(vcEdit);
}

// Each bulk action code applied to three loans, as the administrator (user 0) or as Ben, checking
// what changes, what the access rules pass over, and that one undo step reverts it all.
TEST_F(LoansCommands, BulkChanges)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    const uint64_t ben = testing_support::AddUserEntry(*db, u"Ben");
    // A loan category tied to Anna; l is put in it, which makes l's classification read-only for
    // Ben, as the later cases show.
    const uint64_t locked = Category(u"Anna's", kelbo::dkLoanCategories, anna, 1);
    const uint64_t a = AddLoan({.name = u"A", .category = family, .tags = {tagA}});
    const uint64_t b = AddLoan({.name = u"B"});
    const uint64_t l = AddLoan({.name = u"L", .category = locked});

    // v fills every field at once; the case's code decides which of them the page applies.
    TBulkActionValues v;
    v.categoryId = cars;
    v.familyMemberId = bob;
    v.payeeId = bank;
    v.projectId = house;
    v.tagIds = {tagB, tagA};
    v.renameText = u"Renamed";
    v.readOnlyChoice = 1;
    v.hiddenChoice = 1;
    v.ownerId = anna;
    // none keeps v's other values but empties the tags and the category, for the cases that clear
    // them.
    TBulkActionValues none = v;
    none.tagIds.clear();
    none.categoryId = 0;
    TBulkActionValues intoLocked = v;
    intoLocked.categoryId = locked;

    using Check = std::function<void(const kelbo::TLoan& a, const kelbo::TLoan& b, const kelbo::TLoan& l)>;
    // user 0 means logging in as the administrator; changes tells whether an undo step is
    // expected; check reads the stored loans right after the action, before any undo.
    struct Case {
        const char* what;
        int32_t code;
        const TBulkActionValues* values;
        uint64_t user;
        bool changes;
        Check check;
    };
    const std::vector<Case> cases = {
        {"category", 1, &v, 0, true,
         [&](auto& a, auto& b, auto& l) {
             EXPECT_EQ(a.tags.categoryId, cars);
             EXPECT_EQ(b.tags.categoryId, cars);
             EXPECT_EQ(l.tags.categoryId, cars) << "the administrator is bound by no lock";
         }},
        {"category cleared", 1, &none, 0, true, [&](auto& a, auto&, auto&) { EXPECT_EQ(a.tags.categoryId, 0u); }},
        {"family member", 2, &v, 0, true, [&](auto& a, auto& b, auto&) {
             EXPECT_EQ(a.tags.familyMemberId, bob);
             EXPECT_EQ(b.tags.familyMemberId, bob);
         }},
        {"payee", 3, &v, 0, true, [&](auto& a, auto&, auto&) { EXPECT_EQ(a.tags.payeeId, bank); }},
        {"project", 14, &v, 0, true, [&](auto& a, auto&, auto&) { EXPECT_EQ(a.tags.projectId, house); }},
        // The chosen tags follow the loan's own (the store keeps each tag once).
        {"tags appended", 4, &v, 0, true, [&](auto& a, auto& b, auto&) {
             EXPECT_EQ(std::set<uint64_t>(a.tags.tagIds.begin(), a.tags.tagIds.end()),
                       (std::set<uint64_t>{tagA, tagB}));
             EXPECT_EQ(std::set<uint64_t>(b.tags.tagIds.begin(), b.tags.tagIds.end()),
                       (std::set<uint64_t>{tagA, tagB}));
         }},
        {"tags cleared", 4, &none, 0, true, [&](auto& a, auto&, auto&) { EXPECT_TRUE(a.tags.tagIds.empty()); }},
        {"name", 7, &v, 0, true, [&](auto& a, auto& b, auto&) {
             EXPECT_EQ(a.name, u"Renamed");
             EXPECT_EQ(b.name, u"Renamed");
         }},
        {"comment", 8, &v, 0, true, [&](auto& a, auto&, auto&) {
             EXPECT_EQ(a.comment, u"Renamed");
             // The comment action takes its text from the same renameText field, and the name
             // stays as it was.
             EXPECT_EQ(a.name, u"A");
         }},
        {"read only", 11, &v, 0, true, [&](auto& a, auto&, auto&) {
             // The read-only flag alone changes: hidden and owner keep their earlier values.
             EXPECT_EQ(a.ReadOnly(), 1);
             EXPECT_EQ(a.Hidden(), 0);
             EXPECT_EQ(a.Owner(), 0u);
         }},
        {"hidden", 12, &v, 0, true, [&](auto& a, auto&, auto&) {
             EXPECT_EQ(a.Hidden(), 1);
             EXPECT_EQ(a.ReadOnly(), 0);
         }},
        {"owner", 13, &v, 0, true, [&](auto& a, auto& b, auto&) {
             EXPECT_EQ(a.Owner(), anna);
             EXPECT_EQ(b.Owner(), anna);
         }},
        {"owner by another user", 13, &v, ben, false, [&](auto& a, auto&, auto&) { EXPECT_EQ(a.Owner(), 0u); }},
        {"a code the page does not offer", 5, &v, 0, false, [](auto&, auto&, auto&) {}},
        {"event status", 16, &v, 0, false, [](auto&, auto&, auto&) {}},
        {"read-only classification before", 3, &v, ben, true, [&](auto& a, auto& b, auto& l) {
             // Ben may change a and b but not l, so only l keeps payee 0 while the step still
             // opens for the two others.
             EXPECT_EQ(a.tags.payeeId, bank);
             EXPECT_EQ(b.tags.payeeId, bank);
             EXPECT_EQ(l.tags.payeeId, 0u) << "its classification is read-only for Ben";
         }},
        {"read-only classification after", 1, &intoLocked, ben, false,
         [&](auto& a, auto& b, auto&) {
             // a keeps family and b keeps no category: moving loans into Anna's locked category
             // changes nothing for Ben, so no step opens.
             EXPECT_EQ(a.tags.categoryId, family);
             EXPECT_EQ(b.tags.categoryId, 0u);
         }},
    };
    // Each case logs in, clears the undo history and starts a fresh page in the flat layout, then
    // takes a snapshot; the undo below or the absence of any change must bring the store back to
    // it, so cases do not affect one another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db->Login(c.user));
        db->ClearUndoHistory();
        Start();
        Bar().BtFlat->Click();
        DrainMessages();
        const auto before = Snapshot();
        // The loans and a fixed row selected: the fixed row is passed over.
        Select({page->DebtorsNode(), LoanNode(a), LoanNode(b), LoanNode(l)});
        page->ApplyToSelected(c.code, *c.values);
        c.check(StoredLoan(a), StoredLoan(b), StoredLoan(l));
        if (c.changes) {
            EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
            // One undo step takes every change back.
            db->Undo();
            EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
        } else {
            EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
        }
        // Holds in both branches: after the undo, or because nothing was written, as in the "owner
        // by another user" case.
        EXPECT_EQ(Snapshot(), before);
        page->SaveSettings();
    }
}

// The actions panel posts UM_BULK_ACTION to the page; draining the messages delivers it, and it
// must act on the selection like a direct call.
TEST_F(LoansCommands, TheActionsPanelsMessageReachesTheSelectedLoans)
{
    AddThreeLoans();
    Start();
    Select({LoanNode(car)});
    // The panel's tag choice is empty at first: its "tags" action clears the tags.
    vcl::PostMessage(page->Handle(), UM_BULK_ACTION, listpanels::baTags, listpanels::baTags);
    DrainMessages();
    EXPECT_TRUE(StoredLoan(car).tags.tagIds.empty());
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    EXPECT_TRUE(Tree().Selected(LoanNode(car))) << "rebuilt, the row stays selected";
    // A selection of group rows only: no step, a rebuild all the same.
    db->ClearUndoHistory();
    Select({Find(u"Vehicles")});
    // No loan among the selected rows: no undo step opens.
    page->ApplyToSelected(listpanels::baTags, TBulkActionValues());
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
}

// The preset amount is the remainder of the loan in its own currency: 1000 taken minus 850 repaid
// gives -150 paid from checking, 1000 given minus 850 gives 150 into the wallet, 400 dollars minus
// 250 gives 150, and the loan with no account and no repayment gives its whole 80.
TEST_F(LoansCommands, TheRepaymentButtonPresetsTheLoansOwnRemainder)
{
    const uint64_t taken = AddLoan({.name = u"Taken", .borrow = 1, .total = 1000, .account = checking,
                                    .member = bob, .payee = bank});
    const uint64_t given = AddLoan({.name = u"Given", .total = 1000, .account = wallet});
    const uint64_t inDollars = AddLoan({.name = u"Dollars", .total = 400, .account = dollars, .currency = usd});
    const uint64_t noAccount = AddLoan({.name = u"Cash", .total = 80});
    Repay(taken, 850, checking);
    Repay(given, 850, wallet);
    Repay(inDollars, 250, dollars);
    // The last entry date set here is the date every request must carry.
    GetSettingsStorage().LastEntryDate = March(3).ToDateTime();
    Start();

    struct Case {
        const char* what;
        uint64_t loan;
        bool accountIsSource;
        uint64_t account;
        double amount;
    };
    const Case cases[] = {
        {"taken: paid from its account", taken, true, checking, -150},
        {"given: paid into its account", given, false, wallet, 150},
        {"another currency: the loan's own remainder", inDollars, false, dollars, 150},
        {"no account", noAccount, false, 0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so exactly one request, from this click, is checked.
        editor->requests.clear();
        Select({LoanNode(c.loan)});
        page->UpdateCommandButtons();
        EXPECT_TRUE(page->BtAddRepayment->Enabled());
        page->BtAddRepayment->Click();
        ASSERT_EQ(editor->requests.size(), 1u);
        const TNewTransaction& r = editor->requests.front();
        EXPECT_FALSE(r.scheduled);
        EXPECT_EQ(r.accountIsSource, c.accountIsSource);
        EXPECT_EQ(r.accountId, c.account);
        EXPECT_EQ(r.loanId, c.loan);
        EXPECT_DOUBLE_EQ(r.amount, c.amount);
        EXPECT_DOUBLE_EQ(r.date, March(3).ToDateTime());
    }
    // The preset kept 150 in dollars, while the row shows the remainder converted, as 75.
    EXPECT_DOUBLE_EQ(RowOf(LoanNode(inDollars))->remainder, 75) << "the row's sum is converted";

    // Two rows selected: disabled, and a click does nothing.
    editor->requests.clear();
    Select({LoanNode(taken), LoanNode(given)});
    page->UpdateCommandButtons();
    EXPECT_FALSE(page->BtAddRepayment->Enabled());
    // Calling the click handler directly while the button is disabled must still send no request.
    page->BtAddRepaymentClick();
    EXPECT_TRUE(editor->requests.empty());

    // Cancelled: nothing changes, the page is not rebuilt. Stored: the page rebuilds.
    Select({LoanNode(taken)});
    // The answer stores a repayment itself but returns 0, as a cancelled editor would, so the page
    // is not rebuilt and still shows the old remainder of -150.
    editor->answer = [&](const TNewTransaction&) -> uint64_t {
        Repay(taken, 150, checking, March(4), u"Last one");
        return 0;
    };
    page->BtAddRepaymentClick();
    EXPECT_EQ(Text(LoanNode(taken), C::Remainder), Money(-150, eur));
    // Returning an id counts as stored, so the page rebuilds: 850 + 150 + 10 = 1010 against 1000
    // leaves 10 over-repaid.
    editor->answer = [&](const TNewTransaction&) -> uint64_t { return Repay(taken, 10, checking); };
    page->BtAddRepaymentClick();
    EXPECT_EQ(Text(LoanNode(taken), C::Remainder), Money(10, eur)) << "rebuilt: over-repaid by 10";
    EXPECT_EQ(Repayments().size(), 4u) << "the opening transaction and three repayments";
}

} // namespace

namespace {

// Another user's read-only loan is passed over by delete and bulk changes before any
// undo step opens: with only such loans chosen, the redo history stays.
TEST_F(LoansCommands, AnotherUsersReadOnlyLoanIsPassedOverAndTheRedoHistoryStays)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    const uint64_t ben = testing_support::AddUserEntry(*db, u"Ben");
    const uint64_t theirs = AddLoan({.name = u"Anna's loan"});
    // Anna's loan gets access that leaves it read-only for Ben, while the loan made next belongs
    // to Ben himself.
    db->ChangeInPlace(theirs, kelbo::kPartDirectories, [&](kelbo::TBaseEntry& x) { x.SetAccess(1, 0, anna); });
    const uint64_t mine = AddLoan({.name = u"Ben's loan"});
    db->ChangeInPlace(mine, kelbo::kPartDirectories, [&](kelbo::TBaseEntry& x) { x.SetAccess(0, 0, ben); });
    ASSERT_TRUE(db->Login(ben));
    db->ClearUndoHistory();
    // Something to redo.
    const uint64_t extra = AddLoan({.name = u"Extra"});
    db->Undo();
    ASSERT_FALSE(LoanExists(extra));
    ASSERT_EQ(db->CanRedo(), kelbo::ukAdd);
    Start();
    const auto before = Snapshot();
    TBulkActionValues rename;
    rename.renameText = u"Renamed";
    Select({LoanNode(theirs)});
    // Only Anna's loan is selected, so rename and delete both pass over it before any step opens,
    // and the store and the redo history stay as they were.
    page->ApplyToSelected(listpanels::baDescription, rename);
    Select({LoanNode(theirs)});
    page->BtDeleteClick();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db->CanRedo(), kelbo::ukAdd) << "no empty step took the redo history";
    // Chosen together with his own, only his own changes.
    Select({LoanNode(theirs), LoanNode(mine)});
    page->ApplyToSelected(listpanels::baDescription, rename);
    EXPECT_EQ(StoredLoan(mine).name, u"Renamed");
    EXPECT_EQ(StoredLoan(theirs).name, u"Anna's loan");
}

} // namespace
