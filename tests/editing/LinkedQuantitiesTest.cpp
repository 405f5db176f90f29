// The core of the three linked quantities: the order of the edits and what is worked
// out, with the rules of the amounts block, the second currency and the transfer.
#include "editing/LinkedQuantities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LinkedQuantities, TheQuantityEditedLongestAgoIsRecomputed)
{
    struct Case {
        std::array<int, 3> start;
        std::vector<int> edits;
        std::vector<int> recomputed;
        std::array<int, 3> end;
    };
    const Case cases[] = {
        // An expense filled with quantity 1: amount -> price, price -> amount, quantity -> amount.
        {{2, 0, 1}, {2}, {0}, {0, 1, 2}},
        {{2, 0, 1}, {0}, {2}, {2, 1, 0}},
        {{2, 0, 1}, {1}, {2}, {2, 0, 1}},
        // Another quantity: amount -> quantity.
        {{2, 1, 0}, {2}, {1}, {1, 0, 2}},
        // The second currency: two edits of the amount both recompute the base amount,
        // then the rate too, and only the base amount brings the amount back.
        {{0, 2, 1}, {0, 0, 1, 2}, {2, 2, 2, 0}, {0, 1, 2}},
        // A code edited again stays at the back; an unknown code changes nothing.
        {{0, 1, 2}, {2, 2, 7}, {0, 0, 0}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        TLinkedQuantities q({}, c.start);
        std::vector<int> seen;
        for (int e : c.edits)
            seen.push_back(q.Edited(e));
        EXPECT_EQ(seen, c.recomputed);
        EXPECT_EQ(q.Order(), c.end);
    }
}

TEST(LinkedQuantities, WorkedOutWithoutDividingByZero)
{
    const TLinkedRule amounts{0, 1, 2, true, 1.0};     // price x quantity = amount
    const TLinkedRule currency{2, 1, 0, false, 0.0};   // base x rate = second amount
    const TLinkedRule transfer{0, 1, 2, true, 1.0};    // from x rate = to
    struct Case {
        const char* what;
        TLinkedRule rule;
        int code;
        std::array<double, 3> values;
        double expected;
    };
    const Case cases[] = {
        {"price from amount and quantity", amounts, 0, {0, 2, 10}, 5},
        {"price with quantity 0", amounts, 0, {9, 0, 10}, 0},
        {"quantity from amount and price", amounts, 1, {6, 0, 18}, 3},
        {"quantity without a price", amounts, 1, {0, 4, 18}, 1},
        {"quantity without an amount", amounts, 1, {6, 4, 0}, 1},
        {"amount", amounts, 2, {6, 2, 0}, 12},
        {"rate of the second currency", currency, 1, {50, 0, 100}, 0.5},
        {"rate with a base of 0", currency, 1, {50, 3, 0}, 0},
        {"rate with an amount of 0", currency, 1, {0, 3, 100}, 0},
        {"base from the amount", currency, 2, {60, 0.5, 0}, 120},
        {"base with a rate of 0", currency, 2, {60, 0, 0}, 0},
        {"arriving amount", transfer, 2, {100, 0.5, 0}, 50},
        {"rate of a negative leaving amount", transfer, 1, {-100, 3, 50}, 1},
        {"leaving amount from the arriving one", transfer, 0, {0, 0.5, 60}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLinkedQuantities q(c.rule, {0, 1, 2});
        EXPECT_DOUBLE_EQ(q.Recompute(c.code, c.values), c.expected);
    }
}

} // namespace
