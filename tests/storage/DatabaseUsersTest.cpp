/*
 * Tests the database's user handling through the DatabaseTest fixture: password logins against
 * stored hashes, hints, the upgrade of plain-text passwords at login, and which password fields
 * user lists expose. It also covers values taken over at login, header string properties with
 * their stamps and undo behaviour, amount formatting and category paths, and adding and updating
 * from copies. Each test works on the fixture's db, its Add helpers and the file at path, which is
 * reopened after Save.
 */
#include "tests/support/DatabaseFixture.h"

using namespace kelbo;
using testing_support::DatabaseTest;

// User 0's password lives in the header, while other users keep theirs as a text entry named by
// passwordId. Each case first logs in as 0, so a failed attempt must leave the current user at 0.
// Id 424242 has no user, so even an empty password fails for it.
TEST_F(DatabaseTest, LoginMatrix)
{
    const uint64_t anna = AddUser(u"Anna", u"anna-pw");
    // Ben's empty password is matched only by an empty typed text, as the cases {ben, u"", true}
    // and {ben, u"x", false} and HasPassword(ben) being false show.
    const uint64_t ben = AddUser(u"Ben", u"");
    ASSERT_TRUE(db.SetPassword(u"admin-pw", u"pet's name"));
    // Stored forms: hashes only.
    EXPECT_TRUE(IsPasswordHash(db.header.PasswordText()));
    EXPECT_TRUE(IsPasswordHash(db.GetEntryText(static_cast<const TUser*>(db.FindEntry(anna, kPartUsers))->passwordId)));

    struct Case {
        uint64_t user;
        std::u16string typed;
        bool ok;
    } cases[] = {
        {0, u"admin-pw", true}, {0, u"wrong", false}, {0, u"", false},
        {anna, u"anna-pw", true}, {anna, u"admin-pw", false},
        {ben, u"", true}, {ben, u"x", false},
        {424242, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.user << " " << rtl::ToUtf8(c.typed));
        ASSERT_TRUE(db.Login(0));
        db.DefaultCurrencyId = 0;
        EXPECT_EQ(db.LoginWithPassword(c.user, c.typed), c.ok);
        // The expected current user is the case's user on success and otherwise the 0 set by
        // Login(0) above.
        EXPECT_EQ(db.CurrentUser(), c.ok ? c.user : 0u) << "a failed login changes nothing";
    }
    EXPECT_FALSE(db.Login(999)) << "an unknown user";
    EXPECT_EQ(db.CurrentUser(), 0u);
    EXPECT_TRUE(db.HasPassword(0));
    EXPECT_FALSE(db.HasPassword(ben));
    EXPECT_EQ(db.GetPasswordHint(0), u"pet's name");
}

// SetPasswordHint changes only the hint of whoever is logged in, so the stored hash and
// CheckPassword stay as they were. Save and reopen shows that both users' hints are written to the
// file.
TEST_F(DatabaseTest, PasswordHintAloneKeepsThePassword)
{
    const uint64_t anna = AddUser(u"Anna", u"anna-pw");
    ASSERT_TRUE(db.SetPassword(u"admin-pw", u"old hint"));
    const std::u16string storedHash = db.header.PasswordText();
    ASSERT_TRUE(db.SetPasswordHint(u"new hint"));
    EXPECT_EQ(db.header.PasswordText(), storedHash);
    EXPECT_EQ(db.GetPasswordHint(0), u"new hint");
    EXPECT_TRUE(db.CheckPassword(0, u"admin-pw"));

    // Logging in as Anna makes the next SetPasswordHint apply to her rather than to user 0.
    ASSERT_TRUE(db.LoginWithPassword(anna, u"anna-pw"));
    ASSERT_TRUE(db.SetPasswordHint(u"her cat"));
    EXPECT_EQ(db.GetPasswordHint(anna), u"her cat");
    EXPECT_TRUE(db.CheckPassword(anna, u"anna-pw"));
    ASSERT_EQ(db.Save(), drDone);
    TDataBase again;
    ASSERT_EQ(again.Open(path), drDone);
    EXPECT_EQ(again.GetPasswordHint(anna), u"her cat");
    EXPECT_EQ(again.GetPasswordHint(0), u"new hint");
}

TEST_F(DatabaseTest, LegacyPlainPasswordsAreReplacedAtLogin)
{
    // An older file kept passwords as they were typed.
    db.header.SetPasswordText(u"plain-admin");
    TUser old;
    old.name = u"Old";
    std::unique_ptr<TBaseEntry> e = std::make_unique<TUser>(old);
    const uint64_t id = db.AddEntry(e, 0, CurrentStamp());
    auto* stored = static_cast<TUser*>(db.FindEntryForChange(id, kPartUsers));
    // SetString stores the text as given, with no hashing, which imitates an older file's entry.
    stored->passwordId = db.SetString(0, u"plain-user");

    // The near miss shows that a plain stored password still has to match exactly before it is
    // replaced.
    EXPECT_FALSE(db.LoginWithPassword(0, u"plain-adminX"));
    EXPECT_TRUE(db.LoginWithPassword(0, u"plain-admin"));
    EXPECT_TRUE(IsPasswordHash(db.header.PasswordText()));
    EXPECT_TRUE(db.CheckPassword(0, u"plain-admin"));

    EXPECT_TRUE(db.LoginWithPassword(id, u"plain-user"));
    const auto* after = static_cast<const TUser*>(db.FindEntry(id, kPartUsers));
    EXPECT_TRUE(IsPasswordHash(db.GetEntryText(after->passwordId)));
    EXPECT_TRUE(db.CheckPassword(id, u"plain-user"));
    // Replacing the plain password with a hash leaves no undo step behind.
    EXPECT_EQ(db.CanUndo(), ukNone) << "the upgrade is no user action";
}

// With true, user 0 comes first in the list; with false, only the added users are listed. Every
// copy's password field is empty either way.
TEST_F(DatabaseTest, ListsNeverHoldPasswords)
{
    AddUser(u"Anna", u"secret");
    std::vector<TUser> users;
    db.ListUsers(users, true);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].Id(), 0u);
    for (const TUser& u : users)
        EXPECT_TRUE(u.password.empty());
    db.ListUsers(users, false);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, u"Anna");
}

// Stored passwords (hashes, or older plain ones) reach only the administrator:
// not another user, not before anyone has logged in.
TEST_F(DatabaseTest, OnlyTheAdministratorGetsStoredPasswords)
{
    const uint64_t anna = AddUser(u"Anna", u"anna-pw");
    const uint64_t ben = AddUser(u"Ben", u"ben-pw");
    ASSERT_EQ(db.Save(), drDone);
    // Each listed user adds one count for a non-empty password text and one for a non-zero
    // passwordId. Two users holding both therefore count 2 × 2 = 4.
    auto passwords = [](TDataBase& store) {
        std::vector<TUser> users;
        EXPECT_TRUE(store.GetUsers(users, true));
        size_t held = 0;
        for (const TUser& u : users)
            held += !u.password.empty() + (u.passwordId != 0);
        EXPECT_EQ(users.size(), 2u) << "every user is still listed";
        return held;
    };
    EXPECT_EQ(passwords(db), 4u) << "texts and their ids";
    for (uint64_t user : {anna, ben}) {
        ASSERT_TRUE(db.Login(user));
        EXPECT_EQ(passwords(db), 0u) << user;
    }
    TDataBase fresh;
    ASSERT_EQ(fresh.Open(path), drDone);
    EXPECT_EQ(passwords(fresh), 0u) << "before the login";
}

// Login copies the user's defaultCurrencyId and the header's focused account and period into the
// session fields. Logging in as 0 takes the header's default currency, eur, instead.
TEST_F(DatabaseTest, LoginTakesSharedValues)
{
    const uint64_t eur = AddCurrency(u"EUR", u"€");
    const uint64_t usd = AddCurrency(u"USD", u"$");
    TUser anna;
    anna.name = u"Anna";
    anna.defaultCurrencyId = usd;
    const uint64_t id = Add(anna);
    db.header.defaultCurrency = eur;
    db.header.focusedAccount = 77;
    db.header.periodFrom = 100;
    db.header.periodTo = 200;
    ASSERT_TRUE(db.Login(id));
    EXPECT_EQ(db.DefaultCurrencyId, usd);
    EXPECT_EQ(db.FocusedAccountId, 77u);
    EXPECT_EQ(db.PeriodFrom, 100);
    ASSERT_TRUE(db.Login(0));
    EXPECT_EQ(db.DefaultCurrencyId, eur);
}

TEST_F(DatabaseTest, StringPropertiesAndTheirStamps)
{
    // The journal is cleared so that its front is the record written by the property update.
    db.journal.clear();
    const uint32_t kind = db.CanUndo();
    ASSERT_TRUE(db.SetStringProperty(0, u"Field"));
    const uint64_t first = db.stringSlots[0].stamp;
    ASSERT_TRUE(db.SetStringProperty(0, u"Field 2"));
    // A second write within the same clock tick still gets a strictly larger stamp.
    EXPECT_EQ(db.stringSlots[0].stamp, first + 1) << "same tick, still newer";
    EXPECT_EQ(db.journal.front().classCode, kHeaderRecordCode);
    EXPECT_EQ(db.CanUndo(), kind);
    // Even a stamp from ahead of the clock is exceeded by the next write to that slot.
    db.stringSlots[1].stamp = CurrentStamp() + 500000; // from a clock ahead of ours
    db.SetStringProperty(1, u"x");
    EXPECT_GT(db.stringSlots[1].stamp, CurrentStamp() + 500000);
    // Writing an empty text releases the slot's text, leaving textId at 0.
    ASSERT_TRUE(db.SetStringProperty(0, u""));
    EXPECT_EQ(db.stringSlots[0].textId, 0u);
    EXPECT_EQ(db.GetStringProperty(0), u"");
    // Indices 5 and -1 are refused, and reading index 7 yields an empty text.
    EXPECT_FALSE(db.SetStringProperty(5, u"out of range"));
    EXPECT_FALSE(db.SetStringProperty(-1, u"out of range"));
    EXPECT_EQ(db.GetStringProperty(7), u"");
}

// A property write neither adds an undo step nor drops the pending redo step. Two undos after the
// redo therefore remove both accounts, and the property keeps its value.
TEST_F(DatabaseTest, StringPropertiesKeepTheStepsToUndoAndRedo)
{
    const uint64_t kept = AddAccount(u"Kept", 0);
    const uint64_t undone = AddAccount(u"Undone", 0);
    db.Undo(); // "Undone" can be redone
    ASSERT_EQ(db.CanRedo(), kelbo::ukAdd);
    const uint32_t step = db.UndoStepNumber();
    ASSERT_TRUE(db.SetStringProperty(0, u"Receipt number"));
    EXPECT_EQ(db.UndoStepNumber(), step);
    EXPECT_EQ(db.CanRedo(), kelbo::ukAdd) << "the redo step stays";
    db.Redo();
    EXPECT_TRUE(db.EntryExists(undone, kelbo::kPartDirectories));
    db.Undo();
    db.Undo(); // the first account's step: the property write is no step of its own
    EXPECT_FALSE(db.EntryExists(kept, kelbo::kPartDirectories));
    EXPECT_EQ(db.GetStringProperty(0), u"Receipt number");
}

TEST_F(DatabaseTest, FormattingAndLookups)
{
    // The third and fourth arguments make '.' the decimal mark and ',' the thousands separator, as
    // the expected texts show.
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    // The last argument picks the symbol's place: 1 puts it after (1,234.50€) and 0 before
    // ($-3.00). JPY with 0 decimals turns 7.4 into ¥7.
    const uint64_t eur = AddCurrency(u"EUR", u"€", 2, 1);
    const uint64_t usd = AddCurrency(u"USD", u"$", 2, 0);
    const uint64_t yen = AddCurrency(u"JPY", u"¥", 0, 0);
    const uint64_t account = AddAccount(u"Wallet", eur);
    struct Case {
        double amount;
        uint64_t currency;
        bool symbol;
        std::u16string text;
    } cases[] = {
        {1234.5, eur, true, u"1,234.50€"}, {-3, usd, true, u"$-3.00"}, {7.4, yen, true, u"¥7"},
        {2, 0, true, u"2.00"}, {2, account, true, u"2.00"}, {1234.5, eur, false, u"1,234.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.FormatAmount(c.amount, c.currency, c.symbol), c.text);
    EXPECT_EQ(db.FormatAccountAmount(5, account, true), u"5.00€");
    // FormatAccountAmount uses the account's currency, and an unknown account gives the plain
    // number.
    EXPECT_EQ(db.FormatAccountAmount(5, 12345, true), u"5.00");

    const uint64_t food = AddCategory(u"Food", 3);
    const uint64_t bread = AddCategory(u"Bread", food);
    const uint64_t rye = AddCategory(u"Rye", bread);
    // The path lists the names from the top parent down, joined by the given separator. Id 0, or
    // an account, yields an empty text.
    EXPECT_EQ(db.GetCategoryPath(rye, u":"), u"Food:Bread:Rye");
    EXPECT_EQ(db.GetCategoryPath(food, u":"), u"Food");
    EXPECT_EQ(db.GetCategoryPath(0, u":"), u"");
    EXPECT_EQ(db.GetCategoryPath(account, u":"), u"");
    EXPECT_EQ(db.GetCategoryName(bread), u"Bread");
    EXPECT_EQ(db.GetAccountName(account), u"Wallet");
    // A chain of parents that returns to itself still ends.
    static_cast<TCategory*>(db.FindEntryForChange(food, kPartDirectories))->parentId = rye;
    // After the loop is made, the walk still ends and yields the same three names.
    EXPECT_EQ(db.GetCategoryPath(rye, u"/"), u"Food/Bread/Rye");
}

TEST_F(DatabaseTest, AddAndUpdateWorkOnCopies)
{
    TTransaction t;
    t.description = u"Lunch";
    t.sourceAmount = 9;
    const uint64_t first = db.AddTransaction(t);
    const uint64_t second = db.AddTransaction(t);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // AddTransaction stores a copy with a new id and leaves the passed object's id at 0.
    EXPECT_EQ(t.Id(), 0u);
    const auto* a = static_cast<const TTransaction*>(db.FindEntry(first, kPartTransactions));
    const auto* b = static_cast<const TTransaction*>(db.FindEntry(second, kPartTransactions));
    EXPECT_NE(a->descriptionId, b->descriptionId) << "each has its own texts";

    db.SetCurrentUser(0);
    TEvent ev;
    ev.name = u"Dentist";
    ev.SetAccess(1, 0, 5); // read-only, owned by user 5
    const uint64_t evId = db.AddEvent(ev);
    TEvent changed = *static_cast<const TEvent*>(db.FindEntry(evId, kPartEvents));
    // LoadTexts fills the copied event's texts from their ids before the name is edited.
    changed.LoadTexts(db);
    changed.name = u"Dentist at 9";
    db.SetCurrentUser(6);
    // User 6 is refused the update of the read-only event, while user 0 may change it.
    EXPECT_FALSE(db.UpdateEvent(changed));
    db.SetCurrentUser(0);
    EXPECT_TRUE(db.UpdateEvent(changed));
}
