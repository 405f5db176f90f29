#include "platform/rtl/Random.h"
#include "storage/Zlib.h"
#include "tests/support/DamagedFiles.h"

#include <gtest/gtest.h>

using namespace kelbo;

namespace {

std::vector<uint8_t> Sample(size_t size)
{
    rtl::RandSeed(7);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i % 97 < 40 ? rtl::Rand() : i % 13);
    return bytes;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, bool worker)
{
    rtl::TMemoryStream target;
    DeflateOutput out(target, kZlibLevel, worker);
    // Uneven writes, as records are.
    for (size_t at = 0; at < data.size();) {
        const size_t n = std::min<size_t>(data.size() - at, 1 + at % 5000);
        EXPECT_EQ(out.Write(data.data() + at, n), n);
        at += n;
    }
    EXPECT_TRUE(out.Finish());
    return target.Take();
}

std::vector<uint8_t> Expand(const std::vector<uint8_t>& packed, bool worker, bool& complete)
{
    rtl::TByteView source(packed.data(), packed.size());
    InflateInput in(source, worker);
    std::vector<uint8_t> out;
    uint8_t buf[333];
    while (size_t n = in.Read(buf, sizeof buf))
        out.insert(out.end(), buf, buf + n);
    complete = in.Complete();
    EXPECT_EQ(in.Failed(), !complete);
    return out;
}

// A target that takes only so many bytes, as a full disk does.
class ShortTarget : public rtl::TMemoryStream {
public:
    explicit ShortTarget(size_t limit) : limit_(limit) {}
    size_t Write(const void* b, size_t n) override
    {
        if (Size() + n > limit_)
            return 0;
        return TMemoryStream::Write(b, n);
    }

private:
    size_t limit_;
};

} // namespace

TEST(Zlib, RoundTripsWithAndWithoutWorker)
{
    for (size_t size : {size_t(0), size_t(1), size_t(300000), size_t(3000000)}) {
        const auto data = Sample(size);
        for (bool deflateWorker : {false, true}) {
            const auto packed = Compress(data, deflateWorker);
            std::vector<uint8_t> plain;
            ASSERT_TRUE(InflateBytes(packed.data(), packed.size(), plain));
            EXPECT_EQ(plain, data);
            for (bool inflateWorker : {false, true}) {
                bool complete = false;
                EXPECT_EQ(Expand(packed, inflateWorker, complete), data);
                EXPECT_TRUE(complete);
            }
        }
    }
}

// Turned off, a stream asked for a worker runs zlib on the calling thread (no thread
// is started) and gives the same bytes. The streams' own count of the workers they
// started is read, not the process's threads, which a sanitizer's runtime adds to.
TEST(Zlib, WorkersTurnedOffRunOnTheCallingThread)
{
    const auto threads = [] { return ZlibWorkersStarted(); };
    struct Restore {
        ~Restore() { SetZlibWorkersForTesting(true); }
    } restore;
    const auto data = Sample(300000);
    const auto packed = Compress(data, false);
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "turned off");
        SetZlibWorkersForTesting(allowed);
        {
            const uint64_t before = threads();
            rtl::TMemoryStream target;
            DeflateOutput out(target, kZlibLevel, true);
            EXPECT_EQ(threads(), before + (allowed ? 1 : 0));
            ASSERT_EQ(out.Write(data.data(), data.size()), data.size());
            ASSERT_TRUE(out.Finish());
            EXPECT_EQ(target.Take(), packed);
        }
        {
            const uint64_t before = threads();
            rtl::TByteView source(packed.data(), packed.size());
            InflateInput in(source, true);
            EXPECT_EQ(threads(), before + (allowed ? 1 : 0));
        }
        bool complete = false;
        EXPECT_EQ(Expand(packed, true, complete), data);
        EXPECT_TRUE(complete);
    }
}

TEST(Zlib, DamageIsReported)
{
    const auto data = Sample(600000);
    const auto packed = Compress(data, false);
    auto cut = packed;
    cut.resize(packed.size() / 2);
    auto flipped = packed;
    flipped[packed.size() - 2] ^= 1; // the checksum
    std::vector<uint8_t> plain;
    for (const auto* bad : {&cut, &flipped}) {
        EXPECT_FALSE(InflateBytes(bad->data(), bad->size(), plain));
        for (bool worker : {false, true}) {
            bool complete = true;
            Expand(*bad, worker, complete);
            EXPECT_FALSE(complete);
        }
    }
    const std::vector<uint8_t> garbage(100, 0x41);
    EXPECT_FALSE(InflateBytes(garbage.data(), garbage.size(), plain));
    EXPECT_FALSE(InflateBytes(nullptr, 0, plain));
}

TEST(Zlib, StoppingEarlyAndFullTargets)
{
    const auto packed = Compress(Sample(3000000), false);
    {
        rtl::TByteView source(packed.data(), packed.size());
        InflateInput in(source, true);
        uint8_t b[10];
        EXPECT_EQ(in.Read(b, 10), 10u);
        // Destroyed while the worker still has output waiting: must not hang.
    }
    for (bool worker : {false, true}) {
        ShortTarget target(1000);
        DeflateOutput out(target, kZlibLevel, worker);
        const auto data = Sample(2000000);
        out.Write(data.data(), data.size());
        EXPECT_FALSE(out.Finish()) << "a full target fails the stream";
    }
}

// A stream that inflates beyond the limit is refused as soon as it passes it,
// without its output being kept; one that ends exactly at the limit is whole.
TEST(Zlib, InflateLimitRefusesBombs)
{
    const auto data = Sample(100000);
    const auto packed = Compress(data, false);
    std::vector<uint8_t> plain;
    bool tooLarge = true;
    EXPECT_TRUE(InflateBytes(packed.data(), packed.size(), plain, data.size(), &tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(plain, data);
    EXPECT_FALSE(InflateBytes(packed.data(), packed.size(), plain, data.size() - 1, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(plain.capacity(), 0u) << "the memory goes back at once";

    // 64 MiB of zeros in some 64 KB against a limit of 64 KiB.
    const auto bomb = testing_support::ZeroBomb({}, 64ull << 20);
    ASSERT_LT(bomb.size(), 200000u);
    EXPECT_FALSE(InflateBytes(bomb.data(), bomb.size(), plain, 64 << 10, &tooLarge));
    EXPECT_TRUE(tooLarge);
    for (bool worker : {false, true}) {
        rtl::TByteView source(bomb.data(), bomb.size());
        InflateInput in(source, worker, 64 << 10);
        uint64_t produced = 0;
        uint8_t buf[4096];
        while (size_t n = in.Read(buf, sizeof buf))
            produced += n;
        EXPECT_EQ(produced, 64u << 10) << "nothing beyond the limit is produced";
        EXPECT_TRUE(in.TooLarge());
        EXPECT_TRUE(in.Failed());
        EXPECT_FALSE(in.Complete());
    }
    // Damage is not taken for size.
    auto cut = packed;
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(InflateBytes(cut.data(), cut.size(), plain, 1 << 30, &tooLarge));
    EXPECT_FALSE(tooLarge);
    // The limit in force can be lowered for tests and restored.
    SetMaxInflatedSizeForTesting(1000);
    EXPECT_EQ(MaxInflatedSize(), 1000u);
    SetMaxInflatedSizeForTesting(0);
    EXPECT_EQ(MaxInflatedSize(), kMaxInflatedSize);
}

// Bytes from outside: a short stream in one pass, a long one measured first, so
// that what would pass the limit is refused before its output is kept.
TEST(Zlib, InflateWithinKeepsLittleOfWhatItRefuses)
{
    const auto data = Sample(1 << 20);
    const auto packed = Compress(data, false);
    constexpr uint64_t kKept = 64 << 10;
    struct Case {
        const char* name;
        uint64_t limit;
        bool whole;
        bool tooLarge;
    } cases[] = {
        {"kept at once", 4u << 20, true, false},
        {"measured first", 2u << 20, true, false},
        {"exactly at the limit", 1u << 20, true, false},
        {"past the limit", (1u << 20) - 1, false, true},
        {"past the limit, kept at once", kKept / 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out = {1, 2, 3};
        bool tooLarge = !c.tooLarge;
        const uint64_t kept = std::string(c.name) == "kept at once" ? 2u << 20 : kKept;
        EXPECT_EQ(InflateWithin(packed.data(), packed.size(), out, &tooLarge, c.limit, kept), c.whole);
        EXPECT_EQ(tooLarge, c.tooLarge);
        if (c.whole)
            EXPECT_EQ(out, data);
        else
            EXPECT_LE(out.capacity(), kKept) << "nothing of what is refused is kept";
    }
    auto cut = packed;
    cut.resize(cut.size() - 10);
    std::vector<uint8_t> out;
    bool tooLarge = true;
    EXPECT_FALSE(InflateWithin(cut.data(), cut.size(), out, &tooLarge, 4u << 20, kKept));
    EXPECT_FALSE(tooLarge) << "damage is not taken for size";
}
