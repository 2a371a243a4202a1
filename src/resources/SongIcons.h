#pragma once

// The song bar's loop toggle: two arrows chasing each other round a circle, in
// the framework's serialised path format (juce::Path::loadPathFromData), drawn
// on a 24 x 24 grid.
extern const unsigned char loopIconSVG[622];
