// Benchmarks of the socket layer: the data queue beside a memcpy ring buffer, and receiving a TLS
// stream through vorn_tcp_socket beside a bare SSL_read loop on the same kind of connection.
#include "bench/bench_main.h"
#include "net/ssl_context.h"
#include "net/vorn_socket_data_queue.h"
#include "net/vorn_tcp_socket.h"
#include "tests/net/tls_test_peer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Full sizes, and the much smaller ones of the smoke run that only checks the benchmarks work.
constexpr size_t queue_bytes = 16u << 20;
constexpr size_t queue_smoke_bytes = 1u << 20;
constexpr int queue_piece = 1024;
constexpr int queue_block = 4096;

constexpr size_t stream_bytes = 64u << 20;
constexpr size_t stream_smoke_bytes = 2u << 20;
constexpr int stream_runs = 5; // per path; the median is reported
constexpr int stream_smoke_runs = 1;
// One maximal TLS record per read.
constexpr int read_buffer_bytes = 16384;
// A stalled peer ends a run instead of hanging the benchmark.
constexpr int stall_ms = 10000;

// 64 KB of source bytes, cycled: stays in cache like a socket's recent input would.
const std::vector<char>& source_bytes() {
    static const std::vector<char> bytes = [] {
        std::vector<char> b(1 << 16);
        for (size_t i = 0; i < b.size(); i++)
            b[i] = (char)(i * 131 + i / 251);
        return b;
    }();
    return bytes;
}

void BM_data_queue(benchmark::State& state) {
    const size_t total = smoke ? queue_smoke_bytes : queue_bytes;
    const std::vector<char>& source = source_bytes();
    char out[queue_block];
    for (auto _ : state) {
        vorn_socket_data_queue queue;
        int pending = 0;
        for (size_t offset = 0; offset < total; offset += queue_piece) {
            pending += queue.put_bytes(&source[offset % source.size()], queue_piece);
            if (pending >= queue_block)
                pending -= queue.read_block(out, queue_block);
            benchmark::DoNotOptimize(out);
        }
        while (queue.read_block(out, queue_block) > 0)
            benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)total);
}
BENCHMARK(BM_data_queue);

// Baseline: the same pieces copied through a 4 KB ring buffer and out in the same blocks.
void BM_ring_memcpy_baseline(benchmark::State& state) {
    const size_t total = smoke ? queue_smoke_bytes : queue_bytes;
    const std::vector<char>& source = source_bytes();
    static char ring[queue_block];
    char out[queue_block];
    for (auto _ : state) {
        size_t head = 0, tail = 0; // total written, total read
        for (size_t offset = 0; offset < total; offset += queue_piece) {
            const size_t at = head % queue_block;
            const size_t first = std::min((size_t)queue_piece, queue_block - at);
            memcpy(ring + at, &source[offset % source.size()], first);
            memcpy(ring, &source[offset % source.size()] + first, queue_piece - first);
            head += queue_piece;
            if (head - tail >= (size_t)queue_block) {
                const size_t from = tail % queue_block;
                memcpy(out, ring + from, queue_block - from);
                memcpy(out + (queue_block - from), ring, from);
                tail += queue_block;
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)total);
}
BENCHMARK(BM_ring_memcpy_baseline);

double thread_cpu_seconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// A server that sends total bytes and closes with close_notify.
tls_test_server::script sender(size_t total) {
    return [total](tls_peer_connection& peer) {
        const std::string block(source_bytes().data(), read_buffer_bytes);
        for (size_t sent = 0; sent < total; sent += block.size())
            if (!peer.write_all(block))
                return;
        peer.close_with_notify();
    };
}

// Reader-thread CPU seconds to take in the stream through nonblocking_read; -1 on failure.
double receive_through_socket(SSL_CTX* server_context, size_t total) {
    tls_test_server server(server_context, sender(total));
    vorn_tcp_socket socket;
    socket.enable_ssl();
    if (socket.connect_with_timeout("127.0.0.1", server.port(), stall_ms) != 1)
        return -1;
    std::vector<char> buffer(read_buffer_bytes);
    size_t received = 0;
    const double start = thread_cpu_seconds();
    for (;;) {
        const int n = socket.nonblocking_read(buffer.data(), read_buffer_bytes);
        if (n > 0) {
            received += (size_t)n;
        } else if (n == 0) {
            pollfd entry = {socket.get_descriptor(), POLLIN, 0};
            if (poll(&entry, 1, stall_ms) != 1)
                break;
        } else {
            break;
        }
    }
    const double cpu = thread_cpu_seconds() - start;
    socket.close_socket();
    return received == total ? cpu : -1;
}

// The same with the library alone: a non-blocking descriptor, SSL_read, poll when it asks.
double receive_bare(SSL_CTX* server_context, size_t total) {
    tls_test_server server(server_context, sender(total));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)server.port());
    SSL* ssl = SSL_new(ssl_context());
    SSL_set_fd(ssl, fd);
    if (connect(fd, (sockaddr*)&address, sizeof address) != 0 || SSL_connect(ssl) != 1) {
        SSL_free(ssl);
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::vector<char> buffer(read_buffer_bytes);
    size_t received = 0;
    const double start = thread_cpu_seconds();
    for (;;) {
        const int n = SSL_read(ssl, buffer.data(), read_buffer_bytes);
        if (n > 0) {
            received += (size_t)n;
            continue;
        }
        if (SSL_get_error(ssl, n) != SSL_ERROR_WANT_READ)
            break;
        pollfd entry = {fd, POLLIN, 0};
        if (poll(&entry, 1, stall_ms) != 1)
            break;
    }
    const double cpu = thread_cpu_seconds() - start;
    ERR_clear_error();
    SSL_free(ssl);
    close(fd);
    return received == total ? cpu : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One iteration = stream_runs transfers per path, alternating so that drift hits both alike.
void BM_tls_receive(benchmark::State& state) {
    const size_t total = smoke ? stream_smoke_bytes : stream_bytes;
    const int runs = smoke ? stream_smoke_runs : stream_runs;
    const double megabytes = (double)total / (1 << 20);
    SSL_CTX* server_context = new_test_server_context();
    for (auto _ : state) {
        std::vector<double> through_socket, bare;
        for (int run = 0; run < runs; run++) {
            const double a = receive_through_socket(server_context, total);
            const double b = receive_bare(server_context, total);
            if (a < 0 || b < 0) {
                state.SkipWithError("a transfer failed");
                break;
            }
            through_socket.push_back(a);
            bare.push_back(b);
        }
        if (through_socket.empty())
            break;
        const double socket_ms = median(through_socket) * 1000 / megabytes;
        const double bare_ms = median(bare) * 1000 / megabytes;
        state.counters["socket_cpu_ms_per_MB"] = socket_ms;
        state.counters["bare_ssl_read_cpu_ms_per_MB"] = bare_ms;
        state.counters["ratio"] = socket_ms / bare_ms;
    }
    SSL_CTX_free(server_context);
}
BENCHMARK(BM_tls_receive)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (!init_ssl()) {
        fprintf(stderr, "bench_net: TLS start-up failed\n");
        return 1;
    }
    return run_benchmarks(argc, argv);
}
