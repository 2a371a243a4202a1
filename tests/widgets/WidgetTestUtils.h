#pragma once

// Helpers shared by the widget tests: synthesised mouse and key events, painting
// components into images, and pixel checks.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "widgets/TempelloDefaultLaF.h"

#include <cstdlib>

namespace widgettest
{
    inline juce::MouseEvent mouseEvent (juce::Component& target,
                                        juce::Point<float> position,
                                        juce::Point<float> downPosition,
                                        int numClicks = 1,
                                        juce::ModifierKeys mods = {},
                                        bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                 position, mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &target, &target, now, downPosition, now, numClicks, dragged);
    }

    inline juce::MouseEvent mouseAt (juce::Component& target, float x, float y,
                                     juce::ModifierKeys mods = {})
    {
        return mouseEvent (target, { x, y }, { x, y }, 1, mods);
    }

    // A press at one point and the mouse now at another (drag or release).
    inline juce::MouseEvent mouseMovedFrom (juce::Component& target, juce::Point<float> down,
                                            juce::Point<float> now, bool dragged = true)
    {
        return mouseEvent (target, now, down, 1, {}, dragged);
    }

    inline void click (juce::Component& target, float x, float y)
    {
        target.mouseDown (mouseAt (target, x, y));
        target.mouseUp (mouseAt (target, x, y));
    }

    // Delivers messages the framework posts to itself (text editor Return, combo
    // box changes). Nothing is measured against this time.
    inline void pumpMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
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
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                           juce::jmax (1, component.getHeight()), true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            component.paintEntireComponent (g, true);
        }
        testsupport::saveImageIfRequested (image, "widgets_" + name);
        return image;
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

    inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };

        if (diff (actual.getAlpha(), expected.getAlpha()) <= tolerance
            && (expected.getAlpha() == 0
                || (diff (actual.getRed(), expected.getRed()) <= tolerance
                    && diff (actual.getGreen(), expected.getGreen()) <= tolerance
                    && diff (actual.getBlue(), expected.getBlue()) <= tolerance)))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                             << " is not near " << expected.toDisplayString (true);
    }

    // Number of pixels inside the area whose colour is near the given one.
    inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                    ++count;

        return count;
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

    // The bounding box of the pixels near a colour, or an empty rectangle.
    inline juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance = 8)
    {
        juce::Rectangle<int> found;
        bool any = false;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    found = any ? found.getUnion (pixel) : pixel;
                    any = true;
                }
            }
        }

        return found;
    }

    // Installs the program's look as the framework default for one test.
    class WithDefaultLook : public ::testing::Test
    {
    protected:
        void SetUp() override       { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        void TearDown() override    { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        TempelloDefaultLaF look;
    };

    // Real windows need a display; under a headless run those tests are skipped
    // (run them with xvfb-run -a).
    inline bool displayAvailable()
    {
        auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }
}
