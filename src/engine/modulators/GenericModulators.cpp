/*
 * Builds, saves and loads the Strum, Cycle and Gate modifiers. Each XML constructor runs the
 * default constructor first and imports only when it gets a non-null element. Each import reads
 * the common attributes before its own and ends by refreshing derived state: the intensities for
 * Strum and Cycle, and the random table for Gate. That way the derived state never lags behind the
 * stored settings. Cycles are written with their range and size, and are read back with the size
 * capped and the range clamped into the cycle.
 */
#include "engine/modulators/GenericModulators.h"

#include <algorithm>
#include <cmath>

using ModulatorXml::readInt;

//==============================================================================
StrummingTiming::StrummingTiming()
    : GenericModulator (-1.0, 1.0, 0.01, 0.0, IntensityType::Derived, 2)
{
}

// A null element keeps the defaults the delegated constructor set.
StrummingTiming::StrummingTiming (juce::XmlElement* element)
    : StrummingTiming()
{
    if (element != nullptr)
        importFromXml (element);
}

void StrummingTiming::updateIntensities()
{
    // Strum has no third setting, so the third intensity is always 0.
    setIntensities ({ timingSlope.load(), velocitySlope.load(), 0.0 });
}

juce::XmlElement* StrummingTiming::exportToXml() const
{
    auto* element = createCommonXml();
    element->setAttribute ("seed", seed);
    element->setAttribute ("preserveend", preserveNoteEnd.load() ? 1 : 0);
    element->setAttribute ("direction", direction.load());
    ModulatorXml::writeDouble (*element, "timingslope", timingSlope.load());
    ModulatorXml::writeDouble (*element, "velocityslope", velocitySlope.load());
    return element;
}

void StrummingTiming::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    seed = readInt (*element, "seed", 0);
    preserveNoteEnd.store (element->getBoolAttribute ("preserveend", false));
    // A file without "direction" reads as 1 (up), not as the member's starting 2.
    direction.store (readInt (*element, "direction", 1));
    // The fallback is the slope already held, so a missing attribute leaves it unchanged.
    timingSlope.store (ModulatorXml::readDouble (*element, "timingslope", timingSlope.load()));
    velocitySlope.store (ModulatorXml::readDouble (*element, "velocityslope", velocitySlope.load()));
    updateIntensities();
}

//==============================================================================
ArbitralDrawModulator::ArbitralDrawModulator()
    : GenericModulator (0.0, 1.0, 0.01, 0.0, IntensityType::Derived, 3),
      velocityCycle ((size_t) cycleSize, 0.0),
      timingCycle ((size_t) cycleSize, 0.0),
      durationCycle ((size_t) cycleSize, 0.0),
      velocityStart (0), velocityEnd (defaultEnd),
      timingStart (0), timingEnd (defaultEnd),
      durationStart (0), durationEnd (defaultEnd)
{
}

ArbitralDrawModulator::ArbitralDrawModulator (juce::XmlElement* element)
    : ArbitralDrawModulator()
{
    if (element != nullptr)
        importFromXml (element);
}

void ArbitralDrawModulator::updateIntensity()
{
    // The mean is taken over the whole cycle, not its active range: 16 values with one 0.5 and one
    // -0.5 give 1.0 / 16 = 0.0625.
    auto meanAbsolute = [] (const std::vector<double>& values)
    {
        if (values.empty())
            return 0.0;

        double sum = 0.0;

        for (auto v : values)
            sum += std::abs (v);

        return sum / (double) values.size();
    };

    setIntensities ({ meanAbsolute (velocityCycle), meanAbsolute (timingCycle), meanAbsolute (durationCycle) });
}

namespace
{
    // Returns a new element that the caller must hand to a parent, which then owns it.
    juce::XmlElement* writeCycle (const char* tagName, const std::vector<double>& values, int start, int end)
    {
        // Names made once: every save writes the cycles of every track.
        static const juce::Identifier startName ("start"), endName ("end"), sizeName ("size"),
                                      stepTag ("Step"), valueName ("value");

        auto* cycle = new juce::XmlElement (tagName);
        cycle->setAttribute (startName, start);
        cycle->setAttribute (endName, end);
        cycle->setAttribute (sizeName, (int) values.size());

        // Put in front from the last to the first: appending walks the list each time.
        for (auto v = values.rbegin(); v != values.rend(); ++v)
        {
            auto* step = new juce::XmlElement (stepTag);
            ModulatorXml::writeDouble (*step, valueName, *v);
            // Prepending in reverse leaves the Step children in cycle order, first value first,
            // which readCycle relies on when it fills index 0 upward.
            cycle->prependChildElement (step);
        }

        return cycle;
    }
}

juce::XmlElement* ArbitralDrawModulator::exportToXml() const
{
    auto* element = createCommonXml();
    // The reader looks cycles up by tag name, so their order here does not matter.
    element->addChildElement (writeCycle ("TimingCycle", timingCycle, timingStart, timingEnd));
    element->addChildElement (writeCycle ("VelocityCycle", velocityCycle, velocityStart, velocityEnd));
    element->addChildElement (writeCycle ("DurationCycle", durationCycle, durationStart, durationEnd));
    return element;
}

void ArbitralDrawModulator::readCycle (const juce::XmlElement& parent, const char* tagName,
                                       std::vector<double>& values, int& start, int& end) const
{
    auto* cycle = parent.getChildByName (tagName);

    if (cycle == nullptr)
    {
        // Files made elsewhere may lack a cycle; it then reads as a new one.
        values.assign ((size_t) cycleSize, 0.0);
        start = 0;
        end = defaultEnd;
        return;
    }

    // Without the attribute the bound keeps its current value; it is still clamped at the end.
    if (cycle->hasAttribute ("start"))
        start = readInt (*cycle, "start", start);

    if (cycle->hasAttribute ("end"))
        end = readInt (*cycle, "end", end);

    // A cycle holds at least one value, and never more than its element stores (or a
    // new cycle holds), so a damaged "size" cannot make the reader allocate at will.
    const int stored = cycle->getNumChildElements();
    // Worked numbers: 4 children and size 1000 give min(1000, max(4, 16)) = 16; size 0 gives 1; 20
    // children and size 20 give 20. Values past the stored children stay 0.
    const int size = juce::jlimit (1, std::max (stored, cycleSize), readInt (*cycle, "size", cycleSize));

    values.assign ((size_t) size, 0.0);

    int index = 0;

    // Every child element counts toward the stored total and is read as a step, whatever its tag.
    for (auto* stepElement : cycle->getChildIterator())
    {
        if (index >= size)
            break;

        values[(size_t) index++] = ModulatorXml::readDouble (*stepElement, "value", 0.0);
    }

    // The active range must be non-empty and inside the cycle: the nearest such range.
    start = juce::jlimit (0, size - 1, start);
    // Example with size 16: start 20 and end 5 become start 15 and end 16; start 3 and end 3
    // become end 4.
    end = juce::jlimit (start + 1, size, end);
}

void ArbitralDrawModulator::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    readCycle (*element, "TimingCycle", timingCycle, timingStart, timingEnd);
    readCycle (*element, "VelocityCycle", velocityCycle, velocityStart, velocityEnd);
    readCycle (*element, "DurationCycle", durationCycle, durationStart, durationEnd);
    // Runs after all three cycles are read, since each intensity averages a whole cycle.
    updateIntensity();
}

//==============================================================================
ProbabilityGate::ProbabilityGate()
    : GenericModulator (0.0, 1.0, 0.01, 0.0, IntensityType::Direct, 1)
{
    // Built here so modulate() can index the table before any import sets a seed.
    regenerateRandomTable();
}

ProbabilityGate::ProbabilityGate (juce::XmlElement* element)
    : ProbabilityGate()
{
    if (element != nullptr)
        importFromXml (element);
}

void ProbabilityGate::regenerateRandomTable()
{
    randomTable.regenerate (random, seed.load());
}

juce::XmlElement* ProbabilityGate::exportToXml() const
{
    auto* element = createCommonXml();
    element->setAttribute ("seed", seed.load());
    element->setAttribute ("noteindependent", noteIndependent.load() ? 1 : 0);
    return element;
}

void ProbabilityGate::importFromXml (juce::XmlElement* element)
{
    jassert (element != nullptr);

    if (element == nullptr)
        return;

    importCommonXml (*element);
    // The seed must be stored before the table is rebuilt, or the table would follow the old seed.
    seed.store (readInt (*element, "seed", 0));
    regenerateRandomTable();
    // keepZeroVelocityNote is not read, so it keeps its value across an import.
    noteIndependent.store (element->getBoolAttribute ("noteindependent", false));
}
