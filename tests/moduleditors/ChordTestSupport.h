#pragma once

// What the chord chooser tests share: a plug-in document whose first track is the
// target track, what that track auditions, presses and releases of buttons as
// the mouse delivers them, and the guitar chord tables swapped for a test.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"
#include "moduleditors/GuitarChordView.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <memory>
#include <vector>

namespace chordtest
{
    // A plug-in document (auditions go through the track's hand-over slots, which
    // a test can read); its one track is the target track.
    class ChordDocumentFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            doc = std::make_unique<TempelloDocument> (true);
            guitest::pumpMessages();
        }

        void TearDown() override
        {
            doc.reset();
            guitest::pumpMessages();
        }

        Track& target()     { return *doc->selectedPattern->tracks.front(); }

        // The notes the track auditions now, in the order they were given.
        static std::vector<int> auditionOf (Track& track)
        {
            const auto entry = track.currentAudition.load();
            return std::vector<int> (entry.notes, entry.notes + entry.count);
        }

        std::vector<int> audition()     { return auditionOf (target()); }

        // The document without a target track: no pattern selected, or a last
        // selected track that no longer exists.
        void forgetTargetTrack()        { doc->selectedPattern->lastSelectedTrack = "no-such-track"; }

        std::unique_ptr<TempelloDocument> doc;
    };

    inline juce::Point<float> centreOf (juce::Component& c)
    {
        return c.getLocalBounds().toFloat().getCentre();
    }

    // The left button going down on the component's centre.
    inline void press (juce::Component& c)
    {
        const auto at = centreOf (c);
        c.mouseDown (guitest::mouseEvent (c, at, at, 1, guitest::leftButton()));
    }

    // The button coming up at a point (the centre when not given), after a press
    // on the centre.
    inline void release (juce::Component& c, juce::Point<float> at = { -1.0f, -1.0f })
    {
        const auto down = centreOf (c);
        if (at.x < 0.0f)
            at = down;
        c.mouseUp (guitest::mouseEvent (c, at, down, 1, {}, at != down));
    }

    inline void pressAndRelease (juce::Component& c)
    {
        press (c);
        release (c);
    }

    // Presses a cell of a cell row the way the mouse does.
    inline void pressCell (ConitguousButton& cells, int col, bool thenRelease = true)
    {
        const auto cellWidth = (float) cells.getWidth() / (float) cells.cols;
        const juce::Point<float> at ((float) col * cellWidth + cellWidth * 0.5f, (float) cells.getHeight() * 0.5f);
        cells.mouseDown (guitest::mouseEvent (cells, at, at, 1, guitest::leftButton()));
        if (thenRelease)
            cells.mouseUp (guitest::mouseEvent (cells, at, at, 1, {}));
    }

    template <typename ButtonArray>
    juce::Button* buttonWithText (ButtonArray& buttons, const juce::String& text)
    {
        for (auto* b : buttons)
            if (b->getButtonText() == text)
                return b;
        return nullptr;
    }

    // Replaces the guitar chooser's shared tables for the life of the object and
    // puts the previous ones back afterwards: either as the program starts (empty,
    // not read yet: the next chooser reads the embedded database), or as if the
    // embedded database had been the given text.
    class ScopedGuitarTables
    {
    public:
        ScopedGuitarTables()
        {
            save();
        }

        explicit ScopedGuitarTables (const juce::String& text)
        {
            save();
            parsed = GuitarChordDatabase::load (text.toRawUTF8(), text.getNumBytesAsUTF8(),
                                                GuitarChordView::chordlist, GuitarChordView::suffixlist);
            GuitarChordView::databaseLoaded = true;
        }

        ~ScopedGuitarTables()
        {
            GuitarChordView::chordlist.swap (savedList);
            GuitarChordView::suffixlist.swap (savedSuffixes);
            GuitarChordView::databaseLoaded = savedLoaded;
        }

        bool parsed = false;

    private:
        void save()
        {
            savedList.swap (GuitarChordView::chordlist);
            savedSuffixes.swap (GuitarChordView::suffixlist);
            savedLoaded = GuitarChordView::databaseLoaded;
            GuitarChordView::databaseLoaded = false;
        }

        GuitarChordTable savedList;
        std::vector<juce::String> savedSuffixes;
        bool savedLoaded = false;
    };
}
