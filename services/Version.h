#pragma once
// The program's version, fixed when it is built: major, minor, release and build.
#include <cstdint>
#include <string>

struct TVersionInfo {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t release = 0;
    uint16_t build = 0;
};

TVersionInfo GetVersionInfo();
// "major.minor", or "major.minor.release.build" when asked.
std::u16string FormatVersion(const TVersionInfo& version, bool withReleaseAndBuild);
std::u16string GetVersionString(bool withReleaseAndBuild);
std::u16string GetBuildNumber();
// The application's name, the title of its windows and message boxes.
inline const std::u16string kApplicationTitle = u"Kelbo Finance";
