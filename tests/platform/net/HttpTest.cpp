/*
 * Exercises net::Perform end to end against the fixture's local FakeHttpsServer and, where exact
 * bytes matter, against a bare loopback socket. Each test builds a net::Request through the Post
 * helper and sets only what it probes: url, headers, time-outs, CA bundle, upload or download
 * path. It then checks the Response's result code, failure kind, status, body and byte count.
 * Faults queued on a route with AddFault shape the server's answer, and ClearFaults resets them
 * between table rows. Tests that queue a hang end with ReleaseHangs so the held requests are let
 * go.
 */
#include "platform/net/Http.h"

#include "tests/support/FakeHttpsServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Copies each char of the view as one byte, so "hello" becomes five bytes for Request::body.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode; an unopenable file gives an empty string because the
    // iterator starts at end.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // trunc makes a shorter write replace longer old content, so writing "" empties the
    // 300000-byte upload source.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A bare loopback socket that listens but never accepts by itself (or, with listen
// false, holds a port where nothing listens); closed with the object.
struct Listener {
    // Stays -1 if socket() fails; the destructor closes whatever is held.
    int fd = -1;
    // Stays 0 when socket, bind or listen fails, which is why every test asserts port > 0 before
    // using it.
    int port = 0;
    explicit Listener(bool listen = true)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The value-initialised address has port 0, so the kernel picks a free port that
        // getsockname reads back below.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            (listen && ::listen(fd, 4) != 0))
            return;
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
    std::string Url(const std::string& scheme, const std::string& path) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(port) + path;
    }
};

class HttpTest : public ::testing::Test {
protected:
    // /echo returns the request body with a lower-case "timestamp" header, /conflict answers 409
    // with a JSON body, and /big answers 100000 'b' bytes for the drop, size-cap and trickle
    // tests.
    void SetUp() override
    {
        server.Route("/echo", [](const FakeRequest& rq, FakeReply& rp) {
            rp.contentType = "application/octet-stream";
            rp.body = rq.body;
            rp.headers.emplace_back("timestamp", "1700000000000");
        });
        server.Route("/conflict", [](const FakeRequest&, FakeReply& rp) {
            rp.status = 409;
            rp.body = R"({"error_summary": "path/not_found/.."})";
        });
        server.Route("/big", [](const FakeRequest&, FakeReply& rp) { rp.body = std::string(100000, 'b'); });
    }

    // Starts from server.NewRequest and replaces only the body; the method comes from NewRequest,
    // and the tests expect the server to see POST.
    net::Request Post(const std::string& path, std::string body = {})
    {
        net::Request r = server.NewRequest(path);
        r.body = Bytes(body);
        return r;
    }

    FakeHttpsServer server;
    TempDir temp;
    // Declared after temp so the reference binds only once temp is constructed; reordering these
    // members would bind it to an unconstructed object.
    const fs::path& dir = temp.Path();
};

} // namespace

TEST_F(HttpTest, RepliesAndFaultsTable)
{
    // One row per server behaviour: the expected result, failure kind, status and, for successes,
    // the exact body.
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        int idleMs;
        int32_t result;
        net::Failure failure;
        int32_t status;
        std::string body;
    } cases[] = {
        {"plain answer", std::nullopt, kGuardMs, 0, net::Failure::None, 200, "hello"},
        {"error status keeps its body", Fault::Status(401, "denied"), kGuardMs, 0, net::Failure::None, 401, "denied"},
        {"empty answer", Fault::Empty(204), kGuardMs, 0, net::Failure::None, 204, ""},
        {"slow answer within the idle time", Fault::Delay(150), kGuardMs, 0, net::Failure::None, 200, "hello"},
        {"trickled body keeps the transfer alive", Fault::SlowBody(1, 50), kGuardMs, 0, net::Failure::None, 200,
         "hello"},
        {"garbage body is still a reply", Fault::GarbageBody("\x01{not json"), kGuardMs, 0, net::Failure::None, 200,
         "\x01{not json"},
        // The server never answers, so the short time-out is certain to end it.
        {"hung server", Fault::Hang(), 300, -5, net::Failure::Timeout, 0, ""},
        {"dropped before the reply", Fault::DropBeforeReply(), kGuardMs, -5, net::Failure::Dropped, 0, ""},
        {"garbage instead of HTTP", Fault::GarbageReply(), kGuardMs, -5, net::Failure::BadReply, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's fault so each row sees only its own.
        server.ClearFaults();
        if (c.fault)
            server.AddFault("/echo", *c.fault);
        net::Request r = Post("/echo", "hello");
        // Rows use kGuardMs except the hung server, whose 300 ms idle time-out is the only thing
        // that can end it.
        r.idleTimeoutMs = c.idleMs;
        const net::Response reply = net::Perform(r);
        EXPECT_EQ(reply.result, c.result) << reply.errorText;
        EXPECT_EQ(reply.failure, c.failure) << net::FailureName(reply.failure) << ": " << reply.errorText;
        EXPECT_EQ(reply.status, c.status);
        // Body and byte count are compared only for results of 0; failed rows have no reply body
        // to compare.
        if (c.result == 0) {
            EXPECT_EQ(reply.BodyText(), c.body);
            EXPECT_EQ(reply.bytesReceived, c.body.size());
        }
    }
    // The hung row left its request held on the server; releasing it lets the server wind down.
    server.ReleaseHangs();
}

TEST_F(HttpTest, ConnectionDroppedMidBodyIsNotAReply)
{
    // The server sends status 200 and 1000 of the 100000 bytes, then closes: the status and byte
    // count survive, but a partial body counts as Dropped, not as a reply.
    server.AddFault("/big", Fault::DropMidBody(1000));
    const net::Response reply = net::Perform(Post("/big"));
    EXPECT_EQ(reply.result, net::kRequestSendFailed);
    EXPECT_EQ(reply.failure, net::Failure::Dropped);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.bytesReceived, 1000u);
}

TEST_F(HttpTest, SendsHeadersAndBodyAsGiven)
{
    net::Request r = Post("/echo", "{}");
    // Values go out verbatim; the backslash sequences are not decoded, as the matching checks
    // below confirm.
    r.headers = {{"Content-Type", "application/json"},
                 {"account", "me@example.com"},
                 {"database", "\\u0048\\u006f"},
                 {"User-Agent", "Kelbo Finance Home/1.0 (Linux)"}};
    const net::Response reply = net::Perform(r);
    ASSERT_TRUE(reply.Ok()) << reply.errorText;
    // Exactly one request reached /echo, so nothing was retried.
    ASSERT_EQ(server.RequestCount("/echo"), 1u);
    const FakeRequest seen = server.Requests("/echo").front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "{}");
    EXPECT_EQ(seen.HeaderOr("Content-Type"), "application/json");
    EXPECT_EQ(seen.HeaderOr("account"), "me@example.com");
    EXPECT_EQ(seen.HeaderOr("database"), "\\u0048\\u006f");
    EXPECT_EQ(seen.HeaderOr("User-Agent"), "Kelbo Finance Home/1.0 (Linux)");
    // Perform adds no Expect header of its own to the POST.
    EXPECT_EQ(seen.Header("Expect"), nullptr);
    // Reply headers are found by name, whatever the case.
    ASSERT_NE(reply.FindHeader("Timestamp"), nullptr);
    EXPECT_EQ(*reply.FindHeader("timestamp"), "1700000000000");
    EXPECT_EQ(reply.FindHeader("missing"), nullptr);
}

TEST_F(HttpTest, RequestBytesOnTheWire)
{
    // A bare listener records the request exactly as sent (header order included).
    Listener listener;
    ASSERT_GT(listener.port, 0);
    std::string wire;
    // Reads only until the blank line ending the header block, since the request has no body, then
    // answers with an empty 200 and closes.
    std::thread peer([&] {
        const int client = ::accept(listener.fd, nullptr, nullptr);
        char buffer[4096];
        while (wire.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            // Zero or negative means the client closed or recv failed; stop instead of looping.
            if (n <= 0)
                break;
            wire.append(buffer, static_cast<size_t>(n));
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
    });
    net::Request r;
    r.url = listener.Url("http", "/sync");
    r.headers = {{"account", "me"}, {"X-Empty", ""}, {"token", "t0k"}};
    const net::Response reply = net::Perform(r);
    // Joining before reading wire orders the peer thread's writes before these checks.
    peer.join();
    EXPECT_TRUE(reply.Ok()) << reply.errorText;
    // rfind at position 0 is a starts-with test; a default-constructed Request is sent as POST.
    EXPECT_EQ(wire.rfind("POST /sync HTTP/1.1\r\n", 0), 0u) << wire;
    const size_t account = wire.find("\r\naccount: me\r\n");
    // Matched only up to the colon, since the text after an empty value's colon is not pinned
    // down.
    const size_t empty = wire.find("\r\nX-Empty:");
    const size_t token = wire.find("\r\ntoken: t0k\r\n");
    EXPECT_NE(account, std::string::npos) << wire;
    // account < empty < token shows headers keep the order given; a missing X-Empty yields npos
    // and fails the second check.
    EXPECT_LT(account, empty) << wire;
    EXPECT_LT(empty, token) << wire;
    EXPECT_NE(wire.find("\r\nContent-Length: 0\r\n"), std::string::npos) << wire;
    // No Content-Type is added when the request names none, even for a POST.
    EXPECT_EQ(wire.find("Content-Type"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("Expect"), std::string::npos) << wire;
}

TEST_F(HttpTest, EmptyBodyIsAPostWithoutContent)
{
    const net::Response reply = net::Perform(Post("/echo"));
    ASSERT_TRUE(reply.Ok()) << reply.errorText;
    const FakeRequest seen = server.Requests("/echo").front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "");
    EXPECT_EQ(seen.HeaderOr("Content-Length"), "0");
    // An empty POST must not gain a default form content type.
    EXPECT_EQ(seen.Header("Content-Type"), nullptr); // no form type slipped in
}

TEST_F(HttpTest, RefusedHeadersSendNothing)
{
    // Each entry breaks a rule: CR, LF, NUL, tab or DEL in a value, a space or colon in the name,
    // an empty name, or a framing header Perform sets itself.
    const std::vector<net::Header> bad = {
        {"token", "abc\r\nX-Injected: 1"},
        {"token", "abc\ndef"},
        {"token", "abc\rdef"},
        {"token", std::string("abc\0def", 7)},
        {"token", "tab\there"},
        {"token", "del\x7f"},
        {"Bad Name", "v"},
        {"X:Y", "v"},
        {"", "v"},
        {"Content-Length", "5"},
        {"Transfer-Encoding", "chunked"},
    };
    for (const net::Header& h : bad) {
        net::Request r = Post("/echo", "x");
        r.headers = {h};
        const net::Response reply = net::Perform(r);
        EXPECT_EQ(reply.result, net::kRequestRefused) << h.name;
        EXPECT_EQ(reply.failure, net::Failure::BadHeader) << h.name;
        // Every bad value contains "abc"; the error text must not echo the value back.
        EXPECT_EQ(reply.errorText.find("abc"), std::string::npos) << "a header value reached the error text";
    }
    // None of the eleven refusals reached the server.
    EXPECT_EQ(server.RequestCount(""), 0u);
    // Bytes above 0x7f, spaces and backslashes are allowed in values; only the control characters
    // above are refused.
    EXPECT_TRUE(net::IsValidHeaderValue("caf\xc3\xa9 \\u00e9"));
}

TEST_F(HttpTest, AddressTable)
{
    struct Case {
        std::string url;
        int32_t result;
        net::Failure failure;
    } cases[] = {
        {"http://example.com/sync", net::kRequestRefused, net::Failure::Insecure},
        {"ftp://127.0.0.1/x", net::kRequestRefused, net::Failure::Insecure},
        {"not an address", net::kRequestBadAddress, net::Failure::BadUrl},
        {"https://", net::kRequestBadAddress, net::Failure::BadUrl},
        {"https://127.0.0.1/a b", net::kRequestBadAddress, net::Failure::BadUrl},
        {"https://127.0.0.1/a\r\nb", net::kRequestBadAddress, net::Failure::BadUrl},
    };
    // Non-https to a host that is not loopback, or another scheme, is Insecure with
    // kRequestRefused; an unparsable URL, empty host, or space or CR/LF in the path is BadUrl with
    // kRequestBadAddress.
    for (const Case& c : cases) {
        net::Request r = Post("/echo");
        r.url = c.url;
        const net::Response reply = net::Perform(r);
        EXPECT_EQ(reply.result, c.result) << c.url;
        EXPECT_EQ(reply.failure, c.failure) << c.url;
    }
    net::Request method = Post("/echo");
    // A space in the method is refused as BadHeader, like a bad header name.
    method.method = "PO ST";
    EXPECT_EQ(net::Perform(method).failure, net::Failure::BadHeader);
    EXPECT_TRUE(net::IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(net::IsLoopbackHost("127.1.2.3"));
    EXPECT_TRUE(net::IsLoopbackHost("[::1]"));
    EXPECT_TRUE(net::IsLoopbackHost("LOCALHOST"));
    EXPECT_FALSE(net::IsLoopbackHost("127.0.0.1.example.com"));
    EXPECT_FALSE(net::IsLoopbackHost("128.0.0.1"));
}

TEST_F(HttpTest, PlainHttpOnlyToThisMachine)
{
    FakeHttpsServer::Options options;
    options.tls = false;
    FakeHttpsServer plain(options);
    plain.Route("/echo", [](const FakeRequest& rq, FakeReply& rp) { rp.body = rq.body; });
    net::Request r = Post("/echo", "plain");
    r.url = plain.Url("/echo");
    ASSERT_EQ(r.url.rfind("http://", 0), 0u);
    const net::Response reply = net::Perform(r);
    EXPECT_TRUE(reply.Ok()) << reply.errorText;
    EXPECT_EQ(reply.BodyText(), "plain");
}

TEST_F(HttpTest, PeerVerificationTable)
{
    // This authority never signed the fixture server's certificate, so trusting only it must fail
    // verification.
    TestAuthority other("Some Other Authority");
    FakeHttpsServer::Options wrongName;
    wrongName.names = {"service.example.invalid"};
    // The misnamed server is checked against its own bundle, so only the host-name check can fail.
    FakeHttpsServer misnamed(wrongName);
    misnamed.Route("/echo", [](const FakeRequest&, FakeReply& rp) { rp.body = "x"; });

    struct Case {
        const char* name;
        std::string url;
        std::string bundle;
        net::Failure failure;
    } cases[] = {
        {"right authority", server.Url("/echo"), server.CaBundlePath(), net::Failure::None},
        {"unknown authority", server.Url("/echo"), other.BundlePath(), net::Failure::Certificate},
        {"certificate for another host", misnamed.Url("/echo"), misnamed.CaBundlePath(), net::Failure::Certificate},
    };
    for (const Case& c : cases) {
        net::Request r = Post("/echo");
        r.url = c.url;
        r.caBundle = c.bundle;
        const net::Response reply = net::Perform(r);
        EXPECT_EQ(reply.failure, c.failure) << c.name << ": " << reply.errorText;
        // Every verification failure reports kRequestSendFailed; only the trusted row succeeds
        // with 0.
        EXPECT_EQ(reply.result, c.failure == net::Failure::None ? 0 : net::kRequestSendFailed) << c.name;
    }
    // A refused peer never saw the request.
    EXPECT_EQ(misnamed.RequestCount(""), 0u);
    // Only the trusted row reached the server.
    EXPECT_EQ(server.RequestCount(""), 1u);
}

TEST_F(HttpTest, DefaultBundleAppliesWhenTheRequestNamesNone)
{
    net::Request r = Post("/echo");
    // With no bundle on the request, the process-wide default set next is used.
    r.caBundle.clear();
    net::SetDefaultCaBundle(server.CaBundlePath());
    const net::Response trusted = net::Perform(r);
    // Resets the shared default so later requests and tests do not inherit the test authority.
    net::SetDefaultCaBundle("");
    const net::Response system = net::Perform(r); // the system's store does not know the test authority
    EXPECT_TRUE(trusted.Ok()) << trusted.errorText;
    // Not trusted: a verification failure, or no usable system store at all.
    EXPECT_TRUE(system.failure == net::Failure::Certificate || system.failure == net::Failure::Tls)
        << net::FailureName(system.failure) << ": " << system.errorText;
}

TEST_F(HttpTest, NothingListeningIsAConnectFailure)
{
    const Listener closed(false); // the port stays taken, so no other test can listen there
    ASSERT_GT(closed.port, 0);
    net::Request r = Post("/echo");
    r.url = closed.Url("https", "/echo");
    const net::Response reply = net::Perform(r);
    // Status 0 and an empty body show no reply ever began.
    EXPECT_EQ(reply.result, net::kRequestSendFailed);
    EXPECT_EQ(reply.failure, net::Failure::Connect) << reply.errorText;
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.body.empty());
}

TEST_F(HttpTest, SilentPeerHitsTheConnectTimeout)
{
    // A socket that listens but never accepts: the TCP handshake completes in the
    // kernel, the TLS handshake never starts.
    Listener listener;
    ASSERT_GT(listener.port, 0);
    net::Request r = Post("/echo");
    r.url = listener.Url("https", "/echo");
    r.connectTimeoutMs = 300;
    // An idle time of 0 leaves the connect time-out as the only limit on the stalled handshake.
    r.idleTimeoutMs = 0;
    // Nothing else would end the handshake before libcurl's own five minutes: ending
    // within the guard shows that the request's time-out ended it.
    auto reply = std::async(std::launch::async, [&] { return net::Perform(r); });
    // wait_for bounds the check to kGuardMs; a ready future within it means the 300 ms connect
    // time-out fired.
    ASSERT_EQ(reply.wait_for(std::chrono::milliseconds(kGuardMs)), std::future_status::ready);
    EXPECT_EQ(reply.get().failure, net::Failure::Timeout);
}

TEST_F(HttpTest, TotalTimeoutEndsATrickle)
{
    // A chunk every 50 ms keeps the transfer alive for 50 s, far beyond the whole-request
    // time-out; only that time-out can end it with a failure.
    server.AddFault("/big", Fault::SlowBody(100, 50));
    net::Request r = Post("/big");
    r.idleTimeoutMs = 0;
    r.totalTimeoutMs = 300;
    const net::Response reply = net::Perform(r);
    EXPECT_EQ(reply.failure, net::Failure::Timeout) << reply.errorText;
}

TEST_F(HttpTest, ReplyLargerThanAllowedIsRefused)
{
    net::Request r = Post("/big");
    // The cap of 1000 is far below /big's 100000 bytes; no more than the cap is kept in body.
    r.maxReplyBytes = 1000;
    const net::Response reply = net::Perform(r);
    EXPECT_EQ(reply.result, net::kRequestSendFailed);
    EXPECT_EQ(reply.failure, net::Failure::TooLarge);
    EXPECT_LE(reply.body.size(), 1000u);
}

TEST_F(HttpTest, CancelInterruptsARequestInFlight)
{
    server.AddFault("/echo", Fault::Hang());
    net::CancelToken token;
    net::Response reply;
    net::Request r = Post("/echo");
    r.idleTimeoutMs = 0; // only the cancel can end it
    std::thread worker([&] { reply = net::Perform(r, &token); });
    // Waiting until the server holds the request makes the cancel hit a transfer in flight, not
    // the check made before sending.
    ASSERT_TRUE(server.WaitForWaiting(1));
    token.Cancel();
    worker.join();
    // One request is still held, so the server did not end it.
    EXPECT_EQ(server.Waiting(), 1u) << "the server still holds the request: the cancel ended it";
    EXPECT_EQ(reply.result, net::kRequestSendFailed);
    EXPECT_EQ(reply.failure, net::Failure::Cancelled);
    server.ReleaseHangs();
}

TEST_F(HttpTest, CancelledTokenSendsNothing)
{
    net::CancelToken token;
    // A token cancelled beforehand stops Perform before any connection is made.
    token.Cancel();
    const net::Response reply = net::Perform(Post("/echo"), &token);
    EXPECT_EQ(reply.failure, net::Failure::Cancelled);
    EXPECT_EQ(server.RequestCount(""), 0u);
}

TEST_F(HttpTest, UploadStreamsAFile)
{
    const fs::path source = dir / "main";
    std::string bytes(300000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    WriteFile(source, bytes);
    // The "ignored" body is replaced by the file's contents once uploadPath is set.
    net::Request r = Post("/echo", "ignored");
    r.uploadPath = source;
    r.headers = {{"Content-Type", "application/octet-stream"}};
    const net::Response reply = net::Perform(r);
    ASSERT_TRUE(reply.Ok()) << reply.errorText;
    EXPECT_EQ(server.Requests("/echo").front().body, bytes);
    EXPECT_EQ(reply.BodyText(), bytes);

    WriteFile(source, "");
    EXPECT_EQ(net::Perform(r).BodyText(), ""); // an empty file is an empty body

    r.uploadPath = dir / "missing";
    const net::Response missing = net::Perform(r);
    EXPECT_EQ(missing.result, net::kRequestSourceFile);
    // Two uploads reached /echo, the 300000-byte one and the empty one; the missing file was never
    // sent.
    EXPECT_EQ(server.RequestCount("/echo"), 2u);
}

TEST_F(HttpTest, DownloadReplacesTheFileOnlyWhenComplete)
{
    const fs::path target = dir / "7.1234";
    // Downloads are written to this .part name first and moved onto the target only when complete,
    // so it must never remain.
    const fs::path part = dir / "7.1234.part";

    net::Request ok = Post("/echo", "new bytes");
    ok.downloadPath = target;
    const net::Response saved = net::Perform(ok);
    ASSERT_TRUE(saved.Ok()) << saved.errorText;
    EXPECT_TRUE(saved.savedToFile);
    // A saved reply leaves body empty while bytesReceived still counts the 9 bytes of "new bytes".
    EXPECT_TRUE(saved.body.empty());
    EXPECT_EQ(saved.bytesReceived, 9u);
    EXPECT_EQ(ReadFile(target), "new bytes");
    EXPECT_FALSE(fs::exists(part));

    struct Case {
        const char* name;
        std::string path;
        std::optional<Fault> fault;
        int32_t result;
        std::string memory;
    } failures[] = {
        {"other status stays in memory", "/conflict", std::nullopt, 0, R"({"error_summary": "path/not_found/.."})"},
        {"dropped mid-body", "/big", Fault::DropMidBody(5000), net::kRequestSendFailed, ""},
        {"dropped before the reply", "/echo", Fault::DropBeforeReply(), net::kRequestSendFailed, ""},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        // Seeding "old" shows whether any row overwrote the target.
        WriteFile(target, "old");
        server.ClearFaults();
        if (c.fault)
            server.AddFault(c.path, *c.fault);
        net::Request r = Post(c.path, "x");
        r.downloadPath = target;
        const net::Response reply = net::Perform(r);
        EXPECT_EQ(reply.result, c.result) << reply.errorText;
        EXPECT_FALSE(reply.savedToFile);
        if (c.result == 0) {
            EXPECT_EQ(reply.BodyText(), c.memory);
        }
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_FALSE(fs::exists(part));
    }

    server.ClearFaults();
    net::Request empty = Post("/echo");
    empty.downloadPath = dir / "empty";
    const net::Response emptyReply = net::Perform(empty);
    // An empty 200 reply still produces a zero-length file.
    EXPECT_TRUE(emptyReply.savedToFile);
    EXPECT_TRUE(fs::exists(dir / "empty"));
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);

    net::Request nowhere = Post("/echo", "x");
    nowhere.downloadPath = dir / "no-such-folder" / "file";
    const net::Response refused = net::Perform(nowhere);
    // A missing parent folder fails with kRequestTargetFile and TargetFile.
    EXPECT_EQ(refused.result, net::kRequestTargetFile);
    EXPECT_EQ(refused.failure, net::Failure::TargetFile);
}
