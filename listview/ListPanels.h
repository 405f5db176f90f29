#pragma once
// The two panels a list frame embeds: the filter bar above its rows and the bulk-
// actions panel in its buttons column. The lists know them through these slots; the
// frames that fill them register their makers once at start-up (SetListPanelMakers),
// and a list made while no maker is set simply has no such panel.
//
// Both panels talk to the list by posted messages (shell/WindowMessages.h): the filter
// bar posts UM_REFRESH on every change, the actions panel UM_BULK_ACTION with the code
// of the chosen action; the list then reads the panel's values.
#include "model/Entry.h"
#include "model/Tags.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace vcl {
class TButton;
class TCanvas;
} // namespace vcl

namespace listpanels {

// The code of a bulk action (wParam and lParam of UM_BULK_ACTION).
enum BulkActionCode : int32_t {
    baCategory = 1,
    baFamilyMember = 2,
    baPayee = 3,
    baTags = 4,
    baFavourite = 5,
    baStatus = 6,
    baDescription = 7,
    baComment = 8,
    baCustomText1 = 9,
    baCustomText2 = 10,
    baReadOnly = 11,
    baHidden = 12,
    baOwner = 13,
    baProject = 14,
    baPriority = 15,
    baEventStatus = 16,
};

// The filters of a filter bar, one button each (the button's tag).
enum FilterSlot : int32_t {
    fsAccount = 0,
    fsCategory = 1,
    fsFamilyMember = 2,
    fsPayee = 3,
    fsProject = 4,
    fsTag = 5,
    fsFavourites = 6,
    fsPriority = 7,
    fsTransactionStatus = 8,
    fsEventStatus = 9,
    fsLoanStatus = 10,
};
constexpr int32_t kFilterSlotCount = 11;

// The buttons a filter bar shows, in the order of its Init.
struct TFilterBarButtons {
    bool account = false;
    bool favourites = false;
    bool priority = false;
    bool transactionStatus = false;
    bool eventStatus = false;
    bool loanStatus = false;
    bool search = false;
    bool category = false;
    bool familyMember = false;
    bool payee = false;
    bool project = false;
    bool tag = false;
};

// What a filter bar holds; a filter that is not active gives an empty list.
struct TFilterBarValues {
    bool accountsActive = false;
    std::set<uint64_t> accounts; // the chosen accounts while the account filter is active
    std::vector<uint64_t> categories;
    std::vector<uint64_t> familyMembers;
    std::vector<uint64_t> payees;
    std::vector<uint64_t> projects;
    std::vector<uint64_t> tags;
    bool favouritesActive = false;
    bool favouritesChecked = true; // favourites (true) or the others (false)
    bool transactionStatusActive = false;
    int32_t transactionStatus = 1; // 0 uncleared, 1 cleared, 2 reconciled
    bool priorityActive = false;
    uint8_t priority = 2; // 0 very low .. 4 very high
    bool eventStatusActive = false;
    uint8_t eventStatus = 1; // 0 failed, 1 in progress, 2 completed
    bool loanStatusActive = false;
    uint8_t loanStatus = 0; // 0 in progress, 1 completed
    std::u16string searchText;
};

class IListFilterBar {
public:
    virtual ~IListFilterBar() = default;
    // The panel's control (owned by the list's filter panel).
    virtual vcl::TControl* Control() = 0;
    // Binds the bar once to the window it posts UM_REFRESH to, the settings section
    // of its state and the directory kind of its category button.
    virtual void Init(vcl::HWND host, const std::u16string& section, uint64_t categoryKind,
                      const TFilterBarButtons& shown) = 0;
    // Re-reads the captions that depend on the open database.
    virtual void Reload() = 0;
    // Drops the host and the database.
    virtual void Detach() = 0;
    virtual void Localize() = 0;
    virtual TFilterBarValues Values() const = 0;
    // Puts the focus into the search box.
    virtual void FocusSearch() = 0;
};

// The buttons an actions panel shows, in the order of its Init.
struct TActionsPanelButtons {
    bool categorize = false;
    bool favourites = false;
    bool priority = false;
    bool transactionStatus = false;
    bool eventStatus = false;
    bool rename = false;
    bool access = false;
    bool customTextItems = false;
};

// The values of the last choice made in an actions panel.
struct TBulkActionValues {
    uint64_t categoryId = 0;
    uint64_t familyMemberId = 0;
    uint64_t payeeId = 0;
    uint64_t projectId = 0;
    std::vector<uint64_t> tagIds{}; // empty: every tag is removed
    bool favouriteChecked = true;  // favourite (true) or not (false)
    bool unclearedChecked = false; // status: uncleared, else cleared, else reconciled
    bool clearedChecked = true;
    std::u16string renameText{};
    uint8_t readOnlyChoice = 0;
    uint8_t hiddenChoice = 0;
    uint64_t ownerId = 0;
    uint8_t priority = 2;    // 0 very low .. 4 very high
    uint8_t eventStatus = 1; // 0 failed, 1 in progress, 2 completed
    // The transaction status the status action sets.
    uint8_t Status() const { return unclearedChecked ? 0 : (clearedChecked ? 1 : 2); }
};

class IBulkActionsPanel {
public:
    virtual ~IBulkActionsPanel() = default;
    virtual vcl::TControl* Control() = 0;
    // Binds the panel once to the window it posts UM_BULK_ACTION to.
    virtual void Init(vcl::HWND host, uint64_t categoryKind, const TActionsPanelButtons& shown) = 0;
    virtual void Reload() = 0;
    virtual void Detach() = 0;
    virtual void Localize() = 0;
    // The width of its categorize button (the list's buttons column is at least as wide).
    virtual int CategorizeButtonWidth() const = 0;
    virtual TBulkActionValues Values() const = 0;
};

// The change of an actions panel's code on one entry: its classification (1 category,
// 2 family member, 3 payee, 14 project; 4 the panel's tags appended, or every tag removed
// when it holds none), its name and comment (7 and 8, when the entry has them), its
// read-only and hidden flags (11, 12) and, for the administrator only, its owner (13).
// False, with the entry unchanged, for every other code.
bool ApplyEntryBulkAction(int32_t code, const TBulkActionValues& values, bool administrator,
                          kelbo::TBaseEntry& entry, kelbo::TTaggedEntry& tags, std::u16string* name,
                          std::u16string* comment);

// Makers of the two panels, each given the control that is its owner and parent.
struct TListPanelMakers {
    std::function<IListFilterBar*(vcl::TWinControl* parent)> filterBar;
    std::function<IBulkActionsPanel*(vcl::TWinControl* parent)> actionsPanel;
};
void SetListPanelMakers(TListPanelMakers makers);
const TListPanelMakers& ListPanelMakers();

// The panels of the registered makers, each filling the parent it was made in; null
// while no maker is registered.
IListFilterBar* MakeFilterBar(vcl::TWinControl* parent);
IBulkActionsPanel* MakeActionsPanel(vcl::TWinControl* parent);

// The width of a list's buttons column: the widest caption of the buttons (the first
// one's with 12 pixels more for its drop-down arrow, at least 50; null buttons do not
// count) plus 36, at least the actions panel's categorize button, kept between 100 and
// 250.
int ButtonsColumnWidth(vcl::TCanvas& canvas, std::initializer_list<const vcl::TButton*> buttons,
                       int categorizeWidth);
// Stacks the buttons across the panel's width, `step` pixels apart.
void StackButtons(const vcl::TWinControl& panel, std::initializer_list<vcl::TButton*> buttons, int height, int step);

} // namespace listpanels
