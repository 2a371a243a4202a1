#include "engine/ModulatorBase.h"

#include "model/XmlNumbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

//==============================================================================
namespace
{
    // The framework's generator: a 48-bit linear congruential one, state' = state * a + c.
    constexpr uint64_t generatorMultiplier = 0x5deece66dull;
    constexpr uint64_t generatorIncrement = 11;
    constexpr uint64_t stateMask = 0xffffffffffffull;
    constexpr int discardedDraws = 100;

    // n steps of the generator at once: state_n = state * multiplier + increment.
    struct Jump
    {
        uint64_t multiplier = 1;
        uint64_t increment = 0;

        uint64_t apply (uint64_t state) const noexcept { return (state * multiplier + increment) & stateMask; }

        // This jump followed by one step more.
        Jump oneMore() const noexcept
        {
            return { (multiplier * generatorMultiplier) & stateMask,
                     (increment * generatorMultiplier + generatorIncrement) & stateMask };
        }
    };

    // For each entry, the jump from the seeded state to the state its float is drawn
    // from, and the jump to where the generator stands after the last entry. Made once
    // and shared by every table.
    struct JumpTable
    {
        JumpTable()
        {
            Jump jump;

            for (int i = 0; i < discardedDraws; ++i)
                jump = jump.oneMore();

            for (auto& entry : entries)
            {
                jump = jump.oneMore();
                entry = jump;
            }

            afterLastEntry = jump;
        }

        std::array<Jump, RandomTable::size> entries;
        Jump afterLastEntry;
    };

    const JumpTable& jumpTable()
    {
        static const JumpTable table;
        return table;
    }

    // The framework's nextFloat for a generator that has just stepped to this state.
    float floatDrawnAt (uint64_t state) noexcept
    {
        const auto drawn = static_cast<uint32_t> (static_cast<int> ((int64_t) state >> 16));
        const auto result = static_cast<float> (drawn) / (static_cast<float> (std::numeric_limits<uint32_t>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }
}

float RandomTable::operator[] (size_t index) const noexcept
{
    const auto state = seededState.load (std::memory_order_relaxed);

    if (state == notGenerated)
        return 0.0f;

    return floatDrawnAt (jumpTable().entries[index & (size_t) (size - 1)].apply (state));
}

void RandomTable::regenerate (juce::Random& random, int seed) noexcept
{
    // The framework keeps the seed as given and masks it to 48 bits at the first step.
    const auto seeded = (uint64_t) (int64_t) seed & stateMask;
    const auto& table = jumpTable();

    random.setSeed ((juce::int64) table.afterLastEntry.apply (seeded));
    seededState.store (seeded, std::memory_order_relaxed);
}

//==============================================================================
double ModulatorXml::readDouble (const juce::XmlElement& element, const juce::Identifier& name, double fallback)
{
    const auto value = element.getDoubleAttribute (name, fallback);
    return std::isfinite (value) && std::fpclassify (value) != FP_SUBNORMAL ? value : fallback;
}

float ModulatorXml::readFloat (const juce::XmlElement& element, const juce::Identifier& name, float fallback)
{
    const auto value = (float) readDouble (element, name, (double) fallback);
    return std::isfinite (value) ? value : fallback;
}

int ModulatorXml::readInt (const juce::XmlElement& element, const juce::Identifier& name, int fallback)
{
    if (! element.hasAttribute (name.toString()))
        return fallback;

    // Same reading as atoi: leading blanks, an optional sign, then digits; anything else
    // ends the number. Out-of-range values saturate instead of being undefined.
    auto text = element.getStringAttribute (name).getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*text))
        ++text;

    bool negative = false;

    if (*text == '-' || *text == '+')
    {
        negative = (*text == '-');
        ++text;
    }

    long long value = 0;

    while (juce::CharacterFunctions::isDigit (*text))
    {
        value = value * 10 + (long long) (*text - '0');

        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;

        ++text;
    }

    if (negative)
        value = -value;

    return (int) std::clamp (value, (long long) INT_MIN, (long long) INT_MAX);
}

int ModulatorXml::readSteps (const juce::XmlElement& element, const juce::Identifier& name, int fallback)
{
    return std::max (1, readInt (element, name, fallback));
}

//==============================================================================
Modulator::Modulator (double minimum, double maximum, double step, double defaultValue,
                      IntensityType type, int numberOfIntensities)
    : intensityMin (minimum),
      intensityMax (maximum),
      intensityStep (step),
      intensityDefault (defaultValue),
      uuid (juce::Uuid().toString()),
      intensityType (type),
      numIntensities (numberOfIntensities)
{
}

Modulator::~Modulator() = default;

void Modulator::prepareForModulation()
{
}

void Modulator::setIntensity (double x)
{
    if (isWithinRange (x))
        intensities.store ({ x, 0.0, 0.0 });
}

void Modulator::setIntensities (const std::vector<double>& values)
{
    if (values.size() != 3)
        return;

    for (auto v : values)
        if (! isWithinRange (v))
            return;

    intensities.store ({ values[0], values[1], values[2] });
}

juce::XmlElement* Modulator::exportToXml() const
{
    return nullptr;
}

juce::XmlElement* Modulator::createCommonXml() const
{
    // Names made once: every save writes eleven modulators a track.
    static const juce::Identifier tag ("Modulator"), nameName ("name"), uuidName ("uuid"), typeName ("type"),
                                  intensityName ("intensity"), bypassedName ("bypassed");

    auto* element = new juce::XmlElement (tag);
    element->setAttribute (nameName, getModulatorID());
    element->setAttribute (uuidName, uuid);
    element->setAttribute (typeName, (int) getType());
    ModulatorXml::writeDouble (*element, intensityName, intensities.load()[0]);
    element->setAttribute (bypassedName, bypassed.load() ? 1 : 0);
    return element;
}

void Modulator::importCommonXml (const juce::XmlElement& element)
{
    uuid = element.hasAttribute ("uuid") ? element.getStringAttribute ("uuid")
                                         : juce::Uuid().toString();
    setIntensity (element.getDoubleAttribute ("intensity", 0.0));
    bypassed.store (element.getBoolAttribute ("bypassed", false));
}

//==============================================================================
GenericModulator::~GenericModulator()
{
    // A listener may unregister itself (or others) while being told, so walk a copy
    // and skip any listener that has left the live list in the meantime.
    const auto toNotify = listeners;

    for (auto* listener : toNotify)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->modulatorAbandoned (this);

    listeners.clear();
}

void ModulatorXml::writeDouble (juce::XmlElement& element, const juce::Identifier& name, double value)
{
    element.setAttribute (name, xmlnumbers::toString (value));
}
