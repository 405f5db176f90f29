// The second-currency panel.
#include "editing/CurrencySelector.h"
#include "editing/EditorFields.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;
using kelbo::TCurrency;

namespace {
// The designed width; the fields are anchored left and right, so they stretch with the panel.
constexpr int kSelectorWidth = 453;
constexpr int kSelectorFieldHeight = 21;
std::u16string Quantity(double value) { return QuantityText(value); }
} // namespace

TFrameCurrencySelector::TFrameCurrencySelector(TComponent* owner)
    : TFrame(owner), editOrder_({kBaseCode, kRateCode, kAmountCode, false, 0.0}, {kAmountCode, kBaseCode, kRateCode})
{
    SetName(u"FrameCurrencySelector");
    SetAlignWithMargins(true);
    SetMargins(8, 8, 8, 8);
    // Designed height only; the host sizes the panel from GetContentHeight.
    SetBounds(0, 0, kSelectorWidth, 139);
    CalcIcons = TImageList::FromIconSet(this, u"CalcIcons", u"CalcIcons");
    Panel1 = new TPanel(this);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(TAlign::alClient);
    // Read after alClient so every field spans the panel's client width.
    const int width = Panel1->ClientWidth();

    CBCurrency = new TComboBox(this);
    CBCurrency->SetName(u"CBCurrency");
    CBCurrency->SetParent(Panel1);
    CBCurrency->SetStyle(TComboBoxStyle::csDropDownList);
    CBCurrency->SetBounds(0, 0, width, kSelectorFieldHeight);
    CBCurrency->SetAnchors(akLeft | akTop | akRight);
    CBCurrency->OnChange = [this](TObject*) { CBCurrencyClick(); };
    auto label = [&](const std::u16string& name, int top) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(Panel1);
        l->SetAutoSize(false);
        l->SetBounds(0, top, width, 16);
        l->SetAnchors(akLeft | akTop | akRight);
        return l;
    };
    auto edit = [&](const std::u16string& name, int top, int code) {
        auto* e = new TButtonedEdit(this);
        e->SetName(name);
        e->SetParent(Panel1);
        // The Tag carries the quantity's code, which EdAmountChange passes to Recalculate to mark
        // that field as edited.
        e->SetTag(code);
        e->SetBounds(0, top, width, kSelectorFieldHeight);
        e->SetAnchors(akLeft | akTop | akRight);
        e->SetAlignment(TAlignment::taRightJustify);
        e->SetImages(CalcIcons);
        e->SetRightButton({true, true, 2, u""});
        e->SetText(u"0.00");
        // Both edits share this handler; writes made while busy_ is set do not recalculate.
        e->OnChange = [this](TObject* sender) { EdAmountChange(sender); };
        e->OnKeyPress = [e](TObject*, char16_t& key) { AmountFieldKeyPress(*e, key); };
        e->OnRightButtonClick = [e](TObject*) { RunFieldCalculator(*e, 0); };
        return e;
    };
    // Rows at 40/56 and 96/112; GetContentHeight measures to EdExRate's bottom (112 + 21).
    LbAmount = label(u"LbAmount", 40);
    EdAmount = edit(u"EdAmount", 56, kAmountCode);
    LbExRate = label(u"LbExRate", 96);
    EdExRate = edit(u"EdExRate", 112, kRateCode);
}

void TFrameCurrencySelector::Init(HWND host)
{
    LbAmount->SetCaption(Translate(2032, u"Amount"));
    LbExRate->SetCaption(Translate(2033, u"Exchange rate"));
    host_ = host;
    database_ = &GetDatabase();
    // Only the shown currencies until SetAmounts adds the transaction's and account's ones; no
    // item is selected, so SelectedCurrency is null.
    ListCurrencies({});
    CBCurrency->SetItemIndex(-1);
}

void TFrameCurrencySelector::ListCurrencies(std::initializer_list<uint64_t> keep)
{
    std::vector<TCurrency> list;
    database_->GetCurrenciesSorted(list, false);
    // The "<none>" placeholder of an empty list is no currency.
    list.erase(std::remove_if(list.begin(), list.end(), [](const TCurrency& c) { return c.Id() == 0; }), list.end());
    // The full list is fetched once, and only if a kept id is not among the shown ones; kept
    // currencies go after the sorted shown ones.
    std::vector<TCurrency> all;
    for (uint64_t id : keep) {
        if (id == 0 || std::any_of(list.begin(), list.end(), [id](const TCurrency& c) { return c.Id() == id; }))
            continue;
        if (all.empty())
            database_->GetCurrenciesSorted(all, true);
        for (const TCurrency& c : all)
            if (c.Id() == id)
                list.push_back(c);
    }
    // An unchanged list of ids leaves the combo box untouched, keeping its selection.
    const bool same = list.size() == currencies_.size() &&
                      std::equal(list.begin(), list.end(), currencies_.begin(),
                                 [](const TCurrency& a, const TCurrency& b) { return a.Id() == b.Id(); });
    if (same)
        return;
    // Read before currencies_ is replaced, since SelectedCurrency indexes into it; if that
    // currency is no longer listed, nothing is selected.
    const TCurrency* selected = SelectedCurrency();
    const uint64_t selectedId = selected ? selected->Id() : 0;
    currencies_ = std::move(list);
    CBCurrency->Clear();
    int index = -1;
    for (size_t i = 0; i < currencies_.size(); ++i) {
        CBCurrency->Items().Add(currencies_[i].name);
        if (selected && currencies_[i].Id() == selectedId)
            index = static_cast<int>(i);
    }
    CBCurrency->SetItemIndex(index);
}

const TCurrency* TFrameCurrencySelector::SelectedCurrency() const
{
    const int i = CBCurrency->ItemIndex();
    // Guards the -1 of an empty selection.
    return i >= 0 && i < static_cast<int>(currencies_.size()) ? &currencies_[static_cast<size_t>(i)] : nullptr;
}

bool TFrameCurrencySelector::HasSecondCurrency() const
{
    const TCurrency* c = SelectedCurrency();
    // False when nothing is selected or the account's own currency is chosen.
    return c && c->Id() != accountCurrencyId_;
}

void TFrameCurrencySelector::Post(uint32_t message) const
{
    // Before Init nothing is posted.
    if (host_)
        PostMessage(host_, message, 0, 0);
}

void TFrameCurrencySelector::SetAmounts(bool lockCurrency, uint64_t accountCurrencyId, uint64_t secondCurrencyId,
                                        double secondAmount, double baseAmount)
{
    // Before Init there is no database to list from.
    if (!database_)
        return;
    // A currency that is not marked shown stays offered while the transaction or its
    // account uses it.
    ListCurrencies({accountCurrencyId, secondCurrencyId});
    // With no currencies nothing is filled and Update, Recalculate and GetAmounts do nothing.
    if (currencies_.empty())
        return;
    accountCurrencyId_ = accountCurrencyId;
    baseAmount_ = baseAmount;
    // A second currency of 0 selects the account's currency, so the rows are hidden and GetAmounts
    // stores 0.
    const uint64_t wanted = secondCurrencyId != 0 ? secondCurrencyId : accountCurrencyId;
    for (size_t i = 0; i < currencies_.size(); ++i)
        if (currencies_[i].Id() == wanted)
            CBCurrency->SetItemIndex(static_cast<int>(i));
    // A wanted id that is not listed falls back to the first currency.
    if (CBCurrency->ItemIndex() < 0)
        CBCurrency->SetItemIndex(0);
    CBCurrency->SetEnabled(!lockCurrency);
    // busy_ makes the edits' OnChange handler skip Recalculate while the fields are filled, so
    // filling counts as no user edit.
    busy_ = true;
    double shown = 0;
    // A stored amount gives the rate: a second amount of 50 over a base of 40 shows a rate of 1.25
    // and an amount of 50; otherwise the database's rate is shown and the amount is base × rate.
    if (secondAmount > 0 && baseAmount > 0) {
        EdExRate->SetText(Quantity(secondAmount / baseAmount));
        shown = secondAmount;
    } else {
        const double rate = database_->GetExRate(accountCurrencyId, secondCurrencyId);
        EdExRate->SetText(Quantity(rate));
        shown = baseAmount * rate;
    }
    EdAmount->SetText(database_->FormatAmount(shown, secondCurrencyId, false));
    // Remembers the exact figure behind the formatted text: if the field shows 33.33 for 33.3333,
    // GetAmounts still returns 33.3333 while the text and currency are unchanged.
    filled_ = {SelectedCurrency() ? SelectedCurrency()->Id() : 0, EdAmount->Text(), shown};
    editOrder_.Reset({kAmountCode, kBaseCode, kRateCode});
    busy_ = false;
    // Shows or hides the rows for the chosen currency and posts UM_REFRESH.
    Update();
}

void TFrameCurrencySelector::GetAmounts(kelbo::TTransaction& t) const
{
    // The account's own currency is stored as no second currency.
    if (currencies_.empty() || !HasSecondCurrency()) {
        t.currencyId = 0;
        t.currencyAmount = 0.0;
        return;
    }
    t.currencyId = SelectedCurrency()->Id();
    t.currencyAmount = ParseAmount(EdAmount->Text(), 1);
    // The field shows the currency's decimals: while it shows the text it was filled
    // with in the same currency, the figure it was filled from stays.
    if (t.currencyId == filled_.currencyId && EdAmount->Text() == filled_.text)
        t.currencyAmount = filled_.amount;
}

// The base amount is stored even while busy, but only a user edit triggers the recalculation.
void TFrameCurrencySelector::SetBaseAmount(double amount)
{
    baseAmount_ = amount;
    if (!busy_)
        Recalculate(kBaseCode);
}

void TFrameCurrencySelector::Update()
{
    // With no currencies the rows keep their state and nothing is posted.
    if (currencies_.empty())
        return;
    const bool second = HasSecondCurrency();
    for (TControl* c : {static_cast<TControl*>(LbAmount), static_cast<TControl*>(EdAmount),
                        static_cast<TControl*>(LbExRate), static_cast<TControl*>(EdExRate)})
        c->SetVisible(second);
    Post(UM_REFRESH);
}

void TFrameCurrencySelector::Recalculate(int editedCode)
{
    if (currencies_.empty())
        return;
    // busy_ stops the writes below from re-entering through EdAmountChange.
    busy_ = true;
    // Marks the edited quantity and gets the one to work out again; amount = rate × base, so
    // typing 50 with a rate of 1.25 and a stale base gives a base of 40.
    const int stale = editOrder_.Edited(editedCode);
    const double rate = ParseAmount(EdExRate->Text(), 1);
    const double amount = ParseAmount(EdAmount->Text(), 0);
    const double worked = editOrder_.Recompute(stale, {amount, rate, baseAmount_});
    const TCurrency* selected = SelectedCurrency();
    switch (stale) {
    case kAmountCode: EdAmount->SetText(database_->FormatAmount(worked, selected ? selected->Id() : 0, false)); break;
    case kRateCode: EdExRate->SetText(Quantity(worked)); break;
    // The base amount has no field here: it is stored and the host is told, before the UM_REFRESH
    // below, to copy it into the basic settings frame.
    case kBaseCode:
        baseAmount_ = worked;
        Post(UM_SIDE_PANEL);
        break;
    default: break;
    }
    busy_ = false;
    Post(UM_REFRESH);
}

void TFrameCurrencySelector::CBCurrencyClick()
{
    const TCurrency* selected = SelectedCurrency();
    if (currencies_.empty() || !selected)
        return;
    const uint64_t id = selected->Id();
    // The rate from the account's currency to the newly chosen one; the amount follows as rate ×
    // base amount.
    const double rate = database_->GetExRate(accountCurrencyId_, id);
    // Not busy: each write counts as an edit (the rate, then the amount).
    EdExRate->SetText(Quantity(rate));
    EdAmount->SetText(database_->FormatAmount(rate * baseAmount_, id, false));
    Update();
}

void TFrameCurrencySelector::EdAmountChange(TObject* sender)
{
    // A sender that is not a component is ignored.
    const auto* c = dynamic_cast<TComponent*>(sender);
    if (c && !busy_)
        Recalculate(static_cast<int>(c->Tag()));
}

std::u16string TFrameCurrencySelector::GetSummaryText() const
{
    if (currencies_.empty() || !database_)
        return u"";
    auto lookUp = [this](uint64_t id, TCurrency& out) {
        // Only a directory entry whose class is a currency is accepted; its texts are loaded to
        // get the name.
        const kelbo::TBaseEntry* e = database_->FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kCurrencyCode)
            return false;
        out = *static_cast<const TCurrency*>(e);
        out.LoadTexts(*database_);
        return true;
    };
    TCurrency c;
    // With a second currency the header shows its amount with the symbol and the currency's name
    // in brackets.
    if (HasSecondCurrency() && accountCurrencyId_ != 0) {
        const uint64_t id = SelectedCurrency()->Id();
        lookUp(id, c);
        return database_->FormatAmount(ParseAmount(EdAmount->Text(), 0), id, true) + u" (" + c.name + u")";
    }
    // Otherwise the account currency's name, or empty if that id names no currency.
    return lookUp(accountCurrencyId_, c) ? c.name : u"";
}

int TFrameCurrencySelector::GetContentHeight() const
{
    const TControl* last = !currencies_.empty() && HasSecondCurrency() ? static_cast<const TControl*>(EdExRate)
                                                                       : static_cast<const TControl*>(CBCurrency);
    // With the rows shown: 112 + 21 + 8 + 8 + 28 = 177; hidden, measured to the combo box: 0 + 21
    // + 16 + 28 = 65.
    return last->Top() + last->Height() + Margins().Top + Margins().Bottom + 28;
}

