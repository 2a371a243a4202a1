#pragma once

#include <JuceHeader.h>

// Colour of pressed icons.
constexpr juce::uint32 kelmOnColor = 0xFF00AFFF;

// The small widgets of the kit, for views that use several of them.
#include "widgets/MouseEnterExitCallback.h"
#include "widgets/ConitguousButton.h"
#include "widgets/ContiguousRadioButton.h"
#include "widgets/NumberEditors.h"
#include "widgets/MenuItems.h"
#include "widgets/SmallButtons.h"
#include "widgets/ResizableEdgeComponentFlex.h"
#include "widgets/SVGButton.h"
#include "widgets/ManipulationTimeouter.h"
#include "widgets/RotarySliderTypeA.h"
#include "widgets/ComboBoxWithValue.h"
