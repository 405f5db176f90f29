#include "model/Entry.h"

#include "platform/rtl/Endian.h"
#include "platform/rtl/Memory.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <new>

namespace kelbo {

// ---- Slots ----
//
// Each thread keeps, per size class (steps of 8 bytes up to 512, then powers of two
// up to kLargestSlot), a list of freed slots and the unused rest of its current
// block; a slot freed on another thread joins that thread's list. Blocks come from
// the process's arena of large pages (rtl::TakeArenaBlock) and are never given
// back: the slots of a closed database serve the next one. Sanitizer builds use the
// general heap, so that they see every object's life.

#ifndef KELBO_SANITIZED
namespace {

constexpr size_t kSlotGrain = 8;
constexpr size_t kLargestFineSlot = 512;
constexpr size_t kFineClasses = kLargestFineSlot / kSlotGrain + 1;
static_assert(rtl::kArenaBlock % kLargestSlot == 0);

struct TFreeSlot {
    TFreeSlot* next;
};

struct TSlotClass {
    TFreeSlot* free = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};

// The class of a size (1 to kLargestSlot) and the bytes of its slots.
size_t ClassOf(size_t size, size_t& bytes)
{
    if (size <= kLargestFineSlot) {
        const size_t c = (size + kSlotGrain - 1) / kSlotGrain;
        bytes = c * kSlotGrain;
        return c;
    }
    size_t c = kFineClasses;
    for (bytes = 2 * kLargestFineSlot; bytes < size; bytes *= 2)
        ++c;
    return c;
}

constexpr size_t kClasses = kFineClasses + 5; // 1, 2, 4, 8 and 16 KB
static_assert(kLargestSlot == 2 * kLargestFineSlot << 4);

thread_local std::array<TSlotClass, kClasses> tSlotClasses;

} // namespace
#endif

void* AllocateSlot(size_t size)
{
#ifndef KELBO_SANITIZED
    if (size > 0 && size <= kLargestSlot) {
        size_t bytes = 0;
        TSlotClass& k = tSlotClasses[ClassOf(size, bytes)];
        if (TFreeSlot* slot = k.free) {
            k.free = slot->next;
            return slot;
        }
        if (static_cast<size_t>(k.end - k.next) < bytes) {
            k.next = static_cast<char*>(rtl::TakeArenaBlock());
            k.end = k.next + rtl::kArenaBlock;
        }
        void* slot = k.next;
        k.next += bytes;
        return slot;
    }
#endif
    return ::operator new(size);
}

void FreeSlot(void* slot, size_t size) noexcept
{
    if (!slot)
        return;
#ifndef KELBO_SANITIZED
    if (size > 0 && size <= kLargestSlot) {
        size_t bytes = 0;
        TSlotClass& k = tSlotClasses[ClassOf(size, bytes)];
        k.free = new (slot) TFreeSlot{k.free};
        return;
    }
#endif
    // Compilers that leave sized deallocation off (clang before 19) know only the
    // plain form.
#if defined(__cpp_sized_deallocation)
    ::operator delete(slot, size);
#else
    (void)size;
    ::operator delete(slot);
#endif
}

void* TBaseEntry::operator new(size_t size) { return AllocateSlot(size); }

void TBaseEntry::operator delete(void* entity, size_t size) { FreeSlot(entity, size); }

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

namespace {

// The body of an entity as its class writes it, and (with `fields`) where each value
// lies; empty when the class does not write its whole body.
std::vector<uint8_t> BodyOf(TBaseEntry& entity, TBodyFields* fields = nullptr)
{
    TBodyFields ignored;
    TBodyFieldRecorder recorder(fields ? *fields : ignored);
    rtl::TMemoryStream memory;
    StreamOutput out(memory);
    if (!entity.WriteBody(out))
        return {};
    std::vector<uint8_t> body = memory.Take();
    return body.size() == entity.BodySize() ? body : std::vector<uint8_t>();
}

} // namespace

void TBaseEntry::TakeStoredChanges(const TBaseEntry& loaded, const TBaseEntry& stored)
{
    if (loaded.ClassCode() != ClassCode() || stored.ClassCode() != ClassCode())
        return;
    const auto take = [](auto& field, auto asLoaded, auto asStored) {
        if (field == asLoaded)
            field = asStored;
    };
    take(header_.owner, loaded.Owner(), stored.Owner());
    take(header_.hidden, loaded.Hidden(), stored.Hidden());
    take(header_.readOnly, loaded.ReadOnly(), stored.ReadOnly());

    // Value by value, as the class lays out its body: each the edit left as loaded
    // becomes the stored one, then the body is read back. Linked values count as one:
    // a group takes the stored values only where the edit left every value of it.
    TBodyFields fields;
    std::vector<uint8_t> body = BodyOf(*this, &fields);
    const std::vector<uint8_t> asLoaded = BodyOf(*loaded.Clone());
    const std::vector<uint8_t> asStored = BodyOf(*stored.Clone());
    if (body.empty() || asLoaded.size() != body.size() || asStored.size() != body.size())
        return;
    std::erase_if(fields, [&body](const TBodyField& f) { return f.offset + f.size > body.size(); });
    const auto same = [&body](const TBodyField& f, const std::vector<uint8_t>& other) {
        return std::equal(body.begin() + f.offset, body.begin() + f.offset + f.size, other.begin() + f.offset);
    };
    std::array<bool, 256> groupEdited{};
    for (const TBodyField& f : fields)
        if (f.linked != lgAlone && !same(f, asLoaded))
            groupEdited[f.linked] = true;
    bool changed = false;
    for (const TBodyField& f : fields) {
        const bool leftAsLoaded = f.linked != lgAlone ? !groupEdited[f.linked] : same(f, asLoaded);
        if (leftAsLoaded && !same(f, asStored)) {
            std::copy(asStored.begin() + f.offset, asStored.begin() + f.offset + f.size, body.begin() + f.offset);
            changed = true;
        }
    }
    if (changed) {
        ByteInput in(body.data(), body.size());
        ReadBody(in, BodyVersion());
    }
}

// ---- Fields of a body ----

namespace {
thread_local TBodyFields* tRecordedFields = nullptr;
} // namespace

TBodyFieldRecorder::TBodyFieldRecorder(TBodyFields& into) : previous_(tRecordedFields)
{
    into.clear();
    tRecordedFields = &into;
}

TBodyFieldRecorder::~TBodyFieldRecorder() { tRecordedFields = previous_; }

BodyWriter::BodyWriter(size_t size) : size_(size), fields_(tRecordedFields) { assert(size <= kMaxFixedBody); }

uint8_t* BodyWriter::Reserve(size_t count)
{
    assert(pos_ + count <= size_);
    if (fields_) [[unlikely]]
        fields_->push_back({static_cast<uint16_t>(pos_), static_cast<uint16_t>(count), linked_});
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
    const size_t got = in.Read(buf_, size);
    ok_ = got == size;
    if (got < size)
        std::memset(buf_ + got, 0, size - got);
}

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
