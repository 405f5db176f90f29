// An edit of a stored entry that another writer changed meanwhile
// (TBaseEntry::TakeStoredChanges): for every class the editors store, each field in
// turn, left as loaded, changed by the edit alone, changed by both; the owner and the
// access flags; texts by their content; tags and budget filters one by one.
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/StoredParts.h"
#include "model/Tags.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace kelbo;

namespace stored_changes_test {

// One stored value of a body, written down here from the file format, not from the
// code that merges: its size, whether it holds a text id (which always becomes the
// stored entity's, so that its text entries are replaced in place), and the values it
// is worked out with (a number of this table: values of one group merge as one).
struct TField {
    uint16_t size;
    bool textId = false;
    bool unused = false; // bytes the class never writes (zeros)
    int group = 0;       // 0: a value of its own
};
constexpr TField V1{1}, V2{2}, V3{3}, V4{4}, V6{6}, V7{7}, V8{8}, V12{12}, T8{8, true}, U1{1, false, true},
    U3{3, false, true};

// The value in the group of linked values.
constexpr TField In(int group, TField f)
{
    f.group = group;
    return f;
}
// The groups: a transaction's amounts, quantity, tax and second currency; a schedule's
// recurrence; an event's two dates; a loan's account and currency; a loan's amount,
// total and interest plan; an account's balance and currency; a budget's amount and
// currency.
enum { gAmounts = 1, gRecurrence, gDay, gLoanAccount, gLoanTerms, gBalance, gBudget };

std::vector<TField> Join(std::initializer_list<std::vector<TField>> parts)
{
    std::vector<TField> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<TField> kClassification = {V8, V8, V8, V8};
const std::vector<TField> kRule = {In(gRecurrence, V1), U3, V4, V4, V1, U1, In(gRecurrence, V2),
                                   In(gRecurrence, V7), In(gRecurrence, V1), In(gRecurrence, V12), V1, U3};
const std::vector<TField> kTransactionBlock = {
    V8, V8, V8, V8, T8, T8, T8, T8, In(gAmounts, V8), T8, V4, V4, In(gAmounts, V8), In(gAmounts, V8),
    In(gAmounts, V8), V1, V1, V1, V1, V4, In(gAmounts, V8), In(gAmounts, V8)};
const std::vector<TField> kEventBlock = {T8, T8, T8, In(gDay, V4), V1, U3, In(gDay, V4), V1, V1, V1, U1};

struct TClassCase {
    const char* name;
    std::function<std::unique_ptr<TBaseEntry>()> make;
    std::vector<TField> fields;
    // The entity's texts, in the order of its text ids.
    std::function<std::vector<std::u16string*>(TBaseEntry&)> texts = [](TBaseEntry&) {
        return std::vector<std::u16string*>{};
    };
};

template <class T>
std::function<std::unique_ptr<TBaseEntry>()> Maker()
{
    return [] { return std::make_unique<T>(); };
}

template <class T, class F>
std::function<std::vector<std::u16string*>(TBaseEntry&)> Texts(F texts)
{
    return [texts](TBaseEntry& e) { return texts(dynamic_cast<T&>(e)); };
}

std::vector<TClassCase> Classes()
{
    using Strings = std::vector<std::u16string*>;
    return {
        {"currency", Maker<TCurrency>(), {T8, T8, V4, V1, V1, V1, V1, V1, V3, V4},
         Texts<TCurrency>([](TCurrency& e) { return Strings{&e.name, &e.symbol}; })},
        {"account", Maker<TAccount>(), {T8, T8, In(gBalance, V8), V8, V4, V4, In(gBalance, V8), V4, V1, V3},
         Texts<TAccount>([](TAccount& e) { return Strings{&e.name, &e.comment}; })},
        {"account group", Maker<TAccGroup>(), {V8, T8, T8, V8, V4, V4},
         Texts<TAccGroup>([](TAccGroup& e) { return Strings{&e.name, &e.comment}; })},
        {"category", Maker<TCategory>(), {T8, T8, V8, V4, V4},
         Texts<TCategory>([](TCategory& e) { return Strings{&e.name, &e.notes}; })},
        {"user", Maker<TUser>(), {T8, T8, T8, T8, V1, U3, V4, V8, V8, V4, V4},
         Texts<TUser>([](TUser& e) { return Strings{&e.name, &e.comment, &e.password, &e.passwordHint}; })},
        {"transaction", Maker<TTransaction>(), Join({kClassification, kTransactionBlock}),
         Texts<TTransaction>([](TTransaction& e) {
             return Strings{&e.description, &e.comment, &e.customText1, &e.customText3, &e.files};
         })},
        {"scheduled transaction", Maker<TScheduledTransaction>(), Join({kRule, kClassification, kTransactionBlock}),
         Texts<TScheduledTransaction>([](TScheduledTransaction& e) {
             return Strings{&e.description, &e.comment, &e.customText1, &e.customText3, &e.files};
         })},
        {"split", Maker<TSplit>(), {V4, V4, V8, T8, T8, T8, T8, V1, V7, T8, V1, V3, V4},
         Texts<TSplit>([](TSplit& e) {
             return Strings{&e.description, &e.comment, &e.customText1, &e.customText3, &e.files};
         })},
        {"event", Maker<TEvent>(), Join({kClassification, kEventBlock}),
         Texts<TEvent>([](TEvent& e) { return Strings{&e.name, &e.comment, &e.files}; })},
        {"scheduled event", Maker<TScheduledEvent>(), Join({kRule, kClassification, kEventBlock}),
         Texts<TScheduledEvent>([](TScheduledEvent& e) { return Strings{&e.name, &e.comment, &e.files}; })},
        {"loan", Maker<TLoan>(),
         Join({kClassification,
               {T8, T8, In(gLoanAccount, V8), In(gLoanAccount, V8), V8, V1, V1, V2, V4, In(gLoanTerms, V8),
                In(gLoanTerms, V8), V1, V1, V2, V4, In(gLoanTerms, V8), In(gLoanTerms, V4), In(gLoanTerms, V1),
                In(gLoanTerms, V1), V2, V4, V4}}),
         Texts<TLoan>([](TLoan& e) { return Strings{&e.name, &e.comment}; })},
        {"budget", Maker<TBudget>(),
         Join({kClassification, {T8, T8, In(gBudget, V8), In(gBudget, V8), V4, V1, V1, V2, V4, V1, V1, V2, V4, V1,
                                 V1, V2, V4, V1, V1, V1, V1, V1, V1, V1, V1, V4}}),
         Texts<TBudget>([](TBudget& e) { return Strings{&e.name, &e.comment}; })},
        {"budget filter", Maker<TBudgetFilter>(), {V8, V8, V1, V1, V6}},
        {"tag link", Maker<TTag>(), {V8, V8}},
        {"sort order", Maker<TSortOrder>(), {V8, V8, V4, V1, U3}},
        {"exchange rate", Maker<TExRate>(), {V8, V8, V8, V4, V4}},
    };
}

// The body an entity writes.
std::vector<uint8_t> Body(const TBaseEntry& e)
{
    rtl::TMemoryStream memory;
    StreamOutput out(memory);
    EXPECT_TRUE(e.Clone()->WriteBody(out));
    return memory.Take();
}

// An entity of the case's class made from a body (and texts, owner and flags).
std::unique_ptr<TBaseEntry> Entity(const TClassCase& c, const std::vector<uint8_t>& body,
                                   const std::vector<std::u16string>& texts = {}, uint64_t owner = 7,
                                   uint8_t hidden = 0, uint8_t readOnly = 0)
{
    std::unique_ptr<TBaseEntry> e = c.make();
    ByteInput in(body.data(), body.size());
    EXPECT_TRUE(e->ReadBody(in, e->BodyVersion()));
    e->SetId(500);
    e->SetAccess(readOnly, hidden, owner);
    const std::vector<std::u16string*> fields = c.texts(*e);
    for (size_t i = 0; i < fields.size() && i < texts.size(); ++i)
        *fields[i] = texts[i];
    return e;
}

// Each byte of field k changed by `flip`, or (with only) only its first or last byte.
enum class TPart { all, first, last };
std::vector<uint8_t> Changed(std::vector<uint8_t> body, size_t offset, const TField& f, uint8_t flip,
                             TPart part = TPart::all)
{
    for (size_t i = 0; i < f.size; ++i)
        if (part == TPart::all || (part == TPart::first && i == 0) || (part == TPart::last && i + 1 == f.size))
            body[offset + i] ^= flip;
    return body;
}

// The merge of an edit: a copy of `edited` that takes the stored changes.
std::unique_ptr<TBaseEntry> Merged(const TBaseEntry& loaded, const TBaseEntry& edited, const TBaseEntry& stored)
{
    std::unique_ptr<TBaseEntry> merged = edited.Clone();
    merged->TakeStoredChanges(loaded, stored);
    return merged;
}

} // namespace stored_changes_test

using namespace stored_changes_test;

// Every value of every class's body, one field at a time: left as loaded it takes what
// another writer stored; changed by the edit alone it stays the edit's while every
// other field takes the other writer's change, except the values linked with it, which
// stay the edit's as a whole; changed by both (in other bytes of the same value) it is
// wholly the edit's. A field the merge left out, or two fields it took as one that
// are not linked, or one it split, fails here.
TEST(StoredChanges, EveryFieldOfEveryClassInTurn)
{
    for (const TClassCase& c : Classes()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TBaseEntry> probe = c.make();
        size_t total = 0;
        for (const TField& f : c.fields)
            total += f.size;
        ASSERT_EQ(total, probe->BodySize()) << "the table of fields covers the body";
        std::vector<uint8_t> base(total);
        size_t pos = 0;
        for (const TField& f : c.fields)
            for (size_t i = 0; i < f.size; ++i, ++pos)
                base[pos] = f.unused ? 0 : static_cast<uint8_t>(0x11 + 3 * pos);
        const std::unique_ptr<TBaseEntry> loaded = Entity(c, base);
        ASSERT_EQ(Body(*loaded), base) << "every byte reads back as written";

        size_t offset = 0;
        for (size_t k = 0; k < c.fields.size(); offset += c.fields[k].size, ++k) {
            SCOPED_TRACE("field " + std::to_string(k) + " at byte " + std::to_string(offset));
            const TField& f = c.fields[k];
            if (f.unused)
                continue;
            // Another writer changed the field; the edit left it.
            {
                const auto stored = Entity(c, Changed(base, offset, f, 0xFF));
                EXPECT_EQ(Body(*Merged(*loaded, *loaded, *stored)), Body(*stored));
            }
            // The edit changed the field; the other writer changed every other one.
            {
                std::vector<uint8_t> theirs = base, expected = Changed(base, offset, f, 0xFF);
                size_t at = 0;
                for (size_t j = 0; j < c.fields.size(); at += c.fields[j].size, ++j)
                    if (j != k && !c.fields[j].unused) {
                        theirs = Changed(theirs, at, c.fields[j], 0x5A);
                        if (f.group == 0 || c.fields[j].group != f.group)
                            expected = Changed(expected, at, c.fields[j], 0x5A);
                    }
                const auto edited = Entity(c, Changed(base, offset, f, 0xFF));
                const auto stored = Entity(c, theirs);
                if (f.textId)
                    EXPECT_EQ(Body(*Merged(*loaded, *edited, *stored)), theirs) << "text ids are the stored ones";
                else
                    EXPECT_EQ(Body(*Merged(*loaded, *edited, *stored)), expected);
            }
            // Both changed the value, in different bytes of it: the edit's value, whole.
            if (!f.textId) {
                const auto edited = Entity(c, Changed(base, offset, f, 0x0F, TPart::first));
                const auto stored = Entity(c, Changed(base, offset, f, 0xF0, TPart::last));
                EXPECT_EQ(Body(*Merged(*loaded, *edited, *stored)), Body(*edited));
            }
        }
    }
}

// Every group of linked values of every class, each pair of its values in turn: the
// edit changes one, another writer another (and every value outside the group): the
// group comes whole from the edit, everything else from the other writer. Where the
// other writer alone changed values of the group (one, or all), the group comes whole
// from it, while a value the edit changed outside the group stays the edit's.
TEST(StoredChanges, LinkedValuesMergeAsOne)
{
    size_t groupsSeen = 0;
    for (const TClassCase& c : Classes()) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> offsets;
        size_t total = 0;
        for (const TField& f : c.fields) {
            offsets.push_back(total);
            total += f.size;
        }
        std::vector<uint8_t> base(total);
        for (size_t i = 0; i < total; ++i)
            base[i] = static_cast<uint8_t>(0x11 + 3 * i);
        size_t at = 0;
        for (const TField& f : c.fields) {
            if (f.unused)
                std::fill(base.begin() + static_cast<long>(at), base.begin() + static_cast<long>(at + f.size), 0);
            at += f.size;
        }
        const std::unique_ptr<TBaseEntry> loaded = Entity(c, base);
        std::set<int> groups;
        for (const TField& f : c.fields)
            if (f.group != 0)
                groups.insert(f.group);
        // A value outside every group, not a text id: the edit's own change there.
        size_t alone = c.fields.size();
        for (size_t j = 0; j < c.fields.size() && alone == c.fields.size(); ++j)
            if (c.fields[j].group == 0 && !c.fields[j].textId && !c.fields[j].unused)
                alone = j;
        for (const int g : groups) {
            ++groupsSeen;
            SCOPED_TRACE("group " + std::to_string(g));
            std::vector<size_t> members, outside;
            for (size_t j = 0; j < c.fields.size(); ++j)
                if (c.fields[j].group == g)
                    members.push_back(j);
                else if (!c.fields[j].unused)
                    outside.push_back(j);
            ASSERT_GE(members.size(), 2u);
            const auto change = [&](std::vector<uint8_t> body, const std::vector<size_t>& which, uint8_t flip) {
                for (size_t j : which)
                    body = Changed(body, offsets[j], c.fields[j], flip);
                return body;
            };
            // The group's bytes of `from` put into `into`.
            const auto withGroupOf = [&](std::vector<uint8_t> into, const std::vector<uint8_t>& from) {
                for (size_t j : members)
                    std::copy_n(from.begin() + static_cast<long>(offsets[j]), c.fields[j].size,
                                into.begin() + static_cast<long>(offsets[j]));
                return into;
            };
            for (size_t a : members)
                for (size_t b : members) {
                    if (a == b)
                        continue;
                    SCOPED_TRACE("the edit changes value " + std::to_string(a) + ", the other writer value " +
                                 std::to_string(b));
                    std::vector<size_t> theirsChanged = outside;
                    theirsChanged.push_back(b);
                    const std::vector<uint8_t> mine = change(base, {a}, 0xFF);
                    const std::vector<uint8_t> theirs = change(base, theirsChanged, 0x5A);
                    EXPECT_EQ(Body(*Merged(*loaded, *Entity(c, mine), *Entity(c, theirs))), withGroupOf(theirs, mine));
                }
            for (size_t b : members) {
                SCOPED_TRACE("the other writer alone changes value " + std::to_string(b));
                const std::vector<uint8_t> theirs = change(base, {b}, 0x5A);
                const std::vector<uint8_t> mine = change(base, {alone}, 0xFF);
                EXPECT_EQ(Body(*Merged(*loaded, *Entity(c, mine), *Entity(c, theirs))), change(theirs, {alone}, 0xFF));
            }
            {
                SCOPED_TRACE("the other writer alone changes every value of the group");
                const std::vector<uint8_t> theirs = change(base, members, 0x5A);
                EXPECT_EQ(Body(*Merged(*loaded, *loaded, *Entity(c, theirs))), theirs);
            }
        }
    }
    EXPECT_EQ(groupsSeen, 10u) << "every group of every class";
}

// Entries two writers changed in linked values, as the editors make them: what is
// stored is what one of the two chose, never a mix of both.
namespace stored_changes_test {

struct TWritersCase {
    const char* what;
    std::function<void()> run;
};

// The entry as loaded, the other writer's change and the edit's, and the check of
// the merge.
template <class T>
TWritersCase Writers(const char* what, T loaded, std::function<void(T&)> theirs, std::function<void(T&)> mine,
                     std::function<void(const T& merged, const T& theirs)> check)
{
    return {what, [=] {
                T stored = loaded, edited = loaded;
                theirs(stored);
                mine(edited);
                edited.TakeStoredChanges(loaded, stored);
                check(edited, stored);
            }};
}

} // namespace stored_changes_test

TEST(StoredChanges, LinkedValuesGiveAnEntryOneWriterMade)
{
    // A loan of 1,000 at 5 % once: its total 1,050.
    TLoan loan;
    loan.name = u"Car";
    loan.amount = 1000;
    loan.interestRate = 5;
    loan.totalToRepay = 1050;
    TScheduledTransaction weekly;
    weekly.rule.kind = srRegular;
    weekly.rule.intervalOrDay = 7;
    TScheduledTransaction monthly = weekly;
    monthly.rule.kind = srMonthly;
    monthly.rule.intervalOrDay = 5;
    // A transaction of 60 EUR that is 66 USD.
    TTransaction payment;
    payment.sourceAccountId = 3;
    payment.sourceAmount = 60;
    payment.currencyId = 20;
    payment.currencyAmount = 66;
    // A line of 3 at 10 with a tax of 2.
    TTransaction line;
    line.sourceAccountId = 3;
    line.quantity = 3;
    line.sourceAmount = 32;
    line.tax = 2;
    TAccount account;
    account.currencyId = 20;
    account.initialBalance = 50;
    TBudget budget;
    budget.currencyId = 20;
    budget.amount = 400;
    TEvent event;
    event.date = event.secondDate = ADate(20000);

    const std::vector<TWritersCase> cases = {
        Writers<TLoan>(
            "the other writer sets 10 %, the edit changes only the name", loan,
            [](TLoan& l) {
                l.interestRate = 10;
                l.totalToRepay = 1100;
            },
            [](TLoan& l) { l.name = u"Car (bank)"; },
            [](const TLoan& l, const TLoan&) {
                EXPECT_EQ(l.interestRate, 10);
                EXPECT_EQ(l.totalToRepay, 1100);
                EXPECT_EQ(l.name, u"Car (bank)");
            }),
        Writers<TLoan>(
            "the other writer sets the amount to 1,200, the edit 12 %", loan,
            [](TLoan& l) {
                l.amount = 1200;
                l.totalToRepay = 1260;
            },
            [](TLoan& l) {
                l.interestRate = 12;
                l.totalToRepay = 1120;
            },
            [](const TLoan& l, const TLoan&) {
                EXPECT_EQ(l.amount, 1000);
                EXPECT_EQ(l.interestRate, 12);
                EXPECT_EQ(l.totalToRepay, 1120);
            }),
        Writers<TLoan>(
            "the other writer moves the loan to a dollar account, the edit changes the rate", loan,
            [](TLoan& l) {
                l.accountId = 40;
                l.currencyId = 41;
            },
            [](TLoan& l) {
                l.interestRate = 6;
                l.totalToRepay = 1060;
            },
            [](const TLoan& l, const TLoan&) {
                EXPECT_EQ(l.accountId, 40u);
                EXPECT_EQ(l.currencyId, 41u) << "the currency follows the account it came with";
                EXPECT_EQ(l.totalToRepay, 1060);
            }),
        Writers<TScheduledTransaction>(
            "the other writer makes a weekly rule monthly on day 15, the edit every 10 days", weekly,
            [](TScheduledTransaction& s) {
                s.rule.kind = srMonthly;
                s.rule.intervalOrDay = 15;
                s.rule.startDay = ADate(s.rule.startDay.value + 7);
            },
            [](TScheduledTransaction& s) { s.rule.intervalOrDay = 10; },
            [](const TScheduledTransaction& s, const TScheduledTransaction& theirs) {
                EXPECT_EQ(s.rule.kind, srRegular);
                EXPECT_EQ(s.rule.intervalOrDay, 10);
                EXPECT_EQ(s.rule.startDay, theirs.rule.startDay) << "the start, which posting moves on, stands alone";
            }),
        Writers<TScheduledTransaction>(
            "the other writer takes a month out of a monthly rule, the edit moves its day", monthly,
            [](TScheduledTransaction& s) { s.rule.months[0] = 0; },
            [](TScheduledTransaction& s) { s.rule.intervalOrDay = 6; },
            [monthly](const TScheduledTransaction& s, const TScheduledTransaction&) {
                TScheduleRule expected = monthly.rule;
                expected.intervalOrDay = 6;
                EXPECT_EQ(s.rule, expected);
            }),
        Writers<TTransaction>(
            "the other writer makes 60 EUR 51 GBP, the edit types 100.00 (110 USD)", payment,
            [](TTransaction& t) {
                t.currencyId = 21;
                t.currencyAmount = 51;
                t.comment = u"converted";
            },
            [](TTransaction& t) {
                t.sourceAmount = 100;
                t.currencyAmount = 110;
            },
            [](const TTransaction& t, const TTransaction&) {
                EXPECT_EQ(t.sourceAmount, 100);
                EXPECT_EQ(t.currencyId, 20u);
                EXPECT_EQ(t.currencyAmount, 110);
                EXPECT_EQ(t.comment, u"converted");
            }),
        Writers<TTransaction>(
            "a line of 3 at 10 with a tax of 2: the other writer sets the tax to 3, the edit 4 pieces", line,
            [](TTransaction& t) {
                t.tax = 3;
                t.sourceAmount = 33;
            },
            [](TTransaction& t) {
                t.quantity = 4;
                t.sourceAmount = 42;
            },
            [](const TTransaction& t, const TTransaction&) {
                EXPECT_EQ(t.quantity, 4);
                EXPECT_EQ(t.sourceAmount, 42);
                EXPECT_EQ(t.tax, 2);
            }),
        Writers<TAccount>(
            "an account of 50 EUR: the other writer makes it a dollar account, the edit 60", account,
            [](TAccount& a) {
                a.currencyId = 21;
                a.name = u"Dollars";
            },
            [](TAccount& a) { a.initialBalance = 60; },
            [](const TAccount& a, const TAccount&) {
                EXPECT_EQ(a.currencyId, 20u);
                EXPECT_EQ(a.initialBalance, 60);
                EXPECT_EQ(a.name, u"Dollars");
            }),
        Writers<TBudget>(
            "a budget of 400 EUR: the other writer counts it in dollars, the edit plans 500", budget,
            [](TBudget& b) { b.currencyId = 21; }, [](TBudget& b) { b.amount = 500; },
            [](const TBudget& b, const TBudget&) {
                EXPECT_EQ(b.currencyId, 20u);
                EXPECT_EQ(b.amount, 500);
            }),
        Writers<TEvent>(
            "an event: the edit moves the day, the other writer the second date alone", event,
            [](TEvent& e) { e.secondDate = ADate(20003); },
            [](TEvent& e) { e.date = e.secondDate = ADate(20005); },
            [](const TEvent& e, const TEvent&) {
                EXPECT_EQ(e.date.value, 20005);
                EXPECT_EQ(e.secondDate.value, 20005);
            }),
    };
    for (const TWritersCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

// The owner and the two access flags are fields of their own; the id and the stamp
// are the edit's.
TEST(StoredChanges, OwnerAndAccessFlags)
{
    struct Access {
        uint64_t owner;
        uint8_t hidden, readOnly;
    };
    struct Case {
        const char* name;
        Access edited, stored, expected;
    };
    const Access loaded{7, 0, 0};
    const std::vector<Case> cases = {
        {"left as loaded, changed there", loaded, {9, 1, 1}, {9, 1, 1}},
        {"owner changed here", {8, 0, 0}, {9, 1, 1}, {8, 1, 1}},
        {"hidden here", {7, 1, 0}, {9, 0, 1}, {9, 1, 1}},
        {"read-only here", {7, 0, 1}, {9, 1, 0}, {9, 1, 1}},
        {"all here, none there", {8, 1, 1}, loaded, {8, 1, 1}},
        {"both changed the owner", {8, 0, 0}, {9, 0, 0}, {8, 0, 0}},
    };
    const TClassCase c = Classes()[0];
    const std::vector<uint8_t> body = Body(*c.make());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto was = Entity(c, body, {}, loaded.owner, loaded.hidden, loaded.readOnly);
        auto mine = Entity(c, body, {}, k.edited.owner, k.edited.hidden, k.edited.readOnly);
        const auto now = Entity(c, body, {}, k.stored.owner, k.stored.hidden, k.stored.readOnly);
        mine->SetStamp(11);
        now->SetStamp(99);
        now->SetId(501);
        const auto merged = Merged(*was, *mine, *now);
        EXPECT_EQ(merged->Owner(), k.expected.owner);
        EXPECT_EQ(merged->Hidden(), k.expected.hidden);
        EXPECT_EQ(merged->ReadOnly(), k.expected.readOnly);
        EXPECT_EQ(merged->Id(), 500u);
        EXPECT_EQ(merged->Stamp(), 11u);
    }
}

// Texts count by their content, each on its own, for every class that has texts.
TEST(StoredChanges, EachTextByItsContent)
{
    for (const TClassCase& c : Classes()) {
        const std::unique_ptr<TBaseEntry> probe = c.make();
        const size_t count = c.texts(*probe).size();
        if (count == 0)
            continue;
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> body = Body(*probe);
        std::vector<std::u16string> base;
        for (size_t i = 0; i < count; ++i)
            base.push_back(u"text " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        const auto loaded = Entity(c, body, base);
        const auto textsOf = [&c](TBaseEntry& e) {
            std::vector<std::u16string> out;
            for (const std::u16string* t : c.texts(e))
                out.push_back(*t);
            return out;
        };
        for (size_t k = 0; k < count; ++k) {
            SCOPED_TRACE("text " + std::to_string(k));
            std::vector<std::u16string> theirs = base, mine = base, expected = base;
            theirs[k] = u"theirs";
            auto merged = Merged(*loaded, *Entity(c, body, mine), *Entity(c, body, theirs));
            EXPECT_EQ(textsOf(*merged), theirs) << "left as loaded";
            for (size_t j = 0; j < count; ++j)
                theirs[j] = u"theirs " + std::u16string(1, static_cast<char16_t>(u'a' + j));
            mine[k] = expected[k] = u"mine";
            for (size_t j = 0; j < count; ++j)
                if (j != k)
                    expected[j] = theirs[j];
            merged = Merged(*loaded, *Entity(c, body, mine), *Entity(c, body, theirs));
            EXPECT_EQ(textsOf(*merged), expected) << "changed here, and by both";
            mine[k] = u"";
            expected[k] = u"";
            merged = Merged(*loaded, *Entity(c, body, mine), *Entity(c, body, theirs));
            EXPECT_EQ(textsOf(*merged), expected) << "emptied here";
        }
    }
}

// Tags one by one: what the edit added or removed stays so; what another writer added
// or removed meanwhile too.
TEST(StoredChanges, TagsOneByOne)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> edited, stored, expected;
    };
    const std::vector<uint64_t> loaded = {10, 20, 30};
    const std::vector<Case> cases = {
        {"none changed", loaded, loaded, loaded},
        {"added there", loaded, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"removed there", loaded, {10, 30}, {10, 30}},
        {"added here", {10, 20, 30, 5}, loaded, {5, 10, 20, 30}},
        {"removed here", {10, 30}, loaded, {10, 30}},
        {"removed here, another added there", {20, 30}, {10, 20, 30, 40}, {20, 30, 40}},
        {"added here, one removed there", {10, 20, 30, 50}, {10, 30}, {10, 30, 50}},
        {"the same added by both", {10, 20, 30, 60}, {10, 20, 30, 60}, {10, 20, 30, 60}},
        {"the same removed by both", {10, 30}, {10, 30}, {10, 30}},
        {"all removed here, one added there", {}, {10, 20, 30, 70}, {70}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (auto make : {Maker<TTransaction>(), Maker<TEvent>(), Maker<TLoan>(), Maker<TBudget>(),
                          Maker<TScheduledTransaction>(), Maker<TScheduledEvent>()}) {
            auto was = make(), mine = make(), now = make();
            dynamic_cast<TClassifiedEntry&>(*was).tags.tagIds = loaded;
            dynamic_cast<TClassifiedEntry&>(*mine).tags.tagIds = k.edited;
            dynamic_cast<TClassifiedEntry&>(*now).tags.tagIds = k.stored;
            mine->TakeStoredChanges(*was, *now);
            EXPECT_EQ(dynamic_cast<TClassifiedEntry&>(*mine).tags.tagIds, k.expected) << mine->ClassCode();
        }
    }
}

// A budget's filters one by one, known by the entry they filter: its mode (include or
// exclude) a field of its own.
TEST(StoredChanges, BudgetFiltersOneByOne)
{
    struct TFilterSpec {
        uint64_t entry;
        uint8_t mode;
        bool operator==(const TFilterSpec&) const = default;
    };
    using Filters = std::vector<TFilterSpec>;
    struct Case {
        const char* name;
        Filters edited, stored, expected;
    };
    const Filters loaded = {{1, bfInclude}, {2, bfInclude}, {3, bfExclude}};
    const std::vector<Case> cases = {
        {"none changed", loaded, loaded, loaded},
        {"mode changed there", loaded, {{1, bfInclude}, {2, bfExclude}, {3, bfExclude}},
         {{1, bfInclude}, {2, bfExclude}, {3, bfExclude}}},
        {"mode changed here", {{1, bfExclude}, {2, bfInclude}, {3, bfExclude}}, loaded,
         {{1, bfExclude}, {2, bfInclude}, {3, bfExclude}}},
        {"mode changed by both", {{1, bfExclude}, {2, bfInclude}, {3, bfExclude}},
         {{1, bfInclude}, {2, bfInclude}, {3, bfInclude}}, {{1, bfExclude}, {2, bfInclude}, {3, bfInclude}}},
        {"added there", loaded, {{1, bfInclude}, {2, bfInclude}, {3, bfExclude}, {4, bfInclude}},
         {{1, bfInclude}, {2, bfInclude}, {3, bfExclude}, {4, bfInclude}}},
        {"removed there", loaded, {{1, bfInclude}, {3, bfExclude}}, {{1, bfInclude}, {3, bfExclude}}},
        {"removed there, changed here", {{1, bfInclude}, {2, bfExclude}, {3, bfExclude}},
         {{1, bfInclude}, {3, bfExclude}}, {{1, bfInclude}, {3, bfExclude}, {2, bfExclude}}},
        {"added here", {{1, bfInclude}, {2, bfInclude}, {3, bfExclude}, {5, bfExclude}}, loaded,
         {{1, bfInclude}, {2, bfInclude}, {3, bfExclude}, {5, bfExclude}}},
        {"removed here, changed there", {{1, bfInclude}, {3, bfExclude}},
         {{1, bfInclude}, {2, bfExclude}, {3, bfExclude}}, {{1, bfInclude}, {3, bfExclude}}},
    };
    const auto budget = [](const Filters& specs) {
        TBudget b;
        for (const TFilterSpec& s : specs) {
            TBudgetFilter f;
            f.SetId(900 + s.entry);
            f.budgetId = 500;
            f.entryId = s.entry;
            f.mode = s.mode;
            f.kind = bfCategory;
            b.filters.push_back(f);
        }
        return b;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TBudget mine = budget(k.edited);
        mine.TakeStoredChanges(budget(loaded), budget(k.stored));
        Filters got;
        for (const TBudgetFilter& f : mine.filters)
            got.push_back({f.entryId, f.mode});
        EXPECT_EQ(got, k.expected);
    }
}

// The store's text ids are taken, whatever the edit holds (an edit that cleared them,
// or another writer's text entry made for a text that was empty when loaded).
TEST(StoredChanges, TextIdsAreTheStoredOnes)
{
    TTransaction was, mine, now;
    was.descriptionId = mine.descriptionId = 0;
    now.descriptionId = 77;
    was.commentId = 12;
    mine.commentId = 0;
    now.commentId = 12;
    now.description = u"typed there";
    mine.TakeStoredChanges(was, now);
    EXPECT_EQ(mine.descriptionId, 77u);
    EXPECT_EQ(mine.commentId, 12u);
    EXPECT_EQ(mine.description, u"typed there");
}

// Another class, or an entry of another class stored under the id: nothing is taken.
TEST(StoredChanges, OtherClassesAreLeftAlone)
{
    TTransaction was, mine;
    TScheduledTransaction now;
    was.sourceAmount = mine.sourceAmount = 60;
    now.sourceAmount = 70;
    mine.TakeStoredChanges(was, now);
    EXPECT_EQ(mine.sourceAmount, 60);
}

// The parts of a list keep the stored order, the edit's new parts after it; a part of
// key 0 is always a new one.
TEST(StoredChanges, PartsKeepTheStoredOrder)
{
    const auto key = [](int v) { return static_cast<uint64_t>(v < 0 ? 0 : v / 10); };
    const auto same = [](int a, int b) { return a == b; };
    const auto take = [](int& part, int was, int now) {
        if (part == was)
            part = now;
    };
    // Parts: key in the tens, value in the ones.
    EXPECT_EQ(TakeStoredParts<int>({10, 20, 30}, {31, 20, 10, -1, 40, -2}, {30, 22, 10, 50}, key, same, take),
              (std::vector<int>{31, 22, 10, 50, -1, 40, -2}));
}

// A split's lines one by one, known by their ids, each line field by field: a line the
// edit kept and another writer kept keeps the edit's fields and takes the other
// writer's; one another writer added stays in its stored place; a line the edit left
// that another writer removed goes; a line the edit changed that another writer
// removed comes back as a new line (no id) after the stored ones, as do the edit's new
// lines. The header is merged as every entry's.
TEST(StoredChanges, SplitLinesOneByOne)
{
    // A line: its id (0: new), amount and comment.
    struct TLineSpec {
        uint64_t id;
        double amount;
        std::u16string comment;
        bool operator==(const TLineSpec&) const = default;
    };
    using Lines = std::vector<TLineSpec>;
    struct Case {
        const char* name;
        Lines edited, stored, expected;
    };
    const Lines loaded = {{110, 1, u""}, {120, 2, u""}, {130, 3, u""}};
    const std::vector<Case> cases = {
        {"none changed", loaded, loaded, loaded},
        {"an amount changed there", loaded, {{110, 1, u""}, {120, 9, u""}, {130, 3, u""}},
         {{110, 1, u""}, {120, 9, u""}, {130, 3, u""}}},
        {"an amount changed here, the comment there", {{110, 1, u""}, {120, 8, u""}, {130, 3, u""}},
         {{110, 1, u""}, {120, 2, u"skimmed"}, {130, 3, u""}}, {{110, 1, u""}, {120, 8, u"skimmed"}, {130, 3, u""}}},
        {"an amount changed by both", {{110, 1, u""}, {120, 8, u""}, {130, 3, u""}},
         {{110, 1, u""}, {120, 9, u""}, {130, 3, u""}}, {{110, 1, u""}, {120, 8, u""}, {130, 3, u""}}},
        {"added there between", loaded, {{110, 1, u""}, {120, 2, u""}, {125, 7, u""}, {130, 3, u""}},
         {{110, 1, u""}, {120, 2, u""}, {125, 7, u""}, {130, 3, u""}}},
        {"removed there, left here", loaded, {{110, 1, u""}, {130, 3, u""}}, {{110, 1, u""}, {130, 3, u""}}},
        {"removed there, changed here: a new line after the stored ones", {{110, 1, u""}, {120, 8, u""}, {130, 3, u""}},
         {{110, 1, u""}, {130, 3, u""}}, {{110, 1, u""}, {130, 3, u""}, {0, 8, u""}}},
        {"removed here, changed there", {{110, 1, u""}, {130, 3, u""}}, {{110, 1, u""}, {120, 9, u""}, {130, 3, u""}},
         {{110, 1, u""}, {130, 3, u""}}},
        {"added here", {{110, 1, u""}, {120, 2, u""}, {130, 3, u""}, {0, 5, u""}}, {{110, 1, u""}, {120, 9, u""}, {130, 3, u""}},
         {{110, 1, u""}, {120, 9, u""}, {130, 3, u""}, {0, 5, u""}}},
    };
    const auto split = [](const Lines& specs, const std::u16string& description) {
        TSplit s;
        s.SetId(500);
        s.description = description;
        for (const TLineSpec& spec : specs) {
            TTransaction line;
            line.SetId(spec.id);
            line.parentId = 500;
            line.sourceAccountId = 3;
            line.sourceAmount = spec.amount;
            line.comment = spec.comment;
            s.lines.push_back(line);
        }
        return s;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TSplit mine = split(k.edited, u"Market");
        mine.TakeStoredChanges(split(loaded, u"Market"), split(k.stored, u"Corner shop"));
        Lines got;
        for (const TTransaction& line : mine.lines)
            got.push_back({line.Id(), line.sourceAmount, line.comment});
        EXPECT_EQ(got, k.expected);
        EXPECT_EQ(mine.description, u"Corner shop") << "the header left as loaded";
    }
}
