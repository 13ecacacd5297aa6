// The top of a function that rises to one peak and falls after it, found by golden section.
#pragma once

#include <cmath>
#include <utility>

/// The x in [low, high] where f is largest and f there, the interval narrowed by golden section for at most rounds
/// rounds or until it is narrower than width: f(x) = -(x - 2)^2 on [0, 5] -> about (2, 0).
template <class TFunction>
std::pair<double, double> GoldenMax(TFunction f, double low, double high, int rounds, double width = 0)
{
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double x1 = high - golden * (high - low), x2 = low + golden * (high - low);
    double f1 = f(x1), f2 = f(x2);
    for (int round = 0; round < rounds && high - low > width; ++round) {
        if (f1 < f2) {
            low = x1;
            x1 = x2;
            f1 = f2;
            x2 = low + golden * (high - low);
            f2 = f(x2);
        } else {
            high = x2;
            x2 = x1;
            f2 = f1;
            x1 = high - golden * (high - low);
            f1 = f(x1);
        }
    }
    return f1 > f2 ? std::pair{x1, f1} : std::pair{x2, f2};
}
