/*
 * The loan editor dialog: it builds its controls in code, shows a stored or new loan in them,
 * keeps the total to repay up to date while the amount, rate, period or plan change, then reads
 * the fields back and saves the loan under an undo step. Execute drives one edit: Localize (once
 * per form) sets FDatabase and FCurrencies, LoadLoan fills the fields from FLoan, the modal run
 * follows, then ReadForm writes FLoan and Store saves it. FCurrencies and FAccounts line up with
 * the currency and account combos (the account combo shifted by one for its "none" item), and
 * FHiddenAccount, set by LoadLoan, locks the dialog and keeps the stored account. A posted
 * UM_REFRESH rereads the chosen categories and decides again whether OK may store.
 */
#include "loans/EditLoan.h"

#include "directories/AccountEditors.h"
#include "directories/WindowSettings.h"
#include "editing/EditorFields.h"
#include "listview/SharedImages.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Dialogs.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/Calculator.h"
#include "shell/DateFrame.h"
#include "shell/EntryDrawing.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"
#include "storage/StoredCopy.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace vcl;

namespace {

// Rows stack by multiples of this height: the interval grid starts at 3 × 38 = 114 pixels and the
// name grid at 5 × 38 = 190.
constexpr int kEditorRowHeight = 38;
constexpr int kEditorFieldHeight = 25;
constexpr int kEditorSplitterWidth = 9;
constexpr int kAccountItemHeight = 24;
// Holds the repayment controls that LayoutPercentPanel places; the lowest, the annuity check box,
// ends at 158 + 22 = 180 pixels.
constexpr int kPercentPanelHeight = 232;

// Pictures of the tool bar and of the side panel's headers.
namespace EditorIcon {
// Borrow, Lend and Advanced index ToolBarImages; the second row indexes PanelImages, with a hot
// picture beside each header picture.
constexpr int Borrow = 0, Lend = 1, Advanced = 2;
constexpr int Categories = 0, CategoriesHot = 1, Percent = 2, PercentHot = 3;
} // namespace EditorIcon

// An integer text as the period field holds it; nullopt for an empty or other text.
std::optional<int> PeriodOfText(const std::u16string& text)
{
    // At most nine digits, so value * 10 + digit stays within a 32-bit int (999999999 is the
    // largest). A sign or space fails the digit test below: "12" gives 12, "-3" and "1 2" give
    // nullopt.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// The monthly rate is |annualRate| / 12 / 100, so 12 gives r = 0.01; a negative rate counts as
// positive.
double LoanTotalToRepay(double amount, double annualRate, int period, bool once, bool fixedPayments)
{
    const double r = std::fabs(annualRate) * (1.0 / 12) * 0.01;
    // Written as !(r > 0.0001) so a NaN rate also returns the bare amount; rates of 0.12 % a year
    // or less add no interest.
    if (!(r > 0.0001) || !std::isfinite(r))
        return amount;
    // One-off interest is a full year of the annual rate: 1000 at 12 gives 1000 + 1000 × 0.01 × 12
    // = 1120.
    if (once)
        return amount + amount * r * 12;
    // Within 1..1000 months: a period typed outside it counts at its nearer end.
    const int n = std::clamp(period, TFormEditLoan::kMinPeriod, TFormEditLoan::kMaxPeriod);
    // Annuity: n equal payments of amount·r·g/(g − 1), g = (1 + r)^n. For 1000, r = 0.01, n = 12:
    // g ≈ 1.1268, payment ≈ 88.85, total ≈ 1066.19.
    if (fixedPayments) {
        const double growth = std::pow(1 + r, n);
        return n * amount * r * growth / (growth - 1);
    }
    // Equal principal parts, each month paying interest on what was still owed before it: 1000
    // over 2 months at r = 0.01 gives (500 + 10) + (500 + 5) = 1015.
    const double part = amount / n;
    double remaining = amount;
    double total = 0;
    // The clamp above makes n at least kMinPeriod, so the loop runs and the division by n is
    // defined.
    for (int i = 0; i < n; ++i) {
        total += part + remaining * r;
        remaining -= part;
    }
    return total;
}

// Creates every control, wires its handlers and sets default contents; captions and data come
// later from Localize and LoadLoan.
TFormEditLoan::TFormEditLoan(TComponent* owner) : TForm(owner)
{
    // Names the dialog and gives its default size of 760 × 480 and its minimum size.
    SetUpDialog(*this, u"FormEditLoan", 760, 480, kMinWidth, kMinHeight);
    SetCaption(u"Loan");

    auto icons = [this](const std::u16string& name, const std::u16string& set, int size) {
        return TImageList::FromIconSet(this, name, set, size);
    };
    ToolBarImages = icons(u"ToolBarImages", u"LoanEditorIcons", 24);
    PanelImages = icons(u"PanelImages", u"LoanEditorPanelIcons", 16);
    CalcIcons = icons(u"CalcIcons", u"CalcIcons", 16);

    // ---- the access bar; the tool bar: Borrow, Lend, and Advanced settings at the right end
    frame_ = BuildEditorFrame(*this, ToolBarImages, u"BtBorrow", EditorIcon::Borrow, u"BtLend", EditorIcon::Lend,
                              EditorIcon::Advanced);
    BottomPanel = frame_.bottomPanel;
    FrameAccessRestrictions1 = frame_.accessBar;
    FrameAccessRestrictions1->SetName(u"FrameAccessRestrictions1");
    TransactionType = frame_.toolBar;
    BtBorrow = frame_.first;
    BtLend = frame_.second;
    BtSeparator = frame_.separator;
    BtExSettings = frame_.advanced;
    // Both buttons run BtBorrowClick, which reads only BtBorrow's state to caption the account
    // field.
    BtBorrow->OnClick = [this](TObject*) { BtBorrowClick(); };
    BtLend->OnClick = [this](TObject*) { BtBorrowClick(); };
    BtExSettings->OnClick = [this](TObject*) { BtExSettingsClick(); };
    TransactionType->OnResize = [this](TObject*) { TransactionTypeResize(); };

    // ---- the side panel: categories, repayment amount
    SettingsPanel = MakeSideGroup(*this, u"SettingsPanel", PanelImages, 300, 50, 380, kEditorSplitterWidth,
                                  kMinLeftWidth, RightSplitter);
    // Each section's header tag (0 categories, 1 repayment) lets CategoriesPanelExpand collapse
    // the other section.
    auto panel = [this](const std::u16string& name, int tag, int image, int hot, int height) {
        return MakeSidePanel(*this, SettingsPanel, name, tag, image, hot, height, false,
                             [this](TObject* sender) { CategoriesPanelExpand(sender); });
    };
    CategoriesPanel = panel(u"CategoriesPanel", 0, EditorIcon::Categories, EditorIcon::CategoriesHot, 260);
    PercentPanel = panel(u"PercentPanel", 1, EditorIcon::Percent, EditorIcon::PercentHot, kPercentPanelHeight);
    FCategorySelector = new TFrameCategorySelector(CategoriesPanel);
    FCategorySelector->SetParent(CategoriesPanel);
    FCategorySelector->SetAlign(TAlign::alClient);
    FCategorySelector->SetAlignWithMargins(true);
    FCategorySelector->SetMargins(9, 9, 9, 9);

    // The repayment amount: the total, then the interest plan (laid out by its width).
    auto place = [this](TControl* c, const std::u16string& name) {
        c->SetName(name);
        c->SetParent(PercentPanel);
    };
    EdTotalAmount = AmountEdit(PercentPanel, u"EdTotalAmount");
    LbInterestRate = new TLabel(this);
    place(LbInterestRate, u"LbInterestRate");
    EdPercent = AmountEdit(PercentPanel, u"EdPercent");
    EdPercent->SetText(u"");
    EdPercent->SetTextHint(u"%");
    CBPercentType = new TComboBox(this);
    place(CBPercentType, u"CBPercentType");
    CBPercentType->SetStyle(TComboBoxStyle::csDropDownList);
    LbPeriod = new TLabel(this);
    place(LbPeriod, u"LbPeriod");
    EdPeriod = new TSpinEdit(this);
    place(EdPeriod, u"EdPeriod");
    EdPeriod->SetMinValue(kMinPeriod);
    EdPeriod->SetMaxValue(kMaxPeriod);
    // A new loan starts with a twelve-month period.
    EdPeriod->SetValue(12);
    LbMonths = new TLabel(this);
    place(LbMonths, u"LbMonths");
    LbMonths->SetAutoSize(false);
    LbMonths->SetLayout(TTextLayout::tlCenter);
    CBFixedPayments = new TCheckBox(this);
    place(CBFixedPayments, u"CBFixedPayments");
    PercentPanel->OnResize = [this](TObject*) { LayoutPercentPanel(); };
    // Run once here because every control it places now exists; later runs come from the panel's
    // resizes.
    LayoutPercentPanel();

    // ---- the loan's fields at the left
    LeftPanel = new TPanel(this);
    LeftPanel->SetName(u"LeftPanel");
    LeftPanel->SetParent(this);
    LeftPanel->SetAlign(TAlign::alClient);
    LeftPanel->SetBevelOuter(TBevelCut::bvNone);
    LeftPanel->OnResize = [this](TObject*) { LeftPanelResize(); };

    // Three rows: amount, currency, account.
    GridPanel1 = MakeFieldGrid(this, LeftPanel, u"GridPanel1", 3, TAlign::alTop, 3 * kEditorRowHeight);
    LbAmount = GridLabel(this, GridPanel1, u"LbAmount", 0);
    EdAmount =
        GridField(AmountEdit(GridPanel1, u"EdAmount"), GridPanel1, u"EdAmount", 0, kEditorFieldHeight);
    LbCurrency = GridLabel(this, GridPanel1, u"LbCurrency", 1);
    CBCurrency = GridField(new TComboBox(this), GridPanel1, u"CBCurrency", 1, kEditorFieldHeight);
    CBCurrency->SetStyle(TComboBoxStyle::csDropDownList);
    LbAccount = GridLabel(this, GridPanel1, u"LbAccount", 2);
    CBAccount = GridField(new TComboBox(this), GridPanel1, u"CBAccount", 2, kEditorFieldHeight);
    CBAccount->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    CBAccount->SetItemHeight(kAccountItemHeight);
    CBAccount->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        CBAccountDrawItem(index, rect, state);
    };
    CBAccount->OnChange = [this](TObject*) { CBAccountChange(); };

    IntervalPanel =
        MakeFieldGrid(this, LeftPanel, u"IntervalPanel", 2, TAlign::alTop, 2 * kEditorRowHeight);
    // Set below the three rows of GridPanel1 so the top-aligned grids keep their order.
    IntervalPanel->SetTop(3 * kEditorRowHeight);
    LbDate = GridLabel(this, IntervalPanel, u"LbDate", 0);
    EdDate = GridField(new TDateTimePicker(this), IntervalPanel, u"EdDate", 0, kEditorFieldHeight);
    LbRepaymentDate = GridLabel(this, IntervalPanel, u"LbRepaymentDate", 1);
    EdRepaymentDate = GridField(new TDateTimePicker(this), IntervalPanel, u"EdRepaymentDate", 1,
                                              kEditorFieldHeight);
    for (TDateTimePicker* d : {EdDate, EdRepaymentDate})
        d->SetFormat(GetSettingsStorage().FormatSettings.longDateFormat);

    GridPanel4 = MakeFieldGrid(this, LeftPanel, u"GridPanel4", 1, TAlign::alTop, kEditorRowHeight);
    GridPanel4->SetTop(5 * kEditorRowHeight);
    LbName = GridLabel(this, GridPanel4, u"LbName", 0);
    EdName = GridField(new TEdit(this), GridPanel4, u"EdName", 0, kEditorFieldHeight);

    // Client-aligned, so the comment box takes whatever height the fields above leave.
    GridPanel2 = MakeFieldGrid(this, LeftPanel, u"GridPanel2", 1, TAlign::alClient, kEditorRowHeight);
    LbComment = GridLabel(this, GridPanel2, u"LbComment", 0);
    LbComment->SetLayout(TTextLayout::tlTop);
    LbComment->SetAnchors(akLeft | akRight | akTop);
    auto* comment = new TMemo(this);
    comment->SetScrollBars(TScrollStyle::ssVertical);
    comment->SetWantReturns(true);
    EdComment = GridField(comment, GridPanel2, u"EdComment", 0, kEditorFieldHeight);
    EdComment->SetAlign(TAlign::alClient);

    // ---- the recomputation of the total and the amount check
    for (TEdit* e : {static_cast<TEdit*>(EdAmount), static_cast<TEdit*>(EdPercent)})
        e->OnChange = [this](TObject*) { EdAmountChange(); };
    EdPeriod->OnTextChange = [this](TObject*) { EdAmountChange(); };
    CBFixedPayments->OnClick = [this](TObject*) { EdAmountChange(); };
    CBPercentType->OnChange = [this](TObject*) { CBPercentTypeChange(); };
    // Created after the change handlers above; ComputeTotalToRepay returns early until this
    // exists.
    Amounts = new TAmountFields(this);
    Amounts->Add(EdAmount);
    // The total and the rate lie on the side panel, which the user may hide: they are
    // read all the same. The rate is a number.
    for (TEdit* edit : {static_cast<TEdit*>(EdTotalAmount), static_cast<TEdit*>(EdPercent)})
        Amounts->Add(edit, {edit == EdPercent, [] { return true; }, [this] {
                                if (!FAdvancedShown)
                                    BtExSettingsClick();
                            }});
    // Calculator keys work in the amount and total fields, not in the rate field.
    for (TButtonedEdit* e : {EdAmount, EdTotalAmount})
        e->OnKeyPress = [this, e](TObject*, char16_t& key) { EdAmountKeyPress(*e, key); };

    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    // Activation relays out the tool bar, as a resize of the tool bar does.
    OnActivate = [this](TObject*) { TransactionTypeResize(); };
    OnResize = [this](TObject*) { FormResize(); };
}

// A right-aligned amount field with a calculator button, starting at "0.00"; the button runs the
// calculator on this same field.
TButtonedEdit* TFormEditLoan::AmountEdit(TWinControl* parent, const std::u16string& name)
{
    auto* e = new TButtonedEdit(this);
    e->SetName(name);
    e->SetParent(parent);
    e->SetAlignment(TAlignment::taRightJustify);
    e->SetImages(CalcIcons);
    e->SetRightButton({true, true, 2, u"Calculator"});
    e->SetText(u"0.00");
    e->OnRightButtonClick = [this, e](TObject*) { CalcButtonClick(*e); };
    // The whole text is selected once the focus has arrived.
    e->OnEnter = [this, e](TObject*) { rtl::QueueMainCall(CallToken(), [e] { e->SelectAll(); }); };
    return e;
}

// ---- binding and captions ---------------------------------------------------------------

void TFormEditLoan::Localize()
{
    // Runs once per form: later Execute calls keep the currency list, the icons and the captions
    // made by the first.
    if (FLocalized)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    FDatabase = &GetDatabase();
    // FCurrencies is rebuilt here only; SelectCurrency may append to it later, and the currency
    // combo follows its order.
    FCurrencies.clear();
    std::vector<kelbo::TCurrency> sorted;
    FDatabase->GetCurrenciesSorted(sorted, false);
    // The "<none>" placeholder of an empty list is no currency.
    for (const kelbo::TCurrency& c : sorted)
        if (c.Id() != 0)
            FCurrencies.push_back(c);
    FAccountIcons = GetSmallEntryIcons();

    FrameAccessRestrictions1->Init(Handle());
    FCategorySelector->Init(Handle(), kelbo::dkLoanCategories);

    const kelbo::ADate today = kelbo::ADate::Today();
    EdDate->SetDate(today.ToDateTime());
    // A new loan starts dated today with repayment on the last day of this month; LoadLoan
    // replaces both dates only for a stored loan.
    EdRepaymentDate->SetDate(period::MonthOf(today).second.ToDateTime());

    SetCaption(Translate(415, u"Loan"));
    BtExSettings->SetCaption(Translate(50, u"Advanced settings"));
    BtLend->SetCaption(Translate(33003, u"Lend"));
    BtBorrow->SetCaption(Translate(33002, u"Borrow"));
    CategoriesPanel->SetCaption(Translate(2069, u"Categorization"));
    LbName->SetCaption(Translate(9, u"Name"));
    LbComment->SetCaption(Translate(6002, u"Comment"));
    LbAmount->SetCaption(Translate(6006, u"Amount"));
    LbCurrency->SetCaption(Translate(1084, u"Currency"));
    LbDate->SetCaption(Translate(2010, u"Date"));
    LbRepaymentDate->SetCaption(Translate(33101, u"Repayment date"));
    FTextWithdrawFrom = Translate(2001, u"Withdraw from");
    FTextTargetAccount = Translate(2006, u"Target account");
    FTextNone = Translate(2030, u"none");
    LbInterestRate->SetCaption(Translate(33008, u"Interest rate"));
    CBPercentType->Items().Clear();
    CBPercentType->Items().Add(Translate(33009, u"Once"));
    CBPercentType->Items().Add(Translate(33010, u"Annual"));
    LbPeriod->SetCaption(Translate(33011, u"Crediting period"));
    LbMonths->SetCaption(Translate(33012, u"Months"));
    CBFixedPayments->SetCaption(Translate(33013, u"Fixed payments (annuity)"));
    PercentPanel->SetCaption(Translate(33014, u"Repayment amount"));
    const std::u16string calculator = Translate(23, u"Calculator");
    for (TButtonedEdit* e : {EdAmount, EdTotalAmount, EdPercent})
        e->SetRightButton({true, true, 2, calculator});
    // Once is chosen by default; LoadLoan sets a stored loan's own plan.
    CBPercentType->SetItemIndex(0);

    // Window size and side panel width come from the saved settings of FSection, with 600 × 480
    // and 300 pixels when none are saved.
    ReadWindowSettings(*this, FSection, 600, 480);
    SettingsPanel->SetWidth(ReadSidePanelWidth(FSection, 300));
    FLocalized = true;
}

// ---- the operation ---------------------------------------------------------------------------

bool TFormEditLoan::Execute(uint64_t loanId)
{
    // With no currency to offer, the dialog does not open and the call returns false.
    Localize();
    if (FCurrencies.empty())
        return false;
    TDataBase& db = *FDatabase;
    kelbo::TEditedEntry edited(db);
    // LoadStoredCopy fills FLoan from the store and reports whether the id names a stored loan;
    // KeepLoaded records that state for TakeStoredChanges after the dialog.
    const bool existing = kelbo::LoadStoredCopy(db, loanId, kelbo::kLoanCode, kelbo::kPartDirectories, FLoan);
    if (existing)
        edited.KeepLoaded(FLoan);
    if (!existing) {
        // A new loan gets id 0 (Store then opens an add step), the current user as owner and the
        // database's default currency.
        FLoan = kelbo::TLoan();
        FLoan.SetId(0);
        FLoan.SetAccess(0, 0, db.CurrentUser());
        FLoan.currencyId = db.DefaultCurrencyId;
    }
    LoadLoan(existing);
    // A cancelled dialog reads nothing back and stores nothing.
    if (ShowModal() != mrOk)
        return false;
    ReadForm();
    // Stored under its id now, with the ids it holds now; what the user left as loaded
    // takes the values stored now (the opening transaction follows the loan so made).
    edited.Follow(FLoan);
    edited.TakeStoredChanges(FLoan);
    // True only when Store got a nonzero id back.
    return Store() != 0;
}

// Fills the fields from FLoan; for a new loan only the choices below are set, and the text fields
// keep their defaults.
void TFormEditLoan::LoadLoan(bool existing)
{
    TDataBase& db = *FDatabase;
    if (existing) {
        EdName->SetText(FLoan.name);
        EdComment->SetText(FLoan.comment);
        // Figures finer than their fields (a total worked out to the cent's fraction)
        // stay as they are while the user leaves the field.
        Amounts->Fill(EdAmount, db.FormatAmount(FLoan.amount, FLoan.currencyId, false), FLoan.amount);
        EdDate->SetDate(FLoan.date.ToDateTime());
        EdRepaymentDate->SetDate(FLoan.repaymentDate.ToDateTime());
        Amounts->Fill(EdPercent, QuantityText(FLoan.interestRate), FLoan.interestRate);
        CBPercentType->SetItemIndex(FLoan.interestOnce ? 0 : 1);
        EdPeriod->SetValue(std::clamp<int32_t>(FLoan.period, kMinPeriod, kMaxPeriod));
        CBFixedPayments->SetChecked(FLoan.fixedPayments != 0);
        // The stored total, filled last, replaces what the fields worked out.
        Amounts->Fill(EdTotalAmount, db.FormatAmount(FLoan.totalToRepay, FLoan.currencyId, false), FLoan.totalToRepay);
    }
    BtBorrow->SetDown(FLoan.borrow != 0);
    BtLend->SetDown(FLoan.borrow == 0);

    // The offered currencies; a stored loan's own currency stays listed (and chosen)
    // even when it is no longer marked shown, so that confirming keeps it.
    CBCurrency->Items().Clear();
    for (const kelbo::TCurrency& c : FCurrencies)
        CBCurrency->Items().Add(c.name);
    // Item 0 comes first so the combo always has a selection, even when the loan's currency is not
    // listed.
    CBCurrency->SetItemIndex(0);
    // For a stored loan SelectCurrency may add its currency to FCurrencies and the combo; a new
    // loan only picks among the listed ones and otherwise stays on the first.
    if (existing)
        SelectCurrency(FLoan.currencyId);
    else
        for (size_t i = 0; i < FCurrencies.size(); ++i)
            if (FCurrencies[i].Id() == FLoan.currencyId)
                CBCurrency->SetItemIndex(static_cast<int>(i));

    // The shown accounts the user may see; a stored loan's own account stays offered
    // when it is no longer shown, and one the user may not see is kept unlisted.
    FAccounts.clear();
    db.GetAccountBalances(FAccounts, 0, 0, kelbo::ADate::Today(), false);
    FHiddenAccount = false;
    // An account the store lists as hidden from the user sets FHiddenAccount: it is neither listed
    // nor changed by ReadForm, and the dialog is locked below.
    if (existing && FLoan.accountId != 0) {
        const kelbo::TBaseEntry* stored = db.FindEntry(FLoan.accountId, kelbo::kPartDirectories);
        if (stored && stored->ClassCode() == kelbo::kAccountCode && db.IsAccountIdHidden(FLoan.accountId))
            FHiddenAccount = true;
        else
            KeepAccountsOffered(db, FAccounts, {FLoan.accountId});
    }
    CBAccount->Items().Clear();
    // Item 0 is "none", and account i sits at item i + 1: FAccounts[2] is item 3.
    CBAccount->Items().Add(FTextNone);
    int accountItem = 0;
    // The list draws the accounts itself; the names let typed letters find one.
    for (size_t i = 0; i < FAccounts.size(); ++i) {
        CBAccount->Items().Add(FAccounts[i].name);
        if (FAccounts[i].Id() == FLoan.accountId)
            accountItem = static_cast<int>(i) + 1;
    }
    CBAccount->SetItemIndex(accountItem);

    FrameAccessRestrictions1->SetAccess(FLoan.ReadOnly(), FLoan.Hidden(), FLoan.Owner());
    FCategorySelector->SetSelection(FLoan.tags);
    // Captions the account field from the borrow state; CBAccountChange then locks the currency to
    // the chosen account's own when there is one.
    BtBorrowClick();
    CBAccountChange();
    // Period, months and annuity apply only to annual interest (item 1).
    const bool annual = CBPercentType->ItemIndex() == 1;
    for (TControl* c : std::initializer_list<TControl*>{LbPeriod, EdPeriod, LbMonths, CBFixedPayments})
        c->SetEnabled(annual);
    // A loan in a classification the user may not change, or whose money sits in an
    // account he may not see, can only be looked at.
    if ((existing && db.IsAnyCategoryReadOnly(FLoan.tags)) || FHiddenAccount)
        FrameAccessRestrictions1->Lock();
    // OK follows MayStore; a lock above does not change this call's input.
    FrameAccessRestrictions1->EnableOk(MayStore());
}

// Writes every field back into FLoan; access and categories come from their frames.
void TFormEditLoan::ReadForm()
{
    FrameAccessRestrictions1->ApplyTo(FLoan);
    FCategorySelector->GetSelection(FLoan.tags);
    FLoan.borrow = BtBorrow->Down() ? 1 : 0;
    FLoan.name = EdName->Text();
    FLoan.comment = EdComment->Text();
    FLoan.amount = Amounts->Value(EdAmount);
    FLoan.totalToRepay = Amounts->Value(EdTotalAmount);
    FLoan.date = kelbo::ADate::FromDateTime(EdDate->Date());
    FLoan.repaymentDate = kelbo::ADate::FromDateTime(EdRepaymentDate->Date());
    const int item = CBAccount->ItemIndex();
    // With a hidden account the combo shows "none", so the loan keeps the account id it was loaded
    // with.
    if (!FHiddenAccount)
        FLoan.accountId =
            item >= 1 && item <= static_cast<int>(FAccounts.size()) ? FAccounts[static_cast<size_t>(item - 1)].Id() : 0;
    FLoan.currencyId = SelectedCurrency();
    // A loan with an account books in that account's currency, whatever is listed.
    if (FLoan.accountId != 0)
        if (const uint64_t currency = FDatabase->GetAccountCurrency(FLoan.accountId))
            FLoan.currencyId = currency;
    FLoan.interestRate = Amounts->Value(EdPercent);
    FLoan.interestOnce = CBPercentType->ItemIndex() == 0 ? 1 : 0;
    // Read from the text, not from the spin value: an empty or non-numeric period stores
    // kMinPeriod, and any number is clamped into range.
    const std::optional<int> period = PeriodOfText(EdPeriod->Text());
    FLoan.period = std::clamp(period.value_or(kMinPeriod), kMinPeriod, kMaxPeriod);
    FLoan.fixedPayments = CBFixedPayments->Checked() ? 1 : 0;
}

// Returns the stored id, or 0 after telling the user the entry was refused.
uint64_t TFormEditLoan::Store()
{
    TDataBase& db = *FDatabase;
    // OK is switched off by a posted refresh: a category chosen just before OK may not
    // have reached it yet, so the saved classification decides once more here.
    uint64_t stored = 0;
    if (MayStore()) {
        // An existing loan (nonzero id) is recorded as an edit, a new one as an add.
        const uint64_t step = db.BeginUndoStep(FLoan.Id() != 0 ? kelbo::ukEdit : kelbo::ukAdd);
        stored = db.SaveLoan(FLoan);
        if (stored == 0)
            db.UndoStepOf(step);
    }
    if (stored == 0) {
        // Nothing is reported as done that was not: no step stays, and the user hears why.
        MessageDlg(EntryRefusedText(db.IdsUsedUp(),
                                    Translate(35130, u"The entry could not be stored: it is read-only for you.")),
                   TMsgDlgType::mtError, mbOK);
        return 0;
    }
    return stored;
}

// ---- the total to repay ----------------------------------------------------------------------

int TFormEditLoan::PeriodForTotal() const
{
    // Zero for an empty text, which ComputeTotalToRepay reads as "no plan"; other texts follow the
    // rule of ReadForm.
    const std::u16string text = EdPeriod->Text();
    if (text.empty())
        return 0;
    const std::optional<int> period = PeriodOfText(text);
    return std::clamp(period.value_or(kMinPeriod), kMinPeriod, kMaxPeriod);
}

void TFormEditLoan::ComputeTotalToRepay()
{
    // Change handlers can fire before Localize has set the database or before the amount fields
    // exist.
    if (!FDatabase || !Amounts)
        return;
    // The figures the fields stand for (a stored amount finer than its field included).
    const double amount = Amounts->Value(EdAmount);
    const double rate = Amounts->Value(EdPercent);
    const int period = PeriodForTotal();
    // An empty period leaves the total at the amount, whatever the plan.
    const double total = period == 0 ? amount
                                     : LoanTotalToRepay(amount, rate, period, CBPercentType->ItemIndex() != 1,
                                                        CBFixedPayments->Checked());
    // The total is formatted in the currency chosen in the combo.
    EdTotalAmount->SetText(FDatabase->FormatAmount(total, SelectedCurrency(), false));
}

void TFormEditLoan::EdAmountChange() { ComputeTotalToRepay(); }

void TFormEditLoan::CBPercentTypeChange()
{
    // Same enabling rule as in LoadLoan, then the total is worked out under the new plan.
    const bool annual = CBPercentType->ItemIndex() == 1;
    for (TControl* c : std::initializer_list<TControl*>{LbPeriod, EdPeriod, LbMonths, CBFixedPayments})
        c->SetEnabled(annual);
    ComputeTotalToRepay();
}

// ---- account, currency, categories ----------------------------------------------------------

uint64_t TFormEditLoan::SelectedCurrency() const
{
    // Zero when no item is chosen or the index lies outside FCurrencies.
    const int item = CBCurrency->ItemIndex();
    return item >= 0 && item < static_cast<int>(FCurrencies.size()) ? FCurrencies[static_cast<size_t>(item)].Id() : 0;
}

// Chooses a listed currency; otherwise looks the id up through EditorCurrencies and appends it to
// both FCurrencies and the combo, keeping their indexes aligned. Id 0 is never appended, and a
// currency not found leaves the selection as it was.
void TFormEditLoan::SelectCurrency(uint64_t currencyId)
{
    for (size_t i = 0; i < FCurrencies.size(); ++i)
        if (FCurrencies[i].Id() == currencyId) {
            CBCurrency->SetItemIndex(static_cast<int>(i));
            return;
        }
    int selected = 0;
    for (const kelbo::TCurrency& c : EditorCurrencies(*FDatabase, currencyId, selected))
        if (c.Id() == currencyId && currencyId != 0) {
            FCurrencies.push_back(c);
            CBCurrency->Items().Add(c.name);
            CBCurrency->SetItemIndex(static_cast<int>(FCurrencies.size()) - 1);
            return;
        }
}

void TFormEditLoan::BtBorrowClick()
{
    // Borrowing puts the money into an account (target account); lending takes it from one
    // (withdraw from).
    LbAccount->SetCaption(BtBorrow->Down() ? FTextTargetAccount : FTextWithdrawFrom);
}

void TFormEditLoan::CBAccountChange()
{
    const int item = CBAccount->ItemIndex();
    // Items outside 1..FAccounts.size() mean no account, including -1 for no selection.
    const bool none = item <= 0 || item > static_cast<int>(FAccounts.size());
    // While an account is chosen its currency decides, as ReadForm does, so the currency combo is
    // locked; a hidden account locks it too.
    CBCurrency->SetEnabled(none && !FHiddenAccount);
    if (!none)
        SelectCurrency(FDatabase->GetAccountCurrency(FAccounts[static_cast<size_t>(item - 1)].Id()));
}

void TFormEditLoan::CBAccountDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    TCanvas& canvas = *CBAccount->Canvas();
    // The combo draws all its items: item 0 is the plain "none" text, painted here in selection
    // colours except in the combo's edit part.
    if (index == 0) {
        const bool selected = (state & odSelected) && !(state & odComboBoxEdit);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(selected ? clEntrySelection : clWhite);
        canvas.FillRect(rect);
        canvas.Font().SetColor(selected ? clWhite : clBlack);
        canvas.TextOut(rect.Left + 4, rect.Top + (rect.Height() - canvas.TextHeight(FTextNone)) / 2, FTextNone);
    } else if (index >= 1 && index <= static_cast<int>(FAccounts.size())) {
        // Account items map back to FAccounts through index − 1.
        DrawAccountComboItem(canvas, index, rect, state, FAccounts[static_cast<size_t>(index - 1)], FAccountIcons,
                             false);
    }
}

bool TFormEditLoan::MayStore() const
{
    // False without a database, with a hidden account or when any chosen category is read-only for
    // the user.
    return FDatabase && !FHiddenAccount && !FDatabase->IsAnyCategoryReadOnly(FLoan.tags);
}

void TFormEditLoan::CategoriesChanged()
{
    // Copies the current selection into FLoan.tags, so MayStore judges the categories as chosen
    // now.
    FCategorySelector->GetSelection(FLoan.tags);
    FrameAccessRestrictions1->EnableOk(MayStore());
    CategoriesPanel->SetHeight(FCategorySelector->GetContentHeight());
}

void TFormEditLoan::Dispatch(TMessage& message)
{
    // UM_REFRESH is handled here and not passed on to the form.
    if (message.Msg == UM_REFRESH) {
        CategoriesChanged();
        return;
    }
    TForm::Dispatch(message);
}

// ---- calculator ------------------------------------------------------------------------------

void TFormEditLoan::CalcButtonClick(TEdit& field)
{
    const auto& calculator = AccountEditorServices().calculator;
    // An unreadable text starts the calculator at 0; a result the calculator does not confirm
    // leaves the field untouched.
    double value = ParseAmount(field.Text(), 0);
    if (calculator && calculator(this, value, 0))
        field.SetText(QuantityText(value));
}

void TFormEditLoan::EdAmountKeyPress(TEdit& field, char16_t& key)
{
    // A zero from CalculatorKeyOf means the key is no calculator operation and goes on to the
    // field unchanged.
    const char16_t operation = CalculatorKeyOf(field, key);
    if (operation == 0)
        return;
    const auto& calculator = AccountEditorServices().calculator;
    double value = ParseAmount(field.Text(), 0);
    if (calculator && calculator(this, value, operation))
        field.SetText(QuantityText(value));
}

// ---- layout ----------------------------------------------------------------------------------

void TFormEditLoan::LayoutPercentPanel()
{
    // Resizes can arrive while the constructor is still creating controls; CBFixedPayments is the
    // last of the panel's controls made.
    if (!CBFixedPayments)
        return;
    constexpr int pad = 12;
    // Pairs of controls share a row, half each, with an 8-pixel gap: at a client width of 300,
    // inner = 276, half = 134, the right control starts at 12 + 276 − 134 = 154.
    const int inner = std::max(120, PercentPanel->ClientWidth() - 2 * pad);
    const int half = inner / 2 - 4;
    EdTotalAmount->SetBounds(pad, 10, inner, kEditorFieldHeight);
    LbInterestRate->SetBounds(pad, 44, inner, 18);
    EdPercent->SetBounds(pad, 64, half, kEditorFieldHeight);
    CBPercentType->SetBounds(pad + inner - half, 64, half, kEditorFieldHeight);
    LbPeriod->SetBounds(pad, 100, inner, 18);
    EdPeriod->SetBounds(pad, 120, half, kEditorFieldHeight);
    LbMonths->SetBounds(pad + inner - half, 120, half, kEditorFieldHeight);
    CBFixedPayments->SetBounds(pad, 158, inner, 22);
}

void TFormEditLoan::LeftPanelResize()
{
    // The long date while it fits the pickers, else the short one.
    for (TDateTimePicker* d : {EdDate, EdRepaymentDate})
        if (d)
            FitDateFormat(*d);
}

void TFormEditLoan::ShowAdvancedSettings()
{
    // Panel and splitter show and hide together; the splitter is put just left of the panel, and
    // the tool button mirrors the state.
    SettingsPanel->SetVisible(FAdvancedShown);
    RightSplitter->SetVisible(FAdvancedShown);
    if (FAdvancedShown)
        RightSplitter->SetLeft(SettingsPanel->Left() - kEditorSplitterWidth);
    BtExSettings->SetDown(FAdvancedShown);
}

void TFormEditLoan::BtExSettingsClick()
{
    FAdvancedShown = !FAdvancedShown;
    ShowAdvancedSettings();
}

void TFormEditLoan::CategoriesPanelExpand(TObject* sender)
{
    // Only a category panel's header carries the tag that says which section opened.
    const auto* expanded = dynamic_cast<const TCategoryPanel*>(sender);
    if (!expanded)
        return;
    CategoriesPanel->SetHeight(FCategorySelector->GetContentHeight());
    // One of the two sections open at a time.
    if (expanded->Tag() != 0)
        CategoriesPanel->SetCollapsed(true);
    if (expanded->Tag() != 1)
        PercentPanel->SetCollapsed(true);
    SettingsPanel->ScrollBy(0, 0);
}

void TFormEditLoan::FormShow()
{
    // The side panel's shown state is restored from the saved settings each time the dialog opens,
    // with categories open and the repayment section collapsed.
    FAdvancedShown = ReadSidePanelShown(FSection);
    ShowAdvancedSettings();
    CategoriesPanel->SetCollapsed(false);
    PercentPanel->SetCollapsed(true);
    LayoutPercentPanel();
    LeftPanelResize();
    if (LeftPanel->CanFocus())
        LeftPanel->SetFocus();
}

void TFormEditLoan::FormClose()
{
    // Saves the size, the side panel width and whether it was shown, for FormShow and Localize of
    // a later dialog.
    WriteEditorWindowSettings(*this, FSection, SettingsPanel->Width(), FAdvancedShown);
}

void TFormEditLoan::TransactionTypeResize()
{
    // The tool bar buttons are laid out again for its current width.
    FillEditorToolBar(frame_);
}

void TFormEditLoan::FormResize()
{
    // The fields keep at least 280 pixels beside the side panel.
    if (RightSplitter && SettingsPanel && RightSplitter->Visible() && RightSplitter->Left() < kMinLeftWidth)
        SettingsPanel->SetWidth(std::max(0, ClientWidth() - kMinLeftWidth - RightSplitter->Width()));
}
