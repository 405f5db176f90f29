/*
 * Fills a database with reproducible sample data: the random generator is seeded first, so every
 * later choice follows from seed. Two currencies, five accounts, ten top categories with four
 * children each, and twelve tags are added inside one import undo step. Then the requested number
 * of transactions are added, each in its own add undo step, in date order over a span of days that
 * ends today. Finally the journal is emptied. The returned TGenerated holds the ids of the
 * accounts, categories and tags, and the first and last day of the span.
 */
#include "bench/support/Generator.h"

#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/rtl/Random.h"

#include <memory>

using namespace kelbo;

namespace bench {
namespace {

const char16_t* const kWords[] = {u"Grocery", u"store", u"Coffee", u"Rent", u"Fuel", u"station", u"Pharmacy",
                                  u"Books", u"Lunch", u"with", u"team", u"Electricity", u"bill", u"Internet",
                                  u"Gym", u"Cinema", u"tickets", u"Bakery", u"Market", u"Taxi", u"Train",
                                  u"Insurance", u"Salary", u"Bonus", u"Gift", u"for", u"Anna", u"Ben"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// Joins `words` random words with single spaces. A count of zero gives an empty text.
std::u16string Phrase(int words)
{
    std::u16string text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += u' ';
        text += kWords[rtl::Rand() % kWordCount];
    }
    return text;
}

// Moves the entry into a base-class pointer, adds it with the current stamp and returns its id.
template <class T>
uint64_t Store(TDataBase& db, T entry)
{
    std::unique_ptr<TBaseEntry> e = std::make_unique<T>(std::move(entry));
    return db.AddEntry(e, 0, CurrentStamp());
}

} // namespace

TGenerated Populate(TDataBase& db, size_t transactions, uint32_t seed)
{
    rtl::RandSeed(seed);
    TGenerated g;
    db.BeginUndoStep(ukImport);
    TCurrency eur;
    eur.SetCode(u"EUR");
    eur.name = u"Euro";
    eur.symbol = u"€";
    const uint64_t eurId = Store(db, eur);
    TCurrency usd;
    usd.SetCode(u"USD");
    usd.name = u"US Dollar";
    usd.symbol = u"$";
    const uint64_t usdId = Store(db, usd);
    const char16_t* accountNames[] = {u"Cash", u"Checking", u"Savings", u"Credit card", u"Travel (USD)"};
    for (int i = 0; i < 5; ++i) {
        TAccount a;
        a.name = accountNames[i];
        a.currencyId = i == 4 ? usdId : eurId;
        // The initial balances are 0, 1000, 2000, 3000 and 4000, in the order of the names.
        a.initialBalance = 1000.0 * i;
        g.accounts.push_back(Store(db, a));
    }
    for (int i = 0; i < 10; ++i) {
        TCategory top;
        top.name = Phrase(1);
        top.parentId = i < 7 ? 3 : 2;
        const uint64_t topId = Store(db, top);
        // The top category's id is followed by the ids of its four children, which gives 50 ids in
        // all.
        g.categories.push_back(topId);
        for (int k = 0; k < 4; ++k) {
            TCategory child;
            child.name = Phrase(2);
            child.parentId = topId;
            g.categories.push_back(Store(db, child));
        }
    }
    for (int i = 0; i < 12; ++i) {
        TCategory tag;
        tag.name = Phrase(1);
        tag.parentId = 5;
        g.tags.push_back(Store(db, tag));
    }
    db.DropUndoStep();

    const int32_t today = ADate::Today();
    // One day per 40 transactions, and never less than a year. 100,000 transactions span 2500
    // days; 10,000 would give 250, raised to 365.
    const int32_t span = static_cast<int32_t>(std::max<size_t>(365, transactions / 40));
    g.firstDay = static_cast<uint64_t>(today - span);
    g.lastDay = static_cast<uint64_t>(today);
    for (size_t n = 0; n < transactions; ++n) {
        db.BeginUndoStep(ukAdd);
        TTransaction t;
        // kind 0..6 (70%) takes money out of the account, 7..8 (20%) brings money into it, and 9
        // (10%) is a transfer to a second drawn account.
        const int kind = rtl::Rand() % 10;
        const uint64_t account = g.accounts[rtl::Rand() % g.accounts.size()];
        // Rand() % 20000 / 100 gives 0.00..199.99; adding 1 makes the range 1.00..200.99.
        const double amount = (rtl::Rand() % 20000) / 100.0 + 1;
        if (kind < 7) {
            t.sourceAccountId = account;
        } else if (kind < 9) {
            t.targetAccountId = account;
        } else {
            t.sourceAccountId = account;
            t.targetAccountId = g.accounts[rtl::Rand() % g.accounts.size()];
        }
        t.sourceAmount = t.targetAmount = amount;
        // n · span / transactions runs from 0 up to span − 1, so the dates rise with n and end the
        // day before today. With 100,000 transactions over 2500 days, n = 40 falls on the second
        // day.
        t.date = ADate(today - span + static_cast<int32_t>(n * span / transactions));
        // A random minute of the day (0..1439), in milliseconds.
        t.timeOfDay = static_cast<uint32_t>(rtl::Rand() % 1440) * 60000;
        t.status = rtl::Rand() % 8 == 0 ? tsUncleared : tsCleared;
        t.description = Phrase(1 + rtl::Rand() % 3);
        if (rtl::Rand() % 10 < 3)
            t.comment = Phrase(4);
        t.tags.categoryId = g.categories[rtl::Rand() % g.categories.size()];
        if (rtl::Rand() % 5 == 0)
            t.tags.tagIds.push_back(g.tags[rtl::Rand() % g.tags.size()]);
        db.AddTransaction(t);
        db.DropUndoStep();
    }
    // Clears the journal and asks the vector to release its capacity as well.
    db.journal.clear();
    db.journal.shrink_to_fit();
    return g;
}

} // namespace bench
