/*
 * Helpers shared by document tests: a short message pump, listeners that record document and track
 * notifications, text snapshots of a document's content and of the notes its tracks render, the
 * app's user folder, settings and log paths, and a way to append a pattern. Tests take a snapshot
 * before and after an operation and compare the two strings, so each snapshot must be built the
 * same way every time.
 */
#pragma once

#include <JuceHeader.h>

#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/UserFolders.h"

#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

namespace doctest_support
{
    // Lets posted messages run.
    inline void pumpMessages (int milliseconds = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    struct RecordingListener : public DocInfoUpdateListener
    {
        void onDocInfoUpdate (UpdateCategory category) override
        {
            // Categories are kept in arrival order as ints, so repeats and ordering both stay
            // visible to a test.
            received.push_back ((int) category);
            if (onUpdate)
                onUpdate (category);
        }

        // Counts matching entries: after updates 1, 3, 1, count (1) returns 2 and count (2)
        // returns 0.
        int count (int category) const
        {
            int n = 0;
            for (auto c : received)
                n += (c == category) ? 1 : 0;
            return n;
        }

        std::vector<int> received;
        std::function<void (UpdateCategory)> onUpdate;
    };

    struct TrackFlagListener : public TrackInfoUpdateListener
    {
        void onTrackInforUpdate (int flag) override { flags.push_back (flag); }
        std::vector<int> flags;
    };

    // Registers with a document for the lifetime of the object.
    struct ScopedListener : public RecordingListener
    {
        // Holds the document by reference, so it must be destroyed before the document it listens
        // to.
        explicit ScopedListener (TempelloDocument& d) : doc (d)   { doc.addListener (this); }
        ~ScopedListener() override                                { doc.removeListener (this); }
        TempelloDocument& doc;
    };

    // The whole editable content (patterns with tracks and notes, then the song) as text.
    inline juce::String contentText (const TempelloDocument& doc)
    {
        juce::String text;
        for (auto& pattern : doc.patterns)
        {
            // The exported element is owned here and freed once its text has been appended.
            std::unique_ptr<juce::XmlElement> xml (pattern->exportToXML());
            text << xml->toString();
        }
        std::unique_ptr<juce::XmlElement> song (doc.song->exportToXml());
        text << song->toString();
        return text;
    }

    // What the real-time side would play: every track's rendered notes, pattern by
    // pattern, with the values exactly as stored.
    inline std::string renderedText (const TempelloDocument& doc)
    {
        std::ostringstream text;
        // Seventeen significant digits let any double print distinctly, so two values that differ
        // only in their last bit still give different snapshots.
        text << std::setprecision (17);

        for (auto& pattern : doc.patterns)
        {
            for (auto& track : pattern->tracks)
            {
                // One line per track: its uuid, then
                // key/note/velocity/duration/probability/first/id for each event, in the
                // container's own iteration order.
                text << track->uuid << ":";
                for (const auto& [key, e] : track->finalNoteEvents)
                    text << " " << key << "/" << e.note << "/" << e.velocity << "/" << e.duration << "/"
                         << e.probability << "/" << e.first << "/" << e.id;
                text << "\n";
            }
        }

        return text.str();
    }

    inline juce::String patternText (const Pattern& pattern)
    {
        std::unique_ptr<juce::XmlElement> xml (pattern.exportToXML());
        return xml->toString();
    }

    inline juce::File userFolder()
    {
        return juce::File (getDefaultDirectory ("Pulsewright"));
    }

    inline juce::File settingsFile()
    {
        return juce::File (getAppSettingFilePath ("Pulsewright"));
    }

    inline juce::File logFile()
    {
        return userFolder().getChildFile ("Pulsewright.log");
    }

    // Adds a pattern of the given length at the end of the document's list.
    inline std::shared_ptr<Pattern> addPattern (TempelloDocument& doc, const juce::String& name, int numBeats)
    {
        auto pattern = std::make_shared<Pattern> (doc, name);
        // The length is set before the pattern is appended, so the pattern already has it when it
        // appears in the list.
        pattern->numBeats = numBeats;
        // The append to doc.patterns is serialized with any other code that holds trackLock.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.patterns.push_back (pattern);
        return pattern;
    }
}
