// Tests of the game simulator: the real kestrel-sim binary, driven by a small TLS client.
#include "tests/support/process.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::temp_dir;

// The simulator makes an RSA key at start; under the sanitizers that takes a while.
constexpr int start_timeout_ms = 30000;
// Socket send and receive time-outs are set from this value in whole seconds (15000 / 1000 = 15
// s). It is also the default limit for every wait and for the simulator's help and bad-option
// runs.
constexpr int io_timeout_ms = 15000;
// Limit for receiving the 2 MiB flood and the pong that follows it, much longer than the ordinary
// wait.
constexpr int flood_timeout_ms = 120000;

// The simulator must accept this exact version: the greeting test expects "1.094-gtk-rc4" to be
// refused.
const std::string version = "1.095-gtk-rc4";
// Underscore, name, a 32-character hex identity, the version and a newline. The greeting test
// shows 33 identity characters are accepted and 34 are refused.
const std::string good_greeting = "_Kestrel 0123456789abcdef0123456789abcdef " + version + "\n";
// The server's framed answer to "kxping": an event tag whose data is kxpong, in the start/end form
// that split_stream checks.
const std::string kxpong = ";sevent;kxpong;eevent;";
// Three-byte telnet option sequences. split_stream skips them, and the password test locates them
// around "Password: ".
const std::string dont_echo = "\xff\xfe\x01";
const std::string do_echo = "\xff\xfd\x01";
// Every answer to a game command ends with the prompt, whose last visible part is this.
const std::string prompt_end = "mv>";

// A running kestrel-sim listening on a free port and recording into a temporary directory.
class sim_process {
  public:
    explicit sim_process(const std::vector<std::string>& extra) {
        record_path = dir.path() + "/record.txt";
        log_path = dir.path() + "/sim.log";
        std::vector<std::string> argv = {KESTREL_SIM_BINARY, "--port", "0", "--record",
                                         record_path};
        argv.insert(argv.end(), extra.begin(), extra.end());
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        // The log file takes the child's stderr-side output so failures can print sim.log(). It is
        // closed here only when open succeeded.
        int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid = test_support::spawn(argv, test_support::environment_with({}), "", out[1], log_fd);
        // The parent drops its copy of the write end, so that if the child dies, read_line sees
        // end of file instead of waiting out the whole start time-out.
        close(out[1]);
        if (log_fd >= 0)
            close(log_fd);
        std::string line;
        // If no line arrives within 30 s, or the line does not match the format, sscanf assigns
        // nothing and bound_port stays 0.
        if (test_support::read_line(out[0], start_timeout_ms, &line))
            sscanf(line.c_str(), "listening 127.0.0.1 %d", &bound_port);
        // The read end stays open until the destructor.
        stdout_fd = out[0];
    }
    // The destructor body runs before the dir member is destroyed, so the process is stopped
    // before its temporary directory goes away.
    ~sim_process() {
        test_support::stop_process(pid);
        if (stdout_fd >= 0)
            close(stdout_fd);
    }
    int port() const { return bound_port; }
    // Reads the file afresh on each call, so it shows whatever the simulator has recorded so far.
    std::string recorded() const { return test_support::read_file(record_path); }
    std::string log() const { return test_support::read_file(log_path); }

  private:
    temp_dir dir;
    std::string record_path, log_path;
    pid_t pid = -1;
    int stdout_fd = -1;
    // Zero means no port was learned from the simulator's first line.
    int bound_port = 0;
};

// A minimal TLS client that keeps everything the server sent.
class tls_client {
  public:
    // Each client has its own context, freed in the destructor after the connection's SSL object
    // and socket.
    tls_client() : context(SSL_CTX_new(TLS_client_method())) {}
    ~tls_client() {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            close(fd);
        SSL_CTX_free(context);
    }

    // Returns false if the socket or the TCP connect fails, or if the TLS handshake does not
    // complete. The fd is kept either way so the destructor closes it.
    bool connect_to(int port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons((uint16_t)port);
        if (fd < 0 || connect(fd, (sockaddr*)&address, sizeof address) != 0)
            return false;
        // Blocking SSL_connect and SSL_write give up after 15 s instead of hanging on a stuck
        // simulator.
        timeval limit = {io_timeout_ms / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        return SSL_connect(ssl) == 1;
    }

    // True only if one SSL_write took the whole string; a short or failed write counts as failure.
    bool send(const std::string& bytes) {
        return SSL_write(ssl, bytes.data(), (int)bytes.size()) == (int)bytes.size();
    }

    // Reads until needle appears at or after `from`; its position, or npos on time-out or end.
    size_t wait_for(const std::string& needle, size_t from = 0, int timeout_ms = io_timeout_ms) {
        // One deadline covers every read. The already-received stream is searched first, so a
        // needle that came earlier returns at once. Passing `from` makes older occurrences, such
        // as previous prompts, not count.
        auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            size_t at = stream.find(needle, from);
            if (at != std::string::npos)
                return at;
            if (!read_some(deadline))
                return std::string::npos;
        }
    }

    // Reads until at least count bytes came.
    bool wait_bytes(size_t count, int timeout_ms) {
        // Bytes already held count toward `count`, so callers pass an absolute stream size, such
        // as after_login + 1.
        auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        while (stream.size() < count)
            if (!read_some(deadline))
                return false;
        return true;
    }

    // Reads until the server ends the connection; false if it is still open at the time-out.
    bool wait_closed(int timeout_ms = io_timeout_ms) {
        // Keeps reading until read_some fails. Only the `ended` flag tells a closed connection
        // apart from a deadline or poll failure.
        auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        while (read_some(deadline)) {
        }
        return ended;
    }

    // The whole stream from the first byte. It only grows, so callers take its size as a mark and
    // search from there.
    const std::string& received() const { return stream; }

  private:
    using clock = std::chrono::steady_clock;

    // True when bytes were appended or OpenSSL asked for more input; false on deadline, poll error
    // or end of connection.
    bool read_some(clock::time_point deadline) {
        if (ended)
            return false;
        // Records that OpenSSL has already decrypted do not wake poll, so the code polls only when
        // nothing is buffered inside the SSL object. Otherwise it could wait for data that is
        // already there.
        if (SSL_pending(ssl) == 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now())
                    .count();
            struct pollfd p = {fd, POLLIN, 0};
            // The time left is recomputed on each call, so repeated reads share the caller's
            // deadline. poll returning 0 (time-out) or -1 (error) both stop the wait.
            if (left <= 0 || poll(&p, 1, (int)left) <= 0)
                return false;
        }
        char buf[16384];
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n > 0) {
            stream.append(buf, (size_t)n);
            return true;
        }
        int e = SSL_get_error(ssl, n);
        // A read that produced no application data, for example after only part of a record
        // arrived, is retried. The next call polls again.
        if (e == SSL_ERROR_WANT_READ)
            return true;
        // A clean TLS close (SSL_read returning 0) or any other error ends the stream for good.
        // Every later read_some returns false without touching the socket.
        ended = true;
        return false;
    }

    SSL_CTX* context;
    SSL* ssl = nullptr;
    int fd = -1;
    std::string stream;
    // Sticky: once set, reads stop. wait_closed reports it as a sign the server hung up.
    bool ended = false;
};

// One framed message. Bare ";t" tags leave data empty.
struct tagged {
    std::string name, data;
};

// Splits a server stream into display text and tagged messages, checking the framing the client
// decodes: ";;" for a semicolon, ";s" NAME ";" DATA ";e" NAME ";", ";t" NAME ";", and the three
// bytes of telnet option negotiation. False with the reason at the first framing error.
bool split_stream(const std::string& s, std::string* text, std::vector<tagged>* tags,
                  std::string* why) {
    // Tag names may have 1 to 63 characters; start/end data may have up to 14999.
    constexpr size_t name_limit = 63, data_limit = 14999;
    // Reads a name ending at the next ';' and moves *i past that ';'. It rejects an empty name,
    // one over 63 characters, or one with CR, LF or a space before the ';'. For example, with *i
    // at "login;Quill" the name is "login" and *i ends on 'Q'.
    auto read_name = [&](size_t* i, std::string* name) {
        size_t end = s.find(';', *i);
        if (end == std::string::npos || end == *i || end - *i > name_limit ||
            s.find_first_of("\r\n ", *i) < end)
            return false;
        *name = s.substr(*i, end - *i);
        *i = end + 1;
        return true;
    };
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // A 255 byte must have two bytes after it, and the next byte must be 251 or more. The
        // whole three-byte sequence is dropped from both text and tags.
        if (c == 255) {
            if (i + 2 >= s.size() || (unsigned char)s[i + 1] < 251) {
                *why = "stray telnet byte at " + std::to_string(i);
                return false;
            }
            i += 3;
            continue;
        }
        // Every other byte, including CR and terminal escapes, goes to the display text unchanged.
        if (c != ';') {
            *text += (char)c;
            i++;
            continue;
        }
        // A ';' as the very last byte gets kind 0 and is reported as a lone semicolon.
        char kind = i + 1 < s.size() ? s[i + 1] : 0;
        size_t at = i;
        i += 2;
        tagged t;
        if (kind == ';') {
            *text += ';';
        } else if (kind == 't') {
            if (!read_name(&i, &t.name)) {
                *why = "bad bare tag at " + std::to_string(at);
                return false;
            }
            tags->push_back(t);
        } else if (kind == 's') {
            size_t end;
            // The data runs to the next ';', so data can never hold a semicolon. The matching
            // closer must start exactly there. In ";slogin;Quill;elogin;" the name is login, the
            // data is Quill, and the closer ";elogin;" must follow Quill.
            if (!read_name(&i, &t.name) || (end = s.find(';', i)) == std::string::npos) {
                *why = "bad start tag at " + std::to_string(at);
                return false;
            }
            t.data = s.substr(i, end - i);
            std::string closer = ";e" + t.name + ";";
            // A mismatched closer name, data over the limit, or a CR in the data fails. LF is
            // allowed, because map, group and hint data span lines.
            if (s.compare(end, closer.size(), closer) != 0 || t.data.size() > data_limit ||
                t.data.find('\r') != std::string::npos) {
                *why = "tag '" + t.name + "' at " + std::to_string(at) + " is not closed properly";
                return false;
            }
            i = end + closer.size();
            tags->push_back(t);
        } else {
            *why = "lone semicolon at " + std::to_string(at);
            return false;
        }
    }
    return true;
}

// A framing error becomes a non-fatal test failure carrying the reason, and the tags parsed before
// the error are still returned.
std::vector<tagged> tags_of(const std::string& stream) {
    std::string text, why;
    std::vector<tagged> tags;
    EXPECT_TRUE(split_stream(stream, &text, &tags, &why)) << why;
    return tags;
}

// Returns the first tag with that name, as a pointer into `tags`, so the vector must outlive the
// pointer.
const tagged* find_tag(const std::vector<tagged>& tags, const std::string& name) {
    for (const tagged& t : tags)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Splits on LF only, so CR stays on the lines. A trailing LF yields no empty last line: "a\nb" and
// "a\nb\n" both give {"a","b"}, and "" gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// A complete automap description: movement letter, 58 lines of the five blocks at their exact
// widths, transition letter; every value a character from '@' up.
bool is_map_description(const std::string& d) {
    // A payload with no newline, such as "0" from walkfail, is not a map.
    if (d.size() < 2 || d.find('\n') == std::string::npos)
        return false;
    // Dropping the movement letter makes the first block's first row start right after it on the
    // same line.
    std::vector<std::string> lines = lines_of(d.substr(1));
    // Rows per block are 12+11+12+12+11 = 58, with block widths of 11, 12, 12, 12 and 44.
    const size_t widths[] = {11, 12, 12, 12, 44};
    const size_t counts[] = {12, 11, 12, 12, 11};
    size_t n = 0;
    // n is the running row index across all five blocks. Each row must have its block's width and
    // use only the characters '@' through '~'.
    for (int block = 0; block < 5; block++)
        for (size_t k = 0; k < counts[block]; k++, n++)
            if (n >= lines.size() || lines[n].size() != widths[block] ||
                lines[n].find_first_not_of(
                    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~") !=
                    std::string::npos)
                return false;
    // After the 58 rows exactly one more line must remain, holding just the transition letter, so
    // 59 lines in all.
    return n + 1 == lines.size() && lines[n].size() == 1;
}

// Members are built in declaration order, simulator first. Failures are EXPECTs, so a test still
// runs and prints the simulator log.
struct connected {
    sim_process sim;
    tls_client client;
    explicit connected(const std::vector<std::string>& args) : sim(args) {
        EXPECT_GT(sim.port(), 0) << sim.log();
        EXPECT_TRUE(client.connect_to(sim.port())) << sim.log();
    }
};

// Sends a command and returns everything up to and including the prompt that ends its answer.
std::string command(tls_client& client, const std::string& line) {
    // Only a prompt that arrives after this send ends the answer. On time-out a failure is
    // recorded and an empty string is returned.
    size_t mark = client.received().size();
    EXPECT_TRUE(client.send(line + "\n"));
    size_t end = client.wait_for(prompt_end, mark);
    EXPECT_NE(end, std::string::npos) << "no answer to " << line;
    return end == std::string::npos ? "" : client.received().substr(mark, end - mark);
}

// Help must exit 0 and name every option. Each malformed argument set, such as a port above 65535
// or a non-numeric port, must exit with status 2.
TEST(SimulatorTest, HelpAndBadOptions) {
    int code = -1;
    std::string help =
        test_support::run_capture({KESTREL_SIM_BINARY, "--help"}, {}, io_timeout_ms, &code);
    EXPECT_EQ(code, 0);
    for (const char* option :
         {"--port", "--record", "--scenario", "--name", "--flood-mb", "--minute"})
        EXPECT_NE(help.find(option), std::string::npos) << option;

    for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "70000"},
                                         {"--port", "12x"},
                                         {"--scenario", "chaos"},
                                         {"--flood-mb", "-1"},
                                         {"--minute", "1440"},
                                         {"--listen-everywhere"}}) {
        // Prepending the binary makes bad[1] the first option, which the failure message prints.
        bad.insert(bad.begin(), KESTREL_SIM_BINARY);
        test_support::run_capture(bad, {}, io_timeout_ms, &code);
        EXPECT_EQ(code, 2) << bad[1];
    }
}

// One simulator serves all six connections in turn. Each wrong greeting must get a closing notice
// and a hang-up, with no login tag, and the next client must still be served.
TEST(SimulatorTest, RefusesWrongGreetingsAndServesTheNextClient) {
    sim_process sim({"--scenario", "autologin"});
    ASSERT_GT(sim.port(), 0) << sim.log();
    const std::string wrong[] = {
        "_Kestrel 0123 1.094-gtk-rc4\n",                           // another version
        "Kestrel 0123 " + version + "\n",                          // no underscore
        "_Kestrel  " + version + "\n",                             // no identity
        "_Kestrel " + std::string(34, 'a') + " " + version + "\n", // identity too long
        "look\n",                                                  // a player line first
    };
    for (const std::string& greeting : wrong) {
        tls_client client;
        ASSERT_TRUE(client.connect_to(sim.port()));
        ASSERT_TRUE(client.send(greeting));
        EXPECT_TRUE(client.wait_closed()) << greeting;
        EXPECT_NE(client.received().find("closing the connection"), std::string::npos);
        EXPECT_EQ(client.received().find(";slogin;"), std::string::npos) << greeting;
    }
    // The longest identity the client can hold is accepted.
    tls_client client;
    ASSERT_TRUE(client.connect_to(sim.port()));
    // 33 identity characters sit one below the 34 that are refused, which marks the boundary.
    std::string longest = "_Kestrel " + std::string(33, 'a') + " " + version + "\n";
    ASSERT_TRUE(client.send(longest));
    EXPECT_NE(client.wait_for(";elogin;"), std::string::npos);

    std::string expected_record;
    for (const std::string& greeting : wrong)
        expected_record += greeting;
    // The record must be exactly the six greetings in arrival order. Refused greetings are
    // recorded too, and nothing else is.
    EXPECT_EQ(sim.recorded(), expected_record + longest);
}

TEST(SimulatorTest, AutologinSendsTheLoginTagFirst) {
    connected c({"--scenario", "autologin", "--name", "Quill"});
    ASSERT_TRUE(c.client.send(good_greeting));
    ASSERT_NE(c.client.wait_for(";elogin;"), std::string::npos);
    // rfind with position 0 is a prefix test: the login tag must be the very first bytes the
    // server sent.
    EXPECT_EQ(c.client.received().rfind(";slogin;Quill;elogin;", 0), 0u);
}

TEST(SimulatorTest, PlayLoginHidesThePasswordThenLogsIn) {
    connected c({"--scenario", "play"});
    tls_client& client = c.client;
    ASSERT_TRUE(client.send(good_greeting));
    ASSERT_NE(client.wait_for("By what name do you wish to be known? "), std::string::npos);
    // The name prompt must come with no echo-off sequence before it.
    EXPECT_EQ(client.received().find(dont_echo), std::string::npos);
    ASSERT_TRUE(client.send("aria\n"));

    size_t password = client.wait_for("Password: ");
    ASSERT_NE(password, std::string::npos);
    // find returns the first occurrence, so echo-off must appear only once, immediately before
    // "Password: ".
    EXPECT_EQ(client.received().find(dont_echo), password - dont_echo.size());
    EXPECT_EQ(client.received().find(do_echo), std::string::npos);
    EXPECT_EQ(client.received().find(";slogin;"), std::string::npos);
    ASSERT_TRUE(client.send("hunter2\n"));

    size_t login = client.wait_for(";slogin;Aria;elogin;");
    ASSERT_NE(login, std::string::npos);
    // Echo must come back on after the password prompt and before the login tag. The typed name
    // "aria" appears in the tag as "Aria".
    size_t echo_on = client.received().find(do_echo);
    EXPECT_GT(echo_on, password);
    EXPECT_LT(echo_on, login);
    // The placeholder-free identity gets no new one.
    EXPECT_EQ(client.received().find(";suuid;"), std::string::npos);

    // The password line is recorded like any other input.
    EXPECT_EQ(c.sim.recorded(), good_greeting + "aria\nhunter2\n");
}

// Status and window reports must produce no output: everything after the mark must be exactly one
// pong.
TEST(SimulatorTest, PingIsAnsweredAndClientReportsAreOnlyRecorded) {
    connected c({"--scenario", "autologin"});
    tls_client& client = c.client;
    ASSERT_TRUE(client.send(good_greeting + "kxping\n"));
    ASSERT_NE(client.wait_for(kxpong), std::string::npos);

    size_t mark = client.received().size();
    const std::string report = "kxlstatus 11111111011001010010  3  0 12";
    const std::string window = "kxlwindow open who";
    ASSERT_TRUE(client.send(report + "\n" + window + "\nkxping\n"));
    size_t pong = client.wait_for(kxpong, mark);
    ASSERT_NE(pong, std::string::npos);
    EXPECT_EQ(client.received().substr(mark), kxpong);

    std::string record = c.sim.recorded();
    EXPECT_NE(record.find("\n" + report + "\n" + window + "\nkxping\n"), std::string::npos)
        << record;

    // With the window open, "who" fills it instead of the main window.
    std::string answer = command(client, "who");
    // With the who window reported open, the answer must be wrapped in a divert tag followed later
    // by an undivert tag.
    size_t divert = answer.find(";sdivert;who;edivert;");
    EXPECT_NE(divert, std::string::npos) << answer;
    EXPECT_GT(answer.find(";tundivert;"), divert);
}

// A stopped clock gives every run the same sky and clock, whatever time has passed.
TEST(SimulatorTest, FixedMinuteStopsTheGameClock) {
    // 1170 minutes after midnight is 19:30, which the test expects as 7:30 pm both in the text and
    // in the skystate-style line.
    connected c({"--scenario", "autologin", "--minute", "1170"});
    tls_client& client = c.client;
    ASSERT_TRUE(client.send(good_greeting));
    ASSERT_NE(client.wait_for(prompt_end), std::string::npos);
    for (int i = 0; i < 2; i++) {
        std::string answer = command(client, "time");
        EXPECT_NE(answer.find("It is 7:30 pm in the Vale."), std::string::npos) << answer;
        EXPECT_NE(answer.find(" 1170 7:30 pm"), std::string::npos) << answer;
        // The second query comes 2.1 s after the first and must still show the same time.
        if (i == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
}

// The quiet game sends nothing it was not asked for (an idle client's benchmark plays there), but
// still answers a ping and a command.
TEST(SimulatorTest, QuietGameSendsOnlyAnswers) {
    connected c({"--scenario", "quiet"});
    tls_client& client = c.client;
    ASSERT_TRUE(client.send(good_greeting));
    ASSERT_NE(client.wait_for(prompt_end), std::string::npos);
    ASSERT_NE(find_tag(tags_of(client.received()), "login"), nullptr);

    const size_t after_login = client.received().size();
    // Expecting no further byte within 1.5 s of login shows the quiet scenario sends nothing
    // unprompted. On failure, the unexpected bytes are printed.
    EXPECT_FALSE(client.wait_bytes(after_login + 1, 1500)) << client.received().substr(after_login);
    ASSERT_TRUE(client.send("kxping\n"));
    ASSERT_NE(client.wait_for(kxpong, after_login), std::string::npos);
    EXPECT_EQ(client.received().substr(after_login), kxpong);
    EXPECT_NE(command(client, "look").find("Village Square"), std::string::npos);
}

TEST(SimulatorTest, WalkingSendsMapsAndUnknownCommandsGetHuh) {
    connected c({"--scenario", "autologin"});
    tls_client& client = c.client;
    ASSERT_TRUE(client.send(good_greeting));
    ASSERT_NE(client.wait_for(prompt_end), std::string::npos);

    // Each step names a command, the tag its answer must carry, and the prefix that tag's data
    // must start with.
    struct step {
        const char* command;
        const char* tag;
        const char* payload_start; // of that tag's data
    };
    const step walk[] = {
        {"n", "map", "A"},
        {"north", "map", "A"},
        {"n", "walkfail", "0"},
        {"s", "map", "C"},
        {"s", "map", "C"},
        {"SOUTH", "map", "C"},
        {"se", "map", "F"},
        {"nwest", "map", "H"},
        {"northwest", "walkfail", "7"},
        {"look", "areaname", "Mossbridge Village"},
        {"se", "dirs", "on "},
        {"e", "areaname", "The Whisperwood"},
        {"d", "map", "@"},
    };
    for (const step& s : walk) {
        std::vector<tagged> tags = tags_of(command(client, s.command));
        const tagged* t = find_tag(tags, s.tag);
        ASSERT_NE(t, nullptr) << s.command;
        // rfind with position 0 tests that the data starts with the step's prefix.
        EXPECT_EQ(t->data.rfind(s.payload_start, 0), 0u) << s.command << ": " << t->data;
        if (std::string(s.tag) == "map") {
            EXPECT_TRUE(is_map_description(t->data)) << s.command;
        }
    }

    EXPECT_NE(command(client, "xyzzy").find("Huh?"), std::string::npos);
    // Asking whether quitting would work leaves the player in the game.
    const std::string check = command(client, "quit -check");
    EXPECT_NE(check.find("You may quit here."), std::string::npos);
    EXPECT_EQ(check.find(";sevent;logoff;eevent;"), std::string::npos);

    // The logoff event is searched for only in what came after this quit.
    size_t mark = client.received().size();
    ASSERT_TRUE(client.send("quit\n"));
    EXPECT_TRUE(client.wait_closed());
    EXPECT_NE(client.received().find(";sevent;logoff;eevent;", mark), std::string::npos);
}

// The pong is awaited so that the scenario's output received up to that point can be parsed and
// checked.
TEST(SimulatorTest, TagsScenarioSendsEveryTagWellFramed) {
    connected c({"--scenario", "tags"});
    tls_client& client = c.client;
    ASSERT_TRUE(client.send(good_greeting + "kxping\n"));
    ASSERT_NE(client.wait_for(kxpong), std::string::npos);
    std::vector<tagged> tags = tags_of(client.received());

    std::set<std::string> names;
    for (const tagged& t : tags)
        names.insert(t.name);
    const char* const dispatcher_names[] = {
        "login",    "map",           "walkfail", "dirs",     "areaname", "combat", "ncombat",
        "uuid",     "enemyhp",       "group",    "xpp",      "event",    "hp",     "sound",
        "bclear",   "window_create", "append",   "unappend", "chdiv",    "chudiv", "divert",
        "undivert", "config",        "skystate", "icons"};
    for (const char* name : dispatcher_names)
        EXPECT_TRUE(names.count(name)) << name;
    // Hint tags b1 to b12 and key tags bf1 to bf8 must each appear at least once.
    for (int n = 1; n <= 12; n++)
        EXPECT_TRUE(names.count("b" + std::to_string(n))) << "b" << n;
    for (int n = 1; n <= 8; n++)
        EXPECT_TRUE(names.count("bf" + std::to_string(n))) << "bf" << n;

    // Every payload has the shape its receiver parses.
    const std::string integer = "-?[0-9]+";
    // regex_match needs the whole payload to fit. For example, hp needs six space-separated
    // integers such as "10 20 -3 4 5 6", while xpp takes one to eight. Group is one or more lines
    // of six integers and a name.
    const std::map<std::string, std::regex> shapes = {
        {"hp", std::regex("(" + integer + " ){5}" + integer)},
        {"xpp", std::regex("(" + integer + " ){0,7}" + integer)},
        {"enemyhp", std::regex("(" + integer + " .+)?")},
        {"group", std::regex("((" + integer + " ){6}[^\n]+\n)*(" + integer + " ){6}[^\n]+")},
        {"skystate", std::regex("[01]{3} " + integer + " " + integer + " [0-9]+:[0-9]{2} [ap]m")},
        {"icons", std::regex("[01]{5}")},
        {"dirs", std::regex("on [A-`]{2}|off")},
        {"walkfail", std::regex("[0-7]")},
        {"window_create", std::regex("[^\n]+\n[^\n]+\n[0-9]+ [0-9]+\n[^\n]+\n[a-z ]*")},
        {"event", std::regex("kxpong|newcreate|logoff|colorflash( [0-9a-f]{6}( -?[0-9]+)?)+")},
        {"config", std::regex("[a-z_]+ (enable|disable|flash)")},
        {"uuid", std::regex("[0-9a-f]{32}")},
        {"sound", std::regex("[a-z]+/[a-z0-9]+")},
        {"login", std::regex("Tester")},
    };
    // These patterns match only b1–b12 and bf1–bf8, so names like bclear or bf9 are not taken as
    // hints or keys.
    const std::regex hint("b([1-9]|1[0-2])"), fkey("bf[1-8]");
    for (const tagged& t : tags) {
        auto shape = shapes.find(t.name);
        if (shape != shapes.end()) {
            EXPECT_TRUE(std::regex_match(t.data, shape->second)) << t.name << ": " << t.data;
        }
        if (t.name == "map") {
            EXPECT_TRUE(is_map_description(t.data));
        }
        if (std::regex_match(t.name, hint)) {
            EXPECT_TRUE(std::regex_match(t.data, std::regex("[^\n]+\n[^\n]+"))) << t.data;
        }
        if (std::regex_match(t.name, fkey)) {
            EXPECT_TRUE(std::regex_match(t.data, std::regex("[^\n]+"))) << t.data;
        }
    }

    // Diversions are always ended, with the text they carry in between.
    const std::pair<const char*, const char*> pairs[] = {
        {";schdiv;", ";tchudiv;"}, {";sappend;", ";tunappend;"}, {";sdivert;", ";tundivert;"}};
    for (const auto& p : pairs) {
        size_t open = client.received().find(p.first);
        size_t end = client.received().find(p.second, open);
        ASSERT_NE(end, std::string::npos) << p.first;
        std::string between = client.received().substr(open, end - open);
        EXPECT_NE(between.find('\n'), std::string::npos) << p.first;
    }
}

// Two connections to one simulator must each receive at least 2 MiB and end with identical
// streams, so the flood output is the same on every connection.
TEST(SimulatorTest, FloodSendsTheRequestedBytesTheSameEachTime) {
    constexpr size_t mb = 1024 * 1024;
    sim_process sim({"--scenario", "flood", "--flood-mb", "2"});
    ASSERT_GT(sim.port(), 0) << sim.log();
    std::string runs[2];
    for (std::string& run : runs) {
        tls_client client;
        ASSERT_TRUE(client.connect_to(sim.port()));
        ASSERT_TRUE(client.send(good_greeting));
        ASSERT_TRUE(client.wait_bytes(2 * mb, flood_timeout_ms)) << client.received().size();
        // Still connected and answering after the flood.
        ASSERT_TRUE(client.send("kxping\n"));
        // Searching from the 2 MiB offset makes only a pong after the flood count.
        ASSERT_NE(client.wait_for(kxpong, 2 * mb, flood_timeout_ms), std::string::npos);
        run = client.received();
        ASSERT_TRUE(client.send("quit\n"));
        EXPECT_TRUE(client.wait_closed());
    }
    EXPECT_EQ(runs[0], runs[1]);

    std::string text, why;
    std::vector<tagged> tags;
    ASSERT_TRUE(split_stream(runs[0], &text, &tags, &why)) << why;
    // An escape about every ten visible characters and a tag about every five lines.
    size_t escapes = 0, visible = 0;
    // "\x1b[" up to the next 'm' counts as one escape; the loop's i++ then steps past the 'm'. CR
    // and LF are not visible characters.
    for (size_t i = 0; i < text.size(); i++) {
        if (text.compare(i, 2, "\x1b[") == 0) {
            escapes++;
            i = text.find('m', i);
            ASSERT_NE(i, std::string::npos);
        } else if (text[i] != '\r' && text[i] != '\n') {
            visible++;
        }
    }
    size_t lines = lines_of(text).size();
    // Between 5 and 15 visible characters per escape: 1,000,000 characters with 100,000 escapes
    // gives 10 and passes.
    EXPECT_LT(visible, escapes * 15) << visible << " characters, " << escapes << " escapes";
    EXPECT_GT(visible, escapes * 5) << visible << " characters, " << escapes << " escapes";
    // Between 2 and 8 text lines per tag, which keeps the tag rate near one per five lines.
    EXPECT_LT(lines, tags.size() * 8) << lines << " lines, " << tags.size() << " tags";
    EXPECT_GT(lines, tags.size() * 2) << lines << " lines, " << tags.size() << " tags";
    // split_stream fails on any lone semicolon, so a ';' in the text can only have come from a
    // doubled one.
    EXPECT_NE(text.find(';'), std::string::npos); // doubled semicolons come through as text
}

} // namespace
