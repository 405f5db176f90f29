// Merges arbitrary bytes as a record stream. Whatever the loader keeps must write
// back and load again into the same store.
#include "domain/KelboDB.h"
#include "fuzz/FixedTimeAndChance.h"
#include "storage/RecordStream.h"

#include <cstdlib>

namespace {

std::vector<uint8_t> AllRecords(kelbo::TKelboDB& db)
{
    kelbo::OutputStream out;
    out.OpenMemory();
    if (!kelbo::WriteAllRecords(db, out))
        std::abort();
    return static_cast<rtl::TMemoryStream*>(out.GetStream())->Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kelbo::TKelboDB db;
    db.SetCurrentUser(0);
    kelbo::ByteInput in(data, size);
    kelbo::TRecordLoadReport report;
    kelbo::LoadRecords(db, in, true, &report);
    // No id is issued beyond what the loader reads; none is refused while the ids a
    // stream brought leave room below that.
    const uint64_t id = db.NewId();
    if (id > kelbo::kMaxRecordId || (id == 0 && db.IdsLeft() != 0))
        std::abort();
    // A damaged stream always says that something is missing, and "at least" only
    // where it is damaged: it ended inside a record, the bytes a declared size
    // covered are not accounted for record by record (a size ended inside a later
    // record, a chain of records inside is broken or begins further in), or bytes
    // right after a record at fault were no record header.
    if ((!report.Clean() && report.Lost() == 0) || (report.moreMayBeLost && report.Clean()))
        std::abort();

    const std::vector<uint8_t> written = AllRecords(db);
    kelbo::TKelboDB again;
    again.SetCurrentUser(0);
    kelbo::ByteInput back(written.data(), written.size());
    kelbo::TRecordLoadReport second;
    kelbo::LoadRecords(again, back, true, &second);
    if (!second.Clean() || AllRecords(again) != written)
        std::abort();
    return 0;
}
