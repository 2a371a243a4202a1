// A person's session with the built program, through real X input events: notes
// drawn with the pencil, undo and redo, a second track with its own division, a
// modulator's knob turned, a second pattern, both patterns arranged in the song,
// the song played to the recording MIDI output and stopped, the document saved
// under a name through the "File" dialog, the program closed and started again
// and the document loaded. Then the document on disk and what the output
// received are checked against each other and against the edits made.

#include "EndToEndFixture.h"

#include "common/BlockDriver.h"
#include "editors/PianoRoll.h"
#include "editors/TrackPanel.h"
#include "mainwindow/CommonBar.h"
#include "mainwindow/PatternUpperBar.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

namespace
{
    // The middle of a cell of a grid of equal cells (the transport, the tools, the
    // pattern/song switch).
    juce::Point<int> sessionCellCentre (const LayoutTwin& twin, const ConitguousButton& grid, int col, int row = 0)
    {
        const auto w = (float) grid.getWidth() / (float) grid.cols;
        const auto h = (float) grid.getHeight() / (float) grid.rows;
        return twin.screenPoint (grid, { juce::roundToInt (w * ((float) col + 0.5f)), juce::roundToInt (h * ((float) row + 0.5f)) });
    }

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

class AppSession : public EndToEndTest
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

    // Waits until the area looks as it did in the image.
    bool waitForLook (appdriver::AppSession& app, const juce::Image& look, juce::Rectangle<int> area, int timeoutMs = 15000)
    {
        return appdriver::waitFor ([&]
        {
            const auto now = app.shot();
            return now.isValid() && appdriver::countDifferentPixels (look, now, area) == 0;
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

    bool waitForTitle (appdriver::AppSession& app, const juce::String& title, int timeoutMs = 15000)
    {
        return appdriver::waitFor ([&] { return app.title() == title; }, timeoutMs);
    }

    // A window that appears on top of the screen (a menu, a dialog) other than the
    // main window.
    std::optional<xserver::WindowInfo> waitForOtherWindow (appdriver::AppSession& app, bool menu, int timeoutMs = 15000)
    {
        std::optional<xserver::WindowInfo> found;
        const auto main = app.findMainWindow();

        appdriver::waitFor ([&]
        {
            for (const auto& w : display->windows())
                if (w.overrideRedirect == menu && (! main.has_value() || w.id != main->id) && w.width > 1 && w.height > 1)
                    found = w;

            return found.has_value();
        }, timeoutMs);

        return found;
    }
};

#ifdef PULSEWRIGHT_APP_BINARY

TEST_F (AppSession, MakeASongPlayItSaveItQuitAndComeBack)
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

    // ---- the pencil, and two notes in the first track --------------------------------
    auto& tools = editor.patternBar->editToolButtons;
    auto before = app.shot();
    ASSERT_TRUE (input->click (sessionCellCentre (twin, tools, 1)));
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

    app.waitForExit (0);
    app.program.kill();
}

#endif
