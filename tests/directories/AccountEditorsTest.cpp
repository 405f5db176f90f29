// The account editor and the account-group editor: what they load, what OK stores
// back, hidden currencies kept, unknown ids refused, read-only groups, the
// calculator keys and the group made on the spot.
#include "directories/AccountEditors.h"
#include "tests/directories/AccountsFixture.h"

using namespace directories_test;
using namespace vcl;

namespace {

// Fixture for both editors on the accounts fixture; TearDown puts back default editor services
// first, so a calculator set by one test never reaches the next.
class AccountEditorsTest : public AccountsTest {
protected:
    void TearDown() override
    {
        AccountEditorServices() = TAccountEditorServices();
        AccountsTest::TearDown();
    }
    // Counts directory entries of one class code; tests compare counts before and after to show
    // that an editor stored nothing.
    size_t Count(uint32_t classCode) const
    {
        size_t n = 0;
        for (const auto& [id, e] : db->PartitionEntries(kelbo::kPartDirectories))
            n += e->ClassCode() == classCode;
        return n;
    }
    // Chooses the item of the currency as the user would.
    static void ChooseCurrency(TComboBox& box, const std::vector<kelbo::TCurrency>& list, uint64_t id)
    {
        // Index i of the list is taken as index i of the box, so the list must be the one the
        // editor filled the box from; an id not in the list chooses nothing.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Id() == id)
                hooks::ChooseItem(box, static_cast<int>(i));
    }
    // Runs the account editor on the id with the answer; returns Execute's result.
    uint64_t EditAccount(uint64_t id, std::function<void(TFormEditAccount&)> answer)
    {
        // The answer is queued before Execute, which shows the editor modally; the hook hands the
        // shown form to the answer, whose modal result ends Execute.
        hooks::AnswerModal([&](TForm& f) { answer(dynamic_cast<TFormEditAccount&>(f)); });
        TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(owner));
        return editor->Execute(id);
    }
    uint64_t EditGroup(uint64_t id, std::function<void(TFormEditAccGroup&)> answer)
    {
        hooks::AnswerModal([&](TForm& f) { answer(dynamic_cast<TFormEditAccGroup&>(f)); });
        TObjectPtr<TFormEditAccGroup> editor(new TFormEditAccGroup(owner));
        return editor->Execute(id);
    }
};

TEST_F(AccountEditorsTest, NewAccountOpensWithDefaultsAndStoresWhatWasEntered)
{
    const uint64_t dollar = Currency(u"USD");
    const uint64_t bank = Group(u"Bank", euro);
    const std::u16string euroName = StoredCurrencyName(euro);
    // Id 0 opens the editor on a new account; the returned id is that of the stored account.
    const uint64_t id = EditAccount(0, [&](TFormEditAccount& e) {
        EXPECT_EQ(e.EdName->Text(), u"");
        EXPECT_EQ(e.CBCurrency->Text(), euroName);
        EXPECT_EQ(e.CBGroup->ItemIndex(), 0);
        EXPECT_EQ(e.CBGroup->Text(), u"<none>");
        EXPECT_EQ(e.EdInitialBalance->Text(), db->FormatAmount(0, euro, false));
        EXPECT_FALSE(e.CBHideAccount->Checked());
        EXPECT_EQ(e.Account().icon, 0);
        e.EdName->SetText(u"Savings");
        e.MComment->SetText(u"For the roof");
        e.EdInitialBalance->SetText(db->FormatAmount(1234.5, dollar, false));
        e.CBHideAccount->SetChecked(true);
        hooks::ChooseItem(*e.CBGroup, 1);
        ChooseCurrency(*e.CBCurrency, e.Currencies(), dollar);
        e.SetModalResult(mrOk);
    });
    ASSERT_NE(id, 0u);
    // A new account is stored in an add step of the undo history.
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
    const kelbo::TAccount a = StoredAccount(id);
    EXPECT_EQ(a.name, u"Savings");
    EXPECT_EQ(a.comment, u"For the roof");
    EXPECT_DOUBLE_EQ(a.initialBalance, 1234.5);
    // The hide box was checked, so the account is stored with shown 0.
    EXPECT_EQ(a.shown, 0);
    EXPECT_EQ(a.groupId, bank);
    EXPECT_EQ(a.currencyId, dollar);
    EXPECT_EQ(a.Owner(), 0u);
}

TEST_F(AccountEditorsTest, AnInitialBalanceThatIsNoAmountIsNeverStoredAsZero)
{
    const size_t before = Count(kelbo::kAccountCode);
    // Two answers in turn: the text typed with OK, then what the user does after the
    // message.
    auto run = [&](const std::u16string& typed, std::function<void(TFormEditAccount&)> then) {
        hooks::AnswerModal([typed](TForm& f) {
            auto& e = dynamic_cast<TFormEditAccount&>(f);
            e.EdName->SetText(u"Cash box");
            e.EdInitialBalance->SetText(typed);
            EXPECT_NE(e.EdInitialBalance->Color(), clDefault) << "marked as typed";
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("account-editor-refused-amount.png")));
            e.SetModalResult(mrOk);
        });
        hooks::AnswerMessage(mrOk);
        hooks::AnswerModal([then](TForm& f) { then(dynamic_cast<TFormEditAccount&>(f)); });
        TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(owner));
        return editor->Execute(0);
    };
    // "abc" and OK: the editor says so and stays; cancelled then, nothing is stored.
    EXPECT_EQ(run(u"abc", [](TFormEditAccount& e) { e.SetModalResult(mrCancel); }), 0u);
    EXPECT_EQ(Count(kelbo::kAccountCode), before);
    ASSERT_FALSE(hooks::ShownMessages().empty());
    // The message quotes the refused text, here "abc" with its quotes.
    EXPECT_NE(hooks::ShownMessages().back().Text.find(u"\"abc\""), std::u16string::npos);
    // Corrected after the message, the typed amount is stored.
    const uint64_t id = run(u"1.2.3", [](TFormEditAccount& e) {
        e.EdInitialBalance->SetText(u"250.75");
        e.SetModalResult(mrOk);
    });
    ASSERT_NE(id, 0u);
    EXPECT_DOUBLE_EQ(StoredAccount(id).initialBalance, 250.75);
}

TEST_F(AccountEditorsTest, EditingReadsBackEveryFieldAndStoresInAnEditStep)
{
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t id = Account(u"Card", euro, bank, -20.25, 0, u"Visa");
    // The stamp before the edit, to show below that OK stores the entry again.
    const uint64_t stampBefore = db->FindEntry(id, kelbo::kPartDirectories)->Stamp();
    const uint64_t result = EditAccount(id, [&](TFormEditAccount& e) {
        EXPECT_EQ(e.EdName->Text(), u"Card");
        EXPECT_EQ(e.MComment->Text(), u"Visa");
        EXPECT_EQ(e.CBGroup->Text(), u"Bank");
        // Checked because the account was made with 0 as its shown argument.
        EXPECT_TRUE(e.CBHideAccount->Checked());
        EXPECT_EQ(e.EdInitialBalance->Text(), db->FormatAmount(-20.25, euro, false));
        e.MComment->SetText(u"Visa card");
        e.SetModalResult(mrOk);
    });
    EXPECT_EQ(result, id);
    // Editing an existing account is recorded as an edit step, not an add.
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    EXPECT_EQ(StoredAccount(id).comment, u"Visa card");
    const kelbo::TAccount a = StoredAccount(id);
    EXPECT_EQ(a.name, u"Card");
    EXPECT_EQ(a.groupId, bank);
    EXPECT_EQ(a.shown, 0);
    EXPECT_DOUBLE_EQ(a.initialBalance, -20.25);
    EXPECT_NE(db->FindEntry(id, kelbo::kPartDirectories)->Stamp(), stampBefore) << "stored again under a new stamp";

    // Cancel changes nothing.
    EXPECT_EQ(EditAccount(id, [](TFormEditAccount& e) {
                  e.EdName->SetText(u"Changed");
                  e.SetModalResult(mrCancel);
              }),
              0u);
    EXPECT_EQ(StoredAccount(id).name, u"Card");
}

TEST_F(AccountEditorsTest, HiddenCurrencyOfTheEntryIsKept)
{
    // This currency is the hidden one, and both the account and the group are made in it.
    const uint64_t old = Currency(u"DEM", 0);
    const uint64_t account = Account(u"Old savings", old, 0, 1);
    const uint64_t group = Group(u"Old bank", old);
    EXPECT_EQ(EditAccount(account,
                          [&](TFormEditAccount& e) {
                              // The editor still shows the entry's own currency, and OK keeps its
                              // id.
                              EXPECT_EQ(e.CBCurrency->Text(), u"DEM");
                              e.SetModalResult(mrOk);
                          }),
              account);
    EXPECT_EQ(StoredAccount(account).currencyId, old);
    EXPECT_EQ(EditGroup(group,
                        [&](TFormEditAccGroup& e) {
                            EXPECT_EQ(e.CBCurrency->Text(), u"DEM");
                            e.SetModalResult(mrOk);
                        }),
              group);
    EXPECT_EQ(StoredGroup(group).currencyId, old);
    // A new account does not offer the hidden currency.
    EditAccount(0, [&](TFormEditAccount& e) {
        // Every offered currency must differ from the hidden one.
        for (const kelbo::TCurrency& c : e.Currencies())
            EXPECT_NE(c.Id(), old);
        e.SetModalResult(mrCancel);
    });
}

TEST_F(AccountEditorsTest, UnknownIdsAreRefusedWithoutStoringAnything)
{
    const uint64_t group = Group(u"Bank", euro);
    const uint64_t account = Account(u"Card", euro, 0, 0);
    const size_t accounts = Count(kelbo::kAccountCode), groups = Count(kelbo::kAccGroupCode);
    // No dialog opens (a modal without an answer would fail the test).
    struct Case {
        const char* what;
        uint64_t id;
        bool group;
    } cases[] = {
        {"no such account", 987654, false},
        {"a group's id in the account editor", group, false},
        {"no such group", 987654, true},
        {"an account's id in the group editor", account, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting at 1, the result passes the check below only if Execute really returns 0.
        uint64_t result = 1;
        if (c.group) {
            TObjectPtr<TFormEditAccGroup> editor(new TFormEditAccGroup(owner));
            result = editor->Execute(c.id);
        } else {
            TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(owner));
            result = editor->Execute(c.id);
        }
        EXPECT_EQ(result, 0u);
    }
    EXPECT_EQ(Count(kelbo::kAccountCode), accounts);
    EXPECT_EQ(Count(kelbo::kAccGroupCode), groups);
}

TEST_F(AccountEditorsTest, RemovedGroupReadsAsNone)
{
    const uint64_t group = Group(u"Gone", euro);
    const uint64_t account = Account(u"Card", euro, group, 0);
    // The removal runs inside a delete undo step, and the account still names the removed group.
    db->BeginUndoStep(kelbo::ukDelete);
    ASSERT_TRUE(db->RemoveEntry(kelbo::kPartDirectories, group));
    EditAccount(account, [](TFormEditAccount& e) {
        EXPECT_EQ(e.CBGroup->ItemIndex(), 0);
        e.SetModalResult(mrOk);
    });
    EXPECT_EQ(StoredAccount(account).groupId, 0u);
}

TEST_F(AccountEditorsTest, ReadOnlyGroupOfAnotherUserDisablesOk)
{
    const uint64_t user = User(u"Ann");
    // Locked is the read-only group of another user, made before the login; Open is not read-only.
    Group(u"Locked", euro, u"", 0, 1);
    Group(u"Open", euro);
    LoginAs(user);
    EditAccount(0, [](TFormEditAccount& e) {
        TBitBtn& ok = *e.FrameAccessRestrictions1->BtOk;
        EXPECT_TRUE(ok.Enabled());
        struct Step {
            const char* group;
            bool ok;
        } steps[] = {{"Locked", false}, {"<none>", true}, {"Locked", false}, {"Open", true}};
        // Choosing Locked disables OK and any other choice enables it again; Locked comes twice so
        // the state is shown to follow each choice, not only the first.
        for (const Step& s : steps) {
            SCOPED_TRACE(s.group);
            // Finds the item by its caption and chooses it as the user would.
            for (int i = 0; i < e.CBGroup->Items().Count(); ++i)
                if (e.CBGroup->Items()[i] == rtl::FromUtf8(s.group))
                    hooks::ChooseItem(*e.CBGroup, i);
            EXPECT_EQ(ok.Enabled(), s.ok);
        }
        e.SetModalResult(mrCancel);
    });
}

TEST_F(AccountEditorsTest, OperatorKeysOpenTheCalculator)
{
    std::vector<std::pair<double, char16_t>> calls;
    double answer = 0;
    bool accept = false;
    // The hook records the value and key it gets, writes the preset answer back and returns
    // accept, which tells the editor whether to take the value.
    AccountEditorServices().calculator = [&](TForm*, double& value, char16_t key) {
        calls.push_back({value, key});
        value = answer;
        return accept;
    };
    EditAccount(0, [&](TFormEditAccount& e) {
        TButtonedEdit& edit = *e.EdInitialBalance;
        edit.SetText(u"");
        // On an empty edit a minus is taken as the sign, and no calculator opens.
        hooks::TypeText(edit, u"-");
        EXPECT_EQ(edit.Text(), u"-") << "a minus sign typed first is the sign";
        EXPECT_TRUE(calls.empty());
        edit.SetText(u"100");
        // Caret after "100"; the operator key opens the calculator with the current amount 100 and
        // the key itself.
        edit.SetSelStart(3);
        hooks::TypeText(edit, u"+");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_DOUBLE_EQ(calls[0].first, 100);
        EXPECT_EQ(calls[0].second, u'+');
        EXPECT_EQ(edit.Text(), u"100") << "cancelled: the key does not reach the edit";
        // Accepted now: "*" opens the calculator, which answers 150, and the edit shows 150 in
        // euro's format.
        accept = true;
        answer = 150;
        edit.SetSelStart(3);
        hooks::TypeText(edit, u"*");
        EXPECT_EQ(edit.Text(), db->FormatAmount(150, euro, false));
        // The right button opens the calculator too, with key 0 since no key was typed.
        edit.ClickRightButton();
        EXPECT_EQ(calls.back().second, 0);
        e.SetModalResult(mrCancel);
    });
}

TEST_F(AccountEditorsTest, GroupMadeOnTheSpotIsListedNotChosenAndStays)
{
    const uint64_t bank = Group(u"Bank", euro);
    EditAccount(0, [&](TFormEditAccount& e) {
        hooks::ChooseItem(*e.CBGroup, 1);
        // Queued for the group editor that CBAddGroup opens from inside this editor; it names the
        // group Cards and presses OK.
        hooks::AnswerModal([](TForm& f) {
            auto& g = dynamic_cast<TFormEditAccGroup&>(f);
            g.EdName->SetText(u"Cards");
            g.SetModalResult(mrOk);
        });
        e.CBAddGroup->Click();
        EXPECT_EQ(e.CBGroup->Items().Count(), 3);
        EXPECT_EQ(e.CBGroup->Text(), u"Bank") << "the choice made stays";
        EXPECT_EQ(e.Account().groupId, bank);
        e.SetModalResult(mrCancel);
    });
    // Bank and Cards, the latter stored by the group editor while the account editor was open.
    EXPECT_EQ(Count(kelbo::kAccGroupCode), 2u) << "the new group stays after Cancel";
}

TEST_F(AccountEditorsTest, GroupEditorReadsBackAndStores)
{
    const uint64_t dollar = Currency(u"USD");
    const uint64_t id = EditGroup(0, [&](TFormEditAccGroup& e) {
        EXPECT_EQ(e.EdName->Text(), u"");
        // A new group's currency starts on euro, read through the index the box shows.
        EXPECT_EQ(e.Currencies()[static_cast<size_t>(e.CBCurrency->ItemIndex())].Id(), euro);
        e.EdName->SetText(u"Travel");
        e.MComment->SetText(u"Trips abroad");
        ChooseCurrency(*e.CBCurrency, e.Currencies(), dollar);
        e.SetModalResult(mrOk);
    });
    ASSERT_NE(id, 0u);
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
    kelbo::TAccGroup g = StoredGroup(id);
    EXPECT_EQ(g.name, u"Travel");
    EXPECT_EQ(g.comment, u"Trips abroad");
    EXPECT_EQ(g.currencyId, dollar);
    // An OK that changed nothing stores nothing.
    EXPECT_EQ(EditGroup(id, [](TFormEditAccGroup& e) { e.SetModalResult(mrOk); }), id);
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
    EXPECT_EQ(StoredGroup(id).name, u"Travel");
    EXPECT_EQ(EditGroup(id, [](TFormEditAccGroup& e) {
                  e.MComment->SetText(u"Trips");
                  e.SetModalResult(mrOk);
              }),
              id);
    // A changed comment makes OK store an edit step.
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    EXPECT_EQ(StoredGroup(id).comment, u"Trips");
}

TEST_F(AccountEditorsTest, Pictures)
{
    const uint64_t bank = Group(u"Bank accounts", euro, u"Everything at the bank");
    const uint64_t account = Account(u"Checking", euro, bank, 1520.4, 1, u"Main account\nSalary comes here");
    EditAccount(account, [&](TFormEditAccount& e) {
        // Both editors are pictured on filled entries and then cancelled, so nothing is stored.
        EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("account-editor.png")));
        e.SetModalResult(mrCancel);
    });
    EditGroup(bank, [&](TFormEditAccGroup& e) {
        EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("account-group-editor.png")));
        e.SetModalResult(mrCancel);
    });
}

} // namespace
