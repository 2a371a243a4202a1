#pragma once

// The editor of each modulator kind, as returned by the kinds' getEditor().

#include "engine/Modulator.h"
#include "moduleditors/ModulatorComponent.h"

class ShiftModulator::ShiftModulatorEditor : public ModulatorComponent
{
public:
    explicit ShiftModulatorEditor (ShiftModulator* m) : ModulatorComponent (m) {}
};

class SwingModulator::SwingModulatorEditor : public ModulatorComponent
{
public:
    explicit SwingModulatorEditor (SwingModulator* m) : ModulatorComponent (m) {}
};

class HumanizeTiming::HumanizeTimingEditor : public ModulatorComponent
{
public:
    explicit HumanizeTimingEditor (HumanizeTiming* m) : ModulatorComponent (m) {}
};

class LargeFluctuationTiming::LargeFluctuationEditor : public ModulatorComponent
{
public:
    explicit LargeFluctuationEditor (LargeFluctuationTiming* m) : ModulatorComponent (m) {}
};

class AccentModulator::AccentVelocityEditor : public ModulatorComponent
{
public:
    explicit AccentVelocityEditor (AccentModulator* m) : ModulatorComponent (m) {}
};

class HumanizeVelocity::HumanizeVelocityEditor : public ModulatorComponent
{
public:
    explicit HumanizeVelocityEditor (HumanizeVelocity* m) : ModulatorComponent (m) {}
};

class GainVelocity::GainVelocityEditor : public ModulatorComponent
{
public:
    explicit GainVelocityEditor (GainVelocity* m) : ModulatorComponent (m) {}
};

class LargeFluctuationVelocity::LargeFluctuationVelocityEditor : public ModulatorComponent
{
public:
    explicit LargeFluctuationVelocityEditor (LargeFluctuationVelocity* m) : ModulatorComponent (m) {}
};

class StrummingTiming::StrummingEditor : public ModulatorComponent
{
public:
    explicit StrummingEditor (StrummingTiming* m) : ModulatorComponent (m) {}
};

class ArbitralDrawModulator::ArbitralDrawModulatorEditor : public ModulatorComponent
{
public:
    explicit ArbitralDrawModulatorEditor (ArbitralDrawModulator* m) : ModulatorComponent (m) {}
};

class ProbabilityGate::ProbabilityGateEditor : public ModulatorComponent
{
public:
    explicit ProbabilityGateEditor (ProbabilityGate* m) : ModulatorComponent (m) {}
};
