#pragma once

// Small helpers of modulate(); they run on whichever thread renders a track, the
// real-time one included, and never allocate.

#include <climits>
#include <cmath>

namespace ModulationMath
{
    /** Velocities leave every velocity kind within [0, 1]. */
    inline float limitVelocity (float v) noexcept
    {
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }

    inline double limitUnit (double v) noexcept
    {
        return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    }

    /**
        Truncates toward zero like a plain cast, but saturates instead of being undefined
        for values an int cannot hold (and gives 0 for NaN).
    */
    inline int truncateToInt (double v) noexcept
    {
        if (std::isnan (v))
            return 0;

        if (v >= (double) INT_MAX)
            return INT_MAX;

        if (v <= (double) INT_MIN)
            return INT_MIN;

        return (int) v;
    }

    /** Floating-point remainder of x by period, moved into [0, period). */
    inline double positiveRemainder (double x, double period) noexcept
    {
        auto g = std::fmod (x, period);
        return g < 0.0 ? g + period : g;
    }

    /**
        One value of a periodic wave of the given period, in steps, at x steps past its
        origin. Returns 0 for an unknown shape. The caller applies its own intensity.
    */
    inline double waveValue (int functionType, double x, double period, float dutyRatio) noexcept
    {
        constexpr double twoPi = 6.283185307179586476925286766559;

        switch (functionType)
        {
            case 1:     // sinusoid
                return std::sin ((twoPi / period) * x);

            case 2:     // sawtooth, rising from -1 to 1, 0 at the origin
            {
                const auto y = x / period;
                return 2.0 * (y - std::floor (y + 0.5));
            }

            case 3:     // triangle, in phase with the sinusoid
            {
                const auto y = (x + 0.25 * period) / period;
                const auto z = 2.0 * (y - std::floor (y + 0.5));
                return 2.0 * std::abs (z) - 1.0;
            }

            case 4:     // square, high for the duty share of the period
                return positiveRemainder (x, period) < (double) dutyRatio * period ? 1.0 : -1.0;

            case 5:     // one-sided sawtooth, rising from 0
                return positiveRemainder (x, period) / period;

            case 6:     // one-sided sawtooth, falling from 1
                return (period - positiveRemainder (x, period)) / period;

            default:
                return 0.0;
        }
    }

    /** 2 absolute value, 3 positive part, 4 negative part, anything else unchanged. */
    inline double applyConstraint (int constraint, double v) noexcept
    {
        switch (constraint)
        {
            case 2:  return std::abs (v);
            case 3:  return v > 0.0 ? v : 0.0;
            case 4:  return v < 0.0 ? v : 0.0;
            default: return v;
        }
    }
}
