// A precompiled header compiled the way the build compiles one (its launcher, ccache,
// GCC, CMake's layout: "-include <dir>/cmake_pch.hxx" into <dir>/cmake_pch.hxx.gch,
// where the previous one lies) is built from the headers as they are, and a header
// back as it was before comes out of the compiler cache.
#include "tests/support/BuildFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

struct TRun {
    int status = -1; // the exit code; -1 when the program did not run or end normally
    std::string output; // standard output and error
};

// Runs a program with its arguments in a folder, without a shell.
TRun RunProgram(const std::vector<std::string>& argv, const fs::path& folder)
{
    TRun run;
    int pipe[2];
    if (::pipe(pipe) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::dup2(pipe[1], 2);
        ::close(pipe[0]);
        ::close(pipe[1]);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// The build's way of compiling a precompiled header, as the build folder describes it.
struct TPrecompileCommand {
    std::string ccache; // empty without ccache
    std::vector<std::string> prefix; // launcher and compiler
};

std::optional<TPrecompileCommand> ReadPrecompileCommand()
{
    std::ifstream in(testing_support::BuildFile(PRECOMPILE_HEADER_COMMAND));
    TPrecompileCommand command;
    if (!std::getline(in, command.ccache))
        return std::nullopt;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            command.prefix.push_back(line);
    if (command.prefix.empty())
        return std::nullopt;
    return command;
}

// One value of ccache's statistics (0 when it is not listed).
long CacheCounter(const std::string& stats, const std::string& name)
{
    std::istringstream lines(stats);
    for (std::string key, value; lines >> key >> value;)
        if (key == name)
            return std::atol(value.c_str());
    return 0;
}

// The compiler cache of the test's own folder, so that the test neither uses nor fills
// the developer's.
class PrecompiledHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto command = ReadPrecompileCommand();
        ASSERT_TRUE(command) << "the build folder names no way to compile a precompiled header";
        command_ = *command;
        if (const char* old = std::getenv("CCACHE_DIR"))
            oldCacheDir_ = old;
        ::setenv("CCACHE_DIR", (dir_ / "cache").c_str(), 1);
        fs::create_directories(dir_ / "cache");
        fs::create_directories(Pch().parent_path());
        dir_.Write("pch/cmake_pch.hxx", "/* the headers to precompile */\n#include \"probe.h\"\n");
        dir_.Write("pch/cmake_pch.hxx.cxx", "/* the source the header is compiled from */\n");
    }
    void TearDown() override
    {
        if (oldCacheDir_)
            ::setenv("CCACHE_DIR", oldCacheDir_->c_str(), 1);
        else
            ::unsetenv("CCACHE_DIR");
    }

    fs::path Pch() const { return dir_ / "pch" / "cmake_pch.hxx.gch"; }

    // Compiles the precompiled header as the build does; the number of cache hits.
    long CompileHeader()
    {
        if (!command_.ccache.empty()) {
            EXPECT_EQ(RunProgram({command_.ccache, "--zero-stats"}, dir_.Path()).status, 0);
        }
        std::vector<std::string> argv = command_.prefix;
        const fs::path pch = dir_ / "pch";
        argv.insert(argv.end(), {"-std=c++20", "-x", "c++-header", "-include", (pch / "cmake_pch.hxx").string(), "-o",
                                 "pch/cmake_pch.hxx.gch", "-c", (pch / "cmake_pch.hxx.cxx").string()});
        const TRun compiled = RunProgram(argv, dir_.Path());
        EXPECT_EQ(compiled.status, 0) << compiled.output;
        if (command_.ccache.empty())
            return 0;
        const TRun stats = RunProgram({command_.ccache, "--print-stats"}, dir_.Path());
        EXPECT_EQ(stats.status, 0) << stats.output;
        return CacheCounter(stats.output, "direct_cache_hit") + CacheCounter(stats.output, "preprocessed_cache_hit");
    }

    // Compiles a source that includes the header, with the precompiled header.
    TRun CompileUse(const std::string& source)
    {
        dir_.Write("use.cpp", source);
        const fs::path pch = dir_ / "pch";
        return RunProgram({command_.prefix.back(), "-std=c++20", "-Winvalid-pch", "-I", pch.string(), "-include",
                           (pch / "cmake_pch.hxx").string(), "-o", "use.o", "-c", "use.cpp"},
                          dir_.Path());
    }

    TempDir dir_;
    TPrecompileCommand command_;
    std::optional<std::string> oldCacheDir_;
};

// A header's texts, and a source that uses what each one alone declares.
constexpr const char* kFirst = "#pragma once\nenum Probe { probeZero };\n";
constexpr const char* kOneWay = "#pragma once\nenum Probe { probeZero };\ninline int One() { return 1; }\n";
constexpr const char* kOtherWay = "#pragma once\nenum Probe { probeZero };\ninline int Two() { return 2; }\n";

struct TStep {
    const char* what;
    const char* header;
    bool firstBeside; // the .gch of the first step put back beside the header
    const char* use;
    bool hit; // the precompiled header comes out of the compiler cache
};

// A header changed one way, then, with the first .gch put back, another way (as a build
// folder meets it after a switch between commits or worktrees on one cache), then back
// to each earlier text.
const TStep kSteps[] = {
    {"the first text", kFirst, false, "#include \"probe.h\"\nint Use() { return probeZero; }\n", false},
    {"changed one way", kOneWay, false, "#include \"probe.h\"\nint Use() { return One(); }\n", false},
    {"the first .gch put back, changed another way", kOtherWay, true,
     "#include \"probe.h\"\nint Use() { return Two(); }\n", false},
    {"back to the one way", kOneWay, false, "#include \"probe.h\"\nint Use() { return One(); }\n", true},
    {"back to the first text", kFirst, false, "#include \"probe.h\"\nint Use() { return probeZero; }\n", true},
};

TEST_F(PrecompiledHeaderTest, BuiltFromTheHeadersAsTheyAreAndCachedByTheirText)
{
    const fs::path first = dir_ / "first.gch";
    for (const TStep& step : kSteps) {
        SCOPED_TRACE(step.what);
        dir_.Write("pch/probe.h", step.header);
        if (step.firstBeside)
            fs::copy_file(first, Pch(), fs::copy_options::overwrite_existing);
        const long hits = CompileHeader();
        ASSERT_TRUE(fs::exists(Pch()));
        if (!fs::exists(first))
            fs::copy_file(Pch(), first);
        if (!command_.ccache.empty()) {
            EXPECT_EQ(hits, step.hit ? 1 : 0);
        }
        const TRun use = CompileUse(step.use);
        EXPECT_EQ(use.status, 0) << use.output;
    }
}

// Every precompiled header of the build, the shared ones and any a target keeps of its
// own, is compiled through the launcher: one compiled without it is keyed in the cache
// on the .gch of an earlier build beside it, and a changed header comes out as it was.
TEST(PrecompiledHeaders, EveryOneIsCompiledThroughTheLauncher)
{
    const auto command = ReadPrecompileCommand();
    ASSERT_TRUE(command) << "the build folder names no way to compile a precompiled header";
    std::string launcher; // the command without the compiler at its end
    for (size_t i = 0; i + 1 < command->prefix.size(); ++i)
        launcher += (launcher.empty() ? "" : " ") + command->prefix[i];
    std::ifstream in(testing_support::BuildFile(PRECOMPILED_HEADER_TARGETS));
    ASSERT_TRUE(in) << "the build folder lists no targets with a precompiled header";
    int targets = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        ++targets;
        EXPECT_EQ(line.substr(tab + 1), launcher) << line.substr(0, tab);
    }
    EXPECT_GT(targets, 0);
}

} // namespace
