// The update check with a fake clock and a scripted fetcher: when it asks the
// server, what it caches, when it reveals the update button, what it writes to
// the standard output, and that closing an editor during a fetch neither waits
// for it nor breaks anything.

#include "MainWindowTestSupport.h"

#include "common/FakeUpdateFeed.h"
#include "common/NonRegularFiles.h"
#include "mainwindow/UpdateCheck.h"

#include <mutex>
#include <vector>

using namespace mainwindowtest;

namespace
{
    constexpr juce::int64 updHour = 3'600'000;
    constexpr juce::int64 updDay = 24 * updHour;
    constexpr juce::int64 updNow = 1'700'000'000'000;

    // Lines written by a fetch thread, read by the test.
    struct UpdLines
    {
        void add (const juce::String& line)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            lines.add (line);
        }

        juce::StringArray get() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return lines;
        }

        mutable std::mutex mutex;
        juce::StringArray lines;
    };

    juce::String updFeedText (const juce::String& entries, const juce::String& rootAttributes = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Updates" + rootAttributes + ">\n<Products>\n" + entries
               + "</Products>\n</Updates>\n";
    }

    juce::String updEntry (const juce::String& version, const juce::String& page = {},
                           const juce::String& name = "Pulsewright")
    {
        return "<Product name=\"" + name + "\" ver=\"" + version + "\" downloadpage=\"" + page + "\"/>\n";
    }

    void updWriteCache (const juce::String& text)
    {
        ASSERT_TRUE (updatefeed::getCacheFile().replaceWithText (text));
    }

    void updWriteCache (const juce::String& version, juce::int64 downloadTime, const juce::String& page = "https://example.com/new")
    {
        updWriteCache (updFeedText (updEntry (version, page), " downloadtime=\"" + juce::String (downloadTime) + "\""));
    }

    juce::String updCacheText()
    {
        return updatefeed::getCacheFile().loadFileAsString();
    }

    struct UpdateCheckFixture : public ::testing::Test
    {
        UpdateCheckFixture()
        {
            updatefeed::getCacheFile().deleteFile();
            checker.writeLine = [l = lines] (const juce::String& line) { l->add (line); };
        }

        ~UpdateCheckFixture() override
        {
            fetcher->release();
            guitest::runUntil ([] { return BackgroundFetch::getNumRunning() == 0; });
            updatefeed::getCacheFile().deleteFile();
        }

        // One check, through to its end when it fetches.
        void check()
        {
            checker.run();
            EXPECT_TRUE (guitest::runUntil ([this]
            {
                checker.collectFetch();
                return ! checker.isFetching();
            }, 5000));
        }

        std::shared_ptr<testsupport::ScriptedUpdateFetcher> fetcher = std::make_shared<testsupport::ScriptedUpdateFetcher>();
        testsupport::ScopedUpdateFetcher installed { fetcher };
        std::shared_ptr<UpdLines> lines = std::make_shared<UpdLines>();

        juce::int64 now = updNow;
        std::vector<std::pair<juce::String, juce::String>> shown;
        UpdateChecker checker { "1.6.1", [this] { return now; },
                                [this] (const juce::String& text, const juce::String& address)
                                {
                                    shown.emplace_back (text, address);
                                } };
    };

    using Shown = std::vector<std::pair<juce::String, juce::String>>;
}

TEST_F (UpdateCheckFixture, ACacheNamingTheRunningVersionIsUsedForADay)
{
    updWriteCache ("1.6.1", now - 23 * updHour);
    check();
    EXPECT_EQ (fetcher->numRequests(), 0);
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (lines->get().isEmpty()) << "a fresh cache writes nothing";

    now += 2 * updHour;   // 25 hours old
    fetcher->answer (200, updFeedText (updEntry ("1.6.1", "https://example.com/same")));
    check();
    EXPECT_EQ (fetcher->numRequests(), 1);
    EXPECT_TRUE (shown.empty());
}

TEST_F (UpdateCheckFixture, ACacheNamingANewerVersionShowsTheButtonWithoutARequestFor30Days)
{
    updWriteCache ("1.7.0", now - 29 * updDay, "https://example.com/pulsewright-1.7.0");
    check();

    EXPECT_EQ (fetcher->numRequests(), 0);
    EXPECT_EQ (shown, (Shown { { "Update available", "https://example.com/pulsewright-1.7.0" } }));
}

TEST_F (UpdateCheckFixture, ACacheNamingAnOlderVersionOrNoneIsFetchedOnEveryCheck)
{
    for (auto* version : { "1.6.0", "2.0.0" })
    {
        SCOPED_TRACE (version);
        updatefeed::getCacheFile().deleteFile();
        const auto before = fetcher->numRequests();
        fetcher->answer (200, updFeedText (updEntry (version, "https://example.com/x")));

        check();
        now += 1000;
        check();

        // A feed whose only entry is another major line leaves this line at 0.0.0.
        EXPECT_EQ (fetcher->numRequests() - before, 2);
        EXPECT_TRUE (shown.empty());
    }

    UpdateInfoResult read;
    ASSERT_TRUE (loadUpdatesXml ("Pulsewright", "1.6.1", read));
    EXPECT_EQ (read.version, "0.0.0");
    EXPECT_EQ (read.otherVersion, "2.0.0");
}

TEST_F (UpdateCheckFixture, AFetchedFeedIsCachedWithItsDownloadTimeAndRevealsTheButton)
{
    fetcher->answer (200, updFeedText (updEntry ("1.8.0", "https://example.com/1.8") + updEntry ("1.7.0", "https://example.com/1.7")
                                       + updEntry ("1.9.0", "https://example.com/other", "pulsewright")));
    check();

    ASSERT_EQ (fetcher->numRequests(), 1);
    EXPECT_EQ (fetcher->requestedAddresses()[0], updatefeed::feedAddress (updNow).toString (true));
    EXPECT_GT (fetcher->lastTimeoutMs, 0) << "a request gives up in the end";
    EXPECT_EQ (fetcher->lastMaxBytes, updatefeed::maxFeedBytes);

    // The later entry of the line wins; the name must match exactly.
    EXPECT_EQ (shown, (Shown { { "Update available", "https://example.com/1.7" } }));

    const auto cached = juce::parseXML (updCacheText());
    ASSERT_NE (cached, nullptr);
    EXPECT_EQ (cached->getStringAttribute ("downloadtime"), juce::String (updNow));
    EXPECT_TRUE (updCacheText().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    // The next check within 30 days asks nobody.
    now += 29 * updDay;
    shown.clear();
    check();
    EXPECT_EQ (fetcher->numRequests(), 1);
    EXPECT_EQ (shown.size(), 1u);
}

TEST_F (UpdateCheckFixture, ACacheWithoutDownloadTimeIsAlwaysStaleAndAProductsElementInAnyCaseIsFound)
{
    updWriteCache (updFeedText (updEntry ("1.6.1")).replace ("Products>", "PRODUCTS>"));
    fetcher->failToConnect();
    check();
    EXPECT_EQ (fetcher->numRequests(), 1);

    // Found in any case: a cache of the same kind written now is fresh.
    updWriteCache (updFeedText (updEntry ("1.6.1"), " downloadtime=\"" + juce::String (now) + "\"").replace ("Products>", "PRODUCTS>"));
    check();
    EXPECT_EQ (fetcher->numRequests(), 1);
}

TEST_F (UpdateCheckFixture, AFailedConnectionShowsNothingAndKeepsTheCache)
{
    // Stale, and naming a newer version: without an answer the button stays hidden.
    updWriteCache ("1.7.0", now - 31 * updDay);
    const auto before = updCacheText();
    fetcher->failToConnect();

    check();

    EXPECT_EQ (fetcher->numRequests(), 1);
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (updCacheText(), before);
    EXPECT_EQ (lines->get(), juce::StringArray ("Connecting to " + updatefeed::feedAddress (updNow).toString (true),
                                                "Failed to Connected"));
}

TEST_F (UpdateCheckFixture, AnAnswerThatIsNotAFeedIsAFailedFetchAndNeverCached)
{
    const juce::String feed = updFeedText (updEntry ("1.9.0", "https://example.com/1.9"));
    juce::MemoryBlock oversized (updatefeed::maxFeedBytes + 4096, true);
    oversized.copyFrom (feed.toRawUTF8(), 0, feed.getNumBytesAsUTF8());
    for (auto i = feed.getNumBytesAsUTF8(); i < oversized.getSize(); ++i)
        oversized[i] = ' ';

    const struct { const char* name; int status; juce::MemoryBlock body; } cases[] = {
        { "an HTML page", 200, juce::MemoryBlock ("<html><body>Sign in to the network</body></html>", 48) },
        { "an empty body", 200, {} },
        { "an oversized body", 200, oversized },
        { "no Products element", 200, juce::MemoryBlock ("<Updates><Product name=\"Pulsewright\" ver=\"9.0.0\"/></Updates>", 60) },
        { "a feed under an error status", 503, juce::MemoryBlock (feed.toRawUTF8(), feed.getNumBytesAsUTF8()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // With no cache and with a stale one that named a newer version.
        for (bool hadCache : { false, true })
        {
            updatefeed::getCacheFile().deleteFile();

            if (hadCache)
                updWriteCache ("1.7.0", now - 31 * updDay);

            const auto before = updCacheText();
            fetcher->answerBytes (c.status, c.body);
            check();

            EXPECT_EQ (updCacheText(), before) << "not written";
            EXPECT_TRUE (shown.empty());
        }
    }
}

TEST_F (UpdateCheckFixture, ACacheFileThatIsNotAFeedIsIgnoredAndReplacedByTheNextGoodFetch)
{
    const struct { const char* name; juce::String text; } cases[] = {
        { "not XML", "this is not a feed" },
        { "XML without Products", "<Updates downloadtime=\"" + juce::String (updNow) + "\"><Product name=\"Pulsewright\" ver=\"1.7.0\"/></Updates>" },
        { "an empty file", "" },
        { "oversized", updFeedText (updEntry ("1.7.0", "https://example.com/x"), " downloadtime=\"" + juce::String (updNow) + "\"")
                           .replace ("<Products>", "<Products>" + juce::String::repeatedString (" ", (int) updatefeed::maxCacheBytes)) },
        // A whole feed within the limit, the file larger only by what follows it:
        // the limit is the file's, not that of the part that makes a document.
        { "oversized past its end", updFeedText (updEntry ("1.7.0", "https://example.com/x"), " downloadtime=\"" + juce::String (updNow) + "\"")
                                        + juce::String::repeatedString (" ", (int) updatefeed::maxCacheBytes) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        updWriteCache (c.text);

        UpdateInfoResult untouched;
        untouched.version = "untouched";
        EXPECT_FALSE (loadUpdatesXml ("Pulsewright", "1.6.1", untouched));
        EXPECT_EQ (untouched.version, "untouched");

        const auto before = fetcher->numRequests();
        fetcher->answer (200, updFeedText (updEntry ("1.6.1")));
        check();

        EXPECT_EQ (fetcher->numRequests(), before + 1);
        UpdateInfoResult read;
        EXPECT_TRUE (loadUpdatesXml ("Pulsewright", "1.6.1", read));
        EXPECT_EQ (read.version, "1.6.1");
        EXPECT_EQ (read.downloadTime, now);
    }

    EXPECT_TRUE (shown.empty());
}

// The cache is the feed as the XML writer writes it out again, which spells every
// character outside ASCII as a character reference (three bytes become eight)
// and breaks and indents the lines: a feed that was small enough to fetch can
// make a cache larger than any feed may be, and that cache still counts.
TEST_F (UpdateCheckFixture, ACacheWrittenLongerThanTheFeedItHoldsIsStillUsed)
{
    // An entry of another product with release notes in Japanese.
    const auto notes = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe3\x83\xaa\xe3\x83\xaa\xe3\x83\xbc\xe3\x82\xb9"), 5000);
    const auto feed = updFeedText (updEntry ("1.7.0", "https://example.com/1.7")
                                   + "<Product name=\"Pulsewright Player\" ver=\"1.0.0\" notes=\"" + notes + "\"/>\n");
    ASSERT_LE (feed.getNumBytesAsUTF8(), updatefeed::maxFeedBytes);

    fetcher->answer (200, feed);
    check();
    ASSERT_EQ (fetcher->numRequests(), 1);
    ASSERT_GT (updatefeed::getCacheFile().getSize(), (juce::int64) updatefeed::maxFeedBytes)
        << "the cache came out longer than a feed may be";
    ASSERT_LE (updatefeed::getCacheFile().getSize(), (juce::int64) updatefeed::maxCacheBytes);

    UpdateInfoResult read;
    EXPECT_TRUE (loadUpdatesXml ("Pulsewright", "1.6.1", read));
    EXPECT_EQ (read.version, "1.7.0");

    // Within its 30 days the next check asks nobody and still shows the button.
    now += 29 * updDay;
    shown.clear();
    check();
    EXPECT_EQ (fetcher->numRequests(), 1);
    EXPECT_EQ (shown, (Shown { { "Update available", "https://example.com/1.7" } }));
}

// A cache file that someone replaced by a FIFO or a link to a device is no
// cache: the check neither waits on it nor reads without end, and the next good
// fetch puts a cache file in its place.
TEST_F (UpdateCheckFixture, ACacheThatIsNotARegularFileIsNoCache)
{
    const auto cache = updatefeed::getCacheFile();

    for (const auto& kind : testsupport::nonRegularFileCases)
    {
        SCOPED_TRACE (kind.what);
        ASSERT_TRUE (kind.make (cache));

        const auto loaded = testsupport::resultWithin (5000, []
        {
            UpdateInfoResult read;
            return loadUpdatesXml ("Pulsewright", "1.6.1", read);
        });
        EXPECT_EQ (loaded, std::optional<bool> (false));

        if (! loaded.has_value())
        {
            cache.deleteFile();
            continue;
        }

        const auto before = fetcher->numRequests();
        fetcher->answer (200, updFeedText (updEntry ("1.6.1")));
        check();

        EXPECT_EQ (fetcher->numRequests(), before + 1);
        EXPECT_FALSE (cache.isSymbolicLink());
        UpdateInfoResult read;
        EXPECT_TRUE (loadUpdatesXml ("Pulsewright", "1.6.1", read));
        EXPECT_EQ (read.version, "1.6.1");
        cache.deleteFile();
    }

    EXPECT_TRUE (shown.empty());
}

TEST_F (UpdateCheckFixture, AHostileDownloadAddressNeverShowsTheButton)
{
    for (auto* page : { "", "file:///usr/bin/xterm", "https://example.com/$(reboot)", "https://example.com/`id`",
                        "https://example.com/\"&xterm", "/bin/sh", "javascript:alert(1)" })
    {
        SCOPED_TRACE (page);
        updatefeed::getCacheFile().deleteFile();
        fetcher->answer (200, updFeedText (updEntry ("1.7.0", juce::String (page).replace ("&", "&amp;").replace ("\"", "&quot;"))));
        check();

        UpdateInfoResult read;
        ASSERT_TRUE (loadUpdatesXml ("Pulsewright", "1.6.1", read));
        EXPECT_EQ (read.downloadPage, page) << "read unchanged";
        EXPECT_TRUE (shown.empty());
    }
}

TEST_F (UpdateCheckFixture, WritesTheProgressLinesWithTheAnswerMadePrintable)
{
    const auto feed = updFeedText (updEntry ("1.6.1", "https://example.com/same\x1b[2J"));
    fetcher->answer (200, feed);
    check();

    const auto written = lines->get();
    ASSERT_EQ (written.size(), 4) << written.joinIntoString ("\n");
    EXPECT_EQ (written[0], "Connecting to " + updatefeed::feedAddress (updNow).toString (true));
    EXPECT_EQ (written[1], "Connected");
    EXPECT_EQ (written[2], "thread : 0x0");
    EXPECT_EQ (written[3], "Reponse : " + feed.replace ("\x1b", "?"));
}

TEST_F (UpdateCheckFixture, AnotherCheckDuringAFetchStartsNoSecondRequest)
{
    fetcher->hold (true);
    fetcher->answer (200, updFeedText (updEntry ("1.7.0", "https://example.com/1.7")));

    checker.run();
    ASSERT_TRUE (fetcher->waitUntilFetching());
    checker.run();
    EXPECT_TRUE (checker.isFetching());

    fetcher->release();
    EXPECT_TRUE (guitest::runUntil ([this] { checker.collectFetch(); return ! checker.isFetching(); }));
    EXPECT_EQ (fetcher->numRequests(), 1);
    EXPECT_EQ (shown.size(), 1u);
}

//==============================================================================
TEST (UpdateCheckInEditor, TheEditorChecksOnceShortlyAfterItOpensAndShowsTheButton)
{
    updatefeed::getCacheFile().deleteFile();
    auto fetcher = std::make_shared<testsupport::ScriptedUpdateFetcher>();
    testsupport::ScopedUpdateFetcher installed (fetcher);
    fetcher->answer (200, updFeedText (updEntry ("1.9.2", "https://example.com/pulsewright-1.9.2")));

    TempelloDocument doc (true);
    auto root = makeRoot (doc);
    root->updateChecker->writeLine = nullptr;
    root->setSize (880, 600);

    auto& button = root->commonBar->updateButton;
    EXPECT_TRUE (button.getButtonText().isEmpty());

    // The first 500 ms tick at least 100 ms after the editor's first update.
    EXPECT_TRUE (guitest::runUntil ([&button] { return button.getButtonText().isNotEmpty(); }, 5000));
    EXPECT_EQ (button.getButtonText(), "Update available");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (758, 2, 100, 20));

    // Once: further ticks ask nobody again.
    guitest::pumpMessages (1200);
    EXPECT_EQ (fetcher->numRequests(), 1);

    // Its click opens the page with the desktop's opener, given the address as
    // an argument of its own.
    testsupport::RecordingBrowserLauncher launcher;
    testsupport::ScopedBrowserLauncher launching (launcher);
    button.triggerClick();
    guitest::pumpMessages();
    const auto started = launcher.takeStarted();
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], juce::StringArray ("xdg-open", "https://example.com/pulsewright-1.9.2"));

    root.reset();
    updatefeed::getCacheFile().deleteFile();
}

TEST (UpdateCheckInEditor, ClosingTheEditorDuringAFetchNeitherWaitsNorBreaks)
{
    updatefeed::getCacheFile().deleteFile();

    // A server that answers only when released, even once the request was
    // cancelled, and one that gives up when cancelled.
    for (bool givesUp : { false, true })
    {
        SCOPED_TRACE (givesUp ? "fetch gives up when cancelled" : "fetch ignores cancellation");
        auto fetcher = std::make_shared<testsupport::ScriptedUpdateFetcher>();
        testsupport::ScopedUpdateFetcher installed (fetcher);
        fetcher->answer (200, updFeedText (updEntry ("1.9.2", "https://example.com/x")));
        fetcher->hold (givesUp);

        {
            TempelloDocument doc (true);
            auto root = makeRoot (doc);
            root->updateChecker->writeLine = nullptr;
            root->timerExpiredOneShot (1);
            ASSERT_TRUE (fetcher->waitUntilFetching());

            // Closing the editor returns while the server still has not answered.
            root.reset();

            if (! givesUp)
                EXPECT_EQ (fetcher->numFinished(), 0);

            EXPECT_TRUE (fetcher->cancellationSeen());
        }

        fetcher->release();
        EXPECT_TRUE (guitest::runUntil ([] { return BackgroundFetch::getNumRunning() == 0; }));
        guitest::pumpMessages (100);

        // The answer went nowhere: nothing was cached.
        EXPECT_FALSE (updatefeed::getCacheFile().existsAsFile());
    }
}

TEST (UpdateCheckInEditor, ShutDownCancelsFetchesAndLetsTheirThreadsEnd)
{
    auto fetcher = std::make_shared<testsupport::ScriptedUpdateFetcher>();
    fetcher->hold (true);
    fetcher->failToConnect();

    auto fetch = BackgroundFetch::start (fetcher, updatefeed::feedAddress (updNow), 1000, 100, nullptr);
    ASSERT_TRUE (fetcher->waitUntilFetching());
    EXPECT_EQ (BackgroundFetch::getNumRunning(), 1);

    EXPECT_TRUE (BackgroundFetch::cancelAllAndWait (5000));
    EXPECT_EQ (BackgroundFetch::getNumRunning(), 0);
    EXPECT_TRUE (fetch->hasEnded());
    EXPECT_FALSE (fetch->takeResponse().has_value()) << "a cancelled fetch delivers nothing";
}

//==============================================================================
TEST (Pictures, CommonBarWithTheUpdateButtonShown)
{
    updatefeed::getCacheFile().deleteFile();

    for (int width : { 880, 1200 })
    {
        SCOPED_TRACE (width);
        TempelloDocument doc (false);
        auto root = makeRoot (doc);
        root->setSize (width, 600);

        auto& bar = *root->commonBar;
        bar.enableUpdateNotifier (updatefeed::buttonText, "https://example.com/pulsewright-1.9.2");
        const auto image = guitest::render (bar, "commonbar_update_" + juce::String (width));

        const auto button = bar.updateButton.getBounds();
        EXPECT_EQ (button, juce::Rectangle<int> (width - 122, 2, 100, 20));
        EXPECT_EQ (bar.nameLabel.getRight(), button.getX());

        // A red face with its caption on it, fully inside the button.
        const auto red = guitest::countPixels (image, button, juce::Colour (0xFFFF0000), 40);
        EXPECT_GT (red, button.getWidth() * button.getHeight() / 2);

        int caption = 0;
        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int x = button.getX(); x < button.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f && image.getPixelAt (x, y).getSaturation() < 0.3f)
                    ++caption;
        EXPECT_GT (caption, 40) << "the caption is drawn";

        const auto font = bar.updateButtonLaF.getTextButtonFont (bar.updateButton, button.getHeight());
        EXPECT_EQ (font.getHeight(), 16.0f);
        // 16 px text is wider than the 100 px button: the framework fits it in
        // by narrowing it, and nothing of it reaches past the button's face.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = button.getRight(); x < button.getRight() + 3; ++x)
                EXPECT_LT (image.getPixelAt (x, y).getBrightness(), 0.5f) << x << "," << y;

        // The name and version stay readable left of it.
        EXPECT_GT (bar.nameLabel.getFont().getStringWidthFloat (bar.nameLabel.getText()), 0.0f);
        EXPECT_GT (bar.nameLabel.getWidth(), 200);
    }
}
