#include "tests/support/FakeDropbox.h"

#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "sync/Json.h"

#include <openssl/evp.h>

#include <cstdio>

namespace testing_support {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A Dropbox path as written ("/a/b", "/a/b/" or "" and "/" for the root) in display
// form without a trailing "/"; false when it is malformed.
bool NormalisePath(const std::string& raw, bool allowRoot, std::string& display)
{
    if (raw.empty() || raw == "/") {
        display.clear();
        return allowRoot;
    }
    if (raw.front() != '/' || raw.find("//") != std::string::npos)
        return false;
    for (unsigned char c : raw)
        if (c < 0x20)
            return false;
    display = raw.back() == '/' ? raw.substr(0, raw.size() - 1) : raw;
    return true;
}

void BadCall(FakeReply& rp, const std::string& call, const std::string& what)
{
    rp.status = 400;
    rp.contentType = "text/plain; charset=utf-8";
    rp.body = "Error in call to API function \"" + call + "\": " + what;
}

void PathError(FakeReply& rp, const std::string& group, const std::string& tag)
{
    rp.status = 409;
    rp.body = "{\"error_summary\": \"" + group + "/" + tag + "/..\", \"error\": {\".tag\": \"" + group + "\", \"" + group +
              "\": {\".tag\": \"" + tag + "\"}}}";
}

void Reset(FakeReply& rp)
{
    rp.status = 409;
    rp.body = "{\"error_summary\": \"reset/..\", \"error\": {\".tag\": \"reset\"}}";
}

void OAuthError(FakeReply& rp, const std::string& error, const std::string& description)
{
    rp.status = 400;
    rp.body = "{\"error\": " + fakejson::Quote(error) + ", \"error_description\": " + fakejson::Quote(description) + "}";
}

bool DeclaresJson(const FakeRequest& rq, FakeReply& rp, const std::string& call)
{
    if (StartsWith(rq.HeaderOr("Content-Type"), "application/json"))
        return true;
    BadCall(rp, call, "Bad HTTP \"Content-Type\" header: expecting \"application/json\".");
    return false;
}

std::string PercentDecode(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::map<std::string, std::string> ParseForm(std::string_view body)
{
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos)
            fields[PercentDecode(pair.substr(0, eq))] = PercentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

std::string Join(const std::vector<std::string>& entries, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += (i == from ? "" : ", ") + entries[i];
    return text;
}

} // namespace

FakeDropbox::FakeDropbox() : FakeDropbox(Options{}) {}

FakeDropbox::FakeDropbox(Options options) : FakeHttpsServer(std::move(options))
{
    nowMs_ = rtl::Clock().LocalMs();
    Install();
}

FakeDropbox::~FakeDropbox() { Stop(); }

void FakeDropbox::Install()
{
    auto route = [this](const char* path, void (FakeDropbox::*member)(const FakeRequest&, FakeReply&)) {
        Route(path, [this, member](const FakeRequest& rq, FakeReply& rp) { (this->*member)(rq, rp); });
    };
    route("/oauth2/token", &FakeDropbox::OnToken);
    route("/2/users/get_current_account", &FakeDropbox::OnAccount);
    route("/2/files/list_folder", &FakeDropbox::OnListFolder);
    route("/2/files/list_folder/continue", &FakeDropbox::OnContinue);
    route("/2/files/list_folder/get_latest_cursor", &FakeDropbox::OnLatestCursor);
    route("/2/files/list_folder/longpoll", &FakeDropbox::OnLongPoll);
    route("/2/files/upload", &FakeDropbox::OnUpload);
    route("/2/files/download", &FakeDropbox::OnDownload);
    route("/2/files/delete_batch", &FakeDropbox::OnDeleteBatch);
}

std::string FakeDropbox::PkceChallenge(const std::string& verifier)
{
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
    static const char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    for (unsigned i = 0; i < size; i += 3) {
        const unsigned a = digest[i];
        const unsigned b = i + 1 < size ? digest[i + 1] : 0;
        const unsigned c = i + 2 < size ? digest[i + 2] : 0;
        text += kUrlAlphabet[a >> 2];
        text += kUrlAlphabet[((a & 3) << 4) | (b >> 4)];
        if (i + 1 < size)
            text += kUrlAlphabet[((b & 15) << 2) | (c >> 6)];
        if (i + 2 < size)
            text += kUrlAlphabet[c & 63];
    }
    return text;
}

void FakeDropbox::SetApp(std::string key, std::string secret)
{
    auto lock = Lock();
    appKey_ = std::move(key);
    appSecret_ = std::move(secret);
}

void FakeDropbox::AddToken(const std::string& token, const std::string& email)
{
    auto lock = Lock();
    AccountLocked(email);
    tokens_[token] = email;
}

void FakeDropbox::ExpireToken(const std::string& token)
{
    auto lock = Lock();
    expired_.insert(token);
}

std::string FakeDropbox::IssueCode(const std::string& email, const std::string& codeChallenge)
{
    auto lock = Lock();
    AccountLocked(email);
    const std::string code = "code-" + std::to_string(++counter_) + "-ok";
    codes_[code] = Code{email, codeChallenge};
    return code;
}

void FakeDropbox::SetPageSize(int entries)
{
    auto lock = Lock();
    pageSize_ = std::max(entries, 1);
}

void FakeDropbox::SetLongPollMs(int ms)
{
    auto lock = Lock();
    longPollMs_ = ms;
}

void FakeDropbox::SetNowMs(int64_t ms)
{
    auto lock = Lock();
    nowMs_ = ms;
}

FakeDropbox::Account& FakeDropbox::AccountLocked(const std::string& email)
{
    Account& account = accounts_[email];
    if (account.accountId.empty())
        account.accountId = "dbid:AAF" + std::to_string(accounts_.size()) + "kelbo";
    return account;
}

std::string FakeDropbox::PutFile(const std::string& email, const std::string& path, std::string bytes)
{
    std::string display;
    if (!NormalisePath(path, false, display))
        return {};
    std::string rev;
    {
        auto lock = Lock();
        rev = PutLocked(AccountLocked(email), display, std::move(bytes));
    }
    NotifyAll();
    return rev;
}

bool FakeDropbox::DeleteFile(const std::string& email, const std::string& path)
{
    std::string display;
    bool deleted = false;
    {
        auto lock = Lock();
        deleted = NormalisePath(path, false, display) && DeleteLocked(AccountLocked(email), Lower(display), nullptr);
    }
    NotifyAll();
    return deleted;
}

std::optional<std::string> FakeDropbox::FileBytes(const std::string& email, const std::string& path) const
{
    std::string display;
    auto lock = Lock();
    auto account = accounts_.find(email);
    if (!NormalisePath(path, false, display) || account == accounts_.end())
        return std::nullopt;
    auto file = account->second.files.find(Lower(display));
    if (file == account->second.files.end())
        return std::nullopt;
    return file->second.bytes;
}

std::string FakeDropbox::FileRev(const std::string& email, const std::string& path) const
{
    std::string display;
    auto lock = Lock();
    auto account = accounts_.find(email);
    if (!NormalisePath(path, false, display) || account == accounts_.end())
        return {};
    auto file = account->second.files.find(Lower(display));
    return file == account->second.files.end() ? std::string() : file->second.rev;
}

std::vector<std::string> FakeDropbox::Paths(const std::string& email) const
{
    auto lock = Lock();
    std::vector<std::string> paths;
    auto account = accounts_.find(email);
    if (account != accounts_.end())
        for (const auto& [lower, file] : account->second.files)
            paths.push_back(file.display);
    return paths;
}

std::string FakeDropbox::PutLocked(Account& account, const std::string& display, std::string bytes)
{
    File& file = account.files[Lower(display)];
    if (file.id.empty())
        file.id = "id:kelbo" + std::to_string(++counter_);
    file.display = display;
    file.bytes = std::move(bytes);
    char rev[24];
    std::snprintf(rev, sizeof rev, "%09llx", static_cast<unsigned long long>(0x15a000000ULL + ++counter_));
    file.rev = rev;
    file.serial = ++serial_;
    file.modifiedMs = nowMs_;
    return file.rev;
}

bool FakeDropbox::DeleteLocked(Account& account, const std::string& lower, std::string* metadata)
{
    auto it = account.files.find(lower);
    if (it == account.files.end())
        return false;
    if (metadata)
        *metadata = MetadataLocked(it->second);
    account.deletions.push_back(Deletion{lower, it->second.display, ++serial_});
    account.files.erase(it);
    return true;
}

std::string FakeDropbox::TimeText(int64_t ms) const
{
    const int64_t days = rtl::FloorDiv(ms, 86400000);
    const int64_t inDay = rtl::FloorMod(ms, 86400000) / 1000;
    const rtl::CivilDate date = rtl::CivilFromDays(days);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(date.year), date.month, date.day,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

std::string FakeDropbox::MetadataLocked(const File& file) const
{
    const std::string time = TimeText(file.modifiedMs);
    return "{\".tag\": \"file\", \"name\": " + fakejson::Quote(NameOf(file.display)) +
           ", \"path_lower\": " + fakejson::Quote(Lower(file.display)) + ", \"path_display\": " +
           fakejson::Quote(file.display) + ", \"id\": " + fakejson::Quote(file.id) + ", \"client_modified\": \"" +
           time + "\", \"server_modified\": \"" + time + "\", \"rev\": \"" + file.rev +
           "\", \"size\": " + std::to_string(file.bytes.size()) + ", \"is_downloadable\": true}";
}

bool FakeDropbox::FolderExistsLocked(const Account& account, const std::string& folder) const
{
    if (folder.empty())
        return true;
    auto it = account.files.lower_bound(folder + "/");
    return it != account.files.end() && StartsWith(it->first, folder + "/");
}

std::vector<std::string> FakeDropbox::ListLocked(const Account& account, const std::string& folder) const
{
    const std::string prefix = folder + "/";
    std::vector<std::string> entries;
    std::set<std::string> folders;
    for (auto it = account.files.lower_bound(prefix); it != account.files.end() && StartsWith(it->first, prefix); ++it) {
        const std::string rest = it->first.substr(prefix.size());
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) {
            entries.push_back(MetadataLocked(it->second));
            continue;
        }
        const std::string lower = prefix + rest.substr(0, slash);
        if (!folders.insert(lower).second)
            continue;
        const std::string display = it->second.display.substr(0, lower.size());
        entries.push_back("{\".tag\": \"folder\", \"name\": " + fakejson::Quote(NameOf(display)) +
                          ", \"path_lower\": " + fakejson::Quote(lower) + ", \"path_display\": " +
                          fakejson::Quote(display) + ", \"id\": " + fakejson::Quote("id:folder" + lower) + "}");
    }
    return entries;
}

std::vector<std::string> FakeDropbox::ChangesLocked(const Account& account, const std::string& folder,
                                                    uint64_t since) const
{
    const std::string prefix = folder + "/";
    auto direct = [&](const std::string& lower) {
        return StartsWith(lower, prefix) && lower.find('/', prefix.size()) == std::string::npos;
    };
    std::vector<std::string> entries;
    for (const Deletion& d : account.deletions)
        if (d.serial > since && direct(d.lower) && !account.files.count(d.lower))
            entries.push_back("{\".tag\": \"deleted\", \"name\": " + fakejson::Quote(NameOf(d.display)) +
                              ", \"path_lower\": " + fakejson::Quote(d.lower) + ", \"path_display\": " +
                              fakejson::Quote(d.display) + "}");
    for (const auto& [lower, file] : account.files)
        if (file.serial > since && direct(lower))
            entries.push_back(MetadataLocked(file));
    return entries;
}

std::string FakeDropbox::NewCursorLocked(Cursor cursor, bool& hasMore, std::string& page)
{
    const size_t count = std::min(cursor.pending.size(), static_cast<size_t>(pageSize_));
    page = Join(cursor.pending, 0, count);
    cursor.pending.erase(cursor.pending.begin(), cursor.pending.begin() + static_cast<std::ptrdiff_t>(count));
    hasMore = !cursor.pending.empty();
    const std::string id = "AAHkelbocursor" + std::to_string(++counter_);
    cursors_[id] = std::move(cursor);
    return id;
}

FakeDropbox::Account* FakeDropbox::AuthoriseLocked(const FakeRequest& rq, FakeReply& rp, std::string& email)
{
    const std::string* header = rq.Header("Authorization");
    if (!header) {
        BadCall(rp, rq.path, "Must provide HTTP header \"Authorization\" or URL parameter \"authorization\".");
        return nullptr;
    }
    const std::string token = StartsWith(*header, "Bearer ") ? header->substr(7) : std::string();
    auto it = tokens_.find(token);
    if (it == tokens_.end() || expired_.count(token)) {
        const std::string tag = it == tokens_.end() ? "invalid_access_token" : "expired_access_token";
        rp.status = 401;
        rp.body = "{\"error_summary\": \"" + tag + "/..\", \"error\": {\".tag\": \"" + tag + "\"}}";
        return nullptr;
    }
    email = it->second;
    return &AccountLocked(email);
}

std::string FakeDropbox::NewAccessTokenLocked(const std::string& email)
{
    const std::string token = "sl.kelbo" + std::to_string(++counter_) + "token";
    tokens_[token] = email;
    return token;
}

void FakeDropbox::OnToken(const FakeRequest& rq, FakeReply& rp)
{
    if (!StartsWith(rq.HeaderOr("Content-Type"), "application/x-www-form-urlencoded"))
        return OAuthError(rp, "invalid_request", "expected a form body");
    auto fields = ParseForm(rq.body);
    auto lock = Lock();
    if (fields["client_id"] != appKey_)
        return OAuthError(rp, "invalid_client", "Invalid client_id or client_secret");
    const bool secretGiven = !appSecret_.empty() && fields["client_secret"] == appSecret_;
    if (fields.count("client_secret") && !secretGiven)
        return OAuthError(rp, "invalid_client", "Invalid client_id or client_secret");
    const std::string grant = fields["grant_type"];
    if (grant == "authorization_code") {
        auto it = codes_.find(fields["code"]);
        if (it == codes_.end())
            return OAuthError(rp, "invalid_grant", "code doesn't exist or has expired");
        const Code code = it->second;
        codes_.erase(it); // a code is good for one attempt
        if (code.challenge.empty() ? !secretGiven : PkceChallenge(fields["code_verifier"]) != code.challenge)
            return OAuthError(rp, "invalid_grant", code.challenge.empty() ? "client secret required"
                                                                            : "invalid code verifier");
        const std::string access = NewAccessTokenLocked(code.email);
        const std::string refresh = "rt.kelbo" + std::to_string(++counter_) + "refresh";
        refreshTokens_[refresh] = code.email;
        rp.body = "{\"access_token\": " + fakejson::Quote(access) +
                  ", \"token_type\": \"bearer\", \"expires_in\": 14400, \"refresh_token\": " +
                  fakejson::Quote(refresh) +
                  ", \"scope\": \"account_info.read files.content.read files.content.write files.metadata.read\", "
                  "\"uid\": \"1001\", \"account_id\": " +
                  fakejson::Quote(AccountLocked(code.email).accountId) + "}";
        return;
    }
    if (grant == "refresh_token") {
        auto it = refreshTokens_.find(fields["refresh_token"]);
        if (it == refreshTokens_.end())
            return OAuthError(rp, "invalid_grant", "refresh token is malformed");
        rp.body = "{\"access_token\": " + fakejson::Quote(NewAccessTokenLocked(it->second)) +
                  ", \"token_type\": \"bearer\", \"expires_in\": 14400}";
        return;
    }
    OAuthError(rp, "unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
}

void FakeDropbox::OnAccount(const FakeRequest& rq, FakeReply& rp)
{
    std::string email;
    auto lock = Lock();
    Account* account = AuthoriseLocked(rq, rp, email);
    if (!account)
        return;
    const std::string user = email.substr(0, email.find('@'));
    rp.body = "{\"account_id\": " + fakejson::Quote(account->accountId) + ", \"name\": {\"given_name\": " +
              fakejson::Quote(user) + ", \"surname\": \"\", \"familiar_name\": " + fakejson::Quote(user) +
              ", \"display_name\": " + fakejson::Quote(user) + ", \"abbreviated_name\": \"K\"}, \"email\": " +
              fakejson::Quote(email) + ", \"email_verified\": true, \"disabled\": false}";
}

void FakeDropbox::OnListFolder(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder";
    std::string email, raw, folder;
    if (!DeclaresJson(rq, rp, call))
        return;
    if (kelbo::JsonWalk(rq.body, nullptr, nullptr) < 0 || !fakejson::StringAt(rq.body, "$|path", raw) ||
        !NormalisePath(raw, true, folder))
        return BadCall(rp, call, "request body: could not decode input as JSON, or path is malformed");
    double limit = 0;
    auto lock = Lock();
    Account* account = AuthoriseLocked(rq, rp, email);
    if (!account)
        return;
    const std::string lower = Lower(folder);
    if (account->files.count(lower))
        return PathError(rp, "path", "not_folder");
    if (!FolderExistsLocked(*account, lower))
        return PathError(rp, "path", "not_found");
    Cursor cursor{email, lower, ListLocked(*account, lower), serial_};
    const int saved = pageSize_;
    if (kelbo::JsonGetNumber(rq.body, "$|limit", &limit) && limit >= 1)
        pageSize_ = std::min(pageSize_, static_cast<int>(std::min(limit, 2000.0)));
    bool hasMore = false;
    std::string page;
    const std::string id = NewCursorLocked(std::move(cursor), hasMore, page);
    pageSize_ = saved;
    rp.body = "{\"entries\": [" + page + "], \"cursor\": \"" + id + "\", \"has_more\": " + (hasMore ? "true" : "false") +
              "}";
}

void FakeDropbox::OnContinue(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder/continue";
    std::string email, id;
    if (!DeclaresJson(rq, rp, call))
        return;
    if (!fakejson::StringAt(rq.body, "$|cursor", id))
        return BadCall(rp, call, "request body: missing cursor");
    auto lock = Lock();
    Account* account = AuthoriseLocked(rq, rp, email);
    if (!account)
        return;
    auto it = cursors_.find(id);
    if (it == cursors_.end() || it->second.email != email)
        return Reset(rp);
    Cursor cursor = it->second;
    if (cursor.pending.empty()) {
        cursor.pending = ChangesLocked(*account, cursor.folder, cursor.serial);
        cursor.serial = serial_;
    }
    bool hasMore = false;
    std::string page;
    const std::string next = NewCursorLocked(std::move(cursor), hasMore, page);
    rp.body = "{\"entries\": [" + page + "], \"cursor\": \"" + next + "\", \"has_more\": " +
              (hasMore ? "true" : "false") + "}";
}

void FakeDropbox::OnLatestCursor(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder/get_latest_cursor";
    std::string email, raw, folder;
    if (!DeclaresJson(rq, rp, call))
        return;
    if (!fakejson::StringAt(rq.body, "$|path", raw) || !NormalisePath(raw, true, folder))
        return BadCall(rp, call, "request body: path is malformed");
    auto lock = Lock();
    Account* account = AuthoriseLocked(rq, rp, email);
    if (!account)
        return;
    const std::string lower = Lower(folder);
    if (!FolderExistsLocked(*account, lower))
        return PathError(rp, "path", "not_found");
    bool hasMore = false;
    std::string page;
    const std::string id = NewCursorLocked(Cursor{email, lower, {}, serial_}, hasMore, page);
    rp.body = "{\"cursor\": \"" + id + "\"}";
}

void FakeDropbox::OnLongPoll(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder/longpoll";
    std::string id;
    if (rq.Header("Authorization"))
        return BadCall(rp, call, "this endpoint takes no \"Authorization\" header");
    if (!DeclaresJson(rq, rp, call))
        return;
    if (!fakejson::StringAt(rq.body, "$|cursor", id))
        return BadCall(rp, call, "request body: missing cursor");
    double timeout = 30;
    kelbo::JsonGetNumber(rq.body, "$|timeout", &timeout);
    auto lock = Lock();
    auto it = cursors_.find(id);
    if (it == cursors_.end())
        return Reset(rp);
    const Cursor cursor = it->second;
    auto changed = [&] {
        auto account = accounts_.find(cursor.email);
        return account != accounts_.end() && !ChangesLocked(account->second, cursor.folder, cursor.serial).empty();
    };
    const int waitMs = static_cast<int>(std::min<double>(longPollMs_, std::max(timeout, 0.0) * 1000));
    const bool changes = changed() || WaitLocked(lock, waitMs, changed);
    if (Stopping()) {
        rp.status = 503;
        rp.body.clear();
        return;
    }
    rp.body = std::string("{\"changes\": ") + (changes ? "true" : "false") + "}";
}

void FakeDropbox::OnUpload(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/upload";
    const std::string arg = rq.HeaderOr("Dropbox-API-Arg");
    std::string email, raw, display, mode, wantedRev;
    if (kelbo::JsonWalk(arg, nullptr, nullptr) < 0 || !fakejson::StringAt(arg, "$|path", raw))
        return BadCall(rp, call, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
    if (!NormalisePath(raw, false, display))
        return BadCall(rp, call, "HTTP header \"Dropbox-API-Arg\": path: malformed");
    const std::string type = rq.HeaderOr("Content-Type");
    if (!StartsWith(type, "application/octet-stream") && type != "text/plain; charset=dropbox-cors-hack")
        return BadCall(rp, call, "Bad HTTP \"Content-Type\" header: \"" + type +
                                     "\".  Expecting one of \"application/octet-stream\", "
                                     "\"text/plain; charset=dropbox-cors-hack\".");
    if (!fakejson::StringAt(arg, "$|mode", mode) && !fakejson::StringAt(arg, "$|mode|.tag", mode))
        mode = "add";
    fakejson::StringAt(arg, "$|mode|update", wantedRev);
    if (mode != "add" && mode != "overwrite" && mode != "update")
        return BadCall(rp, call, "HTTP header \"Dropbox-API-Arg\": mode: unknown tag");
    std::string metadata;
    {
        auto lock = Lock();
        Account* account = AuthoriseLocked(rq, rp, email);
        if (!account)
            return;
        auto existing = account->files.find(Lower(display));
        const bool exists = existing != account->files.end();
        if ((mode == "add" && exists) || (mode == "update" && (!exists || existing->second.rev != wantedRev))) {
            rp.status = 409;
            rp.body = "{\"error_summary\": \"path/conflict/file/..\", \"error\": {\".tag\": \"path\", \"reason\": "
                      "{\".tag\": \"conflict\", \"conflict\": {\".tag\": \"file\"}}}}";
            return;
        }
        // A file cannot lie below another file.
        for (size_t slash = display.find('/', 1); slash != std::string::npos; slash = display.find('/', slash + 1))
            if (account->files.count(Lower(display.substr(0, slash))))
                return PathError(rp, "path", "conflict");
        PutLocked(*account, display, rq.body);
        metadata = MetadataLocked(account->files[Lower(display)]);
    }
    NotifyAll();
    rp.body = metadata;
}

void FakeDropbox::OnDownload(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/download";
    const std::string arg = rq.HeaderOr("Dropbox-API-Arg");
    std::string email, raw, display;
    if (kelbo::JsonWalk(arg, nullptr, nullptr) < 0 || !fakejson::StringAt(arg, "$|path", raw) ||
        !NormalisePath(raw, false, display))
        return BadCall(rp, call, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
    auto lock = Lock();
    Account* account = AuthoriseLocked(rq, rp, email);
    if (!account)
        return;
    const std::string lower = Lower(display);
    auto it = account->files.find(lower);
    if (it == account->files.end())
        return PathError(rp, "path", FolderExistsLocked(*account, lower) ? "not_file" : "not_found");
    // The header carries the metadata with every non-ASCII character escaped.
    const std::string ascii = "{\".tag\": \"file\", \"name\": " + fakejson::Quote(NameOf(it->second.display), true) +
            ", \"path_lower\": " + fakejson::Quote(lower, true) + ", \"path_display\": " +
            fakejson::Quote(it->second.display, true) + ", \"id\": \"" + it->second.id + "\", \"rev\": \"" +
            it->second.rev + "\", \"size\": " + std::to_string(it->second.bytes.size()) + "}";
    rp.headers.emplace_back("Dropbox-API-Result", ascii);
    rp.contentType = "application/octet-stream";
    rp.body = it->second.bytes;
}

void FakeDropbox::OnDeleteBatch(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/delete_batch";
    std::string email;
    if (!DeclaresJson(rq, rp, call))
        return;
    if (kelbo::JsonWalk(rq.body, nullptr, nullptr) < 0)
        return BadCall(rp, call, "request body: could not decode input as JSON");
    std::vector<std::string> paths;
    for (int i = 0;; ++i) {
        std::string path;
        if (!fakejson::StringAt(rq.body, "$|entries[" + std::to_string(i) + "]|path", path))
            break;
        paths.push_back(path);
    }
    std::string results;
    {
        auto lock = Lock();
        Account* account = AuthoriseLocked(rq, rp, email);
        if (!account)
            return;
        for (const std::string& path : paths) {
            std::string display, metadata;
            const bool deleted = NormalisePath(path, false, display) && DeleteLocked(*account, Lower(display), &metadata);
            results += results.empty() ? "" : ", ";
            results += deleted ? "{\".tag\": \"success\", \"metadata\": " + metadata + "}"
                               : "{\".tag\": \"failure\", \"failure\": {\".tag\": \"path_lookup\", \"path_lookup\": "
                                 "{\".tag\": \"not_found\"}}}";
        }
    }
    NotifyAll();
    rp.body = "{\".tag\": \"complete\", \"entries\": [" + results + "]}";
}

} // namespace testing_support
