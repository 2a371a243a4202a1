// How long importing a large MIDI file takes: a file of a mebibyte and more, of
// twenty-two tracks of four-note chords on every sixteenth, into a pattern long
// enough for every note to land, so that the import writes and renders each of
// them. Reading, planning, adding the tracks and their undo step are timed;
// making and dropping the document are not.

#include "DocumentBench.h"
#include "FigureTable.h"

#include "mainwindow/MidiImport.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

    juce::File largeMidiFile()
    {
        const auto file = documentbench::heavyFilePath().getSiblingFile ("import-benchmark.mid");

        if (file.existsAsFile())
            return file;

        juce::MemoryOutputStream out;
        out.write ("MThd", 4);
        out.writeIntBigEndian (6);
        out.writeShortBigEndian (1);
        out.writeShortBigEndian ((short) importTracks);
        out.writeShortBigEndian ((short) importTicksPerBeat);

        constexpr juce::uint32 sixteenth = importTicksPerBeat / 4;

        for (int t = 0; t < importTracks; ++t)
        {
            juce::MemoryOutputStream track;
            const auto name = "Track " + juce::String (t + 1);
            track.writeByte (0);
            track.writeByte ((char) 0xff);
            track.writeByte (0x03);
            appendQuantity (track, (juce::uint32) name.getNumBytesAsUTF8());
            track << name;

            const auto status = (char) (0x90 | (t % 16));
            track.writeByte (0);
            track.writeByte (status);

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

            track.writeByte ((char) 0xff);
            track.writeByte (0x2f);
            track.writeByte (0);

            out.write ("MTrk", 4);
            out.writeIntBigEndian ((int) track.getDataSize());
            out << track;
        }

        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    void ImportLargeMidiFile (benchmark::State& state)
    {
        const auto file = largeMidiFile();
        std::vector<double> times;
        int created = 0;

        for (auto _ : state)
        {
            auto doc = std::make_unique<TempelloDocument> (false);
            doc->selectedPattern->numBeats = importBeats;
            for (auto& track : doc->selectedPattern->tracks)
                track->setLength (importBeats);

            const auto numSteps = Track::stepsFor (importBeats, 4);
            const auto start = std::chrono::steady_clock::now();

            auto plan = midiimport::planFiles ({ file }, midiimport::Options::fromDocument (*doc), numSteps, 4);
            const auto whole = plan.skipped.isEmpty();
            created = midiimport::apply (*doc, std::move (plan));

            const auto end = std::chrono::steady_clock::now();
            times.push_back (std::chrono::duration<double> (end - start).count());
            state.SetIterationTime (times.back());

            if (created != importTracks || ! whole)
            {
                state.SkipWithError ("the benchmark file did not import whole");
                return;
            }

            doc.reset();
        }

        state.counters["bytes"] = (double) file.getSize();
        state.counters["tracks"] = created;

        FigureTable::get().set (figurekeys::midiImportLarge,
                                FigureTable::timeAgainstBudget ("Import a " + FigureTable::formatBytes ((double) file.getSize())
                                                                    + " MIDI file of " + juce::String (importTracks)
                                                                    + " tracks, every note landing (median)",
                                                                documentbench::percentile (times, 0.5), 0.2, 1.0));
    }
}

BENCHMARK (ImportLargeMidiFile)->Iterations (10)->UseManualTime()->Unit (benchmark::kMillisecond);
