/*
 * Tests for IntegerValueComboBox and ComboBoxWithValue: how items get their texts and ids, how
 * typed text is read and checked against the range, and when onValueChanged fires. ChannelBox
 * wraps an editable box and records every reported value in order, so each test compares that list
 * with what user-like actions should produce. Selections from code go through
 * addIfNotThereFromValue and setSelectedId, while typing goes through setText with synchronous
 * notification. The last test draws a box with the program's look and checks one pixel of it.
 */
#include "WidgetTestUtils.h"

#include "widgets/ComboBoxWithValue.h"

using namespace widgettest;

namespace
{
    struct ChannelBox
    {
        ChannelBox (int min, int max, const juce::String& prefix, const juce::String& suffix)
            : box (min, max, prefix, suffix)
        {
            box.setEditableText (true);
            // Every value the box reports is appended in order, so tests can check both what was
            // reported and that nothing else was.
            box.onValueChanged = [this] (const int& v) { reported.push_back (v); };
        }

        // What the box sees when the user finishes typing a text.
        void type (const juce::String& text)   { box.setText (text, juce::sendNotificationSync); }

        juce::StringArray itemTexts() const
        {
            juce::StringArray texts;
            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));
            return texts;
        }

        IntegerValueComboBox box;
        std::vector<int> reported;
    };
}

// Ids are given in order of adding, so here value v gets id v only because the values are added 1
// to 16.
TEST (IntegerValueComboBox, FillsItemsWithPrefixedTextsAndIdsInOrderOfAdding)
{
    ChannelBox c (1, 16, "Ch ", "");

    for (int v = 1; v <= 16; ++v)
        c.box.addIfNotThereFromValue (v, false);

    ASSERT_EQ (c.box.getNumItems(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (c.box.getItemText (i), "Ch " + juce::String (i + 1));
        EXPECT_EQ (c.box.getItemId (i), i + 1);
    }
    EXPECT_EQ (c.box.getSelectedId(), 0);

    c.box.addIfNotThereFromValue (5, true);
    EXPECT_EQ (c.box.getNumItems(), 16);
    EXPECT_EQ (c.box.getSelectedId(), 5);
    EXPECT_EQ (c.box.getText(), "Ch 5");
    // Messages are pumped first so that an asynchronous report would have arrived before the
    // check.
    pumpMessages();
    EXPECT_TRUE (c.reported.empty());  // selections made from code are never reported
}

TEST (IntegerValueComboBox, TypedTextSelectsOrIgnoresByRange)
{
    ChannelBox c (1, 16, "Ch ", "");
    for (int v = 1; v <= 16; ++v)
        c.box.addIfNotThereFromValue (v, false);

    c.type ("Ch 5");
    EXPECT_EQ (c.box.getSelectedId(), 5);
    c.type ("7");
    EXPECT_EQ (c.box.getSelectedId(), 7);
    EXPECT_EQ (c.box.getText(), "Ch 7");
    EXPECT_EQ (c.reported, (std::vector<int> { 5, 7 }));

    // Each rejected text stays as typed, adds no item and reports nothing.
    for (const char* rejected : { "17", "0", "word", "Ch 99" })
    {
        c.type (rejected);
        EXPECT_EQ (c.box.getText(), juce::String (rejected));
    }

    EXPECT_EQ (c.reported, (std::vector<int> { 5, 7 }));
    EXPECT_EQ (c.box.getNumItems(), 16);
}

TEST (IntegerValueComboBox, TypedMissingValueIsAppendedAsTheLastItem)
{
    // Values added as 8 then 1 get ids 1 and 2, so the typed 3 becomes id 3 at index 2.
    ChannelBox c (1, 10, "", " bars");
    c.box.addIfNotThereFromValue (8, false);
    c.box.addIfNotThereFromValue (1, false);

    c.type ("3");
    EXPECT_EQ (c.itemTexts().joinIntoString ("|"), "8 bars|1 bars|3 bars");
    EXPECT_EQ (c.box.getItemId (2), 3);
    EXPECT_EQ (c.box.getSelectedId(), 3);
    EXPECT_EQ (c.reported, (std::vector<int> { 3 }));

    // A suffix typed along is ignored by the reading.
    c.type ("1 bars");
    // "1 bars" selects the existing item and reports 1, while "4 bars please" reads as 4 and is
    // appended as id 4.
    c.type ("4 bars please");
    EXPECT_EQ (c.reported, (std::vector<int> { 3, 1, 4 }));
    EXPECT_EQ (c.itemTexts().joinIntoString ("|"), "8 bars|1 bars|3 bars|4 bars");
}

TEST (IntegerValueComboBox, PrefixIsRemovedWhereverItOccurs)
{
    ChannelBox c (1, 16, "Ch ", "");

    // Removing "Ch " from the end leaves "5".
    c.type ("5Ch ");
    EXPECT_EQ (c.reported, (std::vector<int> { 5 }));

    // The comparison is case-sensitive: "ch " stays and the text reads as no number.
    c.type ("ch 6");
    EXPECT_EQ (c.reported, (std::vector<int> { 5 }));

    // Leading spaces before the prefix still read as 12.
    c.type ("  Ch 12");
    EXPECT_EQ (c.reported, (std::vector<int> { 5, 12 }));
}

TEST (IntegerValueComboBox, OutOfRangeValuesAddNothingAndKeepTheSelection)
{
    ChannelBox c (1, 16, "Ch ", "");
    c.box.addIfNotThereFromValue (3, true);

    // Both values fall outside 1 to 16, so the single item, id 1 holding 3, stays selected.
    c.box.addIfNotThereFromValue (0, true);
    c.box.addIfNotThereFromValue (17, true);

    EXPECT_EQ (c.box.getNumItems(), 1);
    EXPECT_EQ (c.box.getSelectedId(), 1);
    EXPECT_EQ (c.box.getText(), "Ch 3");
}

TEST (IntegerValueComboBox, ConvertersFollowTheRangeAndTexts)
{
    IntegerValueComboBox box (-4, 4, "x", "y");
    juce::String text ("untouched");

    EXPECT_FALSE (box.valueToText (5, text));
    EXPECT_EQ (text, "untouched");
    EXPECT_TRUE (box.valueToText (-3, text));
    EXPECT_EQ (text, "x-3y");

    // value starts at 1234 so a row that leaves it untouched would fail. The "9" row shows
    // textToValue writes the parsed value even when it returns false for being out of range.
    const struct { const char* text; bool ok; int value; } cases[] = {
        { "x-3y", true, -3 }, { "4", true, 4 }, { "9", false, 9 }, { "abc", true, 0 },
        { " +2", true, 2 },   { "2x", true, 2 }, { "xx1", true, 0 },
    };

    for (const auto& c : cases)
    {
        int value = 1234;
        EXPECT_EQ (box.textToValue (c.text, value), c.ok) << c.text;
        EXPECT_EQ (value, c.value) << c.text;
    }
}

TEST (ComboBoxWithValue, UserPickReportsTheItemsValue)
{
    ComboBoxWithValue<int> box;
    std::vector<int> reported;
    box.onValueChanged = [&] (const int& v) { reported.push_back (v); };
    // Returning false for values of 0 or less makes addIfNotThereFromValue skip them, as with -1
    // below.
    box.valueToText = [] (const int& v, juce::String& text) { text = juce::String (v * 100) + " ms"; return v > 0; };

    box.addIfNotThereFromValue (3, false);
    box.addIfNotThereFromValue (1, false);
    box.addIfNotThereFromValue (-1, true);
    ASSERT_EQ (box.getEntries().size(), 2u);
    EXPECT_EQ (box.getEntries()[1].value, 1);
    EXPECT_EQ (box.getEntries()[1].text, "100 ms");

    // Id 2 holds value 1 and id 1 holds value 3, so the reports come out as 1 then 3.
    box.setSelectedId (2, juce::sendNotificationSync);
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (reported, (std::vector<int> { 1, 3 }));

    // Without converters typed text is ignored.
    box.setEditableText (true);
    // No textToValue is set here, so the typed "7" is neither read nor reported.
    box.setText ("7", juce::sendNotificationSync);
    EXPECT_EQ (reported.size(), 2u);
    EXPECT_EQ (box.getName(), juce::String());
}

TEST (ComboBoxWithValue, BoxWithoutValueCallbackSwallowsChoices)
{
    // No onValueChanged is set, yet picking an item and typing "3" still work, and the typed value
    // is appended as a second item.
    IntegerValueComboBox box (1, 4, "", "");
    box.addIfNotThereFromValue (2, false);
    box.setSelectedId (1, juce::sendNotificationSync);
    box.setEditableText (true);
    box.setText ("3", juce::sendNotificationSync);
    EXPECT_EQ (box.getNumItems(), 2);
}

TEST (IntegerValueComboBox, IsDrawnWithTheProgramLook)
{
    TempelloDefaultLaF look;
    IntegerValueComboBox box (1, 16, "Ch ", "");
    box.setLookAndFeel (&look);
    box.setSize (80, 22);
    box.addIfNotThereFromValue (10, true);

    // The pixel at (40, 2) lies near the box's top edge and must be within 6 of 0xFF333333 per
    // channel.
    const auto image = render (box, "integer_value_combo");
    EXPECT_TRUE (colourNear (image.getPixelAt (40, 2), juce::Colour (0xFF333333), 6));
    box.setLookAndFeel (nullptr);
}
