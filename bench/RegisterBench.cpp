// The register, account balances and daily balances on generated databases of 100k
// and 1M transactions, each measured against SQLite (in memory, with indexes on
// account and date) computing the same rows and balances in the same run.
//
// Prints one line per measure with both times, then as last lines
// "ratio <measure> <ours / SQLite>" (below 1: we are faster).
#include "bench/support/Measure.h"
#include "domain/KelboDB.h"
#include "model/StringEntry.h"
#include "model/Tags.h"
#include "platform/rtl/Clock.h"
#include "tests/support/DataGenerator.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

constexpr int32_t kToday = 19797; // 2024-03-15

// Takes the work first and the repeat count second, the reverse of bench::BestSeconds, so call
// sites can pass a long lambda before the count; the result is the best time of the repeats.
double Seconds(const std::function<void()>& run, int repeats) { return bench::BestSeconds(repeats, run); }

// SQLITE_ROW and SQLITE_DONE count as success as well as SQLITE_OK because Step passes every
// sqlite3_step code through here; any other code prints the connection's last message and ends the
// process, so a failed statement never yields a timing.
void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Owns one prepared statement for its lifetime; Bind returns the statement so bindings chain,
// parameter indexes start at 1 while column indexes start at 0, and Reset after each Step lets one
// statement serve every row of an insert loop.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) : db_(db) { Check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), db, sql); }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement& Bind(int i, int64_t v)
    {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    TStatement& Bind(int i, double v)
    {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    TStatement& Bind(int i, const std::u16string& v)
    {
        // The byte count is twice the length because each char16_t unit is two bytes;
        // SQLITE_TRANSIENT has SQLite take its own copy, so a temporary string such as the one
        // GetEntryText returns may end right after the call.
        sqlite3_bind_text16(stmt_, i, v.data(), static_cast<int>(v.size() * 2), SQLITE_TRANSIENT);
        return *this;
    }
    bool Step()
    {
        const int rc = sqlite3_step(stmt_);
        Check(rc, db_, "step");
        // Check has already passed SQLITE_DONE, so false means the rows are used up; errors never
        // reach the caller.
        return rc == SQLITE_ROW;
    }
    void Reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    int64_t Int(int c) { return sqlite3_column_int64(stmt_, c); }
    double Real(int c) { return sqlite3_column_double(stmt_, c); }
    std::u16string Text(int c)
    {
        const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, c));
        // A NULL column, such as group_concat over a transaction with no tags, gives a null
        // pointer and so an empty string; the byte count is halved to get code units.
        return p ? std::u16string(p, static_cast<size_t>(sqlite3_column_bytes16(stmt_, c)) / 2) : std::u16string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The same rows in SQLite: one table of transactions with their description text,
// one of tag links, one of accounts.
class TSqliteCopy {
public:
    // Inserts every row inside one transaction and only then creates the indexes and runs ANALYZE,
    // so the inserts maintain no index and the planner has statistics for the timed queries.
    explicit TSqliteCopy(TKelboDB& kdb)
    {
        Check(sqlite3_open(":memory:", &db_), db_, "open");
        // The copy lives only in memory for one run, so journaling and syncing would only add
        // cost.
        Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        Exec("CREATE TABLE accounts(id INTEGER PRIMARY KEY, name TEXT, currency INTEGER, grp INTEGER,"
             " initial REAL, shown INTEGER, position INTEGER);"
             "CREATE TABLE tx(id INTEGER PRIMARY KEY, src INTEGER, tgt INTEGER, parent INTEGER, loan INTEGER,"
             " date INTEGER, time INTEGER, src_amount REAL, tgt_amount REAL, status INTEGER, favorite INTEGER,"
             " category INTEGER, member INTEGER, payee INTEGER, project INTEGER, description TEXT);"
             "CREATE TABLE tags(entry INTEGER, tag INTEGER);");
        Exec("BEGIN");
        {
            TStatement insert(db_, "INSERT INTO accounts VALUES(?,?,?,?,?,?,?)");
            for (const auto& [id, e] : kdb.PartitionEntries(kPartDirectories)) {
                // The directories partition holds more than accounts; only entries with the
                // account class code are copied.
                if (e->ClassCode() != kAccountCode)
                    continue;
                const auto& a = static_cast<const TAccount&>(*e);
                insert.Bind(1, int64_t(id)).Bind(2, kdb.GetEntryText(a.nameId)).Bind(3, int64_t(a.currencyId));
                // Every account gets position 0, so the "ORDER BY position, id" in SqlBalances in
                // effect orders by id.
                insert.Bind(4, int64_t(a.groupId)).Bind(5, a.initialBalance).Bind(6, int64_t(a.shown)).Bind(7, int64_t(0));
                insert.Step();
                insert.Reset();
            }
            TStatement tx(db_, "INSERT INTO tx VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            for (const auto& [id, e] : kdb.PartitionEntries(kPartTransactions)) {
                const auto& t = static_cast<const TTransaction&>(*e);
                tx.Bind(1, int64_t(id)).Bind(2, int64_t(t.sourceAccountId)).Bind(3, int64_t(t.targetAccountId));
                tx.Bind(4, int64_t(t.parentId)).Bind(5, int64_t(t.loanId)).Bind(6, int64_t(t.date.value));
                tx.Bind(7, int64_t(t.timeOfDay)).Bind(8, t.sourceAmount).Bind(9, t.targetAmount);
                tx.Bind(10, int64_t(t.status)).Bind(11, int64_t(t.customCheck)).Bind(12, int64_t(t.tags.categoryId));
                tx.Bind(13, int64_t(t.tags.familyMemberId)).Bind(14, int64_t(t.tags.payeeId));
                tx.Bind(15, int64_t(t.tags.projectId)).Bind(16, kdb.GetEntryText(t.descriptionId));
                tx.Step();
                tx.Reset();
            }
            TStatement tag(db_, "INSERT INTO tags VALUES(?,?)");
            for (const auto& [id, e] : kdb.PartitionEntries(kPartLinks)) {
                // The links partition holds other links too; only tag links are copied.
                if (e->ClassCode() != kTagCode)
                    continue;
                const auto& link = static_cast<const TTag&>(*e);
                tag.Bind(1, int64_t(link.entryId)).Bind(2, int64_t(link.tagId));
                tag.Step();
                tag.Reset();
            }
        }
        Exec("COMMIT");
        // The (src, date) and (tgt, date) indexes serve the per-account date-range filters below,
        // where an account matches on either side.
        Exec("CREATE INDEX tx_src ON tx(src, date); CREATE INDEX tx_tgt ON tx(tgt, date);"
             "CREATE INDEX tags_entry ON tags(entry); ANALYZE;");
    }
    ~TSqliteCopy() { sqlite3_close(db_); }
    sqlite3* Db() { return db_; }

private:
    void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql); }
    sqlite3* db_ = nullptr;
};

struct TSqlRow {
    int64_t id;
    int32_t date;
    uint32_t time;
    double amount;
    double balance;
    std::u16string description;
    std::vector<uint64_t> tags;
};

// Initial balance plus the counted movements of the account before the day.
double SqlOpening(sqlite3* db, uint64_t account, int32_t from)
{
    TStatement initial(db, "SELECT initial FROM accounts WHERE id=?1");
    initial.Bind(1, int64_t(account));
    double opening = initial.Step() ? initial.Real(0) : 0.0;
    // A row counts when its status is nonzero or it lies after kToday, so a past row with status 0
    // is left out. TOTAL yields 0.0 rather than NULL when nothing matches, so Step always gives a
    // row. Example: initial 100, a counted outflow of 30 and a past status-0 inflow of 50 give an
    // opening of 70.
    TStatement out(db, "SELECT TOTAL(src_amount) FROM tx WHERE src=?1 AND date<?2 AND (status<>0 OR date>?3)");
    out.Bind(1, int64_t(account)).Bind(2, int64_t(from)).Bind(3, int64_t(kToday));
    if (out.Step())
        opening -= out.Real(0);
    TStatement in(db, "SELECT TOTAL(tgt_amount) FROM tx WHERE tgt=?1 AND date<?2 AND (status<>0 OR date>?3)");
    in.Bind(1, int64_t(account)).Bind(2, int64_t(from)).Bind(3, int64_t(kToday));
    if (in.Step())
        opening += in.Real(0);
    return opening;
}

// Fills the caller's vector, cleared first, so timed runs reuse its storage as a window refreshing
// its rows would; the order by date, time, parent and id is the order compare expects from the
// other side.
std::vector<TSqlRow>& SqlRegister(sqlite3* db, uint64_t account, int32_t from, int32_t to, std::vector<TSqlRow>& rows)
{
    rows.clear();
    double running = SqlOpening(db, account, from);
    TStatement q(db,
                 "SELECT id, date, time, src, tgt, src_amount, tgt_amount, status, description,"
                 " (SELECT group_concat(tag) FROM tags WHERE entry = tx.id)"
                 " FROM tx WHERE (src=?1 OR tgt=?1) AND date BETWEEN ?2 AND ?3 ORDER BY date, time, parent, id");
    q.Bind(1, int64_t(account)).Bind(2, int64_t(from)).Bind(3, int64_t(to));
    while (q.Step()) {
        TSqlRow r;
        r.id = q.Int(0);
        r.date = static_cast<int32_t>(q.Int(1));
        r.time = static_cast<uint32_t>(q.Int(2));
        // The outgoing side is negative and the incoming side positive, each only when that side
        // is this account; a row from this account of 20 gives -20.
        r.amount = (uint64_t(q.Int(3)) == account ? -q.Real(5) : 0.0) + (uint64_t(q.Int(4)) == account ? q.Real(6) : 0.0);
        // The same counting rule as SqlOpening: a row left out still gets a balance, the running
        // total unchanged.
        if (q.Int(7) != 0 || r.date > kToday)
            running += r.amount;
        r.balance = running;
        r.description = q.Text(8);
        const std::u16string tags = q.Text(9);
        // Parses the comma-separated decimal ids of group_concat: for "12,7" the comma pushes 12
        // and the line after the loop pushes 7; empty text pushes nothing.
        uint64_t tag = 0;
        for (char16_t ch : tags) {
            if (ch == u',') {
                r.tags.push_back(tag);
                tag = 0;
            } else {
                tag = tag * 10 + static_cast<uint64_t>(ch - u'0');
            }
        }
        if (!tags.empty())
            r.tags.push_back(tag);
        rows.push_back(std::move(r));
    }
    return rows;
}

// balance and cleared start from the initial balance when the row is made; plannedIn and
// plannedOut start at 0.
struct TSqlBalance {
    int64_t id;
    std::u16string name;
    double balance = 0, cleared = 0, plannedIn = 0, plannedOut = 0;
};

std::vector<TSqlBalance> SqlBalances(sqlite3* db, int32_t horizon)
{
    std::vector<TSqlBalance> out;
    TStatement accounts(db, "SELECT id, name, initial FROM accounts ORDER BY position, id");
    while (accounts.Step())
        out.push_back({accounts.Int(0), accounts.Text(1), accounts.Real(2), accounts.Real(2)});
    auto find = [&out](int64_t id) -> TSqlBalance* {
        for (TSqlBalance& b : out)
            if (b.id == id)
                return &b;
        return nullptr;
    };
    // One pass for both directions: outflows grouped by src and tagged 0, inflows grouped by tgt
    // and tagged 1. The balance takes every row up to kToday whatever its status, while cleared
    // takes only rows with a nonzero status.
    TStatement past(db,
                    "SELECT src, TOTAL(src_amount), TOTAL(CASE WHEN status<>0 THEN src_amount ELSE 0 END), 0 FROM tx"
                    " WHERE date<=?1 GROUP BY src UNION ALL"
                    " SELECT tgt, TOTAL(tgt_amount), TOTAL(CASE WHEN status<>0 THEN tgt_amount ELSE 0 END), 1 FROM tx"
                    " WHERE date<=?1 GROUP BY tgt");
    past.Bind(1, int64_t(kToday));
    while (past.Step())
        if (TSqlBalance* b = find(past.Int(0))) {
            const double sign = past.Int(3) ? 1.0 : -1.0;
            b->balance += sign * past.Real(1);
            b->cleared += sign * past.Real(2);
        }
    // Rows after kToday up to the horizon; outflows build plannedOut as a negative sum and inflows
    // plannedIn as a positive one.
    TStatement planned(db,
                       "SELECT src, TOTAL(src_amount), 0 FROM tx WHERE date>?1 AND date<=?2 GROUP BY src UNION ALL"
                       " SELECT tgt, TOTAL(tgt_amount), 1 FROM tx WHERE date>?1 AND date<=?2 GROUP BY tgt");
    planned.Bind(1, int64_t(kToday)).Bind(2, int64_t(horizon));
    while (planned.Step())
        if (TSqlBalance* b = find(planned.Int(0))) {
            if (planned.Int(2))
                b->plannedIn += planned.Real(1);
            else
                b->plannedOut -= planned.Real(1);
        }
    return out;
}

// Gives one balance per day from first to last inclusive, carrying the running total over days
// without rows. Example: first 10, last 13, rows on 11 and 13 give four values: the opening,
// opening plus day 11, the same again for day 12, then plus day 13.
std::vector<double> SqlDaily(sqlite3* db, uint64_t account, int32_t first, int32_t last)
{
    double running = SqlOpening(db, account, first);
    TStatement q(db,
                 "SELECT date, TOTAL(CASE WHEN tgt=?1 THEN tgt_amount ELSE 0 END - CASE WHEN src=?1 THEN src_amount"
                 " ELSE 0 END) FROM tx WHERE (src=?1 OR tgt=?1) AND date BETWEEN ?2 AND ?3 AND"
                 " (status<>0 OR date>?4) GROUP BY date ORDER BY date");
    q.Bind(1, int64_t(account)).Bind(2, int64_t(first)).Bind(3, int64_t(last)).Bind(4, int64_t(kToday));
    std::vector<double> days;
    int32_t day = first;
    while (q.Step()) {
        const int32_t date = static_cast<int32_t>(q.Int(0));
        for (; day < date; ++day)
            days.push_back(running);
        running += q.Real(1);
        days.push_back(running);
        // Moves past the day just pushed, so the filling loop of the next group starts the day
        // after.
        day = date + 1;
    }
    for (; day <= last; ++day)
        days.push_back(running);
    return days;
}

struct TMeasure {
    std::string name;
    double ours;
    double reference;
};

// Only reports; the caller still records both timings.
void Mismatch(const char* what, const std::string& size)
{
    std::fprintf(stderr, "MISMATCH %s %s: the two sides disagree\n", what, size.c_str());
}

// Builds one generated database, copies it into SQLite, checks each measure's results on both
// sides and then times both sides, appending one TMeasure per measure.
void Run(size_t transactions, const std::string& size, std::vector<TMeasure>& measures)
{
    TKelboDB db;
    testing_support::TGeneratorOptions options;
    options.transactions = transactions;
    options.accounts = 10;
    options.currencies = 1; // every account in the display currency: no rates on either side
    options.days = 3650;
    // The last day lies past kToday, so future rows exist and the counting rule and planned
    // figures are exercised.
    options.lastDay = kToday + 30;
    options.splitLines = 0;
    const auto data = testing_support::GenerateDatabase(db, options);
    db.SetCurrentUser(1);
    db.RebuildExRateCache();
    TSqliteCopy sql(db);
    const uint64_t account = data.accounts[0];
    const uint64_t currency = data.currencies[0];
    // Fewer repeats for the largest database, where one run is long.
    const int repeats = transactions > 200000 ? 3 : 7;

    // Both sides fill lists they keep, as a window does that refreshes its rows.
    TTransactions kept;
    std::vector<TSqlRow> sqlKept;
    // Always fills the same kept list, the counterpart of sqlKept on the SQLite side.
    auto ourRegister = [&](int32_t from, int32_t to) -> TTransactions& {
        TTransactions& out = kept;
        db.QueryTransactions(out, currency, from, to, {account}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
        return out;
    };
    auto compare = [&](const char* what, int32_t from, int32_t to) {
        // Compares position by position: id, description, running balance within 1e-6 and the
        // number of tags; the row count is returned for the summary line.
        const TTransactions ours = ourRegister(from, to);
        std::vector<TSqlRow> theirs;
        SqlRegister(sql.Db(), account, from, to, theirs);
        bool same = ours.size() == theirs.size();
        for (size_t i = 0; same && i < ours.size(); ++i)
            same = uint64_t(theirs[i].id) == ours[i].Id() && ours[i].description == theirs[i].description &&
                   std::abs(ours[i].runningBalance - theirs[i].balance) < 1e-6 && ours[i].tags.tagIds.size() == theirs[i].tags.size();
        if (!same)
            Mismatch(what, size);
        return ours.size();
    };

    const int32_t monthFrom = kToday - 30;
    const size_t monthRows = compare("register-month", monthFrom, kToday);
    measures.push_back({"register-month-" + size,
                        Seconds([&] { ourRegister(monthFrom, kToday); }, repeats * 3),
                        Seconds([&] { SqlRegister(sql.Db(), account, monthFrom, kToday, sqlKept); }, repeats * 3)});
    const size_t allRows = compare("register-all", data.firstDay, data.lastDay);
    measures.push_back({"register-all-" + size, Seconds([&] { ourRegister(data.firstDay, data.lastDay); }, repeats),
                        Seconds([&] { SqlRegister(sql.Db(), account, data.firstDay, data.lastDay, sqlKept); }, repeats)});

    {
        std::vector<TAccount> ours;
        db.GetAccountBalances(ours, 1, 1, kToday + 30);
        const std::vector<TSqlBalance> theirs = SqlBalances(sql.Db(), kToday + 30);
        bool same = ours.size() == theirs.size();
        // Pairs accounts by id; an account with no counterpart on the other side is caught only by
        // the size check.
        for (const TAccount& a : ours)
            for (const TSqlBalance& b : theirs)
                if (uint64_t(b.id) == a.Id())
                    same = same && std::abs(a.Balance - b.balance) < 1e-6 && std::abs(a.ClearedBalance - b.cleared) < 1e-6 &&
                           std::abs(a.PlannedIncome - b.plannedIn) < 1e-6 && std::abs(a.PlannedExpense - b.plannedOut) < 1e-6;
        if (!same)
            Mismatch("balances", size);
    }
    measures.push_back({"balances-" + size,
                        Seconds([&] { std::vector<TAccount> out; db.GetAccountBalances(out, 1, 1, kToday + 30); }, repeats),
                        Seconds([&] { SqlBalances(sql.Db(), kToday + 30); }, repeats)});

    {
        TDayBalances ours;
        db.GetDailyBalances({account}, currency, monthFrom, kToday, ours, 1, 1, 1);
        const std::vector<double> theirs = SqlDaily(sql.Db(), account, monthFrom, kToday);
        bool same = ours.size() == theirs.size();
        size_t i = 0;
        // Our days are walked in map order and matched in turn against the SQLite vector, whose
        // first value is the first day.
        for (const auto& [day, record] : ours)
            same = same && i < theirs.size() && std::abs(record.balance - theirs[i++]) < 1e-6;
        if (!same)
            Mismatch("daily-month", size);
    }
    measures.push_back({"daily-month-" + size,
                        Seconds([&] {
                            TDayBalances out;
                            db.GetDailyBalances({account}, currency, monthFrom, kToday, out, 1, 1, 1);
                        }, repeats * 3),
                        Seconds([&] { SqlDaily(sql.Db(), account, monthFrom, kToday); }, repeats * 3)});
    // A bulk change (the status of 10,000 transactions in one step, as the list's
    // action stores them: a copy of each with its texts and tags, changed and stored),
    // against the same rows updated in SQLite. Each run changes rows of its own, so that
    // none is stored again after an earlier run (what a store keeps of an entry's first
    // change in a session is made in every run).
    {
        constexpr size_t kBulk = 10000;
        std::vector<uint64_t> ids;
        for (const auto& [id, e] : db.PartitionEntries(kPartTransactions))
            ids.push_back(id);
        // Each run needs its own block of kBulk ids, so the run count is capped by the number of
        // blocks: 100,000 transactions give 10 blocks and min(7, 10) = 7 runs.
        const int runs = static_cast<int>(std::min<size_t>(repeats, ids.size() / kBulk));
        // Never reset between runs, so each run takes the next block and no transaction is changed
        // twice.
        size_t oursNext = 0, theirsNext = 0;
        const double ours = Seconds([&] {
            db.BeginUndoStep(ukEdit);
            for (size_t i = 0; i < kBulk; ++i, ++oursNext) {
                TTransaction t = *static_cast<const TTransaction*>(db.FindEntry(ids[oursNext], kPartTransactions));
                t.LoadTexts(db);
                // Toggles between reconciled and cleared, so every stored copy differs from the
                // entry it replaces.
                t.status = t.status == tsReconciled ? tsCleared : tsReconciled;
                std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(t);
                db.StoreEntry(e, CurrentStamp());
            }
        }, runs);
        TStatement update(sql.Db(), "UPDATE tx SET status=?2 WHERE id=?1");
        const double theirs = Seconds([&] {
            sqlite3_exec(sql.Db(), "BEGIN", nullptr, nullptr, nullptr);
            for (size_t i = 0; i < kBulk; ++i, ++theirsNext) {
                update.Bind(1, int64_t(ids[theirsNext])).Bind(2, int64_t(tsReconciled));
                update.Step();
                update.Reset();
            }
            sqlite3_exec(sql.Db(), "COMMIT", nullptr, nullptr, nullptr);
        }, runs);
        measures.push_back({"bulk-status-10k-" + size, ours, theirs});
        // Drops the undo steps the runs recorded before the next measure.
        db.ClearUndoHistory();
    }
    std::printf("%s: %zu transactions, register rows: month %zu, all %zu\n", size.c_str(), transactions, monthRows, allRows);
}

} // namespace

int main(int argc, char** argv)
{
    // A fixed day, so both sides count the same rows as past and future.
    rtl::FixedClock clock;
    // Fixed to the day that kToday stands for, held by the guard until main returns, so both sides
    // see the same present.
    clock.Set(2024, 3, 15, 10, 0, 0);
    rtl::ScopedClock guard(clock);

    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    std::vector<TMeasure> measures;
    // The 100k database always runs; the 1M one is skipped with --quick.
    Run(100000, "100k", measures);
    if (!quick)
        Run(1000000, "1m", measures);
    for (const TMeasure& m : measures)
        std::printf("%-22s ours %10.3f ms   sqlite %10.3f ms\n", m.name.c_str(), m.ours * 1e3, m.reference * 1e3);
    // The ratio lines come only after every time line, one per measure in the order measured.
    for (const TMeasure& m : measures)
        std::printf("ratio %s %.3f\n", m.name.c_str(), m.ours / m.reference);
    return 0;
}
