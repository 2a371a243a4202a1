#pragma once

// What the editor-root tests share: documents to show and the root itself.

#include "common/GuiTestSupport.h"

#include "editors/CommonRulerView.h"
#include "editors/PatternSelector.h"
#include "editors/PianoRoll.h"
#include "editors/SongView.h"
#include "editors/TimeIndicator.h"
#include "editors/TrackPanel.h"
#include "mainwindow/ChordInputWindow.h"
#include "mainwindow/CommonBar.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/PatternUpperBar.h"
#include "mainwindow/UpperBar.h"
#include "moduleditors/GeneratorView.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "widgets/Palette.h"

#include <memory>

namespace mainwindowtest
{
    inline CoreNoteEvent note (float velocity = 0.7f, int durationTicks = 240)
    {
        CoreNoteEvent event;
        event.velocity = velocity;
        event.durationTick = durationTicks;
        event.substepDiv = 1;
        event.probability = 1.0f;
        return event;
    }

    // Several tracks with notes of their own, the second one selected as well.
    inline void makeBusy (TempelloDocument& doc)
    {
        auto pattern = doc.selectedPattern;

        for (auto name : { "Kick", "Snare", "Hats", "Bass", "Lead" })
            pattern->addTrack (name);

        int index = 0;
        for (auto& track : pattern->tracks)
        {
            const auto steps = track->getNumSteps();
            for (int step = index % 3; step < steps; step += 2 + index % 3)
                track->setNote (step, 36 + 5 * index + step % 7, note (0.4f + 0.1f * (float) (step % 6)), false);
            ++index;
        }

        pattern->tracks[1]->selected = true;
        doc.actionManager.clear();
        doc.modified = false;
    }

    inline std::shared_ptr<Track> track (TempelloDocument& doc, size_t index)
    {
        return doc.selectedPattern->tracks.at (index);
    }

    // Records the categories the document announces while it lives.
    struct RecordingDocListener : public DocInfoUpdateListener
    {
        explicit RecordingDocListener (TempelloDocument& d) : doc (d)  { doc.addListener (this); }
        ~RecordingDocListener() override                               { doc.removeListener (this); }
        void onDocInfoUpdate (UpdateCategory category) override        { categories.push_back ((int) category); }

        TempelloDocument& doc;
        std::vector<int> categories;
    };

    // Pixels clearly brighter than the editor's background inside an area: text,
    // icons or button faces.
    inline int drawnPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        const auto background = juce::Colour (gCommonBG).getBrightness();

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > background + 0.1f)
                    ++count;

        return count;
    }

    // An editor root that has had its first update (every listener refreshed).
    inline std::unique_ptr<TempelloMainComponent> makeRoot (TempelloDocument& doc)
    {
        auto root = std::make_unique<TempelloMainComponent> (doc);
        guitest::pumpMessages (30);
        return root;
    }
}
