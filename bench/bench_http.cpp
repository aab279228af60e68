// Benchmarks of HTTP: the message processor beside a memcpy of the same response, with a known
// length and chunked; a 64 MB download from a loopback nginx to a file beside curl -o of the same
// file from the same server in the same run.
#include "bench/bench_main.h"
#include "http/vorn_http_data_processor_oline.h"
#include "http/vorn_http_downloader.h"
#include "services/tcp_http_transport.h"
#include "tests/support/nginx_server.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Full sizes, and the much smaller ones of the smoke run that only checks the benchmarks work.
constexpr size_t body_bytes = 64u << 20;
constexpr size_t body_smoke_bytes = 2u << 20;
// Chunks a little under the feed block, so chunk lines fall anywhere in a block.
constexpr size_t chunk_bytes = 8000;
constexpr int feed_block = http_block_bytes;

size_t body_size() {
    return smoke ? body_smoke_bytes : body_bytes;
}

std::string body_text(size_t n) {
    std::string s(n, 0);
    uint32_t x = 7;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 24);
    }
    return s;
}

// One whole response as a server sends it.
const std::string& response(bool chunked) {
    static std::string responses[2];
    std::string& r = responses[chunked ? 1 : 0];
    if (!r.empty())
        return r;
    const std::string body = body_text(body_size());
    if (!chunked) {
        r = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return r;
    }
    r = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size_line[32];
    for (size_t at = 0; at < body.size(); at += chunk_bytes) {
        const size_t n = std::min(chunk_bytes, body.size() - at);
        snprintf(size_line, sizeof size_line, "%zx\r\n", n);
        r += size_line;
        r.append(body, at, n);
        r += "\r\n";
    }
    r += "0\r\n\r\n";
    return r;
}

// The body is copied out of each piece, as the downloader's file write copies it, so the figure
// compares the processor's work with a plain copy of the same bytes rather than with nothing.
int64_t body_seen = 0;
char body_sink[feed_block];
int count_body(void*, vorn_http_data_processor_oline*, const char* bytes, int n) {
    memcpy(body_sink, bytes, (size_t)n);
    benchmark::ClobberMemory();
    body_seen += n;
    return 1;
}

void run_processor(benchmark::State& state, bool chunked) {
    const std::string& r = response(chunked);
    for (auto _ : state) {
        vorn_http_data_processor_oline p;
        p.set_callbacks(nullptr, nullptr, count_body, nullptr, nullptr, nullptr);
        p.set_force_close(true);
        p.start_http_GET("bench", "/");
        body_seen = 0;
        for (size_t at = 0; at < r.size(); at += feed_block) {
            const int n = (int)std::min((size_t)feed_block, r.size() - at);
            if (p.process_received_data(r.data() + at, n) < 0)
                state.SkipWithError("processor failed");
        }
        if (body_seen != (int64_t)body_size() || !p.is_message_complete())
            state.SkipWithError("body lost");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)r.size());
}

void BM_processor_known_length(benchmark::State& state) {
    run_processor(state, false);
}
BENCHMARK(BM_processor_known_length);

void BM_processor_chunked(benchmark::State& state) {
    run_processor(state, true);
}
BENCHMARK(BM_processor_chunked);

// Baseline: the same responses copied block by block, as a reader copies them from the socket.
void run_memcpy(benchmark::State& state, bool chunked) {
    const std::string& r = response(chunked);
    static char block[feed_block];
    for (auto _ : state) {
        for (size_t at = 0; at < r.size(); at += feed_block) {
            const size_t n = std::min((size_t)feed_block, r.size() - at);
            memcpy(block, r.data() + at, n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)r.size());
}

void BM_memcpy_baseline_known_length(benchmark::State& state) {
    run_memcpy(state, false);
}
BENCHMARK(BM_memcpy_baseline_known_length);

void BM_memcpy_baseline_chunked(benchmark::State& state) {
    run_memcpy(state, true);
}
BENCHMARK(BM_memcpy_baseline_chunked);

// The loopback nginx serving one file of body_size() bytes, started on first use.
struct served_file {
    test_support::nginx_server nginx;
    test_support::temp_dir out;
    std::string path = "/big.bin";
    bool ok = false;
    served_file() {
        if (!nginx.ok()) {
            fprintf(stderr, "nginx: %s\n", nginx.error().c_str());
            return;
        }
        test_support::write_file(nginx.root() + path, body_text(body_size()));
        ok = true;
    }
};

served_file& server() {
    static std::unique_ptr<served_file> s(new served_file);
    return *s;
}

void BM_download_nginx_to_file(benchmark::State& state) {
    served_file& s = server();
    if (!s.ok) {
        state.SkipWithError("nginx did not start");
        return;
    }
    const std::string file = s.out.path() + "/ours.bin";
    for (auto _ : state) {
        vorn_socket_http_downloader d;
        d.set_connection("127.0.0.1", s.nginx.port(), false);
        if (!d.download("127.0.0.1", s.path.c_str(), file.c_str()) ||
            test_support::file_size(file) != (long)body_size())
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)body_size());
}
BENCHMARK(BM_download_nginx_to_file)->UseRealTime()->Unit(benchmark::kMillisecond);

// Baseline: curl -o of the same file from the same server, process start included.
void BM_curl_baseline_to_file(benchmark::State& state) {
    served_file& s = server();
    if (!s.ok) {
        state.SkipWithError("nginx did not start");
        return;
    }
    const std::string file = s.out.path() + "/curl.bin";
    const std::vector<std::string> env = test_support::environment_with({});
    for (auto _ : state) {
        const pid_t pid =
            test_support::spawn({"curl", "-s", "-f", "-o", file, s.nginx.url(s.path)}, env);
        if (pid < 0 || test_support::wait_exit(pid, 60000) != 0 ||
            test_support::file_size(file) != (long)body_size())
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)body_size());
}
BENCHMARK(BM_curl_baseline_to_file)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    return run_benchmarks(argc, argv);
}
