// The loan editor: the total to repay worked out from the interest plan, typed and
// stored totals, a new loan's defaults, account and currency, the read-only lock, what
// OK stores and in which undo step, a save the data layer refuses, the calculator and
// an amount that does not read.
#include "directories/AccountEditors.h"
#include "tests/loans/LoansFixture.h"

#include <cmath>

namespace {

using namespace loans_test;
using vcl::hooks::AnswerModal;
using vcl::hooks::DrainMessages;

// Fixture for driving the loan editor as a modal dialog; each test hands Edit a callback that
// plays the user's part inside the running form, and the helpers translate between data ids and
// the form's list positions.
class LoanEditor : public LoansTest {
protected:
    // Runs the editor on the loan (0: a new one) with the answer; Execute's result.
    bool Edit(uint64_t loanId, const std::function<void(TFormEditLoan&)>& answer)
    {
        // The form is owned by the fixture's owner and by the smart pointer, so it outlives
        // Execute and can be read after the dialog closes.
        vcl::TObjectPtr<TFormEditLoan> form(new TFormEditLoan(owner));
        // The answer runs once the modal loop shows the form; draining posted messages first lets
        // the editor's deferred refresh (totals, OK state) settle before the callback inspects
        // anything.
        AnswerModal([&](vcl::TForm& f) {
            DrainMessages();
            answer(dynamic_cast<TFormEditLoan&>(f));
        });
        // Execute blocks until the answer clicks OK or Cancel; its result is true only when the
        // loan was stored.
        const bool stored = form->Execute(loanId);
        // Flushes messages posted while the dialog closed, so later checks see their effects.
        DrainMessages();
        return stored;
    }
    // OK and Cancel live on the shared access-restrictions frame rather than on the form itself.
    static void Ok(TFormEditLoan& e) { e.FrameAccessRestrictions1->BtOk->Click(); }
    static void Cancel(TFormEditLoan& e) { e.FrameAccessRestrictions1->BtCancel->Click(); }
    // Maps an account id to its item index in CBAccount: item 0 is the "none" entry, so the
    // account at Accounts()[i] sits at i + 1, e.g. the third account at item 3; -1 means the
    // editor did not offer that account.
    static int AccountItem(const TFormEditLoan& e, uint64_t id)
    {
        for (size_t i = 0; i < e.Accounts().size(); ++i)
            if (e.Accounts()[i].Id() == id)
                return static_cast<int>(i) + 1;
        return -1;
    }
    // Reads the currency combo's selection back as an id, giving 0 when nothing valid is selected.
    static uint64_t ChosenCurrency(const TFormEditLoan& e)
    {
        const int i = e.CBCurrency->ItemIndex();
        return i >= 0 && i < static_cast<int>(e.Currencies().size()) ? e.Currencies()[static_cast<size_t>(i)].Id() : 0;
    }
    uint64_t OpeningTransactionOf(uint64_t loanId) { return StoredLoan(loanId).openingTransactionId; }
};

// Worked numbers for 1200 at 12 %: once adds the whole rate (1200 × 1.12 = 1344); annual spreads 1
// % a month over the period on a declining balance (1200 × 0.01 × 13 / 2 = 78, so 1278); fixed
// payments use an annuity of 106.6185 a month over 12 months, giving 1279.42.
TEST(LoanTotal, FormulaOfEachPlan)
{
    EXPECT_DOUBLE_EQ(LoanTotalToRepay(1200, 12, 12, true, false), 1344);
    EXPECT_DOUBLE_EQ(LoanTotalToRepay(1200, 12, 12, false, false), 1278);
    EXPECT_NEAR(LoanTotalToRepay(1200, 12, 12, false, true), 1279.4225569, 1e-6);
    // A negative rate yields the same total as its positive value.
    EXPECT_DOUBLE_EQ(LoanTotalToRepay(1200, -12, 12, false, false), 1278);
    // With fixed payments, 0.1 % over 12 periods is expected to leave the total at the amount
    // exactly.
    EXPECT_DOUBLE_EQ(LoanTotalToRepay(1200, 0.1, 12, false, true), 1200);
    // Periods outside 1..1000 count at the nearer end: the total stays finite.
    EXPECT_DOUBLE_EQ(LoanTotalToRepay(1200, 12, 0, false, false), 1212);
    // Five periods below zero count as one: an annuity over a single period equals simple
    // interest, 1200 × 1.01 = 1212.
    EXPECT_DOUBLE_EQ(LoanTotalToRepay(1200, 12, -5, false, true), 1212);
    // Any period above 1000 must give the same total as 1000 itself.
    EXPECT_DOUBLE_EQ(LoanTotalToRepay(1200, 12, 5000, false, false), LoanTotalToRepay(1200, 12, 1000, false, false));
    EXPECT_TRUE(std::isfinite(LoanTotalToRepay(1200, 12, 1000, false, true)));
}

// The account list draws its items itself; they carry the accounts' names, by which a
// typed letter finds one.
TEST_F(LoanEditor, TheAccountListsItemsCarryTheAccountsNames)
{
    // The answer cancels, so only the list's contents are checked and nothing is stored.
    Edit(0, [&](TFormEditLoan& e) {
        // One item more than there are accounts, for the leading "none" entry.
        ASSERT_EQ(e.CBAccount->Items().Count(), static_cast<int>(e.Accounts().size()) + 1);
        for (size_t i = 0; i < e.Accounts().size(); ++i)
            EXPECT_EQ(e.CBAccount->Items().Get(static_cast<int>(i) + 1), e.Accounts()[i].name);
        // Guards against the loop passing vacuously on an empty account list.
        EXPECT_FALSE(e.Accounts().empty());
        Cancel(e);
    });
}

TEST_F(LoanEditor, TotalsOfTheInterestPlans)
{
    // One row per state of the editor's rate, plan, period and fixed-payments inputs, with the
    // formatted total the editor must show for an amount of 1200.
    struct Case {
        const char16_t* rate;
        // The item index in CBPercentType.
        int plan; // 0 once, 1 annual
        const char16_t* period;
        bool fixed;
        const char16_t* total;
    };
    // Notable rows: an empty period or an empty rate leaves the total at the amount even in the
    // once plan, unlike a period of 0, which counts as 1 (1212); the once plan ignores a period of
    // 36; a period of 1000 annual gives 1200 + 1200 × 0.01 × 1001 / 2 = 7206.
    const Case cases[] = {
        {u"12", 0, u"12", false, u"1,344.00"},  {u"12", 1, u"12", false, u"1,278.00"},
        {u"12", 1, u"12", true, u"1,279.42"},   {u"0.1", 1, u"12", true, u"1,200.00"},
        {u"0", 0, u"12", false, u"1,200.00"},   {u"-12", 0, u"12", false, u"1,344.00"},
        {u"-12", 1, u"12", true, u"1,279.42"},  {u"12", 0, u"36", false, u"1,344.00"},
        {u"12", 0, u"", false, u"1,200.00"},    {u"12", 1, u"", true, u"1,200.00"},
        {u"12", 1, u"0", false, u"1,212.00"},   {u"12", 1, u"0", true, u"1,212.00"},
        {u"12", 1, u"1000", false, u"7,206.00"}, {u"", 1, u"12", false, u"1,200.00"},
    };
    // All rows run on one new-loan dialog, so each row also checks that changing the inputs alone
    // recomputes the total from the previous row's state.
    Edit(0, [&](TFormEditLoan& e) {
        e.EdAmount->SetText(u"1200");
        for (const Case& c : cases) {
            SCOPED_TRACE(rtl::ToUtf8(std::u16string(c.rate) + u" " + c.period + (c.plan ? u" annual" : u" once") +
                                     (c.fixed ? u" fixed" : u"")));
            vcl::hooks::ChooseItem(*e.CBPercentType, c.plan);
            // Period and fixed payments only apply to the annual plan, so they are enabled only
            // there.
            EXPECT_EQ(e.EdPeriod->Enabled(), c.plan == 1);
            EXPECT_EQ(e.CBFixedPayments->Enabled(), c.plan == 1);
            e.CBFixedPayments->SetChecked(c.fixed);
            e.EdPeriod->SetText(c.period);
            e.EdPercent->SetText(c.rate);
            // The total is compared as formatted text, with thousands separator and two decimals.
            EXPECT_EQ(e.EdTotalAmount->Text(), c.total);
        }
        // Each trigger recomputes by itself: the amount, the rate, the period, the plan.
        e.EdPercent->SetText(u"12");
        // The last row left the rate empty; typing 12 back in restores the annual total of 1278.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"1,278.00");
        // A hand-typed total is overwritten by the next recompute, as the following check shows.
        e.EdTotalAmount->SetText(u"1");
        e.EdAmount->SetText(u"2400");
        // 2400 + 2400 × 0.01 × 13 / 2 = 2556.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"2,556.00");
        e.EdPeriod->SetText(u"1");
        // One period: 2400 × 1.01 = 2424.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"2,424.00");
        e.CBFixedPayments->SetChecked(true);
        // An annuity over one period equals simple interest, so ticking fixed payments leaves
        // 2424.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"2,424.00");
        vcl::hooks::ChooseItem(*e.CBPercentType, 0);
        // Back to once: 2400 × 1.12 = 2688.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"2,688.00");
        Cancel(e);
    });
}

TEST_F(LoanEditor, TypedAndStoredTotals)
{
    // A total typed by hand is stored as typed.
    ASSERT_TRUE(Edit(0, [](TFormEditLoan& e) {
        e.EdName->SetText(u"Typed");
        e.EdAmount->SetText(u"1200");
        e.EdPercent->SetText(u"12");
        EXPECT_EQ(e.EdTotalAmount->Text(), u"1,344.00");
        // Typed after the rate, so no later trigger replaces it before OK.
        e.EdTotalAmount->SetText(u"1,300.00");
        Ok(e);
    }));
    uint64_t id = 0;
    // Finds the new loan's key by its class code; with several loans the last one iterated would
    // win.
    for (const auto& [key, entry] : db->PartitionEntries(kelbo::kPartDirectories))
        if (entry->ClassCode() == kelbo::kLoanCode)
            id = key;
    ASSERT_NE(id, 0u);
    EXPECT_DOUBLE_EQ(StoredLoan(id).totalToRepay, 1300);
    EXPECT_DOUBLE_EQ(StoredLoan(id).amount, 1200);

    // A stored loan opens with its stored total, not the formula's; a later change of
    // the amount replaces it.
    Edit(id, [](TFormEditLoan& e) {
        EXPECT_EQ(e.EdAmount->Text(), u"1,200.00");
        EXPECT_EQ(e.EdPercent->Text(), u"12");
        // Opening does not recompute: the stored 1300 is shown although the formula gives 1344.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"1,300.00");
        e.EdAmount->SetText(u"1000");
        // Changing the amount recomputes with the loaded rate, once plan: 1000 × 1.12 = 1120.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"1,120.00");
        Cancel(e);
    });
    // Cancel leaves the stored total untouched even though the dialog showed 1120.
    EXPECT_DOUBLE_EQ(StoredLoan(id).totalToRepay, 1300) << "cancelled";
}

TEST_F(LoanEditor, ANewLoansDefaultsAndItsUndoStep)
{
    // A stored width of 500 must not be applied as is; the form is expected to open at kMinWidth.
    GetSettingsStorage().WriteInteger(u"EditLoan", u"WindowWidth", 500);
    // Taken before the edit so the undo below can be checked against the whole stored state.
    const auto before = Snapshot();
    ASSERT_TRUE(Edit(0, [&](TFormEditLoan& e) {
        // Every check in this answer is a default of a new loan: borrowing, the fixture's
        // currency, no account, the once plan with a period of 12, zero amounts and the side panel
        // hidden.
        EXPECT_EQ(e.Width(), TFormEditLoan::kMinWidth);
        EXPECT_EQ(e.Caption(), u"Loan");
        EXPECT_TRUE(e.BtBorrow->Down());
        EXPECT_FALSE(e.BtLend->Down());
        EXPECT_EQ(e.LbAccount->Caption(), u"Target account");
        EXPECT_EQ(ChosenCurrency(e), eur);
        EXPECT_EQ(e.CBAccount->ItemIndex(), 0);
        EXPECT_TRUE(e.CBCurrency->Enabled());
        // The dates come from the fixture's March helper.
        EXPECT_EQ(e.EdDate->Date(), March(15).ToDateTime());
        EXPECT_EQ(e.EdRepaymentDate->Date(), March(31).ToDateTime());
        EXPECT_EQ(e.CBPercentType->ItemIndex(), 0);
        EXPECT_EQ(e.EdPeriod->Value(), 12);
        EXPECT_FALSE(e.EdPeriod->Enabled());
        EXPECT_FALSE(e.CBFixedPayments->Checked());
        EXPECT_EQ(e.EdAmount->Text(), u"0.00");
        EXPECT_EQ(e.EdTotalAmount->Text(), u"0.00");
        EXPECT_FALSE(e.AdvancedShown());
        EXPECT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
        // Lend and Borrow change the account label and nothing else.
        e.BtLend->Click();
        EXPECT_EQ(e.LbAccount->Caption(), u"Withdraw from");
        // Switching direction must not touch the total.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"0.00");
        e.EdName->SetText(u"To Anna");
        e.EdAmount->SetText(u"500");
        Ok(e);
    }));
    // A new loan is stored as a single add step.
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
    // On closing, the editor writes its window width and side-panel state back to the settings.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"EditLoan", u"WindowWidth", 0), TFormEditLoan::kMinWidth);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"EditLoan", u"RightPanelVisible", -1), 0);
    db->Undo();
    // One undo removes the loan and whatever it stored alongside, leaving the data as before.
    EXPECT_EQ(Snapshot(), before);
    // No shown currency: nothing opens and nothing is stored.
    std::vector<kelbo::TCurrency> all;
    db->GetCurrencies(all, true);
    // Each currency is hidden in its own edit step, so none remains shown to the editor.
    for (kelbo::TCurrency& c : all) {
        c.shown = 0;
        db->BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TCurrency>(c);
        ASSERT_NE(db->StoreEntry(e, kelbo::CurrentStamp()), 0u);
    }
    vcl::TObjectPtr<TFormEditLoan> form(new TFormEditLoan(owner));
    // With no shown currency the editor does not open; Execute returns false without any answer
    // set up.
    EXPECT_FALSE(form->Execute(0));
}

TEST_F(LoanEditor, OkStoresEveryFieldInOneEditStep)
{
    // A borrowed loan on the checking account gets an opening transaction when stored.
    const uint64_t id = AddLoan({.name = u"Old", .borrow = 1, .amount = 100, .total = 100, .account = checking});
    const uint64_t opening = OpeningTransactionOf(id);
    ASSERT_NE(opening, 0u);
    // Cleared so the single undo further down proves that OK made exactly one step.
    db->ClearUndoHistory();
    const auto before = Snapshot();
    ASSERT_TRUE(Edit(id, [&](TFormEditLoan& e) {
        EXPECT_EQ(e.EdName->Text(), u"Old");
        EXPECT_EQ(e.CBAccount->ItemIndex(), AccountItem(e, checking));
        // The currency list is locked while an account is chosen, since the account fixes the
        // currency.
        EXPECT_FALSE(e.CBCurrency->Enabled());
        e.BtLend->Click();
        e.EdName->SetText(u"To Bob");
        e.EdComment->SetText(u"For the car");
        e.EdAmount->SetText(u"2,000.50");
        vcl::hooks::ChooseItem(*e.CBAccount, AccountItem(e, wallet));
        e.EdDate->SetDate(March(2).ToDateTime());
        e.EdRepaymentDate->SetDate(ADate::FromYmd(2025, 5, 30).ToDateTime());
        e.EdPercent->SetText(u"7.5");
        vcl::hooks::ChooseItem(*e.CBPercentType, 1);
        e.EdPeriod->SetText(u"24");
        e.CBFixedPayments->SetChecked(true);
        e.EdTotalAmount->SetText(u"2,222.00");
        e.FCategorySelector->CategoryId = cars;
        e.FCategorySelector->FamilyMemberId = bob;
        e.FCategorySelector->PayeeId = bank;
        e.FCategorySelector->ProjectId = house;
        // Setting the selector's ids and calling Update posts a refresh; draining it before OK
        // lets the editor check the chosen classification, unlike the test where OK comes first.
        e.FCategorySelector->Update();
        DrainMessages();
        e.FrameAccessRestrictions1->BtHidden->Click();
        Ok(e);
    }));
    // Each field set in the dialog must reach the stored loan, the hand-typed total included.
    const kelbo::TLoan l = StoredLoan(id);
    EXPECT_EQ(l.name, u"To Bob");
    EXPECT_EQ(l.comment, u"For the car");
    EXPECT_EQ(l.borrow, 0);
    EXPECT_DOUBLE_EQ(l.amount, 2000.5);
    EXPECT_DOUBLE_EQ(l.totalToRepay, 2222);
    EXPECT_EQ(l.accountId, wallet);
    EXPECT_EQ(l.currencyId, eur);
    EXPECT_EQ(l.date, March(2));
    EXPECT_EQ(l.repaymentDate, ADate::FromYmd(2025, 5, 30));
    EXPECT_DOUBLE_EQ(l.interestRate, 7.5);
    // Choosing item 1 of the plan list is stored as interestOnce 0.
    EXPECT_EQ(l.interestOnce, 0);
    EXPECT_EQ(l.period, 24);
    EXPECT_EQ(l.fixedPayments, 1);
    EXPECT_EQ(l.tags.categoryId, cars);
    EXPECT_EQ(l.tags.familyMemberId, bob);
    EXPECT_EQ(l.tags.payeeId, bank);
    EXPECT_EQ(l.tags.projectId, house);
    EXPECT_EQ(l.Hidden(), 1);
    // The opening transaction follows: lent from the wallet now.
    ASSERT_EQ(l.openingTransactionId, opening);
    kelbo::TTransaction t;
    ASSERT_TRUE(kelbo::LoadStoredCopy(*db, opening, kelbo::kTransactionCode, kelbo::kPartTransactions, t));
    // Lending takes the money out of the account, so it is the source and no target is set.
    EXPECT_EQ(t.sourceAccountId, wallet);
    EXPECT_EQ(t.targetAccountId, 0u);
    EXPECT_DOUBLE_EQ(t.sourceAmount, 2000.5);
    EXPECT_EQ(t.loanId, id);
    // One step of the edit kind takes it all back.
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    db->Undo();
    // Nothing older remains, so the edit was exactly one step.
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(LoanEditor, AccountAndCurrency)
{
    // A currency the test treats as not shown.
    const uint64_t gbp = Currency(u"GBP", 0);
    const uint64_t pounds = Account(u"Pounds", gbp);
    // Choosing an account selects its currency (also one not marked shown) and locks
    // the currency list; "none" unlocks it and keeps the currency.
    ASSERT_TRUE(Edit(0, [&](TFormEditLoan& e) {
        // Choosing the account selects its currency and locks the list.
        vcl::hooks::ChooseItem(*e.CBAccount, AccountItem(e, dollars));
        EXPECT_EQ(ChosenCurrency(e), usd);
        EXPECT_FALSE(e.CBCurrency->Enabled());
        // Item 0 is "none": the list unlocks but keeps the last currency.
        vcl::hooks::ChooseItem(*e.CBAccount, 0);
        EXPECT_TRUE(e.CBCurrency->Enabled());
        EXPECT_EQ(ChosenCurrency(e), usd);
        vcl::hooks::ChooseItem(*e.CBAccount, AccountItem(e, pounds));
        EXPECT_EQ(ChosenCurrency(e), gbp);
        e.EdName->SetText(u"In pounds");
        e.EdAmount->SetText(u"300");
        Ok(e);
    }));
    uint64_t id = 0;
    for (const auto& [key, entry] : db->PartitionEntries(kelbo::kPartDirectories))
        if (entry->ClassCode() == kelbo::kLoanCode)
            id = key;
    kelbo::TLoan l = StoredLoan(id);
    EXPECT_EQ(l.accountId, pounds);
    // The stored currency follows the account even though the currency is not shown.
    EXPECT_EQ(l.currencyId, gbp) << "the account's currency, though not shown";
    kelbo::TTransaction t;
    ASSERT_TRUE(
        kelbo::LoadStoredCopy(*db, l.openingTransactionId, kelbo::kTransactionCode, kelbo::kPartTransactions, t));
    // A borrowed loan's opening transaction pays into the account, so the account is its target.
    EXPECT_EQ(t.targetAccountId, pounds);
    EXPECT_EQ(t.currencyId, gbp);

    // Opened again, nothing changed: the currency and the account stay.
    const auto before = Snapshot();
    ASSERT_TRUE(Edit(id, [&](TFormEditLoan& e) {
        EXPECT_EQ(ChosenCurrency(e), gbp);
        EXPECT_EQ(e.CBAccount->ItemIndex(), AccountItem(e, pounds));
        Ok(e);
    }));
    l = StoredLoan(id);
    EXPECT_EQ(l.currencyId, gbp);
    EXPECT_EQ(l.accountId, pounds);

    // An account no longer shown stays offered and kept; "none" drops it and the
    // opening transaction.
    kelbo::TAccount a;
    // Hides the account after the loan was stored with it.
    kelbo::LoadStoredCopy(*db, pounds, kelbo::kAccountCode, kelbo::kPartDirectories, a);
    a.shown = 0;
    Store(a);
    ASSERT_TRUE(Edit(id, [&](TFormEditLoan& e) {
        // The loan's own account is still offered even though it is no longer shown.
        ASSERT_GT(AccountItem(e, pounds), 0);
        EXPECT_EQ(e.CBAccount->ItemIndex(), AccountItem(e, pounds));
        Ok(e);
    }));
    EXPECT_EQ(StoredLoan(id).accountId, pounds);
    const uint64_t opening = StoredLoan(id).openingTransactionId;
    EXPECT_NE(db->FindEntry(opening, kelbo::kPartTransactions), nullptr);
    // Choosing "none" clears the account and deletes the opening transaction, yet the currency
    // stays.
    ASSERT_TRUE(Edit(id, [&](TFormEditLoan& e) {
        vcl::hooks::ChooseItem(*e.CBAccount, 0);
        Ok(e);
    }));
    l = StoredLoan(id);
    EXPECT_EQ(l.accountId, 0u);
    EXPECT_EQ(l.openingTransactionId, 0u);
    EXPECT_EQ(l.currencyId, gbp);
    EXPECT_EQ(db->FindEntry(opening, kelbo::kPartTransactions), nullptr);
}

TEST_F(LoanEditor, ALoanWithoutAccountKeepsItsCurrencyNotShown)
{
    const uint64_t chf = Currency(u"CHF", 0);
    const uint64_t id = AddLoan({.name = u"Swiss", .currency = chf});
    // Without an account the hidden currency must still be selected and left unlocked.
    ASSERT_TRUE(Edit(id, [&](TFormEditLoan& e) {
        EXPECT_EQ(ChosenCurrency(e), chf);
        EXPECT_TRUE(e.CBCurrency->Enabled());
        Ok(e);
    }));
    EXPECT_EQ(StoredLoan(id).currencyId, chf);
}

TEST_F(LoanEditor, ReadOnlyClassificationLocksTheEditor)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    const uint64_t ben = testing_support::AddUserEntry(*db, u"Ben");
    // A category owned by another user that the test expects to be read-only for the logged-in
    // user.
    const uint64_t locked = Category(u"Anna's", kelbo::dkLoanCategories, anna, 1);
    const uint64_t inLocked = AddLoan({.name = u"Locked", .category = locked});
    // From here on the editor runs as the second user, for whom that category is locked.
    ASSERT_TRUE(db->Login(ben));

    // A new loan: OK follows the chosen category.
    EXPECT_FALSE(Edit(0, [&](TFormEditLoan& e) {
        EXPECT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
        e.FCategorySelector->CategoryId = locked;
        e.FCategorySelector->Update();
        DrainMessages();
        // After the posted refresh, choosing the locked category switches OK off, and choosing
        // another turns it back on.
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
        e.FCategorySelector->CategoryId = family;
        e.FCategorySelector->Update();
        DrainMessages();
        EXPECT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
        Cancel(e);
    }));
    // A loan in it opens locked: OK stays off whatever is chosen.
    EXPECT_FALSE(Edit(inLocked, [&](TFormEditLoan& e) {
        // A loan already in a locked category locks the whole dialog; changing the category cannot
        // enable OK again.
        EXPECT_TRUE(e.FrameAccessRestrictions1->Locked());
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtReadOnly->Enabled());
        e.FCategorySelector->CategoryId = family;
        e.FCategorySelector->Update();
        DrainMessages();
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
        Cancel(e);
    }));
}

TEST_F(LoanEditor, AReadOnlyCategoryChosenJustBeforeOkIsNotStored)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    const uint64_t ben = testing_support::AddUserEntry(*db, u"Ben");
    const uint64_t locked = Category(u"Anna's", kelbo::dkLoanCategories, anna, 1);
    const uint64_t id = AddLoan({.name = u"Free", .category = family});
    ASSERT_TRUE(db->Login(ben));
    db->ClearUndoHistory();
    const auto before = Snapshot();
    // One answer for the message each of the two edits below raises.
    vcl::hooks::AnswerMessage(vcl::mrOk);
    vcl::hooks::AnswerMessage(vcl::mrOk);
    // The category is chosen and OK pressed before the posted refresh switches OK off.
    const auto chooseAndOk = [&](TFormEditLoan& e) {
        e.FCategorySelector->CategoryId = locked;
        e.FCategorySelector->Update();
        Ok(e);
    };
    // Refused both for an existing loan and for a new one.
    EXPECT_FALSE(Edit(id, chooseAndOk));
    EXPECT_FALSE(Edit(0, chooseAndOk));
    EXPECT_EQ(Snapshot(), before);
    // The refused save leaves neither data changes nor an undo step.
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone) << "no step left behind";
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 2u);
    EXPECT_EQ(vcl::hooks::ShownMessages()[1].Text, u"The entry could not be stored: it is read-only for you.");
}

TEST_F(LoanEditor, ALoanInAnAccountHiddenFromTheUserOpensLocked)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    const uint64_t ben = testing_support::AddUserEntry(*db, u"Ben");
    // An account of another user that the logged-in user is not expected to see.
    const uint64_t secret = Account(u"Anna's savings", eur, 1, anna, 1);
    const uint64_t id = AddLoan({.name = u"Through Anna", .account = secret});
    ASSERT_TRUE(db->Login(ben));
    const auto before = Snapshot();
    EXPECT_FALSE(Edit(id, [&](TFormEditLoan& e) {
        // The account is not offered, so its name cannot leak through the list.
        EXPECT_EQ(AccountItem(e, secret), -1) << "its name is not shown";
        EXPECT_TRUE(e.FrameAccessRestrictions1->Locked());
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
        Cancel(e);
    }));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(LoanEditor, ARefusedSaveIsReportedAndTakenBack)
{
    const uint64_t anna = testing_support::AddUserEntry(*db, u"Anna");
    const uint64_t ben = testing_support::AddUserEntry(*db, u"Ben");
    kelbo::TLoan l;
    // The loan is stored directly through the data layer, with access left editable for the second
    // user.
    Fill(l, {.name = u"Anna's loan", .borrow = 1, .account = checking}, eur);
    l.SetAccess(0, 0, anna);
    db->BeginUndoStep(kelbo::ukAdd);
    const uint64_t id = db->SaveLoan(l);
    ASSERT_NE(id, 0u);
    // Anna made the loan's opening transaction read-only: Ben may change the loan, but
    // the data layer refuses to rebuild that transaction.
    kelbo::TTransaction t;
    ASSERT_TRUE(kelbo::LoadStoredCopy(*db, OpeningTransactionOf(id), kelbo::kTransactionCode,
                                      kelbo::kPartTransactions, t));
    // Makes the opening transaction read-only as described above; a separate edit step stores it.
    t.SetAccess(1, 0, anna);
    db->BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TTransaction>(t);
    ASSERT_NE(db->StoreEntry(e, kelbo::CurrentStamp()), 0u);
    ASSERT_TRUE(db->Login(ben));
    // Cleared so any step left behind by the refused save would show up in CanUndo.
    db->ClearUndoHistory();
    const auto before = Snapshot();

    vcl::hooks::AnswerMessage(vcl::mrOk);
    EXPECT_FALSE(Edit(id, [](TFormEditLoan& form) {
        // OK is enabled because the loan itself may be edited; the refusal only comes when the
        // data layer tries to rebuild the transaction.
        EXPECT_TRUE(form.FrameAccessRestrictions1->BtOk->Enabled());
        form.EdName->SetText(u"Renamed");
        Ok(form);
    }));
    ASSERT_FALSE(vcl::hooks::ShownMessages().empty());
    EXPECT_EQ(vcl::hooks::ShownMessages().back().Text, u"The entry could not be stored: it is read-only for you.");
    // The partial save is rolled back: the name change is gone and no undo step remains.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
}

TEST_F(LoanEditor, CalculatorOfTheAmountFields)
{
    std::vector<std::pair<double, char16_t>> calls;
    // Replaces the calculator service with one that records each call and doubles the value.
    AccountEditorServices().calculator = [&](vcl::TForm*, double& value, char16_t key) {
        calls.emplace_back(value, key);
        value = value * 2;
        return true;
    };
    Edit(0, [&](TFormEditLoan& e) {
        e.EdAmount->SetText(u"600");
        // The right button opens the calculator with the field's value and key 0.
        e.EdAmount->ClickRightButton();
        // The result is written back unformatted.
        EXPECT_EQ(e.EdAmount->Text(), u"1200");
        // The rate is still empty, so the total equals the new amount.
        EXPECT_EQ(e.EdTotalAmount->Text(), u"1,200.00") << "the amount's change recomputes";
        e.EdPercent->SetText(u"6");
        e.EdPercent->ClickRightButton();
        EXPECT_EQ(e.EdPercent->Text(), u"12");
        // An operator typed into the total opens the calculator with it and is swallowed;
        // a minus at the start stays a sign.
        e.EdTotalAmount->SetText(u"100");
        e.EdTotalAmount->SelectAll();
        // Typing "+" over the selection opens the calculator with 100 and '+'; the character
        // itself never reaches the text.
        vcl::hooks::TypeText(*e.EdTotalAmount, u"+");
        EXPECT_EQ(e.EdTotalAmount->Text(), u"200");
        Cancel(e);
    });
    // Removed because the lambda refers to the local vector, which goes out of scope after this
    // test.
    AccountEditorServices().calculator = nullptr;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(600.0, char16_t(0)));
    EXPECT_EQ(calls[1], std::make_pair(6.0, char16_t(0)));
    EXPECT_EQ(calls[2], std::make_pair(100.0, u'+'));
}

TEST_F(LoanEditor, AnAmountThatDoesNotReadKeepsTheEditorOpen)
{
    // Execute is called directly so that two answers can be queued for the same dialog.
    vcl::TObjectPtr<TFormEditLoan> form(new TFormEditLoan(owner));
    AnswerModal([](vcl::TForm& f) {
        auto& e = dynamic_cast<TFormEditLoan&>(f);
        e.EdName->SetText(u"Bad");
        e.EdAmount->SetText(u"abc");
        // The amount does not parse, so OK shows a message and keeps the dialog open.
        Ok(e);
    });
    vcl::hooks::AnswerMessage(vcl::mrOk);
    // This second answer runs on the still open form after the refused OK and cancels it.
    AnswerModal([](vcl::TForm& f) {
        Cancel(dynamic_cast<TFormEditLoan&>(f));
    });
    const auto before = Snapshot();
    EXPECT_FALSE(form->Execute(0));
    // Nothing is stored for the unreadable amount.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(vcl::hooks::ShownMessages().empty());
}

// The total and the rate lie on the side panel. Typed so that they do not read and the
// panel hidden, they still keep OK from storing: OK shows the panel again with the
// field in it and the focus on it; corrected, the typed figures are stored.
TEST_F(LoanEditor, ATotalOrRateOnTheHiddenSidePanelStillHoldsOkBack)
{
    // Each case names the field through a member pointer, the bad text, its correction and the
    // message the editor must show.
    const struct {
        const char* what;
        vcl::TButtonedEdit* TFormEditLoan::*edit;
        const char16_t* wrong;
        const char16_t* right;
        const char16_t* message;
    } cases[] = {
        {"the total", &TFormEditLoan::EdTotalAmount, u"12,50", u"1,250.00",
         u"\"12,50\" is not an amount. Type a number, for example 1234.56, or leave the field empty for 0."},
        {"the rate", &TFormEditLoan::EdPercent, u"7,5", u"7.5",
         u"\"7,5\" is not a number. Type a number, for example 2.5, or leave the field empty for 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears queued answers and shown messages, so each case counts exactly one message.
        vcl::hooks::ResetHooks();
        vcl::TObjectPtr<TFormEditLoan> form(new TFormEditLoan(owner));
        AnswerModal([&](vcl::TForm& f) {
            auto& e = dynamic_cast<TFormEditLoan&>(f);
            DrainMessages();
            e.EdName->SetText(u"Car");
            e.EdAmount->SetText(u"1000");
            // Shows the side panel and expands the rate section so the field can be typed into.
            if (!e.AdvancedShown())
                e.BtExSettings->Click();
            e.PercentPanel->SetCollapsed(false);
            (e.*c.edit)->SetText(c.wrong);
            // The panel and the section are hidden again before OK, so the bad value is out of
            // sight.
            e.BtExSettings->Click();
            e.PercentPanel->SetCollapsed(true);
            ASSERT_FALSE(e.SettingsPanel->Visible());
            Ok(e);
        });
        vcl::hooks::AnswerMessage(vcl::mrOk);
        AnswerModal([&](vcl::TForm& f) {
            auto& e = dynamic_cast<TFormEditLoan&>(f);
            // The refused OK has shown the panel, expanded the section and focused the bad field.
            EXPECT_TRUE(e.SettingsPanel->Visible()) << "the side panel shown again";
            EXPECT_TRUE(e.BtExSettings->Down());
            EXPECT_FALSE(e.PercentPanel->Collapsed());
            EXPECT_TRUE((e.*c.edit)->Focused());
            (e.*c.edit)->SetText(c.right);
            Ok(e);
        });
        // The corrected value lets OK store, so Execute returns true.
        ASSERT_TRUE(form->Execute(0));
        DrainMessages();
        ASSERT_EQ(vcl::hooks::ShownMessages().size(), 1u);
        EXPECT_EQ(vcl::hooks::ShownMessages()[0].Text, c.message);
    }
    // The first loan with the total typed, the second with the rate (and its total).
    std::vector<std::pair<double, double>> stored;
    for (const auto& [key, entry] : db->PartitionEntries(kelbo::kPartDirectories))
        if (entry->ClassCode() == kelbo::kLoanCode)
            stored.emplace_back(StoredLoan(key).totalToRepay, StoredLoan(key).interestRate);
    // The rate case keeps the once plan: 1000 × 1.075 = 1075; the total case stores 1250 with no
    // rate.
    EXPECT_EQ(stored, (std::vector<std::pair<double, double>>{{1250, 0}, {1075, 7.5}}));
}

TEST_F(LoanEditor, PictureOfTheEditor)
{
    const uint64_t id = AddLoan({.name = u"Car loan", .borrow = 1, .amount = 12000, .total = 13080,
                                 .account = checking, .category = cars, .comment = u"48 months at 4.5 %", .rate = 4.5,
                                 .period = 48, .once = 0});
    // Makes the side panel open on start.
    GetSettingsStorage().WriteInteger(u"EditLoan", u"RightPanelVisible", 1);
    Edit(id, [&](TFormEditLoan& e) {
        EXPECT_TRUE(e.AdvancedShown());
        // Writes an image of the editor to the pictures directory.
        EXPECT_TRUE(vcl::hooks::RenderToPng(e, PicturePath("loan-editor.png")));
        e.PercentPanel->SetCollapsed(false);
        DrainMessages();
        // Expanding the rate section is expected to collapse the categories section.
        EXPECT_TRUE(e.CategoriesPanel->Collapsed());
        EXPECT_TRUE(vcl::hooks::RenderToPng(e, PicturePath("loan-editor-repayment.png")));
        Cancel(e);
    });
}

} // namespace
