#pragma once

// What the MIDI import and drag-out tests share: Standard MIDI Files built byte
// by byte, a scratch folder, the repository's fixtures and the outside readers.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <cstdlib>
#include <initializer_list>
#include <unistd.h>
#include <vector>

namespace miditest
{
    using Bytes = std::vector<juce::uint8>;

    // A variable-length quantity.
    inline Bytes vlq (juce::uint32 value)
    {
        Bytes out { (juce::uint8) (value & 0x7f) };

        while ((value >>= 7) != 0)
            out.insert (out.begin(), (juce::uint8) ((value & 0x7f) | 0x80));

        return out;
    }

    inline void append (Bytes& to, const Bytes& more)   { to.insert (to.end(), more.begin(), more.end()); }

    // Track events written as (delta, bytes...) pairs.
    struct TrackWriter
    {
        TrackWriter& event (juce::uint32 delta, std::initializer_list<int> bytes)
        {
            append (data, vlq (delta));
            for (auto b : bytes)
                data.push_back ((juce::uint8) b);
            return *this;
        }

        TrackWriter& on (juce::uint32 delta, int channel, int note, int velocity = 100)
        {
            return event (delta, { 0x90 + channel - 1, note, velocity });
        }

        TrackWriter& off (juce::uint32 delta, int channel, int note)
        {
            return event (delta, { 0x80 + channel - 1, note, 64 });
        }

        TrackWriter& name (const juce::String& text)
        {
            const auto* utf8 = text.toRawUTF8();
            const auto length = (juce::uint32) text.getNumBytesAsUTF8();
            append (data, { 0x00, 0xff, 0x03 });
            append (data, vlq (length));
            data.insert (data.end(), utf8, utf8 + length);
            return *this;
        }

        TrackWriter& end()          { return event (0, { 0xff, 0x2f, 0x00 }); }

        // Bytes as they stand, delta included.
        TrackWriter& raw (std::initializer_list<int> bytes)
        {
            for (auto b : bytes)
                data.push_back ((juce::uint8) b);
            return *this;
        }

        Bytes data;
    };

    inline Bytes chunk (const char* tag, const Bytes& body)
    {
        Bytes out (tag, tag + 4);
        const auto n = (juce::uint32) body.size();
        append (out, { (juce::uint8) (n >> 24), (juce::uint8) (n >> 16), (juce::uint8) (n >> 8), (juce::uint8) n });
        append (out, body);
        return out;
    }

    // A whole file: the header, then one track chunk per track.
    inline Bytes smf (int division, const std::vector<TrackWriter>& tracks, int format = 1)
    {
        const auto n = (int) tracks.size();
        auto out = chunk ("MThd", { 0, (juce::uint8) format, (juce::uint8) (n >> 8), (juce::uint8) n,
                                    (juce::uint8) ((division >> 8) & 0xff), (juce::uint8) (division & 0xff) });

        for (const auto& t : tracks)
            append (out, chunk ("MTrk", t.data));

        return out;
    }

    // A folder of its own for each test, under the test home.
    inline juce::File scratchFolder (const juce::String& name)
    {
        auto folder = testsupport::getTestHome().getChildFile ("midi-tests").getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    inline juce::File writeFile (const juce::File& file, const Bytes& bytes)
    {
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    inline bool isRepositoryRoot (const juce::File& folder)
    {
        return folder.getChildFile ("tests").getChildFile ("data").getChildFile ("midi-parser-fixtures").isDirectory();
    }

    // The repository's copy of the MIDI parser fixtures, found from this file's
    // compiled-in path, PULSEWRIGHT_SOURCE_DIR or the working folder.
    inline juce::File fixturesFolder()
    {
        juce::Array<juce::File> starts;

        if (const auto* named = std::getenv ("PULSEWRIGHT_SOURCE_DIR"); named != nullptr && juce::File::isAbsolutePath (named))
            starts.add (juce::File (named));

        if (juce::File::isAbsolutePath (__FILE__))
            starts.add (juce::File (__FILE__).getParentDirectory());

        starts.add (juce::File::getCurrentWorkingDirectory());

        for (auto folder : starts)
        {
            for (; folder.getFullPathName().isNotEmpty(); folder = folder.getParentDirectory())
            {
                if (isRepositoryRoot (folder))
                    return folder.getChildFile ("tests").getChildFile ("data").getChildFile ("midi-parser-fixtures");

                if (folder.getParentDirectory() == folder)
                    break;
            }
        }

        return {};
    }

    // Runs a program and returns its standard output, or nothing when it could
    // not be started or did not finish well.
    inline bool runProgram (const juce::StringArray& arguments, juce::String& output, int timeoutMs = 20000)
    {
        juce::ChildProcess process;

        if (! process.start (arguments, juce::ChildProcess::wantStdOut))
            return false;

        output = process.readAllProcessOutput();

        if (! process.waitForProcessToFinish (timeoutMs))
        {
            process.kill();
            return false;
        }

        return process.getExitCode() == 0;
    }

    // The first of the candidates that exists as an executable file.
    inline juce::File findProgram (std::initializer_list<const char*> candidates)
    {
        for (auto* path : candidates)
        {
            const juce::File file (path);

            if (file.existsAsFile() && ::access (path, X_OK) == 0)
                return file;
        }

        return {};
    }
}
