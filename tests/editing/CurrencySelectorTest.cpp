// The second-currency panel: what SetAmounts shows, the linked amount, rate and base
// amount after each edit with the messages in their order, the summary and height,
// the lock, currencies that are not shown, and a panel without currencies.
#include "editing/CurrencySelector.h"
#include "shell/Calculator.h"
#include "shell/WindowMessages.h"
#include "tests/editing/EditingFixture.h"

using namespace vcl;

namespace {

class CurrencySelectorTest : public editing_test::EditingTest {
protected:
    uint64_t euro = 0, dollar = 0, pound = 0;
    TFrameCurrencySelector* frame = nullptr;

    void SetUp() override
    {
        EditingTest::SetUp();
        euro = db->DefaultCurrencyId;
        dollar = Currency(u"USD");
        pound = Currency(u"GBP", 0); // not shown
        Rate(euro, dollar, 2);
        MakeFrame();
    }
    // Deletes any frame made before, so a test can build a fresh one after changing the stored
    // currencies; taking the host's messages here keeps those of Init out of every later check.
    void MakeFrame()
    {
        delete frame;
        frame = new TFrameCurrencySelector(host);
        frame->SetParent(host);
        frame->SetAlign(TAlign::alClient);
        frame->Init(host->Handle());
        host->Take();
    }
    // Drains the host's recorded messages and keeps only their ids, in the order they arrived, so
    // a case can compare the whole sequence.
    std::vector<uint32_t> Messages()
    {
        std::vector<uint32_t> out;
        for (const auto& m : host->Take())
            out.push_back(m.msg);
        return out;
    }
    // Both fields are preset to 77 so a match proves GetAmounts writes both, including the pair
    // {0, 0} when no second currency is chosen.
    std::pair<uint64_t, double> Amounts() const
    {
        kelbo::TTransaction t;
        t.currencyId = 77;
        t.currencyAmount = 77;
        frame->GetAmounts(t);
        return {t.currencyId, t.currencyAmount};
    }
    std::u16string Chosen() const { return frame->CBCurrency->Text(); }
};

TEST_F(CurrencySelectorTest, ShowsATransactionsSecondCurrency)
{
    // Stays empty when the frame lists no currencies or none has the default's id; it is the
    // expected combo text and summary when no second currency is shown.
    const std::u16string euroName = frame->Currencies().empty() ? u"" : [&] {
        for (const auto& c : frame->Currencies())
            if (c.Id() == euro)
                return c.name;
        return std::u16string();
    }();
    struct Case {
        const char* what;
        uint64_t second;
        double secondAmount, base;
        std::u16string rate, amount;
        bool rows;
        int height;
    };
    // The rate is derived from the two amounts when both are set: 50 / 40 = 1.25; otherwise it is
    // the stored rate 2, and the amount is the base times it: 40 × 2 = 80.00. The panel is 65 high
    // without the amount and rate rows and 177 with them.
    const Case cases[] = {
        {"no second currency", 0, 0, 40, u"1", u"40.00", false, 65},
        {"an amount of 0 takes the database rate", dollar, 0, 40, u"2", u"80.00", true, 177},
        {"a base of 0 too", dollar, 15, 0, u"2", u"0.00", true, 177},
        {"both amounts: their own rate", dollar, 50, 40, u"1.25", u"50.00", true, 177},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one frame, so each SetAmounts must replace all the earlier case's state,
        // and each must post exactly one UM_REFRESH.
        frame->SetAmounts(false, euro, c.second, c.secondAmount, c.base);
        EXPECT_EQ(Chosen(), c.second ? u"USD" : euroName);
        EXPECT_EQ(frame->EdExRate->Text(), c.rate);
        EXPECT_EQ(frame->EdAmount->Text(), c.amount);
        EXPECT_EQ(frame->EdAmount->Visible(), c.rows);
        EXPECT_EQ(frame->LbExRate->Visible(), c.rows);
        EXPECT_EQ(frame->GetContentHeight(), c.height);
        EXPECT_EQ(frame->EditOrder(), (std::array<int, 3>{0, 2, 1}));
        EXPECT_EQ(Messages(), (std::vector<uint32_t>{UM_REFRESH}));
    }
    // Only the last case is left standing here: dollars with their own amount of 50.
    EXPECT_EQ(Amounts(), (std::pair<uint64_t, double>{dollar, 50}));
    EXPECT_EQ(frame->GetSummaryText(), u"$50.00 (USD)");
    EXPECT_TRUE(hooks::RenderToPng(*host, PicturePath("currency-panel.png")));
    frame->SetAmounts(false, euro, 0, 0, 40);
    EXPECT_EQ(Amounts(), (std::pair<uint64_t, double>{0, 0}));
    EXPECT_EQ(frame->GetSummaryText(), euroName);
}

TEST_F(CurrencySelectorTest, EditsAndTheirMessages)
{
    struct Step {
        char what; // 'a' amount, 'r' rate, 'b' base amount from the editor
        std::u16string text;
        double base;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::u16string amount, rate;
        double base;
        std::vector<uint32_t> messages;
    };
    // Amount edits post UM_SIDE_PANEL before UM_REFRESH; a base edit posts only UM_REFRESH. A rate
    // edit alone recomputes the amount (40 × 3 = 120.00) and posts only UM_REFRESH, but after
    // amount edits it recomputes the base (70 / 7 = 10) and posts both messages.
    const Case cases[] = {
        {"the amount recomputes the base amount", {{'a', u"60", 0}}, u"60", u"2", 30,
         {UM_SIDE_PANEL, UM_REFRESH}},
        {"the rate recomputes the amount", {{'r', u"3", 0}}, u"120.00", u"3", 40, {UM_REFRESH}},
        {"the base amount recomputes the amount, never the base", {{'b', u"", 50}}, u"100.00", u"2", 50,
         {UM_REFRESH}},
        {"two amounts, then the rate: the base each time", {{'a', u"60", 0}, {'a', u"70", 0}, {'r', u"7", 0}},
         u"70", u"7", 10,
         {UM_SIDE_PANEL, UM_REFRESH, UM_SIDE_PANEL, UM_REFRESH, UM_SIDE_PANEL, UM_REFRESH}},
        {"then the base brings the amount back", {{'a', u"60", 0}, {'a', u"70", 0}, {'r', u"7", 0}, {'b', u"", 20}},
         u"140.00", u"7", 20,
         {UM_SIDE_PANEL, UM_REFRESH, UM_SIDE_PANEL, UM_REFRESH, UM_SIDE_PANEL, UM_REFRESH, UM_REFRESH}},
        {"a rate of 0 makes the base 0", {{'r', u"0", 0}, {'a', u"70", 0}}, u"70", u"0", 0,
         {UM_REFRESH, UM_SIDE_PANEL, UM_REFRESH}},
        {"an unreadable rate reads as 1", {{'r', u"x", 0}, {'a', u"70", 0}}, u"70", u"x", 70,
         {UM_REFRESH, UM_SIDE_PANEL, UM_REFRESH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case restarts from 80 dollars for a base of 40 (rate 2), and the refresh of that
        // call is dropped, so the expected messages are the steps' alone.
        frame->SetAmounts(false, euro, dollar, 80, 40);
        host->Take();
        for (const Step& s : c.steps) {
            // 'a' and 'r' go through the edit fields' text, which runs their change handling; 'b'
            // sets the base amount directly.
            if (s.what == 'a')
                frame->EdAmount->SetText(s.text);
            else if (s.what == 'r')
                frame->EdExRate->SetText(s.text);
            else
                frame->SetBaseAmount(s.base);
        }
        EXPECT_EQ(frame->EdAmount->Text(), c.amount);
        EXPECT_EQ(frame->EdExRate->Text(), c.rate);
        EXPECT_DOUBLE_EQ(frame->GetBaseAmount(), c.base);
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(CurrencySelectorTest, PickingACurrencyAndTheLock)
{
    frame->SetAmounts(false, euro, 0, 0, 40);
    host->Take();
    // The dollar's position in Currencies() is used as the combo index, so the test relies on the
    // combo listing the currencies in that order.
    int usd = -1;
    for (size_t i = 0; i < frame->Currencies().size(); ++i)
        if (frame->Currencies()[i].Id() == dollar)
            usd = static_cast<int>(i);
    ASSERT_GE(usd, 0);
    hooks::ChooseItem(*frame->CBCurrency, usd);
    // With no amount given, picking dollars takes the stored rate: 40 × 2 = 80.00.
    EXPECT_EQ(frame->EdExRate->Text(), u"2");
    EXPECT_EQ(frame->EdAmount->Text(), u"80.00");
    EXPECT_TRUE(frame->EdAmount->Visible());
    EXPECT_EQ(Amounts(), (std::pair<uint64_t, double>{dollar, 80}));
    const auto messages = Messages();
    EXPECT_EQ(messages.back(), UM_REFRESH);

    // A loan fixes the currency; the amount and the rate stay editable.
    frame->SetAmounts(true, euro, dollar, 80, 40);
    // A first argument of true locks only the currency combo; false unlocks it again.
    EXPECT_FALSE(frame->CBCurrency->Enabled());
    EXPECT_TRUE(frame->EdAmount->Enabled());
    frame->SetAmounts(false, euro, dollar, 80, 40);
    EXPECT_TRUE(frame->CBCurrency->Enabled());
}

TEST_F(CurrencySelectorTest, CurrenciesThatAreNotShownStayChosen)
{
    // A stored second currency that is not marked shown is offered and kept.
    frame->SetAmounts(false, euro, pound, 30, 40);
    EXPECT_EQ(Chosen(), u"GBP");
    EXPECT_EQ(Amounts(), (std::pair<uint64_t, double>{pound, 30}));
    // So is an account's own currency that is not shown: no second currency appears.
    frame->SetAmounts(false, pound, 0, 0, 40);
    EXPECT_EQ(Chosen(), u"GBP");
    EXPECT_FALSE(frame->HasSecondCurrency());
    EXPECT_EQ(Amounts(), (std::pair<uint64_t, double>{0, 0}));
}

TEST_F(CurrencySelectorTest, WithoutShownCurrenciesThePanelStaysEmpty)
{
    // Each currency is stored again with its shown flag cleared, one undo step each; the frame
    // reads the flags only when built, hence MakeFrame afterwards.
    for (uint64_t id : {euro, dollar}) {
        kelbo::TCurrency c = Stored<kelbo::TCurrency>(id, kelbo::kCurrencyCode, kelbo::kPartDirectories);
        c.shown = 0;
        db->BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TCurrency>(c);
        ASSERT_NE(db->StoreEntry(e, kelbo::CurrentStamp()), 0u);
    }
    MakeFrame();
    EXPECT_TRUE(frame->Currencies().empty());
    EXPECT_EQ(frame->CBCurrency->Items().Count(), 0);
    // With no currencies, recalculating posts nothing, and the panel keeps the 65 of the case
    // without a second currency.
    frame->Recalculate(0);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{}));
    EXPECT_EQ(Amounts(), (std::pair<uint64_t, double>{0, 0}));
    EXPECT_EQ(frame->GetSummaryText(), u"");
    EXPECT_EQ(frame->GetContentHeight(), 65);
}

TEST_F(CurrencySelectorTest, CalculatorKeys)
{
    frame->SetAmounts(false, euro, dollar, 80, 40);
    frame->EdAmount->SetText(u"");
    // In an empty amount a minus stays a sign; in "10" with the caret at the end it opens the
    // calculator instead.
    hooks::TypeText(*frame->EdAmount, u"-");
    EXPECT_EQ(frame->EdAmount->Text(), u"-");
    frame->EdAmount->SetText(u"10");
    frame->EdAmount->SetSelStart(2);
    hooks::AnswerModal([](TForm& f) {
        auto& calc = dynamic_cast<TFormCalculator&>(f);
        hooks::TypeText(*calc.History, u"4=");
        calc.BtOK->Click();
    });
    hooks::TypeText(*frame->EdAmount, u"-");
    // The calculator starts from 10, takes "4=" and returns 6; the base then follows at the rate
    // 2: 6 / 2 = 3.
    EXPECT_EQ(frame->EdAmount->Text(), u"6");
    EXPECT_DOUBLE_EQ(frame->GetBaseAmount(), 3); // a confirmed result counts as an edit
}

} // namespace
