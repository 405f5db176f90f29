// The hint card of a row: its lines by entry, and its measured height equal to the
// height of what is painted.
#include "platform/rtl/Files.h"
#include "tests/transactions/TransactionsFixture.h"

#include <fstream>

using namespace transactions_test;

namespace {

// Fixes one exchange rate and one grouping for all card tests, and adds readers of the card: its
// lines as text, and the lowest text the painting draws.
class Hint : public TransactionsTest {
protected:
    void SetUp() override
    {
        TransactionsTest::SetUp();
        // An undo step is opened before the rate is written, as it is before the other direct
        // database writes in this file.
        db().BeginUndoStep(kelbo::ukEdit);
        ASSERT_TRUE(db().SetExRate(usd, eur, 0.9));
        Bind();
        // The grouping is set once for every test here. The file test changes it again.
        list->SetGroupRows(false, false, false, false, false, true);
    }
    // The card as "caption: value | value" lines; a separator as "--".
    std::vector<std::string> Card(vt::PVirtualNode node)
    {
        std::vector<std::string> out;
        for (const TTransactionsFrame::HintLine& l : list->BuildHintLines(node)) {
            if (l.IsSeparator()) {
                out.push_back("--");
                continue;
            }
            std::string s = rtl::ToUtf8(l.LineCaption) + ":";
            for (size_t i = 0; i < l.LineItems.size(); ++i)
                s += (i ? " | " : " ") + rtl::ToUtf8(l.LineItems[i].second);
            out.push_back(s);
        }
        return out;
    }
    // Expected amounts are formatted through the same call the card uses, so the account's
    // currency format is not hard-coded.
    std::string Money(double v, uint64_t account) { return rtl::ToUtf8(db().FormatAccountAmount(v, account, true)); }
    // The bottom of the last painted row, from the calls the painting makes.
    int PaintedBottom(vt::PVirtualNode node)
    {
        const vcl::TRect size = list->HintSize(node);
        vcl::TBitmap bitmap(size.Width(), size.Height());
        int bottom = 0;
        bitmap.Canvas().SetRecorder([&](const vcl::TCanvasOp& op) {
            if (op.kind == vcl::TCanvasOp::Kind::Text)
                bottom = std::max(bottom, op.rect.Bottom);
        });
        list->DrawHint(bitmap.Canvas(), node, size);
        return bottom;
    }
};

TEST_F(Hint, APlainExpenseIsEightRowsThreeSeparatorsAndMargins)
{
    const uint64_t id = AddTx({.from = checking, .amount = 12.5, .date = March(8), .description = u"Lunch",
                               .category = dining, .payee = shop, .time = 12 * 3600000u + 30 * 60000u});
    Fill();
    vt::PVirtualNode n = EntryNode(id);
    EXPECT_EQ(Card(n), (std::vector<std::string>{"Name: Lunch", "Date: 08.03.2024 12:30", "Status: Cleared", "--",
                                                "Withdraw account: Checking", "Amount: " + Money(12.5, checking),
                                                "--", "Category: Dining out", "Payee: Corner shop", "--",
                                                "Owner: Administrator"}));
    // The card is 450 wide. Its height of 253 is the painted bottom of 250 plus a 3-pixel margin,
    // as the next check confirms.
    EXPECT_EQ(list->HintSize(n), (vcl::TRect{0, 0, 450, 253}));
    EXPECT_EQ(PaintedBottom(n) + 3, 253);
}

TEST_F(Hint, TransferWithRateAndTaxQuantityTagsExtraFieldsAccessAndOwner)
{
    const uint64_t ann = AddUser(u"Ann");
    kelbo::TTransaction t = Make({.from = checking, .to = euroAccount, .amount = 100, .toAmount = 95, .date = March(9),
                                  .description = u"Exchange", .tags = {tagA, tagB, tagC}, .tax = 5,
                                  .comment = u"at the airport"});
    t.customCheck = 1;
    t.customText1 = u"ref 7";
    // These access settings show on the card as "Read only | Hidden", with Ann as the owner.
    t.SetAccess(1, 1, ann);
    db().BeginUndoStep(kelbo::ukAdd);
    const uint64_t transfer = db().AddTransaction(t);
    // Amount 30 with tax 2 and quantity 3 shows as Amount 28 (30 − 2) and Price 10 (30 / 3).
    const uint64_t bulk = AddTx({.from = card, .amount = 30, .date = March(10), .description = u"Paper", .quantity = 3,
                                 .tax = 2});
    const uint64_t none = AddTx({.from = card, .amount = 30, .date = March(11), .description = u"Zero", .quantity = 0});
    Fill();
    const std::vector<std::string> lines = Card(EntryNode(transfer));
    const std::vector<std::string> expected = {
        "Name: Exchange", "Comment: at the airport", "Date: 09.03.2024 00:00", "Status: Cleared", "--",
        "Withdraw account: Checking", "Debit: " + Money(100, checking), "Exchange rate: 0.9",
        "Target account: Euro wallet", "Credit: " + Money(90, euroAccount), "Tax/Discount: " + Money(5, euroAccount),
        "--", "Tags: Alpha", ": Beta", ": Gamma", "--",
        rtl::ToUtf8(db().GetStringProperty(1)) + ": ", rtl::ToUtf8(db().GetStringProperty(0)) + ": ref 7", "--",
        "Access restrictions: Read only | Hidden", "Owner: Ann"};
    EXPECT_EQ(lines, expected);
    // The height check is repeated for this much taller card.
    EXPECT_EQ(PaintedBottom(EntryNode(transfer)) + 3, list->HintSize(EntryNode(transfer)).Height());

    const std::vector<std::string> paper = Card(EntryNode(bulk));
    EXPECT_NE(std::find(paper.begin(), paper.end(), "Amount: " + Money(28, card)), paper.end());
    EXPECT_NE(std::find(paper.begin(), paper.end(), "Quantity: 3"), paper.end());
    EXPECT_NE(std::find(paper.begin(), paper.end(), "Price: " + rtl::ToUtf8(db().FormatAccountAmount(10, card, false))),
              paper.end());
    for (const std::string& line : Card(EntryNode(none)))
        EXPECT_EQ(line.find("Quantity"), std::string::npos); // quantity 0: no quantity, no price
}

TEST_F(Hint, AttachedFilesOccurrencesAndRowsWithoutACard)
{
    // A real file is written under the test directory so that one listed path resolves and the
    // other does not.
    std::filesystem::create_directories(dir / "docs");
    std::ofstream(dir / "docs" / "receipt.pdf") << "%PDF";
    kelbo::TTransaction t = Make({.from = checking, .amount = 5, .date = March(3), .description = u"Filed"});
    // Paths are separated by ';'. The relative one resolves beside the database file, and the
    // trailing ';' adds no third item.
    t.files = u".\\docs\\receipt.pdf;C:\\gone\\old.txt;";
    db().BeginUndoStep(kelbo::ukAdd);
    const uint64_t filed = db().AddTransaction(t);
    const uint64_t gym = AddSchedule({.from = card, .amount = 30, .description = u"Gym", .category = home}, March(18));
    AddSplit(checking, March(4), u"Market", {{.from = checking, .amount = 1, .description = u"Line"}});
    list->SetGrouping(false, false, false, false, true, false);
    list->SetGroupRows(false, true, false, false, true, true);
    Fill();

    const auto lines = list->BuildHintLines(EntryNode(filed));
    auto files = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.LineCaption == u"Files"; });
    ASSERT_NE(files, lines.end());
    ASSERT_EQ(files->LineItems.size(), 2u);
    EXPECT_EQ(files->LineItems[0].second, u"receipt.pdf");
    EXPECT_EQ(files->LineItems[0].first, 3u); // found beside the database file: a PDF picture
    EXPECT_EQ(files->LineItems[1].second, u"old.txt");
    EXPECT_EQ(files->LineItems[1].first, 0u); // not there: no picture
    EXPECT_EQ(PaintedBottom(EntryNode(filed)) + 3, list->HintSize(EntryNode(filed)).Height());

    // An occurrence shows its schedule's data with the occurrence's own date.
    vt::PVirtualNode occurrence = nullptr;
    // The occurrence is found by its schedule id and its day, not by its description.
    for (vt::PVirtualNode n = Tree().GetFirst(); n && !occurrence; n = Tree().GetNext(n))
        if (VTRow* r = RowOf(n); r && r->isOccurrence && r->scheduledId == gym && r->day == March(25))
            occurrence = n;
    ASSERT_NE(occurrence, nullptr);
    const std::vector<std::string> card = Card(occurrence);
    EXPECT_EQ(card[0], "Name: Gym");
    // The first 16 characters hold the date, which must be the occurrence's 25th and not the
    // schedule's starting 18th.
    EXPECT_EQ(card[1].substr(0, 16), "Date: 25.03.2024");
    EXPECT_NE(std::find(card.begin(), card.end(), "Category: Home"), card.end());

    // Group rows, the Total row and a split header give no lines and an empty size.
    for (vt::PVirtualNode n : {list->ExpensesNode(), list->TotalNode(), Find(u"Market")}) {
        EXPECT_TRUE(list->BuildHintLines(n).empty());
        EXPECT_TRUE(list->HintSize(n).IsEmpty());
    }
    // Through the tree: a card for an entry, none for a group row.
    vcl::TRect r;
    std::u16string text;
    const vcl::TRect row = Tree().GetDisplayRect(EntryNode(filed), vt::NoColumn);
    // Through the tree, a point inside an entry's row yields the 450-wide card. A point inside a
    // group row yields no hint.
    EXPECT_TRUE(Tree().HintAt(row.Left + 30, row.Top + 5, r, text));
    EXPECT_EQ(r.Width(), 450);
    const vcl::TRect group = Tree().GetDisplayRect(list->ExpensesNode(), vt::NoColumn);
    EXPECT_FALSE(Tree().HintAt(group.Left + 30, group.Top + 5, r, text));
}

} // namespace
