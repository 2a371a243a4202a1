#pragma once

// What the modulator editor tests share: a listener that records every message a
// modulator's listeners receive, a hand-driven clock for the edit-burst timers, a
// track on a recording document (so gestures become undo steps), and finders for
// the controls of an editor.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"
#include "model/TrackTestFixture.h"
#include "moduleditors/GestureTimeouter.h"
#include "moduleditors/ModulatorEditors.h"
#include "widgets/TempelloDefaultLaF.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace modedit
{
    // One message as a listener received it.
    struct Message
    {
        int type;       // ModulationType as int
        int change;     // ModulationStateChangeType as int; -1 current-state request, -2 index indicator
        int index = 0;
        int end = 0;
        double intensity = 0.0;     // the modulator's first intensity when it arrived (not compared)

        bool operator== (const Message& o) const
        {
            return type == o.type && change == o.change && index == o.index && end == o.end;
        }
    };

    inline std::ostream& operator<< (std::ostream& os, const Message& m)
    {
        return os << "{" << m.type << "," << m.change << "," << m.index << "," << m.end << "}";
    }

    constexpr int begin = 0, end = 2, value = 3;

    // Registers last with the modulator, so it sees what the track and the editors saw.
    class Recorder : public ModulatorChangeStateListener
    {
    public:
        explicit Recorder (Modulator& m) : modulator (&m)    { m.listeners.push_back (this); }

        ~Recorder() override
        {
            if (modulator != nullptr)
            {
                auto& l = modulator->listeners;
                l.erase (std::remove (l.begin(), l.end(), this), l.end());
            }
        }

        void modulatorStateChanged (const Modulator*, ModulationType type, ModulationStateChangeType change) override
        {
            messages.push_back ({ (int) type, (int) change, 0, 0, modulator != nullptr ? modulator->getIntensities()[0] : 0.0 });
        }

        void modulatorAbandoned (const Modulator*) override     { modulator = nullptr; }
        void userWantsCurrentState (const Modulator*) override  { messages.push_back ({ 0, -1 }); }
        void userWantsIndexIndicator (int index, int e) override { messages.push_back ({ 0, -2, index, e }); }

        // Only the edit messages (begin, value, end), as their change numbers.
        std::vector<int> changes() const
        {
            std::vector<int> result;
            for (auto& m : messages)
                if (m.change >= 0)
                    result.push_back (m.change);
            return result;
        }

        void clear()    { messages.clear(); }

        Modulator* modulator;
        std::vector<Message> messages;
    };

    // Drives an edit-burst timer by hand: time moves only when the test says so.
    struct ManualClock
    {
        void attach (GestureTimeouter& t)   { t.clock = [this] { return now; }; }

        // Moves time on and lets the timer look, as its 100 ms ticks would.
        void advance (GestureTimeouter& t, juce::int64 ms)
        {
            for (juce::int64 passed = 0; passed < ms; passed += 100)
            {
                now += std::min<juce::int64> (100, ms - passed);
                t.timerCallback();
            }
        }

        juce::int64 now = 1000000;
    };

    // A track with its default chain of every kind, on a document that keeps the undo steps.
    class TrackRig
    {
    public:
        TrackRig()
        {
            track = std::make_unique<Track> (doc, nullptr, 4, 4, 1, "Track1", 0);
            doc.tracks.push_back (track.get());
        }

        ~TrackRig()
        {
            doc.actions.clear();
        }

        template <typename Kind>
        Kind& find()
        {
            for (auto& m : track->modulators)
                if (auto* k = dynamic_cast<Kind*> (m.get()))
                    return *k;

            throw std::runtime_error ("kind missing from the default chain");
        }

        Modulator& byId (const juce::String& id)
        {
            for (auto& m : track->modulators)
                if (m->getModulatorID() == id)
                    return *m;

            throw std::runtime_error ("kind missing from the default chain");
        }

        size_t undoSteps() const     { return doc.actions.size(); }

        // Undoes the newest step not undone yet, as the undo button does.
        void undoLast()
        {
            ASSERT_LT (undone, doc.actions.size());
            ++undone;
            doc.actions[doc.actions.size() - undone]->undo();
        }

        // Removes the track (and with it its modulators), as removing it from its pattern does.
        void destroyTrack()
        {
            doc.tracks.clear();
            doc.actions.clear();
            undone = 0;
            track.reset();
        }

        FakeTrackDocument doc;
        std::unique_ptr<Track> track;
        size_t undone = 0;
    };

    // The first descendant of that type whose name matches.
    template <typename Type>
    Type* findChild (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && child->getName() == name)
                return typed;

            if (auto* deeper = findChild<Type> (*child, name))
                return deeper;
        }

        return nullptr;
    }

    // The texts of the editor's own captions, in child order.
    inline std::vector<std::string> captionTexts (juce::Component& editor)
    {
        std::vector<std::string> texts;
        for (auto* child : editor.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.push_back (label->getText().toStdString());
        return texts;
    }

    // Commits text in a number editor as Return does.
    inline void commit (TextEditorWithMinMaxIntWithUpDownButton& editor, const juce::String& text)
    {
        editor.editor->setText (text, false);
        editor.editor->commitText();
    }

    // Clicks the upper or lower arrow of a laid-out number editor.
    inline void stepUp (TextEditorWithMinMaxIntWithUpDownButton& editor)
    {
        guitest::click (editor.upDownButtons, 10.0f, 2.0f);
    }

    inline void stepDown (TextEditorWithMinMaxIntWithUpDownButton& editor)
    {
        guitest::click (editor.upDownButtons, 10.0f, (float) editor.upDownButtons.getHeight() - 2.0f);
    }

    // Installs the program's look as the framework default for one test, as the document does.
    class WithDefaultLook : public ::testing::Test
    {
    protected:
        void SetUp() override       { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        void TearDown() override    { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        TempelloDefaultLaF look;
    };

    // The fixture of every picture of this area (scripts/pictures.sh runs Pictures.*):
    // the test framework wants one fixture class for all tests of a suite.
    class Pictures : public WithDefaultLook {};
}
