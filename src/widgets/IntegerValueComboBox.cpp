/*
 * Fills in the two conversions an integer combo box uses. A value inside [minimum, maximum]
 * becomes prefix + number + suffix. Text is read back by cutting out the prefix and parsing the
 * leading integer. Both conversions fail outside the range.
 */
#include "widgets/ComboBoxWithValue.h"
#include "widgets/IntegerText.h"

IntegerValueComboBox::IntegerValueComboBox (int minimum, int maximum,
                                            const juce::String& prefix, const juce::String& suffix)
{
    valueToText = [minimum, maximum, prefix, suffix] (const int& value, juce::String& text)
    {
        if (value < minimum || value > maximum)
            return false;

        text = prefix + juce::String (value) + suffix;
        return true;
    };

    textToValue = [minimum, maximum, prefix] (const juce::String& text, int& value)
    {
        auto remaining = text;

        if (prefix.isNotEmpty())
        {
            const int at = remaining.indexOf (prefix);

            // Only the first occurrence of the prefix is cut. For example, "Ch 12 ms" with prefix
            // "Ch " reads 12, and the suffix simply stops the digits.
            if (at >= 0)
                remaining = remaining.substring (0, at) + remaining.substring (at + prefix.length());
        }

        value = widgettext::readLeadingInteger (remaining);
        return value >= minimum && value <= maximum;
    };
}

IntegerValueComboBox::~IntegerValueComboBox() = default;
