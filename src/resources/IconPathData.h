#pragma once

// Icon outlines of the bars and the modulator windows, in the framework's
// serialised path format (juce::Path::loadPathFromData), drawn on a 24 x 24 grid.

extern const unsigned char configSVGData[768];
extern const unsigned char undoIconSVGData[1842];
extern const unsigned char redoIconSVGData[1842];
extern const unsigned char powerButtonSVGData[360];
extern const unsigned char cursorWithHelpIconSVGData[422];

// The pin of the modulator editor windows: a push pin, head up.
extern const unsigned char pinIconPathData[1043];
