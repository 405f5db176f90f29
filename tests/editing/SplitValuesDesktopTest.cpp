// The split editor's line values on a shown window, with real clicks and keys: a value
// typed into a column that is then scrolled out of view still holds OK back and is
// brought into view, and a quantity the editor shows in exponent form reads back as
// the value it shows. A single click on a cell of another line, or on the add-line
// header, leaves the focus in the line editor's field there, so the keys typed next
// reach it.
#include "editing/SplitEditor.h"
#include "listview/ColumnsForm.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "tests/editing/SplitFixture.h"
#include "tests/support/Waits.h"

#include <cmath>
#include <cstdio>
#include <functional>

using namespace vcl;
using kelbo::TTransaction;

namespace {

class SplitValuesDesktop : public editing_test::SplitTest {
protected:
    void SetUp() override
    {
        SplitTest::SetUp();
        GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
        // Every column in the layout, in the order of their ids: the grid scrolls.
        for (int id = 0; id < kSplitGridColumnCount; ++id)
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(id), 1);
    }

    // Real input on the shown editor. Each step opens a desktop session of its own: OK,
    // whose refusal shows a message box, is clicked outside one.
    static void TypeOver(TFormBatchTransactions& e, TMyEdit& edit, const std::u16string& text)
    {
        hooks::TDesktopSession desktop;
        ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
        ASSERT_TRUE(edit.Visible());
        ASSERT_TRUE(DesktopClickInto(edit));
        hooks::DesktopKey('A', ssCtrl);
        ASSERT_TRUE(testing_support::PumpUntil(
            DesktopPump, [&] { return edit.SelLength() == static_cast<int>(edit.Text().size()); }));
        hooks::DesktopType(text);
        DesktopPump();
        ASSERT_EQ(edit.Text(), text);
    }
    // Clicks the right end of the grid's horizontal scroll bar until the grid column is
    // out of view on the selected row.
    static void ScrollPast(TFormBatchTransactions& e, int col)
    {
        hooks::TDesktopSession desktop;
        ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
        TDrawGrid& grid = *e.TransactionsGrid;
        const TRect client = grid.ClientRect();
        ASSERT_LT(client.Bottom, grid.Height()) << "a horizontal scroll bar";
        const int bar = grid.Height() - client.Bottom;
        for (int clicks = 0; clicks < 30 && !grid.CellRect(col, e.SelectedRow()).IsEmpty(); ++clicks) {
            hooks::DesktopClick(grid, client.Right - bar / 2 - 1, client.Bottom + bar / 2);
            DesktopPump();
        }
        ASSERT_TRUE(grid.CellRect(col, e.SelectedRow()).IsEmpty());
    }
    static void PressKey(TFormBatchTransactions& e, WORD key)
    {
        hooks::TDesktopSession desktop;
        ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
        hooks::DesktopKey(key);
        DesktopPump();
    }
    // The grid column the line editor's control lies over, -1 when none.
    static int ColumnOf(TFormBatchTransactions& e, const TWinControl* control)
    {
        for (size_t c = 2; c < e.ColumnIds.size(); ++c)
            if (e.ColumnControl(e.ColumnIds[c]) == control)
                return static_cast<int>(c);
        return -1;
    }
    uint64_t NewestSplit() const
    {
        const std::vector<uint64_t> ids = SplitIds();
        return ids.empty() ? 0 : ids.back();
    }
};

// Price "3,20" at the decimal mark "." (no amount), alone or with a quantity and a
// tax that are no numbers either, typed into a line and the grid scrolled until the
// price is out of view: OK names each field in turn, price first, brings it into view
// with the focus, and stores what the corrected fields say. So for the first line of
// a new split, a line added to a stored split with Insert, and a stored line.
TEST_F(SplitValuesDesktop, AValueScrolledOutOfViewStillHoldsOkBack)
{
    enum Flow { kNewSplit, kAddedLine, kStoredLine };
    const struct {
        const char* what;
        Flow flow;
    } flows[] = {{"the line of a new split", kNewSplit},
                 {"a line added to a stored split", kAddedLine},
                 {"a stored line", kStoredLine}};
    struct Typed {
        TMyEdit* TFormBatchTransactions::*edit;
        const char16_t* wrong;
        const char16_t* right;
        bool number;
    };
    const Typed price{&TFormBatchTransactions::EdPriceEdit, u"3,20", u"3.20", false};
    const Typed quantity{&TFormBatchTransactions::EdQuantityEdit, u"2,5", u"2", true};
    const Typed tax{&TFormBatchTransactions::EdTaxEdit, u"0,30", u"0.30", false};
    const struct {
        const char* what;
        std::vector<Typed> typed;
        double amount, quantity, tax; // stored, the amount with its tax
    } marks[] = {
        {"the price", {price}, 3.2, 1, 0},
        {"price, quantity and tax", {price, quantity, tax}, 6.7, 2, 0.3},
    };
    for (const auto& flow : flows) {
        for (const auto& mark : marks) {
            SCOPED_TRACE(std::string(flow.what) + ", " + mark.what);
            const uint64_t stored =
                flow.flow == kNewSplit ? 0 : StoreSplit(cash, {Expense(cash, 5, flow.flow == kAddedLine ? u"Milk" : u"Tea")});
            db->ClearUndoHistory();
            hooks::ResetHooks();
            std::vector<std::u16string> messages;
            const bool confirmed = Run(
                [&](TFormBatchTransactions& e) {
                    e.SetBounds(0, 0, 1300, 500); // description to tax in view
                    if (flow.flow == kAddedLine) {
                        PressKey(e, VK_INSERT);
                        ASSERT_EQ(e.Model.LineCount(), 2);
                        ASSERT_EQ(e.SelectedRow(), 2);
                    }
                    const int row = e.SelectedRow();
                    e.Model.Lines()[static_cast<size_t>(row - 1)].description = u"Tea";
                    for (const Typed& t : mark.typed)
                        TypeOver(e, *(e.*t.edit), t.wrong);
                    ScrollPast(e, ColumnOf(e, e.EdPriceEdit));
                    ASSERT_FALSE(e.EdPriceEdit->Visible());
                    for (const Typed& t : mark.typed) {
                        TMyEdit& edit = *(e.*t.edit);
                        hooks::AnswerMessage(mrOk);
                        e.FrameAccessRestrictions1->BtOk->Click();
                        ASSERT_EQ(e.ModalResult(), mrNone) << "still open";
                        ASSERT_EQ(hooks::ShownMessages().size(), messages.size() + 1);
                        messages.push_back(hooks::ShownMessages().back().Text);
                        EXPECT_EQ(messages.back(), t.number ? NotANumber(t.wrong)
                                                            : TAmountFields::ErrorText(t.wrong));
                        EXPECT_TRUE(edit.Visible()) << "in view";
                        EXPECT_FALSE(e.TransactionsGrid->CellRect(ColumnOf(e, &edit), row).IsEmpty());
                        EXPECT_TRUE(edit.Focused());
                        EXPECT_EQ(db->CanUndo(), kelbo::ukNone) << "nothing stored";
                        TypeOver(e, edit, t.right);
                    }
                    hooks::TDesktopSession desktop;
                    ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                    TButton& ok = *e.FrameAccessRestrictions1->BtOk;
                    hooks::DesktopClick(ok, ok.Width() / 2, ok.Height() / 2);
                    DesktopPump();
                },
                false, cash, stored);
            EXPECT_TRUE(confirmed);
            const uint64_t split = flow.flow == kNewSplit ? NewestSplit() : stored;
            ASSERT_NE(split, 0u);
            const kelbo::TTransactions lines = StoredLines(split);
            ASSERT_EQ(lines.size(), flow.flow == kAddedLine ? 2u : 1u);
            const auto tea = std::find_if(lines.begin(), lines.end(),
                                          [&](const TTransaction& t) { return t.description == u"Tea"; });
            ASSERT_NE(tea, lines.end());
            EXPECT_NEAR(tea->sourceAmount, mark.amount, 1e-9);
            EXPECT_NEAR(tea->quantity, mark.quantity, 1e-12);
            EXPECT_NEAR(tea->tax, mark.tax, 1e-9);
        }
    }
}

// A quantity below 0.00001 (or of eleven digits and more) shows in exponent form. An
// untouched line is not marked: the line editor leaves it with Down and comes back
// with Up, and OK stores the quantity exactly; a quantity typed in that form reads
// (a "-" typed into a value edit opens the calculator, so the exponents typed here
// are positive).
TEST_F(SplitValuesDesktop, AQuantityInExponentFormReadsBackAsShown)
{
    const struct {
        double quantity;
        char16_t decimal, thousand;
        const char16_t* shown;
        const char16_t* typed; // into the next line, whose price is 1
        double read;
    } cases[] = {
        {0.000005, u'.', u',', u"5E-0006", u"4E6", 4e6},
        {1.23e-6, u'.', u',', u"1.23E-0006", u"2.5e7", 2.5e7},
        {1.23e-6, u',', u'.', u"1,23E-0006", u"7,5E0011", 7.5e11},
        {12345678900, u'.', u',', u"1.23456789E0010", u"1E12", 1e12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.shown));
        GetSettingsStorage().SetFormats(u"dd.MM.yyyy", c.decimal, c.thousand);
        TTransaction sats = Expense(cash, 10, u"Sats");
        sats.quantity = c.quantity;
        const uint64_t split = StoreSplit(cash, {sats, Expense(cash, 1, u"Fee")});
        db->ClearUndoHistory();
        hooks::ResetHooks();
        const bool confirmed = Run(
            [&](TFormBatchTransactions& e) {
                e.SetBounds(0, 0, 1100, 500);
                TMyEdit& quantity = *e.EdQuantityEdit;
                ASSERT_EQ(e.SelectedRow(), 1);
                EXPECT_EQ(quantity.Text(), c.shown);
                EXPECT_EQ(quantity.Color(), clWhite) << "not marked";
                // A marked field would stop the keys below with a message box.
                ASSERT_EQ(e.Fields->Check(), nullptr);
                {
                    hooks::TDesktopSession desktop;
                    ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                    ASSERT_TRUE(DesktopClickInto(quantity));
                    hooks::DesktopKey(VK_END);
                    hooks::DesktopKey(VK_DOWN);
                    ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return e.SelectedRow() == 2; }));
                }
                TypeOver(e, quantity, c.typed);
                EXPECT_TRUE(e.Fields->Readable(&quantity));
                EXPECT_EQ(e.Model.Lines()[1].quantity, c.read);
                {
                    hooks::TDesktopSession desktop;
                    ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                    hooks::DesktopKey(VK_UP);
                    ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return e.SelectedRow() == 1; }));
                    EXPECT_EQ(quantity.Text(), c.shown);
                    ASSERT_EQ(e.Fields->Check(), nullptr);
                    TButton& ok = *e.FrameAccessRestrictions1->BtOk;
                    hooks::DesktopClick(ok, ok.Width() / 2, ok.Height() / 2);
                    DesktopPump();
                }
            },
            false, 0, split);
        EXPECT_TRUE(confirmed);
        EXPECT_TRUE(hooks::ShownMessages().empty());
        const kelbo::TTransactions lines = StoredLines(split);
        ASSERT_EQ(lines.size(), 2u);
        for (const TTransaction& line : lines) {
            if (line.description == u"Sats") {
                EXPECT_EQ(line.quantity, c.quantity) << "exactly";
                EXPECT_DOUBLE_EQ(line.sourceAmount, 10);
            } else {
                EXPECT_EQ(line.quantity, c.read);
                EXPECT_DOUBLE_EQ(line.sourceAmount, c.read); // the price 1 times the quantity
            }
        }
    }
}

// A transfer line shows no price, quantity or amount edit (its amounts are the transfer
// dialog's): a text typed into one before the line became a transfer is not asked,
// and the transfer's amounts are stored. Back to an expense, it is asked again.
TEST_F(SplitValuesDesktop, ATransferLineDoesNotAskTheEditsItDoesNotShow)
{
    for (const int clicks : {2, 3}) {
        SCOPED_TRACE(clicks == 2 ? "a transfer" : "an expense again");
        const uint64_t split = StoreSplit(cash, {Expense(cash, 30, u"Tea")});
        hooks::ResetHooks();
        hooks::AnswerMessage(mrOk);
        std::u16string shown;
        const bool confirmed = Run(
            [&](TFormBatchTransactions& e) {
                e.SetBounds(0, 0, 1300, 500);
                e.EdPriceEdit->SelectAll();
                hooks::TypeText(*e.EdPriceEdit, u"3,20");
                for (int i = 0; i < clicks; ++i)
                    e.TransactionsGridFixedCellClick(1, 1);
                EXPECT_EQ(e.EdPriceEdit->Visible(), clicks == 3);
                e.FrameAccessRestrictions1->BtOk->Click();
                if (e.ModalResult() == mrOk)
                    return;
                shown = hooks::ShownMessages().empty() ? u"" : hooks::ShownMessages()[0].Text;
                EXPECT_TRUE(e.EdPriceEdit->Focused());
                Cancel()(e);
            },
            false, 0, split);
        EXPECT_EQ(confirmed, clicks == 2);
        EXPECT_EQ(shown, clicks == 2 ? u"" : TAmountFields::ErrorText(u"3,20"));
        if (clicks == 2) {
            const kelbo::TTransactions lines = StoredLines(split);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].sourceAccountId, cash);
            EXPECT_EQ(lines[0].targetAccountId, cash);
            EXPECT_DOUBLE_EQ(lines[0].sourceAmount, 30);
            EXPECT_DOUBLE_EQ(lines[0].targetAmount, 30);
        }
        hooks::ResetHooks();
    }
}

// What OK does with each kind of value a field of a line can hold: shown by the editor,
// typed as an amount, typed as no amount, typed or pasted in exponent form; in view,
// scrolled out of view, or its column taken out of the layout with the column chooser;
// in the line of a new split and in a stored line with a quantity in exponent form.
// Every value that reads is stored as it reads; every text that does not read holds
// OK back with its message, in view and with the focus, and keeps its column in the
// layout. (Each case opens the editor once: the rows that tell nothing new are left
// out, see `kept`.)
TEST_F(SplitValuesDesktop, WhatOkDoesWithEachValueOfALine)
{
    struct Line {
        const char* what;
        bool stored;
        double amount, quantity;
        const char16_t* price; // as shown
    } lines[] = {
        {"new", false, 0, 1, u"0.00"},
        {"stored, quantity 5E-0006", true, 30, 5e-6, u"6,000,000.00"},
    };
    enum Field { kPrice, kQuantity, kAmount, kTax };
    const char* fieldNames[] = {"price", "quantity", "amount", "tax"};
    struct Value {
        const char* what;
        const char16_t* amountText; // null: nothing typed
        const char16_t* quantityText;
        double read; // NaN: does not read
    };
    const double nan = std::nan("");
    const Value values[] = {
        {"shown", nullptr, nullptr, 0},
        {"typed", u"3.20", u"2", 0},
        {"typed, no amount", u"3,20", u"2,5", nan},
        {"typed in exponent form", u"5E3", u"5E3", 5000},
        {"pasted in exponent form", u"5E-6", u"5E-6", 5e-6},
    };
    enum View { kInView, kScrolledOut, kColumnHidden };
    const char* viewNames[] = {"in view", "scrolled out of view", "column hidden"};

    // A text that is no amount: in every field, out of view or with its column hidden,
    // in both lines. What the editor shows: the quantity in exponent form. A value that
    // reads: out of view; one typed in exponent form: the quantity; one pasted in
    // exponent form: out of view; each in the stored line.
    const auto kept = [](const Line& line, int field, const Value& value, int view) {
        const std::string what = value.what;
        if (what == "typed, no amount")
            return view != kInView;
        if (!line.stored)
            return what == "typed in exponent form" && field == kQuantity;
        if (what == "shown" || what == "typed in exponent form")
            return field == kQuantity;
        return view == kScrolledOut;
    };
    const auto text = [](double a, double q, double t) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "stored amount %.9g, quantity %.9g, tax %.9g", a, q, t);
        return std::string(buffer);
    };
    for (const Line& line : lines) {
        for (int field = kPrice; field <= kTax; ++field) {
            for (const Value& value : values) {
                for (int view = kInView; view <= kColumnHidden; ++view) {
                    if (!kept(line, field, value, view))
                        continue;
                    const std::string name = std::string(line.what) + " line, " + fieldNames[field] + " " +
                                             value.what + ", " + viewNames[view];
                    SCOPED_TRACE(name);
                    // The settings of the last case's chooser go.
                    for (int id = 0; id < kSplitGridColumnCount; ++id)
                        GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(id),
                                                          1);
                    const char16_t* typed = field == kQuantity ? value.quantityText : value.amountText;
                    double read = value.read;
                    if (typed && read == 0)
                        read = rtl::ToUtf8(typed) == "2" ? 2 : 3.2;
                    // What is expected.
                    std::string expected;
                    const double price = line.quantity == 1 ? line.amount : 6000000;
                    if (typed && std::isnan(read)) {
                        expected = (view == kColumnHidden ? "chooser refused; " : "") + std::string("refused: ") +
                                   rtl::ToUtf8(field == kQuantity ? NotANumber(typed)
                                                                  : TAmountFields::ErrorText(typed)) +
                                   " (in view, focused)";
                    } else if (!typed) {
                        expected = text(line.amount, line.quantity, 0);
                    } else if (field == kPrice) {
                        expected = text(read * line.quantity, line.quantity, 0);
                    } else if (field == kQuantity) {
                        expected = text(price * read, read, 0);
                    } else if (field == kAmount) {
                        expected = text(read, line.quantity == 1 ? 1 : read / price, 0);
                    } else {
                        // A tax of 0.0001 or less is not added to the stored amount.
                        expected = text(line.amount + (read > 0.0001 ? read : 0), line.quantity, read);
                    }

                    TTransaction tea = Expense(cash, line.amount, u"Tea");
                    tea.quantity = line.quantity;
                    const uint64_t stored = line.stored ? StoreSplit(cash, {tea}) : 0;
                    db->ClearUndoHistory();
                    hooks::ResetHooks();
                    std::string outcome;
                    const bool confirmed = Run(
                        [&](TFormBatchTransactions& e) {
                            e.SetBounds(0, 0, 900, 500);
                            TMyEdit* edits[] = {e.EdPriceEdit, e.EdQuantityEdit, e.EdValueEdit, e.EdTaxEdit};
                            TMyEdit& edit = *edits[field];
                            const int col = ColumnOf(e, &edit);
                            ASSERT_GE(col, 2);
                            e.TransactionsGrid->ScrollInView(col, 1);
                            ASSERT_TRUE(edit.Visible());
                            EXPECT_EQ(e.EdPriceEdit->Text(), line.price);
                            if (typed && std::string(value.what).find("pasted") == 0) {
                                edit.SetText(typed);
                            } else if (typed) {
                                edit.SelectAll();
                                hooks::TypeText(edit, typed);
                            }
                            if (view == kScrolledOut) {
                                e.TransactionsGrid->SetLeftCol(col + 1);
                                ASSERT_FALSE(edit.Visible());
                            } else if (view == kColumnHidden) {
                                bool chooserRan = false;
                                hooks::AnswerMessage(mrOk);
                                hooks::AnswerModal([&](TForm& f) {
                                    chooserRan = true;
                                    auto& chooser = dynamic_cast<TFormColumns&>(f);
                                    TCheckListBox& list = *chooser.ColumnsFrame1->ColumnsList;
                                    for (int i = 0; i < list.Items().Count(); ++i)
                                        if (list.Items()[i] == e.ColumnCaption(e.ColumnIds[static_cast<size_t>(col)]))
                                            hooks::ClickCheck(list, i);
                                    chooser.BtOk->Click();
                                });
                                e.BtCustomizeColumnsClick();
                                if (!chooserRan)
                                    outcome = "chooser refused; ";
                                hooks::ResetHooks();
                            }
                            hooks::AnswerMessage(mrOk);
                            e.FrameAccessRestrictions1->BtOk->Click();
                            if (e.ModalResult() == mrOk)
                                return;
                            ASSERT_EQ(hooks::ShownMessages().size(), 1u);
                            outcome += "refused: " + rtl::ToUtf8(hooks::ShownMessages()[0].Text);
                            const int at = ColumnOf(e, &edit);
                            const bool inView = edit.Visible() && at >= 2 &&
                                                !e.TransactionsGrid->CellRect(at, e.SelectedRow()).IsEmpty();
                            outcome += std::string(" (") + (inView ? "in view" : "out of view") + ", " +
                                       (edit.Focused() ? "focused" : "not focused") + ")";
                            Cancel()(e);
                        },
                        false, cash, stored);
                    if (confirmed) {
                        const std::vector<uint64_t> ids = SplitIds();
                        const kelbo::TTransactions saved = StoredLines(line.stored ? stored : ids.back());
                        ASSERT_EQ(saved.size(), 1u);
                        outcome += text(saved[0].sourceAmount, saved[0].quantity, saved[0].tax);
                    }
                    EXPECT_EQ(outcome, expected);
                    hooks::ResetHooks(); // the answer of a message that OK did not need
                }
            }
        }
    }
}

// One click on a cell of a line puts the focus into the line editor's field of that
// column, for another line (the editor moves onto it) as for the current one (on the
// field itself, or on the cell's edge beside it), so Ctrl+A and the keys typed next
// replace that field's text in that line. A click on the add-line header cell leaves
// the focus in the new line's first field.
TEST_F(SplitValuesDesktop, AClickOnACellLeavesTheFocusInItsField)
{
    enum Where { kOtherLine, kCurrentLine, kCurrentLineEdge, kAddLine, kTotals };
    const struct {
        const char* what;
        Where where;
        int column; // column id
        const char16_t* typed;
        const char* expected; // focused field, then the lines
    } cases[] = {
        {"price of another line", kOtherLine, scPrice, u"4.20",
         "focus EdPriceEdit; Tea 2 x 1; Eggs 4.2 x 1; Milk 1 x 1"},
        {"quantity of another line", kOtherLine, scQuantity, u"3",
         "focus EdQuantityEdit; Tea 2 x 1; Eggs 12 x 3; Milk 1 x 1"},
        {"description of another line", kOtherLine, scDescription, u"Duck eggs",
         "focus EdTransactionName; Tea 2 x 1; Duck eggs 4 x 1; Milk 1 x 1"},
        {"comment of another line", kOtherLine, scComment, u"fresh",
         "focus EdComment; Tea 2 x 1; Eggs 4 x 1 fresh; Milk 1 x 1"},
        {"price of the current line", kCurrentLine, scPrice, u"2.50",
         "focus EdPriceEdit; Tea 2.5 x 1; Eggs 4 x 1; Milk 1 x 1"},
        {"edge of the current line's price cell", kCurrentLineEdge, scPrice, u"2.50",
         "focus EdPriceEdit; Tea 2.5 x 1; Eggs 4 x 1; Milk 1 x 1"},
        {"the add-line header", kAddLine, scDescription, u"Bread",
         "focus EdTransactionName; Tea 2 x 1; Eggs 4 x 1; Milk 1 x 1; Bread 0 x 1"},
        {"the totals row", kTotals, scPrice, u"9", "focus TransactionsGrid; Tea 2 x 1; Eggs 4 x 1; Milk 1 x 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t split =
            StoreSplit(cash, {Expense(cash, 2, u"Tea"), Expense(cash, 4, u"Eggs"), Expense(cash, 1, u"Milk")});
        db->ClearUndoHistory();
        hooks::ResetHooks();
        std::string outcome;
        Run(
            [&](TFormBatchTransactions& e) {
                e.SetBounds(0, 0, 1300, 500);
                TDrawGrid& grid = *e.TransactionsGrid;
                int tea = 0, eggs = 0;
                for (int row = 1; row <= e.Model.LineCount(); ++row) {
                    const std::u16string& d = e.Model.Lines()[static_cast<size_t>(row - 1)].description;
                    (d == u"Tea" ? tea : d == u"Eggs" ? eggs : row) = row;
                }
                ASSERT_EQ(e.SelectedRow(), tea);
                int col = 0;
                while (col < static_cast<int>(e.ColumnIds.size()) && (col < 2 || e.ColumnIds[col] != c.column))
                    ++col;
                ASSERT_LT(col, static_cast<int>(e.ColumnIds.size()));
                hooks::TDesktopSession desktop;
                ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                const int lines = e.Model.LineCount();
                const int row = c.where == kOtherLine    ? eggs
                                : c.where == kAddLine    ? 0
                                : c.where == kTotals     ? lines + 1
                                                         : tea;
                const TRect r = grid.CellRect(c.where == kAddLine ? 0 : col, row);
                ASSERT_FALSE(r.IsEmpty());
                if (c.where == kCurrentLineEdge)
                    hooks::DesktopClick(grid, r.Left + 1, r.Top + 1);
                else
                    hooks::DesktopClick(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
                ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] {
                    return c.where == kAddLine ? e.Model.LineCount() == lines + 1 : e.SelectedRow() == row;
                }));
                DesktopPump();
                hooks::DesktopKey('A', ssCtrl);
                hooks::DesktopType(c.typed);
                DesktopPump();
                TWinControl* focused = e.ActiveControl();
                outcome = std::string("focus ") + (focused ? rtl::ToUtf8(focused->Name()) : "none");
                for (const TTransaction& line : e.Model.Lines()) {
                    char buffer[64];
                    std::snprintf(buffer, sizeof buffer, " %.9g x %.9g", line.sourceAmount, line.quantity);
                    outcome += "; " + rtl::ToUtf8(line.description) + buffer;
                    if (!line.comment.empty())
                        outcome += " " + rtl::ToUtf8(line.comment);
                }
                Cancel()(e);
            },
            false, 0, split);
        EXPECT_EQ(outcome, c.expected);
        hooks::ResetHooks();
    }
}

} // namespace

namespace {

// The add-line header ("+") with the grid scrolled to the right, the Description
// column out of view: the new line's first field comes into view with the focus, as
// when the grid is not scrolled, so that the keys typed next land in the new line and
// OK stores what they say. At the window's smallest width and at a large one. Insert
// does the same: typed in a line's field, the new line's same field comes into view
// with the focus; typed on a button (OK, after tabbing out of the grid), the new
// line's first field.
TEST_F(SplitValuesDesktop, ANewLinesFieldComesIntoViewWithTheFocus)
{
    enum Add { kHeader, kInsert, kInsertOnOk, kInsertInAmount };
    const struct {
        const char* what;
        int width;
        bool scrolled; // Description scrolled out of view before the line is added
        Add add;
        const char* expected; // focused field, then the stored lines
    } cases[] = {
        {"+, not scrolled, smallest width", 862, false, kHeader, "focus EdTransactionName; Tea 2; Cake 0"},
        {"+, scrolled, smallest width", 862, true, kHeader, "focus EdTransactionName; Tea 2; Cake 0"},
        {"+, not scrolled, large width", 1900, false, kHeader, "focus EdTransactionName; Tea 2; Cake 0"},
        {"+, scrolled, large width", 1900, true, kHeader, "focus EdTransactionName; Tea 2; Cake 0"},
        {"Insert in the comment, scrolled: the comment of the new line", 862, true, kInsert,
         "focus EdComment; Tea 2 fresh; 0 note"},
        {"Insert on the OK button, not scrolled: the description of the new line", 862, false, kInsertOnOk,
         "focus EdTransactionName; Tea 2; Cake 0"},
        {"Insert on the OK button, scrolled: the description of the new line", 862, true, kInsertOnOk,
         "focus EdTransactionName; Tea 2; Cake 0"},
        {"Insert on the OK button, scrolled, large width", 1900, true, kInsertOnOk,
         "focus EdTransactionName; Tea 2; Cake 0"},
        // Typed without selecting first: the new line's amount is selected as it takes
        // the focus, so the digits replace its "0.00".
        {"Insert in the amount: the amount of the new line, its text selected", 1900, false, kInsertInAmount,
         "focus EdValueEdit; Tea 2; 2.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t split = StoreSplit(cash, {Expense(cash, 2, u"Tea")});
        db->ClearUndoHistory();
        hooks::ResetHooks();
        std::string focus;
        const bool confirmed = Run(
            [&](TFormBatchTransactions& e) {
                e.SetBounds(0, 0, c.width, 500);
                TDrawGrid& grid = *e.TransactionsGrid;
                if (c.add == kInsert)
                    TypeOver(e, *e.EdComment, u"fresh"); // the focus in the comment
                if (c.scrolled) {
                    ScrollPast(e, 2);
                    ASSERT_TRUE(grid.CellRect(2, e.SelectedRow()).IsEmpty()) << "Description out of view";
                }
                hooks::TDesktopSession desktop;
                ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                if (c.add == kInsert) {
                    ASSERT_TRUE(e.EdComment->Visible());
                    ASSERT_TRUE(DesktopClickInto(*e.EdComment));
                }
                if (c.add == kInsertInAmount) {
                    TWinControl& amount = *e.EdValueEdit;
                    ASSERT_TRUE(amount.Visible());
                    hooks::DesktopClick(amount, amount.Width() / 2, amount.Height() / 2);
                    ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return amount.Focused(); }));
                }
                if (c.add == kInsertOnOk) { // the user tabbed out of the grid to OK
                    e.FrameAccessRestrictions1->BtOk->SetFocus();
                    DesktopPump();
                    ASSERT_EQ(e.ActiveControl(), e.FrameAccessRestrictions1->BtOk);
                }
                const int lines = e.Model.LineCount();
                if (c.add == kHeader) {
                    const TRect r = grid.CellRect(0, 0);
                    ASSERT_FALSE(r.IsEmpty());
                    hooks::DesktopClick(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
                } else {
                    hooks::DesktopKey(VK_INSERT);
                }
                ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return e.Model.LineCount() == lines + 1; }));
                DesktopPump();
                if (c.add == kInsertInAmount) {
                    hooks::DesktopType(u"2.25");
                } else {
                    hooks::DesktopKey('A', ssCtrl);
                    hooks::DesktopType(c.add == kInsert ? u"note" : u"Cake");
                }
                DesktopPump();
                TWinControl* focused = e.ActiveControl();
                focus = std::string("focus ") + (focused ? rtl::ToUtf8(focused->Name()) : "none");
                // An amount typed after the shown "0.00" does not read and would hold OK
                // back: the editor is cancelled then, and the outcome says so.
                const bool read = c.add != kInsertInAmount || e.EdValueEdit->Text() == u"2.25";
                if (!read)
                    focus += " (amount " + rtl::ToUtf8(e.EdValueEdit->Text()) + ")";
                TButton& button = read ? *e.FrameAccessRestrictions1->BtOk : *e.FrameAccessRestrictions1->BtCancel;
                hooks::DesktopClick(button, button.Width() / 2, button.Height() / 2);
                DesktopPump();
            },
            false, cash, split);
        EXPECT_TRUE(confirmed);
        std::string outcome = focus;
        for (const TTransaction& line : StoredLines(split)) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.9g", line.sourceAmount);
            outcome += "; ";
            if (!line.description.empty())
                outcome += rtl::ToUtf8(line.description) + " ";
            outcome += buffer;
            if (!line.comment.empty())
                outcome += " " + rtl::ToUtf8(line.comment);
        }
        EXPECT_EQ(outcome, c.expected);
        hooks::ResetHooks();
    }
}

} // namespace
