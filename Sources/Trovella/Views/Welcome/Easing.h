#pragma once

#include <algorithm>

// The one motion curve of the demos (smoothstep) and its two helpers.
namespace Easing {

inline double clamp(double x)
{
    // NaN compares false both ways and lands on 0.
    return x > 0 ? std::min(x, 1.0) : 0.0;
}

// 0 for x ≤ 0, 1 for x ≥ 1, 0.5 at 0.5.
inline double ease(double x)
{
    const double c = clamp(x);
    return c * c * (3 - 2 * c);
}

// Moves from 0 at progress `start` to 1 at `start + duration`.
inline double rise(double t, double start, double duration)
{
    return ease((t - start) / duration);
}

} // namespace Easing
