/*
 * Keeps a per-session book of the ids the store issued: a vector of records sorted by id, the
 * lanes in the order they were drawn, and hashed keys of every record version written into a file.
 * Every public method takes lock_, and the private At lookups rely on the caller already holding
 * it. NewId reports each lane with LaneDrawn and each id with Issued. A write-out calls
 * BeginWriteOut, then NoteWritten for each version and Sent for the ids it wrote. The merge then
 * asks Find, Wrote and WrittenIn, and marks ids with Hold, Disown or Renoted.
 */
#include "storage/IssuedIds.h"

#include <algorithm>

namespace kelbo {

namespace {

// Folds v into h one byte at a time, lowest byte first, so Key can chain several 64-bit values
// into a single hash.
uint64_t Mix(uint64_t h, uint64_t v)
{
    // FNV-1a over the eight bytes of v.
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

constexpr uint64_t kDigestSeed = 0xCBF29CE484222325ull;

} // namespace

uint64_t TIssuedIds::RecordDigest(const uint8_t* bytes, size_t size)
{
    uint64_t h = kDigestSeed;
    // Bytes 8 to 15 are skipped, so two versions that differ only in their stamp get the same
    // digest; the size is mixed in last, after the bytes.
    for (size_t i = 0; i < size; ++i) {
        if (i >= 8 && i < 16)
            continue; // the stamp
        h ^= bytes[i];
        h *= 0x100000001B3ull;
    }
    return Mix(h, size);
}

// Each value is mixed into the result of the one before, so order matters; content_ passes stamp
// 0, which gives one key per id and digest whatever the stamp was.
uint64_t TIssuedIds::Key(uint64_t id, uint64_t stamp, uint64_t digest) { return Mix(Mix(Mix(kDigestSeed, id), stamp), digest); }

void TIssuedIds::Clear()
{
    const std::lock_guard<std::mutex> guard(lock_);
    ids_ = {};
    lanes_ = {};
    writeOuts_ = 0;
    exact_ = {};
    content_ = {};
}

void TIssuedIds::LaneDrawn(uint64_t lane, uint64_t start)
{
    const std::lock_guard<std::mutex> guard(lock_);
    TIdLane drawn;
    drawn.lane = lane;
    drawn.start = start;
    // A lane drawn again stays shared when any earlier draw of the same lane was already marked
    // shared.
    for (const TIdLane& earlier : lanes_)
        drawn.shared = drawn.shared || (earlier.lane == lane && earlier.shared);
    lanes_.push_back(drawn);
}

void TIssuedIds::Issued(uint64_t id, uint64_t lane)
{
    const std::lock_guard<std::mutex> guard(lock_);
    TIssuedId issued;
    issued.id = id;
    // Ids from NewId usually arrive ascending, and then they are appended. An id at or below the
    // last one goes into its sorted place, and a duplicate is dropped, which keeps At's binary
    // search valid.
    if (ids_.empty() || ids_.back().id < id)
        ids_.push_back(issued);
    else if (At(id) == nullptr)
        ids_.insert(std::lower_bound(ids_.begin(), ids_.end(), id,
                                     [](const TIssuedId& a, uint64_t b) { return a.id < b; }),
                    issued);
    // Only the lane drawn last can be marked, and only when the id came from that lane.
    if (!lanes_.empty() && lanes_.back().lane == lane)
        lanes_.back().issued = true;
}

bool TIssuedIds::LaneShared(uint64_t lane) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(lanes_.begin(), lanes_.end(), [&](const TIdLane& l) { return l.lane == lane && l.shared; });
}

bool TIssuedIds::Any() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return !ids_.empty();
}

size_t TIssuedIds::Size() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return ids_.size();
}

TIssuedId* TIssuedIds::At(uint64_t id)
{
    // Takes no lock because every caller already holds lock_, and std::mutex cannot be locked
    // twice by the same thread.
    const auto it =
        std::lower_bound(ids_.begin(), ids_.end(), id, [](const TIssuedId& a, uint64_t b) { return a.id < b; });
    return it != ids_.end() && it->id == id ? &*it : nullptr;
}

const TIssuedId* TIssuedIds::At(uint64_t id) const { return const_cast<TIssuedIds*>(this)->At(id); }

bool TIssuedIds::Find(uint64_t id, TIssuedId& out) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    const TIssuedId* found = At(id);
    if (found)
        out = *found;
    return found != nullptr;
}

std::vector<TIdLane> TIssuedIds::Lanes() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return lanes_;
}

template <class F>
std::vector<uint64_t> TIssuedIds::IdsWhere(F keep) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    std::vector<uint64_t> out;
    for (const TIssuedId& i : ids_)
        if (keep(i))
            out.push_back(i.id);
    return out;
}

std::vector<uint64_t> TIssuedIds::All() const
{
    return IdsWhere([](const TIssuedId&) { return true; });
}

std::vector<uint64_t> TIssuedIds::NotInFile() const
{
    // Held and disowned ids are left out of both this list and Unsent.
    return IdsWhere([](const TIssuedId& i) { return !i.inFile && !i.held && !i.disowned; });
}

std::vector<uint64_t> TIssuedIds::Unsent() const
{
    return IdsWhere([](const TIssuedId& i) { return !i.sent && !i.held && !i.disowned; });
}

uint32_t TIssuedIds::BeginWriteOut()
{
    const std::lock_guard<std::mutex> guard(lock_);
    return ++writeOuts_;
}

void TIssuedIds::NoteWritten(uint64_t id, uint64_t stamp, uint64_t digest, uint32_t out)
{
    const std::lock_guard<std::mutex> guard(lock_);
    TIssuedId* issued = At(id);
    if (!issued)
        return;
    // firstWritten keeps the smallest stamp seen, with 0 meaning none yet, so a later write of an
    // older version still lowers it.
    if (issued->firstWritten == 0 || stamp < issued->firstWritten)
        issued->firstWritten = stamp;
    if (issued->firstOut == 0)
        issued->firstOut = out;
    issued->lastWritten = std::max(issued->lastWritten, stamp);
    issued->noted = stamp;
    // emplace leaves an existing key unchanged, so exact_ keeps the first write-out that wrote
    // this exact version, which is what WrittenIn reports.
    exact_.emplace(Key(id, stamp, digest), out);
    content_.insert(Key(id, 0, digest));
}

void TIssuedIds::Sent(const std::vector<uint64_t>& ids, bool ownFile, uint64_t now)
{
    const std::lock_guard<std::mutex> guard(lock_);
    for (uint64_t id : ids)
        if (TIssuedId* issued = At(id)) {
            // firstSentAt is set only on the first send; inFile stays set once any write went to
            // the database's own file.
            if (!issued->sent)
                issued->firstSentAt = now;
            issued->sent = true;
            issued->inFile = issued->inFile || ownFile;
        }
}

bool TIssuedIds::Wrote(uint64_t id, uint64_t stamp, uint64_t digest) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    // Stamp 0 looks in content_, whose keys ignore the stamp, so a version written with any stamp
    // matches.
    return stamp == 0 ? content_.count(Key(id, 0, digest)) != 0 : exact_.count(Key(id, stamp, digest)) != 0;
}

uint32_t TIssuedIds::WrittenIn(uint64_t id, uint64_t stamp, uint64_t digest) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    const auto found = exact_.find(Key(id, stamp, digest));
    return found != exact_.end() ? found->second : 0;
}

void TIssuedIds::Renoted(uint64_t id)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (TIssuedId* issued = At(id))
        issued->noted = 0;
}

void TIssuedIds::Hold(uint64_t id)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (TIssuedId* issued = At(id))
        issued->held = true;
}

void TIssuedIds::HeldStamp(uint64_t id, uint64_t stamp)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (TIssuedId* issued = At(id))
        issued->heldStamp = stamp;
}

void TIssuedIds::Disown(uint64_t id)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (TIssuedId* issued = At(id))
        issued->disowned = true;
}

void TIssuedIds::MarkLaneShared(uint64_t lane)
{
    const std::lock_guard<std::mutex> guard(lock_);
    for (TIdLane& l : lanes_)
        if (l.lane == lane)
            l.shared = true;
}

} // namespace kelbo
