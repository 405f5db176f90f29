#pragma once
// Files the build makes (the demo and template databases, the tools) reach the tests as
// paths relative to the test executable's folder, so that no compiled source holds the
// folder the build lies in: a clone at another path compiles the same bytes and takes
// them from the compiler cache.
#include <filesystem>
#include <system_error>

namespace testing_support {

inline std::filesystem::path BuildFile(const char* relativeToTestExecutable)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path() / relativeToTestExecutable).lexically_normal();
}

} // namespace testing_support
