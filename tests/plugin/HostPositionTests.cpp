// How the plug-in follows hosts that report their position the way real hosts
// do: without a musical position (only samples and tempo), with a musical
// position rounded to ticks, relocating, looping in short blocks, or drifting.

#include "PluginTestSupport.h"

#include <map>

using plugintest::Driver;
using plugintest::Event;
using plugintest::expectedInitialSet;

namespace
{
    constexpr double rate = 48000.0;

    // How a host reports the musical position of a block.
    enum class Report
    {
        exact,
        samplesOnly,        // tempo and samples, no musical position
        rounded1920,        // to the nearest 1/1920 beat
        truncated1920,      // down to 1/1920 beat
        rounded960,
        truncated960
    };

    const char* nameOf (Report report)
    {
        switch (report)
        {
            case Report::exact:         return "exact";
            case Report::samplesOnly:   return "samples only";
            case Report::rounded1920:   return "rounded to 1/1920";
            case Report::truncated1920: return "truncated to 1/1920";
            case Report::rounded960:    return "rounded to 1/960";
            case Report::truncated960:  return "truncated to 1/960";
        }

        return "";
    }

    double reported (double ppq, Report report)
    {
        switch (report)
        {
            case Report::rounded1920:   return std::round (ppq * 1920.0) / 1920.0;
            case Report::truncated1920: return std::floor (ppq * 1920.0) / 1920.0;
            case Report::rounded960:    return std::round (ppq * 960.0) / 960.0;
            case Report::truncated960:  return std::floor (ppq * 960.0) / 960.0;
            case Report::exact:
            case Report::samplesOnly:   break;
        }

        return ppq;
    }

    // The host plays at timeline sample `sample` (constant tempo from 0).
    void playAt (plugintest::ScriptedPlayHead& head, juce::int64 sample, double bpm, Report report,
                 double ppqDrift = 0.0)
    {
        head.play (sample, reported ((double) sample / rate * bpm / 60.0, report) + ppqDrift, bpm);

        if (report == Report::samplesOnly)
            head.position->setPpqPosition (juce::nullopt);
    }

    // Plays from the start in blocks of the given lengths (cycled), the host
    // reporting its position as given in every block.
    std::vector<Event> play (Driver& driver, juce::int64 total, const std::vector<int>& lengths, double bpm, Report report)
    {
        std::vector<Event> all;
        juce::int64 start = 0;

        for (size_t i = 0; start < total; ++i)
        {
            const auto length = (int) juce::jmin ((juce::int64) lengths[i % lengths.size()], total - start);
            playAt (driver.head, start, bpm, report);
            const auto events = driver.block (length, start, bpm, true);
            all.insert (all.end(), events.begin(), events.end());
            start += length;
        }

        return all;
    }

    std::string describe (const std::vector<Event>& events)
    {
        std::ostringstream out;
        for (const auto& e : events)
            out << "  " << e << "\n";
        return out.str();
    }
}

//==============================================================================
TEST (HostPosition, EveryNoteAtItsExactSampleHoweverTheHostReportsOrRoundsItsPosition)
{
    const std::vector<std::vector<int>> blockLengths { { 1024 }, { 256 }, { 1000, 37, 511, 1 } };

    for (const auto report : { Report::samplesOnly, Report::rounded1920, Report::truncated1920,
                               Report::rounded960, Report::truncated960 })
    {
        for (const double bpm : { 120.0, 90.0 })
        {
            for (const auto& lengths : blockLengths)
            {
                SCOPED_TRACE (testing::Message() << nameOf (report) << ", " << bpm << " bpm, first block "
                                                 << lengths.front());

                TempelloPluginAudioProcessor processor;
                Driver driver (processor, rate, 1024);

                // Two loops of the 8-beat pattern and the start of the third.
                const auto total = (juce::int64) (16.5 * 60.0 / bpm * rate);
                const auto received = play (driver, total, lengths, bpm, report);
                const auto expected = expectedInitialSet (bpm, rate, total);

                EXPECT_EQ (received, expected) << "received:\n" << describe (received);
            }
        }
    }
}

TEST (HostPosition, WithoutAMusicalPositionAStartInTheMiddleIsCountedFromTheHostSamples)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor, rate, 1024);

    // The host starts at beat 4 (sample 96000 at 120 bpm): the note there
    // sounds at once, and the next one at beat 6.
    std::vector<Event> all;

    for (juce::int64 start = 96000; start < 96000 + 52000; start += 1024)
    {
        playAt (driver.head, start, 120.0, Report::samplesOnly);
        const auto events = driver.block (1024, start, 120.0, true);
        all.insert (all.end(), events.begin(), events.end());
    }

    EXPECT_EQ (all, (std::vector<Event> { { 96000, 0x90, 36, 90 }, { 99000, 0x80, 36, 0 },
                                          { 144000, 0x90, 36, 90 }, { 147000, 0x80, 36, 0 } }));
}

TEST (HostPosition, WithoutAMusicalPositionATempoChangeCarriesOnFromWhereThePositionWas)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor, rate, 1024);
    const auto& document = processor.document;

    juce::int64 start = 0;

    auto runBlocks = [&] (int count, double bpm)
    {
        for (int i = 0; i < count; ++i, start += 480)
        {
            driver.head.play (start, 0.0, bpm);
            driver.head.position->setPpqPosition (juce::nullopt);
            driver.block (480, start, bpm, true);
        }
    };

    // 10 blocks of 480 samples at 120 bpm are 0.2 beat, 10 more at 60 bpm 0.1.
    runBlocks (10, 120.0);
    runBlocks (1, 60.0);
    EXPECT_NEAR (document.ppqPosition, 0.2, 1e-12);

    runBlocks (10, 60.0);
    EXPECT_NEAR (document.ppqPosition, 0.3, 1e-12) << "not the host's samples at the new tempo (0.2)";
}

TEST (HostPosition, ARelocationEndsTheSoundingNoteAtOnceAndPlaysFromTheNewPlace)
{
    for (const auto report : { Report::exact, Report::samplesOnly, Report::rounded1920 })
    {
        SCOPED_TRACE (nameOf (report));

        TempelloPluginAudioProcessor processor;
        Driver driver (processor, rate, 1024);

        // The note at beat 0 sounds (until sample 3000) when the host jumps from
        // sample 1024 to beat 4.1 (sample 98400); there it finds nothing to
        // start, until the note at beat 6 (sample 144000 on the timeline).
        std::vector<Event> all;
        playAt (driver.head, 0, 120.0, report);
        all = driver.block (1024, 0, 120.0, true);

        for (juce::int64 runStart = 1024, timeline = 98400; runStart < 60000; runStart += 1024, timeline += 1024)
        {
            playAt (driver.head, timeline, 120.0, report);
            const auto events = driver.block (1024, runStart, 120.0, true);
            all.insert (all.end(), events.begin(), events.end());
        }

        const juce::int64 beat6 = 1024 + (144000 - 98400);
        EXPECT_EQ (all, (std::vector<Event> { { 0, 0x90, 36, 90 }, { 1024, 0x80, 36, 0 },
                                              { beat6, 0x90, 36, 90 }, { beat6 + 3000, 0x80, 36, 0 } }))
            << describe (all);
    }
}

TEST (HostPosition, AHostLoopInSplitBlocksEndsTheCutNoteAndStartsEachPassOnTime)
{
    // The host loops over the first 2.05 beats (49200 samples at 120 bpm) and
    // splits its 1024-sample cycles at the loop end, as hosts do: the note at
    // beat 2 still sounds when the loop goes back.
    constexpr juce::int64 loopLength = 49200;
    constexpr int passes = 3;

    for (const auto report : { Report::exact, Report::samplesOnly, Report::rounded1920 })
    {
        SCOPED_TRACE (nameOf (report));

        TempelloPluginAudioProcessor processor;
        Driver driver (processor, rate, 1024);
        std::vector<Event> all;

        for (juce::int64 run = 0; run < passes * loopLength;)
        {
            const auto timeline = run % loopLength;
            const auto cycleLeft = 1024 - (run % 1024);
            const auto length = (int) juce::jmin (cycleLeft, loopLength - timeline, passes * loopLength - run);

            playAt (driver.head, timeline, 120.0, report);
            const auto events = driver.block (length, run, 120.0, true);
            all.insert (all.end(), events.begin(), events.end());
            run += length;
        }

        std::vector<Event> expected;

        for (juce::int64 pass = 0; pass < passes; ++pass)
        {
            const auto at = pass * loopLength;

            if (pass > 0)
                expected.push_back ({ at, 0x80, 36, 0 });     // the note of beat 2, cut by the loop

            expected.push_back ({ at, 0x90, 36, 90 });
            expected.push_back ({ at + 3000, 0x80, 36, 0 });
            expected.push_back ({ at + 48000, 0x90, 36, 90 });
        }

        EXPECT_EQ (all, expected) << describe (all);
    }
}

TEST (HostPosition, AHostPositionSlowlyWalkingAwayFromItsSampleClockIsDriftAndCutsNoNote)
{
    // The host's position gains 0.0004 beat per block on what its samples and
    // tempo say (as with a tempo ramp the plug-in is not told about): every
    // note still plays once and lasts its length, give or take the drift.
    TempelloPluginAudioProcessor processor;
    Driver driver (processor, rate, 1024);

    std::vector<Event> all;
    juce::int64 start = 0;

    for (int block = 0; block < 200; ++block, start += 512)
    {
        playAt (driver.head, start, 120.0, Report::exact, 0.0004 * block);
        const auto events = driver.block (512, start, 120.0, true);
        all.insert (all.end(), events.begin(), events.end());
    }

    // Host beats 0, 2 and 4 lie inside 200 blocks (4.27 beats on the samples, 0.08 more drifted).
    ASSERT_EQ (all.size(), 6u) << describe (all);

    for (size_t i = 0; i < all.size(); i += 2)
    {
        EXPECT_EQ (all[i].status, 0x90) << describe (all);
        EXPECT_EQ (all[i + 1].status, 0x80) << describe (all);
        EXPECT_NEAR ((double) (all[i + 1].sample - all[i].sample), 3000.0, 100.0) << describe (all);
    }
}

TEST (HostPosition, ThruCopiesOfHostMidiStampedBeyondTheBlockStayInsideIt)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor, rate, 1024);
    driver.head.stop();

    // The new document's track is armed on channel 1: incoming MIDI goes thru.
    driver.input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 700);
    EXPECT_EQ (driver.block (256, 0, 120.0, true), (std::vector<Event> { { 255, 0x90, 60, 100 } }));
}
