#pragma once

// Images embedded in the program.
namespace KelmBinaryData
{
    // The maker's logo for the common bar: a PNG of 341 x 50 pixels.
    extern const char* logohorizontal_png;
    constexpr int logohorizontal_pngSize = 5919;
}
