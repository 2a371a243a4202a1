/*
 * Builds and runs one track's row: a header column of controls left of the piano roll and, while
 * the track's detail view is on, three level lanes with captions under it.
 * TrackPanelLayout::compute places everything from the document's header width and the track's
 * flags. Each control edit snapshots the track into a NonRecoverableTrackContnetChangeAction
 * before and after the change and pushes it to the document's action manager. The track's listener
 * callbacks then bring the controls back in step. Height changes are copied to the other selected
 * panels and passed up through fitParentToPanels.
 */
#include "editors/TrackPanel.h"

#include "editors/GridGeometry.h"
#include "editors/LevelView.h"
#include "editors/PianoRoll.h"
#include "mainwindow/SkeltonResizerComponent.h"
#include "moduleditors/ModulatorComponent.h"
#include "model/Action.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/TrackSwitches.h"
#include "resources/EditorIcons.h"
#include "widgets/BackgroundFill.h"
#include "widgets/Palette.h"

namespace
{
    // Indexed in step with bypassTooltips, bypassFlag, categoryCaptions and bypassToggles: 0 is
    // velocity, 1 timing, 2 generic.
    const char* const categoryNames[] = { "Velocity", "Timing", "Generic" };

    const char* const bypassTooltips[] = {
        "Bypass velocity modifiers. Ctrl(Cmd) + click to configure bypass for other categories as well.",
        "Bypass timing modifiers. Ctrl(Cmd) + click to configure bypass for other categories as well.",
        "Bypass generic modifiers. Ctrl(Cmd) + click to configure bypass for other categories as well."
    };

    std::unique_ptr<juce::Label> makeLaneCaption (const juce::String& text)
    {
        auto caption = std::make_unique<juce::Label> ("levelviewlabel", text);
        caption->setJustificationType (juce::Justification::centred);
        return caption;
    }

    // Maps a category index to the track's flag; every index other than 0 and 1 lands on the
    // generic flag.
    bool* bypassFlag (Track& track, size_t category)
    {
        switch (category)
        {
            case 0:  return &track.bypassVelMod;
            case 1:  return &track.bypassTimMod;
            default: return &track.bypassGenMod;
        }
    }
}

TrackPanel::TrackPanel (TempelloDocument& doc, std::shared_ptr<Pattern> p, std::shared_ptr<Track> t)
    : document (doc), pattern (std::move (p)), track (std::move (t))
{
    // Made first, because each level lane below takes this piano roll's pointer.
    pianoRoll = std::make_unique<PianoRoll> (document, pattern, track);

    divisionChooser = std::make_unique<IntegerValueComboBox> (1, 10, juce::String(), " steps/beat");
    muteSoloRec = std::make_unique<MuteSoloRecButtons> (true, 3, 1, 5.0f);
    nameLabel = std::make_unique<LabelWithFlexEvent> ("namelabel", track->name);

    // categoryNames holds three entries, so this loop relies on categoryCaptions having no more
    // than three.
    for (size_t i = 0; i < categoryCaptions.size(); ++i)
    {
        categoryCaptions[i].setName (categoryNames[i]);
        categoryCaptions[i].setText (categoryNames[i], juce::dontSendNotification);
    }

    for (size_t i = 0; i < bypassToggles.size(); ++i)
        bypassToggles[i] = std::make_unique<SVGButton> ("Bypass modifiers", EditorIcons::bypassIconSVG,
                                                        EditorIcons::bypassIconSVGSize,
                                                        juce::Colours::transparentBlack,
                                                        juce::Colours::transparentBlack, juce::Colours::grey);

    setOpaque (true);
    // A click on the header gives the panel the keys (A, Cmd+A).
    setWantsKeyboardFocus (true);
    // The smallest height the bottom handle may drag the panel to; switchLevelView raises it while
    // the lanes are shown.
    constrainer.setMinimumHeight (TrackPanelLayout::collapsedHeight);

    bottomHandle = std::make_unique<ResizableEdgeComponentFlex> (this, &constrainer,
                                                                 ResizableEdgeComponentFlex::bottomEdge);
    bottomHandle->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    headerHandle = std::make_unique<SkeltonResizerComponent> (document);

    addAndMakeVisible (*pianoRoll);
    addAndMakeVisible (*muteSoloRec);
    addAndMakeVisible (*nameLabel);

    velocityLane = std::make_unique<LevelView> (document, pattern, track, pianoRoll.get(), LevelView::velocity);
    velocityCaption = makeLaneCaption ("Original Velocity before modifiers");
    deltaVelocityLane = std::make_unique<LevelView> (document, pattern, track, pianoRoll.get(), LevelView::deltaVelocity);
    deltaVelocityCaption = makeLaneCaption ("Delta Velocity after modifiers");
    probabilityLane = std::make_unique<LevelView> (document, pattern, track, pianoRoll.get(), LevelView::probability);
    probabilityCaption = makeLaneCaption ("Probability");

    // Added hidden; switchLevelView is what shows them when the detail view is turned on.
    for (auto* lane : { deltaVelocityLane.get(), velocityLane.get(), probabilityLane.get() })
        addChildComponent (*lane);

    for (auto* caption : { deltaVelocityCaption.get(), velocityCaption.get(), probabilityCaption.get() })
    {
        addChildComponent (*caption);
        // The panel listens to its captions, so a press on a caption also reaches the panel's own
        // mouse handlers.
        caption->addMouseListener (this, false);
    }

    // A press on the name selects the track as a press on the panel does.
    nameLabel->onMouseDown = [this] (const juce::MouseEvent& e) { mouseDown (e.getEventRelativeTo (this)); };

    // There is no device chooser in a plugin or without a device manager; resized and the layout
    // input both allow for its absence.
    if (! document.isPlugin && document.deviceManager != nullptr)
    {
        outputDeviceChooser = std::make_unique<MidiOutDeviceComboBox> (*document.deviceManager, "outputdevice");
        outputDeviceChooser->onDeviceChanged = [this] (const juce::String& identifier, juce::MidiOutput* output)
        {
            onOutputDeviceChosen (identifier, output);
        };
        outputDeviceChooser->selectIdentifier (track->midiOutID);
        outputDeviceChooser->setTooltip ("MIDI output device");
        addAndMakeVisible (*outputDeviceChooser);
    }

    channelChooser = std::make_unique<IntegerValueComboBox> (1, 16, "Ch#", juce::String());
    addAndMakeVisible (*channelChooser);

    // Offers channels 1 to 16 and selects the track's current one; the division chooser below does
    // the same for 1 to 10.
    for (int channel = 1; channel <= 16; ++channel)
        channelChooser->addIfNotThereFromValue (channel, channel == track->midiOutChannel);

    channelChooser->onValueChanged = [this] (const int& channel) { onChannelChosen (channel); };
    channelChooser->setTooltip ("MIDI output channel");

    addAndMakeVisible (*divisionChooser);
    divisionChooser->setTooltip ("Division of beat");

    for (int division = 1; division <= 10; ++division)
        divisionChooser->addIfNotThereFromValue (division, division == track->subdiv);

    divisionChooser->onValueChanged = [this] (const int& division) { onDivisionChosen (division); };

    // Dragging the bottom edge resizes this panel through constrainer, and the new height is then
    // shared with the other selected panels. A double-click on the edge collapses or expands the
    // panel instead.
    bottomHandle->onResized = [this] { synchroniseHeights(); };
    bottomHandle->onDoubleClick = [this] { toggleCollapse(); };

    // Column 0 is mute, 1 solo and 2 rec, as onTrackInforUpdate sets them; the row argument is not
    // used.
    muteSoloRec->onStateChanged = [this] (int state, int column, int)
    {
        TrackSwitches::setSwitch (*pattern, *track, column, state);
    };

    // Editable on double-click only, so a single press still goes to onMouseDown and selects the
    // track.
    nameLabel->setEditable (false, true, false);
    nameLabel->onTextChange = [this] { track->setName (nameLabel->getText()); };

    muteSoloRec->setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG));

    for (auto& caption : categoryCaptions)
    {
        caption.setJustificationType (juce::Justification::centredLeft);
        caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    }

    buildModulatorButtons();

    addAndMakeVisible (*bottomHandle);
    addAndMakeVisible (*headerHandle);

    // Read once in category order so that each toggle starts from its own flag.
    const bool bypassed[] = { track->bypassVelMod, track->bypassTimMod, track->bypassGenMod };

    for (size_t i = 0; i < bypassToggles.size(); ++i)
    {
        auto& toggle = *bypassToggles[i];
        toggle.setClickingTogglesState (true);
        toggle.setToggleState (bypassed[i], juce::dontSendNotification);
        toggle.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        toggle.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        toggle.setEdgeIndent (1);
        toggle.setTooltip (bypassTooltips[i]);
        // i is captured by value, so each toggle reports its own category.
        toggle.onClickedWithModifiers = [this, i] (const juce::ModifierKeys& modifiers) { onBypassClicked (i, modifiers); };
        addAndMakeVisible (toggle);
    }

    // switchLevelView resizes this panel first; fitParentToPanels then makes the parent match the
    // new sum of heights.
    pianoRoll->onDetailViewSwitched = [this]
    {
        switchLevelView();
        fitParentToPanels();
    };

    track->addListener (this);
    // Brings every control in step with the track now. RangeChanged is left out, so this call does
    // not auto-scroll the piano roll.
    onTrackInforUpdate (Track::SettingsChanged | Track::NotesChanged | Track::ModulationChanged);
}

TrackPanel::~TrackPanel()
{
    // Undoes the constructor's addListener before the panel goes away.
    track->removeListener (this);
}

void TrackPanel::buildModulatorButtons()
{
    // Every modulator kind has an editor; it is made when its window first opens.
    for (auto& modulator : track->modulators)
    {
        // One button per modulator in the track's order; resized places them by index.
        auto* button = modulatorButtons.add (new PluginButton (modulator->getShortName(), modulator.get()));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG));

        // The button forgets a modulator that is destroyed; no editor is made for it then.
        const juce::Component::SafePointer<PluginButton> safeButton (button);
        const auto makeEditor = [safeButton]() -> juce::Component*
        {
            // Gives null when the button is gone or no longer holds a modulator, so no editor is
            // made then.
            auto* shown = safeButton != nullptr ? safeButton->getModulator() : nullptr;
            return shown != nullptr ? shown->getEditor() : nullptr;
        };

        // The window enters itself in the panel's window list, which owns it.
        auto* window = new PluginWindow (modulator->getLongName(), makeEditor, &editorWindows);
        // The window is bound here; the click only says where it opens.
        button->onOpenEditor = [this, window] (const juce::MouseEvent& click) { openEditorWindow (*window, click); };
        addAndMakeVisible (button);
    }
}

void TrackPanel::openEditorWindow (PluginWindow& window, const juce::MouseEvent& click)
{
    // The windows are children of the editor root, not desktop windows.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        // Walks up the parents to the first one named TempelloMainComponent and opens the window
        // inside it; with no such ancestor nothing opens.
        if (c->getName() == "TempelloMainComponent")
        {
            window.openAt (*c, click);
            return;
        }
    }
}

int TrackPanel::getHeaderWidth() const
{
    // The document's header width, but never wider than the panel itself.
    return juce::jmin (GridGeometry::headerWidth (document), getWidth());
}

//==============================================================================
void TrackPanel::switchLevelView()
{
    const bool shown = track->showDetailView;
    // Example: a panel 100 high that turns its lanes on becomes 100 + levelAreaHeight; turning
    // them off takes the same amount back, but not below 0.
    const auto extra = shown ? levelAreaHeight : -levelAreaHeight;

    constrainer.setMinimumHeight (shown ? TrackPanelLayout::collapsedHeightWithLanes : TrackPanelLayout::collapsedHeight);

    for (auto* c : std::initializer_list<juce::Component*> { deltaVelocityLane.get(), deltaVelocityCaption.get(),
                                                            velocityLane.get(), velocityCaption.get(),
                                                            probabilityLane.get(), probabilityCaption.get() })
        c->setVisible (shown);

    // Keeps the width and puts the panel at (0, 0); the detail-view callback fits the parent
    // afterwards.
    setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() + extra));
}

void TrackPanel::resized()
{
    TrackPanelLayout::Input input;
    input.width = getWidth();
    input.height = getHeight();
    input.headerWidth = GridGeometry::headerWidth (document);
    input.showLanes = track->showDetailView;
    input.hasOutputDevice = outputDeviceChooser != nullptr;
    // The button count lets the layout return one rectangle per modulator button.
    input.numModulatorButtons = modulatorButtons.size();

    const auto layout = TrackPanelLayout::compute (input);

    bottomHandle->setBounds (layout.bottomHandle);
    headerHandle->setBounds (layout.headerHandle);
    nameLabel->setBounds (layout.name);
    muteSoloRec->setBounds (layout.toggles);
    channelChooser->setBounds (layout.channel);

    if (outputDeviceChooser != nullptr)
        outputDeviceChooser->setBounds (layout.outputDevice);
    divisionChooser->setBounds (layout.division);

    for (size_t i = 0; i < 3; ++i)
    {
        bypassToggles[i]->setBounds (layout.bypass[i]);
        categoryCaptions[i].setBounds (layout.categoryCaptions[i]);
    }

    for (int i = 0; i < modulatorButtons.size(); ++i)
        modulatorButtons[i]->setBounds (layout.modulatorButtons[(size_t) i]);

    // Rows run velocity, delta velocity, probability from top to bottom; hidden lanes are not
    // placed.
    if (track->showDetailView)
    {
        const std::pair<LevelView*, juce::Label*> rows[] = { { velocityLane.get(), velocityCaption.get() },
                                                             { deltaVelocityLane.get(), deltaVelocityCaption.get() },
                                                             { probabilityLane.get(), probabilityCaption.get() } };

        for (size_t row = 0; row < 3; ++row)
        {
            rows[row].first->setBounds (layout.lanes[row]);
            rows[row].second->setBounds (layout.laneCaptions[row]);
        }
    }

    pianoRoll->setBounds (layout.pianoRoll);
}

void TrackPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto header = getHeaderWidth();

    // The header column is filled over the background right after, in an opaque colour.
    const juce::Rectangle<int> headerArea (10, 0, juce::jmax (0, header - 10), h);
    // Example: a header of 200 and a height of 100 give a header area of (10, 0, 190, 100). The
    // first 10 px keep the row background and carry the colour strip at (2, 2, 6, 96).
    BackgroundFill::fillAllExcept (g, juce::Colour (track->selected ? gCommonBGHighlighted : gCommonBG),
                                   juce::RectangleList<int> (headerArea));

    g.setColour (track->trackColour);
    g.fillRect (2, 2, 6, juce::jmax (0, h - 4));

    g.setColour (juce::Colour (track->selected ? gLeftPanelBGHighlighted : gLeftPanelBG));
    g.fillRect (headerArea);

    g.setColour (juce::Colour (gCommonBorder));
    // A 2 px border along the top edge and 1 px along the bottom edge.
    g.drawLine (0.0f, 0.0f, (float) w, 0.0f, 2.0f);
    g.drawLine (0.0f, (float) h, (float) w, (float) h, 1.0f);
}

//==============================================================================
void TrackPanel::onTrackInforUpdate (int updateFlags)
{
    if ((updateFlags & Track::SettingsChanged) != 0)
    {
        // Row 0 holds the switches. The mute cell comes from TrackSwitches::muteCellState rather
        // than a track flag, and the cells are repainted once after all three are set.
        muteSoloRec->setState (0, 0, TrackSwitches::muteCellState (*track), false);
        muteSoloRec->setState (1, 0, track->solo, false);
        muteSoloRec->setState (2, 0, track->rec, false);
        muteSoloRec->repaint();
        // Selects the track's channel, adding it first if the chooser lacks it.
        channelChooser->addIfNotThereFromValue (track->midiOutChannel, true);
        nameLabel->setText (track->name, juce::dontSendNotification);
        repaint();
    }

    // Note and modulation changes only affect what the piano roll draws.
    if ((updateFlags & (Track::NotesChanged | Track::ModulationChanged)) != 0)
        pianoRoll->repaint();

    // A changed range scrolls the piano roll to the place autoScrollToDecentPlace picks.
    if ((updateFlags & Track::RangeChanged) != 0)
        pianoRoll->autoScrollToDecentPlace();
}

//==============================================================================
void TrackPanel::recordTrackEdit (const std::function<void()>& edit)
{
    // The snapshot before is taken ahead of the edit and the one after follows it; the action is
    // pushed even when the edit changed nothing.
    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
    action->registerPreAction (track.get());
    edit();
    action->registerPostAction (track.get());
    document.actionManager.push (std::move (action));
}

void TrackPanel::onOutputDeviceChosen (const juce::String& identifier, juce::MidiOutput* output)
{
    // identifier is captured by reference, which holds because recordTrackEdit runs the edit
    // before it returns.
    recordTrackEdit ([this, &identifier, output]
    {
        // Only a new identifier marks the document modified, but both fields are written every
        // time, the device pointer included.
        if (track->midiOutID != identifier)
            document.touch();

        track->midiOutID = identifier;
        track->outputDevice = output;
    });
}

void TrackPanel::onChannelChosen (int channel)
{
    recordTrackEdit ([this, channel]
    {
        if (track->midiOutChannel != channel)
        {
            track->midiOutChannel = channel;
            document.touch();
        }
    });
}

void TrackPanel::onDivisionChosen (int stepsPerBeat)
{
    // Refused when the document would grow too large to open again: the chooser
    // shows the division the track kept.
    if (! document.mayGrow (documentbudget::growthOfDivision (*track, stepsPerBeat),
                            "The track can not be divided into " + juce::String (stepsPerBeat) + " steps a beat."))
    {
        // Puts the division the track kept back as the chooser's selection.
        divisionChooser->addIfNotThereFromValue (track->subdiv, true);
        return;
    }

    recordTrackEdit ([this, stepsPerBeat]
    {
        // NotesChanged also reaches this panel's own listener, which repaints the piano roll.
        track->changeDivision (stepsPerBeat);
        track->notifyListeners (Track::NotesChanged);
        document.touch();
    });
}

void TrackPanel::onBypassClicked (size_t category, const juce::ModifierKeys& modifiers)
{
    // Built by hand rather than through recordTrackEdit, so that re-reading the toggles from the
    // flags also happens between the two snapshots.
    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
    action->registerPreAction (track.get());

    const bool bypassed = bypassToggles[category]->getToggleState();
    *bypassFlag (*track, category) = bypassed;

    // With Cmd (Ctrl) held, every category takes the clicked toggle's state: turning velocity
    // bypass on turns timing and generic bypass on as well.
    if (modifiers.isCommandDown())
        for (size_t i = 0; i < bypassToggles.size(); ++i)
            *bypassFlag (*track, i) = bypassed;

    // Modulation is applied again under the new bypass flags before listeners hear of it.
    track->applyAllModulation (true);
    track->notifyListeners (Track::ModulationChanged);

    // Each toggle is set from its flag, so a Cmd-click shows on all three.
    for (size_t i = 0; i < bypassToggles.size(); ++i)
        bypassToggles[i]->setToggleState (*bypassFlag (*track, i), juce::dontSendNotification);

    action->registerPostAction (track.get());
    document.actionManager.push (std::move (action));
    document.touch();
}

//==============================================================================
void TrackPanel::setHeightKeepingLanes (TrackPanel& panel, int height)
{
    // Static. The panel gets height plus levelAreaHeight while its lanes show, and trackHeight
    // keeps the height without them. Example: 80 with lanes shown gives a panel of 80 +
    // levelAreaHeight and a trackHeight of 80.
    panel.setSize (panel.getWidth(), height + (panel.track->showDetailView ? levelAreaHeight : 0));
    panel.track->trackHeight = height;
}

void TrackPanel::fitParentToPanels()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    // Sums every child of the parent, whether it is a panel or not.
    int total = 0;
    for (auto* child : parent->getChildren())
        total += child->getHeight();

    // setSize does not lay the parent out when its size is unchanged, so resized is called
    // directly in that case; otherwise setSize resizes the parent and lays it out.
    if (total == parent->getHeight())
        parent->resized();
    else
        parent->setSize (parent->getWidth(), total);
}

void TrackPanel::synchroniseHeights()
{
    // The height this panel was dragged to, with the lanes left out.
    const int height = getHeight() - (track->showDetailView ? levelAreaHeight : 0);

    // Only a selected panel shares its height, and only with the other selected panels.
    if (track->selected)
        if (auto* parent = getParentComponent())
            for (auto* child : parent->getChildren())
                if (auto* other = dynamic_cast<TrackPanel*> (child); other != nullptr && other != this && other->track->selected)
                    setHeightKeepingLanes (*other, height);

    fitParentToPanels();
    track->trackHeight = height;
    document.touch();
}

void TrackPanel::toggleCollapse()
{
    const int height = getHeight() - (track->showDetailView ? levelAreaHeight : 0);
    // Any height above collapsedHeight collapses the panel; a panel at or below it expands to
    // expandedHeight.
    const int newHeight = height > TrackPanelLayout::collapsedHeight ? TrackPanelLayout::collapsedHeight : expandedHeight;

    setHeightKeepingLanes (*this, newHeight);

    // Each selected panel, this one included, takes the same height.
    if (track->selected)
        if (auto* parent = getParentComponent())
            for (auto* child : parent->getChildren())
                if (auto* other = dynamic_cast<TrackPanel*> (child); other != nullptr && other->track->selected)
                    setHeightKeepingLanes (*other, newHeight);

    fitParentToPanels();
    // Collapsing or expanding counts as a change to the document.
    document.touch();
}
