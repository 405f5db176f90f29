#pragma once
// How a report comes about, as plain functions over the database: which rows a report
// covers (gathering), and how they become the series of the report model (computing).
// The Reports page takes a snapshot of its tool bar and filter bar (TReportChoices),
// calls the two in turn and shows what they return; no control is read here.
//
//     TGatheredReport g = GatherReport(db, choices);
//     ComputeReportData(db, g.Rows, g.Accounts, g.DisplayCurrency, choices, texts, ticks, data, legend);
//     DropRowsBeforeRange(g.Rows, choices.From);
#include "domain/KelboDB.h"
#include "model/Transactions.h"
#include "reports/ReportCodes.h"
#include "reports/ReportModel.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace reports {

// The page's localised texts: 0 to 11 the month names (January first), then these.
enum TPageText : size_t {
    ptOverallBalance = 12,
    ptOther = 13,
    ptIncome = 14,
    ptExpenses = 15,
    ptRunningBalance = 16,
    ptCashFlow = 17,
    ptPrintTitle = 18,
};
using TPageTexts = std::array<std::u16string, 19>;
// The English texts with the given month names.
TPageTexts DefaultPageTexts(const std::array<std::u16string, 12>& monthNames);

// What the tool bar, the filter bar and the page say at the start of a rebuild.
struct TReportChoices {
    int32_t ReportType = rtSummaryExpense;
    int32_t Group = gmCategories;
    int32_t PeriodMode = pmDay;
    bool HiddenAccounts = false;
    bool Transfers = true;
    bool Loans = true;
    kelbo::ADate From;
    kelbo::ADate To;
    // The shared filter bar counts only while its panel is shown.
    bool FiltersShown = false;
    std::set<uint64_t> Accounts; // empty: no account filter
    kelbo::TFiltersList Categories;
    kelbo::TFiltersList FamilyMembers;
    kelbo::TFiltersList Payees;
    kelbo::TFiltersList Projects;
    kelbo::TFiltersList Tags;
    bool FavouritesActive = false;
    bool FavouritesChecked = true; // favourites (true) or the others
    bool StatusActive = false;
    int32_t Status = 1; // 0 uncleared, 1 cleared, 2 reconciled
    // The page's state.
    uint64_t DrillRoot = 0;
    uint64_t DefaultCurrency = 0;
    int32_t FirstDayOfWeek = 0;
    kelbo::ADate Today;
};

struct TGatheredReport {
    kelbo::TTransactions Rows;   // opening-balance rows first, then in date order
    std::set<uint64_t> Accounts; // the report's accounts
    uint64_t DisplayCurrency = 0;
};

// The rows of the report in its currency: the register query over the report's days
// and accounts, without the rows that the type, grouping, transfer and loan options and
// the drill-down leave out, with opening-balance rows for balance reports and for cash
// flow by income and expenses. No account to report on gives no rows.
TGatheredReport GatherReport(kelbo::TKelboDB& db, const TReportChoices& choices);
// Leaves the rows of the shown range (after the computation).
void DropRowsBeforeRange(kelbo::TTransactions& rows, kelbo::ADate from);

struct TLegendItem {
    std::u16string Name;
    bool Checked = true;
};

// Fills the model from the rows: one series per key of the grouping, signed by the
// report type, periods over the choices' range, labels for trend reports, sorted,
// named and coloured, with the remembered ticks; one legend item per series.
void ComputeReportData(kelbo::TKelboDB& db, const kelbo::TTransactions& rows, const std::set<uint64_t>& accounts,
                       uint64_t displayCurrency, const TReportChoices& choices, const TPageTexts& texts,
                       const std::map<uint64_t, uint8_t>& ticks, TReportData& data, std::vector<TLegendItem>& legend);

// The label of the period that holds the day: the day of the month, "d.MM - d.MM" of
// its week, "March 2024", "Q1 2024", "2024"; empty for another mode.
std::u16string FormatPeriodLabel(kelbo::ADate day, int32_t mode, int32_t firstDayOfWeek, const TPageTexts& texts);

// The fixed colours of the income-and-expenses grouping (0x00BBGGRR): keys 1 to 4.
uint32_t FixedSeriesColor(uint64_t key);

} // namespace reports
