#pragma once
// Shared set-up of the services tests: a temporary program folder in a portable
// mode, the log captured in memory, a fixed clock, and the environment variables
// that name the user's language restored afterwards.
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Folders.h"
#include "services/Localization.h"
#include "services/Logger.h"
#include "services/SettingsStorage.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace testing_support {

// Keeps the named environment variables and puts them back when it goes away.
class EnvironmentGuard {
public:
    EnvironmentGuard(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
    }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const char* name, const char* value) { ::setenv(name, value, 1); }
    void Unset(const char* name) { ::unsetenv(name); }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// The lines written to the log since the capture started, without markup.
class LogCapture {
public:
    LogCapture() { SetLogStream(&stream_); }
    ~LogCapture() { SetLogStream(nullptr); }
    std::u16string Text() const
    {
        std::u16string out;
        const auto& bytes = stream_.Data();
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            out += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        return out;
    }
    bool Contains(const std::u16string& text) const { return Text().find(text) != std::u16string::npos; }
    void Clear() { stream_.Clear(); }

private:
    rtl::TMemoryStream stream_;
};

// English names with German separators and dates, so tests never depend on the
// machine's locale.
inline rtl::TLocaleInfo TestLocale()
{
    rtl::TLocaleInfo info;
    info.format = rtl::InvariantFormatSettings();
    info.format.decimalSeparator = u',';
    info.format.thousandSeparator = u'.';
    info.format.shortDateFormat = u"dd.MM.yyyy";
    info.format.dateSeparator = u'.';
    info.firstDayOfWeek = 0;
    return info;
}

class ServicesTest : public ::testing::Test {
protected:
    ServicesTest()
        : env_({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    {
        env_.Set("LANGUAGE", "");
        env_.Set("LC_ALL", "C");
        SetProgramFolder(program_.Text());
        SetInstallMode(3);
    }
    ~ServicesTest() override
    {
        DestroySettingsStorage();
        DestroyLocalizationKit(u"");
        Localization::SetErrorReporter(nullptr);
        SetProgramFolder(u"");
        SetInstallMode(0);
    }

    // The process-wide store on "settings.ini" of the program folder.
    Settings::CSettingsStorage& Store()
    {
        if (!storage_) {
            DestroySettingsStorage();
            CreateSettingsStorage(program_.Text() + u"settings.ini");
            storage_ = &GetSettingsStorage();
        }
        return *storage_;
    }
    std::u16string Program() const { return program_.Text(); }

    FixedTime time_{2010, 1, 5, 10, 0, 0};
    TempDir program_;
    EnvironmentGuard env_;
    Settings::CSettingsStorage* storage_ = nullptr;
};

} // namespace testing_support
