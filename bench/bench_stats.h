#pragma once
// BenchStats: the figures the benchmarks print for a set of timings (minimum,
// maximum, mean, median and percentiles), worked out one way for all of them
// so that a p90 of one benchmark means what it means in another.
//
// A percentile q is the sample of rank floor(q x n) among the n sorted samples,
// the largest one when that runs past the end: with 100 samples p90 is the 91st
// smallest and the median the 51st. Without samples every figure is NaN, which
// printf shows as "nan" rather than a made-up zero.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

class BenchStats {
public:
    explicit BenchStats(std::vector<double> samples) : m_sorted(std::move(samples)) {
        std::sort(m_sorted.begin(), m_sorted.end());
    }

    std::size_t count() const { return m_sorted.size(); }
    double min() const { return m_sorted.empty() ? none() : m_sorted.front(); }
    double max() const { return m_sorted.empty() ? none() : m_sorted.back(); }
    double mean() const {
        if (m_sorted.empty()) return none();
        return std::accumulate(m_sorted.begin(), m_sorted.end(), 0.0) / double(m_sorted.size());
    }
    double median() const { return percentile(0.5); }
    // q from 0 to 1: 0.9 for p90, 0.99 for p99.
    double percentile(double q) const {
        if (m_sorted.empty()) return none();
        const auto rank = std::size_t(std::clamp(q, 0.0, 1.0) * double(m_sorted.size()));
        return m_sorted[std::min(m_sorted.size() - 1, rank)];
    }

private:
    static double none() { return std::numeric_limits<double>::quiet_NaN(); }

    std::vector<double> m_sorted;
};
