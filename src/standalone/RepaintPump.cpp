// The framework's X11 declarations, for the one call that takes in a window's
// finished shared-memory draws (this file is built outside the unity batches so
// that the X headers come in with the framework's).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "standalone/RepaintPump.h"

#include "mainwindow/WindowEventBacklog.h"

//==============================================================================
// Sits in the main window's place for a cached image, which every repaint of
// the window or of anything in it passes on its way to the window's peer. It
// caches nothing: each repaint goes on as it would without it. A window on the
// desktop never draws through its cached image; a component inside one would,
// and then it is simply drawn.
class RepaintPump::Hook : public juce::CachedComponentImage
{
public:
    Hook (RepaintPump& p, juce::Component& c) : pump (p), owner (c) {}

    void paint (juce::Graphics& g) override                  { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override                            { pump.repaintRequested(); return true; }
    bool invalidate (const juce::Rectangle<int>&) override   { pump.repaintRequested(); return true; }
    void releaseResources() override                         {}

    RepaintPump& pump;
    juce::Component& owner;
};

//==============================================================================
namespace
{
    juce::Array<juce::Displays::Display>& repaintPumpDisplayList()
    {
        // The framework reads a display's refresh rate when it places a window
        // and runs that window's frame timer at it; a negative rate stops it.
        return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    }
}

RepaintPump::RepaintPump()
{
    auto& displays = repaintPumpDisplayList();
    int hz = 0;

    for (auto& display : displays)
    {
        savedRates.push_back (display.verticalFrequencyHz);
        hz = juce::jmax (hz, juce::roundToInt (display.verticalFrequencyHz.value_or (0.0)));
        display.verticalFrequencyHz = -1.0;
    }

    // The framework's own choice where the display reports no rate.
    fastMs = juce::jlimit (1, 100, 1000 / (hz > 0 ? hz : 100));
    startTimer (slowIntervalMs);
}

RepaintPump::~RepaintPump()
{
    stopTimer();

    if (auto* window = watched.getComponent())
        if (dynamic_cast<Hook*> (window->getCachedComponentImage()) != nullptr)
            window->setCachedComponentImage (nullptr);

    // Only while the list is still the one the rates were taken from.
    auto& displays = repaintPumpDisplayList();

    if ((size_t) displays.size() == savedRates.size())
        for (size_t i = 0; i < savedRates.size(); ++i)
            if (displays.getReference ((int) i).verticalFrequencyHz == std::optional<double> (-1.0))
                displays.getReference ((int) i).verticalFrequencyHz = savedRates[i];
}

void RepaintPump::watch (juce::Component& mainWindow)
{
    watched = &mainWindow;
    mainWindow.setCachedComponentImage (new Hook (*this, mainWindow));
    repaintRequested();
}

void RepaintPump::repaintRequested()
{
    lastRequestMs = juce::Time::getMillisecondCounter();
    setInterval (fastMs);
}

void RepaintPump::timerCallback()
{
    tick();
}

void RepaintPump::tick()
{
    // What the framework's frame timer does for each window: take in the
    // completions of its earlier draws (a window with a draw still in flight is
    // not drawn), then draw what is waiting. Looking for those completions reads
    // whatever else the server has sent into the X library's queue, where nothing
    // would dispatch it before the server's next event: it is dispatched before
    // the windows are drawn, so that an expose is drawn in this same tick.
    // Backwards: drawing may close a window.
   #if JUCE_LINUX || JUCE_BSD
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            juce::XWindowSystem::getInstance()->processPendingPaintsForWindow ((::Window) peer->getNativeHandle());

    WindowEventBacklog::dispatchQueued();
   #endif

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();

    const auto sinceRequest = juce::Time::getMillisecondCounter() - lastRequestMs;
    setInterval (sinceRequest < (juce::uint32) fastHoldMs || anotherWindowShown() ? fastMs : slowIntervalMs);
}

bool RepaintPump::anotherWindowShown() const
{
    // A menu, a dialog, an editor window or a tooltip: the pump does not see
    // their repaint requests, so it draws them at the full rate while they show.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (&peer->getComponent() != watched.getComponent() && peer->getComponent().isVisible())
                return true;

    return false;
}

void RepaintPump::setInterval (int intervalMs)
{
    if (getTimerInterval() != intervalMs)
        startTimer (intervalMs);
}
