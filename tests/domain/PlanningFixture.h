/*
 * Gives planning tests a TKelboDB that is built only after the clock is fixed, along with helpers
 * that build schedule rules and entries and read entries back. The rule builders return values, so
 * they nest, as in Ending(Regular(start, 7), end). Each PlanningTest helper fills an entry and
 * applies owner and access flags. It then hands the entry to Store, which files it through
 * AddEntry with the current stamp. Get and All return copies read from a partition, and they check
 * the class code before casting.
 */
#pragma once
// A domain database on a fixed clock (Friday 2024-03-15, 10:00) with small
// builders for the entries that schedules, loans and budgets work on.
#include "domain/KelboDB.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/Tags.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/rtl/Calendar.h"
#include "tests/domain/DomainFixture.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace planning_test {

using namespace kelbo;

// Day number of a calendar date (month 1..12).
inline ADate Day(int year, int month, int day)
{
    // Day 0 is 1970-01-01. For example, Day(2024, 3, 15) is 19797, the value the occurrence
    // identity test multiplies out.
    return ADate(static_cast<int32_t>(rtl::DaysFromCivil(year, month, day)));
}

using domain_test::kToday; // 2024-03-15, a Friday

// The rule matches every `every` days from start. Regular(Day(2024, 12, 2), 14) falls on 2 and 16
// December, then on 30 December. An interval of 0 yields no day in the recurrence cases.
inline TScheduleRule Regular(ADate start, uint16_t every)
{
    TScheduleRule r;
    r.kind = srRegular;
    r.startDay = start;
    r.intervalOrDay = every;
    return r;
}

// Weekdays as a string of seven 0/1 flags, Monday first.
inline TScheduleRule Weekly(ADate start, const char* weekdays, uint8_t selector = wsEveryWeek)
{
    TScheduleRule r;
    r.kind = srWeekly;
    r.startDay = start;
    // Reads exactly seven characters, and any character other than '1' leaves that weekday off.
    for (size_t i = 0; i < 7; ++i)
        r.weekdays[i] = weekdays[i] == '1';
    r.weekSelector = selector;
    return r;
}

// Months as a string of twelve 0/1 flags, January first; empty for every month.
inline TScheduleRule Monthly(ADate start, uint16_t dayOfMonth, const char* months = "")
{
    TScheduleRule r;
    r.kind = srMonthly;
    r.startDay = start;
    // Day of month. The recurrence cases read 31 as the last day in shorter months, 32 as the last
    // day, 33 as the day before it, and 0 or 34 as no day at all.
    r.intervalOrDay = dayOfMonth;
    // An empty string skips the loop and leaves the months as TScheduleRule defaults them.
    // Otherwise all twelve characters are read.
    if (*months)
        for (size_t i = 0; i < 12; ++i)
            r.months[i] = months[i] == '1';
    return r;
}

// Takes the rule by value and returns the altered copy, so it can wrap another builder's result.
inline TScheduleRule Ending(TScheduleRule r, ADate end)
{
    r.hasEnd = 1;
    r.endDay = end;
    return r;
}

// Like Ending, this works on a copy, so the rule passed in stays non-virtual.
inline TScheduleRule Virtual(TScheduleRule r)
{
    r.virtualFlag = 1;
    return r;
}

using domain_test::Access;

class PlanningTest : public ::testing::Test {
protected:
    // Declared before db because members are built in declaration order, so the clock is already
    // fixed when the database is constructed.
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    void SetUp() override { db.SetCurrentUser(0); }

    // Returns what AddEntry returns, which every helper passes back as the entry's id. An id of 0
    // is what is passed when the caller names none.
    uint64_t Store(std::unique_ptr<TBaseEntry> e, uint64_t id = 0)
    {
        return db.AddEntry(e, id, CurrentStamp());
    }

    // Stores a copy of the entry with the given owner and access flags.
    template <class T>
    uint64_t StoreWithAccess(const T& entry, Access a)
    {
        // The access flags go on the copy, so the caller's entry stays as it was.
        auto copy = std::make_unique<T>(entry);
        copy->SetAccess(a.readOnly, a.hidden, a.owner);
        return Store(std::move(copy));
    }

    uint64_t AddCurrency(const char* code)
    {
        auto c = std::make_unique<TCurrency>();
        // Takes exactly the first three characters and widens each to char16_t, so code must hold
        // at least three.
        c->SetCode(std::u16string(code, code + 3));
        return Store(std::move(c));
    }

    void AddRate(uint64_t from, uint64_t to, double rate, ADate date)
    {
        auto r = std::make_unique<TExRate>();
        r->fromCurrencyId = from;
        r->toCurrencyId = to;
        r->rate = rate;
        r->date = date;
        Store(std::move(r));
    }

    uint64_t AddAccount(uint64_t currency = 0, Access a = {}, uint64_t group = 0)
    {
        auto acc = std::make_unique<TAccount>();
        acc->currencyId = currency;
        acc->groupId = group;
        acc->SetAccess(a.readOnly, a.hidden, a.owner);
        return Store(std::move(acc));
    }

    uint64_t AddCategory(uint64_t parent, Access a = {}, const char16_t* name = u"")
    {
        auto c = std::make_unique<TCategory>();
        c->parentId = parent;
        c->name = name;
        c->SetAccess(a.readOnly, a.hidden, a.owner);
        return Store(std::move(c));
    }

    // An expense (source only), an income (target only) or a transfer.
    TTransaction Money(ADate date, uint64_t source, double sourceAmount, uint64_t target = 0, double targetAmount = 0)
    {
        TTransaction t;
        t.date = date;
        // A timeOfDay of 0 is what the reference register numbers 0, 1, 2 and so on within each
        // day.
        t.timeOfDay = 0;
        t.sourceAccountId = source;
        t.sourceAmount = sourceAmount;
        t.targetAccountId = target;
        t.targetAmount = targetAmount;
        return t;
    }

    uint64_t AddTransaction(const TTransaction& t, uint64_t id = 0)
    {
        return Store(std::make_unique<TTransaction>(t), id);
    }

    uint64_t AddSchedule(const TScheduleRule& rule, const TTransaction& t, Access a = {}, uint64_t id = 0)
    {
        auto s = std::make_unique<TScheduledTransaction>();
        // AssignTransaction fills the schedule from t first, and then the rule and access flags
        // are set on top.
        TScheduledTransaction::AssignTransaction(*s, t);
        s->rule = rule;
        s->SetAccess(a.readOnly, a.hidden, a.owner);
        return Store(std::move(s), id);
    }

    TEvent MakeEvent(ADate date, uint8_t task = 1, uint8_t status = esInProgress, uint8_t priority = epMedium)
    {
        TEvent e;
        e.date = date;
        // secondDate equals date, which makes this a one-day event.
        e.secondDate = date;
        e.task = task;
        e.status = status;
        e.priority = priority;
        return e;
    }

    uint64_t AddEvent(const TEvent& e, Access a = {}) { return StoreWithAccess(e, a); }

    uint64_t AddScheduledEvent(const TScheduleRule& rule, const TEvent& e, Access a = {})
    {
        auto s = std::make_unique<TScheduledEvent>();
        TScheduledEvent::AssignEvent(*s, e);
        s->rule = rule;
        s->SetAccess(a.readOnly, a.hidden, a.owner);
        return Store(std::move(s));
    }

    // Copies of stored entries (nullptr when absent or of another class).
    template <class T>
    std::unique_ptr<T> Get(uint64_t id, int partition, uint32_t code)
    {
        const TBaseEntry* e = db.FindEntry(id, partition);
        // The class code is checked before the static_cast, so an entry of another class is never
        // cast.
        if (!e || e->ClassCode() != code)
            return nullptr;
        auto copy = std::make_unique<T>(*static_cast<const T*>(e));
        // LoadTexts fills in texts from db on the copy only.
        copy->LoadTexts(db);
        return copy;
    }
    std::unique_ptr<TTransaction> GetTransaction(uint64_t id)
    {
        return Get<TTransaction>(id, kPartTransactions, kTransactionCode);
    }
    std::unique_ptr<TScheduledTransaction> GetSchedule(uint64_t id)
    {
        return Get<TScheduledTransaction>(id, kPartDirectories, kScheduledTransactionCode);
    }
    std::unique_ptr<TScheduledEvent> GetScheduledEvent(uint64_t id)
    {
        return Get<TScheduledEvent>(id, kPartDirectories, kScheduledEventCode);
    }
    std::unique_ptr<TLoan> GetLoan(uint64_t id) { return Get<TLoan>(id, kPartDirectories, kLoanCode); }

    // Every stored entry of a class in a partition, in ascending id order.
    template <class T>
    std::vector<T> All(uint32_t code, int partition)
    {
        std::vector<T> out;
        // Each match is copied through a cast to T, which relies on the class code check just
        // before it.
        for (const auto& [id, e] : db.PartitionEntries(partition))
            if (e->ClassCode() == code)
                out.push_back(*static_cast<const T*>(e.get()));
        return out;
    }
    std::vector<TTransaction> Transactions() { return All<TTransaction>(kTransactionCode, kPartTransactions); }
    std::vector<TEvent> Events() { return All<TEvent>(kEventCode, kPartEvents); }
};

} // namespace planning_test
