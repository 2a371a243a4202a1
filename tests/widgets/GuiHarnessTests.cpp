// The harness the component tests stand on: if these fail, a component test could
// pass without having exercised what it claims.

#include "common/GuiTestSupport.h"

namespace
{
    // Records every key it receives and returns consumes; returning false lets the key travel on
    // to the parent component.
    struct KeyTaker : public juce::Component
    {
        explicit KeyTaker (bool consumes) : consumes (consumes) { setWantsKeyboardFocus (true); }

        bool keyPressed (const juce::KeyPress& key) override
        {
            received.push_back (key);
            return consumes;
        }

        bool consumes;
        std::vector<juce::KeyPress> received;
    };

    struct Parent : public KeyTaker
    {
        // Consumes keys itself and holds a child that declines them, covering the top-left
        // quarter.
        Parent() : KeyTaker (true)
        {
            addAndMakeVisible (child);
            child.setBounds (0, 0, 50, 50);
            setSize (100, 100);
        }

        KeyTaker child { false };
    };
}

TEST (GuiHarness, KeysReachTheFocusedComponentAndTravelUpWhenNotConsumed)
{
    GUI_TEST_REQUIRES_DISPLAY();

    Parent parent;
    guitest::TestWindow window (parent);
    ASSERT_TRUE (window.focus (parent.child)) << "the virtual display gave the window no focus";

    // Command-V goes to the focused child first; the child declines it, so the parent also
    // receives it, with key code 'v' and the command modifier.
    EXPECT_TRUE (window.press (guitest::commandKey ('V')));
    ASSERT_EQ (parent.child.received.size(), 1u);
    ASSERT_EQ (parent.received.size(), 1u);
    EXPECT_EQ (parent.received[0].getKeyCode(), 'v');
    EXPECT_TRUE (parent.received[0].getModifiers().isCommandDown());
}

TEST (GuiHarness, AlertsAreFoundAndAnsweredByTheirButtonText)
{
    GUI_TEST_REQUIRES_DISPLAY();

    int answer = -1;
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Question", "Go on?", "OK", "Cancel",
                                        nullptr, juce::ModalCallbackFunction::create ([&] (int r) { answer = r; }));
    // Lets the alert come up before the test looks for it among the modal components.
    guitest::pumpMessages();

    ASSERT_NE (guitest::findModal<juce::AlertWindow>(), nullptr);
    // No button reads Maybe, so the alert stays open; Cancel returns 0 to the callback, and
    // runUntil waits for that to arrive.
    EXPECT_FALSE (guitest::answerAlert ("Maybe"));
    EXPECT_TRUE (guitest::answerAlert ("Cancel"));
    EXPECT_TRUE (guitest::runUntil ([&] { return answer == 0; }));
    EXPECT_EQ (guitest::numModals(), 0);
}

TEST (GuiHarness, ExpectedAssertionsAreCountedInsteadOfFailing)
{
   #if JUCE_DEBUG
    // While this object lives, a framework assertion is counted instead of failing the test.
    testsupport::ScopedExpectedAssertions expected;
    juce::Component notShowing;
    notShowing.setWantsKeyboardFocus (true);
    notShowing.grabKeyboardFocus();     // the framework asserts: it is not on the screen
    EXPECT_GE (expected.count(), 1);
   #else
    GTEST_SKIP() << "assertions are compiled out of this build";
   #endif
}
