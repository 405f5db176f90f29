// The indexed queries against plain reference versions that copy every transaction,
// filter and sort it, on generated databases with several users whose entries are
// partly hidden or read-only: the register, the account balances, the daily
// balances, the first transaction date and the category subtrees.
#include "tests/domain/DomainFixture.h"
#include "tests/support/DataGenerator.h"

#include <algorithm>

using namespace domain_test;
using testing_support::GenerateDatabase;
using testing_support::TGeneratedDatabase;
using testing_support::TGeneratorOptions;

namespace {

// A row is hidden when both its accounts are hidden, when its only account is hidden, or when any
// of its categories is hidden. A transfer from a hidden account to a visible one stays shown.
bool RowHidden(TKelboDB& db, const TTransaction& t)
{
    const bool s = db.IsAccountIdHidden(t.sourceAccountId);
    const bool g = db.IsAccountIdHidden(t.targetAccountId);
    return (s && g) || (s && t.targetAccountId == 0) || (g && t.sourceAccountId == 0) || db.IsAnyCategoryHidden(t.tags);
}

// Rows with equal keys keep their input order because every caller sorts with stable_sort.
bool ByKey(const TTransaction& a, const TTransaction& b) { return KeyOf(a) < KeyOf(b); }

// Mirrors the arguments QueryTransactions takes. from and to may be given in either order.
struct TRegisterArgs {
    std::set<uint64_t> accounts;
    int32_t from;
    int32_t to;
    TFiltersList categories = {}, payees = {}, tags = {};
    uint8_t filterCheck = 0, filterStatus = 0;
    int32_t status = 0;
    uint8_t pending = 0, skipTexts = 0, loans = 0;
};

// The register as a pass over a copy of every transaction.
TTransactions ReferenceRegister(TKelboDB& db, uint64_t currency, TRegisterArgs a)
{
    TTransactions out;
    // Reversed bounds are swapped, so a range from today+20 to today-30 acts as today-30 to
    // today+20.
    if (a.from > a.to)
        std::swap(a.from, a.to);
    if (a.accounts.empty())
        db.GetAccountIds(a.accounts, true);
    const int32_t today = ADate::Today();
    double opening = 0.0;
    auto rate = [&](uint64_t account) { return db.GetExRate(db.GetAccountCurrency(account), currency); };
    // The opening balance starts from each selected account's initialBalance converted into
    // currency. Ids that are not accounts add nothing.
    for (uint64_t id : a.accounts)
        if (const TBaseEntry* e = db.FindEntry(id, kPartDirectories); e && e->ClassCode() == kAccountCode)
            opening += static_cast<const TAccount*>(e)->initialBalance * rate(id);
    db.GetTransactions(out, false);
    // Loan mode ignores dates, accounts and filters. It keeps each visible row with a loanId,
    // sorted, and sets no amounts or balances.
    if (a.loans) {
        std::erase_if(out, [&](const TTransaction& t) { return t.loanId == 0 || RowHidden(db, t); });
        std::stable_sort(out.begin(), out.end(), ByKey);
        return out;
    }
    // Gives the signed amount for the selected accounts. At rate 1, a transfer of 100 between two
    // selected accounts nets to 0, while one out of a single selected account gives -100.
    auto amountOf = [&](const TTransaction& t) {
        double v = 0.0;
        if (t.sourceAccountId && a.accounts.count(t.sourceAccountId))
            v -= t.sourceAmount * rate(t.sourceAccountId);
        if (t.targetAccountId && a.accounts.count(t.targetAccountId))
            v += t.targetAmount * rate(t.targetAccountId);
        return v;
    };
    // Uncleared rows dated today or earlier do not move balances, while cleared rows and every
    // future row do.
    auto counts = [&](const TTransaction& t) { return t.status != 0 || t.date > today; };
    TTransactions kept;
    for (TTransaction& t : out) {
        // Rows after the range and hidden rows are dropped before they touch any balance.
        if (t.date > a.to || RowHidden(db, t))
            continue;
        // Rows before the range feed the opening balance. They stay listed only in pending mode,
        // and only when they are uncleared and not in the future.
        if (t.date < a.from) {
            if (counts(t))
                opening += amountOf(t);
            if (!(a.pending && t.date <= today && t.status == 0))
                continue;
        }
        kept.push_back(t);
    }
    std::stable_sort(kept.begin(), kept.end(), ByKey);
    out.clear();
    double running = opening;
    int32_t day = 0;
    uint32_t ordinal = 0;
    for (TTransaction& t : kept) {
        // Rows with timeOfDay 0 are numbered 0, 1, 2 and so on in key order within each day. A row
        // with an explicit time keeps it and uses up no number.
        if (t.date != day) {
            day = t.date;
            ordinal = 0;
        }
        if (t.timeOfDay == 0)
            t.timeOfDay = ordinal++;
        t.displayAmount = amountOf(t);
        // The running balance moves before the filters below, so a row that is filtered out still
        // shifts the balance shown on later rows.
        if (counts(t))
            running += t.displayAmount;
        t.runningBalance = running;
        if (a.filterCheck && t.customCheck != 1)
            continue;
        // The status is compared as a signed byte against a.status.
        if (a.filterStatus && static_cast<int8_t>(t.status) != a.status)
            continue;
        // A row must touch a selected account on at least one side to be listed.
        if (!a.accounts.count(t.sourceAccountId) && !a.accounts.count(t.targetAccountId))
            continue;
        if (!a.categories.empty() && !db.IsInCategorySet(a.categories, t.tags.categoryId))
            continue;
        if (!a.payees.empty() && !db.IsInCategorySet(a.payees, t.tags.payeeId))
            continue;
        if (!a.skipTexts)
            t.LoadTexts(db);
        if (!a.tags.empty()) {
            // With texts skipped, the tags are loaded on their own so the tag filter has something
            // to match against.
            if (a.skipTexts)
                t.LoadOccurrenceTags(db);
            if (std::none_of(t.tags.tagIds.begin(), t.tags.tagIds.end(),
                             [&](uint64_t tag) { return db.IsInCategorySet(a.tags, tag); }))
                continue;
        }
        out.push_back(t);
    }
    return out;
}

class Reference : public ::testing::Test {
protected:
    // Declared before db and data, so the clock is fixed when the database is generated.
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;
    TGeneratedDatabase data;

    Reference()
    {
        TGeneratorOptions options;
        options.transactions = 3000;
        options.accounts = 12;
        options.days = 400;
        // The data reaches 30 days past today, so there are future rows for the pending, planned
        // and daily-balance checks.
        options.lastDay = kToday + 30;
        options.users = 3;
        options.hidden = 25;
        options.readOnly = 25;
        // A fixed seed makes every run generate the same database.
        options.seed = 7;
        data = GenerateDatabase(db, options);
    }
};

} // namespace

TEST_F(Reference, RegisterMatchesThePassOverEveryTransaction)
{
    const uint64_t currency = data.currencies[1];
    const std::set<uint64_t> nine(data.accounts.begin(), data.accounts.begin() + 9);
    std::vector<TRegisterArgs> cases = {
        {.accounts = {}, .from = kToday - 60, .to = kToday + 10},
        {.accounts = {data.accounts[0]}, .from = kToday - 60, .to = kToday + 10},
        {.accounts = {data.accounts[0]}, .from = 0, .to = kToday + 40},
        {.accounts = {data.accounts[0], data.accounts[1]}, .from = kToday + 20, .to = kToday - 30},
        {.accounts = nine, .from = kToday - 100, .to = kToday},
        {.accounts = {data.accounts[2]}, .from = kToday + 5, .to = kToday + 25},
        {.accounts = {data.accounts[3]}, .from = kToday - 90, .to = kToday, .pending = 1},
        {.accounts = {}, .from = kToday - 90, .to = kToday, .categories = {data.expenseCategories[0]}},
        {.accounts = {data.accounts[4]}, .from = kToday - 300, .to = kToday, .payees = {data.payees[1]}},
        {.accounts = {}, .from = kToday - 300, .to = kToday + 30, .tags = {data.tags[0]}, .skipTexts = 1},
        {.accounts = {}, .from = kToday - 300, .to = kToday + 30, .filterStatus = 1, .status = 2},
        {.accounts = {}, .from = kToday - 300, .to = kToday + 30, .filterCheck = 1},
        {.accounts = {data.accounts[5]}, .from = kToday, .to = kToday, .loans = 1},
    };
    // Every case runs once for each user id from 0 to 3, and the rate cache is rebuilt after each
    // switch, before any query.
    for (uint64_t user : {0, 1, 2, 3}) {
        db.SetCurrentUser(user);
        db.RebuildExRateCache();
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "user " << user << " case " << i);
            const TRegisterArgs& a = cases[i];
            TTransactions ours;
            // The row count it returns must equal the reference list's length before the rows are
            // compared one by one, in order.
            const int32_t count = db.QueryTransactions(ours, currency, a.from, a.to, a.accounts, a.categories, {},
                                                       a.payees, {}, a.tags, a.filterCheck, 1, a.filterStatus,
                                                       a.status, a.pending, a.skipTexts, a.loans);
            const TTransactions reference = ReferenceRegister(db, currency, a);
            ASSERT_EQ(count, static_cast<int32_t>(reference.size()));
            ASSERT_EQ(Ids(ours), Ids(reference));
            for (size_t r = 0; r < ours.size(); ++r) {
                EXPECT_EQ(ours[r].timeOfDay, reference[r].timeOfDay) << r;
                EXPECT_NEAR(ours[r].displayAmount, reference[r].displayAmount, 1e-9) << r;
                EXPECT_NEAR(ours[r].runningBalance, reference[r].runningBalance, 1e-6) << r;
                EXPECT_EQ(ours[r].description, reference[r].description) << r;
                EXPECT_EQ(ours[r].tags.tagIds, reference[r].tags.tagIds) << r;
            }
            if (i == 0 && user == 0) {
                EXPECT_GT(ours.size(), 50u) << "the fixture is too thin to tell anything";
            }
        }
    }
}

TEST_F(Reference, BalancesDailyBalancesAndFirstDateMatchThePass)
{
    for (uint64_t user : {0, 1, 2, 3}) {
        SCOPED_TRACE(user);
        db.SetCurrentUser(user);
        db.RebuildExRateCache();
        const int32_t today = kToday;

        // Account balances: every visible transaction up to today per side.
        std::vector<TAccount> accounts;
        // Planned income and expense cover rows after today up to today+20, the same bound the
        // loop below uses.
        db.GetAccountBalances(accounts, 1, 1, today + 20);
        TTransactions all;
        db.GetTransactions(all, false);
        for (const TAccount& account : accounts) {
            double booked = 0, cleared = 0, in = 0, outgoing = 0;
            for (const TTransaction& t : all) {
                if (RowHidden(db, t))
                    continue;
                // Amounts are taken in each account's own currency, with no rate applied.
                const double delta = (t.targetAccountId == account.Id() ? t.targetAmount : 0.0) -
                                     (t.sourceAccountId == account.Id() ? t.sourceAmount : 0.0);
                if (t.date <= today) {
                    booked += delta;
                    if (t.status != 0)
                        cleared += delta;
                } else if (t.date <= today + 20) {
                    in += t.targetAccountId == account.Id() ? t.targetAmount : 0.0;
                    // outgoing builds up as a negative number to match the sign of PlannedExpense.
                    outgoing -= t.sourceAccountId == account.Id() ? t.sourceAmount : 0.0;
                }
            }
            EXPECT_NEAR(account.Balance, account.initialBalance + booked, 1e-6);
            EXPECT_NEAR(account.ClearedBalance, account.initialBalance + cleared, 1e-6);
            EXPECT_NEAR(account.PlannedIncome, in, 1e-6);
            EXPECT_NEAR(account.PlannedExpense, outgoing, 1e-6);
        }

        // Daily balances of a month: the register's counting with future uncleared rows.
        const std::set<uint64_t> set{data.accounts[0], data.accounts[1]};
        TDayBalances days;
        const uint64_t currency = data.currencies[0];
        // The range from today-20 to today+10 inclusive is 31 days, hence the size check.
        db.GetDailyBalances(set, currency, today - 20, today + 10, days, 0, 1, 1);
        ASSERT_EQ(days.size(), 31u);
        double running = 0;
        auto rate = [&](uint64_t id) { return db.GetExRate(db.GetAccountCurrency(id), currency); };
        for (uint64_t id : set)
            running += static_cast<const TAccount*>(db.FindEntry(id, kPartDirectories))->initialBalance * rate(id);
        TTransactions sorted = all;
        std::stable_sort(sorted.begin(), sorted.end(), ByKey);
        std::map<int32_t, double> expectedBalance, expectedFlow;
        double last = running; // the balance reached before the period
        for (const TTransaction& t : sorted) {
            if (t.date > today + 10)
                break;
            // Uncleared rows up to today are skipped, but future uncleared rows count, as they do
            // in the register.
            if (t.status == 0 && t.date <= today)
                continue;
            if (RowHidden(db, t))
                continue;
            double v = 0;
            if (set.count(t.sourceAccountId))
                v -= t.sourceAmount * rate(t.sourceAccountId);
            if (set.count(t.targetAccountId))
                v += t.targetAmount * rate(t.targetAccountId);
            running += v;
            // Rows before the period only move the carried-in balance.
            if (t.date < today - 20) {
                last = running;
                continue;
            }
            // Later rows on the same day overwrite this value, leaving the day's closing balance.
            expectedBalance[t.date] = running;
            // Transfers add to the balance but not to the day's flow.
            if (!t.IsTransfer())
                expectedFlow[t.date] += v;
        }
        for (const auto& [day, record] : days) {
            // A day without rows carries forward the last balance reached.
            if (auto it = expectedBalance.find(day); it != expectedBalance.end())
                last = it->second;
            EXPECT_NEAR(record.balance, last, 1e-6) << day;
            EXPECT_NEAR(record.flow, expectedFlow[day], 1e-6) << day;
        }

        // The first transaction date: the earliest visible transaction.
        int32_t first = today;
        for (const TTransaction& t : all)
            first = std::min<int32_t>(first, t.date);
        EXPECT_EQ(db.GetFirstTransactionDate(), first);
    }
}

TEST_F(Reference, CategorySubtreesMatchTheWalkUpEveryEntry)
{
    for (uint64_t user : {0, 2}) {
        db.SetCurrentUser(user);
        TCategories all;
        db.GetCategories(all, false);
        for (uint64_t root : {uint64_t(dkExpense), uint64_t(dkTags), data.expenseCategories[0], data.tags[1]}) {
            SCOPED_TRACE(root);
            TCategories ours;
            db.GetDescendantCategories(root, ours);
            std::vector<uint64_t> expected;
            // The subtree of dkExpense is checked as everything under dkTransaction, with the root
            // itself excluded.
            const uint64_t ancestor = root == dkExpense ? uint64_t(dkTransaction) : root;
            for (const TCategory& c : all)
                if (c.Id() != root && !db.IsCategoryHidden(c) && db.IsCategoryUnder(ancestor, c.Id()))
                    expected.push_back(c.Id());
            std::vector<uint64_t> got;
            for (const TCategory& c : ours)
                got.push_back(c.Id());
            // The vectors are compared whole, so the order must also follow the order
            // GetCategories returns.
            EXPECT_EQ(got, expected);

            TCategories children;
            db.GetChildCategories(root, children, false);
            std::vector<uint64_t> direct;
            for (const TCategory& c : all) {
                // The direct children of dkExpense include entries whose parent is dkTransaction
                // as well.
                const bool child = root == dkExpense ? (c.parentId == dkExpense || c.parentId == dkTransaction)
                                                     : c.parentId == root;
                if (child && !db.IsCategoryHidden(c))
                    direct.push_back(c.Id());
            }
            got.clear();
            for (const TCategory& c : children)
                got.push_back(c.Id());
            EXPECT_EQ(got, direct);
        }
    }
}
