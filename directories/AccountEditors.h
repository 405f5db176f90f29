#pragma once
// The modal editors of one account and of one account group. Each loads the stored
// entry (or the defaults of a new one), lets the user change it with the access bar
// at the bottom, and on OK stores it itself in an undo step of its own (kind 2 for a
// new entry, 3 for an edit). Execute returns the id of the stored entry, 0 when the
// user cancelled, when the id names no stored entry of that kind, or when the store
// was refused.
//
//     vcl::TObjectPtr<TFormEditAccount> editor(new TFormEditAccount(this));
//     if (editor->Execute(accountId) != 0) Refill();
//
// A currency that is not marked shown stays listed (and chosen) while the edited
// entry uses it, so opening and confirming an entry never changes its currency.
#include "directories/AccessRestrictions.h"
#include "model/Directory.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/AmountFields.h"

#include <cstdint>
#include <functional>
#include <vector>

class TDataBase;

// Windows of other folders that the editors open: the pop-up calculator (true and
// the new value on OK; firstKey 0 or the operator typed first) and the currencies
// window. The program sets them at start-up; unset, the buttons do nothing.
struct TAccountEditorServices {
    std::function<bool(vcl::TForm* owner, double& value, char16_t firstKey)> calculator;
    std::function<void(vcl::TForm* owner)> currencies;
};
TAccountEditorServices& AccountEditorServices();

// The shown currencies in the editors' order, plus the entry's own currency when it
// is not among them (so it stays chosen); the index of the entry's currency (0 when
// it is not listed at all) comes back in selected.
std::vector<kelbo::TCurrency> EditorCurrencies(TDataBase& db, uint64_t currencyId, int& selected);

class TFormEditAccGroup : public vcl::TForm {
public:
    explicit TFormEditAccGroup(vcl::TComponent* owner);

    uint64_t Execute(uint64_t groupId);

    // The edited group as the form holds it.
    const kelbo::TAccGroup& Group() const { return group_; }
    const std::vector<kelbo::TCurrency>& Currencies() const { return currencies_; }

    // Handlers.
    void BtCurrencyClick();
    void BtIconClick();
    void FillCurrencies();

    vcl::TBitBtn* BtIcon = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TEdit* EdName = nullptr;
    vcl::TLabel* LbCurrency = nullptr;
    vcl::TComboBox* CBCurrency = nullptr;
    vcl::TSpeedButton* BtCurrency = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* MComment = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    vcl::TImageList* EditorIcons = nullptr;

private:
    TDataBase* db_ = nullptr;
    kelbo::TAccGroup group_;
    std::vector<kelbo::TCurrency> currencies_;
};

class TFormEditAccount : public vcl::TForm {
public:
    explicit TFormEditAccount(vcl::TComponent* owner);

    uint64_t Execute(uint64_t accountId);

    const kelbo::TAccount& Account() const { return account_; }
    const std::vector<kelbo::TCurrency>& Currencies() const { return currencies_; }
    const std::vector<kelbo::TAccGroup>& Groups() const { return groups_; }

    // Handlers.
    void FormActivate();
    void CBGroupChange();
    void CBAddGroupClick();
    void BtCurrencyClick();
    void BtIconClick();
    void BtCalcClick();
    void EdInitialBalanceKeyPress(char16_t& key);
    void EdInitialBalanceEnter();
    void FillCurrencies();
    void FillGroups();

    vcl::TBitBtn* BtIcon = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TEdit* EdName = nullptr;
    vcl::TLabel* LbGroup = nullptr;
    vcl::TComboBox* CBGroup = nullptr;
    vcl::TSpeedButton* CBAddGroup = nullptr;
    vcl::TLabel* LbCurrency = nullptr;
    vcl::TComboBox* CBCurrency = nullptr;
    vcl::TSpeedButton* BtCurrency = nullptr;
    vcl::TLabel* LbInitialBalance = nullptr;
    vcl::TButtonedEdit* EdInitialBalance = nullptr;
    vcl::TCheckBox* CBHideAccount = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* MComment = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    vcl::TImageList* CalcIcons = nullptr;
    vcl::TImageList* EditorIcons = nullptr;
    // The initial balance refuses a text that is no amount (OK stays until corrected).
    TAmountFields* Amounts = nullptr;

private:
    // The calculator over the initial balance, started with a key or none.
    void RunCalculator(char16_t firstKey);
    // The currency the initial balance is shown in: the chosen one, else the default.
    uint64_t ChosenCurrency() const;
    // The group of a CBGroup item (0 for "<none>" or an item past the list).
    uint64_t GroupOfItem(int item) const;

    TDataBase* db_ = nullptr;
    kelbo::TAccount account_;
    std::vector<kelbo::TCurrency> currencies_;
    std::vector<kelbo::TAccGroup> groups_;
};
