// How long importing a large MIDI file takes: a file of a mebibyte and more, of
// twenty-two tracks of four-note chords on every sixteenth, into a pattern long
// enough for every note to land, so that the import writes and renders each of
// them. And how the time grows with the number of tracks: files of 64, 379 and
// 1,024 tracks (the most one import adds) of a few dozen notes each, into a
// pattern of 8 beats and into a long one. Reading, planning, adding the tracks
// and their undo step are timed; making and dropping the document are not.

#include "DocumentBench.h"
#include "FigureTable.h"

#include "mainwindow/MidiImport.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace
{
    constexpr int importTracks = 22;
    constexpr int importBeats = 512;
    constexpr int importTicksPerBeat = 480;

    void appendQuantity (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        juce::uint8 bytes[4];
        int n = 0;
        bytes[n++] = (juce::uint8) (value & 0x7f);

        while ((value >>= 7) != 0)
            bytes[n++] = (juce::uint8) ((value & 0x7f) | 0x80);

        while (n > 0)
            out.writeByte ((char) bytes[--n]);
    }

    void writeHeader (juce::MemoryOutputStream& out, int numTracks)
    {
        out.write ("MThd", 4);
        out.writeIntBigEndian (6);
        out.writeShortBigEndian (1);
        out.writeShortBigEndian ((short) numTracks);
        out.writeShortBigEndian ((short) importTicksPerBeat);
    }

    // The track's name, then the note-on status its notes run under.
    void beginTrack (juce::MemoryOutputStream& track, const juce::String& name, int channelIndex)
    {
        track.writeByte (0);
        track.writeByte ((char) 0xff);
        track.writeByte (0x03);
        appendQuantity (track, (juce::uint32) name.getNumBytesAsUTF8());
        track << name;

        track.writeByte (0);
        track.writeByte ((char) (0x90 | channelIndex));
    }

    // The end-of-track event after the delta the track ends with, and the track
    // as a chunk of the file.
    void endTrack (juce::MemoryOutputStream& out, juce::MemoryOutputStream& track)
    {
        track.writeByte ((char) 0xff);
        track.writeByte (0x2f);
        track.writeByte (0);

        out.write ("MTrk", 4);
        out.writeIntBigEndian ((int) track.getDataSize());
        out << track;
    }

    juce::File largeMidiFile()
    {
        const auto file = documentbench::heavyFilePath().getSiblingFile ("import-benchmark.mid");

        if (file.existsAsFile())
            return file;

        juce::MemoryOutputStream out;
        writeHeader (out, importTracks);

        constexpr juce::uint32 sixteenth = importTicksPerBeat / 4;

        for (int t = 0; t < importTracks; ++t)
        {
            juce::MemoryOutputStream track;
            beginTrack (track, "Track " + juce::String (t + 1), t % 16);

            for (int step = 0; step < importBeats * 4; ++step)
            {
                const int root = 36 + (step * 7 + t * 5) % 48;

                // The chord's note-ons at the step, running status after the first.
                for (int voice = 0; voice < 4; ++voice)
                {
                    if (voice > 0)
                        track.writeByte (0);

                    track.writeByte ((char) (root + voice * 4));
                    track.writeByte ((char) (40 + (step * 13 + voice * 7) % 87));
                }

                // Released a sixteenth later, as note-ons of velocity 0.
                for (int voice = 0; voice < 4; ++voice)
                {
                    appendQuantity (track, voice == 0 ? sixteenth : 0);
                    track.writeByte ((char) (root + voice * 4));
                    track.writeByte (0);
                }

                track.writeByte (0);
            }

            endTrack (out, track);
        }

        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // Imports the file once per iteration into a fresh document whose pattern is
    // numBeats long, and returns the times; none when it did not import whole.
    std::vector<double> timeImports (benchmark::State& state, const juce::File& file, int numBeats, int expectedTracks)
    {
        std::vector<double> times;

        for (auto _ : state)
        {
            auto doc = std::make_unique<TempelloDocument> (false);
            doc->selectedPattern->numBeats = numBeats;
            for (auto& track : doc->selectedPattern->tracks)
                track->setLength (numBeats);

            const auto numSteps = Track::stepsFor (numBeats, 4);
            const auto start = std::chrono::steady_clock::now();

            auto plan = midiimport::planFiles ({ file }, midiimport::Options::fromDocument (*doc), numSteps, 4);
            const auto whole = plan.skipped.isEmpty();
            const auto created = midiimport::apply (*doc, std::move (plan));

            const auto end = std::chrono::steady_clock::now();
            times.push_back (std::chrono::duration<double> (end - start).count());
            state.SetIterationTime (times.back());

            if (created != expectedTracks || ! whole)
            {
                state.SkipWithError ("the benchmark file did not import whole");
                return {};
            }

            doc.reset();
        }

        return times;
    }

    // Tracks as a song exported track by track has them: a name, then 48 notes on
    // the eighths of 24 beats, each released an eighth later by a note-on of
    // velocity 0 under running status.
    juce::File manyTracksMidiFile (int numTracks)
    {
        constexpr int notesPerTrack = 48;
        constexpr juce::uint32 eighth = importTicksPerBeat / 2;

        juce::MemoryOutputStream out;
        writeHeader (out, numTracks);

        for (int t = 0; t < numTracks; ++t)
        {
            juce::MemoryOutputStream track;
            beginTrack (track, "Part " + juce::String (t + 1), t % 16);

            for (int n = 0; n < notesPerTrack; ++n)
            {
                const int key = 36 + (n * 5 + t * 7) % 48;

                if (n > 0)
                    track.writeByte (0);

                track.writeByte ((char) key);
                track.writeByte ((char) (50 + (n * 11 + t) % 70));
                appendQuantity (track, eighth);
                track.writeByte ((char) key);
                track.writeByte (0);
            }

            track.writeByte (0);
            endTrack (out, track);
        }

        const auto file = documentbench::heavyFilePath().getSiblingFile ("import-benchmark-" + juce::String (numTracks)
                                                                         + "-tracks.mid");
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // Seconds per imported track at each number of tracks, into the 8-beat pattern.
    std::map<int, double> secondsPerTrack;

    void publishTrackGrowth()
    {
        const auto fewest = secondsPerTrack.find (64);
        const auto most = secondsPerTrack.find (1024);

        if (fewest == secondsPerTrack.end() || most == secondsPerTrack.end() || ! (fewest->second > 0.0))
            return;

        FigureTable::get().set (figurekeys::midiImportTrackGrowth,
                                FigureTable::growthAgainstTarget ("Import, time per track at 1,024 tracks against at 64 "
                                                                  "(8-beat pattern, median)",
                                                                  most->second / fewest->second, 2.0));
    }

    // Arguments: the number of tracks and the pattern's length in beats.
    void ImportManyTracks (benchmark::State& state)
    {
        // What an import may take per track, whatever the number of tracks.
        constexpr double budgetPerTrack = 0.25e-3;

        const auto numTracks = (int) state.range (0);
        const auto numBeats = (int) state.range (1);
        const auto file = manyTracksMidiFile (numTracks);
        const auto times = timeImports (state, file, numBeats, numTracks);

        if (times.empty())
            return;

        state.counters["tracks"] = numTracks;
        const auto median = documentbench::percentile (times, 0.5);

        const auto key = numTracks == 64    ? figurekeys::midiImportTracks64
                       : numTracks == 1024  ? figurekeys::midiImportTracks1024
                       : numBeats == 8      ? figurekeys::midiImportTracks379Short
                                            : figurekeys::midiImportTracks379Long;

        const juce::String beats (numBeats);
        FigureTable::get().set (key, FigureTable::timeAgainstBudget ("Import a MIDI file of " + juce::String (numTracks)
                                                                         + " tracks of 48 notes into "
                                                                         + (beats.startsWithChar ('8') ? "an " : "a ") + beats
                                                                         + "-beat pattern (median)",
                                                                     median, budgetPerTrack * numTracks, 1.0));

        if (numBeats == 8)
        {
            secondsPerTrack[numTracks] = median / numTracks;
            publishTrackGrowth();
        }
    }

    void ImportLargeMidiFile (benchmark::State& state)
    {
        const auto file = largeMidiFile();
        const auto times = timeImports (state, file, importBeats, importTracks);

        if (times.empty())
            return;

        state.counters["bytes"] = (double) file.getSize();
        state.counters["tracks"] = importTracks;

        FigureTable::get().set (figurekeys::midiImportLarge,
                                FigureTable::timeAgainstBudget ("Import a " + FigureTable::formatBytes ((double) file.getSize())
                                                                    + " MIDI file of " + juce::String (importTracks)
                                                                    + " tracks, every note landing (median)",
                                                                documentbench::percentile (times, 0.5), 0.2, 1.0));
    }
}

BENCHMARK (ImportLargeMidiFile)->Iterations (10)->UseManualTime()->Unit (benchmark::kMillisecond);
// The two sizes compared for growth run one after the other, so that both find
// the heap as the same earlier runs left it.
BENCHMARK (ImportManyTracks)->Args ({ 64, 8 })->Args ({ 1024, 8 })->Args ({ 379, 8 })->Args ({ 379, importBeats })
    ->Iterations (10)->UseManualTime()->Unit (benchmark::kMillisecond);
