#pragma once
// The codes of the report tool bar: each is stored under its settings key and read
// back by the tool bar's getters.
#include <cstdint>

namespace reports {

// "ReportType": 2 to 5 are the trend types.
enum TReportType : int32_t {
    rtSummaryIncome = 0,
    rtSummaryExpense = 1,
    rtTrendIncome = 2,
    rtTrendExpense = 3,
    rtCashFlow = 4,
    rtBalance = 5,
};
// "Group".
enum TGroupMode : int32_t {
    gmIncomeExpense = 0,
    gmCategories = 1,
    gmFamilyMembers = 2,
    gmPayees = 3,
    gmProjects = 4,
    gmAccounts = 5,
    gmDescription = 6,
};
// "ChartSummary": 0 pie, 1 bar. "ChartTrend": 0 line, 1 bar, 2 area.
enum TTrendStyle : int32_t { tsLine = 0, tsBar = 1, tsArea = 2 };
// "StackedChart".
enum TStacking : int32_t { stNone = 0, stStacked = 1, stPercentage = 2 };
// "GraphBy".
enum TPeriodMode : int32_t { pmDay = 0, pmWeek = 1, pmMonth = 2, pmQuarter = 3, pmYear = 4 };

inline bool IsTrendType(int32_t type) { return type >= rtTrendIncome && type <= rtBalance; }
inline bool IsIncomeType(int32_t type) { return type == rtSummaryIncome || type == rtTrendIncome; }
inline bool IsExpenseType(int32_t type) { return type == rtSummaryExpense || type == rtTrendExpense; }

} // namespace reports
