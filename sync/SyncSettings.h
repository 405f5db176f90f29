#pragma once
// Where the synchronisation services live and how patiently they are asked: host
// names, ports, the Dropbox application key (and secret, when one is configured),
// time-outs and the back-off after failures. All of it comes from the settings
// store (section "Sync"); nothing is built in. Tests put their own values in place
// with SetSyncEndpointsOverride.
#include <cstdint>
#include <optional>
#include <string>

namespace Settings {
class CSettingsStorage;
}

namespace kelbo {

// Settings section and keys.
inline const std::u16string kSyncSection = u"Sync";
inline const std::u16string kKeyCloudAccountHost = u"CloudAccountHost";
inline const std::u16string kKeyCloudSyncHost = u"CloudSyncHost";
inline const std::u16string kKeyCloudPort = u"CloudPort";
inline const std::u16string kKeyDropboxApiHost = u"DropboxApiHost";
inline const std::u16string kKeyDropboxContentHost = u"DropboxContentHost";
inline const std::u16string kKeyDropboxNotifyHost = u"DropboxNotifyHost";
inline const std::u16string kKeyDropboxWebHost = u"DropboxWebHost";
inline const std::u16string kKeyDropboxPort = u"DropboxPort";
inline const std::u16string kKeyDropboxAppKey = u"DropboxAppKey";
inline const std::u16string kKeyDropboxAppSecret = u"DropboxAppSecret";
inline const std::u16string kKeySyncConnectTimeout = u"ConnectTimeoutMs";
inline const std::u16string kKeySyncIdleTimeout = u"IdleTimeoutMs";
inline const std::u16string kKeySyncLongPollTimeout = u"LongPollTimeoutMs";
inline const std::u16string kKeySyncBackoffFirst = u"RetryFirstDelayMs";
inline const std::u16string kKeySyncBackoffMax = u"RetryMaxDelayMs";

// One host of a service.
struct TEndpoint {
    std::string host; // a DNS name, a dotted IPv4 address or a bracketed IPv6 address
    int port = 443;

    // "https://host[:port]/path" (the path without its leading "/"), or an empty text
    // when the host or the port cannot be used (the request then fails as a bad address).
    std::string Url(const std::string& path) const;
};

// The growing delay after failures: first, first*2, first*4 ... at most max.
struct TBackoff {
    int firstMs = 5000;
    int maxMs = 300000;
    // The delay after the given number of failures in a row (0 for none).
    int64_t DelayMs(int failures) const;
};

struct TSyncEndpoints {
    TEndpoint cloudAccount;   // sign-in
    TEndpoint cloudSync;      // every other request of the cloud service
    TEndpoint dropboxApi{"api.dropboxapi.com", 443};
    TEndpoint dropboxContent{"content.dropboxapi.com", 443};
    TEndpoint dropboxNotify{"notify.dropboxapi.com", 443};
    TEndpoint dropboxWeb{"www.dropbox.com", 443};
    std::string dropboxAppKey;
    std::string dropboxAppSecret; // empty: the authorisation uses PKCE

    int connectTimeoutMs = 30000;
    int idleTimeoutMs = 120000;      // ordinary requests: longest silence
    int longPollTimeoutMs = 600000;  // long polls: longest wait for the answer
    TBackoff backoff;
    // The largest Dropbox request body (the service's single-request limit); larger
    // files are uploaded in a session. Not a setting: tests make it small.
    uint64_t dropboxUploadLimitBytes = uint64_t(150) << 20;
};

// The values of the settings store (defaults for missing keys), or the override.
TSyncEndpoints ReadSyncEndpoints(const Settings::CSettingsStorage& settings);
TSyncEndpoints ReadSyncEndpoints(); // from GetSettingsStorage()

// Tests: values that take the place of the settings (nullopt restores them).
void SetSyncEndpointsOverride(std::optional<TSyncEndpoints> endpoints);

} // namespace kelbo
