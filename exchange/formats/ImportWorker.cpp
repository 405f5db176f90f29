#include "exchange/formats/ImportWorker.h"

#include <algorithm>
#include <chrono>

namespace ExportUtils {

namespace {

// Thrown through the reader from a sink after Cancel; caught by the worker.
struct TReadCancelled {};

} // namespace

TImportWorker::TImportWorker(TJob job, size_t maxPending) : job_(std::move(job)), maxPending_(maxPending)
{
    if (maxPending_ == 0)
        maxPending_ = 1;
    // Handed over in batches of a quarter of the room: the two threads meet
    // seldom, and the reader never waits for a batch that is being taken.
    batch_ = std::max<size_t>(1, maxPending_ / 4);
    recordSink_ = [this](ImportTransactionInfo&& record) { Put(std::move(record)); };
    categorySink_ = [this](const QifCategory& entry) { PutCategory(entry); };
    report_.bytesRead = &bytesRead_;
}

TImportWorker::~TImportWorker()
{
    // Wakes a reader that waits for room, then waits for the job to end: it uses
    // this object to its last record.
    Cancel();
    WaitFor();
}

void TImportWorker::CheckCancel() const
{
    if (Terminated())
        throw TReadCancelled{};
}

void TImportWorker::Put(ImportTransactionInfo&& record)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.records.size() < maxPending_ || Terminated(); });
    if (Terminated())
        throw TReadCancelled{};
    pending_.records.push_back(std::move(record));
    if (pending_.records.size() == batch_)
        changed_.notify_all();
}

void TImportWorker::PutCategory(const QifCategory& entry)
{
    std::lock_guard lock(mutex_);
    CheckCancel();
    pending_.categories.push_back(entry);
    changed_.notify_all();
}

void TImportWorker::Execute()
{
    bool result = false;
    try {
        result = job_(*this);
    } catch (const TReadCancelled&) {
        result = false;
    } catch (...) {
        // The main thread's Take must see the end of a job that failed this way
        // too; the exception goes on to the thread, which keeps its text.
        End(false);
        throw;
    }
    End(result);
}

void TImportWorker::End(bool result)
{
    {
        std::lock_guard lock(mutex_);
        result_ = result && !Terminated();
        ended_ = true;
    }
    changed_.notify_all();
}

bool TImportWorker::Take(TBatch& out)
{
    out.records.clear();
    out.categories.clear();
    std::lock_guard lock(mutex_);
    std::swap(out, pending_);
    changed_.notify_all(); // room again for a waiting reader
    return !(ended_ && out.Empty());
}

void TImportWorker::WaitForWork(int ms)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return ended_ || pending_.records.size() >= batch_ || !pending_.categories.empty();
    });
}

void TImportWorker::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        Terminate();
    }
    changed_.notify_all();
}

} // namespace ExportUtils
