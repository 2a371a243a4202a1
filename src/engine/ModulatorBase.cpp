#include "engine/ModulatorBase.h"

#include <algorithm>
#include <climits>
#include <cmath>

//==============================================================================
RandomTable::RandomTable() noexcept
{
    for (auto& v : values)
        v.store (0.0f, std::memory_order_relaxed);
}

void RandomTable::regenerate (juce::Random& random, int seed) noexcept
{
    random.setSeed (seed);

    // The first draws of a freshly seeded generator follow the seed closely; skipping
    // them keeps neighbouring seeds from giving similar tables.
    for (int i = 0; i < 100; ++i)
        random.nextInt();

    for (auto& v : values)
        v.store (random.nextFloat(), std::memory_order_relaxed);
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
    auto* element = new juce::XmlElement ("Modulator");
    element->setAttribute ("name", getModulatorID());
    element->setAttribute ("uuid", uuid);
    element->setAttribute ("type", (int) getType());
    element->setAttribute ("intensity", intensities.load()[0]);
    element->setAttribute ("bypassed", bypassed.load() ? 1 : 0);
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
