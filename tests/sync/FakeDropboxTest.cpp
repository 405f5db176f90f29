// The fake Dropbox answers the API version 2 calls the Dropbox client makes and
// refuses what the service refuses; these tables pin its answers so that the
// client's tests can rely on them.
#include "tests/support/FakeDropbox.h"

#include "platform/net/Http.h"
#include "sync/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace fake_dropbox_test {

using namespace testing_support;

namespace {

const char kEmail[] = "me@example.com";
const char kToken[] = "sl.test-token";

// The JSON-escaped form of a UTF-16 path, used to build request bodies and Dropbox-API-Arg
// headers.
std::string Escaped(const std::u16string& path) { return kelbo::JsonEscapeString(path); }

// Returns an empty string both when the key is missing and when its value is empty, so callers
// cannot tell the two apart. Where that difference matters, the tests use kelbo::JsonFind instead.
std::string StringAt(const std::string& json, const std::string& path)
{
    std::string value;
    fakejson::StringAt(json, path, value);
    return value;
}

// Each test starts with a fresh fake whose only token is kToken, tied to kEmail.
class FakeDropboxTest : public ::testing::Test {
protected:
    void SetUp() override { dropbox.AddToken(kToken, kEmail); }

    // The given headers replace those NewRequest set; the idle timeout defaults to kGuardMs, so a
    // hung fake fails the test instead of stalling it.
    net::Response Call(const std::string& path, std::vector<net::Header> headers, std::string body = {},
                       int idleMs = kGuardMs)
    {
        net::Request r = dropbox.NewRequest(path);
        r.headers = std::move(headers);
        r.body.assign(body.begin(), body.end());
        r.idleTimeoutMs = idleMs;
        return net::Perform(r);
    }

    // RPC-style call: the bearer token and a JSON content type in the headers, the arguments as
    // JSON in the body.
    net::Response Api(const std::string& path, const std::string& body)
    {
        return Call(path, {{"Authorization", std::string("Bearer ") + kToken}, {"Content-Type", "application/json"}},
                    body);
    }

    // Content upload: the arguments travel as escaped JSON in the Dropbox-API-Arg header and the
    // bytes in the body. mode defaults to overwrite, so repeated uploads to one path succeed.
    net::Response Upload(const std::u16string& path, const std::string& bytes, const char* mode = "overwrite")
    {
        return Call("/2/files/upload",
                    {{"Authorization", std::string("Bearer ") + kToken},
                     {"Dropbox-API-Arg", "{\"path\": \"" + Escaped(path) + "\", \"mode\": \"" + mode +
                                             "\", \"mute\": true}"},
                     {"Content-Type", "application/octet-stream"}},
                    bytes);
    }

    // Sends no Content-Type and no body. ContentCallErrorTable shows the fake refuses a download
    // that has a JSON type or a body.
    net::Response Download(const std::u16string& path)
    {
        return Call("/2/files/download", {{"Authorization", std::string("Bearer ") + kToken},
                                          {"Dropbox-API-Arg", "{\"path\": \"" + Escaped(path) + "\" }"}});
    }

    // The token endpoint takes form-encoded fields, not JSON, and no bearer token.
    net::Response Token(const std::string& form)
    {
        return Call("/oauth2/token", {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}}, form);
    }

    // Every entry of a listing, following "has_more" with continue; "tag:name" each.
    std::vector<std::string> ListAll(const std::string& folder, int* pages = nullptr)
    {
        std::vector<std::string> entries;
        net::Response r = Api("/2/files/list_folder",
                              "{\"path\": \"" + folder + "\", \"include_non_downloadable_files\": false }");
        // page counts the responses read; the first list_folder reply is page 1.
        for (int page = 1;; ++page) {
            EXPECT_EQ(r.status, 200) << r.BodyText();
            const std::string json = r.BodyText();
            // Entries are read until the first index without a .tag, which is taken as the end of
            // the array.
            for (int i = 0;; ++i) {
                const std::string at = "$|entries[" + std::to_string(i) + "]|";
                std::string tag;
                if (!fakejson::StringAt(json, at + ".tag", tag))
                    break;
                entries.push_back(tag + ":" + StringAt(json, at + "name"));
            }
            // pages ends as the number of responses read. ListingPagesThroughContinue expects 3
            // for six entries at two per page.
            if (pages)
                *pages = page;
            // Stops unless has_more is literally true. The page > 20 bound ends the loop after at
            // most 21 pages if the fake kept answering has_more.
            if (kelbo::JsonFind(json, "$|has_more", nullptr, nullptr) != kelbo::kJsonTrue || page > 20)
                break;
            // Each continue sends the cursor of the page just read.
            r = Api("/2/files/list_folder/continue", "{\"cursor\": \"" + StringAt(json, "$|cursor") + "\" }");
        }
        return entries;
    }

    FakeDropbox dropbox;
};

} // namespace

TEST_F(FakeDropboxTest, PkceTokenExchange)
{
    const std::string verifier = "a-verifier-of-forty-three-characters-123456";
    // The code is tied to the challenge derived from this verifier, so only the same verifier
    // redeems it.
    const std::string code = dropbox.IssueCode(kEmail, FakeDropbox::PkceChallenge(verifier));
    const net::Response r =
        Token("code=" + code + "&grant_type=authorization_code&client_id=kelbotestappkey&code_verifier=" + verifier);
    ASSERT_EQ(r.status, 200) << r.BodyText();
    const std::string token = StringAt(r.BodyText(), "$|access_token");
    const std::string refresh = StringAt(r.BodyText(), "$|refresh_token");
    ASSERT_FALSE(token.empty());
    ASSERT_FALSE(refresh.empty());

    // The new access token works as a bearer and belongs to the account the code was issued for.
    const net::Response account = Call("/2/users/get_current_account", {{"Authorization", "Bearer " + token}});
    ASSERT_EQ(account.status, 200);
    EXPECT_EQ(StringAt(account.BodyText(), "$|email"), kEmail);

    // The refresh grant needs no verifier and returns an access token different from the first.
    const net::Response renewed =
        Token("grant_type=refresh_token&refresh_token=" + refresh + "&client_id=kelbotestappkey");
    ASSERT_EQ(renewed.status, 200) << renewed.BodyText();
    EXPECT_NE(StringAt(renewed.BodyText(), "$|access_token"), token);
}

TEST_F(FakeDropboxTest, TokenErrorTable)
{
    const std::string verifier = "right-verifier";
    const std::string challenge = FakeDropbox::PkceChallenge(verifier);
    struct Case {
        const char* name;
        std::string form;
        std::string error;
    } cases[] = {
        {"wrong verifier", "code=" + dropbox.IssueCode(kEmail, challenge) +
                               "&grant_type=authorization_code&client_id=kelbotestappkey&code_verifier=wrong",
         "invalid_grant"},
        {"unknown code", "code=nope&grant_type=authorization_code&client_id=kelbotestappkey&code_verifier=" + verifier,
         "invalid_grant"},
        {"wrong app", "code=" + dropbox.IssueCode(kEmail, challenge) +
                          "&grant_type=authorization_code&client_id=otherapp&code_verifier=" + verifier,
         "invalid_client"},
        {"plain code without the secret", "code=" + dropbox.IssueCode(kEmail) +
                                              "&grant_type=authorization_code&client_id=kelbotestappkey",
         "invalid_grant"},
        {"unknown grant", "grant_type=password&client_id=kelbotestappkey", "unsupported_grant_type"},
    };
    // Every case is a 400 with an OAuth error code and a non-empty description. Each case that
    // needs a code is issued its own, so no case fails only because an earlier one spent a shared
    // code.
    for (const Case& c : cases) {
        const net::Response r = Token(c.form);
        EXPECT_EQ(r.status, 400) << c.name;
        EXPECT_EQ(StringAt(r.BodyText(), "$|error"), c.error) << c.name;
        EXPECT_FALSE(StringAt(r.BodyText(), "$|error_description").empty()) << c.name;
    }
    // A code is good for one attempt, even a failed one.
    const std::string code = dropbox.IssueCode(kEmail, challenge);
    const std::string form = "code=" + code + "&grant_type=authorization_code&client_id=kelbotestappkey&code_verifier=";
    // The wrong verifier uses up the code, so the right verifier afterwards is refused too.
    EXPECT_EQ(Token(form + "wrong").status, 400);
    EXPECT_EQ(Token(form + verifier).status, 400);
    // The token endpoint refuses a JSON body.
    EXPECT_EQ(Call("/oauth2/token", {{"Content-Type", "application/json"}}, "{}").status, 400);
}

TEST_F(FakeDropboxTest, SecretCodeFlowWhenTheAppHasASecret)
{
    // SetApp changes the expected client id and gives the app a secret. Codes issued without a
    // challenge are then redeemed with client_secret instead of a verifier.
    dropbox.SetApp("abcdefghijklmno", "secret123456789");
    const std::string code = dropbox.IssueCode(kEmail);
    const std::string base = "code=" + code + "&grant_type=authorization_code&client_id=abcdefghijklmno";
    // This failed attempt spends the code, so a fresh one is issued for the good attempt.
    EXPECT_EQ(Token(base + "&client_secret=wrong").status, 400);
    const std::string again = "code=" + dropbox.IssueCode(kEmail) +
                              "&grant_type=authorization_code&client_id=abcdefghijklmno&client_secret=secret123456789";
    const net::Response r = Token(again);
    EXPECT_EQ(r.status, 200) << r.BodyText();
}

TEST_F(FakeDropboxTest, BearerTable)
{
    // Known to the fake but expired, so it is refused with its own tag instead of
    // invalid_access_token.
    dropbox.AddToken("sl.old", kEmail);
    dropbox.ExpireToken("sl.old");
    struct Case {
        std::vector<net::Header> headers;
        int status;
        std::string tag;
    } cases[] = {
        {{{"Authorization", std::string("Bearer ") + kToken}}, 200, ""},
        {{}, 400, ""},
        {{{"Authorization", "Bearer"}}, 401, "invalid_access_token"},
        {{{"Authorization", "Bearer sl.unknown"}}, 401, "invalid_access_token"},
        {{{"Authorization", "Bearer sl.old"}}, 401, "expired_access_token"},
    };
    // A missing Authorization header is a 400. A header with an empty, unknown or expired token is
    // a 401, and only then is the error tag checked.
    for (const Case& c : cases) {
        const net::Response r = Call("/2/users/get_current_account", c.headers);
        EXPECT_EQ(r.status, c.status) << c.tag;
        if (c.status == 401) {
            EXPECT_EQ(StringAt(r.BodyText(), "$|error|.tag"), c.tag);
        }
    }
}

TEST_F(FakeDropboxTest, UploadAndDownloadRoundTrip)
{
    // A non-ASCII path given as UTF-16; Upload sends it escaped in the argument header.
    const std::u16string path = u"/H\u00e4user.sync/main";
    const net::Response up = Upload(path, "full copy");
    ASSERT_EQ(up.status, 200) << up.BodyText();
    const std::string rev = StringAt(up.BodyText(), "$|rev");
    EXPECT_EQ(rev, dropbox.FileRev(kEmail, "/h\xc3\xa4user.sync/MAIN")); // paths ignore case
    // The name keeps the case used in the upload.
    EXPECT_EQ(StringAt(up.BodyText(), "$|name"), "main");
    EXPECT_GE(rev.size(), 9u);

    const net::Response down = Download(path);
    ASSERT_EQ(down.status, 200);
    EXPECT_EQ(down.BodyText(), "full copy");
    ASSERT_NE(down.FindHeader("Dropbox-API-Result"), nullptr);
    // The result header escapes non-ASCII characters, yet decoding it gives back the UTF-8 path in
    // the case it was uploaded with.
    const std::string result = *down.FindHeader("Dropbox-API-Result");
    for (unsigned char c : result)
        EXPECT_LT(c, 0x80); // the header is pure ASCII
    EXPECT_EQ(StringAt(result, "$|rev"), rev);
    EXPECT_EQ(StringAt(result, "$|path_display"), "/H\xc3\xa4user.sync/main");

    // An overwrite gets a new rev. An add on the existing path is a 409 and leaves the newer bytes
    // in place.
    const net::Response again = Upload(path, "newer");
    EXPECT_NE(StringAt(again.BodyText(), "$|rev"), rev);
    EXPECT_EQ(Upload(path, "refused", "add").status, 409);
    EXPECT_EQ(dropbox.FileBytes(kEmail, "/H\xc3\xa4user.sync/main"), "newer");

    // An empty body stores an empty file, not an error.
    const net::Response empty = Upload(u"/H\u00e4user.sync/7.1", "");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(dropbox.FileBytes(kEmail, "/H\xc3\xa4user.sync/7.1"), "");
}

TEST_F(FakeDropboxTest, ContentCallErrorTable)
{
    // This one file must be left as the only path after every case below.
    dropbox.PutFile(kEmail, "/Home.sync/main", "x");
    // Uploads above eight bytes are refused, so the nine-byte body of the last case gets 413.
    dropbox.SetUploadLimit(8);
    const std::string bearer = std::string("Bearer ") + kToken;
    const net::Header octet{"Content-Type", "application/octet-stream"};
    auto arg = [](const std::string& json) { return net::Header{"Dropbox-API-Arg", json}; };
    struct Case {
        const char* name;
        const char* path;
        std::vector<net::Header> headers;
        std::string body;
        int status;
        std::string summary;
    } cases[] = {
        {"missing file", "/2/files/download", {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/7.99\" }")}, "",
         409, "path/not_found/.."},
        {"folder is no file", "/2/files/download", {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync\" }")}, "",
         409, "path/not_file/.."},
        {"download of a folder path ending in /", "/2/files/download",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/\" }")}, "", 409, "path/malformed_path/.."},
        {"download with a text type", "/2/files/download",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/main\"}"), {"Content-Type", "text/plain"}}, "", 200,
         ""},
        {"download with a JSON type", "/2/files/download",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/main\"}"), {"Content-Type", "application/json"}}, "",
         400, ""},
        {"download with a body", "/2/files/download",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/main\"}")}, "body", 400, ""},
        {"download argument of another shape", "/2/files/download",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/main\", \"mode\": \"add\"}")}, "", 400, ""},
        {"argument not JSON", "/2/files/download", {{"Authorization", bearer}, arg("{path")}, "", 400, ""},
        {"argument with a raw non-ASCII byte", "/2/files/download",
         {{"Authorization", bearer}, arg("{\"path\": \"/H\xc3\xb6me.sync/main\"}")}, "", 400, ""},
        {"upload with a form type", "/2/files/upload",
         {{"Authorization", bearer},
          arg("{\"path\": \"/Home.sync/1.2\", \"mode\": \"overwrite\", \"mute\": true}"),
          {"Content-Type", "application/x-www-form-urlencoded"}},
         "body", 400, ""},
        {"upload below a file", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/main/x\", \"mode\": \"overwrite\"}"), octet}, "body",
         409, "path/conflict/.."},
        {"upload to a path ending in /", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/\", \"mode\": \"overwrite\"}"), octet}, "body", 409,
         "path/malformed_path/.."},
        {"upload to a path ending in a space", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/1.2 \"}"), octet}, "body", 409,
         "path/malformed_path/.."},
        {"upload to the root as /", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/\"}"), octet}, "body", 400, ""},
        {"upload without a path", "/2/files/upload", {{"Authorization", bearer}, arg("{\"mode\": \"add\"}"), octet},
         "body", 400, ""},
        {"upload with an unknown field", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/1.2\", \"overwrite\": true}"), octet}, "body", 400,
         ""},
        {"upload with a mode of the wrong type", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/1.2\", \"mode\": 1}"), octet}, "body", 400, ""},
        {"upload with an unknown mode", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/1.2\", \"mode\": \"replace\"}"), octet}, "body", 400,
         ""},
        {"upload above the limit", "/2/files/upload",
         {{"Authorization", bearer}, arg("{\"path\": \"/Home.sync/1.2\", \"mode\": \"overwrite\"}"), octet},
         "123456789", 413, ""},
    };
    // The status is checked for every case, the error_summary only for cases that name one.
    for (const Case& c : cases) {
        const net::Response r = Call(c.path, c.headers, c.body);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.BodyText();
        if (!c.summary.empty()) {
            EXPECT_EQ(StringAt(r.BodyText(), "$|error_summary"), c.summary) << c.name;
        }
    }
    // None of the calls added or removed a path.
    EXPECT_EQ(dropbox.Paths(kEmail), std::vector<std::string>{"/Home.sync/main"});
}

TEST_F(FakeDropboxTest, RequestShapeTable)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "x");
    const std::string bearer = std::string("Bearer ") + kToken;
    const net::Header json{"Content-Type", "application/json"};
    // The cases fix these rules: the root is given as "" and never as "/"; other paths must start
    // with / and must not end in /, a space or a tab. Long polls carry no Authorization header.
    // get_current_account accepts no body or null, but refuses {}.
    struct Case {
        const char* name;
        const char* path;
        std::vector<net::Header> headers;
        std::string body;
        int status;
        std::string expected; // error_summary of a 409, or a piece of a 400's text
    } cases[] = {
        {"a folder path", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync\", \"include_non_downloadable_files\": false }", 200, ""},
        {"the root as empty text", "/2/files/list_folder", {{"Authorization", bearer}, json}, "{\"path\": \"\"}", 200, ""},
        {"escaped path", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"" + Escaped(u"/Home.sync") + "\", \"limit\": 2000}", 200, ""},
        {"a folder path ending in /", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync/\", \"include_non_downloadable_files\": false }", 409, "path/malformed_path/.."},
        {"a folder path ending in a space", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync \"}", 409, "path/malformed_path/.."},
        {"a folder path ending in a tab", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync\\t\"}", 409, "path/malformed_path/.."},
        {"the root as /", "/2/files/list_folder", {{"Authorization", bearer}, json}, "{\"path\": \"/\"}", 400,
         "empty string"},
        {"a path without the leading /", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"Home.sync\"}", 400, "did not match pattern"},
        {"the latest cursor of a path ending in /", "/2/files/list_folder/get_latest_cursor",
         {{"Authorization", bearer}, json}, "{\"path\": \"/Home.sync/\"}", 409, "path/malformed_path/.."},
        {"an unknown field", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync\", \"recurse\": true}", 400, "unknown field \"recurse\""},
        {"a field of the wrong type", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync\", \"recursive\": \"yes\"}", 400, "recursive: expected boolean"},
        {"a limit out of range", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync\", \"limit\": 0}", 400, "limit"},
        {"no path", "/2/files/list_folder", {{"Authorization", bearer}, json}, "{}", 400, "missing required field"},
        {"a trailing comma", "/2/files/list_folder", {{"Authorization", bearer}, json}, "{\"path\": \"/Home.sync\",}",
         400, "could not decode"},
        {"a key given twice", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync\", \"path\": \"/Home.sync\"}", 400, "could not decode"},
        {"a lone surrogate", "/2/files/list_folder", {{"Authorization", bearer}, json}, "{\"path\": \"/\\ud800x\"}", 400,
         "could not decode"},
        {"text after the value", "/2/files/list_folder", {{"Authorization", bearer}, json},
         "{\"path\": \"/Home.sync\"} x", 400, "could not decode"},
        {"a plain text type", "/2/files/list_folder", {{"Authorization", bearer}, {"Content-Type", "text/plain"}},
         "{\"path\": \"/Home.sync\"}", 400, "Content-Type"},
        {"no type", "/2/files/list_folder", {{"Authorization", bearer}}, "{\"path\": \"/Home.sync\"}", 400,
         "Content-Type"},
        {"continue without a cursor", "/2/files/list_folder/continue", {{"Authorization", bearer}, json}, "{}", 400,
         "cursor"},
        {"a long poll with a short timeout", "/2/files/list_folder/longpoll", {json},
         "{\"cursor\": \"c\", \"timeout\": 10}", 400, "timeout"},
        {"a long poll with a number as cursor", "/2/files/list_folder/longpoll", {json}, "{\"cursor\": 5}", 400,
         "cursor: expected string"},
        {"a batch delete without entries", "/2/files/delete_batch", {{"Authorization", bearer}, json},
         "{\"paths\": []}", 400, "unknown field"},
        {"a batch delete of the root as /", "/2/files/delete_batch", {{"Authorization", bearer}, json},
         "{\"entries\": [{\"path\": \"/\"}]}", 400, "empty string"},
        {"the account with no body", "/2/users/get_current_account", {{"Authorization", bearer}}, "", 200, ""},
        {"the account with null", "/2/users/get_current_account", {{"Authorization", bearer}, json}, "null", 200, ""},
        {"the account with a body", "/2/users/get_current_account", {{"Authorization", bearer}, json}, "{}", 400,
         "no argument"},
        {"the account with a form type", "/2/users/get_current_account",
         {{"Authorization", bearer}, {"Content-Type", "application/x-www-form-urlencoded"}}, "", 400, "Content-Type"},
    };
    // A 409 is matched on its whole error_summary, a 400 only on a piece of its text, and a 200 on
    // its status alone.
    for (const Case& c : cases) {
        const net::Response r = Call(c.path, c.headers, c.body);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.BodyText();
        if (c.status == 409) {
            EXPECT_EQ(StringAt(r.BodyText(), "$|error_summary"), c.expected) << c.name;
        } else if (c.status == 400) {
            EXPECT_NE(r.BodyText().find(c.expected), std::string::npos) << c.name << ": " << r.BodyText();
        }
    }
}

TEST_F(FakeDropboxTest, ListingPagesThroughContinue)
{
    // Each file holds its own name as content.
    for (const char* name : {"main", "7.1", "7.2", "8.1", "8.2"})
        dropbox.PutFile(kEmail, std::string("/Home.sync/") + name, name);
    // A file in a subfolder appears only as the folder "old"; the listing does not descend into
    // it.
    dropbox.PutFile(kEmail, "/Home.sync/old/7.0", "x");
    // Another top-level folder, which must not appear in the Home.sync listing.
    dropbox.PutFile(kEmail, "/Other.sync/main", "x");
    // Six entries at two per page take three pages.
    dropbox.SetPageSize(2);
    int pages = 0;
    const auto entries = ListAll("/Home.sync", &pages);
    EXPECT_EQ(pages, 3);
    // Entries come back in name order, not in the order they were added.
    EXPECT_EQ(entries, (std::vector<std::string>{"file:7.1", "file:7.2", "file:8.1", "file:8.2", "file:main",
                                                 "folder:old"}));
    // The case differs, but the same folder is listed.
    EXPECT_EQ(ListAll("/home.SYNC").size(), 6u);
    // The listing of "" shows only the two top-level folders.
    EXPECT_EQ(ListAll("").size(), 2u) << "the root holds the two folders";
    EXPECT_EQ(Api("/2/files/list_folder", "{\"path\": \"/Missing.sync\"}").status, 409);
    EXPECT_EQ(StringAt(Api("/2/files/list_folder", "{\"path\": \"/Missing.sync\"}").BodyText(), "$|error_summary"),
              "path/not_found/..");
    // An unknown cursor is a 409, not a 400.
    EXPECT_EQ(Api("/2/files/list_folder/continue", "{\"cursor\": \"bogus\"}").status, 409);
}

TEST_F(FakeDropboxTest, ContinueAtTheEndReportsChanges)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "a");
    dropbox.PutFile(kEmail, "/Home.sync/7.1", "b");
    const net::Response first = Api("/2/files/list_folder", "{\"path\": \"/Home.sync\"}");
    // This cursor marks the end of a complete listing of main and 7.1.
    const std::string cursor = StringAt(first.BodyText(), "$|cursor");
    dropbox.DeleteFile(kEmail, "/Home.sync/7.1");
    dropbox.PutFile(kEmail, "/Home.sync/7.2", "c");
    // A continue after the end reports only what changed since: the deletion of 7.1 as a "deleted"
    // entry, then the new 7.2, and nothing more. main is not repeated.
    const net::Response next = Api("/2/files/list_folder/continue", "{\"cursor\": \"" + cursor + "\"}");
    ASSERT_EQ(next.status, 200);
    const std::string json = next.BodyText();
    EXPECT_EQ(StringAt(json, "$|entries[0]|.tag"), "deleted");
    EXPECT_EQ(StringAt(json, "$|entries[0]|name"), "7.1");
    EXPECT_EQ(StringAt(json, "$|entries[1]|.tag"), "file");
    EXPECT_EQ(StringAt(json, "$|entries[1]|name"), "7.2");
    EXPECT_EQ(kelbo::JsonFind(json, "$|entries[2]", nullptr, nullptr), kelbo::kJsonNone);
}

TEST_F(FakeDropboxTest, LongPollTable)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "a");
    // Quiet polls give up after 200 ms.
    dropbox.SetLongPollMs(200);
    // get_latest_cursor returns a cursor for the folder's current state without listing it.
    const net::Response latest = Api("/2/files/list_folder/get_latest_cursor", "{\"path\": \"/Home.sync\", "
                                                                             "\"include_non_downloadable_files\": false }");
    ASSERT_EQ(latest.status, 200) << latest.BodyText();
    const std::string body = "{\"cursor\": \"" + StringAt(latest.BodyText(), "$|cursor") + "\" }";
    const std::vector<net::Header> json = {{"Content-Type", "application/json"}};

    // Only the cursor is sent, with no Authorization header.
    const net::Response quiet = Call("/2/files/list_folder/longpoll", json, body);
    EXPECT_EQ(quiet.status, 200);
    // With no change during the wait, changes is false and no backoff field is present, because
    // none was set.
    EXPECT_EQ(kelbo::JsonFind(quiet.BodyText(), "$|changes", nullptr, nullptr), kelbo::kJsonFalse);
    EXPECT_EQ(kelbo::JsonFind(quiet.BodyText(), "$|backoff", nullptr, nullptr), kelbo::kJsonNone);

    // A bearer token sent to the long-poll endpoint is refused with 400.
    EXPECT_EQ(Call("/2/files/list_folder/longpoll",
                   {{"Authorization", std::string("Bearer ") + kToken}, {"Content-Type", "application/json"}}, body)
                  .status,
              400);
    // An unknown cursor is a 409, as it is for continue.
    EXPECT_EQ(Call("/2/files/list_folder/longpoll", json, "{\"cursor\": \"bogus\"}").status, 409);
    EXPECT_EQ(Api("/2/files/list_folder/get_latest_cursor", "{\"path\": \"/Missing.sync\"}").status, 409);

    // A poll that would wait longer than the client listens: only the change can end
    // it in time, however slowly the upload comes.
    dropbox.SetLongPollMs(2 * kGuardMs);
    // Asks for a 480-second wait, far longer than the test listens.
    const std::string longest = "{\"cursor\": \"" + StringAt(latest.BodyText(), "$|cursor") + "\", \"timeout\": 480}";
    net::Response woken;
    // woken is written by the thread and read only after join.
    std::thread poll([&] { woken = Call("/2/files/list_folder/longpoll", json, longest); });
    // Waits until the poll is parked, so the upload lands during the wait and is what ends it.
    ASSERT_TRUE(dropbox.WaitForWaiting(1));
    ASSERT_EQ(Upload(u"/Home.sync/7.5", "new").status, 200);
    poll.join();
    EXPECT_EQ(woken.status, 200) << woken.errorText;
    EXPECT_EQ(kelbo::JsonFind(woken.BodyText(), "$|changes", nullptr, nullptr), kelbo::kJsonTrue);
    // A change before the poll starts is reported at once.
    EXPECT_EQ(kelbo::JsonFind(Call("/2/files/list_folder/longpoll", json, body).BodyText(), "$|changes", nullptr,
                              nullptr),
              kelbo::kJsonTrue);
}

TEST_F(FakeDropboxTest, ALongPollBeforeItsBackoffEndedIsRefused)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "a");
    // A short wait keeps the answered polls quick.
    dropbox.SetLongPollMs(20);
    // Ten minutes: the early call comes within it however slow the machine; the test
    // then moves the service's clock past it.
    dropbox.SetLongPollBackoff(600);
    const std::string cursor =
        StringAt(Api("/2/files/list_folder/get_latest_cursor", "{\"path\": \"/Home.sync\"}").BodyText(), "$|cursor");
    const std::vector<net::Header> json = {{"Content-Type", "application/json"}};
    const std::string body = "{\"cursor\": \"" + cursor + "\"}";

    // The first poll is answered and tells the client to back off for 600 seconds.
    const net::Response first = Call("/2/files/list_folder/longpoll", json, body);
    ASSERT_EQ(first.status, 200);
    double backoff = 0;
    ASSERT_TRUE(kelbo::JsonGetNumber(first.BodyText(), "$|backoff", &backoff));
    EXPECT_EQ(backoff, 600);
    // A second poll straight away gets 429 with Retry-After and is counted as a violation.
    const net::Response early = Call("/2/files/list_folder/longpoll", json, body);
    EXPECT_EQ(early.status, 429);
    ASSERT_NE(early.FindHeader("Retry-After"), nullptr);
    EXPECT_EQ(dropbox.BackoffViolations(), 1u);
    // The clock moves by 300000 ms, which is 300 s, half the 600 s backoff, so the next poll is
    // still too early.
    dropbox.PassTime(300000);
    EXPECT_EQ(Call("/2/files/list_folder/longpoll", json, body).status, 429) << "half of it passed";
    EXPECT_EQ(dropbox.BackoffViolations(), 2u);
    // Another 300000 ms makes 600 s in all, so the backoff has ended and the poll is answered.
    dropbox.PassTime(300000);
    EXPECT_EQ(Call("/2/files/list_folder/longpoll", json, body).status, 200);
    EXPECT_EQ(dropbox.BackoffViolations(), 2u);
    // Only the two answered polls count; the refused ones do not.
    EXPECT_EQ(dropbox.LongPolls(), 2u);
}

TEST_F(FakeDropboxTest, DeleteBatchRunsAsAJob)
{
    for (const char* name : {"7.1", "7.2", "7.4", "main"})
        dropbox.PutFile(kEmail, std::string("/Home.sync/") + name, name);
    // The job reports in_progress on two checks before it completes.
    dropbox.SetDeleteJobChecks(2);
    // The first entry of the batch fails with too_many_write_operations.
    dropbox.FailDeleteEntries(1);
    // Four entries: 7.1 is made to fail, 7.2 exists, 7.3 does not exist and 7.4/ ends in a slash.
    // Their results come back in this order.
    const std::string body = "{ \"entries\": [ { \"path\": \"" + Escaped(u"/Home.sync/7.1") + "\" },{ \"path\": \"" +
                             Escaped(u"/Home.sync/7.2") +
                             "\" },{ \"path\": \"/Home.sync/7.3\" },{ \"path\": \"/Home.sync/7.4/\" } ] }";
    const net::Response launch = Api("/2/files/delete_batch", body);
    ASSERT_EQ(launch.status, 200) << launch.BodyText();
    // The launch only returns a job id; the deletions happen when the job runs.
    EXPECT_EQ(StringAt(launch.BodyText(), "$|.tag"), "async_job_id");
    const std::string job = StringAt(launch.BodyText(), "$|async_job_id");
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(dropbox.Paths(kEmail).size(), 4u) << "nothing is gone before the job ran";

    const std::string check = "{\"async_job_id\": \"" + job + "\"}";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(StringAt(Api("/2/files/delete_batch/check", check).BodyText(), "$|.tag"), "in_progress");
    const std::string json = Api("/2/files/delete_batch/check", check).BodyText();
    EXPECT_EQ(StringAt(json, "$|.tag"), "complete");
    EXPECT_EQ(StringAt(json, "$|entries[0]|.tag"), "failure");
    EXPECT_EQ(StringAt(json, "$|entries[0]|failure|.tag"), "too_many_write_operations");
    EXPECT_EQ(StringAt(json, "$|entries[1]|.tag"), "success");
    EXPECT_EQ(StringAt(json, "$|entries[1]|metadata|name"), "7.2");
    EXPECT_EQ(StringAt(json, "$|entries[2]|failure|path_lookup|.tag"), "not_found");
    EXPECT_EQ(StringAt(json, "$|entries[3]|failure|path_lookup|.tag"), "malformed_path");
    // Only 7.2 is gone; the failed, missing and malformed entries leave the other files in place.
    EXPECT_EQ(dropbox.Paths(kEmail), (std::vector<std::string>{"/Home.sync/7.1", "/Home.sync/7.4", "/Home.sync/main"}));
    EXPECT_EQ(Api("/2/files/delete_batch/check", check).BodyText(), json) << "a finished job keeps its answer";
    // An unknown job id is a 409 with its own summary.
    const net::Response unknown = Api("/2/files/delete_batch/check", "{\"async_job_id\": \"nope\"}");
    EXPECT_EQ(unknown.status, 409);
    EXPECT_EQ(StringAt(unknown.BodyText(), "$|error_summary"), "invalid_async_job_id/..");
}

TEST_F(FakeDropboxTest, ABatchDeleteTakesAtMostAThousandEntries)
{
    // Builds a batch of n entries. The paths need not exist, because only the count is under test.
    auto body = [](size_t entries) {
        std::string text = "{ \"entries\": [";
        for (size_t i = 0; i < entries; ++i)
            text += std::string(i ? "," : "") + "{ \"path\": \"/Home.sync/7." + std::to_string(i) + "\" }";
        return text + "] }";
    };
    // 1001 entries is one over the limit and is refused at once with a 400 that names the limit.
    const net::Response refused = Api("/2/files/delete_batch", body(1001));
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.BodyText().find("more than 1000"), std::string::npos) << refused.BodyText();
    // Exactly 1000 entries are taken and start a job.
    const net::Response taken = Api("/2/files/delete_batch", body(1000));
    EXPECT_EQ(taken.status, 200) << taken.BodyText();
}

TEST_F(FakeDropboxTest, MetadataHoldsSizeAndContentHash)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "abc");
    // Looks up the file stored as /Home.sync/main with a different case.
    const net::Response file = Api("/2/files/get_metadata", "{\"path\": \"/home.sync/MAIN\"}");
    ASSERT_EQ(file.status, 200) << file.BodyText();
    EXPECT_EQ(StringAt(file.BodyText(), "$|.tag"), "file");
    EXPECT_EQ(StringAt(file.BodyText(), "$|rev"), dropbox.FileRev(kEmail, "/Home.sync/main"));
    double size = 0;
    EXPECT_TRUE(kelbo::JsonGetNumber(file.BodyText(), "$|size", &size));
    EXPECT_EQ(size, 3);
    // The service's own hash of "abc": SHA-256 of SHA-256("abc").
    EXPECT_EQ(StringAt(file.BodyText(), "$|content_hash"),
              "4f8b42c22dd3729b519ba6f68d2da7cc5b2d606d05daed5ad5128cc03e6c6358");
    // A folder path gives .tag folder.
    EXPECT_EQ(StringAt(Api("/2/files/get_metadata", "{\"path\": \"/Home.sync\"}").BodyText(), "$|.tag"), "folder");
    const net::Response missing = Api("/2/files/get_metadata", "{\"path\": \"/Home.sync/7.1\"}");
    EXPECT_EQ(missing.status, 409);
    EXPECT_EQ(StringAt(missing.BodyText(), "$|error_summary"), "path/not_found/..");
    // An unknown field in the argument is a 400.
    EXPECT_EQ(Api("/2/files/get_metadata", "{\"path\": \"/Home.sync/main\", \"extra\": 1}").status, 400);
}

TEST_F(FakeDropboxTest, UploadSessionsJoinTheirPieces)
{
    // Each piece may carry at most four bytes.
    dropbox.SetUploadLimit(4);
    const std::string bearer = std::string("Bearer ") + kToken;
    // Every session call sends its arguments in the header and its piece as the body.
    auto call = [&](const char* path, const std::string& arg, const std::string& bytes) {
        return Call(path, {{"Authorization", bearer}, {"Dropbox-API-Arg", arg}, {"Content-Type", "application/octet-stream"}},
                    bytes);
    };
    // start takes the first four bytes, so the session then holds 4 bytes.
    const net::Response start = call("/2/files/upload_session/start", "{\"close\": false}", "abcd");
    ASSERT_EQ(start.status, 200) << start.BodyText();
    const std::string id = StringAt(start.BodyText(), "$|session_id");
    ASSERT_FALSE(id.empty());
    // Each later piece must state the offset at which it starts, which is the number of bytes
    // accepted so far.
    auto cursor = [&](int offset) {
        return "{\"session_id\": \"" + id + "\", \"offset\": " + std::to_string(offset) + "}";
    };
    // Appends efgh at offset 4, bringing the session to 8 bytes.
    EXPECT_EQ(call("/2/files/upload_session/append_v2", "{\"cursor\": " + cursor(4) + ", \"close\": false}", "efgh").status,
              200);
    // Repeating offset 4 is a 409 whose correct_offset, 4 + 4 = 8, tells the client where to
    // resume.
    const net::Response wrong = call("/2/files/upload_session/append_v2", "{\"cursor\": " + cursor(4) + "}", "ijkl");
    EXPECT_EQ(wrong.status, 409);
    double correct = 0;
    EXPECT_TRUE(kelbo::JsonGetNumber(wrong.BodyText(), "$|error|correct_offset", &correct));
    EXPECT_EQ(correct, 8);
    // Five bytes exceed the four-byte limit (413), and an extra field is a 400. Neither moves the
    // offset, since the finish at 8 still succeeds with the same bytes.
    EXPECT_EQ(call("/2/files/upload_session/append_v2", "{\"cursor\": " + cursor(8) + "}", "ijklm").status, 413);
    EXPECT_EQ(call("/2/files/upload_session/append_v2", "{\"cursor\": " + cursor(8) + ", \"extra\": 1}", "ij").status,
              400);
    const std::string commit = "{\"path\": \"/Home.sync/main\", \"mode\": \"overwrite\", \"mute\": true}";
    // A commit path ending in / is refused with 409, yet the session survives: the next finish at
    // offset 8 succeeds.
    EXPECT_EQ(call("/2/files/upload_session/finish",
                   "{\"cursor\": " + cursor(8) + ", \"commit\": {\"path\": \"/Home.sync/\"}}", "ij")
                  .status,
              409);
    const net::Response finish =
        call("/2/files/upload_session/finish", "{\"cursor\": " + cursor(8) + ", \"commit\": " + commit + "}", "ij");
    ASSERT_EQ(finish.status, 200) << finish.BodyText();
    EXPECT_EQ(StringAt(finish.BodyText(), "$|rev"), dropbox.FileRev(kEmail, "/Home.sync/main"));
    // The three pieces joined: abcd, efgh and ij.
    EXPECT_EQ(dropbox.FileBytes(kEmail, "/Home.sync/main"), "abcdefghij");
    // The session ended with the successful finish, so a second finish finds nothing.
    EXPECT_EQ(call("/2/files/upload_session/finish", "{\"cursor\": " + cursor(10) + ", \"commit\": " + commit + "}", "")
                  .status,
              409)
        << "a finished session is gone";
}

TEST_F(FakeDropboxTest, RateLimitsOnDemand)
{
    // One list_folder request is refused with a 3-second retry, and the next one goes through.
    dropbox.RateLimit("/2/files/list_folder", 1, 3);
    net::Response limited = Api("/2/files/list_folder", "{\"path\": \"\"}");
    EXPECT_EQ(limited.status, 429);
    ASSERT_NE(limited.FindHeader("Retry-After"), nullptr);
    // The wait is given both in the header and in the body's error.
    EXPECT_EQ(*limited.FindHeader("Retry-After"), "3");
    double seconds = 0;
    EXPECT_TRUE(kelbo::JsonGetNumber(limited.BodyText(), "$|error|retry_after", &seconds));
    EXPECT_EQ(seconds, 3);
    EXPECT_EQ(StringAt(limited.BodyText(), "$|error|reason|.tag"), "too_many_requests");
    EXPECT_EQ(Api("/2/files/list_folder", "{\"path\": \"\"}").status, 200);

    // This limit sends no Retry-After header and gives the write-operations reason.
    dropbox.RateLimit("/2/files/upload", 1, 2, false, "too_many_write_operations");
    limited = Upload(u"/Home.sync/7.1", "x");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.FindHeader("Retry-After"), nullptr);
    EXPECT_EQ(StringAt(limited.BodyText(), "$|error|reason|.tag"), "too_many_write_operations");
    EXPECT_EQ(Upload(u"/Home.sync/7.1", "x").status, 200);
    // Both refused requests count.
    EXPECT_EQ(dropbox.RateLimited(), 2u);
}

// Overlapping requests from several threads (also under ThreadSanitizer).
TEST_F(FakeDropboxTest, ConcurrencyLimitsRefuseOverlappingWritesAndListings)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "a");
    // Each held request lasts until both latecomers were refused, however slowly the
    // threads start (a fixed hold let a slow machine run them one after the other).
    dropbox.SetConcurrencyLimits(true, kGuardMs, 2);
    std::vector<int> statuses(4);
    {
        std::vector<std::thread> threads;
        // Two uploads and two listings start together. Each held request stays in the service
        // until its latecomer is refused.
        threads.emplace_back([&] { statuses[0] = Upload(u"/Home.sync/7.1", "one").status; });
        threads.emplace_back([&] { statuses[1] = Upload(u"/Home.sync/7.2", "two").status; });
        threads.emplace_back([&] { statuses[2] = Api("/2/files/list_folder", "{\"path\": \"/Home.sync\"}").status; });
        threads.emplace_back([&] { statuses[3] = Api("/2/files/list_folder", "{\"path\": \"/Home.sync\"}").status; });
        for (std::thread& t : threads)
            t.join();
    }
    // Sorting each pair separately makes the check independent of which thread in the pair won.
    std::sort(statuses.begin(), statuses.begin() + 2);
    std::sort(statuses.begin() + 2, statuses.end());
    // In each pair one request went through and the other was refused.
    EXPECT_EQ(statuses, (std::vector<int>{200, 429, 200, 429}));
    EXPECT_EQ(dropbox.RateLimited(), 2u);
    // One after the other, both go through.
    EXPECT_EQ(Upload(u"/Home.sync/7.2", "two").status, 200);
    EXPECT_EQ(Api("/2/files/list_folder", "{\"path\": \"/Home.sync\"}").status, 200);
}

} // namespace fake_dropbox_test
