#pragma once
// The access tokens of the synchronisation services.
//
// Tokens live only in the credentials file of the settings folder ("credentials.json",
// mode 0600), keyed by database id: never in the database file (which travels to
// other people and to the cloud), never in the INI file, never in a log. Database
// string property 3 keeps only what is not secret: which channel the database was
// linked to last and the account's name, so that another installation can show it.
// An older property 3 that still holds a token is read once, its token moved into
// the credentials file and the property rewritten without it.
//
// The file is a JSON array of flat objects whose string values are written with
// every character escaped (JsonEscapeString), so a token or an account holding
// quotes, backslashes or line breaks reads back exactly:
//   [ {"key": "...", "channel": "...", "account": "...", "token": "...", "refresh_token": "..."} ]
// Main thread only (workers receive copies of what they need).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace kelbo {

class TKelboDB;

enum class TSyncChannel : uint8_t { None = 0, Cloud = 1, Dropbox = 2 };

struct TStoredCredentials {
    TSyncChannel channel = TSyncChannel::None;
    std::u16string account;
    std::u16string token;
    std::u16string refreshToken; // Dropbox: renews the short-lived access token
    bool operator==(const TStoredCredentials&) const = default;
};

// The key of the installation's own cloud sign-in (the download dialog's account),
// beside the keys of the databases.
inline const std::string kCloudLoginKey = "cloud-login";
inline const std::u16string kCredentialsFileName = u"credentials.json";

class TCredentialStore {
public:
    // A store over the file at the path; over an empty path the values live in memory.
    explicit TCredentialStore(std::u16string path);
    TCredentialStore(const TCredentialStore&) = delete;
    TCredentialStore& operator=(const TCredentialStore&) = delete;

    const std::u16string& Path() const { return path_; }
    // Empty credentials when the key has none.
    TStoredCredentials Get(const std::string& key) const;
    // Replace the key's credentials (an empty record erases them); false when the
    // file cannot be written (the previous file then stays as it was).
    bool Set(const std::string& key, const TStoredCredentials& credentials);
    bool Erase(const std::string& key) { return Set(key, {}); }
    // True when the file exists but could not be read as credentials.
    bool Damaged() const;

    // The file's text for the records, and the records of a text (false when the
    // text is not such a file).
    static std::string Encode(const std::map<std::string, TStoredCredentials>& records);
    static bool Decode(std::string_view text, std::map<std::string, TStoredCredentials>& records);

private:
    void LoadLocked() const;

    std::u16string path_;
    mutable std::mutex lock_;
    mutable bool loaded_ = false;
    mutable bool damaged_ = false;
    mutable std::map<std::string, TStoredCredentials> records_;
};

// The store in the settings folder, made at first use.
TCredentialStore& DefaultCredentialStore();
// Tests: forget the default store (the next use makes it anew in the settings folder).
void ResetDefaultCredentialStore();

// The credentials key of a database.
std::string DatabaseCredentialsKey(uint64_t databaseId);

// The credentials of the database's id.
TStoredCredentials LoadDatabaseCredentials(const TKelboDB& db, const TCredentialStore& store);
// The same when the database is linked to that channel with a token, else empty.
TStoredCredentials LoadChannelCredentials(const TKelboDB& db, const TCredentialStore& store, TSyncChannel channel);
// Of the program's database (GetDatabase) in the default store.
TStoredCredentials ProgramCredentials(TSyncChannel channel);
// Links the database to a channel: the credentials go to the store, property 3 gets
// the public part (channel and account). Each link replaces the other channel's.
// False when the credentials file cannot be written (property 3 is then untouched).
bool StoreDatabaseCredentials(TKelboDB& db, TCredentialStore& store, const TStoredCredentials& credentials);
// Unlinks: removes the stored credentials and empties property 3.
bool ClearDatabaseCredentials(TKelboDB& db, TCredentialStore& store);
// Property 3 of an older version held the token itself: moves it into the store
// (unless the store already has credentials for the database) and rewrites the
// property without it. True when a token was found there.
bool MigrateLegacyCredentials(TKelboDB& db, TCredentialStore& store);

// The public text of property 3 for credentials: { "sync_account": "..." } for the
// cloud, { "account": "..." } for Dropbox (escaped), empty for none.
std::u16string PublicCredentialsText(const TStoredCredentials& credentials);

} // namespace kelbo
