// The transaction editor: the window, its layout and messages, the loan link, filling
// and reading the panels, and the three Execute operations.
#include "editing/TransactionForm.h"
#include "autocomplete/History.h"
#include "editing/EditorFields.h"
#include "directories/WindowSettings.h"
#include "editing/CustomFields.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"
#include "storage/RenamedIds.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using kelbo::TScheduledTransaction;
using kelbo::TTransaction;

namespace {

// Settings section under which the window geometry and the right panel's width and visibility are
// read and written.
constexpr const char16_t* kSection = u"Transaction";
constexpr int kPanelWidth = 375;

// The stored entry of the id and class with its texts; false when none.
template <class T>
bool LoadStored(TDataBase& db, uint64_t id, uint32_t classCode, int partition, T& out)
{
    // An id of 0 is never looked up. The class-code check keeps an entry of another kind from
    // being cast to T.
    const kelbo::TBaseEntry* e = id != 0 ? db.FindEntry(id, partition) : nullptr;
    if (!e || e->ClassCode() != classCode)
        return false;
    // The stored entry is copied and the copy then loads its texts, so the database's own entry is
    // not the one changed.
    out = *static_cast<const T*>(e);
    out.LoadTexts(db);
    return true;
}

// Every refusal in this window goes through this one error box with an OK button.
void Refused(const std::u16string& text) { MessageDlg(text, TMsgDlgType::mtError, mbOK); }

// A frame filling the panel that owns it.
template <class T>
T* Embed(T* frame, TWinControl* panel)
{
    frame->SetParent(panel);
    frame->SetAlign(TAlign::alClient);
    return frame;
}

} // namespace

TFormTransaction::TFormTransaction(TComponent* owner) : TForm(owner)
{
    // The dialog is set up with its sizes and minimum sizes before all controls are built in code.
    SetUpDialog(*this, u"FormTransaction", 961, 881, kMinWidth, kMinHeight);
    BuildControls();
}

void TFormTransaction::BuildControls()
{
    // The toolbar's icons come from the transaction type icon set; the buttons below use indices 0
    // to 4 of it.
    ToolBarImages = TImageList::FromIconSet(this, u"ToolBarImages", u"TransactionTypeImages", 24);
    PanelImages = TImageList::FromIconSet(this, u"PanelImages", u"PanelImages");

    // The type buttons along the top; "History" and "Advanced settings" at the right.
    TransactionType = new TToolBar(this);
    TransactionType->SetName(u"TransactionType");
    TransactionType->SetParent(this);
    TransactionType->SetBounds(8, 8, ClientWidth() - 16, 34);
    TransactionType->SetAlign(TAlign::alTop);
    TransactionType->SetAlignWithMargins(true);
    TransactionType->SetMargins(8, 8, 8, 0);
    TransactionType->SetImages(ToolBarImages);
    TransactionType->SetButtonHeight(30);
    TransactionType->SetButtonWidth(98);
    TransactionType->SetShowCaptions(true);
    TransactionType->SetList(true);
    TransactionType->SetAutoSize(true);
    TransactionType->OnResize = [this](TObject*) { TransactionTypeResize(); };
    // Each toolbar button is owned by the form, parented to the type bar and given its style and
    // image.
    auto button = [this](const std::u16string& name, int image, TToolButtonStyle style) {
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetParent(TransactionType);
        b->SetStyle(style);
        b->SetImageIndex(image);
        return b;
    };
    BtExpense = button(u"BtExpense", 0, TToolButtonStyle::tbsCheck);
    BtIncome = button(u"BtIncome", 1, TToolButtonStyle::tbsCheck);
    BtTransfer = button(u"BtTransfer", 2, TToolButtonStyle::tbsCheck);
    // Grouped check buttons act as one choice: pressing one releases the others, so at most one
    // type shows as chosen.
    for (TToolButton* b : {BtExpense, BtIncome, BtTransfer})
        b->SetGrouped(true);
    BtExpense->OnClick = [this](TObject*) { SetTransactionType(0); };
    BtIncome->OnClick = [this](TObject*) { SetTransactionType(1); };
    BtTransfer->OnClick = [this](TObject*) { SetTransactionType(2); };
    // The separator has no image; TransactionTypeResize widens it to push History and Advanced
    // settings to the right end.
    BtSeparator = button(u"BtSeparator", -1, TToolButtonStyle::tbsSeparator);
    BtFillForm = button(u"BtFillForm", 3, TToolButtonStyle::tbsButton);
    BtFillForm->OnClick = [this](TObject*) { BtFillFormClick(); };
    // A check button whose down state mirrors RightPanelShown through ApplyRightPanel.
    BtExSettings = button(u"BtExSettings", 4, TToolButtonStyle::tbsCheck);
    BtExSettings->OnClick = [this](TObject*) { BtExSettingsClick(); };

    BottomPanel = new TPanel(this);
    BottomPanel->SetName(u"BottomPanel");
    BottomPanel->SetParent(this);
    BottomPanel->SetBounds(0, ClientHeight() - 45, ClientWidth(), 45);
    BottomPanel->SetAlign(TAlign::alBottom);
    FrameAccessRestrictions1 = new TFrameAccessRestrictions(this);
    FrameAccessRestrictions1->SetParent(BottomPanel);
    FrameAccessRestrictions1->SetAlign(TAlign::alClient);

    // The right-hand panels.
    AdvancedSettingsPanel = MakeSidePanelGroup(*this, PanelImages, kPanelWidth, 50, u"RightSplitter", kMinLeftWidth,
                                               RightSplitter);
    // Each side panel gets its tag, its image and a second image index six further on. Expanding
    // any panel runs CategoryPanelExpand, which reads the tag to decide what to resize.
    auto panel = [this](const std::u16string& name, int tag, int image, int height) {
        return MakeSidePanel(*this, AdvancedSettingsPanel, name, tag, image, image + 6, height, true,
                             [this](TObject* sender) { CategoryPanelExpand(sender); });
    };
    // CategoryPanelExpand resizes only tags 0, 2 and 3 to their content; the other panels keep the
    // heights given here.
    CategoryPanel = panel(u"CategoryPanel", 0, 0, 80);
    ExtraFieldsPanel = panel(u"ExtraFieldsPanel", 1, 1, 194);
    FilesPanel = panel(u"FilesPanel", 2, 2, 107);
    SchedulePanel = panel(u"SchedulePanel", 3, 3, 75);
    CurrencyPanel = panel(u"CurrencyPanel", 5, 5, 79);
    LoanPanel = panel(u"LoanPanel", 6, 4, 79);
    // Each selector frame is owned by its panel and fills it.
    CategorySelector = Embed(new TFrameCategorySelector(CategoryPanel), CategoryPanel);
    FileSelector = Embed(new TFrameFileSelector(FilesPanel), FilesPanel);
    CurrencySelector = Embed(new TFrameCurrencySelector(CurrencyPanel), CurrencyPanel);
    ScheduleFrame = Embed(new TFrameSchedule(SchedulePanel), SchedulePanel);

    // The extra fields.
    Panel2 = new TPanel(this);
    Panel2->SetName(u"Panel2");
    Panel2->SetParent(ExtraFieldsPanel);
    Panel2->SetAlign(TAlign::alClient);
    // The extra fields are laid out from the panel's current client width; their right anchors
    // then stretch them when the panel is resized.
    const int width = Panel2->ClientWidth();
    CBCustom1 = new TCheckBox(this);
    CBCustom1->SetName(u"CBCustom1");
    CBCustom1->SetParent(Panel2);
    CBCustom1->SetBounds(9, 9, width - 50, 22);
    CBCustom1->SetAnchors(akLeft | akTop | akRight);
    BtSetCustomFields = new TButton(this);
    BtSetCustomFields->SetName(u"BtSetCustomFields");
    BtSetCustomFields->SetParent(Panel2);
    BtSetCustomFields->SetCaption(u"...");
    BtSetCustomFields->SetBounds(width - 36, 9, 27, 17);
    BtSetCustomFields->SetAnchors(akTop | akRight);
    BtSetCustomFields->SetTabStop(false);
    BtSetCustomFields->Font().SetStyle(fsBold);
    BtSetCustomFields->OnClick = [this](TObject*) { BtSetCustomFieldsClick(); };
    auto label = [&](const std::u16string& name, int top) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(Panel2);
        l->SetAutoSize(false);
        l->SetBounds(9, top, width - 18, 17);
        l->SetAnchors(akLeft | akTop | akRight);
        return l;
    };
    auto edit = [&](const std::u16string& name, int top) {
        auto* e = new TEdit(this);
        e->SetName(name);
        e->SetParent(Panel2);
        e->SetBounds(9, top, width - 18, 25);
        e->SetAnchors(akLeft | akTop | akRight);
        e->SetMaxLength(65535);
        return e;
    };
    // The labels' and the check box's captions are set later by ReadExtraFieldNames from the
    // database's names.
    LbCustom2 = label(u"LbCustom2", 43);
    EdCustom1 = edit(u"EdCustom1", 60);
    LbCustom3 = label(u"LbCustom3", 103);
    EdCustom2 = edit(u"EdCustom2", 121);

    // The loan link.
    LoansMenu = new TPopupMenu(this);
    LoansMenu->SetName(u"LoansMenu");
    // The loan menu is filled on its first popup; BuildLoansMenu does nothing once it has items.
    LoansMenu->OnPopup = [this](TObject*) { BuildLoansMenu(); };
    AutoFillMenu = new TPopupMenu(this);
    AutoFillMenu->SetName(u"AutoFillMenu");
    BtSelectLoan = new TButton(this);
    BtSelectLoan->SetName(u"BtSelectLoan");
    BtSelectLoan->SetParent(LoanPanel);
    BtSelectLoan->SetBounds(8, 8, LoanPanel->ClientWidth() - 16, 28);
    BtSelectLoan->SetAnchors(akLeft | akTop | akRight);
    // A split button: its drop-down part and a click on its face (through BtSelectLoanClick) both
    // show the loan menu.
    BtSelectLoan->SetStyle(TButtonStyle::bsSplitButton);
    BtSelectLoan->SetDropDownMenu(LoansMenu);
    BtSelectLoan->SetCaption(u"none");
    BtSelectLoan->OnClick = [this](TObject*) { BtSelectLoanClick(); };

    // The basic settings fill what is left.
    BasicSettings = new TTransactionBasicSettingsFrame(this);
    BasicSettings->SetParent(this);
    BasicSettings->SetAlign(TAlign::alClient);

    // Amounts that do not read keep OK from storing the transaction. The quantity (a
    // transfer's rate) and the rate are numbers.
    Amounts = new TAmountFields(this);
    for (TEdit* edit : {static_cast<TEdit*>(BasicSettings->EdAmount), static_cast<TEdit*>(BasicSettings->EdPrice),
                        static_cast<TEdit*>(BasicSettings->EdQuantity), static_cast<TEdit*>(BasicSettings->EdTax)})
        Amounts->Add(edit, {edit == BasicSettings->EdQuantity, {}, {}});
    // The second currency's fields lie on the side panel, which the user may hide: they
    // are read while a second currency is chosen (they show then) on a transaction that
    // is no transfer (its panel shows).
    for (TEdit* edit : {static_cast<TEdit*>(CurrencySelector->EdAmount), static_cast<TEdit*>(CurrencySelector->EdExRate)})
        Amounts->Add(edit, {edit == CurrencySelector->EdExRate,
                            [this, edit] { return CurrencyPanel->Visible() && edit->Visible(); },
                            [this] {
                                // BtExSettingsClick toggles the panel, so the check keeps a field
                                // on an already shown panel from closing it.
                                if (!RightPanelShown)
                                    BtExSettingsClick();
                            }});

    // Besides show, close and resize, activation also re-spaces the toolbar.
    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    OnResize = [this](TObject*) { FormResize(); };
    OnActivate = [this](TObject*) { TransactionTypeResize(); };
}

// ---- preparation and layout -----------------------------------------------------------------

void TFormTransaction::ReadExtraFieldNames()
{
    // The captions come from the database's string properties 0, 1 and 2, in this order: the first
    // label, the check box, the second label.
    LbCustom2->SetCaption(Database->GetStringProperty(0));
    CBCustom1->SetCaption(Database->GetStringProperty(1));
    LbCustom3->SetCaption(Database->GetStringProperty(2));
}

void TFormTransaction::Prepare()
{
    // Runs once per form; later Execute calls reuse the translated texts, the database pointer and
    // the initialized frames.
    if (Prepared)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    // Before this assignment IsReadOnlyForUser reports nothing read-only.
    Database = &GetDatabase();
    TextSchedule = Translate(2040, u"Schedule");
    TextNotSet = Translate(17001, u"Not set");
    TextWeekly = Translate(17003, u"Weekly");
    TextMonthly = Translate(17004, u"Monthly");
    TextRegular = Translate(17002, u"Regular");
    ReadExtraFieldNames();
    SetCaption(Translate(2000, u"Transaction"));
    BtExpense->SetCaption(Translate(14, u"Expense"));
    BtIncome->SetCaption(Translate(13, u"Income"));
    BtTransfer->SetCaption(Translate(15, u"Transfer"));
    ExtraFieldsPanel->SetCaption(Translate(16010, u"Extra fields"));
    TextFiles = Translate(2057, u"Files");
    FilesPanel->SetCaption(TextFiles);
    SchedulePanel->SetCaption(TextSchedule);
    TextLoan = Translate(415, u"Loan");
    LoanPanel->SetCaption(TextLoan);
    TextTransactionCurrency = Translate(2064, u"Transaction currency");
    CurrencyPanel->SetCaption(TextTransactionCurrency);
    CategoryPanel->SetCaption(Translate(2069, u"Categorize"));
    BtFillForm->SetCaption(Translate(47, u"History"));
    BtExSettings->SetCaption(Translate(50, u"Advanced settings"));
    TextNone = Translate(2030, u"<none>");
    AutoFillMenu->SetImages(SmallEntryIcons());
    LoansMenu->SetImages(SmallEntryIcons());

    BasicSettings->Init(Handle());
    ScheduleFrame->Init(Handle());
    CategorySelector->Init(Handle(), kelbo::dkTransaction);
    FileSelector->Init(Handle());
    CurrencySelector->Init(Handle());
    FrameAccessRestrictions1->Init(Handle());

    ReadWindowSettings(*this, kSection, 700, kMinHeight);
    // The width is read with 250 as the default and written back by FormClose.
    AdvancedSettingsPanel->SetWidth(settings.ReadInteger(kSection, u"RightPanelWidth", 250));
    // The description history is rebuilt in the background; the window keeps nothing
    // of the worker.
    StartHistoryLoader(*Database);
    // From here on UpdateLayout and AccountChanged do their work instead of returning at once.
    Prepared = true;
    for (TControl* c : {static_cast<TControl*>(EdCustom1), static_cast<TControl*>(LbCustom2),
                        static_cast<TControl*>(EdCustom2), static_cast<TControl*>(LbCustom3)})
        c->Show();
    ExtraFieldsPanel->SetHeight(195);
}

// Each custom message, such as the UM_CUSTOMIZE_COLUMNS that RefreshLoanAndCurrencyPanels posts,
// runs one handler; every other message goes to TForm.
void TFormTransaction::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_TOGGLE: AmountChanged(); return;
    case UM_SIDE_PANEL: SecondAmountChanged(); return;
    case UM_CUSTOMIZE_COLUMNS: AccountChanged(); return;
    case UM_REFRESH: UpdateLayout(); return;
    case UM_QUICK_EXPENSE: ApplyQuickTransaction(); return;
    case UM_QUICK_CATEGORY: ApplyQuickEntry(); return;
    default: TForm::Dispatch(message);
    }
}

bool TFormTransaction::IsReadOnlyForUser() const
{
    // With no database yet there is nothing to ask, and nothing counts as read-only.
    if (!Database)
        return false;
    const TDataBase& db = *Database;
    // The test reads Transaction as last copied in, so it reflects the panels only after
    // AccountChanged, UpdateLayout or ReadForm has copied them.
    return db.IsAccountIdReadOnly(Transaction.sourceAccountId) || db.IsAccountIdReadOnly(Transaction.targetAccountId) ||
           db.IsAccountIdHidden(Transaction.sourceAccountId) || db.IsAccountIdHidden(Transaction.targetAccountId) ||
           db.IsAnyCategoryReadOnly(Transaction.tags);
}

// OK is passed as enabled only when no account or category of the transaction is read-only or
// hidden for the user.
void TFormTransaction::EnableOk() { FrameAccessRestrictions1->EnableOk(!IsReadOnlyForUser()); }

void TFormTransaction::SetFilesHeader()
{
    // Example: with three files the caption is the files text followed by " (3)".
    FilesPanel->SetCaption(TextFiles + u" (" + rtl::IntToText(FileSelector->FileCount()) + u")");
}

void TFormTransaction::BtSetCustomFieldsClick()
{
    {
        // The dialog is destroyed at the end of this block, before the captions are read again.
        TObjectPtr<TCustomFieldsForm> dialog(new TCustomFieldsForm(this));
        dialog->Execute();
    }
    // Whatever the dialog's result, the captions show the stored names.
    ReadExtraFieldNames();
}

void TFormTransaction::SetCurrencyHeader()
{
    CurrencyPanel->SetCaption(TextTransactionCurrency + u": " + CurrencySelector->GetSummaryText());
}

void TFormTransaction::UpdateLayout()
{
    // The frames are initialized only in Prepare, so an earlier call leaves the layout alone.
    if (!Prepared)
        return;
    // A date can be typed only for a plain transaction; any schedule kind disables the field.
    BasicSettings->EdDate->SetEnabled(ScheduleFrame->Kind() == kelbo::srNotSet);
    BasicSettings->SetCategoryId(CategorySelector->CategoryId);
    SchedulePanel->SetClientHeight(ScheduleFrame->GetPreferredHeight());
    ScheduleFrame->AdjustListHeight();
    CategoryPanel->SetHeight(CategorySelector->GetContentHeight());
    FilesPanel->SetClientHeight(FileSelector->GetContentHeight());
    CurrencyPanel->SetHeight(CurrencySelector->GetContentHeight());
    SetFilesHeader();
    kelbo::TScheduleRule rule;
    ScheduleFrame->GetSchedule(rule);
    // Example: a weekly rule gives the caption "Schedule: Weekly"; any kind other than the three
    // named shows "Not set".
    const std::u16string kind = rule.kind == kelbo::srWeekly    ? TextWeekly
                                : rule.kind == kelbo::srMonthly ? TextMonthly
                                : rule.kind == kelbo::srRegular ? TextRegular
                                                                : TextNotSet;
    SchedulePanel->SetCaption(TextSchedule + u": " + kind);
    SetCurrencyHeader();
    // The tags are copied from the category frame before EnableOk, so a category just chosen
    // counts in the read-only test.
    CategorySelector->GetSelection(Transaction.tags);
    EnableOk();
}

void TFormTransaction::AmountChanged()
{
    // The second currency's base amount follows the net amount in the basic panel.
    CurrencySelector->SetBaseAmount(BasicSettings->GetNetAmount());
    SetCurrencyHeader();
}

void TFormTransaction::SecondAmountChanged()
{
    // The reverse direction: an amount typed in the second currency sets the basic panel's net
    // amount.
    BasicSettings->SetNetAmount(CurrencySelector->GetBaseAmount());
    SetCurrencyHeader();
}

void TFormTransaction::AccountChanged()
{
    if (!Prepared)
        return;
    // The panels are read into Transaction first, so EnableOk and the currency frame see the
    // accounts just chosen.
    BasicSettings->GetTransaction(Transaction);
    EnableOk();
    const uint8_t type = BasicSettings->TransactionType;
    // The category list follows the type: expense or income categories for those types,
    // transaction categories for any other.
    CategorySelector->SetCategoryKind(type == TTransactionBasicSettingsFrame::kExpense  ? kelbo::dkExpense
                                      : type == TTransactionBasicSettingsFrame::kIncome ? kelbo::dkIncome
                                                                                        : kelbo::dkTransaction);
    // The first argument tells the currency frame whether a loan is linked.
    CurrencySelector->SetAmounts(Transaction.loanId != 0, BasicSettings->GetAccountCurrencyId(), Transaction.currencyId,
                                 Transaction.currencyAmount, BasicSettings->GetNetAmount());
}

void TFormTransaction::SetTransactionType(uint8_t type)
{
    BasicSettings->SetTransactionType(type);
    // A transfer hides the currency and loan panels, and ReadForm clears the currency and loan for
    // it as well.
    ShowAmountPanels(type != TTransactionBasicSettingsFrame::kTransfer);
    BasicSettings->Relayout();
}

void TFormTransaction::ShowAmountPanels(bool notTransfer)
{
    CurrencyPanel->SetVisible(notTransfer);
    LoanPanel->SetVisible(notTransfer);
}

void TFormTransaction::CategoryPanelExpand(TObject* sender)
{
    // Only a category panel's event is handled; its tag, set in BuildControls, says which content
    // to measure.
    const auto* expanded = dynamic_cast<TCategoryPanel*>(sender);
    if (!expanded)
        return;
    const int tag = static_cast<int>(expanded->Tag());
    if (tag == 0)
        CategoryPanel->SetHeight(CategorySelector->GetContentHeight());
    else if (tag == 2)
        FilesPanel->SetClientHeight(FileSelector->GetContentHeight());
    else if (tag == 3) {
        SchedulePanel->SetClientHeight(ScheduleFrame->GetPreferredHeight());
        ScheduleFrame->AdjustListHeight();
    }
    // One panel open at a time.
    for (TCategoryPanel* p : {CategoryPanel, ExtraFieldsPanel, FilesPanel, SchedulePanel, CurrencyPanel, LoanPanel})
        if (p != expanded)
            p->SetCollapsed(true);
    AdvancedSettingsPanel->ScrollBy(0, 0);
}

void TFormTransaction::FormShow()
{
    // Scheduled mode always shows the right panel, whose schedule panel is opened below. Otherwise
    // the stored choice decides, shown by default.
    RightPanelShown = ScheduledMode || GetSettingsStorage().ReadInteger(kSection, u"RightPanelVisible", 1) == 1;
    ApplyRightPanel();
    CategoryPanel->SetCollapsed(ScheduledMode);
    ExtraFieldsPanel->SetCollapsed(true);
    FilesPanel->SetCollapsed(true);
    SchedulePanel->SetCollapsed(!ScheduledMode);
    CurrencyPanel->SetCollapsed(true);
    LoanPanel->SetCollapsed(true);
    // Focus goes to the description when it is empty, else straight to the amount.
    TWinControl* focus = BasicSettings->EdDescription->Text().empty()
                             ? static_cast<TWinControl*>(BasicSettings->EdDescription)
                             : BasicSettings->EdAmount;
    SetActiveControl(focus);
}

void TFormTransaction::FormClose()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    WriteWindowSettings(*this, kSection);
    settings.WriteInteger(kSection, u"RightPanelWidth", AdvancedSettingsPanel->Width());
    settings.WriteInteger(kSection, u"RightPanelVisible", RightPanelShown ? 1 : 0);
}

void TFormTransaction::FormResize()
{
    // When the window shrinks until the splitter sits left of kMinLeftWidth, the right panel
    // narrows to client width minus kMinLeftWidth minus the splitter's width, giving the left side
    // its minimum back.
    if (RightSplitter && RightSplitter->Visible() && RightSplitter->Left() < kMinLeftWidth)
        AdvancedSettingsPanel->SetWidth(ClientWidth() - kMinLeftWidth - RightSplitter->Width());
}

// A hidden button takes no room in the separator's width.
int TFormTransaction::VisibleButtonWidth(TToolButton* button) const { return button->Visible() ? button->Width() : 0; }

void TFormTransaction::TransactionTypeResize()
{
    // The separator takes the free room: "History" and "Advanced settings" stand at
    // the right end.
    const int free = TransactionType->ClientWidth() - VisibleButtonWidth(BtExpense) - VisibleButtonWidth(BtIncome) -
                     VisibleButtonWidth(BtTransfer) - VisibleButtonWidth(BtFillForm) - VisibleButtonWidth(BtExSettings);
    if (BtSeparator->Width() != std::max(free, 0))
        BtSeparator->SetWidth(std::max(free, 0));
}

void TFormTransaction::BtExSettingsClick()
{
    // Each click flips the choice, which FormClose saves for the next window.
    RightPanelShown = !RightPanelShown;
    ApplyRightPanel();
}

void TFormTransaction::ApplyRightPanel()
{
    // The splitter shows and hides with the panel, and the button's down state shows the same
    // choice.
    AdvancedSettingsPanel->SetVisible(RightPanelShown);
    RightSplitter->SetVisible(RightPanelShown);
    BtExSettings->SetDown(RightPanelShown);
}

// ---- the loan link -------------------------------------------------------------------------

void TFormTransaction::RefreshLoanAndCurrencyPanels()
{
    kelbo::TLoan loan;
    // A linked loan fixes the transaction's currency to the loan's. Posting UM_CUSTOMIZE_COLUMNS
    // runs AccountChanged after the current handler returns, which hands the currency frame the
    // loan flag.
    if (LoadStored(*Database, Transaction.loanId, kelbo::kLoanCode, kelbo::kPartDirectories, loan)) {
        BtSelectLoan->SetCaption(loan.name);
        Transaction.currencyId = loan.currencyId;
        LoanPanel->SetCaption(TextLoan + u": " + loan.name);
        PostMessage(Handle(), UM_CUSTOMIZE_COLUMNS, 0, 0);
        TransactionTypeResize();
        return;
    }
    // No loan, or one that is no longer stored: the link itself stays.
    LoanPanel->SetCaption(TextLoan);
    BtSelectLoan->SetCaption(TextNone);
    // Without a stored loan the currency frame is told directly, not by message, that no loan is
    // linked.
    CurrencySelector->SetAmounts(false, BasicSettings->GetAccountCurrencyId(), Transaction.currencyId,
                                 Transaction.currencyAmount, BasicSettings->GetNetAmount());
}

void TFormTransaction::BuildLoansMenu()
{
    // The menu is built once per form; later popups reuse its items.
    if (LoansMenu->Items()->Count() > 0)
        return;
    // Menu tags count up from 1 and map through loanMenuIds_ to a loan id, 0 for the none item.
    // The separator keeps the default tag and has no click handler.
    int counter = 0;
    auto* none = new TMenuItem(LoansMenu);
    none->SetName(u"Loan_none");
    none->SetCaption(TextNone);
    none->SetTag(++counter);
    none->OnClick = [this](TObject* sender) { LoanMenuItemClick(sender); };
    LoansMenu->Items()->Add(none);
    loanMenuIds_[counter] = 0;
    auto* line = new TMenuItem(LoansMenu);
    line->SetName(u"Separator");
    line->SetCaption(u"-");
    LoansMenu->Items()->Add(line);

    std::vector<kelbo::TLoan> loans;
    kelbo::TLoanFilter filter;
    // The query fills the local vector through the filter's pointer.
    filter.Loans = &loans;
    filter.StateTest = 1;
    filter.Completed = 0;
    Database->QueryLoans(filter);
    for (const kelbo::TLoan& loan : loans) {
        kelbo::TCategory category;
        // The category supplies only the item's icon; when the lookup fails, a default category's
        // icon is used.
        LoadStored(*Database, loan.tags.categoryId, kelbo::kCategoryCode, kelbo::kPartDirectories, category);
        auto* item = new TMenuItem(LoansMenu);
        // The loan id in decimal keeps each item's name distinct.
        item->SetName(u"Loan_" + rtl::FromUtf8(std::to_string(loan.Id())));
        item->SetCaption(loan.name);
        item->SetImageIndex(category.icon);
        item->SetTag(++counter);
        item->OnClick = [this](TObject* sender) { LoanMenuItemClick(sender); };
        LoansMenu->Items()->Add(item);
        loanMenuIds_[counter] = loan.Id();
    }
}

void TFormTransaction::BtSelectLoanClick()
{
    BuildLoansMenu();
    // The menu drops from the button's lower left corner, converted to screen coordinates.
    const TPoint p = BtSelectLoan->ClientToScreen(TPoint{0, BtSelectLoan->Height()});
    LoansMenu->SetPopupComponent(BtSelectLoan);
    LoansMenu->Popup(p.X, p.Y);
}

void TFormTransaction::LoanMenuItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    // The none item sets the link to 0; the panels are then refreshed from the new id.
    Transaction.loanId = loanMenuIds_[static_cast<int>(item->Tag())];
    RefreshLoanAndCurrencyPanels();
}

// ---- filling and reading ------------------------------------------------------------------------

void TFormTransaction::FillForm()
{
    // The access frame and the OK state come first, from the transaction as loaded or prepared.
    FrameAccessRestrictions1->SetAccess(Transaction.ReadOnly() != 0, Transaction.Hidden() != 0, Transaction.Owner());
    EnableOk();
    BasicSettings->SetTransaction(Transaction);
    // The type buttons show the type BasicSettings settles on after taking the transaction.
    const uint8_t type = BasicSettings->TransactionType;
    BtExpense->SetDown(type == TTransactionBasicSettingsFrame::kExpense);
    BtIncome->SetDown(type == TTransactionBasicSettingsFrame::kIncome);
    BtTransfer->SetDown(type == TTransactionBasicSettingsFrame::kTransfer);
    CategorySelector->SetSelection(Transaction.tags);
    CBCustom1->SetChecked(Transaction.customCheck != 0);
    EdCustom1->SetText(Transaction.customText1);
    // EdCustom2 shows customText3, and ReadForm writes it back to the same field.
    EdCustom2->SetText(Transaction.customText3);
    FileSelector->SetFileList(Transaction.files);
    ScheduleFrame->SetSchedule(ScheduledTransaction.rule);
    // A linked loan posts the message that later updates the currency frame.
    RefreshLoanAndCurrencyPanels();
    ShowAmountPanels(type != TTransactionBasicSettingsFrame::kTransfer);
}

void TFormTransaction::ReadForm()
{
    // The stored entry keeps no parent link from the window.
    Transaction.parentId = 0;
    FrameAccessRestrictions1->ApplyTo(Transaction);
    BasicSettings->GetTransaction(Transaction);
    CategorySelector->GetSelection(Transaction.tags);
    Transaction.customCheck = CBCustom1->Checked() ? 1 : 0;
    Transaction.customText1 = EdCustom1->Text();
    Transaction.customText3 = EdCustom2->Text();
    Transaction.files = FileSelector->GetFileList();
    ScheduleFrame->GetSchedule(ScheduledTransaction.rule);
    // A transfer stores neither a second currency nor a loan, whatever the hidden panels still
    // hold.
    if (BasicSettings->TransactionType == TTransactionBasicSettingsFrame::kTransfer) {
        Transaction.currencyId = 0;
        Transaction.currencyAmount = 0.0;
        Transaction.loanId = 0;
    } else {
        CurrencySelector->GetAmounts(Transaction);
        // A linked loan with no chosen second currency takes the loan's currency and the net
        // amount: the source amount when there is a source account, else the target amount, less
        // the tax. Example: source 110 and tax 10 give 100; a loan no longer stored leaves
        // currency 0.
        if (Transaction.loanId != 0 && Transaction.currencyId == 0) {
            // A loan's payments are kept in the loan's currency as well.
            kelbo::TLoan loan;
            const bool found =
                LoadStored(*Database, Transaction.loanId, kelbo::kLoanCode, kelbo::kPartDirectories, loan);
            Transaction.currencyId = found ? loan.currencyId : 0;
            Transaction.currencyAmount =
                (Transaction.sourceAccountId != 0 ? Transaction.sourceAmount : Transaction.targetAmount) -
                Transaction.tax;
        }
    }
    // The status is remembered, and ExecuteNew and ExecutePrefilled start the next new transaction
    // from it.
    GetSettingsStorage().LastTransactionStatus = Transaction.status;
}

// ---- storing --------------------------------------------------------------------------------------

bool TFormTransaction::MayStore()
{
    // Accounts chosen last reach the window by message: the panels' final reading
    // decides.
    if (!IsReadOnlyForUser())
        return true;
    Refused(Translate(2090, u"The entry was not stored: one of its accounts or categories is read-only for you."));
    return false;
}

uint64_t TFormTransaction::StoreNew()
{
    TDataBase& db = *Database;
    // The undo step is opened before the add, so a refused add is rolled back with UndoStepOf.
    const uint64_t step = db.BeginUndoStep(kelbo::ukAdd);
    uint64_t id = 0;
    // A recurrence chosen in the plain editor also stores a scheduled transaction.
    const bool scheduled = ScheduledMode || ScheduledTransaction.rule.kind != kelbo::srNotSet;
    if (scheduled) {
        TScheduledTransaction::AssignTransaction(ScheduledTransaction, Transaction);
        id = db.AddScheduledTransaction(ScheduledTransaction);
    } else {
        id = db.AddTransaction(Transaction);
    }
    // An id of 0 means the store refused. EntryRefusedText chooses its text by whether ids are
    // used up, else uses the read-only text given.
    if (id == 0) {
        db.UndoStepOf(step);
        Refused(EntryRefusedText(db.IdsUsedUp(), Translate(2091, u"The entry was not stored: it is read-only for "
                                                                 u"you or no longer exists.")));
        return 0;
    }
    if (!scheduled)
        GetSettingsStorage().LastEntryDate = std::floor(Transaction.date.ToDateTime());
    return id;
}

uint64_t TFormTransaction::StoreEdited(uint64_t id, const kelbo::TEditedEntry& edited)
{
    TDataBase& db = *Database;
    const uint64_t step = db.BeginUndoStep(kelbo::ukEdit);
    // Another window's changes taken in while the editor was open stay where the user
    // left the fields as loaded; the files text is written as the list writes it.
    const auto merged = [&](auto entity) -> std::unique_ptr<kelbo::TBaseEntry> {
        edited.TakeStoredChanges(entity);
        // decltype(entity) gives a pointer to the concrete class, so the store gets a scheduled or
        // a plain entry according to the mode.
        return std::make_unique<decltype(entity)>(FileSelector->WithNormalFiles(std::move(entity)));
    };
    std::unique_ptr<kelbo::TBaseEntry> entry;
    if (ScheduledMode) {
        TScheduledTransaction::AssignTransaction(ScheduledTransaction, Transaction);
        entry = merged(ScheduledTransaction);
    } else {
        entry = merged(Transaction);
    }
    if (db.StoreEntry(entry, kelbo::CurrentStamp()) == 0) {
        // The storage refused (an entry another user made read-only): nothing changed.
        db.UndoStepOf(step);
        Refused(EntryRefusedText(db.IdsUsedUp(), Translate(2091, u"The entry was not stored: it is read-only for "
                                                                 u"you or no longer exists.")));
        return 0;
    }
    if (!ScheduledMode)
        GetSettingsStorage().LastEntryDate = std::floor(Transaction.date.ToDateTime());
    // The id returned is the one passed in, already followed through renames by ExecuteEdit.
    return id;
}

uint64_t TFormTransaction::ExecuteNew(bool scheduled, bool accountIsSource, uint64_t accountId, double date,
                                      uint64_t loanId, double amount)
{
    // ScheduledMode is set first because FormShow reads it when ShowModal opens the window.
    ScheduledMode = scheduled;
    Prepare();
    TDataBase& db = *Database;
    // Ids read from here on follow the renames of the store until the entry is stored.
    const kelbo::TRenamedIds renamed(db);
    std::vector<kelbo::TAccount> visible;
    // Without a visible account nothing can be booked: the window is not shown and 0 is returned.
    db.GetAccountBalances(visible, 0, 0, kelbo::ADate::Today(), false);
    if (visible.empty())
        return 0;
    Transaction.loanId = loanId;
    Transaction.SetAccess(0, 0, db.CurrentUser());
    // The id 1 names no account: it marks the side, and the frame offers its first account.
    if (accountIsSource)
        Transaction.sourceAccountId = accountId != 0 ? accountId : 1;
    else
        Transaction.targetAccountId = accountId != 0 ? accountId : 1;
    Transaction.date.SetDateTime(date);
    // A positive amount goes to the target side and a negative one, made positive, to the source
    // side; 0 sets neither. Example: -25 gives a source amount of 25.
    if (amount > 0)
        Transaction.targetAmount = amount;
    else if (amount < 0)
        Transaction.sourceAmount = -amount;
    Transaction.status = GetSettingsStorage().LastTransactionStatus;
    kelbo::TLoan loan;
    // A linked loan lends its family member, payee and project; its currency comes later from
    // RefreshLoanAndCurrencyPanels.
    if (LoadStored(db, loanId, kelbo::kLoanCode, kelbo::kPartDirectories, loan)) {
        Transaction.tags.familyMemberId = loan.tags.familyMemberId;
        Transaction.tags.payeeId = loan.tags.payeeId;
        Transaction.tags.projectId = loan.tags.projectId;
    }
    FillForm();
    if (ShowModal() != mrOk)
        return 0;
    ReadForm();
    // The ids the user picked are mapped through renames made while the window was open, before
    // the read-only test and the store use them.
    renamed.Follow(Transaction);
    renamed.Follow(ScheduledTransaction);
    if (!MayStore())
        return 0;
    return StoreNew();
}

uint64_t TFormTransaction::ExecuteEdit(bool scheduled, uint64_t id)
{
    ScheduledMode = scheduled;
    Prepare();
    TDataBase& db = *Database;
    // Ids read from here on follow the renames of the store until the entry is stored;
    // the entry as loaded (its files as the list gives them back) tells what the user
    // changed.
    kelbo::TEditedEntry edited(db);
    // An id that names no stored entry of the expected class (removed meanwhile) is
    // refused: storing the editor's empty entry would add a new one.
    if (scheduled) {
        if (!LoadStored(db, id, kelbo::kScheduledTransactionCode, kelbo::kPartDirectories, ScheduledTransaction)) {
            Refused(Translate(2092, u"The entry is no longer stored."));
            return 0;
        }
        // The loaded copy is kept with its files as the file list normalizes them, so an untouched
        // list does not count as a change.
        edited.KeepLoaded(FileSelector->WithNormalFiles(ScheduledTransaction));
        TScheduledTransaction::ToTransaction(ScheduledTransaction, Transaction, false);
        // The date field is disabled, as UpdateLayout does for any schedule.
        BasicSettings->EdDate->SetEnabled(false);
    } else {
        if (!LoadStored(db, id, kelbo::kTransactionCode, kelbo::kPartTransactions, Transaction)) {
            Refused(Translate(2092, u"The entry is no longer stored."));
            return 0;
        }
        edited.KeepLoaded(FileSelector->WithNormalFiles(Transaction));
        // A stored plain transaction cannot be given a schedule here, because its schedule panel
        // is hidden.
        SchedulePanel->SetVisible(false);
    }
    FillForm();
    // A read-only entry still opens, with the access frame locked; MayStore refuses it on OK.
    if (IsReadOnlyForUser())
        FrameAccessRestrictions1->Lock();
    if (ShowModal() != mrOk)
        return 0;
    ReadForm();
    edited.Follow(Transaction);
    edited.Follow(ScheduledTransaction);
    if (!MayStore())
        return 0;
    // The entry's id itself is also followed through renames before storing.
    return StoreEdited(edited.Follow(id), edited);
}

uint64_t TFormTransaction::ExecutePrefilled(bool fromScheduled, const std::u16string& description, uint64_t id,
                                            double date, uint64_t sourceAccount, uint64_t targetAccount,
                                            uint64_t category, uint64_t familyMember, uint64_t payee, double amount)
{
    const std::u16string text = description;
    // A prefilled entry starts as a plain transaction; a recurrence comes only from the schedule
    // panel, which StoreNew checks.
    ScheduledMode = false;
    Prepare();
    TDataBase& db = *Database;
    // Ids read from here on follow the renames of the store until the entry is stored.
    const kelbo::TRenamedIds renamed(db);
    std::vector<kelbo::TAccount> visible;
    db.GetAccountBalances(visible, 0, 0, kelbo::ADate::Today(), false);
    if (visible.empty())
        return 0;
    // A nonzero id copies that stored entry; otherwise the accounts, tags, description and amount
    // passed in start the entry.
    if (id != 0) {
        if (fromScheduled) {
            if (!LoadStored(db, id, kelbo::kScheduledTransactionCode, kelbo::kPartDirectories, ScheduledTransaction)) {
                Refused(Translate(2092, u"The entry is no longer stored."));
                return 0;
            }
            TScheduledTransaction::ToTransaction(ScheduledTransaction, Transaction, false);
            // A copy of an occurrence is a plain transaction unless the user gives it a
            // recurrence again.
            Transaction.scheduledId = 0;
            ScheduledTransaction.rule.kind = kelbo::srNotSet;
        } else if (!LoadStored(db, id, kelbo::kTransactionCode, kelbo::kPartTransactions, Transaction)) {
            Refused(Translate(2092, u"The entry is no longer stored."));
            return 0;
        }
        // The copy keeps no parent link or stored text ids, and a reconciled status is lowered to
        // cleared.
        Transaction.parentId = 0;
        Transaction.ClearTextIds();
        if (Transaction.status == kelbo::tsReconciled)
            Transaction.status = kelbo::tsCleared;
    } else {
        Transaction.sourceAccountId = sourceAccount;
        Transaction.targetAccountId = targetAccount;
        Transaction.tags.categoryId = category;
        Transaction.tags.familyMemberId = familyMember;
        Transaction.tags.payeeId = payee;
        Transaction.description = text;
        if (amount > 0)
            Transaction.targetAmount = amount;
        else if (amount < 0)
            Transaction.sourceAmount = -amount;
        Transaction.status = GetSettingsStorage().LastTransactionStatus;
    }
    // The date and the access apply on both paths: the entry gets the given date and the current
    // user.
    Transaction.date.SetDateTime(date);
    Transaction.SetAccess(0, 0, db.CurrentUser());
    FillForm();
    if (ShowModal() != mrOk)
        return 0;
    ReadForm();
    renamed.Follow(Transaction);
    renamed.Follow(ScheduledTransaction);
    if (!MayStore())
        return 0;
    return StoreNew();
}

// ---- filling from earlier entries ---------------------------------------------------------------

void TFormTransaction::ApplyTransaction(const TTransaction& source, bool full)
{
    // What the panels show now, including what the user typed.
    BasicSettings->GetTransaction(Transaction);
    // The panels are read first so the user's input wins: the comment, the custom texts, tags
    // other than the category, and nonzero amounts keep what is there.
    CategorySelector->GetSelection(Transaction.tags);
    const std::u16string typedFiles = FileSelector->GetFileList();
    Transaction.description = source.description;
    if (Transaction.comment.empty())
        Transaction.comment = source.comment;
    Transaction.customText1 = EdCustom1->Text().empty() ? source.customText1 : EdCustom1->Text();
    Transaction.customText3 = EdCustom2->Text().empty() ? source.customText3 : EdCustom2->Text();
    Transaction.customCheck = source.customCheck;
    // Files come from the source only in a full fill while the file list is empty; otherwise the
    // list shown stays.
    Transaction.files = full && typedFiles.empty() ? source.files : typedFiles;
    Transaction.tags.categoryId = source.tags.categoryId;
    // The family member, payee and project are filled only where empty, through pointers to
    // members of the tag record.
    for (auto slot : {&kelbo::TTaggedEntry::familyMemberId, &kelbo::TTaggedEntry::payeeId,
                      &kelbo::TTaggedEntry::projectId})
        if (Transaction.tags.*slot == 0)
            Transaction.tags.*slot = source.tags.*slot;
    // An amount is taken from the source only when the panel's amount is exactly 0.
    if (Transaction.sourceAmount == 0.0)
        Transaction.sourceAmount = source.sourceAmount;
    if (Transaction.targetAmount == 0.0)
        Transaction.targetAmount = source.targetAmount;
    // A full fill, from the History menu, also copies quantity, tax and both accounts; the quick
    // fill keeps the accounts the user chose.
    if (full) {
        Transaction.quantity = source.quantity;
        Transaction.tax = source.tax;
        Transaction.sourceAccountId = source.sourceAccountId;
        Transaction.targetAccountId = source.targetAccountId;
    }
    // FillForm shows the merged transaction in every panel again.
    FillForm();
}

void TFormTransaction::ApplyQuickTransaction()
{
    TTransaction source;
    // An entry removed or hidden from the user since the lists were loaded leaves the
    // form as it is.
    if (LoadHistorySource(*Database, BasicSettings->ChosenEntryId, true, true, source) != THistorySource::kFound)
        return;
    // The quick fill keeps the accounts, and focus moves to the amount when it can take it.
    ApplyTransaction(source, false);
    if (BasicSettings->EdAmount->CanFocus())
        BasicSettings->EdAmount->SetFocus();
}

void TFormTransaction::ApplyQuickEntry()
{
    const uint64_t id = BasicSettings->ChosenEntryId;
    // The tags are read from the category frame first, so the tags already chosen are kept.
    CategorySelector->GetSelection(Transaction.tags);
    kelbo::TTaggedEntry& tags = Transaction.tags;
    TDataBase& db = *Database;
    // Income and expense categories lie under the shared root as well: they come first.
    if (db.IsCategoryUnder(kelbo::dkIncome, id)) {
        tags.categoryId = id;
        // An income or expense category also switches the transaction type and presses its button.
        SetTransactionType(TTransactionBasicSettingsFrame::kIncome);
        BtIncome->SetDown(true);
    } else if (db.IsCategoryUnder(kelbo::dkExpense, id)) {
        tags.categoryId = id;
        SetTransactionType(TTransactionBasicSettingsFrame::kExpense);
        BtExpense->SetDown(true);
    } else if (db.IsCategoryUnder(kelbo::dkTransaction, id)) {
        tags.categoryId = id;
    } else if (db.IsCategoryUnder(kelbo::dkFamilyMembers, id)) {
        tags.familyMemberId = id;
    } else if (db.IsCategoryUnder(kelbo::dkPayees, id)) {
        tags.payeeId = id;
    } else if (db.IsCategoryUnder(kelbo::dkProjects, id)) {
        tags.projectId = id;
    } else if (db.IsCategoryUnder(kelbo::dkTags, id)) {
        // A tag is added to the list rather than replacing one.
        tags.AddTag(id);
    }
    CategorySelector->SetSelection(tags);
    EnableOk();
}

TMenuItem* TFormTransaction::AddAutoFillItem(TMenuItem* parent, const kelbo::TransactionHistory& entry, int tag,
                                             bool scheduled)
{
    auto* item = new TMenuItem(AutoFillMenu);
    // The name carries the entry id. The tag keys both maps, so a click finds the entry and the
    // drawing finds the category.
    item->SetName(u"QExpence_" + rtl::UIntToText(entry.entryId));
    item->SetCaption(entry.description);
    item->SetHint(entry.categoryName);
    item->SetImageIndex(entry.icon);
    item->SetTag(tag);
    // Each item remembers whether it came from the templates and picks its click handler by that.
    item->OnClick = [this, scheduled](TObject* sender) {
        scheduled ? AutoFillMenuItemClick2(sender) : AutoFillMenuItemClick(sender);
    };
    SetHistoryItemDrawing(item, *Database, AutoFillCategoryIds);
    AutoFillEntryIds[tag] = entry.entryId;
    AutoFillCategoryIds[tag] = entry.categoryId;
    parent->Add(item);
    return item;
}

void TFormTransaction::BtFillFormClick()
{
    // The menu and both maps are rebuilt on every click, so the tags restart at 1 and stay unique
    // across templates and history.
    AutoFillMenu->Items()->Clear();
    AutoFillEntryIds.clear();
    AutoFillCategoryIds.clear();
    kelbo::TTransactionHistoryList history, templates;
    // The history is built for the source and target accounts the panels show now.
    Database->BuildTransactionHistory(history, templates, 16, 0, BasicSettings->GetSourceAccountId(),
                                      BasicSettings->GetTargetAccountId());
    int tag = 0;
    if (!templates.empty()) {
        auto* scheduler = new TMenuItem(AutoFillMenu);
        scheduler->SetName(u"Scheduler");
        scheduler->SetCaption(Translate(1224, u"Templates"));
        AutoFillMenu->Items()->Add(scheduler);
        auto* line = new TMenuItem(AutoFillMenu);
        line->SetName(u"Separator");
        line->SetCaption(u"-");
        AutoFillMenu->Items()->Add(line);
        // Templates go under one submenu item; history items go straight into the menu after the
        // separator.
        for (const kelbo::TransactionHistory& entry : templates)
            AddAutoFillItem(scheduler, entry, ++tag, true);
    }
    for (const kelbo::TransactionHistory& entry : history)
        AddAutoFillItem(AutoFillMenu->Items(), entry, ++tag, false);
    // An empty history shows a disabled none item, even when templates were found.
    if (history.empty()) {
        auto* none = new TMenuItem(AutoFillMenu);
        none->SetName(u"QExpence_none");
        none->SetCaption(TextNone);
        none->SetEnabled(false);
        AutoFillMenu->Items()->Add(none);
    }
    const TPoint p = BtFillForm->ClientToScreen(TPoint{0, BtFillForm->Height()});
    AutoFillMenu->SetPopupComponent(BtFillForm);
    AutoFillMenu->Popup(p.X, p.Y);
}

void TFormTransaction::AutoFillMenuItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    // An item whose tag has no entry in the map, or whose entry can no longer be loaded, changes
    // nothing.
    const auto found = AutoFillEntryIds.find(static_cast<int>(item->Tag()));
    TTransaction source;
    if (found != AutoFillEntryIds.end() &&
        LoadHistorySource(*Database, found->second, true, false, source) == THistorySource::kFound)
        ApplyTransaction(source, true);
}

void TFormTransaction::AutoFillMenuItemClick2(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    // The same as AutoFillMenuItemClick except for the flags passed to LoadHistorySource.
    const auto found = AutoFillEntryIds.find(static_cast<int>(item->Tag()));
    TTransaction source;
    if (found != AutoFillEntryIds.end() &&
        LoadHistorySource(*Database, found->second, false, true, source) == THistorySource::kFound)
        ApplyTransaction(source, true);
}
