// A window of the program that closes while the pointer rests leaves nothing of
// its picture on the editor: in the app the track-colour dialog after "OK", the
// "File" dialog after "Save" and "Load", the chooser of the upper bar's import
// button after "Open" and the import options after "Import"; in the plug-in's
// editor, shown by a host, the track-colour dialog. On an X server without a
// compositing window manager the server only asks the program to draw the part
// it uncovered; nothing else happens on the screen that would make it draw.

#include "EndToEndFixture.h"

#include "common/AppSteps.h"
#include "common/ImportChooserTwin.h"
#include "editors/TrackPanel.h"
#include "engine/PluginProcessor.h"
#include "mainwindow/ColorPicker.h"
#include "mainwindow/MidiImportOptionView.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/PluginEditor.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"
#include "model/TempelloDocument.h"
#include "standalone/RepaintPump.h"

class EndToEndClosedWindows : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        picturePrefix = "e2e_closed";
    }

    // The window that shows the editor (the app's, or the host's around the
    // plug-in's editor) and the process that draws it.
    struct EditorWindow
    {
        unsigned long id = 0;
        juce::Rectangle<int> bounds;
        pid_t pid = -1;
    };

    // The areas of the windows shown besides the editor's (a dialog that came up
    // next, a tooltip): what lies under them is not the editor's.
    juce::RectangleList<int> otherWindows (const EditorWindow& editor)
    {
        juce::RectangleList<int> areas;

        for (const auto& w : display->windows())
            if (w.id != editor.id)
                areas.add (boundsOf (w));

        return areas;
    }

    // The area as it looks once it has held still across more than one of the
    // app's slow repaint ticks.
    juce::Image settledCapture (const EditorWindow& editor, juce::Rectangle<int> area)
    {
        appdriver::waitUntilSettled (editor.pid);
        auto previous = display->capture (area);
        juce::Image latest;

        appdriver::waitFor ([&]
        {
            juce::Thread::sleep (RepaintPump::slowIntervalMs + 50);
            latest = display->capture (area);
            const auto still = appdriver::imagesEqual (previous, latest);
            previous = latest;
            return still;
        }, 15000);

        return previous;
    }

    // A dialog that showed the picture `shown` has just been asked to close, the
    // pointer resting. 300 ms after it left the screen no pixel of it may remain on
    // the editor: compared with what the editor shows once it has certainly drawn
    // itself again (the display stirred, the program settled), no pixel may still
    // show the dialog where the editor shows something else.
    void expectNothingLeftOf (const EditorWindow& editor, const xserver::WindowInfo& dialog,
                              const juce::Image& shown, const juce::String& name)
    {
        ASSERT_TRUE (appsteps::waitForWindowGone (*display, dialog.id)) << name << " closed";
        juce::Thread::sleep (300);

        const auto area = boundsOf (dialog).getIntersection (editor.bounds);
        ASSERT_FALSE (area.isEmpty()) << name << " lay over the editor";

        auto excluded = otherWindows (editor);
        const auto after = display->capture (boundsOf (dialog));
        excluded.add (otherWindows (editor));
        picture (display->capture (editor.bounds), name + "_300ms_after_closing");

        // Whatever would wake the program anyway (here without moving the pointer).
        display->stirRoot();
        const auto redrawn = settledCapture (editor, boundsOf (dialog));
        excluded.add (otherWindows (editor));

        ASSERT_TRUE (after.isValid() && redrawn.isValid() && shown.isValid());
        ASSERT_EQ (shown.getBounds(), after.getBounds());

        // A pixel shows the dialog still when it has the dialog's colour there and
        // the editor, drawn again, has another. What remains of a closed window is
        // a patch of its picture; so a pixel counts only with all eight neighbours:
        // single pixels and thin lines where the dialog and the editor share a
        // colour while the editor itself changes (its play cursor coming back
        // after a load) are no remnant.
        const auto origin = boundsOf (dialog).getPosition();
        const auto showsDialog = [&] (int x, int y)
        {
            if (! area.contains (x, y) || excluded.containsPoint ({ x, y }))
                return false;

            const auto p = juce::Point<int> (x, y) - origin;
            const auto dialogPixel = shown.getPixelAt (p.x, p.y);
            return after.getPixelAt (p.x, p.y) == dialogPixel && redrawn.getPixelAt (p.x, p.y) != dialogPixel;
        };

        int left = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                bool patch = true;

                for (int dy = -1; dy <= 1 && patch; ++dy)
                    for (int dx = -1; dx <= 1 && patch; ++dx)
                        patch = showsDialog (x + dx, y + dy);

                if (patch)
                    ++left;
            }
        }

        EXPECT_EQ (left, 0) << "pixels of " << name << " still on the editor 300 ms after it closed";
    }

    // "Select track color", opened from the track's menu (a right-click on a spot
    // of the panel's own) and closed with its "OK", the pointer left on it.
    void closeColourDialog (const EditorWindow& editor, TrackPanel& panel,
                            const std::function<juce::Point<int> (juce::Component&, juce::Point<int>)>& onScreen,
                            ColorPicker& picker, const juce::String& name)
    {
        // Far enough right that the dialog, centred on the pointer, stays on the screen.
        const auto bare = spotOfItsOwn (panel, 160, panel.getHeaderWidth());

        ASSERT_TRUE (bare.has_value());

        std::optional<xserver::WindowInfo> menu;
        const auto findMenu = [&]
        {
            for (const auto& w : display->windows())
                if (w.overrideRedirect && w.width > 1 && w.height > 1)
                    menu = w;

            return menu.has_value();
        };

        // The menu opens under the pointer with its first item highlighted, and the
        // framework's menu takes a release that it handles more than 250 ms after
        // it was made as the choice of that item. A program that is slow to make
        // the menu (a busy machine) so turns a click into that choice, and the menu
        // is gone before it is seen; here the item does nothing (the document has
        // no other pattern). As a person would, the click is made again once the
        // program is idle with no menu shown.
        for (int attempt = 0; attempt < 3 && ! menu.has_value(); ++attempt)
        {
            ASSERT_TRUE (appdriver::waitUntilSettled (editor.pid));
            ASSERT_TRUE (input->click (onScreen (panel, *bare), 3));

            if (! appdriver::waitFor (findMenu, 3000))
                appdriver::waitFor ([&] { return findMenu() || appdriver::waitUntilSettled (editor.pid, 250); }, 15000);

            findMenu();
        }

        ASSERT_TRUE (menu.has_value()) << "the track's menu opened";
        juce::Image menuShown;
        menu = settled (*menu, &menuShown);
        ASSERT_TRUE (menuShown.isValid());
        picture (display->capture (editor.bounds.getUnion (boundsOf (*menu))), name + "_menu");

        // "Track colour", the last of five items of one height: the pointer goes
        // there, and once the menu shows it highlighted Return takes it (a menu
        // takes no click in the first moment after it opened).
        const juce::Point<int> item (menu->x + menu->width / 4, menu->y + menu->height * 9 / 10);
        ASSERT_TRUE (input->moveTo (item));
        ASSERT_TRUE (appdriver::waitFor ([&]
        {
            const auto now = display->capture (boundsOf (*menu));
            return now.isValid() && appdriver::countDifferentPixels (menuShown, now, now.getBounds().withTop (item.y - menu->y)) > 50;
        }, 15000)) << "the item was highlighted";
        ASSERT_TRUE (input->press ("Return"));

        const auto opened = waitForNamedWindow ("Select track color");
        ASSERT_TRUE (opened.has_value()) << "the colour dialog opened";
        juce::Image shown;
        const auto dialog = settled (*opened, &shown);

        const auto content = LayoutTwin::dialogContentOnScreen (boundsOf (dialog), picker, true, false);
        const auto ok = content.getPosition() + picker.okButton.getBounds().getCentre();
        picture (display->capture (editor.bounds.getUnion (boundsOf (dialog))), name);

        ASSERT_TRUE (input->click (ok));
        expectNothingLeftOf (editor, dialog, shown, name);
    }

    static void writeMidiFile (const juce::File& file)
    {
        juce::MidiMessageSequence track;

        for (int i = 0; i < 4; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 960);
            track.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 960 + 480);
        }

        writeMidiFileOfOneTrack (file, track);
    }
};

#ifdef PULSEWRIGHT_APP_BINARY

TEST_F (EndToEndClosedWindows, NothingOfADialogStaysOnTheMainWindowOnceItClosesWithThePointerStill)
{
    const auto binary = appBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const auto riff = work.getChildFile ("midi").getChildFile ("riff.mid");
    riff.getParentDirectory().createDirectory();
    writeMidiFile (riff);

    appdriver::AppSession app (*display, binary, work.getChildFile ("home"));
    // The twin takes the window's place once the program has settled.
    startAndSettle (app);

    if (HasFatalFailure())
        return;

    LayoutTwin twin (app.getBounds());
    auto& editor = twin.editor();
    const EditorWindow editorWindow { app.getWindowId(), app.getBounds(), app.program.getPid() };
    picture (app.shot(), "started");

    // ---- "Select track color": the track's menu, "Track colour", then "OK" -------------
    closeColourDialog (editorWindow, *twin.trackPanel (0), [&] (juce::Component& c, juce::Point<int> p)
                       {
                           return twin.screenPoint (c, p);
                       },
                       editor.colorPicker, "colour_dialog");

    // ---- the "File" dialog: "Save", then "Load" ---------------------------------------
    for (const auto* button : { "Save", "Load" })
    {
        app.waitForStillImage();
        ASSERT_TRUE (input->click (twin.screenCentre (editor.upperBar->fileNameButton)));

        const auto opened = appsteps::waitForOtherWindow (*display, app, false);
        ASSERT_TRUE (opened.has_value() && opened->name == "File") << "the File dialog opened";

        juce::Image shown;
        const auto dialog = settled (*opened, &shown);
        juce::String problem;
        ASSERT_TRUE (appsteps::useFileDialog (*display, *input, app, twin, "closing", button, problem,
                                              [&] (const juce::Image& screen)
                                              {
                                                  const auto at = boundsOf (dialog) - app.getBounds().getUnion (boundsOf (dialog)).getPosition();
                                                  shown = screen.getClippedImage (at).createCopy();
                                              },
                                              true))
            << problem;

        expectNothingLeftOf (editorWindow, dialog, shown, juce::String ("file_dialog_") + juce::String (button).toLowerCase());
    }

    // ---- the import button's chooser: the file's folder, the file, then "Open" --------
    {
        app.waitForStillImage();
        ASSERT_TRUE (input->click (twin.screenCentre (editor.upperBar->importButton)));

        const auto opened = waitForNamedWindow ("Import MIDI file");
        ASSERT_TRUE (opened.has_value()) << "the chooser opened";
        juce::Image shown;
        const auto chooser = settled (*opened, &shown);

        // The framework's chooser, laid out alike in this process: the file's folder
        // opened, the file picked from the list, where it is the only entry.
        const ImportChooserTwin chooserTwin (boundsOf (chooser), riff.getParentDirectory());
        ASSERT_TRUE (appsteps::openFolderInImportChooser (*input, chooser.id, chooserTwin, riff.getParentDirectory()));
        settled (chooser, &shown);

        const auto row = chooserTwin.row (riff);
        ASSERT_TRUE (row.has_value());
        ASSERT_TRUE (input->click (*row));
        settled (chooser, &shown);
        picture (display->capture (app.getBounds().getUnion (boundsOf (chooser))), "import_chooser");

        ASSERT_TRUE (input->click (chooserTwin.openButton()));
        expectNothingLeftOf (editorWindow, chooser, shown, "import_chooser");
    }

    // ---- the import options that follow: "Import" --------------------------------------
    {
        const auto opened = waitForNamedWindow ("MIDI file import option");
        ASSERT_TRUE (opened.has_value()) << "the import options opened";
        juce::Image shown;
        const auto dialog = settled (*opened, &shown);

        // No window manager draws its title bar here: its content fills the window.
        MidiImportOptionView options (twin.document());
        options.setSize (dialog.width, dialog.height);
        picture (display->capture (app.getBounds().getUnion (boundsOf (dialog))), "import_options");

        ASSERT_TRUE (input->click (juce::Point<int> (dialog.x, dialog.y) + options.importButton.getBounds().getCentre()));
        expectNothingLeftOf (editorWindow, dialog, shown, "import_options");
    }

    expectQuietConsole (app.console());
}

#else

TEST_F (EndToEndClosedWindows, NothingOfADialogStaysOnTheMainWindowOnceItClosesWithThePointerStill)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif

#if defined (PULSEWRIGHT_TEST_HOST) && defined (PULSEWRIGHT_VST3_BUNDLE)

// The plug-in draws its windows through the framework's own timers, in the host's
// process: what makes the editor draw again must live in the plug-in.
TEST_F (EndToEndClosedWindows, NothingOfTheColourDialogStaysOnThePlugInsEditorInAHost)
{
    picturePrefix = "e2e_closed_plugin";
    const auto console = work.getChildFile ("host-console.txt");

    appdriver::Program host;
    xserver::WindowInfo settledWindow;
    juce::Image opened;
    openPluginEditor (host, console, settledWindow, opened);

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (appdriver::looksDrawn (opened)) << "the editor was drawn";

    // The same editor in this process, at the window's size, says where things are.
    TempelloPluginAudioProcessor twinProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> twinEditor (twinProcessor.createEditor());
    twinEditor->setSize (settledWindow.width, settledWindow.height);
    auto& root = dynamic_cast<TempelloPluginAudioProcessorEditor&> (*twinEditor).getEditorRoot();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    auto* view = root.getPatternView();
    ASSERT_NE (view, nullptr);
    ASSERT_FALSE (view->getTrackPanels().empty());

    const EditorWindow editorWindow { settledWindow.id, boundsOf (settledWindow), host.getPid() };
    closeColourDialog (editorWindow, *view->getTrackPanels().front(), [&] (juce::Component& c, juce::Point<int> p)
                       {
                           return editorWindow.bounds.getPosition() + twinEditor->getLocalPoint (&c, p);
                       },
                       root.colorPicker, "colour_dialog");

    expectQuietConsole (console.loadFileAsString());
}

#else

TEST_F (EndToEndClosedWindows, NothingOfTheColourDialogStaysOnThePlugInsEditorInAHost)
{
    GTEST_SKIP() << "the plug-in or the test host is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
