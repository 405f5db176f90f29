// The transaction editor: the window (geometry, right-hand panels, type switch,
// layout messages), the three operations with what they store, in which undo step and
// with which remembered date and status, Cancel, the loan link, read-only entries, the
// refusals, and pictures.
#include "editing/TransactionForm.h"
#include "model/Loans.h"
#include "model/Users.h"
#include "platform/rtl/Utf.h"
#include "services/Parsing.h"
#include "shell/WindowMessages.h"
#include "tests/editing/EditingFixture.h"
#include "tests/support/IdLanes.h"
#include "tests/support/Waits.h"

#include <cmath>

using namespace vcl;
using kelbo::ADate;
using kelbo::TScheduledTransaction;
using kelbo::TTransaction;
using Frame = TTransactionBasicSettingsFrame;

namespace {

class TransactionFormTest : public editing_test::EditingTest {
protected:
    uint64_t euro = 0, dollar = 0;
    // Cash and Bank are euro accounts and Wallet is a dollar one. The tests rely on the account
    // lists showing Cash first and Wallet third: a list call with no account filter stores Cash,
    // and the transfer picks index 2 as Wallet.
    uint64_t cash = 0, bank = 0, wallet = 0;
    uint64_t food = 0, salary = 0;
    // This is the default date for every helper call that passes date 0. The tests read FromYmd's
    // month as counted from zero, since a typed 29.02.2024 comes back as FromYmd(2024, 1, 29). So
    // this is the 3rd of March 2024, as a date-time value.
    const double march3 = ADate::FromYmd(2024, 2, 3).ToDateTime();

    void SetUp() override
    {
        EditingTest::SetUp();
        // The database's default currency, so a euro account's amounts are the base amounts that
        // the currency panel converts.
        euro = db->DefaultCurrencyId;
        dollar = Currency(u"USD");
        cash = Account(u"Cash", euro);
        bank = Account(u"Bank", euro);
        wallet = Account(u"Wallet", dollar);
        // One euro is 0.5 dollars. So 20 in a euro account shows as $10.00 on the currency panel,
        // and $15.00 typed there gives 30.00 back in the amount field.
        Rate(euro, dollar, 0.5);
        food = Category(u"Food", kelbo::dkExpense);
        salary = Category(u"Salary", kelbo::dkIncome);
        // Cleared after the setup's own stores, so each test's CanUndo checks see only what the
        // editor itself did.
        db->ClearUndoHistory();
        // Set to a day that no test passes to the editor, so a later check that LastEntryDate
        // still equals today shows the editor left the remembered date alone. floor drops the time
        // of day.
        GetSettingsStorage().LastEntryDate = std::floor(ADate::Today().ToDateTime());
        // The copy test expects this status on a copy of a reconciled transaction, not the
        // original's status.
        GetSettingsStorage().LastTransactionStatus = kelbo::tsCleared;
    }
    using Answer = std::function<void(TFormTransaction&)>;
    // The answer runs once the window's queued messages ran.
    static void Queue(const Answer& answer)
    {
        // The hook fires when the form is shown modally. Draining first lets the messages that the
        // window posts to itself while opening (panel sizes, currency, layout) take effect before
        // the answer reads or clicks anything.
        hooks::AnswerModal([answer](TForm& f) {
            hooks::DrainMessages();
            // Only the transaction editor is answered through this hook, so the reference cast
            // holds. On any other form it would throw std::bad_cast.
            answer(dynamic_cast<TFormTransaction&>(f));
        });
    }
    static Answer Ok()
    {
        // Clicking OK on the access-restrictions frame is how every answer confirms. The Execute
        // call then returns the stored id, or 0 when nothing was stored.
        return [](TFormTransaction& e) { e.FrameAccessRestrictions1->BtOk->Click(); };
    }
    // Opens an empty editor. account 0 means no account filter, and the first account is used.
    // accountIsSource false presets an income, and a nonzero loan links that loan. The sign of
    // amount picks the side: -12.5 fills the source amount with 12.5, and +12.5 fills the target
    // amount.
    uint64_t New(const Answer& answer, bool scheduled = false, bool accountIsSource = true, uint64_t account = 0,
                 double date = 0, uint64_t loan = 0, double amount = 0)
    {
        // The answer has to be queued before ExecuteNew, because that call stays in the modal loop
        // until the window closes.
        Queue(answer);
        // A new editor for each call, owned by TObjectPtr. What carries over between windows is
        // what the settings storage keeps, as the geometry test shows.
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
        return editor->ExecuteNew(scheduled, accountIsSource, account, date ? date : march3, loan, amount);
    }
    // Opens a stored entry by id. scheduled says whether id names a scheduled transaction or a
    // plain one; a mismatch is refused with a message and 0.
    uint64_t Edit(const Answer& answer, bool scheduled, uint64_t id)
    {
        Queue(answer);
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
        return editor->ExecuteEdit(scheduled, id);
    }
    // Opens the editor prefilled. With an id, it copies that entry. With id 0, it uses the presets
    // a group row passes: description, accounts, category, family member, payee and a signed
    // amount.
    uint64_t Copy(const Answer& answer, bool fromScheduled, uint64_t id, double date = 0,
                  const std::u16string& description = u"", uint64_t source = 0, uint64_t target = 0,
                  uint64_t category = 0, uint64_t family = 0, uint64_t payee = 0, double amount = 0)
    {
        Queue(answer);
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
        return editor->ExecutePrefilled(fromScheduled, description, id, date ? date : march3, source, target,
                                        category, family, payee, amount);
    }
    // A plain expense of amount from account, dated FromYmd(2024, 1, 20), with no target account.
    // Callers change fields on the returned copy before storing it.
    TTransaction Expense(uint64_t account, double amount, const std::u16string& text = u"Bread")
    {
        TTransaction t;
        t.sourceAccountId = account;
        t.sourceAmount = amount;
        t.description = text;
        t.date = ADate::FromYmd(2024, 1, 20);
        return t;
    }
    // Wraps the transaction in a scheduled one of the given rule kind, with intervalOrDay 7 and a
    // start of FromYmd(2024, 3, 1), and stores it. The default kind shows in the editor as
    // "Schedule: Regular".
    uint64_t Schedule(TTransaction t, uint8_t kind = kelbo::srRegular)
    {
        TScheduledTransaction s;
        TScheduledTransaction::AssignTransaction(s, t);
        s.rule.kind = kind;
        s.rule.intervalOrDay = 7;
        s.rule.startDay = ADate::FromYmd(2024, 3, 1);
        return Store(s);
    }
    // Counts only entries of one class in a partition. Scheduled transactions share the
    // directories partition with the accounts, which CancelChangesNothing removes from there.
    size_t Stored(uint32_t classCode, int partition) const
    {
        size_t n = 0;
        for (const auto& [id, e] : db->PartitionEntries(partition))
            n += e->ClassCode() == classCode;
        return n;
    }
    size_t Transactions() const { return Stored(kelbo::kTransactionCode, kelbo::kPartTransactions); }
    size_t Schedules() const { return Stored(kelbo::kScheduledTransactionCode, kelbo::kPartDirectories); }
    // Stores a loan of 1000 in the given currency, on the Cash account, with Food as its category
    // and the given family member and payee. A repayment opened with this loan presets the family
    // member and payee.
    uint64_t AddLoan(const std::u16string& name, uint64_t currency, uint64_t family = 0, uint64_t payee = 0)
    {
        kelbo::TLoan loan;
        loan.name = name;
        loan.currencyId = currency;
        loan.accountId = cash;
        loan.amount = 1000;
        loan.totalToRepay = 1000;
        loan.tags.categoryId = food;
        loan.tags.familyMemberId = family;
        loan.tags.payeeId = payee;
        // An add step is opened before the save, just as CancelChangesNothing opens a delete step
        // before each RemoveEntry.
        db->BeginUndoStep(kelbo::ukAdd);
        return db->SaveLoan(loan);
    }
};

// ---- the window -----------------------------------------------------------------------------

TEST_F(TransactionFormTest, GeometryFromTheSettings)
{
    // The editor loads its geometry from this storage at opening and writes it back at closing, so
    // the checks read the storage directly.
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // First use: 700 by the minimum height, a right panel 250 wide and shown.
    New([](TFormTransaction& e) {
        EXPECT_EQ(e.Width(), 700);
        EXPECT_EQ(e.Height(), TFormTransaction::kMinHeight);
        EXPECT_EQ(e.AdvancedSettingsPanel->Width(), 250);
        EXPECT_TRUE(e.AdvancedSettingsPanel->Visible());
        EXPECT_TRUE(e.BtExSettings->Down());
        // Maximized just before Cancel, so the checks below read what closing in this state wrote.
        e.SetWindowState(TWindowState::wsMaximized);
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    // Closing maximized stores the state and leaves the size as it was.
    EXPECT_EQ(settings.ReadInteger(u"Transaction", u"WindowMaximized", -1), 1);
    // -1 is the default passed to ReadInteger, so it means no width was written at all.
    EXPECT_EQ(settings.ReadInteger(u"Transaction", u"WindowWidth", -1), -1);
    EXPECT_EQ(settings.ReadInteger(u"Transaction", u"RightPanelWidth", -1), 250);
    EXPECT_EQ(settings.ReadInteger(u"Transaction", u"RightPanelVisible", -1), 1);

    // Each stored width is read back within limits: 100 rises to kMinWidth, 100000 falls to the
    // screen width, and 760 lies between them and is kept.
    const struct {
        int stored;
        int width;
    } cases[] = {{100, TFormTransaction::kMinWidth}, {100000, Screen->Width()}, {760, 760}};
    for (const auto& c : cases) {
        // Resets the maximized flag the first window wrote; otherwise the window would open
        // maximized and the width would not show.
        settings.WriteInteger(u"Transaction", u"WindowMaximized", 0);
        settings.WriteInteger(u"Transaction", u"WindowWidth", c.stored);
        New([&](TFormTransaction& e) {
            EXPECT_EQ(e.Width(), c.width);
            EXPECT_EQ(e.WindowState(), TWindowState::wsNormal);
            e.FrameAccessRestrictions1->BtCancel->Click();
        });
    }
    // The panel button hides the group; the choice is kept at closing.
    New([](TFormTransaction& e) {
        // The panel button toggles the group; when the panel is hidden, the splitter beside it
        // goes too.
        e.BtExSettings->Click();
        EXPECT_FALSE(e.AdvancedSettingsPanel->Visible());
        EXPECT_FALSE(e.RightSplitter->Visible());
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    EXPECT_EQ(settings.ReadInteger(u"Transaction", u"RightPanelVisible", -1), 0);
    // Opened again, the panel stays hidden because RightPanelVisible 0 was stored by the window
    // before.
    New([](TFormTransaction& e) {
        EXPECT_FALSE(e.AdvancedSettingsPanel->Visible());
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    // In scheduled mode the panel shows anyway, with the schedule open.
    New(
        [](TFormTransaction& e) {
            EXPECT_TRUE(e.AdvancedSettingsPanel->Visible());
            EXPECT_FALSE(e.SchedulePanel->Collapsed());
            EXPECT_TRUE(e.CategoryPanel->Collapsed());
            e.FrameAccessRestrictions1->BtCancel->Click();
        },
        true);
}

TEST_F(TransactionFormTest, RightHandPanelsOpenOneAtATime)
{
    // On a new expense the category group starts open and every other group collapsed.
    New([](TFormTransaction& e) {
        EXPECT_FALSE(e.CategoryPanel->Collapsed());
        for (TCategoryPanel* p : {e.ExtraFieldsPanel, e.FilesPanel, e.SchedulePanel, e.CurrencyPanel, e.LoanPanel})
            EXPECT_TRUE(p->Collapsed());
        EXPECT_TRUE(e.FilesPanel->Visible());
        // The caption counts the attached files; a new transaction has none.
        EXPECT_EQ(e.FilesPanel->Caption(), u"Files (0)");
        EXPECT_EQ(e.CategoryPanel->Height(), e.CategorySelector->GetContentHeight());
        // Full heights are taken before any group opens. The checks below then show that opening
        // and closing other groups leaves a group's full height unchanged.
        const int loanHeight = e.LoanPanel->FullHeight();
        const int extraHeight = e.ExtraFieldsPanel->FullHeight();
        EXPECT_EQ(extraHeight, 195);
        // The point (30, 8) lies in the header strip of the panel, so the open goes through the
        // header's own click handling rather than through Expand.
        hooks::MouseClick(*e.LoanPanel, 30, 8); // a click on the header opens it
        EXPECT_FALSE(e.LoanPanel->Collapsed());
        EXPECT_TRUE(e.CategoryPanel->Collapsed());
        EXPECT_EQ(e.LoanPanel->FullHeight(), loanHeight);
        // Opening one group collapses whichever group was open, here the loan group.
        e.ExtraFieldsPanel->Expand();
        EXPECT_TRUE(e.LoanPanel->Collapsed());
        EXPECT_EQ(e.ExtraFieldsPanel->FullHeight(), extraHeight);
        e.FilesPanel->Expand();
        // An open group's client area is sized to the height of its content.
        EXPECT_EQ(e.FilesPanel->ClientHeight(), e.FileSelector->GetContentHeight());
        EXPECT_TRUE(e.ExtraFieldsPanel->Collapsed());
        e.SchedulePanel->Expand();
        EXPECT_EQ(e.SchedulePanel->ClientHeight(), e.ScheduleFrame->GetPreferredHeight());
        EXPECT_TRUE(e.FilesPanel->Collapsed());
        EXPECT_EQ(e.SchedulePanel->Caption(), u"Schedule: Not set");
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
}

TEST_F(TransactionFormTest, LayoutFollowsTheFramesMessages)
{
    New([](TFormTransaction& e) {
        // A recurrence disables the date and names itself in the header.
        e.SchedulePanel->Expand();
        // Index 3 of the recurrence list is the regular kind, as the caption shows. The drain lets
        // the frame's message reach the window before the checks.
        hooks::ChooseItem(*e.ScheduleFrame->CBType, 3);
        hooks::DrainMessages();
        EXPECT_EQ(e.SchedulePanel->Caption(), u"Schedule: Regular");
        // With a recurrence set, the transaction date field is disabled. It is enabled again once
        // the kind is back at index 0, "Not set".
        EXPECT_FALSE(e.BasicSettings->EdDate->Enabled());
        EXPECT_EQ(e.SchedulePanel->ClientHeight(), e.ScheduleFrame->GetPreferredHeight());
        hooks::ChooseItem(*e.ScheduleFrame->CBType, 0);
        hooks::DrainMessages();
        EXPECT_EQ(e.SchedulePanel->Caption(), u"Schedule: Not set");
        EXPECT_TRUE(e.BasicSettings->EdDate->Enabled());

        // Transfer: no second currency, no loan, all transaction categories.
        e.BtTransfer->Click();
        hooks::DrainMessages();
        EXPECT_FALSE(e.CurrencyPanel->Visible());
        EXPECT_FALSE(e.LoanPanel->Visible());
        // The category kind follows the type: dkTransaction for a transfer, dkExpense and dkIncome
        // for the other two.
        EXPECT_EQ(e.CategorySelector->CategoryKind(), static_cast<uint64_t>(kelbo::dkTransaction));
        e.BtExpense->Click();
        hooks::DrainMessages();
        EXPECT_TRUE(e.CurrencyPanel->Visible());
        EXPECT_EQ(e.CategorySelector->CategoryKind(), static_cast<uint64_t>(kelbo::dkExpense));
        e.BtIncome->Click();
        hooks::DrainMessages();
        EXPECT_EQ(e.CategorySelector->CategoryKind(), static_cast<uint64_t>(kelbo::dkIncome));
        // Back to an expense so the currency panel is visible for the amount checks below.
        e.BtExpense->Click();
        hooks::DrainMessages();

        // The amount goes to the currency panel; the panel's amount comes back.
        e.BasicSettings->EdAmount->SetText(u"20");
        hooks::DrainMessages();
        EXPECT_DOUBLE_EQ(e.CurrencySelector->GetBaseAmount(), 20);
        // Searched by name, so the check does not depend on the order of the currency list.
        int usd = 0;
        for (size_t i = 0; i < e.CurrencySelector->Currencies().size(); ++i)
            if (e.CurrencySelector->Currencies()[i].name == u"USD")
                usd = static_cast<int>(i);
        hooks::ChooseItem(*e.CurrencySelector->CBCurrency, usd);
        hooks::DrainMessages();
        // At 0.5, the base of 20 shows as $10.00 in the caption.
        EXPECT_EQ(e.CurrencyPanel->Caption(), u"Transaction currency: $10.00 (USD)");
        EXPECT_EQ(e.CurrencyPanel->FullHeight(), e.CurrencySelector->GetContentHeight());
        // A figure typed on the panel flows back: 15 / 0.5 gives 30.00 in the base field, and the
        // caption shows the typed $15.00.
        e.CurrencySelector->EdAmount->SetText(u"15");
        hooks::DrainMessages();
        EXPECT_EQ(e.BasicSettings->EdAmount->Text(), u"30.00");
        EXPECT_EQ(e.CurrencyPanel->Caption(), u"Transaction currency: $15.00 (USD)");
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
}

TEST_F(TransactionFormTest, ToolBarSeparatorTakesTheFreeRoom)
{
    New([](TFormTransaction& e) {
        // Called directly so the layout does not wait for a resize. The rightmost button then ends
        // within one pixel of the tool bar's client width.
        e.TransactionTypeResize();
        const int right = e.BtExSettings->Left() + e.BtExSettings->Width();
        EXPECT_NEAR(right, e.TransactionType->ClientWidth(), 1);
        // A hidden button gives its width to the separator.
        const int before = e.BtSeparator->Width();
        const int transfer = e.BtTransfer->Width();
        e.BtTransfer->SetVisible(false);
        e.TransactionTypeResize();
        EXPECT_EQ(e.BtSeparator->Width(), before + transfer);
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
}

// ---- adding -----------------------------------------------------------------------------------

TEST_F(TransactionFormTest, AddingWithTheListsDefaults)
{
    // One row per way a list can call ExecuteNew. storedSource, storedTarget and the two amounts
    // are what a plain OK must store.
    struct Case {
        const char* what;
        bool source;
        uint64_t account;
        double amount;
        uint64_t storedSource, storedTarget;
        double sourceAmount, targetAmount;
    };
    const Case cases[] = {
        {"no account filter: an expense from the first account", true, 0, 0, cash, 0, 0, 0},
        {"the list's account", true, bank, 0, bank, 0, 0, 0},
        {"the target side: an income", false, bank, 0, 0, bank, 0, 0},
        {"a positive amount presets the target amount", false, 0, 12.5, 0, cash, 0, 12.5},
        {"a negative amount presets the source amount", true, 0, -12.5, cash, 0, 12.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row opens and confirms its own window with date 0, that is march3, so every row
        // adds one transaction.
        const uint64_t id = New(Ok(), false, c.source, c.account, 0, 0, c.amount);
        ASSERT_NE(id, 0u);
        const TTransaction t = StoredTransaction(id);
        EXPECT_EQ(t.sourceAccountId, c.storedSource);
        EXPECT_EQ(t.targetAccountId, c.storedTarget);
        EXPECT_DOUBLE_EQ(t.sourceAmount, c.sourceAmount);
        EXPECT_DOUBLE_EQ(t.targetAmount, c.targetAmount);
        // march3 as a date: the default date reaches the store.
        EXPECT_EQ(t.date, ADate::FromYmd(2024, 2, 3));
        // No user is logged in here, and the new entry is stored with owner 0.
        EXPECT_EQ(t.Owner(), 0u);
        EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
    }
    // The remembered date is the stored one; the step undoes the add.
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, march3);
    const size_t before = Transactions();
    // Only the last of the five adds forms the step read by CanUndo, so one Undo removes exactly
    // one transaction.
    db->Undo();
    EXPECT_EQ(Transactions(), before - 1);
}

TEST_F(TransactionFormTest, StatusAndWhatTheUserEntered)
{
    // Created before the window opens so the category selector can offer the tag.
    const uint64_t tag = Category(u"Red", kelbo::dkTags);
    // The two string properties name the custom fields. As the captions below show, property 0
    // labels the second text field and property 1 labels the check box.
    db->SetStringProperty(0, u"Receipt");
    db->SetStringProperty(1, u"Checked");
    const uint64_t id = New([&](TFormTransaction& e) {
        EXPECT_EQ(e.LbCustom2->Caption(), u"Receipt");
        EXPECT_EQ(e.CBCustom1->Caption(), u"Checked");
        e.BasicSettings->EdDescription->SetText(u"Groceries");
        e.BasicSettings->EdAmount->SetText(u"23.40");
        e.BasicSettings->EdComment->SetText(u"weekly");
        // The status list's items follow the status values, so index tsReconciled picks that
        // status.
        hooks::ChooseItem(*e.BasicSettings->CBStatus, kelbo::tsReconciled);
        kelbo::TTaggedEntry block;
        block.categoryId = food;
        block.tagIds = {tag};
        e.CategorySelector->SetSelection(block);
        e.CBCustom1->SetChecked(true);
        e.EdCustom1->SetText(u"R-17");
        e.EdCustom2->SetText(u"second");
        // Lets the messages from the selector and the fields reach the window before OK reads
        // them.
        hooks::DrainMessages();
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    ASSERT_NE(id, 0u);
    const TTransaction t = StoredTransaction(id);
    EXPECT_EQ(t.description, u"Groceries");
    EXPECT_EQ(t.comment, u"weekly");
    EXPECT_DOUBLE_EQ(t.sourceAmount, 23.4);
    EXPECT_EQ(t.status, kelbo::tsReconciled);
    EXPECT_EQ(t.tags.categoryId, food);
    EXPECT_EQ(t.tags.tagIds, (std::vector<uint64_t>{tag}));
    // The ticked box is stored as 1. EdCustom1 goes to customText1 and EdCustom2 goes to
    // customText3.
    EXPECT_EQ(t.customCheck, 1);
    EXPECT_EQ(t.customText1, u"R-17");
    EXPECT_EQ(t.customText3, u"second");
    // A new entry belongs to no split.
    EXPECT_EQ(t.parentId, 0u);
    // The next new transaction opens with the status read last.
    New([](TFormTransaction& e) {
        EXPECT_EQ(e.BasicSettings->CBStatus->ItemIndex(), kelbo::tsReconciled);
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
}

TEST_F(TransactionFormTest, AmountsThatAreNoNumbersAreRefusedUntilCorrected)
{
    // Each field in turn gets a text that is no amount: OK says so and stores nothing;
    // cancelled then, nothing is stored at all.
    const size_t before = db->PartitionEntries(kelbo::kPartTransactions).size();
    for (const char* field : {"amount", "price", "quantity"}) {
        SCOPED_TRACE(field);
        Queue([&](TFormTransaction& e) {
            e.BasicSettings->EdDescription->SetText(u"Groceries");
            // Picks the field that this round writes into. All three are TEdit fields of the basic
            // frame.
            TEdit* edit = std::string(field) == "amount" ? static_cast<TEdit*>(e.BasicSettings->EdAmount)
                          : std::string(field) == "price" ? static_cast<TEdit*>(e.BasicSettings->EdPrice)
                                                           : static_cast<TEdit*>(e.BasicSettings->EdQuantity);
            // Price and quantity can only be typed into when shown, and the left button of the
            // amount field brings them up. It is clicked only while they are hidden.
            if (!e.BasicSettings->PriceVisible())
                e.BasicSettings->EdAmountLeftButtonClick(); // price and quantity shown
            hooks::DrainMessages();
            edit->SetText(u"abc");
            e.FrameAccessRestrictions1->BtOk->Click();
        });
        // Queued before the window opens. It answers the message box that OK raises; the editor
        // then stays open for the next queued answer.
        hooks::AnswerMessage(mrOk);
        // This answer is the second one queued and runs on the same open window. It cancels, so
        // ExecuteNew returns 0.
        const uint64_t id = New([](TFormTransaction& e) { e.FrameAccessRestrictions1->BtCancel->Click(); });
        EXPECT_EQ(id, 0u);
        ASSERT_FALSE(hooks::ShownMessages().empty());
        // The message quotes the text that could not be read.
        EXPECT_NE(hooks::ShownMessages().back().Text.find(u"\"abc\""), std::u16string::npos);
    }
    EXPECT_EQ(db->PartitionEntries(kelbo::kPartTransactions).size(), before);
    // Corrected after the message, the typed amount is stored. "12,50" where "." is the
    // decimal mark is no amount either (not 1,250.00).
    for (const char16_t* wrong : {u"1.2.3", u"12,50"}) {
        Queue([wrong](TFormTransaction& e) {
            e.BasicSettings->EdDescription->SetText(u"Groceries");
            e.BasicSettings->EdAmount->SetText(wrong);
            e.FrameAccessRestrictions1->BtOk->Click();
        });
        hooks::AnswerMessage(mrOk);
    }
    // The third answer on the same window types a readable amount, and OK now stores it.
    const uint64_t id = New([](TFormTransaction& e) {
        e.BasicSettings->EdAmount->SetText(u"12.34");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    ASSERT_NE(id, 0u);
    EXPECT_DOUBLE_EQ(StoredTransaction(id).sourceAmount, 12.34);
}

// On a desktop: a quantity that the editor shows in exponent form is no text to
// refuse. Its field is entered and left with real keys, OK is clicked, and the
// quantity is stored exactly as it was; a quantity that is no number is named so.
TEST_F(TransactionFormTest, OnTheDesktopAQuantityInExponentFormReadsBack)
{
    // shown is the text the editor shows for quantity under the given decimal and thousand marks.
    // It is compared as it stands.
    const struct {
        double quantity;
        char16_t decimal, thousand;
        const char16_t* shown;
    } cases[] = {
        {0.000005, u'.', u',', u"5E-0006"},
        {1.23e-6, u',', u'.', u"1,23E-0006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.shown));
        // The marks change with each case, so the editor shows and reads the exponent text with
        // that case's marks.
        GetSettingsStorage().SetFormats(u"dd.MM.yyyy", c.decimal, c.thousand);
        TTransaction t = Expense(cash, 10, u"Sats");
        t.quantity = c.quantity;
        const uint64_t id = Store(t);
        // Undo history and hooks are reset after the store, so the checks below see only this
        // editor run, including that no message was shown.
        db->ClearUndoHistory();
        hooks::ResetHooks();
        const uint64_t stored = Edit(
            [&](TFormTransaction& e) {
                TEdit& quantity = *e.BasicSettings->EdQuantity;
                ASSERT_TRUE(e.BasicSettings->PriceVisible());
                EXPECT_EQ(quantity.Text(), c.shown);
                // A marked field would hold OK back with a message box.
                ASSERT_EQ(e.Amounts->Check(), nullptr);
                // The desktop session lives only inside this answer, and while it exists, real key
                // and click events reach the shown editor.
                hooks::TDesktopSession desktop;
                ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                ASSERT_TRUE(DesktopClickInto(quantity));
                // End and then Tab enter and leave the field as a user would, so the field's own
                // exit handling runs over the exponent text.
                hooks::DesktopKey(VK_END);
                hooks::DesktopKey(VK_TAB);
                // Waits until the focus has really left the quantity field, so its exit handling
                // has run before the text is read again.
                ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return !quantity.Focused(); }));
                EXPECT_EQ(quantity.Text(), c.shown);
                ASSERT_EQ(e.Amounts->Check(), nullptr);
                TButton& ok = *e.FrameAccessRestrictions1->BtOk;
                // A desktop click in the middle of OK, then a pump so that the click is handled
                // and the window closes.
                hooks::DesktopClick(ok, ok.Width() / 2, ok.Height() / 2);
                DesktopPump();
            },
            false, id);
        EXPECT_EQ(stored, id);
        EXPECT_TRUE(hooks::ShownMessages().empty());
        // EXPECT_EQ rather than a near comparison: the stored quantity must be the same double as
        // before.
        EXPECT_EQ(StoredTransaction(id).quantity, c.quantity) << "exactly";
        EXPECT_DOUBLE_EQ(StoredTransaction(id).sourceAmount, 10);
    }
    // A quantity that is no number says so.
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    hooks::ResetHooks();
    Queue([](TFormTransaction& e) {
        if (!e.BasicSettings->PriceVisible())
            e.BasicSettings->EdAmountLeftButtonClick();
        e.BasicSettings->EdQuantity->SetText(u"2,5");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    hooks::AnswerMessage(mrOk);
    // Cancels the same window after the message. Exactly one message is shown, NotANumber's text
    // for the typed quantity.
    New([](TFormTransaction& e) { e.FrameAccessRestrictions1->BtCancel->Click(); });
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].Text, NotANumber(u"2,5"));
}

// The second currency's amount and rate lie on the side panel. Typed so that they do
// not read and the panel then hidden (or their panel collapsed), they still keep OK
// from storing: OK shows and expands the panel with the field and gives it the focus;
// corrected, the typed figure is stored.
TEST_F(TransactionFormTest, ASecondCurrencyOnTheHiddenSidePanelStillHoldsOkBack)
{
    // wrong does not read with "." as the decimal mark, and right is what is typed after the
    // message. In the rate case, the base of 20 at 0.75 gives the 15 dollars stored.
    const struct {
        const char* what;
        bool amount; // else the rate
        const char16_t* wrong;
        const char16_t* right;
        double stored; // the amount in the second currency
    } cases[] = {
        {"the amount", true, u"12,50", u"12.50", 12.5},
        {"the rate", false, u"0,5", u"0.75", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        Queue([&](TFormTransaction& e) {
            // RightPanelShown tells whether the side panel is up; it is brought up first so the
            // currency panel can be reached.
            if (!e.RightPanelShown)
                e.BtExSettings->Click();
            e.BasicSettings->EdAmount->SetText(u"20");
            hooks::DrainMessages();
            for (size_t i = 0; i < e.CurrencySelector->Currencies().size(); ++i)
                if (e.CurrencySelector->Currencies()[i].name == u"USD")
                    hooks::ChooseItem(*e.CurrencySelector->CBCurrency, static_cast<int>(i));
            hooks::DrainMessages();
            // The panel is opened only for the typing. Then it is collapsed and the whole side
            // panel hidden, so the wrong figure sits out of sight.
            e.CurrencyPanel->SetCollapsed(false);
            TEdit& edit = c.amount ? *e.CurrencySelector->EdAmount : *e.CurrencySelector->EdExRate;
            edit.SetText(c.wrong);
            e.CurrencyPanel->SetCollapsed(true);
            e.BtExSettings->Click();
            // Makes sure the side panel really is hidden before OK, which is the situation being
            // tried.
            ASSERT_FALSE(e.AdvancedSettingsPanel->Visible());
            e.FrameAccessRestrictions1->BtOk->Click();
        });
        hooks::AnswerMessage(mrOk);
        // Runs on the same window, after the message box was answered.
        const uint64_t id = New([&](TFormTransaction& e) {
            TEdit& edit = c.amount ? *e.CurrencySelector->EdAmount : *e.CurrencySelector->EdExRate;
            EXPECT_TRUE(e.AdvancedSettingsPanel->Visible()) << "the side panel shown again";
            EXPECT_TRUE(e.BtExSettings->Down());
            EXPECT_FALSE(e.CurrencyPanel->Collapsed());
            EXPECT_TRUE(edit.Focused());
            edit.SetText(c.right);
            hooks::DrainMessages();
            e.FrameAccessRestrictions1->BtOk->Click();
        });
        ASSERT_NE(id, 0u);
        ASSERT_EQ(hooks::ShownMessages().size(), 1u);
        // The two fields word their refusal differently: the amount field through
        // TAmountFields::ErrorText, the rate through NotANumber.
        EXPECT_EQ(hooks::ShownMessages()[0].Text,
                  c.amount ? TAmountFields::ErrorText(c.wrong) : NotANumber(c.wrong));
        // The amount case stores the typed 12.50. The rate case stores the base of 20 at 0.75,
        // that is 15.
        EXPECT_DOUBLE_EQ(StoredTransaction(id).currencyAmount, c.stored);
    }
}

// On the desktop, with real keys into the shown editor: after every key into the
// price, the quantity, the amount or the tax (typed, deleted, pasted, undone), each
// figure the editor shows follows the fields as they stand: the amount without tax
// that the second currency's panel converts, the panel's amount at its rate and its
// header; and OK stores the amount and the amount in the second currency as shown.
// So whether the second currency is chosen before the keys or after them.
TEST_F(TransactionFormTest, OnTheDesktopEveryKeyInTheAmountsReachesTheSecondCurrency)
{
    // Price rows shown for every flow, so the amount field holds price times quantity, without
    // tax.
    GetSettingsStorage().WriteInteger(u"Transaction", u"PriceVisible", 1);
    enum Field { kPrice, kQuantity, kAmount, kTax, kComment };
    // kInto clicks into a field, kType types text and kKey sends one key with modifiers. kDollars
    // picks USD on the currency panel, and kIncome clicks the income button.
    enum Act { kInto, kType, kKey, kDollars, kIncome };
    struct Step {
        Act act;
        Field field = kPrice;
        std::u16string text;
        WORD key = 0;
        TShiftState shift = 0;
    };
    // Each helper fills only what its act reads; field stays kPrice wherever it goes unused.
    const auto into = [](Field f) { return Step{kInto, f, u""}; };
    const auto type = [](const std::u16string& text) { return Step{kType, kPrice, text}; };
    const auto key = [](WORD k, TShiftState shift = 0) { return Step{kKey, kPrice, u"", k, shift}; };
    const Step dollars{kDollars, kPrice, u""}, income{kIncome, kPrice, u""};
    const struct {
        const char* what;
        std::vector<Step> steps;
        // The texts shown at the end. A typed field keeps its text, such as "40", while a computed
        // one is formatted, such as "20.00".
        const char16_t *price, *quantity, *amount, *tax, *second; // as shown at the end
        // stored is the amount with tax, and storedSecond is the net amount at 0.5. For example,
        // price 20 with tax 3 stores 23 and $10.
        double stored, storedSecond;                                // the amount with tax; in dollars
    } flows[] = {
        {"price 20, then dollars", {into(kPrice), type(u"20"), dollars}, u"20", u"1", u"20.00", u"0.00", u"10.00", 20,
         10},
        {"dollars, then price 20", {dollars, into(kPrice), type(u"20")}, u"20", u"1", u"20.00", u"0.00", u"10.00", 20,
         10},
        {"price 20, quantity 3, then dollars",
         {into(kPrice), type(u"20"), into(kQuantity), type(u"3"), dollars},
         u"20", u"3", u"60.00", u"0.00", u"30.00", 60, 30},
        {"dollars, price 20, quantity 3",
         {dollars, into(kPrice), type(u"20"), into(kQuantity), type(u"3")},
         u"20", u"3", u"60.00", u"0.00", u"30.00", 60, 30},
        {"price 20, dollars, price 8", {into(kPrice), type(u"20"), dollars, into(kPrice), type(u"8")}, u"8", u"1",
         u"8.00", u"0.00", u"4.00", 8, 4},
        {"dollars, price 25, Backspace", {dollars, into(kPrice), type(u"25"), key(VK_BACK)}, u"2", u"1", u"2.00",
         u"0.00", u"1.00", 2, 1},
        {"dollars, price 2.5, Backspace twice, 4",
         {dollars, into(kPrice), type(u"2.5"), key(VK_BACK), key(VK_BACK), type(u"4")},
         u"24", u"1", u"24.00", u"0.00", u"12.00", 24, 12},
        {"dollars, amount 40, then price 5: the quantity follows",
         {dollars, into(kAmount), type(u"40"), into(kPrice), type(u"5")},
         u"5", u"8", u"40", u"0.00", u"20.00", 40, 20},
        {"dollars, price 20, tax 3: the tax stays outside the converted amount",
         {dollars, into(kPrice), type(u"20"), into(kTax), type(u"3")},
         u"20", u"1", u"20.00", u"3", u"10.00", 23, 10},
        {"price pasted, then dollars",
         {into(kComment), type(u"35"), key('A', ssCtrl), key('C', ssCtrl), into(kPrice), key('V', ssCtrl), dollars},
         u"35", u"1", u"35.00", u"0.00", u"17.50", 35, 17.5},
        {"dollars, price pasted over 20",
         {into(kComment), type(u"35"), key('A', ssCtrl), key('C', ssCtrl), dollars, into(kPrice), type(u"20"),
          key('A', ssCtrl), key('V', ssCtrl)},
         u"35", u"1", u"35.00", u"0.00", u"17.50", 35, 17.5},
        {"income, dollars, price 20", {income, dollars, into(kPrice), type(u"20")}, u"20", u"1", u"20.00", u"0.00",
         u"10.00", 20, 10},
        {"dollars, price 20, Ctrl+Z", {dollars, into(kPrice), type(u"20"), key('Z', ssCtrl)}, u"0.00", u"1", u"0.00",
         u"0.00", u"0.00", 0, 0},
        {"dollars, price 20, Ctrl+Z, Ctrl+Y",
         {dollars, into(kPrice), type(u"20"), key('Z', ssCtrl), key('Y', ssCtrl)},
         u"20", u"1", u"20.00", u"0.00", u"10.00", 20, 10},
    };
    for (const auto& flow : flows) {
        SCOPED_TRACE(flow.what);
        // Reset for each flow, so nothing from one flow answers or counts in the next.
        hooks::ResetHooks();
        const uint64_t id = New([&](TFormTransaction& e) {
            Frame& basic = *e.BasicSettings;
            TFrameCurrencySelector& panel = *e.CurrencySelector;
            ASSERT_TRUE(basic.PriceVisible());
            if (!e.RightPanelShown)
                e.BtExSettings->Click();
            e.CurrencyPanel->Expand();
            hooks::DrainMessages();
            // Found by id; it stays -1 if USD were missing, which the assert then stops.
            int usd = -1;
            for (size_t i = 0; i < panel.Currencies().size(); ++i)
                if (panel.Currencies()[i].Id() == dollar)
                    usd = static_cast<int>(i);
            ASSERT_GE(usd, 0);
            // Indexed by Field, so this order must match the enum: price, quantity, amount, tax,
            // comment.
            TWinControl* const fields[] = {basic.EdPrice, basic.EdQuantity, basic.EdAmount, basic.EdTax,
                                           basic.EdComment};
            // Runs after every step. The net amount and the panel's base must equal the amount
            // field; once dollars are chosen, so must the panel's amount and caption at 0.5. For
            // example, an amount of 24 shows $12.00 in both.
            const auto consistent = [&](size_t step) {
                SCOPED_TRACE("after step " + std::to_string(step + 1));
                // The price rows are shown: the amount field holds the amount without tax.
                const double amount = ParseAmount(basic.EdAmount->Text(), 0);
                EXPECT_DOUBLE_EQ(basic.GetNetAmount(), amount);
                EXPECT_DOUBLE_EQ(panel.GetBaseAmount(), amount);
                if (panel.HasSecondCurrency()) {
                    const std::u16string second = db->FormatAmount(amount * 0.5, dollar, false);
                    EXPECT_EQ(panel.EdAmount->Text(), second);
                    EXPECT_EQ(e.CurrencyPanel->Caption(), u"Transaction currency: $" + second + u" (USD)");
                }
            };
            {
                hooks::TDesktopSession desktop;
                ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                for (size_t s = 0; s < flow.steps.size(); ++s) {
                    const Step& step = flow.steps[s];
                    switch (step.act) {
                    case kInto: {
                        TWinControl& field = *fields[step.field];
                        hooks::DesktopClick(field, field.Width() / 2, field.Height() / 2);
                        ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return field.Focused(); }));
                        // One more pump after the focus arrives, so the selected text is in place
                        // and typing replaces it.
                        DesktopPump(); // the amount fields select their text on entry
                        break;
                    }
                    case kType: hooks::DesktopType(step.text); break;
                    case kIncome:
                        hooks::DesktopClick(*e.BtIncome, e.BtIncome->Width() / 2, e.BtIncome->Height() / 2);
                        ASSERT_TRUE(testing_support::PumpUntil(
                            DesktopPump, [&] { return basic.TransactionType == Frame::kIncome; }));
                        break;
                    case kKey: hooks::DesktopKey(step.key, step.shift); break;
                    case kDollars:
                        // Picked by its letter: the offscreen platform passes no click
                        // after a list that dropped down.
                        panel.CBCurrency->SetFocus();
                        ASSERT_TRUE(
                            testing_support::PumpUntil(DesktopPump, [&] { return panel.CBCurrency->Focused(); }));
                        // Typing U in the focused list moves to an item beginning with U. The
                        // assert after the pump checks that item is USD.
                        hooks::DesktopType(u"U");
                        break;
                    }
                    // Each step is pumped before the check, so the messages it caused reach the
                    // panels.
                    DesktopPump();
                    if (step.act == kDollars) {
                        ASSERT_EQ(panel.CBCurrency->ItemIndex(), usd);
                    }
                    consistent(s);
                }
            }
            EXPECT_EQ(basic.EdPrice->Text(), flow.price);
            EXPECT_EQ(basic.EdQuantity->Text(), flow.quantity);
            EXPECT_EQ(basic.EdAmount->Text(), flow.amount);
            EXPECT_EQ(basic.EdTax->Text(), flow.tax);
            EXPECT_EQ(panel.EdAmount->Text(), flow.second);
            e.FrameAccessRestrictions1->BtOk->Click();
        });
        ASSERT_NE(id, 0u);
        const TTransaction stored = StoredTransaction(id);
        // The amount with tax, on the side of its kind.
        EXPECT_DOUBLE_EQ(stored.sourceAmount + stored.targetAmount, flow.stored);
        EXPECT_EQ(stored.currencyId, dollar);
        EXPECT_DOUBLE_EQ(stored.currencyAmount, flow.storedSecond);
    }
}

TEST_F(TransactionFormTest, ARecurrenceMakesAScheduledTransaction)
{
    // The plain count before, to show that a recurrence stores nothing among the plain
    // transactions.
    const size_t plain = Transactions();
    const uint64_t id = New([](TFormTransaction& e) {
        e.SchedulePanel->Expand();
        // The drain lets the schedule frame's change reach the window before OK reads the kind.
        hooks::ChooseItem(*e.ScheduleFrame->CBType, 1); // weekly
        hooks::DrainMessages();
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Transactions(), plain);
    EXPECT_EQ(StoredSchedule(id).rule.kind, kelbo::srWeekly);
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
    // A scheduled add leaves the remembered date alone.
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, std::floor(ADate::Today().ToDateTime()));
    // In scheduled mode even "Not set" stores a scheduled transaction.
    const uint64_t empty = New(Ok(), true);
    // Even srNotSet is stored as a scheduled transaction, and the plain count is still unchanged.
    EXPECT_EQ(StoredSchedule(empty).rule.kind, kelbo::srNotSet);
    EXPECT_EQ(Transactions(), plain);
}

TEST_F(TransactionFormTest, LoansSecondCurrenciesAndTransfers)
{
    // Family member and payee for the loan to carry, so a repayment can preset them.
    const uint64_t ann = Category(u"Ann", kelbo::dkFamilyMembers);
    const uint64_t shop = Category(u"Shop", kelbo::dkPayees);
    const uint64_t loan = AddLoan(u"Car", dollar, ann, shop);
    ASSERT_NE(loan, 0u);
    // A repayment presets the loan's family member and payee; an income of 100 with
    // tax 5 linked to the loan keeps 95 in the loan's currency.
    const uint64_t id = New(
        [&](TFormTransaction& e) {
            EXPECT_EQ(e.CategorySelector->FamilyMemberId, ann);
            EXPECT_EQ(e.CategorySelector->PayeeId, shop);
            // The loan's category is Food, yet the repayment presets no category.
            EXPECT_EQ(e.CategorySelector->CategoryId, 0u);
            EXPECT_EQ(e.LoanPanel->Caption(), u"Loan: Car");
            EXPECT_FALSE(e.CurrencySelector->CBCurrency->Enabled()); // the loan fixes it
            // Shows the price rows so the tax field can be typed into. Net 95 plus tax 5 gives the
            // 100 stored as the target amount.
            e.BasicSettings->EdAmountLeftButtonClick();
            e.BasicSettings->EdAmount->SetText(u"95");
            e.BasicSettings->EdTax->SetText(u"5");
            hooks::DrainMessages();
            // The currency panel is back on the account's currency.
            hooks::ChooseItem(*e.CurrencySelector->CBCurrency, 0);
            e.FrameAccessRestrictions1->BtOk->Click();
        },
        false, false, cash, 0, loan, 100);
    ASSERT_NE(id, 0u);
    TTransaction t = StoredTransaction(id);
    EXPECT_EQ(t.loanId, loan);
    EXPECT_DOUBLE_EQ(t.targetAmount, 100);
    EXPECT_DOUBLE_EQ(t.tax, 5);
    EXPECT_EQ(t.currencyId, dollar);
    EXPECT_DOUBLE_EQ(t.currencyAmount, 95);

    // A transfer keeps neither a loan nor a second currency.
    const uint64_t transfer = New(
        [&](TFormTransaction& e) {
            e.BtTransfer->Click();
            hooks::DrainMessages();
            hooks::ChooseItem(*e.BasicSettings->CBTargetAccount, 2); // Wallet
            hooks::DrainMessages();
            e.FrameAccessRestrictions1->BtOk->Click();
        },
        false, true, cash, 0, loan, -20);
    t = StoredTransaction(transfer);
    EXPECT_EQ(t.loanId, 0u);
    EXPECT_EQ(t.currencyId, 0u);
    EXPECT_EQ(t.targetAccountId, wallet);
}

TEST_F(TransactionFormTest, LoanMenuListsOutstandingLoans)
{
    const uint64_t car = AddLoan(u"Car", dollar);
    New([&](TFormTransaction& e) {
        // Names the item to pick, "Loan_" plus the loan id, when the menu pops. It has to be set
        // before the click that opens the menu.
        hooks::PickPopupItem(u"Loan_" + rtl::FromUtf8(std::to_string(car)));
        e.BtSelectLoan->Click();
        hooks::DrainMessages();
        EXPECT_EQ(e.Transaction.loanId, car);
        EXPECT_EQ(e.BtSelectLoan->Caption(), u"Car");
        EXPECT_FALSE(e.CurrencySelector->CBCurrency->Enabled());
        EXPECT_EQ(e.LoanMenuIds().at(1), 0u);
        EXPECT_EQ(e.LoanMenuIds().at(2), car);
        // Again: the menu is reused; "<none>" unlocks the currency.
        const int items = e.LoansMenu->Items()->Count();
        hooks::PickPopupItem(u"Loan_none");
        e.BtSelectLoan->Click();
        hooks::DrainMessages();
        EXPECT_EQ(e.LoansMenu->Items()->Count(), items);
        EXPECT_EQ(e.Transaction.loanId, 0u);
        EXPECT_TRUE(e.CurrencySelector->CBCurrency->Enabled());
        EXPECT_EQ(e.LoanPanel->Caption(), u"Loan");
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
}

TEST_F(TransactionFormTest, CancelChangesNothing)
{
    const size_t before = Transactions();
    // The undo step number must not move, because Cancel opens no step.
    const uint32_t step = db->UndoStepNumber();
    const uint64_t id = New([](TFormTransaction& e) {
        e.BasicSettings->EdAmount->SetText(u"99");
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Transactions(), before);
    EXPECT_EQ(db->UndoStepNumber(), step);
    // Still the today SetUp wrote: a cancelled add remembers no date.
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, std::floor(ADate::Today().ToDateTime()));

    // Without any account visible the editor does not open.
    for (uint64_t a : {cash, bank, wallet}) {
        db->BeginUndoStep(kelbo::ukDelete);
        db->RemoveEntry(kelbo::kPartDirectories, a);
    }
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
    // No answer is queued: with no account the editor returns 0 without showing a window, and a
    // prefilled call does the same.
    EXPECT_EQ(editor->ExecuteNew(false, true, 0, march3, 0, 0), 0u);
    TObjectPtr<TFormTransaction> copy(new TFormTransaction(owner));
    EXPECT_EQ(copy->ExecutePrefilled(false, u"", 0, march3, 0, 0, 0, 0, 0, 0), 0u);
}

// ---- editing ------------------------------------------------------------------------------------

TEST_F(TransactionFormTest, EditingAStoredTransaction)
{
    TTransaction stored = Expense(bank, 42);
    // Not a line of any split.
    stored.parentId = 0;
    const uint64_t id = AddTransaction(stored);
    db->ClearUndoHistory();
    // Edit returns the edited id on OK.
    EXPECT_EQ(Edit(
                  [](TFormTransaction& e) {
                      EXPECT_FALSE(e.SchedulePanel->Visible()); // no recurrence for a plain transaction
                      EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"Bread");
                      e.BasicSettings->EdAmount->SetText(u"43");
                      e.FrameAccessRestrictions1->BtOk->Click();
                  },
                  false, id),
              id);
    EXPECT_DOUBLE_EQ(StoredTransaction(id).sourceAmount, 43);
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    // Editing remembers the edited transaction's date, FromYmd(2024, 1, 20) from Expense.
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, ADate::FromYmd(2024, 1, 20).ToDateTime());
    db->Undo();
    EXPECT_DOUBLE_EQ(StoredTransaction(id).sourceAmount, 42);

    // OK without a change stores nothing: no new stamp, nothing to undo.
    const uint64_t stamp = db->FindEntry(id, kelbo::kPartTransactions)->Stamp();
    EXPECT_EQ(Edit(Ok(), false, id), id);
    EXPECT_EQ(db->FindEntry(id, kelbo::kPartTransactions)->Stamp(), stamp);
    EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
    // Cancel stores nothing.
    const uint32_t step = db->UndoStepNumber();
    EXPECT_EQ(Edit([](TFormTransaction& e) { e.FrameAccessRestrictions1->BtCancel->Click(); }, false, id), 0u);
    EXPECT_EQ(db->UndoStepNumber(), step);
}

// A scheduled transaction edited keeps its text entries: its texts are written again in
// place, so no text entry is left behind that no entry names any more.
TEST_F(TransactionFormTest, EditingAScheduledTransactionRewritesItsTextsInPlace)
{
    TTransaction t = Expense(cash, 30, u"Rent");
    t.comment = u"weekly";
    t.customText1 = u"R-7";
    // description, comment and customText1 each get a text entry whose id the scheduled
    // transaction keeps.
    const uint64_t id = Schedule(t);
    const TScheduledTransaction before = StoredSchedule(id);
    // The number of text entries before. Rewritten in place, the texts must leave this number
    // unchanged.
    const size_t texts = db->PartitionEntries(kelbo::kPartTexts).size();
    EXPECT_EQ(Edit(
                  [](TFormTransaction& e) {
                      e.BasicSettings->EdAmount->SetText(u"31");
                      e.BasicSettings->EdComment->SetText(u"every week");
                      e.FrameAccessRestrictions1->BtOk->Click();
                  },
                  true, id),
              id);
    const TScheduledTransaction after = StoredSchedule(id);
    EXPECT_DOUBLE_EQ(after.sourceAmount, 31);
    EXPECT_EQ(after.description, u"Rent");
    EXPECT_EQ(after.comment, u"every week");
    EXPECT_EQ(after.customText1, u"R-7");
    EXPECT_EQ(after.descriptionId, before.descriptionId);
    EXPECT_EQ(after.commentId, before.commentId);
    EXPECT_EQ(after.customText1Id, before.customText1Id);
    EXPECT_EQ(db->PartitionEntries(kelbo::kPartTexts).size(), texts) << "no text entry left behind";
    // Undo brings the old comment back, and the number of text entries is still unchanged.
    db->Undo();
    EXPECT_EQ(StoredSchedule(id).comment, u"weekly");
    EXPECT_EQ(db->PartitionEntries(kelbo::kPartTexts).size(), texts);
}

// The amount fields show money in the currency's decimals. A transaction stored with
// figures finer than that (a tax made by the calculator, an imported amount, a tiny
// quantity, a second-currency amount) keeps every figure through an OK that changed
// no amount, whether the price rows are shown or not; a figure typed anew is stored
// as typed, and the rest as they were.
TEST_F(TransactionFormTest, OkWithoutAChangeKeepsFiguresFinerThanTheFieldsShow)
{
    // The net amount is quantity 0.000005 at a price of 30000, that is 0.15. The tax of 1/3 comes
    // on top, so the stored amount, about 0.4833, is finer than two decimals.
    TTransaction fine = Expense(bank, 30000 * 0.000005 + 1.0 / 3);
    fine.parentId = 0;
    fine.tax = 1.0 / 3;
    fine.quantity = 0.000005;
    fine.currencyId = dollar;
    // 10/3 dollars, about 3.3333, also finer than the field shows.
    fine.currencyAmount = 10.0 / 3;
    // An income built from the same figures: 4.505 on the target side (a third decimal), no tax
    // and quantity 1, with the same dollar amount.
    TTransaction income = fine;
    income.sourceAccountId = 0;
    income.targetAccountId = bank;
    income.targetAmount = 4.505;
    income.sourceAmount = 0;
    income.tax = 0;
    income.quantity = 1;
    struct Case {
        const char* what;
        const TTransaction* stored;
        int priceVisible;
        std::function<void(TFormTransaction&)> change;
        double amount, tax, quantity, second; // stored after OK
    };
    // describe changes no amount. amount types 2.00 over the amount.
    const auto describe = [](TFormTransaction& e) { e.BasicSettings->EdDescription->SetText(u"Other"); };
    const auto amount = [](TFormTransaction& e) { e.BasicSettings->EdAmount->SetText(u"2.00"); };
    const double third = 1.0 / 3;
    // In the last row, the second amount follows the stored ratio: 10/3 over 4.505 is about 0.74,
    // and 2 times that is about 1.48.
    const Case cases[] = {
        {"expense, price rows shown, OK", &fine, 1, nullptr, fine.sourceAmount, third, 0.000005, 10.0 / 3},
        {"expense, price rows shown, the description changed", &fine, 1, describe, fine.sourceAmount, third, 0.000005,
         10.0 / 3},
        {"expense, price rows hidden by the setting: a tax or quantity shows them", &fine, 0, nullptr,
         fine.sourceAmount, third, 0.000005, 10.0 / 3},
        {"income of 4.505, price rows hidden", &income, 0, nullptr, 4.505, 0, 1, 10.0 / 3},
        {"income of 4.505, OK", &income, 1, nullptr, 4.505, 0, 1, 10.0 / 3},
        // The second amount follows at the stored figures' rate, as shown.
        {"income of 4.505, amount typed", &income, 1, amount, 2, 0, 1, 1.48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Price rows shown or hidden for each case; the editor reads this setting when it opens.
        GetSettingsStorage().WriteInteger(u"Transaction", u"PriceVisible", c.priceVisible);
        // A new entry for each case, so each case starts from the stored fine figures.
        const uint64_t id = AddTransaction(*c.stored);
        EXPECT_EQ(Edit(
                      [&](TFormTransaction& e) {
                          if (c.change)
                              c.change(e);
                          hooks::DrainMessages(); // the panels hear of the change
                          e.FrameAccessRestrictions1->BtOk->Click();
                      },
                      false, id),
                  id);
        const TTransaction stored = StoredTransaction(id);
        // Sum of both sides, since the expense stores its amount as source and the income as
        // target.
        EXPECT_DOUBLE_EQ(stored.sourceAmount + stored.targetAmount, c.amount);
        EXPECT_DOUBLE_EQ(stored.tax, c.tax);
        EXPECT_DOUBLE_EQ(stored.quantity, c.quantity);
        EXPECT_EQ(stored.currencyId, dollar);
        EXPECT_DOUBLE_EQ(stored.currencyAmount, c.second);
    }
}

TEST_F(TransactionFormTest, EditingAScheduledTransaction)
{
    // The default rule kind, which shows as "Schedule: Regular".
    const uint64_t schedule = Schedule(Expense(cash, 15, u"Rent"));
    // Kept so the check below can show that a schedule edit leaves the remembered date alone.
    const double lastDate = GetSettingsStorage().LastEntryDate;
    EXPECT_EQ(Edit(
                  [](TFormTransaction& e) {
                      EXPECT_TRUE(e.AdvancedSettingsPanel->Visible());
                      EXPECT_FALSE(e.SchedulePanel->Collapsed());
                      EXPECT_FALSE(e.BasicSettings->EdDate->Enabled());
                      EXPECT_EQ(e.SchedulePanel->Caption(), u"Schedule: Regular");
                      e.BasicSettings->EdAmount->SetText(u"16");
                      hooks::ChooseItem(*e.ScheduleFrame->CBType, 0); // "Not set" stays a schedule
                      hooks::DrainMessages();
                      e.FrameAccessRestrictions1->BtOk->Click();
                  },
                  true, schedule),
              schedule);
    const TScheduledTransaction s = StoredSchedule(schedule);
    EXPECT_DOUBLE_EQ(s.sourceAmount, 16);
    // Stored as srNotSet yet still a scheduled transaction, with its description unchanged.
    EXPECT_EQ(s.rule.kind, kelbo::srNotSet);
    EXPECT_EQ(s.description, u"Rent");
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, lastDate);
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
}

TEST_F(TransactionFormTest, ReadOnlyEntriesAreLocked)
{
    // Ann is logged in below. The locked account's entry is read-only for her, while the Cash one
    // is not.
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t locked = Account(u"Locked", euro, 1, 0, 1); // the administrator's, read-only
    const uint64_t id = AddTransaction(Expense(locked, 5));
    const uint64_t own = AddTransaction(Expense(cash, 6));
    // Logged in after the stores, so both entries were written before Ann became the current user.
    ASSERT_TRUE(db->Login(ann));
    Edit(
        [&](TFormTransaction& e) {
            EXPECT_TRUE(e.FrameAccessRestrictions1->Locked());
            EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
            // Choosing a writable account does not unlock it.
            hooks::ChooseItem(*e.BasicSettings->CBAccount, 0);
            hooks::DrainMessages();
            EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
            e.FrameAccessRestrictions1->BtCancel->Click();
        },
        false, id);
    Edit(
        [&](TFormTransaction& e) {
            // The Cash transaction is writable for Ann, so OK is enabled there.
            EXPECT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
            e.FrameAccessRestrictions1->BtCancel->Click();
        },
        false, own);
}

// ---- copying ------------------------------------------------------------------------------------

TEST_F(TransactionFormTest, CopiesAreNewEntriesOfTheCurrentUser)
{
    const uint64_t tag = Category(u"Red", kelbo::dkTags);
    const uint64_t ann = AddUser(u"Ann");
    TTransaction original = Expense(cash, 30, u"Fuel");
    original.status = kelbo::tsReconciled;
    original.tags.categoryId = food;
    original.tags.tagIds = {tag};
    original.comment = u"full tank";
    // The original carries access settings that name Ann. The copy must not take them over: it is
    // stored with owner 0 and not hidden.
    original.SetAccess(0, 1, ann);
    original.parentId = 0;
    const uint64_t id = AddTransaction(original);
    // Copied with the default date march3 and no other presets.
    const uint64_t copy = Copy(Ok(), false, id);
    ASSERT_NE(copy, 0u);
    ASSERT_NE(copy, id);
    const TTransaction t = StoredTransaction(copy);
    // The status comes from the remembered tsCleared written by SetUp, not from the original.
    EXPECT_EQ(t.status, kelbo::tsCleared);
    EXPECT_EQ(t.date, ADate::FromYmd(2024, 2, 3)); // the caller's date
    EXPECT_EQ(t.Owner(), 0u);
    EXPECT_EQ(t.Hidden(), 0);
    EXPECT_EQ(t.description, u"Fuel");
    EXPECT_EQ(t.comment, u"full tank");
    EXPECT_EQ(t.tags.tagIds, (std::vector<uint64_t>{tag}));
    // The copy gets text entries of its own, so editing one never changes the texts of the other.
    EXPECT_NE(t.descriptionId, StoredTransaction(id).descriptionId); // texts of its own
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);

    // A line of a split becomes a transaction of its own.
    kelbo::TSplit split;
    split.accountId = cash;
    // A split on Cash; the line below names it as its parent.
    const uint64_t splitId = Store(split);
    TTransaction line = Expense(cash, 3, u"Line");
    line.parentId = splitId;
    const uint64_t lineId = AddTransaction(line);
    // The copied line is stored with parentId 0.
    EXPECT_EQ(StoredTransaction(Copy(Ok(), false, lineId)).parentId, 0u);

    // An occurrence's schedule is copied without its recurrence...
    const size_t schedules = Schedules();
    const uint64_t fromSchedule = Copy(
        [](TFormTransaction& e) {
            // Copied from a scheduled transaction, the editor opens with the recurrence at
            // srNotSet. OK then stores a plain transaction that points to no schedule.
            EXPECT_EQ(e.ScheduleFrame->Kind(), kelbo::srNotSet);
            e.FrameAccessRestrictions1->BtOk->Click();
        },
        true, Schedule(Expense(bank, 50, u"Rent")));
    EXPECT_EQ(StoredTransaction(fromSchedule).description, u"Rent");
    EXPECT_EQ(StoredTransaction(fromSchedule).scheduledId, 0u);
    // ...unless the user chooses one.
    const uint64_t scheduled = Copy(
        [](TFormTransaction& e) {
            // Index 2 is the monthly kind, as the check below reads.
            hooks::ChooseItem(*e.ScheduleFrame->CBType, 2);
            hooks::DrainMessages();
            e.FrameAccessRestrictions1->BtOk->Click();
        },
        true, Schedule(Expense(bank, 50, u"Rent")));
    EXPECT_EQ(StoredSchedule(scheduled).rule.kind, kelbo::srMonthly);
    // Three more: the two Schedule calls in the arguments plus the scheduled copy.
    EXPECT_EQ(Schedules(), schedules + 3);
}

TEST_F(TransactionFormTest, PresetsOfAGroupRow)
{
    // Rows as a list's group row presets them. The sign of amount picks the side, which gets the
    // amount without its sign: -7 becomes source 7, and 8 becomes target 8.
    const struct {
        const char* what;
        uint64_t source, target;
        double amount;
        double sourceAmount, targetAmount;
    } cases[] = {
        {"an expense group with a negative amount", bank, 0, -7, 7, 0},
        {"an income group with a positive amount", 0, bank, 8, 0, 8},
        {"no amount", bank, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // id 0 copies nothing and only uses the presets: Food as category, no family member and no
        // payee.
        const uint64_t id = Copy(Ok(), false, 0, 0, u"Balance adjustment", c.source, c.target, food, 0, 0, c.amount);
        const TTransaction t = StoredTransaction(id);
        EXPECT_EQ(t.description, u"Balance adjustment");
        EXPECT_EQ(t.tags.categoryId, food);
        EXPECT_DOUBLE_EQ(t.sourceAmount, c.sourceAmount);
        EXPECT_DOUBLE_EQ(t.targetAmount, c.targetAmount);
        EXPECT_EQ(t.sourceAccountId, c.source ? bank : 0);
    }
}

// ---- refusals ------------------------------------------------------------------------------------

TEST_F(TransactionFormTest, IdsThatNameNoEntryAreRefused)
{
    // A plain transaction, to be asked for in the wrong mode.
    const uint64_t id = AddTransaction(Expense(cash, 5));
    const size_t before = Transactions();
    // Each call names nothing the editor can open: a removed id, or a plain transaction asked for
    // as a schedule. Each must show a message and return 0.
    const struct {
        const char* what;
        std::function<uint64_t(TFormTransaction&)> call;
    } cases[] = {
        {"edit of a removed id", [](TFormTransaction& e) { return e.ExecuteEdit(false, 999999); }},
        {"edit of a transaction as a schedule", [&](TFormTransaction& e) { return e.ExecuteEdit(true, id); }},
        {"copy of a removed id", [&](TFormTransaction& e) {
             return e.ExecutePrefilled(false, u"", 999999, march3, 0, 0, 0, 0, 0, 0);
         }},
        {"copy of a transaction as a schedule", [&](TFormTransaction& e) {
             return e.ExecutePrefilled(true, u"", id, march3, 0, 0, 0, 0, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One message answer per case; the four messages are counted after the loop.
        hooks::AnswerMessage(mrOk);
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
        EXPECT_EQ(c.call(*editor), 0u); // no window: no modal answer was queued
        EXPECT_EQ(Transactions(), before);
    }
    EXPECT_EQ(hooks::ShownMessages().size(), 4u);
}

TEST_F(TransactionFormTest, ARefusedStoreIsRevertedAndReported)
{
    const uint64_t ann = AddUser(u"Ann");
    ASSERT_TRUE(db->Login(ann));
    TTransaction mine = Expense(cash, 5);
    mine.SetAccess(0, 0, ann);
    const uint64_t id = AddTransaction(mine);
    db->ClearUndoHistory();
    // While the editor is open the entry becomes another user's read-only entry.
    hooks::AnswerMessage(mrOk);
    EXPECT_EQ(Edit(
                  [&](TFormTransaction& e) {
                      // Changed in place while the window is open, so the editor still shows the
                      // entry as writable, and the refusal comes only at storing.
                      db->ChangeInPlace(id, kelbo::kPartTransactions,
                                        [](kelbo::TBaseEntry& entry) { entry.SetAccess(1, 0, 0); });
                      e.BasicSettings->EdAmount->SetText(u"9");
                      e.FrameAccessRestrictions1->BtOk->Click();
                  },
                  false, id),
              0u);
    EXPECT_DOUBLE_EQ(StoredTransaction(id).sourceAmount, 5);
    // The step opened for the refused store was undone as well, so nothing is left to undo.
    EXPECT_EQ(db->CanUndo(), 0u); // the step was reverted
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
}

// A database that came in with ids at the top of what a file may hold has no ids left
// for new entries: OK adds nothing, and the message says why rather than blaming
// access.
TEST_F(TransactionFormTest, AnAddInADatabaseThatUsedUpItsIdsIsRefusedWithTheReason)
{
    // Takes an account in under kMaxRecordId. IdsUsedUp then confirms no id is left for a new
    // entry.
    ASSERT_NO_FATAL_FAILURE(testing_support::TakeInAccountUnder(*db, kelbo::kMaxRecordId));
    ASSERT_TRUE(db->IdsUsedUp());
    const size_t before = Transactions();
    hooks::AnswerMessage(mrOk);
    EXPECT_EQ(New([](TFormTransaction& e) {
                  e.BasicSettings->EdAmount->SetText(u"9");
                  e.FrameAccessRestrictions1->BtOk->Click();
              }),
              0u);
    EXPECT_EQ(Transactions(), before);
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    // Found as a part of the message; on failure, the full text is printed.
    EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"used up its range of entry ids"), std::u16string::npos)
        << rtl::ToUtf8(hooks::ShownMessages()[0].Text);
}

TEST_F(TransactionFormTest, ReadOnlyAccountChosenJustBeforeOkIsRefused)
{
    const uint64_t ann = AddUser(u"Ann");
    Account(u"Locked", euro, 1, 0, 1); // the administrator's, read-only for Ann
    ASSERT_TRUE(db->Login(ann));
    const size_t before = Transactions();
    hooks::AnswerMessage(mrOk);
    // Opened with the default first account, which is writable for Ann, so OK starts enabled.
    const uint64_t id = New([](TFormTransaction& e) {
        EXPECT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
        int locked = -1;
        for (size_t i = 0; i < e.BasicSettings->AccountList().size(); ++i)
            if (e.BasicSettings->AccountList()[i].name == u"Locked")
                locked = static_cast<int>(i);
        ASSERT_GE(locked, 0);
        hooks::ChooseItem(*e.BasicSettings->CBAccount, locked);
        // OK before the account change reached the window.
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    // Nothing is stored; the one message shown is the refusal.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Transactions(), before);
    EXPECT_EQ(hooks::ShownMessages().size(), 1u);
}

// ---- dates typed ----------------------------------------------------------------------------------

TEST_F(TransactionFormTest, ADateTypedThatIsNoneKeepsTheEditorOpen)
{
    // Day-first dates, so the texts typed below read as day, month and year.
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    // The transaction's date, then the start of a recurrence: each holds OK back while
    // it reads as no date, and nothing is stored meanwhile.
    Queue([&](TFormTransaction& e) {
        e.BasicSettings->EdAmount->SetText(u"5");
        // The 30th of February 2024 does not exist, so OK is refused with a message.
        TypeOver(*e.BasicSettings->EdDate, u"30.02.2024");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    hooks::AnswerMessage(mrOk);
    // The second answer on the same window. 29.02.2024 exists because 2024 is a leap year.
    Queue([&](TFormTransaction& e) { // still open: nothing stored
        EXPECT_EQ(Transactions() + Schedules(), 0u);
        TypeOver(*e.BasicSettings->EdDate, u"29.02.2024");
        e.SchedulePanel->Expand();
        // Index 3 is the regular kind. The start date is then typed as 31.04.2024, which does not
        // exist, and OK is refused again.
        hooks::ChooseItem(*e.ScheduleFrame->CBType, 3);
        hooks::DrainMessages();
        TypeOver(*e.ScheduleFrame->EdBeginDate, u"31.04.2024");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    hooks::AnswerMessage(mrOk);
    Queue([&](TFormTransaction& e) {
        EXPECT_EQ(Transactions() + Schedules(), 0u);
        TypeOver(*e.ScheduleFrame->EdBeginDate, u"30.04.2024");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    // Three answers are queued for one window: the first two OKs are refused, and the third
    // stores.
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
    const uint64_t id = editor->ExecuteNew(false, true, cash, march3, 0, 0);
    ASSERT_NE(id, 0u);
    const TScheduledTransaction s = StoredSchedule(id);
    // The month counts from zero: 29.02.2024 is FromYmd(2024, 1, 29) and 30.04.2024 is
    // FromYmd(2024, 3, 30). The recurrence made it a scheduled transaction.
    EXPECT_EQ(s.date, ADate::FromYmd(2024, 1, 29));
    EXPECT_EQ(s.rule.startDay, ADate::FromYmd(2024, 3, 30));
    ASSERT_EQ(hooks::ShownMessages().size(), 2u);
    // The messages quote the refused texts in the order they were typed.
    EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"\"30.02.2024\""), std::u16string::npos);
    EXPECT_NE(hooks::ShownMessages()[1].Text.find(u"\"31.04.2024\""), std::u16string::npos);
}

// ---- pictures -----------------------------------------------------------------------------------

TEST_F(TransactionFormTest, Pictures)
{
    const uint64_t tag = Category(u"Weekly shop", kelbo::dkTags);
    // Tax and quantity on a stored expense show the price rows, as the fine-figures cases find, so
    // this picture has them filled, along with the tags and the comment.
    TTransaction shop = Expense(cash, 54.3, u"Supermarket");
    shop.tags.categoryId = food;
    shop.tags.tagIds = {tag};
    shop.tax = 4.3;
    shop.quantity = 2;
    shop.comment = u"Fruit, bread and milk";
    const uint64_t expense = AddTransaction(shop);
    Edit(
        [&](TFormTransaction& e) {
            hooks::DrainMessages();
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("editor-expense.png")));
            // The second picture is taken at 1100 by 760, after a drain so the layout follows the
            // new size.
            e.SetBounds(0, 0, 1100, 760);
            hooks::DrainMessages();
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("editor-expense-large.png")));
            e.FrameAccessRestrictions1->BtCancel->Click();
        },
        false, expense);
    // A transfer built in place: 100 from the euro Cash account becomes 50 in the dollar Wallet.
    const uint64_t transfer = AddTransaction([&] {
        TTransaction t;
        t.sourceAccountId = cash;
        t.targetAccountId = wallet;
        t.sourceAmount = 100;
        t.targetAmount = 50;
        t.description = u"Holiday money";
        return t;
    }());
    Edit(
        [&](TFormTransaction& e) {
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("editor-transfer.png")));
            e.FrameAccessRestrictions1->BtCancel->Click();
        },
        false, transfer);
    // A monthly schedule of 700 from Bank, shown at 900 by 700.
    const uint64_t schedule = Schedule(Expense(bank, 700, u"Rent"), kelbo::srMonthly);
    Edit(
        [&](TFormTransaction& e) {
            e.SetBounds(0, 0, 900, 700);
            hooks::DrainMessages();
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("editor-scheduled.png")));
            e.FrameAccessRestrictions1->BtCancel->Click();
        },
        true, schedule);
}

} // namespace
