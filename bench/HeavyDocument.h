#pragma once

// The large document every document benchmark measures against: as busy as a
// user's biggest song is likely to get, built the same way each time.

#include <JuceHeader.h>

class TempelloDocument;
class Track;

namespace heavydoc
{
    constexpr int numPatterns = 16;
    constexpr int tracksPerPattern = 16;
    constexpr int numTracks = numPatterns * tracksPerPattern;
    constexpr int beatsPerPattern = 64;
    constexpr int stepsPerBeat = 4;
    constexpr int numSongEntries = 64;
    constexpr double tempo = 120.0;

    // Replaces the document's patterns and song with the heavy content: every
    // track holds 1 to 3 notes on each step (2 on average), about one note in
    // eight divided into sub-steps, a tenth of them with a probability below 1,
    // and all eleven modulators of its chain active with non-zero intensity. The
    // song plays the patterns in turn, four times over. Deterministic: the same
    // notes and settings each time (only uuids differ).
    void fill (TempelloDocument& document);

    // The same kind of content in another shape: numPatterns patterns of
    // tracksPerPattern tracks of the given length, and a song that plays each
    // pattern once. The block-cost and memory figures for documents of other
    // sizes use it.
    void fill (TempelloDocument& document, int patterns, int tracksPerPattern, int beats, int songEntries);

    // The track with the most rendered notes.
    Track* findDensestTrack (TempelloDocument& document);

    // Notes written into the grids of all tracks.
    int countNotes (const TempelloDocument& document);

    // Stand-ins for opened MIDI outputs, so the block writes its messages into
    // the output wrappers as it does with real devices. Never dereferenced by
    // the block; they must not reach anything that sends.
    juce::MidiOutput* fakeOutput (int index);

    // Gives every track one of the fake outputs (two outputs shared by all tracks).
    void connectFakeOutputs (TempelloDocument& document);
}
