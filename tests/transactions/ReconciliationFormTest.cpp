// The reconciliation dialog: the candidates and the base balance for one account and
// for all of them, the last reconciliation, the totals as the user ticks and types,
// the adjustment and its threshold, what OK and Cancel store and how Undo takes it
// back; and that ticks and a typed balance survive the dialog becoming active again.
#include "directories/AccountEditors.h"
#include "services/Parsing.h"
#include "tests/transactions/TransactionsFixture.h"
#include "transactions/EditorServices.h"
#include "transactions/ReconciliationForm.h"

#include <cmath>
#include <functional>

using namespace transactions_test;
using namespace VTUtils;

namespace {

// Fixture for the reconciliation dialog. SetUp adds a fixed set of transactions to the checking
// and euro accounts, and each test opens the dialog through Run and checks what it shows, stores
// and undoes. Both hooks it installs are reset in TearDown.
class ReconciliationDialog : public TransactionsTest {
protected:
    // Ids of the transactions made in SetUp. `in` is uncleared income, `out` a cleared outflow,
    // `reconciled` is already reconciled, `later` is dated after today, `split` has two lines, and
    // `schedule` only has occurrences. The two euro ones are one uncleared and one reconciled.
    uint64_t in = 0, out = 0, reconciled = 0, later = 0, split = 0, schedule = 0, euroOut = 0, euroReconciled = 0;
    // What the transaction editor was asked for; its answer adds the transaction.
    std::vector<TPrefilledTransaction> presets;
    // Ids the hook added, in call order, so tests can find the adjustment transaction.
    std::vector<uint64_t> added;

    void SetUp() override
    {
        // The base fixture must run first: it supplies the database, the accounts, `host`, `list`
        // and `today` used below.
        TransactionsTest::SetUp();
        list->SetVisible(false);
        in = AddTx({.to = checking, .amount = 100, .date = March(1), .description = u"In",
                    .status = kelbo::tsUncleared});
        out = AddTx({.from = checking, .amount = 40, .date = March(2), .description = u"Out"});
        reconciled = AddTx({.from = checking, .amount = 7, .date = March(4), .description = u"Old",
                            .status = kelbo::tsReconciled});
        later = AddTx({.from = checking, .amount = 10, .date = March(20), .description = u"Later",
                       .status = kelbo::tsUncleared});
        split = AddSplit(checking, March(5), u"Market",
                         {{.from = checking, .amount = 3, .description = u"A"},
                          {.from = checking, .amount = 4, .description = u"B"}});
        schedule = AddSchedule({.from = checking, .amount = 30, .description = u"Gym", .status = kelbo::tsUncleared},
                               March(18));
        euroOut = AddTx({.from = euroAccount, .amount = 5, .date = March(6), .description = u"Croissant",
                         .status = kelbo::tsUncleared});
        euroReconciled = AddTx({.from = euroAccount, .amount = 2, .date = March(7), .description = u"Paper",
                                .status = kelbo::tsReconciled});
        // A euro buys 2 dollars. Euro amounts therefore count double in a dollar total: 50 EUR
        // becomes 100 and -2 EUR becomes -4.
        db().SetExRate(eur, usd, 2);
        // Tests start with an empty undo history, so CanUndo shows only what the dialog stored.
        db().ClearUndoHistory();
        // Replaces the transaction editor. Each request is recorded and then added at once, in its
        // own ukAdd undo step, so Undo removes it apart from the reconciliation.
        TransactionEditorServices().executePrefilled = [this](vcl::TForm*, const TPrefilledTransaction& p) {
            presets.push_back(p);
            db().BeginUndoStep(kelbo::ukAdd);
            // The amount is stored as its absolute value, so the sign of a preset shows only
            // through which of source and target it fills. For example, -20 with a source of
            // `first` becomes a 20 outflow.
            added.push_back(AddTx({.from = p.sourceAccountId, .to = p.targetAccountId, .amount = std::fabs(p.amount),
                                   .date = ADate::FromDateTime(p.date), .description = p.description}));
            return added.back();
        };
    }
    // Clears both hooks so no later test calls into a fixture that no longer exists.
    void TearDown() override
    {
        TransactionEditorServices().executePrefilled = nullptr;
        AccountEditorServices().calculator = nullptr;
        TransactionsTest::TearDown();
    }
    // Runs the dialog; the answer looks inside and presses OK or Cancel.
    void Run(const std::function<void(TFormReconciliation&)>& inside)
    {
        // The answer is queued before Execute and runs while the dialog is modal.
        vcl::hooks::AnswerModal([&](vcl::TForm& f) {
            auto& dialog = dynamic_cast<TFormReconciliation&>(f);
            // Processes the messages the dialog posted while opening, so its lists and totals are
            // filled before `inside` looks at them.
            vcl::hooks::DrainMessages();
            inside(dialog);
            // If `inside` neither closed the dialog nor left it closing, Cancel is pressed so
            // Execute always returns.
            if (dialog.ModalResult() == vcl::mrNone)
                dialog.BtCancel->Click();
        });
        vcl::TObjectPtr<TFormReconciliation> dialog(new TFormReconciliation(host));
        dialog->Execute();
    }
    // Returns the combo box index of an account. Entry 0 is "all", so account i of Accounts() sits
    // at i + 1, and -1 means it is not listed.
    static int IndexOf(TFormReconciliation& d, uint64_t account)
    {
        for (size_t i = 0; i < d.Accounts().size(); ++i)
            if (d.Accounts()[i].Id() == account)
                return static_cast<int>(i) + 1;
        return -1;
    }
    static void Choose(TFormReconciliation& d, uint64_t account)
    {
        // An account of 0 picks "all". Draining afterwards lets the dialog reload for the new
        // choice.
        vcl::hooks::ChooseItem(*d.CBAccounts, account ? IndexOf(d, account) : 0);
        vcl::hooks::DrainMessages();
    }
    // Sets the statement day and calls the change handler directly, so the candidates are read
    // again up to that day.
    static void SetDate(TFormReconciliation& d, ADate day)
    {
        d.EdDate->SetDate(day.ToDateTime());
        d.EdDateChange();
    }
    static vt::TVirtualDrawTree& TreeOf(TFormReconciliation& d) { return *d.TransactionsFrame1->TransactionsTreeView; }
    // Finds the tree node of a transaction or split line by key. Only rows whose kind is
    // rkSplitHeader or later in that enumeration are matched, and nullptr means the key is not
    // shown.
    static vt::PVirtualNode Row(TFormReconciliation& d, uint64_t key)
    {
        vt::TVirtualDrawTree& tree = TreeOf(d);
        // Walks every node in tree order, split lines included.
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* r = VTGetRow(tree, n); r && r->kind >= rkSplitHeader && r->key == key)
                return n;
        return nullptr;
    }
    static bool Ticked(TFormReconciliation& d, uint64_t key) { return vt::IsChecked(TreeOf(d).CheckState(Row(d, key))); }
    // The user's tick, reported by the list.
    static void Toggle(TFormReconciliation& d, uint64_t key)
    {
        // Goes through the tree's own toggle, as a mouse click would, and drains so the dialog's
        // totals follow.
        TreeOf(d).ToggleCheck(Row(d, key));
        vcl::hooks::DrainMessages();
    }
    static std::set<uint64_t> CandidateIds(TFormReconciliation& d)
    {
        std::set<uint64_t> out;
        // Split lines are reported under their parent, so a split counts once under its own id.
        for (const kelbo::TTransaction& t : d.Candidates())
            out.insert(t.parentId ? t.parentId : t.Id());
        return out;
    }
    // An unreadable field yields -1e9, which fails any expected total instead of passing as zero.
    static double Value(vcl::TEdit* edit) { return ParseAmount(edit->Text(), -1e9); }
    // The account's balance as the accounts tree shows it (uncleared ones apart).
    double Balance(uint64_t account)
    {
        // Reads the balances dated today and returns the cleared balance, the one that leaves
        // uncleared transactions out.
        std::vector<kelbo::TAccount> accounts;
        db().GetAccountBalances(accounts, 1, 1, today, false);
        for (const kelbo::TAccount& a : accounts)
            if (a.Id() == account)
                return a.ClearedBalance;
        ADD_FAILURE() << "no such account";
        return 0;
    }
    // Stores a new initial balance for the account. Clearing the undo history afterwards keeps the
    // edit out of the test's Undo checks.
    void SetInitialBalance(uint64_t account, double value)
    {
        kelbo::TAccount a = Load<kelbo::TAccount>(account, kelbo::kPartDirectories);
        a.initialBalance = value;
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
        db().ClearUndoHistory();
    }
    // Like SetInitialBalance but for the last reconciliation day. The history is cleared here too,
    // so the dialog's step is the only one to undo.
    void SetLastReconciliation(uint64_t account, ADate day)
    {
        kelbo::TAccount a = Load<kelbo::TAccount>(account, kelbo::kPartDirectories);
        a.lastReconciliation = day;
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
        db().ClearUndoHistory();
    }
};

TEST_F(ReconciliationDialog, CandidatesAndBaseBalanceOfOneAccount)
{
    Run([&](TFormReconciliation& d) {
        EXPECT_EQ(d.CBAccounts->ItemIndex(), 0) << "\"all\" first";
        EXPECT_EQ(d.StatementDay().value, today.value);
        // Choosing checking switches the currency to the account's dollars.
        Choose(d, checking);
        EXPECT_EQ(d.CurrencyId(), usd);
        // Up to today: the reconciled one, the later one and the occurrences stay out.
        EXPECT_EQ(CandidateIds(d), (std::set<uint64_t>{in, out, split}));
        // Only the uncleared one is unticked. Cleared transactions, and the split as a whole,
        // start ticked.
        EXPECT_FALSE(Ticked(d, in));
        EXPECT_TRUE(Ticked(d, out));
        EXPECT_TRUE(Ticked(d, split));
        // The split's lines carry no check box; only the split row can be ticked.
        EXPECT_EQ(TreeOf(d).CheckType(Row(d, Lines(split).front().Id())), vt::TCheckType::ctNone);
        // The base: the initial balance and the reconciled amounts.
        EXPECT_DOUBLE_EQ(d.BaseBalance(), 1000 - 7);
        // The current balance starts at the calculated one.
        EXPECT_DOUBLE_EQ(Value(d.EdCurrentBalance), 993 - 40 - 7);
        // 946 is 993 less the ticked `out` (40) and the split (3 + 4).
        EXPECT_DOUBLE_EQ(Value(d.EdCalculatedBalance), 946);
        EXPECT_DOUBLE_EQ(Value(d.EdDifference), 0);

        // A later statement date: the later one is listed, the occurrences never.
        SetDate(d, March(31));
        // `later` (March 20) now falls within the statement day and appears, unticked because it
        // is uncleared.
        EXPECT_EQ(CandidateIds(d), (std::set<uint64_t>{in, out, split, later}));
        for (const kelbo::TTransaction& t : d.Candidates())
            EXPECT_FALSE(t.occurrence);

        // Ticks move the calculated balance; the typed balance stays.
        Toggle(d, in);
        // Ticking the 100 income adds it: 946 + 100 = 1046. The current balance still holds 946,
        // giving a difference of -100.
        EXPECT_DOUBLE_EQ(Value(d.EdCalculatedBalance), 1046);
        EXPECT_DOUBLE_EQ(Value(d.EdDifference), -100);
        d.EdCurrentBalance->SetText(u"1,050.00");
        // The difference is typed minus calculated: 1050 - 1046 = 4.
        EXPECT_DOUBLE_EQ(Value(d.EdDifference), 4);
        d.BtClearAllClick();
        // With nothing ticked, the calculated balance is the base alone.
        EXPECT_DOUBLE_EQ(Value(d.EdCalculatedBalance), 993);
        d.BtSelectAllClick();
        // Select all ticks every candidate, `later` included: 993 + 100 - 40 - 7 - 10 = 1036.
        EXPECT_DOUBLE_EQ(Value(d.EdCalculatedBalance), 993 + 100 - 40 - 7 - 10);
    });
}

TEST_F(ReconciliationDialog, BaseBalanceOfAllAccountsOverTwoCurrencies)
{
    // A euro initial balance makes the all-accounts base mix currencies.
    SetInitialBalance(euroAccount, 50);
    Run([&](TFormReconciliation& d) {
        // With "all", totals are kept in dollars here.
        EXPECT_EQ(d.CurrencyId(), usd);
        // Initial balances 1000 + 5000 + 0 + 50 EUR (at 2), reconciled -7 and -2 EUR.
        EXPECT_DOUBLE_EQ(d.BaseBalance(), 6000 + 100 - 7 - 4);
        // With "all", the candidates come from both currencies, and the reconciled ones stay out.
        EXPECT_EQ(CandidateIds(d), (std::set<uint64_t>{in, out, split, euroOut}));
        Choose(d, euroAccount);
        EXPECT_EQ(d.CurrencyId(), eur);
        // A single euro account is counted in euros with no rate applied: 50 - 2.
        EXPECT_DOUBLE_EQ(d.BaseBalance(), 50 - 2);
        EXPECT_EQ(CandidateIds(d), (std::set<uint64_t>{euroOut}));
    });
}

TEST_F(ReconciliationDialog, LastReconciliationLabel)
{
    // The month argument counts from zero, as the labels below show: (2024, 1, 1) is shown as
    // 01.02.2024.
    SetLastReconciliation(checking, ADate::FromYmd(2024, 1, 1));
    SetLastReconciliation(savings, ADate::FromYmd(2024, 0, 20));
    Run([&](TFormReconciliation& d) {
        // A single account without a date makes the "all" label show "--", even though others have
        // one.
        EXPECT_EQ(d.LbLastReconciliation->Caption(), u"Previous reconciliation date: --")
            << "with all, one account never reconciled";
        Choose(d, checking);
        EXPECT_EQ(d.LbLastReconciliation->Caption(), u"Previous reconciliation date: 01.02.2024");
        Choose(d, card);
        EXPECT_EQ(d.LbLastReconciliation->Caption(), u"Previous reconciliation date: --");
    });
    // Every other account (the new file brings one of its own).
    std::set<uint64_t> all;
    // Reads the ids of all accounts, so every account the file holds gets a date and "all" can
    // show one.
    db().GetAccountIds(all, true);
    for (uint64_t a : all)
        if (a != checking && a != savings)
            SetLastReconciliation(a, ADate::FromYmd(2024, 1, 10));
    Run([&](TFormReconciliation& d) {
        // 20 January comes before the 1 February and 10 February dates, so the earliest date wins.
        EXPECT_EQ(d.LbLastReconciliation->Caption(), u"Previous reconciliation date: 20.01.2024")
            << "the earliest of all";
    });
}

TEST_F(ReconciliationDialog, OkStoresTicksAndDatesInOneStepAfterTheAdjustment)
{
    const auto before = Snapshot();
    uint64_t adjustment = 0;
    // Two answers are queued, in the order the dialog asks: first about `out` no longer counting,
    // then whether to add the adjustment.
    vcl::hooks::AnswerMessage(vcl::mrYes); // "out" stops counting
    vcl::hooks::AnswerMessage(vcl::mrYes); // the adjustment
    Run([&](TFormReconciliation& d) {
        Choose(d, checking);
        Toggle(d, in);  // ticked: becomes reconciled
        Toggle(d, out); // unticked: becomes uncleared
        d.EdCurrentBalance->SetText(u"1,100.00");
        // Calculated is 993 + 100 (in) - 7 (split), since `out` is now unticked: 1100 - 1086 = 14.
        EXPECT_DOUBLE_EQ(Value(d.EdDifference), 1100 - (993 + 100 - 7));
        d.BtOk->Click();
    });
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 2u);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].description, u"Balance adjustment");
    EXPECT_EQ(presets[0].targetAccountId, checking);
    EXPECT_EQ(presets[0].sourceAccountId, 0u);
    // A positive difference of 14 becomes income into checking, with no source account.
    EXPECT_DOUBLE_EQ(presets[0].amount, 14);
    EXPECT_EQ(ADate::FromDateTime(presets[0].date).value, today.value);
    ASSERT_EQ(added.size(), 1u);
    adjustment = added.front();
    ASSERT_TRUE(Exists(adjustment));

    EXPECT_EQ(Stored(in).status, kelbo::tsReconciled);
    EXPECT_EQ(Stored(out).status, kelbo::tsUncleared);
    // A split is read as a TSplit entry, not through Stored, and the whole split becomes
    // reconciled.
    EXPECT_EQ(static_cast<const kelbo::TSplit*>(db().FindEntry(split, kelbo::kPartDirectories))->status,
              kelbo::tsReconciled);
    // `later` was not a candidate on today's statement, so its status is kept.
    EXPECT_EQ(Stored(later).status, kelbo::tsUncleared);
    EXPECT_EQ(Load<kelbo::TAccount>(checking, kelbo::kPartDirectories).lastReconciliation.value, today.value);
    EXPECT_EQ(Load<kelbo::TAccount>(savings, kelbo::kPartDirectories).lastReconciliation.value, 0);
    // The hook adds the adjustment with the fixture's default status. Reconciling does not change
    // it, because it was added after the candidates were read.
    EXPECT_EQ(Stored(adjustment).status, kelbo::tsCleared) << "the adjustment keeps the editor's status";

    // Undo: first the reconciliation, then the adjustment.
    EXPECT_EQ(db().CanUndo(), kelbo::ukReconciliation);
    // The reconciliation undoes as one step: statuses and the last reconciliation day together.
    db().Undo();
    EXPECT_EQ(Stored(in).status, kelbo::tsUncleared);
    EXPECT_EQ(Load<kelbo::TAccount>(checking, kelbo::kPartDirectories).lastReconciliation.value, 0);
    EXPECT_TRUE(Exists(adjustment));
    // Only the adjustment's own step remains. Undoing it restores the snapshot from before the
    // dialog.
    EXPECT_EQ(db().CanUndo(), kelbo::ukAdd);
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ReconciliationDialog, TheAdjustmentThreshold)
{
    // A currency with four decimals shows differences that small.
    kelbo::TCurrency fine;
    fine.SetCode(u"FIN");
    fine.name = u"Fine";
    fine.decimals = 4;
    const uint64_t fineCurrency = Add(fine);
    const uint64_t fineAccount = AddAccount(u"Fine account", fineCurrency, 0);
    // Each case types a difference and says whether the dialog should ask about an adjustment.
    // With four decimals, 0.0001 is not asked about while 0.0002 is, whatever the sign.
    struct Case {
        const char16_t* typed;
        bool asked;
    } cases[] = {{u"0.0001", false}, {u"-0.0001", false}, {u"0.0002", true}, {u"-0.0002", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.typed));
        presets.clear();
        // A No answer is queued only when a question is expected; the message count below checks
        // that.
        if (c.asked)
            vcl::hooks::AnswerMessage(vcl::mrNo);
        const size_t shown = vcl::hooks::ShownMessages().size();
        Run([&](TFormReconciliation& d) {
            Choose(d, fineAccount);
            d.EdCurrentBalance->SetText(c.typed);
            // The account's base and calculated balance are 0, so the difference equals the typed
            // text.
            EXPECT_EQ(d.EdDifference->Text(), c.typed);
            d.BtOk->Click();
        });
        // Counts only the messages shown during this run.
        EXPECT_EQ(vcl::hooks::ShownMessages().size() - shown, c.asked ? 1u : 0u);
        EXPECT_TRUE(presets.empty()) << "No skips the adjustment";
        EXPECT_EQ(db().CanUndo(), kelbo::ukReconciliation) << "the reconciliation is stored all the same";
        EXPECT_EQ(Load<kelbo::TAccount>(fineAccount, kelbo::kPartDirectories).lastReconciliation.value, today.value);
    }

    // Without a transaction editor nothing is asked.
    TransactionEditorServices().executePrefilled = nullptr;
    // With the hook removed, a difference of 5 would otherwise raise the question, and no answer
    // is queued for it.
    Run([&](TFormReconciliation& d) {
        Choose(d, fineAccount);
        d.EdCurrentBalance->SetText(u"5");
        d.BtOk->Click();
    });
}

TEST_F(ReconciliationDialog, AStatementBalanceThatIsNoAmountReconcilesNothing)
{
    const auto before = Snapshot();
    // The modal answer is written here without Run, because after OK the dialog has to stay open
    // for the second answer below.
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        auto& d = dynamic_cast<TFormReconciliation&>(f);
        vcl::hooks::DrainMessages();
        Choose(d, checking);
        Toggle(d, in);
        d.EdCurrentBalance->SetText(u"abc");
        d.BtOk->Click();
    });
    // Answers the message that reports the unreadable balance.
    vcl::hooks::AnswerMessage(vcl::mrOk);
    // Finds the dialog still open after the message and closes it with Cancel.
    vcl::hooks::AnswerModal([](vcl::TForm& f) { dynamic_cast<TFormReconciliation&>(f).BtCancel->Click(); });
    vcl::TObjectPtr<TFormReconciliation> dialog(new TFormReconciliation(host));
    dialog->Execute();
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 1u);
    // The message quotes the typed text.
    EXPECT_NE(vcl::hooks::ShownMessages()[0].Text.find(u"\"abc\""), std::u16string::npos);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(presets.empty()) << "no adjustment for a balance that does not read";
}

TEST_F(ReconciliationDialog, CancelWritesOnlyTheWindowSettings)
{
    const auto before = Snapshot();
    Run([&](TFormReconciliation& d) {
        Choose(d, checking);
        Toggle(d, in);
        d.EdCurrentBalance->SetText(u"5");
        // A new size, so the width read back afterwards shows that Cancel saved it.
        d.SetBounds(d.Left(), d.Top(), 1100, 500);
        d.BtCancel->Click();
    });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    EXPECT_TRUE(presets.empty());
    // Cancel writes the window settings even though it stores nothing in the database.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Reconciliation", u"WindowWidth", -1), 1100);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Reconciliation", u"WindowMaximized", -1), 0);
    // Opening again: clamped to the minimum width, and a minimum width wider than the
    // screen gives way to the screen.
    GetSettingsStorage().WriteInteger(u"Reconciliation", u"WindowWidth", 950);
    Run([&](TFormReconciliation& d) {
        // 950 is raised to the minimum of 1018, unless the work area is narrower, in which case
        // the work area's width is used.
        EXPECT_EQ(d.Width(), std::min(1018, vcl::Screen->WorkAreaRect().Width()));
        // The widened window is kept inside the right edge of the work area.
        EXPECT_LE(d.Left() + d.Width(), vcl::Screen->WorkAreaRect().Right);
    });
}

TEST_F(ReconciliationDialog, NoShownAccountShowsNothing)
{
    std::set<uint64_t> all;
    db().GetAccountIds(all, true);
    for (uint64_t a : all) {
        kelbo::TAccount account = Load<kelbo::TAccount>(a, kelbo::kPartDirectories);
        account.shown = 0;
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(account);
        db().StoreEntry(e, kelbo::CurrentStamp());
    }
    db().ClearUndoHistory();
    vcl::TObjectPtr<TFormReconciliation> dialog(new TFormReconciliation(host));
    dialog->Execute(); // no modal answer queued: a shown dialog would fail the test
    // The width was never written, which shows the dialog was not shown.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Reconciliation", u"WindowWidth", -1), -1);
    // The transaction frame was never bound to data.
    EXPECT_FALSE(dialog->TransactionsFrame1->Bound());
}

// ---- the mended faults ----------------------------------------------------------------

TEST_F(ReconciliationDialog, OkAsksBeforeUntickedTransactionsStopCounting)
{
    // A cleared transaction dated after today counts whether cleared or not.
    const uint64_t future = AddTx({.from = checking, .amount = 6, .date = March(16), .description = u"Tomorrow"});
    // Leaves the undo history empty, so undoing the reconciliation in each case gets back to the
    // same state.
    db().ClearUndoHistory();
    // The cleared balance before any reconciliation. The last check compares against it.
    const double balanceBefore = Balance(checking);
    struct Case {
        const char* what;
        std::vector<uint64_t> untick;
        int stopping; // 0: nothing is asked
    } cases[] = {
        {"everything ticked as it was", {}, 0},
        {"a cleared future one", {future}, 0},
        {"a cleared one of the past", {out}, 1},
        {"a cleared one and a split", {out, split}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Snapshot();
        const size_t shown = vcl::hooks::ShownMessages().size();
        vcl::hooks::AnswerModal([&](vcl::TForm& f) {
            auto& d = dynamic_cast<TFormReconciliation&>(f);
            vcl::hooks::DrainMessages();
            Choose(d, checking);
            // March 31 brings `later` and `future` into the candidates.
            SetDate(d, March(31));
            for (uint64_t key : c.untick)
                Toggle(d, key);
            // Copying the calculated balance makes the difference 0, so the only question possible
            // is about unticked ones.
            d.EdCurrentBalance->SetText(d.EdCalculatedBalance->Text()); // no adjustment
            d.BtOk->Click();
        });
        // The dialog asks once, whatever the number of unticked ones; `stopping` is the count its
        // text must show.
        if (c.stopping) {
            vcl::hooks::AnswerMessage(vcl::mrNo);
            // No keeps the dialog open: the next answer finds it with its ticks.
            vcl::hooks::AnswerModal([&](vcl::TForm& f) {
                auto& d = dynamic_cast<TFormReconciliation&>(f);
                EXPECT_EQ(d.ModalResult(), vcl::mrNone);
                EXPECT_EQ(Snapshot(), before) << "nothing stored";
                for (uint64_t key : c.untick)
                    EXPECT_FALSE(Ticked(d, key));
                d.BtCancel->Click();
            });
        }
        // Opens the dialog. It is answered by the first queued modal answer and, after a No, by
        // the second.
        vcl::TObjectPtr<TFormReconciliation>(new TFormReconciliation(host))->Execute();
        ASSERT_EQ(vcl::hooks::ShownMessages().size() - shown, c.stopping ? 1u : 0u);
        if (c.stopping) {
            const std::u16string& text = vcl::hooks::ShownMessages().back().Text;
            // The count appears in the text after a colon and before a full stop, for example ":
            // 2.".
            EXPECT_NE(text.find(u": " + rtl::IntToText(c.stopping) + u"."), std::u16string::npos) << rtl::ToUtf8(text);
        } else {
            // Without a question the reconciliation was stored, and undoing it gets back to the
            // snapshot.
            EXPECT_EQ(db().CanUndo(), kelbo::ukReconciliation);
            db().Undo();
        }
        EXPECT_EQ(Snapshot(), before);
    }
    // Yes reconciles as the ticks say: the unticked one no longer counts.
    vcl::hooks::AnswerMessage(vcl::mrYes);
    Run([&](TFormReconciliation& d) {
        Choose(d, checking);
        Toggle(d, out);
        d.EdCurrentBalance->SetText(d.EdCalculatedBalance->Text());
        d.BtOk->Click();
    });
    EXPECT_EQ(Stored(out).status, kelbo::tsUncleared);
    // `out` is a 40 outflow. Once uncleared it leaves the cleared balance, which rises by 40.
    EXPECT_DOUBLE_EQ(Balance(checking), balanceBefore + 40);
}

TEST_F(ReconciliationDialog, TicksAndTypedBalanceSurviveTheDialogBecomingActiveAgain)
{
    // The calculator is a window of its own: closing it makes the dialog active again.
    AccountEditorServices().calculator = [](vcl::TForm* owner, double& value, char16_t firstKey) {
        // The calculator's modal window is closed with OK at once.
        vcl::hooks::AnswerModal([](vcl::TForm& f) { f.SetModalResult(vcl::mrOk); });
        vcl::TObjectPtr<vcl::TForm> calculator(new vcl::TForm(owner));
        const bool ok = calculator->ShowModal() == vcl::mrOk;
        // A '+' as first key adds 5, any other key doubles. This makes visible which path the
        // dialog took.
        value = firstKey == u'+' ? value + 5 : value * 2;
        return ok;
    };
    Run([&](TFormReconciliation& d) {
        Choose(d, checking);
        Toggle(d, in);
        Toggle(d, out);
        d.EdCurrentBalance->SetText(u"1,000.00");
        const double base = d.BaseBalance();

        // Another window, then back.
        vcl::TForm other(nullptr);
        other.ShowForm();
        // Calls the activation handler as if the dialog came back to the front. The checks that
        // follow show that it does not rebuild the list or reset the typed balance.
        d.Activated();
        vcl::hooks::DrainMessages();
        other.Hide();
        EXPECT_TRUE(Ticked(d, in));
        EXPECT_FALSE(Ticked(d, out));
        EXPECT_DOUBLE_EQ(Value(d.EdCurrentBalance), 1000);
        EXPECT_DOUBLE_EQ(d.BaseBalance(), base);

        // The calculator's result lands on the typed balance, the ticks stay.
        d.EdCurrentBalance->ClickRightButton();
        vcl::hooks::DrainMessages();
        EXPECT_DOUBLE_EQ(Value(d.EdCurrentBalance), 2000);
        char16_t key = u'+';
        d.EdCurrentBalance->SetSelStart(3);
        // A '+' typed after a leading digit opens the calculator with that key: 2000 + 5.
        d.EdCurrentBalanceKeyPress(key);
        // The key is consumed, so the '+' does not end up in the text.
        EXPECT_EQ(key, 0);
        EXPECT_DOUBLE_EQ(Value(d.EdCurrentBalance), 2005);
        EXPECT_TRUE(Ticked(d, in));
        EXPECT_FALSE(Ticked(d, out));
        // Calculated is still 993 + 100 - 7 = 1086, because the ticks are kept.
        EXPECT_DOUBLE_EQ(Value(d.EdDifference), 2005 - (993 + 100 - 7));

        // A minus sign typed first stays a sign.
        key = u'-';
        d.EdCurrentBalance->SetSelStart(0);
        d.EdCurrentBalanceKeyPress(key);
        // At the start of the text a '-' is passed through as a sign and does not open the
        // calculator.
        EXPECT_EQ(key, u'-');

        // A change reported by the list rebuilds: the ticks come from the statuses again.
        vcl::PostMessage(d.Handle(), UM_REFRESH, 0, 0);
        vcl::hooks::DrainMessages();
        EXPECT_FALSE(Ticked(d, in));
        EXPECT_TRUE(Ticked(d, out));
        EXPECT_DOUBLE_EQ(Value(d.EdDifference), 0);
    });
}

TEST_F(ReconciliationDialog, WithAllOnlyTheListedAccountsTakePart)
{
    // An account that is not shown: its transactions are neither listed nor reconciled.
    const uint64_t old = AddAccount(u"Old account", usd, 500);
    {
        kelbo::TAccount a = Load<kelbo::TAccount>(old, kelbo::kPartDirectories);
        a.shown = 0;
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
    }
    // A cleared transaction and a reconciled one in the hidden account.
    const uint64_t oldTx = AddTx({.from = old, .amount = 9, .date = March(3), .description = u"Old one"});
    const uint64_t oldReconciled =
        AddTx({.from = old, .amount = 11, .date = March(3), .description = u"Old done", .status = kelbo::tsReconciled});
    db().ClearUndoHistory();
    vcl::hooks::AnswerMessage(vcl::mrYes); // the cleared ones stop counting
    vcl::hooks::AnswerMessage(vcl::mrNo);  // the difference is what was ticked
    Run([&](TFormReconciliation& d) {
        // The hidden account is not offered in the combo box.
        EXPECT_EQ(IndexOf(d, old), -1);
        EXPECT_FALSE(CandidateIds(d).count(oldTx));
        // The euro account starts at 0 here, so only its reconciled -2 EUR (-4 USD) and checking's
        // -7 reduce 6000.
        EXPECT_DOUBLE_EQ(d.BaseBalance(), 6000 - 7 - 4) << "neither its initial balance nor its reconciled ones";
        // Clearing all ticks makes every cleared candidate of the shown accounts uncleared. That
        // is the question answered Yes above.
        d.BtClearAllClick();
        d.BtOk->Click();
    });
    EXPECT_EQ(Stored(oldTx).status, kelbo::tsCleared) << "not listed, so not touched";
    EXPECT_EQ(Stored(oldReconciled).status, kelbo::tsReconciled);
    EXPECT_EQ(Stored(out).status, kelbo::tsUncleared);
    EXPECT_EQ(Load<kelbo::TAccount>(old, kelbo::kPartDirectories).lastReconciliation.value, 0);
    std::set<uint64_t> all;
    // This set leaves the hidden account out, as the next check asserts, so the loop covers the
    // shown accounts only.
    db().GetAccountIds(all, false);
    EXPECT_FALSE(all.count(old));
    for (uint64_t a : all)
        EXPECT_EQ(Load<kelbo::TAccount>(a, kelbo::kPartDirectories).lastReconciliation.value, today.value);
}

TEST_F(ReconciliationDialog, WithAllTheAdjustmentIsInTheFirstAccountsCurrency)
{
    // The default currency is the euro; the first listed account keeps dollars (a
    // euro buys 2 dollars).
    db().DefaultCurrencyId = eur;
    std::vector<kelbo::TAccount> listed;
    // The first entry of this list is taken as the first account the dialog lists, which the
    // dialog's check confirms.
    db().GetAccountBalances(listed, 0, 0, today, false);
    ASSERT_FALSE(listed.empty());
    const uint64_t first = listed.front().Id();
    {
        kelbo::TAccount a = Load<kelbo::TAccount>(first, kelbo::kPartDirectories);
        a.currencyId = usd;
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
        db().ClearUndoHistory();
    }
    vcl::hooks::AnswerMessage(vcl::mrYes);
    Run([&](TFormReconciliation& d) {
        ASSERT_EQ(d.Accounts().front().Id(), first);
        // With "all", totals are in the default currency, even though the first account keeps
        // dollars.
        EXPECT_EQ(d.CurrencyId(), eur);
        const double calculated = Value(d.EdCalculatedBalance);
        // A statement 10 euros below the calculated balance makes the difference -10.
        d.EdCurrentBalance->SetText(db().FormatAmount(calculated - 10, eur, false));
        d.BtOk->Click();
    });
    ASSERT_EQ(presets.size(), 1u);
    // A negative difference becomes an outflow from the first account, with no target.
    EXPECT_EQ(presets[0].sourceAccountId, first);
    EXPECT_EQ(presets[0].targetAccountId, 0u);
    // -10 EUR is converted at 2 to the first account's dollars.
    EXPECT_NEAR(presets[0].amount, -20, 1e-9) << "10 euros are 20 dollars";
}

TEST_F(ReconciliationDialog, Picture)
{
    // A fixed host size gives the rendered pictures a stable size.
    host->SetBounds(0, 0, 1200, 700);
    Run([&](TFormReconciliation& d) {
        Choose(d, checking);
        Toggle(d, in);
        d.EdCurrentBalance->SetText(u"1,100.00");
        ASSERT_TRUE(vcl::hooks::RenderToPng(d, PicturePath("reconciliation.png")));
        // The list is dropped down so the second picture shows the account entries.
        d.CBAccounts->SetDroppedDown(true);
        ASSERT_TRUE(vcl::hooks::RenderToPng(*d.CBAccounts, PicturePath("reconciliation-accounts.png")));
        d.CBAccounts->SetDroppedDown(false);
    });
}

} // namespace
