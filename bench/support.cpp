/*
 * Prints benchmark figures as tab-separated rows, reads the processor and wall clocks, and reduces
 * a list of samples to a few statistics. row and note write the same seven fields, so one reader
 * can split both; note has no verdict and puts "-" in the last two. The clock readings mean
 * something only as differences between two calls.
 */
#include "bench/support.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

namespace bench {

void row(const std::string& section, const std::string& what, const std::string& figure, const std::string& beside,
         const std::string& target, bool met)
{
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", section.c_str(), what.c_str(), figure.c_str(),
                beside.empty() ? "-" : beside.c_str(), target.c_str(), met ? "met" : "MISSED");
    // Flushed per row, so a piped reader sees each result at once and a later crash loses none of
    // them.
    std::fflush(stdout);
}

void note(const std::string& section, const std::string& what, const std::string& figure, const std::string& beside)
{
    std::printf("ROW\t%s\t%s\t%s\t%s\t-\t-\n", section.c_str(), what.c_str(), figure.c_str(),
                beside.empty() ? "-" : beside.c_str());
    std::fflush(stdout);
}

std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string percent(double ratio, int decimals) { return fixed(100.0 * ratio, decimals) + "%"; }

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Summary summarize(std::vector<double> sample)
{
    Summary s;
    s.count = sample.size();
    // An empty sample keeps the zero defaults; the division and the element accesses below need at
    // least one value.
    if (sample.empty())
        return s;
    std::sort(sample.begin(), sample.end());
    s.mean = std::accumulate(sample.begin(), sample.end(), 0.0) / double(sample.size());
    const std::size_t n = sample.size();
    s.median = n % 2 == 1 ? sample[n / 2] : (sample[n / 2 - 1] + sample[n / 2]) / 2;
    // Nearest rank.
    const auto rank = std::size_t(std::ceil(0.99 * double(n)));
    // With 150 values the rank is ceil(148.5) = 149, the second largest. Below 100 values the rank
    // equals n, so p99 is the maximum.
    s.p99 = sample[std::min(n, std::max<std::size_t>(rank, 1)) - 1];
    s.min = sample.front();
    s.max = sample.back();
    return s;
}

void enterAssets() { std::filesystem::current_path(PICOTAM_ASSETS_DIR); }

}  // namespace bench
