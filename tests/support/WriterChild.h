#pragma once
// Test helper: a child process in the middle of a replacing write of a file, as
// another copy of the program saving, or one that crashed while saving.
#include "platform/rtl/Stream.h"

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Forks a child that starts a replacing write of the file with `text` and either
// dies in the middle of it (`crash`: its temporary file stays behind) or waits
// there until released and then finishes the write. The constructor returns once
// the child's temporary file holds the first bytes.
class WriterChild {
public:
    WriterChild(const std::filesystem::path& file, bool crash, const std::string& text = "half and the rest")
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(release) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const size_t half = text.size() / 2;
            const bool written = rtl::WriteFileReplacing(file, [&](rtl::TStream& out) {
                const bool ok = out.Write(text.data(), half) == half && ::write(ready[1], "r", 1) == 1;
                if (crash)
                    ::_exit(0);
                char c = 0;
                while (::read(release[0], &c, 1) > 0) {
                }
                return ok && out.Write(text.data() + half, text.size() - half) == text.size() - half;
            });
            ::_exit(written ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~WriterChild() { ExitCode(); }
    WriterChild(const WriterChild&) = delete;
    WriterChild& operator=(const WriterChild&) = delete;

    // The child is in the middle of its write (or died there).
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }
    // Lets the child finish and waits for it: 0 when its write succeeded.
    int ExitCode()
    {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
            pid_ = -1;
        }
        return exitCode_;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ready_ = false;
    int exitCode_ = -1;
};

} // namespace testing_support
