#pragma once

// What the editor tests share: a document with its initial pattern, quick access
// to its tracks, and a fake clock for the views that keep time.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "widgets/Palette.h"

#include <memory>

namespace editortest
{
    using guitest::colourNear;
    using guitest::countPixels;
    using guitest::pumpMessages;

    // A plug-in document (no devices): pattern "Pattern1" of 8 beats with one track
    // of 32 steps at 4 steps per beat.
    class DocumentFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            doc = std::make_unique<TempelloDocument> (true);
            pumpMessages();
        }

        void TearDown() override
        {
            doc.reset();
            pumpMessages();
        }

        Pattern& pattern()                  { return *doc->selectedPattern; }
        std::shared_ptr<Pattern> patternPtr()  { return doc->selectedPattern; }
        Track& track (int index = 0)        { return *pattern().tracks[(size_t) index]; }
        std::shared_ptr<Track> trackPtr (int index = 0) { return pattern().tracks[(size_t) index]; }

        // Appends a track with the given steps per beat over the pattern's length.
        Track& addTrack (int subdiv, bool selected = false)
        {
            pattern().addTrack ({});
            auto& t = *pattern().tracks.back();
            t.subdiv = subdiv;
            t.setLength (pattern().numBeats);
            t.selected = selected;
            return t;
        }

        std::unique_ptr<TempelloDocument> doc;
    };

    // A clock that tests move by hand.
    struct FakeClock
    {
        juce::int64 now = 1000000;
    };

    // A stand-in for the editor root: found by name, holding the common horizontal
    // scroll bar whose moves set the document's scroll offset.
    class FakeEditorRoot : public juce::Component,
                           private juce::ScrollBar::Listener
    {
    public:
        explicit FakeEditorRoot (TempelloDocument& d) : doc (d)
        {
            setName ("TempelloMainComponent");
            addAndMakeVisible (scrollBar);
            scrollBar.setRangeLimits (0.0, 100000.0);
            scrollBar.setCurrentRange (0.0, 500.0);
            scrollBar.addListener (this);
        }

        ~FakeEditorRoot() override { scrollBar.removeListener (this); }

        TempelloDocument& doc;
        juce::ScrollBar scrollBar { false };

    private:
        void scrollBarMoved (juce::ScrollBar*, double start) override { doc.scrollX = (float) start; }
    };
}

#include "editors/PianoRoll.h"
#include "widgets/SharedTimerTicks.h"

namespace editortest
{
    // A piano roll whose clock the test moves and whose timer only runs when the
    // test calls it.
    class TestPianoRoll : public PianoRoll
    {
    public:
        TestPianoRoll (TempelloDocument& d, const std::shared_ptr<Pattern>& p, const std::shared_ptr<Track>& t)
            : PianoRoll (d, p, t)
        {
            SharedTimerTicks::detach (*this);
        }

        juce::int64 currentTimeMillis() const override { return clock.now; }

        FakeClock clock;
    };

    // Every test that builds a piano roll leaves the shared cursors as the editor
    // root would: deleted.
    struct ScopedEditorCursors
    {
        ~ScopedEditorCursors()
        {
            PianoRoll::pencilCursor.reset();
            PianoRoll::eraserCursor.reset();
        }
    };

    inline CoreNoteEvent noteEvent (float velocity, int durationTicks = 120, bool selected = false)
    {
        CoreNoteEvent e;
        e.velocity = velocity;
        e.durationTick = durationTicks;
        e.selected = selected;
        return e;
    }

    inline juce::MouseWheelDetails wheelDetails (float deltaX, float deltaY, bool inertial = false)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = inertial;
        return details;
    }
}

namespace editortest
{
    // Records the categories the document announces while it lives.
    struct RecordingDocListener : public DocInfoUpdateListener
    {
        explicit RecordingDocListener (TempelloDocument& d) : doc (d)  { doc.addListener (this); }
        ~RecordingDocListener() override                               { doc.removeListener (this); }

        void onDocInfoUpdate (UpdateCategory category) override        { received.push_back ((int) category); }

        TempelloDocument& doc;
        std::vector<int> received;
    };
}
