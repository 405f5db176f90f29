/*
 * Tests the localization kit, which loads numbered texts from a language file and returns them by
 * id, falling back to a default the caller passes. The cases cover the line grammar, byte-order
 * marks and line breaks, duplicate ids, the recording and saving of texts that were asked for but
 * missing, and reporting of unreadable files. Translate goes through the kit made by
 * CreateLocalizationKit until DestroyLocalizationKit saves that kit's misses and removes it. The
 * settings storage chooses the language file name and restricts it to the Lang folder.
 */
#include "services/Localization.h"
#include "ServicesFixture.h"

using Localization::CLocalizationKit;
using testing_support::LogCapture;

namespace {

class LocalizationKit : public testing_support::ServicesTest {
protected:
    // A kit over a UTF-8 file (with mark) holding the lines.
    std::unique_ptr<CLocalizationKit> KitOf(const std::string& lines)
    {
        program_.Write("Lang/Test.txt", "\xEF\xBB\xBF" + lines);
        return std::make_unique<CLocalizationKit>(Program() + u"Lang/Test.txt");
    }
    static std::string Utf16(const std::u16string& text, bool bigEndian)
    {
        std::string out;
        for (char16_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        }
        return out;
    }
};

} // namespace

TEST_F(LocalizationKit, LineGrammar)
{
    // The id is built from the ASCII digits before the first "=" and any other characters there
    // are skipped, so "a1b2-c3" gives 123. A value above 2147483647, or no digits at all, gives 0.
    // Surrounding quotes are removed, a backslash keeps the character after it, and a line whose
    // first non-blank character is ";" holds no text.
    struct Case {
        const char* line;
        uint32_t id;
        const char16_t* text; // nullptr: the id has no text
    } cases[] = {
        {"1005 = \"Accounts\";", 1005, u"Accounts"},
        {"1005 = Accounts;", 1005, u"Accounts"},
        {"1005 = \"Accounts\"", 1005, u"Accounts"},
        {"1005=\"Accounts\";", 1005, u"Accounts"},
        {"  \t1005 = \"Accounts\";  ", 1005, u"Accounts"},
        {"1005 = \"Accounts\" ;", 1005, u"Accounts\" "},   // the blank keeps the quote
        {"1005 = \"  padded  \";", 1005, u"  padded  "},
        {"1005 = \"say \\\"hi\\\"\";", 1005, u"say \"hi\""},
        {"1005 = \"lone \\\";", 1005, u"lone "},             // escaped quote before ";" is lost
        {"1005 = \"back\\\\slash\\n\";", 1005, u"back\\slashn"},
        {"1005 = \"ends with backslash\\", 1005, u"ends with backslash"},
        {"a1b2-c3 = \"letters ignored\";", 123, u"letters ignored"},
        {"2002", 2002, u""},                                 // no "=": an empty text
        {"2003 = \"x = y; z\";", 2003, u"x = y; z"},
        {"2147483647 = \"largest\";", 2147483647, u"largest"},
        {"2147483648 = \"too large\";", 0, u"too large"},
        {"\xD9\xA1\xD9\xA2 = \"Arabic digits\";", 0, u"Arabic digits"},
        {"= \"no digits\";", 0, u"no digits"},
        {"; 3000 = \"comment\";", 3000, nullptr},
        {"   ; 3001 = \"comment after blanks\";", 3001, nullptr},
    };
    for (const Case& c : cases) {
        auto kit = KitOf(std::string(c.line) + "\r\n");
        if (c.text) {
            EXPECT_EQ(kit->TextCount(), 1u) << c.line;
            EXPECT_EQ(kit->GetText(c.id, u"missing"), c.text) << c.line;
        } else {
            EXPECT_EQ(kit->TextCount(), 0u) << c.line;
        }
    }
    // A semicolon after the id does not start a comment; only one at the start of the line does.
    auto kit = KitOf("4000 ; = \"semicolon after the id\";\n");
    EXPECT_EQ(kit->GetText(4000, u"x"), u"semicolon after the id");
}

TEST_F(LocalizationKit, EncodingsAndLineBreaks)
{
    // CRLF, a lone CR, LF and an empty line all separate texts, and the last text needs no break
    // after it.
    const std::u16string lines = u"1 = \"Grüße\";\r\n2 = \"Ключи\";\r3 = \"日本\";\n\n4 = \"last\"";
    const std::string utf8 = rtl::ToUtf8(lines);
    // An invalid UTF-8 sequence anywhere drops the whole file rather than one line, while a NUL
    // keeps only the texts before it.
    struct Case {
        const char* name;
        std::string bytes;
        size_t count;
    } cases[] = {
        {"UTF-16 LE", "\xFF\xFE" + Utf16(lines, false), 4},
        {"UTF-16 BE", "\xFE\xFF" + Utf16(lines, true), 4},
        {"UTF-8", "\xEF\xBB\xBF" + utf8, 4},
        {"UTF-8 invalid", "\xEF\xBB\xBF" "1 = \"a\";\n2 = \"\xC3\x28\";\n", 0},
        {"empty", "", 0},
        {"mark alone", "\xFF\xFE", 0},
        {"NUL ends the text", "\xEF\xBB\xBF" "1 = \"a\";\n" + std::string(1, '\0') + "2 = \"b\";\n", 1},
    };
    for (const Case& c : cases) {
        program_.Write("Lang/Enc.txt", c.bytes);
        CLocalizationKit kit(Program() + u"Lang/Enc.txt");
        EXPECT_EQ(kit.TextCount(), c.count) << c.name;
        if (c.count == 4) {
            EXPECT_EQ(kit.GetText(1, u""), u"Grüße") << c.name;
            EXPECT_EQ(kit.GetText(2, u""), u"Ключи") << c.name;
            EXPECT_EQ(kit.GetText(3, u""), u"日本") << c.name;
            EXPECT_EQ(kit.GetText(4, u""), u"last") << c.name;
        }
    }
    // Without a mark: the ANSI code page.
    program_.Write("Lang/Ansi.txt", "1 = \"Gr\xFC\xDF" "e \x80\";\n");
    CLocalizationKit ansi(Program() + u"Lang/Ansi.txt");
    EXPECT_EQ(ansi.GetText(1, u""), u"Grüße €");
}

TEST_F(LocalizationKit, DuplicateIdsAreLoggedAndTheLastWins)
{
    LogCapture log;
    // The duplicate is logged with its id and a line position, and the kit's startup line is
    // logged as well.
    auto kit = KitOf("; header\n10 = \"first\";\n\n10 = \"second\";\n");
    EXPECT_EQ(kit->GetText(10, u""), u"second");
    EXPECT_TRUE(log.Contains(u"[LocKit] Dublicate ID = 10 in string 3"));
    EXPECT_TRUE(log.Contains(u"LocalizationKit v1.0 initialized"));
}

TEST_F(LocalizationKit, MissingTextsAreRecordedAndWritten)
{
    // GetText returns the file's text whenever the id is present, even an empty one. Otherwise it
    // returns the default and records the id with it, and a later default replaces an earlier one.
    // An empty default is not recorded.
    auto kit = KitOf("1 = \"one\";\n5 = \"\";\n");
    EXPECT_EQ(kit->GetText(1, u"One"), u"one");
    EXPECT_EQ(kit->GetText(5, u"Five"), u""); // an empty text in the file counts
    EXPECT_EQ(kit->GetText(9, u"Nine"), u"Nine");
    EXPECT_EQ(kit->GetText(9, u"Nine again"), u"Nine again");
    EXPECT_EQ(kit->GetText(7, u""), u""); // not recorded
    EXPECT_EQ(kit->GetText(3, u"Three"), u"Three");
    ASSERT_TRUE(kit->SaveMissingTexts(Program() + u"missing.txt"));
    // The saved list is UTF-16 LE with a mark and holds one "id = text" line per id, ended by
    // CRLF, in ascending id order: 3 comes before 9 although 9 was asked for first.
    EXPECT_EQ(program_.Read("missing.txt"), "\xFF\xFE" + Utf16(u"3 = Three\r\n9 = Nine again\r\n", false));
    EXPECT_FALSE(kit->SaveMissingTexts(Program() + u"no/such/folder/missing.txt"));

    // A kit over an absent file still saves, writing only the mark.
    CLocalizationKit empty(Program() + u"Lang/None.txt");
    ASSERT_TRUE(empty.SaveMissingTexts(Program() + u"empty.txt"));
    EXPECT_EQ(program_.Read("empty.txt"), "\xFF\xFE");
}

TEST_F(LocalizationKit, AnUnreadableFileIsReportedOnce)
{
    LogCapture log;
    std::vector<std::u16string> reported;
    Localization::SetErrorReporter([&](const std::u16string& m) { reported.push_back(m); });
    std::filesystem::create_symlink("/proc/self/mem", program_ / "Broken.txt");
    CLocalizationKit kit(Program() + u"Broken.txt");
    EXPECT_EQ(kit.TextCount(), 0u);
    // The reporter receives the failure exactly once, and the same message is logged with a
    // prefix.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(log.Contains(u"[LocalizationKit] " + reported[0]));
    // No file, or a folder: an empty kit and no report.
    CLocalizationKit none(Program() + u"Absent.txt");
    CLocalizationKit folder(Program());
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(LocalizationKit, TranslateBeforeDuringAndAfterAKit)
{
    EXPECT_EQ(Translate(1107, u"Version mismatch."), u"Version mismatch.");
    program_.Write("Lang/German.txt", "\xEF\xBB\xBF" "1107 = \"Versionskonflikt.\";\n");
    // Once a kit exists, Translate answers from it and records misses such as id 2.
    CreateLocalizationKit(Program() + u"Lang/German.txt");
    EXPECT_EQ(Translate(1107, u"Version mismatch."), u"Versionskonflikt.");
    EXPECT_EQ(Translate(2, u"Other"), u"Other");
    EXPECT_FALSE(DestroyLocalizationKit(Program() + u"no/folder/dump.txt")); // the kit stays
    EXPECT_EQ(Translate(1107, u"x"), u"Versionskonflikt.");
    // A successful destroy writes only the miss for id 2, since 1107 was found, and Translate
    // returns defaults again. With no kit left, destroying with an empty path still returns true.
    ASSERT_TRUE(DestroyLocalizationKit(Program() + u"dump.txt"));
    EXPECT_EQ(program_.Read("dump.txt"), "\xFF\xFE" + Utf16(u"2 = Other\r\n", false));
    EXPECT_EQ(Translate(1107, u"Version mismatch."), u"Version mismatch.");
    EXPECT_TRUE(DestroyLocalizationKit(u""));
}

TEST_F(LocalizationKit, LanguageFileChosenByTheInterfaceLanguage)
{
    // Empty files are enough because only their presence matters. LC_ALL picks the language: a
    // region-specific file is used when it exists, then the plain language file, and English.txt
    // when neither exists.
    program_.Write("Lang/German.txt", "");
    program_.Write("Lang/Spanish (Mexico).txt", "");
    struct Case {
        const char* language;
        const char16_t* expected;
    } cases[] = {
        {"de_DE.UTF-8", u"Lang\\German.txt"},
        {"de_AT", u"Lang\\German.txt"},
        {"es_MX", u"Lang\\Spanish (Mexico).txt"},
        {"fr_FR", u"Lang\\English.txt"}, // listed, but French.txt is not there
        {"en_US", u"Lang\\English.txt"},
        {"C", u"Lang\\English.txt"},
    };
    for (const Case& c : cases) {
        env_.Set("LC_ALL", c.language);
        Settings::CSettingsStorage s(u"", testing_support::TestLocale());
        EXPECT_EQ(s.GetLocaleFileName(), c.expected) << c.language;
        // The chosen name is stored under Main/LocaleFileName with a backslash separator.
        EXPECT_EQ(s.ReadString(u"Main", u"LocaleFileName", u""), c.expected) << c.language;
        // Once stored, the name stays whatever the language.
        env_.Set("LC_ALL", "C");
        EXPECT_EQ(s.GetLocaleFileName(), c.expected) << c.language;
    }
    env_.Set("LANGUAGE", "ru_RU:en");
    EXPECT_EQ(GetUserUiLanguage(), 1049);
}

TEST_F(LocalizationKit, AStoredNameCanOnlyNameAFileInsideLang)
{
    // A stored name is kept only when it is Lang, one slash of either kind, and a plain file name.
    // A name with "..", an absolute path, another folder, a subfolder or no file name becomes
    // Lang\English.txt, whether or not the file exists.
    struct Case {
        const char16_t* stored;
        bool kept;
    } cases[] = {
        {u"Lang\\German.txt", true},
        {u"Lang/German.txt", true},
        {u"Lang\\Missing.txt", true}, // kept even when the file is gone (English texts then)
        {u"..\\..\\etc\\passwd", false},
        {u"Lang\\..\\..\\secret.txt", false},
        {u"Lang/../x.txt", false},
        {u"/etc/passwd", false},
        {u"Lang\\", false},
        {u"Lang\\..", false},
        {u"Other\\German.txt", false},
        {u"German.txt", false},
        {u"Lang\\sub\\x.txt", false},
    };
    for (const Case& c : cases) {
        Settings::CSettingsStorage s(u"", testing_support::TestLocale());
        s.WriteString(u"Main", u"LocaleFileName", c.stored);
        const std::u16string name = s.GetLocaleFileName();
        EXPECT_EQ(name, c.kept ? std::u16string(c.stored) : u"Lang\\English.txt");
        EXPECT_EQ(s.GetLocaleFilePath().rfind(Program() + u"Lang/", 0), 0u);
        // SetLocaleFileName applies the same rule and reports whether it accepted the name.
        EXPECT_EQ(s.SetLocaleFileName(c.stored), c.kept);
    }
}

TEST(LanguageTable, FilesOfLanguageIds)
{
    // Ids map to file names under Lang. Several ids can share one file, and an id with no file
    // gives an empty name.
    struct Case {
        uint16_t id;
        const char16_t* file;
    } cases[] = {
        {1031, u"German.txt"},      {3082, u"Spanish.txt"}, {2058, u"Spanish (Mexico).txt"},
        {21514, u""},               {1028, u"Chinese (simplified).txt"}, {1046, u"Portuguese.txt"},
        {2070, u"Portuguese.txt"},  {1033, u""},            {0, u""},    {16385, u"Arabic.txt"},
        {1097, u"Tamil.txt"},       {3098, u"Serbian.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localization::LanguageFileOf(c.id), c.file) << c.id;
}
