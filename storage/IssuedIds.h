#pragma once
// What a session knows of the ids its store issued (TCoreDB::NewId) until the store is
// cleared: each id with the versions of its record that the store wrote into files,
// and the lanes the ids came from. The merge reads it to tell another writer's entry
// under such an id from a change of this store's entry (docs/design.md, "Ids.").
#include "model/Entry.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelbo {

// A lane a session drew: the last four digits of the ids it issued while it held it.
struct TIdLane {
    uint64_t lane = 0;
    uint64_t start = 0;  // the store's last id when it was drawn: its ids lie above it
    bool issued = false; // an id was issued in it
    bool shared = false; // another writer was found to issue ids in it too
};

struct TIssuedId {
    uint64_t id = 0;
    uint64_t firstWritten = 0; // stamp of the first version written into a file (0: none)
    uint64_t lastWritten = 0;  // the largest stamp written
    uint64_t noted = 0;        // stamp of the version noted last (NoteWritten)
    uint64_t heldStamp = 0;    // a held id: the stamp of what it held when taken over
    uint64_t firstSentAt = 0;  // the stamp of the moment it was first written into a file
    uint32_t firstOut = 0;     // the write-out (BeginWriteOut) that first wrote a version of it
    bool sent = false;         // written into some file since it was issued
    bool inFile = false;       // written into the database's own file since it was issued
    bool held = false;         // this store's entry took a fresh id; the id holds another writer's
    bool disowned = false;     // another writer's entry came where this store held nothing
};

class TIssuedIds {
public:
    void Clear();

    // NewId's bookkeeping (under NewId's own lock: ids arrive ascending).
    void LaneDrawn(uint64_t lane, uint64_t start);
    void Issued(uint64_t id, uint64_t lane);
    bool LaneShared(uint64_t lane) const;

    bool Any() const;
    // How many ids the book holds.
    size_t Size() const;
    // The id's record, when this session issued it.
    bool Find(uint64_t id, TIssuedId& out) const;
    std::vector<TIdLane> Lanes() const;
    // Every id issued, ascending; those not yet in the database's own file; those
    // never written into any file.
    std::vector<uint64_t> All() const;
    std::vector<uint64_t> NotInFile() const;
    std::vector<uint64_t> Unsent() const;

    // The store begins to note what it wrote into a file (its own file, a copy, a
    // change file): the number of that write-out, counting from 1.
    uint32_t BeginWriteOut();
    // A version of the id's record (its stamp and the digest of its bytes with the
    // stamp left out, RecordDigest) was written into a file in the write-out `out`.
    void NoteWritten(uint64_t id, uint64_t stamp, uint64_t digest, uint32_t out);
    // The ids were written at the moment `now` (a stamp): into some file, or into the
    // database's own file.
    void Sent(const std::vector<uint64_t>& ids, bool ownFile, uint64_t now);
    // Whether the version was written: with that stamp, or (stamp 0) with any stamp.
    bool Wrote(uint64_t id, uint64_t stamp, uint64_t digest) const;
    // The write-out that first wrote the version with that very stamp; 0 when none did.
    uint32_t WrittenIn(uint64_t id, uint64_t stamp, uint64_t digest) const;
    // The version noted for the id no longer describes its record (its fields changed
    // in place, the stamp kept): the next write notes it again.
    void Renoted(uint64_t id);

    void Hold(uint64_t id);                       // this store's entry left the id
    void HeldStamp(uint64_t id, uint64_t stamp);  // what the held id holds now
    void Disown(uint64_t id);
    void MarkLaneShared(uint64_t lane);

    // The digest of a record's bytes (header and body) with its stamp left out.
    static uint64_t RecordDigest(const uint8_t* bytes, size_t size);

private:
    template <class F>
    std::vector<uint64_t> IdsWhere(F keep) const;
    TIssuedId* At(uint64_t id);
    const TIssuedId* At(uint64_t id) const;
    static uint64_t Key(uint64_t id, uint64_t stamp, uint64_t digest);

    mutable std::mutex lock_;
    std::vector<TIssuedId> ids_; // ascending
    std::vector<TIdLane> lanes_; // in the order drawn
    uint32_t writeOuts_ = 0;
    // Key(id, stamp, digest) of every version written -> the write-out that first wrote it
    std::unordered_map<uint64_t, uint32_t> exact_;
    std::unordered_set<uint64_t> content_; // Key(id, 0, digest)
};

} // namespace kelbo
