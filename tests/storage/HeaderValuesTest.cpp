// The values of the file's header that a window stores (the first day of the week and
// the default currency, under one stamp) while another writer of the file saved: the
// store takes that save in before it stamps the header, as the main window's take-in
// does, so its new stamp never carries its older default currency over the other's.
#include "model/Directory.h"
#include "services/DatabaseFiles.h"
#include "tests/support/DatabaseFixture.h"

using testing_support::DatabaseTest;

namespace {

class HeaderValues : public DatabaseTest {
protected:
    int64_t known = 0;
    uint64_t euro = 0, pound = 0;

    void SetUp() override
    {
        DatabaseTest::SetUp();
        euro = AddCurrency(u"EUR", u"E");
        pound = AddCurrency(u"GBP", u"L");
        db.SetDefaultCurrency(euro);
        db.SetFirstDayOfWeek(0);
        ASSERT_EQ(db.SaveMerging(known, true), drDone);
        // The window's take-in: the file merged when another writer saved it.
        db.SetTakeIn([this] {
            const int64_t stamp = GetFileStamp(db.FileName());
            if (stamp != 0 && stamp != known && db.MergeFile(db.FileName()) == drDone)
                known = stamp;
        });
    }
    void TearDown() override
    {
        db.SetTakeIn(nullptr);
        DatabaseTest::TearDown();
    }
    void Tick() { time.Clock().Advance(1000); }
    // Another writer opens the file, changes its header and saves.
    void OtherWriter(const std::function<void(TDataBase&)>& change)
    {
        Tick();
        TDataBase other;
        ASSERT_EQ(other.Open(path), drDone);
        ASSERT_TRUE(other.Login(0));
        change(other);
        int64_t stamp = 0;
        ASSERT_EQ(other.SaveMerging(stamp, true), drDone);
        Tick();
    }
    kelbo::TDatabaseHeader InTheFile()
    {
        TDataBase file;
        EXPECT_EQ(file.Open(path), drDone);
        return file.header;
    }
};

} // namespace

TEST_F(HeaderValues, TheFirstDayOfWeekIsStoredAfterATakeIn)
{
    struct Case {
        const char* what;
        std::function<void(TDataBase&)> theirs;
        uint8_t day;
        uint8_t fileDay;
        bool theirDefault; // the file keeps the other writer's default currency
        bool restamped;
    };
    const Case cases[] = {
        {"the other writer's default currency; another day here",
         [this](TDataBase& o) { o.SetDefaultCurrency(pound); }, 3, 3, true, true},
        {"the other writer's day; the same day here", [](TDataBase& o) { o.SetFirstDayOfWeek(5); }, 5, 5, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.SetDefaultCurrency(euro);
        db.SetFirstDayOfWeek(0);
        ASSERT_EQ(db.SaveMerging(known, true), drDone);
        OtherWriter(c.theirs);
        const uint64_t theirStamp = InTheFile().headerStamp;
        db.SetFirstDayOfWeek(c.day);
        ASSERT_EQ(db.SaveMerging(known, true), drDone);
        const kelbo::TDatabaseHeader file = InTheFile();
        EXPECT_EQ(file.firstDayOfWeek, c.fileDay);
        EXPECT_EQ(file.defaultCurrency, c.theirDefault ? pound : euro);
        EXPECT_EQ(db.DefaultCurrencyId, file.defaultCurrency);
        EXPECT_EQ(file.headerStamp != theirStamp, c.restamped) << "a day as stored is not stamped again";
    }
}

// This window changed the first day, then took in a later save of the other writer that
// changed it too: its own change gave way. The other writer then sets the day back to
// the one this window started from and saves; this window takes that in and saves. The
// other writer's last choice is the file's: this window's change had given way already
// and it did not change the day again.
TEST_F(HeaderValues, AChangeThatGaveWayDoesNotComeBackOverTheOtherWritersLaterOne)
{
    struct Case {
        const char* what;
        uint8_t theirFirst;  // the other writer's first change (later than this window's)
        uint8_t theirSecond; // its change after this window took the first in
    };
    const Case cases[] = {
        {"the other writer sets the day this window started from", 5, 0},
        {"the other writer sets a third day", 5, 2},
        {"the other writer first chose this window's day, then the day this window started from", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.SetDefaultCurrency(euro);
        db.SetFirstDayOfWeek(0);
        ASSERT_EQ(db.SaveMerging(known, true), drDone);
        Tick();
        db.SetFirstDayOfWeek(3); // not saved
        OtherWriter([&](TDataBase& o) { o.SetFirstDayOfWeek(c.theirFirst); });
        db.TakeInOtherWriters(); // the window is activated
        ASSERT_EQ(db.header.firstDayOfWeek, c.theirFirst) << "the other writer's later day is taken in";
        OtherWriter([&](TDataBase& o) { o.SetFirstDayOfWeek(c.theirSecond); });
        db.TakeInOtherWriters();
        EXPECT_EQ(db.header.firstDayOfWeek, c.theirSecond) << "the other writer's last day";
        ASSERT_EQ(db.SaveMerging(known, true), drDone);
        EXPECT_EQ(InTheFile().firstDayOfWeek, c.theirSecond) << "the file keeps the other writer's last day";
    }
}

// Two installations of the file: here the first day changes, there (later) the default
// currency; each sends what it changed (a change file, or the full copy another
// installation merges) and reads what the other sent. Each keeps both changes, as two
// windows on one file do.
TEST_F(HeaderValues, InstallationsThatChangeDifferentHeaderValuesKeepBoth)
{
    for (const bool fullCopies : {false, true})
        for (const bool hereReadsFirst : {true, false}) {
            SCOPED_TRACE(std::string(fullCopies ? "full copies" : "change files") +
                         (hereReadsFirst ? ", here reads first" : ", there reads first"));
            db.SetDefaultCurrency(euro);
            db.SetFirstDayOfWeek(0);
            ASSERT_EQ(db.SaveMerging(known, true), drDone);
            const std::filesystem::path copyPath = dir / "elsewhere.kbf";
            std::filesystem::remove(copyPath);
            std::filesystem::copy_file(std::filesystem::path(path), copyPath);
            TDataBase away;
            ASSERT_EQ(away.Open(copyPath.u16string()), drDone);
            ASSERT_TRUE(away.Login(0));
            db.journal.clear();
            away.journal.clear();
            Tick();
            db.SetFirstDayOfWeek(4);
            Tick();
            away.SetDefaultCurrency(pound);
            Tick();
            const std::u16string fromHere = (dir / "here.sent").u16string();
            const std::u16string fromAway = (dir / "away.sent").u16string();
            if (fullCopies) {
                ASSERT_EQ(db.SaveMerging(known, true), drDone);
                ASSERT_EQ(away.Save(), drDone);
                ASSERT_EQ(db.SaveCopyTo(fromHere), drDone);
                ASSERT_EQ(away.SaveCopyTo(fromAway), drDone);
            } else {
                EXPECT_EQ(db.WritePartialFile(fromHere), drDone) << "the change of the first day is sent";
                EXPECT_EQ(away.WritePartialFile(fromAway), drDone) << "the change of the default currency is sent";
            }
            const auto read = [&](TDataBase& into, const std::u16string& sent) {
                if (std::filesystem::exists(std::filesystem::path(sent)))
                    EXPECT_EQ(fullCopies ? into.MergeFile(sent) : into.ReadPartialFile(sent), drDone);
            };
            if (hereReadsFirst) {
                read(db, fromAway);
                read(away, fromHere);
            } else {
                read(away, fromHere);
                read(db, fromAway);
            }
            for (TDataBase* one : {&db, &away}) {
                SCOPED_TRACE(one == &db ? "here" : "there");
                EXPECT_EQ(one->header.firstDayOfWeek, 4) << "the first day chosen here";
                EXPECT_EQ(one->header.defaultCurrency, pound) << "the default currency chosen there";
            }
            away.Close();
            std::filesystem::remove(std::filesystem::path(fromHere));
            std::filesystem::remove(std::filesystem::path(fromAway));
        }
}
