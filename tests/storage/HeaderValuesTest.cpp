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

// The other writer sets a default currency and saves; this window changes the first day
// and saves; the other writer then sets another default and has not saved it when this
// window changes the first day again and saves. The file keeps the other writer's saved
// default and this window's last first day: this window never writes a default of its own
// it did not set.
TEST_F(HeaderValues, AWindowThatChangesOnlyTheFirstDayNeverWritesADefaultItDidNotSet)
{
    const uint64_t dollar = AddCurrency(u"USD", u"D");
    db.SetDefaultCurrency(dollar);
    ASSERT_EQ(db.SaveMerging(known, true), drDone);
    Tick();
    TDataBase other;
    ASSERT_EQ(other.Open(path), drDone);
    ASSERT_TRUE(other.Login(0));
    other.SetDefaultCurrency(euro);
    int64_t otherKnown = GetFileStamp(path);
    ASSERT_EQ(other.SaveMerging(otherKnown, true), drDone);
    Tick();
    db.SetFirstDayOfWeek(1);
    ASSERT_EQ(db.SaveMerging(known, true), drDone);
    EXPECT_EQ(InTheFile().defaultCurrency, euro);
    EXPECT_EQ(db.DefaultCurrencyId, euro) << "this window shows the other writer's default";
    Tick();
    other.SetDefaultCurrency(dollar); // not saved
    Tick();
    db.SetFirstDayOfWeek(2);
    EXPECT_EQ(db.DefaultCurrencyId, euro);
    ASSERT_EQ(db.SaveMerging(known, true), drDone);
    EXPECT_EQ(InTheFile().defaultCurrency, euro) << "the other writer's saved default";
    EXPECT_EQ(InTheFile().firstDayOfWeek, 2);
    ASSERT_EQ(other.SaveMerging(otherKnown, true), drDone);
    EXPECT_EQ(InTheFile().defaultCurrency, dollar) << "the other writer's last default once it saves";
    EXPECT_EQ(InTheFile().firstDayOfWeek, 2) << "this window's first day";
    other.Close();
}
