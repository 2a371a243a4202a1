#include "mainwindow/UpdateCheck.h"

UpdateChecker::UpdateChecker (juce::String version, Clock clockToUse, ShowUpdate show)
    : runningVersion (std::move (version)),
      clock (std::move (clockToUse)),
      showUpdate (std::move (show))
{
}

UpdateChecker::~UpdateChecker()
{
    stopTimer();

    // The fetch thread keeps what it uses alive and ends by itself; its answer
    // goes nowhere.
    if (pending != nullptr)
        pending->cancel();
}

void UpdateChecker::run()
{
    UpdateInfoResult result;
    const bool loaded = loadUpdatesXml (updatefeed::productName, runningVersion, result);

    if (updatefeed::isCacheFresh (loaded, result, runningVersion, clock()))
    {
        conclude (result, true);
        return;
    }

    if (pending != nullptr)
        return;

    // What the cache held stays in the result where the new feed has nothing.
    pendingResult = result;
    pending = BackgroundFetch::start (UpdateFeedFetcher::get(), updatefeed::feedAddress (clock()),
                                      updatefeed::fetchTimeoutMs, updatefeed::maxFeedBytes, writeLine);
    startTimer (pollIntervalMs);
}

void UpdateChecker::timerCallback()
{
    collectFetch();
}

void UpdateChecker::collectFetch()
{
    if (pending == nullptr)
    {
        stopTimer();
        return;
    }

    if (! pending->hasEnded())
        return;

    const auto response = pending->takeResponse();
    pending = nullptr;
    stopTimer();

    // Anything but a complete, successful answer holding a feed is a failed
    // fetch: nothing is cached and nothing shown.
    bool haveInfo = false;

    if (response.has_value() && response->connected)
    {
        if (auto feed = updatefeed::acceptFetchedFeed (response->statusCode, response->complete, response->body))
        {
            // A cache that cannot be written leaves the one that is there.
            updatefeed::writeCache (*feed, clock());
            haveInfo = loadUpdatesXml (updatefeed::productName, runningVersion, pendingResult);
        }
    }

    conclude (pendingResult, haveInfo);
}

void UpdateChecker::conclude (const UpdateInfoResult& result, bool haveInfo)
{
    if (! haveInfo || ! (getVersionFromString (result.version) > getVersionFromString (runningVersion)))
        return;

    // The address is the feed's; only a plain web address is offered.
    if (updatefeed::isSafeDownloadAddress (result.downloadPage) && showUpdate != nullptr)
        showUpdate (updatefeed::buttonText, result.downloadPage);
}
