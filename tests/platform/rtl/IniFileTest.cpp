#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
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
