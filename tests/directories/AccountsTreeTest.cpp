// The accounts panel: totals through the exchange rates, hidden accounts, the
// selection the host reads, the remembered row, expanded groups and drawing.
#include "directories/AccountEditors.h"
#include "directories/AccountsFrame.h"
#include "tests/directories/AccountsFixture.h"

#include <cmath>

using namespace directories_test;
using namespace vcl;

namespace {

// Each test gets a 300 by 500 recording host with a TAccountsFrame filling it and bound to the
// host's handle, so the frame's UM_REFRESH messages collect in host->refreshes.
class AccountsTreeTest : public AccountsTest {
protected:
    TRecordingHost* host = nullptr;
    TAccountsFrame* frame = nullptr;

    void SetUp() override
    {
        AccountsTest::SetUp();
        host = new TRecordingHost(owner);
        host->SetBounds(0, 0, 300, 500);
        frame = new TAccountsFrame(host);
        frame->SetParent(host);
        frame->SetAlign(TAlign::alClient);
        frame->Init(host->Handle());
    }
    // Rebuilds as a page does and delivers the messages.
    void Show(bool showHidden = false)
    {
        // Balances run to 60 days from today, so a movement 10 days ahead counts as a future
        // change and one 90 days ahead is left out.
        frame->SetBalanceOptions(showHidden, kelbo::ADate(kelbo::ADate::Today() + 60));
        hooks::DrainMessages();
    }
    // A missing key fails the expectation but returns a shared empty node, so the test goes on to
    // report its other checks.
    const AccountTreeNode& Row(uint64_t key)
    {
        vt::PVirtualNode n = frame->FindNode(key);
        static AccountTreeNode none;
        EXPECT_NE(n, nullptr) << "no row " << key;
        return n ? *frame->Node(n) : none;
    }
    bool Listed(uint64_t key) { return frame->FindNode(key) != nullptr; }
    // Needs a listed key, since FindNode gives null for a row that is not in the tree.
    vt::PVirtualNode ParentOf(uint64_t key) { return frame->FindNode(key)->Parent; }
    // Replaces the selection with the given rows and focuses the last one; an empty list just
    // clears the selection.
    void Select(const std::vector<uint64_t>& keys)
    {
        vt::TVirtualDrawTree& tree = *frame->AccountsTree;
        tree.ClearSelection();
        for (uint64_t k : keys)
            tree.SetSelected(frame->FindNode(k), true);
        if (!keys.empty())
            tree.SetFocusedNode(frame->FindNode(keys.back()));
    }
};

TEST_F(AccountsTreeTest, TotalsConvertThroughRatesAndLeaveHiddenAccountsOut)
{
    const uint64_t dollar = Currency(u"USD");
    Rate(dollar, euro, 0.5);
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t checking = Account(u"Checking", euro, bank, 100);
    const uint64_t savings = Account(u"Savings", dollar, bank, 200);
    const uint64_t wallet = Account(u"Wallet", dollar, 0, 40, 1, u"Pocket money");
    const uint64_t stash = Account(u"Stash", euro, 0, 50, 0);
    Movement(checking, -30, kelbo::tsUncleared);     // uncleared, today
    Movement(savings, 70, kelbo::tsUncleared, 10);   // future, before the balance day
    Movement(savings, 1000, kelbo::tsUncleared, 90); // after the balance day: not counted
    Movement(stash, 8, kelbo::tsCleared);

    Show();
    // Worked, at 0.5 euro per dollar: Bank is 100 + 200 * 0.5 = 200 with future 70 * 0.5 = 35 and
    // uncleared -30; the top row, key 0, adds Wallet's 40 * 0.5 = 20 for 220, while hidden Stash
    // is left out.
    struct Case {
        uint64_t key;
        double balance, future, uncleared;
    } cases[] = {
        {checking, 100, 0, -30},
        {savings, 200, 70, 0},
        {wallet, 40, 0, 0},
        {bank, 100 + 200 * 0.5, 70 * 0.5, -30},
        {0, 100 + 200 * 0.5 + 40 * 0.5, 35, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_DOUBLE_EQ(Row(c.key).balance, c.balance);
        EXPECT_DOUBLE_EQ(Row(c.key).futureChange, c.future);
        EXPECT_DOUBLE_EQ(Row(c.key).unclearedChange, c.uncleared);
    }
    EXPECT_FALSE(Listed(stash));
    EXPECT_TRUE(frame->HasHidden());
    EXPECT_EQ(Row(0).secondLine, u"Hidden accounts");
    // 58 is Stash's initial 50 plus its cleared 8, both in euro.
    EXPECT_DOUBLE_EQ(Row(0).hiddenTotal, 58);
    EXPECT_EQ(Row(wallet).secondLine, u"Pocket money");
    EXPECT_EQ(ParentOf(wallet), frame->FindNode(0)) << "an account without a group hangs from the top node";
    EXPECT_EQ(ParentOf(savings), frame->FindNode(bank));

    // With hidden accounts shown, the stash counts and the second line goes.
    Show(true);
    EXPECT_TRUE(Listed(stash));
    EXPECT_FALSE(frame->HasHidden());
    EXPECT_EQ(Row(0).secondLine, u"");
    // Once shown, Stash's 58 joins the top row: 220 + 58.
    EXPECT_DOUBLE_EQ(Row(0).balance, 220 + 58);
    EXPECT_DOUBLE_EQ(Row(0).hiddenTotal, 0);
}

// A group sums in its own currency and the top row in the default one: at 2 dollars per euro,
// Travel is 10 * 2 + 5 = 25 dollars and the top row is 10 + 5 / 2 = 12.5 euro.
TEST_F(AccountsTreeTest, GroupTotalsAreInTheGroupsCurrency)
{
    const uint64_t dollar = Currency(u"USD");
    Rate(euro, dollar, 2.0);
    const uint64_t travel = Group(u"Travel", dollar);
    Account(u"Card", euro, travel, 10);
    Account(u"Cash", dollar, travel, 5);
    Show();
    EXPECT_DOUBLE_EQ(Row(travel).balance, 25);
    EXPECT_DOUBLE_EQ(Row(0).balance, 10 + 2.5);
}

TEST_F(AccountsTreeTest, GroupsWithoutListedAccountsDisappear)
{
    const uint64_t empty = Group(u"Empty", euro);
    const uint64_t secret = Group(u"Secret", euro);
    const uint64_t hidden = Account(u"Hidden", euro, secret, 5, 0);
    // 999999 is the id of no stored entry, so this account refers to a missing group.
    const uint64_t orphan = Account(u"Orphan", euro, 999999, 7);
    Show();
    EXPECT_FALSE(Listed(empty));
    EXPECT_FALSE(Listed(secret)) << "its only account is hidden";
    EXPECT_EQ(ParentOf(orphan), frame->FindNode(0)) << "a missing group puts the account at the top";
    Show(true);
    EXPECT_TRUE(Listed(secret));
    EXPECT_EQ(ParentOf(hidden), frame->FindNode(secret));
}

// Each Show rebuilds from the database: moving the only account out of A drops A's row, and
// deleting Staying removes its row while B is kept for Moving.
TEST_F(AccountsTreeTest, MovedAndRemovedAccountsLeaveTheirOldRows)
{
    const uint64_t a = Group(u"A", euro);
    const uint64_t b = Group(u"B", euro);
    const uint64_t moving = Account(u"Moving", euro, a, 1);
    const uint64_t staying = Account(u"Staying", euro, b, 1);
    Show();
    kelbo::TAccount changed = StoredAccount(moving);
    changed.groupId = b;
    // StoreEntry takes the entry through a unique_ptr, so a heap copy of the changed account is
    // passed together with the current stamp.
    std::unique_ptr<kelbo::TBaseEntry> copy = std::make_unique<kelbo::TAccount>(changed);
    db->BeginUndoStep(kelbo::ukEdit);
    ASSERT_NE(db->StoreEntry(copy, kelbo::CurrentStamp()), 0u);
    Show();
    EXPECT_EQ(ParentOf(moving), frame->FindNode(b));
    EXPECT_FALSE(Listed(a));
    db->BeginUndoStep(kelbo::ukDelete);
    ASSERT_TRUE(db->DeleteAccount(staying));
    Show();
    EXPECT_FALSE(Listed(staying));
    EXPECT_EQ(frame->AccountsTree->TotalCount(), 3u); // top, B, Moving
}

// GetSelection turns the rows into account ids, where a group brings its listed accounts and the
// top row or an empty selection brings every shown account; the currency is the one all chosen
// accounts share, or else the default.
TEST_F(AccountsTreeTest, SelectionGivesAccountsAndTheirCommonCurrency)
{
    const uint64_t dollar = Currency(u"USD");
    const uint64_t home = Group(u"Home", euro);
    const uint64_t trips = Group(u"Trips", dollar);
    const uint64_t rent = Account(u"Rent", euro, home, 0);
    const uint64_t food = Account(u"Food", euro, home, 0);
    const uint64_t hiddenHome = Account(u"Old", euro, home, 0, 0);
    const uint64_t euroTrip = Account(u"Euro trip", euro, trips, 0);
    const uint64_t dollarTrip = Account(u"Dollar trip", dollar, trips, 0);
    Show();

    using Ids = std::set<uint64_t>;
    const Ids everyShown{rent, food, euroTrip, dollarTrip};
    struct Case {
        const char* what;
        std::vector<uint64_t> selected;
        Ids accounts;
        uint64_t currency;
    } cases[] = {
        {"group and an account of another group in its currency", {home, euroTrip}, {rent, food, euroTrip}, euro},
        {"group and an account in another currency", {home, dollarTrip}, {rent, food, dollarTrip}, 0},
        {"one account", {dollarTrip}, {dollarTrip}, dollar},
        {"the top node", {0, rent}, everyShown, 0},
        {"nothing", {}, everyShown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.selected);
        // Starts at a value no case expects, so each case proves GetSelection wrote the currency.
        uint64_t currency = 12345;
        Ids ids;
        frame->GetSelection(currency, ids);
        EXPECT_EQ(ids, c.accounts);
        EXPECT_EQ(currency, c.currency ? c.currency : euro);
        const Ids remembered(c.selected.begin(), c.selected.end());
        // The settings keep the selected keys, except that a selection including the top row is
        // kept as the top row alone.
        EXPECT_EQ(GetSettingsStorage().AccountsTreeSelection, c.what == std::string("the top node") ? Ids{0} : remembered);
    }
    // With hidden accounts shown a group brings its hidden account too.
    Show(true);
    Select({home});
    uint64_t currency = 0;
    Ids ids;
    frame->GetSelection(currency, ids);
    EXPECT_EQ(ids, (Ids{rent, food, hiddenHome}));
    // The focused row's key, here Home, is also written to db->FocusedAccountId.
    EXPECT_EQ(db->FocusedAccountId, home) << "the focused key is remembered in the database";
}

// The selection read through GetSelection is kept in the settings, so a second frame on the same
// host gives back Rent and Food after SetShowHiddenAccounts(false) fills it.
TEST_F(AccountsTreeTest, RememberedSelectionSurvivesAnotherTree)
{
    const uint64_t rent = Account(u"Rent", euro, 0, 0);
    const uint64_t food = Account(u"Food", euro, 0, 0);
    Show();
    Select({rent, food});
    uint64_t currency = 0;
    std::set<uint64_t> ids;
    frame->GetSelection(currency, ids);
    // The other page's tree starts with the same rows selected.
    auto* other = new TAccountsFrame(host);
    other->SetParent(host);
    other->Init(host->Handle());
    other->SetShowHiddenAccounts(false);
    std::set<uint64_t> again;
    other->GetSelection(currency, again);
    EXPECT_EQ(again, (std::set<uint64_t>{rent, food}));
}

// The remembered focus names a deleted account, so the frame selects and focuses the top row and
// posts one refresh with WParam 1 and LParam 1.
TEST_F(AccountsTreeTest, GoneRememberedRowSelectsTheTopRowAndNotifiesTheHost)
{
    const uint64_t rent = Account(u"Rent", euro, 0, 0);
    const uint64_t gone = Account(u"Gone", euro, 0, 0);
    db->FocusedAccountId = gone;
    db->BeginUndoStep(kelbo::ukDelete);
    ASSERT_TRUE(db->DeleteAccount(gone));

    frame->SetBalanceOptions(false, kelbo::ADate::Today()); // the flag did not change: no notification asked
    hooks::DrainMessages();
    vt::PVirtualNode top = frame->FindNode(0);
    EXPECT_TRUE(frame->AccountsTree->Selected(top));
    EXPECT_EQ(frame->AccountsTree->FocusedNode(), top);
    ASSERT_EQ(host->refreshes.size(), 1u);
    EXPECT_EQ(host->refreshes[0], (std::pair<std::uintptr_t, std::intptr_t>{1, 1}));

    // A remembered row that exists is selected instead.
    host->refreshes.clear();
    db->FocusedAccountId = rent;
    frame->AccountsTree->ClearSelection();
    // Rebuild(false) asks for no notification, so the one refresh counted comes from the focus
    // moving to Rent.
    frame->Rebuild(false);
    hooks::DrainMessages();
    EXPECT_TRUE(frame->AccountsTree->Selected(frame->FindNode(rent)));
    EXPECT_EQ(host->refreshes.size(), 1u) << "the focus moved";

    // The focus stays where it was: notified only when asked.
    host->refreshes.clear();
    frame->Rebuild(false);
    hooks::DrainMessages();
    EXPECT_TRUE(host->refreshes.empty());
    // SetShowHiddenAccounts sends one refresh even though the flag stays false.
    frame->SetShowHiddenAccounts(false);
    hooks::DrainMessages();
    EXPECT_EQ(host->refreshes.size(), 1u);
}

// Each SelectAccount that moves the focus posts one refresh, and a released key posts one too;
// after Detach neither NotifyHost nor SetShowHiddenAccounts reaches the host, and the hidden flag
// stays off.
TEST_F(AccountsTreeTest, KeysAndFocusChangesReachTheHostUnlessDetached)
{
    const uint64_t rent = Account(u"Rent", euro, 0, 0);
    const uint64_t food = Account(u"Food", euro, 0, 0);
    Show();
    host->refreshes.clear();
    frame->SelectAccount(food);
    frame->SelectAccount(rent);
    hooks::DrainMessages();
    EXPECT_EQ(host->refreshes.size(), 2u);
    // A released key reaches the host even when the focus stays.
    host->refreshes.clear();
    hooks::PressKey(*frame->AccountsTree, VK_SHIFT);
    hooks::DrainMessages();
    EXPECT_EQ(host->refreshes.size(), 1u);
    frame->SelectAccount(404); // no such row: nothing selected
    EXPECT_EQ(frame->AccountsTree->SelectedCount(), 0u);
    frame->Detach();
    host->refreshes.clear();
    frame->NotifyHost();
    frame->SetShowHiddenAccounts(true);
    hooks::DrainMessages();
    EXPECT_TRUE(host->refreshes.empty());
    EXPECT_FALSE(frame->ShowHidden()) << "unbound frames ignore the flag";
}

// Collapsing a group stores expanded 0 beside its position, and the next Show reads it back;
// expanded starts at 9 so the read must overwrite it.
TEST_F(AccountsTreeTest, ExpandedStateOfGroupsIsStoredPerUser)
{
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t card = Account(u"Card", euro, bank, 0);
    Show();
    vt::TVirtualDrawTree& tree = *frame->AccountsTree;
    EXPECT_TRUE(tree.Expanded(frame->FindNode(bank))) << "a group without a stored state opens";
    tree.SetExpanded(frame->FindNode(bank), false);
    uint32_t position = 0;
    uint8_t expanded = 9;
    db->GetSortOrder(bank, position, expanded);
    EXPECT_EQ(expanded, 0);
    EXPECT_EQ(position, static_cast<uint32_t>(Row(bank).position));
    Show();
    EXPECT_FALSE(tree.Expanded(frame->FindNode(bank)));
    // Post-order numbering: the account before its group, the top node last.
    EXPECT_LT(Row(card).position, Row(bank).position);
    EXPECT_GT(Row(0).position, Row(bank).position);
}

TEST_F(AccountsTreeTest, RowsFollowTheUsersOrder)
{
    const uint64_t a = Account(u"A", euro, 0, 0);
    const uint64_t b = Account(u"B", euro, 0, 0);
    const uint64_t c = Account(u"C", euro, 0, 0);
    // Siblings under the top row follow their stored positions 1 to 3, which gives B, C, A.
    db->SetSortOrder(a, 3, 1);
    db->SetSortOrder(b, 1, 1);
    db->SetSortOrder(c, 2, 1);
    Show();
    std::vector<uint64_t> keys;
    vt::TVirtualDrawTree& tree = *frame->AccountsTree;
    for (vt::PVirtualNode n = tree.GetFirstChild(frame->FindNode(0)); n; n = tree.GetNextSibling(n))
        keys.push_back(frame->Node(n)->key);
    EXPECT_EQ(keys, (std::vector<uint64_t>{b, c, a}));
}

// The two balances lie either side of -0.0005 and are drawn in different colours, so the colour
// follows a threshold between them and not the bare sign of the stored value.
TEST_F(AccountsTreeTest, AmountsAreDrawnInTheirSignsColours)
{
    const uint64_t small = Account(u"Small", euro, 0, -0.0004);
    const uint64_t debt = Account(u"Debt", euro, 0, -0.0006);
    Show();
    struct Case {
        uint64_t key;
        TColor colour;
    } cases[] = {{small, RGB(0, 51, 0)}, {debt, RGB(128, 0, 0)}};
    for (const Case& c : cases) {
        TBitmap bitmap(250, 39);
        std::vector<TCanvasOp> ops;
        // The recorder captures each canvas call, so the test can find the text equal to the
        // formatted balance and read the font colour it was drawn with.
        bitmap.Canvas().SetRecorder([&](const TCanvasOp& op) { ops.push_back(op); });
        vt::TVTPaintInfo info;
        info.Canvas = &bitmap.Canvas();
        info.Node = frame->FindNode(c.key);
        info.Column = 0;
        info.CellRect = Rect(0, 0, 250, 39);
        info.ContentRect = info.CellRect;
        frame->AccountsTreeDrawNode(info);
        const std::u16string amount = db->FormatAmount(Row(c.key).balance, euro, true);
        bool found = false;
        for (const TCanvasOp& op : ops)
            if (op.kind == TCanvasOp::Kind::Text && op.text == amount) {
                EXPECT_EQ(op.fontColor, c.colour);
                found = true;
            }
        EXPECT_TRUE(found) << "no amount drawn for " << c.key;
    }
}

TEST_F(AccountsTreeTest, HintCardShowsConvertedBalanceAndChanges)
{
    const uint64_t dollar = Currency(u"USD");
    Rate(dollar, euro, 0.5);
    const uint64_t trip = Account(u"Trip", dollar, 0, 100);
    Movement(trip, -20, kelbo::tsUncleared);
    Show();
    TRect size;
    // The card is 80 pixels high and at least 160 wide; its texts are compared below in drawing
    // order.
    frame->AccountsTreeGetHintSize(frame->FindNode(trip), size);
    EXPECT_EQ(size.Height(), 80);
    EXPECT_GE(size.Width(), 160);
    TBitmap bitmap(size.Width(), size.Height());
    std::vector<std::u16string> texts;
    bitmap.Canvas().SetRecorder([&](const TCanvasOp& op) {
        if (op.kind == TCanvasOp::Kind::Text)
            texts.push_back(op.text);
    });
    frame->AccountsTreeDrawHint(bitmap.Canvas(), frame->FindNode(trip), size);
    // Each line says what it is: the panel shows the cleared balance, while the
    // editors' account lists show the balance with uncleared transactions (the last
    // line's sum).
    const std::vector<std::u16string> expected{
        u"Cleared balance",
        db->FormatAmount(50, euro, true),       // the balance in the default currency
        u"Future transactions",
        db->FormatAmount(0, dollar, false),     // no future change
        db->FormatAmount(100, dollar, true),    // balance plus it
        u"Uncleared",
        db->FormatAmount(-20, dollar, false),   // the uncleared change
        db->FormatAmount(80, dollar, true),     // balance plus it
    };
    // Worked: 100 dollars at 0.5 gives 50 euro; the balance is 100 + 0 = 100 dollars with future
    // transactions and 100 - 20 = 80 dollars with the uncleared one.
    EXPECT_EQ(texts, expected);
}

// Renders the panel with Checking selected and the hint card of Checking to PNG files; only the
// success of each write is checked.
TEST_F(AccountsTreeTest, PictureOfThePanel)
{
    const uint64_t dollar = Currency(u"USD");
    Rate(dollar, euro, 0.9);
    const uint64_t bank = Group(u"Bank accounts", euro);
    const uint64_t checking = Account(u"Checking", euro, bank, 1520.4, 1, u"Main bank");
    Account(u"Savings", dollar, bank, 8000);
    Account(u"Wallet", euro, 0, -12.5);
    Account(u"Old card", euro, 0, 30, 0);
    Movement(checking, -45, kelbo::tsUncleared);
    Show();
    frame->SelectAccount(checking);
    EXPECT_TRUE(hooks::RenderToPng(*host, PicturePath("accounts-tree.png")));
    // The balance card of the account.
    TRect size;
    frame->AccountsTreeGetHintSize(frame->FindNode(checking), size);
    TBitmap card(size.Width(), size.Height());
    frame->AccountsTreeDrawHint(card.Canvas(), frame->FindNode(checking), size);
    EXPECT_TRUE(card.SaveToFile(PicturePath("accounts-tree-hint.png")));
}

// Double-clicking the focused account opens its editor; after OK the row shows the new caption and
// the host gets exactly one refresh.
TEST_F(AccountsTreeTest, DoubleClickOnAnAccountEditsItAndRebuilds)
{
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t card = Account(u"Card", euro, bank, 0);
    Show();
    frame->SelectAccount(card);
    hooks::DrainMessages();
    host->refreshes.clear();
    hooks::AnswerModal([](TForm& f) {
        auto& editor = dynamic_cast<TFormEditAccount&>(f);
        editor.EdName->SetText(u"Credit card");
        editor.SetModalResult(mrOk);
    });
    frame->AccountsTreeDblClick();
    hooks::DrainMessages();
    EXPECT_EQ(Row(card).caption, u"Credit card");
    EXPECT_EQ(host->refreshes.size(), 1u);
    // On a group nothing opens (a modal without an answer would fail the test).
    frame->SelectAccount(bank);
    frame->AccountsTreeDblClick();
}

} // namespace
