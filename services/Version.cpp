/*
 * Gives the version from the numbers the build defines and turns it into dotted text; every
 * formatter goes through GetVersionInfo and FormatVersion.
 */
#include "services/Version.h"
#include "platform/rtl/Text.h"

#ifndef KELBO_VERSION_MAJOR
#define KELBO_VERSION_MAJOR 0
#define KELBO_VERSION_MINOR 0
#define KELBO_VERSION_RELEASE 0
#endif
#ifndef KELBO_BUILD_NUMBER
#define KELBO_BUILD_NUMBER 0
#endif

TVersionInfo GetVersionInfo()
{
    return TVersionInfo{KELBO_VERSION_MAJOR, KELBO_VERSION_MINOR, KELBO_VERSION_RELEASE, KELBO_BUILD_NUMBER};
}

std::u16string FormatVersion(const TVersionInfo& v, bool withReleaseAndBuild)
{
    std::u16string text = rtl::UIntToText(v.major) + u"." + rtl::UIntToText(v.minor);
    if (withReleaseAndBuild)
        text += u"." + rtl::UIntToText(v.release) + u"." + rtl::UIntToText(v.build);
    return text;
}

std::u16string GetVersionString(bool withReleaseAndBuild) { return FormatVersion(GetVersionInfo(), withReleaseAndBuild); }

std::u16string GetBuildNumber() { return rtl::UIntToText(GetVersionInfo().build); }
