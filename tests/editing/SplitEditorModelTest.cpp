// The split editor's model without its window: tax in and out of the lines, kinds and
// account changes, totals, the linked price, quantity and amount, tax rates, lines made
// from other transactions, and who may change a split.
#include "editing/SplitEditorModel.h"
#include "model/Users.h"
#include "tests/editing/SplitFixture.h"

#include <algorithm>
#include <limits>
#include <set>

using kelbo::TTransaction;

namespace {

// The split's own account and one other account; the values only have to differ and be non-zero.
constexpr uint64_t kSplitAccount = 7, kOther = 9;
// NaN and infinity, for the cases where a rate or a value is no finite number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a bare line with the accounts, amounts out and in, tax and quantity given; an account of
// 0 means that side has none.
TTransaction Line(uint64_t source, uint64_t target, double out, double in, double tax = 0, double quantity = 1)
{
    TTransaction t;
    t.sourceAccountId = source;
    t.targetAccountId = target;
    t.sourceAmount = out;
    t.targetAmount = in;
    t.tax = tax;
    t.quantity = quantity;
    return t;
}

// A model with no database, holding only the split's account and the given lines.
TSplitEditorModel ModelOf(std::vector<TTransaction> lines)
{
    TSplitEditorModel m;
    m.SplitAccountId = kSplitAccount;
    m.Split.lines = std::move(lines);
    return m;
}

// TakeOutTaxes moves each line's tax out of the amount on the split's side; ForSave puts it back
// in a copy and leaves the model as it was.
TEST(SplitModel, TaxLeavesTheAmountOfItsSideAndComesBackForSaving)
{
    struct Case {
        const char* what;
        TTransaction line;
        double netOut, netIn;
    } cases[] = {
        {"expense", Line(kSplitAccount, 0, 110, 0, 10), 100, 0},
        {"income", Line(0, kSplitAccount, 0, 180, -20), 0, 200},
        {"transfer: the amount in carries it", Line(kSplitAccount, kOther, 50, 60, 6), 50, 54},
        {"a tax of 0.00005 is left alone", Line(kSplitAccount, 0, 110, 0, 0.00005), 110, 0},
        {"0.0001 is left alone too", Line(kSplitAccount, 0, 110, 0, -0.0001), 110, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSplitEditorModel m = ModelOf({c.line});
        m.TakeOutTaxes();
        EXPECT_DOUBLE_EQ(m.Lines()[0].sourceAmount, c.netOut);
        EXPECT_DOUBLE_EQ(m.Lines()[0].targetAmount, c.netIn);
        // The stored copy has the gross amounts of the case's line again.
        const kelbo::TSplit stored = m.ForSave();
        EXPECT_DOUBLE_EQ(stored.lines[0].sourceAmount, c.line.sourceAmount);
        EXPECT_DOUBLE_EQ(stored.lines[0].targetAmount, c.line.targetAmount);
        // The model keeps its net amounts (a refused save loses no edit).
        EXPECT_DOUBLE_EQ(m.Lines()[0].sourceAmount, c.netOut);
    }
}

// The kind comes from which side holds the split's account; own is the amount on that side, typed
// the field the amount edit writes.
TEST(SplitModel, KindsAndTheAmountsTheyShowAndTake)
{
    struct Case {
        TTransaction line;
        int kind;
        double own;
        double TTransaction::*typed;
    } cases[] = {
        {Line(kSplitAccount, 0, 10, 0), lkExpense, 10, &TTransaction::sourceAmount},
        {Line(0, kSplitAccount, 0, 20), lkIncome, 20, &TTransaction::targetAmount},
        {Line(kSplitAccount, kOther, 30, 40), lkTransfer, 30, &TTransaction::sourceAmount},
        {Line(kOther, kSplitAccount, 30, 40), lkTransfer, 40, &TTransaction::sourceAmount},
        {Line(0, 0, 0, 5), lkExpense, 5, &TTransaction::targetAmount}, // neither account
    };
    TSplitEditorModel m = ModelOf({});
    for (Case& c : cases) {
        EXPECT_EQ(TSplitEditorModel::KindOf(c.line), c.kind);
        EXPECT_DOUBLE_EQ(m.OwnAmount(c.line), c.own);
        // Compared by address: TypedAmount returns a reference into the given line.
        EXPECT_EQ(&TSplitEditorModel::TypedAmount(c.line), &(c.line.*c.typed));
    }
}

TEST(SplitModel, TotalsShowTheNetAndTheAmountAsStored)
{
    // Expense 50 + 10 tax, income 200 - 20 discount, transfer out 30, transfer in 5.
    TSplitEditorModel m = ModelOf({Line(kSplitAccount, 0, 50, 0, 10), Line(0, kSplitAccount, 0, 200, -20),
                                   Line(kSplitAccount, kOther, 30, 60), Line(kOther, kSplitAccount, 4, 5)});
    // Net is each line's own amount signed by direction: -50 + 200 - 30 + 5 = 125.
    EXPECT_DOUBLE_EQ(m.NetAmount(), -50 + 200 - 30 + 5);
    // -10 is what the two line taxes, 10 and -20, add up to.
    EXPECT_DOUBLE_EQ(m.TaxTotal(), -10);
    // Each line as it will be stored: -60 + 180 - 30 + 5 (not the net minus the taxes).
    EXPECT_DOUBLE_EQ(m.GrossAmount(), 95);
    // 125 - (-10) = 135, which differs from the gross 95.
    EXPECT_NE(m.GrossAmount(), m.NetAmount() - m.TaxTotal());
    // A line from the split's account to itself counts on both sides.
    TSplitEditorModel self = ModelOf({Line(kSplitAccount, kSplitAccount, 10, 10)});
    // The 10 out and the 10 in of the same account cancel out.
    EXPECT_DOUBLE_EQ(self.NetAmount(), 0);
}

TEST(SplitModel, KindCyclingMovesTheAmountAlong)
{
    // l is a reference, so each check sees the line as CycleKind left it.
    TSplitEditorModel m = ModelOf({Line(kSplitAccount, 0, 10, 0)});
    const TTransaction& l = m.Lines()[0];
    // Expense to income: the 10 moves from the amount out to the amount in.
    m.CycleKind(0);
    EXPECT_EQ(std::make_pair(l.sourceAccountId, l.targetAccountId), std::make_pair(uint64_t{0}, kSplitAccount));
    EXPECT_EQ(std::make_pair(l.sourceAmount, l.targetAmount), std::make_pair(0.0, 10.0));
    // Income to transfer: the split's account on both sides and 10 on both amounts.
    m.CycleKind(0);
    EXPECT_EQ(std::make_pair(l.sourceAccountId, l.targetAccountId), std::make_pair(kSplitAccount, kSplitAccount));
    EXPECT_EQ(std::make_pair(l.sourceAmount, l.targetAmount), std::make_pair(10.0, 10.0));
    // Transfer back to expense: the amount in is cleared.
    m.CycleKind(0);
    EXPECT_EQ(std::make_pair(l.sourceAccountId, l.targetAccountId), std::make_pair(kSplitAccount, uint64_t{0}));
    EXPECT_EQ(std::make_pair(l.sourceAmount, l.targetAmount), std::make_pair(10.0, 0.0));
    // An index past the last line is ignored; there is nothing to check afterwards.
    m.CycleKind(5); // no such line
}

TEST(SplitModel, AnotherAccountMovesEachLineOnItsOwnSide)
{
    constexpr uint64_t kNew = 12, kThird = 13;
    TSplitEditorModel m = ModelOf({Line(kSplitAccount, 0, 1, 0), Line(0, kSplitAccount, 0, 2),
                                   Line(kOther, kSplitAccount, 3, 3), Line(kSplitAccount, kOther, 4, 4),
                                   Line(kOther, kThird, 5, 5)});
    // Each line gets the new account on the side that held the old one; the last line held
    // neither, and the new account becomes its source.
    m.ChangeAccount(kNew);
    EXPECT_EQ(m.SplitAccountId, kNew);
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {kNew, 0}, {0, kNew}, {kOther, kNew}, {kNew, kOther}, {kNew, kThird}, // neither held it: the source
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::make_pair(m.Lines()[i].sourceAccountId, m.Lines()[i].targetAccountId), expected[i]) << i;
}

TEST(SplitModel, NewLinesAndLinesMadeFromOtherTransactions)
{
    TSplitEditorModel empty = ModelOf({});
    // On a split without lines a new line is an expense from the split's account with quantity 1.
    TTransaction fresh = empty.NewLine();
    EXPECT_EQ(std::make_pair(fresh.sourceAccountId, fresh.targetAccountId), std::make_pair(kSplitAccount, uint64_t{0}));
    EXPECT_DOUBLE_EQ(fresh.quantity, 1.0);
    TSplitEditorModel transfer = ModelOf({Line(kSplitAccount, kOther, 1, 1)});
    fresh = transfer.NewLine();
    // After a transfer, a new line copies that transfer's two accounts.
    EXPECT_EQ(std::make_pair(fresh.sourceAccountId, fresh.targetAccountId), std::make_pair(kSplitAccount, kOther));

    // A source line from another transaction, with a source, tax 2 and quantity 3 and every link
    // field set, so the copy shows which fields it drops.
    TTransaction origin = Line(kOther, 0, 22, 0, 2, 3);
    origin.parentId = 77;
    origin.loanId = 5;
    origin.currencyId = 4;
    origin.descriptionId = 100;
    origin.commentId = 101;
    origin.filesId = 102;
    origin.files = u"a.pdf";
    origin.description = u"Coffee";
    origin.tags.payeeId = 8;
    origin.tags.tagIds = {3};
    origin.customCheck = 1;
    const TTransaction line = empty.LineFrom(origin);
    // Links to the origin's parent, loan, currency, stored texts and files are dropped, while
    // description, tags, check, tax and quantity stay.
    EXPECT_EQ(line.parentId, 0u);
    EXPECT_EQ(line.loanId, 0u);
    EXPECT_EQ(line.currencyId, 0u);
    EXPECT_EQ(line.descriptionId + line.commentId + line.filesId, 0u);
    EXPECT_TRUE(line.files.empty());
    EXPECT_EQ(line.description, u"Coffee");
    EXPECT_EQ(line.tags.payeeId, 8u);
    EXPECT_EQ(line.tags.tagIds, std::vector<uint64_t>{3});
    EXPECT_EQ(line.customCheck, 1);
    EXPECT_DOUBLE_EQ(line.tax, 2);
    EXPECT_DOUBLE_EQ(line.quantity, 3);
    // The origin's source kOther becomes the split's account, and the empty target stays empty.
    EXPECT_EQ(std::make_pair(line.sourceAccountId, line.targetAccountId), std::make_pair(kSplitAccount, uint64_t{0}));
    // A line with only a target gets the split's account as its target.
    EXPECT_EQ(empty.LineFrom(Line(0, kOther, 0, 1)).targetAccountId, kSplitAccount);
    const TTransaction both = empty.LineFrom(Line(kOther, 99, 1, 1));
    // With both sides set, both become the split's account.
    EXPECT_EQ(std::make_pair(both.sourceAccountId, both.targetAccountId), std::make_pair(kSplitAccount, kSplitAccount));
}

TEST(SplitModel, TaxRatesByKind)
{
    struct Case {
        const char* what;
        double rate;
        TTransaction line;
        double tax;
    } cases[] = {
        {"20 % of an expense of 50", 0.2, Line(kSplitAccount, 0, 50, 0, 3), 10},
        {"-10 % of an income of 200", -0.1, Line(0, kSplitAccount, 0, 200), -20},
        {"a transfer takes it from its amount in", 0.1, Line(kSplitAccount, kOther, 50, 80), 8},
        {"zero", 0, Line(kSplitAccount, 0, 50, 0, 4), 0},
        {"150 % is applied as 100 %", 1.5, Line(kSplitAccount, 0, 50, 0), 50},
        {"-300 % as -100 %", -3, Line(kSplitAccount, 0, 50, 0), -50},
        {"no number: nothing changes", kNaN, Line(kSplitAccount, 0, 50, 0, 4), 4},
        {"an endless rate is applied as 100 %", kInf, Line(kSplitAccount, 0, 50, 0, 4), 50},
        {"a line whose tax would be endless keeps its tax", 0.5, Line(kSplitAccount, 0, kInf, 0, 4), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSplitEditorModel m = ModelOf({c.line});
        m.ApplyTaxRate(c.rate);
        EXPECT_DOUBLE_EQ(m.Lines()[0].tax, c.tax);
    }
}

// After ResetLastEdited, a price or quantity edit reworks the amount; an amount edit reworks the
// price when the quantity is 1 and the quantity otherwise.
TEST(SplitModel, TheFirstEditAfterAResetWorksOutTheValueEditedLongestAgo)
{
    struct Case {
        double quantity;
        int edited;
        int recomputed;
    } cases[] = {
        {1, lvPrice, lvAmount},    {1, lvQuantity, lvAmount}, {1, lvAmount, lvPrice},
        {2, lvPrice, lvAmount},    {2, lvQuantity, lvAmount}, {2, lvAmount, lvQuantity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quantity " << c.quantity << ", edited " << c.edited);
        TSplitEditorModel m = ModelOf({Line(kSplitAccount, 0, 10, 0, 0, c.quantity)});
        m.ResetLastEdited(m.Lines()[0]);
        // 5 is the price as shown; the result's kind names the value that was worked out.
        EXPECT_EQ(m.RecomputeLineValues(0, c.edited, 5).kind, c.recomputed);
        // The edited value becomes the most recent in the order.
        EXPECT_EQ(m.LastEdited().back(), c.edited);
    }
}

// The value worked out is the first in the order that is not the edited one: with {amount, price,
// quantity} and the price edited, it is the amount.
TEST(SplitModel, LinkedValues)
{
    struct Case {
        const char* what;
        TTransaction line;
        std::vector<int> order; // least recently edited first
        int edited;
        double price;           // as the price field shows it
        TSplitEditorModel::TRecomputed expected;
        double amount, quantity; // the line afterwards
    } cases[] = {
        {"price 12.5 on a new line", Line(kSplitAccount, 0, 0, 0), {lvAmount, lvPrice, lvQuantity}, lvPrice, 12.5,
         {lvAmount, 12.5, false}, 12.5, 1},
        {"amount 30 with quantity 1", Line(kSplitAccount, 0, 30, 0), {lvAmount, lvPrice, lvQuantity}, lvAmount, 10,
         {lvPrice, 30, false}, 30, 1},
        {"quantity 6 over the shown price 3.33", Line(kSplitAccount, 0, 10, 0, 0, 6), {lvAmount, lvQuantity, lvPrice},
         lvQuantity, 3.33, {lvAmount, 19.98, false}, 19.98, 6},
        {"amount 20 over the price 5", Line(kSplitAccount, 0, 20, 0, 0, 3), {lvQuantity, lvAmount, lvPrice}, lvAmount,
         5, {lvQuantity, 4, false}, 20, 4},
        {"a quantity in full precision", Line(kSplitAccount, 0, 10, 0, 0, 3), {lvQuantity, lvPrice, lvAmount}, lvAmount,
         3, {lvQuantity, 10.0 / 3, false}, 10, 10.0 / 3},
        {"an empty price makes the amount 0", Line(kSplitAccount, 0, 10, 0), {lvAmount, lvPrice, lvQuantity}, lvPrice,
         0, {lvAmount, 0, false}, 0, 1},
        {"quantity 0: no price", Line(kSplitAccount, 0, 10, 0, 0, 0), {lvPrice, lvAmount, lvQuantity}, lvQuantity, 5,
         {lvPrice, 0, true}, 10, 0},
        {"a quantity worked out as 0 is 1", Line(kSplitAccount, 0, 0, 0, 0, 2), {lvQuantity, lvPrice, lvAmount},
         lvAmount, 5, {lvQuantity, 1, false}, 0, 1},
        {"no price: quantity 1", Line(kSplitAccount, 0, 8, 0, 0, 2), {lvQuantity, lvPrice, lvAmount}, lvAmount, 0,
         {lvQuantity, 1, false}, 8, 1},
        {"an income's amount is its amount in", Line(0, kSplitAccount, 0, 0, 0, 4), {lvAmount, lvQuantity, lvPrice},
         lvQuantity, 2.5, {lvAmount, 10, false}, 10, 4},
        {"an endless amount is not stored", Line(kSplitAccount, 0, 7, 0, 0, 1e308), {lvAmount, lvQuantity, lvPrice},
         lvQuantity, 1e308, {-1, 0, false}, 7, 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSplitEditorModel m = ModelOf({c.line});
        m.SetLastEdited(c.order);
        const TSplitEditorModel::TRecomputed r = m.RecomputeLineValues(0, c.edited, c.price);
        EXPECT_EQ(r.kind, c.expected.kind);
        EXPECT_DOUBLE_EQ(r.value, c.expected.value);
        EXPECT_EQ(r.empty, c.expected.empty);
        EXPECT_DOUBLE_EQ(TSplitEditorModel::TypedAmount(m.Lines()[0]), c.amount);
        EXPECT_DOUBLE_EQ(m.Lines()[0].quantity, c.quantity);
    }
    // Later edits follow the order: once the price was edited, the amount works out
    // the quantity rather than the price.
    TSplitEditorModel m = ModelOf({Line(kSplitAccount, 0, 10, 0)});
    // From the reset, a price edit reworks the amount and moves the price to the back of the
    // order, so the amount edit after it reworks the quantity.
    m.ResetLastEdited(m.Lines()[0]);
    EXPECT_EQ(m.RecomputeLineValues(0, lvPrice, 5).kind, lvAmount);
    EXPECT_EQ(m.RecomputeLineValues(0, lvAmount, 5).kind, lvQuantity);
    // A row without a line changes nothing, the order included.
    const std::vector<int> before = m.LastEdited();
    // Row 3 has no line in a one-line model.
    EXPECT_EQ(m.RecomputeLineValues(3, lvPrice, 5).kind, -1);
    EXPECT_EQ(m.LastEdited(), before);
}

TEST(SplitModel, TypedValuesThatAreNoNumberAreNotStored)
{
    TTransaction line = Line(kSplitAccount, 0, 10, 0, 2, 3);
    // Each setter returns false for a value that is no finite number and leaves the line as it
    // was.
    EXPECT_FALSE(TSplitEditorModel::SetAmount(line, kInf));
    EXPECT_FALSE(TSplitEditorModel::SetQuantity(line, kNaN));
    EXPECT_FALSE(TSplitEditorModel::SetTax(line, -kInf));
    EXPECT_EQ(std::make_tuple(line.sourceAmount, line.quantity, line.tax), std::make_tuple(10.0, 3.0, 2.0));
    // A finite amount is written to sourceAmount, the typed field of an expense.
    EXPECT_TRUE(TSplitEditorModel::SetAmount(line, 4));
    EXPECT_DOUBLE_EQ(line.sourceAmount, 4);
}

// Needs the fixture's database, since MayChange checks users, accounts and categories.
class SplitModelAccess : public editing_test::SplitTest {};

TEST_F(SplitModelAccess, WhoMayChangeASplit)
{
    kelbo::TUser user;
    user.name = u"Ann";
    // Ann is stored as a user so that she can log in below; each check then runs as her.
    const uint64_t ann = Store(user);
    const uint64_t locked = Account(u"Locked", euro, 1, 0, 1);      // the administrator's, read-only
    const uint64_t secret = Account(u"Secret", euro, 1, 0, 0, 1);   // the administrator's, hidden
    // The category whose lock the last case checks.
    const uint64_t lockedFood = Category(u"Sealed", kelbo::dkExpense, 0, 0, 1);
    // The last two arguments differ between the two splits (1 here, 0 for the plain one); only the
    // plain one may be changed.
    const uint64_t others = StoreSplit(cash, {Expense(cash, 5)}, u"Theirs", 0, 1);
    const uint64_t plain = StoreSplit(cash, {Expense(cash, 5)}, u"Plain", 0, 0);
    // Everything above is stored before the login, so each case is checked as Ann.
    ASSERT_TRUE(db->Login(ann));
    struct Case {
        const char* what;
        uint64_t split;
        TTransaction line;
        bool may;
    } cases[] = {
        {"a plain split", plain, Expense(cash, 5), true},
        {"another user's read-only split", others, Expense(cash, 5), false},
        {"a line on a read-only account", 0, Expense(locked, 5), false},
        {"a line on a hidden account", 0, Transfer(cash, secret, 5, 5), false},
        {"a line with a read-only category", 0, [&] { TTransaction t = Expense(cash, 5); t.tags.categoryId = lockedFood; return t; }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSplitEditorModel m;
        // Loads the case's split, or split 0 for the line-only cases, then sets the account and
        // lines that MayChange checks.
        m.Load(*db, c.split);
        m.SplitAccountId = cash;
        m.Split.lines = {c.line};
        EXPECT_EQ(m.MayChange(*db), c.may);
    }
    // A model on the read-only account with no lines is refused too.
    TSplitEditorModel onLocked;
    onLocked.SplitAccountId = locked;
    EXPECT_FALSE(onLocked.MayChange(*db));
}

class SplitModelStored : public editing_test::SplitTest {};

// The split as OK stores it (TakeStoredChanges, then SaveSplit) when another writer added
// lines to the stored split while it was in the editor: each such line stays, after
// the line it followed in the stored order, before the user's new lines; the lines
// still stored keep their ids (the save adds every line anew only when a new line
// stands before a kept one); a line the user removed goes.
TEST_F(SplitModelStored, LinesAnotherWriterAddedStayWhereTheyWereStored)
{
    // What the user does in the editor after the other writer stores Jam: nothing, add Eggs,
    // remove Tea and add Eggs, or change Milk.
    enum class User { kLeave, kAddEggs, kRemoveTeaAndAddEggs, kChangeMilk };
    struct Case {
        const char* what;
        // Index 0 puts Jam after Tea, index 2 after Bread.
        int jamAfter; // the index of the loaded line whose id Jam's follows
        User user;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"between the first two, left", 0, User::kLeave, {u"Tea", u"Jam", u"Milk", u"Bread"}},
        {"at the end, a line added", 2, User::kAddEggs, {u"Tea", u"Milk", u"Bread", u"Jam", u"Eggs"}},
        {"between, the line it followed removed and one added", 0, User::kRemoveTeaAndAddEggs,
         {u"Jam", u"Milk", u"Bread", u"Eggs"}},
        {"at the end, a line changed", 2, User::kChangeMilk, {u"Tea", u"Milk", u"Bread", u"Jam"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t split =
            StoreSplit(cash, {Expense(cash, 1, u"Tea"), Expense(cash, 2, u"Milk"), Expense(cash, 3, u"Bread")});
        TSplitEditorModel m;
        ASSERT_TRUE(m.Load(*db, split));
        // Taxes are taken out as after a load in the editor, so ForSave below sees the usual
        // state.
        m.TakeOutTaxes();
        ASSERT_EQ(m.LineCount(), 3);
        // Another writer's line, stored under an id just after the line it follows.
        TTransaction jam = Expense(cash, 7, u"Jam");
        jam.parentId = split;
        jam.date = m.Split.date;
        jam.status = m.Split.status;
        // Jam's id is one more than the line it follows, which gives its place in the stored
        // order.
        const uint64_t jamId = m.Lines()[static_cast<size_t>(c.jamAfter)].Id() + 1;
        db->BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<TTransaction>(jam);
        // The assert makes sure Jam was stored under exactly jamId.
        ASSERT_EQ(db->AddEntry(entry, jamId, kelbo::CurrentStamp()), jamId);
        // Every id stored before the save, Jam's included, is recorded so that the kept ones can
        // be checked afterwards.
        std::set<uint64_t> idsBefore;
        for (const TTransaction& line : StoredLines(split))
            idsBefore.insert(line.Id());

        switch (c.user) {
        case User::kLeave: break;
        case User::kRemoveTeaAndAddEggs:
            // Tea's id leaves the set, as that line is meant to go.
            idsBefore.erase(m.Lines().front().Id());
            m.Lines().erase(m.Lines().begin());
            // After Tea is removed, the case goes on to add Eggs as in kAddEggs.
            [[fallthrough]];
        case User::kAddEggs: {
            TTransaction eggs = m.NewLine();
            eggs.description = u"Eggs";
            eggs.sourceAmount = 5;
            m.Lines().push_back(eggs);
            break;
        }
        case User::kChangeMilk: m.Lines()[1].sourceAmount = 8; break;
        }
        // ForSave comes before TakeStoredChanges, which merges what the database holds now, Jam
        // included, against the state that was loaded.
        kelbo::TSplit toSave = m.ForSave();
        TSplitEditorModel::TakeStoredChanges(*db, m.Loaded, toSave);
        db->BeginUndoStep(kelbo::ukEdit);
        ASSERT_TRUE(db->SaveSplit(toSave));

        std::vector<std::u16string> lines;
        std::set<uint64_t> idsAfter;
        for (const TTransaction& line : StoredLines(split)) {
            lines.push_back(line.description);
            idsAfter.insert(line.Id());
        }
        EXPECT_EQ(lines, c.lines);
        // std::includes needs both sets sorted, which std::set gives; every id kept before must
        // still be there after the save.
        EXPECT_TRUE(std::includes(idsAfter.begin(), idsAfter.end(), idsBefore.begin(), idsBefore.end()))
            << "a line still stored took a new id";
        // Jam is stored after the save, still under its own id.
        EXPECT_EQ(idsAfter.count(jamId), 1u);
    }
}

} // namespace
