// The kinds' getEditor() live beside their editors so the engine's own sources stay
// free of user-interface code.

#include "moduleditors/ModulatorEditors.h"

// Each getEditor allocates a new editor with new, bound to this modulator, and returns a raw
// pointer. Nothing here keeps or deletes it, so the caller owns it. The editor classes come in
// through ModulatorEditors.h, which gathers the headers of the kinds' editors.
ModulatorComponent* ShiftModulator::getEditor()            { return new ShiftModulatorEditor (this); }
ModulatorComponent* SwingModulator::getEditor()            { return new SwingModulatorEditor (this); }
ModulatorComponent* HumanizeTiming::getEditor()            { return new HumanizeTimingEditor (this); }
ModulatorComponent* LargeFluctuationTiming::getEditor()    { return new LargeFluctuationEditor (this); }
ModulatorComponent* AccentModulator::getEditor()           { return new AccentVelocityEditor (this); }
ModulatorComponent* HumanizeVelocity::getEditor()          { return new HumanizeVelocityEditor (this); }
ModulatorComponent* GainVelocity::getEditor()              { return new GainVelocityEditor (this); }
ModulatorComponent* LargeFluctuationVelocity::getEditor()  { return new LargeFluctuationVelocityEditor (this); }
ModulatorComponent* StrummingTiming::getEditor()           { return new StrummingEditor (this); }
ModulatorComponent* ArbitralDrawModulator::getEditor()     { return new ArbitralDrawModulatorEditor (this); }
ModulatorComponent* ProbabilityGate::getEditor()           { return new ProbabilityGateEditor (this); }
