#pragma once

#include "engine/ModulatorBase.h"

/** Spreads the notes of a chord in time like a strum, grading their velocities. */
class StrummingTiming : public GenericModulator
{
public:
    class StrummingEditor;

    StrummingTiming();
    explicit StrummingTiming (juce::XmlElement* element);

    void prepareForModulation() override;

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "Strum"; }
    juce::String getLongName() const override      { return "Strumming Modifier"; }
    juce::String getShortName() const override     { return "Strum"; }
    ModulationType getType() const override        { return ModulationType::Generic; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    /** Mirrors the slopes into the intensities, {timingSlope, velocitySlope, 0}. */
    void updateIntensities();

    int seed = 0;                                // kept in the file, otherwise unused
    std::atomic<bool> preserveNoteEnd { false };
    std::atomic<double> velocitySlope { 0.0 };
    std::atomic<double> timingSlope { 0.0 };
    std::atomic<int> direction { 2 };            // 1 up, 2 down, 3 alternate, 4 one-step alternate

    // Chord state of the current modulation pass.
    int chordCounter = -1;
    int lastStep = -1;
};

/** Applies three drawn cycles of step values to velocity, timing and length. */
class ArbitralDrawModulator : public GenericModulator
{
public:
    class ArbitralDrawModulatorEditor;
    class ModComp;

    ArbitralDrawModulator();
    explicit ArbitralDrawModulator (juce::XmlElement* element);

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "Cycle"; }
    juce::String getLongName() const override      { return "Cycle Modifier"; }
    juce::String getShortName() const override     { return "Cycle"; }
    ModulationType getType() const override        { return ModulationType::Generic; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    /** Sets the intensities to the mean absolute value of each whole cycle. */
    void updateIntensity();

    int cycleSize = 16;
    int defaultEnd = 8;

    std::vector<double> velocityCycle;
    std::vector<double> timingCycle;
    std::vector<double> durationCycle;

    // Active range [start, end) of each cycle.
    int velocityStart = 0;
    int velocityEnd = 8;
    int timingStart = 0;
    int timingEnd = 8;
    int durationStart = 0;
    int durationEnd = 8;

private:
    void readCycle (const juce::XmlElement& parent, const char* tagName,
                    std::vector<double>& values, int& start, int& end) const;
};

/** Drops (or silences) notes with a probability, from a seeded random table. */
class ProbabilityGate : public GenericModulator
{
public:
    class ProbabilityGateEditor;

    ProbabilityGate();
    explicit ProbabilityGate (juce::XmlElement* element);

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "Gate"; }
    juce::String getLongName() const override      { return "Gate Modifier"; }
    juce::String getShortName() const override     { return "Gate"; }
    ModulationType getType() const override        { return ModulationType::Generic; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    /** Rebuilds randomTable from seed; call after storing a new seed (message thread only). */
    void regenerateRandomTable();

    std::atomic<int> seed { 0 };
    std::atomic<bool> noteIndependent { false };
    std::atomic<bool> keepZeroVelocityNote { false };   // not saved
    juce::Random random { 0 };
    RandomTable randomTable;
};
