#pragma once

// The modulator framework and every modulator kind, in one include.

#include "engine/ModulatorBase.h"
#include "engine/modulators/TimingModulators.h"
#include "engine/modulators/VelocityModulators.h"
#include "engine/modulators/GenericModulators.h"
