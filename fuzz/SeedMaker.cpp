// Writes the starting corpus of every harness: files exactly as the program
// saves them (a new document, a document with content, state blocks of the
// plug-in, settings files of both deliverables, track elements), and names that
// lie in users' folders. Run by
// scripts/fuzz with the corpus folder as its argument; HOME is pointed at a
// temporary folder first, since saving the plug-in's state writes backups.

#include "FuzzTargets.h"

#include "engine/Modulator.h"
#include "mainwindow/MidiDragOut.h"
#include "model/Song.h"
#include "model/Tempello.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    // Each harness gets its own subfolder, named by the harness, and every seed is a file inside
    // it; the subfolder is created if needed and an existing file of the same name is replaced.
    void write (const juce::File& folder, const juce::String& harness, const juce::String& name, const juce::MemoryBlock& data)
    {
        const auto target = folder.getChildFile (harness);
        target.createDirectory();
        target.getChildFile (name).replaceWithData (data.getData(), data.getSize());
    }

    // The text is written as its UTF-8 bytes with no terminating zero, so a seed holds exactly the
    // characters the program would save.
    void write (const juce::File& folder, const juce::String& harness, const juce::String& name, const juce::String& text)
    {
        write (folder, harness, name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    // A document that uses what the file can hold: several patterns, tracks with
    // notes, sub-notes and settings, modulators away from their defaults, a song.
    void fillDocument (TempelloDocument& document)
    {
        document.bpm.exchange (133.5);
        document.shiftPpq.exchange (0.25);
        document.bypassAllMod.exchange (true);
        document.shrinkModCtrl = true;
        document.patternMode = false;
        document.memo = "Verse & chorus <draft>\nsecond line";

        // Relies on the document starting with at least one pattern; that pattern gets a second
        // track named "Bass".
        auto first = document.patterns.front();
        first->addTrack ("Bass");

        // Added as a second pattern with 4 beats and one unnamed track, so the song below has two
        // different patterns to refer to.
        auto second = std::make_shared<Pattern> (document, juce::String ("Chorus"));
        second->numBeats = 4;
        second->addTrack ({});
        document.patterns.push_back (second);

        // Shared by every track of every pattern, so the modulator settings keep changing across
        // the whole document instead of repeating on each track.
        int seed = 0;

        for (auto& pattern : document.patterns)
        {
            for (auto& track : pattern->tracks)
            {
                track->midiOutChannel = 3;
                track->viewType = false;
                track->verticalZoom = 1.5;
                track->foldMidiNote = true;
                track->bypassTimMod = true;
                track->lockedScaleKey = 2;
                if (auto* dorian = ScaleMananger::getInstance().findScale ("Dorian"))
                    track->lockedScale = std::make_unique<Scale> (*dorian);

                // Notes go on steps 0, 3, 6, 9 and so on. At step 9 the velocity is 0.25 + 0.05 ×
                // 9 = 0.70, the duration is 240 × 2 = 480 ticks, there are 3 sub-steps,
                // ssDivMethod is false and the probability is 0.5. Step 6 is the only muted note.
                for (int step = 0; step < track->getNumSteps(); step += 3)
                {
                    CoreNoteEvent event;
                    event.velocity = 0.25f + 0.05f * (float) (step % 10);
                    event.durationTick = 240 * (1 + step % 4);
                    event.substepDiv = 1 + step % 7;
                    event.ssDivMethod = (step % 2) == 0;
                    event.muted = step == 6;
                    event.selected = step == 3;
                    event.probability = step == 9 ? 0.5f : 1.0f;
                    // substepDiv is at most 7, so at most the first seven entries of
                    // deltaVelRelAdditive are set, falling by 0.1 per sub-step.
                    for (int i = 0; i < event.substepDiv; ++i)
                        event.deltaVelRelAdditive[(size_t) i] = -0.1f * (float) i;

                    // There are two notes per step: step 9 gives notes 45 and 57. At step 12 both
                    // calls name note 48.
                    track->setNote (step, 36 + step % 24, event, false);
                    track->setNote (step, 48 + step % 12, event, false);
                }

                for (auto& modulator : track->modulators)
                {
                    // seed is raised after it is read. So the first modulators get intensities
                    // 0.30, 0.31 and 0.32, and only the third one is bypassed, because the counter
                    // is 3 by then. Intensities wrap back to 0.30 after 50 modulators.
                    modulator->setIntensity (0.3 + 0.01 * (seed++ % 50));
                    modulator->bypassed.store (seed % 3 == 0);
                }

                track->applyAllModulation (true);
            }
        }

        // The song is built as XML and imported, so the seed holds whatever the import keeps of
        // it. It has four instances that alternate between the first and second pattern, with only
        // the second instance selected and a fresh instance id each time.
        auto songElement = std::make_unique<juce::XmlElement> ("Song");
        songElement->setAttribute ("loop", 0);

        for (int i = 0; i < 4; ++i)
        {
            auto* entry = songElement->createNewChildElement ("PatternInstance");
            entry->setAttribute ("patternUuid", document.patterns[(size_t) (i % 2)]->uuid);
            entry->setAttribute ("instanceUuid", juce::Uuid().toString());
            entry->setAttribute ("selected", i == 1 ? 1 : 0);
        }

        document.song->importFromXml (document, songElement.get());
    }

    juce::MemoryBlock stateOf (TempelloPluginAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
}

int main (int argc, char** argv)
{
    // Any argument count other than one folder prints the usage and exits with 2.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    char pattern[] = "/tmp/pulsewright-seeds-home-XXXXXX";
    // mkdtemp fills in the Xs of pattern in place, which is why pattern itself holds the folder's
    // path when the call succeeds.
    const std::string home = ::mkdtemp (pattern) != nullptr ? pattern : "";

    if (home.empty())
        return 1;

    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    // A relative corpus path is taken from the current working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    {
        // Every seed below is made while this framework instance lives. Pending messages and
        // shutdown-deleted objects are cleared before it goes out of scope.
        juce::ScopedJuceInitialiser_GUI framework;

        {
            TempelloDocument fresh (false);
            write (folder, fuzztargets::documentReader, "new-document.sng", fuzztargets::exportDocument (fresh));

            TempelloDocument rich (false);
            fillDocument (rich);
            write (folder, fuzztargets::documentReader, "document-with-content.sng", fuzztargets::exportDocument (rich));

            // The unique_ptrs take ownership of the exported elements. The rich track is exported
            // once with false and once with true, giving the seeds with and without notes.
            std::unique_ptr<juce::XmlElement> richTrack (rich.patterns.front()->tracks.front()->exportToXML (false));
            std::unique_ptr<juce::XmlElement> emptyTrack (fresh.patterns.front()->tracks.front()->exportToXML (false));
            std::unique_ptr<juce::XmlElement> withoutNotes (rich.patterns.front()->tracks.front()->exportToXML (true));
            write (folder, fuzztargets::trackReader, "track-with-notes.xml", richTrack->toString());
            write (folder, fuzztargets::trackReader, "new-track.xml", emptyTrack->toString());
            write (folder, fuzztargets::trackReader, "track-without-notes.xml", withoutNotes->toString());

            // The drag-out files of both views: the MIDI files the program writes.
            write (folder, fuzztargets::midiImport, "dragout-song.mid",
                   mididragout::buildFile (mididragout::collectNotes (rich)));
            // fillDocument left patternMode false, so the song drag-out has to be written first.
            // After this switch, with every track of the selected pattern marked, collectNotes
            // gathers the pattern view's notes instead.
            rich.patternMode = true;
            for (auto& track : rich.selectedPattern->tracks)
                track->selected = true;
            write (folder, fuzztargets::midiImport, "dragout-pattern.mid",
                   mididragout::buildFile (mididragout::collectNotes (rich)));
        }

        {
            TempelloPluginAudioProcessor processor;
            // The first state block is taken before the document is filled, so it is the state of
            // an untouched instance.
            write (folder, fuzztargets::pluginState, "new-instance.state", stateOf (processor));

            fillDocument (processor.document);
            // The path lies inside the temporary HOME and ends in a non-ASCII name, written as the
            // UTF-8 bytes for "é". Together with the modified flag, this puts a named, unsaved
            // document into the second state block.
            processor.document.filePath = juce::File (home).getChildFile ("Kelm AUDIO/Pulsewright/userdata/Song \xc3\xa9.sng").getFullPathName();
            processor.document.modified = true;
            write (folder, fuzztargets::pluginState, "named-modified-instance.state", stateOf (processor));
        }

        const juce::File settings (getAppSettingFilePath ("Pulsewright"));

        {
            // The old file is deleted first, so the text read after the block holds only what this
            // document wrote while it lived or as it was destroyed.
            settings.deleteFile();
            TempelloDocument plugin (true);
            plugin.defaultVelocity = 0.3f;
            plugin.centreNoteNo = 48;
        }
        write (folder, fuzztargets::settingsReader, "plugin-settings.xml", settings.loadFileAsString());

        {
            fuzztargets::FakeDeviceManager devices;
            devices.enabledInputIdentifiers = { "in-a", "in-b" };
            TempelloDocument standalone (false);
            standalone.deviceManager = &devices;
            standalone.dissolveByChannelOnImport = true;
            standalone.fixedChannelOnImport = 9;
            standalone.writeApplicationSettings();
            // Cleared before the block closes, so the document's destructor runs with no device
            // manager.
            standalone.deviceManager = nullptr;
        }
        write (folder, fuzztargets::settingsReader, "standalone-settings.xml", settings.loadFileAsString());

        // The update feed as a server sends it, and as the check caches it.
        {
            // The feed has two entries for Pulsewright and one for another product, so a reader
            // has to pick between versions of the same product and skip the other name.
            const juce::String feed ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<Updates>\n  <Products>\n"
                                     "    <Product name=\"Pulsewright\" ver=\"1.7.0\" downloadpage=\"https://pulsewright.invalid/download/1.7.0\"/>\n"
                                     "    <Product name=\"Pulsewright\" ver=\"2.0.1\" downloadpage=\"https://pulsewright.invalid/download/2.0.1\"/>\n"
                                     "    <Product name=\"Other\" ver=\"3.1.4\" downloadpage=\"https://pulsewright.invalid/other\"/>\n"
                                     "  </Products>\n</Updates>\n");
            write (folder, fuzztargets::updateFeedReader, "feed.xml", feed);

            auto parsed = updatefeed::parseFeed (feed.toRawUTF8(), feed.getNumBytesAsUTF8());
            // A fixed download time keeps the cached seed the same from one run to the next.
            updatefeed::writeCache (*parsed, 1'700'000'000'000);
            write (folder, fuzztargets::updateFeedReader, "cached-feed.xml", updatefeed::getCacheFile().loadFileAsString());
        }

        // Names in a documents' folder, separated by '/': plain ones and ".sng"
        // ones, and the kinds other systems and archives leave behind.
        {
            // Each call writes the raw bytes as given. A std::string is used so that embedded
            // bytes, and the bytes after them, are kept.
            const auto names = [&] (const char* name, const std::string& bytes)
            {
                write (folder, fuzztargets::folderNames, name, juce::MemoryBlock (bytes.data(), bytes.size()));
            };

            names ("plain.names", "Song/Take 2.sng/notes.txt/.hidden/Folder.sng/Caf\xc3\xa9.sng");
            // The encoded zero byte: text made of it ends there, the name does not.
            names ("overlong-zero.names", "x\xe0\x80\x80" + std::string (240, 'a') + ".sng/Good.sng");
            names ("overlong-letter.names", "B\xc1\xa1llad.sng");
            names ("latin1.names", "caf\xe9.sng/\xe9t\xe9");
            names ("line-feed.names", "two\nlines.sng/\r\n");
            names ("zero-width.names", "zw\xe2\x80\x8cnj.sng/zw\xe2\x80\x8dj");
            // Names from systems that write Latin-1 and CP1252, and the other
            // kinds of bytes that are not UTF-8, one kind a seed: the framework's
            // strings are made of each (FrameworkNames.h).
            names ("latin1-a-la-claire-fontaine.names", "\xc0 la claire fontaine");
            names ("latin1-voila-remix.names", "Voil\xe0 - remix");
            names ("cp1252-euro-jingle.names", "5\x80 jingle - take 2");
            names ("encoded-zero-then-240-letters.names", "x\xe0\x80\x80" + std::string (240, 'a'));
            names ("lone-lead-bytes-then-text.names", "\x80" "abc/\xc0 la/\xe0 la/\xf0 fin");
            names ("cut-off-sequences.names", "cut\xe2\x82/Voil\xe0/end\xf0");
            names ("past-the-last-code-point.names", "big\xf4\x90\x80\x80");
            names ("surrogate.names", "sur\xed\xa0\x80");
            names ("overlong-letter-in-four-bytes.names", "B\xf0\x80\x81\xa1llad");
            // 255 bytes, the longest a name may be; the second one is cut in the
            // middle of a character to fit.
            std::string accented;
            for (int i = 0; i < 128; ++i)
                accented += "\xc3\xa9";
            // 251 letters plus ".sng" make 255 bytes. The accented name is 128 two-byte
            // characters, 256 bytes, one more than the limit, so cutting at 255 leaves half a
            // character at its end.
            names ("longest-name.names", std::string (251, 'n') + ".sng/" + accented);
        }

        // Gives queued messages 10 ms to run before the shutdown-deleted singletons go, while the
        // framework is still up.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        juce::DeletedAtShutdown::deleteAll();
    }

    // Removes the settings, update cache and backups written above. It runs only after the
    // framework's scope has closed.
    juce::File (home).deleteRecursively();
    return 0;
}
