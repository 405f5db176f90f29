/*
 * Runs the built inspector tool as a child process on database files the tests write, either whole
 * or damaged, and checks its text report and exit status. RunInspector quotes the tool's path,
 * appends the arguments, discards standard error and hands back standard output with the exit
 * code. The tests save through the DatabaseTest fixture, then alter body records with the support
 * helpers before running the tool. They compare the tool's count of lost records with what a real
 * Open of the same file recovers.
 */
#include "platform/rtl/Text.h"
#include "tests/support/BuildFiles.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/DatabaseFixture.h"

#include <cstdio>
#include <string>

using namespace kelbo;
using testing_support::DatabaseTest;

namespace {

// Runs the inspector and returns its standard output and exit code.
std::pair<std::string, int> RunInspector(const std::string& args)
{
    std::string out;
    // Appended piece by piece: GCC 12 warns falsely about a chain of + on a literal.
    std::string command = "'";
    // Only the tool's path is quoted here; callers put single quotes around any file path they
    // pass in args.
    command.append(testing_support::BuildFile(KBF_INSPECT).string()).append("' ").append(args).append(" 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    // Reads until fread returns 0, appending each chunk of up to 4096 bytes.
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    const int status = ::pclose(pipe);
    // WEXITSTATUS takes the exit code out of the wait status that pclose returns.
    return {out, WEXITSTATUS(status)};
}

} // namespace

TEST_F(DatabaseTest, InspectorListsClassesAndRecords)
{
    const uint64_t cash = AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::string file = rtl::ToUtf8(path);
    auto [summary, rc] = RunInspector("'" + file + "'");
    EXPECT_EQ(rc, 0);
    // rfind with position 0 is a prefix test: the report must begin with these three lines in this
    // order.
    EXPECT_EQ(summary.rfind("result 0\nversion 440\ndatabase-id " + std::to_string(db.header.databaseId) + "\n", 0), 0u)
        << summary;
    EXPECT_NE(summary.find("class 101 count 2\n"), std::string::npos) << "Main and Cash";

    auto [records, rc2] = RunInspector("--records '" + file + "'");
    EXPECT_EQ(rc2, 0);
    // The record line is class, id and stamp, followed by three zeros, so the stamp is taken from
    // the saved directory entry.
    const auto* e = db.FindEntry(cash, kPartDirectories);
    EXPECT_NE(records.find("101 " + std::to_string(cash) + " " + std::to_string(e->Stamp()) + " 0 0 0\n"),
              std::string::npos);

    // With the journal cleared, the partial file holds only what follows, the one account Later,
    // hence a count of 1.
    db.journal.clear();
    AddAccount(u"Later", 0);
    const std::string part = (dir / "p.part").string();
    ASSERT_EQ(db.WritePartialFile(rtl::FromUtf8(part)), drDone);
    auto [partial, rc3] = RunInspector("--partial '" + part + "'");
    EXPECT_EQ(rc3, 0);
    EXPECT_NE(partial.find("class 101 count 1\n"), std::string::npos) << partial;

    // For a file that is not a database at all, the whole output is the single line "result -1".
    dir.Write("bad.kbf", "not a database");
    auto [bad, rc4] = RunInspector("'" + (dir / "bad.kbf").string() + "'");
    EXPECT_NE(rc4, 0);
    EXPECT_EQ(bad, "result -1\n");
}

TEST_F(DatabaseTest, InspectorReportsDamageAndFails)
{
    for (int i = 0; i < 5; ++i)
        AddAccount(u"Account " + rtl::UIntToText(i), 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> good = testing_support::ReadBytes(dir / "home.kbf");
    std::vector<uint8_t> records = testing_support::BodyRecords(good);
    const std::vector<size_t> offsets = testing_support::RecordOffsets(records);
    // Picks the middle record so that records exist on both sides of the damage.
    const size_t forged = offsets[offsets.size() / 2];
    rtl::PutU32(records.data() + forged + 24, 9999); // a class no program knows
    testing_support::WriteBytes(dir / "damaged.kbf", testing_support::WithRecords(good, records));
    auto [out, rc] = RunInspector("'" + (dir / "damaged.kbf").string() + "'");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out.rfind("result 7\n", 0), 0u) << out;
    // All records are still counted, with one fault and one record lost: the forged one.
    EXPECT_NE(out.find("damaged records " + std::to_string(offsets.size()) + " faults 1 lost 1\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("issue unknown-class offset " + std::to_string(forged)), std::string::npos) << out;
    EXPECT_NE(out.find("class 101 count"), std::string::npos) << "what could be read is listed too";

    // An account's size enlarged to cover the next three records: they are lost,
    // the account itself reads.
    records = testing_support::BodyRecords(good);
    // account indexes offsets and must have four records after it for the size below to reach the
    // start of the fourth.
    const size_t account = testing_support::FirstRecordOf(records, offsets, kAccountCode);
    ASSERT_LT(account + 4, offsets.size());
    // The size field at +32 is set so the record runs to the start of record account+4, minus the
    // header size. The three records in between are swallowed, and the count drops by 3.
    rtl::PutU32(records.data() + offsets[account] + 32,
                static_cast<uint32_t>(offsets[account + 4] - offsets[account] - THeader::kSize));
    testing_support::WriteBytes(dir / "damaged.kbf", testing_support::WithRecords(good, records));
    auto [covered, rc3] = RunInspector("'" + (dir / "damaged.kbf").string() + "'");
    EXPECT_EQ(rc3, 1);
    EXPECT_NE(covered.find("damaged records " + std::to_string(offsets.size() - 3) + " faults 1 lost 3\nswallowed 3\n"),
              std::string::npos)
        << covered;
    // Here the count is exact, so the report must not hedge it with lost-at-least.
    EXPECT_EQ(covered.find("lost-at-least"), std::string::npos) << covered;

    // A change file whose records end inside one.
    db.journal.clear();
    AddAccount(u"Later", 0);
    const std::filesystem::path part = dir / "p.part";
    ASSERT_EQ(db.WritePartialFile(part.u16string()), drDone);
    // The partial file is inflated and cut by 3 bytes, so its last record ends early, then
    // deflated back.
    std::vector<uint8_t> content;
    const std::vector<uint8_t> packed = testing_support::ReadBytes(part);
    ASSERT_TRUE(InflateBytes(packed.data(), packed.size(), content));
    content.resize(content.size() - 3);
    std::vector<uint8_t> repacked;
    DeflateBytes(content.data(), content.size(), repacked);
    testing_support::WriteBytes(part, repacked);
    auto [partial, rc2] = RunInspector("--partial '" + part.string() + "'");
    EXPECT_EQ(rc2, 1);
    // The cut record is reported as lost 1, ended-early and lost-at-least.
    EXPECT_NE(partial.find("lost 1\nended-early\nlost-at-least\n"), std::string::npos) << partial;
}

// Damaged at one spot or several: the inspector's count of lost records is exact
// unless it says "lost-at-least", and then never above what was really lost.
TEST_F(DatabaseTest, InspectorCountsTheLostRecordsExactlyOrAtLeast)
{
    const uint64_t cash = AddAccount(u"Cash", 0);
    for (int i = 0; i < 40; ++i)
        AddTransaction(cash, 0, 5 + i, ADate(19700 + i), u"Entry " + rtl::UIntToText(i));
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> good = testing_support::ReadBytes(dir / "home.kbf");
    const std::vector<uint8_t> sound = testing_support::BodyRecords(good);
    const std::filesystem::path file = dir / "damaged.kbf";
    // Each damaged variant of the same sound body is written over the file in turn.
    for (const testing_support::TDamagedStream& c : testing_support::DamagedStreams(sound)) {
        SCOPED_TRACE(c.name);
        testing_support::WriteBytes(file, testing_support::WithRecords(good, c.records));
        TDataBase opened;
        // The library must open each variant as damaged and still allow a login. RecordsLostFrom
        // then measures the real loss against the sound records.
        ASSERT_EQ(opened.Open(file.u16string()), drDamaged);
        ASSERT_TRUE(opened.Login(0));
        const uint64_t lost = testing_support::RecordsLostFrom(sound, opened);
        auto [out, rc] = RunInspector("'" + file.string() + "'");
        EXPECT_EQ(rc, 1);
        const size_t at = out.find(" lost ");
        ASSERT_NE(at, std::string::npos) << out;
        // at + 6 skips " lost "; stoull stops at the first character that is not a digit.
        const uint64_t stated = std::stoull(out.substr(at + 6));
        EXPECT_GE(stated, 1u);
        // With lost-at-least, the stated count is only a lower bound, so it may fall short of the
        // real loss but never exceed it.
        if (out.find("lost-at-least\n") != std::string::npos)
            EXPECT_LE(stated, lost) << out;
        else
            EXPECT_EQ(stated, lost) << out;
    }
}
