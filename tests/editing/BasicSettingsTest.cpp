// The basic settings frame: what a fill shows and GetTransaction reads back for each
// kind, the linked amounts after each edit, the price rows, the calculator keys, the
// messages to the window, and the balance worker.
#include "autocomplete/AccountsLoadThread.h"
#include "editing/BasicSettingsFrame.h"
#include "editing/EditorFields.h"
#include "editing/SplitEditor.h"
#include "editing/TransferInfo.h"
#include "platform/rtl/Utf.h"
#include "shell/Calculator.h"
#include "shell/WindowMessages.h"
#include "tests/editing/EditingFixture.h"
#include "tests/support/Waits.h"

using namespace vcl;
using kelbo::TTransaction;
using Frame = TTransactionBasicSettingsFrame;

namespace {

class BasicSettingsTest : public editing_test::EditingTest {
protected:
    uint64_t euro = 0, dollar = 0;
    uint64_t cash = 0, bank = 0, wallet = 0, drawer = 0;
    Frame* frame = nullptr;

    void SetUp() override
    {
        EditingTest::SetUp();
        euro = db->DefaultCurrencyId;
        dollar = Currency(u"USD");
        cash = Account(u"Cash", euro);
        bank = Account(u"Bank", euro);
        wallet = Account(u"Wallet", dollar);
        drawer = Account(u"Drawer", euro, 0); // not shown
        Rate(euro, dollar, 0.5);
        host->SetBounds(0, 0, 460, 560);
        NewFrame();
    }
    void NewFrame()
    {
        delete frame;
        frame = new Frame(host);
        frame->SetParent(host);
        frame->SetAlign(TAlign::alClient);
        frame->Init(host->Handle());
    }
    static TTransaction Expense(uint64_t account, double total, double tax = 0, double quantity = 1)
    {
        TTransaction t;
        t.sourceAccountId = account;
        t.sourceAmount = total;
        t.tax = tax;
        t.quantity = quantity;
        return t;
    }
    static TTransaction Transfer(uint64_t from, uint64_t to, double out, double in)
    {
        TTransaction t;
        t.sourceAccountId = from;
        t.targetAccountId = to;
        t.sourceAmount = out;
        t.targetAmount = in;
        return t;
    }
    void Fill(const TTransaction& t)
    {
        frame->SetTransaction(t);
        hooks::DrainMessages();
    }
    TTransaction Read() const
    {
        TTransaction t;
        frame->GetTransaction(t);
        return t;
    }
    std::vector<std::u16string> Texts() const
    {
        return {frame->EdPrice->Text(), frame->EdQuantity->Text(), frame->EdAmount->Text(), frame->EdTax->Text()};
    }
};

TEST_F(BasicSettingsTest, FillAndReadBackForEachKind)
{
    struct Case {
        const char* what;
        TTransaction t;
        uint8_t kind;
        std::u16string label;
        uint64_t listed;       // the account CBAccount shows
        uint64_t source, target; // read back
        uint8_t status;        // read back
    };
    TTransaction placeholderExpense = Expense(1, 0);
    TTransaction placeholderIncome;
    placeholderIncome.targetAccountId = 1;
    TTransaction income;
    income.targetAccountId = bank;
    income.targetAmount = 40;
    income.status = 3;
    TTransaction hiddenAccount = Expense(drawer, 7);
    hiddenAccount.status = 200;
    const Case cases[] = {
        {"expense", Expense(bank, 12.5), Frame::kExpense, u"Withdraw from", bank, bank, 0, 1},
        {"income, status 3", income, Frame::kIncome, u"Target account", bank, 0, bank, 2},
        {"transfer", Transfer(cash, wallet, 10, 5), Frame::kTransfer, u"Withdraw from", cash, cash, wallet, 1},
        {"placeholder withdraw side", placeholderExpense, Frame::kExpense, u"Withdraw from", cash, cash, 0, 1},
        {"placeholder target side", placeholderIncome, Frame::kIncome, u"Target account", cash, 0, cash, 1},
        {"account not shown, status 200", hiddenAccount, Frame::kExpense, u"Withdraw from", drawer, drawer, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTransaction t = c.t;
        t.description = u"Lunch";
        t.comment = u"with Ann\nand Bob";
        t.date = kelbo::ADate::FromYmd(2024, 1, 7);
        t.timeOfDay = 13 * 3600000 + 25 * 60000;
        NewFrame();
        Fill(t);
        EXPECT_EQ(frame->TransactionType, c.kind);
        EXPECT_EQ(frame->LbAccount->Caption(), c.label);
        EXPECT_EQ(frame->TargetAccountPanel->Visible(), c.kind == Frame::kTransfer);
        const auto& list = frame->AccountList();
        ASSERT_GE(frame->CBAccount->ItemIndex(), 0);
        EXPECT_EQ(list[static_cast<size_t>(frame->CBAccount->ItemIndex())].Id(), c.listed);
        // Only the transaction's own account that is not shown is added, at the end.
        EXPECT_EQ(list.size(), c.listed == drawer ? 4u : 3u);
        EXPECT_EQ(frame->CBAccount->Items().Count(), static_cast<int>(list.size()));

        const TTransaction back = Read();
        EXPECT_EQ(back.sourceAccountId, c.source);
        EXPECT_EQ(back.targetAccountId, c.target);
        EXPECT_EQ(back.status, c.status);
        EXPECT_EQ(back.description, u"Lunch");
        EXPECT_EQ(back.comment, u"with Ann\nand Bob");
        EXPECT_EQ(back.date, t.date);
        EXPECT_EQ(back.timeOfDay, t.timeOfDay);
        EXPECT_DOUBLE_EQ(back.sourceAmount, c.source ? t.sourceAmount : 0);
        EXPECT_DOUBLE_EQ(back.targetAmount, c.target ? t.targetAmount : 0);
    }
}

TEST_F(BasicSettingsTest, ExpenseWithTaxAndQuantity)
{
    Fill(Expense(cash, 12, 2, 2));
    EXPECT_TRUE(frame->PriceVisible());
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"5.00", u"2", u"10.00", u"2.00"}));
    EXPECT_DOUBLE_EQ(frame->GetSourceAmount(), 12);
    EXPECT_DOUBLE_EQ(frame->GetTax(), 2);
    EXPECT_DOUBLE_EQ(frame->GetQuantity(), 2);
    EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 10);
    EXPECT_EQ(frame->EditOrder(), (std::array<int, 3>{2, 1, 0}));

    // Hiding the price rows makes the amount the total; showing them again the net.
    frame->EdAmountLeftButtonClick();
    EXPECT_FALSE(frame->PricePanel->Visible());
    EXPECT_FALSE(frame->TaxPanel->Visible());
    EXPECT_EQ(frame->EdAmount->Text(), u"12.00");
    EXPECT_DOUBLE_EQ(frame->GetSourceAmount(), 12);
    EXPECT_DOUBLE_EQ(frame->GetTax(), 0);
    EXPECT_DOUBLE_EQ(frame->GetQuantity(), 1);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Transaction", u"PriceVisible", 9), 0);
    frame->EdAmountLeftButtonClick();
    EXPECT_EQ(frame->EdAmount->Text(), u"10.00");
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Transaction", u"PriceVisible", 9), 1);

    // Price 6 makes the amount 12; then amount 18 makes the quantity 3.
    host->Take();
    frame->EdPrice->SetText(u"6");
    EXPECT_EQ(frame->EdAmount->Text(), u"12.00");
    EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 12) << "the amount the price made, not the one before";
    frame->EdAmount->SetText(u"18");
    EXPECT_EQ(frame->EdQuantity->Text(), u"3");
    EXPECT_EQ(Count(host->Take(), UM_TOGGLE), 2); // the computed amount and the typed one
    // A tax edit counts as an amount edit: the quantity (edited longest ago) follows
    // from the amount without tax, which stays; the total changes.
    frame->EdTax->SetText(u"3");
    EXPECT_EQ(frame->EditOrder(), (std::array<int, 3>{1, 0, 2}));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"6", u"3", u"18", u"3"}));
    EXPECT_DOUBLE_EQ(frame->GetSourceAmount(), 21);
    // Writing a field's own text again recalculates nothing.
    frame->EdPrice->SetText(u"6");
    EXPECT_EQ(frame->EditOrder(), (std::array<int, 3>{1, 0, 2}));
}

// A price or quantity the user typed stays as typed while the fields agree as the
// amount shows them: a tax edit (which counts as an amount edit) does not work the
// quantity back from the amount's rounded figure. Where the amount shows another
// figure than price x quantity, the field edited longest ago follows as before.
TEST_F(BasicSettingsTest, ATypedFigureIsNotWorkedBackFromTheAmountsRoundedFigure)
{
    struct Step {
        vcl::TButtonedEdit* TTransactionBasicSettingsFrame::*field;
        std::u16string text;
    };
    using F = TTransactionBasicSettingsFrame;
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::u16string> texts; // price, quantity, amount, tax
        double source, quantity, tax;
    } cases[] = {
        {"quantity 0.333 at 3, then a tax",
         {{&F::EdQuantity, u"0.333"}, {&F::EdPrice, u"3"}, {&F::EdTax, u"1"}},
         {u"3", u"0.333", u"1.00", u"1"}, 2, 0.333, 1},
        {"a tiny quantity at 1001, then a tax of 0",
         {{&F::EdQuantity, u"0.000005"}, {&F::EdPrice, u"1001"}, {&F::EdTax, u"0"}},
         {u"1001", u"0.000005", u"0.01", u"0"}, 0.01, 0.000005, 0},
        {"the price typed last, then a tax: the quantity stays",
         {{&F::EdQuantity, u"3"}, {&F::EdAmount, u"1"}, {&F::EdPrice, u"0.333"}, {&F::EdTax, u"2"}},
         {u"0.333", u"3", u"1", u"2"}, 3, 3, 2},
        {"an amount of another figure makes the quantity follow",
         {{&F::EdQuantity, u"0.333"}, {&F::EdPrice, u"3"}, {&F::EdAmount, u"2"}},
         {u"3", u"0.6666666667", u"2", u"0.00"}, 2, 0.6666666667, 0},
        {"a tax after it leaves that quantity",
         {{&F::EdQuantity, u"0.333"}, {&F::EdPrice, u"3"}, {&F::EdAmount, u"2"}, {&F::EdTax, u"1"}},
         {u"3", u"0.6666666667", u"2", u"1"}, 3, 0.6666666667, 1},
    };
    GetSettingsStorage().WriteInteger(u"Transaction", u"PriceVisible", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewFrame();
        Fill(Expense(cash, 0));
        ASSERT_TRUE(frame->PriceVisible());
        for (const Step& step : c.steps)
            (frame->*step.field)->SetText(step.text);
        EXPECT_EQ(Texts(), c.texts);
        const TTransaction back = Read();
        EXPECT_DOUBLE_EQ(back.sourceAmount, c.source);
        EXPECT_DOUBLE_EQ(back.quantity, c.quantity);
        EXPECT_DOUBLE_EQ(back.tax, c.tax);
    }
}

TEST_F(BasicSettingsTest, EditSequencesOfTransfersAndExpenses)
{
    struct Step {
        const char* field; // "price", "quantity", "amount", "tax"
        std::u16string text;
    };
    struct Case {
        const char* what;
        TTransaction t;
        std::vector<Step> steps;
        std::vector<std::u16string> texts; // price, quantity, amount, tax
        std::u16string rateHint;
        bool rateEnabled;
        double source, target;
    };
    const Case cases[] = {
        {"two currencies: the database rate, then the source amount",
         Transfer(cash, wallet, 0, 0), {{"price", u"100"}}, {u"100", u"0.5", u"50.00", u"0.00"}, u"2", true, 100, 50},
        {"then the target amount changes the rate",
         Transfer(cash, wallet, 0, 0), {{"price", u"100"}, {"amount", u"60"}},
         {u"100", u"0.6", u"60", u"0.00"}, u"1.666666667", true, 100, 60},
        {"a stored transfer keeps its own rate", Transfer(cash, wallet, 100, 90), {},
         {u"100.00", u"0.9", u"90.00", u"0.00"}, u"1.111111111", true, 100, 90},
        {"one currency: rate 1, the source follows", Transfer(cash, bank, 0, 0), {{"amount", u"80"}},
         {u"80.00", u"1", u"80", u"0.00"}, u"", false, 80, 80},
        {"negative transfer amounts are stored positive", Transfer(cash, bank, 0, 0), {{"amount", u"-30"}},
         {u"-30.00", u"1", u"-30", u"0.00"}, u"", false, 30, 30},
        {"a negative expense stays negative", Expense(cash, 0), {{"amount", u"-7.5"}},
         {u"-7.50", u"1", u"-7.5", u"0.00"}, u"", true, -7.5, 0},
        {"an amount on a price of 0 makes the quantity 1", Expense(cash, 0, 0, 2), {{"amount", u"9"}},
         {u"0.00", u"1", u"9", u"0.00"}, u"", true, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFrame();
        Fill(c.t);
        for (const Step& s : c.steps) {
            TEdit* e = std::string(s.field) == "price"      ? frame->EdPrice
                       : std::string(s.field) == "quantity" ? frame->EdQuantity
                       : std::string(s.field) == "amount"   ? frame->EdAmount
                                                            : frame->EdTax;
            e->SetText(s.text);
        }
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(frame->EdQuantity->Hint(), c.rateHint);
        EXPECT_EQ(frame->EdQuantity->Enabled(), c.rateEnabled);
        EXPECT_EQ(frame->EdPrice->RightButton().Enabled, c.rateEnabled);
        const TTransaction back = Read();
        EXPECT_DOUBLE_EQ(back.sourceAmount, c.source);
        EXPECT_DOUBLE_EQ(back.targetAmount, c.target);
    }
}

TEST_F(BasicSettingsTest, AccountsAndKindsPostTheirMessages)
{
    host->Take();
    Fill(Transfer(cash, wallet, 100, 50));
    auto messages = host->Take();
    EXPECT_GE(Count(messages, UM_CUSTOMIZE_COLUMNS), 2); // the kind, then the accounts
    EXPECT_GE(Count(messages, UM_TOGGLE), 1);

    // Another account of the same currency as before recomputes nothing.
    const std::vector<std::u16string> before = Texts();
    hooks::ChooseItem(*frame->CBAccount, 1); // Bank, euro like Cash
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(Count(host->Take(), UM_CUSTOMIZE_COLUMNS), 1);

    // An opened transfer switched to an expense keeps its source account.
    frame->SetTransactionType(Frame::kExpense);
    EXPECT_FALSE(frame->TargetAccountPanel->Visible());
    EXPECT_EQ(frame->GetSourceAccountId(), bank);
    EXPECT_EQ(frame->GetTargetAccountId(), 0u);
    EXPECT_EQ(frame->LbPrice->Caption(), u"Price");
    frame->SetTransactionType(Frame::kIncome);
    EXPECT_EQ(frame->GetTargetAccountId(), bank);
    EXPECT_EQ(frame->GetSourceAccountId(), 0u);
    EXPECT_EQ(frame->LbAccount->Caption(), u"Target account");
    EXPECT_EQ(frame->GetAccountCurrencyId(), euro);
    frame->SetTransactionType(Frame::kTransfer);
    EXPECT_EQ(frame->GetAccountCurrencyId(), 0u);
    EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 0);
    EXPECT_EQ(frame->LbQuantity->Caption(), u"Exchange rate");
}

TEST_F(BasicSettingsTest, NetAmountAfterEveryFill)
{
    // A refill that writes the same quantity again still leaves the net amount.
    Fill(Expense(cash, 12, 2, 2));
    Fill(Expense(cash, 30, 4, 2));
    EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 26);
    EXPECT_EQ(frame->EdAmount->Text(), u"26.00");
    frame->EdAmountLeftButtonClick(); // hides: the total with tax
    EXPECT_EQ(frame->EdAmount->Text(), u"30.00");
    frame->EdAmountLeftButtonClick();
    Fill(Expense(cash, 30, 4, 2));
    EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 26);
}

TEST_F(BasicSettingsTest, HiddenPriceRowsOfATransferKeepItsTax)
{
    TTransaction t = Transfer(cash, bank, 105, 105);
    t.tax = 5;
    Fill(t);
    EXPECT_TRUE(frame->PriceVisible());
    EXPECT_EQ(frame->EdAmount->Text(), u"100.00");
    EXPECT_DOUBLE_EQ(Read().targetAmount, 105);
    frame->EdAmountLeftButtonClick();
    EXPECT_EQ(frame->EdAmount->Text(), u"105.00");
    const TTransaction hidden = Read();
    EXPECT_DOUBLE_EQ(hidden.targetAmount, 105); // the whole target amount, nothing lost
    EXPECT_DOUBLE_EQ(hidden.tax, 0);
    frame->EdAmountLeftButtonClick();
    EXPECT_EQ(frame->EdAmount->Text(), u"100.00");
    EXPECT_DOUBLE_EQ(Read().targetAmount, 105);
    EXPECT_DOUBLE_EQ(Read().tax, 5);
}

TEST_F(BasicSettingsTest, SetNetAmountTakesTheAmountWithoutTax)
{
    Fill(Expense(cash, 12, 2, 1));
    host->Take();
    frame->SetNetAmount(20);
    EXPECT_EQ(frame->EdAmount->Text(), u"20.00");
    EXPECT_DOUBLE_EQ(frame->GetSourceAmount(), 22);
    EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 20);
    EXPECT_EQ(Count(host->Take(), UM_TOGGLE), 0);
    frame->EdAmountLeftButtonClick();
    frame->SetNetAmount(30);
    EXPECT_EQ(frame->EdAmount->Text(), u"32.00");
    EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 30);
    frame->EdAmountLeftButtonClick();
    // A value the field shows in the currency's decimals: the net amount is the figure
    // shown, also when the field held that text already.
    for (const double value : {20.004, 19.996}) {
        frame->SetNetAmount(value);
        EXPECT_EQ(frame->EdAmount->Text(), u"20.00");
        EXPECT_DOUBLE_EQ(frame->GetNetAmount(), 20);
    }
}

TEST_F(BasicSettingsTest, CalculatorKeysOfTheAmountFields)
{
    Fill(Expense(cash, 0));
    frame->EdAmount->SetText(u"");
    hooks::TypeText(*frame->EdAmount, u"-4"); // a minus typed first stays a sign
    EXPECT_EQ(frame->EdAmount->Text(), u"-4");

    frame->EdAmount->SetText(u"10");
    frame->EdAmount->SetSelStart(2);
    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        EXPECT_EQ(calc.History->Items()[calc.History->Items().Count() - 1], u"+");
        hooks::TypeText(*calc.History, u"5");
        calc.BtOK->Click();
        calc.BtOK->Click();
    });
    hooks::TypeText(*frame->EdAmount, u"+");
    EXPECT_EQ(frame->EdAmount->Text(), u"15");
    EXPECT_DOUBLE_EQ(frame->GetSourceAmount(), 15);

    // Cancel leaves the field; the key never reaches it.
    hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); });
    hooks::TypeText(*frame->EdAmount, u"*");
    EXPECT_EQ(frame->EdAmount->Text(), u"15");
    // The button opens it without a key; "-" inside the text opens it too.
    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        EXPECT_EQ(calc.History->Items().Count(), 1);
        hooks::TypeText(*calc.History, u"/3");
        calc.BtOK->Click();
        calc.BtOK->Click();
    });
    frame->EdAmount->ClickRightButton();
    EXPECT_EQ(frame->EdAmount->Text(), u"5");
    frame->EdAmount->SetSelStart(1);
    hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); });
    hooks::TypeText(*frame->EdAmount, u"-");
    EXPECT_EQ(frame->EdAmount->Text(), u"5");
}

TEST_F(BasicSettingsTest, BalancesArriveFromTheWorker)
{
    TTransaction income;
    income.targetAccountId = bank;
    income.targetAmount = 250;
    income.date = kelbo::ADate::Today();
    AddTransaction(income);
    {
        // The worker waits for the lock the autocomplete workers share, so its result
        // cannot arrive while the fill's own messages are drained.
        std::lock_guard<std::mutex> holdWorker(HistoryLock());
        Fill(Expense(cash, 1));
        // The fill shows every account at 0 until the worker's result comes.
        ASSERT_NE(frame->BalanceWorker(), nullptr);
        for (const kelbo::TAccount& a : frame->AccountList())
            EXPECT_EQ(a.Balance, 0);
    }
    ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
    hooks::DrainMessages();
    EXPECT_EQ(frame->BalanceWorker(), nullptr);
    EXPECT_DOUBLE_EQ(frame->AccountList()[1].Balance, 250);
    EXPECT_TRUE(hooks::RenderToPng(*host, PicturePath("basic-settings-expense.png")));
}

// The editors' account lists show each account's balance with its uncleared
// transactions, the accounts panel beside them its cleared balance: the lists say
// which in their hint (and the panel's balance card says "Cleared balance").
TEST_F(BasicSettingsTest, AccountListsWithBalancesSayTheyCountUnclearedTransactions)
{
    TObjectPtr<TFormBatchTransactions> split(new TFormBatchTransactions(owner));
    split->Localize();
    TObjectPtr<TFormTransferInfo> transfer(new TFormTransferInfo(owner));
    const struct {
        const char* what;
        TComboBox* list;
    } cases[] = {
        {"the transaction editor's account", frame->CBAccount},
        {"the transaction editor's target account", frame->CBTargetAccount},
        {"the split editor's account", split->CBAccount},
        {"the transfer details' first account", transfer->CBFromAccount},
        {"the transfer details' second account", transfer->CBToAccount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.list->Hint().find(u"with uncleared transactions"), std::u16string::npos) << rtl::ToUtf8(c.list->Hint());
        EXPECT_NE(c.list->Hint().find(u"cleared balances"), std::u16string::npos);
        EXPECT_TRUE(c.list->ShowHint());
    }
}

TEST_F(BasicSettingsTest, WorkerOfARefillOrOfAFrameThatWent)
{
    // A refill forgets the earlier worker; only the later one reports.
    Fill(Expense(cash, 1));
    TAccountsLoadThread* first = frame->BalanceWorker();
    Fill(Expense(bank, 2));
    TAccountsLoadThread* second = frame->BalanceWorker();
    EXPECT_NE(first, second);
    ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
    hooks::DrainMessages();
    EXPECT_EQ(frame->BalanceWorker(), nullptr);

    // A frame destroyed while its worker runs is never called back.
    Fill(Expense(cash, 3));
    delete frame;
    frame = nullptr;
    ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
    hooks::DrainMessages();
    EXPECT_EQ(rtl::TThread::RunningCount(), 0);
}

TEST_F(BasicSettingsTest, NothingBeforeInitOrWithoutAccounts)
{
    auto* fresh = new Frame(host);
    fresh->SetTransaction(Expense(cash, 5));
    EXPECT_EQ(fresh->CBAccount->Items().Count(), 0);
    EXPECT_EQ(fresh->BalanceWorker(), nullptr);
    // Without any account offered the getters give 0.
    EXPECT_EQ(fresh->GetSourceAccountId(), 0u);
    EXPECT_EQ(fresh->GetAccountCurrencyId(), 0u);
    fresh->Init(host->Handle());
    for (uint64_t id : {cash, bank, wallet, drawer}) {
        db->BeginUndoStep(kelbo::ukDelete);
        db->RemoveEntry(kelbo::kPartDirectories, id);
    }
    fresh->SetTransaction(Expense(cash, 5));
    EXPECT_EQ(fresh->CBAccount->Items().Count(), 0);
    EXPECT_EQ(fresh->GetSourceAccountId(), 0u);
    EXPECT_EQ(fresh->GetTargetAccountId(), 0u);
    EXPECT_EQ(fresh->BalanceWorker(), nullptr);
}

} // namespace

namespace {

TEST_F(BasicSettingsTest, TheDateCalendarStartsOnTheDatabasesFirstDayOfTheWeek)
{
    InstallEditorServices();
    for (uint8_t day : {6, 0, 2}) { // Sunday, Monday, Wednesday
        SCOPED_TRACE(day);
        db->SetFirstDayOfWeek(day);
        EXPECT_EQ(frame->EdDate->CalendarFirstDayOfWeek(), day);
    }
}

} // namespace

namespace {

// The account lists draw their items themselves; letters typed into a list pick an
// account by its name, as in every desktop list: the first after the current one that
// begins with the letter, the same letter again the next such one, letters typed
// without a pause continuing the name (case-insensitive), a pause starting anew. The
// list's choice is the user's: the account reaction runs. On the desktop, with real
// keys into the shown editor; the program's clock (fixed here) measures the pause.
TEST_F(BasicSettingsTest, OnTheDesktopTypedLettersPickAnAccountByItsName)
{
    const uint64_t checking = Account(u"Checking", euro);
    const uint64_t master = Account(u"Mastercard", dollar);
    const uint64_t credit = Account(u"Credit union", euro);
    NewFrame();
    Fill(Expense(checking, 10));
    std::vector<std::u16string> names;
    for (int i = 0; i < frame->CBAccount->Items().Count(); ++i)
        names.push_back(frame->CBAccount->Items().Get(i));
    ASSERT_EQ(names, (std::vector<std::u16string>{u"Cash", u"Bank", u"Wallet", u"Checking", u"Mastercard",
                                                  u"Credit union"}))
        << "the items carry the accounts' names";
    int changes = 0;
    const TNotifyEvent reaction = frame->CBAccount->OnChange;
    frame->CBAccount->OnChange = [&](TObject* sender) {
        ++changes;
        reaction(sender);
    };
    struct Case {
        const char* what;
        std::vector<std::u16string> typed; // a pause between the texts
        uint64_t chosen;
    } cases[] = {
        {"M", {u"M"}, master},
        {"m, lower case", {u"m"}, master},
        {"Cash, letter by letter", {u"Cash"}, cash},
        {"Cr", {u"Cr"}, credit},
        {"Che: C goes on to Credit union, Ch comes back", {u"Che"}, checking},
        {"C: the next account after Checking that begins with it", {u"C"}, credit},
        {"CC: the one after that, from the top", {u"CC"}, cash},
        {"CCC: round to Checking", {u"CCC"}, checking},
        {"a letter no account begins with", {u"X"}, checking},
        {"BW without a pause: no name begins so, Bank stays", {u"BW"}, bank},
        {"B, a pause, W", {u"B", u"W"}, wallet},
    };
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    const auto pump = [] { hooks::ProcessDesktopEvents(); };
    TComboBox& list = *frame->CBAccount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(Expense(checking, 10));
        ASSERT_EQ(frame->GetSourceAccountId(), checking);
        list.SetFocus();
        ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return list.Focused(); }));
        changes = 0;
        int expected = 0;
        for (const std::u16string& text : c.typed) {
            time.Clock().Advance(5000); // a pause before each text
            for (char16_t ch : text) {
                const int before = list.ItemIndex();
                hooks::DesktopType(std::u16string(1, ch));
                pump();
                expected += list.ItemIndex() != before ? 1 : 0;
            }
        }
        EXPECT_EQ(frame->GetSourceAccountId(), c.chosen);
        EXPECT_EQ(changes, expected) << "each account taken runs the reaction once";
        EXPECT_EQ(frame->GetAccountCurrencyId(), c.chosen == master || c.chosen == wallet ? dollar : euro);
        EXPECT_FALSE(list.DroppedDown());
        host->SetFocus();
    }

    // The list dropped down by a click takes a letter too; Return keeps its choice.
    Fill(Expense(checking, 10));
    changes = 0;
    hooks::DesktopClick(list, list.Width() / 2, list.Height() / 2);
    ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return list.DroppedDown(); }));
    hooks::DesktopType(u"M");
    hooks::DesktopKey(VK_RETURN);
    ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return !list.DroppedDown(); }));
    EXPECT_EQ(frame->GetSourceAccountId(), master);
    EXPECT_EQ(changes, 1);
}

} // namespace
