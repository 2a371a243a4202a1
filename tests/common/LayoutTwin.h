#pragma once

// Where to click in a running program, taken from the program's own layout code:
// the same editor root built in this process at the size of the program's window,
// over a document kept in the same state as the program's (the test repeats each
// edit on it through the code, not the mouse). Never shown; a point in one of its
// components maps to the same point on the program's window.

#include <JuceHeader.h>

#include <memory>
#include <optional>

class DeviceManager;
class RecordingMidiBackend;
class TempelloDocument;
class TempelloMainComponent;
class TrackPanel;

class LayoutTwin
{
public:
    // The editor at the size of the window's content, whose top-left corner is at
    // windowOnScreen's. Its device lists hold what the program under test shows with
    // the recording output: that one output.
    explicit LayoutTwin (juce::Rectangle<int> windowOnScreen);
    ~LayoutTwin();

    TempelloDocument& document() const noexcept           { return *doc; }
    TempelloMainComponent& editor() const noexcept        { return *main; }

    // The window moved (or changed size): follow it.
    void setWindowBounds (juce::Rectangle<int> windowOnScreen);
    juce::Rectangle<int> getWindowBounds() const noexcept  { return window; }

    // Lets posted updates run and lays the editor out again.
    void settle();

    // Screen positions of a component of the twin (a descendant of the editor).
    juce::Rectangle<int> screenBounds (const juce::Component& component) const;
    juce::Point<int> screenPoint (const juce::Component& component, juce::Point<int> local) const;
    juce::Point<int> screenCentre (const juce::Component& component) const;

    // The same in window coordinates, for looking at screenshots of the window.
    juce::Rectangle<int> windowBounds (const juce::Component& component) const;

    // The track panels of the shown pattern, top to bottom.
    TrackPanel* trackPanel (int index) const;

    // The centre of a note cell in a track's piano roll, in screen coordinates
    // (none when the note's row or the step is not in view). The step may be
    // fractional: a note that a modulator shifts is drawn where it sounds.
    std::optional<juce::Point<int>> noteCell (int trackIndex, int noteNumber, double step) const;
    std::optional<juce::Rectangle<int>> noteCellBoundsInWindow (int trackIndex, int noteNumber, double step) const;

    // Where a dialog's content lies on the screen, given the dialog window as the
    // display shows it: the framework's frame (title bar and border, no native
    // title bar) around the content. The twin's content takes that size.
    static juce::Rectangle<int> dialogContentOnScreen (juce::Rectangle<int> dialogWindow, juce::Component& content,
                                                       bool resizable, bool cornerResizer);

private:
    juce::TemporaryFile recorderFile { ".txt" };
    std::unique_ptr<RecordingMidiBackend> backend;
    std::unique_ptr<DeviceManager> devices;
    std::unique_ptr<TempelloDocument> doc;
    std::unique_ptr<TempelloMainComponent> main;
    juce::Rectangle<int> window;
};
