#pragma once

#include <JuceHeader.h>
#include <memory>

#include "model/DocumentInterfaces.h"

class TempelloDocument;
class Pattern;

// One tile of the pattern strip: the pattern's name on a face that is lighter
// for the selected pattern. A click selects the pattern; every press starts the
// drag that drops the pattern into the song; a Cmd-drag along the strip
// reorders the patterns; the right button offers "Remove", "Duplicate" and
// "Rename", and a double-click renames. The tile keeps its pattern alive while
// it exists, so that a command running inside it can still read the pattern
// after the document has let it go.
class PatternThumbnail : public juce::Component,
                         public DocInfoUpdateListener
{
public:
    PatternThumbnail (TempelloDocument& document, const std::shared_ptr<Pattern>& pattern);
    ~PatternThumbnail() override;

    void onDocInfoUpdate (UpdateCategory category) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The tile's menu: "Remove", "Duplicate", "Rename".
    juce::PopupMenu createMenu();

    // The menu's commands.
    void removePattern();
    void duplicatePattern();
    void startRename();

    // The label's commit: an empty name puts the old one back.
    void commitRename();

    bool isSelectedPattern() const;

    static juce::Colour faceColour (bool selected);

    TempelloDocument& document;
    juce::Label nameLabel;
    int dragStartIndex = 0;
    std::shared_ptr<Pattern> pattern;

private:
    bool pressedWithRightButton = false;
    const juce::Component::SafePointer<PatternThumbnail> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternThumbnail)
};
