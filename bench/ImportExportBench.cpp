// The import and export engine on 100k rows: reading and converting OFX, QIF and
// CSV files that the benchmark writes itself, and writing the QIF and CSV export
// of a generated account. Each is measured against a plain pass that cuts the same
// bytes into lines, run in the same process.
//
// Prints rows per second and MB per second for each measure, the memory that
// importing a 100 MB CSV and QIF file takes (skipped with --quick), then as last
// lines "ratio <measure> <ours / line splitting>".
#include "bench/support/ImportFiles.h"
#include "bench/support/Measure.h"
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/CsvWriter.h"
#include "exchange/formats/ImportConvert.h"
#include "exchange/formats/OfxReader.h"
#include "exchange/formats/QifReader.h"
#include "exchange/formats/QifWriter.h"
#include "platform/rtl/Clock.h"
#include "tests/support/DataGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ExportUtils;
using namespace kelbo;

namespace {

constexpr size_t kRows = 100000;

// Adapts bench::BestSeconds, which takes the repeat count first, so call sites here pass the work
// first and the repeat count second.
double Seconds(const std::function<void()>& run, int repeats) { return bench::BestSeconds(repeats, run); }

// SplitLines writes its counts here; because the variable is volatile, the compiler must keep that
// write, so the reference loop cannot be optimized away.
volatile size_t g_sink = 0;

// The reference: the bytes cut into lines at CR and LF, each line looked at once.
size_t SplitLines(const std::string& bytes)
{
    // sum adds up line lengths without their terminators; it is only computed so that the result
    // depends on every line.
    size_t lines = 0, sum = 0, start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            sum += i - start;
            ++lines;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    g_sink = g_sink + lines + sum;
    return lines;
}

// The import files: rows over ten years from 2 January 2014.
bench::TImportRows Rows(size_t rows) { return {rows, kelbo::ADate(ADate::FromYmd(2014, 0, 1) + 1), 3650}; }
// Each call builds a fresh TImportRows with the same start day and 3650-day span, so the three
// formats describe the same rows.
std::string OfxFile(size_t rows) { return Rows(rows).OfxFile(); }
std::string QifFile(size_t rows) { return Rows(rows).QifFile(); }
std::string CsvFile(size_t rows) { return Rows(rows).CsvFile(); }

// One printed result: ours and reference are in seconds, and rows and bytes turn them into rates.
struct TMeasure {
    std::string name;
    double ours;
    double reference;
    size_t rows;
    size_t bytes;
    // Exports leave this at 0, which makes Report leave out the reading and converting split.
    double reading = 0; // of ours: reading the file into records
};

void Report(const TMeasure& m)
{
    // MB here means 1e6 bytes, while LargeFiles uses 1048576. For example, 100000 rows in 0.25 s
    // print 400000 rows/s.
    std::printf("%-16s %8.1f ms  %10.0f rows/s  %7.1f MB/s   line splitting %7.2f ms", m.name.c_str(), m.ours * 1e3,
                m.rows / m.ours, m.bytes / m.ours / 1e6, m.reference * 1e3);
    // The converting time is ours minus reading, both taken from the same pass.
    if (m.reading > 0)
        std::printf("   (reading %.1f ms, converting %.1f ms)", m.reading * 1e3, (m.ours - m.reading) * 1e3);
    std::printf("\n");
}

// Reading the bytes into records, then converting the records into candidates.
TMeasure MeasureImport(const std::string& name, const std::string& bytes,
                       const std::function<void(ImportRecords&, QifCategories&)>& read,
                       const std::function<size_t(const ImportRecords&, const QifCategories&)>& convert)
{
    // Overwritten on every pass, so the count reported is the one from the last pass.
    size_t rows = 0;
    // best starts at 1e30 so the first pass always wins; bestReading is only updated together with
    // best, so the two always come from the same pass.
    double best = 1e30, bestReading = 0;
    for (int i = 0; i < 3; ++i) {
        // Fresh records and categories on each pass, so no pass reads into the output of the one
        // before.
        ImportRecords records;
        QifCategories categories;
        const auto start = std::chrono::steady_clock::now();
        read(records, categories);
        // The timestamp between read and convert splits the pass into its reading and converting
        // parts.
        const auto middle = std::chrono::steady_clock::now();
        rows = convert(records, categories);
        const std::chrono::duration<double> reading = middle - start, all = std::chrono::steady_clock::now() - start;
        // Keeps the fastest whole pass, not the fastest read combined with the fastest conversion.
        if (all.count() < best) {
            best = all.count();
            bestReading = reading.count();
        }
    }
    // The reference cuts the same input bytes, taking the best of five runs.
    const double reference = Seconds([&] { SplitLines(bytes); }, 5);
    return {name, best, reference, rows, bytes.size(), bestReading};
}

// Peak resident memory of the process in kB, and its reset to the present size.
long PeakKb() { return bench::StatusKb("VmHWM:"); }
// VmRSS is read just before a measure as the base the peak is compared against.
long CurrentKb() { return bench::StatusKb("VmRSS:"); }
// On Linux, writing 5 to clear_refs resets the process's VmHWM peak to its present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The memory that importing a 100 MB CSV and QIF file takes: reading it into
// records, and reading it straight into candidates through a record sink.
void LargeFiles(TDataBase& db, uint64_t account)
{
    // The folder name carries the process id, so two runs at once do not share files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kelbo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TCsvMapping mapping;
    mapping.columnTypes = {ccDate, ccName, ccAmount, ccCategory, ccPayee, ccStatus};
    mapping.dateFormat = u"dd/MM/yyyy";
    struct TFile {
        const char* name;
        std::function<std::string(size_t)> make;
        std::function<void(const std::u16string&, ImportRecords&, TImportReport&)> records;
        std::function<void(const std::u16string&, TTransactions&, TImportReport&)> candidates;
    };
    // Each entry pairs a file generator with a reader into records and a reader straight into
    // candidates.
    const TFile files[] = {
        {"large.csv", CsvFile,
         [&](const std::u16string& path, ImportRecords& out, TImportReport& report) {
             ImportCsvFile(path, u';', ieAuto, mapping, out, report);
         },
         [&](const std::u16string& path, TTransactions& out, TImportReport& report) {
             TCsvImportOptions o;
             o.defaultAccountId = account;
             TCsvCandidateBuilder builder(db, o);
             // The record-sink overload hands over each record as it is read; only the built
             // candidate is kept, never the record list.
             ImportCsvFile(path, u';', ieAuto, mapping,
                           [&](ImportTransactionInfo&& r) { out.push_back(builder.Build(r)); }, report);
         }},
        {"large.qif", QifFile,
         [&](const std::u16string& path, ImportRecords& out, TImportReport& report) {
             QifCategories categories;
             ReadQifFile(path, u"dd/MM/yyyy", u'.', ieAuto, out, categories, report);
         },
         [&](const std::u16string& path, TTransactions& out, TImportReport& report) {
             TQifImportOptions o;
             o.accountId = account;
             TQifCandidateBuilder builder(db, o, report);
             // t is reused across records; it is only appended, by move, when Build returns true.
             TTransaction t;
             ReadQifFile(
                 path, u"dd/MM/yyyy", u'.', ieAuto,
                 [&](ImportTransactionInfo&& r) {
                     if (builder.Build(r, t))
                         out.push_back(std::move(t));
                 },
                 [&](const QifCategory& category) { builder.AddCategory(category); }, report);
         }},
    };
    for (const TFile& f : files) {
        const std::filesystem::path path = folder / f.name;
        {
            // Written in pieces, so that the file is never held whole here either.
            std::ofstream out(path, std::ios::binary);
            // A 20000-row piece is written repeatedly until at least 100 << 20 bytes are out, so
            // the file is a whole number of pieces and can end slightly over 100 MiB.
            const std::string piece = f.make(20000);
            for (size_t written = 0; written < (100u << 20); written += piece.size())
                out << piece;
        }
        // Measured in MiB, the same unit as the peak growth, so their ratio is in times the file.
        const double megabytes = std::filesystem::file_size(path) / 1048576.0;
        // Takes the present RSS as base, resets the peak, runs, then reports peak minus base. For
        // example, base 200000 kB and peak 302400 kB give +100 MB.
        auto grown = [&](const std::function<size_t()>& run, double& seconds) {
            const long base = CurrentKb();
            ResetPeak();
            const auto start = std::chrono::steady_clock::now();
            const size_t rows = run();
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The vectors are freed inside run, but VmHWM still holds the highest point reached
            // while they were alive.
            const double mb = (PeakKb() - base) / 1024.0;
            std::printf("%s (%.0f MB): %zu rows, %.2f s, peak memory +%.0f MB (%.1f times the file)", f.name, megabytes,
                        rows, seconds, mb, mb / megabytes);
            return mb;
        };
        double seconds = 0;
        // Candidates are measured first, then records; each run's output is freed before the next
        // run starts.
        grown(
            [&] {
                TTransactions candidates;
                TImportReport report;
                f.candidates(path.u16string(), candidates, report);
                return candidates.size();
            },
            seconds);
        // The size of one element, printed to compare against the growth per row.
        std::printf(" read straight into candidates (%zu bytes each)\n", sizeof(TTransaction));
        grown(
            [&] {
                ImportRecords records;
                TImportReport report;
                f.records(path.u16string(), records, report);
                return records.size();
            },
            seconds);
        std::printf(" read into records (%zu bytes each)\n", sizeof(ImportTransactionInfo));
        // Each file is removed after its two readings, so at most one large file is on disk at a
        // time.
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    // The clock is pinned to one instant and handed to a guard that lives for all of main.
    rtl::FixedClock clock;
    clock.Set(2024, 3, 15, 10, 0, 0);
    rtl::ScopedClock guard(clock);
    // Only the first argument is looked at.
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";

    std::vector<TMeasure> measures;

    // Imports convert into an account of a small database, finding or creating
    // the payees and categories the files name.
    TDataBase importDb;
    // Declared outside the block, together with importDb, so LargeFiles can convert into the same
    // account after the timed measures.
    uint64_t importAccount = 0;
    {
        TDataBase& db = importDb;
        testing_support::TGeneratorOptions options;
        options.transactions = 1000;
        options.accounts = 2;
        options.currencies = 1;
        const auto data = testing_support::GenerateDatabase(db, options);
        // The conversions run inside an open undo step of kind ukImport, because they find or
        // create payees and categories in this database.
        db.SetCurrentUser(0);
        db.RebuildExRateCache();
        db.BeginUndoStep(ukImport);
        const uint64_t account = data.accounts[0];
        importAccount = account;

        const std::string ofx = OfxFile(kRows);
        // The byte readers take a pointer and length; ofx outlives the closures because
        // MeasureImport runs them before returning.
        const auto* ofxBytes = reinterpret_cast<const uint8_t*>(ofx.data());
        measures.push_back(MeasureImport(
            "import-ofx-100k", ofx,
            [&](ImportRecords& records, QifCategories&) {
                TImportReport report;
                ReadOfxBytes(ofxBytes, ofx.size(), u'.', ieAuto, records, report);
            },
            [&](const ImportRecords& records, const QifCategories&) {
                TTransactions candidates;
                TOfxImportOptions o;
                o.accountId = account;
                // Only this call falls after the middle timestamp, so it is what the converting
                // time covers.
                OfxRecordsToCandidates(db, records, o, candidates);
                return candidates.size();
            }));
        const std::string qif = QifFile(kRows);
        const auto* qifBytes = reinterpret_cast<const uint8_t*>(qif.data());
        measures.push_back(MeasureImport(
            "import-qif-100k", qif,
            [&](ImportRecords& records, QifCategories& categories) {
                TImportReport report;
                ReadQifBytes(qifBytes, qif.size(), u"dd/MM/yyyy", u'.', ieAuto, records, categories, report);
            },
            [&](const ImportRecords& records, const QifCategories& categories) {
                TTransactions candidates;
                TQifImportOptions o;
                o.accountId = account;
                TImportReport report;
                QifRecordsToCandidates(db, records, categories, o, candidates, report);
                return candidates.size();
            }));
        const std::string csv = CsvFile(kRows);
        const auto* csvBytes = reinterpret_cast<const uint8_t*>(csv.data());
        measures.push_back(MeasureImport(
            "import-csv-100k", csv,
            [&](ImportRecords& records, QifCategories&) {
                TImportReport report;
                TCsvMapping mapping;
                mapping.columnTypes = {ccDate, ccName, ccAmount, ccCategory, ccPayee, ccStatus};
                // Reading starts at row 2 of the generated CSV.
                mapping.firstRow = 2;
                mapping.dateFormat = u"dd/MM/yyyy";
                ImportCsvBytes(csvBytes, csv.size(), u';', ieAuto, mapping, records, report);
            },
            [&](const ImportRecords& records, const QifCategories&) {
                TTransactions candidates;
                TCsvImportOptions o;
                o.defaultAccountId = account;
                CsvRecordsToCandidates(db, records, o, candidates);
                return candidates.size();
            }));
    }

    // Exports write the register of one account of 100k transactions.
    {
        TDataBase db;
        testing_support::TGeneratorOptions options;
        options.transactions = kRows;
        options.accounts = 1;
        options.currencies = 1;
        options.transfers = 0;
        const auto data = testing_support::GenerateDatabase(db, options);
        db.SetCurrentUser(0);
        db.RebuildExRateCache();
        const uint64_t account = data.accounts[0];
        TTransactions rows;
        // The register is queried once, outside the timed part, so the export measures only cover
        // writing.
        QueryQifExportRows(db, account, data.firstDay, data.lastDay, rows);

        // Every repeat writes into a fresh memory stream; bytes keeps the last repeat's output,
        // which becomes both the reference input and the byte count.
        auto measureExport = [&](const std::string& name, const std::function<void(TTextWriter&)>& write) {
            std::string bytes;
            const double ours = Seconds(
                [&] {
                    rtl::TMemoryStream memory;
                    TTextWriter writer(memory, eeUtf8);
                    write(writer);
                    // Finish is called before the stream's data is copied out.
                    writer.Finish();
                    bytes.assign(memory.Data().begin(), memory.Data().end());
                },
                3);
            const double reference = Seconds([&] { SplitLines(bytes); }, 5);
            // rows.size() is the number of queried transactions, not the number of lines written.
            measures.push_back({name, ours, reference, rows.size(), bytes.size()});
        };
        TQifExport qif;
        qif.accountId = account;
        qif.firstDay = data.firstDay;
        qif.lastDay = data.lastDay;
        qif.exportCategories = true;
        measureExport("export-qif-100k", [&](TTextWriter& out) {
            WriteQif(db, rows, qif, [&](std::u16string_view line) { out.Line(line); });
        });
        std::vector<Settings::TColumn> columns;
        // Each column's caption comes from ExportColumnTitle for its id.
        for (int32_t id : {ccDate, ccName, ccAmount, ccCategory, ccPayee, ccTags, ccStatus, ccBalance}) {
            Settings::TColumn c;
            c.Id = id;
            c.Caption = ExportColumnTitle(db, static_cast<uint32_t>(id));
            columns.push_back(c);
        }
        CsvExportRequest csv;
        // The request holds pointers to rows and columns, so both must outlive the two measures;
        // they are locals of this block.
        csv.Transactions = &rows;
        csv.Columns = &columns;
        csv.AccountIds = {account};
        measureExport("export-csv-100k", [&](TTextWriter& out) {
            WriteCsv(db, csv, [&](std::u16string_view line) { out.Line(line); });
        });
    }

    // All measures are printed first, then the large-file memory, so the ratio lines stay last.
    for (const TMeasure& m : measures)
        Report(m);
    if (!quick)
        LargeFiles(importDb, importAccount);
    for (const TMeasure& m : measures)
        std::printf("ratio %s %.3f\n", m.name.c_str(), m.ours / m.reference);
    return 0;
}
