#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/ModulatorIntensities.h"
#include "model/NoteNumberSet.h"

class Modulator;
class ModulatorComponent;

/** The category a modulator belongs to; a track can bypass each category. */
enum class ModulationType : int
{
    Timing = 1,
    Velocity = 2,
    Duration = 4,   // sent only by the cycle editor's duration row
    Generic = 7
};

/** What an editor or button reports about an edit of a modulator. */
enum class ModulationStateChangeType : int
{
    GestureBegin = 0,
    GestureEnd = 2,
    ValueChanged = 3
};

/**
    Receives the edits of a modulator. The modulator itself never notifies:
    whoever changes it walks its listener list.
*/
class ModulatorChangeStateListener
{
public:
    virtual ~ModulatorChangeStateListener() = default;

    virtual void modulatorStateChanged (const Modulator* modulator, ModulationType type,
                                        ModulationStateChangeType change) = 0;

    /** Called while the modulator is being destroyed; a listener may remove itself here. */
    virtual void modulatorAbandoned (const Modulator* modulator) = 0;

    /** An editor asks to show the modulator's current effect. */
    virtual void userWantsCurrentState (const Modulator*) {}

    /** The cycle editor asks to mark a step of a cycle; end is -1 when index lies at or past it. */
    virtual void userWantsIndexIndicator (int /*index*/, int /*end*/) {}
};

/** Per-step context handed to modulate(): the ascending note numbers of the step's unmuted notes. */
class ModulatorMetaInfo
{
public:
    virtual ~ModulatorMetaInfo() = default;

    NoteNumberSet unmutedNotes;
};

/**
    4096 pseudo-random floats in [0, 1) made from a seed: entry i is the (i + 1)-th float
    a framework generator draws after being seeded and discarding 100 integers. Entries
    are computed when read, from the generator's state at the seed and a jump table that
    every table shares, rather than stored: every track holds three of these, nearly all
    with the same few kilobytes' worth of nothing it could not work out in a few
    instructions. The real-time thread reads a table while a recording track renders, and
    a new seed may arrive from an editor at that moment: the state is one atomic, so a
    reader sees the whole previous table or the whole new one, never a mixture. Reading an
    entry costs a multiplication and a division, and never blocks or allocates.
*/
class RandomTable
{
public:
    static constexpr int size = 4096;

    /** Every entry 0 until the first regenerate. */
    RandomTable() noexcept = default;

    RandomTable (const RandomTable&) = delete;
    RandomTable& operator= (const RandomTable&) = delete;

    float operator[] (size_t index) const noexcept;

    /** Reseeds the generator, discards 100 integers, then draws the 4096 entries in order;
        the generator is left where those draws leave it. */
    void regenerate (juce::Random& random, int seed) noexcept;

    /** (step * 128 + seed + noteTerm) wrapped like a 32-bit int and reduced modulo 4096. */
    static size_t indexFor (int step, int seed, int noteTerm) noexcept
    {
        // Unsigned arithmetic wraps like the 32-bit sum it stands for, and since 2^32 is a
        // multiple of 4096 the low twelve bits are that sum's non-negative remainder.
        const auto sum = (uint32_t) step * 128u + (uint32_t) seed + (uint32_t) noteTerm;
        return (size_t) (sum & (uint32_t) (size - 1));
    }

private:
    // The generator's 48-bit state right after seeding; notGenerated before the first
    // regenerate.
    static constexpr uint64_t notGenerated = ~(uint64_t) 0;
    std::atomic<uint64_t> seededState { notGenerated };
};

/** A note transformer owned by a track. */
class Modulator
{
public:
    enum class IntensityType : int
    {
        Direct = 0,     // the first intensity is the user's control
        Derived = 1     // the intensities mirror parameters of the kind
    };

    Modulator (double minimum, double maximum, double step, double defaultValue,
               IntensityType type, int numIntensities);

    virtual ~Modulator();

    virtual void prepareForModulation();

    /** Stores {x, 0, 0} when x lies within the intensity range; otherwise ignores it. */
    virtual void setIntensity (double x);

    /** Stores exactly three values when each lies within the intensity range; otherwise ignores them. */
    virtual void setIntensities (const std::vector<double>& values);

    /** Creates a new editor for this modulator; the caller owns it. */
    virtual ModulatorComponent* getEditor() = 0;

    virtual juce::String getModulatorID() const = 0;
    virtual juce::String getLongName() const = 0;
    virtual juce::String getShortName() const = 0;
    virtual ModulationType getType() const = 0;

    /** Returns a new "Modulator" element owned by the caller, or nullptr. */
    virtual juce::XmlElement* exportToXml() const;

    /** Applies an element written by exportToXml(); the element must not be null. */
    virtual void importFromXml (juce::XmlElement* element) = 0;

    /** Convenience for readers of the intensities: one consistent snapshot. */
    AtomicIntensities::Values getIntensities() const noexcept   { return intensities.load(); }

    AtomicIntensities intensities;
    std::atomic<bool> bypassed { false };
    const double intensityMin;
    const double intensityMax;
    const double intensityStep;
    const double intensityDefault;
    std::vector<ModulatorChangeStateListener*> listeners;
    juce::String uuid;
    const IntensityType intensityType;
    const int numIntensities;

protected:
    /** Creates the "Modulator" element with the attributes every kind shares. */
    juce::XmlElement* createCommonXml() const;

    /** Reads the attributes every kind shares. */
    void importCommonXml (const juce::XmlElement& element);

    bool isWithinRange (double x) const noexcept   { return intensityMin <= x && x <= intensityMax; }

private:
    JUCE_DECLARE_NON_COPYABLE (Modulator)
};

/** The base every modulator kind derives from; the track's chain holds these. */
class GenericModulator : public Modulator
{
public:
    using Modulator::Modulator;

    /**
        Tells every listener modulatorAbandoned(this). The kind's own part is gone by
        then, so a listener must only forget the pointer, never call into it.
    */
    ~GenericModulator() override;

    /**
        Transforms one note. shift is 0 and mute false on entry; velocityOut and
        lengthOut hold the incoming velocity and length. Runs on the real-time thread
        while a track records, so implementations never allocate, lock or notify.
    */
    virtual void modulate (double position, int step, int stepsPerBeat, int numSteps,
                           int noteNumber, float velocity, int lengthTicks,
                           double& shift, float& velocityOut, int& lengthOut, bool& mute,
                           ModulatorMetaInfo* metaInfo) = 0;
};

/** Builds a modulator kind from its type name. */
class ModulatorFactory
{
public:
    /**
        Returns a new modulator owned by the caller, with the element applied when it is
        not null. Throws the plain string "Invalid modulator detected" for an unknown name.
    */
    static GenericModulator* createModulator (const juce::String& typeName, juce::XmlElement* element);
};

namespace ModulatorXml
{
    /** Integer attribute read the way atoi reads text; the fallback when the attribute is missing. */
    int readInt (const juce::XmlElement& element, const juce::Identifier& name, int fallback);

    /** An interval or period in steps, read like readInt: below one step (also for a
        missing attribute whose fallback is 0) it would divide by zero, so it reads as 1. */
    int readSteps (const juce::XmlElement& element, const juce::Identifier& name, int fallback);

    /** Double attribute; the fallback when it is missing or not a finite number ("nan",
        "inf" or beyond the range of a double), which no modulator can compute or write,
        or below the normal range, which the framework's text form reads back as 0. */
    double readDouble (const juce::XmlElement& element, const juce::Identifier& name, double fallback);

    /** The same for a float member: also the fallback when the value is beyond a float. */
    float readFloat (const juce::XmlElement& element, const juce::Identifier& name, float fallback);

    /** Sets a double attribute to the very text the element's own setter writes, made
        without its formatting stream: a document has thousands of them to save. */
    void writeDouble (juce::XmlElement& element, const juce::Identifier& name, double value);

    // Whole numbers keep the element's own setter (they are spelled without a point).
    void writeDouble (juce::XmlElement&, const juce::Identifier&, int) = delete;
    void writeDouble (juce::XmlElement&, const juce::Identifier&, float) = delete;
}
