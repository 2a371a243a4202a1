#include "mainwindow/MidiFileReader.h"

#include "model/DocumentFileFormat.h"
#include "model/RegularFile.h"

#include <algorithm>
#include <array>

namespace midifilereader
{
namespace
{
    // A note-on or note-off as the track holds it, before pairing.
    struct RawNoteEvent
    {
        juce::int64 tick = 0;
        juce::uint32 index = 0;         // place in the track, which breaks every tie
        juce::uint8 channel = 0;        // 0..15
        juce::uint8 noteNumber = 0;
        juce::uint8 velocity = 0;
        bool isOff = false;
    };

    // Time first, then note-offs before anything else at that time, then the
    // track's own order: a strict total order, so any sort is well defined.
    bool rawEventBefore (const RawNoteEvent& a, const RawNoteEvent& b) noexcept
    {
        if (a.tick != b.tick)
            return a.tick < b.tick;

        if (a.isOff != b.isOff)
            return a.isOff;

        return a.index < b.index;
    }

    juce::uint32 readBigEndian32 (const juce::uint8* p) noexcept
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
    }

    int readBigEndian16 (const juce::uint8* p) noexcept
    {
        return ((int) p[0] << 8) | (int) p[1];
    }

    bool chunkTagIs (const juce::uint8* p, const char* tag) noexcept
    {
        return std::equal (p, p + 4, reinterpret_cast<const juce::uint8*> (tag));
    }

    // A variable-length quantity of at most four bytes (28 bits), as the format
    // allows; false when it runs past the end or goes on longer.
    bool readQuantity (const juce::uint8*& p, const juce::uint8* end, juce::uint32& value) noexcept
    {
        value = 0;

        for (int i = 0; i < 4; ++i)
        {
            if (p >= end)
                return false;

            const auto byte = *p++;
            value = (value << 7) | (juce::uint32) (byte & 0x7f);

            if ((byte & 0x80) == 0)
                return true;
        }

        return false;
    }

    // Data bytes that follow a system common message's status byte.
    int systemCommonDataBytes (juce::uint8 status) noexcept
    {
        switch (status)
        {
            case 0xf1: case 0xf3: return 1;
            case 0xf2:            return 2;
            default:              return 0;
        }
    }

    class TrackParser
    {
    public:
        // How reading a track stopped: at the end of its bytes between two
        // events, inside an event, or at bytes that give no hold on what follows.
        enum class Stop { betweenEvents, insideEvent, lost };

        explicit TrackParser (size_t& noteEventsSoFarIn) : noteEventsSoFar (noteEventsSoFarIn) {}

        // Reads one track chunk's events up to its end, or as far as it can be
        // read, and notes in the track what was not read. cutByFile: the chunk
        // runs past the end of the file and holds only what the file has of it.
        // False when the file as a whole asks for too many note events.
        bool parse (const juce::uint8* p, const juce::uint8* end, bool cutByFile, Track& track)
        {
            events.clear();
            bool haveName = false;
            bool sawEndOfTrack = false;
            juce::int64 tick = 0;
            juce::uint8 runningStatus = 0;

            auto stop = Stop::betweenEvents;
            int eventNumber = 0;                // of the event being read, from 1
            bool eventIsEndOfTrack = false;
            bool nextHasDelta = true;           // false after a status byte that broke an event

            const auto stopInsideOrLost = [&p, end]
            {
                return p >= end ? Stop::insideEvent : Stop::lost;
            };

            // The length of a meta or system-exclusive event, whose bytes must lie
            // within the track; sets how reading stopped when they do not.
            const auto readLength = [&p, end, &stop, &stopInsideOrLost] (juce::uint32& length)
            {
                if (! readQuantity (p, end, length))
                {
                    stop = stopInsideOrLost();
                    return false;
                }

                // Longer than the track: it takes the rest of the track with it.
                if ((size_t) (end - p) < (size_t) length)
                {
                    stop = Stop::insideEvent;
                    return false;
                }

                return true;
            };

            while (p < end)
            {
                ++eventNumber;
                eventIsEndOfTrack = false;

                if (nextHasDelta)
                {
                    juce::uint32 delta = 0;

                    if (! readQuantity (p, end, delta))
                    {
                        stop = stopInsideOrLost();
                        break;
                    }

                    tick += delta;

                    if (p >= end)
                    {
                        stop = Stop::insideEvent;
                        break;
                    }
                }

                nextHasDelta = true;
                juce::uint8 status = *p;

                if (status >= 0x80)
                {
                    ++p;
                }
                else if (runningStatus != 0)
                {
                    status = runningStatus;
                }
                else
                {
                    stop = Stop::lost;                          // data without a status
                    break;
                }

                if (status < 0xf0)
                {
                    const int numData = (status & 0xe0) == 0xc0 ? 1 : 2;
                    int numRead = 0;

                    while (numRead < numData && p + numRead < end && p[numRead] < 0x80)
                        ++numRead;

                    if (numRead < numData)
                    {
                        p += numRead;

                        if (p >= end)
                        {
                            stop = Stop::insideEvent;
                            break;
                        }

                        // A status byte where a data byte belongs: the event it
                        // breaks is left out, and it starts the next one.
                        ++track.damage.eventsLeftOut;
                        nextHasDelta = false;
                        continue;
                    }

                    runningStatus = status;
                    const auto kind = status & 0xf0;

                    if (kind == 0x80 || kind == 0x90)
                    {
                        if (noteEventsSoFar >= limits::maxNoteEvents)
                            return false;

                        ++noteEventsSoFar;

                        RawNoteEvent e;
                        e.tick = tick;
                        e.index = (juce::uint32) events.size();
                        e.channel = (juce::uint8) (status & 0x0f);
                        e.noteNumber = p[0];
                        e.velocity = p[1];
                        e.isOff = kind == 0x80 || p[1] == 0;
                        events.push_back (e);
                    }

                    p += numData;
                }
                else if (status == 0xff)
                {
                    // Meta events and system exclusive leave the running status as
                    // it was, as players do.
                    if (p >= end)
                    {
                        stop = Stop::insideEvent;
                        break;
                    }

                    const auto type = *p++;
                    eventIsEndOfTrack = type == 0x2f;
                    juce::uint32 length = 0;

                    if (! readLength (length))
                        break;

                    if (type == 0x03 && ! haveName)
                    {
                        track.name = nameFromBytes (p, length);
                        haveName = true;
                    }

                    sawEndOfTrack = sawEndOfTrack || eventIsEndOfTrack;
                    p += length;
                }
                else if (status == 0xf0 || status == 0xf7)
                {
                    juce::uint32 length = 0;

                    if (! readLength (length))
                        break;

                    p += length;
                }
                else
                {
                    const auto numData = systemCommonDataBytes (status);

                    if (end - p < numData)
                    {
                        stop = Stop::insideEvent;
                        break;
                    }

                    p += numData;
                }
            }

            noteDamage (track.damage, stop, eventNumber, eventIsEndOfTrack, sawEndOfTrack, cutByFile);
            pairNotes (track);
            return true;
        }

    private:
        static void noteDamage (Damage& damage, Stop stop, int eventNumber, bool eventIsEndOfTrack,
                                bool sawEndOfTrack, bool cutByFile)
        {
            switch (stop)
            {
                case Stop::betweenEvents:
                    // A file cut between two events: what followed is missing,
                    // unless the track had already ended.
                    damage.cutShort = cutByFile && ! sawEndOfTrack;
                    break;

                case Stop::insideEvent:
                    // The end-of-track event carries nothing: a track cut inside
                    // it lost nothing. Otherwise, where the file ends inside the
                    // track it is cut short; where the track's own length ends
                    // inside an event, that one event is left out.
                    if (eventIsEndOfTrack)
                        break;

                    if (cutByFile)
                        damage.cutShort = true;
                    else
                        ++damage.eventsLeftOut;

                    break;

                case Stop::lost:
                    damage.unreadableFrom = eventNumber;
                    break;
            }
        }

        void pairNotes (Track& track)
        {
            std::sort (events.begin(), events.end(), rawEventBefore);

            // The note, in track.notes, that each key of each channel is sounding.
            std::array<int, 16 * 128> sounding;
            sounding.fill (-1);
            track.notes.clear();

            for (const auto& e : events)
            {
                auto& slot = sounding[(size_t) e.channel * 128 + e.noteNumber];

                if (slot >= 0)
                {
                    track.notes[(size_t) slot].offTick = e.tick;
                    slot = -1;
                }

                if (! e.isOff)
                {
                    slot = (int) track.notes.size();
                    track.notes.push_back ({ e.tick, -1, e.channel + 1, e.noteNumber, e.velocity });
                }
            }

            track.notes.erase (std::remove_if (track.notes.begin(), track.notes.end(),
                                               [] (const Note& n) { return n.offTick < 0; }),
                               track.notes.end());
        }

        size_t& noteEventsSoFar;
        std::vector<RawNoteEvent> events;
    };

    // Where the header starts: at the beginning, or inside a RIFF wrapper within
    // its first eight words (as the framework's reader looks for it).
    const juce::uint8* findHeader (const juce::uint8* data, const juce::uint8* end) noexcept
    {
        if (end - data >= 4 && chunkTagIs (data, "MThd"))
            return data;

        if (end - data < 4 || ! chunkTagIs (data, "RIFF"))
            return nullptr;

        for (int word = 1; word <= 8; ++word)
        {
            const auto* p = data + 4 * word;

            if (end - p < 4)
                return nullptr;

            if (chunkTagIs (p, "MThd"))
                return p;
        }

        return nullptr;
    }
}

//==============================================================================
Result read (const void* dataIn, size_t numBytes)
{
    Result result;
    const auto* data = static_cast<const juce::uint8*> (dataIn);
    const auto* end = data + numBytes;

    if (numBytes > (size_t) limits::maxFileBytes)
    {
        result.problem = Problem::tooLarge;
        return result;
    }

    const auto* p = data == nullptr ? nullptr : findHeader (data, end);

    // "MThd", its length (at least the six bytes read here), format, number of
    // tracks and division.
    if (p == nullptr || end - p < 14)
    {
        result.problem = Problem::notMidi;
        return result;
    }

    const auto headerLength = readBigEndian32 (p + 4);
    const auto format = readBigEndian16 (p + 8);
    const auto declaredTracks = readBigEndian16 (p + 10);
    const auto division = (juce::int16) readBigEndian16 (p + 12);

    if (headerLength < 6 || (size_t) (end - (p + 8)) < (size_t) headerLength || format > 2)
    {
        result.problem = Problem::notMidi;
        return result;
    }

    if (division < 0)
    {
        result.problem = Problem::smpteTime;
        return result;
    }

    if (division == 0)
    {
        result.problem = Problem::noDivision;
        return result;
    }

    p += 8 + headerLength;

    // The track chunks first, so that a file asking for too many is refused
    // before anything is made for it. Chunks of other kinds are passed over; a
    // chunk that the file cuts short is read up to the file's end.
    struct ChunkSpan { const juce::uint8* begin; const juce::uint8* end; bool cutByFile; };
    std::vector<ChunkSpan> chunks;

    while (end - p >= 8 && (int) chunks.size() < declaredTracks)
    {
        const auto length = readBigEndian32 (p + 4);
        const auto* body = p + 8;
        const auto cutByFile = (size_t) (end - body) < (size_t) length;
        const auto* bodyEnd = cutByFile ? end : body + length;

        if (chunkTagIs (p, "MTrk"))
        {
            if ((int) chunks.size() >= limits::maxTracks)
            {
                result.problem = Problem::tooManyTracks;
                return result;
            }

            chunks.push_back ({ body, bodyEnd, cutByFile });
        }

        p = bodyEnd;
    }

    size_t noteEvents = 0;
    TrackParser parser (noteEvents);
    Content content;
    content.ticksPerQuarterNote = division;
    content.declaredTracks = declaredTracks;
    content.tracks.resize (chunks.size());

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        if (! parser.parse (chunks[i].begin, chunks[i].end, chunks[i].cutByFile, content.tracks[i]))
        {
            result.problem = Problem::tooManyEvents;
            return result;
        }
    }

    result.content = std::move (content);
    return result;
}

Result read (const juce::File& file)
{
    Result result;

    if (! file.existsAsFile())
    {
        result.problem = Problem::cannotOpen;
        return result;
    }

    // A regular file only: a FIFO would block the import for ever, a device
    // never end. Reads one byte past the limit, so that a larger file shows as
    // such without being read whole.
    const auto bytes = regularfile::read (file, (size_t) limits::maxFileBytes + 1);

    if (! bytes.has_value())
    {
        result.problem = Problem::cannotOpen;
        return result;
    }

    if ((juce::int64) bytes->getSize() > limits::maxFileBytes)
    {
        result.problem = Problem::tooLarge;
        return result;
    }

    return read (bytes->getData(), bytes->getSize());
}

juce::String nameFromBytes (const void* bytes, size_t numBytes)
{
    const auto* text = static_cast<const juce::uint8*> (bytes);

    // The name ends at a zero byte, as the framework's strings would end it.
    numBytes = (size_t) (std::find (text, text + numBytes, (juce::uint8) 0) - text);

    // A name takes at most maxNameCharacters characters, of at most four
    // bytes each; a cut there moves back to the start of a character.
    if (const auto longest = (size_t) limits::maxNameCharacters * 4; numBytes > longest)
    {
        numBytes = longest;

        while (numBytes > 0 && (text[numBytes] & 0xc0) == 0x80)
            --numBytes;
    }

    if (documentfile::isWellFormedUtf8 (text, numBytes))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (text), (int) numBytes)
                   .substring (0, limits::maxNameCharacters);

    // Older files name their tracks in a single-byte code page: each byte is
    // taken as the character it numbers, which keeps the common Latin
    // letters and reads nothing past the name.
    std::vector<juce::juce_wchar> characters (text, text + std::min (numBytes, (size_t) limits::maxNameCharacters));
    characters.push_back (0);
    juce::String name (juce::CharPointer_UTF32 (characters.data()));

    return name.substring (0, limits::maxNameCharacters);
}

juce::String describe (Problem problem)
{
    switch (problem)
    {
        case Problem::none:             return {};
        case Problem::cannotOpen:       return "could not be opened";
        case Problem::tooLarge:         return "is larger than the import reads (16 MB)";
        case Problem::notMidi:          return "is not a Standard MIDI File";
        case Problem::smpteTime:        return "counts its time in SMPTE frames, which the import does not read";
        case Problem::noDivision:       return "gives no ticks per quarter note";
        case Problem::tooManyTracks:    return "holds more tracks than the import reads ("
                                               + juce::String (limits::maxTracks) + ")";
        case Problem::tooManyEvents:    return "holds more notes than the import reads";
    }

    return {};
}
}
