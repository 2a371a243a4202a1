// The editor's tooltip window exists while the pointer is over the editor or
// another of the program's windows shows, and goes otherwise. Real windows and a
// real pointer: run under a display (xvfb-run -a).

#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"
#include "mainwindow/TooltipPresence.h"

namespace
{
    struct TooltipEditorStandIn : public juce::Component
    {
        explicit TooltipEditorStandIn (int restMs = TooltipPresence::defaultRestMs)
            : presence (*this, restMs)
        {
            addAndMakeVisible (child);
            setSize (300, 200);
            child.setBounds (20, 20, 100, 50);
        }

        juce::Component child;
        TooltipPresence presence;
    };

    // The pointer moving to a point of the window's own area, as the framework
    // hears of it from the window system.
    void tooltipPointerTo (juce::Component& windowContent, juce::Point<int> local)
    {
        if (auto* peer = windowContent.getPeer())
        {
            const auto inPeer = peer->getComponent().getLocalPoint (&windowContent, local).toFloat();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }
    }

    template <typename Condition>
    bool tooltipPumpUntil (Condition&& condition)
    {
        return guitest::runUntil (condition, 3000);
    }
}

TEST (TooltipPresence, ComesWithThePointerAndGoesWhenItLeavesUnlessAnotherWindowShows)
{
    GUI_TEST_REQUIRES_DISPLAY();

    // Windows other tests of this process left shown would count as the
    // program's other windows: hidden for the time of this test.
    std::vector<juce::Component::SafePointer<juce::Component>> hidden;

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isVisible())
            hidden.push_back (c);

    for (auto& c : hidden)
        c->setVisible (false);

    TooltipEditorStandIn editor;
    EXPECT_TRUE (editor.presence.hasTooltipWindow()) << "there from the start";

    guitest::TestWindow window (editor);    // leaves the pointer outside it
    tooltipPointerTo (editor, { -500, -500 });
    guitest::pumpMessages (50);

    // Outside and nothing else open: it goes.
    editor.presence.settle();
    EXPECT_FALSE (editor.presence.hasTooltipWindow());

    // The pointer over a component of the editor brings it back.
    tooltipPointerTo (editor, editor.child.getBounds().getCentre());
    ASSERT_TRUE (tooltipPumpUntil ([&] { return editor.presence.hasTooltipWindow(); }));

    // From one component to another within the editor: it stays.
    tooltipPointerTo (editor, { 200, 150 });
    guitest::pumpMessages (100);
    EXPECT_TRUE (editor.presence.hasTooltipWindow());

    // Out while another window shows (a menu, a modulator window): it stays.
    juce::Component other;
    other.setBounds (600, 600, 100, 100);
    other.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    other.setVisible (true);
    tooltipPointerTo (editor, { -500, -500 });
    guitest::pumpMessages (100);
    editor.presence.settle();
    EXPECT_TRUE (editor.presence.hasTooltipWindow());

    // That window gone, the pointer still out: the next leaving takes it.
    other.removeFromDesktop();
    tooltipPointerTo (editor, editor.child.getBounds().getCentre());
    guitest::pumpMessages (100);
    EXPECT_TRUE (editor.presence.hasTooltipWindow());
    tooltipPointerTo (editor, { -500, -500 });
    EXPECT_TRUE (tooltipPumpUntil ([&] { return ! editor.presence.hasTooltipWindow(); }));

    for (auto& c : hidden)
        if (c != nullptr)
            c->setVisible (true);
}

TEST (TooltipPresence, GoesOnceThePointerHasRestedAndComesBackWithTheNextMove)
{
    GUI_TEST_REQUIRES_DISPLAY();

    TooltipEditorStandIn editor (300);

    guitest::TestWindow window (editor);
    tooltipPointerTo (editor, editor.child.getBounds().getCentre());
    ASSERT_TRUE (tooltipPumpUntil ([&] { return editor.presence.hasTooltipWindow(); }));

    // Still, over the editor, nothing else open: it goes after the rest.
    EXPECT_TRUE (tooltipPumpUntil ([&] { return ! editor.presence.hasTooltipWindow(); }));

    // The next move brings it back at once.
    tooltipPointerTo (editor, editor.child.getBounds().getCentre() + juce::Point<int> (3, 0));
    EXPECT_TRUE (tooltipPumpUntil ([&] { return editor.presence.hasTooltipWindow(); }));

    // While another window of the program shows, resting does not take it.
    juce::Component other;
    other.setBounds (600, 600, 100, 100);
    other.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    other.setVisible (true);
    guitest::pumpMessages (600);
    EXPECT_TRUE (editor.presence.hasTooltipWindow());
    other.removeFromDesktop();
}
