// kbf-inspect: a debugging aid that opens a database file through the program's own
// open operation (as the administrator) or reads a partial change file, and prints
// what it holds.
//
//   kbf-inspect FILE             result, version, database id, entries per class
//   kbf-inspect --records FILE   the same, then one line per stored entry:
//                                CLASS ID STAMP OWNER HIDDEN READONLY
//   kbf-inspect --partial FILE   the same for a partial change file
//
// A file with damaged records prints what could be read with the damage report
// ("damaged", "lost", "ended-early" and one "issue" line per fault found) and
// exits with 1, like a file that cannot be read at all.
#include "platform/rtl/Endian.h"
#include "platform/rtl/Utf.h"
#include "services/DatabaseFiles.h"
#include "storage/DataBase.h"
#include "storage/Zlib.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

void PrintContents(TCoreDB& store, bool records)
{
    std::map<uint32_t, std::map<uint64_t, const TBaseEntry*>> byClass;
    for (int p = 0; p < kPartitionCount; ++p)
        for (const auto& [id, e] : store.PartitionEntries(p))
            byClass[e->ClassCode()][id] = e.get();
    for (const auto& [code, entries] : byClass)
        std::printf("class %u count %zu\n", code, entries.size());
    if (!records)
        return;
    for (const auto& [code, entries] : byClass)
        for (const auto& [id, e] : entries)
            std::printf("%u %llu %llu %llu %u %u\n", code, static_cast<unsigned long long>(id),
                        static_cast<unsigned long long>(e->Stamp()), static_cast<unsigned long long>(e->Owner()),
                        e->Hidden(), e->ReadOnly());
}

const char* FaultName(TRecordFault fault)
{
    switch (fault) {
    case TRecordFault::ZeroId: return "zero-id";
    case TRecordFault::IdOutOfRange: return "id-out-of-range";
    case TRecordFault::UnknownClass: return "unknown-class";
    case TRecordFault::UnreadableBody: return "unreadable-body";
    case TRecordFault::OversizedBody: return "oversized-body";
    case TRecordFault::TruncatedBody: return "truncated-body";
    case TRecordFault::TruncatedHeader: return "truncated-header";
    case TRecordFault::SwallowedRecords: return "swallowed-records";
    }
    return "unknown";
}

// The damage report; 0 for a clean load, else 1.
int PrintReport(const TRecordLoadReport& report)
{
    if (report.Clean())
        return 0;
    std::printf("damaged records %llu faults %llu lost %llu\n", static_cast<unsigned long long>(report.records),
                static_cast<unsigned long long>(report.faults), static_cast<unsigned long long>(report.Lost()));
    if (report.swallowed > 0)
        std::printf("swallowed %llu\n", static_cast<unsigned long long>(report.swallowed));
    if (report.endedEarly)
        std::printf("ended-early\n");
    if (report.moreMayBeLost)
        std::printf("lost-at-least\n");
    for (const TRecordIssue& issue : report.issues)
        std::printf("issue %s offset %llu id %llu class %u\n", FaultName(issue.fault),
                    static_cast<unsigned long long>(issue.offset), static_cast<unsigned long long>(issue.id),
                    issue.classCode);
    return 1;
}

int Fail(int result, const std::u16string& text)
{
    std::printf("result %d\n", result);
    std::fprintf(stderr, "%s\n", rtl::ToUtf8(text).c_str());
    return 1;
}

int InspectDatabase(const std::string& path, bool records)
{
    // The version as the file states it (before an upgrade); the open reads the rest.
    uint8_t start[8] = {};
    {
        rtl::TFileStream file;
        if (!file.Open(path, rtl::TFileStream::Mode::Read))
            return Fail(drCannotOpen, GetDatabaseErrorText(drCannotOpen));
        file.Read(start, sizeof start);
    }
    TDataBase db;
    const int result = db.Open(rtl::FromUtf8(path));
    if (result != drDone && result != drUpgraded && result != drDamaged)
        return Fail(result, GetDatabaseErrorText(result));
    db.Login(0);
    std::printf("result %d\n", result);
    std::printf("version %u\n", rtl::GetU32(start + 4));
    std::printf("database-id %llu\n", static_cast<unsigned long long>(db.header.databaseId));
    const int damaged = PrintReport(db.LastLoadReport());
    PrintContents(db, records);
    if (damaged != 0)
        std::fprintf(stderr, "%s\n", rtl::ToUtf8(GetDatabaseErrorText(drDamaged)).c_str());
    return damaged;
}

int InspectPartial(const std::string& path)
{
    std::vector<uint8_t> bytes, content;
    if (!rtl::ReadFileBytes(path, bytes))
        return Fail(drCannotOpen, GetDatabaseErrorText(drCannotOpen));
    bool tooLarge = false;
    if (!InflateWithin(bytes.data(), bytes.size(), content, &tooLarge, InflateLimitFor(bytes.size())))
        return tooLarge ? Fail(drTooLarge, GetDatabaseErrorText(drTooLarge))
                        : Fail(drNotDatabase, u"Not a partial change file.");
    if (content.size() < 19 || std::memcmp(content.data(), PartialFileSignature, 7) != 0)
        return Fail(drNotDatabase, u"Not a partial change file.");
    TKelboDB store;
    store.SetCurrentUser(0);
    ByteInput in(content.data() + 19, content.size() - 19);
    TRecordLoadReport report;
    LoadRecords(store, in, true, &report);
    std::printf("result 0\n");
    std::printf("version %u\n", rtl::GetU32(content.data() + 7));
    std::printf("database-id %llu\n", static_cast<unsigned long long>(rtl::GetU64(content.data() + 11)));
    const int damaged = PrintReport(report);
    PrintContents(store, true);
    return damaged;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && argv[1][0] != '-')
        return InspectDatabase(argv[1], false);
    if (argc == 3 && std::strcmp(argv[1], "--records") == 0)
        return InspectDatabase(argv[2], true);
    if (argc == 3 && std::strcmp(argv[1], "--partial") == 0)
        return InspectPartial(argv[2]);
    std::fprintf(stderr, "usage: kbf-inspect [--records | --partial] FILE\n");
    return 2;
}
