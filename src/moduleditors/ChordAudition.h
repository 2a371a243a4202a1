#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

class TempelloDocument;
class Track;

// The chord choosers sound their chord on the target track (the selected
// pattern's last selected track) while a chord button is held. A press whose
// release never comes (the chooser is destroyed or stops showing, as when its
// window closes or the window switches chooser) still ends the notes it started.
class ChordAudition : private juce::ComponentMovementWatcher
{
public:
    ChordAudition (juce::Component& view, TempelloDocument& document);
    ~ChordAudition() override;

    // The track that auditions hear: looked up afresh at every use; null when the
    // document has no selected pattern or the pattern no such track.
    std::shared_ptr<Track> findTargetTrack() const;

    // Starts the notes on the target track, replacing what it auditioned. Returns
    // false, sounding nothing, when there is no target track.
    bool start (const std::vector<int>& notes);

    // Ends the target track's audition, and the one this started on another
    // track when the target changed in between.
    void stop();

    // Whether notes this started may still sound.
    bool isSounding() const         { return ! sounding.expired(); }

private:
    void endSounding();

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

    TempelloDocument& document;
    std::weak_ptr<Track> sounding;

    JUCE_DECLARE_NON_COPYABLE (ChordAudition)
};
