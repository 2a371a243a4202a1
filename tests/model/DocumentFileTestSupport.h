#pragma once

#include <gtest/gtest.h>

#include "mainwindow/FileSaver.h"
#include "model/AlertSeam.h"
#include "model/FileDescriptor.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/UserFolders.h"

#include <deque>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <vector>

namespace docfiletest
{
    // The document's open/save dialog content as the main window builds it.
    inline CategorizedFileChooserSaver& fileDialogOf (TempelloDocument& doc)
    {
        return dynamic_cast<CategorizedFileChooserSaver&> (*doc.fileChooserSaver);
    }

    // Stands in for the user in front of the alerts: records every alert and
    // answers from a script, or keeps the question open when the script is empty.
    class ScriptedUser : public AlertPresenter
    {
    public:
        void show (const AlertRequest& request, std::function<void (int)> onResult) override
        {
            requests.push_back (request);

            if (! answers.empty())
            {
                const int answer = answers.front();
                answers.pop_front();

                if (onResult)
                    onResult (answer);
                return;
            }

            pending.push_back (std::move (onResult));
        }

        // Answers the oldest open question.
        void answer (int result)
        {
            ASSERT_FALSE (pending.empty());
            auto callback = std::move (pending.front());
            pending.erase (pending.begin());

            if (callback)
                callback (result);
        }

        std::vector<AlertRequest> requests;
        std::deque<int> answers;
        std::vector<std::function<void (int)>> pending;
    };

    // Records every category a document announces.
    class CategoryRecorder : public DocInfoUpdateListener
    {
    public:
        explicit CategoryRecorder (TempelloDocument& d) : doc (d)   { doc.addListener (this); }
        ~CategoryRecorder() override                                  { doc.removeListener (this); }

        void onDocInfoUpdate (UpdateCategory category) override     { categories.push_back ((int) category); }

        TempelloDocument& doc;
        std::vector<int> categories;
    };

    // An undo step that only counts.
    class CountingAction : public Action
    {
    public:
        explicit CountingAction (int& undoCount, int& redoCount) : undos (undoCount), redos (redoCount) {}
        void undo() override { ++undos; }
        void redo() override { ++redos; }

        int& undos;
        int& redos;
    };

    // A symbolic link at `link` whose target is the text `target`, as given.
    inline bool makeLink (const juce::File& link, const juce::String& target)
    {
        return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
    }

    // A fresh folder for one test inside "User Data" of the test run's private
    // home (a document saves its own file nowhere else), removed with it.
    class ScratchFolder
    {
    public:
        ScratchFolder()
            : folder (DocumentStoreRule::ofThisUser().userData.getChildFile ("docfile-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
        }

        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        const juce::File folder;
    };

    // What `work` returns, run in a child process of its own: one that may take
    // on another user or a limit the test's own process must not. A child that
    // did not end normally adds "(the child died)" to what it sent.
    inline juce::String textFromChild (const std::function<juce::String()>& work)
    {
        int ends[2] = {};

        if (::pipe (ends) != 0)
            return "(no pipe)";

        const auto child = ::fork();

        if (child < 0)
        {
            ::close (ends[0]);
            ::close (ends[1]);
            return "(no child)";
        }

        if (child == 0)
        {
            ::close (ends[0]);
            const auto text = work();
            filedescriptor::writeAll (ends[1], text.toRawUTF8(), text.getNumBytesAsUTF8());
            ::_exit (0);
        }

        ::close (ends[1]);
        juce::MemoryOutputStream received;

        for (char buffer[512];;)
        {
            const auto numRead = ::read (ends[0], buffer, sizeof (buffer));

            if (numRead <= 0)
                break;

            received.write (buffer, (size_t) numRead);
        }

        ::close (ends[0]);
        int status = 0;
        const bool ended = ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
        return received.toUTF8() + (ended ? "" : "(the child died)");
    }

    // In a child process run as root: takes on the user "nobody", who may write
    // only what permissions let everyone write. False when that is not possible.
    inline bool becomeAnotherUser()
    {
        constexpr uid_t nobody = 65534;
        return ::setgroups (0, nullptr) == 0 && ::setgid (nobody) == 0 && ::setuid (nobody) == 0;
    }

    inline juce::String exportText (const TempelloDocument& doc)
    {
        juce::MemoryOutputStream out;
        doc.exportAsXML (out);
        return out.toUTF8();
    }

    inline bool importText (TempelloDocument& doc, const juce::String& text)
    {
        juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        return doc.importFromXML (in);
    }

    inline bool importBytes (TempelloDocument& doc, const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream in (bytes, false);
        return doc.importFromXML (in);
    }

    inline std::vector<juce::String> patternUuids (const TempelloDocument& doc)
    {
        std::vector<juce::String> uuids;
        for (auto& p : doc.patterns)
            uuids.push_back (p->uuid);
        return uuids;
    }

    // A document with three patterns of different lengths, tracks whose
    // modulators and notes differ from the defaults, a memo, non-default root
    // values and a song that plays the patterns in a mixed order.
    inline void fillRichDocument (TempelloDocument& doc)
    {
        auto first = doc.patterns.front();
        first->setName ("Intro");
        first->addTrack ("Bass");

        auto bass = first->tracks.back();
        CoreNoteEvent note;
        note.velocity = 0.5f;
        note.durationTick = 240;
        note.substepDiv = 3;
        note.probability = 0.75f;
        note.deltaVelRelAdditive[1] = -0.25f;
        bass->setNote (4, 48, note, false);
        bass->modulators[0]->setIntensity (0.375);
        bass->modulators[4]->setIntensity (0.25);
        bass->modulators[4]->bypassed = true;

        auto second = std::make_shared<Pattern> (doc, juce::String ("Verse"));
        second->numBeats = 4;
        second->addTrack ("Lead");
        second->tracks.back()->setLength (4);
        second->tracks.back()->setNote (2, 72, note, false);

        auto third = std::make_shared<Pattern> (doc, juce::String ("Bridge"));
        third->numBeats = 16;
        third->addTrack ({});
        third->tracks.back()->setLength (16);

        doc.patterns.push_back (second);
        doc.patterns.push_back (third);

        for (auto& pattern : { second, first, third, second })
        {
            PatternEntryInSong entry;
            entry.pattern = pattern;
            entry.instanceUuid = juce::Uuid().toString();
            doc.song->entries.push_back (entry);
        }

        doc.song->entries.front().selected = true;
        doc.song->loop = false;
        doc.song->reconstruct();

        doc.bpm = 133.5;
        doc.shiftPpq = -0.25;
        doc.bypassAllMod = true;
        doc.shrinkModCtrl = true;
        doc.patternMode = false;
        doc.mainWindowWidth = 1024;
        doc.mainWindowHeight = 700;
        doc.memo = "Verse & chorus <draft>\nsecond line";
        doc.on = false;
    }
}
