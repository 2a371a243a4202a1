// Message thread, or a thread that holds the message manager's lock (a
// plug-in's editor may be built on a host thread that way).

#include "widgets/SharedTimerTicks.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

//==============================================================================
// One rate: the attached timers in attach order, and the framework timer that
// runs while any is attached (so a plug-in whose editors are all closed leaves
// no timer of it running).
class SharedTimerTicks::Ticker : private juce::Timer
{
public:
    explicit Ticker (int interval) : intervalMs (interval) {}
    ~Ticker() override { stopTimer(); }

    void add (juce::Timer& timer)
    {
        members.push_back (&timer);
        ++numMembers;

        if (! isTimerRunning())
            startTimer (intervalMs);
    }

    void remove (juce::Timer& timer) noexcept
    {
        const auto found = std::find (members.begin(), members.end(), &timer);

        if (found == members.end())
            return;

        // While a tick walks the list, a slot is only cleared, so that the walk
        // stays valid; the tick closes the gaps once it is done.
        if (tickDepth > 0)
            *found = nullptr;
        else
            members.erase (found);

        if (--numMembers == 0)
            stopTimer();
    }

    const int intervalMs;

private:
    void timerCallback() override
    {
        // Timers attached during this tick come first on the next one. A
        // callback that runs a modal loop may come back here before it returns.
        const auto count = members.size();
        ++tickDepth;

        for (size_t i = 0; i < count && i < members.size(); ++i)
            if (auto* timer = members[i])
                timer->timerCallback();

        if (--tickDepth == 0)
            members.erase (std::remove (members.begin(), members.end(), nullptr), members.end());
    }

    std::vector<juce::Timer*> members;
    size_t numMembers = 0;
    int tickDepth = 0;
};

//==============================================================================
// Deleted with the framework's other singletons when it shuts down.
class SharedTimerTicks::Registry : public juce::DeletedAtShutdown
{
public:
    ~Registry() override { clearSingletonInstance(); }

    Ticker& tickerFor (int intervalMs)
    {
        auto& ticker = tickers[intervalMs];

        if (ticker == nullptr)
            ticker = std::make_unique<Ticker> (intervalMs);

        return *ticker;
    }

    Ticker* tickerOf (const juce::Timer& timer) noexcept
    {
        const auto found = attached.find (&timer);
        return found != attached.end() ? found->second : nullptr;
    }

    std::map<int, std::unique_ptr<Ticker>> tickers;
    std::map<const juce::Timer*, Ticker*> attached;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Registry)
};

JUCE_IMPLEMENT_SINGLETON (SharedTimerTicks::Registry)

//==============================================================================
void SharedTimerTicks::attach (juce::Timer& timer, int intervalMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    intervalMs = juce::jmax (1, intervalMs);
    timer.stopTimer();

    auto& registry = *Registry::getInstance();

    if (auto* current = registry.tickerOf (timer))
    {
        if (current->intervalMs == intervalMs)
            return;

        current->remove (timer);
    }

    auto& ticker = registry.tickerFor (intervalMs);
    ticker.add (timer);
    registry.attached[&timer] = &ticker;
}

void SharedTimerTicks::detach (juce::Timer& timer) noexcept
{
    auto* registry = Registry::getInstanceWithoutCreating();

    if (registry == nullptr)
        return;

    if (auto* ticker = registry->tickerOf (timer))
    {
        ticker->remove (timer);
        registry->attached.erase (&timer);
    }
}

int SharedTimerTicks::intervalOf (const juce::Timer& timer) noexcept
{
    auto* registry = Registry::getInstanceWithoutCreating();

    if (registry == nullptr)
        return 0;

    auto* ticker = registry->tickerOf (timer);
    return ticker != nullptr ? ticker->intervalMs : 0;
}
