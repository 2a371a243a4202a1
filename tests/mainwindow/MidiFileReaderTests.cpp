// The import's MIDI file reader: how notes pair, how far a faulty file is read,
// and that no file can make it crash, hang or ask for more than its bounds.

#include "MidiTestSupport.h"

#include "mainwindow/MidiFileReader.h"


using namespace miditest;
namespace reader = midifilereader;

namespace
{
    // Passes the bytes as pointer and size; for the empty "no bytes" case the pointer may be null
    // with a size of 0, which the reader must turn into a problem rather than a read.
    reader::Result readBytes (const Bytes& bytes)
    {
        return reader::read (bytes.data(), bytes.size());
    }

    // The track of a file that holds only it.
    reader::Track readOnlyTrack (const TrackWriter& track)
    {
        // Wraps the track in a file of 96 ticks per quarter note; on any failure the empty Track
        // returned makes the caller's counts fail instead of indexing a track that is not there.
        auto result = readBytes (smf (96, { track }));
        EXPECT_EQ (result.problem, reader::Problem::none);
        EXPECT_EQ (result.content.tracks.size(), 1u);
        return result.content.tracks.size() == 1 ? std::move (result.content.tracks[0]) : reader::Track();
    }

    // Times are absolute ticks, the sum of all deltas before the event; channels count from 1, so
    // status 0x90 gives channel 1 and 0x91 channel 2.
    struct ExpectedNote
    {
        juce::int64 on, off;
        int channel, note, velocity;
    };

    // Notes are compared in the reader's order, which the cases below show to be the order of
    // their note-ons, not of their note-offs.
    void expectNotes (const reader::Track& track, const std::vector<ExpectedNote>& expected)
    {
        // An ASSERT here returns only from this helper, so a size mismatch skips the indexing
        // below while the calling test goes on.
        ASSERT_EQ (track.notes.size(), expected.size());
        size_t i = 0;

        for (const auto& e : expected)
        {
            const auto& n = track.notes[i++];
            // i has already been stepped past the note, hence i - 1.
            SCOPED_TRACE ("note " + std::to_string (i - 1));
            EXPECT_EQ (n.onTick, e.on);
            EXPECT_EQ (n.offTick, e.off);
            EXPECT_EQ (n.channel, e.channel);
            EXPECT_EQ (n.noteNumber, e.note);
            EXPECT_EQ (n.velocity, e.velocity);
        }
    }
}

//==============================================================================
TEST (MidiFileReaderPairing, NotesPairAsPlayersHearThem)
{
    struct Case
    {
        const char* what;
        TrackWriter track;
        std::vector<ExpectedNote> expected;
    };

    // TrackWriter deltas are relative and note-ons default to velocity 100, so on (10, ...) then
    // off (96, ...) gives a note from 10 to 106.
    const Case cases[] = {
        { "a note-on ends at its note-off",
          TrackWriter().on (10, 1, 60, 90).off (96, 1, 60).end(),
          { { 10, 106, 1, 60, 90 } } },
        { "a note-on of velocity 0 is a note-off",
          TrackWriter().on (0, 3, 40, 70).on (48, 3, 40, 0).end(),
          { { 0, 48, 3, 40, 70 } } },
        // Were it a note-on, it would sound from where it ends the first note to
        // where the key sounds again.
        { "a key ended by a note-on of velocity 0 sounds again",
          TrackWriter().on (0, 1, 60, 90).on (48, 1, 60, 0).on (48, 1, 60, 80).on (48, 1, 60, 0).end(),
          { { 0, 48, 1, 60, 90 }, { 96, 144, 1, 60, 80 } } },
        { "... and so with running status, as files end every note",
          TrackWriter().event (0, { 0x90, 60, 90 }).event (48, { 60, 0 }).event (48, { 60, 80 }).event (48, { 60, 0 }).end(),
          { { 0, 48, 1, 60, 90 }, { 96, 144, 1, 60, 80 } } },
        { "a second note-on of the key ends the first where it starts",
          TrackWriter().on (0, 1, 60, 80).on (96, 1, 60, 100).off (96, 1, 60).end(),
          { { 0, 96, 1, 60, 80 }, { 96, 192, 1, 60, 100 } } },
        { "a note-on that nothing ends is left out",
          TrackWriter().on (0, 1, 60).on (0, 1, 62).off (96, 1, 62).end(),
          { { 0, 96, 1, 62, 100 } } },
        { "keys and channels pair apart",
          TrackWriter().on (0, 1, 60).on (0, 2, 60).on (0, 1, 61).off (10, 2, 60).off (10, 1, 61).off (10, 1, 60).end(),
          { { 0, 30, 1, 60, 100 }, { 0, 10, 2, 60, 100 }, { 0, 20, 1, 61, 100 } } },
        // The writer listed the next note-on before the note-off at one tick:
        // in file order the note-off would end the new note at once.
        { "at one tick note-offs are taken before note-ons",
          TrackWriter().on (0, 1, 60).on (96, 1, 60, 110).off (0, 1, 60).off (96, 1, 60).end(),
          { { 0, 96, 1, 60, 100 }, { 96, 192, 1, 60, 110 } } },
        { "a note-off without a note-on is passed over",
          TrackWriter().off (0, 1, 60).on (5, 1, 60).off (5, 1, 60).end(),
          { { 5, 10, 1, 60, 100 } } },
        { "running status carries note events",
          TrackWriter().event (0, { 0x90, 60, 100 }).event (48, { 60, 0 }).event (0, { 62, 90 }).event (48, { 62, 0 }).end(),
          { { 0, 48, 1, 60, 100 }, { 48, 96, 1, 62, 90 } } },
        { "running status survives meta and system exclusive events",
          TrackWriter().event (0, { 0x91, 60, 100 }).event (0, { 0xff, 0x01, 0x01, 'x' })
                       .event (0, { 0xf0, 0x02, 0x7e, 0xf7 }).event (48, { 60, 0 }).end(),
          { { 0, 48, 2, 60, 100 } } },
    };

    // Each case gets its own file and reader run, so one case's pairing state cannot leak into the
    // next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectNotes (readOnlyTrack (c.track), c.expected);
    }
}

TEST (MidiFileReaderPairing, TracksKeepTheirOrderNamesAndDivision)
{
    // The first track holds only a tempo meta event and the third has no name event, so the test
    // covers a track without notes and one without a name.
    const auto result = readBytes (smf (480, {
        TrackWriter().name ("Tempo").event (0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }).end(),
        TrackWriter().name ("Bass").name ("Second name").on (0, 2, 36).off (480, 2, 36).end(),
        TrackWriter().on (0, 10, 38).off (120, 10, 38).end(),
    }));

    // Division is carried through unchanged, and tracks keep file order; the note on channel 10
    // ends at 120.
    ASSERT_EQ (result.problem, reader::Problem::none);
    EXPECT_EQ (result.content.ticksPerQuarterNote, 480);
    ASSERT_EQ (result.content.tracks.size(), 3u);
    EXPECT_EQ (result.content.tracks[0].name, "Tempo");
    EXPECT_TRUE (result.content.tracks[0].notes.empty());
    EXPECT_EQ (result.content.tracks[1].name, "Bass") << "the first name event names the track";
    expectNotes (result.content.tracks[1], { { 0, 480, 2, 36, 100 } });
    EXPECT_EQ (result.content.tracks[2].name, "");
    expectNotes (result.content.tracks[2], { { 0, 120, 10, 38, 100 } });
}

TEST (MidiFileReaderPairing, NamesAreReadAsUtf8OrByteByByteAndCut)
{
    // Writes a track-name meta event (type 0x03) at delta 0 with a variable-length size, then a
    // note so the track is not empty; "<no track>" only shows up when the file yields no track.
    auto nameOf = [] (const Bytes& text)
    {
        TrackWriter t;
        append (t.data, { 0x00, 0xff, 0x03 });
        append (t.data, vlq ((juce::uint32) text.size()));
        append (t.data, text);
        t.on (0, 1, 60).off (1, 1, 60).end();
        const auto result = readBytes (smf (96, { t }));
        EXPECT_EQ (result.problem, reader::Problem::none);
        return result.content.tracks.empty() ? juce::String ("<no track>") : result.content.tracks[0].name;
    };

    // Bytes that form valid UTF-8 are decoded as UTF-8, so 0xc3 0xa4 is one character.
    EXPECT_EQ (nameOf ({ 'B', 0xc3, 0xa4, 's', 's' }), juce::String (juce::CharPointer_UTF8 ("B\xc3\xa4ss")));
    // Latin-1, not UTF-8: each byte is its character.
    EXPECT_EQ (nameOf ({ 'B', 0xe4, 's', 's' }), juce::String (juce::CharPointer_UTF8 ("B\xc3\xa4ss")));
    // Characters after the zero byte are dropped even though the meta length covers them.
    EXPECT_EQ (nameOf ({ 'A', 'b', 0x00, 'c' }), "Ab") << "a zero byte ends the name";

    // 5000 bytes cut to the limit; the test needs maxNameCharacters to be at most 5000.
    Bytes longName (5000, 'x');
    EXPECT_EQ (nameOf (longName).length(), reader::limits::maxNameCharacters);

    // A cut inside a long UTF-8 name goes back to a whole character.
    Bytes longUtf8;
    // 400 three-byte characters, 1200 bytes in all; equal length below needs maxNameCharacters to
    // be at most 400, and containsOnly shows no half character was kept.
    for (int i = 0; i < 400; ++i)
        append (longUtf8, { 0xe2, 0x82, 0xac });                    // the euro sign, three bytes

    const auto cut = nameOf (longUtf8);
    EXPECT_EQ (cut.length(), reader::limits::maxNameCharacters);
    EXPECT_TRUE (cut.containsOnly (juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac"))));
}

//==============================================================================
TEST (MidiFileReaderFaults, HeadersThatAreNotReadAreNamedWithTheirReason)
{
    struct Case { const char* what; Bytes bytes; reader::Problem problem; };

    // A 14-byte header of length 6, format 0 and one track, with no track chunk after it; only the
    // division bytes vary.
    auto withDivision = [] (int hi, int lo) { return Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, (juce::uint8) hi, (juce::uint8) lo }; };
    // Byte 9 is the low byte of the format field, right after "MThd" and the four-byte length.
    auto formatThree = smf (96, { TrackWriter().end() });
    formatThree[9] = 3;
    // Byte 7 is the low byte of the header length, so the header claims 5 bytes, fewer than the
    // six it needs.
    auto shortHeaderLength = smf (96, { TrackWriter().end() });
    shortHeaderLength[7] = 5;

    // The header longer than the file claims 0x100 bytes with only six present; SMPTE 0xe7 is -25
    // frames as a signed byte, with 0x28 being 40 ticks per frame.
    const Case cases[] = {
        { "no bytes", {}, reader::Problem::notMidi },
        { "text", { 'n', 'o', 't', ' ', 'm', 'i', 'd', 'i' }, reader::Problem::notMidi },
        { "a header cut short", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }, reader::Problem::notMidi },
        { "a header longer than the file", { 'M', 'T', 'h', 'd', 0, 0, 1, 0, 0, 0, 0, 1, 0, 96 }, reader::Problem::notMidi },
        { "a header of fewer than six bytes", shortHeaderLength, reader::Problem::notMidi },
        { "an unknown format", formatThree, reader::Problem::notMidi },
        { "SMPTE time (25 frames of 40 ticks)", withDivision (0xe7, 0x28), reader::Problem::smpteTime },
        { "a division of 0", withDivision (0, 0), reader::Problem::noDivision },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = readBytes (c.bytes);
        EXPECT_EQ (result.problem, c.problem);
        EXPECT_TRUE (result.content.tracks.empty());
        // Every problem a header can give must have text to show the user.
        EXPECT_TRUE (reader::describe (c.problem).isNotEmpty());
    }
}

TEST (MidiFileReaderFaults, AFaultyTrackIsReadUpToItsFaultAndSaysWhatWasLost)
{
    // Two events, a note from 0 to 10 on channel 1, with no end-of-track, so each case can append
    // its fault after a known good note.
    const auto oneNote = [] { return TrackWriter().on (0, 1, 60).off (10, 1, 60); };

    // Events left out: those the track's own end cuts off (nothing can follow
    // them). Unreadable from: where the bytes give no hold on the next event.
    struct Case { const char* what; TrackWriter track; size_t notes; int leftOut; int unreadableFrom; };
    // unreadableFrom numbers events from 1, 0 meaning none: oneNote's two events make the
    // five-byte delta event 3. Once a track is unreadable nothing after it is read, so the valid
    // note after the stray data bytes is lost too.
    const Case cases[] = {
        { "data before any status", TrackWriter().raw ({ 0x00, 0x40, 0x40 }).on (0, 1, 61).off (10, 1, 61), 0, 0, 1 },
        { "a delta of five bytes", oneNote().raw ({ 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 61, 100 }).off (10, 1, 61), 1, 0, 3 },
        { "a meta event longer than the track", oneNote().event (0, { 0xff, 0x01, 0x7f, 'a', 'b' }), 1, 1, 0 },
        { "a system exclusive event longer than the track", oneNote().event (0, { 0xf0, 0x40, 0x01 }), 1, 1, 0 },
        { "a note event cut off by the track's end", oneNote().event (0, { 0x90, 61 }), 1, 1, 0 },
        { "a delta cut off by the track's end", oneNote().raw ({ 0x81 }), 1, 1, 0 },
        { "the end-of-track event cut off: it carries nothing", oneNote().raw ({ 0x00, 0xff, 0x2f }), 1, 0, 0 },
        { "no end-of-track event: nothing is missing", oneNote(), 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto track = readOnlyTrack (c.track);
        EXPECT_EQ (track.notes.size(), c.notes);

        // Only cases where the good note survived check its ticks and key.
        if (c.notes == 1)
            expectNotes (track, { { 0, 10, 1, 60, 100 } });

        const auto& damage = track.damage;
        EXPECT_EQ (damage.eventsLeftOut, c.leftOut);
        EXPECT_EQ (damage.unreadableFrom, c.unreadableFrom);
        // cutShort is for a file that ends inside the chunk; here each chunk is whole, only its
        // events are faulty.
        EXPECT_FALSE (damage.cutShort);
        // any() must be true exactly when some event was left out or the track became unreadable.
        EXPECT_EQ (damage.any(), c.leftOut > 0 || c.unreadableFrom > 0);
    }
}

TEST (MidiFileReaderFaults, AStatusByteWhereADataByteBelongsStartsTheNextEvent)
{
    // The event it breaks is left out and counted; the byte is the next event's
    // status, at the same time.
    struct Case { const char* what; TrackWriter track; std::vector<ExpectedNote> expected; int leftOut; };
    // Ticks here: a 0x60 delta is 96, so in the last case the first note runs from 0 until the
    // note-on at 96 + 96 = 192, because its note-off was the broken event.
    const Case cases[] = {
        { "in the track's first event",
          TrackWriter().raw ({ 0x00, 0x90, 60, 0x91, 62, 100 }).off (96, 2, 62).on (0, 1, 64).off (96, 1, 64).end(),
          { { 0, 96, 2, 62, 100 }, { 96, 192, 1, 64, 100 } }, 1 },
        { "mid-track, before a program change",
          TrackWriter().on (0, 1, 60).off (96, 1, 60).raw ({ 0x00, 0x90, 62, 0xc0, 5 }).on (0, 1, 64).off (96, 1, 64).end(),
          { { 0, 96, 1, 60, 100 }, { 96, 192, 1, 64, 100 } }, 1 },
        { "under running status",
          TrackWriter().event (0, { 0x90, 60, 100 }).event (96, { 60, 0 }).raw ({ 0x00, 62, 0xc0, 5 })
                       .event (0, { 0x90, 64, 100 }).event (48, { 64, 0 }).end(),
          { { 0, 96, 1, 60, 100 }, { 96, 144, 1, 64, 100 } }, 1 },
        { "twice in a row, each counted",
          TrackWriter().raw ({ 0x00, 0x90, 0x90, 60, 0xb0, 7, 100 }).on (0, 1, 60).off (24, 1, 60).end(),
          { { 0, 24, 1, 60, 100 } }, 2 },
        { "a broken note-off: the note ends at the key's next note-on",
          TrackWriter().on (0, 1, 60, 90).raw ({ 0x60, 0x80, 60, 0xff, 0x01, 0x00 }).on (96, 1, 60, 80).off (96, 1, 60).end(),
          { { 0, 192, 1, 60, 90 }, { 192, 288, 1, 60, 80 } }, 1 },
    };

    // No case here may set unreadableFrom, since the status byte gives the reader a hold on the
    // next event.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto track = readOnlyTrack (c.track);
        expectNotes (track, c.expected);

        const auto& damage = track.damage;
        EXPECT_EQ (damage.eventsLeftOut, c.leftOut);
        EXPECT_EQ (damage.unreadableFrom, 0);
        EXPECT_FALSE (damage.cutShort);
    }
}

TEST (MidiFileReaderFaults, AFileCutShortKeepsWhatCameBeforeTheCut)
{
    // Each note event in these tracks is four bytes with a one-byte delta, which is what makes the
    // offsets in the next comment hold.
    const auto first = TrackWriter().name ("First").on (0, 1, 60).off (96, 1, 60).end();
    // Its second note's note-off starts 12 bytes in, its end-of-track 16.
    const auto second = TrackWriter().on (0, 2, 62).off (96, 2, 62).on (0, 2, 64).off (96, 2, 64).end();
    const auto whole = smf (96, { first, second, TrackWriter().on (0, 3, 65).off (96, 3, 65).end() });
    // 14 bytes of file header, 8 of the first chunk's header, its data, and 8 of the second
    // chunk's header: the offset where the second track's events begin.
    const auto secondBody = 14 + 8 + first.data.size() + 8;

    auto cutAt = [&whole] (size_t size) { return Bytes (whole.begin(), whole.begin() + (std::ptrdiff_t) size); };

    struct Case
    {
        const char* what;
        Bytes bytes;
        std::vector<size_t> notesPerTrack;
        bool secondCut;
        int missingTracks;
    };

    // Cuts at 14 and 12 land inside and before the second note-off, losing that note; a cut in the
    // 8-byte chunk header drops the track entirely, so the third and second tracks both count as
    // missing.
    const Case cases[] = {
        { "inside an event", cutAt (secondBody + 14), { 1, 1 }, true, 1 },
        { "between two events", cutAt (secondBody + 12), { 1, 1 }, true, 1 },
        { "inside the end-of-track event", cutAt (secondBody + second.data.size() - 1), { 1, 2 }, false, 1 },
        { "between two tracks", cutAt (secondBody - 8), { 1 }, false, 2 },
        { "inside a track's header", cutAt (secondBody - 3), { 1 }, false, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = readBytes (c.bytes);
        // A cut file is still read, not refused: its problem stays none and the loss shows in
        // damage and missingTracks.
        ASSERT_EQ (result.problem, reader::Problem::none);

        std::vector<size_t> counts;
        for (const auto& track : result.content.tracks)
            counts.push_back (track.notes.size());

        EXPECT_EQ (counts, c.notesPerTrack);
        // The first track lies wholly before every cut, so it must never report damage.
        EXPECT_FALSE (result.content.tracks[0].damage.any());
        // declaredTracks keeps the header's count, and missingTracks is that count less the tracks
        // read, for example 3 - 2 = 1.
        EXPECT_EQ (result.content.declaredTracks, 3);
        EXPECT_EQ (result.content.missingTracks(), c.missingTracks);

        if (result.content.tracks.size() > 1)
        {
            const auto& damage = result.content.tracks[1].damage;
            EXPECT_EQ (damage.cutShort, c.secondCut);
            // Losing the rest of the chunk is cutShort alone, not events left out or an unreadable
            // point.
            EXPECT_EQ (damage.eventsLeftOut, 0);
            EXPECT_EQ (damage.unreadableFrom, 0);
            expectNotes (result.content.tracks[1], c.secondCut ? std::vector<ExpectedNote> { { 0, 96, 2, 62, 100 } }
                                                               : std::vector<ExpectedNote> { { 0, 96, 2, 62, 100 },
                                                                                             { 96, 192, 2, 64, 100 } });
        }
    }

    // The uncut file as a check that the damage above comes only from the cuts.
    const auto sound = readBytes (whole);
    EXPECT_EQ (sound.content.missingTracks(), 0);

    for (const auto& track : sound.content.tracks)
        EXPECT_FALSE (track.damage.any());
}

TEST (MidiFileReaderFaults, ChunksAreTakenAsTheyAreReallyThere)
{
    const auto track = TrackWriter().on (0, 1, 60).off (10, 1, 60).end();

    // A chunk whose length runs past the file is read to the file's end.
    auto longer = smf (96, { track });
    // Byte 18 is the high byte of the track chunk's length (after the 14-byte header and "MTrk"),
    // so the length claims far more than the file holds.
    longer[18] = 0x7f;
    auto result = readBytes (longer);
    ASSERT_EQ (result.problem, reader::Problem::none);
    ASSERT_EQ (result.content.tracks.size(), 1u);
    EXPECT_EQ (result.content.tracks[0].notes.size(), 1u);

    // Chunks of other kinds are passed over and are not tracks; bytes after the
    // declared tracks are not read.
    auto withOthers = chunk ("MThd", { 0, 1, 0, 2, 0, 96 });
    append (withOthers, chunk ("XFIH", { 1, 2, 3 }));
    append (withOthers, chunk ("MTrk", track.data));
    append (withOthers, chunk ("MTrk", TrackWriter().on (0, 2, 62).off (5, 2, 62).end().data));
    append (withOthers, chunk ("MTrk", TrackWriter().on (0, 3, 64).off (5, 3, 64).end().data));
    withOthers.push_back (0);
    result = readBytes (withOthers);
    ASSERT_EQ (result.problem, reader::Problem::none);
    ASSERT_EQ (result.content.tracks.size(), 2u);
    // The second track read is the channel 2 one, so the foreign chunk was not taken as a track.
    EXPECT_EQ (result.content.tracks[1].notes.at (0).channel, 2);

    // A file wrapped in a RIFF container.
    Bytes riff { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0 };
    append (riff, smf (96, { track }));
    result = readBytes (riff);
    ASSERT_EQ (result.problem, reader::Problem::none);
    EXPECT_EQ (result.content.tracks.size(), 1u);
}

// 0x0fffffff is the largest value a four-byte delta can carry.
TEST (MidiFileReaderFaults, LongTimesNeitherOverflowNorWrap)
{
    // Over 2^31 ticks: 20 deltas of the largest four-byte quantity.
    TrackWriter t;
    for (int i = 0; i < 20; ++i)
        t.event (0x0fffffff, { 0xff, 0x01, 0x00 });
    // The note starts at 20 × 268435455 = 5368709100 ticks, past both 2^31 and 2^32, and ends one
    // delta later; a division of 1 keeps the numbers as plain ticks.
    t.on (0, 1, 60).off (0x0fffffff, 1, 60).end();

    const auto result = readBytes (smf (1, { t }));
    ASSERT_EQ (result.problem, reader::Problem::none);
    expectNotes (result.content.tracks[0], { { (juce::int64) 20 * 0x0fffffff, (juce::int64) 21 * 0x0fffffff, 1, 60, 100 } });
}

//==============================================================================
TEST (MidiFileReaderBounds, FilesAskingForTooMuchAreRefusedBeforeTheyAreRead)
{
    // More bytes than the import reads.
    Bytes huge ((size_t) reader::limits::maxFileBytes + 1, 0);
    // The bytes are all zero and would be notMidi, so tooLarge shows size is checked before any
    // header is read.
    EXPECT_EQ (readBytes (huge).problem, reader::Problem::tooLarge);

    // More track chunks than the import takes: each an empty track.
    const int numTracks = reader::limits::maxTracks + 1;
    // The track count is a two-byte big-endian field, so this needs maxTracks + 1 below 65536.
    auto manyTracks = chunk ("MThd", { 0, 1, (juce::uint8) (numTracks >> 8), (juce::uint8) numTracks, 0, 96 });
    for (int i = 0; i < numTracks; ++i)
        append (manyTracks, chunk ("MTrk", {}));
    EXPECT_EQ (readBytes (manyTracks).problem, reader::Problem::tooManyTracks);

    // As many as it takes is fine.
    auto enoughTracks = chunk ("MThd", { 0, 1, (juce::uint8) (reader::limits::maxTracks >> 8), (juce::uint8) reader::limits::maxTracks, 0, 96 });
    for (int i = 0; i < reader::limits::maxTracks; ++i)
        append (enoughTracks, chunk ("MTrk", {}));
    // Exactly maxTracks empty tracks must read without problem, so the limit is inclusive.
    EXPECT_EQ (readBytes (enoughTracks).problem, reader::Problem::none);

    // More note events than it takes, in three bytes each (running status).
    Bytes notes { 0x00, 0x90, 60, 100 };
    notes.reserve (3 * reader::limits::maxNoteEvents + 16);
    for (size_t i = 1; i <= reader::limits::maxNoteEvents; ++i)
        append (notes, { 0x00, 60, (juce::uint8) (i % 2 == 0 ? 100 : 0) });
    EXPECT_EQ (readBytes (smf (96, { TrackWriter { notes } })).problem, reader::Problem::tooManyEvents);
}

TEST (MidiFileReaderBounds, TheWorstPairingCaseStaysLinear)
{
    // Note-ons of every key and channel that nothing ends, a megabyte of them:
    // pairing them by searching ahead for each would take hours.
    Bytes events;
    // Channel is i % 16 and key (i / 16) % 128, so the same key and channel recur every 2048
    // events and each note-on ends the previous one of that key; 330000 events of four bytes are
    // 1320000 bytes.
    for (int i = 0; i < 330000; ++i)
        append (events, { 0x00, (juce::uint8) (0x90 | (i % 16)), (juce::uint8) ((i / 16) % 128), 100 });

    const auto result = readBytes (smf (96, { TrackWriter { events } }));

    // Reading without problem here also needs maxNoteEvents to be at least 330000 and maxFileBytes
    // above the file's size.
    ASSERT_EQ (result.problem, reader::Problem::none);
    // The last note-on of each key and channel is never ended.
    EXPECT_EQ (result.content.tracks[0].notes.size(), 330000u - 16 * 128);
}

//==============================================================================
namespace
{
    // notesPerTrack lists the note count of each read track in order; an empty list means no
    // tracks at all.
    struct FixtureExpectation
    {
        const char* file;
        reader::Problem problem;
        std::vector<size_t> notesPerTrack;
    };
}

TEST (MidiFileReaderFixtures, ValidFilesReadAndMalformedOnesAsFarAsTheyAreSound)
{
    const auto folder = fixturesFolder();
    // Without the folder every expectation below would fail on a missing file, so the test stops
    // with a hint instead.
    ASSERT_TRUE (folder.isDirectory()) << "tests/data/midi-parser-fixtures was not found; set PULSEWRIGHT_SOURCE_DIR";

    const FixtureExpectation expectations[] = {
        { "test-2-tracks-type-0.mid",           reader::Problem::none,    { 8, 8 } },    // format 0 with two tracks: both read
        { "test-2-tracks-type-2.mid",           reader::Problem::none,    { 8, 8 } },
        { "test-corrupt-file-extra-byte.mid",   reader::Problem::none,    { 8 } },
        { "test-corrupt-file-missing-byte.mid", reader::Problem::none,    { 8 } },       // only the end of track is cut
        { "test-empty-file.mid",                reader::Problem::notMidi, {} },
        { "test-empty.mid",                     reader::Problem::none,    { 0 } },
        { "test-illegal-message-all.mid",       reader::Problem::none,    { 8 } },
        { "test-illegal-message-f8.mid",        reader::Problem::none,    { 8 } },
        { "test-karaoke-kar.mid",               reader::Problem::none,    { 0, 0, 29 } },
        { "test-multichannel-chords-0.mid",     reader::Problem::none,    { 24 } },
        { "test-non-midi-track.mid",            reader::Problem::none,    { 8 } },       // the foreign chunk is passed over
        { "test-not-a-midi-file.mid",           reader::Problem::notMidi, {} },
        { "test-running-status-metaevent.mid",  reader::Problem::none,    { 8 } },
        { "test-running-status-sysex.mid",      reader::Problem::none,    { 8 } },
        { "test-smpte-offset.mid",              reader::Problem::none,    { 8 } },
        { "test-track-length.mid",              reader::Problem::none,    { 1 } },
        { "test-vlq-4-byte.mid",                reader::Problem::none,    { 8 } },
    };

    auto fixtures = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    // Every .mid file in the folder must have an entry here, so a fixture that is added cannot go
    // untested.
    EXPECT_EQ (fixtures.size(), (int) std::size (expectations)) << "a fixture without an expectation";

    for (const auto& e : expectations)
    {
        SCOPED_TRACE (e.file);
        const auto file = folder.getChildFile (e.file);
        ASSERT_TRUE (file.existsAsFile());

        // This overload reads from a file rather than from bytes in memory.
        const auto result = reader::read (file);
        EXPECT_EQ (result.problem, e.problem);

        std::vector<size_t> counts;
        for (const auto& track : result.content.tracks)
            counts.push_back (track.notes.size());

        EXPECT_EQ (counts, e.notesPerTrack);

        // Their faults lose nothing: an end-of-track event cut off, a byte after
        // the last chunk, system messages a file should not hold.
        for (const auto& track : result.content.tracks)
            EXPECT_FALSE (track.damage.any());

        // None of these files may count tracks as missing, even those the fixture names call
        // corrupt.
        EXPECT_EQ (result.content.missingTracks(), 0);
    }
}

TEST (MidiFileReaderFixtures, SoundFilesPairLikeTheFrameworksReader)
{
    // For files the framework's reader takes (its sort is well behaved on these),
    // the notes pair the same: same times, keys, channels and velocities.
    const auto folder = fixturesFolder();
    ASSERT_TRUE (folder.isDirectory());
    int compared = 0;

    // Files the framework's reader rejects, or reads as SMPTE time (a time format of 0 or less),
    // are skipped rather than compared.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.mid"))
    {
        SCOPED_TRACE (file.getFileName().toStdString());

        juce::FileInputStream in (file);
        juce::MidiFile framework;

        // The second argument asks the framework to link each note-on with its note-off, which the
        // pairing below reads from noteOffObject.
        if (! framework.readFrom (in, true) || framework.getTimeFormat() <= 0)
            continue;

        const auto ours = reader::read (file);
        ASSERT_EQ (ours.problem, reader::Problem::none);
        ASSERT_EQ ((int) ours.content.tracks.size(), framework.getNumTracks());
        ++compared;

        for (int t = 0; t < framework.getNumTracks(); ++t)
        {
            // Timestamps stay in ticks, since no conversion to seconds is called on the file.
            const auto& sequence = *framework.getTrack (t);
            std::vector<reader::Note> theirs;

            for (int i = 0; i < sequence.getNumEvents(); ++i)
            {
                const auto* holder = sequence.getEventPointer (i);
                const auto& m = holder->message;

                // Only note-ons the framework paired count; unpaired ones match the reader leaving
                // out notes nothing ends.
                if (m.isNoteOn() && holder->noteOffObject != nullptr)
                    theirs.push_back ({ (juce::int64) m.getTimeStamp(), (juce::int64) holder->noteOffObject->message.getTimeStamp(),
                                        m.getChannel(), m.getNoteNumber(), (int) m.getVelocity() });
            }

            const auto& notes = ours.content.tracks[(size_t) t].notes;
            // Notes are compared by index, so both readers must list them in the same order as
            // well as pair them alike.
            ASSERT_EQ (notes.size(), theirs.size()) << "track " << t;

            for (size_t i = 0; i < notes.size(); ++i)
            {
                EXPECT_EQ (notes[i].onTick, theirs[i].onTick);
                EXPECT_EQ (notes[i].offTick, theirs[i].offTick);
                EXPECT_EQ (notes[i].channel, theirs[i].channel);
                EXPECT_EQ (notes[i].noteNumber, theirs[i].noteNumber);
                EXPECT_EQ (notes[i].velocity, theirs[i].velocity);
            }
        }
    }

    // At least eight of the fixtures must reach the comparison, or skipped files could leave this
    // test checking nothing.
    EXPECT_GE (compared, 8);
}
