#pragma once

#include "engine/Modulator.h"

#include <initializer_list>
#include <memory>

namespace modtest
{
    struct NoteResult
    {
        double shift = 0.0;
        float velocity = 0.0f;
        int length = 0;
        bool mute = false;
    };

    // Runs one note through a modulator the way a track does: shift 0 and mute false on
    // entry, velocityOut and lengthOut holding the incoming values.
    inline NoteResult run (GenericModulator& modulator, int step, int stepsPerBeat,
                           int noteNumber = 60, float velocity = 0.5f, int lengthTicks = 480,
                           ModulatorMetaInfo* metaInfo = nullptr)
    {
        ModulatorMetaInfo empty;
        NoteResult r;
        r.velocity = velocity;
        r.length = lengthTicks;
        modulator.modulate ((double) step, step, stepsPerBeat, 64, noteNumber, velocity, lengthTicks,
                            r.shift, r.velocity, r.length, r.mute,
                            metaInfo != nullptr ? metaInfo : &empty);
        return r;
    }

    inline ModulatorMetaInfo chord (std::initializer_list<int> notes)
    {
        ModulatorMetaInfo info;
        info.unmutedNotes.insert (notes.begin(), notes.end());
        return info;
    }

    // The first entries of the seed-0 table: the framework's generator seeded with 0,
    // 100 draws skipped, then one float per entry. Stored documents rely on them.
    constexpr double seed0Entry0   = 0.5259719491004944;
    constexpr double seed0Entry60  = 0.22105903923511505;
    constexpr double seed0Entry64  = 0.7738301157951355;
    constexpr double seed0Entry67  = 0.5478012561798096;
    constexpr double seed0Entry128 = 0.5745633244514465;
    constexpr double seed0Entry256 = 0.5901123881340027;

    inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }

    inline std::unique_ptr<GenericModulator> create (const juce::String& name, juce::XmlElement* element = nullptr)
    {
        return std::unique_ptr<GenericModulator> (ModulatorFactory::createModulator (name, element));
    }
}
