/*
 * Draws and edits the three step cycles of the cycle modulator, one row component per cycle, under
 * header buttons that share out the editor's height. Each row reads and writes the modulator's
 * value vector and start and end indexes through pointers, and recomputes its layout from
 * CycleRowGeometry on every event. A press picks a mode: a drawn value, a Shift drag, an
 * end-marker drag, or the right-click menu. Each change is framed by GestureBegin and GestureEnd,
 * and ValueChanged plus a state request go out in between. detach() nulls the pointers, and every
 * handler checks them before it touches the modulator.
 */
#include "moduleditors/CycleEditor.h"
#include "moduleditors/ModulatorMessages.h"
#include "resources/EditorIcons.h"

#include <cmath>

namespace
{
    const juce::Colour headerColour (0xFF404040);
    const juce::Colour areaColour (0xFF2A2A2A);
    const juce::Colour activeStepColour (0xFFFFFFFF);
    const juce::Colour inactiveStepColour (0xFF666666);
    // Half-transparent black laid over the steps from the end marker on, so steps outside the
    // cycle look dimmed.
    const juce::Colour afterEndShade (0x80000000);

    std::unique_ptr<juce::MouseCursor> makePencilCursor()
    {
        // Decoded here rather than through the framework's image cache: the cache's
        // timer would outlive the message thread of a plug-in that a host unloads.
        const auto image = juce::ImageFileFormat::loadFrom (EditorIcons::pencilCursorPNG, (size_t) EditorIcons::pencilCursorPNGSize);

        // If the embedded PNG fails to decode, the row falls back to the standard crosshair
        // instead of having no cursor.
        if (! image.isValid())
            return std::make_unique<juce::MouseCursor> (juce::MouseCursor::CrosshairCursor);

        return std::make_unique<juce::MouseCursor> (image, 0, 23);
    }
}

//==============================================================================
ArbitralDrawModulator::ModComp::ModComp (ArbitralDrawModulator& modulatorToEdit, ModulationType type,
                                         std::vector<double>& cycleValues, int& cycleStart, int& cycleEnd)
    : modulator (&modulatorToEdit),
      modulationType (type),
      values (&cycleValues),
      startIndex (&cycleStart),
      endIndex (&cycleEnd),
      pencilCursor (makePencilCursor())
{
    // paint() fills the whole bounds first, even when there are no steps, so declaring the row
    // opaque holds.
    setOpaque (true);
}

ArbitralDrawModulator::ModComp::~ModComp()
{
    // Hands the cursor back to the parent before the member that owns the pencil cursor is
    // destroyed after this body.
    setMouseCursor (juce::MouseCursor::ParentCursor);
}

// After this, numSteps() is 0 and each handler returns early, so paint shows only the background.
// A drag under way stops because dragMode is cleared.
void ArbitralDrawModulator::ModComp::detach() noexcept
{
    modulator = nullptr;
    values = nullptr;
    startIndex = nullptr;
    endIndex = nullptr;
    dragMode = noDrag;
    hoverIndex = -1;
}

// Rebuilt on each call from the current size and vector length, so a cycle that an undo resized is
// picked up at once.
CycleRowGeometry ArbitralDrawModulator::ModComp::geometry() const noexcept
{
    return { getWidth(), getHeight(), numSteps() };
}

void ArbitralDrawModulator::ModComp::send (ModulationStateChangeType change)
{
    if (modulator != nullptr)
        ModulatorMessages::sendStateChange (*modulator, modulationType, change);
}

void ArbitralDrawModulator::ModComp::sendIndexIndicator (int index, int end)
{
    if (modulator != nullptr)
        ModulatorMessages::sendIndexIndicator (*modulator, index, end);
}

//==============================================================================
void ArbitralDrawModulator::ModComp::mouseMove (const juce::MouseEvent& e)
{
    if (modulator == nullptr)
        return;

    // The header strip belongs to the end marker, so only the drawing area shows the pencil.
    if (e.position.y < (float) headerHeight)
        setMouseCursor (juce::MouseCursor::ParentCursor);
    else
        setMouseCursor (*pencilCursor);

    const auto step = geometry().stepAt (e.position.x);
    hoverIndex = (step >= 0 && step < numSteps()) ? step : -1;

    // Only the read-out changes: the document does not, so no edit message goes out.
    repaint();

    // The end goes along only for a step before it. With end 8, hovering step 5 sends (5, 8) and
    // step 10 sends (10, -1).
    if (hoverIndex >= 0)
        sendIndexIndicator (hoverIndex, *endIndex > hoverIndex ? *endIndex : -1);
}

void ArbitralDrawModulator::ModComp::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::ParentCursor);
    // Clearing the hover step removes the percent read-out on the next paint.
    hoverIndex = -1;
    repaint();
}

void ArbitralDrawModulator::ModComp::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a press that starts no gesture leaves mouseDrag and mouseUp doing nothing.
    dragMode = noDrag;

    const auto g = geometry();

    if (modulator == nullptr || ! g.hasSteps())
        return;

    const auto index = g.stepAt (e.position.x);
    const bool onStep = index >= 0 && index < g.numSteps;

    // The menu needs a step under the pointer, and it starts no gesture; each menu item frames its
    // own.
    if (e.mods.isPopupMenu())
    {
        if (onStep)
        {
            auto menu = createContextMenu (index);
            menu.setLookAndFeel (&getLookAndFeel());
            menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
        }

        return;
    }

    // The value and the step are fixed at the press. dragStep later adds the total vertical
    // movement since the press, so small moves do not pile up error.
    if (e.mods.isShiftDown())
    {
        if (! onStep)
            return;

        dragMode = relativeDrag;
        dragIndex = index;
        dragStartValue = (*values)[(size_t) index];
        send (ModulationStateChangeType::GestureBegin);
        return;
    }

    // The marker is grabbed within 10 px of the end's x, and only inside the header strip. The end
    // at the press is kept because draggedEnd works from it.
    if (std::abs (e.position.x - g.xOf (*endIndex)) < 10.0f && e.position.y < (float) headerHeight)
    {
        dragMode = endMarkerDrag;
        dragIndex = *endIndex;
        send (ModulationStateChangeType::GestureBegin);
        dragStep (e);
        return;
    }

    // The first dragStep writes the step under the press at once, so a plain click sets a value.
    if (e.position.y > (float) headerHeight)
    {
        dragMode = drawDrag;
        send (ModulationStateChangeType::GestureBegin);
        dragStep (e);
    }
}

void ArbitralDrawModulator::ModComp::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode != noDrag)
        dragStep (e);
}

void ArbitralDrawModulator::ModComp::dragStep (const juce::MouseEvent& e)
{
    const auto g = geometry();

    if (modulator == nullptr || ! g.hasSteps())
        return;

    // Read before the switch so the indicator uses the end as it stood before this event's change.
    const int end = *endIndex;

    switch (dragMode)
    {
        case endMarkerDrag:
        {
            *endIndex = CycleGeometry::draggedEnd (dragIndex, e.position.x - e.mouseDownPosition.x,
                                                   g.stepWidth, *startIndex, g.numSteps);
            setMouseCursor (juce::MouseCursor::ParentCursor);
            sendIndexIndicator (*endIndex - 1, *endIndex);
            break;
        }

        case relativeDrag:
        {
            // An undo during the drag may have shortened the cycle.
            if (dragIndex >= g.numSteps)
                return;

            (*values)[(size_t) dragIndex] = CycleGeometry::relativelyDraggedValue (dragStartValue,
                                                                                  e.position.y - e.mouseDownPosition.y,
                                                                                  g.drawHeight);
            hoverIndex = dragIndex;
            setMouseCursor (*pencilCursor);
            sendIndexIndicator (dragIndex, dragIndex < end ? end : -1);
            break;
        }

        case drawDrag:
        {
            const auto step = g.stepAt (e.position.x);

            // A pointer dragged past either side of the row writes nothing and sends no messages.
            if (step < 0 || step >= g.numSteps)
                return;

            (*values)[(size_t) step] = g.valueAt (e.position.y);
            hoverIndex = step;
            setMouseCursor (*pencilCursor);
            sendIndexIndicator (step, step < end ? end : -1);
            break;
        }

        default:
            return;
    }

    // Reached only by the three drag modes; the default case returned before any message.
    if (modulator != nullptr)
        ModulatorMessages::sendCurrentStateRequest (*modulator);

    send (ModulationStateChangeType::ValueChanged);
    repaint();
}

void ArbitralDrawModulator::ModComp::mouseUp (const juce::MouseEvent&)
{
    // Only a press that sent GestureBegin gets a matching GestureEnd, after the intensities are
    // recomputed.
    if (dragMode == noDrag)
        return;

    dragMode = noDrag;

    if (modulator == nullptr)
        return;

    modulator->updateIntensity();
    send (ModulationStateChangeType::GestureEnd);
}

//==============================================================================
juce::PopupMenu ArbitralDrawModulator::ModComp::createContextMenu (int step)
{
    // The menu is shown asynchronously and the row may be deleted before a choice is made, so each
    // item checks the SafePointer. The step is captured by value.
    juce::Component::SafePointer<ModComp> row (this);
    juce::PopupMenu menu;

    menu.addItem ("Clear", [row, step] { if (row != nullptr) row->clearStep (step); });
    menu.addItem ("Clear All", [row] { if (row != nullptr) row->clearAll(); });

    return menu;
}

// Clearing recomputes the intensities before the gesture ends, as a drag does, so the
// modulator button shows the new values at once.
void ArbitralDrawModulator::ModComp::clearStep (int step)
{
    // The step is checked again because the cycle may have shortened while the menu was open.
    if (modulator == nullptr || step < 0 || step >= numSteps())
        return;

    send (ModulationStateChangeType::GestureBegin);
    (*values)[(size_t) step] = 0.0;
    modulator->updateIntensity();
    send (ModulationStateChangeType::GestureEnd);
    repaint();
}

void ArbitralDrawModulator::ModComp::clearAll()
{
    if (modulator == nullptr || numSteps() == 0)
        return;

    send (ModulationStateChangeType::GestureBegin);
    std::fill (values->begin(), values->end(), 0.0);
    modulator->updateIntensity();
    send (ModulationStateChangeType::GestureEnd);
    repaint();
}

//==============================================================================
void ArbitralDrawModulator::ModComp::paint (juce::Graphics& g)
{
    g.fillAll (areaColour);

    const auto geo = geometry();

    if (! geo.hasSteps())
        return;

    const auto& steps = *values;
    const int end = *endIndex;
    // numSteps * stepWidth, which comes to the component's width since stepWidth is width /
    // numSteps.
    const float rowWidth = (float) geo.numSteps * geo.stepWidth;
    // The drawing area's top. With height 112, the header strip is 12, drawHeight 100, zeroY 62
    // and top 12.
    const float top = (float) geo.zeroY - (float) geo.drawHeight * 0.5f;
    const float drawHeight = (float) geo.drawHeight;
    const float halfHeight = drawHeight * 0.5f;
    const float endX = geo.xOf (end);

    g.setColour (headerColour);
    g.fillRect (0.0f, 0.0f, rowWidth, (float) headerHeight);

    g.setColour (areaColour);
    g.fillRect (0.0f, top, rowWidth, drawHeight);

    for (int i = 0; i < geo.numSteps; ++i)
    {
        const float x = geo.xOf (i);

        g.setColour (headerColour);
        g.fillRect (x, top, 1.0f, drawHeight);

        const auto value = steps[(size_t) i];
        const auto barHeight = (float) std::abs (value) * halfHeight;
        // One pixel is left free on each side of a bar; for steps under 2 px wide the width is 0.
        const auto barWidth = std::max (geo.stepWidth - 2.0f, 0.0f);

        g.setColour (i < end ? activeStepColour : inactiveStepColour);

        // Positive values rise from the zero line and negative ones hang below it. Value -0.5 with
        // halfHeight 50 fills 25 px under zeroY.
        if (value >= 0.0)
            g.fillRect (x + 1.0f, (float) geo.zeroY - barHeight, barWidth, barHeight);
        else
            g.fillRect (x + 1.0f, (float) geo.zeroY, barWidth, barHeight);
    }

    g.setColour (juce::Colours::white);
    g.fillRect (0.0f, (float) geo.zeroY, (float) getWidth(), 1.0f);

    // Covers from the end marker to the row's right edge; it is zero wide when the end is the last
    // step.
    g.setColour (afterEndShade);
    g.fillRect (endX, top, std::max (0.0f, rowWidth - endX), drawHeight);

    juce::Path marker;
    // A triangle in the header whose right edge sits on endX and whose tip points down to 2 px
    // above the drawing area.
    marker.addTriangle (endX - 10.0f, 0.0f, endX, 0.0f, endX, (float) (headerHeight - 2));
    g.setColour (juce::Colours::white);
    g.fillPath (marker);
    g.fillRect (endX, top, 1.0f, drawHeight);

    // The text keeps the white of the marker. It sits 10 px from the zero line on the side away
    // from the bar: below for values of 0 and above, above for negative ones.
    if (hoverIndex >= 0 && hoverIndex < geo.numSteps)
    {
        const auto value = steps[(size_t) hoverIndex];
        const auto text = juce::String (CycleGeometry::readOutPercent (value)) + "%";
        const auto centre = juce::Point<float> ((float) (hoverIndex + 0.5) * geo.stepWidth,
                                                (float) geo.zeroY + (value >= 0.0 ? 10.0f : -10.0f));

        g.setFont (10.0f);
        g.drawText (text, juce::Rectangle<float> (40.0f, 15.0f).withCentre (centre),
                    juce::Justification::centred, true);
    }
}

//==============================================================================
ArbitralDrawModulator::ArbitralDrawModulatorEditor::ArbitralDrawModulatorEditor (ArbitralDrawModulator* modulatorToEdit)
    : ModulatorComponent (modulatorToEdit, "Intensity"),
      cycleModulator (*modulatorToEdit),
      buttonLook (std::make_unique<ButtonWithLeftJustification>())
{
    for (auto* button : { &velocityButton, &timingButton, &durationButton })
        button->setTooltip ("Click to switch expand/shrink");

    auto& m = cycleModulator;
    // Each row holds references into the modulator's own cycle data, so edits land in the
    // modulator directly.
    velocityComp = std::make_unique<ModComp> (m, ModulationType::Velocity, m.velocityCycle, m.velocityStart, m.velocityEnd);
    timingComp = std::make_unique<ModComp> (m, ModulationType::Timing, m.timingCycle, m.timingStart, m.timingEnd);
    durationComp = std::make_unique<ModComp> (m, ModulationType::Duration, m.durationCycle, m.durationStart, m.durationEnd);

    addAndMakeVisible (*velocityComp);
    addAndMakeVisible (*timingComp);
    addAndMakeVisible (*durationComp);

    // buttonLook is declared after the buttons and so is destroyed before them; the destructor
    // resets each button's look-and-feel for that reason.
    for (auto* button : { &velocityButton, &timingButton, &durationButton })
        button->setLookAndFeel (buttonLook.get());

    velocityButton.onClick = [this] { toggleExpandedRow (0); };
    timingButton.onClick   = [this] { toggleExpandedRow (1); };
    durationButton.onClick = [this] { toggleExpandedRow (2); };

    addAndMakeVisible (velocityButton);
    addAndMakeVisible (timingButton);
    addAndMakeVisible (durationButton);

    reflectModulatorParam();
    setSize (400, 3 * (labelHeight + spacing) + 260);
}

ArbitralDrawModulator::ArbitralDrawModulatorEditor::~ArbitralDrawModulatorEditor()
{
    for (auto* button : { &velocityButton, &timingButton, &durationButton })
        button->setLookAndFeel (nullptr);
}

void ArbitralDrawModulator::ArbitralDrawModulatorEditor::toggleExpandedRow (int row)
{
    // Clicking the expanded row again returns all three rows to equal thirds.
    expandedRow = (expandedRow == row) ? -1 : row;
    resized();
}

void ArbitralDrawModulator::ArbitralDrawModulatorEditor::reflectModulatorParam()
{
    repaint();
}

void ArbitralDrawModulator::ArbitralDrawModulatorEditor::modulatorAbandoned (const Modulator* abandoned)
{
    // The rows are detached before the base class drops the modulator, so none of them reads its
    // vectors afterwards.
    if (abandoned == modulator)
    {
        velocityComp->detach();
        timingComp->detach();
        durationComp->detach();
    }

    ModulatorComponent::modulatorAbandoned (abandoned);
}

void ArbitralDrawModulator::ArbitralDrawModulatorEditor::resized()
{
    const int contentWidth = std::max (0, getWidth() - 20);
    const int contentHeight = std::max (0, getHeight() - 20);
    // With no row expanded each row gets a third. An expanded row takes all but two header
    // heights, leaving the others only their buttons.
    const int third = (int) (contentHeight / 3.0);
    const int big = contentHeight - 2 * labelHeight;

    int y = 10;
    int free = contentHeight;

    const std::pair<juce::TextButton*, ModComp*> rows[] = {
        { &velocityButton, velocityComp.get() },
        { &timingButton, timingComp.get() },
        { &durationButton, durationComp.get() }
    };

    for (int row = 0; row < 3; ++row)
    {
        auto h = expandedRow == -1 ? third : (expandedRow == row ? big : labelHeight);
        // Capped by the height still free, so rounding can never push a row past the bottom.
        h = std::max (0, std::min (h, free));

        const int buttonHeight = std::min (h, labelHeight);
        const int rest = h - buttonHeight;

        rows[row].first->setBounds (10, y, contentWidth, buttonHeight);
        // The row gets what is left below its button, less the spacing gap. A collapsed row, with
        // nothing left, gets height 0.
        rows[row].second->setBounds (10, y + buttonHeight, contentWidth, rest - std::min (spacing, rest));

        y += h;
        free -= h;
    }
}
