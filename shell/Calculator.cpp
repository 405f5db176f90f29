// The pop-up calculator.
#include "shell/Calculator.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"

#include <algorithm>
#include <cmath>

using namespace vcl;

namespace {

constexpr int kPad = 10;
constexpr int kButtonWidth = 52;
constexpr int kButtonHeight = 34;
constexpr int kGap = 6;
// With 52-pixel buttons and 6-pixel gaps, five columns are 5*52 + 4*6 = 284 pixels wide.
constexpr int kGridWidth = 5 * kButtonWidth + 4 * kGap;
constexpr int kLineHeight = 18;
// Six history lines plus 4 pixels give 112 pixels.
constexpr int kHistoryHeight = 6 * kLineHeight + 4;
constexpr int kMemoryTop = kPad + kHistoryHeight + 6;
constexpr int kGridTop = kMemoryTop + 24 + 10;
// The rows follow each other: the memory bar at 10+112+6 = 128, the grid at 128+34 = 162, and the
// OK/Cancel row at 162+5*34+4*6+14 = 370. The client height is therefore 370+28+10 = 408.
constexpr int kBottomTop = kGridTop + 5 * kButtonHeight + 4 * kGap + 14;

constexpr TColor kRed = RGB(0xC0, 0x20, 0x20);
constexpr TColor kBlue = RGB(0x1A, 0x4E, 0xB0);

} // namespace

double& TFormCalculator::Memory()
{
    // A function-local static, so the memory is shared by every calculator opened in the process
    // and kept between openings.
    static double memory = 0;
    return memory;
}

TFormCalculator::TFormCalculator(TComponent* owner) : TForm(owner)
{
    SetName(u"FormCalculator");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(kGridWidth + 2 * kPad);
    SetClientHeight(kBottomTop + 28 + kPad);
    // KeyPreview sends typed keys to the form's OnKeyPress before the focused button sees them.
    SetKeyPreview(true);
    // The separator is read once per form; it is used for the dot button's caption and for every
    // number the calculator builds.
    separator_ = GetSettingsStorage().FormatSettings.decimalSeparator;

    History = new TListBox(this);
    History->SetName(u"History");
    History->SetParent(this);
    History->SetBounds(kPad, kPad, kGridWidth, kHistoryHeight);
    // Owner drawing lets the last line stand out and shows each "=" line as a rule.
    History->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    History->SetItemHeight(kLineHeight);
    History->SetTabStop(false);
    History->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
        HistoryDrawItem(index, rect);
    };

    Bevel1 = new TPanel(this);
    Bevel1->SetName(u"Bevel1");
    Bevel1->SetParent(this);
    Bevel1->SetBounds(kPad, kMemoryTop, kGridWidth, 24);
    Bevel1->SetBevelOuter(TBevelCut::bvLowered);
    LbMemory = new TLabel(this);
    LbMemory->SetName(u"LbMemory");
    LbMemory->SetParent(Bevel1);
    LbMemory->SetAutoSize(false);
    LbMemory->SetAlignment(TAlignment::taRightJustify);
    LbMemory->SetLayout(TTextLayout::tlCenter);
    LbMemory->SetBounds(6, 1, kGridWidth - 12, 22);

    auto button = [this](const std::u16string& name, const std::u16string& caption, int column, int row,
                         std::function<void()> click) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(kPad + column * (kButtonWidth + kGap), kGridTop + row * (kButtonHeight + kGap), kButtonWidth,
                     kButtonHeight);
        b->SetTabStop(false);
        b->OnClick = [click](TObject*) { click(); };
        return b;
    };
    BtMClear = button(u"BtMClear", u"MC", 0, 0, [this] { BtMClearClick(); });
    BtMRestore = button(u"BtMRestore", u"MR", 1, 0, [this] { BtMRestoreClick(); });
    BtMSave = button(u"BtMSave", u"MS", 2, 0, [this] { BtMSaveClick(); });
    BtMAdd = button(u"BtMAdd", u"M+", 3, 0, [this] { BtMAddClick(); });
    BtUnder = button(u"BtUnder", u"1/x", 4, 0, [this] { BtUnderClick(); });
    // Digit d goes to column digitColumn[d] and row digitRow[d]: 7 8 9 on row 1, 4 5 6 on row 2, 1
    // 2 3 on row 3, and 0 on row 4 in column 0.
    const int digitColumn[10] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const int digitRow[10] = {4, 3, 3, 3, 2, 2, 2, 1, 1, 1};
    for (int d = 0; d < 10; ++d) {
        const std::u16string text(1, static_cast<char16_t>(u'0' + d));
        Bt[d] = button(u"Bt" + text, text, digitColumn[d], digitRow[d], [this, d] { AddDigit(d); });
    }
    BtPlusMinus = button(u"BtPlusMinus", u"+/-", 1, 4, [this] { BtPlusMinusClick(); });
    BtDot = button(u"BtDot", std::u16string(1, separator_), 2, 4, [this] { BtDotClick(); });
    // The operator codes are 1 for /, 2 for *, 3 for - and 4 for +. They match the symbols table
    // in OperatorClick and the switch in Evaluate.
    BtDiv = button(u"BtDiv", u"/", 3, 1, [this] { OperatorClick(1); });
    BtMult = button(u"BtMult", u"*", 3, 2, [this] { OperatorClick(2); });
    BtMinus = button(u"BtMinus", u"-", 3, 3, [this] { OperatorClick(3); });
    BtAdd = button(u"BtAdd", u"+", 3, 4, [this] { OperatorClick(4); });
    BtClear = button(u"BtClear", u"CE", 4, 1, [this] { BtClearClick(); });
    BtReset = button(u"BtReset", u"C", 4, 2, [this] { BtResetClick(); });
    BtBack = button(u"BtBack", u">", 4, 3, [this] { BtBackClick(); });
    BtResult = button(u"BtResult", u"=", 4, 4, [this] { BtResultClick(); });

    BtOK = new TButton(this);
    BtOK->SetName(u"BtOK");
    BtOK->SetParent(this);
    BtOK->SetBounds(kPad + kGridWidth - 2 * 100 - kGap, kBottomTop, 100, 28);
    // BtOK has no modal result of its own: its click decides whether to close. As the default
    // button, it receives Enter.
    BtOK->SetDefault(true);
    BtOK->OnClick = [this](TObject*) { BtOKClick(); };
    BtCancel = new TButton(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    BtCancel->SetBounds(kPad + kGridWidth - 100, kBottomTop, 100, 28);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);

    SetCaption(Translate(23, u"Calculator"));
    BtOK->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    OnKeyPress = [this](TObject*, char16_t& key) {
        // Enter and Escape pass through to the default and cancel buttons. Every other key is
        // handled and then swallowed, so the focused button does not act on it too.
        if (key == 0x0D || key == 0x1B)
            return;
        HandleKey(key);
        key = 0;
    };
}

bool TFormCalculator::Execute(double& value, char16_t key)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    for (TButton* b : {BtClear, BtReset, BtMClear, BtMRestore, BtMSave, BtMAdd})
        b->Font().SetColor(kRed);
    for (TButton* b : {BtDiv, BtMult, BtMinus, BtAdd, BtResult})
        b->Font().SetColor(kBlue);

    History->Items().Clear();
    History->Items().Add(Format(value));
    entry_ = 0;
    total_ = value;
    operator_ = 0;
    pendingPoint_ = false;
    pendingZeros_ = 0;
    mode_ = kResult;
    LbMemory->SetCaption(Memory() == 0 ? std::u16string() : Format(Memory()));
    if (key != 0)
        HandleKey(key);
    if (ShowModal() != mrOk)
        return false;
    Evaluate();
    value = total_;
    return true;
}

void TFormCalculator::HandleKey(char16_t key)
{
    // Both ',' and '.' enter the decimal separator whatever the locale; keys not listed here are
    // ignored.
    if (key >= u'0' && key <= u'9')
        AddDigit(key - u'0');
    else if (key == 0x08)
        BtBackClick();
    else if (key == u'/')
        OperatorClick(1);
    else if (key == u'*')
        OperatorClick(2);
    else if (key == u'-')
        OperatorClick(3);
    else if (key == u'+')
        OperatorClick(4);
    else if (key == u',' || key == u'.')
        BtDotClick();
    else if (key == u'=')
        Evaluate();
}

std::u16string TFormCalculator::Format(double value) const
{
    return GetSettingsStorage().FormatFloat(value, rtl::TFloatFormat::General, 18, 10);
}

bool TFormCalculator::HasSeparator(const std::u16string& text) const
{
    return text.find(separator_) != std::u16string::npos;
}

std::u16string TFormCalculator::LastLine() const
{
    const int n = History->Items().Count();
    return n > 0 ? History->Items()[n - 1] : std::u16string();
}

void TFormCalculator::SetLastLine(const std::u16string& text)
{
    const int n = History->Items().Count();
    if (n == 0)
        History->Items().Add(text);
    else
        History->Items().Put(n - 1, text);
}

void TFormCalculator::AddLine(const std::u16string& text) { History->Items().Add(text); }

void TFormCalculator::ScrollHistory()
{
    // The history scrolls so that its last line is visible; at least one line counts as visible.
    const int visible = std::max(1, History->ClientHeight() / kLineHeight);
    History->SetTopIndex(std::max(0, History->Items().Count() - visible));
}

void TFormCalculator::ShowMemory() { LbMemory->SetCaption(Format(Memory())); }

// Entering number mode from result mode starts a fresh calculation by clearing the history. From
// operator mode the history is kept. A "0" line is added for the digits to rewrite.
void TFormCalculator::SetInputMode(int mode, const std::u16string& text)
{
    if (mode == kNumber) {
        if (mode_ == kNumber)
            return;
        if (mode_ == kResult)
            History->Items().Clear();
        entry_ = 0;
        AddLine(u"0");
        ScrollHistory();
        mode_ = kNumber;
    } else if (mode == kOperator) {
        if (mode_ != kOperator) {
            // Any pending operation is worked out first. For 2 + 3 *, the * adds "=" and "5", then
            // "*", and 5 becomes the first operand.
            Evaluate();
            mode_ = kOperator;
            AddLine(text);
        } else {
            SetLastLine(text); // a second operator replaces the first
        }
        ScrollHistory();
    } else {
        mode_ = kResult;
        pendingPoint_ = false;
    }
}

void TFormCalculator::OperatorClick(int op)
{
    static const char16_t* symbols[] = {u"", u"/", u"*", u"-", u"+"};
    if (op < 1 || op > 4)
        return;
    SetInputMode(kOperator, symbols[op]);
    operator_ = op;
}

void TFormCalculator::Evaluate()
{
    pendingPoint_ = false;
    pendingZeros_ = 0;
    if (mode_ == kResult)
        return;
    if (mode_ == kOperator) {
        // No second operand: the total itself (8 + = gives 16).
        entry_ = total_;
        AddLine(Format(entry_));
        mode_ = kNumber;
        // Returning to number mode with the total as the entry lets the same code apply the
        // operator, so 8 + = gives 16.
        Evaluate();
        return;
    }
    if (operator_ == 0) {
        total_ = entry_;
        return;
    }
    switch (operator_) {
    // Division by zero yields 0 rather than an infinity.
    case 1: total_ = std::fabs(entry_) > 0 ? total_ / entry_ : 0; break;
    case 2: total_ *= entry_; break;
    case 3: total_ -= entry_; break;
    case 4: total_ += entry_; break;
    default: break;
    }
    entry_ = 0;
    AddLine(u"=");
    AddLine(Format(total_));
    ScrollHistory();
    SetInputMode(kResult);
    operator_ = 0;
}

void TFormCalculator::AddDigit(int digit)
{
    SetInputMode(kNumber);
    // With nothing typed yet, the text is empty, so the first digit replaces the "0" line.
    // pendingZeros_ counts the trailing zeros that Format drops: typing 1 . 0 5 shows "1.", then
    // "1.0", then rebuilds "1.0" and appends 5, giving 1.05.
    std::u16string text = entry_ != 0 || pendingZeros_ > 0 || pendingPoint_ ? Format(entry_) : std::u16string();
    const char16_t d = static_cast<char16_t>(u'0' + digit);
    if (pendingZeros_ > 0) {
        if (!HasSeparator(text))
            text += separator_;
        text.append(static_cast<size_t>(pendingZeros_), u'0');
    }
    if (pendingPoint_) {
        if (digit == 0)
            ++pendingZeros_;
        if (!HasSeparator(text))
            text += separator_;
        text += d;
        pendingPoint_ = false;
    } else {
        text += d;
        if (digit == 0 && HasSeparator(text))
            ++pendingZeros_;
    }
    // Text that does not parse gives 0.
    entry_ = ParseAmount(text, 0);
    SetLastLine(text); // shown as typed, so 1.0 stays 1.0
    ScrollHistory();
    if (digit != 0)
        pendingZeros_ = 0;
}

void TFormCalculator::BtDotClick()
{
    SetInputMode(kNumber);
    pendingPoint_ = true;
    const std::u16string shown = Format(entry_);
    // A second separator changes nothing visible: the shown text already has one, and only
    // pendingPoint_ is set again.
    if (!HasSeparator(shown) && pendingZeros_ == 0)
        SetLastLine(shown + separator_);
}

void TFormCalculator::BtBackClick()
{
    if (mode_ != kNumber)
        return;
    // Backspace first undoes a pending separator, then trailing zeros one by one, and only then
    // drops the last character of the formatted number.
    if (pendingPoint_) {
        pendingPoint_ = false;
        SetLastLine(Format(entry_));
        return;
    }
    if (pendingZeros_ >= 1) {
        --pendingZeros_;
        std::u16string text = Format(entry_);
        if (pendingZeros_ > 0) {
            if (!HasSeparator(text))
                text += separator_;
            text.append(static_cast<size_t>(pendingZeros_), u'0');
        }
        SetLastLine(text);
        if (pendingZeros_ == 0)
            BtDotClick(); // the separator stays
        return;
    }
    std::u16string text = Format(entry_);
    if (!text.empty())
        text.pop_back();
    // For "12.5" this gives "12.", which parses as 12; the separator is then shown again through
    // BtDotClick. For "-5" it gives "-", which counts as 0.
    entry_ = text.empty() || text == u"-" ? 0 : ParseAmount(text, 0);
    SetLastLine(Format(entry_));
    if (!text.empty() && text.back() == separator_)
        BtDotClick();
}

void TFormCalculator::BtPlusMinusClick()
{
    pendingZeros_ = 0;
    // In operator mode there is no number to negate, so only the pending zeros are reset.
    if (mode_ == kNumber) {
        entry_ = -entry_;
        SetLastLine(Format(entry_));
    } else if (mode_ == kResult) {
        total_ = -total_;
        SetLastLine(Format(total_));
    }
}

void TFormCalculator::BtUnderClick()
{
    pendingZeros_ = 0;
    // A zero entry or total is left as it is rather than inverted.
    if (mode_ == kNumber && entry_ != 0) {
        entry_ = 1 / entry_;
        SetLastLine(Format(entry_));
    } else if (mode_ == kResult && total_ != 0) {
        total_ = 1 / total_;
        SetLastLine(Format(total_));
    }
}

void TFormCalculator::BtClearClick()
{
    // CE clears only the number being typed; C below resets the total, the operator and the
    // history too.
    if (mode_ != kNumber)
        return;
    pendingPoint_ = false;
    entry_ = 0;
    pendingZeros_ = 0;
    SetLastLine(u"0");
}

void TFormCalculator::BtResetClick()
{
    pendingPoint_ = false;
    entry_ = 0;
    total_ = 0;
    pendingZeros_ = 0;
    mode_ = kResult;
    operator_ = 0;
    History->Items().Clear();
    History->Items().Add(u"0");
}

void TFormCalculator::BtMClearClick()
{
    Memory() = 0;
    // An empty memory label stands for 0, as when Execute opens with an empty memory.
    LbMemory->SetCaption(u"");
}

void TFormCalculator::BtMSaveClick()
{
    // In operator mode there is no current number to store.
    if (mode_ == kOperator)
        return;
    Memory() = mode_ == kNumber ? entry_ : total_;
    ShowMemory();
}

void TFormCalculator::BtMAddClick()
{
    if (mode_ == kOperator)
        return;
    Memory() += mode_ == kNumber ? entry_ : total_;
    ShowMemory();
}

void TFormCalculator::BtMRestoreClick()
{
    // The memory becomes the number being typed, so it can serve as the second operand.
    SetInputMode(kNumber);
    pendingPoint_ = false;
    entry_ = Memory();
    SetLastLine(Format(entry_));
}

void TFormCalculator::BtOKClick()
{
    // A pending operation is worked out first; the next OK closes.
    if (mode_ == kResult || (mode_ == kNumber && operator_ == 0))
        SetModalResult(mrOk);
    else
        Evaluate();
}

void TFormCalculator::HistoryDrawItem(int index, const TRect& rect)
{
    TCanvas* c = History->Canvas();
    // The background is filled first for every index, including one outside the list, so no stale
    // drawing remains.
    c->Brush().SetColor(clWhite);
    c->Brush().SetStyle(TBrushStyle::bsSolid);
    c->FillRect(rect);
    const int count = History->Items().Count();
    if (index < 0 || index >= count)
        return;
    const std::u16string line = History->Items()[index];
    if (line == u"=") {
        c->Pen().SetColor(clSilver);
        const int y = rect.Top + rect.Height() / 2;
        // An "=" line is drawn as a short grey rule over the right third of the line.
        c->MoveTo(rect.Left + rect.Width() * 2 / 3, y);
        c->LineTo(rect.Right - 4, y);
        return;
    }
    // Only the last line, the current number or result, is drawn black; earlier lines are grey.
    c->Font().SetColor(index == count - 1 ? clBlack : clGrayText);
    c->Brush().SetStyle(TBrushStyle::bsClear);
    TRect r = Rect(rect.Left, rect.Top, rect.Right - 4, rect.Bottom);
    c->DrawText(line, r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    c->Brush().SetStyle(TBrushStyle::bsSolid);
}

bool ShowCalculator(TForm* owner, double& value, char16_t key)
{
    // TObjectPtr frees the form when ShowCalculator returns.
    TObjectPtr<TFormCalculator> calculator(new TFormCalculator(owner));
    return calculator->Execute(value, key);
}

char16_t CalculatorKeyOf(const TEdit& edit, char16_t& key)
{
    // Only the operator keys and '=' open the calculator. A '-' typed with the caret at position 0
    // stays in the edit as a minus sign.
    if (key != u'*' && key != u'+' && key != u'-' && key != u'/' && key != u'=')
        return 0;
    if (key == u'-' && edit.SelStart() == 0)
        return 0;
    const char16_t operation = key;
    // The key is zeroed so the edit does not receive it; the operator is returned so the caller
    // can pass it to ShowCalculator to replay.
    key = 0;
    return operation;
}
