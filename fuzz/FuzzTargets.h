#pragma once

// The readers that take bytes from outside (document files, host state blocks,
// the settings file, track elements, the update feed, imported MIDI files, the
// names of what lies in the user's folders), each wrapped as one entry point that
// takes raw bytes. The fuzzing harnesses call
// them with generated input and the model tests replay every input that ever
// broke one of them.
//
// An entry point returns an empty string when the reader coped, or a
// description of a broken promise (content it accepted that does not survive a
// save and a reload). Crashes and sanitizer reports are the other findings.
//
// Everything here runs on the message thread.

#include <JuceHeader.h>

#include "engine/PluginProcessor.h"
#include "mainwindow/MidiImport.h"
#include "model/DocumentFileFormat.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "engine/MidiDevices.h"
#include "FolderNamesTarget.h"
#include "UpdateFeedTarget.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fuzztargets
{
    inline constexpr const char* documentReader = "document";
    inline constexpr const char* pluginState = "pluginstate";
    inline constexpr const char* settingsReader = "settings";
    inline constexpr const char* trackReader = "track";
    inline constexpr const char* midiImport = "midiimport";

    inline juce::String toText (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
    }

    // Two saved documents hold the same content. The only text content, the memo,
    // is written with its line breaks as they are, and the XML reader turns CR LF
    // and CR into LF (as XML requires): that difference is not one of content.
    inline bool sameDocumentText (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        if (a == b)
            return true;

        // One pass over the bytes: replacing in the text copies it once per line
        // break, which for a long memo of line breaks takes longer than a run.
        auto normalise = [] (const juce::MemoryBlock& block)
        {
            std::string text;
            text.reserve (block.getSize());
            const auto* bytes = static_cast<const char*> (block.getData());

            for (size_t i = 0; i < block.getSize(); ++i)
            {
                if (bytes[i] != '\r')
                    text += bytes[i];
                else if (i + 1 >= block.getSize() || bytes[i + 1] != '\n')
                    text += '\n';
            }

            return text;
        };

        return normalise (a) == normalise (b);
    }

    inline juce::MemoryBlock exportDocument (const TempelloDocument& document)
    {
        juce::MemoryBlock text;
        {
            juce::MemoryOutputStream out (text, false);
            document.exportAsXML (out);
        }
        return text;
    }

    // A standalone's device manager with a few inputs that "open" without
    // hardware; as with real devices, one without an identifier never opens.
    struct FakeDeviceManager : public MidiDeviceRegistry
    {
        FakeDeviceManager()
        {
            for (auto* id : { "in-a", "in-b", "" })
                midiInputs.add (new MidiDeviceListEntry (juce::MidiDeviceInfo (id, id)));

            midiOutputs.add (new MidiDeviceListEntry (juce::MidiDeviceInfo ("out-a", "out-a")));
        }

        void openDevice (bool isInput, int index) override
        {
            if (isInput && juce::isPositiveAndBelow (index, midiInputs.size()))
                if (const auto& id = midiInputs[index]->deviceInfo.identifier; id.isNotEmpty())
                    enabledInputIdentifiers.insert (id);
        }

        void closeDevice (bool, int, bool) override {}
    };

    // The long-lived objects the readers work on. Built once per process (they are
    // expensive: look-and-feel, log file, settings), on the message thread, after
    // the framework is up and HOME points somewhere harmless.
    class Context
    {
    public:
        Context()
        {
            standaloneDocument.deviceManager = &devices;
        }

        ~Context()
        {
            standaloneDocument.deviceManager = nullptr;
        }

        TempelloDocument& getStandaloneDocument()   { return standaloneDocument; }
        // Two documents for reading the same text with both readers.
        TempelloDocument& getReaderDocument()       { return readerDocument; }
        TempelloDocument& getFrameworkDocument()    { return frameworkDocument; }
        FakeDeviceManager& getDevices()             { return devices; }

        TempelloPluginAudioProcessor& getProcessor()
        {
            if (processor == nullptr)
                processor = std::make_unique<TempelloPluginAudioProcessor>();

            return *processor;
        }

    private:
        FakeDeviceManager devices;
        TempelloDocument standaloneDocument { false };
        TempelloDocument readerDocument { true }, frameworkDocument { true };
        std::unique_ptr<TempelloPluginAudioProcessor> processor;
    };

    // A few blocks of playback the way the standalone's clock drives them, then a
    // stop: what a loaded document holds must also play without harm.
    inline void playBriefly (TempelloDocument& document)
    {
        constexpr int blockSize = 4800;
        constexpr double sampleRate = 48000.0;

        juce::AudioBuffer<float> audio (0, 0);
        juce::MidiBuffer input;
        std::vector<MidiBufferWrapper> outputs;

        document.prepareToPlay (sampleRate, blockSize);
        document.ppqPosition = 0.0;
        document.ppqCompensation = 0.0;
        document.samplePosition = 0;
        document.restartRequested.exchange (false);
        document.transportState.exchange (1);

        for (int block = 0; block < 6; ++block)
        {
            input.clear();
            input.addEvent (juce::MidiMessage::noteOn (1, 60 + block, (juce::uint8) 100), block * 100);
            document.processBlock (audio, input, outputs);
            document.ppqPosition += document.bpm.load() * ((double) blockSize / sampleRate) / 60.0;
            document.samplePosition += blockSize;
        }

        document.transportState.exchange (0);
        input.clear();
        document.processBlock (audio, input, outputs);
    }

    //==========================================================================
    // Every run of 32 hexadecimal digits (a uuid) as "U": a reader makes a new,
    // random uuid for an element without one.
    inline std::string withoutUuids (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        const auto size = block.getSize();
        std::string text;
        text.reserve (size);

        const auto isHex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };

        for (size_t i = 0; i < size;)
        {
            size_t run = 0;

            while (i + run < size && run < 32 && isHex (bytes[i + run]))
                ++run;

            if (run == 32 && (i + run >= size || ! isHex (bytes[i + run])) && (i == 0 || ! isHex (bytes[i - 1])))
            {
                text += 'U';
                i += run;
            }
            else
            {
                text += bytes[i++];
            }
        }

        return text;
    }

    // The document reader reads the program's own form of a pattern itself and
    // leaves everything else to the framework's parser, with the same result:
    // the same text read with every pattern through the framework's parser must be
    // accepted or refused alike and give the same document. Both documents start
    // from the same content, since a file of another version keeps the patterns
    // the document had.
    inline juce::String checkReadersAgree (Context& context, const void* data, size_t size)
    {
        auto& reader = context.getReaderDocument();
        auto& framework = context.getFrameworkDocument();

        static const char* const start = "<?xml version=\"1.0\"?><Pulsewright xmlver=\"1\"><Patterns>"
                                         "<Pattern uuid=\"0123456789abcdef0123456789abcdef\"/></Patterns></Pulsewright>";

        for (auto* document : { &reader, &framework })
        {
            juce::MemoryInputStream in (start, std::strlen (start), false);

            if (! document->importFromXML (in))
                return "the starting document of the reader comparison could not be read";
        }

        juce::MemoryInputStream in (data, size, false);
        const bool accepted = reader.importFromXML (in);
        bool acceptedByFramework = false;

        {
            const documentfile::ScopedFrameworkPatternReading everyPatternThroughTheFramework;
            juce::MemoryInputStream again (data, size, false);
            acceptedByFramework = framework.importFromXML (again);
        }

        if (accepted != acceptedByFramework)
            return juce::String ("the document reader ") + (accepted ? "accepted" : "refused")
                   + " a text that the framework's parser " + (accepted ? "refused" : "accepted");

        const auto read = exportDocument (reader);
        const auto readByFramework = exportDocument (framework);

        if (withoutUuids (read) != withoutUuids (readByFramework))
            return "the document reader read a text other than the framework's parser did:\n" + toText (read)
                   + "\n----\n" + toText (readByFramework);

        return {};
    }

    //==========================================================================
    // A whole ".sng" text into the document. Whatever the reader accepts must load
    // again, unchanged, once it has been saved.
    inline juce::String readDocument (Context& context, const uint8_t* data, size_t size)
    {
        if (auto disagreement = checkReadersAgree (context, data, size); disagreement.isNotEmpty())
            return disagreement;

        auto& document = context.getStandaloneDocument();

        juce::MemoryInputStream in (data, size, false);

        if (! document.importFromXML (in))
            return {};

        const auto saved = exportDocument (document);
        juce::MemoryInputStream again (saved, false);

        if (! document.importFromXML (again))
            return "a document the reader accepted could not be loaded again after saving it:\n" + toText (saved);

        const auto savedAgain = exportDocument (document);

        if (! sameDocumentText (saved, savedAgain))
            return "saving, loading and saving a document changed it:\n" + toText (saved) + "\n----\n" + toText (savedAgain);

        playBriefly (document);
        return {};
    }

    //==========================================================================
    // A host's state block into the plug-in. The state the restored plug-in would
    // hand back must restore to the same document, name and flag.
    inline juce::String restorePluginState (Context& context, const uint8_t* data, size_t size)
    {
        auto& processor = context.getProcessor();
        auto& document = processor.document;

        // The host hands a pointer and an int; a block that does not fit one is
        // not something a host can give.
        if (size > (size_t) std::numeric_limits<int>::max())
            return {};

        // The document in the block (past the path, its zero byte and the flag)
        // reads the same with both readers.
        if (const auto* zero = size > 0 ? static_cast<const uint8_t*> (std::memchr (data, 0, size)) : nullptr)
        {
            const auto textStart = (size_t) (zero - data) + 2;

            if (textStart <= size)
                if (auto disagreement = checkReadersAgree (context, data + textStart, size - textStart);
                    disagreement.isNotEmpty())
                    return disagreement;
        }

        processor.setStateInformation (size > 0 ? data : nullptr, (int) size);

        // What getStateInformation puts into the block, without its backup file.
        const auto path = document.filePath;
        const auto modified = document.modified;
        const auto text = exportDocument (document);

        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeString (path);
            out.writeByte (modified ? 1 : 0);
            out.write (text.getData(), text.getSize());
        }

        processor.setStateInformation (block.getData(), (int) block.getSize());

        if (document.filePath != path)
            return "the document's name did not survive a save and restore of the state: \"" + path + "\" became \""
                   + document.filePath + "\"";

        if (document.modified != modified)
            return "the modified flag did not survive a save and restore of the state";

        const auto textAgain = exportDocument (document);

        if (! sameDocumentText (text, textAgain))
            return "saving and restoring the state changed the document:\n" + toText (text) + "\n----\n" + toText (textAgain);

        // A few host blocks on the plug-in's own clock, then a stop.
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        document.transportState.exchange (1);

        for (int blockIndex = 0; blockIndex < 8; ++blockIndex)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + blockIndex, (juce::uint8) 100), blockIndex * 10);
            processor.processBlock (audio, midi);
        }

        document.transportState.exchange (0);
        midi.clear();
        processor.processBlock (audio, midi);
        return {};
    }

    //==========================================================================
    // The settings file, read by the standalone (with its devices) and by the
    // plug-in, then written and read back.
    inline juce::String readSettings (Context& context, const uint8_t* data, size_t size)
    {
        auto& document = context.getStandaloneDocument();
        const juce::File file (getAppSettingFilePath ("Pulsewright"));

        if (! file.replaceWithData (data, size))
            return "could not write the settings file for the reader";

        auto* devices = document.deviceManager;
        document.deviceManager = nullptr;
        document.readApplicationSettings();
        document.deviceManager = devices;
        document.readApplicationSettings();

        document.writeApplicationSettings();

        const auto velocity = document.defaultVelocity;
        const auto centre = document.centreNoteNo;
        const auto channelAssignment = document.channelAssignmentOnImport;
        const auto dissolve = document.dissolveByChannelOnImport;
        const auto ignore = document.ignoreTrackWithoutNoteOnImport;
        const auto fixedChannel = document.fixedChannelOnImport;
        const auto startChannel = document.startChannelOnImport;
        const auto enabled = context.getDevices().enabledInputIdentifiers;

        // Values nobody reads while the file is checked, so a value that does not
        // come back shows.
        document.defaultVelocity = 0.123f;
        document.centreNoteNo = -77;
        document.channelAssignmentOnImport = -77;
        document.dissolveByChannelOnImport = ! dissolve;
        document.ignoreTrackWithoutNoteOnImport = ! ignore;
        document.fixedChannelOnImport = -77;
        document.startChannelOnImport = -77;

        document.readApplicationSettings();

        const bool sameVelocity = std::memcmp (&velocity, &document.defaultVelocity, sizeof (velocity)) == 0
                                  || velocity == document.defaultVelocity;

        if (! sameVelocity
            || centre != document.centreNoteNo
            || channelAssignment != document.channelAssignmentOnImport
            || dissolve != document.dissolveByChannelOnImport
            || ignore != document.ignoreTrackWithoutNoteOnImport
            || fixedChannel != document.fixedChannelOnImport
            || startChannel != document.startChannelOnImport)
            return "the settings written did not read back the same:\n" + file.loadFileAsString();

        if (enabled != context.getDevices().enabledInputIdentifiers)
            return "the enabled MIDI inputs written did not read back the same:\n" + file.loadFileAsString();

        return {};
    }

    //==========================================================================
    // One "Track" element, as the document reader would hand it over, into a new
    // track of the document's first pattern. A written track must read back the same.
    inline juce::String readTrack (Context& context, const uint8_t* data, size_t size)
    {
        auto& document = context.getStandaloneDocument();
        auto element = documentfile::parseDocument (data, size);

        if (element == nullptr)
            return {};

        auto* pattern = document.patterns.empty() ? nullptr : document.patterns.front().get();
        std::unique_ptr<Track> track;

        try
        {
            track = std::make_unique<Track> (document, pattern, element.get());
        }
        catch (const char*)
        {
            // An unknown modulator kind: the enclosing reader rejects the file.
            return {};
        }

        std::unique_ptr<juce::XmlElement> written (track->exportToXML (false));
        const auto text = written->toString();

        Track readBack (document, pattern, written.get());
        std::unique_ptr<juce::XmlElement> writtenAgain (readBack.exportToXML (false));
        const auto textAgain = writtenAgain->toString();

        if (textAgain != text)
            return "writing, reading and writing a track changed it:\n" + text + "\n----\n" + textAgain;

        return {};
    }

    //==========================================================================
    // A MIDI file into the import, with each track's channel taken from the file,
    // once whole and once dissolved by channel. A file not read plans nothing and
    // is named; what is planned lies inside the new tracks; the new tracks write
    // and read back the same; one undo takes the whole import back (which also
    // leaves the document as the next input finds it).
    inline juce::String importMidiFile (Context& context, const uint8_t* data, size_t size)
    {
        auto& document = context.getStandaloneDocument();
        const auto pattern = document.selectedPattern;
        const auto numSteps = Track::stepsFor ((int) pattern->numBeats, 4);
        const auto read = midifilereader::read (data, size);
        const juce::File file ("/fuzz/input.mid");

        midiimport::Options options;
        options.channelAssignment = 2;
        midiimport::Plan plan;
        midiimport::addFile (plan, file, read, options, numSteps, 4);
        options.dissolveByChannel = true;
        midiimport::addFile (plan, file, read, options, numSteps, 4);

        if (read.problem != midifilereader::Problem::none)
        {
            if (! plan.tracks.empty() || plan.skipped.size() != 2 || ! plan.skipped[0].contains ("input.mid"))
                return "a file that was not read was planned, or not named: " + plan.skipped.joinIntoString ("\n");

            return {};
        }

        for (const auto& planned : plan.tracks)
        {
            if (planned.channel < 1 || planned.channel > 16 || planned.name.isEmpty())
                return "a planned track without a channel or a name";

            for (const auto& note : planned.notes)
                if (note.step < 0 || note.step >= numSteps || note.noteNumber < 0 || note.noteNumber > 127
                    || note.event.durationTick < 0 || note.event.durationTick > midiimport::maxDurationTicks
                    || ! (note.event.velocity > 0.0f && note.event.velocity <= 1.0f))
                    return "a planned note outside its track or its ranges";
        }

        const auto before = pattern->tracks.size();
        const auto created = (size_t) midiimport::apply (document, plan);

        if (created != plan.tracks.size() || pattern->tracks.size() != before + created)
            return "the import did not add the tracks it planned";

        for (size_t i = before; i < pattern->tracks.size(); ++i)
        {
            std::unique_ptr<juce::XmlElement> written (pattern->tracks[i]->exportToXML (false));
            Track readBack (document, pattern.get(), written.get());
            std::unique_ptr<juce::XmlElement> writtenAgain (readBack.exportToXML (false));

            if (writtenAgain->toString() != written->toString())
                return "an imported track does not read back the same:\n" + written->toString();
        }

        if (created > 0)
            document.actionManager.undo();

        document.actionManager.clear();

        if (pattern->tracks.size() != before)
            return "one undo did not take the whole import back";

        return {};
    }

    //==========================================================================
    // Names of files and folders in a documents' folder (FolderNamesTarget.h),
    // with the real document's test of whether a file is one of its documents.
    inline juce::String listFolderNames (Context& context, const uint8_t* data, size_t size)
    {
        return foldernames::listFolderNames (context.getStandaloneDocument(), data, size);
    }

    //==========================================================================
    using Entry = juce::String (*) (Context&, const uint8_t*, size_t);

    inline Entry findEntry (const juce::String& harness)
    {
        if (harness == documentReader)  return readDocument;
        if (harness == pluginState)     return restorePluginState;
        if (harness == settingsReader)  return readSettings;
        if (harness == trackReader)     return readTrack;
        if (harness == updateFeedReader) return readUpdateFeed;
        if (harness == midiImport)      return importMidiFile;
        if (harness == folderNames)     return listFolderNames;
        return nullptr;
    }
}
