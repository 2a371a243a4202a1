#pragma once

#include <JuceHeader.h>

#include "editors/LabelWithFlexEvent.h"
#include "editors/MidiOutDeviceComboBox.h"
#include "editors/MuteSoloRecButtons.h"
#include "editors/TrackPanelLayout.h"
#include "model/Track.h"
#include "moduleditors/PluginButton.h"
#include "moduleditors/PluginWindow.h"
#include "widgets/ComboBoxWithValue.h"
#include "widgets/ResizableEdgeComponentFlex.h"
#include "widgets/SVGButton.h"

#include <array>
#include <functional>
#include <memory>

class TempelloDocument;
class Pattern;
class PianoRoll;
class LevelView;
class SkeltonResizerComponent;

// One track's strip in the pattern view: the track header on the left (name,
// mute/solo/record, output device and channel, division of the beat, the bypass
// toggles of the three modulation categories and one button per modulator), the
// track's piano roll to its right and, while the track shows its detail view, the
// three level lanes along the bottom. Handles along the bottom edge and at the
// header's right edge resize the panel and switch the header's width.
class TrackPanel : public juce::Component,
                   public TrackInfoUpdateListener
{
public:
    TrackPanel (TempelloDocument& document, std::shared_ptr<Pattern> pattern, std::shared_ptr<Track> track);
    ~TrackPanel() override;

    // Applies the track's showDetailView to the panel's height, minimum height and
    // lanes. The caller lays the pattern view out again.
    void switchLevelView();

    void onTrackInforUpdate (int flags) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getHeaderWidth() const;
    int getMinimumHeight() const noexcept     { return constrainer.getMinimumHeight(); }

    // The bottom handle's gestures: after each drag step the selected panels take
    // this one's height; a double click collapses or restores the panel (and the
    // other selected ones). Neither is an undo step.
    void synchroniseHeights();
    void toggleCollapse();

    // ---- selection, reordering, the track menu and the keys ------------------
    // On the header, the name and the lane captions. A press selects the track
    // (command adds it, shift selects the range from the last selected one); a
    // right press on one of several selected tracks keeps the selection, so that
    // the menu acts on all of them.
    void mouseDown (const juce::MouseEvent& e) override;
    // Shows the pattern view's insertion marker at the panel edge where the track
    // would drop.
    void mouseDrag (const juce::MouseEvent& e) override;
    // Drops the dragged track there (not an undo step), or after a right click
    // without a drag opens the track menu.
    void mouseUp (const juce::MouseEvent& e) override;
    // A toggles the level lanes; Cmd+A selects every track of the pattern.
    bool keyPressed (const juce::KeyPress& key) override;

    // The track menu, built anew for every opening; its items act after it has closed.
    juce::PopupMenu createContextMenu();
    void showContextMenu();

    // Copies every selected track of this pattern to the end of every other
    // pattern, as one undo step.
    void duplicateSelectedTracksToOtherPatterns();
    // Collapses every other panel (lanes hidden, 28 px high). Not undoable.
    void minimizeOtherTracks();
    void toggleLevelLanes();
    void selectAllTracks();

    static constexpr int levelAreaHeight = TrackPanelLayout::laneAreaHeight;
    static constexpr int expandedHeight = 108;

    TempelloDocument& document;
    std::shared_ptr<Pattern> pattern;
    std::shared_ptr<Track> track;

    // Editor windows of the modulators; deleted after every control of the panel.
    PluginWindow::WindowList editorWindows;

    std::unique_ptr<PianoRoll> pianoRoll;
    std::unique_ptr<MidiOutDeviceComboBox> outputDeviceChooser;     // standalone only
    std::unique_ptr<IntegerValueComboBox> channelChooser;
    std::unique_ptr<IntegerValueComboBox> divisionChooser;
    std::unique_ptr<MuteSoloRecButtons> muteSoloRec;
    std::unique_ptr<LabelWithFlexEvent> nameLabel;
    std::array<juce::Label, 3> categoryCaptions;                    // velocity, timing, generic
    juce::OwnedArray<PluginButton> modulatorButtons;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<ResizableEdgeComponentFlex> bottomHandle;
    std::unique_ptr<SkeltonResizerComponent> headerHandle;

    // Where a track drag would drop the dragged panels.
    int dragTargetIndex = -1;
    bool dropAbove = true;

    // Laid out top to bottom as velocity, delta velocity, probability.
    std::unique_ptr<LevelView> deltaVelocityLane;
    std::unique_ptr<juce::Label> deltaVelocityCaption;
    std::unique_ptr<LevelView> velocityLane;
    std::unique_ptr<juce::Label> velocityCaption;
    std::unique_ptr<LevelView> probabilityLane;
    std::unique_ptr<juce::Label> probabilityCaption;

    std::array<std::unique_ptr<SVGButton>, 3> bypassToggles;         // velocity, timing, generic

private:
    void buildModulatorButtons();
    void openEditorWindow (PluginWindow& window, const juce::MouseEvent& click);

    // One undo step around an edit of the track's settings, pushed whether or not
    // anything changed.
    void recordTrackEdit (const std::function<void()>& edit);

    void onOutputDeviceChosen (const juce::String& identifier, juce::MidiOutput* output);
    void onChannelChosen (int channel);
    void onDivisionChosen (int stepsPerBeat);
    void onBypassClicked (size_t category, const juce::ModifierKeys& modifiers);

    void setHeightKeepingLanes (TrackPanel& panel, int height);
    void fitParentToPanels();
    void dropOnTarget();
    void hideInsertIndicator();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPanel)
};
