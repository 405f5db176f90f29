#pragma once
// The reader-writer lock of one open database. The main thread is the only writer:
// it holds the lock exclusively around every change of the store, re-entrantly,
// because changes nest (storing an entity stores its texts and links). Worker
// threads hold it shared around a whole query; a thread that already holds the
// lock, either way, passes through, so queries may call other queries.
//
// It meets the standard's shared-mutex requirements, so std::unique_lock and
// std::shared_lock work with it.
#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <thread>

namespace kelbo {

class TStoreLock {
public:
    TStoreLock() = default;
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

    // Exclusive. Asking for it while the same thread reads under the lock is a
    // programming error that would deadlock; it aborts with a message instead.
    void lock();
    void unlock();
    // Shared; passes through when the thread holds the lock already.
    void lock_shared();
    void unlock_shared();

    // Whether the calling thread holds the lock in either mode.
    bool HeldByThisThread() const;

private:
    std::shared_mutex mutex_;
    std::atomic<std::thread::id> writer_{};
    uint32_t writeDepth_ = 0; // touched by the writer thread only
};

// RAII helpers for the two modes.
class TReadGuard {
public:
    explicit TReadGuard(TStoreLock& lock) : lock_(lock) { lock_.lock_shared(); }
    ~TReadGuard() { lock_.unlock_shared(); }
    TReadGuard(const TReadGuard&) = delete;
    TReadGuard& operator=(const TReadGuard&) = delete;

private:
    TStoreLock& lock_;
};

class TWriteGuard {
public:
    explicit TWriteGuard(TStoreLock& lock) : lock_(lock) { lock_.lock(); }
    ~TWriteGuard() { lock_.unlock(); }
    TWriteGuard(const TWriteGuard&) = delete;
    TWriteGuard& operator=(const TWriteGuard&) = delete;

private:
    TStoreLock& lock_;
};

} // namespace kelbo
