/*
 * Builds a chord from a root, a chord type, an altered fifth, tensions, an inversion or a centre
 * note and the closed form, all written into the one BasicChord that getCurrentChord exposes.
 * Button presses go through addChordButton's callbacks to the press handlers, which update
 * currentChord and call chordPressed to sound it and report the change. Releasing any chord button
 * stops the sound. The editors and toggles only report the change.
 */
#include "moduleditors/DefaultChordView.h"

#include "widgets/Palette.h"

DefaultChordView::DefaultChordView (TempelloDocument& doc)
    : document (doc),
      audition (*this, doc)
{
    // The view opens on C major, root C with intervals 0, 4 and 7 semitones, so there is a valid
    // chord before any press.
    currentChord.typeName = "M";
    currentChord.rootName = "C";
    currentChord.rootNoteNo = BasicChord::rootNoteOf ("C");
    currentChord.intervals = { 0, 4, 7 };

    const auto& names = BasicChord::names();
    for (int i = 0; i < names.size(); ++i)
        addChordButton (rootButtons, names[i], 1, true, [this, i] { pressRoot (i); });

    // The table is kept as a member because pressType reads the intervals back by the same index
    // the button was made with.
    chordTypeTable = makeChordTypeTable();
    for (int i = 0; i < (int) chordTypeTable.size(); ++i)
        addChordButton (typeButtons, chordTypeTable[(size_t) i].first, 2, true, [this, i] { pressType (i); });

    // The two alterations exclude each other, but a press on the lit one turns it
    // off: the press handler sets their states itself.
    int index = 0;
    for (auto* text : { "-5", "+5" })
    {
        auto* button = addChordButton (alteredFifthButtons, text, 3, false, [this, index] { pressAlteredFifth (index); });
        button->setToggleable (true);
        ++index;
    }

    index = 0;
    for (auto* text : { "-9", "+9", "#11", "-13" })
    {
        // Group 0 gives no radio group, so the four tensions toggle on their own and pressTension
        // reads each button's state as that tension's flag.
        addChordButton (tensionButtons, text, 0, true, [this, index] { pressTension (index); });
        ++index;
    }

    for (auto* label : { &rootLabel, &chordTypeLabel, &alteredFifthLabel, &tensionLabel, &inversionLabel })
        addAndMakeVisible (label);

    addAndMakeVisible (inversionEditor);
    addAndMakeVisible (centerNoteEditor);
    addAndMakeVisible (centeredToggle);
    addAndMakeVisible (closedFormToggle);

    // Show the chord without telling anyone.
    if (auto rootIndex = names.indexOf (currentChord.rootName); rootIndex >= 0)
        rootButtons[rootIndex]->setToggleState (true, juce::dontSendNotification);

    for (int i = 0; i < (int) chordTypeTable.size(); ++i)
    {
        if (chordTypeTable[(size_t) i].first == currentChord.typeName)
        {
            typeButtons[i]->setToggleState (true, juce::dontSendNotification);
            break;
        }
    }

    // Both stay off for the default chord, whose alteredFifth is neither -1 nor 1.
    alteredFifthButtons[0]->setToggleState (currentChord.alteredFifth == -1, juce::dontSendNotification);
    alteredFifthButtons[1]->setToggleState (currentChord.alteredFifth == 1, juce::dontSendNotification);

    for (int i = 0; i < BasicChord::numTensions; ++i)
        tensionButtons[i]->setToggleState (currentChord.tensions[i], juce::dontSendNotification);

    // The editors and toggles change the chord without sounding it.
    inversionEditor.editor->onValueChanged = [this] (int value)
    {
        currentChord.inversion = value;
        notifyChordChanged();
    };

    centerNoteEditor.editor->onValueChanged = [this] (int value)
    {
        // While centring is off the editor's value is kept only in the editor; the toggle copies
        // it in when turned on.
        if (centeredToggle.getToggleState())
            currentChord.centerNoteNo = value;

        notifyChordChanged();
    };

    centeredToggle.onClick = [this]
    {
        // A centre note of -1 is what the chord holds while centring is off.
        currentChord.centerNoteNo = centeredToggle.getToggleState() ? centerNoteEditor.editor->value : -1;
        notifyChordChanged();
    };

    closedFormToggle.onClick = [this]
    {
        currentChord.closedForm = closedFormToggle.getToggleState();
        notifyChordChanged();
    };

    // The toggles act on mouse-down, like the chord buttons that sound on press.
    centeredToggle.setTriggeredOnMouseDown (true);
    closedFormToggle.setTriggeredOnMouseDown (true);

    setSize (300, getMinHeight());
}

DefaultChordView::~DefaultChordView() = default;

TextButtonWithMouseState* DefaultChordView::addChordButton (juce::OwnedArray<TextButtonWithMouseState>& group,
                                                            const juce::String& text, int radioGroup,
                                                            bool clickTogglesState, std::function<void()> press)
{
    // The group owns the button; the view only adds it as a child.
    auto* button = group.add (new TextButtonWithMouseState (text, {}));

    if (radioGroup != 0)
        button->setRadioGroupId (radioGroup);

    button->setClickingTogglesState (clickTogglesState);
    button->onPress = std::move (press);
    // Every chord button, tensions included, stops the audition on release, so a chord sounds only
    // while a button is held.
    button->onRelease = [this] { audition.stop(); };
    addAndMakeVisible (button);
    return button;
}

void DefaultChordView::pressRoot (int index)
{
    // The root number is derived from the name, so the two always agree.
    currentChord.rootName = BasicChord::names()[index];
    currentChord.rootNoteNo = BasicChord::rootNoteOf (currentChord.rootName);
    chordPressed();
}

void DefaultChordView::pressType (int index)
{
    // The index is the one captured when the button was built, so it is always within the table.
    const auto& type = chordTypeTable[(size_t) index];
    currentChord.typeName = type.first;
    currentChord.intervals = type.second;
    chordPressed();
}

void DefaultChordView::pressAlteredFifth (int index)
{
    auto* button = alteredFifthButtons[index];

    // The buttons don't toggle on click, so the current state is still the state from before this
    // press.
    if (button->getToggleState())
    {
        button->setToggleState (false, juce::dontSendNotification);
        currentChord.alteredFifth = 0;
    }
    else
    {
        // The radio group turns the other alteration off.
        button->setToggleState (true, juce::dontSendNotification);
        currentChord.alteredFifth = index == 0 ? -1 : 1;
    }

    chordPressed();
}

void DefaultChordView::pressTension (int index)
{
    currentChord.tensions[index] = tensionButtons[index]->getToggleState();
    chordPressed();
}

void DefaultChordView::chordPressed()
{
    // The notes are computed after the press handler has updated the chord, so the new chord
    // sounds.
    audition.start (currentChord.getFinalNotes());
    notifyChordChanged();
}

void DefaultChordView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}

void DefaultChordView::resized()
{
    auto area = getLocalBounds().reduced (margin);
    const int width = juce::jmax (0, area.getWidth());
    // Seven cells to a row: with a 300 wide view and a margin of 2 the area is 296 wide, and 296 /
    // 7 truncates to 42.
    const int cell = (int) ((float) width / 7.0f);

    // Buttons seven to a row, each row 22 high.
    auto placeInRows = [&area, cell] (juce::OwnedArray<TextButtonWithMouseState>& buttons)
    {
        juce::Rectangle<int> row;

        for (int i = 0; i < buttons.size(); ++i)
        {
            // A new row starts at every seventh button, so ten buttons would give a row of seven
            // and a row of three.
            if (i % 7 == 0)
                row = area.removeFromTop (22);

            buttons[i]->setBounds (row.removeFromLeft (cell));
        }
    };

    rootLabel.setBounds (area.removeFromTop (30));
    placeInRows (rootButtons);

    chordTypeLabel.setBounds (area.removeFromTop (30));
    placeInRows (typeButtons);

    auto labels = area.removeFromTop (30);
    // The label spans the three cells of the two alteration buttons and the gap after them; at 296
    // wide that is 126 pixels.
    alteredFifthLabel.setBounds (labels.removeFromLeft ((int) (3.0f * ((float) width / 7.0f))));
    tensionLabel.setBounds (labels);

    auto alterations = area.removeFromTop (22);
    for (auto* button : alteredFifthButtons)
        button->setBounds (alterations.removeFromLeft (cell));

    // One empty cell separates the alterations from the tensions: 2 + 1 + 4 fills the seven cells.
    alterations.removeFromLeft (cell);

    for (auto* button : tensionButtons)
        button->setBounds (alterations.removeFromLeft (cell));

    inversionLabel.setBounds (area.removeFromTop (30));

    auto editors = area.removeFromTop (22);
    inversionEditor.setBounds (editors.removeFromLeft ((int) (2.0f * (float) width / 7.0f)));

    const float toggleSlice = 3.0f * (float) width / 7.0f;
    auto centring = editors.removeFromLeft ((int) toggleSlice);
    // The toggle takes the right 80% of its slice, leaving a gap after the inversion editor; at
    // 296 wide the slice is 126 and the toggle 101.
    centeredToggle.setBounds (centring.removeFromRight ((int) (0.8f * toggleSlice)));

    centerNoteEditor.setBounds (editors.removeFromLeft ((int) (2.0f * (float) width / 7.0f)));

    area.removeFromTop (5);
    closedFormToggle.setBounds (area.removeFromTop (22));
}
