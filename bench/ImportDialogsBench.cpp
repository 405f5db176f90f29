// The import dialogs on 100,000-row OFX, QIF and CSV files into a database of
// 100,000 transactions, offscreen, each measured against the engine alone in the
// same process:
//   import-dialog-to-preview-100k  OK to a filled preview (for CSV from the dialog's
//                                  opening, which reads the file for its grid), over
//                                  reading, building the candidates and marking the
//                                  duplicates with the engine
//   import-longest-stall           the longest stretch without a turn of the event
//                                  loop on that path, over the whole path
//   import-commit-100k             accepting the preview to the rows stored, over the
//                                  engine's commit of the same candidates
// Each is the worst of the three formats. "--quick" uses 20,000 rows.
#include "bench/support/ImportFiles.h"
#include "bench/support/Measure.h"
#include "exchange/dialogs/ImportDialogs.h"
#include "exchange/dialogs/ImportPreview.h"
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/ImportConvert.h"
#include "exchange/formats/OfxReader.h"
#include "exchange/formats/QifReader.h"
#include "platform/rtl/Clock.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "tests/support/DataGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

using namespace ExportUtils;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Seconds since the given moment on the steady clock, which never jumps with the wall clock.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The figures of one format, each the least over its runs: engine and commitRef are the
// references, dialog and commit the measures set against them. All are in seconds except stallMs,
// in milliseconds.
struct TFigures {
    double engine = 0;      // read, candidates, duplicates
    double dialog = 0;      // to the filled preview
    double stallMs = 0;     // longest stretch without a turn
    double commitRef = 0;   // the engine's commit
    double commit = 0;      // accept to committed
    size_t candidates = 0;
};

// After an import was taken back: the tombstones of its rows and the change
// journal go, so that every measure meets the same store.
void Forget(TDataBase& db)
{
    // Without this each run would find more tombstones, journal entries and undo steps than the
    // one before, and the later runs would meet a bigger store.
    db.ClearTombstones();
    db.journal.clear();
    db.ClearUndoHistory();
}

// The engine alone, inside an import step that is taken back afterwards.
void MeasureEngine(TDataBase& db, const std::function<void(kelbo::TTransactions&)>& build,
                   const std::function<TImportCounts(const kelbo::TTransactions&)>& commit, TFigures& f)
{
    // Four runs, each a full import that is taken back, so every run starts from the same rows.
    for (int run = 0; run < 4; ++run) {
        // The commit lands in this undo step, so UndoStepOf can remove exactly its rows
        // afterwards.
        const uint64_t step = db.BeginUndoStep(kelbo::ukImport);
        kelbo::TTransactions candidates;
        const Clock::time_point start = Clock::now();
        build(candidates);
        // Marking duplicates is inside the engine's time, as the dialog's path to the preview also
        // does it.
        MarkDuplicates(db, candidates);
        const double engine = Since(start);
        const Clock::time_point committing = Clock::now();
        commit(candidates);
        const double committed = Since(committing);
        // The first run sets each figure; later runs keep the least.
        f.engine = run == 0 ? engine : std::min(f.engine, engine);
        f.commitRef = run == 0 ? committed : std::min(f.commitRef, committed);
        // The count of the last run; every run reads the same file into the same store.
        f.candidates = candidates.size();
        db.UndoStepOf(step);
        Forget(db);
    }
}

// The dialog: `open` queues its answer, which ends with `prepare` (it records when
// OK is clicked), then `rest` (the preview's answer and what follows), and runs
// the dialog; rejected on the first run, accepted on the others.
using TOpen = std::function<void(vcl::TForm* owner, const std::function<void(TImportDialog&)>& prepare,
                                 const std::function<void()>& rest)>;
void MeasureDialog(TDataBase& db, TFigures& f, bool fromOpening, const TOpen& open)
{
    auto* owner = new vcl::TForm(nullptr);
    // Only accepted runs set this, so it starts at a value any real time beats; run 0 is rejected
    // and leaves it alone.
    f.commit = 1e30;
    for (int run = 0; run < 4; ++run) {
        // Run 0 cancels the preview, so nothing is committed, but its time to the preview and its
        // stall still count in the least.
        const bool accept = run > 0;
        Clock::time_point start = Clock::now(), accepted;
        double dialog = 0, stall = 0;
        TImportDialog* running = nullptr;
        // Called from the answer to the import dialog. For CSV the clock already runs from before
        // the opening, so the file read for the grid is counted, and the stall so far is taken
        // here; for the others the clock starts just before OK.
        auto prepare = [&](TImportDialog& d) {
            running = &d;
            if (fromOpening) {
                stall = d.Progress->LongestStallMs();
            } else {
                start = Clock::now();
            }
            // OK leads to the preview, whose answer rest has already queued.
            d.BtOK->Click();
        };
        // Queues the answers to the forms that follow the import dialog, in the order they appear:
        // first the preview, where the time to it is taken.
        auto rest = [&] {
        vcl::hooks::AnswerModal([&](vcl::TForm& form) {
            auto& p = dynamic_cast<TFormImportPreview&>(form);
            dialog = Since(start);
            // The longest stall of the whole path: the worse of the one read at OK (CSV only) and
            // the one read when the preview shows.
            stall = std::max(stall, running->Progress->LongestStallMs());
            // Commit time runs from here, the click on the preview's button, until open returns.
            accepted = Clock::now();
            (accept ? p.BtOk : p.BtCancel)->Click();
        });
        // After an accepted preview a message is answered OK; after a cancelled one the next modal
        // form is given mrCancel.
        if (accept) {
            vcl::hooks::AnswerMessage(vcl::mrOk);
        } else {
            vcl::hooks::AnswerModal([](vcl::TForm& form) { form.SetModalResult(vcl::mrCancel); });
        }
        };
        if (fromOpening)
            start = Clock::now();
        // Queues the answers, then runs the dialog to its end on this thread.
        open(owner, prepare, rest);
        if (accept) {
            f.commit = std::min(f.commit, Since(accepted));
            // Undoes only when the last undoable step is the import, so a run that committed
            // nothing never takes back anything else.
            if (db.CanUndo() == kelbo::ukImport)
                db.Undo();
        }
        Forget(db);
        f.dialog = run == 0 ? dialog : std::min(f.dialog, dialog);
        f.stallMs = run == 0 ? stall : std::min(f.stallMs, stall);
    }
    owner->Free();
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const size_t rows = quick ? 20000 : 100000;
    // The final 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::hooks::InitTestMode();
    // A form that no queued answer matches aborts the process, so the bench neither hangs nor
    // prints figures of a different path.
    vcl::hooks::SetFailureHandler([](const std::string& what) {
        std::fprintf(stderr, "hook failure: %s\n", what.c_str());
        std::abort();
    });
    // A fixed clock gives every run and every date check the same today.
    rtl::FixedClock clock;
    clock.Set(2024, 3, 15, 10, 0, 0);
    rtl::ScopedClock clockGuard(clock);

    // The process id keeps concurrent runs from sharing a folder.
    const fs::path folder = fs::temp_directory_path() / ("kelbo-import-dialogs-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    CreateSettingsStorage((folder / "settings.ini").u16string());
    TDataBase& db = CreateDatabase();
    db.CreateNew((folder / "bench.kbf").u16string());
    db.Open((folder / "bench.kbf").u16string());
    db.Login(0);
    testing_support::TGeneratorOptions options;
    options.transactions = rows;
    options.accounts = 4;
    options.currencies = 1;
    const testing_support::TGeneratedDatabase generated = testing_support::GenerateDatabase(db, options);
    db.Login(0);
    db.RebuildExRateCache();
    const uint64_t account = generated.accounts.front();
    // The generated account's position in the dialogs' account list, chosen in each dialog's combo
    // box; it stays 0 if the account is not listed.
    const std::vector<kelbo::TAccount> accounts = ImportAccounts(db);
    int accountIndex = 0;
    for (size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].Id() == account)
            accountIndex = static_cast<int>(i);

    // Writes the text byte for byte and returns the path in the form the readers take.
    auto write = [&](const char* name, const std::string& text) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.u16string();
    };
    // Dated over the ten years the database spans.
    auto files = [rows] { return bench::TImportRows{rows, kelbo::ADate::FromYmd(2014, 2, 20), 3640}; };
    const std::u16string ofx = write("statement.ofx", files().OfxFile());
    const std::u16string qif = write("bank.qif", files().QifFile());
    const std::u16string csv = write("bank.csv", files().CsvFile());
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // The dialogs read their date format, first row and column types from these settings, matching
    // what the engine is given directly.
    settings.WriteString(u"QIFImport", u"DateFormat", u"dd/MM/yyyy");
    const std::u16string profile = u"CSVImportProfile_Default";
    settings.WriteString(profile, u"DateFormat", u"dd/MM/yyyy");
    settings.WriteInteger(profile, u"FirstRow", 2);
    // The same column order as the CSV mapping the engine uses.
    const int32_t types[] = {ccDate, ccName, ccAmount, ccCategory, ccPayee, ccStatus};
    // The key takes a single digit (ColType_0 to ColType_5 here), which holds only for ten columns
    // or fewer.
    for (size_t i = 0; i < std::size(types); ++i)
        settings.WriteInteger(profile, u"ColType_" + std::u16string(1, static_cast<char16_t>(u'0' + i)), types[i]);

    TFigures figures[3];
    const char* names[3] = {"OFX", "QIF", "CSV"};
    // OFX
    MeasureEngine(
        db,
        [&](kelbo::TTransactions& out) {
            ImportRecords records;
            TImportReport report;
            ReadOfxFile(ofx, u'.', ieAuto, records, report);
            TOfxImportOptions o;
            o.accountId = account;
            OfxRecordsToCandidates(db, records, o, out);
        },
        [&](const kelbo::TTransactions& c) { return CommitCandidates(db, c); }, figures[0]);
    // OFX and QIF time from OK, as their dialogs read the file only after it.
    MeasureDialog(db, figures[0], false, [&](vcl::TForm* owner, const std::function<void(TImportDialog&)>& prepare,
                                                  const std::function<void()>& rest) {
        vcl::TObjectPtr<TFormImportFromOFX> d(new TFormImportFromOFX(owner));
        // The import dialog's answer chooses the account, then prepare clicks OK.
        vcl::hooks::AnswerModal([&](vcl::TForm& f) {
            auto& dialog = dynamic_cast<TFormImportFromOFX&>(f);
            dialog.CBAccounts->SetItemIndex(accountIndex);
            prepare(dialog);
        });
        // The answers to the later forms must be queued before Execute runs the modal loop.
        rest();
        d->Execute(ofx, account);
    });
    // QIF
    MeasureEngine(
        db,
        [&](kelbo::TTransactions& out) {
            ImportRecords records;
            QifCategories categories;
            TImportReport report;
            ReadQifFile(qif, u"dd/MM/yyyy", u'.', ieAuto, records, categories, report);
            TQifImportOptions o;
            o.accountId = account;
            QifRecordsToCandidates(db, records, categories, o, out, report);
        },
        [&](const kelbo::TTransactions& c) { return CommitQifCandidates(db, c, itPayee); }, figures[1]);
    MeasureDialog(db, figures[1], false, [&](vcl::TForm* owner, const std::function<void(TImportDialog&)>& prepare,
                                                  const std::function<void()>& rest) {
        vcl::TObjectPtr<TFormImportFromQIF> d(new TFormImportFromQIF(owner));
        vcl::hooks::AnswerModal([&](vcl::TForm& f) {
            auto& dialog = dynamic_cast<TFormImportFromQIF&>(f);
            dialog.CBAccounts->SetItemIndex(accountIndex);
            prepare(dialog);
        });
        rest();
        d->Execute(qif, account);
    });
    // CSV: the dialog reads the file for its grid when it opens.
    MeasureEngine(
        db,
        [&](kelbo::TTransactions& out) {
            ImportRecords records;
            TImportReport report;
            TCsvMapping mapping;
            mapping.columnTypes.assign(std::begin(types), std::end(types));
            mapping.firstRow = 2;
            mapping.dateFormat = u"dd/MM/yyyy";
            ImportCsvFile(csv, u';', ieAuto, mapping, records, report);
            TCsvImportOptions o;
            o.defaultAccountId = account;
            CsvRecordsToCandidates(db, records, o, out);
        },
        [&](const kelbo::TTransactions& c) { return CommitCandidates(db, c); }, figures[2]);
    // CSV times from the opening, since its dialog reads the whole file for its grid.
    MeasureDialog(db, figures[2], true, [&](vcl::TForm* owner, const std::function<void(TImportDialog&)>& prepare,
                                                  const std::function<void()>& rest) {
        vcl::TObjectPtr<TFormImportFromCSV> d(new TFormImportFromCSV(owner));
        vcl::hooks::AnswerModal([&](vcl::TForm& f) {
            auto& dialog = dynamic_cast<TFormImportFromCSV&>(f);
            dialog.CBAccounts->SetItemIndex(accountIndex);
            prepare(dialog);
        });
        rest();
        d->Execute(csv, 0, account);
    });

    double toPreview = 0, stall = 0, commit = 0;
    for (int i = 0; i < 3; ++i) {
        const TFigures& f = figures[i];
        std::printf("%s: %zu candidates; engine %.0f ms, dialog to preview %.0f ms, longest stall %.1f ms; "
                    "commit: engine %.0f ms, dialog %.0f ms\n",
                    names[i], f.candidates, f.engine * 1e3, f.dialog * 1e3, f.stallMs, f.commitRef * 1e3,
                    f.commit * 1e3);
        // Each ratio is the worst of the three formats.
        toPreview = std::max(toPreview, f.dialog / f.engine);
        // The stall is turned into seconds before dividing by the time to the preview: 50 ms of
        // stall over a 2 s path gives 0.025.
        stall = std::max(stall, f.stallMs / 1e3 / f.dialog);
        commit = std::max(commit, f.commit / f.commitRef);
    }
    // The database goes before the settings storage and both before their folder is removed.
    FreeDatabase();
    DestroySettingsStorage();
    fs::remove_all(folder);
    std::printf("ratio import-dialog-to-preview-100k %.3f\n", toPreview);
    std::printf("ratio import-longest-stall %.3f\n", stall);
    std::printf("ratio import-commit-100k %.3f\n", commit);
    return 0;
}
