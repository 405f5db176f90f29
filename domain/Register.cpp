// The transaction register: the transactions and coming occurrences of a period for
// an account set, with display amounts, the opening balance and running balances.
//
// The rows and balances are those of a pass over every visible transaction; the
// pass is replaced by walks of the store's indexes: the set's own transactions in
// register order (rows outside the set add nothing to any balance), and, for the
// numbering of rows without a time of day, the rows of the shown days.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"
#include "model/StringEntry.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace kelbo {

namespace {

// Asks the processor to start loading an object it will read soon.
inline void Prefetch(const void* object, size_t size)
{
    const char* p = static_cast<const char*>(object);
    for (size_t line = 0; line < size; line += 64)
        __builtin_prefetch(p + line);
}

bool ByRegisterOrder(const TTransaction& a, const TTransaction& b) { return KeyOf(a) < KeyOf(b); }

// A row of the register before it is copied: a stored transaction or an occurrence,
// with its key (a stored row's from its index record: the passes before the copy
// read no stored row).
struct TCandidate {
    const TTransaction* stored = nullptr;
    TTransaction* occurrence = nullptr;
    TTxKey key;
    const TTransaction& Row() const { return stored ? *stored : *occurrence; }
};

// The description entries PrefetchRows found for the rows just ahead, by row, so
// that the copy of a row does not look its description up a second time.
class TFoundTexts {
public:
    static constexpr size_t kSize = 4;
    void Keep(size_t row, uint64_t id, const TStringEntry* entry) { found_[row % kSize] = {row, id, entry}; }
    // The entry of the row's description id, or null when it was not looked up.
    const TStringEntry* Of(size_t row, uint64_t id, bool& known) const
    {
        const TFound& f = found_[row % kSize];
        known = f.row == row && f.id == id && id != 0;
        return known ? f.entry : nullptr;
    }

private:
    struct TFound {
        size_t row = ~size_t{0};
        uint64_t id = 0;
        const TStringEntry* entry = nullptr;
    };
    std::array<TFound, kSize> found_{};
};

// Starts loading what the register will read of the rows after row i.
void PrefetchRows(const TKelboDB& db, const std::vector<TCandidate>& rows, size_t i, bool texts, TFoundTexts& found)
{
    // The stored rows lie scattered in memory. Their loads are started a few rows
    // ahead, in stages that each need the previous one: the row, then the places
    // of its text and links, then the text entry, then the text itself.
    constexpr size_t kRow = 16, kPlaces = 10, kEntry = 6, kText = 3;
    static_assert(kText < TFoundTexts::kSize);
    auto stored = [&](size_t ahead) { return i + ahead < rows.size() ? rows[i + ahead].stored : nullptr; };
    if (const TTransaction* t = stored(kRow))
        Prefetch(t, sizeof(TTransaction));
    if (!texts)
        return;
    if (const TTransaction* t = stored(kPlaces)) {
        db.PrefetchEntry(t->descriptionId, kPartTexts);
        db.PrefetchLinks(t->Id());
    }
    if (const TTransaction* t = stored(kEntry))
        db.PrefetchEntity(t->descriptionId, kPartTexts);
    if (const TTransaction* t = stored(kText)) {
        const TBaseEntry* e = db.FindEntry(t->descriptionId, kPartTexts);
        const auto* text = e && e->ClassCode() == kStringEntryCode ? static_cast<const TStringEntry*>(e) : nullptr;
        if (text)
            __builtin_prefetch(text->text.data());
        found.Keep(i + kText, t->descriptionId, text);
    }
}

// The texts and tags of a copied stored row, as LoadTexts gives them; the
// description from the entry PrefetchRows found, when it looked it up.
void LoadRowTexts(TKelboDB& db, TTransaction& t, size_t row, const TFoundTexts& found)
{
    bool known = false;
    if (const TStringEntry* description = found.Of(row, t.descriptionId, known))
        t.description.assign(description->text.data(), description->text.size());
    else if (known)
        t.description.clear();
    else
        db.GetString(t.descriptionId, t.description);
    db.GetString(t.commentId, t.comment);
    db.GetString(t.customText1Id, t.customText1);
    db.GetString(t.customText3Id, t.customText3);
    db.GetString(t.filesId, t.files);
    t.LoadOccurrenceTags(db);
}

} // namespace

int32_t TKelboDB::QueryTransactions(TTransactions& out, const uint64_t& displayCurrency, ADate fromDay, ADate toDay,
                                    std::set<uint64_t> accounts, TFiltersList categories, TFiltersList familyMembers,
                                    TFiltersList payees, TFiltersList projects, TFiltersList tags,
                                    uint8_t filterCustomCheck, uint8_t customCheck, uint8_t filterStatus,
                                    int32_t status, uint8_t keepPending, uint8_t skipTexts, uint8_t loansOnly)
{
    if (fromDay > toDay)
        std::swap(fromDay, toDay);
    CompleteAccountSet(accounts);
    const ADate today = ADate::Today();
    std::vector<TTransaction> occurrences;
    ExpandScheduledTransactions(toDay, occurrences, true);

    TReadGuard guard(DatabaseLock());
    THiddenRows hidden(*this);
    const uint64_t user = CurrentUser();
    const bool unlocked = IsUnlocked();

    if (loansOnly) {
        // Every visible row linked to a loan, of any date and account.
        out.clear();
        if (unlocked)
            for (const auto& [id, entry] : PartitionEntries(kPartTransactions)) {
                const auto& t = static_cast<const TTransaction&>(*entry);
                if (t.ClassCode() == kTransactionCode && ServedTo(t, user) && t.loanId != 0 && !hidden.RowHidden(t))
                    out.push_back(t);
            }
        for (TTransaction& t : occurrences)
            if (t.loanId != 0 && !hidden.RowHidden(t))
                out.push_back(std::move(t));
        std::stable_sort(out.begin(), out.end(), ByRegisterOrder);
        return static_cast<int32_t>(out.size());
    }

    TSetAmounts amounts(*this, accounts, displayCurrency);
    // The counting rule: cleared rows, and every row dated after today.
    auto counts = [today](uint8_t rowStatus, ADate date) { return rowStatus != tsUncleared || date > today; };
    auto pending = [&](uint8_t rowStatus, ADate date) { return keepPending && date <= today && rowStatus == tsUncleared; };

    double opening = amounts.InitialBalances();
    std::vector<TCandidate> stored;
    if (unlocked) {
        TSetWalk walk(Index(), accounts, TTxKey{std::numeric_limits<int32_t>::min(), 0, 0, 0});
        while (const TTxRecord* r = walk.Next()) {
            if (r->Date() > toDay)
                break;
            if (!ServedTo(*r, user) || hidden.RowHidden(*r))
                continue;
            if (r->Date() < fromDay) {
                if (counts(r->status, r->Date()))
                    opening += amounts.Amount(*r);
                if (!pending(r->status, r->Date()))
                    continue;
            }
            stored.push_back({r->row, nullptr, r->key});
        }
    }
    std::vector<TCandidate> coming;
    std::vector<TTransaction*> comingUntimed; // occurrences of the shown days without a time
    for (TTransaction& t : occurrences) {
        if (t.date > toDay || hidden.RowHidden(t))
            continue;
        if (t.date < fromDay) {
            if (counts(t.status, t.date))
                opening += amounts.Amount(t);
            if (!pending(t.status, t.date))
                continue;
        }
        if (t.timeOfDay == 0)
            comingUntimed.push_back(&t);
        if (amounts.InSet(t.sourceAccountId) || amounts.InSet(t.targetAccountId))
            coming.push_back({nullptr, &t, KeyOf(t)});
    }
    auto candidateOrder = [](const TCandidate& a, const TCandidate& b) { return a.key < b.key; };
    std::stable_sort(coming.begin(), coming.end(), candidateOrder);
    std::vector<TCandidate> rows;
    if (coming.empty()) {
        rows = std::move(stored);
    } else {
        rows.reserve(stored.size() + coming.size());
        std::merge(stored.begin(), stored.end(), coming.begin(), coming.end(), std::back_inserter(rows), candidateOrder);
    }

    // Rows without a time of day are numbered 0, 1, 2 ... within their day, in
    // register order, counting every row of the day that the register holds
    // before its filters, also rows of other accounts: a row's number is the count
    // of those rows whose keys are below its own.
    std::vector<uint32_t> ordinals(rows.size(), 0);
    std::vector<TTxKey> keys; // of the untimed rows of one day
    for (size_t first = 0; first < rows.size();) {
        const int32_t day = rows[first].key.date;
        size_t end = first;
        bool untimed = false;
        for (; end < rows.size() && rows[end].key.date == day; ++end)
            untimed = untimed || rows[end].key.time == 0;
        if (untimed) {
            keys.clear();
            if (const TTxDay* stored = unlocked ? Index().UntimedOn(day) : nullptr)
                for (size_t j = 0; j < stored->size(); ++j) {
                    // The day's records, and the rows the hidden test reads, lie apart.
                    if (j + 8 < stored->size())
                        __builtin_prefetch((*stored)[j + 8]);
                    if (j + 4 < stored->size())
                        __builtin_prefetch(&(*stored)[j + 4]->row->tags);
                    const TTxRecord* r = (*stored)[j];
                    if (ServedTo(*r, user) && !hidden.RowHidden(*r) && (day >= fromDay || pending(r->status, r->Date())))
                        keys.push_back(r->key);
                }
            for (const TTransaction* t : comingUntimed)
                if (t->date.value == day)
                    keys.push_back(KeyOf(*t));
            for (size_t i = first; i < end; ++i)
                if (rows[i].key.time == 0) {
                    const TTxKey& key = rows[i].key;
                    ordinals[i] = static_cast<uint32_t>(
                        std::count_if(keys.begin(), keys.end(), [&key](const TTxKey& k) { return k < key; }));
                }
        }
        first = end;
    }

    const TDirectoryFilters filters{categories, familyMembers, payees, projects, tags};
    double running = opening;
    // The rows go into the transactions `out` holds from an earlier call first: a
    // window that refreshes its rows keeps the storage of their texts and tags.
    size_t count = 0;
    out.reserve(rows.size());
    TFoundTexts found;
    for (size_t i = 0; i < rows.size(); ++i) {
        PrefetchRows(*this, rows, i, !skipTexts || !tags.empty(), found);
        const TCandidate& c = rows[i];
        const TTransaction& row = c.Row();
        const double amount = amounts.Amount(row);
        if (counts(row.status, row.date))
            running += amount;
        if (filterCustomCheck && row.customCheck != customCheck)
            continue;
        if (filterStatus && static_cast<int8_t>(row.status) != status)
            continue;
        if (!filters.Admit(*this, row.tags))
            continue;
        if (count < out.size() && c.stored)
            out[count] = *c.stored;
        else if (count < out.size())
            out[count] = std::move(*c.occurrence);
        else if (c.stored)
            out.push_back(*c.stored);
        else
            out.push_back(std::move(*c.occurrence));
        TTransaction& t = out[count];
        if (t.timeOfDay == 0)
            t.timeOfDay = ordinals[i];
        t.displayAmount = amount;
        t.runningBalance = running;
        if (!skipTexts && c.stored)
            LoadRowTexts(*this, t, i, found);
        else if (!skipTexts)
            t.LoadTexts(*this);
        if (!tags.empty()) {
            if (skipTexts)
                t.LoadOccurrenceTags(*this);
            if (!filters.AdmitTags(*this, t.tags))
                continue; // the next row takes its place
        }
        ++count;
    }
    out.erase(out.begin() + static_cast<ptrdiff_t>(count), out.end());
    return static_cast<int32_t>(out.size());
}

} // namespace kelbo
