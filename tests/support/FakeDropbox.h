#pragma once
// A fake of the Dropbox API version 2, in memory, on one local HTTPS server that
// plays the API, content and notification hosts. Each account has its own app folder.
//
// Requests (all POST):
//   /oauth2/token                        form body; grant_type authorization_code (with
//                                        client_secret, or code_verifier for a PKCE code)
//                                        or refresh_token -> 200 {"access_token", ...} |
//                                        400 {"error", "error_description"}
//   /2/users/get_current_account         bearer -> {"account_id", "name", "email", ...}
//   /2/files/list_folder                 {"path", "limit"?} -> {"entries", "cursor", "has_more"}
//   /2/files/list_folder/continue        {"cursor"} -> next page; at the end, the changes since
//   /2/files/list_folder/get_latest_cursor {"path"} -> {"cursor"}
//   /2/files/list_folder/longpoll        {"cursor", "timeout"?}, no bearer -> {"changes": bool}
//                                        once the folder changes or the wait ends
//   /2/files/upload                      Dropbox-API-Arg {"path", "mode"}, octet-stream body
//                                        -> file metadata with "rev"
//   /2/files/download                    Dropbox-API-Arg {"path"} -> the bytes, metadata in
//                                        the Dropbox-API-Result header
//   /2/files/delete_batch                {"entries": [{"path"}, ...]} -> {".tag": "complete", ...}
// Errors as Dropbox answers them: 400 text for a malformed call, 401 JSON for a bad or
// expired token, 409 JSON with "error_summary" and "error" for path errors.
// Paths compare case-insensitively (ASCII); a trailing "/" on a folder path is ignored.
#include "tests/support/FakeHttpsServer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

class FakeDropbox : public FakeHttpsServer {
public:
    FakeDropbox();
    explicit FakeDropbox(Options options);
    ~FakeDropbox() override;

    // The registered app: its key (client id) and, when it has one, its secret.
    // Default key "kelbotestappkey", no secret (PKCE only).
    void SetApp(std::string key, std::string secret = {});
    // A ready access token of the account (created when new).
    void AddToken(const std::string& token, const std::string& email);
    // The token is refused from now on as expired.
    void ExpireToken(const std::string& token);
    // An authorisation code as the authorise page would show it after the user agreed.
    // With a challenge (base64url SHA-256 of the verifier) the code needs the verifier;
    // without one it needs the app secret.
    std::string IssueCode(const std::string& email, const std::string& codeChallenge = {});
    static std::string PkceChallenge(const std::string& verifier);

    void SetPageSize(int entries);   // entries per listing page (default 100)
    void SetLongPollMs(int ms);      // longest wait of a long poll (default 30 s)
    void SetNowMs(int64_t ms);       // modification times (default: the test clock at creation)

    // Files of an account's app folder; PutFile returns the new revision.
    std::string PutFile(const std::string& email, const std::string& path, std::string bytes);
    bool DeleteFile(const std::string& email, const std::string& path);
    std::optional<std::string> FileBytes(const std::string& email, const std::string& path) const;
    std::string FileRev(const std::string& email, const std::string& path) const; // "" when missing
    std::vector<std::string> Paths(const std::string& email) const;               // display paths, sorted

private:
    struct File {
        std::string display;
        std::string bytes;
        std::string rev;
        std::string id;
        uint64_t serial = 0;
        int64_t modifiedMs = 0;
    };
    struct Deletion {
        std::string lower;
        std::string display;
        uint64_t serial = 0;
    };
    struct Account {
        std::string accountId;
        std::map<std::string, File> files; // by lower-case path
        std::vector<Deletion> deletions;
    };
    struct Cursor {
        std::string email;
        std::string folder;               // lower-case, "" for the root
        std::vector<std::string> pending; // entries not returned yet
        uint64_t serial = 0;              // changes after this are news
    };
    struct Code {
        std::string email;
        std::string challenge;
    };

    void Install();
    // The account of the bearer token, or a 401 reply.
    Account* AuthoriseLocked(const FakeRequest& rq, FakeReply& rp, std::string& email);
    Account& AccountLocked(const std::string& email);
    std::string PutLocked(Account& account, const std::string& path, std::string bytes);
    bool DeleteLocked(Account& account, const std::string& lower, std::string* metadata);
    std::string MetadataLocked(const File& file) const;
    std::string TimeText(int64_t ms) const;
    bool FolderExistsLocked(const Account& account, const std::string& folder) const;
    std::vector<std::string> ListLocked(const Account& account, const std::string& folder) const;
    std::vector<std::string> ChangesLocked(const Account& account, const std::string& folder, uint64_t since) const;
    std::string NewCursorLocked(Cursor cursor, bool& hasMore, std::string& page);
    std::string NewAccessTokenLocked(const std::string& email);

    void OnToken(const FakeRequest& rq, FakeReply& rp);
    void OnAccount(const FakeRequest& rq, FakeReply& rp);
    void OnListFolder(const FakeRequest& rq, FakeReply& rp);
    void OnContinue(const FakeRequest& rq, FakeReply& rp);
    void OnLatestCursor(const FakeRequest& rq, FakeReply& rp);
    void OnLongPoll(const FakeRequest& rq, FakeReply& rp);
    void OnUpload(const FakeRequest& rq, FakeReply& rp);
    void OnDownload(const FakeRequest& rq, FakeReply& rp);
    void OnDeleteBatch(const FakeRequest& rq, FakeReply& rp);

    std::string appKey_ = "kelbotestappkey";
    std::string appSecret_;
    std::map<std::string, Account> accounts_;     // by e-mail address
    std::map<std::string, std::string> tokens_;   // access token -> e-mail
    std::set<std::string> expired_;
    std::map<std::string, std::string> refreshTokens_;
    std::map<std::string, Code> codes_;
    std::map<std::string, Cursor> cursors_;
    uint64_t serial_ = 0;
    uint64_t counter_ = 0;
    int pageSize_ = 100;
    int longPollMs_ = 30000;
    int64_t nowMs_ = 0;
};

} // namespace testing_support
