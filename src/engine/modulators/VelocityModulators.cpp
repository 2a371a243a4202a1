/*
 * Builds the four velocity modulators and moves their settings to and from XML. Export starts from
 * createCommonXml and adds each class's own atomic fields as attributes. Import checks the
 * element, reads the shared part with importCommonXml, then stores the fields one at a time.
 * HumanizeVelocity must refill its random table whenever its seed changes, because modulate reads
 * that table instead of drawing numbers.
 */
#include "engine/modulators/VelocityModulators.h"

using ModulatorXml::readInt;

//==============================================================================
GainVelocity::GainVelocity()
    : GenericModulator (-1.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
}

juce::XmlElement* GainVelocity::exportToXml() const
{
    // Only the shared attributes are saved, since modulate reads nothing of this class but
    // intensities[0].
    return createCommonXml();
}

void GainVelocity::importFromXml (juce::XmlElement* element)
{
    // jassert stops only debug builds; a release build returns and leaves the modulator as it was.
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
}

//==============================================================================
AccentModulator::AccentModulator()
    : GenericModulator (-1.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
}

juce::XmlElement* AccentModulator::exportToXml() const
{
    auto* element = createCommonXml();
    element->setAttribute ("interval", intervalA.load());
    element->setAttribute ("offset", offsetA.load());
    element->setAttribute ("interval2", intervalB.load());
    element->setAttribute ("offset2", offsetB.load());
    ModulatorXml::writeDouble (*element, "abmix", abMix.load());
    return element;
}

void AccentModulator::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    // These attribute names must match the ones exportToXml writes: grid A uses "interval" and
    // "offset", and grid B's names end in 2.
    intervalA.store (ModulatorXml::readSteps (*element, "interval", 0));
    offsetA.store (readInt (*element, "offset", 0));
    intervalB.store (ModulatorXml::readSteps (*element, "interval2", 3));
    offsetB.store (readInt (*element, "offset2", 0));
    abMix.store (ModulatorXml::readDouble (*element, "abmix", 1.0));
}

//==============================================================================
LargeFluctuationVelocity::LargeFluctuationVelocity (juce::XmlElement* element)
    : GenericModulator (-1.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
    if (element != nullptr)
        importFromXml (element);
}

juce::XmlElement* LargeFluctuationVelocity::exportToXml() const
{
    auto* element = createCommonXml();
    element->setAttribute ("functype", functionType.load());
    element->setAttribute ("interval", interval.load());
    element->setAttribute ("offset", offset.load());
    ModulatorXml::writeDouble (*element, "dutyratio", (double) dutyRatio.load());
    element->setAttribute ("constraint", constraint.load());
    return element;
}

void LargeFluctuationVelocity::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    functionType.store (readInt (*element, "functype", 1));
    interval.store (ModulatorXml::readSteps (*element, "interval", 16));
    offset.store (readInt (*element, "offset", 0));
    dutyRatio.store (ModulatorXml::readFloat (*element, "dutyratio", 0.5f));
    constraint.store (readInt (*element, "constraint", 1));
}

//==============================================================================
HumanizeVelocity::HumanizeVelocity()
    : GenericModulator (0.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
    // Built once from the initial seed, so modulate has entries to read before any import.
    regenerateRandomTable();
}

void HumanizeVelocity::regenerateRandomTable()
{
    // Reseeds `random` from seed and refills the table. Until this runs, modulate indexes the
    // table built from the earlier seed; only the index uses the new one.
    randomTable.regenerate (random, seed.load());
}

juce::XmlElement* HumanizeVelocity::exportToXml() const
{
    auto* element = createCommonXml();
    element->setAttribute ("seed", seed.load());
    return element;
}

void HumanizeVelocity::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    seed.store (readInt (*element, "seed", 0));
    // Runs after the seed is stored, because regenerateRandomTable reads the seed back.
    regenerateRandomTable();
}
