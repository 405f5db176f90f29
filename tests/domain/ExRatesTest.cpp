// The exchange-rate cache and the one operation that writes rates.
#include "tests/domain/DomainFixture.h"

using namespace domain_test;

namespace {

// Every test gets three new currencies; StoreRate writes a rate row directly and returns its id,
// and StoredRates counts the stored rows.
class ExRates : public DomainTest {
protected:
    // Currency ids are issued in ascending order: a < b < c.
    uint64_t a = Currency(u"A"), b = Currency(u"B"), c = Currency(u"C");

    // Stores the row as given, without SetExRate's one-row-per-pair handling, so cases can set up
    // several rows or reversed rows for a pair.
    uint64_t StoreRate(uint64_t from, uint64_t to, double rate, int32_t day)
    {
        TExRate r;
        r.fromCurrencyId = from;
        r.toCurrencyId = to;
        r.rate = rate;
        r.date = day;
        return Store(r);
    }

    size_t StoredRates()
    {
        std::vector<TExRate> rates;
        db.GetExRates(rates, false);
        return rates.size();
    }
};

} // namespace

TEST_F(ExRates, ConversionTable)
{
    struct Case {
        const char* name;
        uint64_t storeFrom, storeTo;
        double stored;
        double forward; // a to b
        double backward;
    };
    // A rate stored from b to a is read inverted from a to b: 4.0 gives 0.25. A zero rate reads as
    // 0 only when it is stored from a to b and read from a to b; every other reading of a zero
    // rate is 1.0.
    const Case cases[] = {
        {"stored in order", a, b, 2.0, 2.0, 0.5},
        {"stored reversed by another copy", b, a, 4.0, 0.25, 4.0},
        {"a zero rate in order", a, b, 0.0, 0.0, 1.0},
        {"a zero rate reversed", b, a, 0.0, 1.0, 1.0},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.name);
        const uint64_t id = StoreRate(x.storeFrom, x.storeTo, x.stored, kToday);
        db.RebuildExRateCache();
        EXPECT_DOUBLE_EQ(db.GetExRate(a, b), x.forward);
        EXPECT_DOUBLE_EQ(db.GetExRate(b, a), x.backward);
        // The row is removed before the next case, so only one rate is stored at a time.
        db.RemoveExRate(id, TExRate());
    }
    // With no rows left the rate is 1.0, as it is for the pair of id 0 and for a currency with
    // itself.
    db.RebuildExRateCache();
    EXPECT_EQ(db.GetExRate(a, b), 1.0) << "no rate";
    EXPECT_EQ(db.GetExRate(0, 0), 1.0);
    EXPECT_EQ(db.GetExRate(c, c), 1.0);
}

TEST_F(ExRates, TheLatestDayWinsThenTheLargestId)
{
    StoreRate(a, b, 3.0, kToday);
    StoreRate(a, b, 5.0, kToday - 10); // a later id, an earlier day
    // The later day beats the larger id: 3.0, not 5.0.
    db.RebuildExRateCache();
    EXPECT_EQ(db.GetExRate(a, b), 3.0);
    StoreRate(b, a, 0.125, kToday); // same day, larger id: 8.0 from a to b
    db.RebuildExRateCache();
    EXPECT_EQ(db.GetExRate(a, b), 8.0);
}

TEST_F(ExRates, SetKeepsOneRatePerPairAndRebuilds)
{
    // The pair is stored from the smaller currency id to the larger with the rate inverted: 4.0
    // from b to a becomes 0.25 from a to b, dated today.
    EXPECT_TRUE(db.SetExRate(b, a, 4.0));
    std::vector<TExRate> rates;
    db.GetExRates(rates, false);
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].fromCurrencyId, a);
    EXPECT_EQ(rates[0].toCurrencyId, b);
    EXPECT_EQ(rates[0].rate, 0.25);
    EXPECT_EQ(rates[0].date, kToday);
    EXPECT_EQ(db.GetExRate(b, a), 4.0);

    const uint64_t first = rates[0].Id();
    StoreRate(b, a, 9.0, kToday - 3);
    StoreRate(a, b, 7.0, kToday - 2);
    // Of three rows for the pair, SetExRate keeps only the oldest and gives it the new rate.
    EXPECT_TRUE(db.SetExRate(a, b, 1.5));
    db.GetExRates(rates, false);
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].Id(), first) << "the smallest id is kept";
    EXPECT_EQ(db.GetExRate(a, b), 1.5);

    // Zero, negative and same-currency rates are refused and store nothing.
    for (double bad : {0.0, -1.0}) {
        EXPECT_FALSE(db.SetExRate(a, c, bad));
    }
    EXPECT_FALSE(db.SetExRate(a, a, 2.0));
    EXPECT_EQ(StoredRates(), 1u);
    EXPECT_EQ(db.GetExRate(a, c), 1.0);
}

TEST_F(ExRates, SetReportsARefusedStore)
{
    // Another user's read-only rate cannot be replaced or removed by user 1.
    StoreRate(a, b, 2.0, kToday - 1);
    const uint64_t locked = [&] {
        TExRate r;
        r.fromCurrencyId = a;
        r.toCurrencyId = b;
        r.rate = 3.0;
        r.date = kToday - 5;
        return Store(r, {.owner = 2, .readOnly = 1});
    }();
    // User 1 cannot remove user 2's read-only row, so SetExRate returns false, yet the new rate of
    // 6.0 is expected in the cache.
    db.SetCurrentUser(1);
    EXPECT_FALSE(db.SetExRate(a, b, 6.0)) << "the second rate could not be removed";
    EXPECT_NE(db.FindEntry(locked, kPartRates), nullptr);
    EXPECT_EQ(db.GetExRate(a, b), 6.0) << "the cache holds what was stored";
}

TEST_F(ExRates, AccountsConvertThroughTheirCurrencies)
{
    // Each account converts through its currency: 2.0 from A to B, 0.5 back, and 1.0 within one
    // currency and for unknown account ids.
    db.SetExRate(a, b, 2.0);
    const uint64_t inA = Account(u"In A", a);
    const uint64_t inB = Account(u"In B", b);
    const uint64_t alsoA = Account(u"Also A", a);
    EXPECT_EQ(db.GetAccountsExRate(inA, inB), 2.0);
    EXPECT_EQ(db.GetAccountsExRate(inB, inA), 0.5);
    EXPECT_EQ(db.GetAccountsExRate(inA, alsoA), 1.0);
    EXPECT_EQ(db.GetAccountsExRate(12345, 67890), 1.0);
}

TEST_F(ExRates, TheCacheFollowsEveryChangeOfTheRates)
{
    // Rates that come and go by undo, redo or a plain removal change the conversion
    // at once, without a rebuild.
    db.BeginUndoStep(ukEdit);
    ASSERT_TRUE(db.SetExRate(a, b, 2.0));
    db.BeginUndoStep(ukEdit);
    ASSERT_TRUE(db.SetExRate(a, b, 3.0));
    // The first undo takes back the 3.0 step and the second the 2.0 one; redo restores 2.0, which
    // reads inverted from b to a as 0.5.
    db.Undo();
    EXPECT_EQ(db.GetExRate(a, b), 2.0);
    db.Undo();
    EXPECT_EQ(db.GetExRate(a, b), 1.0);
    db.Redo();
    EXPECT_EQ(db.GetExRate(b, a), 0.5);
    const uint64_t older = StoreRate(a, c, 4.0, kToday - 3);
    const uint64_t newer = StoreRate(c, a, 0.125, kToday);
    // Today's row beats the one from three days before: 1 / 0.125 = 8.0.
    EXPECT_EQ(db.GetExRate(a, c), 8.0);
    db.RemoveExRate(newer, TExRate());
    EXPECT_EQ(db.GetExRate(a, c), 4.0);
    db.RemoveExRate(older, TExRate());
    EXPECT_EQ(db.GetExRate(a, c), 1.0);
    // Removing the pair's last row drops its cache entry instead of leaving one of 1.0.
    EXPECT_TRUE(db.ExRateCache.find({a, c}) == db.ExRateCache.end());
}
