#pragma once

// What every component test uses: synthesised mouse and key events, a real window
// on the (virtual) display when keys must travel the way the framework routes them,
// a bounded run of the message loop for posted work, modal dialogs found and
// answered, and components painted into images that a reviewer can look at.
//
// Timers: components that act on elapsed time take their clock from an overridable
// member (see ManipulationTimeouter::currentTimeMillis) or a constructor argument;
// tests call the timer callback directly with a fake clock instead of sleeping.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/FindDescendant.h"
#include "common/TestSupport.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace guitest
{
    //==============================================================================
    // Display

    inline bool displayAvailable()
    {
        auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    inline bool runningInCI()
    {
        auto* ci = std::getenv ("CI");
        return ci != nullptr && *ci != 0 && juce::String (ci) != "0" && juce::String (ci).toLowerCase() != "false";
    }

    //==============================================================================
    // Message loop

    // Delivers what the framework and the code under test posted to the message
    // thread (async updates, posted clicks, repaints). Nothing is measured against it.
    inline void pumpMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds or the time-out passes;
    // returns whether the condition held.
    inline bool runUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();

            pumpMessages (5);
        }

        return true;
    }

    //==============================================================================
    // Mouse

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

    inline juce::MouseEvent mouseAt (juce::Component& target, float x, float y, juce::ModifierKeys mods = {})
    {
        return mouseEvent (target, { x, y }, { x, y }, 1, mods);
    }

    // The buttons held during a press or drag, with extra modifier keys.
    inline juce::ModifierKeys leftButton (juce::ModifierKeys extra = {})
    {
        return extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

    // Press, drag through the points, release: what a user's gesture delivers.
    inline void dragThrough (juce::Component& target, juce::Point<float> from,
                             std::initializer_list<juce::Point<float>> through,
                             juce::ModifierKeys mods = {})
    {
        const auto held = leftButton (mods);
        target.mouseDown (mouseEvent (target, from, from, 1, held));

        auto last = from;
        for (auto p : through)
        {
            target.mouseDrag (mouseEvent (target, p, from, 1, held, true));
            last = p;
        }

        target.mouseUp (mouseEvent (target, last, from, 1, mods, last != from));
    }

    inline void click (juce::Component& target, float x, float y, juce::ModifierKeys mods = {})
    {
        target.mouseDown (mouseEvent (target, { x, y }, { x, y }, 1, leftButton (mods)));
        target.mouseUp (mouseEvent (target, { x, y }, { x, y }, 1, mods));
    }

    inline void wheel (juce::Component& target, float x, float y, float deltaY, juce::ModifierKeys mods = {},
                       float deltaX = 0.0f)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        target.mouseWheelMove (mouseAt (target, x, y, mods), details);
    }

    //==============================================================================
    // Keys

    // A key press as the Linux framework delivers it: letters arrive in lower case,
    // "command" is the control key.
    inline juce::KeyPress key (int keyCode, juce::ModifierKeys mods = {})
    {
        juce::juce_wchar text = 0;
        if (keyCode >= 32 && keyCode < 127 && ! mods.isCommandDown())
            text = (juce::juce_wchar) keyCode;

        return juce::KeyPress (keyCode, mods, text);
    }

    inline juce::KeyPress commandKey (char letter, bool shift = false)
    {
        auto mods = juce::ModifierKeys (juce::ModifierKeys::commandModifier
                                        | (shift ? juce::ModifierKeys::shiftModifier : 0));
        return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) letter), mods, 0);
    }

    // A top-level window on the display holding the component under test, so that
    // focus and key routing are the framework's own: a key goes to the focused
    // component and travels up its parents until one consumes it.
    class TestWindow
    {
    public:
        explicit TestWindow (juce::Component& contentToShow, const juce::String& title = "test")
            : window (title, juce::Colours::black, 0, true), content (contentToShow)
        {
            window.setUsingNativeTitleBar (false);
            window.setTitleBarHeight (0);
            window.setContentNonOwned (&content, true);
            window.setTopLeftPosition (0, 0);

            // Every test window opens at the top left, over each other when tests run
            // side by side on one display. A pointer resting inside them would send
            // each window crossing and motion events, with no button held, whenever
            // another test's window comes or goes, and break a drag synthesised here.
            // It rests in the far corner of the screen, outside every test window.
            const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
            if (! screen.isEmpty())
                juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1));

            window.setVisible (true);
            window.toFront (true);
            pumpMessages (30);
        }

        ~TestWindow()
        {
            window.clearContentComponent();
            window.removeFromDesktop();
        }

        juce::DocumentWindow& getWindow() noexcept     { return window; }
        juce::ComponentPeer* getPeer() const            { return content.getPeer(); }

        // Gives the component the keyboard focus, waiting for the display to hand the
        // window its input focus; returns whether the component has it.
        bool focus (juce::Component& target, int timeoutMs = 2000)
        {
            return runUntil ([&target]
            {
                if (! target.hasKeyboardFocus (false))
                    target.grabKeyboardFocus();
                return target.hasKeyboardFocus (false);
            }, timeoutMs);
        }

        // Delivers the key through the window's peer; returns whether any component
        // consumed it.
        bool press (const juce::KeyPress& keyPress)
        {
            auto* peer = getPeer();
            return peer != nullptr && peer->handleKeyPress (keyPress);
        }

    private:
        juce::DocumentWindow window;
        juce::Component& content;
    };

    //==============================================================================
    // Modal dialogs and alerts

    inline int numModals()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    // The top-most modal component, or null.
    inline juce::Component* topModal()
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        return manager->getNumModalComponents() > 0 ? manager->getModalComponent (0) : nullptr;
    }

    // The top-most modal component of that type whose name (a window's title) matches,
    // when the name is given.
    template <typename ComponentType>
    ComponentType* findModal (const juce::String& name = {})
    {
        auto* manager = juce::ModalComponentManager::getInstance();

        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* c = dynamic_cast<ComponentType*> (manager->getModalComponent (i)))
                if (name.isEmpty() || c->getName() == name)
                    return c;

        return nullptr;
    }

    // Clicks the button with that text on the top-most alert window, as a user would,
    // and lets the answer run. Returns false when there is no such alert or button.
    inline bool answerAlert (const juce::String& buttonText)
    {
        auto* alert = findModal<juce::AlertWindow>();
        if (alert == nullptr)
            return false;

        for (auto* child : alert->getChildren())
        {
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == buttonText)
            {
                alert->triggerButtonClick (buttonText);
                pumpMessages();
                return true;
            }
        }

        return false;
    }

    // Ends every modal component (top first) with the result, as Escape or a close
    // button would for dialogs, and lets the callbacks run.
    inline void dismissAllModals (int result = 0)
    {
        for (int guard = 0; guard < 32 && numModals() > 0; ++guard)
        {
            if (auto* c = topModal())
                c->exitModalState (result);
            pumpMessages();
        }
    }

    //==============================================================================
    // Pictures and pixels

    // Paints the component with its children into an image of its size; when a
    // reviewer asked for pictures (PULSEWRIGHT_TEST_IMAGES) it is written as name.png.
    inline juce::Image render (juce::Component& component, const juce::String& name = {},
                               juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                           juce::jmax (1, component.getHeight()), true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            component.paintEntireComponent (g, true);
        }

        if (name.isNotEmpty())
            testsupport::saveImageIfRequested (image, name);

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
}

// Tests that need a real window: under the README's test command they run on the
// virtual display. Run by hand without a display they are skipped; in CI (CI set)
// a missing display fails them instead, so they never pass without having run.
#define GUI_TEST_REQUIRES_DISPLAY()                                                              \
    do                                                                                           \
    {                                                                                            \
        if (! guitest::displayAvailable())                                                       \
        {                                                                                        \
            if (guitest::runningInCI())                                                          \
                FAIL() << "this test needs a display (the test command runs it under xvfb-run)"; \
            GTEST_SKIP() << "needs a display (run under xvfb-run -a)";                           \
        }                                                                                        \
    } while (false)
