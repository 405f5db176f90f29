// Due occurrences that posting leaves unentered because the database has used up its
// range of ids (kelbo::TCoreDB::IdsUsedUp), in the program: wherever the program
// posts (opening a file, its cycle taking in another copy's save, a page refreshed
// after the day changed), the user is told once which schedules stay due and from
// which day, and the schedule is moved past the entered occurrences only.
#include "calendar/SchedulerPage.h"
#include "events/EventsFrame.h"
#include "events/EventsPage.h"
#include "listview/VTUtils.h"
#include "model/Events.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "transactions/TransactionsFrame.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Utf.h"
#include "tests/app/OtherCopyTest.h"
#include "tests/support/IdLanes.h"

#include <string>

using namespace shell_test;
using namespace vcl;
using kelbo::ADate;

namespace {

const std::u16string kLeftDue = u"The due occurrences of these scheduled items were not entered";
const std::u16string kIdsUsedUp = u"used up its range of entry ids";

class PostingWithoutIds : public OtherCopyTest {
protected:
    static ADate Day(int month, int day) { return ADate::FromYmd(2024, month - 1, day); }

    // A weekly schedule of Fridays from `start` in the checking account of the store,
    // described as given.
    static uint64_t AddWeekly(TDataBase& db, const std::u16string& description, ADate start)
    {
        kelbo::TScheduledTransaction s;
        s.rule.kind = kelbo::srWeekly;
        s.rule.startDay = start;
        s.rule.weekdays = {0, 0, 0, 0, 1, 0, 0};
        s.sourceAccountId = db.FocusedAccountId;
        s.sourceAmount = 20;
        s.description = description;
        db.BeginUndoStep(kelbo::ukAdd);
        return db.AddScheduledTransaction(s);
    }
    // A database file (made by the data layer) with a weekly schedule from `start`,
    // that came in with ids near the top: `left` of them are left.
    // With `meeting`, a weekly recurring event from the same day too.
    std::u16string MakeFileNearTheTop(const std::string& name, ADate start, uint64_t left, uint64_t& schedule,
                                      uint64_t* meeting = nullptr)
    {
        const std::u16string made = MakeDatabase(name);
        TDataBase db;
        EXPECT_EQ(db.Open(made), drDone);
        EXPECT_TRUE(db.Login(0));
        schedule = AddWeekly(db, u"Rent", start);
        EXPECT_NE(schedule, 0u);
        if (meeting) {
            kelbo::TScheduledEvent e;
            e.name = u"Meeting";
            e.date = e.secondDate = start;
            e.rule.kind = kelbo::srWeekly;
            e.rule.startDay = start;
            e.rule.weekdays = {0, 0, 0, 0, 1, 0, 0};
            db.BeginUndoStep(kelbo::ukAdd);
            std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<kelbo::TScheduledEvent>(e);
            *meeting = db.AddEntry(entry, 0, kelbo::CurrentStamp());
            EXPECT_NE(*meeting, 0u);
        }
        EXPECT_NO_FATAL_FAILURE(testing_support::TakeInAccountUnder(
            db, kelbo::kMaxRecordId - left * kelbo::TCoreDB::kIdLanes - 1));
        EXPECT_EQ(db.IdsLeft(), left);
        EXPECT_EQ(db.Save(), drDone);
        return made;
    }
    // How many transactions of the window's database have the description.
    static size_t Entered(const std::u16string& description)
    {
        TDataBase& db = GetDatabase();
        size_t found = 0;
        for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartTransactions)) {
            kelbo::TTransaction t = *static_cast<const kelbo::TTransaction*>(e.get());
            t.LoadTexts(db);
            found += t.description == description;
        }
        return found;
    }
    static ADate StartOf(uint64_t schedule)
    {
        const auto* s = static_cast<const kelbo::TScheduledTransaction*>(
            GetDatabase().FindEntry(schedule, kelbo::kPartDirectories));
        return s ? s->rule.startDay : ADate(0);
    }
    // The one message shown: that the ids are used up and which schedule stays due
    // from which day.
    static void ExpectToldOnce(const std::u16string& description, ADate firstLeft)
    {
        const auto& shown = hooks::ShownMessages();
        ASSERT_EQ(shown.size(), 1u) << "the user is told, once";
        const std::u16string& text = shown[0].Text;
        EXPECT_NE(text.find(kIdsUsedUp), std::u16string::npos) << rtl::ToUtf8(text);
        EXPECT_NE(text.find(kLeftDue), std::u16string::npos) << rtl::ToUtf8(text);
        const rtl::TFormatSettings& fs = rtl::UserFormatSettings();
        const std::u16string named = u"Scheduled transaction " +
                                     rtl::FormatDateTime(fs.shortDateFormat, firstLeft.ToDateTime(), fs) +
                                     u" \u201C" + description + u"\u201D";
        EXPECT_NE(text.find(named), std::u16string::npos)
            << "the message names the schedule from its first day left due: " << rtl::ToUtf8(text);
        EXPECT_TRUE(hooks::UnusedAnswers().empty());
    }
    // A refresh of the page shown tries the occurrences left again and says nothing new.
    void ExpectNothingMoreOnRefresh(size_t entered, ADate start, uint64_t schedule, const std::u16string& description)
    {
        form->RefreshCurrentView();
        hooks::DrainMessages();
        EXPECT_EQ(hooks::ShownMessages().size(), 1u);
        EXPECT_EQ(Entered(description), entered);
        EXPECT_EQ(StartOf(schedule), start);
    }
};

// Opening a file (File > Open, as at start-up) logs in, which posts: of the three
// Fridays due, those the ids allow are entered, the others stay due and are said.
TEST_F(PostingWithoutIds, OpeningAFileSaysWhatItLeftDue)
{
    uint64_t rent = 0;
    // The first occurrence's text may take none of the 1,000 ids (IdsLeft counts whole
    // steps of the lanes, and the file's largest id is of another lane), so one or two
    // are entered.
    const std::u16string top = MakeFileNearTheTop("top.kbf", Day(3, 1), 1000, rent);
    hooks::AnswerMessage(mrOk);
    AnswerLogin(0, u"");
    form->OpenDatabase(top, false);
    hooks::DrainMessages();
    ASSERT_TRUE(GetDatabase().IsOpen());
    const ADate due[] = {Day(3, 1), Day(3, 8), Day(3, 15)};
    const ADate startAfter[] = {Day(3, 1), Day(3, 2), Day(3, 9)};
    const size_t entered = Entered(u"Rent");
    ASSERT_LT(entered, 3u);
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(u"Rent", due[entered]));
    EXPECT_EQ(StartOf(rent), startAfter[entered]) << "past the entered ones only";
    ExpectNothingMoreOnRefresh(entered, startAfter[entered], rent, u"Rent");
}

// The cycle takes in another copy's save that brought ids near the top and a schedule
// due since 1 March: the merge posts it as far as the ids go and the rest is said.
TEST_F(PostingWithoutIds, TheCycleTakingInAnotherCopysSaveSaysWhatItLeftDue)
{
    uint64_t gym = 0;
    {
        std::unique_ptr<TDataBase> other = OtherWriter();
        // The schedule and its text take two of the 1,002 ids.
        ASSERT_NO_FATAL_FAILURE(testing_support::LeaveIds(*other, 1002));
        gym = AddWeekly(*other, u"Gym", Day(3, 1));
        ASSERT_NE(gym, 0u);
        ASSERT_EQ(other->Save(), drDone);
    }
    time.Clock().Advance(1000);
    hooks::AnswerMessage(mrOk);
    ASSERT_TRUE(form->Active()) << "the cycle runs in the active window";
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
    hooks::DrainMessages();
    ASSERT_NE(StartOf(gym), ADate(0)) << "taken in";
    const ADate due[] = {Day(3, 1), Day(3, 8), Day(3, 15)};
    const ADate startAfter[] = {Day(3, 1), Day(3, 2), Day(3, 9)};
    const size_t entered = Entered(u"Gym");
    ASSERT_LT(entered, 3u);
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(u"Gym", due[entered]));
    EXPECT_EQ(StartOf(gym), startAfter[entered]) << "past the entered ones only";
    ExpectNothingMoreOnRefresh(entered, startAfter[entered], gym, u"Gym");
}

// The program stays open overnight into the first Friday of a schedule in a database
// that has used up its ids: turning to the Today page posts, enters nothing, leaves
// the schedule where it was and says so.
TEST_F(PostingWithoutIds, TheTodayPageOnANewDaySaysWhatItLeftDue)
{
    uint64_t rent = 0;
    const std::u16string top = MakeFileNearTheTop("top.kbf", Day(3, 22), 999, rent);
    AnswerLogin(0, u"");
    form->OpenDatabase(top, false);
    hooks::DrainMessages();
    ASSERT_TRUE(GetDatabase().IsOpen());
    ASSERT_TRUE(GetDatabase().IdsUsedUp());
    EXPECT_TRUE(hooks::ShownMessages().empty()) << "nothing due yet";

    time.Clock().Set(2024, 3, 22, 10);
    hooks::AnswerMessage(mrOk);
    form->BtToday->Click();
    hooks::DrainMessages();
    ASSERT_NO_FATAL_FAILURE(ExpectToldOnce(u"Rent", Day(3, 22)));
    EXPECT_EQ(Entered(u"Rent"), 0u);
    EXPECT_EQ(StartOf(rent), Day(3, 22)) << "left where it was";
    ExpectNothingMoreOnRefresh(0, Day(3, 22), rent, u"Rent");
}

// "Apply now" on the Scheduler and Events pages in a database that has used up its ids:
// nothing is entered, the schedule stays where it was, and the user is told why
// rather than nothing.
TEST_F(PostingWithoutIds, ApplyNowSaysThatTheIdsAreUsedUp)
{
    uint64_t rent = 0, meeting = 0;
    const std::u16string top = MakeFileNearTheTop("top.kbf", Day(3, 22), 999, rent, &meeting);
    AnswerLogin(0, u"");
    form->OpenDatabase(top, false);
    hooks::DrainMessages();
    TDataBase& db = GetDatabase();
    ASSERT_TRUE(db.IsOpen());
    ASSERT_TRUE(db.IdsUsedUp());
    const auto expectTold = [] {
        const auto& shown = hooks::ShownMessages();
        ASSERT_EQ(shown.size(), 1u) << "the user is told";
        EXPECT_NE(shown[0].Text.find(kIdsUsedUp), std::u16string::npos) << rtl::ToUtf8(shown[0].Text);
        EXPECT_TRUE(hooks::UnusedAnswers().empty());
    };

    // The Scheduler page: the schedule's next occurrence.
    form->BtScheduler->Click();
    hooks::DrainMessages();
    auto* scheduler = dynamic_cast<TSchedulerViewFrame*>(form->Page(pgScheduler));
    ASSERT_NE(scheduler, nullptr);
    vt::TVirtualDrawTree& transactions = *scheduler->TransactionsFrame1->TransactionsTreeView;
    const vt::PVirtualNode row = OccurrenceRow(transactions, rent);
    ASSERT_NE(row, nullptr) << "the page lists the schedule";
    SelectOnly(transactions, row);
    hooks::ResetHooks();
    hooks::AnswerMessage(mrOk);
    scheduler->TransactionsFrame1->BtApplyClick();
    hooks::DrainMessages();
    ASSERT_NO_FATAL_FAILURE(expectTold());
    EXPECT_EQ(Entered(u"Rent"), 0u);
    EXPECT_EQ(StartOf(rent), Day(3, 22)) << "left where it was";

    // The Events page: the recurring event's next occurrence.
    form->BtEvents->Click();
    hooks::DrainMessages();
    auto* events = dynamic_cast<TEventsViewFrame*>(form->Page(pgEvents));
    ASSERT_NE(events, nullptr);
    vt::TVirtualDrawTree& eventsTree = *events->EventsFrame1->EventsTree;
    const vt::PVirtualNode eventRow = OccurrenceRow(eventsTree, meeting);
    ASSERT_NE(eventRow, nullptr) << "the page lists the recurring event";
    SelectOnly(eventsTree, eventRow);
    const size_t eventsBefore = db.PartitionEntries(kelbo::kPartEvents).size();
    hooks::ResetHooks();
    hooks::AnswerMessage(mrOk);
    events->EventsFrame1->BtApplyClick();
    hooks::DrainMessages();
    ASSERT_NO_FATAL_FAILURE(expectTold());
    EXPECT_EQ(db.PartitionEntries(kelbo::kPartEvents).size(), eventsBefore) << "nothing entered";
}

} // namespace
