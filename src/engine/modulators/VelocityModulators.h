/*
 * Declares four velocity modulators. Each is a GenericModulator that reports
 * ModulationType::Velocity, and its modulate writes only velocityOut. Their settings are public
 * atomics that XML import stores and modulate reads, also on the real-time thread while a track
 * records. intensities[0] sets each one's strength. HumanizeVelocity also keeps a RandomTable
 * filled from its seed, which modulate only reads.
 */
#pragma once

#include "engine/ModulatorBase.h"

/** Scales every velocity alike, from silence to double. */
class GainVelocity : public GenericModulator
{
public:
    class GainVelocityEditor;

    GainVelocity();

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "GainVelocity"; }
    juce::String getLongName() const override      { return "Gain Modifier"; }
    juce::String getShortName() const override     { return "Gain"; }
    ModulationType getType() const override        { return ModulationType::Velocity; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;
};

/** Raises accented steps of two regular grids and lowers the others, mixing the grids. */
class AccentModulator : public GenericModulator
{
public:
    class AccentVelocityEditor;

    AccentModulator();

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "AccentModulator"; }
    juce::String getLongName() const override      { return "Accent Modifier"; }
    juce::String getShortName() const override     { return "Accent"; }
    ModulationType getType() const override        { return ModulationType::Velocity; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    // A step is accented on grid A when its position within a period of intervalA steps (at least
    // 1) lies within the tolerance of offsetA modulo that period. With 4 and 0 at 4 steps per
    // beat, the tolerance is 0.125, so steps 0, 4 and 8 get 1 + intensity and steps 1 to 3 get 1 -
    // intensity.
    std::atomic<int> intervalA { 4 };
    std::atomic<int> offsetA { 0 };
    // Grid B is judged the same way and scales the same input velocity.
    std::atomic<int> intervalB { 3 };
    std::atomic<int> offsetB { 0 };
    // The result is mix*A + (1-mix)*B. At 0.25, with velocity 0.8 and intensity 0.5, a step
    // accented only on B gives 0.25*0.4 + 0.75*1.2 = 1.0 before limitVelocity.
    std::atomic<double> abMix { 1.0 };      // weight of pattern A
};

/** Scales velocities along a periodic wave over the steps of the pattern. */
class LargeFluctuationVelocity : public GenericModulator
{
public:
    class LargeFluctuationVelocityEditor;

    // A non-null element is loaded through importFromXml; the default null keeps the field
    // initialisers below.
    explicit LargeFluctuationVelocity (juce::XmlElement* element = nullptr);

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "TransformationVelocity"; }
    juce::String getLongName() const override      { return "Velocity Transformation Modifier"; }
    juce::String getShortName() const override     { return "Transform"; }
    ModulationType getType() const override        { return ModulationType::Velocity; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    // modulate raises a period under 1 to 1 and evaluates the wave at step - offset, so an offset
    // one higher moves the wave one step later.
    std::atomic<int> interval { 16 };       // period in steps
    std::atomic<int> offset { 0 };          // phase in steps
    std::atomic<int> functionType { 1 };    // 1 sine, 2 saw, 3 triangle, 4 square, 5/6 one-sided saws
    std::atomic<int> constraint { 1 };      // 1 none, 2 absolute, 3 positive part, 4 negative part
    // Passed to waveValue together with functionType; saved as "dutyratio".
    std::atomic<float> dutyRatio { 0.5f };
};

/** Scales each note's velocity by a seeded pseudo-random factor. */
class HumanizeVelocity : public GenericModulator
{
public:
    class HumanizeVelocityEditor;

    HumanizeVelocity();

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "HumanizeVelocity"; }
    juce::String getLongName() const override      { return "Velocity Humanize Modifier"; }
    juce::String getShortName() const override     { return "Humanize"; }
    ModulationType getType() const override        { return ModulationType::Velocity; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    /** Rebuilds randomTable from seed; call after storing a new seed (message thread only). */
    void regenerateRandomTable();

    juce::Random random { 0 };
    // modulate reads entry RandomTable::indexFor(step, seed, noteNumber) and maps it to 2r - 1. An
    // entry of 0.75 with intensity 0.4 scales velocity by 1.2, and the same step, seed and note
    // give the same factor while the table is unchanged.
    RandomTable randomTable;
    // Storing a seed alone changes only the index; regenerateRandomTable has to follow.
    std::atomic<int> seed { 0 };
};
