/*
 * Builds the guitar voicing chooser from a chord database that is read once per process into
 * shared static tables. It shows one radio row of root buttons, one of chord-type buttons and five
 * position cells. Each press sets the current root, chord type or position.
 * solveInconsistentParameter then repairs the other choices, takeVoicing copies the chosen voicing
 * into currentChord, and auditionChoice sounds it and tells the owner. resized hides the chord
 * types the current root lacks, so the layout follows the root.
 */
#include "moduleditors/GuitarChordView.h"

#include "resources/GuitarChordData.h"
#include "widgets/Palette.h"

GuitarChordTable GuitarChordView::chordlist;
std::vector<juce::String> GuitarChordView::suffixlist;
bool GuitarChordView::databaseLoaded = false;

// The flag is set before the read, so a database that fails to read is not tried again by later
// choosers, which then share the empty tables.
void GuitarChordView::loadDatabaseOnce()
{
    if (databaseLoaded)
        return;

    databaseLoaded = true;
    GuitarChordDatabase::load (GuitarChordData::temp1, (size_t) GuitarChordData::temp1Size, chordlist, suffixlist);
}

// A two-level lookup, root then chord type. The pointer goes into the shared table, which only the
// first load writes, so it stays valid while the chooser lives.
const std::vector<GuitarChord>* GuitarChordView::findVoicings (const juce::String& root, const juce::String& suffix)
{
    const auto table = chordlist.find (root);

    if (table == chordlist.end())
        return nullptr;

    const auto voicings = table->second.find (suffix);
    return voicings != table->second.end() ? &voicings->second : nullptr;
}

bool GuitarChordView::hasChordType (const juce::String& root, const juce::String& suffix)
{
    return findVoicings (root, suffix) != nullptr;
}

GuitarChordView::GuitarChordView (TempelloDocument& doc)
    : document (doc),
      audition (*this, doc)
{
    // Must come before the chord-type buttons are made, as there is one button per entry of
    // suffixlist, in first-appearance order.
    loadDatabaseOnce();

    for (auto* label : { &rootLabel, &chordTypeLabel, &positionLabel })
        addAndMakeVisible (label);

    // Every root name gets a button even when the database has no entry for it; such a root then
    // shows no chord-type buttons.
    for (const auto& root : BasicChord::names())
        addChoiceButton (rootButtons, root, 1, [this, root] { chooseRoot (root); });

    for (const auto& suffix : suffixlist)
        addChoiceButton (suffixButtons, suffix, 2, [this, suffix] { chooseSuffix (suffix); });

    addAndMakeVisible (positionButtons);
    positionButtons.onCellPressed = [this] (int col, int) { choosePosition (col); };
    // Releasing a position cell ends the audition its press began.
    positionButtons.onCellReleased = [this] (int, int) { audition.stop(); };

    // With the full database "C" has "M" and nothing changes here; a damaged one
    // may lack it, and the chooser then starts on what the root has.
    solveInconsistentParameter (0);
    // Runs after the repair, so currentChord is the voicing of the repaired choice: C, its chord
    // type, position 0.
    takeVoicing();

    // The initial choices are lit without notification, so building the chooser neither fires
    // onClick nor sounds anything.
    for (auto* button : rootButtons)
        if (button->getButtonText() == currentRoot)
            button->setToggleState (true, juce::dontSendNotification);

    for (auto* button : suffixButtons)
        if (button->getButtonText() == currentSuffix)
            button->setToggleState (true, juce::dontSendNotification);

    // setSize also triggers the first resized, which lays out the buttons made above.
    setSize (300, getMinHeight());
}

GuitarChordView::~GuitarChordView() = default;

TextButtonWithMouseState* GuitarChordView::addChoiceButton (juce::OwnedArray<TextButtonWithMouseState>& group,
                                                            const juce::String& text, int radioGroup,
                                                            std::function<void()> choose)
{
    auto* button = group.add (new TextButtonWithMouseState (text, {}));
    // Roots use radio group 1 and chord types group 2, so lighting a button turns off only the
    // others in its own row.
    button->setRadioGroupId (radioGroup);
    button->setClickingTogglesState (true);
    button->setLookAndFeel (&captionLook);

    // A press lights the button, and the radio group turns the lit one off with a
    // click message of its own: only the button that ends up lit makes the choice.
    button->onClick = [button, choose = std::move (choose)]
    {
        if (button->getToggleState())
            choose();
    };

    // The framework reports every change of the button's state: pointer over,
    // press, release and, while the button is still held, its new toggle state.
    // The audition lasts while the button is held and ends with any other state.
    button->onStateChange = [this, button]
    {
        if (button->getState() != juce::Button::buttonDown)
            audition.stop();
    };
    addAndMakeVisible (button);
    return button;
}

int GuitarChordView::voicingCount() const
{
    const auto* voicings = findVoicings (currentRoot, currentSuffix);
    return voicings != nullptr ? (int) voicings->size() : 0;
}

// A position beyond the voicings, or a root or chord type the database lacks, leaves an empty
// voicing with no notes.
void GuitarChordView::takeVoicing()
{
    const auto* voicings = findVoicings (currentRoot, currentSuffix);

    if (voicings != nullptr && currentPosition >= 0 && currentPosition < (int) voicings->size())
        currentChord = (*voicings)[(size_t) currentPosition];
    else
        currentChord = GuitarChord();
}

void GuitarChordView::solveInconsistentParameter (int changed)
{
    if (changed != 0 && changed != 1)
        return;

    if (changed == 0 && ! hasChordType (currentRoot, currentSuffix))
    {
        // The first chord-type button the root has; with the full database that is
        // the first button of all, "M", which every root has.
        for (auto* button : suffixButtons)
        {
            if (hasChordType (currentRoot, button->getButtonText()))
            {
                button->setToggleState (true, juce::dontSendNotification);
                currentSuffix = button->getButtonText();
                break;
            }
        }
    }

    // Example: a chord type with 3 voicings while the fifth cell (index 4) is chosen sends the
    // cell and position back to 0, enables cells 0 to 2 and disables 3 and 4. With 0 voicings the
    // position also goes to 0 and every cell is disabled.
    const int count = voicingCount();

    if (currentPosition >= count)
    {
        positionButtons.selectCell (0, 0);
        currentPosition = 0;
    }

    for (int i = 0; i < positionButtons.cols; ++i)
    {
        const bool enable = i < count;

        // Repaints only when a cell's enabled state really changes.
        if (positionButtons.enabled[(size_t) i] != enable)
        {
            positionButtons.enabled[(size_t) i] = enable;
            positionButtons.repaint();
        }
    }
}

// resized is called because which chord-type buttons are shown depends on the root.
void GuitarChordView::chooseRoot (const juce::String& root)
{
    currentRoot = root;
    solveInconsistentParameter (0);
    takeVoicing();
    auditionChoice();
    resized();
}

void GuitarChordView::chooseSuffix (const juce::String& suffix)
{
    currentSuffix = suffix;
    solveInconsistentParameter (1);
    takeVoicing();
    auditionChoice();
    resized();
}

void GuitarChordView::choosePosition (int position)
{
    // No resized here: the layout does not depend on the position.
    currentPosition = position;
    takeVoicing();
    auditionChoice();
}

void GuitarChordView::auditionChoice()
{
    if (audition.start (currentChord.getFinalNotes()))
        notifyChordChanged();
}

void GuitarChordView::CaptionLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    constexpr int indent = 2;
    constexpr float squeeze = 0.85f;        // the narrowest a caption is drawn, against its natural width

    const auto text = button.getButtonText();
    // The caption may use the button's width less 2 pixels on each side.
    const int width = button.getWidth() - 2 * indent;

    if (width <= 0 || text.isEmpty())
        return;

    auto font = getTextButtonFont (button, button.getHeight());
    const auto natural = font.getStringWidthFloat (text);

    // Example: a caption 60 wide at the natural font, in a space of 40, still needs 51 at the 0.85
    // squeeze. The height is therefore scaled by 40 / 51, about 0.78, never below 8, and
    // drawFittedText may squeeze it horizontally down to 0.85 to fit the rest.
    if (natural * squeeze > (float) width)
        font = font.withHeight (juce::jmax (8.0f, font.getHeight() * (float) width / (natural * squeeze)));

    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (text, indent, 0, width, button.getHeight(), juce::Justification::centred, 1, squeeze);
}

void GuitarChordView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}

void GuitarChordView::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // Example: the default width 300 less a 2-pixel margin each side leaves 296, so each button is
    // 42 wide and a row of seven uses 294.
    const int buttonWidth = (int) ((float) juce::jmax (0, area.getWidth()) / 7.0f);

    // Seven buttons to a row, each row 22 high; only the buttons placed count.
    auto placeInRows = [&area, buttonWidth] (juce::OwnedArray<TextButtonWithMouseState>& buttons,
                                             const std::function<bool (const juce::String&)>& shown)
    {
        juce::Rectangle<int> row;
        int placed = 0;

        for (auto* button : buttons)
        {
            if (! shown (button->getButtonText()))
            {
                // A hidden button keeps its place in the radio group but gets zero bounds, so it
                // neither shows nor takes clicks.
                button->setBounds (0, 0, 0, 0);
                continue;
            }

            // The first shown button and every seventh after it open a new row, so 21 roots fill
            // three rows.
            if (placed % 7 == 0)
                row = area.removeFromTop (22);

            button->setBounds (row.removeFromLeft (buttonWidth));
            ++placed;
        }
    };

    rootLabel.setBounds (area.removeFromTop (30));
    placeInRows (rootButtons, [] (const juce::String&) { return true; });

    chordTypeLabel.setBounds (area.removeFromTop (30));
    placeInRows (suffixButtons, [this] (const juce::String& suffix) { return hasChordType (currentRoot, suffix); });

    // The position area is 30 for the caption and 22 for the five cells.
    auto positions = area.removeFromTop (52);
    positionLabel.setBounds (positions.removeFromTop (30));
    positionButtons.setBounds (positions);
}
