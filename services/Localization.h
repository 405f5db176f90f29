#pragma once
// Translated texts. Every text is asked for by a numeric id together with its
// English text, which is the answer whenever no language file is loaded or the
// file lacks the id.
//
// Language files live in the folder "Lang" of the program folder, one text per
// line: the id in decimal digits, "=", the text in double quotes and ";". ";"
// starts a comment line; a backslash takes the next character literally. A file
// with a byte-order mark is UTF-16 (either order) or UTF-8, any other file is read
// in the ANSI code page (Windows-1252).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace Localization {

class CLocalizationKit {
public:
    // Builds the kit from a language file; a missing or unreadable file gives an
    // empty kit (an unreadable one is logged and reported).
    explicit CLocalizationKit(const std::u16string& path);
    ~CLocalizationKit();
    CLocalizationKit(const CLocalizationKit&) = delete;
    CLocalizationKit& operator=(const CLocalizationKit&) = delete;

    // The text of the id, else the English text (recorded as missing when not empty).
    // Safe to call from several threads at once.
    std::u16string GetText(uint32_t id, const std::u16string& english);
    // Writes the missing texts, "id = text" per line, UTF-16 LE with a mark and
    // CR LF line ends; false when the file cannot be written.
    bool SaveMissingTexts(const std::u16string& path) const;

    size_t TextCount() const { return texts_.size(); }
    std::map<uint32_t, std::u16string> MissingTexts() const;

private:
    void Parse(const std::u16string& text);

    std::map<uint32_t, std::u16string> texts_; // fixed after construction
    std::map<uint32_t, std::u16string> missing_;
    mutable std::mutex missingLock_;
};

// The text of a language file's bytes: decoded by its byte-order mark, else as
// ANSI; a UTF-8 file that is not valid UTF-8 gives no text; a NUL ends the text.
std::u16string DecodeLanguageFile(const std::string& bytes);

// Receives the message of a language file that exists but cannot be read (the
// main window shows it in a message box). None by default.
void SetErrorReporter(std::function<void(const std::u16string&)> reporter);

// The language file of a Windows interface language id ("German.txt"), or an empty
// text for languages that keep English.
std::u16string LanguageFileOf(uint16_t languageId);

} // namespace Localization

// Replaces the process-wide kit by one built from the file.
void CreateLocalizationKit(const std::u16string& path);
// The text of the id in the current language, or the English text. Safe from any
// thread, also while the main thread replaces the kit.
std::u16string Translate(uint32_t id, const std::u16string& english);
// Deletes the process-wide kit, first writing its missing texts to the dump path
// when that is not empty. False, with the kit kept, when that file cannot be
// written.
bool DestroyLocalizationKit(const std::u16string& dumpPath);
// The Windows language id of the user-interface language (from the Linux locale),
// 0 when there is none.
uint16_t GetUserUiLanguage();
