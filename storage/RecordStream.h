#pragma once
// The record stream: the one serialisation of stored data. Each record is a 40-byte
// header followed by exactly its declared body size in bytes; class code 1 is a
// tombstone, 2 the header record, any other code an entity. Reading merges every
// record into the store by modification stamp.
#include "model/StringEntry.h"
#include "storage/CoreDB.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelbo {

// The header record's body: the database header, then the five string-property
// slots as {u64 text id, u64 stamp}.
constexpr uint32_t kHeaderRecordBodySize = TDatabaseHeader::kSize + kStringPropertyCount * 16;
// Largest id a record may bring in, and so the largest the store issues (NewId). Real
// ids are stamps far below it.
constexpr uint64_t kMaxRecordId = 0x7FFFFFFFFFFFFFFFull;
// Largest body any class writes: the longest text.
constexpr uint64_t kMaxRecordBodySize = 2ull * kMaxTextLength;

enum class TRecordFault : uint8_t {
    ZeroId,          // an entity or tombstone without an id
    IdOutOfRange,    // an id above kMaxRecordId
    UnknownClass,    // an entity class the factory does not know
    UnreadableBody,  // a body version or layout its class refuses
    OversizedBody,   // a declared body larger than any class writes
    TruncatedBody,   // the stream ends inside the body
    TruncatedHeader, // the stream ends inside a record header
    SwallowedRecords, // a record read whole whose declared size covers records after it
};

struct TRecordIssue {
    uint64_t offset = 0; // of the record's header within the stream
    uint64_t id = 0;
    uint32_t classCode = 0;
    TRecordFault fault = TRecordFault::UnreadableBody;
};

// What a load found wrong. Records with a fault are left out (a header record
// whose body is short is still merged from what arrived); the rest is merged.
struct TRecordLoadReport {
    static constexpr size_t kMaxIssues = 100;

    uint64_t records = 0; // complete record headers read
    // Records left out. Right after a record at fault, bytes that are no record
    // header may be that record's own (its size may be what was damaged): they are
    // reported, not counted, and make the count a lower bound.
    uint64_t skipped = 0;
    // Records found inside the bytes that records' declared sizes covered beyond
    // what was read of them (a size enlarged by damage swallows the records after
    // it): missing as well, and not among `records`.
    uint64_t swallowed = 0;
    uint64_t faults = 0;  // every fault found, also those not listed
    // The stream ended inside a record (its header, its body or the body of one
    // left out): whatever should have followed is missing too.
    bool endedEarly = false;
    // Lost() is only the least that is missing: the stream ended inside a record
    // that could not be accounted for; or the bytes a declared size covered hold
    // records that are not accounted for exactly (a declared size ended inside a
    // later record and the loader went on from there, a chain of records inside is
    // broken by a damaged one or does not begin at their start); or bytes right
    // after a record at fault were no record header. Where it is false the count
    // is exact.
    bool moreMayBeLost = false;
    std::vector<TRecordIssue> issues; // the first kMaxIssues faults, in stream order

    bool Clean() const { return faults == 0 && !endedEarly; }
    // The records missing from what was loaded; a stream cut inside a record lost
    // that record at least.
    uint64_t Lost() const { return std::max<uint64_t>(skipped + swallowed, endedEarly ? 1 : 0); }
};

// Writes every stored entity (partitions 0 to 6, ascending ids), then every
// tombstone. False when the output took fewer bytes than written.
bool WriteAllRecords(TCoreDB& db, IOutputStream& out);

// Writes the current state of every id in the change journal once (header records
// for every header item), then empties the journal; on a failed write the journal
// is kept so that nothing pending is lost.
bool WritePartialRecords(TCoreDB& db, IOutputStream& out);

// Merges a record stream into the store: the newest stamp wins, an entity wins over
// a tombstone of the same stamp and a stored entity over a record of the same
// stamp. Nothing is recorded for undo or in the journal. Damaged records are left
// out and reported; the load goes on with the next record. Always true.
bool LoadRecords(TCoreDB& db, IInputStream& in, bool resetLastId, TRecordLoadReport* report = nullptr);

// The header record body of the store's current header and slots (264 bytes).
void EncodeHeaderRecordBody(const TCoreDB& db, uint8_t* out);

} // namespace kelbo
