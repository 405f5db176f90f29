// kelbo-fuzz-seeds FOLDER: writes the seeds of the fuzz targets whose inputs are
// binary or written by the program itself into FOLDER/<target>/, each made by the
// program's own writers: the record stream of a small household (the records
// alone, and behind a database file's header), the whole database file, the records
// of the household after it came in with ids near the largest a file may hold, a
// synchronisation reply of two files and the credentials file. The text formats
// (CSV, QIF, OFX, the service replies) have seeds written by hand beside them.
//
// The clock and the random generator are fixed (as in the targets), so that the
// same code writes the same bytes; the seeds in the repository are this program's
// output, made again when the layout of a record changes.
#include "fuzz/FixedTimeAndChance.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Transactions.h"
#include "platform/rtl/Stream.h"
#include "storage/DataBase.h"
#include "storage/RecordStream.h"
#include "storage/Streams.h"
#include "sync/Credentials.h"
#include "sync/SyncFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

bool WriteSeed(const std::filesystem::path& folder, const std::string& target, const std::string& name,
               const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(folder / target, ec);
    std::ofstream out(folder / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
    return static_cast<bool>(out);
}

std::vector<uint8_t> RecordStream(TKelboDB& db)
{
    OutputStream out;
    out.OpenMemory();
    if (!WriteAllRecords(db, out))
        return {};
    return static_cast<rtl::TMemoryStream*>(out.GetStream())->Data();
}

std::vector<uint8_t> Prefixed(uint8_t first, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed{first};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

// A household of a few entries of each kind that the main window's queries read:
// a category, a payee, a tag, a second account, an expense, an income, a transfer,
// a split of two lines, an event and a budget.
void AddHousehold(TDataBase& db)
{
    db.BeginUndoStep(ukImport);
    auto add = [&](auto entry) {
        std::unique_ptr<TBaseEntry> e = std::make_unique<decltype(entry)>(std::move(entry));
        return db.AddEntry(e, 0, CurrentStamp());
    };
    auto directory = [&](const std::u16string& name, uint64_t parent) {
        TCategory c;
        c.name = name;
        c.parentId = parent;
        return add(c);
    };
    const uint64_t food = directory(u"Food", dkExpense);
    const uint64_t shop = directory(u"Corner shop", dkPayees);
    const uint64_t weekly = directory(u"Weekly", dkTags);
    const uint64_t checking = db.FocusedAccountId;
    TAccount savings;
    savings.name = u"Savings";
    savings.currencyId = db.DefaultCurrencyId;
    savings.initialBalance = 500;
    const uint64_t saved = add(savings);

    const ADate today = ADate::Today();
    auto move = [&](uint64_t from, uint64_t to, double amount, int daysAgo, const std::u16string& text) {
        TTransaction t;
        t.sourceAccountId = from;
        t.targetAccountId = to;
        t.sourceAmount = t.targetAmount = amount;
        t.date = ADate(today - daysAgo);
        t.description = text;
        return t;
    };
    TTransaction groceries = move(checking, 0, 23.45, 3, u"Groceries");
    groceries.tags.categoryId = food;
    groceries.tags.payeeId = shop;
    groceries.tags.tagIds = {weekly};
    db.AddTransaction(groceries);
    db.AddTransaction(move(0, checking, 1200, 10, u"Salary"));
    db.AddTransaction(move(checking, saved, 100, 5, u"Saving"));
    TSplit split;
    split.accountId = checking;
    split.date = ADate(today - 1);
    split.lines.push_back(move(checking, 0, 12, 1, u"Bread"));
    split.lines.push_back(move(checking, 0, 8.5, 1, u"Milk"));
    split.lines[0].tags.categoryId = food;
    db.SaveSplit(split);

    TEvent event;
    event.name = u"Pay the rent";
    event.date = event.secondDate = ADate(today + 2);
    event.task = 1;
    db.AddEvent(event);
    TBudget budget;
    budget.name = u"Food";
    budget.amount = 300;
    budget.periodKind = bpMonth;
    budget.startDay = ADate(today - 20);
    budget.currencyId = db.DefaultCurrencyId;
    TBudgetFilter filter;
    filter.kind = bfCategory;
    filter.entryId = food;
    filter.mode = bfInclude;
    budget.filters.push_back(filter);
    db.AddBudget(budget);
    db.ClearUndoHistory();
}

// The records of `base` with an account under the id, taken in as a merge of a file
// that holds it takes it: a database that came in with ids near the largest a file
// may hold (kMaxRecordId), which leaves it few ids or none.
std::vector<uint8_t> WithAccountUnder(const std::vector<uint8_t>& base, uint64_t id)
{
    TKelboDB db;
    db.SetCurrentUser(0);
    ByteInput in(base.data(), base.size());
    if (!LoadRecords(db, in, true))
        return {};
    TAccount account;
    account.SetId(id);
    account.SetStamp(CurrentStamp());
    rtl::TMemoryStream memory;
    StreamOutput out(memory);
    if (!account.WriteHeader(out) || !account.WriteBody(out))
        return {};
    ByteInput record(memory.Data().data(), memory.Data().size());
    if (!LoadRecords(db, record, false) || !db.EntryExists(id, kPartDirectories))
        return {};
    return RecordStream(db);
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelbo-fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "kelbo-fuzz-seeds";
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    std::filesystem::create_directories(scratch, ec);
    bool ok = true;

    // A new database, then the household in it: their records and their files.
    const std::filesystem::path path = scratch / "seed.kbf";
    TDataBase db;
    if (db.CreateNew(path.u16string()) != drDone || db.Open(path.u16string()) != drDone || !db.Login(0)) {
        std::fprintf(stderr, "kelbo-fuzz-seeds: cannot make a database in %s\n", scratch.c_str());
        return 1;
    }
    db.header.databaseId = 4242;
    const std::vector<uint8_t> fresh = RecordStream(db);
    ok = db.Save() == drDone && ok;
    const std::vector<uint8_t> freshFile = FileBytes(path);
    AddHousehold(db);
    const std::vector<uint8_t> household = RecordStream(db);
    ok = db.Save() == drDone && ok;
    const std::vector<uint8_t> householdFile = FileBytes(path);
    db.Close();
    ok = !fresh.empty() && !household.empty() && !freshFile.empty() && !householdFile.empty() && ok;

    ok = WriteSeed(folder, "fuzz_record_stream", "seed-new-database", fresh) && ok;
    ok = WriteSeed(folder, "fuzz_record_stream", "seed-household", household) && ok;
    // The household's records with an id near the top: at it (no id left: a new id
    // past the top fails the target whatever the lane), just below it and a few
    // thousand below (less than one step of the lanes: an id is left only in the
    // lanes that fall below the top), and one step below (one id left in every lane,
    // all but one of them within a step of the top: none issued fails the target).
    const struct {
        const char* name;
        uint64_t below;
    } nearTheTop[] = {
        {"seed-ids-at-the-top", 0},
        {"seed-ids-just-below-the-top", 1},
        {"seed-ids-thousands-below-the-top", 2718},
        {"seed-ids-one-lane-step-below-the-top", TCoreDB::kIdLanes + 1},
    };
    for (const auto& seed : nearTheTop) {
        const std::vector<uint8_t> records = WithAccountUnder(household, kMaxRecordId - seed.below);
        ok = !records.empty() && WriteSeed(folder, "fuzz_record_stream", seed.name, records) && ok;
    }
    // The first byte of an input of fuzz_open_queries: even, the rest is a record
    // stream behind a file header; odd, the rest is the whole file.
    ok = WriteSeed(folder, "fuzz_open_queries", "seed-new-database-records", Prefixed(0, fresh)) && ok;
    ok = WriteSeed(folder, "fuzz_open_queries", "seed-household-records", Prefixed(0, household)) && ok;
    ok = WriteSeed(folder, "fuzz_open_queries", "seed-new-database-file", Prefixed(1, freshFile)) && ok;
    ok = WriteSeed(folder, "fuzz_open_queries", "seed-household-file", Prefixed(1, householdFile)) && ok;

    // A synchronisation reply of two change files, and the credentials file.
    std::vector<uint8_t> reply;
    const std::string first = "first change";
    AppendSyncRecord(reply, 1, reinterpret_cast<const uint8_t*>(first.data()), first.size());
    AppendSyncRecord(reply, 2, household.data(), std::min<size_t>(household.size(), 64));
    ok = WriteSeed(folder, "fuzz_sync_replies", "seed-sync-reply", reply) && ok;
    std::map<std::string, TStoredCredentials> credentials;
    credentials[kCloudLoginKey] = {TSyncChannel::Cloud, u"ann@example.org", u"t0ken", u""};
    credentials["4242"] = {TSyncChannel::Dropbox, u"ann", u"access \"token\"", u"refresh\\token"};
    const std::string text = TCredentialStore::Encode(credentials);
    ok = WriteSeed(folder, "fuzz_sync_replies", "seed-credentials", std::vector<uint8_t>(text.begin(), text.end())) &&
         ok;

    std::filesystem::remove_all(scratch, ec);
    return ok ? 0 : 1;
}
