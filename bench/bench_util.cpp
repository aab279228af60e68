// Benchmarks of the support library: hashing, fixed_string appends and table lookups, each beside
// a baseline over the same input so that the ratio survives a noisy machine.
#include "util/fixed_string.h"
#include "util/hash_table.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t names_bytes = 1 << 20;

// 1 MiB of NUL-terminated names of the kind the tables are keyed by.
const std::vector<char>& name_buffer() {
    // The lambda runs once, on the first call; later calls return the same buffer.
    static std::vector<char> buffer = [] {
        std::vector<char> b;
        b.reserve(names_bytes + 64);
        // i % 3 == 0 picks the longer prefix: channel_window_0, room_1, room_2, channel_window_3;
        // each name is copied with its terminator (n + 1 bytes).
        for (int i = 0; b.size() < names_bytes; i++) {
            char name[64];
            const int n =
                snprintf(name, sizeof(name), "%s_%d", (i % 3) ? "room" : "channel_window", i);
            b.insert(b.end(), name, name + n + 1);
        }
        // Truncating cuts the last name short; forcing the final byte to 0 keeps that name
        // terminated, so the strlen walks below stop inside the buffer.
        b.resize(names_bytes);
        b.back() = 0;
        return b;
    }();
    return buffer;
}

void BM_string_hash(benchmark::State& state) {
    const std::vector<char>& names = name_buffer();
    for (auto _ : state) {
        uint32_t acc = 0;
        // strlen(p) + 1 steps over the name and its terminator to the next name.
        for (const char* p = names.data(); p < names.data() + names.size(); p += strlen(p) + 1)
            acc ^= string_hash(p);
        benchmark::DoNotOptimize(acc);
    }
    // Counts the whole buffer, terminators included, so the figure matches the byte-sum baseline.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)names_bytes);
}
BENCHMARK(BM_string_hash);

// Baseline: one flat pass adding up the same bytes.
void BM_byte_sum_baseline(benchmark::State& state) {
    const std::vector<char>& names = name_buffer();
    for (auto _ : state) {
        uint32_t acc = 0;
        for (const char* p = names.data(); p < names.data() + names.size(); p++)
            acc += (unsigned char)*p;
        benchmark::DoNotOptimize(acc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)names_bytes);
}
BENCHMARK(BM_byte_sum_baseline);

const char* const line =
    "The corridor turns north here; torchlight flickers on the wet stone walls.\r\n";

void BM_fixed_string_append(benchmark::State& state) {
    const size_t n = strlen(line);
    fixed_string s;
    int64_t bytes = 0;
    for (auto _ : state) {
        s.clear();
        // Stops once the next line would pass max_length; bytes adds up whatever append returns.
        while (s.length + (int)n <= fixed_string::max_length)
            bytes += s.append(line);
        benchmark::DoNotOptimize(s.text);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_fixed_string_append);

// Baseline: the same lines copied into a buffer of the same size with memcpy.
void BM_memcpy_baseline(benchmark::State& state) {
    const size_t n = strlen(line);
    static char buffer[fixed_string::capacity];
    int64_t bytes = 0;
    for (auto _ : state) {
        size_t length = 0;
        // Same stop rule as the append loop, so both fill with the same number of lines.
        while (length + n <= (size_t)fixed_string::max_length) {
            memcpy(buffer + length, line, n);
            length += n;
            bytes += (int64_t)n;
        }
        buffer[length] = 0;
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_memcpy_baseline);

struct named {
    std::string name;
};

// The stored object and a bare key both hash through string_hash of the name, so an object and its
// own name give the same value and find can land on it.
uint32_t hash_named(const void* thing) {
    return string_hash(static_cast<const named*>(thing)->name.c_str());
}
uint32_t hash_key(const void* key) {
    return string_hash(static_cast<const char*>(key));
}
// Returns 1 when the names are equal, 0 otherwise.
int match_named(const void* thing, const void* key) {
    return strcmp(static_cast<const named*>(thing)->name.c_str(), static_cast<const char*>(key)) ==
           0;
}

constexpr int table_things = 10000;

const std::vector<named>& table_names() {
    static std::vector<named> things = [] {
        std::vector<named> t(table_things);
        for (int i = 0; i < table_things; i++)
            t[i].name = "window_" + std::to_string(i * 7919);
        return t;
    }();
    return things;
}

void BM_hash_table_find(benchmark::State& state) {
    const std::vector<named>& things = table_names();
    VoidPointerHashTable table(hash_named, hash_key, match_named);
    for (const named& t : things)
        table.add(const_cast<named*>(&t));
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const named& t : things) {
            // Every key was added above, so every lookup is a hit.
            benchmark::DoNotOptimize(table.find(t.name.c_str()));
            bytes += (int64_t)t.name.size();
        }
    }
    // One item per lookup: 10 000 per iteration.
    state.SetItemsProcessed((int64_t)state.iterations() * table_things);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_hash_table_find);

// Baseline: only hashing the same keys, so the ratio is the cost of the chain walk and compare.
void BM_key_hash_baseline(benchmark::State& state) {
    const std::vector<named>& things = table_names();
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const named& t : things) {
            benchmark::DoNotOptimize(string_hash(t.name.c_str()));
            bytes += (int64_t)t.name.size();
        }
    }
    state.SetItemsProcessed((int64_t)state.iterations() * table_things);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_key_hash_baseline);

} // namespace

// Expands to a main that parses the benchmark flags and runs every benchmark registered in this
// file.
BENCHMARK_MAIN();
