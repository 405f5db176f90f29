// Opens arbitrary bytes as a database file and runs the main window's queries on
// what opened, as the administrator and as another user: the accounts panel with
// balances, the register of the "All" period, the Scheduler, daily balances,
// events, loans, budgets, the directory trees, split lines and the user list.
//
// The first byte chooses how the rest becomes a file: odd, the bytes are the whole
// file (headers, versions, zlib streams); even, they are the record stream of a
// sound file of the current version, so that the records themselves are fuzzed
// behind a zlib stream that inflates. Whatever opens must save and open again
// without damage.
#include "fuzz/FixedTimeAndChance.h"
#include "platform/rtl/Files.h"
#include "storage/DataBase.h"
#include "storage/Zlib.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

std::filesystem::path Folder()
{
    const std::filesystem::path shm("/dev/shm");
    std::error_code ec;
    return std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
}

// A folder of this process's own, its name of the same length whatever the process
// id: a save lists the folder of its file (for temporary files that a crash left),
// and other files there, or a path of another length, would change the steps a run
// takes from one run to the next.
const std::filesystem::path& OwnFolder()
{
    static const std::filesystem::path folder = [] {
        char name[64];
        std::snprintf(name, sizeof name, "kelbo-fuzz-open-queries-%010ld", static_cast<long>(::getpid()));
        std::filesystem::path path = Folder() / name;
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        return path;
    }();
    return folder;
}

const std::filesystem::path& InputPath()
{
    static const std::filesystem::path path = OwnFolder() / "input.kbf";
    return path;
}

const std::filesystem::path& CopyPath()
{
    static const std::filesystem::path path = OwnFolder() / "copy.kbf";
    return path;
}

void RemoveFiles()
{
    // The input, its copy, the backup an upgrade of an older version leaves.
    std::error_code ec;
    std::filesystem::remove_all(OwnFolder(), ec);
}

// The 1024-byte file header of a current database.
std::vector<uint8_t> FileHeader()
{
    TDataBase db;
    db.header.databaseId = 4242;
    rtl::TMemoryStream bytes;
    StreamOutput out(bytes);
    db.WriteFileHeader(out);
    std::vector<uint8_t> header = bytes.Take();
    header.resize(kFileHeaderSize);
    return header;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    return rtl::WriteFileReplacing(path, [&](rtl::TStream& out) { return out.Write(bytes.data(), bytes.size()) == bytes.size(); });
}

void RunQueries(TDataBase& db)
{
    const ADate today = ADate::Today();
    std::vector<TAccount> accounts;
    db.GetAccountBalances(accounts, 1, 1, ADate(today + 60));
    std::set<uint64_t> ids;
    db.GetAccountIds(ids, true);

    // The register of the "All" period, and a year of daily balances.
    const ADate first = db.GetFirstTransactionDate();
    if (first > today)
        std::abort();
    TTransactions rows;
    db.QueryTransactions(rows, db.DefaultCurrencyId, first, today, {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    db.ResolveTransactionTexts(rows);
    TTransactions scheduled;
    db.QueryScheduledTransactions(scheduled, db.DefaultCurrencyId, {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0);
    TDayBalances days;
    db.GetDailyBalances({}, db.DefaultCurrencyId, std::max(first, ADate(today - 366)), today, days, 1, 1, 1);

    TEvents events;
    db.QueryEvents(events, ADate(today - 31), ADate(today + 31), {}, {}, {}, {}, {}, 0, 0, 0, 0, 1, 0);
    TEvents occurrences;
    db.QueryEventOccurrences(occurrences, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0);
    std::vector<TLoan> loans;
    TLoanFilter loanFilter;
    loanFilter.Loans = &loans;
    db.QueryLoans(loanFilter);
    std::vector<TBudget> budgets;
    TBudgetQuery budgetQuery;
    budgetQuery.Budgets = &budgets;
    db.QueryBudgets(budgetQuery);

    for (uint64_t root : {uint64_t(dkTransaction), uint64_t(dkFamilyMembers), uint64_t(dkPayees),
                          uint64_t(dkProjects), uint64_t(dkTags)}) {
        TCategories children;
        db.GetChildCategories(root, children, true);
        TCategories below;
        db.GetDescendantCategories(root, below);
    }
    TTransactions all;
    db.GetTransactions(all, false);
    for (const TTransaction& t : all)
        if (t.parentId != 0) {
            TTransactions lines;
            db.GetLinkedTransactions(t.parentId, lines, true);
        }
    std::vector<TUser> users;
    db.ListUsers(users, true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The file is inflated and deflated on this thread: the coverage of a worker's
    // hand-over follows the two threads' timing, and a run would not repeat itself.
    SetZlibWorkersForTesting(false);
    // The names are made first, so that they outlive the handler that removes them.
    InputPath();
    CopyPath();
    std::atexit(RemoveFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::vector<uint8_t> header = FileHeader();
    std::vector<uint8_t> file;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
    } else {
        std::vector<uint8_t> body;
        if (!DeflateBytes(data + 1, size - 1, body))
            std::abort();
        file = header;
        file.insert(file.end(), body.begin(), body.end());
    }
    if (!WriteFile(InputPath(), file))
        return 0;

    TDataBase db;
    const int opened = db.Open(InputPath().u16string());
    if (opened != drDone && opened != drUpgraded && opened != drDamaged) {
        if (db.IsOpen())
            std::abort(); // a refused file opens nothing
        return 0;
    }
    if ((opened == drDamaged) != db.IsDamaged() || (opened == drDamaged && db.DamagedRecords() == 0))
        std::abort();
    if (!db.Login(0))
        std::abort();
    RunQueries(db);

    // Another user: one of the stored users, or an id nobody has.
    std::vector<TUser> users;
    db.GetUsers(users, false);
    const uint64_t user = users.empty() ? 77 : users[data[0] / 2 % users.size()].Id();
    if (!db.Login(user))
        db.SetCurrentUser(user);
    RunQueries(db);

    // What was read saves and opens again whole.
    db.AcceptDamage();
    if (db.SaveCopyTo(CopyPath().u16string()) != drDone)
        std::abort();
    TDataBase again;
    if (again.Open(CopyPath().u16string()) != drDone)
        std::abort();
    return 0;
}
