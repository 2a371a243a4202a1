#pragma once

// The update feed reader as a fuzzing entry point (see FuzzTargets.h): the bytes
// are a server's answer to the update check. An answer the check accepts is
// cached the way the check caches it and must read back from the cache to the
// same result; whatever is read must go through the check's rules without harm.
//
// Message thread; the cache file lies in the harness's private HOME.

#include <JuceHeader.h>

#include "mainwindow/UpdateFeed.h"

#include <cstdint>
#include <limits>

namespace fuzztargets
{
    class Context;

    inline constexpr const char* updateFeedReader = "updatefeed";

    inline bool sameUpdateInfo (const UpdateInfoResult& a, const UpdateInfoResult& b)
    {
        return a.version == b.version && a.downloadPage == b.downloadPage
               && a.otherVersion == b.otherVersion && a.otherDownloadPage == b.otherDownloadPage;
    }

    inline juce::String describeUpdateInfo (const UpdateInfoResult& r)
    {
        return "time " + juce::String (r.downloadTime) + ", version \"" + r.version + "\" at \"" + r.downloadPage
               + "\", other \"" + r.otherVersion + "\" at \"" + r.otherDownloadPage + "\"";
    }

    // The rules the check applies to what it read, at clock readings around the
    // download time and at the ends of the clock's range.
    inline void applyUpdateRules (const UpdateInfoResult& read)
    {
        for (auto now : { read.downloadTime, read.downloadTime / 2, (juce::int64) 0, (juce::int64) 1'700'000'000'000,
                          std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min() })
        {
            juce::ignoreUnused (updatefeed::isCacheFresh (true, read, "1.6.1", now));
        }

        juce::ignoreUnused (updatefeed::isSafeDownloadAddress (read.downloadPage),
                            updatefeed::isSafeDownloadAddress (read.otherDownloadPage),
                            getVersionFromString (read.version) > getVersionFromString ("1.6.1"),
                            getVersionFromString (read.otherVersion) < getVersionFromString ("1.6.1"));
    }

    inline juce::String readUpdateFeed (Context&, const uint8_t* data, size_t size)
    {
        const juce::MemoryBlock body (data, size);
        auto feed = updatefeed::acceptFetchedFeed (200, true, body);

        if (feed == nullptr)
            return {};

        UpdateInfoResult read;
        const bool found = updatefeed::readFeed (*feed, updatefeed::productName, "1.6.1", read);
        applyUpdateRules (read);

        constexpr juce::int64 stamp = 1'700'000'000'123;

        if (! updatefeed::writeCache (*feed, stamp))
            return "could not write the update cache for the reader";

        UpdateInfoResult cached;
        const bool foundAgain = loadUpdatesXml (updatefeed::productName, "1.6.1", cached);
        applyUpdateRules (cached);

        if (foundAgain != found
            || (found && (! sameUpdateInfo (read, cached) || cached.downloadTime != stamp)))
            return "a feed the check accepted read back differently from its cache:\n" + describeUpdateInfo (read)
                   + "\n----\n" + describeUpdateInfo (cached) + "\n----\n" + updatefeed::getCacheFile().loadFileAsString();

        return {};
    }
}
