#include "transactions/TransactionsPage.h"

#include "listview/SharedImages.h"
#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Printers.h"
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

TTransactionsViewFrame::TTransactionsViewFrame(TComponent* owner) : TPageFrame(owner, pgTransactions)
{
    SetName(u"TransactionsViewFrame");

    PageIcons = new TImageList(this, 16, 16);
    PageIcons->SetName(u"PageIcons");
    PageIcons->LoadIconSet(u"TransactionsPageIcons");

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
    FrameTransactionsFilters1 = new TFrameTransactionsFilters(this);
    FrameTransactionsFilters1->SetParent(FiltersPanel);
    FrameTransactionsFilters1->SetAlign(TAlign::alClient);

    // ---- the accounts tree at the left, the list filling the rest
    const TAccountsSidePanel side = TAccountsSidePanel::Build(*this, kTopHeight, [this] { LeftSplitterMoved(); });
    LeftPanel = side.panel;
    AccountsFrame1 = side.tree;
    LeftSplitter = side.splitter;
    LeftSplitter->OnCanResize = [this](TObject*, int& size, bool& accept) { LeftSplitterCanResize(size, accept); };

    TransactionsPanel = NewPagePanel(this, this, u"TransactionsPanel");
    TransactionsPanel->SetAlign(TAlign::alClient);
    TransactionsPanel->SetAlignWithMargins(true);
    TransactionsPanel->SetMargins(0, 0, kGap, kGap);
    TransactionsFrame1 = new TTransactionsFrame(this);
    TransactionsFrame1->SetParent(TransactionsPanel);
    TransactionsFrame1->SetAlign(TAlign::alClient);
}

bool TTransactionsViewFrame::Ready() const { return bound_ && db_ && db_->IsOpen(); }

void TTransactionsViewFrame::Init()
{
    if (bound_)
        return;
    section_ = u"TransactionsFrame";
    db_ = &GetDatabase();
    FrameTransactionsFilters1->Init(Handle(), section_, true);
    AccountsFrame1->Init(Handle());
    TransactionsFrame1->Init(Handle(), section_, false, false, false, false);
    SidePanel().ReadWidth();
    accountsPanelVisible_ = GetSettingsStorage().ReadInteger(section_, kPanelVisibleKey, 1) == 1;
    AccountsMenu->SetImages(GetSmallEntryIcons());
    bound_ = true;
}

void TTransactionsViewFrame::Localize()
{
    BtAccounts->SetCaption(Translate(1005, u"Accounts"));
    textHiddenAccounts_ = Translate(23019, u"Hidden accounts");
    textAll_ = Translate(18021, u"<all>");
    FrameTransactionsFilters1->Localize();
    AccountsFrame1->Localize();
    TransactionsFrame1->Localize();
}

void TTransactionsViewFrame::Activate()
{
    if (!Ready())
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    showHiddenAccounts_ = settings.ReadInteger(kAccountsSection, kShowHiddenKey, 0) == 1;
    SidePanel().ReadWidth();
    FrameTransactionsFilters1->Reload();
    // The tree rebuilds and posts UM_REFRESH: the first fill of the list comes from there.
    AccountsFrame1->SetShowHiddenAccounts(showHiddenAccounts_);
    RebuildAccountsMenu();
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
    if (TransactionsFrame1->TransactionsTreeView->CanFocus())
        TransactionsFrame1->TransactionsTreeView->SetFocus();
}

void TTransactionsViewFrame::HandleAction(int command)
{
    TransactionsFrame1->ExecuteCommand(command);
    FrameTransactionsFilters1->HandleAction(command);
}

void TTransactionsViewFrame::Print()
{
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    if (!dialog->Execute())
        return;
    VTUtils::VTPrintDocument(Translate(1048, u"Kelbo Personal Finance report"), Font().Name(), false,
                             [this](int& y, int m) { TransactionsFrame1->PrintList(y, m); });
}

void TTransactionsViewFrame::SaveSettings()
{
    if (!bound_)
        return;
    GetSettingsStorage().WriteInteger(section_, kPanelVisibleKey, accountsPanelVisible_ ? 1 : 0);
    FrameTransactionsFilters1->Release();
    AccountsFrame1->Detach();
    TransactionsFrame1->Detach();
    db_ = nullptr;
    bound_ = false;
}

void TTransactionsViewFrame::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_SIDE_PANEL: ApplyAccountsPanel(); return;
    case UM_CUSTOMIZE_COLUMNS:
        if (bound_)
            TransactionsFrame1->CustomizeColumns();
        return;
    case UM_SELECTION_SUMMARY: FrameTransactionsFilters1->SetTotalText(TransactionsFrame1->SelectionSumText()); return;
    case UM_REFRESH: Refresh(); return;
    case UM_SHOW_FILTERS:
        TransactionsFrame1->ShowFilterPanel(message.LParam == 1);
        PostMessage(Handle(), UM_REFRESH, 0, 0);
        return;
    case UM_SHOW_ACTIONS: TransactionsFrame1->ShowButtonsPanel(message.LParam == 1); return;
    default: TPageFrame::Dispatch(message);
    }
}

void TTransactionsViewFrame::Refresh()
{
    if (!Ready())
        return;
    TFrameTransactionsFilters& bar = *FrameTransactionsFilters1;
    uint64_t currency = 0;
    std::set<uint64_t> accounts;
    AccountsFrame1->GetSelection(currency, accounts);
    TTransactionsFrame& list = *TransactionsFrame1;
    list.SetGroupRows(false, bar.BtIncomeExpense->Checked(), bar.BtTransfers->Checked(), bar.BtLoans->Checked(),
                      bar.BtTotal->Checked(), bar.BtFutureTransactions->Checked());
    list.SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                     bar.BtProjects->Checked(), bar.BtSplit->Checked(), bar.BtGroupByName->Checked());
    list.ReloadFromFilters(std::move(accounts), bar.IsStatusFilterActive(), bar.FromDay(), bar.ToDay(), currency,
                           bar.GetStatusFilter());
    AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, bar.ToDay());
}

void TTransactionsViewFrame::RebuildAccountsMenu()
{
    accountsMenu_.Rebuild(this, AccountsMenu, Ready() ? db_ : nullptr, showHiddenAccounts_, textAll_,
                          textHiddenAccounts_, [this](TObject* sender) { BtAccountsMenuClick(sender); },
                          [this](TObject*) { BtShowHiddenAccountsClick(); });
}

void TTransactionsViewFrame::BtAccountsMenuClick(TObject* sender)
{
    if (bound_)
        accountsMenu_.Select(*AccountsFrame1, sender);
}

void TTransactionsViewFrame::BtShowHiddenAccountsClick()
{
    showHiddenAccounts_ = !showHiddenAccounts_;
    RebuildAccountsMenu();
    if (Ready())
        AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, FrameTransactionsFilters1->ToDay());
    GetSettingsStorage().WriteInteger(kAccountsSection, kShowHiddenKey, showHiddenAccounts_ ? 1 : 0);
}

void TTransactionsViewFrame::BtAccountsClick()
{
    accountsPanelVisible_ = !accountsPanelVisible_;
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
}

void TTransactionsViewFrame::ApplyAccountsPanel()
{
    BtAccounts->SetDown(accountsPanelVisible_);
    LayoutAccountsPanel();
}

void TTransactionsViewFrame::LayoutAccountsPanel()
{
    SidePanel().Show(accountsPanelVisible_, *TransactionsPanel);
    LeftSplitterMoved();
}

void TTransactionsViewFrame::LeftSplitterMoved()
{
    Panel1->SetWidth(PageSpacerWidth(LeftPanel->Visible(), LeftPanel->Width(), LeftSplitter->Width(),
                                     BtAccounts->Width()));
}

void TTransactionsViewFrame::LeftSplitterCanResize(int& newSize, bool& accept)
{
    (void)accept;
    TAccountsSidePanel::LimitWidth(newSize);
}

TAccountsSidePanel TTransactionsViewFrame::SidePanel() const { return {LeftPanel, AccountsFrame1, LeftSplitter}; }
