/*
 * Implements the split editor's model. Load fills Split and its lines from the store, and
 * TakeOutTaxes then strips each line's tax from the side that carries it and snapshots the result
 * into Loaded. Edits then work on those net amounts in place. ForSave and GrossAmount put the
 * taxes back on copies only, so the model's own lines stay net. LeftAsLoaded compares Split with
 * Loaded, and TakeStoredChanges merges another writer's stored changes into a ForSave result. The
 * linked-value recomputation keeps, per model, the order in which price, quantity and amount were
 * last edited.
 */
#include "editing/SplitEditorModel.h"
#include "domain/KelboDB.h"
#include "services/Clamp.h"
#include "storage/StoredCopy.h"

#include <algorithm>
#include <cmath>

using kelbo::TTransaction;

namespace {

// TakeOutTax and PutBackTax both treat a tax at or below this in absolute value as none, so both
// directions skip the same lines and a tiny tax never shifts an amount one way without the other.
constexpr double kTaxThreshold = 0.0001;

} // namespace

// ---- lines and rows ---------------------------------------------------------------------

TTransaction* TSplitEditorModel::LineOfRow(int row)
{
    // Row 1 maps to index 0. The header row 0 and the totals row LineCount + 1 fail IsLineRow and
    // give null, so no out-of-range index is ever formed.
    return IsLineRow(row) ? &Split.lines[static_cast<size_t>(row - 1)] : nullptr;
}

const TTransaction* TSplitEditorModel::LineOfRow(int row) const
{
    return IsLineRow(row) ? &Split.lines[static_cast<size_t>(row - 1)] : nullptr;
}

// ---- loading and saving ----------------------------------------------------------------

bool TSplitEditorModel::Load(kelbo::TKelboDB& db, uint64_t splitId)
{
    // SplitAccountId changes only when a stored split was found; otherwise it keeps its previous
    // value.
    const bool found = kelbo::LoadStoredCopy(db, splitId, kelbo::kSplitCode, kelbo::kPartDirectories, Split);
    if (found)
        SplitAccountId = Split.accountId;
    // The lines are read by the id that Split holds after the header load.
    db.GetLinkedTransactions(Split.Id(), Split.lines, true);
    return found;
}

void TSplitEditorModel::MakeCopy(uint64_t userId)
{
    // Clearing the id on the split and on each line makes the save store them as new entries, not
    // over the originals; each gets cleared access values with the given user.
    Split.SetId(0);
    Split.SetAccess(0, 0, userId);
    for (TTransaction& line : Split.lines) {
        line.SetId(0);
        line.SetAccess(0, 0, userId);
    }
}

void TSplitEditorModel::StartNew()
{
    // A default line has no target account, so with the split's account as its source KindOf
    // counts it as an expense.
    TTransaction line;
    line.sourceAccountId = SplitAccountId;
    Split.lines.push_back(line);
}

void TSplitEditorModel::TakeOutTaxes()
{
    for (TTransaction& line : Split.lines)
        TakeOutTax(line);
    // The snapshot is taken after the taxes are out, so LeftAsLoaded compares net against net; a
    // snapshot taken before would make every taxed line look changed.
    Loaded = Split;
}

void TSplitEditorModel::TakeStoredChanges(kelbo::TKelboDB& db, const kelbo::TSplit& loaded, kelbo::TSplit& split)
{
    // Only a stored split whose id still matches the one loaded is merged; a new split or a copy
    // (id 0) has nothing stored to take changes from.
    if (split.Id() == 0 || loaded.Id() != split.Id())
        return;
    kelbo::TSplit stored;
    if (!kelbo::LoadStoredCopy(db, split.Id(), kelbo::kSplitCode, kelbo::kPartDirectories, stored))
        return; // removed meanwhile: the save stores it again as the user has it
    db.GetLinkedTransactions(stored.Id(), stored.lines, true);
    // The lines as loaded with their taxes put back as ForSave puts them back, so that
    // a field the user left is, byte for byte, the field as loaded.
    kelbo::TSplit asLoaded = loaded;
    for (TTransaction& line : asLoaded.lines)
        PutBackTax(line);
    // TSplit::TakeStoredChanges weighs the user's split against both the gross as-loaded copy and
    // the freshly stored one.
    split.TakeStoredChanges(asLoaded, stored);
}

bool TSplitEditorModel::LeftAsLoaded() const
{
    // The header and the line count are checked first, so the loop never indexes past Loaded's
    // lines. Lines are compared by position, so a reorder counts as a change.
    if (!kelbo::SameContent(Split, Loaded) || Split.lines.size() != Loaded.lines.size())
        return false;
    for (size_t i = 0; i < Split.lines.size(); ++i)
        if (!kelbo::SameContent(Split.lines[i], Loaded.lines[i]))
            return false;
    return true;
}

kelbo::TSplit TSplitEditorModel::ForSave() const
{
    // Only the copy gets its taxes back, so calling ForSave twice never adds a tax twice.
    kelbo::TSplit split = Split;
    for (TTransaction& line : split.lines)
        PutBackTax(line);
    return split;
}

bool TSplitEditorModel::MayChange(kelbo::TKelboDB& db) const
{
    // A split not yet stored (id 0) skips the split check; only its accounts and categories are
    // tested.
    if (Split.Id() != 0 && db.IsSplitIdReadOnly(Split.Id()))
        return false;
    auto accountBlocked = [&db](uint64_t id) { return db.IsAccountIdReadOnly(id) || db.IsAccountIdHidden(id); };
    if (accountBlocked(SplitAccountId))
        return false;
    // A single line with a blocked account on either side, or a read-only category, refuses the
    // whole split.
    for (const TTransaction& line : Split.lines)
        if (accountBlocked(line.sourceAccountId) || accountBlocked(line.targetAccountId) ||
            db.IsAnyCategoryReadOnly(line.tags))
            return false;
    return true;
}

// ---- kinds, amounts and totals ---------------------------------------------------------

int TSplitEditorModel::KindOf(const TTransaction& line)
{
    // Example: source 5 and target 7 is a transfer; source 0 and target 7 is income; source 5 and
    // target 0, or 0 and 0, fall to expense.
    if (line.sourceAccountId != 0 && line.targetAccountId != 0)
        return lkTransfer;
    // A line with neither account counts as an expense line.
    return line.sourceAccountId == 0 && line.targetAccountId != 0 ? lkIncome : lkExpense;
}

void TSplitEditorModel::TakeOutTax(TTransaction& line)
{
    // Taxes within kTaxThreshold of zero are skipped. Otherwise the tax comes off the target
    // amount whenever a target account is set, so a transfer loses it on its target side, else off
    // the source amount. Example: target account 7, target amount 110 and tax 10 leave 100.
    if (std::fabs(line.tax) <= kTaxThreshold)
        return;
    (line.targetAccountId != 0 ? line.targetAmount : line.sourceAmount) -= line.tax;
}

void TSplitEditorModel::PutBackTax(TTransaction& line)
{
    // Mirrors TakeOutTax with the same threshold and the same choice of side, so the side that
    // lost a tax on loading is the one that gets it back.
    if (std::fabs(line.tax) <= kTaxThreshold)
        return;
    (line.targetAccountId != 0 ? line.targetAmount : line.sourceAmount) += line.tax;
}

double TSplitEditorModel::OwnAmount(const TTransaction& line) const
{
    // A line whose source is not the split's account shows its target amount, whichever account
    // that target is.
    return line.sourceAccountId == SplitAccountId ? line.sourceAmount : line.targetAmount;
}

double& TSplitEditorModel::TypedAmount(TTransaction& line)
{
    // Returns a reference so callers write straight into the line. An income line (no source)
    // takes the amount on its target side; every other line, transfers included, takes it on its
    // source side.
    return line.sourceAccountId == 0 ? line.targetAmount : line.sourceAmount;
}

double TSplitEditorModel::NetAmount() const
{
    double net = 0;
    // Both sides are tested independently. A transfer from the split's account to itself subtracts
    // its source amount and adds its target amount, so equal amounts net to zero; a line on
    // neither side adds nothing.
    for (const TTransaction& line : Split.lines) {
        if (line.sourceAccountId == SplitAccountId)
            net -= line.sourceAmount;
        if (line.targetAccountId == SplitAccountId)
            net += line.targetAmount;
    }
    return net;
}

double TSplitEditorModel::TaxTotal() const
{
    double total = 0;
    for (const TTransaction& line : Split.lines)
        total += line.tax;
    return total;
}

double TSplitEditorModel::GrossAmount() const
{
    double gross = 0;
    // Each line is taken by value, so PutBackTax changes a copy and the model keeps its net
    // amounts. Example: an expense from the split's account with net 100 and tax 10 gives -110.
    for (TTransaction line : Split.lines) {
        PutBackTax(line);
        if (line.sourceAccountId == SplitAccountId)
            gross -= line.sourceAmount;
        if (line.targetAccountId == SplitAccountId)
            gross += line.targetAmount;
    }
    return gross;
}

// ---- changes of lines ----------------------------------------------------------------

void TSplitEditorModel::ChangeAccount(uint64_t newAccountId)
{
    // The old account is kept to tell which side of a transfer held it. A line without a source
    // takes the new account as its target, a line without a target takes it as its source, and in
    // a transfer the target moves if it held the old account, else the source moves.
    const uint64_t old = SplitAccountId;
    SplitAccountId = newAccountId;
    for (TTransaction& line : Split.lines) {
        if (line.sourceAccountId == 0)
            line.targetAccountId = newAccountId;
        else if (line.targetAccountId == 0)
            line.sourceAccountId = newAccountId;
        else if (line.targetAccountId == old)
            line.targetAccountId = newAccountId;
        else
            line.sourceAccountId = newAccountId;
    }
}

void TSplitEditorModel::CycleKind(int lineIndex)
{
    if (lineIndex < 0 || lineIndex >= LineCount())
        return;
    TTransaction& line = Split.lines[static_cast<size_t>(lineIndex)];
    // The target is tested first, so a line with neither account is treated as an expense here, as
    // in KindOf, and becomes income.
    if (line.targetAccountId == 0) {
        // expense -> income
        line.targetAccountId = SplitAccountId;
        line.sourceAccountId = 0;
        // The amount moves from the source side to the target side, so the income shows what the
        // expense showed.
        line.targetAmount = line.sourceAmount;
        line.sourceAmount = 0;
    } else if (line.sourceAccountId == 0) {
        // income -> transfer between the split's account and itself
        line.sourceAccountId = SplitAccountId;
        line.targetAccountId = SplitAccountId;
        // Both sides become the split's account and the source copies the target amount, which
        // stays. Example: an income of 50 becomes a transfer of 50 out and 50 in, which nets to
        // zero in NetAmount.
        line.sourceAmount = line.targetAmount;
    } else {
        // transfer -> expense
        line.targetAccountId = 0;
        line.sourceAccountId = SplitAccountId;
        // The source amount the transfer carried becomes the expense amount, and the target side
        // is cleared.
        line.targetAmount = 0;
    }
}

TTransaction TSplitEditorModel::NewLine() const
{
    TTransaction line;
    if (!Split.lines.empty()) {
        // Copying the last line's two accounts gives the new line that line's kind; its amounts
        // stay at their defaults.
        line.sourceAccountId = Split.lines.back().sourceAccountId;
        line.targetAccountId = Split.lines.back().targetAccountId;
    } else {
        // With no lines yet, the split's account as the source makes an expense line.
        line.sourceAccountId = SplitAccountId;
    }
    return line;
}

TTransaction TSplitEditorModel::LineFrom(TTransaction t) const
{
    t.parentId = 0;
    t.loanId = 0;
    t.currencyId = 0;
    t.currencyAmount = 0;
    t.ClearTextIds();
    t.files.clear();
    t.scheduledId = 0;
    t.occurrence = 0;
    // Only sides that are set move, so the source transaction's kind per KindOf is kept; a
    // transfer becomes one from the split's account to itself.
    if (t.sourceAccountId != 0)
        t.sourceAccountId = SplitAccountId;
    if (t.targetAccountId != 0)
        t.targetAccountId = SplitAccountId;
    return t;
}

bool TSplitEditorModel::ApplyTaxRate(double rate)
{
    // The rate is clamped and then checked before any line is touched, so a refused rate leaves
    // every tax as it was.
    const double r = ClampDouble(rate, -1.0, 1.0);
    if (!std::isfinite(r))
        return false;
    for (TTransaction& line : Split.lines) {
        // The tax is a share of the amount as the editor holds it, net of any tax already taken
        // out. Example: rate 0.2 on a target amount of 100 gives a tax of 20.
        const double tax = r * (line.targetAccountId != 0 ? line.targetAmount : line.sourceAmount);
        if (std::isfinite(tax))
            line.tax = tax;
    }
    return true;
}

void TSplitEditorModel::SetAllChecks(uint8_t value)
{
    for (TTransaction& line : Split.lines)
        line.customCheck = value;
}

// ---- the linked values -----------------------------------------------------------------

void TSplitEditorModel::ResetLastEdited(const TTransaction& line)
{
    // The comparison is exact. Example: with quantity 1 the order is amount, price, quantity;
    // editing the price moves it last and leaves amount first, so RecomputeLineValues works the
    // amount out as price x quantity.
    if (line.quantity == 1.0)
        lastEdited_ = {lvAmount, lvPrice, lvQuantity};
    else
        lastEdited_ = {lvAmount, lvQuantity, lvPrice};
}

TSplitEditorModel::TRecomputed TSplitEditorModel::RecomputeLineValues(int lineIndex, int kind, double price)
{
    TRecomputed result;
    if (lineIndex < 0 || lineIndex >= LineCount())
        return result;
    // Erasing every copy of the kind before appending it moves it to the back without duplicating
    // it; the push also guarantees the order is not empty for front() below.
    lastEdited_.erase(std::remove(lastEdited_.begin(), lastEdited_.end(), kind), lastEdited_.end());
    lastEdited_.push_back(kind);
    TTransaction& line = Split.lines[static_cast<size_t>(lineIndex)];
    double& amount = TypedAmount(line);
    // The front of the order, the value edited least recently, is the one recomputed. A kind that
    // is none of the three, possible through SetLastEdited, falls to the price case.
    switch (lastEdited_.front()) {
    case lvQuantity: {
        // Without a positive price the quantity falls back to 1, and a zero result (amount 0) also
        // becomes 1. Example: amount 50 and price 20 give a quantity of 2.5.
        double quantity = price > 0 ? amount / price : 1.0;
        if (quantity == 0)
            quantity = 1.0;
        // An infinite or NaN quantity leaves the line untouched and returns the default result
        // with kind -1.
        if (!std::isfinite(quantity))
            return result;
        line.quantity = quantity;
        result = TRecomputed{lvQuantity, quantity, false};
        break;
    }
    case lvAmount: {
        // The price comes from the caller because the line stores none; the product goes to the
        // side TypedAmount picks.
        const double value = price * line.quantity;
        if (!std::isfinite(value))
            return result;
        amount = value;
        result = TRecomputed{lvAmount, value, false};
        break;
    }
    case lvPrice:
    default:
        // A quantity of zero or less cannot divide, so the result carries kind lvPrice with empty
        // set instead of a value.
        if (line.quantity > 0) {
            const double value = amount / line.quantity;
            if (!std::isfinite(value))
                return result;
            result = TRecomputed{lvPrice, value, false};
        } else {
            result = TRecomputed{lvPrice, 0, true};
        }
        break;
    }
    return result;
}

bool TSplitEditorModel::SetQuantity(TTransaction& line, double value)
{
    // A rejected value leaves the field unchanged and returns false; SetAmount and SetTax follow
    // the same rule.
    if (!std::isfinite(value))
        return false;
    line.quantity = value;
    return true;
}

bool TSplitEditorModel::SetAmount(TTransaction& line, double value)
{
    if (!std::isfinite(value))
        return false;
    // The value is written through TypedAmount, so an income line's typed amount lands on its
    // target side.
    TypedAmount(line) = value;
    return true;
}

bool TSplitEditorModel::SetTax(TTransaction& line, double value)
{
    if (!std::isfinite(value))
        return false;
    line.tax = value;
    return true;
}
