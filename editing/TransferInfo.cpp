// The transfer details dialog.
#include "editing/TransferInfo.h"
#include "editing/EditorFields.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;
using kelbo::TAccount;

TFormTransferInfo::TFormTransferInfo(TComponent* owner)
    : TForm(owner), editOrder_({kFromCode, kRateCode, kToCode, true, 1.0}, {kToCode, kFromCode, kRateCode})
{
    SetName(u"FormTransferInfo");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(420);
    SetClientHeight(257);
    CalcIcons = TImageList::FromIconSet(this, u"CalcIcons", u"CalcIcons");
    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ButtonIcons");

    // Every label is right-justified in a 162-pixel column that ends just left of the fields,
    // which all start at x 174.
    auto label = [this](const std::u16string& name, int top) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetAutoSize(false);
        l->SetAlignment(TAlignment::taRightJustify);
        l->SetBounds(4, top, 162, 17);
        l->SetAnchors(akLeft | akTop | akRight);
        return l;
    };
    // Both account lists draw their rows from accounts_, so a row index outside that vector, as
    // before Execute has filled it, is left blank instead of read out of range.
    auto account = [this](const std::u16string& name, int top) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
        c->SetItemHeight(24);
        c->SetBounds(174, top, 237, 30);
        c->SetAnchors(akTop | akRight);
        c->OnDrawItem = [this](TWinControl* control, int index, const TRect& r, TOwnerDrawState state) {
            if (index >= 0 && index < static_cast<int>(accounts_.size()))
                DrawAccountComboItem(*control->Canvas(), index, r, state, accounts_[static_cast<size_t>(index)],
                                     SmallEntryIcons(), true);
        };
        return c;
    };
    // Each amount edit reports its own code (kFromCode, kRateCode or kToCode) to AmountChange,
    // which is how Recalculate learns which value the user just typed.
    auto amount = [this](const std::u16string& name, int top, int code) {
        auto* e = new TButtonedEdit(this);
        e->SetName(name);
        e->SetParent(this);
        e->SetBounds(174, top, 237, 25);
        e->SetAnchors(akTop | akRight);
        e->SetAlignment(TAlignment::taRightJustify);
        e->SetImages(CalcIcons);
        e->SetRightButton({true, true, 2, u""});
        e->SetText(u"0.00");
        e->OnChange = [this, code](TObject*) { AmountChange(code); };
        e->OnKeyPress = [e](TObject*, char16_t& key) { AmountFieldKeyPress(*e, key); };
        e->OnRightButtonClick = [e](TObject*) { RunFieldCalculator(*e, 0); };
        return e;
    };
    LbFromAccount = label(u"LbFromAccount", 17);
    CBFromAccount = account(u"CBFromAccount", 9);
    CBFromAccount->OnChange = [this](TObject*) { CBFromAccountChange(); };
    LbFromAmount = label(u"LbFromAmount", 65);
    EdFromAmount = amount(u"EdFromAmount", 59, kFromCode);
    LbExRate = label(u"LbExRate", 99);
    EdExRate = amount(u"EdExRate", 94, kRateCode);
    EdExRate->SetShowHint(true);
    LbToAmount = label(u"LbToAmount", 134);
    EdToAmount = amount(u"EdToAmount", 128, kToCode);
    LbToAccount = label(u"LbToAccount", 182);
    CBToAccount = account(u"CBToAccount", 173);
    CBToAccount->OnChange = [this](TObject*) { CBToAccountChange(); };

    BtCancel = new TBitBtn(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    BtCancel->SetBounds(304, 221, 107, 27);
    BtCancel->SetAnchors(akRight | akBottom);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);
    BtCancel->SetImages(ButtonIcons);
    BtCancel->SetImageIndex(2);
    BtOk = new TBitBtn(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    BtOk->SetBounds(190, 221, 107, 27);
    BtOk->SetAnchors(akRight | akBottom);
    BtOk->SetDefault(true);
    BtOk->SetModalResult(mrOk);
    BtOk->SetImages(ButtonIcons);
    BtOk->SetImageIndex(0);
    // Amounts that do not read keep OK from closing. The rate is a number.
    Amounts = new TAmountFields(this);
    // Only EdExRate is flagged as a plain number; the two amounts are read as money.
    for (TEdit* edit : {static_cast<TEdit*>(EdFromAmount), static_cast<TEdit*>(EdExRate),
                        static_cast<TEdit*>(EdToAmount)})
        Amounts->Add(edit, {edit == EdExRate, {}, {}});

    LbFromAccount->SetCaption(Translate(2001, u"Withdraw from:"));
    LbToAccount->SetCaption(Translate(2006, u"Target account:"));
    CaptionAccountBalances(*CBFromAccount);
    CaptionAccountBalances(*CBToAccount);
    LbFromAmount->SetCaption(Translate(2032, u"Amount:"));
    LbToAmount->SetCaption(Translate(2032, u"Amount:"));
    LbExRate->SetCaption(Translate(2033, u"Ex. rate:"));
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    SetCaption(Translate(15, u"Transfer"));
}

// Gives nullptr when the list has no selection (index -1) or an index beyond accounts_, so callers
// must check before using it.
const TAccount* TFormTransferInfo::Selected(const TComboBox* list) const
{
    const int i = list->ItemIndex();
    return i >= 0 && i < static_cast<int>(accounts_.size()) ? &accounts_[static_cast<size_t>(i)] : nullptr;
}

// An empty selection reads as currency 0.
uint64_t TFormTransferInfo::CurrencyOf(const TComboBox* list) const
{
    const TAccount* a = Selected(list);
    return a ? a->currencyId : 0;
}

// Two empty lists both read as currency 0 and so count as the same currency.
bool TFormTransferInfo::SameCurrency() const { return CurrencyOf(CBFromAccount) == CurrencyOf(CBToAccount); }

// An id not found in accounts_, such as 0, leaves the list's current selection as it is.
void TFormTransferInfo::Select(TComboBox* list, uint64_t accountId)
{
    for (size_t i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].Id() == accountId) {
            list->SetItemIndex(static_cast<int>(i));
            return;
        }
}

bool TFormTransferInfo::Execute(uint64_t& fromAccountId, uint64_t& toAccountId, uint64_t splitAccountId,
                                double& fromAmount, double& toAmount)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    database_ = &GetDatabase();
    TDataBase& db = *database_;
    splitAccountId_ = splitAccountId;
    // With no account to offer, the dialog returns false without showing and the four values stay
    // as they were.
    db.GetAccountBalances(accounts_, 0, 1, kelbo::ADate::Today(), false);
    if (accounts_.empty())
        return false;
    // The line's own accounts stay offered even when not shown: OK keeps them.
    KeepAccountsOffered(db, accounts_, {fromAccountId, toAccountId});
    AddAccountItems(*CBFromAccount, accounts_);
    AddAccountItems(*CBToAccount, accounts_);
    // Both lists first point at the first account, so a side whose id Select cannot find still has
    // a valid selection when OK reads it.
    CBFromAccount->SetItemIndex(0);
    CBToAccount->SetItemIndex(0);
    Select(CBFromAccount, fromAccountId);
    Select(CBToAccount, toAccountId);

    // Filling the edits fires their OnChange; busy_ keeps those calls from reaching Recalculate,
    // so loading never counts as a user edit.
    busy_ = true;
    // Amounts finer than their fields stay as they are while the user leaves them.
    Amounts->Fill(EdFromAmount, db.FormatAccountAmount(fromAmount, fromAccountId, false), fromAmount);
    Amounts->Fill(EdToAmount, db.FormatAccountAmount(toAmount, toAccountId, false), toAmount);
    // Example: leaving 100 and arriving 90 show the rate 0.9 with the hint 100 / 90 = 1.111...; a
    // zero on either side shows rate 1 and no hint.
    const bool ownRate = fromAmount > 0 && toAmount > 0;
    EdExRate->SetText(QuantityText(ownRate ? toAmount / fromAmount : 1));
    EdExRate->SetHint(ownRate ? QuantityText(fromAmount / toAmount) : u"");
    // In one currency the arriving amount cannot be edited and the rate is fixed at 1.
    if (SameCurrency()) {
        EdExRate->SetEnabled(false);
        EdToAmount->SetEnabled(false);
        EdExRate->SetText(u"1");
        EdExRate->SetHint(u"");
    } else {
        EdExRate->SetEnabled(true);
        EdToAmount->SetEnabled(true);
        // Only when the line's amounts cannot give a rate does the stored rate between the two
        // currencies fill in, with the reverse rate as hint.
        if (fromAmount == 0 || toAmount == 0) {
            const uint64_t c1 = CurrencyOf(CBFromAccount), c2 = CurrencyOf(CBToAccount);
            EdExRate->SetText(QuantityText(db.GetExRate(c1, c2)));
            EdExRate->SetHint(QuantityText(db.GetExRate(c2, c1)));
        }
    }
    busy_ = false;
    if (ShowModal() != mrOk)
        return false;
    fromAccountId = Selected(CBFromAccount)->Id();
    toAccountId = Selected(CBToAccount)->Id();
    fromAmount = Amounts->Value(EdFromAmount);
    // In one currency the disabled arriving field is ignored and the arriving amount equals the
    // leaving one.
    toAmount = SameCurrency() ? fromAmount : Amounts->Value(EdToAmount);
    return true;
}

void TFormTransferInfo::SidePicked(TComboBox* other)
{
    // If the split's account is not among the offered ones, the other side keeps its current
    // account.
    Select(other, splitAccountId_);
    const bool same = SameCurrency();
    EdExRate->SetEnabled(!same);
    EdToAmount->SetEnabled(!same);
    if (same) {
        EdExRate->SetText(u"1");
        EdExRate->SetHint(u"");
        return;
    }
    // Not busy: a rate that differs from the one shown counts as an edit of the rate.
    const uint64_t c1 = CurrencyOf(CBFromAccount), c2 = CurrencyOf(CBToAccount);
    EdExRate->SetText(QuantityText(database_->GetExRate(c1, c2)));
    EdExRate->SetHint(QuantityText(database_->GetExRate(c2, c1)));
}

void TFormTransferInfo::CBFromAccountChange() { SidePicked(CBToAccount); }

void TFormTransferInfo::CBToAccountChange() { SidePicked(CBFromAccount); }

void TFormTransferInfo::AmountChange(int code)
{
    // Recalculate rewrites one edit, whose OnChange calls back in here; busy_ turns that nested
    // call away, so one keystroke causes exactly one recalculation.
    if (busy_)
        return;
    busy_ = true;
    Recalculate(code);
    busy_ = false;
}

void TFormTransferInfo::Recalculate(int editedCode)
{
    // The code given back is the value to be worked out again, not the one just edited; text that
    // does not parse counts as 0.
    const int stale = editOrder_.Edited(editedCode);
    const double from = ParseAmount(EdFromAmount->Text(), 0);
    const double rate = ParseAmount(EdExRate->Text(), 0);
    const double to = ParseAmount(EdToAmount->Text(), 0);
    const double worked = editOrder_.Recompute(stale, {from, rate, to});
    switch (stale) {
    // Each worked amount is formatted in the currency of its own side's account.
    case kFromCode: EdFromAmount->SetText(database_->FormatAmount(worked, CurrencyOf(CBFromAccount), false)); break;
    case kRateCode:
        EdExRate->SetText(QuantityText(worked));
        // The hint keeps the reverse rate, leaving per arriving, and is blank unless both amounts
        // are positive.
        EdExRate->SetHint(from > 0 && to > 0 ? QuantityText(from / to) : u"");
        break;
    case kToCode: EdToAmount->SetText(database_->FormatAmount(worked, CurrencyOf(CBToAccount), false)); break;
    default: break;
    }
}
