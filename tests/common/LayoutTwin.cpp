/*
 * Builds the program's main editor over a private document, device manager and recording backend,
 * sized to the program's window, and maps its components to window and screen coordinates. The
 * constructor creates backend, device manager, document and editor in that order, each one using
 * the one before it, and the destructor releases them in reverse. settle() follows every size
 * change, so posted updates and layout are done before any lookup. Note cells are found from the
 * piano roll's own geometry, clipped to what is visible.
 */
#include "common/LayoutTwin.h"

#include "editors/PianoRoll.h"
#include "editors/TrackPanel.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/TempelloDocument.h"
#include "standalone/DeviceManager.h"
#include "standalone/RecordingMidiBackend.h"

LayoutTwin::LayoutTwin (juce::Rectangle<int> windowOnScreen)
    : window (windowOnScreen)
{
    // The backend records into the temporary file that lives as long as the twin.
    backend = std::make_unique<RecordingMidiBackend> (recorderFile.getFile());
    devices = std::make_unique<DeviceManager> (nullptr, *backend);
    // Its timer is stopped at once, so no timer callback runs for the twin.
    devices->stopTimer();

    doc = std::make_unique<TempelloDocument> (false);
    // The document holds a raw pointer to the device manager, so the devices must outlive the
    // document. The destructor keeps that order.
    doc->deviceManager = devices.get();

    main = std::make_unique<TempelloMainComponent> (*doc);
    main->setSize (window.getWidth(), window.getHeight());
    settle();
}

LayoutTwin::~LayoutTwin()
{
    // Released in reverse order of construction: editor, then document, then devices, then
    // backend.
    main = nullptr;
    doc = nullptr;
    devices = nullptr;
    backend = nullptr;
}

void LayoutTwin::setWindowBounds (juce::Rectangle<int> windowOnScreen)
{
    window = windowOnScreen;
    main->setSize (window.getWidth(), window.getHeight());
    settle();
}

void LayoutTwin::settle()
{
    auto* mm = juce::MessageManager::getInstance();

    // Three rounds of a 5 ms dispatch followed by a re-layout. Updates that one layout pass posts
    // are handled and laid out in the next round.
    for (int i = 0; i < 3; ++i)
    {
        mm->runDispatchLoopUntil (5);
        main->resized();
    }
}

juce::Rectangle<int> LayoutTwin::windowBounds (const juce::Component& component) const
{
    // The editor's origin is the window content's top-left corner, so the editor's local
    // coordinates are window coordinates.
    return main->getLocalArea (&component, component.getLocalBounds());
}

juce::Rectangle<int> LayoutTwin::screenBounds (const juce::Component& component) const
{
    return windowBounds (component) + window.getPosition();
}

juce::Point<int> LayoutTwin::screenPoint (const juce::Component& component, juce::Point<int> local) const
{
    return main->getLocalPoint (&component, local) + window.getPosition();
}

juce::Point<int> LayoutTwin::screenCentre (const juce::Component& component) const
{
    return screenBounds (component).getCentre();
}

TrackPanel* LayoutTwin::trackPanel (int index) const
{
    auto* view = main->getPatternView();

    // With no pattern view, or an index out of range, the result is null rather than a failure.
    if (view == nullptr || ! juce::isPositiveAndBelow (index, (int) view->getTrackPanels().size()))
        return nullptr;

    return view->getTrackPanels()[(size_t) index].get();
}

std::optional<juce::Rectangle<int>> LayoutTwin::noteCellBoundsInWindow (int trackIndex, int noteNumber, double step) const
{
    auto* panel = trackPanel (trackIndex);

    if (panel == nullptr || panel->pianoRoll == nullptr)
        return std::nullopt;

    auto& roll = *panel->pianoRoll;
    const auto geometry = roll.getGeometry();

    // Only the first row showing noteNumber is used. If no row shows it, the note is out of view
    // and nothing is returned.
    for (int row = 0; row < geometry.numRows; ++row)
    {
        if (geometry.noteOfRow (row) != noteNumber)
            continue;

        const auto left = geometry.stepLeft ((float) step);
        const auto top = geometry.rowTop (row);
        const juce::Rectangle<float> cell ((float) left, top, geometry.stepWidth, geometry.rowHeight);
        // The cell is rounded outward to whole pixels, then clipped to the roll minus the key
        // column. For example, left 212.5 and width 20 become x 212 and width 21.
        const auto inRoll = cell.getSmallestIntegerContainer().getIntersection (roll.getLocalBounds().withTrimmedLeft ((int) geometry.keyWidth));

        // Under 4 visible pixels in either direction counts as not in view, so no click is aimed
        // at a sliver.
        if (inRoll.getWidth() < 4 || inRoll.getHeight() < 4)
            return std::nullopt;

        return main->getLocalArea (&roll, inRoll);
    }

    return std::nullopt;
}

std::optional<juce::Point<int>> LayoutTwin::noteCell (int trackIndex, int noteNumber, double step) const
{
    if (auto cell = noteCellBoundsInWindow (trackIndex, noteNumber, step))
        return cell->getCentre() + window.getPosition();

    return std::nullopt;
}

juce::Rectangle<int> LayoutTwin::dialogContentOnScreen (juce::Rectangle<int> dialogWindow, juce::Component& content,
                                                       bool resizable, bool cornerResizer)
{
    // A throwaway framework dialog that draws its own title bar. The caller keeps ownership of the
    // content.
    juce::DialogWindow frame ("twin", juce::Colours::black, true, false);
    frame.setUsingNativeTitleBar (false);
    frame.setResizable (resizable, cornerResizer);
    frame.setContentNonOwned (&content, false);
    // Sized at the dialog's full size at the origin, the frame lays the content out inside its
    // border and title bar.
    frame.setBounds (dialogWindow.withZeroOrigin());

    // The content's bounds are relative to the frame, so adding the dialog's screen position below
    // gives screen coordinates.
    const auto inside = content.getBounds();
    // The content is detached before the frame is destroyed, then keeps its laid-out size at the
    // origin.
    frame.clearContentComponent();
    content.setBounds (inside.withZeroOrigin());

    return inside + dialogWindow.getPosition();
}
