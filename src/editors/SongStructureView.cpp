/*
 * Draws the song lane (a beat ruler, one block per song entry, a hint for an empty song) and turns
 * mouse, wheel and drag-and-drop input into song edits. The scroll offset in pixels lives in the
 * external scroll bar, whose range resized sets, and the zoom lives in document.songPixelsPerBeat;
 * every conversion goes through songgeometry with those two values. A press records its button and
 * y, dragMove then sets insertIndex and places the indicator, and the release or drop hands
 * insertIndex to songedits. Document and song notifications arriving off the message thread are
 * re-posted to it.
 */
#include "editors/SongStructureView.h"

#include "editors/SongEdits.h"
#include "editors/SongGeometry.h"
#include "mainwindow/MessageThreadNotification.h"
#include "mainwindow/ShortcutKey.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "widgets/MenuItems.h"
#include "widgets/Palette.h"

#include <cmath>
#include <iterator>

namespace
{
    constexpr float rulerNumberFontHeight = 10.0f;
}

SongStructureView::SongStructureView (TempelloDocument& doc, juce::ScrollBar& bar)
    : document (doc), scrollBar (&bar), playCursor (*this, doc)
{
    playCursor.startTimer (TimeIndicatorInSong::intervalMs);

    document.addListener (this);
    document.song->addListener (this);

    // Hidden until a drag shows it.
    addChildComponent (insertIndicator);
    scrollBar->addListener (this);
    setOpaque (true);

    addAndMakeVisible (playCursor);
    // toFront(false) raises the cursor without taking the keyboard focus.
    playCursor.toFront (false);

    // The song keys reach the song view through the lane, which takes the
    // keyboard focus when it is clicked.
    setWantsKeyboardFocus (true);

    // Sets the scroll range for the current song length before the first paint.
    songInfoUpdated();
}

// Listeners come off in reverse order; the scroll bar and the document are dereferenced here, so
// both must still exist.
SongStructureView::~SongStructureView()
{
    scrollBar->removeListener (this);
    document.song->removeListener (this);
    document.removeListener (this);
}

//==============================================================================
double SongStructureView::pixelsPerBeat() const
{
    return document.songPixelsPerBeat;
}

double SongStructureView::scrollStart() const
{
    // The bar's limits run from 0 to the total width in pixels, so its range start is the scroll
    // offset in pixels.
    return scrollBar->getCurrentRangeStart();
}

int SongStructureView::originX() const
{
    return songgeometry::originX (scrollStart());
}

std::vector<double> SongStructureView::entryLengths() const
{
    std::vector<double> lengths;
    lengths.reserve (document.song->entries.size());

    // A block without a pattern counts 0 beats, as in paint and in moveSelectedEntry's relayout.
    for (const auto& entry : document.song->entries)
        lengths.push_back (entry.pattern != nullptr ? (double) entry.pattern->numBeats : 0.0);

    return lengths;
}

void SongStructureView::setScrollStart (double start)
{
    // The range moves at once; only scrollBarMoved's repaint comes later.
    scrollBar->setCurrentRangeStart (start, juce::sendNotificationAsync);
}

//==============================================================================
void SongStructureView::songInfoUpdated()
{
    // A host's state restore reads the song on its own thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The lambda holds messageThreadSelf, and nothing runs if getComponent yields null by
        // then.
        juce::MessageManager::callAsync ([view = messageThreadSelf]
        {
            if (auto* v = view.getComponent())
                v->songInfoUpdated();
        });
        return;
    }

    repaint();
    // resized recomputes the scroll range, which depends on the song's total length.
    resized();
}

void SongStructureView::onDocInfoUpdate (UpdateCategory category)
{
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    // A pattern's name or length changed.
    if ((category & PatternPropertiesChanged) != 0)
        repaint();
}

void SongStructureView::scrollBarMoved (juce::ScrollBar*, double)
{
    repaint();
}

void SongStructureView::resized()
{
    const auto total = songgeometry::totalWidth (document.song->totalLength, pixelsPerBeat());
    const auto visible = songgeometry::visibleWidth (getWidth());

    // With 16 beats at 10 px and a 300 px view, total is 360 and visible 290, so the start is kept
    // within [0, 70]; no notification goes to scrollBarMoved.
    scrollBar->setRangeLimits (0.0, total, juce::dontSendNotification);
    scrollBar->setCurrentRange (songgeometry::clampScrollStart (scrollStart(), total, visible), visible,
                                juce::dontSendNotification);

    insertIndicator.setSize (PatternInsertIndicator::width, getHeight());
    playCursor.setSize (1, getHeight());
}

//==============================================================================
void SongStructureView::paint (juce::Graphics& g)
{
    using namespace songgeometry;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto px = pixelsPerBeat();
    const auto origin = originX();
    const auto& song = *document.song;

    g.fillAll (juce::Colour (gCommonBG));

    const auto clip = g.getClipBounds();
    const auto span = beatSpan (clip.getX(), clip.getRight(), origin, px);

    g.setColour (juce::Colour (gCommonBG).brighter (0.05f));
    // The lighter lane background starts at beat 0, so the margin left of it keeps the plain
    // colour.
    g.fillRect (origin, rulerHeight, width, height - rulerHeight);

    // The ruler: ticks, longer every 8 beats, and beat numbers.
    const auto tickEvery = 1 << tickExponent (px);
    const auto numberEvery = 1 << numberExponent (px);

    g.setColour (juce::Colours::white);
    g.setFont (rulerNumberFontHeight);

    for (int i = span.first; i <= span.last; ++i)
    {
        const auto x = (float) ((double) i * px + (double) origin);

        // Stops once a tick lies more than one beat past the right edge.
        if (! (x < (float) ((double) width + px)))
            break;

        // Ticks every 8 beats start at y 10, the rest at 15; all end at the ruler's bottom.
        if (i % tickEvery == 0)
            g.drawLine (x, i % 8 == 0 ? 10.0f : 15.0f, x, (float) rulerHeight, 1.0f);

        // Labels are one-based, so beat 0 is numbered 1, centred in a 20 px box on its tick.
        if (i % numberEvery == 0)
            g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int) std::trunc (x - 10.0f), 1, 20, 5),
                        juce::Justification::centred, true);
    }

    g.setFont (juce::Font());

    // As a negated comparison, it also shows the hint for a zero, negative or NaN length.
    if (! (song.totalLength > 0.0))
    {
        g.setColour (juce::Colours::white);
        g.drawText (emptySongHint, juce::Rectangle<int> (0, rulerHeight, width, height - rulerHeight),
                    juce::Justification::centred, true);
        return;
    }

    const auto selectedFrame = juce::Colours::white;
    const auto frame = juce::Colour (gCommonBGHighlighted).darker (0.4f);

    for (const auto& entry : song.entries)
    {
        const auto length = entry.pattern != nullptr ? (double) entry.pattern->numBeats : 0.0;

        // Blocks wholly outside the repainted beat span are skipped.
        if (entry.start > (double) span.last || entry.start + length < (double) span.first)
            continue;

        // An entry at beat 4 with 10 px per beat and origin 10 starts at x 50.
        const juce::Rectangle<float> block ((float) (entry.start * px + (double) origin), (float) rulerHeight,
                                            (float) (length * px), (float) (height - rulerHeight));

        g.setColour (juce::Colour (gCommonBGHighlighted));
        g.fillRect (block);
        g.setColour (entry.selected ? selectedFrame : frame);
        g.drawRect (block, 1.0f);

        g.setColour (juce::Colours::white);
        g.drawText (entry.pattern != nullptr ? entry.pattern->name : juce::String(), block,
                    juce::Justification::centred, true);
    }
}

//==============================================================================
void SongStructureView::mouseDown (const juce::MouseEvent& e)
{
    // Recorded before any early return, so mouseDrag and mouseUp see this press even in pattern
    // mode or on the ruler.
    mouseDownY = e.y;
    pressedWithLeftButton = e.mods.isLeftButtonDown();
    pressedWithRightButton = e.mods.isRightButtonDown();

    auto& song = *document.song;

    if (document.patternMode.load())
        return;

    // Beats from the click's x: at x 50, with no scroll and 10 px per beat, origin 10 gives beat
    // 4.
    const auto position = (double) (e.x - originX()) / pixelsPerBeat();

    // The ruler strip moves playback there, unsnapped; past the song's end it
    // goes to the end, and in an empty song to its start.
    if (e.y < songgeometry::rulerHeight)
    {
        songedits::locate (document, position);
        return;
    }

    // Clicks outside [0, totalLength] beats leave the selection as it is.
    if (song.entries.empty() || position < 0.0 || position > song.totalLength)
        return;

    std::vector<double> starts;
    starts.reserve (song.entries.size());

    for (const auto& entry : song.entries)
        starts.push_back (entry.start);

    const auto index = songgeometry::entryAt (position, starts, entryLengths());

    // Only a click exactly at the song's end hits no block.
    if (index < 0)
        return;

    const auto& entry = *std::next (song.entries.begin(), index);
    const auto instance = entry.instanceUuid;
    const auto pattern = entry.pattern;

    // Both the song's entry selection and the document's pattern selection follow the click.
    song.select (instance);
    document.selectPattern (pattern);
}

void SongStructureView::mouseDrag (const juce::MouseEvent& e)
{
    // A press on the ruler never shows the insert marker; the float position is truncated to whole
    // pixels.
    if (mouseDownY >= songgeometry::rulerHeight)
        dragMove ({ (int) std::trunc (e.position.x), (int) std::trunc (e.position.y) });
}

void SongStructureView::mouseUp (const juce::MouseEvent&)
{
    // Only a left press below the ruler that was dragged to a landing point moves the entry;
    // without a drag insertIndex stays -1.
    if (pressedWithLeftButton && mouseDownY >= songgeometry::rulerHeight && insertIndex >= 0)
        songedits::moveSelectedEntry (document, insertIndex);

    // Also after another button's drag: the marker never stays behind.
    insertIndex = -1;
    insertIndicator.setVisible (false);

    // The menu opens after the marker is hidden, and withDeletionCheck drops it if the view goes
    // away.
    if (pressedWithRightButton)
        createMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this));
}

juce::PopupMenu SongStructureView::createMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    auto& keys = ShortcueKeyManager::getInstance();
    // The items capture the document's address, not the view.
    auto* doc = &document;

    menu.addItem (getMenuItemWithShoftCutKey ("Delete",
                                              keys.getShortcutKeyString (ShortcueKeyManager::songView,
                                                                         ShortcueKeyManager::deleteSelected),
                                              [doc] { songedits::removeSelectedEntries (*doc); }));
    menu.addItem (getMenuItemWithShoftCutKey ("Duplicate",
                                              keys.getShortcutKeyString (ShortcueKeyManager::songView,
                                                                         ShortcueKeyManager::repeat),
                                              [doc] { songedits::duplicateSelectedEntries (*doc); }));
    return menu;
}

void SongStructureView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    using namespace songgeometry;

    const bool shift = e.mods.isShiftDown();
    auto primary = (double) wheel.deltaY;
    auto secondary = (double) wheel.deltaX;

    // With Shift, a purely horizontal delta is swapped in as primary, so Shift scrolls with either
    // wheel axis; without Shift only deltaX scrolls.
    if (shift && wheel.deltaY == 0.0f && wheel.deltaX != 0.0f)
        std::swap (primary, secondary);

    if (! e.mods.isCommandDown())
    {
        // A delta of 0.1 lowers the scroll start by 10 px, toward the song's start.
        setScrollStart (scrollStart() - 100.0 * (shift ? primary : secondary));
    }
    else
    {
        // Momentum events don't zoom.
        if (wheel.isInertial)
            return;

        const auto step = limitWheelStep (secondary);
        // This small scroll shifts the origin that the beat under the mouse is measured from
        // below.
        setScrollStart (scrollStart() - 100.0 * step);

        const auto oldZoom = pixelsPerBeat();
        const auto beat = (double) (e.x - originX()) / oldZoom;
        const auto zoom = zoomAfterStep (oldZoom, shift ? limitWheelStep (primary) : step);
        document.songPixelsPerBeat = zoom;

        // The beat under the mouse stays under the mouse.
        const auto total = totalWidth (document.song->totalLength, zoom);
        const auto visible = visibleWidth (getWidth());
        // Solves origin + beat * zoom = e.x: at 10 px, no scroll and x 110, beat 10 at zoom 12
        // needs start 120 - 110 + 10 = 20, which puts beat 10 at -10 + 120 = 110.
        const auto start = clampScrollStart ((double) (float) beat * zoom - (double) e.x + (double) leftMargin,
                                             total, visible);

        scrollBar->setRangeLimits (0.0, total, juce::dontSendNotification);
        scrollBar->setCurrentRange (start, visible, juce::dontSendNotification);
    }

    // resized clamps the range again against the new total width.
    resized();
    repaint();
}

//==============================================================================
bool SongStructureView::isInterestedInDragSource (const SourceDetails&)
{
    // Any drag is accepted; dropPattern rejects descriptions that name no pattern.
    return true;
}

void SongStructureView::itemDragEnter (const SourceDetails&)
{
    // Raised above the play cursor.
    insertIndicator.toFront (false);
    insertIndicator.setVisible (true);
}

void SongStructureView::itemDragMove (const SourceDetails& details)
{
    dragMove (details.localPosition);
}

void SongStructureView::itemDragExit (const SourceDetails&)
{
    insertIndex = -1;
    insertIndicator.setVisible (false);
}

void SongStructureView::itemDropped (const SourceDetails& details)
{
    // Without a drag move insertIndex is -1, which dropPattern treats as the end.
    songedits::dropPattern (document, details.description.toString(), insertIndex);
    insertIndex = -1;
    insertIndicator.setVisible (false);
}

void SongStructureView::dragMove (juce::Point<int> point)
{
    // The marker is centred on the chosen block boundary, half-way down the view.
    const auto landing = songgeometry::insertPointFor (point.x, entryLengths(), pixelsPerBeat(), scrollStart());
    insertIndex = landing.index;

    insertIndicator.setVisible (true);
    insertIndicator.setCentrePosition ((int) std::trunc (landing.edgeX), (int) std::trunc ((float) getHeight() * 0.5f));
}
