/*
 * Turns the bar's controls into edits of the document's selected pattern, each pushed to the
 * action manager as one undo step. The four track-list edits (remove, duplicate, separate,
 * separate by pitch) all run through editTrackList, which holds the track lock only while the
 * vector is changed, then marks the document modified, sends TrackListChanged and pushes the
 * edit's ActionGroup. The edits that add tracks first ask mayAddCopiesOfSelectedTracks whether the
 * document may grow by the size of the copies. onDocInfoUpdate returns early whenever
 * postUnlessOnMessageThread reports true. The two hand-drawn icon buttons share prepareIconButton
 * for their background and stroke colour.
 */
#include "mainwindow/PatternUpperBar.h"

#include "mainwindow/ChordInputWindow.h"
#include "mainwindow/MessageThreadNotification.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/Action.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/TrackLock.h"
#include "resources/BarIcons.h"
#include "widgets/Palette.h"

#include <functional>
#include <mutex>
#include <vector>

namespace
{
    using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

    // Fully transparent colour, passed to the SVG buttons and to the edit-tool strip's colour set.
    const juce::Colour transparent (0x00000000);

    // Shared builder for the separate-by-pitch, chord and auto-scroll buttons, so all three get
    // the same two transparent colours and white.
    SVGButton makeIconButton (const char* name, const juce::MemoryBlock& icon)
    {
        return SVGButton (name, icon.getData(), (int) icon.getSize(), transparent, transparent, juce::Colours::white);
    }

    ContiguousSVGRadioButton::SVGSet toolIcon (const juce::MemoryBlock& icon)
    {
        // The same sizing numbers for each of the three edit-tool icons.
        return { icon.getData(), (int) icon.getSize(), 0.6f, 5.0f, 5.0f };
    }

    // The background and the icon colour that both icon buttons share.
    juce::Colour prepareIconButton (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
    {
        // The background colour is picked by toggle state, so a toggled-on button paints with
        // buttonOnColourId.
        const auto on = button.getToggleState();
        button.getLookAndFeel().drawButtonBackground (g, button,
                                                      button.findColour (on ? juce::TextButton::buttonOnColourId
                                                                            : juce::TextButton::buttonColourId),
                                                      highlighted, down);

        const auto text = button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
        // A disabled button strokes at half the alpha: white becomes white at alpha 0.5.
        return text.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    }

    // The uuid of the track after `index`, or "end".
    juce::String nextUuid (const Pattern& pattern, size_t index)
    {
        // With three tracks, index 1 gives the uuid of tracks[2] and index 2 gives "end". The
        // actions record this as the position to reinsert the track before.
        return index + 1 < pattern.tracks.size() ? pattern.tracks[index + 1]->uuid : juce::String ("end");
    }

    // A copy of the track at that index, named as a copy, placed right after it.
    std::shared_ptr<Track> insertCopyAfter (std::vector<std::shared_ptr<Track>>& tracks, size_t index)
    {
        std::shared_ptr<Track> copy = tracks[index]->clone();
        copy->setName ("Copied " + copy->name);
        // Every later track moves up by one, so callers must step over the copy at index + 1.
        tracks.insert (tracks.begin() + (std::ptrdiff_t) index + 1, copy);
        return copy;
    }
}

//==============================================================================
DuplicateButton::DuplicateButton() : juce::TextButton ("Duplicate") {}
DuplicateButton::~DuplicateButton() = default;

void DuplicateButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (prepareIconButton (g, *this, highlighted, down));

    // A 6 px margin on each side: a 30 x 30 button gives w = h = 18.
    const auto w = (float) juce::jmax (0, getWidth() - 12);
    const auto h = (float) juce::jmax (0, getHeight() - 12);
    const auto a = juce::jmin (w, 0.75f * w);
    // The box height is three quarters of the width, capped at h. For w = h = 18, a = b = 13.5.
    const auto b = juce::jmin (h, 0.75f * w);

    g.drawRoundedRectangle (6.0f, 6.0f, a, b, 2.0f, 1.0f);
    // The second box sits in the far corner: for the example it is at (10.5, 10.5), overlapping
    // the first box at (6, 6).
    g.drawRoundedRectangle (w + 6.0f - a, h + 6.0f - b, a, b, 2.0f, 1.0f);
}

SeparateButton::SeparateButton() : juce::TextButton ("Separate") {}
SeparateButton::~SeparateButton() = default;

void SeparateButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (prepareIconButton (g, *this, highlighted, down));

    // A 5 px margin here. For a 30 x 30 button: w = h = 20, t = 9, h1 = 9, w1 = 14, x1 = 11, h2 =
    // 9, y2 = 16.
    const auto w = (float) juce::jmax (0, getWidth() - 10);
    const auto h = (float) juce::jmax (0, getHeight() - 10);
    const auto t = 0.5f * h - 1.0f;
    const auto h1 = juce::jmin (h, t);
    const auto w1 = juce::jmin (w, 0.7f * w);
    const auto x1 = w + 5.0f - w1;
    const auto h2 = juce::jmin (h - h1, t);
    const auto y2 = (h - h1) + (h1 + 5.0f) - h2;

    // Too small a button leaves no room for the boxes, only for the fork.
    if (h1 > 0.0f && h2 > 0.0f)
    {
        // In the example the boxes are at (11, 5) and (11, 16), each 14 x 9.
        g.drawRoundedRectangle (x1, 5.0f, w1, h1, 1.0f, 1.0f);
        g.drawRoundedRectangle (x1, y2, w1, h2, 1.0f, 1.0f);
    }

    // Both fork lines start at the left middle (5, 15) and end at the centre of each box's left
    // edge: (11, 9.5) and (11, 20.5). For a 12 px tall button, h1 is 0, so only the lines are
    // drawn.
    g.drawLine (5.0f, 0.5f * h + 5.0f, x1, 0.5f * h1 + 5.0f, 1.0f);
    g.drawLine (5.0f, 0.5f * h + 5.0f, x1, 0.5f * h2 + y2, 1.0f);
}

//==============================================================================
PatternUpperBar::PatternUpperBar (TempelloDocument& doc)
    : document (doc),
      lengthBox (std::make_unique<IntegerValueComboBox> (4, 64, juce::String(), " beats")),
      addButton (std::make_unique<juce::TextButton> ("+")),
      removeButton (std::make_unique<juce::TextButton> ("-")),
      separateByPitchButton (makeIconButton ("Separate by pitch", BarIcons::separateByPitchIconSVG())),
      editToolButtons (3, 1,
                       { toolIcon (BarIcons::pointerIconSVG()), toolIcon (BarIcons::penIconSVG()),
                         toolIcon (BarIcons::eraseIconSVG()) },
                       0, 0, 5.0f, false,
                       { transparent, juce::Colours::grey, juce::Colours::white, juce::Colours::white }),
      chordButton (makeIconButton ("Chord", BarIcons::chordIconSVG())),
      autoScrollButton (makeIconButton ("Auto Scroll", BarIcons::autoScrollXIconSVG()))
{
    // Paired with removeListener in the destructor, so the document never calls into a destroyed
    // bar.
    document.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> {
             lengthBox.get(), addButton.get(), removeButton.get(), &duplicateButton, &separateButton,
             &separateByPitchButton, &editToolButtons, &chordButton, &autoScrollButton })
        addAndMakeVisible (child);

    autoScrollButton.setClickingTogglesState (true);
    autoScrollButton.setTooltip ("Enable auto scrolling in piano roll");
    // The first state comes from the document. dontSendNotification keeps this from firing
    // onClick.
    autoScrollButton.setToggleState (document.autoScroll, juce::dontSendNotification);

    // The button writes to the document, and onDocInfoUpdate writes back with
    // dontSendNotification, so the two never bounce updates back and forth.
    autoScrollButton.onClick = [this] { document.autoScroll = autoScrollButton.getToggleState(); };
    chordButton.onClick = [this] { showChordWindow(); };
    chordButton.setTooltip ("Chord window");

    editToolButtons.tooltipProvider = [] (int col, int) -> juce::String
    {
        switch (col)
        {
            case 0:  return "Select";
            case 1:  return "Edit";
            case 2:  return "Erase";
            default: return {};
        }
    };

    // Only state 1 in columns 0 to 2 sets the tool. The column index is the tool number, in the
    // tooltip order: 0 select, 1 edit, 2 erase.
    editToolButtons.onStateChanged = [this] (int state, int col, int)
    {
        if (state == 1 && col >= 0 && col <= 2)
            document.editTool = col;
    };

    lengthBox->setEditableText (true);

    // Preset lengths are added with false. showSelectedPatternLength passes true for the pattern's
    // own length, which may be outside the list, such as 12.
    for (auto beats : { 4, 8, 16, 32, 64 })
        lengthBox->addIfNotThereFromValue (beats, false);

    showSelectedPatternLength();
    lengthBox->onValueChanged = [this] (const int& beats) { setPatternLength (beats); };

    addButton->onClick = [this] { addTrack(); };
    removeButton->onClick = [this] { removeSelectedTracks(); };
    duplicateButton.onClick = [this] { duplicateSelectedTracks(); };
    separateButton.onClick = [this] { separateSelectedNotes(); };
    separateByPitchButton.onClick = [this] { separateByPitch(); };

    addButton->setTooltip ("Add track");
    removeButton->setTooltip ("Remove selected track");
    duplicateButton.setTooltip ("Duplicate selected track");
    separateButton.setTooltip ("Separate selected track by selection");
    separateByPitchButton.setTooltip ("Separate selected track by pitch");
    lengthBox->setTooltip ("Length of the sequence");
}

PatternUpperBar::~PatternUpperBar()
{
    // Undoes the registration made in the constructor.
    document.removeListener (this);
}

//==============================================================================
void PatternUpperBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
    g.setColour (juce::Colour (gCommonBG).brighter (0.1f));
    // A slightly brighter line along the bottom edge separates the bar from what lies below.
    g.drawLine (0.0f, (float) getHeight(), (float) getWidth(), (float) getHeight(), 1.0f);
}

void PatternUpperBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    int x = 0;

    // A slot of the given width from x on, cut to what is left of the bar.
    const auto slot = [w, h] (int left, int width)
    {
        left = juce::jmin (left, w);
        return juce::Rectangle<int> (left, 0, juce::jlimit (0, w - left, width), h);
    };

    const auto place = [&] (juce::Component& c, int width, int inset)
    {
        c.setBounds (slot (x, width).reduced (inset));
        // x never passes w, so later slots get zero width instead of negative bounds.
        x = juce::jmin (w, x + width);
    };

    // For w = 200 and h = 30: the length box takes 0 to 90, add 90 to 120, remove 120 to 150,
    // duplicate 150 to 180, and separate is cut to 180 to 200.
    place (*lengthBox, juce::jmin (w, 90), 2);
    place (*addButton, h, 2);
    place (*removeButton, h, 2);

    for (auto* button : std::initializer_list<juce::Component*> { &duplicateButton, &separateButton, &separateByPitchButton })
    {
        // In shrink mode these three buttons get empty bounds and do not advance x.
        if (document.shrinkModCtrl)
            button->setBounds (0, 0, 0, 0);
        else
            place (*button, h, 2);
    }

    // The tool strip lines up with the track-header column plus a 20 px gap, wherever the left
    // group ended. In the narrow setting it starts at 154.
    x = juce::jmin (w, document.shrinkModCtrl ? narrowHeaderWidth : wideHeaderWidth);
    x = juce::jmin (w, x + 20);
    // Three square cells, less 8 px.
    place (editToolButtons, 3 * h - 8, 2);
    x = juce::jmin (w, x + 5);
    place (chordButton, h, 3);
    x = juce::jmin (w, x + 5);
    place (autoScrollButton, h, 3);
}

//==============================================================================
void PatternUpperBar::onDocInfoUpdate (UpdateCategory category)
{
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    // A bit test, so one notification can carry several categories.
    if ((category & (PatternSelectionChanged | PatternPropertiesChanged)) != 0)
        showSelectedPatternLength();

    if ((category & AutoScrollChanged) != 0)
        autoScrollButton.setToggleState (document.autoScroll, juce::dontSendNotification);
}

void PatternUpperBar::showSelectedPatternLength()
{
    // With no selected pattern, the box keeps whatever it showed.
    if (auto pattern = document.selectedPattern)
        lengthBox->addIfNotThereFromValue ((int) pattern->numBeats, true);
}

//==============================================================================
void PatternUpperBar::setPatternLength (int numBeats)
{
    auto pattern = document.selectedPattern;

    if (pattern == nullptr)
        return;

    // The snapshot must be taken before setLength changes the pattern, because the undo action
    // needs both states.
    std::unique_ptr<juce::XmlElement> before (pattern->exportToXML());

    // Refused when the document would grow too large to open again: the box
    // shows the length the pattern kept.
    if (! pattern->setLength (numBeats))
    {
        // No action is pushed. Only the box is reset to the kept length.
        showSelectedPatternLength();
        return;
    }

    std::unique_ptr<juce::XmlElement> after (pattern->exportToXML());
    // Undo and redo restore whole-pattern XML, found again by the pattern's uuid.
    document.actionManager.push (new NonRecoverablePatternChangeAction (document, std::move (before), std::move (after),
                                                                        pattern->uuid));
}

void PatternUpperBar::addTrack()
{
    auto pattern = document.selectedPattern;

    if (pattern == nullptr)
        return;

    const auto [uuid, position] = pattern->addTrack ({});

    // The new track is looked up by the returned uuid. If it is not found, no action is pushed.
    if (auto track = pattern->getTrackByUuid (uuid))
        document.actionManager.push (new TrackAdditionAction (document, pattern->uuid, *track, position));
}

void PatternUpperBar::editTrackList (const std::function<void (Pattern&, std::vector<std::shared_ptr<Track>>&, ActionGroup&)>& edit)
{
    auto pattern = document.selectedPattern;

    if (pattern == nullptr)
        return;

    // The group is pushed even when the edit adds nothing to it.
    auto group = std::make_unique<ActionGroup>();
    {
        // The lock covers only the edit itself. touch, notifyListeners and push run after it is
        // released.
        const ScopedTrackLock lock (trackLock);
        edit (*pattern, pattern->tracks, *group);
    }

    document.touch (true);
    document.notifyListeners (TrackListChanged);
    // release hands ownership of the group to the action manager.
    document.actionManager.push (group.release());
}

bool PatternUpperBar::mayAddCopiesOfSelectedTracks (bool onePerPitch, const juce::String& refusal)
{
    auto pattern = document.selectedPattern;

    // True with no pattern. editTrackList then does nothing either.
    if (pattern == nullptr)
        return true;

    // A copy of each selected track, notes and all (they exist side by side while
    // the notes are shared out), or an empty copy for each pitch but the highest.
    DocumentSize growth;

    for (const auto& track : pattern->tracks)
    {
        if (! track->selected)
            continue;

        if (! onePerPitch)
            growth += documentbudget::sizeOf (*track);
        else if (track->trackNoteSet.size() > 1)
            growth += documentbudget::sizeOfTrackWithoutNotes (*track) * (juce::int64) (track->trackNoteSet.size() - 1);
    }

    return document.mayGrow (growth, refusal);
}

void PatternUpperBar::removeSelectedTracks()
{
    std::vector<std::shared_ptr<Track>> removed;

    editTrackList ([this, &removed] (Pattern& pattern, std::vector<std::shared_ptr<Track>>& tracks, ActionGroup& group)
    {
        for (size_t i = 0; i < tracks.size();)
        {
            // After an erase the next track slides into index i, so i only advances past
            // unselected tracks.
            if (! tracks[i]->selected)
            {
                ++i;
                continue;
            }

            // The position is taken before the erase, so undo can put the track back before its
            // old successor.
            group.add (new TrackRemovalAction (document, pattern.uuid, *tracks[i], nextUuid (pattern, i)));
            // Keeps the removed tracks alive until after the lock is released.
            removed.push_back (tracks[i]);
            tracks.erase (tracks.begin() + (std::ptrdiff_t) i);
        }

        // The next block ends what the removed tracks still have sounding, and
        // forgets them before they are freed.
        if (! removed.empty())
            document.tracksMayHaveLeft();
    });

    // Taken apart outside the lock, so the real-time side never waits for it.
    removed.clear();
}

void PatternUpperBar::duplicateSelectedTracks()
{
    if (! mayAddCopiesOfSelectedTracks (false, "The selected tracks can not be duplicated."))
        return;

    editTrackList ([this] (Pattern& pattern, std::vector<std::shared_ptr<Track>>& tracks, ActionGroup& group)
    {
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& source = *tracks[i];

            if (! source.selected)
                continue;

            // Taken before the insert, so it is the uuid of the track that follows the copy once
            // the copy is placed.
            const auto position = nextUuid (pattern, i);
            const auto copy = insertCopyAfter (tracks, i);
            group.add (new TrackAdditionAction (document, pattern.uuid, *copy, position));
            source.selected = false;
            // Together with the loop's ++i, this steps over the copy. For A(sel), B, C(sel) the
            // result is A, Copied A, B, C, Copied C.
            ++i;    // never visit the copy
        }
    });
}

void PatternUpperBar::separateSelectedNotes()
{
    if (! mayAddCopiesOfSelectedTracks (false, "The selected tracks can not be separated."))
        return;

    editTrackList ([this] (Pattern& pattern, std::vector<std::shared_ptr<Track>>& tracks, ActionGroup& group)
    {
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& source = *tracks[i];

            if (! source.selected)
                continue;

            const auto position = nextUuid (pattern, i);
            const auto copy = insertCopyAfter (tracks, i);

            // Brackets the source's note changes with before and after states, for one
            // content-change undo.
            auto change = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern.uuid);
            change->registerPreAction (&source);
            source.selected = false;

            // The source gives up, and the copy keeps, the same cells: every note
            // whose selected flag is set, wherever it lies (also outside the
            // track's note range, where the per-step note sets do not look).
            for (int step = 0; step < source.getNumSteps(); ++step)
            {
                for (int note = 0; note < Track::numNoteNumbers; ++note)
                {
                    const auto& cell = source.grid[(size_t) step][(size_t) note];

                    if (! cell.exists)
                        continue;

                    if (cell.core.selected)
                        source.delNote (step, note, true);
                    else
                        copy->delNote (step, note, true);
                }
            }

            change->registerPostAction (&source);
            group.add (change.release());
            // The content change is added before the addition, so the group records the source
            // edit first.
            group.add (new TrackAdditionAction (document, pattern.uuid, *copy, position));
            ++i;    // continue after the copy
        }
    });
}

void PatternUpperBar::separateByPitch()
{
    if (! mayAddCopiesOfSelectedTracks (true, "The selected tracks can not be separated by pitch."))
        return;

    editTrackList ([this] (Pattern& pattern, std::vector<std::shared_ptr<Track>>& tracks, ActionGroup& group)
    {
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& source = *tracks[i];

            if (! source.selected || source.trackNoteSet.size() < 2)
                continue;

            auto change = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern.uuid);
            change->registerPreAction (&source);

            // Highest pitch first, so pitches[0] is the one the source keeps.
            const std::vector<int> pitches (source.trackNoteSet.rbegin(), source.trackNoteSet.rend());
            // The template each split track is built from.
            std::unique_ptr<juce::XmlElement> emptyTrack (source.exportToXML (true));
            std::vector<std::shared_ptr<Track>> split;

            // The highest pitch stays; each lower one moves into a track of its own.
            for (size_t p = 1; p < pitches.size(); ++p)
            {
                const auto pitch = pitches[p];
                auto track = std::make_shared<Track> (document, &pattern, emptyTrack.get());
                // A fresh uuid, so each split track is distinct from the source whose XML it came
                // from.
                track->uuid = juce::Uuid().toString();

                for (int step = 0; step < source.getNumSteps(); ++step)
                {
                    const auto& cell = source.grid[(size_t) step][(size_t) pitch];

                    if (! cell.exists)
                        continue;

                    // Notes are set without modulation. Modulation is applied once per track after
                    // the loop.
                    track->setNoteWOApplyModulation (step, pitch, cell.core);
                    source.delNote (step, pitch, false);
                }

                track->applyAllModulation (true);
                split.push_back (std::move (track));
            }

            change->registerPostAction (&source);
            group.add (change.release());

            for (auto& track : split)
            {
                // Taken after the previous insert and ++i, so each position is the source's
                // original successor, which follows the new track.
                const auto position = nextUuid (pattern, i);
                // The vector is pattern.tracks itself. For source pitches {60, 64, 67}, the order
                // becomes source (67), then 64, then 60.
                tracks.insert (tracks.begin() + (std::ptrdiff_t) i + 1, track);
                group.add (new TrackAdditionAction (document, pattern.uuid, *track, position));
                ++i;
            }
        }
    });
}

//==============================================================================
void PatternUpperBar::showChordWindow()
{
    auto* root = findParentComponentOfClass<TempelloMainComponent>();

    // Nothing happens when the bar is not inside a main component or that component has no chord
    // window.
    if (root == nullptr || root->chordWindow == nullptr)
        return;

    auto& window = *root->chordWindow;
    // Centred using half of the root's width and height.
    window.setCentrePosition (root->getWidth() / 2, root->getHeight() / 2);
    window.setVisible (true);
    window.setAlwaysOnTop (true);
    // Always-on-top and toFront keep the chord window above the main window after it is shown.
    window.toFront (true);
}
