#include "exchange/formats/ImportConvert.h"
#include "exchange/formats/QifReader.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace ExportUtils {

using namespace kelbo;

std::vector<TAccount> ImportAccounts(TKelboDB& db)
{
    std::vector<TAccount> accounts;
    db.GetAccountBalances(accounts, 0, 0, ADate::Today());
    return accounts;
}

uint64_t FindAccountByName(const std::vector<TAccount>& accounts, const std::u16string& name)
{
    if (name.empty())
        return 0;
    const std::u16string wanted = rtl::ToUpper(name);
    for (const TAccount& a : accounts)
        if (rtl::ToUpper(a.name) == wanted)
            return a.Id();
    return 0;
}

namespace {

// A candidate as the constructor makes it (dated today, the time now, cleared),
// kept unless nothing of its record could be read (a row without a date or an
// amount is no transaction), its amount could not (it would be 0 or a number the
// bank never wrote) or was not given at all (0 stands in for it), or its date
// could not or was not given at all (it would be dated today, a day the file
// never gave): the preview offers it unticked.
TTransaction NewCandidate(const ImportTransactionInfo& r)
{
    TTransaction t;
    t.importKeep = r.NothingRead || r.AmountUnread || r.AmountMissing || r.DateUnread || r.DateMissing ? 0 : 1;
    t.quantity = 1.0;
    return t;
}

// Puts a text where the routing sends it.
void Route(TTransaction& t, int target, const std::u16string& text, TDirectoryResolver& resolver)
{
    switch (target) {
    case itCustom1: t.customText1 = text; break;
    case itCustom2: t.customText3 = text; break;
    case itDescription: t.description = text; break;
    case itComment: t.comment = text; break;
    case itPayee: t.tags.payeeId = resolver.Resolve(dkPayees, text); break;
    default: break;
    }
}

} // namespace

TOfxCandidateBuilder::TOfxCandidateBuilder(TKelboDB& db, const TOfxImportOptions& options)
    : options_(options), resolver_(db, options.newEntries)
{
}

TTransaction TOfxCandidateBuilder::Build(const ImportTransactionInfo& r)
{
    TTransaction t = NewCandidate(r);
    t.date.SetDateTime(r.Date);
    Route(t, options_.memo, r.Name, resolver_);
    Route(t, options_.transactionId, r.TransactionId, resolver_);
    Route(t, options_.checkNumber, r.Number, resolver_);
    Route(t, options_.payee, r.Payee, resolver_);
    if (r.Kind == ikExpense) {
        t.tags.categoryId = resolver_.Resolve(dkExpense, r.Category);
        t.sourceAccountId = options_.accountId;
        t.sourceAmount = std::fabs(r.Amount);
    } else if (r.Kind == ikIncome) {
        t.tags.categoryId = resolver_.Resolve(dkIncome, r.Category);
        t.targetAccountId = options_.accountId;
        t.targetAmount = std::fabs(r.Amount);
    }
    return t;
}

namespace {

template <class Builder, class Options>
void BuildAll(TKelboDB& db, const ImportRecords& records, const Options& options, TTransactions& candidates)
{
    candidates.clear();
    candidates.reserve(records.size());
    Builder builder(db, options);
    for (const ImportTransactionInfo& r : records)
        candidates.push_back(builder.Build(r));
}

} // namespace

void OfxRecordsToCandidates(TKelboDB& db, const ImportRecords& records, const TOfxImportOptions& options,
                            TTransactions& candidates)
{
    BuildAll<TOfxCandidateBuilder>(db, records, options, candidates);
}

TQifCandidateBuilder::TQifCandidateBuilder(TKelboDB& db, const TQifImportOptions& options, TImportReport& report)
    : db_(db), options_(options), report_(report), resolver_(db, options.newEntries),
      openingText_(options.openingBalanceText.empty() ? Translate(19031, u"Opening balance")
                                                      : options.openingBalanceText)
{
    if (options_.accounts.empty())
        options_.accounts = ImportAccounts(db);
}

void TQifCandidateBuilder::AddCategory(const QifCategory& entry)
{
    FindOrCreateCategory(entry.root, entry.path, u":", true, db_);
}

bool TQifCandidateBuilder::Build(const ImportTransactionInfo& r, TTransaction& out)
{
    const bool opening = r.Name == kOpeningBalanceMarker;
    if (opening && options_.skipOpeningBalance)
        return false;
    const uint64_t chosen = options_.accountId;
    TTransaction t = NewCandidate(r);
    t.parentId = r.SplitGroup;
    t.description = opening ? openingText_ : r.Name;
    t.comment = r.Comment;
    t.date.SetDateTime(r.Date);
    t.status = r.Status;
    if (options_.checkNumber != itPayee)
        Route(t, options_.checkNumber, r.Number, resolver_);
    Route(t, options_.payee, r.Payee, resolver_);

    const double amount = std::fabs(r.Amount);
    int kind = r.Kind;
    uint64_t other = 0;
    if (kind == ikTransfer) {
        other = FindAccountByName(options_.accounts, r.Account);
        if (other == 0) {
            // Half a transfer would lose the other side without a word; the money
            // still left or reached the chosen account.
            kind = r.Amount < 0 ? ikExpense : ikIncome;
            report_.Problem(r.Line, u"No account is named \"" + r.Account + u"\"; the transfer is imported as " +
                                        (kind == ikExpense ? u"an expense." : u"an income."));
        }
    }
    switch (kind) {
    case ikExpense:
        t.tags.categoryId = resolver_.Resolve(dkExpense, r.Category);
        t.sourceAccountId = chosen;
        t.sourceAmount = amount;
        break;
    case ikIncome:
        t.tags.categoryId = resolver_.Resolve(dkIncome, r.Category);
        t.targetAccountId = chosen;
        t.targetAmount = amount;
        break;
    default: {
        t.tags.categoryId = resolver_.Resolve(dkTransaction, r.Category);
        const double rate = db_.GetAccountsExRate(chosen, other);
        if (r.Amount < 0) {
            t.sourceAccountId = chosen;
            t.sourceAmount = amount;
            t.targetAccountId = other;
            t.targetAmount = amount * rate;
        } else {
            t.sourceAccountId = other;
            t.sourceAmount = amount * rate;
            t.targetAccountId = chosen;
            t.targetAmount = amount;
        }
        break;
    }
    }
    out = std::move(t);
    return true;
}

void QifRecordsToCandidates(TKelboDB& db, const ImportRecords& records, const QifCategories& categories,
                            const TQifImportOptions& options, TTransactions& candidates, TImportReport& report)
{
    candidates.clear();
    candidates.reserve(records.size());
    TQifCandidateBuilder builder(db, options, report);
    for (const QifCategory& entry : categories)
        builder.AddCategory(entry);
    TTransaction t;
    for (const ImportTransactionInfo& r : records)
        if (builder.Build(r, t))
            candidates.push_back(std::move(t));
}

TCsvCandidateBuilder::TCsvCandidateBuilder(TKelboDB& db, const TCsvImportOptions& options)
    : db_(db), options_(options), resolver_(db, options.newEntries), defaultAccount_(options.defaultAccountId)
{
    if (options_.accounts.empty())
        options_.accounts = ImportAccounts(db);
}

TTransaction TCsvCandidateBuilder::Build(const ImportTransactionInfo& record)
{
    auto account = [&](const std::u16string& name) { return FindAccountByName(options_.accounts, name); };
    const ImportTransactionInfo& r = record;
    // The amount, its flag and the tax, completed from the other numbers.
    double amountRead = r.Amount, tax = r.Tax;
    bool hasAmount = r.HasAmount != 0;
    TTransaction t = NewCandidate(r);
    t.description = r.Name;
    t.comment = r.Comment;
    t.customText1 = r.Custom1;
    t.customText3 = r.Custom2;
    t.customCheck = r.CustomFlag;
    t.status = r.Status;
    t.date.SetDateTime(r.Date);
    t.timeOfDay = r.TimeMs != 0 ? static_cast<uint32_t>(r.TimeMs) : ADate::MsOfDay(r.Date);
    t.tags.categoryId = resolver_.Resolve(dkTransaction, r.Category);
    t.tags.familyMemberId = resolver_.Resolve(dkFamilyMembers, r.Member);
    t.tags.payeeId = resolver_.Resolve(dkPayees, r.Payee);
    t.tags.projectId = resolver_.Resolve(dkProjects, r.Project);

    if (r.HasAmountWoTax && !hasAmount) {
        amountRead = r.AmountWoTax + r.Tax;
        hasAmount = true;
    }
    if (r.HasAmountWoTax && hasAmount && !r.HasTax)
        tax = amountRead - r.AmountWoTax;
    if (!r.HasAmountWoTax && !hasAmount && !r.HasDebit && !r.HasCredit) {
        amountRead = r.Price * r.Quantity;
        hasAmount = true;
    }
    t.tax = tax;

    // An empty tag name names no tag: it must never become a link to id 0.
    for (const std::u16string& name : r.Tags)
        if (const uint64_t id = name.empty() ? 0 : resolver_.Resolve(dkTags, name); id != 0)
            t.tags.AddTag(id);

    uint64_t s = account(r.WithdrawAccount);
    uint64_t d = account(r.TargetAccount);
    if (s == 0 && d == 0) {
        if (const size_t colon = r.Account.find(u':'); colon != std::u16string::npos) {
            s = account(r.Account.substr(0, colon));
            d = account(r.Account.substr(colon + 1));
            if (s != 0 && d == 0)
                d = defaultAccount_;
            else if (d != 0 && s == 0)
                s = defaultAccount_;
        }
    }
    // A Debit column holds money going out and a Credit column money coming in,
    // whatever sign the bank writes ("(29.99)", "29.99-", "-29.99"): only their
    // magnitude counts. An Amount column keeps its sign.
    const double debit = std::fabs(r.Debit), credit = std::fabs(r.Credit);
    if (s != 0 && d == 0) {
        t.sourceAmount = hasAmount ? amountRead : debit;
    } else if (d != 0 && s == 0) {
        t.targetAmount = hasAmount ? amountRead : credit;
    } else if (s == 0 && d == 0) {
        if (const uint64_t named = account(r.Account); named != 0)
            defaultAccount_ = named; // for this record and the ones after it
        if (hasAmount) {
            if (amountRead < 0) {
                s = defaultAccount_;
                t.sourceAmount = std::fabs(amountRead);
            } else {
                d = defaultAccount_;
                t.targetAmount = std::fabs(amountRead);
            }
        } else if (r.HasDebit && (debit != 0 || !r.HasCredit)) {
            // A statement that fills both columns writes 0 in the one not used.
            s = defaultAccount_;
            t.sourceAmount = debit;
        } else if (r.HasCredit) {
            d = defaultAccount_;
            t.targetAmount = credit;
        }
    } else if (r.HasDebit && r.HasCredit) {
        t.sourceAmount = debit;
        t.targetAmount = credit;
    } else {
        double amount = amountRead;
        if (!hasAmount) {
            if (r.HasDebit)
                amount = -debit;
            else if (r.HasCredit)
                amount = credit;
        }
        if (amount < 0) {
            t.sourceAmount = std::fabs(amount);
            t.targetAmount = std::fabs(amount) * db_.GetAccountsExRate(s, d);
        } else {
            t.targetAmount = std::fabs(amount);
            t.sourceAmount = std::fabs(amount) * db_.GetAccountsExRate(d, s);
        }
    }
    if (s == 0 && d == 0)
        s = defaultAccount_;
    if (s != 0 && s == d)
        t.targetAmount = t.sourceAmount;
    t.sourceAccountId = s;
    t.targetAccountId = d;

    if ((s != 0) != (d != 0)) {
        if (r.HasQuantity) {
            t.quantity = std::fabs(r.Quantity);
            if (r.Quantity < 0) {
                double& side = s != 0 ? t.sourceAmount : t.targetAmount;
                side = -side;
            }
        } else {
            t.quantity = r.Price > 0 ? std::fabs(amountRead) / r.Price : 1.0;
        }
    }
    return t;
}

void CsvRecordsToCandidates(TKelboDB& db, const ImportRecords& records, const TCsvImportOptions& options,
                            TTransactions& candidates)
{
    BuildAll<TCsvCandidateBuilder>(db, records, options, candidates);
}

bool IsDuplicate(const TTransaction& candidate, const TTransaction& stored)
{
    constexpr double kTolerance = 0.0001;
    // The same day is required: a time of day shared by two different days says
    // nothing about the transactions being one.
    if (stored.date != candidate.date)
        return false;
    if (stored.sourceAccountId != candidate.sourceAccountId || stored.targetAccountId != candidate.targetAccountId)
        return false;
    if (candidate.sourceAccountId != 0 && std::fabs(stored.sourceAmount - candidate.sourceAmount) > kTolerance)
        return false;
    if (candidate.targetAccountId != 0 && std::fabs(stored.targetAmount - candidate.targetAmount) > kTolerance)
        return false;
    const TTaggedEntry& c = candidate.tags;
    const TTaggedEntry& s = stored.tags;
    if ((c.categoryId && c.categoryId != s.categoryId) || (c.familyMemberId && c.familyMemberId != s.familyMemberId) ||
        (c.payeeId && c.payeeId != s.payeeId) || (c.projectId && c.projectId != s.projectId))
        return false;
    auto same = [](const std::u16string& a, const std::u16string& b) { return a.empty() || a == b; };
    return same(candidate.description, stored.description) && same(candidate.comment, stored.comment) &&
           same(candidate.customText1, stored.customText1) && same(candidate.customText3, stored.customText3);
}

namespace {

// Pairs the candidates of one day with the stored rows of that day that they
// duplicate, each candidate and each row in one pair at most, and clears the kept
// flag of the paired candidates only: two equal rows of a statement, one of them
// imported before, leave one candidate kept. First each candidate in list order
// takes the first free row it duplicates; then a candidate left over takes a row
// from a paired candidate that can move on to another free row (a search for an
// augmenting path), so that as many copies as possible are found.
void MatchDay(const std::vector<TTransaction*>& candidates, const TTransaction* stored, size_t rows)
{
    constexpr size_t kNone = static_cast<size_t>(-1);
    const size_t count = candidates.size();
    std::vector<size_t> rowOf(count, kNone), candidateOf(rows, kNone);
    for (size_t c = 0; c < count; ++c) {
        for (size_t j = 0; j < rows; ++j) {
            if (candidateOf[j] == kNone && IsDuplicate(*candidates[c], stored[j])) {
                rowOf[c] = j;
                candidateOf[j] = c;
                break;
            }
        }
    }
    // The rows a failed search reached stay marked until a pair changes: no later
    // search can get further through them.
    std::vector<uint8_t> reached(rows, 0);
    struct TStep {
        size_t candidate;
        size_t next; // the next row it tries
    };
    std::vector<TStep> path;
    std::vector<size_t> taken; // the row each step of the path takes
    for (size_t root = 0; root < count; ++root) {
        if (rowOf[root] != kNone)
            continue;
        path.assign(1, {root, 0});
        taken.clear();
        bool found = false;
        while (!path.empty() && !found) {
            TStep& step = path.back();
            if (step.next == rows) {
                path.pop_back();
                if (!taken.empty())
                    taken.pop_back();
                continue;
            }
            const size_t j = step.next++;
            if (reached[j] || !IsDuplicate(*candidates[step.candidate], stored[j]))
                continue;
            reached[j] = 1;
            taken.push_back(j);
            if (candidateOf[j] == kNone)
                found = true;
            else
                path.push_back({candidateOf[j], 0});
        }
        if (!found)
            continue;
        for (size_t k = 0; k < path.size(); ++k) {
            rowOf[path[k].candidate] = taken[k];
            candidateOf[taken[k]] = path[k].candidate;
        }
        std::fill(reached.begin(), reached.end(), uint8_t(0));
    }
    for (size_t c = 0; c < count; ++c)
        candidates[c]->importKeep = rowOf[c] == kNone ? 1 : 0;
}

} // namespace

TDuplicateMarker::TDuplicateMarker(TKelboDB& db, TTransactions& candidates) : db_(db)
{
    order_.reserve(candidates.size());
    uint64_t last[2] = {0, 0};
    for (TTransaction& c : candidates) {
        // A row that came unticked (nothing of it could be read) is no candidate:
        // it stays unticked and takes no stored row from one that is.
        if (c.importKeep == 0)
            continue;
        order_.push_back(&c);
        const uint64_t accounts[2] = {c.sourceAccountId, c.targetAccountId};
        for (int side = 0; side < 2; ++side)
            if (accounts[side] != 0 && accounts[side] != last[side]) {
                accounts_.insert(accounts[side]);
                last[side] = accounts[side];
            }
    }
    // Statements come in date order mostly: then there is nothing to sort.
    const auto byDay = [](const TTransaction* a, const TTransaction* b) { return a->date < b->date; };
    if (!std::is_sorted(order_.begin(), order_.end(), byDay))
        std::stable_sort(order_.begin(), order_.end(), byDay);
}

bool TDuplicateMarker::Step(size_t count)
{
    if (next_ >= order_.size())
        return false;
    // Whole days from the next candidate on, until about `count` candidates.
    const size_t first = next_;
    size_t end = first;
    while (end < order_.size() && (end - first < count || order_[end]->date == order_[end - 1]->date))
        ++end;
    const ADate from = order_[first]->date, to = order_[end - 1]->date;
    TTransactions stored;
    // A candidate without any account is copied by no stored row: the register
    // holds only rows that touch an account.
    if (!accounts_.empty())
        db_.QueryTransactions(stored, db_.DefaultCurrencyId, from, to, accounts_, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0,
                              0, 0);
    // The register comes in date order, so the rows of one day are one range,
    // walked in the register's order; the candidates of one day keep list order.
    const auto byDay = [](const TTransaction& a, const TTransaction& b) { return a.date < b.date; };
    std::stable_sort(stored.begin(), stored.end(), byDay);
    std::vector<TTransaction*> day;
    for (size_t i = first; i < end;) {
        size_t dayEnd = i;
        while (dayEnd < end && order_[dayEnd]->date == order_[i]->date)
            ++dayEnd;
        day.assign(order_.begin() + static_cast<ptrdiff_t>(i), order_.begin() + static_cast<ptrdiff_t>(dayEnd));
        const auto [lo, hi] = std::equal_range(stored.begin(), stored.end(), *order_[i], byDay);
        MatchDay(day, stored.data() + (lo - stored.begin()), static_cast<size_t>(hi - lo));
        i = dayEnd;
    }
    next_ = end;
    return next_ < order_.size();
}

void MarkDuplicates(TKelboDB& db, TTransactions& candidates)
{
    TDuplicateMarker marker(db, candidates);
    while (marker.Step(static_cast<size_t>(-1))) {
    }
}

namespace {

bool AddCopy(TKelboDB& db, const TTransaction& row, TNewEntries* newEntries)
{
    auto copy = std::make_unique<TTransaction>(row);
    if (newEntries)
        newEntries->MakeEntriesOf(*copy);
    std::unique_ptr<TBaseEntry> entry = std::move(copy);
    return db.AddEntry(entry, 0, CurrentStamp()) != 0;
}

// Makes the new entries of the kept rows in list order, as reading the file row by
// row would have found and made them.
void MakeEntriesOfKept(const TTransactions& candidates, TNewEntries* newEntries)
{
    if (!newEntries || newEntries->Count() == 0)
        return;
    for (const TTransaction& c : candidates) {
        if (c.importKeep != 1)
            continue;
        TTransaction copy;
        copy.tags.AssignFrom(c.tags);
        newEntries->MakeEntriesOf(copy);
    }
}

} // namespace

TImportCounts CommitCandidates(TKelboDB& db, const TTransactions& candidates, TNewEntries* newEntries)
{
    TImportCounts counts;
    counts.candidates = candidates.size();
    MakeEntriesOfKept(candidates, newEntries);
    for (const TTransaction& c : candidates)
        if (c.importKeep == 1)
            ++(AddCopy(db, c, newEntries) ? counts.imported : counts.refused);
    counts.idsUsedUp = db.IdsUsedUp();
    return counts;
}

TImportCounts CommitQifCandidates(TKelboDB& db, const TTransactions& candidates, int payeeTarget,
                                  TNewEntries* newEntries)
{
    TImportCounts counts;
    counts.candidates = candidates.size();
    MakeEntriesOfKept(candidates, newEntries);
    std::map<uint64_t, std::vector<const TTransaction*>> groups;
    for (const TTransaction& c : candidates)
        if (c.importKeep == 1)
            groups[c.parentId].push_back(&c);
    for (const auto& [group, rows] : groups) {
        if (group == 0) {
            for (const TTransaction* row : rows)
                ++(AddCopy(db, *row, newEntries) ? counts.imported : counts.refused);
            continue;
        }
        const TTransaction& last = *rows.back();
        TSplit split;
        split.date = last.date;
        split.status = last.status;
        if (payeeTarget != itPayee) {
            split.description = last.description;
            split.comment = last.comment;
        } else {
            // The lines' descriptions are their own memos; the record's memo, which
            // the reader gives every line as its comment, is the split's.
            split.description = last.comment;
        }
        split.customText1 = last.customText1;
        split.customText3 = last.customText3;
        for (const TTransaction* row : rows) {
            split.lines.push_back(*row);
            split.lines.back().parentId = 0;
            if (newEntries)
                newEntries->MakeEntriesOf(split.lines.back());
        }
        (db.SaveSplit(split) ? counts.imported : counts.refused) += rows.size();
    }
    counts.idsUsedUp = db.IdsUsedUp();
    return counts;
}

} // namespace ExportUtils
