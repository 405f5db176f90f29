// Open and save of generated databases, against raw zlib on the same body bytes:
// open against inflating the body, save against deflating it at level 1, and the
// peak memory of an open against the size of the uncompressed body. One database of
// 100,000 transactions is entered in random date order (as merged or synchronised
// copies and imports of old statements are).
//
// The opens above run again and again in the process that built the file, into
// memory freed by the runs before. What a user waits for after starting the program
// is the first open in a fresh process, where every page of the store is touched for
// the first time: the cold opens run it in a child process of their own, against a
// child that inflates the same body with zlib into fresh memory of its size and reads
// that memory once; each child times itself, and the medians of the runs are compared.
#include "bench/support/Measure.h"
#include "model/Schedules.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"
#include "storage/Zlib.h"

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
#include <zlib.h>

using namespace kelbo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::BestSeconds;
using bench::StatusKb;

// Keeps the reading of the inflated body from being optimised away.
volatile uint64_t g_sink = 0;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The reference of a cold open, in a fresh process: reads the file, inflates its body
// into fresh memory of the body's size and reads that memory once; the seconds, or a
// negative number when the body did not inflate to that size.
double InflateCold(const fs::path& file, size_t bodyBytes)
{
    const auto start = Clock::now();
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes(static_cast<size_t>(fs::file_size(file)));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || bytes.size() < kFileHeaderSize)
        return -1;
    auto* body = static_cast<uint8_t*>(std::malloc(bodyBytes + 1));
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(bytes.data() + kFileHeaderSize);
    z.avail_in = static_cast<uInt>(bytes.size() - kFileHeaderSize);
    z.next_out = body;
    z.avail_out = static_cast<uInt>(bodyBytes + 1);
    const int rc = inflate(&z, Z_FINISH);
    const size_t produced = bodyBytes + 1 - z.avail_out;
    inflateEnd(&z);
    uint64_t sum = 0;
    for (size_t i = 0; i + 8 <= produced; i += 8) {
        uint64_t word;
        std::memcpy(&word, body + i, 8);
        sum += word;
    }
    const double seconds = SecondsSince(start);
    std::free(body);
    g_sink = sum;
    return rc == Z_STREAM_END && produced == bodyBytes ? seconds : -1;
}

// The first line a child run of this program prints: the bench itself with the arguments.
std::string ChildOutput(const std::string& arguments)
{
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' " + arguments;
    std::string text;
    if (FILE* child = ::popen(command.c_str(), "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, child))
            text = line;
        ::pclose(child);
    }
    return text;
}

// Seconds a child reported; the bench stops when a child failed, as its figure would mean nothing.
double ChildSeconds(const std::string& arguments)
{
    const double seconds = std::atof(ChildOutput(arguments).c_str());
    if (seconds <= 0) {
        std::fprintf(stderr, "child run failed: %s\n", arguments.c_str());
        std::exit(1);
    }
    return seconds;
}

struct TColdResult {
    double ratio = 0;
    double openSeconds = 0;
    double inflateSeconds = 0;
};

// Cold opens of the file against cold inflates of its body, alternating which runs
// first; medians of the runs.
TColdResult MeasureCold(const std::string& file, size_t bodyBytes, int runs)
{
    const std::string open = "--open-cold '" + file + "'";
    const std::string inflate = "--inflate-cold '" + file + "' " + std::to_string(bodyBytes);
    std::vector<double> opens, inflates;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            opens.push_back(ChildSeconds(open));
            inflates.push_back(ChildSeconds(inflate));
        } else {
            inflates.push_back(ChildSeconds(inflate));
            opens.push_back(ChildSeconds(open));
        }
    }
    TColdResult r;
    r.openSeconds = bench::Median(opens);
    r.inflateSeconds = bench::Median(inflates);
    r.ratio = r.openSeconds / r.inflateSeconds;
    return r;
}

struct TResult {
    double open = 0, save = 0;
    double openSeconds = 0, saveSeconds = 0;
    size_t bodyBytes = 0;
    std::string file;
};

TResult Measure(const fs::path& folder, size_t count, int runs, bool randomOrder = false)
{
    TResult r;
    const fs::path file = folder / ("bench-" + std::to_string(count) + (randomOrder ? "-random" : "") + ".kbf");
    TDataBase db;
    db.CreateNew(file.u16string());
    db.Open(file.u16string());
    db.Login(0);
    testing_support::TGeneratorOptions options;
    options.transactions = count;
    if (randomOrder)
        options.dateJitter = -1;
    testing_support::GenerateDatabase(db, options);
    db.Login(0);

    rtl::TMemoryStream records;
    StreamOutput out(records);
    WriteAllRecords(db, out);
    r.bodyBytes = records.Size();
    std::vector<uint8_t> compressed;
    const double deflate = BestSeconds(runs, [&] { DeflateBytes(records.Data().data(), records.Size(), compressed); });
    r.save = BestSeconds(runs, [&] { db.Save(); }) / deflate;

    std::vector<uint8_t> inflated;
    const double inflate = BestSeconds(runs, [&] { InflateBytes(compressed.data(), compressed.size(), inflated); });
    double open = BestSeconds(runs, [&] {
        TDataBase other;
        other.Open(file.u16string());
    });
    r.open = open / inflate;
    r.openSeconds = open;
    r.saveSeconds = r.save * deflate;
    r.file = file.string();
    std::fprintf(stderr, "%zu transactions%s: body %.1f MB, file %.1f MB, open %.3fs (inflate %.3fs), save %.3fs (deflate %.3fs)\n",
                 count, randomOrder ? " in random order" : "", r.bodyBytes / 1e6, compressed.size() / 1e6, open,
                 inflate, r.save * deflate, deflate);
    return r;
}

struct TRowIdsResult {
    double ratio = 0;
    double afterSeconds = 0, freshSeconds = 0;
    size_t rowIds = 0;
    size_t bookAfter = 0, bookFresh = 0;
};

// A save of 10,000 transactions by a store whose lists made 500,000 rows that are
// never stored (the coming occurrences of a daily schedule, as the Transactions page
// shows them at every refresh), against a save of the same data by a store that opened
// the file and made none. The rows' ids were once kept among the ids the store issued,
// which every save walks.
TRowIdsResult MeasureSaveAfterRowIds(const fs::path& folder, int runs)
{
    TRowIdsResult r;
    const fs::path file = folder / "bench-row-ids.kbf";
    {
        TDataBase db;
        db.CreateNew(file.u16string());
        db.Open(file.u16string());
        db.Login(0);
        testing_support::TGeneratorOptions options;
        options.transactions = 10000;
        const testing_support::TGeneratedDatabase made = testing_support::GenerateDatabase(db, options);
        db.Login(0);
        TScheduledTransaction daily;
        daily.sourceAccountId = made.accounts.at(0);
        daily.sourceAmount = 3;
        daily.description = u"Daily";
        daily.rule.kind = srRegular;
        daily.rule.intervalOrDay = 1;
        daily.rule.startDay = ADate(ADate::Today().value + 1);
        daily.date = daily.rule.startDay;
        db.BeginUndoStep(ukAdd);
        db.AddScheduledTransaction(daily);
        db.Save();
    }
    TDataBase listed, fresh;
    listed.Open(file.u16string());
    listed.Login(0);
    const ADate horizon(ADate::Today().value + 1000);
    while (r.rowIds < 500000) {
        std::vector<TTransaction> coming;
        listed.ExpandScheduledTransactions(horizon, coming, true);
        if (coming.empty())
            break;
        r.rowIds += coming.size();
    }
    fresh.Open(file.u16string());
    fresh.Login(0);
    // Each store saves a copy of its own (which walks the book as the save does), in
    // turns, so that neither gains from the other's warm caches.
    const std::u16string listedCopy = (folder / "bench-row-ids-listed.kbf").u16string();
    const std::u16string freshCopy = (folder / "bench-row-ids-fresh.kbf").u16string();
    std::vector<double> after, before;
    for (int i = 0; i < runs; ++i) {
        after.push_back(BestSeconds(1, [&] { listed.SaveCopyTo(listedCopy); }));
        before.push_back(BestSeconds(1, [&] { fresh.SaveCopyTo(freshCopy); }));
    }
    r.afterSeconds = *std::min_element(after.begin(), after.end());
    r.freshSeconds = *std::min_element(before.begin(), before.end());
    r.ratio = r.afterSeconds / r.freshSeconds;
    r.bookAfter = listed.IssuedIdBook().Size();
    r.bookFresh = fresh.IssuedIdBook().Size();
    std::fprintf(stderr,
                 "save of 10,000 transactions after %zu rows listed: %.3fs (a fresh store %.3fs); issued-id book %zu ids "
                 "(a fresh store %zu)\n",
                 r.rowIds, r.afterSeconds, r.freshSeconds, r.bookAfter, r.bookFresh);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode: the peak memory of one open, measured in a fresh process.
    if (argc == 3 && std::strcmp(argv[1], "--open-peak") == 0) {
        const long before = StatusKb("VmRSS:");
        {
            TDataBase db;
            db.Open(fs::path(argv[2]).u16string());
        }
        std::printf("%ld\n", (StatusKb("VmHWM:") - before) * 1024);
        return 0;
    }
    // Child modes of the cold opens: one open, or the reference inflate, timed in a
    // fresh process.
    if (argc == 3 && std::strcmp(argv[1], "--open-cold") == 0) {
        const auto start = Clock::now();
        TDataBase db;
        const int result = db.Open(fs::path(argv[2]).u16string());
        const double seconds = SecondsSince(start);
        std::printf("%.9f\n", result == drDone ? seconds : -1.0);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--inflate-cold") == 0) {
        std::printf("%.9f\n", InflateCold(argv[2], static_cast<size_t>(std::strtoull(argv[3], nullptr, 10))));
        return 0;
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const fs::path folder = fs::temp_directory_path() / ("kelbo-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Only the save after the rows of lists.
    if (argc > 1 && std::strcmp(argv[1], "--row-ids") == 0) {
        const TRowIdsResult rowIds = MeasureSaveAfterRowIds(folder, 7);
        fs::remove_all(folder);
        std::printf("ratio save-10k-after-500k-row-ids %.2f (%.0f ms)\n", rowIds.ratio, rowIds.afterSeconds * 1e3);
        return 0;
    }

    const TRowIdsResult rowIds = MeasureSaveAfterRowIds(folder, 7);
    const TResult r10k = Measure(folder, 10000, 5);
    const TResult r100k = Measure(folder, 100000, 3);
    const TResult random100k = Measure(folder, 100000, 3, true);
    TResult r1m;
    if (!quick)
        r1m = Measure(folder, 1000000, 1);

    const TColdResult cold10k = MeasureCold(r10k.file, r10k.bodyBytes, 15);
    const TColdResult cold100k = MeasureCold(r100k.file, r100k.bodyBytes, 11);
    std::fprintf(stderr, "cold opens: 10k %.3fs (inflate %.3fs), 100k %.3fs (inflate %.3fs)\n", cold10k.openSeconds,
                 cold10k.inflateSeconds, cold100k.openSeconds, cold100k.inflateSeconds);

    const long peak = std::atol(ChildOutput("--open-peak '" + r100k.file + "'").c_str());
    fs::remove_all(folder);

    auto line = [](const char* measure, double ratio, double seconds) {
        std::printf("ratio %s %.2f (%.0f ms)\n", measure, ratio, seconds * 1e3);
    };
    line("open-10k", r10k.open, r10k.openSeconds);
    line("open-100k", r100k.open, r100k.openSeconds);
    line("open-100k-random-order", random100k.open, random100k.openSeconds);
    line("open-cold-10k", cold10k.ratio, cold10k.openSeconds);
    line("open-cold-100k", cold100k.ratio, cold100k.openSeconds);
    if (!quick)
        line("open-1m", r1m.open, r1m.openSeconds);
    line("save-10k", r10k.save, r10k.saveSeconds);
    line("save-100k", r100k.save, r100k.saveSeconds);
    if (!quick)
        line("save-1m", r1m.save, r1m.saveSeconds);
    line("save-10k-after-500k-row-ids", rowIds.ratio, rowIds.afterSeconds);
    std::printf("ratio memory-100k %.2f (%.0f MB, body %.0f MB)\n", static_cast<double>(peak) / r100k.bodyBytes,
                peak / 1e6, r100k.bodyBytes / 1e6);
    return 0;
}
