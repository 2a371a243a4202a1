// One table over the editor of every modulator kind: size, captions, controls with
// their items, ranges and defaults, what each control writes and sends, and that a
// refresh from outside moves the controls without sending anything.

#include "ModEditorTestSupport.h"
#include "moduleditors/ModulatorMessages.h"
#include "moduleditors/PluginButton.h"

#include <set>

using namespace modedit;

namespace
{
    using Getter = double (*) (Modulator&);

    // `dynamic_cast` to a reference throws `std::bad_cast` when the modulator is not of that kind,
    // so a row that pairs a kind id with the wrong class stops the test instead of reading the
    // wrong fields.
    template <typename Kind>
    Kind& as (Modulator& m)     { return dynamic_cast<Kind&> (m); }

    struct EditorTarget
    {
        const char* kind;
        std::unique_ptr<ModulatorComponent> editor;
        Modulator* modulator;
    };

    // An editor of the kind on a track, with a recorder listening last.
    struct Fixture
    {
        // The editor is taken from the modulator the rig returns for the id; the recorder is built
        // after the editor exists, and the clock only after both.
        explicit Fixture (const char* kind)
            : modulator (rig.byId (kind)),
              editor (modulator.getEditor()),
              recorder (modulator)
        {
            // With the manual clock attached, a gesture ends only when a test calls `advance`, so
            // the moment the closing end message and undo step appear is decided by the test, not
            // by real time.
            clock.attach (editor->getGestureTimeouter());
        }

        // What the editor shows after the modulator changed elsewhere (undo, redo, wheel).
        void refreshFromOutside()
        {
            // Calls the editor's listener directly with `ValueChanged`, as if the modulator had
            // announced a change; tests use it after writing a field straight into the modulator.
            editor->modulatorStateChanged (&modulator, modulator.getType(), ModulationStateChangeType::ValueChanged);
        }

        // 600 ms is enough to close any open gesture: in the mix test, 500 ms after the last move
        // leaves no undo step and 100 ms more adds it.
        void endBurst()     { clock.advance (editor->getGestureTimeouter(), 600); }

        // Members are built in declaration order, so the rig exists before `rig.byId` runs in the
        // initialiser list, and the editor is destroyed before the rig it was taken from.
        TrackRig rig;
        Modulator& modulator;
        std::unique_ptr<ModulatorComponent> editor;
        Recorder recorder;
        ManualClock clock;
    };

    // Builds the expected random table for a seed: seed `juce::Random`, throw away the first 100
    // ints, then take 8 floats. For a seeded kind, the modulator's table is expected to start with
    // these values after a commit of that seed.
    const std::vector<double> seedTable (int seed)
    {
        juce::Random r;
        r.setSeed (seed);
        for (int i = 0; i < 100; ++i)
            r.nextInt();

        std::vector<double> values;
        for (int i = 0; i < 8; ++i)
            values.push_back (r.nextFloat());
        return values;
    }

    // Copies entries 0 to 7 as doubles so the vector can be compared with `seedTable`; it reads 8
    // entries whatever the table's size.
    std::vector<double> firstEntries (const RandomTable& table)
    {
        std::vector<double> values;
        for (size_t i = 0; i < 8; ++i)
            values.push_back (table[i]);
        return values;
    }

    // Only these three kinds have a random table here; any other kind gives nullptr, so number
    // rows for interval or offset fields skip the table check.
    const RandomTable* tableOf (Modulator& m)
    {
        if (auto* h = dynamic_cast<HumanizeTiming*> (&m))   return &h->randomTable;
        if (auto* v = dynamic_cast<HumanizeVelocity*> (&m)) return &v->randomTable;
        if (auto* g = dynamic_cast<ProbabilityGate*> (&m))  return &g->randomTable;
        return nullptr;
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, SizesCaptionsAndKnobRanges)
{
    // One row per kind: the editor's size, the set of caption texts, whether the intensity knob is
    // a child of the editor, and the knob's range.
    struct Row
    {
        const char* kind;
        int width, height;
        std::set<std::string> captions;
        bool knobShown;
        double knobMin, knobMax;
    };

    // Strum and Cycle keep a knob with a range even though it is not shown; the range is still
    // checked for them.
    const Row rows[] = {
        { "ShiftModulator", 200, 150, {}, true, -100, 100 },
        { "SwingModulator", 200, 247, { "Interval" }, true, -100, 100 },
        { "HumanizeTiming", 200, 247, { "Seed:" }, true, 0, 100 },
        { "TransformationTiming", 200, 452, { "Type", "Interval", "Offset", "Duty Ratio", "Constraints", "Snap" }, true, -100, 100 },
        { "Strum", 200, 191, { "Direction", "Timing Slope", "Velocity Slope" }, false, -100, 100 },
        { "AccentModulator", 200, 513, { "Interval(A)", "Offset(A)", "Interval(B)", "Offset(B)" }, true, -100, 100 },
        { "HumanizeVelocity", 200, 217, { "Seed:" }, true, 0, 100 },
        { "GainVelocity", 200, 150, {}, true, -100, 100 },
        { "TransformationVelocity", 200, 405, { "Type", "Interval", "Offset", "Duty Ratio", "Constraints" }, true, -100, 100 },
        { "Gate", 200, 247, { "Seed:" }, true, 0, 100 },
        { "Cycle", 400, 341, {}, false, 0, 100 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        // A fresh fixture per row keeps undo steps and recorded messages from one kind out of the
        // next.
        Fixture f (row.kind);
        auto& editor = *f.editor;

        EXPECT_EQ (editor.getWidth(), row.width);
        EXPECT_EQ (editor.getHeight(), row.height);
        EXPECT_TRUE (editor.isOpaque());

        const auto texts = captionTexts (editor);
        // Comparing as sets ignores the order of captions and any caption that appears twice.
        EXPECT_EQ (std::set<std::string> (texts.begin(), texts.end()), row.captions);

        auto& knob = editor.getIntensityKnob();
        // "Shown" means parented to the editor; a knob that exists but was never added gives false
        // here.
        EXPECT_EQ (knob.getParentComponent() == &editor, row.knobShown);
        EXPECT_EQ (knob.getSlider()->getMinimum(), row.knobMin);
        EXPECT_EQ (knob.getSlider()->getMaximum(), row.knobMax);
        // An interval of 1 keeps the knob on whole steps, e.g. whole percent from -100 to 100.
        EXPECT_EQ (knob.getSlider()->getInterval(), 1.0);

        if (row.knobShown)
        {
            EXPECT_FALSE (knob.getBounds().isEmpty());
            // The 150-pixel height matches the knob rectangles in the layout test.
            EXPECT_EQ (knob.getHeight(), 150);
        }

        // Building the editor sent nothing.
        EXPECT_TRUE (f.recorder.messages.empty());
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, NumberEditorsShowWriteAndRefresh)
{
    // Each number field of each kind: its caption name, the accepted range, the text shown at
    // first, a value inside the range, the text shown for it, and a getter for the stored field.
    struct Row
    {
        const char* kind;
        const char* name;
        int min, max;
        const char* shownDefault;
        int inside;
        const char* shownInside;
        Getter read;
    };

    // Kind ids and classes differ: "TransformationTiming" is cast to `LargeFluctuationTiming`,
    // "Gate" to `ProbabilityGate`. Every `inside` value is below `max`, so the later `stepUp`
    // stays in range.
    const Row rows[] = {
        { "SwingModulator", "Interval", 1, 8, "2 steps interval", 5, "5 steps interval",
          [] (Modulator& m) { return (double) as<SwingModulator> (m).interval.load(); } },
        { "HumanizeTiming", "Seed:", 0, 100000000, "0", 12345, "12345",
          [] (Modulator& m) { return (double) as<HumanizeTiming> (m).seed.load(); } },
        { "TransformationTiming", "Interval", 2, 256, "16 steps interval", 24, "24 steps interval",
          [] (Modulator& m) { return (double) as<LargeFluctuationTiming> (m).interval.load(); } },
        { "TransformationTiming", "Offset", 0, 255, "0 steps offset", 3, "3 steps offset",
          [] (Modulator& m) { return (double) as<LargeFluctuationTiming> (m).offset.load(); } },
        { "AccentModulator", "Interval(A)", 2, 256, "4 steps interval", 6, "6 steps interval",
          [] (Modulator& m) { return (double) as<AccentModulator> (m).intervalA.load(); } },
        { "AccentModulator", "Offset(A)", 0, 255, "0 steps offset", 1, "1 steps offset",
          [] (Modulator& m) { return (double) as<AccentModulator> (m).offsetA.load(); } },
        { "AccentModulator", "Interval(B)", 2, 256, "3 steps interval", 7, "7 steps interval",
          [] (Modulator& m) { return (double) as<AccentModulator> (m).intervalB.load(); } },
        { "AccentModulator", "Offset(B)", 0, 255, "0 steps offset", 2, "2 steps offset",
          [] (Modulator& m) { return (double) as<AccentModulator> (m).offsetB.load(); } },
        { "HumanizeVelocity", "Seed:", 0, 100000000, "0", 777, "777",
          [] (Modulator& m) { return (double) as<HumanizeVelocity> (m).seed.load(); } },
        { "TransformationVelocity", "Interval", 2, 256, "16 steps interval", 32, "32 steps interval",
          [] (Modulator& m) { return (double) as<LargeFluctuationVelocity> (m).interval.load(); } },
        { "TransformationVelocity", "Offset", 0, 255, "0 steps offset", 8, "8 steps offset",
          [] (Modulator& m) { return (double) as<LargeFluctuationVelocity> (m).offset.load(); } },
        { "Gate", "Seed:", 0, 100000000, "0", 42, "42",
          [] (Modulator& m) { return (double) as<ProbabilityGate> (m).seed.load(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.kind) + " " + row.name);
        Fixture f (row.kind);
        auto* number = findChild<TextEditorWithMinMaxIntWithUpDownButton> (*f.editor, row.name);
        ASSERT_NE (number, nullptr);
        // The inner text editor holds the range and the current value that the checks below read.
        auto& text = *number->editor;

        EXPECT_EQ (text.getText(), row.shownDefault);
        EXPECT_EQ (text.minValue, row.min);
        EXPECT_EQ (text.maxValue, row.max);
        EXPECT_GT (number->getWidth(), 0);

        // A committed value: begin, the write, end; one undo step.
        commit (*number, juce::String (row.inside));
        // The getter returns a double, so the integer field is compared as a number, e.g. Swing's
        // interval 5 reads as 5.0.
        EXPECT_EQ (row.read (f.modulator), row.inside);
        EXPECT_EQ (text.getText(), row.shownInside);
        // A commit sends begin and end only, with no value message between them.
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, end }));
        EXPECT_EQ (f.rig.undoSteps(), 1u);

        // For the seed rows the commit also rebuilds the table: seed 12345 must give the same
        // first 8 entries as `seedTable (12345)`.
        if (auto* table = tableOf (f.modulator))
            EXPECT_EQ (firstEntries (*table), seedTable (row.inside));

        // The same value again is still an edit, and an undo step.
        commit (*number, juce::String (row.inside));
        // Committing an unchanged value still opens and closes an edit, giving a second begin/end
        // pair and a second undo step.
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, end, begin, end }));
        EXPECT_EQ (f.rig.undoSteps(), 2u);

        if (auto* table = tableOf (f.modulator))
            EXPECT_EQ (firstEntries (*table), seedTable (row.inside));

        // Outside the range: nothing.
        f.recorder.clear();
        commit (*number, juce::String (row.max + 1));
        commit (*number, juce::String (row.min - 1));
        // Both `max + 1` and `min - 1` are rejected: for Swing, 9 and 0 leave the interval at 5.
        EXPECT_EQ (row.read (f.modulator), row.inside);
        EXPECT_TRUE (f.recorder.messages.empty());

        // The arrows step by one and stop at the bounds without a message.
        stepUp (*number);
        // One arrow press is one edit of +1, e.g. 5 becomes 6, with its own begin/end pair.
        EXPECT_EQ (row.read (f.modulator), row.inside + 1);
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, end }));

        // Commit to `max`, then an up arrow at the bound; commit to `min`, then a down arrow at
        // the bound. The two commits add undo steps, while the clears leave only the arrow presses
        // at the bounds to check.
        commit (*number, juce::String (row.max));
        f.recorder.clear();
        stepUp (*number);
        commit (*number, juce::String (row.min));
        f.recorder.clear();
        stepDown (*number);
        EXPECT_EQ (row.read (f.modulator), row.min);
        EXPECT_TRUE (f.recorder.messages.empty());

        // Undo restores the value and the editor follows without sending anything.
        const auto before = f.rig.undoSteps();
        f.rig.undoLast();
        // The last undo step is the commit to `min`, so undoing it brings the value back to `max`.
        EXPECT_EQ (row.read (f.modulator), row.max);
        EXPECT_EQ (text.value, row.max);
        // Undo yields one value message; the editor updates its text without sending begin or end.
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { value }));
        // The count of undo steps reads the same after the undo as before it.
        EXPECT_EQ (f.rig.undoSteps(), before);
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, ComboBoxesListTheirItemsAndWriteTheChoice)
{
    using Items = std::vector<std::pair<std::string, int>>;

    // Items are listed in display order with their ids, so the one-sided sawtooth ids 5 and 6 come
    // between SAWTOOTH (2) and TRIANGLE (3).
    const Items functionTypes { { "SINUSOID", 1 }, { "SAWTOOTH", 2 }, { "SAWTOOTH(One sided 1)", 5 },
                                { "SAWTOOTH(One sided 2)", 6 }, { "TRIANGLE", 3 }, { "SQUARE", 4 } };
    const Items constraints { { "None", 1 }, { "Take absolute value", 2 }, { "Use postive value only", 3 },
                              { "Use negative value only", 4 } };
    // "No Snap" uses id -1, which is also the id shown by default for the Snap row.
    const Items snaps { { "No Snap", -1 }, { "1 Step", 1 }, { "1/2 Step", 2 }, { "1/3 Step", 3 }, { "1/4 Step", 4 } };
    const Items directions { { "Up", 1 }, { "Down", 2 }, { "Alternate", 3 }, { "1 Step Alternate", 4 } };

    // Each combo box: the kind, the box's name, the expected items, the selected id at first, the
    // tooltip, whether the text is centred, an id to pick, and a getter for the stored field.
    struct Row
    {
        const char* kind;
        const char* name;
        Items items;
        int shownDefault;
        const char* tooltip;
        bool centred;
        int choice;
        Getter read;
    };

    const Row rows[] = {
        { "TransformationTiming", "Type", functionTypes, 1, "Function Type", true, 6,
          [] (Modulator& m) { return (double) as<LargeFluctuationTiming> (m).functionType.load(); } },
        { "TransformationTiming", "Constraints", constraints, 1, "Addiotional constrains for the selected function", true, 3,
          [] (Modulator& m) { return (double) as<LargeFluctuationTiming> (m).constraint.load(); } },
        { "TransformationTiming", "Snap", snaps, -1, "Snapping", false, 3,
          [] (Modulator& m) { return (double) as<LargeFluctuationTiming> (m).snap.load(); } },
        { "TransformationVelocity", "Type", functionTypes, 1, "Function Type", true, 2,
          [] (Modulator& m) { return (double) as<LargeFluctuationVelocity> (m).functionType.load(); } },
        { "TransformationVelocity", "Constraints", constraints, 1, "Addiotional constrains for the selected function", true, 4,
          [] (Modulator& m) { return (double) as<LargeFluctuationVelocity> (m).constraint.load(); } },
        { "Strum", "Direction", directions, 2, "", false, 4,
          [] (Modulator& m) { return (double) as<StrummingTiming> (m).direction.load(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.kind) + " " + row.name);
        Fixture f (row.kind);
        auto* box = findChild<juce::ComboBox> (*f.editor, row.name);
        ASSERT_NE (box, nullptr);

        // The box's items are read back by index as (text, id) pairs so that order, text and id
        // are all compared at once.
        Items items;
        for (int i = 0; i < box->getNumItems(); ++i)
            items.emplace_back (box->getItemText (i).toStdString(), box->getItemId (i));

        EXPECT_EQ (items, row.items);
        EXPECT_EQ (box->getSelectedId(), row.shownDefault);
        EXPECT_EQ (box->getTooltip(), row.tooltip);
        EXPECT_EQ (box->getJustificationType() == juce::Justification::centred, row.centred);

        // A synchronous notification makes the editor's change handler run before the next line
        // reads the modulator.
        box->setSelectedId (row.choice, juce::sendNotificationSync);
        EXPECT_EQ (row.read (f.modulator), row.choice);
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, end }));
        // Picking an item is one begin/end pair and one undo step, like a committed number.
        EXPECT_EQ (f.rig.undoSteps(), 1u);

        // Undo shows the old choice again and sends nothing more.
        f.recorder.clear();
        f.rig.undoLast();
        EXPECT_EQ (box->getSelectedId(), row.shownDefault);
        // Undo restores the first selection, and the box follows with only the single value
        // message.
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { value }));

        // A stored id that no item has leaves the box empty and writes nothing back.
        f.recorder.clear();
        // All combo-backed fields of the kind are set to 99 at once, because the row names only
        // one of them; 99 matches no item id in any list above.
        if (auto* t = dynamic_cast<LargeFluctuationTiming*> (&f.modulator))
            t->functionType = t->constraint = t->snap = 99;
        if (auto* v = dynamic_cast<LargeFluctuationVelocity*> (&f.modulator))
            v->functionType = v->constraint = 99;
        if (auto* s = dynamic_cast<StrummingTiming*> (&f.modulator))
            s->direction = 99;

        f.refreshFromOutside();
        EXPECT_EQ (box->getSelectedId(), 0);
        EXPECT_EQ (box->getText(), "");
        // The stored 99 survives the refresh, so an empty box does not write a value back.
        EXPECT_EQ (row.read (f.modulator), 99);
        EXPECT_TRUE (f.recorder.messages.empty());
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, TogglesWriteTheirFlagAsOneStep)
{
    // Each toggle: the kind, its button text (also the name it is found by), and a getter for its
    // flag.
    struct Row { const char* kind; const char* text; Getter read; };

    const Row rows[] = {
        { "SwingModulator", "Apply to lower interval",
          [] (Modulator& m) { return (double) as<SwingModulator> (m).applyToLowerInterval.load(); } },
        { "HumanizeTiming", "Note independent",
          [] (Modulator& m) { return (double) as<HumanizeTiming> (m).noteIndependent.load(); } },
        { "Strum", "Preserve note end",
          [] (Modulator& m) { return (double) as<StrummingTiming> (m).preserveNoteEnd.load(); } },
        { "Gate", "Note independent",
          [] (Modulator& m) { return (double) as<ProbabilityGate> (m).noteIndependent.load(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        Fixture f (row.kind);
        auto* toggle = findChild<juce::ToggleButton> (*f.editor, row.text);
        ASSERT_NE (toggle, nullptr);
        EXPECT_EQ (toggle->getButtonText(), row.text);
        EXPECT_FALSE (toggle->getToggleState());
        EXPECT_EQ (toggle->getHeight(), 20);

        // The click lands at (5, 5), inside the 20-pixel-high button checked above.
        guitest::click (*toggle, 5.0f, 5.0f);
        EXPECT_TRUE (toggle->getToggleState());
        // A flag set to true reads as 1.0 through the getter.
        EXPECT_EQ (row.read (f.modulator), 1.0);
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, end }));
        EXPECT_EQ (f.rig.undoSteps(), 1u);

        f.recorder.clear();
        f.rig.undoLast();
        EXPECT_FALSE (toggle->getToggleState());
        EXPECT_EQ (row.read (f.modulator), 0.0);
        // Undo clears the flag, the toggle follows, and only one value message is sent.
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { value }));
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, SlidersAreContinuousGesturesInWholePercent)
{
    // Each slider: kind, name, range, value shown at first, value restored by a double-click, a
    // value to move to, and the text expected for it.
    struct Row
    {
        const char* kind;
        const char* name;
        double min, max, shownDefault, doubleClickValue;
        double moveTo;
        const char* text;
        Getter read;        // the parameter in the slider's percent
    };

    // The stored fields are fractions, so the getters multiply by 100: a duty ratio of 0.75 reads
    // as 75.
    const Row rows[] = {
        { "TransformationTiming", "Duty Ratio", 0, 100, 50, 50, 75, "75 %",
          [] (Modulator& m) { return (double) as<LargeFluctuationTiming> (m).dutyRatio.load() * 100.0; } },
        { "TransformationVelocity", "Duty Ratio", 0, 100, 50, 50, 20, "20 %",
          [] (Modulator& m) { return (double) as<LargeFluctuationVelocity> (m).dutyRatio.load() * 100.0; } },
        { "Strum", "Timing Slope", -100, 100, 0, 0, -30, "-30 %",
          [] (Modulator& m) { return as<StrummingTiming> (m).timingSlope.load() * 100.0; } },
        { "Strum", "Velocity Slope", -100, 100, 0, 0, 30, "30 %",
          [] (Modulator& m) { return as<StrummingTiming> (m).velocitySlope.load() * 100.0; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.kind) + " " + row.name);
        Fixture f (row.kind);
        auto* slider = findChild<juce::Slider> (*f.editor, row.name);
        ASSERT_NE (slider, nullptr);

        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_EQ (slider->getTextBoxWidth(), 50);
        EXPECT_TRUE (slider->isTextBoxEditable());
        EXPECT_EQ (slider->getMinimum(), row.min);
        EXPECT_EQ (slider->getMaximum(), row.max);
        EXPECT_EQ (slider->getInterval(), 1.0);
        EXPECT_EQ (slider->getValue(), row.shownDefault);
        EXPECT_EQ (slider->getDoubleClickReturnValue(), row.doubleClickValue);

        // Duty Ratio starts disabled unless the type is SQUARE, so the slider is enabled before it
        // is moved.
        slider->setEnabled (true);
        slider->setValue (row.moveTo, juce::sendNotificationSync);
        // A tolerance is used because the percent goes to a fraction and back, e.g. 75 to 0.75 to
        // 75 through doubles.
        EXPECT_NEAR (row.read (f.modulator), row.moveTo, 1e-5);
        EXPECT_EQ (slider->getTextFromValue (slider->getValue()), row.text);
        // A slider move opens a gesture and sends its value at once; the end message waits for the
        // timeout.
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, value }));

        f.endBurst();
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, value, end }));
        // The begin, value and end of one move make one undo step.
        EXPECT_EQ (f.rig.undoSteps(), 1u);

        f.recorder.clear();
        f.rig.undoLast();
        EXPECT_EQ (slider->getValue(), row.shownDefault);
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { value }));
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, ASliderAndTheKnobMovedWithinTheTimeOutShareOneUndoStep)
{
    // Strum pairs its two slope sliders because its knob is not shown; the other kinds pair a
    // slider with the intensity knob.
    for (auto kind : { "TransformationTiming", "Strum", "AccentModulator" })
    {
        SCOPED_TRACE (kind);
        Fixture f (kind);
        auto* slider = findChild<juce::Slider> (*f.editor, juce::String (kind) == "Strum" ? "Velocity Slope" : "Duty Ratio");

        // AccentModulator has no Duty Ratio, so its slider is replaced by the inner slider of the
        // "A:B Mix" knob.
        if (juce::String (kind) == "AccentModulator")
            slider = findChild<RotarySliderTypeA> (*f.editor, "A:B Mix")->getSlider();

        ASSERT_NE (slider, nullptr);
        slider->setEnabled (true);

        slider->setValue (slider->getValue() + 10.0, juce::sendNotificationSync);
        // 400 ms is inside the timeout, so the next move joins the same gesture instead of
        // starting a new one.
        f.clock.advance (f.editor->getGestureTimeouter(), 400);

        auto& other = juce::String (kind) == "Strum" ? *findChild<juce::Slider> (*f.editor, "Timing Slope")
                                                     : *f.editor->getIntensityKnob().getSlider();
        other.setValue (other.getValue() + 10.0, juce::sendNotificationSync);
        f.endBurst();

        // Two moves in one gesture give one begin, two values and one end, so one undo step covers
        // both.
        EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, value, value, end }));
        EXPECT_EQ (f.rig.undoSteps(), 1u);
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, NewModulatorsShowTheirDefaults)
{
    Fixture timing ("TransformationTiming");
    EXPECT_EQ (findChild<juce::ComboBox> (*timing.editor, "Type")->getText(), "SINUSOID");
    EXPECT_EQ (findChild<juce::ComboBox> (*timing.editor, "Constraints")->getText(), "None");
    EXPECT_EQ (findChild<juce::ComboBox> (*timing.editor, "Snap")->getText(), "No Snap");
    // The default type is SINUSOID, so Duty Ratio starts disabled.
    EXPECT_FALSE (findChild<juce::Slider> (*timing.editor, "Duty Ratio")->isEnabled());

    Fixture velocity ("TransformationVelocity");
    EXPECT_EQ (findChild<juce::ComboBox> (*velocity.editor, "Type")->getText(), "SINUSOID");
    EXPECT_FALSE (findChild<juce::Slider> (*velocity.editor, "Duty Ratio")->isEnabled());

    Fixture strum ("Strum");
    EXPECT_EQ (findChild<juce::ComboBox> (*strum.editor, "Direction")->getText(), "Down");

    Fixture accent ("AccentModulator");
    auto* mix = findChild<RotarySliderTypeA> (*accent.editor, "A:B Mix");
    ASSERT_NE (mix, nullptr);
    // The mix starts at 0, which reads as all of grid A.
    EXPECT_EQ (mix->getSlider()->getTextFromValue (mix->getSlider()->getValue()), "100:0");

    Fixture gate ("Gate");
    // A new Gate starts with its intensity at 0.
    EXPECT_EQ (gate.editor->getIntensityKnob().getSlider()->getValue(), 0.0);
}

TEST (ModulatorEditorKinds, DutyRatioIsEnabledOnlyForTheSquareAndFollowsUndo)
{
    for (auto kind : { "TransformationTiming", "TransformationVelocity" })
    {
        SCOPED_TRACE (kind);
        Fixture f (kind);
        auto& type = *findChild<juce::ComboBox> (*f.editor, "Type");
        auto& duty = *findChild<juce::Slider> (*f.editor, "Duty Ratio");

        // Id 4 is SQUARE in the function type list, the only choice that enables Duty Ratio; id 3
        // is TRIANGLE.
        type.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_TRUE (duty.isEnabled());

        type.setSelectedId (3, juce::sendNotificationSync);
        EXPECT_FALSE (duty.isEnabled());

        // Each undo reverses one choice, and the enabled state follows: first back to SQUARE
        // (enabled), then to SINUSOID (disabled).
        f.rig.undoLast();
        EXPECT_EQ (type.getText(), "SQUARE");
        EXPECT_TRUE (duty.isEnabled());

        f.rig.undoLast();
        EXPECT_EQ (type.getText(), "SINUSOID");
        EXPECT_FALSE (duty.isEnabled());
    }
}

//==============================================================================
TEST (ModulatorEditorKinds, MixKnobReadsAsAToBAndParsesAsShare)
{
    struct Case { double value; const char* text; };

    // The value is B's share, and A gets the rest: 30 shows as "70:30", 0 as "100:0".
    for (auto c : { Case { 30, "70:30" }, Case { 0, "100:0" }, Case { 100, "0:100" }, Case { 50, "50:50" } })
        EXPECT_EQ (AccentModulator::AccentVelocityEditor::mixText (c.value), c.text);

    struct Parse { const char* text; double value; };

    // In these cases the number after the colon is B's share, a lone number is A's share (so "25"
    // gives 75), text with no number gives 100, and spaces around the parts are accepted.
    for (auto p : { Parse { "25:75", 75 }, Parse { "25", 75 }, Parse { "70:30", 30 }, Parse { "abc", 100 },
                    Parse { " 40 : 60", 60 }, Parse { "0:100", 100 } })
        EXPECT_EQ (AccentModulator::AccentVelocityEditor::mixValue (p.text), p.value) << p.text;

    // Typed text too far out is limited by the knob's range.
    Fixture f ("AccentModulator");
    auto& mix = *findChild<RotarySliderTypeA> (*f.editor, "A:B Mix")->getSlider();
    // "-20:120" parses to a share above the range, and `setValue` clamps it to the knob's maximum
    // of 100.
    mix.setValue (mix.getValueFromText ("-20:120"), juce::sendNotificationSync);
    EXPECT_EQ (mix.getValue(), 100.0);
}

TEST (ModulatorEditorKinds, TurningTheMixWritesTheWeightOfGridAAndUndoRestoresIt)
{
    Fixture f ("AccentModulator");
    auto& accent = as<AccentModulator> (f.modulator);
    auto& mix = *findChild<RotarySliderTypeA> (*f.editor, "A:B Mix")->getSlider();
    // A new Accent modulator starts at 0 on the knob, which is `abMix` 1.0 as restored below.
    ASSERT_EQ (mix.getValue(), 0.0);

    // Three moves, 10 to 30, with no time passing between them, so they form one gesture.
    for (double v = 10; v <= 30; v += 10)
        mix.setValue (v, juce::sendNotificationSync);

    EXPECT_EQ (mix.getTextFromValue (mix.getValue()), "70:30");
    // The stored weight is grid A's share as a fraction: a knob value of 30 gives (100 - 30) / 100
    // = 0.7.
    EXPECT_DOUBLE_EQ (accent.abMix.load(), 0.7);

    // 500 ms after the last move the gesture is still open, so there is no undo step yet; 100 ms
    // more closes it.
    f.clock.advance (f.editor->getGestureTimeouter(), 500);
    EXPECT_EQ (f.rig.undoSteps(), 0u);
    f.clock.advance (f.editor->getGestureTimeouter(), 100);
    EXPECT_EQ (f.rig.undoSteps(), 1u);

    f.recorder.clear();
    f.rig.undoLast();
    EXPECT_EQ (mix.getTextFromValue (mix.getValue()), "100:0");
    EXPECT_DOUBLE_EQ (accent.abMix.load(), 1.0);
    // Undo brings back all of grid A (`abMix` 1.0) with one value message.
    EXPECT_EQ (f.recorder.changes(), (std::vector<int> { value }));
}

TEST (ModulatorEditorKinds, StrumSlopesAreItsIntensitiesAndTheButtonFollows)
{
    Fixture f ("Strum");
    auto& strum = as<StrummingTiming> (f.modulator);
    // The field is written directly, and the refresh makes the Velocity Slope slider show 0.2
    // before the button is built.
    strum.velocitySlope = 0.2;
    f.refreshFromOutside();

    PluginButton button (strum.getShortName(), &strum);

    // -30 % is stored as -0.3 in `timingSlope`.
    findChild<juce::Slider> (*f.editor, "Timing Slope")->setValue (-30.0, juce::sendNotificationSync);

    EXPECT_DOUBLE_EQ (strum.timingSlope.load(), -0.3);
    const auto intensities = strum.getIntensities();
    EXPECT_DOUBLE_EQ (intensities[0], -0.3);
    EXPECT_DOUBLE_EQ (intensities[1], 0.2);
    EXPECT_DOUBLE_EQ (intensities[2], 0.0);
    // The button was built before the move but shows -0.3, so it follows the slope; it lists only
    // the two slopes, not the third intensity.
    EXPECT_EQ (button.getLook().intensities, (std::vector<double> { -0.3, 0.2 }));

    // A double-click returns a slope to 0 as a whole gesture.
    auto& slope = *findChild<juce::Slider> (*f.editor, "Timing Slope");
    // Ending the earlier move's gesture and clearing first means only the double-click's own
    // messages are recorded.
    f.endBurst();
    f.recorder.clear();
    slope.mouseDoubleClick (guitest::mouseAt (slope, 10.0f, 10.0f));
    f.endBurst();
    EXPECT_EQ (strum.timingSlope.load(), 0.0);
    // The double-click goes to 0 as a full gesture: begin, one value, then end after the timeout.
    EXPECT_EQ (f.recorder.changes(), (std::vector<int> { begin, value, end }));
}

//==============================================================================
TEST (ModulatorEditorKinds, LayoutsCutRowsFromTheTop)
{
    Fixture swing ("SwingModulator");
    // Rows are 180 wide at x 10, a 10-pixel margin on each side of the 200-wide editor.
    EXPECT_EQ (findChild<TextEditorWithMinMaxIntWithUpDownButton> (*swing.editor, "Interval")->getBounds(),
               juce::Rectangle<int> (10, 32, 180, 20));
    EXPECT_EQ (findChild<juce::ToggleButton> (*swing.editor, "Apply to lower interval")->getBounds(),
               juce::Rectangle<int> (10, 62, 180, 20));
    // The toggle sits 10 below the interval row (32 + 20 + 10 = 62), and the knob 5 below the
    // toggle (62 + 20 + 5 = 87); 87 + 150 + 10 = 247, the Swing height in the first table.
    EXPECT_EQ (swing.editor->getIntensityKnob().getBounds(), juce::Rectangle<int> (10, 87, 180, 150));

    Fixture humanize ("HumanizeVelocity");
    // 57 + 150 + 10 = 217, the HumanizeVelocity height.
    EXPECT_EQ (humanize.editor->getIntensityKnob().getBounds(), juce::Rectangle<int> (10, 57, 180, 150));

    Fixture accent ("AccentModulator");
    EXPECT_EQ (findChild<RotarySliderTypeA> (*accent.editor, "A:B Mix")->getBounds(), juce::Rectangle<int> (10, 198, 180, 150));
    // The knob starts 5 below the mix (198 + 150 + 5 = 353), and 353 + 150 + 10 = 513, the Accent
    // height.
    EXPECT_EQ (accent.editor->getIntensityKnob().getBounds(), juce::Rectangle<int> (10, 353, 180, 150));

    Fixture timing ("TransformationTiming");
    EXPECT_EQ (findChild<juce::ComboBox> (*timing.editor, "Snap")->getBounds(), juce::Rectangle<int> (10, 267, 180, 20));
    // The knob is 5 below Snap (267 + 20 + 5 = 292), and 292 + 150 + 10 = 452, the
    // TransformationTiming height.
    EXPECT_EQ (timing.editor->getIntensityKnob().getBounds(), juce::Rectangle<int> (10, 292, 180, 150));

    Fixture strum ("Strum");
    EXPECT_EQ (findChild<juce::ToggleButton> (*strum.editor, "Preserve note end")->getBounds(),
               juce::Rectangle<int> (10, 156, 180, 20));

    Fixture shift ("ShiftModulator");
    // Shift has nothing but the knob, which fills its 200 by 150 editor with no margin.
    EXPECT_EQ (shift.editor->getIntensityKnob().getBounds(), juce::Rectangle<int> (0, 0, 200, 150));

    // A window smaller than the layout: rows shrink to what is left, never below nothing.
    timing.editor->setSize (200, 100);
    // At a height of 100 the rows above the knob (down to y 287) already use up the space, so the
    // knob gets no height.
    EXPECT_EQ (timing.editor->getIntensityKnob().getHeight(), 0);
    timing.editor->setSize (10, 10);
    // A width of 10 minus two 10-pixel margins would be -10; the knob's width stops at 0.
    EXPECT_EQ (timing.editor->getIntensityKnob().getWidth(), 0);
}

//==============================================================================
TEST (ModulatorEditorKinds, EditorsOfAGoneModulatorIgnoreTheirControls)
{
    for (auto kind : { "SwingModulator", "HumanizeTiming", "TransformationTiming", "Strum", "AccentModulator",
                       "HumanizeVelocity", "TransformationVelocity", "Gate" })
    {
        SCOPED_TRACE (kind);
        // A local rig instead of a Fixture, because the track is destroyed while the editor lives
        // on and a Fixture would keep a reference to the modulator.
        TrackRig rig;
        std::unique_ptr<ModulatorComponent> editor (rig.byId (kind).getEditor());
        ManualClock clock;
        clock.attach (editor->getGestureTimeouter());

        rig.destroyTrack();
        // After the track is gone, the editor reports no modulator.
        ASSERT_EQ (editor->getModulator(), nullptr);

        // Every control still reacts as a widget; none reaches the destroyed modulator.
        for (auto* child : editor->getChildren())
        {
            // Each kind of control is driven once: the number gets "3", a combo box its last item,
            // a toggle a click, and sliders and knobs their minimum.
            if (auto* number = dynamic_cast<TextEditorWithMinMaxIntWithUpDownButton*> (child))
                commit (*number, "3");
            else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                box->setSelectedId (box->getItemId (box->getNumItems() - 1), juce::sendNotificationSync);
            else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                guitest::click (*toggle, 5.0f, 5.0f);
            else if (auto* slider = dynamic_cast<juce::Slider*> (child))
                slider->setValue (slider->getMinimum(), juce::sendNotificationSync);
            else if (auto* knob = dynamic_cast<RotarySliderTypeA*> (child))
                knob->getSlider()->setValue (knob->getSlider()->getMinimum(), juce::sendNotificationSync);
        }

        // 700 ms is past the timeout, so any gesture opened above ends now; the refresh after it
        // also runs with no modulator. The loop checks nothing else: it passes when these calls
        // complete.
        clock.advance (editor->getGestureTimeouter(), 700);
        editor->reflectModulatorParam();
    }
}
