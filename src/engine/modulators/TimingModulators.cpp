/*
 * Builds, saves and loads the four timing modifiers. Shift keeps only the common attributes; Swing
 * and Transform add their step settings, and Humanize adds a seed from which it rebuilds its
 * random table. Every importer returns on a null element and reads the common attributes before
 * its own.
 */
#include "engine/modulators/TimingModulators.h"

using ModulatorXml::readInt;

//==============================================================================
ShiftModulator::ShiftModulator()
    : GenericModulator (-1.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
}

juce::XmlElement* ShiftModulator::exportToXml() const
{
    return createCommonXml();
}

void ShiftModulator::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
}

//==============================================================================
SwingModulator::SwingModulator()
    : GenericModulator (-1.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
}

juce::XmlElement* SwingModulator::exportToXml() const
{
    auto* element = createCommonXml();
    // Saved as given; the lower bound of 1 is applied only when modulate() reads it.
    element->setAttribute ("interval", interval.load());
    element->setAttribute ("applytolowintv", applyToLowerInterval.load() ? 1 : 0);
    return element;
}

void SwingModulator::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    // The fallback is 0, not the member's starting 2; modulate() treats any interval below 1 as 1.
    interval.store (ModulatorXml::readSteps (*element, "interval", 0));
    applyToLowerInterval.store (element->getBoolAttribute ("applytolowintv", false));
}

//==============================================================================
HumanizeTiming::HumanizeTiming()
    : GenericModulator (0.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
    // Built here so modulate() can index the table before any import sets a seed.
    regenerateRandomTable();
}

void HumanizeTiming::regenerateRandomTable()
{
    randomTable.regenerate (random, seed.load());
}

juce::XmlElement* HumanizeTiming::exportToXml() const
{
    auto* element = createCommonXml();
    element->setAttribute ("seed", seed.load());
    element->setAttribute ("noteindependent", noteIndependent.load() ? 1 : 0);
    return element;
}

void HumanizeTiming::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    // Stored before the rebuild below, so the table follows the new seed.
    seed.store (readInt (*element, "seed", 0));
    regenerateRandomTable();
    noteIndependent.store (element->getBoolAttribute ("noteindependent", false));
}

//==============================================================================
LargeFluctuationTiming::LargeFluctuationTiming (juce::XmlElement* element)
    : GenericModulator (-1.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
    if (element != nullptr)
        importFromXml (element);
}

juce::XmlElement* LargeFluctuationTiming::exportToXml() const
{
    auto* element = createCommonXml();
    element->setAttribute ("interval", interval.load());
    element->setAttribute ("offset", offset.load());
    // Written as a double but read back as a float, so extra precision is dropped on load.
    ModulatorXml::writeDouble (*element, "dutyratio", (double) dutyRatio.load());
    element->setAttribute ("functype", functionType.load());
    element->setAttribute ("snap", snap.load());
    element->setAttribute ("constraint", constraint.load());
    return element;
}

void LargeFluctuationTiming::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    // Each fallback matches its member's initial value, so a missing attribute reads as a new
    // modifier's setting; snap -1 means no snapping.
    interval.store (ModulatorXml::readSteps (*element, "interval", 16));
    offset.store (readInt (*element, "offset", 0));
    dutyRatio.store (ModulatorXml::readFloat (*element, "dutyratio", 0.5f));
    functionType.store (readInt (*element, "functype", 1));
    snap.store (readInt (*element, "snap", -1));
    constraint.store (readInt (*element, "constraint", 1));
}
