/*
 * Checks the link between modulators and their editors. getEditor returns a new ModulatorComponent
 * of the kind's own editor type, which the caller owns, already registered in the modulator's
 * listeners list. Destroying an editor removes only that editor from the list. Destroying the
 * modulator first leaves each editor's getModulator returning null.
 */
#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "moduleditors/ModulatorEditors.h"
#include "ModulatorTestHelpers.h"

#include <algorithm>

using namespace modtest;

namespace
{
    // Compares pointers, so it finds this exact editor object rather than any editor of the same
    // type.
    bool isListening (const Modulator& m, const ModulatorChangeStateListener* l)
    {
        return std::find (m.listeners.begin(), m.listeners.end(), l) != m.listeners.end();
    }

    // Accepts the named editor class or a class derived from it, via dynamic_cast.
    template <typename Editor>
    bool editorIs (ModulatorComponent* c)   { return dynamic_cast<Editor*> (c) != nullptr; }
}

TEST (ModulatorEditorHook, EveryKindReturnsItsOwnEditorRegisteredAsListener)
{
    struct Row { const char* kind; bool (*check) (ModulatorComponent*); };

    // Some kind names differ from class names: TransformationTiming maps to
    // LargeFluctuationTiming, Cycle to ArbitralDrawModulator and Gate to ProbabilityGate.
    const Row rows[] = {
        { "ShiftModulator", editorIs<ShiftModulator::ShiftModulatorEditor> },
        { "SwingModulator", editorIs<SwingModulator::SwingModulatorEditor> },
        { "HumanizeTiming", editorIs<HumanizeTiming::HumanizeTimingEditor> },
        { "TransformationTiming", editorIs<LargeFluctuationTiming::LargeFluctuationEditor> },
        { "AccentModulator", editorIs<AccentModulator::AccentVelocityEditor> },
        { "HumanizeVelocity", editorIs<HumanizeVelocity::HumanizeVelocityEditor> },
        { "GainVelocity", editorIs<GainVelocity::GainVelocityEditor> },
        { "TransformationVelocity", editorIs<LargeFluctuationVelocity::LargeFluctuationVelocityEditor> },
        { "Strum", editorIs<StrummingTiming::StrummingEditor> },
        { "Cycle", editorIs<ArbitralDrawModulator::ArbitralDrawModulatorEditor> },
        { "Gate", editorIs<ProbabilityGate::ProbabilityGateEditor> },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        auto m = create (row.kind);
        std::unique_ptr<ModulatorComponent> editor (m->getEditor());

        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (row.check (editor.get()));
        EXPECT_EQ (editor->getModulator(), m.get());
        EXPECT_TRUE (isListening (*m, editor.get()));

        // Releasing the only editor must deregister it, leaving the modulator's list empty.
        editor.reset();
        EXPECT_TRUE (m->listeners.empty());
    }
}

TEST (ModulatorEditorHook, AnEditorOutlivingItsModulatorForgetsIt)
{
    auto m = create ("Gate");
    std::unique_ptr<ModulatorComponent> first (m->getEditor());
    std::unique_ptr<ModulatorComponent> second (m->getEditor());
    // Each editor returned is a separate listener, so two calls register two.
    EXPECT_EQ (m->listeners.size(), 2u);

    m.reset();
    // Destroying the modulator clears each editor's link, which getModulator then reports as null.
    EXPECT_EQ (first->getModulator(), nullptr);
    EXPECT_EQ (second->getModulator(), nullptr);

    first.reset();      // must not touch the destroyed modulator
    second.reset();
}

TEST (ModulatorEditorHook, RemovingOneEditorKeepsTheOtherListeners)
{
    auto m = create ("Cycle");
    std::unique_ptr<ModulatorComponent> editor (m->getEditor());
    std::unique_ptr<ModulatorComponent> other (m->getEditor());

    // Deregistration removes only the editor being destroyed; the other stays listening.
    editor.reset();
    EXPECT_EQ (m->listeners.size(), 1u);
    EXPECT_TRUE (isListening (*m, other.get()));
}
