#pragma once

#include "engine/ModulatorBase.h"

/** Moves every note by the same amount: up to a quarter beat either way. */
class ShiftModulator : public GenericModulator
{
public:
    class ShiftModulatorEditor;

    ShiftModulator();

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "ShiftModulator"; }
    juce::String getLongName() const override      { return "Shift Modifier"; }
    juce::String getShortName() const override     { return "Shift"; }
    ModulationType getType() const override        { return ModulationType::Timing; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;
};

/** Delays the off-beat steps of an interval (and optionally of its halves). */
class SwingModulator : public GenericModulator
{
public:
    class SwingModulatorEditor;

    SwingModulator();

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "SwingModulator"; }
    juce::String getLongName() const override      { return "Swing Modifier"; }
    juce::String getShortName() const override     { return "Swing"; }
    ModulationType getType() const override        { return ModulationType::Timing; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    std::atomic<int> interval { 2 };                 // steps
    std::atomic<bool> applyToLowerInterval { false };
};

/** Adds a seeded pseudo-random offset per step (or per note). */
class HumanizeTiming : public GenericModulator
{
public:
    class HumanizeTimingEditor;

    HumanizeTiming();

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "HumanizeTiming"; }
    juce::String getLongName() const override      { return "Timing Humanize Modifier"; }
    juce::String getShortName() const override     { return "Humanize"; }
    ModulationType getType() const override        { return ModulationType::Timing; }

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
    juce::Random random { 0 };
    RandomTable randomTable;
};

/** Offsets notes along a periodic wave over the steps of the pattern. */
class LargeFluctuationTiming : public GenericModulator
{
public:
    class LargeFluctuationEditor;

    explicit LargeFluctuationTiming (juce::XmlElement* element = nullptr);

    ModulatorComponent* getEditor() override;
    juce::String getModulatorID() const override   { return "TransformationTiming"; }
    juce::String getLongName() const override      { return "Timing Transformation Modifier"; }
    juce::String getShortName() const override     { return "Transform"; }
    ModulationType getType() const override        { return ModulationType::Timing; }

    juce::XmlElement* exportToXml() const override;
    void importFromXml (juce::XmlElement* element) override;

    void modulate (double position, int step, int stepsPerBeat, int numSteps,
                   int noteNumber, float velocity, int lengthTicks,
                   double& shift, float& velocityOut, int& lengthOut, bool& mute,
                   ModulatorMetaInfo* metaInfo) override;

    std::atomic<int> functionType { 1 };    // 1 sine, 2 saw, 3 triangle, 4 square, 5/6 one-sided saws
    std::atomic<int> interval { 16 };       // period in steps
    std::atomic<int> offset { 0 };          // phase in steps
    std::atomic<int> snap { -1 };           // below 1: no snapping; n: multiples of 1/n step
    std::atomic<int> constraint { 1 };      // 1 none, 2 absolute, 3 positive part, 4 negative part
    std::atomic<float> dutyRatio { 0.5f };  // high share of the square wave's period
};
