// Tests of the HTTP downloader over the client's TCP socket: a scripted loopback peer for what a
// real server will not send, and nginx as the real peer, compared with curl.
#include "http/vorn_http_downloader.h"
#include "services/tcp_http_transport.h"
#include "tests/http/scripted_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/nginx_server.h"
#include "tests/support/process.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using test_support::file_size;
using test_support::read_file;
using test_support::temp_dir;

namespace {

// Deterministic binary filler: a linear congruential state in uint32_t, wrapping modulo 2^32 and
// seeded the same on every call, so one n always yields the same bytes and an expected body can be
// rebuilt anywhere. Only the top byte of each state is kept, and the string starts as n NULs, so
// the bytes include zeros and high values that would break any text or NUL-terminated handling.
std::string pattern_bytes(size_t n) {
    std::string s(n, 0);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 24);
    }
    return s;
}

// Status line and Server header, then extra (each of its lines must end in CRLF), then the blank
// line that ends the head; callers append the body. With an empty extra the response has no
// length, so its body runs to the close.
std::string ok_head(const std::string& extra) {
    return "HTTP/1.1 200 OK\r\nServer: scripted\r\n" + extra + "\r\n";
}

// lstat looks at the path itself, so a leftover symlink also counts as a file being there.
bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A file download from a scripted peer; returns download's result.
int fetch(scripted_http_server& server, const std::string& destination,
          vorn_http_downloader* prepared = nullptr) {
    // With no prepared downloader a local one is used; passing one lets a test set limits or
    // callbacks first. EXPECT rather than ASSERT because gtest's ASSERT only works in functions
    // returning void.
    vorn_socket_http_downloader own;
    vorn_http_downloader& d = prepared ? *prepared : own;
    EXPECT_EQ(1, d.set_connection("127.0.0.1", server.port(), false));
    // The path holds a space; the first test shows it goes out percent-encoded.
    return d.download("127.0.0.1", "/sound pack/a.ogg", destination.c_str());
}

// Each test gets a fresh temporary directory. SIGPIPE is ignored so a write to a peer that already
// closed fails with an error instead of killing the whole test process.
class HttpDownload : public ::testing::Test {
  protected:
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }
    temp_dir dir;
    // One fixed path per test, so cases that reuse it must remove it in between.
    std::string file() const { return dir.path() + "/out.bin"; }
};

TEST_F(HttpDownload, SendsTheRequestByteForByte) {
    scripted_http_server server({{ok_head("Content-Length: 2\r\n") + "ok"}});
    ASSERT_EQ(1, fetch(server, file()));
    // The space becomes %20, identity encoding keeps the body uncompressed, and Connection: close
    // lets a body without a length end at the close.
    EXPECT_EQ("GET /sound%20pack/a.ogg HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
              "Accept-Encoding: identity\r\nConnection: close\r\n\r\n",
              server.request());
    EXPECT_EQ("ok", read_file(file()));
}

TEST_F(HttpDownload, ScriptedResponses) {
    const std::string body = pattern_bytes(20000);
    // 1000 is hex for 4096 bytes; the second chunk of 3 carries an extension that must be skipped;
    // 0 ends the body and T: 1 is a trailer. The file must hold 4096 + 3 = 4099 bytes.
    const std::string chunked_body = "1000\r\n" + body.substr(0, 4096) + "\r\n" + "3;ext\r\n" +
                                     body.substr(4096, 3) + "\r\n0\r\nT: 1\r\n\r\n";
    // Failure cases are given as substrings of the log. 4294967496 is 2^32 + 200 and 4294967301 is
    // 2^32 + 5, so a number cut to 32 bits would look valid; 7fffffff is 2147483647 bytes, while
    // ffffffff is past that.
    struct {
        const char* name;
        std::vector<script_step> steps;
        bool ok;
        std::string content; // what the file holds on success
        const char* logged;  // a message the failure must log
    } cases[] = {
        {"known length", {{ok_head("Content-Length: 20000\r\n") + body}}, true, body, ""},
        {"known length, the connection kept open",
         {{ok_head("Content-Length: 20000\r\nConnection: keep-alive\r\n") + body}},
         true,
         body,
         ""},
        {"no length: the body runs to the close", {{ok_head("") + body}}, true, body, ""},
        {"Content-Length 0", {{ok_head("Content-Length: 0\r\n")}}, true, "", ""},
        {"chunked with a trailer",
         {{ok_head("Transfer-Encoding: chunked\r\n") + chunked_body}},
         true,
         body.substr(0, 4099),
         ""},
        {"interim 100 first",
         {{"HTTP/1.1 100 Continue\r\n\r\n"}, {ok_head("Content-Length: 5\r\n") + "hello", 50}},
         true,
         "hello",
         ""},
        {"bytes after the message are ignored",
         {{ok_head("Content-Length: 5\r\n") + "helloHTTP/1.1 200 OK\r\n\r\nmore"}},
         true,
         "hello",
         ""},
        {"byte by byte",
         scripted_http_server::byte_by_byte(ok_head("Content-Length: 5\r\n") + "hello", 1), true,
         "hello", ""},
        {"404",
         {{"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"}},
         false,
         "",
         "Warning in vorn_http_downloader::callback_message_received(), download failed for file"},
        {"204 is not a download",
         {{"HTTP/1.1 204 No Content\r\n\r\n"}},
         false,
         "",
         "download failed for file"},
        {"304 is not a download",
         {{"HTTP/1.1 304 Not Modified\r\nContent-Length: 7\r\n\r\n"}},
         false,
         "",
         "download failed for file"},
        {"bad status line",
         {{"HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok"}},
         false,
         "",
         "failed to parse response line"},
        {"status out of range",
         {{"HTTP/1.1 4294967496 OK\r\n\r\n"}},
         false,
         "",
         "failed to parse response line"},
        {"Content-Length -4",
         {{ok_head("Content-Length: -4\r\n") + "abcd"}},
         false,
         "",
         "got bad content length"},
        {"Content-Length past 32 bits",
         {{ok_head("Content-Length: 4294967301\r\n") + "abcde"}},
         false,
         "",
         "got bad content length"},
        {"two different lengths",
         {{ok_head("Content-Length: 5\r\nContent-Length: 50\r\n") + "hello"}},
         false,
         "",
         "got conflicting content length"},
        {"chunk ffffffff",
         {{ok_head("Transfer-Encoding: chunked\r\n") + "ffffffff\r\nab"}},
         false,
         "",
         "bad chunk size line"},
        {"chunk -5",
         {{ok_head("Transfer-Encoding: chunked\r\n") + "-5\r\nab"}},
         false,
         "",
         "bad chunk size line"},
        {"chunk of 2 GB, then a close",
         {{ok_head("Transfer-Encoding: chunked\r\n") + "7fffffff\r\n0123456789"}},
         false,
         "",
         "connection closed before the whole response arrived."},
        {"truncated body",
         {{ok_head("Content-Length: 100000\r\n") + "0123456789"}},
         false,
         "",
         "Error in vorn_http_downloader::download(), connection closed before the whole response "
         "arrived."},
        {"status line, then a close",
         {{"HTTP/1.1 200 OK\r\n"}},
         false,
         "",
         "connection closed before the whole response arrived."},
        {"nothing, then a close",
         {},
         false,
         "",
         "connection closed before the whole response arrived."},
        {"a head past the cap",
         {{ok_head("X-Big: " + std::string(70000, 'x') + "\r\n")}},
         false,
         "",
         "header lines too long"},
    };
    // Every case has its own log capture and server, so a message or request from one case cannot
    // satisfy another.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        // A file from an earlier case must not pass for this one's.
        unlink(file().c_str());
        scripted_http_server server(c.steps);
        const int result = fetch(server, file());
        // Result 1 is success and 0 failure; the captured log is printed to explain a mismatch.
        EXPECT_EQ(c.ok ? 1 : 0, result) << log.text();
        if (c.ok) {
            EXPECT_EQ(c.content, read_file(file()));
        } else {
            // Whatever bytes a failing case wrote before the error, the destination must be gone
            // afterwards.
            EXPECT_FALSE(exists(file())) << "a failed download leaves no file";
            EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        }
    }
}

TEST_F(HttpDownload, FailedDownloadAfterHeadersRemovesPartialFile) {
    // The body was being written when the peer went away.
    log_capture log;
    const std::string body = pattern_bytes(50000);
    // Half of the 100000 announced bytes arrive, so the file is already being written when the
    // body falls short.
    scripted_http_server server({{ok_head("Content-Length: 100000\r\n") + body}, {"", 100}});
    EXPECT_EQ(0, fetch(server, file()));
    EXPECT_FALSE(exists(file()));
    // 404 says what the design asks: the warning, then the processor's failure.
    log_capture log404;
    scripted_http_server missing({{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}});
    EXPECT_EQ(0, fetch(missing, file()));
    const std::string text = log404.text();
    // The whole warning, with the destination path quoted and two spaces before Aborting, must
    // appear before the processor's error line.
    const size_t warning =
        text.find("Warning in vorn_http_downloader::callback_message_received(), "
                  "download failed for file '" +
                  file() + "'.  Aborting download.");
    const size_t error =
        text.find("Error in vorn_http_downloader::download(), http data fetch failed.");
    ASSERT_NE(std::string::npos, warning) << text;
    ASSERT_NE(std::string::npos, error) << text;
    EXPECT_LT(warning, error);
}

// Each case sets an idle limit (longest gap without bytes) and a deadline for the whole transfer,
// and expects the matching message.
TEST_F(HttpDownload, TimeLimits) {
    struct {
        const char* name;
        std::vector<script_step> steps;
        int idle_ms, deadline_ms;
        const char* logged;
    } cases[] = {
        {"silent server", {}, 300, 5000, "no data for 300 ms, giving up."},
        {"silent after the head",
         {{ok_head("Content-Length: 10\r\n") + "abc"}},
         300,
         5000,
         "no data for 300 ms, giving up."},
        {"a byte every 100 ms",
         scripted_http_server::byte_by_byte(
             ok_head("Content-Length: 100\r\n") + std::string(100, 'a'), 100),
         300, 700, "transfer took longer than 700 ms, giving up."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        // A fresh downloader per case keeps the limits set by set_time_limits from leaking into
        // the next case.
        scripted_http_server server(c.steps, true);
        vorn_socket_http_downloader d;
        d.set_time_limits(c.idle_ms, c.deadline_ms);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(0, fetch(server, file(), &d));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        // Giving up cannot come before the shorter limit has run, less 20 ms of timer slack: for a
        // silent server min(300, 5000) - 20 = 280 ms. With a byte every 100 ms the 300 ms idle
        // limit never trips, so the 700 ms deadline must.
        EXPECT_GE(took, std::min(c.idle_ms, c.deadline_ms) - 20);
        // The upper bound is the deadline plus 2 s of slack for a loaded machine.
        EXPECT_LT(took, c.deadline_ms + 2000);
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_FALSE(exists(file()));
    }
    // The limits default to a minute without bytes and a named deadline.
    EXPECT_EQ(60000, http_idle_limit_ms);
    EXPECT_GT(http_transfer_deadline_ms, http_idle_limit_ms);
}

// Three ways a body exceeds 50000 bytes: to the close, chunked (186a0 is hex for 100000), and an
// announced Content-Length that is refused before any body is read.
TEST_F(HttpDownload, SizeLimit) {
    const std::string body = pattern_bytes(100000);
    struct {
        const char* name;
        std::string response;
        const char* logged;
    } cases[] = {
        {"body to the close", ok_head("") + body, "more than 50000 bytes received.  Bailing."},
        {"chunked", ok_head("Transfer-Encoding: chunked\r\n") + "186a0\r\n" + body,
         "more than 50000 bytes received."},
        {"announced length", ok_head("Content-Length: 100000\r\n") + body,
         "100000 bytes announced, more than the limit of 50000.  Aborting download."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        scripted_http_server server({{c.response}});
        vorn_socket_http_downloader d;
        d.set_size_limit(50000);
        EXPECT_EQ(0, fetch(server, file(), &d));
        EXPECT_FALSE(exists(file()));
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    }
    // Exactly at the limit is fine.
    scripted_http_server server({{ok_head("") + body.substr(0, 50000)}});
    vorn_socket_http_downloader d;
    d.set_size_limit(50000);
    EXPECT_EQ(1, fetch(server, file(), &d));
    EXPECT_EQ(50000, file_size(file()));
}

// The file size limit must not touch the test runner, so the download runs in a forked child that
// reports through its exit status; EXPECTs in the child would not reach the parent's results.
TEST_F(HttpDownload, FullDiskFailsAndRemovesTheFile) {
    // The file size limit makes the disk "full" at 64 KiB for a child process only.
    const std::string body = pattern_bytes(1 << 20);
    scripted_http_server server({{ok_head("Content-Length: 1048576\r\n") + body}});
    const std::string path = file();
    const int port = server.port();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored,
        // the write fails with an error the downloader has to handle.
        signal(SIGXFSZ, SIG_IGN);
        // 64 * 1024 = 65536 bytes, far below the 1 MiB body, so writing fails partway.
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        vorn_socket_http_downloader d;
        d.set_connection("127.0.0.1", port, false);
        const int result = d.download("127.0.0.1", "/", path.c_str());
        // _exit skips the copied test state's destructors and stdio flushing; 0 means the download
        // failed and removed the file.
        _exit(result == 0 && !exists(path) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the download must fail and leave no file";

    // A device is written to but never removed.
    log_capture log;
    scripted_http_server full({{ok_head("Content-Length: 100000\r\n") + body.substr(0, 100000)}});
    // Writes to /dev/full fail for lack of space; the check after it confirms the device node was
    // not unlinked on the failure.
    EXPECT_EQ(0, fetch(full, "/dev/full"));
    struct stat info;
    ASSERT_EQ(0, stat("/dev/full", &info));
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_NE(std::string::npos, log.text().find("unable to write all data to disk")) << log.text();
}

// data gathers the callback's bytes, progress each (received, expected) report; refuse_after -1
// accepts everything, otherwise the callback refuses once more than that many bytes have arrived.
struct collected {
    std::string data;
    std::vector<std::pair<int64_t, int64_t>> progress;
    int64_t refuse_after = -1;
};

// Nonzero keeps the download going. With refuse_after 0 the first call fails: for a first block of
// 1000 bytes, 1000 <= 0 is false and 0 is returned.
int collect_data(void* user, const char* bytes, int length) {
    collected* c = (collected*)user;
    c->data.append(bytes, (size_t)length);
    return c->refuse_after < 0 || (int64_t)c->data.size() <= c->refuse_after;
}

void collect_progress(void* user, int64_t received, int64_t expected) {
    ((collected*)user)->progress.push_back({received, expected});
}

// Callback mode: no destination file is given, so bytes reach collect_data instead of the disk.
TEST_F(HttpDownload, DataCallbackAndProgress) {
    const std::string body = pattern_bytes(30000);
    {
        scripted_http_server server({{ok_head("Content-Length: 30000\r\n") + body}});
        collected c;
        vorn_socket_http_downloader d;
        d.set_data_callback(collect_data);
        d.set_progress_callback(collect_progress);
        d.set_user_data(&c);
        ASSERT_EQ(1, d.set_connection("127.0.0.1", server.port(), false));
        ASSERT_EQ(1, d.download("127.0.0.1", "/m.gz"));
        EXPECT_EQ(body, c.data);
        // At least a start and an end report: (0, 30000) first, (30000, 30000) last, with received
        // strictly rising, so no report repeats.
        ASSERT_GE(c.progress.size(), 2u);
        EXPECT_EQ(std::make_pair((int64_t)0, (int64_t)30000), c.progress.front());
        EXPECT_EQ(std::make_pair((int64_t)30000, (int64_t)30000), c.progress.back());
        for (size_t i = 1; i < c.progress.size(); i++)
            EXPECT_LT(c.progress[i - 1].first, c.progress[i].first);
    }
    {
        log_capture log;
        scripted_http_server server({{ok_head("") + body}});
        collected c;
        // The first block is refused, so the download ends early and must report the fetch as
        // failed.
        c.refuse_after = 0;
        vorn_socket_http_downloader d;
        d.set_data_callback(collect_data);
        d.set_user_data(&c);
        ASSERT_EQ(1, d.set_connection("127.0.0.1", server.port(), false));
        EXPECT_EQ(0, d.download("127.0.0.1", "/m.gz"));
        EXPECT_NE(std::string::npos,
                  log.text().find("Error in vorn_http_downloader::download(), http data fetch "
                                  "failed."));
    }
    {
        log_capture log;
        // A 500 status with a data callback fails with its own callback-mode message.
        scripted_http_server server({{"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"}});
        collected c;
        vorn_socket_http_downloader d;
        d.set_data_callback(collect_data);
        d.set_user_data(&c);
        ASSERT_EQ(1, d.set_connection("127.0.0.1", server.port(), false));
        EXPECT_EQ(0, d.download("127.0.0.1", "/m.gz"));
        EXPECT_NE(std::string::npos, log.text().find("download failed in callback mode."));
    }
}

// Null arguments make each call return 0 and log its own line; the two-argument download without a
// data callback has nowhere to put the bytes.
TEST_F(HttpDownload, ArgumentsAddressesAndConnect) {
    log_capture log;
    vorn_socket_http_downloader d;
    EXPECT_EQ(0, d.set_connection(nullptr, 80, false));
    EXPECT_EQ(0, d.download(nullptr, "/", "f"));
    EXPECT_EQ(0, d.download("h", nullptr, "f"));
    EXPECT_EQ(0, d.download("h", "/", nullptr));
    EXPECT_EQ(0, d.download("h", "/"));
    const std::string text = log.text();
    for (const char* message :
         {"Error in vorn_http_downloader::set_connection(), NULL host name.",
          "Error in vorn_http_downloader::download(), NULL host.",
          "Error in vorn_http_downloader::download(), NULL path.",
          "Error in vorn_http_downloader::download(), NULL destination file name.",
          "Error in vorn_http_downloader::download(), NULL destination file name and NULL "
          "download data callback."})
        EXPECT_NE(std::string::npos, text.find(message)) << message;

    log_capture callback_log;
    // Once a data callback is set, a download to a file is refused.
    d.set_data_callback(collect_data);
    EXPECT_EQ(0, d.download("h", "/", "f"));
    EXPECT_NE(std::string::npos,
              callback_log.text().find("attempt to do file based download after setting data "
                                       "callback."));

    // Nobody listens on a port just freed.
    log_capture connect_log;
    vorn_socket_http_downloader refused;
    // Nothing listens on that port, so the connect is refused; the destination must not be
    // created.
    ASSERT_EQ(1, refused.set_connection("127.0.0.1", test_support::free_loopback_port(), false));
    EXPECT_EQ(0, refused.download("127.0.0.1", "/", file().c_str()));
    EXPECT_NE(std::string::npos,
              connect_log.text().find("Error in vorn_http_downloader::download(), connect "
                                      "failed."));
    EXPECT_FALSE(exists(file()));

    struct {
        const char* text;
        int quad;
        const char* address;
    } addresses[] = {
        {"192.0.2.7", 1, "192.0.2.7"},
        {"0.0.0.0", 1, "0.0.0.0"},
        {"255.255.255.255", 1, "255.255.255.255"},
        {"001.002.003.004", 1, "1.2.3.4"},
        {"192.0.2", 0, ""},
        {"300.0.2.7", 0, ""},
        {"1.2.3.4.5", 0, ""},
        {"1..3.4", 0, ""},
        {"1.2.3.4 ", 0, ""},
        {"0001.2.3.4", 1, "1.2.3.4"},
        {"1000.2.3.4", 0, ""},
        {"host.example", 0, ""},
        {"", 0, ""},
    };
    for (const auto& a : addresses) {
        // Starts at zero so a parse that never stores is not compared; inet_ntop reads the value
        // in network byte order, which parse_dotted_quad must therefore produce.
        uint32_t address = 0;
        EXPECT_EQ(a.quad, vorn_http_downloader::parse_dotted_quad(a.text, &address)) << a.text;
        if (a.quad) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &address, text, sizeof text);
            EXPECT_STREQ(a.address, text);
        }
    }
    // A name goes through the resolver.
    scripted_http_server server({{ok_head("Content-Length: 2\r\n") + "ok"}});
    vorn_socket_http_downloader named;
    // A name rather than a quad goes through the resolver, and the Host header carries the name as
    // given.
    ASSERT_EQ(1, named.set_connection("localhost", server.port(), false));
    EXPECT_EQ(1, named.download("localhost", "/", file().c_str()));
    EXPECT_NE(std::string::npos, server.request().find("Host: localhost\r\n"));
}

// nginx as the real peer: the same bytes as curl, an empty file, a chunked body, a slow server.
class HttpDownloadNginx : public HttpDownload {
  protected:
    // Downloads path with curl -o; returns the file's bytes, or "<curl failed>".
    std::string curl(const test_support::nginx_server& nginx, const std::string& path) {
        const std::string out = dir.path() + "/curl.out";
        int code = -1;
        // -f makes curl exit nonzero on an HTTP error status, which the sentinel then reports.
        test_support::run_capture({"curl", "-s", "-f", "-o", out, nginx.url(path)},
                                  test_support::environment_with({}), 30000, &code);
        return code == 0 ? read_file(out) : "<curl failed>";
    }
    // Writes to the fixture's file(), so each fetch overwrites the previous one.
    int fetch_nginx(const test_support::nginx_server& nginx, const std::string& path) {
        vorn_socket_http_downloader d;
        EXPECT_EQ(1, d.set_connection("127.0.0.1", nginx.port(), false));
        return d.download("127.0.0.1", path.c_str(), file().c_str());
    }
};

TEST_F(HttpDownloadNginx, FilesArriveAsCurlGetsThem) {
    // /slow/ is throttled to 128 KB/s, so 200000 bytes take over a second and arrive in many
    // reads; /ssi/ runs server-side includes on every file type.
    test_support::nginx_server nginx("location /slow/ { limit_rate 128k; }\n"
                                     "location /ssi/ { ssi on; ssi_types *; }");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    mkdir((nginx.root() + "/slow").c_str(), 0755);
    mkdir((nginx.root() + "/ssi").c_str(), 0755);
    mkdir((nginx.root() + "/a dir").c_str(), 0755);
    // 3 << 20 is 3 MiB of binary filler.
    test_support::write_file(nginx.root() + "/big.bin", pattern_bytes(3 << 20));
    test_support::write_file(nginx.root() + "/a dir/empty.ogg", "");
    test_support::write_file(nginx.root() + "/slow/slow.bin", pattern_bytes(200000));
    // Server-side includes make nginx send a body of unknown length, chunked.
    std::string page;
    // 200 lines of about 120 bytes, each with an include that echoes the request URI.
    for (int i = 0; i < 200; i++)
        page += "line " + std::to_string(i) + " <!--# echo var=\"uri\" --> " +
                std::string(100, (char)('a' + i % 26)) + "\n";
    test_support::write_file(nginx.root() + "/ssi/page.txt", page);

    for (const char* path : {"/big.bin", "/a dir/empty.ogg", "/ssi/page.txt", "/slow/slow.bin"}) {
        SCOPED_TRACE(path);
        log_capture log;
        ASSERT_EQ(1, fetch_nginx(nginx, path)) << log.text();
        // The downloader takes the raw path and encodes the space itself; curl needs it encoded
        // already.
        std::string url_path = path;
        if (url_path == "/a dir/empty.ogg")
            url_path = "/a%20dir/empty.ogg";
        const std::string expected = curl(nginx, url_path);
        ASSERT_NE("<curl failed>", expected);
        // EXPECT_TRUE on the comparison so a mismatch does not print megabytes of binary.
        EXPECT_TRUE(read_file(file()) == expected) << "differs from curl's copy";
        if (url_path == "/a%20dir/empty.ogg") {
            EXPECT_EQ(0, file_size(file()));
        }
    }
    // The loop's last file was the throttled one, so 200000 bytes remain.
    EXPECT_EQ(200000, file_size(file()));

    // The include really came chunked, and was expanded.
    int code = -1;
    // -D - prints the response head to standard output while the body goes to /dev/null.
    const std::string head = test_support::run_capture(
        {"curl", "-s", "-D", "-", "-o", "/dev/null", nginx.url("/ssi/page.txt")},
        test_support::environment_with({}), 30000, &code);
    EXPECT_NE(std::string::npos, head.find("Transfer-Encoding: chunked")) << head;
    ASSERT_EQ(1, fetch_nginx(nginx, "/ssi/page.txt"));
    EXPECT_NE(std::string::npos, read_file(file()).find("line 7 /ssi/page.txt "));

    log_capture log;
    // Removed first, so the file from the last fetch cannot pass for the 404's.
    unlink(file().c_str());
    EXPECT_EQ(0, fetch_nginx(nginx, "/missing.ogg"));
    EXPECT_FALSE(exists(file()));
    EXPECT_NE(std::string::npos, log.text().find("download failed for file"));
}

} // namespace
