#include "platform/rtl/Shell.h"

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace rtl {

bool ShellOpen(const std::string& target, const std::string& launcher, TLauncherExit onExit)
{
    if (target.empty() || launcher.empty())
        return false;
    std::string program = launcher, argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // The launcher may run for as long as the program it starts; a watcher reaps it
    // so that no zombie stays behind.
    const auto started = std::chrono::steady_clock::now();
    std::thread([pid, started, onExit = std::move(onExit)] {
        int status = 0;
        pid_t waited = 0;
        while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (!onExit)
            return;
        const auto ran = std::chrono::steady_clock::now() - started;
        const int code = waited < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        onExit(code, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ran).count()));
    }).detach();
    return true;
}

} // namespace rtl
