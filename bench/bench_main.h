// The shared main of the benchmark programs: "--smoke" picks tiny sizes for the check that a
// benchmark still runs; everything else goes to the benchmark library.
#pragma once

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

// Set by run_benchmarks before any benchmark runs.
inline bool smoke = false;

inline int run_benchmarks(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else
            args.push_back(argv[i]);
    }
    int count = (int)args.size();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
