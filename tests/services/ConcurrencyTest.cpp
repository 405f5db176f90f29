// Threads that read and write the settings and translate texts while the main
// thread works; run under ThreadSanitizer as well.
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "ServicesFixture.h"

#include <atomic>
#include <latch>
#include <set>
#include <thread>
#include <vector>

using testing_support::TestLocale;

namespace {

class Concurrency : public testing_support::ServicesTest {};

} // namespace

TEST_F(Concurrency, SettingsReadsAndWritesFromSeveralThreads)
{
    Settings::CSettingsStorage& store = CreateSettingsStorage(Program() + u"threads.ini");
    constexpr int kThreads = 4;
    constexpr int kRounds = 30;
    // Every thread starts its rounds together with the others (a latch: no thread
    // spins on a processor that a late one needs).
    std::latch ready(kThreads + 1);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.arrive_and_wait();
            // Each thread owns the timestamp of one database, as the synchronisation
            // threads do, and all of them write one shared key.
            const std::u16string section = u"90000" + rtl::IntToText(t);
            for (int i = 0; i < kRounds; ++i) {
                const std::u16string value = rtl::IntToText(t) + u"-" + rtl::IntToText(i);
                Settings::CSettingsStorage& s = GetSettingsStorage();
                if (!s.WriteString(section, u"Sync_Timestamp", value))
                    ++failures;
                if (s.ReadString(section, u"Sync_Timestamp", u"") != value)
                    ++failures;
                s.WriteString(u"Shared", u"Last", value);
                const std::u16string shared = s.ReadString(u"Shared", u"Last", u"");
                if (shared.size() < 3 || shared[1] != u'-')
                    ++failures; // a torn or missing value
            }
        });
    }
    ready.arrive_and_wait();
    // The main thread goes on with its own settings meanwhile.
    for (int i = 0; i < kRounds; ++i) {
        store.SetWindowWidth(1000 + i);
        store.AddRecentFile(u"/data/db" + rtl::IntToText(i % 7) + u".kbf");
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(store.ReadString(u"90000" + rtl::IntToText(t), u"Sync_Timestamp", u""),
                  rtl::IntToText(t) + u"-" + rtl::IntToText(kRounds - 1));
    }
    EXPECT_EQ(store.GetWindowWidth(0), 1000 + kRounds - 1);
    EXPECT_EQ(store.GetRecentFiles().size(), 5u);
}

TEST_F(Concurrency, TranslateWhileTheKitIsReplaced)
{
    program_.Write("Lang/German.txt", "\xEF\xBB\xBF" "1007 = \"Konten\";\n");
    CreateLocalizationKit(Program() + u"Lang/German.txt");
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> lookups{0};
    std::thread search([&] {
        while (!stop.load() || lookups.load() < 200) {
            const std::u16string a = Translate(1007, u"Accounts");
            if (a != u"Konten" && a != u"Accounts")
                ++unexpected;
            if (Translate(33004, u"Payees") != u"Payees") // missing: recorded by the kit
                ++unexpected;
            ++lookups;
        }
    });
    for (int i = 0; i < 40; ++i) {
        CreateLocalizationKit(Program() + u"Lang/German.txt");
        if (i % 3 == 0)
            DestroyLocalizationKit(u"");
    }
    stop = true;
    search.join();
    EXPECT_EQ(unexpected.load(), 0);
}
