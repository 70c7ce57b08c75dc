// The benchmarks' reporter: every run goes to the console (without colour codes, so that the summary
// lines can be picked out of piped output), and the median of each benchmark's repetitions is kept
// for those lines. The machine is shared, so one pass says little; the median of several does.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rira::bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    // The median real time of the benchmark function `name`, in the unit it reports; 0 when it did
    // not run.
    double time(const std::string& name) const
    {
        const auto it = m_medians.find(name);
        return it == m_medians.end() ? 0.0 : it->second.time;
    }
    // The median of one of its counters ("bytes_per_second"); 0 when there is none.
    double counter(const std::string& name, const std::string& counter) const
    {
        const auto it = m_medians.find(name);
        if (it == m_medians.end())
            return 0.0;
        const auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? 0.0 : c->second;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            Median& m = m_medians[run.run_name.function_name];
            m.time = run.GetAdjustedRealTime();
            for (const auto& [key, value] : run.counters)
                m.counters[key] = static_cast<double>(value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    struct Median {
        double time = 0.0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Median> m_medians;
};

// Runs the benchmarks the command line selects, keeping their medians, then prints the summary lines
// with `print`; the exit status is 1 on unknown arguments or when `print` finds a figure missing.
inline int RunWithMedians(int& argc, char** argv, const std::function<bool(const MedianReporter&)>& print)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return print(reporter) ? 0 : 1;
}

} // namespace rira::bench
