// Files and folders whose names are not UTF-8 text, as archives and other
// systems leave them, where the programs meet them. The program started on a
// document store that holds such names beside two documents opens its window,
// and its "File" dialog lists the two documents in order and nothing else, each
// row loading its own document when picked with the pointer and "Load". With
// such names among the user's fonts, which the framework scans as the first
// text is drawn, the program and the plug-in's editor in a host open and stay
// up. The import button's chooser opens a folder of MIDI files named so and
// imports the good file beside them.

#include "EndToEndFixture.h"

#include "common/AppSteps.h"
#include "common/BadNames.h"
#include "common/ImportChooserTwin.h"
#include "mainwindow/FileSaver.h"
#include "mainwindow/MidiImport.h"
#include "mainwindow/MidiImportOptionView.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/UserFolders.h"

#include <array>
#include <string>
#include <vector>

class EndToEndBadNames : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        picturePrefix = "e2e_bad_names";
    }

    void TearDown() override
    {
        // The framework's own removal of the test's home would read them as text.
        for (const auto& path : madeBadNames)
            badnames::removeTree (path);

        EndToEndTest::TearDown();
    }

    // Opens the "File" dialog with the file-name button, clicks the row with the
    // pointer (the row is found from the twin's dialog laid out at the same size),
    // then "Load", and waits for the dialog to go.
    void loadRow (appdriver::AppSession& app, LayoutTwin& twin, int row, const juce::String& pictureName)
    {
        app.waitForStillImage();
        ASSERT_TRUE (input->click (twin.screenCentre (twin.editor().upperBar->fileNameButton)));

        const auto opened = appsteps::waitForOtherWindow (*display, app, false);
        ASSERT_TRUE (opened.has_value() && opened->name == "File") << "the File dialog opened";
        const auto dialog = settled (*opened);
        const juce::Rectangle<int> dialogBounds (dialog.x, dialog.y, dialog.width, dialog.height);

        auto* content = dynamic_cast<CategorizedFileChooserSaver*> (twin.document().fileChooserSaver.get());
        ASSERT_NE (content, nullptr);
        const auto contentOnScreen = LayoutTwin::dialogContentOnScreen (dialogBounds, *content, true, true);
        const auto onScreen = [&] (juce::Component& c, juce::Rectangle<int> area)
        {
            return contentOnScreen.getPosition() + content->getLocalArea (&c, area).getCentre();
        };

        picture (display->capture (dialogBounds), pictureName + "_dialog");

        // Inside the title column, away from the header.
        auto& table = content->getFileTable();
        const auto rowArea = table.getRowPosition (row, true).withWidth (60);
        ASSERT_TRUE (input->click (onScreen (table, rowArea)));
        settled (dialog);
        picture (display->capture (dialogBounds), pictureName + "_picked");

        ASSERT_TRUE (input->click (onScreen (content->getLoadButton(), content->getLoadButton().getLocalBounds())));
        input->moveTo ({ 2, 2 });
        ASSERT_TRUE (appsteps::waitForWindowGone (*display, dialog.id)) << "the File dialog closed after Load";
    }

    // The song names that are not text, with ".mid" and without, and a folder of
    // such a name with one more, in the folder (made when missing).
    void writeSongsInto (const juce::File& folder, const std::string& content)
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto made = badnames::writeSongs (folder.getFullPathName().toStdString(), content);
        ASSERT_FALSE (made.empty()) << "the names were made in " << folder.getFullPathName();
        madeBadNames.insert (madeBadNames.end(), made.begin(), made.end());
    }

    // Both folders of the user's fonts in the home folder (~/.fonts, and "fonts"
    // in the data home the programs are given) hold the song names, and fonts of
    // those names: copies of a font the system has, which the scan opens by them.
    void writeFontFolders (const juce::File& home)
    {
        const juce::File systemFont ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        juce::MemoryBlock font;

        if (! systemFont.loadFileAsData (font))
            font.append ("not a font", 10);

        const std::string fontBytes (static_cast<const char*> (font.getData()), font.getSize());

        for (const auto* folder : { ".fonts", ".local/share/fonts" })
        {
            const auto fonts = home.getChildFile (folder);
            writeSongsInto (fonts, "MThd");

            for (const auto& name : badnames::songNames())
            {
                madeBadNames.push_back (badnames::join (fonts.getFullPathName().toStdString(), name + ".ttf"));
                ASSERT_TRUE (badnames::writeFile (madeBadNames.back(), fontBytes));
            }
        }
    }

    // The notes of a track: step, key, length in ticks and velocity byte.
    static std::vector<std::array<int, 4>> notesOf (const Track& track)
    {
        std::vector<std::array<int, 4>> notes;

        for (int step = 0; step < track.getNumSteps(); ++step)
            for (int key = 0; key < 128; ++key)
                if (const auto* note = track.grid.find ((size_t) step, key); note != nullptr && note->exists)
                    notes.push_back ({ step, key, note->core.durationTick, juce::roundToInt (note->core.velocity * 127.0f) });

        return notes;
    }

    std::vector<std::string> madeBadNames;
};

#ifdef PULSEWRIGHT_APP_BINARY

TEST_F (EndToEndBadNames, TheProgramStartsAndItsFileDialogListsTheDocumentsBesideNamesThatAreNotText)
{
    const auto binary = appBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const auto home = work.getChildFile ("home");
    const auto user = appdriver::programFolderIn (home).getChildFile (USER_SEQUENCE_DIR_NAME);
    ASSERT_TRUE (user.createDirectory());

    // Two documents, in the order the dialog sorts them by title.
    const juce::File documents[] { user.getChildFile ("Alpha.sng"), user.getChildFile (juce::String::fromUTF8 ("Caf\xc3\xa9.sng")) };
    {
        TempelloDocument source (false);

        for (const auto& file : documents)
            ASSERT_TRUE (source.saveToFile (file.getFullPathName(), true)) << file.getFullPathName();
    }

    juce::MemoryBlock text;
    ASSERT_TRUE (documents[0].loadFileAsData (text));
    const std::string documentText (static_cast<const char*> (text.getData()), text.getSize());

    // Beside them, documents of names that are not text, one of which ("B",
    // an overlong "a", "llad.sng") would sort between the two, and a folder of
    // such a name holding one more.
    const auto userPath = user.getFullPathName().toStdString();

    for (const auto& name : badnames::documents())
    {
        madeBadNames.push_back (badnames::join (userPath, name));
        ASSERT_TRUE (badnames::writeFile (madeBadNames.back(), documentText));
    }

    madeBadNames.push_back (badnames::join (userPath, badnames::latin1Folder()));
    ASSERT_TRUE (badnames::makeFolder (madeBadNames.back()));
    ASSERT_TRUE (badnames::writeFile (badnames::join (madeBadNames.back(), badnames::encodedZeroDocument()), documentText));

    appdriver::AppSession app (*display, binary, home);
    app.consoleFile = work.getChildFile ("console.txt");
    startAndSettle (app);

    if (HasFatalFailure())
        return;

    picture (app.shot(), "started");

    LayoutTwin twin (app.getBounds());

    // Row by row: the second row is the second document, the first the first.
    const int rows[] { 1, 0 };

    for (const auto row : rows)
    {
        SCOPED_TRACE (row);
        loadRow (app, twin, row, "row" + juce::String (row));

        if (HasFatalFailure())
            return;

        const auto expected = "Pulsewright - " + documents[row].getFullPathName();
        EXPECT_TRUE (appdriver::waitFor ([&] { return app.title() == expected; }, 15000))
            << "the window shows \"" << app.title() << "\", not \"" << expected << "\"";
        picture (app.shot(), "loaded_row" + juce::String (row));
    }

    EXPECT_TRUE (app.program.isRunning());

    expectQuietConsole (app.console());

    // Everything of a bad name is still there.
    for (const auto& path : madeBadNames)
        EXPECT_TRUE (badnames::exists (path)) << badnames::describe (path);
}

TEST_F (EndToEndBadNames, TheProgramStartsAndStaysUpWithSuchNamesAmongTheUsersFonts)
{
    picturePrefix = "e2e_bad_names_fonts";
    const auto binary = appBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const auto home = work.getChildFile ("home");
    writeFontFolders (home);

    if (HasFatalFailure())
        return;

    appdriver::AppSession app (*display, binary, home);
    app.consoleFile = work.getChildFile ("console.txt");
    startAndSettle (app);

    if (HasFatalFailure())
        return;

    picture (app.waitForStillImage(), "started");

    // A new document that was never changed: closing the window ends the program.
    ASSERT_TRUE (app.program.isRunning());
    ASSERT_TRUE (app.requestClose());
    ASSERT_TRUE (app.waitForExit (30000)) << "the program ended after its window was closed";
    EXPECT_TRUE (app.program.exitedWithCodeZero()) << app.program.describeExit();
    expectQuietConsole (app.console());
}

TEST_F (EndToEndBadNames, TheImportChooserOpensAFolderOfSuchNamesAndImportsTheGoodFileBesideThem)
{
    picturePrefix = "e2e_bad_names_import";
    const auto binary = appBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    // A good file of two notes, and the bad names beside it holding the same bytes.
    const auto songs = work.getChildFile ("songs");
    const auto good = songs.getChildFile ("good.mid");
    ASSERT_TRUE (songs.createDirectory());
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, "Good"));
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 480);
        track.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 960);
        track.addEvent (juce::MidiMessage::noteOff (1, 64), 1440);
        writeMidiFileOfOneTrack (good, track);
    }

    juce::MemoryBlock midi;
    ASSERT_TRUE (good.loadFileAsData (midi));
    writeSongsInto (songs, std::string (static_cast<const char*> (midi.getData()), midi.getSize()));

    if (HasFatalFailure())
        return;

    const auto home = work.getChildFile ("home");
    appdriver::AppSession app (*display, binary, home);
    app.consoleFile = work.getChildFile ("console.txt");
    startAndSettle (app);

    if (HasFatalFailure())
        return;

    LayoutTwin twin (app.getBounds());
    auto& editor = twin.editor();
    const auto before = app.waitForStillImage();

    // ---- the chooser, at the folder of songs ---------------------------------------------
    ASSERT_TRUE (input->click (twin.screenCentre (editor.upperBar->importButton)));
    const auto opened = waitForNamedWindow ("Import MIDI file");
    ASSERT_TRUE (opened.has_value()) << "the chooser opened";
    const auto chooser = settled (*opened);
    const auto chooserBounds = boundsOf (chooser);

    const ImportChooserTwin chooserTwin (chooserBounds, songs);
    const auto goodRow = chooserTwin.rowInWindow (good);
    ASSERT_TRUE (goodRow.has_value()) << "the twin lists the good file";
    const auto goodRowOnScreen = *goodRow + chooserBounds.getPosition();

    // The chooser starts in the program's working folder. Once it shows the
    // folder of songs, the good file's row holds text that it did not hold
    // before, and holds still.
    const auto rowBefore = display->capture (goodRowOnScreen);
    ASSERT_TRUE (appsteps::openFolderInImportChooser (*input, chooser.id, chooserTwin, songs));

    const auto showsText = [] (const juce::Image& row)
    {
        return appdriver::countPixelsNear (row, row.getBounds(), row.getPixelAt (0, 0)) < row.getWidth() * row.getHeight() - 30;
    };

    juce::Image previousRow;
    ASSERT_TRUE (appdriver::waitFor ([&]
    {
        juce::Thread::sleep (30);
        const auto row = display->capture (goodRowOnScreen);
        const auto done = showsText (row) && ! appdriver::imagesEqual (rowBefore, row) && appdriver::imagesEqual (previousRow, row);
        previousRow = row;
        return done;
    }, 15000)) << "the chooser shows the good file's row";

    juce::Image listed;
    settled (chooser, &listed);
    picture (display->capture (app.getBounds().getUnion (chooserBounds)), "chooser");

    ASSERT_TRUE (input->click (goodRowOnScreen.getCentre()));
    ASSERT_TRUE (appdriver::waitFor ([&]
    {
        return appdriver::countDifferentPixels (listed, display->capture (chooserBounds), *goodRow) > 50;
    }, 15000)) << "the good file's row was picked";
    settled (chooser);
    picture (display->capture (app.getBounds().getUnion (chooserBounds)), "chooser_picked");

    ASSERT_TRUE (input->click (chooserTwin.openButton()));
    input->moveTo ({ 2, 2 });
    ASSERT_TRUE (appsteps::waitForWindowGone (*display, chooser.id)) << "the chooser closed after Open";

    // ---- the import options: "Import" ------------------------------------------------------
    const auto optionsOpened = waitForNamedWindow ("MIDI file import option");
    ASSERT_TRUE (optionsOpened.has_value()) << "the import options came up for the good file";
    const auto options = settled (*optionsOpened);

    // No window manager draws its title bar here: its content fills the window.
    MidiImportOptionView optionsTwin (twin.document());
    optionsTwin.setSize (options.width, options.height);
    picture (display->capture (app.getBounds().getUnion (boundsOf (options))), "options");

    ASSERT_TRUE (input->click (juce::Point<int> (options.x, options.y) + optionsTwin.importButton.getBounds().getCentre()));
    input->moveTo ({ 2, 2 });
    ASSERT_TRUE (appsteps::waitForWindowGone (*display, options.id)) << "the import options closed";

    // ---- the new track, shown and saved ----------------------------------------------------
    ASSERT_EQ (midiimport::importFiles (twin.document(), { good }), 1);
    twin.settle();
    ASSERT_NE (twin.trackPanel (1), nullptr) << "the twin has the imported track too";
    ASSERT_TRUE (appdriver::waitFor ([&]
    {
        return appdriver::countDifferentPixels (before, app.shot(), twin.windowBounds (*twin.trackPanel (1))) > 500;
    }, 15000)) << "the imported track's panel appeared";
    picture (app.waitForStillImage(), "imported");

    ASSERT_TRUE (input->click (twin.screenCentre (editor.upperBar->fileNameButton)));
    juce::String problem;
    ASSERT_TRUE (appsteps::useFileDialog (*display, *input, app, twin, "imported", "Save", problem)) << problem;
    ASSERT_TRUE (appdriver::waitFor ([&] { return app.title().endsWith ("/imported.sng"); }, 15000)) << app.title();

    const auto saved = appdriver::programFolderIn (home).getChildFile (USER_SEQUENCE_DIR_NAME).getChildFile ("imported.sng");
    TempelloDocument stored (false);
    ASSERT_TRUE (stored.loadFromFile (saved.getFullPathName())) << saved.getFullPathName();
    ASSERT_NE (stored.selectedPattern, nullptr);
    const auto& tracks = stored.selectedPattern->tracks;
    ASSERT_EQ (tracks.size(), 2u) << "the good file's track was added to the new document's";

    const auto& expected = *twin.document().selectedPattern->tracks[1];
    const auto notes = notesOf (*tracks[1]);
    EXPECT_EQ (tracks[1]->name, expected.name);
    EXPECT_EQ (notes, notesOf (expected)) << "the notes are the ones the import makes of the good file";
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0][1], 60);
    EXPECT_EQ (notes[1][1], 64);

    // ---- the program ends with its window -------------------------------------------------
    ASSERT_TRUE (app.requestClose());
    ASSERT_TRUE (app.waitForExit (30000)) << "the program ended after its window was closed";
    EXPECT_TRUE (app.program.exitedWithCodeZero()) << app.program.describeExit();
    expectQuietConsole (app.console());
}

#else

TEST_F (EndToEndBadNames, TheProgramStartsAndItsFileDialogListsTheDocumentsBesideNamesThatAreNotText)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

TEST_F (EndToEndBadNames, TheProgramStartsAndStaysUpWithSuchNamesAmongTheUsersFonts)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

TEST_F (EndToEndBadNames, TheImportChooserOpensAFolderOfSuchNamesAndImportsTheGoodFileBesideThem)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif

#if defined (PULSEWRIGHT_TEST_HOST) && defined (PULSEWRIGHT_VST3_BUNDLE)

TEST_F (EndToEndBadNames, ThePlugInsEditorOpensInAHostWithSuchNamesAmongTheUsersFonts)
{
    picturePrefix = "e2e_bad_names_plugin_fonts";
    writeFontFolders (pluginHostHome());

    if (HasFatalFailure())
        return;

    const auto console = work.getChildFile ("host-console.txt");
    appdriver::Program host;
    xserver::WindowInfo shown;
    juce::Image opened;
    openPluginEditor (host, console, shown, opened);

    if (HasFatalFailure())
        return;

    EXPECT_TRUE (appdriver::looksDrawn (opened)) << "the editor was drawn";
    picture (opened, "opened");

    ASSERT_TRUE (host.isRunning());
    ASSERT_TRUE (display->requestClose (shown.id));
    ASSERT_TRUE (host.waitForExit (30000)) << "the host ended";
    EXPECT_TRUE (host.exitedWithCodeZero()) << host.describeExit();
    expectQuietConsole (console.loadFileAsString());
}

#else

TEST_F (EndToEndBadNames, ThePlugInsEditorOpensInAHostWithSuchNamesAmongTheUsersFonts)
{
    GTEST_SKIP() << "the plug-in or the test host is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
