// The basic settings frame of the transaction editor and its amounts block.
#include "editing/BasicSettingsFrame.h"
#include "editing/EditorFields.h"
#include "autocomplete/AccountsLoadThread.h"
#include "listview/SmallControls.h"
#include "platform/rtl/Text.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using kelbo::TAccount;
using kelbo::TTransaction;

namespace {

// Design sizes in pixels: a grid row, an edit's height and the width of the frame's rows.
// BuildControls makes the frame 16 wider for its padding of 8 on each side.
constexpr int kRowHeight = 36;
constexpr int kFieldHeight = 25;
constexpr int kDesignWidth = 400;

// A grid row of the frame: 40 % label, 60 % control.
TGridPanel* MakeGrid(TWinControl* parent, TComponent* owner, const std::u16string& name, int top, int height,
                     std::vector<TCellItem> rows)
{
    // Column 0 of every grid gives 40 % to labels and column 1 the rest to fields. The rows are
    // the caller's, so a two-row grid passes two 50 % rows of its height.
    auto* g = new TGridPanel(owner);
    g->SetName(name);
    g->SetParent(parent);
    g->SetBounds(0, top, kDesignWidth, height);
    g->SetColumns({{TSizeStyle::ssPercent, 40}, {TSizeStyle::ssPercent, 60}});
    g->SetRows(std::move(rows));
    return g;
}

TLabel* MakeLabel(TGridPanel* grid, TComponent* owner, const std::u16string& name, int row)
{
    auto* l = new TLabel(owner);
    l->SetName(name);
    l->SetParent(grid);
    l->SetAutoSize(false);
    l->SetAlignment(TAlignment::taRightJustify);
    l->SetLayout(TTextLayout::tlCenter);
    l->SetBounds(0, 0, 1000, 20);
    l->SetAnchors(akLeft | akRight);
    grid->PlaceControl(l, 0, row);
    return l;
}

// Edits and lists sit 8 pixels right of their label and 6 from the right edge.
void PlaceField(TGridPanel* grid, TControl* c, int row, int height)
{
    c->SetBounds(0, 0, 1000, height);
    c->SetAnchors(akLeft | akRight);
    c->SetAlignWithMargins(true);
    c->SetMargins(8, 0, 6, 0);
    grid->PlaceControl(c, 1, row);
}

TComboBox* MakeAccountList(TGridPanel* grid, TComponent* owner, const std::u16string& name, int itemHeight)
{
    auto* c = new TComboBox(owner);
    c->SetName(name);
    c->SetParent(grid);
    // Owner drawn: the items show only through the OnDrawItem handler BuildControls sets, which
    // draws from accountList_.
    c->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    c->SetItemHeight(itemHeight);
    c->SetDropDownCount(12);
    PlaceField(grid, c, 0, itemHeight + 4);
    return c;
}

} // namespace

TTransactionBasicSettingsFrame::TTransactionBasicSettingsFrame(TComponent* owner)
    : TFrame(owner), editOrder_({kPriceCode, kQuantityCode, kAmountCode, true, 1.0}, {0, 1, 2})
{
    // The controls exist from construction on. Captions, the entry images and the saved price
    // setting come only with Init.
    SetName(u"TransactionBasicSettingsFrame");
    BuildControls();
}

TTransactionBasicSettingsFrame::~TTransactionBasicSettingsFrame()
{
    // The worker's end handler is detached before the frame goes, so a load finishing later no
    // longer reaches it. A running history search is cancelled too.
    ForgetBalanceWorker();
    CancelSearch();
    // A popup list still tracking the quick expenses menu lets it go, as the menu was made with
    // this frame as its owner.
    if (TPopupListEx* list = PopupListEx(); list && list->TrackedMenu == QuickExpensesMenu)
        list->TrackedMenu = nullptr;
}

void TTransactionBasicSettingsFrame::BuildControls()
{
    // The tops given to the grids below are design positions. Their alTop and alClient alignments
    // stack the rows as date, account, amounts and target account, with status and comment filling
    // what is left.
    SetBounds(0, 0, kDesignWidth + 16, 480);
    SetPadding(8, 8, 8, 8);
    CalcIcons = TImageList::FromIconSet(this, u"CalcIcons", u"CalcIcons");
    StatusIcons = TImageList::FromIconSet(this, u"StatusIcons", u"StatusIcons");

    // Description, date and time.
    DatePanel = MakeGrid(this, this, u"DatePanel", 0, 2 * kRowHeight,
                         {{TSizeStyle::ssPercent, 50}, {TSizeStyle::ssPercent, 50}});
    DatePanel->SetAlign(TAlign::alTop);
    DatePanel->SetAlignWithMargins(true);
    DatePanel->SetMargins(0, 0, 0, 8);
    LbDescription = MakeLabel(DatePanel, this, u"LbDescription", 0);
    EdDescription = new TButtonedEdit(this);
    EdDescription->SetName(u"EdDescription");
    EdDescription->SetParent(DatePanel);
    EdDescription->SetMaxLength(65535);
    PlaceField(DatePanel, EdDescription, 0, kFieldHeight);
    QuickExpensesMenu = new TPopupMenu(this);
    QuickExpensesMenu->SetName(u"QuickExpensesMenu");
    // As a completer's list: a click beside it goes on to the control clicked.
    QuickExpensesMenu->SetPassesClicks(true);
    LbDate = MakeLabel(DatePanel, this, u"LbDate", 1);
    TimePanel = new TPanel(this);
    TimePanel->SetName(u"TimePanel");
    TimePanel->SetParent(DatePanel);
    PlaceField(DatePanel, TimePanel, 1, kFieldHeight);
    EdDate = new TDateTimePicker(this);
    EdDate->SetName(u"EdDate");
    EdDate->SetParent(TimePanel);
    EdDate->SetFormat(GetSettingsStorage().FormatSettings.longDateFormat);
    EdDate->OnResize = [this](TObject*) { FitDateFormat(*EdDate); };
    EdDate->SetAlign(TAlign::alClient);
    EdDate->SetAlignWithMargins(true);
    // The 6-pixel right margin is the gap to the time picker, which keeps a fixed 66 pixels at the
    // panel's right edge while the date takes the rest.
    EdDate->SetMargins(0, 0, 6, 0);
    EdTime = new TDateTimePicker(this);
    EdTime->SetName(u"EdTime");
    EdTime->SetParent(TimePanel);
    EdTime->SetKind(TDateTimeKind::dtkTime);
    EdTime->SetFormat(u"HH:mm");
    EdTime->SetBounds(0, 0, 66, kFieldHeight);
    EdTime->SetAlign(TAlign::alRight);

    // The account.
    AccountPanel = MakeGrid(this, this, u"AccountPanel", 80, 40, {{TSizeStyle::ssPercent, 100}});
    AccountPanel->SetAlign(TAlign::alTop);
    LbAccount = MakeLabel(AccountPanel, this, u"LbAccount", 0);
    CBAccount = MakeAccountList(AccountPanel, this, u"CBAccount", 25);

    // The amounts block: its rows flow down and the panel shrinks to the visible ones.
    FlowPanel1 = new TFlowPanel(this);
    // Of its rows only PricePanel and TaxPanel are ever hidden (UpdatePriceVisibility). The
    // auto-sized panel then shrinks, moving the alTop rows below it up.
    FlowPanel1->SetName(u"FlowPanel1");
    FlowPanel1->SetParent(this);
    FlowPanel1->SetBounds(0, 120, kDesignWidth, 144);
    FlowPanel1->SetFlowStyle(TFlowStyle::fsTopBottomLeftRight);
    FlowPanel1->SetAutoSize(true);
    FlowPanel1->SetAlign(TAlign::alTop);
    auto amountEdit = [this](TGridPanel* grid, const std::u16string& name, int row, int code) {
        auto* e = new TButtonedEdit(this);
        e->SetName(name);
        e->SetParent(grid);
        e->SetTag(code);
        e->SetAlignment(TAlignment::taRightJustify);
        e->SetImages(CalcIcons);
        e->SetRightButton({true, true, 2, Translate(23, u"Calculator")});
        e->SetText(u"0.00");
        e->OnChange = [this](TObject* sender) { AmountChange(sender); };
        e->OnRightButtonClick = [e](TObject*) { RunFieldCalculator(*e, 0); };
        e->OnKeyPress = [e](TObject*, char16_t& key) { AmountFieldKeyPress(*e, key); };
        e->OnEnter = [this, e](TObject*) { rtl::QueueMainCall(CallToken(), [e] { e->SelectAll(); }); };
        PlaceField(grid, e, row, kFieldHeight);
        return e;
    };
    // Two rows: price above quantity. For a transfer, SetTransactionType relabels them as the
    // source amount and the exchange rate.
    PricePanel = MakeGrid(FlowPanel1, this, u"PricePanel", 0, 2 * kRowHeight,
                          {{TSizeStyle::ssPercent, 50}, {TSizeStyle::ssPercent, 50}});
    LbPrice = MakeLabel(PricePanel, this, u"LbPrice", 0);
    EdPrice = amountEdit(PricePanel, u"EdPrice", 0, kPriceCode);
    LbQuantity = MakeLabel(PricePanel, this, u"LbQuantity", 1);
    EdQuantity = amountEdit(PricePanel, u"EdQuantity", 1, kQuantityCode);
    EdQuantity->SetShowHint(true);
    AmountPanel = MakeGrid(FlowPanel1, this, u"AmountPanel", 72, kRowHeight, {{TSizeStyle::ssPercent, 100}});
    LbAmount = MakeLabel(AmountPanel, this, u"LbAmount", 0);
    EdAmount = amountEdit(AmountPanel, u"EdAmount", 0, kAmountCode);
    EdAmount->OnLeftButtonClick = [this](TObject*) { EdAmountLeftButtonClick(); };
    TaxPanel = MakeGrid(FlowPanel1, this, u"TaxPanel", 108, kRowHeight, {{TSizeStyle::ssPercent, 100}});
    LbTax = MakeLabel(TaxPanel, this, u"LbTax", 0);
    // The tax field carries kAmountCode too, so a tax edit posts UM_TOGGLE and is recalculated as
    // an edit of the amount.
    EdTax = amountEdit(TaxPanel, u"EdTax", 0, kAmountCode);

    // The target account of a transfer.
    TargetAccountPanel = MakeGrid(this, this, u"TargetAccountPanel", 270, 40, {{TSizeStyle::ssPercent, 100}});
    TargetAccountPanel->SetAlign(TAlign::alTop);
    LbTargetAccount = MakeLabel(TargetAccountPanel, this, u"LbTargetAccount", 0);
    CBTargetAccount = MakeAccountList(TargetAccountPanel, this, u"CBTargetAccount", 24);

    // Status and comment fill the rest.
    CommentPanel = MakeGrid(this, this, u"CommentPanel", 320, 150,
                            {{TSizeStyle::ssAbsolute, kRowHeight}, {TSizeStyle::ssPercent, 100}});
    CommentPanel->SetAlign(TAlign::alClient);
    CommentPanel->SetAlignWithMargins(true);
    CommentPanel->SetMargins(0, 8, 0, 0);
    LbStatus = MakeLabel(CommentPanel, this, u"LbStatus", 0);
    CBStatus = new TComboBox(this);
    CBStatus->SetName(u"CBStatus");
    CBStatus->SetParent(CommentPanel);
    CBStatus->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    CBStatus->SetItemHeight(20);
    PlaceField(CommentPanel, CBStatus, 0, 24);
    // The items' order is the status value: the item index is written to and read from the
    // transaction's status, and Init retranslates the texts by the same indices.
    for (const char16_t* s : {u"Uncleared", u"Cleared", u"Reconciled"})
        CBStatus->Items().Add(s);
    LbComment = MakeLabel(CommentPanel, this, u"LbComment", 1);
    LbComment->SetLayout(TTextLayout::tlTop);
    LbComment->SetAnchors(akLeft | akRight | akTop);
    EdComment = new TMemo(this);
    EdComment->SetName(u"EdComment");
    EdComment->SetParent(CommentPanel);
    EdComment->SetScrollBars(TScrollStyle::ssVertical);
    EdComment->SetMaxLength(65535);
    EdComment->SetAlign(TAlign::alClient);
    EdComment->SetAlignWithMargins(true);
    EdComment->SetMargins(8, 6, 6, 0);
    CommentPanel->PlaceControl(EdComment, 1, 1);
    // The label's text stands level with the memo's first line.
    LbComment->SetAlignWithMargins(true);
    LbComment->SetMargins(0, 10, 0, 0);

    EdDescription->SetImages(CalcIcons);
    EdDescription->OnChange = [this](TObject*) { EdDescriptionChange(); };
    EdDescription->OnRightButtonClick = [this](TObject*) { EdDescriptionRightButtonClick(); };
    EdDescription->OnKeyUp = [this](TObject*, WORD& key, TShiftState) { EdDescriptionKeyUp(key); };
    EdComment->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { EdCommentKeyDown(key, shift); };
    CBAccount->OnChange = [this](TObject*) { CBAccountChange(); };
    CBTargetAccount->OnChange = [this](TObject*) { CBAccountChange(); };
    for (TComboBox* list : {CBAccount, CBTargetAccount})
        list->OnDrawItem = [this](TWinControl* c, int index, const TRect& r, TOwnerDrawState state) {
            // AddAccountItems fills both lists from accountList_, so an index is checked against
            // it before the account is drawn.
            if (index >= 0 && index < static_cast<int>(accountList_.size()))
                DrawAccountComboItem(*c->Canvas(), index, r, state, accountList_[static_cast<size_t>(index)],
                                     entryImages_, true);
        };
    CBStatus->OnDrawItem = [this](TWinControl* c, int index, const TRect& r, TOwnerDrawState) {
        if (index < 0 || index >= CBStatus->Items().Count())
            return;
        TCanvas& canvas = *c->Canvas();
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.FillRect(r);
        // The text goes on a clear brush so it gets no box of its own over the filled row. The
        // solid brush comes back before the icon.
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        // The text starts 22 pixels in, leaving room for the icon drawn 2 pixels in, and both
        // centre in the row: a 20-pixel row with text 14 high starts the text 3 down.
        canvas.TextOut(r.Left + 22, r.Top + (r.Height() - canvas.TextHeight(u"W")) / 2, CBStatus->Items()[index]);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        // The icon's index is the status's, so StatusIcons must hold its pictures in the order of
        // the three statuses.
        StatusIcons->Draw(canvas, r.Left + 2, r.Top + (r.Height() - StatusIcons->Height()) / 2, index);
    };
    OnResize = [this](TObject*) { FrameResize(); };
    UpdatePriceVisibility();
}

void TTransactionBasicSettingsFrame::Init(HWND host)
{
    // database_ is set only here, so Money gives empty text and SetTransaction does nothing before
    // Init.
    database_ = &GetDatabase();
    // The texts are kept because SetTransactionType switches the account, quantity and price
    // captions between them by type.
    textExchangeRate_ = Translate(2033, u"Exchange rate");
    textQuantity_ = Translate(2034, u"Quantity");
    textPrice_ = Translate(2031, u"Price");
    textAmount_ = Translate(2032, u"Amount");
    textWithdrawFrom_ = Translate(2001, u"Withdraw from");
    textTargetAccount_ = Translate(2006, u"Target account");
    LbAccount->SetCaption(textWithdrawFrom_);
    LbTargetAccount->SetCaption(textTargetAccount_);
    CaptionAccountBalances(*CBAccount);
    CaptionAccountBalances(*CBTargetAccount);
    LbTax->SetCaption(Translate(425, u"Tax/Discount"));
    LbAmount->SetCaption(textAmount_);
    LbQuantity->SetCaption(textQuantity_);
    LbPrice->SetCaption(textPrice_);
    LbComment->SetCaption(Translate(2008, u"Comment"));
    LbDate->SetCaption(Translate(2010, u"Date"));
    LbDescription->SetCaption(Translate(2014, u"Description"));
    LbStatus->SetCaption(Translate(2065, u"Transaction status"));
    // Put replaces the items added in BuildControls by index, so their order there must stay
    // Uncleared, Cleared, Reconciled.
    CBStatus->Items().Put(0, Translate(2066, u"Uncleared"));
    CBStatus->Items().Put(1, Translate(2050, u"Cleared"));
    CBStatus->Items().Put(2, Translate(2067, u"Reconciled"));
    host_ = host;
    entryImages_ = SmallEntryIcons();
    QuickExpensesMenu->SetImages(entryImages_);
    EdDescription->SetRightButton({true, true, 10, Translate(2074, u"Earlier descriptions (Down)")});
    // Without an open database initialized_ stays false, so SetTransaction ignores every fill
    // until Init runs again with one.
    if (!database_->IsOpen())
        return;
    // Price rows are shown only for a saved 1. EdAmountLeftButtonClick writes 1 or 0 on each
    // toggle.
    priceVisible_ = GetSettingsStorage().ReadInteger(u"Transaction", u"PriceVisible", 0) == 1;
    UpdatePriceVisibility();
    initialized_ = true;
}

void TTransactionBasicSettingsFrame::Post(uint32_t message) const
{
    if (host_)
        PostMessage(host_, message, 0, 0);
}

// ---- accounts ---------------------------------------------------------------------------

const TAccount* TTransactionBasicSettingsFrame::Selected(const TComboBox* list) const
{
    // The selected index picks from accountList_, whose order the items share. No selection (-1),
    // or an index past the list, gives null.
    const int i = list->ItemIndex();
    return i >= 0 && i < static_cast<int>(accountList_.size()) ? &accountList_[static_cast<size_t>(i)] : nullptr;
}

uint64_t TTransactionBasicSettingsFrame::CurrencyOf(const TComboBox* list) const
{
    const TAccount* a = Selected(list);
    // 0 stands for no selected account, so the one-currency check in CBAccountChange also matches
    // two lists without a selection.
    return a ? a->currencyId : 0;
}

uint64_t TTransactionBasicSettingsFrame::GetSourceAccountId() const
{
    // An income has no source account. An expense and a transfer take theirs from the first list.
    if (TransactionType == kIncome)
        return 0;
    const TAccount* a = Selected(CBAccount);
    return a ? a->Id() : 0;
}

uint64_t TTransactionBasicSettingsFrame::GetTargetAccountId() const
{
    if (TransactionType == kExpense)
        return 0;
    // For an income the first list holds the account the money goes to, and its label then reads
    // as the target account. A transfer's target is in the second list.
    const TAccount* a = Selected(TransactionType == kIncome ? CBAccount : CBTargetAccount);
    return a ? a->Id() : 0;
}

uint64_t TTransactionBasicSettingsFrame::GetAccountCurrencyId() const
{
    return TransactionType == kTransfer ? 0 : CurrencyOf(CBAccount);
}

void TTransactionBasicSettingsFrame::SelectAccount(TComboBox* list, uint64_t id)
{
    // An id of 0, or one not in accountList_, leaves the list's selection as it was;
    // SetTransaction sets that to the first item beforehand.
    if (id == 0)
        return;
    for (size_t i = 0; i < accountList_.size(); ++i)
        if (accountList_[i].Id() == id) {
            list->SetItemIndex(static_cast<int>(i));
            return;
        }
}

void TTransactionBasicSettingsFrame::SetTransactionType(uint8_t kind)
{
    TransactionType = kind;
    const bool transfer = kind == kTransfer;
    // The first list's label follows the money: an income comes into that account, while an
    // expense or a transfer goes out of it.
    LbAccount->SetCaption(kind == kIncome ? textTargetAccount_ : textWithdrawFrom_);
    TargetAccountPanel->SetVisible(transfer);
    LbQuantity->SetCaption(transfer ? textExchangeRate_ : textQuantity_);
    LbPrice->SetCaption(transfer ? textAmount_ : textPrice_);
    UpdatePriceVisibility();
    CBAccountChange();
}

void TTransactionBasicSettingsFrame::CBAccountChange()
{
    const uint64_t c1 = CurrencyOf(CBAccount);
    const uint64_t c2 = CurrencyOf(CBTargetAccount);
    const bool transfer = TransactionType == kTransfer;
    // enable switches each of the price and quantity fields together with its right button, the
    // calculator's.
    auto enable = [this](bool on) {
        for (TButtonedEdit* e : {EdQuantity, EdPrice}) {
            e->SetEnabled(on);
            TButtonedEdit::TEditButton b = e->RightButton();
            b.Enabled = on;
            e->SetRightButton(b);
        }
    };
    if (transfer && c1 == c2) {
        // One currency: the source amount follows the target amount at rate 1.
        EdQuantity->SetText(Quantity(1));
        EdQuantity->SetHint(u"");
        enable(false);
    } else {
        enable(true);
        // A transfer between currencies writes into the quantity field the database's rate from
        // the first account's currency to the second's, with the rate the other way as its hint.
        // An income or expense keeps its quantity. Each quantity write goes through AmountChange
        // and recalculates unless updating_ is set.
        if (transfer && database_) {
            EdQuantity->SetText(Quantity(database_->GetExRate(c1, c2)));
            EdQuantity->SetHint(Quantity(database_->GetExRate(c2, c1)));
        } else {
            EdQuantity->SetHint(u"");
        }
    }
    // Posted on every account or type change, also on the ones SetTransaction makes itself.
    Post(UM_CUSTOMIZE_COLUMNS);
}

// ---- filling and reading ------------------------------------------------------------------

void TTransactionBasicSettingsFrame::SetTransaction(const TTransaction& t)
{
    if (!initialized_)
        return;
    // A fill of the frame's own is no typing: a search still running shows nothing.
    CancelSearch();
    TDataBase& db = *database_;
    CBAccount->Clear();
    CBTargetAccount->Clear();
    const bool showHidden = GetSettingsStorage().ReadInteger(u"Accounts", u"ShowHiddenAccounts", 0) != 0;
    db.GetAccountBalances(accountList_, showHidden ? 1 : 0, 0, kelbo::ADate::Today(), false);
    // An empty account list leaves both lists empty and stops the fill: no amount, date or
    // description is written.
    if (accountList_.empty())
        return;
    // The transaction's own accounts stay offered even when the list would not offer
    // them (an account that is not shown).
    KeepAccountsOffered(db, accountList_, {t.sourceAccountId, t.targetAccountId});
    AddAccountItems(*CBAccount, accountList_);
    AddAccountItems(*CBTargetAccount, accountList_);
    CBAccount->SetItemIndex(0);
    CBTargetAccount->SetItemIndex(0);
    // Both accounts make a transfer and only a target an income. Anything else, a lone source or
    // none, is an expense: source 5 with target 0 gives kExpense.
    const uint8_t kind = t.sourceAccountId != 0 && t.targetAccountId != 0 ? kTransfer
                         : t.targetAccountId != 0                         ? kIncome
                                                                          : kExpense;
    // The price rows are switched on, never off, when the transaction has a tax or a non-transfer
    // quantity other than 1 (2.5 pieces, say), so those values are not hidden. This is not saved
    // as the setting.
    if (t.tax != 0 || (kind != kTransfer && t.quantity != 1))
        priceVisible_ = true;
    // SetTransactionType already runs CBAccountChange, but before the accounts are selected. The
    // second call below takes the rate and enabling from the selected accounts.
    SetTransactionType(kind);
    SelectAccount(CBAccount, kind == kIncome ? t.targetAccountId : t.sourceAccountId);
    SelectAccount(CBTargetAccount, t.targetAccountId);
    CBAccountChange();
    // FillAmounts formats with the selected accounts' currencies and snapshots the fields, so it
    // follows every other write to the amount fields.
    FillAmounts(t);

    // updating_ keeps EdDescriptionChange from starting a history search for the description
    // written here.
    updating_ = true;
    EdDescription->SetText(t.description);
    EdComment->SetText(t.comment);
    EdDate->SetDateTime(t.date.ToDateTime());
    EdTime->SetDateTime(kelbo::ADate::MsToDayFraction(t.timeOfDay));
    // The status is read as a signed byte and clamped to the three items: 255 becomes -1 and then
    // 0, and 7 becomes 2.
    CBStatus->SetItemIndex(Clamp(static_cast<int>(static_cast<int8_t>(t.status)), 0, 2));
    ContextCategoryId = t.tags.categoryId;
    updating_ = false;
    StartBalanceWorker();
}

void TTransactionBasicSettingsFrame::FillAmounts(const TTransaction& t)
{
    const double tax = t.tax;
    taxAmount_ = tax;
    double total = 0;
    if (TransactionType == kTransfer) {
        // A transfer's total is its target amount. The price field shows the source amount in the
        // first account's currency, and the amount field shows the target amount less the tax when
        // the tax row is shown. Target 100 and tax 5 show 95 and 5, or 100 with the rows hidden.
        total = t.targetAmount;
        netAmount_ = total;
        EdPrice->SetText(Money(t.sourceAmount, CurrencyOf(CBAccount)));
        EdTax->SetText(Money(tax, CurrencyOf(CBTargetAccount)));
        EdAmount->SetText(Money(total - (priceVisible_ ? tax : 0), CurrencyOf(CBTargetAccount)));
        editOrder_.Reset({kPriceCode, kAmountCode, kQuantityCode});
    } else {
        const bool expense = TransactionType == kExpense;
        // An expense's total is what leaves its source account, and an income's is what reaches
        // its target. The amount is formatted for that account.
        total = expense ? t.sourceAmount : t.targetAmount;
        const uint64_t account = expense ? t.sourceAccountId : t.targetAccountId;
        EdAmount->SetText(database_->FormatAccountAmount(total - (priceVisible_ ? tax : 0), account, false));
        EdTax->SetText(Money(tax, database_->GetAccountCurrency(account)));
        netAmount_ = total;
        EdQuantity->SetText(Quantity(t.quantity));
        EdQuantity->SetHint(u"");
        // The order handed to editOrder_ puts the quantity before the price only when the
        // transaction's quantity is not 1.
        editOrder_.Reset(t.quantity == 1 ? std::array<int, 3>{kAmountCode, kPriceCode, kQuantityCode}
                                         : std::array<int, 3>{kAmountCode, kQuantityCode, kPriceCode});
    }
    // Whatever the writes above recalculated (a field written with its own text
    // again recalculates nothing), the net amount is the amount without tax.
    netAmount_ = total - tax;
    // The snapshot pairs the texts as shown with the exact stored values, so GetTransaction can
    // give back an unchanged transaction's amounts without the rounding of the field texts.
    filled_ = FilledNow();
    filled_.sourceAmount = t.sourceAmount;
    filled_.targetAmount = t.targetAmount;
    filled_.tax = t.tax;
    filled_.quantity = t.quantity;
}

TTransactionBasicSettingsFrame::TFilledAmounts TTransactionBasicSettingsFrame::FilledNow() const
{
    TFilledAmounts now;
    now.set = true;
    now.kind = TransactionType;
    now.priceVisible = priceVisible_;
    now.sourceAccountId = GetSourceAccountId();
    now.targetAccountId = GetTargetAccountId();
    now.priceText = EdPrice->Text();
    now.quantityText = EdQuantity->Text();
    now.amountText = EdAmount->Text();
    now.taxText = EdTax->Text();
    return now;
}

void TTransactionBasicSettingsFrame::GetTransaction(TTransaction& t) const
{
    t.description = EdDescription->Text();
    t.comment = EdComment->Text();
    t.date = kelbo::ADate::FromDateTime(EdDate->Date());
    t.timeOfDay = kelbo::ADate::MsOfDay(EdTime->DateTime());
    t.status = static_cast<uint8_t>(std::max(CBStatus->ItemIndex(), 0));
    t.sourceAccountId = GetSourceAccountId();
    t.targetAccountId = GetTargetAccountId();
    t.sourceAmount = GetSourceAmount();
    t.targetAmount = GetTargetAmount();
    t.quantity = GetQuantity();
    t.tax = GetTax();
    // The exact stored amounts are put back only when the type, the price rows' visibility, both
    // accounts and all four amount texts match the fill. This way an amount stored with more
    // decimals than its currency shows survives an edit of the description alone.
    const TFilledAmounts now = FilledNow();
    if (filled_.set && now.kind == filled_.kind && now.priceVisible == filled_.priceVisible &&
        now.sourceAccountId == filled_.sourceAccountId && now.targetAccountId == filled_.targetAccountId &&
        now.priceText == filled_.priceText && now.quantityText == filled_.quantityText &&
        now.amountText == filled_.amountText &&
        now.taxText == filled_.taxText) {
        t.sourceAmount = filled_.sourceAmount;
        t.targetAmount = filled_.targetAmount;
        // Hidden price rows keep what they always gave: no tax apart, a quantity of 1.
        if (priceVisible_) {
            t.tax = filled_.tax;
            if (TransactionType != kTransfer)
                t.quantity = filled_.quantity;
        }
    }
}

// ---- the amounts block ---------------------------------------------------------------------

std::u16string TTransactionBasicSettingsFrame::Money(double value, uint64_t currencyId) const
{
    return database_ ? database_->FormatAmount(value, currencyId, false) : std::u16string();
}

std::u16string TTransactionBasicSettingsFrame::Quantity(double value) { return QuantityText(value); }

double TTransactionBasicSettingsFrame::GetSourceAmount() const
{
    switch (TransactionType) {
    // With the price rows shown, the amount field holds the net amount and the tax is added back:
    // 95 with a tax of 5 gives 100. With them hidden, the field is the total.
    case kExpense: return ParseAmount(EdAmount->Text(), 0) + (priceVisible_ ? taxAmount_ : 0);
    case kTransfer: return std::fabs(ParseAmount(EdPrice->Text(), 0));
    default: return 0;
    }
}

double TTransactionBasicSettingsFrame::GetTargetAmount() const
{
    switch (TransactionType) {
    case kIncome: return ParseAmount(EdAmount->Text(), 0) + (priceVisible_ ? taxAmount_ : 0);
    case kTransfer: return std::fabs(ParseAmount(EdAmount->Text(), 0)) + (priceVisible_ ? taxAmount_ : 0);
    default: return 0;
    }
}

// With the rows hidden the tax is inside the amount field, so the transaction stores no tax apart.
double TTransactionBasicSettingsFrame::GetTax() const { return priceVisible_ ? taxAmount_ : 0; }

double TTransactionBasicSettingsFrame::GetQuantity() const
{
    // A transfer's quantity field holds the exchange rate, not a quantity, and hidden rows stand
    // for a quantity of 1.
    if (TransactionType == kTransfer || !priceVisible_)
        return 1;
    return std::fabs(ParseAmount(EdQuantity->Text(), 1));
}

double TTransactionBasicSettingsFrame::GetNetAmount() const { return TransactionType == kTransfer ? 0 : netAmount_; }

void TTransactionBasicSettingsFrame::SetNetAmount(double value)
{
    // The value is an amount without tax: hidden price rows show the total with tax.
    settingNetAmount_ = true;
    // settingNetAmount_ keeps AmountChange from posting UM_TOGGLE for this write, which still
    // recalculates. With hidden rows and a tax of 5, a value of 95 shows as 100.
    EdAmount->SetText(Money(value + (priceVisible_ ? 0 : taxAmount_), CurrencyOf(CBAccount)));
    settingNetAmount_ = false;
    // The field shows the value in the currency's decimals, also when that is the text
    // it held already (which recalculates nothing): the net amount is what it shows.
    TakeNetAmount();
}

void TTransactionBasicSettingsFrame::AmountChange(TObject* sender)
{
    const auto* edit = dynamic_cast<TComponent*>(sender);
    if (!edit)
        return;
    const int code = static_cast<int>(edit->Tag());
    // Edits of the amount or the tax post UM_TOGGLE to the host, except the write SetNetAmount
    // makes.
    if (code == kAmountCode && !settingNetAmount_)
        Post(UM_TOGGLE);
    // Writes the frame makes itself under updating_ end here, so one recalculation does not start
    // another.
    if (!updating_)
        RecalculateAmounts(code);
}

void TTransactionBasicSettingsFrame::RecalculateAmounts(int code)
{
    updating_ = true;
    // Edited gives the code of the field this pass rewrites. The checks below can turn it to the
    // price, or to -1 for none.
    int stale = editOrder_.Edited(code);
    const bool transfer = TransactionType == kTransfer;
    // taxAmount_ is read back from the tax field on every recalculation, the tax edit's own
    // included.
    taxAmount_ = ParseAmount(EdTax->Text(), 0);
    // With hidden rows the amount field includes the tax, which comes off before the fields are
    // compared: an amount of 100 with a tax of 5 counts as 95.
    const double untaxed = priceVisible_ ? 0 : taxAmount_;
    // A transfer within one currency has a fixed rate: the source amount follows.
    if (transfer && !EdQuantity->Enabled() && stale == kQuantityCode)
        stale = kPriceCode;
    const double a = ParseAmount(EdAmount->Text(), 0) - untaxed;
    const double p = ParseAmount(EdPrice->Text(), 0);
    const double q = ParseAmount(EdQuantity->Text(), 0);
    // Where the fields already agree as the amount shows them (price x quantity is
    // the amount in the currency's decimals), the price or quantity is left as it
    // stands: worked back from the amount's rounded figure it would replace what the
    // user typed there (a quantity of 0.333 at a price of 3 shows an amount of 1.00,
    // from which a tax edit would make the quantity 0.3333333333).
    const uint64_t amountCurrency = transfer ? CurrencyOf(CBTargetAccount) : CurrencyOf(CBAccount);
    // -1 rewrites no field; only taxAmount_ and the net amount are taken up.
    if ((stale == kPriceCode || stale == kQuantityCode) && p > 0 && q > 0 &&
        Money(p * q, amountCurrency) == Money(a, amountCurrency))
        stale = -1;
    const double worked = stale < 0 ? 0 : editOrder_.Recompute(stale, {p, q, a});
    switch (stale) {
    case kPriceCode: EdPrice->SetText(Money(worked, CurrencyOf(CBAccount))); break;
    case kQuantityCode:
        EdQuantity->SetText(Quantity(worked));
        // A transfer's hint is the rate the other way, source over target: a price of 90 for an
        // amount of 100 gives 0.9. Without two positive values it shows 1.
        EdQuantity->SetHint(transfer ? Quantity(p > 0 && a > 0 ? p / a : 1) : u"");
        break;
    case kAmountCode:
        // Hidden price rows make the amount the total with tax (for a transfer too, so
        // that hiding them loses no tax).
        EdAmount->SetText(Money(worked + untaxed, amountCurrency));
        break;
    default: break;
    }
    // Taken after the write: when the amount was the field worked out, the net amount
    // is what it shows now (the window reads it when the amount's change reaches it).
    TakeNetAmount();
    updating_ = false;
}

void TTransactionBasicSettingsFrame::TakeNetAmount()
{
    // The tax comes off only when the rows are hidden: 100 with a tax of 5 gives 95. With the rows
    // shown, the field already is the net amount.
    netAmount_ = ParseAmount(EdAmount->Text(), 0) - (priceVisible_ ? 0 : taxAmount_);
}

void TTransactionBasicSettingsFrame::UpdatePriceVisibility()
{
    const bool transfer = TransactionType == kTransfer;
    // A transfer always shows the price rows, as they hold its source amount and rate. The tax row
    // follows the setting alone.
    PricePanel->SetVisible(priceVisible_ || transfer);
    TaxPanel->SetVisible(priceVisible_);
    EdAmount->SetLeftButton({true, true, priceVisible_ ? 5 : 4, u""});
}

void TTransactionBasicSettingsFrame::EdAmountLeftButtonClick()
{
    priceVisible_ = !priceVisible_;
    UpdatePriceVisibility();
    Relayout();
    GetSettingsStorage().WriteInteger(u"Transaction", u"PriceVisible", priceVisible_ ? 1 : 0);
    // updating_ keeps the rewrite of the amount field from recalculating the others, though
    // AmountChange still posts UM_TOGGLE for it.
    updating_ = true;
    if (TransactionType == kTransfer) {
        // The amount field becomes the whole target amount (hidden) or the amount
        // without tax (shown): the tax stays in the transfer either way.
        const double shown = ParseAmount(EdAmount->Text(), 0);
        // Showing takes the tax out of the field and hiding puts it back: with a tax of 5, 100
        // becomes 95 and 95 becomes 100 again.
        EdAmount->SetText(Money(priceVisible_ ? shown - taxAmount_ : shown + taxAmount_, CurrencyOf(CBTargetAccount)));
    } else {
        // Other types rewrite from the net amount, adding the tax only when the rows are now
        // hidden.
        EdAmount->SetText(Money(netAmount_ + (priceVisible_ ? 0 : taxAmount_), CurrencyOf(CBAccount)));
    }
    updating_ = false;
}

void TTransactionBasicSettingsFrame::FrameResize()
{
    // The rows in the flow panel have no alignment of their own, so each resize gives them its
    // client width.
    for (TControl* row : {static_cast<TControl*>(PricePanel), static_cast<TControl*>(AmountPanel),
                          static_cast<TControl*>(TaxPanel)})
        row->SetWidth(FlowPanel1->ClientWidth());
}

// ---- the balance worker --------------------------------------------------------------------

void TTransactionBasicSettingsFrame::StartBalanceWorker()
{
    // A refill forgets the earlier worker, so its end never takes this fill's place.
    ForgetBalanceWorker();
    auto* worker = new TAccountsLoadThread(*database_);
    worker->FreeOnTerminate = true;
    // On its end the frame forgets the worker and copies the loaded balances into accountList_.
    worker->SetOnTerminate(CallToken(), [this](rtl::TThread& t) {
        balanceWorker_.Reset();
        UpdateAccountsBalance(static_cast<TAccountsLoadThread&>(t).Accounts());
    });
    balanceWorker_ = worker;
    worker->Start();
}

void TTransactionBasicSettingsFrame::ForgetBalanceWorker()
{
    // A worker stopped with the database's other readers may be gone already.
    if (TAccountsLoadThread* worker = balanceWorker_.Get())
        worker->DetachOnTerminate();
    balanceWorker_.Reset();
}

void TTransactionBasicSettingsFrame::UpdateAccountsBalance(const std::vector<TAccount>& balances)
{
    // Only Balance is copied, matched by account id. An account the worker did not load keeps its
    // balance, and both lists are repainted to show the new ones.
    for (TAccount& a : accountList_)
        for (const TAccount& b : balances)
            if (b.Id() == a.Id()) {
                a.Balance = b.Balance;
                break;
            }
    CBAccount->Invalidate();
    CBTargetAccount->Invalidate();
}

// ---- the description history -----------------------------------------------------------------

void TTransactionBasicSettingsFrame::CancelSearch() { CancelHistorySearch(searchThread_); }

void TTransactionBasicSettingsFrame::StartSearch(const std::u16string& text)
{
    CancelSearch();
    if (!database_)
        return;
    ++SearchCount;
    // ShowHistory hands this text, with the field, to HistoryListWanted to decide whether the
    // result is still wanted.
    searchAskedText_ = EdDescription->Text();
    // The main thread's share of a keystroke: no lock, no waiting.
    StartHistorySearch(searchThread_, *database_, text, SearchCount, ContextCategoryId, GetSourceAccountId(),
                       GetTargetAccountId(), CallToken(), [this](TSearchHistoryThread& t) { ShowHistory(t); });
}

void TTransactionBasicSettingsFrame::EdDescriptionChange()
{
    if (updating_)
        return;
    CancelSearch();
    const std::u16string text = EdDescription->Text();
    // Clearing the field only cancels. An empty text starts no search here, while the button and
    // the Down key search with empty text.
    if (!text.empty())
        StartSearch(text);
}

void TTransactionBasicSettingsFrame::EdDescriptionRightButtonClick() { StartSearch(u""); }

void TTransactionBasicSettingsFrame::EdDescriptionKeyUp(WORD& key)
{
    if (key == VK_DOWN)
        EdDescriptionRightButtonClick();
}

void TTransactionBasicSettingsFrame::EdCommentKeyDown(WORD& key, TShiftState shift)
{
    if ((shift & ssCtrl) && key == 'A') {
        EdComment->SelectAll();
        key = 0;
    }
}

void TTransactionBasicSettingsFrame::ShowAllQuickExpenseClick()
{
    // The flag lifts the item limit in ShowHistory for the rerun search. ShowHistory turns it off
    // again once a result is shown or not wanted.
    ShowAllHistory = true;
    StartSearch(EdDescription->Text());
}

void TTransactionBasicSettingsFrame::AddHistoryItem(const THistoryItem& entry, int tag)
{
    auto* item = new TMenuItem(QuickExpensesMenu);
    item->SetName(u"QExpence_" + rtl::IntToText(tag));
    item->SetCaption(entry.text);
    item->SetHint(entry.note);
    item->SetImageIndex(entry.icon);
    item->SetTag(tag);
    // Headers are disabled title rows. Other items get one of three click handlers by resultKind:
    // 1 and 2 post a message to the host with ChosenEntryId set, and any other puts the caption
    // into the description.
    if (entry.header) {
        item->SetEnabled(false);
        SetTitleItemDrawing(item);
    } else if (entry.resultKind == 1) {
        item->OnClick = [this](TObject* sender) { QuickExpenseMenuItemClick(sender); };
        SetHistoryItemDrawing(item, *database_, HistoryCategoryIds);
    } else if (entry.resultKind == 2) {
        item->OnClick = [this](TObject* sender) { QuickExpenseMenuItemClick2(sender); };
        item->OnDrawItem = [this](TObject* sender, TCanvas* canvas, const TRect& r, bool selected) {
            DrawEntryMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, r, selected, HistoryEntryIds);
        };
    } else {
        item->OnClick = [this](TObject* sender) { QuickExpenseMenuItemClick3(sender); };
    }
    HistoryEntryIds[tag] = entry.entryId;
    HistoryCategoryIds[tag] = entry.secondId;
    QuickExpensesMenu->Items()->Add(item);
}

void TTransactionBasicSettingsFrame::ShowHistory(TSearchHistoryThread& search)
{
    // Only the current search's own result: an earlier one that still reached here
    // (its end already queued when it was replaced) is dropped.
    if (searchThread_.Get() != &search)
        return;
    searchThread_.Reset();
    if (!HistoryListWanted(*EdDescription, searchAskedText_)) {
        ShowAllHistory = false;
        return;
    }
    HistoryEntryIds.clear();
    HistoryCategoryIds.clear();
    QuickExpensesMenu->Items()->Clear();
    int shown = 0;
    int tag = 0;
    for (const THistoryItem& entry : search.Result()) {
        // The check comes before each entry and counts only non-header entries. After
        // kHistoryLimit of them, the next entry, header or not, gives way to a "..." item that
        // reruns the search with all items.
        if (shown >= kHistoryLimit && !ShowAllHistory) {
            auto* more = new TMenuItem(QuickExpensesMenu);
            more->SetName(u"QExpence_More");
            more->SetCaption(u"...");
            more->OnClick = [this](TObject*) { ShowAllQuickExpenseClick(); };
            QuickExpensesMenu->Items()->Add(more);
            break;
        }
        if (!entry.header)
            ++shown;
        AddHistoryItem(entry, tag++);
    }
    if (QuickExpensesMenu->Items()->Count() == 0)
        return;
    ShowAllHistory = false;
    PopupHistoryList(*QuickExpensesMenu, *EdDescription);
}

void TTransactionBasicSettingsFrame::QuickExpenseMenuItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    ChosenEntryId = HistoryEntryIds[static_cast<int>(item->Tag())];
    Post(UM_QUICK_EXPENSE);
}

void TTransactionBasicSettingsFrame::QuickExpenseMenuItemClick2(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    // The typed text was only the way to the entry: it goes, and no search starts.
    EdDescription->SetText(u"");
    ChosenEntryId = HistoryEntryIds[static_cast<int>(item->Tag())];
    Post(UM_QUICK_CATEGORY);
}

void TTransactionBasicSettingsFrame::QuickExpenseMenuItemClick3(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    updating_ = true;
    EdDescription->SetText(item->Caption());
    updating_ = false;
}
