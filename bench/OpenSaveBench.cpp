// Open and save of generated databases, against raw zlib on the same body bytes:
// open against inflating the body, save against deflating it at level 1, and the
// peak memory of an open against the size of the uncompressed body. One database of
// 100,000 transactions is entered in random date order (as merged or synchronised
// copies and imports of old statements are).
#include "bench/support/Measure.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"
#include "storage/Zlib.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kelbo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::BestSeconds;
using bench::StatusKb;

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
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const fs::path folder = fs::temp_directory_path() / ("kelbo-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    const TResult r10k = Measure(folder, 10000, 5);
    const TResult r100k = Measure(folder, 100000, 3);
    const TResult random100k = Measure(folder, 100000, 3, true);
    TResult r1m;
    if (!quick)
        r1m = Measure(folder, 1000000, 1);

    std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --open-peak '" + r100k.file + "'";
    long peak = 0;
    if (FILE* child = ::popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%ld", &peak) != 1)
            peak = 0;
        ::pclose(child);
    }
    fs::remove_all(folder);

    auto line = [](const char* measure, double ratio, double seconds) {
        std::printf("ratio %s %.2f (%.0f ms)\n", measure, ratio, seconds * 1e3);
    };
    line("open-10k", r10k.open, r10k.openSeconds);
    line("open-100k", r100k.open, r100k.openSeconds);
    line("open-100k-random-order", random100k.open, random100k.openSeconds);
    if (!quick)
        line("open-1m", r1m.open, r1m.openSeconds);
    line("save-10k", r10k.save, r10k.saveSeconds);
    line("save-100k", r100k.save, r100k.saveSeconds);
    if (!quick)
        line("save-1m", r1m.save, r1m.saveSeconds);
    std::printf("ratio memory-100k %.2f (%.0f MB, body %.0f MB)\n", static_cast<double>(peak) / r100k.bodyBytes,
                peak / 1e6, r100k.bodyBytes / 1e6);
    return 0;
}
