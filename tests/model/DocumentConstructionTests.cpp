/*
 * Checks that a freshly built TempelloDocument holds one fixed initial set in both plugin and
 * standalone mode, and that loadInitialSet brings an edited document back to that set. It also
 * checks that construction and destruction handle the settings file, the log file and the
 * framework's default look-and-feel. Every check of the set lives in expectInitialSet, so each
 * test that reaches the set runs the same assertions; only the expected note velocity differs.
 * Tests delete or write the settings file first because the velocity of the initial notes is read
 * from it at construction.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "engine/Generator.h"
#include "widgets/TempelloDefaultLaF.h"

using namespace doctest_support;
using UC = DocInfoUpdateListener;

namespace
{
    // Walks every one of the track's 32 steps by 128 note rows and counts each existing cell, so a
    // stray note anywhere fails the count of 4. The velocity is a parameter because it depends on
    // the settings file.
    void expectInitialSet (const TempelloDocument& doc, float expectedVelocity)
    {
        EXPECT_TRUE (doc.filePath.isEmpty());
        EXPECT_FALSE (doc.modified);
        EXPECT_TRUE (doc.on.load());
        EXPECT_TRUE (doc.patternMode);
        EXPECT_FALSE (doc.bypassAllMod.load());
        EXPECT_EQ (doc.mainWindowWidth, 880);
        EXPECT_EQ (doc.mainWindowHeight, 600);
        EXPECT_DOUBLE_EQ (doc.bpm.load(), 80.0);
        EXPECT_DOUBLE_EQ (doc.shiftPpq.load(), 0.0);
        EXPECT_TRUE (doc.song->entries.empty());
        EXPECT_DOUBLE_EQ (doc.song->totalLength, 0.0);
        EXPECT_TRUE (doc.song->loop.load());
        EXPECT_EQ (doc.actionManager.getNumActions(), 0u);

        // ASSERT rather than EXPECT, because front() below would be undefined on an empty list.
        ASSERT_EQ (doc.patterns.size(), 1u);
        auto& pattern = *doc.patterns.front();
        EXPECT_EQ (doc.selectedPattern, doc.patterns.front());
        EXPECT_EQ (pattern.name, "Pattern1");
        EXPECT_EQ (pattern.numBeats, 8);
        EXPECT_TRUE (pattern.uuid.isNotEmpty());

        ASSERT_EQ (pattern.tracks.size(), 1u);
        auto& track = *pattern.tracks.front();
        EXPECT_EQ (track.name, "Track1");
        EXPECT_EQ (track.numbering, 0);
        EXPECT_TRUE (track.selected);
        EXPECT_EQ (track.rec, 1);
        EXPECT_EQ (pattern.lastSelectedTrack, track.uuid);
        ASSERT_EQ (track.getNumSteps(), 32);

        int notes = 0;
        for (int step = 0; step < track.getNumSteps(); ++step)
        {
            for (int n = 0; n < 128; ++n)
            {
                const auto& cell = track.grid[(size_t) step][(size_t) n];
                if (! cell.exists)
                    continue;

                ++notes;
                EXPECT_EQ (n, 36);
                // There are 32 steps over 8 beats, which is 4 steps per beat, so notes at steps 0,
                // 8, 16 and 24 fall every two beats.
                EXPECT_TRUE (step == 0 || step == 8 || step == 16 || step == 24) << step;
                EXPECT_FLOAT_EQ (cell.core.velocity, expectedVelocity);
                EXPECT_EQ (cell.core.durationTick, 120);
                EXPECT_EQ (cell.core.substepDiv, 1);
                EXPECT_FLOAT_EQ (cell.core.probability, 1.0f);
                EXPECT_FALSE (cell.core.selected);
                EXPECT_FALSE (cell.core.muted);
                EXPECT_FALSE (cell.core.ssDivMethod);
                for (auto delta : cell.core.deltaVelRelAdditive)
                    EXPECT_EQ (delta, 0.0f);
            }
        }
        EXPECT_EQ (notes, 4);
        // A non-empty finalNoteEvents shows that construction also renders the grid, not only
        // fills it.
        EXPECT_FALSE (track.finalNoteEvents.empty()) << "the notes are rendered";
    }
}

TEST (DocumentConstruction, NewDocumentHoldsExactlyTheInitialSet)
{
    // With no settings file the default velocity applies, which the call below expects as 90/127.
    settingsFile().deleteFile();
    // Both constructor modes must give the same initial set; of the checks here, only isPlugin
    // differs.
    for (bool plugin : { true, false })
    {
        TempelloDocument doc (plugin);
        expectInitialSet (doc, 90.0f / 127.0f);

        EXPECT_EQ (doc.isPlugin, plugin);
        EXPECT_EQ (doc.deviceManager, nullptr);
        EXPECT_DOUBLE_EQ (doc.sampleRate, 48000.0);
        EXPECT_EQ (doc.blockSize, 512);
        EXPECT_EQ (doc.centreNoteNo, 36);
        EXPECT_EQ (doc.transportState.load(), 0);
        EXPECT_TRUE (doc.restartRequested.load());
        EXPECT_EQ (doc.timeSigNumerator, 4);
        EXPECT_EQ (doc.timeSigDenominator, 4);
        EXPECT_NE (doc.fileChooserSaver, nullptr);
        EXPECT_NE (doc.chordPanelGenerator, nullptr);
        ASSERT_NE (doc.arpeggiatorGenerator, nullptr);
        EXPECT_TRUE (doc.arpeggiatorGenerator->getBaseNote != nullptr);
        EXPECT_TRUE (doc.arpeggiatorGenerator->getNoteList != nullptr);
        EXPECT_TRUE (doc.arpeggiatorGenerator->onPutSequence != nullptr);
        EXPECT_TRUE (doc.chordPanelGenerator->getBaseNote == nullptr);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(),
                   static_cast<juce::LookAndFeel*> (doc.defaultLookAndFeel.get()));
        // Only a lower bound on the capacity is checked, so a larger reservation still passes.
        EXPECT_EQ (doc.thruTargets.capacity() >= 10, true);
    }
    // Drains messages posted during construction and destruction so that they cannot reach later
    // tests.
    pumpMessages();
}

TEST (DocumentConstruction, InitialNotesUseTheVelocityFromTheSettingsFile)
{
    // A defaultVelocity of 0.5 in the settings file must be used for the initial notes. The file
    // is deleted afterwards so later tests start from the default again.
    settingsFile().replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<Pulsewright xmlver="2"><Parameter defaultVelocity="0.5"/></Pulsewright>)");
    {
        TempelloDocument doc (true);
        expectInitialSet (doc, 0.5f);
    }
    settingsFile().deleteFile();
    pumpMessages();
}

TEST (DocumentConstruction, LoadInitialSetResetsAnEditedNamedDocument)
{
    settingsFile().deleteFile();
    TempelloDocument doc (true);
    pumpMessages();

    // Every part of the initial set is changed, including a second pattern, an extra track, an
    // undo action and a song entry, so loadInitialSet has to reset each one.
    doc.filePath = "/somewhere/song.sng";
    doc.touch (true);
    doc.on = false;
    doc.patternMode = false;
    doc.bypassAllMod = true;
    doc.mainWindowWidth = 1200;
    doc.bpm = 133.0;
    doc.shiftPpq = 0.25;
    addPattern (doc, "Extra", 4);
    doc.patterns.front()->addTrack ({});
    doc.actionManager.push (new NonRecoverableSongChangeAction (doc, nullptr, nullptr));
    {
        // Song entries are edited under trackLock, and reconstruct recomputes totalLength from the
        // entries.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.song->entries.push_back ({ doc.patterns.front(), "x", false, 0.0 });
        doc.song->loop = false;
        doc.song->reconstruct();
    }
    // Drains the notifications from these edits before the listener is attached, so the listener
    // records only what loadInitialSet sends.
    pumpMessages();

    ScopedListener listener (doc);
    doc.loadInitialSet();

    expectInitialSet (doc, doc.defaultVelocity);
    // loadInitialSet notifies synchronously: the selection change first, then all categories.
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternSelectionChanged, UC::AllCategories }));
    pumpMessages();
    // Pumping adds nothing, because the reset leaves the document unmodified and posts no
    // ModifiedChanged.
    EXPECT_EQ (listener.received.size(), 2u) << "no modified notification afterwards";
}

TEST (DocumentConstruction, DestructionWritesSettingsAndRestoresFrameworkDefaults)
{
    settingsFile().deleteFile();
    {
        TempelloDocument doc (false);
        // While a document lives, the current logger is a FileLogger writing to logFile().
        auto* logger = dynamic_cast<juce::FileLogger*> (juce::Logger::getCurrentLogger());
        ASSERT_NE (logger, nullptr);
        EXPECT_EQ (logger->getLogFile(), logFile());
    }
    pumpMessages();

    // After destruction, the settings file exists, no logger is installed and the default
    // look-and-feel is no longer a TempelloDefaultLaF.
    EXPECT_TRUE (settingsFile().existsAsFile()) << "written even when nothing changed";
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    EXPECT_EQ (dynamic_cast<TempelloDefaultLaF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_TRUE (logFile().existsAsFile());
    settingsFile().deleteFile();
}

TEST (DocumentConstruction, PluginAndStandaloneLeaveSettingsAndLogInTheTemporaryHome)
{
    const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto folder = home.getChildFile (".config").getChildFile ("Kelm AUDIO").getChildFile ("Pulsewright");
    // Asserted before any document is built, so the settings and log land in a throwaway home
    // folder.
    ASSERT_TRUE (home.getFullPathName().startsWith ("/tmp")) << "tests must not run in the real home";

    for (bool plugin : { true, false })
    {
        // Deleting the settings file first means its presence afterwards proves this pass wrote
        // it.
        folder.getChildFile ("ApplicationSetting.xml").deleteFile();
        { TempelloDocument doc (plugin); }
        pumpMessages();

        EXPECT_EQ (userFolder(), folder);
        EXPECT_TRUE (folder.getChildFile ("ApplicationSetting.xml").existsAsFile()) << plugin;
        EXPECT_TRUE (folder.getChildFile ("Pulsewright.log").existsAsFile()) << plugin;
        EXPECT_TRUE (folder.getChildFile (USER_SEQUENCE_DIR_NAME).isDirectory()) << plugin;
    }
    folder.getChildFile ("ApplicationSetting.xml").deleteFile();
}

TEST (DocumentConstruction, SharedHeaderConstants)
{
    EXPECT_EQ (unnamedFileName, "Unnamed");
    EXPECT_EQ (APP_EXTENSION, ".sng");
    EXPECT_EQ (USER_SEQUENCE_DIR_NAME, "userdata");
    EXPECT_EQ (BACKUP_DIR_NAME, "backup");
}
