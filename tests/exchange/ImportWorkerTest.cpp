// Reading an import file on a worker thread: batches in file order, progress in
// bytes, a reader that waits for room, Cancel at any moment, and a missing file.
#include "exchange/formats/ImportWorker.h"
#include "exchange/formats/OfxReader.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

using namespace ExportUtils;

namespace {

std::string QifText(int transactions)
{
    std::string text = "!Type:Cat\r\nFood\r\nE\r\n^\r\nFood:Bread\r\nE\r\n^\r\n!Type:Bank\r\n";
    for (int i = 0; i < transactions; ++i)
        text += "D05/03/24\r\nT-" + std::to_string(i + 1) + ".00\r\nPShop " + std::to_string(i) + "\r\n^\r\n";
    return text;
}

std::u16string WriteFile(const testing_support::TempDir& dir, const std::string& name, const std::string& text)
{
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.u16string();
}

// Takes every batch until the job ended; the main thread's loop.
void TakeAll(TImportWorker& worker, ImportRecords& records, QifCategories& categories)
{
    TImportWorker::TBatch batch;
    while (worker.Take(batch)) {
        for (auto& r : batch.records)
            records.push_back(std::move(r));
        categories.insert(categories.end(), batch.categories.begin(), batch.categories.end());
        worker.WaitForWork(5);
    }
}

} // namespace

TEST(ImportReadWorker, HandsOverEveryRecordInFileOrderWithProgress)
{
    testing_support::TempDir dir;
    const std::string text = QifText(3000);
    const std::u16string path = WriteFile(dir, "big.qif", text);
    // A small room makes the reader wait for the main thread many times.
    TImportWorker worker(
        [&](TImportWorker& w) {
            return ReadQifFile(path, u"dd/MM/yy", u'.', ieAuto, w.Records(), w.Categories(), w.Report());
        },
        64);
    worker.Start();
    ImportRecords records;
    QifCategories categories;
    TakeAll(worker, records, categories);
    EXPECT_TRUE(worker.Result());
    EXPECT_FALSE(worker.Cancelled());
    EXPECT_EQ(worker.BytesRead(), text.size());

    ImportRecords direct;
    QifCategories directCategories;
    TImportReport report;
    ASSERT_TRUE(ReadQifFile(path, u"dd/MM/yy", u'.', ieAuto, direct, directCategories, report));
    ASSERT_EQ(records.size(), direct.size());
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].Payee, direct[i].Payee) << i;
        ASSERT_EQ(records[i].Line, direct[i].Line) << i;
    }
    EXPECT_EQ(categories, directCategories);
}

TEST(ImportReadWorker, CancelEndsAReaderThatWaitsForRoom)
{
    testing_support::TempDir dir;
    const std::u16string path = WriteFile(dir, "big.qif", QifText(5000));
    for (const bool takeFirst : {false, true}) {
        SCOPED_TRACE(takeFirst);
        TImportWorker worker(
            [&](TImportWorker& w) {
                return ReadQifFile(path, u"dd/MM/yy", u'.', ieAuto, w.Records(), w.Categories(), w.Report());
            },
            16);
        worker.Start();
        TImportWorker::TBatch batch;
        if (takeFirst) {
            while (batch.records.empty() && worker.Take(batch))
                worker.WaitForWork(5);
        }
        // The reader is stuck with a full room until it is cancelled.
        worker.Cancel();
        ImportRecords rest;
        QifCategories categories;
        TakeAll(worker, rest, categories);
        EXPECT_TRUE(worker.Cancelled());
        EXPECT_FALSE(worker.Result()) << "a cancelled read is no result";
        EXPECT_LE(rest.size(), 16u);
    }
}

TEST(ImportReadWorker, AMissingFileAndAJobThatChecksCancel)
{
    TImportWorker missing([](TImportWorker& w) {
        return ReadOfxFile(u"/no/such/folder/statement.ofx", u'.', ieAuto, w.Records(), w.Report());
    });
    missing.Start();
    ImportRecords records;
    QifCategories categories;
    TakeAll(missing, records, categories);
    EXPECT_FALSE(missing.Result());
    EXPECT_TRUE(missing.Report().missing);
    EXPECT_FALSE(missing.Report().error.empty());
    EXPECT_TRUE(records.empty());

    // A job without sinks ends at CheckCancel; destroying a running worker cancels
    // and waits for it.
    std::atomic<int> rounds{0};
    {
        TImportWorker spinning([&](TImportWorker& w) {
            for (;;) {
                w.CheckCancel();
                ++rounds;
                rounds.notify_all();
                std::this_thread::yield();
            }
            return true;
        });
        spinning.Start();
        for (int seen = rounds.load(); seen < 3; seen = rounds.load())
            rounds.wait(seen);
    }
    EXPECT_GE(rounds.load(), 3);
}

TEST(ImportReadWorker, AJobThatThrowsEndsWithItsReason)
{
    // The end must reach the main thread also when the reader fails by an exception
    // (out of memory, say): the taking loop ends, with the exception's text.
    TImportWorker failing([](TImportWorker& w) -> bool {
        ImportTransactionInfo record;
        record.Payee = u"Read before the failure";
        w.Records()(std::move(record));
        throw std::runtime_error("disk gone");
    });
    failing.Start();
    ImportRecords records;
    TImportWorker::TBatch batch;
    bool going = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_support::kGuardMs);
    while (going && std::chrono::steady_clock::now() < deadline) {
        going = failing.Take(batch);
        for (auto& r : batch.records)
            records.push_back(std::move(r));
        failing.WaitForWork(5);
    }
    EXPECT_FALSE(going) << "the taking loop never learnt that the job ended";
    failing.WaitFor();
    EXPECT_FALSE(failing.Result());
    EXPECT_EQ(failing.FatalException(), "disk gone");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Payee, u"Read before the failure");
}
