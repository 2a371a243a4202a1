// Counts heap allocations made on the calling thread while a check is armed, to show
// that modulation allocates nothing (it runs on the real-time thread while recording).

#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "ModulatorTestHelpers.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local bool countingAllocations = false;
    thread_local long allocationCount = 0;

    void* allocate (std::size_t size)
    {
        if (countingAllocations)
            ++allocationCount;

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                    { return allocate (size); }
void* operator new[] (std::size_t size)                                  { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept    { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept  { try { return allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept                                  { std::free (p); }
void operator delete[] (void* p) noexcept                                { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                     { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                   { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept           { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept         { std::free (p); }

TEST (ModulatorRealtime, ModulationAllocatesNothing)
{
    std::vector<std::unique_ptr<GenericModulator>> chain;

    for (auto name : { "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
                       "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
                       "Strum", "Cycle", "Gate" })
    {
        chain.push_back (modtest::create (name));
        chain.back()->setIntensity (0.5);
    }

    static_cast<StrummingTiming&> (*chain[8]).timingSlope = 0.5;
    static_cast<StrummingTiming&> (*chain[8]).preserveNoteEnd = true;
    static_cast<SwingModulator&> (*chain[5]).applyToLowerInterval = true;
    static_cast<LargeFluctuationTiming&> (*chain[6]).snap = 3;

    auto notes = modtest::chord ({ 48, 52, 55, 60 });
    long allocations = 0;

    countingAllocations = true;
    allocationCount = 0;

    for (auto& m : chain)
        m->prepareForModulation();

    for (int step = 0; step < 64; ++step)
    {
        for (int note : notes.unmutedNotes)
        {
            double shift = 0.0;
            float velocity = 0.6f;
            int length = 240;
            bool mute = false;

            for (auto& m : chain)
            {
                double ownShift = 0.0;
                m->modulate (step + shift, step, 4, 64, note, velocity, length,
                             ownShift, velocity, length, mute, &notes);
                shift += ownShift;
            }
        }
    }

    for (auto& m : chain)
        (void) m->getIntensities();

    allocations = allocationCount;
    countingAllocations = false;

    EXPECT_EQ (allocations, 0);
}

TEST (ModulatorRealtime, TheAllocationCounterSeesAllocations)
{
    countingAllocations = true;
    allocationCount = 0;
    auto* p = new int (3);
    const auto counted = allocationCount;
    countingAllocations = false;
    delete p;

    EXPECT_EQ (counted, 1);
}
