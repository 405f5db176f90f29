#pragma once
// Reading an imported file on a worker thread while the main thread keeps its
// window alive and turns what was read into candidates: the reader hands its
// records (and the paths of QIF category lists) over in batches, waits when the
// main thread falls far behind, and stops at the next record after Cancel. The
// job touches no database and no window.
//
//   auto worker = std::make_unique<TImportWorker>([path](TImportWorker& w) {
//       return ReadOfxFile(path, u'.', ieAuto, w.Records(), w.Report());
//   });
//   worker->Start();
//   TImportWorker::TBatch batch;
//   while (worker->Take(batch)) { ...build candidates, turn the event loop...; worker->WaitForWork(10); }
//   if (!worker->Result()) ...worker->Report().error...
#include "exchange/formats/ImportRecord.h"
#include "exchange/formats/QifReader.h"
#include "platform/rtl/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ExportUtils {

class TImportWorker : public rtl::TThread {
public:
    // Runs on the worker; its result is the reader's (false: the file could not be
    // read, with the reason in Report()).
    using TJob = std::function<bool(TImportWorker& worker)>;
    // maxPending: records read but not yet taken before the reader waits.
    explicit TImportWorker(TJob job, size_t maxPending = 1024);
    ~TImportWorker() override;

    // ---- the job's side (worker thread)
    // Sinks that pass records and category paths on to the main thread; after
    // Cancel they end the reading (by an exception the worker catches).
    const RecordSink& Records() const { return recordSink_; }
    const CategorySink& Categories() const { return categorySink_; }
    // The reader's report; its bytesRead is the worker's progress.
    TImportReport& Report() { return report_; }
    // Ends the job here when Cancel was called (for jobs that read without sinks).
    void CheckCancel() const;

    // ---- the main thread's side
    struct TBatch {
        ImportRecords records;
        QifCategories categories;
        bool Empty() const { return records.empty() && categories.empty(); }
    };
    // Hands over what was read since the last call (the batch is emptied first).
    // False once the job ended and everything was taken.
    bool Take(TBatch& out);
    // Waits at most ms until a batch worth taking was read (a few hundred records,
    // or a category path) or the job ended.
    void WaitForWork(int ms);
    // Stops the reading; the job ends at its next record.
    void Cancel();
    bool Cancelled() const { return Terminated(); }
    // Bytes of the file read so far.
    uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
    // After the job ended (Finished): its result; false when it was cancelled.
    bool Result() const { return result_; }

protected:
    void Execute() override;

private:
    void Put(ImportTransactionInfo&& record);
    void PutCategory(const QifCategory& entry);
    // Records the job's result and wakes the main thread.
    void End(bool result);

    TJob job_;
    size_t maxPending_;
    size_t batch_;
    RecordSink recordSink_;
    CategorySink categorySink_;
    TImportReport report_;
    std::atomic<uint64_t> bytesRead_{0};
    bool result_ = false; // written by the worker before it ends, read after Finished

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TBatch pending_;
    bool ended_ = false;
};

} // namespace ExportUtils
