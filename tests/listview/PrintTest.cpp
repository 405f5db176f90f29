// Printing of lists, recorded by the printer canvas's recorder: caption bands, page
// breaks, indents and expand marks, blank bands, boxes, footers, progress bars, icons,
// rows as lines; the print dialog's Selection choice and PDF output.
#include "ListFixture.h"
#include "listview/VTPrint.h"
#include "listview/VTPaint.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Printers.h"
#include "services/Version.h"

#include <fstream>

using namespace listview_tests;
using Op = vcl::TCanvasOp;
using Kind = vcl::TCanvasOp::Kind;

namespace {

// Fixture whose printer canvas records every operation into ops. TearDown ends a job still
// running, so a failed test cannot leave it open. It clears the recorder because the recorder's
// lambda captures this.
class Print : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        printer = vcl::Printer();
        // An empty output file sends the job to the printer, not to a file.
        printer->SetOutputFile(u"");
        printer->SetTitle(u"Kelbo Personal Finance report");
        printer->Canvas().SetRecorder([this](const Op& op) { ops.push_back(op); });
    }
    void TearDown() override
    {
        if (printer->Printing())
            printer->EndDoc();
        printer->Canvas().SetRecorder(nullptr);
        printer->SetOutputFile(u"");
        ListTest::TearDown();
    }
    // Starts a job as the views do and returns the margin.
    int Begin()
    {
        // All print layout is measured in m, the height of "T" at 8 points. The font is reset here
        // so that m is the same in every test.
        EXPECT_TRUE(printer->BeginDoc());
        vcl::TCanvas& c = printer->Canvas();
        c.Font().SetName(u"Segoe UI");
        c.Font().SetSize(8);
        c.Font().SetStyle(0);
        c.Font().SetColor(vcl::clBlack);
        return c.TextHeight(u"T");
    }
    std::vector<Settings::TColumn> Columns(int m)
    {
        return VTMakePrintColumns(*tree, printer->PageWidth(), m, nullptr);
    }
    std::vector<Op> Find(Kind kind, const std::u16string& text = u"") const
    {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.kind == kind && (text.empty() || op.text == text))
                out.push_back(op);
        return out;
    }
    // Row boxes: rectangles outlined in a row-box line colour.
    std::vector<Op> Boxes() const
    {
        std::vector<Op> out;
        // Rectangles outlined in mid grey are skipped. Every other rectangle counts as a row box.
        for (const Op& op : ops)
            if (op.kind == Kind::Rectangle && op.penColor != vcl::RGB(128, 128, 128))
                out.push_back(op);
        return out;
    }
    vcl::TPrinter* printer = nullptr;
    std::vector<Op> ops;
};

TEST_F(Print, PagesBreakWithCaptionsAndFootersAndIndentsByLevel)
{
    // Three days of 30 entries each, the second collapsed.
    for (uint64_t d = 1; d <= 3; ++d) {
        // Days get ids 1..3 and groups 101..103. Entries get d * 1000 + k, with amounts 0, -1 ...
        // -29.
        VTRow* day = VTGetOrAddRow(*tree, nullptr, d, rkFixedGroup);
        day->subKind = skDay;
        VTSetRowCaption(*day, nullptr, 0, u"Day " + rtl::IntToText(d));
        VTRow* group = VTGetOrAddRow(*tree, day->node, 100 + d, rkDirectoryGroup);
        VTSetRowCaption(*group, nullptr, 0, u"Group " + rtl::IntToText(d));
        for (uint64_t k = 0; k < 30; ++k)
            Entry(group->node, d * 1000 + k, -1.0 * k, u"Entry " + rtl::IntToText(k));
        tree->SetExpanded(day->node, true);
        // Every day is expanded, but group 2 stays collapsed, so its 30 entries must not print.
        tree->SetExpanded(group->node, d != 2);
    }
    const int m = Begin();
    ASSERT_GT(m, 0);
    const int pageHeight = printer->PageHeight();
    const int pageWidth = printer->PageWidth();
    const auto columns = Columns(m);
    int y = m;
    VTPrintHeaderRow(y, m, columns);
    // The caption band moves y from m down to 2.5 m, truncated.
    EXPECT_EQ(y, static_cast<int>(m * 2.5));
    VTPrintRows(*tree, nullptr, m, 0, y, columns);
    VTPrintPageFooter(m);
    // The page count is read before EndDoc, while the job is still open.
    const int pages = printer->PageNumber();
    ASSERT_TRUE(printer->EndDoc());
    EXPECT_GE(pages, 2);
    EXPECT_EQ(vcl::hooks::PrintedPageCount(), pages);
    // Every page after the first begins with exactly one NewPage operation.
    EXPECT_EQ(static_cast<int>(Find(Kind::NewPage).size()), pages - 1);

    // Every page: one footer with its number, the caption band at the top.
    for (int p = 1; p <= pages; ++p) {
        const auto footers = Find(Kind::Text, u"- " + rtl::IntToText(p) + u" -");
        ASSERT_EQ(footers.size(), 1u) << "page " << p;
        EXPECT_EQ(footers[0].page, p);
        // Footers sit one margin above the page bottom in a 6-point font.
        EXPECT_EQ(footers[0].at.Y, pageHeight - m);
        EXPECT_EQ(footers[0].fontSize, 6);
        bool caption = false;
        for (const Op& op : ops)
            caption = caption || (op.page == p && op.kind == Kind::Text && op.text == u"Name" && op.rect.Top == m);
        EXPECT_TRUE(caption) << "page " << p << " starts with the caption band";
    }
    // The version text in the footer must appear once per page.
    const auto left = Find(Kind::Text, u"Kelbo Personal Finance " + GetVersionString(false) + u" (www.kelbofinance.com)");
    EXPECT_EQ(static_cast<int>(left.size()), pages);
    int footerTexts = 0;
    for (const Op& op : Find(Kind::Text))
        if (op.fontSize == 6 && op.at.Y == pageHeight - m) {
            ++footerTexts;
            // Only footer texts on the right half carry the date and time.
            if (op.at.X > pageWidth / 2) {
                EXPECT_EQ(op.text.rfind(u"15.03.2024 10:00", 0), 0u) << "the date and time at the right";
            }
        }
    // Each page has three footer texts: this version text, the page number and the date and time.
    EXPECT_EQ(footerTexts, 3 * pages);
    // No box runs into the footer; boxes span to the right margin.
    for (const Op& box : Boxes()) {
        EXPECT_LE(box.rect.Bottom, pageHeight - m);
        EXPECT_EQ(box.rect.Right, pageWidth - m);
    }
    // Indents: the group box at m + m, its entries at m + 2 m; no entry of the
    // collapsed group is printed, and its mark is a plus.
    const auto groupText = Find(Kind::Text, u"Group 1");
    ASSERT_EQ(groupText.size(), 1u);
    // The left edge is the margin m, plus one level of indent m, plus an inner padding of m/8. For
    // m = 20 that is 42.
    EXPECT_EQ(groupText[0].rect.Left, m + m + m / 8);
    const auto entryText = Find(Kind::Text, u"Entry 0");
    // "Entry 0" is printed only for days 1 and 3.
    ASSERT_EQ(entryText.size(), 2u) << "the second day's group is collapsed";
    EXPECT_EQ(entryText[0].rect.Left, m + 2 * m + m / 8);
    int pluses = 0, minuses = 0;
    // A mark is a horizontal black line starting at m + 0.33 m. It counts as a plus when the very
    // next operation is a vertical line.
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == Kind::Line && ops[i].points[0].Y == ops[i].points[1].Y && ops[i].penColor == vcl::clBlack &&
            ops[i].points[0].X == static_cast<int>(m + 0.33 * m)) {
            const bool plus = i + 1 < ops.size() && ops[i + 1].kind == Kind::Line &&
                              ops[i + 1].points[0].X == ops[i + 1].points[1].X;
            (plus ? pluses : minuses)++;
        }
    EXPECT_EQ(pluses, 1);
    EXPECT_EQ(minuses, 2);
    // Day rows: a blank band before them, no box and no separators.
    const auto day2 = Find(Kind::Text, u"Day 2");
    ASSERT_EQ(day2.size(), 1u);
    // No box may cover the Day 2 text's line on its page.
    for (const Op& box : Boxes())
        EXPECT_FALSE(box.page == day2[0].page && box.rect.Top <= day2[0].at.Y && box.rect.Bottom > day2[0].at.Y);
}

TEST_F(Print, BreakRoomBlankBandsAndBoxColours)
{
    VTRow* income = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
    income->subKind = skIncome;
    VTSetRowCaption(*income, nullptr, 0, u"Income");
    Entry(income->node, 11, 5, u"Gift");
    VTRow* expenses = VTGetOrAddRow(*tree, nullptr, 2, rkFixedGroup);
    expenses->subKind = skExpenses;
    VTSetRowCaption(*expenses, nullptr, 0, u"Expenses");
    Entry(expenses->node, 21, -5, u"Tea");
    tree->FullExpand();
    const int m = Begin();
    const auto columns = Columns(m);
    const int pageHeight = printer->PageHeight();

    // A kind-0 row with children needs 6 m: 5 m above the bottom moves it on.
    int y = pageHeight - 5 * m;
    // The parent of the top-level band is the root, so all top-level rows print.
    VTPrintRows(*tree, expenses->node->Parent, m, 0, y, columns);
    const auto texts = Find(Kind::Text, u"Income");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].page, 2);
    EXPECT_EQ(Find(Kind::NewPage).size(), 1u) << "one break: the rows after fit";
    // Income gets no blank band; Expenses does.
    const auto gift = Find(Kind::Text, u"Gift");
    const auto expensesText = Find(Kind::Text, u"Expenses");
    ASSERT_EQ(gift.size(), 1u);
    ASSERT_EQ(expensesText.size(), 1u);
    // On the new page, rows start below the caption band at int(2.5 m), and the text is padded by
    // m/8. For m = 20 that is 52.
    EXPECT_EQ(texts[0].rect.Top, static_cast<int>(2.5 * m) + m / 8);
    // Gift's row takes 1.5 m and the blank band another 1.5 m. For m = 20 the text tops are 60
    // apart.
    EXPECT_EQ(expensesText[0].rect.Top - gift[0].rect.Top, 2 * static_cast<int>(1.5 * m))
        << "a blank band of 1.5 m before Expenses";
    // Box colours by kind: income green, expenses red, entries silver.
    std::vector<vcl::TColor> fills;
    // The boxes come out in print order: Income, Gift, Expenses, Tea.
    for (const Op& box : Boxes())
        fills.push_back(box.brushColor);
    EXPECT_EQ(fills, (std::vector<vcl::TColor>{vcl::RGB(230, 250, 227), vcl::clWhite, vcl::RGB(254, 228, 228),
                                               vcl::clWhite}));
    // An entry row needs only 2.5 m.
    ops.clear();
    // Only Gift prints here, and 3 m leaves room for its 2.5 m.
    y = pageHeight - 3 * m;
    VTPrintRows(*tree, income->node, m, 0, y, columns);
    EXPECT_TRUE(Find(Kind::NewPage).empty());
    printer->EndDoc();
}

TEST_F(Print, ProgressCellsIconsAndRowsAsLines)
{
    const int m = Begin();
    vcl::TCanvas& c = printer->Canvas();
    // 0.4: the fill covers 40 % of the bar, the label beside or inside it.
    auto fillOf = [&](double value, bool flag) {
        // Each call starts from an empty record, and only the StretchDraw strips are returned. The
        // strips are told apart by their at.X.
        ops.clear();
        VTPrintProgressCell(c, 0, 0, 300, 40, 9, value, flag);
        std::vector<Op> strips = Find(Kind::StretchDraw);
        return strips;
    };
    std::vector<Op> s = fillOf(0.4, false);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].at.X, 10) << "the track";
    EXPECT_EQ(s[1].at.X, 50) << "the fill";
    // The inner width is 300 - 18 = 282, and round(0.4 * 282) = round(112.8) = 113.
    EXPECT_EQ(s[1].rect.Width(), static_cast<int>(0.4 * (300 - 18) + 0.5));
    EXPECT_EQ(Find(Kind::Text, u"40%").size(), 1u);
    s = fillOf(-1, false);
    ASSERT_EQ(s.size(), 1u) << "a negative value: an empty bar";
    EXPECT_EQ(Find(Kind::Text, u"0%").size(), 1u);
    s = fillOf(2, true);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].at.X, 30) << "red over the limit";
    // At 200 % the overflow strip starts half way along the inner width: 9 + 141 = 150.
    EXPECT_EQ(s[2].rect.Left, 9 + static_cast<int>(282 / 2.0 + 0.5));
    EXPECT_EQ(fillOf(2, false)[2].at.X, 70) << "else blue";
    EXPECT_EQ(Find(Kind::Text, u"200%").size(), 1u);
    // The label is drawn in another size, so the size must be restored to the 8 points that Begin
    // set.
    EXPECT_EQ(c.Font().Size(), 8) << "the font size is put back";

    // Three icons in a cell two row-heights wide: two are printed.
    ops.clear();
    vcl::TImageList icons(nullptr, 16, 16);
    icons.LoadIconSet(u"MainMenuIcons");
    VTColumn cell;
    cell.imageList = &icons;
    cell.imageIndexes = {1, 2, 4};
    cell.text = u"Text";
    // The cell is 60 wide and 30 tall, so only two 30-pixel icons fit.
    VTPrintCell(cell, c, 100, 100, 100 + 2 * 30, 130, m, false);
    EXPECT_EQ(Find(Kind::StretchDraw).size(), 2u);
    // Negative numbers in maroon, not in a greyed row.
    ops.clear();
    VTColumn amount;
    amount.text = u"-5.00";
    amount.negative = true;
    amount.rightAligned = true;
    VTPrintCell(amount, c, 0, 0, 200, 30, m, false);
    // The same negative amount is printed twice: first in a normal row, then in a greyed one.
    VTPrintCell(amount, c, 0, 0, 200, 30, m, true);
    const auto printed = Find(Kind::Text, u"-5.00");
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].fontColor, vcl::RGB(128, 0, 0));
    EXPECT_NE(printed[1].fontColor, vcl::RGB(128, 0, 0));

    // A row as lines: alternating boxes, the caption column at most half a page.
    ops.clear();
    VTRow* row = Entry(nullptr, 1, -12.5, u"Weekly groceries");
    auto columns = Columns(m);
    // 300 characters are far wider than half a page, so the caption column is capped.
    columns[0].Caption = std::u16string(300, u'W');
    int y = m;
    VTPrintRowAsLines(*row, y, m, columns);
    std::vector<Op> lines;
    for (const Op& op : Find(Kind::Rectangle))
        lines.push_back(op);
    // Each column prints as one line with its own box, and the box fills alternate.
    ASSERT_EQ(lines.size(), columns.size());
    EXPECT_EQ(lines[0].brushColor, vcl::clWhite);
    EXPECT_EQ(lines[1].brushColor, vcl::RGB(247, 247, 247));
    // The first line drawn marks the caption column's right edge. Subtracting the margin gives
    // that column's width.
    const int captionWidth = Find(Kind::Line)[0].points[0].X - m;
    EXPECT_EQ(captionWidth, printer->PageWidth() / 2 - m / 2);
    EXPECT_EQ(Find(Kind::Text, u"Weekly groceries").size(), 1u);
    printer->EndDoc();
}

TEST_F(Print, TextsTooWideForTheirBoxEndWithAnEllipsis)
{
    const int m = Begin();
    vcl::TCanvas& c = printer->Canvas();
    // e is the inner padding, m/8, on each side of a printed text.
    const int e = m / 8;
    // Numbers too keep their beginning: none loses the digits at its front.
    struct Case {
        std::u16string text;
        bool rightAligned;
    } cases[] = {
        {u"Monthly transfer to the savings account", false},
        {u"123,456,789.00", true},
        {u"1,300.00\u20ac \u2192 1,300.00\u20ac", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(rtl::ToUtf8(k.text));
        ops.clear();
        VTColumn cell;
        cell.text = k.text;
        cell.rightAligned = k.rightAligned;
        // Half the text's width forces a cut for every case.
        const int width = c.TextWidth(k.text) / 2;
        VTPrintCell(cell, c, 100, 100, 100 + width, 100 + 2 * m, m, false);
        const std::vector<Op> texts = Find(Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        const std::u16string shown = texts[0].text;
        ASSERT_GE(shown.size(), 2u);
        const std::u16string kept = shown.substr(0, shown.size() - 1);
        EXPECT_EQ(shown.back(), u'\u2026');
        EXPECT_EQ(k.text.substr(0, kept.size()), kept);
        // The whole printed text lies inside the cell's text area.
        EXPECT_GE(texts[0].at.X, 100 + e);
        // The check subtracts the padding on both sides.
        EXPECT_LE(texts[0].at.X + c.TextWidth(shown), 100 + width - e);
        // Wide enough, it prints whole.
        ops.clear();
        // Twice the text's width leaves room for the whole text, so it must print unchanged.
        VTPrintCell(cell, c, 100, 100, 100 + 2 * c.TextWidth(k.text), 100 + 2 * m, m, false);
        EXPECT_EQ(Find(Kind::Text, k.text).size(), 1u);
    }
    // Column captions too.
    ops.clear();
    std::vector<Settings::TColumn> columns(1);
    columns[0].Caption = u"Family member of the household";
    // The column is half as wide as its caption, so the header must cut the caption too.
    columns[0].Width = c.TextWidth(columns[0].Caption) / 2;
    int y = m;
    VTPrintHeaderRow(y, m, columns);
    const std::vector<Op> captions = Find(Kind::Text);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0].text.back(), u'\u2026');
    EXPECT_LE(captions[0].at.X + c.TextWidth(captions[0].text), m + columns[0].Width);
    printer->EndDoc();
}

TEST_F(Print, IconsArePrintedAtThePrintersResolution)
{
    // The theme draws these icons at 16 and 22 pixels only; a printed row is taller.
    vcl::TImageList icons(nullptr, 16, 16);
    icons.LoadIconSet(u"TransactionIcons");
    vcl::TBitmap page(400, 200);
    vcl::TCanvas& c = page.Canvas();
    c.Brush().SetColor(vcl::clWhite);
    c.FillRect(vcl::Rect(0, 0, 400, 200));
    // The icon is drawn into a 160-pixel square, far larger than the 16 and 22 pixel sizes the
    // theme provides.
    VTDrawImage(c, vcl::Rect(0, 0, 160, 160), 10, &icons, 10, false);
    // The drawing covers the square (less the theme's own margin), not a small
    // picture in its middle.
    int left = 400, right = -1, top = 400, bottom = -1;
    // Finds the bounding box of every non-white pixel. At least 100 pixels in one direction shows
    // that the icon was scaled to fill the square.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            if (c.GetPixel(x, y) != vcl::clWhite) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "something is drawn";
    EXPECT_GE(std::max(right - left, bottom - top), 100) << "drawn " << right - left << " x " << bottom - top;
}

TEST_F(Print, EveryColumnHiddenPrintsWithoutColumns)
{
    Entry(nullptr, 1, 3, u"Alone");
    auto& cols = tree->Header().Columns();
    // Clearing coVisible on each column leaves no column to print.
    for (int i = 0; i < cols.Count(); ++i)
        cols[i]->SetOptions(cols[i]->Options() & ~vt::coVisible);
    const int m = Begin();
    const auto columns = Columns(m);
    EXPECT_TRUE(columns.empty());
    // Each printing step still runs with an empty column list. The job must end normally, with one
    // box and no cell text.
    int y = m;
    VTPrintHeaderRow(y, m, columns);
    VTPrintRows(*tree, nullptr, m, 0, y, columns);
    VTPrintRowAsLines(*VTGetRow(*tree, tree->GetFirst()), y, m, columns);
    VTPrintPageFooter(m);
    EXPECT_TRUE(printer->EndDoc());
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Find(Kind::Text, u"Alone").empty());
}

TEST_F(Print, DialogSelectionChoiceAndPdfOutput)
{
    vcl::TPrintDialog dialog(form);
    // Cancelling the dialog makes Execute return false.
    vcl::hooks::AnswerPrintDialog(false);
    EXPECT_FALSE(dialog.Execute());
    dialog.Options = vcl::poSelection;
    // The hook chooses Selection, which is offered because poSelection is set.
    vcl::hooks::AnswerPrintDialog(true, true);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.PrintRange, vcl::TPrintRange::prSelection);
    vcl::hooks::AnswerPrintDialog(true);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.PrintRange, vcl::TPrintRange::prAllPages);
    dialog.Options = 0;
    vcl::hooks::AnswerPrintDialog(true, true);
    // Choosing Selection while poSelection is not set makes the hook fail with a message naming
    // Selection.
    EXPECT_NE(ExpectHookFailure([&] { dialog.Execute(); }).find("Selection"), std::string::npos);

    // A PDF file instead of the printer.
    const std::u16string pdf = (dir / "list.pdf").u16string();
    printer->SetOutputFile(pdf);
    const int m = Begin();
    // Output to a PDF file gives a page wider than 1000 units.
    EXPECT_GT(printer->PageWidth(), 1000);
    Entry(nullptr, 1, 3, u"In the file");
    int y = m;
    const auto columns = Columns(m);
    VTPrintHeaderRow(y, m, columns);
    VTPrintRows(*tree, nullptr, m, 0, y, columns);
    VTPrintPageFooter(m);
    ASSERT_TRUE(printer->EndDoc());
    std::ifstream in((dir / "list.pdf").string(), std::ios::binary);
    std::string head(4, '\0');
    // A PDF file begins with the four bytes "%PDF".
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    // A file that cannot be written fails the job, and says so.
    printer->SetOutputFile((dir / "no-such-folder" / "x.pdf").u16string());
    // A missing folder makes BeginDoc fail. The printer then reports the job as aborted and not
    // printing.
    EXPECT_FALSE(printer->BeginDoc());
    EXPECT_TRUE(printer->Aborted());
    EXPECT_FALSE(printer->Printing());
}

} // namespace
