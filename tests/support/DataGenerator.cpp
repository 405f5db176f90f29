/*
 * Fills a database with made-up entries that come out the same on every run with the same options
 * and seed. GenerateDatabase builds currencies, rates, groups, accounts, category trees, payees,
 * tags, loans and transactions, then calls GenerateEvents, GenerateBudgets and
 * GenerateScheduledTransactions. Every entry passes through one TLoader, which hands out ascending
 * ids from 100000, gives each entry one fixed stamp and loads it into the database. TLoader also
 * owns the one TSequence that every random choice is drawn from, so adding, removing or reordering
 * any draw changes everything drawn after it. Later steps pick from id lists that earlier steps
 * stored in the result, so the order of the steps matters.
 */
#include "tests/support/DataGenerator.h"

#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Schedules.h"
#include "model/StringEntry.h"
#include "model/Tags.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace testing_support {

using namespace kelbo;

namespace {

// The generator's own deterministic sequence (xorshift), independent of the
// process's random generator.
class TSequence {
public:
    // The constant's high 32 bits survive the XOR with any 32-bit seed, so the state never starts
    // at zero, where xorshift would stay at zero forever.
    explicit TSequence(uint32_t seed) : state_(0x9E3779B97F4A7C15ull ^ seed) {}
    uint64_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // An empty range gives 0 without drawing, so it uses up no value of the sequence. Otherwise
    // the result is the next value modulo n.
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
    // Always takes one draw. The draw is 0..99, so share 0 never holds and share 100 always holds.
    bool Percent(int share) { return static_cast<int>(Below(100)) < share; }
    template <class T>
    T Pick(const std::vector<T>& list) { return list[Below(list.size())]; }

private:
    uint64_t state_;
};

class TLoader {
public:
    // Holds a reference to options, so the options must outlive the loader.
    TLoader(TKelboDB& db, const TGeneratorOptions& options) : db_(db), options_(options), seq_(options.seed) {}

    // Ids rise by one per entry, and each entry's texts take their ids before the entry does. In
    // Category, for example, the name text gets 100000 and the category gets 100001.
    uint64_t NextId() { return nextId_++; }
    TSequence& Seq() { return seq_; }

    // A text entry for the text; its id (0 for an empty text).
    uint64_t Text(const std::u16string& text)
    {
        // An empty text takes no id and loads no entry, so the id counter does not advance.
        if (text.empty())
            return 0;
        auto entry = std::make_unique<TStringEntry>(text);
        entry->SetId(NextId());
        entry->SetStamp(kStamp);
        const uint64_t id = entry->Id();
        db_.LoadEntry(std::move(entry));
        return id;
    }

    // Owner and flags: the administrator's, or with other users a share of them
    // owned by a user and some of those hidden or read-only.
    void Access(TBaseEntry& e)
    {
        // With no users this returns before any draw. Changing the user count therefore shifts
        // every later draw, not just these. About 30% of entries get an owner from 1 to users; the
        // rest keep their default access.
        if (options_.users == 0 || !seq_.Percent(30))
            return;
        const uint64_t owner = 1 + seq_.Below(options_.users);
        e.SetAccess(seq_.Percent(options_.readOnly) ? 1 : 0, seq_.Percent(options_.hidden) ? 1 : 0, owner);
    }

    template <class T>
    uint64_t Load(std::unique_ptr<T> entry)
    {
        // An id the entry already has is kept. Only an entry without one takes the next id.
        if (entry->Id() == 0)
            entry->SetId(NextId());
        entry->SetStamp(kStamp);
        const uint64_t id = entry->Id();
        db_.LoadEntry(std::move(entry));
        return id;
    }

    void Tag(uint64_t entryId, uint64_t tagId) { Load(std::make_unique<TTag>(entryId, tagId)); }

    uint64_t Category(uint64_t parent, const std::u16string& name)
    {
        auto c = std::make_unique<TCategory>();
        c->parentId = parent;
        c->nameId = Text(name);
        Access(*c);
        return Load(std::move(c));
    }

private:
    // One stamp for every generated entry, so stamps never tell entries apart.
    static constexpr uint64_t kStamp = 172000000000000ull;
    TKelboDB& db_;
    const TGeneratorOptions& options_;
    TSequence seq_;
    uint64_t nextId_ = 100000;
};

// Adds the decimal digits of n one char at a time, so Numbered(u"Account ", 12) gives "Account
// 12".
std::u16string Numbered(const char16_t* prefix, size_t n)
{
    std::u16string text = prefix;
    for (char c : std::to_string(n))
        text += static_cast<char16_t>(c);
    return text;
}

// Description number n of the repeated ones: two words and a number ("Coffee shop 7").
std::u16string RepeatedDescription(size_t n)
{
    static const char16_t* const kFirst[] = {u"Coffee", u"Groceries", u"Fuel",      u"Rent",      u"Dinner",
                                             u"Lunch",  u"Books",     u"Cinema",    u"Pharmacy",  u"Bakery",
                                             u"Taxi",   u"Train",     u"Gym",       u"Internet",  u"Phone",
                                             u"Garden", u"Gifts",     u"Clothes",   u"Hardware",  u"Insurance"};
    static const char16_t* const kSecond[] = {u"shop",   u"market", u"store",   u"online", u"weekly",
                                              u"monthly", u"club",   u"express", u"corner", u"centre"};
    // The first word changes fastest, then the second; the number goes up only after all 200 word
    // pairs are used. For n = 47: 47 % 20 = 7 gives Cinema, (47 / 20) % 10 = 2 gives store, 47 /
    // 200 = 0 gives number 1, so the result is "Cinema store 1".
    const size_t first = n % std::size(kFirst);
    const size_t second = (n / std::size(kFirst)) % std::size(kSecond);
    const size_t number = n / (std::size(kFirst) * std::size(kSecond));
    return Numbered((std::u16string(kFirst[first]) + u" " + kSecond[second] + u" ").c_str(), number + 1);
}

} // namespace

namespace {

// The event body every generated event and scheduled event shares: texts, a task or an
// event with its status and priority, classification and tags.
void FillEvent(TLoader& load, const TGeneratedDatabase& out, TEvent& e, const std::u16string& name)
{
    TSequence& seq = load.Seq();
    e.nameId = load.Text(name);
    e.commentId = seq.Percent(20) ? load.Text(u"Remember the papers") : 0;
    e.filesId = seq.Percent(5) ? load.Text(u"/home/user/scan.pdf") : 0;
    e.task = seq.Percent(60) ? 1 : 0;
    // Only tasks draw a status (0..2) and a priority (0..4). Other events keep the fixed values
    // and take fewer draws.
    e.status = e.task ? static_cast<uint8_t>(seq.Below(3)) : static_cast<uint8_t>(esInProgress);
    e.priority = e.task ? static_cast<uint8_t>(seq.Below(5)) : static_cast<uint8_t>(epMedium);
    // eventCategories must be filled before this call; GenerateEvents fills it before its first
    // FillEvent.
    e.tags.categoryId = seq.Percent(80) ? seq.Pick(out.eventCategories) : 0;
    e.tags.payeeId = seq.Percent(30) ? seq.Pick(out.payees) : 0;
    load.Access(e);
}

// A rule of the kind (cycling through not set, every N days, weekly, monthly) that
// starts within the span; a share of the rules ends, a share is virtual.
void FillRule(TSequence& seq, int32_t span, const TGeneratedDatabase& out, size_t n, TScheduleRule& r)
{
    static constexpr uint8_t kKinds[] = {srNotSet, srRegular, srWeekly, srMonthly};
    // The kind follows n, not the sequence, so every fourth rule has the same kind.
    r.kind = kKinds[n % 4];
    r.startDay = out.firstDay + static_cast<int32_t>(seq.Below(static_cast<size_t>(span)));
    r.hasEnd = seq.Percent(30) ? 1 : 0;
    // The end is drawn even when hasEnd is 0, so the draw count does not depend on that choice.
    // The end falls 30 to 29 + span days after the start.
    r.endDay = r.startDay + static_cast<int32_t>(30 + seq.Below(static_cast<size_t>(span)));
    r.virtualFlag = seq.Percent(10) ? 1 : 0;
    // Each kind draws a different number of values: regular every 7..60 days; weekly one weekday
    // and a selector 0..2; monthly a day 1..33 and each month at 50%.
    if (r.kind == srRegular) {
        r.intervalOrDay = static_cast<uint16_t>(7 + seq.Below(54));
    } else if (r.kind == srWeekly) {
        r.weekdays.fill(0);
        r.weekdays[seq.Below(7)] = 1;
        r.weekSelector = static_cast<uint8_t>(seq.Below(3));
    } else if (r.kind == srMonthly) {
        r.intervalOrDay = static_cast<uint16_t>(1 + seq.Below(33));
        for (uint8_t& m : r.months)
            m = seq.Percent(50) ? 1 : 0;
    }
}

void GenerateScheduledTransactions(TLoader& load, const TGeneratorOptions& options, TGeneratedDatabase& out)
{
    // Returns early without drawing when there are no scheduled transactions or no accounts.
    if (options.scheduledTransactions == 0 || out.accounts.empty())
        return;
    TSequence& seq = load.Seq();
    const int32_t span = std::max(options.days, 1);
    for (size_t n = 0; n < options.scheduledTransactions; ++n) {
        auto s = std::make_unique<TScheduledTransaction>();
        const size_t accountIndex = seq.Below(out.accounts.size());
        const double amount = static_cast<double>(1 + seq.Below(50000)) / 100;
        // A transfer goes to the next account in the list, wrapping round, so with one account the
        // source and target are the same. Amounts are 0.01 to 500.00.
        if (seq.Percent(options.transfers)) {
            s->sourceAccountId = out.accounts[accountIndex];
            s->targetAccountId = out.accounts[(accountIndex + 1) % out.accounts.size()];
            s->sourceAmount = s->targetAmount = amount;
        } else if (seq.Percent(options.incomes)) {
            s->targetAccountId = out.accounts[accountIndex];
            s->targetAmount = amount;
            s->tags.categoryId = seq.Pick(out.incomeCategories);
        } else {
            s->sourceAccountId = out.accounts[accountIndex];
            s->sourceAmount = amount;
            s->tags.categoryId = seq.Pick(out.expenseCategories);
            s->tags.payeeId = seq.Percent(50) ? seq.Pick(out.payees) : 0;
        }
        s->status = tsCleared;
        s->descriptionId = load.Text(Numbered(u"Standing order ", n));
        load.Access(*s);
        FillRule(seq, span, out, n, s->rule);
        // The entry's own date is set to the rule's start day.
        s->date = s->rule.startDay;
        out.scheduledTransactions.push_back(load.Load(std::move(s)));
    }
}

void GenerateEvents(TLoader& load, const TGeneratorOptions& options, TGeneratedDatabase& out)
{
    // The event categories are made only when events or scheduled events are asked for.
    if (options.events == 0 && options.scheduledEvents == 0)
        return;
    TSequence& seq = load.Seq();
    for (size_t i = 0; i < 6; ++i)
        out.eventCategories.push_back(load.Category(dkEventCategories, Numbered(u"Occasion ", i)));
    // Child i sits under top-level category i, so all 12 ids end up in one list that events pick
    // from.
    for (size_t i = 0; i < 6; ++i)
        out.eventCategories.push_back(load.Category(out.eventCategories[i], Numbered(u"Sub-occasion ", i)));
    const int32_t span = std::max(options.days, 1);
    auto tagged = [&](uint64_t id) {
        // Draws nothing when there are no tags.
        if (!out.tags.empty() && seq.Percent(options.tagged))
            load.Tag(id, seq.Pick(out.tags));
    };
    for (size_t n = 0; n < options.events; ++n) {
        auto e = std::make_unique<TEvent>();
        FillEvent(load, out, *e, Numbered(u"Event ", n));
        e->date = out.firstDay + static_cast<int32_t>(seq.Below(static_cast<size_t>(span)));
        // Each event lasts a single day.
        e->secondDate = e->date;
        const uint64_t id = load.Load(std::move(e));
        tagged(id);
        out.events.push_back(id);
    }
    for (size_t n = 0; n < options.scheduledEvents; ++n) {
        auto s = std::make_unique<TScheduledEvent>();
        FillEvent(load, out, *s, Numbered(u"Recurring ", n));
        FillRule(seq, span, out, n, s->rule);
        s->date = s->rule.startDay;
        s->secondDate = s->rule.startDay;
        const uint64_t id = load.Load(std::move(s));
        tagged(id);
        out.scheduledEvents.push_back(id);
    }
}

void GenerateBudgets(TLoader& load, const TGeneratorOptions& options, TGeneratedDatabase& out)
{
    if (options.budgets == 0)
        return;
    TSequence& seq = load.Seq();
    for (size_t i = 0; i < 5; ++i)
        out.budgetCategories.push_back(load.Category(dkBudgetCategories, Numbered(u"Budget group ", i)));
    const int32_t span = std::max(options.days, 1);
    for (size_t n = 0; n < options.budgets; ++n) {
        auto b = std::make_unique<TBudget>();
        b->nameId = load.Text(Numbered(u"Budget ", n));
        // The period kind cycles 0..7 by n. The currency alternates over at most the first two
        // currencies.
        b->periodKind = static_cast<int32_t>(n % 8);
        b->currencyId = out.currencies.empty() ? 0 : out.currencies[n % std::min<size_t>(2, out.currencies.size())];
        b->amount = static_cast<double>(50 + seq.Below(2000));
        b->countIncomes = seq.Percent(20) ? 1 : 0;
        b->includeTransfers = seq.Percent(30) ? 1 : 0;
        b->accumulate = seq.Percent(20) ? 1 : 0;
        b->hasStart = 1;
        // When span is 1, span / 2 is 0 and Below takes no draw. The start then falls on firstDay.
        b->startDay = out.firstDay + static_cast<int32_t>(seq.Below(static_cast<size_t>(span / 2)));
        b->hasEnd = seq.Percent(25) ? 1 : 0;
        // The end, which is used only when hasEnd is 1, lies anywhere from 180 days before lastDay
        // to 184 days after it.
        b->endDay = out.lastDay + static_cast<int32_t>(seq.Below(365)) - 180;
        b->tags.categoryId = seq.Pick(out.budgetCategories);
        b->tags.payeeId = seq.Percent(20) && !out.payees.empty() ? seq.Pick(out.payees) : 0;
        load.Access(*b);
        const uint64_t id = load.Load(std::move(b));
        out.budgets.push_back(id);
        if (!out.tags.empty() && seq.Percent(options.tagged))
            load.Tag(id, seq.Pick(out.tags));
        // Filters are loaded after their budget, so their ids are higher than the budget id.
        auto filter = [&](uint8_t kind, uint64_t entry, uint8_t mode) {
            auto f = std::make_unique<TBudgetFilter>();
            f->budgetId = id;
            f->entryId = entry;
            f->kind = kind;
            f->mode = mode;
            load.Load(std::move(f));
        };
        // Most count one or two categories; some one account; a few leave a payee or tag out.
        if (seq.Percent(85) && !out.expenseCategories.empty()) {
            filter(bfCategory, seq.Pick(out.expenseCategories), bfInclude);
            if (seq.Percent(40))
                filter(bfCategory, seq.Pick(out.incomeCategories), bfInclude);
        } else if (!out.accounts.empty()) {
            filter(bfAccount, seq.Pick(out.accounts), bfInclude);
        }
        if (seq.Percent(20) && !out.payees.empty())
            filter(bfPayee, seq.Pick(out.payees), bfExclude);
        if (seq.Percent(10) && !out.tags.empty())
            filter(bfTag, seq.Pick(out.tags), bfExclude);
    }
}

} // namespace

TGeneratedDatabase GenerateDatabase(TKelboDB& db, const TGeneratorOptions& options)
{
    TGeneratedDatabase out;
    TLoader load(db, options);
    TSequence& seq = load.Seq();
    out.lastDay = options.lastDay;
    // The period ends on lastDay and includes it. For example, days = 30 gives firstDay = lastDay
    // - 29.
    out.firstDay = options.lastDay - options.days + 1;

    for (size_t i = 0; i < options.currencies; ++i) {
        auto c = std::make_unique<TCurrency>();
        c->nameId = load.Text(Numbered(u"Currency ", i));
        c->SetCode(Numbered(u"C", i));
        out.currencies.push_back(load.Load(std::move(c)));
    }
    // Every rate goes from the first currency to one other currency. For i = 2 the rate is 1.5.
    for (size_t i = 1; i < out.currencies.size(); ++i) {
        auto r = std::make_unique<TExRate>();
        r->fromCurrencyId = out.currencies[0];
        r->toCurrencyId = out.currencies[i];
        r->rate = 1.0 + 0.25 * static_cast<double>(i);
        r->date = out.lastDay;
        load.Load(std::move(r));
    }
    for (size_t i = 0; i < 2; ++i) {
        auto g = std::make_unique<TAccGroup>();
        g->nameId = load.Text(Numbered(u"Group ", i));
        g->icon = static_cast<int32_t>(i + 1);
        load.Access(*g);
        out.groups.push_back(load.Load(std::move(g)));
    }
    for (size_t i = 0; i < options.accounts; ++i) {
        auto a = std::make_unique<TAccount>();
        a->nameId = load.Text(Numbered(u"Account ", i));
        a->currencyId = out.currencies.empty() ? 0 : out.currencies[i % out.currencies.size()];
        // Accounts 0, 1, 2, 3, 4, 5 get group 0, group 1, no group, group 1, group 0, no group.
        a->groupId = i % 3 == 2 ? 0 : out.groups[i % 2];
        a->initialBalance = static_cast<double>(seq.Below(100000)) / 4;
        // Accounts 6, 13, 20 and so on (every seventh) are not shown.
        a->shown = i % 7 == 6 ? 0 : 1;
        load.Access(*a);
        out.accounts.push_back(load.Load(std::move(a)));
    }
    for (size_t i = 0; i < 10; ++i)
        out.expenseCategories.push_back(load.Category(dkExpense, Numbered(u"Expense ", i)));
    // Each of the ten expense categories gets two children: i and i + 10 both go under i % 10.
    for (size_t i = 0; i < 20; ++i)
        out.expenseCategories.push_back(load.Category(out.expenseCategories[i % 10], Numbered(u"Sub-expense ", i)));
    // The fourth income category sits under dkTransaction, not dkIncome.
    for (size_t i = 0; i < 4; ++i)
        out.incomeCategories.push_back(load.Category(i == 3 ? dkTransaction : dkIncome, Numbered(u"Income ", i)));
    for (size_t i = 0; i < 20; ++i)
        out.payees.push_back(load.Category(dkPayees, Numbered(u"Payee ", i)));
    for (size_t i = 0; i < 6; ++i)
        out.tags.push_back(load.Category(dkTags, Numbered(u"Tag ", i)));
    for (size_t i = 0; i < 4; ++i)
        out.tags.push_back(load.Category(out.tags[i], Numbered(u"Sub-tag ", i)));
    // Loans taken and given in turn, each in its account's currency, with a payee.
    for (size_t i = 0; i < options.loanCount; ++i) {
        auto l = std::make_unique<TLoan>();
        l->nameId = load.Text(Numbered(u"Loan ", i));
        const size_t account = out.accounts.empty() ? 0 : i % out.accounts.size();
        l->accountId = out.accounts.empty() ? 0 : out.accounts[account];
        l->currencyId = out.currencies.empty() ? 0 : out.currencies[account % out.currencies.size()];
        // Loans at even indexes are borrowed. Amounts repeat every 50 loans (1000 to 50000), and
        // the amount to repay is 10% more.
        l->borrow = i % 2 == 0 ? 1 : 0;
        l->amount = 1000.0 * static_cast<double>(i % 50 + 1);
        l->totalToRepay = l->amount * 1.1;
        l->date = out.firstDay;
        l->repaymentDate = ADate(options.lastDay);
        l->tags.payeeId = out.payees.empty() ? 0 : out.payees[i % out.payees.size()];
        out.loans.push_back(load.Load(std::move(l)));
    }

    uint64_t splitId = 0;
    int splitLinesLeft = 0;
    TSplit split;
    // No transactions are made when there are no accounts.
    for (size_t n = 0; n < options.transactions && !out.accounts.empty(); ++n) {
        auto t = std::make_unique<TTransaction>();
        const size_t accountIndex = seq.Below(out.accounts.size());
        const uint64_t account = out.accounts[accountIndex];
        // This draw is taken even when jitter replaces it, so turning on jitter does not shift the
        // draw count.
        int64_t offset = static_cast<int64_t>(seq.Below(static_cast<size_t>(options.days)));
        if (options.dateJitter >= 0) {
            // Spreads transactions evenly over the days, then moves each one by up to the jitter.
            // For days = 100, transactions = 50 and n = 10, place is 20; jitter 3 gives offset
            // 17..23, then clamped to 0..99.
            const int64_t place = static_cast<int64_t>(n * static_cast<size_t>(options.days) / options.transactions);
            offset = place - options.dateJitter + static_cast<int64_t>(seq.Below(2 * size_t(options.dateJitter) + 1));
            offset = std::clamp<int64_t>(offset, 0, options.days - 1);
        }
        t->date = out.firstDay + static_cast<int32_t>(offset);
        // Time 0 marks an untimed transaction. Any other time is between 1 and kMsPerDay - 1.
        t->timeOfDay = seq.Percent(options.untimed) ? 0 : static_cast<uint32_t>(1 + seq.Below(kMsPerDay - 1));
        // The uncleared share comes first. Of the rest, 90% are cleared and 10% reconciled.
        t->status = seq.Percent(options.uncleared) ? tsUncleared : (seq.Percent(90) ? tsCleared : tsReconciled);
        t->customCheck = seq.Percent(options.favorites) ? 1 : 0;
        const double amount = static_cast<double>(1 + seq.Below(50000)) / 100;
        // A repeated description keeps its category, as people's descriptions do.
        const size_t description = options.distinctDescriptions ? seq.Below(options.distinctDescriptions) : 0;
        auto categoryOf = [&](const std::vector<uint64_t>& list) {
            // A repeated description picks its category by description % size, so the same
            // description always gets the same category. For example, description 47 with 30
            // expense categories gets index 17.
            return options.distinctDescriptions ? list[description % list.size()] : seq.Pick(list);
        };
        if (seq.Percent(options.transfers)) {
            // Any other account (or the same one when there is only one).
            const size_t others = out.accounts.size() - 1;
            // Adds an offset of 1..others and wraps, so the other account never equals this one
            // when there are two or more.
            const uint64_t other = out.accounts[(accountIndex + (others ? 1 + seq.Below(others) : 0)) % out.accounts.size()];
            t->sourceAccountId = account;
            t->targetAccountId = other;
            t->sourceAmount = amount;
            t->targetAmount = amount;
        } else if (seq.Percent(options.incomes)) {
            t->targetAccountId = account;
            t->targetAmount = amount;
            t->tags.categoryId = categoryOf(out.incomeCategories);
        } else {
            t->sourceAccountId = account;
            t->sourceAmount = amount;
            t->tags.categoryId = categoryOf(out.expenseCategories);
            t->tags.payeeId = seq.Percent(50) ? seq.Pick(out.payees) : 0;
        }
        if (seq.Percent(options.loans) && !out.loans.empty())
            t->loanId = seq.Pick(out.loans);
        t->descriptionId = load.Text(options.distinctDescriptions == 0
                                         ? Numbered(u"Payment ", n)
                                         : RepeatedDescription(description));
        load.Access(*t);

        // A run of three lines shares one split's date, status and access.
        if (splitLinesLeft == 0 && seq.Percent(options.splitLines)) {
            // The split is rebuilt in place and a copy is loaded. The local split keeps the date,
            // time, status and access that its lines copy. Its account is the first line's
            // account, and its id is lower than the line's.
            split = TSplit();
            split.date = t->date;
            split.timeOfDay = t->timeOfDay;
            split.status = t->status;
            split.accountId = account;
            split.descriptionId = load.Text(Numbered(u"Split ", n));
            load.Access(split);
            splitId = load.Load(std::make_unique<TSplit>(split));
            out.splits.push_back(splitId);
            splitLinesLeft = 3;
        }
        // Up to three lines after a split take its id and its fields. A run cut off by the last
        // transaction stays shorter.
        if (splitLinesLeft > 0) {
            t->parentId = splitId;
            t->date = split.date;
            t->timeOfDay = split.timeOfDay;
            t->status = split.status;
            t->SetAccess(split.ReadOnly(), split.Hidden(), split.Owner());
            --splitLinesLeft;
        }
        const uint64_t id = load.Load(std::move(t));
        if (seq.Percent(options.tagged)) {
            const uint64_t tag = seq.Pick(out.tags);
            load.Tag(id, tag);
            // The second pick is drawn on every tagged transaction. It is kept only when it
            // differs from the first tag and a 30% draw succeeds.
            const uint64_t second = seq.Pick(out.tags);
            if (second != tag && seq.Percent(30))
                load.Tag(id, second);
        }
    }
    // These run last because they pick from accounts, currencies, categories, payees and tags made
    // above. Moving them would also change every draw after them.
    GenerateEvents(load, options, out);
    GenerateBudgets(load, options, out);
    GenerateScheduledTransactions(load, options, out);
    return out;
}

} // namespace testing_support
