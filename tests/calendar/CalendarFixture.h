#pragma once
// Fixture of the month calendar tests: the transactions fixture's database (accounts,
// categories, the host window; today is 15 March 2024, a Friday), event categories, and
// the month grid on the host.
#include "calendar/CalendarFrame.h"
#include "model/Events.h"
#include "platform/vcl/Graphics.h"
#include "tests/transactions/TransactionsFixture.h"
#include "transactions/FiltersFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace calendar_test {

using kelbo::ADate;
using transactions_test::March;
using transactions_test::Tx;
using DayCell = TCalendarFrame::TCalendarCell;

// An event or task as the tests write it.
struct Ev {
    std::u16string name{};
    ADate date{};
    uint8_t task = 0;
    uint8_t status = kelbo::esInProgress;
    uint64_t category = 0;
};

// Every drawing call of a canvas, kept for the test to read.
struct TRecorded {
    std::vector<vcl::TCanvasOp> ops;
    void Attach(vcl::TCanvas& canvas)
    {
        canvas.SetRecorder([this](const vcl::TCanvasOp& op) { ops.push_back(op); });
    }
    std::vector<vcl::TCanvasOp> Of(vcl::TCanvasOp::Kind kind) const
    {
        std::vector<vcl::TCanvasOp> out;
        for (const vcl::TCanvasOp& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
    // The texts drawn, in order.
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> out;
        for (const vcl::TCanvasOp& op : Of(vcl::TCanvasOp::Kind::Text))
            out.push_back(op.text);
        return out;
    }
    // The first text call of the text; a default op (empty text) when none.
    vcl::TCanvasOp Text(const std::u16string& text) const
    {
        for (const vcl::TCanvasOp& op : ops)
            if (op.kind == vcl::TCanvasOp::Kind::Text && op.text == text)
                return op;
        return {};
    }
    bool HasText(const std::u16string& text) const { return !Text(text).text.empty(); }
};

class CalendarTest : public transactions_test::TransactionsTest {
protected:
    TCalendarFrame* grid = nullptr;
    uint64_t appointments = 0, doctor = 0;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        list->SetVisible(false);
        appointments = AddCategory(u"Appointments", kelbo::dkEventCategories, 3);
        doctor = AddCategory(u"Doctor", appointments);
        db().ClearUndoHistory();
        db().header.firstDayOfWeek = 0; // weeks start on Monday unless a test says otherwise
        grid = new TCalendarFrame(host);
        grid->SetParent(host);
        grid->SetAlign(vcl::TAlign::alClient);
    }

    // Binds the grid as a page does.
    void Bind(bool compact = false)
    {
        grid->Init(host->Handle(), u"TestCalendar", compact);
        grid->Localize();
    }
    // One fill of the grid: the content, no grouping unless set before, all accounts
    // unless given, the default currency, no status filters.
    void Fill(ADate first, ADate last, std::set<uint64_t> accounts = {}, bool transactions = true)
    {
        grid->SetContent(transactions, !transactions, true, true, 80);
        grid->Refresh(accounts, false, first, last, usd, 0, false, 0);
    }
    uint64_t AddEvent(const Ev& s)
    {
        kelbo::TEvent e;
        e.name = s.name;
        e.date = s.date;
        e.secondDate = s.date;
        e.task = s.task;
        e.status = s.status;
        e.tags.categoryId = s.category;
        db().BeginUndoStep(kelbo::ukAdd);
        return db().AddEvent(e);
    }
    // The cell of a day; fails when the day is not shown.
    const DayCell& CellOf(ADate day)
    {
        for (const DayCell& c : grid->Cells())
            if (c.day == day)
                return c;
        ADD_FAILURE() << "day " << day.value << " is not shown";
        static const DayCell none;
        return none;
    }
    std::u16string Money(double value, bool symbol = false) { return db().FormatAmount(value, usd, symbol); }
    // The grid position of a day.
    std::pair<int, int> PositionOf(ADate day)
    {
        const auto& cells = grid->Cells();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].day == day)
                return {static_cast<int>(i % 7), static_cast<int>(i / 7) + 1};
        ADD_FAILURE() << "day " << day.value << " is not shown";
        return {-1, -1};
    }
    // Paints one cell of the grid into a picture of the rectangle's size and returns
    // the calls.
    TRecorded PaintCell(int column, int row, const vcl::TRect& rect)
    {
        vcl::TBitmap picture(rect.Right + 2, rect.Bottom + 2);
        TRecorded recorded;
        recorded.Attach(picture.Canvas());
        grid->PaintCell(picture.Canvas(), column, row, rect);
        return recorded;
    }
    TRecorded PaintDay(ADate day, const vcl::TRect& rect)
    {
        const auto [column, row] = PositionOf(day);
        return PaintCell(column, row, rect);
    }
};

} // namespace calendar_test
