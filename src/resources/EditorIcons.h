#pragma once

// Artwork embedded in the program for the pattern editors.
namespace EditorIcons
{
    // An arrow pointing down onto a bar and one pointing up onto it.
    extern const unsigned char foldIconSVG[];
    extern const int foldIconSVGSize;

    // The piano roll's pencil (hot spot 0, 23) and eraser (hot spot 12, 23) cursors.
    extern const unsigned char pencilCursorPNG[];
    extern const int pencilCursorPNGSize;
    extern const unsigned char eraserCursorPNG[];
    extern const int eraserCursorPNGSize;

    // The bypass symbol of the track header's modulation-category toggles.
    extern const unsigned char bypassIconSVG[];
    extern const int bypassIconSVGSize;
}
