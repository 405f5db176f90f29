#include "platform/rtl/Shell.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace rtl {

bool ShellOpen(const std::string& target, const std::string& launcher, std::function<void(int exitCode)> exited)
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
    std::thread([pid, exited = std::move(exited)] {
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (exited)
            exited(reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return true;
}

} // namespace rtl
