#include "model/Entry.h"

#include "platform/rtl/Endian.h"

#include <cassert>
#include <cstring>

namespace kelbo {

void THeader::Encode(uint8_t* out) const
{
    rtl::PutU64(out + 0, id);
    rtl::PutU64(out + 8, stamp);
    rtl::PutU64(out + 16, owner);
    rtl::PutU32(out + 24, classCode);
    rtl::PutU32(out + 28, bodyVersion);
    rtl::PutU32(out + 32, bodySize);
    out[36] = hidden;
    out[37] = readOnly;
    out[38] = 0;
    out[39] = 0;
}

void THeader::Decode(const uint8_t* in)
{
    id = rtl::GetU64(in + 0);
    stamp = rtl::GetU64(in + 8);
    owner = rtl::GetU64(in + 16);
    classCode = rtl::GetU32(in + 24);
    bodyVersion = rtl::GetU32(in + 28);
    bodySize = rtl::GetU32(in + 32);
    hidden = in[36];
    readOnly = in[37];
}

bool THeader::Write(IOutputStream& out) const
{
    uint8_t bytes[kSize];
    Encode(bytes);
    return out.Write(bytes, kSize) == kSize;
}

bool THeader::Read(IInputStream& in)
{
    uint8_t bytes[kSize];
    if (in.Read(bytes, kSize) != kSize)
        return false;
    Decode(bytes);
    return true;
}

TBaseEntry::TBaseEntry(uint32_t classCode, uint32_t bodyVersion, uint32_t bodySize)
{
    header_.classCode = classCode;
    header_.bodyVersion = bodyVersion;
    header_.bodySize = bodySize;
}

TBaseEntry::~TBaseEntry() = default;

bool TBaseEntry::WriteHeader(IOutputStream& out) { return header_.Write(out); }

void TBaseEntry::SetAccess(uint8_t readOnly, uint8_t hidden, uint64_t owner)
{
    header_.readOnly = readOnly;
    header_.hidden = hidden;
    header_.owner = owner;
}

BodyWriter::BodyWriter(size_t size) : size_(size) { assert(size <= kMaxFixedBody); }

uint8_t* BodyWriter::Reserve(size_t count)
{
    assert(pos_ + count <= size_);
    uint8_t* p = buf_ + pos_;
    pos_ += count;
    return p;
}

BodyWriter& BodyWriter::U8(uint8_t v) { *Reserve(1) = v; return *this; }
BodyWriter& BodyWriter::U16(uint16_t v) { rtl::PutU16(Reserve(2), v); return *this; }
BodyWriter& BodyWriter::U32(uint32_t v) { rtl::PutU32(Reserve(4), v); return *this; }
BodyWriter& BodyWriter::U64(uint64_t v) { rtl::PutU64(Reserve(8), v); return *this; }
BodyWriter& BodyWriter::I32(int32_t v) { rtl::PutI32(Reserve(4), v); return *this; }
BodyWriter& BodyWriter::I64(int64_t v) { rtl::PutI64(Reserve(8), v); return *this; }
BodyWriter& BodyWriter::F64(double v) { rtl::PutF64(Reserve(8), v); return *this; }
BodyWriter& BodyWriter::Bytes(const uint8_t* data, size_t count) { std::memcpy(Reserve(count), data, count); return *this; }
BodyWriter& BodyWriter::Skip(size_t count) { Reserve(count); return *this; }
BodyWriter& BodyWriter::At(size_t offset) { assert(offset <= size_); pos_ = offset; return *this; }

bool BodyWriter::WriteTo(IOutputStream& out) const { return out.Write(buf_, size_) == size_; }

BodyReader::BodyReader(IInputStream& in, size_t size) : size_(size)
{
    if (size > kMaxFixedBody) {
        size_ = 0;
        return;
    }
    ok_ = in.Read(buf_, size) == size;
}

const uint8_t* BodyReader::Take(size_t count)
{
    static const uint8_t zeros[8] = {};
    if (pos_ + count > size_) {
        ok_ = false;
        pos_ = size_;
        return zeros;
    }
    const uint8_t* p = buf_ + pos_;
    pos_ += count;
    return p;
}

uint8_t BodyReader::U8() { return *Take(1); }
uint16_t BodyReader::U16() { return rtl::GetU16(Take(2)); }
uint32_t BodyReader::U32() { return rtl::GetU32(Take(4)); }
uint64_t BodyReader::U64() { return rtl::GetU64(Take(8)); }
int32_t BodyReader::I32() { return rtl::GetI32(Take(4)); }
int64_t BodyReader::I64() { return rtl::GetI64(Take(8)); }
double BodyReader::F64() { return rtl::GetF64(Take(8)); }

void BodyReader::Bytes(uint8_t* out, size_t count)
{
    if (pos_ + count > size_) {
        ok_ = false;
        std::memset(out, 0, count);
        pos_ = size_;
        return;
    }
    std::memcpy(out, buf_ + pos_, count);
    pos_ += count;
}

BodyReader& BodyReader::Skip(size_t count)
{
    if (pos_ + count > size_) {
        ok_ = false;
        pos_ = size_;
    } else {
        pos_ += count;
    }
    return *this;
}
BodyReader& BodyReader::At(size_t offset)
{
    if (offset > size_) { ok_ = false; offset = size_; }
    pos_ = offset;
    return *this;
}

} // namespace kelbo
