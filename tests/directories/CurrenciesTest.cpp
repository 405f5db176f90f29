// The currencies window, the currency editor and the exchange-rate editor: search,
// buttons, what Delete refuses, what the editors store back, the rate download seen
// from the window, the account editor's currency button, and pictures.
#include "app/Parts.h"
#include "directories/AccountEditors.h"
#include "directories/CurrenciesForm.h"
#include "model/Budgets.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "tests/directories/AccountsFixture.h"
#include "tests/shell/ShellTest.h"
#include "tests/support/FakeHttpsServer.h"


using namespace directories_test;
using namespace vcl;
using kelbo::TCurrency;

namespace {

// The request path the fake server answers on. The download fixture points the service address at
// it, and the download tests expect each request target to be this path followed by "?currencies="
// and the pairs asked for.
const char kPath[] = "/downloads/quotes.php";

// Every dialog here is opened by a helper that registers its answer with hooks::AnswerModal before
// calling Execute. The answer runs while the dialog is modal, so it must either close the dialog
// itself or let the helper close it.
class CurrenciesTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // The new database's currency comes from the locale: give it a fixed face.
        TCurrency base = StoredCurrency(euro);
        base.name = u"Euro";
        base.symbol = u"\u20AC";
        base.SetCode(u"EUR");
        Restore(base);
        // Dropping the history means every test starts with nothing to undo. The checks on CanUndo
        // being ukNone and on UndoStepNumber rely on that.
        db->ClearUndoHistory();
    }
    // Stores a changed copy of a stored currency.
    void Restore(const TCurrency& c)
    {
        // The step is opened before the store, and callers clear the history afterwards, so this
        // step never shows up in a test's undo checks.
        db->BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<TCurrency>(c);
        // A zero id means the store failed. Because this ASSERT sits inside a void helper, it ends
        // only this helper; the test carries on and is marked as failed.
        ASSERT_NE(db->StoreEntry(e, kelbo::CurrentStamp()), 0u);
    }
    void TearDown() override
    {
        // Tests replace the currencies and calculator services with lambdas that capture their own
        // locals by reference. Resetting to a default-constructed value stops those lambdas from
        // reaching later tests.
        AccountEditorServices() = TAccountEditorServices();
        AccountsTest::TearDown();
    }

    // Stores a currency whose symbol equals its code. A shown of 0 hides it: hidden rows come last
    // in the window and the rate editor leaves them out. Marked sets autoUpdate, so the download
    // asks for its rate. Locked sets reserved23, which the window refuses to delete.
    uint64_t Cur(const std::u16string& name, const std::u16string& code, uint8_t shown = 1, uint8_t marked = 0,
                 uint8_t locked = 0)
    {
        TCurrency c;
        c.name = name;
        c.symbol = code;
        c.SetCode(code);
        c.shown = shown;
        c.autoUpdate = marked;
        c.reserved23 = locked;
        const uint64_t id = Store(c);
        db->ClearUndoHistory();
        return id;
    }
    // Returns a default-constructed currency when the id is missing or names another kind of
    // entry. Checks made after a delete or on a wrong id then compare default fields instead of
    // dereferencing null.
    TCurrency StoredCurrency(uint64_t id) const
    {
        const kelbo::TBaseEntry* e = db->FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kCurrencyCode)
            return TCurrency();
        TCurrency c = *static_cast<const TCurrency*>(e);
        c.LoadTexts(*db);
        return c;
    }
    // Runs the window; the answer acts on it while it is shown, then it closes.
    void Run(std::function<void(TFormCurrencies&)> answer)
    {
        // After the answer, mrCancel ends Execute, so the answer itself must not close the window.
        // Capturing answer by reference is sound because Execute returns before Run does.
        hooks::AnswerModal([&](TForm& f) {
            answer(dynamic_cast<TFormCurrencies&>(f));
            f.SetModalResult(mrCancel);
        });
        // Each Run builds a fresh window and frees it on return, so the search text and any typed
        // letters never carry over between runs.
        TObjectPtr<TFormCurrencies> window(new TFormCurrencies(owner));
        window->Execute();
    }
    uint64_t EditCurrency(uint64_t id, std::function<void(TFormEditCurrency&)> answer)
    {
        // Unlike Run, nothing closes the editor after the answer, so each answer must set mrOk or
        // mrCancel itself. The tests below show the result is the stored id, or 0 after a cancel,
        // a refused code or an id that names no currency.
        hooks::AnswerModal([&](TForm& f) { answer(dynamic_cast<TFormEditCurrency&>(f)); });
        TObjectPtr<TFormEditCurrency> editor(new TFormEditCurrency(owner));
        return editor->Execute(id);
    }
    void EditRates(std::function<void(TFormExchangeRate&)> answer)
    {
        // The editor is closed with mrCancel because it stores each valid rate as it is typed, not
        // on OK. The tests check the database while the dialog is still open.
        hooks::AnswerModal([&](TForm& f) {
            answer(dynamic_cast<TFormExchangeRate&>(f));
            f.SetModalResult(mrCancel);
        });
        TObjectPtr<TFormExchangeRate> editor(new TFormExchangeRate(owner));
        editor->Execute();
    }
    static std::vector<std::u16string> Names(const TFormCurrencies& w)
    {
        std::vector<std::u16string> names;
        for (const TCurrency& c : w.Rows())
            names.push_back(c.name);
        return names;
    }
    static void Select(TFormCurrencies& w, uint64_t id)
    {
        // This relies on the list's items being in the same order as Rows(). The click goes
        // through the list, so the window's own selection handling runs and the buttons follow.
        for (size_t i = 0; i < w.Rows().size(); ++i)
            if (w.Rows()[i].Id() == id) {
                hooks::ClickItem(*w.LBCurrencies, static_cast<int>(i));
                return;
            }
        ADD_FAILURE() << "no row of " << id;
    }
    static int ComboIndex(const TFormExchangeRate& e, uint64_t id)
    {
        // Both exchange-rate combos are filled from Currencies() in the same order, so one index
        // serves either list. It is -1 when the currency is not offered, for example a hidden one.
        for (size_t i = 0; i < e.Currencies().size(); ++i)
            if (e.Currencies()[i].Id() == id)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(CurrenciesTest, SearchFindsNamesAndCodesInAnyCase)
{
    // The search matches case-insensitively on name or code. For "US": Moon coin matches by its
    // code MUS, Russian Ruble and Rusty by "us" inside the name, and US Dollar by both. Euro and
    // Pound match neither, which leaves the four rows checked below.
    Cur(u"US Dollar", u"USD");
    Cur(u"Russian Ruble", u"RUB");
    Cur(u"Pound", u"GBP");
    Cur(u"Moon coin", u"MUS");
    // The 0 hides Rusty, so it is listed after the shown currencies even though its name sorts
    // before US Dollar.
    Cur(u"Rusty", u"RSY", 0);
    using Names_ = std::vector<std::u16string>;
    Run([&](TFormCurrencies& w) {
        // Shown currencies by name, then hidden ones.
        EXPECT_EQ(Names(w), (Names_{u"Euro", u"Moon coin", u"Pound", u"Russian Ruble", u"US Dollar", u"Rusty"}));
        EXPECT_EQ(w.LBCurrencies->ItemIndex(), 0);
        EXPECT_FALSE(w.EdSearch->RightButton().Visible);
        for (const char16_t* search : {u"US", u"us", u"uS"}) {
            // Each round starts from an empty search with row 2 selected. The ItemIndex check then
            // proves that the refill moved the selection back to the first row rather than keeping
            // the old index.
            w.EdSearch->SetText(u"");
            hooks::ClickItem(*w.LBCurrencies, 2);
            hooks::TypeText(*w.EdSearch, search);
            EXPECT_EQ(Names(w), (Names_{u"Moon coin", u"Russian Ruble", u"US Dollar", u"Rusty"}));
            EXPECT_EQ(w.LBCurrencies->ItemIndex(), 0) << "the first row after each refill";
            EXPECT_TRUE(w.EdSearch->RightButton().Visible);
        }
        w.EdSearch->SetText(u"zzz");
        EXPECT_TRUE(w.Rows().empty());
        EXPECT_FALSE(w.BtEdit->Enabled());
        EXPECT_FALSE(w.BtDel->Enabled());
        w.EdSearch->ClickRightButton();
        EXPECT_EQ(w.EdSearch->Text(), u"");
        EXPECT_EQ(w.Rows().size(), 6u);
        EXPECT_FALSE(w.EdSearch->RightButton().Visible);
    });
}

TEST_F(CurrenciesTest, ButtonsFollowTheSelectedRow)
{
    const uint64_t locked = Cur(u"Locked", u"LCK", 1, 0, 1);
    const uint64_t hidden = Cur(u"Hidden", u"HDN", 0);
    const uint64_t dollar = Cur(u"US Dollar", u"USD");
    Run([&](TFormCurrencies& w) {
        Select(w, locked);
        EXPECT_FALSE(w.BtDel->Enabled());
        EXPECT_TRUE(w.BtEdit->Enabled());
        // The caption names what the button would do: a shown currency offers Disable, a hidden
        // one Enable.
        EXPECT_EQ(w.BtEnable->Caption(), u"Disable");
        // The Delete key does nothing on a locked currency (a box would fail the test).
        hooks::PressKey(*w.LBCurrencies, VK_DELETE);
        EXPECT_NE(db->FindEntry(locked, kelbo::kPartDirectories), nullptr);
        Select(w, hidden);
        EXPECT_TRUE(w.BtDel->Enabled());
        EXPECT_EQ(w.BtEnable->Caption(), u"Enable");

        // Enable stores the flag in an edit step and puts the selection on the first row.
        w.BtEnableClick();
        EXPECT_EQ(StoredCurrency(hidden).shown, 1);
        EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
        EXPECT_EQ(w.LBCurrencies->ItemIndex(), 0);

        // Set default takes effect at once, without an undo step.
        const uint32_t steps = db->UndoStepNumber();
        Select(w, dollar);
        w.BtSetDefaultClick();
        EXPECT_EQ(db->DefaultCurrencyId, dollar);
        EXPECT_EQ(db->UndoStepNumber(), steps);

        // A key released over the list acts only when it was pressed there.
        WORD enter = VK_RETURN;
        // Called directly, without a key-down on the list, so it must open nothing; no modal
        // answer is registered at this point.
        w.LBCurrenciesKeyUp(enter);
        // Registered only now, for the real key press that follows. The editor must open on the
        // selected row, the US Dollar just made the default.
        hooks::AnswerModal([&](TForm& e) {
            EXPECT_EQ(dynamic_cast<TFormEditCurrency&>(e).EdCode->Text(), u"USD");
            e.SetModalResult(mrCancel);
        });
        hooks::PressKey(*w.LBCurrencies, VK_RETURN);
    });
}

TEST_F(CurrenciesTest, ThePlaceholderRowOfAnEmptyDirectory)
{
    // Removing the only currency and zeroing both the default in force and the file's default
    // leaves the directory empty.
    db->BeginUndoStep(kelbo::ukDelete);
    ASSERT_TRUE(db->RemoveEntry(kelbo::kPartDirectories, euro));
    db->DefaultCurrencyId = 0;
    db->header.defaultCurrency = 0;
    db->ClearUndoHistory();
    Run([&](TFormCurrencies& w) {
        ASSERT_EQ(w.Rows().size(), 1u);
        EXPECT_EQ(w.Rows()[0].Id(), 0u);
        EXPECT_EQ(w.Rows()[0].name, u"<none>");
        // Edit stays enabled on the placeholder because Edit adds a currency there. Delete, Set
        // default and Enable have no currency to act on.
        EXPECT_TRUE(w.BtEdit->Enabled());
        EXPECT_FALSE(w.BtDel->Enabled());
        EXPECT_FALSE(w.BtSetDefault->Enabled());
        EXPECT_FALSE(w.BtEnable->Enabled());
        // Called anyway, they do nothing (no box, no step, no default).
        w.BtDelClick();
        w.BtSetDefaultClick();
        w.BtEnableClick();
        EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
        EXPECT_EQ(db->DefaultCurrencyId, 0u);
        // Edit on it makes a new currency.
        hooks::AnswerModal([&](TForm& f) {
            auto& e = dynamic_cast<TFormEditCurrency&>(f);
            EXPECT_EQ(e.EdFullName->Text(), u"");
            EXPECT_TRUE(e.CBDefault->Checked()) << "no default currency is set";
            e.EdFullName->SetText(u"Franc");
            e.EdCode->SetText(u"CHF");
            e.SetModalResult(mrOk);
        });
        w.BtEditClick();
        // An add step rather than an edit step, since no stored currency stood behind the
        // placeholder.
        EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
        EXPECT_EQ(Names(w), std::vector<std::u16string>{u"Franc"});
        EXPECT_EQ(db->DefaultCurrencyId, w.Rows()[0].Id());
    });
}

// The list draws its rows itself; their texts are the currencies' names, so letters
// typed into the list select a currency as in every desktop list: the first after the
// row selected that begins with the letter (with the shift key too), round from the
// top; the buttons follow the row. On the desktop, with real keys into the shown window (a fresh window
// each time: the list remembers the letters typed within the desktop's interval).
TEST_F(CurrenciesTest, OnTheDesktopTypedLettersSelectACurrency)
{
    Cur(u"US Dollar", u"USD");
    Cur(u"Russian Ruble", u"RUB");
    Cur(u"Pound", u"GBP");
    Cur(u"Rusty", u"RSY", 0);
    // clicked indexes the list as it is filled: Euro 0, Pound 1, Russian Ruble 2, US Dollar 3,
    // hidden Rusty 4. Traced: after US Dollar at 3, the next row starting with r is Rusty at 4.
    // For p nothing follows 3, so the search wraps to Pound at 1. For x nothing matches, so the
    // clicked Pound stays selected.
    const struct {
        const char* what;
        int clicked; // the row clicked first
        const char16_t* typed;
        const char16_t* selected;
    } cases[] = {
        {"r", 0, u"r", u"Russian Ruble"},
        {"U, with the shift key", 0, u"U", u"US Dollar"},
        {"r after US Dollar: the hidden Rusty below it", 3, u"r", u"Rusty"},
        {"p after US Dollar, from the top", 3, u"p", u"Pound"},
        {"a letter no currency begins with", 1, u"x", u"Pound"},
    };
    // Each case runs in its own window (see Run), so letters typed in an earlier case cannot join
    // the ones typed now.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> items;
        std::u16string selected = u"(none)";
        std::u16string enable;
        Run([&](TFormCurrencies& w) {
            TListBox& list = *w.LBCurrencies;
            for (int i = 0; i < list.Items().Count(); ++i)
                items.push_back(list.Items().Get(i));
            hooks::TDesktopSession desktop;
            ASSERT_TRUE(hooks::ShowOnDesktop(w, testing_support::kGuardMs));
            const TRect row = list.ItemRect(c.clicked);
            // The click lands 20 pixels in from the row's left edge, at its vertical middle, well
            // inside the row the case names.
            hooks::DesktopClick(list, row.Left + 20, (row.Top + row.Bottom) / 2);
            // The list must have focus, or the typed letters would go elsewhere. It must also show
            // the clicked row, since the letter search starts after it.
            ASSERT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents,
                                                   [&] { return list.Focused() && list.ItemIndex() == c.clicked; }));
            hooks::DesktopType(c.typed);
            hooks::ProcessDesktopEvents();
            // Selected() may be null. selected then keeps "(none)", which no case expects, so a
            // lost selection fails the check below.
            if (const TCurrency* row = w.Selected())
                selected = row->name;
            enable = w.BtEnable->Caption();
        });
        EXPECT_EQ(items, (std::vector<std::u16string>{u"Euro", u"Pound", u"Russian Ruble", u"US Dollar", u"Rusty"}))
            << "the rows carry the currencies' names";
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(enable, std::u16string(c.selected) == u"Rusty" ? u"Enable" : u"Disable")
            << "the buttons follow the row";
    }
}

TEST_F(CurrenciesTest, DeleteRefusesACurrencyInUse)
{
    // Two users, so one case can store an account only Bob may see and then open the window logged
    // in as Ann.
    const uint64_t bob = User(u"Bob");
    const uint64_t ann = User(u"Ann");
    // use puts the target currency into use in one way, refusal is the exact text of the expected
    // box, and asAnn opens the window logged in as Ann.
    struct Case {
        const char* what;
        std::function<void(uint64_t currency)> use;
        std::u16string refusal;
        bool asAnn = false;
    };
    const std::u16string byAccount = u"Can't delete currency, at least one account use it. Delete account(s) first.";
    const Case cases[] = {
        {"an account", [&](uint64_t c) { Account(u"Cash", c, 0, 0); }, byAccount},
        {"an account not shown", [&](uint64_t c) { Account(u"Old", c, 0, 0, 0); }, byAccount},
        {"an account hidden from the user",
         [&](uint64_t c) {
             kelbo::TAccount a;
             a.name = u"Bob's";
             a.currencyId = c;
             // Access is limited to Bob, yet the case expects Delete to be refused while Ann, who
             // cannot see this account, is logged in.
             a.SetAccess(0, 1, bob);
             Store(a);
         },
         byAccount, true},
        {"an account group", [&](uint64_t c) { Group(u"Bank", c); },
         u"Can't delete currency, at least one account group uses it."},
        {"a loan",
         [&](uint64_t c) {
             kelbo::TLoan l;
             l.currencyId = c;
             Store(l);
         },
         u"Can't delete currency, at least one loan uses it."},
        {"a budget",
         [&](uint64_t c) {
             kelbo::TBudget b;
             b.currencyId = c;
             Store(b);
         },
         u"Can't delete currency, at least one budget uses it."},
        {"a transaction's second currency",
         [&](uint64_t c) {
             kelbo::TTransaction t;
             // The transaction's account is in euro, so the target is referred to only as the
             // transaction's second currency.
             t.sourceAccountId = Account(u"Wallet", euro, 0, 0);
             t.sourceAmount = t.targetAmount = 5;
             t.currencyId = c;
             t.currencyAmount = 7;
             t.date = kelbo::ADate::Today();
             db->BeginUndoStep(kelbo::ukAdd);
             ASSERT_NE(db->AddTransaction(t), 0u);
         },
         u"Can't delete currency, at least one transaction uses it."},
        {"a schedule's second currency",
         [&](uint64_t c) {
             kelbo::TScheduledTransaction s;
             s.currencyId = c;
             Store(s);
         },
         u"Can't delete currency, at least one scheduled transaction uses it."},
        {"a user's default currency",
         [&](uint64_t c) {
             kelbo::TUser u;
             u.name = u"Carl";
             u.defaultCurrencyId = c;
             Store(u);
         },
         u"Can't delete currency, it is the default currency of a user."},
        {"the default in force", [&](uint64_t c) { db->DefaultCurrencyId = c; },
         u"Can't delete the default currency. Set another currency as the default first."},
        {"the file's default", [&](uint64_t c) { db->header.defaultCurrency = c; },
         u"Can't delete the default currency. Set another currency as the default first."},
    };
    // Counts the cases so each target gets its own name (Target A, Target B and so on), while all
    // share the code TGT.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both defaults are saved and restored around each case, because two cases overwrite them.
        // Left in place, every later case and the spare currency below would meet the default
        // refusal instead.
        const uint64_t previousDefault = db->DefaultCurrencyId, previousFile = db->header.defaultCurrency;
        const uint64_t target = Cur(u"Target " + std::u16string(1, static_cast<char16_t>(u'A' + n++)), u"TGT");
        c.use(target);
        if (c.asAnn)
            LoginAs(ann);
        // The case's own setup steps are dropped, so the CanUndo check after the window proves
        // that the refusal opened no step.
        db->ClearUndoHistory();
        Run([&](TFormCurrencies& w) {
            Select(w, target);
            ASSERT_TRUE(w.BtDel->Enabled());
            hooks::AnswerMessage(mrOk);
            w.BtDelClick();
            ASSERT_FALSE(hooks::ShownMessages().empty());
            EXPECT_EQ(hooks::ShownMessages().back().Text, c.refusal);
        });
        EXPECT_NE(db->FindEntry(target, kelbo::kPartDirectories), nullptr);
        EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
        if (c.asAnn)
            LoginAs(0);
        db->DefaultCurrencyId = previousDefault;
        db->header.defaultCurrency = previousFile;
    }

    // A currency nothing uses goes after a Yes, in a delete step.
    const uint64_t spare = Cur(u"Spare", u"SPR");
    Run([&](TFormCurrencies& w) {
        Select(w, spare);
        // First a No: the confirmation names the currency in quotes and the entry stays. Then a
        // Yes, given this time through the Delete key, removes it in a delete step and puts the
        // selection on the first row.
        hooks::AnswerMessage(mrNo);
        w.BtDelClick();
        EXPECT_EQ(hooks::ShownMessages().back().Text, u"Delete currency \"Spare\"?");
        EXPECT_NE(db->FindEntry(spare, kelbo::kPartDirectories), nullptr);
        hooks::AnswerMessage(mrYes);
        hooks::PressKey(*w.LBCurrencies, VK_DELETE);
        EXPECT_EQ(db->FindEntry(spare, kelbo::kPartDirectories), nullptr);
        EXPECT_EQ(db->CanUndo(), kelbo::ukDelete);
        EXPECT_EQ(w.LBCurrencies->ItemIndex(), 0);
    });
}

TEST_F(CurrenciesTest, TheAccountEditorsCurrencyButtonOpensTheWindowAndReloads)
{
    // The account editor opens the currencies window through this service. Here it opens the real
    // window, so the editor's reload after that window closes can be checked.
    AccountEditorServices().currencies = [](TForm* o) {
        TObjectPtr<TFormCurrencies> window(new TFormCurrencies(o));
        window->Execute();
    };
    // Three answers nest in the order their dialogs open: the account editor, then the currencies
    // window opened by BtCurrency, then the currency editor opened by Add. Each is registered just
    // before the action that opens its dialog.
    hooks::AnswerModal([&](TForm& f) {
        auto& e = dynamic_cast<TFormEditAccount&>(f);
        const size_t before = e.Currencies().size();
        hooks::AnswerModal([&](TForm& w) {
            hooks::AnswerModal([&](TForm& c) {
                auto& editor = dynamic_cast<TFormEditCurrency&>(c);
                editor.EdFullName->SetText(u"Yen");
                editor.EdCode->SetText(u"JPY");
                editor.SetModalResult(mrOk);
            });
            dynamic_cast<TFormCurrencies&>(w).BtAddClick();
            w.SetModalResult(mrCancel);
        });
        e.BtCurrency->Click();
        // The account editor's list grew by the Yen added in the window, so it reloaded once the
        // window closed.
        EXPECT_EQ(e.Currencies().size(), before + 1);
        EXPECT_EQ(e.CBCurrency->Items().IndexOf(u"Yen") >= 0, true);
        e.SetModalResult(mrCancel);
    });
    TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(owner));
    EXPECT_EQ(editor->Execute(0), 0u);
}

// ---- the currency editor -----------------------------------------------------------------

TEST_F(CurrenciesTest, CurrencyEditorStoresWhatWasEntered)
{
    // align maps to RBAlign and is stored as symbolPosition, and decimals maps to FormatSpin.
    // hidden is stored inverted as shown, and update is stored as autoUpdate.
    struct Case {
        const char* what;
        std::u16string name, symbol, code;
        int align;
        int decimals;
        bool hidden, update;
    };
    // A lower-case code is stored as typed and a one-character code is accepted. Latin-1 letters
    // fit the stored code, which a euro sign does not (see the next test). An editor left empty
    // still stores a currency.
    const Case cases[] = {
        {"lower-case code kept", u"Yen", u"\u00A5", u"jpy", 1, 0, false, true},
        {"a code of one character", u"Rand", u"R", u"Z", 0, 2, true, false},
        {"Latin-1 letters fit the stored code", u"\u00C9cu", u"\u00C9", u"\u00C9CU", 0, 4, false, false},
        {"everything empty", u"", u"", u"", 0, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t id = EditCurrency(0, [&](TFormEditCurrency& e) {
            // A new currency opens with the first alignment, two decimals and the default box
            // unchecked, since the euro is the default.
            EXPECT_EQ(e.RBAlign->ItemIndex(), 0);
            EXPECT_EQ(e.FormatSpin->Value(), 2);
            EXPECT_FALSE(e.CBDefault->Checked());
            e.EdFullName->SetText(c.name);
            e.EdSymbol->SetText(c.symbol);
            e.EdCode->SetText(c.code);
            e.RBAlign->SetItemIndex(c.align);
            e.FormatSpin->SetValue(c.decimals);
            e.CBHidden->SetChecked(c.hidden);
            e.CBUpdateExRate->SetChecked(c.update);
            e.SetModalResult(mrOk);
        });
        ASSERT_NE(id, 0u);
        EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
        const TCurrency s = StoredCurrency(id);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.symbol, c.symbol);
        EXPECT_EQ(s.GetCode(), c.code);
        EXPECT_EQ(s.symbolPosition, c.align);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_EQ(s.shown, c.hidden ? 0 : 1);
        EXPECT_EQ(s.autoUpdate, c.update ? 1 : 0);
        // Opened again, it shows what was stored.
        EditCurrency(id, [&](TFormEditCurrency& e) {
            EXPECT_EQ(e.EdCode->Text(), c.code);
            EXPECT_EQ(e.RBAlign->ItemIndex(), c.align);
            EXPECT_EQ(e.CBHidden->Checked(), c.hidden);
            e.SetModalResult(mrCancel);
        });
    }

    // More than 12 decimals open as 12 and are stored as 12; the locked flag stays.
    TCurrency precise;
    precise.name = u"Precise";
    // Stored directly, not through the editor, to give it more decimals than the spin box allows.
    // reserved23 is set to check that OK does not clear it.
    precise.decimals = 13;
    precise.reserved23 = 1;
    const uint64_t p = Store(precise);
    // OK on an existing currency returns that currency's own id, not a new one.
    EXPECT_EQ(EditCurrency(p, [](TFormEditCurrency& e) {
                  EXPECT_EQ(e.FormatSpin->Value(), 12);
                  e.SetModalResult(mrOk);
              }),
              p);
    EXPECT_EQ(StoredCurrency(p).decimals, 12);
    EXPECT_EQ(StoredCurrency(p).reserved23, 1);
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
}

TEST_F(CurrenciesTest, CurrencyEditorDefaultBoxCancelAndUnknownIds)
{
    // Editing the default shows the box checked; unchecking it keeps the default.
    EXPECT_EQ(EditCurrency(euro, [](TFormEditCurrency& e) {
                  EXPECT_TRUE(e.CBDefault->Checked());
                  // Unchecking the box on the current default does not take the default away; only
                  // checking it makes a currency the default.
                  e.CBDefault->SetChecked(false);
                  e.SetModalResult(mrOk);
              }),
              euro);
    EXPECT_EQ(db->DefaultCurrencyId, euro);
    // Add with the box checked makes the new currency the default at once.
    const uint64_t added = EditCurrency(0, [](TFormEditCurrency& e) {
        e.EdFullName->SetText(u"Krone");
        e.CBDefault->SetChecked(true);
        e.SetModalResult(mrOk);
    });
    EXPECT_EQ(db->DefaultCurrencyId, added);

    // Cancel after changes stores nothing and opens no step.
    const uint32_t steps = db->UndoStepNumber();
    // Cancel returns 0 even after a change, and the counter read just before shows that no step
    // was opened.
    EXPECT_EQ(EditCurrency(added, [](TFormEditCurrency& e) {
                  e.EdFullName->SetText(u"Changed");
                  e.SetModalResult(mrCancel);
              }),
              0u);
    EXPECT_EQ(StoredCurrency(added).name, u"Krone");
    EXPECT_EQ(db->UndoStepNumber(), steps);

    // An id that names no currency opens nothing and stores nothing.
    const uint64_t account = Account(u"Cash", euro, 0, 0);
    for (uint64_t id : {uint64_t{987654321}, account}) {
        TObjectPtr<TFormEditCurrency> editor(new TFormEditCurrency(owner));
        EXPECT_EQ(editor->Execute(id), 0u);
        EXPECT_EQ(db->FindEntry(987654321, kelbo::kPartDirectories), nullptr);
    }
}

TEST_F(CurrenciesTest, ACodeThatDoesNotFitIsRefusedNotCut)
{
    // OK with a code beyond the stored byte warns and keeps the dialog open.
    hooks::AnswerModal([&](TForm& f) {
        // The first answer runs while the dialog is open and leaves it open. The second answer
        // then acts on the same dialog, so a single Execute serves both.
        auto& e = dynamic_cast<TFormEditCurrency&>(f);
        e.EdFullName->SetText(u"Euro sign");
        // The euro sign does not fit the stored code, unlike Latin-1 letters. OK therefore shows a
        // warning containing "at most three", and the dialog stays open with mrNone.
        e.EdCode->SetText(u"\u20ACUR");
        hooks::AnswerMessage(mrOk);
        e.BtOk->Click();
        EXPECT_EQ(e.ModalResult(), mrNone);
        EXPECT_NE(hooks::ShownMessages().back().Text.find(u"at most three"), std::u16string::npos);
    });
    hooks::AnswerModal([&](TForm& f) {
        auto& e = dynamic_cast<TFormEditCurrency&>(f);
        e.EdCode->SetText(u"EUR");
        e.BtOk->Click();
    });
    TObjectPtr<TFormEditCurrency> editor(new TFormEditCurrency(owner));
    const uint64_t id = editor->Execute(0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(StoredCurrency(id).GetCode(), u"EUR");

    // A dialog closed with OK by other means stores nothing either.
    const uint32_t steps = db->UndoStepNumber();
    EXPECT_EQ(EditCurrency(id, [](TFormEditCurrency& e) {
                  // U+0100 is the first character past Latin-1, so it does not fit either. Setting
                  // the result directly skips the button, yet Execute still returns 0 and the
                  // stored code stays EUR.
                  e.EdCode->SetText(u"\u0100");
                  e.SetModalResult(mrOk);
              }),
              0u);
    EXPECT_EQ(StoredCurrency(id).GetCode(), u"EUR");
    EXPECT_EQ(db->UndoStepNumber(), steps);
}

// ---- the exchange-rate editor ------------------------------------------------------------

TEST_F(CurrenciesTest, RateEditorShowsAndStoresThePairsRate)
{
    const uint64_t usd = Cur(u"US Dollar", u"USD");
    Cur(u"Hidden", u"HDN", 0);
    const uint32_t steps = db->UndoStepNumber();
    EditRates([&](TFormExchangeRate& e) {
        // Only shown currencies, by name.
        ASSERT_EQ(e.Currencies().size(), 2u);
        EXPECT_EQ(e.CurrenciesList1->Items().Count(), 2);
        // The same currency on both sides: nothing to edit.
        EXPECT_FALSE(e.EdRateValue->Enabled());
        // The currencies are sorted by name, Euro before US Dollar. Choosing USD first and euro
        // second selects the pair USD to EUR, which has no stored rate yet, hence the 1 shown.
        hooks::ChooseItem(*e.CurrenciesList1, ComboIndex(e, usd));
        hooks::ChooseItem(*e.CurrenciesList2, ComboIndex(e, euro));
        EXPECT_TRUE(e.EdRateValue->Enabled());
        EXPECT_EQ(e.LbCode->Caption(), u"1 USD =");
        EXPECT_EQ(e.EdRateValue->Text(), u"1");
        e.EdRateValue->SetText(u"0.92");
        EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 0.92);
        EXPECT_EQ(e.EdRateValue->Font().Color(), clWindowText);

        // Text that is not a number above 0 turns red and stores nothing.
        for (const char16_t* bad : {u"abc", u"", u"0", u"-1", u"9x9", u"1.2.3", u"-"}) {
            // Each bad text turns the field red and leaves 0.92 stored. Empty text, zero, negative
            // numbers, a lone minus, and text with letters or two points are all refused.
            e.EdRateValue->SetText(bad);
            EXPECT_EQ(e.EdRateValue->Font().Color(), clRed) << rtl::ToUtf8(bad);
            EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 0.92) << rtl::ToUtf8(bad);
        }
        e.EdRateValue->SetText(u"0.92");
        EXPECT_EQ(e.EdRateValue->Font().Color(), clWindowText);

        // The other way round shows the inverse.
        hooks::ChooseItem(*e.CurrenciesList1, ComboIndex(e, euro));
        hooks::ChooseItem(*e.CurrenciesList2, ComboIndex(e, usd));
        EXPECT_EQ(e.LbCode->Caption(), u"1 EUR =");
        // This is the stored rate read the other way: 1 / 0.92 = 1.0869565217..., shown here
        // rounded to nine decimals.
        EXPECT_EQ(e.EdRateValue->Text(), u"1.086956522");
        hooks::ChooseItem(*e.CurrenciesList2, ComboIndex(e, euro));
        EXPECT_FALSE(e.EdRateValue->Enabled());
    });
    // All changes of one dialog are one step.
    EXPECT_EQ(db->UndoStepNumber(), steps + 1);
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    db->Undo();
    // Once undone, the pair has no stored rate and reads 1.0 again.
    EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 1.0);

    // A dialog that changes nothing leaves no step and keeps what Redo brings back.
    ASSERT_NE(db->CanRedo(), kelbo::ukNone);
    EditRates([&](TFormExchangeRate& e) {
        hooks::ChooseItem(*e.CurrenciesList1, ComboIndex(e, usd));
        e.EdRateValue->SetText(u"oops");
    });
    // The counter stays where the undo left it, so the invalid text opened no step.
    EXPECT_EQ(db->UndoStepNumber(), steps);
    EXPECT_NE(db->CanRedo(), kelbo::ukNone);
}

TEST_F(CurrenciesTest, RateEditorCalculator)
{
    const uint64_t usd = Cur(u"US Dollar", u"USD");
    std::vector<std::pair<double, char16_t>> calls;
    // Replaces the calculator service with one that records the value and key it receives, sets
    // the value to 2.5 and returns true. It captures calls by reference, which is why TearDown
    // resets the services.
    AccountEditorServices().calculator = [&](TForm*, double& value, char16_t key) {
        calls.emplace_back(value, key);
        value = 2.5;
        return true;
    };
    EditRates([&](TFormExchangeRate& e) {
        // Only the first list changes. The second stays on the euro that both lists start on, so
        // the pair is USD to EUR.
        hooks::ChooseItem(*e.CurrenciesList1, ComboIndex(e, usd));
        e.EdRateValue->SetText(u"1.5");
        // Typing + calls the calculator with the field's value 1.5 and the key. Its result 2.5 is
        // written to the field and stored at once.
        hooks::TypeText(*e.EdRateValue, u"+");
        EXPECT_EQ(e.EdRateValue->Text(), u"2.5");
        EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 2.5);
        // The right button calls it again with the field's current 2.5 and key 0, which becomes
        // the second recorded call.
        e.EdRateValue->ClickRightButton();
    });
    // This ASSERT comes first so that calls[1] is read only when two calls were recorded.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(1.5, u'+'));
    EXPECT_EQ(calls[1], std::make_pair(2.5, char16_t(0)));
}

// ---- the download seen from the window ---------------------------------------------------

class CurrenciesDownloadTest : public CurrenciesTest {
protected:
    // Adds a fake HTTPS server that the service address points at. The euro and a new US Dollar
    // are both marked for update, and the request checks show the window asking for USD against
    // EUR.
    void SetUp() override
    {
        CurrenciesTest::SetUp();
        // The fake server's authority becomes the trusted one, so connections to it pass
        // verification. A server signed by another authority is refused, as a test below shows.
        net::SetDefaultCaBundle(server.CaBundlePath());
        Settings::CSettingsStorage& settings = GetSettingsStorage();
        settings.WriteString(kExRatesSection, kKeyExRatesServiceUrl, rtl::FromUtf8(server.Url(kPath)));
        // Time-outs only as a last guard; a case about a time-out sets its own.
        settings.WriteInteger(kExRatesSection, kKeyExRatesConnectTimeout, testing_support::kGuardMs);
        settings.WriteInteger(kExRatesSection, kKeyExRatesTotalTimeout, testing_support::kGuardMs);
        TCurrency base = StoredCurrency(euro);
        base.autoUpdate = 1;
        Restore(base);
        usd = Cur(u"US Dollar", u"USD", 1, 1);
        db->ClearUndoHistory();
    }
    void TearDown() override
    {
        // Held requests are released before the server is destroyed. The trusted bundle is reset
        // so later tests no longer trust this server's authority.
        server.ReleaseHangs();
        net::SetDefaultCaBundle("");
        CurrenciesTest::TearDown();
    }
    void Answer(std::string body)
    {
        // The body is captured by value because the route outlives this call and serves every
        // later request until it is replaced.
        server.Route(kPath, [body](const testing_support::FakeRequest&, testing_support::FakeReply& reply) {
            reply.body = body;
            reply.contentType = "text/plain";
        });
    }
    // Clicks Download and runs the window's messages until the reply was handled.
    static void Download(TFormCurrencies& w)
    {
        // While the reply is pending, the window reports Downloading, disables the button and
        // shows the hourglass. All three are restored once the reply has been handled.
        w.BtDownloadExRates->Click();
        EXPECT_TRUE(w.Downloading());
        EXPECT_FALSE(w.BtDownloadExRates->Enabled());
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        EXPECT_TRUE(testing_support::PumpMessagesUntil([&] { return !w.Downloading(); }));
        EXPECT_TRUE(w.BtDownloadExRates->Enabled());
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }

    testing_support::FakeHttpsServer server;
    uint64_t usd = 0;
};

TEST_F(CurrenciesDownloadTest, RatesArriveAndFailuresAreListed)
{
    // One line per pair: the pair's two codes, a comma, then the rate.
    Answer("USDEUR,0.92\n");
    Run([&](TFormCurrencies& w) {
        const size_t shown = hooks::ShownMessages().size();
        Download(w);
        EXPECT_EQ(hooks::ShownMessages().size(), shown) << "every pair priced: no message";
        EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 0.92);
        EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
        EXPECT_EQ(server.Requests().back().target, std::string(kPath) + "?currencies=USDEUR");

        // The reply names the pair the other way round and gives no number, so the USDEUR asked
        // for gets no rate. Both of that pair's currencies are listed as "name (code)", and the
        // earlier 0.92 stays.
        Answer("EURUSD,n/a\n");
        hooks::AnswerMessage(mrOk);
        Download(w);
        EXPECT_EQ(hooks::ShownMessages().back().Text, u"Can't update:\n\nEuro (EUR)\nUS Dollar (USD)");
        EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 0.92);
    });
}

TEST_F(CurrenciesDownloadTest, ACurrencyWhoseCodeCannotBeAskedForIsNamed)
{
    // T$ is not letters only, so Token is left out of the query, which still asks for USDEUR
    // alone. Token is then named in the box.
    Cur(u"Token", u"T$", 1, 1); // shown and marked for update
    Answer("USDEUR,0.92\n");
    Run([&](TFormCurrencies& w) {
        hooks::AnswerMessage(mrOk);
        Download(w);
        EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 0.92) << "the others are asked for and stored";
        EXPECT_EQ(server.Requests().back().target, std::string(kPath) + "?currencies=USDEUR");
        ASSERT_FALSE(hooks::ShownMessages().empty());
        EXPECT_EQ(hooks::ShownMessages().back().Text,
                  u"No rate can be asked for a currency whose code is not letters only, such as EUR. Give these "
                  u"currencies their ISO code:\n\nToken (T$)");
    });
}

TEST_F(CurrenciesDownloadTest, FaultsShowTheirCodeAndChangeNothing)
{
    struct Case {
        const char* what;
        testing_support::Fault fault;
        std::u16string message;
        int totalMs = testing_support::kGuardMs; // the download's whole time-out
    };
    using testing_support::Fault;
    // Status errors show their HTTP code, and an unreadable body shows -7. Every connection-level
    // failure, including the time-out, shows -5.
    const Case cases[] = {
        {"status 500", Fault::Status(500), u"The exchange-rates service answered with an error (HTTP 500)."},
        {"status 503", Fault::Status(503), u"The exchange-rates service answered with an error (HTTP 503)."},
        {"status 404", Fault::Status(404), u"The exchange-rates service answered with an error (HTTP 404)."},
        {"garbage", Fault::GarbageBody(), u"The exchange-rates service sent a reply that cannot be read. (-7)"},
        {"not HTTP", Fault::GarbageReply(), u"Can't establish connection. (-5)"},
        {"dropped before the reply", Fault::DropBeforeReply(), u"Can't establish connection. (-5)"},
        {"dropped during the reply", Fault::DropMidBody(3), u"Can't establish connection. (-5)"},
        // The server never answers: the short time-out is certain to end the download.
        {"too slow", Fault::Hang(), u"Can't establish connection. (-5)", 1500},
    };
    Answer("USDEUR,0.92\n");
    Run([&](TFormCurrencies& w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case sets its fault on the path and writes its total time-out before
            // downloading; the hang case uses 1500 ms.
            server.AddFault(kPath, c.fault);
            GetSettingsStorage().WriteInteger(kExRatesSection, kKeyExRatesTotalTimeout, c.totalMs);
            hooks::AnswerMessage(mrOk);
            Download(w);
            EXPECT_EQ(hooks::ShownMessages().back().Text, c.message);
            // No fault stores a rate, which stays at 1.0, and none leaves a step to undo.
            EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 1.0);
            EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
        }
    });

    // A server whose certificate no trusted authority signed.
    testing_support::TestAuthority stranger("Not Trusted");
    testing_support::FakeHttpsServer::Options options;
    options.authority = &stranger;
    testing_support::FakeHttpsServer impostor(options);
    GetSettingsStorage().WriteString(kExRatesSection, kKeyExRatesServiceUrl, rtl::FromUtf8(impostor.Url(kPath)));
    Run([&](TFormCurrencies& w) {
        hooks::AnswerMessage(mrOk);
        Download(w);
        EXPECT_EQ(hooks::ShownMessages().back().Text, u"Can't establish connection. (-5)");
    });
    // The connection is refused before any request reaches the impostor.
    EXPECT_EQ(impostor.Requests().size(), 0u);
    EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 1.0);
}

TEST_F(CurrenciesDownloadTest, NoAddressSendsNothing)
{
    // With an empty address the click starts no download and shows a message, and the server
    // receives no request.
    GetSettingsStorage().WriteString(kExRatesSection, kKeyExRatesServiceUrl, u"");
    Run([&](TFormCurrencies& w) {
        hooks::AnswerMessage(mrOk);
        w.BtDownloadExRates->Click();
        EXPECT_FALSE(w.Downloading());
        EXPECT_NE(hooks::ShownMessages().back().Text.find(u"No exchange-rates service is set"), std::u16string::npos);
    });
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(CurrenciesDownloadTest, ClosingTheWindowDropsTheReply)
{
    server.AddFault(kPath, testing_support::Fault::Hang());
    Run([&](TFormCurrencies& w) {
        w.BtDownloadExRates->Click();
        // Waits until the server holds the request, so the window closes in the middle of the
        // download.
        ASSERT_TRUE(server.WaitForWaiting(1));
    });
    EXPECT_EQ(server.Waiting(), 1u) << "the server still holds the request: closing did not wait for it";
    // Processes whatever messages remain after the window is gone. Handling a late reply here must
    // neither show a box nor change anything.
    hooks::DrainMessages();
    // No box was shown (it would have failed the test) and nothing changed.
    EXPECT_DOUBLE_EQ(db->GetExRate(usd, euro), 1.0);
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// ---- from the main window, with pictures -------------------------------------------------

class CurrenciesFromTheMainWindow : public shell_test::ShellTest {};

TEST_F(CurrenciesFromTheMainWindow, PicturesOnTheDemoData)
{
    parts = ProgramParts();
    PlaceDemoDatabase();
    StartWith({u"--demo"});
    ASSERT_TRUE(GetDatabase().IsOpen());
    hooks::AnswerModal([&](TForm& f) {
        auto& w = dynamic_cast<TFormCurrencies&>(f);
        EXPECT_GE(w.Rows().size(), 2u);
        hooks::ClickItem(*w.LBCurrencies, 1);
        EXPECT_TRUE(hooks::RenderToPng(w, PicturePath("currencies-window.png")));
        hooks::AnswerModal([&](TForm& e) {
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("currency-editor.png")));
            e.SetModalResult(mrCancel);
        });
        w.BtEditClick();
        hooks::AnswerModal([&](TForm& e) {
            auto& rates = dynamic_cast<TFormExchangeRate&>(e);
            // Picks index 1 in the second list so the picture shows the rate between two different
            // currencies.
            hooks::ChooseItem(*rates.CurrenciesList2, 1);
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("exchange-rate-editor.png")));
            e.SetModalResult(mrCancel);
        });
        w.BtExRateClick();
        f.SetModalResult(mrCancel);
    });
    form->BtCurrencies->Click();
    // The main window's menu item opens the same window.
    hooks::AnswerModal([](TForm& f) {
        EXPECT_NE(dynamic_cast<TFormCurrencies*>(&f), nullptr);
        f.SetModalResult(mrCancel);
    });
    form->BtMenuCurrencies->Click();
}

TEST_F(CurrenciesFromTheMainWindow, TheStartupDownloadAppliesItsReplyOrStopsWithTheWindow)
{
    parts = ProgramParts();
    // Builds and saves a file holding EUR and USD, both marked for update. The program opens it at
    // start and asks for their rate.
    const std::u16string path = MakeDatabase("home.kbf");
    uint64_t dollar = 0, euro = 0;
    {
        // Scoped so this database object is gone before the program opens the same file.
        TDataBase db;
        ASSERT_EQ(db.Open(path), drDone);
        ASSERT_TRUE(db.Login(0));
        db.BeginUndoStep(kelbo::ukAdd);
        for (const std::u16string code : {u"EUR", u"USD"}) {
            auto c = std::make_unique<TCurrency>();
            c->name = code;
            c->SetCode(code);
            c->autoUpdate = 1;
            std::unique_ptr<kelbo::TBaseEntry> e = std::move(c);
            (code == u"EUR" ? euro : dollar) = db.AddEntry(e, 0, kelbo::CurrentStamp());
        }
        ASSERT_EQ(db.Save(), drDone);
    }
    testing_support::FakeHttpsServer server;
    net::SetDefaultCaBundle(server.CaBundlePath());
    std::string rateReply = "USDEUR,0.92\n";
    // rateReply is captured by reference, so later parts of the test change the reply just by
    // assigning to it.
    server.Route(kPath, [&rateReply](const testing_support::FakeRequest&, testing_support::FakeReply& reply) {
        reply.body = rateReply;
    });
    // Each start creates the program, points the service at the fake server, answers the login for
    // user 0, and starts. The download then runs without any click.
    auto start = [&] {
        parts.arguments = {path};
        Create();
        GetSettingsStorage().WriteString(kExRatesSection, kKeyExRatesServiceUrl, rtl::FromUtf8(server.Url(kPath)));
        AnswerLogin(0, u"");
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
    };
    start();
    // Pumps until the rate moves off 1.0, then checks that it is exactly the served 0.92 and that
    // a single request was made.
    EXPECT_TRUE(testing_support::PumpMessagesUntil([&] { return GetDatabase().GetExRate(dollar, euro) != 1.0; }));
    EXPECT_DOUBLE_EQ(GetDatabase().GetExRate(dollar, euro), 0.92);
    EXPECT_EQ(server.Requests().size(), 1u);
    vcl::FreeAndNil(form);

    // A reply that arrives while an import attempt's step is open waits for it to close:
    // the attempt's own revert still reaches its step, and the rate arrives afterwards.
    rateReply = "USDEUR,0.95\n";
    start();
    {
        TImportStepHold hold(form);
        const uint64_t attempt = GetDatabase().BeginUndoStep(kelbo::ukImport);
        auto pound = std::make_unique<TCurrency>();
        pound->name = u"GBP";
        pound->SetCode(u"GBP");
        std::unique_ptr<kelbo::TBaseEntry> imported = std::move(pound);
        const uint64_t poundId = GetDatabase().AddEntry(imported, 0, kelbo::CurrentStamp());
        ASSERT_NE(poundId, 0u);
        ASSERT_NE(GetDatabase().FindEntry(poundId, 0), nullptr);
        // The reply arrives and its change waits for the attempt's step.
        ASSERT_TRUE(testing_support::PumpMessagesUntil([&] { return form->ChangesWaitingForImportSteps() == 1; }));
        EXPECT_EQ(server.Requests().size(), 2u);
        EXPECT_NE(GetDatabase().GetExRate(dollar, euro), 0.95); // not applied yet
        // By now the pound added inside the attempt is gone, while the database still knows the
        // attempt's step.
        EXPECT_TRUE(GetDatabase().UndoStepOf(attempt));
        EXPECT_EQ(GetDatabase().FindEntry(poundId, 0), nullptr);
    }
    // After the hold ends, draining the messages applies the waiting rate in its own edit step,
    // which lies after the attempt.
    hooks::DrainMessages();
    EXPECT_DOUBLE_EQ(GetDatabase().GetExRate(dollar, euro), 0.95);
    EXPECT_EQ(GetDatabase().CanUndo(), kelbo::ukEdit); // the rates' own step, after the attempt
    vcl::FreeAndNil(form);

    // A download still waiting when the window goes is cancelled, not waited for.
    server.AddFault(kPath, testing_support::Fault::Hang());
    start();
    ASSERT_TRUE(server.WaitForWaiting(1));
    vcl::FreeAndNil(form);
    // The request is still held after the window is gone, so freeing the window did not wait for
    // it. The remaining messages are then drained and the trusted bundle is reset.
    EXPECT_EQ(server.Waiting(), 1u) << "the server still holds the request: the window did not wait for it";
    hooks::DrainMessages();
    net::SetDefaultCaBundle("");
}

} // namespace
