#pragma once

// The guitar chord database: the published JSON file under guitar-chords/
// (MIT licence, LICENSE beside it), compiled in byte for byte by the build
// (cmake/EmbedText.cmake). Only the guitar chord chooser reads it.
namespace GuitarChordData
{
    // The JSON text followed by a zero byte.
    extern const char temp1[];

    // Bytes of text, without the zero byte.
    extern const int temp1Size;
}
