// The accounts panel: rebuilding the rows from the balance query with group and
// overall totals, the selection the host reads, drawing and the balance card.
#include "directories/AccountsFrame.h"
#include "directories/AccountEditors.h"
#include "listview/VTPaint.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "shell/PageFrame.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>

using namespace vcl;

namespace {
// Group rows are drawn shorter than account and top rows; AccountsTreeMeasureItem picks between
// the two heights, and kRowHeight is also the tree's default node height.
constexpr int kGroupHeight = 31;
constexpr int kRowHeight = 39;
constexpr TColor kSelected = RGB(102, 167, 232);
constexpr TColor kGroupBackground = RGB(246, 246, 246);
constexpr TColor kGroupText = RGB(112, 112, 112);
constexpr TColor kRowText = RGB(32, 32, 32);
constexpr TColor kLine = RGB(221, 221, 221);
constexpr TColor kNegative = RGB(128, 0, 0);
constexpr TColor kPositive = RGB(0, 51, 0);
constexpr TColor kSecondLine = RGB(128, 128, 128);
constexpr TColor kSecondLineSelected = RGB(224, 224, 224);
constexpr TColor kHintFrame = RGB(118, 118, 118);
constexpr TColor kHintBottom = RGB(228, 229, 240);
constexpr TColor kHintNegative = RGB(153, 0, 0);
constexpr TColor kHintPositive = RGB(0, 68, 0);
// Amounts this close to zero count as zero when choosing a colour.
constexpr double kZeroBand = 0.0005;

// One line of text from (left, top) that ends with an ellipsis where it would run
// past right (a long account name must not run into its amount).
void FittedText(TCanvas& c, int left, int top, int right, int bottom, const std::u16string& text)
{
    // std::max keeps the box from turning inside out when the amount leaves less room than the
    // caption's left edge: with left 40 and right 30 the box becomes 40..40, so nothing is drawn.
    TRect r = Rect(left, top, std::max(left, right), std::max(top, bottom));
    c.DrawText(text, r, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}
} // namespace

// Only builds the tree and wires its events; no data is shown until Init binds the database and a
// Rebuild fills the rows.
TAccountsFrame::TAccountsFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"AccountsFrame");
    SetBounds(0, 0, 250, 400);

    SmallIcons = TImageList::FromIconSet(this, u"SmallIcons", u"AccountHintIcons");

    AccountsTree = new vt::TVirtualDrawTree(this);
    AccountsTree->SetName(u"AccountsTree");
    AccountsTree->SetParent(this);
    AccountsTree->SetAlignWithMargins(true);
    AccountsTree->SetMargins(0, 0, 0, 8);
    AccountsTree->SetAlign(TAlign::alClient);
    // Each node carries an AccountTreeNode, read back through Node(); the tree's own key per node
    // is kept equal to the row's key by FindOrAddChild and FollowRenames.
    AccountsTree->SetNodeDataType<AccountTreeNode>();
    AccountsTree->SetDefaultNodeHeight(kRowHeight);
    AccountsTree->Header().SetOptions(0);
    AccountsTree->SetIndent(0);
    AccountsTree->SetMargin(0);
    // Several rows can be selected at once (GetSelection merges them); the tree does not draw the
    // selection itself, because AccountsTreeDrawNode paints the selected colour.
    AccountsTree->SetSelectionOptions(vt::toMultiSelect | vt::toFullRowSelect | vt::toRightClickSelect |
                                      vt::toDisableDrawSelection);
    AccountsTree->SetPaintOptions(vt::toHideFocusRect | vt::toThemeAware);
    // toVariableNodeHeight makes the tree ask OnMeasureItem for every node, which is how group
    // rows get their shorter height.
    AccountsTree->SetMiscOptions(vt::toToggleOnDblClick | vt::toVariableNodeHeight | vt::toWheelPanning);
    AccountsTree->SetHintMode(vt::TVTHintMode::hmHint);
    AccountsTree->SetShowHint(true);

    AccountsTree->OnDrawNode = [this](vt::TBaseVirtualTree*, const vt::TVTPaintInfo& info) { AccountsTreeDrawNode(info); };
    AccountsTree->OnMeasureItem = [this](vt::TBaseVirtualTree*, TCanvas*, vt::PVirtualNode node, int& height) {
        AccountsTreeMeasureItem(node, height);
    };
    // SortTree in Rebuild uses this comparison, so siblings end up ordered by their stored
    // position.
    AccountsTree->OnCompareNodes = [this](vt::TBaseVirtualTree*, vt::PVirtualNode a, vt::PVirtualNode b, int,
                                          int& result) { AccountsTreeCompareNodes(a, b, result); };
    // Expanding or collapsing a group is written back to the database through
    // AccountsTreeExpandedChanged, except while quiet_ is raised during a rebuild.
    AccountsTree->OnExpanded = [this](vt::TBaseVirtualTree*, vt::PVirtualNode node) {
        AccountsTreeExpandedChanged(node, true);
    };
    AccountsTree->OnCollapsed = [this](vt::TBaseVirtualTree*, vt::PVirtualNode node) {
        AccountsTreeExpandedChanged(node, false);
    };
    // Focus changes and key releases both send UM_TOGGLE to the frame itself; Dispatch turns that
    // into a posted refresh for the host.
    AccountsTree->OnFocusChanged = [this](vt::TBaseVirtualTree*, vt::PVirtualNode, int) { AccountsTreeFocusChanged(); };
    AccountsTree->OnKeyUp = [this](TObject*, WORD&, TShiftState) { AccountsTreeKeyUp(); };
    AccountsTree->OnDblClick = [this](TObject*) { AccountsTreeDblClick(); };
    AccountsTree->OnGetHintSize = [this](vt::TBaseVirtualTree*, vt::PVirtualNode node, int, TRect& r) {
        AccountsTreeGetHintSize(node, r);
    };
    // The hint is only drawn when the tree supplies a canvas.
    AccountsTree->OnDrawHint = [this](vt::TBaseVirtualTree*, TCanvas* canvas, vt::PVirtualNode node, const TRect& r,
                                      int) {
        if (canvas)
            AccountsTreeDrawHint(*canvas, node, r);
    };
}

TAccountsFrame::~TAccountsFrame() = default;

// ---- hosts ---------------------------------------------------------------------------

void TAccountsFrame::Init(HWND host)
{
    // A second Init while bound is ignored; Detach has to run before the frame can be bound to
    // another host.
    if (bound_)
        return;
    host_ = host;
    db_ = &GetDatabase();
    largeIcons_ = LargeEntryIcons();
    // Localize runs before bound_ is set, so the captions exist before the first Rebuild can use
    // topCaption_.
    Localize();
    bound_ = true;
}

void TAccountsFrame::Localize()
{
    AccountsTree->Font().SetName(GetUiFontName());
    AccountsTree->Font().SetSize(GetSettingsStorage().FontSize);
    topCaption_ = Translate(1076, u"Overall balance");
    textClearedBalance_ = Translate(35480, u"Cleared balance");
    textFuture_ = Translate(23035, u"Future transactions");
    textUncleared_ = Translate(2066, u"Uncleared");
    // The top row has key 0; when it already exists its caption is replaced in place, without a
    // rebuild.
    if (vt::PVirtualNode top = FindNode(0)) {
        Node(top)->caption = topCaption_;
        AccountsTree->InvalidateNode(top);
    }
}

void TAccountsFrame::Detach()
{
    // After Detach, db_ is null, so Rebuild does nothing, Amount returns empty text and
    // DefaultCurrency returns 0, while the rows already in the tree stay.
    if (!bound_)
        return;
    db_ = nullptr;
    largeIcons_ = nullptr;
    bound_ = false;
}

void TAccountsFrame::SetShowHiddenAccounts(bool show)
{
    if (!bound_)
        return;
    // Rebuild(true) always notifies the host, since hiding or showing accounts changes which ids
    // GetSelection returns.
    showHidden_ = show;
    Rebuild(true);
}

void TAccountsFrame::SetBalanceOptions(bool showHidden, kelbo::ADate balanceDay)
{
    // The host is notified only when the hidden flag changed; a new balance day alone rebuilds the
    // amounts quietly. Rebuild itself returns early when the frame is not bound.
    const bool changed = showHidden != showHidden_;
    showHidden_ = showHidden;
    balanceDay_ = balanceDay;
    Rebuild(changed);
}

void TAccountsFrame::NotifyHost()
{
    // PostMessage queues the refresh instead of calling the host directly; nothing is posted while
    // unbound.
    if (bound_)
        PostMessage(host_, UM_REFRESH, 1, 1);
}

void TAccountsFrame::Dispatch(TMessage& message)
{
    // UM_TOGGLE comes from the frame's own focus and key handlers and is consumed here; every
    // other message goes to the base frame.
    if (message.Msg == UM_TOGGLE) {
        NotifyHost();
        return;
    }
    TFrame::Dispatch(message);
}

AccountTreeNode* TAccountsFrame::Node(vt::PVirtualNode node) const
{
    // Null in, null out, so callers may pass FocusedNode() or a missing node straight through.
    return node ? AccountsTree->GetNodeData<AccountTreeNode>(node) : nullptr;
}

vt::PVirtualNode TAccountsFrame::FindNode(uint64_t key) const
{
    // Walks every node in tree order and returns the first match; rows not marked used are
    // skipped, so during a rebuild only rows met again by that fill can be found.
    for (vt::PVirtualNode n = AccountsTree->GetFirst(); n; n = AccountsTree->GetNext(n)) {
        const AccountTreeNode* row = Node(n);
        if (row->used && row->key == key)
            return n;
    }
    return nullptr;
}

// 0 when no database is bound.
uint64_t TAccountsFrame::DefaultCurrency() const { return db_ ? db_->DefaultCurrencyId : 0; }

bool TAccountsFrame::Listed(const kelbo::TAccount& account) const { return account.shown != 0 || showHidden_; }

std::u16string TAccountsFrame::Amount(double value, uint64_t currency, bool withSymbol) const
{
    // Empty text when no database is bound, so drawing before Init shows no amounts.
    return db_ ? db_->FormatAmount(value, currency, withSymbol) : std::u16string();
}

// ---- rebuilding ------------------------------------------------------------------------

vt::PVirtualNode TAccountsFrame::FindOrAddChild(vt::PVirtualNode parent, uint64_t key)
{
    // Reusing the existing child of the same key keeps that node's selection, expansion and scroll
    // place across rebuilds; only a new node gets its key set, in both the tree and the row data.
    vt::PVirtualNode node = AccountsTree->FindChildByKey(parent, key);
    if (!node) {
        node = AccountsTree->AddChild(parent);
        AccountsTree->SetNodeKey(node, key);
        Node(node)->key = key;
    }
    // Marking the node used is what saves it from DeleteUnusedNodes at the end of the fill.
    Node(node)->used = 1;
    return node;
}

void TAccountsFrame::ClearUsedMarks()
{
    // Starts the mark-and-sweep of a rebuild: every row is unmarked, and FindOrAddChild marks
    // again each row the new data still contains.
    for (vt::PVirtualNode n = AccountsTree->GetFirst(); n; n = AccountsTree->GetNext(n))
        Node(n)->used = 0;
}

void TAccountsFrame::DeleteUnusedNodes()
{
    vt::PVirtualNode n = AccountsTree->GetFirst();
    while (n) {
        if (!Node(n)->used) {
            // Deleting a node removes its whole subtree, so the next node is taken with its
            // children skipped; for an unused group with two accounts the walk goes on at the
            // group's next sibling.
            vt::PVirtualNode next = AccountsTree->GetNextInSubtree(n, nullptr, true);
            AccountsTree->DeleteNode(n);
            n = next;
        } else {
            n = AccountsTree->GetNext(n);
        }
    }
}

void TAccountsFrame::Rebuild(bool notify)
{
    if (!bound_ || !db_)
        return;
    // Keys are brought up to date first, so the node keys match the ids the fresh queries return.
    FollowRenames();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // The remembered selection is taken as a copy and applied row by row with SetSelected while
    // the rows are filled.
    const std::set<uint64_t> remembered = settings.AccountsTreeSelection;
    hasHidden_ = false;
    accounts_.clear();
    groups_.clear();
    db_->GetAccountBalances(accounts_, 1, 1, balanceDay_);
    db_->GetAccGroupsSorted(groups_);

    // quiet_ silences the focus, key and expand handlers during the fill, and it is a counter, so
    // nested raises are allowed; BeginUpdate holds back painting until EndUpdate.
    ++quiet_;
    AccountsTree->BeginUpdate();
    ClearUsedMarks();

    const uint64_t topCurrency = DefaultCurrency();
    // The top row is reset on every rebuild because its totals are summed afresh from the accounts
    // below.
    vt::PVirtualNode top = FindOrAddChild(nullptr, 0);
    AccountTreeNode* topRow = Node(top);
    topRow->kind = ankTop;
    topRow->position = 0;
    topRow->currency = topCurrency;
    topRow->icon = 0;
    topRow->balance = topRow->futureChange = topRow->unclearedChange = topRow->hiddenTotal = 0.0;
    topRow->caption = topCaption_;
    topRow->secondLine.clear();
    AccountsTree->SetSelected(top, remembered.count(0) != 0);

    // Group totals start at zero here and are summed later from their children in
    // NumberNodesAndSumGroups, in the group's currency.
    for (const kelbo::TAccGroup& g : groups_) {
        vt::PVirtualNode node = FindOrAddChild(top, g.Id());
        AccountTreeNode* row = Node(node);
        row->kind = ankGroup;
        row->position = static_cast<int32_t>(g.position);
        row->currency = g.currencyId;
        row->icon = g.icon;
        row->balance = row->futureChange = row->unclearedChange = 0.0;
        row->caption = g.name;
        row->secondLine = g.comment;
        AccountsTree->SetSelected(node, remembered.count(g.Id()) != 0);
    }

    for (const kelbo::TAccount& a : accounts_) {
        // The rate converts the account's currency to the default currency, in which the top row's
        // totals are kept.
        const double rate = db_->GetExRate(a.currencyId, topCurrency);
        // An account that is not listed gets no row; only its cleared balance goes into the top
        // row's hidden total, and hasHidden_ gives the top row its second line.
        if (!Listed(a)) {
            topRow->secondLine = Translate(23019, u"Hidden accounts");
            topRow->hiddenTotal += a.ClearedBalance * rate;
            hasHidden_ = true;
            continue;
        }
        // The uncleared change is the gap between the full and the cleared balance: with Balance
        // 120 and ClearedBalance 100 it is 20.
        const double future = a.PlannedIncome + a.PlannedExpense;
        const double uncleared = a.Balance - a.ClearedBalance;
        topRow->balance += a.ClearedBalance * rate;
        topRow->futureChange += future * rate;
        topRow->unclearedChange += uncleared * rate;
        // Group rows hang from the top node; a missing group puts the account there.
        vt::PVirtualNode parent = a.groupId != 0 ? AccountsTree->FindChildByKey(top, a.groupId) : nullptr;
        // A group node found by key may be a stale one not met by this fill (its group is gone),
        // or may not be a group at all; either way the account hangs from the top row instead.
        if (!parent || !Node(parent)->used || Node(parent)->kind != ankGroup)
            parent = top;
        // When an account changed group, a new node is made under the new parent; the old node
        // stays unmarked and is swept away below.
        vt::PVirtualNode node = FindOrAddChild(parent, a.Id());
        AccountTreeNode* row = Node(node);
        row->kind = ankAccount;
        row->position = static_cast<int32_t>(a.position);
        row->currency = a.currencyId;
        row->icon = a.icon;
        row->balance = a.ClearedBalance;
        row->futureChange = future;
        row->unclearedChange = uncleared;
        row->caption = a.name;
        row->secondLine = a.comment;
        AccountsTree->SetSelected(node, remembered.count(a.Id()) != 0);
    }

    // Groups left without a listed account disappear, as do removed rows and the old
    // rows of accounts that changed group.
    for (vt::PVirtualNode g = AccountsTree->GetFirstChild(top); g; g = AccountsTree->GetNextSibling(g)) {
        AccountTreeNode* row = Node(g);
        if (row->kind != ankGroup || !row->used)
            continue;
        bool any = false;
        // The inner walk stops at the first used child.
        for (vt::PVirtualNode c = AccountsTree->GetFirstChild(g); c && !any; c = AccountsTree->GetNextSibling(c))
            any = Node(c)->used != 0;
        row->used = any ? 1 : 0;
    }
    // Removes every row left unmarked, together with its subtree.
    DeleteUnusedNodes();

    // Sorting uses the stored positions; NumberNodesAndSumGroups then replaces them with
    // consecutive numbers in display order.
    AccountsTree->SortTree(0, vt::TSortDirection::sdAscending);
    // Numbering is post-order from 1: with group G holding A and B, then account C under the top
    // row, A=1, B=2, G=3, C=4 and top=5.
    int32_t counter = 1;
    NumberNodesAndSumGroups(nullptr, counter);
    // The top row is always expanded; each group's state was set during numbering.
    AccountsTree->SetExpanded(top, true);
    AccountsTree->EndUpdate();

    bool notifyNow = notify;
    // The remembered rows may be gone (removed, hidden, or from another file): the focused account
    // stored in the database is tried, then the top row, and the host learns of any focus move.
    if (AccountsTree->SelectedCount() == 0) {
        // The remembered row may be gone (removed, hidden, or from another file): the
        // top row is selected instead, and the host always learns of the change.
        uint64_t key = db_->FocusedAccountId;
        if (!FindNode(key))
            key = 0;
        const vt::PVirtualNode before = AccountsTree->FocusedNode();
        SelectAccount(key);
        notifyNow = notifyNow || AccountsTree->FocusedNode() != before;
    }
    // quiet_ is dropped only after the fallback selection, so SelectAccount's focus change sends
    // no UM_TOGGLE and the host is notified at most once, just below.
    --quiet_;
    AccountsTree->Invalidate();
    if (notifyNow)
        NotifyHost();
}

void TAccountsFrame::FollowRenames()
{
    // Rows keep the ids of the accounts and groups they show: an account or group that
    // a merge renamed (another writer had saved an entry under its id) keeps its row,
    // and the other writer's entry gets a row of its own at the next rebuild.
    if (!db_ || db_->RenameGeneration() == renames_)
        return;
    for (vt::PVirtualNode n = AccountsTree->GetFirst(); n; n = AccountsTree->GetNext(n)) {
        AccountTreeNode* row = Node(n);
        // Maps a key saved under generation renames_ to its current id; keys without a rename come
        // back unchanged.
        const uint64_t key = db_->FollowRenames(row->key, renames_);
        if (key != row->key) {
            row->key = key;
            AccountsTree->SetNodeKey(n, key);
        }
    }
    // accounts_ is updated too, because GetSelection matches group keys against the accounts'
    // groupId.
    for (kelbo::TAccount& a : accounts_)
        a.VisitAsPart([this](uint64_t& id) { id = db_->FollowRenames(id, renames_); });
    // Recording the generation makes the next call return at once until another rename happens.
    renames_ = db_->RenameGeneration();
}

void TAccountsFrame::NumberNodesAndSumGroups(vt::PVirtualNode parent, int32_t& counter)
{
    // Called with null for the tree root; Node(null) is null, so nothing is summed into a parent
    // at that level.
    AccountTreeNode* parentRow = Node(parent);
    for (vt::PVirtualNode child = AccountsTree->GetFirstChild(parent); child;
         child = AccountsTree->GetNextSibling(child)) {
        // Children are handled first, so an account is numbered before its group, and the group is
        // complete before it adds itself to its own parent.
        NumberNodesAndSumGroups(child, counter);
        AccountTreeNode* row = Node(child);
        row->position = counter++;
        if (row->kind == ankGroup) {
            bool expanded = false;
            // The stored group's expanded flag is the default, and GetSortOrder may replace it
            // with the user's own flag, which it returns through the reference; a key that is not
            // a stored group leaves the group collapsed.
            const kelbo::TBaseEntry* stored = db_->FindEntry(row->key, kelbo::kPartDirectories);
            if (stored && stored->ClassCode() == kelbo::kAccGroupCode) {
                uint32_t position = 0;
                uint8_t flag = static_cast<const kelbo::TAccGroup*>(stored)->expanded;
                db_->GetSortOrder(row->key, position, flag);
                expanded = flag != 0;
            }
            // This runs while quiet_ is raised, so it is not written back by
            // AccountsTreeExpandedChanged.
            AccountsTree->SetExpanded(child, expanded);
        }
        // Only groups sum their children, converted to the group's currency: an account of 100 at
        // rate 0.5 adds 50; the top row's totals come from the accounts loop in Rebuild instead.
        if (parentRow && parentRow->kind == ankGroup) {
            const double rate = db_->GetExRate(row->currency, parentRow->currency);
            parentRow->balance += row->balance * rate;
            parentRow->futureChange += row->futureChange * rate;
            parentRow->unclearedChange += row->unclearedChange * rate;
        }
    }
}

// ---- selection -----------------------------------------------------------------------

void TAccountsFrame::SelectAccount(uint64_t key)
{
    FollowRenames();
    // The selection is cleared first, so an unknown key leaves nothing selected and the focus
    // where it was.
    AccountsTree->ClearSelection();
    vt::PVirtualNode node = FindNode(key);
    if (!node)
        return;
    AccountsTree->SetSelected(node, true);
    AccountsTree->SetFocusedNode(node);
    AccountsTree->ScrollIntoView(node, false);
}

std::vector<vt::PVirtualNode> TAccountsFrame::CollectSelectedNodes() const
{
    std::vector<vt::PVirtualNode> nodes;
    // Tree order, so the top row, when selected, always comes first.
    for (vt::PVirtualNode n = AccountsTree->GetFirst(); n; n = AccountsTree->GetNext(n))
        if (AccountsTree->Selected(n))
            nodes.push_back(n);
    return nodes;
}

void TAccountsFrame::GetSelection(uint64_t& displayCurrency, std::set<uint64_t>& accountIds)
{
    // The outputs are reset before the bound check, so an unbound frame returns the default
    // currency and no ids.
    accountIds.clear();
    displayCurrency = DefaultCurrency();
    if (!bound_)
        return;
    FollowRenames();
    std::set<uint64_t> remembered;
    std::set<uint64_t> currencies;
    for (vt::PVirtualNode n : CollectSelectedNodes()) {
        const AccountTreeNode* row = Node(n);
        remembered.insert(row->key);
        // A selected top row means all accounts: the ids are cleared and the loop stops, and since
        // the top row comes first, only key 0 is remembered.
        if (row->kind == ankTop) {
            accountIds.clear();
            break;
        }
        // A group stands for its listed accounts, looked up in accounts_ rather than among its
        // tree children.
        if (row->kind == ankGroup) {
            currencies.insert(row->currency);
            for (const kelbo::TAccount& a : accounts_)
                if (a.groupId == row->key && Listed(a))
                    accountIds.insert(a.Id());
        } else {
            accountIds.insert(row->key);
            currencies.insert(row->currency);
        }
    }
    // Saved for the next Rebuild, which selects these keys again.
    GetSettingsStorage().AccountsTreeSelection = remembered;
    // No ids, because of the top row or because the selected groups hold no listed account, means
    // every listed account.
    if (accountIds.empty())
        for (const kelbo::TAccount& a : accounts_)
            if (Listed(a))
                accountIds.insert(a.Id());
    // Amounts are shown in the selection's currency only when every selected account and group
    // shares one; a mix falls back to the default currency.
    if (currencies.size() == 1)
        displayCurrency = *currencies.begin();
    if (const AccountTreeNode* focused = Node(AccountsTree->FocusedNode()))
        db_->FocusedAccountId = focused->key;
}

// ---- events --------------------------------------------------------------------------

void TAccountsFrame::AccountsTreeCompareNodes(vt::PVirtualNode a, vt::PVirtualNode b, int& result)
{
    const int32_t pa = Node(a)->position, pb = Node(b)->position;
    // Equal positions compare as 0.
    result = pa < pb ? -1 : (pa > pb ? 1 : 0);
}

void TAccountsFrame::AccountsTreeExpandedChanged(vt::PVirtualNode node, bool expanded)
{
    const AccountTreeNode* row = Node(node);
    // Ignored during a rebuild (quiet_) and for rows that are not groups.
    if (quiet_ || !db_ || !row || row->kind != ankGroup)
        return;
    // The group's current position is saved along with the flag.
    db_->SetSortOrder(row->key, static_cast<uint32_t>(row->position), expanded ? 1 : 0);
}

void TAccountsFrame::AccountsTreeFocusChanged()
{
    // SendMessage is handled at once by this frame's Dispatch, which posts the refresh to the
    // host.
    if (!quiet_)
        SendMessage(Handle(), UM_TOGGLE, 0, 0);
}

void TAccountsFrame::AccountsTreeKeyUp()
{
    if (!quiet_)
        SendMessage(Handle(), UM_TOGGLE, 0, 0);
}

void TAccountsFrame::AccountsTreeDblClick()
{
    const AccountTreeNode* row = Node(AccountsTree->FocusedNode());
    // Only account rows open the editor; the top row and groups do nothing.
    if (!bound_ || !row || row->kind != ankAccount)
        return;
    TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(this));
    // A nonzero result from the editor rebuilds the rows and notifies the host.
    if (editor->Execute(row->key) != 0)
        Rebuild(true);
}

void TAccountsFrame::AccountsTreeMeasureItem(vt::PVirtualNode node, int& height)
{
    const AccountTreeNode* row = Node(node);
    // Rows without data get the account row height.
    height = row && row->kind == ankGroup ? kGroupHeight : kRowHeight;
}

// ---- drawing -------------------------------------------------------------------------

void TAccountsFrame::AccountsTreeDrawNode(const vt::TVTPaintInfo& info)
{
    const AccountTreeNode* row = Node(info.Node);
    if (!row || !info.Canvas)
        return;
    TCanvas& c = *info.Canvas;
    const bool selected = AccountsTree->Selected(info.Node);
    const TRect cell = info.CellRect;
    const int left = info.ContentRect.Left;
    const int right = cell.Right;
    const int top = cell.Top;
    const int h = cell.Height();
    const int size = AccountsTree->Font().Size();
    // 24 is the icon width used while no large icon list is bound.
    const int iconWidth = largeIcons_ ? largeIcons_->Width() : 24;

    c.Font().SetName(AccountsTree->Font().Name());
    c.Font().SetSize(size);
    c.Font().SetStyle(row->kind == ankGroup ? fsBold : 0);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    // Selected rows are filled with kSelected; otherwise groups get a grey background and other
    // rows white.
    c.Brush().SetColor(selected ? kSelected : (row->kind == ankGroup ? kGroupBackground : clWhite));
    c.FillRect(cell);

    // The separator under the row; under an account with a following sibling it
    // starts at the text column.
    int lineLeft = cell.Left;
    // Under an account that has a following sibling, the separator starts at the text column, the
    // same left + 16 + iconWidth as the caption; the last account of a group, groups and the top
    // row draw it across the whole row.
    if (row->kind == ankAccount && AccountsTree->GetNextSibling(info.Node))
        lineLeft = left + 16 + iconWidth;
    c.Pen().SetColor(kLine);
    c.MoveTo(lineLeft, cell.Bottom - 1);
    c.LineTo(right, cell.Bottom - 1);

    if (row->kind == ankAccount)
        DrawEntryIconText(c, left + 8, top, right, cell.Bottom, row->icon, row->caption, row->key, false);

    // Selected rows use white and groups their grey text whatever the sign; for accounts and the
    // top row only values below -kZeroBand get the negative colour, so -0.0004 shows as positive.
    auto amountColor = [&](double value) {
        if (selected)
            return clWhite;
        if (row->kind == ankGroup)
            return kGroupText;
        return value < -kZeroBand ? kNegative : kPositive;
    };
    c.Brush().SetStyle(TBrushStyle::bsClear);

    // The amount, right-aligned; the caption is clipped before it.
    const std::u16string amount = Amount(row->balance, row->currency, true);
    // Two lines for the top row only when hidden accounts exist, and for accounts only with a
    // comment; groups never show a second line.
    const bool twoLines = row->kind == ankTop ? hasHidden_ : (row->kind == ankAccount && !row->secondLine.empty());
    // Amounts and captions are one size larger than the tree font, except on groups.
    c.Font().SetSize(row->kind == ankGroup ? size : size + 1);
    const int amountWidth = c.TextWidth(amount);
    // The amount ends 5 pixels from the right edge, and the caption is clipped 10 pixels before
    // the amount starts.
    const int amountLeft = right - 5 - amountWidth;
    int captionLeft = left + 6;
    if (row->kind == ankAccount)
        captionLeft = left + 16 + iconWidth;
    const int lineHeight = c.TextHeight(u"Wg");
    // One line is centred in the row; with two lines the caption is centred in the upper half:
    // with h 39 and a line height of 15, 19 - 7 = 12, or 9 - 7 = 2 (4 on an account).
    int captionY = top + h / 2 - lineHeight / 2;
    if (twoLines)
        captionY = top + h / 4 - lineHeight / 2 + (row->kind == ankAccount ? 2 : 0);
    c.Font().SetColor(selected ? clWhite : (row->kind == ankGroup ? kGroupText : kRowText));
    FittedText(c, captionLeft, captionY, amountLeft - 10, cell.Bottom, row->caption);
    c.Font().SetColor(amountColor(row->balance));
    c.Font().SetSize(row->kind == ankGroup ? size : size + 1);
    // Only the top row lifts its amount to the caption's line; other rows keep it centred even
    // under a second line.
    const int amountY = row->kind == ankTop ? captionY : top + h / 2 - lineHeight / 2;
    c.TextOut(amountLeft, amountY, amount);

    if (!twoLines)
        return;
    // The second line: the comment, or on the top node the hidden accounts' total.
    c.Font().SetSize(size);
    c.Font().SetStyle(0);
    c.Font().SetColor(selected ? kSecondLineSelected : kSecondLine);
    const int small = c.TextHeight(u"Wg");
    // The second line is centred in the lower half and lifted by 2: with h 39 and small 13, y =
    // top + 19 + 3 - 2 = top + 20.
    const int y = top + h / 2 + (h / 2 - small) / 2 - 2;
    int textRight = right - 5;
    // On the top row the hidden accounts' total stands at the right, and the caption text is
    // clipped 10 pixels before it.
    if (row->kind == ankTop) {
        const std::u16string hidden = Amount(row->hiddenTotal, row->currency, true);
        const int w = c.TextWidth(hidden);
        c.TextOut(right - 5 - w, y, hidden);
        textRight = right - 5 - w - 10;
    } else {
        textRight = amountLeft - 10;
    }
    FittedText(c, captionLeft, y, textRight, cell.Bottom, row->secondLine);
}

void TAccountsFrame::AccountsTreeGetHintSize(vt::PVirtualNode node, TRect& r)
{
    const AccountTreeNode* row = Node(node);
    // An empty rectangle is returned when there is no row or no database.
    if (!row || !db_) {
        r = Rect(0, 0, 0, 0);
        return;
    }
    TCanvas& c = *AccountsTree->Canvas();
    c.Font().SetName(AccountsTree->Font().Name());
    c.Font().SetSize(AccountsTree->Font().Size() + 1);
    const uint64_t currency = DefaultCurrency();
    const double converted = row->balance * db_->GetExRate(row->currency, currency);
    // The width fits the widest of the four amounts drawn in the hint (at least 30) twice, plus
    // the captions and fixed spacing; the height of 80 holds the first line and the two lines
    // drawn at 36 and 58.
    int widest = 30;
    for (const std::u16string& text :
         {Amount(row->balance, row->currency, true), Amount(converted, currency, true),
          Amount(row->futureChange, row->currency, true), Amount(row->unclearedChange, row->currency, true)})
        widest = std::max(widest, c.TextWidth(text));
    c.Font().SetSize(AccountsTree->Font().Size());
    r = Rect(0, 0, 2 * widest + 100 + HintCaptionsWidth(c), 80);
}

int TAccountsFrame::HintCaptionsWidth(TCanvas& c) const
{
    int width = 0;
    // The widest of the three captions plus 8 pixels; the size and the drawing use the same rule,
    // so the columns match.
    for (const std::u16string* text : {&textClearedBalance_, &textFuture_, &textUncleared_})
        width = std::max(width, c.TextWidth(*text));
    return width + 8;
}

void TAccountsFrame::AccountsTreeDrawHint(TCanvas& c, vt::PVirtualNode node, const TRect& r)
{
    const AccountTreeNode* row = Node(node);
    if (!row || !db_)
        return;
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(kHintFrame);
    // The whole rectangle is filled with the frame colour and then overdrawn 1 pixel inside with
    // the gradient, which leaves a 1-pixel border.
    c.FillRect(r);
    VTUtils::VTFillVerticalGradient(c, r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, clWhite, kHintBottom);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const int size = AccountsTree->Font().Size();
    c.Font().SetName(AccountsTree->Font().Name());
    c.Font().SetStyle(0);

    // Each line is captioned: the panel's balance is the cleared one, while the
    // editors' account lists show the balance with uncleared transactions, the sum of
    // the last line.
    const uint64_t currency = DefaultCurrency();
    const double converted = row->balance * db_->GetExRate(row->currency, currency);
    c.Font().SetSize(size);
    const int captions = HintCaptionsWidth(c);
    c.Font().SetColor(clBlack);
    c.TextOut(r.Left + 4, r.Top + 6, textClearedBalance_);
    c.Font().SetSize(size + 1);
    // The first line shows the row's balance converted to the default currency.
    const std::u16string first = Amount(converted, currency, true);
    c.TextOut(r.Right - 4 - c.TextWidth(first), r.Top + 4, first);

    c.Font().SetSize(size);
    // Change amounts are right-aligned at the middle between the caption column and the right
    // edge; sums are right-aligned at the edge.
    const int middle = r.Left + 24 + captions + (r.Width() - 24 - captions) / 2;
    auto line = [&](int y, int image, const std::u16string& caption, double change) {
        SmallIcons->Draw(c, r.Left + 4, r.Top + y, image);
        c.Font().SetColor(clGray);
        c.TextOut(r.Left + 24, r.Top + y, caption);
        // The sum stays in the row's own currency: balance 100 and a future change of -30 show -30
        // and 70.
        const double sum = row->balance + change;
        // A change within the zero band greys both the change and the sum.
        const bool zero = std::fabs(change) < kZeroBand;
        std::u16string changeText = Amount(change, row->currency, false);
        // Only positive changes get a "+"; negative ones carry the sign the formatting gives them.
        if (change > kZeroBand)
            changeText = u"+" + changeText;
        c.Font().SetColor(zero ? clGray : (change < 0 ? kHintNegative : kHintPositive));
        c.TextOut(middle - 4 - c.TextWidth(changeText), r.Top + y, changeText);
        const std::u16string sumText = Amount(sum, row->currency, true);
        c.Font().SetColor(zero ? clGray : (sum < 0 ? kHintNegative : kHintPositive));
        c.TextOut(r.Right - 4 - c.TextWidth(sumText), r.Top + y, sumText);
    };
    // Images 0 and 1 of SmallIcons mark the future and uncleared lines.
    line(36, 0, textFuture_, row->futureChange);
    line(58, 1, textUncleared_, row->unclearedChange);
}

// ---- the Accounts menu of the pages -----------------------------------------------------------

void TAccountsMenu::Rebuild(TComponent* owner, TPopupMenu* menu, TDataBase* db, bool showHidden,
                            const std::u16string& textAll, const std::u16string& textHidden,
                            const TNotifyEvent& accountClick, const TNotifyEvent& hiddenClick)
{
    TMenuItem* root = menu->Items();
    // Items, the id map and the account list are all rebuilt from scratch on each call.
    root->Clear();
    map_.clear();
    accounts_.clear();
    auto add = [owner, root](const std::u16string& name, const std::u16string& caption) {
        auto* item = new TMenuItem(owner);
        item->SetName(name);
        item->SetCaption(caption);
        root->Add(item);
        return item;
    };
    TMenuItem* all = add(u"BtAllAccounts", textAll);
    // The "all accounts" item has tag -1, which AccountOf turns into key 0, the top row.
    all->SetTag(-1);
    all->OnClick = accountClick;

    // Without an open database the menu holds only the "all" item, the separator and the
    // hidden-accounts toggle.
    if (db && db->IsOpen())
        db->GetAccountBalances(accounts_, showHidden ? 1 : 0, 0, kelbo::ADate::Today(), false);
    for (size_t i = 0; i < accounts_.size(); ++i) {
        const kelbo::TAccount& account = accounts_[i];
        TMenuItem* item = add(u"Account_Item" + rtl::UIntToText(account.Id()), account.name);
        item->SetImageIndex(account.icon);
        // The tag is the index into accounts_, which AccountOf reads, so accounts_ must stay as it
        // is until the next Rebuild.
        item->SetTag(static_cast<int>(i));
        map_[static_cast<int>(i)] = account.Id();
        item->OnClick = accountClick;
        // map_ gives the drawing code each item's account id by the same index.
        item->OnDrawItem = [this](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
            DrawEntryMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, rect, selected, map_);
        };
        item->OnMeasureItem = [](TObject*, TCanvas*, int& width, int& height) {
            // Items are at least 26 high and 200 wide.
            height = std::max(height, 26);
            width = std::max(width, 200);
        };
    }
    add(u"AccMenu_Separator", u"-");
    TMenuItem* hidden = add(u"BtShowHiddenAccounts", textHidden);
    hidden->SetChecked(showHidden);
    hidden->OnClick = hiddenClick;
}

uint64_t TAccountsMenu::AccountOf(const TObject* sender) const
{
    const auto* item = dynamic_cast<const TMenuItem*>(sender);
    if (!item)
        return 0;
    const int64_t tag = item->Tag();
    // Any tag outside accounts_ (the "all" item) and any sender that is not a menu item give 0.
    return tag >= 0 && tag < static_cast<int64_t>(accounts_.size()) ? accounts_[static_cast<size_t>(tag)].Id() : 0;
}

void TAccountsMenu::Select(TAccountsFrame& tree, const TObject* sender) const
{
    const vt::PVirtualNode before = tree.AccountsTree->FocusedNode();
    tree.SelectAccount(AccountOf(sender));
    // A focus move already notifies the host through UM_TOGGLE; when focus stays (the same row, or
    // an id with no row) the host is notified here, so a choice from the menu always refreshes it.
    if (tree.AccountsTree->FocusedNode() == before)
        tree.NotifyHost();
}

// ---- the accounts panel of the pages ----------------------------------------------------------

TAccountsSidePanel TAccountsSidePanel::Build(TWinControl& page, int top, std::function<void()> moved)
{
    // The panel sits left with an 8-pixel left margin and the frame fills it; the splitter is
    // placed to its right and cannot make it narrower than 180.
    constexpr int kGap = 8;
    TAccountsSidePanel side;
    side.panel = NewPagePanel(&page, &page, u"LeftPanel");
    side.panel->SetBounds(0, top, 250, 400);
    side.panel->SetAlign(TAlign::alLeft);
    side.panel->SetAlignWithMargins(true);
    side.panel->SetMargins(kGap, 0, 0, 0);
    side.tree = new TAccountsFrame(&page);
    side.tree->SetParent(side.panel);
    side.tree->SetAlign(TAlign::alClient);

    side.splitter = new TSplitter(&page);
    side.splitter->SetName(u"LeftSplitter");
    side.splitter->SetParent(&page);
    side.splitter->SetBounds(300, top, kGap, 400);
    side.splitter->SetAlign(TAlign::alLeft);
    side.splitter->SetMinSize(180);
    // The callback is moved into the handler; an empty one is skipped.
    side.splitter->OnMoved = [moved = std::move(moved)](TObject*) {
        if (moved)
            moved();
    };
    // Every resize step is clamped to kMaxWidth and stored as the saved panel width.
    side.splitter->OnCanResize = [](TObject*, int& size, bool&) { LimitWidth(size); };
    return side;
}

void TAccountsSidePanel::ReadWidth() const
{
    // A stored width above kMaxWidth is cut down to it.
    panel->SetWidth(std::min(GetSettingsStorage().AccountsPanelWidth, kMaxWidth));
}

void TAccountsSidePanel::Show(bool visible, TControl& content) const
{
    constexpr int kGap = 8;
    panel->SetVisible(visible);
    splitter->SetVisible(visible);
    // The splitter is put right after the panel again, so left alignment keeps it to the right of
    // the panel when both reappear.
    if (visible)
        splitter->SetLeft(panel->Left() + panel->Width());
    // With the panel shown, its own margin supplies the left gap, so the content gets a left
    // margin only while the panel is hidden.
    content.SetMargins(visible ? 0 : kGap, 0, kGap, kGap);
}

void TAccountsSidePanel::LimitWidth(int& newSize)
{
    // Clamps the new width and saves it at the same time, so the stored width never exceeds
    // kMaxWidth.
    newSize = std::min(newSize, kMaxWidth);
    GetSettingsStorage().AccountsPanelWidth = newSize;
}
