/*
 * Turns the "Sync" settings section into a TSyncEndpoints value, and supplies two calculations the
 * endpoints need: an HTTPS address from a host and port, and the doubling retry delay.
 * ReadSyncEndpoints first checks a process-wide override under a mutex and returns a copy of it
 * when one is set. Otherwise each key is read with the struct's own default as the fallback, and a
 * number outside its range also falls back. SetSyncEndpointsOverride replaces or clears that
 * override under the same lock.
 */
#include "sync/SyncSettings.h"

#include "platform/rtl/Utf.h"
#include "services/SettingsStorage.h"

#include <algorithm>
#include <mutex>

namespace kelbo {

namespace {

// Guards g_override; ReadSyncEndpoints and SetSyncEndpointsOverride both take it.
std::mutex g_overrideLock;
// When set, ReadSyncEndpoints returns it whole and reads nothing from the store.
std::optional<TSyncEndpoints> g_override;

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A host that cannot change what the address means: a name or IPv4 address of
// letters, digits, dots and hyphens, or an IPv6 address in brackets.
bool IsUsableHost(const std::string& host)
{
    // 253 characters is the longest DNS name in text form; empty or longer hosts are refused.
    if (host.empty() || host.size() > 253)
        return false;
    // Bracketed form needs at least one character inside the brackets and allows only hex digits,
    // colons and dots, so "[]" and "[::1" are refused.
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
        });
    }
    // A plain name may not start with a hyphen or a dot: "-x" and ".local" fail, while "a.b-c"
    // passes.
    return host.front() != '-' && host.front() != '.' && std::all_of(host.begin(), host.end(), IsHostChar);
}

std::string ReadText(const Settings::CSettingsStorage& s, const std::u16string& key, const std::string& fallback)
{
    // The store works in UTF-16, so the fallback is converted on the way in and the result on the
    // way out.
    return rtl::ToUtf8(s.ReadString(kSyncSection, key, rtl::FromUtf8(fallback)));
}

int ReadNumber(const Settings::CSettingsStorage& s, const std::u16string& key, int fallback, int low, int high)
{
    const int32_t value = s.ReadInteger(kSyncSection, key, fallback);
    // Out-of-range values yield the fallback, not a clamped value: port 70000 with range 1..65535
    // gives 443.
    return value < low || value > high ? fallback : value;
}

} // namespace

std::string TEndpoint::Url(const std::string& path) const
{
    // An empty result marks an unusable endpoint; the dialogs test Url(...).empty() to see whether
    // a service is set up.
    if (!IsUsableHost(host) || port < 1 || port > 65535)
        return {};
    std::string url = "https://" + host;
    if (port != 443)
        url += ":" + std::to_string(port);
    return url + "/" + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

int64_t TBackoff::DelayMs(int failures) const
{
    if (failures <= 0)
        return 0;
    // A non-positive firstMs is raised to 1 so that doubling can grow.
    int64_t delay = std::max(firstMs, 1);
    // Doubles up to failures-1 times and stops once maxMs is reached. With 5000 and 300000, 3
    // failures give 20000, and 8 failures stop at 320000 before the cap.
    for (int i = 1; i < failures && delay < maxMs; ++i)
        delay *= 2;
    // The cap is the larger of maxMs and firstMs, so a first delay set above the maximum is still
    // kept.
    return std::min<int64_t>(delay, std::max(maxMs, firstMs));
}

TSyncEndpoints ReadSyncEndpoints(const Settings::CSettingsStorage& s)
{
    {
        std::lock_guard<std::mutex> guard(g_overrideLock);
        if (g_override)
            return *g_override;
    }
    TSyncEndpoints e;
    // Both cloud hosts share one port key. Missing hosts read as empty, which makes Url empty, and
    // the cloud service then counts as not set up.
    const int cloudPort = ReadNumber(s, kKeyCloudPort, 443, 1, 65535);
    e.cloudAccount = {ReadText(s, kKeyCloudAccountHost, {}), cloudPort};
    e.cloudSync = {ReadText(s, kKeyCloudSyncHost, {}), cloudPort};
    const int dropboxPort = ReadNumber(s, kKeyDropboxPort, 443, 1, 65535);
    // Dropbox hosts fall back to the defaults of a freshly built TSyncEndpoints, so only keys
    // present in the store change them.
    e.dropboxApi = {ReadText(s, kKeyDropboxApiHost, e.dropboxApi.host), dropboxPort};
    e.dropboxContent = {ReadText(s, kKeyDropboxContentHost, e.dropboxContent.host), dropboxPort};
    e.dropboxNotify = {ReadText(s, kKeyDropboxNotifyHost, e.dropboxNotify.host), dropboxPort};
    e.dropboxWeb = {ReadText(s, kKeyDropboxWebHost, e.dropboxWeb.host), dropboxPort};
    e.dropboxAppKey = ReadText(s, kKeyDropboxAppKey, {});
    e.dropboxAppSecret = ReadText(s, kKeyDropboxAppSecret, {});
    e.connectTimeoutMs = ReadNumber(s, kKeySyncConnectTimeout, e.connectTimeoutMs, 100, 600000);
    e.idleTimeoutMs = ReadNumber(s, kKeySyncIdleTimeout, e.idleTimeoutMs, 100, 3600000);
    e.longPollTimeoutMs = ReadNumber(s, kKeySyncLongPollTimeout, e.longPollTimeoutMs, 100, 3600000);
    e.backoff.firstMs = ReadNumber(s, kKeySyncBackoffFirst, e.backoff.firstMs, 1, 3600000);
    e.backoff.maxMs = ReadNumber(s, kKeySyncBackoffMax, e.backoff.maxMs, 1, 86400000);
    return e;
}

TSyncEndpoints ReadSyncEndpoints() { return ReadSyncEndpoints(GetSettingsStorage()); }

void SetSyncEndpointsOverride(std::optional<TSyncEndpoints> endpoints)
{
    std::lock_guard<std::mutex> guard(g_overrideLock);
    g_override = std::move(endpoints);
}

} // namespace kelbo
