#pragma once

#include <JuceHeader.h>

#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace widgettext
{
    // Reads a leading decimal integer the way the C library's atoi does: leading
    // white space, an optional sign, then the digits up to the first other
    // character; no digits give 0. Out-of-range numbers saturate instead of
    // overflowing, so they still fall outside any range the widgets accept.
    inline int readLeadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        juce::int64 magnitude = 0;
        constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;

        while (! p.isEmpty() && juce::CharacterFunctions::isDigit (*p))
        {
            magnitude = juce::jmin (limit, magnitude * 10 + (juce::int64) (*p - '0'));
            ++p;
        }

        const auto value = negative ? -magnitude : magnitude;
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(),
                                   value);
    }

    // Fixed notation with exactly the given number of decimal places, whatever
    // the process locale says about decimal separators.
    inline juce::String formatFixed (double value, int decimals)
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        out << std::fixed << std::setprecision (juce::jmax (0, decimals)) << value;
        return juce::String (out.str());
    }
}
