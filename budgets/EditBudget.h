#pragma once
// TFormEditBudget: the budget editor, in which the user adds, copies or edits one
// budget: its name and comment, target amount and currency, interval, optional first and
// last day, the kind of goal (a spending budget or a savings goal), its own
// categorisation, its access rights, and the include and exclude filters (accounts,
// categories, family members, payees, projects, tags) that decide which transactions
// count towards it. The Budget page makes the dialog, runs Execute once and frees it:
//
//     vcl::TObjectPtr<TFormEditBudget> editor(new TFormEditBudget(this));
//     if (editor->Execute(copy, id)) Refill();   // (false, 0) adds a new budget
//
// The dialog works on its own copy of the budget (Budget); the filter lists change its
// filters at once, the other fields are read from the controls on OK, when the whole
// budget is stored in one undo step (kind 2 for a new budget or a copy, 3 for an edit).
// An amount that does not read ("abc") is marked and keeps OK from closing the dialog
// until it is corrected. Cancel stores nothing. A store the storage refuses (the budget
// became another user's read-only entry meanwhile) takes its step back, says so, and
// Execute returns false.
//
// A currency that is not marked shown stays listed, and chosen, while the budget uses
// it. Settings, section "EditBudget": "WindowWidth" (default 600, at least 646),
// "WindowHeight" (at least 447), "WindowMaximized", "RightPanelWidth" (default 300) and
// "RightPanelVisible" (default 0).
#include "directories/AccessRestrictions.h"
#include "editing/CategorySelector.h"
#include "editing/EditorFields.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/AmountFields.h"
#include "shell/EntryDrawing.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

class TFormEditBudget : public vcl::TForm {
public:
    // One row of a filter list: a kind's header row (id 0) or a filter of that kind.
    struct FilterEntry {
        uint64_t id = 0;
        uint8_t kind = 0;
        uint8_t position = 0;
        int32_t image = 0; // header: the kind in SmallIcons; filter: the entry's own icon
        std::u16string caption;
        uint8_t active = 0; // header: the list holds a filter of the kind; filter: 1
    };

    static constexpr int kMinWidth = 646;
    static constexpr int kMinHeight = 447;
    static constexpr int kMinLeftWidth = 280;
    static constexpr int kListItemHeight = 22;
    // Pictures of SmallIcons besides the six kinds.
    static constexpr int kDeleteIcon = 6, kAddIcon = 8;

    explicit TFormEditBudget(vcl::TComponent* owner);

    // Adds (id 0, or an id that names no budget), edits, or with `copy` adds a copy of
    // the stored budget. True when OK stored the budget; false when cancelled, when the
    // store was refused, and without a window when no currency can be offered.
    bool Execute(bool copy, uint64_t id);

    // ---- steps (tests call them as Execute, the menus and the messages would)
    void Localize();
    void BuildAccountsMenu();
    void FillFilterLists();
    void FillIncludeFilters();
    void FillExcludeFilters();
    // Adds a filter of the entry on the side NewFilterMode names; an entry already
    // filtered only changes sides. Id 0 adds nothing. The lists are not refilled.
    void AddFilter(uint8_t kind, uint64_t entryId);
    // Removes the first filter of the entry.
    void RemoveFilter(uint64_t entryId);
    // An entry chosen in an entry menu: a stored directory entry is added; the menu's
    // first item (or an entry gone meanwhile) opens the picker of the directory kind.
    void AddFilterFromMenu(uint8_t kind, uint64_t directoryKind, uint64_t id);
    void UpdateDeleteButtons();
    void UpdateFilterCaptions();
    void CategoriesChanged();
    void ShowAdvancedSettings();
    void Dispatch(vcl::TMessage& message) override;

    // ---- handlers
    void AccountsMenuClick(vcl::TObject* sender);
    void EntryMenuClick(uint8_t kind, vcl::TObject* sender);
    void BtAddIncludeFilterClick();
    void BtAddExcludeFilterClick();
    // A kind item of a kind menu (include, or exclude).
    void KindItemClick(bool exclude, vcl::TMenuItem* item);
    void ShowIncludeEntryMenu();
    void ShowExcludeEntryMenu();
    void BtDelIncludeFilterClick();
    void BtDelExcludeFilterClick();
    void CBIncludeCustomClick();
    void CBExcludeCustomClick();
    void CBIntervalChange();
    void BtCalcClick();
    void EdValueKeyPress(char16_t& key);
    void CategoriesPanelExpand(vcl::TObject* sender);
    void BtExSettingsClick();
    void FormShow();
    void FormClose();
    void FormResize();
    void TransactionTypeResize();
    void DrawFilterItem(bool exclude, int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);

    // ---- state (the tests read it)
    const kelbo::TBudget& Budget() const { return budget_; }
    const std::vector<kelbo::TCurrency>& Currencies() const { return currencies_; }
    const std::vector<FilterEntry>& IncludeEntries() const { return includeEntries_; }
    const std::vector<FilterEntry>& ExcludeEntries() const { return excludeEntries_; }
    uint8_t NewFilterMode() const { return newFilterMode_; }
    bool RightPanelShown() const { return rightPanelShown_; }
    bool ClassicButtons() const { return classicButtons_; }
    // The interval combo's hint: the parity of the current week as the two-week
    // periods count it.
    const std::u16string& WeekParityText() const { return weekParity_; }

    // ---- controls
    vcl::TToolBar* TransactionType = nullptr;
    vcl::TToolButton* BtBudget = nullptr;
    vcl::TToolButton* BtSave = nullptr;
    vcl::TToolButton* BtSeparator = nullptr;
    vcl::TToolButton* BtExSettings = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TGridPanel* NamePanel = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TEdit* EdName = nullptr;
    vcl::TLabel* LbAmount = nullptr;
    vcl::TButtonedEdit* EdValue = nullptr;
    // The amount refuses a text that is no amount (OK stays until corrected).
    TAmountFields* Amounts = nullptr;
    vcl::TLabel* LbCurrency = nullptr;
    vcl::TComboBox* CBCurrency = nullptr;
    vcl::TLabel* LbInterval = nullptr;
    vcl::TComboBox* CBInterval = nullptr;
    vcl::TGridPanel* DatesPanel = nullptr;
    vcl::TLabel* LbStart = nullptr;
    vcl::TDateTimePicker* EdBeginDate = nullptr;
    vcl::TLabel* LbEnds = nullptr;
    vcl::TDateTimePicker* EdEndDate = nullptr;
    vcl::TGridPanel* CommentPanel = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* EdComment = nullptr;
    vcl::TSplitter* RightSplitter = nullptr;
    vcl::TCategoryPanelGroup* FiltersPanel = nullptr;
    vcl::TCategoryPanel* CategoriesPanel = nullptr;
    vcl::TCategoryPanel* IncludeFiltersPanel = nullptr;
    vcl::TCategoryPanel* ExcludeFiltersPanel = nullptr;
    vcl::TCategoryPanel* SettingsPanel = nullptr;
    TFrameCategorySelector* CategorySelector = nullptr;
    vcl::TCheckBox* CBTransfers = nullptr;
    vcl::TCheckBox* CBLoans = nullptr;
    vcl::TCheckBox* CBIncludeUncleared = nullptr;
    vcl::TCheckBox* CBIncludeCustom = nullptr;
    vcl::TButton* BtAddIncludeFilter = nullptr;
    vcl::TButton* BtDelIncludeFilter = nullptr;
    vcl::TListBox* IncludeFiltersList = nullptr;
    vcl::TCheckBox* CBExcludeCustom = nullptr;
    vcl::TButton* BtAddExcludeFilter = nullptr;
    vcl::TButton* BtDelExcludeFilter = nullptr;
    vcl::TListBox* ExcludeFiltersList = nullptr;
    vcl::TCheckBox* CBAccumulate = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    vcl::TPopupMenu* AddIncludeFilterMenu = nullptr;
    vcl::TPopupMenu* AddExcludeFilterMenu = nullptr;
    std::array<vcl::TMenuItem*, 6> IncludeKindItems{}; // by kind: account .. project
    std::array<vcl::TMenuItem*, 6> ExcludeKindItems{};
    vcl::TPopupMenu* AccountsMenu = nullptr;
    vcl::TPopupMenu* CategoryMenu = nullptr;
    vcl::TPopupMenu* FamilyMenu = nullptr;
    vcl::TPopupMenu* PayeeMenu = nullptr;
    vcl::TPopupMenu* ProjectMenu = nullptr;
    vcl::TPopupMenu* TagsMenu = nullptr;
    vcl::TImageList* SmallIcons = nullptr;
    vcl::TImageList* CalcIcons = nullptr;
    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TImageList* PanelImages = nullptr;

private:
    // What belongs to a filter kind: its entry menu, item map, directory and texts.
    struct KindParts {
        vcl::TPopupMenu* menu = nullptr;
        TEntryMenuMap* items = nullptr;
        uint64_t directoryKind = 0;
        std::u16string groupCaption;
        std::u16string kindCaption;
        std::u16string pickerCaption;
    };
    KindParts& Parts(uint8_t kind) { return kinds_[kind < 6 ? kind : 0]; }
    void BuildControls();
    void BuildFilterPanels();
    void BuildMenus();
    void FillFilters(bool exclude);
    void AddFilterClick(bool exclude);
    void ShowEntryMenu(bool exclude);
    void DeleteSelectedFilters(bool exclude);
    // The entry menu of a directory kind, built (or rebuilt with force) from the directory.
    void BuildDirectoryMenu(uint8_t kind, bool force);
    void FillCurrencies(uint64_t currencyId);
    uint64_t ChosenCurrency() const;
    void RunCalculator(char16_t key);
    void LoadControls(bool stored);
    void SaveControls();
    // The budget with each unticked day set to the day its field shows (what the
    // controls read back for it).
    kelbo::TBudget WithShownDays(kelbo::TBudget b) const;

    TEditorFrameParts frame_;
    TDataBase* db_ = nullptr;
    bool localized_ = false;
    bool loading_ = false;
    kelbo::TBudget budget_;
    std::vector<kelbo::TCurrency> currencies_;
    uint8_t newFilterMode_ = kelbo::bfInclude;
    bool classicButtons_ = false;
    bool rightPanelShown_ = false;
    std::u16string section_ = u"EditBudget";
    std::vector<FilterEntry> includeEntries_;
    std::vector<FilterEntry> excludeEntries_;
    TEntryMenuMap accountItems_, categoryItems_, familyItems_, payeeItems_, projectItems_, tagItems_;
    std::array<KindParts, 6> kinds_;
    std::u16string allText_ = u"all", noneText_ = u"none", includeCaption_ = u"Include filters",
                   excludeCaption_ = u"Exclude filters", weekParity_;
};
