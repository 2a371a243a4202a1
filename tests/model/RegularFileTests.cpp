// Opening only regular files, without ever waiting on a FIFO, and reading no
// more than a limit.

#include <gtest/gtest.h>

#include "DocumentFileTestSupport.h"
#include "common/NonRegularFiles.h"

#include "model/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

using namespace docfiletest;

TEST (RegularFile, OnlyRegularFilesAreOpenedAndNothingElseBlocks)
{
    // The files for every case are made in a scratch folder.
    ScratchFolder scratch;
    const auto plain = scratch.file ("plain.txt");
    ASSERT_TRUE (plain.replaceWithText ("plain"));

    const auto linkToPlain = scratch.file ("link.txt");
    // A symbolic link to the regular file, used to tell following links from refusing them.
    ASSERT_EQ (::symlink (plain.getFullPathName().toRawUTF8(), linkToPlain.getFullPathName().toRawUTF8()), 0);

    const auto fifo = scratch.file ("pipe");
    const auto zero = scratch.file ("zero");
    ASSERT_TRUE (testsupport::makeFifo (fifo));
    // A FIFO and a link to the zero device. A plain open of a FIFO for reading waits for a writer,
    // and reading the zero device never reaches an end.
    ASSERT_TRUE (testsupport::makeLinkToZeroDevice (zero));

    struct Case { const char* what; juce::File file; regularfile::Links links; bool opens; };
    // Only a regular file, or a link to one when links are followed, may open. A refused link
    // fails even though its target is regular.
    const Case cases[] = {
        { "a regular file", plain, regularfile::Links::follow, true },
        { "a link to one, followed", linkToPlain, regularfile::Links::follow, true },
        { "a link to one, refused", linkToPlain, regularfile::Links::refuse, false },
        { "a FIFO", fifo, regularfile::Links::follow, false },
        { "a link to /dev/zero", zero, regularfile::Links::follow, false },
        { "a folder", scratch.folder, regularfile::Links::follow, false },
        { "a missing file", scratch.file ("missing"), regularfile::Links::follow, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The whole-file read and the stream open both use a limit of 100 bytes.
        const auto readsIt = [&c] { return regularfile::read (c.file, 100, c.links).has_value(); };
        const auto streamsIt = [&c] { return regularfile::openForReading (c.file, 100, c.links) != nullptr; };

        // resultWithin runs each call with a bound of 5000. The expectation is an engaged
        // optional, so the call must return, and return the right answer.
        EXPECT_EQ (testsupport::resultWithin (5000, readsIt), std::optional<bool> (c.opens));
        EXPECT_EQ (testsupport::resultWithin (5000, streamsIt), std::optional<bool> (c.opens));
    }

    // Opened for writing: a FIFO without a reader is refused, not waited on; a
    // missing file is made.
    const auto opensForWriting = [&scratch] (const char* name)
    {
        // AT_FDCWD resolves the path against the working directory, and mode 0600 applies only
        // when O_CREAT creates the file.
        const auto fd = regularfile::openAt (AT_FDCWD, scratch.file (name).getFullPathName().toRawUTF8(),
                                             O_WRONLY | O_CREAT, regularfile::Links::refuse, 0600);
        const bool opened = fd >= 0;

        // The descriptor belongs to the caller, so it is closed here.
        if (opened)
            ::close (fd);

        return opened;
    };

    EXPECT_EQ (testsupport::resultWithin (5000, [&] { return opensForWriting ("pipe"); }), std::optional<bool> (false));
    EXPECT_TRUE (opensForWriting ("new.txt"));
    EXPECT_TRUE (scratch.file ("new.txt").existsAsFile());
}

TEST (RegularFile, ReadsStopAtTheLimit)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("ten-thousand.bin");
    // 10000 bytes: the digits 0 to 9 repeated 1000 times.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("0123456789", 1000)));

    // Limits below, at and above the file's size, including 0.
    for (const size_t limit : { (size_t) 0, (size_t) 1, (size_t) 100, (size_t) 9999, (size_t) 10000, (size_t) 20000 })
    {
        SCOPED_TRACE (limit);
        const auto bytes = regularfile::read (file, limit);
        ASSERT_TRUE (bytes.has_value());
        // The read returns the smaller of the limit and the size: 20000 gives 10000, 9999 gives
        // 9999, and 0 gives an empty block.
        EXPECT_EQ (bytes->getSize(), std::min (limit, (size_t) 10000));

        const auto stream = regularfile::openForReading (file, (juce::int64) limit);
        ASSERT_NE (stream, nullptr);
        EXPECT_EQ (stream->getTotalLength(), 10000) << "the file's own size";
        juce::MemoryBlock streamed;
        stream->readIntoMemoryBlock (streamed);
        EXPECT_EQ (streamed.getSize(), std::min (limit, (size_t) 10000));
        // After yielding the limited bytes, the stream reports itself exhausted even when the file
        // holds more.
        EXPECT_TRUE (stream->isExhausted());
        // The bytes read are the file's own prefix; a limit of 100 gives the digits 0 to 9
        // repeated ten times.
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (streamed.getData()), (int) streamed.getSize()),
                   file.loadFileAsString().substring (0, (int) streamed.getSize()));
    }
}
