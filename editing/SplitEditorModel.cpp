#include "editing/SplitEditorModel.h"
#include "domain/KelboDB.h"
#include "services/Clamp.h"
#include "storage/StoredCopy.h"

#include <algorithm>
#include <cmath>

using kelbo::TTransaction;

namespace {

constexpr double kTaxThreshold = 0.0001;

} // namespace

// ---- lines and rows ---------------------------------------------------------------------

TTransaction* TSplitEditorModel::LineOfRow(int row)
{
    return IsLineRow(row) ? &Split.lines[static_cast<size_t>(row - 1)] : nullptr;
}

const TTransaction* TSplitEditorModel::LineOfRow(int row) const
{
    return IsLineRow(row) ? &Split.lines[static_cast<size_t>(row - 1)] : nullptr;
}

// ---- loading and saving ----------------------------------------------------------------

bool TSplitEditorModel::Load(kelbo::TKelboDB& db, uint64_t splitId)
{
    const bool found = kelbo::LoadStoredCopy(db, splitId, kelbo::kSplitCode, kelbo::kPartDirectories, Split);
    if (found)
        SplitAccountId = Split.accountId;
    db.GetLinkedTransactions(Split.Id(), Split.lines, true);
    return found;
}

void TSplitEditorModel::MakeCopy(uint64_t userId)
{
    Split.SetId(0);
    Split.SetAccess(0, 0, userId);
    for (TTransaction& line : Split.lines) {
        line.SetId(0);
        line.SetAccess(0, 0, userId);
    }
}

void TSplitEditorModel::StartNew()
{
    TTransaction line;
    line.sourceAccountId = SplitAccountId;
    Split.lines.push_back(line);
}

void TSplitEditorModel::TakeOutTaxes()
{
    for (TTransaction& line : Split.lines)
        TakeOutTax(line);
    Loaded = Split;
}

void TSplitEditorModel::TakeStoredChanges(kelbo::TKelboDB& db, const kelbo::TSplit& loaded,
                                          const kelbo::TSplit& edited, kelbo::TSplit& split)
{
    if (split.Id() == 0 || loaded.Id() != split.Id())
        return;
    kelbo::TSplit stored;
    if (!kelbo::LoadStoredCopy(db, split.Id(), kelbo::kSplitCode, kelbo::kPartDirectories, stored))
        return; // removed meanwhile: the save stores it again as the user has it
    db.GetLinkedTransactions(stored.Id(), stored.lines, true);
    const auto byId = [](const kelbo::TTransactions& lines, uint64_t id) -> const TTransaction* {
        if (id == 0)
            return nullptr;
        const auto at = std::find_if(lines.begin(), lines.end(), [id](const TTransaction& t) { return t.Id() == id; });
        return at == lines.end() ? nullptr : &*at;
    };
    // The lines still stored keep their ids and come first, in the stored order (their
    // ids'); the lines to be added anew follow them, so that the save keeps those ids
    // (it gives every line a new id when a new one stands before a kept one).
    kelbo::TTransactions kept, added;
    for (size_t i = 0; i < split.lines.size() && i < edited.lines.size(); ++i) {
        const TTransaction& line = edited.lines[i];
        const TTransaction* before = byId(loaded.lines, line.Id());
        const TTransaction* now = byId(stored.lines, line.Id());
        if (before && kelbo::SameContent(line, *before)) {
            // Left as loaded: as stored now, or gone with another writer's removal.
            if (now)
                kept.push_back(*now);
        } else if (before && now) {
            kept.push_back(split.lines[i]); // changed by the user
        } else {
            // The user's new line, or one the user changed that another writer removed
            // meanwhile: added under a new id of its own.
            added.push_back(split.lines[i]);
            added.back().SetId(0);
        }
    }
    // A line another writer added since the split was loaded stays, after the lines it
    // followed in the stored order.
    for (const TTransaction& line : stored.lines) {
        if (byId(loaded.lines, line.Id()))
            continue;
        const auto after = [&line](const TTransaction& t) { return t.Id() > line.Id(); };
        kept.insert(std::find_if(kept.begin(), kept.end(), after), line);
    }
    split.lines = std::move(kept);
    split.lines.insert(split.lines.end(), added.begin(), added.end());

    const auto take = [](const auto& editedField, const auto& loadedField, auto& field, const auto& storedField) {
        if (editedField == loadedField)
            field = storedField;
    };
    take(edited.status, loaded.status, split.status, stored.status);
    take(edited.date.value, loaded.date.value, split.date.value, stored.date.value);
    take(edited.timeOfDay, loaded.timeOfDay, split.timeOfDay, stored.timeOfDay);
    take(edited.accountId, loaded.accountId, split.accountId, stored.accountId);
    take(edited.description, loaded.description, split.description, stored.description);
    take(edited.comment, loaded.comment, split.comment, stored.comment);
    take(edited.customText1, loaded.customText1, split.customText1, stored.customText1);
    take(edited.customText3, loaded.customText3, split.customText3, stored.customText3);
    take(edited.customCheck, loaded.customCheck, split.customCheck, stored.customCheck);
    take(edited.files, loaded.files, split.files, stored.files);
    if (edited.ReadOnly() == loaded.ReadOnly() && edited.Hidden() == loaded.Hidden() &&
        edited.Owner() == loaded.Owner())
        split.SetAccess(stored.ReadOnly(), stored.Hidden(), stored.Owner());
}

bool TSplitEditorModel::LeftAsLoaded() const
{
    if (!kelbo::SameContent(Split, Loaded) || Split.lines.size() != Loaded.lines.size())
        return false;
    for (size_t i = 0; i < Split.lines.size(); ++i)
        if (!kelbo::SameContent(Split.lines[i], Loaded.lines[i]))
            return false;
    return true;
}

kelbo::TSplit TSplitEditorModel::ForSave() const
{
    kelbo::TSplit split = Split;
    for (TTransaction& line : split.lines)
        PutBackTax(line);
    return split;
}

bool TSplitEditorModel::MayChange(kelbo::TKelboDB& db) const
{
    if (Split.Id() != 0 && db.IsSplitIdReadOnly(Split.Id()))
        return false;
    auto accountBlocked = [&db](uint64_t id) { return db.IsAccountIdReadOnly(id) || db.IsAccountIdHidden(id); };
    if (accountBlocked(SplitAccountId))
        return false;
    for (const TTransaction& line : Split.lines)
        if (accountBlocked(line.sourceAccountId) || accountBlocked(line.targetAccountId) ||
            db.IsAnyCategoryReadOnly(line.tags))
            return false;
    return true;
}

// ---- kinds, amounts and totals ---------------------------------------------------------

int TSplitEditorModel::KindOf(const TTransaction& line)
{
    if (line.sourceAccountId != 0 && line.targetAccountId != 0)
        return lkTransfer;
    // A line with neither account counts as an expense line.
    return line.sourceAccountId == 0 && line.targetAccountId != 0 ? lkIncome : lkExpense;
}

void TSplitEditorModel::TakeOutTax(TTransaction& line)
{
    if (std::fabs(line.tax) <= kTaxThreshold)
        return;
    (line.targetAccountId != 0 ? line.targetAmount : line.sourceAmount) -= line.tax;
}

void TSplitEditorModel::PutBackTax(TTransaction& line)
{
    if (std::fabs(line.tax) <= kTaxThreshold)
        return;
    (line.targetAccountId != 0 ? line.targetAmount : line.sourceAmount) += line.tax;
}

double TSplitEditorModel::OwnAmount(const TTransaction& line) const
{
    return line.sourceAccountId == SplitAccountId ? line.sourceAmount : line.targetAmount;
}

double& TSplitEditorModel::TypedAmount(TTransaction& line)
{
    return line.sourceAccountId == 0 ? line.targetAmount : line.sourceAmount;
}

double TSplitEditorModel::NetAmount() const
{
    double net = 0;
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
    if (line.targetAccountId == 0) {
        // expense -> income
        line.targetAccountId = SplitAccountId;
        line.sourceAccountId = 0;
        line.targetAmount = line.sourceAmount;
        line.sourceAmount = 0;
    } else if (line.sourceAccountId == 0) {
        // income -> transfer between the split's account and itself
        line.sourceAccountId = SplitAccountId;
        line.targetAccountId = SplitAccountId;
        line.sourceAmount = line.targetAmount;
    } else {
        // transfer -> expense
        line.targetAccountId = 0;
        line.sourceAccountId = SplitAccountId;
        line.targetAmount = 0;
    }
}

TTransaction TSplitEditorModel::NewLine() const
{
    TTransaction line;
    if (!Split.lines.empty()) {
        line.sourceAccountId = Split.lines.back().sourceAccountId;
        line.targetAccountId = Split.lines.back().targetAccountId;
    } else {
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
    if (t.sourceAccountId != 0)
        t.sourceAccountId = SplitAccountId;
    if (t.targetAccountId != 0)
        t.targetAccountId = SplitAccountId;
    return t;
}

bool TSplitEditorModel::ApplyTaxRate(double rate)
{
    const double r = ClampDouble(rate, -1.0, 1.0);
    if (!std::isfinite(r))
        return false;
    for (TTransaction& line : Split.lines) {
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
    lastEdited_.erase(std::remove(lastEdited_.begin(), lastEdited_.end(), kind), lastEdited_.end());
    lastEdited_.push_back(kind);
    TTransaction& line = Split.lines[static_cast<size_t>(lineIndex)];
    double& amount = TypedAmount(line);
    switch (lastEdited_.front()) {
    case lvQuantity: {
        double quantity = price > 0 ? amount / price : 1.0;
        if (quantity == 0)
            quantity = 1.0;
        if (!std::isfinite(quantity))
            return result;
        line.quantity = quantity;
        result = TRecomputed{lvQuantity, quantity, false};
        break;
    }
    case lvAmount: {
        const double value = price * line.quantity;
        if (!std::isfinite(value))
            return result;
        amount = value;
        result = TRecomputed{lvAmount, value, false};
        break;
    }
    case lvPrice:
    default:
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
    if (!std::isfinite(value))
        return false;
    line.quantity = value;
    return true;
}

bool TSplitEditorModel::SetAmount(TTransaction& line, double value)
{
    if (!std::isfinite(value))
        return false;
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
