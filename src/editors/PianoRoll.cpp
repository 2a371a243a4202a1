/*
 * Edits and shows one track of a pattern as a piano roll, with a narrow column of view, fold and
 * detail-lane buttons at its right that write the track's flags and touch the document. It enrols
 * itself in document.pianoRolls and as a track listener, and undoes both when destroyed. Vertical
 * scroll lives in scrollY; horizontal scroll and zoom are shared through document.scrollX,
 * document.pixelsPerSixteenth and the main component's horizontal scroll bar. That bar is found
 * lazily and driven with asynchronous updates. A shared timer tick runs hint timing, playhead
 * following, edge scrolling during drags and repaints, and the scrolling steps rebuild
 * PianoRollGeometry from the current state.
 */
#include "editors/PianoRoll.h"
#include "widgets/SharedTimerTicks.h"

#include "editors/GridGeometry.h"
#include "model/Action.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "resources/EditorIcons.h"

#include <algorithm>
#include <cmath>

// Shared by every piano roll; the first constructor makes them, and they are kept for the rest of
// the program.
std::unique_ptr<juce::MouseCursor> PianoRoll::pencilCursor;
std::unique_ptr<juce::MouseCursor> PianoRoll::eraserCursor;

namespace
{
    std::unique_ptr<juce::MouseCursor> makeCursor (const unsigned char* png, int size, int hotX, int hotY)
    {
        // Decodes the embedded PNG bytes into an image and pairs it with the given hotspot.
        return std::make_unique<juce::MouseCursor> (juce::ImageFileFormat::loadFrom (png, (size_t) size), hotX, hotY);
    }

    float limitDelta (float delta) noexcept
    {
        // Keeps the sign but caps the size at 0.04, so one event changes a zoom factor of 1 + 5 *
        // delta by at most 20 percent. For example, 0.3 gives 0.04 and -0.01 stays -0.01.
        const float magnitude = std::min (0.04f, std::abs (delta));
        return delta < 0.0f ? -magnitude : (delta > 0.0f ? magnitude : 0.0f);
    }
}

PianoRoll::PianoRoll (TempelloDocument& doc, const std::shared_ptr<Pattern>& patternIn,
                      const std::shared_ptr<Track>& trackIn)
    : document (doc),
      pattern (patternIn),
      track (trackIn),
      foldButton ("Fold", EditorIcons::foldIconSVG, EditorIcons::foldIconSVGSize,
                  juce::Colour (gCommonBG), juce::Colour (0xFF808080), juce::Colours::white)
{
    // The destructor removes it again with the erase-remove idiom.
    document.pianoRolls.push_back (this);
    setWantsKeyboardFocus (true);

    viewSelector = std::make_unique<ViewSelectorButton>();
    // Row 0, the grid icon, stands for viewType true and row 1 for false.
    viewSelector->selectCell (0, track->viewType ? 0 : 1);
    viewSelector->onStateChanged = [this] (int, int, int row)
    {
        track->viewType = (row == 0);
        document.touch();
        repaint();
    };

    foldButton.setClickingTogglesState (true);
    foldButton.setTooltip ("Fold MIDI notes");
    foldButton.setToggleState (track->foldMidiNote, juce::dontSendNotification);
    foldButton.onClick = [this]
    {
        track->foldMidiNote = foldButton.getToggleState();
        // Folding changes which rows exist, so the view is re-centred on the notes.
        autoScrollToDecentPlace();
        document.touch();
        repaint();
    };

    setOpaque (true);

    // The button's state mirrors showDetailView: it is 1 when the detail lanes are shown.
    detailEditButton.setState (0, 0, track->showDetailView ? 1 : 0, false);
    detailEditButton.onStateChanged = [this] (int state, int, int)
    {
        track->showDetailView = (state == 1);
        repaint();

        // The optional callback runs after the flag is set, so it sees the new value.
        if (onDetailViewSwitched)
            onDetailViewSwitched();

        document.touch();
    };

    addAndMakeVisible (*viewSelector);
    addAndMakeVisible (foldButton);
    addAndMakeVisible (detailEditButton);

    // Paired with detach in the destructor.
    SharedTimerTicks::attach (*this, 10);

    if (pencilCursor == nullptr)
        pencilCursor = makeCursor (EditorIcons::pencilCursorPNG, EditorIcons::pencilCursorPNGSize, 0, 23);

    if (eraserCursor == nullptr)
        eraserCursor = makeCursor (EditorIcons::eraserCursorPNG, EditorIcons::eraserCursorPNGSize, 12, 23);

    // Added once every child exists; the destructor removes it before doing anything else.
    track->addListener (this);
}

PianoRoll::~PianoRoll()
{
    track->removeListener (this);
    SharedTimerTicks::detach (*this);

    auto& rolls = document.pianoRolls;
    // Removes every entry equal to this and keeps the other rolls in their order.
    rolls.erase (std::remove (rolls.begin(), rolls.end(), this), rolls.end());
}

juce::int64 PianoRoll::currentTimeMillis() const
{
    // timerCallback reads the clock only through this method.
    return juce::Time::currentTimeMillis();
}

PianoRollGeometry PianoRoll::getGeometry() const
{
    // Built fresh on every call from the track, the document's zoom and this roll's size and
    // scrollY, so it reflects a zoom change made just before.
    return PianoRollGeometry (*track, document, getWidth(), getHeight(), scrollY);
}

//==============================================================================
void PianoRoll::resized()
{
    // Every resize re-centres the notes, since the visible height may have changed.
    autoScrollToDecentPlace();

    const int w = getWidth();
    const int h = getHeight();
    // The buttons share a column 20 px wide at the right, or the whole width when the roll is
    // narrower; getIntersection trims each button to the component.
    const int column = std::min (w, 20);
    const int x = w - column;
    const auto bounds = getLocalBounds();

    detailEditButton.setBounds (juce::Rectangle<int> (x, h - 20, 20, 20).getIntersection (bounds));

    // From 82 px high, the selector takes the top 40 px and the fold button 42 to 62. Between 60
    // and 81 px the fold button is hidden, and below 60 px only the detail button at the bottom
    // remains. At 70 px, for example, the selector covers 0 to 40 and the detail button 50 to 70.
    if (h >= 82)
    {
        viewSelector->setBounds (juce::Rectangle<int> (x, 0, 20, 40).getIntersection (bounds));
        foldButton.setBounds (juce::Rectangle<int> (x, 42, 20, 20).getIntersection (bounds));
    }
    else if (h >= 60)
    {
        viewSelector->setBounds (juce::Rectangle<int> (x, 0, 20, std::min (40, h - 20)).getIntersection (bounds));
        foldButton.setBounds ({});
    }
    else
    {
        viewSelector->setBounds ({});
        foldButton.setBounds ({});
    }
}

void PianoRoll::onTrackInforUpdate (int updateFlags)
{
    // Set without notification, so the button's onClick, which would touch the document, does not
    // run.
    if ((updateFlags & Track::SettingsChanged) != 0)
        foldButton.setToggleState (track->foldMidiNote, juce::dontSendNotification);

    if ((updateFlags & (Track::NotesChanged | Track::ModulationChanged | Track::RangeChanged)) != 0)
        repaint();
}

void PianoRoll::autoScrollToDecentPlace()
{
    const auto geometry = getGeometry();
    const int numRows = geometry.numRows;

    if (numRows <= 0)
        return;

    // The mean offset of the notes from rangeStart picks the row to centre on.
    long long count = 0;
    double sum = 0.0;

    for (const auto& notes : track->stepNoteSets)
    {
        for (auto n : notes)
        {
            ++count;
            sum += n - geometry.rangeStart;
        }
    }

    double target;

    // Rows count down from the top, so offset o is row numRows - 1 - o. With no notes the
    // document's centre note is used, and a folded roll takes the middle row.
    if (count == 0)
        target = numRows - 1 - (document.centreNoteNo - geometry.rangeStart);
    else if (geometry.folded)
        target = (numRows - 1) / 2;
    else
        target = numRows - 1 - sum / (double) count;

    const double rowHeight = geometry.rowHeight;
    // Worked numbers: 60 rows from rangeStart 24, with notes 36 and 48, give mean offset 18 and
    // row 41. With 10 px rows and a 200 px view, wanted is 410 + 5 - 100 = 315 before it is
    // clamped to maxScrollY.
    const double wanted = target * rowHeight + rowHeight / 2.0 - getHeight() / 2.0;
    scrollY = (float) clampWithin (wanted, 0.0, (double) geometry.maxScrollY());
    repaint();
}

//==============================================================================
void PianoRoll::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    applyScrollAndZoom (e, wheel, true);
}

void PianoRoll::moveScrollBarTo (float start)
{
    // Listeners receive the change asynchronously; scrollX is not written here.
    if (horizontalScrollBar != nullptr)
        horizontalScrollBar->setCurrentRangeStart ((double) start, juce::sendNotificationAsync);
}

void PianoRoll::applyScrollAndZoom (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, bool vertical)
{
    const float x = (float) e.x;
    const float y = (float) e.y;
    const bool shift = e.mods.isShiftDown();

    float a = wheel.deltaY;
    float b = wheel.deltaX;

    // With Shift held and only a horizontal delta, the two deltas are swapped so that the
    // horizontal delta drives the Shift paths, which read a.
    if (wheel.deltaY == 0.0f && shift && wheel.deltaX != 0.0f)
        std::swap (a, b);

    if (e.mods.isCommandDown())
    {
        // While zooming, inertial events that follow a gesture are ignored.
        if (wheel.isInertial)
            return;

        const auto before = getGeometry();
        const float rowHeightBefore = before.rowHeight;
        const float beatWidthBefore = 4.0f * document.pixelsPerSixteenth;
        // The content point under the mouse, which is kept in place across the zoom.
        const float anchorX = document.scrollX + x;
        const float anchorY = scrollY + y;

        const float limitedA = limitDelta (a);
        const float limitedB = limitDelta (b);

        // Cmd with Shift zooms time from the vertical delta. Cmd alone zooms time from the
        // horizontal delta and, when vertical is set, the track's vertical zoom from the vertical
        // delta. Time zoom stays within 2 to 200 px per sixteenth and vertical zoom within 0.25 to
        // 2.
        if (shift)
        {
            document.pixelsPerSixteenth = clampWithin (document.pixelsPerSixteenth * (1.0f + 5.0f * limitedA), 2.0f, 200.0f);
        }
        else
        {
            document.pixelsPerSixteenth = clampWithin (document.pixelsPerSixteenth * (1.0f + 5.0f * limitedB), 2.0f, 200.0f);

            if (vertical)
                track->verticalZoom = (double) clampWithin ((float) ((1.0f + 5.0f * limitedA) * track->verticalZoom),
                                                        0.25f, 2.0f);
        }

        document.notifyListeners (DocInfoUpdateListener::ZoomChanged);

        const auto after = getGeometry();

        if (horizontalScrollBar != nullptr)
        {
            // The beat under the mouse is found with the old beat width, allowing for the 20 px
            // left margin and a half-pixel offset, and the new start puts the same beat under x.
            // With 10 px per sixteenth, scrollX 100 and x 60, anchorX 160 gives 3.5125 beats; at
            // 12 px per sixteenth the start becomes 48 * 3.5125 - 0.5 + 20 - 60 = 128.1.
            const float beats = (float) (((double) anchorX + 0.5 - 20.0) / (double) beatWidthBefore);
            const float start = (float) ((double) (4.0f * document.pixelsPerSixteenth * beats) - 0.5 + 20.0 - x);
            moveScrollBarTo (clampWithin (start, 0.0f, after.maxScrollX()));
        }

        // Scaling the content y by the new row height over the old one keeps the row under the
        // mouse in place.
        if (vertical)
            scrollY = clampWithin (anchorY / rowHeightBefore * after.rowHeight - y, 0.0f, after.maxScrollY());

        return;
    }

    const auto geometry = getGeometry();
    float newX;

    // Plain scrolling moves 100 px per unit of delta. With Shift the vertical delta scrolls
    // horizontally; otherwise each delta scrolls its own axis.
    if (shift)
    {
        newX = clampWithin (document.scrollX - 100.0f * a, 0.0f, geometry.maxScrollX());
    }
    else
    {
        newX = clampWithin (document.scrollX - 100.0f * b, 0.0f, geometry.maxScrollX());

        if (vertical)
            scrollY = clampWithin (scrollY - 100.0f * a, 0.0f, geometry.maxScrollY());
    }

    if (horizontalScrollBar == nullptr)
        return;

    // When the bar already stands at newX, as at either end, no scroll-bar change follows. Only
    // the repaint for scrollY happens, and following the playhead stays on.
    if (horizontalScrollBar->getCurrentRangeStart() == (double) newX)
    {
        repaint();
        return;
    }

    moveScrollBarTo (newX);
    // A manual horizontal scroll stops the view from following the playhead.
    document.autoScroll = false;
    document.notifyListeners (DocInfoUpdateListener::AutoScrollChanged);
}

//==============================================================================
void PianoRoll::findHorizontalScrollBar()
{
    // The editor root carries its class name as its component name; its common
    // horizontal scroll bar is its only horizontal scroll bar child.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        // Only the first ancestor with this name is searched; if it has no horizontal bar, the
        // search ends and is tried again on the next tick.
        if (parent->getName() != "TempelloMainComponent")
            continue;

        for (auto* child : parent->getChildren())
        {
            if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && ! bar->isVertical())
            {
                horizontalScrollBar = bar;
                return;
            }
        }

        return;
    }
}

void PianoRoll::timerCallback()
{
    // Retried on every tick while unset, since the roll may be built before it is placed under the
    // main component.
    if (horizontalScrollBar == nullptr)
        findHorizontalScrollBar();

    const auto now = currentTimeMillis();
    bool displayChanged = false;

    // A hint counts as shown within hintDurationMs of its time stamp. At most one of the two flags
    // changes per tick, because the index hint is checked only on ticks where the modulation hint
    // did not change.
    const bool stateShown = (now - track->modulationHintTime <= track->hintDurationMs);

    if (stateShown != track->modulationHintActive)
    {
        track->modulationHintActive = stateShown;
        displayChanged = true;
    }
    else
    {
        const bool indicatorShown = (now - track->indexHintTime <= track->hintDurationMs);

        if (indicatorShown != track->indexHintActive)
        {
            track->indexHintActive = indicatorShown;
            displayChanged = true;
        }
    }

    // The geometry is worked out only on the ticks that scroll: most ticks of most
    // piano rolls find nothing to do.
    if (document.transportState.load() != 0 && document.autoScroll)
    {
        bool valid = false;
        const double position = document.getPpq (valid);

        if (valid)
        {
            // px is the playhead's content position, with a beat counted as four sixteenths; sx is
            // its on-screen position after the 20 px margin and the half-pixel offset.
            const float px = 4.0f * document.pixelsPerSixteenth * (float) position;
            const double sx = (double) (px - document.scrollX) - 0.5 + 20.0;

            // When the playhead comes within 50 px of the right edge or goes off to the left, the
            // view jumps so that it sits 50 px from the left: a start of px - 0.5 + 20 - 50 gives
            // sx 50.
            if ((sx > getWidth() - 50 || sx < 0.0) && horizontalScrollBar != nullptr)
                moveScrollBarTo (clampWithin ((float) ((double) px - 0.5 + 20.0 - 50.0), 0.0f, getGeometry().maxScrollX()));
        }
    }

    if (isRubberBanding || track->isMoving || track->isResizing)
    {
        // During a rubber band, move or resize, each tick scrolls 1 px toward the mouse on each
        // axis where the mouse is outside the roll.
        const int dx = lastMousePosition.x > getWidth() ? 1 : (lastMousePosition.x < 0 ? -1 : 0);
        const int dy = lastMousePosition.y > getHeight() ? 1 : (lastMousePosition.y < 0 ? -1 : 0);

        // With the mouse inside the roll, the tick ends here and skips the playhead repaint below.
        if (dx == 0 && dy == 0)
            return;

        const auto geometry = getGeometry();
        const float scrollXBefore = document.scrollX;
        scrollY = clampWithin (scrollY + (float) dy, 0.0f, geometry.maxScrollY());

        if (horizontalScrollBar != nullptr)
            moveScrollBarTo (clampWithin (document.scrollX + (float) dx, 0.0f, geometry.maxScrollX()));

        // The drag point is rebuilt in content coordinates from the last mouse position, using the
        // scrollX read before the bar was asked to move and the scrollY already updated.
        dragCurrent = { (float) lastMousePosition.x + scrollXBefore - 20.0f, (float) lastMousePosition.y + scrollY };
        repaint();
        return;
    }

    // A backward jump of the time indicator or a change of hint repaints everything; otherwise
    // only the strip the indicator swept is repainted.
    if (document.timeIndicatorParameter.wentBackwards || displayChanged)
        repaint();
    else
        GridGeometry::repaintSweptStrip (*this, document.timeIndicatorParameter);
}

//==============================================================================
ViewSelectorButton::ViewSelectorButton()
    : ContiguousRadioButton (1, 2, 0, 0, 0.0f, false)
{
}

void ViewSelectorButton::drawSubButton (int state, bool, bool, bool, int, int row, juce::Graphics& g,
                                        const juce::Path& cellShape, const juce::Rectangle<float>& cell)
{
    // The clip to the cell shape is undone when saved goes out of scope at the end.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cellShape);

    // A checked cell is filled grey; the others take the button's background colour.
    g.setColour (state == 1 ? juce::Colour (0xFF808080) : backgroundColour);
    g.fillPath (cellShape);

    const juce::Colour lightGrey (0xFFD3D3D3);
    // The icon is the cell inset by 4 px on each side, with width and height never negative.
    const juce::Rectangle<float> icon (cell.getX() + 4.0f, cell.getY() + 4.0f,
                                       std::max (0.0f, cell.getWidth() - 8.0f),
                                       std::max (0.0f, cell.getHeight() - 8.0f));
    g.setColour (lightGrey);

    if (row == 0)
    {
        // A 2 x 2 grid: the step view.
        for (int k = 0; k <= 2; ++k)
        {
            // Lines are spaced by half the icon's width in both directions, which makes the grid
            // square. A 20 px cell gives a 12 px icon with lines at offsets 0, 6 and 12.
            const int y = (int) (icon.getY() + k * icon.getWidth() / 2.0f);
            const int left = (int) icon.getX();
            const int right = (int) (icon.getX() + icon.getWidth());

            if (right - left > 0)
                g.fillRect (left, y, right - left, 1);
        }

        for (int k = 0; k <= 2; ++k)
        {
            const int x = (int) (icon.getX() + k * icon.getWidth() / 2.0f);
            const int top = (int) icon.getY();
            const int bottom = (int) (icon.getY() + icon.getHeight());

            if (bottom - top > 0)
                g.fillRect (x, top, 1, bottom - top);
        }
    }
    else
    {
        // Two staggered bars: the piano-roll view.
        const float barWidth = std::min (icon.getWidth(), 0.8f * icon.getWidth());
        // Each bar is 80 percent of the icon's width and at most half that width tall; the second
        // bar sits at the right edge, below the first.
        const float barHeight = std::min (icon.getHeight(), icon.getWidth() / 2.0f);

        g.drawRect (juce::Rectangle<float> (icon.getX(), icon.getY() + 0.5f,
                                            barWidth, std::max (0.0f, barHeight - 1.0f)), 1.0f);
        g.drawRect (juce::Rectangle<float> (icon.getRight() - barWidth, icon.getY() + barHeight + 0.5f, barWidth,
                                            std::max (0.0f, std::min (icon.getHeight() - barHeight,
                                                                      icon.getWidth() / 2.0f) - 1.0f)), 1.0f);
    }

    // The cell outline is stroked last, over the icon.
    g.strokePath (cellShape, juce::PathStrokeType (1.0f));
}

DetailEditButton::DetailEditButton()
    : ConitguousButton (true, 1, 1, 0.0f)
{
}

void DetailEditButton::drawSubButton (int state, bool, bool, bool, int, int, juce::Graphics& g,
                                      const juce::Path& cellShape, const juce::Rectangle<float>& cell)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cellShape);

    g.setColour (backgroundColour);
    g.fillPath (cellShape);

    const auto inner = cell.reduced (4.0f);
    // The radius is 40 percent of the inset width, and halfSide is the radius times sin 60
    // degrees, so all three corners lie on a circle of that radius. A 20 px cell gives a radius of
    // 4.8 and a halfSide of about 4.16.
    const float radius = 0.4f * std::max (0.0f, cell.getWidth() - 8.0f);
    const auto centre = inner.getCentre();
    const float halfSide = radius * 0.8660254f;
    const float direction = state == 1 ? -1.0f : 1.0f;     // lanes shown: pointing up

    juce::Path triangle;
    // The tip sits one radius from the centre along direction, and the base half a radius to the
    // other side.
    triangle.addTriangle (centre.x, centre.y + direction * radius,
                          centre.x + halfSide, centre.y - direction * radius * 0.5f,
                          centre.x - halfSide, centre.y - direction * radius * 0.5f);

    g.setColour (juce::Colour (0xFFD3D3D3));
    g.fillPath (triangle);
    g.strokePath (cellShape, juce::PathStrokeType (1.0f));
}
