#pragma once
// Test hooks of the runtime library: entry points that only tests call, kept out of
// the interfaces the program uses (the user-interface layer's are vcl::hooks, in
// platform/vcl/TestHooks.h).
namespace rtl::hooks {

// The process's random generator as a process starts with it: not yet seeded, so its
// next draw seeds it from the system's entropy.
void ResetRandomGenerator();

} // namespace rtl::hooks
