// Replays, through the same entry points the fuzzing harnesses use, every input
// that once broke a reader of outside input (fuzz/regressions/<harness>/) and
// the seeds (fuzz/corpus/<harness>/: files the program saved itself, and names
// found in users' folders). A reader
// must neither crash on them nor accept content that does not survive a save
// and a reload.

#include <gtest/gtest.h>

#include "../../fuzz/FuzzTargets.h"

#include <cstdlib>

namespace
{
    bool isSourceRoot (const juce::File& folder)
    {
        return folder.getChildFile ("fuzz").getChildFile ("FuzzTargets.h").existsAsFile();
    }

    juce::File findUpwards (juce::File folder)
    {
        for (; folder.getFullPathName().isNotEmpty(); folder = folder.getParentDirectory())
        {
            if (isSourceRoot (folder))
                return folder;

            if (folder.getParentDirectory() == folder)
                break;
        }

        return {};
    }

    // The checkout: named by PULSEWRIGHT_SOURCE_DIR, or found from this file's
    // compiled-in path, or above the working folder or the test executable
    // (build folders sit inside the checkout).
    juce::File findSourceRoot()
    {
        if (const auto* named = std::getenv ("PULSEWRIGHT_SOURCE_DIR"))
            if (juce::File::isAbsolutePath (named) && isSourceRoot (juce::File (named)))
                return juce::File (named);

        if (juce::File::isAbsolutePath (__FILE__))
            if (auto found = findUpwards (juce::File (__FILE__).getParentDirectory()); found != juce::File())
                return found;

        if (auto found = findUpwards (juce::File::getCurrentWorkingDirectory()); found != juce::File())
            return found;

        return findUpwards (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
    }

    juce::Array<juce::File> keptInputs (const juce::File& root, const juce::String& harness)
    {
        juce::Array<juce::File> files;

        for (auto* folderName : { "regressions", "corpus" })
        {
            auto found = root.getChildFile ("fuzz").getChildFile (folderName).getChildFile (harness)
                             .findChildFiles (juce::File::findFiles, false, "*");
            found.sort();
            files.addArray (found);
        }

        return files;
    }

    void replayEveryKeptInput (const juce::String& harness)
    {
        const auto root = findSourceRoot();
        ASSERT_NE (root, juce::File()) << "the checkout's fuzz folder was not found; set PULSEWRIGHT_SOURCE_DIR";

        const auto entry = fuzztargets::findEntry (harness);
        ASSERT_NE (entry, nullptr);

        const auto inputs = keptInputs (root, harness);
        // The seeds are always there, so an empty list means the wrong folder.
        ASSERT_FALSE (inputs.isEmpty()) << "no inputs under " << root.getFullPathName() << "/fuzz for " << harness;

        fuzztargets::Context context;

        for (const auto& file : inputs)
        {
            SCOPED_TRACE (file.getFullPathName().toStdString());

            juce::MemoryBlock data;
            ASSERT_TRUE (file.loadFileAsData (data));

            const auto problem = entry (context, static_cast<const uint8_t*> (data.getData()), data.getSize());
            EXPECT_TRUE (problem.isEmpty()) << problem;
        }

        juce::File (getAppSettingFilePath ("Pulsewright")).deleteFile();
    }
}

TEST (FuzzRegression, DocumentReaderCopesWithEveryKeptInput)
{
    replayEveryKeptInput (fuzztargets::documentReader);
}

TEST (FuzzRegression, PluginStateRestoreCopesWithEveryKeptInput)
{
    replayEveryKeptInput (fuzztargets::pluginState);
}

TEST (FuzzRegression, SettingsReaderCopesWithEveryKeptInput)
{
    replayEveryKeptInput (fuzztargets::settingsReader);
}

TEST (FuzzRegression, TrackReaderCopesWithEveryKeptInput)
{
    replayEveryKeptInput (fuzztargets::trackReader);
}

TEST (FuzzRegression, UpdateFeedReaderCopesWithEveryKeptInput)
{
    replayEveryKeptInput (fuzztargets::updateFeedReader);
    updatefeed::getCacheFile().deleteFile();
}

TEST (FuzzRegression, MidiImportCopesWithEveryKeptInput)
{
    replayEveryKeptInput (fuzztargets::midiImport);
}

TEST (FuzzRegression, FolderListingsCopeWithEveryKeptName)
{
    replayEveryKeptInput (fuzztargets::folderNames);
}
