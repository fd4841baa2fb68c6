// A Google Benchmark reporter that prints the usual console table to stderr
// and keeps every run, so that a program can turn them into rows of the table.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace bench {

class KeepingReporter : public benchmark::ConsoleReporter {
public:
    KeepingReporter()
    {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                kept[run.run_name.function_name].push_back(run);
    }

    // Per benchmark name, every repetition.
    std::map<std::string, std::vector<Run>> kept;
};

// Seconds of real time per iteration of a run.
inline double secondsPerIteration(const benchmark::BenchmarkReporter::Run& run)
{
    return run.real_accumulated_time / double(run.iterations);
}

// Runs the registered benchmarks with repetitions unless the command line
// says otherwise.
inline void runAll(int argc, char** argv, KeepingReporter& reporter, int repetitions)
{
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=" + std::to_string(repetitions);
    args.insert(args.begin() + 1, reps.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace bench
