#pragma once

// The cycle modulator's editor: three rows (velocity, timing, duration), each a header
// button over a component on which the user draws the cycle's step values, drags its
// end step and clears values from a menu.

#include "engine/Modulator.h"
#include "moduleditors/CycleGeometry.h"
#include "moduleditors/ModulatorComponent.h"
#include "widgets/TempelloDefaultLaF.h"

#include <memory>
#include <vector>

class ArbitralDrawModulator::ModComp : public juce::Component
{
public:
    // type: what the row's messages carry (velocity, timing or duration).
    ModComp (ArbitralDrawModulator& modulatorToEdit, ModulationType type,
             std::vector<double>& cycleValues, int& cycleStart, int& cycleEnd);
    ~ModComp() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The modulator is being destroyed: from now on the row neither reads nor writes it. */
    void detach() noexcept;

    /** "Clear" (the value of one step) and "Clear All", as the right-click menu offers them. */
    juce::PopupMenu createContextMenu (int step);
    void clearStep (int step);
    void clearAll();

    enum DragMode { noDrag = 0, drawDrag = 1, relativeDrag = 2, endMarkerDrag = 3 };

    int getDragMode() const noexcept    { return dragMode; }
    int getHoverIndex() const noexcept  { return hoverIndex; }

private:
    CycleRowGeometry geometry() const noexcept;
    int numSteps() const noexcept       { return values != nullptr ? (int) values->size() : 0; }

    void send (ModulationStateChangeType change);
    void sendIndexIndicator (int index, int end);
    void dragStep (const juce::MouseEvent& e);

    ArbitralDrawModulator* modulator;
    ModulationType modulationType;
    std::vector<double>* values;
    int* startIndex;
    int* endIndex;
    int dragMode = noDrag;
    int dragIndex = 0;
    std::unique_ptr<juce::MouseCursor> pencilCursor;
    int headerHeight = 12;
    int hoverIndex = -1;
    double dragStartValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModComp)
};

class ArbitralDrawModulator::ArbitralDrawModulatorEditor : public ModulatorComponent
{
public:
    explicit ArbitralDrawModulatorEditor (ArbitralDrawModulator* modulatorToEdit);
    ~ArbitralDrawModulatorEditor() override;

    void reflectModulatorParam() override;
    void resized() override;
    void modulatorAbandoned (const Modulator* abandoned) override;

    // 0 velocity, 1 timing, 2 duration; -1 when the three rows share the height.
    int getExpandedRow() const noexcept     { return expandedRow; }

    std::unique_ptr<ModComp> velocityComp, timingComp, durationComp;
    juce::TextButton velocityButton { "Velocity" }, timingButton { "Timing" }, durationButton { "Duration" };

private:
    void toggleExpandedRow (int row);

    int expandedRow = -1;
    ArbitralDrawModulator& cycleModulator;
    std::unique_ptr<ButtonWithLeftJustification> buttonLook;
};
