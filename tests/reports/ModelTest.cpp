// The report model on its own: period keys by mode (weeks across the turn of a year,
// Sunday weeks, quarters, a mode it does not know), adding values (running values
// before the range, padding of late series, two values on one day), advancing, the
// series order (reserved keys, ties, a total that is not a number) and the key index;
// and the period labels of the page.
#include "reports/ReportCompute.h"
#include "reports/ReportModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kelbo::ADate;
using reports::TReportData;

ADate Ymd(int y, int m, int d)
{
    return ADate::FromYmd(static_cast<uint16_t>(y), static_cast<uint16_t>(m - 1), static_cast<uint16_t>(d));
}

// The days of a range cut into periods: the first day of each period.
std::vector<ADate> PeriodStarts(int mode, int firstDayOfWeek, ADate from, ADate to)
{
    TReportData d;
    d.Reset(firstDayOfWeek);
    d.PeriodMode = mode;
    std::vector<ADate> starts;
    for (int32_t day = from.value; day <= to.value; ++day) {
        d.LastDay = day;
        const int before = d.PeriodCount;
        d.AdvanceTo(ADate(day));
        if (d.PeriodCount != before)
            starts.push_back(ADate(day));
    }
    return starts;
}

TEST(ReportModel, PeriodKeysByMode)
{
    struct Case {
        int mode;
        int firstDayOfWeek;
        ADate day;
        int32_t key;
    } cases[] = {
        {0, 0, Ymd(2024, 3, 13), Ymd(2024, 3, 13).value},
        // Weeks: 1 January always opens week 0; Monday weeks change on Mondays.
        {1, 0, Ymd(2025, 12, 29), 52},
        {1, 0, Ymd(2025, 12, 31), 52},
        {1, 0, Ymd(2026, 1, 1), 0},
        {1, 0, Ymd(2026, 1, 4), 0},
        {1, 0, Ymd(2026, 1, 5), 1},
        // Sunday weeks: 9 March 2024 is a Saturday, 10 March a Sunday.
        {1, 6, Ymd(2024, 3, 9), 9},
        {1, 6, Ymd(2024, 3, 10), 10},
        {1, 6, Ymd(2024, 3, 16), 10},
        {1, 6, Ymd(2024, 3, 17), 11},
        {2, 0, Ymd(2024, 12, 31), 11},
        {3, 0, Ymd(2024, 3, 31), 0},
        {3, 0, Ymd(2024, 4, 1), 1},
        {3, 0, Ymd(2024, 10, 1), 3},
        {4, 0, Ymd(2024, 7, 7), 2024},
        {7, 0, Ymd(2024, 7, 7), 0},
        {-1, 0, Ymd(2024, 7, 7), 0},
    };
    for (const Case& c : cases) {
        TReportData d;
        d.Reset(c.firstDayOfWeek);
        d.PeriodMode = c.mode;
        EXPECT_EQ(d.PeriodKey(c.day), c.key) << "mode " << c.mode << " first day " << c.firstDayOfWeek << " day "
                                            << c.day.value;
    }
}

TEST(ReportModel, PeriodsOfRanges)
{
    // 29 December 2025 (a Monday) to 5 January 2026: two periods in one calendar week,
    // and 5 January opens the third.
    EXPECT_EQ(PeriodStarts(1, 0, Ymd(2025, 12, 29), Ymd(2026, 1, 5)),
              (std::vector<ADate>{Ymd(2025, 12, 29), Ymd(2026, 1, 1), Ymd(2026, 1, 5)}));
    // Sunday weeks over 9 to 17 March 2024.
    EXPECT_EQ(PeriodStarts(1, 6, Ymd(2024, 3, 9), Ymd(2024, 3, 17)),
              (std::vector<ADate>{Ymd(2024, 3, 9), Ymd(2024, 3, 10), Ymd(2024, 3, 17)}));
    // A quarter is one period; the next starts on 1 April.
    EXPECT_EQ(PeriodStarts(3, 0, Ymd(2024, 1, 1), Ymd(2024, 4, 2)),
              (std::vector<ADate>{Ymd(2024, 1, 1), Ymd(2024, 4, 1)}));
    // December and January of the next year differ in every mode.
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_EQ(PeriodStarts(mode, 0, Ymd(2024, 12, 31), Ymd(2025, 1, 1)).size(), 2u) << mode;
}

TEST(ReportModel, ResetAndTheFirstDayOfWeekByte)
{
    TReportData d;
    d.PeriodMode = 3;
    d.LastDay = 100;
    d.AddValue(400, ADate(120), 1, 1, 0);
    d.PeriodLabels.push_back(u"x");
    d.Reset(6);
    EXPECT_EQ(d.PeriodCount, 0);
    EXPECT_TRUE(d.Series.empty());
    EXPECT_TRUE(d.PeriodLabels.empty());
    EXPECT_EQ(d.CurrentPeriodKey, -1);
    EXPECT_EQ(d.LastDay, 0);
    EXPECT_EQ(d.PeriodMode, 0);
    EXPECT_EQ(d.FirstDayOfWeek, 6);
    // A byte outside 0..6 (read as a signed byte) counts as Monday.
    for (int byte : {7, 200, 255, -1}) {
        d.Reset(byte);
        EXPECT_EQ(d.FirstDayOfWeek, 0) << byte;
    }
}

TEST(ReportModel, AddingValues)
{
    TReportData d;
    d.Reset(0);
    d.PeriodMode = 2; // months
    d.LastDay = Ymd(2024, 1, 1);

    // A non-running value before LastDay changes nothing and creates no series.
    d.AddValue(500, Ymd(2023, 12, 31), 10, 1, 0);
    EXPECT_TRUE(d.Series.empty());
    EXPECT_EQ(d.PeriodCount, 0);

    // A running value before the range: the series exists without a period; only its
    // totals change.
    d.AddValue(3, Ymd(2023, 6, 1), 100, 2, 1);
    ASSERT_EQ(d.Series.size(), 1u);
    EXPECT_TRUE(d.Series[0].Values.empty());
    EXPECT_DOUBLE_EQ(d.Series[0].TotalAmount, 100);

    // Two values of one key on one day land in one pair; a running series keeps its
    // totals in its last pair.
    d.AddValue(400, Ymd(2024, 1, 5), 7, 1, 0);
    d.AddValue(400, Ymd(2024, 1, 5), 3, 2, 0);
    d.AddValue(3, Ymd(2024, 1, 9), -30, 0, 1);
    ASSERT_EQ(d.PeriodCount, 1);
    const reports::TTrendData* s400 = d.FindSeries(400);
    ASSERT_NE(s400, nullptr);
    EXPECT_EQ(s400->Values, (std::vector<std::pair<double, double>>{{3, 10}}));
    EXPECT_EQ(d.FindSeries(3)->Values, (std::vector<std::pair<double, double>>{{2, 70}}));

    // A series first seen in the third period is padded with (0, 0); an existing series
    // keeps its running flag whatever a later call says.
    d.AddValue(600, Ymd(2024, 3, 2), 5, 1, 0);
    d.AddValue(3, Ymd(2024, 3, 3), 1, 0, 0);
    EXPECT_EQ(d.PeriodCount, 3);
    EXPECT_EQ(d.FindSeries(600)->Values, (std::vector<std::pair<double, double>>{{0, 0}, {0, 0}, {1, 5}}));
    EXPECT_EQ(d.FindSeries(3)->Running, 1);
    EXPECT_EQ(d.FindSeries(3)->Values, (std::vector<std::pair<double, double>>{{2, 70}, {2, 70}, {2, 71}}));
    // Newest first until sorted.
    EXPECT_EQ(d.Series.front().Key, 600u);
    EXPECT_EQ(d.Series.back().Key, 3u);
    // Every series holds one pair per period.
    for (const auto& s : d.Series)
        EXPECT_EQ(static_cast<int>(s.Values.size()), d.PeriodCount);
}

TEST(ReportModel, RunningValuesBeforeTheRangeFormTheOpeningBalance)
{
    TReportData d;
    d.Reset(0);
    d.PeriodMode = 2;
    d.LastDay = Ymd(2024, 1, 1);
    d.AddValue(9, Ymd(2023, 5, 5), 250, 4, 1);
    d.AdvanceTo(Ymd(2024, 3, 31));
    EXPECT_EQ(d.PeriodCount, 3);
    EXPECT_EQ(d.FindSeries(9)->Values, (std::vector<std::pair<double, double>>(3, {4, 250})));
}

TEST(ReportModel, AdvanceToAnEarlierDayOpensNothingAndMovesLastDayBack)
{
    TReportData d;
    d.Reset(0);
    d.LastDay = 100;
    d.AdvanceTo(ADate(104));
    EXPECT_EQ(d.PeriodCount, 5);
    // LastDay itself is looked at again and opens nothing when its period is open.
    d.AdvanceTo(ADate(104));
    EXPECT_EQ(d.PeriodCount, 5);
    d.AdvanceTo(ADate(90));
    EXPECT_EQ(d.PeriodCount, 5);
    EXPECT_EQ(d.LastDay, 90);
}

TEST(ReportModel, DayPeriodsBeforeNineteenSeventyOpen)
{
    // Day keys are day numbers: the day before 1970-01-01 is -1, which must still open
    // a period although no period has a key yet.
    TReportData d;
    d.Reset(0);
    d.LastDay = -1;
    d.AddValue(200, ADate(-1), 5, 1, 0);
    EXPECT_EQ(d.PeriodCount, 1);
    EXPECT_EQ(d.FindSeries(200)->Values.size(), 1u);
}

TEST(ReportModel, SeriesOrder)
{
    struct Series {
        uint64_t key;
        double total;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Series> created; // in creation order
        std::vector<uint64_t> sorted;
    } cases[] = {
        {"reserved keys first in key order, then by total", {{250, 1000}, {2, 900}, {0, 5}}, {0, 2, 250}},
        {"ties keep the newer one first", {{300, 50}, {400, 50}}, {400, 300}},
        {"negative totals after positive ones", {{300, -5}, {400, 10}, {500, 0}}, {400, 500, 300}},
        {"a total that is not a number sorts last", {{300, nan}, {400, -1e9}, {500, 7}, {600, nan}},
         {500, 400, 600, 300}},
        {"descriptions 1 to 99 in number order", {{1, 5}, {2, 50}, {99, 1}, {100, 60}, {101, 70}},
         {1, 2, 99, 101, 100}},
    };
    for (const Case& c : cases) {
        TReportData d;
        d.Reset(0);
        for (const Series& s : c.created)
            d.AddValue(s.key, ADate(0), s.total, 0, 0);
        d.SortSeries();
        std::vector<uint64_t> keys;
        for (const auto& s : d.Series)
            keys.push_back(s.Key);
        EXPECT_EQ(keys, c.sorted) << c.name;
        // The index follows the new order.
        for (const Series& s : c.created)
            ASSERT_NE(d.FindSeries(s.key), nullptr) << c.name;
    }
}

TEST(ReportModel, TheKeyIndexFindsSeriesInsertedAfterASortAndAfterOutsideChanges)
{
    TReportData d;
    d.Reset(0);
    for (uint64_t key = 100; key < 1100; ++key)
        d.AddValue(key, ADate(0), static_cast<double>(key), 0, 0);
    d.SortSeries();
    d.AddValue(5000, ADate(0), 1, 0, 0);
    EXPECT_EQ(d.Series.front().Key, 5000u);
    EXPECT_EQ(d.FindSeries(100)->Key, 100u);
    d.Series.erase(d.Series.begin() + 3);
    EXPECT_EQ(d.FindSeries(1099)->Key, 1099u);
    EXPECT_EQ(d.FindSeries(123456), nullptr);
}

TEST(ReportLabels, PeriodLabelsByMode)
{
    std::array<std::u16string, 12> months = {u"January", u"February", u"March", u"April", u"May", u"June",
                                             u"July", u"August", u"September", u"October", u"November",
                                             u"December"};
    const reports::TPageTexts texts = reports::DefaultPageTexts(months);
    struct Case {
        ADate day;
        int mode;
        int firstDayOfWeek;
        std::u16string label;
    } cases[] = {
        {Ymd(2024, 3, 7), 0, 0, u"7"},
        {Ymd(2024, 3, 13), 1, 0, u"11.03 - 17.03"},
        {Ymd(2024, 3, 13), 1, 6, u"10.03 - 16.03"},
        // The week's ends may lie in other years.
        {Ymd(2026, 1, 1), 1, 0, u"29.12 - 4.01"},
        {Ymd(2024, 3, 13), 1, 9, u"11.03 - 17.03"},
        {Ymd(2024, 3, 13), 2, 0, u"March 2024"},
        {Ymd(2024, 3, 31), 3, 0, u"Q1 2024"},
        {Ymd(2024, 4, 1), 3, 0, u"Q2 2024"},
        {Ymd(2024, 10, 1), 3, 0, u"Q4 2024"},
        {Ymd(2024, 10, 1), 4, 0, u"2024"},
        {Ymd(2024, 10, 1), 5, 0, u""},
        {Ymd(2024, 10, 1), -1, 0, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reports::FormatPeriodLabel(c.day, c.mode, c.firstDayOfWeek, texts), c.label)
            << "mode " << c.mode << " day " << c.day.value;
}

} // namespace
