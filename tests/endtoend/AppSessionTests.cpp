// A person's session with the built program, through real X input events: notes
// drawn with the pencil, undo and redo, a second track with its own division, a
// modulator's knob turned, a second pattern, both patterns arranged in the song,
// the song played to the recording MIDI output and stopped, the document saved
// under a name through the "File" dialog, the program closed and started again
// and the document loaded. Then the document on disk and what the output
// received are checked against each other and against the edits made.

#include "EndToEndFixture.h"

#include "common/AppSteps.h"
#include "common/BlockDriver.h"
#include "editors/PatternSelector.h"
#include "editors/PatternStripEdits.h"
#include "editors/PatternThumbnail.h"
#include "editors/PianoRoll.h"
#include "editors/SongEdits.h"
#include "editors/SongGeometry.h"
#include "editors/SongStructureView.h"
#include "editors/SongView.h"
#include "editors/TrackPanel.h"
#include "engine/ModulatorBase.h"
#include "mainwindow/CommonBar.h"
#include "mainwindow/PatternUpperBar.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"
#include "mainwindow/UpperBarButtons.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "moduleditors/PluginButton.h"
#include "moduleditors/PluginWindow.h"

#include <map>

namespace
{
    // One line of what the recording output received.
    struct SessionRecordedMessage
    {
        double dueMs = 0.0;
        juce::MidiMessage message;
    };

    std::vector<SessionRecordedMessage> readSessionRecord (const juce::File& file)
    {
        std::vector<SessionRecordedMessage> messages;

        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            auto parts = juce::StringArray::fromTokens (line.trim(), " ", {});

            if (parts.size() < 2 || line.startsWith ("#"))
                continue;

            juce::uint8 bytes[3] {};
            int n = 0;

            for (int i = 1; i < parts.size() && n < 3; ++i)
                bytes[n++] = (juce::uint8) parts[i].getHexValue32();

            messages.push_back ({ parts[0].getDoubleValue(), juce::MidiMessage (bytes, n) });
        }

        return messages;
    }
}

class EndToEndSession : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        picturePrefix = "e2e_session";
    }

    // The pointer leaves the window, so that no hover look stays in the pictures.
    void parkPointer()
    {
        input->moveTo ({ 2, 2 });
    }

    // Waits until the window's look inside the area (window coordinates) differs
    // from the image taken before.
    bool waitForChange (appdriver::AppSession& app, const juce::Image& before, juce::Rectangle<int> area,
                        int minimumPixels = 1, int timeoutMs = 15000)
    {
        return appdriver::waitFor ([&]
        {
            const auto now = app.shot();
            return now.isValid() && appdriver::countDifferentPixels (before, now, area) >= minimumPixels;
        }, timeoutMs);
    }

    // Whether a note is drawn in the cell: notes are light on the dark grid. The
    // cell's edges are left out (grid lines, the frame of a selected note).
    static bool noteShown (const juce::Image& shot, juce::Rectangle<int> cell)
    {
        const auto inner = cell.reduced (3).getIntersection (shot.getBounds());
        int light = 0;

        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
                if (shot.getPixelAt (x, y).getPerceivedBrightness() > 0.4f)
                    ++light;

        return inner.getWidth() * inner.getHeight() > 0 && light * 2 > inner.getWidth() * inner.getHeight();
    }

    bool waitForNote (appdriver::AppSession& app, juce::Rectangle<int> cell, bool shown, int timeoutMs = 15000)
    {
        return appdriver::waitFor ([&]
        {
            const auto now = app.shot();
            return now.isValid() && noteShown (now, cell) == shown;
        }, timeoutMs);
    }

    // The twin takes the same click as the program, on the component that got it.
    static void mirrorClick (juce::Component& target, LayoutTwin& twin, juce::Point<int> screen)
    {
        const auto local = target.getLocalPoint (&twin.editor(), screen - twin.getWindowBounds().getPosition());
        guitest::click (target, (float) local.x, (float) local.y);
        twin.settle();
    }

    // Opens a list box of the program with a click, moves to the item with that id
    // with the arrow keys (the list opens on the chosen item, or above the first
    // when none is chosen) and takes it with Return; the twin's box takes the same
    // item, as the user's choice.
    void chooseFromList (appdriver::AppSession& app, LayoutTwin& twin, juce::ComboBox& box, int itemId)
    {
        const auto area = twin.windowBounds (box);
        const auto before = app.waitForStillImage();

        ASSERT_TRUE (input->click (twin.screenCentre (box)));
        const auto menu = appsteps::waitForOtherWindow (*display, app, true);
        ASSERT_TRUE (menu.has_value()) << "the list of " << box.getName() << " opened";

        picture (display->capture (app.getBounds().getUnion ({ menu->x, menu->y, menu->width, menu->height })),
                 box.getName().isNotEmpty() ? "list_" + box.getName() : juce::String ("list"));

        const auto current = box.getSelectedItemIndex();
        const auto target = box.indexOfItemId (itemId);
        ASSERT_GE (target, 0);

        for (int i = current; i < target; ++i)
            ASSERT_TRUE (input->press ("Down"));

        for (int i = target; i < current; ++i)
            ASSERT_TRUE (input->press ("Up"));

        ASSERT_TRUE (input->press ("Return"));
        parkPointer();

        ASSERT_TRUE (appsteps::waitForWindowGone (*display, menu->id)) << "the list closed";

        ASSERT_TRUE (waitForChange (app, before, area)) << "the box shows its new item";

        box.setSelectedId (itemId, juce::sendNotificationSync);
        twin.settle();
    }

    // Every note-on is followed by a note-off of its note and channel.
    static bool everyNoteEnded (const std::vector<SessionRecordedMessage>& messages)
    {
        std::map<int, int> sounding;

        for (const auto& m : messages)
        {
            const auto key = m.message.getChannel() * 128 + m.message.getNoteNumber();

            if (m.message.isNoteOn())
                ++sounding[key];
            else if (m.message.isNoteOff() && sounding[key] > 0)
                --sounding[key];
        }

        for (const auto& [key, count] : sounding)
            if (count != 0)
                return false;

        return ! messages.empty();
    }

    static juce::File findDocument (const juce::File& home, const juce::String& name)
    {
        for (const auto& f : home.findChildFiles (juce::File::findFiles, true, name + ".sng"))
            return f;

        return {};
    }

    // The "File" dialog: the name typed into its name field, then the button.
    void useFileDialog (appdriver::AppSession& app, LayoutTwin& twin, const juce::String& name, const juce::String& buttonText)
    {
        juce::String problem;
        const auto used = appsteps::useFileDialog (*display, *input, app, twin, name, buttonText, problem,
                                                   [this, buttonText] (const juce::Image& shot)
                                                   {
                                                       picture (shot, "file_dialog_" + buttonText.toLowerCase());
                                                   });
        ASSERT_TRUE (used) << problem;
    }

    static GenericModulator* findModulator (Track& track, const juce::String& id)
    {
        for (auto& m : track.modulators)
            if (m->getModulatorID() == id)
                return m.get();

        return nullptr;
    }

    // The edits of the session, as the saved document holds them.
    void checkStoredEdits (TempelloDocument& stored)
    {
        ASSERT_FALSE (stored.patterns.empty());
        auto& first = *stored.patterns.front();
        ASSERT_EQ (first.tracks.size(), 2u) << "the added track was saved";

        auto& one = *first.tracks[0];
        auto& two = *first.tracks[1];

        for (const auto& [step, note] : std::vector<std::pair<int, int>> { { 0, 36 }, { 8, 36 }, { 16, 36 }, { 24, 36 }, { 4, 38 }, { 12, 35 } })
            EXPECT_TRUE (one.grid[(size_t) step][(size_t) note].exists) << "note " << note << " at step " << step;

        EXPECT_EQ (two.subdiv, 3);
        EXPECT_EQ (two.midiOutChannel.load(), 2);
        EXPECT_TRUE (two.grid[1][36].exists);
        EXPECT_EQ (one.midiOutID, "pulsewright-recorder");
        EXPECT_EQ (two.midiOutID, "pulsewright-recorder");

        auto* shift = findModulator (one, "ShiftModulator");
        ASSERT_NE (shift, nullptr);
        EXPECT_GT (shift->getIntensities()[0], 0.05f) << "the knob turned the shift up";

        // The second pattern, and the song of the two.
        ASSERT_EQ (stored.patterns.size(), 2u);
        auto& secondPattern = *stored.patterns[1];
        ASSERT_EQ (secondPattern.tracks.size(), 1u);
        EXPECT_EQ (secondPattern.tracks[0]->midiOutChannel.load(), 3);
        EXPECT_EQ (secondPattern.tracks[0]->midiOutID, "pulsewright-recorder");

        std::vector<juce::String> arranged;
        for (const auto& entry : stored.song->entries)
            arranged.push_back (entry.pattern->uuid);

        EXPECT_EQ (arranged, (std::vector<juce::String> { first.uuid, secondPattern.uuid }));
        EXPECT_FALSE (stored.patternMode.load()) << "saved in song view";
    }

    // What the output received after Play against the saved document: the tempo
    // spaces the notes, the shift moves the first track's, and the document's own
    // block rendering of the same run gives every message at the same time.
    void checkPlayedAgainstDocument (const std::vector<SessionRecordedMessage>& played, TempelloDocument& stored)
    {
        EXPECT_TRUE (everyNoteEnded (played));

        const auto bpm = stored.bpm.load();
        const auto msPerBeat = 60000.0 / bpm;
        auto& one = *stored.patterns.front()->tracks[0];
        const auto shiftBeats = 0.25 * (double) findModulator (one, "ShiftModulator")->getIntensities()[0];

        std::vector<SessionRecordedMessage> ons;
        for (const auto& m : played)
            if (m.message.isNoteOn())
                ons.push_back (m);

        ASSERT_GE (ons.size(), 8u);

        // The first track's note 36 sounds every two beats, shifted with the rest of
        // its notes; the second track's note at a third of a beat is not shifted.
        std::vector<double> track1Kicks, track2Notes;
        for (const auto& m : ons)
        {
            if (m.message.getChannel() == 1 && m.message.getNoteNumber() == 36)
                track1Kicks.push_back (m.dueMs);
            if (m.message.getChannel() == 2)
                track2Notes.push_back (m.dueMs);
        }

        std::vector<double> secondPatternNotes;
        for (const auto& m : ons)
            if (m.message.getChannel() == 3)
                secondPatternNotes.push_back (m.dueMs);

        ASSERT_GE (track1Kicks.size(), 4u);
        ASSERT_GE (track2Notes.size(), 1u);
        ASSERT_GE (secondPatternNotes.size(), 2u);

        for (size_t i = 1; i < 4; ++i)
            EXPECT_NEAR (track1Kicks[i] - track1Kicks[i - 1], 2.0 * msPerBeat, 0.05) << "at " << bpm << " bpm";

        EXPECT_NEAR (track1Kicks[0] - track2Notes[0], (shiftBeats - 1.0 / 3.0) * msPerBeat, 0.05)
            << "the first track's notes are shifted by " << shiftBeats << " beats";

        // The song goes on with the second pattern at beat 8, unshifted.
        EXPECT_NEAR (secondPatternNotes[0] - track1Kicks[0], (8.0 - shiftBeats) * msPerBeat, 0.05);
        EXPECT_NEAR (secondPatternNotes[1] - secondPatternNotes[0], 2.0 * msPerBeat, 0.05);

        // The same run rendered by the document itself, block by block.
        for (auto& pattern : stored.patterns)
            for (auto& track : pattern->tracks)
                track->outputDevice.store (testsupport::fakeOutput (0));

        testsupport::BlockDriver driver (stored);
        driver.play (0.0);
        const auto span = played.back().dueMs - played.front().dueMs;
        driver.runBlocks ((int) (span / 100.0) + 20);

        std::vector<testsupport::DrivenMessage> expectedOns;
        for (const auto& m : driver.messages)
            if (m.message.isNoteOn())
                expectedOns.push_back (m);

        ASSERT_GE (expectedOns.size(), ons.size());
        const auto offset = ons.front().dueMs - (double) expectedOns.front().sample / 48.0;

        for (size_t i = 0; i < ons.size(); ++i)
        {
            const auto& got = ons[i];
            const auto& want = expectedOns[i];
            EXPECT_NEAR (got.dueMs - offset, (double) want.sample / 48.0, 0.05) << "note-on " << i;
            EXPECT_EQ (got.message.getNoteNumber(), want.message.getNoteNumber()) << "note-on " << i;
            EXPECT_EQ (got.message.getChannel(), want.message.getChannel()) << "note-on " << i;
            EXPECT_EQ (got.message.getVelocity(), want.message.getVelocity()) << "note-on " << i;
        }
    }

    bool waitForTitleEnding (appdriver::AppSession& app, const juce::String& ending, int timeoutMs = 15000)
    {
        return appdriver::waitFor ([&]
        {
            const auto title = app.title();
            return title.startsWith ("Pulsewright - ") && title.endsWith (ending);
        }, timeoutMs);
    }
};

#ifdef PULSEWRIGHT_APP_BINARY

TEST_F (EndToEndSession, MakeASongPlayItSaveItQuitAndComeBack)
{
    const auto binary = appBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const auto home = work.getChildFile ("home");
    const auto firstRecord = work.getChildFile ("first-run-midi.txt");

    appdriver::AppSession app (*display, binary, home);
    app.recordFile = firstRecord;

    juce::String why;
    ASSERT_TRUE (app.start (20000, why)) << why;
    EXPECT_EQ (app.title(), "Pulsewright - [Unnamed]");

    LayoutTwin twin (app.getBounds());
    auto& editor = twin.editor();
    auto& doc = twin.document();
    picture (app.shot(), "started");
    juce::Image before;

    // ---- the pencil, and two notes in the first track --------------------------------
    auto& tools = editor.patternBar->editToolButtons;
    before = app.shot();
    ASSERT_TRUE (input->click (appsteps::cellCentre (twin, tools, 1)));
    ASSERT_TRUE (waitForChange (app, before, twin.windowBounds (tools))) << "the pencil tool was chosen";
    doc.editTool = 1;
    parkPointer();

    struct DrawnNote { int note, step; };
    const DrawnNote drawn[] = { { 38, 4 }, { 35, 12 } };

    for (const auto& n : drawn)
    {
        const auto cell = twin.noteCell (0, n.note, n.step);
        const auto area = twin.noteCellBoundsInWindow (0, n.note, n.step);
        ASSERT_TRUE (cell.has_value() && area.has_value()) << "note " << n.note << " at step " << n.step << " is in view";

        ASSERT_TRUE (input->click (*cell));
        parkPointer();
        ASSERT_TRUE (waitForNote (app, *area, true)) << "a note appeared at note " << n.note << ", step " << n.step;
        mirrorClick (*twin.trackPanel (0)->pianoRoll, twin, *cell);
    }

    picture (app.waitForStillImage(), "two_notes_drawn");

    // ---- undo (the key) and redo (the button) ---------------------------------------
    // Undo rebuilds the track, and its piano roll centres its notes anew: the twin
    // follows, so the cell is looked for where the program now shows it.
    ASSERT_TRUE (input->press ("ctrl+z", app.getWindowId()));
    doc.actionManager.undo();
    twin.settle();
    auto lastArea = twin.noteCellBoundsInWindow (0, drawn[1].note, drawn[1].step);
    ASSERT_TRUE (lastArea.has_value());
    ASSERT_TRUE (waitForNote (app, *lastArea, false)) << "undo took the last note away";
    picture (app.waitForStillImage(), "undone");

    ASSERT_TRUE (input->click (twin.screenCentre (*editor.commonBar->redoButton)));
    parkPointer();
    doc.actionManager.redo();
    twin.settle();
    lastArea = twin.noteCellBoundsInWindow (0, drawn[1].note, drawn[1].step);
    ASSERT_TRUE (lastArea.has_value());
    ASSERT_TRUE (waitForNote (app, *lastArea, true)) << "redo brought it back";
    picture (app.waitForStillImage(), "redone");

    // ---- a second track, three steps a beat, on channel 2, with a note -----------------
    before = app.waitForStillImage();
    ASSERT_TRUE (input->click (twin.screenCentre (*editor.patternBar->addButton)));
    parkPointer();
    editor.patternBar->addTrack();
    twin.settle();
    ASSERT_NE (twin.trackPanel (1), nullptr);
    ASSERT_TRUE (waitForChange (app, before, twin.windowBounds (*twin.trackPanel (1)), 200)) << "a second track panel appeared";
    picture (app.waitForStillImage(), "track_added");

    chooseFromList (app, twin, *twin.trackPanel (1)->divisionChooser, 3);
    chooseFromList (app, twin, *twin.trackPanel (1)->channelChooser, 2);
    picture (app.waitForStillImage(), "division_and_channel");

    {
        const auto cell = twin.noteCell (1, 36, 1);
        const auto area = twin.noteCellBoundsInWindow (1, 36, 1);
        ASSERT_TRUE (cell.has_value() && area.has_value()) << "the second track's cell is in view";
        ASSERT_TRUE (input->click (*cell));
        parkPointer();
        ASSERT_TRUE (waitForNote (app, *area, true)) << "a note appeared in the second track";
        mirrorClick (*twin.trackPanel (1)->pianoRoll, twin, *cell);
    }

    // ---- the first track's shift modulator: its window, and its knob turned ---------
    {
        auto& panel = *twin.trackPanel (0);
        PluginButton* shiftButton = nullptr;

        for (auto* b : panel.modulatorButtons)
            if (b->getButtonText() == "Shift")
                shiftButton = b;

        ASSERT_NE (shiftButton, nullptr);

        // The label, right of the power square, opens the window at the click.
        const juce::Point<int> onLabel (shiftButton->getWidth() * 3 / 4, shiftButton->getHeight() / 2);
        before = app.waitForStillImage();
        ASSERT_TRUE (input->click (twin.screenPoint (*shiftButton, onLabel)));
        shiftButton->onOpenEditor (guitest::mouseAt (*shiftButton, (float) onLabel.x, (float) onLabel.y));
        twin.settle();

        PluginWindow* window = nullptr;
        for (auto* w : panel.editorWindows)
            if (w->isVisible())
                window = w;

        ASSERT_NE (window, nullptr);
        auto* knob = appsteps::findDescendant<juce::Slider> (*window);
        ASSERT_NE (knob, nullptr);
        ASSERT_TRUE (waitForChange (app, before, twin.windowBounds (*window), 1000)) << "the shift window opened";
        picture (app.waitForStillImage(), "shift_window");

        const auto buttonArea = twin.windowBounds (*shiftButton);
        before = app.waitForStillImage();
        const auto knobCentre = twin.screenCentre (*knob);
        ASSERT_TRUE (input->drag (knobCentre, knobCentre - juce::Point<int> (0, 60), 12));
        ASSERT_TRUE (waitForChange (app, before, buttonArea)) << "the button shows the new intensity";
        picture (app.waitForStillImage(), "shift_turned");

        // Its close button hides it again.
        before = app.waitForStillImage();
        ASSERT_NE (window->getCloseButton(), nullptr);
        ASSERT_TRUE (input->click (twin.screenCentre (*window->getCloseButton())));
        parkPointer();
        ASSERT_TRUE (waitForChange (app, before, twin.windowBounds (*window), 1000)) << "the shift window closed";
        window->setVisible (false);
        twin.settle();
    }

    // ---- both tracks to the recording output, through their output lists ---------------
    for (int t = 0; t < 2; ++t)
        chooseFromList (app, twin, *twin.trackPanel (t)->outputDeviceChooser, 1);

    picture (app.waitForStillImage(), "outputs_chosen");

    // ---- a second pattern, on the recording output too, channel 3 -----------------------
    auto& strip = *editor.patternStrip;
    before = app.waitForStillImage();
    ASSERT_TRUE (input->click (twin.screenCentre (strip.additionTile)));
    parkPointer();
    patternstrip::appendNewPattern (doc);
    twin.settle();
    ASSERT_EQ (strip.thumbnails.size(), 2u);
    ASSERT_TRUE (waitForChange (app, before, twin.windowBounds (*strip.thumbnails[1]), 100)) << "a second pattern tile appeared";
    picture (app.waitForStillImage(), "pattern_added");

    ASSERT_NE (twin.trackPanel (0), nullptr);
    chooseFromList (app, twin, *twin.trackPanel (0)->outputDeviceChooser, 1);
    chooseFromList (app, twin, *twin.trackPanel (0)->channelChooser, 3);

    // ---- song view, and both patterns dragged from their tiles into the song ----------
    before = app.waitForStillImage();
    ASSERT_TRUE (input->click (appsteps::cellCentre (twin, editor.upperBar->modeButton, 1)));
    parkPointer();
    editor.upperBar->modeButton.clickCell (1, 0);
    twin.settle();
    ASSERT_TRUE (editor.songView->isVisible());
    auto& lane = *editor.songView->structureView;
    ASSERT_TRUE (waitForChange (app, before, twin.windowBounds (lane), 500)) << "the song view opened";
    picture (app.waitForStillImage(), "song_view");

    for (size_t i = 0; i < 2; ++i)
    {
        // Dropped right of every block, the pattern goes to the song's end.
        const auto end = songgeometry::originX (lane.scrollStart())
                       + (int) (doc.song->totalLength * lane.pixelsPerBeat()) + 30;
        const auto target = twin.screenPoint (lane, { end, songgeometry::rulerHeight + (lane.getHeight() - songgeometry::rulerHeight) / 2 });

        before = app.waitForStillImage();
        ASSERT_TRUE (input->drag (twin.screenCentre (*strip.thumbnails[i]), target, 15));
        parkPointer();
        songedits::dropPattern (doc, doc.patterns[i]->uuid, -1);
        twin.settle();
        ASSERT_TRUE (waitForChange (app, before, twin.windowBounds (lane), 50)) << "pattern " << (i + 1) << " went into the song";
    }

    picture (app.waitForStillImage(), "song_arranged");

    // ---- play, let it play a whole loop and the start of the next, stop ---------------
    const auto linesBeforePlay = readSessionRecord (firstRecord).size();
    auto& transport = *editor.upperBar->playControlButtons;

    before = app.waitForStillImage();
    ASSERT_TRUE (input->click (appsteps::cellCentre (twin, transport, PlayControlButtons::playCell)));
    parkPointer();

    // The first pattern lasts eight beats, 6 s at 80 bpm; playing is over once the
    // second pattern's track (channel 3) has sounded twice.
    ASSERT_TRUE (appdriver::waitFor ([&]
    {
        const auto all = readSessionRecord (firstRecord);
        int secondPatternNotes = 0;

        for (size_t i = linesBeforePlay; i < all.size(); ++i)
            if (all[i].message.isNoteOn() && all[i].message.getChannel() == 3)
                ++secondPatternNotes;

        return secondPatternNotes >= 2;
    }, 60000)) << "the song played into its second pattern";

    picture (app.shot(), "playing");

    ASSERT_TRUE (input->click (appsteps::cellCentre (twin, transport, PlayControlButtons::stopCell)));
    parkPointer();

    // Stopping ends every sounding note: each note-on gets its note-off.
    ASSERT_TRUE (appdriver::waitFor ([&]
    {
        const auto all = readSessionRecord (firstRecord);
        return everyNoteEnded ({ all.begin() + (std::ptrdiff_t) linesBeforePlay, all.end() });
    }, 15000)) << "every note that sounded was ended";

    picture (app.waitForStillImage(), "stopped");

    // ---- save under a name through the "File" dialog ----------------------------------
    const juce::String songName ("groove-session");
    before = app.waitForStillImage();
    ASSERT_TRUE (input->click (twin.screenCentre (editor.upperBar->fileNameButton)));
    useFileDialog (app, twin, songName, "Save");
    // The title holds the document's full path.
    ASSERT_TRUE (waitForTitleEnding (app, "/" + songName + ".sng")) << app.title();
    picture (app.waitForStillImage(), "saved");

    const auto saved = findDocument (home, songName);
    ASSERT_TRUE (saved.existsAsFile()) << "the document was saved as " << songName << ".sng";
    EXPECT_EQ (app.title(), "Pulsewright - " + saved.getFullPathName());

    // ---- close the window: a saved document quits at once ------------------------------
    ASSERT_TRUE (app.requestClose());
    ASSERT_TRUE (app.waitForExit (30000)) << "the program ended after its window was closed";
    EXPECT_TRUE (app.program.exitedWithCodeZero()) << app.program.describeExit();
    expectQuietConsole (app.console());

    // ---- start again and load the document -------------------------------------------
    const auto secondRecord = work.getChildFile ("second-run-midi.txt");
    appdriver::AppSession again (*display, binary, home);
    again.recordFile = secondRecord;
    again.consoleFile = work.getChildFile ("second-run-console.txt");
    ASSERT_TRUE (again.start (60000, why)) << why;
    EXPECT_EQ (again.title(), "Pulsewright - [Unnamed]");

    LayoutTwin secondTwin (again.getBounds());
    ASSERT_TRUE (input->click (secondTwin.screenCentre (secondTwin.editor().upperBar->fileNameButton)));
    useFileDialog (again, secondTwin, songName, "Load");
    ASSERT_TRUE (waitForTitleEnding (again, "/" + songName + ".sng")) << again.title();

    ASSERT_TRUE (secondTwin.document().loadFromFile (saved.getFullPathName()));
    secondTwin.settle();
    const auto reloaded = again.waitForStillImage();
    picture (reloaded, "loaded");

    // Every note of the shown pattern is where the document says.
    {
        const auto& shown = *secondTwin.document().selectedPattern;
        int checked = 0;

        for (size_t t = 0; t < shown.tracks.size(); ++t)
        {
            const auto& track = *shown.tracks[t];

            for (int step = 0; step < (int) track.grid.size(); ++step)
            {
                for (int note = 0; note < Track::numNoteNumbers; ++note)
                {
                    const auto& cellEvent = track.grid[(size_t) step][(size_t) note];

                    if (! cellEvent.exists)
                        continue;

                    if (const auto cell = secondTwin.noteCellBoundsInWindow ((int) t, note, step + cellEvent.modShift))
                    {
                        EXPECT_TRUE (noteShown (reloaded, *cell)) << "track " << t << " note " << note << " step " << step;
                        ++checked;
                    }
                }
            }
        }

        EXPECT_GE (checked, 6) << "the drawn notes and the first track's own that are in view";
    }

    ASSERT_TRUE (again.requestClose());
    ASSERT_TRUE (again.waitForExit (30000));
    EXPECT_TRUE (again.program.exitedWithCodeZero()) << again.program.describeExit();
    expectQuietConsole (again.console());

    // ---- the document on disk holds every edit -----------------------------------------
    TempelloDocument stored (false);
    ASSERT_TRUE (stored.loadFromFile (saved.getFullPathName()));
    checkStoredEdits (stored);

    // ---- and what the output received is what the document plays -----------------------
    const auto all = readSessionRecord (firstRecord);
    const std::vector<SessionRecordedMessage> played (all.begin() + (std::ptrdiff_t) linesBeforePlay, all.end());
    checkPlayedAgainstDocument (played, stored);
}

#else

TEST_F (EndToEndSession, MakeASongPlayItSaveItQuitAndComeBack)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
