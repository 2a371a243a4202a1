#pragma once

#include <JuceHeader.h>

#include "moduleditors/Chord.h"

#include <functional>

// A chord chooser of the chord window: the window asks it for its current chord
// and the height its controls need, and hears through onChordChanged when the
// chord changes. The chord builder and the guitar voicing chooser implement it.
class ChordView : public juce::Component
{
public:
    ChordView()             { setOpaque (true); }
    ~ChordView() override = default;

    // The chooser owns the chord: the pointer lives as long as the chooser and the
    // chord follows the user's choices.
    virtual const Chord* getCurrentChord() const = 0;

    // The height in pixels that the chooser's controls need.
    virtual int getMinHeight() const = 0;

    // Called on the message thread after each change of the chord, when set.
    std::function<void()> onChordChanged;

protected:
    void notifyChordChanged()
    {
        if (onChordChanged)
            onChordChanged();
    }

private:
    JUCE_DECLARE_NON_COPYABLE (ChordView)
};
