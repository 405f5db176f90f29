// The description history: how texts become search texts and words, what a search
// offers for a typed text (kinds, categories, letter case, the directory groups),
// and the workers' lives: a replaced request never reports, a search waits for the
// loader, and closing the database, another login or the database going stops every
// worker and empties the lists. The suites whose names end in "Worker" also run
// under ThreadSanitizer.
#include "autocomplete/History.h"
#include "domain/KelboDB.h"
#include "platform/rtl/MainQueue.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/Waits.h"

#include <memory>
#include <thread>

using kelbo::ADate;

namespace {

// ---- Texts -------------------------------------------------------------------------------

TEST(HistoryText, SearchTextsAndWords)
{
    // The cases show how the text is handled. Outer whitespace is trimmed, the rest is
    // upper-cased, and inner spacing and punctuation are kept. The words are each run of word
    // characters plus the whole search text. A whole text equal to its only word ("FUEL") is
    // listed once, and punctuation or whitespace alone gives no words.
    const THistoryTextRules rules = HistoryTextRules();
    struct Case {
        std::u16string text;
        std::u16string searchText;
        std::vector<std::u16string> words;
    };
    const Case cases[] = {
        {u"Coffee shop", u"COFFEE SHOP", {u"COFFEE", u"COFFEE SHOP", u"SHOP"}},
        {u"Rent.", u"RENT.", {u"RENT", u"RENT."}},
        {u"Fuel", u"FUEL", {u"FUEL"}},
        {u"A-B", u"A-B", {u"A", u"A-B", u"B"}},
        {u"A  -  B", u"A  -  B", {u"A", u"A  -  B", u"B"}},
        {u"  \tcoffee  \n", u"COFFEE", {u"COFFEE"}},
        {u"...", u"...", {}},
        {u"   ", u"", {}},
        {u"", u"", {}},
        {u"Tea 2 go", u"TEA 2 GO", {u"TEA", u"2", u"TEA 2 GO", u"GO"}},
        {u"-Bills-", u"-BILLS-", {u"BILLS", u"-BILLS-"}},
    };
    // HistoryWords gets the expected search text, not the computed one. A wrong search text then
    // fails only its own check and does not also fail the word check.
    for (const Case& c : cases) {
        // The UTF-16 text is narrowed one code unit at a time, which is readable for these ASCII
        // texts.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(HistorySearchText(c.text, rules), c.searchText);
        EXPECT_EQ(HistoryWords(c.searchText, rules), c.words);
    }
    // Texts that differ only in case have the same search text and words.
    EXPECT_EQ(HistorySearchText(u"coffee Shop", rules), HistorySearchText(u"COFFEE shop", rules));
}

TEST(HistoryText, RulesHandedInAndCharactersBeyondSixteenBits)
{
    const THistoryTextRules simple = HistoryTextRules();
    // The locale's rules as the program hands them in: here a rule that knows one
    // character beyond 16 bits (U+1D400, a mathematical capital A) as a letter.
    THistoryTextRules rules = simple;
    // The rule is handed whole code points, so "X\U0001D400Y" stays one word only if the surrogate
    // pair is decoded before the rule is asked.
    rules.isWordCharacter = [simple](char32_t c) { return c == 0x1D400 || simple.isWordCharacter(c); };
    // This installs the rules process-wide; HistoryTextRules() returns them until they are reset
    // at the end of the test.
    SetHistoryTextRules(rules);
    const std::u16string text = u"X\U0001D400Y Z";
    EXPECT_EQ(HistoryWords(HistorySearchText(text, HistoryTextRules()), HistoryTextRules()),
              (std::vector<std::u16string>{u"X\U0001D400Y", u"X\U0001D400Y Z", u"Z"}));
    // Without it the pair splits the word, and never half of it.
    EXPECT_EQ(HistoryWords(u"X\U0001D400Y Z", simple), (std::vector<std::u16string>{u"X", u"Y", u"X\U0001D400Y Z", u"Z"}));
    // An empty rules value restores the simple rules for the tests that follow.
    SetHistoryTextRules({}); // back to the simple rules
}

TEST(HistoryText, PreparedItemsOfAList)
{
    // Each raw item is read as kind, entry id, second id, display text and icon, as the checks
    // below show.
    const kelbo::TAutoCompleteItems raw{{0, 11, 21, u" Coffee shop", 0}, {3, 12, 7, u"Shell", 40}};
    // The stale item shows that storing replaces the list's contents rather than appending to it:
    // the size ends at 2.
    THistoryList list{THistoryItem(99, u"old", 0, 0, false)};
    StoreAutoCompleteList(raw, list, HistoryTextRules());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, 0);
    EXPECT_EQ(list[0].entryId, 11u);
    EXPECT_EQ(list[0].secondId, 21u);
    EXPECT_EQ(list[0].text, u" Coffee shop"); // the display text as stored
    // The search text is derived from the display text with the leading space trimmed.
    EXPECT_EQ(list[0].searchText, u"COFFEE SHOP");
    EXPECT_EQ(list[0].words, (std::vector<std::u16string>{u"COFFEE", u"COFFEE SHOP", u"SHOP"}));
    // Stored list items are plain entries: result kind 0, no header and no note. Only search
    // results set those.
    EXPECT_EQ(list[0].resultKind, 0);
    EXPECT_FALSE(list[0].header);
    EXPECT_TRUE(list[0].note.empty());
    EXPECT_EQ(list[1].kind, 3);
    EXPECT_EQ(list[1].icon, 40);
}

// ---- Searches ------------------------------------------------------------------------------

class HistoryFixture : public testing_support::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Searches start without the typing pause, so a waited-for search returns at once.
        TSearchHistoryThread::PauseMs = 0;
    }
    void TearDown() override
    {
        // Teardown order: stop the workers, wait for every thread, then run the queued main-thread
        // calls, which free self-freeing threads and drop end calls. Only then are the worker
        // count and the shared lists checked and cleared. The database base fixture goes last,
        // after no worker can still read it.
        StopHistoryWorkers();
        EXPECT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
        rtl::DrainMainCalls();
        EXPECT_EQ(HistoryWorkerCount(), 0u);
        ClearAutoCompleteLists();
        // Puts back a 200 ms pause for the tests that follow.
        TSearchHistoryThread::PauseMs = 200;
        DatabaseTest::TearDown();
    }
    // Rebuilds the lists and waits for it.
    void Load()
    {
        // The loader is heap-allocated because it is freed through a main-thread call, not by this
        // method.
        auto* loader = new THistoryLoadThread(db);
        loader->Start();
        loader->WaitFor();
        rtl::DrainMainCalls(); // frees it
    }
    // One search, waited for.
    THistoryList Search(const std::u16string& text, uint64_t category, uint64_t source, uint64_t target)
    {
        // A search on the stack with request number 1 and no end call. WaitFor returns after it
        // ended, so Result can be read directly.
        TSearchHistoryThread search(db, text, 1, category, source, target);
        search.Start();
        search.WaitFor();
        return search.Result();
    }
    uint64_t Describe(uint64_t source, uint64_t target, uint64_t category, const std::u16string& text)
    {
        kelbo::TTransaction t;
        t.sourceAccountId = source;
        t.targetAccountId = target;
        // Each side gets amount 1.
        t.sourceAmount = t.targetAmount = 1;
        t.date = ADate::Today();
        t.tags.categoryId = category;
        t.description = text;
        // Every add is made in an undo step of its own.
        db.BeginUndoStep(kelbo::ukAdd);
        return db.AddTransaction(t);
    }
    uint64_t Entry(std::u16string name, uint64_t parent, int32_t icon = 0)
    {
        kelbo::TCategory c;
        c.name = std::move(name);
        c.parentId = parent;
        c.icon = icon;
        return Add(c);
    }
    // "text|note|resultKind", headers as "-|caption|0".
    static std::vector<std::string> Lines(const THistoryList& list)
    {
        std::vector<std::string> lines;
        for (const THistoryItem& i : list) {
            std::string line(i.text.begin(), i.text.end());
            // A header shows as "-" with its group caption in the note, for example
            // "-|Categories|0".
            line += "|" + std::string(i.note.begin(), i.note.end()) + "|" + std::to_string(i.resultKind);
            lines.push_back(line);
        }
        return lines;
    }
};

class HistorySearchWorker : public HistoryFixture {
protected:
    uint64_t cash = 0, bank = 0;
    uint64_t food = 0, cafe = 0, corner = 0, fuel = 0, salary = 0;

    void SetUp() override
    {
        HistoryFixture::SetUp();
        cash = AddAccount(u"Cash", db.DefaultCurrencyId);
        bank = AddAccount(u"Bank", db.DefaultCurrencyId);
        // Food gets icon 5 so that a result under it can be checked for the category's icon.
        food = Entry(u"Food", kelbo::dkExpense, 5);
        cafe = Entry(u"Cafe", food);
        corner = Entry(u"Coffee corner", food);
        fuel = Entry(u"Fuel", kelbo::dkExpense);
        salary = Entry(u"Salary", kelbo::dkIncome);
        Entry(u"Coffee beans", kelbo::dkExpense);
        // Directory entries from several roots, so the group headers for categories, payees and
        // tags can be checked. "Office" and "Anna" never match "cof".
        Entry(u"Coffee club", kelbo::dkTransaction);
        Entry(u"Costa Coffee", kelbo::dkPayees);
        Entry(u"coffee-time", kelbo::dkTags, 9);
        Entry(u"Office", kelbo::dkProjects);
        Entry(u"Anna", kelbo::dkFamilyMembers);
        Describe(cash, 0, food, u"Coffee");
        Describe(cash, 0, food, u"coffee"); // the same under one category: offered once
        Describe(cash, 0, fuel, u"Coffee"); // under another: offered again
        Describe(cash, 0, cafe, u"Coffee shop");
        // With no category the result's note stays empty and its icon 0.
        Describe(cash, 0, 0, u"Decaf coffee");
        Describe(cash, 0, food, u"Cola");
        // Has no words, so even an empty search does not offer it.
        Describe(cash, 0, food, u"...");
        Describe(cash, 0, food, u"Tea");
        // With only a target account this is an income, offered only to income searches.
        Describe(0, cash, salary, u"Coffee sale");
        // Both accounts make this a transfer.
        Describe(cash, bank, 0, u"Coffee fund");
        // Builds the lists from these transactions and entries so every case searches the same
        // data.
        Load();
    }
};

TEST_F(HistorySearchWorker, WhatATypedTextOffers)
{
    using Expected = std::vector<std::string>;
    // For "cof" from cash, the expense descriptions come first (result kind 1). After them come
    // the matching entries (kind 2), each group after its header. "Coffee sale" and "Coffee fund"
    // are left out because their kinds differ, and "Cola", "Cafe" and "Tea" because they do not
    // start with "COF".
    const Expected expenseCof{"Coffee|Fuel|1",    "Coffee|Food|1",   "Coffee shop|Cafe|1",     "Decaf coffee||1",
                           "-|Categories|0",   "Coffee beans||2", "Coffee club||2",         "Coffee corner||2",
                           "-|Payee|0",        "Costa Coffee||2", "-|Tags|0",               "coffee-time||2"};
    struct Case {
        const char* what;
        std::u16string text;
        uint64_t category, source, target;
        Expected lines;
    };
    const Case cases[] = {
        {"a later word matches", u"cof", 0, cash, 0, expenseCof},
        {"letter case and spaces do not count", u"  COF ", 0, cash, 0, expenseCof},
        {"the whole text is a word", u"coffee s", 0, cash, 0, {"Coffee shop|Cafe|1"}},
        {"empty: every description of the kind with words, no groups",
         u"",
         0,
         cash,
         0,
         {"Coffee|Fuel|1", "Coffee|Food|1", "Coffee shop|Cafe|1", "Cola|Food|1", "Decaf coffee||1", "Tea|Food|1"}},
        {"income: incomes and income categories",
         u"cof",
         0,
         0,
         cash,
         {"Coffee sale|Salary|1", "-|Categories|0", "Coffee club||2", "-|Payee|0", "Costa Coffee||2", "-|Tags|0",
          "coffee-time||2"}},
        {"transfer: transfers and every category",
         u"cof",
         0,
         cash,
         bank,
         {"Coffee fund||1", "-|Categories|0", "Coffee beans||2", "Coffee club||2", "Coffee corner||2", "-|Payee|0",
          "Costa Coffee||2", "-|Tags|0", "coffee-time||2"}},
        {"a chosen category: its subtree and its direct sub-categories",
         u"cof",
         food,
         cash,
         0,
         {"Coffee|Food|1", "Coffee shop|Cafe|1", "-|Categories|0", "Coffee corner||2", "-|Payee|0",
          "Costa Coffee||2", "-|Tags|0", "coffee-time||2"}},
        {"a chosen category, empty text", u"", cafe, cash, 0, {"Coffee shop|Cafe|1"}},
        {"nothing matches", u"xyz", 0, cash, 0, {}},
        {"punctuation alone matches no word", u"...", 0, cash, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lines(Search(c.text, c.category, c.source, c.target)), c.lines);
    }
}

TEST_F(HistorySearchWorker, ItemsCarryIdsIconsAndKinds)
{
    const THistoryList found = Search(u"cof", 0, cash, 0);
    // Indexes follow the expected order above: [1] is "Coffee" under Food, [3] is "Decaf coffee"
    // and [4] is the Categories header.
    ASSERT_GE(found.size(), 4u);
    EXPECT_EQ(found[1].secondId, food);
    EXPECT_EQ(found[1].icon, 5); // the category's icon
    EXPECT_EQ(found[1].kind, kelbo::kHistoryExpense);
    // Search results carry no words; only the stored list items do.
    EXPECT_TRUE(found[1].words.empty());
    EXPECT_EQ(found[3].icon, 0); // no category: no icon
    const THistoryItem& header = found[4];
    EXPECT_TRUE(header.header);
    EXPECT_EQ(header.entryId, 0u);
    EXPECT_EQ(header.text, u"-");
    const THistoryItem& tag = found.back();
    EXPECT_EQ(tag.resultKind, 2);
    // Tag icon 9 and the search text come from the stored entry "coffee-time".
    EXPECT_EQ(tag.icon, 9);
    EXPECT_EQ(tag.searchText, u"COFFEE-TIME");
    EXPECT_EQ(tag.kind, 0);
    EXPECT_EQ(tag.secondId, 0u);

    // The same description in two cases under one category: the first in code-unit
    // order stays ("Coffee" before "coffee").
    const THistoryList fromFood = Search(u"coffee", food, cash, 0);
    ASSERT_FALSE(fromFood.empty());
    EXPECT_EQ(fromFood[0].text, u"Coffee");
}

TEST_F(HistorySearchWorker, EmptyListsBeforeTheFirstLoadOfferNothing)
{
    // Empties the lists loaded in SetUp, as before the first load of a session.
    ClearAutoCompleteLists();
    EXPECT_TRUE(Search(u"cof", 0, cash, 0).empty());
    Load();
    EXPECT_FALSE(Search(u"cof", 0, cash, 0).empty());
}

// ---- Workers' lives ---------------------------------------------------------------------------

class HistoryWorker : public HistoryFixture {
protected:
    uint64_t cash = 0;
    void SetUp() override
    {
        HistoryFixture::SetUp();
        cash = AddAccount(u"Cash", db.DefaultCurrencyId);
        // The one description every search of "cof" here finds; each test loads the lists itself.
        Describe(cash, 0, 0, u"Coffee");
    }
    // A search that reports into `runs` under the token; FreeOnTerminate.
    TSearchHistoryThread* Start(const rtl::TCallToken& token, int requestNumber, std::vector<int>& runs,
                                std::vector<size_t>* sizes = nullptr, const std::u16string& text = u"cof")
    {
        // Runs with no category and cash as the source, so it is an expense search.
        auto* search = new TSearchHistoryThread(db, text, requestNumber, 0, cash, 0);
        search->FreeOnTerminate = true;
        // The end call captures runs and sizes by reference. The test must drain main calls with
        // Finish while they are still in scope.
        search->SetOnTerminate(token, [&runs, sizes](rtl::TThread& t) {
            // End calls are delivered through the main-call queue, not on the worker.
            EXPECT_TRUE(rtl::IsMainThread());
            auto& s = static_cast<TSearchHistoryThread&>(t);
            runs.push_back(s.RequestNumber());
            if (sizes)
                sizes->push_back(s.Result().size());
        });
        search->Start();
        return search;
    }
    static void Finish()
    {
        // WaitForAllThreads only sees the threads end. Their end calls and the frees of
        // self-freeing threads run when the queue is drained.
        ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
        rtl::DrainMainCalls();
    }
};

TEST_F(HistoryWorker, AReplacedRequestNeverReportsNorSearches)
{
    Load();
    // An hour's pause keeps the first search waiting until it is stopped.
    TSearchHistoryThread::PauseMs = 60 * 60 * 1000; // the user keeps typing
    rtl::TCallTarget frame;
    std::vector<int> runs;
    // The first request is kept by the test, so that it can be looked at after it ended.
    TSearchHistoryThread first(db, u"c", 1, 0, cash, 0);
    first.SetOnTerminate(frame.Token(), [&runs](rtl::TThread&) { runs.push_back(1); });
    first.Start();
    // The next keystroke: the frame detaches and stops the running search.
    first.DetachOnTerminate();
    first.Terminate();
    // The replacing search runs at once.
    TSearchHistoryThread::PauseMs = 0;
    std::vector<size_t> sizes;
    Start(frame.Token(), 2, runs, &sizes);
    first.WaitFor(); // its pause ended at once
    Finish();
    EXPECT_EQ(runs, std::vector<int>{2});
    // One result: "Coffee" for "cof".
    EXPECT_EQ(sizes, std::vector<size_t>{1});
    EXPECT_TRUE(first.Result().empty()) << "a replaced request never reads";
}

TEST_F(HistoryWorker, TheFrameGoesBeforeItsSearchEnds)
{
    Load();
    std::vector<int> runs;
    {
        // The search ends while the frame exists, but its end call is only queued until Finish
        // drains it.
        rtl::TCallTarget frame;
        Start(frame.Token(), 1, runs);
        ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
    } // the frame goes: its token is detached before the end call runs
    Finish();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(HistoryWorkerCount(), 0u);
}

TEST_F(HistoryWorker, ASearchWaitsForTheLoaderAndSeesTheNewLists)
{
    Load();                         // the lists hold "Coffee"
    // Added after the load, so the lists hold "Cocoa" only once the next load has run.
    Describe(cash, 0, 0, u"Cocoa"); // the next load adds "Cocoa"
    rtl::TCallTarget frame;
    std::vector<int> runs;
    std::vector<size_t> sizes;
    {
        // The loader takes the history lock, then waits for the database, which the
        // main thread holds for a change; meanwhile a search starts.
        std::unique_lock<kelbo::TStoreLock> change(db.DatabaseLock());
        StartHistoryLoader(db);
        // Spins until try_lock fails, which means the loader holds the history lock. A search
        // started earlier could read the old lists first.
        while (HistoryLock().try_lock()) {
            HistoryLock().unlock();
            std::this_thread::yield();
        }
        // This search starts while the loader holds the history lock. When the block ends the
        // database lock is released, the loader finishes, and only then can the search read.
        Start(frame.Token(), 1, runs, &sizes, u"co");
    }
    Finish();
    // "co" matches "Coffee" and "Cocoa".
    EXPECT_EQ(sizes, std::vector<size_t>{2}) << "the search saw the new lists, not the old ones";
}

TEST_F(HistoryWorker, ClosingLoggingInOrOpeningStopsTheWorkersAndEmptiesTheLists)
{
    const uint64_t other = AddUser(u"Other", u"");
    // Saves so the reopened file contains the other user.
    ASSERT_EQ(db.Save(), drDone);
    struct Case {
        const char* what;
        std::function<void()> reset;
    };
    const Case cases[] = {
        {"the database closes", [&] { db.Close(); }},
        {"another user logs in", [&] { ASSERT_TRUE(db.Login(other)); }},
        {"another file opens", [&] { ASSERT_EQ(db.Open(path), drDone); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the close case leaves the database closed; the next case opens it again.
        if (!db.IsOpen()) {
            ASSERT_EQ(db.Open(path), drDone);
        }
        // Each case starts as user 0, since the previous case may have logged in the other user.
        ASSERT_TRUE(db.Login(0));
        TSearchHistoryThread::PauseMs = 0;
        Load();
        {
            // The shared lists are read under the history lock, as the workers read them.
            std::lock_guard<std::mutex> hold(HistoryLock());
            ASSERT_FALSE(AutoCompleteLists()[kDescriptionsList].empty());
        }
        // A search still in its pause and a balance worker run when the store is reset.
        TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
        rtl::TCallTarget frame;
        std::vector<int> runs;
        // The refs let the test check each worker after the reset, even though both free
        // themselves.
        const rtl::TThreadRef<TSearchHistoryThread> search = Start(frame.Token(), 1, runs);
        const rtl::TThreadRef<TAccountsLoadThread> balances = new TAccountsLoadThread(db);
        balances->FreeOnTerminate = true;
        balances->SetOnTerminate(frame.Token(), [&runs](rtl::TThread&) { runs.push_back(-1); });
        balances->Start();
        c.reset(); // returns once they ended
        ASSERT_TRUE(search && balances);
        EXPECT_TRUE(search->Finished());
        EXPECT_TRUE(balances->Finished());
        Finish();
        // The end calls queued for the search and the balance worker must have been dropped, so
        // runs stays empty.
        EXPECT_TRUE(runs.empty()) << "a stopped worker never reports";
        EXPECT_EQ(HistoryWorkerCount(), 0u);
        std::lock_guard<std::mutex> hold(HistoryLock());
        for (const THistoryList& list : AutoCompleteLists()) {
            EXPECT_TRUE(list.empty()) << "nothing of the previous file or user is offered";
        }
    }
    // Leaves a zero pause after the last case set an hour.
    TSearchHistoryThread::PauseMs = 0;
}

TEST_F(HistoryWorker, TheDatabaseGoesWithWorkersRunning)
{
    ASSERT_EQ(db.Save(), drDone);
    // A second database on the saved file, owned here so it can be destroyed while its workers
    // run.
    auto other = std::make_unique<TDataBase>();
    ASSERT_EQ(other->Open(path), drDone);
    ASSERT_TRUE(other->Login(0));
    // An hour's pause keeps the search running until the database is destroyed.
    TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
    rtl::TCallTarget frame;
    std::vector<int> runs;
    const rtl::TThreadRef<TSearchHistoryThread> search = new TSearchHistoryThread(*other, u"cof", 1, 0, cash, 0);
    search->FreeOnTerminate = true;
    search->SetOnTerminate(frame.Token(), [&runs](rtl::TThread&) { runs.push_back(1); });
    search->Start();
    auto* loader = new THistoryLoadThread(*other);
    const rtl::TThreadRef<THistoryLoadThread> loaderRef = loader;
    loader->Start();
    other.reset(); // the program's shutdown: the workers end before the database goes
    ASSERT_TRUE(search && loaderRef);
    EXPECT_TRUE(search->Finished());
    EXPECT_TRUE(loaderRef->Finished());
    Finish();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(HistoryWorkerCount(), 0u);
}

// ---- Reading while the main thread writes ------------------------------------------------------

class ConcurrencyHistory : public HistoryWorker {};

TEST_F(ConcurrencyHistory, WorkersReadDuringAddsEditsUndoAndMerges)
{
    const uint64_t bank = AddAccount(u"Bank", db.DefaultCurrencyId);
    const uint64_t food = Entry(u"Food", kelbo::dkExpense);
    // Only the last digit is used, so n = 13 gives "Item 3" and there are ten distinct texts.
    auto item = [](int n) { return u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)); };
    std::vector<uint64_t> added;
    for (int i = 0; i < 20; ++i)
        added.push_back(Describe(cash, i % 3 ? 0 : bank, i % 2 ? food : 0, item(i)));
    // A copy of the file with changes of its own, merged in the middle of the run.
    ASSERT_EQ(db.Save(), drDone);
    const std::u16string copyPath = testing_support::PathText(dir / "copy.kbf");
    std::filesystem::copy_file(std::filesystem::path(path), dir / "copy.kbf");
    {
        // These 30 expenses exist only in the copy; MergeFile at round 30 brings them in while
        // searches run.
        TDataBase copy;
        ASSERT_EQ(copy.Open(copyPath), drDone);
        ASSERT_TRUE(copy.Login(0));
        for (int i = 0; i < 30; ++i) {
            kelbo::TTransaction t;
            t.sourceAccountId = cash;
            t.sourceAmount = 1;
            t.date = ADate::Today();
            t.description = item(i + 3);
            copy.BeginUndoStep(kelbo::ukAdd);
            copy.AddTransaction(t);
        }
        ASSERT_EQ(copy.Save(), drDone);
    }

    rtl::TCallTarget frame;
    std::atomic<int> wrong{0};
    int handled = 0;
    for (int round = 0; round < 60; ++round) {
        // A new loader every ten rounds rebuilds the lists while searches and writes run.
        if (round % 10 == 0)
            StartHistoryLoader(db);
        // Empty text every fourth round, Food as the category every fifth, and Bank as the target
        // every third, so searches cover each kind and filter.
        auto* search = new TSearchHistoryThread(db, round % 4 ? u"item" : u"", round, round % 5 ? 0 : food, cash,
                                                round % 3 ? 0 : bank);
        search->FreeOnTerminate = true;
        search->SetOnTerminate(frame.Token(), [&](rtl::TThread& t) {
            ++handled;
            for (const THistoryItem& i : static_cast<TSearchHistoryThread&>(t).Result()) {
                // Every description in the data is "Item n" or "Coffee", so any other result text
                // means a search read a text while it was being changed.
                if (i.resultKind == 1 && i.text.rfind(u"Item ", 0) != 0 && i.text != u"Coffee")
                    ++wrong;
            }
        });
        search->Start();
        auto* balances = new TAccountsLoadThread(db);
        balances->FreeOnTerminate = true;
        balances->Start();

        // Meanwhile the main thread adds, edits, undoes and merges: transactions and
        // the categories the searches look up.
        const uint64_t category = Entry(u"Category " + item(round), round % 2 ? food : kelbo::dkExpense);
        // Alternates expense and income, with the round's new category on two rounds in three.
        added.push_back(Describe(round % 2 ? cash : 0, round % 2 ? 0 : cash, round % 3 ? category : food, item(round)));
        kelbo::TTransaction changed;
        {
            const auto* stored = static_cast<const kelbo::TTransaction*>(
                db.FindEntry(added[static_cast<size_t>(round) % added.size()], kelbo::kPartTransactions));
            if (stored) {
                changed = *stored;
                changed.LoadTexts(db);
                changed.description = item(round + 5);
                std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TTransaction>(changed);
                db.BeginUndoStep(kelbo::ukEdit);
                db.StoreEntry(e, kelbo::CurrentStamp());
            }
        }
        // Undoes the round's latest step: the edit, or the add when no entry was found.
        if (round % 4 == 3)
            db.Undo();
        if (round == 30) {
            EXPECT_EQ(db.MergeFile(copyPath), drDone);
        }
        // Runs the end calls queued so far, so results are checked while writing goes on.
        rtl::DrainMainCalls();
    }
    Finish();
    // The frame lives through the loop and nothing is detached, so each of the 60 searches reports
    // once.
    EXPECT_EQ(handled, 60);
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ConcurrencyHistory, TypingInTheSplitEditorWhileItsSplitsAreSaved)
{
    // The split editor's pattern: every keystroke replaces the running search (the
    // earlier one is detached and told to stop), while the main thread saves splits
    // whose lines carry descriptions, stores them again and undoes.
    const uint64_t food = Entry(u"Food", kelbo::dkExpense);
    Describe(cash, 0, food, u"Bread");
    // Not waited for, so the first searches may see empty lists. This is why only at least one
    // shown result is required.
    StartHistoryLoader(db);
    rtl::TCallTarget window;
    rtl::TThreadRef<TSearchHistoryThread> running;
    std::atomic<int> wrong{0};
    int shown = 0;
    const std::u16string typed = u"Bread roll";
    for (int round = 0; round < 24; ++round) {
        // Lengths 1, 4, 7 and 10 give four searches a round, so at most 24 × 4 end calls.
        for (size_t length = 1; length <= typed.size(); length += 3) {
            // Each keystroke detaches and stops the earlier search, so at most one search per
            // round is left to report.
            if (TSearchHistoryThread* earlier = running.Get()) {
                earlier->DetachOnTerminate();
                earlier->Terminate();
            }
            auto* search = new TSearchHistoryThread(db, typed.substr(0, length), round, 0, cash, 0);
            search->FreeOnTerminate = true;
            search->SetOnTerminate(window.Token(), [&](rtl::TThread& t) {
                ++shown;
                for (const THistoryItem& i : static_cast<TSearchHistoryThread&>(t).Result())
                    if (i.resultKind == 1 && i.text.rfind(u"Bread", 0) != 0)
                        ++wrong;
            });
            running = search;
            search->Start();
        }
        kelbo::TSplit split;
        split.accountId = cash;
        split.date = ADate::Today();
        for (int line = 0; line < 3; ++line) {
            kelbo::TTransaction t;
            t.sourceAccountId = cash;
            t.sourceAmount = 1 + line;
            t.tags.categoryId = food;
            // The split's lines add the very descriptions being searched for.
            t.description = line == 0 ? u"Bread" : u"Bread roll";
            split.lines.push_back(t);
        }
        db.BeginUndoStep(kelbo::ukAdd);
        ASSERT_TRUE(db.SaveSplit(split));
        // Every third round undoes the saved split, removing its lines again.
        if (round % 3 == 1)
            db.Undo();
        if (round % 8 == 7)
            StartHistoryLoader(db);
        rtl::DrainMainCalls();
    }
    Finish();
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 24 * 4);
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
