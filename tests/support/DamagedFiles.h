#pragma once
// Test helper: damaged and hostile database files made from sound ones. The body of
// a saved file is inflated, changed as a test needs and deflated again, so that the
// zlib stream stays sound while the records inside it are not; and small zlib
// streams that inflate to a great many zero bytes.
#include "platform/rtl/Endian.h"
#include "platform/rtl/Stream.h"
#include "storage/DataBase.h"
#include "storage/RecordStream.h"
#include "storage/Streams.h"
#include "storage/Zlib.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace testing_support {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    rtl::ReadFileBytes(path, bytes);
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    rtl::WriteFileReplacing(path, [&](rtl::TStream& out) { return out.Write(bytes.data(), bytes.size()) == bytes.size(); });
}

// The records of a saved database file (its inflated body).
inline std::vector<uint8_t> BodyRecords(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> records;
    kelbo::InflateBytes(file.data() + kFileHeaderSize, file.size() - kFileHeaderSize, records);
    return records;
}

// The file with its header kept and the given records as its (sound) body.
inline std::vector<uint8_t> WithRecords(const std::vector<uint8_t>& file, const std::vector<uint8_t>& records)
{
    std::vector<uint8_t> out(file.begin(), file.begin() + kFileHeaderSize);
    std::vector<uint8_t> body;
    kelbo::DeflateBytes(records.data(), records.size(), body);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Offsets of the record headers in a record stream, in order.
inline std::vector<size_t> RecordOffsets(const std::vector<uint8_t>& records)
{
    std::vector<size_t> offsets;
    for (size_t at = 0; at + kelbo::THeader::kSize <= records.size();) {
        offsets.push_back(at);
        kelbo::THeader h;
        h.Decode(records.data() + at);
        at += kelbo::THeader::kSize + h.bodySize;
    }
    return offsets;
}

// The index (into RecordOffsets) of the first record of the class; offsets.size()
// when there is none.
inline size_t FirstRecordOf(const std::vector<uint8_t>& records, const std::vector<size_t>& offsets,
                            uint32_t classCode)
{
    size_t i = 0;
    while (i < offsets.size() && rtl::GetU32(records.data() + offsets[i] + 24) != classCode)
        ++i;
    return i;
}

// A zlib stream of the prefix followed by so many zero bytes, some thousand times
// smaller than what it inflates to.
inline std::vector<uint8_t> ZeroBomb(const std::vector<uint8_t>& prefix, uint64_t zeros)
{
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::vector<uint8_t> out, chunk(1 << 16);
    const std::vector<uint8_t> block(1 << 20, 0);
    auto run = [&](const uint8_t* data, size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0 || z.avail_in != 0);
    };
    run(prefix.data(), prefix.size(), Z_NO_FLUSH);
    for (uint64_t left = zeros; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        run(block.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    run(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A change file of the database that inflates to the prefix and so many zeros.
inline std::vector<uint8_t> PartialFileBomb(uint64_t databaseId, uint64_t zeros)
{
    std::vector<uint8_t> prefix = {'K', 'D', 'B', 'P', 'A', 'R', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rtl::PutU32(prefix.data() + 7, kFormatVersion);
    rtl::PutU64(prefix.data() + 11, databaseId);
    return ZeroBomb(prefix, zeros);
}

// The records of a record stream by id (tombstones included), each as its bytes,
// header and body; where headers cannot be followed the rest is left out.
inline std::map<uint64_t, std::vector<uint8_t>> RecordsById(const std::vector<uint8_t>& records)
{
    std::map<uint64_t, std::vector<uint8_t>> out;
    for (size_t at = 0; at + kelbo::THeader::kSize <= records.size();) {
        kelbo::THeader h;
        h.Decode(records.data() + at);
        const size_t end = at + kelbo::THeader::kSize + h.bodySize;
        if (end > records.size())
            break;
        out[h.id].assign(records.begin() + static_cast<std::ptrdiff_t>(at),
                         records.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return out;
}

// How many records of the sound stream the store does not hold as they were:
// missing, or holding other content. What damage really lost.
inline uint64_t RecordsLostFrom(const std::vector<uint8_t>& sound, kelbo::TCoreDB& store)
{
    rtl::TMemoryStream written;
    kelbo::StreamOutput out(written);
    kelbo::WriteAllRecords(store, out);
    const auto held = RecordsById(written.Data());
    uint64_t lost = 0;
    for (const auto& [id, bytes] : RecordsById(sound)) {
        const auto it = held.find(id);
        lost += it == held.end() || it->second != bytes;
    }
    return lost;
}

struct TDamagedStream {
    const char* name;
    std::vector<uint8_t> records;
};

// Record streams made from a sound one (of some hundred records) by damage at one
// or several spots: declared sizes enlarged to cover later records, to end inside
// one or past the end, or cut short; headers naming a class no program knows; the
// data cut off inside a record; and these together.
inline std::vector<TDamagedStream> DamagedStreams(const std::vector<uint8_t>& sound)
{
    const std::vector<size_t> o = RecordOffsets(sound);
    const size_t n = o.size();
    const size_t a = n / 4, b = n / 2;
    const auto size = [&](std::vector<uint8_t>& r, size_t i, uint64_t value) {
        rtl::PutU32(r.data() + o[i] + 32, static_cast<uint32_t>(value));
    };
    // The size of record i that ends exactly where record i + 1 + count begins.
    const auto covering = [&](size_t i, size_t count) { return o[i + 1 + count] - o[i] - kelbo::THeader::kSize; };
    const auto unknownClass = [&](std::vector<uint8_t>& r, size_t i) { rtl::PutU32(r.data() + o[i] + 24, 9999); };
    using TDamage = std::function<void(std::vector<uint8_t>&)>;
    struct TCase {
        const char* name;
        TDamage damage;
    };
    const TCase cases[] = {
        {"a record of a class no program knows", [&](auto& r) { unknownClass(r, a); }},
        {"two records far apart of a class no program knows",
         [&](auto& r) {
             unknownClass(r, a);
             unknownClass(r, b);
         }},
        {"two records in a row of a class no program knows",
         [&](auto& r) {
             unknownClass(r, a);
             unknownClass(r, a + 1);
         }},
        {"a size that covers ten records", [&](auto& r) { size(r, a, covering(a, 10)); }},
        {"a size that covers ten records, the first of them damaged",
         [&](auto& r) {
             size(r, a, covering(a, 10));
             unknownClass(r, a + 1);
         }},
        {"a size that covers ten records, one in the middle damaged",
         [&](auto& r) {
             size(r, a, covering(a, 10));
             unknownClass(r, a + 5);
         }},
        {"a size that covers ten records, the last of them damaged",
         [&](auto& r) {
             size(r, a, covering(a, 10));
             unknownClass(r, a + 10);
         }},
        {"two sizes that cover five records each",
         [&](auto& r) {
             size(r, a, covering(a, 5));
             size(r, b, covering(b, 5));
         }},
        {"a size that covers the rest", [&](auto& r) { size(r, a, 0x7FFFFFF0); }},
        {"a size that covers the rest, a record soon after it damaged",
         [&](auto& r) {
             size(r, a, 0x7FFFFFF0);
             unknownClass(r, a + 3);
         }},
        {"a size that covers the rest, a record near the end damaged",
         [&](auto& r) {
             size(r, a, 0x7FFFFFF0);
             unknownClass(r, n - 5);
         }},
        {"a size that ends inside the body of a later record",
         [&](auto& r) { size(r, a, covering(a, 5) + kelbo::THeader::kSize + 5); }},
        {"a size that ends inside the header of a later record", [&](auto& r) { size(r, a, covering(a, 5) + 20); }},
        {"a size cut short", [&](auto& r) { size(r, a, covering(a, 0) - 8); }},
        {"a size cut short and a record after it damaged",
         [&](auto& r) {
             size(r, a, covering(a, 0) - 8);
             unknownClass(r, a + 2);
         }},
        {"the data cut inside a record", [&](auto& r) { r.resize(o[n - 3] + kelbo::THeader::kSize + 3); }},
        {"a size that covers the rest and the data cut inside a record",
         [&](auto& r) {
             size(r, a, 0x7FFFFFF0);
             unknownClass(r, b);
             r.resize(o[n - 3] + 20);
         }},
    };
    std::vector<TDamagedStream> out;
    for (const TCase& c : cases) {
        std::vector<uint8_t> records = sound;
        c.damage(records);
        out.push_back({c.name, std::move(records)});
    }
    return out;
}

} // namespace testing_support
