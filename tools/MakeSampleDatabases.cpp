// kbf-make-samples FOLDER: writes the databases that come with the program into the
// folder: "demo_en.kbf", the sample household of the first-run chooser, and
// "template_en.kbf", the categories and currencies that new databases start from.
//
// The sample is built with the program's own data layer on the day it is built: a
// year of transactions up to that day, schedules, a budget, a loan and events, all
// dated relative to it. It keeps fewer than the 149 transactions up to today that
// opening it as the demo leaves, so that nothing of it is trimmed away.
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Random.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

// The id the demo database is known by (the first-run chooser's English sample).
constexpr uint64_t kDemoDatabaseId = 14267767157316ULL;

// Adds entries to the database it is given and dates everything from the day it is constructed. It
// remembers each directory entry's id by name and counts the transactions it adds. Only a
// reference to the database is kept, so the database must stay open for as long as the builder is
// used.
class TSampleBuilder {
public:
    // today_ is read once here. Every date the builder hands out is relative to that same day,
    // even if the build runs past midnight.
    explicit TSampleBuilder(TDataBase& db) : db_(db), today_(ADate::Today()) {}

    template <class T>
    uint64_t Add(T entry)
    {
        // Any entry type is moved into the store's base pointer and added with the current stamp.
        // The returned id is what callers keep as a parent, currency, group, loan or tag id.
        std::unique_ptr<TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db_.AddEntry(e, 0, CurrentStamp());
    }

    // The currency a new database starts with becomes the euro.
    uint64_t Euro()
    {
        // Takes the first currency entry found in the directories partition, changes a copy of it
        // and stores that copy again under the same id, so whatever already refers to that
        // currency keeps pointing at the euro. Returns 0 when the partition holds no currency.
        for (const auto& [id, e] : db_.PartitionEntries(kPartDirectories)) {
            if (e->ClassCode() != kCurrencyCode)
                continue;
            TCurrency c = *static_cast<const TCurrency*>(e.get());
            // The copy's texts are loaded from the database first, and only then are the code,
            // name and symbol replaced.
            c.LoadTexts(db_);
            c.SetCode(u"EUR");
            c.name = u"Euro";
            c.symbol = u"€";
            c.symbolPosition = 1;
            c.decimals = 2;
            std::unique_ptr<TBaseEntry> stored = std::make_unique<TCurrency>(std::move(c));
            db_.StoreEntry(stored, CurrentStamp());
            return id;
        }
        return 0;
    }

    // Only the code, name and symbol are set. The position and decimals keep their defaults, while
    // Euro sets both of them explicitly.
    uint64_t Currency(const std::u16string& code, const std::u16string& name, const std::u16string& symbol)
    {
        TCurrency c;
        c.SetCode(code);
        c.name = name;
        c.symbol = symbol;
        return Add(c);
    }

    // Serves every directory kind: with a dk root as the parent it adds a tag, payee, family
    // member, project or budget category instead of a subcategory. A later entry with the same
    // name replaces the earlier one in names_, so names looked up through Id should be unique.
    uint64_t Category(const std::u16string& name, uint64_t parent, int32_t icon = 0)
    {
        TCategory c;
        c.name = name;
        c.parentId = parent;
        c.icon = icon;
        const uint64_t id = Add(c);
        names_[name] = id;
        return id;
    }
    // at() throws std::out_of_range for a name that was never added, so a misspelt category name
    // stops the build instead of silently using 0.
    uint64_t Id(const std::u16string& name) const { return names_.at(name); }

    // The category tree of a household; the template keeps it too.
    void Categories()
    {
        // Each parent is added first so that its id can be passed to its children. A child without
        // an icon argument gets icon 0.
        const uint64_t food = Category(u"Food", dkExpense, 1122);
        Category(u"Groceries", food);
        Category(u"Restaurants", food, 962);
        const uint64_t housing = Category(u"Housing", dkExpense, 393);
        Category(u"Rent", housing);
        Category(u"Utilities", housing, 289);
        Category(u"Repairs", housing, 67);
        const uint64_t transport = Category(u"Transport", dkExpense, 1077);
        Category(u"Fuel", transport);
        Category(u"Public transport", transport);
        const uint64_t communication = Category(u"Communication", dkExpense, 188);
        Category(u"Phone and internet", communication);
        const uint64_t leisure = Category(u"Leisure", dkExpense, 269);
        Category(u"Hobbies", leisure, 267);
        Category(u"Travel", leisure, 517);
        Category(u"Health", dkExpense, 336);
        Category(u"Education", dkExpense, 1452);
        Category(u"Gifts", dkExpense, 121);
        Category(u"Taxes", dkExpense, 2);
        Category(u"Pets", dkExpense, 642);
        Category(u"Salary", dkIncome, 611);
        Category(u"Bonus", dkIncome, 1535);
        Category(u"Interest", dkIncome, 4);
        Category(u"Other income", dkIncome);
    }

    // A day `back` days before the build day.
    ADate DaysAgo(int back) const { return ADate(today_ - back); }
    // The given day of the month that lies `monthsBack` months before this one.
    ADate MonthDay(int monthsBack, int day) const
    {
        // Counts months as year*12 + (month-1), so stepping back across a year boundary needs no
        // special case. For example, in month 2 of year Y, monthsBack 3 gives Y*12+1-3 =
        // (Y-1)*12+10; FloorDiv and FloorMod turn that into year Y-1 and month 11.
        const rtl::CivilDate now = rtl::CivilFromDays(today_);
        int64_t month = static_cast<int64_t>(now.year) * 12 + (now.month - 1) - monthsBack;
        const int64_t year = rtl::FloorDiv(month, 12);
        const int m = static_cast<int>(rtl::FloorMod(month, 12)) + 1;
        // The day is clamped to the month's length. Day 31 asked of a 30-day month becomes the
        // 30th.
        return ADate(static_cast<int32_t>(rtl::DaysFromCivil(year, m, std::min(day, rtl::DaysInMonth(year, m)))));
    }
    ADate Today() const { return today_; }

    // One transaction's fields for Transaction(). MakeDemo sets only what each move needs through
    // designated initialisers, and every other field stays 0 or empty (no source account, no
    // category, no tags).
    struct TMove {
        uint64_t from = 0;
        uint64_t to = 0;
        double amount = 0;
        double toAmount = 0; // 0: the same as amount
        ADate date{};
        std::u16string description{};
        uint64_t category = 0;
        uint64_t payee = 0;
        uint64_t member = 0;
        uint64_t project = 0;
        std::vector<uint64_t> tags{};
        uint64_t loan = 0;
        std::u16string comment{};
    };

    // Builds a TTransaction from the move, gives it a random time of day and a status taken from
    // its age, and adds it through AddTransaction. Every call is counted.
    uint64_t Transaction(const TMove& m)
    {
        TTransaction t;
        t.sourceAccountId = m.from;
        t.targetAccountId = m.to;
        t.sourceAmount = m.amount;
        // A transfer between currencies needs both amounts. For example, 900 leaves the euro
        // savings and 980 arrives in the dollar account.
        t.targetAmount = m.toAmount != 0 ? m.toAmount : m.amount;
        t.date = m.date;
        // Milliseconds since midnight: an hour from 8 to 19 plus a minute from 0 to 59. Remainders
        // 3 and 30 give 11*3600000 + 30*60000 = 41400000, which is 11:30.
        t.timeOfDay = static_cast<uint32_t>(8 + rtl::Rand() % 12) * 3600000u + (rtl::Rand() % 60) * 60000u;
        t.description = m.description;
        t.comment = m.comment;
        t.tags.categoryId = m.category;
        t.tags.payeeId = m.payee;
        t.tags.familyMemberId = m.member;
        t.tags.projectId = m.project;
        t.tags.tagIds = m.tags;
        t.loanId = m.loan;
        // Older entries are reconciled, the last few days' still wait for approval.
        const int age = today_ - m.date;
        // An age of 70 days gives reconciled and 30 gives cleared. An age of 3, like any date
        // after today (negative age), gives uncleared.
        t.status = age > 60 ? tsReconciled : age > 4 ? tsCleared : tsUncleared;
        ++transactions_;
        return db_.AddTransaction(t);
    }
    // Printed by MakeDemo as the number of transactions in the demo.
    int TransactionCount() const { return transactions_; }

    // A monthly rule on a day of the month, starting tomorrow.
    TScheduleRule Monthly(int day) const
    {
        // fill(1) enables all twelve months, and the day of the month goes into intervalOrDay.
        // Starting tomorrow puts the first occurrence after the history already built up to today.
        TScheduleRule rule;
        rule.kind = srMonthly;
        rule.startDay = ADate(today_ + 1);
        rule.intervalOrDay = static_cast<uint16_t>(day);
        rule.months.fill(1);
        return rule;
    }

private:
    TDataBase& db_;
    ADate today_;
    // Name-to-id lookup for Id(), filled by Category().
    std::map<std::u16string, uint64_t> names_;
    // Counts Transaction() calls; other entries are not included.
    int transactions_ = 0;
};

// The remainder by 1001 picks one of 1001 even steps, so both ends can come out. For example, a
// remainder of 500 on 55..140 gives 55 + 85*0.5 = 97.5.
double Between(double low, double high) { return low + (high - low) * (rtl::Rand() % 1001) / 1000.0; }
// Rounds half up to the hundredth for positive values. 44.904 gives 4490.4+0.5 = 4490.9, truncated
// to 4490, which is 44.90.
double Cents(double value) { return static_cast<int64_t>(value * 100 + 0.5) / 100.0; }

// Saves and closes, and returns true only when Save reports drDone. Close runs whether or not the
// save worked.
bool Finish(TDataBase& db)
{
    // The sample starts without history: nothing to undo, nothing to synchronise.
    db.ClearUndoHistory();
    db.journal.clear();
    db.ClearTombstones();
    // Everything is cleared before the save, so the written file holds no undo steps, journal or
    // tombstones.
    const int saved = db.Save();
    db.Close();
    return saved == drDone;
}

// Creates a new file, opens it and logs in as user 0. The && chain stops at the first step that
// fails and returns false.
bool Open(TDataBase& db, const std::u16string& path)
{
    // Nobody else writes the samples: no lanes file is left beside them.
    db.ClaimNoIdLanes();
    return db.CreateNew(path) == drDone && db.Open(path) == drDone && db.Login(0);
}

bool MakeTemplate(const std::u16string& path)
{
    TDataBase db;
    if (!Open(db, path))
        return false;
    TSampleBuilder b(db);
    // All of the template's changes go into one undo step, which Finish then discards.
    db.BeginUndoStep(ukImport);
    b.Euro();
    b.Currency(u"USD", u"US Dollar", u"$");
    b.Categories();
    return Finish(db);
}

bool MakeDemo(const std::u16string& path)
{
    TDataBase db;
    if (!Open(db, path))
        return false;
    // A fixed seed makes the random amounts and times repeat from build to build. Only the dates
    // move with the build day.
    rtl::RandSeed(20240601);
    // Set on the header before anything is added. Finish's Save writes it into the demo file.
    db.header.databaseId = kDemoDatabaseId;
    TSampleBuilder b(db);
    db.BeginUndoStep(ukImport);

    // Currencies and rates.
    const uint64_t eur = b.Euro();
    const uint64_t usd = b.Currency(u"USD", u"US Dollar", u"$");
    db.DefaultCurrencyId = eur;
    // Thirteen rates, one on the first of each month from twelve months back to the current month.
    for (int month = 12; month >= 0; --month) {
        TExRate rate;
        rate.fromCurrencyId = usd;
        rate.toCurrencyId = eur;
        // Between gives 0.89..0.95; scaling by 100, rounding with Cents and dividing again keeps
        // four decimals. A remainder of 123 gives 0.89738, then 89.738, then 89.74, and finally a
        // rate of 0.8974.
        rate.rate = Cents(Between(0.89, 0.95) * 100) / 100;
        rate.date = b.MonthDay(month, 1);
        b.Add(rate);
    }

    // Accounts in two groups; the account a new database starts with is the first.
    TAccGroup everyday;
    everyday.name = u"Everyday";
    everyday.icon = 1459;
    everyday.currencyId = eur;
    const uint64_t everydayId = b.Add(everyday);
    TAccGroup savingsGroup;
    savingsGroup.name = u"Savings";
    savingsGroup.icon = 1591;
    savingsGroup.currencyId = eur;
    const uint64_t savingsGroupId = b.Add(savingsGroup);
    // The account the new database already holds is copied, renamed into the Everyday group and
    // stored under its own id. That keeps it as the focused account.
    uint64_t checking = db.FocusedAccountId;
    {
        TAccount a = *static_cast<const TAccount*>(db.FindEntry(checking, kPartDirectories));
        a.LoadTexts(db);
        a.name = u"Checking account";
        a.groupId = everydayId;
        a.icon = 23;
        a.initialBalance = 2450;
        a.comment = u"Salary and bills";
        std::unique_ptr<TBaseEntry> stored = std::make_unique<TAccount>(std::move(a));
        db.StoreEntry(stored, CurrentStamp());
    }
    // Adds a new account in the given currency and group with an opening balance, and returns its
    // id.
    auto account = [&](const std::u16string& name, uint64_t currency, uint64_t group, int32_t icon, double initial) {
        TAccount a;
        a.name = name;
        a.currencyId = currency;
        a.groupId = group;
        a.icon = icon;
        a.initialBalance = initial;
        return b.Add(a);
    };
    const uint64_t cash = account(u"Cash", eur, everydayId, 176, 180);
    const uint64_t card = account(u"Credit card", eur, everydayId, 175, 0);
    const uint64_t savings = account(u"Savings account", eur, savingsGroupId, 713, 8200);
    const uint64_t dollars = account(u"Dollar account", usd, savingsGroupId, 22, 1500);
    // Gives the five accounts positions 1 to 5 in the listed order.
    uint32_t position = 0;
    for (uint64_t id : {checking, cash, card, savings, dollars})
        db.SetSortOrder(id, ++position, 1);

    // Every kind of directory.
    b.Categories();
    // Tags, family members, payees, loan, budget and event categories, and projects are all added
    // through Category with their dk root as the parent. That also puts each of them into names_
    // for Id().
    const uint64_t vacation = b.Category(u"Vacation", dkTags);
    const uint64_t work = b.Category(u"Work", dkTags);
    const uint64_t taxDeductible = b.Category(u"Tax deductible", dkTags);
    const uint64_t anna = b.Category(u"Anna", dkFamilyMembers, 397);
    const uint64_t ben = b.Category(u"Ben", dkFamilyMembers);
    const uint64_t emma = b.Category(u"Emma", dkFamilyMembers);
    const uint64_t supermarket = b.Category(u"City Supermarket", dkPayees);
    const uint64_t landlord = b.Category(u"Greenwood Properties", dkPayees);
    const uint64_t utility = b.Category(u"Northern Power & Water", dkPayees);
    const uint64_t telecom = b.Category(u"Telecom Plus", dkPayees);
    const uint64_t employer = b.Category(u"Brightline Engineering", dkPayees);
    const uint64_t fuelStation = b.Category(u"Fuel Station", dkPayees);
    const uint64_t cafe = b.Category(u"Café Central", dkPayees);
    const uint64_t bank = b.Category(u"First Savings Bank", dkPayees);
    b.Category(u"Vehicles", dkLoanCategories, 310);
    b.Category(u"Household limits", dkBudgetCategories, 974);
    b.Category(u"Car and leisure", dkBudgetCategories, 1077);
    const uint64_t birthdays = b.Category(u"Birthdays", dkEventCategories, 930);
    const uint64_t appointments = b.Category(u"Appointments", dkEventCategories);
    const uint64_t kitchen = b.Category(u"Kitchen renovation", dkProjects, 68);
    const uint64_t summer = b.Category(u"Summer holiday", dkProjects, 638);

    using M = TSampleBuilder::TMove;
    // A year of transactions, oldest first: the monthly round and everyday spending.
    for (int month = 11; month >= 0; --month) {
        // A move is added only if its day is not after today. Early in the month, the 25th's
        // salary and the 26th's saving of the current month are therefore skipped.
        auto add = [&](int day, M m) {
            m.date = b.MonthDay(month, day);
            if (m.date <= b.Today())
                b.Transaction(m);
        };
        add(25, {.to = checking, .amount = 3250, .description = u"Monthly salary", .category = b.Id(u"Salary"),
                 .payee = employer, .member = anna, .tags = {work}});
        add(1, {.from = checking, .amount = 980, .description = u"Rent", .category = b.Id(u"Rent"), .payee = landlord});
        add(10, {.from = checking, .amount = Cents(Between(95, 185)), .description = u"Electricity and water",
                 .category = b.Id(u"Utilities"), .payee = utility});
        add(15, {.from = checking, .amount = 44.90, .description = u"Phone and internet",
                 .category = b.Id(u"Phone and internet"), .payee = telecom});
        add(26, {.from = checking, .to = savings, .amount = 300, .description = u"Monthly saving"});
    }
    // Thirty-one grocery trips, one every 12 days from 360 days back to today. Back 360 gives 30,
    // which is even, so the card pays, while 348 gives 29, so checking pays. Every third trip
    // (back divisible by 36) is tagged with Ben.
    for (int back = 360; back >= 0; back -= 12)
        b.Transaction({.from = (back / 12) % 2 == 0 ? card : checking, .amount = Cents(Between(55, 140)),
                       .date = b.DaysAgo(back), .description = u"Weekly groceries", .category = b.Id(u"Groceries"),
                       .payee = supermarket, .member = back % 36 == 0 ? ben : 0});
    // Eleven fill-ups at 35-day intervals. The dinners below are eight, at 45-day intervals from
    // 330 days back.
    for (int back = 350; back >= 0; back -= 35)
        b.Transaction({.from = card, .amount = Cents(Between(52, 74)), .date = b.DaysAgo(back), .description = u"Fuel",
                       .category = b.Id(u"Fuel"), .payee = fuelStation});
    for (int back = 330; back >= 0; back -= 45)
        b.Transaction({.from = cash, .amount = Cents(Between(18, 64)), .date = b.DaysAgo(back),
                       .description = u"Dinner out", .category = b.Id(u"Restaurants"), .payee = cafe, .member = emma});
    b.Transaction({.from = checking, .to = cash, .amount = 200, .date = b.DaysAgo(200), .description = u"Cash withdrawal"});
    b.Transaction({.from = checking, .to = cash, .amount = 150, .date = b.DaysAgo(40), .description = u"Cash withdrawal"});
    b.Transaction({.to = savings, .amount = 96.40, .date = b.MonthDay(0, 1), .description = u"Interest",
                   .category = b.Id(u"Interest"), .payee = bank});
    b.Transaction({.to = checking, .amount = 1200, .date = b.DaysAgo(160), .description = u"Year-end bonus",
                   .category = b.Id(u"Bonus"), .payee = employer, .member = anna});
    b.Transaction({.from = checking, .amount = 640, .date = b.DaysAgo(120), .description = u"Income tax balance",
                   .category = b.Id(u"Taxes"), .tags = {taxDeductible}});
    b.Transaction({.from = card, .amount = 89.90, .date = b.DaysAgo(75), .description = u"Birthday present for Ben",
                   .category = b.Id(u"Gifts"), .member = ben});
    b.Transaction({.from = checking, .amount = 75, .date = b.DaysAgo(52), .description = u"Vaccination",
                   .category = b.Id(u"Pets"), .member = emma});
    b.Transaction({.from = card, .amount = 129, .date = b.DaysAgo(18), .description = u"Language course",
                   .category = b.Id(u"Education"), .member = ben});
    // A renovation project and a summer holiday paid partly in dollars.
    b.Transaction({.from = checking, .amount = 1850, .date = b.DaysAgo(230), .description = u"Kitchen cabinets",
                   .category = b.Id(u"Repairs"), .project = kitchen});
    b.Transaction({.from = card, .amount = 420, .date = b.DaysAgo(222), .description = u"Worktop and fittings",
                   .category = b.Id(u"Repairs"), .project = kitchen});
    // Moves euros into the dollar account, and the hotel and car rental below are then paid from
    // it.
    b.Transaction({.from = savings, .to = dollars, .amount = 900, .toAmount = 980, .date = b.DaysAgo(100),
                   .description = u"Dollars for the holiday"});
    b.Transaction({.from = dollars, .amount = 640, .date = b.DaysAgo(92), .description = u"Hotel",
                   .category = b.Id(u"Travel"), .project = summer, .tags = {vacation}});
    b.Transaction({.from = dollars, .amount = 212.50, .date = b.DaysAgo(90), .description = u"Car rental",
                   .category = b.Id(u"Travel"), .project = summer, .tags = {vacation}});
    b.Transaction({.from = card, .amount = 386, .date = b.DaysAgo(110), .description = u"Flights",
                   .category = b.Id(u"Travel"), .project = summer, .tags = {vacation},
                   .comment = u"Two adults, one child"});

    // A car loan: the amount borrowed, then monthly repayments.
    TLoan loan;
    loan.name = u"Car loan";
    loan.comment = u"48 months at 4.5 %";
    loan.accountId = checking;
    loan.currencyId = eur;
    loan.borrow = 1;
    loan.amount = 12000;
    // 13080 repaid over 48 months is 272.50 a month, the repayment amount used below and in the
    // schedule.
    loan.totalToRepay = 13080;
    loan.interestRate = 4.5;
    loan.period = 48;
    loan.date = b.MonthDay(7, 5);
    // 48 months counted as 30 days each, which is 1440 days after borrowing.
    loan.repaymentDate = ADate(loan.date + 48 * 30);
    loan.tags.categoryId = b.Id(u"Transport");
    // SaveLoan's result links the repayments and the schedule to this loan.
    const uint64_t loanId = db.SaveLoan(loan);
    // Borrowed on the 5th seven months back, repaid on the 5th of each following month up to
    // today. That is at most seven repayments, and the current month's is skipped if its 5th is
    // still ahead.
    for (int month = 6; month >= 0; --month) {
        const ADate due = b.MonthDay(month, 5);
        if (due <= b.Today())
            b.Transaction({.from = checking, .amount = 272.50, .date = due, .description = u"Car loan repayment",
                           .category = b.Id(u"Transport"), .payee = bank, .loan = loanId});
    }

    // What comes regularly from now on.
    auto schedule = [&](const M& m, int day) {
        // The schedule starts tomorrow with the same amount on both sides. Member, project and
        // tags of the move are not copied.
        TScheduledTransaction s;
        s.sourceAccountId = m.from;
        s.targetAccountId = m.to;
        s.sourceAmount = s.targetAmount = m.amount;
        s.date = ADate(b.Today() + 1);
        s.description = m.description;
        s.tags.categoryId = m.category;
        s.tags.payeeId = m.payee;
        s.loanId = m.loan;
        s.rule = b.Monthly(day);
        return b.Add(s);
    };
    schedule({.to = checking, .amount = 3250, .description = u"Monthly salary", .category = b.Id(u"Salary"),
              .payee = employer},
             25);
    schedule({.from = checking, .amount = 980, .description = u"Rent", .category = b.Id(u"Rent"), .payee = landlord}, 1);
    schedule({.from = checking, .amount = 44.90, .description = u"Phone and internet",
              .category = b.Id(u"Phone and internet"), .payee = telecom},
             15);
    schedule({.from = checking, .to = savings, .amount = 300, .description = u"Monthly saving"}, 26);
    schedule({.from = checking, .amount = 272.50, .description = u"Car loan repayment", .category = b.Id(u"Transport"),
              .payee = bank, .loan = loanId},
             5);

    // A monthly grocery budget since half a year ago.
    TBudget budget;
    budget.name = u"Groceries";
    budget.comment = u"Food for the family";
    budget.currencyId = eur;
    budget.amount = 450;
    budget.periodKind = bpMonth;
    // The budget counts from the first of the month six months back. Its own category is a budget
    // category, while the filter names the Food expense category.
    budget.startDay = b.MonthDay(6, 1);
    budget.tags.categoryId = b.Id(u"Household limits");
    TBudgetFilter filter;
    filter.entryId = b.Id(u"Food");
    filter.kind = bfCategory;
    filter.mode = bfInclude;
    budget.filters.push_back(filter);
    db.AddBudget(budget);
    // More budgets of other intervals and kinds, each counting what its filters name.
    auto addBudget = [&](const std::u16string& name, double amount, int32_t interval, const std::u16string& group,
                         std::initializer_list<std::pair<uint8_t, uint64_t>> includes, ADate start) {
        // Only builds the budget and does not store it. Callers can change fields, as dining and
        // holiday do, before passing it to AddBudget.
        TBudget more;
        more.name = name;
        more.currencyId = eur;
        more.amount = amount;
        more.periodKind = interval;
        more.startDay = start;
        more.tags.categoryId = b.Id(group);
        for (const auto& [kind, id] : includes) {
            TBudgetFilter f;
            f.kind = kind;
            f.entryId = id;
            f.mode = bfInclude;
            more.filters.push_back(f);
        }
        return more;
    };
    db.AddBudget(addBudget(u"Utilities and phone", 520, bpQuarter, u"Household limits",
                           {{bfCategory, b.Id(u"Utilities")}, {bfCategory, b.Id(u"Phone and internet")}},
                           b.MonthDay(9, 1)));
    db.AddBudget(addBudget(u"Fuel", 70, bpMonth, u"Car and leisure", {{bfCategory, b.Id(u"Fuel")}}, b.MonthDay(6, 1)));
    TBudget dining = addBudget(u"Eating out", 45, bpMonth, u"Car and leisure", {{bfCategory, b.Id(u"Restaurants")}},
                               b.MonthDay(6, 1));
    dining.tags.familyMemberId = emma;
    db.AddBudget(dining);
    // A one-off budget without a period: from 120 to 80 days ago. That window holds the flights
    // (110), the hotel (92) and the car rental (90) of the summer project.
    TBudget holiday = addBudget(u"Summer holiday", 1500, bpNone, u"Car and leisure", {{bfProject, summer}},
                                b.DaysAgo(120));
    holiday.hasEnd = 1;
    holiday.endDay = b.DaysAgo(80);
    holiday.comment = u"Flights, hotel and car";
    db.AddBudget(holiday);
    // A savings goal: what goes into the savings account each month.
    TBudget fund = addBudget(u"Rainy-day fund", 300, bpMonth, u"Household limits", {{bfAccount, savings}},
                             b.MonthDay(6, 1));
    // Counting incomes and transfers lets the monthly 300 moved from checking into savings, and
    // the interest, fall within this goal.
    fund.countIncomes = 1;
    fund.includeTransfers = 1;
    db.AddBudget(fund);

    // Events and tasks around today, and a yearly birthday.
    auto event = [&](const std::u16string& name, int inDays, uint8_t task, uint8_t status, uint64_t category,
                     uint64_t member) {
        // Start and second date are the same day. A negative inDays puts the event in the past, as
        // with the insurance renewal done 3 days ago.
        TEvent e;
        e.name = name;
        e.date = e.secondDate = ADate(b.Today() + inDays);
        e.task = task;
        e.status = status;
        e.tags.categoryId = category;
        e.tags.familyMemberId = member;
        return db.AddEvent(e);
    };
    event(u"Dentist appointment", 6, 1, esInProgress, appointments, ben);
    event(u"Car inspection", 24, 1, esInProgress, appointments, 0);
    event(u"Renew home insurance", -3, 1, esCompleted, 0, anna);
    event(u"Parents' evening at school", 11, 0, esInProgress, appointments, emma);
    TScheduledEvent birthday;
    birthday.name = u"Anna's birthday";
    birthday.task = 0;
    birthday.tags.categoryId = birthdays;
    birthday.tags.familyMemberId = anna;
    const ADate next = ADate(b.Today() + 40);
    birthday.date = birthday.secondDate = next;
    birthday.rule.kind = srMonthly;
    birthday.rule.startDay = ADate(b.Today() + 1);
    // The monthly rule takes the birthday's day of the month.
    birthday.rule.intervalOrDay = static_cast<uint16_t>(next.Day());
    // All months are cleared and then only the entry at the birthday's month number is set.
    birthday.rule.months.fill(0);
    birthday.rule.months[static_cast<size_t>(next.Month())] = 1;
    db.AddScheduledEvent(birthday);

    // At most 60 monthly moves, 31 groceries, 11 fuel, 8 dinners, 14 single moves and 7 repayments
    // are added, which is 131.
    std::printf("demo database: %d transactions\n", b.TransactionCount());
    return Finish(db);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kbf-make-samples FOLDER\n");
        return 2;
    }
    // Created with an empty name before the databases are built, and destroyed only after both
    // have been written.
    CreateSettingsStorage(u"");
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    // A failure here is not checked directly. It shows up as a failed write of the databases
    // below.
    std::filesystem::create_directories(folder, ec);
    const std::u16string demo = (folder / "demo_en.kbf").u16string();
    const std::u16string templ = (folder / "template_en.kbf").u16string();
    // The demo is written first. If it fails, the template is not attempted, because || stops at
    // the first false.
    if (!MakeDemo(demo) || !MakeTemplate(templ)) {
        std::fprintf(stderr, "kbf-make-samples: cannot write the databases into %s\n", argv[1]);
        return 1;
    }
    DestroySettingsStorage();
    return 0;
}
