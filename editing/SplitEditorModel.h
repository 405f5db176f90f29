#pragma once
// The split editor's copy of one split transaction and the rules that work on it,
// without any control: loading (lines net of their tax), the kinds of lines and the
// account changes that keep them, the totals, the three linked values of a line
// (price x quantity = amount, the one edited least recently worked out again), tax and
// discount rates, lines made from other transactions, and the split as it is stored
// (lines gross again). The window (SplitEditor.h) shows it and writes only through it.
//
// Rows of the grid: 0 the header, r (1 .. LineCount) line r - 1, LineCount + 1 the
// totals. While a split is in the editor a line's amount does not include its tax or
// discount: the side that carries the tax (the target amount when the line has a
// target account, else the source amount) loses it on loading and gets it back in
// ForSave. A tax of 0.0001 or less either way is left alone in both directions.
#include "model/Transactions.h"

#include <cstdint>
#include <vector>

namespace kelbo {
class TKelboDB;
}

// The three linked values of a line.
enum TLineValueKind : int { lvPrice = 0, lvQuantity = 1, lvAmount = 2 };
// The kind of a line by its two accounts.
enum TSplitLineKind : int { lkExpense = 0, lkIncome = 1, lkTransfer = 2 };

class TSplitEditorModel {
public:
    kelbo::TSplit Split;
    // The split with its lines as loaded (net of tax), to tell what the user changed.
    kelbo::TSplit Loaded;
    // The account the split is booked on.
    uint64_t SplitAccountId = 0;

    // ---- lines and rows
    kelbo::TTransactions& Lines() { return Split.lines; }
    const kelbo::TTransactions& Lines() const { return Split.lines; }
    int LineCount() const { return static_cast<int>(Split.lines.size()); }
    bool IsLineRow(int row) const { return row >= 1 && row <= LineCount(); }
    // The line of a grid row, null outside 1 .. LineCount.
    kelbo::TTransaction* LineOfRow(int row);
    const kelbo::TTransaction* LineOfRow(int row) const;

    // ---- loading and saving
    // The stored split of the id (texts loaded) and the lines the user may see, in the
    // order of the register; false, with a default split and no line, when the id
    // names no stored split. SplitAccountId becomes the split's account when found.
    bool Load(kelbo::TKelboDB& db, uint64_t splitId);
    // A copy is a new split of the given user: no id, not read-only, not hidden, and
    // so are its lines.
    void MakeCopy(uint64_t userId);
    // One expense line of amount 0 on the split's account (a new split).
    void StartNew();
    // Every line's amount loses its tax (after loading a stored split); Loaded becomes
    // the split as it now is.
    void TakeOutTaxes();
    // Another writer may have changed the stored split while it was in the editor:
    // `split`, the split to be stored (ForSave), takes the stored split's values in
    // every field the user left as in `loaded` (the model's Loaded), header and lines,
    // as every editor's result does (TSplit's TakeStoredChanges): a line the user left
    // becomes the stored line as it now is, or goes where it is no longer stored; a
    // line the user changed keeps the user's fields and takes another writer's change
    // of the others; a stored line that was not loaded (another writer's) stays in its
    // stored place; what the user added stays and what the user removed stays removed.
    // The lines still stored come first, in the stored order, and the lines to be added
    // (the user's new ones, and a changed one another writer removed) follow without
    // ids, so that the save keeps the stored lines' ids. Nothing changes when the split
    // is no longer stored.
    static void TakeStoredChanges(kelbo::TKelboDB& db, const kelbo::TSplit& loaded, kelbo::TSplit& split);
    // Whether the split is as it was loaded: the header and every line, in the same
    // order, none added or removed.
    bool LeftAsLoaded() const;
    // The split as it is stored: every line's amount with its tax again. The model
    // itself keeps its net amounts, so a refused save loses no edit.
    kelbo::TSplit ForSave() const;
    // Whether the current user may store the split: false for a stored split that is
    // read-only for the user (another user's), an account of the split or of a line
    // that is read-only or hidden for the user, or a line's read-only category.
    bool MayChange(kelbo::TKelboDB& db) const;

    // ---- kinds, amounts and totals
    // Transfer when both accounts are set, income with a target and no source, else
    // expense (also without either account).
    static int KindOf(const kelbo::TTransaction& line);
    static void TakeOutTax(kelbo::TTransaction& line);
    static void PutBackTax(kelbo::TTransaction& line);
    // The amount the line shows: the source amount when its source is the split's
    // account, else the target amount.
    double OwnAmount(const kelbo::TTransaction& line) const;
    // The field a typed amount goes to: the target amount of a line without a source,
    // else the source amount.
    static double& TypedAmount(kelbo::TTransaction& line);
    // Over all lines: target amounts into the split's account minus source amounts out
    // of it (net of tax), and the sum of the taxes.
    double NetAmount() const;
    double TaxTotal() const;
    // The signed amount of the split's account as stored, every line with its tax.
    double GrossAmount() const;

    // ---- changes of lines
    // The split's account changes: expense lines take it as source, income lines as
    // target, a transfer line on the side that held the old account (its source when
    // neither did).
    void ChangeAccount(uint64_t newAccountId);
    // Expense -> income -> transfer -> expense, the amount moving along.
    void CycleKind(int lineIndex);
    // A new line of the kind of the last line (an expense line when there is none).
    kelbo::TTransaction NewLine() const;
    // A line of this split made from another transaction: no parent, loan, second
    // currency, stored text ids or attached files; each account side that is set
    // becomes the split's account.
    kelbo::TTransaction LineFrom(kelbo::TTransaction t) const;
    // Every line's tax becomes the rate (clamped to -1 .. 1) of its amount: the target
    // amount when it has a target account, else the source amount. False, and no line
    // changed, for a rate that is not a finite number; a line whose tax would not be a
    // finite number keeps its tax.
    bool ApplyTaxRate(double rate);
    // Check or uncheck the check-box field of every line.
    void SetAllChecks(uint8_t value);

    // ---- the three linked values of the current line
    // The order of the last edits, least recent first. Reset whenever the line editor
    // moves to a line: amount, then price and quantity when the quantity is exactly 1,
    // else quantity and price.
    const std::vector<int>& LastEdited() const { return lastEdited_; }
    void ResetLastEdited(const kelbo::TTransaction& line);
    void SetLastEdited(std::vector<int> order) { lastEdited_ = std::move(order); }
    struct TRecomputed {
        int kind = -1;          // the value worked out (-1: none)
        double value = 0;       // its new value
        bool empty = false;     // the price could not be worked out (quantity <= 0)
    };
    // The user edited the value of the kind in the line: it moves to the back of the
    // order, and the value now first is worked out from the other two, with the price
    // as the price field shows it. A quantity or amount worked out is stored in the
    // line unless it is not a finite number (then nothing is stored or returned); a
    // price is never stored.
    TRecomputed RecomputeLineValues(int lineIndex, int kind, double price);
    // Values typed into the line; a value that is not a finite number is not stored.
    static bool SetQuantity(kelbo::TTransaction& line, double value);
    static bool SetAmount(kelbo::TTransaction& line, double value);
    static bool SetTax(kelbo::TTransaction& line, double value);

private:
    std::vector<int> lastEdited_{lvPrice, lvAmount, lvQuantity};
};
