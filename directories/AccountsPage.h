#pragma once
// What a page with an accounts panel shares (the Transactions and Calendar pages): the
// top strip with the Accounts button (its arrow drops the Accounts menu) and a panel
// for the page's tool bar, the accounts tree at the left with its splitter, and the
// state behind them.
//
// The page builds its content panel after this part and hands it to
// PlaceAccountsPanel, which gives it its left margin. Its Init, Activate and
// SaveSettings call BindAccounts, ReadAccountsSettings / ShowAccounts and
// UnbindAccounts around its own frames.
//
// Settings: "<section>" / "AccountsPanelVisible" (written at UnbindAccounts),
// "Accounts" / "ShowHiddenAccounts" (shared with the other account lists, written at
// once from the Accounts menu), the settings store's accounts panel width (at most 400).
#include "directories/AccountsFrame.h"
#include "model/ADate.h"
#include "shell/PageFrame.h"

#include <string>
#include <vector>

class TDataBase;

class TAccountsPageFrame : public TPageFrame {
public:
    // ---- steps (tests call them as the messages and clicks would)
    void RebuildAccountsMenu();
    void BtAccountsClick();
    void BtAccountsMenuClick(vcl::TObject* sender);
    void BtShowHiddenAccountsClick();
    void LeftSplitterMoved();
    void LeftSplitterCanResize(int& newSize, bool& accept);

    bool AccountsPanelVisible() const { return accountsPanelVisible_; }
    bool ShowHiddenAccounts() const { return showHiddenAccounts_; }
    const std::u16string& Section() const { return section_; }
    // The accounts listed in the Accounts menu, in menu order.
    const std::vector<kelbo::TAccount>& MenuAccounts() const { return accountsMenu_.Accounts(); }

    static constexpr int kMaxAccountsPanelWidth = TAccountsSidePanel::kMaxWidth;

    vcl::TPanel* TopPanel = nullptr;
    vcl::TToolBar* AccountToolBar = nullptr;
    vcl::TToolButton* BtAccounts = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* FiltersPanel = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    TAccountsFrame* AccountsFrame1 = nullptr;
    vcl::TSplitter* LeftSplitter = nullptr;
    vcl::TPopupMenu* AccountsMenu = nullptr;
    vcl::TImageList* PageIcons = nullptr;

protected:
    // Builds the frame named name: its icons (the set iconSet), the top strip, the
    // tool bar's panel and the accounts panel. The panel shows by default or not.
    TAccountsPageFrame(vcl::TComponent* owner, int pageNumber, const std::u16string& name,
                       const std::u16string& iconSet, const std::u16string& section, bool panelShownByDefault);

    // The last day of the period shown: the tree's balances are taken up to it.
    virtual kelbo::ADate BalanceDay() const = 0;

    bool Ready() const;
    TAccountsSidePanel SidePanel() const;
    // Init, after the page's frames: the database, the panel's width and whether it
    // shows; the page is bound from then on.
    void BindAccounts();
    // Activate, before the tool bar: the hidden accounts flag and the panel's width.
    void ReadAccountsSettings();
    // Activate, after the tool bar: the tree rebuilds (and posts UM_REFRESH), the
    // Accounts menu follows, and UM_SIDE_PANEL shows or hides the panel.
    void ShowAccounts();
    // SaveSettings, first: writes whether the panel shows.
    void WriteAccountsSettings();
    // SaveSettings, last: the page is unbound.
    void UnbindAccounts();
    void LocalizeAccounts();
    // Shows or hides the panel beside the content, then sets the spacer's width.
    void PlaceAccountsPanel(vcl::TControl& content);

    std::u16string section_;
    TDataBase* db_ = nullptr;
    bool bound_ = false;
    bool accountsPanelVisible_ = false;
    bool showHiddenAccounts_ = false;
    TAccountsMenu accountsMenu_;
    std::u16string textHiddenAccounts_ = u"Hidden accounts";
    std::u16string textAll_ = u"<all>";

private:
    bool panelShownByDefault_ = false;
};
