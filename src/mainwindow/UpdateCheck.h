#pragma once

#include <JuceHeader.h>

#include "mainwindow/UpdateFeed.h"
#include "mainwindow/UpdateFetch.h"

#include <functional>
#include <memory>

// The update check of one editor: it reads the cached feed, fetches the feed
// again when the cache is stale, and reveals the common bar's update button
// when the feed names a newer version of the running major line. Message
// thread; the fetch itself runs on a thread of its own, and a timer collects
// its answer. Destroying the checker cancels a fetch under way and does not
// wait for it.
class UpdateChecker : private juce::Timer
{
public:
    // Wall-clock milliseconds since the epoch.
    using Clock = std::function<juce::int64()>;
    // Shows the update button with the text; a click opens the address.
    using ShowUpdate = std::function<void (const juce::String& text, const juce::String& address)>;

    UpdateChecker (juce::String runningVersion, Clock clock, ShowUpdate showUpdate);
    ~UpdateChecker() override;

    // The check: a fresh cache is used at once; a stale one starts a fetch, whose
    // answer is taken once it has arrived. A check while a fetch is under way
    // does not start another.
    void run();

    bool isFetching() const noexcept { return pending != nullptr; }

    // Takes the answer of a fetch that has ended (the timer calls it while a
    // fetch is under way).
    void collectFetch();

    // Where the check's progress lines go: the standard output unless replaced.
    BackgroundFetch::LineWriter writeLine { updatefeed::writeLineToStandardOutput };

    static constexpr int pollIntervalMs = 50;

private:
    void timerCallback() override;
    void conclude (const UpdateInfoResult& result, bool haveInfo);

    const juce::String runningVersion;
    const Clock clock;
    const ShowUpdate showUpdate;

    std::shared_ptr<BackgroundFetch> pending;
    UpdateInfoResult pendingResult;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
