#pragma once
// Speed as a ratio to a baseline timed in the same rounds. Every iteration of
// the benchmark loop is one round that times the baseline and the work back
// to back, the order alternating between rounds, so both see the same load,
// clock and cache state; the figure is the median of the per-round ratios
// (baseline seconds over work seconds, above 1 is faster than the baseline).
//
// Counters every ratio benchmark prints (scripts/run-benchmarks.sh reads
// them, bench/README.md describes them):
//   ratio     the median ratio
//   rounds    how many rounds it is the median of (at least kMinRounds)
//   goal_min  the ratio must be at least this (when the benchmark has a goal)
//   goal_max  the figure must be at most this (for costs, when it has one)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace benchsupport {

inline constexpr int kMinRounds = 5;

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 != 0)
        return upper;
    return (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2;
}

template <class F>
double SecondsOf(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Publishes the figure and its goal under the names above.
inline void ReportRatio(benchmark::State& state, double ratio, size_t rounds, double goalMin = 0, double goalMax = 0)
{
    state.counters["ratio"] = ratio;
    state.counters["rounds"] = static_cast<double>(rounds);
    if (goalMin > 0)
        state.counters["goal_min"] = goalMin;
    if (goalMax > 0)
        state.counters["goal_max"] = goalMax;
}

// For a benchmark that times its rounds itself: one figure per round, the
// median published at the end.
class RoundFigures {
public:
    // A speed round: baseline seconds over work seconds.
    void AddRound(double baselineSeconds, double workSeconds)
    {
        if (workSeconds > 0)
            figures_.push_back(baselineSeconds / workSeconds);
    }
    // A round whose figure the benchmark computed (a cost, a rate over a rate).
    void Add(double figure) { figures_.push_back(figure); }
    size_t Count() const { return figures_.size(); }
    double Median() const { return benchsupport::Median(figures_); }
    void Report(benchmark::State& state, double goalMin = 0, double goalMax = 0) const
    {
        ReportRatio(state, Median(), figures_.size(), goalMin, goalMax);
    }

private:
    std::vector<double> figures_;
};

// Runs the rounds. The benchmark must be registered with UseManualTime(): its
// own time is that of the work alone. Warm-up (page faults of first touch,
// start-up) belongs before the call. Rounds are added after the loop when a
// short run (a smoke test) gave fewer than kMinRounds.
template <class Baseline, class Work>
void MeasureRatio(benchmark::State& state, Baseline&& baseline, Work&& work, double goalMin = 0)
{
    RoundFigures figures;
    bool workFirst = false;
    const auto round = [&] {
        double base = 0, measured = 0;
        if (workFirst) {
            measured = SecondsOf(work);
            base = SecondsOf(baseline);
        } else {
            base = SecondsOf(baseline);
            measured = SecondsOf(work);
        }
        workFirst = !workFirst;
        figures.AddRound(base, measured);
        return measured;
    };
    for (auto _ : state)
        state.SetIterationTime(round());
    while (!state.error_occurred() && figures.Count() < static_cast<size_t>(kMinRounds))
        round();
    figures.Report(state, goalMin);
}

// The usual baseline: memcpy of `bytes` between two buffers of this own,
// touched once before the first round.
class MemcpyBaseline {
public:
    explicit MemcpyBaseline(size_t bytes) : src_(bytes, 0x5A), dst_(bytes, 0) {}
    void operator()()
    {
        std::memcpy(dst_.data(), src_.data(), src_.size());
        benchmark::ClobberMemory();
    }

private:
    std::vector<uint8_t> src_, dst_;
};

// A kernel against memcpy of `baselineBytes`, both touched once before the
// first round; each call counts `processedBytes` towards bytes per second.
template <class Kernel>
void MeasureKernel(benchmark::State& state, size_t baselineBytes, size_t processedBytes, double goalMin,
                   Kernel&& kernel)
{
    MemcpyBaseline baseline(baselineBytes);
    kernel();
    baseline();
    MeasureRatio(
        state, baseline,
        [&] {
            kernel();
            benchmark::ClobberMemory();
        },
        goalMin);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(processedBytes));
}

}  // namespace benchsupport
