// The list-view toolkit on large lists: a tree of rows under day rows and nested category
// group rows, filled from nothing and then refreshed with 1 % of the items changed (the
// whole cycle: mark, get or add, totals, sweep, sort, stripes). Both are measured
// against building the same rows, with the same texts, in a plain vector; the fill of
// a million rows is measured against the fill of 100,000 (it should stay near 10).
// Last, the peak memory of a list of the million transactions of a database, as a view
// of that size builds it (rows whose cells wait, chips shared), against the memory of
// the open database; each is measured in a fresh process.
#include "bench/support/Measure.h"
#include "model/StringEntry.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"
#include "listview/VTHeader.h"
#include "listview/VTTotals.h"
#include "listview/VTUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vt/VirtualTrees.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace VTUtils;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Item {
    uint64_t id;
    int32_t day;
    uint64_t category;
    double amount;
    const char16_t* name;
};

const char16_t* const kNames[] = {u"Groceries", u"Coffee", u"Rent", u"Fuel", u"Cinema", u"Salary", u"Pharmacy",
                                  u"Books", u"Restaurant", u"Train ticket"};

std::vector<Item> MakeItems(size_t count, const std::vector<uint64_t>& categories)
{
    std::vector<Item> items;
    items.reserve(count);
    const int32_t firstDay = kelbo::ADate::FromYmd(2000, 0, 1).value;
    for (size_t i = 0; i < count; ++i) {
        const double amount = ((i * 7919) % 20000) / 100.0 - 150.0;
        items.push_back(Item{1000000 + i, firstDay + static_cast<int32_t>(i / 100), categories[(i * 31) % categories.size()],
                             amount, kNames[i % 10]});
    }
    return items;
}

constexpr int kNameColumn = 0, kDateColumn = 2, kAmountColumn = 3, kCategoryColumn = 4;

// The cells every row gets, written the same way in the tree and in the plain rows.
void FillCells(VTRow& row, const Item& item, TDataBase& db, uint64_t currency, VTCategoryCache& cache)
{
    VTSetCellText(row, kNameColumn, item.name);
    VTSetCellInteger(row, kDateColumn, item.day);
    VTSetCellText(row, kDateColumn, GetSettingsStorage().FormatDate(kelbo::ADate(item.day).ToDateTime()));
    VTSetCellNumber(row, kAmountColumn, item.amount);
    VTSetCellText(row, kAmountColumn, db.FormatAmount(item.amount, currency, false));
    VTAddCellChip(row, kCategoryColumn, VTGetCategoryById(db, item.category, cache));
    row.amount = item.amount;
    row.absAmount = std::abs(item.amount);
    row.day = item.day;
}

// One refresh of the list as a view runs it.
void Refresh(vt::TBaseVirtualTree& tree, const std::vector<Item>& items, TDataBase& db, uint64_t currency)
{
    tree.BeginUpdate();
    VTClearUsedFlags(tree, nullptr);
    VTCategoryCache cache;
    for (const Item& item : items) {
        VTRow* day = VTGetOrAddRow(tree, nullptr, static_cast<uint64_t>(item.day), rkFixedGroup);
        day->subKind = skDay;
        day->day = item.day;
        const vt::PVirtualNode group = VTGetOrAddCategoryGroupRow(tree, day->node, db, item.category, skCategory);
        VTRow* row = VTGetOrAddRow(tree, group, item.id, rkEntry);
        FillCells(*row, item, db, currency, cache);
    }
    VTComputeTransactionGroupTotals(tree, nullptr, currency, &db);
    VTDeleteUnusedRows(tree, nullptr);
    tree.SortTree(2, vt::TSortDirection::sdDescending);
    bool stripe = true;
    VTAssignStripes(tree, nullptr, stripe);
    tree.EndUpdate();
}

// The same rows built into a plain vector (no tree, no groups).
void PlainRows(const vt::TBaseVirtualTree& tree, const std::vector<Item>& items, TDataBase& db, uint64_t currency,
               std::vector<VTRow>& out)
{
    out.clear();
    out.reserve(items.size());
    VTCategoryCache cache;
    const auto& columns = tree.Header().Columns();
    for (const Item& item : items) {
        VTRow& row = out.emplace_back();
        row.key = item.id;
        row.kind = rkEntry;
        row.used = true;
        row.cells.resize(static_cast<size_t>(columns.Count()));
        for (int i = 0; i < columns.Count(); ++i) {
            row.cells[static_cast<size_t>(i)].visible = true;
            row.cells[static_cast<size_t>(i)].columnId = static_cast<int32_t>(columns.Items(i)->Tag());
            row.cellIndex[static_cast<size_t>(columns.Items(i)->Tag())] = i;
        }
        FillCells(row, item, db, currency, cache);
    }
}

template <class F>
double Seconds(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct TRun {
    double fill = 0, refresh = 0, plain = 0;
};

TRun Measure(TDataBase& db, uint64_t currency, const std::vector<uint64_t>& categories, size_t count, bool withRefresh)
{
    TRun r;
    std::vector<Item> items = MakeItems(count, categories);
    vt::TVirtualDrawTree tree(nullptr);
    VTInitTree(tree);
    std::vector<Settings::TColumn> layout;
    for (int32_t id : {kNameColumn, kDateColumn, kAmountColumn, kCategoryColumn}) {
        Settings::TColumn c;
        c.Id = id;
        c.Visible = 1;
        c.Width = 120;
        layout.push_back(c);
    }
    VTSetupHeaderColumns(tree, layout, kAmountColumn);
    std::vector<VTRow> plain;
    r.plain = Seconds([&] { PlainRows(tree, items, db, currency, plain); });
    plain.clear();
    plain.shrink_to_fit();
    r.fill = Seconds([&] { Refresh(tree, items, db, currency); });
    if (withRefresh) {
        // 1 %: a third of it changed, a third removed, a third new.
        for (size_t i = 0; i < count / 100; ++i) {
            Item& item = items[(i * 97) % items.size()];
            switch (i % 3) {
            case 0: item.amount += 1; break;
            case 1: item.id = 0; break;
            default: item.id = 900000000 + i; break;
            }
        }
        items.erase(std::remove_if(items.begin(), items.end(), [](const Item& it) { return it.id == 0; }), items.end());
        r.refresh = Seconds([&] { Refresh(tree, items, db, currency); });
    }
    std::fprintf(stderr, "%zu rows: plain %.3fs, fill %.3fs, refresh %.3fs, tree of %u nodes\n", count, r.plain, r.fill,
                 r.refresh, tree.TotalCount());
    return r;
}

// ---- the memory of a list of a database's transactions

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The database's transactions as the items of the list (the names stay in the store).
std::vector<Item> ItemsOf(TDataBase& db)
{
    std::vector<Item> items;
    items.reserve(db.PartitionEntries(kelbo::kPartTransactions).size());
    for (const auto& [id, entry] : db.PartitionEntries(kelbo::kPartTransactions)) {
        const auto& t = static_cast<const kelbo::TTransaction&>(*entry);
        const kelbo::TBaseEntry* name = db.FindEntry(t.descriptionId, kelbo::kPartTexts);
        items.push_back(Item{id, t.date.value, t.tags.categoryId, t.targetAmount - t.sourceAmount,
                             name ? static_cast<const kelbo::TStringEntry*>(name)->text.c_str() : u""});
    }
    return items;
}

// The list as a view of a million rows builds it: category group rows; entry rows with
// the sort column's cell only, the others written by the builder when a row is read
// (here the rows of one screen), their chips shared.
void LazyList(vt::TVirtualDrawTree& tree, const std::vector<Item>& items, TDataBase& db, uint64_t currency)
{
    constexpr int kSortColumn = 2; // the amount
    VTChipCache chips;
    const VTRowBuilder builder = [&](VTRow& row) {
        const Item& item = items[row.item];
        VTSetCellText(row, kNameColumn, item.name);
        VTSetCellInteger(row, kDateColumn, item.day);
        VTSetCellText(row, kDateColumn, GetSettingsStorage().FormatDate(kelbo::ADate(item.day).ToDateTime()));
        VTSetCellNumber(row, kAmountColumn, item.amount);
        VTSetCellText(row, kAmountColumn, db.FormatAmount(item.amount, currency, false));
        VTAddCellChip(row, kCategoryColumn, VTGetChipById(db, item.category, chips));
    };
    tree.BeginUpdate();
    VTClearUsedFlags(tree, nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const vt::PVirtualNode group = VTGetOrAddCategoryGroupRow(tree, nullptr, db, item.category, skCategory);
        VTRow* row = VTGetOrAddPendingRow(tree, group, item.id, rkEntry, &builder, kSortColumn);
        row->item = static_cast<uint32_t>(i);
        row->amount = item.amount;
        row->absAmount = std::abs(item.amount);
        row->day = item.day;
        VTSetCellSortNumber(*row, kAmountColumn, item.amount);
    }
    VTComputeTransactionGroupTotals(tree, nullptr, currency, &db);
    VTDeleteUnusedRows(tree, nullptr);
    tree.SortTree(kSortColumn, vt::TSortDirection::sdDescending);
    tree.EndUpdate();
    // One screen of rows is read.
    int shown = 0;
    for (vt::PVirtualNode n = tree.GetFirst(); n && shown < 60; n = tree.GetNext(n), ++shown)
        VTGetRow(tree, n);
}

vt::TVirtualDrawTree* NewListTree()
{
    auto* tree = new vt::TVirtualDrawTree(nullptr);
    VTInitTree(*tree);
    std::vector<Settings::TColumn> layout;
    for (int32_t id : {kNameColumn, kDateColumn, kAmountColumn, kCategoryColumn}) {
        Settings::TColumn c;
        c.Id = id;
        c.Visible = 1;
        c.Width = 120;
        layout.push_back(c);
    }
    VTSetupHeaderColumns(*tree, layout, kAmountColumn);
    return tree;
}

// Child mode: prints the peak memory, in bytes, of opening the database ("database")
// or of a list of its transactions once it is open ("list").
int MemoryChild(const fs::path& file, const std::string& what)
{
    const long before = bench::StatusKb("VmRSS:");
    TDataBase db;
    db.Open(file.u16string());
    db.Login(0);
    if (what == "database") {
        std::printf("%ld\n", (bench::StatusKb("VmHWM:") - before) * 1024);
        return 0;
    }
    const uint64_t currency = db.DefaultCurrencyId;
    ResetPeak();
    const long open = bench::StatusKb("VmRSS:");
    {
        std::vector<Item> items = ItemsOf(db);
        std::unique_ptr<vt::TVirtualDrawTree> tree(NewListTree());
        const auto start = Clock::now();
        LazyList(*tree, items, db, currency);
        std::fprintf(stderr, "list of %zu rows: %.3fs, tree of %u nodes\n", items.size(),
                     std::chrono::duration<double>(Clock::now() - start).count(), tree->TotalCount());
        std::printf("%ld\n", (bench::StatusKb("VmHWM:") - open) * 1024);
    }
    return 0;
}

// A new database at the path, open and logged in, with generated data.
testing_support::TGeneratedDatabase Generate(TDataBase& db, const fs::path& file, size_t transactions)
{
    db.CreateNew(file.u16string());
    db.Open(file.u16string());
    db.Login(0);
    testing_support::TGeneratorOptions options;
    options.transactions = transactions;
    testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    return generated;
}

// Runs this program in a child mode and reads the number it prints.
long Child(const fs::path& file, const char* what)
{
    const std::string command =
        "'" + fs::read_symlink("/proc/self/exe").string() + "' --memory '" + file.string() + "' " + what;
    long value = 0;
    if (FILE* child = ::popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%ld", &value) != 1)
            value = 0;
        ::pclose(child);
    }
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application->Initialize();
    CreateSettingsStorage(u"");
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
        return MemoryChild(argv[2], argv[3]);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const fs::path folder = fs::temp_directory_path() / ("kelbo-list-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TDataBase db;
    const testing_support::TGeneratedDatabase generated = Generate(db, folder / "list.kbf", 0);
    const uint64_t currency = generated.currencies.front();
    std::vector<uint64_t> categories = generated.expenseCategories;
    categories.insert(categories.end(), generated.incomeCategories.begin(), generated.incomeCategories.end());

    const TRun small = Measure(db, currency, categories, 100000, true);
    TRun large;
    long databaseBytes = 0, listBytes = 0;
    if (!quick) {
        large = Measure(db, currency, categories, 1000000, false);
        // A database of a million transactions, and a list of them.
        const fs::path million = folder / "million.kbf";
        {
            TDataBase big;
            Generate(big, million, 1000000);
            big.Save();
        }
        databaseBytes = Child(million, "database");
        listBytes = Child(million, "list");
        std::fprintf(stderr, "1000000 transactions: database %.0f MB, list %.0f MB\n", databaseBytes / 1e6,
                     listBytes / 1e6);
    }
    fs::remove_all(folder);

    std::printf("ratio list-fill-100k %.2f (%.0f ms, plain %.0f ms)\n", small.fill / small.plain, small.fill * 1e3,
                small.plain * 1e3);
    std::printf("ratio list-refresh-100k %.2f (%.0f ms)\n", small.refresh / small.plain, small.refresh * 1e3);
    if (!quick) {
        std::printf("ratio list-scale-1m-vs-100k %.2f (%.0f ms)\n", large.fill / small.fill, large.fill * 1e3);
        std::printf("ratio list-memory-1m-vs-database %.2f (%.0f MB, database %.0f MB)\n",
                    databaseBytes > 0 ? static_cast<double>(listBytes) / databaseBytes : 0.0, listBytes / 1e6,
                    databaseBytes / 1e6);
    }
    return 0;
}
