#pragma once
// TFrameCurrencySelector: the second currency of an expense or income. The user picks
// a currency and sees or types the amount in it and the rate; the amount in the
// account's currency (the base amount) lives in the editor's basic settings frame.
// Amount in the second currency = rate x base amount; after every edit the one of the
// three edited longest ago is worked out again. When the account's own currency is
// chosen, the amount and rate rows are hidden and no second currency is stored.
//
// Posted to the host (wParam 0, lParam 0):
//   UM_SIDE_PANEL  the base amount was worked out again: put GetBaseAmount into the
//                  basic settings frame (always before the UM_REFRESH of the same edit)
//   UM_REFRESH     lay the panel out again (GetContentHeight) and renew its header
//                  (GetSummaryText)
//
//     CurrencySelector->Init(Handle());
//     CurrencySelector->SetAmounts(loanLinked, accountCurrency, t.currencyId,
//                                  t.currencyAmount, netAmount);   // each fill, each account
//     CurrencySelector->SetBaseAmount(netAmount);                  // the amount changed
//     CurrencySelector->GetAmounts(t);                             // when storing
//
// The currencies offered are those marked shown, plus the transaction's second
// currency and the account's currency when they are not, so that confirming never
// changes them.
#include "editing/LinkedQuantities.h"
#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

class TFrameCurrencySelector : public vcl::TFrame {
public:
    // The codes of the three quantities (the edits' Tag carries 0 and 1).
    enum : int { kAmountCode = 0, kRateCode = 1, kBaseCode = 2 };

    explicit TFrameCurrencySelector(vcl::TComponent* owner);

    // Captions, the host, the shown currencies; selects none yet.
    void Init(vcl::HWND host);
    // Shows a transaction's second currency (0: none) and its amount over the base
    // amount; locked, the currency cannot be changed (a loan fixes it).
    void SetAmounts(bool lockCurrency, uint64_t accountCurrencyId, uint64_t secondCurrencyId, double secondAmount,
                    double baseAmount);
    // Writes the second currency and the amount in it into the transaction (both 0
    // when the account's currency is chosen).
    void GetAmounts(kelbo::TTransaction& t) const;
    void SetBaseAmount(double amount);
    double GetBaseAmount() const { return baseAmount_; }
    // The panel header's text: the amount with the symbol and the currency's name, or
    // the account currency's name.
    std::u16string GetSummaryText() const;
    // The height the host gives its panel (65 with the rows hidden, 177 shown).
    int GetContentHeight() const;
    // Shows or hides the rows and posts UM_REFRESH.
    void Update();
    // Whether the chosen currency differs from the account's.
    bool HasSecondCurrency() const;
    const std::vector<kelbo::TCurrency>& Currencies() const { return currencies_; }
    const std::array<int, 3>& EditOrder() const { return editOrder_.Order(); }

    // Handlers.
    void Recalculate(int editedCode);
    void CBCurrencyClick();
    void EdAmountChange(vcl::TObject* sender);

    vcl::TPanel* Panel1 = nullptr;
    vcl::TComboBox* CBCurrency = nullptr;
    vcl::TLabel* LbAmount = nullptr;
    vcl::TButtonedEdit* EdAmount = nullptr;
    vcl::TLabel* LbExRate = nullptr;
    vcl::TButtonedEdit* EdExRate = nullptr;
    vcl::TImageList* CalcIcons = nullptr;

private:
    const kelbo::TCurrency* SelectedCurrency() const;
    // Lists the shown currencies and the given ones that are not shown.
    void ListCurrencies(std::initializer_list<uint64_t> keep);
    void Post(uint32_t message) const;

    vcl::HWND host_ = 0;
    TDataBase* database_ = nullptr;
    bool busy_ = false;
    TLinkedQuantities editOrder_;
    std::vector<kelbo::TCurrency> currencies_;
    uint64_t accountCurrencyId_ = 0;
    double baseAmount_ = 0;
    // The second currency and amount the panel was filled with, and the text shown
    // for that amount.
    struct {
        uint64_t currencyId = 0;
        std::u16string text;
        double amount = 0;
    } filled_;
};
