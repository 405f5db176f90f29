#pragma once
// TFormTransferInfo: the small dialog "Transfer" that sets the two sides of a transfer
// line of a split transaction: the account the money leaves and the one it enters, the
// amount that leaves and the amount that arrives. Between two currencies it shows the
// rate (arriving = rate x leaving) and, after every edit, works out again the one of
// the three edited longest ago; within one currency the rate is 1 and the arriving
// amount is the leaving one. Picking an account on one side puts the split's own
// account on the other.
//
//     vcl::TObjectPtr<TFormTransferInfo> dialog(new TFormTransferInfo(this));
//     if (dialog->Execute(line.sourceAccountId, line.targetAccountId, split.accountId,
//                         line.sourceAmount, line.targetAmount)) ...write the line back
//
// The accounts offered are those shown to the user, plus the two accounts passed in
// when they are not among them, so that OK never moves a line to another account.
#include "editing/LinkedQuantities.h"
#include "model/Directory.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/AmountFields.h"

#include <cstdint>
#include <vector>

class TDataBase;

class TFormTransferInfo : public vcl::TForm {
public:
    enum : int { kFromCode = 0, kRateCode = 1, kToCode = 2 };

    explicit TFormTransferInfo(vcl::TComponent* owner);

    // Shows the dialog; true on OK with the four values replaced by the user's choice,
    // false (values untouched) otherwise, and false at once when no account is offered.
    bool Execute(uint64_t& fromAccountId, uint64_t& toAccountId, uint64_t splitAccountId, double& fromAmount,
                 double& toAmount);

    // Handlers.
    void CBFromAccountChange();
    void CBToAccountChange();
    void AmountChange(int code);
    void Recalculate(int editedCode);

    const std::vector<kelbo::TAccount>& Accounts() const { return accounts_; }
    const std::array<int, 3>& EditOrder() const { return editOrder_.Order(); }

    vcl::TLabel* LbFromAccount = nullptr;
    vcl::TComboBox* CBFromAccount = nullptr;
    vcl::TLabel* LbFromAmount = nullptr;
    vcl::TButtonedEdit* EdFromAmount = nullptr;
    vcl::TLabel* LbExRate = nullptr;
    vcl::TButtonedEdit* EdExRate = nullptr;
    vcl::TLabel* LbToAmount = nullptr;
    vcl::TButtonedEdit* EdToAmount = nullptr;
    vcl::TLabel* LbToAccount = nullptr;
    vcl::TComboBox* CBToAccount = nullptr;
    vcl::TBitBtn* BtOk = nullptr;
    TAmountFields* Amounts = nullptr;
    vcl::TBitBtn* BtCancel = nullptr;
    vcl::TImageList* CalcIcons = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    const kelbo::TAccount* Selected(const vcl::TComboBox* list) const;
    uint64_t CurrencyOf(const vcl::TComboBox* list) const;
    void Select(vcl::TComboBox* list, uint64_t accountId);
    // After a pick: the other side takes the split's account; the rate follows.
    void SidePicked(vcl::TComboBox* other);
    bool SameCurrency() const;

    TDataBase* database_ = nullptr;
    std::vector<kelbo::TAccount> accounts_;
    TLinkedQuantities editOrder_;
    uint64_t splitAccountId_ = 0;
    bool busy_ = false;
};
