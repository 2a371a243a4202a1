// Rendering of a track's notes through its modulator chain into the FinalNoteEvent map
// that playback reads.
//
// Threads: the message thread after every edit, and the real-time thread (the host's audio
// thread or the standalone's pusher thread) when a recorded note is written during a block.
// On the real-time thread the caller holds trackLock; the only lock taken here is the
// track's renderLock, and only for the swap of the finished map (rebuild) or per note
// (refresh). A rebuild allocates its map nodes on whichever thread renders; nothing here
// logs or does I/O.

#include "model/Track.h"

#include <cmath>

#include <algorithm>

namespace
{
    constexpr double oneTick = 1.0 / Track::ticksPerBeat;

    // Modulators that take part in this pass, resolved once instead of once per note.
    struct ActiveChain
    {
        static constexpr size_t inlineCapacity = 32;

        explicit ActiveChain (const Track& track)
        {
            for (const auto& modulator : track.modulators)
            {
                if (modulator->bypassed.load())
                    continue;

                const auto type = modulator->getType();

                if ((type == ModulationType::Velocity && track.bypassVelMod)
                    || (type == ModulationType::Timing && track.bypassTimMod)
                    || (type == ModulationType::Generic && track.bypassGenMod))
                    continue;

                if (size < inlineCapacity)
                    items[size++] = modulator.get();
                else
                    overflow.push_back (modulator.get());
            }
        }

        template <typename Fn>
        void forEach (Fn&& fn) const
        {
            for (size_t i = 0; i < size; ++i)
                fn (*items[i]);

            for (auto* m : overflow)
                fn (*m);
        }

        std::array<GenericModulator*, inlineCapacity> items {};
        size_t size = 0;
        std::vector<GenericModulator*> overflow;    // only for chains longer than any file holds in practice
    };

    struct ChainResult
    {
        float velocity;
        int length;
        double shift;
        bool dropped;
    };

    ChainResult runChainOnNote (const ActiveChain* chain, int step, int subdiv, int numSteps, int note,
                                const CoreNoteEvent& core, ModulatorMetaInfo& metaInfo)
    {
        ChainResult r { core.velocity, core.durationTick, 0.0, false };

        if (chain == nullptr)
            return r;

        chain->forEach ([&] (GenericModulator& modulator)
        {
            double shift = 0.0;
            bool mute = false;
            const auto velocityBefore = r.velocity;
            modulator.modulate (step + r.shift, step, subdiv, numSteps, note, r.velocity, r.length,
                                shift, r.velocity, r.length, mute, &metaInfo);

            // Values read from a damaged file can make a modulator answer NaN or
            // infinity; such an answer is ignored, since a non-finite position
            // would break the ordering of the rendered map.
            if (std::isfinite (shift))
                r.shift += shift;

            if (! std::isfinite (r.velocity))
                r.velocity = velocityBefore;

            // A dropped note still passes the rest of the chain, which may still shift it.
            r.dropped = r.dropped || mute;
        });

        return r;
    }

    // Length of one sub-note in beats, never shorter than a tick so that every note-off
    // comes after its note-on.
    double subNoteLength (const CoreNoteEvent& core, int lengthTicks, int subdiv)
    {
        double d;

        if (core.substepDiv <= 1)
            d = lengthTicks / (double) Track::ticksPerBeat;
        else if (core.ssDivMethod)
            d = (lengthTicks / (double) Track::ticksPerBeat) / core.substepDiv;
        else
            d = (1.0 / subdiv) / core.substepDiv;

        return std::max (d, oneTick);
    }
}

void Track::advanceRenderGeneration() noexcept
{
    // 0 marks a cell that was never rendered.
    if (++renderGeneration == 0)
        renderGeneration = 1;
}

void Track::setMetaInfo (int step, ModulatorMetaInfo& metaInfo)
{
    metaInfo.unmutedNotes.clear();

    for (auto n : stepNoteSets[(size_t) step])
        if (const auto* cell = grid.find ((size_t) step, n); cell != nullptr && ! cell->core.muted)
            metaInfo.unmutedNotes.insert (metaInfo.unmutedNotes.end(), n);
}

void Track::applyAllModulation (bool rebuild)
{
    for (auto& modulator : modulators)
        modulator->prepareForModulation();

    const bool bypassAll = document.isBypassAllModulation();
    const ActiveChain activeChain (*this);
    const ActiveChain* chain = bypassAll ? nullptr : &activeChain;

    const int numSteps = getNumSteps();
    ModulatorMetaInfo metaInfo;

    // Both kinds of rendering run the chain on every unmuted note, in step order, and
    // keep what it derived in the note's cell; they differ in what they then do with
    // the rendered sub-notes.
    // The notes of a step are those of its note set; each has its cell in the grid,
    // which is walked in the same order without looking any cell up.
    auto modulateEveryNote = [&] (auto&& useResult)
    {
        grid.forEachStepWithCells ([&] (size_t step, const NoteGrid::CellRange& cells)
        {
            if (step >= stepNoteSets.size())
                return;

            const auto& notes = stepNoteSets[step];

            if (notes.empty())
                return;

            const auto s = (int) step;
            metaInfo.unmutedNotes.clear();

            for (auto [n, cell] : cells)
                if (notes.contains (n) && ! cell.core.muted)
                    metaInfo.unmutedNotes.insert (n);

            for (auto [n, cell] : cells)
            {
                if (! notes.contains (n) || cell.core.muted)
                    continue;

                const auto r = runChainOnNote (chain, s, subdiv, numSteps, n, cell.core, metaInfo);
                cell.modVelocity = r.velocity;
                cell.modShift = r.shift;
                cell.modLength = r.length;
                cell.modDropped = r.dropped;

                useResult (s, n, cell, r);
            }
        });
    };

    if (rebuild)
    {
        FinalNoteEventMap rendered;

        auto generation = renderGeneration + 1;
        if (generation == 0)
            generation = 1;

        int id = 0;

        modulateEveryNote ([&] (int s, int n, NoteEvent& cell, const auto& r)
        {
            if (r.dropped)
            {
                cell.clearSubEvents();
                return;
            }

            const auto division = std::min (cell.core.substepDiv, CoreNoteEvent::maxSubNotes);
            const double d = subNoteLength (cell.core, r.length, subdiv);
            const double start = (s + r.shift) / subdiv;

            FinalNoteEvent event;
            event.note = n;
            event.duration = d;
            event.probability = cell.core.probability;
            event.id = id;

            for (int i = 0; i < division; ++i)
            {
                event.velocity = juce::jlimit (0.0f, 1.0f, r.velocity + cell.core.deltaVelRelAdditive[(size_t) i]);
                event.first = (i == 0);
                cell.subEvents[(size_t) i] = rendered.emplace (start + i * d, event);
            }

            cell.numSubEvents = (int16_t) std::max (0, division);
            cell.subEventsGeneration = generation;

            id = (id + 1) % numRenderIds;
        });

        {
            const std::lock_guard<RecursivePriorityMutex> lock (renderLock);
            finalNoteEvents.swap (rendered);
            renderGeneration = generation;
            publishRenderedKeyRange();
        }

        // The previous map is released here, after the real-time side may go on.
        return;
    }

    modulateEveryNote ([&] (int, int, NoteEvent& cell, const auto& r)
    {
        // Only what the last rebuild made for this note is refreshed: positions, lengths
        // and the set of events stay as they are, so playback is never disturbed.
        if (cell.subEventsGeneration != renderGeneration || cell.numSubEvents <= 0)
            return;

        const int count = std::min ((int) cell.core.substepDiv, (int) cell.numSubEvents);

        const std::lock_guard<RecursivePriorityMutex> lock (renderLock);

        for (int i = 0; i < count; ++i)
        {
            auto& event = cell.subEvents[(size_t) i]->second;
            event.velocity = juce::jlimit (0.0f, 1.0f, r.velocity + cell.core.deltaVelRelAdditive[(size_t) i]);
            event.first = (i == 0);
            event.probability = cell.core.probability;
        }
    });
}

double Track::getReferenceCurveY (int hintKind, double value, float top, float height)
{
    const double y = top;
    const double h = height;

    switch (hintKind)
    {
        case 0:  return y + h / 2.0 - (h / 2.0) * (value / 2.0);
        case 1:  return y + h - h * value;
        default: return y + h / 2.0 - (h / 2.0) * value;
    }
}
