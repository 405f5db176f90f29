/*
 * Turns the database's transactions into chart and legend series. GatherReport picks the accounts,
 * queries the rows for the range, drops the rows the report type, grouping, options and drill-down
 * exclude, and puts opening-balance rows first for balance reports and income/expense cash flow.
 * DropRowsBeforeRange can then trim rows dated before a given day. ComputeReportData keys each
 * remaining row by the grouping and adds its amounts to TReportData per day. For trend types it
 * also builds one label per period. It then sorts, names and colours the series and fills the
 * legend in the same order.
 */
#include "reports/ReportCompute.h"

#include "model/Directory.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <unordered_map>

namespace reports {

using kelbo::ADate;
using kelbo::TTransaction;
using kelbo::TTransactions;

namespace {

// Red takes the low byte, green the next and blue the third, so Rgb(1, 2, 3) is 0x030201.
constexpr uint32_t Rgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// Id 0 never counts as a member, so a row with no account on one side is outside the set on that
// side.
bool In(const std::set<uint64_t>& set, uint64_t id) { return id != 0 && set.count(id) != 0; }

// The entry of a category-like directory that a row of the grouping carries.
uint64_t EntryOfGroup(const TTransaction& row, int32_t group)
{
    // Only the four category-like groupings carry an entry; income/expense, accounts and
    // description give 0.
    switch (group) {
    case gmCategories: return row.tags.categoryId;
    case gmFamilyMembers: return row.tags.familyMemberId;
    case gmPayees: return row.tags.payeeId;
    case gmProjects: return row.tags.projectId;
    default: return 0;
    }
}

template <class T>
std::u16string EntryName(kelbo::TKelboDB& db, uint64_t id, uint32_t classCode)
{
    // Gives empty text when the id is not a directory entry or belongs to another class; LoadTexts
    // runs on a copy because the found entry is const.
    const kelbo::TBaseEntry* e = db.FindEntry(id, kelbo::kPartDirectories);
    if (!e || e->ClassCode() != classCode)
        return std::u16string();
    T copy = *static_cast<const T*>(e);
    copy.LoadTexts(db);
    return copy.name;
}

std::u16string TwoDigits(int value)
{
    std::u16string text = rtl::IntToText(value);
    // Pads a single digit, so 7 becomes "07".
    return text.size() < 2 ? u"0" + text : text;
}

// Month() is zero-based here (it also indexes the twelve month names), so month index 2 on day 5
// gives "5.03".
std::u16string DayDotMonth(ADate day) { return rtl::IntToText(day.Day()) + u"." + TwoDigits(day.Month() + 1); }

} // namespace

TPageTexts DefaultPageTexts(const std::array<std::u16string, 12>& monthNames)
{
    TPageTexts texts;
    // The month names take the first twelve slots; the named slots are written after them.
    std::copy(monthNames.begin(), monthNames.end(), texts.begin());
    texts[ptOverallBalance] = u"Overall balance";
    texts[ptOther] = u"Other";
    texts[ptIncome] = u"Income";
    texts[ptExpenses] = u"Expenses";
    texts[ptRunningBalance] = u"Running balance";
    texts[ptCashFlow] = u"Cash flow";
    texts[ptPrintTitle] = u"Kelbo Personal Finance report";
    return texts;
}

uint32_t FixedSeriesColor(uint64_t key)
{
    // Keys 1 to 4 are the income/expense series (expenses, income, running balance, cash flow, as
    // ComputeReportData names them); any other key gives 0, and ComputeReportData marks no colour
    // for those.
    switch (key) {
    case 1: return Rgb(237, 86, 27);
    case 2: return Rgb(80, 180, 50);
    case 3: return Rgb(5, 141, 199);
    case 4: return Rgb(237, 239, 0);
    default: return 0;
    }
}

// ---- gathering -----------------------------------------------------------------------------

TGatheredReport GatherReport(kelbo::TKelboDB& db, const TReportChoices& c)
{
    TGatheredReport out;
    // The default currency, unless the shown filters hold exactly one account, in which case that
    // account's currency.
    out.DisplayCurrency = c.DefaultCurrency;
    const int32_t type = c.ReportType;
    const int32_t group = c.Group;

    kelbo::TFiltersList categories, familyMembers, payees, projects, tags;
    bool favourites = false, status = false;
    if (c.FiltersShown) {
        out.Accounts = c.Accounts;
        categories = c.Categories;
        familyMembers = c.FamilyMembers;
        payees = c.Payees;
        projects = c.Projects;
        tags = c.Tags;
        favourites = c.FavouritesActive;
        status = c.StatusActive;
        if (out.Accounts.size() == 1)
            out.DisplayCurrency = db.GetAccountCurrency(*out.Accounts.begin());
    }
    if (out.Accounts.empty())
        db.GetAccountIds(out.Accounts, c.HiddenAccounts);
    // No account qualifies (none visible, or all of them not shown): the report is
    // empty. The query would otherwise take every account while the computation got
    // none, and count every row as income and expense at once.
    if (out.Accounts.empty())
        return out;

    // These reports need the history before the range so that their running totals start right.
    const bool fromFirstTransaction = type == rtBalance || (type == rtCashFlow && group == gmIncomeExpense);
    // The first transaction's day, unless the range starts before it (a range that ends
    // before the first transaction must not turn into the days after it).
    const ADate first = fromFirstTransaction ? ADate(std::min(db.GetFirstTransactionDate().value, c.From.value)) : c.From;
    db.QueryTransactions(out.Rows, out.DisplayCurrency, first, c.To, out.Accounts, categories, familyMembers, payees,
                         projects, tags, favourites ? 1 : 0, c.FavouritesChecked ? 1 : 0, status ? 1 : 0, c.Status, 0,
                         0, 0);

    // The rows the type, the grouping, the options and the drill-down leave out, judged
    // by the first rule that matches. The drill test is one walk per entry.
    std::unordered_map<uint64_t, bool> underRoot;
    // With a drill root, groupings without a category tree drop every row; for the others
    // IsCategoryUnder is asked once per entry and cached, entry 0 included.
    auto drilledOut = [&](const TTransaction& row) {
        if (group == gmAccounts || group == gmDescription)
            return true;
        const uint64_t entry = EntryOfGroup(row, group);
        auto [it, added] = underRoot.emplace(entry, false);
        if (added)
            it->second = db.IsCategoryUnder(c.DrillRoot, entry);
        return !it->second;
    };
    auto removed = [&](const TTransaction& row) {
        if (!c.Loans && row.loanId != 0)
            return true;
        if (!c.Transfers && row.IsTransfer())
            return true;
        if (group != gmIncomeExpense) {
            // Expense reports keep only rows leaving a chosen account, income reports only rows
            // entering one.
            if (IsExpenseType(type) && !In(out.Accounts, row.sourceAccountId))
                return true;
            if (IsIncomeType(type) && !In(out.Accounts, row.targetAccountId))
                return true;
            // Transfers whose display sign points the wrong way for the report are dropped:
            // positive in an income report, negative in an expense report.
            if (row.IsTransfer() && ((IsIncomeType(type) && row.displayAmount > 0) ||
                                     (IsExpenseType(type) && row.displayAmount < 0)))
                return true;
            if (c.DrillRoot != 0 && drilledOut(row))
                return true;
        }
        return false;
    };
    // remove_if keeps the surviving rows in their query order.
    out.Rows.erase(std::remove_if(out.Rows.begin(), out.Rows.end(), removed), out.Rows.end());

    if (fromFirstTransaction) {
        // One opening-balance row per account of the set, the day before the first day,
        // in the reverse of the user's account order, before every real row.
        std::vector<kelbo::TAccount> all;
        db.GetAccountBalances(all, 1, 0, c.Today, false);
        TTransactions opening;
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (!In(out.Accounts, it->Id()))
                continue;
            TTransaction row;
            row.targetAccountId = it->Id();
            row.targetAmount = it->initialBalance;
            // Dated one day before the query's first day, so they sort before every queried row.
            row.date = ADate(first.value - 1);
            opening.push_back(std::move(row));
        }
        if (!opening.empty()) {
            opening.reserve(opening.size() + out.Rows.size());
            // The queried rows are appended behind the opening rows and the vectors swapped, which
            // leaves the opening rows in front.
            std::move(out.Rows.begin(), out.Rows.end(), std::back_inserter(opening));
            out.Rows.swap(opening);
        }
    }
    return out;
}

void DropRowsBeforeRange(TTransactions& rows, ADate from)
{
    // Opening rows, dated the day before the query start, go too whenever that day is earlier than
    // from.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [from](const TTransaction& r) { return r.date < from; }),
               rows.end());
}

// ---- computing ------------------------------------------------------------------------------

std::u16string FormatPeriodLabel(ADate day, int32_t mode, int32_t firstDayOfWeek, const TPageTexts& texts)
{
    switch (mode) {
    case pmDay: return rtl::IntToText(day.Day());
    case pmWeek: {
        // A first day of week outside 0..6 is taken as 0; the loops walk back to that weekday and
        // forward to the day before it, so with first = 1 a day with DayOfWeek 3 spans 1 back to 0
        // forward.
        const int first = firstDayOfWeek >= 0 && firstDayOfWeek <= 6 ? firstDayOfWeek : 0;
        ADate start = day;
        while (start.DayOfWeek() != first)
            start = ADate(start.value - 1);
        ADate end = day;
        while (end.DayOfWeek() != (first + 6) % 7)
            end = ADate(end.value + 1);
        return DayDotMonth(start) + u" - " + DayDotMonth(end);
    }
    case pmMonth: return texts[static_cast<size_t>(day.Month())] + u" " + rtl::IntToText(day.Year());
    // Zero-based month index 7 gives "Q3".
    case pmQuarter: return u"Q" + rtl::IntToText(day.Month() / 3 + 1) + u" " + rtl::IntToText(day.Year());
    case pmYear: return rtl::IntToText(day.Year());
    default: return std::u16string();
    }
}

void ComputeReportData(kelbo::TKelboDB& db, const TTransactions& rows, const std::set<uint64_t>& accounts,
                       uint64_t displayCurrency, const TReportChoices& c, const TPageTexts& texts,
                       const std::map<uint64_t, uint8_t>& ticks, TReportData& data, std::vector<TLegendItem>& legend)
{
    const int32_t group = c.Group;
    const int32_t type = c.ReportType;
    data.Reset(c.FirstDayOfWeek);
    data.PeriodMode = c.PeriodMode;
    data.LastDay = c.From.value;

    // Descriptions: normalised text -> number; number -> the text as first written.
    std::unordered_map<std::u16string, uint64_t> numbers;
    // Number 0 is the "Other" slot, so descriptions are numbered from 1 and rows with blank
    // descriptions stay on key 0.
    std::vector<std::u16string> descriptions = {texts[ptOther]};
    // Memoised per computation: the top entry below the drill root, the rate of an account.
    std::unordered_map<uint64_t, uint64_t> tops;
    std::unordered_map<uint64_t, double> rates;
    // Both lambdas insert a placeholder first and ask the database only when the key is new.
    auto topOf = [&](uint64_t entry) {
        auto [it, added] = tops.emplace(entry, 0);
        if (added)
            it->second = db.GetTopCategory(entry, c.DrillRoot);
        return it->second;
    };
    auto rate = [&](uint64_t account) {
        auto [it, added] = rates.emplace(account, 1.0);
        if (added)
            it->second = db.GetExRate(db.GetAccountCurrency(account), displayCurrency);
        return it->second;
    };
    const bool statusFilters = c.FiltersShown && c.StatusActive;
    // The running flag passed to AddValue is 1 only for balance reports.
    const uint8_t running = type == rtBalance ? 1 : 0;

    for (const TTransaction& row : rows) {
        const bool sourceIn = In(accounts, row.sourceAccountId);
        const bool targetIn = In(accounts, row.targetAccountId);
        const bool transfer = row.IsTransfer();
        uint64_t key = 0;
        switch (group) {
        case gmIncomeExpense:
            // Non-transfers: a row leaving the set is an expense (1), one entering it income (2);
            // if neither side is in the set the second test wins and gives 2; both sides in the
            // set leave 0.
            if (transfer)
                key = row.displayAmount < 0 ? 1 : 2;
            else {
                if (!targetIn)
                    key = 1;
                if (!sourceIn)
                    key = 2;
            }
            break;
        case gmCategories:
        case gmFamilyMembers:
        case gmPayees:
        case gmProjects: key = topOf(EntryOfGroup(row, group)); break;
        case gmAccounts:
            // The chosen side: the source when the target is outside, the target when the source
            // is outside.
            if (!targetIn)
                key = row.sourceAccountId;
            if (!sourceIn)
                key = row.targetAccountId;
            break;
        case gmDescription: {
            const std::u16string normal = rtl::ToUpper(rtl::TrimControl(row.description));
            if (!normal.empty()) {
                auto [it, added] = numbers.emplace(normal, descriptions.size());
                if (added)
                    descriptions.push_back(row.description);
                key = it->second;
            }
            break;
        }
        default: break;
        }

        // An uncleared row dated today or earlier counts only while the user filters by status.
        if (!(statusFilters || row.status != kelbo::tsUncleared || row.date > c.Today))
            continue;

        const ADate day = row.date;
        const double q = row.quantity;
        auto add = [&](uint64_t k, double amount, uint8_t run) { data.AddValue(k, day, amount, q, run); };
        if (type == rtCashFlow || type == rtBalance) {
            if (group == gmIncomeExpense) {
                // Key 4 (cash flow) takes every row; key 3 (running balance) takes each chosen
                // side converted by its own account's rate, so a 100 transfer between two chosen
                // accounts in one currency adds -100 and +100 and nets zero.
                add(4, row.displayAmount, 0);
                if (transfer)
                    add(row.displayAmount < 0 ? 1 : 2, row.displayAmount, 0);
                else if (!targetIn)
                    add(1, row.displayAmount, 0);
                else if (!sourceIn)
                    add(2, row.displayAmount, 0);
                if (sourceIn)
                    add(3, -rate(row.sourceAccountId) * row.sourceAmount, 1);
                if (targetIn)
                    add(3, rate(row.targetAccountId) * row.targetAmount, 1);
            } else if (group == gmAccounts) {
                // Each chosen side goes to its account and also to key 0, the overall balance.
                if (sourceIn) {
                    const double amount = -rate(row.sourceAccountId) * row.sourceAmount;
                    add(row.sourceAccountId, amount, running);
                    add(0, amount, running);
                }
                if (targetIn) {
                    const double amount = rate(row.targetAccountId) * row.targetAmount;
                    add(row.targetAccountId, amount, running);
                    add(0, amount, running);
                }
            } else {
                add(key, row.displayAmount, running);
            }
        } else if (transfer) {
            // Grouped by accounts, a transfer counts on the side that matches the report type;
            // otherwise its display amount counts as a positive magnitude, and a zero amount adds
            // nothing.
            if (group == gmAccounts) {
                if (IsExpenseType(type))
                    add(row.sourceAccountId, rate(row.sourceAccountId) * row.sourceAmount, 0);
                else
                    add(row.targetAccountId, rate(row.targetAccountId) * row.targetAmount, 0);
            } else if (row.displayAmount < 0) {
                add(key, -row.displayAmount, 0);
            } else if (row.displayAmount > 0) {
                add(key, row.displayAmount, 0);
            }
        } else {
            // Outgoing amounts are negated to positive; a row with both sides chosen adds nothing.
            if (!targetIn)
                add(key, -row.displayAmount, 0);
            else if (!sourceIn)
                add(key, row.displayAmount, 0);
        }
    }

    data.AdvanceTo(c.To);
    if (IsTrendType(type)) {
        int32_t previous = 0;
        // One label for the range's first day and for each day whose period key differs from the
        // day before, e.g. months from 20 January to 5 March give three labels.
        for (int32_t d = c.From.value; d <= c.To.value; ++d) {
            const int32_t key = data.PeriodKey(ADate(d));
            if (d == c.From.value || key != previous)
                data.PeriodLabels.push_back(FormatPeriodLabel(ADate(d), c.PeriodMode, data.FirstDayOfWeek, texts));
            previous = key;
        }
    }
    // Sorted before naming, so the legend follows the sorted order.
    data.SortSeries();

    legend.clear();
    legend.reserve(data.Series.size());
    for (TTrendData& s : data.Series) {
        switch (group) {
        case gmIncomeExpense:
            switch (s.Key) {
            case 1: s.Name = texts[ptExpenses]; break;
            case 2: s.Name = texts[ptIncome]; break;
            case 3: s.Name = texts[ptRunningBalance]; break;
            case 4: s.Name = texts[ptCashFlow]; break;
            default: s.Name = texts[ptOther]; break;
            }
            // Only keys 1 to 4 get fixed colours; "Other" keeps the frame's palette colour.
            if (s.Key >= 1 && s.Key <= 4) {
                s.HasColor = 1;
                s.Color = FixedSeriesColor(s.Key);
            }
            break;
        case gmAccounts:
            s.Name = s.Key == 0 ? texts[ptOverallBalance] : EntryName<kelbo::TAccount>(db, s.Key, kelbo::kAccountCode);
            break;
        // A key with no description number gives empty text.
        case gmDescription: s.Name = s.Key < descriptions.size() ? descriptions[s.Key] : std::u16string(); break;
        default:
            s.Name = s.Key == 0 ? texts[ptOther] : EntryName<kelbo::TCategory>(db, s.Key, kelbo::kCategoryCode);
            break;
        }
        // A stored tick overrides the series' visibility; the legend copies the name and the final
        // visibility.
        if (const auto it = ticks.find(s.Key); it != ticks.end())
            s.Visible = it->second;
        legend.push_back({s.Name, s.Visible != 0});
    }
}

} // namespace reports
