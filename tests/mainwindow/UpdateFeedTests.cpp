// The update feed's rules without any component: version texts, reading a feed,
// when a cached feed is fresh, which answers count as a feed, and which download
// addresses may be offered.

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "mainwindow/UpdateFeed.h"

#include <climits>

namespace
{
    // Passes the text's UTF-8 bytes with their byte count rather than its character count, so the
    // parser gets exactly the bytes a download would hand it; the result is whatever parseFeed
    // returns, which the tests below expect to be null for a refused feed.
    std::unique_ptr<juce::XmlElement> updFeedFrom (const juce::String& text)
    {
        return updatefeed::parseFeed (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Wraps the same UTF-8 bytes in a MemoryBlock, the form a fetched body takes when it reaches
    // acceptFetchedFeed.
    juce::MemoryBlock updBytes (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
}

TEST (UpdateFeed, VersionTextsReadAsThreeNumbers)
{
    // Each text should give three numbers. A missing part reads 0 ("1.7" gives 1.7.0) and parts
    // past the third are dropped. A part that does not start with digits reads 0 ("x3"), and
    // letters after the digits are ignored ("0rc1" gives 0). An empty part reads 0 ("1..2" gives
    // 1.0.2) and a leading minus is kept. A part beyond the int range is held at INT_MAX or
    // INT_MIN.
    const struct { const char* text; VersionTriple expected; } cases[] = {
        { "1.6.1", { 1, 6, 1 } },
        { "1.7", { 1, 7, 0 } },
        { "1.6.1.9", { 1, 6, 1 } },
        { "", { 0, 0, 0 } },
        { "beta", { 0, 0, 0 } },
        { " 2.x3.-4", { 2, 0, -4 } },
        { "10.0.0rc1", { 10, 0, 0 } },
        { "1..2", { 1, 0, 2 } },
        { "\"1.2\".3", { 0, 3, 0 } },       // a quoted stretch is one token
        { "99999999999.1.1", { INT_MAX, 1, 1 } },
        { "-99999999999.1.1", { INT_MIN, 1, 1 } },
    };

    // The failure message names the text, since the loop alone gives no hint which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (getVersionFromString (c.text), c.expected) << c.text;
}

TEST (UpdateFeed, VersionsCompareMajorThenMinorThenPatch)
{
    const auto v = [] (const char* text) { return getVersionFromString (text); };

    EXPECT_TRUE (v ("1.7") > v ("1.6.1"));
    EXPECT_TRUE (v ("1.6") < v ("1.6.1"));
    // The fourth part is dropped on reading, so the two compare equal rather than the longer one
    // ranking higher.
    EXPECT_TRUE (v ("1.6.1.9") == v ("1.6.1"));
    EXPECT_TRUE (v ("2.0.0") > v ("1.99.99"));
    // Parts compare as numbers: as text, "10" would sort before "9".
    EXPECT_TRUE (v ("1.6.10") > v ("1.6.9"));
    // A negative major stays negative on reading, so it ranks under 0.0.0.
    EXPECT_TRUE (v ("-1.9.9") < v ("0.0.0"));
}

TEST (UpdateFeed, ReadsThisProductsEntriesOfBothVersionLines)
{
    struct Case
    {
        const char* name;
        const char* feed;
        bool found;
        UpdateInfoResult expected;
    };

    // Builds an expected record field by field, in the argument order: time, the running line's
    // version and page, then the other line's version and page.
    const auto result = [] (juce::int64 time, const char* version, const char* page, const char* other,
                            const char* otherPage)
    {
        UpdateInfoResult r;
        r.downloadTime = time;
        r.version = version;
        r.downloadPage = page;
        r.otherVersion = other;
        r.otherDownloadPage = otherPage;
        return r;
    };

    // The running version is 1.6.1. An entry with major 1 fills version and downloadPage, and one
    // with another major fills otherVersion and otherDownloadPage; its attribute text is copied as
    // written. The product name must match in letter case, while the Products element matches in
    // any case, and only the first such element is read. A line with no entry keeps "0.0.0" and an
    // empty page. In these cases found is true only when some entry names the product.
    const Case cases[] = {
        { "running and other line",
          "<Feed downloadtime=\"1234\"><Products>"
          "<P name=\"Pulsewright\" ver=\"1.7.0\" downloadpage=\"https://a/1.7\"/>"
          "<Q name=\"Pulsewright\" ver=\"2.0.0\" downloadpage=\"https://a/2.0\"/>"
          "<P name=\"Other\" ver=\"1.9.0\" downloadpage=\"https://a/other\"/>"
          "</Products></Feed>",
          true, result (1234, "1.7.0", "https://a/1.7", "2.0.0", "https://a/2.0") },

        { "the later entry of a line wins, whatever its version",
          "<r downloadtime=\"5\"><Products>"
          "<e name=\"Pulsewright\" ver=\"1.8.0\" downloadpage=\"https://a/1.8\"/>"
          "<e name=\"Pulsewright\" ver=\"1.7.0\" downloadpage=\"https://a/1.7\"/>"
          "</Products></r>",
          true, result (5, "1.7.0", "https://a/1.7", "0.0.0", "") },

        { "only a newer major line",
          "<r><Products><e name=\"Pulsewright\" ver=\"2.0.0\" downloadpage=\"https://a/2\"/></Products></r>",
          true, result (0, "0.0.0", "", "2.0.0", "https://a/2") },

        { "a name in other letter case does not count; PRODUCTS does",
          "<r downloadtime=\"7\"><PRODUCTS><e name=\"pulsewright\" ver=\"1.9.0\"/></PRODUCTS></r>",
          false, result (7, "0.0.0", "", "0.0.0", "") },

        { "only the first Products element is read",
          "<r><products><e name=\"Pulsewright\" ver=\"1.6.5\"/></products>"
          "<Products><e name=\"Pulsewright\" ver=\"1.9.0\"/></Products></r>",
          true, result (0, "1.6.5", "", "0.0.0", "") },

        { "missing attributes read as empty (a missing version is 0.0.0, another major line)",
          "<r downloadtime=\"\"><Products><e name=\"Pulsewright\"/></Products></r>",
          true, result (0, "0.0.0", "", "", "") },

        { "a download time beyond the 64-bit range is held at its limit",
          "<r downloadtime=\"99999999999999999999999\"><Products/></r>",
          false, result (LLONG_MAX, "0.0.0", "", "0.0.0", "") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // ASSERT_NE returns from the whole test, so a feed that fails to parse also skips every
        // case after it.
        const auto feed = updFeedFrom (c.feed);
        ASSERT_NE (feed, nullptr);

        // A fresh record for each case; the cases that expect false still check downloadTime, so
        // readFeed fills the time even when it finds no entry.
        UpdateInfoResult read;
        EXPECT_EQ (updatefeed::readFeed (*feed, "Pulsewright", "1.6.1", read), c.found);
        EXPECT_EQ (read.downloadTime, c.expected.downloadTime);
        EXPECT_EQ (read.version, c.expected.version);
        EXPECT_EQ (read.downloadPage, c.expected.downloadPage);
        EXPECT_EQ (read.otherVersion, c.expected.otherVersion);
        EXPECT_EQ (read.otherDownloadPage, c.expected.otherDownloadPage);
    }
}

TEST (UpdateFeed, CacheLifeDependsOnTheCachedVersion)
{
    // Times are in milliseconds: an hour is 3,600,000 and a day 86,400,000.
    constexpr juce::int64 hour = 3'600'000;
    constexpr juce::int64 day = 24 * hour;
    // A fixed "now" keeps the cases independent of the real clock.
    constexpr juce::int64 now = 1'700'000'000'000;

    // A cache of the running version stays fresh up to and including a day, and one of a newer
    // version up to and including 30 days. One of an older version, or with no entry (0.0.0), is
    // stale even when written now. For example, now − day − 1 is 86,400,001 ms old, one past the
    // day, so stale. A time in the future counts as fresh, and a time of 0 or LLONG_MIN as stale.
    // With nothing loaded the record is not fresh.
    const struct { const char* name; bool loaded; const char* version; juce::int64 downloadTime; bool fresh; } cases[] = {
        { "same version, 23 hours old", true, "1.6.1", now - 23 * hour, true },
        { "same version, 25 hours old", true, "1.6.1", now - 25 * hour, false },
        { "same version, exactly a day old", true, "1.6.1", now - day, true },
        { "same version, a day and a millisecond old", true, "1.6.1", now - day - 1, false },
        { "newer, 29 days old", true, "1.7.0", now - 29 * day, true },
        { "newer, exactly 30 days old", true, "1.7.0", now - 30 * day, true },
        { "newer, 30 days and a millisecond old", true, "1.7.0", now - 30 * day - 1, false },
        { "older, written now", true, "1.6.0", now, false },
        { "no entry of the running line", true, "0.0.0", now, false },
        { "1.6.1.9 counts as the running version", true, "1.6.1.9", now - 23 * hour, true },
        { "written in the future", true, "1.6.1", now + 10 * day, true },
        { "no download time", true, "1.7.0", 0, false },
        { "download time at the lowest int64", true, "1.7.0", LLONG_MIN, false },
        { "nothing loaded", false, "1.7.0", now, false },
    };

    for (const auto& c : cases)
    {
        UpdateInfoResult cached;
        cached.version = c.version;
        cached.downloadTime = c.downloadTime;
        EXPECT_EQ (updatefeed::isCacheFresh (c.loaded, cached, "1.6.1", now), c.fresh) << c.name;
    }
}

TEST (UpdateFeed, OnlyACompleteSuccessfulFeedIsAccepted)
{
    const juce::String feed ("<Feed><Products><P name=\"Pulsewright\" ver=\"1.7.0\"/></Products></Feed>");
    juce::String oversized (feed);
    // "<!-- padding -->" is 16 bytes, so 5000 copies put 80,000 bytes of comments ahead of an
    // otherwise valid feed.
    oversized = oversized.replace ("<Feed>", "<Feed>" + juce::String::repeatedString ("<!-- padding -->", 5000));
    // If maxFeedBytes ever reaches the padded size this fails, rather than letting the oversize
    // case pass for another reason.
    ASSERT_GT (oversized.getNumBytesAsUTF8(), updatefeed::maxFeedBytes);

    // A body is accepted only with status 200, read to the end, within maxFeedBytes, well-formed,
    // and holding a Products element in any letter case. A feed body with status 404, 500 or 302
    // is still refused. So are the two document type declarations (the HTML page and the one with
    // entities), unbalanced tags, and nesting 5000 levels deep.
    const struct { const char* name; int status; bool complete; juce::String body; bool accepted; } cases[] = {
        { "a feed", 200, true, feed, true },
        { "a feed with a declaration and lower-case products", 200, true,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<u><products/></u>", true },
        { "an HTML page", 200, true, "<!DOCTYPE html><html><body>Moved</body></html>", false },
        { "an HTML error page without a doctype", 200, true, "<html><body><p>Service unavailable</p></body></html>", false },
        { "an empty body", 200, true, "", false },
        { "plain text", 200, true, "updates are paused", false },
        { "larger than the bound", 200, true, oversized, false },
        { "no Products element", 200, true, "<Feed><Product name=\"Pulsewright\" ver=\"9.0.0\"/></Feed>", false },
        { "not found, with a feed as body", 404, true, feed, false },
        { "server error", 500, true, feed, false },
        { "a redirect", 302, true, feed, false },
        { "cut short", 200, false, feed, false },
        { "a document type with entities", 200, true,
          "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">]><r><Products/></r>", false },
        { "unbalanced tags", 200, true, "<r><Products></r>", false },
        // Names the framework's elements assert on: refused before any becomes one.
        { "a root name starting with a digit", 200, true, "<1r><Products/></1r>", false },
        { "an entry name starting with a dot", 200, true, "<r><Products><.e name=\"Pulsewright\"/></Products></r>", false },
        { "an attribute name starting with a dash", 200, true, "<r -x=\"1\"><Products/></r>", false },
        { "an attribute name of a digit", 200, true, "<r><Products><e 1=\"1\" name=\"Pulsewright\"/></Products></r>", false },
        { "nested far deeper than any feed", 200, true,
          juce::String::repeatedString ("<a>", 5000) + "<Products/>" + juce::String::repeatedString ("</a>", 5000),
          false },
    };

    for (const auto& c : cases)
    {
        // Counts the framework assertions raised while it lives. There is one per case, so each
        // case starts from zero, and the zero expected below shows a refused body trips none.
        const testsupport::ScopedExpectedAssertions assertions;
        // The returned element is only tested against null, so accepted here means a parsed feed
        // came back.
        EXPECT_EQ (updatefeed::acceptFetchedFeed (c.status, c.complete, updBytes (c.body)) != nullptr, c.accepted)
            << c.name;
        EXPECT_EQ (assertions.count(), 0) << c.name;
    }

    // Bytes that are not UTF-8 in the root's name.
    const testsupport::ScopedExpectedAssertions assertions;
    // sizeof counts the terminating zero, so one is taken off to pass only the markup's bytes.
    const char broken[] = "<r\xf8s><Products/></r\xf8s>";
    EXPECT_EQ (updatefeed::parseFeed (broken, sizeof (broken) - 1), nullptr);
    EXPECT_EQ (assertions.count(), 0);
}

TEST (UpdateFeed, OnlyPlainAbsoluteWebAddressesMayBeOffered)
{
    // Offered are http and https addresses in any letter case with a non-empty host, including
    // query, fragment and percent escapes. Refused are other schemes, no scheme and an empty host.
    // So are addresses holding a dollar sign, backtick or quote mark, or a control character such
    // as newline, carriage return, tab, escape or bell.
    const struct { const char* address; bool offered; } cases[] = {
        { "https://example.com/download/pulsewright-1.7.0", true },
        { "http://example.com/a?b=c&d=e#top", true },
        { "HTTPS://EXAMPLE.COM/", true },
        { "https://example.com/a%20b", true },
        { "https://example.com", true },
        { "", false },
        { "example.com/download", false },
        { "/usr/bin/xterm", false },
        { "file:///usr/bin/xterm", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com/file", false },
        { "https:///no-host", false },
        { "https://", false },
        { "https://example.com/$(touch /tmp/owned)", false },
        { "https://example.com/${HOME}", false },
        { "https://example.com/`id`", false },
        { "https://example.com/\"; rm -rf ~; \"", false },
        { "https://example.com/'; reboot; '", false },
        { "https://example.com/a\nxterm", false },
        { "https://example.com/a\rb", false },
        { "https://example.com/a\tb", false },
        { "https://example.com/\x1b]0;title\x07", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (updatefeed::isSafeDownloadAddress (c.address), c.offered) << c.address;

    // A C1 control character, which some terminals take as an escape.
    EXPECT_FALSE (updatefeed::isSafeDownloadAddress (juce::String ("https://example.com/") + juce::String::charToString (0x9b)));
}

TEST (UpdateFeed, TheFeedAddressIsHttpsWithTheTimeAsQuery)
{
    // toString (true) keeps the query parameters, which is where the time goes.
    const auto address = updatefeed::feedAddress (1'700'000'000'123).toString (true);

    EXPECT_TRUE (address.startsWith ("https://")) << address;
    // The time given in milliseconds appears unchanged as the d parameter.
    EXPECT_TRUE (address.endsWith ("/updates.xml?d=1700000000123")) << address;
    // The text between the scheme and the first slash, the host, must not be empty.
    EXPECT_FALSE (address.fromFirstOccurrenceOf ("https://", false, false).upToFirstOccurrenceOf ("/", false, false).isEmpty());
}
