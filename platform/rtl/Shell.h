#pragma once
// Opening a document or a web address with the desktop's default program.
#include <string>

namespace rtl {

// Starts the launcher ("xdg-open" unless another is named) with the target as its
// one and only argument, without a shell, and does not wait for it. False when the
// launcher cannot be started.
bool ShellOpen(const std::string& target, const std::string& launcher = "xdg-open");

} // namespace rtl
