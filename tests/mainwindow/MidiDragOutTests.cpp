// MIDI drag-out: what the file holds, that other programs read it the same, and
// where and how it is written.

#include "MidiTestSupport.h"

#include "common/FrameworkXInput.h"
#include "common/GuiTestSupport.h"

#include "mainwindow/MidiDnDComponent.h"
#include "mainwindow/WindowEventBacklog.h"
#include "mainwindow/MidiDragOut.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/TrackLock.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

using namespace miditest;

namespace
{
    struct RenderedNote
    {
        double beat;
        int note;
        double beats;
        float velocity = 1.0f;
    };

    // Puts exactly these rendered notes into the track, as its modulators would.
    void renderNotes (Track& track, const std::vector<RenderedNote>& notes)
    {
        FinalNoteEventMap map;

        for (const auto& n : notes)
        {
            FinalNoteEvent e;
            e.note = n.note;
            e.velocity = n.velocity;
            e.duration = n.beats;
            map.emplace (n.beat, e);
        }

        std::lock_guard<RecursivePriorityMutex> lock (track.renderLock);
        track.finalNoteEvents.swap (map);
        track.publishRenderedKeyRange();
    }

    // One MIDI event as every reader reports it.
    struct FileEvent
    {
        juce::int64 tick;
        juce::String kind;          // "on", "off" or "name"
        int channel;                // 1..16; 0 for the name
        int note;
        int velocity;

        bool operator== (const FileEvent& o) const
        {
            return tick == o.tick && kind == o.kind && channel == o.channel && note == o.note && velocity == o.velocity;
        }
    };

    std::ostream& operator<< (std::ostream& os, const FileEvent& e)
    {
        return os << e.tick << " " << e.kind << " ch" << e.channel << " " << e.note << "/" << e.velocity;
    }

    // The events through the framework's reader, in file order. Note-offs are
    // reported as written (8n), never as a note-on of velocity 0.
    std::vector<FileEvent> readWithFramework (const juce::File& file)
    {
        std::vector<FileEvent> events;
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        int format = -1;

        if (! midi.readFrom (in, false, &format) || format != 0 || midi.getNumTracks() != 1
            || midi.getTimeFormat() != 960)
            return events;

        const auto& sequence = *midi.getTrack (0);

        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& m = sequence.getEventPointer (i)->message;
            const auto tick = (juce::int64) m.getTimeStamp();
            const auto status = m.getRawData()[0] & 0xf0;

            if (m.isTrackNameEvent())
                events.push_back ({ tick, "name:" + m.getTextFromTextMetaEvent(), 0, 0, 0 });
            else if (status == 0x90)
                events.push_back ({ tick, "on", m.getChannel(), m.getNoteNumber(), m.getVelocity() });
            else if (status == 0x80)
                events.push_back ({ tick, "off", m.getChannel(), m.getNoteNumber(), m.getVelocity() });
        }

        return events;
    }

    // The events as midicsv reports them (absolute ticks, channels from 0).
    std::vector<FileEvent> parseMidicsv (const juce::String& csv)
    {
        std::vector<FileEvent> events;

        for (const auto& line : juce::StringArray::fromLines (csv))
        {
            juce::StringArray cells;
            cells.addTokens (line, ",", "\"");
            cells.trim();

            if (cells.size() < 3)
                continue;

            const auto tick = cells[1].getLargeIntValue();
            const auto type = cells[2];

            if (type == "Title_t")
                events.push_back ({ tick, "name:" + cells[3].unquoted(), 0, 0, 0 });
            else if (type == "Note_on_c")
                events.push_back ({ tick, "on", cells[3].getIntValue() + 1, cells[4].getIntValue(), cells[5].getIntValue() });
            else if (type == "Note_off_c")
                events.push_back ({ tick, "off", cells[3].getIntValue() + 1, cells[4].getIntValue(), cells[5].getIntValue() });
        }

        return events;
    }

    // A drag-out file of a document as the handle writes it.
    struct DragOutTest : public ::testing::Test
    {
        DragOutTest()
        {
            handle.folder = folder.getChildFile ("private");
            handle.startExternalDrag = [this] (const juce::StringArray& files) { drags.push_back (files); };
            doc.patternMode = true;
        }

        Pattern& pattern()                  { return *doc.selectedPattern; }

        Track& addTrack (const juce::String& name, bool selected, int channel = 1)
        {
            const auto uuid = pattern().addTrack (name).first;
            auto& track = *pattern().getTrackByUuid (uuid);
            track.selected = selected;
            track.midiOutChannel = channel;
            return track;
        }

        juce::MemoryBlock press()
        {
            handle.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, &handle, &handle, juce::Time::getCurrentTime(), {},
                                                juce::Time::getCurrentTime(), 1, false));
            juce::MemoryBlock bytes;
            if (handle.midiFile.existsAsFile())
                handle.midiFile.loadFileAsData (bytes);
            return bytes;
        }

        void drag()
        {
            handle.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {},
                                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &handle, &handle,
                                                juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, true));
        }

        // The file the handle wrote, as the framework's reader sees it.
        std::vector<FileEvent> writtenEvents()
        {
            return readWithFramework (handle.midiFile);
        }

        TempelloDocument doc { true };
        juce::File folder = scratchFolder ("dragout");
        MidiDnDComponent handle { doc };
        std::vector<juce::StringArray> drags;
    };

    void clearPattern (Pattern& pattern)
    {
        for (auto& t : pattern.tracks)
            renderNotes (*t, {});
    }

    // Song view, with the selected pattern twice in the song (or not at all).
    void songOfTheSelectedPattern (TempelloDocument& doc, int times)
    {
        doc.patternMode = false;
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.song->entries.clear();

        for (int i = 0; i < times; ++i)
            doc.song->entries.push_back ({ doc.selectedPattern, "entry" + juce::String (i), false, 0.0 });

        doc.song->reconstruct();
    }
}

//==============================================================================
TEST_F (DragOutTest, ASingleNoteGivesTheFiftyByteFile)
{
    clearPattern (pattern());
    auto& track = addTrack ("Lead", true);
    renderNotes (track, { { 0.0, 60, 1.0 } });
    doc.modified = false;
    doc.actionManager.clear();

    const auto bytes = press();

    const juce::uint8 expected[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xc0,
        'M', 'T', 'r', 'k', 0, 0, 0, 28,
        0x00, 0xff, 0x03, 0x0b, 'P', 'u', 'l', 's', 'e', 'w', 'r', 'i', 'g', 'h', 't',
        0x00, 0x90, 0x3c, 0x7f,
        0x87, 0x40, 0x80, 0x3c, 0x00,
        0x00, 0xff, 0x2f, 0x00,
    };

    ASSERT_EQ (bytes.getSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (bytes.getData(), expected, sizeof (expected)), 0);
    EXPECT_EQ (handle.midiFile.getFileName(), "file.mid");
    EXPECT_FALSE (doc.modified) << "the drag-out changes nothing in the document";
    EXPECT_EQ (doc.actionManager.getNumActions(), 0);
}

TEST_F (DragOutTest, PatternViewWritesTheSelectedAudibleTracks)
{
    clearPattern (pattern());
    auto& a = addTrack ("A", true);
    auto& b = addTrack ("B", true, 2);
    auto& c = addTrack ("C", false, 3);
    renderNotes (a, { { 0.0, 60, 0.5 } });
    renderNotes (b, { { 0.0, 62, 0.5 } });
    renderNotes (c, { { 0.0, 64, 0.5 } });
    b.mute = 1;

    auto keys = [this]
    {
        std::vector<int> notes;
        for (const auto& n : mididragout::collectNotes (doc))
            notes.push_back (n.note);
        return notes;
    };

    EXPECT_EQ (keys(), std::vector<int> { 60 }) << "B is muted, C not selected";

    // B soloed: only B, although it is muted.
    b.solo = 1;
    for (auto& t : pattern().tracks)
        t->soloActive = 1;
    EXPECT_EQ (keys(), std::vector<int> { 62 });

    // Nothing selected and audible: only the name and the end.
    b.selected = false;
    const auto bytes = press();
    EXPECT_EQ (bytes.getSize(), 14u + 8u + 19u);
    EXPECT_EQ (writtenEvents(), (std::vector<FileEvent> { { 0, "name:Pulsewright", 0, 0, 0 } }));
}

TEST_F (DragOutTest, SongViewWritesEveryEntryAtItsStartWhateverIsSelected)
{
    clearPattern (pattern());
    auto& a = addTrack ("A", false);
    auto& muted = addTrack ("Muted", true);
    renderNotes (a, { { 1.0, 60, 0.5, 0.5f } });
    renderNotes (muted, { { 0.0, 50, 0.5 } });
    muted.mute = 1;

    songOfTheSelectedPattern (doc, 2);

    press();
    const std::vector<FileEvent> expected {
        { 0, "name:Pulsewright", 0, 0, 0 },
        { 960, "on", 1, 60, 64 }, { 1440, "off", 1, 60, 0 },
        { 960 + 7680, "on", 1, 60, 64 }, { 1440 + 7680, "off", 1, 60, 0 },
    };
    EXPECT_EQ (writtenEvents(), expected);

    // A song without entries: the name and the end.
    songOfTheSelectedPattern (doc, 0);
    press();
    EXPECT_EQ (writtenEvents().size(), 1u);
}

TEST_F (DragOutTest, EarlyNotesMoveEverythingByWholeBeats)
{
    clearPattern (pattern());
    auto& track = addTrack ("Early", true);

    // 10 ticks early: everything, the name included, moves one beat.
    renderNotes (track, { { -10.0 / 960.0, 60, 1.0 }, { 2.0, 62, 0.25 } });
    press();
    EXPECT_EQ (writtenEvents(), (std::vector<FileEvent> {
        { 950, "on", 1, 60, 127 }, { 960, "name:Pulsewright", 0, 0, 0 }, { 1910, "off", 1, 60, 0 },
        { 2880, "on", 1, 62, 127 }, { 3120, "off", 1, 62, 0 } }));

    // 961 ticks early: two beats.
    renderNotes (track, { { -961.0 / 960.0, 60, 0.5 } });
    press();
    EXPECT_EQ (writtenEvents(), (std::vector<FileEvent> {
        { 959, "on", 1, 60, 127 }, { 1439, "off", 1, 60, 0 }, { 1920, "name:Pulsewright", 0, 0, 0 } }));
}

//==============================================================================
// Sub-notes of one key that follow each other can end and start at the same
// tick once rounded: the note-off of the first goes before the next note-on.
TEST_F (DragOutTest, ANoteEndingWhereTheNextOfItsKeyStartsDoesNotCutItShort)
{
    clearPattern (pattern());
    auto& track = addTrack ("Divided", true);
    const double third = 640.0 / 960.0;
    renderNotes (track, { { 0.0, 60, third + 1.0e-10 }, { third, 60, third + 1.0e-10 }, { 2.0 * third, 60, third } });

    press();
    EXPECT_EQ (writtenEvents(), (std::vector<FileEvent> {
        { 0, "name:Pulsewright", 0, 0, 0 },
        { 0, "on", 1, 60, 127 }, { 640, "off", 1, 60, 0 }, { 640, "on", 1, 60, 127 },
        { 1280, "off", 1, 60, 0 }, { 1280, "on", 1, 60, 127 }, { 1920, "off", 1, 60, 0 } }));

    // A note that rounds to no length keeps one tick, so it ends after it starts.
    renderNotes (track, { { 0.0, 60, 0.5 }, { 0.5, 60, 0.0001 }, { 0.5, 62, 0.5 }, { 481.0 / 960.0, 60, 0.5 } });
    press();
    EXPECT_EQ (writtenEvents(), (std::vector<FileEvent> {
        { 0, "name:Pulsewright", 0, 0, 0 }, { 0, "on", 1, 60, 127 },
        { 480, "off", 1, 60, 0 }, { 480, "on", 1, 60, 127 }, { 480, "on", 1, 62, 127 },
        { 481, "off", 1, 60, 0 }, { 481, "on", 1, 60, 127 }, { 960, "off", 1, 62, 0 }, { 961, "off", 1, 60, 0 } }));
}

// A note-on of velocity 0 is a note-off to every reader: such notes are left out.
TEST_F (DragOutTest, NotesOfVelocityZeroAreLeftOut)
{
    clearPattern (pattern());
    auto& track = addTrack ("Quiet", true);
    renderNotes (track, { { 0.0, 60, 1.0, 0.8f }, { 0.25, 60, 0.25, 0.0f }, { 0.5, 62, 0.25, 0.003f },
                          { 1.0, 64, 0.5, 0.5f } });

    press();
    const auto events = writtenEvents();
    EXPECT_EQ (events, (std::vector<FileEvent> {
        { 0, "name:Pulsewright", 0, 0, 0 },
        { 0, "on", 1, 60, 102 }, { 960, "off", 1, 60, 0 },
        { 960, "on", 1, 64, 64 }, { 1440, "off", 1, 64, 0 } }));
}

TEST_F (DragOutTest, ASecondPressReplacesTheFileWhole)
{
    clearPattern (pattern());
    auto& track = addTrack ("Changing", true);
    renderNotes (track, { { 0.0, 60, 1.0 }, { 1.0, 62, 1.0 }, { 2.0, 64, 1.0 } });
    const auto first = press();

    renderNotes (track, { { 0.0, 60, 1.0 } });
    const auto second = press();

    EXPECT_LT (second.getSize(), first.getSize());
    EXPECT_EQ (second.getSize(), 50u);
    EXPECT_EQ (handle.midiFile.getSize(), 50);
}

//==============================================================================
TEST_F (DragOutTest, DraggingOffersTheFileTheLastPressWrote)
{
    clearPattern (pattern());
    renderNotes (addTrack ("Lead", true), { { 0.0, 60, 1.0 } });

    drag();
    EXPECT_TRUE (drags.empty()) << "nothing written yet, nothing offered";

    press();
    drag();
    drag();
    ASSERT_EQ (drags.size(), 2u) << "every drag event offers the file";
    EXPECT_EQ (drags[0], juce::StringArray { handle.folder.getChildFile ("file.mid").getFullPathName() });
    EXPECT_FALSE (drags[0].isEmpty());
}

// A press that could not write the file starts no drag: the file of an earlier
// press, or no file at all, is never offered in its place.
TEST_F (DragOutTest, APressThatCouldNotWriteOffersNothing)
{
    clearPattern (pattern());
    renderNotes (addTrack ("Lead", true), { { 0.0, 60, 1.0 } });

    press();
    ASSERT_TRUE (handle.midiFile.existsAsFile());

    // Somewhere no folder can be made: under a plain file.
    const auto blocker = writeFile (folder.getChildFile ("blocker"), { 1 });
    handle.folder = blocker.getChildFile ("private");

    press();
    EXPECT_EQ (handle.midiFile, juce::File());
    drag();
    EXPECT_TRUE (drags.empty());
}

//==============================================================================
// The handle's drag through the platform, from a real window. The release that
// ends it arrives while the program waits for the reply to a request of its own
// (the tooltip window asks where the pointer is a few times a second): it is
// read off the connection with the reply and waits in the X library's queue,
// the connection idle and the pointer still grabbed for the drag.
TEST (DragOutRelease, AReleaseReadAlongWithAReplyStillEndsTheDrag)
{
    TempelloDocument doc { true };
    MidiDnDComponent handle { doc };
    handle.folder = scratchFolder ("dragout-release").getChildFile ("private");
    handle.setSize (40, 40);
    guitest::TestWindow window (handle);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    if (! frameworkx::available())
        GTEST_SKIP() << "the framework has no X display here";

    // The press and the move that start the drag, as the framework hands them on
    // from the server (input sent through the server here could itself wait in
    // the queue: the window's draws are taken in the same way).
    const auto buttons = juce::ModifierKeys::currentModifiers;
    const juce::Point<int> from (20, 20), to (30, 24);
    const auto send = [&] (juce::Point<int> at)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&handle, at).toFloat(),
                                juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    juce::ModifierKeys::currentModifiers = buttons.withFlags (juce::ModifierKeys::leftButtonModifier);
    send (from);
    send (to);
    ASSERT_TRUE (handle.dragWatch.isWatching()) << "the drag began (it cannot while another program holds the pointer)";

    ASSERT_TRUE (frameworkx::sendRelease (handle, to));
    frameworkx::roundTrip();
    ASSERT_GT (WindowEventBacklog::numQueued(), 0) << "the release waits in the queue";

    const auto buttonUp = [] { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); };
    const auto released = guitest::runUntil (buttonUp, 2000);

    // Anything new on the connection brings a waiting release in: the pointer is
    // free again for what runs after this test.
    for (int i = 0; i < 10 && ! buttonUp(); ++i)
    {
        frameworkx::sendRelease (handle, to);
        guitest::runUntil (buttonUp, 200);
    }

    EXPECT_TRUE (released) << "the release reached the program on its own";
    EXPECT_TRUE (guitest::runUntil ([&] { return ! handle.dragWatch.isWatching(); })) << "the watch ended with the drag";
    juce::ModifierKeys::currentModifiers = buttons;
}

// The watch wakes the program only while the button is held: it ends as soon as
// the release has been handled, or when the handle's window went.
TEST (DragOutRelease, TheWatchEndsWithTheButtonOrTheWindow)
{
    TempelloDocument doc { true };
    MidiDnDComponent handle { doc };
    handle.setSize (40, 40);
    const auto buttons = juce::ModifierKeys::currentModifiers;

    // Each look first hands over input that waits unseen (opening a window
    // leaves some), so the watch decides on the look after.
    const auto lookUntilEnded = [&]
    {
        return guitest::runUntil ([&]
        {
            handle.dragWatch.check();
            return ! handle.dragWatch.isWatching();
        }, 1000);
    };

    {
        guitest::TestWindow window (handle);
        juce::ModifierKeys::currentModifiers = buttons.withoutMouseButtons();
        handle.dragWatch.dragStarted (handle);
        EXPECT_TRUE (lookUntilEnded()) << "the button is up";

        juce::ModifierKeys::currentModifiers = buttons.withFlags (juce::ModifierKeys::leftButtonModifier);
        handle.dragWatch.dragStarted (handle);
        EXPECT_FALSE (lookUntilEnded()) << "the button is held";
    }

    EXPECT_TRUE (lookUntilEnded()) << "the window went";
    juce::ModifierKeys::currentModifiers = buttons;
}

//==============================================================================
TEST (DragOutFolder, TheFolderIsTheUsersAloneAndLinksAreRefused)
{
    const auto base = scratchFolder ("private-folder");
    const juce::MemoryBlock bytes ("MThd", 4);

    auto modeOf = [] (const juce::File& f)
    {
        struct stat st {};
        ::lstat (f.getFullPathName().toRawUTF8(), &st);
        return (int) (st.st_mode & 0777);
    };

    // Made when missing, open to its owner alone.
    const auto folder = base.getChildFile ("made");
    auto written = mididragout::writePrivately (folder, "file.mid", bytes);
    ASSERT_EQ (written, folder.getChildFile ("file.mid"));
    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_EQ (modeOf (written), 0600);
    EXPECT_EQ (written.getSize(), 4);

    // An existing folder of this user that others could enter is closed to them.
    const auto open = base.getChildFile ("open");
    open.createDirectory();
    ::chmod (open.getFullPathName().toRawUTF8(), 0755);
    EXPECT_NE (mididragout::writePrivately (open, "file.mid", bytes), juce::File());
    EXPECT_EQ (modeOf (open), 0700);

    // The folder a link to another folder: refused, nothing written there.
    const auto elsewhere = base.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto linkedFolder = base.getChildFile ("linked");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);
    juce::String why;
    EXPECT_EQ (mididragout::writePrivately (linkedFolder, "file.mid", bytes, &why), juce::File());
    EXPECT_TRUE (why.isNotEmpty());
    EXPECT_FALSE (elsewhere.getChildFile ("file.mid").exists());

    // The file a link to one of the user's files: refused, that file untouched.
    const auto precious = writeFile (base.getChildFile ("precious.txt"), { 'k', 'e', 'e', 'p' });
    folder.getChildFile ("file.mid").deleteFile();
    ASSERT_EQ (::symlink (precious.getFullPathName().toRawUTF8(),
                          folder.getChildFile ("file.mid").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (mididragout::writePrivately (folder, "file.mid", bytes), juce::File());
    EXPECT_EQ (precious.loadFileAsString(), "keep");

    // A file with a second name elsewhere: refused, the other name untouched.
    folder.getChildFile ("file.mid").deleteFile();
    const auto other = writeFile (folder.getChildFile ("other.mid"), { 'o', 't', 'h' });
    ASSERT_EQ (::link (other.getFullPathName().toRawUTF8(), folder.getChildFile ("file.mid").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (mididragout::writePrivately (folder, "file.mid", bytes), juce::File());
    EXPECT_EQ (other.loadFileAsString(), "oth");

    // A folder of another user (only root can make one to try).
    if (::geteuid() == 0)
    {
        const auto foreign = base.getChildFile ("foreign");
        foreign.createDirectory();
        ::chmod (foreign.getFullPathName().toRawUTF8(), 0700);
        ASSERT_EQ (::chown (foreign.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        EXPECT_EQ (mididragout::writePrivately (foreign, "file.mid", bytes), juce::File());
        EXPECT_FALSE (foreign.getChildFile ("file.mid").exists());
    }
}

TEST (DragOutFolder, TheDefaultFolderIsPerUserInTheTemporaryFolder)
{
    const auto folder = mididragout::defaultFolder();
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (folder.getFileName(), "Pulsewright-" + juce::String ((int) ::geteuid()));
}

//==============================================================================
namespace
{
    // A file with a bit of everything: channels, velocities, running status, a
    // shift, sub-notes meeting at one tick, a note left out, song entries.
    juce::File writeVariedFile (TempelloDocument& doc, const juce::File& folder)
    {
        auto& pattern = *doc.selectedPattern;
        clearPattern (pattern);

        for (int i = 0; i < 3; ++i)
        {
            const auto uuid = pattern.addTrack ("T" + juce::String (i)).first;
            auto& track = *pattern.getTrackByUuid (uuid);
            track.midiOutChannel = 1 + i * 5;
            std::vector<RenderedNote> notes;

            for (int k = 0; k < 12; ++k)
                notes.push_back ({ k * 0.5 - (i == 1 ? 0.01 : 0.0), 40 + i * 12 + k % 5, 0.5 + (k % 3) * 0.125,
                                   (float) ((k * 37 + i * 11) % 128) / 127.0f });

            notes.push_back ({ 7.0, 90, 1.0 / 3.0 + 1.0e-9 });
            notes.push_back ({ 7.0 + 1.0 / 3.0, 90, 1.0 / 3.0 });
            renderNotes (track, notes);
        }

        songOfTheSelectedPattern (doc, 2);

        const auto bytes = mididragout::buildFile (mididragout::collectNotes (doc));
        return mididragout::writePrivately (folder, "file.mid", bytes);
    }

    // Every note-on is ended by a note-off of its key and channel at or after it,
    // and no note-off is left over: the file sounds as it was meant to.
    void expectEveryNoteEnded (const std::vector<FileEvent>& events)
    {
        std::map<std::pair<int, int>, int> sounding;

        for (const auto& e : events)
        {
            const auto key = std::make_pair (e.channel, e.note);

            if (e.kind == "on")
            {
                EXPECT_GT (e.velocity, 0) << e;
                EXPECT_EQ (sounding[key], 0) << "a note-on over a sounding note: " << e;
                ++sounding[key];
            }
            else if (e.kind == "off")
            {
                EXPECT_EQ (sounding[key], 1) << "a note-off without a note: " << e;
                sounding[key] = 0;
            }
        }

        for (const auto& [key, count] : sounding)
            EXPECT_EQ (count, 0) << "a note never ended: " << key.second;
    }
}

TEST (DragOutReaders, TheFrameworksReaderReadsBackWhatWasWritten)
{
    TempelloDocument doc (true);
    const auto file = writeVariedFile (doc, scratchFolder ("readers-framework").getChildFile ("private"));
    ASSERT_TRUE (file.existsAsFile());

    const auto events = readWithFramework (file);
    ASSERT_GT (events.size(), 100u);
    EXPECT_EQ (events.front().kind, "on") << "the shift put a note before the name";
    EXPECT_TRUE (std::is_sorted (events.begin(), events.end(),
                                 [] (const FileEvent& a, const FileEvent& b) { return a.tick < b.tick; }));
    expectEveryNoteEnded (events);

    // Every note that sounds is there once, with its channel, key and velocity.
    std::multiset<std::tuple<int, int, int>> written, rendered;

    for (const auto& e : events)
        if (e.kind == "on")
            written.insert ({ e.channel, e.note, e.velocity });

    for (const auto& n : mididragout::collectNotes (doc))
        if (n.velocity > 0)
            rendered.insert ({ n.channel, n.note, n.velocity });

    EXPECT_EQ (written, rendered);
    EXPECT_LT (written.size(), 2u * 3u * 14u) << "the velocity-0 notes of the file are left out";
}

TEST (DragOutReaders, MidicsvReadsTheSameEvents)
{
    const auto midicsv = findProgram ({ "/usr/bin/midicsv", "/usr/local/bin/midicsv" });

    if (midicsv == juce::File())
        GTEST_SKIP() << "midicsv is not installed (Debian package midicsv; scripts/setup.sh installs it)";

    TempelloDocument doc (true);
    const auto file = writeVariedFile (doc, scratchFolder ("readers-midicsv").getChildFile ("private"));
    ASSERT_TRUE (file.existsAsFile());

    juce::String csv;
    ASSERT_TRUE (runProgram ({ midicsv.getFullPathName(), file.getFullPathName() }, csv)) << csv;
    EXPECT_TRUE (csv.contains ("Header, 0, 1, 960"));

    const auto theirs = parseMidicsv (csv);
    EXPECT_EQ (theirs, readWithFramework (file));
    expectEveryNoteEnded (theirs);
}

TEST (DragOutReaders, MidoReadsTheSameEvents)
{
    const auto python = findProgram ({ "/usr/bin/python3" });
    juce::String probe;

    if (python == juce::File() || ! runProgram ({ python.getFullPathName(), "-c", "import mido" }, probe))
        GTEST_SKIP() << "python3-mido is not installed (Debian package python3-mido; scripts/setup.sh installs it)";

    TempelloDocument doc (true);
    const auto file = writeVariedFile (doc, scratchFolder ("readers-mido").getChildFile ("private"));
    ASSERT_TRUE (file.existsAsFile());

    // One line per event: tick, kind, channel from 1, note, velocity.
    const char* script =
        "import sys, mido\n"
        "f = mido.MidiFile(sys.argv[1])\n"
        "assert f.type == 0 and f.ticks_per_beat == 960 and len(f.tracks) == 1\n"
        "t = 0\n"
        "for m in f.tracks[0]:\n"
        "    t += m.time\n"
        "    if m.type == 'track_name': print(t, 'name:' + m.name, 0, 0, 0)\n"
        "    elif m.type in ('note_on', 'note_off'): print(t, m.type[5:], m.channel + 1, m.note, m.velocity)\n";

    juce::String output;
    ASSERT_TRUE (runProgram ({ python.getFullPathName(), "-c", script, file.getFullPathName() }, output)) << output;

    std::vector<FileEvent> theirs;
    for (const auto& line : juce::StringArray::fromLines (output.trim()))
    {
        const auto cells = juce::StringArray::fromTokens (line, " ", "");
        ASSERT_EQ (cells.size(), 5) << line;
        theirs.push_back ({ cells[0].getLargeIntValue(), cells[1], cells[2].getIntValue(), cells[3].getIntValue(),
                            cells[4].getIntValue() });
    }

    EXPECT_EQ (theirs, readWithFramework (file));
    expectEveryNoteEnded (theirs);
}

//==============================================================================
TEST (Pictures, MidiDragOutHandle)
{
    TempelloDocument doc (true);
    MidiDnDComponent handle (doc);
    handle.setSize (18, 18);

    const auto image = guitest::render (handle, "midi_dragout_handle", juce::Colour (0xff1f1f1f));

    // A cross-hair of white lines through the centre, two rings around it.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (9, 2), juce::Colours::white, 40));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (2, 9), juce::Colours::white, 40));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (9, 9), juce::Colours::white, 40));
    EXPECT_GT (guitest::countPixels (image, image.getBounds(), juce::Colours::white, 120), 40);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (1, 1), juce::Colour (0xff1f1f1f), 40)) << "outside the rings";
}
