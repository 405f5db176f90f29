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
// read no stored row), and for a stored row the text entry of its description once
// TRowLoads has looked it up.
struct TCandidate {
    const TTransaction* stored = nullptr;
    TTransaction* occurrence = nullptr;
    TTxKey key;
    const TBaseEntry* description = nullptr;
    bool looked = false; // `description` holds the look-up's answer
    const TTransaction& Row() const { return stored ? *stored : *occurrence; }
};

// The copy of a stored row reads the row, the place of its description in the
// text table, the text entry, the text itself and the row's tag links: each read
// needs the one before, and most miss the caches. The reads are started in stages
// that run a block of rows apart, so that the loads of a whole block are under way
// at once instead of one row's chain after another; the description's entry is
// kept in the row's candidate for the copy.
class TRowLoads {
public:
    static constexpr size_t kBlock = 16;

    TRowLoads(const TKelboDB& db, std::vector<TCandidate>& rows, bool texts) : db_(db), rows_(rows), texts_(texts)
    {
        for (ptrdiff_t block = -ptrdiff_t{kStages}; block < 0; ++block)
            Step(block);
    }

    // Called before row i is copied, for every row in order.
    void Before(size_t i)
    {
        if (i % kBlock == 0)
            Step(static_cast<ptrdiff_t>(i / kBlock));
    }

private:
    static constexpr size_t kStages = 4;

    // Moves every stage on to its next block; block b's rows are copied next. The
    // stages nearest the copy go first: their reads do not queue behind the loads
    // the first stage starts.
    void Step(ptrdiff_t block)
    {
        for (size_t stage = kStages; stage-- > 0;)
            if (const ptrdiff_t target = block + static_cast<ptrdiff_t>(kStages - stage); target >= 0)
                Stage(stage, static_cast<size_t>(target));
    }

    void Stage(size_t stage, size_t block)
    {
        const size_t end = std::min(rows_.size(), (block + 1) * kBlock);
        if (stage > 0 && !texts_)
            return;
        for (size_t j = block * kBlock; j < end; ++j) {
            TCandidate& c = rows_[j];
            const TTransaction* t = c.stored;
            if (!t)
                continue;
            switch (stage) {
            case 0:
                Prefetch(t, sizeof(TTransaction));
                break;
            case 1:
                db_.PrefetchEntry(t->descriptionId, kPartTexts);
                db_.PrefetchLinks(t->Id());
                break;
            case 2:
                c.description = db_.FindEntry(t->descriptionId, kPartTexts);
                c.looked = true;
                if (c.description)
                    __builtin_prefetch(c.description);
                break;
            default:
                if (c.description && c.description->ClassCode() == kStringEntryCode)
                    __builtin_prefetch(static_cast<const TStringEntry*>(c.description)->text.data());
                break;
            }
        }
    }

    const TKelboDB& db_;
    std::vector<TCandidate>& rows_;
    const bool texts_;
};

// Starts loading what the shown test reads of a record's row: the owner of a
// hidden row, and the classification when the hidden test reads it.
inline void PrefetchRow(const TTxRecord& r, bool classification)
{
    if (r.hidden)
        __builtin_prefetch(r.row);
    if (classification)
        __builtin_prefetch(&r.row->tags);
}

// The records of a set walk, with what the shown test reads of their rows loaded
// a few records ahead of the caller.
class TWalkAhead {
public:
    TWalkAhead(TSetWalk& walk, bool rows) : walk_(walk), rows_(rows) {}
    const TTxRecord* Next()
    {
        for (; !done_ && count_ < kAhead; ++count_) {
            const TTxRecord* r = walk_.Next();
            if (!r) {
                done_ = true;
                break;
            }
            PrefetchRow(*r, rows_);
            ring_[(head_ + count_) % kAhead] = r;
        }
        if (count_ == 0)
            return nullptr;
        const TTxRecord* r = ring_[head_];
        head_ = (head_ + 1) % kAhead;
        --count_;
        return r;
    }

private:
    static constexpr size_t kAhead = 16;
    TSetWalk& walk_;
    const bool rows_;
    bool done_ = false;
    std::array<const TTxRecord*, kAhead> ring_{};
    size_t head_ = 0, count_ = 0;
};

// Calls shown(record, j) for records[j], for each j in order, with the records
// and what the shown test reads of their rows loaded ahead: the records of a run
// lie apart in memory.
template <class F>
void ForEachAhead(const std::vector<const TTxRecord*>& records, bool rows, F shown)
{
    constexpr size_t kRecord = 64, kRow = 32;
    const size_t n = records.size();
    for (size_t j = 0; j < n; ++j) {
        if (j + kRecord < n)
            __builtin_prefetch(records[j + kRecord]);
        if (j + kRow < n)
            PrefetchRow(*records[j + kRow], rows);
        shown(*records[j], j);
    }
}

// The texts and tags of a copied stored row, as LoadTexts gives them; the
// description from the entry TRowLoads found, when it looked it up.
void LoadRowTexts(TKelboDB& db, TTransaction& t, const TCandidate& c)
{
    if (!c.looked)
        db.GetString(t.descriptionId, t.description);
    else if (c.description && c.description->ClassCode() == kStringEntryCode)
        t.description.assign(static_cast<const TStringEntry*>(c.description)->text.data(),
                             static_cast<const TStringEntry*>(c.description)->text.size());
    else
        t.description.clear();
    // Most rows have no other text: no look-up for those.
    for (auto [id, text] : {std::pair{t.commentId, &t.comment}, std::pair{t.customText1Id, &t.customText1},
                            std::pair{t.customText3Id, &t.customText3}, std::pair{t.filesId, &t.files}}) {
        if (id == 0)
            text->clear();
        else
            db.GetString(id, *text);
    }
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
        TWalkAhead ahead(walk, hidden.ReadsRows());
        while (const TTxRecord* r = ahead.Next()) {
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
    // The untimed records of those days are tested in one run over all of them,
    // loaded ahead. Within a day the records and the register's untimed rows are
    // both in key order: a row's number is the count of shown records passed when
    // the run reaches its key.
    struct TUntimedDay {
        size_t first, end; // the day's rows
        size_t records;    // where its records begin in `dayRecords`
    };
    std::vector<TUntimedDay> untimedDays;
    std::vector<const TTxRecord*> dayRecords;
    for (size_t first = 0; first < rows.size();) {
        const int32_t day = rows[first].key.date;
        size_t end = first;
        bool untimed = false;
        for (; end < rows.size() && rows[end].key.date == day; ++end)
            untimed = untimed || rows[end].key.time == 0;
        if (untimed) {
            untimedDays.push_back({first, end, dayRecords.size()});
            if (const TTxDay* records = unlocked ? Index().UntimedOn(day) : nullptr)
                dayRecords.insert(dayRecords.end(), records->begin(), records->end());
        }
        first = end;
    }
    std::vector<uint32_t> ordinals(rows.size(), 0);
    std::vector<TTxKey> comingKeys; // of the untimed occurrences of the day
    size_t d = 0;        // the day of the run
    size_t row = 0;      // the day's next untimed row to number
    uint32_t shown = 0;  // the day's shown records passed
    // Numbers the day's untimed rows up to the key (all of them without one).
    auto number = [&](const TTxKey* upTo) {
        const TUntimedDay& u = untimedDays[d];
        for (; row < u.end; ++row) {
            const TTxKey& key = rows[row].key;
            if (key.time != 0)
                continue;
            if (upTo && !(key <= *upTo))
                break;
            ordinals[row] = shown + static_cast<uint32_t>(std::count_if(
                                        comingKeys.begin(), comingKeys.end(), [&key](const TTxKey& k) { return k < key; }));
        }
    };
    auto startDay = [&](size_t day) {
        d = day;
        row = untimedDays[d].first;
        shown = 0;
        comingKeys.clear();
        for (const TTransaction* t : comingUntimed)
            if (t->date.value == rows[row].key.date)
                comingKeys.push_back(KeyOf(*t));
    };
    if (!untimedDays.empty()) {
        startDay(0);
        ForEachAhead(dayRecords, hidden.ReadsRows(), [&](const TTxRecord& r, size_t j) {
            for (; d + 1 < untimedDays.size() && untimedDays[d + 1].records <= j;) {
                number(nullptr);
                startDay(d + 1);
            }
            number(&r.key);
            if (ServedTo(r, user) && !hidden.RowHidden(r) && (r.Date() >= fromDay || pending(r.status, r.Date())))
                ++shown;
        });
        for (;;) {
            number(nullptr);
            if (d + 1 == untimedDays.size())
                break;
            startDay(d + 1);
        }
    }

    const TDirectoryFilters filters{categories, familyMembers, payees, projects, tags};
    double running = opening;
    // The rows go into the transactions `out` holds from an earlier call first: a
    // window that refreshes its rows keeps the storage of their texts and tags.
    size_t count = 0;
    out.reserve(rows.size());
    TRowLoads loads(*this, rows, !skipTexts || !tags.empty());
    for (size_t i = 0; i < rows.size(); ++i) {
        loads.Before(i);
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
            LoadRowTexts(*this, t, c);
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
