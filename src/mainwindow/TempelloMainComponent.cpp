/*
 * Builds and lays out the editor's root view: the bars, the pattern strip, the step ruler, a
 * viewport holding the PatternViewComponent, a shared horizontal scroll bar, the play cursor and,
 * in song mode, the song view. computeLayout turns a size into band rectangles, and resized
 * applies them. Document notifications resize or repaint parts and update the window title. The
 * component also handles the main-context shortcuts, pastes the note clipboard into selected
 * tracks as one undoable group, routes the scroll bar into document.scrollX and passes dropped
 * MIDI files to the import dialog. After construction, an async update makes every listener sync
 * with the document, and a one-shot timer then starts the update check.
 */
#include "mainwindow/TempelloMainComponent.h"

#include "editors/CommonRulerView.h"
#include "editors/GridGeometry.h"
#include "editors/LevelView.h"
#include "editors/PatternSelector.h"
#include "editors/PianoRoll.h"
#include "editors/SongView.h"
#include "editors/TimeIndicator.h"
#include "editors/TrackPanel.h"
#include "mainwindow/ChordInputWindow.h"
#include "mainwindow/CommonBar.h"
#include "mainwindow/MessageThreadNotification.h"
#include "mainwindow/MidiImportOptionView.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/ShortcutKey.h"
#include "mainwindow/PatternUpperBar.h"
#include "mainwindow/UpperBar.h"
#include "mainwindow/UpdateCheck.h"
#include "model/Action.h"
#include "model/NoteClipboard.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/UserFolders.h"
#include "moduleditors/GeneratorView.h"
#include "widgets/Palette.h"

#include <cmath>

const char* const TempelloMainComponent::productName = "Pulsewright";
// The build's version, which the app and the plug-in report as well.
const char* const TempelloMainComponent::productVersion = PULSEWRIGHT_VERSION_STRING;

namespace
{
    // The id that timerExpiredOneShot checks for, and the delay in ms after the first full
    // notification before the check runs.
    constexpr int updateCheckJob = 1;
    constexpr int updateCheckDelayMs = 100;
}

//==============================================================================
TempelloMainComponent::TempelloMainComponent (TempelloDocument& doc)
    : document (doc)
{
    setName ("TempelloMainComponent");

    // Created first: the step ruler is wired into it once the ruler exists, and the upper bar's
    // transport callback wakes it.
    playCursor = std::make_unique<TimeIndicator> (document);

    commonScrollBar = std::make_unique<juce::ScrollBar> (false);
    commonScrollBar->setAutoHide (true);
    commonScrollBar->addListener (this);

    // This changes the framework's default look and feel, so every component drawn with it picks
    // up the typeface, not only this editor.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("Arial Unicode MS");

    commonBar = std::make_unique<CommonBar> (document, document, productName, productVersion,
                                             CommonBar::Power | CommonBar::Config | CommonBar::UndoRedo);
    upperBar = std::make_unique<UpperBar> (document);
    patternBar = std::make_unique<PatternUpperBar> (document);
    stepRuler = std::make_unique<CommonRulerView> (document);
    playCursor->stepRuler = stepRuler.get();
    upperBar->onTransportRequested = [this] { playCursor->wake(); };
    patternStrip = std::make_unique<PatternSelectorComponent> (document);

    trackViewport = std::make_unique<juce::Viewport>();
    trackViewport->setScrollBarsShown (true, false, false, false);

    songView = std::make_unique<SongView> (document);

    // The viewport owns the view and deletes it; getPatternView finds it again by cast.
    trackViewport->setViewedComponent (new PatternViewComponent (document), true);

    // Their stacking order, bottom to top.
    addAndMakeVisible (*commonBar);
    addAndMakeVisible (*upperBar);
    addAndMakeVisible (*patternBar);
    addAndMakeVisible (*stepRuler);
    addAndMakeVisible (*patternStrip);
    addAndMakeVisible (*trackViewport);
    addAndMakeVisible (*commonScrollBar);
    addAndMakeVisible (*playCursor);
    addAndMakeVisible (*songView);

    // Sized from the window size stored in the document.
    setSize (document.mainWindowWidth, document.mainWindowHeight);

    document.addListener (this);

    chordWindow = std::make_unique<ChordInputWindow> (document, getLookAndFeel());
    addChildComponent (*chordWindow);

    // Held by a raw pointer and deleted in the destructor; it starts hidden, as a child of this
    // component.
    generatorWindow = new GeneratorWindow ("Arpeggiator", juce::Colour (gCommonBG), *document.arpeggiatorGenerator);
    auto* generatorPanel = new GeneratorComponent (document, *document.arpeggiatorGenerator, true);
    generatorPanel->setSize (220, 420);
    generatorWindow->setContentOwned (generatorPanel, true);
    generatorWindow->setAlwaysOnTop (true);
    addChildComponent (generatorWindow);

    colorPicker.setSize (300, 300);

    updateChecker = std::make_unique<UpdateChecker> (productVersion,
                                                     [this] { return currentTimeMillis(); },
                                                     [this] (const juce::String& text, const juce::String& address)
                                                     {
                                                         commonBar->enableUpdateNotifier (text, address);
                                                     });

    setWantsKeyboardFocus (true);

    // Deferred so the first full notification runs from the message loop, after construction has
    // finished.
    triggerAsyncUpdate();
}

TempelloMainComponent::~TempelloMainComponent()
{
    // An open import dialog imports into this editor's document: it closes with
    // the editor (its callback then finds the editor gone and imports nothing).
    delete midiImportDialog.getComponent();

    delete generatorWindow;
    generatorWindow = nullptr;

    setLookAndFeel (nullptr);
    document.removeListener (this);

    // The next piano roll builds them again.
    PianoRoll::eraserCursor.reset();
    // Both cursors are static members shared by every piano roll, so they are released along with
    // the editor.
    PianoRoll::pencilCursor.reset();
}

PatternViewComponent* TempelloMainComponent::getPatternView() const
{
    return dynamic_cast<PatternViewComponent*> (trackViewport->getViewedComponent());
}

//==============================================================================
TempelloMainComponent::Layout TempelloMainComponent::computeLayout (int width, int height, int headerWidth, bool songMode)
{
    // Negative sizes count as zero, and the header can never be wider than the whole.
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);
    headerWidth = juce::jlimit (0, width, headerWidth);

    Layout layout;
    int y = 0;

    // take hands out the next row down: its top, and the smaller of its nominal height and what is
    // left. For example, with height 100, y 90 and nominal 30 it gives top 90 and height 10, and
    // every later row gets height 0.
    const auto take = [&y, height] (int nominal)
    {
        const auto top = y;
        const auto h = juce::jmin (nominal, height - y);
        y += h;
        return std::make_pair (top, h);
    };

    const auto band = [width] (std::pair<int, int> row) { return juce::Rectangle<int> (0, row.first, width, row.second); };

    layout.commonBar = band (take (commonBarHeight));
    layout.upperBar = band (take (upperBarHeight));
    layout.patternStrip = band (take (patternStripHeight));
    layout.patternBar = band (take (patternBarHeight));

    // The ruler is the part of the pattern bar band below the pattern bar, and it starts right of
    // the header column.
    const auto ruler = take (patternBarBandHeight - patternBarHeight);
    layout.stepRuler = { headerWidth, ruler.first, width - headerWidth, ruler.second };

    // Below the bands: the song frame and the scroll bar first, the track list
    // takes what remains.
    int rest = height - y;
    const auto songHeight = songMode ? juce::jmin (songViewHeight, rest) : 0;
    rest -= songHeight;
    const auto scrollHeight = juce::jmin (commonScrollBarHeight, rest);
    rest -= scrollHeight;

    layout.trackViewport = { 0, y, width, rest };
    // The scroll bar sits right below the track list and, like the ruler, right of the header.
    layout.commonScrollBar = { headerWidth, y + rest, width - headerWidth, scrollHeight };

    if (songMode)
        layout.songView = { 0, height - songHeight, width, songHeight };

    // The cursor spans from the ruler's top to the scroll bar's top; here it is one pixel wide at
    // x 0.
    layout.playCursor = { 0, ruler.first, 1, layout.commonScrollBar.getY() - ruler.first };
    return layout;
}

int TempelloMainComponent::getHeaderWidth() const
{
    // Limited to the component's width so the header never spills past a narrow window.
    return juce::jmin (GridGeometry::headerWidth (document), getWidth());
}

void TempelloMainComponent::resized()
{
    // Song mode is when patternMode is false; only then is the song view shown and given space at
    // the bottom.
    const bool songMode = ! document.patternMode.load();
    const auto layout = computeLayout (getWidth(), getHeight(), getHeaderWidth(), songMode);

    commonBar->setBounds (layout.commonBar);
    upperBar->setBounds (layout.upperBar);
    patternStrip->setBounds (layout.patternStrip);
    patternBar->setBounds (layout.patternBar);
    stepRuler->setBounds (layout.stepRuler);
    trackViewport->setBounds (layout.trackViewport);
    commonScrollBar->setBounds (layout.commonScrollBar);
    playCursor->setBounds (layout.playCursor);

    if (songMode)
    {
        songView->setVisible (true);
        songView->setBounds (layout.songView);
    }
    else
    {
        songView->setVisible (false);
    }

    if (auto* view = trackViewport->getViewedComponent())
    {
        // The view's height is the sum of its children's heights, as in PatternViewComponent, and
        // its width follows this component.
        int height = 0;
        for (auto* child : view->getChildren())
            height += child->getHeight();

        view->setSize (getWidth(), height);
    }

    // Run after the view is sized, because the scroll range reads the width of the first panel's
    // piano roll.
    setupHorizontalCommonScrollBar();

    // Raised above the viewport and the bars so the line stays visible over the tracks.
    playCursor->toFront (false);
}

void TempelloMainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));

    // The header column background fills from below the common bar and the upper bar down to the
    // bottom.
    const auto top = commonBarHeight + upperBarHeight;
    g.setColour (juce::Colour (gLeftPanelBG));
    g.fillRect (0, top, getHeaderWidth(), juce::jmax (0, getHeight() - top));
}

//==============================================================================
void TempelloMainComponent::onDocInfoUpdate (UpdateCategory category)
{
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    // Only the standalone has a window title to keep current.
    if ((category & (FileNameChanged | ModifiedChanged)) != 0 && ! document.isPlugin)
        updateWindowTitle();

    if ((category & ViewModeChanged) != 0)
        resized();

    if ((category & TrackSelectionChanged) != 0)
        stepRuler->repaint();

    if ((category & HeaderWidthChanged) != 0)
    {
        // The pattern bar keeps its bounds when only the header width changes, so its layout has
        // to be asked for explicitly.
        resized();
        patternBar->resized();
    }
}

void TempelloMainComponent::updateWindowTitle()
{
    // Only a DocumentWindow parent has a title to set; with any other parent this returns without
    // change.
    auto* window = dynamic_cast<juce::DocumentWindow*> (getParentComponent());

    if (window == nullptr)
        return;

    // For example, an unsaved, modified document shows the product name, " - ", the unnamed name
    // in brackets, then "*".
    const auto shown = document.filePath.isNotEmpty() ? document.filePath : "[" + unnamedFileName + "]";
    window->setName (juce::String (productName) + " - " + shown + (document.modified ? "*" : ""));
}

void TempelloMainComponent::handleAsyncUpdate()
{
    // Sends every category at once, so each listener brings itself in line with the document after
    // construction.
    document.notifyListeners (AllCategories, false);
    invokeOneShot (updateCheckJob, updateCheckDelayMs);
}

void TempelloMainComponent::timerExpiredOneShot (int id)
{
    if (id == updateCheckJob)
        updateChecker->run();
}

//==============================================================================
bool TempelloMainComponent::keyPressed (const juce::KeyPress& key)
{
    // Unbound keys, and the space bar in a plug-in, return false so the key goes on to the parent
    // or host.
    switch (ShortcueKeyManager::getInstance().findAction (ShortcueKeyManager::mainComponent, key))
    {
        case ShortcueKeyManager::paste:
            pasteIntoSelectedTracks();
            return true;

        // The history marks the document modified when it takes a step.
        case ShortcueKeyManager::undo:
            document.actionManager.undo();
            return true;

        case ShortcueKeyManager::redo:
            document.actionManager.redo();
            return true;

        case ShortcueKeyManager::playStop:
            // A host owns the space bar of a plug-in.
            if (document.isPlugin)
                return false;

            pressTransportCell();
            return true;

        default:
            return false;
    }
}

void TempelloMainComponent::pressTransportCell()
{
    auto& buttons = *upperBar->playControlButtons;
    // A running transport (nonzero state) gets the stop cell and a stopped one the play cell, as a
    // click on the button would.
    const auto cell = document.transportState.load() != 0 ? PlayControlButtons::stopCell
                                                          : PlayControlButtons::playCell;

    // pressed is true only for the duration of clickCell.
    buttons.pressed = true;
    buttons.repaint();
    buttons.clickCell (cell, 0);
    buttons.pressed = false;
    buttons.repaint();
}

void TempelloMainComponent::pasteIntoSelectedTracks()
{
    const auto& clipboard = document.noteCopyBuffer;

    if (clipboard.empty())
        return;

    auto group = std::make_unique<ActionGroup>();
    const auto pattern = document.selectedPattern;
    const auto position = document.displayPpq.load();

    if (pattern != nullptr)
    {
        // Only selected tracks with steps take notes, the same test the paste loop applies below.
        const auto targets = std::count_if (pattern->tracks.begin(), pattern->tracks.end(),
                                            [] (const auto& t) { return t->selected && t->getNumSteps() > 0; });

        // The growth is checked for all targets before anything changes: for example, a growth of
        // 10 into 3 tracks asks for 30. A refusal leaves every track untouched.
        if (! document.mayGrow (NoteClipboard::growthOfPaste (clipboard) * (juce::int64) targets, "The notes can not be pasted."))
            return;
    }

    if (pattern != nullptr)
    {
        for (const auto& track : pattern->tracks)
        {
            // A track of no steps (a file may hold one) has no place for the notes.
            if (! track->selected || track->getNumSteps() <= 0)
                continue;

            // Each track gets its own before-and-after snapshot, and the group makes the whole
            // paste one undo step.
            auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
            action->registerPreAction (track.get());

            NoteClipboard::paste (*track, clipboard, position);

            action->registerPostAction (track.get());
            group->add (action.release());

            // Each pasted track tells its own listeners about the new notes.
            track->notifyListeners (Track::NotesChanged);
        }
    }

    // An empty group is never pushed; the unique_ptr deletes it.
    if (! group->isEmpty())
        document.actionManager.push (group.release());

    document.touch (true);
}

//==============================================================================
void TempelloMainComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The position is stored in the document rather than in each view; the views that scroll with
    // the bar are repainted below.
    document.scrollX = (float) newRangeStart;
    playCursor->wake();

    for (auto* roll : document.pianoRolls)
        roll->repaint();

    for (auto* lane : document.levelViews)
        lane->repaint();

    stepRuler->repaint();
}

void TempelloMainComponent::setupHorizontalCommonScrollBar()
{
    auto* view = getPatternView();

    // With no panel there is nothing to scroll, so the range collapses to zero.
    if (view == nullptr || view->getTrackPanels().empty())
    {
        commonScrollBar->setRangeLimits (0.0, 0.0);
        commonScrollBar->setCurrentRange (0.0, 0.0);
        return;
    }

    const auto& panel = *view->getTrackPanels().front();
    // The first track stands for all: its steps times the step width, plus 200 px of slack. For
    // example, 10 px per sixteenth and subdiv 4 give 10 px steps; 64 steps then give a total of
    // 840, and a 500 px piano roll shows 480 of it.
    const auto stepWidth = document.pixelsPerSixteenth * 4.0f / (float) panel.track->subdiv;
    const auto total = juce::jmax (0.0, (double) panel.track->getNumSteps() * (double) stepWidth + 200.0);
    const auto visible = juce::jmax (0, panel.pianoRoll->getWidth() - 20);

    commonScrollBar->setRangeLimits (0.0, total);
    commonScrollBar->setCurrentRange (document.scrollX, visible);
}

//==============================================================================
void TempelloMainComponent::showColorSelector (const juce::Point<int>& position, const juce::Colour& colour)
{
    colorPicker.show (document, position, colour);
}

//==============================================================================
bool TempelloMainComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Every path must end in .mid, .midi or .smf, matched case-sensitively, so a single other file
    // refuses the whole drop. An empty list is accepted.
    for (const auto& path : files)
        if (! (path.endsWith (".mid") || path.endsWith (".midi") || path.endsWith (".smf")))
            return false;

    return true;
}

void TempelloMainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    juce::Array<juce::File> dropped;

    // Relative paths are skipped; only absolute ones are turned into files.
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path))
            dropped.add (juce::File (path));

    importMidiFiles (dropped);
}

void TempelloMainComponent::importMidiFiles (const juce::Array<juce::File>& files)
{
    // The dialog is kept so the destructor can delete it if it is still open.
    midiImportDialog = midiimport::showOptionsDialog (*this, document, files);
}
