/*
 * Keeps the synchronisation credentials in one JSON file, keyed by database id, behind a
 * mutex-guarded in-memory map. A TCredentialStore reads its file lazily, at the first Get, Set or
 * Damaged call. Set builds the next map, writes it whole and only then replaces the cached
 * records, so a failed write leaves both the file and the cache as they were. Decode collects the
 * string members of the objects at depth two through a JsonWalk callback. The free functions tie a
 * database's id to a record and mirror its public part, the channel and account, into string
 * property 3. MigrateLegacyCredentials moves a token found in that property into the store.
 */
#include "sync/Credentials.h"

#include "storage/DataBase.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Utf.h"
#include "services/Folders.h"
#include "services/Logger.h"
#include "sync/Json.h"

#include <memory>
#include <vector>

namespace kelbo {

namespace {

// The name of the channel as it is written in the file. None, and any other value, give the empty
// string, which ChannelOf reads back as None.
const char* ChannelName(TSyncChannel channel)
{
    switch (channel) {
    case TSyncChannel::Cloud: return "cloud";
    case TSyncChannel::Dropbox: return "dropbox";
    default: return "";
    }
}

// Unknown or empty names become None. A record with such a channel still decodes, but
// LoadChannelCredentials never returns it.
TSyncChannel ChannelOf(const std::u16string& name)
{
    if (name == u"cloud")
        return TSyncChannel::Cloud;
    if (name == u"dropbox")
        return TSyncChannel::Dropbox;
    return TSyncChannel::None;
}

// The channel is not looked at. A record that has a channel but no account, token or refresh token
// counts as empty, so Set erases it and Encode skips it.
bool IsEmpty(const TStoredCredentials& c)
{
    return c.account.empty() && c.token.empty() && c.refreshToken.empty();
}

// Collects the flat objects of a top-level array: the string members of each.
struct DecodeState {
    // Depth 1 is the top-level array and depth 2 its objects. Deeper containers only move the
    // depth, so the strings inside them are ignored.
    int depth = 0;
    // Set only by the first opening token. Decode rejects a text whose top level is an object.
    bool topIsArray = false;
    bool skipping = false; // inside a nested container of a record
    int skipDepth = 0;
    // The key that is waiting for its value. Any token other than ':' and ',' clears it, so a key
    // whose value is not a string does not capture a later string.
    std::string pendingKey;
    std::map<std::string, std::u16string> members;
    // One map for each object that closed at depth 2, in file order. When an object repeats a key,
    // the last value wins.
    std::vector<std::map<std::string, std::u16string>> objects;
};

// JsonWalk calls this for each token, with the token's offset and length in text. Opening depth 2
// starts a fresh members map, and '}' at depth 2 stores it. For [{"key":"7","token":"a"}], '['
// gives depth 1 and '{' depth 2. The key token sets pendingKey to key, the string "7" becomes
// members["key"], and '}' pushes the map.
void OnToken(int token, const char* text, int offset, int length, void* data)
{
    auto& s = *static_cast<DecodeState*>(data);
    if (token == '{' || token == '[') {
        if (s.depth == 0)
            s.topIsArray = token == '[';
        ++s.depth;
        if (s.depth == 2)
            s.members.clear();
        s.pendingKey.clear();
        return;
    }
    if (token == '}' || token == ']') {
        if (s.depth == 2 && token == '}')
            s.objects.push_back(std::move(s.members));
        --s.depth;
        s.pendingKey.clear();
        return;
    }
    if (s.depth != 2)
        return;
    // The token's text without its first and last byte, which are the quotes of a key or string. A
    // token shorter than two bytes gives an empty view.
    const std::string_view body(text + offset + 1, static_cast<size_t>(length >= 2 ? length - 2 : 0));
    if (token == kJsonKey) {
        s.pendingKey.assign(body);
    } else if (token == kJsonString && !s.pendingKey.empty()) {
        s.members[s.pendingKey] = JsonUnescapeString(body);
        s.pendingKey.clear();
    } else if (token != ':' && token != ',') {
        s.pendingKey.clear();
    }
}

// The string at the path with its quotes removed; escapes decoded only when asked.
std::u16string StringAt(const std::string& json, const char* path, bool decode)
{
    int start = 0, length = 0;
    // Anything but a string token of at least two bytes, quotes included, gives an empty result.
    if (JsonFind(json, path, &start, &length) != kJsonString || length < 2)
        return {};
    const std::string_view body(json.data() + start + 1, static_cast<size_t>(length - 2));
    // Without decoding, escape sequences stay as the characters they are written with; the text is
    // only converted from UTF-8.
    return decode ? JsonUnescapeString(body) : rtl::FromUtf8(body);
}

// Made at the first DefaultCredentialStore call and dropped by ResetDefaultCredentialStore.
// g_defaultLock guards it in both places.
std::unique_ptr<TCredentialStore> g_default;
std::mutex g_defaultLock;

} // namespace

TCredentialStore::TCredentialStore(std::u16string path) : path_(std::move(path)) {}

// Records whose account, token and refresh token are all empty are left out. The map's ordering
// sorts the objects by key. With no records left, the text is an empty array.
std::string TCredentialStore::Encode(const std::map<std::string, TStoredCredentials>& records)
{
    std::string text = "[";
    bool first = true;
    for (const auto& [key, c] : records) {
        if (IsEmpty(c))
            continue;
        text += first ? "\n" : ",\n";
        first = false;
        // The key and the three values go through JsonEscapeString. The channel name comes from
        // ChannelName and is written as it stands.
        text += "  {\"key\": \"" + JsonEscapeString(rtl::FromUtf8(key)) + "\", \"channel\": \"" +
                ChannelName(c.channel) + "\", \"account\": \"" + JsonEscapeString(c.account) + "\", \"token\": \"" +
                JsonEscapeString(c.token) + "\", \"refresh_token\": \"" + JsonEscapeString(c.refreshToken) + "\"}";
    }
    return text + "\n]\n";
}

// records is cleared first and filled only after the walk succeeds, so it is empty when this
// returns false. Objects with an empty or missing key are skipped, and a later object with the
// same key replaces an earlier one. Missing members read as empty strings through map operator[].
bool TCredentialStore::Decode(std::string_view text, std::map<std::string, TStoredCredentials>& records)
{
    records.clear();
    DecodeState state;
    if (JsonWalk(text, OnToken, &state) < 0 || !state.topIsArray)
        return false;
    for (auto& members : state.objects) {
        const std::string key = rtl::ToUtf8(members["key"]);
        if (key.empty())
            continue;
        TStoredCredentials c;
        c.channel = ChannelOf(members["channel"]);
        c.account = members["account"];
        c.token = members["token"];
        c.refreshToken = members["refresh_token"];
        records[key] = std::move(c);
    }
    return true;
}

// Runs once per store, because loaded_ is set before reading. A file that failed to read or decode
// is not tried again, and damaged_ stays set until a Set succeeds. A missing or empty file gives
// no records and is not damaged. Every caller shown holds lock_.
void TCredentialStore::LoadLocked() const
{
    if (loaded_)
        return;
    loaded_ = true;
    records_.clear();
    if (path_.empty())
        return;
    const auto path = rtl::ToPath(path_);
    if (!rtl::FileExists(path))
        return;
    std::vector<uint8_t> bytes;
    if (!rtl::ReadFileBytes(path, bytes)) {
        damaged_ = true;
        LogError(u"The credentials file cannot be read.");
        return;
    }
    if (bytes.empty())
        return;
    const std::string text(bytes.begin(), bytes.end());
    if (!Decode(text, records_)) {
        damaged_ = true;
        records_.clear();
        LogError(u"The credentials file is damaged; the services must be linked again.");
    }
}

// Returns a copy, so the caller never holds a reference into the guarded map.
TStoredCredentials TCredentialStore::Get(const std::string& key) const
{
    std::lock_guard<std::mutex> guard(lock_);
    LoadLocked();
    auto it = records_.find(key);
    return it == records_.end() ? TStoredCredentials{} : it->second;
}

// Works on a copy: records_ changes only after the file is written, so after a failed write the
// cache still matches the old file. For a damaged file, records_ was cleared, so the new file
// holds just this key. Over an empty path only memory changes and damaged_ is left alone.
bool TCredentialStore::Set(const std::string& key, const TStoredCredentials& credentials)
{
    std::lock_guard<std::mutex> guard(lock_);
    LoadLocked();
    auto next = records_;
    if (IsEmpty(credentials))
        next.erase(key);
    else
        next[key] = credentials;
    if (!path_.empty()) {
        const std::string text = Encode(next);
        if (!rtl::WritePrivateFileAtomic(rtl::ToPath(path_), std::vector<uint8_t>(text.begin(), text.end()))) {
            LogError(u"The credentials file cannot be written.");
            return false;
        }
        damaged_ = false;
    }
    records_ = std::move(next);
    return true;
}

bool TCredentialStore::Damaged() const
{
    std::lock_guard<std::mutex> guard(lock_);
    LoadLocked();
    return damaged_;
}

// The path is taken from GetSettingsFolder once, when the store is made. A reference obtained
// before ResetDefaultCredentialStore refers to a destroyed store after that call.
TCredentialStore& DefaultCredentialStore()
{
    std::lock_guard<std::mutex> guard(g_defaultLock);
    if (!g_default)
        g_default = std::make_unique<TCredentialStore>(GetSettingsFolder() + kCredentialsFileName);
    return *g_default;
}

void ResetDefaultCredentialStore()
{
    std::lock_guard<std::mutex> guard(g_defaultLock);
    g_default.reset();
}

// The decimal text of the id, for example 42 gives "42". Being all digits, it cannot equal
// kCloudLoginKey.
std::string DatabaseCredentialsKey(uint64_t databaseId) { return std::to_string(databaseId); }

TStoredCredentials LoadDatabaseCredentials(const TKelboDB& db, const TCredentialStore& store)
{
    return store.Get(DatabaseCredentialsKey(db.header.databaseId));
}

// A record linked to the other channel, or one without a token, gives empty credentials.
TStoredCredentials LoadChannelCredentials(const TKelboDB& db, const TCredentialStore& store, TSyncChannel channel)
{
    TStoredCredentials c = LoadDatabaseCredentials(db, store);
    return c.channel == channel && !c.token.empty() ? c : TStoredCredentials{};
}

TStoredCredentials ProgramCredentials(TSyncChannel channel)
{
    return LoadChannelCredentials(GetDatabase(), DefaultCredentialStore(), channel);
}

// Only the account goes into the text, escaped; the token never appears in property 3.
std::u16string PublicCredentialsText(const TStoredCredentials& c)
{
    const std::string account = JsonEscapeString(c.account);
    switch (c.channel) {
    case TSyncChannel::Cloud: return rtl::FromUtf8("{ \"sync_account\": \"" + account + "\" }");
    case TSyncChannel::Dropbox: return rtl::FromUtf8("{ \"account\": \"" + account + "\" }");
    default: return {};
    }
}

// The store is written first. Property 3 is touched only after that succeeds, and only when its
// text differs.
bool StoreDatabaseCredentials(TKelboDB& db, TCredentialStore& store, const TStoredCredentials& credentials)
{
    if (!store.Set(DatabaseCredentialsKey(db.header.databaseId), credentials))
        return false;
    const std::u16string text = PublicCredentialsText(credentials);
    if (db.GetStringProperty(3) != text)
        db.SetStringProperty(3, text);
    return true;
}

// Empty credentials make Set erase the key and make PublicCredentialsText empty, which empties
// property 3.
bool ClearDatabaseCredentials(TKelboDB& db, TCredentialStore& store)
{
    return StoreDatabaseCredentials(db, store, {});
}

// The cloud members sync_token and sync_account are tried first. The Dropbox members token and
// account, decoded, are read only when that token is empty. A token already in the store wins over
// the one found, but property 3 is still rewritten from the kept record.
bool MigrateLegacyCredentials(TKelboDB& db, TCredentialStore& store)
{
    // An empty property means nothing to migrate, and the result is false.
    const std::string text = rtl::ToUtf8(db.GetStringProperty(3));
    if (text.empty())
        return false;
    TStoredCredentials found;
    // Older texts wrote the values unescaped; the cloud members were read as they
    // stand, the Dropbox members with their "\u" escapes decoded.
    found.token = StringAt(text, "$|sync_token", false);
    if (!found.token.empty()) {
        found.channel = TSyncChannel::Cloud;
        found.account = StringAt(text, "$|sync_account", false);
    } else {
        found.token = StringAt(text, "$|token", true);
        if (found.token.empty())
            return false;
        found.channel = TSyncChannel::Dropbox;
        found.account = StringAt(text, "$|account", true);
    }
    const std::string key = DatabaseCredentialsKey(db.header.databaseId);
    TStoredCredentials kept = store.Get(key);
    if (kept.token.empty()) {
        if (!store.Set(key, found))
            return true; // the token stays where it was until the file can be written
        kept = found;
    }
    LogInfo(u"Synchronisation credentials moved out of the database into the credentials file.");
    db.SetStringProperty(3, PublicCredentialsText(kept));
    return true;
}

} // namespace kelbo
