#pragma once
// Three quantities that depend on each other as value x rate = product: price x
// quantity = amount (the amounts of a transaction), source amount x rate = target
// amount (a transfer), amount in the account's currency x rate = amount in a second
// currency. Each is shown in an edit; after the user edits one, the one edited longest
// ago is worked out again from the other two. The frames that show them keep the
// order of the edits here and write the recomputed value while they are busy, so that
// their own writes do not count as edits.
#include <array>

struct TLinkedRule {
    // The codes (0, 1, 2, each once) of the three roles.
    int valueCode = 0;
    int rateCode = 1;
    int productCode = 2;
    // The rate is product / value when the value is above 0 (and, with this flag, the
    // product too); otherwise it falls back to this.
    bool rateNeedsPositiveProduct = true;
    double rateFallback = 1.0;
};

class TLinkedQuantities {
public:
    TLinkedQuantities(TLinkedRule rule, std::array<int, 3> order) : rule_(rule), order_(order) {}

    // A fresh history of edits (each code once, least recently edited first).
    void Reset(std::array<int, 3> order) { order_ = order; }
    const std::array<int, 3>& Order() const { return order_; }
    // The user edited the quantity of the code: it moves to the back. Returns the code
    // of the quantity to work out again, the one that now stands first.
    int Edited(int code);
    // The quantity of the code worked out from the other two (values by code):
    // product = value x rate; value = product / rate (0 unless rate > 0); rate as the
    // rule says.
    double Recompute(int code, const std::array<double, 3>& values) const;
    const TLinkedRule& Rule() const { return rule_; }

private:
    TLinkedRule rule_;
    std::array<int, 3> order_;
};
