/*
 * Builds a modulator object from the type name stored in a saved file and, when an XML element is
 * given, fills it from that element. The caller owns the raw pointer it gets back. Several types
 * accept two names, so files that use either spelling still load. An unknown name throws a string
 * literal rather than an exception object.
 */
#include "engine/Modulator.h"

#include <memory>

GenericModulator* ModulatorFactory::createModulator (const juce::String& typeName, juce::XmlElement* element)
{
    // Holding the new object in a unique_ptr while importFromXml runs means it is deleted, not
    // leaked, if the import throws.
    std::unique_ptr<GenericModulator> modulator;

    // Compared exactly and with case; the older names stay readable for old files.
    if (typeName == "ShiftModulator")
        modulator = std::make_unique<ShiftModulator>();
    else if (typeName == "SwingModulator")
        modulator = std::make_unique<SwingModulator>();
    else if (typeName == "HumanizeTiming")
        modulator = std::make_unique<HumanizeTiming>();
    else if (typeName == "AccentModulator")
        modulator = std::make_unique<AccentModulator>();
    else if (typeName == "HumanizeVelocity")
        modulator = std::make_unique<HumanizeVelocity>();
    else if (typeName == "VolumeVelocity" || typeName == "GainVelocity")
        modulator = std::make_unique<GainVelocity>();
    else if (typeName == "LargeFluctuationTiming" || typeName == "TransformationTiming")
        modulator = std::make_unique<LargeFluctuationTiming>();
    else if (typeName == "LargeFluctuationVelocity" || typeName == "TransformationVelocity")
        modulator = std::make_unique<LargeFluctuationVelocity>();
    else if (typeName == "Strum" || typeName == "Strumming")
        modulator = std::make_unique<StrummingTiming>();
    else if (typeName == "Cycle" || typeName == "Arbitral")
        modulator = std::make_unique<ArbitralDrawModulator>();
    else if (typeName == "Gate")
        modulator = std::make_unique<ProbabilityGate>();
    else
        throw "Invalid modulator detected";

    // With a null element the modulator keeps its constructor defaults.
    if (element != nullptr)
        modulator->importFromXml (element);

    // Ownership passes to the caller, who must delete the modulator.
    return modulator.release();
}
