#pragma once
// Analytic signals on uneven time steps, as an adaptive simulator writes them, for the
// measurement tests.

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

struct TSignal {
    std::vector<double> x;
    std::vector<double> y;
};

// Time steps that vary by a factor of up to 8 from one to the next, with the given times added
// (corners and peaks a test needs sampled). The same seed gives the same steps.
inline std::vector<double> UnevenTimes(double from, double to, std::size_t approximately, unsigned seed,
                                       std::vector<double> extra = {})
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> factor(0.25, 2.0);
    const double base = (to - from) / static_cast<double>(approximately);
    std::vector<double> t{from};
    while (t.back() + base * 2.0 < to)
        t.push_back(t.back() + base * factor(random));
    t.push_back(to);
    if (!extra.empty()) {
        t.insert(t.end(), extra.begin(), extra.end());
        std::sort(t.begin(), t.end());
        t.erase(std::unique(t.begin(), t.end()), t.end());
    }
    return t;
}

inline TSignal Sampled(const std::vector<double>& t, const std::function<double(double)>& f)
{
    TSignal s{t, {}};
    for (double v : t)
        s.y.push_back(f(v));
    return s;
}
