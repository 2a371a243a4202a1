// Edits the editors make while a clock thread runs blocks: the pattern bar's
// length box retiming a playing song, and the track headers' mute and solo
// switches flipping under notes that are sounding. Built with ThreadSanitizer
// (scripts/tsan.sh) this shows the two sides share the song safely; in every
// build it shows that every note that starts also ends.

#include "engine/EngineTestSupport.h"

#include "mainwindow/PatternUpperBar.h"
#include "model/TrackSwitches.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

using namespace enginetest;
using testsupport::BlockDriver;
using testsupport::DrivenMessage;
using testsupport::fakeOutput;

namespace
{
    using EditStressKey = std::tuple<juce::MidiOutput*, int, int>;

    // Follows what sounds at the output: per device, channel and note, whether the
    // last message was a note-on. A note-on for a note that already sounds means
    // the note-off of the earlier one never came (the tests below never let two
    // notes of one pitch overlap on a track).
    struct EditStressOutput
    {
        void take (const DrivenMessage& m)
        {
            if (! m.message.isNoteOnOrOff())
                return;

            const EditStressKey key { m.device, m.message.getChannel(), m.message.getNoteNumber() };
            const bool on = isNoteOn (m.message);

            if (on)
            {
                ++noteOns;

                if (sounding[key])
                    ++restartedWhileSounding;
            }

            sounding[key] = on;
        }

        int stillSounding() const
        {
            int count = 0;
            for (const auto& entry : sounding)
                count += entry.second ? 1 : 0;
            return count;
        }

        std::map<EditStressKey, bool> sounding;
        int noteOns = 0;
        int restartedWhileSounding = 0;
    };

    // Runs blocks on a thread of its own, the standalone's clock thread, while
    // the test's thread (the message thread) edits for the given time; then stops
    // the transport and lets the stopping block end what still sounds.
    int runEditStress (TempelloDocument& doc, EditStressOutput& output, int samplesPerBlock,
                       juce::uint32 milliseconds, const std::function<void()>& edit)
    {
        BlockDriver driver (doc, samplesPerBlock);
        driver.keepMessages = false;
        driver.onMessage = [&output] (const DrivenMessage& m) { output.take (m); };

        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };

        driver.play();

        std::thread clock ([&]
        {
            while (running.load())
            {
                driver.runBlock();
                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::microseconds (20));
            }
        });

        const auto started = juce::Time::getMillisecondCounter();

        for (int op = 0; juce::Time::getMillisecondCounter() - started < milliseconds; ++op)
        {
            edit();

            if (op % 50 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        doc.transportState.exchange (0);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        running.store (false);
        clock.join();
        driver.runBlock();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return blocks.load();
    }
}

//==============================================================================
TEST (PlaybackStress, ThePatternBarRetimesAPlayingSongUnderTheLock)
{
    TempelloDocument doc (false);
    doc.bpm.exchange (240.0);

    // Three patterns, each with a track of notes on its own device, played as a
    // song of five entries.
    {
        auto first = doc.patterns.front();
        std::unique_ptr<juce::XmlElement> xml (first->exportToXML());

        for (int i = 0; i < 2; ++i)
        {
            xml->setAttribute ("uuid", juce::Uuid().toString());
            doc.insertPattern ("end", xml.get());
        }

        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        int index = 0;

        for (auto& pattern : doc.patterns)
            for (auto& track : pattern->tracks)
                track->outputDevice = fakeOutput (index++);

        for (int i = 0; i < 5; ++i)
            doc.song->entries.push_back ({ doc.patterns[(size_t) (i % 3)], juce::Uuid().toString(), false, 0.0 });

        doc.song->reconstruct();
        doc.patternMode = false;
    }

    PatternUpperBar bar (doc);
    juce::Random random (20240612);
    const int lengths[] = { 2, 4, 8, 16 };

    EditStressOutput output;
    const auto blocks = runEditStress (doc, output, 256, 3000, [&]
    {
        if (random.nextInt (4) == 0)
            doc.selectPattern (doc.patterns[(size_t) random.nextInt ((int) doc.patterns.size())]);

        bar.setPatternLength (lengths[random.nextInt (4)]);
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    });

    EXPECT_GT (blocks, 100);
    EXPECT_GT (output.noteOns, 0);
    EXPECT_EQ (output.stillSounding(), 0);
    EXPECT_TRUE (doc.reservedEvents.empty());

    // Whatever the last lengths were, the song's timing follows them.
    double start = 0.0;
    for (const auto& entry : doc.song->entries)
    {
        EXPECT_EQ (entry.start, start);
        start += (double) entry.pattern->numBeats;
    }
    EXPECT_EQ (doc.song->totalLength, start);
}

TEST (PlaybackStress, NotesEndWhileTheirTracksAreMutedAndSoloed)
{
    TempelloDocument doc (false);
    doc.bpm.exchange (240.0);
    auto pattern = doc.patterns.front();

    // Eight tracks, each on a device of its own with one pitch on every step, 0.2
    // of the 0.25 beat between two steps long: a track sounds most of the time, and
    // two of its notes never overlap.
    while (pattern->tracks.size() < 8)
        pattern->addTrack ({});

    for (size_t t = 0; t < pattern->tracks.size(); ++t)
    {
        auto& track = *pattern->tracks[t];
        std::vector<Rendered> notes;

        for (int step = 0; step < 32; ++step)
            notes.push_back ({ step * 0.25, 48 + (int) t, 0.2, 1.0f, true, step });

        track.outputDevice = fakeOutput ((int) t);
        setRendered (track, notes);
    }

    juce::Random random (20240613);

    EditStressOutput output;
    const auto blocks = runEditStress (doc, output, 256, 3000, [&]
    {
        auto& track = *pattern->tracks[(size_t) random.nextInt ((int) pattern->tracks.size())];
        const auto column = random.nextBool() ? TrackSwitches::muteColumn : TrackSwitches::soloColumn;
        TrackSwitches::setSwitch (*pattern, track, column, random.nextInt (2));
    });

    EXPECT_GT (blocks, 100);
    EXPECT_GT (output.noteOns, 100);
    EXPECT_EQ (output.restartedWhileSounding, 0) << "a note-off went missing";
    EXPECT_EQ (output.stillSounding(), 0) << "a note was left hanging";
    EXPECT_TRUE (doc.reservedEvents.empty());
}
