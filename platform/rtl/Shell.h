#pragma once
// Opening a document or a web address with the desktop's default program.
#include <functional>
#include <string>

namespace rtl {

// Starts the launcher ("xdg-open" unless another is named) with the target as its
// one and only argument, without a shell, and does not wait for it. False when the
// launcher cannot be started. With `exited`, the launcher's exit code is handed to it
// on a worker thread once the launcher ends (-1 when a signal ended it): xdg-open ends
// with a code other than 0 when it found no program to open the target with (it may
// also run for as long as the program it started).
bool ShellOpen(const std::string& target, const std::string& launcher = "xdg-open",
               std::function<void(int exitCode)> exited = {});

} // namespace rtl
