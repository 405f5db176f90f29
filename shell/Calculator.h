#pragma once
// The pop-up calculator of the amount fields: a four-function calculator with a tape
// (each operand, operator, "=" and result one line; the last line is the number being
// entered or the latest result) and one memory register for the whole process.
//
//     double value = ParseAmount(edit->Text(), 0);
//     if (ShowCalculator(this, value, u'+')) edit->SetText(...value...);
//
// The key, when not 0, is handled as if typed first, so that an operator typed into
// an amount field carries on in the calculator.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

class TFormCalculator : public vcl::TForm {
public:
    explicit TFormCalculator(vcl::TComponent* owner);

    // Shows the value, handles the key (0: none), runs modally; true with the result
    // in value on OK, false with value unchanged otherwise.
    bool Execute(double& value, char16_t key);
    // A key as typed: digits, back-space, "*" "+" "-" "/", "," and "." (the decimal
    // point), "="; others are ignored.
    void HandleKey(char16_t key);

    // The buttons' handlers.
    void AddDigit(int digit);
    void BtDotClick();
    void BtBackClick();
    void BtPlusMinusClick();
    void BtUnderClick();
    void BtClearClick();
    void BtResetClick();
    void BtMClearClick();
    void BtMRestoreClick();
    void BtMSaveClick();
    void BtMAddClick();
    void BtOKClick();
    void BtResultClick() { Evaluate(); }
    // 1 divide, 2 multiply, 3 subtract, 4 add.
    void OperatorClick(int op);

    // The state, for the owner and the tests.
    double Entry() const { return entry_; }
    double Total() const { return total_; }
    int InputMode() const { return mode_; }
    // The last line of the tape.
    std::u16string LastLine() const;
    // The process-wide memory register.
    static double& Memory();

    vcl::TListBox* History = nullptr;
    vcl::TPanel* Bevel1 = nullptr;
    vcl::TLabel* LbMemory = nullptr;
    vcl::TButton* Bt[10] = {};
    vcl::TButton* BtDot = nullptr;
    vcl::TButton* BtPlusMinus = nullptr;
    vcl::TButton* BtDiv = nullptr;
    vcl::TButton* BtMult = nullptr;
    vcl::TButton* BtMinus = nullptr;
    vcl::TButton* BtAdd = nullptr;
    vcl::TButton* BtResult = nullptr;
    vcl::TButton* BtUnder = nullptr;
    vcl::TButton* BtBack = nullptr;
    vcl::TButton* BtClear = nullptr;
    vcl::TButton* BtReset = nullptr;
    vcl::TButton* BtMClear = nullptr;
    vcl::TButton* BtMRestore = nullptr;
    vcl::TButton* BtMSave = nullptr;
    vcl::TButton* BtMAdd = nullptr;
    vcl::TButton* BtOK = nullptr;
    vcl::TButton* BtCancel = nullptr;

private:
    enum Mode { kOperator = 0, kNumber = 1, kResult = 2 };
    void SetInputMode(int mode, const std::u16string& text = {});
    void Evaluate();
    std::u16string Format(double value) const;
    bool HasSeparator(const std::u16string& text) const;
    void SetLastLine(const std::u16string& text);
    void AddLine(const std::u16string& text);
    void ScrollHistory();
    void ShowMemory();
    void HistoryDrawItem(int index, const vcl::TRect& rect);

    double entry_ = 0;
    double total_ = 0;
    int operator_ = 0;
    int mode_ = kResult;
    int pendingZeros_ = 0;
    bool pendingPoint_ = false;
    char16_t separator_ = u'.';
};

// Opens the calculator over the owner on the value; true with the result in value
// when the user confirms, false with value unchanged otherwise.
bool ShowCalculator(vcl::TForm* owner, double& value, char16_t key);

// The key of an amount field: "*", "+", "-", "/" and "=" belong to the calculator,
// except a "-" typed at the start of the field, which stays a minus sign. Returns the
// operation to start the calculator with and swallows the key (sets it to 0), or 0
// when the key stays in the field.
char16_t CalculatorKeyOf(const vcl::TEdit& edit, char16_t& key);
