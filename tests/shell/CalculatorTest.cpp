// The pop-up calculator: key sequences and what OK hands back, the tape as typed
// (pending decimal zeros and back-space), the memory register, Cancel, and a picture.
#include "shell/Calculator.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;

namespace {

// Every test shares a fixed clock, a UI database opened in a temporary directory, and an owner
// form for the dialog. SetUp puts the memory register back to 0 because it outlives each dialog,
// as MemoryOutlivesTheDialog shows. Without that reset, one test's stored value would show up in
// the next test's label and results.
class Calculator : public testing_support::UiTest {
protected:
    testing_support::FixedTime time;
    testing_support::TempDir dir;
    TForm* owner = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        testing_support::OpenUiDatabase(dir);
        // The owner is passed to every ShowCalculator call and freed first in TearDown, before the
        // database it was opened against is closed.
        owner = new TForm(nullptr);
        TFormCalculator::Memory() = 0;
    }
    void TearDown() override
    {
        FreeAndNil(owner);
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }
    // Types the keys ("O" clicks OK, "X" Cancel; anything else is typed, and the last
    // line of the tape is noted), cancelling at the end when the dialog is still open;
    // returns whether it confirmed.
    bool Run(double& value, char16_t first, const std::u16string& keys, std::vector<std::u16string>* lines = nullptr)
    {
        // The handler must be registered before ShowCalculator below, since it runs once the modal
        // dialog is up and drives it from inside the modal loop.
        hooks::AnswerModal([&](TForm& f) {
            auto& calc = dynamic_cast<TFormCalculator&>(f);
            // Because 'O' and 'X' are taken as button clicks, a case can never type those letters.
            // Each key is typed on its own so that a tape line can be recorded after every single
            // key.
            for (char16_t k : keys) {
                if (k == u'O')
                    calc.BtOK->Click();
                else if (k == u'X')
                    calc.BtCancel->Click();
                else {
                    hooks::TypeText(*calc.History, std::u16string(1, k));
                    if (lines)
                        lines->push_back(calc.LastLine());
                }
                // Stop as soon as a button has set a modal result. In "+5OO" the first OK only
                // works out the pending sum and leaves the result at mrNone, so the loop goes on
                // to the second OK.
                if (calc.ModalResult() != mrNone)
                    return;
            }
            // This closes the dialog when the keys end without confirming, so the modal loop
            // always returns; the tape tests rely on it because their key strings have no 'O'.
            calc.BtCancel->Click();
        });
        return ShowCalculator(owner, value, first);
    }
};

TEST_F(Calculator, KeySequencesAndTheirResults)
{
    struct Case {
        const char* what;
        double start;
        char16_t first;
        std::u16string keys;
        bool confirmed;
        double result;
    };
    // Operations are worked out from left to right with no precedence: "2+3*4=" gives (2+3)*4 =
    // 20, not 14. Other traces: "5+*3=" is 5*3 = 15, "8+=" is 8+8 = 16, and with '+' first and
    // start 40, "2=" gives 42. "+5O" ends unconfirmed because the remaining keys run out and the
    // fallback Cancel fires, so the start value of 100 is kept.
    const Case cases[] = {
        {"a new number replaces the value", 100, 0, u"250O", true, 250},
        {"a pending operation is worked out by the first OK", 100, 0, u"+5OO", true, 105},
        {"one OK while an operation waits keeps the dialog open", 100, 0, u"+5O", false, 100},
        {"division by zero gives 0", 100, 0, u"8/0=O", true, 0},
        {"a second operator replaces the first", 0, 0, u"5+*3=O", true, 15},
        {"an operator without a second operand repeats the total", 0, 0, u"8+=O", true, 16},
        {"the field's key goes first", 40, u'+', u"2=O", true, 42},
        {"minus as the first operation", 40, u'-', u"2.5OO", true, 37.5},
        {"a comma is the decimal point too", 0, 0, u"1,25*4=O", true, 5},
        {"chained operations", 0, 0, u"2+3*4=O", true, 20},
        {"back-space edits the number being typed", 0, 0, u"123\b\b9O", true, 19},
        {"Cancel hands back nothing", 100, u'*', u"3X", false, 100},
        {"other keys are ignored", 7, 0, u"ab()O", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own copy of the start value, because Run writes into the value
        // only when the dialog is confirmed.
        double value = c.start;
        EXPECT_EQ(Run(value, c.first, c.keys), c.confirmed);
        EXPECT_DOUBLE_EQ(value, c.result);
    }
}

TEST_F(Calculator, TapeShowsTheNumberAsTyped)
{
    double value = 0;
    std::vector<std::u16string> lines;
    // Pending decimal zeros stay on the tape while typing, so "1.00" is shown as typed. Each
    // back-space removes one character, and removing the last digit leaves "0" rather than an
    // empty line.
    Run(value, 0, u"1.00\b\b\b\b", &lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"1", u"1.", u"1.0", u"1.00", u"1.0", u"1.", u"1", u"0"}));

    lines.clear();
    // Back-space after the non-zero digit of "1.05" goes straight to "1", dropping the pending
    // ".0" together with the 5.
    Run(value, 0, u"1.05\b", &lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"1", u"1.", u"1.0", u"1.05", u"1"}));

    lines.clear();
    // The second '.' of ".." is ignored, which is why "1." is recorded twice, and "7" then
    // completes 1.7. The value was left at 0 by the two unconfirmed runs above.
    Run(value, 0, u"1.5\b\b..7O", &lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"1", u"1.", u"1.5", u"1.", u"1", u"1.", u"1.", u"1.7"}));
    EXPECT_DOUBLE_EQ(value, 1.7);
}

TEST_F(Calculator, MemoryOutlivesTheDialog)
{
    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        // The label starts empty, but after MSave stores the shown 0 it reads "0". Two MAdds of
        // the typed 12 then give 0+12+12 = 24.
        EXPECT_EQ(calc.LbMemory->Caption(), u""); // empty while the memory is 0
        calc.BtMSave->Click();                    // the shown 0
        EXPECT_EQ(calc.LbMemory->Caption(), u"0");
        hooks::TypeText(*calc.History, u"12");
        calc.BtMAdd->Click();
        calc.BtMAdd->Click();
        EXPECT_EQ(calc.LbMemory->Caption(), u"24");
        calc.SetModalResult(mrCancel);
    });
    double value = 0;
    // Cancel hands back no value, yet the register keeps 24 because it belongs to the class and
    // not to this dialog.
    EXPECT_FALSE(ShowCalculator(owner, value, 0));
    EXPECT_DOUBLE_EQ(TFormCalculator::Memory(), 24);

    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        EXPECT_EQ(calc.LbMemory->Caption(), u"24");
        // With a start of 1, "+", then MR (which enters 24), then "=" gives 25. MC afterwards
        // clears both the label and the register, and this does not affect the result already
        // worked out.
        hooks::TypeText(*calc.History, u"+");
        calc.BtMRestore->Click();
        hooks::TypeText(*calc.History, u"=");
        calc.BtMClear->Click();
        EXPECT_EQ(calc.LbMemory->Caption(), u"");
        calc.BtOK->Click();
    });
    value = 1;
    EXPECT_TRUE(ShowCalculator(owner, value, 0));
    EXPECT_DOUBLE_EQ(value, 25);
    EXPECT_DOUBLE_EQ(TFormCalculator::Memory(), 0);
}

TEST_F(Calculator, SignReciprocalAndClear)
{
    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        // With a start of 4: ± gives -4, and 1/x gives -0.25. CE then clears only the typed 8, so
        // the pending '*' survives and "2=" gives -0.25*2 = -0.5.
        calc.BtPlusMinus->Click(); // the shown result
        EXPECT_EQ(calc.LastLine(), u"-4");
        calc.BtUnder->Click();
        EXPECT_EQ(calc.LastLine(), u"-0.25");
        hooks::TypeText(*calc.History, u"*8");
        calc.BtClear->Click(); // CE: only the entry
        EXPECT_EQ(calc.LastLine(), u"0");
        hooks::TypeText(*calc.History, u"2=");
        EXPECT_EQ(calc.LastLine(), u"-0.5");
        // The picture is taken before C so that it shows the tape with these steps on it.
        EXPECT_TRUE(hooks::RenderToPng(calc, PicturePath("calculator.png")));
        // C leaves a single tape line and a total of 0, and OK then hands back that 0.
        calc.BtReset->Click(); // C: everything
        EXPECT_EQ(calc.History->Items().Count(), 1);
        EXPECT_DOUBLE_EQ(calc.Total(), 0);
        calc.BtOK->Click();
    });
    double value = 4;
    EXPECT_TRUE(ShowCalculator(owner, value, 0));
    EXPECT_DOUBLE_EQ(value, 0);
}

} // namespace
