#pragma once

#include <JuceHeader.h>

#include "mainwindow/TooltipPresence.h"
#include "mainwindow/WindowEventBacklog.h"
#include <memory>

#include "mainwindow/ColorPicker.h"
#include "mainwindow/OneShotTimer.h"
#include "model/DocumentInterfaces.h"

class TempelloDocument;
class CommonBar;
class UpperBar;
class PatternUpperBar;
class PatternSelectorComponent;
class SongView;
class PatternViewComponent;
class ChordInputWindow;
class GeneratorWindow;
class CommonRulerView;
class TimeIndicator;
class UpdateChecker;

// The one component that holds the whole editor: the bars, the pattern strip,
// the step ruler, the scrolling list of track panels with its shared horizontal
// scroll bar, the play cursor and, in song view, the song frame; it also owns
// the chord and "Arpeggiator" windows. The content of the standalone's main
// window and of the plug-in's editor; the document outlives any number of them.
class TempelloMainComponent : public juce::Component,
                              public DocInfoUpdateListener,
                              public OneShotTimer,
                              public juce::AsyncUpdater,
                              public juce::ScrollBar::Listener,
                              public juce::DragAndDropContainer,
                              public juce::FileDragAndDropTarget
{
public:
    explicit TempelloMainComponent (TempelloDocument& document);
    ~TempelloMainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    void onDocInfoUpdate (UpdateCategory category) override;
    void timerExpiredOneShot (int id) override;
    void handleAsyncUpdate() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Sets the shared scroll bar's range from the top track panel.
    void setupHorizontalCommonScrollBar();

    // Opens the track-colour dialog at a screen position, starting from a colour;
    // returns at once (the dialog is modal).
    void showColorSelector (const juce::Point<int>& position, const juce::Colour& colour);

    // Adds the tracks of MIDI files to the selected pattern (dropped files and
    // the upper bar's import button).
    virtual void importMidiFiles (const juce::Array<juce::File>& files);

    //==========================================================================
    // The bands from the top. Each takes its nominal height or what is left,
    // whichever is smaller; the lowest bands are squeezed first.
    struct Layout
    {
        juce::Rectangle<int> commonBar, upperBar, patternStrip, patternBar, stepRuler,
                             songView, trackViewport, commonScrollBar, playCursor;
    };

    static Layout computeLayout (int width, int height, int headerWidth, bool songView);

    // The track-header column for the document's narrow or wide setting.
    int getHeaderWidth() const;

    // The name, shown in the common bar and in the standalone's window title.
    static const char* const productName;
    static const char* const productVersion;

    static constexpr int commonBarHeight = 24;
    static constexpr int upperBarHeight = 30;
    static constexpr int patternStripHeight = 50;
    static constexpr int patternBarBandHeight = 50;
    static constexpr int patternBarHeight = 30;
    static constexpr int songViewHeight = 100;
    static constexpr int commonScrollBarHeight = 10;

    //==========================================================================
    TempelloDocument& document;
    std::unique_ptr<CommonBar> commonBar;
    std::unique_ptr<UpperBar> upperBar;
    std::unique_ptr<PatternUpperBar> patternBar;
    std::unique_ptr<CommonRulerView> stepRuler;
    std::unique_ptr<PatternSelectorComponent> patternStrip;
    std::unique_ptr<SongView> songView;
    std::unique_ptr<juce::Viewport> trackViewport;
    std::unique_ptr<juce::ScrollBar> commonScrollBar;
    std::unique_ptr<TimeIndicator> playCursor;
    TooltipPresence tooltips { *this };
    // Draws what a closing window of the program uncovers, also in a host.
    WindowEventBacklog windowEvents;
    std::unique_ptr<ChordInputWindow> chordWindow;
    ColorPicker colorPicker;
    GeneratorWindow* generatorWindow = nullptr;          // owned
    // Declared after the common bar, whose update button it reveals, so it goes first.
    std::unique_ptr<UpdateChecker> updateChecker;
    // The import options dialog while it is open; it deletes itself when it closes.
    juce::Component::SafePointer<juce::Component> midiImportDialog;

    PatternViewComponent* getPatternView() const;

private:
    void updateWindowTitle();
    void pasteIntoSelectedTracks();
    void pressTransportCell();

    const juce::Component::SafePointer<TempelloMainComponent> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempelloMainComponent)
};
