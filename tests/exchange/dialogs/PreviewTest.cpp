// The import preview on its own: likely copies start unticked (the same day is
// needed), the ticks follow clicks in the first column only, Cancel gives the list
// back untouched, columns without text stay hidden, and the window's size is kept.
#include "tests/exchange/dialogs/DialogsFixture.h"

using namespace vcl;
using namespace dialogs_test;

namespace {

class Preview : public DialogsTest {
protected:
    TTransaction Candidate(int day, double amount, const std::u16string& description, uint8_t keep = 1)
    {
        TTransaction t;
        t.sourceAccountId = cash;
        t.sourceAmount = amount;
        t.date = ADate::FromYmd(2024, 2, static_cast<uint16_t>(day));
        t.description = description;
        t.importKeep = keep;
        return t;
    }
    static std::vector<int> Kept(const kelbo::TTransactions& list)
    {
        std::vector<int> kept;
        for (const TTransaction& t : list)
            kept.push_back(t.importKeep);
        return kept;
    }
    // Runs the preview with the answer; the preview's verdict.
    bool Run(kelbo::TTransactions& list, bool detect, std::function<void(TFormImportPreview&)> answer)
    {
        TObjectPtr<TFormImportPreview> preview(new TFormImportPreview(owner));
        hooks::AnswerModal([answer](TForm& f) { answer(dynamic_cast<TFormImportPreview&>(f)); });
        return preview->Execute(list, detect);
    }
    static void Click(TFormImportPreview& p, size_t row, int column)
    {
        const TRect r = p.CellRect(row, column);
        ASSERT_GT(r.Width(), 0);
        hooks::MouseClick(*p.PreviewGrid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

} // namespace

TEST_F(Preview, AStoredCopyOnTheSameDayStartsUnticked)
{
    // Stored at 10:00 on the 5th; the candidates are made at 10:00 too.
    StoreTransaction(cash, 0, 20, ADate::FromYmd(2024, 2, 5), u"Coffee");
    kelbo::TTransactions list = {Candidate(5, 20, u"Coffee"), Candidate(6, 20, u"Coffee"),
                                 Candidate(5, 21, u"Coffee"), Candidate(5, 20, u"Coffee")};
    ASSERT_EQ(list[1].timeOfDay, Transactions()[0].timeOfDay) << "another day at the very same time";
    std::vector<int> shown;
    EXPECT_TRUE(Run(list, true, [&](TFormImportPreview& p) {
        for (size_t r = 0; r < p.RowCount(); ++r)
            shown.push_back(p.Row(r).importKeep);
        p.BtOk->Click();
    }));
    // One stored row stands for one candidate; a time shared by another day is no copy.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(Kept(list), shown);

    // Without detection every row keeps the flag it came with.
    kelbo::TTransactions given = {Candidate(5, 20, u"Coffee", 1), Candidate(6, 1, u"Tea", 0)};
    EXPECT_TRUE(Run(given, false, [](TFormImportPreview& p) { p.BtOk->Click(); }));
    EXPECT_EQ(Kept(given), (std::vector<int>{1, 0}));
}

TEST_F(Preview, TicksFollowClicksInTheFirstColumnAndCancelGivesTheListBack)
{
    StoreTransaction(cash, 0, 20, ADate::FromYmd(2024, 2, 5), u"Coffee");
    const kelbo::TTransactions original = {Candidate(5, 20, u"Coffee"), Candidate(6, 3, u"Tea"),
                                           Candidate(7, 4, u"Cake")};
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        kelbo::TTransactions list = original;
        const bool result = Run(list, true, [&](TFormImportPreview& p) {
            ASSERT_EQ(p.RowCount(), 3u);
            EXPECT_EQ(p.Row(0).importKeep, 0);
            Click(p, 0, TFormImportPreview::pcCheck); // the copy is wanted after all
            Click(p, 1, TFormImportPreview::pcCheck);
            Click(p, 1, TFormImportPreview::pcCheck); // twice: back as it was
            Click(p, 2, TFormImportPreview::pcDescription); // other cells tick nothing
            hooks::MouseClick(*p.PreviewGrid, 15, 5);      // nor does the title row
            EXPECT_EQ(p.Row(0).importKeep, 1);
            EXPECT_EQ(p.Row(1).importKeep, 1);
            EXPECT_EQ(p.Row(2).importKeep, 1);
            EXPECT_EQ(p.LbSummary->Caption(), u"Ticked: 3 / 3");
            p.BtClearAllClick();
            EXPECT_EQ(p.LbSummary->Caption(), u"Ticked: 0 / 3");
            p.ToggleRow(2);
            (accept ? p.BtOk : p.BtCancel)->Click();
        });
        EXPECT_EQ(result, accept);
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[1].description, u"Tea") << "the rows come back in their order";
        // Cancelled: exactly as given, also the flag the duplicate test had cleared.
        EXPECT_EQ(Kept(list), accept ? (std::vector<int>{0, 0, 1}) : (std::vector<int>{1, 1, 1}));
    }
    // Select all after a cleared list.
    kelbo::TTransactions list = original;
    EXPECT_TRUE(Run(list, true, [](TFormImportPreview& p) {
        p.BtSelectAllClick();
        p.BtOk->Click();
    }));
    EXPECT_EQ(Kept(list), (std::vector<int>{1, 1, 1}));
}

TEST_F(Preview, ColumnsWithoutTextStayHiddenAndLongTextsAreCapped)
{
    kelbo::TTransactions list = {Candidate(5, 20, std::u16string(200, u'W')), Candidate(6, 3, u"")};
    list[1].comment = u"Note";
    EXPECT_FALSE(Run(list, false, [](TFormImportPreview& p) {
        vt::TVirtualTreeColumns& columns = p.PreviewGrid->Header().Columns();
        auto width = [&](int c) { return columns[c]->Visible() ? columns[c]->Width() : 0; };
        EXPECT_EQ(width(TFormImportPreview::pcCheck), 30);
        EXPECT_EQ(width(TFormImportPreview::pcDescription), 330) << "300 for the text, 30 for the picture";
        EXPECT_GT(width(TFormImportPreview::pcComment), 0);
        EXPECT_GT(width(TFormImportPreview::pcSourceAccount), 30);
        // Measured for every row, also rows without that account.
        EXPECT_GT(width(TFormImportPreview::pcTargetAmount), 0);
        EXPECT_EQ(width(TFormImportPreview::pcTargetAccount), 0);
        EXPECT_EQ(width(TFormImportPreview::pcCategory), 0);
        EXPECT_EQ(width(TFormImportPreview::pcStatus), 0) << "every row cleared";
        EXPECT_EQ(width(TFormImportPreview::pcCustomFlag), 0);
        p.BtCancel->Click();
    }));
}

TEST_F(Preview, TheWindowSizeIsKept)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    settings.WriteInteger(u"ImportPreview", u"WindowWidth", 100);
    settings.WriteInteger(u"ImportPreview", u"WindowHeight", 100000);
    kelbo::TTransactions list;
    EXPECT_FALSE(Run(list, true, [](TFormImportPreview& p) {
        EXPECT_EQ(p.Width(), 500);
        EXPECT_EQ(p.Height(), Screen->Height());
        p.SetBounds(p.Left(), p.Top(), 800, 400);
        p.BtCancel->Click();
    }));
    EXPECT_EQ(settings.ReadInteger(u"ImportPreview", u"WindowWidth", 0), 800);
    EXPECT_EQ(settings.ReadInteger(u"ImportPreview", u"WindowMaximized", -1), 0);
    EXPECT_FALSE(Run(list, true, [](TFormImportPreview& p) {
        p.SetWindowState(TWindowState::wsMaximized);
        p.BtCancel->Click();
    }));
    EXPECT_EQ(settings.ReadInteger(u"ImportPreview", u"WindowMaximized", -1), 1);
    EXPECT_EQ(settings.ReadInteger(u"ImportPreview", u"WindowWidth", 0), 800) << "a maximised size is not kept";
}
