#pragma once
// Test helper: damaged and hostile database files made from sound ones. The body of
// a saved file is inflated, changed as a test needs and deflated again, so that the
// zlib stream stays sound while the records inside it are not; and small zlib
// streams that inflate to a great many zero bytes.
#include "platform/rtl/Endian.h"
#include "platform/rtl/Stream.h"
#include "storage/DataBase.h"
#include "storage/Zlib.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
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

} // namespace testing_support
