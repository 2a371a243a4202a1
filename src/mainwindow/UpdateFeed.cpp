#include "mainwindow/UpdateFeed.h"

#include "model/DocumentFileFormat.h"
#include "model/RegularFile.h"

#include <climits>
#include <cstdlib>

#ifndef PULSEWRIGHT_UPDATE_FEED_HOST
 #define PULSEWRIGHT_UPDATE_FEED_HOST "pulsewright.invalid"
#endif

namespace
{
    // The leading number of a text as C's strtoll reads it; strtoll holds at the
    // limits where atoll would overflow.
    juce::int64 leadingInt64 (const juce::String& text)
    {
        return (juce::int64) std::strtoll (text.toRawUTF8(), nullptr, 10);
    }

    int leadingInt (const juce::String& text)
    {
        return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, leadingInt64 (text));
    }
}

//==============================================================================
juce::String getKelmDirectory()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Kelm AUDIO");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder.getFullPathName();
}

VersionTriple getVersionFromString (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ".", "\"");

    VersionTriple version;
    version.major = leadingInt (tokens[0]);
    version.minor = leadingInt (tokens[1]);
    version.patch = leadingInt (tokens[2]);
    return version;
}

bool loadUpdatesXml (const juce::String& productName, const juce::String& currentVersion, UpdateInfoResult& result)
{
    const auto file = updatefeed::getCacheFile();

    if (! file.existsAsFile())
        return false;

    // A regular file only: a FIFO in its place would block the check for ever,
    // a device never end. One byte past the limit shows a larger file.
    const auto bytes = regularfile::read (file, updatefeed::maxCacheBytes + 1);

    if (! bytes.has_value())
        return false;

    const auto feed = updatefeed::parseFeed (bytes->getData(), bytes->getSize(), updatefeed::maxCacheBytes);
    return feed != nullptr && updatefeed::readFeed (*feed, productName, currentVersion, result);
}

//==============================================================================
namespace updatefeed
{
    juce::int64 parseLeadingInt64 (const juce::String& text)
    {
        return leadingInt64 (text);
    }

    juce::URL feedAddress (juce::int64 nowMs)
    {
        return juce::URL ("https://" + juce::String (PULSEWRIGHT_UPDATE_FEED_HOST) + feedPath)
                   .withParameter (timeQueryKey, juce::String (nowMs));
    }

    const juce::XmlElement* findProducts (const juce::XmlElement& root)
    {
        for (auto* child : root.getChildIterator())
            if (! child->isTextElement() && child->getTagName().equalsIgnoreCase ("Products"))
                return child;

        return nullptr;
    }

    std::unique_ptr<juce::XmlElement> parseFeed (const void* data, size_t numBytes, size_t maxBytes)
    {
        if (data == nullptr || numBytes == 0 || numBytes > maxBytes)
            return nullptr;

        // The document reader's parser: it checks the markup, the nesting and the
        // encoding before the framework's parser sees the text, and refuses a
        // DOCTYPE, whose entities would otherwise be expanded without bound.
        auto root = documentfile::parseDocument (data, numBytes);

        if (root == nullptr || findProducts (*root) == nullptr)
            return nullptr;

        return root;
    }

    std::unique_ptr<juce::XmlElement> acceptFetchedFeed (int statusCode, bool complete, const juce::MemoryBlock& body)
    {
        if (statusCode < 200 || statusCode > 299 || ! complete)
            return nullptr;

        return parseFeed (body.getData(), body.getSize());
    }

    bool readFeed (const juce::XmlElement& root, const juce::String& product,
                   const juce::String& currentVersion, UpdateInfoResult& result)
    {
        const auto* products = findProducts (root);

        if (products == nullptr)
            return false;

        const auto runningMajor = getVersionFromString (currentVersion).major;
        result.downloadTime = parseLeadingInt64 (root.getStringAttribute ("downloadtime"));

        bool found = false;

        for (auto* entry : products->getChildIterator())
        {
            if (entry->isTextElement() || entry->getStringAttribute ("name") != product)
                continue;

            const auto version = entry->getStringAttribute ("ver");
            const auto page = entry->getStringAttribute ("downloadpage");

            if (getVersionFromString (version).major == runningMajor)
            {
                result.version = version;
                result.downloadPage = page;
            }
            else
            {
                result.otherVersion = version;
                result.otherDownloadPage = page;
            }

            found = true;
        }

        return found;
    }

    juce::File getCacheFile()
    {
        return juce::File (getKelmDirectory()).getChildFile (cacheFileName);
    }

    bool writeCache (juce::XmlElement& feed, juce::int64 downloadTimeMs)
    {
        feed.setAttribute ("downloadtime", juce::String (downloadTimeMs));

        // The framework writes to a temporary file and moves it over the old one,
        // so a reader never sees half a cache.
        return feed.writeTo (getCacheFile());
    }

    bool isCacheFresh (bool loaded, const UpdateInfoResult& cached, const juce::String& runningVersion,
                       juce::int64 nowMs)
    {
        if (! loaded)
            return false;

        const auto cachedVersion = getVersionFromString (cached.version);
        const auto running = getVersionFromString (runningVersion);

        if (cachedVersion < running)
            return false;

        const auto life = cachedVersion > running ? newerVersionCacheLifeMs : sameVersionCacheLifeMs;

        // A download time in the future counts as fresh. The age is taken without
        // overflowing: the cache file's time can be anything.
        if (cached.downloadTime >= nowMs)
            return true;

        const auto age = (juce::uint64) nowMs - (juce::uint64) cached.downloadTime;
        return age <= (juce::uint64) life;
    }

    bool isSafeDownloadAddress (const juce::String& address)
    {
        const auto lower = address.toLowerCase();
        const int schemeLength = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;

        if (schemeLength == 0)
            return false;

        for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == '"' || c == '\'' || c == '`' || c == '$')
                return false;
        }

        // Absolute: a host follows the scheme.
        const auto host = address.substring (schemeLength).upToFirstOccurrenceOf ("/", false, false)
                                 .upToFirstOccurrenceOf ("?", false, false)
                                 .upToFirstOccurrenceOf ("#", false, false);
        return host.isNotEmpty();
    }
}
