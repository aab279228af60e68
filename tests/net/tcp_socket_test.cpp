// Tests of vorn_tcp_socket without TLS: states, connect failures, reads, writes and closes against
// loopback listeners.
#include "net/vorn_network_socket.h"
#include "net/vorn_tcp_socket.h"

#include "tests/net/tls_test_peer.h"
#include "tests/support/log_capture.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Asks the kernel for the descriptor flags. F_GETFD fails with -1 once the descriptor is closed,
// which lets tests see that the socket released it.
bool descriptor_is_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// A plain connection: the client socket connected to a descriptor accepted by the test.
struct plain_connection {
    loopback_listener listener;
    vorn_tcp_socket client;
    // Holds the accepted peer descriptor. It is -1 until open succeeds, and a test that closes the
    // peer itself sets it back to -1 so the destructor does not close it twice.
    int server = -1;

    // Connects with a two-second limit, where a return of 1 means connected, then accepts the
    // matching peer. Returns false if either step fails.
    bool open() {
        if (client.connect_with_timeout("127.0.0.1", listener.port(), 2000) != 1)
            return false;
        server = listener.accept_connection(2000);
        return server >= 0;
    }
    // Closes the peer first if it is still held, then closes the client through close_socket so
    // the socket's own state is reset too.
    ~plain_connection() {
        if (server >= 0)
            close(server);
        client.close_socket();
    }
};

} // namespace

// A fresh socket is in state 1 with no descriptor and no error. Every read, write and poll then
// fails with -1 and error -44, and the timed variants return at once instead of waiting out their
// 1000 ms.
TEST(TcpSocket, StartsUnconnectedAndRefusesIoUntilConnected) {
    vorn_tcp_socket socket;
    EXPECT_EQ(socket.get_state(), 1);
    EXPECT_EQ(socket.get_descriptor(), -1);
    EXPECT_EQ(socket.get_last_error(), 0);

    char buffer[8];
    EXPECT_EQ(socket.nonblocking_read(buffer, sizeof buffer), -1);
    EXPECT_EQ(socket.get_last_error(), -44);
    EXPECT_EQ(socket.nonblocking_write("x", 1), -1);
    EXPECT_EQ(socket.get_last_error(), -44);
    const auto start = steady_clock::now();
    EXPECT_EQ(socket.read_with_timeout(buffer, sizeof buffer, 1000), -1);
    EXPECT_EQ(socket.write_with_timeout("x", 1, 1000), -1);
    EXPECT_LT(elapsed_ms(start), 500); // nothing to wait for
    EXPECT_EQ(socket.get_last_error(), -44);
    EXPECT_EQ(socket.poll_state(), 1);
    EXPECT_EQ(socket.get_last_error(), -44);
}

// After a connect, both get_state and poll_state report 8, and the last error reads -43.
TEST(TcpSocket, ExchangesBytesAndTreatsEndOfStreamAsCleanClose) {
    plain_connection c;
    ASSERT_TRUE(c.open());
    EXPECT_EQ(c.client.get_state(), 8);
    EXPECT_EQ(c.client.poll_state(), 8);
    EXPECT_EQ(c.client.get_last_error(), -43);

    // Nothing has arrived: a read that would block leaves the connection alone.
    char buffer[64];
    EXPECT_EQ(c.client.nonblocking_read(buffer, sizeof buffer), 0);
    EXPECT_EQ(c.client.get_state(), 8);
    // A null buffer or a zero length is answered with 0, the same as a read that would block, and
    // does not close the connection.
    EXPECT_EQ(c.client.nonblocking_read(nullptr, 10), 0);
    EXPECT_EQ(c.client.nonblocking_read(buffer, 0), 0);

    // The greeting is written whole within the timeout, so the returned count equals its size and
    // the peer reads back the same bytes.
    const std::string greeting = "_Kestrel 0123456789 1.095-gtk-rc4\n";
    EXPECT_EQ(c.client.write_with_timeout(greeting.data(), (int)greeting.size(), 1000),
              (int)greeting.size());
    char received[64];
    ASSERT_EQ(read(c.server, received, sizeof received), (ssize_t)greeting.size());
    EXPECT_EQ(std::string(received, greeting.size()), greeting);

    ASSERT_EQ(write(c.server, "Welcome\r\n", 9), 9);
    ASSERT_EQ(c.client.read_with_timeout(buffer, sizeof buffer, 2000), 9);
    EXPECT_EQ(std::string(buffer, 9), "Welcome\r\n");

    const int fd = c.client.get_descriptor();
    // The peer closes normally, so the client sees an end of stream.
    close(c.server);
    c.server = -1;
    // End of stream fails the read with -1 but leaves error 0, which tells it apart from a reset
    // (-21). The socket also closes itself: state 1, descriptor -1, and the old descriptor is no
    // longer open.
    EXPECT_EQ(c.client.read_with_timeout(buffer, sizeof buffer, 2000), -1);
    EXPECT_EQ(c.client.get_last_error(), 0);
    EXPECT_EQ(c.client.get_state(), 1);
    EXPECT_EQ(c.client.get_descriptor(), -1);
    EXPECT_FALSE(descriptor_is_open(fd));
}

TEST(TcpSocket, WriteReturnsWhatTheKernelTookAndZeroWhenFull) {
    plain_connection c;
    ASSERT_TRUE(c.open());
    // Shrinks the client's send buffer to 4096 bytes so that a 1 MiB write cannot be taken whole.
    const int small = 4096;
    setsockopt(c.client.get_descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // The peer does not read yet, so its receive window stays at its first size.

    const std::vector<char> block(1 << 20, 'k');
    // The write is only partly taken: more than zero bytes but fewer than all of them, and the
    // return value says how many.
    const int first = c.client.nonblocking_write(block.data(), (int)block.size());
    EXPECT_GT(first, 0);
    EXPECT_LT(first, (int)block.size());
    long total = first;
    int n = 0;
    // Keeps writing 64 KiB at a time until the kernel takes nothing. The 1000-round limit stops
    // the loop if the buffer never fills.
    for (int i = 0; i < 1000 && (n = c.client.nonblocking_write(block.data(), 65536)) > 0; i++)
        total += n;
    EXPECT_EQ(n, 0); // nothing more fits now
    // A full buffer is not an error; the connection stays in state 8.
    EXPECT_EQ(c.client.get_state(), 8);

    // Once the peer reads, writing goes on, and every byte taken arrives.
    std::vector<char> sink(1 << 16);
    long drained = 0;
    // Reads back exactly as many bytes as the writes reported, which shows that each counted byte
    // was really sent.
    while (drained < total) {
        const ssize_t r = read(c.server, sink.data(), sink.size());
        ASSERT_GT(r, 0);
        drained += r;
    }
    EXPECT_EQ(drained, total);
    // With room freed on the peer side, a timed write takes bytes again.
    EXPECT_GT(c.client.write_with_timeout(block.data(), 100, 2000), 0);
}

TEST(TcpSocket, ResetByPeerFailsWithResetCode) {
    plain_connection c;
    ASSERT_TRUE(c.open());
    // Linger on with a zero timeout makes close abort the connection with a reset instead of a
    // normal end of stream.
    linger abort_on_close = {1, 0};
    setsockopt(c.server, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    close(c.server);
    c.server = -1;
    char buffer[8];
    // The reset fails the read with error -21, and the client side closes itself.
    EXPECT_EQ(c.client.read_with_timeout(buffer, sizeof buffer, 2000), -1);
    EXPECT_EQ(c.client.get_last_error(), -21);
    EXPECT_EQ(c.client.get_state(), 1);
    EXPECT_EQ(c.client.get_descriptor(), -1);
}

TEST(TcpSocket, RefusedConnectFailsWithRefusedCode) {
    // A port with no listener, so any connect to it is refused.
    const int port = unused_port();
    vorn_tcp_socket blocking;
    EXPECT_EQ(blocking.connect_with_timeout("127.0.0.1", port, 2000), -1);
    EXPECT_EQ(blocking.get_last_error(), -40);
    EXPECT_EQ(blocking.get_state(), 1);
    EXPECT_EQ(blocking.get_descriptor(), -1);

    // The same through the polled path.
    vorn_tcp_socket polled;
    // Starting a polled connect returns 0 and leaves the socket in state 2 while the answer is
    // pending.
    EXPECT_EQ(polled.start_nonblocking_connect("127.0.0.1", port), 0);
    EXPECT_EQ(polled.get_state(), 2);
    const auto start = steady_clock::now();
    // Polls once per millisecond for up to two seconds until the state leaves 2. The refusal
    // brings it back to 1 with error -40, matching the blocking path.
    while (polled.poll_state() == 2 && elapsed_ms(start) < 2000)
        usleep(1000);
    EXPECT_EQ(polled.get_state(), 1);
    EXPECT_EQ(polled.get_last_error(), -40);
    EXPECT_EQ(polled.get_descriptor(), -1);
}

TEST(TcpSocket, ConnectWithNoAnswerTimesOut) {
    // A listener whose accept queue is full drops further connection requests, so the
    // connect gets no answer at all.
    loopback_listener listener(0);
    std::vector<int> fillers;
    for (int i = 0; i < 2; i++) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons((uint16_t)listener.port());
        connect(fd, (sockaddr*)&address, sizeof address);
        fillers.push_back(fd);
    }
    // Waits until the first filler is writable, meaning its connection is established, before the
    // real attempt is made.
    pollfd first = {fillers[0], POLLOUT, 0};
    ASSERT_EQ(poll(&first, 1, 2000), 1);

    vorn_tcp_socket socket;
    const auto start = steady_clock::now();
    // The limit is 300 ms. The call must give up with error -41 after roughly that long: at least
    // 250 ms and well under three seconds.
    EXPECT_EQ(socket.connect_with_timeout("127.0.0.1", listener.port(), 300), -1);
    const long long took = elapsed_ms(start);
    EXPECT_EQ(socket.get_last_error(), -41);
    EXPECT_EQ(socket.get_state(), 1);
    EXPECT_EQ(socket.get_descriptor(), -1);
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 3000);
    for (int fd : fillers)
        close(fd);
}

// The peer is accepted only after poll_state reports 8, since the kernel completes the TCP
// handshake without waiting for an accept.
TEST(TcpSocket, PolledConnectReachesConnected) {
    loopback_listener listener;
    vorn_tcp_socket socket;
    const int started = socket.start_nonblocking_connect("127.0.0.1", listener.port());
    ASSERT_GE(started, 0);
    const auto start = steady_clock::now();
    while (socket.poll_state() != 8 && elapsed_ms(start) < 2000)
        usleep(1000);
    EXPECT_EQ(socket.get_state(), 8);
    const int server = listener.accept_connection(2000);
    ASSERT_GE(server, 0);
    EXPECT_EQ(socket.write_with_timeout("ping", 4, 1000), 4);
    char buffer[4];
    EXPECT_EQ(read(server, buffer, sizeof buffer), 4);
    close(server);
    socket.close_socket();
}

TEST(TcpSocket, ConnectIsRefusedWhileBusyOrForBadAddresses) {
    log_capture log(1);
    loopback_listener listener;
    vorn_tcp_socket socket;
    // The connect may already be complete or still pending, depending on how fast loopback
    // answers.
    ASSERT_GE(socket.start_nonblocking_connect("127.0.0.1", listener.port()), 0);
    // A second start can only be tried while the first is still pending; in that case it fails
    // with -31.
    if (socket.get_state() == 2) {
        EXPECT_EQ(socket.start_nonblocking_connect("127.0.0.1", listener.port()), -1);
        EXPECT_EQ(socket.get_last_error(), -31);
    }
    const auto start = steady_clock::now();
    while (socket.poll_state() == 2 && elapsed_ms(start) < 2000)
        usleep(1000);
    ASSERT_EQ(socket.get_state(), 8);
    // Once connected, both connect calls are refused, the polled one with -43.
    EXPECT_EQ(socket.start_nonblocking_connect("127.0.0.1", listener.port()), -1);
    EXPECT_EQ(socket.get_last_error(), -43);
    EXPECT_EQ(socket.connect_with_timeout("127.0.0.1", listener.port(), 100), -1);
    EXPECT_EQ(socket.get_state(), 8); // the connection in place is not disturbed
    socket.close_socket();
    // None of these refusals writes anything to the log.
    EXPECT_EQ(log.text(), "");

    struct row {
        const char* address;
        int port;
    };
    // The bad rows are a null address, an empty address, a negative port, and 65536, which is one
    // past the largest port number.
    const row bad[] = {{nullptr, 80}, {"", 80}, {"127.0.0.1", -1}, {"127.0.0.1", 65536}};
    for (const row& r : bad) {
        vorn_tcp_socket s;
        // Each bad row fails with -11 before any descriptor is created.
        EXPECT_EQ(s.start_nonblocking_connect(r.address, r.port), -11);
        EXPECT_EQ(s.get_state(), 1);
        EXPECT_EQ(s.get_descriptor(), -1);
    }
    // One identical error line is expected for each bad row.
    std::string expected;
    for (size_t i = 0; i < sizeof bad / sizeof bad[0]; i++)
        expected += "Error in vorn_tcp_socket::start_nonblocking_connect(), bad address or port.\n";
    EXPECT_EQ(log.text(), expected);
}

TEST(TcpSocket, ResolvesLocalHostName) {
    // Only through the hosts file: the test must not reach any name server.
    std::ifstream hosts("/etc/hosts");
    std::string line;
    bool listed = false;
    while (std::getline(hosts, line))
        listed |= line.rfind("127.0.0.1", 0) == 0 && line.find("localhost") != std::string::npos;
    if (!listed)
        GTEST_SKIP() << "localhost is not in /etc/hosts";
    loopback_listener listener;
    vorn_tcp_socket socket;
    // Returns 1, just as a numeric address does, once the name resolves to loopback.
    EXPECT_EQ(socket.connect_with_timeout("localhost", listener.port(), 2000), 1);
    socket.close_socket();
}

// Before any connection, enabling TLS twice returns 1 both times, but the second call logs that
// TLS is already enabled.
TEST(TcpSocket, TlsSwitchesOnlyWhileUnconnected) {
    log_capture log(1);
    plain_connection c;
    EXPECT_EQ(c.client.enable_ssl(), 1);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(c.client.enable_ssl(), 1);
    EXPECT_EQ(log.text(), "Error in vorn_server_socket_writeable::make_ssl_capable(), socket "
                          "already SSL enabled.\n");
    EXPECT_EQ(c.client.disable_ssl(), 1);

    ASSERT_TRUE(c.open());
    // A second capture, started after connecting, whose text must hold just the two refusals.
    log_capture connected(1);
    EXPECT_EQ(c.client.enable_ssl(), 0);
    EXPECT_EQ(c.client.disable_ssl(), 0);
    EXPECT_EQ(connected.text(),
              "Error in vorn_tcp_socket::enable_ssl(), socket not in unconnected state.\n"
              "Error in vorn_tcp_socket::disable_ssl(), socket not in unconnected state.\n");
    // Still a plain connection.
    EXPECT_EQ(c.client.nonblocking_write("ok", 2), 2);
}

// Handshake calls on a socket that never connected. The first step fails with -21 and logs the
// wrong state, the retry fails because no TLS session exists yet, and the state stays 1.
TEST(TcpSocket, HandshakeStepsOutOfOrderFailAndLog) {
    log_capture log(1);
    vorn_tcp_socket socket;
    socket.enable_ssl();
    EXPECT_EQ(socket.ssl_try_connect(false), -1);
    EXPECT_EQ(socket.get_last_error(), -21);
    EXPECT_EQ(socket.ssl_retry_connect(), -1);
    EXPECT_EQ(socket.get_state(), 1);
    EXPECT_EQ(log.text(),
              "Error in vorn_tcp_socket::ssl_try_connect(), socket not in connecting state.\n"
              "Error in vorn_tcp_socket::ssl_retry_connect(), NULL ssl context?\n");
}

// The socket leaves scope while still connected. Its destructor logs an error but still closes the
// descriptor.
TEST(TcpSocket, DestroyingAnOpenSocketLogsAndCloses) {
    log_capture log(1);
    loopback_listener listener;
    int fd = -1;
    {
        vorn_tcp_socket socket;
        ASSERT_EQ(socket.connect_with_timeout("127.0.0.1", listener.port(), 2000), 1);
        fd = socket.get_descriptor();
    }
    EXPECT_FALSE(descriptor_is_open(fd));
    EXPECT_EQ(log.text(), "Error in ~vorn_tcp_socket(), socket not closed.\n");
}
