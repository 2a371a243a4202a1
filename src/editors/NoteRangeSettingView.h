#pragma once

#include <JuceHeader.h>

#include "model/DocumentInterfaces.h"
#include "widgets/ManipulationTimeouter.h"
#include "widgets/NumberEditors.h"

#include <functional>
#include <memory>

class TempelloDocument;
class Track;
class TrackRangeChangeAction;

// The content of the modal "Note range" dialog: the lowest and the highest note a
// track plays, as two note-name editors with "to" between them. Every change
// reaches the track at once; a burst of changes becomes one undo step when the
// user pauses for half a second, or when the dialog closes.
//
// The view names its track by its pattern's and its own uuid and looks it up
// again at every use: while the dialog stands, an undo can replace the track
// object or remove the track, and a host can restore another document. Once the
// track has gone the dialog closes, and the burst under way is dropped.
class NoteRangeSettingView : public juce::Component,
                             public DocInfoUpdateListener,
                             private juce::ComponentListener
{
public:
    NoteRangeSettingView (TempelloDocument& document, Track* track);
    ~NoteRangeSettingView() override;

    void resized() override;

    // Opens the dialog for the track without blocking: titled "Note range",
    // centred on the editor root (when there is one) and drawn with its look.
    // The window owns the view and deletes it when it closes; it closes with
    // the editor root as well.
    static juce::DialogWindow* showDialog (TempelloDocument& document, Track& track, juce::Component* editorRoot);

    // The track as the document holds it now, or null when it has gone.
    Track* findTrack() const;

    // Closes the dialog when a notification may have taken the track away.
    void onDocInfoUpdate (UpdateCategory category) override;

    static constexpr int viewWidth = 200;
    static constexpr int viewHeight = 40;

    // The edit-burst timer; its clock can be replaced.
    class BurstTimer : public ManipulationTimeouter
    {
    public:
        std::function<juce::int64()> clock;     // empty: the framework's wall clock

    protected:
        juce::int64 currentTimeMillis() const override
        {
            return clock ? clock() : ManipulationTimeouter::currentTimeMillis();
        }
    };

    TempelloDocument& document;
    const juce::String patternUuid;
    const juce::String trackUuid;
    juce::Label label { " - ", "to" };
    TextEditorForNoteNoWithUpDownButton lowEditor { 0 };
    TextEditorForNoteNoWithUpDownButton highEditor { 127 };
    BurstTimer burstTimer;
    std::unique_ptr<TrackRangeChangeAction> pendingAction;

private:
    void boundChanged (bool isLow, int value);
    void beginBurst();
    void endBurst();
    // Closes the dialog holding the view; what the burst under way did stays
    // without an undo step of its own.
    void closeForGoneTrack();

    void componentBeingDeleted (juce::Component& component) override;

    juce::Component::SafePointer<juce::Component> editorRoot;
    const juce::Component::SafePointer<NoteRangeSettingView> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteRangeSettingView)
};
