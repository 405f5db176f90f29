#pragma once
// Test hooks of the runtime library: entry points that only tests call, kept out of
// the interfaces the program uses (the user-interface layer's are vcl::hooks, in
// platform/vcl/TestHooks.h).
#include <functional>

namespace rtl::hooks {

// The process's random generator as a process starts with it: not yet seeded, so its
// next draw seeds it from the system's entropy.
void ResetRandomGenerator();

// The pause between two tries of a file lock that another holder keeps (TFileLock):
// the function is called with the pause's length in milliseconds in place of the
// pause itself, so that a test counts the tries of a wait instead of timing it (and
// may release a holder it started). An empty function restores the real pause.
void SetFileLockPause(std::function<void(int milliseconds)> pause);
// A function that every write of an INI file (TIniFile) runs after it has read the
// file under its lock and before it replaces the file, so that a test can stop a
// writer there, or let it go on when it says, or end it, while it holds the lock. An
// empty function runs nothing.
void SetInsideIniWrite(std::function<void()> inside);

} // namespace rtl::hooks
