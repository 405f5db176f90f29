#pragma once
// zlib streams (RFC 1950) for the database body, partial files and change files:
// a deflating output that streams into a platform stream, an inflating input that
// reads from one, and whole-buffer helpers. The streaming classes can run zlib on a
// worker thread of their own, so that building or parsing records and compressing
// them overlap.
#include "storage/Streams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelbo {

// Fastest level: the body is written at every save.
constexpr int kZlibLevel = 1;

// The most bytes a small stream read from outside (a database body, a partial or a
// change file) may inflate to (InflateLimitFor gives larger streams more): several
// times the body of the largest database a household keeps (300,000 transactions with
// their texts make under 100 MB, a million about 300 MB), so that a small file built
// to inflate to gigabytes is refused within a second or so.
constexpr uint64_t kMaxInflatedSize = 512ull << 20;
// The limit in force; tests lower it to keep their files small (0 restores it).
uint64_t MaxInflatedSize();
void SetMaxInflatedSizeForTesting(uint64_t limit);
// How far records inflate at most from one compressed byte of a stream of ours:
// real records compress about eight to one, a stream built to inflate to gigabytes
// about a thousand to one.
constexpr uint64_t kMaxInflateRatio = 64;
// The limit for a stream of `compressed` bytes: the fixed limit, or for a larger
// database kMaxInflateRatio times its compressed size, so that a database that grew
// past the fixed limit still opens, while a small file still cannot inflate to more.
uint64_t InflateLimitFor(uint64_t compressed);

// Whether a stream asked for a worker thread gets one (the default). A process that
// must take the same path each time it runs (a fuzz target: its coverage would follow
// the two threads' timing) turns them off; zlib then runs on the calling thread.
void SetZlibWorkersForTesting(bool allowed);
// How many worker threads the streams of this process have started.
uint64_t ZlibWorkersStarted();

// Deflates everything written to it into the target stream, from the target's
// current position. Finish() completes the zlib stream; false when any write to
// the target fell short or zlib failed. With a worker thread the target must not
// be touched by anyone else until Finish() returned.
class DeflateOutput : public IOutputStream {
public:
    explicit DeflateOutput(rtl::TStream& target, int level = kZlibLevel, bool worker = false);
    ~DeflateOutput() override;
    DeflateOutput(const DeflateOutput&) = delete;
    DeflateOutput& operator=(const DeflateOutput&) = delete;

    size_t Write(const void* buffer, size_t count) override;
    uint64_t Position() override { return written_; }
    bool Seek(uint64_t) override { return false; }
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
    uint64_t written_ = 0;
};

// Inflates a zlib stream read from the source stream's current position. Reads
// return fewer bytes at the end or on damage; Complete() says whether the stream
// ended properly with a good checksum, Failed() whether it was damaged or inflated
// beyond the limit, TooLarge() the latter. They are final once a read has returned
// fewer bytes than asked.
class InflateInput : public IInputStream {
public:
    explicit InflateInput(rtl::TStream& source, bool worker = false, uint64_t limit = MaxInflatedSize());
    ~InflateInput() override;
    InflateInput(const InflateInput&) = delete;
    InflateInput& operator=(const InflateInput&) = delete;

    size_t Read(void* buffer, size_t count) override;
    uint64_t Position() override { return produced_; }
    bool Seek(uint64_t) override { return false; }
    bool Eof() override;
    bool Complete() const;
    bool Failed() const;
    bool TooLarge() const;

private:
    bool NextChunk();
    struct State;
    std::unique_ptr<State> state_;
    std::vector<uint8_t> current_;
    size_t pos_ = 0;
    uint64_t produced_ = 0;
};

// Whole-buffer helpers; false on damage (also a stream cut short). Inflating
// stops, with an empty result and tooLarge set, as soon as the output would pass
// the limit; the output grows with what arrives, nothing is reserved ahead.
bool DeflateBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out, int level = kZlibLevel);
bool InflateBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out, uint64_t limit = MaxInflatedSize(),
                  bool* tooLarge = nullptr);
// Inflates bytes from outside (a database body, a partial or a change file) within
// the limit, spending little memory on a stream built to inflate without end: the
// output is kept while it is small; a stream that runs longer is first measured
// without keeping anything and inflated again into a buffer of its size only when
// it stays within the limit.
// The output InflateWithin keeps before it measures first.
constexpr uint64_t kInflateKeptAtOnce = 64ull << 20;
bool InflateWithin(const uint8_t* data, size_t size, std::vector<uint8_t>& out, bool* tooLarge = nullptr,
                   uint64_t limit = MaxInflatedSize(), uint64_t keptAtOnce = kInflateKeptAtOnce);

} // namespace kelbo
