#pragma once
// Opening a document or a web address with the desktop's default program.
#include <cstdint>
#include <functional>
#include <string>

namespace rtl {

// How a launcher ended: its exit status (-1 when a signal ended it) after running so
// many milliseconds. Called on a thread of its own.
using TLauncherExit = std::function<void(int status, uint64_t runMs)>;

// Starts the launcher ("xdg-open" unless another is named) with the target as its
// one and only argument, without a shell, and does not wait for it. False when the
// launcher cannot be started; otherwise `onExit`, when given, hears how it ended
// (xdg-open ends with a non-zero status when the desktop has no program for the
// target or the program failed).
bool ShellOpen(const std::string& target, const std::string& launcher = "xdg-open", TLauncherExit onExit = nullptr);

} // namespace rtl
