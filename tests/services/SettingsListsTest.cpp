#include "services/SettingsStorage.h"
#include "ServicesFixture.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using Settings::CSettingsStorage;
using Settings::TColumn;
using testing_support::TestLocale;

namespace {

class SettingsLists : public testing_support::ServicesTest {
protected:
    SettingsLists() : s(Program() + u"l.ini", TestLocale()) {}
    int32_t Stored(int index) { return s.ReadInteger(u"Main", u"TaxHistory_" + rtl::IntToText(index), -99); }
    CSettingsStorage s;
};

} // namespace

TEST_F(SettingsLists, AnEmptyFileHasNoListsAndDefaultColumns)
{
    std::vector<double> taxes{1.0};
    s.GetTaxHistory(taxes);
    EXPECT_TRUE(taxes.empty());
    EXPECT_TRUE(s.GetRecentFiles().empty());
    std::vector<TColumn> columns;
    s.ReadColumns(u"SplitTransaction", columns, 14);
    ASSERT_EQ(columns.size(), 14u);
    for (int id = 0; id < 14; ++id) {
        EXPECT_EQ(columns[id].Id, id);
        EXPECT_EQ(columns[id].Order, id);
        EXPECT_EQ(columns[id].Visible, (id == 1 || id > 8) ? 0 : 1) << id;
        EXPECT_EQ(columns[id].Width, id == 0 ? 150 : 110);
        EXPECT_EQ(columns[id].RightAligned, 0);
        EXPECT_EQ(columns[id].Unavailable, 0);
        EXPECT_TRUE(columns[id].Caption.empty());
    }
}

TEST_F(SettingsLists, TaxRatesAreRoundedToTheNearestMillionth)
{
    struct Case {
        double rate;
        int32_t stored;
    } cases[] = {
        {2.3 * 0.0001, 230},     // 2.3 % stays 2.3 % (its double lies just below 230 millionths)
        {18 * 0.0001, 1800},
        {0.0025, 2500},
        {-0.0025, -2500},
        {0.0024999999, 2500},
        {5.0, 1000000},          // limited to 1 when written
        {-7.0, -1000000},
        {0.0000004, 0},
    };
    for (const Case& c : cases) {
        s.AddTaxHistory(c.rate);
        EXPECT_EQ(Stored(0), c.stored) << c.rate;
    }
    std::vector<double> taxes;
    s.AddTaxHistory(2.3 * 0.0001);
    s.GetTaxHistory(taxes);
    ASSERT_FALSE(taxes.empty());
    EXPECT_EQ(s.FormatFloat(taxes[0] * 10000, rtl::TFloatFormat::General, 0, 15), u"2,3"); // the menu caption
    s.AddTaxHistory(5.0);
    s.GetTaxHistory(taxes);
    EXPECT_EQ(taxes[0], 0.01); // read back within +-10000 millionths
}

TEST_F(SettingsLists, TaxHistoryKeepsTheSixteenLatest)
{
    s.AddTaxHistory(0.0025);
    s.AddTaxHistory(0.002505); // within 0.00001 of the first: replaces it
    std::vector<double> taxes;
    s.GetTaxHistory(taxes);
    ASSERT_EQ(taxes.size(), 1u);
    EXPECT_NEAR(taxes[0], 0.002505, 1e-12);
    for (int i = 1; i <= 17; ++i)
        s.AddTaxHistory(i * 0.0001);
    s.GetTaxHistory(taxes);
    ASSERT_EQ(taxes.size(), 16u);
    EXPECT_NEAR(taxes[0], 0.0017, 1e-12);
    EXPECT_EQ(Stored(15), 200); // the oldest kept: the second of the seventeen
    // A stored 0 between neighbours is skipped and closed by the next addition.
    s.WriteInteger(u"Main", u"TaxHistory_3", 0);
    s.GetTaxHistory(taxes);
    EXPECT_EQ(taxes.size(), 15u);
    s.AddTaxHistory(0.5);
    EXPECT_NE(Stored(4), 0);
    // A list that got shorter clears the keys past its end: no rate comes back twice.
    s.WriteInteger(u"Main", u"TaxHistory_3", 0);
    s.AddTaxHistory(0.0017); // already first: the list stays at 15
    s.GetTaxHistory(taxes);
    EXPECT_EQ(taxes.size(), 15u);
    EXPECT_EQ(Stored(15), 0);
    std::vector<double> sorted = taxes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(SettingsLists, RecentFiles)
{
    for (const char16_t* p : {u"/a.kbf", u"/b.kbf", u"/c.kbf", u"/d.kbf", u"/e.kbf"})
        s.AddRecentFile(p);
    EXPECT_EQ(s.GetRecentFiles(), (std::vector<std::u16string>{u"/e.kbf", u"/d.kbf", u"/c.kbf", u"/b.kbf", u"/a.kbf"}));
    s.AddRecentFile(u"/c.kbf");
    EXPECT_EQ(s.GetRecentFiles(), (std::vector<std::u16string>{u"/c.kbf", u"/e.kbf", u"/d.kbf", u"/b.kbf", u"/a.kbf"}));
    s.AddRecentFile(u"/f.kbf");
    EXPECT_EQ(s.GetRecentFiles(), (std::vector<std::u16string>{u"/f.kbf", u"/c.kbf", u"/e.kbf", u"/d.kbf", u"/b.kbf"}));
    s.AddRecentFile(u"/F.kbf"); // letter case counts
    EXPECT_EQ(s.GetRecentFiles().size(), 5u);
    EXPECT_EQ(s.GetRecentFiles()[1], u"/f.kbf");
    s.ClearRecentFiles();
    EXPECT_TRUE(s.GetRecentFiles().empty());
    EXPECT_EQ(s.ReadString(u"Main", u"LastOpened_4", u"absent"), u"");
    // A gap ends the list until an addition fills it.
    s.WriteString(u"Main", u"LastOpened_0", u"/x.kbf");
    s.WriteString(u"Main", u"LastOpened_2", u"/z.kbf");
    EXPECT_EQ(s.GetRecentFiles().size(), 1u);
    s.AddRecentFile(u"/y.kbf");
    EXPECT_EQ(s.GetRecentFiles(), (std::vector<std::u16string>{u"/y.kbf", u"/x.kbf", u"/z.kbf"}));
}

// A file reached by two names (relative and full, with "." or "..", through a
// symbolic link) is one entry, listed under the name it was opened by last; two
// files stay two entries. Entries written twice by an earlier version are listed once.
TEST_F(SettingsLists, RecentFilesListAFileOnceWhateverNameItHad)
{
    testing_support::TempDir dir;
    dir.Write("home.kbf", "x");
    dir.Write("other.kbf", "y");
    dir.Write("sub/home.kbf", "z");
    std::filesystem::create_symlink(dir / "home.kbf", dir / "link.kbf");
    const std::u16string d = dir.Text();
    const std::u16string home = d + u"home.kbf";
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const struct Case {
        std::u16string second;
        std::vector<std::u16string> expected; // after the full name, the other file, then `second`
    } cases[] = {
        {u"home.kbf", {u"home.kbf", d + u"other.kbf"}},
        {u"./home.kbf", {u"./home.kbf", d + u"other.kbf"}},
        {d + u"sub/../home.kbf", {d + u"sub/../home.kbf", d + u"other.kbf"}},
        {d + u"/home.kbf", {d + u"/home.kbf", d + u"other.kbf"}},
        {d + u"link.kbf", {d + u"link.kbf", d + u"other.kbf"}},
        {home, {home, d + u"other.kbf"}},
        {d + u"sub/home.kbf", {d + u"sub/home.kbf", d + u"other.kbf", home}},
        {d + u"Home.kbf", {d + u"Home.kbf", d + u"other.kbf", home}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.second));
        s.ClearRecentFiles();
        s.AddRecentFile(home);
        s.AddRecentFile(d + u"other.kbf");
        s.AddRecentFile(c.second);
        EXPECT_EQ(s.GetRecentFiles(), c.expected);
        // The same two names stored by an earlier version, each under a key of its own.
        s.ClearRecentFiles();
        s.WriteString(u"Main", u"LastOpened_0", c.second);
        s.WriteString(u"Main", u"LastOpened_1", d + u"other.kbf");
        s.WriteString(u"Main", u"LastOpened_2", home);
        EXPECT_EQ(s.GetRecentFiles(), c.expected);
    }
    std::filesystem::current_path(previous);
}

TEST_F(SettingsLists, ColumnLayoutsFromTheSection)
{
    s.WriteInteger(u"View_42", u"ShowColumns_5", 2);
    s.WriteInteger(u"View_42", u"ShowColumns_9", 1);
    s.WriteInteger(u"View_42", u"ColumnsOrder_0", 3);
    s.WriteInteger(u"View_42", u"ColumnsOrder_3", 0);
    s.WriteInteger(u"View_42", u"ColumnsOrder_4", 3);
    s.WriteInteger(u"View_42", u"ColumnWidth_2", 77);
    std::vector<TColumn> columns(3);
    s.ReadColumns(u"View_42", columns, 10);
    ASSERT_EQ(columns.size(), 10u);
    EXPECT_EQ(columns[0].Id, 3); // orders 0 (ids 0 moved away, 3 moved to the front)
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end(),
                               [](const TColumn& a, const TColumn& b) { return a.Order < b.Order; }));
    auto byId = [&](int id) { return *std::find_if(columns.begin(), columns.end(), [id](const TColumn& c) { return c.Id == id; }); };
    EXPECT_EQ(byId(5).Visible, 0); // only 1 shows a column
    EXPECT_EQ(byId(9).Visible, 1);
    EXPECT_EQ(byId(2).Width, 77);
    EXPECT_EQ(byId(0).Order, 3);
    // Two columns with the same order are both returned, next to each other.
    EXPECT_EQ(std::count_if(columns.begin(), columns.end(), [](const TColumn& c) { return c.Order == 3; }), 2);
}
