#pragma once

#include <JuceHeader.h>

#include "widgets/MouseEnterExitCallback.h"

#include <functional>
#include <vector>

// A framework combo box that reports the mouse entering and leaving.
class ComboBoxEx : public juce::ComboBox,
                   public MouseEnterExitCallback
{
public:
    ComboBoxEx() : juce::ComboBox (juce::String()), labelLook (&getLookAndFeel()) {}
    ~ComboBoxEx() override = default;

    // The framework makes the text label anew whenever an ancestor changes, in case
    // the look inherited changed with it; the boxes of a track panel went through
    // that three times while a pattern view was built. The label is made anew only
    // when the look is another one.
    void parentHierarchyChanged() override
    {
        if (labelLook.get() != &getLookAndFeel())
            juce::ComboBox::parentHierarchyChanged();
    }

    void lookAndFeelChanged() override
    {
        juce::ComboBox::lookAndFeelChanged();
        labelLook = &getLookAndFeel();
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        if (onMouseEnterExit)
            onMouseEnterExit (true);
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (onMouseEnterExit)
            onMouseEnterExit (false);
    }

private:
    // The look the text label was made with.
    juce::WeakReference<juce::LookAndFeel> labelLook;
};

// A combo box whose items stand for values. Items are added on demand from a
// value (through valueToText), selected by value, and typed text is accepted
// through textToValue. Entries are only ever appended, each value at most once.
template <typename ValueType>
class ComboBoxWithValue : public ComboBoxEx
{
public:
    struct Entry
    {
        int id;
        juce::String text;
        ValueType value;
    };

    ComboBoxWithValue()
    {
        onChange = [this] { handleChange(); };
    }

    ~ComboBoxWithValue() override = default;

    // Selects the item for the value (without a change report), adding it first
    // when it is missing and valueToText accepts the value.
    void addIfNotThereFromValue (const ValueType& value, bool select)
    {
        for (const auto& entry : entries)
        {
            if (entry.value == value)
            {
                if (select)
                    setSelectedId (entry.id, juce::dontSendNotification);

                return;
            }
        }

        if (! valueToText)
            return;

        juce::String text;

        if (! valueToText (value, text))
            return;

        ++lastItemId;
        entries.push_back ({ lastItemId, text, value });
        addItem (text, lastItemId);

        if (select)
            setSelectedId (lastItemId, juce::dontSendNotification);
    }

    const std::vector<Entry>& getEntries() const noexcept     { return entries; }

    // Runs when the user picks an item or finishes typing into an editable box.
    void handleChange()
    {
        const int id = getSelectedId();

        for (const auto& entry : entries)
        {
            if (entry.id == id)
            {
                reportValue (entry.value);
                return;
            }
        }

        if (! textToValue)
            return;

        ValueType typed {};

        if (textToValue (getText(), typed))
        {
            addIfNotThereFromValue (typed, true);
            reportValue (typed);
        }
    }

    std::function<void (const ValueType&)> onValueChanged;
    std::function<bool (const juce::String&, ValueType&)> textToValue;
    std::function<bool (const ValueType&, juce::String&)> valueToText;

private:
    void reportValue (const ValueType& value)
    {
        // Owners are expected to set the callback before showing the box; a box
        // without one simply reports to nobody.
        if (onValueChanged)
            onValueChanged (value);
    }

    std::vector<Entry> entries;
    int lastItemId = 0;
};

// Integers within [minimum, maximum] shown as prefix + number + suffix.
class IntegerValueComboBox : public ComboBoxWithValue<int>
{
public:
    IntegerValueComboBox (int minimum, int maximum, const juce::String& prefix, const juce::String& suffix);
    ~IntegerValueComboBox() override;
};
