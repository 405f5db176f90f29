// The accounts manager: filling in the user's order, the commands, regrouping by
// drag and drop, and drawing.
#include "directories/AccountsForm.h"
#include "directories/AccountEditors.h"
#include "directories/WindowSettings.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <functional>

using namespace vcl;

namespace {
// Section under which Execute reads the window's size and position before showing it and writes
// them back after it closes.
const std::u16string kManagerSection = u"Accounts";
// Row heights chosen by OnMeasureItem: 39 px for accounts (also the tree's default) and 27 px for
// group rows of kind 1.
constexpr int kAccountHeight = 39;
constexpr int kManagerGroupHeight = 27;
constexpr int kManagerButtonHeight = 28;
// Left margin of every button in the side panel; the right margin is the same, so a full-width
// button is the panel width minus 16.
constexpr int kButtonLeft = 8;
constexpr TColor kManagerSelected = 0xE8A766;
constexpr TColor kManagerGroupBackground = 0xF6F6F6;
constexpr TColor kManagerLine = 0xDDDDDD;
constexpr TColor kGrey = 0x808080;
constexpr TColor kLightGrey = 0xE0E0E0;
} // namespace

TFormAccounts::TFormAccounts(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormAccounts", 484, 461, 400, 300);

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"AccountsButtons");

    AddMenu = new TPopupMenu(this);
    AddMenu->SetName(u"AddMenu");
    AddMenu->SetImages(ButtonIcons);
    // Builds the two radio menu items of the Add button; the tag (0 account, 1 group) is what
    // BtAccountClick reads, and the image index is the one BtAdd shows after that choice.
    auto addItem = [this](const std::u16string& name, int tag, int image) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetTag(tag);
        i->SetImageIndex(image);
        i->SetRadioItem(true);
        i->SetAutoCheck(true);
        // The item itself is captured so the shared handler knows which kind was picked.
        i->OnClick = [this, i](TObject*) { BtAccountClick(i); };
        AddMenu->Items()->Add(i);
        return i;
    };
    BtAccount = addItem(u"BtAccount", 0, 1);
    BtGroup = addItem(u"BtGroup", 1, 8);

    ButtonsPanel = new TPanel(this);
    ButtonsPanel->SetName(u"ButtonsPanel");
    ButtonsPanel->SetParent(this);
    ButtonsPanel->SetBevelOuter(TBevelCut::bvNone);
    // The width given here is replaced by LayoutButtons, which sizes the panel from the button
    // captions.
    ButtonsPanel->SetBounds(ClientWidth() - 130, 0, 130, ClientHeight());
    ButtonsPanel->SetAlign(TAlign::alRight);
    // Helper for the side buttons; a null click leaves OnClick unset, which BtExit relies on.
    auto button = [this](const std::u16string& name, int image, std::function<void()> click) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(ButtonsPanel);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        if (click)
            b->OnClick = [click](TObject*) { click(); };
        return b;
    };
    BtAdd = button(u"BtAdd", 0, [this] { BtAddClick(); });
    BtAdd->SetStyle(TButtonStyle::bsSplitButton);
    BtAdd->SetDropDownMenu(AddMenu);
    BtEdit = button(u"BtEdit", 3, [this] { BtEditClick(); });
    BtDel = button(u"BtDel", 4, [this] { BtDelClick(); });
    BtUp = button(u"BtUp", 13, [this] { BtUpClick(); });
    BtUp->SetTabStop(false);
    BtDown = button(u"BtDown", 11, [this] { BtDownClick(); });
    BtDown->SetTabStop(false);
    // Close has no handler: as the cancel button with mrCancel it ends the modal loop, and Escape
    // triggers it.
    BtExit = button(u"BtExit", 5, nullptr);
    BtExit->SetCancel(true);
    BtExit->SetModalResult(mrCancel);

    AccountsTree = new vt::TVirtualDrawTree(this);
    AccountsTree->SetName(u"AccountsTree");
    AccountsTree->SetParent(this);
    AccountsTree->SetAlignWithMargins(true);
    AccountsTree->SetMargins(8, 8, 0, 8);
    AccountsTree->SetAlign(TAlign::alClient);
    // Each node carries an AccNodeInfo, read back through Row.
    AccountsTree->SetNodeDataType<AccNodeInfo>();
    AccountsTree->Header().SetOptions(0);
    AccountsTree->SetDefaultNodeHeight(kAccountHeight);
    // Selection is not drawn by the tree; AccountsTreeDrawNode paints the selected colour itself.
    AccountsTree->SetSelectionOptions(vt::toFullRowSelect | vt::toRightClickSelect | vt::toDisableDrawSelection);
    AccountsTree->SetPaintOptions(vt::toShowButtons | vt::toShowRoot | vt::toShowTreeLines | vt::toShowDropmark |
                                  vt::toHideFocusRect | vt::toThemeAware);
    AccountsTree->SetMiscOptions(vt::toVariableNodeHeight | vt::toFullRowDrag | vt::toWheelPanning);
    AccountsTree->SetDragType(vt::TVTDragType::dtVCL);
    AccountsTree->OnDrawNode = [this](vt::TBaseVirtualTree*, const vt::TVTPaintInfo& info) { AccountsTreeDrawNode(info); };
    // A node without data gets the account height.
    AccountsTree->OnMeasureItem = [this](vt::TBaseVirtualTree*, TCanvas*, vt::PVirtualNode node, int& height) {
        const AccNodeInfo* row = Row(node);
        height = row && row->kind == 1 ? kManagerGroupHeight : kAccountHeight;
    };
    AccountsTree->OnCompareNodes = [this](vt::TBaseVirtualTree*, vt::PVirtualNode a, vt::PVirtualNode b, int,
                                          int& result) {
        // Siblings order by their position field, compared as unsigned 32-bit values, the same
        // width SetSortOrder stores.
        const uint32_t pa = static_cast<uint32_t>(Row(a)->position), pb = static_cast<uint32_t>(Row(b)->position);
        result = pa < pb ? -1 : (pa > pb ? 1 : 0);
    };
    AccountsTree->OnDblClick = [this](TObject*) { AccountsTreeDblClick(); };
    AccountsTree->OnFocusChanged = [this](vt::TBaseVirtualTree*, vt::PVirtualNode, int) { UpdateButtons(); };
    // Only account rows can be dragged; groups stay where they are.
    AccountsTree->OnDragAllowed = [this](vt::TBaseVirtualTree*, vt::PVirtualNode node, int, bool& allowed) {
        allowed = AccountsTreeDragAllowed(node);
    };
    // A null node under the cursor (empty area) is passed on and accepted, meaning a drop to the
    // top level.
    AccountsTree->OnDragOver = [this](vt::TBaseVirtualTree*, TObject* source, TShiftState, vt::TDragState,
                                      const TPoint& pt, vt::TDropMode, vt::TDropEffect&, bool& accept) {
        accept = AccountsTreeDragOver(source, AccountsTree->GetNodeAt(pt.X, pt.Y));
    };
    AccountsTree->OnDragDrop = [this](vt::TBaseVirtualTree* sender, TObject* source, TShiftState, const TPoint& pt,
                                      vt::TDropEffect&, vt::TDropMode) {
        // Drops coming from any other control are ignored.
        if (source == sender)
            AccountsTreeDragDrop(AccountsTree->GetNodeAt(pt.X, pt.Y));
    };

    // Split buttons exist everywhere this program runs.
    noSplitButton_ = false;
    // Captions are still empty here; Execute lays the buttons out again once the translated
    // captions are set.
    LayoutButtons();
}

TFormAccounts::~TFormAccounts() = default;

void TFormAccounts::LayoutButtons()
{
    TCanvas& c = *Canvas();
    c.Font().Assign(Font());
    // The Add caption gets 12 px extra; the other three captions only compete for the widest.
    // Example: Add 30 px gives 42, raised to 50; Edit, Delete and Close at most 40 keep w at 50,
    // so the panel is 102 px.
    int w = std::max(50, c.TextWidth(BtAdd->Caption()) + 12);
    for (TButton* b : {static_cast<TButton*>(BtEdit), static_cast<TButton*>(BtDel), static_cast<TButton*>(BtExit)})
        w = std::max(w, c.TextWidth(b->Caption()));
    // Panel width is limited to 100..250 px whatever the captions measure.
    const int panel = std::clamp(w + 52, 100, 250);
    ButtonsPanel->SetWidth(panel);
    const int width = panel - 2 * kButtonLeft;
    int top = 8;
    // Add, Edit and Delete stack at tops 8, 42 and 76 (28 px high, 6 px apart), leaving top at
    // 110.
    for (TBitBtn* b : {BtAdd, BtEdit, BtDel}) {
        b->SetBounds(kButtonLeft, top, width, kManagerButtonHeight);
        top += kManagerButtonHeight + 6;
    }
    // Up and Down share one row, split by a 6 px gap; with a 102 px panel each is (102 - 16 - 6) /
    // 2 = 40 px wide.
    const int half = (panel - 2 * kButtonLeft - 6) / 2;
    BtUp->SetBounds(kButtonLeft, top + 6, half, kManagerButtonHeight);
    BtDown->SetBounds(kButtonLeft + half + 6, top + 6, half, kManagerButtonHeight);
    // Close sits 8 px above the panel bottom, and its bottom anchor keeps it there when the window
    // is resized.
    BtExit->SetBounds(kButtonLeft, ButtonsPanel->Height() - 8 - kManagerButtonHeight, width, kManagerButtonHeight);
    BtExit->SetAnchors(akLeft | akBottom);
}

void TFormAccounts::Execute()
{
    // Captions must be set before LayoutButtons, which measures them.
    BtEdit->SetCaption(Translate(5, u"Edit"));
    BtDel->SetCaption(Translate(6, u"Delete"));
    BtExit->SetCaption(Translate(8, u"Close"));
    SetCaption(Translate(5000, u"Accounts"));
    BtAdd->SetCaption(Translate(4, u"Add"));
    BtAccount->SetCaption(Translate(5004, u"Account"));
    BtGroup->SetCaption(Translate(5005, u"Group"));
    // Start of the confirmation text DeleteAccount builds around the account name.
    deletePrefix_ = Translate(5001, u"Delete account");

    // The form font size is set before layout, since LayoutButtons measures with a canvas font
    // copied from it.
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    AccountsTree->Font().SetName(GetUiFontName());
    AccountsTree->Font().SetSize(settings.FontSize);
    // FillTree does nothing while db_ is unset, so the database is taken before filling.
    db_ = &GetDatabase();
    entryIcons_ = LargeEntryIcons();
    ReadWindowSettings(*this, kManagerSection, 500, 500);
    LayoutButtons();
    FillTree();
    // Blocks until the form is closed; the window settings are saved only afterwards.
    ShowModal();
    WriteWindowSettings(*this, kManagerSection);
}

// Accepts a null node and answers nullptr, so callers can pass FocusedNode or a missing sibling
// straight in.
AccNodeInfo* TFormAccounts::Row(vt::PVirtualNode node) const
{
    return node ? AccountsTree->GetNodeData<AccNodeInfo>(node) : nullptr;
}

AccNodeInfo* TFormAccounts::FindRow(uint64_t id) const
{
    // Walks the whole tree in order and skips rows marked unused, so a node left from a vanished
    // entry is never matched.
    for (vt::PVirtualNode n = AccountsTree->GetFirst(); n; n = AccountsTree->GetNext(n))
        if (Row(n)->id == id && Row(n)->used)
            return Row(n);
    return nullptr;
}

// Does nothing when no used row has the id, e.g. when the stored entry did not come back in the
// refill.
void TFormAccounts::FocusRow(uint64_t id)
{
    AccNodeInfo* row = FindRow(id);
    if (!row)
        return;
    AccountsTree->ClearSelection();
    AccountsTree->SetSelected(row->node, true);
    AccountsTree->SetFocusedNode(row->node);
    AccountsTree->ScrollIntoView(row->node, false);
    UpdateButtons();
}

// ---- filling -------------------------------------------------------------------------

void TFormAccounts::FillTree()
{
    // Nodes are reconciled rather than rebuilt: surviving entries keep their node and its expanded
    // state, new ones get a node, and nodes not touched this pass are swept.
    if (!db_)
        return;
    accounts_.clear();
    groups_.clear();
    // Accounts come with their balances as of today; groups come in their stored order.
    db_->GetAccountBalances(accounts_, 1, 0, kelbo::ADate::Today());
    db_->GetAccGroupsSorted(groups_);

    AccountsTree->BeginUpdate();
    // Mark phase: every row starts unused and only findOrAdd marks it used again.
    for (vt::PVirtualNode n = AccountsTree->GetFirst(); n; n = AccountsTree->GetNext(n))
        Row(n)->used = 0;
    // Looks for the id among the parent's children only. Example: an account moved from group G to
    // the top level is not found at the top, so a new node is made there, and the old node under G
    // stays unused and is swept below.
    auto findOrAdd = [this](vt::PVirtualNode parent, uint64_t id) {
        vt::PVirtualNode node = AccountsTree->FindChildByKey(parent, id);
        if (!node) {
            node = AccountsTree->AddChild(parent);
            AccountsTree->SetNodeKey(node, id);
            AccountsTree->SetExpanded(node, true);
            Row(node)->node = node;
            Row(node)->id = id;
        }
        AccNodeInfo* row = Row(node);
        row->used = 1;
        return row;
    };
    // Groups are placed first so the account pass can find their nodes.
    for (const kelbo::TAccGroup& g : groups_) {
        AccNodeInfo* row = findOrAdd(nullptr, g.Id());
        row->kind = 1;
        row->position = static_cast<int32_t>(g.position);
        row->icon = g.icon;
        row->shown = 1;
        row->name = g.name;
        row->comment = g.comment;
    }
    for (const kelbo::TAccount& a : accounts_) {
        // Groups are top-level rows; a group that is gone or unseen puts the account there.
        vt::PVirtualNode groupNode = a.groupId != 0 ? AccountsTree->FindChildByKey(nullptr, a.groupId) : nullptr;
        const AccNodeInfo* group = Row(groupNode);
        // Checking used makes sure the group node was refreshed in this pass, not a leftover from
        // a removed group that still awaits the sweep.
        vt::PVirtualNode parent = group && group->used && group->kind == 1 ? groupNode : nullptr;
        AccNodeInfo* row = findOrAdd(parent, a.Id());
        row->kind = 2;
        row->position = static_cast<int32_t>(a.position);
        row->icon = a.icon;
        row->shown = a.shown;
        row->name = a.name;
        row->comment = a.comment;
    }
    vt::PVirtualNode n = AccountsTree->GetFirst();
    while (n) {
        if (!Row(n)->used) {
            // The next node is taken before the delete, so the walk never steps on from a removed
            // node.
            vt::PVirtualNode next = AccountsTree->GetNextInSubtree(n, nullptr, true);
            AccountsTree->DeleteNode(n);
            n = next;
        } else {
            n = AccountsTree->GetNext(n);
        }
    }
    // Orders siblings by the stored positions through OnCompareNodes.
    AccountsTree->SortTree(0, vt::TSortDirection::sdAscending);

    // Post-order numbering from 1: the accounts of a group before the group, one
    // sequence over the whole tree (the accounts panel numbers the same way).
    int32_t counter = 1;
    // Example: top level holds group G with accounts A and B, then account C; numbering gives A 1,
    // B 2, G 3, C 4.
    std::function<void(vt::PVirtualNode)> number = [&](vt::PVirtualNode parent) {
        for (vt::PVirtualNode c = AccountsTree->GetFirstChild(parent); c; c = AccountsTree->GetNextSibling(c)) {
            number(c);
            // Each number is written back at once, both into the row and into the stored order.
            StorePosition(Row(c), counter++);
        }
    };
    number(nullptr);
    AccountsTree->EndUpdate();
    UpdateButtons();
}

// The in-memory position is updated even when nothing needs storing, so later swaps read current
// numbers.
void TFormAccounts::StorePosition(AccNodeInfo* row, int32_t position)
{
    // Rows of any other kind, or a form without a database, are left untouched.
    if (!row || (row->kind != 1 && row->kind != 2) || !db_)
        return;
    row->position = position;
    const uint8_t expanded = AccountsTree->Expanded(row->node) ? 1 : 0;
    // Only what differs from the stored order is written.
    uint32_t stored = 0;
    // A stored expanded value still 255 after the read is taken as no stored order, which always
    // leads to a write.
    uint8_t storedExpanded = 255;
    db_->GetSortOrder(row->id, stored, storedExpanded);
    // The expanded state is stored too, so a collapsed group differs from the stored order even at
    // the same position.
    if (storedExpanded != 255 && stored == static_cast<uint32_t>(position) && storedExpanded == expanded)
        return;
    db_->SetSortOrder(row->id, static_cast<uint32_t>(position), expanded);
}

void TFormAccounts::UpdateButtons()
{
    const vt::PVirtualNode focused = AccountsTree->FocusedNode();
    BtEdit->SetEnabled(focused != nullptr);
    BtDel->SetEnabled(focused != nullptr);
    // Up and Down move only within the same parent, so each needs a sibling on its side.
    BtUp->SetEnabled(focused && AccountsTree->GetPreviousSibling(focused));
    BtDown->SetEnabled(focused && AccountsTree->GetNextSibling(focused));
}

// ---- commands ------------------------------------------------------------------------

void TFormAccounts::BtAddClick()
{
    // With split buttons off and no kind chosen yet, the menu is shown under the button instead;
    // otherwise the kind last checked is added, and with neither checked that is an account.
    if (noSplitButton_ && !BtAccount->Checked() && !BtGroup->Checked()) {
        const TPoint p = BtAdd->ClientToScreen(TPoint{0, BtAdd->Height()});
        AddMenu->Popup(p.X, p.Y);
        return;
    }
    AddAccountOrGroup();
}

void TFormAccounts::BtAccountClick(TMenuItem* item)
{
    // A null item counts as an account.
    const bool group = item && item->Tag() == 1;
    BtAccount->SetChecked(!group);
    BtGroup->SetChecked(group);
    // The main button takes the chosen kind's image (1 account, 8 group), matching the menu items.
    BtAdd->SetImageIndex(group ? 8 : 1);
    AddAccountOrGroup();
}

// Execute with id 0 opens an editor for a new entry and returns the stored id, or 0 when nothing
// was stored.
void TFormAccounts::AddAccountOrGroup()
{
    uint64_t id = 0;
    if (BtGroup->Checked()) {
        TObjectPtr<TFormEditAccGroup> editor(new TFormEditAccGroup(this));
        id = editor->Execute(0);
    } else {
        TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(this));
        id = editor->Execute(0);
    }
    // Only a stored entry refills the tree and focuses its row.
    if (id != 0) {
        FillTree();
        FocusRow(id);
    }
}

void TFormAccounts::BtEditClick()
{
    const AccNodeInfo* row = Row(AccountsTree->FocusedNode());
    if (!row)
        return;
    uint64_t id = 0;
    // Group rows open the group editor; every other row opens the account editor.
    if (row->kind == 1) {
        TObjectPtr<TFormEditAccGroup> editor(new TFormEditAccGroup(this));
        id = editor->Execute(row->id);
    } else {
        TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(this));
        id = editor->Execute(row->id);
    }
    if (id != 0)
        FillTree();
}

void TFormAccounts::AccountsTreeDblClick()
{
    const vt::PVirtualNode focused = AccountsTree->FocusedNode();
    if (!focused)
        return;
    // The first double-click on a collapsed parent only expands it; on anything else it edits.
    if (AccountsTree->HasChildren(focused) && !AccountsTree->Expanded(focused))
        AccountsTree->SetExpanded(focused, true);
    else
        BtEditClick();
}

void TFormAccounts::BtDelClick()
{
    const AccNodeInfo* row = Row(AccountsTree->FocusedNode());
    if (!row || !db_)
        return;
    // The delete and its dialogs work from a copy of the row's values, not from the tree's node
    // data.
    const AccNodeInfo copy = *row;
    if (copy.kind == 1)
        DeleteGroup(copy);
    else
        DeleteAccount(copy);
    // The refill drops the row of a deleted entry, or keeps it when the deletion was reverted.
    FillTree();
}

void TFormAccounts::DeleteGroup(const AccNodeInfo& row)
{
    // No question: the group's accounts stay, at the top level.
    const uint64_t step = db_->BeginUndoStep(kelbo::ukDelete);
    // The undo step is opened before the removal so a refused removal can be rolled back as one
    // step.
    if (!db_->RemoveEntry(kelbo::kPartDirectories, row.id)) {
        db_->UndoStepOf(step);
        MessageDlg(Translate(35120, u"The group is read-only for you and cannot be deleted."), TMsgDlgType::mtError,
                   mbOK);
    }
}

// Builds the second paragraph of the delete question from counts over all transactions and
// scheduled transactions.
std::u16string TFormAccounts::DeletionConsequences(uint64_t accountId)
{
    size_t using_ = 0, removed = 0;
    auto count = [&](const kelbo::TTransaction& t) {
        if (t.sourceAccountId != accountId && t.targetAccountId != accountId)
            return;
        ++using_;
        // Example: a transfer from this account to another one counts as using only; a transfer to
        // itself, or one with no other account (0), also counts as removed.
        const uint64_t other = t.sourceAccountId == accountId ? t.targetAccountId : t.sourceAccountId;
        if (other == 0 || other == accountId)
            ++removed;
    };
    kelbo::TTransactions transactions;
    db_->GetTransactions(transactions, false);
    for (const kelbo::TTransaction& t : transactions)
        count(t);
    std::vector<kelbo::TScheduledTransaction> schedules;
    db_->GetScheduledTransactions(schedules, false);
    for (const kelbo::TScheduledTransaction& s : schedules)
        count(s);
    // With no user, the fixed sentence is returned and no counts are shown.
    if (using_ == 0)
        return Translate(35121, u"No transaction uses this account.");
    std::u16string text = Translate(35122, u"Transactions that use this account: %1. Deleted with it (no other "
                                           u"account): %2. The others stay and lose this account.");
    // Replaces the first occurrence of a marker with the number; a translation without that marker
    // keeps its text unchanged.
    auto replace = [&text](const std::u16string& mark, size_t value) {
        const size_t at = text.find(mark);
        if (at != std::u16string::npos)
            text.replace(at, mark.size(), rtl::FromUtf8(std::to_string(value)));
    };
    replace(u"%1", using_);
    replace(u"%2", removed);
    return text;
}

void TFormAccounts::DeleteAccount(const AccNodeInfo& row)
{
    // The rights first: a read-only account of another user is not offered for deletion.
    if (db_->IsAccountIdReadOnly(row.id)) {
        MessageDlg(Translate(35102, u"The account is read-only for you and cannot be deleted."),
                   TMsgDlgType::mtError, mbOK);
        return;
    }
    // The question reads as the translated prefix, the quoted name, a blank line and the
    // consequences.
    const std::u16string question =
        deletePrefix_ + u" \"" + row.name + u"\"?\n\n" + DeletionConsequences(row.id);
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    // One undo step, all or nothing: a refusal or a partial failure is reverted.
    const uint64_t step = db_->BeginUndoStep(kelbo::ukDelete);
    std::u16string refusal;
    if (!db_->DeleteAccount(row.id, &refusal)) {
        db_->UndoStepOf(step);
        MessageDlg(refusal, TMsgDlgType::mtError, mbOK);
    }
}

void TFormAccounts::SwapPositions(vt::PVirtualNode node, vt::PVirtualNode other)
{
    AccNodeInfo* a = Row(node);
    AccNodeInfo* b = Row(other);
    if (!a || !b)
        return;
    // Both old values are read before either store, since StorePosition overwrites the row's
    // position.
    const int32_t pa = a->position, pb = b->position;
    StorePosition(a, pb);
    StorePosition(b, pa);
}

// The swap changes only positions; the refill sorts and renumbers, and the row is found again by
// its id because nodes can be replaced.
void TFormAccounts::BtUpClick()
{
    const vt::PVirtualNode focused = AccountsTree->FocusedNode();
    if (!focused)
        return;
    // The id is read before FillTree, which can delete or reorder nodes.
    const uint64_t id = Row(focused)->id;
    SwapPositions(focused, AccountsTree->GetPreviousSibling(focused));
    FillTree();
    FocusRow(id);
}

void TFormAccounts::BtDownClick()
{
    const vt::PVirtualNode focused = AccountsTree->FocusedNode();
    if (!focused)
        return;
    const uint64_t id = Row(focused)->id;
    SwapPositions(focused, AccountsTree->GetNextSibling(focused));
    FillTree();
    FocusRow(id);
}

// ---- regrouping ----------------------------------------------------------------------

bool TFormAccounts::AccountsTreeDragAllowed(vt::PVirtualNode node) const
{
    const AccNodeInfo* row = Row(node);
    return row && row->kind == 2;
}

// Accepts only drags from this tree, and only onto a group or empty space.
bool TFormAccounts::AccountsTreeDragOver(TObject* source, vt::PVirtualNode target) const
{
    if (source != AccountsTree)
        return false;
    const AccNodeInfo* row = Row(target);
    return !row || row->kind == 1;
}

void TFormAccounts::AccountsTreeDragDrop(vt::PVirtualNode target)
{
    // The dragged account is taken as the focused node.
    const AccNodeInfo* dragged = Row(AccountsTree->FocusedNode());
    if (!dragged || dragged->kind != 2 || !db_)
        return;
    const AccNodeInfo* onto = Row(target);
    if (onto && onto->kind != 1)
        return; // onto another account: refused
    // A drop on empty space moves the account to the top level (group 0).
    const uint64_t groupId = onto ? onto->id : 0;
    const uint64_t id = dragged->id;
    // The account is reloaded from the store with its texts, so the stored entry is changed from
    // its current state rather than from the row's copy.
    const kelbo::TBaseEntry* stored = db_->FindEntry(id, kelbo::kPartDirectories);
    if (!stored || stored->ClassCode() != kelbo::kAccountCode)
        return;
    kelbo::TAccount account = *static_cast<const kelbo::TAccount*>(stored);
    account.LoadTexts(*db_);
    // Rights are checked both for the account as it is and as it would be in the target group;
    // either refusal leaves everything unchanged.
    if (db_->IsAccountReadOnly(account))
        return;
    account.groupId = groupId;
    if (db_->IsAccountReadOnly(account))
        return;
    const uint64_t step = db_->BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> copy = std::make_unique<kelbo::TAccount>(account);
    // A store answering 0 reverts the edit step just opened.
    if (db_->StoreEntry(copy, kelbo::CurrentStamp()) == 0)
        db_->UndoStepOf(step);
    FillTree();
    FocusRow(id);
}

// ---- drawing -------------------------------------------------------------------------

void TFormAccounts::AccountsTreeDrawNode(const vt::TVTPaintInfo& info)
{
    // Paints the whole cell itself: background, bottom rule, then a bold group title or the
    // account's icon, name and comment.
    const AccNodeInfo* row = Row(info.Node);
    if (!row || !info.Canvas)
        return;
    TCanvas& c = *info.Canvas;
    const bool selected = AccountsTree->Selected(info.Node);
    const TRect cell = info.CellRect;
    const int left = info.ContentRect.Left;
    // 24 px is the icon width used when no icon list is set.
    const int iconWidth = entryIcons_ ? entryIcons_->Width() : 24;
    const int size = AccountsTree->Font().Size();

    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(selected ? kManagerSelected : (row->kind == 1 ? kManagerGroupBackground : clWhite));
    c.FillRect(cell);
    // The bottom rule starts after the icon for accounts, except for the last account at the left
    // edge, whose rule runs the full width.
    const bool indented = row->kind == 2 && (AccountsTree->GetNextSibling(info.Node) || cell.Left != 0);
    c.Pen().SetColor(kManagerLine);
    c.MoveTo(indented ? left + iconWidth + 16 : cell.Left, cell.Bottom - 1);
    c.LineTo(cell.Right, cell.Bottom - 1);

    c.Font().SetName(AccountsTree->Font().Name());
    const TRect clip = Rect(left, cell.Top, cell.Right - 10, cell.Bottom);
    const int h = cell.Height() / 2;
    if (row->kind == 1) {
        c.Font().SetSize(size);
        c.Font().SetStyle(fsBold);
        c.Font().SetColor(selected ? clWhite : kGrey);
        c.Brush().SetStyle(TBrushStyle::bsClear);
        // Group names are bold and centred vertically, and nothing else is drawn for a group.
        c.TextRect(clip, left + 6, cell.Top + cell.Height() / 2 - c.TextHeight(row->name) / 2, row->name);
        return;
    }
    DrawEntryIconText(c, left + 8, cell.Top, cell.Right, cell.Bottom, row->icon, row->name, row->id, false);
    // Accounts not marked shown get image 9 at the right edge.
    if (!row->shown)
        ButtonIcons->Draw(c, cell.Right - 20, cell.Top + 4, 9);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Font().SetSize(size + 2);
    c.Font().SetStyle(0);
    c.Font().SetColor(selected ? clWhite : clBlack);
    const int x = left + iconWidth + 16;
    // An empty name is measured as "W" so the layout keeps its height.
    const int nameHeight = c.TextHeight(row->name.empty() ? u"W" : row->name);
    // Without a comment the name is centred in the cell; with one it is centred on the upper
    // quarter, e.g. top + 9 in a 39 px row.
    const int y = row->comment.empty() ? cell.Top + cell.Height() / 2 - nameHeight / 2
                                       : cell.Top + cell.Height() / 4 - nameHeight / 2;
    c.TextRect(clip, x, y, row->name);
    if (row->comment.empty())
        return;
    c.Font().SetSize(size);
    c.Font().SetColor(selected ? kLightGrey : kGrey);
    // The comment is centred in the lower half and lifted by 2 px: with a 39 px row, h is 19, so
    // it goes at top + 19 + (19 - height) / 2 - 2.
    c.TextRect(clip, x, cell.Top + h + (h - c.TextHeight(row->comment)) / 2 - 2, row->comment);
}
