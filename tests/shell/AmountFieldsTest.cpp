// Amount fields: which texts read as amounts under the user's separators, the mark
// on a field that does not read, and OK that does not close while one does not.
#include "platform/rtl/Utf.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "shell/AmountFields.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vcl;

namespace {

class AmountFields : public testing_support::UiTest {
protected:
    testing_support::TempDir dir;
    void SetUp() override
    {
        UiTest::SetUp();
        testing_support::OpenUiDatabase(dir);
    }
    void TearDown() override
    {
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }
};

TEST_F(AmountFields, TextsThatAreNoAmountAreRefused)
{
    struct Case {
        const char16_t* text;
        char16_t decimal, thousands;
        std::optional<double> value;
    } cases[] = {
        {u"", u'.', u',', 0.0},
        {u"1234.56", u'.', u',', 1234.56},
        {u"1,234.56", u'.', u',', 1234.56},
        {u"-50", u'.', u',', -50.0},
        {u"12.50 \u20ac", u'.', u',', 12.5},
        {u"1.234,56", u',', u'.', 1234.56},
        {u"0,5", u',', u' ', 0.5},
        {u"abc", u'.', u',', std::nullopt},
        {u"-", u'.', u',', std::nullopt},
        {u"1.2.3", u'.', u',', std::nullopt},
        {u"5-3", u'.', u',', std::nullopt},
        {u"\u20ac", u',', u'.', std::nullopt},
        // A group mark that does not stand in front of exactly three digits of the whole
        // part: "12,50" is not 1,250.00.
        {u"12,50", u'.', u',', std::nullopt},
        {u"1,25", u'.', u',', std::nullopt},
        {u"1,250.5,5", u'.', u',', std::nullopt},
        {u"1,250.00", u'.', u',', 1250.0},
        {u"1250", u'.', u',', 1250.0},
        {u"12.50", u'.', u',', 12.5},
        {u"-7.80", u'.', u',', -7.8},
        {u"12.50", u',', u'.', std::nullopt},
        {u"1.250,00", u',', u'.', 1250.0},
        {u"12,50", u',', u'.', 12.5},
        {u"-7,80", u',', u'.', -7.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.text));
        GetSettingsStorage().SetFormats(u"dd.MM.yyyy", c.decimal, c.thousands);
        const std::optional<double> read = TAmountFields::Read(c.text);
        ASSERT_EQ(read.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_DOUBLE_EQ(*read, *c.value);
        }
    }
}

TEST_F(AmountFields, AFieldThatDoesNotReadIsMarkedAndKeepsOkFromClosing)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 120);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 24);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetModalResult(mrOk);
    int ownChanges = 0;
    edit->OnChange = [&](TObject*) { ++ownChanges; };
    bool askedBefore = false;
    form.OnCloseQuery = [&](TObject*, bool&) { askedBefore = true; };
    auto* amounts = new TAmountFields(&form);
    amounts->Add(edit);

    edit->SetText(u"abc");
    EXPECT_EQ(ownChanges, 1) << "the field's own handler still runs";
    EXPECT_NE(edit->Color(), clDefault) << "marked";
    EXPECT_NE(edit->Hint().find(u"abc"), std::u16string::npos);
    EXPECT_EQ(amounts->Check(), edit);
    edit->SetText(u"12.5");
    EXPECT_EQ(edit->Color(), clDefault) << "unmarked once it reads";
    EXPECT_EQ(amounts->Check(), nullptr);

    // OK with "abc": the form stays open and says why; corrected, OK closes it.
    int answers = 0;
    hooks::AnswerModal([&](TForm&) {
        ++answers;
        edit->SetText(u"abc");
        ok->Click();
    });
    hooks::AnswerMessage(mrOk);
    hooks::AnswerModal([&](TForm&) {
        ++answers;
        EXPECT_NE(edit->Color(), clDefault);
        edit->SetText(u"-7");
        ok->Click();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(askedBefore) << "a close handler set before keeps running";
    ASSERT_FALSE(hooks::ShownMessages().empty());
    EXPECT_NE(hooks::ShownMessages().back().Text.find(u"\"abc\""), std::u16string::npos);
    EXPECT_DOUBLE_EQ(amounts->Value(edit), -7.0);

    // Cancel closes whatever the field holds.
    hooks::AnswerModal([&](TForm& f) {
        edit->SetText(u"abc");
        f.SetModalResult(mrCancel);
    });
    const size_t messages = hooks::ShownMessages().size();
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(hooks::ShownMessages().size(), messages);
}

// A field with a background of its own (a grid row's) gets it back once it reads,
// also one its owner set while the field was marked.
TEST_F(AmountFields, AFieldThatReadsAgainKeepsItsOwnBackground)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* amounts = new TAmountFields(&form);
    amounts->Add(edit);
    const TColor row = RGB(240, 240, 240);
    edit->SetColor(row);
    edit->SetText(u"abc");
    EXPECT_NE(edit->Color(), row) << "marked";
    edit->SetText(u"12");
    EXPECT_EQ(edit->Color(), row);

    edit->SetText(u"abc");
    edit->SetColor(clWhite); // moved to another row while marked
    EXPECT_EQ(amounts->Check(), edit);
    EXPECT_NE(edit->Color(), clWhite) << "marked again";
    edit->SetText(u"12");
    EXPECT_EQ(edit->Color(), clWhite);
}

TEST_F(AmountFields, ADateTypedThatIsNoneKeepsOkFromClosing)
{
    testing_support::FixedTime time{2023, 3, 15};
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 160);
    // A picker in a panel, as the editors have them; a hidden one does not count.
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 300, 100);
    auto* picker = new TDateTimePicker(&form);
    picker->SetParent(panel);
    picker->SetBounds(10, 10, 160, 25);
    picker->SetFormat(u"dd.MM.yyyy");
    picker->SetDate(45000); // 15.03.2023
    auto* hidden = new TDateTimePicker(&form);
    hidden->SetParent(panel);
    hidden->SetBounds(10, 50, 160, 25);
    hidden->SetFormat(u"dd.MM.yyyy");
    hidden->SetVisible(false);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetModalResult(mrOk);
    auto* fields = new TAmountFields(&form);
    TypeOver(*hidden, u"99.99.9999");

    hooks::AnswerModal([&](TForm&) {
        TypeOver(*picker, u"31.02.2023");
        ok->Click();
    });
    hooks::AnswerMessage(mrOk);
    hooks::AnswerModal([&](TForm&) {
        EXPECT_EQ(fields->CheckDates(), picker) << "still open on it";
        TypeOver(*picker, u"28.02.2023");
        ok->Click();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].Text,
              u"\"31.02.2023\" is not a date. Type a date that exists, for example 15.03.2023.");
    EXPECT_DOUBLE_EQ(picker->Date(), 45000 - 15);
    EXPECT_EQ(fields->CheckDates(), nullptr);
}

// A field out of view: one its editor does not read (hidden, not held) lets OK close;
// one its editor holds keeps OK back, is brought into view by the editor (and out of
// a collapsed panel) before it takes the focus, and a number says it is no number.
TEST_F(AmountFields, AFieldOutOfViewCountsWhileItsEditorHoldsIt)
{
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 300);
    auto* group = new TCategoryPanelGroup(&form);
    group->SetParent(&form);
    group->SetBounds(0, 0, 300, 250);
    auto* panel = new TCategoryPanel(&form);
    panel->SetParent(group);
    auto* quantity = new TEdit(&form);
    quantity->SetParent(panel);
    quantity->SetBounds(10, 10, 120, 24);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetModalResult(mrOk);
    auto* fields = new TAmountFields(&form);
    bool held = false;
    int shown = 0;
    fields->Add(quantity, {true, [&] { return held; }, [&] {
                               ++shown;
                               group->SetVisible(true);
                           }});

    quantity->SetText(u"2,5");
    EXPECT_EQ(quantity->Hint(), u"\"2,5\" is not a number. Type a number, for example 2.5, or leave the field empty for 0.");
    panel->SetCollapsed(true);
    group->SetVisible(false);
    EXPECT_EQ(fields->Check(), nullptr) << "hidden and not held: not read";
    held = true;
    EXPECT_EQ(fields->Check(), quantity);

    hooks::AnswerModal([&](TForm&) { ok->Click(); });
    hooks::AnswerMessage(mrOk);
    hooks::AnswerModal([&](TForm&) {
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(group->Visible());
        EXPECT_FALSE(panel->Collapsed());
        EXPECT_TRUE(quantity->Focused());
        quantity->SetText(u"5E-0006");
        ok->Click();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].Text, TAmountFields::NumberErrorText(u"2,5"));
    EXPECT_EQ(fields->Value(quantity), 5e-6);
}

} // namespace
