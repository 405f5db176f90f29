#pragma once
// An INI file with the semantics of the Windows profile functions: every read looks
// the value up in the file as it is now, every write updates the file before it
// returns (no cache), section and key names compare without letter case, and each
// single read or write is indivisible against reads and writes of other threads;
// a write is indivisible against the writes of other processes as well (an
// advisory lock on "<file>.lock" beside the file, which stays there). A copy stopped
// while it holds that lock (a debugger, a suspended job) costs one wait of 10 seconds:
// the write then goes on without the lock, and the next ones try it once each until
// it is had again. Every write reads the file again right before it replaces it and
// takes in what another wrote meanwhile, so neither the writes without the lock nor
// the stopped copy, going on, write over another's values.
//
// Syntax: "[section]" lines, "key=value" lines, ";" comment lines; blanks around
// names and values are not part of them. A value that would lose blanks at its ends
// or that is itself wrapped in double quotes is written between double quotes,
// which the reader strips. Characters that the syntax cannot hold (line breaks and
// other control characters; "=" in keys; "]" in sections) are written as "\{hex}",
// and so is the backslash of a literal "\{", so every UTF-16 text comes back as it
// was written. The file is UTF-8 (unpaired surrogates in their three-byte form);
// a file that starts with a byte-order mark of UTF-16 or UTF-8 keeps it, and a file
// that is not UTF-8 is read in Windows-1252.
//
// Over an empty path the values live in memory only, for the life of the object.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

class TIniFile {
public:
    explicit TIniFile(std::filesystem::path path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    bool InMemory() const { return path_.empty(); }

    // The value, or nullopt when the section or the key is absent.
    std::optional<std::u16string> Read(std::u16string_view section, std::u16string_view key) const;
    std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultValue) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x"/"0X";
    // the default when the key is absent or the value is no 32-bit integer.
    int32_t ReadInteger(std::u16string_view section, std::u16string_view key, int32_t defaultValue) const;

    // Creates the file, the section and the key as needed; false when the file
    // cannot be written (it then keeps what it held).
    bool WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    bool WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value);

private:
    struct Document;
    std::filesystem::path path_;
    std::unique_ptr<Document> memory_; // the values of a store over an empty path
    // The last write found the lock kept by another holder for the whole wait (a copy
    // stopped in the middle of a write) and has not had it since.
    bool lockWaitedInVain_ = false;
};

// The integer reading of TIniFile::ReadInteger.
std::optional<int32_t> ParseIniInteger(std::u16string_view text);

} // namespace rtl
