#include "mainwindow/ColorPicker.h"

#include "widgets/Palette.h"

ColorPicker::ColorPicker() = default;

ColorPicker::~ColorPicker() = default;

void ColorPicker::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}
