// The pieces of the framework's own file chooser, which the upper bar's import
// button shows where the desktop offers no dialog of its own, over a folder where
// MIDI files named in Latin-1 or CP1252 or with an encoded zero lie beside a good
// one, with files of such names without an extension and a folder named in
// Latin-1. The framework makes a string of every raw name it lists; each must
// keep its bytes, so that the listing, the rows, a pick and a folder opened all
// lead to the very file or folder on the disk.

#include <gtest/gtest.h>

#include "common/BadNames.h"
#include "common/GuiTestSupport.h"
#include "common/TestSupport.h"
#include "mainwindow/MidiImport.h"
#include "mainwindow/MidiTestSupport.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
    std::string bytesOf (const juce::String& s)
    {
        return std::string (s.toRawUTF8(), s.getNumBytesAsUTF8());
    }

    bool endsWith (const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
    }

    int numNotes (const Track& track)
    {
        int count = 0;

        for (int step = 0; step < track.getNumSteps(); ++step)
            for (int key = 0; key < 128; ++key)
                if (const auto* note = track.grid.find ((size_t) step, key); note != nullptr && note->exists)
                    ++count;

        return count;
    }

    // good.mid and the bad names beside it, in a folder of the test home.
    class ImportChooserOverBadNames : public ::testing::Test
    {
    protected:
        ImportChooserOverBadNames()
            : folder (testsupport::getTestHome().getChildFile ("import-chooser-" + juce::Uuid().toString())),
              path (folder.getFullPathName().toStdString())
        {
            folder.createDirectory();

            const auto smf = miditest::smf (960, { miditest::TrackWriter().name ("Good")
                                                       .on (0, 1, 60).off (480, 1, 60)
                                                       .on (480, 1, 64).off (480, 1, 64).end() });
            midi.assign (smf.begin(), smf.end());

            made = badnames::writeSongs (path, midi);
            EXPECT_FALSE (made.empty());
            EXPECT_TRUE (badnames::writeFile (badnames::join (path, "good.mid"), midi));

            // What a chooser for "*.mid" lists: the MIDI files and the folder.
            for (const auto& entry : made)
                if (endsWith (entry, ".mid") || entry == badnames::join (path, badnames::latin1SongFolder()))
                    listed.insert (entry);

            listed.insert (badnames::join (path, "good.mid"));
        }

        ~ImportChooserOverBadNames() override
        {
            // The framework's own removal would read the bad names as text.
            badnames::removeTree (path);
        }

        const juce::File folder;
        const std::string path;
        std::string midi;
        std::vector<std::string> made;
        std::set<std::string> listed;
    };

    // The framework's chooser as the import button shows it: its browser for
    // "*.mid" in the dialog box, inside a holder rather than on the desktop.
    struct ShownChooser
    {
        explicit ShownChooser (const juce::File& start)
            : browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::canSelectMultipleItems,
                       start, &filter, nullptr)
        {
            holder.setSize (600, 500);
            box = std::make_unique<juce::FileChooserDialogBox> ("Import MIDI file", juce::String(), browser, false,
                                                                juce::Colours::darkgrey, &holder);
            box->setBounds (holder.getLocalBounds());

            list = guitest::findDescendant<juce::FileListComponent> (browser);
            findOpenButton();
        }

        ~ShownChooser()
        {
            box = nullptr;
        }

        // Until the listing of the browser's folder is done and shown.
        bool waitForRows (int count)
        {
            return list != nullptr && guitest::runUntil ([&]
            {
                return ! list->directoryContentsList.isStillLoading() && rows() == count;
            }, 10000);
        }

        // The rows the list shows (its model is the list itself, privately).
        int rows() const
        {
            return static_cast<juce::ListBox*> (list)->getModel()->getNumRows();
        }

        juce::Component* row (int index)
        {
            return list->getComponentForRowNumber (index);
        }

        juce::WildcardFileFilter filter { "*.mid", {}, {} };
        juce::FileBrowserComponent browser;
        juce::Component holder;
        std::unique_ptr<juce::FileChooserDialogBox> box;
        juce::FileListComponent* list = nullptr;
        juce::Button* open = nullptr;

    private:
        void findOpenButton()
        {
            std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
            {
                if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == "Open")
                    open = b;

                for (auto* child : c.getChildren())
                    visit (*child);
            };

            visit (*box);
        }
    };
}

TEST_F (ImportChooserOverBadNames, TheFolderListingHoldsEveryMidiFileAndSubFolderByItsBytes)
{
    juce::TimeSliceThread thread ("listing");
    thread.startThread();

    juce::WildcardFileFilter filter ("*.mid", "*", "MIDI files");
    juce::DirectoryContentsList contents (&filter, thread);
    contents.setDirectory (folder, true, true);
    ASSERT_TRUE (guitest::runUntil ([&] { return ! contents.isStillLoading(); }, 10000)) << "the listing ended";

    std::set<std::string> found;

    for (int i = 0; i < contents.getNumFiles(); ++i)
    {
        const auto file = contents.getFile (i);
        const auto bytes = bytesOf (file.getFullPathName());
        SCOPED_TRACE (badnames::describe (bytes));
        found.insert (bytes);

        juce::DirectoryContentsList::FileInfo info;
        ASSERT_TRUE (contents.getFileInfo (i, info));
        EXPECT_EQ (badnames::join (path, bytesOf (info.filename)), bytes) << "the row's name is the entry's";
        EXPECT_EQ (info.isDirectory, file.isDirectory());

        // Reached by its bytes: the folder is there, each file reads as written.
        if (info.isDirectory)
        {
            EXPECT_TRUE (badnames::exists (bytes) && ! badnames::isFile (bytes));
        }
        else
        {
            juce::MemoryBlock read;
            EXPECT_TRUE (file.loadFileAsData (read));
            EXPECT_EQ (std::string (static_cast<const char*> (read.getData()), read.getSize()), midi);
        }
    }

    EXPECT_EQ (found.size(), (size_t) contents.getNumFiles()) << "each entry listed once";
    EXPECT_EQ (found, listed);
}

TEST_F (ImportChooserOverBadNames, TheChooserShowsARowForEachEntryAndAClickPicksThatVeryEntry)
{
    ShownChooser chooser (folder);
    ASSERT_NE (chooser.list, nullptr);
    ASSERT_NE (chooser.open, nullptr);
    ASSERT_TRUE (chooser.waitForRows ((int) listed.size())) << "rows: " << chooser.rows();

    const auto image = guitest::render (chooser.holder, "import_chooser_bad_names");
    EXPECT_TRUE (image.isValid());

    const auto blankRow = juce::Colour (chooser.list->findColour (juce::ListBox::backgroundColourId));
    std::set<std::string> shown;
    juce::Array<juce::File> picks;

    for (int i = 0; i < chooser.rows(); ++i)
    {
        const auto entry = bytesOf (chooser.list->directoryContentsList.getFile (i).getFullPathName());
        SCOPED_TRACE (badnames::describe (entry));
        shown.insert (entry);

        // Each row draws its icon and its name.
        auto* row = chooser.row (i);
        ASSERT_NE (row, nullptr) << "the row is on the screen";
        const auto rowImage = guitest::render (*row, {}, blankRow);
        EXPECT_LT (guitest::countPixels (rowImage, rowImage.getBounds(), blankRow, 4),
                   rowImage.getWidth() * rowImage.getHeight() * 19 / 20)
            << "the row shows something";

        // A click selects that entry by its bytes. A file is then what "Open"
        // takes; the folder is for opening, and the pick stays a file.
        guitest::click (*row, 40.0f, (float) row->getHeight() / 2);
        guitest::pumpMessages();

        ASSERT_EQ (chooser.list->getNumSelectedFiles(), 1);
        EXPECT_EQ (bytesOf (chooser.list->getSelectedFile (0).getFullPathName()), entry);

        ASSERT_EQ (chooser.browser.getNumSelectedFiles(), 1);
        const auto picked = chooser.browser.getSelectedFile (0);

        if (badnames::isFile (entry))
        {
            EXPECT_EQ (bytesOf (picked.getFullPathName()), entry);
            EXPECT_TRUE (picked.existsAsFile());
            EXPECT_TRUE (chooser.open->isEnabled());
            picks.add (picked);
        }
        else
        {
            EXPECT_FALSE (picked.isDirectory());
        }
    }

    EXPECT_EQ (shown, listed);

    // The import reads what "Open" would hand it: every file picked, of
    // whatever name, becomes a track with the good file's two notes.
    TempelloDocument document (false);
    EXPECT_EQ (midiimport::importFiles (document, picks), picks.size());
    ASSERT_EQ (document.selectedPattern->tracks.size(), (size_t) picks.size() + 1);

    for (size_t t = 1; t < document.selectedPattern->tracks.size(); ++t)
        EXPECT_EQ (numNotes (*document.selectedPattern->tracks[t]), 2) << "track " << t;

    // The good file, picked last, is the one the import gets.
    const auto good = badnames::join (path, "good.mid");

    for (int i = 0; i < chooser.rows(); ++i)
        if (bytesOf (chooser.list->directoryContentsList.getFile (i).getFullPathName()) == good)
            guitest::click (*chooser.row (i), 40.0f, 5.0f);

    guitest::pumpMessages();
    guitest::render (chooser.holder, "import_chooser_bad_names_picked");

    ASSERT_EQ (chooser.browser.getNumSelectedFiles(), 1);
    EXPECT_EQ (bytesOf (chooser.browser.getSelectedFile (0).getFullPathName()), good);
    EXPECT_TRUE (chooser.open->isEnabled());
}

TEST_F (ImportChooserOverBadNames, ADoubleClickOnTheFolderNamedInLatin1OpensItByItsBytes)
{
    ShownChooser chooser (folder);
    ASSERT_NE (chooser.list, nullptr);
    ASSERT_TRUE (chooser.waitForRows ((int) listed.size()));

    const auto inner = badnames::join (path, badnames::latin1SongFolder());
    juce::Component* folderRow = nullptr;

    for (int i = 0; i < chooser.rows(); ++i)
        if (bytesOf (chooser.list->directoryContentsList.getFile (i).getFullPathName()) == inner)
            folderRow = chooser.row (i);

    ASSERT_NE (folderRow, nullptr);
    folderRow->mouseDoubleClick (guitest::mouseAt (*folderRow, 40.0f, 5.0f));

    EXPECT_EQ (bytesOf (chooser.browser.getRoot().getFullPathName()), inner);
    ASSERT_TRUE (chooser.waitForRows (1)) << "rows: " << chooser.rows();
    guitest::render (chooser.holder, "import_chooser_bad_names_folder");

    EXPECT_EQ (bytesOf (chooser.list->directoryContentsList.getFile (0).getFullPathName()),
               badnames::join (inner, badnames::songNames().front() + ".mid"));
}
