/*
 * Builds and runs the part shared by pages with an accounts panel: the top strip with the Accounts
 * button and the filters panel, plus the side panel with the accounts tree and its splitter.
 * BindAccounts and UnbindAccounts set the database and the bound flag, which Ready combines with
 * an open database. Panel visibility and the hidden-accounts flag live in the settings store.
 * Toggling the panel only flips a flag and posts UM_SIDE_PANEL; the page then calls
 * PlaceAccountsPanel, which also resets the spacer width.
 */
#include "directories/AccountsPage.h"

#include "listview/SharedImages.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

using namespace vcl;

namespace {

// Height of the top strip; the side panel is built starting below it.
constexpr int kTopHeight = 48;
// Margin of the filters panel on every side.
constexpr int kGap = 8;
const std::u16string kAccountsSection = u"Accounts";
const std::u16string kShowHiddenKey = u"ShowHiddenAccounts";
const std::u16string kPanelVisibleKey = u"AccountsPanelVisible";

} // namespace

TAccountsPageFrame::TAccountsPageFrame(TComponent* owner, int pageNumber, const std::u16string& name,
                                       const std::u16string& iconSet, const std::u16string& section,
                                       bool panelShownByDefault)
    : TPageFrame(owner, pageNumber), section_(section), accountsPanelVisible_(panelShownByDefault),
      panelShownByDefault_(panelShownByDefault)
{
    SetName(name);

    PageIcons = TImageList::FromIconSet(this, u"PageIcons", iconSet);

    AccountsMenu = new TPopupMenu(this);
    AccountsMenu->SetName(u"AccountsMenu");

    // ---- the top strip: Accounts button, spacer, the panel of the page's tool bar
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

    // ---- the accounts tree at the left; the page's content fills the rest
    const TAccountsSidePanel side = TAccountsSidePanel::Build(*this, kTopHeight, [this] { LeftSplitterMoved(); });
    LeftPanel = side.panel;
    AccountsFrame1 = side.tree;
    LeftSplitter = side.splitter;
    // Every splitter drag passes through LeftSplitterCanResize, which caps the width at the side
    // panel's maximum.
    LeftSplitter->OnCanResize = [this](TObject*, int& size, bool& accept) { LeftSplitterCanResize(size, accept); };
}

// Both are needed: a bound page whose database is closed counts as not ready.
bool TAccountsPageFrame::Ready() const { return bound_ && db_ && db_->IsOpen(); }

// A fresh view of the three controls on each call; it owns none of them.
TAccountsSidePanel TAccountsPageFrame::SidePanel() const { return {LeftPanel, AccountsFrame1, LeftSplitter}; }

void TAccountsPageFrame::BindAccounts()
{
    db_ = &GetDatabase();
    SidePanel().ReadWidth();
    // Kept per page section as 1 or 0; a missing key takes the page's default, and any stored
    // value other than 1 means hidden.
    accountsPanelVisible_ =
        GetSettingsStorage().ReadInteger(section_, kPanelVisibleKey, panelShownByDefault_ ? 1 : 0) == 1;
    AccountsMenu->SetImages(GetSmallEntryIcons());
    bound_ = true;
}

void TAccountsPageFrame::ReadAccountsSettings()
{
    // The shared key is read again at each activation; only a stored 1 turns hidden accounts on.
    showHiddenAccounts_ = GetSettingsStorage().ReadInteger(kAccountsSection, kShowHiddenKey, 0) == 1;
    SidePanel().ReadWidth();
}

void TAccountsPageFrame::ShowAccounts()
{
    AccountsFrame1->SetShowHiddenAccounts(showHiddenAccounts_);
    RebuildAccountsMenu();
    // Posted, so the panel is shown or hidden only once the page handles the message, after this
    // call returns.
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
}

void TAccountsPageFrame::WriteAccountsSettings()
{
    GetSettingsStorage().WriteInteger(section_, kPanelVisibleKey, accountsPanelVisible_ ? 1 : 0);
}

void TAccountsPageFrame::UnbindAccounts()
{
    db_ = nullptr;
    bound_ = false;
}

void TAccountsPageFrame::LocalizeAccounts()
{
    BtAccounts->SetCaption(Translate(1005, u"Accounts"));
    textHiddenAccounts_ = Translate(23019, u"Hidden accounts");
    textAll_ = Translate(18021, u"<all>");
}

// ---- the Accounts button and menu ----------------------------------------------------------------

void TAccountsPageFrame::RebuildAccountsMenu()
{
    // When the page is not ready, the menu is filled without a database.
    accountsMenu_.Rebuild(this, AccountsMenu, Ready() ? db_ : nullptr, showHiddenAccounts_, textAll_,
                          textHiddenAccounts_, [this](TObject* sender) { BtAccountsMenuClick(sender); },
                          [this](TObject*) { BtShowHiddenAccountsClick(); });
}

void TAccountsPageFrame::BtAccountsMenuClick(TObject* sender)
{
    // Clicks before binding do nothing.
    if (bound_)
        accountsMenu_.Select(*AccountsFrame1, sender);
}

void TAccountsPageFrame::BtShowHiddenAccountsClick()
{
    showHiddenAccounts_ = !showHiddenAccounts_;
    // The menu is rebuilt first so its check mark follows the new flag. The tree rebuilds only
    // when ready, but the flag is stored either way.
    RebuildAccountsMenu();
    if (Ready())
        AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, BalanceDay());
    GetSettingsStorage().WriteInteger(kAccountsSection, kShowHiddenKey, showHiddenAccounts_ ? 1 : 0);
}

void TAccountsPageFrame::BtAccountsClick()
{
    accountsPanelVisible_ = !accountsPanelVisible_;
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
}

// ---- the panel --------------------------------------------------------------------------------

void TAccountsPageFrame::PlaceAccountsPanel(TControl& content)
{
    SidePanel().Show(accountsPanelVisible_, content);
    LeftSplitterMoved();
}

void TAccountsPageFrame::LeftSplitterMoved()
{
    // The spacer's width follows the panel's visibility and widths, so the tool bar lines up with
    // the content.
    Panel1->SetWidth(PageSpacerWidth(LeftPanel->Visible(), LeftPanel->Width(), LeftSplitter->Width(),
                                     BtAccounts->Width()));
}

void TAccountsPageFrame::LeftSplitterCanResize(int& newSize, bool& accept)
{
    (void)accept;
    TAccountsSidePanel::LimitWidth(newSize);
}
