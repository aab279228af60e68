// Sound pack benchmarks: comparing a 100 000-entry remote manifest with the local one (the
// updater's selection step), and decoding a ten-second stereo file beside `oggdec -R` of the
// same file in the same run, process start included.
#include "audio/ogg_decode.h"
#include "bench/bench_main.h"
#include "http/file_manifest_updater.h"
#include "http/http_transport.h"
#include "tests/http/refusing_transport.h"
#include "tests/support/ogg_files.h"
#include "tests/support/process.h"

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int manifest_entries = 100000;
constexpr int manifest_smoke_entries = 2000;

std::string hash_of(int i, int version) {
    char text[40];
    snprintf(text, sizeof text, "%08x%08x%08x", (unsigned)i * 2654435761u, (unsigned)version,
             (unsigned)i);
    return text;
}

// A local manifest of n installed files and a remote one where every tenth file changed.
struct manifests {
    refusing_transport transport;
    file_manifest_updater updater{transport};
    manifest_entry* remote = nullptr;
    int n;
    explicit manifests(int count) : n(count) {
        temp.reset(new test_support::temp_dir);
        const std::string pack = temp->path() + "/pack";
        local = pack + "/update_manifest.lst";
        updater.set_destination(pack.c_str());
        mkdir((pack + "/sounds").c_str(), 0700);
        pel_file_manifest m;
        manifest_entry** tail = &remote;
        for (int i = 0; i < n; i++) {
            const std::string name =
                "sounds/group" + std::to_string(i % 97) + "/effect" + std::to_string(i) + ".ogg";
            m.push_front(manifest_entry_create(name.c_str(), hash_of(i, 1).c_str(), 1000 + i));
            // The installed file (empty: only its presence is checked when the manifest loads).
            const std::string file = pack + "/" + name;
            if (i < 97)
                mkdir(file.substr(0, file.rfind('/')).c_str(), 0700);
            close(open(file.c_str(), O_WRONLY | O_CREAT, 0600));
            *tail = manifest_entry_create(name.c_str(), hash_of(i, i % 10 == 0 ? 2 : 1).c_str(),
                                          1000 + i);
            tail = &(*tail)->next;
        }
        m.save_file(local.c_str());
        updater.load_manifest(local.c_str());
    }
    std::string local;
    ~manifests() { manifest_entry_free_list(remote); }
    std::unique_ptr<test_support::temp_dir> temp;
};

void BM_manifest_compare(benchmark::State& state) {
    static manifests m(smoke ? manifest_smoke_entries : manifest_entries);
    std::vector<const manifest_entry*> selected((size_t)m.n);
    int chosen = 0;
    for (auto _ : state) {
        chosen = m.updater.select_updates(m.remote, selected.data(), m.n);
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["entries"] = m.n;
    state.counters["selected"] = chosen;
}
BENCHMARK(BM_manifest_compare)->Unit(benchmark::kMillisecond);

// For comparison: reading the same local manifest from its file, every installed file checked.
void BM_manifest_load(benchmark::State& state) {
    static manifests m(smoke ? manifest_smoke_entries : manifest_entries);
    const std::string pack = m.temp->path() + "/pack";
    int loaded = 0;
    for (auto _ : state) {
        refusing_transport transport;
        file_manifest_updater u(transport);
        u.set_destination(pack.c_str());
        u.load_manifest(m.local.c_str());
        loaded = u.entries_remaining;
    }
    state.counters["entries"] = loaded;
}
BENCHMARK(BM_manifest_load)->Unit(benchmark::kMillisecond);

// The ten-second stereo file, made once by sox and oggenc.
const std::string& ten_seconds() {
    static test_support::temp_dir dir;
    static std::string path;
    if (path.empty()) {
        path = dir.path() + "/ten.ogg";
        test_support::tone t;
        t.seconds = smoke ? 1 : 10;
        t.channels = 2;
        if (!test_support::make_ogg(path, t))
            path.clear();
    }
    return path;
}

void BM_decode_ten_seconds(benchmark::State& state) {
    const std::string& path = ten_seconds();
    if (path.empty()) {
        state.SkipWithError("sox or oggenc failed");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        ogg_decode_result r;
        if (vorn_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &r) != ogg_decode_ok) {
            state.SkipWithError("decode failed");
            return;
        }
        bytes = r.size;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_decode_ten_seconds)->UseRealTime()->Unit(benchmark::kMillisecond);

// Baseline: oggdec -R of the same file to /dev/null, process start included.
void BM_oggdec_baseline(benchmark::State& state) {
    const std::string& path = ten_seconds();
    if (path.empty()) {
        state.SkipWithError("sox or oggenc failed");
        return;
    }
    const std::vector<std::string> env = test_support::environment_with({});
    for (auto _ : state) {
        const pid_t pid = test_support::spawn({"oggdec", "-Q", "-R", "-o", "/dev/null", path}, env);
        if (pid < 0 || test_support::wait_exit(pid, 60000) != 0) {
            state.SkipWithError("oggdec failed");
            return;
        }
    }
}
BENCHMARK(BM_oggdec_baseline)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv);
}
