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
    std::string command = KBF_INSPECT;
    command.append(" ").append(args).append(" 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    const int status = ::pclose(pipe);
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
    EXPECT_EQ(summary.rfind("result 0\nversion 440\ndatabase-id " + std::to_string(db.header.databaseId) + "\n", 0), 0u)
        << summary;
    EXPECT_NE(summary.find("class 101 count 2\n"), std::string::npos) << "Main and Cash";

    auto [records, rc2] = RunInspector("--records '" + file + "'");
    EXPECT_EQ(rc2, 0);
    const auto* e = db.FindEntry(cash, kPartDirectories);
    EXPECT_NE(records.find("101 " + std::to_string(cash) + " " + std::to_string(e->Stamp()) + " 0 0 0\n"),
              std::string::npos);

    db.journal.clear();
    AddAccount(u"Later", 0);
    const std::string part = (dir / "p.part").string();
    ASSERT_EQ(db.WritePartialFile(rtl::FromUtf8(part)), drDone);
    auto [partial, rc3] = RunInspector("--partial '" + part + "'");
    EXPECT_EQ(rc3, 0);
    EXPECT_NE(partial.find("class 101 count 1\n"), std::string::npos) << partial;

    dir.Write("bad.kbf", "not a database");
    auto [bad, rc4] = RunInspector("'" + (dir / "bad.kbf").string() + "'");
    EXPECT_NE(rc4, 0);
    EXPECT_EQ(bad, "result -1\n");
}
