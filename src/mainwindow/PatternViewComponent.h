#pragma once

#include <JuceHeader.h>
#include <memory>
#include <vector>

#include "model/DocumentInterfaces.h"

class TempelloDocument;
class TrackPanel;

// The marker a track drag shows on the panel edge where the dragged tracks would go.
class InsertIndicator : public juce::Component
{
public:
    InsertIndicator()                               { setOpaque (true); }

    void paint (juce::Graphics& g) override         { g.fillAll (juce::Colours::lightblue); }

    static constexpr int thickness = 6;
};

// The viewed component of the editor root's track viewport: one TrackPanel per
// track of the selected pattern, top to bottom in the pattern's order.
class PatternViewComponent : public juce::Component,
                             public juce::AsyncUpdater,
                             public DocInfoUpdateListener
{
public:
    explicit PatternViewComponent (TempelloDocument& document);
    ~PatternViewComponent() override;

    // Rebuilds the stack from the selected pattern, keeping the panel of every
    // track that is still there.
    void synchronizeGUItoTrack();

    void onDocInfoUpdate (UpdateCategory category) override;
    void handleAsyncUpdate() override;
    void resized() override;

    const std::vector<std::unique_ptr<TrackPanel>>& getTrackPanels() const noexcept { return trackPanels; }
    InsertIndicator& getInsertIndicator() noexcept  { return *insertIndicator; }

    // TrackReplaced, TrackListChanged, FileNameChanged, ZoomChanged,
    // PatternSelectionChanged and PatternPropertiesChanged.
    static constexpr int synchronisingCategories = 0x5a6;

    TempelloDocument& document;

private:
    std::unique_ptr<InsertIndicator> insertIndicator;
    std::vector<std::unique_ptr<TrackPanel>> trackPanels;
    const juce::Component::SafePointer<PatternViewComponent> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternViewComponent)
};
