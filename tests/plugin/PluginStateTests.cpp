/*
 * Checks the state block the processor gives to and takes from a host, and the backups that each
 * state save writes. The block holds the document path in UTF-8, a zero byte, a modified flag byte
 * and the document's XML text; tests build blocks from these parts and compare them with
 * documentText. Restoring is checked for content, notifications, threading, sounding notes,
 * rejected blocks and when the restored path may be overwritten. The BackupFolder fixture empties
 * the backup folder before each test and makes dated backups, so that pruning to the newest
 * hundred can be checked across time zones, equal names, foreign files and a linked folder.
 */
#include "PluginTestSupport.h"

#include "common/TestSupport.h"

#include "model/AlertSeam.h"
#include "model/DocumentBudget.h"
#include "model/Song.h"
#include "model/UserFolders.h"

#include <cstdlib>
#include <ctime>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <thread>

using plugintest::Driver;
using plugintest::Event;
using plugintest::firstTrack;

namespace
{
    // The stream is destroyed in its own scope before the block is returned, so the block holds
    // exactly the bytes written.
    juce::MemoryBlock documentText (const TempelloDocument& document)
    {
        juce::MemoryBlock text;
        {
            juce::MemoryOutputStream out (text, false);
            document.exportAsXML (out);
        }
        return text;
    }

    // Besides returning the block, each call writes one backup, as the BackupFolder tests show.
    juce::MemoryBlock stateOf (TempelloPluginAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Built from data and size, so zero bytes inside the string are kept.
    juce::MemoryBlock bytes (const std::string& s) { return juce::MemoryBlock (s.data(), s.size()); }

    // Joins the parts in order into one block.
    juce::MemoryBlock concat (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock all;
        for (const auto& p : parts)
            all.append (p.getData(), p.getSize());
        return all;
    }

    // Gives the document something of its own beyond the initial set.
    void editDocument (TempelloDocument& document)
    {
        // Tempo, memo, a second track on channel 3 and one note give the saved text content that
        // differs from a new document.
        document.bpm.exchange (133.0);
        document.memo = "verse, then chorus";
        {
            // The track list is changed only while trackLock is held.
            const std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            document.selectedPattern->addTrack ("Bass");
        }
        // tracks.back() is the Bass track just added.
        document.selectedPattern->tracks.back()->midiOutChannel = 3;
        CoreNoteEvent note;
        note.velocity = 0.5f;
        note.durationTick = 240;
        note.substepDiv = 1;
        note.probability = 1.0f;
        document.selectedPattern->tracks.back()->setNote (5, 40, note, false);
    }

    // The process's time zone for a scope. The framework reads the local time
    // and the offset through the C library, which takes a changed TZ only once
    // tzset() has run.
    class ScopedTimeZone
    {
    public:
        explicit ScopedTimeZone (const char* zone)
        {
            // Copied into a string before setenv, since setenv may invalidate the pointer getenv
            // returned.
            if (const auto* was = std::getenv ("TZ"))
                previous = was;

            ::setenv ("TZ", zone, 1);
            ::tzset();
        }

        // Puts back the previous TZ, or removes it if there was none, and runs tzset again so the
        // C library reads the restored zone.
        ~ScopedTimeZone()
        {
            if (previous.has_value())
                ::setenv ("TZ", previous->c_str(), 1);
            else
                ::unsetenv ("TZ");

            ::tzset();
        }

        // Not copyable, so the time zone is restored exactly once.
        ScopedTimeZone (const ScopedTimeZone&) = delete;
        ScopedTimeZone& operator= (const ScopedTimeZone&) = delete;

    private:
        std::optional<std::string> previous;
    };

    // Zones as POSIX rules, which need no zone database (their sign is the other
    // way round), with the offset a backup's name ends in there.
    struct TimeZoneCase { const char* rule; const char* offset; };

    // Offsets include whole, half and quarter hours on both sides of UTC, and the extremes +1400
    // and -1200. For example, rule <-05>5 is five hours west, and a backup name then ends in
    // -0500.
    constexpr TimeZoneCase backupTimeZones[] = {
        { "UTC0", "Z" },
        { "<+01>-1", "+0100" },
        { "<-05>5", "-0500" },
        { "<+0530>-5:30", "+0530" },
        { "<-0930>9:30", "-0930" },
        { "<-0330>3:30", "-0330" },
        { "<+0545>-5:45", "+0545" },
        { "<+14>-14", "+1400" },
        { "<-12>12", "-1200" },
    };

    // Which of the files made (oldest first) are gone, by their place in the order.
    std::vector<int> indicesGone (const std::vector<juce::File>& made)
    {
        // Indices of the files that no longer exist, in the order they were made.
        std::vector<int> gone;

        for (size_t i = 0; i < made.size(); ++i)
            if (! made[i].existsAsFile())
                gone.push_back ((int) i);

        return gone;
    }

    // 0 to count - 1: the first count files made, which are the oldest.
    std::vector<int> oldestBackups (int count)
    {
        std::vector<int> indices ((size_t) count);
        std::iota (indices.begin(), indices.end(), 0);
        return indices;
    }

    class BackupFolder : public ::testing::Test
    {
    protected:
        // Each test starts from an empty backup folder at the processor's fixed location.
        void SetUp() override
        {
            folder = TempelloPluginAudioProcessor::getBackupFolder();
            folder.deleteRecursively();
            folder.createDirectory();
        }

        juce::Array<juce::File> backups() const
        {
            // Counts every .sng file at the top level, backups or not, which is why foreign songs
            // add to the count below.
            return folder.findChildFiles (juce::File::findFiles, false, "*.sng");
        }

        // count backups named a second apart, a month ago, oldest first.
        std::vector<juce::File> makeBackups (int count)
        {
            return makeBackupsIn (folder, count);
        }

        static std::vector<juce::File> makeBackupsIn (const juce::File& where, int count)
        {
            std::vector<juce::File> made;
            // A month back, so every made backup is older than any backup a state save writes
            // during the test.
            const auto base = juce::Time::getCurrentTime() - juce::RelativeTime::days (30);

            for (int i = 0; i < count; ++i)
            {
                // File i is named and dated i seconds after base, so name order and file time
                // agree.
                const auto moment = base + juce::RelativeTime::seconds (i);
                auto file = where.getChildFile (TempelloPluginAudioProcessor::getBackupFileName (moment));
                file.replaceWithText ("old");
                file.setLastModificationTime (moment);
                made.push_back (file);
            }

            return made;
        }

        juce::File folder;
    };
}

//==============================================================================
TEST (PluginState, NewDocumentGivesEmptyPathClearFlagAndTheDocumentText)
{
    TempelloPluginAudioProcessor processor;
    const auto block = stateOf (processor);

    // No path, then the zero byte, then flag 0, then the text.
    const auto expected = concat ({ bytes (std::string ("\0\0", 2)), documentText (processor.document) });
    EXPECT_EQ (block, expected);
    // The text begins at byte 2, just after the empty path, its zero byte and the flag.
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 2, 5), "<?xml");
}

TEST (PluginState, NamedModifiedDocumentGivesItsUtf8PathZeroOneAndText)
{
    TempelloPluginAudioProcessor processor;
    // The path holds non-ASCII bytes, which must appear in the block unchanged.
    const auto path = juce::String (juce::CharPointer_UTF8 ("/home/someone/Lieder/\xc3\x9c" "ber.sng"));
    processor.document.filePath = path;
    processor.document.modified = true;

    // The block given already holds 24 bytes; the state replaces them instead of appending to
    // them.
    juce::MemoryBlock block ("stale bytes that must go", 24);
    processor.getStateInformation (block);

    const auto expected = concat ({ bytes (path.toStdString()), bytes (std::string ("\0\1", 2)),
                                    documentText (processor.document) });
    EXPECT_EQ (block, expected);
}

TEST (PluginState, RestoreBringsBackPathFlagAndContentAndTellsEveryListenerEverything)
{
    TempelloPluginAudioProcessor saved;
    editDocument (saved.document);
    saved.document.filePath = "/songs/a.sng";
    saved.document.modified = true;
    const auto block = stateOf (saved);

    TempelloPluginAudioProcessor restored;
    // Two listeners, each of which must see AllCategories as its last notification.
    plugintest::CategoryCounter first (restored.document), second (restored.document);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (restored.document.filePath, "/songs/a.sng");
    EXPECT_TRUE (restored.document.modified);
    EXPECT_EQ (restored.document.bpm.load(), 133.0);
    EXPECT_EQ (restored.document.memo, "verse, then chorus");
    ASSERT_EQ (restored.document.selectedPattern->tracks.size(), 2u);
    // Comparing the whole exported text covers every field the save carried, beyond the few
    // checked one by one.
    EXPECT_EQ (documentText (restored.document), documentText (saved.document));

    for (auto* listener : { &first, &second })
    {
        ASSERT_FALSE (listener->received.empty());
        EXPECT_EQ (listener->received.back(), (int) DocInfoUpdateListener::AllCategories);
    }
}

TEST (PluginState, DamagedOrForeignBlocksLeavePathFlagAndContentAsTheyWere)
{
    struct Case
    {
        const char* what;
        std::string block;
    };

    // Only the block too large to restore is no damage: the user hears why.
    struct RecordedAlerts : public AlertPresenter
    {
        // Records each alert message and never answers the callback.
        void show (const AlertRequest& request, std::function<void (int)>) override { messages.add (request.message); }
        juce::StringArray messages;
    } alertsShown;

    const ScopedAlertPresenter presenter (alertsShown);
    // A memory limit of 1 << 30 = 1073741824 bytes for this test.
    const documentbudget::ScopedLimits limits ((juce::int64) 1 << 30);

    // One-byte strings, because a zero byte inside a literal would end a C string early.
    const std::string zero (1, '\0'), one (1, '\1');

    // No block names the document's own path, and most of them set the flag.
    const std::vector<Case> cases {
        { "no zero byte", "just a path" },
        { "empty", "" },
        { "path only", "/a.sng" + zero },
        { "flag but no text", "/a.sng" + zero + one },
        { "another root", "/b.sng" + zero + one + "<?xml version=\"1.0\"?><Other bpm=\"99\"/>" },
        { "not XML", zero + one + "\x01\x02garbage" },
        // Would overflow the stack of the framework's parser and take the host down.
        { "nested 100,000 levels deep", "/c.sng" + zero + one + "<Pulsewright xmlver=\"1\"><Memo>"
                                        + juce::String::repeatedString ("<a>", 100000).toStdString()
                                        + juce::String::repeatedString ("</a>", 100000).toStdString()
                                        + "</Memo></Pulsewright>" },
        { "over the budget", "/d.sng" + zero + one + "<Pulsewright xmlver=\"1\"><Patterns><Pattern>"
                             + juce::String::repeatedString ("<Track size=\"16384\"/>", 4700).toStdString()
                             + "</Pattern></Patterns></Pulsewright>" },
    };

    for (const auto& c : cases)
    {
        TempelloPluginAudioProcessor processor;
        // Both path fields are set, so neither may change when a block is rejected.
        processor.document.filePath = "/mine.sng";
        processor.document.filePathFromHostState = "/mine.sng";
        const auto before = documentText (processor.document);
        plugintest::CategoryCounter listener (processor.document);

        processor.setStateInformation (c.block.data(), (int) c.block.size());

        // Taking the path of a block whose document was rejected would let a
        // later save write this content over that file.
        EXPECT_EQ (processor.document.filePath, "/mine.sng") << c.what;
        EXPECT_EQ (processor.document.filePathFromHostState, "/mine.sng") << c.what;
        EXPECT_FALSE (processor.document.modified) << c.what;
        EXPECT_EQ (documentText (processor.document), before) << c.what;
        // A rejected block sends no notification at all.
        EXPECT_EQ (listener.count (DocInfoUpdateListener::AllCategories), 0) << c.what;
    }

    // Of the eight cases only the budget case shows an alert.
    ASSERT_EQ (alertsShown.messages.size(), 1);
    EXPECT_TRUE (alertsShown.messages[0].contains ("The sequence needs about 1.2 GB of memory to open; the limit on this machine is 1 GB."))
        << alertsShown.messages[0];

    TempelloPluginAudioProcessor processor;
    // No data at all leaves a new document's path empty.
    processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (processor.document.filePath.isEmpty());
}

TEST (PluginState, PathBytesThatAreNotUtf8AreReadWithinTheBlock)
{
    TempelloPluginAudioProcessor processor;
    const unsigned char block[] = { 0xf0, 0x9f, 0xe2 };   // truncated sequences, no zero byte

    // Reading stays within the three bytes; with no zero byte there is no path or flag, and the
    // document stays as built.
    processor.setStateInformation (block, (int) sizeof (block));
    EXPECT_FALSE (processor.document.modified);
    EXPECT_EQ (processor.document.patterns.size(), 1u);
}

TEST (PluginState, StateCallsFromAHostThreadRunTheDocumentWorkOnTheMessageThread)
{
    TempelloPluginAudioProcessor saved;
    editDocument (saved.document);
    const auto block = stateOf (saved);

    TempelloPluginAudioProcessor processor;
    plugintest::CategoryCounter listener (processor.document);

    juce::MemoryBlock fromHostThread;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        // Both state calls come from a thread that is not the message thread.
        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.getStateInformation (fromHostThread);
        done = true;
    });

    // The message loop runs until the host thread has finished, so work handed to it can be done.
    while (! done.load())
        plugintest::dispatchMessages (5);

    host.join();

    EXPECT_EQ (documentText (processor.document), documentText (saved.document));
    ASSERT_FALSE (listener.received.empty());
    // Every notification the restore caused was delivered on the message thread.
    for (bool onMessageThread : listener.onMessageThread)
        EXPECT_TRUE (onMessageThread);

    // A save from the host thread gives the same bytes as a save on this thread.
    EXPECT_EQ (fromHostThread, stateOf (processor));
}

TEST (PluginState, RestoreWhilePlayingEndsTheNotesOfTheReplacedTracks)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);

    ASSERT_EQ (driver.block (512, 0), (std::vector<Event> { { 0, 0x90, 36, 90 } }));

    const auto block = stateOf (processor);
    // Restores the instance's own state while key 36 is still sounding.
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // The sounding note of the replaced track ends at once; then the restored
    // document plays on.
    EXPECT_EQ (driver.block (512, 512), (std::vector<Event> { { 512, 0x80, 36, 0 } }));

    std::vector<Event> later;
    for (juce::int64 start = 1024; start < 52000; start += 512)
    {
        const auto events = driver.block (512, start);
        later.insert (later.end(), events.begin(), events.end());
    }

    // Beat 2 at 120 bpm and 48000 Hz is sample 48000; the note ends 3000 samples later, which is
    // 1/8 beat.
    EXPECT_EQ (later, (std::vector<Event> { { 48000, 0x90, 36, 90 }, { 51000, 0x80, 36, 0 } }));
}

// The restored document plays with the bypass of all modulation it was saved
// with, whatever the instance's flag was before.
TEST (PluginState, RestoredDocumentPlaysWithTheBypassOfAllModulationItCarries)
{
    for (const bool bypassAll : { true, false })
    {
        SCOPED_TRACE (bypassAll);
        TempelloPluginAudioProcessor saved;
        auto& track = firstTrack (saved.document);
        // Half intensity on the first modulator changes every velocity unless all modulation is
        // bypassed.
        track.modulators[0]->setIntensity (0.5);     // a gain on every velocity
        saved.document.bypassAllMod = bypassAll;
        const auto block = stateOf (saved);

        TempelloPluginAudioProcessor restored;
        // The instance starts with the opposite flag, so only the restore can bring the saved
        // value.
        restored.document.bypassAllMod = ! bypassAll;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_EQ (restored.document.bypassAllMod.load(), bypassAll);

        Driver driver (restored);
        const auto events = driver.block (512, 0);
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events.front().status, 0x90);

        // Bypassed, the stored velocity 90 goes out unchanged; otherwise the gain changes it.
        if (bypassAll)
            EXPECT_EQ (events.front().data2, 90) << "the velocity as stored";
        else
            EXPECT_NE (events.front().data2, 90) << "the gain applies";
    }
}

TEST (PluginState, RestoredPathIsOverwrittenOnlyWhileItIsALoadableDocument)
{
    // A folder under the user data folder, emptied first.
    const auto folder = DocumentStoreRule::ofThisUser().userData.getChildFile ("restored-path");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto target = folder.getChildFile ("song.sng");

    TempelloPluginAudioProcessor source;
    source.document.filePath = target.getFullPathName();
    const auto block = stateOf (source);

    TempelloPluginAudioProcessor processor;
    auto& document = processor.document;
    // With no path there is nothing that may be overwritten.
    EXPECT_FALSE (document.mayOverwriteFilePath()) << "an unnamed document has nowhere to go";

    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (document.filePath, target.getFullPathName());
    // The restored path is taken, but its file does not exist yet, so it may not be overwritten.
    EXPECT_FALSE (document.mayOverwriteFilePath()) << "missing file";

    target.replaceWithText ("my tax return");
    // A file with other content at that path may not be overwritten either.
    EXPECT_FALSE (document.mayOverwriteFilePath()) << "a file that is not a document";

    ASSERT_TRUE (source.document.saveToFile (target.getFullPathName(), true));
    // Once the path holds a document that loads, it may be overwritten.
    EXPECT_TRUE (document.mayOverwriteFilePath()) << "an existing document";

    const auto outside = testsupport::getTestHome().getChildFile ("restored-outside.sng");
    ASSERT_TRUE (source.document.saveToFile (outside.getFullPathName(), true));
    document.filePath = outside.getFullPathName();
    document.filePathFromHostState = document.filePath;
    // A path from host state that points outside the user data folder is refused even when it
    // holds a document.
    EXPECT_FALSE (document.mayOverwriteFilePath()) << "an existing document outside \"User Data\"";
    outside.deleteFile();

    document.filePath = folder.getChildFile ("saved-this-session.sng").getFullPathName();
    // A path chosen in this session, which differs from the one in host state, may be written even
    // before its file exists.
    EXPECT_TRUE (document.mayOverwriteFilePath()) << "a path this session chose";

    const auto* blockBytes = static_cast<const char*> (block.getData());
    const auto pathEnd = std::string (blockBytes, block.getSize()).find ('\0');
    ASSERT_NE (pathEnd, std::string::npos);
    // Keeps the saved text and puts in front of it a relative path, its zero byte and flag 0.
    const auto relative = std::string ("song.sng") + std::string (2, '\0')
                        + std::string (blockBytes + pathEnd + 2, block.getSize() - pathEnd - 2);
    processor.setStateInformation (relative.data(), (int) relative.size());
    EXPECT_EQ (document.filePath, "song.sng");
    EXPECT_FALSE (document.mayOverwriteFilePath()) << "a relative path";
    folder.deleteRecursively();
}

//==============================================================================
TEST_F (BackupFolder, EachStateSaveWritesOneBackupNamedByTheLocalTimeHoldingTheStateText)
{
    TempelloPluginAudioProcessor processor;
    editDocument (processor.document);

    processor.document.filePath = "/songs/b.sng";
    // The flag before saving, for the check that a backup leaves it alone.
    const auto wasModified = processor.document.modified;

    const auto before = juce::Time::getCurrentTime();
    const auto block = stateOf (processor);

    const auto files = backups();
    ASSERT_EQ (files.size(), 1);

    const auto name = files[0].getFileName();
    // Eight date digits, T, six time digits, a dot and three millisecond digits, then a signed
    // four-digit offset or Z, then .sng.
    EXPECT_TRUE (std::regex_match (name.toStdString(), std::regex (R"(\d{8}T\d{6}\.\d{3}([+-]\d{4}|Z)\.sng)"))) << name;
    EXPECT_TRUE (name.startsWith (before.formatted ("%Y%m%dT"))) << name;

    juce::MemoryBlock content;
    files[0].loadFileAsData (content);
    // The text starts after the path bytes, its zero byte and the flag.
    const auto textStart = (size_t) juce::String ("/songs/b.sng").getNumBytesAsUTF8() + 2;
    juce::MemoryBlock text (static_cast<const char*> (block.getData()) + textStart, block.getSize() - textStart);
    // The backup holds the text only, without the path and flag that the state block starts with.
    EXPECT_EQ (content, text);

    // A backup changes neither the name nor the modified flag of the document.
    EXPECT_EQ (processor.document.filePath, "/songs/b.sng");
    EXPECT_EQ (processor.document.modified, wasModified);
}

TEST_F (BackupFolder, BackupNameIsTheCompactIsoTimeWithMillisecondsAndOffset)
{
    // Months count from 0 in this constructor, so month 2 is March, and the name starts with 0305.
    const juce::Time moment (2031, 2, 5, 14, 25, 30, 250, true);
    const auto name = TempelloPluginAudioProcessor::getBackupFileName (moment);

    EXPECT_TRUE (name.startsWith ("20310305T142530.250")) << name;
    EXPECT_TRUE (name.endsWith (".sng"));

    // The offset in the name comes from the local zone at that moment. For example, -12600 s gives
    // -, 12600 / 3600 = 3 and (12600 / 60) % 60 = 30, so -0330.
    const auto offsetSeconds = moment.getUTCOffsetSeconds();
    const auto zone = name.fromFirstOccurrenceOf (".250", false, false).upToLastOccurrenceOf (".sng", false, false);

    if (offsetSeconds == 0)
        EXPECT_EQ (zone, "Z");
    else
        EXPECT_EQ (zone, juce::String (offsetSeconds < 0 ? "-" : "+")
                           + juce::String (std::abs (offsetSeconds) / 3600).paddedLeft ('0', 2)
                           + juce::String ((std::abs (offsetSeconds) / 60) % 60).paddedLeft ('0', 2));
}

TEST_F (BackupFolder, KeepsTheNewestHundredDeletingTheOldest)
{
    // 120 old backups plus the new one make 121; keeping 100 removes the 21 oldest.
    const auto old = makeBackups (120);

    TempelloPluginAudioProcessor processor;
    stateOf (processor);

    EXPECT_EQ (backups().size(), 100);

    for (int i = 0; i < 120; ++i)
        EXPECT_EQ (old[(size_t) i].existsAsFile(), i >= 21) << i;
}

// Away from UTC a backup's name ends in the zone's offset rather than in "Z":
// those are backups all the same, counted and pruned, or the folder would grow
// by a file with every state save.
TEST_F (BackupFolder, KeepsTheNewestHundredInEveryTimeZone)
{
    for (const auto& zone : backupTimeZones)
    {
        SCOPED_TRACE (zone.offset);
        // The zone applies for this iteration and is put back at the end of it.
        const ScopedTimeZone inZone (zone.rule);
        const auto named = juce::String (zone.offset) + APP_EXTENSION;

        // Each zone starts from an empty folder.
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());
        const auto old = makeBackups (120);
        // Stops the zone early if the made names do not end in its offset, since the counts below
        // would then prove nothing.
        ASSERT_TRUE (old.front().getFileName().endsWith (named)) << old.front().getFileName() << ": the zone was not taken";

        TempelloPluginAudioProcessor processor;
        stateOf (processor);

        const auto left = backups();
        EXPECT_EQ (left.size(), 100) << "backups named in this zone are counted and pruned to the newest hundred";

        for (const auto& file : left)
            EXPECT_TRUE (file.getFileName().endsWith (named)) << file.getFileName();

        // The same 21 oldest are removed in every zone, whatever offset the names end in.
        EXPECT_EQ (indicesGone (old), oldestBackups (21)) << "the oldest went, and only they";
    }
}

// Backups named in several zones (the computer travelled, or its zone was
// changed) are ordered by the moment each name holds, not by how the names sort.
TEST_F (BackupFolder, BackupsNamedInDifferentTimeZonesArePrunedByTheMomentTheyHold)
{
    std::vector<juce::File> made;
    const auto base = juce::Time::getCurrentTime() - juce::RelativeTime::days (30);

    for (int i = 0; i < 120; ++i)
    {
        // Cycles through the nine zones, so neighbouring backups carry different offsets and name
        // order differs from time order.
        const ScopedTimeZone inZone (backupTimeZones[(size_t) i % std::size (backupTimeZones)].rule);
        auto file = folder.getChildFile (TempelloPluginAudioProcessor::getBackupFileName (base + juce::RelativeTime::seconds (i)));
        ASSERT_TRUE (file.replaceWithText ("old"));
        made.push_back (file);
    }

    // A direct prune of the 120 leaves 99, one fewer than after a save that also writes a new
    // backup.
    TempelloPluginAudioProcessor::pruneBackups (folder, TempelloPluginAudioProcessor::maximumBackups);

    EXPECT_EQ (backups().size(), 99);
    EXPECT_EQ (indicesGone (made), oldestBackups (21)) << "the oldest went, and only they";
}

TEST_F (BackupFolder, NinetyNineBackupsAreAllKept)
{
    const auto old = makeBackups (99);

    TempelloPluginAudioProcessor processor;
    stateOf (processor);

    // 99 old backups plus the new one make 100, so nothing is removed.
    EXPECT_EQ (backups().size(), 100);
    for (const auto& f : old)
        EXPECT_TRUE (f.existsAsFile());
}

TEST_F (BackupFolder, OtherFilesAndSubFoldersAreNeitherCountedNorDeleted)
{
    // 100 backups, so the save's new one leaves one of them to be pruned.
    makeBackups (100);

    const auto notes = folder.getChildFile ("notes.txt");
    notes.replaceWithText ("keep me");
    // Older than every backup, but not a .sng file, so it is never a candidate.
    notes.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));

    // Documents of the user's that someone put here: named otherwise than the
    // backup writer names its files, older than every backup.
    std::vector<juce::File> songs;
    // Names that do not have the backup form, including one that begins like a backup name.
    for (auto name : { "My Song.sng", "20240101.sng", "20240101T000000.000+0100 copy.sng" })
    {
        songs.push_back (folder.getChildFile (name));
        songs.back().replaceWithText ("<Pulsewright/>");
        songs.back().setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    }

    const auto sub = folder.getChildFile ("older");
    sub.createDirectory();
    const auto nested = sub.getChildFile ("nested.sng");
    nested.replaceWithText ("keep me too");
    nested.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));

    TempelloPluginAudioProcessor processor;
    stateOf (processor);

    // 100 backups after pruning, plus the three foreign songs, which the .sng count also sees.
    EXPECT_EQ (backups().size(), 100 + (int) songs.size());
    EXPECT_TRUE (notes.existsAsFile());
    EXPECT_TRUE (nested.existsAsFile());

    for (const auto& song : songs)
        EXPECT_TRUE (song.existsAsFile()) << song.getFileName();
}

// Someone has put a link where the backup folder belongs: to a folder of the
// user's songs, or to "User Data". A backup step takes no folder but the
// backup folder itself, so it neither writes there nor removes anything.
TEST_F (BackupFolder, ABackupFolderThatIsALinkIsNeitherPrunedNorWrittenTo)
{
    // The user data folder sits beside the backup folder.
    const auto userData = folder.getSiblingFile (USER_SEQUENCE_DIR_NAME);
    const auto songsFolder = testsupport::getTestHome().getChildFile ("My songs");

    struct Case { const char* what; juce::File target; };
    const Case cases[] = { { "a folder of the user's songs", songsFolder },
                           { "User Data", userData } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.target.deleteRecursively();
        ASSERT_TRUE (c.target.createDirectory());

        // 120 songs, some of them even named as backups are.
        std::vector<juce::File> songs;
        for (int i = 0; i < 100; ++i)
        {
            songs.push_back (c.target.getChildFile ("Song " + juce::String (i) + ".sng"));
            songs.back().replaceWithText ("<Pulsewright/>");
        }
        for (const auto& named : makeBackupsIn (c.target, 20))
            songs.push_back (named);

        ASSERT_TRUE (folder.deleteRecursively());
        // The backup folder is replaced by a link to the target.
        ASSERT_TRUE (juce::File::createSymbolicLink (folder, c.target.getFullPathName(), false));

        TempelloPluginAudioProcessor processor;
        stateOf (processor);
        // Even a limit of 1 removes nothing through the link.
        TempelloPluginAudioProcessor::pruneBackups (folder, 1);

        int left = 0;
        for (const auto& song : songs)
            left += song.existsAsFile() ? 1 : 0;

        EXPECT_EQ (left, 120) << "none of the songs was removed";
        // Still 120 files, so the save wrote no backup into the target.
        EXPECT_EQ (c.target.getNumberOfChildFiles (juce::File::findFiles), 120) << "and nothing was written there";
        EXPECT_TRUE (folder.isSymbolicLink()) << "the link stays as it is";

        // Removes the link, then the target, and gives the next case an ordinary folder.
        folder.deleteFile();
        c.target.deleteRecursively();
        folder.createDirectory();
    }
}

// A host may save the state several times a second; file times read in whole
// seconds here. The newest hundred survive, in the order they were made.
TEST_F (BackupFolder, ManyStateSavesInQuickSuccessionLeaveExactlyTheNewestHundred)
{
    TempelloPluginAudioProcessor processor;
    juce::StringArray made;

    for (int i = 0; i < 150; ++i)
    {
        // The files present before each save, so the one it adds can be found.
        const auto before = backups();
        stateOf (processor);

        juce::StringArray added;
        for (const auto& f : backups())
            if (! before.contains (f))
                added.add (f.getFileName());

        // Even saves within one millisecond each add a file of their own.
        ASSERT_EQ (added.size(), 1) << "save " << i << " wrote one backup of its own";
        made.add (added[0]);
    }

    juce::StringArray left;
    for (const auto& f : backups())
        left.add (f.getFileName());
    // Both lists are sorted the same way, so only which names remain is compared.
    left.sort (false);

    juce::StringArray newest;
    // The last 100 saves, numbers 50 to 149.
    for (int i = 50; i < 150; ++i)
        newest.add (made[i]);
    newest.sort (false);

    EXPECT_EQ (left, newest);
}

TEST_F (BackupFolder, BackupsOfOneMillisecondGetDistinctNamesInTheOrderMade)
{
    const juce::Time moment (2031, 2, 5, 14, 25, 30, 250, true);
    const juce::MemoryBlock text ("<Pulsewright/>", 14);

    const auto first = TempelloPluginAudioProcessor::writeBackupFile (folder, moment, text);
    // The second write at the same moment gets the name one millisecond later instead of replacing
    // the first file.
    const auto second = TempelloPluginAudioProcessor::writeBackupFile (folder, moment, text);

    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_EQ (first.getFileName(), TempelloPluginAudioProcessor::getBackupFileName (moment));
    EXPECT_EQ (second.getFileName(),
               TempelloPluginAudioProcessor::getBackupFileName (moment + juce::RelativeTime::milliseconds (1)));
}

TEST_F (BackupFolder, PruningGoesByTheTimeInTheNameNotTheFileTime)
{
    // Backups a millisecond apart whose file times say the opposite order.
    const auto base = juce::Time::getCurrentTime() - juce::RelativeTime::days (1);
    std::vector<juce::File> made;

    for (int i = 0; i < 120; ++i)
    {
        // Names a millisecond apart in making order, and file times that run the other way.
        auto file = folder.getChildFile (TempelloPluginAudioProcessor::getBackupFileName (base + juce::RelativeTime::milliseconds (i)));
        file.replaceWithText ("old");
        file.setLastModificationTime (base + juce::RelativeTime::seconds (120 - i));
        made.push_back (file);
    }

    TempelloPluginAudioProcessor::pruneBackups (folder, TempelloPluginAudioProcessor::maximumBackups);

    // The 21 with the oldest names are removed, although their file times are the newest.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ (made[(size_t) i].existsAsFile(), i >= 21) << i;
}

TEST_F (BackupFolder, FirstSaveCreatesTheUserFolders)
{
    TempelloPluginAudioProcessor processor;

    const juce::File program (getDefaultDirectory ("Pulsewright"));
    const auto company = program.getParentDirectory();
    // Checks the parent's name before removing it, so only that folder is deleted.
    ASSERT_EQ (company.getFileName(), "Kelm AUDIO");
    company.deleteRecursively();

    // The first save after removing the folders creates the userdata and backup folders again and
    // writes one backup there.
    stateOf (processor);

    EXPECT_TRUE (program.getChildFile ("userdata").isDirectory());
    EXPECT_TRUE (program.getChildFile ("backup").isDirectory());
    EXPECT_EQ (backups().size(), 1);
}
