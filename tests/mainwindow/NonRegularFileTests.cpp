// Files that are not regular files, placed where the main window reads or
// writes: the "File" dialog's folder, the drag-out folder, MIDI files to
// import. Each is refused at once, never waited on nor read without end.

#include "MidiTestSupport.h"

#include "common/NonRegularFiles.h"

#include "mainwindow/FileSaver.h"
#include "mainwindow/MidiDragOut.h"
#include "mainwindow/MidiFileReader.h"
#include "mainwindow/MidiImport.h"
#include "model/TempelloDocument.h"

using namespace miditest;

// The folder holds one real document beside a FIFO and a link to the zero device, all ending in
// .sng, so only the file type can keep the other two out of the listing.
TEST (NonRegularFiles, TheFileDialogListsTheFolderWithoutThem)
{
    TempelloDocument doc (true);
    const auto folder = scratchFolder ("listing-with-fifo-and-device");
    ASSERT_TRUE (doc.saveToFile (folder.getChildFile ("Good.sng").getFullPathName(), true));
    ASSERT_TRUE (testsupport::makeFifo (folder.getChildFile ("pipe.sng")));
    ASSERT_TRUE (testsupport::makeLinkToZeroDevice (folder.getChildFile ("zero.sng")));

    const auto listsOnlyTheDocument = [&]
    {
        std::vector<CategorizedFileChooserSaver::Entry> entries;
        CategorizedFileChooserSaver::listFile (folder, entries, doc);
        return entries.size() == 1 && entries[0].name == "Good";
    };

    // The direct second call runs only when the bounded call gave a result, so a listing that
    // hangs is never called again without a time limit.
    const auto listed = testsupport::resultWithin (5000, listsOnlyTheDocument);
    EXPECT_EQ (listed, std::optional<bool> (true));

    if (listed.has_value())
        EXPECT_TRUE (listsOnlyTheDocument());

    folder.deleteRecursively();
}

TEST (NonRegularFiles, TheDragOutFileIsNotWrittenThroughThem)
{
    const auto folder = scratchFolder ("drag-out-fifo-and-device");
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    const juce::MemoryBlock bytes ("MThd", 4);

    // Each kind of non-regular file is made at the exact drag-out file name, so writePrivately
    // finds it where it would write.
    for (const auto& kind : testsupport::nonRegularFileCases)
    {
        SCOPED_TRACE (kind.what);
        const auto file = folder.getChildFile (mididragout::fileName);
        ASSERT_TRUE (kind.make (file));

        // The call must return within 5000 ms, and its result must be false: a null File means the
        // write was refused.
        EXPECT_EQ (testsupport::resultWithin (5000, [&]
        {
            return mididragout::writePrivately (folder, mididragout::fileName, bytes) != juce::File();
        }), std::optional<bool> (false));

        // What was there stays: nothing replaced it.
        EXPECT_FALSE (file.existsAsFile() && ! file.isSymbolicLink() && file.getSize() == 4);
        // Removing it lets the next kind be made under the same name.
        file.deleteFile();
    }

    // With the file gone, the next press writes it.
    EXPECT_NE (mididragout::writePrivately (folder, mididragout::fileName, bytes), juce::File());
    folder.deleteRecursively();
}

TEST (NonRegularFiles, TheMidiImportRefusesThemAsFilesThatCannotBeOpened)
{
    const auto folder = scratchFolder ("import-fifo-and-device");

    for (const auto& kind : testsupport::nonRegularFileCases)
    {
        SCOPED_TRACE (kind.what);
        const auto file = folder.getChildFile ("song.mid");
        ASSERT_TRUE (kind.make (file));

        // Reading must come back with cannotOpen within the time bound, rather than blocking on
        // the FIFO or reading the device without end.
        const auto cannotOpen = [&file]
        {
            return midifilereader::read (file).problem == midifilereader::Problem::cannotOpen;
        };

        const auto refused = testsupport::resultWithin (5000, cannotOpen);
        EXPECT_EQ (refused, std::optional<bool> (true));

        // planFiles opens the same file, so it is only called once the bounded read has shown that
        // opening returns.
        if (refused.has_value())
        {
            const auto plan = midiimport::planFiles ({ file }, {}, 64, 4);
            EXPECT_TRUE (plan.tracks.empty());
            ASSERT_EQ (plan.skipped.size(), 1);
            // The skipped entry names the file and carries the reader's own description of
            // cannotOpen, so the import reports it like any other file that cannot be opened.
            EXPECT_TRUE (plan.skipped[0].contains ("song.mid"));
            EXPECT_TRUE (plan.skipped[0].contains (midifilereader::describe (midifilereader::Problem::cannotOpen)));
        }

        file.deleteFile();
    }

    folder.deleteRecursively();
}
