#include "platform/rtl/IniFile.h"
#include "platform/rtl/TestHooks.h"
#include "platform/rtl/Text.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

using rtl::TIniFile;
using testing_support::TempDir;

TEST(IniFile, ReadsSectionsAndKeysWithoutLetterCase)
{
    TempDir dir;
    dir.Write("s.ini",
              "; a comment\n"
              "[Main]\n"
              "  FontSize = 12  \n"
              "Name=Kelbo Finance\n"
              "Empty=\n"
              "NoEquals\n"
              "[main]\n"
              "FontSize=99\n"
              "[Other]\r\n"
              "Key=\"  quoted  \"\r\n");
    TIniFile ini(dir / "s.ini");
    EXPECT_EQ(ini.ReadInteger(u"MAIN", u"fontsize", 0), 12); // the first section of a name counts
    EXPECT_EQ(ini.ReadString(u"main", u"NAME", u"x"), u"Kelbo Finance");
    EXPECT_EQ(ini.ReadString(u"Main", u"Empty", u"default"), u"");
    EXPECT_EQ(ini.ReadString(u"Main", u"NoEquals", u"default"), u"default");
    EXPECT_EQ(ini.ReadString(u"Main", u"Missing", u"default"), u"default");
    EXPECT_EQ(ini.ReadString(u"Nowhere", u"Name", u"default"), u"default");
    EXPECT_EQ(ini.ReadString(u"Other", u"Key", u""), u"  quoted  ");
}

TEST(IniFile, IntegerReadingTable)
{
    struct Case {
        const char16_t* text;
        int32_t expected; // the default 7 when the text is no integer
    } cases[] = {
        {u"42", 42},         {u"-42", -42},        {u"+5", 5},           {u"  17  ", 17},
        {u"$FF", 255},       {u"$ff", 255},        {u"0x1A", 26},        {u"0X1a", 26},
        {u"$FFFFFFFF", -1},  {u"$80000000", INT32_MIN},                  {u"2147483647", INT32_MAX},
        {u"-2147483648", INT32_MIN},               {u"2147483648", 7},   {u"$100000000", 7},
        {u"0x", 7},          {u"$", 7},            {u"12abc", 7},        {u"1.5", 7},
        {u"", 7},            {u"-", 7},            {u"x12", 7},          {u"0x-1", 7},
        {u"00012", 12},      {u"\uFF11", 7},
    };
    TempDir dir;
    TIniFile ini(dir / "i.ini");
    for (const Case& c : cases) {
        ASSERT_TRUE(ini.WriteString(u"S", u"K", c.text));
        EXPECT_EQ(ini.ReadInteger(u"S", u"K", 7), c.expected) << rtl::ParseIniInteger(c.text).has_value();
    }
    EXPECT_EQ(ini.ReadInteger(u"S", u"Absent", -3), -3);
}

TEST(IniFile, EveryTextRoundTrips)
{
    const std::u16string texts[] = {
        u"",
        u"plain",
        u"  leading and trailing  ",
        u"\"quoted\"",
        u"\"",
        u"a=b;c[d]",
        u"Lang\\English.txt",
        u"C:\\{3F2504E0}\\x",
        u"tab\there",
        u"line\r\nbreak\nand\rmore",
        u"\u0001\u001f\u007f",
        u"Grüße € 日本語 \U0001F600",
        u"lone \xD800 high and \xDC00 low",
        u"\\{41}",
        u"ends with backslash\\",
        std::u16string(5000, u'x'), // no value is cut at 2047 characters
    };
    TempDir dir;
    for (bool inMemory : {false, true}) {
        TIniFile ini(inMemory ? std::filesystem::path() : dir / "r.ini");
        int n = 0;
        for (const auto& t : texts) {
            const std::u16string key = u"Key" + std::u16string(1, static_cast<char16_t>(u'A' + n++));
            ASSERT_TRUE(ini.WriteString(u"Section", key, t));
            EXPECT_EQ(ini.ReadString(u"Section", key, u"?"), t) << "key " << n;
        }
        // Every value is still there after all the writes.
        n = 0;
        for (const auto& t : texts) {
            const std::u16string key = u"Key" + std::u16string(1, static_cast<char16_t>(u'A' + n++));
            EXPECT_EQ(ini.ReadString(u"section", key, u"?"), t);
        }
    }
}

TEST(IniFile, NamesThatTheSyntaxCannotHoldRoundTrip)
{
    TempDir dir;
    TIniFile ini(dir / "n.ini");
    const std::u16string sections[] = {u"a]b", u" padded ", u"Семья", u"12345678901234567890"};
    const std::u16string keys[] = {u"BackupFile_a=b.kbf", u";comment", u"[bracket", u" pad ", u"new\nline", u"Ключ"};
    for (const auto& s : sections) {
        for (const auto& k : keys)
            ASSERT_TRUE(ini.WriteString(s, k, s + k));
    }
    for (const auto& s : sections) {
        for (const auto& k : keys)
            EXPECT_EQ(ini.ReadString(s, k, u"?"), s + k);
    }
    // Cyrillic names compare without letter case as well.
    EXPECT_EQ(ini.ReadString(u"СЕМЬЯ", u"ключ", u"?"), u"СемьяКлюч");
}

TEST(IniFile, WritesAreInTheFileWhenTheCallReturns)
{
    TempDir dir;
    TIniFile a(dir / "w.ini"), b(dir / "w.ini");
    ASSERT_TRUE(a.WriteInteger(u"Main", u"LaunchCount", 1));
    EXPECT_EQ(b.ReadInteger(u"Main", u"LaunchCount", 0), 1);
    ASSERT_TRUE(b.WriteInteger(u"main", u"launchcount", 2));
    EXPECT_EQ(a.ReadInteger(u"Main", u"LaunchCount", 0), 2);
    // A replaced key keeps its place; a new key joins its section; comments stay.
    dir.Write("w.ini", "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(a.WriteString(u"A", u"z", u"3"));
    ASSERT_TRUE(a.WriteString(u"B", u"Y", u"4"));
    ASSERT_TRUE(a.WriteString(u"C", u"w", u"5"));
    EXPECT_EQ(dir.Read("w.ini"), "; keep me\n[A]\nx=1\nz=3\n\n[B]\nY=4\n\n[C]\nw=5\n");
}

// Two copies of the program write one settings file at the same moment (both
// closing): each value either of them wrote is in the file afterwards.
TEST(IniFile, TwoProcessesWritingOneFileLoseNoValue)
{
    TempDir dir;
    constexpr int kKeys = 100;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            TIniFile ini(dir / "s.ini");
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = ini.WriteInteger(u"Main", u"Copy" + rtl::IntToText(k) + u"_" + rtl::IntToText(i), i) && ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TIniFile ini(dir / "s.ini");
    int lost = 0;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kKeys; ++i)
            lost += ini.ReadInteger(u"Main", u"Copy" + rtl::IntToText(k) + u"_" + rtl::IntToText(i), -1) != i;
    EXPECT_EQ(lost, 0) << "of " << 2 * kKeys;
}

namespace {

// Another copy of the program in the middle of a write of the settings file (its
// value "Holder"/"<name>"), holding the file's lock there.
class THolder {
public:
    enum class Kind {
        Stopped,  // stopped there (a debugger, a suspended job) until Resume
        Released, // going on when told (Release), as a copy that holds it briefly
        Dies,     // ending there (killed), which gives the lock up
    };

    // Returns once the holder holds the lock (when stopped, once it is stopped; when
    // dying, once it has died holding it).
    THolder(const std::filesystem::path& ini, Kind kind, const std::u16string& name) : kind_(kind)
    {
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            rtl::hooks::SetFileLockPause(nullptr);
            rtl::hooks::SetInsideIniWrite([&] {
                char c = 'r';
                if (::write(ready[1], &c, 1) != 1)
                    ::_exit(4);
                switch (kind) {
                case Kind::Stopped: ::raise(SIGSTOP); break;
                case Kind::Released:
                    if (::read(go[0], &c, 1) != 1)
                        ::_exit(5);
                    break;
                case Kind::Dies: ::_exit(3);
                }
            });
            TIniFile file(ini);
            ::_exit(file.WriteString(u"Holder", name, u"1") ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char c = 0;
        held_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        if (held_ && kind == Kind::Stopped) {
            int status = 0;
            held_ = ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
        }
        if (held_ && kind == Kind::Dies)
            End();
    }
    ~THolder()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (go_ >= 0)
            ::close(go_);
    }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

    bool Held() const { return held_; }
    // Lets a released holder go on, or a stopped one continue, and waits until it
    // has ended; its exit code (-1 when it did not exit).
    int GoOnAndEnd()
    {
        if (ended_)
            return exitCode_;
        if (kind_ == Kind::Released && go_ >= 0) {
            const char c = 'g';
            if (::write(go_, &c, 1) != 1)
                return -1;
        }
        if (kind_ == Kind::Stopped)
            ::kill(pid_, SIGCONT);
        End();
        return exitCode_;
    }

private:
    void End()
    {
        int status = 0;
        ended_ = ::waitpid(pid_, &status, 0) == pid_;
        exitCode_ = ended_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Kind kind_;
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
    bool ended_ = false;
    int exitCode_ = -1;
};

// The pauses of the lock waits, counted instead of waited (a test never times).
class TCountedPauses {
public:
    TCountedPauses()
    {
        rtl::hooks::SetFileLockPause([this](int) {
            ++count_;
            if (onFirst_) {
                auto first = std::move(onFirst_);
                onFirst_ = nullptr;
                first();
            }
        });
    }
    ~TCountedPauses() { rtl::hooks::SetFileLockPause(nullptr); }
    TCountedPauses(const TCountedPauses&) = delete;
    TCountedPauses& operator=(const TCountedPauses&) = delete;

    // The pauses since the last call.
    int Take() { return std::exchange(count_, 0); }
    // Runs once at the next pause (a holder told to go on while this copy waits).
    void AtNextPause(std::function<void()> step) { onFirst_ = std::move(step); }

private:
    int count_ = 0;
    std::function<void()> onFirst_;
};

} // namespace

// Another copy holds the settings file's lock in the middle of a write while this
// copy writes three values: stopped there, holding it briefly, dying there, or no
// holder at all. A stopped holder costs one whole wait, not one per value; every
// value of both copies is in the file afterwards (the stopped copy, going on, takes
// in what was written meanwhile); once this copy has the lock again it waits for
// the next holder as before.
TEST(IniFile, AWriterHoldingTheLockCostsOneWaitAtMost)
{
    enum class Waits { None, Once, Whole };
    const struct {
        const char* holder;
        std::optional<THolder::Kind> kind;
        Waits waits[3]; // the lock waits of this copy's three writes
        bool holderValue; // the holder's value is in the file afterwards
    } cases[] = {
        {"no holder", std::nullopt, {Waits::None, Waits::None, Waits::None}, false},
        {"a holder that goes on", THolder::Kind::Released, {Waits::Once, Waits::None, Waits::None}, true},
        {"a holder that dies", THolder::Kind::Dies, {Waits::None, Waits::None, Waits::None}, false},
        {"a stopped holder", THolder::Kind::Stopped, {Waits::Whole, Waits::None, Waits::None}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        TempDir dir;
        const auto path = dir / "kelbo.ini";
        dir.Write("kelbo.ini", "[Main]\nLaunchCount=4\n");
        TIniFile ini(path);
        TCountedPauses pauses;
        std::optional<THolder> holder;
        if (c.kind) {
            holder.emplace(path, *c.kind, u"First");
            ASSERT_TRUE(holder->Held());
            if (*c.kind == THolder::Kind::Released)
                pauses.AtNextPause([&] { EXPECT_EQ(holder->GoOnAndEnd(), 0); });
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(ini.WriteInteger(u"Main", u"Value" + rtl::IntToText(i), i));
            // In the file when the call returns, for every reader.
            EXPECT_EQ(TIniFile(path).ReadInteger(u"Main", u"Value" + rtl::IntToText(i), -1), i);
            const int waited = pauses.Take();
            switch (c.waits[i]) {
            case Waits::None: EXPECT_EQ(waited, 0); break;
            case Waits::Once: EXPECT_EQ(waited, 1); break;
            case Waits::Whole: EXPECT_GT(waited, 1); break;
            }
        }
        if (holder) {
            EXPECT_EQ(holder->GoOnAndEnd(), *c.kind == THolder::Kind::Dies ? 3 : 0);
        }
        // With the lock free this copy has it again, and then waits for a holder as
        // before instead of writing beside it.
        ASSERT_TRUE(ini.WriteInteger(u"Main", u"Value3", 3));
        EXPECT_EQ(pauses.Take(), 0);
        THolder next(path, THolder::Kind::Released, u"Next");
        ASSERT_TRUE(next.Held());
        pauses.AtNextPause([&] { EXPECT_EQ(next.GoOnAndEnd(), 0); });
        ASSERT_TRUE(ini.WriteInteger(u"Main", u"Value4", 4));
        EXPECT_EQ(pauses.Take(), 1);

        TIniFile after(path);
        EXPECT_EQ(after.ReadInteger(u"Main", u"LaunchCount", -1), 4);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(after.ReadInteger(u"Main", u"Value" + rtl::IntToText(i), -1), i) << i;
        EXPECT_EQ(after.ReadInteger(u"Holder", u"First", 0), c.holderValue ? 1 : 0);
        EXPECT_EQ(after.ReadInteger(u"Holder", u"Next", 0), 1);
    }
}

TEST(IniFile, KeepsTheEncodingOfAnExistingFile)
{
    TempDir dir;
    // UTF-16 LE with a mark, as Windows writes Unicode profile files.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Main]\r\nName=\xE9t\xE9\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    dir.Write("u16.ini", utf16);
    TIniFile ini(dir / "u16.ini");
    EXPECT_EQ(ini.ReadString(u"Main", u"Name", u""), u"\u00E9t\u00E9");
    ASSERT_TRUE(ini.WriteString(u"Main", u"Other", u"€"));
    const std::string bytes = dir.Read("u16.ini");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(ini.ReadString(u"Main", u"Other", u""), u"€");
    EXPECT_EQ(ini.ReadString(u"Main", u"Name", u""), u"\u00E9t\u00E9");

    // A file that is not UTF-8 is read in Windows-1252.
    dir.Write("ansi.ini", "[Main]\nName=Gr\xFC\xDF" "e \x80\n");
    TIniFile ansi(dir / "ansi.ini");
    EXPECT_EQ(ansi.ReadString(u"Main", u"Name", u""), u"Grüße €");
}

TEST(IniFile, AFailedWriteReportsAndKeepsTheFile)
{
    TempDir dir;
    TIniFile missingFolder(dir / "no" / "such" / "folder.ini");
    EXPECT_FALSE(missingFolder.WriteString(u"A", u"b", u"c"));
    EXPECT_EQ(missingFolder.ReadString(u"A", u"b", u"default"), u"default");

    TIniFile folderItself(dir.Path());
    EXPECT_FALSE(folderItself.WriteString(u"A", u"b", u"c"));
}

TEST(IniFile, AStoreOverAnEmptyPathKeepsValuesInMemory)
{
    TIniFile a{std::filesystem::path()}, b{std::filesystem::path()};
    EXPECT_TRUE(a.InMemory());
    ASSERT_TRUE(a.WriteInteger(u"Main", u"x", 5));
    EXPECT_EQ(a.ReadInteger(u"MAIN", u"X", 0), 5);
    EXPECT_EQ(b.ReadInteger(u"Main", u"x", 0), 0); // each store has its own values
}
