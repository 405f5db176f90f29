#pragma once
// The tool bar above the transactions list of the Transactions page and of the
// transactions window: View (fixed group rows and options), Group by, the period
// selector, the sum of the selected rows, Filters (a quick status filter; its button
// shows or hides the list's own filter bar) and Actions (shows or hides the list's
// bulk-actions panel).
//
// The tool bar keeps each choice as the check state of a menu item, stores the
// choices in its host's settings section and posts UM_REFRESH to the host after each
// change; the host then reads the menu items and the period and rebuilds its list:
//
//     ToolBar->Init(Handle(), u"TransactionsFrame", true);
//     ToolBar->Reload();                  // the period of the open database
//     ... on UM_REFRESH:
//     list->SetGrouping(ToolBar->BtCategories->Checked(), ...);
//     list->ReloadFromFilters(accounts, ToolBar->IsStatusFilterActive(), ToolBar->FromDay(),
//                             ToolBar->ToDay(), currency, ToolBar->GetStatusFilter());
//
// Messages to the host: UM_REFRESH (a choice or the period changed), UM_SIDE_PANEL
// (after Reload and SetFixedPeriod), UM_CUSTOMIZE_COLUMNS, UM_SHOW_FILTERS and
// UM_SHOW_ACTIONS (lParam 1 show, 0 hide). Nothing is posted while unbound.
#include "model/ADate.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/DateFrame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class TDataBase;

// Pieces the page tool bars are built from.
namespace pagetoolbar {

vcl::TPopupMenu* NewMenu(vcl::TComponent* owner, const std::u16string& name, vcl::TImageList* images);
// An item at the end of the menu ("-" as caption: a separator).
vcl::TMenuItem* AddItem(vcl::TComponent* owner, vcl::TPopupMenu* menu, const std::u16string& name,
                        const std::u16string& caption, int image);
// An item that ticks itself and then runs the click: a check item with radio group 0,
// else a radio item of that group.
vcl::TMenuItem* AddChoice(vcl::TComponent* owner, vcl::TPopupMenu* menu, uint8_t radioGroup,
                          const std::u16string& name, const std::u16string& caption, int image, bool checked,
                          std::function<void()> click);
vcl::TToolButton* AddButton(vcl::TComponent* owner, vcl::TToolBar* bar, const std::u16string& name,
                            vcl::TToolButtonStyle style, int image);
// A choice of a radio menu shown on its button: the button takes the picture of the
// first checked item (items in the order of their stored values). With none checked the
// fallback index stands in, or with -1 nothing changes. Returns the index (or -1).
int ShowMenuChoice(vcl::TToolButton& button,
                   std::initializer_list<std::pair<const vcl::TMenuItem*, int>> itemsAndPictures, int fallback);
// ShowMenuChoice, and the index is written under the key of the settings section.
int StoreMenuChoice(const std::u16string& section, const std::u16string& key, vcl::TToolButton& button,
                    std::initializer_list<std::pair<const vcl::TMenuItem*, int>> itemsAndPictures, int fallback);
// A quick filter's choice ("none" item first, its picture the Filters picture): while the
// button is down (the list's own filter bar shown) it shows the first item's picture and
// -1 is returned; else ShowMenuChoice with none checked counting as the first item.
int ShowFilterChoice(vcl::TToolButton& button,
                     std::initializer_list<std::pair<const vcl::TMenuItem*, int>> itemsAndPictures);
// ShowFilterChoice, and the index (unless -1) is written under the key.
void StoreFilterChoice(const std::u16string& section, const std::u16string& key, vcl::TToolButton& button,
                       std::initializer_list<std::pair<const vcl::TMenuItem*, int>> itemsAndPictures);
// The 16-pixel pictures of a tool bar, from the icon set.
vcl::TImageList* NewImages(vcl::TComponent* owner, const std::u16string& name, const std::u16string& iconSet);
// The start of a tool bar frame's construction: the frame named, 900 wide and of the
// given height, and its pictures (NewImages) named imagesName.
vcl::TImageList* BeginFrame(vcl::TFrame& frame, const std::u16string& name, int height,
                            const std::u16string& imagesName, const std::u16string& iconSet);

// One choice of a menu: where the item goes, its name, caption and picture.
struct TChoiceSpec {
    vcl::TMenuItem** item;
    const char16_t* name;
    const char16_t* caption;
    int image;
};

// Builds the menus of a tool bar: items owned by the owner, menus showing the images,
// every choice running the click.
class TMenus {
public:
    TMenus(vcl::TComponent* owner, vcl::TImageList* images, std::function<void()> click);

    vcl::TPopupMenu* Menu(const std::u16string& name) const;
    // An item at the end of the menu ("-" as caption: a separator).
    vcl::TMenuItem* Item(vcl::TPopupMenu* menu, const std::u16string& name, const std::u16string& caption,
                         int image) const;
    // A choice (AddChoice) that runs the click.
    vcl::TMenuItem* Choice(vcl::TPopupMenu* menu, uint8_t radioGroup, const std::u16string& name,
                           const std::u16string& caption, int image, bool checked) const;
    // The five Group by choices "BtFlat" (its caption given), "BtCategories", "BtFamily",
    // "BtPayee" and "BtProjects" with their pictures, the one at index checked ticked.
    void GroupChoices(vcl::TPopupMenu* menu, uint8_t radioGroup, const std::u16string& flatCaption,
                      const std::array<int, 5>& images, int checked,
                      const std::array<vcl::TMenuItem**, 5>& items) const;
    // A quick filter: the first choice (ticked: no filter), a separator, then the others.
    void FilterChoices(vcl::TPopupMenu* menu, uint8_t radioGroup, const std::u16string& separatorName,
                       std::initializer_list<TChoiceSpec> choices) const;
    // The transaction statuses as a quick filter: "BtFilterNone" (its caption given),
    // "BtUncleared", "BtCleared", "BtReconciled" (the pictures of the three).
    void TransactionStatusChoices(vcl::TPopupMenu* menu, uint8_t radioGroup, const std::u16string& noneCaption,
                                  const std::u16string& separatorName, const std::array<int, 3>& images,
                                  const std::array<vcl::TMenuItem**, 4>& items) const;
    // The event statuses likewise: "BtEventFilterNone", "BtFailed", "BtInProgress",
    // "BtCompleted".
    void EventStatusChoices(vcl::TPopupMenu* menu, uint8_t radioGroup, const std::u16string& noneCaption,
                            const std::u16string& separatorName, const std::array<int, 3>& images,
                            const std::array<vcl::TMenuItem**, 4>& items) const;
    // The states of budgets and loans likewise: "BtFilterNone", "BtInProgress",
    // "BtCompleted".
    void ProgressChoices(vcl::TPopupMenu* menu, uint8_t radioGroup, const std::u16string& separatorName,
                         const std::array<int, 2>& images, const std::array<vcl::TMenuItem**, 3>& items) const;

private:
    vcl::TComponent* owner_;
    vcl::TImageList* images_;
    std::function<void()> click_;
};

// A tool bar of 30-pixel buttons with captions beside their pictures, sized to them.
vcl::TToolBar* NewListBar(vcl::TComponent* owner, const std::u16string& name, vcl::TWinControl* parent,
                          vcl::TImageList* images, vcl::TAlign align);

// The common layout, built on the frame (its owner): at the left a tool bar with the
// View and Group by buttons (drop-down buttons named "BtView" and "BtGroup" whose
// button part drops their menu too), then the period selector (300 wide, margins 24,
// 0, 24, 2; narrower, down to 160, when the bar is short of room), then a panel filling
// the rest with a tool bar at its right (the Filters and Actions buttons, added by the
// caller; it keeps at least the room of its overflow chevron) and the right-justified
// label of the selection sum.
struct TParts {
    vcl::TToolBar* viewBar = nullptr;
    vcl::TToolButton* viewButton = nullptr;
    vcl::TToolButton* groupButton = nullptr;
    TDateFrame* dateFrame = nullptr;
    vcl::TPanel* filtersPanel = nullptr;
    vcl::TToolBar* actionsBar = nullptr;
    vcl::TLabel* totalLabel = nullptr;

    // Hands the parts to the tool bar's fields of the same names in every page tool bar
    // (ViewToolBar, BtView, BtGroup, DateFrame1, FiltersPanel, ActionsToolBar).
    template <class Bar>
    void AssignTo(Bar& bar) const
    {
        bar.ViewToolBar = viewBar;
        bar.BtView = viewButton;
        bar.BtGroup = groupButton;
        bar.DateFrame1 = dateFrame;
        bar.FiltersPanel = filtersPanel;
        bar.ActionsToolBar = actionsBar;
    }
};
TParts Build(vcl::TFrame& frame, vcl::TImageList* images, vcl::TPopupMenu* viewMenu, int viewImage,
             vcl::TPopupMenu* groupMenu, int groupImage, std::function<void()> filtersPanelResize);

// The Actions check button "BtActions" (shows or hides the list's action buttons), down
// or not, running the click.
vcl::TToolButton* AddActionsButton(vcl::TComponent* owner, vcl::TToolBar* bar, int image, bool down,
                                   std::function<void()> click);

// The period selector's period becomes the database's view period.
void TakePeriod(TDataBase& db, const TDateFrame& period);

// The tool bar's own messages: UM_TOGGLE, which its Filters buttons post (the tag of the
// button as the parameter), runs toggle with that parameter; UM_REFRESH, which the
// period selector posts when the user moves the period, runs periodMoved where one is
// given. False for any other message.
bool HandleOwnMessage(const vcl::TMessage& message, const std::function<void(int64_t)>& toggle,
                      const std::function<void()>& periodMoved = {});

// The captions and hints of the View and Group by buttons, and the captions of the
// five grouping items in their order: "<none>", "Categories", "Family members",
// "Payee", "Projects".
void LocalizeViewAndGroup(vcl::TToolButton* view, vcl::TToolButton* group,
                          const std::array<vcl::TMenuItem*, 5>& groupItems);
// The Group by button and items alone.
void LocalizeGroup(vcl::TToolButton* group, const std::array<vcl::TMenuItem*, 5>& groupItems);
// The captions of a Filters button ("Filters", also its hint).
void LocalizeFiltersButton(vcl::TToolButton* button);
// The captions of the transaction statuses' items: "<none>", "Uncleared", "Cleared",
// "Reconciled"; of the event statuses' items: "<none>", "Failed", "In progress",
// "Completed".
void LocalizeTransactionStatus(const std::array<vcl::TMenuItem*, 4>& items);
void LocalizeEventStatus(const std::array<vcl::TMenuItem*, 4>& items);
// "<none>", "In progress", "Completed".
void LocalizeProgress(const std::array<vcl::TMenuItem*, 3>& items);
// The period selector's commands (5 previous period, 6 next period) and 7, which the
// tool bar posts itself as UM_TOGGLE (shows or hides the list's filter bar).
void HandlePeriodAction(vcl::TFrame& bar, TDateFrame& period, int command);
// A choice kept as radio items in the order of their stored values (for a filter, a
// "none" item first, then the choices): the item of the mode (clamped to the items) is
// checked; the index of the first checked item is read back, 0 when none is.
void CheckChoice(int mode, std::initializer_list<vcl::TMenuItem*> items);
int CheckedChoice(std::initializer_list<const vcl::TMenuItem*> items);
// The status a quick status filter asks for: 0 with its first status item checked, 1
// with the second, else 2 (the third).
int32_t CheckedStatus(const vcl::TMenuItem& first, const vcl::TMenuItem& second);

} // namespace pagetoolbar

// The width rule of a right-hand tool bar: while its captions are shown its width is
// remembered, and they are hidden once the panel holding it is narrower; hidden, they
// come back when the remembered width is less than the panel's width minus 10.
void ApplyToolBarCaptionRule(vcl::TToolBar& bar, const vcl::TControl& panel, int& rememberedWidth);

class TFrameTransactionsFilters : public vcl::TFrame {
public:
    explicit TFrameTransactionsFilters(vcl::TComponent* owner);

    // Binds the tool bar to its host and the host's settings section, once; reads the
    // choices (and writes the grouping and status choice back, clamped). The Future
    // transactions item is shown only when asked for.
    void Init(vcl::HWND hostWindow, const std::u16string& section, bool showFutureItem);
    // Follows the database's view period from now on and shows it.
    void Reload();
    // Shows a period of the host's own; period changes no longer reach the database.
    void SetFixedPeriod(kelbo::ADate from, kelbo::ADate to);
    // Writes the View and Description choices and unbinds; Init may bind again.
    void Release();
    void Localize();
    // The text beside the buttons (the sum of the selected rows).
    void SetTotalText(const std::u16string& text);
    // The quick status filter counts only while the list's filter bar is hidden.
    bool IsStatusFilterActive() const;
    // 0 uncleared, 1 cleared, 2 reconciled: the list's status codes.
    int32_t GetStatusFilter() const;
    // 5 previous period, 6 next period (the period selector); 7 shows or hides the
    // list's filter bar.
    void HandleAction(int command);

    // The period shown.
    kelbo::ADate FromDay() const { return DateFrame1->FromDay(); }
    kelbo::ADate ToDay() const { return DateFrame1->ToDay(); }
    bool Bound() const { return bound_; }
    bool FollowsViewPeriod() const { return followsViewPeriod_; }
    bool FilterPanelShown() const { return filterPanelShown_; }
    const std::u16string& Section() const { return section_; }

    // Steps and handlers (tests call them as the user's clicks would).
    void ApplyGroupMode();
    void ApplyFilterMode();
    void NotifyChanged();
    void ToggleFilterPanel();
    void PeriodChanged();
    void BtUpdateDataClick();
    void BtCustomizeColumnsClick();
    void BtViewClick();
    void BtGroupClick();
    void BtFiltersClick();
    void BtActionsClick();
    void FiltersPanelResize();

    void Dispatch(vcl::TMessage& message) override;

    vcl::TImageList* ImageList1 = nullptr;
    vcl::TToolBar* ViewToolBar = nullptr;
    vcl::TToolButton* BtView = nullptr;
    vcl::TToolButton* BtGroup = nullptr;
    TDateFrame* DateFrame1 = nullptr;
    vcl::TPanel* FiltersPanel = nullptr;
    vcl::TLabel* LbTotalAmount = nullptr;
    vcl::TToolBar* ActionsToolBar = nullptr;
    vcl::TToolButton* BtFilters = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr; // separator
    vcl::TToolButton* BtActions = nullptr;

    vcl::TPopupMenu* ViewMenu = nullptr;
    vcl::TMenuItem* BtIncomeExpense = nullptr;
    vcl::TMenuItem* BtTransfers = nullptr;
    vcl::TMenuItem* BtLoans = nullptr;
    vcl::TMenuItem* BtTotal = nullptr;
    vcl::TMenuItem* BtFutureTransactions = nullptr;
    vcl::TMenuItem* BtCustomizeColumns = nullptr;

    vcl::TPopupMenu* GroupMenu = nullptr;
    vcl::TMenuItem* BtFlat = nullptr;
    vcl::TMenuItem* BtCategories = nullptr;
    vcl::TMenuItem* BtFamily = nullptr;
    vcl::TMenuItem* BtPayee = nullptr;
    vcl::TMenuItem* BtProjects = nullptr;
    vcl::TMenuItem* BtSplit = nullptr;
    vcl::TMenuItem* BtGroupByName = nullptr;

    vcl::TPopupMenu* FiltersMenu = nullptr;
    vcl::TMenuItem* BtFilterNone = nullptr;
    vcl::TMenuItem* BtUncleared = nullptr;
    vcl::TMenuItem* BtCleared = nullptr;
    vcl::TMenuItem* BtReconciled = nullptr;

private:
    void Post(uint32_t message, int64_t lParam = 0);

    vcl::HWND host_ = 0;
    TDataBase* db_ = nullptr;
    std::u16string section_ = u"TransactionsFilterFrame";
    bool bound_ = false;
    bool followsViewPeriod_ = false;
    bool filterPanelShown_ = false;
    int rememberedWidth_ = 0;
};
