#include "model/XmlNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    // The framework shortens the digits its stream wrote: trailing zeros of the
    // fraction go (one stays after the point), and so do a "+" and leading zeros
    // of an exponent, or a zero exponent whole. The same steps, on the bytes, in place.
    size_t shortenFrameworkFloatText (char* text, size_t length) noexcept
    {
        const char* const start = text;
        const char* const end = text + length;
        auto trimStart = end;
        auto trimEnd = trimStart;
        auto exponentTrimStart = end;
        auto exponentTrimEnd = exponentTrimStart;
        char currentChar = '\0';

        for (auto c = end - 1; c > start; --c)
        {
            currentChar = *c;

            if (currentChar == '0' && c + 1 == trimStart)
            {
                --trimStart;
            }
            else if (currentChar == '.')
            {
                if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                    ++trimStart;

                break;
            }
            else if (currentChar == 'e' || currentChar == 'E')
            {
                auto cNext = c + 1;

                if (cNext != end)
                {
                    if (*cNext == '-')
                        ++cNext;

                    exponentTrimStart = cNext;

                    if (cNext != end && *cNext == '+')
                        ++cNext;

                    exponentTrimEnd = cNext;
                }

                while (cNext != end && *cNext++ == '0')
                    exponentTrimEnd = cNext;

                if (exponentTrimEnd == end)
                    exponentTrimStart = c;

                trimStart = c;
                trimEnd = trimStart;
            }
        }

        if (! ((trimStart != trimEnd && currentChar == '.') || exponentTrimStart != exponentTrimEnd))
            return length;

        // The kept pieces, front to back; each moves towards the start, never past
        // what is still to be read.
        const char* pieces[3][2] {};
        int numPieces = 0;

        if (trimStart == trimEnd)
        {
            pieces[numPieces][0] = start;              pieces[numPieces++][1] = exponentTrimStart;
            pieces[numPieces][0] = exponentTrimEnd;    pieces[numPieces++][1] = end;
        }
        else if (exponentTrimStart == exponentTrimEnd)
        {
            pieces[numPieces][0] = start;              pieces[numPieces++][1] = trimStart;
            pieces[numPieces][0] = trimEnd;            pieces[numPieces++][1] = end;
        }
        else if (trimEnd == exponentTrimStart)
        {
            pieces[numPieces][0] = start;              pieces[numPieces++][1] = trimStart;
            pieces[numPieces][0] = exponentTrimEnd;    pieces[numPieces++][1] = end;
        }
        else
        {
            pieces[numPieces][0] = start;              pieces[numPieces++][1] = trimStart;
            pieces[numPieces][0] = trimEnd;            pieces[numPieces++][1] = exponentTrimStart;
            pieces[numPieces][0] = exponentTrimEnd;    pieces[numPieces++][1] = end;
        }

        size_t written = 0;

        for (int i = 0; i < numPieces; ++i)
        {
            const auto pieceLength = (size_t) (pieces[i][1] - pieces[i][0]);
            std::memmove (text + written, pieces[i][0], pieceLength);
            written += pieceLength;
        }

        return written;
    }

    // Fixed or scientific notation with the given digits after the point, as the
    // framework's stream writes it (exactly rounded, "e+06" style exponents).
    size_t printDoubleForSpelling (double value, bool scientific, int decimals, char* out) noexcept
    {
        const auto result = std::to_chars (out, out + xmlnumbers::maxDoubleChars, value,
                                           scientific ? std::chars_format::scientific : std::chars_format::fixed,
                                           decimals);
        return result.ec == std::errc() ? (size_t) (result.ptr - out) : 0;
    }

    // The decimals the framework writes a number of this size with, outside the
    // ranges it writes in scientific notation.
    int frameworkDecimalsFor (double absInput) noexcept
    {
        if (absInput < 1.0)
        {
            if (absInput >= 1.0e-3)
            {
                if (absInput >= 1.0e-1) return 16;
                if (absInput >= 1.0e-2) return 17;
                return 18;
            }

            if (absInput >= 1.0e-4) return 19;
            return 20;
        }

        if (absInput < 1.0e3)
        {
            if (absInput < 1.0e1) return 15;
            if (absInput < 1.0e2) return 14;
            return 13;
        }

        if (absInput < 1.0e4) return 12;
        if (absInput < 1.0e5) return 11;
        return 10;
    }

   #if defined (__SIZEOF_INT128__)
    // GCC and Clang have a 128-bit integer on 64-bit systems.
    __extension__ typedef unsigned __int128 WideForSpelling;

    constexpr char digitPairsForSpelling[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

    // Writes the last `digits` (up to 8) decimal digits of value, leading zeros included.
    void writeShortDigitsForSpelling (char* out, std::uint32_t value, int digits) noexcept
    {
        while (digits >= 2)
        {
            const auto pair = (value % 100) * 2;
            value /= 100;
            digits -= 2;
            out[digits] = digitPairsForSpelling[pair];
            out[digits + 1] = digitPairsForSpelling[pair + 1];
        }

        if (digits == 1)
            out[0] = (char) ('0' + value % 10);
    }

    // Writes `digits` decimal digits of value (below 10^digits, at most 19 digits)
    // with leading zeros: eight at a time in 32 bits, two at a time from a table.
    char* writeDigitsForSpelling (char* out, std::uint64_t value, int digits) noexcept
    {
        auto remaining = digits;

        while (remaining > 8)
        {
            remaining -= 8;
            writeShortDigitsForSpelling (out + remaining, (std::uint32_t) (value % 100000000u), 8);
            value /= 100000000u;
        }

        writeShortDigitsForSpelling (out, (std::uint32_t) value, remaining);
        return out + digits;
    }

    // Fixed notation with the given decimals, exactly rounded (halves to even, as
    // the C library does in its default rounding mode), for a number that is not
    // whole and lies between 1e-5 and 1e6: the number is a whole multiple of a
    // power of two, so its digits come from one wide multiplication and a shift.
    size_t printFixedForSpelling (double value, int decimals, char* out) noexcept
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));

        const bool negative = (bits >> 63) != 0;
        const auto biasedExponent = (int) ((bits >> 52) & 0x7ff);
        const auto mantissa = (bits & ((std::uint64_t { 1 } << 52) - 1)) | (std::uint64_t { 1 } << 52);
        const auto shift = 1075 - biasedExponent;      // value = mantissa / 2^shift

        static constexpr std::uint64_t powersOfTen[] = {
            1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
            1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
            100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
            1000000000000000000ull, 10000000000000000000ull
        };

        // 10^decimals, up to 10^20, as a wide number.
        const WideForSpelling scale = decimals <= 19 ? (WideForSpelling) powersOfTen[decimals] : (WideForSpelling) powersOfTen[19] * 10u;
        const WideForSpelling product = (WideForSpelling) mantissa * scale;       // below 2^53 * 10^20 < 2^120

        if (shift <= 0 || shift >= 120)
            return 0;

        auto scaled = product >> shift;
        const auto remainder = product & ((WideForSpelling { 1 } << shift) - 1);
        const auto half = WideForSpelling { 1 } << (shift - 1);

        if (remainder > half || (remainder == half && (scaled & 1) != 0))
            ++scaled;

        // The whole part is the value's own, or one more where the rounding carried.
        auto whole = (std::uint64_t) std::abs (value);
        auto fraction = scaled - (WideForSpelling) whole * scale;

        if (fraction >= scale)
        {
            ++whole;
            fraction -= scale;
        }

        auto* p = out;

        if (negative)
            *p++ = '-';

        p = std::to_chars (p, p + 24, whole).ptr;
        *p++ = '.';

        if (decimals > 19)
        {
            p = writeDigitsForSpelling (p, (std::uint64_t) (fraction / powersOfTen[10]), decimals - 10);
            p = writeDigitsForSpelling (p, (std::uint64_t) (fraction % powersOfTen[10]), 10);
        }
        else
        {
            p = writeDigitsForSpelling (p, (std::uint64_t) fraction, decimals);
        }

        return (size_t) (p - out);
    }
   #else
    size_t printFixedForSpelling (double value, int decimals, char* out) noexcept
    {
        return printDoubleForSpelling (value, false, decimals, out);
    }
   #endif

    size_t spellFrameworkZero (bool negative, char* out) noexcept
    {
        const auto length = printDoubleForSpelling (negative ? -0.0 : 0.0, true, 15, out);
        return shortenFrameworkFloatText (out, length);
    }

    // Nearly every note holds a zero somewhere; its spelling is made once.
    struct FrameworkZeroSpellings
    {
        FrameworkZeroSpellings()
        {
            positiveLength = spellFrameworkZero (false, positive);
            negativeLength = spellFrameworkZero (true, negative);
        }

        char positive[xmlnumbers::maxDoubleChars], negative[xmlnumbers::maxDoubleChars];
        size_t positiveLength = 0, negativeLength = 0;
    };
}

size_t xmlnumbers::spellDouble (double input, char* out) noexcept
{
    if (! std::isfinite (input))
        return 0;

    if (input == 0.0)
    {
        static const FrameworkZeroSpellings zeros;
        const bool negative = std::signbit (input);
        std::memcpy (out, negative ? zeros.negative : zeros.positive, negative ? zeros.negativeLength : zeros.positiveLength);
        return negative ? zeros.negativeLength : zeros.positiveLength;
    }

    const auto absInput = std::abs (input);

    if (absInput >= 1.0e6 || absInput <= 1.0e-5)
    {
        const auto length = printDoubleForSpelling (input, true, 15, out);
        return length > 0 ? shortenFrameworkFloatText (out, length) : 0;
    }

    // Whole numbers keep one zero after the point, unshortened.
    if (const auto whole = (int) input; (double) whole == input)
    {
        auto* end = std::to_chars (out, out + maxDoubleChars, whole).ptr;
        *end++ = '.';
        *end++ = '0';
        return (size_t) (end - out);
    }

    const auto length = printFixedForSpelling (input, frameworkDecimalsFor (absInput), out);

    if (length == 0)
        return 0;

    // Without an exponent the shortening only drops trailing zeros of the
    // fraction, keeping one digit after the point.
    auto end = length;

    while (out[end - 1] == '0' && out[end - 2] != '.')
        --end;

    return end;
}

juce::String xmlnumbers::toString (double value)
{
    char text[maxDoubleChars];

    if (const auto length = spellDouble (value, text); length > 0)
        return juce::String::fromUTF8 (text, (int) length);

    return juce::var (value).toString();
}
