// The currency editor and the exchange-rate editor.
#include "directories/AccountEditors.h"
#include "directories/CurrenciesForm.h"
#include "directories/WindowSettings.h"
#include "platform/rtl/MainQueue.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"

#include <algorithm>

using namespace vcl;
using kelbo::TCurrency;

namespace {

// Gives the dialog a single, non-resizable border, centres it over its owner form, sets the UI
// font and fixes the client size. Both editors call this first, so the controls they place
// afterwards use this client area.
void SetUpFixedDialog(TForm& form, const std::u16string& name, int clientWidth, int clientHeight)
{
    form.SetName(name);
    form.SetBorderStyle(TFormBorderStyle::bsSingle);
    form.SetPosition(TPosition::poOwnerFormCenter);
    form.Font().SetName(GetUiFontName());
    form.SetClientWidth(clientWidth);
    form.SetClientHeight(clientHeight);
}

// Makes a 96 by 28 button that the form owns and parents. The modal result set on it is what
// ShowModal returns when the button is clicked, unless a click handler sets the form's result back
// to mrNone, as BtOkClick does.
TButton* MakeButton(TForm* form, const std::u16string& name, int left, int top, TModalResult result)
{
    auto* b = new TButton(form);
    b->SetName(name);
    b->SetParent(form);
    b->SetBounds(left, top, 96, 28);
    b->SetModalResult(result);
    return b;
}

// The label gets the edit's name with its first two characters replaced by "Lb". For example,
// "EdCode" gives "LbCode", so every name passed here needs a two-character prefix.
TLabeledEdit* MakeLabeledEdit(TForm* form, const std::u16string& name, int left, int top, int width)
{
    auto* e = new TLabeledEdit(form);
    e->SetName(name);
    e->SetParent(form);
    e->SetBounds(left, top, width, 25);
    e->EditLabel()->SetName(u"Lb" + name.substr(2));
    return e;
}

// Every check box sits in the left column at x 12 and is 196 wide, the same width as EdFullName
// above it.
TCheckBox* MakeCheckBox(TForm* form, const std::u16string& name, int top)
{
    auto* c = new TCheckBox(form);
    c->SetName(name);
    c->SetParent(form);
    c->SetBounds(12, top, 196, 22);
    return c;
}

// Auto size is turned off so the given width holds. Only with a fixed width does a right-justified
// label such as LbCode line up against the control beside it.
TLabel* MakeLabel(TForm* form, const std::u16string& name, int left, int top, int width)
{
    auto* l = new TLabel(form);
    l->SetName(name);
    l->SetParent(form);
    l->SetAutoSize(false);
    l->SetBounds(left, top, width, 17);
    return l;
}

} // namespace

// ---- the currency editor -----------------------------------------------------------------

TFormEditCurrency::TFormEditCurrency(TComponent* owner) : TForm(owner)
{
    // The client area is 432 by 226. The OK and Cancel buttons at y 186 sit along its bottom edge.
    SetUpFixedDialog(*this, u"FormEditCurrency", 432, 226);
    EdFullName = MakeLabeledEdit(this, u"EdFullName", 12, 30, 196);
    EdFullName->SetMaxLength(65535);
    EdSymbol = MakeLabeledEdit(this, u"EdSymbol", 12, 80, 94);
    EdSymbol->SetMaxLength(65535);
    EdCode = MakeLabeledEdit(this, u"EdCode", 114, 80, 94);
    // Typing is limited to three characters here. CodeFits still checks the length and the
    // characters, because only it decides whether the code is accepted.
    EdCode->SetMaxLength(3);

    RBAlign = new TRadioGroup(this);
    RBAlign->SetName(u"RBAlign");
    RBAlign->SetParent(this);
    // Items are added below in the order left, then right. So item index 0 means the symbol goes
    // before the amount, and index 1 means after; Execute maps symbolPosition to and from these
    // indexes.
    RBAlign->SetBounds(224, 8, 196, 97);

    LbFormat = MakeLabel(this, u"LbFormat", 224, 119, 110);
    FormatSpin = new TSpinEdit(this);
    FormatSpin->SetName(u"FormatSpin");
    FormatSpin->SetParent(this);
    FormatSpin->SetBounds(340, 115, 80, 25);
    FormatSpin->SetMinValue(0);
    // The spin only takes 0 to 12 decimals and cannot be typed into. Execute still clamps the
    // value both when showing and when reading it.
    FormatSpin->SetMaxValue(12);
    FormatSpin->SetEditorEnabled(false);

    CBHidden = MakeCheckBox(this, u"CBHidden", 118);
    CBUpdateExRate = MakeCheckBox(this, u"CBUpdateExRate", 142);
    CBDefault = MakeCheckBox(this, u"CBDefault", 166);

    BtOk = MakeButton(this, u"BtOk", 220, 186, mrOk);
    BtOk->SetDefault(true);
    // The click handler runs while mrOk is already set. BtOkClick can set the result back to
    // mrNone, which keeps the dialog open when the code is refused.
    BtOk->OnClick = [this](TObject*) { BtOkClick(); };
    BtCancel = MakeButton(this, u"BtCancel", 324, 186, mrCancel);
    BtCancel->SetCancel(true);

    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    EdFullName->EditLabel()->SetCaption(Translate(9, u"Name"));
    CBDefault->SetCaption(Translate(32003, u"Default currency"));
    SetCaption(Translate(4000, u"Currency"));
    EdSymbol->EditLabel()->SetCaption(Translate(4001, u"Symbol"));
    RBAlign->SetCaption(Translate(4002, u"Alignment"));
    LbFormat->SetCaption(Translate(4003, u"Format"));
    RBAlign->Items().Add(Translate(4004, u"Left ($100.00)"));
    RBAlign->Items().Add(Translate(4005, u"Right (100.00$)"));
    EdCode->EditLabel()->SetCaption(Translate(4006, u"Code"));
    CBUpdateExRate->SetCaption(Translate(4008, u"Update exchange rate"));
    CBHidden->SetCaption(Translate(4009, u"Hide currency"));
    // Every activation puts the focus in the name field, so the user can start typing the name
    // right away.
    OnActivate = [this](TObject*) { FormActivate(); };
}

void TFormEditCurrency::FormActivate()
{
    // SetFocus is only called when the control can take the focus.
    if (EdFullName->CanFocus())
        EdFullName->SetFocus();
}

bool TFormEditCurrency::CodeFits() const
{
    // The stored code is three bytes: a character above U+00FF would lose its high
    // byte, a U+0000 would end the code early.
    const std::u16string& code = EdCode->Text();
    // An empty code passes, because all_of over no characters is true. "USD" passes. A
    // four-character code fails, and so does any code holding U+20AC.
    return code.size() <= 3 && std::all_of(code.begin(), code.end(), [](char16_t c) { return c != 0 && c <= 0xFF; });
}

// Runs when OK is clicked. If the code fits, it returns and the dialog closes with mrOk. Otherwise
// it sets the result back to mrNone so the dialog stays open, shows the warning and moves the
// focus to the code field.
void TFormEditCurrency::BtOkClick()
{
    if (CodeFits())
        return;
    SetModalResult(mrNone);
    MessageDlg(Translate(4010, u"The code can hold only letters and signs of Western European alphabets, "
                               u"at most three (for example USD)."),
               TMsgDlgType::mtWarning, mbOK);
    if (EdCode->CanFocus())
        EdCode->SetFocus();
}

// Id 0 means a new currency. Otherwise the stored currency with that id is loaded. The fields are
// shown, the dialog runs modally, and on OK the fields are written back and the currency is
// stored. It returns the stored id, or 0 when the id names no currency, the user cancelled or
// nothing was stored.
uint64_t TFormEditCurrency::Execute(uint64_t currencyId)
{
    // The font size is read on every call, so a changed setting shows the next time the dialog
    // opens.
    Font().SetSize(GetSettingsStorage().GetFontSize());
    TDataBase& db = GetDatabase();
    kelbo::TEditedEntry edited(db);
    // The currency is reset first, so a new currency starts from defaults and nothing from an
    // earlier Execute carries over.
    currency_ = TCurrency();
    if (currencyId != 0) {
        // An id that names no currency (removed meanwhile) is refused rather than
        // stored as a new one under that id.
        const kelbo::TBaseEntry* stored = db.FindEntry(currencyId, kelbo::kPartDirectories);
        if (!stored || stored->ClassCode() != kelbo::kCurrencyCode)
            return 0;
        // The class code checked above is what allows this cast to TCurrency.
        currency_ = *static_cast<const TCurrency*>(stored);
        currency_.LoadTexts(db);
        edited.KeepLoaded(currency_);
    }
    EdFullName->SetText(currency_.name);
    EdSymbol->SetText(currency_.symbol);
    EdCode->SetText(currency_.GetCode());
    // Any nonzero position is shown as Right. On OK it is written back as exactly 0 or 1.
    RBAlign->SetItemIndex(currency_.symbolPosition != 0 ? 1 : 0);
    // A stored value above 12 is shown as 12. For example, 15 shows as 12 and is saved as 12 if OK
    // is pressed.
    FormatSpin->SetValue(std::min<int>(currency_.decimals, 12));
    CBHidden->SetChecked(currency_.shown == 0);
    CBUpdateExRate->SetChecked(currency_.autoUpdate != 0);
    // With id 0, the box starts ticked only if DefaultCurrencyId is also 0. If it is left ticked,
    // the new currency becomes the default below, because defaultAsLoaded is false for id 0.
    CBDefault->SetChecked(db.DefaultCurrencyId == currencyId);
    // A stored currency that is the default already (a new one never is).
    const bool defaultAsLoaded = currencyId != 0 && db.DefaultCurrencyId == currencyId;

    // The code is checked again here, so a code that does not fit is never stored, whatever way
    // the dialog closed with mrOk.
    if (ShowModal() != mrOk || !CodeFits())
        return 0;

    currency_.name = EdFullName->Text();
    currency_.symbol = EdSymbol->Text();
    currency_.SetCode(EdCode->Text());
    currency_.symbolPosition = RBAlign->ItemIndex() == 1 ? 1 : 0;
    currency_.decimals = static_cast<uint8_t>(std::clamp(FormatSpin->Value(), 0, 12));
    currency_.shown = CBHidden->Checked() ? 0 : 1;
    currency_.autoUpdate = CBUpdateExRate->Checked() ? 1 : 0;
    // The id passed decides between editing that currency and adding a new one (id 0). A result of
    // 0 means nothing was stored, so the default is then left alone.
    const uint64_t stored = StoreEditedEntry(db, std::make_unique<TCurrency>(currency_), currencyId, &edited, true);
    // Only a tick the user set makes the currency the default: one left as shown
    // keeps the default another window set meanwhile.
    if (stored != 0 && CBDefault->Checked() && !defaultAsLoaded)
        db.SetDefaultCurrency(stored);
    return stored;
}

// ---- the exchange-rate editor ------------------------------------------------------------

TFormExchangeRate::TFormExchangeRate(TComponent* owner) : TForm(owner)
{
    SetUpFixedDialog(*this, u"FormExchangeRate", 281, 193);
    // This image list feeds the calculator button on the rate field. Image 2 of it is used below.
    CalcIcons = TImageList::FromIconSet(this, u"CalcIcons", u"CalcIcons");

    LbCurrency1 = MakeLabel(this, u"LbCurrency1", 12, 10, 257);
    CurrenciesList1 = new TComboBox(this);
    CurrenciesList1->SetName(u"CurrenciesList1");
    CurrenciesList1->SetParent(this);
    // A drop-down list only allows listed items to be chosen, so ItemIndex is either a place in
    // currencies_ or -1.
    CurrenciesList1->SetStyle(TComboBoxStyle::csDropDownList);
    CurrenciesList1->SetBounds(12, 29, 257, 25);
    LbCurrency2 = MakeLabel(this, u"LbCurrency2", 12, 62, 257);
    CurrenciesList2 = new TComboBox(this);
    CurrenciesList2->SetName(u"CurrenciesList2");
    CurrenciesList2->SetParent(this);
    CurrenciesList2->SetStyle(TComboBoxStyle::csDropDownList);
    CurrenciesList2->SetBounds(12, 81, 257, 25);
    // Both lists call the same handler, which reads both selections. Changing either one reloads
    // the rate.
    for (TComboBox* list : {CurrenciesList1, CurrenciesList2})
        list->OnChange = [this](TObject*) { CurrenciesList1Click(); };

    LbCode = MakeLabel(this, u"LbCode", 12, 122, 96);
    // Right justification puts the caption, such as "1 EUR =", right against the rate field.
    LbCode->SetAlignment(TAlignment::taRightJustify);
    EdRateValue = new TButtonedEdit(this);
    EdRateValue->SetName(u"EdRateValue");
    EdRateValue->SetParent(this);
    EdRateValue->SetBounds(116, 118, 153, 25);
    EdRateValue->SetImages(CalcIcons);
    EdRateValue->SetRightButton({true, true, 2, u""});
    EdRateValue->OnChange = [this](TObject*) { EdRateValueChange(); };
    EdRateValue->OnKeyPress = [this](TObject*, char16_t& key) { EdRateValueKeyPress(key); };
    EdRateValue->OnEnter = [this](TObject*) { EdRateValueEnter(); };
    EdRateValue->OnRightButtonClick = [this](TObject*) { BtCalcClick(); };

    // Close is both the default and the cancel button, so Enter and Escape both close the dialog.
    // Rates are stored as they are typed, not when the dialog closes.
    BtExit = MakeButton(this, u"BtExit", 173, 155, mrCancel);
    BtExit->SetDefault(true);
    BtExit->SetCancel(true);

    SetCaption(Translate(22000, u"Exchange rates"));
    BtExit->SetCaption(Translate(8, u"Close"));
    LbCurrency1->SetCaption(Translate(22001, u"Currency #1"));
    LbCurrency2->SetCaption(Translate(22002, u"Currency #2"));
}

// Both lists start on the first currency. Because the two currencies are then the same, the rate
// field stays disabled until a second one is chosen. With no currencies at all, Chosen returns
// null, the field stays disabled and the caption reads "1  =".
void TFormExchangeRate::Execute()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    db_ = &GetDatabase();
    CurrenciesList1->Clear();
    CurrenciesList2->Clear();
    // Both lists are filled in the order of currencies_. This is what lets Chosen map a list index
    // straight to the currency at that place.
    db_->GetCurrenciesSorted(currencies_, false);
    for (const TCurrency& c : currencies_) {
        CurrenciesList1->Items().Add(c.name);
        CurrenciesList2->Items().Add(c.name);
    }
    CurrenciesList1->SetItemIndex(0);
    CurrenciesList2->SetItemIndex(0);
    // The undo step opens with the first rate stored: a dialog that stores nothing
    // leaves no empty step behind and keeps what Redo would bring back.
    stepOpen_ = false;
    // Called before ShowModal, so the rate field and its caption show the starting selection as
    // soon as the dialog appears.
    CurrenciesList1Click();
    ShowModal();
}

const TCurrency* TFormExchangeRate::Chosen(const TComboBox& list) const
{
    const int i = list.ItemIndex();
    // A negative index (nothing chosen) or an index past the end gives null.
    return i >= 0 && i < static_cast<int>(currencies_.size()) ? &currencies_[static_cast<size_t>(i)] : nullptr;
}

std::u16string TFormExchangeRate::FormatRate(double rate) const
{
    // The rate is shown with the user's number settings. These are the same settings
    // EdRateValueChange and RunCalculator use to read it back.
    return GetSettingsStorage().FormatFloat(rate, rtl::TFloatFormat::General, 10, 10);
}

// Shows the stored rate for the chosen pair. updating_ is false while the text is set, so the
// OnChange that SetText fires does not write the shown rate back to the database.
void TFormExchangeRate::CurrenciesList1Click()
{
    const TCurrency* a = Chosen(*CurrenciesList1);
    const TCurrency* b = Chosen(*CurrenciesList2);
    // The field is only enabled for two different currencies that both have a nonzero id.
    // EdRateValueChange checks the same conditions before storing anything.
    EdRateValue->SetEnabled(a && b && a != b && a->Id() != 0 && b->Id() != 0);
    updating_ = false;
    // Shows 1.0 when either currency is missing or Execute has not yet set db_.
    const double rate = a && b && db_ ? db_->GetExRate(a->Id(), b->Id()) : 1.0;
    EdRateValue->SetText(FormatRate(rate));
    EdRateValue->Font().SetColor(clWindowText);
    LbCode->SetCaption(u"1 " + (a ? a->GetCode() : std::u16string()) + u" =");
    updating_ = true;
}

// Stores every valid edit at once, for the first currency against the second. It does nothing
// while CurrenciesList1Click is filling the field.
void TFormExchangeRate::EdRateValueChange()
{
    if (!updating_ || !db_)
        return;
    const TCurrency* a = Chosen(*CurrenciesList1);
    const TCurrency* b = Chosen(*CurrenciesList2);
    if (!a || !b || a->Id() == b->Id() || a->Id() == 0 || b->Id() == 0)
        return;
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    const std::optional<double> value =
        ReadDecimalNumber(EdRateValue->Text(), formats.decimalSeparator, formats.thousandSeparator);
    // An empty, unreadable, zero or negative value, such as "-5", is refused here.
    if (!value || *value <= 0) {
        // Shown in red; the stored rate stays as it was.
        EdRateValue->Font().SetColor(clRed);
        return;
    }
    EdRateValue->Font().SetColor(clWindowText);
    // Only the first rate stored opens an undo step. Later changes made in the same dialog open no
    // further step.
    if (!stepOpen_) {
        db_->BeginUndoStep(kelbo::ukEdit);
        stepOpen_ = true;
    }
    db_->SetExRate(a->Id(), b->Id(), *value);
}

// The calculator starts from the field's value, or from 0 when the text cannot be read. It is
// given the form and the first key. When it returns true, value is formatted into the field, which
// fires OnChange and stores the rate if it is valid.
void TFormExchangeRate::RunCalculator(char16_t firstKey)
{
    const auto& calculator = AccountEditorServices().calculator;
    // Nothing happens when no calculator is set up or the field is disabled.
    if (!calculator || !EdRateValue->Enabled())
        return;
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    double value =
        ReadDecimalNumber(EdRateValue->Text(), formats.decimalSeparator, formats.thousandSeparator).value_or(0.0);
    if (calculator(this, value, firstKey))
        EdRateValue->SetText(FormatRate(value));
}

// A click on the button passes 0 as the first key, since no key started the calculator.
void TFormExchangeRate::BtCalcClick() { RunCalculator(0); }

void TFormExchangeRate::EdRateValueKeyPress(char16_t& key)
{
    // Only the keys * + - / and = start the calculator. Every other key goes to the field as
    // usual.
    if (key != u'*' && key != u'+' && key != u'-' && key != u'/' && key != u'=')
        return;
    // A minus typed at the start is a sign.
    if (key == u'-' && EdRateValue->SelStart() == 0)
        return;
    // The key is saved before it is cleared. Setting it to 0 keeps the character out of the field.
    const char16_t first = key;
    key = 0;
    RunCalculator(first);
}

void TFormExchangeRate::EdRateValueEnter()
{
    // After the focus change has settled.
    rtl::QueueMainCall(CallToken(), [this] { EdRateValue->SelectAll(); });
}
