// Tests of the descriptor operations and the errno-to-code mapping.
#include "net/vorn_network_socket.h"

#include "tests/support/log_capture.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(SocketErrorCode, MapsEveryListedErrnoAndNothingElse) {
    struct row {
        int errno_value, code;
    };
    const row rows[] = {
        {0, -2},
        {EBADF, -11},
        {EINVAL, -11},
        {EBADFD, -11},
        {ENOTSOCK, -11},
        {EFAULT, -12},
        {ENFILE, -13},
        {EMFILE, -13},
        {ENOMEM, -14},
        {ENOBUFS, -14},
        {EMSGSIZE, -15},
        {EADDRINUSE, -16},
        {EPIPE, -20},
        {ESHUTDOWN, -20},
        {ECONNABORTED, -21},
        {ECONNRESET, -21},
        {EHOSTDOWN, -22},
        {EHOSTUNREACH, -23},
        {ENETDOWN, -24},
        {ENETUNREACH, -25},
        {ENETRESET, -26},
        {EAGAIN, -30},
        {EWOULDBLOCK, -30},
        {ERESTART, -30},
        {EINPROGRESS, -31},
        {EINTR, -32},
        {ECONNREFUSED, -40},
        {ETIMEDOUT, -41},
        {EALREADY, -42},
        {EISCONN, -43},
        {ENOTCONN, -44},
        // Not listed: the catch-all.
        {ENOENT, -1},
        {EACCES, -1},
        {EPROTO, -1},
        {-5, -1},
        {100000, -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(socket_error_code(r.errno_value), r.code) << "errno " << r.errno_value;
}

TEST(SocketErrorCode, OnlyTheFourRetryLaterCodesMeanTryAgain) {
    for (int code = -50; code <= 0; code++) {
        const bool expected = code == -2 || code == -30 || code == -31 || code == -32;
        EXPECT_EQ(socket_code_is_retry_later(code), expected) << code;
    }
}

// The capture object is created before any call so that it holds every log line the calls below
// write.
TEST(NetworkSocket, BlockingModeSwitchesAndLogsFailures) {
    log_capture log(1);
    int pair[2];
    // A connected Unix socket pair gives real descriptors to switch and close, with no network
    // needed.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(vorn_network_socket::set_nonblocking(pair[0]), 1);
    // The flag is read back with fcntl instead of trusting the return value of 1.
    EXPECT_TRUE(fcntl(pair[0], F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(vorn_network_socket::set_blocking(pair[0]), 1);
    EXPECT_FALSE(fcntl(pair[0], F_GETFL) & O_NONBLOCK);
    // Successful switches must log nothing.
    EXPECT_EQ(log.text(), "");

    close(pair[0]);
    close(pair[1]);
    // Both ends are closed, so pair[0] is now a stale descriptor; each call must return 0 and add
    // its own error line, in call order.
    EXPECT_EQ(vorn_network_socket::set_blocking(pair[0]), 0);
    EXPECT_EQ(vorn_network_socket::set_nonblocking(pair[0]), 0);
    EXPECT_EQ(log.text(),
              "Error in vorn_network_socket::set_blocking(), setting blocking mode failed.\n"
              "Error in vorn_network_socket::set_nonblocking(), setting nonblocking mode "
              "failed.\n");
}

TEST(NetworkSocket, ReadWriteReturnCountsOrCodes) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Only the reading end is made nonblocking, so a read on the empty stream returns -30 instead
    // of hanging the test.
    vorn_network_socket::set_nonblocking(pair[0]);
    char buffer[16];
    EXPECT_EQ(vorn_network_socket::read(pair[0], buffer, sizeof buffer), -30); // would block
    EXPECT_EQ(vorn_network_socket::write(pair[1], "abc", 3), 3);
    EXPECT_EQ(vorn_network_socket::read(pair[0], buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");

    close(pair[1]);
    // A closed peer makes read return 0, which is not the -30 of an open stream that is only
    // empty.
    EXPECT_EQ(vorn_network_socket::read(pair[0], buffer, sizeof buffer), 0); // end of stream

    // Writing to a peer that is gone must report a broken pipe, not kill the process.
    signal(SIGPIPE, SIG_DFL);
    // -20 is the code the first test expects for EPIPE and ESHUTDOWN; with the default SIGPIPE
    // action restored, the test only reaches this check if write keeps the signal from ending the
    // process.
    EXPECT_EQ(vorn_network_socket::write(pair[0], "x", 1), -20);
    close(pair[0]);
    // A descriptor that is already closed gives -11, the code shared by EBADF, EINVAL, EBADFD and
    // ENOTSOCK.
    EXPECT_EQ(vorn_network_socket::read(pair[0], buffer, sizeof buffer), -11);
}

TEST(NetworkSocket, SelectReportsReadinessTimeoutAndBadDescriptor) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    socket_readiness seen = {};
    // A zero timeout only polls: a fresh pair has nothing to read, so asking for readability alone
    // reports 0 ready descriptors.
    EXPECT_EQ(vorn_network_socket::select(pair[0], true, false, 0, &seen), 0);
    // Adding writability makes the call report 1, and seen then holds only writable, from this
    // latest call.
    EXPECT_EQ(vorn_network_socket::select(pair[0], true, true, 0, &seen), 1);
    EXPECT_FALSE(seen.readable);
    EXPECT_TRUE(seen.writable);
    EXPECT_FALSE(seen.exception);

    ASSERT_EQ(write(pair[1], "z", 1), 1);
    // One byte from the peer makes the socket readable within the timeout.
    EXPECT_EQ(vorn_network_socket::select(pair[0], true, false, 1000, &seen), 1);
    EXPECT_TRUE(seen.readable);

    close(pair[1]);
    close(pair[0]);
    // A closed descriptor yields the -11 code instead of a readiness count.
    EXPECT_EQ(vorn_network_socket::select(pair[0], true, false, 0, &seen), -11);
}
