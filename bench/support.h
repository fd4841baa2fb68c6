// What the benchmark programs share: the rows of the table that scripts/bench
// prints, the clocks, a summary of a sample, and the game's folder.
#pragma once

#include <string>
#include <vector>

namespace bench {

// One row of the table: the section, what was measured, the figure, what it
// stands beside (the naive way, or the nominal value), the target, and
// whether the target is met. Printed to stdout as "ROW<TAB>..." lines.
void row(const std::string& section, const std::string& what, const std::string& figure, const std::string& beside,
         const std::string& target, bool met);
// A row without a target (a figure for information).
void note(const std::string& section, const std::string& what, const std::string& figure,
          const std::string& beside = "");

std::string fixed(double value, int decimals);
std::string percent(double ratio, int decimals = 1);  // 0.0123 -> "1.2%"

double cpuSeconds();   // processor time of the whole process, every thread
double wallSeconds();  // steady clock

struct Summary {
    double mean = 0, median = 0, p99 = 0, min = 0, max = 0;
    std::size_t count = 0;
};
Summary summarize(std::vector<double> sample);

// Makes the folder of the game's pictures and sounds current.
void enterAssets();

}  // namespace bench
