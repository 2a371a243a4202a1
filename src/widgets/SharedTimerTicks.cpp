// Message thread, or a thread that holds the message manager's lock (a
// plug-in's editor may be built on a host thread that way).

#include "widgets/SharedTimerTicks.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

//==============================================================================
// One rate: the attached timers in attach order, each awake or asleep, and the
// framework timer that runs while any of them is awake (so a plug-in whose
// editors are all closed, or an app with nothing moving, leaves no timer of it
// running).
class SharedTimerTicks::Ticker : private juce::Timer
{
public:
    explicit Ticker (int interval) : intervalMs (interval) {}
    ~Ticker() override { stopTimer(); }

    void add (juce::Timer& timer)
    {
        members.push_back ({ &timer, true });
        ++numAwake;
        startIfNeeded();
    }

    void remove (juce::Timer& timer) noexcept
    {
        const auto found = find (timer);

        if (found == members.end())
            return;

        if (found->awake)
            --numAwake;

        // While a tick walks the list, a slot is only cleared, so that the walk
        // stays valid; the tick closes the gaps once it is done.
        if (tickDepth > 0)
            *found = {};
        else
            members.erase (found);

        stopIfIdle();
    }

    void setAwake (juce::Timer& timer, bool awake)
    {
        const auto found = find (timer);

        if (found == members.end() || found->awake == awake)
            return;

        found->awake = awake;

        if (awake)
        {
            ++numAwake;
            startIfNeeded();
        }
        else
        {
            --numAwake;
            stopIfIdle();
        }
    }

    bool isTicking() const noexcept { return isTimerRunning(); }

    const int intervalMs;

private:
    struct Member
    {
        juce::Timer* timer = nullptr;
        bool awake = false;
    };

    std::vector<Member>::iterator find (const juce::Timer& timer) noexcept
    {
        return std::find_if (members.begin(), members.end(), [&timer] (const Member& m) { return m.timer == &timer; });
    }

    void startIfNeeded()
    {
        if (numAwake > 0 && ! isTimerRunning())
            startTimer (intervalMs);
    }

    void stopIfIdle() noexcept
    {
        if (numAwake == 0)
            stopTimer();
    }

    void timerCallback() override
    {
        // Timers attached during this tick come first on the next one; one that
        // sleeps or wakes during it is called or skipped as its slot is reached.
        // A callback that runs a modal loop may come back here before it returns.
        const auto count = members.size();
        ++tickDepth;

        for (size_t i = 0; i < count && i < members.size(); ++i)
            if (auto* timer = members[i].timer; timer != nullptr && members[i].awake)
                timer->timerCallback();

        if (--tickDepth == 0)
            members.erase (std::remove_if (members.begin(), members.end(), [] (const Member& m) { return m.timer == nullptr; }),
                           members.end());
    }

    std::vector<Member> members;
    size_t numAwake = 0;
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

    // The ticker and whether the timer is awake; the flag spares a search of
    // the ticker's list for timers woken again and again while awake.
    struct Attachment
    {
        Ticker* ticker = nullptr;
        bool awake = true;
    };

    Attachment* attachmentOf (const juce::Timer& timer) noexcept
    {
        const auto found = attached.find (&timer);
        return found != attached.end() ? &found->second : nullptr;
    }

    Ticker* tickerOf (const juce::Timer& timer) noexcept
    {
        auto* attachment = attachmentOf (timer);
        return attachment != nullptr ? attachment->ticker : nullptr;
    }

    std::map<int, std::unique_ptr<Ticker>> tickers;
    std::map<const juce::Timer*, Attachment> attached;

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
        // Already at this rate: it stays as it is, asleep or awake.
        if (current->intervalMs == intervalMs)
            return;

        current->remove (timer);
    }

    auto& ticker = registry.tickerFor (intervalMs);
    ticker.add (timer);
    registry.attached[&timer] = { &ticker, true };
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

void SharedTimerTicks::sleep (juce::Timer& timer) noexcept
{
    setAwake (timer, false);
}

void SharedTimerTicks::wake (juce::Timer& timer)
{
    setAwake (timer, true);
}

void SharedTimerTicks::setAwake (juce::Timer& timer, bool awake)
{
    auto* registry = Registry::getInstanceWithoutCreating();

    if (registry == nullptr)
        return;

    auto* attachment = registry->attachmentOf (timer);

    if (attachment == nullptr || attachment->awake == awake)
        return;

    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    attachment->awake = awake;
    attachment->ticker->setAwake (timer, awake);
}

bool SharedTimerTicks::isAwake (const juce::Timer& timer) noexcept
{
    auto* registry = Registry::getInstanceWithoutCreating();

    if (registry == nullptr)
        return false;

    auto* attachment = registry->attachmentOf (timer);
    return attachment != nullptr && attachment->awake;
}

bool SharedTimerTicks::isTicking (int intervalMs) noexcept
{
    auto* registry = Registry::getInstanceWithoutCreating();

    if (registry == nullptr)
        return false;

    const auto found = registry->tickers.find (juce::jmax (1, intervalMs));
    return found != registry->tickers.end() && found->second->isTicking();
}
