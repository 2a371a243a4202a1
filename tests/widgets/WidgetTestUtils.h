#pragma once

// Helpers shared by the widget tests: synthesised mouse and key events, painting
// components into images, and pixel checks.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"
#include "common/TestSupport.h"
#include "widgets/TempelloDefaultLaF.h"

#include <cstdlib>

namespace widgettest
{
    using guitest::mouseEvent;
    using guitest::mouseAt;
    using guitest::click;
    using guitest::pumpMessages;
    using guitest::colourNear;
    using guitest::countPixels;
    using guitest::boundsOfColour;
    using guitest::displayAvailable;

    // A press at one point and the mouse now at another (drag or release).
    inline juce::MouseEvent mouseMovedFrom (juce::Component& target, juce::Point<float> down,
                                            juce::Point<float> now, bool dragged = true)
    {
        return mouseEvent (target, now, down, 1, {}, dragged);
    }

    inline void typeText (juce::TextEditor& editor, const juce::String& text)
    {
        for (auto c : text)
            editor.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }

    inline void pressReturn (juce::TextEditor& editor)
    {
        editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
    }

    inline void replaceText (juce::TextEditor& editor, const juce::String& text)
    {
        editor.selectAll();
        typeText (editor, text);
    }

    // Paints a component and its children into a transparent image and hands the
    // picture to a reviewer when PULSEWRIGHT_TEST_IMAGES asks for it.
    inline juce::Image render (juce::Component& component, const juce::String& name,
                               juce::Colour background = juce::Colours::transparentBlack)
    {
        return guitest::render (component, "widgets_" + name, background);
    }

    inline juce::Image paintWith (int width, int height, const juce::String& name,
                                  const std::function<void (juce::Graphics&)>& painter,
                                  juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            painter (g);
        }
        testsupport::saveImageIfRequested (image, "widgets_" + name);
        return image;
    }

    inline int countOpaquePixels (const juce::Image& image, juce::Rectangle<int> area, int minAlpha = 128)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= minAlpha)
                    ++count;

        return count;
    }

    // Installs the program's look as the framework default for one test.
    class WithDefaultLook : public ::testing::Test
    {
    protected:
        void SetUp() override       { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        void TearDown() override    { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        TempelloDefaultLaF look;
    };
}
