// The program started on a document store that holds, beside two documents,
// files and a folder whose names are not UTF-8 text (as archives and other
// systems leave them): it opens its window, and its "File" dialog lists the two
// documents in order and nothing else, each row loading its own document when
// picked with the pointer and "Load".

#include "EndToEndFixture.h"

#include "common/AppSteps.h"
#include "common/BadNames.h"
#include "mainwindow/FileSaver.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"
#include "model/TempelloDocument.h"
#include "model/UserFolders.h"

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
    juce::String why;
    ASSERT_TRUE (app.start (60000, why)) << why;
    ASSERT_TRUE (app.waitUntilSettled());
    ASSERT_TRUE (app.findMainWindow().has_value());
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

    for (const auto& line : juce::StringArray::fromLines (app.console()))
        EXPECT_FALSE (line.contains ("JUCE Assertion")) << line;

    // Everything of a bad name is still there.
    for (const auto& path : madeBadNames)
        EXPECT_TRUE (badnames::exists (path)) << badnames::describe (path);
}

#else

TEST_F (EndToEndBadNames, TheProgramStartsAndItsFileDialogListsTheDocumentsBesideNamesThatAreNotText)
{
    GTEST_SKIP() << "the program is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
