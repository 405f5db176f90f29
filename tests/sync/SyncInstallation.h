#pragma once
// Test helper: one installation of the program for the synchronisation tests: its own
// folder with a copy of a database file, its own settings file, credentials file and
// cache folder, the database opened and logged in, and a synchronisation driver on it.
// Several installations of one database live side by side in one test.
#include "model/Directory.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Utf.h"
#include "services/DatabaseFiles.h"
#include "services/Logger.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "storage/Zlib.h"
#include "sync/SyncDriver.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Runs the main thread's queued calls until the condition holds; false when the
// guard passed first.
inline bool Pump(const std::function<bool()>& condition, int timeoutMs = kGuardMs)
{
    return PumpUntil([] { rtl::DrainMainCalls(); }, condition, timeoutMs);
}

// Endpoints that installations made with no endpoints of their own read at each
// request (through the settings' override): a test may change them midway, and only
// the requests started afterwards see the change. Restores the settings when it ends.
class SharedEndpoints {
public:
    explicit SharedEndpoints(const kelbo::TSyncEndpoints& endpoints) { Set(endpoints); }
    ~SharedEndpoints() { kelbo::SetSyncEndpointsOverride(std::nullopt); }
    SharedEndpoints(const SharedEndpoints&) = delete;
    SharedEndpoints& operator=(const SharedEndpoints&) = delete;
    void Set(const kelbo::TSyncEndpoints& endpoints) { kelbo::SetSyncEndpointsOverride(endpoints); }
    // The endpoints with another idle time-out for the requests started from now on.
    void SetIdle(kelbo::TSyncEndpoints endpoints, int idleMs)
    {
        endpoints.idleTimeoutMs = idleMs;
        Set(endpoints);
    }
};

// A new database file at the path with synchronisation switched on: what the
// installations of a test start from.
inline void MakeOriginDatabase(const std::filesystem::path& path)
{
    kelbo::SetPasswordHashCost(4);
    TDataBase origin;
    ASSERT_EQ(origin.CreateNew(path.u16string()), drDone);
    ASSERT_EQ(origin.Open(path.u16string()), drDone);
    ASSERT_TRUE(origin.Login(0));
    origin.header.autoSync = 1;
    ASSERT_EQ(origin.Save(), drDone);
}

// Waits of the requests, shortened and recorded: a second lasts msPerSecond
// milliseconds. While held, every wait lasts until it is released (or its request is
// cancelled). Copies share one state, so the function may outlive this object.
class ShortPauses {
public:
    explicit ShortPauses(int msPerSecond = 1) : state_(std::make_shared<State>()) { state_->msPerSecond = msPerSecond; }

    kelbo::TPauseFn Fn() const
    {
        return [state = state_](int64_t ms, net::CancelToken& cancel) {
            std::unique_lock<std::mutex> lock(state->lock);
            state->waits.push_back(ms);
            ++state->waiting;
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(ms * state->msPerSecond);
            bool ok = true;
            while (ok) {
                if (cancel.Cancelled())
                    ok = false;
                else if (!state->held && std::chrono::steady_clock::now() >= end)
                    break;
                else
                    state->changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            --state->waiting;
            return ok;
        };
    }
    std::vector<int64_t> Waits() const
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->waits;
    }
    void Hold()
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->held = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->held = false;
        state_->changed.notify_all();
    }
    // Waits going on now.
    int Waiting() const
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->waiting;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<int64_t> waits;
        int msPerSecond = 1;
        bool held = false;
        int waiting = 0;
    };
    std::shared_ptr<State> state_;
};

// Runs a request object on this thread.
template <class R>
R& RunRequest(R& request)
{
    net::CancelToken cancel;
    request.Execute(cancel);
    return request;
}

// Collects the log while it lives.
struct LogCapture {
    rtl::TMemoryStream stream;
    LogCapture() { SetLogStream(&stream); }
    ~LogCapture() { SetLogStream(nullptr); }
    std::string Bytes() const { return std::string(stream.Data().begin(), stream.Data().end()); }
};

// (partition, id) -> stamp of every entry outside the text partition, and the ids of
// the removed ones: what two installations in step agree on.
struct Snapshot {
    std::map<std::pair<int, uint64_t>, uint64_t> entries;
    std::map<uint64_t, uint64_t> tombstones;
    bool operator==(const Snapshot&) const = default;

    explicit Snapshot(const kelbo::TCoreDB& db)
    {
        for (int p = 0; p < kelbo::kPartitionCount; ++p) {
            if (p == kelbo::kPartTexts)
                continue;
            for (const auto& [id, entry] : db.PartitionEntries(p))
                entries[{p, id}] = entry->Stamp();
        }
        for (const auto& [id, header] : db.Tombstones())
            if (header.classCode != kelbo::kStringEntryCode)
                tombstones[id] = header.stamp;
    }
};

class Installation {
public:
    // A copy of the database file at source (a new database when it is empty).
    Installation(const std::filesystem::path& source, std::optional<kelbo::TSyncEndpoints> endpoints,
                 kelbo::TPauseFn pause = {})
    {
        kelbo::SetPasswordHashCost(4);
        path = (dir / "home.kbf").u16string();
        if (source.empty()) {
            EXPECT_EQ(db.CreateNew(path), drDone);
        } else {
            std::filesystem::copy_file(source, dir / "home.kbf");
        }
        Start(dir / "cache", std::move(endpoints), std::move(pause));
    }
    // Another window of the program on the database file of the installation `first`:
    // a database object and a driver of its own on the same file, with the same cache
    // folder and so the same local sync folder.
    struct SecondWindow {};
    Installation(const Installation& first, SecondWindow)
    {
        path = first.path;
        Start(first.dir / "cache", kelbo::TSyncEndpoints{}, {});
    }
    ~Installation() { driver.reset(); }

private:
    // Opens the file and starts the driver on it.
    void Start(const std::filesystem::path& cache, std::optional<kelbo::TSyncEndpoints> endpoints,
               kelbo::TPauseFn pause)
    {
        EXPECT_EQ(db.Open(path), drDone);
        EXPECT_TRUE(db.Login(0));
        settings = std::make_unique<Settings::CSettingsStorage>((dir / "settings.ini").u16string());
        credentials = std::make_unique<kelbo::TCredentialStore>((dir / "credentials.json").u16string());
        std::filesystem::create_directories(cache);
        kelbo::TSyncEnvironment env;
        env.settings = settings.get();
        env.credentials = credentials.get();
        env.cacheFolder = cache.u16string() + u"/";
        env.portable = false;
        env.endpoints = std::move(endpoints);
        env.pause = std::move(pause);
        kelbo::TSyncCallbacks callbacks;
        callbacks.refreshView = [this] { ++refreshes; };
        callbacks.showError = [this](const std::u16string& text) { errors.push_back(rtl::ToUtf8(text)); };
        callbacks.openSettings = [this] { ++settingsOpened; };
        driver = std::make_unique<kelbo::TSyncDriver>(db, env, callbacks);
    }

public:
    // No request of the driver runs and no end handler waits.
    bool Idle() { return driver->RequestsRunning() == 0 && rtl::PendingMainCalls() == 0; }
    bool UploadFolderEmpty() const { return rtl::ListDirectory(rtl::ToPath(driver->UploadFolder())).empty(); }

    // Entries, each under a stamp of its own.
    // With ownStep false the account joins the undo step that is open.
    uint64_t AddAccount(const std::u16string& name, bool ownStep = true)
    {
        Step();
        kelbo::TAccount a;
        a.name = name;
        if (ownStep)
            db.BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }
    void RenameAccount(uint64_t id, const std::u16string& name)
    {
        Step();
        const auto* stored = static_cast<const kelbo::TAccount*>(db.FindEntry(id, kelbo::kPartDirectories));
        ASSERT_NE(stored, nullptr);
        auto copy = std::make_unique<kelbo::TAccount>(*stored);
        copy->LoadTexts(db);
        copy->name = name;
        db.BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::move(copy);
        db.StoreEntry(e, kelbo::CurrentStamp());
    }
    void RemoveAccount(uint64_t id)
    {
        Step();
        db.BeginUndoStep(kelbo::ukDelete);
        EXPECT_TRUE(db.RemoveEntry(kelbo::kPartDirectories, id));
    }
    // The account's name, or nullopt when there is no such account.
    std::optional<std::u16string> AccountName(uint64_t id) const
    {
        const auto* a = db.FindEntry(id, kelbo::kPartDirectories);
        if (!a || a->ClassCode() != kelbo::kAccountCode)
            return std::nullopt;
        return db.GetEntryText(static_cast<const kelbo::TAccount*>(a)->nameId);
    }
    bool Removed(uint64_t id) const { return db.Tombstones().count(id) && !db.FindEntry(id, kelbo::kPartDirectories); }

    // The clock moves on between edits, so every change has its own stamp and number.
    static void Step()
    {
        if (auto* fixed = dynamic_cast<rtl::FixedClock*>(&rtl::Clock()))
            fixed->Advance(1000);
    }

    TempDir dir;
    std::u16string path;
    TDataBase db;
    std::unique_ptr<Settings::CSettingsStorage> settings;
    std::unique_ptr<kelbo::TCredentialStore> credentials;
    std::unique_ptr<kelbo::TSyncDriver> driver;
    int refreshes = 0;
    int settingsOpened = 0;
    std::vector<std::string> errors;
};

// Two installations in step: an edit on either side appears on the other, a deletion
// travels as a tombstone, and of two concurrent edits the newer wins on both sides.
// `ready` waits until both listen for news again.
inline void ExpectEditsTravel(Installation& a, Installation& b, const std::function<bool()>& ready)
{
    const uint64_t savings = a.AddAccount(u"Savings");
    ASSERT_TRUE(a.driver->Tick());
    ASSERT_TRUE(Pump([&] { return b.AccountName(savings) == u"Savings"; }));
    EXPECT_GT(b.refreshes, 0);
    EXPECT_GT(b.driver->LastSyncDate(), 0);
    EXPECT_EQ(b.db.CanUndo(), kelbo::ukNone) << "received changes cannot be undone";
    // The change file left the upload folder once the service took it.
    ASSERT_TRUE(Pump([&] { return a.UploadFolderEmpty(); }));

    const uint64_t cash = b.AddAccount(u"Cash");
    b.driver->Tick();
    ASSERT_TRUE(Pump([&] { return a.AccountName(cash) == u"Cash"; }));

    a.RemoveAccount(savings);
    a.driver->Tick();
    ASSERT_TRUE(Pump([&] { return b.Removed(savings); }));

    ASSERT_TRUE(ready());
    a.RenameAccount(cash, u"Cash (A)");
    b.RenameAccount(cash, u"Cash (B)"); // a second later
    a.driver->Tick();
    Installation::Step();
    b.driver->Tick();
    ASSERT_TRUE(Pump([&] { return a.AccountName(cash) == u"Cash (B)" && b.AccountName(cash) == u"Cash (B)"; }));
    ASSERT_TRUE(Pump([&] { return Snapshot(a.db) == Snapshot(b.db); }));
    EXPECT_TRUE(a.errors.empty());
    EXPECT_TRUE(b.errors.empty());
}

// Every file below the folder (except the credentials file) whose bytes hold the
// text as UTF-8 or UTF-16, as they are or once inflated (partial files are one zlib
// stream; database files have theirs at offset 1024).
// The text's bytes in UTF-16 little-endian.
inline std::string Utf16Bytes(const std::string& text)
{
    std::string utf16;
    for (char16_t c : rtl::FromUtf8(text)) {
        utf16 += static_cast<char>(c & 0xff);
        utf16 += static_cast<char>(c >> 8);
    }
    return utf16;
}

inline std::vector<std::string> FilesHolding(const std::filesystem::path& folder, const std::string& text)
{
    const std::string utf16 = Utf16Bytes(text);
    auto holds = [&](const std::vector<uint8_t>& bytes) {
        const std::string s(bytes.begin(), bytes.end());
        return s.find(text) != std::string::npos || s.find(utf16) != std::string::npos;
    };
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().filename() == "credentials.json")
            continue;
        std::vector<uint8_t> bytes;
        rtl::ReadFileBytes(e.path(), bytes);
        bool hit = holds(bytes);
        for (size_t offset : {size_t(0), size_t(1024)}) {
            std::vector<uint8_t> inflated;
            if (!hit && bytes.size() > offset && kelbo::InflateBytes(bytes.data() + offset, bytes.size() - offset, inflated))
                hit = holds(inflated);
        }
        if (hit)
            found.push_back(e.path().string());
    }
    return found;
}

} // namespace testing_support
