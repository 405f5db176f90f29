// The account editor and the account-group editor.
#include "directories/AccountEditors.h"
#include "directories/ImagePicker.h"
#include "directories/WindowSettings.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/Calculator.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"

#include <algorithm>

using namespace vcl;
using kelbo::TAccGroup;
using kelbo::TAccount;
using kelbo::TCurrency;

namespace {
constexpr int kClientWidth = 369;
// With the client width of 369 this leaves 369 - 94 - 12 = 263 pixels per field.
constexpr int kColumn = 94; // left edge of the fields right of the icon button
constexpr int kFieldWidth = kClientWidth - kColumn - 12;
constexpr int kSpeedWidth = 25;

TLabel* MakeLabel(TForm* form, const std::u16string& name, int top)
{
    auto* l = new TLabel(form);
    l->SetName(name);
    l->SetParent(form);
    // Each label sits 19 pixels above its field, for example 62 over 81.
    l->SetBounds(kColumn, top, kFieldWidth, 17);
    return l;
}

TComboBox* MakeList(TForm* form, const std::u16string& name, int top)
{
    auto* c = new TComboBox(form);
    c->SetName(name);
    c->SetParent(form);
    // Drop-down list style, so only listed entries can be picked and no text can be typed in.
    c->SetStyle(TComboBoxStyle::csDropDownList);
    // Leaves room for the speed button and a 4-pixel gap: 263 - 25 - 4 = 234.
    c->SetBounds(kColumn, top, kFieldWidth - kSpeedWidth - 4, 25);
    return c;
}

TSpeedButton* MakeSpeedButton(TForm* form, const std::u16string& name, TImageList* images, int image, int top)
{
    auto* b = new TSpeedButton(form);
    b->SetName(name);
    b->SetParent(form);
    // Right-aligned to the field column: 94 + 263 - 25 = 332.
    b->SetBounds(kColumn + kFieldWidth - kSpeedWidth, top, kSpeedWidth, 25);
    b->SetImages(images);
    b->SetImageIndex(image);
    b->SetFlat(true);
    return b;
}

// What both editors have at the top: their small pictures, the icon button and the name.
void MakeTopFields(TForm* form, TImageList*& icons, TBitBtn*& iconButton, TLabel*& nameLabel, TEdit*& name)
{
    icons = TImageList::FromIconSet(form, u"EditorIcons", u"AccountEditorIcons");
    iconButton = new TBitBtn(form);
    iconButton->SetName(u"BtIcon");
    iconButton->SetParent(form);
    iconButton->SetBounds(12, 12, 70, 70);
    iconButton->SetTabStop(false);
    nameLabel = MakeLabel(form, u"LbName", 12);
    name = new TEdit(form);
    name->SetName(u"EdName");
    name->SetParent(form);
    name->SetBounds(kColumn, 31, kFieldWidth, 25);
    name->SetMaxLength(65535);
}

TMemo* MakeMemo(TForm* form, int top)
{
    auto* m = new TMemo(form);
    m->SetName(u"MComment");
    m->SetParent(form);
    // Fills down to 10 pixels above the 42-pixel access bar: in the 377-high account editor 377 -
    // 42 - 10 - 233 = 92.
    m->SetBounds(kColumn, top, kFieldWidth, form->ClientHeight() - 42 - 10 - top);
    m->SetMaxLength(65535);
    m->SetScrollBars(TScrollStyle::ssVertical);
    return m;
}

TFrameAccessRestrictions* MakeAccessBar(TForm* form)
{
    auto* bar = new TFrameAccessRestrictions(form);
    bar->SetParent(form);
    // Docked at the bottom, so it follows the client height set by SetUpEditor.
    bar->SetBounds(0, form->ClientHeight() - 42, form->ClientWidth(), 42);
    bar->SetAlign(TAlign::alBottom);
    return bar;
}

void SetUpEditor(TForm& form, const std::u16string& name, int clientHeight)
{
    form.SetName(name);
    form.SetBorderStyle(TFormBorderStyle::bsSingle);
    form.SetPosition(TPosition::poOwnerFormCenter);
    form.Font().SetName(GetUiFontName());
    form.SetClientWidth(kClientWidth);
    form.SetClientHeight(clientHeight);
}

void FillCurrencyList(TComboBox& box, const std::vector<TCurrency>& currencies, int selected)
{
    box.Clear();
    for (const TCurrency& c : currencies)
        box.Items().Add(c.name);
    // An empty list leaves nothing chosen, so ChosenCurrencyId keeps the entry's currency.
    box.SetItemIndex(currencies.empty() ? -1 : selected);
}

// The id of the chosen currency, or the given one when nothing inside the list is chosen.
uint64_t ChosenCurrencyId(const TComboBox& box, const std::vector<TCurrency>& currencies, uint64_t otherwise)
{
    const int i = box.ItemIndex();
    // Example: index -1 or past the end returns otherwise unchanged.
    return i >= 0 && i < static_cast<int>(currencies.size()) ? currencies[static_cast<size_t>(i)].Id() : otherwise;
}

// The stored entry of the id and class with its texts, or false.
template <class T>
bool LoadStored(TDataBase& db, uint64_t id, uint32_t classCode, T& entry)
{
    // Looked up only among the directories; an id of another class is refused by the class-code
    // check.
    const kelbo::TBaseEntry* stored = id != 0 ? db.FindEntry(id, kelbo::kPartDirectories) : nullptr;
    if (!stored || stored->ClassCode() != classCode)
        return false;
    // The downcast relies on the class-code check above.
    entry = *static_cast<const T*>(stored);
    entry.LoadTexts(db);
    return true;
}

// The editor's entry: the stored one of the id, or for id 0 a new one owned by the
// current user in the default currency. False for an id that names no such entry.
template <class T>
bool LoadForEditing(TDataBase& db, uint64_t id, uint32_t classCode, T& entry)
{
    if (id != 0)
        return LoadStored(db, id, classCode, entry);
    entry = T();
    // A new entry starts with both flags off and the current user as owner.
    entry.SetAccess(0, 0, db.CurrentUser());
    entry.currencyId = db.DefaultCurrencyId;
    return true;
}

// The common start of Execute: fonts, the access bar bound, the database.
TDataBase& OpenEditor(TForm& form, TFrameAccessRestrictions& bar)
{
    // The font size and the bar's binding are applied on every Execute, before the entry is
    // loaded.
    form.Font().SetSize(GetSettingsStorage().GetFontSize());
    bar.Init(form.Handle());
    return GetDatabase();
}
} // namespace

TAccountEditorServices& AccountEditorServices()
{
    // One function-local instance serves both editors; its hooks may be empty, and callers test
    // them before calling.
    static TAccountEditorServices services;
    return services;
}

std::vector<TCurrency> EditorCurrencies(TDataBase& db, uint64_t currencyId, int& selected)
{
    // The false argument lists only the shown currencies; the true one below lists all.
    std::vector<TCurrency> list;
    db.GetCurrenciesSorted(list, false);
    selected = 0;
    // The first match returns at once with its index.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Id() == currencyId) {
            selected = static_cast<int>(i);
            return list;
        }
    // The entry's own currency is not marked shown: it stays listed so that it is
    // kept, in place of the "<none>" placeholder when nothing else is shown.
    std::vector<TCurrency> all;
    db.GetCurrenciesSorted(all, true);
    for (const TCurrency& c : all)
        if (c.Id() == currencyId && currencyId != 0) {
            // Example: only the placeholder of id 0 is listed and the entry uses hidden currency
            // 7; the list becomes just 7, with selected 0.
            if (list.size() == 1 && list.front().Id() == 0)
                list.clear();
            list.push_back(c);
            selected = static_cast<int>(list.size()) - 1;
            break;
        }
    // When the id is found in neither list, selected stays 0, so the first listed currency is
    // chosen.
    return list;
}

// ---- the account-group editor -----------------------------------------------------------

TFormEditAccGroup::TFormEditAccGroup(TComponent* owner) : TForm(owner)
{
    SetUpEditor(*this, u"FormEditAccGroup", 243);
    MakeTopFields(this, EditorIcons, BtIcon, LbName, EdName);
    BtIcon->OnClick = [this](TObject*) { BtIconClick(); };
    LbCurrency = MakeLabel(this, u"LbCurrency", 62);
    CBCurrency = MakeList(this, u"CBCurrency", 81);
    BtCurrency = MakeSpeedButton(this, u"BtCurrency", EditorIcons, 1, 81);
    BtCurrency->OnClick = [this](TObject*) { BtCurrencyClick(); };
    LbComment = MakeLabel(this, u"LbComment", 112);
    MComment = MakeMemo(this, 131);
    FrameAccessRestrictions1 = MakeAccessBar(this);

    LbName->SetCaption(Translate(9, u"Name"));
    LbCurrency->SetCaption(Translate(6001, u"Currency"));
    LbComment->SetCaption(Translate(6002, u"Comment"));
    BtIcon->SetCaption(Translate(6007, u"Icon"));
    SetCaption(Translate(6012, u"Group"));
    OnActivate = [this](TObject*) {
        if (EdName->CanFocus())
            EdName->SetFocus();
    };
}

uint64_t TFormEditAccGroup::Execute(uint64_t groupId)
{
    // db_ must be set first: FillCurrencies does nothing while it is null.
    db_ = &OpenEditor(*this, *FrameAccessRestrictions1);
    TDataBase& db = *db_;
    kelbo::TEditedEntry edited(db);
    // A group removed meanwhile (a merge, another window) is refused rather than
    // stored again as a new entry.
    if (!LoadForEditing(db, groupId, kelbo::kAccGroupCode, group_))
        return 0;
    // Only an existing entry is registered with edited; it is then passed to StoreEditedEntry.
    if (groupId != 0)
        edited.KeepLoaded(group_);

    EdName->SetText(group_.name);
    MComment->SetText(group_.comment);
    SetButtonImage(BtIcon, LargeEntryIcons(), group_.icon);
    FillCurrencies();
    // SetAccess comes after Init, which OpenEditor ran, as the bar requires.
    FrameAccessRestrictions1->SetAccess(group_.ReadOnly() != 0, group_.Hidden() != 0, group_.Owner());

    if (ShowModal() != mrOk)
        return 0;

    FrameAccessRestrictions1->ApplyTo(group_);
    group_.name = EdName->Text();
    group_.comment = MComment->Text();
    group_.currencyId = ChosenCurrencyId(*CBCurrency, currencies_, group_.currencyId);
    // The id StoreEditedEntry returns; 0 is returned when the dialog is cancelled.
    return StoreEditedEntry(db, std::make_unique<TAccGroup>(group_), groupId, &edited, true);
}

void TFormEditAccGroup::FillCurrencies()
{
    if (!db_)
        return;
    int selected = 0;
    currencies_ = EditorCurrencies(*db_, group_.currencyId, selected);
    FillCurrencyList(*CBCurrency, currencies_, selected);
}

void TFormEditAccGroup::BtCurrencyClick()
{
    // Without the hook, the list is still refilled, keeping the selection on the group's stored
    // currency.
    if (AccountEditorServices().currencies)
        AccountEditorServices().currencies(this);
    FillCurrencies();
}

void TFormEditAccGroup::BtIconClick() { PickEntryIcon(this, group_.icon, BtIcon); }

// ---- the account editor -----------------------------------------------------------------

TFormEditAccount::TFormEditAccount(TComponent* owner) : TForm(owner)
{
    SetUpEditor(*this, u"FormEditAccount", 377);
    MakeTopFields(this, EditorIcons, BtIcon, LbName, EdName);
    BtIcon->OnClick = [this](TObject*) { BtIconClick(); };
    CalcIcons = TImageList::FromIconSet(this, u"CalcIcons", u"CalcIcons");
    LbGroup = MakeLabel(this, u"LbGroup", 62);
    CBGroup = MakeList(this, u"CBGroup", 81);
    CBGroup->OnChange = [this](TObject*) { CBGroupChange(); };
    CBAddGroup = MakeSpeedButton(this, u"CBAddGroup", EditorIcons, 0, 81);
    CBAddGroup->OnClick = [this](TObject*) { CBAddGroupClick(); };
    LbCurrency = MakeLabel(this, u"LbCurrency", 112);
    CBCurrency = MakeList(this, u"CBCurrency", 131);
    BtCurrency = MakeSpeedButton(this, u"BtCurrency", EditorIcons, 1, 131);
    BtCurrency->OnClick = [this](TObject*) { BtCurrencyClick(); };
    LbInitialBalance = MakeLabel(this, u"LbInitialBalance", 162);
    EdInitialBalance = new TButtonedEdit(this);
    EdInitialBalance->SetName(u"EdInitialBalance");
    EdInitialBalance->SetParent(this);
    EdInitialBalance->SetBounds(kColumn, 181, 120, 25);
    EdInitialBalance->SetImages(CalcIcons);
    EdInitialBalance->SetRightButton({true, true, 2, u""});
    EdInitialBalance->SetText(u"0.00");
    EdInitialBalance->OnRightButtonClick = [this](TObject*) { BtCalcClick(); };
    EdInitialBalance->OnKeyPress = [this](TObject*, char16_t& key) { EdInitialBalanceKeyPress(key); };
    EdInitialBalance->OnEnter = [this](TObject*) { EdInitialBalanceEnter(); };
    // The balance field is registered with TAmountFields, which Fill and Value then use for this
    // field.
    Amounts = new TAmountFields(this);
    Amounts->Add(EdInitialBalance);
    CBHideAccount = new TCheckBox(this);
    CBHideAccount->SetName(u"CBHideAccount");
    CBHideAccount->SetParent(this);
    CBHideAccount->SetBounds(kColumn + 130, 183, kFieldWidth - 130, 21);
    LbComment = MakeLabel(this, u"LbComment", 214);
    MComment = MakeMemo(this, 233);
    FrameAccessRestrictions1 = MakeAccessBar(this);

    LbName->SetCaption(Translate(9, u"Name"));
    SetCaption(Translate(6000, u"Account"));
    LbCurrency->SetCaption(Translate(6001, u"Currency"));
    LbComment->SetCaption(Translate(6002, u"Comment"));
    BtIcon->SetCaption(Translate(6007, u"Icon"));
    LbInitialBalance->SetCaption(Translate(6008, u"Initial balance"));
    CBHideAccount->SetCaption(Translate(6011, u"Hidden account"));
    LbGroup->SetCaption(Translate(6012, u"Group"));
    OnActivate = [this](TObject*) { FormActivate(); };
}

uint64_t TFormEditAccount::Execute(uint64_t accountId)
{
    db_ = &OpenEditor(*this, *FrameAccessRestrictions1);
    TDataBase& db = *db_;
    kelbo::TEditedEntry edited(db);
    // An account removed meanwhile is refused rather than stored again as new.
    if (!LoadForEditing(db, accountId, kelbo::kAccountCode, account_))
        return 0;
    if (accountId != 0)
        edited.KeepLoaded(account_);

    EdName->SetText(account_.name);
    MComment->SetText(account_.comment);
    // A balance finer than the currency's decimals stays as it is while the field is left.
    Amounts->Fill(EdInitialBalance, db.FormatAmount(account_.initialBalance, account_.currencyId, false),
                  account_.initialBalance);
    // The checkbox is the inverse of shown: shown 0 is a hidden account.
    CBHideAccount->SetChecked(account_.shown == 0);
    SetButtonImage(BtIcon, LargeEntryIcons(), account_.icon);
    FillCurrencies();
    FillGroups();
    FrameAccessRestrictions1->SetAccess(account_.ReadOnly() != 0, account_.Hidden() != 0, account_.Owner());
    // An account read-only for this id locks the bar, so later EnableOk calls cannot turn OK back
    // on.
    if (db.IsAccountIdReadOnly(accountId))
        FrameAccessRestrictions1->Lock();
    // A stored group that is read-only for the user keeps OK off until another is chosen.
    FrameAccessRestrictions1->EnableOk(!db.IsAccountReadOnly(account_));

    if (ShowModal() != mrOk)
        return 0;

    FrameAccessRestrictions1->ApplyTo(account_);
    account_.name = EdName->Text();
    account_.comment = MComment->Text();
    account_.initialBalance = Amounts->Value(EdInitialBalance);
    account_.shown = CBHideAccount->Checked() ? 0 : 1;
    account_.currencyId = ChosenCurrencyId(*CBCurrency, currencies_, account_.currencyId);
    account_.groupId = GroupOfItem(CBGroup->ItemIndex());
    return StoreEditedEntry(db, std::make_unique<TAccount>(account_), accountId, &edited, true);
}

void TFormEditAccount::FormActivate()
{
    if (EdName->CanFocus())
        EdName->SetFocus();
}

uint64_t TFormEditAccount::GroupOfItem(int item) const
{
    if (item <= 0 || item - 1 >= static_cast<int>(groups_.size()))
        return 0;
    return groups_[static_cast<size_t>(item - 1)].Id();
}

void TFormEditAccount::FillCurrencies()
{
    if (!db_)
        return;
    int selected = 0;
    currencies_ = EditorCurrencies(*db_, account_.currencyId, selected);
    FillCurrencyList(*CBCurrency, currencies_, selected);
}

void TFormEditAccount::FillGroups()
{
    if (!db_)
        return;
    CBGroup->Clear();
    CBGroup->Items().Add(Translate(2030, u"<none>"));
    db_->GetAccGroupsSorted(groups_);
    int selected = 0;
    for (size_t i = 0; i < groups_.size(); ++i) {
        CBGroup->Items().Add(groups_[i].name);
        if (groups_[i].Id() == account_.groupId)
            selected = static_cast<int>(i) + 1;
    }
    CBGroup->SetItemIndex(selected);
}

void TFormEditAccount::CBGroupChange()
{
    // Updated at once so that IsAccountReadOnly judges the group just chosen.
    account_.groupId = GroupOfItem(CBGroup->ItemIndex());
    if (db_)
        FrameAccessRestrictions1->EnableOk(!db_->IsAccountReadOnly(account_));
}

void TFormEditAccount::CBAddGroupClick()
{
    TObjectPtr<TFormEditAccGroup> editor(new TFormEditAccGroup(this));
    // After a new group is stored, the list is rebuilt and the selection is found again from
    // account_.groupId.
    if (editor->Execute(0) != 0)
        FillGroups();
}

void TFormEditAccount::BtCurrencyClick()
{
    if (AccountEditorServices().currencies)
        AccountEditorServices().currencies(this);
    FillCurrencies();
}

void TFormEditAccount::BtIconClick() { PickEntryIcon(this, account_.icon, BtIcon); }

uint64_t TFormEditAccount::ChosenCurrency() const
{
    // The database's default currency is the fallback when nothing is chosen in the list.
    return ChosenCurrencyId(*CBCurrency, currencies_, db_ ? db_->DefaultCurrencyId : 0);
}

void TFormEditAccount::RunCalculator(char16_t firstKey)
{
    const auto& calculator = AccountEditorServices().calculator;
    if (!calculator || !db_)
        return;
    // Text that does not parse starts the calculator at 0.0; the result is written back only when
    // the calculator returns true.
    double value = ParseAmount(EdInitialBalance->Text(), 0.0);
    if (calculator(this, value, firstKey))
        EdInitialBalance->SetText(db_->FormatAmount(value, ChosenCurrency(), false));
}

void TFormEditAccount::BtCalcClick() { RunCalculator(0); }

void TFormEditAccount::EdInitialBalanceKeyPress(char16_t& key)
{
    // CalculatorKeyOf gives 0 for a key that is not a calculator operation, and such a key is
    // typed normally.
    if (const char16_t operation = CalculatorKeyOf(*EdInitialBalance, key))
        RunCalculator(operation);
}

void TFormEditAccount::EdInitialBalanceEnter()
{
    // After the focus change has settled.
    rtl::QueueMainCall(CallToken(), [this] { EdInitialBalance->SelectAll(); });
}
