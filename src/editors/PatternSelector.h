#pragma once

#include <JuceHeader.h>

#include <vector>

#include "editors/PatternAdditionComponent.h"
#include "model/DocumentInterfaces.h"

class TempelloDocument;
class PatternThumbnail;

// The strip of pattern tiles under the upper bar: one tile per pattern in the
// document's order, then the "+" tile. Tiles sit in 80 px slots from the left;
// the strip does not scroll, so tiles past its right edge get no width.
class PatternSelectorComponent : public juce::Component,
                                 public DocInfoUpdateListener
{
public:
    explicit PatternSelectorComponent (TempelloDocument& document);
    ~PatternSelectorComponent() override;

    void onDocInfoUpdate (UpdateCategory category) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One tile per pattern of the document, reusing the tiles of patterns that
    // stay, then a new layout.
    void rebuildTiles();

    TempelloDocument& document;
    std::vector<PatternThumbnail*> thumbnails;      // owned
    PatternAdditionComponent additionTile;
    int tileMargin = 0;
    int bottomLineThickness = 2;

private:
    const juce::Component::SafePointer<PatternSelectorComponent> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSelectorComponent)
};
