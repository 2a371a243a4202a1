#pragma once

// The editor of each modulator kind, as returned by the kinds' getEditor().

#include "moduleditors/CycleEditor.h"
#include "moduleditors/GenericModulatorEditors.h"
#include "moduleditors/TimingModulatorEditors.h"
#include "moduleditors/VelocityModulatorEditors.h"
