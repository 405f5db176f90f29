// The list-view toolkit on large lists: a tree of rows under day rows and nested category
// group rows, filled from nothing and then refreshed with 1 % of the items changed (the
// whole cycle: mark, get or add, totals, sweep, sort, stripes). Both are measured
// against building the same rows, with the same texts, in a plain vector; the fill of
// a million rows is measured against the fill of 100,000 (it should stay near 10).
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

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application->Initialize();
    CreateSettingsStorage(u"");
    const fs::path folder = fs::temp_directory_path() / ("kelbo-list-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "list.kbf";
    TDataBase db;
    db.CreateNew(file.u16string());
    db.Open(file.u16string());
    db.Login(0);
    testing_support::TGeneratorOptions options;
    options.transactions = 0;
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    const uint64_t currency = generated.currencies.front();
    std::vector<uint64_t> categories = generated.expenseCategories;
    categories.insert(categories.end(), generated.incomeCategories.begin(), generated.incomeCategories.end());

    const TRun small = Measure(db, currency, categories, 100000, true);
    TRun large;
    if (!quick)
        large = Measure(db, currency, categories, 1000000, false);
    fs::remove_all(folder);

    std::printf("ratio list-fill-100k %.2f\n", small.fill / small.plain);
    std::printf("ratio list-refresh-100k %.2f\n", small.refresh / small.plain);
    if (!quick)
        std::printf("ratio list-scale-1m-vs-100k %.2f\n", large.fill / small.fill);
    return 0;
}
