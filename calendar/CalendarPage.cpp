#include "calendar/CalendarPage.h"

#include "listview/SharedImages.h"
#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;

namespace {

constexpr int kTopHeight = 48;
constexpr int kGap = 8;
const std::u16string kAccountsSection = u"Accounts";
const std::u16string kShowHiddenKey = u"ShowHiddenAccounts";
const std::u16string kPanelVisibleKey = u"AccountsPanelVisible";

} // namespace

TCalendarViewFrame::TCalendarViewFrame(TComponent* owner) : TPageFrame(owner, pgCalendar)
{
    SetName(u"CalendarViewFrame");

    PageIcons = new TImageList(this, 16, 16);
    PageIcons->SetName(u"PageIcons");
    PageIcons->LoadIconSet(u"CalendarPageIcons");

    AccountsMenu = new TPopupMenu(this);
    AccountsMenu->SetName(u"AccountsMenu");

    // ---- the top strip: Accounts button, spacer, tool bar
    const TPageTopStrip strip = BuildPageTopStrip(*this, kTopHeight, PageIcons, AccountsMenu, u"BtAccounts", u"Panel1");
    TopPanel = strip.panel;
    AccountToolBar = strip.toolBar;
    BtAccounts = strip.button;
    Panel1 = strip.spacer;
    BtAccounts->SetCaption(u"Accounts");
    BtAccounts->OnClick = [this](TObject*) { BtAccountsClick(); };

    FiltersPanel = NewPagePanel(this, TopPanel, u"FiltersPanel");
    FiltersPanel->SetAlign(TAlign::alClient);
    FiltersPanel->SetAlignWithMargins(true);
    FiltersPanel->SetMargins(kGap, kGap, kGap, kGap);
    CalendarFiltersFrame1 = new TCalendarFiltersFrame(FiltersPanel);
    CalendarFiltersFrame1->SetParent(FiltersPanel);
    CalendarFiltersFrame1->SetAlign(TAlign::alClient);

    // ---- the accounts tree at the left, the grid filling the rest
    const TAccountsSidePanel side =
        TAccountsSidePanel::Build(*this, kTopHeight, [this] { LeftSplitterMoved(); });
    LeftPanel = side.panel;
    AccountsFrame1 = side.tree;
    LeftSplitter = side.splitter;
    LeftSplitter->OnCanResize = [this](TObject*, int& size, bool& accept) { LeftSplitterCanResize(size, accept); };

    CalendarPanel = NewPagePanel(this, this, u"CalendarPanel");
    CalendarPanel->SetAlign(TAlign::alClient);
    CalendarPanel->SetAlignWithMargins(true);
    CalendarPanel->SetMargins(kGap, 0, kGap, kGap);
    CalendarFrame1 = new TCalendarFrame(CalendarPanel);
    CalendarFrame1->SetParent(CalendarPanel);
    CalendarFrame1->SetAlign(TAlign::alClient);
}

bool TCalendarViewFrame::Ready() const { return bound_ && db_ && db_->IsOpen(); }

// ---- page protocol ---------------------------------------------------------------------------

void TCalendarViewFrame::Init()
{
    if (bound_)
        return;
    db_ = &GetDatabase();
    CalendarFiltersFrame1->Init(Handle(), section_ + u"_Filters");
    CalendarFrame1->Init(Handle(), section_ + u"_Calendar", false);
    AccountsFrame1->Init(Handle());
    SidePanel().ReadWidth();
    accountsPanelVisible_ = GetSettingsStorage().ReadInteger(section_, kPanelVisibleKey, 0) == 1;
    AccountsMenu->SetImages(GetSmallEntryIcons());
    bound_ = true;
}

void TCalendarViewFrame::Localize()
{
    BtAccounts->SetCaption(Translate(1005, u"Accounts"));
    textHiddenAccounts_ = Translate(23019, u"Hidden accounts");
    textAll_ = Translate(18021, u"<all>");
    textPrintTitle_ = Translate(1048, u"Kelbo Personal Finance report");
    CalendarFiltersFrame1->Localize();
    CalendarFrame1->Localize();
    AccountsFrame1->Localize();
}

void TCalendarViewFrame::Activate()
{
    if (!Ready())
        return;
    showHiddenAccounts_ = GetSettingsStorage().ReadInteger(kAccountsSection, kShowHiddenKey, 0) == 1;
    SidePanel().ReadWidth();
    CalendarFiltersFrame1->Activate();
    // The tree rebuilds and posts UM_REFRESH: the grid's fill comes from there.
    AccountsFrame1->SetShowHiddenAccounts(showHiddenAccounts_);
    RebuildAccountsMenu();
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
    CalendarFrame1->FocusGrid();
}

void TCalendarViewFrame::HandleAction(int command)
{
    CalendarFrame1->HandleAction(command);
    CalendarFiltersFrame1->HandleAction(command);
}

void TCalendarViewFrame::Print()
{
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    if (!dialog->Execute())
        return;
    VTUtils::VTPrintDocument(textPrintTitle_, Font().Name(), false,
                             [this](int& y, int m) { CalendarFrame1->Print(y, m); });
}

void TCalendarViewFrame::SaveSettings()
{
    if (!bound_)
        return;
    GetSettingsStorage().WriteInteger(section_, kPanelVisibleKey, accountsPanelVisible_ ? 1 : 0);
    AccountsFrame1->Detach();
    CalendarFiltersFrame1->SaveSettings();
    CalendarFrame1->Release();
    db_ = nullptr;
    bound_ = false;
}

void TCalendarViewFrame::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_SIDE_PANEL: ApplyAccountsPanel(); return;
    case UM_REFRESH: Refresh(); return;
    case UM_SHOW_FILTERS:
        CalendarFrame1->ShowFilterPanel(message.LParam == 1);
        PostMessage(Handle(), UM_REFRESH, 0, 0);
        return;
    default: TPageFrame::Dispatch(message);
    }
}

// ---- the refill ------------------------------------------------------------------------------

void TCalendarViewFrame::Refresh()
{
    if (!Ready())
        return;
    TCalendarFiltersFrame& bar = *CalendarFiltersFrame1;
    uint64_t currency = 0;
    std::set<uint64_t> accounts;
    AccountsFrame1->GetSelection(currency, accounts);
    TCalendarFrame& grid = *CalendarFrame1;
    grid.SetContent(bar.BtTransactions->Checked(), bar.BtEvents->Checked(), bar.BtBalance->Checked(),
                    bar.BtCashFlow->Checked(), bar.GetCellHeight());
    grid.SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                     bar.BtProjects->Checked());
    grid.Refresh(accounts, bar.IsTransactionFilterOn(), bar.FromDay(), bar.ToDay(), currency,
                 bar.GetTransactionStatus(), bar.IsEventFilterOn(), bar.GetEventStatus());
    // The tree's balances follow the period's end. While the panel is hidden nobody sees
    // them, so the tree takes the day when it is shown (ApplyAccountsPanel).
    if (LeftPanel->Visible())
        AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, bar.ToDay());
}

// ---- the Accounts button and menu ----------------------------------------------------------------

void TCalendarViewFrame::RebuildAccountsMenu()
{
    accountsMenu_.Rebuild(this, AccountsMenu, Ready() ? db_ : nullptr, showHiddenAccounts_, textAll_,
                          textHiddenAccounts_, [this](TObject* sender) { BtAccountsMenuClick(sender); },
                          [this](TObject*) { BtShowHiddenAccountsClick(); });
}

void TCalendarViewFrame::BtAccountsMenuClick(TObject* sender)
{
    if (bound_)
        accountsMenu_.Select(*AccountsFrame1, sender);
}

void TCalendarViewFrame::BtShowHiddenAccountsClick()
{
    showHiddenAccounts_ = !showHiddenAccounts_;
    RebuildAccountsMenu();
    if (Ready())
        AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, CalendarFiltersFrame1->ToDay());
    GetSettingsStorage().WriteInteger(kAccountsSection, kShowHiddenKey, showHiddenAccounts_ ? 1 : 0);
}

void TCalendarViewFrame::BtAccountsClick()
{
    accountsPanelVisible_ = !accountsPanelVisible_;
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
}

// ---- the panels --------------------------------------------------------------------------------

void TCalendarViewFrame::ApplyAccountsPanel()
{
    BtAccounts->SetDown(accountsPanelVisible_);
    SidePanel().Show(accountsPanelVisible_, *CalendarPanel);
    LeftSplitterMoved();
    if (accountsPanelVisible_ && Ready())
        AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, CalendarFiltersFrame1->ToDay());
}

void TCalendarViewFrame::LeftSplitterMoved()
{
    Panel1->SetWidth(PageSpacerWidth(LeftPanel->Visible(), LeftPanel->Width(), LeftSplitter->Width(),
                                     BtAccounts->Width()));
}

void TCalendarViewFrame::LeftSplitterCanResize(int& newSize, bool& accept)
{
    (void)accept;
    TAccountsSidePanel::LimitWidth(newSize);
}

TAccountsSidePanel TCalendarViewFrame::SidePanel() const { return {LeftPanel, AccountsFrame1, LeftSplitter}; }
