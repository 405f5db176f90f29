#pragma once
// The currency directory: the currencies window, the currency editor and the
// exchange-rate editor.
//
// - TFormCurrencies lists every currency with its rate against the default currency
//   and adds, edits, deletes, hides or shows them, sets the default, opens the rate
//   editor and downloads rates from the rates service (settings "ExchangeRates").
// - TFormEditCurrency adds (id 0) or edits one currency in an undo step of its own;
//   Execute returns the stored id, 0 on Cancel or for an id that names no currency.
// - TFormExchangeRate sets the rate of any two shown currencies; every change is
//   stored at once, all of them in one undo step opened by the first rate stored.
//
//     vcl::TObjectPtr<TFormCurrencies> window(new TFormCurrencies(owner));
//     window->Execute();
#include "directories/ExRatesDownload.h"
#include "model/Directory.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDataBase;

class TFormCurrencies : public vcl::TForm {
public:
    explicit TFormCurrencies(vcl::TComponent* owner);
    ~TFormCurrencies() override;

    // Shows the window modally on the open database and keeps its size. A download
    // still running when the window closes is cancelled and its reply dropped.
    void Execute();
    // Rebuilds the rows from the database and the search text; selects the first row.
    void FillList();
    const std::vector<kelbo::TCurrency>& Rows() const { return rows_; }
    // The currency of the selected row, null when none.
    const kelbo::TCurrency* Selected() const;
    bool Downloading() const { return download_ != nullptr; }

    // ---- handlers
    void BtAddClick();
    void BtEditClick();
    void BtDelClick();
    void BtSetDefaultClick();
    void BtEnableClick();
    void BtExRateClick();
    void BtDownloadExRatesClick();
    void LBCurrenciesClick();
    void LBCurrenciesDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void LBCurrenciesKeyDown(vcl::WORD& key);
    void LBCurrenciesKeyUp(vcl::WORD& key);
    void EdSearchChange();
    void EdSearchRightButtonClick();
    void OnDownloadExRatesDone(KBUtils::TDownloadExRatesThread& download);

    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TBitBtn* BtAdd = nullptr;
    vcl::TBitBtn* BtEdit = nullptr;
    vcl::TBitBtn* BtDel = nullptr;
    vcl::TBitBtn* BtSetDefault = nullptr;
    vcl::TBitBtn* BtEnable = nullptr;
    vcl::TBitBtn* BtExRate = nullptr;
    vcl::TBitBtn* BtDownloadExRates = nullptr;
    vcl::TBitBtn* BtExit = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TListBox* LBCurrencies = nullptr;
    vcl::TPanel* SearchPanel = nullptr;
    vcl::TButtonedEdit* EdSearch = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    vcl::TImageList* SearchIcon = nullptr;

private:
    void LayoutButtons();
    void UpdateButtons();

    TDataBase* db_ = nullptr;
    std::vector<kelbo::TCurrency> rows_;
    vcl::WORD keyDown_ = 0;
    std::unique_ptr<kelbo::TRequestRunner> runner_;
    std::shared_ptr<net::Task> download_;
    std::unique_ptr<vcl::TBusyCursor> busy_; // the hourglass while a download runs
    std::u16string deletePrefix_;
    std::u16string textEnable_;
    std::u16string textDisable_;
};

class TFormEditCurrency : public vcl::TForm {
public:
    explicit TFormEditCurrency(vcl::TComponent* owner);

    uint64_t Execute(uint64_t currencyId);
    // The code of the edit fits the stored code (characters U+0001 to U+00FF).
    bool CodeFits() const;

    // Handlers.
    void FormActivate();
    void BtOkClick();

    vcl::TLabeledEdit* EdFullName = nullptr;
    vcl::TLabeledEdit* EdSymbol = nullptr;
    vcl::TLabeledEdit* EdCode = nullptr;
    vcl::TRadioGroup* RBAlign = nullptr;
    vcl::TCheckBox* CBHidden = nullptr;
    vcl::TCheckBox* CBDefault = nullptr;
    vcl::TCheckBox* CBUpdateExRate = nullptr;
    vcl::TLabel* LbFormat = nullptr;
    vcl::TSpinEdit* FormatSpin = nullptr;
    vcl::TButton* BtOk = nullptr;
    vcl::TButton* BtCancel = nullptr;

private:
    kelbo::TCurrency currency_;
};

class TFormExchangeRate : public vcl::TForm {
public:
    explicit TFormExchangeRate(vcl::TComponent* owner);

    void Execute();
    const std::vector<kelbo::TCurrency>& Currencies() const { return currencies_; }

    // Handlers.
    void CurrenciesList1Click();
    void EdRateValueChange();
    void EdRateValueKeyPress(char16_t& key);
    void EdRateValueEnter();
    void BtCalcClick();

    vcl::TLabel* LbCurrency1 = nullptr;
    vcl::TComboBox* CurrenciesList1 = nullptr;
    vcl::TLabel* LbCurrency2 = nullptr;
    vcl::TComboBox* CurrenciesList2 = nullptr;
    vcl::TLabel* LbCode = nullptr;
    vcl::TButtonedEdit* EdRateValue = nullptr;
    vcl::TButton* BtExit = nullptr;
    vcl::TImageList* CalcIcons = nullptr;

private:
    // The currency chosen in a list, null when none.
    const kelbo::TCurrency* Chosen(const vcl::TComboBox& list) const;
    void RunCalculator(char16_t firstKey);
    std::u16string FormatRate(double rate) const;

    TDataBase* db_ = nullptr;
    std::vector<kelbo::TCurrency> currencies_;
    bool updating_ = true; // false while a pair's rate is being shown
    bool stepOpen_ = false;
};
