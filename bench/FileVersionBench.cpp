// The check a window makes before every change of the user's and at every save and
// cycle: whether the database file is another version than the one it last read or
// wrote. It reads the file's version stamp (rtl::FileVersionStamp: an open, fstat and
// two small reads of the first kilobyte and the last bytes) where a stat of its time
// alone was read before; the reference is that stat, on the same file in the same run.
// The file is a generated database of 10,000 transactions (its size does not matter to
// either: neither reads more than its ends).
#include "bench/support/Measure.h"
#include "platform/rtl/Files.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps the results from being optimised away.
volatile int64_t g_sink = 0;

} // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / ("kelbo-bench-version-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "bench.kbf";
    {
        TDataBase db;
        db.CreateNew(file.u16string());
        db.Open(file.u16string());
        db.Login(0);
        testing_support::TGeneratorOptions options;
        options.transactions = 10000;
        testing_support::GenerateDatabase(db, options);
        db.Save();
    }
    constexpr int kChecks = 20000;
    constexpr int kRuns = 9;
    std::vector<double> stats, versions;
    for (int run = 0; run < kRuns; ++run) {
        const auto stat = [&] {
            for (int i = 0; i < kChecks; ++i)
                g_sink = g_sink + rtl::FileModificationTimeNs(file).value_or(0);
        };
        const auto version = [&] {
            for (int i = 0; i < kChecks; ++i)
                g_sink = g_sink + rtl::FileVersionStamp(file);
        };
        // Alternating which runs first.
        if (run % 2 == 0) {
            stats.push_back(bench::MedianSeconds(1, stat));
            versions.push_back(bench::MedianSeconds(1, version));
        } else {
            versions.push_back(bench::MedianSeconds(1, version));
            stats.push_back(bench::MedianSeconds(1, stat));
        }
    }
    const double stat = bench::Median(stats) / kChecks;
    const double version = bench::Median(versions) / kChecks;
    std::fprintf(stderr, "file %.1f MB: stat %.2f us, version stamp %.2f us per check\n",
                 static_cast<double>(fs::file_size(file)) / 1e6, stat * 1e6, version * 1e6);
    fs::remove_all(folder);
    std::printf("ratio file-version-check %.2f (%.2f us, stat %.2f us)\n", version / stat, version * 1e6, stat * 1e6);
    return 0;
}
