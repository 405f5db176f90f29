/*
 * A modal dialog that reconciles accounts against a bank statement. Execute prepares the texts and
 * the database, fills the account box with "all" and then every account, and shows the form. The
 * first activation calls RebuildList. It queries the chosen accounts' transactions up to the
 * statement date, folds those already reconciled into baseBalance_, and lists the rest with check
 * boxes. The calculated balance is baseBalance_ plus the ticked amounts, and the difference is the
 * typed statement balance minus the calculated one. On OK the close query confirms unticked rows,
 * then FinishReconciliation offers an adjustment, stamps each chosen account's reconciliation date
 * in one undo step and applies the ticks.
 */
#include "transactions/ReconciliationForm.h"

#include "directories/AccountEditors.h"
#include "directories/WindowSettings.h"
#include "listview/SharedImages.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/EditorServices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace vcl;

namespace {

// The window geometry is stored under this section, and the embedded list stores its settings
// under this section followed by "_transactions".
const std::u16string kSection = u"Reconciliation";
constexpr int kMargin = 9;
constexpr int kFieldTop = 20;
constexpr int kFieldHeight = 30;
constexpr int kReconcileButtonHeight = 30;

// Pictures of the dialog's buttons.
namespace Icon {
// Indices into ButtonIcons, the image list made from the "ReconciliationButtons" icon set.
constexpr int Ok = 0, Cancel = 1, SelectAll = 2, ClearAll = 3;
}

// The register from the earliest day there is up to the statement date.
const kelbo::ADate kFirstDay(std::numeric_limits<int32_t>::min());

} // namespace

// Builds every control in code with English captions; Prepare replaces them with translations
// before the form is shown.
TFormReconciliation::TFormReconciliation(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormReconciliation", 1002, 604, kMinWidth, kMinHeight);
    SetCaption(u"Reconciliation");

    CalcIcons = TImageList::FromIconSet(this, u"CalcIcons", u"CalcIcons");
    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ReconciliationButtons");

    // ---- the statement: account, date, the three balances, the last reconciliation
    TopPanel = new TPanel(this);
    TopPanel->SetName(u"TopPanel");
    TopPanel->SetParent(this);
    TopPanel->SetBevelOuter(TBevelCut::bvNone);
    TopPanel->SetBounds(0, 0, ClientWidth(), 82);
    TopPanel->SetAlign(TAlign::alTop);
    TopPanel->SetAlignWithMargins(true);
    TopPanel->SetMargins(kMargin, kMargin, kMargin, kMargin);

    // Every label sits in the top row of TopPanel (y 0, 200 by 18), and its field goes below it at
    // kFieldTop.
    auto label = [this](const std::u16string& name, const std::u16string& caption, int left) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(TopPanel);
        l->SetCaption(caption);
        l->SetBounds(left, 0, 200, 18);
        return l;
    };
    // All three amount fields share the calculator button and the change handler; a read-only
    // field also leaves the tab order.
    auto amount = [this](const std::u16string& name, int left, bool readOnly) {
        auto* e = new TButtonedEdit(this);
        e->SetName(name);
        e->SetParent(TopPanel);
        e->SetBounds(left, kFieldTop, 160, kFieldHeight);
        e->SetAlignment(TAlignment::taRightJustify);
        e->SetImages(CalcIcons);
        e->SetRightButton({true, true, 2, u""});
        e->SetReadOnly(readOnly);
        e->SetTabStop(!readOnly);
        e->OnRightButtonClick = [this](TObject*) { BtCalcClick(); };
        e->OnChange = [this](TObject*) { EdCurrentBalanceChange(); };
        // The select-all is queued rather than run at once, so it lands after the focus change has
        // settled.
        e->OnEnter = [this, e](TObject*) { SelectAllLater(e); };
        return e;
    };

    LbAccount = label(u"LbAccount", u"Account", 0);
    CBAccounts = new TComboBox(this);
    CBAccounts->SetName(u"CBAccounts");
    CBAccounts->SetParent(TopPanel);
    // Owner-drawn, so CBAccountsDrawItem paints the "all" row and the accounts with their icons.
    CBAccounts->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    CBAccounts->SetItemHeight(24);
    CBAccounts->SetDropDownCount(16);
    CBAccounts->SetBounds(0, kFieldTop, 300, kFieldHeight);
    CBAccounts->OnChange = [this](TObject*) { CBAccountsChange(); };
    CBAccounts->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        CBAccountsDrawItem(index, rect, state);
    };

    // The columns step by field width plus a gap: the date at 316 (300 + 16), then the amounts at
    // 462, 638 and 814, each 160 wide plus 16.
    LbDate = label(u"LbDate", u"Date", 316);
    EdDate = new TDateTimePicker(this);
    EdDate->SetName(u"EdDate");
    EdDate->SetParent(TopPanel);
    EdDate->SetBounds(316, kFieldTop, 130, kFieldHeight);
    EdDate->OnChange = [this](TObject*) { EdDateChange(); };

    LbCurrentBalance = label(u"LbCurrentBalance", u"Current balance:", 462);
    EdCurrentBalance = amount(u"EdCurrentBalance", 462, false);
    // Only the statement balance starts the calculator from typed operator keys.
    EdCurrentBalance->OnKeyPress = [this](TObject*, char16_t& key) { EdCurrentBalanceKeyPress(key); };
    LbClearedBalance = label(u"LbClearedBalance", u"Calculated balance:", 638);
    EdCalculatedBalance = amount(u"EdCalculatedBalance", 638, true);
    LbDifference = label(u"LbDifference", u"Difference:", 814);
    EdDifference = amount(u"EdDifference", 814, true);

    LbLastReconciliation = new TLabel(this);
    LbLastReconciliation->SetName(u"LbLastReconciliation");
    LbLastReconciliation->SetParent(TopPanel);
    // Placed under the fields at 20 + 30 + 10 = 60 pixels.
    LbLastReconciliation->SetBounds(0, kFieldTop + kFieldHeight + 10, 600, 18);

    // ---- the buttons
    BottomPanel = new TPanel(this);
    BottomPanel->SetName(u"BottomPanel");
    BottomPanel->SetParent(this);
    BottomPanel->SetBevelOuter(TBevelCut::bvNone);
    BottomPanel->SetBounds(0, ClientHeight() - 48, ClientWidth(), 48);
    BottomPanel->SetAlign(TAlign::alBottom);
    auto button = [this](const std::u16string& name, const std::u16string& caption, int image, int left) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(BottomPanel);
        b->SetCaption(caption);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        b->SetBounds(left, 6, 120, kReconcileButtonHeight);
        return b;
    };
    BtSelectAll = button(u"BtSelectAll", u"Select all", Icon::SelectAll, kMargin);
    BtSelectAll->SetTabStop(false);
    BtSelectAll->OnClick = [this](TObject*) { BtSelectAllClick(); };
    // Next to Select all: 120 wide plus an 8-pixel gap gives kMargin + 128.
    BtClearAll = button(u"BtClearAll", u"Clear all", Icon::ClearAll, kMargin + 128);
    BtClearAll->SetTabStop(false);
    BtClearAll->OnClick = [this](TObject*) { BtClearAllClick(); };
    // Cancel ends 9 pixels from the right edge, and OK sits 128 pixels further left (248 = 120 +
    // 128); right anchors keep both in place on resize.
    BtCancel = button(u"BtCancel", u"Cancel", Icon::Cancel, BottomPanel->Width() - kMargin - 120);
    BtCancel->SetAnchors(akRight | akTop);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);
    BtOk = button(u"BtOk", u"OK", Icon::Ok, BottomPanel->Width() - kMargin - 248);
    BtOk->SetAnchors(akRight | akTop);
    BtOk->SetDefault(true);
    BtOk->SetModalResult(mrOk);
    // A statement balance that does not read keeps OK from reconciling.
    Amounts = new TAmountFields(this);
    Amounts->Add(EdCurrentBalance);
    // After the amount's check: a reconciliation never makes transactions stop
    // counting without the user's word.
    OnCloseQuery = [this, amountCheck = OnCloseQuery](TObject* sender, bool& canClose) {
        if (amountCheck)
            amountCheck(sender, canClose);
        if (canClose && ModalResult() == mrOk)
            canClose = ConfirmUntickedRows();
    };

    // ---- the candidates
    TransactionsFrame1 = new TTransactionsFrame(this);
    TransactionsFrame1->SetParent(this);
    TransactionsFrame1->SetAlign(TAlign::alClient);
    TransactionsFrame1->SetAlignWithMargins(true);
    TransactionsFrame1->SetMargins(kMargin, 0, kMargin, 0);

    OnActivate = [this](TObject*) { FormActivate(); };
}

// ---- the run ----------------------------------------------------------------------------------

void TFormReconciliation::Prepare()
{
    // Must run before anything that uses db_, because Money and RebuildList do nothing while it is
    // null.
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    EdDate->SetFormat(settings.FormatSettings.shortDateFormat);
    db_ = &GetDatabase();
    accountIcons_ = GetSmallEntryIcons();
    textPrevious_ = Translate(25001, u"Previous reconciliation date:");
    textAdjustment_ = Translate(25002, u"Balance adjustment");
    textAdjust_ = Translate(25003, u"Adjust balance?");
    textAll_ = Translate(18021, u"all");
    // The %1 mark is filled with the row count in ConfirmUntickedRows.
    textStopCounting_ = Translate(25010, u"Transactions that are not ticked but count in the balances now: %1. They "
                                         u"will become uncleared and no longer count. Reconcile all the same?");
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    LbAccount->SetCaption(Translate(409, u"Account"));
    LbDate->SetCaption(Translate(2010, u"Date"));
    SetCaption(Translate(25000, u"Reconciliation"));
    LbCurrentBalance->SetCaption(Translate(25004, u"Current balance:"));
    LbClearedBalance->SetCaption(Translate(25005, u"Calculated balance:"));
    LbDifference->SetCaption(Translate(25006, u"Difference:"));
    BtSelectAll->SetCaption(Translate(25008, u"Select all"));
    BtClearAll->SetCaption(Translate(25009, u"Clear all"));
}

void TFormReconciliation::Execute()
{
    Prepare();
    TTransactionsFrame& list = *TransactionsFrame1;
    list.Init(Handle(), kSection + u"_transactions", true, false, false, false);
    list.Localize();
    // One group for income and expenses, one for transfers; check boxes on the
    // entries and splits (a split's lines below their split carry none). Candidates
    // may lie after today when the statement does.
    list.SetGroupRows(false, false, true, false, false, true);
    list.SetListOptions(false, false, false, true, false, false);
    list.SetGrouping(false, false, false, false, true, false);
    // Restores the size saved by WriteWindowSettings under the same section at the end of Execute.
    ReadWindowSettings(*this, kSection, 950, 500);

    CBAccounts->Clear();
    const kelbo::ADate today = kelbo::ADate::Today();
    // Balances as of today. Combo index i maps to accounts_[i - 1], so accounts_ must not change
    // while the form is open.
    db_->GetAccountBalances(accounts_, 0, 0, today, false);
    // With no accounts, the list is unbound again and the dialog is never shown.
    if (accounts_.empty()) {
        list.Detach();
        return;
    }
    CBAccounts->Items().Add(textAll_);
    for (const kelbo::TAccount& account : accounts_)
        CBAccounts->Items().Add(account.name);
    CBAccounts->SetItemIndex(0);
    currencyId_ = db_->DefaultCurrencyId;
    EdDate->SetDate(today.ToDateTime());
    // Reset so the activation that ShowModal brings builds the list afresh.
    listBuilt_ = false;

    // Only OK reconciles; the settings are saved and the list detached either way.
    if (ShowModal() == mrOk)
        FinishReconciliation();
    WriteWindowSettings(*this, kSection);
    list.Detach();
}

kelbo::ADate TFormReconciliation::StatementDay() const { return kelbo::ADate::FromDateTime(EdDate->Date()); }

// Index 0 ("all") gives every account, 1 to n gives one account (index 2 gives accounts_[1]), and
// no selection gives an empty vector. The pointers point into accounts_.
std::vector<const kelbo::TAccount*> TFormReconciliation::ChosenAccounts() const
{
    std::vector<const kelbo::TAccount*> out;
    const int index = CBAccounts->ItemIndex();
    if (index >= 1 && index <= static_cast<int>(accounts_.size()))
        out.push_back(&accounts_[static_cast<size_t>(index - 1)]);
    else if (index == 0)
        for (const kelbo::TAccount& account : accounts_)
            out.push_back(&account);
    return out;
}

std::u16string TFormReconciliation::Money(double amount) const
{
    // Formats in the current reconciliation currency; it gives an empty string before Prepare.
    return db_ ? db_->FormatAmount(amount, currencyId_, false) : std::u16string();
}

// ---- the candidates ---------------------------------------------------------------------------

void TFormReconciliation::RebuildList()
{
    if (!db_)
        return;
    const kelbo::ADate today = kelbo::ADate::Today();
    // Starting at today means that with "all" the minimum is never later than today, and an
    // account that was never reconciled (value 0) pulls it down to 0.
    kelbo::ADate lastReconciled = today;
    // The candidates and the base balance come from the same accounts: the chosen one,
    // or with "all" every listed account (not the accounts that are not shown).
    std::set<uint64_t> accountIds;
    const std::vector<const kelbo::TAccount*> chosen = ChosenAccounts();
    // A single account keeps its own currency and initial balance. With "all", each initial
    // balance is converted into the default currency: for example, 100 and 50 at rate 1 give a
    // base of 150.
    if (CBAccounts->ItemIndex() >= 1 && chosen.size() == 1) {
        const kelbo::TAccount& account = *chosen.front();
        currencyId_ = account.currencyId;
        lastReconciled = account.lastReconciliation;
        baseBalance_ = account.initialBalance;
        accountIds.insert(account.Id());
    } else {
        currencyId_ = db_->DefaultCurrencyId;
        baseBalance_ = 0;
        for (const kelbo::TAccount* account : chosen) {
            lastReconciled = std::min(lastReconciled, account->lastReconciliation);
            baseBalance_ += account->initialBalance * db_->GetExRate(account->currencyId, currencyId_);
            accountIds.insert(account->Id());
        }
    }
    // A date value of 0 means never reconciled and is shown as "--".
    LbLastReconciliation->SetCaption(
        textPrevious_ + (lastReconciled.value == 0
                             ? std::u16string(u" --")
                             : u" " + GetSettingsStorage().FormatDate(lastReconciled.ToDateTime())));

    kelbo::TTransactions rows;
    // Without account ids no query runs, so the list is left empty.
    if (!accountIds.empty())
        db_->QueryTransactions(rows, currencyId_, kFirstDay, StatementDay(), accountIds, {}, {}, {}, {}, {}, 0, 0, 0,
                               0, 0, 0, 0);
    candidates_.clear();
    for (kelbo::TTransaction& row : rows) {
        // Rows marked as occurrences count neither in the base nor among the candidates.
        if (row.occurrence)
            continue;
        // Reconciled rows are already settled: they add to the base and are not listed. For
        // example, a base of 150 plus reconciled rows of +20 and -5 gives 165.
        if (row.status == kelbo::tsReconciled) {
            baseBalance_ += row.displayAmount;
            continue;
        }
        candidates_.push_back(std::move(row));
    }
    TransactionsFrame1->ShowEntries(candidates_, currencyId_);
    listBuilt_ = true;

    // The statement balance starts equal to the calculated one, so the difference starts at zero:
    // with a base of 165 and 35 ticked, both are 200.
    statementBalance_ = baseBalance_ + TransactionsFrame1->CheckedAmountSum();
    EdCurrentBalance->SetText(Money(statementBalance_));
    RecomputeTotals();
}

void TFormReconciliation::RecomputeTotals()
{
    // For example, a typed statement of 210 against a calculated 200 shows a difference of 10.
    const double calculated = baseBalance_ + TransactionsFrame1->CheckedAmountSum();
    EdCalculatedBalance->SetText(Money(calculated));
    EdDifference->SetText(Money(statementBalance_ - calculated));
}

// ---- events ------------------------------------------------------------------------------------

void TFormReconciliation::FormActivate()
{
    // Only the first activation builds the list; coming back from another window or
    // the calculator keeps the ticks and the typed balance.
    if (!listBuilt_)
        RebuildList();
}

// A new account or date rebuilds the list, which drops the ticks and the typed balance.
void TFormReconciliation::CBAccountsChange() { RebuildList(); }

void TFormReconciliation::EdDateChange() { RebuildList(); }

void TFormReconciliation::EdCurrentBalanceChange()
{
    // The statement balance is re-read from the field on every edit, so the difference always
    // follows what is typed.
    statementBalance_ = ParseAmount(EdCurrentBalance->Text(), 0.0);
    RecomputeTotals();
}

void TFormReconciliation::RunCalculator(char16_t firstKey)
{
    const auto& calculator = AccountEditorServices().calculator;
    // Nothing happens when no calculator service is registered.
    if (!calculator || !db_)
        return;
    double value = ParseAmount(EdCurrentBalance->Text(), 0.0);
    // The field is rewritten, formatted, only when the calculator returns true.
    if (calculator(this, value, firstKey))
        EdCurrentBalance->SetText(Money(value));
}

void TFormReconciliation::BtCalcClick() { RunCalculator(0); }

void TFormReconciliation::EdCurrentBalanceKeyPress(char16_t& key)
{
    // Only the operator keys start the calculator; every other key types normally.
    if (key != u'*' && key != u'+' && key != u'-' && key != u'/' && key != u'=')
        return;
    // A minus sign typed first is the amount's sign.
    if (key == u'-' && EdCurrentBalance->SelStart() == 0)
        return;
    const char16_t first = key;
    // Clearing the key keeps the operator out of the field; the calculator receives it as its
    // first key instead.
    key = 0;
    RunCalculator(first);
}

void TFormReconciliation::SelectAllLater(TEdit* edit)
{
    // After the focus change has settled.
    rtl::QueueMainCall(CallToken(), [edit] { edit->SelectAll(); });
}

void TFormReconciliation::BtSelectAllClick()
{
    TransactionsFrame1->CheckAll(true);
    RecomputeTotals();
}

void TFormReconciliation::BtClearAllClick()
{
    TransactionsFrame1->CheckAll(false);
    RecomputeTotals();
}

void TFormReconciliation::CBAccountsDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    TCanvas& canvas = *CBAccounts->Canvas();
    if (index == 0) {
        // The closed box's own text (odComboBoxEdit) never gets the selection colours.
        const bool selected = (state & odSelected) && !(state & odComboBoxEdit);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(selected ? clEntrySelection : clWhite);
        canvas.FillRect(rect);
        canvas.Font().SetColor(selected ? clWhite : clBlack);
        // Centred vertically, for example (24 - 16) / 2 = 4 pixels down for a 24-pixel item and
        // 16-pixel text.
        canvas.TextOut(rect.Left + 3, rect.Top + (rect.Height() - canvas.TextHeight(textAll_)) / 2, textAll_);
    } else if (index >= 1 && index <= static_cast<int>(accounts_.size())) {
        DrawAccountComboItem(canvas, index, rect, state, accounts_[static_cast<size_t>(index - 1)], accountIcons_,
                             false);
    }
}

void TFormReconciliation::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // A tick changed in the list only moves the totals; UM_REFRESH rebuilds and drops the ticks.
    case UM_CHECK_CHANGED: RecomputeTotals(); return;
    case UM_REFRESH: RebuildList(); return;
    default: TForm::Dispatch(message);
    }
}

// ---- OK ----------------------------------------------------------------------------------------

bool TFormReconciliation::ConfirmUntickedRows()
{
    const int count = TransactionsFrame1->UntickedRowsThatStopCounting();
    // With no such rows, the form closes without asking.
    if (count == 0)
        return true;
    // No is the default button, so pressing Enter keeps the dialog open.
    return MessageDlg(rtl::FillMarks(textStopCounting_, {rtl::IntToText(count)}), TMsgDlgType::mtConfirmation,
                      mbYesNo, mbNo) == mrYes;
}

void TFormReconciliation::FinishReconciliation()
{
    if (!db_)
        return;
    TDataBase& db = *db_;
    const std::vector<const kelbo::TAccount*> chosen = ChosenAccounts();
    const kelbo::ADate statementDay = StatementDay();

    // The adjustment goes to the chosen account, or with "all" to the first listed
    // one, in that account's currency. Without a transaction editor nothing is asked.
    const double difference = ParseAmount(EdDifference->Text(), 0.0);
    const auto& editor = TransactionEditorServices().executePrefilled;
    if (std::fabs(difference) > kAdjustmentThreshold && editor && !chosen.empty() &&
        MessageDlg(textAdjust_, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
        const kelbo::TAccount& account = *chosen.front();
        TPrefilledTransaction preset;
        preset.description = textAdjustment_;
        preset.date = statementDay.ToDateTime();
        // The difference is in the reconciliation currency and is converted into the account's. A
        // positive amount goes into the account as the target, a negative one comes out of it as
        // the source.
        preset.amount = difference * db.GetExRate(currencyId_, account.currencyId);
        if (preset.amount > 0)
            preset.targetAccountId = account.Id();
        else
            preset.sourceAccountId = account.Id();
        editor(this, preset);
    }

    // The account stamps below form one undo step; the adjustment editor runs before it starts.
    db.BeginUndoStep(kelbo::ukReconciliation);
    for (const kelbo::TAccount* chosenAccount : chosen) {
        // Reads the stored entry again rather than the accounts_ copy, and skips ids that are gone
        // or are no longer accounts.
        const kelbo::TBaseEntry* stored = db.FindEntry(chosenAccount->Id(), kelbo::kPartDirectories);
        if (!stored || stored->ClassCode() != kelbo::kAccountCode)
            continue;
        // The copy gets its texts loaded before it is stored, then replaces the stored entry with
        // the new reconciliation date.
        auto account = std::make_unique<kelbo::TAccount>(*static_cast<const kelbo::TAccount*>(stored));
        account->LoadTexts(db);
        account->lastReconciliation = statementDay;
        std::unique_ptr<kelbo::TBaseEntry> entry = std::move(account);
        db.StoreEntry(entry, kelbo::CurrentStamp());
    }
    // The ticks are applied to the transactions once the accounts are stamped.
    TransactionsFrame1->ApplyReconciliation(false);
}
