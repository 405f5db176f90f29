// The exchange-rate download against a local HTTPS server: the pairs asked for, the
// request the service sees, the replies it may send, the faults of the network and
// the start-up download that must not reach another database. The tests that run
// requests on worker threads (suites named ...ThreadTest) also run under
// ThreadSanitizer.
#include "directories/ExRatesDownload.h"

#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Utf.h"
#include "services/SettingsStorage.h"
#include "sync/CloudClient.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/FakeHttpsServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace testing_support;
using KBUtils::TDownloadExRatesThread;

namespace {

// The route the fake server answers; Service builds every download address from it, and the
// request test compares the targets the server saw against it.
const char kPath[] = "/downloads/quotes.php";

// ---- numbers and settings (no threads) ---------------------------------------------------

TEST(ExRatesNumbers, OnlyWholeDecimalNumbersRead)
{
    // A thousands separator of 0 admits none, so "1,5" read with '.' as the decimal sign is
    // refused; expected holds nullopt where the text must be refused.
    struct Case {
        std::u16string text;
        char16_t decimal;
        char16_t thousands;
        std::optional<double> expected;
    };
    // Worked cases: "1,234.5" with '.' and ',' reads 1234.5 and "1.234,5" with the signs swapped
    // reads the same; "1e999" is out of range and refused; a leading thousands separator, as in
    // ",5", is refused.
    const Case cases[] = {
        {u"1.0823", u'.', 0, 1.0823},    {u" 2 ", u'.', 0, 2.0},         {u"+0.5", u'.', 0, 0.5},
        {u"-1", u'.', 0, -1.0},          {u".25", u'.', 0, 0.25},        {u"3.", u'.', 0, 3.0},
        {u"1E-5", u'.', 0, 1e-5},        {u"2.5e+3", u'.', 0, 2500.0},   {u"1,5", u',', u'.', 1.5},
        {u"1,234.5", u'.', u',', 1234.5}, {u"1.234,5", u',', u'.', 1234.5},
        {u"9x9", u'.', 0, std::nullopt}, {u"n/a", u'.', 0, std::nullopt}, {u"", u'.', 0, std::nullopt},
        {u".", u'.', 0, std::nullopt},   {u"1.2.3", u'.', 0, std::nullopt}, {u"1,5", u'.', 0, std::nullopt},
        {u"1e", u'.', 0, std::nullopt},  {u"inf", u'.', 0, std::nullopt}, {u"nan", u'.', 0, std::nullopt},
        {u"1e999", u'.', 0, std::nullopt}, {u"--1", u'.', 0, std::nullopt}, {u"1 2", u'.', 0, std::nullopt},
        {u",5", u'.', u',', std::nullopt},
    };
    for (const Case& c : cases) {
        // The text is turned into UTF-8 so that a failing case names the input it failed on.
        SCOPED_TRACE(rtl::ToUtf8(c.text));
        const std::optional<double> read = ReadDecimalNumber(c.text, c.decimal, c.thousands);
        // Presence is asserted first, so the value below is read only when both sides hold one; an
        // ASSERT also ends the test at the first mismatch.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *c.expected);
        }
    }
}

TEST(ExRatesNumbers, ServiceComesFromTheSettings)
{
    Settings::CSettingsStorage settings(u"");
    TExRatesService service = ReadExRatesService(settings);
    // A fresh settings store gives a service with no address, a 30000 ms connect time-out and a
    // 60000 ms total time-out.
    EXPECT_FALSE(service.Configured()); // no address by default: nothing is ever sent
    EXPECT_EQ(service.connectTimeoutMs, 30000);
    EXPECT_EQ(service.totalTimeoutMs, 60000);
    settings.WriteString(kExRatesSection, kKeyExRatesServiceUrl, u"  https://rates.example.org/downloads/quotes.php ");
    settings.WriteInteger(kExRatesSection, kKeyExRatesConnectTimeout, 5000);
    settings.WriteInteger(kExRatesSection, kKeyExRatesTotalTimeout, -3);
    service = ReadExRatesService(settings);
    EXPECT_TRUE(service.Configured());
    EXPECT_EQ(service.url, "https://rates.example.org/downloads/quotes.php");
    EXPECT_EQ(service.connectTimeoutMs, 5000);
    EXPECT_EQ(service.totalTimeoutMs, 100); // a time-out below the least is raised to it
}

// ---- the download ------------------------------------------------------------------------

class ExRatesTest : public DatabaseTest {
protected:
    // The fake server's CA bundle becomes the default, so the downloads' certificate checks accept
    // it; TearDown resets the default so later tests do not inherit it.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        net::SetDefaultCaBundle(server.CaBundlePath());
    }
    void TearDown() override { net::SetDefaultCaBundle(""); }

    // Only the first three UTF-16 units of code are stored, each narrowed to a byte, into an array
    // cleared first; a shorter code leaves the remaining bytes zero. symbol keeps the whole text.
    // marked and shown set autoUpdate and shown as 1 or 0.
    uint64_t Currency(const std::u16string& name, const std::u16string& code, bool marked = true, bool shown = true)
    {
        kelbo::TCurrency c;
        c.name = name;
        c.symbol = code;
        c.code = {};
        for (size_t i = 0; i < code.size() && i < 3; ++i)
            c.code[i] = static_cast<uint8_t>(code[i]);
        c.autoUpdate = marked ? 1 : 0;
        c.shown = shown ? 1 : 0;
        return Add(c);
    }
    // Euro, Pound Sterling and US Dollar, all marked; no undo history.
    void ThreeCurrencies()
    {
        eur = Currency(u"Euro", u"EUR");
        gbp = Currency(u"Pound Sterling", u"GBP");
        usd = Currency(u"US Dollar", u"USD");
        // With the history cleared, the tests can expect CanUndo to be ukNone when a download
        // stores nothing.
        db.ClearUndoHistory();
    }
    // Every currency and rate gone, no undo history: each case of a table starts afresh.
    void ClearCurrencies()
    {
        // Ids are gathered first and removed afterwards, so the partitions are not changed while
        // they are being walked.
        std::vector<std::pair<int, uint64_t>> gone;
        for (int partition : {kelbo::kPartDirectories, kelbo::kPartRates})
            for (const auto& [id, e] : db.PartitionEntries(partition))
                if (e->ClassCode() == kelbo::kCurrencyCode || e->ClassCode() == kelbo::kExRateCode)
                    gone.emplace_back(partition, id);
        for (const auto& [partition, id] : gone)
            ASSERT_TRUE(db.RemoveEntry(partition, id));
        // The rate cache is rebuilt after the removals, so rates read afterwards no longer see the
        // removed entries.
        db.RebuildExRateCache();
        db.ClearUndoHistory();
    }
    // Each call opens its own ukEdit step, so one SetRate followed by Undo leaves exactly that
    // step to redo.
    void SetRate(uint64_t from, uint64_t to, double rate)
    {
        db.BeginUndoStep(kelbo::ukEdit);
        ASSERT_TRUE(db.SetExRate(from, to, rate));
    }
    // Time-outs only as a last guard, unless a test is about one.
    TExRatesService Service(int totalTimeoutMs = kGuardMs) const
    {
        // The connect time-out is always kGuardMs; only the total time-out varies, and the "too
        // slow" fault case passes 400 ms through it.
        TExRatesService s;
        s.url = server.Url(kPath);
        s.connectTimeoutMs = kGuardMs;
        s.totalTimeoutMs = totalTimeoutMs;
        return s;
    }
    void Answer(std::string body)
    {
        server.Route(kPath, [body](const FakeRequest&, FakeReply& reply) {
            reply.body = body;
            reply.contentType = "text/plain";
        });
    }
    // Runs the download on a worker thread and its end handler here; the handler
    // applies a reply with result 0, as the windows do.
    std::shared_ptr<TDownloadExRatesThread> Run(const TExRatesService& service, bool apply = true)
    {
        // The runner lives only for this call. seen receives a copy of the thread object made
        // inside the end handler, and it stays null if the pump gives up, which makes the EXPECT
        // fail.
        kelbo::TRequestRunner runner;
        std::shared_ptr<TDownloadExRatesThread> seen;
        KBUtils::StartExRatesDownload(runner, db, service, [&](TDownloadExRatesThread& t) {
            // The reply is parsed only on result 0, so replies from failed requests never reach
            // the database.
            if (apply && t.result == 0)
                t.ParseExRatesReply(db);
            seen = std::make_shared<TDownloadExRatesThread>(t);
        });
        EXPECT_TRUE(PumpUntil([&] { return seen != nullptr; }));
        return seen;
    }
    // Every round drains the main-thread call queue, which is how the end handler posted from the
    // worker thread comes to run on this thread.
    static bool PumpUntil(const std::function<bool()>& done) { return testing_support::PumpUntil([] { rtl::DrainMainCalls(); }, done); }
    // Each unordered pair appears once (a < b by id), which gives three entries for the three
    // currencies; the tests expect 1.0 in each when nothing is stored.
    std::map<std::pair<uint64_t, uint64_t>, double> AllRates() const
    {
        std::map<std::pair<uint64_t, uint64_t>, double> out;
        for (uint64_t a : {eur, gbp, usd})
            for (uint64_t b : {eur, gbp, usd})
                if (a < b)
                    out[{a, b}] = db.GetExRate(a, b);
        return out;
    }

    FakeHttpsServer server;
    uint64_t eur = 0, gbp = 0, usd = 0;
};

TEST_F(ExRatesTest, PairsOfTheMarkedShownCurrenciesWithLetterCodes)
{
    // Both flags default to true, so a spec only has to name the exceptions.
    struct Spec {
        std::u16string name;
        std::u16string code;
        bool marked = true;
        bool shown = true;
    };
    struct Case {
        const char* what;
        std::vector<Spec> currencies;
        std::u16string request;
        std::vector<std::u16string> unaskable; // marked currencies no rate can be asked for
    };
    // request is the expected text: six-letter pairs joined by commas, or empty when no pair is
    // asked for.
    const Case cases[] = {
        {"two currencies of one code never pair", {{u"Dollar", u"USD"}, {u"US Dollar", u"USD"}}, u"", {}},
        {"an empty code takes part in no pair",
         {{u"Euro", u"EUR"}, {u"Mystery", u""}, {u"Yen", u"JPY"}},
         u"JPYEUR",
         {u"Mystery"}},
        {"codes of other signs are never sent",
         {{u"Euro", u"EUR"}, {u"Sign", u"US$"}, {u"Digits", u"12A"}, {u"Accent", u"\u00C9CU"}, {u"Space", u"A C"}},
         u"",
         {u"Accent", u"Digits", u"Sign", u"Space"}},
        {"unmarked and hidden currencies stay out",
         {{u"Euro", u"EUR"}, {u"Pound", u"GBP", false}, {u"Yen", u"JPY", true, false}, {u"Franc", u"CHF"},
          {u"Token", u"T$", false}},
         u"CHFEUR",
         {}},
        {"one marked currency asks nothing", {{u"Euro", u"EUR"}, {u"Pound", u"GBP", false}}, u"", {}},
        {"codes differing in case are two currencies", {{u"Lower", u"usd"}, {u"Upper", u"USD"}}, u"USDusd", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearCurrencies();
        // Ids are mapped to names so the unaskable list can be compared in readable form.
        std::map<uint64_t, std::u16string> names;
        for (const Spec& s : c.currencies)
            names[Currency(s.name, s.code, s.marked, s.shown)] = s.name;
        // Only constructing the object is enough here: the request, the pairs and the unaskable
        // list are checked without the thread being run.
        TDownloadExRatesThread download(db, Service());
        EXPECT_EQ(download.request, c.request);
        // n pairs take 6n letters plus n-1 commas, so (size+1)/7 gives n: "USDusd" has 6
        // characters and gives 1 pair, "GBPEUR,USDEUR,USDGBP" has 20 and gives 3.
        EXPECT_EQ(download.pairs.size(), c.request.empty() ? 0u : (c.request.size() + 1) / 7);
        std::vector<std::u16string> unaskable;
        for (uint64_t id : download.unaskable)
            unaskable.push_back(names[id]);
        EXPECT_EQ(unaskable, c.unaskable) << "named, in display order";
    }
}

TEST_F(ExRatesTest, TheFromCurrencyIsTheOneWorthMore)
{
    ThreeCurrencies();
    // Without stored rates every rate reads 1.0, so the later currency comes first.
    TDownloadExRatesThread first(db, Service());
    EXPECT_EQ(first.request, u"GBPEUR,USDEUR,USDGBP");
    ASSERT_EQ(first.pairs.size(), 3u);
    EXPECT_EQ(first.pairs[0].from, gbp);
    EXPECT_EQ(first.pairs[0].to, eur);
    SetRate(gbp, eur, 1.17);
    SetRate(usd, eur, 0.92);
    SetRate(usd, gbp, 0.79);
    // With GBP→EUR at 1.17, GBP is worth more and GBPEUR stays; USD→EUR at 0.92 makes EUR the
    // dearer one, so EURUSD is asked; USD→GBP at 0.79 gives GBPUSD.
    TDownloadExRatesThread second(db, Service());
    EXPECT_EQ(second.request, u"GBPEUR,EURUSD,GBPUSD");
}

class ExRatesThreadTest : public ExRatesTest {};

TEST_F(ExRatesThreadTest, TheRequestTheServiceSees)
{
    ThreeCurrencies();
    Answer("GBPEUR,1.17\nUSDEUR,0.92\nUSDGBP,0.79\n");
    ASSERT_EQ(Run(Service())->result, 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    const FakeRequest rq = server.Requests().front();
    EXPECT_EQ(rq.method, "POST");
    // The currencies travel in the query string of a POST with an empty body.
    EXPECT_EQ(rq.target, std::string(kPath) + "?currencies=GBPEUR,USDEUR,USDGBP");
    EXPECT_EQ(rq.body, "");
    EXPECT_EQ(rq.HeaderOr("User-Agent"), KelboSync::UserAgent());
    EXPECT_EQ(rq.HeaderOr("Accept"), "*/*");

    // An address that carries a query of its own gets the currencies added to it.
    TExRatesService withQuery = Service();
    withQuery.url += "?key=abc";
    ASSERT_EQ(Run(withQuery)->result, 0);
    // The order changed because the first run applied 1.17, 0.92 and 0.79, so the currency worth
    // more now comes first, as traced in the previous test.
    EXPECT_EQ(server.Requests().back().target, std::string(kPath) + "?key=abc&currencies=GBPEUR,EURUSD,GBPUSD");
}

TEST_F(ExRatesThreadTest, RepliesAndWhatTheyStore)
{
    // Pairs: GBPEUR, USDEUR, USDGBP. A rate of 0 in `rates` means "left as it was".
    struct Case {
        const char* what;
        std::string reply;
        double gbpEur, usdEur, usdGbp;
        std::set<std::u16string> failed;
    };
    // For the reversed labels, EURGBP,0.8 is stored as GBP→EUR 1/0.8 = 1.25.
    const Case cases[] = {
        {"LF", "GBPEUR,1.17\nUSDEUR,0.92\nUSDGBP,0.79\n", 1.17, 0.92, 0.79, {}},
        {"CR LF", "GBPEUR,1.17\r\nUSDEUR,0.92\r\nUSDGBP,0.79\r\n", 1.17, 0.92, 0.79, {}},
        {"CR", "GBPEUR,1.17\rUSDEUR,0.92\rUSDGBP,0.79", 1.17, 0.92, 0.79, {}},
        {"fewer lines: the unanswered pairs are reported", "GBPEUR,1.17\n", 1.17, 0, 0, {u"USD"}},
        {"more lines: the extra ones are ignored", "GBPEUR,1.17\nUSDEUR,0.92\nUSDGBP,0.79\nXAUUSD,2000\n1.5\n", 1.17,
         0.92, 0.79, {}},
        {"reordered lines count by their labels", "USDGBP,0.79\nGBPEUR,1.17\nUSDEUR,0.92", 1.17, 0.92, 0.79, {}},
        {"a label the other way round gives the inverse", "EURGBP,0.8\nEURUSD,1.25\nGBPUSD,1.25", 1.25, 0.8, 0.8,
         {}},
        {"lines without labels count by place", "1.17\n0.92\n0.79", 1.17, 0.92, 0.79, {}},
        {"a label naming no item counts by place", "x,1.17\ny,0.92\nz,0.79", 1.17, 0.92, 0.79, {}},
        {"a second line for a pair is ignored", "GBPEUR,1.17\nGBPEUR,5\nUSDGBP,0.79", 1.17, 0, 0.79, {}},
        {"n/a fails its pair; each currency got a rate elsewhere", "GBPEUR,n/a\nUSDEUR,0.92\nUSDGBP,0.79", 0, 0.92,
         0.79, {}},
        {"0 and a negative rate fail", "GBPEUR,1.17\nUSDEUR,0\nUSDGBP,-0.79", 1.17, 0, 0, {u"USD"}},
        {"9x9 is not a number", "GBPEUR,9x9\nUSDEUR,0.92\nUSDGBP,9x9", 0, 0.92, 0, {u"GBP"}},
        {"nothing usable", "<html>Sign in to the network</html>\n", 0, 0, 0, {u"EUR", u"GBP", u"USD"}},
        {"an empty reply", "", 0, 0, 0, {u"EUR", u"GBP", u"USD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearCurrencies();
        ThreeCurrencies();
        // A step that Redo would bring back: a reply that stores nothing keeps it.
        SetRate(eur, usd, 1.5);
        db.Undo();
        ASSERT_NE(db.CanRedo(), kelbo::ukNone);
        const uint32_t steps = db.UndoStepNumber();
        Answer(c.reply);
        const auto done = Run(Service());
        ASSERT_EQ(done->result, 0);
        EXPECT_EQ(done->failedCodes, c.failed);
        auto expect = [&](uint64_t from, uint64_t to, double rate) {
            // A stored rate of nothing reads as 1.0, so an expected 0 is checked as 1.0.
            EXPECT_DOUBLE_EQ(db.GetExRate(from, to), rate == 0 ? 1.0 : rate) << from << "->" << to;
        };
        expect(gbp, eur, c.gbpEur);
        expect(usd, eur, c.usdEur);
        expect(usd, gbp, c.usdGbp);
        // At least one nonzero expected rate means the reply stored something, and therefore
        // opened a step.
        const bool stored = c.gbpEur != 0 || c.usdEur != 0 || c.usdGbp != 0;
        if (stored) {
            // One step takes back every rate of the reply.
            EXPECT_EQ(db.CanUndo(), kelbo::ukEdit);
            // A single Undo brings all three pairs back to 1.0, which shows that every rate of the
            // reply went into one step.
            db.Undo();
            for (const auto& [pair, rate] : AllRates())
                EXPECT_DOUBLE_EQ(rate, 1.0);
        } else {
            EXPECT_EQ(db.UndoStepNumber(), steps);
            EXPECT_NE(db.CanRedo(), kelbo::ukNone);
        }
    }
}

TEST_F(ExRatesThreadTest, NetworkFaultsStoreNothing)
{
    struct Case {
        const char* what;
        Fault fault;
        int32_t result;
        net::Failure failure;
        int totalMs = kGuardMs; // the download's whole time-out
    };
    const Case cases[] = {
        {"status 500", Fault::Status(500, "GBPEUR,1.17\n"), KBUtils::kExRatesBadStatus, net::Failure::None},
        {"binary garbage", Fault::GarbageBody(), KBUtils::kExRatesBadReply, net::Failure::None},
        {"not HTTP", Fault::GarbageReply(), net::kRequestSendFailed, net::Failure::BadReply},
        {"dropped before the reply", Fault::DropBeforeReply(), net::kRequestSendFailed, net::Failure::Dropped},
        {"dropped during the reply", Fault::DropMidBody(5), net::kRequestSendFailed, net::Failure::Dropped},
        // The server never answers: the short time-out is certain to end the download.
        {"too slow", Fault::Hang(), net::kRequestSendFailed, net::Failure::Timeout, 400},
    };
    ThreeCurrencies();
    Answer("GBPEUR,1.17\nUSDEUR,0.92\nUSDGBP,0.79\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.AddFault(kPath, c.fault);
        const uint32_t steps = db.UndoStepNumber();
        const auto done = Run(Service(c.totalMs));
        EXPECT_EQ(done->result, c.result);
        // failure is compared only for transport faults; the status and body faults leave it
        // unchecked.
        if (c.failure != net::Failure::None) {
            EXPECT_EQ(done->failure, c.failure) << net::FailureName(done->failure);
        }
        for (const auto& [pair, rate] : AllRates())
            EXPECT_DOUBLE_EQ(rate, 1.0);
        // ThreeCurrencies cleared the history, so a failed download leaves both the step number
        // and CanUndo as they were.
        EXPECT_EQ(db.UndoStepNumber(), steps);
        EXPECT_EQ(db.CanUndo(), kelbo::ukNone);
    }
}

TEST_F(ExRatesThreadTest, AServerOfAnUntrustedAuthorityIsRefused)
{
    ThreeCurrencies();
    // The impostor's certificate comes from an authority missing from the bundle set in SetUp, so
    // the request fails on the certificate check.
    TestAuthority stranger("Not Trusted");
    FakeHttpsServer::Options options;
    options.authority = &stranger;
    FakeHttpsServer impostor(options);
    impostor.Route(kPath, [](const FakeRequest&, FakeReply& reply) { reply.body = "GBPEUR,1.17\n"; });
    TExRatesService service = Service();
    service.url = impostor.Url(kPath);
    const auto done = Run(service);
    EXPECT_EQ(done->result, net::kRequestSendFailed);
    EXPECT_EQ(done->failure, net::Failure::Certificate);
    EXPECT_DOUBLE_EQ(db.GetExRate(gbp, eur), 1.0);
    EXPECT_EQ(db.CanUndo(), kelbo::ukNone);
}

TEST_F(ExRatesThreadTest, NothingToAskStillReachesTheHandler)
{
    // Only one marked currency means no pair can be asked for, yet the handler still runs with
    // result 0 and the server receives no request.
    Currency(u"Euro", u"EUR");
    Currency(u"Pound", u"GBP", false);
    db.ClearUndoHistory();
    const auto done = Run(Service());
    EXPECT_EQ(done->result, 0);
    EXPECT_TRUE(done->request.empty());
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_TRUE(done->failedCodes.empty());
    EXPECT_EQ(db.CanUndo(), kelbo::ukNone);
}

TEST_F(ExRatesThreadTest, WithoutAnAddressNothingIsSent)
{
    ThreeCurrencies();
    TExRatesService none = Service();
    none.url.clear();
    kelbo::TRequestRunner runner;
    // The startup download returns no task when there is no address; the ordinary start below
    // still runs its handler, with kRequestBadAddress as the result.
    EXPECT_EQ(KBUtils::StartStartupExRatesDownload(runner, db, none, [] {}), nullptr);
    // A download made anyway fails as a bad address without sending anything.
    const auto done = Run(none);
    EXPECT_EQ(done->result, net::kRequestBadAddress);
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(ExRatesThreadTest, StoppingTheRunnerDropsTheReply)
{
    ThreeCurrencies();
    server.AddFault(kPath, Fault::Hang());
    bool handled = false;
    {
        kelbo::TRequestRunner runner;
        KBUtils::StartExRatesDownload(runner, db, Service(), [&](TDownloadExRatesThread&) { handled = true; });
        // Waiting until the server holds the request ensures that Stop acts on a download that has
        // actually been sent.
        ASSERT_TRUE(server.WaitForWaiting(1));
        runner.Stop(); // what closing the window does
    }
    EXPECT_EQ(server.Waiting(), 1u) << "the server still holds the request: stopping did not wait for it";
    // Any end handler still queued would run here, so handled staying false shows that the reply
    // was dropped rather than only delayed.
    rtl::DrainMainCalls();
    EXPECT_FALSE(handled);
    EXPECT_EQ(db.CanUndo(), kelbo::ukNone);
}

TEST_F(ExRatesThreadTest, TheStartupReplyReachesOnlyItsOwnDatabase)
{
    ThreeCurrencies();
    // The service answers the first request once the test lets it.
    Answer("GBPEUR,1.17\nUSDEUR,0.92\nUSDGBP,0.79\n");
    // The held request stays unanswered until ReleaseHangs, which leaves time to open the copy
    // while the download is waiting.
    server.AddFault(kPath, Fault::Hold());
    ASSERT_EQ(db.Save(), drDone);
    const std::u16string copy = PathText(dir / "copy.kbf");
    ASSERT_EQ(db.SaveCopyTo(copy), drDone);
    const uint64_t databaseId = db.header.databaseId;

    kelbo::TRequestRunner runner;
    int applied = 0;
    auto task = KBUtils::StartStartupExRatesDownload(runner, db, Service(), [&] { ++applied; });
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(server.WaitForWaiting(1));
    // Another file of the same database is opened meanwhile.
    ASSERT_EQ(db.Open(copy), drDone);
    ASSERT_TRUE(db.Login(0));
    ASSERT_EQ(db.header.databaseId, databaseId);
    server.ReleaseHangs();
    ASSERT_TRUE(task->WaitWorkDone(kGuardMs));
    // The pump waits until no main call is pending and the runner is idle, so an apply that was
    // going to happen would have happened before the checks.
    ASSERT_TRUE(PumpUntil([&] { return rtl::PendingMainCalls() == 0 && runner.Running() == 0; }));
    EXPECT_EQ(applied, 0);
    EXPECT_DOUBLE_EQ(db.GetExRate(gbp, eur), 1.0);
    EXPECT_EQ(db.CanUndo(), kelbo::ukNone);

    // Asked for the file that is open, the reply is applied.
    auto again = KBUtils::StartStartupExRatesDownload(runner, db, Service(), [&] { ++applied; });
    // The second startup download targets the file that is open, so its reply is stored, in one
    // ukEdit step.
    ASSERT_TRUE(PumpUntil([&] { return applied == 1; }));
    EXPECT_DOUBLE_EQ(db.GetExRate(gbp, eur), 1.17);
    EXPECT_EQ(db.CanUndo(), kelbo::ukEdit);
}

} // namespace
