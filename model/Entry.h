#pragma once
// The header and abstract base of every stored entity, and the helpers that lay out
// fixed-size bodies little-endian.
#include "model/ADate.h"
#include "model/Slots.h"
#include "platform/rtl/Endian.h"
#include "storage/Streams.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelbo {

class TCoreDB;

// Class codes of stored entities; 1 and 2 appear only in record streams.
enum ClassCode : uint32_t {
    kTombstoneCode = 1,
    kHeaderRecordCode = 2,
    kStringEntryCode = 10,
    kCurrencyCode = 100,
    kAccountCode = 101,
    kAccGroupCode = 102,
    kCategoryCode = 103,
    kExRateCode = 104,
    kBudgetCode = 105,
    kBudgetFilterCode = 106,
    kLoanCode = 107,
    kEventCode = 108,
    kTagCode = 109,
    kUserCode = 110,
    kSortOrderCode = 111,
    kTransactionCode = 200,
    kScheduledTransactionCode = 201,
    kSplitCode = 202,
    kScheduledEventCode = 203,
};

// Storage partitions.
enum Partition : int {
    kPartDirectories = 0,
    kPartTransactions = 1,
    kPartEvents = 2,
    kPartUsers = 3,
    kPartLinks = 4,
    kPartRates = 5,
    kPartTexts = 6,
    kPartitionCount = 7,
};

struct THeader {
    static constexpr size_t kSize = 40;

    uint64_t id = 0;
    uint64_t stamp = 0;
    uint64_t owner = 0;
    uint32_t classCode = 0;
    uint32_t bodyVersion = 0;
    uint32_t bodySize = 0;
    uint8_t hidden = 0;
    uint8_t readOnly = 0;

    void Encode(uint8_t* out) const;   // 40 bytes
    void Decode(const uint8_t* in);    // 40 bytes
    bool Write(IOutputStream& out) const;
    bool Read(IInputStream& in);
};

// Called with every field of an entity that holds the id of another entry (which
// may change it), for the renumbering of entries whose ids clash.
using TIdVisitor = std::function<void(uint64_t&)>;

class TBaseEntry {
public:
    // Entities are made by the hundred thousand and live as long as the database:
    // they come from slots of their own size (model/Slots.h).
    static void* operator new(size_t size);
    static void operator delete(void* entity, size_t size);

    TBaseEntry(uint32_t classCode, uint32_t bodyVersion, uint32_t bodySize);
    TBaseEntry(const TBaseEntry&) = default;
    TBaseEntry& operator=(const TBaseEntry&) = default;

    // Slots in their fixed order.
    virtual bool WriteHeader(IOutputStream& out);
    virtual void SaveTexts(TCoreDB& db) = 0;
    virtual void RemoveDependents(TCoreDB& db) = 0;
    virtual void ClearTexts() = 0;
    virtual void ClearTextIds() = 0;
    virtual bool WriteBody(IOutputStream& out) = 0;
    // The stream holds the record's body; false for an unknown version or short data.
    virtual bool ReadBody(IInputStream& in, uint32_t version) = 0;
    virtual uint64_t GetLinkedId() const { return 0; }
    virtual int GetPartition() const = 0;
    virtual void LoadTexts(TCoreDB& db) = 0;
    virtual ~TBaseEntry();

    // A copy of the same class with every field.
    virtual std::unique_ptr<TBaseEntry> Clone() const = 0;
    // Shows the visitor every field that holds the id of another entry: the owner
    // in the header, text ids, links, classification, accounts, parents, memory-only
    // references too. The entity's own id is not among them.
    virtual void VisitIdFields(const TIdVisitor& visit) { visit(header_.owner); }
    // An edit of a stored entry while another writer may have changed it (another
    // window's save taken in while the editor was open). This entity is the edited
    // copy; `loaded` is the entry as the editor read it, `stored` the entry as it is
    // stored now, both of this class. Every field the edit left as loaded takes the
    // stored value; a field the edit changed keeps the edit's value. Fields are the
    // owner, the hidden and read-only flags and each value the class's body holds (as
    // WriteBody lays it out, so no stored field is left out), values WriteBody marks as
    // linked (TLinkedGroup) taken as one field: a group the edit left wholly as loaded
    // takes the stored values, one the edit changed anywhere keeps all of the edit's;
    // classes with texts and links add those (texts by content, tags and budget filters
    // one by one). The id and stamp stay.
    virtual void TakeStoredChanges(const TBaseEntry& loaded, const TBaseEntry& stored);

    // For an entity held inside another (a split's lines, a budget's filters): its own
    // id and every id field, as parts of the holder's.
    void VisitAsPart(const TIdVisitor& visit)
    {
        visit(header_.id);
        VisitIdFields(visit);
    }

    void SetId(uint64_t id) { header_.id = id; }
    void SetStamp(uint64_t stamp) { header_.stamp = stamp; }
    void SetOwner(uint64_t owner) { header_.owner = owner; }
    void SetAccess(uint8_t readOnly, uint8_t hidden, uint64_t owner);
    void AdvanceStamp(uint64_t delta) { header_.stamp += delta; }

    uint64_t Id() const { return header_.id; }
    uint64_t Stamp() const { return header_.stamp; }
    uint64_t Owner() const { return header_.owner; }
    uint32_t ClassCode() const { return header_.classCode; }
    uint32_t BodyVersion() const { return header_.bodyVersion; }
    uint32_t BodySize() const { return header_.bodySize; }
    uint8_t Hidden() const { return header_.hidden; }
    uint8_t ReadOnly() const { return header_.readOnly; }

    const THeader& Header() const { return header_; }
    THeader& MutableHeader() { return header_; }

protected:
    THeader header_;
};

#define KELBO_ENTRY_CLONE(Class) \
    std::unique_ptr<TBaseEntry> Clone() const override { return std::make_unique<Class>(*this); }

// Largest fixed body of any class.
constexpr size_t kMaxFixedBody = 256;

// Values of a body that are worked out from one another (a loan's total to repay from
// its amount, rate and term) or mean something only together (an amount and its
// currency). A class's WriteBody marks them (BodyWriter::Linked), and an edit merged
// with another writer's change takes each such group as one value
// (TBaseEntry::TakeStoredChanges): a value written without a mark stands alone. The
// numbers only tell the groups of one body apart.
enum TLinkedGroup : uint8_t {
    lgAlone = 0,
    lgAmounts,      // a transaction's two amounts, quantity and tax, its second currency and amount
    lgRecurrence,   // a schedule's kind, interval or day, weekdays, week parity and months
    lgLoanTerms,    // a loan's amount, total to repay, rate, period, kind of interest and plan
    lgLoanAccount,  // a loan's account and the currency that follows it
    lgBalance,      // an account's initial balance and its currency
    lgBudgetAmount, // a budget's amount and its currency
    lgEventDay,     // an event's date and the second date kept equal to it
};

// Where one value of a fixed body lies: its first byte and its size, and the group of
// linked values it belongs to (lgAlone: none).
struct TBodyField {
    uint16_t offset = 0;
    uint16_t size = 0;
    uint8_t linked = lgAlone;
    bool operator==(const TBodyField&) const = default;
};
using TBodyFields = std::vector<TBodyField>;

// While one lives on a thread, every BodyWriter made on that thread notes in `into`
// where each value it writes lies: the fields of a body as its class lays them out.
class TBodyFieldRecorder {
public:
    explicit TBodyFieldRecorder(TBodyFields& into);
    ~TBodyFieldRecorder();
    TBodyFieldRecorder(const TBodyFieldRecorder&) = delete;
    TBodyFieldRecorder& operator=(const TBodyFieldRecorder&) = delete;

private:
    TBodyFields* previous_;
};

// Lays out a fixed-size body; bytes not written stay zero.
class BodyWriter {
public:
    explicit BodyWriter(size_t size);
    BodyWriter& U8(uint8_t v);
    BodyWriter& U16(uint16_t v);
    BodyWriter& U32(uint32_t v);
    BodyWriter& U64(uint64_t v);
    BodyWriter& I32(int32_t v);
    BodyWriter& I64(int64_t v);
    BodyWriter& F64(double v);
    BodyWriter& Date(ADate v) { return I32(v.value); }
    BodyWriter& Bytes(const uint8_t* data, size_t count);
    BodyWriter& Skip(size_t count);
    BodyWriter& At(size_t offset);
    // The values written from here on belong to the group (TLinkedGroup) until the
    // next call; lgAlone ends it. Only the merge of an edit reads the mark.
    BodyWriter& Linked(uint8_t group)
    {
        linked_ = group;
        return *this;
    }
    // Writes exactly the body size; false when the stream took fewer bytes.
    bool WriteTo(IOutputStream& out) const;
    const uint8_t* Data() const { return buf_; }

private:
    uint8_t* Reserve(size_t count);
    uint8_t buf_[kMaxFixedBody] = {};
    size_t size_;
    size_t pos_ = 0;
    TBodyFields* fields_; // where the values go while a recorder lives, else null
    uint8_t linked_ = lgAlone;
};

// Reads a fixed-size body; Ok() is false when fewer bytes than the body were there.
class BodyReader {
public:
    BodyReader(IInputStream& in, size_t size);
    bool Ok() const { return ok_; }
    uint8_t U8() { return *Take(1); }
    uint16_t U16() { return rtl::GetU16(Take(2)); }
    uint32_t U32() { return rtl::GetU32(Take(4)); }
    uint64_t U64() { return rtl::GetU64(Take(8)); }
    int32_t I32() { return rtl::GetI32(Take(4)); }
    int64_t I64() { return rtl::GetI64(Take(8)); }
    double F64() { return rtl::GetF64(Take(8)); }
    ADate Date() { return ADate(I32()); }
    void Bytes(uint8_t* out, size_t count);
    BodyReader& Skip(size_t count);
    BodyReader& At(size_t offset);

private:
    // The next count bytes; zeros, and Ok() false, past the end of the body.
    const uint8_t* Take(size_t count)
    {
        static constexpr uint8_t kZeros[8] = {};
        if (pos_ + count > size_) [[unlikely]] {
            ok_ = false;
            pos_ = size_;
            return kZeros;
        }
        const uint8_t* p = buf_ + pos_;
        pos_ += count;
        return p;
    }
    uint8_t buf_[kMaxFixedBody]; // the first size_ bytes are the body (zeros where it ended early)
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = false;
};

} // namespace kelbo
