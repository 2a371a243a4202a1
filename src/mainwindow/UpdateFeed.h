#pragma once

// The update feed and its cache: reading the maker's feed, the version rule,
// how long a cached feed stays fresh, and which download addresses may be shown.
// Pure functions apart from the cache file itself; message thread (and the
// fuzzing harness).
//
// The feed comes from the network and the cache from the disk: both are outside
// input. A text that is larger than the bound below, not XML, or without a
// "Products" element is refused as a whole; it is never cached, and a cache
// file in that state counts as no cache.

#include <JuceHeader.h>

#include <memory>

struct VersionTriple
{
    int major = 0, minor = 0, patch = 0;

    bool operator== (const VersionTriple& other) const noexcept
    {
        return major == other.major && minor == other.minor && patch == other.patch;
    }

    bool operator!= (const VersionTriple& other) const noexcept { return ! operator== (other); }

    // Major, then minor, then patch.
    bool operator< (const VersionTriple& other) const noexcept
    {
        if (major != other.major) return major < other.major;
        if (minor != other.minor) return minor < other.minor;
        return patch < other.patch;
    }

    bool operator> (const VersionTriple& other) const noexcept { return other < *this; }
};

// What the cache says about this product.
struct UpdateInfoResult
{
    juce::int64 downloadTime = 0;           // when the cached feed was fetched (ms since the epoch)
    juce::String version { "0.0.0" };       // this product's entry in the running major version line
    juce::String downloadPage;
    juce::String otherVersion { "0.0.0" };  // this product's entry in another major version line
    juce::String otherDownloadPage;
};

namespace updatefeed
{
    inline const juce::String productName { "Pulsewright" };
    inline const juce::String cacheFileName { "updates.xml" };
    inline const juce::String feedPath { "/updates.xml" };
    inline const juce::String timeQueryKey { "d" };
    inline const juce::String buttonText { "Update available" };

    // A cached feed naming a newer version is asked for again after 30 days; one
    // naming the running version after a day.
    constexpr juce::int64 newerVersionCacheLifeMs = 2'592'000'000;
    constexpr juce::int64 sameVersionCacheLifeMs = 86'400'000;

    // The feed lists a handful of products; anything larger is not the feed.
    constexpr size_t maxFeedBytes = 64 * 1024;
    // The cache is the feed as the XML writer writes it again, whose escapes and
    // line breaks can make it several times longer than what was fetched.
    constexpr size_t maxCacheBytes = 8 * maxFeedBytes;

    // The feed's address for a request made at `nowMs`: https, the maker's host
    // (fixed at build time), the feed path and the time as query, so that no
    // cache on the way answers for the server.
    juce::URL feedAddress (juce::int64 nowMs);

    // The parsed feed, or null when the bytes are more than maxBytes, not an XML
    // document, or its root has no "Products" element.
    std::unique_ptr<juce::XmlElement> parseFeed (const void* data, size_t numBytes, size_t maxBytes = maxFeedBytes);

    // A fetched answer as the check takes it: a successful (2xx) status and a
    // complete body that parseFeed accepts; null otherwise (a failed fetch).
    std::unique_ptr<juce::XmlElement> acceptFetchedFeed (int statusCode, bool complete, const juce::MemoryBlock& body);

    // The first child of the root whose tag is "Products" in any letter case.
    const juce::XmlElement* findProducts (const juce::XmlElement& root);

    // Reads a parsed feed into `result`: the download time and every entry named
    // exactly `productName`, sorted into the running major line or the other one
    // (a later entry of a kind replaces an earlier one). Returns whether any
    // entry named the product; a root without "Products" leaves `result` as it
    // was and returns false.
    bool readFeed (const juce::XmlElement& root, const juce::String& productName,
                   const juce::String& currentVersion, UpdateInfoResult& result);

    // The cache file in getKelmDirectory().
    juce::File getCacheFile();

    // Stamps the fetched feed with the download time and writes it over the cache
    // file; returns whether the file was written.
    bool writeCache (juce::XmlElement& feed, juce::int64 downloadTimeMs);

    // Whether the cached feed can be used without asking the server again: one
    // naming a newer version for 30 days, one naming the running version for a
    // day (both also with a download time in the future), one naming an older
    // version (or none) never.
    bool isCacheFresh (bool loaded, const UpdateInfoResult& cached, const juce::String& runningVersion,
                       juce::int64 nowMs);

    // The download address comes from the feed and is handed to the system's
    // browser launcher: only an absolute http or https address with a host, and
    // free of quotes, backticks, '$' and control characters, is ever shown.
    bool isSafeDownloadAddress (const juce::String& address);

    // Converts like C's atoll (leading blanks, a sign, decimal digits; 0 without
    // digits), but holds at the limits instead of overflowing.
    juce::int64 parseLeadingInt64 (const juce::String& text);
}

// The folder "Kelm AUDIO" in the user's application-data folder, created when
// missing (a failure is ignored); the path is returned in any case.
juce::String getKelmDirectory();

// "major.minor.patch"; each part read like C's atoi (held at the int limits), a
// missing part 0, parts after the third ignored.
VersionTriple getVersionFromString (const juce::String& text);

// Reads the cache file into `result` (see updatefeed::readFeed). False, with
// `result` untouched, when there is no cache file or it is not a usable feed.
bool loadUpdatesXml (const juce::String& productName, const juce::String& currentVersion, UpdateInfoResult& result);
