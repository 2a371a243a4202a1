/*
 * Tests the numeric text editors and the editable label: how typed text is parsed and then
 * accepted or rejected on commit, how values are shown with prefix and suffix, and whether
 * onValueChanged fires before or after the text changes. Reports hooks a widget's onValueChanged
 * and stores each value with the text shown at that moment, which makes that order visible. commit
 * replaces the text and presses Return as a user would. The focus and label tests put their
 * widgets in a guitest::TestWindow, because keyboard focus needs a component on the screen.
 */
#include "WidgetTestUtils.h"

#include "widgets/NumberEditors.h"

using namespace widgettest;

namespace
{
    // Records every reported value together with the text shown at that moment.
    template <typename T>
    struct Reports
    {
        template <typename Widget>
        void attach (Widget& w, std::function<juce::String()> currentText)
        {
            // The lambda captures this, so a Reports object must stay where it is, neither copied
            // nor moved, while the widget can still report.
            w.onValueChanged = [this, currentText] (T v)
            {
                values.push_back (v);
                // currentText is read at the moment of the report, so textsAtReport shows whether
                // the text had already been rewritten.
                textsAtReport.add (currentText());
            };
        }

        std::vector<T> values;
        juce::StringArray textsAtReport;
    };

    // Replacing the text alone commits nothing; the Return press makes the editor parse it, as
    // OnlyReturnCommitsTypedText shows.
    void commit (TextEditorWithMinMaxInt& editor, const juce::String& typed)
    {
        replaceText (editor, typed);
        pressReturn (editor);
    }
}

TEST (TextEditorWithMinMaxInt, ShowsPrefixNumberAndSuffixCentred)
{
    TextEditorWithMinMaxInt editor (-10, 10, -3, "Ch ", " ms");
    // The arguments are min, max, initial value, prefix and suffix, and the text is "Ch " + "-3" +
    // " ms".
    EXPECT_EQ (editor.getText(), "Ch -3 ms");
    EXPECT_EQ (editor.value, -3);
    EXPECT_EQ (editor.getJustificationType(), juce::Justification (juce::Justification::centred));
}

TEST (TextEditorWithMinMaxInt, CommitReadsTypedTextByTheRules)
{
    // Text that is not a number reads as 0 and is accepted only when 0 is in range. Leading spaces
    // and trailing characters are ignored, so "  7xyz" gives 7, and a leading "+" is allowed. With
    // a prefix, that many leading characters are dropped whatever they are, so "10" after "Ch "
    // leaves "" and reads as 0. Numbers beyond the int range are rejected, not wrapped. A rejected
    // commit restores the text of the old value.
    const struct
    {
        int min, max, initial;
        const char* prefix;
        const char* suffix;
        const char* typed;
        bool accepted;
        int expected;
        const char* shown;
    } cases[] = {
        { 0, 10, 5,  "",    "",    "abc",          true,  0,  "0" },
        { 1, 16, 5,  "",    "",    "abc",          false, 5,  "5" },
        { 0, 100, 5, "",    " ms", "12 ms",        true,  12, "12 ms" },
        { 0, 100, 5, "",    " ms", "  7xyz",       true,  7,  "7 ms" },
        { 0, 16, 5,  "Ch ", "",    "10",           true,  0,  "Ch 0" },    // the first three characters go, whatever they are
        { 1, 16, 5,  "Ch ", "",    "10",           false, 5,  "Ch 5" },
        { 1, 16, 5,  "Ch ", "",    "Ch 12",        true,  12, "Ch 12" },
        { 1, 16, 5,  "Ch ", "",    "Ch 17",        false, 5,  "Ch 5" },
        { -5, 5, 0,  "",    "",    "-3",           true,  -3, "-3" },
        { -5, 5, 0,  "",    "",    "+4",           true,  4,  "4" },
        { 0, 100, 1, "",    "",    "99999999999",  false, 1,  "1" },
        { -100, 0, -1, "",  "",    "-99999999999", false, -1, "-1" },
    };

    for (const auto& c : cases)
    {
        // A fresh editor for each row, so earlier commits cannot affect later ones.
        TextEditorWithMinMaxInt editor (c.min, c.max, c.initial, c.prefix, c.suffix);
        Reports<int> reports;
        reports.attach (editor, [&] { return editor.getText(); });

        commit (editor, c.typed);

        SCOPED_TRACE (juce::String ("typed '") + c.typed + "'");
        EXPECT_EQ (editor.value, c.expected);
        EXPECT_EQ (editor.getText(), juce::String (c.shown));
        // An accepted commit reports exactly once; a rejected one reports nothing.
        EXPECT_EQ (reports.values.size(), c.accepted ? 1u : 0u);
        if (c.accepted && ! reports.values.empty())
        {
            EXPECT_EQ (reports.values[0], c.expected);
        }
    }
}

TEST (TextEditorWithMinMaxInt, OnlyReturnCommitsTypedText)
{
    TextEditorWithMinMaxInt editor (0, 100, 10, "", "");
    Reports<int> reports;
    reports.attach (editor, [&] { return editor.getText(); });

    // After pending messages run, the typed "42" still stands uncommitted: value keeps 10 and
    // nothing is reported.
    replaceText (editor, "42");
    pumpMessages();
    EXPECT_EQ (editor.value, 10);
    EXPECT_EQ (editor.getText(), "42");
    EXPECT_TRUE (reports.values.empty());

    pressReturn (editor);
    EXPECT_EQ (editor.value, 42);
    EXPECT_EQ (reports.values, (std::vector<int> { 42 }));
}

TEST (TextEditorWithMinMaxInt, SetValueIgnoresOutOfRangeAndReportsBeforeTheTextChanges)
{
    TextEditorWithMinMaxInt editor (1, 16, 4, "", " steps");
    Reports<int> reports;
    reports.attach (editor, [&] { return editor.getText(); });

    // 17 and 0 both lie outside 1..16, so value, text and reports stay as they were.
    editor.setValue (17, true);
    editor.setValue (0, true);
    EXPECT_EQ (editor.value, 4);
    EXPECT_EQ (editor.getText(), "4 steps");
    EXPECT_TRUE (reports.values.empty());

    // With false the text changes but nothing is reported.
    editor.setValue (9, false);
    EXPECT_EQ (editor.getText(), "9 steps");
    EXPECT_TRUE (reports.values.empty());

    editor.setValue (16, true);
    EXPECT_EQ (reports.values, (std::vector<int> { 16 }));
    // The report fires before the text is rewritten: it saw "9 steps", while the final text is "16
    // steps".
    EXPECT_EQ (reports.textsAtReport[0], "9 steps");
    EXPECT_EQ (editor.getText(), "16 steps");
}

TEST (TextEditorWithMinMaxInt, FormatterAndParserReplaceTheDefaults)
{
    TextEditorWithMinMaxInt editor (0, 10, 2, "pre", "post");
    juce::String parsed;
    // The custom formatter replaces prefix and suffix too: "<30>" shows neither "pre" nor "post".
    editor.valueToText = [] (int v) { return "<" + juce::String (v * 10) + ">"; };
    // The parser gets the whole text, prefix and suffix included: "pre70post" keeps the digits
    // "70", and 70 / 10 = 7, which is then shown as "<70>".
    editor.textToValue = [&] (const juce::String& text) { parsed = text; return text.retainCharacters ("0123456789").getIntValue() / 10; };

    editor.setValue (3, false);
    EXPECT_EQ (editor.getText(), "<30>");

    commit (editor, "pre70post");
    EXPECT_EQ (parsed, "pre70post");
    EXPECT_EQ (editor.value, 7);
    EXPECT_EQ (editor.getText(), "<70>");
}

//==============================================================================
TEST (TextEditorWithMinMaxIntWithUpDownButton, ArrowsSitAtTheRightAndStepOncePerPress)
{
    // In range 1..3 from 2: up gives 3, a second up stays at 3, downs give 2 and 1, and a third
    // down stays at 1.
    TextEditorWithMinMaxIntWithUpDownButton widget (1, 3, 2, "", "");
    widget.setSize (80, 24);
    Reports<int> reports;
    reports.attach (*widget.editor, [&] { return widget.editor->getText(); });

    // On the 80-wide widget the arrows take the rightmost 20 pixels and the editor the remaining
    // 60.
    EXPECT_EQ (widget.editor->getBounds(), juce::Rectangle<int> (0, 0, 60, 24));
    EXPECT_EQ (widget.upDownButtons.getBounds(), juce::Rectangle<int> (60, 0, 20, 24));
    EXPECT_EQ (widget.upDownButtons.inset, 2.0f);
    EXPECT_EQ (widget.getIndexOfChildComponent (widget.editor.get()), 0);
    EXPECT_EQ (widget.getIndexOfChildComponent (&widget.upDownButtons), 1);

    auto& arrows = widget.upDownButtons;
    // y 3 lies in the upper half of the 24-high arrows and y 20 in the lower half.
    arrows.mouseDown (mouseAt (arrows, 10, 3));   // up: 3
    arrows.mouseUp (mouseAt (arrows, 10, 3));
    arrows.mouseDown (mouseAt (arrows, 10, 3));   // up at the maximum: nothing
    arrows.mouseUp (mouseAt (arrows, 10, 3));
    EXPECT_EQ (widget.editor->value, 3);
    EXPECT_EQ (widget.editor->getText(), "3");

    // Each mouseDown steps on its own, with no release in between.
    arrows.mouseDown (mouseAt (arrows, 10, 20));  // down: 2, 1, then nothing
    arrows.mouseDown (mouseAt (arrows, 10, 20));
    arrows.mouseDown (mouseAt (arrows, 10, 20));
    EXPECT_EQ (widget.editor->value, 1);

    // Presses at a limit report nothing, so only three values appear.
    EXPECT_EQ (reports.values, (std::vector<int> { 3, 2, 1 }));
}

TEST (TextEditorForNoteNoWithUpDownButton, ShowsNamesAndStepsBySemitones)
{
    TextEditorForNoteNoWithUpDownButton notes (60);
    notes.setSize (80, 24);
    auto& editor = *notes.editor;
    Reports<int> reports;
    reports.attach (editor, [&] { return editor.getText(); });

    // Note 60 shows as C3, which puts note 0 at C-2 and 127 = 10 × 12 + 7 at G8.
    EXPECT_EQ (editor.getText(), "C3");
    EXPECT_EQ (editor.minValue, 0);
    EXPECT_EQ (editor.maxValue, 127);

    // Each press steps one semitone: 61 is C#3, then 60, then 59, shown as B2.
    notes.upDownButtons.mouseDown (mouseAt (notes.upDownButtons, 10, 3));
    EXPECT_EQ (editor.getText(), "C#3");
    notes.upDownButtons.mouseDown (mouseAt (notes.upDownButtons, 10, 20));
    notes.upDownButtons.mouseDown (mouseAt (notes.upDownButtons, 10, 20));
    EXPECT_EQ (editor.getText(), "B2");
    EXPECT_EQ (reports.values, (std::vector<int> { 61, 60, 59 }));

    editor.setValue (0, false);
    EXPECT_EQ (editor.getText(), "C-2");
    editor.setValue (127, false);
    EXPECT_EQ (editor.getText(), "G8");
}

TEST (TextEditorForNoteNoWithUpDownButton, AcceptsTypedNamesOnlyWithinTheMidiRange)
{
    TextEditorForNoteNoWithUpDownButton notes (60);
    auto& editor = *notes.editor;

    // Rows run in order on one editor, so a rejected entry keeps the value of the row before. G9
    // would be (9 + 2) × 12 + 7 = 139 and is rejected, as is empty text. Bb3 reads as 70 but shows
    // as A#3.
    const struct { const char* typed; int expected; const char* shown; } cases[] = {
        { "A#3", 70,  "A#3" },
        { "Bb3", 70,  "A#3" },
        { "C1",  36,  "C1" },
        { "G9",  36,  "C1" },  // 139: outside 0..127
        { "",    36,  "C1" },
        { "D5",  86,  "D5" },
    };

    for (const auto& c : cases)
    {
        commit (editor, c.typed);
        SCOPED_TRACE (juce::String ("typed '") + c.typed + "'");
        EXPECT_EQ (editor.value, c.expected);
        EXPECT_EQ (editor.getText(), juce::String (c.shown));
    }
}

//==============================================================================
TEST (TextEditorWithMinMaxDouble, BeatShiftEditorFormatsAndRejectsOutOfRange)
{
    TextEditorWithMinMaxDouble shift (-255.0, 255.0, 1, " beats");
    Reports<double> reports;
    reports.attach (shift, [&] { return shift.getText(); });

    EXPECT_TRUE (shift.getText().isEmpty());    // the owner sets the first value
    // Before any setValue the value sits at the minimum, -255.
    EXPECT_EQ (shift.value, -255.0);

    shift.setValue (-0.5, false);
    EXPECT_EQ (shift.getText(), "-0.5 beats");

    // 300 lies above 255 and is rejected; both value and text go back to -0.5.
    replaceText (shift, "300");
    pressReturn (shift);
    EXPECT_EQ (shift.value, -0.5);
    EXPECT_EQ (shift.getText(), "-0.5 beats");

    // A leading space and the trailing suffix are both accepted in typed text.
    replaceText (shift, " -1.5 beats");
    pressReturn (shift);
    EXPECT_EQ (shift.value, -1.5);
    EXPECT_EQ (shift.getText(), "-1.5 beats");

    // Text that is not a number reads as 0.0, which is in range, so it is accepted and reported.
    replaceText (shift, "nothing");
    pressReturn (shift);
    EXPECT_EQ (shift.value, 0.0);
    EXPECT_EQ (shift.getText(), "0.0 beats");

    // NaN compares false against both bounds, so a plain range check would let it through; the
    // test expects neither NaN nor 255.5 to change the value.
    shift.setValue (std::numeric_limits<double>::quiet_NaN(), true);
    shift.setValue (255.5, true);
    EXPECT_EQ (shift.value, 0.0);

    // 12.26 is stored and reported as it is, though shown with one decimal as 12.3.
    shift.setValue (12.26, true);
    EXPECT_EQ (shift.getText(), "12.3 beats");

    EXPECT_EQ (reports.values, (std::vector<double> { -1.5, 0.0, 12.26 }));
    // The 12.26 report saw the old text "0.0 beats"; NaN and 255.5 made no reports, so it is the
    // third.
    EXPECT_EQ (reports.textsAtReport[2], "0.0 beats");
}

TEST (EditableLabelWithMinMaxDouble, TempoLabelAcceptsItsRangeOnly)
{
    // Opening the label's editor gives it the keyboard focus, which only a
    // component on the screen can take.
    GUI_TEST_REQUIRES_DISPLAY();

    struct TempoLabel : public EditableLabelWithMinMaxDouble
    {
        TempoLabel() : EditableLabelWithMinMaxDouble (20.0, 400.0, 2, " bpm") {}

        // Opens the editor and sets its text without a change message, as if typed before the edit
        // ends.
        void type (const juce::String& text)
        {
            showEditor();
            getCurrentTextEditor()->setText (text, false);
        }
    };

    // The label beside another control that takes the focus when clicked.
    struct Panel : public juce::Component
    {
        Panel()
        {
            elsewhere.setWantsKeyboardFocus (true);
            addAndMakeVisible (tempo);
            addAndMakeVisible (elsewhere);
            tempo.setBounds (0, 0, 80, 20);
            elsewhere.setBounds (0, 20, 80, 20);
            setSize (80, 40);
        }

        TempoLabel tempo;
        juce::Component elsewhere;
    } panel;

    auto& tempo = panel.tempo;
    guitest::TestWindow window (panel);
    // Moving the focus elsewhere ends the edit, and the label keeps the edited text rather than
    // discarding it.
    auto clickElsewhere = [&] { ASSERT_TRUE (window.focus (panel.elsewhere)); pumpMessages(); };

    Reports<double> reports;
    reports.attach (tempo, [&] { return tempo.getText(); });

    EXPECT_TRUE (tempo.isEditableOnSingleClick());
    EXPECT_FALSE (tempo.isEditableOnDoubleClick());
    EXPECT_FALSE (tempo.doesLossOfFocusDiscardChanges());
    EXPECT_TRUE (tempo.getText().isEmpty());

    tempo.setValue (120.0);
    EXPECT_EQ (tempo.getText(), "120.00 bpm");
    // 19 lies below 20 and is ignored; setValue with one argument reports nothing, even for 120.
    tempo.setValue (19.0);
    EXPECT_EQ (tempo.getText(), "120.00 bpm");
    EXPECT_TRUE (reports.values.empty());

    tempo.type ("400");
    clickElsewhere();
    EXPECT_EQ (tempo.value, 400.0);
    EXPECT_EQ (tempo.getText(), "400.00 bpm");

    // 400.5 exceeds 400 and is rejected, so the text is shown again from 400.
    tempo.type ("400.5");
    clickElsewhere();
    EXPECT_EQ (tempo.value, 400.0);
    EXPECT_EQ (tempo.getText(), "400.00 bpm");

    tempo.type ("120.1");
    tempo.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    // The value passes through float: 120.1 as a float, widened to double, is slightly below
    // 120.1.
    EXPECT_EQ (tempo.value, (double) 120.1f);
    EXPECT_LT (tempo.value, 120.1);
    EXPECT_EQ (tempo.getText(), "120.10 bpm");
    // Return commits the edit and closes the editor.
    EXPECT_FALSE (tempo.isBeingEdited());

    // Ending an edit without changing the text reports nothing.
    tempo.type ("120.10 bpm");
    clickElsewhere();

    EXPECT_EQ (reports.values, (std::vector<double> { 400.0, (double) 120.1f }));
    // The first report saw the raw typed "400", so the label reports before it rewrites the text
    // in its formatted form.
    EXPECT_EQ (reports.textsAtReport[0], "400");
}

TEST (EditableLabelWithMinMaxDouble, SingleClickOpensTheEditor)
{
    // A label only takes clicks that land on the screen.
    GUI_TEST_REQUIRES_DISPLAY();

    EditableLabelWithMinMaxDouble tempo (20.0, 400.0, 2, " bpm");
    tempo.setBounds (0, 0, 80, 20);
    tempo.setValue (90.0);
    // A label takes clicks only on the screen, so it is added to the desktop first.
    tempo.addToDesktop (0);
    tempo.setVisible (true);

    click (tempo, 10, 10);
    ASSERT_TRUE (tempo.isBeingEdited());
    // The editor opens with the full formatted text, suffix included.
    EXPECT_EQ (tempo.getCurrentTextEditor()->getText(), "90.00 bpm");
    // Closes the editor and discards its contents, then takes the label off the desktop.
    tempo.hideEditor (true);
    tempo.removeFromDesktop();
}

//==============================================================================
namespace
{
    // Depth-first search of the child tree for the first CaretComponent; returns null when there
    // is none.
    juce::CaretComponent* caretOfEditor (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
        {
            if (auto* caret = dynamic_cast<juce::CaretComponent*> (child))
                return caret;

            if (auto* inner = caretOfEditor (*child))
                return inner;
        }

        return nullptr;
    }
}

TEST (FocusedCaretTextEditor, HasACaretAndItsBlinkTimerOnlyWhileFocused)
{
    struct Panel : public juce::Component
    {
        Panel()
        {
            elsewhere.setWantsKeyboardFocus (true);
            addAndMakeVisible (number);
            addAndMakeVisible (elsewhere);
            number.setBounds (0, 0, 80, 20);
            elsewhere.setBounds (0, 20, 80, 20);
            setSize (80, 40);
        }

        TextEditorWithMinMaxInt number { 0, 100, 5, "", "" };
        juce::Component elsewhere;
    } panel;

    guitest::TestWindow window (panel);
    auto& number = panel.number;

    // Before the editor has focus, it has no caret child at all.
    EXPECT_EQ (caretOfEditor (number), nullptr);

    // The caret blinks from a timer of its own for as long as it exists. (The window
    // may lose and regain the display's focus while it settles; the focus is
    // asked for again until the editor holds it.)
    ASSERT_TRUE (guitest::runUntil ([&]
    {
        if (! number.hasKeyboardFocus (false))
            number.grabKeyboardFocus();

        return caretOfEditor (number) != nullptr;
    }, 5000));

    // Typing still goes where the caret is.
    commit (number, "42");
    EXPECT_EQ (number.value, 42);

    // Losing the focus removes the caret, and the committed 42 stays in the text.
    ASSERT_TRUE (window.focus (panel.elsewhere));
    pumpMessages();
    EXPECT_EQ (caretOfEditor (number), nullptr);
    EXPECT_EQ (number.getText(), "42");
}
