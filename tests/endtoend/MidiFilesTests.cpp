// MIDI files in and out of the built program through the platform's drag and
// drop, between it and another program on the same display: a file dragged from
// that program onto the window becomes a track (through the import options
// dialog), and that track dragged out by the upper bar's handle arrives there as
// a file that reads back with the same notes.

#include "EndToEndFixture.h"

#include "common/AppSteps.h"

#include "editors/TrackPanel.h"
#include "mainwindow/MidiDnDComponent.h"
#include "mainwindow/MidiImport.h"
#include "mainwindow/MidiImportOptionView.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

namespace
{
    // Key, start and length in ticks at 960 a beat, velocity byte.
    struct FileNote
    {
        int key;
        int start;
        int length;
        int velocity;

        bool operator== (const FileNote& other) const
        {
            return key == other.key && start == other.start && length == other.length && velocity == other.velocity;
        }
    };

    std::vector<FileNote> notesOfMidiFile (const juce::File& file, int& format, int& ticksPerBeat)
    {
        std::vector<FileNote> notes;
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        int fileType = 0;

        if (! in.openedOk() || ! midi.readFrom (in, true, &fileType))
            return notes;

        format = fileType;
        ticksPerBeat = midi.getTimeFormat();

        for (int t = 0; t < midi.getNumTracks(); ++t)
        {
            juce::MidiMessageSequence sequence (*midi.getTrack (t));
            sequence.updateMatchedPairs();

            for (const auto* event : sequence)
                if (event->message.isNoteOn() && event->noteOffObject != nullptr)
                    notes.push_back ({ event->message.getNoteNumber(), (int) event->message.getTimeStamp(),
                                       (int) (event->noteOffObject->message.getTimeStamp() - event->message.getTimeStamp()),
                                       event->message.getVelocity() });
        }

        std::sort (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.start < b.start; });
        return notes;
    }

    const std::vector<FileNote> riffNotes { { 60, 0, 480, 100 }, { 62, 960, 480, 90 }, { 67, 1920, 960, 80 } };
}

class EndToEndMidiFiles : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        picturePrefix = "e2e_midi";
    }

    std::optional<xserver::WindowInfo> waitForNamedWindow (appdriver::Program& program, const juce::String& name,
                                                           int minimumWidth = 50)
    {
        return appdriver::waitForWindowInPlace (program, [&]
        {
            std::optional<xserver::WindowInfo> found;

            for (const auto& w : display->windows())
                if (! w.overrideRedirect && juce::String (w.name) == name && w.width >= minimumWidth)
                    found = w;

            return found;
        });
    }

    // A drag between two programs through the platform's drag and drop: press,
    // move over, hover a moment, let go. The program that offers the file drops
    // it only if the other one has said it takes it by the time the release
    // arrives; a busy program (as on a loaded machine) answers late, and a hand
    // that lets go at once ends the drag without a drop. So the hand hovers until
    // both programs have settled, and, as a person would, drags again when
    // nothing came of it.
    bool dragBetweenPrograms (juce::Point<int> from, juce::Point<int> to, const std::vector<pid_t>& programs,
                              const std::function<bool()>& arrived)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (! input->pressAt (from) || ! input->moveInSteps (from, to, 20))
                return false;

            for (int wiggle = 0; wiggle < 4; ++wiggle)
            {
                input->moveInSteps (to, to + juce::Point<int> (6, 3), 3);
                input->moveInSteps (to + juce::Point<int> (6, 3), to, 3);

                for (auto pid : programs)
                    appdriver::waitUntilSettled (pid, 3000);
            }

            if (! input->release())
                return false;

            if (appdriver::waitFor (arrived, 10000))
            {
                input->moveTo ({ 2, 2 });
                return true;
            }
        }

        input->moveTo ({ 2, 2 });
        return false;
    }

    static void writeRiff (const juce::File& file)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, "Riff"));

        for (const auto& n : riffNotes)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) n.velocity), n.start);
            track.addEvent (juce::MidiMessage::noteOff (1, n.key), n.start + n.length);
        }

        writeMidiFileOfOneTrack (file, track);
    }
};

#if defined (PULSEWRIGHT_APP_BINARY) && defined (PULSEWRIGHT_TEST_HOST)

TEST_F (EndToEndMidiFiles, AFileDroppedOnTheWindowBecomesATrackThatDragsOutAsTheSameNotes)
{
    const auto binary = appBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const auto riff = work.getChildFile ("riff.mid");
    const auto droppedList = work.getChildFile ("dropped.txt");
    writeRiff (riff);

    // The other program: a file to drag from, a place to drop files on.
    appdriver::Program files;
    ASSERT_TRUE (files.start ({ PULSEWRIGHT_TEST_HOST, "--files", riff.getFullPathName(), droppedList.getFullPathName() },
                              display->environment(), work.getChildFile ("files-console.txt")));
    const auto filesWindow = waitForNamedWindow (files, "Test Files", 400);
    ASSERT_TRUE (filesWindow.has_value()) << "the files window opened";

    const juce::Rectangle<int> filesArea (filesWindow->x, filesWindow->y, filesWindow->width, filesWindow->height);
    const juce::Point<int> dragFrom (filesArea.getX() + filesArea.getWidth() / 4, filesArea.getCentreY());
    const juce::Point<int> dropOn (filesArea.getX() + filesArea.getWidth() * 3 / 4, filesArea.getCentreY());

    appdriver::AppSession app (*display, binary, work.getChildFile ("home"));
    juce::String why;
    ASSERT_TRUE (app.start (60000, why)) << why;

    LayoutTwin twin (app.getBounds());
    auto& editor = twin.editor();
    auto& doc = twin.document();
    const auto screen = [&] { return display->capture (app.getBounds().getUnion (filesArea)); };
    picture (screen(), "started");

    // ---- the file dropped on the window, imported through the options dialog ----------
    // Both programs are done starting up, as they are by the time a person has
    // found the file to drag.
    auto before = app.waitForStillImage();
    ASSERT_TRUE (app.waitUntilSettled());
    ASSERT_TRUE (appdriver::waitUntilSettled (files.getPid()));

    const auto findDialog = [this]
    {
        for (const auto& w : display->windows())
            if (! w.overrideRedirect && juce::String (w.name) == "MIDI file import option")
                return std::optional<xserver::WindowInfo> (w);

        return std::optional<xserver::WindowInfo>();
    };

    ASSERT_TRUE (dragBetweenPrograms (dragFrom, twin.screenCentre (*editor.trackViewport),
                                      { app.program.getPid(), files.getPid() },
                                      [&] { return findDialog().has_value(); }))
        << "the import options came up for the dropped file";

    const auto dialog = findDialog();
    ASSERT_TRUE (dialog.has_value());

    // The dialog has the platform's title bar, which no window manager draws
    // here: its content fills the window.
    MidiImportOptionView options (doc);
    options.setSize (dialog->width, dialog->height);
    const auto importAt = juce::Point<int> (dialog->x, dialog->y) + options.importButton.getBounds().getCentre();

    appdriver::waitFor ([&]
    {
        const auto a = display->capture ({ dialog->x, dialog->y, dialog->width, dialog->height });
        juce::Thread::sleep (30);
        return appdriver::imagesEqual (a, display->capture ({ dialog->x, dialog->y, dialog->width, dialog->height }));
    }, 10000);
    picture (display->capture (app.getBounds().getUnion ({ dialog->x, dialog->y, dialog->width, dialog->height })), "import_options");

    ASSERT_TRUE (input->click (importAt));
    input->moveTo ({ 2, 2 });
    ASSERT_TRUE (appsteps::waitForWindowGone (*display, dialog->id)) << "the dialog closed";

    EXPECT_EQ (midiimport::importFiles (doc, { riff }), 1);
    twin.settle();
    ASSERT_NE (twin.trackPanel (1), nullptr) << "the twin has the imported track too";
    ASSERT_TRUE (appdriver::waitFor ([&]
    {
        return appdriver::countDifferentPixels (before, app.shot(), twin.windowBounds (*twin.trackPanel (1))) > 500;
    }, 15000)) << "the imported track's panel appeared";
    picture (screen(), "imported");

    // ---- the imported track alone selected, then dragged out by the handle -------------
    auto& panel = *twin.trackPanel (1);
    const auto bare = spotOfItsOwn (panel, 2, panel.getHeaderWidth());

    ASSERT_TRUE (bare.has_value());
    ASSERT_TRUE (input->click (twin.screenPoint (panel, *bare)));
    panel.pattern->selectTrack (panel.track.get(), false, false);
    twin.settle();

    const auto& tracks = doc.selectedPattern->tracks;
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_FALSE (tracks[0]->selected);
    EXPECT_TRUE (tracks[1]->selected);

    ASSERT_TRUE (dragBetweenPrograms (twin.screenCentre (*editor.upperBar->midiDnDComponent), dropOn,
                                      { app.program.getPid(), files.getPid() },
                                      [&] { return droppedList.loadFileAsString().trim().isNotEmpty(); }))
        << "the dragged file arrived in the other program";
    picture (screen(), "dragged_out");

    const auto dropped = juce::StringArray::fromLines (droppedList.loadFileAsString().trim());
    ASSERT_EQ (dropped.size(), 1);
    const juce::File draggedFile (dropped[0]);
    EXPECT_EQ (draggedFile.getFileName(), "file.mid");

    int format = -1, ticksPerBeat = 0;
    const auto notes = notesOfMidiFile (draggedFile, format, ticksPerBeat);
    EXPECT_EQ (format, 0);
    EXPECT_EQ (ticksPerBeat, 960);
    EXPECT_EQ (notes, riffNotes) << "the track's notes, and only them, came back";

    // ---- the other program closes with its window ----------------------------------------
    ASSERT_TRUE (display->requestClose (filesWindow->id));
    ASSERT_TRUE (files.waitForExit (30000));
    EXPECT_TRUE (files.exitedWithCodeZero()) << files.describeExit();

    for (const auto& line : juce::StringArray::fromLines (app.console()))
    {
        EXPECT_FALSE (line.contains ("X returned")) << line;
        EXPECT_FALSE (line.contains ("JUCE Assertion")) << line;
    }
}

#else

TEST_F (EndToEndMidiFiles, AFileDroppedOnTheWindowBecomesATrackThatDragsOutAsTheSameNotes)
{
    GTEST_SKIP() << "the program or the test host is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
