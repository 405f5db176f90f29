// The transfer details dialog: what it opens with (own rate, database rate, one
// currency), the account picks that bring the split's account to the other side, the
// linked amounts, what OK and Cancel hand back, and accounts that are not shown.
#include "editing/TransferInfo.h"
#include "tests/editing/EditingFixture.h"

using namespace vcl;

namespace {

class TransferInfoTest : public editing_test::EditingTest {
protected:
    uint64_t euro = 0, dollar = 0;
    uint64_t split = 0, cash = 0, wallet = 0, savings = 0, drawer = 0;

    void SetUp() override
    {
        EditingTest::SetUp();
        euro = db->DefaultCurrencyId;
        dollar = Currency(u"USD");
        split = Account(u"Bank", euro);
        cash = Account(u"Cash", euro);
        wallet = Account(u"Wallet", dollar);
        savings = Account(u"Savings", dollar);
        drawer = Account(u"Drawer", dollar, 0); // not shown
        Rate(euro, dollar, 0.5);
    }
    struct Values {
        uint64_t from, to;
        double out, in;
    };
    // Runs the dialog on the values with the answer; returns Execute's result.
    bool Run(Values& v, const std::function<void(TFormTransferInfo&)>& answer)
    {
        hooks::AnswerModal([&](TForm& f) { answer(dynamic_cast<TFormTransferInfo&>(f)); });
        TObjectPtr<TFormTransferInfo> dialog(new TFormTransferInfo(owner));
        return dialog->Execute(v.from, v.to, split, v.out, v.in);
    }
    static int IndexOf(TFormTransferInfo& d, uint64_t id)
    {
        for (size_t i = 0; i < d.Accounts().size(); ++i)
            if (d.Accounts()[i].Id() == id)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(TransferInfoTest, WhatItOpensWith)
{
    struct Case {
        const char* what;
        Values v;
        std::u16string from, rate, hint, to;
        bool rateEnabled;
    };
    const Case cases[] = {
        {"one currency: rate 1, fixed", {split, cash, 40, 35}, u"40.00", u"1", u"", u"35.00", false},
        {"two currencies, both amounts: their own rate", {split, wallet, 80, 100}, u"80.00", u"1.25", u"0.8",
         u"100.00", true},
        {"an amount of 0: the database rates", {split, wallet, 80, 0}, u"80.00", u"0.5", u"2", u"0.00", true},
        {"a negative amount: rate 1 without a hint", {split, wallet, -80, 100}, u"-80.00", u"1", u"", u"100.00",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values v = c.v;
        EXPECT_FALSE(Run(v, [&](TFormTransferInfo& d) {
            EXPECT_EQ(d.Caption(), u"Transfer");
            EXPECT_EQ(d.EdFromAmount->Text(), c.from);
            EXPECT_EQ(d.EdExRate->Text(), c.rate);
            EXPECT_EQ(d.EdExRate->Hint(), c.hint);
            EXPECT_EQ(d.EdToAmount->Text(), c.to);
            EXPECT_EQ(d.EdExRate->Enabled(), c.rateEnabled);
            EXPECT_EQ(d.EdToAmount->Enabled(), c.rateEnabled);
            d.BtCancel->Click();
        }));
        // Cancel hands back nothing.
        EXPECT_EQ(v.from, c.v.from);
        EXPECT_EQ(v.in, c.v.in);
    }
}

// The account lists draw their items themselves; the items carry the accounts' names,
// by which a typed letter finds one.
TEST_F(TransferInfoTest, TheAccountListsItemsCarryTheAccountsNames)
{
    Values v{split, wallet, 80, 100};
    Run(v, [&](TFormTransferInfo& d) {
        for (TComboBox* list : {d.CBFromAccount, d.CBToAccount}) {
            ASSERT_EQ(list->Items().Count(), static_cast<int>(d.Accounts().size()));
            EXPECT_EQ(list->Items().Get(IndexOf(d, cash)), u"Cash");
            EXPECT_EQ(list->Items().Get(IndexOf(d, wallet)), u"Wallet");
        }
        d.BtCancel->Click();
    });
}

TEST_F(TransferInfoTest, EditsAndWhatOkHandsBack)
{
    struct Case {
        const char* what;
        char first; // 'f' leaving, 'r' rate, 't' arriving
        std::u16string text;
        double out, in;
    };
    const Case cases[] = {
        {"the leaving amount first recomputes the arriving one", 'f', u"60", 60, 75},
        {"the rate first recomputes the arriving one", 'r', u"2", 80, 160},
        {"the arriving amount first recomputes the leaving one", 't', u"50", 40, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values v{split, wallet, 80, 100};
        EXPECT_TRUE(Run(v, [&](TFormTransferInfo& d) {
            (c.first == 'f' ? d.EdFromAmount : c.first == 'r' ? d.EdExRate : d.EdToAmount)->SetText(c.text);
            d.BtOk->Click();
        }));
        EXPECT_DOUBLE_EQ(v.out, c.out);
        EXPECT_DOUBLE_EQ(v.in, c.in);
        EXPECT_EQ(v.from, split);
        EXPECT_EQ(v.to, wallet);
    }
    // One currency: OK hands back the leaving amount on both sides.
    Values same{split, cash, 40, 35};
    EXPECT_TRUE(Run(same, [](TFormTransferInfo& d) {
        d.EdFromAmount->SetText(u"45");
        d.BtOk->Click();
    }));
    EXPECT_DOUBLE_EQ(same.out, 45);
    EXPECT_DOUBLE_EQ(same.in, 45);
}

// Amounts finer than their fields: an OK that changed nothing hands them back as they
// were, not as the fields show them.
TEST_F(TransferInfoTest, AnOkThatChangedNothingHandsBackTheAmountsAsTheyWere)
{
    const Values cases[] = {{split, wallet, 80.0049, 100.0051}, {split, cash, 40.0049, 40.0049}};
    for (const Values& c : cases) {
        Values v = c;
        EXPECT_TRUE(Run(v, [](TFormTransferInfo& d) { d.BtOk->Click(); }));
        EXPECT_EQ(v.out, c.out);
        EXPECT_EQ(v.in, c.in);
    }
}

// An amount or the rate that is no number: the message names the text (the rate's
// says it is no number) and nothing is handed back.
TEST_F(TransferInfoTest, AnAmountThatIsNoNumberKeepsOkFromClosing)
{
    for (const bool rate : {false, true}) {
        SCOPED_TRACE(rate ? "the rate" : "the amount");
        hooks::ResetHooks();
        Values v{split, wallet, 80, 100};
        hooks::AnswerModal([rate](TForm& f) {
            auto& d = dynamic_cast<TFormTransferInfo&>(f);
            (rate ? d.EdExRate : d.EdToAmount)->SetText(u"a lot");
            d.BtOk->Click();
        });
        hooks::AnswerMessage(mrOk);
        hooks::AnswerModal([](TForm& f) { dynamic_cast<TFormTransferInfo&>(f).BtCancel->Click(); });
        TObjectPtr<TFormTransferInfo> dialog(new TFormTransferInfo(owner));
        EXPECT_FALSE(dialog->Execute(v.from, v.to, split, v.out, v.in));
        EXPECT_DOUBLE_EQ(v.out, 80);
        EXPECT_DOUBLE_EQ(v.in, 100) << "nothing handed back";
        ASSERT_EQ(hooks::ShownMessages().size(), 1u);
        EXPECT_EQ(hooks::ShownMessages()[0].Text, rate ? NotANumber(u"a lot") : TAmountFields::ErrorText(u"a lot"));
    }
}

TEST_F(TransferInfoTest, PickingAnAccountPutsTheSplitsOnTheOtherSide)
{
    Values v{cash, wallet, 80, 100};
    EXPECT_TRUE(Run(v, [&](TFormTransferInfo& d) {
        // The split's own account as the source: it lands on both sides, one currency.
        hooks::ChooseItem(*d.CBFromAccount, IndexOf(d, split));
        EXPECT_EQ(d.CBToAccount->ItemIndex(), IndexOf(d, split));
        EXPECT_EQ(d.EdExRate->Text(), u"1");
        EXPECT_FALSE(d.EdExRate->Enabled());
        // Another source account: the target is the split's; the rate is looked up.
        hooks::ChooseItem(*d.CBFromAccount, IndexOf(d, savings));
        EXPECT_EQ(d.CBToAccount->ItemIndex(), IndexOf(d, split));
        EXPECT_EQ(d.EdExRate->Text(), u"2");
        EXPECT_EQ(d.EdExRate->Hint(), u"0.5");
        EXPECT_TRUE(d.EdToAmount->Enabled());
        EXPECT_TRUE(hooks::RenderToPng(d, PicturePath("transfer-dialog.png")));
        d.BtOk->Click();
    }));
    EXPECT_EQ(v.from, savings);
    EXPECT_EQ(v.to, split);
    EXPECT_DOUBLE_EQ(v.out, 80);
}

TEST_F(TransferInfoTest, AccountsThatAreNotShownStay)
{
    Values v{split, drawer, 10, 20};
    EXPECT_TRUE(Run(v, [&](TFormTransferInfo& d) {
        EXPECT_EQ(d.CBToAccount->ItemIndex(), IndexOf(d, drawer));
        EXPECT_GE(IndexOf(d, drawer), 0);
        d.BtOk->Click();
    }));
    EXPECT_EQ(v.to, drawer); // the line keeps its account
    EXPECT_DOUBLE_EQ(v.in, 20);

    // Without any account offered the dialog does not open.
    for (uint64_t id : {split, cash, wallet, savings, drawer}) {
        db->BeginUndoStep(kelbo::ukDelete);
        db->RemoveEntry(kelbo::kPartDirectories, id);
    }
    Values none{0, 0, 1, 1};
    TObjectPtr<TFormTransferInfo> dialog(new TFormTransferInfo(owner));
    EXPECT_FALSE(dialog->Execute(none.from, none.to, split, none.out, none.in));
    EXPECT_DOUBLE_EQ(none.out, 1);
}

} // namespace
