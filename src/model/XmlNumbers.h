#pragma once

#include <JuceHeader.h>

#include <cstddef>

// Doubles spelled as the framework's elements and variants spell them, without
// the framework's detour through a formatting stream and a string per number: a
// document holds hundreds of thousands of them.
namespace xmlnumbers
{
    // Room for any spelling spellDouble makes.
    constexpr size_t maxDoubleChars = 48;

    // Writes the framework's spelling of a finite double into `out` and returns its
    // length; 0 for infinities and NaN, whose spelling is left to the framework.
    size_t spellDouble (double value, char* out) noexcept;

    // The spelling as a string: what juce::var (value).toString() gives, and what an
    // element's double attribute holds.
    juce::String toString (double value);
}
